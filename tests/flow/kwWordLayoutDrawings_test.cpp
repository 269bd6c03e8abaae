// Floating pictures and text boxes in the layout: text around their wrap regions, their content, and pages
// laid out again when a drawing lands on text already placed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FixedWidthCanvas.h"
#include "FlowDocumentBuilder.h"
#include "Strings.h"
#include "TestWordParser.h"
#include "kwWordDOMGraphics.h"
#include "kwWordDOMPage.h"
#include "kwWordDOMTables.h"
#include "kwWordDOMTextBoxes.h"
#include "kwWordDOMTextLine.h"
#include "kwWordLayoutEngine.h"
#include "kwWordLayoutManager.h"
#include "kwvCanvas.h"

namespace kw {
namespace {

using flowtest::FixedWidthCanvas;
using flowtest::FlowDocumentBuilder;
using flowtest::TestWordParser;

// "aaaa " pieces: 30 pixels wide and 16 high at 10 points on the fixed-width canvas.
std::u16string Words(int count) {
  std::u16string text;
  for (int i = 0; i < count; ++i) text += u"aaaa ";
  return text;
}

template <typename T>
void Float(T& drawing, TkwHRelativePosition h, TkwDrawingHAlignment ha, TkwVRelativePosition v, int offsetY,
           std::unique_ptr<TkwGraphicsWrap> wrap) {
  drawing.SetIsInLine(false);
  drawing.SetHRelativePosition(h);
  drawing.SetHAlignment(ha);
  drawing.SetVRelativePosition(v);
  drawing.SetVAlignment(TkwDrawingVAlignment::dvaNoAlignment);
  drawing.SetPositionX(0);
  drawing.SetPositionY(offsetY);
  drawing.SetWrap(std::move(wrap));
}

std::vector<const TkwTextitem*> TextItems(const TkwDocItemList& elements) {
  std::vector<const TkwTextitem*> items;
  for (TkwDocItem* element : elements)
    if (auto* line = dynamic_cast<TkwTextLine*>(element))
      for (TkwDocItem* item : line->GetItems())
        if (auto* text = dynamic_cast<TkwTextitem*>(item)) items.push_back(text);
  return items;
}

class FloatingLayoutTest : public ::testing::Test {
 protected:
  // Lays the body out in (0, 0)-(600, 1000), a page of that size without margins.
  void Layout() {
    FBody = FBuilder.TakeBody();
    FEngine = std::make_unique<TkwPageLayoutEngine>(nullptr, TRect{0, 0, 600, 1000}, 1, 0, FCanvas);
    for (const auto& item : FBody) {
      auto* paragraph = dynamic_cast<TkwParagraph*>(item.get());
      TkwCauseForCompletion cause = TkwCauseForCompletion::cfcRegionEnd;
      if (paragraph != nullptr && FEngine->ProcessParagraph(*paragraph, cause)) break;
    }
    FEngine->FinalizeLayout();
    FOwned = FEngine->TakeOwnedElements();
  }

  // A paragraph starting with a 100 x 100 floating picture centred on the page at the paragraph's top,
  // distances 10 on every side, followed by count words.
  TkwWordImage& PictureBeforeWords(std::unique_ptr<TkwGraphicsWrap> wrap, int count) {
    TkwParagraph& paragraph = FBuilder.Paragraph();
    TkwWordImage& picture = FBuilder.Picture(paragraph, u"p.png", TSize{100, 100});
    Float(picture, TkwHRelativePosition::hrpPage, TkwDrawingHAlignment::dhaCenter,
          TkwVRelativePosition::vrpParagraph, 0, std::move(wrap));
    picture.SetDistL(10);
    picture.SetDistR(10);
    picture.SetDistT(10);
    picture.SetDistB(10);
    FBuilder.Run(paragraph, Words(count));
    return picture;
  }

