#pragma once

// Interactive form field records that callers queue on the extended PDF engine. The engine writes each as
// a widget annotation with appearance streams of its own making. Records are plain data; the engine owns
// every record handed to it. Rectangles are in the engine's measurement unit, relative to the page's
// content area, until the engine queues the record. Colours are TColor values (0x00BBGGRR).

#include <cstdint>
#include <string>
#include <vector>

#include "Fonts.h"
#include "kwvCustomWriterHelper.h"

namespace kw::writer {

enum class TkwAcroFieldPreferencesType : std::uint8_t { afpReadOnly, afpRequired, afpNoExport };
using TkwAcroFieldPreferences = TkwSet<TkwAcroFieldPreferencesType>;

enum class TkwFormFieldKind : std::uint8_t {
  ffkNone, ffkPushButton, ffkCheckBox, ffkRadioGroup, ffkTextField, ffkComboBox, ffkListBox
};

// The common field: written with the common entries only.
class TkwPDFFormField {
 public:
  TkwPDFFormField() = default;
  virtual ~TkwPDFFormField() = default;
  TkwFormFieldKind GetKind() const noexcept { return FKind; }

  // /T; when empty a name is made of the kind and the field's position in the queue (Text3).
  UnicodeString FieldName;
  // Kept for callers; not written.
  UnicodeString DefaultValue;
  TkwAcroFieldPreferences Preferences;
  TColor BorderColor = clBlack;
  TColor BackgroundColor = clWhite;
  TkwRect Rect;
  // /V and /DV of text fields, the combo box's text when no option is selected.
  UnicodeString Value;
  // Face, size in points and colour of the field's text.
  Font FieldFont;
  // The tooltip, /TU.
  UnicodeString AltFieldName;
  // A hidden push button gets neither captions nor appearances.
  bool Visible = true;
  // Set by the engine when queued.
  int PageNo = 0;
  int FontIndex = -1;

 protected:
  explicit TkwPDFFormField(TkwFormFieldKind kind) noexcept : FKind(kind) {}
  TkwFormFieldKind FKind = TkwFormFieldKind::ffkNone;
};

enum class TkwButtonAction : std::uint8_t { baNone, baSubmit, baReset, baJavaScript };
// How a submit action sends the form: as HTML form data, as FDF, or as XFDF.
enum class TkwSubmitFormat : std::uint8_t { sfHTML, sfFDF, sfXFDF };

class TkwPDFPushButton : public TkwPDFFormField {
 public:
  TkwPDFPushButton() noexcept : TkwPDFFormField(TkwFormFieldKind::ffkPushButton) {}
  UnicodeString Caption, RolloverCaption, DownCaption;
  TkwButtonAction Action = TkwButtonAction::baNone;
  UnicodeString Script;
  UnicodeString SubmitURL;
  TkwSubmitFormat SubmitFormat = TkwSubmitFormat::sfHTML;
};

// Marks of check boxes and radio buttons: check, circle, cross, diamond, square, star.
enum class TkwCheckStyle : std::uint8_t { csCheck, csCircle, csCross, csDiamond, csSquare, csStar };

class TkwPDFCheckBox : public TkwPDFFormField {
 public:
  TkwPDFCheckBox() noexcept : TkwPDFFormField(TkwFormFieldKind::ffkCheckBox) {}
  TkwCheckStyle Style = TkwCheckStyle::csCheck;
  bool Checked = false;
};

// One button of a radio group; Value is its export name.
struct TkwPDFRadioButton {
  TkwRect Rect;
  TColor BorderColor = clBlack;
  TColor BackgroundColor = clWhite;
  UnicodeString Value;
  // Set by the engine: the page when queued, the widget's object number when its page ends.
  int PageNo = 0;
  int ObjNo = 0;
};

class TkwPDFRadioGroup : public TkwPDFFormField {
 public:
  TkwPDFRadioGroup() noexcept : TkwPDFFormField(TkwFormFieldKind::ffkRadioGroup) {}
  std::vector<TkwPDFRadioButton> Buttons;
  // -1: none selected.
  int SelectedIndex = -1;
  bool NoToggleToOff = false;
  TkwCheckStyle Style = TkwCheckStyle::csCircle;
};

enum class TkwFieldAlignment : std::uint8_t { faLeft, faRight, faCenter };

class TkwPDFTextField : public TkwPDFFormField {
 public:
  TkwPDFTextField() noexcept : TkwPDFFormField(TkwFormFieldKind::ffkTextField) {}
  bool Multiline = false;
  bool Password = false;
  bool FileSelect = false;
  bool DoNotSpellCheck = false;
  bool DoNotScroll = false;
  // -1: no limit.
  int MaxLength = -1;
  bool ShowBorder = true;
  TkwFieldAlignment Alignment = TkwFieldAlignment::faLeft;
};

class TkwPDFComboBox : public TkwPDFFormField {
 public:
  TkwPDFComboBox() noexcept : TkwPDFFormField(TkwFormFieldKind::ffkComboBox) {}
  bool Editable = false;
  // -1: none; the field shows Value then.
  int SelectedIndex = -1;
  std::vector<UnicodeString> Options;
};

class TkwPDFListBox : public TkwPDFFormField {
 public:
  TkwPDFListBox() noexcept : TkwPDFFormField(TkwFormFieldKind::ffkListBox) {}
  bool MultiSelect = false;
  std::vector<UnicodeString> Options;
};

// The field flags (/Ff) of a record.
std::uint32_t FormFieldFlags(const TkwPDFFormField& field);
// The name a field without one gets at the 1-based queue position: Btn, ChBtn, RBtn, Text, Combo or List
// followed by the position; "Field" for the common record.
UnicodeString DefaultFieldName(const TkwPDFFormField& field, int position);
// The character that marks a checked box or selected radio button, and the ZapfDingbats code (/CA) readers
// that draw their own appearance use for it.
char16_t CheckMarkCharacter(TkwCheckStyle style) noexcept;
char CheckMarkCode(TkwCheckStyle style) noexcept;

}  // namespace kw::writer
