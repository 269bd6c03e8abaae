#include "kwvPDFContentExtractor.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_set>

#include "Path.h"
#include "kwvFontProgramText.h"
#include "kwvPD8bitFont.h"
#include "kwvPDAdobeGlyphList.h"
#include "kwvPDAnnot.h"
#include "kwvPDAppearanceStream.h"
#include "kwvPDArray.h"
#include "kwvPDBaseDoc.h"
#include "kwvPDBoolean.h"
#include "kwvPDCIDFont.h"
#include "kwvPDCMap.h"
#include "kwvPDCMapParser.h"
#include "kwvPDContentStream.h"
#include "kwvPDDictionary.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDFieldAppearance.h"
#include "kwvPDFRenderingDevice.h"
#include "kwvPDFont.h"
#include "kwvPDForm.h"
#include "kwvPDFunction.h"
#include "kwvPDInteger.h"
#include "kwvPDPage.h"
#include "kwvPDRect.h"
#include "kwvPDResource.h"
#include "kwvPDState.h"
#include "kwvPDStream.h"
#include "kwvPDTextString.h"

namespace kw {

namespace {

// Ascent and descent per unit of font size where a font gives none that make sense.
constexpr double kDefaultAscent = 0.95;
constexpr double kDefaultDescent = -0.35;

void EraseFirst(UnicodeString& text, std::u16string_view part) {
  if (const std::size_t at = text.find(part); at != UnicodeString::npos) text.erase(at, part.size());
}

bool Usable(const TRectF& box) noexcept {
  return box.Width() != 0 && box.Height() != 0 && std::isfinite(box.Left) && std::isfinite(box.Top) &&
         std::isfinite(box.Right) && std::isfinite(box.Bottom);
}

bool Finite(const TRectF& box) noexcept {
  return std::isfinite(box.Left) && std::isfinite(box.Top) && std::isfinite(box.Right) && std::isfinite(box.Bottom);
}

Matrix ToMatrix(const TkwPDMatrix& m) noexcept {
  return {m.GetM11(), m.GetM12(), m.GetM21(), m.GetM22(), m.GetDx(), m.GetDy()};
}

// The font's /ToUnicode text of the shown code into text; false where the font has no such map or the map
// gives no character for the code (nothing, U+FFFF or a lone U+0000).
bool MappedText(const TkwPDFont& font, std::uint32_t shown, int shownLength, UnicodeString& text) {
  const TkwPDCMapParser* toUnicode = font.GetToUnicode();
  if (toUnicode == nullptr || shownLength <= 0) return false;
  return toUnicode->MapText(shown, text) && !text.empty() &&
         !(text.size() == 1 && (text[0] == 0xFFFF || text[0] == 0));
}

// Text drawn on a page holds no control characters: one that reads as a blank (a tab, a line or page end) is a
// blank, any other stands for a character that cannot be told.
void WithoutControls(UnicodeString& text) noexcept {
  for (char16_t& c : text)
    if (c < 0x20) c = c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r' ? u' ' : u'\uFFFD';
}

// The Latin ligature characters U+FB00 to U+FB06 become their letters.
void AppendExpanded(UnicodeString& text, char16_t unit) {
  static constexpr std::u16string_view kLetters[] = {u"ff", u"fi", u"fl", u"ffi", u"ffl", u"st", u"st"};
  if (unit >= 0xFB00 && unit <= 0xFB06)
    text += kLetters[unit - 0xFB00];
  else
    text.push_back(unit);
}

// A Type 3 font's glyph space to text space; without a font matrix the usual thousandths.
Matrix GlyphMatrix(const TkwPDFont& font) noexcept {
  const TkwPDMatrix* fm = font.GetFontMatrix();
  return fm != nullptr ? ToMatrix(*fm) : Matrix(0.001, 0, 0, 0.001, 0, 0);
}

// The box of four numbers [a b c d] in glyph space, its corners in either order; false for anything else.
bool GlyphBox(TkwPDArray* array, TRectF& box) {
  if (array == nullptr || array->GetLength() != 4) return false;
  double v[4];
  for (int i = 0; i < 4; ++i) {
    const TkwPDBaseObject* item = array->Get(i);
    if (item == nullptr || !item->IsNumber()) return false;
    v[i] = PDNumberValue(item);
  }
  box = {std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]), std::max(v[1], v[3])};
  return Finite(box);
}

// The box a glyph procedure declares with "wx wy llx lly urx ury d1" at its start; false for "d0", for a
// procedure that starts otherwise and for one that cannot be read.
bool DeclaredBox(TkwPDStream& procedure, TRectF& box) {
  // The operator comes first; comments and blanks before it are short.
  constexpr std::size_t kHead = 512;
  std::string head(kHead, '\0');
  std::size_t got = 0;
  try {
    procedure.Reset();
    got = procedure.Read(head, kHead);
  } catch (const std::exception&) {
    return false;
  }
  head.resize(std::min(got, kHead));
  std::vector<double> numbers;
  for (std::size_t at = 0; at < head.size();) {
    const char c = head[at];
    if (c == '%') {
      at = head.find_first_of("\r\n", at);
      if (at == std::string::npos) break;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0') {
      ++at;
      continue;
    }
    const std::size_t end = std::min(head.find_first_of(" \t\r\n\f%/[]()<>{}", at + 1), head.size());
    const std::string_view token(head.data() + at, end - at);
    at = end;
    double number = 0;
    const char* first = token.data();
    if (first[0] == '+') ++first;
    const auto [ptr, ec] = std::from_chars(first, token.data() + token.size(), number);
    if (ec == std::errc() && ptr == token.data() + token.size()) {
      numbers.push_back(number);
      if (numbers.size() > 6) return false;
      continue;
    }
    if (token != "d1" || numbers.size() != 6) return false;
    box = {std::min(numbers[2], numbers[4]), std::min(numbers[3], numbers[5]), std::max(numbers[2], numbers[4]),
           std::max(numbers[3], numbers[5])};
    return Finite(box) && box.Bottom > box.Top;
  }
  return false;
}

