#include "kwvPDFormField.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModelTestUtil.h"
#include "kwClasses.h"
#include "kwvFont.h"
#include "kwvPDArray.h"
#include "kwvPDBaseDoc.h"
#include "kwvPDBoolean.h"
#include "kwvPDCatalog.h"
#include "kwvPDDictionary.h"
#include "kwvPDFieldAppearance.h"
#include "kwvPDInteger.h"
#include "kwvPDName.h"
#include "kwvPDPage.h"
#include "kwvPDRect.h"
#include "kwvPDStream.h"
#include "kwvPDString.h"
#include "kwvPDTextString.h"

namespace kw::test {
namespace {

// Catalog 1 with /AcroForm 4 0 R, pages 2, page 3 with the given /Annots, AcroForm 4, then objects 5.. .
std::string FormDoc(const std::string& annots, const std::string& acroForm, std::vector<std::string> objects) {
  std::vector<std::string> bodies = {"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                     Page(2, "/MediaBox [0 0 600 800] /Annots [" + annots + "]"), acroForm};
  bodies.insert(bodies.end(), objects.begin(), objects.end());
  return BuildTree(bodies, "/AcroForm 4 0 R");
}

// One field, object 5, on the page.
std::string OneField(const std::string& field) { return FormDoc("5 0 R", "<< /Fields [5 0 R] >>", {field}); }

// The page's first field as a T.
template <typename T>
T* FirstField(TModelDoc& file) {
  return dynamic_cast<T*>(file.Doc.GetPage(1)->GetFormField(1));
}

TkwPDDictionary* Dict(TkwPDFDocumentHandler& doc, std::uint32_t number) {
  return dynamic_cast<TkwPDDictionary*>(doc.GetBaseDoc()->GetObject(number));
}

std::string NameOf(TkwPDDictionary* dict, std::string_view key) {
  const auto* name = dict != nullptr ? dynamic_cast<const TkwPDName*>(dict->LookUp(key)) : nullptr;
  return name != nullptr ? "/" + name->GetValue() : "none";
}

// A widget kid of object 8 showing states off and on.
std::string RadioKid(const std::string& states, const std::string& as) {
  return "<< /Type /Annot /Subtype /Widget /Parent 8 0 R /P 3 0 R /Rect [0 0 10 10] /AS /" + as +
         " /AP << /N << " + states + " >> >> >>";
}

// Fields: person (5) with kids name (6) and age (7); radio group choice (8) with kids 9, 10, 11; a note
// (12) first on the page.
std::string PersonAndRadio(const std::string& radioValue = "/B") {
  return FormDoc("12 0 R 6 0 R 7 0 R 9 0 R 10 0 R",
                 "<< /Fields [5 0 R 8 0 R] /DA (/Helv 0 Tf 0 g) /XFA [(template) 13 0 R]"
                 " /DR << /Font << /Helv << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>",
                 {"<< /T (person) /Kids [6 0 R 7 0 R] /DA (/Helv 9 Tf) >>",
                  "<< /FT /Tx /T (name) /Parent 5 0 R /Subtype /Widget /P 3 0 R /Rect [10 10 90 30] /V (Ann) >>",
                  "<< /FT /Tx /T (age) /Parent 5 0 R /Subtype /Widget /P 3 0 R /Rect [10 40 90 60]"
                  " /DA (/Cour,Bold 10.5 Tf) >>",
                  "<< /FT /Btn /Ff 49152 /T (choice) /V " + radioValue + " /Kids [9 0 R 10 0 R 11 0 R] >>",
                  RadioKid("/Off << >> /A << >>", "Off"), RadioKid("/B << >> /Off << >>", "B"),
                  RadioKid("/Off << >> /C << >>", "Off"),
                  "<< /Type /Annot /Subtype /Text /Rect [0 0 5 5] >>", "<< /Length 0 >>\nstream\n\nendstream"});
}

TEST(TkwPDFormFieldTest, WalkNamesFieldsAndKidsInheritFromTheirNodeOnly) {
  TModelDoc file(PersonAndRadio());
  TkwPDCatalog& catalog = *file.Doc.GetCatalog();
  TkwPDFormField* name = catalog.GetAcroFormField(Dict(file.Doc, 6));
  TkwPDFormField* age = catalog.GetAcroFormField(Dict(file.Doc, 7));
  ASSERT_NE(name, nullptr);
  ASSERT_NE(age, nullptr);
  EXPECT_EQ(name->GetFullQualifiedName(), "person.name");
  EXPECT_EQ(name->GetFieldName(), "name");
  EXPECT_EQ(age->GetFullQualifiedName(), "person.age");
  EXPECT_EQ(name->GetValue(), "Ann");
  // name takes person's /DA, whose font is in the AcroForm's /DR; age its own, which is not.
  EXPECT_EQ(name->GetFont()->GetName(), "Helvetica");
  EXPECT_EQ(name->GetFont()->GetSize(), 9);
  EXPECT_EQ(age->GetFont()->GetName(), " Cour");
  EXPECT_EQ(age->GetFont()->GetSize(), 10);
  EXPECT_TRUE(age->GetFont()->GetStyle().Contains(TkwFontStyle::fsBold));
  // The radio kids have no /FT: they map to their group.
  TkwPDFormField* group = catalog.GetAcroFormField(Dict(file.Doc, 10));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetFullQualifiedName(), "choice");
  EXPECT_EQ(group->GetFormFieldType(), TkwFormFieldType::ftRadio);
  EXPECT_EQ(catalog.GetFormFields().size(), 3u);
  EXPECT_EQ(catalog.GetAcroFormField(Dict(file.Doc, 12)), nullptr);
}

TEST(TkwPDFormFieldTest, AWidgetWithItsOwnTypeIsItsOwnField) {
  TModelDoc file(FormDoc("6 0 R", "<< /Fields [5 0 R] >>",
                         {"<< /FT /Tx /T (outer) /Kids [6 0 R] >>",
                          "<< /FT /Tx /T (inner) /Parent 5 0 R /Subtype /Widget /Rect [0 0 9 9] >>"}));
  TkwPDFormField* field = file.Doc.GetCatalog()->GetAcroFormField(Dict(file.Doc, 6));
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->GetFullQualifiedName(), "outer.inner");
}

// Fields that take their type, flags and entries from the fields above them: check boxes status.single (6) and
// status.married (7) under status (5, /V /2); a text field group.mid.leaf (10) two levels below group (8),
// through mid (9), which has a named kid and so is no field; a combo pick.one (12) under pick (11); a radio
// group (14) whose kid r1 (15) carries a name; a kid whose /Parent chain loops (16, 17). Object 13 is an
// empty appearance.
std::string InheritedFields() {
  const std::string box = " /Subtype /Widget /P 3 0 R /Rect [0 0 9 9] /AP << /N << /";
  return FormDoc("6 0 R 7 0 R 10 0 R 12 0 R 15 0 R 16 0 R", "<< /Fields [5 0 R 8 0 R 11 0 R 14 0 R 17 0 R] >>",
                 {"<< /T (status) /FT /Btn /V /2 /Kids [6 0 R 7 0 R] >>",
                  "<< /T (single) /Parent 5 0 R /AS /Off" + box + "1 13 0 R /Off 13 0 R >> >> >>",
                  "<< /T (married) /Parent 5 0 R /AS /2" + box + "2 13 0 R /Off 13 0 R >> >> >>",
                  "<< /FT /Tx /Ff 1 /Q 2 /MaxLen 5 /V (inherited) /DV (default) /DA (/Helv 9 Tf) /T (group)"
                  " /Kids [9 0 R] >>",
                  "<< /T (mid) /Parent 8 0 R /Kids [10 0 R] >>",
                  "<< /T (leaf) /Parent 9 0 R /Subtype /Widget /P 3 0 R /Rect [0 20 90 40] >>",
                  "<< /FT /Ch /Ff 131072 /Opt [(a) (b)] /V (b) /T (pick) /Kids [12 0 R] >>",
                  "<< /T (one) /Parent 11 0 R /Subtype /Widget /P 3 0 R /Rect [0 50 90 70] >>",
                  "<< /Length 0 >>\nstream\n\nendstream",
                  "<< /FT /Btn /Ff 49152 /T (radio) /V /A /Kids [15 0 R] >>",
                  "<< /T (r1) /Parent 14 0 R /AS /A" + box + "A 13 0 R /Off 13 0 R >> >> >>",
                  "<< /T (loop) /Parent 17 0 R /Subtype /Widget /Rect [0 0 9 9] >>",
                  "<< /T (ring) /Parent 16 0 R /Kids [16 0 R] >>"});
}

TEST(TkwPDFormFieldTest, FieldsInheritTypeFlagsAndEntriesThroughTheirParents) {
  TModelDoc file(InheritedFields());
  TkwPDCatalog& catalog = *file.Doc.GetCatalog();
  auto* single = dynamic_cast<TkwPDFormCheckBox*>(catalog.GetAcroFormField(Dict(file.Doc, 6)));
  auto* married = dynamic_cast<TkwPDFormCheckBox*>(catalog.GetAcroFormField(Dict(file.Doc, 7)));
  ASSERT_NE(single, nullptr);
  ASSERT_NE(married, nullptr);
  // Each box is its own field, bound to its own dictionary, its state read from the inherited /V.
  EXPECT_EQ(single->GetDictionary(), Dict(file.Doc, 6));
  EXPECT_EQ(single->GetFullQualifiedName(), "status.single");
  EXPECT_FALSE(single->GetIsChecked());
  EXPECT_TRUE(married->GetIsChecked());
  single->SetIsChecked(true);
  EXPECT_EQ(NameOf(Dict(file.Doc, 6), "AS") + NameOf(Dict(file.Doc, 6), "V"), "/1/1");
  EXPECT_TRUE(single->GetIsChecked());

  auto* leaf = dynamic_cast<TkwPDFormTextField*>(catalog.GetAcroFormField(Dict(file.Doc, 10)));
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(leaf->GetFullQualifiedName(), "group.mid.leaf");
  EXPECT_TRUE(leaf->GetIsReadOnly());
  EXPECT_EQ(leaf->GetFlag(), 1);
  EXPECT_EQ(leaf->GetJustification(), TkwFieldJustification::fjRightJustified);
  EXPECT_EQ(leaf->GetMaxLength(), 5);
  EXPECT_EQ(leaf->GetValue(), "inherited");
  EXPECT_EQ(leaf->GetDefaultValue(), "default");
  EXPECT_EQ(leaf->GetFont()->GetSize(), 9);
  // Its own value goes into its own dictionary; the parent keeps its value for the other kids.
  leaf->SetValue("own");
  EXPECT_EQ(leaf->GetValue(), "own");
  EXPECT_EQ(PDFStringToUTF8(Dict(file.Doc, 8)->LookUp("V")), "inherited");

  auto* pick = dynamic_cast<TkwPDFormComboBox*>(catalog.GetAcroFormField(Dict(file.Doc, 12)));
  ASSERT_NE(pick, nullptr);
  EXPECT_EQ(pick->OptionCount(), 2);
  EXPECT_EQ(pick->GetOption(1), "b");
  EXPECT_EQ(pick->GetValue(), "b");

  // A named kid of a radio group stays an item of its group.
  TkwPDFormField* radio = catalog.GetAcroFormField(Dict(file.Doc, 15));
  ASSERT_NE(radio, nullptr);
  EXPECT_EQ(radio->GetDictionary(), Dict(file.Doc, 14));
  EXPECT_EQ(catalog.GetAcroFormField(Dict(file.Doc, 16)), nullptr);
  // status, its two boxes, group, leaf, pick, one and radio: mid has a named kid, the loop has no type.
  EXPECT_EQ(catalog.GetFormFields().size(), 8u);
  EXPECT_EQ(InheritedFieldEntry(Dict(file.Doc, 16), "FT"), nullptr);
  // Only inheritable entries come from above.
  EXPECT_EQ(InheritedFieldEntry(Dict(file.Doc, 10), "T"), Dict(file.Doc, 10)->LookUp("T"));
  EXPECT_EQ(InheritedFieldEntry(Dict(file.Doc, 6), "Kids"), nullptr);
}

TEST(TkwPDFormFieldTest, PageListsTheCatalogsFieldsWithoutOwningThem) {
  TModelDoc file(PersonAndRadio());
  TkwPDPage& page = *file.Doc.GetPage(1);
  ASSERT_NE(page.GetAnnots(), nullptr);
  // The note, name, age and the radio group once for its two kids on the page.
  ASSERT_EQ(page.GetAnnots()->size(), 4u);
  EXPECT_EQ(page.GetFormField(0), nullptr);
  ASSERT_NE(page.GetFormField(1), nullptr);
  EXPECT_EQ(page.GetFormField(1)->GetFullQualifiedName(), "person.name");
  EXPECT_EQ(page.GetFormField(3)->GetFullQualifiedName(), "choice");
  EXPECT_EQ(page.GetFormField(4), nullptr);
  EXPECT_EQ(page.GetFormField(1), file.Doc.GetCatalog()->GetAcroFormField(Dict(file.Doc, 6)));
  EXPECT_EQ(page.GetFormField(1)->GetAnnotType(), TkwPDAnnotType::annotWidget);
  // Freeing the document frees the page list, then the catalog's fields: the sanitizer sees no double free.
}

// Widgets that the walk from /Fields does not reach: listed field (5, also on the page), a combo of its own
// without /P listed twice (6), the kid (7) of a parent (8) that /Fields does not list, a widget without /FT
// whose /Parent is missing (9), a dictionary without /Subtype (10), and a kid (11) whose /Parent chain
// loops back to it (12).
std::string UnlistedWidgets() {
  return FormDoc("5 0 R 6 0 R 7 0 R 6 0 R 9 0 R 10 0 R 11 0 R",
                 "<< /Fields [5 0 R] /DA (/Helv 7 Tf 0 g)"
                 " /DR << /Font << /Helv << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>",
                 {"<< /FT /Tx /T (listed) /Subtype /Widget /P 3 0 R /Rect [0 0 9 9] >>",
                  "<< /FT /Ch /Ff 131072 /Opt [(a) (b)] /V (b) /T (orphan) /Subtype /Widget /Rect [10 20 30 40] >>",
                  "<< /T (kid) /Parent 8 0 R /Subtype /Widget /P 3 0 R /Rect [0 50 90 70] >>",
                  "<< /T (group) /FT /Tx /Ff 1 /V (inherited) /DA (/Cour 9 Tf) /Kids [7 0 R] >>",
                  "<< /Subtype /Widget /Parent 99 0 R /Rect [0 0 9 9] /Contents (plain) >>",
                  "<< /FT /Tx /T (nosubtype) /Rect [0 0 9 9] >>",
                  "<< /T (loop) /Parent 12 0 R /Subtype /Widget /Rect [0 0 9 9] >>",
                  "<< /T (ring) /FT /Tx /Parent 11 0 R /Kids [11 0 R] >>"});
}

TEST(TkwPDFormFieldTest, WidgetsTheWalkMissesAreListedOnceAsFieldsOfTheirOwnEntries) {
  TModelDoc file(UnlistedWidgets());
  TkwPDCatalog& catalog = *file.Doc.GetCatalog();
  TkwPDPage& page = *file.Doc.GetPage(1);
  ASSERT_NE(page.GetAnnots(), nullptr);
  std::vector<std::string> listed;
  for (const TkwPDAnnotPtr& annot : *page.GetAnnots()) {
    auto* field = dynamic_cast<TkwPDFormField*>(annot.get());
    listed.push_back(field != nullptr ? field->GetFullQualifiedName() : "plain " + annot->GetContents());
    EXPECT_EQ(annot->GetAnnotType(), TkwPDAnnotType::annotWidget);
    // Only the listed field belongs to the catalog.
    EXPECT_EQ(annot.get_deleter().Owned, field == nullptr || field->GetFullQualifiedName() != "listed");
  }
  EXPECT_EQ(listed, (std::vector<std::string>{"listed", "orphan", "group.kid", "plain plain", "ring.loop"}));
  // The walk is what it was: no field is added to the form.
  EXPECT_EQ(catalog.GetFormFields().size(), 1u);
  EXPECT_EQ(catalog.GetAcroFormField(Dict(file.Doc, 6)), nullptr);
  EXPECT_EQ(catalog.GetAcroFormField(Dict(file.Doc, 7)), nullptr);

  // Their entries, inherited ones and the form's default appearance as the walk reads them.
  auto* orphan = dynamic_cast<TkwPDFormComboBox*>(page.GetFormField(2));
  ASSERT_NE(orphan, nullptr);
  EXPECT_EQ(orphan->GetDictionary(), Dict(file.Doc, 6));
  EXPECT_EQ(orphan->GetValue(), "b");
  EXPECT_EQ(orphan->GetFont()->GetName(), "Helvetica");
  EXPECT_EQ(orphan->GetFont()->GetSize(), 7);
  // Without /P its page is the page it is listed on: the rectangle is measured from that page's top.
  EXPECT_EQ(orphan->GetPage(), &page);
  ASSERT_NE(orphan->GetRect(), nullptr);
  EXPECT_EQ(orphan->GetRect()->GetTop(), 780);
  EXPECT_EQ(orphan->GetRect()->GetBottom(), 760);
  auto* kid = dynamic_cast<TkwPDFormTextField*>(page.GetFormField(3));
  ASSERT_NE(kid, nullptr);
  EXPECT_EQ(kid->GetDictionary(), Dict(file.Doc, 7));
  EXPECT_EQ(kid->GetValue(), "inherited");
  EXPECT_TRUE(kid->GetIsReadOnly());
  EXPECT_EQ(kid->GetFont()->GetSize(), 9);
  // A value set on it goes into its own dictionary, as for a kid the walk reached.
  kid->SetValue("own");
  EXPECT_EQ(PDFStringToUTF8(Dict(file.Doc, 7)->LookUp("V")), "own");
  EXPECT_EQ(PDFStringToUTF8(Dict(file.Doc, 8)->LookUp("V")), "inherited");
}

// A listed field whose widget has no /P lies on the page that lists it; one with /P keeps that page.
TEST(TkwPDFormFieldTest, AListedFieldWithoutPLiesOnThePageThatListsIt) {
  TModelDoc file(FormDoc("5 0 R 6 0 R", "<< /Fields [5 0 R 6 0 R] >>",
                         {"<< /FT /Tx /T (a) /Subtype /Widget /Rect [10 20 30 40] >>",
                          "<< /FT /Tx /T (b) /Subtype /Widget /P 3 0 R /Rect [10 20 30 40] >>"}));
  TkwPDPage& page = *file.Doc.GetPage(1);
  for (int i = 1; i <= 2; ++i) {
    TkwPDFormField* field = page.GetFormField(i);
    ASSERT_NE(field, nullptr);
    SCOPED_TRACE(field->GetFullQualifiedName());
    EXPECT_EQ(field->GetPage(), &page);
    ASSERT_NE(field->GetRect(), nullptr);
    EXPECT_EQ(field->GetRect()->GetTop(), 780);
    EXPECT_EQ(field->GetRect()->GetBottom(), 760);
  }
}

TEST(TkwPDFormFieldTest, WidgetsOfAFileWithoutAcroFormAreFields) {
  TModelDoc file(BuildTree({"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                            Page(2, "/MediaBox [0 0 600 800] /Annots [4 0 R 5 0 R]"),
                            "<< /FT /Tx /T (text) /V (value) /DA (/Helv 12 Tf) /Subtype /Widget /Rect [0 0 9 9] >>",
                            "<< /Subtype /Widget /Rect [0 0 9 9] >>"}));
  TkwPDPage& page = *file.Doc.GetPage(1);
  ASSERT_NE(page.GetAnnots(), nullptr);
  ASSERT_EQ(page.GetAnnots()->size(), 2u);
  auto* text = dynamic_cast<TkwPDFormTextField*>(page.GetFormField(1));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetFullQualifiedName(), "text");
  EXPECT_EQ(text->GetValue(), "value");
  EXPECT_EQ(text->GetFont()->GetSize(), 12);
  EXPECT_EQ(page.GetFormField(2), nullptr);
  EXPECT_EQ(page.GetAnnots()->back()->GetAnnotType(), TkwPDAnnotType::annotWidget);
  EXPECT_TRUE(file.Doc.GetCatalog()->GetFormFields().empty());
}

