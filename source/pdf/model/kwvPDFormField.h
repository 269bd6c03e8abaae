#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "Set.h"
#include "Strings.h"
#include "kwvPDAnnot.h"
#include "kwvPDTypes.h"

namespace kw {

namespace pdf {
class TkwFont;
}

class TkwPDDictionary;

enum class TkwFormFieldType : std::uint8_t { ftText, ftCheckBox, ftRadio, ftButton, ftSignature, ftListBox, ftComboBox };
enum class TkwFormHighlightMode : std::uint8_t { fmNone, fmInvert, fmOutline, fmPush, fmToggle };
enum class TkwFieldJustification : std::uint8_t { fjLeftJustified, fjCentered, fjRightJustified };
enum class TkwSelectionSymbol : std::uint8_t { csCheck, csCircle, csCross, csDiamond, csSquare, csStar };
using TkwAcroFieldPreferences = TkwSet<TkwAcroFieldPreferencesType>;

// One AcroForm field, seen as the widget annotation it shows through. Bound to a field dictionary of the
// object store (getters read it, setters write it at once and keep the value) or unbound (values only
// kept). Names, values and options are UTF-8. Fields made by the catalog's walk belong to the catalog;
// the page's annotation list and the form plug-ins only refer to them. Each field owns its font. Raises
// nothing for malformed entries: a missing or ill-typed entry leaves the kept value. Not thread-safe.
class TkwPDFormField : public TkwPDAnnot {
 public:
  TkwPDFormField();
  TkwPDFormField(TkwPDFDocumentHandler* parentDoc, TkwPDElement* parentElement, TkwPDBaseObject* baseObject);
  ~TkwPDFormField() override;

  // The field of the dictionary's /FT and /Ff, its own or inherited, keeping record; nullptr without /FT
  // or for a type without a class.
  [[nodiscard]] static std::unique_ptr<TkwPDFormField> MakeFormField(TkwPDFDocumentHandler* parentDoc,
                                                                     TkwPDElement* parentElement,
                                                                     TkwPDBaseObject* baseObject,
                                                                     const TkwFormFieldVals& record);
  // A new, unbound, default field of the same kind; nullptr for the base class.
  [[nodiscard]] virtual std::unique_ptr<TkwPDFormField> Clone() const { return nullptr; }

  AnsiString GetFieldName();
  void SetFieldName(const AnsiString& value);
  const AnsiString& GetFullQualifiedName() const noexcept { return FFullQualifiedName; }
  void SetFullQualifiedName(AnsiString value) { FFullQualifiedName = std::move(value); }
  AnsiString GetAltFieldName();
  void SetAltFieldName(const AnsiString& value);
  AnsiString GetValue();
  virtual void SetValue(const AnsiString& value);
  AnsiString GetDefaultValue();
  void SetDefaultValue(const AnsiString& value);
  TkwFormFieldType GetFormFieldType() const noexcept { return FFieldType; }
  void SetFormFieldType(TkwFormFieldType value) noexcept { FFieldType = value; }
  int GetFlag() const noexcept { return FFlag; }
  bool GetIsReadOnly() const noexcept { return FIsReadOnly; }
  void SetIsReadOnly(bool value);
  TkwFieldJustification GetJustification();
  void SetJustification(TkwFieldJustification value);
  pdf::TkwFont* GetFont() const noexcept { return FFont.get(); }
  // Takes font in place of the current one (the walk's parsed default appearance).
  void SetFont(std::unique_ptr<pdf::TkwFont> font);
  TkwPDColorValue GetBorderColor();
  void SetBorderColor(const TkwPDColorValue& value);
  TkwPDColorValue GetBackGroundColor();
  void SetBackGroundColor(const TkwPDColorValue& value);
  bool GetTransparent();
  void SetTransparent(bool value);
  TkwPDFormFieldOrientation GetOrientation();
  void SetOrientation(TkwPDFormFieldOrientation value) noexcept { FOrientation = value; }
  int GetRotationAngle();
  void SetRotationAngle(int value);
  TkwAcroFieldPreferences GetPreferences();
  void SetPreferences(TkwAcroFieldPreferences value) noexcept { FPreferences = value; }
  TkwFormHighlightMode GetHighlightMode() const noexcept { return TkwFormHighlightMode::fmNone; }
  void SetHighlightMode(TkwFormHighlightMode value) noexcept { FHighlightMode = value; }
  bool GetNeedAppearances();
  void SetNeedAppearances(bool value);
  const TkwFormFieldVals& GetFieldRec() const noexcept { return FFieldRec; }

