/*
 * Turns the glyphs of a font program into flat outline lists and reads its names, metrics and face
 * traits, all through FreeType. A processor opens its face at most once, in OpenFace; AcquireFace
 * adds the scaling. Text goes unit by unit through DecomposeAt to the glyph lookup and then
 * LoadOutline, where FreeType's callbacks fill the thread's tOutline before kerning and pen shift
 * the points. The selected character map, previous glyph, kerning sum, line position and last size
 * stay in the processor, so earlier calls influence later ones. The cache collection at the end
 * works apart from this, with its items as the keys under which a FreeType cache manager opens and
 * keeps faces.
 */
#include "kwvFontProcessor.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CACHE_H
#include FT_OUTLINE_H
#include FT_FONT_FORMATS_H
#include FT_TYPE1_TABLES_H
#include FT_CID_H
#include FT_TRUETYPE_TABLES_H

#include "Fonts.h"
#include "Strings.h"

namespace kw {
namespace {

// FreeType keeps pixels per em in 16 bits.
constexpr unsigned kMaxFontSize = 0xFFFF;

// The outline under construction, filled by the decomposition callbacks.
thread_local TkwPointsList tOutline;

// Rounds halves to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
double Nearest(double value) noexcept { return std::nearbyint(value); }
double PixelX(FT_Pos value) noexcept { return static_cast<double>(value) / 64; }
// FreeType's y grows upward and the point list's downward, hence the sign: 96 units of 1/64 pixel
// become -1.5.
double PixelY(FT_Pos value) noexcept { return -static_cast<double>(value) / 64; }

// The callbacks run inside FreeType's C code: nothing may be thrown through it.
int Append(std::initializer_list<double> record) noexcept {
  try {
    // A nonzero return makes FT_Outline_Decompose stop and hand the same code back, which is how
    // running out of memory reaches the caller of LoadOutline.
    tOutline.insert(tOutline.end(), record);
    return 0;
  } catch (const std::bad_alloc&) {
    return FT_Err_Out_Of_Memory;
  }
}

int OutlineMoveTo(const FT_Vector* to, void*) { return Append({kPointsMoveTo, PixelX(to->x), PixelY(to->y)}); }
int OutlineLineTo(const FT_Vector* to, void*) { return Append({kPointsLineTo, PixelX(to->x), PixelY(to->y)}); }
int OutlineConicTo(const FT_Vector* control, const FT_Vector* to, void*) {
  return Append({kPointsConicTo, PixelX(control->x), PixelY(control->y), PixelX(to->x), PixelY(to->y)});
}
int OutlineCubicTo(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void*) {
  return Append({kPointsCubicTo, PixelX(control1->x), PixelY(control1->y), PixelX(control2->x),
                 PixelY(control2->y), PixelX(to->x), PixelY(to->y)});
}

// The two closing zeros are FreeType's shift and delta: coordinates arrive unchanged in 1/64
// pixel, which PixelX and PixelY rely on.
const FT_Outline_Funcs kOutlineFuncs = {OutlineMoveTo, OutlineLineTo, OutlineConicTo, OutlineCubicTo, 0, 0};

// Adds (dx, dy) to every point of a list of well-formed records.
void OffsetPoints(TkwPointsList& points, double dx, double dy) noexcept {
  if (dx == 0 && dy == 0) return;
  std::size_t i = 0;
  while (i < points.size()) {
    const double command = points[i];
    // The command decides the record's length: a move or line has one x y pair, a quadratic two, a
    // cubic three. A quadratic record thus takes 1 + 2 * 2 = 5 entries. A new command needs its
    // pair count here, or the walk loses step and shifts command numbers as if they were
    // coordinates.
    const std::size_t pairs = command == kPointsConicTo ? 2 : command == kPointsCubicTo ? 3 : 1;
    for (std::size_t p = 0; p < pairs; ++p) {
      points[i + 1 + 2 * p] += dx;
      points[i + 2 + 2 * p] += dy;
    }
    i += 1 + 2 * pairs;
  }
}

// A negative size becomes 0 and 70000 becomes 65535. The parameter is wider than int so that the
// limits are compared before any narrowing.
unsigned ClampSize(long long size) noexcept {
  return static_cast<unsigned>(std::clamp<long long>(size, 0, kMaxFontSize));
}

// A long has 64 bits on some platforms, so the value is limited before it is narrowed.
int ClampToInt(long value) noexcept {
  return static_cast<int>(
      std::clamp<long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

bool ContainsNoCase(std::string_view text, std::string_view word) {
  // Folds ASCII letters only, independent of the locale; other bytes, such as those of UTF-8
  // sequences, must match exactly.
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return std::search(text.begin(), text.end(), word.begin(), word.end(),
                     [&](char a, char b) { return lower(a) == lower(b); }) != text.end();
}

// A weight or style name of a bold face: bold (semi-, demi-, extra-), black, heavy; a light one is not,
// whatever else it says ("DemiLight").
bool NamesBoldWeight(std::string_view name) {
  if (ContainsNoCase(name, "light")) return false;
  for (const std::string_view word : {"bold", "black", "heavy", "demi"})
    if (ContainsNoCase(name, word)) return true;
  return false;
}

bool NamesSlant(std::string_view name) { return ContainsNoCase(name, "italic") || ContainsNoCase(name, "oblique"); }

// The kind of a face by its OS/2 family class, else by its PANOSE classification.
TkwFontProcessor::TFaceKind ClassifiedKind(const TT_OS2& os2) {
  using TFaceKind = TkwFontProcessor::TFaceKind;
  // The family class: oldstyle, transitional, modern, Clarendon, slab and freeform serifs; sans; scripts.
  switch (os2.sFamilyClass >> 8) {
    // The class is the high byte and the subclass the low one: 0x0805 shifts down to 8, a sans.
    // Classes not listed here, 0 among them, leave the decision to PANOSE.
    case 1: case 2: case 3: case 4: case 5: case 7: return TFaceKind::Serif;
    case 8: return TFaceKind::Sans;
    case 10: return TFaceKind::Script;
    default: break;
  }
  // PANOSE: a Latin text face by its proportion and serif style; a hand-written one.
  const FT_Byte* panose = os2.panose;
  if (panose[0] == 3) return TFaceKind::Script;
  if (panose[0] != 2) return TFaceKind::Unknown;
  // The proportion is tested before the serif style, so a monospaced face with serifs counts as
  // fixed pitch.
  if (panose[3] == 9) return TFaceKind::FixedPitch;
  // Serif styles 0 and 1 (any, no fit) match neither range and end as Unknown, which sends
  // GetFaceTraits on to the family name.
  if (panose[1] >= 2 && panose[1] <= 10) return TFaceKind::Serif;
  if (panose[1] >= 11 && panose[1] <= 15) return TFaceKind::Sans;
  return TFaceKind::Unknown;
}

// The kind a family name tells by its words ("Nimbus Sans", "Courier", "Liberation Serif"); a sans serif
// face's name may hold both "Sans" and "Serif".
TkwFontProcessor::TFaceKind KindByName(std::string_view family) {
  using TFaceKind = TkwFontProcessor::TFaceKind;
  // Fixed pitch goes first because such names often carry another word too: "Sans Mono" must give
  // FixedPitch, not Sans.
  for (const std::string_view word : {"mono", "typewriter", "courier"})
    if (ContainsNoCase(family, word)) return TFaceKind::FixedPitch;
  if (ContainsNoCase(family, "sans")) return TFaceKind::Sans;
  if (ContainsNoCase(family, "serif") || ContainsNoCase(family, "roman")) return TFaceKind::Serif;
  if (ContainsNoCase(family, "script")) return TFaceKind::Script;
  return TFaceKind::Unknown;
}

}  // namespace

void TkwFreeTypeDeleter::operator()(FT_Library library) const noexcept { FT_Done_FreeType(library); }

TkwFontProcessor::TkwFontProcessor(const std::string& fileName, int fontSize, int horzRes, int vertRes,
                                   std::uint8_t& error) {
  // A failed start still leaves a constructed object. Its FlibPtr is empty, and OpenFace then
  // reports an invalid library handle instead of calling FreeType.
  error = StartFreeType();
  if (error != 0) return;
  FFontFileName = fileName;
  FFontSize = ClampSize(fontSize);
  FHorzRes = static_cast<std::uint32_t>(horzRes);
  FVertRes = static_cast<std::uint32_t>(vertRes);
  error = ReadMetrics();
  FUseKerning = false;
}

TkwFontProcessor::TkwFontProcessor(Stream& stream, int fontSize, int horzRes, int vertRes, std::uint8_t& error) {
  error = StartFreeType();
  if (error != 0) return;
  // Reading starts at the beginning wherever the caller left the stream. ReadMetrics is not run
  // here, so names, metrics and widths keep their empty defaults and FEncodingType stays 0, which
  // admits all character maps.
  stream.SetPosition(0);
  FFontStreamArray = stream.ReadRemaining();
  FUseKerning = false;
  FFontSize = ClampSize(fontSize);
  FHorzRes = static_cast<std::uint32_t>(horzRes);
  FVertRes = static_cast<std::uint32_t>(vertRes);
}

TkwFontProcessor::TkwFontProcessor(const Font& font, std::uint8_t& error) {
  std::vector<std::uint8_t> data;
  int faceIndex = 0;
  try {
    const std::shared_ptr<const FontFace> face = Fonts::GetFace(font);
    data = face->GetFontData();
    faceIndex = face->GetKey().Index;
  } catch (const EFontError&) {
    // no installed font at all: no data
  }
  // Tested before FreeType is started, so a font without data costs no library and has its own
  // result code.
  if (data.empty()) {
    error = kFontProcessorNoFontData;
    return;
  }
  error = StartFreeType();
  if (error != 0) return;
  FFontFileName.clear();
  FFontSize = ClampSize(font.GetSize());
  FFontStreamArray = std::move(data);
  // A collection holds several faces; the platform knows which one the font is.
  FFaceIndex = faceIndex;
  error = ReadMetrics();
}

TkwFontProcessor::~TkwFontProcessor() {
  // The face is closed in the body, before the members go: FreeType still needs the library in
  // FlibPtr and, for a memory face, the bytes in FFontStreamArray. Destroying the library first
  // would free the face as well and leave this call a dangling pointer.
  if (FFace != nullptr) FT_Done_Face(FFace);
}

std::uint8_t TkwFontProcessor::StartFreeType() {
  FT_Library library = nullptr;
  // FreeType's own error code is dropped here in favour of the single code for a failed start.
  if (FT_Init_FreeType(&library) != 0) return kFontProcessorNoFreeType;
  FlibPtr.reset(library);
  return 0;
}

FT_Face TkwFontProcessor::OpenFace(int& error) {
  if (FFace != nullptr) return FFace;
  // Opening is attempted once. After a failure each later call returns the remembered error
  // without reading the program again.
  if (FFaceTried) {
    error = FFaceError;
    return nullptr;
  }
  FFaceTried = true;
  if (!FlibPtr) {
    FFaceError = error = FT_Err_Invalid_Library_Handle;
    return nullptr;
  }
  // A file name takes precedence over bytes. FT_New_Memory_Face does not copy its input, so the
  // array has to keep its address and contents as long as the face is open.
  if (!FFontFileName.empty())
    error = FT_New_Face(FlibPtr.get(), FFontFileName.c_str(), FFaceIndex, &FFace);
  else
    error = FT_New_Memory_Face(FlibPtr.get(), FFontStreamArray.data(),
                               static_cast<FT_Long>(FFontStreamArray.size()), FFaceIndex, &FFace);
  if (error != 0) {
    FFace = nullptr;
    FFaceError = error;
  }
  return FFace;
}

FT_Face TkwFontProcessor::AcquireFace(unsigned size, int& error) {
  FT_Face face = OpenFace(error);
  if (face == nullptr) return nullptr;
  // DecomposeOutlineGlyph passes the caller's size through unclamped, so the limit is applied
  // here.
  size = std::min(size, kMaxFontSize);
  // The same size as last time skips the rescaling. Size 0 is always handed to FreeType, because 0
  // in FFaceSize means that no scaling is in force.
  if (size != FFaceSize || size == 0) {
    // As a cache manager scales a face for a point size: width and height alike, 72 by 72 dpi.
    const FT_F26Dot6 points = static_cast<FT_F26Dot6>(size) * 64;
    error = FT_Set_Char_Size(face, points, points, 72, 72);
    if (error != 0) {
      // Forgetting the size makes the next call scale again rather than trust a face in an unknown
      // state.
      FFaceSize = 0;
      return nullptr;
    }
    FFaceSize = size;
  }
  return face;
}

int TkwFontProcessor::GetCharIndex(FT_Face face, std::uint32_t code, unsigned& index) {
  if (face->charmap == nullptr) FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  // Maps are tried in the program's order and the first nonzero index wins; index 0 is the missing
  // glyph and counts as no hit. The map that matched stays selected on the face. FEncodingType
  // plays no part here, unlike in FindGlyphByCode.
  for (int i = 0; i < face->num_charmaps; ++i) {
    if (const int error = FT_Set_Charmap(face, face->charmaps[i]); error != 0) return error;
    index = FT_Get_Char_Index(face, code);
    if (index != 0) return 0;
  }
  return kFontProcessorNoGlyph;
}

int TkwFontProcessor::FindGlyphByCode(FT_Face face, std::uint32_t code, unsigned& index) {
  if (face->charmap == nullptr) FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  for (int i = 0; i < face->num_charmaps; ++i) {
    FT_CharMap charmap = face->charmaps[i];
    // With an encoding set, maps of other encodings are passed over; if none has that encoding,
    // the result is kFontProcessorNoGlyph even where another map knows the code.
    if (FEncodingType != 0 && static_cast<std::uint32_t>(charmap->encoding) != FEncodingType) continue;
    if (const int error = FT_Set_Charmap(face, charmap); error != 0) return error;
    index = FT_Get_Char_Index(face, code);
    if (index != 0) return 0;
  }
  return kFontProcessorNoGlyph;
}

int TkwFontProcessor::LoadOutline(FT_Face face, unsigned index, TkwGlyphOutline& glyph) {
  // Kerning needs a real glyph on both sides. The sum grows along the line because the pen
  // advances by plain advances: after two pairs of -64 units each, FKerningValue is -2 and every
  // later glyph on the line is drawn 2 pixels further left.
  if (FUseKerning && FPreviousGlyphIndex != 0 && index != 0) {
    FT_Vector delta{};
    if (FT_Get_Kerning(face, FPreviousGlyphIndex, index, FT_KERNING_DEFAULT, &delta) == 0)
      FKerningValue += static_cast<double>(delta.x) / 64;
  }
  // Set before loading, so a glyph that then fails to load is still the left partner of the next
  // pair.
  FPreviousGlyphIndex = index;
  if (const int error = FT_Load_Glyph(face, index, FT_LOAD_DEFAULT); error != 0) return error;
  const FT_GlyphSlot slot = face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return kFontProcessorNotOutline;

  // The list may still hold the previous glyph of this thread, or part of one whose decomposition
  // failed. Clearing keeps the capacity.
  tOutline.clear();
  // The control box rounded out to whole pixels, as an outline glyph's pixel box.
  FT_BBox box;
  FT_Outline_Get_CBox(&slot->outline, &box);
  // Rounds outward: an xMin of -10 units gives -1 and an xMax of 650 gives 11. The box keeps
  // FreeType's upward y and leaves out kerning and pen, unlike the points.
  FCBox = {std::floor(box.xMin / 64.0), std::floor(box.yMin / 64.0), std::ceil(box.xMax / 64.0),
           std::ceil(box.yMax / 64.0)};
  if (const int error = FT_Outline_Decompose(&slot->outline, &kOutlineFuncs, nullptr); error != 0) return error;

  // Reached only after a complete decomposition, so on an earlier error the caller's glyph is left
  // untouched.
  glyph.Points.assign(tOutline.begin(), tOutline.end());
  OffsetPoints(glyph.Points, FKerningValue, 0);
  glyph.EvenOdd = (slot->outline.flags & FT_OUTLINE_EVEN_ODD_FILL) != 0;
  glyph.ReverseFill = (slot->outline.flags & FT_OUTLINE_REVERSE_FILL) != 0;
  glyph.AdvanceX = static_cast<double>(slot->advance.x) / 64;
  glyph.AdvanceY = static_cast<double>(slot->advance.y) / 64;
  glyph.Pen = {};
  return 0;
}

std::uint8_t TkwFontProcessor::DecomposeOutlineGlyph(TGlyphType glyphType, std::uint32_t code,
                                                      std::string_view glyphName, unsigned size,
                                                      TkwGlyphOutline& glyph) {
  // The size is remembered as the processor's own, so GetTextWidth and GetTextHeight measure at
  // the size last decomposed.
  FFontSize = size;
  int error = 0;
  FT_Face face = AcquireFace(size, error);
  unsigned index = 0;
  switch (glyphType) {
    case TGlyphType::GlyphName:
      // FreeType wants a zero-terminated name, which a string_view does not promise.
      if (face != nullptr) index = FT_Get_Name_Index(face, std::string(glyphName).c_str());
      break;
    case TGlyphType::CharCode:
      if (face != nullptr) {
        error = FindGlyphByCode(face, code, index);
        // Only a missing glyph goes on to the common test below; FreeType's errors are returned as
        // they are.
        if (error != 0 && error != kFontProcessorNoGlyph) return static_cast<std::uint8_t>(error);
      }
      break;
    case TGlyphType::GlyphIndex:
      // An index has no lookup that could fail, so the opening or scaling error is returned here.
      // For names and codes an unavailable face ends as kFontProcessorNoGlyph.
      if (face == nullptr) return static_cast<std::uint8_t>(error);
      index = code;
      break;
  }
  // Index 0 means not found for names and codes, but a caller who asks for index 0 directly gets
  // the program's missing-glyph shape.
  if (index == 0 && glyphType != TGlyphType::GlyphIndex) return kFontProcessorNoGlyph;
  return static_cast<std::uint8_t>(LoadOutline(face, index, glyph));
}

std::uint8_t TkwFontProcessor::DecomposeAt(TGlyphType glyphType, char16_t unit, std::string_view name,
                                           unsigned size, TPointF pen, const TkwGlyphCallback& callback) {
  const std::uint8_t result = DecomposeOutlineGlyph(glyphType, unit, name, size, FScratch);
  // On failure the callback is not called and FScratch may still describe an earlier glyph, so
  // callers read its advance only after a result of 0.
  if (result != 0) return result;
  // Added on top of the kerning shift from LoadOutline. With the pen at (10, 20) a move record 1,
  // 3, -4 becomes 1, 13, 16.
  OffsetPoints(FScratch.Points, pen.X, pen.Y);
  FScratch.Pen = pen;
  // The callback gets FScratch itself, valid until the next glyph. Decomposing text on the same
  // processor from inside the callback would overwrite it, along with the advance the caller is
  // about to add.
  if (callback) callback(*this, FScratch);
  return 0;
}

std::uint8_t TkwFontProcessor::DecomposeOutlineGlyph(std::u16string_view text, TGlyphType glyphType,
                                                      unsigned size, bool useKerning, TPointF& pen,
                                                      const TkwGlyphCallback& callback) {
  // Only the sum restarts. FPreviousGlyphIndex is kept, so the glyph can still be kerned against
  // the one from the previous call; that shift goes into its points, not into the pen.
  FKerningValue = 0;
  FUseKerning = useKerning;
  if (text.empty()) return 0;
  const std::string name = glyphType == TGlyphType::GlyphName ? UnicodeToUTF8(text) : std::string();
  const std::uint8_t result = DecomposeAt(glyphType, text[0], name, size, pen, callback);
  if (result == 0) pen.X += FScratch.AdvanceX;
  return result;
}

std::uint8_t TkwFontProcessor::DecomposeOutlineGlyph(std::u16string_view text, TGlyphType glyphType,
                                                      unsigned size, bool useKerning,
                                                      const TkwGlyphCallback& callback) {
  FUseKerning = useKerning;
  std::uint8_t result = 0;
  std::string name;
  for (const char16_t unit : text) {
    if (glyphType == TGlyphType::GlyphName) name = UnicodeToUTF8(std::u16string_view(&unit, 1));
    // A unit that fails gets no callback and does not move the line, and the loop carries on. The
    // returned code is that of the last unit.
    result = DecomposeAt(glyphType, unit, name, size, {FNextXPos, 0}, callback);
    if (result == 0) FNextXPos += FScratch.AdvanceX;
  }
  return result;
}

std::uint8_t TkwFontProcessor::DecomposeOutlineGlyph(std::u16string_view text, unsigned size, TPointF& pen,
                                                      const TkwGlyphCallback& callback) {
  std::uint8_t result = 0;
  for (const char16_t unit : text) {
    result = DecomposeAt(TGlyphType::CharCode, unit, {}, size, pen, callback);
    // The pen is the caller's own, so FNextXPos is neither used nor changed here.
    if (result == 0) pen.X += FScratch.AdvanceX;
  }
  return result;
}

std::vector<std::pair<int, int>> TkwFontProcessor::GetCharMapIds() {
  std::vector<std::pair<int, int>> ids;
  int error = 0;
  // OpenFace is enough for this and the queries that follow: character maps, names and counts do
  // not depend on a size.
  FT_Face face = OpenFace(error);
  if (face == nullptr) return ids;
  for (int i = 0; i < face->num_charmaps; ++i)
    ids.emplace_back(face->charmaps[i]->platform_id, face->charmaps[i]->encoding_id);
  return ids;
}

unsigned TkwFontProcessor::GetCharMapGlyph(int map, std::uint32_t code) {
  int error = 0;
  FT_Face face = OpenFace(error);
  if (face == nullptr || map < 0 || map >= face->num_charmaps) return 0;
  // The map stays selected afterwards, which spares runs of lookups in one map the reselection. A
  // map FreeType refuses to select gives 0, like a code without a glyph.
  if (face->charmap != face->charmaps[map] && FT_Set_Charmap(face, face->charmaps[map]) != 0) return 0;
  return FT_Get_Char_Index(face, code);
}

unsigned TkwFontProcessor::GetNameGlyph(std::string_view name) {
  int error = 0;
  FT_Face face = OpenFace(error);
  if (face == nullptr || name.empty() || !FT_HAS_GLYPH_NAMES(face)) return 0;
  return FT_Get_Name_Index(face, std::string(name).c_str());
}

int TkwFontProcessor::GetGlyphCount() {
  int error = 0;
  FT_Face face = OpenFace(error);
  // Asked of the face rather than taken from FGlyphCount, which stays 0 for a processor made from
  // a stream.
  return face != nullptr ? static_cast<int>(face->num_glyphs) : 0;
}

TkwFontProcessor::TFaceTraits TkwFontProcessor::GetFaceTraits() {
  TFaceTraits traits;
  int error = 0;
  FT_Face face = OpenFace(error);
  if (face == nullptr) return traits;
  // FreeType's style flags hold the OS/2 selection, else the head table's style bits, and a Type 1 or CFF
  // weight of Bold or Black and a nonzero italic angle; the style name is the name table's subfamily or
  // the PostScript weight.
  traits.Bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
  traits.Italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // FreeType marks an OS/2 table it did not find with version 0xFFFF; its other fields must not be
  // read as weight or class.
  if (os2 != nullptr && os2->version == 0xFFFF) os2 = nullptr;
  // A weight class of 700 marks the face bold; values above 1000 lie outside the scale and are
  // ignored. This test, like the ones below, can only add boldness and never takes away what the
  // style flags gave.
  if (os2 != nullptr && os2->usWeightClass >= 600 && os2->usWeightClass <= 1000) traits.Bold = true;
  if (face->style_name != nullptr) {
    traits.Bold = traits.Bold || NamesBoldWeight(face->style_name);
    traits.Italic = traits.Italic || NamesSlant(face->style_name);
  }
  PS_FontInfoRec info{};
  if (FT_Get_PS_Font_Info(face, &info) == 0) {
    if (info.weight != nullptr) traits.Bold = traits.Bold || NamesBoldWeight(info.weight);
    traits.Italic = traits.Italic || info.italic_angle != 0;
  }
  traits.Kind = FT_IS_FIXED_WIDTH(face) ? TFaceKind::FixedPitch
                : os2 != nullptr         ? ClassifiedKind(*os2)
                                         : TFaceKind::Unknown;
  // The family name is the last resort, used only when neither the pitch flag nor the OS/2 data
  // gave a kind.
  if (traits.Kind == TFaceKind::Unknown && face->family_name != nullptr) traits.Kind = KindByName(face->family_name);
  return traits;
}

std::vector<int> TkwFontProcessor::GetCIDToGlyphMap() {
  std::vector<int> map;
  int error = 0;
  FT_Face face = OpenFace(error);
  if (face == nullptr) return map;
  // A bare CID-keyed program takes CIDs as glyph indices already; a program without CIDs has none.
  if (FT_IS_CID_KEYED(face)) return map;
  const char* registry = nullptr;
  const char* ordering = nullptr;
  FT_Int supplement = 0;
  // Fails for a program that is not CID-keyed, which gives the empty map callers take to mean that
  // indices need no translation.
  if (FT_Get_CID_Registry_Ordering_Supplement(face, &registry, &ordering, &supplement) != 0) return map;
  for (FT_Long glyph = 0; glyph < face->num_glyphs && glyph < 65536; ++glyph) {
    FT_UInt cid = 0;
    // CIDs have 16 bits here, which also bounds the map at 65536 entries.
    if (FT_Get_CID_From_Glyph_Index(face, static_cast<FT_UInt>(glyph), &cid) != 0 || cid > 65535) continue;
    // The map grows to the highest CID met, with 0 in the gaps. If glyphs 0, 1 and 2 have CIDs 0,
    // 5 and 9, it has 10 entries: 1 at position 5, 2 at position 9 and 0 elsewhere.
    if (map.size() <= cid) map.resize(cid + 1, 0);
    // When several glyphs claim one CID, the lowest nonzero glyph index is kept.
    if (map[cid] == 0) map[cid] = static_cast<int>(glyph);
  }
  return map;
}

double TkwFontProcessor::GetTextWidth(std::u16string_view text) {
  int error = 0;
  FT_Face face = AcquireFace(FFontSize, error);
  if (face == nullptr) return 0;
  double width = 0;
  for (const char16_t unit : text) {
    unsigned index = 0;
    // A character without a glyph, or whose glyph cannot be loaded, adds nothing.
    if (GetCharIndex(face, unit, index) != 0) continue;
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) continue;
    // Each advance is rounded on its own before adding: two of 5.4 pixels give 10, not 11. Kerning
    // is not included.
    width += Nearest(static_cast<double>(face->glyph->advance.x) / 64);
  }
  return width;
}

double TkwFontProcessor::GetTextHeight(std::string_view text) {
  if (text.empty()) return 0;
  int error = 0;
  FT_Face face = AcquireFace(FFontSize, error);
  if (face == nullptr) return 0;
  unsigned index = 0;
  // Going through unsigned char keeps a byte such as 0xE9 at 233; a signed char would turn into a
  // huge code.
  if (GetCharIndex(face, static_cast<unsigned char>(text[0]), index) != 0) return 0;
  if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) return 0;
  return Nearest(static_cast<double>(face->glyph->advance.y) / 64);
}

MemoryStream& TkwFontProcessor::GetFontStream() {
  if (!FFontStream) {
    FFontStream = std::make_unique<MemoryStream>(std::span<const std::uint8_t>(FFontStreamArray));
    // Done only on creation; later calls return the stream at whatever position its last user left
    // it.
    FFontStream->Seek(0, SeekOrigin::End);
  }
  return *FFontStream;
}

std::uint8_t TkwFontProcessor::ReadMetrics() {
  // FFaceCount is 0 until a face has been read, so the first call passes and OpenFace judges the
  // index.
  if (FFaceCount > 0 && FFaceIndex >= FFaceCount) return kFontProcessorNoFace;
  FpsName.clear();
  FstyleName.clear();
  FFamilyName.clear();
  FAscent = FDescent = FLeading = FunderscorePosition = FunderscoreSize = FunitsPerEm = 0;
  FCapHeight = FStemV = 0;
  FMaxWidth = FItalicAngle = FFlag = FGlyphCount = 0;
  FBBox = {};
  FGlyphWidths.clear();
  // With neither a file name nor bytes there is nothing to open: the fields stay cleared and the
  // result is success.
  if (FFontFileName.empty() && FFontStreamArray.empty()) return 0;
  int error = 0;
  FT_Face face = OpenFace(error);
  if (face == nullptr) return kFontProcessorNoFace;

  if (const char* name = FT_Get_Postscript_Name(face)) FpsName = name;
  if (face->style_name != nullptr) FstyleName = face->style_name;
  if (face->family_name != nullptr) FFamilyName = face->family_name;
  FFaceCount = static_cast<int>(face->num_faces);
  if (FT_IS_SCALABLE(face)) ReadScalableMetrics(face);
  // FreeType selects a Unicode map on opening if the face has one. A face without, such as a
  // symbol font, is tied to its first map, and FEncodingType then confines FindGlyphByCode to that
  // encoding. This has to come before the probes below, which look up their glyphs that way.
  if (face->charmap == nullptr && face->num_charmaps > 0) {
    FT_Set_Charmap(face, face->charmaps[0]);
    FEncodingType = static_cast<std::uint32_t>(face->charmaps[0]->encoding);
  }
  FGlyphCount = static_cast<int>(face->num_glyphs);

  TkwGlyphOutline glyph;
  // Each probe overwrites FCBox, so its box must be used before the next glyph is decomposed.
  if (DecomposeOutlineGlyph(TGlyphType::CharCode, 'H', {}, FFontSize, glyph) == 0)
    FCapHeight = FCBox.Bottom - FCBox.Top;
  if (FunitsPerEm > 0) {
    if (DecomposeOutlineGlyph(TGlyphType::CharCode, '1', {}, FFontSize, glyph) == 0)
      FStemV = Nearest(FCBox.Right / FunitsPerEm - FCBox.Left / FunitsPerEm);
    else
      FStemV = Nearest(0.15 * static_cast<double>(face->bbox.xMax) / FunitsPerEm);
  }
  // Metrics are read before any text: no kerning against the probe glyphs.
  FPreviousGlyphIndex = 0;
  ReadFlags(face);
  ReadGlyphWidths(face);
  return 0;
}

void TkwFontProcessor::ReadScalableMetrics(FT_Face face) {
  // Font units per thousandth of an em, the divisor that brings measures to the 1000-unit em of
  // PDF. With 2048 units per em it is 2.048, and an ascender of 1854 becomes 905.
  FunitsPerEm = face->units_per_EM / 1000.0;
  const double s = FunitsPerEm;
  FAscent = Nearest(face->ascender / s);
  FDescent = Nearest(face->descender / s);
  FMaxWidth = static_cast<int>(Nearest(face->max_advance_width / s));
  FBBox = {Nearest(face->bbox.xMin / s), Nearest(face->bbox.yMin / s), Nearest(face->bbox.xMax / s),
           Nearest(face->bbox.yMax / s)};
  FLeading = face->height;
  FunderscorePosition = face->underline_position / 64.0;
  FunderscoreSize = face->underline_thickness / 64.0;
}

void TkwFontProcessor::ReadFlags(FT_Face face) {
  constexpr int kFixedPitch = 1, kSerif = 2, kNonsymbolic = 32, kItalic = 64, kForceBold = 262144;
  // These are the bit values of a PDF font descriptor's Flags. Each face starts at 2 + 32 = 34; a
  // fixed-pitch italic one ends at 34 + 1 + 64 = 99.
  int flags = kSerif | kNonsymbolic;
  if (FT_IS_FIXED_WIDTH(face)) flags |= kFixedPitch;
  PS_FontInfoRec info{};
  if (FT_Get_PS_Font_Info(face, &info) == 0) {
    // FreeType hands the angle of CFF programs in 16.16 fixed point, that of Type 1 programs whole.
    const char* format = FT_Get_Font_Format(face);
    const bool fixed = format != nullptr && std::string_view(format) == "CFF";
    // In 16.16 form -12 degrees arrives as -786432, and dividing by 65536 restores it.
    FItalicAngle = fixed ? ClampToInt(static_cast<long>(Nearest(info.italic_angle / 65536.0)))
                         : ClampToInt(info.italic_angle);
  } else {
    FItalicAngle = 0;
  }
  // Italic faces lean forward with a negative angle: any slant marks the face italic.
  if (FItalicAngle != 0) flags |= kItalic;
  PS_PrivateRec priv{};
  if (FT_Get_PS_Font_Private(face, &priv) == 0 && priv.force_bold != 0) flags |= kForceBold;
  FFlag = flags;
}

void TkwFontProcessor::ReadGlyphWidths(FT_Face face) {
  FFirstCharCode = 32;
  FLastCharCode = 255;
  // Stays 0 for a face that is not scalable; leaving here avoids dividing by it and keeps the
  // width list empty.
  if (FunitsPerEm <= 0) return;
  for (std::uint32_t code = 32; code <= 255; ++code) {
    unsigned index = 0;
    if (GetCharIndex(face, code, index) != 0) continue;
    // Unscaled loading gives the advance in font units, free of hinting and of the current size:
    // 1139 units at 2048 per em become 556.
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE) != 0) continue;
    // The list is indexed by character code itself, so entries 0 to 31 are unused zeros. It ends
    // at the last code that has a glyph and can be shorter than FLastCharCode suggests; check its
    // size before indexing.
    if (FGlyphWidths.size() <= code) FGlyphWidths.resize(code + 1, 0);
    FGlyphWidths[code] = Nearest(static_cast<double>(face->glyph->advance.x) / FunitsPerEm);
  }
}

