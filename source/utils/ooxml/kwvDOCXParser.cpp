/*
 * Turns the styles, theme, numbering and settings parts of a DOCX package into objects of the
 * document context. Constructing TkwDOCXParser makes a parser for each of these parts, which loads
 * its XML there and then; an absent part leaves its parser with nothing to give, an unreadable one
 * ends the load. Initialize of the main document parser then pulls from the others in a fixed
 * order: theme fonts, document defaults, styles, numbering, settings. Numbering comes after styles
 * because it looks up linked styles in the context. A list definition that raises while being read
 * is dropped and the others still load.
 */
#include "kwvDOCXParser.h"

#include <algorithm>
#include <cmath>

#include "Numbers.h"
#include "kwUtils.h"

namespace kw {
namespace {

// List start values beyond this are not Word's.
constexpr int kMaxStartValue = 32767;

// Loads a part; false when the package has none. Any failure to read it ends the load with message.
template <typename Get>
bool LoadPart(Get&& get, TXMLDocument& document, const char* message) {
  // get() is inside the try as well, so a damaged zip entry and malformed XML both come out as
  // EDOCXPartError with the text for that part. A null stream (no relationship) and an empty one
  // (entry lacking or external) both mean that there is no part.
  try {
    const std::unique_ptr<MemoryStream> stream = get();
    if (!stream || stream->GetBytes().empty()) return false;
    document.LoadFromStream(*stream);
    return true;
  } catch (const Exception&) {
    throw EDOCXPartError(message);
  }
}

std::optional<TkwStyleType> StyleType(std::string_view type) noexcept {
  if (type == "paragraph") return TkwStyleType::stParagraph;
  if (type == "character") return TkwStyleType::stCharecter;
  if (type == "table") return TkwStyleType::stTable;
  if (type == "numbering") return TkwStyleType::stNumbering;
  return std::nullopt;
}

// A level text of the form "&#xF0B7;" names its one character.
UnicodeString LevelText(const UnicodeString& text) {
  // At least one digit must stand between "&#x" and the closing ";", and no other ";" may occur.
  // For "&#xF0B7;" with its 8 characters, substr(3, 4) gives "F0B7". Other texts, such as "%1.",
  // come back unchanged.
  if (text.size() < 5 || !text.starts_with(u"&#x") || text.find(u';') != text.size() - 1) return text;
  const auto code = static_cast<std::uint32_t>(HexToInt(std::u16string_view(text).substr(3, text.size() - 4)));
  if (code <= 0xFFFF) return UnicodeString(1, static_cast<char16_t>(code));
  if (code > 0x10FFFF) return text;
  // Above 0xFFFF the character needs a surrogate pair. For 0x1F600 the high half is 0xD800 +
  // (0xF600 >> 10) = 0xD83D and the low half 0xDC00 + 0x200 = 0xDE00. The low half can skip the
  // subtraction because 0x10000 has no bits inside the mask 0x3FF.
  return {static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)), static_cast<char16_t>(0xDC00 + (code & 0x3FF))};
}

// Both the start/end and the left/right spellings are taken. An unknown value gives nothing, so
// ReadLevelItems leaves the alignment the level already has.
std::optional<TkwHAlignment> LevelAlignment(std::string_view value) noexcept {
  if (value == "both" || value == "distribute" || value == "numTab") return TkwHAlignment::haJustify;
  if (value == "center") return TkwHAlignment::haCenter;
  if (value == "end" || value == "right") return TkwHAlignment::haRight;
  if (value == "start" || value == "left") return TkwHAlignment::haLeft;
  return std::nullopt;
}

TkwNumFmt NumberFormat(std::string_view value) noexcept {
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
  // GetPackage is called on a parser still under construction; this works because TkwDOCXParser
  // sets FPackage in its initializer list before it makes this object.
  FHasPart = LoadPart([&] { return parser.GetPackage().GetStyleStream(); }, FStyleDoc, kMsgStylesPart);
}

ObjectList<TkwStyle> TkwDOCXStyleParser::GetEnumerator() {
  ObjectList<TkwStyle> styles;
  if (!FHasPart) return styles;
  for (const PXMLNode element : TkwDOCXHelperFunctions::GetElements(FStyleDoc.GetDocumentElement(), "w:style")) {
    const auto type = DOCXAttr(element, "w:type");
    // ReadStyle dereferences the result of StyleType without a check, so styles with a missing or
    // unknown type must be dropped here.
    if (!type || !StyleType(*type)) continue;
    styles.Add(ReadStyle(element, *type));
  }
  return styles;
}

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
  return style;
}

