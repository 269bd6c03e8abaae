// Flow documents saved as RTF and as plain text: pages laid out from documents built in code, the RTF read
// back by the RTF document type, the pictures' decoding and stretching.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "FixedWidthCanvas.h"
#include "FlowDocumentBuilder.h"
#include "RTFGroupBalance.h"
#include "Streams.h"
#include "TestWordParser.h"
#include "kwRTFHeader.h"
#include "kwRTFTable.h"
#include "kwvBuiltins.h"
#include "kwvRTFDocument.h"
#include "kwvTextDocument.h"
#include "kwvTextExtraction.h"
#include "kwWordDOMImages.h"
#include "kwWordDOMLayoutTags.h"
#include "kwWordDOMPage.h"
#include "kwWordDOMParagraphs.h"
#include "kwWordDOMSections.h"
#include "kwWordDOMTables.h"
#include "kwWordDOMTextBoxes.h"
#include "kwWordLayoutEngine.h"

namespace kw {
namespace {

using flowtest::FixedWidthCanvas;
using flowtest::FlowDocumentBuilder;
using flowtest::TestWordParser;

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// A 24-bit BMP of width x 1 pixels, colours as 0xRRGGBB from the left.
std::vector<std::uint8_t> RowBMP(const std::vector<std::uint32_t>& colours) {
  const auto width = static_cast<std::uint32_t>(colours.size());
  const std::uint32_t stride = (width * 3 + 3) / 4 * 4;
  std::vector<std::uint8_t> out;
  const auto u16 = [&](std::uint32_t v) { out.push_back(v & 0xFF), out.push_back(v >> 8 & 0xFF); };
  const auto u32 = [&](std::uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  out.push_back('B'), out.push_back('M');
  u32(54 + stride), u32(0), u32(54);
  u32(40), u32(width), u32(1), u16(1), u16(24), u32(0), u32(stride), u32(2835), u32(2835), u32(0), u32(0);
  for (const std::uint32_t c : colours) out.push_back(c & 0xFF), out.push_back(c >> 8 & 0xFF), out.push_back(c >> 16);
  out.resize(54 + stride, 0);
  return out;
}

// The start of a placeable WMF: a picture the image decoder does not read.
std::vector<std::uint8_t> WMFBytes() {
  std::vector<std::uint8_t> out{0xD7, 0xCD, 0xC6, 0x9A};
  out.resize(64, 0);
  return out;
}

// A page of a flow document as the word-processing document types hand it out: its body elements.
class TFlowPage : public TkwBasePage {
 public:
  explicit TFlowPage(TkwWordPage& page) : FPage(page) {
    for (TkwDocItem* item : page.GetPageRawElements()) FElements.Add(item);
  }
  TkwDocItemList& GetPageElements() override { return FElements; }
  TkwPageSize GetPageSize() override { return FPage.GetPageSize(); }

 private:
  TkwWordPage& FPage;
  TkwDocItemList FElements;
};

// A flow document laid out on the fixed-width canvas (10 points: 6 pixels a character, lines 16 high).
class TFlowSource : public TkwBaseDocument {
 public:
  void LoadFromFile(const UnicodeString&, const UnicodeString&) override {}
  int GetPageCount() override { return static_cast<int>(FPages.size()); }
  TkwPage* GetPage(int index) override {
    return index >= 1 && index <= GetPageCount() ? FPages[static_cast<std::size_t>(index - 1)].get() : nullptr;
  }

  void Paginate(TkwDocumentMediator& mediator, FlowDocumentBuilder& builder) {
    TestWordParser parser(mediator, builder);
    TkwWordLayoutEngine engine(parser);
    while (std::unique_ptr<TkwWordPage> page = engine.GetNextPage()) {
      FPages.push_back(std::make_unique<TFlowPage>(*page));
      FLaidOut.push_back(std::move(page));
    }
    FSections = engine.GetElementExtractor()->TakeSections();
    SetIsLoaded(true);
  }
  const ObjectList<TkwSection>& GetSections() const noexcept { return FSections; }

 private:
  std::vector<std::unique_ptr<TkwWordPage>> FLaidOut;
  ObjectList<TkwSection> FSections;
  std::vector<std::unique_ptr<TFlowPage>> FPages;
};

class RTFDocumentFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterBuiltins();
    FSavedCanvasClass = GetDefaultCanvasClass();
    SetDefaultCanvasClass(TkwCanvasClass{
        []() -> std::unique_ptr<TkwBaseCanvas> { return std::make_unique<FixedWidthCanvas>(); },
        [](TObject*) -> std::unique_ptr<TkwBaseCanvas> { return std::make_unique<FixedWidthCanvas>(); }});
  }
  void TearDown() override { SetDefaultCanvasClass(FSavedCanvasClass); }

  TkwParagraph& Line(const std::u16string& text) {
    TkwParagraph& paragraph = FBuilder.Paragraph();
    FBuilder.Run(paragraph, text);
    return paragraph;
  }

  // An A4 section of one paragraph with tabs, breaks and pictures, a table of two rows with a nested table,
  // then a second, continuous section in two columns.
  void BuildDocument() {
    TkwSection& a4 = FBuilder.Section();
    a4.SetPageWidth(794);
    a4.SetPageHeight(1123);
    TkwParagraph& first = FBuilder.Paragraph(TkwHAlignment::haCenter);
    TkwParagraphProperties& properties = *first.GetFinalParagraphProperties();
    properties.SetSpaceBefore(10);
    properties.SetSpaceAfter(4);
    properties.SetLeftIndent(20);
    TkwTab stop;
    stop.SetPosition(96);
    properties.GetTabs().push_back(stop);
    FBuilder.Run(first, u"Alpha");
    FBuilder.Break(first, TkwBreakType::btTab);
    FBuilder.Run(first, u"Beta");
    FBuilder.Break(first, TkwBreakType::btTab);
    FBuilder.Run(first, u"Gamma");
    FBuilder.Break(first, TkwBreakType::btLine);
    FBuilder.Run(first, u"Delta");
    FBuilder.Picture(first, u"bmp", TSize{40, 20}, RowBMP({0xFF0000, 0x0000FF}));
    FBuilder.Picture(first, u"wmf", TSize{30, 30}, WMFBytes());
    FBuilder.Run(first, u"Epsilon");
    flow::TkwTable& table = FBuilder.Table(2, 2, 100);
    table.GetRows()[0]->GetCells()[1]->SetWidth(50);
    const char16_t* cells[] = {u"North", u"East", u"South", u"West"};
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 2; ++c) {
        auto& paragraph = static_cast<TkwParagraph&>(*table.GetRows()[r]->GetCells()[c]->GetDocItems()[0]);
        FBuilder.Run(paragraph, cells[r * 2 + c]);
      }
    auto nested = std::make_unique<flow::TkwTable>(1, 1, 0);
    nested->SetTag(std::make_unique<TkwTableTag>(nested.get()));
    nested->GetRows()[0]->GetCells()[0]->SetWidth(40);
    FBuilder.Run(FBuilder.Paragraph(*nested->GetRows()[0]->GetCells()[0]), u"Inner");
    table.GetRows()[1]->GetCells()[1]->InsertItem(std::move(nested));
    TkwSection& columns = FBuilder.Section();
    columns.SetSectionType(TkwSectionType::stContinuous);
    for (const int width : {200, 300}) {
      auto column = std::make_unique<TkwWordColumn>();
      column->SetWidth(width);
      column->Setspace(24);
      columns.GetColumns().Add(std::move(column));
    }
    TkwParagraph& broken = Line(u"Omega");
    FBuilder.Break(broken, TkwBreakType::btPage);
    FBuilder.Run(broken, u"Zeta");
  }

