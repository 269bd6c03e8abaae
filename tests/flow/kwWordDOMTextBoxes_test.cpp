/*
 * Checks how a text box and its shape and body properties are copied, and which items it draws. A
 * box holds content added with Add and, apart from it, a layout passed to SetLayoutedDocItems: a
 * list in drawing order together with the owner of the drawables made for that layout. Draw goes
 * through the list. Probe items write a number to a shared log when drawn, so the log shows what
 * was drawn and in what order.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Exceptions.h"
#include "FlowTestItems.h"
#include "kwWordDOMParagraphs.h"
#include "kwWordDOMTextBoxes.h"

namespace kw {
namespace {

using flowtest::Probe;

TEST(FlowModelTextBoxes, ShapeAndBodyPropertiesCopyEveryField) {
  TkwShapeProperties shape;
  EXPECT_EQ(shape.GetSolidFill(), MakeRGBColor(255, 255, 255));
  EXPECT_EQ(shape.GetLineProperties(), nullptr);
  shape.SetOffsetX(3);
  shape.SetOffsetY(7);
  shape.SetExtentX(100);
  shape.SetExtentY(50);
  shape.SetSolidFill(MakeRGBColor(1, 2, 3));
  EXPECT_TRUE(shape.GetFilled());
  // Setting the fill colour turned the flag on, so it is cleared afterwards. The copy then has to
  // keep colour (1, 2, 3) with the flag off.
  shape.SetFilled(false);
  auto line = std::make_unique<TkwLineProperties>();
  EXPECT_EQ(line->GetSolidFill(), MakeRGBColor(0, 0, 0));
  line->SetWidth(2);
  line->SetSolidFill(MakeRGBColor(9, 8, 7));
  shape.SetLineProperties(std::move(line));

  const std::unique_ptr<TkwShapeProperties> copy = shape.Clone();
  EXPECT_EQ(copy->GetOffsetX(), 3);
  EXPECT_EQ(copy->GetOffsetY(), 7);
  EXPECT_EQ(copy->GetExtentX(), 100);
  EXPECT_EQ(copy->GetExtentY(), 50);
  EXPECT_EQ(copy->GetSolidFill(), MakeRGBColor(1, 2, 3));
  EXPECT_FALSE(copy->GetFilled());
  ASSERT_NE(copy->GetLineProperties(), nullptr);
  EXPECT_NE(copy->GetLineProperties(), shape.GetLineProperties());
  EXPECT_EQ(copy->GetLineProperties()->GetWidth(), 2);
  EXPECT_EQ(copy->GetLineProperties()->GetSolidFill(), MakeRGBColor(9, 8, 7));

  // A source without line properties leaves dest's.
  TkwShapeProperties bare;
  // Plain values are overwritten even by defaults, so the offset goes from 3 to 0, while missing
  // line properties do not clear the existing ones.
  TkwShapeProperties::Assign(bare, *copy);
  EXPECT_EQ(copy->GetOffsetX(), 0);
  ASSERT_NE(copy->GetLineProperties(), nullptr);

  TkwBodyProperties body;
  body.SetLeftInset(1);
  body.SetRightInset(2);
  body.SetTopInset(3);
  body.SetBottomInset(4);
  body.SetAutoFit(TkwAutoFit::afShapeAutoFit);
  const std::unique_ptr<TkwBodyProperties> bodyCopy = body.Clone();
  // Puts one inset in each decimal place, 1 * 1000 + 2 * 100 + 3 * 10 + 4 = 1234, so two swapped
  // insets would change the sum.
  EXPECT_EQ(bodyCopy->GetLeftInset() * 1000 + bodyCopy->GetRightInset() * 100 + bodyCopy->GetTopInset() * 10 +
                bodyCopy->GetBottomInset(),
            1234);
  EXPECT_EQ(bodyCopy->GetAutoFit(), TkwAutoFit::afShapeAutoFit);
}

// Only the drawables of the latest layout draw; a new layout frees the drawables made for the former one
// (the leak checker tells), while the model items it referred to stay.
TEST(FlowModelTextBoxes, DrawsItsLatestLayoutNotItsContent) {
  std::vector<int> log;
  TkwBaseCanvas canvas;
  TkwTextBox box;
  box.Add(new Probe(log, 1));
  box.Draw(canvas);
  EXPECT_TRUE(log.empty());

  // Lives on the stack and goes into the list but not into made. The box must refer to it without
  // freeing it.
  Probe modelItem(log, 2);
  ObjectList<TkwDocItem> made;
  TkwDocItemList layouted;
  // made owns the probe, and the list takes the plain pointer that Add returns. The pointer stays
  // valid when made is moved into the box.
  layouted.Add(made.Add(std::make_unique<Probe>(log, 3)));
  layouted.Add(&modelItem);
  box.SetLayoutedDocItems(layouted, std::move(made));
  box.Draw(canvas);
  // List order is 3, 2. Probe 1 is content and stays out of the log.
  EXPECT_EQ(log, (std::vector<int>{3, 2}));

  log.clear();
  ObjectList<TkwDocItem> next;
  TkwDocItemList nextList;
  nextList.Add(next.Add(std::make_unique<Probe>(log, 4)));
  box.SetLayoutedDocItems(nextList, std::move(next));
  box.Draw(canvas);
  EXPECT_EQ(log, (std::vector<int>{4}));
}

// A copy has its own content, placement, properties and laid-out drawables: changing or freeing the source
// leaves it whole.
TEST(FlowModelTextBoxes, CopiesAreDeep) {
  std::vector<int> log;
  TkwBaseCanvas canvas;
  auto source = std::make_unique<TkwTextBox>();
  auto* paragraph = new TkwParagraph();
  source->Add(paragraph);
  source->SetIsInLine(true);
  source->SetDistL(4);
  source->SetRotationAngle(45);
  source->SetZOrder(3);
  source->SetPositionX(10);
  source->SetBoundingRect({200, 300, 260, 340});
  source->SetWrap(std::make_unique<TkwWrapTight>());
  source->SetShapeProperties(std::make_unique<TkwShapeProperties>());
  source->GetShapeProperties()->SetOffsetX(3);
  source->SetBodyProperties(std::make_unique<TkwBodyProperties>());
  // The region is not carried over to the copy: its path items are expected to be empty there.
  source->GetRegion().AddRectangle({0, 0, 5, 5});
  ObjectList<TkwDocItem> made;
  TkwDocItemList layouted;
  layouted.Add(made.Add(std::make_unique<Probe>(log, 1)));
  source->SetLayoutedDocItems(layouted, std::move(made));

  std::unique_ptr<TkwDocItem> item = source->Clone();
  auto& copy = dynamic_cast<TkwTextBox&>(*item);
  ASSERT_EQ(copy.GetCount(), 1);
  EXPECT_NE(copy.GetItem(0), paragraph);
  EXPECT_NE(dynamic_cast<TkwParagraph*>(copy.GetItem(0)), nullptr);
  EXPECT_TRUE(copy.GetIsInLine());
  EXPECT_EQ(copy.GetDistL(), 4);
  EXPECT_EQ(copy.GetRotationAngle(), 45);
  EXPECT_EQ(copy.GetZOrder(), 3);
  EXPECT_EQ(copy.GetPositionX(), 10);
  EXPECT_EQ(copy.GetBoundingRect(), (TRect{200, 300, 260, 340}));
  ASSERT_NE(dynamic_cast<TkwWrapTight*>(copy.GetWrap()), nullptr);
  EXPECT_NE(copy.GetWrap(), source->GetWrap());
  ASSERT_NE(copy.GetShapeProperties(), nullptr);
  EXPECT_NE(copy.GetShapeProperties(), source->GetShapeProperties());
  EXPECT_EQ(copy.GetShapeProperties()->GetOffsetX(), 3);
  EXPECT_NE(copy.GetBodyProperties(), nullptr);
  EXPECT_EQ(copy.GetRegion().GetPathItems().GetCount(), 0);
  ASSERT_EQ(copy.GetLayoutedDocItems().GetCount(), 1);
  EXPECT_NE(copy.GetLayoutedDocItems()[0], layouted[0]);

  // The source goes before the copy is drawn. A copied list that still pointed at the source's
  // probe would then use freed memory. The copied probe logs 101 where the original was made with
  // 1, which tells the two apart.
  source.reset();
  copy.Draw(canvas);
  EXPECT_EQ(log, (std::vector<int>{101}));

  TkwParagraph notABox;
  EXPECT_THROW(copy.Assign(copy, notABox), EInvalidCast);
}

// A paragraph holding a text box copies the box, so each paragraph frees its own.
TEST(FlowModelTextBoxes, CopiedParagraphsHoldTheirOwnTextBox) {
  auto paragraph = std::make_unique<TkwParagraph>();
  auto* run = new TkwRun();
  auto* box = new TkwTextBox();
  box->Add(new TkwParagraph());
  run->Add(box);
  paragraph->Add(run);
  // Adding a run makes the run's items the paragraph's own, so index 0 yields the box and not the
  // run.
  ASSERT_EQ(paragraph->GetItem(0), box);

  std::unique_ptr<TkwDocItem> copy = paragraph->Clone();
  paragraph.reset();
  auto& copied = dynamic_cast<TkwParagraph&>(*copy);
  ASSERT_EQ(copied.GetCount(), 1);
  auto* copiedBox = dynamic_cast<TkwTextBox*>(copied.GetItem(0));
  ASSERT_NE(copiedBox, nullptr);
  EXPECT_EQ(copiedBox->GetCount(), 1);
}

}  // namespace
}  // namespace kw
