/*
 * Exercises the formatting objects of runs and paragraphs, with their borders and tab stops:
 * creation values, side effects of setters, copying and comparison. Nested objects such as
 * brushes, fonts and borders are copied deeply, so most copy tests change the copy and look at the
 * source again. Styles are only pointed to and stay shared. Some values are left out of a copy by
 * rule, among them font and colour references, bar borders and additional information, and the
 * tests pin those exceptions too.
 */
#include "kwWordDOMProperties.h"

#include <gtest/gtest.h>

#include <memory>

#include "kwWordDOMStyles.h"

namespace kw {
namespace {

// Counts its own destruction, to see who frees an object handed over.
class Tracked : public TObject {
 public:
  explicit Tracked(int& freed) : FFreed(freed) {}
  ~Tracked() override { ++FFreed; }

 private:
  // The counter is held by reference and written in the destructor, so it has to be declared
  // outside the scope in which the object dies.
  int& FFreed;
};

std::unique_ptr<TkwBorder> Border(int width, TkwRGBColor color = {}) {
  auto border = std::make_unique<TkwBorder>(width);
  border->SetColor(color);
  return border;
}

TEST(FlowModelProperties, CreationValues) {
  const TkwRunProperties run;
  // The number is written out here, although paragraph values are compared with kUnset, so a
  // change of that constant's value would be noticed. It is the largest 32-bit signed integer.
  EXPECT_EQ(run.GetFontSize(), 2147483647);
  EXPECT_EQ(run.GetFontreference(), -1);
  EXPECT_EQ(run.GetColorReference(), -1);
  // This reference starts at 0, unlike the font and colour references, which use -1.
  EXPECT_EQ(run.GetHighlightColorReference(), 0);
  EXPECT_EQ(run.GetBrush().Color, MakeRGBColor(0, 0, 0));
  EXPECT_EQ(run.GetFont(), nullptr);
  EXPECT_EQ(run.GetRunBorder(), nullptr);
  EXPECT_FALSE(run.GetIsHighLightColor());
  EXPECT_EQ(run.GetTextAlignment(), TkwTextAlignment::taBaseline);
  EXPECT_TRUE(run.GetExplicitlySetVal().IsEmpty());

  const TkwParagraphProperties paragraph;
  // Unset is kept apart from 0 because an indent or spacing of 0 is a real setting. Code that
  // calculates with these values has to test for kUnset first, or the sum may overflow.
  for (int value : {paragraph.GetSpaceBefore(), paragraph.GetSpaceAfter(), paragraph.GetFirstLineIndent(),
                    paragraph.GetLeftIndent(), paragraph.GetRightIndent(), paragraph.GetLineSpacing(),
                    paragraph.GetHanging()})
    EXPECT_EQ(value, kUnset);
  // The default tab stop is an exception and starts at 0 rather than kUnset.
  EXPECT_EQ(paragraph.GetDefaultTabStop(), 0);
  EXPECT_EQ(paragraph.GetNumberID(), -1);
  EXPECT_EQ(paragraph.GetNumberLevel(), -1);
  EXPECT_EQ(paragraph.GetFontreference(), -1);
  EXPECT_EQ(paragraph.GetColorReference(), -1);
  EXPECT_EQ(paragraph.GetLineSpacingRule(), TkwSpacingRule::srAuto);
  EXPECT_EQ(paragraph.GetHAlignment(), TkwHAlignment::haLeft);
  EXPECT_EQ(paragraph.GetVAlignment(), TkwVAlignment::vaTop);
  // The alignment getter already answers haLeft, so only this empty set tells that nobody has
  // chosen an alignment.
  EXPECT_TRUE(paragraph.GetExplicitlySetParaProperties().IsEmpty());
  ASSERT_NE(paragraph.GetRunProperties(), nullptr);
  EXPECT_EQ(paragraph.GetRunProperties()->GetFontSize(), kUnset);

  const TkwBorder border;
  EXPECT_EQ(border.GetColor(), MakeRGBColor(0, 0, 0));
  EXPECT_EQ(border.GetBorderWidth(), 0);
  EXPECT_EQ(border.GetPenStyle(), TkwDashStyle::dsSolid);
  EXPECT_EQ(TkwBorder(3).GetBorderWidth(), 3);

  const TkwPageBorder page;
  EXPECT_EQ(page.GetLeft(), nullptr);
  EXPECT_EQ(page.GetPageBorderDisplay(), TkwPageBorderDisplay::pbdAllPages);
  EXPECT_EQ(page.GetZOrder(), TkwPageBorderZOrder::pbzBack);
  EXPECT_EQ(page.GetPageBorderOffsetFrom(), TkwPageBorderOffsetFrom::pbofPage);
  EXPECT_EQ(TkwParaBorder().GetBetween(), nullptr);
}

TEST(FlowModelProperties, Setters) {
  TkwRunProperties run;
  run.SetCS(u"Mangal");
  run.SetEastAsia(u"SimSun");
  // The font name comes last on purpose: it fills ASCII and ANSI, and the two values set before it
  // must survive.
  run.SetFontName(u"Arial");
  EXPECT_EQ(run.GetASCII(), u"Arial");
  EXPECT_EQ(run.GetANSI(), u"Arial");
  EXPECT_EQ(run.GetCS(), u"Mangal");
  EXPECT_EQ(run.GetEastAsia(), u"SimSun");

  // Setting the colour also switches the highlight flag on; there is no separate call for it here.
  run.SetHighLightColor(MakeRGBColor(255, 255, 0));
  EXPECT_TRUE(run.GetIsHighLightColor());
  EXPECT_EQ(run.GetHighLightColor(), MakeRGBColor(255, 255, 0));

  auto font = std::make_unique<TkwFont>();
  TkwFont* const kept = font.get();
  run.SetFont(std::move(font));
  // Null is ignored and the font stays, as the saved pointer proves. The setter cannot be used to
  // remove a font.
  run.SetFont(nullptr);
  EXPECT_EQ(run.GetFont(), kept);

  TkwStyle style;
  style.SetStyleID(u"Heading1");
  style.SetStyleName(u"heading 1");
  run.SetStyle(&style);
  EXPECT_EQ(run.GetStyleID(), u"Heading1");
  EXPECT_EQ(run.GetStyleName(), u"heading 1");
  // The ID is changed before the style is taken away, which shows that a null style clears only
  // the pointer and leaves the ID alone.
  run.SetStyleID(u"Other");
  run.SetStyle(nullptr);
  EXPECT_EQ(run.GetStyle(), nullptr);
  EXPECT_EQ(run.GetStyleID(), u"Other");

  TkwParagraphProperties paragraph;
  paragraph.SetHAlignment(TkwHAlignment::haCenter);
  EXPECT_EQ(paragraph.GetHAlignment(), TkwHAlignment::haCenter);
  EXPECT_TRUE(paragraph.GetExplicitlySetParaProperties().Contains(1));
  paragraph.SetStyle(&style);
  EXPECT_EQ(paragraph.GetStyleName(), u"heading 1");

  TkwTabList& tabs = paragraph.GetTabs();
  EXPECT_TRUE(tabs.empty());
  EXPECT_EQ(&paragraph.GetTabs(), &tabs);
}

TEST(FlowModelProperties, RunPropertiesCopy) {
  TkwStyle style;
  style.SetStyleName(u"Strong");
  TkwRunProperties source;
  source.SetFontName(u"Arial");
  // ASCII is made to differ from the font name. The copy has Arial in both ASCII and ANSI, so a
  // value of ASCII set on its own does not carry over.
  source.SetASCII(u"Courier New");
  source.SetCS(u"Mangal");
  source.SetFontSize(14);
  source.SetFontStyle({TkwFontStyle::fsBold});
  source.GetBrush().Color = MakeRGBColor(200, 0, 0);
  source.SetRunBorder(Border(2));
  source.SetStyle(&style);
  // The ID is set after the style, so it no longer matches the style's own. A copy that assigned
  // the style last would overwrite "StrongId".
  source.SetStyleID(u"StrongId");
  source.SetHighLightColor(MakeRGBColor(0, 255, 0));
  // Setting the colour turned the flag on, and here it is turned off again. The copy must have the
  // colour with the flag still off, so the flag has to be copied after the colour.
  source.SetIsHighLightColor(false);
  source.SetFontreference(4);
  source.SetTextAlignment(TkwTextAlignment::taSubscript);

  const auto copy = source.Clone();
  EXPECT_EQ(copy->GetASCII(), u"Arial");
  EXPECT_EQ(copy->GetANSI(), u"Arial");
  EXPECT_EQ(copy->GetCS(), u"Mangal");
  EXPECT_EQ(copy->GetFontSize(), 14);
  EXPECT_TRUE(copy->GetFontStyle().Contains(TkwFontStyle::fsBold));
  EXPECT_EQ(copy->GetBrush().Color, MakeRGBColor(200, 0, 0));
  EXPECT_NE(&copy->GetBrush(), &source.GetBrush());
  EXPECT_EQ(copy->GetHighLightColor(), MakeRGBColor(0, 255, 0));
  EXPECT_FALSE(copy->GetIsHighLightColor());
  EXPECT_EQ(copy->GetStyle(), &style);
  EXPECT_EQ(copy->GetStyleName(), u"Strong");
  EXPECT_EQ(copy->GetStyleID(), u"StrongId");
  // The source has 4 here; the reference is not copied and the copy keeps its creation value.
  EXPECT_EQ(copy->GetFontreference(), -1);
  EXPECT_EQ(copy->GetTextAlignment(), TkwTextAlignment::taSubscript);
  ASSERT_NE(copy->GetRunBorder(), nullptr);
  EXPECT_NE(copy->GetRunBorder(), source.GetRunBorder());

  // The copy is independent of its source.
  copy->GetRunBorder()->SetBorderWidth(9);
  copy->GetBrush().Color = MakeRGBColor(1, 2, 3);
  EXPECT_EQ(source.GetRunBorder()->GetBorderWidth(), 2);
  EXPECT_EQ(source.GetBrush().Color, MakeRGBColor(200, 0, 0));

  // A source without a border leaves the destination's own.
  TkwRunProperties plain;
  TkwRunProperties dest;
  dest.SetRunBorder(Border(5));
  TkwRunProperties::Assign(plain, dest);
  ASSERT_NE(dest.GetRunBorder(), nullptr);
  EXPECT_EQ(dest.GetRunBorder()->GetBorderWidth(), 5);
}

TEST(FlowModelProperties, RunPropertiesCopyFontObject) {
  TkwRunProperties source;
  auto font = std::make_unique<TkwFont>();
  font->Name = u"Georgia";
  font->Size = 11;
  source.SetFont(std::move(font));
  TkwRunProperties dest;
  TkwRunProperties::Assign(source, dest);
  ASSERT_NE(dest.GetFont(), nullptr);
  EXPECT_NE(dest.GetFont(), source.GetFont());
  EXPECT_EQ(dest.GetFont()->Name, u"Georgia");
  EXPECT_EQ(dest.GetFont()->Size, 11);

  // A source without a font object gives a copy without one, so the copy draws as the source does.
  TkwRunProperties none;
  // This differs both from SetFont, which ignores null, and from the run border, which stays when
  // the source has none: the Georgia font already in the destination has to go.
  TkwRunProperties::Assign(none, dest);
  EXPECT_EQ(dest.GetFont(), nullptr);
}

TEST(FlowModelProperties, ParagraphPropertiesCopy) {
  TkwParagraphProperties source;
  source.SetLeftIndent(48);
  source.SetLineSpacing(360);
  source.SetLineSpacingRule(TkwSpacingRule::srAtleast);
  source.SetNumberID(3);
  source.SetStyleName(u"List");
  source.SetVAlignment(TkwVAlignment::vaBottom);
  source.GetRunProperties()->SetFontName(u"Verdana");
  auto border = std::make_unique<TkwParaBorder>();
  border->SetTop(Border(1));
  source.SetParaBorder(std::move(border));
  TkwTab tab;
  tab.SetPosition(96);
  tab.SetTabStopValue(TkwTabStopValue::tsvDecimal);
  source.GetTabs().push_back(tab);
  source.SetColorReference(7);

  const auto copy = source.Clone();
  EXPECT_EQ(copy->GetLeftIndent(), 48);
  EXPECT_EQ(copy->GetLineSpacing(), 360);
  EXPECT_EQ(copy->GetLineSpacingRule(), TkwSpacingRule::srAtleast);
  EXPECT_EQ(copy->GetNumberID(), 3);
  EXPECT_EQ(copy->GetStyleName(), u"List");
  EXPECT_EQ(copy->GetVAlignment(), TkwVAlignment::vaBottom);
  EXPECT_EQ(copy->GetColorReference(), -1);
  // The copy states no alignment where the source states none.
  EXPECT_FALSE(copy->GetExplicitlySetParaProperties().Contains(kExplicitParaAlignment));
  // The same source is cloned a second time, now with an alignment, so the two copies differ only
  // through this call. A copy that always called the alignment setter would mark the first one as
  // explicit too.
  source.SetHAlignment(TkwHAlignment::haRight);
  const auto aligned = source.Clone();
  EXPECT_EQ(aligned->GetHAlignment(), TkwHAlignment::haRight);
  EXPECT_TRUE(aligned->GetExplicitlySetParaProperties().Contains(kExplicitParaAlignment));
  ASSERT_EQ(copy->GetTabs().size(), 1u);
  EXPECT_EQ(copy->GetTabs()[0].GetTabStopValue(), TkwTabStopValue::tsvDecimal);
  ASSERT_NE(copy->GetParaBorder(), nullptr);
  ASSERT_NE(copy->GetParaBorder()->GetTop(), nullptr);

  // The three edits reach into nested objects of the copy: run properties, the top border and a
  // tab stop. Each would show in the source if the copy had taken over a pointer.
  copy->GetRunProperties()->SetFontName(u"Tahoma");
  copy->GetParaBorder()->GetTop()->SetBorderWidth(4);
  copy->GetTabs()[0].SetPosition(10);
  EXPECT_EQ(source.GetRunProperties()->GetFontName(), u"Verdana");
  EXPECT_EQ(source.GetParaBorder()->GetTop()->GetBorderWidth(), 1);
  EXPECT_EQ(source.GetTabs()[0].GetPosition(), 96);

  // Tab stops are copied only from a source that has some.
  TkwParagraphProperties::Assign(TkwParagraphProperties(), *copy);
  EXPECT_EQ(copy->GetTabs().size(), 1u);
}

TEST(FlowModelProperties, ParaBorderComparison) {
  // Only the bar width varies between two borders made here. Widths of 1 and 7 still compare as
  // equal, so the bar takes no part in the comparison.
  const auto make = [](int bar) {
    auto border = std::make_unique<TkwParaBorder>();
    border->SetLeft(Border(1));
    border->SetTop(Border(2, MakeRGBColor(9, 9, 9)));
    border->SetBar(Border(bar));
    return border;
  };
  const auto a = make(1);
  const auto b = make(7);
  EXPECT_TRUE(a->DoesBorderHaveSameProperties(b.get()));
  EXPECT_FALSE(a->DoesBorderHaveSameProperties(nullptr));
  // A side present in only one of the two makes them differ, and the comparison has to handle a
  // null side without reading through it.
  b->SetRight(Border(1));
  EXPECT_FALSE(a->DoesBorderHaveSameProperties(b.get()));
  b->SetRight(nullptr);
  b->GetTop()->SetColor(MakeRGBColor(9, 9, 8));
  EXPECT_FALSE(a->DoesBorderHaveSameProperties(b.get()));

  TkwBorder x(2);
  TkwBorder y(2);
  // A custom image ID does not count in the comparison, while the space set below does, even when
  // it differs by 1.
  y.SetCustomImageID(u"img");
  EXPECT_TRUE(x.DoesBorderHaveSameProperties(y));
  y.Setspace(1);
  EXPECT_FALSE(x.DoesBorderHaveSameProperties(y));

  // Bar and between are not copied.
  const auto copy = a->Clone();
  EXPECT_EQ(copy->GetBar(), nullptr);
  EXPECT_NE(copy->GetLeft(), a->GetLeft());
}

TEST(FlowModelProperties, PageBorderCopy) {
  TkwPageBorder source;
  source.SetBottom(Border(3));
  // This and the next two values all differ from the creation values, so a copy that forgot one of
  // them would fall back to pbzBack, pbofPage or pbdAllPages and fail.
  source.SetZOrder(TkwPageBorderZOrder::pbzFront);
  source.SetPageBorderOffsetFrom(TkwPageBorderOffsetFrom::pbofText);
  source.SetPageBorderDisplay(TkwPageBorderDisplay::pbdNotFirstPage);
  source.SetTopRightCustomImageID(12);
  const auto copy = source.Clone();
  ASSERT_NE(copy->GetBottom(), nullptr);
  EXPECT_NE(copy->GetBottom(), source.GetBottom());
  EXPECT_EQ(copy->GetBottom()->GetBorderWidth(), 3);
  // A side that the source lacks stays null in the copy; no empty border is made for it.
  EXPECT_EQ(copy->GetLeft(), nullptr);
  EXPECT_EQ(copy->GetZOrder(), TkwPageBorderZOrder::pbzFront);
  EXPECT_EQ(copy->GetPageBorderOffsetFrom(), TkwPageBorderOffsetFrom::pbofText);
  EXPECT_EQ(copy->GetPageBorderDisplay(), TkwPageBorderDisplay::pbdNotFirstPage);
  EXPECT_EQ(copy->GetTopRightCustomImageID(), 12);
}

// Additional information of any class is freed with its owner and never copied; borders are owned.
TEST(FlowModelProperties, OwnedObjectsAreFreedOnce) {
  int freed = 0;
  {
    TkwParagraphProperties paragraph;
    paragraph.SetAdditionalInfo(std::make_unique<Tracked>(freed));
    paragraph.SetParaBorder(std::make_unique<TkwParaBorder>());
    TkwRunProperties run;
    run.SetAdditionalInfo(std::make_unique<Tracked>(freed));
    run.SetRunBorder(Border(1));
    // The copies live in the same block as their sources. Had they taken over the additional
    // information, the same object would be freed twice as the block ends.
    const auto paragraphCopy = paragraph.Clone();
    const auto runCopy = run.Clone();
    EXPECT_EQ(paragraphCopy->GetAdditionalInfo(), nullptr);
    EXPECT_EQ(runCopy->GetAdditionalInfo(), nullptr);
  }
  // One count for the paragraph's object and one for the run's: less would mean a leak, more a
  // double free.
  EXPECT_EQ(freed, 2);
}

TEST(FlowModelProperties, TabCopy) {
  TkwTab tab;
  EXPECT_EQ(tab.GetLeadingChar(), TkwTabStopChar::tscNone);
  // All three values are moved away from those of a new tab before cloning, so the checks cannot
  // pass on creation values.
  tab.SetLeadingChar(TkwTabStopChar::tscDot);
  tab.SetPosition(200);
  tab.SetTabStopValue(TkwTabStopValue::tsvEnd);
  const auto copy = tab.Clone();
  EXPECT_EQ(copy->GetLeadingChar(), TkwTabStopChar::tscDot);
  EXPECT_EQ(copy->GetPosition(), 200);
  EXPECT_EQ(copy->GetTabStopValue(), TkwTabStopValue::tsvEnd);
}

}  // namespace
}  // namespace kw