  std::string SaveToStream(TkwRTFDocument& document) {
    MemoryStream stream;
    document.SetOnNeedOutputStream(
        [&](TObject&, TkwNeedOutputStreamEventArgs& args) { args.SetOutputStream(&stream); });
    EXPECT_TRUE(document.Save());
    const auto bytes = stream.GetBytes();
    return std::string(bytes.begin(), bytes.end());
  }

  static std::vector<std::u16string> TextLines(TkwBaseDocument& source, const UnicodeString& pages = u"") {
    TkwTextDocument text;
    text.Assign(source, pages);
    std::vector<std::u16string> lines;
    for (int i = 0; i < text.GetLines()->Count(); ++i) lines.push_back(text.GetLines()->Get(i));
    return lines;
  }

  TkwDocumentMediator FMediator{nullptr};
  FlowDocumentBuilder FBuilder{FMediator};
  TkwCanvasClass FSavedCanvasClass;
};

TEST_F(RTFDocumentFlowTest, PagesWriteSectionsParagraphsTablesAndPictures) {
  BuildDocument();
  TFlowSource source;
  source.Paginate(FMediator, FBuilder);
  TkwRTFDocument document;
  document.Assign(source, u"");
  const std::string rtf = SaveToStream(document);
  std::string why;
  ASSERT_TRUE(rtf::testing::GroupsBalanced(rtf, why)) << why;
  // Pixels become twips at 15 a pixel: page, spacing, indents, tab stops, cells and columns.
  const struct {
    const char* Fragment;
    const char* What;
  } expected[] = {
      {"\\pgwsxn11910\\pghsxn16845", "the A4 page of the first section"},
      {"\\qc\\fi0\\li300\\ri0\\sa60\\sb150", "alignment, indent and spacing"},
      {"\\slmult1\\tx1440\\f0", "the paragraph's stop, before its text"},
      {"\\tab Beta", "the first tab"},
      {"\\tab Gamma", "the second tab, to the reader's next stop"},
      {"\\line ", "the line break"},
      {"{\\pict\\picw600\\pich300\\picwgoal600\\pichgoal300", "the bitmap inline at its size"},
      {"\\cellx1500", "the first cell 100 pixels wide"},
      {"\\cellx2250", "the second cell 50 pixels wide"},
      {"\\sectd\\sbknone{\\dntblnsbdb\\pgwsxn", "the continuous section with its page"},
      {"\\cols2\\colno1", "its two columns"},
      {"\\colno1\\colsr360\\colw3000", "the first column"},
      {"\\page ", "the page break"},
  };
  for (const auto& e : expected) EXPECT_NE(rtf.find(e.Fragment), std::string::npos) << e.What << "\n" << rtf;
  EXPECT_EQ(rtf.find("\\tx1\\"), std::string::npos) << "no made-up stop for a tab past the last one";
  EXPECT_EQ(rtf.find("\\shp"), std::string::npos) << "pictures stand in the text, not in shapes";
  EXPECT_EQ(rtf.find("\\pict", rtf.find("\\pict") + 1), std::string::npos) << "the metafile is left out";
  for (const char* word : {"Alpha", "Delta", "Epsilon", "North", "West", "Inner", "Omega"})
    EXPECT_NE(rtf.find(word), std::string::npos) << word;

  // Read back by the RTF document type: the same text, the table and the picture.
  TkwRTFDocument readBack;
  readBack.LoadFromStream(new MemoryStream(std::vector<std::uint8_t>(rtf.begin(), rtf.end())), u"", true);
  std::vector<std::u16string> lines;
  for (const std::u16string& line : TextLines(readBack))
    if (!line.starts_with(u"Page ")) lines.push_back(line);
  // The nested table's cell, and the paragraph its outer cell ends with after it, read back empty lines.
  const std::vector<std::u16string> text{u"Alpha\tBeta\tGamma", u"DeltaEpsilon", u"North", u"East",
                                         u"South",           u"West",         u"Inner", u"",
                                         u"",                u"Omega",        u"Zeta"};
  EXPECT_EQ(lines, text);
  int tables = 0;
  int pictures = 0;
  const auto picture = [&](TkwDocItem* item) {
    if (auto* image = dynamic_cast<TkwWordImage*>(item)) {
      ++pictures;
      EXPECT_EQ(image->GetWidth(), 40);
      EXPECT_EQ(image->GetHeight(), 20);
    }
  };
  for (const auto& section : readBack.GetSections())
    for (TkwDocItem* item : section->GetItems()) {
      if (dynamic_cast<flow::TkwTable*>(item) != nullptr) ++tables;
      if (auto* paragraph = dynamic_cast<TkwParagraph*>(item))
        for (TkwDocItem* child : paragraph->GetItems()) {
          picture(child);
          if (auto* run = dynamic_cast<TkwRun*>(child))
            for (TkwDocItem* runItem : run->GetItems()) picture(runItem);
        }
    }
  EXPECT_EQ(tables, 1);
  EXPECT_EQ(pictures, 1);
}

