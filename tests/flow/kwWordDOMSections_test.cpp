#include "kwWordDOMSections.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "Exceptions.h"
#include "FlowTestItems.h"
#include "kwWordDOMParagraphs.h"

namespace kw {
namespace {

using flowtest::Probe;

TEST(FlowModelSections, CreationValues) {
  const TkwSection section;
  EXPECT_EQ(section.GetPageWidth(), 816);
  EXPECT_EQ(section.GetPageHeight(), 1056);
  const TkwPageMargins& m = section.GetPageMargin();
  EXPECT_EQ(m.GetLeft(), 96);
  EXPECT_EQ(m.GetTop(), 96);
  EXPECT_EQ(m.GetRight(), 96);
  EXPECT_EQ(m.GetBottom(), 96);
  EXPECT_EQ(m.GetHeader(), 0);
  EXPECT_EQ(m.GetFooter(), 0);
  EXPECT_EQ(m.GetGutter(), 0);
  EXPECT_EQ(section.GetSpaceBetweenColumns(), -1);
  EXPECT_TRUE(section.GetEqualWidthColumns());
  EXPECT_FALSE(section.GetIsTitlePage());
  EXPECT_FALSE(section.GetIsEvenOddHeaders());
  EXPECT_EQ(section.GetColumnsCount(), 0);
  EXPECT_EQ(section.GetOrientation(), TkwOrientation::oPortrait);
  EXPECT_EQ(section.GetSectionType(), TkwSectionType::stNextPage);
  EXPECT_EQ(section.GetPageBorder(), nullptr);
  EXPECT_TRUE(section.GetColumns().IsEmpty());
  const std::vector<const TkwHeaderFooterElement*> elements = {
      &section.GetFirstPageHeader(), &section.GetEvenPageHeader(), &section.GetDefaultPageHeader(),
      &section.GetFirstPageFooter(), &section.GetEvenPageFooter(), &section.GetDefaultPageFooter()};
  for (const TkwHeaderFooterElement* element : elements) {
    EXPECT_TRUE(element->Getelements().IsEmpty());
    EXPECT_TRUE(element->GetlayoutedElements().IsEmpty());
    EXPECT_EQ(element->GetstartY(), 0);
    EXPECT_EQ(element->GetendY(), 0);
  }
  EXPECT_NE(&section.GetFirstPageHeader(), &section.GetDefaultPageHeader());
}

// A section with a paragraph and a non-paragraph child, a page border, a column and header content.
std::unique_ptr<TkwSection> FilledSection() {
  auto section = std::make_unique<TkwSection>();
  section->Add(new TkwParagraph());
  section->Add(new TkwRun());
  auto border = std::make_unique<TkwPageBorder>();
  border->SetTop(std::make_unique<TkwBorder>(2));
  section->SetPageBorder(std::move(border));
  auto column = std::make_unique<TkwWordColumn>();
  column->SetWidth(300);
  column->Setspace(20);
  section->GetColumns().Add(std::move(column));
  section->SetColumnsCount(2);
  section->SetEqualWidthColumns(false);
  section->SetIsTitlePage(true);
  section->SetPageWidth(1000);
  section->SetOrientation(TkwOrientation::oLandscape);
  section->SetSectionType(TkwSectionType::stContinuous);
  section->GetPageMargin().SetGutter(12);
  section->GetDefaultPageHeader().Getelements().Add(std::make_unique<TkwParagraph>());
  return section;
}

// Page geometry from a file is brought within bounds: the page within its extents, opposite margins shrunk in
// proportion to leave the minimum text area (a negative vertical margin keeping its sign), header and footer
// distances on the page, and columns within the text width.
TEST(FlowModelSections, FitPageGeometry) {
  struct TGeometry {
    int Width, Height, Left, Right, Top, Bottom, Header, Footer;
    bool operator==(const TGeometry&) const = default;
  };
  const struct {
    const char* Name;
    TGeometry Given, Fitted;
  } cases[] = {
      {"fits", {816, 1056, 96, 96, 96, 96, 48, 48}, {816, 1056, 96, 96, 96, 96, 48, 48}},
      {"no margins", {816, 1056, 0, 0, 0, 0, 0, 0}, {816, 1056, 0, 0, 0, 0, 0, 0}},
      // 2147483647 twips read as pixels: the text keeps 96 pixels.
      {"huge left", {816, 1056, 143165576, 96, 96, 96, 0, 0}, {816, 1056, 719, 1, 96, 96, 0, 0}},
      {"both huge", {816, 1056, 2000000000, 2000000000, 96, 96, 0, 0}, {816, 1056, 360, 360, 96, 96, 0, 0}},
      {"negative top", {816, 1056, 96, 96, -5000, 96, 0, 0}, {816, 1056, 96, 96, -941, 19, 0, 0}},
      {"huge page", {2147483647, 2147483647, 96, 96, 96, 96, 0, 0}, {19200, 19200, 96, 96, 96, 96, 0, 0}},
      {"no page", {0, -20, 0, 0, 0, 0, 0, 0}, {96, 96, 0, 0, 0, 0, 0, 0}},
      {"distances", {816, 1056, 96, 96, 96, 96, -5, 2000000}, {816, 1056, 96, 96, 96, 96, 0, 1056}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TkwSection section;
    section.SetPageWidth(c.Given.Width);
    section.SetPageHeight(c.Given.Height);
    TkwPageMargins& m = section.GetPageMargin();
    m.SetLeft(c.Given.Left);
    m.SetRight(c.Given.Right);
    m.SetTop(c.Given.Top);
    m.SetBottom(c.Given.Bottom);
    m.SetHeader(c.Given.Header);
    m.SetFooter(c.Given.Footer);
    section.FitPageGeometry();
    const TGeometry fitted{section.GetPageWidth(), section.GetPageHeight(), m.GetLeft(),   m.GetRight(),
                           m.GetTop(),            m.GetBottom(),          m.GetHeader(), m.GetFooter()};
    EXPECT_EQ(fitted, c.Fitted);
    section.FitPageGeometry();  // fitting again changes nothing
    EXPECT_EQ(section.GetPageMargin().GetLeft(), c.Fitted.Left);
  }

  // Columns and gaps stay within the text width (624 pixels here), a column at least a pixel wide.
  TkwSection section;
  section.SetSpaceBetweenColumns(5000);
  for (const auto& [width, space] : std::vector<std::pair<int, int>>{{99999, -5}, {-3, 700}, {200, 48}}) {
    auto column = std::make_unique<TkwWordColumn>();
    column->SetWidth(width);
    column->Setspace(space);
    section.GetColumns().Add(std::move(column));
  }
  section.FitPageGeometry();
  EXPECT_EQ(section.GetSpaceBetweenColumns(), 624);
  std::vector<std::pair<int, int>> columns;
  for (const auto& column : section.GetColumns()) columns.emplace_back(column->GetWidth(), column->Getspace());
  EXPECT_EQ(columns, (std::vector<std::pair<int, int>>{{624, 0}, {1, 624}, {200, 48}}));
}

TEST(FlowModelSections, CopyTakesSettingsAndChildren) {
  const auto source = FilledSection();
  auto item = source->Clone();
  auto* copy = dynamic_cast<TkwSection*>(item.get());
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->GetCount(), 2);
  EXPECT_NE(copy->GetItem(0), source->GetItem(0));
  EXPECT_EQ(copy->GetColumnsCount(), 2);
  EXPECT_TRUE(copy->GetIsTitlePage());
  EXPECT_EQ(copy->GetPageWidth(), 1000);
  EXPECT_EQ(copy->GetOrientation(), TkwOrientation::oLandscape);
  EXPECT_EQ(copy->GetSectionType(), TkwSectionType::stContinuous);
  EXPECT_EQ(copy->GetPageMargin().GetGutter(), 12);
  EXPECT_NE(&copy->GetPageMargin(), &source->GetPageMargin());
  EXPECT_TRUE(copy->GetEqualWidthColumns());  // not copied
  ASSERT_EQ(copy->GetColumns().GetCount(), 1);
  EXPECT_EQ(copy->GetColumns()[0]->GetWidth(), 300);
  EXPECT_EQ(copy->GetColumns()[0]->Getspace(), 20);
  EXPECT_NE(copy->GetColumns()[0], source->GetColumns()[0]);
  EXPECT_EQ(copy->GetDefaultPageHeader().Getelements().GetCount(), 1);
  EXPECT_NE(copy->GetDefaultPageHeader().Getelements()[0], source->GetDefaultPageHeader().Getelements()[0]);

  // The page border is the copy's own: each section frees its border once (ASan checks), and changing one
  // leaves the other.
  ASSERT_NE(copy->GetPageBorder(), nullptr);
  EXPECT_NE(copy->GetPageBorder(), source->GetPageBorder());
  copy->GetPageBorder()->GetTop()->SetBorderWidth(8);
  EXPECT_EQ(source->GetPageBorder()->GetTop()->GetBorderWidth(), 2);
  item.reset();
  EXPECT_EQ(source->GetPageBorder()->GetTop()->GetBorderWidth(), 2);
}

TEST(FlowModelSections, CopyLinksOnlyParagraphsWithoutMarkingThem) {
  const auto source = FilledSection();
  auto item = source->Clone();
  auto& copy = dynamic_cast<TkwSection&>(*item);
  auto* paragraph = dynamic_cast<TkwParagraph*>(copy.GetItem(0));
  ASSERT_NE(paragraph, nullptr);
  EXPECT_EQ(paragraph->GetSection(), &copy);
  // Linking a copied paragraph to its section does not make it the section's last paragraph.
  EXPECT_FALSE(paragraph->GetContainsSection());
  EXPECT_EQ(dynamic_cast<TkwParagraph*>(source->GetItem(0))->GetSection(), nullptr);

  // A paragraph that ended its section still does in the copy.
  dynamic_cast<TkwParagraph*>(source->GetItem(0))->SetContainsSection(true);
  auto again = source->Clone();
  EXPECT_TRUE(dynamic_cast<TkwParagraph*>(dynamic_cast<TkwSection&>(*again).GetItem(0))->GetContainsSection());
}

TEST(FlowModelSections, CloneSettingsLeavesTheChildren) {
  const auto source = FilledSection();
  const auto copy = source->CloneSettings();
  EXPECT_EQ(copy->GetCount(), 0);
  EXPECT_EQ(copy->GetPageWidth(), 1000);
  EXPECT_EQ(copy->GetSectionType(), TkwSectionType::stContinuous);
  ASSERT_NE(copy->GetPageBorder(), nullptr);
  EXPECT_NE(copy->GetPageBorder(), source->GetPageBorder());
  EXPECT_EQ(copy->GetColumns().GetCount(), 1);
  EXPECT_EQ(copy->GetDefaultPageHeader().Getelements().GetCount(), 1);
}

TEST(FlowModelSections, CopyKeepsTheDestinationsBorderWhenSourceHasNone) {
  TkwSection source;
  TkwSection dest;
  dest.SetPageBorder(std::make_unique<TkwPageBorder>());
  TkwPageBorder* const kept = dest.GetPageBorder();
  source.Assign(source, dest);
  EXPECT_EQ(dest.GetPageBorder(), kept);
}

TEST(FlowModelSections, HeaderFooterCopy) {
  std::vector<int> log;
  TkwHeader header;
  header.SetX(5);
  header.Getelements().Add(std::make_unique<TkwParagraph>());

  // Not laid out yet: the copy has an empty laid-out list and its own content.
  auto item = header.Clone();
  auto* copy = dynamic_cast<TkwHeader*>(item.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetX(), 5);
  EXPECT_TRUE(copy->GetlayoutedElements().IsEmpty());
  ASSERT_EQ(copy->Getelements().GetCount(), 1);
  EXPECT_NE(copy->Getelements()[0], header.Getelements()[0]);

  // Laid out: the copy draws copies of the laid-out items, in order; the content never draws.
  Probe first(log, 1);
  Probe second(log, 2);
  TkwDocItemList layouted;
  layouted.Add(&first);
  layouted.Add(&second);
  header.SetlayoutedElements(layouted);
  TkwBaseCanvas canvas;
  header.Draw(canvas);
  EXPECT_EQ(log, (std::vector<int>{1, 2}));
  log.clear();
  item = header.Clone();
  item->Draw(canvas);
  EXPECT_EQ(log, (std::vector<int>{101, 102}));

  // A header and a footer do not copy into each other.
  TkwFooter footer;
  EXPECT_THROW(header.Assign(header, footer), EInvalidCast);
  EXPECT_NE(dynamic_cast<TkwFooter*>(footer.Clone().get()), nullptr);
}

}  // namespace
}  // namespace kw
