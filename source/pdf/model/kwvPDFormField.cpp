/*
 * Reads and writes the entries of interactive form fields and parses the default appearance
 * strings that give their font, size and colour. MakeFormField chooses the class from the field
 * type and flags, looking up the /Parent chain where a widget lacks an entry. Getters refresh a
 * kept member from the dictionary and return it, so an absent or unusable entry answers with the
 * last known value. Setters update the member and, where a dictionary exists, the entry; many then
 * call Changed, which asks for new appearances through the document's form dictionary. Border and
 * background colours live one level deeper, in /MK.
 */
#include "kwvPDFormField.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "Numbers.h"
#include "kwClasses.h"
#include "kwvFont.h"
#include "kwvPDArray.h"
#include "kwvPDBaseDoc.h"
#include "kwvPDBoolean.h"
#include "kwvPDCatalog.h"
#include "kwvPDDictionary.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDInteger.h"
#include "kwvPDLexer.h"
#include "kwvPDModelUtils.h"
#include "kwvPDName.h"
#include "kwvPDSignatureField.h"
#include "kwvPDParser.h"
#include "kwvPDReal.h"
#include "kwvPDString.h"
#include "kwvPDTextString.h"
#include "kwvPDUtils.h"

namespace kw {
namespace {

// The lowest bit of /Ff.
constexpr int kReadOnlyBit = 0x1;
// Field trees of real forms are a few levels deep; a longer /Parent chain is damage.
constexpr int kMaxParentChain = 64;
// Only these keys are searched for in the ancestors. /T and /TU are not among them, so a parent's
// name is never taken for the field's own.
constexpr std::string_view kInheritedKeys[] = {"FT", "Ff", "V", "DV", "DA", "Q", "Opt", "MaxLen"};

// Objects taken from one default appearance string; the string is short, so a larger count means garbage.
constexpr int kMaxDAObjects = 4096;

// Takes a real or an integer. Any other object leaves out as it was, which lets ReadMKColor keep
// an earlier colour component.
bool ReadNumber(const TkwPDBaseObject* value, double& out) noexcept {
  if (const auto* real = dynamic_cast<const TkwPDReal*>(value)) {
    out = static_cast<double>(real->GetValue());
    return std::isfinite(out);
  }
  if (const auto* integer = dynamic_cast<const TkwPDInteger*>(value)) {
    out = integer->GetValue();
    return true;
  }
  return false;
}

// A name as it is, a string decoded to UTF-8; false (out untouched) for anything else.
bool ReadText(const TkwPDBaseObject* value, AnsiString& out) {
  if (const auto* name = dynamic_cast<const TkwPDName*>(value)) {
    out = name->GetValue();
    return true;
  }
  if (value != nullptr && value->IsString()) {
    out = PDFStringToUTF8(value);
    return true;
  }
  return false;
}

// Name and style from a font name: up to the first "," or "-"; "Bold" and "Italic" anywhere set the style.
void ApplyFontName(pdf::TkwFont& font, std::string_view text) {
  // "Arial-BoldItalic" gives the name "Arial" with both styles; without a separator the whole text
  // is the name.
  font.SetName(AnsiString(text.substr(0, text.find_first_of(",-"))));
  // Starts from the font's present style and only adds to it, so a second call on the same font
  // keeps what the first one set.
  TkwFontStyles style = font.GetStyle();
  if (text.find("Bold") != std::string_view::npos) style.Include(TkwFontStyle::fsBold);
  if (text.find("Italic") != std::string_view::npos) style.Include(TkwFontStyle::fsItalic);
  font.SetStyle(style);
}

// Gives at least one token, even for empty text, so ParseDA may call front() unchecked. Two spaces
// in a row give an empty token between them: "a  b" splits into "a", "" and "b".
std::vector<std::string_view> SplitAtSpaces(std::string_view text) {
  std::vector<std::string_view> tokens;
  for (std::size_t start = 0;;) {
    const std::size_t space = text.find(' ', start);
    tokens.push_back(text.substr(start, space == std::string_view::npos ? std::string_view::npos : space - start));
    if (space == std::string_view::npos) return tokens;
    start = space + 1;
  }
}

// The default appearance read as objects: a font name found in fontDict with a /BaseFont names the font;
// "Tf" takes the number before it as the size, when its font was found.
void ApplyDAObjects(pdf::TkwFont& font, std::string_view da, TkwPDDictionary* fontDict) {
  // The parser works on the string alone, without a document. The loop ends at the end of the data
  // or at the object limit, whichever comes first.
  TkwPDParser parser(nullptr, std::make_unique<TkwPDLexer>(MakeMemoryStreamData(da), true), false);
  std::unique_ptr<TkwPDBaseObject> previous;
  bool fontFound = false;
  for (int count = 0; count < kMaxDAObjects; ++count) {
    std::unique_ptr<TkwPDBaseObject> object = parser.GetObject("", TkwCryptAlgorithm::cryptRC4, 0, 0, 0);
    if (object->IsEOF()) return;
    if (const auto* name = dynamic_cast<const TkwPDName*>(object.get()); name != nullptr && fontDict != nullptr) {
      auto* entry = dynamic_cast<TkwPDDictionary*>(fontDict->LookUp(name->GetValue()));
      const auto* baseFont = entry != nullptr ? dynamic_cast<const TkwPDName*>(entry->LookUp("BaseFont")) : nullptr;
      // Each name decides anew, so a "Tf" after a name that fontDict does not resolve leaves the
      // size alone. With no fontDict this stays false and the whole pass changes nothing.
      fontFound = baseFont != nullptr;
      if (fontFound) ApplyFontName(font, baseFont->GetValue());
    } else if (object->IsCommand("Tf") && fontFound) {
      // previous is the object directly before "Tf": in "/Helv 12 Tf" it is the integer 12. A real
      // size is rounded, as the font takes whole sizes.
      if (const auto* integer = dynamic_cast<const TkwPDInteger*>(previous.get()))
        font.SetSize(integer->GetValue());
      else if (double size = 0; ReadNumber(previous.get(), size))
        font.SetSize(RoundInt(size));
    }
    // Must come last, since object is empty after the move.
    previous = std::move(object);
  }
}

}  // namespace

TkwPDBaseObject* InheritedFieldEntry(TkwPDDictionary* dict, std::string_view key) {
  if (dict == nullptr) return nullptr;
  // The field's own entry wins over its ancestors, even when its type is not what the caller
  // expects.
  if (TkwPDBaseObject* own = dict->LookUp(key)) return own;
  if (std::find(std::begin(kInheritedKeys), std::end(kInheritedKeys), key) == std::end(kInheritedKeys)) return nullptr;
  // Dictionaries already visited, so a /Parent chain that leads back to one of them ends the
  // search instead of circling until the depth limit.
  std::vector<const TkwPDDictionary*> seen{dict};
  for (int depth = 0; depth < kMaxParentChain; ++depth) {
    dict = dynamic_cast<TkwPDDictionary*>(dict->LookUp("Parent"));
    if (dict == nullptr || std::find(seen.begin(), seen.end(), dict) != seen.end()) return nullptr;
    if (TkwPDBaseObject* value = dict->LookUp(key)) return value;
    seen.push_back(dict);
  }
  return nullptr;
}

// Works in two passes over the same string: the first takes name and size from the plain text, the
// second looks the font name up in fontDict and may replace both.
std::unique_ptr<pdf::TkwFont> ParseDA(std::string_view da, TkwPDBaseObject* fontDict) {
  auto font = std::make_unique<pdf::TkwFont>();
  const std::vector<std::string_view> tokens = SplitAtSpaces(da);
  AnsiString first(tokens.front());
  for (char& c : first)
    if (c == '/') c = ' ';
  if (!first.empty()) ApplyFontName(*font, first);
  // Starts at 1 because the size is the token before "Tf".
  for (std::size_t i = 1; i < tokens.size(); ++i) {
    if (tokens[i] != "Tf") continue;
    const std::string_view number = tokens[i - 1];
    double size = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), size);
    // The whole token must be a finite number: "12" passes, while "12pt" or the empty token left
    // by a doubled space is skipped.
    if (error != std::errc() || end != number.data() + number.size() || !std::isfinite(size)) continue;
    const int rounded = RoundInt(size);
    // In this pass a size that rounds to 0 becomes 8.
    font->SetSize(rounded == 0 ? 8 : rounded);
  }
  // Runs last so that the /BaseFont of a resolved font overrides the name taken from the text.
  ApplyDAObjects(*font, da, dynamic_cast<TkwPDDictionary*>(fontDict));
  return font;
}