// The vertical extent of a Type 3 font's glyphs per unit of font size, in text space: its /FontBBox through
// its matrix, or where that box is empty the union of the boxes its glyph procedures declare.
bool Type3Extent(const TkwPDFont& font, double& ascent, double& descent) {
  auto* dict = dynamic_cast<TkwPDDictionary*>(font.GetBaseObject());
  if (dict == nullptr) return false;
  TRectF glyphs;
  if (!GlyphBox(dynamic_cast<TkwPDArray*>(dict->LookUp("FontBBox")), glyphs) || !(glyphs.Bottom > glyphs.Top)) {
    // A font of a few hundred glyphs is read whole; more than a simple font can show are not looked at.
    constexpr int kMaxProcedures = 512;
    auto* procedures = dynamic_cast<TkwPDDictionary*>(dict->LookUp("CharProcs"));
    bool any = false;
    for (int i = 0; procedures != nullptr && i < std::min(procedures->GetLength(), kMaxProcedures); ++i) {
      auto* procedure = dynamic_cast<TkwPDStream*>(procedures->GetValue(i));
      TRectF box;
      if (procedure == nullptr || !DeclaredBox(*procedure, box)) continue;
      glyphs = any ? TRectF{std::min(glyphs.Left, box.Left), std::min(glyphs.Top, box.Top),
                            std::max(glyphs.Right, box.Right), std::max(glyphs.Bottom, box.Bottom)}
                   : box;
      any = true;
    }
    if (!any) return false;
  }
  const TRectF r = GlyphMatrix(font).TransformBounds(glyphs);
  if (!(r.Bottom > r.Top) || !Finite(r)) return false;
  ascent = r.Bottom;
  descent = r.Top;
  return true;
}

// The kind of face a family name tells: the families word processors know, their clones and the TeX faces;
// ffNil for any other name.
TkwFontFamily KindOfName(std::u16string_view family) {
  std::string key;  // lower-case ASCII letters and digits
  for (const char16_t c : family) {
    if (c >= u'A' && c <= u'Z')
      key.push_back(static_cast<char>(c - u'A' + 'a'));
    else if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
      key.push_back(static_cast<char>(c));
  }
  // A foundry's name says nothing of the face ("Monotype Corsiva").
  if (key.starts_with("monotype")) key.erase(0, 8);
  const auto any = [&key](std::initializer_list<std::string_view> parts, bool prefix) {
    return std::any_of(parts.begin(), parts.end(), [&](std::string_view part) {
      return prefix ? key.starts_with(part) : key.find(part) != std::string::npos;
    });
  };
  if (any({"cmtt", "sftt", "lmtt"}, true) ||
      any({"courier", "mono", "nimbusmon", "consol", "typewriter", "menlo", "monaco", "lettergothic", "fixedsys"},
          false))
    return TkwFontFamily::ffModern;
  if (any({"symbol", "dingbat", "wingding", "webding"}, false)) return TkwFontFamily::ffDecor;
  if (any({"cmss", "sfss", "lmss"}, true) ||
      any({"sans", "nimbussan", "arial", "helvetica", "verdana", "tahoma", "calibri", "carlito", "segoe", "frutiger",
           "univers", "futura", "myriad", "trebuchet", "gothic", "grotesk", "heros", "arimo", "roboto", "avenir",
           "candara", "corbel", "optima", "geneva", "simhei", "gulim", "dotum"},
          false))
    return TkwFontFamily::ffSwiss;
  if (any({"cmr", "cmbx", "cmti", "cmsl", "cmmi", "cmsy", "cmex", "cmcsc", "sfrm", "sfbx", "sfti", "sfsl", "lmr"},
          true) ||
      any({"times", "roman", "nimbusrom", "serif", "georgia", "garamond", "palatino", "palladio", "bookman", "antiqua",
           "century", "schoolbook", "cambria", "caladea", "baskerville", "caslon", "minion", "utopia", "charter",
           "termes", "pagella", "bonum", "schola", "tinos", "latinmodern", "constantia", "didot", "bodoni", "goudy",
           "sabon", "stix", "mincho", "simsun", "batang"},
          false))
    return TkwFontFamily::ffRoman;
  return TkwFontFamily::ffNil;
}

// Widths (thousandths of an em) of a to z in the common serif and sans faces, regular and bold.
constexpr std::array<std::array<short, 26>, 2> kSerifWidths{{
    {444, 500, 444, 500, 444, 333, 500, 500, 278, 278, 500, 278, 778, 500, 500, 500, 500, 333, 389, 278, 500, 500,
     722, 500, 500, 444},
    {500, 556, 444, 556, 444, 333, 500, 556, 278, 333, 556, 278, 833, 556, 500, 556, 556, 444, 389, 333, 556, 500,
     722, 500, 500, 444},
}};
constexpr std::array<std::array<short, 26>, 2> kSansWidths{{
    {556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556, 556, 556, 333, 500, 278, 556, 500,
     722, 500, 500, 500},
    {556, 611, 556, 611, 556, 333, 611, 611, 278, 278, 556, 278, 889, 611, 611, 611, 611, 389, 556, 333, 611, 556,
     778, 556, 556, 500},
}};

