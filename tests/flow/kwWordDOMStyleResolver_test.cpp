/*
 * Checks how the final formatting of paragraphs and runs is worked out from layers: document
 * defaults, table style, the based-on chain of styles, numbering and direct formatting. A test
 * fills the style sheet, builds paragraphs or tables with as-read properties, runs the resolver
 * over them and compares the separate final properties. The fixture shares one mediator, whose
 * sheet and resolver the helpers work on. Resolved styles are cached, so a style has to be
 * complete before it is first resolved. A layer changes only what it states, which for toggles,
 * size and colour means what it has marked.
 */
#include "kwWordDOMStyleResolver.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "Exceptions.h"
#include "FlowDocumentBuilder.h"
#include "kwWordDOMFields.h"
#include "kwWordDOMLayoutTags.h"
#include "kwWordDOMMediator.h"
#include "kwWordDOMParagraphs.h"
#include "kwWordDOMStyles.h"

namespace kw {
namespace {

// The set is read into a local copy, extended and stored back, so marks made earlier on the same
// properties are kept.
void MarkRun(TkwRunProperties& p, std::uint8_t element) {
  TkwExplicitlySetValues marks = p.GetExplicitlySetVal();
  marks.Include(element);
  p.SetExplicitlySetVal(marks);
}

// Bold switched on or off as a reader states it.
void SetBold(TkwRunProperties& p, bool on) {
  // Starts from the current set so that other styles survive: italic text switched to bold stays
  // italic.
  TkwFontStyles styles = p.GetFontStyle();
  if (on)
    styles.Include(TkwFontStyle::fsBold);
  else
    styles.Exclude(TkwFontStyle::fsBold);
  p.SetFontStyle(styles);
  // Marked for off as well as on, since an overlay has to tell bold switched off from bold left
  // unstated.
  MarkRun(p, kExplicitBold);
}

// Whole points, unlike the complex-script size used further down, which is in half-points.
void SetSize(TkwRunProperties& p, int points) {
  p.SetFontSize(points);
  MarkRun(p, kExplicitFontSize);
}

// Null answers false, so missing properties read as not bold instead of crashing the test.
bool IsBold(const TkwRunProperties* p) { return p != nullptr && p->GetFontStyle().Contains(TkwFontStyle::fsBold); }

// Adds a style and answers a reference to it inside the sheet, which owns it from then on. The
// name differs from the id on purpose, as in Heading1 and "Heading1 name", so a lookup by name
// cannot succeed through the id by accident. Both property objects are created here, which lets
// callers write through the getters without a null check.
TkwStyle& AddStyle(TkwWordStyles& sheet, const UnicodeString& id, const UnicodeString& basedOn = {},
                   TkwStyleType type = TkwStyleType::stParagraph, bool isDefault = false) {
  auto style = std::make_unique<TkwStyle>(id);
  style->SetStyleName(id + u" name");
  style->SetBasedOn(basedOn);
  style->SetStyleType(type);
  style->SetDefaultStyle(isDefault);
  style->SetParagraphProperties(std::make_unique<TkwParagraphProperties>());
  style->SetRunProperties(std::make_unique<TkwRunProperties>());
  return *sheet.Add(std::move(style));
}

// A paragraph of one run per text, the run's as-read properties unset.
std::unique_ptr<TkwParagraph> Paragraph(std::initializer_list<const char16_t*> texts,
                                        const UnicodeString& styleID = {}) {
  auto paragraph = std::make_unique<TkwParagraph>();
  paragraph->GetParagraphProperties()->SetStyleID(styleID);
  for (const char16_t* text : texts) {
    auto* run = new TkwRun();
    // The text item starts out pointing at the run's as-read properties; resolution has to move it
    // on to the final ones.
    run->Add(new TkwTextitem(text, run->GetRunProperties()));
    paragraph->Add(run);
  }
  return paragraph;
}

// The cast is to a reference, so an item that is not a run throws std::bad_cast and fails the test
// at that point.
TkwRun& RunOf(const TkwParagraph& paragraph, int index) { return dynamic_cast<TkwRun&>(*paragraph.GetItem(index)); }

// Gives each test a fresh mediator, and with it an empty style sheet and an empty cache of
// resolved styles.
class StyleResolver : public ::testing::Test {
 protected:
  // Has to stay the first member: the two references below are bound into it, and members are
  // initialised in the order of declaration.
  TkwDocumentMediator FMediator{nullptr};
  TkwWordStyles& FSheet = FMediator.GetWordStyles();
  TkwStylePropertyUpdater& FResolver = FSheet.GetStylePropertyUpdater();

