#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kwvDOCXParser.h"
#include "kwWordDOMFields.h"
#include "kwWordDOMParagraphs.h"
#include "kwWordDOMSections.h"
#include "readers/docx/DocxItemText.h"
#include "utils/ooxml/PackageFixtures.h"

namespace kw {
namespace {

constexpr std::string_view kNs =
    R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";
constexpr std::string_view kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr std::string_view kRelsHead =
    R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";

std::string Text(std::string_view text) { return "<w:p><w:r><w:t>" + std::string(text) + "</w:t></w:r></w:p>"; }

// A package whose main part has the given body; parts are headers ("hdrN.xml" -> children of w:hdr) or
// footers ("ftrN.xml"), related to the main part under their file name as id.
struct TDocx {
  explicit TDocx(const std::string& body, const std::map<std::string, std::string>& parts = {},
                 const std::string& core = {}) {
    std::map<std::string, std::string> files;
    std::string packageRels = std::string(kRelsHead) + R"(<Relationship Id="rId1" Type=")" + std::string(kRel) +
                              R"(officeDocument" Target="word/document.xml"/>)";
    if (!core.empty()) {
      packageRels += R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/)"
                     R"(relationships/metadata/core-properties" Target="docProps/core.xml"/>)";
      files["docProps/core.xml"] = core;
    }
    files["_rels/.rels"] = packageRels + "</Relationships>";
    files["word/document.xml"] = "<w:document " + std::string(kNs) + "><w:body>" + body + "</w:body></w:document>";
    std::string mainRels(kRelsHead);
    for (const auto& [name, content] : parts) {
      const bool header = name.starts_with("hdr");
      const std::string root = header ? "w:hdr" : "w:ftr";
      files["word/" + name] = "<" + root + " " + std::string(kNs) + ">" + content + "</" + root + ">";
      mainRels += R"(<Relationship Id=")" + name + R"(" Type=")" + std::string(kRel) + (header ? "header" : "footer") +
                  R"(" Target=")" + name + R"("/>)";
    }
    files["word/_rels/document.xml.rels"] = mainRels + "</Relationships>";
    Open(test::MakeFolderPackage(files));
  }
  explicit TDocx(std::vector<std::uint8_t> bytes) { Open(std::move(bytes)); }

  void Open(std::vector<std::uint8_t> bytes) {
    Bytes = std::make_unique<MemoryStream>(std::move(bytes));
    Package = std::make_unique<TkwDOCXPackage>(*Bytes, TkwFileMode::tfOpened);
    Parser = std::make_unique<TkwDOCXParser>(*Package, Mediator);
    Parser->GetDOCXDocumentParser()->Initialize();
  }

  TkwDOCXMainDocumentParser& Main() { return *Parser->GetDOCXDocumentParser(); }
  ObjectList<TkwSection> Sections() { return Main().Sections().value(); }

  std::unique_ptr<MemoryStream> Bytes;
  std::unique_ptr<TkwDOCXPackage> Package;
  TkwBaseDocumentHandler Document;
  TkwDocumentMediator Mediator{&Document};
  std::unique_ptr<TkwDOCXParser> Parser;
};

std::string Texts(const ObjectList<TkwDocItem>& items) {
  std::string out;
  for (const auto& item : items) {
    std::u16string text;
    test::AppendItemText(item.get(), text);
    out += (out.empty() ? "" : "|") + UnicodeToUTF8(text);
  }
  return out;
}

std::string Texts(const TkwHeaderFooterElement& element) { return Texts(element.Getelements()); }

TEST(DOCXMainDocumentTest, BodyItemsIncludeBlockContainersButNotNestedParagraphs) {
  TDocx docx(Text("one") + "<w:sdt><w:sdtContent>" + Text("in control") + "</w:sdtContent></w:sdt>" +
             "<w:customXml>" + Text("custom") + "</w:customXml>" + "<w:tbl><w:tr><w:tc>" + Text("cell") +
             "</w:tc></w:tr></w:tbl>" + Text("last") + "<w:sectPr/>");
  EXPECT_EQ(Texts(docx.Main().GetEnumerator()), "one|in control|custom|cell|last");
  EXPECT_EQ(Texts(docx.Main().Paragraphs()), "one|last");
  // Each query builds new items.
  EXPECT_EQ(docx.Main().GetEnumerator().GetCount(), 5);
}

