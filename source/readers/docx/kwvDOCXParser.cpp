/*
 * Turns the parts of a DOCX package into the document model that a shared mediator holds. The
 * parser set built at the end creates one parser per part; the style, theme, numbering and
 * settings parsers load their XML while they are constructed. Initialize then moves theme fonts,
 * styles, numbering definitions and settings into the mediator, in that order, because numbering
 * looks up styles. It has to run before sections are read, since they take the even and odd header
 * setting from the mediator. Body items, sections and header content are read afterwards, each
 * call parsing the main part anew. Failures are mostly caught close to the element concerned, so
 * that one bad item costs only itself.
 */
#include "kwvDOCXParser.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "Numbers.h"
#include "kwUtils.h"

namespace kw {
namespace {

// List start values beyond this are not Word's.
constexpr int kMaxStartValue = 32767;
// Word's limit of text columns, and its gap between columns in twips.
constexpr int kMaxColumns = 45;
// 720 twips are half an inch, an inch having 1440. The value is converted to pixels where it is
// used, because the section model is filled in pixels.
constexpr int kDefaultColumnGap = 720;
// Default tab stops beyond Word's longest length are none.
constexpr long double kMaxTabStopTwips = 31680;

// The attribute as an integer; nothing when it is absent or not an integer.
std::optional<int> IntAttr(PXMLNode element, std::string_view name) {
  const auto value = DOCXAttr(element, name);
  return value ? TryStrToInt(*value) : std::nullopt;
}

// A length attribute in twips, in pixels; nothing when absent or no length.
std::optional<int> TwipsAttr(PXMLNode element, std::string_view name) {
  // Callers cannot tell an absent attribute from a malformed one. They either leave the model's
  // value alone or put a fallback in its place, so a bad length never overwrites a usable one.
  const auto value = DOCXAttr(element, name);
  const auto twips = value ? DOCXMeasureTwips(*value) : std::nullopt;
  return twips ? std::optional<int>(DOCXTwipsToPixels(*twips)) : std::nullopt;
}

// Loads a part; false when the package has none. A failure to read the styles part ends the load with
// message; the other parts are optional, so one that cannot be read is left out as if absent and the
// document keeps the defaults.
template <typename Get>
bool LoadPart(Get&& get, TXMLDocument& document, const char* message, bool optional = true) {
  // The stream is fetched inside the try, so a part that cannot be opened is treated like one that
  // cannot be parsed.
  try {
    const std::unique_ptr<MemoryStream> stream = get();
    // An empty part counts as absent and not as malformed. This holds for the styles part too: an
    // empty one does not end the load.
    if (!stream || stream->GetBytes().empty()) return false;
    document.LoadFromStream(*stream);
    return true;
  } catch (const Exception&) {
    // The message is used only for a required part. Callers of an optional one must go by the
    // returned false and not by the state of the document they passed in.
    if (optional) return false;
    throw EDOCXPartError(message);
  }
}

// The empty result makes the style enumeration skip the element. ReadStyle dereferences the result
// without a check, so it may only be given a type that this function accepts.
std::optional<TkwStyleType> StyleType(std::string_view type) noexcept {
  if (type == "paragraph") return TkwStyleType::stParagraph;
  if (type == "character") return TkwStyleType::stCharecter;
  if (type == "table") return TkwStyleType::stTable;
  if (type == "numbering") return TkwStyleType::stNumbering;
  return std::nullopt;
}

// The page number format of w:pgNumType; formats other than these show decimal numbers.
TkwNumFmt PageNumberFormat(std::string_view format) noexcept {
  if (format == "lowerRoman") return TkwNumFmt::nfLowerRoman;
  if (format == "upperRoman") return TkwNumFmt::nfUpperRoman;
  if (format == "lowerLetter") return TkwNumFmt::nfLowerLetter;
  if (format == "upperLetter") return TkwNumFmt::nfUpperLetter;
  return TkwNumFmt::nfDecimal;
}

// A level text of the form "&#xF0B7;" names its one character.
UnicodeString LevelText(const UnicodeString& text) {
  // The shortest reference has five characters: the prefix of three, one digit and the semicolon.
  // The first semicolon must also be the last character, so a text that goes on after the
  // reference is returned as it stands.
  if (text.size() < 5 || !text.starts_with(u"&#x") || text.find(u';') != text.size() - 1) return text;
  // The digits lie between the three characters of the prefix and the final semicolon, hence size
  // minus four. For "&#xF0B7;" the size is 8, so four characters from index 3 are taken: F0B7.
  const auto code = static_cast<std::uint32_t>(HexToInt(std::u16string_view(text).substr(3, text.size() - 4)));
  if (code <= 0xFFFF) return UnicodeString(1, static_cast<char16_t>(code));
  if (code > 0x10FFFF) return text;
  // Above FFFF a character takes two UTF-16 units. For 1F600 the first is D800 + (F600 >> 10) =
  // D83D and the second DC00 + 200 = DE00. The low ten bits need no subtraction, because 10000 hex
  // has none of them set.
  return {static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)), static_cast<char16_t>(0xDC00 + (code & 0x3FF))};
}

// An unknown value gives nothing, and the caller then keeps the alignment the level already has.
// That matters for overrides, which start from a copy of the abstract level.
std::optional<TkwHAlignment> LevelAlignment(std::string_view value) noexcept {
  if (value == "both" || value == "distribute" || value == "numTab") return TkwHAlignment::haJustify;
  if (value == "center") return TkwHAlignment::haCenter;
  if (value == "end" || value == "right") return TkwHAlignment::haRight;
  if (value == "start" || value == "left") return TkwHAlignment::haLeft;
  return std::nullopt;
}