std::vector<std::uint8_t> PlatformFixture(const char* name) {
  std::ifstream in(std::string(KW_TEST_DATA_DIR) + "/platform/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Hex(const std::vector<std::uint8_t>& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (const std::uint8_t b : bytes) out += {kDigits[b >> 4], kDigits[b & 15]};
  return out;
}

// Every picture is written: PNG, JPEG and EMF files as they are, a WMF without its placeable header (its
// extent in hundredths of a millimetre), a GIF as PNG.
TEST_F(RTFDocumentFlowTest, PicturesOfEveryKindAreWritten) {
  const std::vector<std::uint8_t> png = PlatformFixture("grad16.png");
  const std::vector<std::uint8_t> jpeg = PlatformFixture("quad16.jpg");
  const std::vector<std::uint8_t> wmf = PlatformFixture("brush_blits.wmf");
  const std::vector<std::uint8_t> emf = PlatformFixture("charset_text_w.emf");
  const std::vector<std::uint8_t> gif = PlatformFixture("anim2.gif");
  ASSERT_TRUE(!png.empty() && !jpeg.empty() && wmf.size() > 22 && !emf.empty() && !gif.empty());
  TkwSection& section = FBuilder.Section();
  section.SetPageWidth(794);
  section.SetPageHeight(1123);
  TkwParagraph& paragraph = FBuilder.Paragraph();
  FBuilder.Run(paragraph, u"Pictures");
  const std::pair<const char16_t*, const std::vector<std::uint8_t>*> pictures[] = {
      {u"png", &png}, {u"jpeg", &jpeg}, {u"wmf", &wmf}, {u"emf", &emf}, {u"gif", &gif}};
  for (const auto& [name, bytes] : pictures) FBuilder.Picture(paragraph, name, TSize{48, 48}, *bytes);
  TFlowSource source;
  source.Paginate(FMediator, FBuilder);
  TkwRTFDocument document;
  document.Assign(source, u"");
  std::string rtf = SaveToStream(document);
  std::string why;
  ASSERT_TRUE(rtf::testing::GroupsBalanced(rtf, why)) << why;
  std::erase_if(rtf, [](char c) { return c == '\r' || c == '\n'; });
  const struct {
    std::string Fragment;
    const char* What;
  } expected[] = {
      {"\\pngblip " + Hex(png), "the PNG file"},
      {"\\jpegblip " + Hex(jpeg), "the JPEG file"},
      {"\\picw1270\\pich1270\\picwgoal720\\pichgoal720\\wmetafile8 " +
           Hex(std::vector<std::uint8_t>(wmf.begin() + 22, wmf.end())),
       "the WMF from its own header on"},
      {"\\emfblip " + Hex(emf), "the EMF file"},
  };
  for (const auto& e : expected) EXPECT_NE(rtf.find(e.Fragment), std::string::npos) << e.What;
  std::size_t count = 0;
  std::size_t pngs = 0;
  for (std::size_t at = rtf.find("{\\pict"); at != std::string::npos; at = rtf.find("{\\pict", at + 1)) ++count;
  for (std::size_t at = rtf.find("\\pngblip"); at != std::string::npos; at = rtf.find("\\pngblip", at + 1)) ++pngs;
  EXPECT_EQ(count, 5U);
  EXPECT_EQ(pngs, 2U) << "the GIF as PNG";
}

// A paragraph without text is a line of its mark's size (a reader's default size would make the page's empty
// lines shorter and pull later text up under floating boxes); one with text and one whose mark states no size
// write no extra run.
TEST_F(RTFDocumentFlowTest, EmptyParagraphsKeepTheirMarkSize) {
  TkwSection& section = FBuilder.Section();
  section.SetPageWidth(794);
  section.SetPageHeight(1123);
  const auto markOf = [](TkwParagraph& paragraph, int size) {
    auto mark = std::make_unique<TkwRunProperties>();
    mark->SetFontName(u"Georgia");
    mark->SetFontSize(size);
    paragraph.GetFinalParagraphProperties()->SetRunProperties(std::move(mark));
  };
  FBuilder.Run(FBuilder.Paragraph(), u"Before");
  markOf(FBuilder.Paragraph(), 48);
  TkwParagraph& text = FBuilder.Paragraph();
  FBuilder.Run(text, u"After");
  markOf(text, 36);
  FBuilder.Paragraph();
  TFlowSource source;
  source.Paginate(FMediator, FBuilder);
  TkwRTFDocument document;
  document.Assign(source, u"");
  std::string rtf = SaveToStream(document);
  std::erase_if(rtf, [](char c) { return c == '\r' || c == '\n'; });
  const std::size_t empty = rtf.find("\\fs96");
  ASSERT_NE(empty, std::string::npos) << rtf;
  EXPECT_LT(rtf.find("Before"), empty);
  EXPECT_GT(rtf.find("After"), empty);
  EXPECT_LT(empty, rtf.find("\\par}", empty));
  EXPECT_EQ(rtf.find("\\par}", empty), rtf.find("\\par}", rtf.rfind("{\\pard", empty)));
  EXPECT_EQ(rtf.find("\\fs72"), std::string::npos) << "the mark of a paragraph with text";
  std::string why;
  EXPECT_TRUE(rtf::testing::GroupsBalanced(rtf, why)) << why;
}

// Text of the source's own pages: one line per paragraph and per cell paragraph, tabs kept, breaks as new
// lines; the text of the RTF written from them reads back the same.
TEST_F(RTFDocumentFlowTest, TextOfFlowPages) {
  BuildDocument();
  TFlowSource source;
  source.Paginate(FMediator, FBuilder);
  // The empty paragraph after the table carries the end of the first section.
  const std::vector<std::u16string> text{u"Page 1", u"Alpha\tBeta\tGamma", u"DeltaEpsilon", u"North", u"East",
                                         u"South",  u"West",               u"Inner",        u"",      u"Omega",
                                         u"Zeta"};
  std::vector<std::u16string> ours = TextLines(source);
  EXPECT_EQ(ours, text);
}

// A paragraph split over two pages is written once, the pages of its section flowing in one RTF section; the
// source's sections keep their content.
TEST_F(RTFDocumentFlowTest, SplitParagraphIsWrittenOnce) {
  for (int i = 0; i < 53; ++i) Line(u"line" + UTF8ToUnicode(std::to_string(i)));
  Line(std::u16string(u"longword ") + std::u16string(100, u'x') + u" tail");
  Line(u"after");
  TFlowSource source;
  source.Paginate(FMediator, FBuilder);
  ASSERT_EQ(source.GetPageCount(), 2);
  ASSERT_EQ(source.GetSections().GetCount(), 1);
  const int sourceChildren = source.GetSections().GetItem(0)->GetCount();
  TkwRTFDocument document;
  document.Assign(source, u"");
  EXPECT_EQ(source.GetSections().GetItem(0)->GetCount(), sourceChildren);
  const std::string rtf = SaveToStream(document);
  // One section for the source's one: all 55 paragraphs, no page break between them.
  ASSERT_EQ(Count(rtf, "\\sect\r\n}"), 1) << rtf;
  EXPECT_EQ(Count(rtf, "{\\pard"), 55);
  EXPECT_EQ(rtf.find("\\page"), std::string::npos);
  EXPECT_EQ(rtf.find("tail"), rtf.rfind("tail"));
  EXPECT_NE(rtf.find("after"), std::string::npos);
  // Plain text: the same, unless a page is asked for twice.
  std::vector<std::u16string> lines = TextLines(source);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const auto& l) { return l.ends_with(u" tail"); }), 1);
  lines = TextLines(source, u"2,2");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), u"after"), 2);
}

// A section over three pages is one RTF section with all its headers and footers: the first page's under
// "\\titlepg", even and odd pages' as left and right ones of a document of facing pages.
TEST_F(RTFDocumentFlowTest, SectionWritesItsFirstEvenAndOddHeaders) {
  TkwSection& section = FBuilder.Section();
  section.SetIsTitlePage(true);
  section.SetIsEvenOddHeaders(true);
  const struct {
    TkwHeaderFooterElement& Element;
    const char16_t* Text;
  } parts[] = {{section.GetFirstPageHeader(), u"FirstHead"}, {section.GetEvenPageHeader(), u"EvenHead"},
               {section.GetDefaultPageHeader(), u"OddHead"},  {section.GetFirstPageFooter(), u"FirstFoot"},
               {section.GetEvenPageFooter(), u"EvenFoot"},    {section.GetDefaultPageFooter(), u"OddFoot"}};
  for (const auto& part : parts) FBuilder.Run(FBuilder.Paragraph(part.Element), part.Text);
  for (int i = 0; i < 120; ++i) Line(u"line" + UTF8ToUnicode(std::to_string(i)));
  TFlowSource source;
  source.Paginate(FMediator, FBuilder);
  ASSERT_EQ(source.GetPageCount(), 3);
  TkwRTFDocument document;
  document.Assign(source, u"");
  const std::string rtf = SaveToStream(document);
  std::string why;
  ASSERT_TRUE(rtf::testing::GroupsBalanced(rtf, why)) << why;
  EXPECT_NE(rtf.find("\\facingp"), std::string::npos);
  EXPECT_EQ(Count(rtf, "\\sect\r\n}"), 1);
  std::size_t at = 0;
  for (const char* text : {"\\titlepg", "{\\headerf", "FirstHead", "{\\headerl", "EvenHead", "{\\headerr", "OddHead",
                           "{\\footerf", "FirstFoot", "{\\footerl", "EvenFoot", "{\\footerr", "OddFoot", "line0",
                           "line119", "\\sect\r\n}"}) {
    at = rtf.find(text, at);
    ASSERT_NE(at, std::string::npos) << text << "\n" << rtf;
  }
  for (const char* text : {"FirstHead", "EvenHead", "OddHead"}) EXPECT_EQ(rtf.find(text), rtf.rfind(text)) << text;

  // Read back: the section keeps its title page and its three headers.
  TkwRTFDocument readBack;
  readBack.LoadFromStream(new MemoryStream(std::vector<std::uint8_t>(rtf.begin(), rtf.end())), u"", true);
  ASSERT_EQ(readBack.GetSections().GetCount(), 1);
  const TkwSection& back = *readBack.GetSections()[0];
  EXPECT_TRUE(back.GetIsTitlePage());
  for (const TkwHeaderFooterElement* element :
       {&back.GetFirstPageHeader(), &back.GetEvenPageHeader(), &back.GetDefaultPageHeader()})
    EXPECT_FALSE(element->Getelements().IsEmpty());
}