TEST(TkwPDFormFieldTest, RadioGroupSelection) {
  TModelDoc file(PersonAndRadio());
  auto* group = dynamic_cast<TkwPDFormRadioButton*>(file.Doc.GetCatalog()->GetAcroFormField(Dict(file.Doc, 9)));
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->OptionCount(), 3);
  EXPECT_EQ(group->GetItemOption(0) + group->GetItemOption(1) + group->GetItemOption(2), "ABC");
  EXPECT_EQ(group->GetItemOption(3), "");
  EXPECT_EQ(group->GetItemCount(), 3);
  EXPECT_EQ(group->GetRadioItem(3), nullptr);
  EXPECT_EQ(group->GetSelectedItemIndex(), 1);
  EXPECT_TRUE(group->GetAtleastOneSelectedItem());
  EXPECT_EQ(group->GetSymbol(), TkwSelectionSymbol::csCircle);
  const auto states = [&] {
    return NameOf(Dict(file.Doc, 9), "AS") + NameOf(Dict(file.Doc, 10), "AS") + NameOf(Dict(file.Doc, 11), "AS") +
           " " + NameOf(Dict(file.Doc, 8), "V") + NameOf(Dict(file.Doc, 8), "DV");
  };
  for (const int outside : {-1, 3, 1000}) {
    group->SetSelectedItemIndex(outside);
    EXPECT_EQ(states(), "/Off/B/Off /Bnone") << outside;
  }
  group->SetSelectedItemIndex(2);
  EXPECT_EQ(states(), "/Off/Off/C /C/C");
  EXPECT_EQ(group->GetSelectedItemIndex(), 2);
  // Setting read-only keeps the radio bits.
  group->SetIsReadOnly(true);
  EXPECT_EQ(dynamic_cast<TkwPDInteger*>(Dict(file.Doc, 8)->LookUp("Ff"))->GetValue(), 0xC001);
}

