#pragma once

// The least data-access layer that form-field data links need: a dataset of named fields with a browse/edit
// state, a data source that connects links to it, and the link classes. TkwFieldDataLink binds one form
// field of the viewer to one dataset field.
//
// Lifetimes: a dataset outlives its data sources and a data source its links, or they are detached first
// (SetDataSet(nullptr), SetDataSource(nullptr)); destructors detach what is still attached. Not thread-safe.

#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "Exceptions.h"
#include "Strings.h"

namespace kw {

class TkwDataSet;
class TkwDataSource;
class TkwDataLink;

enum class TkwDataSetState : std::uint8_t { dsInactive, dsBrowse, dsEdit, dsInsert };

inline constexpr const char* kMsgNotEditing = "Dataset not in edit or insert mode";
inline constexpr const char* kMsgFieldReadOnly = "Field cannot be modified";
KW_DECLARE_EXCEPTION(EDatabaseError, Exception, kMsgNotEditing);

class TkwDataField {
 public:
  TkwDataField(TkwDataSet& dataSet, UnicodeString fieldName) : FDataSet(dataSet), FFieldName(std::move(fieldName)) {}
  TkwDataField(const TkwDataField&) = delete;
  TkwDataField& operator=(const TkwDataField&) = delete;

  TkwDataSet& GetDataSet() const noexcept { return FDataSet; }
  const UnicodeString& GetFieldName() const noexcept { return FFieldName; }
  const QVariant& GetValue() const noexcept { return FValue; }
  // Raises EDatabaseError unless the dataset is editing and the field may be modified; tells the links.
  void SetValue(const QVariant& value);
  bool GetReadOnly() const noexcept { return FReadOnly; }
  void SetReadOnly(bool value) noexcept { FReadOnly = value; }
  bool GetCanModify() const noexcept;

 private:
  TkwDataSet& FDataSet;
  UnicodeString FFieldName;
  QVariant FValue;
  bool FReadOnly = false;
};

// One record's worth of fields with the browse/edit cycle; what a table or query would offer the links.
class TkwDataSet {
 public:
  TkwDataSet() = default;
  TkwDataSet(const TkwDataSet&) = delete;
  TkwDataSet& operator=(const TkwDataSet&) = delete;
  ~TkwDataSet();

  TkwDataField& AddField(const UnicodeString& fieldName);
  // Case-insensitive (ASCII); null when absent.
  TkwDataField* FindField(const UnicodeString& fieldName) const noexcept;

  TkwDataSetState GetState() const noexcept { return FState; }
  bool GetActive() const noexcept { return FState != TkwDataSetState::dsInactive; }
  void Open();
  void Close();
  bool GetReadOnly() const noexcept { return FReadOnly; }
  void SetReadOnly(bool value) noexcept { FReadOnly = value; }
  bool GetCanModify() const noexcept { return GetActive() && !FReadOnly; }
  // Browse to edit when the dataset may be modified; otherwise nothing.
  void Edit();
  // Collects pending values from the links (update data), then back to browse.
  void Post();
  void Cancel();
  // While disabled, links are not told of changes; enabling again tells them the whole record changed.
  void DisableControls() noexcept { ++FDisableCount; }
  void EnableControls();
  bool ControlsDisabled() const noexcept { return FDisableCount > 0; }
  // Field definitions changed.
  void LayoutChanged();
  // Asks the links to focus the control of a field.
  void FocusControl(TkwDataField* field);

 private:
  friend class TkwDataSource;
  friend class TkwDataField;
  void SetState(TkwDataSetState value);
  void FieldChanged(TkwDataField* field);
  template <typename F>
  void ForEachLink(F&& f);

  std::vector<std::unique_ptr<TkwDataField>> FFields;
  std::vector<TkwDataSource*> FDataSources;
  TkwDataSetState FState = TkwDataSetState::dsInactive;
  bool FReadOnly = false;
  int FDisableCount = 0;
};

// Connects links to a dataset.
class TkwDataSource {
 public:
  explicit TkwDataSource(TkwDataSet* dataSet = nullptr);
  TkwDataSource(const TkwDataSource&) = delete;
  TkwDataSource& operator=(const TkwDataSource&) = delete;
  ~TkwDataSource();

  TkwDataSet* GetDataSet() const noexcept { return FDataSet; }
  void SetDataSet(TkwDataSet* value);
  TkwDataSetState GetState() const noexcept { return FDataSet ? FDataSet->GetState() : TkwDataSetState::dsInactive; }
  bool GetAutoEdit() const noexcept { return FAutoEdit; }
  void SetAutoEdit(bool value) noexcept { FAutoEdit = value; }
  // Puts a browsing dataset into edit state when AutoEdit allows.
  void Edit();

 private:
  friend class TkwDataLink;
  friend class TkwDataSet;
  void UpdateLinkStates();