// A section's footer is written once for all its pages: its page number and page count stay fields (each
// page shows its own), the text around them as it is; a reader that knows no fields shows the results.
TEST_F(RTFDocumentFlowTest, FooterPageNumbersStayFields) {
  TkwSection& section = FBuilder.Section();
  TkwParagraph& footer = FBuilder.Paragraph(section.GetDefaultPageFooter());
  FBuilder.Run(footer, u"Page ");
  FBuilder.Field(footer, u" PAGE ", u"1");
  FBuilder.Run(footer, u" of ");
  FBuilder.Field(footer, u" NUMPAGES ", u"3");
  for (int i = 0; i < 120; ++i) Line(u"line" + UTF8ToUnicode(std::to_string(i)));
  TFlowSource source;
  source.Paginate(FMediator, FBuilder);
  ASSERT_EQ(source.GetPageCount(), 3);
  TkwRTFDocument document;
  document.Assign(source, u"");
  const std::string rtf = SaveToStream(document);
  std::string why;
  ASSERT_TRUE(rtf::testing::GroupsBalanced(rtf, why)) << why;
  std::size_t at = rtf.find("{\\footer");
  ASSERT_NE(at, std::string::npos) << rtf;
  for (const char* text : {"Page ", "{\\field{\\*\\fldinst PAGE }{\\fldrslt ", "1}}", " of ",
                           "{\\field{\\*\\fldinst NUMPAGES }{\\fldrslt ", "3}}", "\\par}"}) {
    at = rtf.find(text, at);
    ASSERT_NE(at, std::string::npos) << text << "\n" << rtf;
  }
  EXPECT_EQ(Count(rtf, "fldinst"), 2);
}

// A converter that fails at its given call.
class TFailingRTFDocument : public TkwRTFDocument {
 public:
  explicit TFailingRTFDocument(int failAt) : FFailAt(failAt) {}
  std::unique_ptr<rtf::TkwRTFParagraph> ConvertParagraph(const TkwParagraph& paragraph,
                                                         rtf::TkwRTFParagraphDestinations dest) override {
    if (++FCalls == FFailAt) throw std::runtime_error("conversion failed");
    return TkwRTFDocument::ConvertParagraph(paragraph, dest);
  }

 private:
  int FFailAt;
  int FCalls = 0;
};

// A page that fails to convert adds nothing to the section it goes on in; the pages before it are kept.
TEST_F(RTFDocumentFlowTest, FailedPageLeavesTheSectionAsBefore) {
  for (int i = 0; i < 120; ++i) Line(u"line" + UTF8ToUnicode(std::to_string(i)));
  TFlowSource source;
  source.Paginate(FMediator, FBuilder);
  ASSERT_EQ(source.GetPageCount(), 3);
  // The 100th paragraph is on the second page.
  TFailingRTFDocument document(100);
  EXPECT_THROW(document.Assign(source, u""), std::runtime_error);
  const std::string rtf = SaveToStream(document);
  std::string why;
  ASSERT_TRUE(rtf::testing::GroupsBalanced(rtf, why)) << why;
  EXPECT_EQ(Count(rtf, "\\sect\r\n}"), 1);
  for (const char* kept : {"line0\\par", "line50\\par"}) EXPECT_NE(rtf.find(kept), std::string::npos) << kept;
  for (const char* dropped : {"line60\\par", "line98\\par", "line99\\par"})
    EXPECT_EQ(rtf.find(dropped), std::string::npos) << dropped;
}

// Page breaks the source has within a section are written: a paragraph's break before it and a break in a
// run; the section's pages flow otherwise.
TEST_F(RTFDocumentFlowTest, PageBreaksWithinASection) {
  Line(u"Opening");
  TkwParagraph& before = Line(u"Starts a page");
  before.GetFinalParagraphProperties()->SetPageBreakBefore(true);
  TkwParagraph& broken = Line(u"Ends a page");
  FBuilder.Break(broken, TkwBreakType::btPage);
  FBuilder.Run(broken, u"Starts the next");
  TFlowSource source;
  source.Paginate(FMediator, FBuilder);
  TkwRTFDocument document;
  document.Assign(source, u"");
  const std::string rtf = SaveToStream(document);
  EXPECT_EQ(Count(rtf, "\\sect\r\n}"), 1) << rtf;
  std::size_t at = 0;
  for (const char* text :
       {"Opening", "{\\pard\\pagebb", "Starts a page", "Ends a page", "\\page ", "Starts the next"}) {
    at = rtf.find(text, at);
    ASSERT_NE(at, std::string::npos) << text << "\n" << rtf;
  }
  EXPECT_EQ(Count(rtf, "\\pagebb"), 1);
}

// Each section is written with its own page size, margins and header and footer distances (a negative top
// margin by its size), and each paragraph with its direction; the RTF reads back with the same geometry.
TEST_F(RTFDocumentFlowTest, SectionsKeepTheirGeometryAndParagraphsTheirDirection) {
  struct TGeometry {
    int Width, Height, Left, Right, Top, Bottom, Header, Footer;
  };
  const TGeometry geometries[] = {{816, 1056, 76, 38, -57, 120, 30, 20}, {794, 1123, 96, 96, 64, 64, 48, 40}};
  for (const TGeometry& g : geometries) {
    TkwSection& section = FBuilder.Section();
    section.SetPageWidth(g.Width);
    section.SetPageHeight(g.Height);
    TkwPageMargins& margins = section.GetPageMargin();
    margins.SetLeft(g.Left);
    margins.SetRight(g.Right);
    margins.SetTop(g.Top);
    margins.SetBottom(g.Bottom);
    margins.SetHeader(g.Header);
    margins.SetFooter(g.Footer);
    FBuilder.Run(FBuilder.Paragraph(section.GetDefaultPageHeader()), u"Head");
    TkwParagraph& rtl = Line(u"\u05e9\u05dc\u05d5\u05dd");
    rtl.GetFinalParagraphProperties()->SetRightToLeft(true);
    Line(u"Left to right");
  }
  TFlowSource source;
  source.Paginate(FMediator, FBuilder);
  ASSERT_EQ(source.GetPageCount(), 2);
  TkwRTFDocument document;
  document.Assign(source, u"");
  const std::string rtf = SaveToStream(document);
  std::size_t at = 0;
  for (const char* fragment :
       {"\\pgwsxn12240\\pghsxn15840\\marglsxn1140\\margrsxn570\\margtsxn855\\margbsxn1800", "\\headery450\\footery300",
        "{\\pard\\rtlpar\\qr", "Left to right", "\\pgwsxn11910\\pghsxn16845\\marglsxn1440\\margrsxn1440"
        "\\margtsxn960\\margbsxn960", "\\headery720\\footery600", "{\\pard\\rtlpar\\qr", "Left to right"}) {
    at = rtf.find(fragment, at);
    ASSERT_NE(at, std::string::npos) << fragment << "\n" << rtf;
  }
  EXPECT_EQ(Count(rtf, "\\rtlpar"), 2);

  TkwRTFDocument readBack;
  readBack.LoadFromStream(new MemoryStream(std::vector<std::uint8_t>(rtf.begin(), rtf.end())), u"", true);
  ASSERT_EQ(readBack.GetSections().GetCount(), 2);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const TGeometry& g = geometries[i];
    const TkwSection& section = *readBack.GetSections()[i];
    const TkwPageMargins& margins = section.GetPageMargin();
    EXPECT_EQ(section.GetPageWidth(), g.Width);
    EXPECT_EQ(section.GetPageHeight(), g.Height);
    EXPECT_EQ(margins.GetLeft(), g.Left);
    EXPECT_EQ(margins.GetRight(), g.Right);
    EXPECT_EQ(std::abs(margins.GetTop()), std::abs(g.Top));
    EXPECT_EQ(margins.GetBottom(), g.Bottom);
    EXPECT_EQ(margins.GetHeader(), g.Header);
    EXPECT_EQ(margins.GetFooter(), g.Footer);
    std::vector<bool> directions;
    for (const TkwDocItem* item : section.GetItems())
      if (const auto* paragraph = dynamic_cast<const TkwParagraph*>(item); paragraph != nullptr && paragraph->GetCount() > 0) {
        const TkwParagraphProperties* properties = paragraph->GetFinalParagraphProperties();
        if (properties == nullptr) properties = paragraph->GetParagraphProperties();
        directions.push_back(properties != nullptr && properties->GetRightToLeft());
      }
    EXPECT_EQ(directions, (std::vector<bool>{true, false}));
  }
}