// Kids without /P: each lies on the page whose /Annots lists it, one no page lists on its group's page, and
// its rectangle is turned against that page's top.
TEST(TkwPDFormFieldTest, RadioItemsWithoutPageLieOnThePageListingThem) {
  const auto kid = [](const std::string& rect) {
    return "<< /Type /Annot /Subtype /Widget /Parent 6 0 R /Rect [" + rect +
           "] /AS /Off /AP << /N << /on << >> /Off << >> >> >> >>";
  };
  TModelDoc file(BuildTree({"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                            Page(2, "/MediaBox [0 0 600 800] /Annots [8 0 R]"),
                            Page(2, "/MediaBox [0 0 300 400] /Annots [7 0 R]"), "<< /Fields [6 0 R] >>",
                            "<< /FT /Btn /Ff 49152 /T (g) /V /Off /Kids [7 0 R 8 0 R 9 0 R] >>",
                            kid("10 200 30 220"), kid("10 700 30 720"), kid("40 700 60 720")},
                           "/AcroForm 5 0 R"));
  TkwPDPage* first = file.Doc.GetPage(1);
  TkwPDPage* second = file.Doc.GetPage(2);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // The viewer reads the first page's annotations first: the group lies where its first listed kid does.
  ASSERT_NE(first->GetAnnots(), nullptr);
  auto* group = dynamic_cast<TkwPDFormRadioButton*>(file.Doc.GetCatalog()->GetAcroFormField(Dict(file.Doc, 7)));
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->GetItemCount(), 3);
  struct TCase {
    TkwPDPage* Page;
    double Top, Bottom;  // GetRect's: the lower and the upper edge down from the page's top
  };
  const TCase cases[] = {{second, 200, 180}, {first, 100, 80}, {first, 100, 80}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    TkwPDRadioItem* item = group->GetRadioItem(i);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetPage(), cases[i].Page);
    const TkwPDRect* rect = item->GetRect();
    ASSERT_NE(rect, nullptr);
    EXPECT_DOUBLE_EQ(rect->GetTop(), cases[i].Top);
    EXPECT_DOUBLE_EQ(rect->GetBottom(), cases[i].Bottom);
  }
}