// --- cache collection ---

namespace {

// Called by the cache manager when it needs a face that it does not hold. The face id is the
// item's address, and a memory face keeps reading the item's bytes, so an item must neither move
// nor die while the manager lives.
FT_Error RequestFace(FTC_FaceID faceId, FT_Library library, FT_Pointer, FT_Face* face) {
  const auto* item = static_cast<const TFontProcessorCacheCollectionItem*>(faceId);
  if (item == nullptr) return 1;
  if (!item->GetFileName().empty()) return FT_New_Face(library, item->GetFileName().c_str(), 0, face);
  const TShortIntArray& bytes = item->GetFontByteArray();
  return FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, face);
}

}  // namespace

TFontProcessorCacheCollection::TFontProcessorCacheCollection(FT_Library library, int maxFaces, int maxSizes,
                                                             int maxBytes)
    : FFTLibrary(library), FMaxFaces(maxFaces), FMaxSizes(maxSizes), FMaxBytes(maxBytes) {
  // Negative limits are raised to 0, since the conversion to unsigned would make them enormous.
  if (FTC_Manager_New(library, static_cast<FT_UInt>(std::max(maxFaces, 0)), static_cast<FT_UInt>(std::max(maxSizes, 0)),
                      static_cast<FT_ULong>(std::max(maxBytes, 0)), RequestFace, this, &FFTCacheManager) != 0)
    FFTCacheManager = nullptr;
}

