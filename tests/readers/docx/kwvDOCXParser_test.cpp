#include "kwvDOCXParser.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "CorpusTestUtil.h"
#include "kwUtils.h"
#include "kwWordDOMParagraphs.h"
#include "kwWordDOMStyleResolver.h"
#include "utils/ooxml/PackageFixtures.h"

namespace kw {
namespace {

constexpr std::string_view kNs =
    R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
    R"(xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main")";
constexpr std::string_view kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// Part roles a fixture may hold, by their file under word/.
const std::map<std::string, std::string> kRoles = {
    {"styles.xml", "styles"}, {"numbering.xml", "numbering"}, {"theme/theme1.xml", "theme"},
    {"settings.xml", "settings"}};

// A DOCX package whose main part relates to the given parts (file under word/ -> XML), zipped by the fixture
// script.
std::vector<std::uint8_t> MakeDocx(const std::map<std::string, std::string>& parts) {
  const std::string relsHead =
      R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
  std::map<std::string, std::string> files;
  files["_rels/.rels"] = relsHead + R"(<Relationship Id="rId1" Type=")" + std::string(kRel) +
                         R"(officeDocument" Target="word/document.xml"/></Relationships>)";
  files["word/document.xml"] = "<w:document " + std::string(kNs) + "><w:body/></w:document>";
  std::string mainRels = relsHead;
  int id = 1;
  for (const auto& [name, xml] : parts) {
    files["word/" + name] = xml;
    mainRels += R"(<Relationship Id="rId)" + std::to_string(id++) + R"(" Type=")" + std::string(kRel) +
                kRoles.at(name) + R"(" Target=")" + name + R"("/>)";
  }
  files["word/_rels/document.xml.rels"] = mainRels + "</Relationships>";
  return test::MakeFolderPackage(files);
}

std::string Part(std::string_view root, std::string_view body) {
  return "<" + std::string(root) + " " + std::string(kNs) + ">" + std::string(body) + "</" + std::string(root) + ">";
}

// A package, its context and its parser set, with the context filled.
struct TLoaded {
  explicit TLoaded(const std::map<std::string, std::string>& parts) : TLoaded(MemoryStream(MakeDocx(parts))) {}
  explicit TLoaded(MemoryStream bytes)
      : Package(bytes, TkwFileMode::tfOpened), Mediator(nullptr), Parser(Package, Mediator) {
    Parser.GetDOCXDocumentParser()->Initialize();
  }
  TkwNumber& Concrete(int id) { return *Mediator.GetConcreteNumbers().at(id); }
  TkwNumberLevel& AbstractLevel(int id, int level) {
    TkwNumberLevel* found = Mediator.GetAbstractNumbers().at(id)->GetNumberingLevel(level);
    EXPECT_NE(found, nullptr);
    return *found;
  }

  TkwDOCXPackage Package;
  TkwDocumentMediator Mediator;
  TkwDOCXParser Parser;
};