TEST(TkwPDFormFieldTest, RadioSelectionWritesTheGroupValueWhenTheKidAlreadyShowsIt) {
  TModelDoc file(PersonAndRadio("/A"));
  auto* group = dynamic_cast<TkwPDFormRadioButton*>(file.Doc.GetCatalog()->GetAcroFormField(Dict(file.Doc, 9)));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetSelectedItemIndex(), 0);
  group->SetSelectedItemIndex(1);
  EXPECT_EQ(NameOf(Dict(file.Doc, 8), "V"), "/B");
}

// A group (5) whose /Kids are buttons with /T and /FT of their own and no /Parent (6 on, 7 off), both
// listed on the page.
std::string ButtonsWithoutParent() {
  const auto button = [](const std::string& on, const std::string& value, const std::string& rect) {
    return "<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 49152 /T (Group1) /P 3 0 R /Rect [" + rect + "] /V /" + value +
           " /AS /" + on + " /AP << /N << /" + on + " << >> /Off << >> >> >> >>";
  };
  return FormDoc("6 0 R 7 0 R", "<< /Fields [5 0 R] >>",
                 {"<< /FT /Btn /Ff 49152 /T (Group1) /Kids [6 0 R 7 0 R] /V /Choice2 >>",
                  button("Choice2", "Choice2", "130 530 150 550"), button("Choice1", "Off", "100 530 120 550")});
}

TEST(TkwPDFormFieldTest, RadioButtonsWithoutParentAreFieldsOfTheirOwnWithOneItem) {
  TModelDoc file(ButtonsWithoutParent());
  TkwPDPage& page = *file.Doc.GetPage(1);
  struct TCase {
    int Index;
    std::uint32_t Object;
    const char* Option;
    const char* Value;
  };
  for (const TCase& c : {TCase{1, 6, "Choice2", "Choice2"}, TCase{2, 7, "Choice1", "Off"}}) {
    SCOPED_TRACE(c.Option);
    auto* radio = dynamic_cast<TkwPDFormRadioButton*>(page.GetFormField(c.Index));
    ASSERT_NE(radio, nullptr);
    EXPECT_EQ(radio->GetDictionary(), Dict(file.Doc, c.Object));
    ASSERT_EQ(radio->GetItemCount(), 1);
    EXPECT_EQ(radio->GetRadioItem(0)->GetDictionary(), Dict(file.Doc, c.Object));
    EXPECT_EQ(radio->GetItemOption(0), c.Option);
    EXPECT_EQ(radio->GetValue(), c.Value);
    EXPECT_EQ(radio->GetSymbol(), TkwSelectionSymbol::csCircle);
  }
  // Choosing the item gives the button its state and value.
  auto* off = dynamic_cast<TkwPDFormRadioButton*>(page.GetFormField(2));
  off->SetSelectedItemIndex(0);
  EXPECT_EQ(NameOf(Dict(file.Doc, 7), "V") + NameOf(Dict(file.Doc, 7), "AS"), "/Choice1/Choice1");
  // The group still has both buttons as items.
  auto* group = dynamic_cast<TkwPDFormRadioButton*>(file.Doc.GetCatalog()->GetAcroFormField(Dict(file.Doc, 5)));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetItemCount(), 2);
}