  TkwDocumentMediator FMediator{nullptr};
  FlowDocumentBuilder FBuilder{FMediator};
  FixedWidthCanvas FCanvas;
  ObjectList<TkwDocItem> FBody;
  std::unique_ptr<TkwPageLayoutEngine> FEngine;
  ObjectList<TkwDocItem> FOwned;
};

TEST_F(FloatingLayoutTest, TextFlowsAroundTheWrap) {
  // The picture lies at (250, 0)-(350, 100).
  struct Case {
    const char* Name;
    std::unique_ptr<TkwGraphicsWrap> (*Wrap)();
    bool LeftOfIt, RightOfIt;
  };
  const Case cases[] = {
      {"square", []() -> std::unique_ptr<TkwGraphicsWrap> { return std::make_unique<TkwWrapSquare>(); }, true, true},
      // Tight and through regions reach to the right edge of the region: text only on the left.
      {"tight", []() -> std::unique_ptr<TkwGraphicsWrap> { return std::make_unique<TkwWrapTight>(); }, true, false},
      {"through", []() -> std::unique_ptr<TkwGraphicsWrap> { return std::make_unique<TkwWrapThrough>(); }, true,
       false},
      {"top and bottom",
       []() -> std::unique_ptr<TkwGraphicsWrap> { return std::make_unique<TkwWrapTopAndBottom>(); }, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TkwWordImage& picture = PictureBeforeWords(c.Wrap(), 200);
    Layout();
    EXPECT_EQ(picture.GetBoundingRect(), (TRect{250, 0, 350, 100}));
    ASSERT_EQ(FEngine->GetDrawingItems().GetCount(), 1);
    const TRect keep = [&] {
      TRect box{};
      EXPECT_TRUE(GetRegionBox(picture.GetRegion(), box));
      return box;
    }();
    bool left = false, right = false, below = false;
    for (const TkwTextitem* item : TextItems(FEngine->GetPageElements())) {
      const TRect r = item->GetBoundingRect();
      EXPECT_FALSE(RectanglesOverlap(r, keep)) << r.Left << "," << r.Top;
      if (r.Top <= keep.Bottom) {
        left |= r.Right < keep.Left;
        right |= r.Left > keep.Right;
      } else {
        below |= r.Left < keep.Right && r.Right > keep.Left;
      }
    }
    EXPECT_EQ(left, c.LeftOfIt);
    EXPECT_EQ(right, c.RightOfIt);
    EXPECT_TRUE(below);
    FBody.Clear();
  }
}

TEST_F(FloatingLayoutTest, SquareWrapOnTheLeftKeepsLinesLeftOfTheDrawing) {
  auto wrap = std::make_unique<TkwWrapSquare>();
  wrap->SetWrapText(TkwWrapText::wtLeft);
  PictureBeforeWords(std::move(wrap), 80);
  Layout();
  for (const TkwTextitem* item : TextItems(FEngine->GetPageElements())) {
    if (item->GetY() <= 110) {
      EXPECT_LT(item->GetBoundingRect().Right, 240);
    }
  }
}

TEST_F(FloatingLayoutTest, DrawingWithoutWrapNeverPushesText) {
  TkwWordImage& front = PictureBeforeWords(nullptr, 30);
  TkwWordImage& behind = PictureBeforeWords(nullptr, 30);
  behind.SetBehindDoc(true);
  Layout();
  EXPECT_TRUE(FEngine->GetDrawingItems().IsEmpty());
  EXPECT_EQ(FEngine->GetForegroundItems().IndexOf(&front), 0);
  EXPECT_EQ(FEngine->GetBackgroundItems().IndexOf(&behind), 0);
  // The first line runs on through where the picture lies.
  const auto items = TextItems(FEngine->GetPageElements());
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items[9]->GetX(), 270);
}

TEST_F(FloatingLayoutTest, ObjectOnALineWithoutHeightGoesBelowTheDrawing) {
  // An inline picture starts a line 0 high: it must still find its way below a region spanning the line.
  TkwParagraph& paragraph = FBuilder.Paragraph();
  TkwWordImage& band = FBuilder.Picture(paragraph, u"band.png", TSize{100, 100});
  Float(band, TkwHRelativePosition::hrpPage, TkwDrawingHAlignment::dhaLeft, TkwVRelativePosition::vrpParagraph, 0,
        std::make_unique<TkwWrapTopAndBottom>());
  TkwWordImage& inlined = FBuilder.Picture(paragraph, u"small.png", TSize{20, 20});
  Layout();
  EXPECT_EQ(inlined.GetY(), 101);
}

TEST_F(FloatingLayoutTest, FloatingTextBoxHoldsItsContentAndPushesText) {
  TkwParagraph& paragraph = FBuilder.Paragraph();
  TkwTextBox& box = FBuilder.TextBox(paragraph, TSize{200, 100});
  Float(box, TkwHRelativePosition::hrpPage, TkwDrawingHAlignment::dhaLeft, TkwVRelativePosition::vrpParagraph, 20,
        std::make_unique<TkwWrapSquare>());
  TkwParagraph& inside = FBuilder.Paragraph(box);
  FBuilder.Run(inside, u"inner");
  TkwWordImage& stamp = FBuilder.Picture(inside, u"stamp.png", TSize{10, 10});
  Float(stamp, TkwHRelativePosition::hrpPage, TkwDrawingHAlignment::dhaRight, TkwVRelativePosition::vrpParagraph, 0,
        nullptr);
  FBuilder.Run(paragraph, Words(40));
  Layout();
  // A drawing inside the box shows with the box's content.
  EXPECT_GE(box.GetLayoutedDocItems().IndexOf(&stamp), 0);
  EXPECT_EQ(box.GetBoundingRect(), (TRect{0, 20, 200, 120}));
  EXPECT_EQ(FEngine->GetDrawingItems().IndexOf(&box), 0);
  const auto inner = TextItems(box.GetLayoutedDocItems());
  ASSERT_EQ(inner.size(), 1u);
  EXPECT_EQ(inner[0]->GetBoundingRect().Left, 0);
  EXPECT_EQ(inner[0]->GetBoundingRect().Top, 20);
  for (const TkwTextitem* item : TextItems(FEngine->GetPageElements())) {
    const TRect r = item->GetBoundingRect();
    if (r.Bottom >= 20 && r.Top <= 120) {
      EXPECT_GE(r.Left, 201) << r.Top;
    }
  }
}

// A box stored without a width takes the column's: its words stand on one line, not a letter a line.
TEST_F(FloatingLayoutTest, TextBoxWithoutAWidthTakesTheColumns) {
  TkwParagraph& paragraph = FBuilder.Paragraph();
  TkwTextBox& box = FBuilder.TextBox(paragraph, TSize{0, 100});
  Float(box, TkwHRelativePosition::hrpPage, TkwDrawingHAlignment::dhaLeft, TkwVRelativePosition::vrpParagraph, 0,
        nullptr);
  FBuilder.Run(FBuilder.Paragraph(box), Words(3));
  Layout();
  EXPECT_GT(box.GetWidth(), 90);
  const auto inner = TextItems(box.GetLayoutedDocItems());
  ASSERT_FALSE(inner.empty());
  for (const TkwTextitem* item : inner) EXPECT_EQ(item->GetBoundingRect().Top, inner[0]->GetBoundingRect().Top);
}

TEST_F(FloatingLayoutTest, LineReferenceIsTheLineTheDrawingsRunStartsOn) {
  // The picture's run holds nothing else: its line is the second paragraph's first, 16 down.
  FBuilder.Run(FBuilder.Paragraph(), u"first");
  TkwParagraph& second = FBuilder.Paragraph();
  TkwWordImage& picture = FBuilder.Picture(second, u"p.png", TSize{50, 50});
  Float(picture, TkwHRelativePosition::hrpPage, TkwDrawingHAlignment::dhaLeft, TkwVRelativePosition::vrpLine, 5,
        nullptr);
  FBuilder.Run(second, u"second");
  Layout();
  EXPECT_EQ(picture.GetY(), 21);
}

TEST_F(FloatingLayoutTest, TextBoxesNestedTooDeepEndWithoutContent) {
  TkwParagraph* paragraph = &FBuilder.Paragraph();
  std::vector<TkwTextBox*> boxes;
  for (int depth = 0; depth < 100; ++depth) {
    TkwTextBox& box = FBuilder.TextBox(*paragraph, TSize{400, 200});
    boxes.push_back(&box);
    paragraph = &FBuilder.Paragraph(box);
  }
  FBuilder.Run(*paragraph, u"deep");
  Layout();
  EXPECT_FALSE(boxes[0]->GetLayoutedDocItems().IsEmpty());
  EXPECT_TRUE(TextItems(boxes[99]->GetLayoutedDocItems()).empty());
}

// Pages of the default section: 816 x 1056, margins 96, body (96, 96)-(720, 960).
class FloatingPaginationTest : public ::testing::Test {
 protected:
  void SetUp() override { SetDefaultCanvasClass(TkwCanvasClass{NewCanvas, [](TObject*) { return NewCanvas(); }}); }
  void TearDown() override {
    FPages.clear();
    FSections.Clear();
    SetDefaultCanvasClass(FSaved);
  }
  static std::unique_ptr<TkwBaseCanvas> NewCanvas() { return std::make_unique<FixedWidthCanvas>(); }