// The kind of face a simple font's own widths of the small letters tell: one width for all is a fixed-pitch
// face, else the kind of the common face whose widths they come nearer. ffNil without widths of its own or
// with too few letters.
TkwFontFamily KindOfWidths(const TkwPDFont& font, TkwPDDictionary& dict, bool bold) {
  const auto* simple = dynamic_cast<const TkwPD8bitFont*>(&font);
  auto* array = dynamic_cast<TkwPDArray*>(dict.LookUp("Widths"));
  if (simple == nullptr || font.GetFontType() == TkwPDFontType::Type3 || array == nullptr) return TkwFontFamily::ffNil;
  // Only the widths the array gives: a code outside it takes the descriptor's one missing width.
  const double firstValue = PDNumberValue(dict.LookUp("FirstChar"));
  if (!std::isfinite(firstValue) || firstValue < 0 || firstValue > 255) return TkwFontFamily::ffNil;
  const int firstChar = static_cast<int>(firstValue);
  const TkwEncodingArray& names = simple->GetEncoding();
  std::array<double, 26> widths{};
  for (int i = 0; i < array->GetLength() && firstChar + i < 256; ++i) {
    const AnsiString& name = names[static_cast<std::size_t>(firstChar + i)];
    const TkwPDBaseObject* item = array->Get(i);
    const double width = item != nullptr && item->IsNumber() ? PDNumberValue(item) : 0;
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z' && std::isfinite(width) && width > 0 && width < 10000)
      widths[static_cast<std::size_t>(name[0] - 'a')] = width;
  }
  int letters = 0;
  double first = 0, serif = 0, sans = 0, own = 0;
  bool fixed = true;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    if (widths[i] == 0) continue;
    if (letters++ == 0) first = widths[i];
    fixed = fixed && std::abs(widths[i] - first) < 0.5;
    own += widths[i];
    serif += kSerifWidths[bold][i];
    sans += kSansWidths[bold][i];
  }
  if (letters < 5) return TkwFontFamily::ffNil;
  if (fixed) return TkwFontFamily::ffModern;
  return std::abs(own - serif) < std::abs(own - sans) ? TkwFontFamily::ffRoman : TkwFontFamily::ffSwiss;
}

}  // namespace

TkwPDFContentExtractor::TFontExtent TkwPDFContentExtractor::ExtentOf(const TkwPDFont& font) {
  if (font.GetFontType() == TkwPDFontType::Type3 && font.GetBaseObject() != nullptr) {
    const void* key = font.GetBaseObject();
    if (key != FType3ExtentOf) {
      auto [at, added] = FType3Extents.try_emplace(key);
      if (added) {
        TFontExtent& extent = at->second;
        extent.OfGlyphs = Type3Extent(font, extent.Ascent, extent.Descent);
        if (!extent.OfGlyphs) {
          extent.Ascent = kDefaultAscent;
          extent.Descent = kDefaultDescent;
        }
      }
      FType3ExtentOf = key;
      FType3Extent = at->second;
    }
    return FType3Extent;
  }
  TFontExtent extent{font.GetAscent(), font.GetDescent(), false};
  if (!(extent.Ascent > extent.Descent) || extent.Ascent > 3 || extent.Descent < -3 ||
      font.GetFontType() == TkwPDFontType::Type3) {
    extent.Ascent = kDefaultAscent;
    extent.Descent = kDefaultDescent;
  }
  return extent;
}

TkwPDFContentExtractor::TkwPDFContentExtractor() : FText(std::make_unique<TkwPDFPageText>()) {
  FUseDrawChar = true;
  // Composite fonts then reach DrawChar one code at a time with their advances.
  FCIDToGIDNeeded = true;
}

TkwPDFContentExtractor::~TkwPDFContentExtractor() = default;

void TkwPDFContentExtractor::SetFontList(const TkwFontMap* value) {
  FFontList = value;
  if (FGlyphs != nullptr) FGlyphs->SetFontList(value);
}

void TkwPDFContentExtractor::SetInkBounds(bool value) {
  FInkBounds = value;
  if (value && FGlyphs == nullptr) {
    FGlyphs = std::make_unique<TkwPDImageDevice>(nullptr, false, false, false);
    FGlyphs->SetFontList(FFontList);
  }
}

bool TkwPDFContentExtractor::CheckPageSlice(TkwObject* page, double, double, int, bool, bool, double, double, double,
                                            double) {
  if (!FInAnnotations) FPage = dynamic_cast<TkwPDPage*>(page);
  return true;
}

void TkwPDFContentExtractor::StartPage(int, TkwPDState& state) {
  if (FInAnnotations) return;
  FPageHeight = std::abs(state.GetPageHeight());
  FPageWidth = std::abs(state.GetPageWidth());
  FPageState = state.CopyWithoutSaves();
}

void TkwPDFContentExtractor::EndPage() {
  if (FInAnnotations || FPage == nullptr || FPageState == nullptr) return;
  FInAnnotations = true;
  struct TDone {
    bool& Flag;
    ~TDone() { Flag = false; }
  } const done{FInAnnotations};
  // Runs while the page's stream ends, also when it failed: nothing may leave.
  try {
    AnnotationText();
  } catch (...) {
  }
  FPage = nullptr;
  FPageState.reset();
}

