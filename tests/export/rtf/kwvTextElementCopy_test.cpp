/*
 * Checks that copying a text element gives objects of its own and leaves the source untouched.
 * CopyTextElement copies one element into a TkwTextElementStore, and CopyTextElements does so for
 * the text elements of a list. The store keeps the copies in Items and their character boxes in
 * Boxes, so that the boxes can be dropped while the copies live on.
 */
#include "kwvTextElementCopy.h"

#include <gtest/gtest.h>

namespace kw {
namespace {

TEST(TkwTextElementCopyTest, CopiesEveryFieldIntoNewObjects) {
  TkWRectF box1(1, 2, 3, 4);
  TkWRectF box2(5, 6, 7, 8);
  TkwTextElement source;
  source.SetText(u"ab");
  auto font = std::make_unique<TkwFont>();
  font->Name = u"Times";
  font->Size = 12;
  font->FontIndex = 3;
  font->Style.Include(TkwFontStyle::fsItalic);
  source.SetFont(std::move(font));
  source.SetBoundingRect(std::make_unique<TkWRectF>(10, 20, 30, 40));
  source.GetCharBoundingRect().Add(&box1);
  source.GetCharBoundingRect().Add(&box2);
  source.SetTextAlignment(TkwTextAlignment::taSubscript);
  source.SetTextBreak(TkwBreakType::btTab);
  source.SetColor({1, 2, 3});

  TkwTextElementStore store;
  // The result is the very object held in store.Items, so it is used here without being freed.
  TkwTextElement* copy = CopyTextElement(source, store);
  ASSERT_EQ(store.Items.GetCount(), 1);
  EXPECT_EQ(store.Items.GetItem(0), copy);
  EXPECT_EQ(copy->GetText(), u"ab");
  // Different pointers matter as much as equal values: a shared font would pass a change of the
  // copy on to the source.
  ASSERT_NE(copy->GetFont(), source.GetFont());
  EXPECT_EQ(copy->GetFont()->Name, u"Times");
  EXPECT_EQ(copy->GetFont()->Size, 12);
  EXPECT_EQ(copy->GetFont()->FontIndex, 3);
  EXPECT_TRUE(copy->GetFont()->Style.Contains(TkwFontStyle::fsItalic));
  ASSERT_NE(copy->GetBoundingRect(), source.GetBoundingRect());
  EXPECT_EQ(copy->GetBoundingRect()->GetWidth(), 30);
  EXPECT_EQ(copy->GetBoundingRect()->GetHeight(), 40);
  ASSERT_EQ(copy->GetCharBoundingRect().GetCount(), 2);
  EXPECT_NE(copy->GetCharBoundingRect().GetItem(1), &box2);
  EXPECT_EQ(copy->GetCharBoundingRect().GetItem(1)->GetY(), 6);
  EXPECT_EQ(store.Boxes.GetCount(), 2u);
  EXPECT_EQ(copy->GetTextAlignment(), TkwTextAlignment::taSubscript);
  EXPECT_EQ(copy->GetTextBreak(), TkwBreakType::btTab);
  EXPECT_EQ(copy->GetColor(), (TkwRGBColor{1, 2, 3}));

  // Changing the copy leaves the source as it was.
  copy->GetFont()->Size = 20;
  copy->GetCharBoundingRect().GetItem(0)->SetX(99);
  EXPECT_EQ(source.GetFont()->Size, 12);
  EXPECT_EQ(box1.GetX(), 1);
}

// A page's worth of boxes: each keeps its address and values while later ones are made; dropping them leaves
// the copies' text, font and box.
TEST(TkwTextElementCopyTest, ManyBoxesAndDroppingThem) {
  TkwTextElement source;
  source.SetText(UnicodeString(5000, u'x'));
  source.SetBoundingRect(std::make_unique<TkWRectF>(1, 2, 3, 4));
  TkWRectFStore boxes;
  // The source list keeps the address of each box while thousands more are added, so the store
  // must not move boxes as it grows.
  for (int i = 0; i < 5000; ++i) source.GetCharBoundingRect().Add(boxes.Add(i, 2 * i, 1, 1));
  TkwTextElementStore store;
  const TkwTextElement* copy = CopyTextElement(source, store);
  ASSERT_EQ(store.Boxes.GetCount(), 5000u);
  for (int i = 0; i < 5000; ++i) {
    ASSERT_EQ(source.GetCharBoundingRect().GetItem(i)->GetY(), 2 * i);
    ASSERT_EQ(copy->GetCharBoundingRect().GetItem(i)->GetX(), i);
  }
  // The copies' box lists are emptied along with the store, as they would otherwise point at boxes
  // that are gone. The advances, one per character, go too.
  store.DropCharacterBoxes();
  EXPECT_EQ(store.Boxes.GetCount(), 0u);
  EXPECT_EQ(copy->GetCharBoundingRect().GetCount(), 0);
  EXPECT_TRUE(copy->GetCharAdvances().empty());
  EXPECT_EQ(copy->GetText().size(), 5000u);
  ASSERT_NE(copy->GetBoundingRect(), nullptr);
  EXPECT_EQ(copy->GetBoundingRect()->GetHeight(), 4);
}

TEST(TkwTextElementCopyTest, NilFontAndBoxStayNil) {
  TkwTextElement source;
  source.SetFont(nullptr);
  // A nil character box stays nil among boxes that are copied, never shared with the source.
  TkWRectF first(1, 2, 3, 4);
  TkWRectF last(5, 6, 7, 8);
  source.GetCharBoundingRect().Add(&first);
  source.GetCharBoundingRect().Add(nullptr);
  source.GetCharBoundingRect().Add(&last);
  TkwDocItem plain;
  TkwDocItemList items;
  items.Add(&plain);
  items.Add(&source);
  TkwTextElementStore store;
  // The plain item is passed over, so two items give one copy.
  CopyTextElements(items, store);
  ASSERT_EQ(store.Items.GetCount(), 1);
  const auto* copy = static_cast<TkwTextElement*>(store.Items.GetItem(0));
  EXPECT_EQ(copy->GetFont(), nullptr);
  EXPECT_EQ(copy->GetBoundingRect(), nullptr);
  const TkWRectFList& boxes = copy->GetCharBoundingRect();
  ASSERT_EQ(boxes.GetCount(), 3);
  // The null keeps its place, because boxes are matched to characters by index; closing up would
  // give the third character's box to the second.
  EXPECT_EQ(boxes.GetItem(1), nullptr);
  ASSERT_NE(boxes.GetItem(0), nullptr);
  ASSERT_NE(boxes.GetItem(2), nullptr);
  EXPECT_NE(boxes.GetItem(0), &first);
  EXPECT_NE(boxes.GetItem(2), &last);
  EXPECT_EQ(boxes.GetItem(0)->GetX(), 1);
  EXPECT_EQ(boxes.GetItem(2)->GetHeight(), 8);
  // The null takes no room in the store: three entries, two boxes.
  EXPECT_EQ(store.Boxes.GetCount(), 2u);
}

}  // namespace
}  // namespace kw