std::unique_ptr<TkwParagraphProperties> TkwDOCXStyleParser::GetDocDefaultParagraphStyle() {
  if (!FHasPart) return nullptr;
  // The chain has no checks in between: it relies on a look-up in a nil node giving nil again when
  // w:docDefaults or w:pPrDefault is absent.
  const PXMLNode defaults = FStyleDoc.GetDocumentElement().FindChild("w:docDefaults").FindChild("w:pPrDefault");
  return FHelperFunction.GetParagraphProperties(defaults.FindChild("w:pPr"), FMediator);
}

std::unique_ptr<TkwRunProperties> TkwDOCXStyleParser::GetDocDefaultRunStyle() {
  if (!FHasPart) return nullptr;
  const PXMLNode defaults = FStyleDoc.GetDocumentElement().FindChild("w:docDefaults").FindChild("w:rPrDefault");
  return FHelperFunction.GetRunProperties(defaults.FindChild("w:rPr"), FMediator);
}

// ---------------------------------------------------------------------------------------------------------
// Theme

TkwDOCXThemeParser::TkwDOCXThemeParser(const TkwDOCXPackage& package, TkwDocumentMediator& /*mediator*/) {
  if (LoadPart([&] { return package.GetThemeStream(); }, FThemeDoc, kMsgThemePart)) {
    // The element points into FThemeDoc, which therefore has to live as long as this parser.
    // Without a theme part it stays nil and both font lists are empty.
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
    // a:latin is filed under the fixed script "latin", other elements under their script
    // attribute. One without that attribute gets an empty Script and is left out by Initialize.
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
  FHasPart = LoadPart([&] { return package.GetNumberingStream(); }, FNumberingDoc, kMsgNumberingPart);
}

// Fills the number maps of the context; the returned list is empty in each case. The abstract pass
// has to come first because ReadConcrete looks up the abstract definition to clone its levels.
// Definitions without an id get -1, so only the first of them is kept.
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
      // The linked style is found only if the styles are already in the context, which Initialize
      // ensures by adding them before it reads the numbering. A value that matches no numbering
      // style leaves the link unset.
      const TkwStyleDictionary& numberingStyles = FMediator.GetWordStyles().GetNumrStyles();
      const auto found = numberingStyles.find(UTF8ToUnicode(*v));
      if (found != numberingStyles.end()) number->SetLinkedStyle(found->second);
    }
    for (const PXMLNode lvl : TkwDOCXHelperFunctions::GetElements(element, "w:lvl")) {
      if (auto level = ReadLevel(lvl)) {
        const int index = level->GetLevelValue();
        number->AddNumberingLevel(index, std::move(level));
      }
    }
    return number;
  } catch (const Exception&) {
    return nullptr;
  }
}

std::shared_ptr<TkwNumberLevel> TkwDOCXNumberParser::ReadLevel(PXMLNode element) const {
  try {
    auto level = std::make_shared<TkwNumberLevel>();
    ReadLevelItems(element, *level, false);
    return level;
  } catch (const Exception&) {
    return nullptr;
  }
}

// Writes only what the element holds, so one method serves two uses: filling a new level, and
// laying an override over a clone whose other values must survive. For an override the paragraph
// style link and the picture bullet are not read.
void TkwDOCXNumberParser::ReadLevelItems(PXMLNode element, TkwNumberLevel& level, bool isOverride) const {
  if (DOCXAttr(element, "w:ilvl")) level.SetLevelValue(DOCXIntAttr(element, "w:ilvl", 0));
  // Start values are held to 0..32767: -3 becomes 0 and 40000 becomes 32767.
  if (const auto v = DOCXChildVal(element, "w:start")) level.SetStartValue(std::clamp(StrToInt(*v), 0, kMaxStartValue));
  if (!isOverride) {
    if (const auto v = DOCXChildVal(element, "w:pStyle")) level.SetStyleID(UTF8ToUnicode(*v));
  }
  if (const auto v = DOCXChildVal(element, "w:lvlJc")) {
    if (const auto alignment = LevelAlignment(*v)) level.SetHAlignment(*alignment);
  }
  if (const auto v = DOCXChildVal(element, "w:numFmt")) level.SetNumberFormat(NumberFormat(*v));
  if (const auto v = DOCXChildVal(element, "w:lvlText"); v && !v->empty()) {
    level.SetLevelText(LevelText(UTF8ToUnicode(*v)));
  }
  // Has to follow the w:lvlText step: a picture bullet clears the text, and the other order would
  // bring it back.
  if (!isOverride && element.FindChild("w:lvlPicBulletId")) level.SetLevelText({});
  if (const PXMLNode rPr = element.FindChild("w:rPr")) {
    level.SetRunProperties(FHelperFunction.GetRunProperties(rPr, FMediator));
  }
  if (const PXMLNode pPr = element.FindChild("w:pPr")) {
    level.SetParagraphProperties(FHelperFunction.GetParagraphProperties(pPr, FMediator));
  }
}