TkwNumFmt NumberFormat(std::string_view value) noexcept {
  // A name that is not in this table falls back to decimal instead of giving nothing. So a stated
  // but unsupported format still replaces the one an overridden level had.
  static constexpr std::pair<std::string_view, TkwNumFmt> kFormats[] = {
      {"bullet", TkwNumFmt::nfBullet},           {"decimal", TkwNumFmt::nfDecimal},
      {"lowerLetter", TkwNumFmt::nfLowerLetter}, {"upperLetter", TkwNumFmt::nfUpperLetter},
      {"lowerRoman", TkwNumFmt::nfLowerRoman},   {"upperRoman", TkwNumFmt::nfUpperRoman},
      {"cardinalText", TkwNumFmt::nfCardinalText}};
  for (const auto& [name, format] : kFormats) {
    if (value == name) return format;
  }
  return TkwNumFmt::nfDecimal;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Styles

TkwDOCXStyleParser::TkwDOCXStyleParser(TkwDOCXParser& parser, TkwDocumentMediator& mediator) : FMediator(mediator) {
  // The final false makes this part required: a read error leaves the constructor as
  // EDOCXPartError. A missing part only leaves FHasPart false, and the getters below then return
  // empty results.
  FHasPart = LoadPart([&] { return parser.GetPackage().GetStyleStream(); }, FStyleDoc, kMsgStylesPart, false);
}

// Each call builds new style objects from the loaded XML and hands them to the returned list.
// Elements with a missing or unknown type are skipped. A failure inside ReadStyle is not caught
// here, so it ends the enumeration, unlike a failing numbering definition, which is merely
// dropped.
ObjectList<TkwStyle> TkwDOCXStyleParser::GetEnumerator() {
  ObjectList<TkwStyle> styles;
  if (!FHasPart) return styles;
  for (const PXMLNode element : TkwDOCXHelperFunctions::GetElements(FStyleDoc.GetDocumentElement(), "w:style")) {
    const auto type = DOCXAttr(element, "w:type");
    if (!type || !StyleType(*type)) continue;
    styles.Add(ReadStyle(element, *type));
  }
  return styles;
}

// Builds one style from its element. The type string decides the class of the object: table styles
// get the derived class, which also carries table and cell properties, and the other three kinds
// share the base class. A style without an id is given the id "Normal".
std::unique_ptr<TkwStyle> TkwDOCXStyleParser::ReadStyle(PXMLNode element, std::string_view type) const {
  const std::optional<UnicodeString> id = element.FindAttribute("w:styleId");
  std::unique_ptr<TkwStyle> style;
  if (type == "table") {
    style = std::make_unique<TkwTableStyle>(id.value_or(u"Normal"));
  } else {
    style = std::make_unique<TkwStyle>(id.value_or(u"Normal"));
  }
  style->SetStyleType(*StyleType(type));
  if (DOCXAttr(element, "w:default")) style->SetDefaultStyle(true);
  // A missing child yields an empty string, so the four setters below are called in any case and
  // an empty value means that nothing was stated.
  const auto childText = [&](std::string_view name) {
    const auto value = DOCXChildVal(element, name);
    return value ? UTF8ToUnicode(*value) : UnicodeString();
  };
  style->SetBasedOn(childText("w:basedOn"));
  style->SetStyleName(childText("w:name"));
  style->SetNext(childText("w:next"));
  style->SetLink(childText("w:link"));
  style->SetParagraphProperties(FHelperFunction.GetParagraphProperties(element.FindChild("w:pPr"), FMediator));
  style->SetRunProperties(FHelperFunction.GetRunProperties(element.FindChild("w:rPr"), FMediator));
  // The cast succeeds just for the objects created as table styles above, so paragraph, character
  // and numbering styles skip this block.
  if (auto* tableStyle = dynamic_cast<TkwTableStyle*>(style.get())) {
    tableStyle->SetTableProperties(TkwDOCXHelperFunctions::GetTableProperties(element.FindChild("w:tblPr")));
    tableStyle->SetTableCellProperties(TkwDOCXHelperFunctions::GetCellProperties(element.FindChild("w:tcPr")));
    // Conditional formats are not read. The resolver applies a table style's paragraph and run properties
    // only to a style that has a set of them, so the style gets an empty one: "Table Grid" and its kind
    // state the spacing of their tables' paragraphs.
    tableStyle->SetConditionalStyles(std::make_unique<TkwConditionalStyles>());
  }
  return style;
}

// Null without a styles part. Initialize replaces a null with an empty set, because it has to
// record widow control there.
std::unique_ptr<TkwParagraphProperties> TkwDOCXStyleParser::GetDocDefaultParagraphStyle() {
  if (!FHasPart) return nullptr;
  const PXMLNode defaults = FStyleDoc.GetDocumentElement().FindChild("w:docDefaults").FindChild("w:pPrDefault");
  return FHelperFunction.GetParagraphProperties(defaults.FindChild("w:pPr"), FMediator);
}

// Null without a styles part, as for the paragraph defaults, but Initialize passes this result on
// unchanged, so the word styles may receive a null.
std::unique_ptr<TkwRunProperties> TkwDOCXStyleParser::GetDocDefaultRunStyle() {
  if (!FHasPart) return nullptr;
  const PXMLNode defaults = FStyleDoc.GetDocumentElement().FindChild("w:docDefaults").FindChild("w:rPrDefault");
  return FHelperFunction.GetRunProperties(defaults.FindChild("w:rPr"), FMediator);
}

// ---------------------------------------------------------------------------------------------------------
// Theme

TkwDOCXThemeParser::TkwDOCXThemeParser(const TkwDOCXPackage& package, TkwDocumentMediator& /*mediator*/) {
  // The font scheme node points into FThemeDoc, which is a member so that the node stays usable
  // after construction. If the load fails the node stays unset, and ReadFonts returns no fonts.
  if (LoadPart([&] { return package.GetThemeStream(); }, FThemeDoc, kMsgThemePart)) {
    FFontSchemeElement = FThemeDoc.GetDocumentElement().FindChild("a:themeElements").FindChild("a:fontScheme");
  }
}

std::vector<TkwThemeFont> TkwDOCXThemeParser::GetMajorThemeFonts() { return ReadFonts("a:majorFont"); }
std::vector<TkwThemeFont> TkwDOCXThemeParser::GetMinorThemeFonts() { return ReadFonts("a:minorFont"); }

TkwThemeFont TkwDOCXThemeParser::GetThemeFont(PXMLNode fontElement) {
  return {fontElement.GetAttribute("typeface"), fontElement.GetAttribute("script")};
}

std::vector<TkwThemeFont> TkwDOCXThemeParser::ReadFonts(std::string_view groupName) const {
  std::vector<TkwThemeFont> fonts;
  const PXMLNode group = FFontSchemeElement ? FFontSchemeElement.FindChild(groupName) : PXMLNode();
  if (!group) return fonts;
  for (PXMLNode child = group.GetFirstChild(); child; child = child.GetNextSibling()) {
    if (!child.IsElement()) continue;
    // The Latin entry is given the script name "latin" here, because Initialize files fonts by
    // script and drops those whose script is empty. The other entries bring the script from their
    // own attribute.
    if (child.GetNodeName() == "a:latin") {
      fonts.push_back({child.GetAttribute("typeface"), u"latin"});
    } else {
      fonts.push_back(GetThemeFont(child));
    }
  }
  return fonts;
}

// ---------------------------------------------------------------------------------------------------------
// Numbering

TkwDOCXNumberParser::TkwDOCXNumberParser(const TkwDOCXPackage& package, TkwDocumentMediator& mediator)
    : FMediator(mediator) {
  // The numbering part is optional: if it is missing or cannot be read, the document simply has no
  // numbering definitions.
  FHasPart = LoadPart([&] { return package.GetNumberingStream(); }, FNumberingDoc, kMsgNumberingPart);
}

// The returned list is always empty: the definitions go straight into the mediator's two maps.
// Abstract numbers are stored first, because a concrete number with level overrides looks up its
// abstract number in the mediator while it is read.
ObjectList<TkwNumber> TkwDOCXNumberParser::GetEnumerator() {
  if (!FHasPart) return {};
  const PXMLNode root = FNumberingDoc.GetDocumentElement();
  // A repeated id keeps the first definition: one redundant entry must not make the document unreadable.
  for (const PXMLNode element : TkwDOCXHelperFunctions::GetElements(root, "w:abstractNum")) {
    if (auto number = ReadAbstract(element)) {
      const int id = number->GetNumberID();
      FMediator.GetAbstractNumbers().try_emplace(id, std::move(number));
    }
  }
  for (const PXMLNode element : TkwDOCXHelperFunctions::GetElements(root, "w:num")) {
    if (auto number = ReadConcrete(element)) {
      const int id = number->GetNumberID();
      FMediator.GetConcreteNumbers().try_emplace(id, std::move(number));
    }
  }
  return {};
}

ObjectList<TkwNumber> TkwDOCXNumberParser::AbstractNumbers() { return NestedDefinitions("w:abstractNum"); }
ObjectList<TkwNumber> TkwDOCXNumberParser::ConcreteNumbers() { return NestedDefinitions("w:num"); }

// Looks for definitions inside "w:numbering" elements below the document element and returns them
// without storing them in the mediator. Concrete numbers with level overrides still need their
// abstract number in the mediator, so they are dropped when GetEnumerator has not filled it
// before.
ObjectList<TkwNumber> TkwDOCXNumberParser::NestedDefinitions(std::string_view tag) const {
  ObjectList<TkwNumber> numbers;
  if (!FHasPart) return numbers;
  for (const PXMLNode group : TkwDOCXHelperFunctions::GetElements(FNumberingDoc.GetDocumentElement(), "w:numbering")) {
    for (const PXMLNode element : TkwDOCXHelperFunctions::GetElements(group, tag)) {
      if (auto number = tag == "w:num" ? ReadConcrete(element) : ReadAbstract(element)) numbers.Add(std::move(number));
    }
  }
  return numbers;
}

// A failure here drops the whole definition. Errors within a single level are caught earlier, in
// ReadLevel, and cost only that level. A definition without an id gets -1.
std::unique_ptr<TkwNumber> TkwDOCXNumberParser::ReadAbstract(PXMLNode element) const {
  try {
    auto number = std::make_unique<TkwNumber>(DOCXIntAttr(element, "w:abstractNumId", -1));
    number->SetNumberType(TkwNumType::ntAbstract);
    if (const auto v = DOCXChildVal(element, "w:multiLevelType")) {
      if (*v == "hybridMultilevel") number->SetNumberDefinitionType(TkwNumDefType::ndtHybridMultilevel);
      if (*v == "singleLevel") number->SetNumberDefinitionType(TkwNumDefType::ndtSingleLevel);
      if (*v == "multilevel") number->SetNumberDefinitionType(TkwNumDefType::ndtMultilevel);
    }
    if (const auto v = DOCXChildVal(element, "w:numStyleLink")) {
      // The link can be resolved only if the styles are already in the mediator, which is why
      // Initialize adds them before it reads the numbering. An id that is not found leaves the
      // number without a linked style.
      const TkwStyleDictionary& numberingStyles = FMediator.GetWordStyles().GetNumrStyles();
      const auto found = numberingStyles.find(UTF8ToUnicode(*v));
      if (found != numberingStyles.end()) number->SetLinkedStyle(found->second);
    }
    for (const PXMLNode lvl : TkwDOCXHelperFunctions::GetElements(element, "w:lvl")) {
      if (auto level = ReadLevel(lvl)) {
        // The index is read before the call that gives the level away, so the result does not
        // depend on the order in which the arguments are evaluated.
        const int index = level->GetLevelValue();
        number->AddNumberingLevel(index, std::move(level));
      }
    }
    return number;
  } catch (const Exception&) {
    return nullptr;
  }
}

// Null on failure, so that ReadAbstract keeps the remaining levels of the definition.
std::shared_ptr<TkwNumberLevel> TkwDOCXNumberParser::ReadLevel(PXMLNode element) const {
  try {
    auto level = std::make_shared<TkwNumberLevel>();
    ReadLevelItems(element, *level, false);
    return level;
  } catch (const Exception&) {
    return nullptr;
  }
}

// Writes only what the element states. That lets the same code fill a fresh level and change a
// copy of an abstract one: in an override, whatever is not stated keeps the base value. The
// paragraph style link and the picture bullet are read for abstract levels only.
void TkwDOCXNumberParser::ReadLevelItems(PXMLNode element, TkwNumberLevel& level, bool isOverride) const {
  if (DOCXAttr(element, "w:ilvl")) level.SetLevelValue(DOCXIntAttr(element, "w:ilvl", 0));
  // The start is forced into 0 to 32767: a stated 40000 becomes 32767 and -3 becomes 0.
  if (const auto v = DOCXChildVal(element, "w:start")) level.SetStartValue(std::clamp(StrToInt(*v), 0, kMaxStartValue));
  if (!isOverride) {
    if (const auto v = DOCXChildVal(element, "w:pStyle")) level.SetStyleID(UTF8ToUnicode(*v));
  }
  if (const auto v = DOCXChildVal(element, "w:lvlJc")) {
    if (const auto alignment = LevelAlignment(*v)) level.SetHAlignment(*alignment);
  }
  if (const auto v = DOCXChildVal(element, "w:numFmt")) level.SetNumberFormat(NumberFormat(*v));
  // An empty level text counts as not stated, so an override cannot blank the text it inherits.
  if (const auto v = DOCXChildVal(element, "w:lvlText"); v && !v->empty()) {
    level.SetLevelText(LevelText(UTF8ToUnicode(*v)));
  }
  // This has to follow the level text, because it clears what was just set: a level with a picture
  // bullet ends with no text.
  if (!isOverride && element.FindChild("w:lvlPicBulletId")) level.SetLevelText({});
  // The properties are built from this element alone, so an override that states run properties
  // replaces the inherited set as a whole instead of merging with it. The paragraph properties
  // below work the same way.
  if (const PXMLNode rPr = element.FindChild("w:rPr")) {
    level.SetRunProperties(FHelperFunction.GetRunProperties(rPr, FMediator));
  }
  if (const PXMLNode pPr = element.FindChild("w:pPr")) {
    level.SetParagraphProperties(FHelperFunction.GetParagraphProperties(pPr, FMediator));
  }
}

// Reads a number that refers to an abstract one by id. Only overridden levels are stored on it;
// for the others it has just the dependent id. Null means that the number is dropped, through a
// failure or an override without a base.
std::unique_ptr<TkwNumber> TkwDOCXNumberParser::ReadConcrete(PXMLNode element) const {
  try {
    auto number = std::make_unique<TkwNumber>(DOCXIntAttr(element, "w:numId", -1));
    number->SetNumberType(TkwNumType::ntConcrete);
    int abstractId = 0;
    if (const PXMLNode abstract = element.FindChild("w:abstractNumId")) {
      abstractId = DOCXIntAttr(abstract, "w:val", 0);
      number->SetDependentID(abstractId);
    }
    for (const PXMLNode lvlOverride : TkwDOCXHelperFunctions::GetElements(element, "w:lvlOverride")) {
      const PXMLNode lvl = lvlOverride.FindChild("w:lvl");
      if (!lvl) continue;
      const int index = DOCXIntAttr(lvl, "w:ilvl", 0);
      const auto abstract = FMediator.GetAbstractNumbers().find(abstractId);
      // An override needs a base, so a missing abstract number discards the whole number. A number
      // without overridden levels does not get this far and is kept even when its abstract number
      // is unknown.
      if (abstract == FMediator.GetAbstractNumbers().end()) return nullptr;
      const TkwNumberLevel* base = abstract->second->GetNumberingLevel(index);
      // If the abstract number exists but lacks this level, only this override is skipped.
      if (base == nullptr) continue;
      // The level is copied because several numbers can refer to the same abstract one; writing to
      // the base would change their lists too. An override that states only a start of 5 thus
      // yields a level with the base's format, text and alignment that starts at 5.
      std::shared_ptr<TkwNumberLevel> clone = base->Clone();
      ReadLevelItems(lvl, *clone, true);
      number->AddNumberingLevel(index, std::move(clone));
    }
    return number;
  } catch (const Exception&) {
    return nullptr;
  }
}

// ---------------------------------------------------------------------------------------------------------
// Settings

TkwDOCXSettingsParser::TkwDOCXSettingsParser(const TkwDOCXPackage& package, TkwDocumentMediator& /*mediator*/) {
  // A local document is enough, since only plain values are kept and no node outlives the
  // constructor.
  TXMLDocument settingsDoc;
  if (!LoadPart([&] { return package.GetDocumentSettingsStream(); }, settingsDoc, kMsgSettingsPart)) return;
  const PXMLNode settings = settingsDoc.GetDocumentElement();
  // The first failure ends the reading. Settings taken before it stay, and the later ones keep
  // their defaults.
  try {
    // The attribute's presence is tested first, so the fallback of 0 in the next line is not
    // applied to a zoom that states no percentage.
    if (const PXMLNode zoom = settings.FindChild("w:zoom"); zoom && DOCXAttr(zoom, "w:percent")) {
      SetZoom(DOCXIntAttr(zoom, "w:percent", 0));
    }
    if (const auto v = DOCXChildVal(settings, "w:defaultTabStop")) {
      // The length may be fractional, so it is limited first and then rounded to whole twips:
      // 708.4 becomes 708, 40000 becomes 31680 and a negative length becomes 0. Limiting first
      // also keeps the cast to int in range. Initialize converts the result to pixels.
      if (const auto twips = DOCXMeasureTwips(*v))
        SetDefaultTabStop(static_cast<int>(std::nearbyintl(std::clamp<long double>(*twips, 0, kMaxTabStopTwips))));
    }
    if (const auto on = DOCXOnOff(settings.FindChild("w:evenAndOddHeaders"))) SetEvenOddHeaders(*on);
    if (const auto on = DOCXOnOff(settings.FindChild("w:displayBackgroundShape"))) SetDisplayBackground(*on);
  } catch (const Exception&) {
  }
}

// ---------------------------------------------------------------------------------------------------------
// Main document and parser set

TkwDOCXMainDocumentParser::TkwDOCXMainDocumentParser(TkwDOCXParser& parser, TkwDocumentMediator& mediator)
    : FParser(parser), FMediator(mediator), FStream(parser.GetPackage().GetMainDocumentStream()) {}

TkwDOCXMainDocumentParser::~TkwDOCXMainDocumentParser() = default;

// The stream is opened once, in the constructor, and shared by the body, paragraph and section
// readers. Each of them parses from the start, so the position must be reset first. Although the
// method is const it moves that shared position, so calls must not overlap. Parse errors are
// passed on to the caller; false means there is no main part.
bool TkwDOCXMainDocumentParser::LoadMainPart(TXMLDocument& document) const {
  if (!FStream) return false;
  FStream->Seek(0, SeekOrigin::Begin);
  document.LoadFromStream(*FStream);
  return true;
}

// Reads a block that stands outside a table, hence the three nulls for table, row and cell. The
// part is null for the body, while header and footer content passes its own. Failures come back as
// null, and the callers leave such a block out.
std::unique_ptr<TkwDocItem> TkwDOCXMainDocumentParser::ReadItem(PXMLNode element,
                                                                const TkwDocXPackagePart* part) const {
  try {
    return FHelperFunctions.GetParsedDocItem(element, FMediator, FParser.GetPackage(),
                                             FMediator.GetResourceCollection(), part, nullptr, nullptr, nullptr);
  } catch (const Exception&) {
    return nullptr;
  }
}

// Collects paragraphs and tables together so that their order is kept. The nodes belong to the
// local document and are valid only during this call; the returned list owns the items made from
// them.
ObjectList<TkwDocItem> TkwDOCXMainDocumentParser::GetEnumerator() {
  ObjectList<TkwDocItem> items;
  TXMLDocument document;
  if (!LoadMainPart(document)) return items;
  static constexpr std::string_view kBlocks[] = {"w:p", "w:tbl"};
  std::vector<PXMLNode> blocks;
  TkwDOCXHelperFunctions::GetNodes(document.GetDocumentElement(), kBlocks, blocks);
  for (const PXMLNode block : blocks) {
    if (auto item = ReadItem(block, nullptr)) items.Add(std::move(item));
  }
  return items;
}

// Unlike GetEnumerator, this asks for paragraph elements of "w:body" only and leaves tables out.
ObjectList<TkwDocItem> TkwDOCXMainDocumentParser::Paragraphs() {
  ObjectList<TkwDocItem> items;
  TXMLDocument document;
  if (!LoadMainPart(document)) return items;
  for (const PXMLNode paragraph :
       TkwDOCXHelperFunctions::GetElements(document.GetDocumentElement().FindChild("w:body"), "w:p")) {
    if (auto item = ReadItem(paragraph, nullptr)) items.Add(std::move(item));
  }
  return items;
}

std::optional<ObjectList<TkwSection>> TkwDOCXMainDocumentParser::Sections() {
  ObjectList<TkwSection> sections;
  TXMLDocument document;
  if (!LoadMainPart(document)) return sections;
  static constexpr std::string_view kSectPr[] = {"w:sectPr"};
  std::vector<PXMLNode> elements;
  TkwDOCXHelperFunctions::GetNodes(document.GetDocumentElement(), kSectPr, elements);
  const TkwSection* previous = nullptr;
  // The order matters, because each section may copy headers and footers from the one before it.
  // The previous pointer refers to a section that the list already owns.
  for (const PXMLNode sectPr : elements) previous = sections.Add(ReadSection(sectPr, previous));
  // A document with a main part thus yields at least one section, even if it states none. Without
  // a main part the list was returned empty above.
  if (sections.IsEmpty()) sections.Add(std::make_unique<TkwSection>());
  // The document's background colour, on every page where the settings show it.
  const TkwSettingsParser* settings = FParser.GetSettingsParser();
  if (const PXMLNode background = document.GetDocumentElement().FindChild("w:background");
      background && settings != nullptr && settings->GetDisplayBackground()) {
    const auto value = DOCXAttr(background, "w:color");
    // The value "auto" and colours that cannot be read leave the page colour of the sections as it
    // is.
    if (const auto color = value && *value != "auto" ? DOCXColor(UTF8ToUnicode(*value)) : std::nullopt)
      for (const auto& section : sections) section->SetPageColor(*color);
  }
  return sections;
}

// Builds a section from what is stated; missing or unknown values leave the section's defaults.
// The order matters: the title page flag and the margins are needed for headers and footers, and
// page size and margins for the columns, which therefore come last.
std::unique_ptr<TkwSection> TkwDOCXMainDocumentParser::ReadSection(PXMLNode sectPr, const TkwSection* previous) const {
  auto section = std::make_unique<TkwSection>();
  section->SetIsEvenOddHeaders(FMediator.GetEvenOddHeaders());

  if (const PXMLNode borders = sectPr.FindChild("w:pgBorders")) {
    auto border = std::make_unique<TkwPageBorder>();
    if (const auto v = DOCXAttr(borders, "w:display")) {
      if (*v == "allPages") border->SetPageBorderDisplay(TkwPageBorderDisplay::pbdAllPages);
      if (*v == "firstPage") border->SetPageBorderDisplay(TkwPageBorderDisplay::pbdFirstPage);
      if (*v == "notFirstPage") border->SetPageBorderDisplay(TkwPageBorderDisplay::pbdNotFirstPage);
    }
    if (const auto v = DOCXAttr(borders, "w:offsetFrom")) {
      if (*v == "page") border->SetPageBorderOffsetFrom(TkwPageBorderOffsetFrom::pbofPage);
      if (*v == "text") border->SetPageBorderOffsetFrom(TkwPageBorderOffsetFrom::pbofText);
    }
    if (const auto v = DOCXAttr(borders, "w:zOrder")) {
      if (*v == "back") border->SetZOrder(TkwPageBorderZOrder::pbzBack);
      if (*v == "front") border->SetZOrder(TkwPageBorderZOrder::pbzFront);
    }
    border->SetTop(DOCXBorderSide(borders.FindChild("w:top")));
    border->SetBottom(DOCXBorderSide(borders.FindChild("w:bottom")));
    border->SetLeft(DOCXBorderSide(borders.FindChild("w:left")));
    border->SetRight(DOCXBorderSide(borders.FindChild("w:right")));
    section->SetPageBorder(std::move(border));
  }

  if (const auto v = DOCXChildVal(sectPr, "w:type")) {
    if (*v == "continuous") section->SetSectionType(TkwSectionType::stContinuous);
    if (*v == "evenPage") section->SetSectionType(TkwSectionType::stEvenPageSection);
    if (*v == "oddPage") section->SetSectionType(TkwSectionType::stOddPageSection);
    if (*v == "nextPage") section->SetSectionType(TkwSectionType::stNextPage);
    if (*v == "nextColumn") section->SetSectionType(TkwSectionType::stColumnSection);
  }

  // Width and height are taken as stated and independently of each other. The orientation only
  // sets a flag and does not swap them.
  if (const PXMLNode size = sectPr.FindChild("w:pgSz")) {
    if (const auto v = TwipsAttr(size, "w:h")) section->SetPageHeight(*v);
    if (const auto v = TwipsAttr(size, "w:w")) section->SetPageWidth(*v);
    if (const auto v = DOCXAttr(size, "w:orient")) {
      if (*v == "landscape") section->SetOrientation(TkwOrientation::oLandscape);
      if (*v == "portrait") section->SetOrientation(TkwOrientation::oPortrait);
    }
  }

  if (const PXMLNode margins = sectPr.FindChild("w:pgMar")) {
    TkwPageMargins& margin = section->GetPageMargin();
    if (const auto v = TwipsAttr(margins, "w:bottom")) margin.SetBottom(*v);
    if (const auto v = TwipsAttr(margins, "w:left")) margin.SetLeft(*v);
    if (const auto v = TwipsAttr(margins, "w:right")) margin.SetRight(*v);
    if (const auto v = TwipsAttr(margins, "w:top")) margin.SetTop(*v);
    if (const auto v = TwipsAttr(margins, "w:header")) margin.SetHeader(*v);
    if (const auto v = TwipsAttr(margins, "w:footer")) margin.SetFooter(*v);
    if (const auto v = TwipsAttr(margins, "w:gutter")) margin.SetGutter(*v);
  }

  if (const auto on = DOCXOnOff(sectPr.FindChild("w:titlePg"))) section->SetIsTitlePage(*on);
  if (const PXMLNode numbering = sectPr.FindChild("w:pgNumType")) {
    if (const auto v = IntAttr(numbering, "w:start")) section->SetPageNumberStart(*v);
    if (const auto v = DOCXAttr(numbering, "w:fmt")) section->SetPageNumberFormat(PageNumberFormat(*v));
  }

  // Equal columns are made from the fitted text width; columns given one by one are fitted to it after.
  section->FitPageGeometry();
  // Both calls need the title page flag and the fitted margins: the flag decides whether a
  // first-page variant is inherited, and the margin gives an inherited variant its height.
  ReadHeadersFooters(sectPr, *section, previous, true);
  ReadHeadersFooters(sectPr, *section, previous, false);
  if (const PXMLNode cols = sectPr.FindChild("w:cols")) {
    ReadColumns(cols, *section);
    section->FitPageGeometry();
  }
  return section;
}

// Works in two steps: the parts that the section refers to are read into their variants, then
// variants without one are copied from the previous section. The headers flag selects between
// header and footer names and targets, so both kinds follow the same rules.
void TkwDOCXMainDocumentParser::ReadHeadersFooters(PXMLNode sectPr, TkwSection& section, const TkwSection* previous,
                                                   bool headers) const {
  const std::string_view referenceName = headers ? "w:headerReference" : "w:footerReference";
  const std::string_view rootName = headers ? "w:hdr" : "w:ftr";
  // First-page, even-page and odd-page variants.
  const auto variants = [headers](const TkwSection& s) -> std::array<TkwHeaderFooterElement*, 3> {
    // The order first, even, odd is shared by the targets, the given flags and the inherit flags,
    // which are all addressed by the same index. A change here has to be made in each of them.
    if (headers) return {&s.GetFirstPageHeader(), &s.GetEvenPageHeader(), &s.GetDefaultPageHeader()};
    return {&s.GetFirstPageFooter(), &s.GetEvenPageFooter(), &s.GetDefaultPageFooter()};
  };
  const std::array<TkwHeaderFooterElement*, 3> targets = variants(section);
  std::array<bool, 3> given{};
  const TkwDOCXPackage& package = FParser.GetPackage();
  // Content read before a failure stays, and the inheritance below still runs for the variants not
  // marked as given.
  try {
    // A reference that names no part, or a part that cannot be parsed, ends the reading.
    for (const PXMLNode reference : TkwDOCXHelperFunctions::GetElements(sectPr, referenceName)) {
      const std::optional<std::string_view> id = DOCXAttr(reference, "r:id");
      if (!id || id->empty()) continue;
      const std::unique_ptr<TkwDocXPackagePart> part = package.GetPackagePart(*id);
      if (!part) break;
      const std::unique_ptr<MemoryStream> stream = package.GetPartStream(*part);
      if (!stream) break;
      TXMLDocument document;
      document.LoadFromStream(*stream);
      PXMLNode root = document.GetDocumentElement();
      // If the root is not the header or footer element itself, that element is looked for among
      // its children.
      if (root.GetNodeName() != rootName) root = root.FindChild(rootName);
      const std::string_view type = DOCXAttr(reference, "w:type").value_or(std::string_view());
      // A reference with a missing or unknown type counts as the default variant, which serves odd
      // pages.
      const std::size_t variant = type == "first" ? 0 : type == "even" ? 1 : 2;
      // The mark is set once the part is parsed but before its blocks are read. So an
      // intentionally empty header counts as given and is not replaced by the previous section's,
      // while a part that fails to load leaves its variant open to inheritance.
      given[variant] = true;
      // Blocks are found as in the body: those inside content controls and custom XML included.
      static constexpr std::string_view kBlocks[] = {"w:p", "w:tbl"};
      std::vector<PXMLNode> blocks;
      TkwDOCXHelperFunctions::GetNodes(root, kBlocks, blocks);
      for (const PXMLNode block : blocks) {
        if (auto item = ReadItem(block, part.get())) targets[variant]->Getelements().Add(std::move(item));
      }
    }
  } catch (const Exception&) {
  }

  // The first section has nothing to inherit from.
  if (previous == nullptr) return;
  const int height = headers ? section.GetPageMargin().GetHeader() : section.GetPageMargin().GetFooter();
  const std::array<TkwHeaderFooterElement*, 3> inherited = variants(*previous);
  // First-page and even-page variants are inherited only where they are in use. With a title page,
  // even and odd headers off and only a default reference given, the flags are true, false, false:
  // just the first-page header is copied.
  const std::array<bool, 3> inherit = {section.GetIsTitlePage() && !given[0],
                                       FMediator.GetEvenOddHeaders() && !given[1], !given[2]};
  for (std::size_t variant = 0; variant < targets.size(); ++variant) {
    if (!inherit[variant]) continue;
    for (const auto& element : inherited[variant]->Getelements()) {
      // Items are cloned because each section owns its own content. An item that yields no copy is
      // left out.
      if (auto copy = element->Clone()) targets[variant]->Getelements().Add(std::move(copy));
    }
    targets[variant]->SetHeight(height);
  }
}

// Fills the section's columns either by an equal split or from the listed elements. Page width and
// margins must already be fitted, because the equal share is computed from them.
void TkwDOCXMainDocumentParser::ReadColumns(PXMLNode cols, TkwSection& section) {
  if (const auto v = IntAttr(cols, "w:num")) section.SetColumnsCount(std::clamp(*v, 0, kMaxColumns));
  // Without a stated gap the columns keep Word's default one.
  section.SetSpaceBetweenColumns(TwipsAttr(cols, "w:space").value_or(DOCXTwipsToPixels(kDefaultColumnGap)));
  // An absent attribute keeps the section's own setting, whereas one that cannot be read counts as
  // false.
  if (const auto v = DOCXAttr(cols, "w:equalWidth")) section.SetEqualWidthColumns(DOCXOnOffValue(*v).value_or(false));
  const std::vector<PXMLNode> columns = TkwDOCXHelperFunctions::GetElements(cols, "w:col");
  const int count = section.GetColumnsCount();
  const int space = section.GetSpaceBetweenColumns();
  const TkwPageMargins& margin = section.GetPageMargin();
  // The width of each of count equal columns.
  const auto equalShare = [&](int count) {
    // The gaps lie between columns, so there is one fewer than there are columns. With a page of
    // 816 pixels, margins of 96 and a gap of 48, two columns get (816 - 192 - 48) / 2 = 288 each.
    // The count must be above zero, which both callers make sure of.
    return static_cast<int>(std::nearbyint(
        static_cast<double>(section.GetPageWidth() - margin.GetLeft() - margin.GetRight() - space * (count - 1)) /
        count));
  };
  // The equal split is also used when no column is listed, whatever the equal-width setting says;
  // that is why the setting is turned on at the end of this branch.
  if (count > 0 && (section.GetEqualWidthColumns() || columns.empty())) {
    const int width = equalShare(count);
    for (int i = 0; i < count; ++i) {
      auto column = std::make_unique<TkwWordColumn>();
      column->SetWidth(width);
      // The last column has no neighbour to its right and so gets no gap.
      column->Setspace(i + 1 < count ? space : 0);
      section.GetColumns().Add(std::move(column));
    }
    section.SetEqualWidthColumns(true);
    return;
  }
  // A column without a usable width takes its share of an equal split.
  const int share = columns.empty() ? 0 : equalShare(static_cast<int>(columns.size()));
  // The share used here is based on the number of listed columns. With three of them in a text
  // width of 624 pixels and a gap of 48, one that lacks a positive width gets (624 - 96) / 3 =
  // 176.
  for (const PXMLNode col : columns) {
    auto column = std::make_unique<TkwWordColumn>();
    const auto width = TwipsAttr(col, "w:w");
    column->SetWidth(width && *width > 0 ? *width : share);
    if (const auto v = TwipsAttr(col, "w:space")) column->Setspace(*v);
    section.GetColumns().Add(std::move(column));
  }
}

// Null when the properties are missing, empty or cannot be parsed; Initialize then leaves the
// owner's document information untouched.
std::unique_ptr<TkwWordDocumentInfo> TkwDOCXMainDocumentParser::GetDocumentProperties() const {
  TXMLDocument document;
  try {
    const std::unique_ptr<MemoryStream> stream = FParser.GetPackage().GetCorePropStream();
    if (!stream || stream->GetBytes().empty()) return nullptr;
    document.LoadFromStream(*stream);
  } catch (const Exception&) {
    return nullptr;
  }
  auto info = std::make_unique<TkwWordDocumentInfo>();
  using TSetter = void (TkwWordDocumentInfo::*)(UnicodeString);
  // Pairs each element name with the setter that takes its text, so supporting another property
  // needs just one more row.
  static const std::pair<std::string_view, TSetter> kProperties[] = {
      {"cp:category", &TkwWordDocumentInfo::SetCategory},
      {"dc:description", &TkwWordDocumentInfo::SetComments},
      {"cp:contentStatus", &TkwWordDocumentInfo::SetContentStatus},
      {"dcterms:created", &TkwWordDocumentInfo::SetCreated},
      {"dc:creator", &TkwWordDocumentInfo::SetCreator},
      {"cp:lastModifiedBy", &TkwWordDocumentInfo::SetLastModifiedBy},
      {"cp:language", &TkwWordDocumentInfo::SetLanguage},
      {"cp:lastPrinted", &TkwWordDocumentInfo::SetLastPrinted},
      {"dcterms:modified", &TkwWordDocumentInfo::SetModified},
      {"cp:revision", &TkwWordDocumentInfo::SetRevision},
      {"dc:subject", &TkwWordDocumentInfo::SetSubject},
      {"dc:title", &TkwWordDocumentInfo::SetTitle},
      {"cp:keywords", &TkwWordDocumentInfo::SetKeyWords},
      {"cp:version", &TkwWordDocumentInfo::SetVersion}};
  const PXMLNode root = document.GetDocumentElement();
  // A failure ends the loop, but the properties set before it are still returned.
  try {
    for (const auto& [name, set] : kProperties) {
      // Setters run only for elements that exist. Dates and the revision are handed over as plain
      // text, without being parsed here.
      if (const PXMLNode element = root.FindChild(name)) (info.get()->*set)(element.GetNodeValue());
    }
  } catch (const Exception&) {
  }
  return info;
}

// Fills the mediator from the separate parsers. Call it once the parser set is complete and before
// the sections are read. The theme, style and number parsers must exist, while the settings parser
// and the mediator's document may be null and are then skipped.
void TkwDOCXMainDocumentParser::Initialize() {
  TkwThemeParser* theme = FParser.GetThemeParser();
  TkwStyleParser* styles = FParser.GetStylesParser();
  TkwNumberParser* numbering = FParser.GetNumberParser();
  if (theme == nullptr || styles == nullptr || numbering == nullptr) throw EDOCXPartError(kMsgMissingParser);

  // The first font of a script stays.
  for (const TkwThemeFont& font : theme->GetMajorThemeFonts()) {
    // The script is the key, so a font without one cannot be filed.
    if (!font.Script.empty()) FMediator.GetMajorFontGroup().try_emplace(font.Script, font);
  }
  for (const TkwThemeFont& font : theme->GetMinorThemeFonts()) {
    if (!font.Script.empty()) FMediator.GetMinorFontGroup().try_emplace(font.Script, font);
  }

  TkwWordStyles& wordStyles = FMediator.GetWordStyles();
  std::unique_ptr<TkwParagraphProperties> defaults = styles->GetDocDefaultParagraphStyle();
  if (!defaults) defaults = std::make_unique<TkwParagraphProperties>();
  // Widow control that no level states is on, as the office suite lays documents out; a style or a
  // paragraph turns it off with w:val="0".
  if (!defaults->GetWidowControlStated()) defaults->SetWidowControl(true);
  wordStyles.SetDocDefaultParagraphProperty(std::move(defaults));
  wordStyles.SetDocDefaultRunProperty(styles->GetDocDefaultRunStyle());
  // Taking styles from the front hands them over in the order of the styles part, and emptying the
  // list is what ends the loop.
  ObjectList<TkwStyle> list = styles->GetEnumerator();
  while (!list.IsEmpty()) wordStyles.Add(list.Extract(0));

  // The result is ignored on purpose, since this call stores the definitions in the mediator
  // itself. It must come after the styles have been added, because abstract numbers look up the
  // numbering styles they link to.
  numbering->GetEnumerator();

  if (TkwBaseDocumentHandler* owner = FMediator.GetDocument()) {
    if (auto info = GetDocumentProperties()) owner->SetDocumentInfo(std::move(info));
  }

  if (const TkwSettingsParser* settings = FParser.GetSettingsParser()) {
    // The setting is in twips; the context steps tabs in pixels.
    FMediator.SetDefaultTabStop(DOCXTwipsToPixels(settings->GetDefaultTabStop()));
    FMediator.SetEvenOddHeaders(settings->GetEvenOddHeaders());
  }
}

TkwDOCXParser::TkwDOCXParser(const TkwDOCXPackage& docPackage, TkwDocumentMediator& documentMediator)
    : TkwWordParser(documentMediator), FPackage(docPackage) {
  // The style and main document parsers receive this object while it is still being built, so
  // their constructors may use the package, which is already set, but not the other parsers. The
  // main document parser therefore asks for those only when its methods run. A styles part that
  // cannot be read ends the construction right here.
  FStyleParser = std::make_unique<TkwDOCXStyleParser>(*this, documentMediator);
  FDocumentParser = std::make_unique<TkwDOCXMainDocumentParser>(*this, documentMediator);
  FNumberParser = std::make_unique<TkwDOCXNumberParser>(docPackage, documentMediator);
  FThemeParser = std::make_unique<TkwDOCXThemeParser>(docPackage, documentMediator);
  FSettingsParser = std::make_unique<TkwDOCXSettingsParser>(docPackage, documentMediator);
}

TkwDOCXParser::~TkwDOCXParser() = default;

}  // namespace kw
