#include "kwvFieldDataLink.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace kw {
namespace {

// A field link on an open dataset with fields "Name" and "Total", counting its notifications.
class FieldDataLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FNameField = &FDataSet.AddField(u"Name");
    FTotalField = &FDataSet.AddField(u"Total");
    FDataSet.Open();
    FLink.SetOnDataChange([this](TkwFieldDataLink&) { ++FDataChanges; });
    FLink.SetOnEditingChange([this](TkwFieldDataLink&) { ++FEditingChanges; });
    FLink.SetOnUpdateData([this](TkwFieldDataLink&) { ++FUpdates; });
    FLink.SetOnActiveChange([this](TkwFieldDataLink&) { ++FActiveChanges; });
    FLink.SetDataSource(&FSource);
  }

  TkwDataSet FDataSet;
  TkwDataSource FSource{&FDataSet};
  TkwDataField* FNameField = nullptr;
  TkwDataField* FTotalField = nullptr;
  TkwFieldDataLink FLink;
  int FDataChanges = 0;
  int FEditingChanges = 0;
  int FUpdates = 0;
  int FActiveChanges = 0;
};

TEST_F(FieldDataLinkTest, BindsTheNamedFieldWhenActive) {
  EXPECT_TRUE(FLink.GetActive());
  EXPECT_EQ(FActiveChanges, 1);
  EXPECT_TRUE(FLink.GetVisualControl());
  EXPECT_EQ(FLink.GetValueMappings().GetCount(), 0);
  EXPECT_EQ(FLink.GetField(), nullptr);

  FLink.SetDataFieldName(u"name");
  EXPECT_EQ(FLink.GetField(), FNameField);
  EXPECT_EQ(FDataChanges, 1);  // binding a field shows its value

  FDataSet.Close();
  EXPECT_EQ(FLink.GetField(), nullptr);
  FDataSet.Open();
  EXPECT_EQ(FLink.GetField(), FNameField);

  FLink.SetDataFieldName(u"Missing");  // a form field the dataset lacks stays unbound
  EXPECT_EQ(FLink.GetField(), nullptr);
}

TEST_F(FieldDataLinkTest, SameNameIsNotLookedUpAgain) {
  FLink.SetDataFieldName(u"Extra");
  ASSERT_EQ(FLink.GetField(), nullptr);
  FDataSet.DisableControls();  // the new field's layout change reaches no link
  TkwDataField& extra = FDataSet.AddField(u"Extra");
  FDataSet.EnableControls();
  FLink.SetDataFieldName(u"Extra");
  EXPECT_EQ(FLink.GetField(), nullptr);
  FLink.SetDataFieldName(u"EXTRA");
  EXPECT_EQ(FLink.GetField(), &extra);
}

TEST_F(FieldDataLinkTest, EditWithoutBoundFieldLeavesDatasetAlone) {
  EXPECT_FALSE(FLink.Edit());
  EXPECT_EQ(FDataSet.GetState(), TkwDataSetState::dsBrowse);

  FTotalField->SetReadOnly(true);
  FLink.SetDataFieldName(u"Total");
  EXPECT_FALSE(FLink.Edit());
  EXPECT_EQ(FDataSet.GetState(), TkwDataSetState::dsBrowse);
}

TEST_F(FieldDataLinkTest, EditPutsDatasetIntoEditStateAndPostCollectsModifiedValue) {
  FLink.SetDataFieldName(u"Name");
  EXPECT_TRUE(FLink.Edit());
  EXPECT_EQ(FDataSet.GetState(), TkwDataSetState::dsEdit);
  EXPECT_TRUE(FLink.GetEditing());
  EXPECT_EQ(FEditingChanges, 1);

  FDataSet.Post();  // nothing modified: no update
  EXPECT_EQ(FUpdates, 0);
  EXPECT_FALSE(FLink.GetEditing());

  ASSERT_TRUE(FLink.Edit());
  FLink.Modified();
  FDataSet.Post();
  EXPECT_EQ(FUpdates, 1);
  EXPECT_FALSE(FLink.GetModified());

  FDataSet.SetReadOnly(true);
  EXPECT_FALSE(FLink.Edit());
}

TEST_F(FieldDataLinkTest, RecordChangesReachOnlyLinksOfThatField) {
  FLink.SetDataFieldName(u"Name");
  const int before = FDataChanges;
  ASSERT_TRUE(FLink.Edit());
  FLink.Modified();
  FTotalField->SetValue(7);
  EXPECT_EQ(FDataChanges, before);
  EXPECT_TRUE(FLink.GetModified());
  FNameField->SetValue(QString("Ana"));
  EXPECT_EQ(FDataChanges, before + 1);
  EXPECT_FALSE(FLink.GetModified());
  FDataSet.Cancel();  // the whole record
  EXPECT_EQ(FDataChanges, before + 2);
  EXPECT_THROW(FNameField->SetValue(QString("Bo")), EDatabaseError);  // browsing
}

TEST_F(FieldDataLinkTest, FocusRequestGoesToTheControlOfTheBoundField) {
  QWidget window;
  auto* control = new QWidget(&window);
  control->setFocusPolicy(Qt::StrongFocus);
  window.show();
  FLink.SetDataFieldName(u"Name");
  FLink.SetControl(control);
  FDataSet.FocusControl(FTotalField);
  EXPECT_NE(window.focusWidget(), control);
  FDataSet.FocusControl(FNameField);
  EXPECT_EQ(window.focusWidget(), control);
}

TEST(TkwDataLinkTest, DetachesWhenEitherSideGoesFirst) {
  auto dataSet = std::make_unique<TkwDataSet>();
  dataSet->Open();
  auto source = std::make_unique<TkwDataSource>(dataSet.get());
  TkwFieldDataLink link;
  link.SetDataSource(source.get());
  EXPECT_TRUE(link.GetActive());
  dataSet.reset();
  EXPECT_FALSE(link.GetActive());
  EXPECT_EQ(source->GetDataSet(), nullptr);
  source.reset();
  EXPECT_EQ(link.GetDataSource(), nullptr);
}

TEST(TkwValueMappingsTest, KeysAreUnique) {
  TkwValueMappings mappings;
  mappings.AddOrSetValue(QString("Y"), true);
  mappings.AddOrSetValue(QString("Y"), false);
  mappings.AddOrSetValue(1, QString("one"));
  EXPECT_EQ(mappings.GetCount(), 2);
  QVariant value;
  ASSERT_TRUE(mappings.TryGetValue(QString("Y"), value));
  EXPECT_EQ(value, QVariant(false));
  EXPECT_FALSE(mappings.TryGetValue(QString("N"), value));
  mappings.Remove(1);
  EXPECT_FALSE(mappings.ContainsKey(1));
}

}  // namespace
}  // namespace kw