// The normal appearance of every printable annotation that is not hidden, placed as a viewer places it:
// the form's box through its matrix fitted onto the annotation's rectangle.
void TkwPDFContentExtractor::AnnotationText() {
  // Read from /Annots as they stand: a widget that no field of the form lists still prints.
  TkwPDDictionary* page = FPage->GetDictionary();
  auto* annots = page != nullptr ? dynamic_cast<TkwPDArray*>(page->LookUp("Annots")) : nullptr;
  if (annots == nullptr) return;
  std::unordered_set<const TkwPDBaseObject*> seen;
  for (int i = 0; i < annots->GetLength(); ++i) {
    try {
      auto* annot = dynamic_cast<TkwPDDictionary*>(annots->Get(i));
      if (annot == nullptr || !seen.insert(annot).second) continue;
      const auto* flagsObject = dynamic_cast<const TkwPDInteger*>(annot->LookUp("F"));
      const TkwPDAnnotFlags flags = TkwPDAnnotFlags::FromBits(
          flagsObject != nullptr ? static_cast<std::uint32_t>(flagsObject->GetValue()) & 0x3FF : 0);
      if (!flags.Contains(TkwPDAnnotFlag::afPrint) || flags.Contains(TkwPDAnnotFlag::afHidden)) continue;
      TkwPDAppearanceStream appearance(FPage->GetParentDoc(), annot, "");
      auto* form = dynamic_cast<TkwPDForm*>(appearance.GetFormXObject());
      const TkwPDRect* rect = appearance.GetDestRect();
      // A value whose appearance is made in place of the widget's own reads as the value.
      auto* document = dynamic_cast<TkwPDFDocumentHandler*>(FPage->GetParentDoc());
      if (rect != nullptr &&
          (form == nullptr || (document != nullptr && IsFieldAppearanceMade(*document, *annot)))) {
        FieldValueText(*annot, *rect);
        continue;
      }
      const TkwPDRect* box = form != nullptr ? form->GetBBox() : nullptr;
      if (rect == nullptr || box == nullptr) continue;
      const TkwPDMatrix* matrix = form->GetMatrix();
      const Matrix m = matrix != nullptr ? ToMatrix(*matrix) : Matrix();
      const TRectF bounds = m.TransformBounds({std::min(box->GetLeft(), box->GetRight()),
                                               std::min(box->GetTop(), box->GetBottom()),
                                               std::max(box->GetLeft(), box->GetRight()),
                                               std::max(box->GetTop(), box->GetBottom())});
      const double left = std::min(rect->GetLeft(), rect->GetRight());
      const double bottom = std::min(rect->GetTop(), rect->GetBottom());
      const double sx = bounds.Width() > 0 ? (std::max(rect->GetLeft(), rect->GetRight()) - left) / bounds.Width() : 1;
      const double sy =
          bounds.Height() > 0 ? (std::max(rect->GetTop(), rect->GetBottom()) - bottom) / bounds.Height() : 1;
      if (!std::isfinite(sx) || !std::isfinite(sy) || !Finite(bounds)) continue;
      std::shared_ptr<TkwPDState> state = FPageState->CopyWithoutSaves();
      state->ConcatCTM(TkwPDMatrix(sx, 0, 0, sy, left - sx * bounds.Left, bottom - sy * bounds.Top));
      FNewElement = true;
      DrawFormXObject(*state, *form);
    } catch (const std::exception&) {
      // An annotation that cannot be read shows nothing.
    }
  }
}

void TkwPDFContentExtractor::UpdateFont(TkwPDState& state) {
  if (FGlyphs == nullptr) return;
  // A program that cannot be read leaves its glyphs without outlines: they keep their advance boxes.
  try {
    FGlyphs->UpdateFont(state);
  } catch (const std::exception&) {
  }
}

void TkwPDFContentExtractor::BeginStringOp(TkwPDState&) { FNewElement = true; }

bool TkwPDFContentExtractor::BeginType3Char(TkwPDState&, double, double, double, double, std::uint16_t,
                                            const TkwUnicodes&, int) {
  return false;
}

void TkwPDFContentExtractor::DrawFormXObject(TkwPDState& state, TkwPDForm& form) {
  std::shared_ptr<TkwPDState> inner = state.CopyWithoutSaves();
  if (const TkwPDMatrix* matrix = form.GetMatrix()) inner->ConcatCTM(*matrix);
  // A form without resources of its own uses those it was found in.
  TkwPDResource* resources = form.GetResources();
  if (resources == nullptr) resources = dynamic_cast<TkwPDResource*>(form.GetParentElement());
  TkwPDContentStream content(form.GetParentDoc(), &form, form.GetBaseObject());
  content.SetIsNestedCall(true);
  content.DispalyObject(*this, std::move(inner), resources);
}

UnicodeString TkwPDFContentExtractor::TextOf(TkwPDFont& font, std::uint32_t shown, int shownLength,
                                             std::uint16_t code, const AnsiString& charName) {
  UnicodeString text;
  if (MappedText(font, shown, shownLength, text)) return text;
  text.clear();
  if (const auto* composite = dynamic_cast<const TkwPDCIDFont*>(&font)) {
    // Without a program the font already decoded through ToUnicode or the collection's Unicode CMap.
    const TkwPDCMap* cMap = composite->GetCMap();
    if (font.GetEmbeddedFontStream() != nullptr && cMap != nullptr && cMap->GetUCSParser() != nullptr &&
        shownLength > 0) {
      std::u16string bytes;
      for (int i = shownLength - 1; i >= 0; --i) bytes.push_back(static_cast<char16_t>((shown >> (8 * i)) & 0xFF));
      int processed = 0;
      const std::uint16_t cid = cMap->GetCID(bytes, 1, processed, true);
      if (cMap->GetUCSParser()->MapText(cid, text) && !text.empty() && text[0] != 0xFFFF) return text;
      text.clear();
    }
    // A code the font's own map leaves out is a glyph number, no character; so is a control code.
    text.push_back(font.GetToUnicode() != nullptr || code < 0x20 ? u'\uFFFD' : static_cast<char16_t>(code));
    return text;
  }
  // ZapfDingbats names its dingbats "a1" and so on, and its blank "space".
  const bool zapf = font.GetName().find("ZapfDingbats") != AnsiString::npos;
  const auto nameText = [zapf](const AnsiString& name) {
    UnicodeString result = GlyphNameToText(name, zapf);
    return result.empty() && zapf ? GlyphNameToText(name, false) : result;
  };
  if (!charName.empty()) {
    text = nameText(charName);
    if (!text.empty()) return text;
  }
  // Symbolic TrueType fonts pass the code on; their /Differences still name the glyphs.
  if (const auto* simple = dynamic_cast<const TkwPD8bitFont*>(&font); simple != nullptr && shownLength == 1) {
    if (const TkwEncodingArray* names = simple->GetUnappliedDifferences()) {
      const AnsiString& name = (*names)[shown & 0xFF];
      if (!name.empty()) text = nameText(name);
      if (!text.empty()) return text;
    }
    // A byte that a Type 1 or CFF program's own encoding leaves undefined shows .notdef: nothing to read.
    if (simple->NamesNoGlyph(static_cast<std::uint8_t>(shown & 0xFF))) return {};
  }
  // The code itself, where it is no control code: a glyph without a character drawn, not a line or page end.
  if (code < 0x20)
    text.push_back(u'\uFFFD');
  else
    AppendExpanded(text, static_cast<char16_t>(code));
  return text;
}

