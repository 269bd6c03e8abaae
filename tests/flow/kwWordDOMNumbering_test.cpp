#include "kwWordDOMNumbering.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "kwWordDOMLayoutTags.h"
#include "kwWordDOMMediator.h"
#include "kwWordDOMParagraphs.h"
#include "kwWordDOMStyleResolver.h"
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

TEST(FlowModelNumbering, CountersKeyOnListAndLevel) {
  TkwNumberStateManager states;
  EXPECT_FALSE(states.LevelAlreadyExists(1, 0));
  EXPECT_EQ(states.GetLevelCurrentVal(1, 0), -1);
  EXPECT_EQ(states.GetLevelStartVal(1, 0), -1);
  states.UpdateLevelCurrentVal(1, 0, 9);  // no counter yet: nothing
  EXPECT_FALSE(states.LevelAlreadyExists(1, 0));

  // Lists 1 and 11 with levels 12 and 2 keep apart, as do lists 3 and 30 with levels 0 and 3.
  states.UpdateLevelCurrentVal(1, 12, 1, 5);
  states.UpdateLevelCurrentVal(11, 2, 1, 8);
  states.UpdateLevelCurrentVal(3, 0, 1, 1);
  states.UpdateLevelCurrentVal(30, 3, 4, 4);
  EXPECT_EQ(states.GetLevelCurrentVal(1, 12), 5);
  EXPECT_EQ(states.GetLevelCurrentVal(11, 2), 8);
  EXPECT_EQ(states.GetLevelCurrentVal(3, 0), 1);
  EXPECT_EQ(states.GetLevelStartVal(30, 3), 4);

  states.UpdateLevelCurrentVal(1, 12, 6);
  states.UpdateLevelCurrentVal(1, 12, 99, 7);  // an existing counter keeps its start
  EXPECT_EQ(states.GetLevelCurrentVal(1, 12), 7);
  EXPECT_EQ(states.GetLevelStartVal(1, 12), 1);

  // Restarting touches only the list's counters in the range, the widest range included.
  states.UpdateLevelCurrentVal(1, 3, 2, 6);
  states.UpdateLevelCurrentVal(1, INT_MIN, INT_MIN, 0);
  states.RestartLevels(1, 1, INT_MAX);
  EXPECT_EQ(states.GetLevelCurrentVal(1, 3), 1);
  EXPECT_EQ(states.GetLevelCurrentVal(1, 12), 0);
  EXPECT_EQ(states.GetLevelCurrentVal(1, INT_MIN), 0);
  EXPECT_EQ(states.GetLevelCurrentVal(11, 2), 8);
  states.RestartLevels(1, INT_MIN, INT_MIN);
  EXPECT_EQ(states.GetLevelCurrentVal(1, INT_MIN), INT_MIN);

  states.ResetNumberStates();
  EXPECT_TRUE(states.GetNumberState().empty());
}

TEST(FlowModelNumbering, LabelStrings) {
  struct Case {
    TkwNumFmt format;
    int value;
    const char16_t* label;
  };
  const Case cases[] = {
      {TkwNumFmt::nfDecimal, 7, u"7"},
      {TkwNumFmt::nfDecimal, -3, u"-3"},
      {TkwNumFmt::nfLowerLetter, 1, u"a"},
      {TkwNumFmt::nfUpperLetter, 26, u"Z"},
      {TkwNumFmt::nfUpperLetter, 27, u"AA"},
      {TkwNumFmt::nfUpperLetter, 28, u"BB"},
      {TkwNumFmt::nfLowerRoman, 1, u"i"},
      {TkwNumFmt::nfUpperRoman, 14, u"XIV"},
      {TkwNumFmt::nfCardinalText, 21, u"Twenty-one"},
      // Past the limit every format writes digits: no million-letter labels.
      {TkwNumFmt::nfUpperRoman, 32768, u"32768"},
      {TkwNumFmt::nfLowerLetter, INT_MAX, u"2147483647"},
      {TkwNumFmt::nfCardinalText, 40000, u"40000"},
  };
  for (const Case& c : cases) EXPECT_EQ(NumberLabel(c.format, c.value), c.label) << static_cast<int>(c.format);
  EXPECT_EQ(NumberLabel(TkwNumFmt::nfUpperRoman, 32767).size(), 40u);  // 32 M, then DCCLXVII
}