  void Paginate() {
    TestWordParser parser(FMediator, FBuilder);
    TkwWordLayoutEngine engine(parser);
    while (auto page = engine.GetNextPage()) FPages.push_back(std::move(page));
    FSections = engine.GetElementExtractor()->TakeSections();
  }

  TkwDocumentMediator FMediator{nullptr};
  FlowDocumentBuilder FBuilder{FMediator};
  std::vector<std::unique_ptr<TkwWordPage>> FPages;
  ObjectList<TkwSection> FSections;
  TkwCanvasClass FSaved = GetDefaultCanvasClass();
};

TEST_F(FloatingPaginationTest, DrawingOverTextLaidOutBeforeRelaysThePage) {
  // The second paragraph's picture and text box land on the top of the page, over the first paragraph.
  FBuilder.Run(FBuilder.Paragraph(), Words(100));
  TkwParagraph& second = FBuilder.Paragraph();
  TkwWordImage& picture = FBuilder.Picture(second, u"p.png", TSize{100, 100});
  Float(picture, TkwHRelativePosition::hrpMargin, TkwDrawingHAlignment::dhaLeft, TkwVRelativePosition::vrpMargin, 0,
        std::make_unique<TkwWrapSquare>());
  picture.SetDistR(10);
  TkwTextBox& box = FBuilder.TextBox(second, TSize{100, 50});
  Float(box, TkwHRelativePosition::hrpMargin, TkwDrawingHAlignment::dhaRight, TkwVRelativePosition::vrpMargin, 0,
        std::make_unique<TkwWrapSquare>());
  FBuilder.Run(FBuilder.Paragraph(box), u"box");
  FBuilder.Run(second, Words(10));
  Paginate();
  ASSERT_EQ(FPages.size(), 1u);
  const TkwDocItemList& elements = FPages[0]->GetPageElements();
  ASSERT_GE(elements.GetCount(), 2);
  // Drawn first, each once.
  EXPECT_EQ(elements.GetItem(0), &picture);
  EXPECT_EQ(elements.GetItem(1), &box);
  EXPECT_EQ(std::count(elements.begin(), elements.end(), &picture), 1);
  EXPECT_EQ(picture.GetBoundingRect(), (TRect{96, 96, 196, 196}));
  EXPECT_EQ(box.GetBoundingRect(), (TRect{620, 96, 720, 146}));
  EXPECT_EQ(TextItems(box.GetLayoutedDocItems()).size(), 1u);
  // The first paragraph, laid out again, keeps clear of both.
  const std::vector<const TkwTextitem*> items = TextItems(elements);
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items.front()->GetX(), 207);
  for (const TkwTextitem* item : items) {
    const TRect r = item->GetBoundingRect();
    EXPECT_FALSE(RectanglesOverlap(r, picture.GetBoundingRect()));
    EXPECT_FALSE(RectanglesOverlap(r, box.GetBoundingRect()));
  }
}

TEST_F(FloatingPaginationTest, DrawingCrossingTextWithNoCornerInItRelaysThePage) {
  // The picture, (296, 80)-(346, 280), crosses the first paragraph's lines, (96, 96)-(696, 176), and neither
  // has a corner inside the other.
  FBuilder.Run(FBuilder.Paragraph(), Words(100));
  TkwParagraph& second = FBuilder.Paragraph();
  TkwWordImage& picture = FBuilder.Picture(second, u"p.png", TSize{50, 200});
  Float(picture, TkwHRelativePosition::hrpMargin, TkwDrawingHAlignment::dhaNoAlignment,
        TkwVRelativePosition::vrpPage, 80, std::make_unique<TkwWrapSquare>());
  picture.SetPositionX(200);
  FBuilder.Run(second, Words(10));
  Paginate();
  ASSERT_EQ(FPages.size(), 1u);
  EXPECT_EQ(picture.GetBoundingRect(), (TRect{296, 80, 346, 280}));
  const auto items = TextItems(FPages[0]->GetPageElements());
  ASSERT_FALSE(items.empty());
  for (const TkwTextitem* item : items)
    EXPECT_FALSE(RectanglesOverlap(item->GetBoundingRect(), picture.GetBoundingRect()));
}

TEST_F(FloatingPaginationTest, DrawingInATableCellShowsOnThePage) {
  flow::TkwTable& table = FBuilder.Table(1, 1, 200);
  TkwTableCell& cell = *table.GetRows().GetItem(0)->GetCells().GetItem(0);
  TkwParagraph& paragraph = static_cast<TkwParagraph&>(*cell.GetDocItems().GetItem(0));
  TkwWordImage& picture = FBuilder.Picture(paragraph, u"p.png", TSize{50, 50});
  Float(picture, TkwHRelativePosition::hrpPage, TkwDrawingHAlignment::dhaRight, TkwVRelativePosition::vrpPage, 500,
        std::make_unique<TkwWrapSquare>());
  Paginate();
  ASSERT_EQ(FPages.size(), 1u);
  const TkwDocItemList& elements = FPages[0]->GetPageElements();
  EXPECT_EQ(std::count(elements.begin(), elements.end(), &picture), 1);
  EXPECT_EQ(picture.GetBoundingRect(), (TRect{766, 500, 816, 550}));
}

TEST_F(FloatingPaginationTest, PageLaidOutAgainKeepsEveryRowOfATableItGoesOnWith) {
  // The second page goes on with the table; the picture after it lands on its rows, so that page is laid
  // out again from the row it resumed at.
  flow::TkwTable& table = FBuilder.Table(80, 1, 200);
  for (const auto& row : table.GetRows())
    FBuilder.Run(static_cast<TkwParagraph&>(*row->GetCells().GetItem(0)->GetDocItems().GetItem(0)), u"row");
  TkwParagraph& after = FBuilder.Paragraph();
  TkwWordImage& picture = FBuilder.Picture(after, u"p.png", TSize{100, 100});
  Float(picture, TkwHRelativePosition::hrpMargin, TkwDrawingHAlignment::dhaRight, TkwVRelativePosition::vrpMargin, 0,
        std::make_unique<TkwWrapSquare>());
  FBuilder.Run(after, u"after");
  Paginate();
  ASSERT_EQ(FPages.size(), 2u);
  EXPECT_GE(std::count(FPages[1]->GetPageElements().begin(), FPages[1]->GetPageElements().end(), &picture), 1);
  int rows = 0;
  for (const auto& page : FPages)
    for (const TkwTextitem* item : TextItems(page->GetPageElements())) rows += item->GetText() == u"row" ? 1 : 0;
  EXPECT_EQ(rows, 80);
}

TEST_F(FloatingPaginationTest, HeaderLogoStaysInPlaceOnEveryPage) {
  TkwSection& section = FBuilder.Section();
  TkwParagraph& header = FBuilder.Paragraph(section.GetDefaultPageHeader());
  FBuilder.Field(header, u"PAGE", u"1");
  TkwWordImage& logo = FBuilder.Picture(header, u"logo.png", TSize{50, 20});
  Float(logo, TkwHRelativePosition::hrpMargin, TkwDrawingHAlignment::dhaNoAlignment, TkwVRelativePosition::vrpPage,
        10, nullptr);
  logo.SetPositionX(10);
  for (int i = 0; i < 150; ++i) FBuilder.Run(FBuilder.Paragraph(), u"line");
  Paginate();
  ASSERT_GE(FPages.size(), 3u);
  for (const auto& page : FPages) {
    int logos = 0;
    for (TkwDocItem* element : page->GetPageElements()) {
      auto* image = dynamic_cast<TkwWordImage*>(element);
      if (image == nullptr) continue;
      ++logos;
      EXPECT_EQ(image->GetBoundingRect(), (TRect{106, 10, 156, 30}));
    }
    EXPECT_EQ(logos, 1);
  }
}

// The text of a header runs over the header's own floating drawings, wrap or not, as the office suite lays
// headers out: a top-and-bottom box a little below the header paragraph's top leaves the paragraph's lines
// where they are, and the body starts below the header's text, not below a line pushed under the box.
TEST_F(FloatingPaginationTest, HeaderTextRunsOverTheHeadersDrawings) {
  TkwSection& section = FBuilder.Section();
  TkwParagraph& header = FBuilder.Paragraph(section.GetDefaultPageHeader());
  TkwTextBox& box = FBuilder.TextBox(header, TSize{300, 40});
  Float(box, TkwHRelativePosition::hrpMargin, TkwDrawingHAlignment::dhaNoAlignment,
        TkwVRelativePosition::vrpParagraph, 10, std::make_unique<TkwWrapTopAndBottom>());
  FBuilder.Run(FBuilder.Paragraph(box), u"box");
  FBuilder.Run(header, Words(3));
  FBuilder.Run(FBuilder.Paragraph(), Words(3));
  Paginate();
  ASSERT_EQ(FPages.size(), 1u);
  const TkwHeaderFooterElement& laidOut = section.GetDefaultPageHeader();
  const std::vector<const TkwTextitem*> words = TextItems(laidOut.GetlayoutedElements());
  ASSERT_FALSE(words.empty());
  const int headerTop = laidOut.GetstartY();
  EXPECT_EQ(box.GetY(), headerTop + 10);
  EXPECT_LT(words[0]->GetBoundingRect().Top, box.GetY());
  EXPECT_LT(laidOut.GetendY(), box.GetBoundingRect().Bottom);
}

// ---------------------------------------------------------------------------------------------------------
// Paragraphs beside a square-wrapped picture against a reference word processor (floating_wrap.txt, made by
// scripts/flow_oracle.py): in both, no word beside the picture comes nearer to it than its distance from the
// text, and the page counts agree.

struct WrapCase {
  std::string Name, Align;
  int Offset = 0, Width = 0, Height = 0, Dist = 0, Pages = 0;
  std::vector<std::string> Paragraphs;
  std::vector<TRectF> Words;  // the reference's words on the first page
};

std::vector<WrapCase> ReadWrapCases() {
  std::vector<WrapCase> cases;
  std::ifstream in(std::string(KW_TEST_DATA_DIR) + "/flow/floating_wrap.txt");
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string key;
    fields >> key;
    if (key == "case") {
      cases.emplace_back();
      fields >> cases.back().Name;
    } else if (cases.empty()) {
      continue;
    } else if (key == "picture") {
      WrapCase& c = cases.back();
      fields >> c.Align >> c.Offset >> c.Width >> c.Height >> c.Dist;
    } else if (key == "para") {
      cases.back().Paragraphs.push_back(line.substr(5));
    } else if (key == "pages") {
      fields >> cases.back().Pages;
    } else if (key == "word") {
      TRectF word{};
      fields >> word.Top >> word.Left >> word.Right >> word.Bottom;
      cases.back().Words.push_back(word);
    }
  }
  return cases;
}

