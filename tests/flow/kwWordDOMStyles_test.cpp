/*
 * Checks the style classes and the style sheet through their public calls, using GoogleTest.
 * Single styles are tested first for their creation values and for what Clone carries over; the
 * sheet is then tested for adding, removing, replacing and cloning. Each test builds its own
 * objects, so the tests share no state and can run in any order. Styles enter a sheet as unique
 * pointers, and the raw pointers that come back serve to check identity later. Most sheet checks
 * compare several views of the same styles: lookup by id, the dictionaries per type, the defaults
 * per type, the name mapping and the enumeration order.
 */
#include "kwWordDOMStyles.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kwvDocumentFramework.h"

namespace kw {
namespace {

// The caller owns the result and normally moves it straight into Add or Update. With the id alone
// it gives an unnamed paragraph style that is not a default. Table styles have a class of their
// own, so tests that need one construct TkwTableStyle directly.
std::unique_ptr<TkwStyle> Style(const UnicodeString& id, TkwStyleType type = TkwStyleType::stParagraph,
                                const UnicodeString& name = {}, bool isDefault = false) {
  auto style = std::make_unique<TkwStyle>(id);
  style->SetStyleType(type);
  style->SetStyleName(name);
  style->SetDefaultStyle(isDefault);
  return style;
}

// The ids of the sheet's styles in enumeration order.
std::vector<UnicodeString> Ids(const TkwStyles& styles) {
  std::vector<UnicodeString> ids;
  for (TkwStyle* style : styles.GetEnumerator()) ids.push_back(style->GetStyleID());
  return ids;
}

TEST(FlowModelStyles, CreationValues) {
  const TkwStyle style(u"Normal");
  EXPECT_EQ(style.GetStyleID(), u"Normal");
  EXPECT_EQ(style.GetParagraphProperties(), nullptr);
  EXPECT_EQ(style.GetRunProperties(), nullptr);
  EXPECT_EQ(style.GetConstructedStyle(), nullptr);
  EXPECT_EQ(style.GetColor(), MakeRGBColor(0, 0, 0));
  EXPECT_FALSE(style.GetDefaultStyle());
  EXPECT_EQ(style.GetStyleType(), TkwStyleType::stParagraph);

  // Building a style from a property object takes ownership of that object, leaves the id empty
  // and leaves the other kind of properties null.
  const TkwStyle fromParagraph(std::make_unique<TkwParagraphProperties>());
  EXPECT_TRUE(fromParagraph.GetStyleID().empty());
  EXPECT_NE(fromParagraph.GetParagraphProperties(), nullptr);
  EXPECT_EQ(fromParagraph.GetRunProperties(), nullptr);
  const TkwStyle fromRun(std::make_unique<TkwRunProperties>());
  EXPECT_EQ(fromRun.GetParagraphProperties(), nullptr);
  EXPECT_NE(fromRun.GetRunProperties(), nullptr);

  // The table type comes from the class itself, with no call to SetStyleType.
  const TkwTableStyle table(u"Grid");
  EXPECT_EQ(table.GetStyleType(), TkwStyleType::stTable);
  EXPECT_EQ(table.GetConditionalStyles(), nullptr);
  EXPECT_EQ(table.GetTableProperties(), nullptr);

  // The sheet is const, so asking for a default that was never set must be a plain lookup that
  // answers null.
  const TkwWordStyles sheet;
  EXPECT_EQ(sheet.GetCount(), 0);
  EXPECT_EQ(sheet.GetDocDefaultParagraphProperty(), nullptr);
  EXPECT_EQ(sheet.GetDocDefaultRunProperty(), nullptr);
  EXPECT_EQ(sheet.GetDefaultStyle(TkwStyleType::stParagraph), nullptr);
}

TEST(FlowModelStyles, CopiesAreDeepAndKeepTheirClass) {
  TkwStyle source(u"Heading1");
  source.SetParagraphProperties(std::make_unique<TkwParagraphProperties>());
  source.GetParagraphProperties()->SetSpaceAfter(11);
  source.SetRunProperties(std::make_unique<TkwRunProperties>());
  source.GetRunProperties()->SetFontSize(16);
  source.SetBasedOn(u"Normal");
  source.SetLink(u"Heading1Char");
  source.SetNext(u"Normal");
  source.SetStyleName(u"heading 1");
  source.SetDefaultStyle(true);
  source.SetColor(MakeRGBColor(255, 0, 0));
  // Red and a non-null resolved style both differ from the creation values. Without them, the
  // later checks for black and null would pass even if Clone did copy these two fields.
  source.SetConstructedStyle(std::make_unique<TkwStyle>(u"Heading1"));

  const auto copy = source.Clone();
  EXPECT_EQ(copy->GetStyleID(), u"Heading1");
  EXPECT_EQ(copy->GetBasedOn(), u"Normal");
  EXPECT_EQ(copy->GetLink(), u"Heading1Char");
  EXPECT_EQ(copy->GetNext(), u"Normal");
  EXPECT_EQ(copy->GetStyleName(), u"heading 1");
  EXPECT_TRUE(copy->GetDefaultStyle());
  ASSERT_NE(copy->GetParagraphProperties(), nullptr);
  // A different address together with the same value is what shows a deep copy. The ASSERT before
  // it ends the test on null, so the dereferences that follow cannot crash.
  EXPECT_NE(copy->GetParagraphProperties(), source.GetParagraphProperties());
  EXPECT_EQ(copy->GetParagraphProperties()->GetSpaceAfter(), 11);
  ASSERT_NE(copy->GetRunProperties(), nullptr);
  EXPECT_NE(copy->GetRunProperties(), source.GetRunProperties());
  EXPECT_EQ(copy->GetRunProperties()->GetFontSize(), 16);
  // Colours and the resolved form stay behind.
  EXPECT_EQ(copy->GetColor(), MakeRGBColor(0, 0, 0));
  EXPECT_EQ(copy->GetConstructedStyle(), nullptr);

  TkwTableStyle table(u"Grid");
  table.SetTableProperties(std::make_unique<TkwTableProperties>());
  table.GetTableProperties()->SetIndent(7);
  table.SetTableCellProperties(std::make_unique<TkwTableCellProperties>());
  auto regions = std::make_unique<TkwConditionalStyles>();
  auto firstRow = std::make_unique<TkwConditionalTableStyle>();
  firstRow->SetRunProperties(std::make_unique<TkwRunProperties>());
  firstRow->GetRunProperties()->SetFontSize(14);
  regions->emplace(TkwTableRegions::trFirstRow, std::move(firstRow));
  table.SetConditionalStyles(std::move(regions));

  const auto tableCopy = table.Clone();
  // The cast gives null if Clone built only a plain TkwStyle, which would lose the table
  // properties.
  const auto* copiedTable = dynamic_cast<const TkwTableStyle*>(tableCopy.get());
  ASSERT_NE(copiedTable, nullptr);
  ASSERT_NE(copiedTable->GetTableProperties(), nullptr);
  EXPECT_NE(copiedTable->GetTableProperties(), table.GetTableProperties());
  EXPECT_EQ(copiedTable->GetTableProperties()->GetIndent(), 7);
  EXPECT_NE(copiedTable->GetTableCellProperties(), nullptr);
  // Row properties were never set on the source, and the copy keeps them null instead of creating
  // an empty object.
  EXPECT_EQ(copiedTable->GetTableRowProperties(), nullptr);
  // A copy keeps the conditional formatting, in objects of its own.
  ASSERT_NE(copiedTable->GetConditionalStyles(), nullptr);
  const auto& copiedRegion = copiedTable->GetConditionalStyles()->at(TkwTableRegions::trFirstRow);
  EXPECT_NE(copiedRegion.get(), table.GetConditionalStyles()->at(TkwTableRegions::trFirstRow).get());
  ASSERT_NE(copiedRegion->GetRunProperties(), nullptr);
  EXPECT_EQ(copiedRegion->GetRunProperties()->GetFontSize(), 14);
}

TEST(FlowModelStyles, Registration) {
  TkwWordStyles sheet;
  TkwStyle* normal = sheet.Add(Style(u"Normal", TkwStyleType::stParagraph, u"Normal", true));
  // The same id again, as a default character style: registered nowhere.
  TkwStyle* sameId = sheet.Add(Style(u"Normal", TkwStyleType::stCharecter, u"Plain", true));
  // Normal was flagged default first and stays the default; Body is still registered as an
  // ordinary paragraph style.
  TkwStyle* secondDefault = sheet.Add(Style(u"Body", TkwStyleType::stParagraph, u"Body Text", true));
  // Shares its name with Body under another id. The name mapping keeps the first id, so the name
  // still leads to Body.
  sheet.Add(Style(u"BodyAlt", TkwStyleType::stParagraph, u"Body Text"));
  // A linked style can be found by id and counts in the sheet, but it enters none of the four type
  // dictionaries and does not become a default, even when flagged.
  TkwStyle* linked = sheet.Add(Style(u"Body1Char", TkwStyleType::stLinked, u"Body Char", true));
  TkwStyle* list = sheet.Add(Style(u"Bullets", TkwStyleType::stNumbering));
  TkwStyle* grid = sheet.Add(std::make_unique<TkwTableStyle>(u"Grid"));
  EXPECT_EQ(sheet.Add(nullptr), nullptr);

  // Seven styles were passed to Add, but the repeated id is not counted and the null adds nothing,
  // which leaves six.
  EXPECT_EQ(sheet.GetCount(), 6);
  EXPECT_EQ(sheet.GetStyle(u"Normal"), normal);
  EXPECT_EQ(sameId->GetStyleType(), TkwStyleType::stCharecter);  // kept, readable
  EXPECT_TRUE(sheet.GetCharStyles().empty());
  EXPECT_EQ(sheet.GetDefaultStyle(TkwStyleType::stCharecter), nullptr);
  EXPECT_FALSE(sheet.GetPrimaryStyleNameToIDMapping().contains(u"Plain"));

  EXPECT_EQ(sheet.GetDefaultStyle(TkwStyleType::stParagraph), normal);
  EXPECT_EQ(sheet.GetParagraphStyles().at(u"Body"), secondDefault);
  EXPECT_EQ(sheet.GetPrimaryStyleNameToIDMapping().at(u"Body Text"), u"Body");
  EXPECT_EQ(sheet.GetNumrStyles().at(u"Bullets"), list);
  EXPECT_EQ(sheet.GetTableStyles().at(u"Grid"), grid);

  EXPECT_TRUE(sheet.StyleExists(u"Body1Char"));
  EXPECT_EQ(sheet.GetStyle(u"Body1Char"), linked);
  // The list holds addresses because an initializer list cannot hold references; deduction also
  // requires all four dictionaries to have the same type.
  for (const auto* dictionary : {&sheet.GetParagraphStyles(), &sheet.GetCharStyles(), &sheet.GetNumrStyles(),
                                 &sheet.GetTableStyles()})
    EXPECT_FALSE(dictionary->contains(u"Body1Char"));
  EXPECT_EQ(sheet.GetDefaultStyle(TkwStyleType::stLinked), nullptr);
  EXPECT_FALSE(sheet.StyleExists(u"Missing"));

  // Enumeration follows the order of the Add calls and skips the style with the repeated id.
  const std::vector<UnicodeString> order = {u"Normal", u"Body", u"BodyAlt", u"Body1Char", u"Bullets", u"Grid"};
  EXPECT_EQ(Ids(sheet), order);
}

TEST(FlowModelStyles, Removal) {
  TkwWordStyles sheet;
  TkwStyle* normal = sheet.Add(Style(u"Normal", TkwStyleType::stParagraph, u"Normal", true));
  sheet.Add(Style(u"Body", TkwStyleType::stParagraph, u"Body", true));

  // A style flagged default that is not the default leaves the default alone.
  TkwStyle* body = sheet.Remove(u"Body");
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->GetStyleID(), u"Body");
  EXPECT_EQ(sheet.GetDefaultStyle(TkwStyleType::stParagraph), normal);
  EXPECT_FALSE(sheet.GetParagraphStyles().contains(u"Body"));
  // Removal takes the style out of its dictionary but leaves its name in the mapping, so a mapped
  // id may no longer exist in the sheet.
  EXPECT_TRUE(sheet.GetPrimaryStyleNameToIDMapping().contains(u"Body"));