// A level of the given format and pattern whose index is its level value.
std::shared_ptr<TkwNumberLevel> FormatLevel(int index, TkwNumFmt format, const UnicodeString& text, int start = 1) {
  auto level = Level(index, text);
  level->SetNumberFormat(format);
  level->SetStartValue(start);
  return level;
}

// Lists, paragraphs and the resolver of one document.
class ListNumbering : public ::testing::Test {
 protected:
  TkwDocumentMediator FMediator{nullptr};
  TkwWordStyles& FSheet = FMediator.GetWordStyles();
  TkwStylePropertyUpdater& FResolver = FSheet.GetStylePropertyUpdater();
  std::vector<std::unique_ptr<TkwParagraph>> FParagraphs;

  TkwNumber& Abstract(int id) {
    auto number = std::make_unique<TkwNumber>(id);
    return *FMediator.GetAbstractNumbers().emplace(id, std::move(number)).first->second;
  }
  TkwNumber& Concrete(int id, int abstractId) {
    auto number = std::make_unique<TkwNumber>(id);
    number->SetNumberType(TkwNumType::ntConcrete);
    number->SetDependentID(abstractId);
    return *FMediator.GetConcreteNumbers().emplace(id, std::move(number)).first->second;
  }
  // Abstract list id and concrete list id, levels from the patterns in one format.
  TkwNumber& List(int id, TkwNumFmt format, std::initializer_list<const char16_t*> patterns, int start = 1) {
    TkwNumber& abstract = Abstract(100 + id);
    int index = 0;
    for (const char16_t* pattern : patterns) {
      abstract.AddNumberingLevel(index, FormatLevel(index, format, pattern, start));
      ++index;
    }
    return Concrete(id, 100 + id);
  }
  TkwParagraph& Paragraph(const UnicodeString& text, int numId = -1, int level = -1, const UnicodeString& style = {}) {
    auto paragraph = std::make_unique<TkwParagraph>();
    paragraph->GetParagraphProperties()->SetNumberID(numId);
    paragraph->GetParagraphProperties()->SetNumberLevel(level);
    paragraph->GetParagraphProperties()->SetStyleID(style);
    if (!text.empty()) {
      auto* run = new TkwRun();
      run->Add(new TkwTextitem(text, run->GetRunProperties()));
      paragraph->Add(run);
    }
    FParagraphs.push_back(std::move(paragraph));
    return *FParagraphs.back();
  }
  void Resolve(TkwParagraph& paragraph) {
    FResolver.ApplyStyleHierarchy(paragraph, FMediator, nullptr, nullptr, nullptr);
  }
  static const TkwparagraphTag& Tag(const TkwParagraph& paragraph) {
    return dynamic_cast<const TkwparagraphTag&>(*paragraph.GetTag());
  }
  // The label text; "-" when the paragraph got no label run.
  static std::u16string Label(const TkwParagraph& paragraph) {
    if (!Tag(paragraph).GetIsNumRunAdded()) return u"-";
    const auto& run = dynamic_cast<const TkwRun&>(*paragraph.GetItem(0));
    return dynamic_cast<const TkwTextitem&>(*run.GetItem(0)).GetText();
  }
  // Resolves one paragraph per (list, level) in order and answers their labels.
  std::vector<std::u16string> Labels(std::initializer_list<std::pair<int, int>> numbering) {
    std::vector<std::u16string> labels;
    for (const auto& [numId, level] : numbering) {
      TkwParagraph& paragraph = Paragraph(u"text", numId, level);
      Resolve(paragraph);
      labels.push_back(Label(paragraph));
    }
    return labels;
  }
  using L = std::vector<std::u16string>;
};