// Counts the words lying beside the picture (their height overlapping its own) and those of them that come
// nearer to it than dist.
void CountBeside(const std::vector<TRectF>& words, const TRect& picture, int dist, int& beside, int& tooNear) {
  beside = 0;
  tooNear = 0;
  for (const TRectF& word : words) {
    if (word.Bottom <= picture.Top + 2 || word.Top >= picture.Bottom - 2) continue;
    ++beside;
    if (word.Right > picture.Left - dist + 1 && word.Left < picture.Right + dist - 1) ++tooNear;
  }
}

std::unique_ptr<TkwBaseCanvas> ScreenCanvas() { return std::make_unique<TkwVCLCanvas>(); }

TEST_F(FloatingPaginationTest, SquareWrapAgreesWithTheReference) {
  SetDefaultCanvasClass(TkwCanvasClass{ScreenCanvas, [](TObject*) { return ScreenCanvas(); }});
  const std::vector<WrapCase> cases = ReadWrapCases();
  ASSERT_FALSE(cases.empty());
  const std::map<std::string, TkwDrawingHAlignment> aligns = {{"left", TkwDrawingHAlignment::dhaLeft},
      {"right", TkwDrawingHAlignment::dhaRight}, {"center", TkwDrawingHAlignment::dhaCenter}};
  for (const WrapCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TkwDocumentMediator mediator{nullptr};
    FlowDocumentBuilder builder{mediator};
    builder.Section();  // a Letter page with 1 inch margins, as the reference's
    TkwWordImage* picture = nullptr;
    for (const std::string& text : c.Paragraphs) {
      TkwParagraph& paragraph = builder.Paragraph();
      if (picture == nullptr) {
        picture = &builder.Picture(paragraph, u"p.png", TSize{c.Width, c.Height});
        Float(*picture, TkwHRelativePosition::hrpMargin, aligns.at(c.Align), TkwVRelativePosition::vrpParagraph,
              c.Offset, std::make_unique<TkwWrapSquare>());
        picture->SetDistL(c.Dist);
        picture->SetDistR(c.Dist);
      }
      for (TkwRunProperties* properties : {paragraph.GetFinalParagraphProperties()->GetRunProperties(),
                                           builder.Run(paragraph, UTF8ToUnicode(text), 12).GetFinalRunProperties()}) {
        properties->SetFontName(u"Liberation Serif");
        properties->SetFontSize(12);
        properties->GetFont()->Name = u"Liberation Serif";
        properties->GetFont()->Size = 12;
      }
    }
    TestWordParser parser(mediator, builder);
    TkwWordLayoutEngine engine(parser);
    std::vector<std::unique_ptr<TkwWordPage>> pages;
    while (auto page = engine.GetNextPage()) pages.push_back(std::move(page));
    ObjectList<TkwSection> sections = engine.GetElementExtractor()->TakeSections();
    ASSERT_FALSE(pages.empty());

    const TRect placed = picture->GetBoundingRect();
    std::vector<TRectF> ours;
    for (const TkwTextitem* text : TextItems(pages[0]->GetPageElements())) {
      if (text->GetText().find_first_not_of(u' ') == std::u16string::npos) continue;
      const TRect r = text->GetBoundingRect();
      ours.push_back(TRectF{double(r.Left), double(r.Top), double(r.Right), double(r.Bottom)});
    }
    int oursBeside = 0, oursNear = 0, refBeside = 0, refNear = 0;
    CountBeside(ours, placed, c.Dist, oursBeside, oursNear);
    CountBeside(c.Words, placed, c.Dist, refBeside, refNear);
    std::printf("%s: picture (%d, %d)-(%d, %d); words beside it: ours %d (%d too near), reference %d (%d too near); "
                "pages ours %zu, reference %d\n",
                c.Name.c_str(), placed.Left, placed.Top, placed.Right, placed.Bottom, oursBeside, oursNear, refBeside,
                refNear, pages.size(), c.Pages);
    EXPECT_GT(oursBeside, 0);
    EXPECT_EQ(oursNear, 0);
    EXPECT_GT(refBeside, 0);
    EXPECT_EQ(refNear, 0);
    EXPECT_EQ(static_cast<int>(pages.size()), c.Pages);
    pages.clear();
  }
}

