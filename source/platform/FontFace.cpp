#include "FontFace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include <hb-ft.h>
#include <hb.h>

#include "FreeTypeLibrary.h"
#include "Numbers.h"
#include "ScriptShaping.h"
#include FT_ADVANCES_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H

namespace kw {

FreeTypeLibrary::FreeTypeLibrary() {
  if (FT_Init_FreeType(&FLibrary) != 0) throw EFontError();
}

FreeTypeLibrary::~FreeTypeLibrary() { FT_Done_FreeType(FLibrary); }

namespace {

constexpr std::size_t kMaxCachedWords = 8192;
constexpr std::size_t kMaxCachedWordLength = 64;
constexpr int kMaxEmHeight = 16384;
constexpr int kDefaultEmHeight = 16;  // 12 points
// The slant of simulated italics, tan 12 degrees in 16.16.
constexpr FT_Fixed kObliqueShear = 0x0366A;
constexpr int kObliqueAngleTenths = -120;
constexpr std::uintmax_t kMaxFontFileSize = 256u << 20;
// Weight from which a face counts as bold when its fallback faces are chosen.
constexpr int kBoldWeight = 600;
// Fallback faces one face keeps, and characters whose fallback it remembers.
constexpr std::size_t kMaxFallbackFaces = 16;
constexpr std::size_t kMaxCachedFallbacks = 8192;

// Code-page bit of the OS/2 table -> character set.
constexpr struct {
  int Bit;
  std::uint8_t Charset;
} kCodePageCharsets[] = {{0, 0},    {1, 238},  {2, 204},  {3, 161},  {4, 162},  {5, 177},
                         {6, 178},  {7, 186},  {8, 163},  {16, 222}, {17, 128}, {18, 134},
                         {19, 129}, {20, 136}, {21, 130}, {29, 77},  {31, 2}};

bool IsComplexScript(char16_t c) noexcept {
  return (c >= 0x0590 && c <= 0x08FF) || (c >= 0x0900 && c <= 0x0FFF) || (c >= 0x1000 && c <= 0x109F) ||
         (c >= 0x1780 && c <= 0x17FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFC);
}

// Scripts whose text only measures right once shaped; everything else is a plain sum of advances.
bool NeedsShaping(std::u16string_view text) noexcept {
  return std::any_of(text.begin(), text.end(), IsComplexScript);
}

// Decodes one code point at i and moves i past it; a lone surrogate stands for itself.
char32_t NextCodePoint(std::u16string_view text, std::size_t& i) noexcept {
  const char16_t c = text[i++];
  if (c >= 0xD800 && c <= 0xDBFF && i < text.size() && text[i] >= 0xDC00 && text[i] <= 0xDFFF)
    return 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[i++]) - 0xDC00);
  return c;
}

// The UTF-16 units of one character, written into units.
std::u16string_view UnitsOf(char32_t ch, char16_t (&units)[2]) noexcept {
  if (ch < 0x10000) {
    units[0] = char16_t(ch);
    return {units, 1};
  }
  units[0] = char16_t(0xD800 + ((ch - 0x10000) >> 10));
  units[1] = char16_t(0xDC00 + ((ch - 0x10000) & 0x3FF));
  return {units, 2};
}

int Scale(long value, int emHeight, int unitsPerEm) noexcept {
  return MulDiv(int(value), emHeight, unitsPerEm);
}

std::uint8_t FamilyBits(const TT_OS2* os2, bool fixedPitch) noexcept {
  if (fixedPitch) return FF_MODERN;
  if (os2 == nullptr) return FF_DONTCARE;
  switch (os2->panose[0]) {
    case 2: {  // text and display: the serif style tells sans faces apart
      const int serif = os2->panose[1];
      return serif >= 11 && serif <= 15 ? FF_SWISS : FF_ROMAN;
    }
    case 3: return FF_SCRIPT;
    case 4:
    case 5: return FF_DECORATIVE;
    default: return FF_DONTCARE;
  }
}

// Forwards a FreeType outline in 26.6 pixels to a sink, flipping y and closing each contour.
struct OutlineAdapter {
  GlyphOutlineSink& Sink;
  TPointF Origin;
  bool Open = false;

  TPointF Map(const FT_Vector* v) const noexcept { return {Origin.X + v->x / 64.0, Origin.Y - v->y / 64.0}; }
  static OutlineAdapter& Of(void* user) { return *static_cast<OutlineAdapter*>(user); }
  static int Move(const FT_Vector* to, void* user) {
    OutlineAdapter& a = Of(user);
    if (a.Open) a.Sink.Close();
    a.Sink.MoveTo(a.Map(to));
    a.Open = true;
    return 0;
  }
  static int Line(const FT_Vector* to, void* user) {
    Of(user).Sink.LineTo(Of(user).Map(to));
    return 0;
  }
  static int Conic(const FT_Vector* c, const FT_Vector* to, void* user) {
    Of(user).Sink.QuadTo(Of(user).Map(c), Of(user).Map(to));
    return 0;
  }
  static int Cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    OutlineAdapter& a = Of(user);
    a.Sink.CubicTo(a.Map(c1), a.Map(c2), a.Map(to));
    return 0;
  }
};

}  // namespace

