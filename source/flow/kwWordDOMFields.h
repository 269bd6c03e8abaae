#pragma once

// Fields of the flow model: a piece of a paragraph whose text is computed (page number, page count, date,
// document property, mail-merge value), its parsed field code and the result runs that show it.
//
// Ownership: a field owns its field code, its inner field and its result runs; the text items handed to page
// and page-count fields belong to the layout. Not thread-safe.

#include <map>
#include <memory>
#include <vector>

#include "DateTime.h"
#include "Lists.h"
#include "Strings.h"
#include "kwClasses.h"
#include "kwWordDOMParagraphs.h"
#include "kwWordDOMProperties.h"

namespace kw {

// A field code (the instruction text, such as PAGE or DATE \@ "d MMMM yyyy") split into the instruction and
// its switches.
class TkwFieldCode : public TObject {
 public:
  TkwFieldCode();
  TkwFieldCode(const TkwFieldCode&) = delete;
  TkwFieldCode& operator=(const TkwFieldCode&) = delete;
  ~TkwFieldCode() override;

  // The code as read.
  const UnicodeString& GetCode() const noexcept { return FCode; }
  // Parses value unless it equals the stored code. Field-specific switches (a backslash and one letter, such
  // as \b and \f) keep the first argument given for each name across codes.
  void SetCode(const UnicodeString& value);
  const UnicodeString& GetInstruction() const noexcept { return FInstruction; }
  void SetInstruction(UnicodeString value) { FInstruction = std::move(value); }
  const UnicodeString& GetMergeFieldName() const noexcept { return FMergeFieldName; }
  void SetMergeFieldName(UnicodeString value) { FMergeFieldName = std::move(value); }
  // The picture of the \@ switch, quotes removed; "am/pm" is read as "tt".
  const UnicodeString& GetDateTimeFormat() const noexcept { return FDateTimeFormat; }
  TkwFieldType GetFieldType() const noexcept { return FFieldType; }
  bool GetIsMergeRelatedField() const noexcept { return FIsMergeRelatedField; }
  void SetIsMergeRelatedField(bool value) noexcept { FIsMergeRelatedField = value; }
  TkwFieldFormattingType GetFieldFormattingType() const noexcept { return FFieldFormattingType; }
  TkwFieldInstruction GetFieldInstruction() const noexcept { return FFieldInstruction; }
  const std::vector<UnicodeString>& GetDateTimeFormatSwitches() const noexcept { return FDateTimeFormatSwitches; }
  const std::vector<UnicodeString>& GetNumberingFormatSwitches() const noexcept { return FNumberingFormatSwitches; }
  const std::vector<UnicodeString>& GetGeneralFormatSwitches() const noexcept { return FGeneralFormatSwitches; }
  const std::map<UnicodeString, UnicodeString>& GetFieldSpecificSwitches() const noexcept {
    return FFieldSpecificSwitches;
  }
  // Owned; null when none.
  TkwRunProperties* GetCharFormatRunProperties() const noexcept { return FCharFormatRunProperties.get(); }
  void SetCharFormatRunProperties(std::unique_ptr<TkwRunProperties> value) noexcept {
    FCharFormatRunProperties = std::move(value);
  }

  // dest gets a copy of source's character-format properties when it has them, then parses source's code.
  static void Assign(const TkwFieldCode& source, TkwFieldCode& dest);
  std::unique_ptr<TkwFieldCode> Clone() const;

 private:
  void Reset();
  void ReadWords(const std::vector<UnicodeString>& words, int start, int last);

  UnicodeString FCode;
  UnicodeString FInstruction;
  UnicodeString FMergeFieldName;
  UnicodeString FDateTimeFormat;
  TkwFieldType FFieldType = TkwFieldType::ftNotDefined;
  bool FIsMergeRelatedField = false;
  TkwFieldFormattingType FFieldFormattingType = TkwFieldFormattingType::fftMergeFormat;
  std::vector<UnicodeString> FDateTimeFormatSwitches;
  std::vector<UnicodeString> FNumberingFormatSwitches;
  std::map<UnicodeString, UnicodeString> FFieldSpecificSwitches;
  std::unique_ptr<TkwRunProperties> FCharFormatRunProperties;
  TkwFieldInstruction FFieldInstruction = TkwFieldInstruction::fiNone;
  std::vector<UnicodeString> FGeneralFormatSwitches;
};

// A field in a paragraph: its code and the runs of its displayed result. Drawing draws the result runs as
// they are; UpdateFieldForViewer recomputes date and document-property results and belongs to the layout.
class TkwField : public TkwDocItem {
 public:
  // document: whose document information the field reads; not owned, may be null.
  explicit TkwField(TkwBaseDocumentHandler* document = nullptr);
  ~TkwField() override;

  TkwFieldCode& GetFieldCode() const noexcept { return *FFieldCode; }
  // Null is ignored.
  void SetFieldCode(std::unique_ptr<TkwFieldCode> value) noexcept;
  TkwField* GetInnerField() const noexcept { return FInnerField.get(); }
  void SetInnerField(std::unique_ptr<TkwField> value) noexcept { FInnerField = std::move(value); }
  bool GetIsSimpleField() const noexcept { return FIsSimpleField; }
  void SetIsSimpleField(bool value) noexcept { FIsSimpleField = value; }
  bool GetIsExecuted() const noexcept { return FIsExecuted; }
  void SetIsExecuted(bool value) noexcept { FIsExecuted = value; }
  bool GetIsApplySwitchPropertiesComplete() const noexcept { return FIsApplySwitchPropertiesComplete; }
  TkwBaseDocumentHandler* GetDocument() const noexcept { return FDocument; }
  void SetDocument(TkwBaseDocumentHandler* value) noexcept { FDocument = value; }
  // The result runs, owned by the field.
  const ObjectList<TkwRun>& GetResult() const noexcept { return FResult; }
  void SetResult(ObjectList<TkwRun> value) noexcept { FResult = std::move(value); }
  // The clock of DATE and TIME; the local clock unless set.
  void SetClock(DateTimeClock value) { FClock = std::move(value); }