  // The three nulls are the table, row and cell, so this resolves a paragraph that stands outside
  // any table.
  void Resolve(TkwParagraph& paragraph) { FResolver.ApplyStyleHierarchy(paragraph, FMediator, nullptr, nullptr, nullptr); }
};

TEST_F(StyleResolver, ParagraphOverlayCopiesOnlyWhatTheLayerStates) {
  TkwParagraphProperties target;
  target.SetHAlignment(TkwHAlignment::haCenter);
  target.SetSpaceAfter(11);
  target.SetNumberID(3);
  target.SetNumberLevel(1);
  target.GetTabs().resize(2);
  target.GetTabs()[0].SetPosition(50);
  target.GetTabs()[1].SetPosition(100);

  TkwParagraphProperties silent;  // as read from a paragraph that states nothing
  FResolver.UpdateParaProp(&target, &silent);
  EXPECT_EQ(target.GetHAlignment(), TkwHAlignment::haCenter);
  EXPECT_EQ(target.GetSpaceAfter(), 11);
  EXPECT_EQ(target.GetNumberID(), 3);
  EXPECT_EQ(target.GetNumberLevel(), 1);
  EXPECT_EQ(target.GetTabs().size(), 2u);

  // These values look like defaults but are stated, so they must win over the target. Space after
  // goes from 11 to 0, while the silent layer above left the 11 alone; unset therefore cannot be
  // represented by 0.
  TkwParagraphProperties stating;
  stating.SetHAlignment(TkwHAlignment::haLeft);
  stating.SetSpaceAfter(0);
  stating.SetNumberID(0);  // numbering switched off
  stating.GetTabs().resize(2);
  stating.GetTabs()[0].SetPosition(50);
  stating.GetTabs()[0].SetTabStopValue(TkwTabStopValue::tsvClear);
  // Stops are matched by position: this one meets the target's stop at 100 and replaces its kind,
  // instead of adding a second stop there.
  stating.GetTabs()[1].SetPosition(100);
  stating.GetTabs()[1].SetTabStopValue(TkwTabStopValue::tsvCenter);
  FResolver.UpdateParaProp(&target, &stating);
  EXPECT_EQ(target.GetHAlignment(), TkwHAlignment::haLeft);
  EXPECT_EQ(target.GetSpaceAfter(), 0);
  EXPECT_EQ(target.GetNumberID(), 0);
  // The stating layer gives no level, so the 1 stays even though the list id is now 0.
  EXPECT_EQ(target.GetNumberLevel(), 1);
  ASSERT_EQ(target.GetTabs().size(), 1u);  // the clear stop took the stop at 50 and is not kept
  EXPECT_EQ(target.GetTabs()[0].GetPosition(), 100);
  EXPECT_EQ(target.GetTabs()[0].GetTabStopValue(), TkwTabStopValue::tsvCenter);

  // Null is accepted on either side, so callers can pass a layer that does not exist.
  FResolver.UpdateParaProp(nullptr, &stating);
  FResolver.UpdateParaProp(&target, nullptr);
}

TEST_F(StyleResolver, RunOverlayCopiesTogglesColourAndSizeOnlyWhereMarked) {
  TkwRunProperties target;
  SetBold(target, true);
  SetSize(target, 16);
  target.GetBrush().Color = MakeRGBColor(255, 0, 0);
  MarkRun(target, kExplicitColor);
  // The font name has no mark of its own; a layer that never sets a name must leave Arial in
  // place.
  target.SetFontName(u"Arial");

  TkwRunProperties silent;
  silent.SetFontSize(12);  // a size that is not marked is not stated
  FResolver.UpdateRunProp(&target, &silent);
  EXPECT_TRUE(IsBold(&target));
  EXPECT_EQ(target.GetFontSize(), 16);
  EXPECT_EQ(target.GetBrush().Color, MakeRGBColor(255, 0, 0));
  EXPECT_EQ(target.GetFontName(), u"Arial");

  TkwRunProperties stating;
  SetBold(stating, false);
  // Replaces the whole style set, but the bold mark made above stays. The layer therefore states
  // two things: bold off and italic on.
  stating.SetFontStyle(TkwFontStyles{TkwFontStyle::fsItalic});
  MarkRun(stating, kExplicitItalic);
  SetSize(stating, 9);
  MarkRun(stating, kExplicitColor);  // black, stated
  FResolver.UpdateRunProp(&target, &stating);
  EXPECT_FALSE(IsBold(&target));
  EXPECT_TRUE(target.GetFontStyle().Contains(TkwFontStyle::fsItalic));
  // The mark travels with the value, so the target still states its italic when it is itself used
  // as a layer later.
  EXPECT_TRUE(target.GetExplicitlySetVal().Contains(kExplicitItalic));
  EXPECT_EQ(target.GetFontSize(), 9);
  // The stating brush was never given a colour; the mark alone makes its black count and replace
  // the red.
  EXPECT_EQ(target.GetBrush().Color, MakeRGBColor(0, 0, 0));
}

// The chain is applied from the root towards the requested style. For Heading1, Normal first gives
// space after 8, space before 2 and size 11; Heading1 then overwrites with space before 24 and
// size 16, and the 8 survives. Applied the other way round, the 2 and the 11 would win.
TEST_F(StyleResolver, StyleChainAppliesTheRootFirstAndIsCached) {
  TkwStyle& normal = AddStyle(FSheet, u"Normal");
  normal.GetParagraphProperties()->SetSpaceAfter(8);
  normal.GetParagraphProperties()->SetSpaceBefore(2);
  SetSize(*normal.GetRunProperties(), 11);
  TkwStyle& heading = AddStyle(FSheet, u"Heading1", u"Normal");
  heading.GetParagraphProperties()->SetHAlignment(TkwHAlignment::haCenter);
  heading.GetParagraphProperties()->SetSpaceBefore(24);
  SetBold(*heading.GetRunProperties(), true);
  SetSize(*heading.GetRunProperties(), 16);
  AddStyle(FSheet, u"Title", u"Heading1");  // states no alignment and no bold

  TkwStyle* resolved = FResolver.ConstructStyles(u"Heading1", {});
  ASSERT_NE(resolved, nullptr);
  EXPECT_EQ(resolved->GetParagraphProperties()->GetSpaceAfter(), 8);
  EXPECT_EQ(resolved->GetParagraphProperties()->GetSpaceBefore(), 24);
  EXPECT_EQ(resolved->GetRunProperties()->GetFontSize(), 16);
  // The same pointer has to come back, which shows that the chain is not resolved again. A lookup
  // by name with an empty id reaches the same cached object.
  EXPECT_EQ(FResolver.ConstructStyles(u"Heading1", {}), resolved);
  EXPECT_EQ(FResolver.ConstructStyles({}, u"Heading1 name"), resolved);

  const TkwStyle* child = FResolver.ConstructStyles(u"Title", {});
  ASSERT_NE(child, nullptr);
  // Title states neither of these, so both come from Heading1, one step up the chain.
  EXPECT_EQ(child->GetParagraphProperties()->GetHAlignment(), TkwHAlignment::haCenter);
  EXPECT_TRUE(IsBold(child->GetRunProperties()));

  // An unknown id and a request naming nothing both answer null, so callers must check the result
  // before using it.
  EXPECT_EQ(FResolver.ConstructStyles(u"Missing", {}), nullptr);
  EXPECT_EQ(FResolver.ConstructStyles({}, {}), nullptr);
}

// A width of 0 is meaningful: such a side takes away the one inherited from below.
std::unique_ptr<TkwBorder> Side(int width, TkwBorderKind kind = TkwBorderKind::bkSingle) {
  auto side = std::make_unique<TkwBorder>(width);
  side->SetKind(kind);
  return side;
}

// Paragraph borders come from the style chain side by side: each layer's sides over those below, a side of
// no width taking one away, and the resolved paragraph carries them.
TEST_F(StyleResolver, ParagraphBordersOverlaySideBySide) {
  // The layers work out as follows. Normal gives top 1 and left 1; Heading1 puts a double top of 3
  // over it and adds a bottom of 3; Plain adds nothing. The result is top 3, bottom 3, left 1 and
  // no right side.
  TkwStyle& normal = AddStyle(FSheet, u"Normal");
  auto box = std::make_unique<TkwParaBorder>();
  box->SetTop(Side(1));
  box->SetLeft(Side(1));
  normal.GetParagraphProperties()->SetParaBorder(std::move(box));
  TkwStyle& heading = AddStyle(FSheet, u"Heading1", u"Normal");
  auto heavy = std::make_unique<TkwParaBorder>();
  heavy->SetTop(Side(3, TkwBorderKind::bkDouble));
  heavy->SetBottom(Side(3, TkwBorderKind::bkDouble));
  heading.GetParagraphProperties()->SetParaBorder(std::move(heavy));
  AddStyle(FSheet, u"Plain", u"Heading1");

  const TkwStyle* resolved = FResolver.ConstructStyles(u"Plain", {});
  ASSERT_NE(resolved, nullptr);
  const TkwParaBorder* sides = resolved->GetParagraphProperties()->GetParaBorder();
  ASSERT_NE(sides, nullptr);
  ASSERT_NE(sides->GetTop(), nullptr);
  EXPECT_EQ(sides->GetTop()->GetBorderWidth(), 3);
  EXPECT_EQ(sides->GetTop()->GetKind(), TkwBorderKind::bkDouble);
  ASSERT_NE(sides->GetBottom(), nullptr);
  ASSERT_NE(sides->GetLeft(), nullptr);
  EXPECT_EQ(sides->GetLeft()->GetBorderWidth(), 1);
  EXPECT_EQ(sides->GetRight(), nullptr);
  // The styles' own borders are copies, untouched.
  EXPECT_EQ(normal.GetParagraphProperties()->GetParaBorder()->GetBottom(), nullptr);
  // A shared side object would let a change to the resolved style reach back into Heading1.
  EXPECT_NE(sides->GetTop(), heading.GetParagraphProperties()->GetParaBorder()->GetTop());

  // A paragraph of that style taking the left side away and adding a right one.
  auto paragraph = Paragraph({u"x"}, u"Plain");
  auto own = std::make_unique<TkwParaBorder>();
  own->SetLeft(Side(0));
  own->SetRight(Side(2));
  paragraph->GetParagraphProperties()->SetParaBorder(std::move(own));
  Resolve(*paragraph);
  const TkwParaBorder* shown = paragraph->GetFinalParagraphProperties()->GetParaBorder();
  ASSERT_NE(shown, nullptr);
  ASSERT_NE(shown->GetTop(), nullptr);
  EXPECT_EQ(shown->GetTop()->GetBorderWidth(), 3);
  ASSERT_NE(shown->GetBottom(), nullptr);
  ASSERT_NE(shown->GetLeft(), nullptr);
  // A side taken away remains as an object of width 0, so code that draws borders has to check the
  // width and not only for null.
  EXPECT_EQ(shown->GetLeft()->GetBorderWidth(), 0);
  ASSERT_NE(shown->GetRight(), nullptr);
  EXPECT_EQ(shown->GetRight()->GetBorderWidth(), 2);

  // A paragraph of a style without borders has none.
  auto bare = Paragraph({u"y"});
  Resolve(*bare);
  const TkwParaBorder* none = bare->GetFinalParagraphProperties()->GetParaBorder();
  // Both forms of having no border are accepted: no border object at all, or one without these
  // sides.
  EXPECT_TRUE(none == nullptr || (none->GetTop() == nullptr && none->GetBottom() == nullptr));
}

TEST_F(StyleResolver, LoopingAndLongBasedOnChainsEnd) {
  // A and B are based on each other. The walk must stop when it comes round, yet still apply both,
  // so A ends with its own space after 1 and with space before 2 from B.
  AddStyle(FSheet, u"A", u"B").GetParagraphProperties()->SetSpaceAfter(1);
  AddStyle(FSheet, u"B", u"A").GetParagraphProperties()->SetSpaceBefore(2);
  // The shortest loop: the style is its own base, and its own indent must still be applied.
  AddStyle(FSheet, u"Self", u"Self").GetParagraphProperties()->SetLeftIndent(3);
  const TkwStyle* a = FResolver.ConstructStyles(u"A", {});
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetParagraphProperties()->GetSpaceAfter(), 1);
  EXPECT_EQ(a->GetParagraphProperties()->GetSpaceBefore(), 2);
  ASSERT_NE(FResolver.ConstructStyles(u"Self", {}), nullptr);
  EXPECT_EQ(FResolver.ConstructStyles(u"Self", {})->GetParagraphProperties()->GetLeftIndent(), 3);