// A drawing placed by the text of a table cell starts inside the cell, even with an offset above it, and
// its row grows to hold it: what follows the table starts below it.
TEST_F(FloatingPaginationTest, DrawingOfACellStaysInItsRowAndTheRowGrowsToHoldIt) {
  flow::TkwTable& table = FBuilder.Table(1, 1, 300);
  TkwTableCell& cell = *table.GetRows().GetItem(0)->GetCells().GetItem(0);
  TkwParagraph& paragraph = static_cast<TkwParagraph&>(*cell.GetDocItems().GetItem(0));
  FBuilder.Run(paragraph, u"cell");
  TkwWordImage& picture = FBuilder.Picture(paragraph, u"p.png", TSize{50, 120});
  Float(picture, TkwHRelativePosition::hrpMargin, TkwDrawingHAlignment::dhaRight, TkwVRelativePosition::vrpParagraph,
        -30, std::make_unique<TkwWrapSquare>());
  FBuilder.Run(FBuilder.Paragraph(), u"after");
  Paginate();
  ASSERT_EQ(FPages.size(), 1u);
  EXPECT_EQ(picture.GetY(), 96);
  EXPECT_GE(table.GetRows().GetItem(0)->GetActRowHeight(), 120);
  const auto items = TextItems(FPages[0]->GetPageElements());
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items.back()->GetText(), u"after");
  EXPECT_GE(items.back()->GetBoundingRect().Top, picture.GetBoundingRect().Bottom);
}