double DAFontSize(std::string_view da) {
  // -1 means that no usable size was found, which keeps it apart from an explicit 0. The last
  // valid "Tf" wins: "/Helv 9.5 Tf 0 g" gives 9.5.
  double size = -1;
  std::string_view previous;
  for (std::size_t i = 0; i < da.size();) {
    // The six white-space characters of PDF, so unlike SplitAtSpaces this also separates tokens at
    // tabs, line ends and null bytes.
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0'; };
    while (i < da.size() && isSpace(da[i])) ++i;
    const std::size_t start = i;
    while (i < da.size() && !isSpace(da[i])) ++i;
    const std::string_view token = da.substr(start, i - start);
    if (token == "Tf") {
      double value = 0;
      const auto [end, error] = std::from_chars(previous.data(), previous.data() + previous.size(), value);
      // A negative or unreadable number is passed over and leaves the size found before it.
      if (!previous.empty() && error == std::errc() && end == previous.data() + previous.size() &&
          std::isfinite(value) && value >= 0)
        size = value;
    }
    // White space at the end of the string yields an empty token, which must not replace the last
    // real one.
    if (!token.empty()) previous = token;
  }
  return size;
}

// Finds the fill colour the string sets and converts it to 8-bit RGB. The outputs are written only
// when a complete colour operator is found, so on false they hold what the caller put there.
bool DAFillColor(std::string_view da, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue) {
  std::vector<std::string_view> tokens;
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0'; };
  for (std::size_t i = 0; i < da.size();) {
    while (i < da.size() && isSpace(da[i])) ++i;
    const std::size_t start = i;
    while (i < da.size() && !isSpace(da[i])) ++i;
    if (i > start) tokens.push_back(da.substr(start, i - start));
  }
  const auto component = [](std::string_view token, double& value) {
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (error != std::errc() || end != token.data() + token.size() || !std::isfinite(value)) return false;
    // Out-of-range components are pulled into 0 to 1, which keeps the later conversion to a byte
    // within 0 to 255.
    value = std::clamp(value, 0.0, 1.0);
    return true;
  };
  const auto byte = [](double value) { return static_cast<std::uint8_t>(std::nearbyint(value * 255)); };
  bool found = false;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    // The number of operands each fill operator takes. The comparison is case-sensitive, so the
    // stroke operators G, RG and K are ignored. An operator with too few tokens before it is
    // skipped.
    const std::size_t count = tokens[i] == "g" ? 1 : tokens[i] == "rg" ? 3 : tokens[i] == "k" ? 4 : 0;
    if (count == 0 || i < count) continue;
    double v[4] = {0, 0, 0, 0};
    bool numbers = true;
    // The operands stand directly before the operator: in "1 0 0 rg" the operator is token 3 and
    // the operands are tokens 0 to 2.
    for (std::size_t k = 0; k < count; ++k) numbers = numbers && component(tokens[i - count + k], v[k]);
    if (!numbers) continue;
    if (count == 1) {
      red = green = blue = byte(v[0]);
    } else if (count == 3) {
      red = byte(v[0]), green = byte(v[1]), blue = byte(v[2]);
    } else {
      // Each ink and black reduce the light in turn: "0 1 1 0 k" gives 255, 0, 0, and "0 0 0 0.5
      // k" gives 128 for all three.
      red = byte((1 - v[0]) * (1 - v[3])), green = byte((1 - v[1]) * (1 - v[3])), blue = byte((1 - v[2]) * (1 - v[3]));
    }
    // The loop goes on after a match, so the last valid colour in the string is the one returned.
    found = true;
  }
  return found;
}

