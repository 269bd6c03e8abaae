#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kwDOCXHelper.h"
#include "kwWordDOMFields.h"
#include "kwWordDOMLayoutTags.h"
#include "kwWordDOMParagraphs.h"
#include "readers/docx/DocxItemText.h"
#include "utils/ooxml/PackageFixtures.h"

namespace kw {
namespace {

constexpr std::string_view kNs =
    R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
    R"(xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" )"
    R"(xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape")";

// The package the reader is handed; nothing in these elements refers to its parts.
const TkwDOCXPackage& EmptyPackage() {
  static const std::vector<std::uint8_t> bytes = test::MakeFolderPackage({{"word/document.xml", "<w:document/>"}});
  static MemoryStream stream(bytes);
  static const TkwDOCXPackage package(stream, TkwFileMode::tfOpened);
  return package;
}

// Reads the first element of xml with the item reader over an empty document context.
class ItemReaderTest : public ::testing::Test {
 protected:
  std::unique_ptr<TkwDocItem> Read(std::string_view xml) {
    FDocument.LoadFromBytes(test::Bytes("<w:root " + std::string(kNs) + ">" + std::string(xml) + "</w:root>"));
    PXMLNode element = FDocument.GetDocumentElement().GetFirstChild();
    while (element && !element.IsElement()) element = element.GetNextSibling();
    return FHelper.GetParsedDocItem(element, FMediator, EmptyPackage(), FMediator.GetResourceCollection(), nullptr,
                                    nullptr, nullptr, nullptr);
  }
  std::string Describe(std::string_view xml) { return test::DescribeItem(Read(xml).get()); }

  TkwDocumentMediator FMediator{nullptr};
  TXMLDocument FDocument;
  TkwDOCXHelperFunctions FHelper;
};

TEST_F(ItemReaderTest, RunsTextBreaksAndTabs) {
  const struct {
    std::string_view xml, items;
  } cases[] = {
      {"<w:r><w:t>one</w:t><w:br/><w:t>two</w:t></w:r>", "R['one' line 'two']"},
      {R"(<w:r><w:br w:type="page"/><w:br w:type="column"/><w:br w:type="textWrapping"/></w:r>)",
       "R[page none line]"},
      {"<w:r><w:rPr><w:b/></w:rPr><w:tab/><w:t>b</w:t><w:sym/><w:lastRenderedPageBreak/></w:r>", "R[tab 'b']"},
      // An absolute-position tab (three-part headers) goes to the next tab stop.
      {R"(<w:r><w:ptab w:relativeTo="margin" w:alignment="right" w:leader="none"/><w:t>r</w:t></w:r>)", "R[tab 'r']"},
      // The optional and the non-breaking hyphen are characters of the text.
      {"<w:r><w:t>co</w:t><w:softHyphen/><w:t>op</w:t><w:noBreakHyphen/><w:t>x</w:t></w:r>",
       "R['co' '\u00AD' 'op' '\u2011' 'x']"},
      // Deleted text and instruction text outside a field show nothing.
      {"<w:r><w:delText>gone</w:delText><w:instrText>PAGE</w:instrText></w:r>", "R[]"},
      // A drawing without its placement (no inline or anchor) holds nothing to show.
      {"<w:r><w:t>a</w:t><w:drawing/></w:r>", "R['a']"},
  };
  for (const auto& c : cases) EXPECT_EQ(Describe(c.xml), c.items) << c.xml;

  const std::unique_ptr<TkwDocItem> run = Read("<w:r><w:rPr><w:i/></w:rPr><w:t>x</w:t></w:r>");
  const auto* text = dynamic_cast<const TkwTextitem*>(dynamic_cast<TkwRun&>(*run).GetItem(0));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetRunProperties(), dynamic_cast<TkwRun&>(*run).GetRunProperties());
  ASSERT_NE(dynamic_cast<const TkwTextItemTag*>(text->GetTag()), nullptr);
  EXPECT_EQ(dynamic_cast<const TkwTextItemTag*>(text->GetTag())->GetTextItem(), text);
  EXPECT_EQ(dynamic_cast<TkwRun&>(*Read("<w:r><w:t>x</w:t></w:r>")).GetRunProperties(), nullptr);
}