TEST(RTFDocumentFlowPictures, LoadAndStretch) {
  const std::vector<std::uint8_t> bmp = RowBMP({0xFF0000, 0x0000FF});
  const struct {
    const char* What;
    std::vector<std::uint8_t> Bytes;
    double Width, Height;
    bool Loads;
  } cases[] = {
      {"bitmap stretched", bmp, 5, 2, true},
      {"fraction rounded", bmp, 4.6, 1.5, true},
      {"metafile refused", WMFBytes(), 5, 2, false},
      {"garbage refused", std::vector<std::uint8_t>(40, 0x11), 5, 2, false},
      {"empty stream", {}, 5, 2, false},
      {"no width", bmp, 0, 2, false},
      {"width beyond bounds", bmp, 1e9, 2, false},
      {"too many pixels", bmp, 16384, 16384, false},
  };
  for (const auto& c : cases) {
    MemoryStream stream(c.Bytes);
    stream.SetPosition(stream.GetSize());
    std::unique_ptr<Bitmap> bitmap = TkwRTFDocument::LoadImageAsBitmap(&stream, c.Width, c.Height);
    ASSERT_EQ(bitmap != nullptr, c.Loads) << c.What;
    if (!bitmap) continue;
    EXPECT_EQ(bitmap->GetWidth(), 5) << c.What;
    EXPECT_EQ(bitmap->GetHeight(), 2) << c.What;
    // The source covers the whole width: the right-most column is the source's right pixel.
    for (int y = 0; y < 2; ++y) {
      EXPECT_EQ(bitmap->GetPixel(0, y) & 0xFFFFFF, 0xFF0000u) << c.What;
      EXPECT_EQ(bitmap->GetPixel(4, y) & 0xFFFFFF, 0x0000FFu) << c.What;
    }
  }
  EXPECT_EQ(TkwRTFDocument::LoadImageAsBitmap(nullptr, 5, 2), nullptr);
  Bitmap empty;
  EXPECT_FALSE(TkwRTFDocument::StretchBitmap(empty, 5, 2));
}

}  // namespace
}  // namespace kw

