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
  TkwTextElement* copy = CopyTextElement(source, store);
  ASSERT_EQ(store.Items.GetCount(), 1);
  EXPECT_EQ(store.Items.GetItem(0), copy);
  EXPECT_EQ(copy->GetText(), u"ab");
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
  EXPECT_EQ(store.Boxes.size(), 2u);
  EXPECT_EQ(copy->GetTextAlignment(), TkwTextAlignment::taSubscript);
  EXPECT_EQ(copy->GetTextBreak(), TkwBreakType::btTab);
  EXPECT_EQ(copy->GetColor(), (TkwRGBColor{1, 2, 3}));

  // Changing the copy leaves the source as it was.
  copy->GetFont()->Size = 20;
  copy->GetCharBoundingRect().GetItem(0)->SetX(99);
  EXPECT_EQ(source.GetFont()->Size, 12);
  EXPECT_EQ(box1.GetX(), 1);
}

TEST(TkwTextElementCopyTest, NilFontAndBoxStayNil) {
  TkwTextElement source;
  source.SetFont(nullptr);
  TkwDocItem plain;
  TkwDocItemList items;
  items.Add(&plain);
  items.Add(&source);
  TkwTextElementStore store;
  CopyTextElements(items, store);
  ASSERT_EQ(store.Items.GetCount(), 1);
  const auto* copy = static_cast<TkwTextElement*>(store.Items.GetItem(0));
  EXPECT_EQ(copy->GetFont(), nullptr);
  EXPECT_EQ(copy->GetBoundingRect(), nullptr);
}

}  // namespace
}  // namespace kw