TEST(TkwPDFormFieldTest, SetValueAsksForAppearancesAndDropsXFA) {
  TModelDoc file(PersonAndRadio());
  TkwPDDictionary* acroForm = Dict(file.Doc, 4);
  TkwPDFormField* name = file.Doc.GetCatalog()->GetAcroFormField(Dict(file.Doc, 6));
  ASSERT_NE(name, nullptr);
  EXPECT_FALSE(name->GetNeedAppearances());
  name->SetValue("Bob");
  EXPECT_EQ(name->GetValue(), "Bob");
  const auto* need = dynamic_cast<TkwPDBoolean*>(acroForm->LookUp("NeedAppearances"));
  ASSERT_NE(need, nullptr);
  EXPECT_TRUE(need->GetValue());
  EXPECT_EQ(acroForm->LookupRefObj("XFA"), nullptr);
}

TEST(TkwPDFormFieldTest, MakeFormFieldByTypeAndFlags) {
  struct TCase {
    const char* entries;
    bool made;
    TkwFormFieldType type;
    bool readOnly;
  };
  const TCase cases[] = {
      {"/FT /Btn", true, TkwFormFieldType::ftCheckBox, false},
      {"/FT /Btn /Ff -1", true, TkwFormFieldType::ftCheckBox, false},
      {"/FT /Btn /Ff 65537", true, TkwFormFieldType::ftButton, true},
      {"/FT /Btn /Ff 32768", true, TkwFormFieldType::ftRadio, false},
      {"/FT /Tx /Ff 1", true, TkwFormFieldType::ftText, true},
      {"/FT /Ch", true, TkwFormFieldType::ftListBox, false},
      {"/FT /Ch /Ff 131072", true, TkwFormFieldType::ftComboBox, false},
      {"/FT /Sig /Ff 1", true, TkwFormFieldType::ftSignature, true},
      {"/FT /Xyz", false, {}, false},
      {"/FT (Tx)", false, {}, false},
      {"/T (x)", false, {}, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.entries);
    TModelDoc file(FormDoc("", "<< /Fields [] >>", {std::string("<< ") + c.entries + " >>"}));
    const std::unique_ptr<TkwPDFormField> field =
        TkwPDFormField::MakeFormField(&file.Doc, nullptr, Dict(file.Doc, 5), TkwFormFieldVals{});
    ASSERT_EQ(field != nullptr, c.made);
    if (!c.made) continue;
    EXPECT_EQ(field->GetFormFieldType(), c.type);
    EXPECT_EQ(field->GetIsReadOnly(), c.readOnly);
  }
}

TEST(TkwPDFormFieldTest, CloneMakesAnEmptyFieldOfTheSameKind) {
  TkwPDFormField base;
  EXPECT_EQ(base.Clone(), nullptr);
  TkwPDFormTextField text;
  text.SetValue("kept");
  TkwPDFormCheckBox check;
  TkwPDFormRadioButton radio;
  TkwPDFormPushButton push;
  TkwPDFormListBox list;
  TkwPDFormComboBox combo;
  for (TkwPDFormField* field : std::vector<TkwPDFormField*>{&text, &check, &radio, &push, &list, &combo}) {
    const std::unique_ptr<TkwPDFormField> clone = field->Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(typeid(*clone), typeid(*field));
    EXPECT_EQ(clone->GetFormFieldType(), field->GetFormFieldType());
    EXPECT_EQ(clone->GetValue(), "");
    EXPECT_FALSE(clone->IsBound());
  }
  EXPECT_EQ(push.GetNormalCaption(), "Button");
  EXPECT_EQ(push.GetRollOverCaption(), "");
}

TEST(TkwPDFormFieldTest, CheckBoxStates) {
  TModelDoc file(OneField("<< /FT /Btn /T (ok) /Subtype /Widget /Rect [0 0 9 9] /V /Yes /AS /Yes"
                          " /MK << /CA (8) >> /AP << /N << /Off << >> /Yes << >> >> >> >>"));
  auto* box = FirstField<TkwPDFormCheckBox>(file);
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->GetIsChecked());
  EXPECT_EQ(box->OptionCount(), 2);
  EXPECT_EQ(box->GetStateName(1), "Yes");
  EXPECT_EQ(box->GetStateName(2), "");
  EXPECT_EQ(box->GetSymbol(), TkwSelectionSymbol::csCross);
  TkwPDDictionary* dict = Dict(file.Doc, 5);
  box->SetIsChecked(false);
  EXPECT_EQ(NameOf(dict, "AS") + NameOf(dict, "V"), "/Off/Off");
  EXPECT_FALSE(box->GetIsChecked());
  box->SetIsChecked(true);
  EXPECT_EQ(NameOf(dict, "AS") + NameOf(dict, "V"), "/Yes/Yes");
  box->SetValue("yes");
  EXPECT_EQ(NameOf(dict, "AS") + NameOf(dict, "V"), "/Yes/Yes");
  box->SetValue("Maybe");
  EXPECT_EQ(NameOf(dict, "AS") + NameOf(dict, "V"), "/Yes/");
  box->SetSymbol(TkwSelectionSymbol::csStar);
  EXPECT_EQ(box->GetSymbol(), TkwSelectionSymbol::csStar);
}

// A check box shown through widget kids (6, 7, 8): its states are the kids', the value goes to the field and
// each kid shows it where its appearances have that state, Off otherwise (7 has another on state, 8 none).
TEST(TkwPDFormFieldTest, CheckBoxWithWidgetKids) {
  const auto kid = [](const std::string& states) {
    return "<< /Type /Annot /Subtype /Widget /Parent 5 0 R /P 3 0 R /Rect [0 0 10 10] /AS /Off" +
           (states.empty() ? std::string() : " /AP << /N << " + states + " >> >>") + " >>";
  };
  TModelDoc file(FormDoc("6 0 R 7 0 R 8 0 R", "<< /Fields [5 0 R] >>",
                         {"<< /FT /Btn /T (agree) /V /Off /Kids [6 0 R 7 0 R 8 0 R] >>", kid("/Yes << >> /Off << >>"),
                          kid("/Off << >> /Other << >>"), kid("")}));
  auto* box = FirstField<TkwPDFormCheckBox>(file);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->OptionCount(), 3);
  EXPECT_FALSE(box->GetIsChecked());
  const auto states = [&file] {
    return NameOf(Dict(file.Doc, 5), "V") + " " + NameOf(Dict(file.Doc, 6), "AS") + NameOf(Dict(file.Doc, 7), "AS") +
           NameOf(Dict(file.Doc, 8), "AS");
  };
  box->SetIsChecked(true);
  EXPECT_TRUE(box->GetIsChecked());
  EXPECT_EQ(states(), "/Yes /Yes/Off/Off");
  EXPECT_EQ(NameOf(Dict(file.Doc, 5), "AS"), "none");
  box->SetValue("Other");
  EXPECT_EQ(states(), "/Other /Off/Other/Off");
  box->SetIsChecked(false);
  EXPECT_EQ(states(), "/Off /Off/Off/Off");
}