  // Deep enough that following the chain by recursion would exhaust the stack.
  constexpr int kDepth = 100000;
  AddStyle(FSheet, u"s0").GetParagraphProperties()->SetRightIndent(7);
  // Each style is based on the one before it, so the indent of 7 set on s0 has to travel 99999
  // links to reach s99999.
  for (int i = 1; i < kDepth; ++i) {
    auto style = std::make_unique<TkwStyle>(u"s" + UTF8ToUnicode(std::to_string(i)));
    style->SetBasedOn(u"s" + UTF8ToUnicode(std::to_string(i - 1)));
    FSheet.Add(std::move(style));
  }
  const TkwStyle* last = FResolver.ConstructStyles(u"s" + UTF8ToUnicode(std::to_string(kDepth - 1)), {});
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->GetParagraphProperties()->GetRightIndent(), 7);
}

TEST_F(StyleResolver, DefaultStyleReachesParagraphsThatStateNothing) {
  TkwStyle& normal = AddStyle(FSheet, u"Normal", {}, TkwStyleType::stParagraph, true);
  normal.GetParagraphProperties()->SetHAlignment(TkwHAlignment::haCenter);
  normal.GetParagraphProperties()->SetSpaceAfter(11);

  auto withoutProperties = Paragraph({u"a"});
  // The as-read properties are removed altogether. A paragraph without them must be resolved like
  // one whose properties state nothing.
  withoutProperties->SetParagraphProperties(nullptr);
  auto withDirectProperties = Paragraph({u"b"});
  withDirectProperties->GetParagraphProperties()->SetLeftIndent(5);
  for (TkwParagraph* paragraph : {withoutProperties.get(), withDirectProperties.get()}) {
    Resolve(*paragraph);
    const TkwParagraphProperties* resolved = paragraph->GetFinalParagraphProperties();
    ASSERT_NE(resolved, nullptr);
    EXPECT_EQ(resolved->GetHAlignment(), TkwHAlignment::haCenter);
    EXPECT_EQ(resolved->GetSpaceAfter(), 11);
    EXPECT_EQ(resolved->GetSpaceBefore(), 0);  // never set at any layer
    // No layer states a size here, so the run falls back to 10 points.
    EXPECT_EQ(RunOf(*paragraph, 0).GetFinalRunProperties()->GetFontSize(), 10);
  }
  // The direct layer adds its indent without hiding the centring and spacing from the default
  // style.
  EXPECT_EQ(withDirectProperties->GetFinalParagraphProperties()->GetLeftIndent(), 5);
}

