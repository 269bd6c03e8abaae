#pragma once

// Every form field of the AcroForm walk asked for everything it answers, then filled: texts, check boxes,
// radio groups and choices given values, so that the save that follows writes them.
#include <string>

#include "kwvFont.h"
#include "kwvPDCatalog.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDFormField.h"

namespace {

void TouchFieldKind(kw::TkwPDFormField& field) {
  if (auto* text = dynamic_cast<kw::TkwPDFormTextField*>(&field)) {
    (void)text->GetIsMultiLine();
    (void)text->GetIsPasswordField();
    (void)text->GetIsComb();
    (void)text->GetMaxLength();
  } else if (auto* box = dynamic_cast<kw::TkwPDFormCheckBox*>(&field)) {
    for (int i = 0; i <= box->OptionCount(); ++i) (void)box->GetStateName(i);
    (void)box->GetIsChecked();
    (void)box->GetSymbol();
  } else if (auto* radio = dynamic_cast<kw::TkwPDFormRadioButton*>(&field)) {
    for (int i = 0; i <= radio->GetItemCount(); ++i)
      if (kw::TkwPDRadioItem* item = radio->GetRadioItem(i)) (void)item->GetValue();
    for (int i = 0; i <= radio->OptionCount(); ++i) (void)radio->GetItemOption(i);
    (void)radio->GetSelectedItemIndex();
    (void)radio->GetSymbol();
  } else if (auto* push = dynamic_cast<kw::TkwPDFormPushButton*>(&field)) {
    (void)push->GetNormalCaption();
    (void)push->GetRollOverCaption();
    (void)push->GetDownCaption();
  } else if (auto* choice = dynamic_cast<kw::TkwPDFormChoiceBox*>(&field)) {
    for (int i = 0; i <= choice->OptionCount(); ++i) (void)choice->GetOption(i);
    (void)choice->GetIsMultiSelect();
  }
}

void TouchField(kw::TkwPDFormField& field) {
  (void)field.GetFieldName();
  (void)field.GetAltFieldName();
  (void)field.GetValue();
  (void)field.GetDefaultValue();
  (void)field.GetJustification();
  (void)field.GetBorderColor();
  (void)field.GetBackGroundColor();
  (void)field.GetTransparent();
  (void)field.GetOrientation();
  (void)field.GetRotationAngle();
  (void)field.GetPreferences();
  (void)field.GetNeedAppearances();
  (void)field.GetFont()->GetName();
  TouchFieldKind(field);
}

void TouchFormFields(kw::TkwPDFDocumentHandler& doc) {
  kw::TkwPDCatalog& catalog = *doc.GetCatalog();
  (void)catalog.GetAcroFormField(nullptr);
  for (kw::TkwPDFormField* field : catalog.GetFormFields()) TouchField(*field);
}

void FillFormFields(kw::TkwPDFDocumentHandler& doc) {
  kw::TkwPDCatalog& catalog = *doc.GetCatalog();
  (void)catalog.GetAcroFormField(nullptr);
  for (kw::TkwPDFormField* field : catalog.GetFormFields()) {
    if (auto* box = dynamic_cast<kw::TkwPDFormCheckBox*>(field)) {
      box->SetIsChecked(!box->GetIsChecked());
    } else if (auto* radio = dynamic_cast<kw::TkwPDFormRadioButton*>(field)) {
      radio->SetSelectedItemIndex(radio->GetSelectedItemIndex() + 1);
    } else if (auto* combo = dynamic_cast<kw::TkwPDFormComboBox*>(field)) {
      combo->SetSelectedItemIndex(combo->OptionCount() - 1);
      combo->SetValue("\xCE\xB1");
    } else if (auto* choice = dynamic_cast<kw::TkwPDFormChoiceBox*>(field)) {
      choice->SetValue(choice->GetOption(0));
      (void)choice->AddItem("x", "y");
    } else {
      field->SetValue("\xE6\x97\xA5 text");
      field->SetIsReadOnly(!field->GetIsReadOnly());
    }
  }
}

}  // namespace