TEST(DOCXMainDocumentTest, WithoutMainPartTheListsAreEmpty) {
  MemoryStream bytes(test::MakeFolderPackage({{"word/document.xml", "<w:document/>"}}));
  const TkwDOCXPackage package(bytes, TkwFileMode::tfOpened);
  TkwDocumentMediator mediator(nullptr);
  TkwDOCXParser parser(package, mediator);
  EXPECT_TRUE(parser.GetDOCXDocumentParser()->GetEnumerator().IsEmpty());
  EXPECT_TRUE(parser.GetDOCXDocumentParser()->Paragraphs().IsEmpty());
  EXPECT_TRUE(parser.GetDOCXDocumentParser()->Sections().value().IsEmpty());
  EXPECT_EQ(parser.GetDOCXDocumentParser()->GetDocumentProperties(), nullptr);
}

TEST(DOCXMainDocumentTest, SectionsAndTheirPageSettings) {
  TDocx none(Text("x"));
  ObjectList<TkwSection> sections = none.Sections();
  ASSERT_EQ(sections.GetCount(), 1);
  EXPECT_EQ(sections[0]->GetPageWidth(), 816);
  EXPECT_EQ(sections[0]->GetColumns().GetCount(), 0);

  TDocx docx(R"(<w:p><w:pPr><w:sectPr><w:type w:val="continuous"/>
        <w:pgSz w:w="15840" w:h="12240" w:orient="landscape"/>
        <w:pgMar w:top="720" w:right="1440" w:bottom="x" w:left="1800" w:header="360" w:footer="540" w:gutter="0"/>
        <w:pgBorders w:display="notFirstPage" w:offsetFrom="page" w:zOrder="back">
          <w:top w:val="single" w:sz="8" w:color="FF0000"/><w:left w:val="none"/></w:pgBorders>
        <w:sectPrChange><w:sectPr><w:pgSz w:w="1"/></w:sectPr></w:sectPrChange>
      </w:sectPr></w:pPr></w:p>
      <w:p><w:pPr><w:pPrChange><w:pPr><w:sectPr/></w:pPr></w:pPrChange></w:pPr></w:p>
      <w:sectPr><w:type w:val="oddPage"/><w:cols w:space="708"/></w:sectPr>)");
  sections = docx.Sections();
  // Tracked former properties are no sections.
  ASSERT_EQ(sections.GetCount(), 2);
  const TkwSection& first = *sections[0];
  EXPECT_EQ(first.GetSectionType(), TkwSectionType::stContinuous);
  EXPECT_EQ(first.GetPageWidth(), 1056);
  EXPECT_EQ(first.GetPageHeight(), 816);
  EXPECT_EQ(first.GetOrientation(), TkwOrientation::oLandscape);
  EXPECT_EQ(first.GetPageMargin().GetTop(), 48);
  EXPECT_EQ(first.GetPageMargin().GetRight(), 96);
  EXPECT_EQ(first.GetPageMargin().GetLeft(), 120);
  EXPECT_EQ(first.GetPageMargin().GetBottom(), 96);  // not a number: the default stays
  EXPECT_EQ(first.GetPageMargin().GetHeader(), 24);
  EXPECT_EQ(first.GetPageMargin().GetFooter(), 36);
  ASSERT_NE(first.GetPageBorder(), nullptr);
  EXPECT_EQ(first.GetPageBorder()->GetPageBorderDisplay(), TkwPageBorderDisplay::pbdNotFirstPage);
  EXPECT_EQ(first.GetPageBorder()->GetPageBorderOffsetFrom(), TkwPageBorderOffsetFrom::pbofPage);
  EXPECT_EQ(first.GetPageBorder()->GetZOrder(), TkwPageBorderZOrder::pbzBack);
  ASSERT_NE(first.GetPageBorder()->GetTop(), nullptr);
  EXPECT_EQ(first.GetPageBorder()->GetTop()->GetBorderWidth(), 2);
  EXPECT_EQ(first.GetPageBorder()->GetBottom(), nullptr);
  // The gap alone describes no columns, and loads.
  const TkwSection& last = *sections[1];
  EXPECT_EQ(last.GetSectionType(), TkwSectionType::stOddPageSection);
  EXPECT_EQ(last.GetColumns().GetCount(), 0);
  EXPECT_EQ(last.GetSpaceBetweenColumns(), 47);
  EXPECT_EQ(last.GetPageBorder(), nullptr);

  const ObjectList<TkwDocItem> body = docx.Main().GetEnumerator();
  EXPECT_TRUE(dynamic_cast<TkwParagraph&>(*body[0]).GetContainsSection());
  EXPECT_FALSE(dynamic_cast<TkwParagraph&>(*body[1]).GetContainsSection());
}