void TkwPDFContentExtractor::ElementFont(const TkwPDFont& font, TkwFont& result) {
  const AnsiString& name = font.GetName();
  UnicodeString text(name.size(), u'\0');
  std::transform(name.begin(), name.end(), text.begin(), [](char c) { return static_cast<std::uint8_t>(c); });
  result.Style = {};
  if (font.IsItalic() || text.find(u"Italic") != UnicodeString::npos) result.Style.Include(TkwFontStyle::fsItalic);
  if (font.IsBold() || text.find(u"Bold") != UnicodeString::npos) result.Style.Include(TkwFontStyle::fsBold);
  if (const std::size_t plus = text.find(u'+'); plus != UnicodeString::npos) text.erase(0, plus + 1);
  // A PostScript name is the family, a hyphen and the style ("NimbusRomNo9L-Regu"): the family alone is what a
  // word processor finds.
  if (const std::size_t hyphen = text.find(u'-'); hyphen != UnicodeString::npos && hyphen > 0) text.erase(hyphen);
  std::erase_if(text, [](char16_t c) { return c == u','; });
  for (const std::u16string_view part : {u"Bold", u"Italic"}) EraseFirst(text, part);
  // The vendor's marks end a name ("TimesNewRomanPSMT"); inside one they are letters of it ("CMTT9").
  for (const std::u16string_view part : {u"MT", u"PS"})
    if (text.size() > part.size() && text.ends_with(part)) text.erase(text.size() - part.size());
  result.Name = std::move(text);
  // The kind of face, for a reader that has no face of that name: what the name tells of a known family, else
  // the descriptor's flags, else the font's widths; a sans face where nothing tells.
  result.FontFamily = {};
  TkwFontFamily kind = KindOfName(result.Name);
  auto* dict = dynamic_cast<TkwPDDictionary*>(font.GetBaseObject());
  auto* descriptorOf = dict;
  if (auto* kids = dict != nullptr ? dynamic_cast<TkwPDArray*>(dict->LookUp("DescendantFonts")) : nullptr)
    descriptorOf = dynamic_cast<TkwPDDictionary*>(kids->Get(0));
  auto* descriptor =
      descriptorOf != nullptr ? dynamic_cast<TkwPDDictionary*>(descriptorOf->LookUp("FontDescriptor")) : nullptr;
  constexpr std::uint32_t kFixedPitch = 1, kSerif = 2, kScript = 8, kNonsymbolic = 32;
  const double flagsValue = descriptor != nullptr ? PDNumberValue(descriptor->LookUp("Flags")) : 0;
  const auto flags = std::isfinite(flagsValue) && flagsValue >= 0 && flagsValue < 4294967296.0
                         ? static_cast<std::uint32_t>(flagsValue)
                         : 0u;
  if (kind == TkwFontFamily::ffNil) {
    const TkwFontFamily byWidths =
        dict != nullptr ? KindOfWidths(font, *dict, result.Style.Contains(TkwFontStyle::fsBold)) : TkwFontFamily::ffNil;
    if (flags & kFixedPitch)
      kind = TkwFontFamily::ffModern;
    else if (flags & kScript)
      kind = TkwFontFamily::ffScript;
    else if (flags & kSerif)
      kind = TkwFontFamily::ffRoman;
    else if (byWidths == TkwFontFamily::ffModern)
      kind = byWidths;
    // A text face that does not call itself serif is a sans one; a symbolic face's flags tell nothing of that.
    else if (flags & kNonsymbolic)
      kind = TkwFontFamily::ffSwiss;
    else if (byWidths != TkwFontFamily::ffNil)
      kind = byWidths;
    else
      kind = TkwFontFamily::ffSwiss;
  }
  result.FontFamily.Include(kind);
}

TkWRectF* TkwPDFContentExtractor::AddBox(double x, double y, double width, double height) {
  return FText->Boxes.Add(x, y, width, height);
}

void TkwPDFContentExtractor::CloseElement() {
  if (FElement == nullptr) return;
  FElement->SetText(std::move(FElementText));
  FElementText.clear();
  const TkWRectFList& boxes = FElement->GetCharBoundingRect();
  TkWRectF& bounds = *FElement->GetBoundingRect();
  if (boxes.GetCount() > 0) {
    bounds.SetWidth(boxes.GetItem(boxes.GetCount() - 1)->GetRight() - bounds.GetX());
    double height = 0;
    for (int i = 0; i < boxes.GetCount(); ++i) height = std::max(height, boxes.GetItem(i)->GetHeight());
    bounds.SetHeight(height);
  }
  FElement = nullptr;
  FElementFontOf = nullptr;
}

void TkwPDFContentExtractor::StartElement(double px, double py) {
  CloseElement();
  auto& element = FText->Elements.emplace_back(std::make_unique<TkwTextElement>());
  FElement = element.get();
  FElement->SetBoundingRect(std::make_unique<TkWRectF>(px, py, 0, 0));
  FText->Items.Add(FElement);
}

// The last glyph's font names the element; it is made again only when the font or its size changes.
void TkwPDFContentExtractor::SetElementFont(double size, TkwPDFont& font) {
  // Text under half a point keeps a size: a size of 0 stands for none.
  const int rounded =
      std::isfinite(size) && std::abs(size) < 1e9 ? std::max(1, static_cast<int>(std::nearbyint(std::abs(size)))) : 1;
  if (FElementFontOf == &font && FElementFontSize == rounded && FElement->GetFont() != nullptr) return;
  auto elementFont = std::make_unique<TkwFont>();
  ElementFont(font, *elementFont);
  elementFont->Size = rounded;
  FElement->SetFont(std::move(elementFont));
  FElementFontOf = &font;
  FElementFontSize = rounded;
}