// A symbol is its character in its own font, a run of its own between the run's other children; one without
// a character code is left out.
TEST_F(ItemReaderTest, SymbolsAreRunsInTheirFonts) {
  const struct {
    std::string_view xml, items;
  } cases[] = {
      {R"(<w:r><w:rPr><w:rFonts w:ascii="Verdana" w:hAnsi="Verdana"/><w:sz w:val="18"/></w:rPr><w:t>a</w:t>)"
       R"(<w:sym w:font="Wingdings 2" w:char="F097"/><w:tab/><w:t>b</w:t></w:r>)",
       "P[R['a'] R['\uF097'] R[tab 'b']]"},
      {R"(<w:r><w:sym w:font="Symbol" w:char="F0B7"/></w:r>)", "R['\uF0B7']"},
      {R"(<w:r><w:sym w:font="Symbol" w:char="zz"/><w:t>x</w:t><w:sym w:char="D800"/></w:r>)", "R['x']"},
  };
  for (const auto& c : cases) EXPECT_EQ(Describe(c.xml), c.items) << c.xml;
  const std::unique_ptr<TkwDocItem> group = Read(
      R"(<w:r><w:rPr><w:rFonts w:ascii="Verdana" w:hAnsi="Verdana"/><w:b/></w:rPr><w:t>a</w:t>)"
      R"(<w:sym w:font="Wingdings 2" w:char="F097"/></w:r>)");
  const auto& runs = dynamic_cast<const TkwParagraph&>(*group);
  ASSERT_EQ(runs.GetCount(), 2);
  const TkwRunProperties* text = dynamic_cast<const TkwRun&>(*runs.GetItem(0)).GetRunProperties();
  const TkwRunProperties* symbol = dynamic_cast<const TkwRun&>(*runs.GetItem(1)).GetRunProperties();
  ASSERT_NE(text, nullptr);
  ASSERT_NE(symbol, nullptr);
  EXPECT_EQ(UnicodeToUTF8(text->GetFontName()), "Verdana");
  EXPECT_EQ(UnicodeToUTF8(symbol->GetFontName()), "Wingdings 2");
  EXPECT_EQ(symbol->GetFontStyle(), text->GetFontStyle());
}

TEST_F(ItemReaderTest, WhitespaceTextKeepsItsSpacesWhenPreserved) {
  const std::unique_ptr<TkwDocItem> run =
      Read(R"(<w:r><w:t xml:space="preserve">  </w:t><w:t xml:space="preserve"> a b </w:t><w:t>c</w:t></w:r>)");
  const auto& items = dynamic_cast<TkwRun&>(*run);
  ASSERT_EQ(items.GetCount(), 3);
  const auto text = [&](int i) -> const TkwTextitem& { return dynamic_cast<const TkwTextitem&>(*items.GetItem(i)); };
  EXPECT_EQ(text(0).GetText(), u"  ");
  EXPECT_TRUE(text(0).GetPreserveSpaces());
  EXPECT_EQ(text(1).GetText(), u" a b ");
  EXPECT_FALSE(text(2).GetPreserveSpaces());
}

TEST_F(ItemReaderTest, ParagraphsResolveAndGroupTheirRuns) {
  const struct {
    std::string_view xml, items;
  } cases[] = {
      {"<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:t>a</w:t></w:r><w:bookmarkStart/></w:p>", "P[R['a']]"},
      // A hyperlink's runs join the paragraph one by one; one run is added itself.
      {"<w:p><w:hyperlink><w:r><w:t>x</w:t></w:r><w:r><w:t>y</w:t></w:r></w:hyperlink></w:p>", "P[R['x'] R['y']]"},
      {"<w:p><w:hyperlink><w:r><w:t>x</w:t></w:r></w:hyperlink><w:r><w:t>z</w:t></w:r></w:p>", "P[R['x'] R['z']]"},
      {"<w:p><w:ins><w:smartTag><w:r><w:t>deep</w:t></w:r></w:smartTag></w:ins></w:p>", "P[R['deep']]"},
      // A run holding a drawing stands for the drawing alone: its text is not read.
      {"<w:p><w:r><w:drawing/><w:t>hidden</w:t></w:r><w:r><w:t>shown</w:t></w:r></w:p>", "P[R['shown']]"},
      {"<w:p><w:r><w:pict/><w:t>hidden</w:t></w:r></w:p>", "P[]"},
      // The grouping element alone gives its runs in a paragraph, one run itself, none nothing.
      {"<w:hyperlink><w:r><w:t>x</w:t></w:r><w:r><w:t>y</w:t></w:r></w:hyperlink>", "P[R['x'] R['y']]"},
      {"<w:sdt><w:sdtContent><w:r><w:t>x</w:t></w:r></w:sdtContent></w:sdt>", "R['x']"},
      {"<w:bookmarkStart/>", "nil"},
      {"<w:tbl><w:tr><w:tc><w:p/></w:tc><w:tc/></w:tr></w:tbl>", "T[(P[] | )]"},
  };
  for (const auto& c : cases) EXPECT_EQ(Describe(c.xml), c.items) << c.xml;

  const std::unique_ptr<TkwDocItem> item = Read(R"(<w:p><w:pPr><w:jc w:val="center"/></w:pPr>
      <w:r><w:rPr><w:sz w:val="30"/></w:rPr><w:t>a</w:t></w:r></w:p>)");
  const auto& paragraph = dynamic_cast<TkwParagraph&>(*item);
  ASSERT_NE(paragraph.GetFinalParagraphProperties(), nullptr);
  EXPECT_EQ(paragraph.GetFinalParagraphProperties()->GetHAlignment(), TkwHAlignment::haCenter);
  const auto& run = dynamic_cast<const TkwRun&>(*paragraph.GetItem(0));
  EXPECT_EQ(run.GetFinalRunProperties()->GetFontSize(), 15);
  EXPECT_EQ(dynamic_cast<const TkwTextitem&>(*run.GetItem(0)).GetRunProperties(), run.GetFinalRunProperties());
  const auto* tag = dynamic_cast<const TkwparagraphTag*>(paragraph.GetTag());
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->GetParentPara(), &paragraph);
}

