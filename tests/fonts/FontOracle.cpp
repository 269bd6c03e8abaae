#include "FontOracle.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <sstream>
#include <stdexcept>

#include "Streams.h"

namespace kw::test {
namespace {

struct TLibraryDeleter {
  void operator()(FT_Library library) const noexcept { FT_Done_FreeType(library); }
};
struct TFaceDeleter {
  void operator()(FT_Face face) const noexcept { FT_Done_Face(face); }
};

void CheckFt(FT_Error error, const char* what) {
  if (error != 0) throw std::runtime_error(std::string(what) + " failed with FreeType error " + std::to_string(error));
}

// Builds records while FreeType walks an outline; points arrive in 26.6 font units, y up.
struct TDecomposer {
  TkwRecList& Out;
  double Scale;
  TkwPointF Current{};
  TkwPointF Start{};
  double CurX = 0;  // unscaled current point, for exact quadratic raising
  double CurY = 0;
  bool Open = false;

  TkwPointF Map(double x, double y) const {
    return {static_cast<float>(x / 64 * Scale), static_cast<float>(-y / 64 * Scale)};
  }
  void Close() {
    if (Open) Out.Add(MakeClosePath(Current, Start));
    Open = false;
  }
  void Move(const FT_Vector* to) {
    Close();
    CurX = static_cast<double>(to->x);
    CurY = static_cast<double>(to->y);
    Start = Current = Map(CurX, CurY);
    Out.Add(MakeMoveTo(Current));
    Open = true;
  }
  void Line(const FT_Vector* to) {
    CurX = static_cast<double>(to->x);
    CurY = static_cast<double>(to->y);
    const TkwPointF end = Map(CurX, CurY);
    Out.Add(MakeLineTo(Current, end));
    Current = end;
  }
  void Cubic(double x1, double y1, double x2, double y2, const FT_Vector* to) {
    CurX = static_cast<double>(to->x);
    CurY = static_cast<double>(to->y);
    const TkwPointF end = Map(CurX, CurY);
    Out.Add(MakeCurveTo(Current, Map(x1, y1), Map(x2, y2), end));
    Current = end;
  }
};

TDecomposer& Of(void* user) { return *static_cast<TDecomposer*>(user); }

int MoveTo(const FT_Vector* to, void* user) {
  Of(user).Move(to);
  return 0;
}
int LineTo(const FT_Vector* to, void* user) {
  Of(user).Line(to);
  return 0;
}
int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
  TDecomposer& d = Of(user);
  const double qx = static_cast<double>(control->x);
  const double qy = static_cast<double>(control->y);
  const double ex = static_cast<double>(to->x);
  const double ey = static_cast<double>(to->y);
  d.Cubic(d.CurX + 2.0 / 3 * (qx - d.CurX), d.CurY + 2.0 / 3 * (qy - d.CurY), ex + 2.0 / 3 * (qx - ex),
          ey + 2.0 / 3 * (qy - ey), to);
  return 0;
}
int CubicTo(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user) {
  Of(user).Cubic(static_cast<double>(control1->x), static_cast<double>(control1->y),
                 static_cast<double>(control2->x), static_cast<double>(control2->y), to);
  return 0;
}

bool Near(TkwPointF a, TkwPointF b, float tolerance) {
  return std::fabs(a.X - b.X) <= tolerance && std::fabs(a.Y - b.Y) <= tolerance;
}

std::string Text(TkwPointF p) {
  std::ostringstream out;
  out << '(' << p.X << ", " << p.Y << ')';
  return out.str();
}

std::string Text(const OutlineSegment& s) {
  if (!s.IsCurve) return "line to " + Text(s.End);
  return "curve " + Text(s.Control1) + " " + Text(s.Control2) + " to " + Text(s.End);
}

bool SegmentsMatch(const OutlineSegment& a, const OutlineSegment& b, const OutlineCompareOptions& options) {
  if (a.IsCurve != b.IsCurve || !Near(a.End, b.End, options.Tolerance)) return false;
  if (!a.IsCurve || !options.CompareControlPoints) return true;
  return Near(a.Control1, b.Control1, options.Tolerance) && Near(a.Control2, b.Control2, options.Tolerance);
}

// How many segments of actual match expected rotated by shift, counted from the first.
std::size_t MatchingPrefix(const OutlineContour& actual, const OutlineContour& expected, std::size_t shift,
                           const OutlineCompareOptions& options) {
  const std::size_t n = actual.Segments.size();
  std::size_t k = 0;
  while (k < n && SegmentsMatch(actual.Segments[k], expected.Segments[(k + shift) % n], options)) ++k;
  return k;
}

class TContourBuilder {
 public:
  TContourBuilder(std::vector<OutlineContour>& out, float tolerance) : FOut(out), FTolerance(tolerance) {}

  void Begin(TkwPointF start) {
    Finish();
    FContour = OutlineContour{start, {}};
    FCurrent = start;
    FOpen = true;
  }
  void Segment(TkwPointF implicitStart, OutlineSegment segment) {
    if (!FOpen) Begin(implicitStart);
    if (segment.IsCurve || !Near(segment.End, FCurrent, FTolerance)) FContour.Segments.push_back(segment);
    FCurrent = segment.End;
  }
  void Finish() {
    if (!FOpen) return;
    FOpen = false;
    if (!Near(FCurrent, FContour.Start, FTolerance)) FContour.Segments.push_back({false, {}, {}, FContour.Start});
    if (!FContour.Segments.empty()) FOut.push_back(std::move(FContour));
  }