TFontProcessorCacheCollection::~TFontProcessorCacheCollection() {
  // Runs before FItems is destroyed: closing the manager closes its faces, and those opened from
  // memory still refer to the items' bytes.
  if (FFTCacheManager != nullptr) FTC_Manager_Done(FFTCacheManager);
}

TFontProcessorCacheCollectionItem* TFontProcessorCacheCollection::FindOrAdd(const std::string& fileName) {
  // Items made from bytes have an empty file name, so an empty name must never match; it always
  // adds a new item.
  for (const auto& item : FItems)
    if (item->GetFileName() == fileName && !fileName.empty()) return item.get();
  // Held by pointer so that the item's address, the cache's key, survives growth of the vector.
  // The item stays even if its face then cannot be opened.
  FItems.push_back(std::make_unique<TFontProcessorCacheCollectionItem>(fileName));
  return FItems.back().get();
}

FT_Face TFontProcessorCacheCollection::GetFileFace(const std::string& fileName) {
  return GetItemFace(FindOrAdd(fileName));
}

FT_Face TFontProcessorCacheCollection::GetFileFaceSize(const std::string& fileName, int sizeX, int sizeY) {
  return GetItemFaceSize(FindOrAdd(fileName), sizeX, sizeY);
}

FT_Face TFontProcessorCacheCollection::GetFileFace(std::span<const std::uint8_t> bytes) {
  // The same bytes passed twice become two items with two keys, so their faces are not shared.
  FItems.push_back(std::make_unique<TFontProcessorCacheCollectionItem>(bytes));
  return GetItemFace(FItems.back().get());
}