TEST_F(ItemReaderTest, SectionMarksIgnoreTrackedFormerProperties) {
  const struct {
    std::string_view xml;
    bool containsSection;
  } cases[] = {
      {"<w:p><w:pPr><w:sectPr/></w:pPr></w:p>", true},
      {"<w:p><w:pPr><w:pPrChange><w:pPr><w:sectPr/></w:pPr></w:pPrChange></w:pPr></w:p>", false},
      {"<w:p><w:r><w:t>x</w:t></w:r></w:p>", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dynamic_cast<TkwParagraph&>(*Read(c.xml)).GetContainsSection(), c.containsSection) << c.xml;
  }
}

constexpr std::string_view kBegin = R"(<w:r><w:fldChar w:fldCharType="begin"/></w:r>)";
constexpr std::string_view kSeparate = R"(<w:r><w:fldChar w:fldCharType="separate"/></w:r>)";
constexpr std::string_view kEnd = R"(<w:r><w:fldChar w:fldCharType="end"/></w:r>)";

std::string Instr(std::string_view text) {
  return R"(<w:r><w:rPr><w:b/></w:rPr><w:instrText xml:space="preserve">)" + std::string(text) + "</w:instrText></w:r>";
}
std::string Text(std::string_view text) { return "<w:r><w:t>" + std::string(text) + "</w:t></w:r>"; }
std::string Para(const std::string& body) { return "<w:p>" + body + "</w:p>"; }

TEST_F(ItemReaderTest, ComplexFields) {
  const std::string b(kBegin), s(kSeparate), e(kEnd);
  const struct {
    std::string xml, items;
  } cases[] = {
      // The result belongs to the field alone.
      {Para(Text("p ") + b + Instr(" PAGE ") + s + Text("3") + e + Text(" end")),
       "P[R['p '] F<PAGE>{R['3']} R[' end']]"},
      {Para(b + Instr(" NUM") + Instr("PAGES ") + e), "P[F<NUMPAGES>{}]"},
      // A table of contents shows its entries as ordinary runs.
      {Para(b + Instr(R"( TOC \o "1-3" \h \z \u )") + s + Text("Intro") + Text("1") + e), "P[R['Intro'] R['1']]"},
      // Markers without a beginning contribute nothing.
      {Para(Text("a") + s + Text("b") + e), "P[R['a'] R['b']]"},
      // A paragraph that ends inside the result keeps the result's text; inside the code it ends there.
      {Para(b + Instr(" DATE ") + s + Text("12 May") + Text(" 2010")), "P[R['12 May'] R[' 2010']]"},
      {Para(Text("kept") + b + Instr(" DATE ")), "P[R['kept']]"},
      // A nested field in the code: the inner field is read from its own beginning, the rest of the outer
      // code as runs without text.
      {Para(b + Instr(" IF ") + b + Instr(" PAGE ") + s + Text("2") + e + Instr(" = 2 ") + s + Text("yes") + e),
       "P[F<PAGE>{R['2']} R[] R['yes']]"},
      // Result runs inside a hyperlink are runs of the result.
      {Para(b + Instr(" REF x ") + s + "<w:hyperlink>" + Text("u") + Text("v") + "</w:hyperlink>" + e),
       "P[F<REF>{R['u'] R['v']}]"},
  };
  for (const auto& c : cases) EXPECT_EQ(Describe(c.xml), c.items) << c.xml;
}

