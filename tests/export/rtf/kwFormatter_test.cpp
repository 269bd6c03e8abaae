// The formatter: the input list's change events, sections from bands, and pages set by the layout builder
// reflowed into sections, paragraphs and table cells.
#include "kwFormatter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Exceptions.h"
#include "ReflowTestUtil.h"
#include "ReflowTruthPage.h"

namespace kw {
namespace {

using test::TBuildStyle;
using test::TGranularity;
using test::TTruthPage;

TEST(TkwNotifyingDocItemListTest, RaisesAfterEveryChange) {
  TkwDataCollection collection;
  TkwDocItem a, b, c;
  std::string seen;
  collection.GetCollection().SetOnNotify([&](TObject* sender, TkwDocItem* item, TkwListNotification action) {
    EXPECT_EQ(sender, &collection);
    const char* name = item == &a ? "a" : item == &b ? "b" : item == &c ? "c" : "?";
    const char* kind = action == TkwListNotification::lnAdded ? "+" : action == TkwListNotification::lnExtracted ? "x" : "-";
    seen += std::string(kind) + name + std::to_string(collection.GetCollection().GetCount()) + " ";
  });
  auto& list = collection.GetCollection();
  list.Add(&a);
  list.Insert(0, &b);
  list.Add(&c);
  EXPECT_EQ(list.Extract(0), &b);
  list.Delete(0);
  EXPECT_EQ(list.Remove(&b), -1);
  list.Add(&a);
  list.Clear();
  EXPECT_EQ(seen, "+a1 +b2 +c3 xb2 -a1 +a2 -a1 -c0 ");
}

// Bands as the paragraph analyser leaves them, of columns of named paragraphs.
struct TBands {
  std::vector<std::unique_ptr<TObject>> Owned;
  std::map<const TkwDocItem*, std::string> Names;
  TkwDataCollection Collection;

  template <typename T>
  T* New() {
    auto object = std::make_unique<T>();
    T* result = object.get();
    Owned.push_back(std::move(object));
    return result;
  }

  void Band(const std::vector<std::vector<std::string>>& columns) {
    auto* band = New<TkwUnFormattedSection>();
    for (const auto& names : columns) {
      auto* column = New<TkwFormatterColumns>();
      for (const std::string& name : names) {
        auto* paragraph = New<TkwFormatterParagraph>();
        Names[paragraph] = name;
        column->GetDocItems().Add(paragraph);
      }
      band->GetColumns().Add(column);
      if (columns.size() > 1) {
        auto* word = New<TkwFormatterWordColumns>();
        word->SetWidth(100 + band->GetWordColumns().GetCount());
        word->SetSpace(columns.size() - band->GetWordColumns().GetCount() - 1);
        band->GetWordColumns().Add(word);
      }
    }
    Collection.GetCollection().Add(band);
  }