// Some writers store the page's twips with decimals: each is read as the number it is.
TEST(DOCXMainDocumentTest, DecimalPageSizesAndMargins) {
  TDocx docx(R"(<w:sectPr><w:pgSz w:w="11905.5" w:h="16837.8"/>
      <w:pgMar w:top="1417.3" w:right="1133.9" w:bottom="1134" w:left="1700.8" w:header="708.7" w:footer="708.7"
      w:gutter="0.0"/><w:cols w:num="2" w:space="425.2"/></w:sectPr>)");
  const ObjectList<TkwSection> sections = docx.Sections();
  const TkwSection& section = *sections[0];
  EXPECT_EQ(section.GetPageWidth(), 794);  // A4, not the default Letter page
  EXPECT_EQ(section.GetPageHeight(), 1123);
  EXPECT_EQ(section.GetPageMargin().GetTop(), 94);
  EXPECT_EQ(section.GetPageMargin().GetRight(), 76);
  EXPECT_EQ(section.GetPageMargin().GetBottom(), 76);
  EXPECT_EQ(section.GetPageMargin().GetLeft(), 113);
  EXPECT_EQ(section.GetPageMargin().GetHeader(), 47);
  EXPECT_EQ(section.GetPageMargin().GetFooter(), 47);
  EXPECT_EQ(section.GetSpaceBetweenColumns(), 28);
  ASSERT_EQ(section.GetColumns().GetCount(), 2);
  EXPECT_EQ(section.GetColumns()[0]->GetWidth(), 288);  // (794 - 113 - 76 - 28) / 2, rounded
}

TEST(DOCXMainDocumentTest, Columns) {
  const std::string page = R"(<w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:left="1440" w:right="1440"/>)";
  const struct {
    std::string cols;
    std::vector<std::pair<int, int>> columns;  // width, space
    bool equal;
  } cases[] = {
      {R"(<w:cols w:num="2" w:space="720"/>)", {{288, 48}, {288, 0}}, true},
      // Without a gap, Word's default one.
      {R"(<w:cols w:num="2"/>)", {{288, 48}, {288, 0}}, true},
      {R"(<w:cols w:num="3" w:space="0"/>)", {{208, 0}, {208, 0}, {208, 0}}, true},
      {R"(<w:cols w:num="2" w:space="720" w:equalWidth="0"><w:col w:w="5760" w:space="720"/><w:col w:w="2880"/>)"
       R"(</w:cols>)",
       {{384, 48}, {192, 0}},
       false},
      // A value that is no number leaves that attribute alone.
      {R"(<w:cols w:num="two" w:space="720"/>)", {}, true},
      {R"(<w:cols w:num="1000000" w:space="0"/>)", std::vector<std::pair<int, int>>(45, {14, 0}), true},
      // Widths and gaps in twips with decimals.
      {R"(<w:cols w:num="2" w:space="720.4" w:equalWidth="off"><w:col w:w="4152.74" w:space="708.5"/>)"
       R"(<w:col w:w="4494.06"/></w:cols>)",
       {{277, 47}, {300, 0}},
       false},
      // A column without a usable width takes its share of an equal split; what is left is fitted after.
      {R"(<w:cols w:num="2" w:space="720" w:equalWidth="0"><w:col w:space="720"/><w:col w:w="x"/></w:cols>)",
       {{288, 48}, {288, 0}},
       false},
      {R"(<w:cols w:num="3" w:space="0" w:equalWidth="0"><w:col w:w="2880"/><w:col w:w="0"/><w:col/></w:cols>)",
       {{192, 0}, {208, 0}, {208, 0}},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cols);
    TDocx docx("<w:sectPr>" + page + c.cols + "</w:sectPr>");
    const ObjectList<TkwSection> sections = docx.Sections();
    const TkwSection& section = *sections[0];
    ASSERT_EQ(section.GetColumns().GetCount(), static_cast<int>(c.columns.size()));
    for (int i = 0; i < section.GetColumns().GetCount(); ++i) {
      if (c.columns.size() == 45 && i != 0 && i != 44) continue;
      EXPECT_EQ(section.GetColumns()[i]->GetWidth(), c.columns[i].first) << i;
      EXPECT_EQ(section.GetColumns()[i]->Getspace(), c.columns[i].second) << i;
    }
    EXPECT_EQ(section.GetEqualWidthColumns(), c.equal);
  }
}

