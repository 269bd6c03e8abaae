/*
 * Copies document information and engine switches between holders, and carries a change made on a
 * shared settings component to its attached engines. Assign writes fields directly, so it notifies
 * no engine and leaves the parent link alone.
 */
#include "kwvCustomWriterInfo.h"

#include "kwvCustomWriterHelper.h"

namespace kw::writer {

void TkwDocInfo::Assign(const TkwDocInfo& source) {
  FCreator = source.FCreator;
  FTitle = source.FTitle;
  FKeywords = source.FKeywords;
  FAuthor = source.FAuthor;
  FSubject = source.FSubject;
}

void TkwDocInfo::Set(WideString TkwDocInfo::*field, const WideString& value) {
  if (FParent) {
    for (TkwCustomDocumentEngine* engine : FParent->GetEngineList()) {
      TkwDocInfo& info = engine->GetDocInfo();
      if (info.*field == this->*field) info.*field = value;
    }
  }
  // Written last, since the loop compares with the old value: with "A" here and engines at "A" and
  // "B", setting "C" leaves them at "C" and "B".
  this->*field = value;
}

void TkwPreferences::Assign(const TkwPreferences& source) {
  FProcessAfterEachPage = source.FProcessAfterEachPage;
  FOutputToUserStream = source.FOutputToUserStream;
  FOpenAfterCreate = source.FOpenAfterCreate;
  FEmailAfterCreate = source.FEmailAfterCreate;
  FShowSetupDialog = source.FShowSetupDialog;
  FCalculateVariables = source.FCalculateVariables;
  FUseImagesAsResources = source.FUseImagesAsResources;
}

void TkwPreferences::Set(bool TkwPreferences::*field, bool value) {
  if (FParent) {
    for (TkwCustomDocumentEngine* engine : FParent->GetEngineList()) {
      TkwPreferences& preferences = engine->GetPreferences();
      // With only two values, a real change leaves every attached engine equal to value; setting
      // the current value again alters none.
      if (preferences.*field == this->*field) preferences.*field = value;
    }
  }
  this->*field = value;
}

void TkwPlainSheetPreferences::Assign(const TkwPreferences& source) {
  if (const auto* plain = dynamic_cast<const TkwPlainSheetPreferences*>(&source)) {
    FActiveHyperLinks = plain->FActiveHyperLinks;
  }
  // Qualified, because a virtual call would re-enter this override.
  TkwPreferences::Assign(source);
}

}  // namespace kw::writer