// A combo box (13) and a list box (14) over the same options.
std::string ChoiceDoc(int comboFlags) {
  return FormDoc("5 0 R 6 0 R", "<< /Fields [5 0 R 6 0 R] >>",
                 {"<< /FT /Ch /Ff " + std::to_string(comboFlags) +
                      " /T (combo) /Subtype /Widget /Rect [0 0 9 9] /Opt [[(1) (One)] [(2) (Two)]] /I [0] >>",
                  "<< /FT /Ch /T (list) /Subtype /Widget /Rect [0 0 9 9] /Opt [(Red) (Green)] >>"});
}

// The selected indices of a choice field's /I; {-1} when it has none.
std::vector<int> SelectedIndices(TkwPDDictionary* dict) {
  const auto* i = dynamic_cast<TkwPDArray*>(dict->LookUp("I"));
  if (i == nullptr) return {-1};
  std::vector<int> out;
  for (int k = 0; k < i->GetLength(); ++k)
    if (const auto* index = dynamic_cast<TkwPDInteger*>(i->Get(k))) out.push_back(static_cast<int>(index->GetValue()));
  return out;
}

// The texts of /V: one for a text, each entry for an array.
std::vector<std::string> ValueTexts(TkwPDDictionary* dict) {
  if (const auto* array = dynamic_cast<TkwPDArray*>(dict->LookUp("V"))) {
    std::vector<std::string> out;
    for (int k = 0; k < array->GetLength(); ++k) out.push_back(PDFStringToUTF8(array->Get(k)));
    return out;
  }
  return {PDFStringToUTF8(dict->LookUp("V"))};
}

// /V takes the chosen option's export value whether the caller names the option by it or by its display text;
// options are indexed as /Opt lists them, one text or a pair alike.
TEST(TkwPDFormFieldTest, ChoiceValuesAreExportValues) {
  TModelDoc file(ChoiceDoc(0x20000));
  auto* combo = FirstField<TkwPDFormComboBox>(file);
  auto* list = dynamic_cast<TkwPDFormListBox*>(file.Doc.GetPage(1)->GetFormField(2));
  ASSERT_NE(combo, nullptr);
  ASSERT_NE(list, nullptr);
  TkwPDDictionary* dict = Dict(file.Doc, 5);
  EXPECT_EQ(combo->GetOption(1), "Two");
  EXPECT_EQ(combo->GetOption(2), "");
  EXPECT_FALSE(combo->GetIsEditable());
  combo->SetValue("Two");
  EXPECT_EQ(ValueTexts(dict), (std::vector<std::string>{"2"}));
  EXPECT_EQ(SelectedIndices(dict), (std::vector<int>{1}));
  EXPECT_EQ(combo->GetValue(), "2");
  combo->SetValue("1");
  EXPECT_EQ(ValueTexts(dict), (std::vector<std::string>{"1"}));
  EXPECT_EQ(SelectedIndices(dict), (std::vector<int>{0}));
  // No option's text: nothing is written in a combo that takes no typed text.
  combo->SetValue("Three");
  EXPECT_EQ(ValueTexts(dict), (std::vector<std::string>{"1"}));
  combo->SetSelectedItemIndex(1);
  EXPECT_EQ(ValueTexts(dict), (std::vector<std::string>{"2"}));
  for (const int outside : {-1, 2}) {
    combo->SetSelectedItemIndex(outside);
    EXPECT_EQ(combo->GetSelectedItemIndex(), 1);
    EXPECT_EQ(ValueTexts(dict), (std::vector<std::string>{"2"}));
  }
  EXPECT_EQ(list->OptionCount(), 2);
  EXPECT_EQ(list->AddItem("Blue"), 3);
  EXPECT_EQ(list->GetOption(2), "Blue");
  EXPECT_EQ(dynamic_cast<TkwPDArray*>(Dict(file.Doc, 6)->LookUp("Opt"))->GetLength(), 3);
  list->SetValue("Blue");
  EXPECT_EQ(ValueTexts(Dict(file.Doc, 6)), (std::vector<std::string>{"Blue"}));
  EXPECT_EQ(SelectedIndices(Dict(file.Doc, 6)), (std::vector<int>{2}));
}

// Options of one text mixed with pairs, and a display text that is another option's export value: a value
// names the option whose export value it is first, else the one whose display text it is. What is written
// comes back from the saved file.
TEST(TkwPDFormFieldTest, MixedChoiceOptionsKeepTheirPlaces) {
  const std::string opt = "/Opt [(Red) [(g) (Green)] (Blue) [(b) (g)] [(Green) (Lime)]]";
  const struct {
    const char* Value;
    const char* Written;
    int Index;
  } cases[] = {
      {"Red", "Red", 0}, {"Green", "Green", 4}, {"g", "g", 1}, {"Blue", "Blue", 2},
      {"b", "b", 3},     {"Lime", "Green", 4},  {"Grey", "", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Value);
    TModelDoc file(OneField("<< /FT /Ch /T (mixed) /Subtype /Widget /Rect [0 0 9 9] " + opt + " >>"));
    auto* list = FirstField<TkwPDFormListBox>(file);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->OptionCount(), 5);
    EXPECT_EQ(list->GetOption(1), "Green");
    EXPECT_EQ(list->GetOption(3), "g");
    list->SetValue(c.Value);
    EXPECT_EQ(ValueTexts(Dict(file.Doc, 5)), (std::vector<std::string>{c.Written}));
    EXPECT_EQ(SelectedIndices(Dict(file.Doc, 5)), (std::vector<int>{c.Index}));
    TModelDoc saved(SaveToBytes(file.Doc));
    auto* reopened = FirstField<TkwPDFormListBox>(saved);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->GetValue(), c.Written);
    EXPECT_EQ(SelectedIndices(reopened->GetDictionary()), (std::vector<int>{c.Index}));
  }
}

TEST(TkwPDFormFieldTest, SeveralSelectionsOfAList) {
  TModelDoc file(ChoiceDoc(0));
  auto* list = dynamic_cast<TkwPDFormListBox*>(file.Doc.GetPage(1)->GetFormField(2));
  ASSERT_NE(list, nullptr);
  TkwPDDictionary* dict = Dict(file.Doc, 6);
  // In option order; values that are no option are left out.
  list->SetValues({"Green", "Nope", "Red"});
  ASSERT_NE(dynamic_cast<TkwPDArray*>(dict->LookUp("V")), nullptr);
  EXPECT_EQ(ValueTexts(dict), (std::vector<std::string>{"Red", "Green"}));
  EXPECT_EQ(SelectedIndices(dict), (std::vector<int>{0, 1}));
  // Nothing that is an option: nothing written.
  list->SetValues({"Nope"});
  EXPECT_EQ(ValueTexts(dict), (std::vector<std::string>{"Red", "Green"}));
  // One selection is a single text.
  list->SetValues({"Green"});
  ASSERT_EQ(dynamic_cast<TkwPDArray*>(dict->LookUp("V")), nullptr);
  EXPECT_EQ(ValueTexts(dict), (std::vector<std::string>{"Green"}));
  EXPECT_EQ(SelectedIndices(dict), (std::vector<int>{1}));
}