FontFace::FontFace(std::shared_ptr<FreeTypeLibrary> library, FontFaceKey key, UnicodeString familyName,
                   std::shared_ptr<const FontFace> fallback, FontFallback fallbackLookup)
    : FLibrary(std::move(library)), FKey(std::move(key)), FFamilyName(std::move(familyName)),
      FFallback(std::move(fallback)) {
  {
    const std::lock_guard lock(FLibrary->GetMutex());
    if (FT_New_Face(FLibrary->Get(), FKey.FileName.c_str(), FKey.Index, &FFace) != 0) {
      FFace = nullptr;
      throw EFontError();
    }
  }
  try {
    if (!FT_IS_SCALABLE(FFace)) throw EFontError();
    FIsCollection = FFace->num_faces > 1;
    SelectCharmaps();
    ReadMetrics();
  } catch (...) {
    const std::lock_guard lock(FLibrary->GetMutex());
    FT_Done_Face(FFace);
    throw;
  }
  // Only now: faces are made under the lock of the font system that the lookup takes. What the metrics
  // measured went without it and is measured again.
  if (fallbackLookup) {
    const std::lock_guard lock(FMutex);
    FFallbackLookup = std::move(fallbackLookup);
    for (auto& page : FBmpAdvances) page.reset();
    FOtherAdvances.clear();
  }
}

FontFace::~FontFace() {
  const std::lock_guard lock(FLibrary->GetMutex());
  if (FShapeBuffer != nullptr) hb_buffer_destroy(FShapeBuffer);
  if (FShaper != nullptr) hb_font_destroy(FShaper);  // drops its reference on the face
  FT_Done_Face(FFace);
}