// ---- the field

TkwPDFormField::TkwPDFormField() : FFont(std::make_unique<pdf::TkwFont>()) {
  SetAnnotType(TkwPDAnnotType::annotWidget);
}

TkwPDFormField::TkwPDFormField(TkwPDFDocumentHandler* parentDoc, TkwPDElement* parentElement,
                               TkwPDBaseObject* baseObject)
    : TkwPDAnnot(parentDoc, parentElement, baseObject), FFont(std::make_unique<pdf::TkwFont>()) {
  SetAnnotType(TkwPDAnnotType::annotWidget);
}

TkwPDFormField::~TkwPDFormField() = default;

std::unique_ptr<TkwPDFormField> TkwPDFormField::MakeFormField(TkwPDFDocumentHandler* parentDoc,
                                                              TkwPDElement* parentElement,
                                                              TkwPDBaseObject* baseObject,
                                                              const TkwFormFieldVals& record) {
  auto* dict = dynamic_cast<TkwPDDictionary*>(baseObject);
  // The type may come from an ancestor. A baseObject that is no dictionary ends here too, since
  // InheritedFieldEntry answers null for a null dictionary.
  const auto* type = dynamic_cast<const TkwPDName*>(InheritedFieldEntry(dict, "FT"));
  if (type == nullptr) return nullptr;
  const auto* ff = dynamic_cast<const TkwPDInteger*>(InheritedFieldEntry(dict, "Ff"));
  const int flags = ff != nullptr ? ff->GetValue() : 0;
  std::unique_ptr<TkwPDFormField> field;
  if (type->IsName("Btn")) {
    // -1 has every bit set and would pass as a push button, so it is excluded and gives a check
    // box. Bit 0x10000 marks a push button and is tested before 0x8000, the radio button.
    if (flags != -1 && (flags & 0x10000) != 0)
      field = std::make_unique<TkwPDFormPushButton>(parentDoc, parentElement, baseObject);
    else if (flags != -1 && (flags & 0x8000) != 0)
      field = std::make_unique<TkwPDFormRadioButton>(parentDoc, parentElement, baseObject);
    else
      field = std::make_unique<TkwPDFormCheckBox>(parentDoc, parentElement, baseObject);
  } else if (type->IsName("Tx")) {
    field = std::make_unique<TkwPDFormTextField>(parentDoc, parentElement, baseObject);
  } else if (type->IsName("Ch")) {
    // Bit 0x20000 marks a combo box; a choice field without it is a list box.
    if ((flags & 0x20000) != 0)
      field = std::make_unique<TkwPDFormComboBox>(parentDoc, parentElement, baseObject);
    else
      field = std::make_unique<TkwPDFormListBox>(parentDoc, parentElement, baseObject);
  } else if (type->IsName("Sig")) {
    field = std::make_unique<TkwPDSignatureField>(parentDoc, parentElement, baseObject);
  } else {
    return nullptr;
  }
  // Filled in after construction, so the constructors of the field classes cannot rely on the
  // flags or the record passed in here.
  field->FFlag = flags;
  field->FIsReadOnly = flags != -1 && (flags & kReadOnlyBit) != 0;
  field->FFieldRec = record;
  return field;
}