// Field characters and instruction texts read as one stream, whichever runs they sit in: several in one
// run, inside tracked insertions, or across an insertion's edge.
TEST_F(ItemReaderTest, FieldPartsReadAsOneStreamOfRunContents) {
  const std::string b(kBegin), s(kSeparate), e(kEnd);
  const std::string whole = R"(<w:fldChar w:fldCharType="begin"/><w:instrText> PAGE </w:instrText>)"
                            R"(<w:fldChar w:fldCharType="separate"/><w:t>1</w:t><w:fldChar w:fldCharType="end"/>)";
  const struct {
    std::string xml, items;
  } cases[] = {
      {Para("<w:r>" + whole + "</w:r>"), "P[F<PAGE>{R['1']}]"},
      {Para("<w:r><w:rPr><w:i/></w:rPr><w:t>p </w:t>" + whole + "<w:t> q</w:t></w:r>"),
       "P[R['p '] F<PAGE>{R['1']} R[' q']]"},
      {Para(b + R"(<w:r><w:instrText> NUMPAGES </w:instrText><w:fldChar w:fldCharType="separate"/></w:r>)" +
            R"(<w:r><w:t>9</w:t><w:fldChar w:fldCharType="end"/><w:t>!</w:t></w:r>)"),
       "P[F<NUMPAGES>{R['9']} R['!']]"},
      {Para("<w:ins>" + b + Instr(" PAGE ") + s + Text("1") + e + "</w:ins>"), "P[F<PAGE>{R['1']}]"},
      {Para(Text("a") + b + "<w:ins>" + Instr(" PAGE ") + s + "</w:ins>" + Text("1") + e), "P[R['a'] F<PAGE>{R['1']}]"},
      {Para("<w:moveTo><w:r>" + whole + "</w:r></w:moveTo>"), "P[F<PAGE>{R['1']}]"},
  };
  for (const auto& c : cases) EXPECT_EQ(Describe(c.xml), c.items) << c.xml;

  // The pieces of a cut run keep the run's formatting.
  const std::unique_ptr<TkwDocItem> item = Read(Para("<w:r><w:rPr><w:i/></w:rPr><w:t>p</w:t>" + whole + "</w:r>"));
  const auto& paragraph = dynamic_cast<TkwParagraph&>(*item);
  ASSERT_EQ(paragraph.GetCount(), 2);
  const auto& before = dynamic_cast<const TkwRun&>(*paragraph.GetItem(0));
  EXPECT_TRUE(before.GetFinalRunProperties()->GetFontStyle().Contains(TkwFontStyle::fsItalic));
  const auto& field = dynamic_cast<const TkwField&>(*paragraph.GetItem(1));
  ASSERT_EQ(field.GetResult().GetCount(), 1);
  EXPECT_TRUE(field.GetResult().GetItem(0)->GetFinalRunProperties()->GetFontStyle().Contains(TkwFontStyle::fsItalic));
}