 protected:
  // Bit of the kept flags, for a bound field.
  bool FlagBit(int bit) const noexcept { return (FFlag & bit) != 0; }
  // Adds bit to the kept flags; with writeFf also stores them as /Ff.
  void AddFlag(int bit, bool writeFf);
  // Sets or clears bit in the kept flags and stores them as /Ff.
  void PutFlag(int bit, bool on);
  void Changed();
  // Keeps value, then asks for new appearances and drops the XFA form; the kinds write their entries first.
  void SetValueKept(const AnsiString& value);
  // /MK, made (a direct dictionary) when create is set and there is none.
  TkwPDDictionary* AppearanceCharacteristics(bool create);
  void WriteName(std::string_view key, std::string_view name);
  void WriteString(std::string_view key, const AnsiString& text);
  void RemoveXFA();

 private:
  // The entry's text (a name as it is, a string decoded) into kept; kept unchanged for anything else.
  const AnsiString& ReadEntryText(std::string_view key, AnsiString& kept);
  TkwPDColorValue ReadMKColor(std::string_view key, TkwPDColorValue& kept);
  void WriteMKColor(std::string_view key, const TkwPDColorValue& value);

  int FRotationAngle = 0;
  TkwPDColorValue FBorderColor;
  TkwPDColorValue FBackGround;
  TkwFormHighlightMode FHighlightMode = TkwFormHighlightMode::fmNone;
  TkwFormFieldType FFieldType = TkwFormFieldType::ftText;
  AnsiString FValue;
  AnsiString FDefaultValue;
  AnsiString FFieldName;
  TkwFieldJustification FJustification = TkwFieldJustification::fjLeftJustified;
  AnsiString FAltFieldName;
  bool FIsReadOnly = false;
  TkwAcroFieldPreferences FPreferences;
  bool FTransparent = false;
  AnsiString FFullQualifiedName;
  TkwPDFormFieldOrientation FOrientation = TkwPDFormFieldOrientation::ffo0;
  bool FNeedAppearences = false;
  int FFlag = 0;
  TkwFormFieldVals FFieldRec;
  std::unique_ptr<pdf::TkwFont> FFont;

};

class TkwPDFormTextField : public TkwPDFormField {
 public:
  TkwPDFormTextField();
  TkwPDFormTextField(TkwPDFDocumentHandler* parentDoc, TkwPDElement* parentElement, TkwPDBaseObject* baseObject);
  [[nodiscard]] std::unique_ptr<TkwPDFormField> Clone() const override;

  bool GetIsMultiLine() const noexcept { return Bit(0x1000, FIsMultiLine); }
  void SetIsMultiLine(bool value) { SetBit(0x1000, FIsMultiLine, value); }
  bool GetIsPasswordField() const noexcept { return Bit(0x2000, FisPasswordField); }
  void SetIsPasswordField(bool value) { SetBit(0x2000, FisPasswordField, value); }
  bool GetIsFileSelect() const noexcept { return Bit(0x100000, FIsFileSelect); }
  void SetIsFileSelect(bool value) { SetBit(0x100000, FIsFileSelect, value); }
  bool GetIsDoNotSpellCheck() const noexcept { return Bit(0x400000, FIsDoNotSpellCheck); }
  void SetIsDoNotSpellCheck(bool value) { SetBit(0x400000, FIsDoNotSpellCheck, value); }
  bool GetIsDoNotScroll() const noexcept { return Bit(0x800000, FIsDoNotScroll); }
  void SetIsDoNotScroll(bool value) { SetBit(0x800000, FIsDoNotScroll, value); }
  bool GetIsComb();
  void SetIsComb(bool value) { SetBit(0x1000000, FIsComb, value); }
  int GetMaxLength();
  void SetMaxLength(int value);

 private:
  bool Bit(int bit, bool kept) const noexcept { return IsBound() ? FlagBit(bit) : kept; }
  void SetBit(int bit, bool& kept, bool value);

  bool FisPasswordField = false;
  bool FIsMultiLine = false;
  bool FIsComb = false;
  int FMaxLen = 0;
  bool FIsFileSelect = false;
  bool FIsDoNotSpellCheck = false;
  bool FIsDoNotScroll = false;
};

class TkwPDFormCheckBox : public TkwPDFormField {
 public:
  TkwPDFormCheckBox();
  TkwPDFormCheckBox(TkwPDFDocumentHandler* parentDoc, TkwPDElement* parentElement, TkwPDBaseObject* baseObject);
  [[nodiscard]] std::unique_ptr<TkwPDFormField> Clone() const override;