TEST(DOCXMainDocumentTest, TitlePageSwitch) {
  const struct {
    std::string_view element;
    bool on;
  } cases[] = {{"<w:titlePg/>", true},
               {R"(<w:titlePg w:val="1"/>)", true},
               {R"(<w:titlePg w:val="true"/>)", true},
               {R"(<w:titlePg w:val="false"/>)", false},
               {R"(<w:titlePg w:val="0"/>)", false},
               {R"(<w:titlePg w:val="on"/>)", true},
               {R"(<w:titlePg w:val="off"/>)", false},
               {"", false}};
  for (const auto& c : cases) {
    TDocx docx("<w:sectPr>" + std::string(c.element) + "</w:sectPr>");
    EXPECT_EQ(docx.Sections()[0]->GetIsTitlePage(), c.on) << c.element;
  }
}

constexpr std::string_view kPageFooter =
    R"(<w:p><w:r><w:t xml:space="preserve">Page </w:t></w:r><w:fldSimple w:instr=" PAGE "><w:r><w:t>1</w:t></w:r>)"
    R"(</w:fldSimple></w:p><w:p><w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText> PAGE </w:instrText>)"
    R"(</w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>1</w:t></w:r>)"
    R"(<w:r><w:fldChar w:fldCharType="end"/></w:r></w:p>)";

TEST(DOCXMainDocumentTest, HeadersAndFootersAreReadAndInherited) {
  TDocx docx(R"(<w:p><w:pPr><w:sectPr>
        <w:headerReference w:type="default" r:id="hdr1.xml"/><w:footerReference w:type="default" r:id="ftr1.xml"/>
        <w:headerReference w:type="first" r:id="hdr2.xml"/><w:pgMar w:header="720" w:footer="360"/>
        <w:titlePg/></w:sectPr></w:pPr></w:p>
      <w:p><w:pPr><w:sectPr><w:pgMar w:header="1440" w:footer="1440"/></w:sectPr></w:pPr></w:p>
      <w:sectPr><w:headerReference w:type="first" r:id="hdr3.xml"/><w:headerReference r:id=""/>
        <w:pgMar w:header="360"/></w:sectPr>)",
             {{"hdr1.xml", Text("odd header") + "<w:sdt><w:sdtContent>" + Text("control") + "</w:sdtContent></w:sdt>"},
              {"hdr2.xml", Text("first header")},
              {"hdr3.xml", Text("third first")},
              // Page-number footers are stored inside content controls, nested ones too.
              {"ftr1.xml", "<w:sdt><w:sdtPr><w:docPartObj/></w:sdtPr><w:sdtContent><w:sdt><w:sdtContent>" +
                               std::string(kPageFooter) + "</w:sdtContent></w:sdt></w:sdtContent></w:sdt>"}});
  const ObjectList<TkwSection> sections = docx.Sections();
  ASSERT_EQ(sections.GetCount(), 3);
  const TkwSection& first = *sections[0];
  const TkwSection& second = *sections[1];
  const TkwSection& third = *sections[2];
  // The paragraphs of a content control in a header are the header's, as in the body.
  EXPECT_EQ(Texts(first.GetDefaultPageHeader()), "odd header|control");
  EXPECT_EQ(Texts(first.GetFirstPageHeader()), "first header");
  EXPECT_EQ(Texts(first.GetDefaultPageFooter()), "Page 1|1");
  const TkwDocItem* footerParagraph = first.GetDefaultPageFooter().Getelements()[0];
  EXPECT_NE(dynamic_cast<const TkwPageField*>(dynamic_cast<const TkwParagraph&>(*footerParagraph).GetItem(1)), nullptr);

  // Without references the second section copies the first's odd header and footer; without its own title
  // page it takes no first-page header.
  EXPECT_EQ(Texts(second.GetDefaultPageHeader()), "odd header|control");
  EXPECT_NE(second.GetDefaultPageHeader().Getelements()[0], first.GetDefaultPageHeader().Getelements()[0]);
  EXPECT_EQ(second.GetDefaultPageHeader().GetHeight(), 96);
  EXPECT_EQ(Texts(second.GetDefaultPageFooter()), "Page 1|1");
  EXPECT_EQ(second.GetDefaultPageFooter().GetHeight(), 96);
  EXPECT_NE(dynamic_cast<const TkwPageField*>(
                dynamic_cast<const TkwParagraph&>(*second.GetDefaultPageFooter().Getelements()[1]).GetItem(0)),
            nullptr);
  EXPECT_EQ(Texts(second.GetFirstPageHeader()), "");
  EXPECT_EQ(Texts(second.GetEvenPageHeader()), "");

  // The third has only a first-page header (and a reference without id): the odd header goes on.
  EXPECT_EQ(Texts(third.GetFirstPageHeader()), "third first");
  EXPECT_EQ(Texts(third.GetDefaultPageHeader()), "odd header|control");
  EXPECT_EQ(third.GetDefaultPageHeader().GetHeight(), 24);
  EXPECT_FALSE(third.GetIsTitlePage());
}

