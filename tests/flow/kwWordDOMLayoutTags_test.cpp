/*
 * Checks the tags that hold layout data beside paragraphs, runs, text items and tables. A
 * paragraph's tag first breaks its runs into pieces at blanks, tabs and decimal points, then
 * measures the pieces against a region and cuts words that are too wide. Most tests build
 * paragraphs with a builder and measure on a canvas with fixed character widths, so expected sizes
 * are plain multiples; one test uses the platform canvas and a real font. Others check that copied
 * tags work on the copy, that missing tags are created, and how a paragraph's rectangle meets
 * another.
 */
#include "kwWordDOMLayoutTags.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FixedWidthCanvas.h"
#include "FlowDocumentBuilder.h"
#include "Fonts.h"
#include "ItemCast.h"
#include "Numbers.h"
#include "kwvCanvas.h"

namespace kw {
namespace {

using flowtest::FixedWidthCanvas;
using flowtest::FlowDocumentBuilder;

// 10 points on the fixed-width canvas: 6 pixels a character, 16 high.
constexpr int kCharWidth = 6;
constexpr int kCharHeight = 16;
// Wide enough that no text measured in it has to be cut, so widths can be checked apart from
// cutting.
const TRect kWideRegion{0, 0, 1000, 1000};

// Skips children that are not text, so a list can match even if other items stand between the
// pieces.
std::vector<UnicodeString> Texts(const TkwCompositeDocItem& run) {
  std::vector<UnicodeString> texts;
  for (TkwDocItem* item : run.GetItems())
    if (auto* text = dynamic_cast<TkwTextitem*>(item)) texts.push_back(text->GetText());
  return texts;
}

// Looks at the runs directly inside the paragraph and joins their pieces in document order, so the
// borders between runs do not show in the result.
std::vector<UnicodeString> AllTexts(const TkwParagraph& paragraph) {
  std::vector<UnicodeString> texts;
  for (TkwDocItem* item : paragraph.GetItems())
    if (auto* run = dynamic_cast<TkwRun*>(item))
      for (const UnicodeString& text : Texts(*run)) texts.push_back(text);
  return texts;
}

// Dereferences the tag, so the item must already have one, as it does after breaking or measuring.
// ParagraphTagOf and TextItemTagOf also serve items that have no tag yet.
TkwTextItemTag& TagOf(TkwDocItem* item) { return CastItem<TkwTextItemTag>(*item->GetTag()); }

// Has to be called before the paragraph is broken, because the decimal tab decides whether numbers
// are split at the point.
void AddDecimalTab(TkwParagraph& paragraph) {
  TkwTab tab;
  tab.SetTabStopValue(TkwTabStopValue::tsvDecimal);
  paragraph.GetParagraphProperties()->GetTabs().push_back(tab);
}

// The builder is handed the mediator, so the mediator must be declared first: members are
// constructed in the order of their declaration.
class FlowModelLayoutTags : public ::testing::Test {
 protected:
  TkwDocumentMediator FMediator{nullptr};
  FlowDocumentBuilder FBuilder{FMediator};
  FixedWidthCanvas FCanvas;
};

TEST(FlowModelSplitText, PiecesByAlignmentAndDecimalTab) {
  struct Case {
    std::u16string Text;
    bool DecimalTab;
    bool KeepSpaces;
    std::vector<UnicodeString> Pieces;
  };
  const std::vector<Case> cases = {
      {u"a b", false, false, {u"a ", u"b"}},
      {u"a b", false, true, {u"a", u" ", u"b"}},
      {u"a  b", false, false, {u"a ", u" ", u"b"}},
      {u"a\uF020b", false, true, {u"a", u"\uF020", u"b"}},
      {u"12.50", true, false, {u"12", u".", u"50"}},
      {u"12.50", false, false, {u"12.50"}},
      {u"12ab", true, false, {u"12", u"a", u"b"}},
      {u"", false, false, {}},
      {u" ", false, false, {u" "}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TkwparagraphTag::SplitAsListAndKeep(c.Text, c.DecimalTab, c.KeepSpaces), c.Pieces)
        << std::string(c.Text.begin(), c.Text.end());
}

TEST_F(FlowModelLayoutTags, BreakingFollowsParagraphAlignment) {
  TkwParagraph& left = FBuilder.Paragraph(TkwHAlignment::haLeft);
  FBuilder.Run(left, u"a b");
  TkwParagraph& centred = FBuilder.Paragraph(TkwHAlignment::haCenter);
  FBuilder.Run(centred, u"a b");
  ParagraphTagOf(left).BreakTextRuns();
  ParagraphTagOf(centred).BreakTextRuns();
  EXPECT_EQ(AllTexts(left), (std::vector<UnicodeString>{u"a ", u"b"}));
  // The same text gives three pieces when centred, since the blank is kept apart, but two when
  // aligned left.
  EXPECT_EQ(AllTexts(centred), (std::vector<UnicodeString>{u"a", u" ", u"b"}));
  EXPECT_TRUE(ParagraphTagOf(left).GetItemsBroken());
  // Every piece has a tag of its own for itself.
  for (TkwDocItem* item : CastItem<TkwRun>(*left.GetItem(0)).GetItems())
    EXPECT_EQ(TagOf(item).GetTextItem(), item);
}

TEST_F(FlowModelLayoutTags, EachTabMarksItsOwnPiece) {
  TkwParagraph& paragraph = FBuilder.Paragraph();
  FBuilder.Run(paragraph, u"x");
  // Two tabs in a row: the first has no text before the next one, so it must get a piece of its
  // own or it would be lost.
  FBuilder.Break(paragraph, TkwBreakType::btTab);
  FBuilder.Break(paragraph, TkwBreakType::btTab);
  FBuilder.Run(paragraph, u"y z");
  ParagraphTagOf(paragraph).BreakTextRuns();
  std::vector<std::pair<UnicodeString, bool>> pieces;
  for (TkwDocItem* item : paragraph.GetItems())
    for (TkwDocItem* child : CastItem<TkwRun>(*item).GetItems()) {
      ASSERT_NE(dynamic_cast<TkwTextitem*>(child), nullptr) << "tab breaks are dropped";
      pieces.emplace_back(CastItem<TkwTextitem>(*child).GetText(), TagOf(child).GetIsTabbed());
    }
  // The empty piece stands for the first tab. The second tab marks "y ", the first piece after it,
  // and "z" from the same run stays unmarked.
  const std::vector<std::pair<UnicodeString, bool>> expected = {
      {u"x", false}, {u"", true}, {u"y ", true}, {u"z", false}};
  EXPECT_EQ(pieces, expected);
}

TEST_F(FlowModelLayoutTags, MeasuringSetsSizesAndKeepsCapitalsAsWritten) {
  TkwParagraph& paragraph = FBuilder.Paragraph();
  TkwRun& run = FBuilder.Run(paragraph, u"abc de");
  run.GetFinalRunProperties()->SetCaps(true);
  TkwRun& small = FBuilder.Run(paragraph, u"xy");
  small.GetFinalRunProperties()->SetTextAlignment(TkwTextAlignment::taSuperscript);
  TkwparagraphTag& tag = ParagraphTagOf(paragraph);
  tag.BreakTextRuns();
  tag.Measure(kWideRegion, FCanvas);
  // Measuring clears the flag that asks for a new calculation.
  EXPECT_FALSE(tag.GetNeedRecalculation());
  auto& first = CastItem<TkwTextitem>(*run.GetItem(0));
  // Capitals appear in the string that is measured and drawn, while the text itself stays as
  // written, so a later copy or another measuring starts from the original letters.
  EXPECT_EQ(first.GetText(), u"abc ");
  EXPECT_EQ(first.GetActualString(), u"ABC ");
  EXPECT_EQ(first.GetWidth(), 4 * kCharWidth);
  EXPECT_EQ(first.GetHeight(), kCharHeight);
  // The run is as wide as its pieces together: "abc " and "de" make 6 characters, 36 pixels.
  EXPECT_EQ(run.GetWidth(), 6 * kCharWidth);
  first.Draw(FCanvas);
  ASSERT_EQ(FCanvas.GetDrawnStrings().size(), 1u);
  EXPECT_EQ(FCanvas.GetDrawnStrings()[0].Text, u"ABC ") << "drawn as measured";
  EXPECT_EQ(first.GetText(), u"abc ");
  FCanvas.SetFont(nullptr);
  // Superscript at round(10 / 1.5) = 7 points: 9 pixels per em, 4 pixels a character (halves to even).
  auto& lifted = CastItem<TkwTextitem>(*small.GetItem(0));
  EXPECT_EQ(lifted.GetWidth(), 2 * RoundInt(FixedWidthCanvas::Ppem(7) / 2.0));
  EXPECT_EQ(FCanvas.GetFont(), nullptr) << "the canvas gets its font back";
}

TEST_F(FlowModelLayoutTags, OverWideWordIsCutIntoFittingPieces) {
  struct Case {
    int RegionWidth;
    std::vector<UnicodeString> Pieces;
  };
  // Each piece's width plus the 1-pixel gap fits; a character wider than the region stands alone.
  const std::vector<Case> cases = {
      {20, {u"abc", u"def", u"ghi", u"j"}},
      {19, {u"abc", u"def", u"ghi", u"j"}},
      {18, {u"ab", u"cd", u"ef", u"gh", u"ij"}},
      {3, {u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h", u"i", u"j"}},
  };
  for (const Case& c : cases) {
    TkwParagraph& paragraph = FBuilder.Paragraph();
    TkwRun& run = FBuilder.Run(paragraph, u"abcdefghij");
    // Measure is called without BreakTextRuns before it: cutting a word that is too wide is part
    // of measuring.
    ParagraphTagOf(paragraph).Measure(TRect{0, 0, c.RegionWidth, 100}, FCanvas);
    EXPECT_EQ(Texts(run), c.Pieces) << c.RegionWidth;
    int total = 0;
    for (TkwDocItem* item : run.GetItems()) {
      total += item->GetWidth();
      EXPECT_EQ(item->GetWidth(), static_cast<int>(CastItem<TkwTextitem>(*item).GetText().size()) * kCharWidth);
      EXPECT_EQ(item->GetHeight(), kCharHeight);
      // Pieces made by cutting need tags that point to themselves, not to the item they were cut
      // from.
      EXPECT_EQ(TagOf(item).GetTextItem(), item);
    }
    // Cutting must not change the run's total, here 10 characters and so 60 pixels; the gap is not
    // counted in.
    EXPECT_EQ(run.GetWidth(), total);
  }
}

TEST_F(FlowModelLayoutTags, LongWordIsCutWithoutLoss) {
  TkwParagraph& paragraph = FBuilder.Paragraph();
  const UnicodeString word(200000, u'w');
  TkwRun& run = FBuilder.Run(paragraph, word);
  // 100 characters need 100 * 6 + 1 = 601 pixels, exactly the region. The word therefore falls
  // into 2000 full pieces with no shorter one at the end.
  ParagraphTagOf(paragraph).Measure(TRect{0, 0, 601, 100}, FCanvas);
  UnicodeString joined;
  for (const UnicodeString& piece : Texts(run)) {
    EXPECT_EQ(piece.size(), 100u);
    joined += piece;
  }
  EXPECT_EQ(joined, word);
}

TEST_F(FlowModelLayoutTags, CutKeepsSurrogatePairsWhole) {
  TkwParagraph& paragraph = FBuilder.Paragraph();
  TkwRun& run = FBuilder.Run(paragraph, u"a\U0001F600b");
  // At 3 pixels the text is cut after each character. The emoji takes two UTF-16 units, and a cut
  // between them would leave two halves that are not valid text.
  ParagraphTagOf(paragraph).Measure(TRect{0, 0, 3, 100}, FCanvas);
  EXPECT_EQ(Texts(run), (std::vector<UnicodeString>{u"a", u"\U0001F600", u"b"}));
}

TEST_F(FlowModelLayoutTags, DecimalTabWidthBeforeThePoint) {
  TkwParagraph& paragraph = FBuilder.Paragraph();
  AddDecimalTab(paragraph);
  FBuilder.Run(paragraph, u"x");
  FBuilder.Break(paragraph, TkwBreakType::btTab);
  TkwRun& number = FBuilder.Run(paragraph, u"12.5");
  TkwparagraphTag& tag = ParagraphTagOf(paragraph);
  // Breaking comes first because the decimal widths belong to the pieces, and "12" has to stand
  // apart from the point.
  tag.BreakTextRuns();
  tag.Measure(kWideRegion, FCanvas);
  ASSERT_EQ(Texts(number), (std::vector<UnicodeString>{u"12", u".", u"5"}));
  // The space before the point is the width from this piece up to the point: two digits, 12
  // pixels. The point itself has nothing before it, so its value is 0.
  EXPECT_EQ(TagOf(number.GetItem(0)).GetTab_SpaceBeforeDecimal(), 2 * kCharWidth);
  EXPECT_EQ(TagOf(number.GetItem(0)).GetTabAccumulatedWidth(), 2 * kCharWidth);
  EXPECT_EQ(TagOf(number.GetItem(1)).GetTab_SpaceBeforeDecimal(), 0);

  // Digits then a letter: the point is reached at the letter.
  TkwParagraph& units = FBuilder.Paragraph();
  AddDecimalTab(units);
  FBuilder.Break(units, TkwBreakType::btTab);
  TkwRun& amount = FBuilder.Run(units, u"a 42kg");
  ParagraphTagOf(units).BreakTextRuns();
  ParagraphTagOf(units).Measure(kWideRegion, FCanvas);
  ASSERT_EQ(Texts(amount), (std::vector<UnicodeString>{u"a ", u"42", u"k", u"g"}));
  // Counted from "a " up to the letter k, which ends the number: 4 characters, 24 pixels. From
  // "42" on, 2 characters remain, 12 pixels.
  EXPECT_EQ(TagOf(amount.GetItem(0)).GetTab_SpaceBeforeDecimal(), 4 * kCharWidth);
  EXPECT_EQ(TagOf(amount.GetItem(1)).GetTab_SpaceBeforeDecimal(), 2 * kCharWidth);

  // Without tab stops nothing gets decimal widths.
  TkwParagraph& plain = FBuilder.Paragraph();
  FBuilder.Break(plain, TkwBreakType::btTab);
  TkwRun& plainRun = FBuilder.Run(plain, u"12.5");
  ParagraphTagOf(plain).BreakTextRuns();
  ParagraphTagOf(plain).Measure(kWideRegion, FCanvas);
  for (TkwDocItem* item : plainRun.GetItems()) {
    EXPECT_EQ(TagOf(item).GetTab_SpaceBeforeDecimal(), 0);
    EXPECT_EQ(TagOf(item).GetTabAccumulatedWidth(), 0);
  }
}

TEST_F(FlowModelLayoutTags, CopiedTagsWorkOnTheCopy) {
  TkwParagraph& paragraph = FBuilder.Paragraph();
  FBuilder.Run(paragraph, u"1.");
  FBuilder.Run(paragraph, u"text");
  // Marks the first run as the numbering label; RemoveNumberRun relies on this flag, and the clone
  // has to carry it.
  ParagraphTagOf(paragraph).SetIsNumRunAdded(true);
  std::unique_ptr<TkwDocItem> copy = paragraph.Clone();
  auto& copied = CastItem<TkwParagraph>(*copy);
  TkwparagraphTag& copiedTag = CastItem<TkwparagraphTag>(*copied.GetTag());
  // The copied tag must point to the copied paragraph. Pointing to the source, it would take the
  // label out of the wrong paragraph below.
  EXPECT_EQ(copiedTag.GetParentPara(), &copied);
  EXPECT_TRUE(copiedTag.GetIsNumRunAdded());
  // Takes the label run out of the paragraph and passes its ownership to the caller.
  std::unique_ptr<TkwDocItem> label = copiedTag.RemoveNumberRun();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(copied.GetCount(), 1);
  EXPECT_EQ(paragraph.GetCount(), 2) << "the source keeps its label";

  // Measuring a copied text item sizes the copy only.
  auto& sourceItem = CastItem<TkwTextitem>(*CastItem<TkwRun>(*paragraph.GetItem(1)).GetItem(0));
  std::unique_ptr<TkwDocItem> itemCopy = sourceItem.Clone();
  auto& copiedItem = CastItem<TkwTextitem>(*itemCopy);
  TagOf(&copiedItem).Measure(kWideRegion, *copiedItem.GetRunProperties(), FCanvas);
  EXPECT_EQ(copiedItem.GetWidth(), 4 * kCharWidth);
  // The source item was never measured, so any width here would mean that the copied tag still
  // wrote to it.
  EXPECT_EQ(sourceItem.GetWidth(), 0);
}

// A copied run's text refers to the copy's properties: cutting it into pieces (which frees the item it
// cuts) leaves pieces whose properties live as long as the run, also after the source is gone.
TEST_F(FlowModelLayoutTags, CopiedRunsCutIntoPiecesKeepTheirProperties) {
  // Held by a unique_ptr in the test itself, so that the source can be destroyed before the copy
  // is broken and measured.
  auto source = flowtest::NewFinalParagraph();
  FBuilder.Run(*source, u"two words");
  std::unique_ptr<TkwDocItem> copy = source->Clone();
  source.reset();
  auto& copied = CastItem<TkwParagraph>(*copy);
  auto& run = CastItem<TkwRun>(*copied.GetItem(0));
  // The text item does not own its properties but points to those of its run, so the pointer has
  // to be moved over to the copied run.
  EXPECT_EQ(CastItem<TkwTextitem>(*run.GetItem(0)).GetRunProperties(), run.GetFinalRunProperties());
  ParagraphTagOf(copied).BreakTextRuns();
  ParagraphTagOf(copied).Measure(kWideRegion, FCanvas);
  ASSERT_EQ(AllTexts(copied), (std::vector<UnicodeString>{u"two ", u"words"}));
  for (TkwDocItem* piece : run.GetItems())
    EXPECT_EQ(CastItem<TkwTextitem>(*piece).GetRunProperties(), run.GetFinalRunProperties());
  EXPECT_EQ(run.GetItem(1)->GetWidth(), 5 * kCharWidth);
}

TEST_F(FlowModelLayoutTags, RemoveNumberRunWithoutLabelLeavesParagraph) {
  TkwParagraph& paragraph = FBuilder.Paragraph();
  FBuilder.Run(paragraph, u"text");
  // The flag for an added label is not set, so the first run is ordinary text and must stay; null
  // tells the caller that nothing was removed.
  EXPECT_EQ(ParagraphTagOf(paragraph).RemoveNumberRun(), nullptr);
  EXPECT_EQ(paragraph.GetCount(), 1);
}

TEST_F(FlowModelLayoutTags, MissingTagsAreCreated) {
  TkwParagraph paragraph;
  auto run = flowtest::NewFinalRun();
  run->Add(new TkwTextitem(u"ab", run->GetFinalRunProperties()));
  // The reference is taken before release() gives the run to the paragraph, because the unique_ptr
  // is empty afterwards.
  TkwRun& added = *run;
  paragraph.Add(run.release());
  ParagraphTagOf(paragraph).BreakTextRuns();
  ParagraphTagOf(paragraph).Measure(kWideRegion, FCanvas);
  EXPECT_EQ(added.GetItem(0)->GetWidth(), 2 * kCharWidth);
  EXPECT_NE(dynamic_cast<TkwTextRunTag*>(added.GetTag()), nullptr);

  // A text item without run properties is cut with the default font.
  TkwTextitem bare(u"abcd", nullptr);
  // Two characters and the gap need 2 * 6 + 1 = 13 pixels, exactly the width given, so "abcd"
  // becomes "ab" and "cd".
  auto pieces = TextItemTagOf(bare).BreakTextItemsAsPerWindowSize(TRect{0, 0, 13, 10}, nullptr, FCanvas);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0]->GetText(), u"ab");
}

TEST(FlowModelMeasuring, PlatformCanvasGivesTheFaceExtent) {
  TkwVCLCanvas canvas;
  canvas.CreateCanvas();
  struct Case {
    TkwTextAlignment Alignment;
    int Ppem;  // 12 points, or round(12 / 1.5) = 8 points for raised and lowered text
  };
  // 12 points at 96 dpi are 16 pixels per em. Lowered text has 8 points, which is 10.67 and is
  // rounded to 11 to pick the face.
  for (const Case& c : {Case{TkwTextAlignment::taBaseline, 16}, Case{TkwTextAlignment::taSubscript, 11}}) {
    // Declared before the item, which keeps a pointer to these properties.
    TkwRunProperties properties;
    properties.SetFontName(u"Liberation Serif");
    properties.SetFontSize(12);
    properties.SetTextAlignment(c.Alignment);
    TkwTextitem item(u"Word  ", &properties);
    TextItemTagOf(item).Measure(kWideRegion, properties, canvas);
    // Unhinted advances and the font's line, both at the exact size; the tag keeps the width unrounded.
    const double em = (c.Alignment == TkwTextAlignment::taBaseline ? 12 : 8) * 96.0 / 72.0;
    const auto face = Fonts::GetFace(u"Liberation Serif", {}, -c.Ppem);
    const TSize expected = face->GetLayoutTextExtent(u"Word  ", em);
    EXPECT_EQ(item.GetWidth(), expected.cx) << "trailing blanks included";
    EXPECT_EQ(item.GetHeight(), expected.cy);
    // The item's width is a whole number, whereas the tag's exact width is a double, so adding up
    // pieces need not add up their rounding.
    EXPECT_DOUBLE_EQ(TextItemTagOf(item).GetExactWidth(), face->GetLayoutTextWidth(u"Word  ", em));
  }
}

TEST(FlowModelParagraphTag, IntersectsWhenTheRectanglesShareAPoint) {
  TkwParagraph paragraph;
  paragraph.SetBoundingRect(TRect{10, 10, 20, 20});
  TkwparagraphTag& tag = ParagraphTagOf(paragraph);
  struct Case {
    TRect Rect;
    bool Expected;
  };
  // Edges count as part of the rectangle: one ending at 10 touches it, while one ending at 9 or
  // starting at 21 misses it by a pixel. The last two cases would fail in a test that only looks
  // for corners inside.
  const std::vector<Case> cases = {
      {{0, 0, 10, 10}, true},    // corner on the edge
      {{15, 15, 30, 30}, true},  // corner inside
      {{0, 0, 9, 9}, false},
      {{21, 0, 30, 30}, false},
      {{12, 0, 14, 30}, true},   // crosses it with no corner inside
      {{0, 0, 30, 30}, true},    // encloses it
  };
  for (const Case& c : cases) EXPECT_EQ(tag.Intersects(c.Rect), c.Expected) << c.Rect.Left << "," << c.Rect.Top;
  paragraph.SetBoundingRect(TRect{10, 10, 10, 10});
  // A rectangle without width and height meets nothing, even when the other one encloses it.
  EXPECT_FALSE(tag.Intersects(TRect{0, 0, 30, 30}));
}

TEST(FlowModelTableTag, CopyHasItsOwnIndexList) {
  TkwTableTag tag;
  tag.SetProcessed(true);
  // The getter returns a reference that can be written through, so the list is filled in place.
  tag.GetHeaderRowIndices() = {0, 1};
  std::unique_ptr<TkwDocItem> copy = tag.Clone();
  auto& copied = CastItem<TkwTableTag>(*copy);
  EXPECT_TRUE(copied.GetProcessed());
  EXPECT_TRUE(copied.GetRenderHeaderRows());
  // Growing the source's list after cloning must not reach the copy, which still holds 0 and 1.
  tag.GetHeaderRowIndices().push_back(2);
  EXPECT_EQ(copied.GetHeaderRowIndices(), (std::vector<int>{0, 1}));
}

}  // namespace
}  // namespace kw
