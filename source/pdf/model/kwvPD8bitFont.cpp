/*
 * Builds a simple font, one whose codes are single bytes, from its PDF dictionary or from a plain
 * description, and tells what each byte shows and how far it advances. Reading a dictionary goes
 * in a fixed order: standard name and metrics, descriptor, encoding, then widths, because widths
 * taken from metrics are looked up by the glyph names of the encoding. GetNextChar then works from
 * two tables indexed by byte, FEncoding and FWidths, and may fill gaps in the first from the
 * embedded program. A font made from a description has no dictionary until CreateFontDict writes
 * one and makes it the base object.
 */
#include "kwvPD8bitFont.h"

#include <algorithm>

#include "kwvFont.h"
#include "kwvPDAdobeGlyphList.h"
#include "kwvPDArray.h"
#include "kwvPDBaseDoc.h"
#include "kwvPDBuiltInFontMap.h"
#include "kwvPDDictionary.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDFunction.h"
#include "kwvPDIndirectRef.h"
#include "kwvPDInteger.h"
#include "kwvPDMatrix.h"
#include "kwvPDModelUtils.h"
#include "kwvPDName.h"
#include "kwvPDReal.h"
#include "kwvPDRect.h"
#include "kwvPDStdFontMap.h"
#include "kwvPDStream.h"
#include "kwvType1CFFHandler.h"
#include "kwvType1pfbHandler.h"