namespace kw {
namespace {

// Cells keep their fill and the borders the layout draws (the table's outer sides at its edges, its inside
// lines between cells, a cell's own side over both, a side of no width none); a text box in the line becomes one
// shape in its line holding its text and that of a box within it; a right-to-left run states its complex-script
// font, size and weight.
TEST_F(RTFDocumentFlowTest, CellDecorationsTextBoxesAndComplexScript) {
  flow::TkwTable& table = FBuilder.Table(1, 2, 100);
  for (const TkwBorderType side :
       {TkwBorderType::Top, TkwBorderType::Left, TkwBorderType::Bottom, TkwBorderType::Right, TkwBorderType::InsideV})
    table.GetTableProperties().SetBorder(side, std::make_unique<TkwBorder>(1));
  TkwTableCell& label = *table.GetRows()[0]->GetCells()[0];
  label.SetTableCellProperties(std::make_unique<TkwTableCellProperties>());
  label.GetTableCellProperties()->SetFillColor(MakeRGBColor(0, 0, 0));
  TkwTableCell& value = *table.GetRows()[0]->GetCells()[1];
  value.SetTableCellProperties(std::make_unique<TkwTableCellProperties>());
  value.GetTableCellProperties()->SetBorder(TkwBorderType::Right, std::make_unique<TkwBorder>(0));
  FBuilder.Run(static_cast<TkwParagraph&>(*label.GetDocItems()[0]), u"Label");
  auto& anchor = static_cast<TkwParagraph&>(*value.GetDocItems()[0]);
  FBuilder.Run(anchor, u"Anchor");
  TkwTextBox& box = FBuilder.TextBox(anchor, TSize{80, 40});
  box.SetX(30);
  box.SetY(50);
  TkwParagraph& boxed = FBuilder.Paragraph(box);
  FBuilder.Run(boxed, u"Boxed");
  FBuilder.Run(FBuilder.Paragraph(FBuilder.TextBox(boxed, TSize{10, 10})), u"Within");

  TkwRTFDocument document;
  const std::string rtf = document.ConvertTable(table)->Encode();
  EXPECT_EQ(Count(rtf, "\\clbrdrt\\brdrs\\brdrw15\\brdrcf"), 2) << rtf;
  EXPECT_EQ(Count(rtf, "\\clbrdrl\\brdrs\\brdrw15\\brdrcf"), 2) << rtf;
  EXPECT_EQ(Count(rtf, "\\clbrdrr"), 1) << "the value cell's own right side has no width\n" << rtf;
  EXPECT_EQ(Count(rtf, "\\clcbpat"), 1) << "only the filled cell\n" << rtf;
  EXPECT_EQ(Count(rtf, "\\shpinst"), 1) << rtf;
  // The box stands in its line: a shape of its size marked so, where the layout put it on the page.
  const std::size_t shape = rtf.find("\\shpinst\\shpleft450\\shptop750\\shpright1650\\shpbottom1350\\shpfhdr0");
  ASSERT_NE(shape, std::string::npos) << rtf;
  EXPECT_NE(rtf.find("{\\sp{\\sn fPseudoInline}{\\sv 1}}", shape), std::string::npos) << rtf;
  EXPECT_LT(rtf.find("Anchor"), shape);
  EXPECT_LT(shape, rtf.find("Boxed"));
  EXPECT_LT(rtf.find("Boxed"), rtf.find("Within"));
  EXPECT_LT(rtf.find("Within"), rtf.find("\\shprslt"));
  std::string why;
  EXPECT_TRUE(rtf::testing::GroupsBalanced("{" + rtf + "}", why)) << why << rtf;

  TkwParagraph& persian = FBuilder.Paragraph();
  TkwRunProperties& properties = *FBuilder.Run(persian, u"\u0633\u0644\u0627\u0645", 12).GetFinalRunProperties();
  properties.SetRightToLeft(true);
  properties.SetComplexFontSize(32);
  properties.SetComplexBold(true);
  properties.SetCS(u"Tahoma");
  FBuilder.Run(persian, u"plain");
  const std::string words = document.ConvertParagraph(persian, {rtf::TkwRTFParagraphDestination::pdPage})->Encode();
  Font face;
  face.SetName(u"Tahoma");
  const std::string tahoma = std::to_string(document.GetRTFHeader().AddFontInfoToFontTable(face));
  EXPECT_NE(words.find("\\rtlch\\af" + tahoma + "\\afs32\\ab\\ai0 \\ltrch\\f"), std::string::npos) << words;
  EXPECT_EQ(Count(words, "\\rtlch"), 1) << "a run that states nothing writes no complex words\n" << words;
}

// A table in a cell is written as a nested table at its depth, with its cells' widths, fills and borders, and
// reads back nested; each side of a paragraph's border with its own line (a double one, a dotted red one),
// from its own borders where the final properties have none; a highlighted run with its colour in the colour
// table, the run after it without; the section's page colour as the document's background.
TEST_F(RTFDocumentFlowTest, NestedTablesParagraphBordersHighlightAndPageColour) {
  TkwSection& section = FBuilder.Section();
  section.SetPageColor(MakeRGBColor(0xFF, 0xFF, 0xCC));
  TkwParagraph& bordered = Line(u"Bordered");
  auto border = std::make_unique<TkwParaBorder>();
  border->SetTop(std::make_unique<TkwBorder>(1));
  border->GetTop()->SetKind(TkwBorderKind::bkDouble);
  border->GetTop()->Setspace(2);
  border->SetBottom(std::make_unique<TkwBorder>(2));
  border->GetBottom()->SetPenStyle(TkwDashStyle::dsDot);
  border->GetBottom()->SetColor(MakeRGBColor(255, 0, 0));
  auto own = bordered.GetParagraphProperties()->Clone();
  own->SetParaBorder(std::move(border));
  bordered.SetFinalParagraphProperties(bordered.GetParagraphProperties()->Clone());
  bordered.SetParagraphProperties(std::move(own));
  TkwParagraph& marked = Line(u"Marked");
  FBuilder.Run(marked, u"plain");
  FBuilder.Run(marked, u"again").GetFinalRunProperties()->SetHighLightColor(MakeRGBColor(255, 255, 0));
  static_cast<TkwRun*>(marked.GetItem(0))->GetFinalRunProperties()->SetHighLightColor(MakeRGBColor(255, 255, 0));

  flow::TkwTable& outer = FBuilder.Table(1, 2, 200);
  TkwTableCell& holder = *outer.GetRows()[0]->GetCells()[0];
  FBuilder.Run(static_cast<TkwParagraph&>(*holder.GetDocItems()[0]), u"Outer");
  flow::TkwTable& inner = FBuilder.Table(holder, 1, 1, 150);
  TkwTableCell& title = *inner.GetRows()[0]->GetCells()[0];
  title.SetTableCellProperties(std::make_unique<TkwTableCellProperties>());
  title.GetTableCellProperties()->SetFillColor(MakeRGBColor(0, 0, 0x66));
  title.GetTableCellProperties()->SetBorder(TkwBorderType::Bottom, std::make_unique<TkwBorder>(3));
  title.GetTableCellProperties()->GetBorder(TkwBorderType::Bottom)->SetKind(TkwBorderKind::bkThick);
  FBuilder.Run(static_cast<TkwParagraph&>(*title.GetDocItems()[0]), u"Title");
  flow::TkwTable& deep = FBuilder.Table(title, 1, 1, 80);
  FBuilder.Run(static_cast<TkwParagraph&>(*deep.GetRows()[0]->GetCells()[0]->GetDocItems()[0]), u"Deep");
  FBuilder.Run(FBuilder.Paragraph(holder), u"Below");
  FBuilder.Run(static_cast<TkwParagraph&>(*outer.GetRows()[0]->GetCells()[1]->GetDocItems()[0]), u"Beside");
  Line(u"After");

  TFlowSource source;
  source.Paginate(FMediator, FBuilder);
  TkwRTFDocument document;
  document.Assign(source, u"");
  const std::string rtf = SaveToStream(document);
  std::string why;
  ASSERT_TRUE(rtf::testing::GroupsBalanced(rtf, why)) << why;
  rtf::TkwRTFHeader& header = document.GetRTFHeader();
  const std::string red = std::to_string(header.AddColorInfoToColorTable(clRed));
  const std::string yellow = std::to_string(header.AddColorInfoToColorTable(static_cast<TColor>(0x00FFFF)));
  const std::string navy = std::to_string(header.AddColorInfoToColorTable(static_cast<TColor>(0x660000)));
  const struct {
    std::string Fragment;
    const char* What;
  } expected[] = {
      {"\\brdrt\\brdrdb\\brdrw15\\brdrcf" + std::to_string(header.AddColorInfoToColorTable(clBlack)) + "\\brsp30",
       "the double top side"},
      {"\\brdrb\\brdrdot\\brdrw30\\brdrcf" + red + "\\brsp0", "the dotted red bottom side"},
      {"\\highlight" + yellow + " \\expndtw0 Marked", "the highlighted run"},
      {"\\highlight0 \\expndtw0 plain", "the run after it"},
      {"\\highlight" + yellow + " \\expndtw0 again", "a highlighted run again"},
      {"\\viewbksp1{\\*\\background{\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 1}}{\\sp{\\sn fFilled}{\\sv 1}}"
       "{\\sp{\\sn fillColor}{\\sv 13434879}}",
       "the page colour"},
      {"\\pard\\intbl\\itap1\\ql", "the outer cell's paragraphs at depth 1"},
      {"\\pard\\intbl\\itap2\\ql", "the inner cell's paragraph at depth 2"},
      {"\\pard\\intbl\\itap3\\ql", "the deepest cell's paragraph at depth 3"},
      {"\\nestcell", "nested cells"},
      {"\\clbrdrb\\brdrth\\brdrw45", "the inner cell's thick bottom side"},
      {"\\clcfpat" + navy + "\\clcbpat" + navy, "the inner cell's fill"},
      {"\\cellx2250\r\n\\nestrow}{\\nonesttables\\par}", "the inner row, 150 pixels wide"},
      {"\\cellx1200\r\n\\nestrow}{\\nonesttables\\par}", "the deepest row, 80 pixels wide"},
  };
  for (const auto& e : expected) EXPECT_NE(rtf.find(e.Fragment), std::string::npos) << e.What << "\n" << rtf;
  EXPECT_EQ(Count(rtf, "\\nestrow"), 2) << rtf;
  EXPECT_EQ(Count(rtf, "\\nestcell"), 2) << rtf;
  EXPECT_EQ(Count(rtf, "\\row "), 1) << rtf;
  std::size_t at = 0;
  for (const char* text : {"Outer", "Title", "Deep", "\\nestcell", "\\nestrow", "\\nestcell", "\\nestrow", "Below",
                           "\\cell", "Beside", "\\cell", "\\row", "After"}) {
    at = rtf.find(text, at);
    ASSERT_NE(at, std::string::npos) << text << "\n" << rtf;
  }

  // Read back: the outer table's first cell holds the inner table, whose cell holds the deepest, filled.
  TkwRTFDocument readBack;
  readBack.LoadFromStream(new MemoryStream(std::vector<std::uint8_t>(rtf.begin(), rtf.end())), u"", true);
  const flow::TkwTable* table = nullptr;
  for (const auto& readSection : readBack.GetSections())
    for (TkwDocItem* item : readSection->GetItems())
      if (table == nullptr) table = dynamic_cast<flow::TkwTable*>(item);
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->GetRows().GetCount(), 1);
  ASSERT_EQ(table->GetRows()[0]->GetCells().GetCount(), 2);
  const auto tableIn = [](const TkwTableCell& cell) -> const flow::TkwTable* {
    for (const auto& item : cell.GetDocItems())
      if (const auto* found = dynamic_cast<const flow::TkwTable*>(item.get())) return found;
    return nullptr;
  };
  const flow::TkwTable* readInner = tableIn(*table->GetRows()[0]->GetCells()[0]);
  ASSERT_NE(readInner, nullptr);
  const TkwTableCell& readTitle = *readInner->GetRows()[0]->GetCells()[0];
  ASSERT_NE(readTitle.GetTableCellProperties(), nullptr);
  EXPECT_EQ(readTitle.GetTableCellProperties()->GetFillColor(), MakeRGBColor(0, 0, 0x66));
  EXPECT_NE(tableIn(readTitle), nullptr);
  EXPECT_EQ(tableIn(*table->GetRows()[0]->GetCells()[1]), nullptr);
}

// Paragraph shading is written as the paragraph's background and run shading as the run's, their colours in
// the colour table, the run after a shaded one without; text of the automatic colour as colour 0 and text of a
// stated colour by its entry. All of it reads back as written.
TEST_F(RTFDocumentFlowTest, ShadingAndTheAutomaticColour) {
  TkwParagraph& shaded = Line(u"Shaded");
  shaded.GetParagraphProperties()->SetShading(MakeRGBColor(0x1F, 0x38, 0x64));
  shaded.SetFinalParagraphProperties(shaded.GetParagraphProperties()->Clone());
  TkwParagraph& runs = FBuilder.Paragraph();
  FBuilder.Run(runs, u"Yellow").GetFinalRunProperties()->SetShading(MakeRGBColor(255, 255, 0));
  FBuilder.Run(runs, u"plain");
  TkwRunProperties& red = *FBuilder.Run(runs, u"red").GetFinalRunProperties();
  red.GetBrush().Color = MakeRGBColor(255, 0, 0);
  red.SetAutoColor(false);

  TFlowSource source;
  source.Paginate(FMediator, FBuilder);
  TkwRTFDocument document;
  document.Assign(source, u"");
  const std::string rtf = SaveToStream(document);
  rtf::TkwRTFHeader& header = document.GetRTFHeader();
  const std::string navy = std::to_string(header.AddColorInfoToColorTable(static_cast<TColor>(0x64381F)));
  const std::string yellow = std::to_string(header.AddColorInfoToColorTable(static_cast<TColor>(0x00FFFF)));
  const std::string redIndex = std::to_string(header.AddColorInfoToColorTable(clRed));
  for (const std::string& fragment :
       {"\\shading0\\cbpat" + navy,
        "\\cf0\\fs20\\b0\\i0\\strike0\\ulnone\\chshdng0\\chcbpat" + yellow + " \\expndtw0 Yellow",
        std::string("\\cf0\\fs20\\b0\\i0\\strike0\\ulnone\\chcbpat0 \\expndtw0 plain"),
        "\\cf" + redIndex + "\\fs20\\b0\\i0\\strike0\\ulnone \\expndtw0 red"})
    EXPECT_NE(rtf.find(fragment), std::string::npos) << fragment << "\n" << rtf;

  TkwRTFDocument readBack;
  readBack.LoadFromStream(new MemoryStream(std::vector<std::uint8_t>(rtf.begin(), rtf.end())), u"", true);
  std::map<std::string, const TkwRunProperties*> read;
  const TkwParagraphProperties* readShaded = nullptr;
  for (const auto& readSection : readBack.GetSections())
    for (TkwDocItem* item : readSection->GetItems())
      if (auto* paragraph = dynamic_cast<TkwParagraph*>(item))
        for (TkwDocItem* child : paragraph->GetItems())
          if (auto* run = dynamic_cast<TkwRun*>(child))
            for (TkwDocItem* piece : run->GetItems())
              if (auto* text = dynamic_cast<TkwTextitem*>(piece)) {
                read[UnicodeToUTF8(text->GetText())] = run->GetRunProperties();
                if (text->GetText() == u"Shaded") readShaded = paragraph->GetParagraphProperties();
              }
  ASSERT_NE(readShaded, nullptr);
  EXPECT_TRUE(readShaded->GetHasShading());
  EXPECT_EQ(readShaded->GetShadingColor(), MakeRGBColor(0x1F, 0x38, 0x64));
  ASSERT_TRUE(read["Yellow"] && read["plain"] && read["red"]);
  EXPECT_TRUE(read["Yellow"]->GetHasShading());
  EXPECT_EQ(read["Yellow"]->GetShadingColor(), MakeRGBColor(255, 255, 0));
  EXPECT_FALSE(read["plain"]->GetHasShading());
  EXPECT_TRUE(read["plain"]->GetAutoColor());
  EXPECT_FALSE(read["red"]->GetAutoColor());
  EXPECT_EQ(read["red"]->GetBrush().Color, MakeRGBColor(255, 0, 0));
}

// Paragraphs as the layout leaves them: list labels in a first run of their own, tabs as marks on the piece
// after them, field results.
// Text in a symbol font is written as the signs its codes show, each with its code as the fallback of readers
// without Unicode, in a font entry of the symbol character set; a list label in Symbol shows its bullet.
TEST_F(RTFDocumentFlowTest, SymbolFontTextIsWrittenAsItsSigns) {
  const auto symbolRun = [&](TkwParagraph& paragraph, const char16_t* font, const char16_t* text) {
    TkwRun& run = FBuilder.Run(paragraph, text);
    run.GetFinalRunProperties()->SetFontName(font);
  };
  TkwParagraph& bullet = FBuilder.Paragraph();
  symbolRun(bullet, u"Symbol", u"\uF0B7");
  FBuilder.Break(bullet, TkwBreakType::btTab);
  FBuilder.Run(bullet, u"First item");
  TkwParagraph& mixed = Line(u"Angle ");
  symbolRun(mixed, u"Symbol", u"a");
  FBuilder.Run(mixed, u" and arrow ");
  symbolRun(mixed, u"Wingdings", u"\u00D8\uF0FC");
  TFlowSource source;
  source.Paginate(FMediator, FBuilder);
  TkwRTFDocument document;
  document.Assign(source, u"");
  const std::string rtf = SaveToStream(document);
  std::string why;
  ASSERT_TRUE(rtf::testing::GroupsBalanced(rtf, why)) << why;
  EXPECT_NE(rtf.find("{\\fonttbl{\\f0\\fcharset2 Symbol;}{\\f1 Arial;}{\\f2\\fcharset2 Wingdings;}}"), std::string::npos)
      << rtf;
  std::size_t at = 0;
  for (const char* text : {"\\f0", "\\u8226\\'b7", "\\tab First item", "Angle ", "\\f0", "\\u945\\'61",
                           " and arrow ", "\\f2", "\\u10146\\'d8\\u10004\\'fc"}) {
    at = rtf.find(text, at);
    ASSERT_NE(at, std::string::npos) << text << "\n" << rtf;
  }
  EXPECT_EQ(rtf.find("\\u-3913"), std::string::npos) << rtf;
}

// Each section restarts its page numbers where the source does and shows them in its format; the paragraph
// that holds a section's break ends with the \sect (no paragraph of its own after it).
TEST_F(RTFDocumentFlowTest, SectionsKeepPageNumberingAndEndWithTheirLastParagraph) {
  const struct {
    int Start;
    TkwNumFmt Format;
    const char* Words;
  } sections[] = {{1, TkwNumFmt::nfLowerRoman, "\\pgnrestart\\pgnstarts1\\pgnlcrm\\sectdefaultcl"},
                  {1, TkwNumFmt::nfDecimal, "\\pgnrestart\\pgnstarts1\\sectdefaultcl"},
                  {TkwSection::kContinuePageNumbers, TkwNumFmt::nfUpperLetter, "\\pgnucltr\\sectdefaultcl"},
                  {7, TkwNumFmt::nfUpperRoman, "\\pgnrestart\\pgnstarts7\\pgnucrm\\sectdefaultcl"}};
  int n = 0;
  for (const auto& s : sections) {
    TkwSection& section = FBuilder.Section();
    section.SetPageNumberStart(s.Start);
    section.SetPageNumberFormat(s.Format);
    FBuilder.Field(FBuilder.Paragraph(section.GetDefaultPageFooter()), u" PAGE ", u"1");
    Line(u"Body" + UTF8ToUnicode(std::to_string(n)));
    Line(u"Last" + UTF8ToUnicode(std::to_string(n++)));
  }
  TFlowSource source;
  source.Paginate(FMediator, FBuilder);
  ASSERT_EQ(source.GetPageCount(), 4);
  TkwRTFDocument document;
  document.Assign(source, u"");
  const std::string rtf = SaveToStream(document);
  std::string why;
  ASSERT_TRUE(rtf::testing::GroupsBalanced(rtf, why)) << why;
  std::size_t at = 0;
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    at = rtf.find(sections[i].Words, at);
    ASSERT_NE(at, std::string::npos) << rtf;
    // The section's last paragraph, outside a group of its own, ends at the \sect; the document's last
    // paragraph holds no section break.
    const std::string last = "Last" + std::to_string(i);
    at = rtf.find(last, at);
    ASSERT_NE(at, std::string::npos) << rtf;
    const std::size_t end = rtf.find("\\sect\r\n}", at);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(rtf.substr(at + last.size(), end - at - last.size()), i < 3 ? "\r\n" : "\\par}\r\n") << rtf;
    EXPECT_EQ(rtf.rfind("\\pard", at) == rtf.rfind("\r\n\\pard", at) + 2, i < 3);
  }
  EXPECT_EQ(Count(rtf, "\\sect\r\n}"), 4);
  EXPECT_EQ(Count(rtf, "\\pgnrestart"), 3);