TEST_F(ItemReaderTest, FieldsAreMadeByTheFieldFactoryAndListed) {
  const std::string b(kBegin), s(kSeparate), e(kEnd);
  const std::string simpleFields = R"(<w:fldSimple w:instr=" PAGE "><w:r><w:t>7</w:t></w:r></w:fldSimple>)"
                                   R"(<w:fldSimple w:instr=" MERGEFIELD Name "/>)";
  const std::unique_ptr<TkwDocItem> item = Read(Para(b + Instr(" PAGE ") + s + Text("3") + e + simpleFields));
  auto& paragraph = dynamic_cast<TkwParagraph&>(*item);
  ASSERT_EQ(paragraph.GetCount(), 3);
  const auto* complex = dynamic_cast<const TkwPageField*>(paragraph.GetItem(0));
  const auto* simple = dynamic_cast<const TkwPageField*>(paragraph.GetItem(1));
  const auto* merge = dynamic_cast<const TkwMergeField*>(paragraph.GetItem(2));
  ASSERT_NE(complex, nullptr);
  ASSERT_NE(simple, nullptr);  // a simple PAGE field counts pages as a complex one does
  ASSERT_NE(merge, nullptr);
  EXPECT_FALSE(complex->GetIsSimpleField());
  EXPECT_EQ(complex->GetParent(), &paragraph);
  ASSERT_NE(complex->GetFieldCode().GetCharFormatRunProperties(), nullptr);
  EXPECT_TRUE(complex->GetFieldCode().GetCharFormatRunProperties()->GetFontStyle().Contains(TkwFontStyle::fsBold));
  EXPECT_TRUE(simple->GetIsSimpleField());
  EXPECT_EQ(test::DescribeItem(simple), "F<PAGE>{R['7']}");
  EXPECT_TRUE(merge->GetResult().IsEmpty());
  // Result runs are resolved with the paragraph.
  EXPECT_NE(complex->GetResult().GetItem(0)->GetFinalRunProperties(), nullptr);

  const TkwDocItemList& fields = FMediator.GetFields().GetEnumerator();
  ASSERT_EQ(fields.GetCount(), 3);
  EXPECT_EQ(fields.GetItem(0), complex);
  EXPECT_EQ(fields.GetItem(1), simple);
  ASSERT_EQ(FMediator.GetMergeFields().GetCount(), 1);
  EXPECT_EQ(FMediator.GetMergeFields().GetEnumerator().GetItem(0), merge);
}

// A simple field inside a complex field's result is no run of the result: it is freed, and must not stay in
// the context's field lists.
TEST_F(ItemReaderTest, AFieldDroppedFromAResultLeavesTheLists) {
  const std::unique_ptr<TkwDocItem> item = Read(Para(std::string(kBegin) + Instr(" REF x ") + std::string(kSeparate) +
                                                     R"(<w:fldSimple w:instr=" MERGEFIELD a "/>)" + Text("r") +
                                                     std::string(kEnd)));
  EXPECT_EQ(test::DescribeItem(item.get()), "P[F<REF>{R['r']}]");
  ASSERT_EQ(FMediator.GetFields().GetCount(), 1);
  EXPECT_EQ(FMediator.GetFields().GetEnumerator().GetItem(0), dynamic_cast<TkwParagraph&>(*item).GetItem(0));
  EXPECT_EQ(FMediator.GetMergeFields().GetCount(), 0);
}

TEST_F(ItemReaderTest, AlternateContentTakesTheFirstUsableChoice) {
  const struct {
    std::string_view xml, items;
  } cases[] = {
      {"<mc:AlternateContent><mc:Choice Requires=\"wps\"><w:r><w:t>new</w:t></w:r></mc:Choice>"
       "<mc:Fallback><w:r><w:t>old</w:t></w:r></mc:Fallback></mc:AlternateContent>",
       "R['new']"},
      {"<mc:AlternateContent><mc:Choice><w:bookmarkStart/></mc:Choice><mc:Choice><w:drawing/></mc:Choice>"
       "<mc:Fallback><w:r><w:t>old</w:t></w:r></mc:Fallback></mc:AlternateContent>",
       "R['old']"},
      {"<mc:AlternateContent><mc:Choice><w:drawing/></mc:Choice></mc:AlternateContent>", "nil"},
      {"<w:p><mc:AlternateContent><mc:Choice><w:r><w:t>in</w:t></w:r></mc:Choice></mc:AlternateContent></w:p>",
       "P[R['in']]"},
  };
  for (const auto& c : cases) EXPECT_EQ(Describe(c.xml), c.items) << c.xml;
}

// Content nested beyond what the reader follows is left out instead of exhausting the stack.
TEST_F(ItemReaderTest, DeepNestingIsBounded) {
  constexpr int kDepth = 20000;
  std::string xml;
  for (int i = 0; i < kDepth; ++i) xml += "<w:r><mc:AlternateContent><mc:Choice><w:p>";
  xml += Text("bottom");
  for (int i = 0; i < kDepth; ++i) xml += "</w:p></mc:Choice></mc:AlternateContent></w:r>";
  std::unique_ptr<TkwDocItem> item = Read(xml);
  ASSERT_NE(item, nullptr);
  std::u16string text;
  test::AppendItemText(item.get(), text);
  EXPECT_EQ(text, u"");
  EXPECT_EQ(Describe("<w:p>" + std::string(10, ' ') + Text("shallow") + "</w:p>"), "P[R['shallow']]");
}

}  // namespace
}  // namespace kw