void TkwPDFormField::SetFont(std::unique_ptr<pdf::TkwFont> font) {
  // Null is ignored, so FFont, which both constructors create, is never empty.
  if (font != nullptr) FFont = std::move(font);
}

void TkwPDFormField::Changed() {
  // /NeedAppearances tells a viewer to build the field appearances itself instead of showing
  // stored ones. It is tested first so that an entry that is already true is not written again.
  if (!GetNeedAppearances()) SetNeedAppearances(true);
}

void TkwPDFormField::RemoveXFA() {
  if (TkwPDFDocumentHandler* doc = GetDocument(); doc != nullptr && doc->GetCatalog() != nullptr)
    doc->GetCatalog()->RemoveXFA();
}

void TkwPDFormField::WriteName(std::string_view key, std::string_view name) {
  if (TkwPDDictionary* dict = GetDictionary()) ReplaceEntry(*dict, key, std::make_unique<TkwPDName>(name));
}

void TkwPDFormField::WriteString(std::string_view key, const AnsiString& text) {
  if (TkwPDDictionary* dict = GetDictionary()) WriteTextString(*dict, key, text);
}

const AnsiString& TkwPDFormField::ReadEntryText(std::string_view key, AnsiString& kept) {
  // kept changes only when the entry is a name or a string. A missing entry, or an array in /V,
  // leaves the last value read or set.
  if (TkwPDDictionary* dict = GetDictionary()) ReadText(InheritedFieldEntry(dict, key), kept);
  return kept;
}

AnsiString TkwPDFormField::GetFieldName() { return ReadEntryText("T", FFieldName); }