// Several selections of [export display] options write the export values, named by either text, each option
// once; the saved file keeps them.
TEST(TkwPDFormFieldTest, SeveralSelectionsWriteExportValues) {
  TModelDoc file(OneField("<< /FT /Ch /Ff 2097152 /T (db) /Subtype /Widget /Rect [0 0 9 9]"
                          " /Opt [[(oracle) (Oracle)] (Plain) [(db2) (DB2)] [(pg) (PostgreSQL)]] /V (oracle) /I [0] >>"));
  auto* list = FirstField<TkwPDFormListBox>(file);
  ASSERT_NE(list, nullptr);
  list->SetValues({"PostgreSQL", "Plain", "pg", "Oracle"});
  EXPECT_EQ(ValueTexts(Dict(file.Doc, 5)), (std::vector<std::string>{"oracle", "Plain", "pg"}));
  EXPECT_EQ(SelectedIndices(Dict(file.Doc, 5)), (std::vector<int>{0, 1, 3}));
  list->SetValues({"DB2"});
  EXPECT_EQ(ValueTexts(Dict(file.Doc, 5)), (std::vector<std::string>{"db2"}));
  list->SetValues({"db2", "PostgreSQL"});
  TModelDoc saved(SaveToBytes(file.Doc));
  auto* reopened = FirstField<TkwPDFormListBox>(saved);
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(ValueTexts(reopened->GetDictionary()), (std::vector<std::string>{"db2", "pg"}));
  EXPECT_EQ(SelectedIndices(reopened->GetDictionary()), (std::vector<int>{2, 3}));
}

TEST(TkwPDFormFieldTest, EditableComboKeepsTypedText) {
  TModelDoc file(ChoiceDoc(0x20000 | 0x40000));
  auto* combo = FirstField<TkwPDFormComboBox>(file);
  ASSERT_NE(combo, nullptr);
  EXPECT_TRUE(combo->GetIsEditable());
  combo->SetValue("Three");
  TkwPDDictionary* dict = Dict(file.Doc, 5);
  EXPECT_EQ(PDFStringToUTF8(dict->LookUp("V")), "Three");
  EXPECT_EQ(dict->LookupRefObj("I"), nullptr);
}