  // Read back: four sections of one page each, their numbering as the source's.
  TkwRTFDocument readBack;
  readBack.LoadFromStream(new MemoryStream(std::vector<std::uint8_t>(rtf.begin(), rtf.end())), u"", true);
  EXPECT_EQ(readBack.GetPageCount(), 4);
  ASSERT_EQ(readBack.GetSections().GetCount(), 4);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(readBack.GetSections()[i]->GetPageNumberStart(), sections[i].Start);
    EXPECT_EQ(readBack.GetSections()[i]->GetPageNumberFormat(), sections[i].Format);
    std::vector<std::string> texts;
    for (const TkwDocItem* item : readBack.GetSections()[i]->GetItems())
      if (const auto* paragraph = dynamic_cast<const TkwParagraph*>(item); paragraph != nullptr) {
        std::u16string text;
        for (const TkwDocItem* child : paragraph->GetItems())
          if (const auto* run = dynamic_cast<const TkwRun*>(child))
            for (const TkwDocItem* piece : run->GetItems())
              if (const auto* textItem = dynamic_cast<const TkwTextitem*>(piece)) text += textItem->GetText();
        texts.push_back(UnicodeToUTF8(text));
      }
    EXPECT_EQ(texts, (std::vector<std::string>{"Body" + std::to_string(i), "Last" + std::to_string(i)}));
  }
}