  std::string Describe(const TkwFormatterSection& section) const {
    std::string text;
    for (const TkwDocItem* item : section.GetDocItems()) {
      if (!text.empty()) text += " ";
      const auto it = Names.find(item);
      if (it != Names.end()) {
        text += it->second;
        continue;
      }
      const auto* p = dynamic_cast<const TkwFormatterParagraph*>(item);
      const bool isBreak = p != nullptr && p->GetDocItems().GetCount() == 1 &&
                           static_cast<const TkwTextElement*>(p->GetDocItems()[0])->GetTextBreak() == TkwBreakType::btColumn &&
                           static_cast<const TkwTextElement*>(p->GetDocItems()[0])->GetText().empty();
      text += isBreak ? "|" : "?";
    }
    return text;
  }
};

std::string Kind(TkwSectionType type) {
  switch (type) {
    case TkwSectionType::stNextPage: return "page";
    case TkwSectionType::stContinuous: return "cont";
    case TkwSectionType::stColumnSection: return "cols";
    default: return "other";
  }
}

std::string Describe(const TkwFormatterSection& section) {
  std::string text = Kind(section.GetSectionType());
  text += section.GetEqualWidthColumns() ? " equal " : " unequal ";
  text += std::to_string(static_cast<int>(section.GetSpaceBetweenColumns()));
  for (const TkwFormatterWordColumns* word : section.GetColumns())
    text += " " + std::to_string(static_cast<int>(word->GetWidth())) + "/" + std::to_string(static_cast<int>(word->GetSpace()));
  return text;
}

TEST(TkwFormatterTest, SectionsFromBands) {
  struct TCase {
    const char* Name;
    std::vector<std::vector<std::vector<std::string>>> Bands;
    std::vector<std::string> Sections;
    std::vector<std::string> Items;
  };
  const TCase cases[] = {
      {"one column, then two",
       {{{"a", "b"}}, {{"c"}, {"d", "e"}}},
       {"page equal 30", "cols unequal 0 100/1 101/0"},
       {"a b", "c | d e"}},
      {"three columns first", {{{"a"}, {"b"}, {"c"}}}, {"page unequal 0 100/2 101/1 102/0"}, {"a | b | c"}},
      {"one-column bands", {{{"a"}}, {{"b"}}, {{}}}, {"page equal 30", "cont equal 30", "cont equal 30"}, {"a", "b", ""}},
      {"no band", {}, {}, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBands bands;
    for (const auto& band : c.Bands) bands.Band(band);
    TkwFormatter formatter;
    formatter.BuildSections(bands.Collection);
    std::vector<std::string> sections;
    std::vector<std::string> items;
    for (const TkwDocItem* item : formatter.GetFormattedData().GetCollection()) {
      const auto& section = static_cast<const TkwFormatterSection&>(*item);
      sections.push_back(Describe(section));
      items.push_back(bands.Describe(section));
      EXPECT_FALSE(section.GetIsTitlePage());
    }
    EXPECT_EQ(sections, c.Sections);
    EXPECT_EQ(items, c.Items);
  }
}

TEST(TkwFormatterTest, BuildSectionsReadsOnlyBands) {
  TkwDataCollection collection;
  TkwFormatterParagraph paragraph;
  collection.GetCollection().Add(&paragraph);
  TkwFormatter formatter;
  EXPECT_THROW(formatter.BuildSections(collection), EInvalidCast);
}

// ---------------------------------------------------------------------------------------------------------
// Pages set by the layout builder.

const char16_t* const kText =
    u"The reflow rebuilds flowing text from positioned runs. Every run lies on one baseline, and the "
    u"analyser gathers the runs of a page into lines, from left to right, before blocks, columns and "
    u"paragraphs are found. Gaps between character boxes become blanks again where the producer left them out.";
const char16_t* const kShort =
    u"A paragraph ends where its last line stops short, where the distance to the next line grows or where "
    u"the font changes.";

// Sets a paragraph into lines no wider than `width`, the first indented by `indent`, justified but the last,
// and marks it as one paragraph of `column`; answers the baseline after it.
double Set(TTruthPage& page, std::u16string_view text, double x, double y, double width, int column,
           double indent = 18, const TBuildStyle& style = TBuildStyle{}) {
  test::TLayoutBuilder& b = page.Builder;
  std::vector<std::u16string> words;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find(u' ', start);
    if (end == std::u16string_view::npos) end = text.size();
    if (end > start) words.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  const double space = b.Advance(u" ", style);
  std::size_t first = 0;
  bool isFirst = true;
  while (first < words.size()) {
    const double room = width - (isFirst ? indent : 0);
    std::size_t last = first;
    double used = b.Advance(words[first], style);
    while (last + 1 < words.size() && used + space + b.Advance(words[last + 1], style) <= room) {
      ++last;
      used += space + b.Advance(words[last], style);
    }
    const std::vector<std::u16string> line(words.begin() + first, words.begin() + last + 1);
    const bool lastLine = last + 1 == words.size();
    const double extra = !lastLine && line.size() > 1 ? (room - used) / (line.size() - 1) : 0;
    b.Line(line, x + (isFirst ? indent : 0), y, style, extra);
    first = last + 1;
    isFirst = false;
    y += style.Size * 1.2;
  }
  page.Mark(column);
  return y;
}

const TBuildStyle kHeading{u"Arial", 16, true};

void Article(TTruthPage& p) {
  p.Builder.Line({u"Flowing", u"text", u"from", u"placed", u"runs"}, 210, 90, kHeading);
  p.Mark(0);
  double y = Set(p, kText, 72, 124, 468, 0);
  y = Set(p, kShort, 72, y + 6, 468, 0);
  Set(p, kText, 72, y + 6, 468, 0);
}

// A heading over two columns: two bands.
void HeadingOverColumns(TTruthPage& p) {
  p.Builder.Line({u"Reflow", u"of", u"positioned", u"text"}, 220, 80, kHeading);
  p.Mark(0);
  for (int column = 0; column < 2; ++column) {
    const double x = 72 + column * (210 + 48);
    double y = Set(p, kText, x, 124, 210, column);
    Set(p, kShort, x, y + 6, 210, column);
  }
}

void ThreeColumns(TTruthPage& p) {
  for (int column = 0; column < 3; ++column) {
    const double x = 72 + column * (140 + 36);
    double y = Set(p, kShort, x, 100, 140, column, 12);
    Set(p, kText, x, y + 6, 140, column, 12);
  }
}

void Grid(TTruthPage& p) {
  const std::vector<std::vector<std::u16string>> cells = {
      {u"Name"}, {u"Size"}, {u"Kind"}, {u"alpha.pdf"}, {u"12", u"kB"}, {u"paper"},
      {u"b"}, {u"3", u"MB"}, {u"scan", u"of", u"a", u"book"}, {u"report"}, {u"800", u"kB"}, {u"tables"}};
  for (std::size_t n = 0; n < cells.size(); ++n) {
    p.Builder.Line(cells[n], 72 + 130.0 * (n % 3), 100 + 45.0 * (n / 3), TBuildStyle{u"Arial", 10, false});
    p.Mark(static_cast<int>(n % 3));
  }
}

struct TPageOwner {
  explicit TPageOwner(void (*design)(TTruthPage&), TGranularity granularity = TGranularity::Word, double jitter = 0)
      : Page(granularity, jitter) {
    design(Page);
    TkwPageData& data = Page.Builder.GetPage();
    data.SetPageWidth(612);
    data.SetPageHeight(792);
    data.GetPageMargin()->SetLeft(72);
    data.GetPageMargin()->SetRight(70);
    data.GetPageMargin()->SetTop(60);
    data.GetPageMargin()->SetBottom(50);
  }
  TTruthPage Page;
  TkwPageData& Data() { return Page.Builder.GetPage(); }
};

std::vector<const TkwFormatterSection*> Sections(const TkwFormatter& formatter, int from = 0) {
  std::vector<const TkwFormatterSection*> sections;
  const auto& list = formatter.GetFormattedData().GetCollection();
  for (int i = from; i < list.GetCount(); ++i) sections.push_back(static_cast<const TkwFormatterSection*>(list[i]));
  return sections;
}

int ColumnBreaks(const TkwFormatterSection& section) {
  int breaks = 0;
  for (const TkwDocItem* item : section.GetDocItems())
    if (const auto* p = dynamic_cast<const TkwFormatterParagraph*>(item))
      breaks += p->GetDocItems().GetCount() == 1 &&
                static_cast<const TkwTextElement*>(p->GetDocItems()[0])->GetTextBreak() == TkwBreakType::btColumn;
  return breaks;
}

TEST(TkwFormatterTest, PagesGiveSectionsPerBand) {
  struct TCase {
    const char* Name;
    void (*Design)(TTruthPage&);
    std::vector<std::string> Sections;
    std::vector<int> Breaks;
  };
  const TCase cases[] = {
      // Columns share the text width left over; columns wider than the text width are scaled down to it.
      {"heading over two columns", HeadingOverColumns, {"page equal 30", "cols unequal 0 211/48 211/0"}, {0, 1}},
      {"three columns", ThreeColumns, {"page unequal 0 134/34 134/34 134/0"}, {2}},
      {"article", Article, {"page equal 30"}, {0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto page = std::make_unique<TPageOwner>(c.Design);
    TkwFormatter formatter;
    formatter.GetUnformattedData().GetCollection().Add(&page->Data());
    std::vector<std::string> sections;
    std::vector<int> breaks;
    for (const TkwFormatterSection* section : Sections(formatter)) {
      std::string text = Kind(section->GetSectionType());
      text += section->GetEqualWidthColumns() ? " equal " : " unequal ";
      text += std::to_string(static_cast<int>(section->GetSpaceBetweenColumns()));
      for (const TkwFormatterWordColumns* word : section->GetColumns())
        text += " " + std::to_string(static_cast<int>(std::lround(word->GetWidth()))) + "/" +
                std::to_string(static_cast<int>(std::lround(word->GetSpace())));
      sections.push_back(text);
      breaks.push_back(ColumnBreaks(*section));
    }
    // The margins are the sections' own copies.
    page.reset();
    for (const TkwFormatterSection* section : Sections(formatter)) {
      const TkwPageMargins& m = *section->GetPageMargin();
      EXPECT_EQ(std::vector<int>({m.GetLeft(), m.GetTop(), m.GetRight(), m.GetBottom()}),
                std::vector<int>({72, 60, 70, 50}));
      EXPECT_EQ(section->GetPageWidth(), 612);
      EXPECT_EQ(section->GetPageHeight(), 792);
    }
    EXPECT_EQ(sections, c.Sections);
    EXPECT_EQ(breaks, c.Breaks);
  }
}

TEST(TkwFormatterTest, PagesInTurn) {
  TPageOwner first(Article);
  TPageOwner second(HeadingOverColumns);
  TPageOwner third(ThreeColumns);
  TPageOwner empty([](TTruthPage&) {});
  TkwFormatter formatter;
  auto& input = formatter.GetUnformattedData().GetCollection();
  std::vector<int> counts;
  for (TPageOwner* page : {&first, &empty, &second, &third}) {
    input.Add(&page->Data());
    counts.push_back(formatter.GetFormattedData().GetCollection().GetCount());
  }
  EXPECT_EQ(counts, (std::vector<int>{1, 1, 3, 4}));
  // Each section holds the text of its own page only.
  const std::vector<TTruthPage*> owners = {&first.Page, &second.Page, &second.Page, &third.Page};
  const auto sections = Sections(formatter);
  for (std::size_t s = 0; s < sections.size(); ++s) {
    for (const TkwDocItem* item : sections[s]->GetDocItems())
      if (const auto* p = dynamic_cast<const TkwFormatterParagraph*>(item))
        for (const TkwDocItem* element : p->GetDocItems())
          if (!static_cast<const TkwTextElement*>(element)->GetText().empty())
            EXPECT_TRUE(owners[s]->Truth.contains(element)) << "section " << s;
  }
  EXPECT_EQ(sections[0]->GetSectionType(), TkwSectionType::stNextPage);
  EXPECT_EQ(sections[1]->GetSectionType(), TkwSectionType::stNextPage);
  EXPECT_EQ(sections[2]->GetSectionType(), TkwSectionType::stColumnSection);
  EXPECT_EQ(sections[3]->GetSectionType(), TkwSectionType::stNextPage);

  // Removals format nothing; neither does an addition that only brings the list back to its largest count.
  input.Remove(&third.Data());
  input.Extract(0);
  EXPECT_EQ(formatter.GetFormattedData().GetCollection().GetCount(), 4);
  EXPECT_EQ(formatter.GetCount(), 4);
  TPageOwner again(Article);
  input.Add(&again.Data());
  EXPECT_EQ(formatter.GetFormattedData().GetCollection().GetCount(), 4);
  TPageOwner more(Article);
  input.Add(&more.Data());
  input.Add(&first.Data());
  EXPECT_EQ(formatter.GetFormattedData().GetCollection().GetCount(), 5);
  EXPECT_EQ(formatter.GetCount(), 5);
}

// An item that is no page raises out of the call that added it; what was formatted before stays.
TEST(TkwFormatterTest, OtherItemsRaise) {
  TPageOwner first(Article);
  TkwFormatter formatter;
  auto& input = formatter.GetUnformattedData().GetCollection();
  input.Add(&first.Data());
  TkwFormatterParagraph stray;
  EXPECT_THROW(input.Add(&stray), EInvalidCast);
  EXPECT_EQ(formatter.GetFormattedData().GetCollection().GetCount(), 1);
  TPageOwner second(Article);
  input.Add(&second.Data());
  EXPECT_EQ(formatter.GetFormattedData().GetCollection().GetCount(), 2);
}

// The formatter's paragraphs and table cells against the paragraphs set: each found paragraph holds exactly
// the runs of one set paragraph, in the column (or cell) it was set in.
TEST(TkwFormatterTest, BuilderPagesGiveTheParagraphsSet) {
  const std::pair<const char*, void (*)(TTruthPage&)> designs[] = {
      {"article", Article}, {"heading over columns", HeadingOverColumns}, {"three columns", ThreeColumns},
      {"grid", Grid}};
  const std::pair<const char*, TGranularity> granularities[] = {
      {"glyph", TGranularity::Glyph}, {"word", TGranularity::Word}, {"line", TGranularity::Line}};
  // Baselines jittered by 0.005 points now and then cut a paragraph's last line into a block of its own.
  struct {
    int Found = 0;
    int Correct = 0;
    int Set = 0;
  } total;
  for (const auto& [designName, design] : designs) {
    for (const auto& [granularityName, granularity] : granularities) {
      for (const double jitter : {0.0, 0.005}) {
        SCOPED_TRACE(std::string(designName) + " per " + granularityName + (jitter > 0 ? ", jittered" : ""));
        TPageOwner page(design, granularity, jitter);
        std::map<int, int> runsOf;
        for (const auto& [element, truth] : page.Page.Truth) ++runsOf[truth.first];
        TkwFormatter formatter;
        formatter.GetUnformattedData().GetCollection().Add(&page.Data());
        int found = 0;
        int correct = 0;
        int cells = 0;
        const auto check = [&](const TkwFormatterParagraph& p, int column) {
          std::map<int, int> runs;
          int placed = 0;
          for (const TkwDocItem* element : p.GetDocItems()) {
            const auto it = page.Page.Truth.find(element);
            if (it == page.Page.Truth.end()) continue;
            ++placed;
            ++runs[it->second.first];
            EXPECT_EQ(it->second.second, column);
          }
          if (placed == 0) return;
          ++found;
          correct += runs.size() == 1 && runsOf[runs.begin()->first] == placed;
        };
        for (const TkwFormatterSection* section : Sections(formatter)) {
          int column = 0;
          for (const TkwDocItem* item : section->GetDocItems()) {
            if (const auto* table = dynamic_cast<const TkwFormatterTable*>(item)) {
              for (const TkwFormatterTableRow* row : table->GetRows())
                for (int c = 0; c < row->GetCells().GetCount(); ++c, ++cells)
                  for (const TkwDocItem* p : row->GetCells()[c]->GetDocItems())
                    check(*static_cast<const TkwFormatterParagraph*>(p), c);
            } else if (const auto* p = dynamic_cast<const TkwFormatterParagraph*>(item)) {
              if (ColumnBreaks(*section) > 0 && p->GetDocItems().GetCount() == 1 &&
                  static_cast<const TkwTextElement*>(p->GetDocItems()[0])->GetTextBreak() == TkwBreakType::btColumn)
                ++column;
              else
                check(*p, column);
            }
          }
        }
        if (jitter == 0) {
          EXPECT_EQ(found, correct) << "precision";
          EXPECT_EQ(correct, page.Page.Paragraphs) << "recall";
        }
        total.Found += found;
        total.Correct += correct;
        total.Set += page.Page.Paragraphs;
        if (design == Grid) EXPECT_EQ(cells, 12);
      }
    }
  }
  const double precision = double(total.Correct) / total.Found;
  const double recall = double(total.Correct) / total.Set;
  std::printf("paragraphs, jittered and not: precision %.3f, recall %.3f (%d found, %d set)\n", precision, recall,
              total.Found, total.Set);
  EXPECT_GE(precision, 0.9);
  EXPECT_GE(recall, 0.9);
}

}  // namespace
}  // namespace kw