// A wrapped box wider than the column leaves no room beside it: text and table rows alike go below it.
TEST_F(FloatingPaginationTest, TextAndTableRowsGoBelowADrawingThatLeavesNoRoomBesideThem) {
  TkwParagraph& first = FBuilder.Paragraph();
  TkwTextBox& box = FBuilder.TextBox(first, TSize{700, 100});
  Float(box, TkwHRelativePosition::hrpPage, TkwDrawingHAlignment::dhaLeft, TkwVRelativePosition::vrpParagraph, 0,
        std::make_unique<TkwWrapSquare>());
  FBuilder.Run(FBuilder.Paragraph(box), u"title");
  FBuilder.Run(first, Words(3));
  flow::TkwTable& table = FBuilder.Table(2, 2, 200);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c)
      FBuilder.Run(static_cast<TkwParagraph&>(*table.GetRows().GetItem(r)->GetCells().GetItem(c)->GetDocItems().GetItem(0)),
                   u"cell");
  Paginate();
  ASSERT_EQ(FPages.size(), 1u);
  ASSERT_EQ(box.GetBoundingRect(), (TRect{0, 96, 700, 196}));
  const auto items = TextItems(FPages[0]->GetPageElements());
  ASSERT_EQ(items.size(), 3u + 4u);
  for (const TkwTextitem* item : items)
    EXPECT_FALSE(RectanglesOverlap(item->GetBoundingRect(), box.GetBoundingRect())) << item->GetBoundingRect().Top;
  EXPECT_GE(table.GetRows().GetItem(0)->GetstartY(), 196);
}

