#include "kwWordDOMNumbering.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kwWordDOMMediator.h"
#include "kwWordDOMStyles.h"

namespace kw {
namespace {

std::shared_ptr<TkwNumberLevel> Level(int levelValue, const UnicodeString& text) {
  auto level = std::make_shared<TkwNumberLevel>();
  level->SetLevelValue(levelValue);
  level->SetLevelText(text);
  return level;
}

TEST(FlowModelNumbering, CreationValues) {
  const TkwNumberLevel level;
  EXPECT_EQ(level.GetParagraphProperties(), nullptr);
  EXPECT_EQ(level.GetRunProperties(), nullptr);
  EXPECT_EQ(level.GetNumberFormat(), TkwNumFmt::nfBullet);
  EXPECT_EQ(level.GetStartValue(), 1);
  EXPECT_EQ(level.GetLevelValue(), 0);
  EXPECT_TRUE(level.GetLevelText().empty());
  EXPECT_TRUE(level.GetStyleID().empty());
  EXPECT_EQ(level.GetLevelPlaceHolder(), u"{0}");

  const TkwNumber number(4);
  EXPECT_EQ(number.GetNumberID(), 4);
  EXPECT_EQ(number.GetDependentID(), -1);
  EXPECT_EQ(number.GetLinkedStyle(), nullptr);
  EXPECT_TRUE(number.GetNumberingLevels().empty());
}

TEST(FlowModelNumbering, LevelsByIndex) {
  TkwNumber number(1);
  for (int index : {2, 0, 1}) number.AddNumberingLevel(index, Level(index, u"%1."));
  number.AddNumberingLevel(0, Level(9, u"ignored"));
  number.AddNumberingLevel(3, nullptr);

  EXPECT_EQ(number.GetNumberingLevel(0)->GetLevelValue(), 0);
  EXPECT_EQ(number.GetNumberingLevel(3), nullptr);
  EXPECT_EQ(number.GetNumberingLevel(-1), nullptr);
  // Levels come in index order whatever the order they were added in.
  std::vector<int> indexes;
  for (const auto& [index, level] : number.GetNumberingLevels()) indexes.push_back(index);
  EXPECT_EQ(indexes, (std::vector<int>{0, 1, 2}));

  const auto removed = number.RemoveNumberLevel(1);
  ASSERT_NE(removed, nullptr);
  EXPECT_EQ(removed->GetLevelValue(), 1);
  EXPECT_EQ(number.GetNumberingLevel(1), nullptr);
  EXPECT_EQ(number.RemoveNumberLevel(1), nullptr);
}

TEST(FlowModelNumbering, LevelCopyLeavesTheStyleBehind) {
  TkwNumberLevel level;
  level.SetParagraphProperties(std::make_unique<TkwParagraphProperties>());
  level.GetParagraphProperties()->SetLeftIndent(48);
  level.SetRunProperties(std::make_unique<TkwRunProperties>());
  level.SetNumberFormat(TkwNumFmt::nfUpperRoman);
  level.SetStyleID(u"Heading1");
  level.SetStartValue(3);
  level.SetHAlignment(TkwHAlignment::haRight);
  level.SetLevelValue(2);
  level.SetLevelText(u"%3)");
  level.SetLevelPlaceHolder(u"%s)");

  const auto copy = level.Clone();
  EXPECT_NE(copy->GetParagraphProperties(), level.GetParagraphProperties());
  EXPECT_EQ(copy->GetParagraphProperties()->GetLeftIndent(), 48);
  EXPECT_NE(copy->GetRunProperties(), nullptr);
  EXPECT_NE(copy->GetRunProperties(), level.GetRunProperties());
  EXPECT_EQ(copy->GetNumberFormat(), TkwNumFmt::nfUpperRoman);
  EXPECT_EQ(copy->GetStartValue(), 3);
  EXPECT_EQ(copy->GetHAlignment(), TkwHAlignment::haRight);
  EXPECT_EQ(copy->GetLevelValue(), 2);
  EXPECT_EQ(copy->GetLevelText(), u"%3)");
  EXPECT_EQ(copy->GetLevelPlaceHolder(), u"%s)");
  EXPECT_TRUE(copy->GetStyleID().empty());
}

TEST(FlowModelNumbering, ListCopySharesLevelsAndFindsItsStyleAgain) {
  TkwDocumentMediator source(nullptr);
  TkwStyle* bullets = source.GetWordStyles().Add(std::make_unique<TkwStyle>(u"Bullets"));
  auto number = std::make_unique<TkwNumber>(7);
  number->SetDependentID(2);
  number->SetNumberType(TkwNumType::ntConcrete);
  number->SetNumberDefinitionType(TkwNumDefType::ndtSingleLevel);
  number->SetLinkedStyle(bullets);
  number->AddNumberingLevel(0, Level(0, u"%1."));

  TkwDocumentMediator other(nullptr);
  TkwStyle* otherBullets = other.GetWordStyles().Add(std::make_unique<TkwStyle>(u"Bullets"));
  const auto copy = number->Clone(other);
  EXPECT_EQ(copy->GetNumberID(), 7);
  EXPECT_EQ(copy->GetDependentID(), 2);
  EXPECT_EQ(copy->GetNumberType(), TkwNumType::ntConcrete);
  EXPECT_EQ(copy->GetNumberDefinitionType(), TkwNumDefType::ndtSingleLevel);
  EXPECT_EQ(copy->GetLinkedStyle(), otherBullets);
  EXPECT_EQ(copy->GetNumberingLevel(0), number->GetNumberingLevel(0));

  // The shared level outlives the list it came from.
  number.reset();
  EXPECT_EQ(copy->GetNumberingLevel(0)->GetLevelText(), u"%1.");

  const TkwDocumentMediator empty(nullptr);
  EXPECT_EQ(copy->Clone(empty)->GetLinkedStyle(), nullptr);
}

}  // namespace
}  // namespace kw