  // The keys of /AP /N ("Off" included) in dictionary order, of the widget kids' for a field shown through
  // them; empty beyond the end.
  AnsiString GetStateName(int index);
  int OptionCount();
  bool GetIsChecked();
  void SetIsChecked(bool value);
  TkwSelectionSymbol GetSymbol();
  void SetSymbol(TkwSelectionSymbol value);
  void SetValue(const AnsiString& value) override;

 private:
  const std::vector<AnsiString>& StateNames();
  AnsiString FirstOnState();
  // /AS of the box's widgets: its own dictionary's, or for a field shown through widget kids each kid's,
  // which takes state where its appearances have it and Off otherwise.
  void ShowState(const AnsiString& state);

  TkwSelectionSymbol FSymbol = TkwSelectionSymbol::csCheck;
  bool FIsChecked = false;
  std::vector<AnsiString> FOption;
  bool FOptionLoaded = false;
};

class TkwPDFormRadioButton;

// One widget kid of a radio group, made by the group.
class TkwPDRadioItem : public TkwPDFormField {
 public:
  TkwPDRadioItem();
  TkwPDRadioItem(TkwPDFDocumentHandler* parentDoc, TkwPDElement* parentElement, TkwPDBaseObject* baseObject);
  [[nodiscard]] std::unique_ptr<TkwPDFormField> Clone() const override;
};

class TkwPDFormRadioButton : public TkwPDFormField {
 public:
  TkwPDFormRadioButton();
  TkwPDFormRadioButton(TkwPDFDocumentHandler* parentDoc, TkwPDElement* parentElement, TkwPDBaseObject* baseObject);
  ~TkwPDFormRadioButton() override;
  [[nodiscard]] std::unique_ptr<TkwPDFormField> Clone() const override;

  int GetItemCount();
  // nullptr outside 0 to count - 1.
  TkwPDRadioItem* GetRadioItem(int index);
  int OptionCount();
  AnsiString GetItemOption(int index);
  // Takes the item; answers its index.
  int AddRadioItem(std::unique_ptr<TkwPDRadioItem> item);
  bool GetAtleastOneSelectedItem() const noexcept { return IsBound() ? FlagBit(0x4000) : FAtleastOneSelectedItem; }
  void SetAtleastOneSelectedItem(bool value);
  int GetSelectedItemIndex();
  // Outside 0 to count - 1 of both the items and the export names, nothing changes.
  void SetSelectedItemIndex(int value);
  TkwSelectionSymbol GetSymbol();
  void SetSymbol(TkwSelectionSymbol value);
  void SetValue(const AnsiString& value) override;

 private:
  void BuildItems();
  void GiveState(TkwPDRadioItem& item, const AnsiString& state);

  std::vector<AnsiString> FOptions;
  int FSelectedItemIndex = 0;
  bool FAtleastOneSelectedItem = false;
  TkwSelectionSymbol FSymbol = TkwSelectionSymbol::csCheck;
  std::vector<std::unique_ptr<TkwPDRadioItem>> FRadioItemList;
  bool FItemsBuilt = false;
};

class TkwPDFormPushButton : public TkwPDFormField {
 public:
  TkwPDFormPushButton();
  TkwPDFormPushButton(TkwPDFDocumentHandler* parentDoc, TkwPDElement* parentElement, TkwPDBaseObject* baseObject);
  [[nodiscard]] std::unique_ptr<TkwPDFormField> Clone() const override;

  AnsiString GetNormalCaption() { return Caption("CA", FNormalCaption); }
  void SetNormalCaption(const AnsiString& value) { SetCaption("CA", FNormalCaption, value); }
  AnsiString GetRollOverCaption() { return Caption("RC", FRollOverCaption); }
  void SetRollOverCaption(const AnsiString& value) { SetCaption("RC", FRollOverCaption, value); }
  AnsiString GetDownCaption() { return Caption("AC", FDownCaption); }
  void SetDownCaption(const AnsiString& value) { SetCaption("AC", FDownCaption, value); }

 private:
  AnsiString Caption(std::string_view key, const AnsiString& kept);
  void SetCaption(std::string_view key, AnsiString& kept, const AnsiString& value);

  AnsiString FNormalCaption = "Button";
  AnsiString FRollOverCaption;
  AnsiString FDownCaption = "Button";
};

class TkwPDFormChoiceBox : public TkwPDFormField {
 public:
  TkwPDFormChoiceBox();
  TkwPDFormChoiceBox(TkwPDFDocumentHandler* parentDoc, TkwPDElement* parentElement, TkwPDBaseObject* baseObject);