TEST(DOCXMainDocumentTest, EvenHeadersFollowTheSettingAndBadReferencesEndTheReading) {
  TDocx docx(R"(<w:p><w:pPr><w:sectPr><w:headerReference w:type="even" r:id="hdr1.xml"/></w:sectPr></w:pPr></w:p>
      <w:sectPr><w:headerReference w:type="default" r:id="hdr2.xml"/><w:headerReference w:type="first" r:id="nope"/>
        <w:headerReference w:type="even" r:id="hdr1.xml"/></w:sectPr>)",
             {{"hdr1.xml", Text("even")}, {"hdr2.xml", Text("odd")}});
  const ObjectList<TkwSection> sections = docx.Sections();
  ASSERT_EQ(sections.GetCount(), 2);
  EXPECT_EQ(Texts(sections[0]->GetEvenPageHeader()), "even");
  EXPECT_EQ(Texts(sections[1]->GetDefaultPageHeader()), "odd");
  // The unknown id ends the reading, and even headers are not inherited without the setting.
  EXPECT_EQ(Texts(sections[1]->GetEvenPageHeader()), "");
  EXPECT_EQ(Texts(sections[1]->GetFirstPageHeader()), "");
}

TEST(DOCXMainDocumentTest, CoreProperties) {
  TDocx docx(Text("x"), {}, R"(<cp:coreProperties xmlns:cp="cp" xmlns:dc="dc" xmlns:dcterms="dcterms">
      <dc:title>Report &amp; summary</dc:title><dc:creator>Ana</dc:creator><cp:lastModifiedBy>Luis</cp:lastModifiedBy>
      <cp:revision>4</cp:revision><dcterms:created>2010-06-16T10:00:00Z</dcterms:created>
      <dc:description>notes</dc:description><cp:keywords>a b</cp:keywords><cp:category>c</cp:category>
      <cp:unknown>u</cp:unknown></cp:coreProperties>)");
  const std::unique_ptr<TkwWordDocumentInfo> info = docx.Main().GetDocumentProperties();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->GetTitle(), u"Report & summary");
  EXPECT_EQ(info->GetCreator(), u"Ana");
  EXPECT_EQ(info->GetLastModifiedBy(), u"Luis");
  EXPECT_EQ(info->GetRevision(), u"4");
  EXPECT_EQ(info->GetCreated(), u"2010-06-16T10:00:00Z");
  EXPECT_EQ(info->GetComments(), u"notes");
  EXPECT_EQ(info->GetKeyWords(), u"a b");
  EXPECT_EQ(info->GetCategory(), u"c");
  EXPECT_EQ(info->GetSubject(), u"");
  // Loading hands them to the document.
  const auto* loaded = dynamic_cast<const TkwWordDocumentInfo*>(docx.Document.GetDocumentInfo());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetTitle(), u"Report & summary");

  TDocx broken(Text("x"), {}, "<cp:coreProperties>");
  EXPECT_EQ(broken.Main().GetDocumentProperties(), nullptr);
  TDocx without(Text("x"));
  EXPECT_EQ(without.Main().GetDocumentProperties(), nullptr);
  EXPECT_EQ(without.Document.GetDocumentInfo(), nullptr);
}