// The made appearance of a choice field draws the display text of the option /V names by its export value (the
// first of several selections), and a value that names no option by its export value as it stands.
TEST(TkwPDFormFieldTest, MadeChoiceAppearanceDrawsTheDisplayText) {
  const std::string options = "/Opt [[(us) (America)] (Spain) [(fr) (France)] [(b) (us)]]";
  const struct {
    const char* Name;
    const char* Entries;
    const char* Drawn;
  } cases[] = {
      {"export value", "/Ff 131072 /V (fr)", "France"},
      {"display text", "/Ff 131072 /V (France)", "France"},
      {"one-text option", "/V (Spain)", "Spain"},
      {"export value before display text", "/V (us)", "America"},
      {"several selections", "/Ff 2097152 /V [(fr) (us)]", "France"},
      {"typed text", "/Ff 393216 /V (Lyon)", "Lyon"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TModelDoc file(FormDoc("5 0 R", "<< /Fields [5 0 R] /NeedAppearances true >>",
                           {"<< /FT /Ch /T (country) /Subtype /Widget /Rect [0 0 200 20] /DA (/Helv 10 Tf 0 g) " +
                            options + " " + c.Entries + " >>"}));
    const std::unique_ptr<TkwPDStream> made = MakeFieldAppearance(file.Doc, *Dict(file.Doc, 5));
    ASSERT_NE(made, nullptr);
    std::string content;
    made->Reset();
    TBytes chunk;
    for (std::size_t got; (got = made->Read(chunk, 4096)) > 0; chunk.clear())
      content.append(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
    std::string hex = "<";
    for (const char* at = c.Drawn; *at != '\0'; ++at) {
      hex += "0123456789ABCDEF"[static_cast<unsigned char>(*at) >> 4];
      hex += "0123456789ABCDEF"[*at & 15];
    }
    EXPECT_NE(content.find(hex + "> Tj"), std::string::npos) << content;
  }
}

TEST(TkwPDFormFieldTest, ParseDefaultAppearance) {
  TModelDoc file(FormDoc("", "<< /Fields [] >>",
                         {"<< /Helv << /BaseFont /Helvetica >> /HeBo << /BaseFont /Helvetica-BoldOblique >>"
                          " /Bad << /BaseFont (x) >> >>"}));
  TkwPDBaseObject* fonts = Dict(file.Doc, 5);
  struct TCase {
    const char* da;
    bool withFonts;
    const char* name;
    int size;
    bool bold;
  };
  const TCase cases[] = {
      {"/Helv 0 Tf 0 g", true, "Helvetica", 0, false},
      {"/Helv 0 Tf 0 g", false, " Helv", 8, false},
      {"/Arial,BoldItalic 9.5 Tf", false, " Arial", 10, true},
      {"/HeBo 12 Tf", true, "Helvetica", 12, true},
      {"/Bad 7.4 Tf", true, " Bad", 7, false},
      {"Tf", false, "Tf", 8, false},
      {"/Helv Tf", true, "Helvetica", 8, false},
      {"", false, "Arial", 8, false},
      {"/Helv 1e999 Tf (unterminated", true, "Helvetica", 8, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.da);
    const std::unique_ptr<pdf::TkwFont> font = ParseDA(c.da, c.withFonts ? fonts : nullptr);
    EXPECT_EQ(font->GetName(), c.name);
    EXPECT_EQ(font->GetSize(), c.size);
    EXPECT_EQ(font->GetStyle().Contains(TkwFontStyle::fsBold), c.bold);
  }
}

TEST(TkwPDFormFieldTest, DefaultAppearanceFontSize) {
  struct TCase {
    const char* da;
    double size;
  };
  const TCase cases[] = {
      {"/Helv 0 Tf 0 g", 0},          {"/Helv 12 Tf", 12},          {"0 g /Helv 9.5 Tf", 9.5},
      {"/Helv\n0\tTf", 0},            {"/F1 10 Tf /F2 0 Tf", 0},     {"/F1 0 Tf /F2 10 Tf", 10},
      {"", -1},                       {"/Helv Tf", -1},             {"Tf", -1},
      {"/Helv -2 Tf", -1},            {"/Helv 1e999 Tf", -1},       {"/Helv 0 Tfx", -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.da);
    EXPECT_EQ(DAFontSize(c.da), c.size);
  }
}

TEST(TkwPDFormFieldTest, CyclicAndDeepFieldTreesEnd) {
  // 5 -> 6 -> (5, 6): kids leading back to an ancestor and to the node itself.
  TModelDoc cyclic(FormDoc("", "<< /Fields [5 0 R 5 0 R] >>",
                           {"<< /T (a) /Kids [6 0 R] >>", "<< /T (b) /FT /Tx /Kids [5 0 R 6 0 R] >>"}));
  ASSERT_NE(cyclic.Doc.GetCatalog()->GetAcroFormField(Dict(cyclic.Doc, 6)), nullptr);
  ASSERT_EQ(cyclic.Doc.GetCatalog()->GetFormFields().size(), 1u);
  EXPECT_EQ(cyclic.Doc.GetCatalog()->GetFormFields()[0]->GetFullQualifiedName(), "a.b");
  // A chain of 5000 nodes: walked to a bounded depth, the text field at its end is never reached.
  std::vector<std::string> chain;
  for (int i = 0; i < 5000; ++i) chain.push_back("<< /T (n) /Kids [" + std::to_string(i + 6) + " 0 R] >>");
  chain.push_back("<< /T (end) /FT /Tx >>");
  TModelDoc deep(FormDoc("", "<< /Fields [5 0 R] >>", chain));
  EXPECT_EQ(deep.Doc.GetCatalog()->GetAcroFormField(Dict(deep.Doc, 5005)), nullptr);
  EXPECT_TRUE(deep.Doc.GetCatalog()->GetFormFields().empty());
  // Ten levels are walked whole.
  std::vector<std::string> shallow;
  for (int i = 0; i < 9; ++i) shallow.push_back("<< /T (n) /Kids [" + std::to_string(i + 6) + " 0 R] >>");
  shallow.push_back("<< /T (end) /FT /Tx >>");
  TModelDoc ten(FormDoc("", "<< /Fields [5 0 R] >>", shallow));
  ASSERT_NE(ten.Doc.GetCatalog()->GetAcroFormField(Dict(ten.Doc, 14)), nullptr);
  EXPECT_EQ(ten.Doc.GetCatalog()->GetFormFields()[0]->GetFullQualifiedName(), "n.n.n.n.n.n.n.n.n.end");
}

TEST(TkwPDFormFieldTest, TextKeepsEveryCharacterThroughASave) {
  const std::string greek = "\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1";  // Καλημέρα
  const std::string japanese = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";                              // 日本語
  // /T as UTF-16BE, and as the hex digits of UTF-16BE inside a literal string.
  TModelDoc file(FormDoc("5 0 R 6 0 R", "<< /Fields [5 0 R 6 0 R] >>",
                         {"<< /FT /Tx /T <FEFF03B1> /Subtype /Widget /Rect [0 0 9 9] >>",
                          "<< /FT /Tx /T (feff03b2) /Subtype /Widget /Rect [0 0 9 9] /V (caf\xE9) >>"}));
  TkwPDPage& page = *file.Doc.GetPage(1);
  TkwPDFormField* alpha = page.GetFormField(1);
  TkwPDFormField* beta = page.GetFormField(2);
  ASSERT_NE(alpha, nullptr);
  ASSERT_NE(beta, nullptr);
  EXPECT_EQ(alpha->GetFullQualifiedName(), "\xCE\xB1");
  EXPECT_EQ(beta->GetFullQualifiedName(), "\xCE\xB2");
  EXPECT_EQ(beta->GetValue(), "caf\xC3\xA9");
  alpha->SetValue(greek);
  beta->SetValue(japanese);
  beta->SetAltFieldName(greek);
  alpha->SetFieldName(japanese);
  TModelDoc saved(SaveToBytes(file.Doc));
  TkwPDPage& again = *saved.Doc.GetPage(1);
  ASSERT_NE(again.GetFormField(2), nullptr);
  EXPECT_EQ(again.GetFormField(1)->GetValue(), greek);
  EXPECT_EQ(again.GetFormField(1)->GetFullQualifiedName(), japanese);
  EXPECT_EQ(again.GetFormField(2)->GetValue(), japanese);
  EXPECT_EQ(again.GetFormField(2)->GetAltFieldName(), greek);
  EXPECT_EQ(PDFStringBytes(again.GetFormField(1)->GetDictionary()->LookUp("V")).substr(0, 2), "\xFE\xFF");
}

TEST(TkwPDFormFieldTest, CommonPropertiesReadAndWrite) {
  TModelDoc file(OneField("<< /FT /Tx /Ff 4194310 /MaxLen 5 /T (t) /Q 2 /Subtype /Widget /Rect [0 0 9 9]"
                          " /MK << /R 90 /BC [1 0 0] /BG [0.5] >> >>"));
  auto* text = FirstField<TkwPDFormTextField>(file);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetJustification(), TkwFieldJustification::fjRightJustified);
  EXPECT_EQ(text->GetOrientation(), TkwPDFormFieldOrientation::ffo90);
  EXPECT_EQ(text->GetRotationAngle(), 90);
  EXPECT_EQ(text->GetBorderColor().ColorSpace, TkwPDColorSpaceType::DeviceRGB);
  EXPECT_EQ(text->GetBackGroundColor().ColorSpace, TkwPDColorSpaceType::DeviceGray);
  EXPECT_DOUBLE_EQ(text->GetBackGroundColor().Value[0], 0.5);
  EXPECT_FALSE(text->GetTransparent());
  EXPECT_TRUE(text->GetPreferences().Contains(TkwAcroFieldPreferencesType::afpdRequired));
  EXPECT_TRUE(text->GetPreferences().Contains(TkwAcroFieldPreferencesType::afpdNoExport));
  EXPECT_TRUE(text->GetIsDoNotSpellCheck());
  EXPECT_FALSE(text->GetIsMultiLine());
  EXPECT_EQ(text->GetMaxLength(), 5);
  EXPECT_FALSE(text->GetIsComb());
  text->SetIsComb(true);
  EXPECT_TRUE(text->GetIsComb());
  TkwPDDictionary* dict = Dict(file.Doc, 5);
  EXPECT_EQ(dynamic_cast<TkwPDInteger*>(dict->LookUp("Ff"))->GetValue(), 4194310 | 0x1000000);
  text->SetJustification(TkwFieldJustification::fjCentered);
  EXPECT_EQ(dynamic_cast<TkwPDInteger*>(dict->LookUp("Q"))->GetValue(), 1);
  text->SetIsReadOnly(true);
  EXPECT_TRUE(text->GetIsReadOnly());
  text->SetIsReadOnly(false);
  EXPECT_EQ(dynamic_cast<TkwPDInteger*>(dict->LookUp("Ff"))->GetValue() & 1, 0);
  text->SetTransparent(true);
  EXPECT_TRUE(text->GetTransparent());
  TkwPDColorValue red;
  red.Value = {0.25, 0.5, 0.75, 0};
  text->SetBackGroundColor(red);
  EXPECT_DOUBLE_EQ(text->GetBackGroundColor().Value[2], 0.75);
}

}  // namespace
}  // namespace kw::test