// Builds a w:num, which refers to its abstract definition by id and stores only the levels it
// overrides. Example: abstract 1 starts level 0 at 1, and a w:num on it overrides that start with
// 5; the clone gets 5 and keeps the format and text of the base unless the override holds its own.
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
      // Without the abstract definition there is no level to build on, so the whole number is
      // dropped. This is tested only when an override holds a w:lvl; a number without one is kept
      // even if its abstract id is unknown.
      if (abstract == FMediator.GetAbstractNumbers().end()) return nullptr;
      const TkwNumberLevel* base = abstract->second->GetNumberingLevel(index);
      if (base == nullptr) continue;
      // The base level belongs to the abstract definition, which several numbers may share;
      // writing into it would change their lists too.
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
  TXMLDocument settingsDoc;
  if (!LoadPart([&] { return package.GetDocumentSettingsStream(); }, settingsDoc, kMsgSettingsPart)) return;
  const PXMLNode settings = settingsDoc.GetDocumentElement();
  // A setting whose value raises must not end the load: values set before it stay, and the later
  // ones are not read. An unreadable part, in contrast, has already raised in LoadPart.
  try {
    if (const PXMLNode zoom = settings.FindChild("w:zoom"); zoom && DOCXAttr(zoom, "w:percent")) {
      SetZoom(DOCXIntAttr(zoom, "w:percent", 0));
    }
    if (const auto v = DOCXChildVal(settings, "w:defaultTabStop")) SetDefaultTabStop(StrToInt(*v));
    if (const PXMLNode evenOdd = settings.FindChild("w:evenAndOddHeaders")) {
      const auto v = DOCXAttr(evenOdd, "w:val");
      SetEvenOddHeaders(!v || *v == "true" || *v == "1");
    }
  } catch (const Exception&) {
  }
}

// ---------------------------------------------------------------------------------------------------------
// Main document and parser set

TkwDOCXMainDocumentParser::TkwDOCXMainDocumentParser(TkwDOCXParser& parser, TkwDocumentMediator& mediator)
    : FParser(parser), FMediator(mediator) {}

// Moves the loaded data into the context and must run after TkwDOCXParser has made its parsers.
// The theme, style and number parsers have to exist even when the package lacks their parts; the
// settings parser may be null.
void TkwDOCXMainDocumentParser::Initialize() {
  TkwThemeParser* theme = FParser.GetThemeParser();
  TkwStyleParser* styles = FParser.GetStylesParser();
  TkwNumberParser* numbering = FParser.GetNumberParser();
  if (theme == nullptr || styles == nullptr || numbering == nullptr) throw EDOCXPartError(kMsgMissingParser);

  // The first font of a script stays.
  for (const TkwThemeFont& font : theme->GetMajorThemeFonts()) {
    if (!font.Script.empty()) FMediator.GetMajorFontGroup().try_emplace(font.Script, font);
  }
  for (const TkwThemeFont& font : theme->GetMinorThemeFonts()) {
    if (!font.Script.empty()) FMediator.GetMinorFontGroup().try_emplace(font.Script, font);
  }

  TkwWordStyles& wordStyles = FMediator.GetWordStyles();
  wordStyles.SetDocDefaultParagraphProperty(styles->GetDocDefaultParagraphStyle());
  wordStyles.SetDocDefaultRunProperty(styles->GetDocDefaultRunStyle());
  ObjectList<TkwStyle> list = styles->GetEnumerator();
  while (!list.IsEmpty()) wordStyles.Add(list.Extract(0));

  numbering->GetEnumerator();

  // 720 twips are half an inch, which is 48 pixels at 96 per inch.
  if (const TkwSettingsParser* settings = FParser.GetSettingsParser()) {
    // The setting is in twips; the context steps tabs in pixels.
    FMediator.SetDefaultTabStop(DOCXTwipsToPixels(settings->GetDefaultTabStop()));
    FMediator.SetEvenOddHeaders(settings->GetEvenOddHeaders());
  }
}

// The style, number, theme and settings parsers load their parts while they are made, so an
// unreadable part raises from this constructor. The main document parser only keeps references and
// asks for the others in Initialize, so it can be made before they all exist.
TkwDOCXParser::TkwDOCXParser(const TkwDOCXPackage& docPackage, TkwDocumentMediator& documentMediator)
    : TkwWordParser(documentMediator), FPackage(docPackage) {
  FStyleParser = std::make_unique<TkwDOCXStyleParser>(*this, documentMediator);
  FDocumentParser = std::make_unique<TkwDOCXMainDocumentParser>(*this, documentMediator);
  FNumberParser = std::make_unique<TkwDOCXNumberParser>(docPackage, documentMediator);
  FThemeParser = std::make_unique<TkwDOCXThemeParser>(docPackage, documentMediator);
  FSettingsParser = std::make_unique<TkwDOCXSettingsParser>(docPackage, documentMediator);
}

TkwDOCXParser::~TkwDOCXParser() = default;

}  // namespace kw