// A tab before a page field is written before the field: a reader that computes the field replaces its
// result, and would drop a tab within it.
TEST_F(RTFDocumentFlowTest, TabBeforeAFieldIsWrittenBeforeIt) {
  TkwSection& section = FBuilder.Section();
  TkwParagraph& footer = FBuilder.Paragraph(section.GetDefaultPageFooter());
  FBuilder.Run(footer, u"17/12/26");
  FBuilder.Break(footer, TkwBreakType::btTab);
  FBuilder.Field(footer, u" PAGE ", u"1.");
  FBuilder.Break(footer, TkwBreakType::btTab);
  FBuilder.Run(footer, u"end");
  TkwParagraph& body = Line(u"Page");
  FBuilder.Break(body, TkwBreakType::btTab);
  FBuilder.Field(body, u" NUMPAGES ", u"1");
  TFlowSource source;
  source.Paginate(FMediator, FBuilder);
  TkwRTFDocument document;
  document.Assign(source, u"");
  const std::string rtf = SaveToStream(document);
  std::size_t at = 0;
  for (const char* text : {"17/12/26", "\\tab ", "{\\field{\\*\\fldinst PAGE }{\\fldrslt ", "1.}}", "\\tab ", "end",
                           "Page", "\\tab ", "{\\field{\\*\\fldinst NUMPAGES }{\\fldrslt ", "1}}"}) {
    at = rtf.find(text, at);
    ASSERT_NE(at, std::string::npos) << text << "\n" << rtf;
  }
  EXPECT_EQ(Count(rtf, "\\tab "), 3);
  for (std::size_t field = rtf.find("{\\fldrslt "); field != std::string::npos; field = rtf.find("{\\fldrslt ", field + 1))
    EXPECT_EQ(rtf.substr(field, rtf.find("}}", field) - field).find("\\tab"), std::string::npos) << rtf;
}

TEST(RTFDocumentFlowText, LaidOutParagraphs) {
  const auto paragraph = [](bool listLabel) {
    auto result = flowtest::NewFinalParagraph();
    static_cast<TkwparagraphTag*>(result->GetTag())->SetIsNumParagraph(listLabel);
    return result;
  };
  const auto run = [](std::initializer_list<std::pair<const char16_t*, bool>> pieces) {
    auto result = flowtest::NewFinalRun();
    for (const auto& [text, tabbed] : pieces) {
      TkwTextitem* item = flowtest::NewTaggedTextItem(text, result->GetFinalRunProperties());
      static_cast<TkwTextItemTag*>(item->GetTag())->SetIsTabbed(tabbed);
      result->Add(item);
    }
    return result.release();
  };
  const struct {
    const char* What;
    std::unique_ptr<TkwParagraph> Paragraph;
    std::vector<std::string> RTFInOrder;
    std::u16string Text;
  } cases[] = {
      {"list label", paragraph(true), {" 1.", "\\tab ", " Item"}, u"1.\tItem"},
      {"tabbed pieces", paragraph(false), {" a", "\\tab b ", " c"}, u"a\tb c"},
  };
  cases[0].Paragraph->Add(run({{u"1.", false}}));
  cases[0].Paragraph->Add(run({{u"Item", false}}));
  cases[1].Paragraph->Add(run({{u"a", false}, {u"b ", true}}));
  cases[1].Paragraph->Add(run({{u"c", false}}));
  for (const auto& c : cases) {
    TWideStrings lines;
    ASSERT_TRUE(rtf::AppendFlowText(*c.Paragraph, lines)) << c.What;
    ASSERT_EQ(lines.Count(), 1) << c.What;
    EXPECT_EQ(lines.Get(0), c.Text) << c.What;
    TkwRTFDocument document;
    const std::string rtf = document.ConvertParagraph(*c.Paragraph, {rtf::TkwRTFParagraphDestination::pdPage})->Encode();
    std::size_t at = 0;
    for (const std::string& fragment : c.RTFInOrder) {
      at = rtf.find(fragment, at);
      ASSERT_NE(at, std::string::npos) << c.What << ": " << fragment << "\n" << rtf;
    }
    // Without stops of the paragraph the tabs go to the reader's stops.
    EXPECT_EQ(rtf.find("\\tx"), std::string::npos) << c.What << "\n" << rtf;
  }
}

}  // namespace
}  // namespace kw
