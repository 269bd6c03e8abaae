#include "kwvTrueTypeGlyf.h"

#include <cfloat>
#include <cmath>
#include <optional>
#include <span>

#include "kwvTrueTypeHandler.h"

namespace kw {
namespace {

// Simple glyph flags.
constexpr std::uint8_t kOnCurve = 0x01;
constexpr std::uint8_t kXShort = 0x02;
constexpr std::uint8_t kYShort = 0x04;
constexpr std::uint8_t kRepeat = 0x08;
constexpr std::uint8_t kXSameOrPositive = 0x10;
constexpr std::uint8_t kYSameOrPositive = 0x20;

// Composite component flags.
constexpr int kArgsAreWords = 0x0001;
constexpr int kArgsAreXYValues = 0x0002;
constexpr int kHaveScale = 0x0008;
constexpr int kMoreComponents = 0x0020;
constexpr int kHaveXYScale = 0x0040;
constexpr int kHaveTwoByTwo = 0x0080;
constexpr int kScaledComponentOffset = 0x0800;
constexpr int kUnscaledComponentOffset = 0x1000;

constexpr std::int64_t kGlyphHeaderSize = 10;

struct TPoint {
  double X = 0;
  double Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

TPoint Mid(TPoint a, TPoint b) { return {(a.X + b.X) / 2, (a.Y + b.Y) / 2}; }

float ToFloat(double value) {
  // Out-of-range conversions are undefined; huge sizes saturate instead.
  if (std::isnan(value)) return 0;
  return static_cast<float>(std::clamp(value, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

TkwPointF ToPointF(TPoint p) { return {ToFloat(p.X), ToFloat(p.Y)}; }

double F2Dot14(std::int16_t value) { return value / 16384.0; }

// Emits one contour: "close", its segments from its first on-curve point (or the midpoint that stands for
// one), the closing curve when it ends off the curve, and "close" when the figure still has to be closed.
// Quadratic segments become the cubic of the same curve.
void EmitContour(TkwRecList& out, std::span<const TPoint> points, const std::vector<bool>& onCurve,
                 std::size_t first) {
  out.Add(MakeClose());
  const std::size_t n = points.size();
  if (n < 2) return;  // a lone point draws nothing
  const auto on = [&](std::size_t i) { return static_cast<bool>(onCurve[first + i]); };
  std::size_t begin = 0;
  std::size_t count = n;
  TPoint start;
  if (on(0)) {
    start = points[0];
    begin = 1;
    count = n - 1;
  } else if (on(n - 1)) {
    start = points[n - 1];
    count = n - 1;
  } else {
    start = Mid(points[n - 1], points[0]);
  }
  TPoint current = start;
  std::optional<TPoint> control;
  const auto quad = [&](TPoint q, TPoint to) {
    const TPoint c1{current.X + (q.X - current.X) * 2 / 3, current.Y + (q.Y - current.Y) * 2 / 3};
    const TPoint c2{to.X + (q.X - to.X) * 2 / 3, to.Y + (q.Y - to.Y) * 2 / 3};
    out.Add(MakeCurveTo(ToPointF(current), ToPointF(c1), ToPointF(c2), ToPointF(to)));
    current = to;
  };
  for (std::size_t j = 0; j < count; ++j) {
    const std::size_t i = begin + j;
    const TPoint p = points[i];
    if (on(i)) {
      if (control)
        quad(*control, p);
      else
        out.Add(MakeLineTo(ToPointF(current), ToPointF(p)));
      current = p;
      control.reset();
    } else {
      if (control) quad(*control, Mid(*control, p));
      control = p;
    }
  }
  if (control) {
    quad(*control, start);
    out.Add(MakeClose());
  } else if (current != start) {
    out.Add(MakeClose());
  }
}

}  // namespace

bool TkwTrueTypeGlyfSimple::Read(TkwTrueTypeReader& r, int numberOfContours, int maxPoints) {
  EndPtsOfContours.reserve(static_cast<std::size_t>(numberOfContours));
  for (int k = 0; k < numberOfContours; ++k) EndPtsOfContours.push_back(r.U16());
  InstructionLength = r.U16();
  Instructions = r.Bytes(InstructionLength);
  const int n = EndPtsOfContours.empty() ? 0 : EndPtsOfContours.back() + 1;
  if (n > maxPoints) return false;
  Flags.reserve(static_cast<std::size_t>(n));
  int repeats = 0;
  std::uint8_t repeated = 0;
  for (int i = 0; i < n; ++i) {
    if (repeats > 0) {
      Flags.push_back(repeated);
      --repeats;
      continue;
    }
    const std::uint8_t flag = r.U8();
    Flags.push_back(flag);
    if (flag & kRepeat) {
      repeats = r.U8();
      repeated = flag;
    }
  }
  const auto readAxis = [&](std::vector<std::int64_t>& values, std::uint8_t shortBit, std::uint8_t sameBit) {
    values.reserve(Flags.size());
    std::int64_t value = 0;
    for (const std::uint8_t flag : Flags) {
      if (flag & shortBit) {
        const int delta = r.U8();
        value += (flag & sameBit) ? delta : -delta;
      } else if (!(flag & sameBit)) {
        value += r.S16();
      }
      values.push_back(value);
    }
  };
  readAxis(XCoordinates, kXShort, kXSameOrPositive);
  readAxis(YCoordinates, kYShort, kYSameOrPositive);
  OnCurve.reserve(Flags.size());
  for (const std::uint8_t flag : Flags) OnCurve.push_back((flag & kOnCurve) != 0);
  return true;
}

TkwComponentTransform TkwComponentTransform::Then(const TkwComponentTransform& outer) const noexcept {
  const TkwComponentTransform& o = outer;
  return {o.a * a + o.c * b, o.b * a + o.d * b, o.a * c + o.c * d,
          o.b * c + o.d * d, o.a * e + o.c * f + o.e, o.b * e + o.d * f + o.f};
}

struct TkwTrueTypeHandler::TBuild {
  TkwRecList Out;
  double Scale = 0;  // output units per font unit
  bool TopLevel = true;
  int PointsLeft = kMaxOutlinePoints;

  TPoint Map(double x, double y) const { return {Scale * x, -(Scale * y)}; }
};

std::unique_ptr<TkwRecList> TkwTrueTypeHandler::GetShapeForGlyphIndex(int glyphIndex, int dpi, bool topLevel,
                                                                      float size) {
  if (!headTable || headTable->UnitsPerEm == 0 || glyfTableOffset < 0) return nullptr;
  TBuild build;
  // Pixels per em in extended precision, then per font unit.
  const long double ppem = static_cast<long double>(dpi) * size / 72;
  build.Scale = static_cast<double>(ppem / headTable->UnitsPerEm);
  build.TopLevel = topLevel;
  if (!BuildGlyph(build, glyphIndex, TkwComponentTransform{}, 0)) return nullptr;
  return std::make_unique<TkwRecList>(std::move(build.Out));
}

bool TkwTrueTypeHandler::BuildGlyph(TBuild& build, int glyphIndex, const TkwComponentTransform& placement,
                                    int depth) {
  const TkwTrueTypeGlyfInfo* info = GetGlyfInfo(glyphIndex);
  if (!info || info->Offset == TkwTrueTypeLocaTable::kEmptyGlyph || build.PointsLeft <= 0) return false;
  TkwTrueTypeReader& r = *FReader;
  const std::int64_t start = glyfTableOffset + info->Offset;
  if (start > r.GetSize() - kGlyphHeaderSize) return false;
  r.SetPosition(start);
  const int numberOfContours = r.S16();
  r.SetPosition(start + kGlyphHeaderSize);
  if (numberOfContours < 0) {
    BuildComposite(build, start, placement, depth);
    return true;
  }
  if (depth == 0) {
    BuildSimple(build, numberOfContours);
    return true;
  }
  // A component: its own points, announced by its placement in the top-level glyph.
  TBuild component;
  component.Scale = build.Scale;
  component.TopLevel = false;
  component.PointsLeft = build.PointsLeft;
  BuildSimple(component, numberOfContours);
  build.PointsLeft = component.PointsLeft;
  if (component.Out.GetCount() == 0) return false;
  build.Out.Add(MakeTransformMatrix({ToFloat(placement.a), ToFloat(placement.b)},
                                    {ToFloat(placement.c), ToFloat(placement.d)},
                                    ToPointF(build.Map(placement.e, placement.f))));
  build.Out.Add(std::move(component.Out));
  build.Out.Add(MakeAddShape());
  return true;
}

void TkwTrueTypeHandler::BuildSimple(TBuild& build, int numberOfContours) {
  TkwTrueTypeGlyfSimple glyph;
  if (!glyph.Read(*FReader, numberOfContours, build.PointsLeft)) {
    build.PointsLeft = 0;
    return;
  }
  const std::size_t n = glyph.Flags.size();
  build.PointsLeft -= std::max<int>(static_cast<int>(n), 1);
  std::vector<TPoint> points;
  points.reserve(n);
  for (std::size_t i = 0; i < n; ++i)
    points.push_back(build.Map(static_cast<double>(glyph.XCoordinates[i]), static_cast<double>(glyph.YCoordinates[i])));
  std::size_t first = 0;
  for (const int endPoint : glyph.EndPtsOfContours) {
    const auto last = static_cast<std::size_t>(endPoint);
    // End points out of order describe no contour; the ones that follow may still.
    if (last < first || last >= n) continue;
    EmitContour(build.Out, std::span<const TPoint>(points).subspan(first, last - first + 1), glyph.OnCurve, first);
    if (build.TopLevel) build.Out.Add(MakeAddShape());
    first = last + 1;
  }
}

void TkwTrueTypeHandler::BuildComposite(TBuild& build, std::int64_t glyphStart, const TkwComponentTransform& placement,
                                        int depth) {
  TkwTrueTypeReader& r = *FReader;
  r.SetPosition(glyphStart + kGlyphHeaderSize);
  int flags = 0;
  do {
    flags = r.U16();
    const int glyphIndex = r.U16();
    double arg1 = 0;
    double arg2 = 0;
    if (flags & kArgsAreWords) {
      arg1 = r.S16();
      arg2 = r.S16();
    } else {
      arg1 = r.S8();
      arg2 = r.S8();
    }
    TkwComponentTransform local;
    if (flags & kHaveScale) {
      local.a = local.d = F2Dot14(r.S16());
    } else if (flags & kHaveXYScale) {
      local.a = F2Dot14(r.S16());
      local.d = F2Dot14(r.S16());
    } else if (flags & kHaveTwoByTwo) {
      local.a = F2Dot14(r.S16());
      local.b = F2Dot14(r.S16());
      local.c = F2Dot14(r.S16());
      local.d = F2Dot14(r.S16());
    }
    // Offsets are in font units as they stand; only fonts that ask for it have them scaled, by the length
    // of each axis of the transform. Matching points are not supported: such a component stays in place.
    if (flags & kArgsAreXYValues) {
      local.e = arg1;
      local.f = arg2;
      if ((flags & kScaledComponentOffset) && !(flags & kUnscaledComponentOffset)) {
        local.e *= std::hypot(local.a, local.c);
        local.f *= std::hypot(local.b, local.d);
      }
    }
    const std::int64_t next = r.GetPosition();
    // A component that yields nothing (empty, outside the font, nested too deep) is left out; the
    // components after it still count.
    if (depth < kMaxComponentDepth && build.PointsLeft > 0) {
      --build.PointsLeft;
      BuildGlyph(build, glyphIndex, local.Then(placement), depth + 1);
    }
    r.SetPosition(next);
  } while (flags & kMoreComponents);
}

}  // namespace kw