// A document written by another program (python-docx, scripts/make_docx_body_fixtures.py) with its own styles,
// settings and theme: body items, sections, headers and footers.
TEST(DOCXMainDocumentTest, DocumentOfAnotherWriter) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("kw_docx_body_" + std::to_string(::getpid()) + ".docx")).string();
  const std::string command =
      std::string("/usr/bin/python3 ") + KW_SCRIPTS_DIR + "/make_docx_body_fixtures.py " + path;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  TDocx docx(ReadFileBytes(path));
  std::filesystem::remove(path);

  const ObjectList<TkwDocItem> body = docx.Main().GetEnumerator();
  std::vector<std::string> items;
  for (const auto& item : body) items.push_back(test::DescribeItem(item.get()));
  const std::vector<std::string> expected = {
      "P[R['Bold'] R[' italic'] R[' plain']]",
      "P[R['line' line 'next' tab 'tabbed'] R[page]]",
      "P[R['one'] R['two'] R[' runs']]",
      "P[R['Intro'] R['1']]",  // the table of contents' entries
      "P[R['in control']]",
      "P[]",
      "P[R['second']]",
      "P[]",
      "P[R['third']]"};
  EXPECT_EQ(items, expected);
  ASSERT_EQ(body.GetCount(), 9);
  const auto& formatted = dynamic_cast<const TkwParagraph&>(*body[0]);
  const auto& bold = dynamic_cast<const TkwRun&>(*formatted.GetItem(0));
  EXPECT_TRUE(bold.GetFinalRunProperties()->GetFontStyle().Contains(TkwFontStyle::fsBold));
  EXPECT_FALSE(dynamic_cast<const TkwRun&>(*formatted.GetItem(2)).GetFinalRunProperties()->GetFontStyle().Contains(
      TkwFontStyle::fsBold));
  EXPECT_TRUE(dynamic_cast<const TkwTextitem&>(*dynamic_cast<const TkwRun&>(*formatted.GetItem(1)).GetItem(0))
                  .GetPreserveSpaces());
  for (int i = 0; i < body.GetCount(); ++i)
    EXPECT_EQ(dynamic_cast<const TkwParagraph&>(*body[i]).GetContainsSection(), i == 5 || i == 7) << i;

  const ObjectList<TkwSection> sections = docx.Sections();
  ASSERT_EQ(sections.GetCount(), 3);
  const TkwSection& first = *sections[0];
  ASSERT_EQ(first.GetColumns().GetCount(), 2);
  EXPECT_EQ(first.GetColumns()[0]->GetWidth(), 264);
  EXPECT_EQ(first.GetColumns()[0]->Getspace(), 48);
  EXPECT_EQ(Texts(first.GetDefaultPageHeader()), "Header one");
  EXPECT_EQ(test::DescribeItem(first.GetDefaultPageFooter().Getelements()[0]),
            "P[R['Page '] F<PAGE>{R['1']} R[' of '] F<NUMPAGES>{R['3']}]");
  EXPECT_TRUE(dynamic_cast<const TkwField&>(
                  *dynamic_cast<const TkwParagraph&>(*first.GetDefaultPageFooter().Getelements()[0]).GetItem(1))
                  .GetIsSimpleField());

  // The second: no references, a tracked former page size that is not its own, a gap without columns.
  const TkwSection& second = *sections[1];
  EXPECT_EQ(Texts(second.GetDefaultPageHeader()), "Header one");
  EXPECT_EQ(Texts(second.GetDefaultPageFooter()), "Page 1 of 3");
  EXPECT_EQ(second.GetPageWidth(), 816);
  EXPECT_EQ(second.GetColumns().GetCount(), 0);

  const TkwSection& third = *sections[2];
  EXPECT_TRUE(third.GetIsTitlePage());
  EXPECT_EQ(Texts(third.GetFirstPageHeader()), "third first");
  EXPECT_EQ(Texts(third.GetDefaultPageHeader()), "Header one");
  EXPECT_EQ(Texts(third.GetFirstPageFooter()), "");
  EXPECT_EQ(third.GetColumns().GetCount(), 0);
}

}  // namespace
}  // namespace kw