void TkwPDFormField::SetFieldName(const AnsiString& value) {
  FFieldName = value;
  if (TkwPDDictionary* dict = GetDictionary())
    ReplaceEntry(*dict, "T", std::make_unique<TkwPDString>(StrToHex(UTF8ToPDFText(value)), true));
  Changed();
}

AnsiString TkwPDFormField::GetAltFieldName() { return ReadEntryText("TU", FAltFieldName); }

void TkwPDFormField::SetAltFieldName(const AnsiString& value) {
  FAltFieldName = value;
  WriteString("TU", value);
  Changed();
}

AnsiString TkwPDFormField::GetValue() { return ReadEntryText("V", FValue); }

void TkwPDFormField::SetValue(const AnsiString& value) {
  WriteString("V", value);
  // SetValueKept is the remainder without the dictionary write: it keeps the value, marks the
  // change and removes XFA.
  SetValueKept(value);
}

void TkwPDFormField::SetValueKept(const AnsiString& value) {
  FValue = value;
  Changed();
  // A form that also carries XFA would show the XFA data instead of what was written.
  RemoveXFA();
}

AnsiString TkwPDFormField::GetDefaultValue() { return ReadEntryText("DV", FDefaultValue); }

void TkwPDFormField::SetDefaultValue(const AnsiString& value) {
  FDefaultValue = value;
  WriteString("DV", value);
  Changed();
}

void TkwPDFormField::AddFlag(int bit, bool writeFf) {
  // FFlag may hold bits inherited from a parent. All of them are written, because an /Ff of the
  // field's own hides the parent's completely.
  FFlag |= bit;
  if (TkwPDDictionary* dict = GetDictionary(); dict != nullptr && writeFf)
    WriteEntryValue<TkwPDInteger>(*dict, "Ff", FFlag);
}

void TkwPDFormField::PutFlag(int bit, bool on) {
  if (on)
    AddFlag(bit, true);
  else if ((FFlag & bit) != 0) {
    // With FFlag 3, clearing bit 1 leaves 2. The entry is written only when the bit was set, so
    // clearing an absent bit does not create an /Ff.
    FFlag &= ~bit;
    if (TkwPDDictionary* dict = GetDictionary()) WriteEntryValue<TkwPDInteger>(*dict, "Ff", FFlag);
  }
}

void TkwPDFormField::SetIsReadOnly(bool value) {
  FIsReadOnly = value;
  // A field read as /Ff -1 keeps its flags; clearing the bit of a writable field writes nothing.
  if (IsBound() && FFlag != -1) PutFlag(kReadOnlyBit, value);
  Changed();
}

TkwFieldJustification TkwPDFormField::GetJustification() {
  // The range test must precede the cast, since /Q is defined for 0 to 2 only. Any other value
  // keeps the earlier justification.
  if (TkwPDDictionary* dict = GetDictionary())
    if (const auto* q = dynamic_cast<const TkwPDInteger*>(InheritedFieldEntry(dict, "Q")); q != nullptr && q->GetValue() >= 0 &&
                                                                               q->GetValue() <= 2)
      FJustification = static_cast<TkwFieldJustification>(q->GetValue());
  return FJustification;
}

void TkwPDFormField::SetJustification(TkwFieldJustification value) {
  FJustification = value;
  if (TkwPDDictionary* dict = GetDictionary()) WriteEntryValue<TkwPDInteger>(*dict, "Q", static_cast<int>(value));
  Changed();
}

// Finds the /MK dictionary, which holds the colours and rotation of the widget. With create set, a
// missing /MK, or an entry that is no dictionary, is replaced by a new empty one.
TkwPDDictionary* TkwPDFormField::AppearanceCharacteristics(bool create) {
  TkwPDDictionary* dict = GetDictionary();
  if (dict == nullptr) return nullptr;
  if (auto* mk = dynamic_cast<TkwPDDictionary*>(dict->LookUp("MK"))) return mk;
  if (!create) return nullptr;
  TkwPDFDocumentHandler* doc = GetDocument();
  auto mk = std::make_unique<TkwPDDictionary>(doc != nullptr ? doc->GetBaseDoc() : nullptr);
  // Taken before the move, because the field's dictionary owns the new object afterwards and mk is
  // null.
  TkwPDDictionary* made = mk.get();
  ReplaceEntry(*dict, "MK", std::move(mk));
  return made;
}