TRectF TkwPDFContentExtractor::AdvanceBox(TkwPDState& state, TkwPDFont& font, const TFontExtent& extent, double x,
                                          double y, const Matrix& toPage) const {
  const double size = state.GetFontSize();
  const double scaling = state.GetHorizScaling();
  const double ascent = extent.Ascent;
  const double descent = extent.Descent;
  TRectF text;
  if (font.WritingMode() == TkwWritingMode::wmVertical) {
    // One em wide about its position; its em square hangs from the position vector's height over the
    // advance below.
    const auto* composite = dynamic_cast<const TkwPDCIDFont*>(&font);
    const double top = y + (1 - (composite != nullptr ? composite->GetWidths().DefVY : 0.88)) * size;
    const double half = std::abs(size * scaling) / 2;
    text = {x - half, top - state.GetCurCharW(), x + half, top};
  } else {
    const double width = state.GetCurCharW() * scaling;
    const double base = y + state.GetRise();
    text = {x + std::min(0.0, width), base + std::min(descent * size, ascent * size), x + std::max(0.0, width),
            base + std::max(descent * size, ascent * size)};
  }
  if (text.Top > text.Bottom) std::swap(text.Top, text.Bottom);
  return toPage.TransformBounds(text);
}

TRectF TkwPDFContentExtractor::InkBox(TkwPDState& state, double x, double y, std::uint16_t code,
                                      const AnsiString& charName) {
  // Glyph paths come in user space with y negated.
  const TkwPDMatrix& ctm = state.GetCTM();
  const Matrix pathToPage(ctm.GetM11(), -ctm.GetM12(), -ctm.GetM21(), ctm.GetM22(), ctm.GetDx(),
                          FPageHeight - ctm.GetDy());
  try {
    Path path;
    if (FGlyphs->GlyphPath(state, x, y, code, charName, path)) return path.GetBounds(&pathToPage);
  } catch (const std::exception&) {
  }
  return {};
}

void TkwPDFContentExtractor::DrawChar(TkwPDState& state, double x, double y, double dx, double dy, std::uint16_t code,
                                      const AnsiString& charName) {
  TkwPDFont* font = state.GetFont();
  if (font == nullptr || FText->Boxes.GetCount() >= kMaxPageCharacters) return;
  // Text space to page space: the text matrix, the CTM, then y measured down from the top; made again, with
  // the font size on the page, only when one of them or the font size changed since the last glyph.
  const TkwPDMatrix& tm = state.GetTextMatrix();
  const TkwPDMatrix& ctm = state.GetCTM();
  const std::array<double, 14> key{tm.GetM11(),  tm.GetM12(),  tm.GetM21(),  tm.GetM22(),  tm.GetDx(),
                                   tm.GetDy(),   ctm.GetM11(), ctm.GetM12(), ctm.GetM21(), ctm.GetM22(),
                                   ctm.GetDx(),  ctm.GetDy(),  FPageHeight,  state.GetFontSize()};
  // Compared bit for bit: a zero's sign or a NaN makes it again.
  if (!FToPageKnown || std::memcmp(key.data(), FToPageKey.data(), sizeof key) != 0) {
    FToPage = ToMatrix(tm) * ToMatrix(ctm) * Matrix(1, 0, 0, -1, 0, FPageHeight);
    FFontSizeOnPage = state.GetTransformedFontSize();
    FToPageKey = key;
    FToPageKnown = true;
  }
  const Matrix& toPage = FToPage;
  TPointF origin = toPage.TransformPoint({x, y});
  if (!std::isfinite(origin.X) || !std::isfinite(origin.Y)) origin = {};
  const TPointF step = toPage.TransformVector({dx, dy});
  // hypot(x, 0) is |x|: the common case of level text without the call.
  double advance = step.Y == 0 ? std::abs(step.X) : std::hypot(step.X, step.Y);
  if (!std::isfinite(advance)) advance = 0;

  // A Type 3 font's size says nothing of its glyphs' size: its matrix may scale them to anything. Its text is
  // as large as its glyphs stand.
  const TFontExtent extent = ExtentOf(*font);
  const double fontSize = extent.OfGlyphs ? FFontSizeOnPage * (extent.Ascent - extent.Descent) : FFontSizeOnPage;

  TRectF box;
  const int mode = static_cast<int>(state.GetRender());
  if (FInkBounds && mode != 3 && mode != 7) box = InkBox(state, x, y, code, charName);
  if (!Usable(box)) box = AdvanceBox(state, *font, extent, x, y, toPage);
  if (!Finite(box)) box = {origin.X, origin.Y, origin.X, origin.Y};
  // What lies wholly outside the crop box is not shown; a glyph cut by its edge is.
  if (box.Right < 0 || box.Bottom < 0 || box.Left > FPageWidth || box.Top > FPageHeight) return;

  // Turned text goes on along its own baseline: a glyph that a new operator shows where the last one of the
  // element ended, in the same direction, continues the element, after a blank where the gap is a word gap.
  const double em = std::abs(fontSize);
  bool blank = false;
  if (FNewElement && FElement != nullptr && advance > 0 && FLastAdvance > 0 && std::isfinite(em) && em > 0) {
    const TPointF dir{step.X / advance, step.Y / advance};
    const bool turned = std::abs(dir.Y) > 0.17;  // more than about 10 degrees off the horizontal
    const bool same = dir.X * FLastDir.X + dir.Y * FLastDir.Y > 0.996;
    const double along = (origin.X - FLastEnd.X) * dir.X + (origin.Y - FLastEnd.Y) * dir.Y;
    const double across = (origin.Y - FLastEnd.Y) * dir.X - (origin.X - FLastEnd.X) * dir.Y;
    if (turned && same && std::abs(across) < 0.2 * em && along > -0.3 * em && along < 1.5 * em) {
      FNewElement = false;
      blank = along > 0.2 * em;
    }
  }
  if (FNewElement || FElement == nullptr) {
    FNewElement = false;
    StartElement(origin.X, origin.Y);
  }
  if (advance > 0) {
    FLastDir = {step.X / advance, step.Y / advance};
    FLastEnd = {origin.X + step.X, origin.Y + step.Y};
  }
  FLastAdvance = advance;
  if (blank && FElement->GetCharBoundingRect().GetCount() > 0) {
    const TkWRectF& last = *FElement->GetCharBoundingRect().GetItem(FElement->GetCharBoundingRect().GetCount() - 1);
    FElement->GetCharBoundingRect().Add(AddBox(last.GetRight(), last.GetY(), 0, last.GetHeight()));
    FElement->GetCharAdvances().push_back(0);
    FElementText.push_back(u' ');
  }
  const UnicodeString& text = GlyphText(*font, code, charName);
  // The characters share the glyph's box along the direction the text advances on the page, in drawing
  // order; a low surrogate goes with its high one.
  int characters = 0;
  for (const char16_t unit : text) characters += unit < 0xDC00 || unit > 0xDFFF;
  characters = std::max(characters, 1);
  const bool across = std::abs(step.X) >= std::abs(step.Y);
  const double share = (across ? box.Width() : box.Height()) / characters;
  TkWRectFList& boxes = FElement->GetCharBoundingRect();
  std::vector<double>& advances = FElement->GetCharAdvances();
  int index = 0;
  for (const char16_t unit : text) {
    const bool low = unit >= 0xDC00 && unit <= 0xDFFF && index > 0;
    if (low) {
      const TkWRectF& high = *boxes.GetItem(boxes.GetCount() - 1);
      boxes.Add(AddBox(high.GetX(), high.GetY(), high.GetWidth(), high.GetHeight()));
      advances.push_back(0);
    } else if (across) {
      boxes.Add(AddBox(box.Left + share * index, box.Top, share, box.Height()));
      advances.push_back(advance / characters);
    } else {
      boxes.Add(AddBox(box.Left, box.Top + share * index, box.Width(), share));
      advances.push_back(advance / characters);
    }
    index += !low;
    FElementText.push_back(unit);
  }
  SetElementFont(fontSize, *font);
}