TEST_F(ListNumbering, LabelSequences) {
  List(1, TkwNumFmt::nfDecimal, {u"%1.", u"%1.%2."});
  EXPECT_EQ(Labels({{1, 0}, {1, 0}, {1, 0}}), (L{u"1.", u"2.", u"3."}));
  // Deeper levels restart when an outer level comes back.
  EXPECT_EQ(Labels({{1, 1}, {1, 1}, {1, 0}, {1, 1}}), (L{u"3.1.", u"3.2.", u"4.", u"4.1."}));

  List(2, TkwNumFmt::nfUpperRoman, {u"%1)", u"(%2)"});
  FMediator.GetAbstractNumbers().at(102)->GetNumberingLevel(1)->SetNumberFormat(TkwNumFmt::nfLowerLetter);
  FMediator.GetAbstractNumbers().at(102)->GetNumberingLevel(1)->SetLevelText(u"%1.%2");
  // Outer levels are written in digits whatever their own format; two lists keep their own counters.
  EXPECT_EQ(Labels({{2, 0}, {1, 0}, {2, 1}, {2, 0}, {1, 0}, {2, 1}}), (L{u"I)", u"5.", u"1.a", u"II)", u"6.", u"2.a"}));

  List(3, TkwNumFmt::nfUpperLetter, {u"%1"}, 25);
  EXPECT_EQ(Labels({{3, 0}, {3, 0}, {3, 0}, {3, 0}}), (L{u"Y", u"Z", u"AA", u"BB"}));

  List(4, TkwNumFmt::nfBullet, {u"\u2022"});
  EXPECT_EQ(Labels({{4, 0}, {4, 0}}), (L{u"\u2022", u"\u2022"}));
  EXPECT_FALSE(FResolver.GetStateManager().LevelAlreadyExists(4, 0));  // bullets count nothing

  List(5, TkwNumFmt::nfDecimal, {u"%1-%1", u"%2%%%s%x%"});
  // A pattern naming its own level twice gives no text; "%" without digits goes with the character after it.
  EXPECT_EQ(Labels({{5, 0}, {5, 1}}), (L{u"", u"1"}));

  // A list missing from the document, a level missing from the list: numbered, without a label.
  EXPECT_EQ(Labels({{9, 0}, {1, 7}}), (L{u"-", u"-"}));
}

TEST_F(ListNumbering, LabelsStayBoundedAndCountersDoNotOverflow) {
  List(1, TkwNumFmt::nfUpperLetter, {u"%1."}, INT_MAX);
  List(2, TkwNumFmt::nfDecimal, {u"%1.", u"%1.%2"}, INT_MAX);
  EXPECT_EQ(Labels({{1, 0}, {1, 0}, {2, 1}, {2, 0}}),
            (L{u"2147483647.", u"2147483647.", u"2147483647.2147483647", u"2147483647."}));
}

TEST_F(ListNumbering, PatternTextNeverReachesAFormatter) {
  List(1, TkwNumFmt::nfDecimal, {u"%s%n%1%d%%"});
  const TkwNumber& list = *FMediator.GetConcreteNumbers().at(1);
  EXPECT_EQ(FResolver.GetPlaceHolderText(u"%s%n%1%d%%", 1, 0, list, FMediator), u"%s");
  // References past the own level vanish, as do huge ones; a trailing "%" is dropped.
  EXPECT_EQ(FResolver.GetPlaceHolderText(u"a%2b%99999999999999999999c%", 1, 0, list, FMediator), u"abc");
  // An outer level without a counter shows its start value, one missing everywhere 0.
  EXPECT_EQ(FResolver.GetPlaceHolderText(u"%1.%2.%3", 1, 2, list, FMediator), u"1.0.%s");
  EXPECT_EQ(Labels({{1, 0}}), (L{u"1"}));
}