// Text shorter than its box stands at the top, in the middle or at the foot of the room between the
// box's inner margins, as the box's anchor says.
TEST_F(FloatingLayoutTest, TextBoxAnchorsItsTextAtTheTopTheMiddleOrTheFoot) {
  // Boxes 100 high, inner margins 5 above and below: 90 of room for a line of 16.
  const struct {
    TkwTextAnchor Anchor;
    TkwAutoFit Fit;
    int Top;  // of the text, from the box's top
  } cases[] = {
      {TkwTextAnchor::taTop, TkwAutoFit::afNoAutoFit, 5},
      {TkwTextAnchor::taCenter, TkwAutoFit::afNoAutoFit, 5 + (90 - 16) / 2},
      {TkwTextAnchor::taBottom, TkwAutoFit::afNoAutoFit, 100 - 5 - 16},
      // A box that fits its text has no room to spare.
      {TkwTextAnchor::taBottom, TkwAutoFit::afShapeAutoFit, 5},
  };
  std::vector<TkwTextBox*> boxes;
  for (const auto& c : cases) {
    TkwParagraph& paragraph = FBuilder.Paragraph();
    TkwTextBox& box = FBuilder.TextBox(paragraph, TSize{200, 100});
    Float(box, TkwHRelativePosition::hrpPage, TkwDrawingHAlignment::dhaLeft, TkwVRelativePosition::vrpParagraph, 20,
          nullptr);
    auto body = std::make_unique<TkwBodyProperties>();
    body->SetTopInset(5);
    body->SetBottomInset(5);
    body->SetTextAnchor(c.Anchor);
    body->SetAutoFit(c.Fit);
    box.SetBodyProperties(std::move(body));
    FBuilder.Run(FBuilder.Paragraph(box), u"inner");
    FBuilder.Run(paragraph, u"text");
    boxes.push_back(&box);
  }
  Layout();
  for (std::size_t k = 0; k < boxes.size(); ++k) {
    SCOPED_TRACE(k);
    const auto inner = TextItems(boxes[k]->GetLayoutedDocItems());
    ASSERT_EQ(inner.size(), 1u);
    EXPECT_EQ(inner[0]->GetBoundingRect().Top - boxes[k]->GetBoundingRect().Top, cases[k].Top);
  }
}