TEST_F(StyleResolver, CentredBoldHeadingKeepsItsFormattingUnderSilentDirectFormatting) {
  // The default tab stop belongs to the document and not to a style; it is checked below to reach
  // the final paragraph properties.
  FMediator.SetDefaultTabStop(48);
  TkwStyle& heading = AddStyle(FSheet, u"Heading1");
  heading.GetParagraphProperties()->SetHAlignment(TkwHAlignment::haCenter);
  SetBold(*heading.GetRunProperties(), true);
  TkwStyle& emphasis = AddStyle(FSheet, u"Emphasis", {}, TkwStyleType::stCharecter);
  emphasis.GetRunProperties()->SetFontStyle(TkwFontStyles{TkwFontStyle::fsItalic});
  MarkRun(*emphasis.GetRunProperties(), kExplicitItalic);

  // Each run is one case over the bold heading: nothing stated, italic stated directly, italic
  // through a character style, and bold switched off directly.
  auto paragraph = Paragraph({u"plain", u"italic only", u"styled", u"not bold"}, u"Heading1");
  TkwRunProperties& italicOnly = *RunOf(*paragraph, 1).GetRunProperties();
  italicOnly.SetFontStyle(TkwFontStyles{TkwFontStyle::fsItalic});
  MarkRun(italicOnly, kExplicitItalic);
  RunOf(*paragraph, 2).GetRunProperties()->SetStyleID(u"Emphasis");
  SetBold(*RunOf(*paragraph, 3).GetRunProperties(), false);
  Resolve(*paragraph);

  const TkwParagraphProperties& resolved = *paragraph->GetFinalParagraphProperties();
  EXPECT_EQ(resolved.GetHAlignment(), TkwHAlignment::haCenter);
  EXPECT_EQ(resolved.GetStyleID(), u"Heading1");
  EXPECT_EQ(resolved.GetDefaultTabStop(), 48);
  // Resolution also writes to the as-read properties: the style's name is filled in there from its
  // id.
  EXPECT_EQ(paragraph->GetParagraphProperties()->GetStyleName(), u"Heading1 name");
  const bool bold[] = {true, true, true, false};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const TkwRun& run = RunOf(*paragraph, i);
    // The final properties are an object of their own, so what was read from the file stays
    // available beside them.
    EXPECT_NE(run.GetFinalRunProperties(), run.GetRunProperties());
    EXPECT_EQ(IsBold(run.GetFinalRunProperties()), bold[i]);
    // The font object is built from the final properties and must agree with them, or text would
    // be measured and drawn in another weight than the properties say.
    EXPECT_TRUE(run.GetFinalRunProperties()->GetFont()->Style.Contains(TkwFontStyle::fsBold) == bold[i]);
    // The text items follow their run to the final properties.
    EXPECT_EQ(dynamic_cast<TkwTextitem&>(*run.GetItem(0)).GetRunProperties(), run.GetFinalRunProperties());
  }
  // Italic has to add to the heading's bold and not replace it, whether it comes from the run or
  // from the character style.
  EXPECT_TRUE(RunOf(*paragraph, 1).GetFinalRunProperties()->GetFontStyle().Contains(TkwFontStyle::fsItalic));
  EXPECT_TRUE(RunOf(*paragraph, 2).GetFinalRunProperties()->GetFontStyle().Contains(TkwFontStyle::fsItalic));

  // A second resolution replaces every final object and still applies the character style.
  Resolve(*paragraph);
  // The character style is found through the style id on the as-read run properties, so that id
  // has to survive the first resolution.
  EXPECT_TRUE(RunOf(*paragraph, 2).GetFinalRunProperties()->GetFontStyle().Contains(TkwFontStyle::fsItalic));
  // A text item left on the first resolution's properties would now point at a freed object.
  EXPECT_EQ(dynamic_cast<TkwTextitem&>(*RunOf(*paragraph, 2).GetItem(0)).GetRunProperties(),
            RunOf(*paragraph, 2).GetFinalRunProperties());
}

TEST_F(StyleResolver, FontPoolKeysAndNames) {
  auto paragraph = Paragraph({u"a", u"b", u"c", u"d"});
  // Runs 0 and 1 share a font, run 2 names none and run 3 differs only in size, which makes three
  // pool entries for four runs.
  for (int i = 0; i < 2; ++i) RunOf(*paragraph, i).GetRunProperties()->SetFontName(u"Arial");
  RunOf(*paragraph, 3).GetRunProperties()->SetFontName(u"Arial");
  SetSize(*RunOf(*paragraph, 3).GetRunProperties(), 12);
  Resolve(*paragraph);
  Resolve(*paragraph);  // the first resolution's fonts are gone; the pool keeps names only

  // A key is the font name followed by the size. Runs 0 and 1 state no size and get the fallback
  // of 10, hence Arial10; the run without a font name goes under defaultFont.
  const TkwFontNamePool expected{{u"Arial10", u"Arial"}, {u"Arial12", u"Arial"}, {u"defaultFont", u"Times New Roman"}};
  EXPECT_EQ(FMediator.GetFontPool(), expected);
  const TkwFont& font = *RunOf(*paragraph, 3).GetFinalRunProperties()->GetFont();
  EXPECT_EQ(font.Name, u"Arial");
  EXPECT_EQ(font.Size, 12);
  EXPECT_EQ(RunOf(*paragraph, 2).GetFinalRunProperties()->GetFont()->Name, u"Times New Roman");
  // The final properties point into the mediator's pool and do not own one, so the mediator has to
  // outlive them.
  EXPECT_EQ(RunOf(*paragraph, 0).GetFinalRunProperties()->GetFontPool(), &FMediator.GetGDIFontPool());
}

TEST_F(StyleResolver, FieldResultRunsAndEmptyParagraphsAreResolved) {
  auto defaultRun = std::make_unique<TkwRunProperties>();
  SetSize(*defaultRun, 11);
  // The document defaults are the lowest layer; the size of 11 can only come from here, as the
  // sheet holds no styles.
  FSheet.SetDocDefaultRunProperty(std::move(defaultRun));

  auto paragraph = Paragraph({});
  auto* field = new TkwField();
  ObjectList<TkwRun> result;
  // The raw pointer stays usable after the list is moved into the field, because the move passes
  // on ownership and leaves the run where it is.
  TkwRun* resultRun = result.Add(std::make_unique<TkwRun>());
  resultRun->Add(new TkwTextitem(u"7", resultRun->GetRunProperties()));
  field->SetResult(std::move(result));
  paragraph->Add(field);
  // The result run hangs below the field and is not a direct child of the paragraph, so the
  // resolver has to descend into fields to reach it.
  Resolve(*paragraph);
  EXPECT_EQ(resultRun->GetFinalRunProperties()->GetFontSize(), 11);

  auto empty = Paragraph({});
  Resolve(*empty);
  // With no run to carry the formatting, an empty paragraph gets its run properties on its final
  // paragraph properties.
  EXPECT_EQ(empty->GetFinalParagraphProperties()->GetRunProperties()->GetFontSize(), 11);
}