TEST_F(ListNumbering, LabelRunFormattingAndLevelIndents) {
  TkwStyle* indentStyle = FSheet.Add(std::make_unique<TkwStyle>(u"ListIndent"));
  indentStyle->SetParagraphProperties(std::make_unique<TkwParagraphProperties>());
  indentStyle->GetParagraphProperties()->SetRightIndent(12);
  List(1, TkwNumFmt::nfDecimal, {u"%1."});
  TkwNumberLevel& level = *FMediator.GetAbstractNumbers().at(101)->GetNumberingLevel(0);
  level.SetHAlignment(TkwHAlignment::haRight);
  level.SetParagraphProperties(std::make_unique<TkwParagraphProperties>());
  level.GetParagraphProperties()->SetLeftIndent(48);
  level.GetParagraphProperties()->SetHanging(24);
  level.GetParagraphProperties()->SetStyleID(u"ListIndent");
  level.SetRunProperties(std::make_unique<TkwRunProperties>());
  level.GetRunProperties()->SetFontName(u"Symbol");

  TkwParagraph& paragraph = Paragraph(u"text", 1, 0);
  paragraph.GetParagraphProperties()->SetHanging(10);  // direct formatting comes after the level
  paragraph.GetParagraphProperties()->GetRunProperties()->SetFontSize(14);
  TkwExplicitlySetValues marks;
  marks.Include(kExplicitFontSize);
  paragraph.GetParagraphProperties()->GetRunProperties()->SetExplicitlySetVal(marks);
  Resolve(paragraph);

  const TkwParagraphProperties& resolved = *paragraph.GetFinalParagraphProperties();
  EXPECT_EQ(resolved.GetLeftIndent(), 48);
  EXPECT_EQ(resolved.GetRightIndent(), 12);
  EXPECT_EQ(resolved.GetHanging(), 10);
  EXPECT_EQ(Tag(paragraph).GetNumberAlignment(), TkwHAlignment::haRight);
  ASSERT_EQ(paragraph.GetCount(), 2);
  const auto& label = dynamic_cast<const TkwRun&>(*paragraph.GetItem(0));
  const TkwRunProperties* labelProperties = label.GetFinalRunProperties();
  EXPECT_EQ(labelProperties, label.GetRunProperties());
  EXPECT_EQ(labelProperties->GetFontName(), u"Symbol");
  EXPECT_EQ(labelProperties->GetFontSize(), 14);
  ASSERT_NE(labelProperties->GetFont(), nullptr);
  EXPECT_EQ(labelProperties->GetFont()->Name, u"Symbol");
  const auto& item = dynamic_cast<const TkwTextitem&>(*label.GetItem(0));
  EXPECT_EQ(item.GetRunProperties(), labelProperties);
  EXPECT_NE(dynamic_cast<const TkwTextItemTag*>(item.GetTag()), nullptr);
  // The paragraph's own run is resolved, not the label; the mark's size formats the label, not the run.
  const auto& own = dynamic_cast<const TkwRun&>(*paragraph.GetItem(1));
  EXPECT_NE(own.GetFinalRunProperties(), own.GetRunProperties());
  EXPECT_EQ(own.GetFinalRunProperties()->GetFontSize(), 10);
  EXPECT_EQ(level.GetLevelPlaceHolder(), u"%s.");
}