// A widget without an appearance in a form that asks viewers to make them (/NeedAppearances): the value
// of its text or choice field, on one line at the rectangle's left, in the size of its /DA (10 without).
void TkwPDFContentExtractor::FieldValueText(TkwPDDictionary& widget, const TkwPDRect& rect) {
  const auto* document = dynamic_cast<TkwPDFDocumentHandler*>(FPage->GetParentDoc());
  TkwPDBaseDoc* store = document != nullptr ? document->GetBaseDoc() : nullptr;
  if (store == nullptr) return;
  auto* acroForm = dynamic_cast<TkwPDDictionary*>(store->GetDocRoot()->LookUp("AcroForm"));
  const auto* need = acroForm != nullptr ? dynamic_cast<const TkwPDBoolean*>(acroForm->LookUp("NeedAppearances"))
                                         : nullptr;
  if (need == nullptr || !need->GetValue()) return;
  // The field's entries may sit on the widget or be inherited from its parents.
  const auto inherited = [&widget](std::string_view key) -> const TkwPDBaseObject* {
    TkwPDDictionary* node = &widget;
    for (int depth = 0; node != nullptr && depth < 32; ++depth) {
      if (const TkwPDBaseObject* value = node->LookUp(key)) return value;
      node = dynamic_cast<TkwPDDictionary*>(node->LookUp("Parent"));
    }
    return nullptr;
  };
  const TkwPDBaseObject* type = inherited("FT");
  const TkwPDBaseObject* value = inherited("V");
  if (type == nullptr || !(type->IsName("Tx") || type->IsName("Ch")) || value == nullptr || !value->IsString()) return;
  UnicodeString text = UTF8ToUnicode(PDFStringToUTF8(value));
  if (type->IsName("Ch")) text = ChoiceDisplayText(widget, text);
  WithoutControls(text);
  if (text.empty()) return;
  double size = 10;
  if (const TkwPDBaseObject* da = inherited("DA"); da != nullptr && da->IsString()) {
    // "/Helv 12 Tf 0 g": the number before "Tf"; 0 (fit to the box) keeps the default.
    const AnsiString appearance = PDFStringToUTF8(da);
    std::vector<std::string_view> tokens;
    for (std::size_t at = 0; at < appearance.size();) {
      const std::size_t from = appearance.find_first_not_of(" \t\r\n", at);
      if (from == AnsiString::npos) break;
      const std::size_t to = std::min(appearance.find_first_of(" \t\r\n", from), appearance.size());
      tokens.emplace_back(appearance.data() + from, to - from);
      at = to;
    }
    for (std::size_t i = 1; i < tokens.size(); ++i) {
      double number = 0;
      const std::string_view token = tokens[i - 1];
      if (tokens[i] == "Tf" && std::from_chars(token.data(), token.data() + token.size(), number).ec == std::errc() &&
          number > 0 && number < 1000)
        size = number;
    }
  }
  const double left = std::min(rect.GetLeft(), rect.GetRight());
  const double bottom = std::min(rect.GetTop(), rect.GetBottom());
  const double height = std::abs(rect.GetTop() - rect.GetBottom());
  const double baseline = bottom + std::max(0.0, (height - size) / 2) + 0.2 * size;
  const Matrix toPage = ToMatrix(FPageState->GetCTM()) * Matrix(1, 0, 0, -1, 0, FPageHeight);
  const TPointF origin = toPage.TransformPoint({left + 2, baseline});
  if (!std::isfinite(origin.X) || !std::isfinite(origin.Y)) return;
  StartElement(origin.X, origin.Y);
  const double advance = 0.5 * size;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const double x = left + 2 + advance * static_cast<double>(i);
    const TRectF box = toPage.TransformBounds({x, baseline - 0.2 * size, x + advance, baseline + 0.8 * size});
    FElement->GetCharBoundingRect().Add(AddBox(box.Left, box.Top, box.Width(), box.Height()));
    FElement->GetCharAdvances().push_back(advance);
    FElementText.push_back(text[i]);
  }
  auto font = std::make_unique<TkwFont>();
  font->Name = u"Arial";
  font->Size = static_cast<int>(std::nearbyint(size));
  FElement->SetFont(std::move(font));
  FElementFontOf = nullptr;
  CloseElement();
  FNewElement = true;
}