  TkwDataSet* FDataSet = nullptr;
  std::vector<TkwDataLink*> FDataLinks;
  bool FAutoEdit = true;
};

// Receives a data source's notifications. Active and Editing follow the data source's state; their
// handlers run only when they change.
class TkwDataLink {
 public:
  TkwDataLink() = default;
  TkwDataLink(const TkwDataLink&) = delete;
  TkwDataLink& operator=(const TkwDataLink&) = delete;
  virtual ~TkwDataLink();

  TkwDataSource* GetDataSource() const noexcept { return FDataSource; }
  void SetDataSource(TkwDataSource* value);
  TkwDataSet* GetDataSet() const noexcept { return FDataSource ? FDataSource->GetDataSet() : nullptr; }
  bool GetActive() const noexcept { return FActive; }
  bool GetEditing() const noexcept { return FEditing; }
  bool GetReadOnly() const noexcept { return FReadOnly; }
  void SetReadOnly(bool value);
  bool GetVisualControl() const noexcept { return FVisualControl; }
  // Asks the data source for edit state (unless read-only); answers whether the link is editing.
  virtual bool Edit();

 protected:
  void SetVisualControl(bool value) noexcept { FVisualControl = value; }
  virtual void ActiveChanged() {}
  virtual void EditingChanged() {}
  // field null: the whole record.
  virtual void RecordChanged(TkwDataField* field) {}
  virtual void LayoutChanged() {}
  virtual void UpdateData() {}
  // A link that handles the request sets field to null.
  virtual void FocusControl(TkwDataField*& field) {}

 private:
  friend class TkwDataSource;
  friend class TkwDataSet;
  void UpdateState();

  TkwDataSource* FDataSource = nullptr;
  bool FActive = false;
  bool FEditing = false;
  bool FReadOnly = false;
  bool FVisualControl = false;
};

// Translations between dataset values and form-field values; keys are unique.
class TkwValueMappings {
 public:
  int GetCount() const noexcept { return static_cast<int>(FItems.size()); }
  void AddOrSetValue(const QVariant& key, const QVariant& value);
  bool TryGetValue(const QVariant& key, QVariant& value) const;
  bool ContainsKey(const QVariant& key) const;
  void Remove(const QVariant& key);
  void Clear() noexcept { FItems.clear(); }

 private:
  std::vector<std::pair<QVariant, QVariant>> FItems;
};

// Binds one form field to the dataset field named DataFieldName. Fields that the dataset lacks leave the
// link without a field; the link then never edits.
class TkwFieldDataLink : public TkwDataLink {
 public:
  using TkwNotifyEvent = std::function<void(TkwFieldDataLink& sender)>;

  TkwFieldDataLink();

  TkwDataField* GetField() const noexcept { return FField; }
  const UnicodeString& GetDataFieldName() const noexcept { return FFieldName; }
  void SetDataFieldName(const UnicodeString& value);
  QWidget* GetControl() const noexcept { return FControl; }
  void SetControl(QWidget* value) { FControl = value; }
  // Editing here means the dataset edits and the bound field may be modified.
  bool GetEditing() const noexcept { return FEditing; }
  bool GetModified() const noexcept { return FModified; }
  // The control changed the value; the next update data raises OnUpdateData.
  void Modified() noexcept { FModified = true; }
  bool GetCanModify() const noexcept;
  bool Edit() override;
  TkwValueMappings& GetValueMappings() noexcept { return *FValueMappings; }

  void SetOnDataChange(TkwNotifyEvent handler) { FOnDataChange = std::move(handler); }
  void SetOnEditingChange(TkwNotifyEvent handler) { FOnEditingChange = std::move(handler); }
  void SetOnUpdateData(TkwNotifyEvent handler) { FOnUpdateData = std::move(handler); }
  void SetOnActiveChange(TkwNotifyEvent handler) { FOnActiveChange = std::move(handler); }

 protected:
  void ActiveChanged() override;
  void EditingChanged() override;
  void RecordChanged(TkwDataField* field) override;
  void LayoutChanged() override;
  void UpdateData() override;
  void FocusControl(TkwDataField*& field) override;

 private:
  void UpdateField();
  void SetField(TkwDataField* value);
  void SetEditing(bool value);
  static void Fire(const TkwNotifyEvent& handler, TkwFieldDataLink& sender) {
    if (handler) handler(sender);
  }

  TkwDataField* FField = nullptr;
  UnicodeString FFieldName;
  QPointer<QWidget> FControl;
  bool FEditing = false;
  bool FModified = false;
  std::unique_ptr<TkwValueMappings> FValueMappings;
  TkwNotifyEvent FOnDataChange;
  TkwNotifyEvent FOnEditingChange;
  TkwNotifyEvent FOnUpdateData;
  TkwNotifyEvent FOnActiveChange;
};

}  // namespace kw