namespace kw {
namespace {

// Bits of a font descriptor's /Flags entry, with the values PDF gives them.
constexpr int kFlagFixedPitch = 1;
constexpr int kFlagSerif = 2;
constexpr int kFlagSymbolic = 4;
constexpr int kFlagNonsymbolic = 32;

// Null and objects that are no names give an empty view, which NamedEncoding then answers with
// nullptr.
std::string_view NameValue(const TkwPDBaseObject* object) noexcept {
  const auto* name = dynamic_cast<const TkwPDName*>(object);
  return name != nullptr ? std::string_view(name->GetValue()) : std::string_view();
}

bool Contains(std::string_view text, std::string_view part) noexcept { return text.find(part) != text.npos; }

// A zero byte counts as white space too, as it does in PDF syntax.
std::string_view Trim(std::string_view text) noexcept {
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == 0; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

void EraseFirst(AnsiString& text, std::string_view part) {
  if (const std::size_t at = text.find(part); at != text.npos) text.erase(at, part.size());
}

// An integer entry, or fallback when the entry is missing or no integer.
int IntegerOr(TkwPDDictionary& dict, std::string_view key, int fallback) {
  const auto* value = dynamic_cast<const TkwPDInteger*>(dict.LookUp(key));
  return value != nullptr ? value->GetValue() : fallback;
}

// The named base encodings a font's /Encoding may select.
const TkwEncodingArray* NamedEncoding(std::string_view name) noexcept {
  if (name == "MacRomanEncoding") return &MacRomanEncoding();
  if (name == "MacExpertEncoding") return &MacExpertEncoding();
  if (name == "WinAnsiEncoding") return &WinAnsiEncoding();
  // Any other name, the empty one included, leaves the choice of a fallback to ReadEncoding.
  return nullptr;
}

// The standard face of a family that bold and italic choose, for fonts that give no widths.
const char* FaceByFlags(bool fixedPitch, bool serif, bool bold, bool italic) noexcept {
  static constexpr const char* kFaces[3][4] = {
      {"Courier", "Courier-Oblique", "Courier-Bold", "Courier-BoldOblique"},
      {"Times-Roman", "Times-Italic", "Times-Bold", "Times-BoldItalic"},
      {"Helvetica", "Helvetica-Oblique", "Helvetica-Bold", "Helvetica-BoldOblique"}};
  // Fixed pitch wins over serif. A serif, bold and italic font takes row 1 and column 2 + 1 = 3,
  // "Times-BoldItalic".
  const int family = fixedPitch ? 0 : serif ? 1 : 2;
  return kFaces[family][(bold ? 2 : 0) + (italic ? 1 : 0)];
}

TkwPDRect ScaledBox(const TkwPDRect& box, double scale) {
  return TkwPDRect(box.GetLeft() * scale, box.GetTop() * scale, box.GetRight() * scale, box.GetBottom() * scale);
}

}  // namespace

TkwPD8bitFont::TkwPD8bitFont(TkwObject* parentDoc, TkwPDElement* parentElement, TkwPDBaseObject* baseObject,
                             AnsiString tag, AnsiString name, TkwPDFontType fontType)
    : TkwPDFont(std::move(tag), name) {
  SetBaseObject(baseObject);
  SetParentDoc(parentDoc);
  SetParentElement(parentElement);
  // Stands until ApplyStandardName finds the font's name in the standard font map.
  SetBaseFont("Arial Unicode MS");
  SetFontType(fontType);
  SetStyle(false, false);
  ApplyStandardName(name);

  const std::unique_ptr<TkwBuiltInFont> metrics =
      FStandardName.empty() ? nullptr : TkwBuiltInFont::MakeBuiltInFont(FStandardName);
  // Built-in metrics are in thousandths, while a font read from a dictionary keeps fractions: an
  // ascent of 750 becomes 0.75.
  const auto takeMetrics = [&] {
    SetAscent(metrics->GetAscent() * 0.001);
    SetDescent(metrics->GetDescent() * 0.001);
    SetFontBox(ScaledBox(metrics->GetBBox(), 0.001));
  };
  if (metrics != nullptr) {
    takeMetrics();
  } else {
    // Set before the descriptor is read, so that these defaults cannot overwrite anything it
    // supplies.
    SetAscent(0.95);
    SetDescent(-0.35);
  }
  ReadFontDescriptor(baseObject);
  SetInstalledFontName();
  // Taken a second time because the descriptor has been read in between: a standard font with an
  // embedded program still ends up with the built-in ascent, descent and box.
  if (metrics != nullptr && GetEmbededFontIndRef() != nullptr) takeMetrics();

  auto* dict = dynamic_cast<TkwPDDictionary*>(baseObject);
  // A Type 3 font's matrix maps its glyph space, whatever its name.
  if (metrics == nullptr || GetFontType() == TkwPDFontType::Type3) {
    auto* matrix = dict != nullptr ? dynamic_cast<TkwPDArray*>(dict->LookUp("FontMatrix")) : nullptr;
    SetFontMatrix(matrix != nullptr ? std::make_unique<TkwPDMatrix>(matrix) : std::make_unique<TkwPDMatrix>());
  }
  // Without a dictionary there is nothing to read, so encoding and widths can come from the
  // metrics alone; with no metrics either, every encoding entry is empty.
  if (dict == nullptr) {
    FEncoding = metrics != nullptr ? metrics->GetDefaultBaseEnc() : TkwEncodingArray{};
    if (metrics != nullptr) WidthsFromMetrics(*metrics);
    return;
  }
  ReadEncoding(*dict, metrics.get());
  ReadWidths(*dict, metrics.get());
  ReadToUnicode(*dict);
}

TkwPD8bitFont::~TkwPD8bitFont() = default;

// Aliases take the alias as name; "Symbol" keeps its own, since its aliases would ask for a bold face.
void TkwPD8bitFont::ApplyStandardName(const AnsiString& name) {
  const std::string_view trimmed = Trim(name);
  std::string_view lookup = trimmed;
  if (const TkwStdFontMapEntry* entry = FindStdFontMapEntry(trimmed)) {
    // The proper name only finds the metrics; the name the font shows from here on is the
    // alternate one.
    lookup = entry->ProperName;
    const AnsiString shown(trimmed == "Symbol" ? trimmed : entry->AlternateName);
    SetName(shown);
    SetBaseFont(shown);
  }
  // For other names FStandardName stays empty, and the constructor then goes without built-in
  // metrics.
  if (IsStandardFontName(lookup)) FStandardName = AnsiString(lookup);
}

// Replaces the descriptor's font name by that of an installed font when the document brings no
// font program, and takes bold and italic from the name on the way.
void TkwPD8bitFont::SetInstalledFontName() {
  if (GetEmbeddedFontName().empty() || GetEmbededFontIndRef() != nullptr) return;
  if (GetFontType() != TkwPDFontType::TrueType && GetEmbeddingType() != TkwPDFFontEmbeddingType::etNone) return;
  AnsiString name = GetEmbeddedFontName();
  // Separators go first, then one "PS" and one "MT": "TimesNewRomanPS-BoldMT" becomes
  // "TimesNewRomanBold", which sets bold but not italic.
  std::erase_if(name, [](char c) { return c == ',' || c == '+' || c == '-'; });
  EraseFirst(name, "PS");
  EraseFirst(name, "MT");
  SetStyle(Contains(name, "Bold"), Contains(name, "Italic"));
  // Without an installed match the embedded name stays as it was; only the style has changed.
  if (const std::string_view installed = InstalledFontName(name); !installed.empty())
    SetEmbeddedFontName(AnsiString(installed));
}

// Later sources override earlier ones: the ZapfDingbats table, then a named base encoding, or a
// fallback when neither applies, and last the single entries of /Differences. FHasEncoding records
// whether CodeOfByte may go through glyph names for fonts that are not Type 1.
void TkwPD8bitFont::ReadEncoding(TkwPDDictionary& dict, const TkwBuiltInFont* metrics) {
  TkwEncodingArray working{};
  if (metrics != nullptr) {
    FEncoding = metrics->GetDefaultBaseEnc();
    SetEncodingName(metrics->GetEncodingName());
  }
  FHasEncoding = FHasDifferences = FUsesMacRomanEnc = false;
  if (Contains(GetName(), "ZapfDingbats")) {
    working = ZapfDingbatsEncoding();
    SetEncodingName("WinAnsiEncoding");
    FHasEncoding = true;
  }
  TkwPDBaseObject* encoding = dict.LookUp("Encoding");
  auto* encodingDict = dynamic_cast<TkwPDDictionary*>(encoding);
  // /Encoding is either a name itself or a dictionary that may name its base; other objects end up
  // as an empty name and take the fallback below.
  const std::string_view baseName =
      encodingDict != nullptr ? NameValue(encodingDict->LookUp("BaseEncoding")) : NameValue(encoding);
  if (const TkwEncodingArray* base = NamedEncoding(baseName)) {
    working = *base;
    SetEncodingName(AnsiString(baseName));
    if (encodingDict != nullptr) SetBaseEncoding(AnsiString(baseName));
    FHasEncoding = true;
    FUsesMacRomanEnc = baseName == "MacRomanEncoding";
  }
  if (!FHasEncoding) {
    // An embedded standard font is treated like an unknown one here, since its program may not
    // follow the built-in table.
    if (metrics == nullptr || GetEmbeddingType() != TkwPDFFontEmbeddingType::etNone) {
      if (GetFontType() == TkwPDFontType::TrueType) {
        // FHasEncoding stays false: the table serves glyph names and widths, while CodeOfByte
        // still returns the plain byte unless /Differences follow.
        working = WinAnsiEncoding();
        SetEncodingName("WinAnsiEncoding");
      } else if (!IsSymbolic()) {
        working = StandardEncoding();
        SetEncodingName("StandardEncoding");
      }
    } else {
      // A standard font that is not embedded has a known encoding of its own, so it counts as
      // having one.
      working = metrics->GetDefaultBaseEnc();
      FHasEncoding = true;
    }
  }
  FEncoding = working;
  // Symbolic TrueType fonts address their glyphs through the font's own cmap, so differences do not apply;
  // their names still tell what the glyphs show.
  if (encodingDict == nullptr) return;
  if (GetFontType() != TkwPDFontType::TrueType || !IsSymbolic()) {
    ApplyDifferences(*encodingDict);
  } else if (encodingDict->LookUp("Differences") != nullptr) {
    // Starts empty rather than from the base encoding, so that only codes listed in /Differences
    // carry a name.
    FUnappliedDifferences = std::make_unique<TkwEncodingArray>();
    ReadDifferences(*encodingDict, *FUnappliedDifferences);
  }
}

void TkwPD8bitFont::ApplyDifferences(TkwPDDictionary& encodingDict) {
  // Checked before the flags change, so a dictionary without the array keeps its encoding name and
  // FHasEncoding.
  if (dynamic_cast<const TkwPDArray*>(encodingDict.LookUp("Differences")) == nullptr) return;
  FHasEncoding = FHasDifferences = true;
  SetEncodingName("CustomEncoding");
  ReadDifferences(encodingDict, FEncoding);
}

// A number sets the code and each name after it takes the next one: [65 /alpha /beta 200 /gamma]
// names 65 alpha, 66 beta and 200 gamma. Names before the first number start at 0.
void TkwPD8bitFont::ReadDifferences(TkwPDDictionary& encodingDict, TkwEncodingArray& names) {
  const auto* differences = dynamic_cast<const TkwPDArray*>(encodingDict.LookUp("Differences"));
  if (differences == nullptr) return;
  // Wider than the integers in the array, so counting on from the largest one cannot overflow.
  long long code = 0;
  for (int i = 0; i < differences->GetLength(); ++i) {
    const TkwPDBaseObject* item = differences->Get(i);
    if (const auto* number = dynamic_cast<const TkwPDInteger*>(item)) {
      code = number->GetValue();
    } else if (item != nullptr && item->IsName()) {
      // A name outside 0 to 255 is dropped but still counted: after -1 the first name is lost and
      // the second lands on 0.
      if (code >= 0 && code <= 255) names[static_cast<std::size_t>(code)] = AnsiString(NameValue(item));
      ++code;
    }
  }
}

// Fills the empty entries of FEncoding from an embedded Type 1 or CFF program. Names already there
// win, so /Differences keep their effect.
void TkwPD8bitFont::ReadBuiltInEncoding() {
  if (FBuiltInEncodingRead) return;
  // Set before the work, so a program that is missing or fails to parse is not tried again for
  // every nameless byte.
  FBuiltInEncodingRead = true;
  const TkwPDFontType type = GetFontType();
  if ((type != TkwPDFontType::Type1 && type != TkwPDFontType::Type1C) || GetEmbededFontIndRef() == nullptr) return;
  // A named base encoding replaces the program's own.
  auto* dict = dynamic_cast<TkwPDDictionary*>(GetBaseObject());
  // An encoding dictionary without a known /BaseEncoding passes this test: its differences then
  // apply on top of the program's own encoding.
  TkwPDBaseObject* encoding = dict != nullptr ? dict->LookUp("Encoding") : nullptr;
  if (encoding != nullptr && (encoding->IsName() || (encoding->IsDict() && NamedEncoding(NameValue(
                                  static_cast<TkwPDDictionary*>(encoding)->LookUp("BaseEncoding"))) != nullptr)))
    return;
  Stream* program = GetEmbeddedFontStream();
  if (program == nullptr) return;
  // A program the readers cannot parse names nothing.
  try {
    program->SetPosition(0);
    if (type == TkwPDFontType::Type1) {
      TkwType1pfbHandler reader;
      if (!reader.Check(*program)) return;
      for (int code = 0; code < 256; ++code) {
        std::string name = reader.GetGlyphName(code);
        if (name.empty()) continue;
        // Tells that the program names at least one code, even when FEncoding already holds a name
        // for it.
        FBuiltInEncodingKnown = true;
        if (FEncoding[static_cast<std::size_t>(code)].empty()) FEncoding[static_cast<std::size_t>(code)] = std::move(name);
      }
    } else {
      TkwType1CFFHandler reader;
      if (!reader.Check(*program) || reader.GetFonts().empty()) return;
      const TkwCFFDataLayout& font = *reader.GetFonts().front();
      if (font.GetCharset() == nullptr || font.GetEncoding() == nullptr) return;
      FBuiltInEncodingKnown = true;
      for (int code = 0; code < 256; ++code) {
        if (!FEncoding[static_cast<std::size_t>(code)].empty()) continue;
        // A CFF encoding maps the code to a string identifier, which the charset turns into a
        // name; codes without a glyph come out as ".notdef" and stay empty.
        const std::string name = font.GetCharset()->GetName(font.GetEncoding()->GetSID(code));
        if (name != ".notdef") FEncoding[static_cast<std::size_t>(code)] = name;
      }
    }
  } catch (const std::exception&) {
  }
  // An exception ends up here as well, so the stream is back at its start for the next reader.
  program->SetPosition(0);
}

void TkwPD8bitFont::ReadWidths(TkwPDDictionary& dict, const TkwBuiltInFont* metrics) {
  // Codes outside the range of /Widths, and elements that are no numbers, keep this value.
  FWidths.fill(GetMissingWidth() * 0.001);
  int firstChar = IntegerOr(dict, "FirstChar", 0);
  if (firstChar < 0 || firstChar > 255) firstChar = 0;
  const auto* widths = dynamic_cast<const TkwPDArray*>(dict.LookUp("Widths"));
  // Without /LastChar the array says where the range ends.
  const int arrayEnd = widths != nullptr ? firstChar + widths->GetLength() - 1 : 0;
  // With /FirstChar 32 and 95 widths the array ends at 32 + 95 - 1 = 126, which is then the last
  // character.
  int lastChar = IntegerOr(dict, "LastChar", std::min(arrayEnd, 255));
  if (lastChar < 0 || lastChar > 255) lastChar = 255;
  // Type 3 widths stay in glyph space, and the code that shows text multiplies them by the font
  // matrix; the others are thousandths of text space.
  const double scale = GetFontType() == TkwPDFontType::Type3 ? 1.0 : 0.001;
  if (widths != nullptr) {
    // Fixed pitch is assumed, then cleared by the first width that differs from that of the first
    // character: 600, 600, 600 keeps the flag, 600, 250 loses it.
    int flags = GetFlags() | kFlagFixedPitch;
    // A /LastChar beyond the array must not read past its end; for an empty array the loop does
    // not run at all.
    lastChar = std::min(lastChar, arrayEnd);
    for (int c = firstChar; c <= lastChar; ++c) {
      const TkwPDBaseObject* item = widths->Get(c - firstChar);
      if (item == nullptr || !item->IsNumber()) continue;
      FWidths[static_cast<std::size_t>(c)] = PDNumberValue(item) * scale;
      if (FWidths[static_cast<std::size_t>(c)] != FWidths[static_cast<std::size_t>(firstChar)])
        flags &= ~kFlagFixedPitch;
    }
    SetFlags(flags);
  } else if (metrics != nullptr) {
    WidthsFromMetrics(*metrics);
  } else {
    // With neither widths nor metrics, the standard face closest in pitch, serifs, weight and
    // slant lends its widths.
    const std::unique_ptr<TkwBuiltInFont> chosen = TkwBuiltInFont::MakeBuiltInFont(
        FaceByFlags(IsFixedWidth(), IsSerif(), IsBold(), IsItalic()));
    if (chosen != nullptr) WidthsFromMetrics(*chosen);
  }
}

void TkwPD8bitFont::WidthsFromMetrics(const TkwBuiltInFont& metrics) {
  // Widths go by glyph name, so FEncoding must be final when this runs.
  for (std::size_t c = 0; c < FWidths.size(); ++c) FWidths[c] = metrics.GetWidth(FEncoding[c]) * 0.001;
}

// Decodes the byte at index, which counts from 1, and returns 1, or 0 when index lies outside str.
// The outputs are reset first, and processed is 1 in both cases, so a caller's loop moves on. Only
// dx is filled in: simple fonts advance horizontally.
int TkwPD8bitFont::GetNextChar(std::u16string_view str, int index, int& processed, std::uint16_t& code,
                               AnsiString& charName, double& dx, double& dy, double& ox, double& oy) {
  code = 0;
  charName.clear();
  dx = dy = ox = oy = 0.0;
  processed = 1;
  if (index < 1 || static_cast<std::size_t>(index) > str.size()) return 0;
  const std::uint8_t b = static_cast<std::uint8_t>(str[static_cast<std::size_t>(index) - 1] & 0xFF);
  // A reference, not a copy: a name that ReadBuiltInEncoding puts into this entry below is seen
  // through it.
  const AnsiString& glyph = FEncoding[b];
  const TkwPDFontType type = GetFontType();
  const bool named = type == TkwPDFontType::Type1 || type == TkwPDFontType::Type1C || type == TkwPDFontType::Type1COT;
  if (named && FEncoding[b].empty()) ReadBuiltInEncoding();
  // Only the Type 1 kinds hand on a glyph name; for the others charName stays empty and the code
  // alone tells the glyph.
  if (named && !(IsSymbolic() && glyph.empty())) charName = glyph;
  // A byte's code follows from the font's name, flags and encoding alone: worked out once per byte.
  if (FCodes.Name != GetName() || FCodes.Flags != GetFlags()) {
    FCodes.Name = GetName();
    FCodes.Flags = GetFlags();
    FCodes.Known.reset();
  }
  if (FCodes.Known[b]) {
    code = FCodes.Code[b];
  } else {
    code = CodeOfByte(b);
    FCodes.Code[b] = code;
    FCodes.Known[b] = true;
  }
  dx = FWidths[b];
  return 1;
}

// Gives a Unicode value where glyph names can be relied on and the plain byte, or a Symbol code,
// where they cannot.
std::uint16_t TkwPD8bitFont::CodeOfByte(std::uint8_t b) const {
  const AnsiString& glyph = FEncoding[b];
  const bool symbolName = Contains(GetName(), "Symbol");
  const bool zapf = Contains(GetName(), "ZapfDingbats");
  std::uint16_t code = 0;
  switch (GetFontType()) {
    case TkwPDFontType::Type1:
    case TkwPDFontType::Type1C:
    case TkwPDFontType::Type1COT:
      if (IsSymbolic() && glyph.empty()) code = b;
      // Here 0 means undecided. A Symbol font without differences uses the byte itself, since its
      // codes are already those of the Symbol encoding.
      if (code == 0) code = symbolName && !FHasDifferences ? b : GlyphNameToUnicode(glyph, zapf);
      // Without an embedded program the glyphs come from a Symbol font elsewhere, which is
      // addressed by its own codes; a value with no such code falls back to the byte.
      if (symbolName && GetEmbeddingType() == TkwPDFFontEmbeddingType::etNone) {
        const std::uint16_t symbolCode = UnicodeToSymbolCode(code);
        code = symbolCode != 0 ? symbolCode : b;
      }
      break;
    default:
      // With WinAnsiEncoding, byte 128 is "Euro" and gives U+20AC; in a symbolic font, or one
      // without an encoding, it stays 128.
      code = FHasEncoding && !IsSymbolic() && !symbolName ? GlyphNameToUnicode(glyph, zapf) : b;
      break;
  }
  return code;
}

// Reads the font anew over the same base object, which both fonts then share; anything else set on
// this one after construction is not carried over.
std::unique_ptr<TkwPD8bitFont> TkwPD8bitFont::Clone() const {
  return std::make_unique<TkwPD8bitFont>(GetParentDoc(), GetParentElement(), GetBaseObject(), GetTag(), GetName(),
                                         GetFontType());
}

// ---- New fonts

TkwPD8bitFont::TkwPD8bitFont(TkwObject* parentDoc, TkwPDElement* parentElement, const pdf::TkwFont& description)
    : TkwPDFont(AnsiString(), AnsiString()) {
  // Indexed by the value of TkwFontEncoding, so the order here must follow that of the
  // enumeration.
  static constexpr const char* kEncodingNames[] = {"WinAnsiEncoding", "MacRomanEncoding", "MacExpertEncoding",
                                                   "StandardEncoding", "PDFDocEncoding"};
  SetParentDoc(parentDoc);
  SetParentElement(parentElement);
  SetFontType(TkwPDFontType::TrueType);
  // Comes before the assignments below, so the description's name and the flags set here have the
  // last word.
  TakeFontProgram(description);
  FFontEncoding = kEncodingNames[static_cast<int>(description.GetEncoding())];
  const AnsiString& name = description.GetName();
  SetName(name);
  SetBaseFont(name);
  SetFlags(kFlagNonsymbolic);
  // Leaves the character range empty until the name turns out to be a standard one.
  FLastCharCode = -1;
  // A standard face becomes a Type 1 font that takes everything from the built-in metrics.
  if (const std::unique_ptr<TkwBuiltInFont> metrics = TkwBuiltInFont::MakeBuiltInFont(name)) {
    SetFontType(TkwPDFontType::Type1);
    FStandardName = name;
    FEncoding = metrics->GetDefaultBaseEnc();
    // Kept in thousandths, unlike in the constructor that reads a dictionary, which scales the
    // same values by 0.001.
    SetFontBox(metrics->GetBBox());
    SetAscent(metrics->GetAscent());
    SetDescent(metrics->GetDescent());
    FFirstCharCode = 32;
    FLastCharCode = 255;
    // Courier gets 1 + 32 = 33 and Times 2 + 32 = 34; the symbol faces drop the nonsymbolic bit,
    // since the two exclude each other, and Helvetica keeps the 32 set above.
    if (name.starts_with("Courier")) SetFlags(kFlagFixedPitch | kFlagNonsymbolic);
    else if (name.starts_with("Times")) SetFlags(kFlagSerif | kFlagNonsymbolic);
    else if (name == "Symbol" || name == "ZapfDingbats") SetFlags(kFlagSymbolic);
  }
}

// Does nothing for a font that already has a base object, so a second call adds no second
// dictionary, nor for one whose document has no store.
void TkwPD8bitFont::CreateFontDict() {
  auto* doc = dynamic_cast<TkwPDFDocumentHandler*>(GetParentDoc());
  if (GetBaseObject() != nullptr || doc == nullptr || doc->GetBaseDoc() == nullptr) return;
  TkwPDBaseDoc* store = doc->GetBaseDoc();

  // Added before the font dictionary, because /FontDescriptor refers to it by object number.
  const std::uint32_t descriptorNumber = AddNewObject(*doc, NewFontDescriptor(*doc, FStemV));

  const bool trueType = GetFontType() == TkwPDFontType::TrueType;
  auto font = std::make_unique<TkwPDDictionary>(store);
  font->Add("Type", std::make_unique<TkwPDName>("Font"));
  font->Add("Subtype", std::make_unique<TkwPDName>(trueType ? "TrueType" : "Type1"));
  if (!GetTag().empty()) font->Add("Name", std::make_unique<TkwPDName>(GetTag()));
  font->Add("BaseFont", std::make_unique<TkwPDName>(GetName()));
  font->Add("Encoding", std::make_unique<TkwPDName>(FFontEncoding));
  // A font without a known character range gets its widths from its program.
  if (FFirstCharCode <= FLastCharCode) {
    font->Add("FirstChar", std::make_unique<TkwPDInteger>(FFirstCharCode));
    font->Add("LastChar", std::make_unique<TkwPDInteger>(FLastCharCode));
    // A Type 1 font made here is a standard face, whose widths PDF viewers know by themselves.
    if (trueType) {
      auto widths = std::make_unique<TkwPDArray>(store);
      for (int c = FFirstCharCode; c <= FLastCharCode; ++c)
        widths->Add(std::make_unique<TkwPDReal>(FCharWidths[static_cast<std::size_t>(c)]));
      font->Add("Widths", std::move(widths));
    }
  }
  if (trueType) font->Add("FontDescriptor", std::make_unique<TkwPDIndirectRef>(descriptorNumber, 0));
  // The pointer is taken before the document takes over the dictionary; from then on the font
  // refers to it without owning it.
  TkwPDDictionary* fontDict = font.get();
  AddNewObject(*doc, std::move(font));
  SetBaseObject(fontDict);
}

// PDF keeps TrueType programs under /FontFile2.
void TkwPD8bitFont::EmbedFontFile(TkwPDDictionary& fdDict, Stream& stream) { AddFontFile2(fdDict, stream); }

}  // namespace kw