  // Removing the default leaves none, although Body is flagged default too.
  EXPECT_EQ(sheet.Remove(u"Normal"), normal);
  EXPECT_EQ(sheet.GetDefaultStyle(TkwStyleType::stParagraph), nullptr);
  EXPECT_EQ(sheet.GetCount(), 0);
  EXPECT_EQ(sheet.Remove(u"Normal"), nullptr);
  EXPECT_EQ(normal->GetStyleID(), u"Normal");  // still kept by the sheet

  TkwStyles plain;
  plain.Add(Style(u"A"));
  // An unknown id throws here, whereas the same call on TkwWordStyles returns null.
  EXPECT_THROW(plain.Remove(u"B"), EListError);
  EXPECT_EQ(plain.Remove(u"A")->GetStyleID(), u"A");
}

TEST(FlowModelStyles, UpdateReplacesTheStyleEverywhere) {
  TkwWordStyles sheet;
  sheet.Add(Style(u"A"));
  TkwStyle* former = sheet.Add(Style(u"Normal", TkwStyleType::stParagraph, u"Normal", true));
  sheet.Add(Style(u"B"));

  // Holders of the former style keep a valid object.
  TkwParagraphProperties holder;
  holder.SetStyle(former);

  // The replacement has the same id but another type, so Update has to move the entry between
  // dictionaries and between defaults, not just swap a pointer.
  auto replacement = Style(u"Normal", TkwStyleType::stCharecter, u"Normal", true);
  // Taken before the move, because replacement is null afterwards.
  TkwStyle* latest = replacement.get();
  sheet.Update(u"Normal", std::move(replacement));
  EXPECT_EQ(sheet.GetStyle(u"Normal"), latest);
  EXPECT_FALSE(sheet.GetParagraphStyles().contains(u"Normal"));
  EXPECT_EQ(sheet.GetDefaultStyle(TkwStyleType::stParagraph), nullptr);
  EXPECT_EQ(sheet.GetCharStyles().at(u"Normal"), latest);
  EXPECT_EQ(sheet.GetDefaultStyle(TkwStyleType::stCharecter), latest);
  EXPECT_EQ(holder.GetStyle()->GetStyleID(), u"Normal");
  // The new style takes over the former one's position, here the second of three, instead of going
  // to the end.
  const std::vector<UnicodeString> sameOrder = {u"A", u"Normal", u"B"};
  EXPECT_EQ(Ids(sheet), sameOrder);

  // Update with an unknown id appends the style, and with a null style removes the entry. From A,
  // Normal, B the first call gives A, Normal, B, C and the second Normal, B, C.
  sheet.Update(u"C", Style(u"C"));
  sheet.Update(u"A", nullptr);
  const std::vector<UnicodeString> order = {u"Normal", u"B", u"C"};
  EXPECT_EQ(Ids(sheet), order);

  sheet.ClearAllStyles();
  EXPECT_EQ(sheet.GetCount(), 0);
  EXPECT_TRUE(sheet.GetCharStyles().empty());
  EXPECT_TRUE(sheet.GetDefaultStyles().empty());
  // Clearing empties the styles, dictionaries and defaults, but the name mapping survives, just as
  // it does after Remove.
  EXPECT_TRUE(sheet.GetPrimaryStyleNameToIDMapping().contains(u"Normal"));
  EXPECT_EQ(latest->GetStyleType(), TkwStyleType::stCharecter);  // cleared, not freed
}

TEST(FlowModelStyles, CloneIsASheetOfItsOwn) {
  // Held by pointer so that the source can be destroyed before the copy is examined.
  auto source = std::make_unique<TkwWordStyles>();
  source->SetDocDefaultParagraphProperty(std::make_unique<TkwParagraphProperties>());
  source->GetDocDefaultParagraphProperty()->SetSpaceAfter(8);
  source->SetDocDefaultRunProperty(std::make_unique<TkwRunProperties>());
  auto normal = Style(u"Normal", TkwStyleType::stParagraph, u"Normal", true);
  normal->SetRunProperties(std::make_unique<TkwRunProperties>());
  normal->GetRunProperties()->SetFontSize(11);
  // After the source is reset this pointer may only be compared, not dereferenced. The copy was
  // made while the source was alive, so the two addresses cannot coincide.
  TkwStyle* sourceNormal = source->Add(std::move(normal));
  source->Add(Style(u"Strong", TkwStyleType::stCharecter, u"Strong"));
  auto grid = std::make_unique<TkwTableStyle>(u"Grid");
  // The set of regions is left empty on purpose: the copy must have a set too, not null.
  grid->SetConditionalStyles(std::make_unique<TkwConditionalStyles>());
  source->Add(std::move(grid));

  const auto copy = source->Clone();
  source.reset();  // the copy must not depend on its source

  ASSERT_EQ(copy->GetCount(), 3);
  TkwStyle* copiedNormal = copy->GetStyle(u"Normal");
  ASSERT_NE(copiedNormal, nullptr);
  EXPECT_NE(copiedNormal, sourceNormal);
  EXPECT_EQ(copiedNormal->GetRunProperties()->GetFontSize(), 11);
  // The default and the dictionaries must point at the copy's own styles; pointers carried over
  // from the source would dangle by now.
  EXPECT_EQ(copy->GetDefaultStyle(TkwStyleType::stParagraph), copiedNormal);
  EXPECT_EQ(copy->GetParagraphStyles().at(u"Normal"), copiedNormal);
  EXPECT_EQ(copy->GetCharStyles().at(u"Strong"), copy->GetStyle(u"Strong"));
  const auto* copiedGrid = dynamic_cast<TkwTableStyle*>(copy->GetTableStyles().at(u"Grid"));
  ASSERT_NE(copiedGrid, nullptr);
  EXPECT_NE(copiedGrid->GetConditionalStyles(), nullptr);
  EXPECT_EQ(copy->GetPrimaryStyleNameToIDMapping().at(u"Strong"), u"Strong");
  ASSERT_NE(copy->GetDocDefaultParagraphProperty(), nullptr);
  EXPECT_EQ(copy->GetDocDefaultParagraphProperty()->GetSpaceAfter(), 8);
  EXPECT_NE(copy->GetDocDefaultRunProperty(), nullptr);
  const std::vector<UnicodeString> order = {u"Normal", u"Strong", u"Grid"};
  EXPECT_EQ(Ids(*copy), order);
}

}  // namespace
}  // namespace kw