UnicodeString TkwPDFContentExtractor::ProgramText(TkwPDFont& font, std::uint16_t code, const AnsiString& charName) {
  return ProgramTextOf(font, GetCharCode(), GetCharCodeLength(), code, charName, FPrograms);
}

UnicodeString TkwPDFContentExtractor::ProgramTextOf(TkwPDFont& font, std::uint32_t shown, int shownLength,
                                                    std::uint16_t code, const AnsiString& charName,
                                                    TkwFontPrograms& programs) {
  if (!charName.empty()) return {};
  if (font.GetToUnicode() != nullptr) {
    UnicodeString mapped;
    if (shownLength <= 0 || MappedText(font, shown, shownLength, mapped)) return {};
  }
  const auto* composite = dynamic_cast<const TkwPDCIDFont*>(&font);
  const auto* simple = dynamic_cast<const TkwPD8bitFont*>(&font);
  if (composite != nullptr) {
    // A registered collection's Unicode companion decodes the CIDs.
    if (composite->GetCMap() == nullptr || composite->GetCMap()->GetUCSParser() != nullptr) return {};
  } else if (simple != nullptr) {
    // Only TrueType fonts pass codes on unnamed; an encoding that names the glyph is used as it is.
    const TkwPDFontType type = font.GetFontType();
    if (type != TkwPDFontType::TrueType && type != TkwPDFontType::TrueTypeOT) return {};
    if (simple->GetHasEncoding() && !font.IsSymbolic()) return {};
    if (shownLength != 1) return {};
    if (const TkwEncodingArray* names = simple->GetUnappliedDifferences(); names != nullptr &&
                                                                          !(*names)[shown & 0xFF].empty())
      return {};
  } else {
    return {};
  }
  // By the font's dictionary, which the store keeps while fonts of forms come and go.
  const void* key = font.GetBaseObject() != nullptr ? static_cast<const void*>(font.GetBaseObject()) : &font;
  auto [at, added] = programs.try_emplace(key);
  if (added) {
    if (Stream* program = font.GetEmbeddedFontStream()) {
      const std::int64_t position = program->GetPosition();
      program->SetPosition(0);
      const std::vector<std::uint8_t> bytes = program->ReadRemaining();
      program->SetPosition(position);
      at->second = std::make_unique<TkwFontProgramText>(bytes);
    }
  }
  const TkwFontProgramText* program = at->second.get();
  if (program == nullptr) return {};
  if (simple != nullptr) return program->TextOfGlyph(program->GlyphOfCode(static_cast<std::uint8_t>(shown)));
  // A composite font's code is the glyph of a TrueType program and the CID of a CFF one. What the program
  // does not name is no character that can be told.
  const TkwPDFontType type = font.GetFontType();
  const bool trueType = type == TkwPDFontType::CIDType2 || type == TkwPDFontType::CIDType2OT;
  UnicodeString text = program->TextOfGlyph(trueType ? code : program->GlyphOfCID(code));
  return text.empty() ? UnicodeString(1, u'\uFFFD') : text;
}

const UnicodeString& TkwPDFContentExtractor::GlyphText(TkwPDFont& font, std::uint16_t code,
                                                       const AnsiString& charName) {
  // A simple font's byte names one glyph, whose text is looked up once per font.
  // Whether the font is a simple one, by its type, asked again only when another font comes.
  if (&font != FSimpleOf || &typeid(font) != FSimpleType) {
    FSimpleOf = &font;
    FSimpleType = &typeid(font);
    FSimple = dynamic_cast<TkwPD8bitFont*>(&font) != nullptr;
  }
  if (GetCharCodeLength() == 1 && font.GetBaseObject() != nullptr && FSimple) {
    if (FLastTextsOf != font.GetBaseObject()) {
      std::unique_ptr<TByteTexts>& made = FByteTexts[font.GetBaseObject()];
      if (made == nullptr) made = std::make_unique<TByteTexts>();
      FLastTextsOf = font.GetBaseObject();
      FLastTexts = made.get();
    }
    TByteTexts* texts = FLastTexts;
    const std::uint8_t byte = static_cast<std::uint8_t>(GetCharCode() & 0xFF);
    if (!texts->Known[byte]) {
      texts->Text[byte] = ProgramText(font, code, charName);
      if (texts->Text[byte].empty()) texts->Text[byte] = TextOf(font, GetCharCode(), 1, code, charName);
      WithoutControls(texts->Text[byte]);
      texts->Known[byte] = true;
    }
    return texts->Text[byte];
  }
  FGlyphText = ProgramText(font, code, charName);
  if (FGlyphText.empty()) FGlyphText = TextOf(font, GetCharCode(), GetCharCodeLength(), code, charName);
  WithoutControls(FGlyphText);
  return FGlyphText;
}

std::unique_ptr<TkwPDFPageText> TkwPDFContentExtractor::TakePageText() {
  CloseElement();
  FNewElement = true;
  return std::exchange(FText, std::make_unique<TkwPDFPageText>());
}

}  // namespace kw
