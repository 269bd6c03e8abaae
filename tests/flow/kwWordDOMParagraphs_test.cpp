/*
 * Exercises paragraphs, runs, text items and breaks: how adding a child reshapes the tree, what a
 * copy shares, and who frees the formatting. MakeRun builds a run from letters and Shape turns a
 * paragraph back into letters, so a split can be compared as a string. Text items only point to
 * the final properties of the run that holds them, so splitting or copying a run has to redirect
 * those pointers. Several tests have no explicit check for frees and rely on the sanitizers to
 * report a leak or a use after free.
 */
#include "kwWordDOMParagraphs.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Exceptions.h"
#include "kwWordDOMSections.h"
#include "kwWordDOMTextBoxes.h"

namespace kw {
namespace {

// A run in Verdana bold whose text items refer to its properties: "A" is text, "T" a text box.
TkwRun* MakeRun(const std::string& pieces) {
  // The run comes back as a plain pointer because Add takes ownership of it; a caller that does
  // not add it to something leaks it.
  auto* run = new TkwRun();
  run->GetRunProperties()->SetFontName(u"Verdana");
  run->GetRunProperties()->SetFontStyle({TkwFontStyle::fsBold});
  // A new run has one properties object in both roles, as read and final, so the font set above is
  // what the items see through the final pointer.
  for (char piece : pieces) {
    if (piece == 'T')
      run->Add(new TkwTextBox());
    else
      run->Add(new TkwTextitem(UnicodeString(1, char16_t(piece)), run->GetFinalRunProperties()));
  }
  return run;
}

// The children of a paragraph as letters: R(...) for a run with the texts of its items, T for a text box.
std::string Shape(const TkwCompositeDocItem& paragraph) {
  std::string out;
  for (TkwDocItem* child : paragraph.GetItems()) {
    if (dynamic_cast<TkwTextBox*>(child) != nullptr) {
      out += 'T';
    } else if (auto* run = dynamic_cast<TkwRun*>(child)) {
      out += "R(";
      // Only the first character of each text item is shown, so an item must not be empty. A text
      // box still inside a run prints nothing: an unsplit "ATB" would read "R(AB)" and an unsplit
      // "TT" would read "R()", both different from the expected shapes.
      for (TkwDocItem* item : run->GetItems())
        if (auto* text = dynamic_cast<TkwTextitem*>(item)) out += char(text->GetText()[0]);
      out += ')';
    } else {
      out += '?';
    }
  }
  return out;
}

TEST(FlowModelParagraphs, CreationValues) {
  const TkwParagraph paragraph;
  EXPECT_NE(paragraph.GetParagraphProperties(), nullptr);
  // A paragraph starts without final properties and returns null for them, whereas a run falls
  // back to its as-read ones. Code that reads a paragraph's final properties has to wait until
  // they are set.
  EXPECT_EQ(paragraph.GetFinalParagraphProperties(), nullptr);
  EXPECT_EQ(paragraph.GetSection(), nullptr);
  EXPECT_FALSE(paragraph.GetContainsSection());

  const TkwRun run;
  EXPECT_NE(run.GetRunProperties(), nullptr);
  EXPECT_EQ(run.GetFinalRunProperties(), run.GetRunProperties());
  EXPECT_FALSE(run.GetContainsTextBox());

  const TkwTextitem item(u"word", run.GetRunProperties());
  EXPECT_EQ(item.GetText(), u"word");
  EXPECT_EQ(item.GetRunProperties(), run.GetRunProperties());
  EXPECT_TRUE(item.GetNeedRecalculation());
  EXPECT_EQ(item.GetPixelGapForSuperscriptAndSubscript(), 1);
  EXPECT_EQ(TkwTextitem().GetRunProperties(), nullptr);

  const TkwBreak lineBreak(TkwBreakType::btLine);
  EXPECT_EQ(lineBreak.GetBreakType(), TkwBreakType::btLine);
  EXPECT_FALSE(lineBreak.GetBreakApplied());
}

TEST(FlowModelParagraphs, SectionSetterMarksTheEnd) {
  TkwSection section;
  TkwParagraph paragraph;
  paragraph.SetSection(&section);
  EXPECT_TRUE(paragraph.GetContainsSection());
  // The flag is cleared by hand before null is passed, so the last check shows that a null section
  // does not raise it again.
  paragraph.SetContainsSection(false);
  paragraph.SetSection(nullptr);
  EXPECT_FALSE(paragraph.GetContainsSection());
}

TEST(FlowModelParagraphs, AddSplitsRunsAroundTextBoxes) {
  struct TCase {
    std::string run, expected;
  };
  // No empty run may be left behind: a text box at the start, at the end or next to another one
  // gives no "R()". "ATB" is the full case, giving a run with A, the text box itself as a child of
  // the paragraph, and a run with B.
  const TCase cases[] = {
      {"ATB", "R(A)TR(B)"}, {"T", "T"}, {"ABT", "R(AB)T"}, {"TA", "TR(A)"}, {"TT", "TT"}, {"AB", "R(AB)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.run);
    TkwParagraph paragraph;
    TkwRun* run = MakeRun(c.run);
    paragraph.Add(run);  // a split run is freed: ASan reports a leak or a later use otherwise
    EXPECT_EQ(Shape(paragraph), c.expected);
  }
}

TEST(FlowModelParagraphs, SplitRunsKeepTheirFormatting) {
  TkwParagraph paragraph;
  paragraph.Add(MakeRun("ATB"));
  ASSERT_EQ(paragraph.GetCount(), 3);
  auto* before = dynamic_cast<TkwRun*>(paragraph.GetItem(0));
  auto* after = dynamic_cast<TkwRun*>(paragraph.GetItem(2));
  ASSERT_NE(before, nullptr);
  ASSERT_NE(after, nullptr);
  // Each half has its own properties object with equal values, so formatting one half later does
  // not change the other.
  EXPECT_NE(before->GetRunProperties(), after->GetRunProperties());
  for (const TkwRun* run : {before, after}) {
    EXPECT_EQ(run->GetRunProperties()->GetFontName(), u"Verdana");
    EXPECT_TRUE(run->GetRunProperties()->GetFontStyle().Contains(TkwFontStyle::fsBold));
    // The moved text item refers to the properties of the run that now holds it.
    auto* text = dynamic_cast<TkwTextitem*>(run->GetItem(0));
    ASSERT_NE(text, nullptr);
    // The run that was split is freed, so an item still pointing to the old run's properties would
    // be left with a dangling pointer.
    EXPECT_EQ(text->GetRunProperties(), run->GetFinalRunProperties());
  }
}

TEST(FlowModelParagraphs, AddTakesAParagraphsChildren) {
  TkwParagraph paragraph;
  paragraph.Add(MakeRun("A"));
  auto* other = new TkwParagraph();
  other->Add(MakeRun("B"));
  other->Add(new TkwBreak(TkwBreakType::btLine));
  // The children move over one by one and keep their order; the break appears as "?". Nothing here
  // deletes the other paragraph, so Add has to dispose of the emptied shell as well.
  paragraph.Add(other);
  EXPECT_EQ(Shape(paragraph), "R(A)R(B)?");
  paragraph.Add(nullptr);
  // Adding null or the paragraph itself changes nothing. Without the check for itself, Add would
  // move the children out of the list it is adding to and then dispose of a stack object.
  paragraph.Add(&paragraph);
  EXPECT_EQ(paragraph.GetCount(), 3);

  TkwRun run;
  run.Add(nullptr);
  EXPECT_EQ(run.GetCount(), 0);
}

TEST(FlowModelParagraphs, RunCopy) {
  TkwRun source;
  source.GetRunProperties()->SetFontSize(12);
  source.SetbaseLineOffset(3);
  source.SetPageNumber(4);
  source.SetTag(std::make_unique<TkwDocItem>());
  source.Add(new TkwTextitem(u"x", source.GetFinalRunProperties()));
  source.Add(new TkwTextBox());

  auto item = source.Clone();
  auto* copy = dynamic_cast<TkwRun*>(item.get());
  ASSERT_NE(copy, nullptr);
  // The source uses one object for both roles, yet its copy holds two separate objects with the
  // same values, as the two font sizes of 12 below show.
  EXPECT_NE(copy->GetRunProperties(), copy->GetFinalRunProperties());
  EXPECT_NE(copy->GetRunProperties(), source.GetRunProperties());
  EXPECT_EQ(copy->GetRunProperties()->GetFontSize(), 12);
  EXPECT_EQ(copy->GetFinalRunProperties()->GetFontSize(), 12);
  EXPECT_EQ(copy->GetbaseLineOffset(), 3);
  EXPECT_EQ(copy->GetPageNumber(), 4);
  EXPECT_TRUE(copy->GetContainsTextBox());
  ASSERT_NE(copy->GetTag(), nullptr);
  EXPECT_NE(copy->GetTag(), source.GetTag());
  // A tag is cloned with its run and linked to the new run; a tag that still named the source
  // would lead back to the wrong item.
  EXPECT_EQ(copy->GetTag()->GetAssociatedItem(), copy);
  ASSERT_GE(copy->GetCount(), 1);
  auto* text = dynamic_cast<TkwTextitem*>(copy->GetItem(0));
  ASSERT_NE(text, nullptr);
  EXPECT_NE(text->GetRunProperties(), source.GetFinalRunProperties());
  // The copied item shares the copied run's formatting, as the original shares the run's: the layout's
  // pieces of it refer to that formatting after the item is gone.
  EXPECT_EQ(text->GetRunProperties(), copy->GetFinalRunProperties());

  // The size goes up in the copy's final properties only. If the copy still shared the source's
  // object, the source would read 20 here.
  copy->GetFinalRunProperties()->SetFontSize(20);
  EXPECT_EQ(source.GetFinalRunProperties()->GetFontSize(), 12);

  // Assigned over a run that has children: they are replaced, and the copied item still shares the
  // formatting of the run it is in.
  TkwRun target;
  target.Add(new TkwTextitem(u"old", target.GetFinalRunProperties()));
  source.Assign(source, target);
  // The text item and the text box of the source replace "old", so there are two children and not
  // three.
  ASSERT_EQ(target.GetCount(), 2);
  auto* assigned = dynamic_cast<TkwTextitem*>(target.GetItem(0));
  ASSERT_NE(assigned, nullptr);
  EXPECT_EQ(assigned->GetText(), u"x");
  EXPECT_EQ(assigned->GetRunProperties(), target.GetFinalRunProperties());
}

// Final run properties set apart from the as-read ones are the run's: freed with it, and replaced ones are
// freed at once (LSan reports a leak otherwise).
TEST(FlowModelParagraphs, RunOwnsSeparateFinalProperties) {
  TkwRun run;
  run.SetFinalRunProperties(std::make_unique<TkwRunProperties>());
  // The second call replaces a separate object that the run already owns, which is where the first
  // one has to be freed.
  run.SetFinalRunProperties(std::make_unique<TkwRunProperties>());
  EXPECT_NE(run.GetFinalRunProperties(), run.GetRunProperties());
  // Null means that the run has no separate final properties, and the getter falls back to the
  // as-read object.
  run.SetFinalRunProperties(nullptr);
  EXPECT_EQ(run.GetFinalRunProperties(), run.GetRunProperties());
  // With the fallback in force, replacing the as-read object must change what the final getter
  // returns; a remembered pointer would refer to the freed one.
  run.SetRunProperties(std::make_unique<TkwRunProperties>());
  EXPECT_EQ(run.GetFinalRunProperties(), run.GetRunProperties());
  // This one is left in place so that the destructor of the run meets a separate object and has to
  // free it.
  run.SetFinalRunProperties(std::make_unique<TkwRunProperties>());
}

TEST(FlowModelParagraphs, ParagraphCopy) {
  TkwSection section;
  TkwParagraph source;
  source.GetParagraphProperties()->SetLeftIndent(10);
  auto final = std::make_unique<TkwParagraphProperties>();
  // The final indent of 0 differs from the as-read 10, so a copy that mixed up the two sets would
  // be noticed. Zero is also a real value and must not be taken for an unset one.
  final->SetLeftIndent(0);
  source.SetFinalParagraphProperties(std::move(final));
  source.SetSection(&section);
  source.SetPageNumber(2);
  source.SetTag(std::make_unique<TkwDocItem>());
  source.Add(MakeRun("AB"));

  auto item = source.Clone();
  auto* copy = dynamic_cast<TkwParagraph*>(item.get());
  ASSERT_NE(copy, nullptr);
  // The section pointer stays behind while the flag is copied, so code holding a copied paragraph
  // can see that a section ended there but cannot reach the section through it.
  EXPECT_EQ(copy->GetSection(), nullptr);
  EXPECT_TRUE(copy->GetContainsSection());
  EXPECT_EQ(copy->GetPageNumber(), 2);
  ASSERT_NE(copy->GetFinalParagraphProperties(), nullptr);
  EXPECT_NE(copy->GetFinalParagraphProperties(), source.GetFinalParagraphProperties());
  EXPECT_EQ(copy->GetFinalParagraphProperties()->GetLeftIndent(), 0);
  EXPECT_EQ(copy->GetParagraphProperties()->GetLeftIndent(), 10);
  EXPECT_EQ(copy->GetTag()->GetAssociatedItem(), copy);
  EXPECT_EQ(Shape(*copy), "R(AB)");
  EXPECT_NE(copy->GetItem(0), source.GetItem(0));

  // Readers that resolve in place make the as-read properties final; they follow a replacement.
  TkwParagraph shared;
  shared.UseParagraphPropertiesAsFinal();
  EXPECT_EQ(shared.GetFinalParagraphProperties(), shared.GetParagraphProperties());
  shared.SetParagraphProperties(std::make_unique<TkwParagraphProperties>());
  EXPECT_EQ(shared.GetFinalParagraphProperties(), shared.GetParagraphProperties());
  source.Assign(source, shared);
  // Before the assignment both roles were one object. The source has separate sets, so the
  // destination must be given a separate final object instead of writing both into the shared one,
  // where one indent would overwrite the other.
  EXPECT_NE(shared.GetFinalParagraphProperties(), shared.GetParagraphProperties());

  TkwRun run;
  EXPECT_THROW(source.Assign(source, run), EInvalidCast);
}

TEST(FlowModelParagraphs, TextItemCopyOwnsItsProperties) {
  // The test owns the properties and the source item only points to them, which lets them be
  // destroyed further down while the copy is still in use.
  auto properties = std::make_unique<TkwRunProperties>();
  properties->SetFontSize(9);
  TkwTextitem source(u"text", properties.get());
  source.SetActualString(u"text ");
  source.SetBoundingRect({1, 2, 30, 20});
  source.SetDrawUnderlineAsALine(true);
  source.SetPreserveSpaces(true);
  source.SetNeedRecalculation(false);
  source.SetbaseLineOffset(7);
  source.SetUnderline(std::make_unique<TkwLine>(2, 18, 28, 18));
  source.SetTag(std::make_unique<TkwDocItem>());

  auto item = source.Clone();
  auto* copy = dynamic_cast<TkwTextitem*>(item.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetText(), u"text");
  EXPECT_EQ(copy->GetActualString(), u"text ");
  EXPECT_EQ(copy->GetBoundingRect(), (TRect{1, 2, 30, 20}));
  EXPECT_TRUE(copy->GetDrawUnderlineAsALine());
  EXPECT_TRUE(copy->GetPreserveSpaces());
  EXPECT_FALSE(copy->GetNeedRecalculation());
  EXPECT_EQ(copy->GetbaseLineOffset(), 7);
  ASSERT_NE(copy->GetUnderline(), nullptr);
  EXPECT_NE(copy->GetUnderline(), source.GetUnderline());
  EXPECT_EQ(copy->GetUnderline()->GetEndX(), 28);
  EXPECT_EQ(copy->GetTag()->GetAssociatedItem(), copy);
  ASSERT_NE(copy->GetRunProperties(), nullptr);
  // Unlike an item made with a pointer, a cloned item owns its properties, because it is not
  // inside a run that could keep them alive.
  EXPECT_NE(copy->GetRunProperties(), properties.get());
  EXPECT_EQ(copy->GetRunProperties()->GetFontSize(), 9);

  // The copy outlives the source's properties; pointing it elsewhere frees its own copy.
  properties.reset();
  EXPECT_EQ(copy->GetRunProperties()->GetFontSize(), 9);
  TkwRunProperties other;
  // After this call the item refers to a stack object and must not free it, so the item has to
  // keep track of whether its properties are its own.
  copy->SetRunProperties(&other);
  EXPECT_EQ(copy->GetRunProperties(), &other);
}

TEST(FlowModelParagraphs, BreakCopy) {
  TkwBreak source(TkwBreakType::btPage);
  source.SetBreakApplied(true);
  const auto item = source.Clone();
  const auto* copy = dynamic_cast<const TkwBreak*>(item.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetBreakType(), TkwBreakType::btPage);
  EXPECT_TRUE(copy->GetBreakApplied());
  // The source is checked as well, because a copy made in the wrong direction would reset its
  // applied flag to the creation value of false.
  EXPECT_TRUE(source.GetBreakApplied());
  EXPECT_EQ(source.GetBreakType(), TkwBreakType::btPage);
}

}  // namespace
}  // namespace kw