TEST_F(ListNumbering, ResolvingAgainReplacesTheLabel) {
  List(1, TkwNumFmt::nfDecimal, {u"%1."});
  TkwParagraph& paragraph = Paragraph(u"text", 1, 0);
  Resolve(paragraph);
  Resolve(paragraph);
  ASSERT_EQ(paragraph.GetCount(), 2);
  EXPECT_EQ(Label(paragraph), u"2.");

  // Numbering taken away: the label goes, the paragraph's own run stays through further resolutions.
  paragraph.GetParagraphProperties()->SetNumberID(-1);
  Resolve(paragraph);
  Resolve(paragraph);
  ASSERT_EQ(paragraph.GetCount(), 1);
  EXPECT_FALSE(Tag(paragraph).GetIsNumParagraph());
  const auto& own = dynamic_cast<const TkwRun&>(*paragraph.GetItem(0));
  EXPECT_EQ(dynamic_cast<const TkwTextitem&>(*own.GetItem(0)).GetText(), u"text");

  // A numbered paragraph without children stays without label and does not count.
  TkwParagraph& empty = Paragraph({}, 1, 0);
  Resolve(empty);
  EXPECT_EQ(empty.GetCount(), 0);
  EXPECT_FALSE(Tag(empty).GetIsNumParagraph());
  EXPECT_EQ(Labels({{1, 0}}), (L{u"3."}));
}

TEST_F(ListNumbering, LevelNotFoundLeavesTheFirstRunResolved) {
  List(1, TkwNumFmt::nfDecimal, {u"%1."});
  TkwParagraph& paragraph = Paragraph(u"text", 1, 4);
  Resolve(paragraph);
  Resolve(paragraph);
  EXPECT_TRUE(Tag(paragraph).GetIsNumParagraph());
  EXPECT_FALSE(Tag(paragraph).GetIsNumRunAdded());
  ASSERT_EQ(paragraph.GetCount(), 1);
  const auto& own = dynamic_cast<const TkwRun&>(*paragraph.GetItem(0));
  EXPECT_NE(own.GetFinalRunProperties(), own.GetRunProperties());
  EXPECT_EQ(own.GetFinalRunProperties()->GetFontSize(), 10);
}

TEST_F(ListNumbering, NumberedThroughTheParagraphStyle) {
  auto style = std::make_unique<TkwStyle>(u"ListPara");
  style->SetParagraphProperties(std::make_unique<TkwParagraphProperties>());
  style->GetParagraphProperties()->SetNumberID(1);
  FSheet.Add(std::move(style));
  List(1, TkwNumFmt::nfLowerRoman, {u"%1.", u"%2)"});
  FMediator.GetAbstractNumbers().at(101)->GetNumberingLevel(1)->SetStyleID(u"ListPara");
  TkwParagraph& first = Paragraph(u"x", -1, -1, u"ListPara");
  TkwParagraph& second = Paragraph(u"y", -1, -1, u"ListPara");
  Resolve(first);
  Resolve(second);
  EXPECT_EQ(Label(first), u"i)");
  EXPECT_EQ(Label(second), u"ii)");

  // A level of the concrete list naming the style comes first; a missing abstract definition still leaves
  // the paragraph its own formatting.
  auto override = FormatLevel(0, TkwNumFmt::nfDecimal, u"<%1>");
  override->SetStyleID(u"ListPara");
  Concrete(2, 999).AddNumberingLevel(0, override);
  FSheet.GetStyle(u"ListPara")->GetParagraphProperties()->SetNumberID(2);
  TkwParagraph& third = Paragraph(u"z", -1, -1, u"ListPara");
  third.GetParagraphProperties()->SetLeftIndent(30);
  Resolve(third);
  EXPECT_EQ(Label(third), u"<1>");
  EXPECT_EQ(third.GetFinalParagraphProperties()->GetLeftIndent(), 30);
}