  // Display text of option index; empty beyond the end.
  AnsiString GetOption(int index);
  // Export value of option index (the text itself for an option of one text); empty beyond the end.
  AnsiString GetExportValue(int index);
  int OptionCount();
  // The option value names: the first whose export value it is, else the first whose display text it is;
  // -1 for none.
  int FindOption(const AnsiString& value);
  // Both answer the new number of options.
  int AddItem(const AnsiString& item);
  int AddItem(const AnsiString& displayValue, const AnsiString& value);
  bool GetIsSortedList() const noexcept { return IsBound() ? FlagBit(0x80000) : FIsSortedList; }
  void SetIsSortedList(bool value) { SetBit(0x80000, FIsSortedList, value); }
  bool GetIsMultiSelect() const noexcept { return IsBound() ? FlagBit(0x200000) : FIsMultiSelect; }
  void SetIsMultiSelect(bool value) { SetBit(0x200000, FIsMultiSelect, value); }
  bool GetIsDoNotSpellCheck() const noexcept { return IsBound() ? FlagBit(0x400000) : FIsDoNotSpellCheck; }
  void SetIsDoNotSpellCheck(bool value) { SetBit(0x400000, FIsDoNotSpellCheck, value); }
  void SetValue(const AnsiString& value) override;
  // The selections of a list that allows several: /V an array of the options' export values (a single
  // text for one) and /I their indices in option order, each value naming its option as FindOption does.
  // Values that name no option are left out; when none is left nothing is written.
  void SetValues(const std::vector<AnsiString>& values);

 protected:
  // /V (the export value) and /I for the option value names; false (nothing written) when it names none.
  bool WriteOptionValue(const AnsiString& value);
  // /V and /I for the options at indices, in option order and each once; false (nothing written) for none.
  bool WriteSelection(std::vector<int> indices);

 private:
  void LoadOptions();
  void SetBit(int bit, bool& kept, bool value);

  bool FIsSortedList = false;
  bool FIsMultiSelect = false;
  bool FIsDoNotSpellCheck = false;
  // Export values and display texts, one of each per option.
  std::vector<AnsiString> FOptions;
  std::vector<AnsiString> FValueList;
  bool FOptionsLoaded = false;
};

class TkwPDFormListBox : public TkwPDFormChoiceBox {
 public:
  TkwPDFormListBox();
  TkwPDFormListBox(TkwPDFDocumentHandler* parentDoc, TkwPDElement* parentElement, TkwPDBaseObject* baseObject);
  [[nodiscard]] std::unique_ptr<TkwPDFormField> Clone() const override;
};

class TkwPDFormComboBox : public TkwPDFormChoiceBox {
 public:
  TkwPDFormComboBox();
  TkwPDFormComboBox(TkwPDFDocumentHandler* parentDoc, TkwPDElement* parentElement, TkwPDBaseObject* baseObject);
  [[nodiscard]] std::unique_ptr<TkwPDFormField> Clone() const override;

  bool GetIsEditable() const noexcept;
  void SetIsEditable(bool value);
  int GetSelectedItemIndex() const noexcept { return FSelectedItemIndex; }
  // Outside 0 to count - 1 nothing changes.
  void SetSelectedItemIndex(int value);
  // An editable combo keeps typed text that is no option: /V takes it and /I goes.
  void SetValue(const AnsiString& value) override;

 private:
  int FSelectedItemIndex = 0;
  bool FIsEditable = false;
};

// The field entry key of dict or, for the entries a field inherits (/FT, /Ff, /V, /DV, /DA, /Q, /Opt,
// /MaxLen), of the nearest field up its /Parent chain that has it; nullptr when none has. A chain that
// loops or runs deeper than any real form ends the search.
[[nodiscard]] TkwPDBaseObject* InheritedFieldEntry(TkwPDDictionary* dict, std::string_view key);

// The font of a default appearance string ("/Helv 10 Tf 0 g"), names resolved through fontDict (the /DR
// /Font dictionary, may be nullptr). Defaults: "Arial", size 8.
[[nodiscard]] std::unique_ptr<pdf::TkwFont> ParseDA(std::string_view da, TkwPDBaseObject* fontDict);
// The font size the last "Tf" of a default appearance string sets, as written: 0 asks for an automatic
// size. -1 when the string has no Tf after a number.
[[nodiscard]] double DAFontSize(std::string_view da);
// The fill colour the last "g", "rg" or "k" of a default appearance string sets, as 8-bit red, green and
// blue (CMYK by the plain complement); false when it sets none.
[[nodiscard]] bool DAFillColor(std::string_view da, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue);

}  // namespace kw