void FontFace::ReadMetrics() {
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(FFace, FT_SFNT_OS2));
  const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(FFace, FT_SFNT_HHEA));
  const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(FFace, FT_SFNT_POST));
  const int upem = FFace->units_per_EM > 0 ? FFace->units_per_EM : 1000;

  long winAscent = FFace->ascender;
  long winDescent = -FFace->descender;
  if (os2 != nullptr && os2->usWinAscent + os2->usWinDescent > 0) {
    winAscent = os2->usWinAscent;
    winDescent = os2->usWinDescent;
  }
  if (winAscent + winDescent <= 0) winAscent = upem;

  // Hostile pages ask for heights down to INT_MIN, which cannot be negated: heights are clamped first, far
  // enough out that the em height below still reaches its largest value.
  const int height = std::clamp(FKey.Height, -kMaxEmHeight, 4 * kMaxEmHeight);
  if (height < 0)
    FEmHeight = -height;
  else if (height > 0)
    FEmHeight = MulDiv(height, upem, int(winAscent + winDescent));
  else
    FEmHeight = kDefaultEmHeight;
  FEmHeight = std::clamp(FEmHeight, 1, kMaxEmHeight);
  if (FT_Set_Pixel_Sizes(FFace, 0, FT_UInt(FEmHeight)) != 0) throw EFontError();

  // Layout line height: hhea unless the face asks for its typographic values or hhea gives none.
  long lineAscent = winAscent;
  long lineDescent = winDescent;
  long lineGap = 0;
  constexpr unsigned kUseTypoMetrics = 1u << 7;
  if (os2 != nullptr && os2->version != 0xFFFF && (os2->fsSelection & kUseTypoMetrics) != 0 &&
      os2->sTypoAscender - os2->sTypoDescender > 0) {
    lineAscent = os2->sTypoAscender;
    lineDescent = -os2->sTypoDescender;
    lineGap = std::max<long>(os2->sTypoLineGap, 0);
  } else if (hhea != nullptr && hhea->Ascender - hhea->Descender > 0) {
    lineAscent = hhea->Ascender;
    lineDescent = -hhea->Descender;
    lineGap = std::max<long>(hhea->Line_Gap, 0);
  }
  FLayoutLineHeight = std::max(double(lineAscent + lineDescent + lineGap), 1.0) / upem;

  TextMetrics& m = FMetrics;
  m.tmAscent = Scale(winAscent, FEmHeight, upem);
  m.tmDescent = Scale(winDescent, FEmHeight, upem);
  m.tmHeight = m.tmAscent + m.tmDescent;
  m.tmInternalLeading = m.tmHeight - FEmHeight;
  if (hhea != nullptr) {
    const long gap = hhea->Line_Gap - ((winAscent + winDescent) - (hhea->Ascender - hhea->Descender));
    m.tmExternalLeading = std::max(0, Scale(gap, FEmHeight, upem));
  }
  m.tmMaxCharWidth = Scale(FFace->bbox.xMax - FFace->bbox.xMin, FEmHeight, upem);
  const bool bold = (FFace->style_flags & FT_STYLE_FLAG_BOLD) != 0;
  m.tmWeight = os2 != nullptr && os2->usWeightClass > 0 ? os2->usWeightClass : (bold ? 700 : 400);
  if (FKey.SyntheticBold) m.tmWeight = 700;
  m.tmItalic = FKey.SyntheticItalic || (FFace->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  const bool fixedPitch = FT_IS_FIXED_WIDTH(FFace) || (post != nullptr && post->isFixedPitch != 0);
  FT_ULong glyfLength = 0;
  const bool trueType = FT_IS_SFNT(FFace) &&
                        FT_Load_Sfnt_Table(FFace, FT_MAKE_TAG('g', 'l', 'y', 'f'), 0, nullptr, &glyfLength) == 0;
  m.tmPitchAndFamily = std::uint8_t((fixedPitch ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR |
                                    (trueType ? TMPF_TRUETYPE : 0) | FamilyBits(os2, fixedPitch));

  const std::uint32_t codePages = os2 != nullptr && os2->version >= 1 ? os2->ulCodePageRange1 : 0;
  for (const auto& entry : kCodePageCharsets)
    if ((codePages >> entry.Bit & 1) != 0) FCharsets.push_back(entry.Charset);
  std::sort(FCharsets.begin(), FCharsets.end());
  if (IsSymbolFont()) FCharsets.assign(1, SYMBOL_CHARSET);
  if (FCharsets.empty()) FCharsets.push_back(ANSI_CHARSET);
  const bool symbolOnly = FCharsets.size() == 1 && FCharsets[0] == SYMBOL_CHARSET;
  m.tmCharSet = symbolOnly ? SYMBOL_CHARSET : FCharsets.front();

  OutlineMetrics& o = FOutline;
  o.otmEMSquare = upem;
  o.otmsUnderscoreSize = std::max(1, Scale(FFace->underline_thickness, FEmHeight, upem));
  o.otmsUnderscorePosition = Scale(FFace->underline_position, FEmHeight, upem);
  if (os2 != nullptr && os2->yStrikeoutSize > 0) {
    o.otmsStrikeoutSize = std::max(1, Scale(os2->yStrikeoutSize, FEmHeight, upem));
    o.otmsStrikeoutPosition = Scale(os2->yStrikeoutPosition, FEmHeight, upem);
  } else {
    o.otmsStrikeoutSize = o.otmsUnderscoreSize;
    o.otmsStrikeoutPosition = m.tmAscent / 3;
  }
  if (os2 != nullptr && os2->version >= 2) o.otmsCapEmHeight = Scale(os2->sCapHeight, FEmHeight, upem);
  if (post != nullptr) o.otmItalicAngle = int(std::lround(post->italicAngle * 10.0 / 65536.0));
  if (FKey.SyntheticItalic && o.otmItalicAngle == 0) o.otmItalicAngle = kObliqueAngleTenths;

  const std::lock_guard lock(FMutex);
  m.tmAveCharWidth = os2 != nullptr && os2->xAvgCharWidth > 0 ? Scale(os2->xAvgCharWidth, FEmHeight, upem)
                                                              : AdvanceOf(U'x');
}

void FontFace::SelectCharmaps() {
  // A face may carry a BMP-only Unicode cmap beside a full one (Windows UCS-4, Unicode full repertoire);
  // the full one wins, else characters past U+FFFF are lost.
  const auto isFull = [](FT_CharMap map) {
    return (map->platform_id == TT_PLATFORM_MICROSOFT && map->encoding_id == TT_MS_ID_UCS_4) ||
           (map->platform_id == TT_PLATFORM_APPLE_UNICODE &&
            (map->encoding_id == TT_APPLE_ID_UNICODE_32 || map->encoding_id == TT_APPLE_ID_FULL_UNICODE));
  };
  for (int i = 0; i < FFace->num_charmaps; ++i) {
    const FT_CharMap map = FFace->charmaps[i];
    if (map->encoding == FT_ENCODING_UNICODE && (FUnicodeMap == nullptr || (isFull(map) && !isFull(FUnicodeMap))))
      FUnicodeMap = map;
    if (map->encoding == FT_ENCODING_MS_SYMBOL) FSymbolMap = map;
  }
}

unsigned FontFace::GlyphIndexOf(char32_t ch) const {
  // Symbol text arrives as single bytes or in the private-use page U+F020..U+F0FF. A symbol cmap files the
  // glyphs under either form; symbol faces without one map the bytes in their Unicode cmap.
  const char32_t code = ch >= 0xF020 && ch <= 0xF0FF ? ch - 0xF000 : ch;
  if (IsSymbolFont() && code < 0x100) {
    if (FSymbolMap != nullptr) {
      FT_Set_Charmap(FFace, FSymbolMap);
      if (const unsigned index = FT_Get_Char_Index(FFace, 0xF000 | code)) return index;
      if (const unsigned index = FT_Get_Char_Index(FFace, code)) return index;
    }
    if (FUnicodeMap != nullptr) {
      FT_Set_Charmap(FFace, FUnicodeMap);
      if (const unsigned index = FT_Get_Char_Index(FFace, code)) return index;
    }
  }
  if (FUnicodeMap == nullptr) return 0;
  // Other faces look each character up in the Unicode map alone, so the answer is kept; the map stays the
  // face's selected one from the first look-up on, as it did when each look-up selected it.
  std::uint32_t* kept = nullptr;
  if (ch < 0x10000 && !IsSymbolFont()) {
    auto& page = FBmpGlyphs[ch >> 8];
    if (page == nullptr) {
      page = std::make_unique<GlyphPage>();
      page->fill(kUnknownGlyph);
    }
    kept = &(*page)[ch & 0xFF];
    if (*kept != kUnknownGlyph) return *kept;
  }
  FT_Set_Charmap(FFace, FUnicodeMap);
  const unsigned index = FT_Get_Char_Index(FFace, ch);
  if (kept != nullptr) *kept = index;
  return index;
}

FontFace::Glyph FontFace::FindGlyph(char32_t ch) const {
  // A code of the symbol font this face stands in for is the sign it shows, looked up as any character.
  if (FKey.Codes != SymbolCodes::None)
    if (const char32_t shown = SymbolCodeToUnicode(FKey.Codes, ch); shown != 0) {
      if (FUnicodeMap != nullptr) {
        FT_Set_Charmap(FFace, FUnicodeMap);
        if (const unsigned index = FT_Get_Char_Index(FFace, shown)) return {this, index, shown};
      }
      if (FFallback != nullptr && FFallback->HasGlyph(shown)) return {FFallback.get(), 0, shown};
      if (const FontFace* face = FallbackFaceFor(shown)) return {face, 0, shown};
      return {this, 0, shown};
    }
  const unsigned index = GlyphIndexOf(ch);
  if (index != 0) return {this, index, ch};
  if (FFallback != nullptr && FFallback->HasGlyph(ch)) return {FFallback.get(), 0, ch};
  if (const FontFace* face = FallbackFaceFor(ch)) return {face, 0, ch};
  return {this, 0, ch};
}

const FontFace* FontFace::FallbackFaceFor(char32_t ch) const {
  // Controls, surrogates and the byte codes of symbol text have no glyph of their own anywhere.
  if (!FFallbackLookup || ch < 0x20 || (ch >= 0x7F && ch < 0xA0) || (ch >= 0xD800 && ch <= 0xDFFF)) return nullptr;
  if (IsSymbolFont() && FKey.Codes == SymbolCodes::None && (ch < 0x100 || (ch >= 0xF020 && ch <= 0xF0FF)))
    return nullptr;
  if (const auto cached = FFallbackOf.find(ch); cached != FFallbackOf.end()) return cached->second;
  const FontFace* found = nullptr;
  const bool eastAsian = IsEastAsianCharacter(ch);
  for (const FallbackFace& kept : FFallbackFaces) {
    if ((!eastAsian || kept.EastAsian) && kept.Face->HasGlyph(ch)) {
      found = kept.Face.get();
      break;
    }
  }
  if (found == nullptr) {
    std::shared_ptr<const FontFace> face;
    try {
      face = FFallbackLookup(ch, FEmHeight, FMetrics.tmWeight >= kBoldWeight, FMetrics.tmItalic);
    } catch (const EFontError&) {
      // a face the lookup names but FreeType cannot open leaves the character to this face
    }
    // The faces found are kept alive by this face; past a few, further characters go without.
    if (face != nullptr && face.get() != this && face->HasGlyph(ch)) {
      const auto same = std::find_if(FFallbackFaces.begin(), FFallbackFaces.end(),
                                     [&](const FallbackFace& kept) { return kept.Face == face; });
      if (same != FFallbackFaces.end()) {
        same->EastAsian = same->EastAsian || eastAsian;
        found = same->Face.get();
      } else if (FFallbackFaces.size() < kMaxFallbackFaces) {
        found = face.get();
        FFallbackFaces.push_back({std::move(face), eastAsian});
      }
    }
  }
  if (FFallbackOf.size() >= kMaxCachedFallbacks) FFallbackOf.clear();
  FFallbackOf.emplace(ch, found);
  return found;
}

bool FontFace::HasGlyph(char32_t ch) const {
  const std::lock_guard lock(FMutex);
  return GlyphIndexOf(ch) != 0;
}

int FontFace::LoadAdvance(char32_t ch) const {
  const Glyph glyph = FindGlyph(ch);
  if (glyph.Face != this) return glyph.Face->GetCharWidth(glyph.Char);
  // Hinted loads round the advance to whole pixels, as the screen measures text.
  if (FT_Load_Glyph(FFace, glyph.Index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return 0;
  int advance = int((FFace->glyph->advance.x + 32) >> 6);
  if (FKey.SyntheticBold) ++advance;
  return advance;
}

int FontFace::AdvanceOf(char32_t ch) const {
  if (ch < 0x10000) {
    auto& page = FBmpAdvances[ch >> 8];
    if (page == nullptr) {
      page = std::make_unique<AdvancePage>();
      page->fill(-1);
    }
    std::int32_t& slot = (*page)[ch & 0xFF];
    if (slot < 0) slot = LoadAdvance(ch);
    return slot;
  }
  const auto it = FOtherAdvances.find(ch);
  if (it != FOtherAdvances.end()) return it->second;
  const int advance = LoadAdvance(ch);
  FOtherAdvances.emplace(ch, advance);
  return advance;
}

int FontFace::GetCharWidth(char32_t ch) const {
  const std::lock_guard lock(FMutex);
  return AdvanceOf(ch);
}

void FontFace::Shape(std::u16string_view text, const ScriptItem* item) const {
  if (FShaper == nullptr) {
    const std::lock_guard libraryLock(FLibrary->GetMutex());  // referencing the face counts as opening it
    FShaper = hb_ft_font_create_referenced(FFace);
    hb_ft_font_set_load_flags(FShaper, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP);
    FShapeBuffer = hb_buffer_create();
  }
  hb_buffer_clear_contents(FShapeBuffer);
  hb_buffer_add_utf16(FShapeBuffer, reinterpret_cast<const std::uint16_t*>(text.data()), int(text.size()), 0,
                      int(text.size()));
  if (item != nullptr) {
    hb_buffer_set_script(FShapeBuffer, hb_script_t(item->Script));
    hb_buffer_set_direction(FShapeBuffer, item->IsRightToLeft() ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  }
  hb_buffer_guess_segment_properties(FShapeBuffer);
  hb_shape(FShaper, FShapeBuffer, nullptr, 0);
}

const FontFace& FontFace::ShapingFace(std::u16string_view text) const {
  const auto it = std::find_if(text.begin(), text.end(), IsComplexScript);
  if (it == text.end() || GlyphIndexOf(*it) != 0) return *this;
  return *FindGlyph(*it).Face;
}

bool FontFace::IsShapedText(std::u16string_view text) noexcept { return NeedsShaping(text); }

bool FontFace::IsRightToLeftShapedText(std::u16string_view text) {
  // The direction Shape gives the buffer.
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf16(buffer, reinterpret_cast<const std::uint16_t*>(text.data()), int(text.size()), 0,
                      int(text.size()));
  hb_buffer_guess_segment_properties(buffer);
  const bool rightToLeft = hb_buffer_get_direction(buffer) == HB_DIRECTION_RTL;
  hb_buffer_destroy(buffer);
  return rightToLeft;
}

std::vector<unsigned> FontFace::GetShapedGlyphs(std::u16string_view text) const {
  const std::lock_guard lock(FMutex);
  if (const FontFace& face = ShapingFace(text); &face != this) return face.GetShapedGlyphs(text);
  Shape(text);
  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(FShapeBuffer, &count);
  std::vector<unsigned> glyphs;
  glyphs.reserve(count);
  for (unsigned i = 0; i < count; ++i) glyphs.push_back(info[i].codepoint);
  return glyphs;
}

std::vector<int> FontFace::GetShapedAdvances(std::u16string_view text) const {
  const std::lock_guard lock(FMutex);
  if (const FontFace& face = ShapingFace(text); &face != this) return face.GetShapedAdvances(text);
  std::vector<int> advances(text.size(), 0);
  if (text.empty()) return advances;
  Shape(text);
  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(FShapeBuffer, &count);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(FShapeBuffer, &count);
  // Rounded glyph by glyph, as ShapedWidth sums them.
  for (unsigned i = 0; i < count; ++i) {
    const std::size_t unit = std::min<std::size_t>(info[i].cluster, text.size() - 1);
    advances[unit] += (pos[i].x_advance + 32) >> 6;
  }
  return advances;
}

int FontFace::ShapedWidth(std::u16string_view text) const {
  if (const FontFace& face = ShapingFace(text); &face != this) return face.GetTextWidth(text);
  Shape(text);
  unsigned count = 0;
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(FShapeBuffer, &count);
  long width = 0;
  for (unsigned i = 0; i < count; ++i) width += (pos[i].x_advance + 32) >> 6;
  return int(width);
}

int FontFace::GetTextWidth(std::u16string_view text) const {
  if (text.empty()) return 0;
  const std::lock_guard lock(FMutex);
  const auto cached = FWordWidths.find(text);
  if (cached != FWordWidths.end()) return cached->second;
  long width = 0;
  if (NeedsShaping(text)) {
    width = ShapedWidth(text);
  } else {
    for (std::size_t i = 0; i < text.size();) width += AdvanceOf(NextCodePoint(text, i));
  }
  const int result = int(std::min<long>(width, INT32_MAX));
  if (text.size() <= kMaxCachedWordLength) {
    if (FWordWidths.size() >= kMaxCachedWords) FWordWidths.clear();
    FWordWidths.emplace(text, result);
  }
  return result;
}

TSize FontFace::GetTextExtent(std::u16string_view text) const {
  return {GetTextWidth(text), FMetrics.tmHeight};
}

double FontFace::LayoutAdvanceOf(char32_t ch) const {
  const auto it = FLayoutAdvances.find(ch);
  if (it != FLayoutAdvances.end()) return it->second;
  const Glyph glyph = FindGlyph(ch);
  double advance = 0;
  if (glyph.Face != this) {
    char16_t units[2];
    advance = glyph.Face->LayoutWidthInEms(UnitsOf(glyph.Char, units));
  } else {
    FT_Fixed units = 0;
    const int upem = FFace->units_per_EM > 0 ? FFace->units_per_EM : 1000;
    if (FT_Get_Advance(FFace, glyph.Index, FT_LOAD_NO_SCALE, &units) == 0) advance = double(units) / upem;
  }
  if (FLayoutAdvances.size() < 65536) FLayoutAdvances.emplace(ch, advance);
  return advance;
}

double FontFace::LayoutWidthInEms(std::u16string_view text) const {
  if (text.empty()) return 0;
  const std::lock_guard lock(FMutex);
  const auto cached = FLayoutWordWidths.find(text);
  if (cached != FLayoutWordWidths.end()) return cached->second;
  double width = 0;
  if (NeedsShaping(text)) {
    const FontFace& face = ShapingFace(text);
    width = double(&face != this ? face.GetTextWidth(text) : ShapedWidth(text)) / FEmHeight;
  } else {
    for (std::size_t i = 0; i < text.size();) width += LayoutAdvanceOf(NextCodePoint(text, i));
  }
  if (text.size() <= kMaxCachedWordLength) {
    if (FLayoutWordWidths.size() >= kMaxCachedWords) FLayoutWordWidths.clear();
    FLayoutWordWidths.emplace(text, width);
  }
  return width;
}

double FontFace::GetLayoutTextWidth(std::u16string_view text, double emPixels) const {
  double width = LayoutWidthInEms(text) * emPixels;
  // A simulated bold face draws each glyph a pixel wider.
  if (FKey.SyntheticBold && !NeedsShaping(text))
    for (std::size_t i = 0; i < text.size();) {
      NextCodePoint(text, i);
      width += 1;
    }
  return width;
}

TSize FontFace::GetLayoutTextExtent(std::u16string_view text, double emPixels) const {
  const int height = int(std::lround(GetLayoutLineHeight(emPixels)));
  const double width = GetLayoutTextWidth(text, emPixels);
  return {int(std::min<double>(std::lround(width), INT32_MAX)), height};
}

std::vector<int> FontFace::GetLayoutAdvances(std::u16string_view text, double emPixels) const {
  std::vector<int> advances;
  if (text.empty() || NeedsShaping(text)) return advances;
  advances.assign(text.size(), 0);
  const std::lock_guard lock(FMutex);
  // Summed in the order GetLayoutTextWidth sums, so the last position is its width.
  double ems = 0;
  int glyphs = 0;
  long previous = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    ems += LayoutAdvanceOf(NextCodePoint(text, i));
    if (FKey.SyntheticBold) ++glyphs;
    const long position = std::lround(std::min<double>(ems * emPixels + glyphs, INT32_MAX));
    advances[start] = int(position - previous);
    previous = position;
  }
  return advances;
}

namespace {

// Keeps a FreeType outline's decomposition, to be replayed without loading the glyph again.
struct OutlineRecorder {
  std::vector<std::uint8_t>& Steps;
  std::vector<std::int64_t>& Coords;

  static OutlineRecorder& Of(void* user) { return *static_cast<OutlineRecorder*>(user); }
  void Add(std::uint8_t step, std::initializer_list<const FT_Vector*> points) {
    Steps.push_back(step);
    for (const FT_Vector* v : points) {
      Coords.push_back(v->x);
      Coords.push_back(v->y);
    }
  }
  static int Move(const FT_Vector* to, void* user) { return Of(user).Add(0, {to}), 0; }
  static int Line(const FT_Vector* to, void* user) { return Of(user).Add(1, {to}), 0; }
  static int Conic(const FT_Vector* c, const FT_Vector* to, void* user) { return Of(user).Add(2, {c, to}), 0; }
  static int Cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    return Of(user).Add(3, {c1, c2, to}), 0;
  }
};

// Glyph outlines kept per face, in coordinates; beyond this glyphs are decomposed each time they are drawn.
constexpr std::size_t kMaxKeptOutlineCoords = std::size_t(1) << 20;

}  // namespace

const FontFace::GlyphOutline* FontFace::KeptOutline(unsigned index) const {
  auto it = FGlyphOutlines.find(index);
  if (it == FGlyphOutlines.end()) {
    if (FT_Load_Glyph(FFace, index, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0) return nullptr;
    GlyphOutline kept;
    if (FFace->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
      FT_Outline& outline = FFace->glyph->outline;
      if (FKey.SyntheticBold) FT_Outline_Embolden(&outline, 64);
      if (FKey.SyntheticItalic) {
        FT_Matrix shear{0x10000, kObliqueShear, 0, 0x10000};
        FT_Outline_Transform(&outline, &shear);
      }
      static const FT_Outline_Funcs funcs{&OutlineRecorder::Move, &OutlineRecorder::Line, &OutlineRecorder::Conic,
                                          &OutlineRecorder::Cubic, 0, 0};
      OutlineRecorder recorder{kept.Steps, kept.Coords};
      FT_Outline_Decompose(&outline, &funcs, &recorder);
    }
    for (std::size_t at = 0; at + 1 < kept.Coords.size(); at += 2) {
      const std::int64_t x = kept.Coords[at], y = kept.Coords[at + 1];
      if (at == 0) kept.Extent = {x, y, x, y};
      kept.Extent = {std::min(kept.Extent[0], x), std::min(kept.Extent[1], y), std::max(kept.Extent[2], x),
                     std::max(kept.Extent[3], y)};
    }
    if (FGlyphOutlineCoords + kept.Coords.size() > kMaxKeptOutlineCoords) {
      FGlyphOutlines.clear();
      FGlyphOutlineCoords = 0;
    }
    FGlyphOutlineCoords += kept.Coords.size();
    it = FGlyphOutlines.emplace(index, std::move(kept)).first;
  }
  return &it->second;
}

void FontFace::AddGlyphBox(unsigned index, TPointF origin, TRectF& box, bool& any) const {
  const GlyphOutline* kept = KeptOutline(index);
  if (kept == nullptr || kept->Coords.empty()) return;
  const TRectF glyph{origin.X + kept->Extent[0] / 64.0, origin.Y - kept->Extent[3] / 64.0,
                     origin.X + kept->Extent[2] / 64.0, origin.Y - kept->Extent[1] / 64.0};
  box = any ? TRectF{std::min(box.Left, glyph.Left), std::min(box.Top, glyph.Top), std::max(box.Right, glyph.Right),
                     std::max(box.Bottom, glyph.Bottom)}
            : glyph;
  any = true;
}

bool FontFace::AddTextOutlineBox(std::u16string_view text, TPointF origin, TRectF& box, bool& any) const {
  const std::lock_guard lock(FMutex);
  if (NeedsShaping(text)) return false;
  double x = origin.X;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    const char32_t ch = NextCodePoint(text, i);
    const Glyph glyph = FindGlyph(ch);
    if (glyph.Face != this) {
      char16_t units[2];
      const std::u16string_view drawn = glyph.Char == ch ? text.substr(start, i - start) : UnitsOf(glyph.Char, units);
      if (!glyph.Face->AddTextOutlineBox(drawn, {x, origin.Y}, box, any)) return false;
    } else {
      AddGlyphBox(glyph.Index, {x, origin.Y}, box, any);
    }
    x += AdvanceOf(ch);
  }
  return true;
}

void FontFace::AddGlyphIndexOutlineBox(unsigned index, TPointF origin, TRectF& box, bool& any) const {
  const std::lock_guard lock(FMutex);
  AddGlyphBox(index, origin, box, any);
}

void FontFace::DecomposeGlyph(unsigned index, TPointF origin, GlyphOutlineSink& sink) const {
  const GlyphOutline* found = KeptOutline(index);
  if (found == nullptr) return;
  const GlyphOutline& kept = *found;
  OutlineAdapter adapter{sink, origin};
  FT_Vector v[3];
  std::size_t at = 0;
  const auto take = [&](int n) {
    for (int i = 0; i < n; ++i, at += 2) v[i] = {FT_Pos(kept.Coords[at]), FT_Pos(kept.Coords[at + 1])};
  };
  for (const std::uint8_t step : kept.Steps) {
    switch (step) {
      case 0: take(1), OutlineAdapter::Move(&v[0], &adapter); break;
      case 1: take(1), OutlineAdapter::Line(&v[0], &adapter); break;
      case 2: take(2), OutlineAdapter::Conic(&v[0], &v[1], &adapter); break;
      default: take(3), OutlineAdapter::Cubic(&v[0], &v[1], &v[2], &adapter); break;
    }
  }
  if (adapter.Open) sink.Close();
}

void FontFace::DecomposeText(std::u16string_view text, TPointF origin, GlyphOutlineSink& sink) const {
  const std::lock_guard lock(FMutex);
  if (NeedsShaping(text)) {
    if (const FontFace& face = ShapingFace(text); &face != this) return face.DecomposeText(text, origin, sink);
    // Each run of one direction and script is shaped on its own and the runs are set in visual order, so
    // digits and Latin words inside right-to-left text keep their left-to-right order.
    const std::vector<ScriptItem> items = ItemizeText(text, IsRightToLeftShapedText(text));
    std::vector<std::uint8_t> levels;
    levels.reserve(items.size());
    for (const ScriptItem& item : items) levels.push_back(item.Level);
    double x = origin.X;
    for (const int k : LayoutItems(levels)) {
      const ScriptItem& item = items[static_cast<std::size_t>(k)];
      Shape(text.substr(std::size_t(item.Start), std::size_t(item.End - item.Start)), &item);
      unsigned count = 0;
      const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(FShapeBuffer, &count);
      const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(FShapeBuffer, &count);
      for (unsigned i = 0; i < count; ++i) {
        DecomposeGlyph(info[i].codepoint, {x + pos[i].x_offset / 64.0, origin.Y - pos[i].y_offset / 64.0}, sink);
        x += (pos[i].x_advance + 32) >> 6;
      }
    }
    return;
  }
  double x = origin.X;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    const char32_t ch = NextCodePoint(text, i);
    const Glyph glyph = FindGlyph(ch);
    char16_t units[2];
    if (glyph.Face != this)
      glyph.Face->DecomposeText(glyph.Char == ch ? text.substr(start, i - start) : UnitsOf(glyph.Char, units),
                                {x, origin.Y}, sink);
    else
      DecomposeGlyph(glyph.Index, {x, origin.Y}, sink);
    x += AdvanceOf(ch);
  }
}

void FontFace::DecomposeGlyphIndex(unsigned index, TPointF origin, GlyphOutlineSink& sink) const {
  const std::lock_guard lock(FMutex);
  DecomposeGlyph(index, origin, sink);
}

int FontFace::GetGlyphAdvance(unsigned index) const {
  const std::lock_guard lock(FMutex);
  if (FT_Load_Glyph(FFace, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return 0;
  return int((FFace->glyph->advance.x + 32) >> 6) + (FKey.SyntheticBold ? 1 : 0);
}

std::vector<std::uint8_t> FontFace::GetFontData() const {
  std::vector<std::uint8_t> bytes;
  std::FILE* file = std::fopen(FKey.FileName.c_str(), "rb");
  if (file == nullptr) return bytes;
  std::uint8_t chunk[65536];
  std::size_t read = 0;
  while ((read = std::fread(chunk, 1, sizeof chunk, file)) > 0 && bytes.size() < kMaxFontFileSize)
    bytes.insert(bytes.end(), chunk, chunk + read);
  std::fclose(file);
  if (bytes.size() >= kMaxFontFileSize) bytes.clear();
  return bytes;
}

std::unordered_map<unsigned, char32_t> FontFace::GetGlyphCharacters() const {
  std::unordered_map<unsigned, char32_t> out;
  std::lock_guard lock(FMutex);
  FT_CharMap map = FUnicodeMap != nullptr ? FUnicodeMap : FSymbolMap;
  if (map == nullptr || FT_Set_Charmap(FFace, map) != 0) return out;
  FT_UInt index = 0;
  for (FT_ULong code = FT_Get_First_Char(FFace, &index); index != 0; code = FT_Get_Next_Char(FFace, code, &index)) {
    const char32_t ch = map == FSymbolMap && code < 0x100 ? char32_t(0xF000 | code) : char32_t(code);
    out.try_emplace(index, ch);
  }
  return out;
}

}  // namespace kw