TkwPDColorValue TkwPDFormField::ReadMKColor(std::string_view key, TkwPDColorValue& kept) {
  TkwPDDictionary* mk = AppearanceCharacteristics(false);
  const auto* array = mk != nullptr ? dynamic_cast<const TkwPDArray*>(mk->LookUp(key)) : nullptr;
  if (array == nullptr) return kept;
  // At most four components are read, as many as the widest colour space here needs.
  const int count = std::min(array->GetLength(), 4);
  for (int i = 0; i < count; ++i) ReadNumber(array->Get(i), kept.Value[static_cast<std::size_t>(i)]);
  // The array's length alone tells the colour space. Any other length, including the empty array
  // of a transparent field, leaves the earlier one.
  if (array->GetLength() == 1) kept.ColorSpace = TkwPDColorSpaceType::DeviceGray;
  if (array->GetLength() == 3) kept.ColorSpace = TkwPDColorSpaceType::DeviceRGB;
  if (array->GetLength() == 4) kept.ColorSpace = TkwPDColorSpaceType::DeviceCMYK;
  return kept;
}

void TkwPDFormField::WriteMKColor(std::string_view key, const TkwPDColorValue& value) {
  TkwPDDictionary* mk = AppearanceCharacteristics(true);
  if (mk == nullptr) return;
  // An emptied array (a transparent field) takes a new colour like a missing one.
  if (auto* array = dynamic_cast<TkwPDArray*>(mk->LookUp(key)); array != nullptr && array->GetLength() > 0) {
    // An existing array is overwritten in place and keeps its length, from which ReadMKColor
    // derives the colour space.
    const int count = std::min(array->GetLength(), 4);
    for (int i = 0; i < count; ++i) {
      const double component = value.Value[static_cast<std::size_t>(i)];
      // A real is changed directly; an element of another type, such as an integer, is replaced by
      // a new real.
      if (auto* real = dynamic_cast<TkwPDReal*>(array->Get(i)))
        real->SetValue(component);
      else
        array->SetValue(std::make_unique<TkwPDReal>(component), i);
    }
    array->SetIsChanged(true);
    mk->SetIsChanged(true);
    return;
  }
  auto array = std::make_unique<TkwPDArray>(mk->GetParentDoc());
  // A new array gets three components, so it is read back as DeviceRGB.
  for (std::size_t i = 0; i < 3; ++i) array->Add(std::make_unique<TkwPDReal>(value.Value[i]));
  ReplaceEntry(*mk, key, std::move(array));
}

TkwPDColorValue TkwPDFormField::GetBorderColor() { return ReadMKColor("BC", FBorderColor); }

void TkwPDFormField::SetBorderColor(const TkwPDColorValue& value) {
  FBorderColor = value;
  WriteMKColor("BC", value);
}

TkwPDColorValue TkwPDFormField::GetBackGroundColor() { return ReadMKColor("BG", FBackGround); }

void TkwPDFormField::SetBackGroundColor(const TkwPDColorValue& value) {
  FBackGround = value;
  WriteMKColor("BG", value);
}

bool TkwPDFormField::GetTransparent() {
  // Without a bound object the member is the only source; otherwise it is worked out again from
  // /MK at each call.
  if (!IsBound()) return FTransparent;
  FTransparent = false;
  if (TkwPDDictionary* mk = AppearanceCharacteristics(false)) {
    const auto empty = [mk](std::string_view key) {
      const auto* array = dynamic_cast<const TkwPDArray*>(mk->LookUp(key));
      return array == nullptr || array->GetLength() == 0;
    };
    // Both colours must be missing or empty; a background or a border alone makes the field
    // opaque.
    FTransparent = empty("BG") && empty("BC");
  }
  return FTransparent;
}