// A shape without text shows its outline: its rectangle (filled), the ellipse inside it, or a diagonal in its
// outline's colour and width (a line without an outline shows nothing).
TEST_F(FloatingLayoutTest, ShapesWithoutTextDrawTheirOutline) {
  const struct {
    TkwShapeGeometry Geometry;
    bool Outline;
    const char* Drawn;  // "rect", "ellipse", "down", "up" or ""
  } cases[] = {
      {TkwShapeGeometry::sgRectangle, true, "rect"},  {TkwShapeGeometry::sgEllipse, true, "ellipse"},
      {TkwShapeGeometry::sgLineDown, true, "down"},   {TkwShapeGeometry::sgLineUp, true, "up"},
      {TkwShapeGeometry::sgLineUp, false, ""},
  };
  std::vector<TkwTextBox*> boxes;
  for (const auto& c : cases) {
    TkwParagraph& paragraph = FBuilder.Paragraph();
    TkwTextBox& box = FBuilder.TextBox(paragraph, TSize{200, 100});
    Float(box, TkwHRelativePosition::hrpPage, TkwDrawingHAlignment::dhaLeft, TkwVRelativePosition::vrpParagraph, 20,
          nullptr);
    auto shape = std::make_unique<TkwShapeProperties>();
    shape->SetGeometry(c.Geometry);
    shape->SetSolidFill(MakeRGBColor(10, 20, 30));
    if (c.Outline) {
      auto line = std::make_unique<TkwLineProperties>();
      line->SetWidth(3);
      line->SetSolidFill(MakeRGBColor(200, 0, 0));
      shape->SetLineProperties(std::move(line));
    }
    box.SetShapeProperties(std::move(shape));
    FBuilder.Run(paragraph, u"text");
    boxes.push_back(&box);
  }
  Layout();
  for (std::size_t k = 0; k < boxes.size(); ++k) {
    SCOPED_TRACE(k);
    const TRect b = boxes[k]->GetBoundingRect();
    std::string drawn;
    for (TkwDocItem* item : boxes[k]->GetLayoutedDocItems()) {
      if (auto* line = dynamic_cast<TkwLine*>(item)) {
        EXPECT_EQ(line->GetPen().Color, MakeRGBColor(200, 0, 0));
        EXPECT_EQ(line->GetWidth(), 3);
        EXPECT_EQ(line->GetStartX(), b.Left);
        EXPECT_EQ(line->GetEndX(), b.Right);
        drawn += line->GetstartY() == b.Top && line->GetendY() == b.Bottom   ? "down"
                 : line->GetstartY() == b.Bottom && line->GetendY() == b.Top ? "up"
                                                                           : "?";
      } else if (auto* ellipse = dynamic_cast<TkwGraphicEllipse*>(item)) {
        EXPECT_EQ(ellipse->GetBoundingRect(), b);
        drawn += "ellipse";
      } else if (auto* frame = dynamic_cast<TkwGraphicRect*>(item); frame != nullptr &&
                                                                   dynamic_cast<TkwClipRect*>(item) == nullptr) {
        EXPECT_EQ(frame->GetBoundingRect(), b);
        EXPECT_TRUE(frame->GetIsFill());
        EXPECT_EQ(frame->GetBrush().Color, MakeRGBColor(10, 20, 30));
        drawn += "rect";
      }
    }
    EXPECT_EQ(drawn, cases[k].Drawn);
  }
}

// Text running down or up the page is laid out across the box stood upright about its centre (so its lines
// are as long as the box is high) and drawn turned about that centre, a page number field's number with it.
TEST_F(FloatingLayoutTest, TurnedTextLaysOutInTheUprightBoxAndDrawsTurned) {
  const int turns[] = {90, 270};
  std::vector<TkwTextBox*> boxes;
  for (const int turn : turns) {
    TkwParagraph& paragraph = FBuilder.Paragraph();
    TkwTextBox& box = FBuilder.TextBox(paragraph, TSize{40, 200});
    Float(box, TkwHRelativePosition::hrpPage, TkwDrawingHAlignment::dhaLeft, TkwVRelativePosition::vrpParagraph, 20,
          nullptr);
    auto body = std::make_unique<TkwBodyProperties>();
    body->SetTextRotation(turn);
    box.SetBodyProperties(std::move(body));
    TkwParagraph& inside = FBuilder.Paragraph(box);
    FBuilder.Run(inside, u"Page one ");
    FBuilder.Field(inside, u"PAGE", u"7");
    FBuilder.Run(paragraph, u"text");
    boxes.push_back(&box);
  }
  Layout();
  for (std::size_t k = 0; k < boxes.size(); ++k) {
    SCOPED_TRACE(turns[k]);
    const TRect b = boxes[k]->GetBoundingRect();
    const TkwDocItemList& items = boxes[k]->GetLayoutedDocItems();
    int opened = -1;
    int closed = -1;
    for (int i = 0; i < items.GetCount(); ++i) {
      if (auto* rotation = dynamic_cast<TkwRotation*>(items[i])) {
        opened = i;
        EXPECT_EQ(rotation->GetAngle(), turns[k]);
        const TRect upright = rotation->GetBoundingRect();
        EXPECT_EQ(upright.Right - upright.Left, b.Bottom - b.Top);
        EXPECT_EQ(upright.Bottom - upright.Top, b.Right - b.Left);
        EXPECT_EQ(upright.Left + upright.Right, b.Left + b.Right);
        EXPECT_EQ(upright.Top + upright.Bottom, b.Top + b.Bottom);
      }
      if (dynamic_cast<TkwResetRotation*>(items[i]) != nullptr) closed = i;
    }
    ASSERT_GE(opened, 0);
    ASSERT_GT(closed, opened);
    // One line, all of it turned: the words fit the box's height, where its width would break them.
    TkwDocItemList turned;
    for (int i = opened + 1; i < closed; ++i) turned.Add(items[i]);
    const auto inner = TextItems(turned);
    ASSERT_FALSE(inner.empty());
    UnicodeString text;
    for (const TkwTextitem* item : inner) {
      EXPECT_EQ(item->GetBoundingRect().Top, inner[0]->GetBoundingRect().Top);
      text += item->GetText();
    }
    EXPECT_EQ(text, u"Page one 1");
    EXPECT_EQ(TextItems(items).size(), inner.size());
  }
}

}  // namespace
}  // namespace kw