TEST_F(ListNumbering, LinkedStylesThatLoopEnd) {
  // Abstract 101 stands for the numbering style whose list is 1, which depends on 101 again.
  auto numberingStyle = std::make_unique<TkwStyle>(u"OutlineList");
  numberingStyle->SetStyleType(TkwStyleType::stNumbering);
  numberingStyle->SetParagraphProperties(std::make_unique<TkwParagraphProperties>());
  numberingStyle->GetParagraphProperties()->SetNumberID(1);
  TkwStyle* linked = FSheet.Add(std::move(numberingStyle));
  List(1, TkwNumFmt::nfDecimal, {u"%1."});
  FMediator.GetAbstractNumbers().at(101)->SetLinkedStyle(linked);
  // List 2 uses the numbering style: its levels come from list 1.
  Abstract(102).SetLinkedStyle(linked);
  Concrete(2, 102);

  const TkwNumber& list = *FMediator.GetConcreteNumbers().at(2);
  EXPECT_EQ(FResolver.GetNumberLevel(list, 0, FMediator), FMediator.GetAbstractNumbers().at(101)->GetNumberingLevel(0));
  EXPECT_EQ(FResolver.GetNumberLevel(list, 3, FMediator), nullptr);
  EXPECT_EQ(FResolver.GetNumberLevel(*FMediator.GetConcreteNumbers().at(1), 3, FMediator), nullptr);
  // Looking for a missing level takes nothing away.
  EXPECT_NE(FMediator.GetAbstractNumbers().at(101)->GetNumberingLevel(0), nullptr);
  EXPECT_EQ(Labels({{2, 0}, {2, 3}, {2, 0}}), (L{u"1.", u"-", u"2."}));
}

// The lists and paragraphs of scripts/flow_oracle.py list_numbering, built through the harness, labelled as
// the office suite's rendering labels them.
TEST_F(ListNumbering, SameLabelsAsTheOfficeSuiteRendering) {
  std::ifstream in(std::string(KW_TEST_DATA_DIR) + "/flow/list_numbering.txt");
  ASSERT_TRUE(in) << "tests/data/flow/list_numbering.txt is missing";

  List(1, TkwNumFmt::nfDecimal, {u"%1.", u"%1.%2."});
  List(2, TkwNumFmt::nfUpperLetter, {u"%1)"}, 24);
  List(3, TkwNumFmt::nfLowerRoman, {u"%1."});
  List(4, TkwNumFmt::nfBullet, {u"\u2022"});
  List(5, TkwNumFmt::nfDecimal, {u"(%1)"});
  FMediator.GetAbstractNumbers().at(105)->GetNumberingLevel(0)->SetStyleID(u"ListStyle");
  List(6, TkwNumFmt::nfDecimal, {u"%1."});
  List(7, TkwNumFmt::nfDecimal, {u"%1]"});
  auto style = std::make_unique<TkwStyle>(u"ListStyle");
  style->SetParagraphProperties(std::make_unique<TkwParagraphProperties>());
  style->GetParagraphProperties()->SetNumberID(5);
  FSheet.Add(std::move(style));

  struct Para {
    const char* word;
    int numId;
    int level;
  };
  const Para paragraphs[] = {
      {"alpha", 1, 0}, {"beta", 1, 1},   {"gamma", 1, 1},  {"delta", 1, 0}, {"epsilon", 1, 1}, {"xone", 2, 0},
      {"xtwo", 2, 0},  {"xthree", 2, 0}, {"xfour", 2, 0},  {"rone", 3, 0},  {"rtwo", 3, 0},    {"rthree", 3, 0},
      {"rfour", 3, 0}, {"bone", 4, 0},   {"btwo", 4, 0},   {"sone", 0, 0},  {"stwo", 0, 0},    {"pone", 6, 0},
      {"qone", 7, 0},  {"ptwo", 6, 0},   {"qtwo", 7, 0},
  };
  std::string word;
  std::string label;
  for (const Para& p : paragraphs) {
    ASSERT_TRUE(std::getline(in, word, '\t') && std::getline(in, label)) << "reference ends before " << p.word;
    ASSERT_EQ(word, p.word);
    TkwParagraph& paragraph = p.numId == 0 ? Paragraph(UTF8ToUnicode(p.word), -1, -1, u"ListStyle")
                                           : Paragraph(UTF8ToUnicode(p.word), p.numId, p.level);
    Resolve(paragraph);
    EXPECT_EQ(Label(paragraph), UTF8ToUnicode(label)) << p.word;
  }
}

}  // namespace
}  // namespace kw