void TkwPDFormField::SetTransparent(bool value) {
  FTransparent = value;
  if (value && IsBound()) {
    // Swaps the colours that are present for empty arrays and adds nothing where a key is absent.
    // GetTransparent reads an empty array as no colour, and WriteMKColor replaces it when a colour
    // is set again.
    const auto clear = [](TkwPDFormField& field) {
      if (TkwPDDictionary* mk = field.AppearanceCharacteristics(false))
        for (const std::string_view key : {"BG", "BC"})
          if (mk->LookupRefObj(key) != nullptr) ReplaceEntry(*mk, key, std::make_unique<TkwPDArray>(mk->GetParentDoc()));
    };
    clear(*this);
    // The items of a radio group have /MK dictionaries of their own, so each one is cleared as
    // well.
    if (auto* radio = dynamic_cast<TkwPDFormRadioButton*>(this))
      for (int i = 0; i < radio->GetItemCount(); ++i) clear(*radio->GetRadioItem(i));
  }
  Changed();
}

TkwPDFormFieldOrientation TkwPDFormField::GetOrientation() {
  if (!IsBound()) return FOrientation;
  TkwPDDictionary* mk = AppearanceCharacteristics(false);
  const auto* r = mk != nullptr ? dynamic_cast<const TkwPDInteger*>(mk->LookUp("R")) : nullptr;
  if (r == nullptr) {
    // Tells an absent /R, which means no rotation, from one that is present but no integer, which
    // keeps the earlier orientation.
    if (mk == nullptr || mk->LookupRefObj("R") == nullptr) FOrientation = TkwPDFormFieldOrientation::ffo0;
    return FOrientation;
  }
  switch (r->GetValue()) {
    case 0: FOrientation = TkwPDFormFieldOrientation::ffo0; break;
    case 90: FOrientation = TkwPDFormFieldOrientation::ffo90; break;
    case 180: FOrientation = TkwPDFormFieldOrientation::ffo180; break;
    case 270: FOrientation = TkwPDFormFieldOrientation::ffo270; break;
    // Only the four quarter turns are known; a value such as 45 leaves the orientation unchanged.
    default: break;
  }
  return FOrientation;
}

int TkwPDFormField::GetRotationAngle() {
  // Takes /R as any integer, where GetOrientation accepts just the four quarter turns.
  if (TkwPDDictionary* mk = AppearanceCharacteristics(false))
    if (const auto* r = dynamic_cast<const TkwPDInteger*>(mk->LookUp("R"))) FRotationAngle = r->GetValue();
  return FRotationAngle;
}

void TkwPDFormField::SetRotationAngle(int value) {
  // Compared before the assignment, as afterwards the two would be equal every time.
  if (value != FRotationAngle) SetChanged(true);
  FRotationAngle = value;
}

TkwAcroFieldPreferences TkwPDFormField::GetPreferences() {
  // -1 is left out because its set bits would turn on all three preferences. FFlag 3, for example,
  // adds read-only and required but not no-export.
  if (IsBound() && FFlag != -1) {
    if ((FFlag & 0x1) != 0) FPreferences.Include(TkwAcroFieldPreferencesType::afpdReadOnly);
    if ((FFlag & 0x2) != 0) FPreferences.Include(TkwAcroFieldPreferencesType::afpdRequired);
    if ((FFlag & 0x4) != 0) FPreferences.Include(TkwAcroFieldPreferencesType::afpdNoExport);
  }
  return FPreferences;
}

bool TkwPDFormField::GetNeedAppearances() {
  // The setting belongs to the whole document, in the catalog's form dictionary. A true found
  // there is remembered; a false or missing entry leaves the member as it is.
  if (TkwPDFDocumentHandler* doc = GetDocument(); IsBound() && doc != nullptr && doc->GetCatalog() != nullptr)
    if (TkwPDDictionary* acroForm = doc->GetCatalog()->GetAcroFormField())
      if (const auto* need = dynamic_cast<const TkwPDBoolean*>(acroForm->LookUp("NeedAppearances"));
          need != nullptr && need->GetValue())
        FNeedAppearences = true;
  return FNeedAppearences;
}

void TkwPDFormField::SetNeedAppearances(bool value) {
  FNeedAppearences = value;
  // The entry is written only into a form dictionary that already exists; otherwise just the
  // member holds the value.
  if (TkwPDFDocumentHandler* doc = GetDocument(); IsBound() && doc != nullptr && doc->GetCatalog() != nullptr)
    if (TkwPDDictionary* acroForm = doc->GetCatalog()->GetAcroFormField())
      ReplaceEntry(*acroForm, "NeedAppearances", std::make_unique<TkwPDBoolean>(value));
}

}  // namespace kw
