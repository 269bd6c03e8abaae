#include "kwWordDOMClasses.h"

#include <gtest/gtest.h>

#include <memory>

namespace kw {
namespace {

TEST(kwWordDOMClassesTest, RectangleEdges) {
  const TkWRectF r(10, 20, 30, 40);
  EXPECT_EQ(r.GetLeft(), 10);
  EXPECT_EQ(r.GetTop(), 20);
  EXPECT_EQ(r.GetRight(), 40);
  EXPECT_EQ(r.GetBottom(), 60);
  const TkWRectF negative(10, 0, -4, 0);
  EXPECT_LT(negative.GetRight(), negative.GetLeft());
}

TEST(kwWordDOMClassesTest, ValuesAfterCreation) {
  const TkwFormatterParagraph paragraph;
  EXPECT_EQ(paragraph.GetNumberID(), -1);
  EXPECT_EQ(paragraph.GetNumberLevel(), -1);
  EXPECT_EQ(paragraph.GetLineSpacing(), 240);
  EXPECT_EQ(paragraph.GetLineSpacingRule(), TkwLineSpacing::lsMultiple);
  EXPECT_EQ(paragraph.GetSpaceAfter(), 8);
  EXPECT_EQ(paragraph.GetHAlignment(), TkwHAlignment::haLeft);

  const TkwFormatterSection section;
  EXPECT_EQ(section.GetOrientation(), TkwOrientation::oLandscape);
  EXPECT_EQ(section.GetSectionType(), TkwSectionType::stNextPage);
  EXPECT_TRUE(section.GetEqualWidthColumns());
  ASSERT_NE(section.GetPageMargin(), nullptr);

  const TkwFormatterGroup group;
  EXPECT_TRUE(group.GetIsOpen());
  EXPECT_EQ(group.GetFillColor(), MakeRGBColor(255, 255, 255));
  EXPECT_EQ(TkwFormatterPathElements().GetFillColor(), MakeRGBColor(255, 255, 255));

  const TkwTextElement text;
  EXPECT_EQ(text.GetColor(), MakeRGBColor(0, 0, 0));
  EXPECT_NE(text.GetFont(), nullptr);
  EXPECT_EQ(text.GetBoundingRect(), nullptr);
  EXPECT_EQ(text.GetTextBreak(), TkwBreakType::btNone);

  const TkwLineElement line;
  ASSERT_NE(line.GetBoundingRect(), nullptr);
  EXPECT_EQ(line.GetBoundingRect()->GetRight(), 0);
  EXPECT_NE(TkwPageData().GetPageMargin(), nullptr);
  EXPECT_NE(TkwFormatterTable().GetMargin(), nullptr);
}

// Containers free their lists and what they own, never the items listed; ASan reports a double free or a
// use after free if they did.
TEST(kwWordDOMClassesTest, ListsDoNotOwnTheirItems) {
  auto element = std::make_unique<TkwTextElement>();
  element->SetBoundingRect(std::make_unique<TkWRectF>(1, 2, 3, 4));
  auto charBox = std::make_unique<TkWRectF>(1, 2, 1, 4);
  element->GetCharBoundingRect().Add(charBox.get());
  auto rect = std::make_unique<TkWRectF>(0, 0, 10, 10);
  auto column = std::make_unique<TkwFormatterColumns>();
  TkwFormatterColumnsList row;
  row.Add(column.get());
  auto tab = std::make_unique<TkwFormatterTab>();
  {
    TkwPageData page;
    page.GetDocItems().Add(element.get());
    page.SetBoundingRect(rect.get());
    TkwFormatterParagraph paragraph;
    paragraph.GetDocItems().Add(element.get());
    paragraph.GetTabs().Add(tab.get());
    TkwUnFormattedSection band;
    band.GetColumns().Add(column.get());
    band.GetRows().Add(&row);
    TkwLineElement line;
    line.GetDocItems().Add(element.get());
  }
  element->SetText(u"alive");
  EXPECT_EQ(element->GetText(), u"alive");
  EXPECT_EQ(rect->GetWidth(), 10);
  EXPECT_EQ(row.GetCount(), 1);
  element.reset();  // frees the font and the box, not the character box
  EXPECT_EQ(charBox->GetWidth(), 1);
}

TEST(kwWordDOMClassesTest, NumberOfColumnsFollowsTheList) {
  TkwUnFormattedSection band;
  TkwFormatterColumns a, b;
  EXPECT_EQ(band.GetNumberOfColumns(), 0);
  band.GetColumns().Add(&a);
  band.GetColumns().Add(&b);
  EXPECT_EQ(band.GetNumberOfColumns(), 2);
  band.GetColumns().Delete(0);
  EXPECT_EQ(band.GetNumberOfColumns(), 1);
}

TEST(kwWordDOMClassesTest, MarginCopies) {
  TkwPageMargins margins;
  margins.SetLeft(1);
  margins.SetTop(2);
  margins.SetRight(3);
  margins.SetBottom(4);
  margins.SetHeader(720);
  margins.SetFooter(360);
  margins.SetGutter(5);

  const auto clone = margins.Clone();
  const auto* pageClone = dynamic_cast<const TkwPageMargins*>(clone.get());
  ASSERT_NE(pageClone, nullptr);
  EXPECT_EQ(pageClone->GetHeader(), 720);
  EXPECT_EQ(pageClone->GetFooter(), 360);
  EXPECT_EQ(pageClone->GetGutter(), 5);
  EXPECT_EQ(pageClone->GetLeft(), 1);
  EXPECT_EQ(pageClone->GetBottom(), 4);

  const auto plain = static_cast<const TkwMargin&>(margins).TkwMargin::Clone();
  EXPECT_EQ(dynamic_cast<const TkwPageMargins*>(plain.get()), nullptr);
  EXPECT_EQ(plain->GetRight(), 3);

  // Plain margins into page margins: the four sides only.
  TkwPageMargins target;
  target.SetHeader(99);
  margins.Assign(*plain, target);
  EXPECT_EQ(target.GetTop(), 2);
  EXPECT_EQ(target.GetHeader(), 99);

  // Page margins into plain margins is refused before anything changes.
  TkwMargin plainTarget;
  EXPECT_THROW(margins.Assign(margins, plainTarget), EInvalidCast);
  EXPECT_EQ(plainTarget.GetLeft(), 0);
}

}  // namespace
}  // namespace kw