FT_Face TFontProcessorCacheCollection::GetFileFaceSize(std::span<const std::uint8_t> bytes, int sizeX,
                                                       int sizeY) {
  FItems.push_back(std::make_unique<TFontProcessorCacheCollectionItem>(bytes));
  return GetItemFaceSize(FItems.back().get(), sizeX, sizeY);
}

FT_Face TFontProcessorCacheCollection::GetItemFace(TFontProcessorCacheCollectionItem* item) {
  if (FFTCacheManager == nullptr) return nullptr;
  FT_Face face = nullptr;
  // The face belongs to the manager: callers must not close it, and a later lookup may discard it
  // once the cache limits are reached.
  if (FTC_Manager_LookupFace(FFTCacheManager, item, &face) != 0) return nullptr;
  return face;
}

FT_Face TFontProcessorCacheCollection::GetItemFaceSize(TFontProcessorCacheCollectionItem* item, int sizeX,
                                                       int sizeY) {
  if (FFTCacheManager == nullptr) return nullptr;
  FTC_ScalerRec scaler{};
  scaler.face_id = item;
  // Points in 26.6 at 72 dpi; each direction its own size.
  scaler.width = ClampSize(sizeX) * 64;
  scaler.height = ClampSize(sizeY) * 64;
  // With pixel at 0 the manager reads width and height as 1/64 points and applies the resolutions,
  // so a size of 12, stored as 768, gives 12 pixels per em.
  scaler.pixel = 0;
  scaler.x_res = 72;
  scaler.y_res = 72;
  FT_Size size = nullptr;
  // Looking up the size first makes the manager scale the item's face; the lookup after it only
  // fetches that face.
  if (FTC_Manager_LookupSize(FFTCacheManager, &scaler, &size) != 0) return nullptr;
  return GetItemFace(item);
}

}  // namespace kw
