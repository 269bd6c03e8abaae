#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kwRTFTagHandlers.h"
#include "kwWordDOMParagraphs.h"

namespace kw::readers {
namespace {

// A document of the given content, parsed; its sections and body as the handler left them.
class TSectionsOf {
 public:
  explicit TSectionsOf(std::string_view content) : FDocument("{\\rtf1 " + std::string(content) + "}") {
    TkwRTFTokenizer tokenizer(FDocument, false);
    FHandler.StartParsing(tokenizer);
  }

  TkwDocumentMediator& Mediator() { return FMediator; }
  int Count() { return FHandler.GetSections().GetCount(); }
  TkwSection& Section(int index) { return *FHandler.GetSections()[index]; }
  ObjectList<TkwDocItem>& Body() { return FHandler.GetElements(); }
  // "text" of each paragraph, "text|" for one that ends a section.
  std::vector<std::string> Paragraphs() { return Texts(Body()); }

  static std::vector<std::string> Texts(const ObjectList<TkwDocItem>& items) {
    std::vector<std::string> texts;
    for (const auto& item : items) {
      const auto* paragraph = dynamic_cast<const TkwParagraph*>(item.get());
      if (paragraph == nullptr) continue;
      std::u16string text;
      for (TkwDocItem* run : paragraph->GetItems())
        for (TkwDocItem* piece : dynamic_cast<TkwRun&>(*run).GetItems())
          if (auto* textItem = dynamic_cast<TkwTextitem*>(piece)) text += textItem->GetText();
      texts.push_back(UnicodeToUTF8(text) + (paragraph->GetContainsSection() ? "|" : ""));
    }
    return texts;
  }

