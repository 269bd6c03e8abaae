/*
 * Exercises pages, columns, vector graphics, lines, search text and headers, checking what they
 * draw, copy and own. Probe items write a number into a shared log when drawn and RecordingCanvas
 * stores the line calls, so a test compares the order and count of draws instead of pixels.
 * Ownership is checked through scopes: items declared outside a block are put into a page or
 * column that dies inside it, and are then drawn again. The declaration order therefore matters,
 * as logs and shared items have to outlive the containers that point to them.
 */
#include "kwWordDOMPage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Exceptions.h"
#include "FlowTestItems.h"
#include "kwWordDOMGraphics.h"
#include "kwWordDOMParagraphs.h"
#include "kwWordDOMSections.h"

namespace kw {
namespace {

// A canvas that notes the lines it is asked to draw with the pen and brush set at that moment.
class RecordingCanvas : public TkwBaseCanvas {
 public:
  struct TLineCall {
    TPoint From, To;
    TkwPen Pen;
    bool HadBrush;
  };
  void DrawLine(TPoint startPoint, TPoint endPoint) override {
    // ASSERT_NE returns from DrawLine only, not from the test. A call without a pen is reported
    // and leaves no entry in Lines, so tests check the size of Lines before they read an entry.
    ASSERT_NE(GetPen(), nullptr);
    TkwPen pen;
    // The pen is copied by value because the canvas has no pen set once a line has finished
    // drawing; a stored pointer could not be read later.
    pen.Assign(GetPen());
    Lines.push_back({startPoint, endPoint, pen, GetBrush() != nullptr});
  }
  std::vector<TLineCall> Lines;
};

using flowtest::Probe;

TEST(FlowModelPage, CreationForms) {
  TkwPageMargins margins;
  margins.SetLeft(50);
  struct TCase {
    const char* name;
    std::unique_ptr<TkwWordPage> page;
    double width, height;
  };
  TCase cases[] = {
      {"no size", std::make_unique<TkwWordPage>(), 0, 0},
      {"size", std::make_unique<TkwWordPage>(816, 1056), 816, 1056},
      {"size and margins", std::make_unique<TkwWordPage>(600, 800, 10, 20, 30, 40), 600, 800},
      {"size and page margins", std::make_unique<TkwWordPage>(1056, 816, margins), 1056, 816},
  };
  for (TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TkwPage& page = *c.page;
    EXPECT_EQ(page.GetPageSize().Width, c.width);
    EXPECT_EQ(page.GetPageSize().Height, c.height);
    EXPECT_TRUE(page.GetPageElements().IsEmpty());
    EXPECT_TRUE(c.page->GetPageRawElements().IsEmpty());
    EXPECT_TRUE(c.page->GetOwnedElements().IsEmpty());
    EXPECT_TRUE(c.page->GetWordPageSearchItems().GetTextBuilder().empty());
    // Drawing or copying a page does nothing, and a page is never cloned.
    RecordingCanvas canvas;
    page.Draw(canvas);
    EXPECT_EQ(page.Clone(), nullptr);
  }
}

TEST(FlowModelPage, FreeingThePageFreesOnlyWhatWasMadeForIt) {
  std::vector<int> log;
  Probe model(log, 1);      // a model item: outlives the page
  TkwParagraph paragraph;   // a body element
  {
    TkwWordPage page(816, 1056);
    TkwDocItemList elements;
    elements.Add(&model);
    // AdoptElement takes ownership and returns the plain pointer, which goes into the list like
    // any other. The list itself owns nothing, so an item made for the page has to pass through
    // AdoptElement to be freed with it.
    elements.Add(page.AdoptElement(std::make_unique<Probe>(log, 2)));
    elements.Add(page.AdoptElement(std::make_unique<TkwLine>(0, 5, 100, 5)));
    page.SetPageElements(elements);
    TkwDocItemList body;
    body.Add(&paragraph);
    page.SetRawElements(body);
    // The page is handed its own raw list. SetRawElements appends, so the single paragraph becomes
    // two entries, and it has to cope with a source that is the very list it is growing.
    page.SetRawElements(page.GetPageRawElements());
    EXPECT_EQ(page.GetPageRawElements().GetCount(), 2);
    EXPECT_EQ(page.GetPageElements().GetCount(), 3);
    // Three elements are placed on the page but only the adopted probe and line are owned; the
    // model item is merely referred to.
    EXPECT_EQ(page.GetOwnedElements().GetCount(), 2);
    RecordingCanvas canvas;
    for (TkwDocItem* item : page.GetPageElements()) item->Draw(canvas);
    // The line writes no number to the log, so it shows up only in the canvas count below.
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
    EXPECT_EQ(canvas.Lines.size(), 1u);

    auto search = std::make_unique<TkwRawPageTextItems>();
    search->SetTextBuilder(u"abc");
    page.SetWordPageSearchItems(std::move(search));
    EXPECT_EQ(page.GetWordPageSearchItems().GetTextBuilder(), u"abc");
    // Passing null drops the text but the getter still returns a usable, empty object, so callers
    // need no null check.
    page.SetWordPageSearchItems(nullptr);
    EXPECT_TRUE(page.GetWordPageSearchItems().GetTextBuilder().empty());
  }
  // The model item and the body element are still usable; the sanitizers report a double free or a leak.
  RecordingCanvas canvas;
  model.Draw(canvas);
  EXPECT_EQ(log.back(), 1);
  EXPECT_EQ(paragraph.GetCount(), 0);
}

TEST(FlowModelPage, ColumnDrawsItsChildrenAndOwnsNone) {
  std::vector<int> log;
  Probe first(log, 1);
  Probe second(log, 2);
  TkwLine line(0, 0, 10, 0);
  {
    TkwColumn column;
    column.Add(&first);
    column.Add(&line);
    column.Add(&second);
    RecordingCanvas canvas;
    column.Draw(canvas);
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
    EXPECT_EQ(canvas.Lines.size(), 1u);

    TkwColumn copy;
    // The copy starts with one child of its own. Three children after Assign, not four, show that
    // the old content is replaced.
    copy.Add(&second);
    column.Assign(column, copy);
    ASSERT_EQ(copy.GetCount(), 3);
    // Assign shares the child pointers instead of cloning them. Two columns now refer to the same
    // stack objects, which is harmless only because neither column frees its children.
    EXPECT_EQ(copy.GetItem(0), &first);
    TkwParagraph paragraph;
    EXPECT_THROW(column.Assign(column, paragraph), EInvalidCast);
  }
  // The children outlive both columns.
  RecordingCanvas canvas;
  line.Draw(canvas);
  EXPECT_EQ(canvas.Lines.size(), 1u);
}

TEST(FlowModelPage, VectorGraphicsPenBrushAndCopies) {
  TkwVGraphics item;
  EXPECT_EQ(item.GetPen().Color, MakeRGBColor(0, 0, 0));
  EXPECT_EQ(item.GetBrush().Color, MakeRGBColor(255, 255, 255));
  EXPECT_FALSE(item.GetIsFill());
  EXPECT_TRUE(item.GetIsStroke());
  EXPECT_TRUE(item.GetExists());

  // Stroke is switched off first, otherwise the check after SetPen would pass on the creation
  // value alone.
  item.SetIsStroke(false);
  auto pen = std::make_unique<TkwPen>();
  pen->Color = MakeRGBColor(1, 2, 3);
  item.SetPen(std::move(pen));
  EXPECT_TRUE(item.GetIsStroke());
  auto brush = std::make_unique<TkwBrush>();
  brush->Color = MakeRGBColor(4, 5, 6);
  item.SetBrush(std::move(brush));
  EXPECT_TRUE(item.GetIsFill());
  // A null pen or brush is ignored: the colours 1, 2, 3 and 4, 5, 6 set before are still found
  // below, the brush's through the copy.
  item.SetPen(nullptr);
  item.SetBrush(nullptr);
  EXPECT_EQ(item.GetPen().Color, MakeRGBColor(1, 2, 3));
  item.SetBoundingRect({1, 2, 3, 4});

  auto copy = item.Clone();
  auto& graphics = dynamic_cast<TkwVGraphics&>(*copy);
  EXPECT_EQ(graphics.GetBoundingRect(), (TRect{1, 2, 3, 4}));
  EXPECT_EQ(graphics.GetBrush().Color, MakeRGBColor(4, 5, 6));
  EXPECT_TRUE(graphics.GetIsFill());
  // Recolouring the copy's pen must leave the source at 1, 2, 3, which holds only if Clone gave
  // the copy a pen of its own.
  graphics.GetPen().Color = MakeRGBColor(9, 9, 9);
  EXPECT_EQ(item.GetPen().Color, MakeRGBColor(1, 2, 3));
  TkwParagraph paragraph;
  EXPECT_THROW(item.Assign(item, paragraph), EInvalidCast);
}

TEST(FlowModelPage, LineGeometry) {
  // Points are rounded half to even.
  const TkwLine fromPoints(TkwPoint(2.5, 3.5), TkwPoint(-1.5, 10.49));
  // Both exact halves go to the even neighbour: 2.5 becomes 2 while 3.5 becomes 4. Rounding half
  // up would give 3 for the first and -1 instead of -2 for the end point.
  EXPECT_EQ(fromPoints.GetStartX(), 2);
  EXPECT_EQ(fromPoints.GetstartY(), 4);
  EXPECT_EQ(fromPoints.GetEndX(), -2);
  EXPECT_EQ(fromPoints.GetendY(), 10);
  const TkwLine none;
  EXPECT_EQ(none.GetEndX(), 0);

  TkwLine line(10, 20, 110, 20);
  line.SetBoundingRect({10, 19, 110, 21});
  // The shift moves both end points and the bounding rectangle by the same amounts. With 5 and -3,
  // x 10 becomes 15, y 20 becomes 17, and the rectangle's top and bottom go from 19 and 21 to 16
  // and 18.
  line.ShiftByOffset(5, -3);
  EXPECT_EQ(line.GetStartX(), 15);
  EXPECT_EQ(line.GetstartY(), 17);
  EXPECT_EQ(line.GetEndX(), 115);
  EXPECT_EQ(line.GetendY(), 17);
  EXPECT_EQ(line.GetBoundingRect(), (TRect{15, 16, 115, 18}));

  line.GetPen().Color = MakeRGBColor(0, 0, 255);
  auto copy = line.Clone();
  auto& copied = dynamic_cast<TkwLine&>(*copy);
  EXPECT_EQ(copied.GetEndX(), 115);
  EXPECT_EQ(copied.GetPen().Color, MakeRGBColor(0, 0, 255));
  EXPECT_NE(&copied.GetPen(), &line.GetPen());
  TkwVGraphics graphics;
  EXPECT_THROW(line.Assign(line, graphics), EInvalidCast);
}

TEST(FlowModelPage, LineDrawsWithItsWidthAsPenWidth) {
  struct TCase {
    int width, penWidth;
  };
  // The line width and the pen width differ in each case, so the recorded width can only come from
  // the line. The pair 0 and 3 shows that a width of zero is passed on too, not replaced by the
  // pen's.
  const TCase cases[] = {{0, 3}, {1, 0}, {4, 1}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.width);
    TkwLine line(1, 2, 30, 2);
    line.SetWidth(c.width);
    line.GetPen().Width = c.penWidth;
    line.GetPen().Color = MakeRGBColor(200, 0, 0);
    RecordingCanvas canvas;
    line.Draw(canvas);
    ASSERT_EQ(canvas.Lines.size(), 1u);
    const auto& call = canvas.Lines[0];
    EXPECT_EQ(call.From, (TPoint{1, 2}));
    EXPECT_EQ(call.To, (TPoint{30, 2}));
    EXPECT_EQ(call.Pen.Width, c.width);
    EXPECT_EQ(call.Pen.Color, MakeRGBColor(200, 0, 0));
    EXPECT_TRUE(call.HadBrush);
    // Drawing must leave no pen or brush selected on the canvas, and the width used for the call
    // must not remain in the line's own pen.
    EXPECT_EQ(canvas.GetPen(), nullptr);
    EXPECT_EQ(canvas.GetBrush(), nullptr);
    EXPECT_EQ(line.GetPen().Width, c.penWidth);
  }
}

TEST(FlowModelPage, SearchTextInsert) {
  TkwRunProperties properties;
  TkwTextitem first(u"Hello", &properties);
  TkwTextitem second(u"World", &properties);

  TkwRawPageTextItems page;
  const TkwRawPageTextItems empty;
  page.Insert(empty);
  EXPECT_TRUE(page.GetTextBuilder().empty());
  EXPECT_TRUE(page.GetItems().IsEmpty());
  EXPECT_TRUE(page.GetText().empty());

  // Two lines whose items carry no spaces run together.
  TkwRawPageTextItems line1;
  line1.SetTextBuilder(u"Hello");
  line1.GetItems().Add(&first);
  line1.GetBoundingRects().push_back({0, 0, 5, 5});
  TkwRawPageTextItems line2;
  line2.SetTextBuilder(u"World");
  line2.GetItems().Add(&second);
  line2.SetText(u"text");
  page.Insert(line1);
  page.Insert(line2);
  EXPECT_EQ(page.GetTextBuilder(), u"HelloWorld");
  ASSERT_EQ(page.GetItems().GetCount(), 2);
  EXPECT_EQ(page.GetItems()[1], &second);
  // Only line1 brought a rectangle, so the rectangles need not match the items in number.
  EXPECT_EQ(page.GetBoundingRects().size(), 1u);
  EXPECT_EQ(page.GetText(), u"text");
  // This line has an empty text, and inserting it must not wipe the text that came from line2.
  page.Insert(line1);
  EXPECT_EQ(page.GetText(), u"text");
  EXPECT_TRUE(page.GetParaIndicies().empty());

  // Inserting a page into itself doubles it: three items become six and two rectangles become
  // four. A loop that reads the list while appending to it would not stop at the old end.
  page.Insert(page);
  EXPECT_EQ(page.GetTextBuilder(), u"HelloWorldHelloHelloWorldHello");
  EXPECT_EQ(page.GetItems().GetCount(), 6);
  EXPECT_EQ(page.GetBoundingRects().size(), 4u);
}

TEST(FlowModelPage, HeaderKeepsTheDrawablesOfItsLatestLayout) {
  std::vector<int> log;
  Probe model(log, 1);
  TkwHeader header;
  header.SetRawPageTextItems(std::make_unique<TkwRawPageTextItems>());
  for (int layout = 0; layout < 2; ++layout) {
    ObjectList<TkwDocItem> made;
    TkwDocItemList elements;
    // The list made owns the new probe while elements only points to it; moving made into the
    // header below hands over that ownership. The model item is never in made, so the header must
    // not free it.
    elements.Add(made.Add(std::make_unique<Probe>(log, 10 + layout)));
    elements.Add(&model);
    header.SetlayoutedElements(elements, std::move(made));
  }
  RecordingCanvas canvas;
  header.Draw(canvas);
  // Number 10 from the first layout is missing because the second call replaced the elements and
  // their owner together.
  EXPECT_EQ(log, (std::vector<int>{11, 1}));
  // A copy draws its own copies of the laid-out items.
  auto copy = header.Clone();
  // The source is emptied before the copy draws, so the copy cannot be leaning on its items. The
  // numbers 111 and 101 are those of 11 and 1 raised by 100, which marks a cloned probe.
  header.SetlayoutedElements({});
  log.clear();
  copy->Draw(canvas);
  EXPECT_EQ(log, (std::vector<int>{111, 101}));
}

}  // namespace
}  // namespace kw