// A resolver whose numbering step fails, as a damaged list definition makes it.
class FailingNumbering : public TkwStylePropertyUpdater {
 public:
  using TkwStylePropertyUpdater::TkwStylePropertyUpdater;

 protected:
  // Overrides the one step that lies between the style layer and the direct layer, so a test can
  // tell which layers ran before the failure.
  std::unique_ptr<TkwParagraphProperties> ApplyNumbering(TkwParagraph&, const TkwParagraphProperties*,
                                                         TkwParagraphProperties&, TkwDocumentMediator&) override {
    throw EConvertError();
  }
};

TEST_F(StyleResolver, FailingLayerStillLeavesFinalProperties) {
  TkwStyle& heading = AddStyle(FSheet, u"Heading1");
  heading.GetParagraphProperties()->SetHAlignment(TkwHAlignment::haRight);
  auto paragraph = Paragraph({u"x"}, u"Heading1");
  paragraph->GetParagraphProperties()->SetLeftIndent(30);  // the direct layer comes after the failure
  FailingNumbering resolver(FSheet);
  // The exception must not escape from here: one damaged list may cost a paragraph some
  // formatting, but not stop the whole document.
  resolver.ApplyStyleHierarchy(*paragraph, FMediator, nullptr, nullptr, nullptr);

  const TkwParagraphProperties* resolved = paragraph->GetFinalParagraphProperties();
  ASSERT_NE(resolved, nullptr);
  // The style layer ran before the failure and its result is kept.
  EXPECT_EQ(resolved->GetHAlignment(), TkwHAlignment::haRight);
  // The direct indent of 30 is lost, because its layer comes after the failing step. The value is
  // still a usable 0 and not the unset marker.
  EXPECT_EQ(resolved->GetLeftIndent(), 0);
  EXPECT_EQ(resolved->GetSpaceAfter(), 0);
  const TkwRun& run = RunOf(*paragraph, 0);
  // The runs are still resolved after the paragraph's failure, with the fallback size and a font,
  // so later stages can rely on both.
  ASSERT_NE(run.GetFinalRunProperties(), run.GetRunProperties());
  EXPECT_EQ(run.GetFinalRunProperties()->GetFontSize(), 10);
  EXPECT_NE(run.GetFinalRunProperties()->GetFont(), nullptr);
}

