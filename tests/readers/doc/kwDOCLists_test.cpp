// List definitions, overrides and list labels of Word 97-2003 files: records read from table-stream bytes,
// labels built from them, and the corpus lists against antiword.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "CorpusTestUtil.h"
#include "DocTestUtil.h"
#include "kwDOCLists.h"
#include "kwWordDOMLayoutTags.h"
#include "kwWordDOMMediator.h"
#include "kwWordDOMParagraphs.h"
#include "kwWordDOMProperties.h"
#include "kwWordDOMStyleResolver.h"
#include "kwWordDOMStyles.h"
#include "kwvDOCParser.h"

namespace kw::readers {
namespace {

using namespace std::string_literals;
using Bytes = std::vector<std::uint8_t>;

void Put(Bytes& out, std::uint64_t value, int size) {
  for (int i = 0; i < size; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

struct TLevelSpec {
  std::int64_t Start = 1;
  int Nfc = 0;
  std::u16string Text;
  int LeftIndentTwips = -1;  // written as a paragraph modifier when set
  int HalfPoints = -1;       // written as a character modifier when set
  int Jc = 0;
};

Bytes Level(const TLevelSpec& spec) {
  Bytes papx, chpx, out;
  if (spec.LeftIndentTwips >= 0) {
    Put(papx, 0x840F, 2);
    Put(papx, static_cast<std::uint64_t>(spec.LeftIndentTwips), 2);
  }
  if (spec.HalfPoints >= 0) {
    Put(chpx, 0x4A43, 2);
    Put(chpx, static_cast<std::uint64_t>(spec.HalfPoints), 2);
  }
  Put(out, static_cast<std::uint64_t>(spec.Start), 4);
  Put(out, static_cast<std::uint64_t>(spec.Nfc), 1);
  Put(out, static_cast<std::uint64_t>(spec.Jc), 1);
  // rgbxchNums: the 1-based positions of the placeholders.
  int found = 0;
  for (std::size_t i = 0; i < spec.Text.size() && found < 9; ++i)
    if (spec.Text[i] < 9) {
      Put(out, i + 1, 1);
      ++found;
    }
  for (; found < 9; ++found) Put(out, 0, 1);
  Put(out, 0, 1);  // ixchFollow
  Put(out, 0, 4);  // dxaIndentSav
  Put(out, 0, 4);
  Put(out, chpx.size(), 1);
  Put(out, papx.size(), 1);
  Put(out, 0, 1);
  Put(out, 0, 1);
  out.insert(out.end(), papx.begin(), papx.end());
  out.insert(out.end(), chpx.begin(), chpx.end());
  Put(out, spec.Text.size(), 2);
  for (const char16_t c : spec.Text) Put(out, c, 2);
  return out;
}

void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

Bytes Definition(std::uint32_t lsid, bool simple) {
  Bytes out;
  Put(out, lsid, 4);
  Put(out, 0, 4);
  for (int i = 0; i < 9; ++i) Put(out, 0x0FFF, 2);
  Put(out, simple ? 1 : 0, 1);
  Put(out, 0, 1);
  return out;
}

Bytes Override(std::uint32_t lsid, int levelOverrides) {
  Bytes out;
  Put(out, lsid, 4);
  Put(out, 0, 8);
  Put(out, static_cast<std::uint64_t>(levelOverrides), 1);
  Put(out, 0, 3);
  return out;
}

// Nine levels "%1." ... in decimal, except where `specs` gives one.
Bytes NineLevels(std::vector<TLevelSpec> specs = {}) {
  Bytes out;
  for (int k = 0; k < 9; ++k) {
    TLevelSpec spec;
    spec.Text = {static_cast<char16_t>(k), u'.'};
    if (static_cast<std::size_t>(k) < specs.size()) spec = specs[static_cast<std::size_t>(k)];
    Append(out, Level(spec));
  }
  return out;
}

TEST(TkwDOCListsTest, NumberTexts) {
  struct TCase {
    std::int64_t N;
    int Nfc;
    const char16_t* Text;
  } const cases[] = {
      {4, 3, u"D"},  {28, 4, u"bb"},    {4, 1, u"IV"}, {0, 1, u"N"},       {9, 2, u"ix"},
      {7, 0, u"7"},  {12, 6, u"Twelve"}, {0, 3, u""},   {7, 22, u"7"},      // unknown formats are decimal
      {7, 255, u""},  // no number
  };
  for (const TCase& c : cases)
    EXPECT_EQ(GetListNumberText(c.N, c.Nfc), c.Text) << "n=" << c.N << " nfc=" << c.Nfc;
}

TEST(TkwDOCListsTest, ReadsDefinitionsLevelsAndOverrides) {
  TkwDOCHelperFunctions functions;
  Bytes table(5, 0xEE);  // other data before the lists
  const auto fcLst = static_cast<std::int64_t>(table.size());
  Put(table, 2, 2);
  Append(table, Definition(0x11, true));
  Append(table, Definition(0x22, false));
  const std::int64_t lcbLst = static_cast<std::int64_t>(table.size()) - fcLst;
  Append(table, Level({3, 23, u"\uF0B7", 360, 20}));
  Append(table, NineLevels({{5, 4, u"\x00)"s, -1, -1, 2}}));
  Append(table, Bytes(7, 0xCC));  // data between the levels and the overrides
  const auto fcLfo = static_cast<std::int64_t>(table.size());
  Put(table, 2, 4);
  Append(table, Override(0x22, 2));
  Append(table, Override(0x11, 0));
  // Data of override 1: a formatting override of level 1, then a start-only one of level 2.
  Put(table, 0, 4);
  Put(table, 0, 4);
  Put(table, 1 | 0x20, 1);
  Put(table, 0, 3);
  Append(table, Level({1, 1, u"\x01-"s, -1, -1}));
  Put(table, 40, 4);
  Put(table, 2 | 0x10, 1);
  Put(table, 0, 3);
  Put(table, 0, 4);  // data of override 2
  const std::int64_t lcbLfo = static_cast<std::int64_t>(table.size()) - fcLfo;
  TkwBinaryReader reader(std::move(table));

  TkwPlfLst lists = ReadDocListDefinitions(reader, fcLst, lcbLst, functions, nullptr);
  ASSERT_EQ(lists.RdLstf.size(), 2u);
  EXPECT_EQ(lists.RdLstf[0].FSimpleList, 1);
  ASSERT_EQ(lists.TrailingLvl.size(), 10u);
  const TkwLVL& bullet = *lists.TrailingLvl[0];
  EXPECT_EQ(bullet.Nfc, 23);
  EXPECT_EQ(bullet.Rgtchar, u"\uF0B7");
  EXPECT_EQ(bullet.ParagraphProperties->GetLeftIndent(), 24);
  EXPECT_EQ(bullet.RunProperties->GetFontSize(), 10);
  // The second list's level 0 follows the simple list's single level.
  EXPECT_EQ(lists.TrailingLvl[1]->IStartAt, 5);
  EXPECT_EQ(lists.TrailingLvl[1]->Jc, 2);
  EXPECT_EQ(lists.TrailingLvl[1]->RgbxchNums[0], 1);

  TkwPlfLfo overrides = ReadDocListOverrides(reader, fcLfo, lcbLfo, functions, nullptr);
  ASSERT_EQ(overrides.RgLfo.size(), 2u);
  ASSERT_EQ(overrides.RgLfoData.size(), 2u);
  ASSERT_EQ(overrides.RgLfoData[0].RgLfoLvl.size(), 2u);
  EXPECT_EQ(overrides.RgLfoData[0].RgLfoLvl[0].ILvl, 1);
  ASSERT_NE(overrides.RgLfoData[0].RgLfoLvl[0].Lvl, nullptr);
  EXPECT_EQ(overrides.RgLfoData[0].RgLfoLvl[0].Lvl->Rgtchar, u"\x01-"s);
  // The level override after the level record is read in place.
  EXPECT_EQ(overrides.RgLfoData[0].RgLfoLvl[1].ILvl, 2);
  EXPECT_EQ(overrides.RgLfoData[0].RgLfoLvl[1].IStartAt, 40);

  TkwDOCListLabels labels(std::move(lists), std::move(overrides));
  EXPECT_EQ(labels.FindLevel(1, 0)->IStartAt, 5);
  EXPECT_EQ(labels.FindLevel(1, 1)->Rgtchar, u"\x01-"s);  // the override's own record
  EXPECT_EQ(labels.FindLevel(2, 0)->Nfc, 23);
  EXPECT_EQ(labels.FindLevel(2, 5)->Nfc, 23);  // a simple list has one level
  EXPECT_EQ(labels.FindLevel(0, 0), nullptr);
  EXPECT_EQ(labels.FindLevel(3, 0), nullptr);
  EXPECT_EQ(labels.FindLevel(1, 9), nullptr);
}

TEST(TkwDOCListsTest, DamagedCountsAndValuesAreBounded) {
  TkwDOCHelperFunctions functions;
  Bytes table;
  Put(table, 0xFFFF, 2);  // far more definitions than the length holds
  Append(table, Definition(7, false));
  Append(table, NineLevels({{0x7FFFFFFF, 1, u"\x00"s, -1, -1}}));
  const auto fcLfo = static_cast<std::int64_t>(table.size());
  Put(table, 0xFFFFFFFF, 4);
  Append(table, Override(7, 0));
  Put(table, 0, 4);
  const auto fcCut = static_cast<std::int64_t>(table.size());
  Put(table, 1, 2);
  Append(table, Definition(9, false));
  Append(table, Level({1, 0, u"\x00."s}));  // eight levels missing
  Bytes cut = table;
  cut.resize(cut.size() - 3);  // the one level record cut short
  TkwBinaryReader reader(std::move(table));
  TkwBinaryReader shortReader(std::move(cut));

  TkwPlfLst lists = ReadDocListDefinitions(reader, 0, 2 + 28, functions, nullptr);
  EXPECT_EQ(lists.CLst, 1);
  ASSERT_EQ(lists.TrailingLvl.size(), 9u);
  EXPECT_EQ(lists.TrailingLvl[0]->IStartAt, 32767);
  TkwPlfLfo overrides = ReadDocListOverrides(reader, fcLfo, 4 + 16 + 4, functions, nullptr);
  EXPECT_EQ(overrides.RgLfo.size(), 1u);

  // Levels missing at the end of the stream: the list keeps what was read, and asks beyond it answer null.
  TkwPlfLst partial = ReadDocListDefinitions(reader, fcCut, 2 + 28, functions, nullptr);
  EXPECT_EQ(partial.TrailingLvl.size(), 1u);
  TkwPlfLst none = ReadDocListDefinitions(shortReader, fcCut, 2 + 28, functions, nullptr);
  EXPECT_TRUE(none.TrailingLvl.empty());
  TkwPlfLfo cutOverrides;
  cutOverrides.RgLfo.push_back(TkwLFO{9, 0, 0, 0});
  cutOverrides.RgLfoData.resize(1);
  TkwDOCListLabels labels(std::move(partial), std::move(cutOverrides));
  EXPECT_NE(labels.FindLevel(1, 0), nullptr);
  EXPECT_EQ(labels.FindLevel(1, 1), nullptr);

  // Out of range: nothing is read.
  EXPECT_TRUE(ReadDocListDefinitions(reader, 1 << 20, 30, functions, nullptr).RdLstf.empty());
  EXPECT_TRUE(ReadDocListOverrides(reader, -4, 30, functions, nullptr).RgLfo.empty());
}

// Labels built over list records made in memory.
class TkwDOCListLabelsTest : public ::testing::Test {
 protected:
  TkwDocumentMediator FMediator{nullptr};

  static std::unique_ptr<TkwLVL> MakeLevel(std::int64_t start, int nfc, std::u16string text, int jc = 0) {
    auto lvl = std::make_unique<TkwLVL>();
    lvl->IStartAt = start;
    lvl->Nfc = nfc;
    lvl->Jc = jc;
    lvl->Rgtchar = std::move(text);
    return lvl;
  }

  // List 1: nine levels "%1." decimal, "%1.%2" lower letter, "%1.%2.%3" lower roman, then "%1.%3" (a skipped
  // level) and an unknown format at 4; list 2: a simple bullet list.
  TkwDOCListLabels MakeLabels() {
    TkwPlfLst lists;
    lists.RdLstf.push_back(TkwLSTF{1});
    TkwLSTF bullets{2};
    bullets.FSimpleList = 1;
    lists.RdLstf.push_back(bullets);
    lists.TrailingLvl.push_back(MakeLevel(1, 0, u"\x00."s));
    lists.TrailingLvl.push_back(MakeLevel(1, 4, u"\x00.\x01"s));
    lists.TrailingLvl.push_back(MakeLevel(1, 2, u"\x00.\x01.\x02"s));
    lists.TrailingLvl.push_back(MakeLevel(1, 0, u"\x00.\x02"s));
    lists.TrailingLvl.push_back(MakeLevel(3, 57, u"(\x04)"s, 2));
    for (int k = 5; k < 9; ++k) lists.TrailingLvl.push_back(MakeLevel(1, 0, u"x"));
    lists.TrailingLvl.push_back(MakeLevel(1, 23, u"\u2022"));
    TkwPlfLfo overrides;
    overrides.RgLfo.push_back(TkwLFO{1});
    overrides.RgLfo.push_back(TkwLFO{2});
    overrides.RgLfo.push_back(TkwLFO{1});  // the same list again: its numbering goes on
    overrides.RgLfoData.resize(3);
    return TkwDOCListLabels(std::move(lists), std::move(overrides));
  }

  // A paragraph of one run "text" naming override `numId` and `level`; its label, or "-" when it got none.
  std::string Label(TkwDOCListLabels& labels, int numId, int level, TkwParagraph** out = nullptr) {
    auto paragraph = std::make_unique<TkwParagraph>();
    paragraph->SetTag(std::make_unique<TkwparagraphTag>(paragraph.get()));
    auto properties = std::make_unique<TkwParagraphProperties>();
    properties->SetRunProperties(std::make_unique<TkwRunProperties>());
    properties->SetNumberID(numId);
    properties->SetNumberLevel(level);
    paragraph->SetParagraphProperties(std::move(properties));
    auto run = std::make_unique<TkwRun>();
    run->SetRunProperties(std::make_unique<TkwRunProperties>());
    run->Add(new TkwTextitem(u"text", run->GetRunProperties()));
    paragraph->Add(run.release());
    labels.AddListLabel(*paragraph, FMediator.GetWordStyles().GetStylePropertyUpdater(), u"Arial");
    const auto* tag = static_cast<TkwparagraphTag*>(paragraph->GetTag());
    std::string result = "-";
    if (tag->GetIsNumParagraph()) {
      const auto* label = static_cast<const TkwRun*>(paragraph->GetItem(0));
      result = UnicodeToUTF8(static_cast<const TkwTextitem*>(label->GetItem(0))->GetText());
      EXPECT_EQ(paragraph->GetCount(), 2);
    } else {
      EXPECT_EQ(paragraph->GetCount(), 1);
    }
    if (out != nullptr) {
      *out = paragraph.get();
      FKept.push_back(std::move(paragraph));
    }
    return result;
  }

  std::vector<std::unique_ptr<TkwParagraph>> FKept;
};

TEST_F(TkwDOCListLabelsTest, CountersAcrossLevelsAndLists) {
  TkwDOCListLabels labels = MakeLabels();
  // Each placeholder is formatted by its own level: "1.a", not "a.a".
  const std::pair<int, int> walk[] = {{1, 0}, {1, 0}, {1, 1}, {1, 1}, {1, 2}, {1, 0}, {1, 1},
                                      {1, 3}, {2, 0}, {2, 4}, {3, 0}, {1, 0}, {1, 4}};
  const char* const expected[] = {"1.", "2.", "2.a", "2.b", "2.b.i", "3.", "3.a",
                                  "3.i", "\u2022", "\u2022", "4.", "5.", "(3)"};
  std::vector<std::string> got;
  for (const auto& [numId, level] : walk) got.push_back(Label(labels, numId, level));
  EXPECT_EQ(got, std::vector<std::string>(std::begin(expected), std::end(expected)));
}

// Headings numbered through several overrides of one list, as Word stores them: the overrides share the list's
// counters, and a start-at override restarts its level the first time its override numbers at that level.
TEST_F(TkwDOCListLabelsTest, OverridesShareTheirListsCounters) {
  TkwPlfLst lists;
  lists.RdLstf.push_back(TkwLSTF{7});
  lists.TrailingLvl.push_back(MakeLevel(1, 0, u"\x00"s));
  lists.TrailingLvl.push_back(MakeLevel(1, 0, u"\x00.\x01"s));
  for (int k = 2; k < 9; ++k) lists.TrailingLvl.push_back(MakeLevel(1, 0, u"x"));
  TkwPlfLfo overrides;
  for (int i = 0; i < 3; ++i) overrides.RgLfo.push_back(TkwLFO{7});
  overrides.RgLfoData.resize(3);
  const auto startAt = [](int level, std::int64_t start) {
    TkwLFOLVL lfolvl;
    lfolvl.ILvl = level;
    lfolvl.FStartAt = 1;
    lfolvl.IStartAt = start;
    return lfolvl;
  };
  overrides.RgLfoData[1].RgLfoLvl.push_back(startAt(1, 1));
  overrides.RgLfoData[2].RgLfoLvl.push_back(startAt(0, 10));
  TkwDOCListLabels labels(std::move(lists), std::move(overrides));
  const std::pair<int, int> walk[] = {{1, 0}, {1, 0}, {2, 1}, {2, 1}, {1, 0}, {2, 1}, {3, 0}, {3, 1}, {1, 0}, {3, 0}};
  const char* const expected[] = {"1", "2", "2.1", "2.2", "3", "3.1", "10", "10.1", "11", "12"};
  std::vector<std::string> got;
  for (const auto& [numId, level] : walk) got.push_back(Label(labels, numId, level));
  EXPECT_EQ(got, std::vector<std::string>(std::begin(expected), std::end(expected)));
}

TEST_F(TkwDOCListLabelsTest, ParagraphsOutsideTheListsAreLeftAlone) {
  TkwDOCListLabels labels = MakeLabels();
  EXPECT_EQ(Label(labels, 0, 0), "-");
  EXPECT_EQ(Label(labels, 4, 0), "-");   // beyond the overrides
  EXPECT_EQ(Label(labels, 1, -1), "-");  // no level
  EXPECT_EQ(Label(labels, 1, 9), "-");
  EXPECT_EQ(Label(labels, 3000, 0), "-");
  EXPECT_EQ(Label(labels, 3, 0), "1.");  // the last override
  TkwDOCListLabels empty;
  EXPECT_EQ(Label(empty, 1, 0), "-");
}

TEST_F(TkwDOCListLabelsTest, LevelFormattingAndAlignment) {
  TkwDOCListLabels labels = MakeLabels();
  TkwParagraph* paragraph = nullptr;
  EXPECT_EQ(Label(labels, 1, 4, &paragraph), "(3)");
  EXPECT_EQ(static_cast<TkwparagraphTag*>(paragraph->GetTag())->GetNumberAlignment(), TkwHAlignment::haRight);
  const auto* label = static_cast<const TkwRun*>(paragraph->GetItem(0));
  EXPECT_EQ(label->GetRunProperties()->GetFontName(), u"Arial");
}

// The level's indents go over the style's and under those the paragraph states itself, negative ones too.
TEST_F(TkwDOCListLabelsTest, ParagraphIndentsGoOverTheLevels) {
  struct Case {
    const char* Name;
    int OwnLeft, OwnFirst;  // kUnset: the paragraph does not state it
    int Left, First, Right;
  };
  const Case cases[] = {
      {"level over style", kUnset, kUnset, 48, -24, 7},
      {"own left", 96, kUnset, 96, -24, 7},
      {"own left and first line", 30, -30, 30, -30, 7},
      {"own negative left", -12, 0, -12, 0, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TkwPlfLst lists;
    lists.RdLstf.push_back(TkwLSTF{1});
    for (int k = 0; k < 9; ++k) {
      lists.TrailingLvl.push_back(MakeLevel(1, 0, u"\x00."s));
      lists.TrailingLvl.back()->ParagraphProperties->SetLeftIndent(48);
      lists.TrailingLvl.back()->ParagraphProperties->SetFirstLineIndent(-24);
    }
    TkwPlfLfo overrides;
    overrides.RgLfo.push_back(TkwLFO{1});
    overrides.RgLfoData.resize(1);
    TkwDOCListLabels labels(std::move(lists), std::move(overrides));

    TkwParagraph paragraph;
    paragraph.SetTag(std::make_unique<TkwparagraphTag>(&paragraph));
    auto properties = std::make_unique<TkwParagraphProperties>();
    properties->SetNumberID(1);
    properties->SetNumberLevel(0);
    // As the style and then the paragraph's own formatting left them.
    properties->SetLeftIndent(c.OwnLeft != kUnset ? c.OwnLeft : 10);
    properties->SetFirstLineIndent(c.OwnFirst != kUnset ? c.OwnFirst : 5);
    properties->SetRightIndent(7);
    paragraph.SetParagraphProperties(std::move(properties));
    auto run = std::make_unique<TkwRun>();
    run->Add(new TkwTextitem(u"text", run->GetRunProperties()));
    paragraph.Add(run.release());
    TkwParagraphProperties own;
    own.SetLeftIndent(c.OwnLeft);
    own.SetFirstLineIndent(c.OwnFirst);
    labels.AddListLabel(paragraph, FMediator.GetWordStyles().GetStylePropertyUpdater(), u"Arial", &own);

    const TkwParagraphProperties& result = *paragraph.GetParagraphProperties();
    EXPECT_EQ(result.GetLeftIndent(), c.Left);
    EXPECT_EQ(result.GetFirstLineIndent(), c.First);
    EXPECT_EQ(result.GetRightIndent(), c.Right);
    EXPECT_EQ(paragraph.GetCount(), 2);
  }
}

// Each paragraph of a file's body as "LABEL TEXT", or " TEXT" when it has no label.
std::vector<std::string> Labels(const std::filesystem::path& path) {
  test::TOpenedDoc doc;
  doc.Package = std::make_unique<TkwDOCPackage>(path.string(), u"");
  doc.Parser = std::make_unique<TkwDOCParser>(*doc.Package, doc.Mediator);
  ObjectList<TkwStyle> styles = doc.Parser->GetStylesParser()->GetEnumerator();
  while (!styles.IsEmpty()) doc.Mediator.GetWordStyles().Add(styles.Extract(0));
  doc.Main().Initialize();
  ObjectList<TkwDocItem> items = doc.Main().GetEnumerator();
  std::vector<std::string> result;
  for (int i = 0; i < items.GetCount(); ++i) {
    const auto* paragraph = dynamic_cast<const TkwParagraph*>(items[i]);
    if (paragraph == nullptr) continue;
    const auto* tag = dynamic_cast<const TkwparagraphTag*>(paragraph->GetTag());
    std::string label, text;
    for (int k = 0; k < paragraph->GetCount(); ++k) {
      const auto* run = dynamic_cast<const TkwRun*>(paragraph->GetItem(k));
      for (int j = 0; run != nullptr && j < run->GetCount(); ++j)
        if (const auto* item = dynamic_cast<const TkwTextitem*>(run->GetItem(j)))
          (k == 0 && tag != nullptr && tag->GetIsNumParagraph() ? label : text) += UnicodeToUTF8(item->GetText());
    }
    result.push_back(label + " " + text);
  }
  return result;
}

// Lists written by the office suite from a DOCX whose numbering gives the expected labels.
TEST(TkwDOCListsFixtureTest, LabelsOfTheOfficeSuitesLists) {
  const std::filesystem::path dir = std::filesystem::path(KW_TEST_DATA_DIR) / "readers";
  std::vector<std::string> expected;
  std::ifstream in(dir / "lists.expected");
  for (std::string line; std::getline(in, line);) expected.push_back(line);
  std::vector<std::string> got = Labels(dir / "lists.doc");
  ASSERT_FALSE(got.empty());
  got.erase(got.begin());  // the heading
  EXPECT_EQ(got, expected);
}

// The labels of the corpus lists: the numbers against the office suite's page text (antiword prints only
// a paragraph's own level), the bullets by count against antiword.
TEST(TkwDOCListsCorpusTest, LabelsAgreeWithTheReferences) {
  KW_SKIP_WITHOUT_CORPUS();
  int status = 0;
  test::RunCommand("command -v antiword >/dev/null 2>&1", status);
  if (status != 0) GTEST_SKIP() << "antiword is not installed";
  for (const char* name : {"Lists.doc", "simple-list.doc"}) {
    const std::filesystem::path path = std::filesystem::path(KW_CORPUS_DIR) / "doc" / name;
    const std::regex numbered(R"(^\s*((\d+\.)+))");
    std::smatch match;
    std::vector<std::string> expectedNumbers;
    std::ifstream reference(std::filesystem::path(KW_TEST_DATA_DIR) / "word" / "refs" / "corpus" / "doc" /
                            (std::string(name) + ".ref"));
    for (std::string line; std::getline(reference, line);)
      if (std::regex_search(line, match, numbered)) expectedNumbers.push_back(match[1]);
    int expectedBullets = 0;
    std::istringstream lines(test::RunCommand("antiword -w 0 '" + path.string() + "'", status));
    ASSERT_EQ(status, 0) << name;
    for (std::string line; std::getline(lines, line);) {
      const std::size_t first = line.find_first_not_of(' ');
      if (first != std::string::npos && static_cast<unsigned char>(line[first]) >= 0x80) ++expectedBullets;
    }

    std::vector<std::string> numbers;
    int bullets = 0;
    for (const std::string& label : Labels(path)) {
      if (label[0] == ' ') continue;
      if (static_cast<unsigned char>(label[0]) < 0x80)
        numbers.push_back(label.substr(0, label.find(' ')));
      else
        ++bullets;
    }
    EXPECT_EQ(numbers, expectedNumbers) << name;
    EXPECT_EQ(bullets, expectedBullets) << name;
  }
}

}  // namespace
}  // namespace kw::readers
