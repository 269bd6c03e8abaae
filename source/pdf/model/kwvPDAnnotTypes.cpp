/*
 * Maps the entries peculiar to each annotation subtype between PDF dictionaries and typed fields,
 * and picks the class for a /Subtype name. MakeSubtypeAnnot builds the bound element; a typical
 * getter then looks its entry up, copies a well-formed value into the kept field and answers that
 * field, so a malformed entry yields the last good value. Setters change the entry and then the
 * same field, which is all that happens without a dictionary. Intensity and leader lines are
 * looked up only while they hold -1, the file spec and the destination once behind a flag. Flipped
 * y values depend on the annotation's page.
 */
#include "kwvPDAnnotTypes.h"

#include <algorithm>
#include <array>
#include <optional>

#include "Streams.h"
#include "kwvFont.h"
#include "kwvPDAction.h"
#include "kwvPDArray.h"
#include "kwvPDDestination.h"
#include "kwvPDDictionary.h"
#include "kwvPDFileSpec.h"
#include "kwvPDInteger.h"
#include "kwvPDModelUtils.h"
#include "kwvPDName.h"
#include "kwvPDReal.h"
#include "kwvPDTextString.h"
#include "kwvPDUtils.h"
#include "kwvStream.h"

namespace kw {
namespace {

// /LE names in the order of TkwLineStyle.
constexpr std::array<std::string_view, 10> kLineStyleNames = {
    "Square", "Circle", "Diamond", "OpenArrow", "ClosedArrow", "None", "Butt", "ROpenArrow", "RClosedArrow", "Slash"};
// /Name of a file attachment in the order of TkwFileAttachmentIcon.
constexpr std::array<std::string_view, 4> kAttachmentIconNames = {"Graph", "PaperClip", "PushPin", "Tag"};
// /H of a link in the order of TkwLinkHighlightType.
constexpr std::array<std::string_view, 4> kHighlightNames = {"I", "O", "P", "N"};
// /IT of a free-text annotation in the order of TkwFreeTextIntent.
constexpr std::array<std::string_view, 3> kFreeTextIntentNames = {"FreeTextCallout", "FreeTextTypeWriter", ""};

// Accepts both number kinds, since a PDF writer may store 1 or 1.0 for the same value. A null
// pointer fails both casts and gives nullopt, so callers can pass the result of a lookup without
// testing it first.
std::optional<double> NumberOf(const TkwPDBaseObject* value) noexcept {
  if (const auto* real = dynamic_cast<const TkwPDReal*>(value)) return static_cast<double>(real->GetValue());
  if (const auto* integer = dynamic_cast<const TkwPDInteger*>(value)) return integer->GetValue();
  return std::nullopt;
}

// The index of the name object value in names; nullopt for anything else.
template <std::size_t N>
std::optional<std::size_t> NameIndex(const TkwPDBaseObject* value, const std::array<std::string_view, N>& names) {
  // A null value or another object kind fails the cast and falls through to nullopt. The index is
  // later cast to an enumeration, so the order of names is part of the contract.
  if (const auto* name = dynamic_cast<const TkwPDName*>(value))
    for (std::size_t i = 0; i < N; ++i)
      if (name->IsName(names[i])) return i;
  return std::nullopt;
}

// An array as a colour: DeviceRGB from elements 0 to 2, a missing or mistyped element keeping its component.
// Anything else leaves color alone.
void ReadColor(const TkwPDBaseObject* value, TkwPDColorValue& color) {
  // The colour space changes as soon as there is an array, whatever its length. Example: [0.5]
  // read over kept components 1, 1, 1 gives 0.5, 1, 1 in DeviceRGB.
  const auto* array = dynamic_cast<const TkwPDArray*>(value);
  if (array == nullptr) return;
  color.ColorSpace = TkwPDColorSpaceType::DeviceRGB;
  for (int i = 0; i < 3; ++i)
    if (const std::optional<double> component = NumberOf(array->Get(i)))
      color.Value[static_cast<std::size_t>(i)] = *component;
}

// An enumeration kept in kept and stored as the name at its place in names: the name under key, when it is one
// of them, gives the value; anything else leaves kept.
template <typename E, std::size_t N>
E ReadNameEntry(TkwPDDictionary* dict, std::string_view key, const std::array<std::string_view, N>& names, E& kept) {
  // Example: /H /P is found at index 2 of kHighlightNames and becomes lhPush. Reordering either
  // the table or the enumeration alone would silently change what is read and written.
  if (dict != nullptr)
    if (const std::optional<std::size_t> index = NameIndex(dict->LookUp(key), names)) kept = static_cast<E>(*index);
  return kept;
}

// Writes value's name under key (a name there takes it in place) and keeps value.
template <typename E, std::size_t N>
void WriteNameEntry(TkwPDDictionary* dict, std::string_view key, const std::array<std::string_view, N>& names,
                    E value, E& kept) {
  // The enumerator's number is used as an index without a check, so names needs an element for
  // every enumerator of E.
  if (dict != nullptr) WriteEntryValue<TkwPDName>(*dict, key, names[static_cast<std::size_t>(value)]);
  kept = value;
}

// The array may be an object of its own or sit directly inside owner. Flagging both covers either
// case; with only one flagged, an edit could be missed when changes are saved.
void MarkChanged(TkwPDArray& array, TkwPDDictionary& owner) {
  array.SetIsChanged(true);
  owner.SetIsChanged(true);
}

// A real element takes value in place; anything else at index (or the end, when index is the length) is
// replaced by a real. An index past the end writes nothing.
void WriteRealAt(TkwPDArray& array, int index, double value) {
  // An integer element fails this cast and is therefore replaced by a real, so a fraction written
  // over it is not cut off.
  if (auto* real = dynamic_cast<TkwPDReal*>(array.Get(index)))
    real->SetValue(value);
  else if (index <= array.GetLength())
    array.SetValue(std::make_unique<TkwPDReal>(value), index);
}

// The counterpart of WriteRealAt for names: a name takes the text in place, another object or the
// end of the array gets a new name, and an index beyond the end writes nothing.
void WriteNameAt(TkwPDArray& array, int index, std::string_view value) {
  if (auto* name = dynamic_cast<TkwPDName*>(array.Get(index)))
    name->SetValue(value);
  else if (index <= array.GetLength())
    array.SetValue(std::make_unique<TkwPDName>(value), index);
}

std::unique_ptr<TkwPDArray> NewArray(TkwPDParentDoc* store) { return std::make_unique<TkwPDArray>(store); }

// The comma goes before every item but the first, so there is no trailing one and an empty list
// gives an empty text. SplitCommaText takes the result apart again.
AnsiString JoinWithCommas(const std::vector<AnsiString>& items) {
  AnsiString text;
  for (std::size_t i = 0; i < items.size(); ++i) text += (i > 0 ? "," : "") + items[i];
  return text;
}

// Entries separated by commas or blanks; empty entries are dropped.
std::vector<AnsiString> SplitCommaText(std::string_view text) {
  // Example: "1, 2,,3" gives 1, 2 and 3. The blank after the first comma and the second of the two
  // commas each end an empty entry, which is dropped.
  std::vector<AnsiString> items;
  AnsiString item;
  for (const char c : text) {
    if (c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (!item.empty()) items.push_back(std::move(item));
      // After the move the string's content is unspecified, so it is cleared before the next entry
      // is collected.
      item.clear();
    } else {
      item += c;
    }
  }
  // The last entry usually has no separator after it and would be lost without this step.
  if (!item.empty()) items.push_back(std::move(item));
  return items;
}

}  // namespace

// ---- what the drawn shapes share

namespace {

// The interior colour of a new, unbound shape until SetInteriorColor replaces the whole value,
// colour space included.
constexpr TkwPDColorValue kUnboundInterior{TkwPDColorSpaceType::Transparent, {1.0, 1.0, 1.0, 0.0}};

}  // namespace

// Intensity starts at 0 rather than at the member's default of -1, so GetIntensity answers it at
// once and does not look for a border effect.
TkwPDGeometryAnnot::TkwPDGeometryAnnot(TkwPDAnnotType type, bool effectOpacity)
    : FInteriorColor(kUnboundInterior), FIntensity(0), FEffectOpacity(effectOpacity) {
  SetAnnotType(type);
}

// Leaves FIntensity at its default of -1, which makes the first GetIntensity read the dictionary.
// effectOpacity is kept for SetIntensity, which uses it when it has to make a border effect.
TkwPDGeometryAnnot::TkwPDGeometryAnnot(TkwPDAnnotType type, bool effectOpacity, TkwPDFDocumentHandler* parentDoc,
                                       TkwPDElement* parentElement, TkwPDBaseObject* baseObject)
    : TkwPDSubtypeAnnot(parentDoc, parentElement, baseObject), FEffectOpacity(effectOpacity) {
  SetAnnotType(type);
}

TkwPDColorValue TkwPDGeometryAnnot::GetInteriorColor() {
  if (TkwPDDictionary* dict = GetDictionary()) ReadColor(dict->LookUp("IC"), FInteriorColor);
  return FInteriorColor;
}

void TkwPDGeometryAnnot::SetInteriorColor(const TkwPDColorValue& value) {
  if (TkwPDDictionary* dict = GetDictionary()) {
    // An existing array is edited rather than replaced, so elements after the third survive.
    // Without an array, a new one of three reals is put under the key.
    if (auto* color = dynamic_cast<TkwPDArray*>(dict->LookUp("IC"))) {
      // Capping the index at the length lets a short array grow by one element at a time. Example:
      // with one element, component 0 overwrites it, and components 1 and 2 are appended at
      // indexes 1 and 2.
      for (int i = 0; i < 3; ++i)
        WriteRealAt(*color, std::min(i, color->GetLength()), value.Value[static_cast<std::size_t>(i)]);
      MarkChanged(*color, *dict);
    } else {
      auto made = NewArray(dict->GetParentDoc());
      for (int i = 0; i < 3; ++i) made->Add(std::make_unique<TkwPDReal>(value.Value[static_cast<std::size_t>(i)]));
      ReplaceEntry(*dict, "IC", std::move(made));
    }
  }
  FInteriorColor = value;
}

// With create false this is a pure lookup for the getters. With create true the caller is about to
// write, so the annotation's dictionary is flagged even when the effect already exists, because
// the effect may be stored directly inside it. The result is null for an unbound element in both
// modes.
TkwPDDictionary* TkwPDGeometryAnnot::BorderEffect(bool create) {
  TkwPDDictionary* dict = GetDictionary();
  if (dict == nullptr) return nullptr;
  if (auto* effect = dynamic_cast<TkwPDDictionary*>(dict->LookUp("BE"))) {
    if (create) dict->SetIsChanged(true);
    return effect;
  }
  if (!create) return nullptr;
  auto effect = std::make_unique<TkwPDDictionary>(dict->GetParentDoc());
  // The plain pointer has to be taken before the move, which leaves effect empty; from then on the
  // annotation's dictionary holds the object.
  TkwPDDictionary* made = effect.get();
  ReplaceEntry(*dict, "BE", std::move(effect));
  return made;
}

// A number read once is answered from then on without a lookup. When /I is missing or no number,
// the kept value stays -1, which is also the answer, and the next call looks again.
double TkwPDGeometryAnnot::GetIntensity() {
  if (FIntensity == -1)
    if (TkwPDDictionary* effect = BorderEffect(false)) FIntensity = NumberOf(effect->LookUp("I")).value_or(FIntensity);
  return FIntensity;
}

void TkwPDGeometryAnnot::SetIntensity(double value) {
  // Has to be determined before BorderEffect(true), after which the entry exists either way. It
  // keeps /CA from being added to an effect that was already in the document.
  const bool made = BorderEffect(false) == nullptr;
  if (TkwPDDictionary* effect = BorderEffect(true)) {
    WriteEntryValue<TkwPDReal>(*effect, "I", static_cast<long double>(value));
    if (made && FEffectOpacity) effect->Add("CA", std::make_unique<TkwPDReal>(0.0));
  }
  FIntensity = value;
}

// Unlike the intensity, the style is looked up on every call. Names other than C and S leave the
// last known answer.
bool TkwPDGeometryAnnot::GetIsCloudy() {
  if (TkwPDDictionary* effect = BorderEffect(false))
    if (const auto* style = dynamic_cast<const TkwPDName*>(effect->LookUp("S"))) {
      if (style->IsName("C")) FIsCloudy = true;
      if (style->IsName("S")) FIsCloudy = false;
    }
  return FIsCloudy;
}

void TkwPDGeometryAnnot::SetIsCloudy(bool value) {
  if (TkwPDDictionary* effect = BorderEffect(true))
    WriteEntryValue<TkwPDName>(*effect, "S", std::string_view(value ? "C" : "S"));
  FIsCloudy = value;
}

// A missing /LE, an element that is not a name and a name outside the table all leave kept as it
// is. kept is the field belonging to index, passed in by the inline getters for the beginning and
// the end of the line.
TkwLineStyle TkwPDGeometryAnnot::ReadLineEnding(int index, TkwLineStyle& kept) {
  if (TkwPDDictionary* dict = GetDictionary())
    if (const auto* endings = dynamic_cast<const TkwPDArray*>(dict->LookUp("LE")))
      if (const std::optional<std::size_t> style = NameIndex(endings->Get(index), kLineStyleNames))
        kept = static_cast<TkwLineStyle>(*style);
  return kept;
}

// Keeps the value first, so that an unbound element remembers it although the method then returns
// early.
void TkwPDGeometryAnnot::WriteLineEnding(int index, TkwLineStyle value, TkwLineStyle& kept) {
  kept = value;
  TkwPDDictionary* dict = GetDictionary();
  if (dict == nullptr) return;
  const std::string_view name = kLineStyleNames[static_cast<std::size_t>(value)];
  if (auto* endings = dynamic_cast<TkwPDArray*>(dict->LookUp("LE"))) {
    WriteNameAt(*endings, index, name);
    MarkChanged(*endings, *dict);
    return;
  }
  // /LE holds a pair, so both places are filled even though one style is being set. Example:
  // setting laSlash at index 1 writes [/None /Slash].
  auto endings = NewArray(dict->GetParentDoc());
  endings->Add(std::make_unique<TkwPDName>(index == 0 ? name : "None"));
  endings->Add(std::make_unique<TkwPDName>(index == 0 ? "None" : name));
  ReplaceEntry(*dict, "LE", std::move(endings));
}

// ---- lines

TkwPDLineAnnot::TkwPDLineAnnot() : TkwPDGeometryAnnot(TkwPDAnnotType::annotLine, false) { FLeaderLines = 0; }

// FLeaderLines keeps its default of -1 here, so GetLeaderLines reads /LL on first use; the unbound
// constructor sets 0 instead.
TkwPDLineAnnot::TkwPDLineAnnot(TkwPDFDocumentHandler* parentDoc, TkwPDElement* parentElement,
                               TkwPDBaseObject* baseObject)
    : TkwPDGeometryAnnot(TkwPDAnnotType::annotLine, false, parentDoc, parentElement, baseObject) {}

// Indexes 0 to 3 are x1, y1, x2 and y2. The answer is the number as stored, so a y counts upward
// in page space and is not turned back into a top-down value.
double TkwPDLineAnnot::LineNumber(int index, double& kept) {
  if (TkwPDDictionary* dict = GetDictionary())
    if (const auto* line = dynamic_cast<const TkwPDArray*>(dict->LookUp("L")))
      kept = NumberOf(line->Get(index)).value_or(kept);
  return kept;
}

// stored has already been flipped by the setters of Y1 and Y2. Example: with the page box's upper
// y at 792, SetY1(100) passes 692, which goes into /L and into kept, so GetY1 answers 692.
void TkwPDLineAnnot::WriteLineNumber(int index, double stored, double& kept) {
  if (TkwPDDictionary* dict = GetDictionary())
    if (auto* line = dynamic_cast<TkwPDArray*>(dict->LookUp("L"))) {
      WriteRealAt(*line, index, stored);
      MarkChanged(*line, *dict);
    }
  kept = stored;
}

// Works like GetIntensity: -1 means not read yet, and a missing or mistyped /LL leaves it so.
double TkwPDLineAnnot::GetLeaderLines() {
  if (FLeaderLines == -1)
    if (TkwPDDictionary* dict = GetDictionary()) FLeaderLines = NumberOf(dict->LookUp("LL")).value_or(FLeaderLines);
  return FLeaderLines;
}

// ---- polygons and polylines

AnsiString TkwPDVertexAnnot::GetVertices() {
  if (TkwPDDictionary* dict = GetDictionary())
    if (const auto* vertices = dynamic_cast<const TkwPDArray*>(dict->LookUp("Vertices"))) {
      // The kept list is rebuilt from nothing on each call, so it follows changes made to the
      // array elsewhere. Skipped elements leave no gap: entry n of the text matches element n of
      // the array only while the elements before it are numbers.
      FVertices.clear();
      for (int i = 0; i < vertices->GetLength(); ++i) {
        if (const auto* integer = dynamic_cast<const TkwPDInteger*>(vertices->Get(i)))
          FVertices.push_back(PDFIntToStr(integer->GetValue()));
        else if (const auto* real = dynamic_cast<const TkwPDReal*>(vertices->Get(i)))
          FVertices.push_back(PDFFloatToStr(static_cast<double>(real->GetValue())));
      }
    }
  return JoinWithCommas(FVertices);
}

// Example: with the page box's upper y at 792, "10,20" over two numbers stores 10 and 772, and
// GetVertices then reports those stored numbers, not the text given here.
void TkwPDVertexAnnot::SetVertices(const AnsiString& vertices) {
  std::vector<AnsiString> items = SplitCommaText(vertices);
  TkwPDDictionary* dict = GetDictionary();
  auto* array = dict != nullptr ? dynamic_cast<TkwPDArray*>(dict->LookUp("Vertices")) : nullptr;
  if (array != nullptr) {
    // Every number is parsed before the first is written, so that a bad entry changes nothing.
    std::vector<std::pair<int, double>> writes;
    // Limits the writing to places that exist on both sides. Surplus entries are not appended to
    // the array, and surplus elements keep their values.
    const int count = std::min(static_cast<int>(items.size()), array->GetLength());
    for (int i = 0; i < count; ++i)
      if (NumberOf(array->Get(i)).has_value()) {
        // Only entries facing a number are parsed, so text that is no number raises only in such a
        // place. An exception here leaves the array and FVertices untouched, since both change
        // further down.
        const double value = PDFStrToFloat(items[static_cast<std::size_t>(i)]);
        writes.emplace_back(i, i % 2 == 0 ? value : FlipY(value));
      }
    for (const auto& [index, value] : writes) WriteRealAt(*array, index, value);
    MarkChanged(*array, *dict);
  }
  FVertices = std::move(items);
}

// ---- text markups

TkwPDMarkUpAnnot::TkwPDMarkUpAnnot(TkwMarkUpType markupType) {
  // In the order of TkwMarkUpType, whose value is the index below.
  constexpr std::array<TkwPDAnnotType, 4> kTypes = {TkwPDAnnotType::annotHighlight, TkwPDAnnotType::annotUnderline,
                                                    TkwPDAnnotType::annotSquiggly, TkwPDAnnotType::annotStrikeOut};
  SetAnnotType(kTypes[static_cast<std::size_t>(markupType)]);
}

// Used by the bound classes of the single markup kinds, which pass their type as a template
// argument.
TkwPDMarkUpAnnot::TkwPDMarkUpAnnot(TkwPDAnnotType type, TkwPDFDocumentHandler* parentDoc,
                                   TkwPDElement* parentElement, TkwPDBaseObject* baseObject)
    : TkwPDSubtypeAnnot(parentDoc, parentElement, baseObject) {
  SetAnnotType(type);
}

void TkwPDMarkUpAnnot::SetQuadPoints(double fx1, double fy1, double fx2, double fy2, double fx3, double fy3,
                                     double fx4, double fy4) {
  // x and y alternate, so even indexes are x values stored as given and odd ones are y values to
  // flip.
  const std::array<double, 8> points = {fx1, fy1, fx2, fy2, fx3, fy3, fx4, fy4};
  if (TkwPDDictionary* dict = GetDictionary())
    if (auto* quads = dynamic_cast<TkwPDArray*>(dict->LookUp("QuadPoints"))) {
      // A short array is filled up to the first quadrilateral; later ones stay as they are.
      for (int i = 0; i < 8; ++i) {
        // Example: in an array of six numbers the first six are overwritten, and the last x and y
        // are appended at indexes 6 and 7.
        const double value = points[static_cast<std::size_t>(i)];
        WriteRealAt(*quads, std::min(i, quads->GetLength()), i % 2 == 0 ? value : FlipY(value));
      }
      MarkChanged(*quads, *dict);
    }
  // The kept text is built from the arguments before flipping, so GetQuadPoints answers top-down y
  // values while the array holds flipped ones.
  std::vector<AnsiString> texts;
  for (const double value : points) texts.push_back(PDFFloatToStr(value));
  const AnsiString text = JoinWithCommas(texts);
  // Copies character by character into the wide string, which is enough for a text of numbers and
  // commas.
  FQuadPoints.assign(text.begin(), text.end());
}

// ---- carets

TkwCaretSymbol TkwPDCaretAnnot::GetCaretSymbol() {
  // The two accepted names are compared directly; any other name leaves FSymbol unchanged, as does
  // an entry that is not a name.
  if (TkwPDDictionary* dict = GetDictionary())
    if (const auto* symbol = dynamic_cast<const TkwPDName*>(dict->LookUp("Sy"))) {
      if (symbol->IsName("P")) FSymbol = TkwCaretSymbol::csParagraph;
      if (symbol->IsName("None")) FSymbol = TkwCaretSymbol::csNone;
    }
  return FSymbol;
}

void TkwPDCaretAnnot::SetCaretSymbol(TkwCaretSymbol value) {
  if (TkwPDDictionary* dict = GetDictionary())
    WriteEntryValue<TkwPDName>(*dict, "Sy", std::string_view(value == TkwCaretSymbol::csParagraph ? "P" : "None"));
  FSymbol = value;
}

// ---- file attachments

TkwPDFileAttachmentAnnot::TkwPDFileAttachmentAnnot()
    : FIconColor{TkwPDColorSpaceType::DeviceRGB, {1.0, 0.0, 0.0, 0.0}},
      FFileAttachmentIcon(TkwFileAttachmentIcon::faPushPin),
      FFileSpec(std::make_unique<TkwPDFileSpec>()),
      FFileSpecMade(true) {
  SetAnnotType(TkwPDAnnotType::annotFileAttachment);
}

TkwPDFileAttachmentAnnot::TkwPDFileAttachmentAnnot(TkwPDFDocumentHandler* parentDoc, TkwPDElement* parentElement,
                                                   TkwPDBaseObject* baseObject)
    : TkwPDAnnot(parentDoc, parentElement, baseObject) {
  SetAnnotType(TkwPDAnnotType::annotFileAttachment);
}

// Defined here rather than in the header, where TkwPDFileSpec is only declared: deleting it
// through unique_ptr needs the complete type.
TkwPDFileAttachmentAnnot::~TkwPDFileAttachmentAnnot() = default;

TkwFileAttachmentIcon TkwPDFileAttachmentAnnot::GetAttachmentIcon() {
  return ReadNameEntry(GetDictionary(), "Name", kAttachmentIconNames, FFileAttachmentIcon);
}

void TkwPDFileAttachmentAnnot::SetAttachmentIcon(TkwFileAttachmentIcon value) {
  WriteNameEntry(GetDictionary(), "Name", kAttachmentIconNames, value, FFileAttachmentIcon);
}

// The flag is set before the lookup, so a missing or unsuitable /FS is not searched for again. The
// unbound constructor sets it from the start, since it already made an empty file spec.
TkwPDFileSpec* TkwPDFileAttachmentAnnot::FileSpec() {
  if (!FFileSpecMade) {
    FFileSpecMade = true;
    if (TkwPDDictionary* dict = GetDictionary())
      if (TkwPDBaseObject* spec = dict->LookUp("FS"); spec != nullptr && (spec->IsDict() || spec->IsString()))
        FFileSpec = std::make_unique<TkwPDFileSpec>(spec);
  }
  return FFileSpec.get();
}

AnsiString TkwPDFileAttachmentAnnot::GetFileName() {
  TkwPDFileSpec* spec = FileSpec();
  return spec != nullptr ? spec->GetFileName() : AnsiString();
}

void TkwPDFileAttachmentAnnot::SetFileName(const AnsiString& value) {
  // Calling FileSpec first matters: it sets the flag, so a later call answers the view made here
  // instead of replacing it with a fresh lookup. This view is not attached to the dictionary.
  if (FileSpec() == nullptr) FFileSpec = std::make_unique<TkwPDFileSpec>();
  FFileSpec->SetFileName(value);
}

TkwPDColorValue TkwPDFileAttachmentAnnot::GetIconColor() {
  if (TkwPDDictionary* dict = GetDictionary()) ReadColor(dict->LookUp("C"), FIconColor);
  return FIconColor;
}

void TkwPDFileAttachmentAnnot::SetIconColor(const TkwPDColorValue& value) {
  // Unlike SetInteriorColor, this neither makes an array nor lengthens one. With a /C of one
  // element only the first component is written, while FIconColor takes the whole value.
  if (TkwPDDictionary* dict = GetDictionary())
    if (auto* color = dynamic_cast<TkwPDArray*>(dict->LookUp("C"))) {
      for (int i = 0; i < std::min(3, color->GetLength()); ++i)
        WriteRealAt(*color, i, value.Value[static_cast<std::size_t>(i)]);
      MarkChanged(*color, *dict);
    }
  FIconColor = value;
}

// Empty doubles as the mark for not read, so the entry is looked up again until it gives some
// text. A text set by SetSubject then hides the one in the dictionary.
const AnsiString& TkwPDFileAttachmentAnnot::GetSubject() {
  if (FSubject.empty())
    if (TkwPDDictionary* dict = GetDictionary())
      if (const TkwPDBaseObject* subject = dict->LookUp("Subj"); subject != nullptr && subject->IsString())
        FSubject = PDFStringToUTF8(subject);
  return FSubject;
}

// A text given to SetAuthor wins; while FAuthor is empty the base class answers.
const AnsiString& TkwPDFileAttachmentAnnot::GetAuthor() {
  return FAuthor.empty() ? TkwPDAnnot::GetAuthor() : FAuthor;
}

void TkwPDFileAttachmentAnnot::SetAuthor(const AnsiString& value) {
  if (TkwPDDictionary* dict = GetDictionary()) WriteTextString(*dict, "T", value);
  FAuthor = value;
}

void TkwPDFileAttachmentAnnot::SaveToStream(Stream& stream) {
  TkwPDFileSpec* spec = FileSpec();
  TkwStream* data = spec != nullptr ? spec->GetEmbeddedFileStream() : nullptr;
  if (data == nullptr) return;
  constexpr std::size_t kChunk = 65536;
  // Both sides are rewound first, so an earlier read of the embedded file does not shorten the
  // copy and a repeated call starts over.
  data->Reset();
  stream.SetPosition(0);
  TBytes chunk;
  for (;;) {
    // The buffer is emptied before each read, so that chunk.data() points at the bytes just read.
    // A read of fewer than kChunk bytes does not end the loop; only a read of none does.
    chunk.clear();
    const std::size_t got = data->Read(chunk, kChunk);
    if (got == 0) break;
    stream.WriteBuffer(chunk.data(), got);
  }
}

// ---- links

TkwPDLinkAnnot::TkwPDLinkAnnot() { SetAnnotType(TkwPDAnnotType::annotLink); }

// Sets no type here, unlike the unbound constructor.
TkwPDLinkAnnot::TkwPDLinkAnnot(TkwPDFDocumentHandler* parentDoc, TkwPDElement* parentElement,
                               TkwPDBaseObject* baseObject)
    : TkwPDAnnot(parentDoc, parentElement, baseObject) {}

// Defined where the action and destination classes are complete, as their unique_ptr members need
// for deletion.
TkwPDLinkAnnot::~TkwPDLinkAnnot() = default;

TkwLinkHighlightType TkwPDLinkAnnot::GetHighLightType() {
  return ReadNameEntry(GetDictionary(), "H", kHighlightNames, FHighLightType);
}

void TkwPDLinkAnnot::SetHighLightType(TkwLinkHighlightType value) {
  WriteNameEntry(GetDictionary(), "H", kHighlightNames, value, FHighLightType);
}

// Takes ownership and deletes the previous action, so a pointer obtained earlier from GetAction
// becomes invalid.
void TkwPDLinkAnnot::SetAction(std::unique_ptr<TkwPDAction> value) { FAction = std::move(value); }

// The lookup happens once, whatever it finds, so a /Dest added after the first call is not
// noticed. The link owns the result and is also its parent element.
TkwvPDFDestination* TkwPDLinkAnnot::GetDestination() {
  if (!FDestinationMade) {
    FDestinationMade = true;
    if (TkwPDDictionary* dict = GetDictionary())
      if (TkwPDBaseObject* dest = dict->LookUp("Dest"); dest != nullptr && dest->IsArray())
        FDestination = std::make_unique<TkwvPDFDestination>(GetParentDoc(), this, dest);
  }
  return FDestination.get();
}

// ---- free text

TkwPDFreeTextAnnot::TkwPDFreeTextAnnot() : FFont(std::make_unique<pdf::TkwFont>()) {
  SetAnnotType(TkwPDAnnotType::annotFreeText);
}

TkwPDFreeTextAnnot::TkwPDFreeTextAnnot(TkwPDFDocumentHandler* parentDoc, TkwPDElement* parentElement,
                                       TkwPDBaseObject* baseObject)
    : TkwPDAnnot(parentDoc, parentElement, baseObject), FFont(std::make_unique<pdf::TkwFont>()) {
  SetAnnotType(TkwPDAnnotType::annotFreeText);
}

TkwPDFreeTextAnnot::~TkwPDFreeTextAnnot() = default;

// SetFont accepts null, so the font may be gone by now; making a default one here means callers
// get a usable pointer in any case.
pdf::TkwFont* TkwPDFreeTextAnnot::GetFont() {
  if (FFont == nullptr) FFont = std::make_unique<pdf::TkwFont>();
  return FFont.get();
}

// Deletes the font held before, which ends the life of pointers that GetFont gave out.
void TkwPDFreeTextAnnot::SetFont(std::unique_ptr<pdf::TkwFont> value) { FFont = std::move(value); }

// Does its own comparisons instead of using ReadNameEntry, because one intent has two accepted
// spellings and the table has room for one. SetIntent writes the spelling in the table.
TkwFreeTextIntent TkwPDFreeTextAnnot::GetIntent() {
  if (TkwPDDictionary* dict = GetDictionary())
    if (const auto* intent = dynamic_cast<const TkwPDName*>(dict->LookUp("IT"))) {
      if (intent->IsName("FreeTextCallout")) FIntent = TkwFreeTextIntent::ftCallout;
      // Widely used writers spell the typewriter intent with a small w.
      if (intent->IsName("FreeTextTypeWriter") || intent->IsName("FreeTextTypewriter"))
        FIntent = TkwFreeTextIntent::ftTypeWriter;
    }
  return FIntent;
}

void TkwPDFreeTextAnnot::SetIntent(TkwFreeTextIntent value) {
  WriteNameEntry(GetDictionary(), "IT", kFreeTextIntentNames, value, FIntent);
}

// Only an integer object counts; a /Q stored as a real leaves the kept alignment.
TkwFreeTextAllign TkwPDFreeTextAnnot::GetTextAllign() {
  if (TkwPDDictionary* dict = GetDictionary())
    if (const auto* quadding = dynamic_cast<const TkwPDInteger*>(dict->LookUp("Q"))) {
      if (quadding->GetValue() == 1) FTextAllign = TkwFreeTextAllign::ftCentered;
      if (quadding->GetValue() == 2) FTextAllign = TkwFreeTextAllign::ftRightJustified;
    }
  return FTextAllign;
}

void TkwPDFreeTextAnnot::SetTextAllign(TkwFreeTextAllign value) {
  // The reverse of the mapping in GetTextAllign, with 0 for left-justified.
  const int quadding = value == TkwFreeTextAllign::ftCentered         ? 1
                       : value == TkwFreeTextAllign::ftRightJustified ? 2
                                                                      : 0;
  if (TkwPDDictionary* dict = GetDictionary()) WriteEntryValue<TkwPDInteger>(*dict, "Q", quadding);
  FTextAllign = value;
}

// ---- making the element of a subtype

namespace {

// The address of a constructor cannot be taken, so this wraps each one in a function of a common
// signature that fits the maker table. The caller takes over the new object.
template <typename T>
TkwPDAnnot* MakeBound(TkwPDFDocumentHandler* parentDoc, TkwPDElement* parentElement, TkwPDBaseObject* baseObject) {
  return new T(parentDoc, parentElement, baseObject);
}

}  // namespace

TkwPDAnnotPtr MakeSubtypeAnnot(std::string_view subtype, TkwPDFDocumentHandler* parentDoc,
                               TkwPDElement* parentElement, TkwPDBaseObject* baseObject) {
  struct TEntry {
    std::string_view Name;
    TkwPDAnnot* (*Make)(TkwPDFDocumentHandler*, TkwPDElement*, TkwPDBaseObject*);
  };
  // Names are compared exactly, including case. The array size has to match the number of rows: a
  // spare one would be filled with an empty Name and a null Make.
  static constexpr std::array<TEntry, 19> kMakers = {{
      {"Circle", &MakeBound<TkwPDCircleAnnot>},       {"Ink", &MakeBound<TkwPDInkAnnot>},
      {"Highlight", &MakeBound<TkwPDHighlightAnnot>}, {"Squiggly", &MakeBound<TkwPDSquigglyAnnot>},
      {"StrikeOut", &MakeBound<TkwPDStrikeOutAnnot>}, {"Underline", &MakeBound<TkwPDUnderlineAnnot>},
      {"Caret", &MakeBound<TkwPDCaretAnnot>},         {"FileAttachment", &MakeBound<TkwPDFileAttachmentAnnot>},
      {"Sound", &MakeBound<TkwPDSoundAnnot>},         {"Movie", &MakeBound<TkwPDMovieAnnot>},
      {"Screen", &MakeBound<TkwPDScreenAnnot>},       {"Popup", &MakeBound<TkwPDPopUpAnnot>},
      {"Line", &MakeBound<TkwPDLineAnnot>},           {"Link", &MakeBound<TkwPDLinkAnnot>},
      {"Square", &MakeBound<TkwPDSquareAnnot>},       {"Polygon", &MakeBound<TkwPDPolygonAnnot>},
      {"PolyLine", &MakeBound<TkwPDPolyLineAnnot>},   {"Stamp", &MakeBound<TkwPDRubberStampAnnot>},
      {"FreeText", &MakeBound<TkwPDFreeTextAnnot>},
  }};
  // The pointer gets a default deleter, whose Owned is true, so the element made here is deleted
  // together with the result.
  for (const TEntry& entry : kMakers)
    if (entry.Name == subtype) return TkwPDAnnotPtr(entry.Make(parentDoc, parentElement, baseObject));
  return nullptr;
}

}  // namespace kw