// A right-to-left run, or one holding complex-script text, is set in the complex-script font, size, bold and
// italic its layers state; what they leave unstated, and every other run, keeps the Latin setting. The
// final properties keep their Latin values for writers.
TEST_F(StyleResolver, ComplexScriptRunsTakeTheirComplexScriptFont) {
  auto defaults = std::make_unique<TkwRunProperties>();
  defaults->SetFontName(u"Latin Face");
  defaults->SetCS(u"Complex Face");
  // In half-points: 32 stands for 16 points, the size expected wherever a complex-script case
  // states none of its own.
  defaults->SetComplexFontSize(32);
  FSheet.SetDocDefaultRunProperty(std::move(defaults));
  struct TCase {
    const char* Name;
    const char16_t* Text;
    bool RightToLeft;
    int ComplexSize;     // half-points; kUnset keeps the default's 32
    int BoldComplex;     // -1 unstated, else bCs
    const char16_t* ExpectedName;
    int ExpectedSize;
    bool ExpectedBold;
  };
  // Half-points are halved with a half rounded up: 27 gives 13.5 and so 14 points, while 20 gives
  // 10 and 40 gives 20. The right-to-left mark is enough by itself, even for Latin letters and
  // digits, and Hebrew or Thai text is enough without it. Digits alone are neither, so the last
  // case keeps 9 points and bold although it states a complex size and complex bold off.
  const TCase cases[] = {
      {"Latin text", u"Latin", false, kUnset, -1, u"Latin Face", 9, true},
      {"right-to-left Arabic", u"\u0633\u0644\u0627\u0645", true, kUnset, 0, u"Complex Face", 16, false},
      {"Hebrew without the right-to-left mark", u"\u05E9\u05DC\u05D5\u05DD", false, 27, 1, u"Complex Face", 14, true},
      {"Thai", u"\u0E2A\u0E27\u0E31\u0E2A", false, 20, -1, u"Complex Face", 10, true},
      {"right-to-left Latin letters and digits", u"ABC 1394", true, 40, -1, u"Complex Face", 20, true},
      {"digits alone", u"1394", false, 40, 0, u"Latin Face", 9, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto paragraph = Paragraph({c.Text});
    TkwRunProperties& asRead = *RunOf(*paragraph, 0).GetRunProperties();
    SetSize(asRead, 9);
    // Latin bold is on in all the cases, so a result that is not bold can only come from complex
    // bold stated as off.
    SetBold(asRead, true);
    // Set only when true, which leaves the property unstated in the other cases instead of stating
    // left-to-right.
    if (c.RightToLeft) asRead.SetRightToLeft(true);
    if (c.ComplexSize != kUnset) asRead.SetComplexFontSize(c.ComplexSize);
    // The -1 leaves complex bold unstated, and the run then keeps its Latin bold, as the Thai case
    // expects.
    if (c.BoldComplex >= 0) asRead.SetComplexBold(c.BoldComplex == 1);
    Resolve(*paragraph);
    const TkwRunProperties& final = *RunOf(*paragraph, 0).GetFinalRunProperties();
    const TkwFont& font = *final.GetFont();
    EXPECT_EQ(font.Name, c.ExpectedName);
    EXPECT_EQ(font.Size, c.ExpectedSize);
    EXPECT_EQ(font.Style.Contains(TkwFontStyle::fsBold), c.ExpectedBold);
    // Only the font object changes over to complex script. If these values changed too, a writer
    // would store 16 or 20 as the Latin size in place of 9.
    EXPECT_EQ(final.GetFontSize(), 9);
    EXPECT_EQ(final.GetFontName(), u"Latin Face");
  }
  // The mark of a right-to-left paragraph measures in its complex-script size too.
  TkwRunProperties mark;
  mark.SetFontName(u"Latin Face");
  mark.SetCS(u"Complex Face");
  mark.SetComplexFontSize(48);
  mark.SetComplexItalic(true);
  TkwFont font;
  font.Name = u"Latin Face";
  font.Size = 10;
  // The helper does not ask whether it applies: this mark was never made right-to-left and no text
  // is passed, yet the font changes. Deciding is the caller's part, with UsesComplexScript. The 48
  // half-points become 24 points.
  ApplyComplexScriptFont(mark, font);
  EXPECT_EQ(font.Name, u"Complex Face");
  EXPECT_EQ(font.Size, 24);
  EXPECT_TRUE(font.Style.Contains(TkwFontStyle::fsItalic));
  EXPECT_TRUE(UsesComplexScript(mark, u"\u0627"));
  // Digits, a space and a Latin letter do not count as complex script, and the mark has no
  // right-to-left setting to decide otherwise.
  EXPECT_FALSE(UsesComplexScript(mark, u"12 a"));
}

// A table style with borders, shading and margins for the whole table and, when regions is set, first-row
// (bold, centred) and top-left (right-aligned, not bold) formatting.
TkwTableStyle& AddTableStyle(TkwWordStyles& sheet, bool regions) {
  auto style = std::make_unique<TkwTableStyle>(u"Grid");
  auto table = std::make_unique<TkwTableProperties>();
  table->SetBorder(TkwBorderType::Top, std::make_unique<TkwBorder>(2));
  table->SetBorder(TkwBorderType::InsideH, std::make_unique<TkwBorder>(1));
  table->SetFillColor(MakeRGBColor(0, 0, 255));
  // Only the left margin is stated; a later test relies on the right one being left alone.
  table->GetMargins().SetLeft(7);
  style->SetTableProperties(std::move(table));
  if (regions) {
    // Regions overlap on purpose: the top-left cell also lies in the first row, and the two
    // disagree on alignment and bold, so the result shows which was applied last.
    auto conditional = std::make_unique<TkwConditionalStyles>();
    auto firstRow = std::make_unique<TkwConditionalTableStyle>();
    firstRow->SetParagraphProperties(std::make_unique<TkwParagraphProperties>());
    firstRow->GetParagraphProperties()->SetHAlignment(TkwHAlignment::haCenter);
    firstRow->SetRunProperties(std::make_unique<TkwRunProperties>());
    SetBold(*firstRow->GetRunProperties(), true);
    firstRow->SetTableCellProperties(std::make_unique<TkwTableCellProperties>());
    // Differs from the table's own blue, which tells cell shading from table shading in the
    // checks.
    firstRow->GetTableCellProperties()->SetFillColor(MakeRGBColor(200, 200, 200));
    auto topLeft = std::make_unique<TkwConditionalTableStyle>();
    topLeft->SetParagraphProperties(std::make_unique<TkwParagraphProperties>());
    topLeft->GetParagraphProperties()->SetHAlignment(TkwHAlignment::haRight);
    topLeft->SetRunProperties(std::make_unique<TkwRunProperties>());
    // States bold as off. Without the mark, the first row's bold would show through in the corner.
    SetBold(*topLeft->GetRunProperties(), false);
    conditional->emplace(TkwTableRegions::trFirstRow, std::move(firstRow));
    conditional->emplace(TkwTableRegions::trTopLeft, std::move(topLeft));
    style->SetConditionalStyles(std::move(conditional));
  }
  // The sheet answers the base style type, so the cast recovers the table style; being to a
  // reference, it throws if the type is wrong.
  return dynamic_cast<TkwTableStyle&>(*sheet.Add(std::move(style)));
}

// A table of two rows of two cells, each cell with one paragraph and its own cell properties, using style
// Grid with the first-row and top-left regions switched on.
std::unique_ptr<flow::TkwTable> GridTable() {
  auto table = std::make_unique<flow::TkwTable>(2, 2, 0);
  table->GetTableProperties().SetStyleID(u"Grid");
  // A region needs two things: the look switches it on for the table, and the marks on a row or
  // cell below say who belongs to it.
  table->GetTableProperties().GetLook()[TkwTableRegions::trFirstRow] = true;
  table->GetTableProperties().GetLook()[TkwTableRegions::trTopLeft] = true;
  // A border the style Grid does not state, there to show that merging the style keeps what the
  // table has of its own.
  table->GetTableProperties().SetBorder(TkwBorderType::Left, std::make_unique<TkwBorder>(3));
  table->GetRows().GetItem(0)->GetTableRowProperties().GetCnfStyles()[TkwTableRegions::trFirstRow] = true;
  for (const auto& row : table->GetRows()) {
    for (const auto& cell : row->GetCells()) {
      cell->SetTableCellProperties(std::make_unique<TkwTableCellProperties>());
      cell->InsertItem(Paragraph({u"cell"}));
    }
  }
  table->GetRows().GetItem(0)->GetCells().GetItem(0)->GetTableCellProperties()->GetCnfStyles()[TkwTableRegions::trTopLeft] =
      true;
  return table;
}

class TableStyleResolver : public StyleResolver {
 protected:
  // Resolves every paragraph of the table; answers the final properties of the paragraph of cell (r, c).
  void ResolveTable(flow::TkwTable& table) {
    // Every call passes the same table, so the table style meets already merged table properties
    // from the second paragraph on, and the result must stay the same.
    for (const auto& row : table.GetRows())
      for (const auto& cell : row->GetCells())
        for (const auto& item : cell->GetDocItems())
          FResolver.ApplyStyleHierarchy(dynamic_cast<TkwParagraph&>(*item), FMediator, &table, row.get(), cell.get());
  }
  static TkwParagraph& CellParagraph(const flow::TkwTable& table, int r, int c) {
    return dynamic_cast<TkwParagraph&>(*table.GetRows().GetItem(r)->GetCells().GetItem(c)->GetDocItems().GetItem(0));
  }
};

TEST_F(TableStyleResolver, StyleWithoutRegionsGivesItsTablePropertiesAndMarksCells) {
  const TkwTableStyle& style = AddTableStyle(FSheet, false);
  auto table = GridTable();
  ResolveTable(*table);

  // Unlike paragraphs and runs, a table has no separate final object here: the style is merged
  // into the table's own properties.
  const TkwTableProperties& merged = table->GetTableProperties();
  ASSERT_NE(merged.GetBorder(TkwBorderType::Top), nullptr);
  EXPECT_EQ(merged.GetBorder(TkwBorderType::Top)->GetBorderWidth(), 2);
  // The border is a copy, as the table and the style each own theirs.
  EXPECT_NE(merged.GetBorder(TkwBorderType::Top), style.GetTableProperties()->GetBorder(TkwBorderType::Top));
  ASSERT_NE(merged.GetBorder(TkwBorderType::Left), nullptr);  // the table's own border stays
  EXPECT_EQ(merged.GetBorder(TkwBorderType::Left)->GetBorderWidth(), 3);
  // The fill colour comes with this flag, which tells a shaded table from one that merely holds a
  // colour value.
  EXPECT_TRUE(merged.GetShadeApplied());
  EXPECT_EQ(merged.GetFillColor(), MakeRGBColor(0, 0, 255));
  EXPECT_EQ(merged.GetStyleID(), u"Grid");
  // The mark is set even though the style has no regions and so nothing for the individual cells.
  for (const auto& row : table->GetRows())
    for (const auto& cell : row->GetCells()) EXPECT_TRUE(cell->GetTableCellProperties()->GetIsPropertyUpdated());
  EXPECT_EQ(CellParagraph(*table, 0, 1).GetFinalParagraphProperties()->GetHAlignment(), TkwHAlignment::haLeft);
}

TEST_F(TableStyleResolver, FirstRowRegionAndLaterCornerRegion) {
  AddTableStyle(FSheet, true);
  auto table = GridTable();
  ResolveTable(*table);

  struct TCase {
    int Row, Column;
    TkwHAlignment Alignment;
    bool Bold;
  };
  // Row 0 is marked as first row, so its cells become centred and bold. Cell (0, 0) is also marked
  // top-left, and that region is applied later, turning it right-aligned and not bold. Row 1
  // carries no marks and keeps the plain values.
  const TCase cases[] = {{0, 0, TkwHAlignment::haRight, false},
                         {0, 1, TkwHAlignment::haCenter, true},
                         {1, 0, TkwHAlignment::haLeft, false},
                         {1, 1, TkwHAlignment::haLeft, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Row << "," << c.Column);
    const TkwParagraph& paragraph = CellParagraph(*table, c.Row, c.Column);
    EXPECT_EQ(paragraph.GetFinalParagraphProperties()->GetHAlignment(), c.Alignment);
    EXPECT_EQ(IsBold(RunOf(paragraph, 0).GetFinalRunProperties()), c.Bold);
  }
  const TkwTableCellProperties& firstRowCell = *table->GetRows().GetItem(0)->GetCells().GetItem(1)->GetTableCellProperties();
  EXPECT_TRUE(firstRowCell.GetShadeApplied());
  EXPECT_EQ(firstRowCell.GetFillColor(), MakeRGBColor(200, 200, 200));
  EXPECT_TRUE(firstRowCell.GetIsPropertyUpdated());
  // The table's blue stays on the table; a cell outside every region gets no shading of its own.
  EXPECT_FALSE(table->GetRows().GetItem(1)->GetCells().GetItem(1)->GetTableCellProperties()->GetShadeApplied());

  // A second paragraph in an updated cell still takes the region's paragraph formatting.
  TkwTableCell& cell = *table->GetRows().GetItem(0)->GetCells().GetItem(1);
  cell.InsertItem(Paragraph({u"more"}));
  auto& second = dynamic_cast<TkwParagraph&>(*cell.GetDocItems().GetItem(1));
  // The cell is already marked as updated from the first pass. That mark may spare merging the
  // cell properties again, but must not skip the paragraph layer.
  FResolver.ApplyStyleHierarchy(second, FMediator, table.get(), table->GetRows().GetItem(0), &cell);
  EXPECT_EQ(second.GetFinalParagraphProperties()->GetHAlignment(), TkwHAlignment::haCenter);
}

TEST_F(TableStyleResolver, TableStyleChainsCopyConditionalStyles) {
  TkwTableStyle& base = AddTableStyle(FSheet, true);
  auto derived = std::make_unique<TkwTableStyle>(u"Derived");
  // The derived style states nothing else, so whatever the resolved style holds has come through
  // the chain.
  derived->SetBasedOn(base.GetStyleID());
  FSheet.Add(std::move(derived));
  const TkwTableStyle* resolved = FResolver.ConstructTableStyle(u"Derived");
  ASSERT_NE(resolved, nullptr);
  ASSERT_NE(resolved->GetConditionalStyles(), nullptr);
  const auto& firstRow = resolved->GetConditionalStyles()->at(TkwTableRegions::trFirstRow);
  // The resolved style has its own copy of each region, as both styles own their region objects
  // and free them separately.
  EXPECT_NE(firstRow.get(), base.GetConditionalStyles()->at(TkwTableRegions::trFirstRow).get());
  EXPECT_TRUE(IsBold(firstRow->GetRunProperties()));
  EXPECT_EQ(resolved->GetTableProperties()->GetMargins().GetLeft(), 7);
  EXPECT_EQ(FResolver.ConstructTableStyle(u"Missing"), nullptr);
  AddStyle(FSheet, u"Paragraph");
  // The id exists in the sheet but belongs to a paragraph style, so a table style lookup has to
  // answer null, just as for an unknown id.
  EXPECT_EQ(FResolver.ConstructTableStyle(u"Paragraph"), nullptr);

  // A table whose style id names no table style is left alone.
  auto table = GridTable();
  table->GetTableProperties().SetStyleID(u"Paragraph");
  ResolveTable(*table);
  EXPECT_EQ(table->GetTableProperties().GetBorder(TkwBorderType::Top), nullptr);
  // The failed table style lookup must not stop the paragraphs in the cells from being resolved.
  EXPECT_NE(CellParagraph(*table, 0, 0).GetFinalParagraphProperties(), nullptr);
}

// A table that names no style takes the document's default table style, so its cells get the default's
// margins; a table naming a style of its own does not.
TEST_F(TableStyleResolver, TableWithoutAStyleTakesTheDefaultTableStyle) {
  auto normal = std::make_unique<TkwTableStyle>(u"TableNormal");
  normal->SetDefaultStyle(true);
  normal->SetTableProperties(std::make_unique<TkwTableProperties>());
  normal->GetTableProperties()->GetMargins().SetLeft(7);
  normal->GetTableProperties()->GetMargins().SetRight(7);
  FSheet.Add(std::move(normal));
  // Sides a table leaves unstated, as the readers leave them.
  const auto unstated = [](flow::TkwTable& table) {
    // INT_MIN lies outside the range of real margins, so a side can be told apart from one
    // deliberately set to 0 and be filled from the style.
    TkwMargin& margins = table.GetTableProperties().GetMargins();
    margins.SetLeft(INT_MIN);
    margins.SetTop(INT_MIN);
    margins.SetRight(INT_MIN);
    margins.SetBottom(INT_MIN);
  };
  auto plain = GridTable();
  plain->GetTableProperties().SetStyleID({});
  unstated(*plain);
  ResolveTable(*plain);
  EXPECT_EQ(plain->GetTableProperties().GetMargins().GetLeft(), 7);
  EXPECT_EQ(plain->GetTableProperties().GetMargins().GetRight(), 7);
  EXPECT_NE(plain->GetTableProperties().GetBorder(TkwBorderType::Left), nullptr);  // its own border stays

  // The default table style is still in the sheet here, so the table below could wrongly take
  // margins from both.
  AddTableStyle(FSheet, false);
  auto styled = GridTable();
  unstated(*styled);
  ResolveTable(*styled);
  EXPECT_EQ(styled->GetTableProperties().GetMargins().GetLeft(), 7);  // the style Grid's own
  // The deciding check, since both styles have a left margin of 7. Only the default states a right
  // margin, so a 7 here would mean it had leaked into a table that names Grid.
  EXPECT_NE(styled->GetTableProperties().GetMargins().GetRight(), 7);
}

// The document of scripts/flow_oracle.py style_resolution built through the harness: the styles as that
// script defines them, paragraphs whose as-read properties state only their style, runs that state only
// what the script sets directly, and a table whose first row the reader marks as such.
TEST_F(StyleResolver, SameCaseAsTheOfficeSuiteRendering) {
  std::ifstream in(std::string(KW_TEST_DATA_DIR) + "/flow/style_resolution.txt");
  ASSERT_TRUE(in) << "tests/data/flow/style_resolution.txt is missing";

  TkwStyle& normal = AddStyle(FSheet, u"Normal", {}, TkwStyleType::stParagraph, true);
  // Stated on the default style, so paragraphs that name no style have a layer with a stated size
  // to draw on.
  SetSize(*normal.GetRunProperties(), 11);
  SetSize(*AddStyle(FSheet, u"BaseHeading").GetRunProperties(), 14);
  TkwStyle& heading = AddStyle(FSheet, u"CentredHeading", u"BaseHeading");
  heading.GetParagraphProperties()->SetHAlignment(TkwHAlignment::haCenter);
  SetBold(*heading.GetRunProperties(), true);
  TkwStyle& child = AddStyle(FSheet, u"ChildHeading", u"CentredHeading");
  child.GetRunProperties()->SetFontStyle(TkwFontStyles{TkwFontStyle::fsItalic});
  MarkRun(*child.GetRunProperties(), kExplicitItalic);
  SetBold(*AddStyle(FSheet, u"Stress", {}, TkwStyleType::stCharecter).GetRunProperties(), true);
  // The corner region is dropped because this table has only a first row to format; left in, it
  // could change the header cell.
  AddTableStyle(FSheet, true).GetConditionalStyles()->erase(TkwTableRegions::trTopLeft);

  flowtest::FlowDocumentBuilder builder(FMediator);
  std::map<std::string, std::pair<TkwParagraph*, TkwRun*>> runs;
  // Replaces the paragraph's as-read properties with ones that state just the style, appends a run
  // holding the word and files both under that word. The run is answered so that the caller can
  // add direct formatting. Words have to be unique, since a repeated one would overwrite the
  // earlier entry.
  const auto paragraph = [&](const char* word, const UnicodeString& styleID, TkwParagraph& target) -> TkwRun& {
    auto asRead = std::make_unique<TkwParagraphProperties>();
    asRead->SetStyleID(styleID);
    target.SetParagraphProperties(std::move(asRead));
    TkwRun& run = builder.Run(target, UTF8ToUnicode(word));
    runs[word] = {&target, &run};
    return run;
  };
  // By the styles above, the two headings and the child come out centred and bold, the child
  // inheriting both from CentredHeading. The normal paragraph is neither, the stressed one is bold
  // only, the table's header is centred and bold through the first-row region, and its body is
  // neither.
  paragraph("heading", u"CentredHeading", builder.Paragraph());
  TkwRunProperties& italic = *paragraph("headingitalic", u"CentredHeading", builder.Paragraph()).GetRunProperties();
  italic.SetFontStyle(TkwFontStyles{TkwFontStyle::fsItalic});
  MarkRun(italic, kExplicitItalic);
  paragraph("child", u"ChildHeading", builder.Paragraph());
  paragraph("normal", {}, builder.Paragraph());
  paragraph("stressed", {}, builder.Paragraph()).GetRunProperties()->SetStyleID(u"Stress");
  flow::TkwTable& table = builder.Table(2, 1, 624);
  table.GetTableProperties().SetStyleID(u"Grid");
  table.GetTableProperties().GetLook()[TkwTableRegions::trFirstRow] = true;
  table.GetRows().GetItem(0)->GetTableRowProperties().GetCnfStyles()[TkwTableRegions::trFirstRow] = true;
  const auto cellParagraph = [&](int row) -> TkwParagraph& {
    return dynamic_cast<TkwParagraph&>(*table.GetRows().GetItem(row)->GetCells().GetItem(0)->GetDocItems().GetItem(0));
  };
  paragraph("header", {}, cellParagraph(0));
  paragraph("body", {}, cellParagraph(1));

  // Takes over ownership of the items. It has to live to the end of the test, as the map and the
  // table reference point into them.
  const ObjectList<TkwDocItem> body = builder.TakeBody();
  for (const auto& item : body) {
    // The cast skips the table, whose paragraphs need their row and cell passed along and are
    // resolved in the loop below.
    if (auto* para = dynamic_cast<TkwParagraph*>(item.get())) Resolve(*para);
  }
  for (int row = 0; row < 2; ++row) {
    TkwTableRow* tableRow = table.GetRows().GetItem(row);
    FResolver.ApplyStyleHierarchy(cellParagraph(row), FMediator, &table, tableRow, tableRow->GetCells().GetItem(0));
  }

  std::string line;
  int lines = 0;
  while (std::getline(in, line)) {
    // Each line holds three fields separated by spaces: the word, its alignment and its weight.
    // Anything other than "centred" or "bold" counts as the plain value.
    std::istringstream fields(line);
    std::string word, alignment, weight;
    fields >> word >> alignment >> weight;
    SCOPED_TRACE(word);
    // Must stop the test here: indexing the map with an unknown word would insert a pair of null
    // pointers, which the checks below would then follow.
    ASSERT_TRUE(runs.contains(word));
    const auto [para, run] = runs[word];
    EXPECT_EQ(para->GetFinalParagraphProperties()->GetHAlignment() == TkwHAlignment::haCenter, alignment == "centred");
    EXPECT_EQ(IsBold(run->GetFinalRunProperties()), weight == "bold");
    ++lines;
  }
  // Guards against a shortened or empty data file, which would otherwise pass with some of the
  // seven words never compared.
  EXPECT_EQ(lines, static_cast<int>(runs.size()));
}

}  // namespace
}  // namespace kw