 private:
  std::string FDocument;
  TkwDocumentMediator FMediator{nullptr};
  TkwRTFTagHandler FHandler{FMediator};
};

using TTexts = std::vector<std::string>;

struct TGeometry {
  int Width, Height, Left, Right, Top, Bottom;
  bool operator==(const TGeometry&) const = default;
};

TGeometry GeometryOf(const TkwSection& section) {
  const TkwPageMargins& m = section.GetPageMargin();
  return {section.GetPageWidth(), section.GetPageHeight(), m.GetLeft(), m.GetRight(), m.GetTop(), m.GetBottom()};
}

std::ostream& operator<<(std::ostream& out, const TGeometry& g) {
  return out << g.Width << "x" << g.Height << " margins " << g.Left << " " << g.Right << " " << g.Top << " "
             << g.Bottom;
}

TEST(TkwRTFSectionTest, PageSetup) {
  const struct {
    const char* Input;
    TGeometry Expected;
  } cases[] = {
      {"A", {793, 1122, 96, 96, 96, 96}},
      {"\\paperw12240\\paperh15840\\margl1440\\margr1440\\sectd A", {816, 1056, 96, 96, 96, 96}},
      {"\\margt720\\margb2880\\gutter360\\sectd A", {793, 1122, 96, 96, 48, 192}},
      {"\\sectd\\pgwsxn15840\\pghsxn12240\\marglsxn720\\margrsxn720 A", {1056, 816, 48, 48, 96, 96}},
      // Section words before any "\sectd" shape the section the document starts with.
      {"\\pgwsxn12240\\margtsxn0 A", {816, 1122, 96, 96, 0, 96}},
      // The document page setup reaches only the sections made after it.
      {"\\sectd\\paperw12240 A", {793, 1122, 96, 96, 96, 96}},
      // Pages below an inch are ignored.
      {"\\paperw0\\paperh-5\\sectd\\pgwsxn1\\pghsxn1400 A", {793, 1122, 96, 96, 96, 96}},
      {"\\paperw1440\\paperh1440\\margl0\\margr0\\margt0\\margb0\\sectd A", {96, 96, 0, 0, 0, 0}},
      // Margins that leave less than an inch shrink in proportion to leave one.
      {"\\margl15000\\margr5000\\sectd A", {793, 1122, 522, 175, 96, 96}},
      {"\\sectd\\margtsxn-20000\\margbsxn20000 A", {793, 1122, 96, 96, -513, 513}},
      {"\\paperw1440\\sectd\\marglsxn720\\margrsxn720 A", {96, 1122, 0, 0, 96, 96}},
  };
  for (const auto& c : cases) {
    TSectionsOf parsed(c.Input);
    ASSERT_EQ(parsed.Count(), 1) << c.Input;
    EXPECT_EQ(GeometryOf(parsed.Section(0)), c.Expected) << c.Input;
  }
  EXPECT_EQ(TSectionsOf("\\gutter720\\sectd A").Section(0).GetPageMargin().GetGutter(), 48);
}

TEST(TkwRTFSectionTest, SectionFlagsAndBreaks) {
  const struct {
    const char* Input;
    TkwSectionType Expected;
  } breaks[] = {{"\\sbknone", TkwSectionType::stContinuous},   {"\\sbkcol", TkwSectionType::stColumnSection},
                {"\\sbkpage", TkwSectionType::stNextPage},     {"\\sbkeven", TkwSectionType::stEvenPageSection},
                {"\\sbkodd", TkwSectionType::stOddPageSection}};
  for (const auto& c : breaks) EXPECT_EQ(TSectionsOf(c.Input).Section(0).GetSectionType(), c.Expected) << c.Input;

  // "\titlepg" before any "\sectd" marks the section the document starts with.
  EXPECT_TRUE(TSectionsOf("\\titlepg A").Section(0).GetIsTitlePage());
  EXPECT_FALSE(TSectionsOf("\\titlepg\\sectd A").Section(0).GetIsTitlePage());

  TSectionsOf facing("\\facingp\\sectd A");
  EXPECT_TRUE(facing.Mediator().GetEvenOddHeaders());
  EXPECT_TRUE(facing.Section(0).GetIsEvenOddHeaders());
  EXPECT_FALSE(TSectionsOf("A").Section(0).GetIsEvenOddHeaders());
}

TEST(TkwRTFSectionTest, SectionBreaks) {
  const struct {
    const char* Input;
    int Sections;
    TTexts Paragraphs;
  } cases[] = {
      {"\\pard A\\par\\sect\\sectd B\\par", 2, {"A|", "B"}},
      // A document ending with "\sect" has no section more.
      {"\\pard A\\par\\sect", 1, {"A|"}},
      {"\\pard A\\par\\sect\\sectd\\pgwsxn15840", 1, {"A|"}},
      // "\sect" ends the paragraph it closes: its text stays in its section.
      {"\\pard A\\sect\\sectd B\\par", 2, {"A|", "B"}},
      // A section without a paragraph gets an empty one, which carries the mark.
      {"\\sect\\sectd B\\par", 2, {"|", "B"}},
      {"\\pard A\\par\\sect\\sect B", 3, {"A|", "|", "B"}},
      // "\sectd" alone starts no section.
      {"\\pard A\\par\\sectd B\\par", 1, {"A", "B"}},
  };
  for (const auto& c : cases) {
    TSectionsOf parsed(c.Input);
    EXPECT_EQ(parsed.Count(), c.Sections) << c.Input;
    EXPECT_EQ(parsed.Paragraphs(), c.Paragraphs) << c.Input;
  }

  // Without "\sectd" the next section keeps the settings of the one before.
  TSectionsOf kept("\\sectd\\pgwsxn12240\\titlepg\\cols2{\\header\\pard H\\par} A\\par\\sect B\\par\\sect\\sectd C");
  ASSERT_EQ(kept.Count(), 3);
  EXPECT_NE(&kept.Section(0), &kept.Section(1));
  EXPECT_EQ(kept.Section(1).GetPageWidth(), 816);
  EXPECT_TRUE(kept.Section(1).GetIsTitlePage());
  EXPECT_EQ(kept.Section(1).GetColumns().GetCount(), 2);
  EXPECT_EQ(TSectionsOf::Texts(kept.Section(1).GetDefaultPageHeader().Getelements()), TTexts{"H"});
  EXPECT_EQ(kept.Section(2).GetPageWidth(), 793);
  EXPECT_FALSE(kept.Section(2).GetIsTitlePage());
  EXPECT_TRUE(kept.Section(2).GetColumns().IsEmpty());
  // A section that states no header repeats the one before, "\sectd" or not.
  EXPECT_EQ(TSectionsOf::Texts(kept.Section(2).GetDefaultPageHeader().Getelements()), TTexts{"H"});
}

// "\sectd" resets the section's settings but not its headers and footers: a section that states none of its
// own (as the office suite writes "\sect\sectd\sbknone") repeats those of the section before; one it states
// replaces only that one.
TEST(TkwRTFSectionTest, SectionsWithoutHeadersKeepThoseBefore) {
  TSectionsOf parsed(
      "\\sectd{\\header\\pard H1\\par}{\\footer\\pard F1\\par}{\\footerf\\pard T1\\par}\\pard A\\par"
      "\\sect\\sectd\\sbknone\\pard B\\par"
      "\\sect\\sectd{\\footer\\pard F3\\par}\\pard C\\par");
  ASSERT_EQ(parsed.Count(), 3);
  const struct {
    int Section;
    TTexts Header, Footer, FirstFooter;
  } cases[] = {{0, {"H1"}, {"F1"}, {"T1"}}, {1, {"H1"}, {"F1"}, {"T1"}}, {2, {"H1"}, {"F3"}, {"T1"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Section);
    TkwSection& section = parsed.Section(c.Section);
    EXPECT_EQ(TSectionsOf::Texts(section.GetDefaultPageHeader().Getelements()), c.Header);
    EXPECT_EQ(TSectionsOf::Texts(section.GetDefaultPageFooter().Getelements()), c.Footer);
    EXPECT_EQ(TSectionsOf::Texts(section.GetFirstPageFooter().Getelements()), c.FirstFooter);
  }
  EXPECT_EQ(parsed.Section(1).GetSectionType(), TkwSectionType::stContinuous);
}

// Page numbering: "\pgnrestart" from "\pgnstartsN" (1 unless given, in either order), "\pgncont" counts on,
// the format words; "\sectd" resets them all.
TEST(TkwRTFSectionTest, PageNumbering) {
  const struct {
    const char* Input;
    int Start;
    TkwNumFmt Format;
  } cases[] = {
      {"A", TkwSection::kContinuePageNumbers, TkwNumFmt::nfDecimal},
      {"\\sectd\\pgnrestart A", 1, TkwNumFmt::nfDecimal},
      {"\\sectd\\pgnstarts5\\pgnrestart A", 5, TkwNumFmt::nfDecimal},
      {"\\sectd\\pgnrestart\\pgnstarts5\\pgnlcrm A", 5, TkwNumFmt::nfLowerRoman},
      {"\\sectd\\pgnstarts5 A", TkwSection::kContinuePageNumbers, TkwNumFmt::nfDecimal},
      {"\\sectd\\pgnrestart\\pgncont A", TkwSection::kContinuePageNumbers, TkwNumFmt::nfDecimal},
      {"\\sectd\\pgnrestart\\pgnstarts-3 A", 0, TkwNumFmt::nfDecimal},
      {"\\sectd\\pgnucrm A", TkwSection::kContinuePageNumbers, TkwNumFmt::nfUpperRoman},
      {"\\sectd\\pgnlcltr A", TkwSection::kContinuePageNumbers, TkwNumFmt::nfLowerLetter},
      {"\\sectd\\pgnucltr\\pgndec A", TkwSection::kContinuePageNumbers, TkwNumFmt::nfDecimal},
      {"\\sectd\\pgnucltr\\pgnrestart\\pgnstarts4\\sectd A", TkwSection::kContinuePageNumbers,
       TkwNumFmt::nfDecimal},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Input);
    TSectionsOf parsed(c.Input);
    ASSERT_EQ(parsed.Count(), 1);
    EXPECT_EQ(parsed.Section(0).GetPageNumberStart(), c.Start);
    EXPECT_EQ(parsed.Section(0).GetPageNumberFormat(), c.Format);
  }
  // Without "\sectd" the next section restarts as the one before.
  TSectionsOf kept("\\sectd\\pgnrestart\\pgnstarts3\\pgnlcrm A\\par\\sect B\\par\\sect\\sectd C");
  ASSERT_EQ(kept.Count(), 3);
  EXPECT_EQ(kept.Section(1).GetPageNumberStart(), 3);
  EXPECT_EQ(kept.Section(1).GetPageNumberFormat(), TkwNumFmt::nfLowerRoman);
  EXPECT_EQ(kept.Section(2).GetPageNumberStart(), TkwSection::kContinuePageNumbers);
  EXPECT_EQ(kept.Section(2).GetPageNumberFormat(), TkwNumFmt::nfDecimal);
}

struct TColumnsCase {
  const char* Input;
  std::vector<std::pair<int, int>> Columns;  // width, space after
};

TEST(TkwRTFSectionTest, Columns) {
  const TColumnsCase cases[] = {
      {"\\paperw12240\\margl1440\\margr1440\\sectd\\cols2\\colsx720", {{288, 48}, {288, 0}}},
      {"\\paperw12240\\margl1440\\margr1440\\sectd\\cols3", {{176, 48}, {176, 48}, {176, 0}}},
      // 581 pixels in three columns: rounded down, the last takes the rest.
      {"\\paperw13035\\margl1440\\margr1440\\sectd\\cols3", {{193, 48}, {193, 48}, {195, 0}}},
      {"\\sectd\\cols1", {}},
      {"\\sectd\\cols2\\colno1\\colw4000\\colsr720\\colno2\\colw3000", {{267, 48}, {200, 0}}},
      {"\\sectd\\colno2\\colw0\\colsr-720", {{1, 0}, {1, 0}}},
      {"\\sectd\\cols2\\colsx-720", {{300, 0}, {301, 0}}},
      // A column wider than the page keeps to the text width.
      {"\\sectd\\cols2\\colno1\\colw99999999\\colsr720\\colno2\\colw2000", {{601, 48}, {133, 0}}},
  };
  for (const auto& c : cases) {
    TSectionsOf parsed(c.Input);
    std::vector<std::pair<int, int>> columns;
    for (const auto& column : parsed.Section(0).GetColumns())
      columns.emplace_back(column->GetWidth(), column->Getspace());
    EXPECT_EQ(columns, c.Columns) << c.Input;
  }

  // Counts from the file are bounded; columns keep at least a pixel.
  for (const char* input : {"\\sectd\\cols2000000000", "\\sectd\\colno2000000000", "\\sectd\\cols64\\colsx9999"}) {
    TSectionsOf parsed(input);
    const auto& columns = parsed.Section(0).GetColumns();
    EXPECT_EQ(columns.GetCount(), 64) << input;
    for (const auto& column : columns) EXPECT_GE(column->GetWidth(), 1) << input;
  }
}

TEST(TkwRTFSectionTest, EqualColumnsFillTheTextWidth) {
  for (int width = 600; width < 700; ++width)
    for (int count = 2; count <= 7; ++count) {
      TkwSection section;
      section.SetPageWidth(width + 192);
      section.GetPageMargin().SetLeft(96);
      section.GetPageMargin().SetRight(96);
      section.SetColumnsCount(count);
      section.SetSpaceBetweenColumns(10);
      TkwRTFTagHandler::ApplyEqualColumns(section);
      int total = 0;
      for (const auto& column : section.GetColumns()) total += column->GetWidth() + column->Getspace();
      EXPECT_EQ(total, width) << width << " in " << count;
    }
}

// Header and footer distances: 720 twips by default, the document's before any section, then the section's
// until "\sectd" starts a new one; words inside a header group do not count.
TEST(TkwRTFSectionTest, HeaderAndFooterDistances) {
  const struct {
    const char* Input;
    std::vector<std::pair<int, int>> Expected;
  } cases[] = {
      {"\\pard A\\par", {{48, 48}}},
      {"\\headery1440\\footery360\\pard A\\par", {{96, 24}}},
      {"\\sectd\\headery360 A\\sect B\\par", {{24, 48}, {24, 48}}},
      {"\\sectd\\headery360 A\\sect\\sectd B\\par", {{24, 48}, {48, 48}}},
      {"{\\header\\headery2000\\footery2000 H\\par}A\\par", {{48, 48}}},
      {"\\headery-300\\footery A\\par", {{0, 48}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Input);
    TSectionsOf parsed(c.Input);
    ASSERT_EQ(parsed.Count(), static_cast<int>(c.Expected.size()));
    for (int i = 0; i < parsed.Count(); ++i) {
      EXPECT_EQ(parsed.Section(i).GetPageMargin().GetHeader(), c.Expected[i].first) << i;
      EXPECT_EQ(parsed.Section(i).GetPageMargin().GetFooter(), c.Expected[i].second) << i;
    }
  }
}

TEST(TkwRTFSectionTest, HeadersAndFooters) {
  using TSelect = TkwHeaderFooterElement& (*)(TkwSection&);
  const struct {
    const char* Word;
    TSelect Target;
  } targets[] = {
      {"header", [](TkwSection& s) -> TkwHeaderFooterElement& { return s.GetDefaultPageHeader(); }},
      {"headerr", [](TkwSection& s) -> TkwHeaderFooterElement& { return s.GetDefaultPageHeader(); }},
      {"footer", [](TkwSection& s) -> TkwHeaderFooterElement& { return s.GetDefaultPageFooter(); }},
      {"footerr", [](TkwSection& s) -> TkwHeaderFooterElement& { return s.GetDefaultPageFooter(); }},
      {"headerl", [](TkwSection& s) -> TkwHeaderFooterElement& { return s.GetEvenPageHeader(); }},
      {"footerl", [](TkwSection& s) -> TkwHeaderFooterElement& { return s.GetEvenPageFooter(); }},
      {"headerf", [](TkwSection& s) -> TkwHeaderFooterElement& { return s.GetFirstPageHeader(); }},
      {"footerf", [](TkwSection& s) -> TkwHeaderFooterElement& { return s.GetFirstPageFooter(); }},
  };
  for (const auto& t : targets) {
    const std::string input = std::string("\\sectd{\\") + t.Word + "\\pard first page\\par}";
    TSectionsOf parsed(input);
    TkwSection& section = parsed.Section(0);
    EXPECT_TRUE(parsed.Body().IsEmpty()) << input;
    for (const auto& other : targets) {
      const TTexts expected = &other.Target(section) == &t.Target(section) ? TTexts{"first page"} : TTexts{};
      EXPECT_EQ(TSectionsOf::Texts(other.Target(section).Getelements()), expected) << input << " " << other.Word;
    }
  }

  const struct {
    const char* Input;
    TTexts Header;
    TTexts Body;
  } cases[] = {
      // Before any "\sectd", into the section the document starts with.
      {"{\\header\\pard H\\par}\\pard A\\par", {"H"}, {"A"}},
      // A paragraph the group leaves open still belongs to it.
      {"{\\header\\pard H}\\pard A\\par", {"H"}, {"A"}},
      // Body text around the group stays one paragraph.
      {"\\pard Body {\\header\\pard H\\par}more\\par", {"H"}, {"Body more"}},
      // A later group replaces an earlier one.
      {"{\\header\\pard old\\par}{\\header\\pard new\\par}", {"new"}, {}},
      // Section breaks do not reach into a header.
      {"{\\header\\pard H\\sect\\sectd I\\par}\\pard A\\par", {"HI"}, {"A"}},
  };
  for (const auto& c : cases) {
    TSectionsOf parsed(c.Input);
    ASSERT_EQ(parsed.Count(), 1) << c.Input;
    EXPECT_EQ(TSectionsOf::Texts(parsed.Section(0).GetDefaultPageHeader().Getelements()), c.Header) << c.Input;
    EXPECT_EQ(parsed.Paragraphs(), c.Body) << c.Input;
  }

  // The body's paragraph formatting is the body's again after the group.
  TSectionsOf formatted("\\pard\\qc Body {\\header\\pard\\qr H\\par}more\\par");
  auto& body = dynamic_cast<TkwParagraph&>(*formatted.Body()[0]);
  EXPECT_EQ(body.GetParagraphProperties()->GetHAlignment(), TkwHAlignment::haCenter);
  auto& header = dynamic_cast<TkwParagraph&>(*formatted.Section(0).GetDefaultPageHeader().Getelements()[0]);
  EXPECT_EQ(header.GetParagraphProperties()->GetHAlignment(), TkwHAlignment::haRight);

  // Each section keeps its own.
  TSectionsOf two("\\sectd{\\footer\\pard one\\par}\\pard A\\par\\sect\\sectd{\\footer\\pard two\\par}\\pard B\\par");
  ASSERT_EQ(two.Count(), 2);
  EXPECT_EQ(TSectionsOf::Texts(two.Section(0).GetDefaultPageFooter().Getelements()), TTexts{"one"});
  EXPECT_EQ(TSectionsOf::Texts(two.Section(1).GetDefaultPageFooter().Getelements()), TTexts{"two"});
}

}  // namespace
}  // namespace kw::readers