 private:
  std::vector<OutlineContour>& FOut;
  float FTolerance;
  OutlineContour FContour;
  TkwPointF FCurrent;
  bool FOpen = false;
};

}  // namespace

struct FontOracle::TFace {
  std::unique_ptr<FT_LibraryRec_, TLibraryDeleter> Library;
  std::unique_ptr<FT_FaceRec_, TFaceDeleter> Face;
};

FontOracle::FontOracle(const std::string& fileName, int faceIndex) : FData(ReadFileBytes(fileName)) {
  Open(faceIndex);
}

FontOracle::FontOracle(std::vector<std::uint8_t> fontData, int faceIndex) : FData(std::move(fontData)) {
  Open(faceIndex);
}

FontOracle::~FontOracle() = default;

void FontOracle::Open(int faceIndex) {
  FFace = std::make_unique<TFace>();
  FT_Library library = nullptr;
  CheckFt(FT_Init_FreeType(&library), "FT_Init_FreeType");
  FFace->Library.reset(library);
  FT_Face face = nullptr;
  CheckFt(FT_New_Memory_Face(library, FData.data(), static_cast<FT_Long>(FData.size()), faceIndex, &face),
          "FT_New_Memory_Face");
  FFace->Face.reset(face);
  if (!FT_IS_SCALABLE(face)) throw std::runtime_error("the face has no outlines");
  // One pixel per font unit: 26.6 outline coordinates are then font units times 64.
  CheckFt(FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(face->units_per_EM) * 64, 72, 72),
          "FT_Set_Char_Size");
}

int FontOracle::GetUnitsPerEm() const { return FFace->Face->units_per_EM; }

int FontOracle::GetGlyphCount() const { return static_cast<int>(FFace->Face->num_glyphs); }

unsigned FontOracle::GetGlyphIndex(std::uint32_t charCode) const {
  return FT_Get_Char_Index(FFace->Face.get(), charCode);
}

unsigned FontOracle::GetGlyphIndexByName(const std::string& glyphName) const {
  if (!FT_HAS_GLYPH_NAMES(FFace->Face.get())) return 0;
  return FT_Get_Name_Index(FFace->Face.get(), glyphName.c_str());
}

std::unique_ptr<TkwRecList> FontOracle::GetOutline(unsigned glyphIndex, double scale) const {
  FT_Face face = FFace->Face.get();
  if (FT_Load_Glyph(face, glyphIndex, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_NO_AUTOHINT) != 0 ||
      face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
    return nullptr;
  auto outline = std::make_unique<TkwRecList>();
  TDecomposer decomposer{*outline, scale};
  FT_Outline_Funcs funcs{};
  funcs.move_to = MoveTo;
  funcs.line_to = LineTo;
  funcs.conic_to = ConicTo;
  funcs.cubic_to = CubicTo;
  CheckFt(FT_Outline_Decompose(&face->glyph->outline, &funcs, &decomposer), "FT_Outline_Decompose");
  decomposer.Close();
  return outline;
}

std::vector<OutlineContour> SplitContours(const TkwRecList& outline, float tolerance) {
  std::vector<OutlineContour> contours;
  TContourBuilder builder(contours, tolerance);
  for (const Instructions& r : outline) {
    if (r.Name == kInstrMoveTo) {
      builder.Begin({r.X, r.Y});
    } else if (r.Name == kInstrLineTo) {
      builder.Segment(r.prev, {false, {}, {}, r.pt2});
    } else if (r.Name == kInstrCurveTo) {
      builder.Segment(r.pt3[0], {true, r.pt3[1], r.pt3[2], r.pt3[3]});
    } else if (r.Name == kInstrClosePath || r.Name == kInstrEndChar || r.Name == kInstrClose ||
               r.Name == kInstrAddShape) {
      builder.Finish();
    }
  }
  builder.Finish();
  return contours;
}

::testing::AssertionResult OutlinesMatch(const TkwRecList* actual, const TkwRecList* expected,
                                         const OutlineCompareOptions& options) {
  if (actual == nullptr || expected == nullptr) {
    if (actual == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << (actual ? "expected no outline, got one" : "got no outline");
  }
  const std::vector<OutlineContour> a = SplitContours(*actual, options.Tolerance);
  const std::vector<OutlineContour> e = SplitContours(*expected, options.Tolerance);
  if (a.size() != e.size())
    return ::testing::AssertionFailure() << a.size() << " contours, expected " << e.size();
  for (std::size_t i = 0; i < a.size(); ++i) {
    const std::size_t n = a[i].Segments.size();
    if (n != e[i].Segments.size())
      return ::testing::AssertionFailure() << "contour " << i << ": " << n << " segments, expected "
                                           << e[i].Segments.size();
    std::size_t bestShift = 0;
    std::size_t bestPrefix = 0;
    for (std::size_t shift = 0; shift < n && bestPrefix < n; ++shift) {
      const std::size_t prefix = MatchingPrefix(a[i], e[i], shift, options);
      if (prefix > bestPrefix) {
        bestPrefix = prefix;
        bestShift = shift;
      }
    }
    if (bestPrefix < n)
      return ::testing::AssertionFailure()
             << "contour " << i << ", segment " << bestPrefix << ": " << Text(a[i].Segments[bestPrefix])
             << ", expected " << Text(e[i].Segments[(bestPrefix + bestShift) % n]);
  }
  return ::testing::AssertionSuccess();
}

}  // namespace kw::test
