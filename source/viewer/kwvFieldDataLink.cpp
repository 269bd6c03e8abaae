#include "kwvFieldDataLink.h"

#include <algorithm>

namespace kw {

// TkwDataField

bool TkwDataField::GetCanModify() const noexcept { return !FReadOnly && FDataSet.GetCanModify(); }

void TkwDataField::SetValue(const QVariant& value) {
  const TkwDataSetState state = FDataSet.GetState();
  if (state != TkwDataSetState::dsEdit && state != TkwDataSetState::dsInsert) throw EDatabaseError(kMsgNotEditing);
  if (FReadOnly) throw EDatabaseError(kMsgFieldReadOnly);
  FValue = value;
  FDataSet.FieldChanged(this);
}

// TkwDataSet

TkwDataSet::~TkwDataSet() {
  for (TkwDataSource* source : std::vector<TkwDataSource*>(FDataSources)) source->SetDataSet(nullptr);
}

TkwDataField& TkwDataSet::AddField(const UnicodeString& fieldName) {
  FFields.push_back(std::make_unique<TkwDataField>(*this, fieldName));
  LayoutChanged();
  return *FFields.back();
}

TkwDataField* TkwDataSet::FindField(const UnicodeString& fieldName) const noexcept {
  for (const auto& field : FFields)
    if (SameTextAscii(field->GetFieldName(), fieldName)) return field.get();
  return nullptr;
}

template <typename F>
void TkwDataSet::ForEachLink(F&& f) {
  if (ControlsDisabled()) return;
  // A handler may detach links; work on copies of the lists.
  for (TkwDataSource* source : std::vector<TkwDataSource*>(FDataSources))
    for (TkwDataLink* link : std::vector<TkwDataLink*>(source->FDataLinks)) f(*link);
}

void TkwDataSet::FieldChanged(TkwDataField* field) {
  ForEachLink([field](TkwDataLink& link) { link.RecordChanged(field); });
}

void TkwDataSet::SetState(TkwDataSetState value) {
  if (FState == value) return;
  FState = value;
  for (TkwDataSource* source : std::vector<TkwDataSource*>(FDataSources)) source->UpdateLinkStates();
}

void TkwDataSet::Open() { SetState(TkwDataSetState::dsBrowse); }

void TkwDataSet::Close() { SetState(TkwDataSetState::dsInactive); }

void TkwDataSet::Edit() {
  if (FState == TkwDataSetState::dsBrowse && GetCanModify()) SetState(TkwDataSetState::dsEdit);
}

void TkwDataSet::Post() {
  if (FState != TkwDataSetState::dsEdit && FState != TkwDataSetState::dsInsert) return;
  ForEachLink([](TkwDataLink& link) { link.UpdateData(); });
  SetState(TkwDataSetState::dsBrowse);
}

void TkwDataSet::Cancel() {
  if (FState != TkwDataSetState::dsEdit && FState != TkwDataSetState::dsInsert) return;
  SetState(TkwDataSetState::dsBrowse);
  ForEachLink([](TkwDataLink& link) { link.RecordChanged(nullptr); });
}

void TkwDataSet::EnableControls() {
  if (FDisableCount == 0 || --FDisableCount > 0) return;
  for (TkwDataSource* source : std::vector<TkwDataSource*>(FDataSources)) source->UpdateLinkStates();
  ForEachLink([](TkwDataLink& link) { link.RecordChanged(nullptr); });
}

void TkwDataSet::LayoutChanged() {
  ForEachLink([](TkwDataLink& link) { link.LayoutChanged(); });
}

void TkwDataSet::FocusControl(TkwDataField* field) {
  if (field == nullptr) return;
  ForEachLink([&field](TkwDataLink& link) {
    if (field != nullptr) link.FocusControl(field);
  });
}

// TkwDataSource

TkwDataSource::TkwDataSource(TkwDataSet* dataSet) { SetDataSet(dataSet); }

TkwDataSource::~TkwDataSource() {
  SetDataSet(nullptr);
  for (TkwDataLink* link : std::vector<TkwDataLink*>(FDataLinks)) link->SetDataSource(nullptr);
}

void TkwDataSource::SetDataSet(TkwDataSet* value) {
  if (FDataSet == value) return;
  if (FDataSet != nullptr) std::erase(FDataSet->FDataSources, this);
  FDataSet = value;
  if (FDataSet != nullptr) FDataSet->FDataSources.push_back(this);
  UpdateLinkStates();
}

void TkwDataSource::Edit() {
  if (FAutoEdit && GetState() == TkwDataSetState::dsBrowse) FDataSet->Edit();
}

void TkwDataSource::UpdateLinkStates() {
  if (FDataSet != nullptr && FDataSet->ControlsDisabled()) return;
  for (TkwDataLink* link : std::vector<TkwDataLink*>(FDataLinks)) link->UpdateState();
}

// TkwDataLink

TkwDataLink::~TkwDataLink() {
  if (FDataSource != nullptr) std::erase(FDataSource->FDataLinks, this);
}

void TkwDataLink::SetDataSource(TkwDataSource* value) {
  if (FDataSource == value) return;
  if (FDataSource != nullptr) std::erase(FDataSource->FDataLinks, this);
  FDataSource = value;
  if (FDataSource != nullptr) FDataSource->FDataLinks.push_back(this);
  UpdateState();
}

void TkwDataLink::SetReadOnly(bool value) {
  if (FReadOnly == value) return;
  FReadOnly = value;
  UpdateState();
}

void TkwDataLink::UpdateState() {
  const TkwDataSetState state = FDataSource ? FDataSource->GetState() : TkwDataSetState::dsInactive;
  const bool active = state != TkwDataSetState::dsInactive;
  const bool editing = state == TkwDataSetState::dsEdit || state == TkwDataSetState::dsInsert;
  if (active != FActive) {
    FActive = active;
    ActiveChanged();
  }
  if (editing != FEditing) {
    FEditing = editing;
    EditingChanged();
  }
}

bool TkwDataLink::Edit() {
  if (!FReadOnly && FDataSource != nullptr) FDataSource->Edit();
  return FEditing;
}

// TkwValueMappings

void TkwValueMappings::AddOrSetValue(const QVariant& key, const QVariant& value) {
  for (auto& item : FItems) {
    if (item.first == key) {
      item.second = value;
      return;
    }
  }
  FItems.emplace_back(key, value);
}

bool TkwValueMappings::TryGetValue(const QVariant& key, QVariant& value) const {
  for (const auto& item : FItems) {
    if (item.first == key) {
      value = item.second;
      return true;
    }
  }
  return false;
}

bool TkwValueMappings::ContainsKey(const QVariant& key) const {
  return std::any_of(FItems.begin(), FItems.end(), [&](const auto& item) { return item.first == key; });
}

void TkwValueMappings::Remove(const QVariant& key) {
  std::erase_if(FItems, [&](const auto& item) { return item.first == key; });
}

// TkwFieldDataLink

TkwFieldDataLink::TkwFieldDataLink() : FValueMappings(std::make_unique<TkwValueMappings>()) {
  SetVisualControl(true);
}

bool TkwFieldDataLink::GetCanModify() const noexcept {
  return !GetReadOnly() && FField != nullptr && FField->GetCanModify();
}

bool TkwFieldDataLink::Edit() {
  if (GetCanModify()) TkwDataLink::Edit();
  return FEditing;
}

void TkwFieldDataLink::SetDataFieldName(const UnicodeString& value) {
  if (FFieldName == value) return;
  FFieldName = value;
  UpdateField();
}

void TkwFieldDataLink::UpdateField() {
  TkwDataSet* dataSet = GetDataSet();
  SetField(GetActive() && dataSet != nullptr && !FFieldName.empty() ? dataSet->FindField(FFieldName) : nullptr);
}

void TkwFieldDataLink::SetField(TkwDataField* value) {
  if (FField == value) return;
  FField = value;
  const TkwDataSet* dataSet = GetDataSet();
  if (dataSet == nullptr || !dataSet->ControlsDisabled()) {
    EditingChanged();
    RecordChanged(nullptr);
  }
}

void TkwFieldDataLink::SetEditing(bool value) {
  if (FEditing == value) return;
  FEditing = value;
  FModified = false;
  Fire(FOnEditingChange, *this);
}

void TkwFieldDataLink::ActiveChanged() {
  UpdateField();
  Fire(FOnActiveChange, *this);
}

void TkwFieldDataLink::EditingChanged() { SetEditing(TkwDataLink::GetEditing() && GetCanModify()); }

void TkwFieldDataLink::RecordChanged(TkwDataField* field) {
  if (field != nullptr && field != FField) return;
  Fire(FOnDataChange, *this);
  FModified = false;
}

void TkwFieldDataLink::LayoutChanged() { UpdateField(); }

void TkwFieldDataLink::UpdateData() {
  if (!FModified) return;
  if (FField != nullptr) Fire(FOnUpdateData, *this);
  FModified = false;
}

void TkwFieldDataLink::FocusControl(TkwDataField*& field) {
  if (field == nullptr || field != FField || FControl == nullptr) return;
  QWidget* control = FControl;
  if (control->focusPolicy() == Qt::NoFocus || !control->isEnabled() || !control->isVisible()) return;
  field = nullptr;
  control->setFocus(Qt::OtherFocusReason);
}

}  // namespace kw