  // The result becomes one run holding one text item of newValue: the first result run and its first text
  // item are kept (their formatting with them); without them a run is made with a copy of the parent
  // paragraph's final run properties. A merge-related field inside a composite then hands its result runs
  // to the parent right after itself and leaves the parent, which no longer owns it: the caller frees it.
  void Update(const UnicodeString& newValue);
  // Recomputes date and document-property results from the clock and the document information; a stored
  // date that cannot be read leaves the result as it is.
  void UpdateFieldForViewer();
  // Applies the general-format switches to the result runs' first text items.
  void ApplySwitchProperties();
  // value with its first letter upper-cased.
  static UnicodeString UppercaseFirst(const UnicodeString& value);

  void Draw(TkwBaseCanvas& canvas) override;
  // dest (a field, EInvalidCast otherwise) gets the item state, copies of the code, inner field and result
  // runs, the flags and the document.
  void Assign(const TkwDocItem& source, TkwDocItem& dest) const override;
  std::unique_ptr<TkwDocItem> Clone() const override;

 private:
  TkwRun& ResultRunForUpdate();
  void UpdateDateTime(const UnicodeString& instruction, const TkwDocumentInfo& info);
  void UpdateStoredDate(const UnicodeString& stored);

  ObjectList<TkwRun> FResult;
  std::unique_ptr<TkwFieldCode> FFieldCode;
  std::unique_ptr<TkwField> FInnerField;
  bool FIsApplySwitchPropertiesComplete = false;
  bool FIsSimpleField = false;
  bool FIsExecuted = false;
  TkwBaseDocumentHandler* FDocument = nullptr;
  DateTimeClock FClock;
};

// A field whose number the layout shows in a text item it hands over: page number or page count.
class TkwLayoutNumberField : public TkwField {
 public:
  using TkwField::TkwField;
  // Belongs to the layout.
  TkwTextitem* GetTextItem() const noexcept { return FTextItem; }
  void SetTextItem(TkwTextitem* value) noexcept { FTextItem = value; }

 private:
  TkwTextitem* FTextItem = nullptr;
};

// The current page number.
class TkwPageField : public TkwLayoutNumberField {
 public:
  using TkwLayoutNumberField::TkwLayoutNumberField;
  // number as the field shows it: in the format its last \* switch naming one gives (Arabic in any case;
  // roman, ROMAN, alphabetic and ALPHABETIC, whose case is the letters'), else in sectionFormat.
  UnicodeString FormatNumber(int number, TkwNumFmt sectionFormat) const;
  std::unique_ptr<TkwDocItem> Clone() const override;
};

// The page count.
class TkwNumPages : public TkwLayoutNumberField {
 public:
  using TkwLayoutNumberField::TkwLayoutNumberField;
  std::unique_ptr<TkwDocItem> Clone() const override;
};

// Page-count fields whose text item is among freed forget it: a layout about to free the items it made
// before (a header, footer or text box laid out again) calls it first, as a new layout that stops short of
// a field would not hand it another.
void ForgetFreedTextItems(std::vector<TkwNumPages*>* fields, const ObjectList<TkwDocItem>& freed);

// The page-count field the factory makes for NUMPAGES and the layout tracks.
class TkwNumPagesField : public TkwNumPages {
 public:
  using TkwNumPages::TkwNumPages;
  std::unique_ptr<TkwDocItem> Clone() const override;
};

class TkwDateField : public TkwField {
 public:
  using TkwField::TkwField;
  std::unique_ptr<TkwDocItem> Clone() const override;
};

// MERGEREC: its code is merge related.
class TkwMergeRecField : public TkwField {
 public:
  explicit TkwMergeRecField(TkwBaseDocumentHandler* document = nullptr);
  std::unique_ptr<TkwDocItem> Clone() const override;
};

// MERGESEQ: its code is merge related.
class TkwMergeSeqField : public TkwField {
 public:
  explicit TkwMergeSeqField(TkwBaseDocumentHandler* document = nullptr);
  std::unique_ptr<TkwDocItem> Clone() const override;
};

// MERGEFIELD: a named mail-merge value with the texts of its \b and \f switches.
class TkwMergeField : public TkwField {
 public:
  // TextBefore and TextAfter from the switches of the (new, empty) field code.
  explicit TkwMergeField(TkwBaseDocumentHandler* document = nullptr);

  const UnicodeString& GetTextBefore() const noexcept { return FTextBefore; }
  void SetTextBefore(UnicodeString value) { FTextBefore = std::move(value); }
  const UnicodeString& GetTextAfter() const noexcept { return FTextAfter; }
  void SetTextAfter(UnicodeString value) { FTextAfter = std::move(value); }
  const UnicodeString& GetIdentifier() const noexcept { return GetFieldCode().GetMergeFieldName(); }
  void SetIdentifier(UnicodeString value) { GetFieldCode().SetMergeFieldName(std::move(value)); }
  // Reads TextBefore and TextAfter from the field code's \b and \f switches, when given.
  void ReadSwitchTexts();

  void Assign(const TkwDocItem& source, TkwDocItem& dest) const override;
  std::unique_ptr<TkwDocItem> Clone() const override;

 private:
  UnicodeString FTextBefore;
  UnicodeString FTextAfter;
};

}  // namespace kw