TEST(kwvDOCXParserTest, StylesAndDocumentDefaults) {
  TLoaded loaded({{"styles.xml", Part("w:styles", R"(
      <w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val="22"/></w:rPr></w:rPrDefault>
        <w:pPrDefault><w:pPr><w:spacing w:after="160"/></w:pPr></w:pPrDefault></w:docDefaults>
      <w:style w:type="paragraph" w:default="0"><w:name w:val="Normal"/><w:rPr><w:b/></w:rPr></w:style>
      <w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/><w:basedOn w:val="Normal"/>
        <w:next w:val="Normal"/><w:link w:val="Heading1Char"/><w:pPr><w:keepLines/></w:pPr></w:style>
      <w:style w:type="paragraph" w:styleId="Heading2"><w:basedOn w:val="Heading1"/>
        <w:rPr><w:b w:val="0"/></w:rPr></w:style>
      <w:style w:type="character" w:styleId="Heading1Char"><w:rPr><w:highlight w:val="yellow"/></w:rPr></w:style>
      <w:style w:type="table" w:default="1" w:styleId="TableNormal"><w:tblPr><w:tblBorders><w:top w:sz="4"/>
        </w:tblBorders><w:tblCellMar><w:left w:w="108"/></w:tblCellMar></w:tblPr>
        <w:tcPr><w:vAlign w:val="center"/></w:tcPr></w:style>
      <w:style w:type="numbering" w:styleId="NoList"/>
      <w:style w:type="picture" w:styleId="Odd"/><w:style w:styleId="Untyped"/>
      <w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="second"/></w:style>)")}});
  const TkwWordStyles& styles = loaded.Mediator.GetWordStyles();
  EXPECT_EQ(styles.GetParagraphStyles().size(), 3U);
  EXPECT_EQ(styles.GetCharStyles().size(), 1U);
  EXPECT_EQ(styles.GetTableStyles().size(), 1U);
  EXPECT_EQ(styles.GetNumrStyles().size(), 1U);
  EXPECT_FALSE(styles.StyleExists(u"Odd"));
  EXPECT_FALSE(styles.StyleExists(u"Untyped"));

  // No id reads as "Normal"; "0" still marks the default.
  const TkwStyle* normal = styles.GetStyle(u"Normal");
  ASSERT_NE(normal, nullptr);
  EXPECT_EQ(styles.GetDefaultStyle(TkwStyleType::stParagraph), normal);
  const TkwStyle* heading1 = styles.GetStyle(u"Heading1");
  EXPECT_EQ(heading1->GetStyleName(), u"heading 1");  // the first of an id stays
  EXPECT_EQ(heading1->GetBasedOn(), u"Normal");
  EXPECT_EQ(heading1->GetNext(), u"Normal");
  EXPECT_EQ(heading1->GetLink(), u"Heading1Char");
  EXPECT_TRUE(heading1->GetParagraphProperties()->GetKeepLinesTogetherInSamePage());
  EXPECT_EQ(heading1->GetRunProperties(), nullptr);
  // Bold off over a bold chain: off, but stated.
  const TkwRunProperties* heading2 = styles.GetStyle(u"Heading2")->GetRunProperties();
  EXPECT_FALSE(heading2->GetFontStyle().Contains(TkwFontStyle::fsBold));
  EXPECT_TRUE(heading2->GetExplicitlySetVal().Contains(kExplicitBold));
  EXPECT_TRUE(styles.GetStyle(u"Heading1Char")->GetRunProperties()->GetIsHighLightColor());
  EXPECT_NE(dynamic_cast<const TkwTableStyle*>(styles.GetStyle(u"TableNormal")), nullptr);
  EXPECT_EQ(styles.GetStyle(u"TableNormal")->GetStyleType(), TkwStyleType::stTable);
  // A table style carries its table and cell properties; its conditional formats are not read, but the empty
  // set of them lets its paragraph and run properties reach the paragraphs of its tables.
  const auto& tableNormal = dynamic_cast<const TkwTableStyle&>(*styles.GetStyle(u"TableNormal"));
  ASSERT_NE(tableNormal.GetTableProperties(), nullptr);
  EXPECT_NE(tableNormal.GetTableProperties()->GetBorder(TkwBorderType::Top), nullptr);
  EXPECT_EQ(tableNormal.GetTableProperties()->GetMargins().GetLeft(), 7);
  ASSERT_NE(tableNormal.GetTableCellProperties(), nullptr);
  EXPECT_EQ(tableNormal.GetTableCellProperties()->GetCellVerticalAlignment(), TkwVAlignment::vaCenter);
  ASSERT_NE(tableNormal.GetConditionalStyles(), nullptr);
  EXPECT_TRUE(tableNormal.GetConditionalStyles()->empty());

  ASSERT_NE(styles.GetDocDefaultRunProperty(), nullptr);
  EXPECT_EQ(styles.GetDocDefaultRunProperty()->GetFontSize(), 11);
  ASSERT_NE(styles.GetDocDefaultParagraphProperty(), nullptr);
  EXPECT_EQ(styles.GetDocDefaultParagraphProperty()->GetSpaceAfter(), 11);  // 10.67 px
}

// What the style and property readers mark decides what the resolver takes from each layer: a heading style
// stays centred and bold under direct formatting that does not state them.
TEST(kwvDOCXParserTest, StylesResolveWithTheValuesTheReadersMark) {
  TLoaded loaded({{"styles.xml", Part("w:styles", R"(
      <w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val="22"/></w:rPr></w:rPrDefault>
        <w:pPrDefault><w:pPr><w:spacing w:after="160"/></w:pPr></w:pPrDefault></w:docDefaults>
      <w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>
      <w:style w:type="paragraph" w:styleId="Base"><w:rPr><w:sz w:val="28"/></w:rPr></w:style>
      <w:style w:type="paragraph" w:styleId="Centred"><w:basedOn w:val="Base"/>
        <w:pPr><w:jc w:val="center"/></w:pPr><w:rPr><w:b/></w:rPr></w:style>
      <w:style w:type="paragraph" w:styleId="Child"><w:basedOn w:val="Centred"/><w:rPr><w:i/></w:rPr></w:style>)")}});
  const struct {
    std::string_view pPr, rPr;
    TkwHAlignment alignment;
    bool bold, italic;
    int size, spaceAfter;
  } cases[] = {
      {R"(<w:pPr><w:pStyle w:val="Centred"/></w:pPr>)", R"(<w:rPr><w:i/></w:rPr>)", TkwHAlignment::haCenter, true,
       true, 14, 11},
      {R"(<w:pPr><w:pStyle w:val="Child"/></w:pPr>)", "", TkwHAlignment::haCenter, true, true, 14, 11},
      {R"(<w:pPr><w:pStyle w:val="Centred"/><w:jc w:val="left"/></w:pPr>)", R"(<w:rPr><w:b w:val="0"/></w:rPr>)",
       TkwHAlignment::haLeft, false, false, 14, 11},
      {"", "", TkwHAlignment::haLeft, false, false, 11, 11},
  };
  TkwDOCXHelperFunctions helper;
  const auto read = [](std::string_view xml, TXMLDocument& document) {
    if (xml.empty()) return PXMLNode();
    const std::string text = "<w:root " + std::string(kNs) + ">" + std::string(xml) + "</w:root>";
    document.LoadFromBytes(test::Bytes(text));
    return document.GetDocumentElement().GetFirstChild();
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pPr) + std::string(c.rPr));
    TXMLDocument pDoc, rDoc;
    TkwParagraph paragraph;
    paragraph.SetParagraphProperties(helper.GetParagraphProperties(read(c.pPr, pDoc), loaded.Mediator));
    auto* run = new TkwRun();
    if (auto runProperties = helper.GetRunProperties(read(c.rPr, rDoc), loaded.Mediator))
      run->SetRunProperties(std::move(runProperties));
    paragraph.Add(run);
    loaded.Mediator.GetWordStyles().GetStylePropertyUpdater().ApplyStyleHierarchy(paragraph, loaded.Mediator, nullptr,
                                                                                   nullptr, nullptr);
    const TkwParagraphProperties& resolved = *paragraph.GetFinalParagraphProperties();
    EXPECT_EQ(resolved.GetHAlignment(), c.alignment);
    EXPECT_EQ(resolved.GetSpaceAfter(), c.spaceAfter);
    const TkwRunProperties& runResolved = *run->GetFinalRunProperties();
    EXPECT_EQ(runResolved.GetFontStyle().Contains(TkwFontStyle::fsBold), c.bold);
    EXPECT_EQ(runResolved.GetFontStyle().Contains(TkwFontStyle::fsItalic), c.italic);
    EXPECT_EQ(runResolved.GetFontSize(), c.size);
  }
}

// A paragraph of the given pPr holding one run of the given rPr, resolved against loaded's styles.
struct TResolved {
  TResolved(TLoaded& loaded, std::string_view pPr, std::string_view rPr) {
    TkwDOCXHelperFunctions helper;
    Paragraph.SetParagraphProperties(helper.GetParagraphProperties(Read(pPr, PDoc), loaded.Mediator));
    Run = new TkwRun();
    if (auto runProperties = helper.GetRunProperties(Read(rPr, RDoc), loaded.Mediator))
      Run->SetRunProperties(std::move(runProperties));
    Paragraph.Add(Run);
    loaded.Mediator.GetWordStyles().GetStylePropertyUpdater().ApplyStyleHierarchy(Paragraph, loaded.Mediator,
                                                                                   nullptr, nullptr, nullptr);
  }
  static PXMLNode Read(std::string_view xml, TXMLDocument& document) {
    if (xml.empty()) return PXMLNode();
    document.LoadFromBytes(test::Bytes("<w:root " + std::string(kNs) + ">" + std::string(xml) + "</w:root>"));
    return document.GetDocumentElement().GetFirstChild();
  }
  const TkwParagraphProperties& Para() const { return *Paragraph.GetFinalParagraphProperties(); }
  const TkwRunProperties& RunFinal() const { return *Run->GetFinalRunProperties(); }

  TXMLDocument PDoc, RDoc;
  TkwParagraph Paragraph;
  TkwRun* Run = nullptr;
};

// An explicit off value switches off what a style switches on, as an explicit on switches on what it does not.
TEST(kwvDOCXParserTest, AnExplicitOffOverridesTheStyle) {
  TLoaded loaded({{"styles.xml", Part("w:styles", R"(
      <w:docDefaults><w:rPrDefault><w:rPr><w:caps w:val="0"/></w:rPr></w:rPrDefault></w:docDefaults>
      <w:style w:type="paragraph" w:styleId="Loud"><w:pPr><w:keepLines/><w:pageBreakBefore/>
        <w:contextualSpacing/></w:pPr><w:rPr><w:b/><w:i/><w:caps/><w:vertAlign w:val="superscript"/></w:rPr>
      </w:style>
      <w:style w:type="paragraph" w:styleId="Quiet"><w:basedOn w:val="Loud"/>
        <w:pPr><w:keepLines w:val="off"/></w:pPr><w:rPr><w:caps w:val="false"/><w:b w:val="off"/></w:rPr></w:style>
      <w:style w:type="character" w:styleId="Plain"><w:rPr><w:caps w:val="off"/></w:rPr></w:style>)")}});
  const struct {
    std::string_view pPr, rPr;
    bool keepLines, pageBreak, contextual, bold, italic, caps;
    TkwTextAlignment alignment;
  } cases[] = {
      {R"(<w:pPr><w:pStyle w:val="Loud"/></w:pPr>)", "", true, true, true, true, true, true,
       TkwTextAlignment::taSuperscript},
      {R"(<w:pPr><w:pStyle w:val="Loud"/><w:keepLines w:val="0"/><w:pageBreakBefore w:val="off"/>)"
       R"(<w:contextualSpacing w:val="false"/></w:pPr>)",
       R"(<w:rPr><w:b w:val="off"/><w:i w:val="0"/><w:caps w:val="off"/><w:vertAlign w:val="baseline"/></w:rPr>)",
       false, false, false, false, false, false, TkwTextAlignment::taBaseline},
      {R"(<w:pPr><w:pStyle w:val="Quiet"/></w:pPr>)", "", false, true, true, false, true, false,
       TkwTextAlignment::taSuperscript},
      {R"(<w:pPr><w:pStyle w:val="Quiet"/></w:pPr>)", R"(<w:rPr><w:caps/><w:b w:val="on"/></w:rPr>)", false, true,
       true, true, true, true, TkwTextAlignment::taSuperscript},
      {R"(<w:pPr><w:pStyle w:val="Loud"/></w:pPr>)", R"(<w:rPr><w:rStyle w:val="Plain"/></w:rPr>)", true, true,
       true, true, true, false, TkwTextAlignment::taSuperscript},
      // The document defaults' off value states nothing on.
      {"", "", false, false, false, false, false, false, TkwTextAlignment::taBaseline},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pPr) + std::string(c.rPr));
    const TResolved resolved(loaded, c.pPr, c.rPr);
    EXPECT_EQ(resolved.Para().GetKeepLinesTogetherInSamePage(), c.keepLines);
    EXPECT_EQ(resolved.Para().GetPageBreakBefore(), c.pageBreak);
    EXPECT_EQ(resolved.Para().GetContextualSpace(), c.contextual);
    EXPECT_EQ(resolved.RunFinal().GetFontStyle().Contains(TkwFontStyle::fsBold), c.bold);
    EXPECT_EQ(resolved.RunFinal().GetFontStyle().Contains(TkwFontStyle::fsItalic), c.italic);
    EXPECT_EQ(resolved.RunFinal().GetCaps(), c.caps);
    EXPECT_EQ(resolved.RunFinal().GetTextAlignment(), c.alignment);
  }
}

// The run formatting of the paragraph mark formats the mark, not the paragraph's runs.
TEST(kwvDOCXParserTest, TheMarkFormatsOnlyTheMark) {
  TLoaded loaded({{"styles.xml", Part("w:styles", R"(
      <w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val="22"/></w:rPr></w:rPrDefault></w:docDefaults>
      <w:style w:type="paragraph" w:styleId="Blue"><w:rPr><w:sz w:val="26"/><w:color w:val="0000FF"/></w:rPr>
      </w:style>)")}});
  const TResolved resolved(loaded, R"(<w:pPr><w:pStyle w:val="Blue"/><w:rPr><w:b/><w:sz w:val="8"/>
      <w:vertAlign w:val="subscript"/></w:rPr></w:pPr>)", "");
  const TkwRunProperties& run = resolved.RunFinal();
  EXPECT_EQ(run.GetFontSize(), 13);
  EXPECT_FALSE(run.GetFontStyle().Contains(TkwFontStyle::fsBold));
  EXPECT_EQ(run.GetTextAlignment(), TkwTextAlignment::taBaseline);
  EXPECT_EQ(run.GetBrush().Color, MakeRGBColor(0, 0, 255));
  const TkwRunProperties& mark = *resolved.Para().GetRunProperties();
  EXPECT_EQ(mark.GetFontSize(), 4);
  EXPECT_TRUE(mark.GetFontStyle().Contains(TkwFontStyle::fsBold));
  EXPECT_EQ(mark.GetBrush().Color, MakeRGBColor(0, 0, 255));

  // A paragraph without runs is as high as its mark.
  TXMLDocument document;
  TkwDOCXHelperFunctions helper;
  TkwParagraph empty;
  empty.SetParagraphProperties(helper.GetParagraphProperties(
      TResolved::Read(R"(<w:pPr><w:pStyle w:val="Blue"/><w:rPr><w:sz w:val="8"/></w:rPr></w:pPr>)", document),
      loaded.Mediator));
  loaded.Mediator.GetWordStyles().GetStylePropertyUpdater().ApplyStyleHierarchy(empty, loaded.Mediator, nullptr,
                                                                                 nullptr, nullptr);
  EXPECT_EQ(empty.GetFinalParagraphProperties()->GetRunProperties()->GetFontSize(), 4);
}

TEST(kwvDOCXParserTest, ThemeFontsKeepTheFirstOfAScript) {
  TLoaded loaded({{"theme/theme1.xml", Part("a:theme", R"(<a:themeElements><a:fontScheme name="Office">
      <a:majorFont><a:latin typeface="Calibri Light"/><a:ea typeface=""/><a:cs typeface=""/>
        <a:font script="Jpan" typeface="Yu Gothic"/><a:font script="Jpan" typeface="MS Gothic"/></a:majorFont>
      <a:minorFont><a:latin typeface="Calibri"/><a:font script="Arab" typeface="Arial"/></a:minorFont>
      </a:fontScheme></a:themeElements>)")},
                  {"styles.xml", Part("w:styles", R"(<w:style w:type="paragraph" w:styleId="Title">
      <w:rPr><w:rFonts w:asciiTheme="majorHAnsi" w:hAnsiTheme="majorHAnsi"/></w:rPr></w:style>)")}});
  const TkwThemeFontGroup& major = loaded.Mediator.GetMajorFontGroup();
  EXPECT_EQ(major.size(), 2U);
  EXPECT_EQ(major.at(u"latin").Typeface, u"Calibri Light");
  EXPECT_EQ(major.at(u"Jpan").Typeface, u"Yu Gothic");
  EXPECT_EQ(loaded.Mediator.GetMinorFontGroup().size(), 2U);
  // The theme reaches the styles read after it.
  EXPECT_EQ(loaded.Mediator.GetWordStyles().GetStyle(u"Title")->GetRunProperties()->GetFontName(), u"Calibri Light");

  const std::vector<TkwThemeFont> fonts = loaded.Parser.GetThemeParser()->GetMajorThemeFonts();
  ASSERT_EQ(fonts.size(), 5U);
  EXPECT_EQ(fonts[1], (TkwThemeFont{u"", u""}));
}

TEST(kwvDOCXParserTest, ListDefinitions) {
  TLoaded loaded({{"numbering.xml", Part("w:numbering", R"(
      <w:abstractNum w:abstractNumId="0"><w:multiLevelType w:val="singleLevel"/>
        <w:lvl w:ilvl="0"><w:start w:val="3"/><w:numFmt w:val="bullet"/><w:lvlText w:val="&amp;#xF0B7;"/>
          <w:lvlJc w:val="numTab"/><w:pPr><w:ind w:left="720" w:hanging="360"/></w:pPr></w:lvl>
        <w:lvl w:ilvl="1"><w:start w:val="99999"/><w:numFmt w:val="ordinal"/><w:lvlText w:val="%1."/>
          <w:pStyle w:val="Heading2"/><w:lvlJc w:val="end"/></w:lvl>
        <w:lvl w:ilvl="2"><w:start w:val="x"/></w:lvl>
        <w:lvl w:ilvl="3"><w:numFmt w:val="upperRoman"/><w:lvlText w:val="&#xF0A7;"/>
          <w:lvlPicBulletId w:val="1"/></w:lvl>
        <w:lvl w:ilvl="4"><w:start w:val="-5"/><w:lvlText w:val="&amp;#x41;x;"/></w:lvl></w:abstractNum>
      <w:abstractNum w:abstractNumId="0"><w:multiLevelType w:val="multilevel"/></w:abstractNum>
      <w:abstractNum w:abstractNumId="bad"/>
      <w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num>
      <w:num w:numId="2"><w:abstractNumId w:val="0"/>
        <w:lvlOverride w:ilvl="1"><w:lvl w:ilvl="1"><w:numFmt w:val="lowerLetter"/><w:pStyle w:val="X"/></w:lvl>
        </w:lvlOverride><w:lvlOverride w:ilvl="0"><w:startOverride w:val="7"/></w:lvlOverride></w:num>
      <w:num w:numId="2"><w:abstractNumId w:val="0"/></w:num>
      <w:num w:numId="3"><w:abstractNumId w:val="9"/><w:lvlOverride w:ilvl="0"><w:lvl w:ilvl="0"/></w:lvlOverride>
      </w:num>
      <w:num w:numId="4"><w:abstractNumId w:val="9"/></w:num>)")}});
  const TkwNumberDictionary& abstract = loaded.Mediator.GetAbstractNumbers();
  ASSERT_EQ(abstract.size(), 1U);  // the repeated id keeps the first; "bad" is dropped
  EXPECT_EQ(abstract.at(0)->GetNumberDefinitionType(), TkwNumDefType::ndtSingleLevel);
  EXPECT_EQ(abstract.at(0)->GetNumberingLevels().size(), 4U);  // the level with a bad start is dropped

  const TkwNumberLevel& bullet = loaded.AbstractLevel(0, 0);
  EXPECT_EQ(bullet.GetLevelText(), u"\uF0B7");
  EXPECT_EQ(bullet.GetStartValue(), 3);
  EXPECT_EQ(bullet.GetNumberFormat(), TkwNumFmt::nfBullet);
  EXPECT_EQ(bullet.GetHAlignment(), TkwHAlignment::haJustify);
  EXPECT_EQ(bullet.GetParagraphProperties()->GetLeftIndent(), 48);
  const TkwNumberLevel& ordinal = loaded.AbstractLevel(0, 1);
  EXPECT_EQ(ordinal.GetNumberFormat(), TkwNumFmt::nfDecimal);
  EXPECT_EQ(ordinal.GetLevelText(), u"%1.");
  EXPECT_EQ(ordinal.GetStartValue(), 32767);
  EXPECT_EQ(ordinal.GetStyleID(), u"Heading2");
  EXPECT_EQ(ordinal.GetHAlignment(), TkwHAlignment::haRight);
  EXPECT_EQ(loaded.AbstractLevel(0, 3).GetLevelText(), u"");  // a picture bullet
  EXPECT_EQ(loaded.AbstractLevel(0, 4).GetLevelText(), u"&#x41;x;");
  EXPECT_EQ(loaded.AbstractLevel(0, 4).GetStartValue(), 0);

  const TkwNumberDictionary& concrete = loaded.Mediator.GetConcreteNumbers();
  EXPECT_EQ(concrete.size(), 3U);  // 1, 2 and 4; 3 overrides a definition that is not there
  EXPECT_EQ(loaded.Concrete(1).GetDependentID(), 0);
  EXPECT_EQ(loaded.Concrete(1).GetNumberType(), TkwNumType::ntConcrete);
  EXPECT_TRUE(loaded.Concrete(1).GetNumberingLevels().empty());
  const TkwNumberLevel* overridden = loaded.Concrete(2).GetNumberingLevel(1);
  ASSERT_NE(overridden, nullptr);
  EXPECT_EQ(overridden->GetNumberFormat(), TkwNumFmt::nfLowerLetter);
  EXPECT_EQ(overridden->GetLevelText(), u"%1.");
  EXPECT_EQ(ordinal.GetNumberFormat(), TkwNumFmt::nfDecimal);  // the abstract level is untouched
  EXPECT_EQ(loaded.Concrete(2).GetNumberingLevel(0), nullptr);  // a start override alone is not read
  EXPECT_EQ(loaded.Concrete(4).GetDependentID(), 9);

  EXPECT_TRUE(loaded.Parser.GetNumberParser()->AbstractNumbers().IsEmpty());
  EXPECT_TRUE(loaded.Parser.GetNumberParser()->ConcreteNumbers().IsEmpty());
}

TEST(kwvDOCXParserTest, Settings) {
  const struct {
    std::string_view body;
    int tabStop;
    bool evenOdd;
  } cases[] = {
      {R"(<w:defaultTabStop w:val="720"/><w:evenAndOddHeaders/>)", 48, true},
      {R"(<w:defaultTabStop w:val="709"/><w:evenAndOddHeaders w:val="1"/>)", 47, true},
      {R"(<w:evenAndOddHeaders w:val="true"/>)", 0, true},
      {R"(<w:evenAndOddHeaders w:val="false"/>)", 0, false},
      {R"(<w:evenAndOddHeaders w:val="0"/>)", 0, false},
      {R"(<w:evenAndOddHeaders w:val="off"/>)", 0, false},
      {R"(<w:evenAndOddHeaders w:val="on"/>)", 0, true},
      {R"(<w:defaultTabStop w:val="99999999"/>)", 2112, false},
      {R"(<w:defaultTabStop w:val="708.65"/>)", 47, false},
      // A tab stop that is no length is not read; the rest is.
      {R"(<w:zoom w:percent="120"/><w:defaultTabStop w:val="x"/><w:evenAndOddHeaders/>)", 0, true},
  };
  for (const auto& c : cases) {
    TLoaded loaded({{"settings.xml", Part("w:settings", c.body)}});
    EXPECT_EQ(loaded.Mediator.GetDefaultTabStop(), c.tabStop) << c.body;
    EXPECT_EQ(loaded.Mediator.GetEvenOddHeaders(), c.evenOdd) << c.body;
  }
  TLoaded zoom({{"settings.xml", Part("w:settings", R"(<w:zoom w:percent="120"/>)")}});
  EXPECT_EQ(zoom.Parser.GetSettingsParser()->GetZoom(), 120);
}

TEST(kwvDOCXParserTest, AbsentPartsYieldNothing) {
  TLoaded loaded(std::map<std::string, std::string>{});
  EXPECT_NE(loaded.Parser.GetStylesParser(), nullptr);
  EXPECT_NE(loaded.Parser.GetDocumentParser(), nullptr);
  EXPECT_NE(loaded.Parser.GetNumberParser(), nullptr);
  EXPECT_NE(loaded.Parser.GetThemeParser(), nullptr);
  EXPECT_NE(loaded.Parser.GetSettingsParser(), nullptr);
  EXPECT_EQ(loaded.Mediator.GetWordStyles().GetCount(), 0);
  EXPECT_EQ(loaded.Mediator.GetWordStyles().GetDocDefaultRunProperty(), nullptr);
  EXPECT_TRUE(loaded.Mediator.GetAbstractNumbers().empty());
  EXPECT_TRUE(loaded.Mediator.GetMajorFontGroup().empty());
  EXPECT_EQ(loaded.Mediator.GetDefaultTabStop(), 0);
  // A styles part without defaults.
  TLoaded bare({{"styles.xml", Part("w:styles", "<w:docDefaults><w:rPrDefault/></w:docDefaults>")}});
  EXPECT_EQ(bare.Mediator.GetWordStyles().GetDocDefaultRunProperty(), nullptr);
  // The paragraph defaults state widow control only, on as no level states it.
  const TkwParagraphProperties* defaults = bare.Mediator.GetWordStyles().GetDocDefaultParagraphProperty();
  ASSERT_NE(defaults, nullptr);
  EXPECT_TRUE(defaults->GetWidowControlStated() && defaults->GetWidowControl());
  EXPECT_EQ(defaults->GetSpaceAfter(), kUnset);
  EXPECT_EQ(defaults->GetLineSpacing(), kUnset);
}

TEST(kwvDOCXParserTest, AMalformedStylesPartEndsTheLoadNamingIt) {
  MemoryStream bytes(MakeDocx({{"styles.xml", "<w:unclosed>"}}));
  const TkwDOCXPackage package(bytes, TkwFileMode::tfOpened);
  TkwDocumentMediator mediator(nullptr);
  try {
    TkwDOCXParser parser(package, mediator);
    ADD_FAILURE() << "styles.xml was accepted";
  } catch (const EDOCXPartError& error) {
    EXPECT_STREQ(error.what(), kMsgStylesPart);
  }
}

// A numbering, theme or settings part that cannot be read is left out; the styles beside it still count.
TEST(kwvDOCXParserTest, AMalformedOptionalPartIsLeftOut) {
  const std::string styles = Part("w:styles", R"(<w:style w:type="paragraph" w:styleId="A"><w:name w:val="A"/></w:style>)");
  for (const char* name : {"numbering.xml", "theme/theme1.xml", "settings.xml"}) {
    SCOPED_TRACE(name);
    TLoaded loaded({{"styles.xml", styles}, {name, "<w:unclosed>"}});
    EXPECT_EQ(loaded.Mediator.GetWordStyles().GetCount(), 1);
    EXPECT_TRUE(loaded.Mediator.GetAbstractNumbers().empty());
    EXPECT_TRUE(loaded.Mediator.GetMajorFontGroup().empty());
    EXPECT_EQ(loaded.Mediator.GetDefaultTabStop(), 0);
  }
}

// Counts of styles by type and of lists, against those the counting script finds in the XML.
TEST(kwvDOCXParserTest, CorpusCountsAgree) {
  KW_SKIP_WITHOUT_CORPUS();
  for (const char* name : {"Styles.docx", "Numbering.docx", "ComplexNumberedLists.docx", "heading123.docx",
                           "60316.dotx"}) {
    const std::string path = test::CorpusFile(std::string("docx/") + name);
    const std::string command =
        std::string("/usr/bin/python3 ") + KW_SCRIPTS_DIR + "/count_docx_definitions.py " + path;
    std::map<std::string, std::size_t> expected;
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::array<char, 64> key{};
    std::size_t value = 0;
    while (std::fscanf(pipe, "%63s %zu", key.data(), &value) == 2) expected[key.data()] = value;
    ASSERT_EQ(::pclose(pipe), 0) << command;

    TLoaded loaded(MemoryStream(ReadFileBytes(path)));
    const TkwWordStyles& styles = loaded.Mediator.GetWordStyles();
    const std::map<std::string, std::size_t> actual = {
        {"paragraph", styles.GetParagraphStyles().size()}, {"character", styles.GetCharStyles().size()},
        {"table", styles.GetTableStyles().size()},         {"numbering", styles.GetNumrStyles().size()},
        {"abstract", loaded.Mediator.GetAbstractNumbers().size()},
        {"concrete", loaded.Mediator.GetConcreteNumbers().size()}};
    EXPECT_EQ(actual, expected) << name;
  }
}

}  // namespace
}  // namespace kw
