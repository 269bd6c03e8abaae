#pragma once

// Small companions of the export engine: the document information writers put into their output, the
// switches of the engine's lifecycle, and the e-mail component. Information and preferences owned by a
// shared settings component pass each change on to the attached engines that still hold the old value.

#include <functional>
#include <memory>

#include "Object.h"
#include "Strings.h"
#include "kwvClasses.h"
#include "kwvCustomWriterSettings.h"

namespace kw::writer {

class TkwDocSettings;

// Author, creator, keywords, subject and title of a document. The parent, when set, is the shared settings
// component that owns it.
class TkwDocInfo : public TObject {
 public:
  explicit TkwDocInfo(TkwDocSettings* parent = nullptr) : FParent(parent) {}
  TkwDocInfo(const TkwDocInfo&) = delete;
  TkwDocInfo& operator=(const TkwDocInfo&) = delete;

  void Assign(const TkwDocInfo& source);

  const WideString& GetCreator() const noexcept { return FCreator; }
  const WideString& GetTitle() const noexcept { return FTitle; }
  const WideString& GetKeywords() const noexcept { return FKeywords; }
  const WideString& GetAuthor() const noexcept { return FAuthor; }
  const WideString& GetSubject() const noexcept { return FSubject; }
  void SetCreator(const WideString& value) { Set(&TkwDocInfo::FCreator, value); }
  void SetTitle(const WideString& value) { Set(&TkwDocInfo::FTitle, value); }
  void SetKeywords(const WideString& value) { Set(&TkwDocInfo::FKeywords, value); }
  void SetAuthor(const WideString& value) { Set(&TkwDocInfo::FAuthor, value); }
  void SetSubject(const WideString& value) { Set(&TkwDocInfo::FSubject, value); }

 private:
  void Set(WideString TkwDocInfo::*field, const WideString& value);

  TkwDocSettings* FParent;
  WideString FCreator;
  WideString FTitle;
  WideString FKeywords;
  WideString FAuthor;
  WideString FSubject;
};

// Switches of an engine's lifecycle. The parent, when set, is the shared settings component that owns it.
class TkwPreferences : public TObject {
 public:
  explicit TkwPreferences(TkwDocSettings* parent = nullptr) : FParent(parent) {}
  TkwPreferences(const TkwPreferences&) = delete;
  TkwPreferences& operator=(const TkwPreferences&) = delete;

  // Copies the seven switches; a derived class copies its own too when the source has them.
  virtual void Assign(const TkwPreferences& source);

  // Render and free each page as soon as the next begins.
  bool GetProcessAfterEachPage() const noexcept { return FProcessAfterEachPage; }
  void SetProcessAfterEachPage(bool value) { Set(&TkwPreferences::FProcessAfterEachPage, value); }
  // Write to the engine's user stream instead of a file.
  bool GetOutputToUserStream() const noexcept { return FOutputToUserStream; }
  void SetOutputToUserStream(bool value) { Set(&TkwPreferences::FOutputToUserStream, value); }
  // Open the first output file with the desktop after the document ends.
  bool GetOpenAfterCreate() const noexcept { return FOpenAfterCreate; }
  void SetOpenAfterCreate(bool value) { Set(&TkwPreferences::FOpenAfterCreate, value); }
  // Collect the output files as e-mail attachments (nothing is sent).
  bool GetEmailAfterCreate() const noexcept { return FEmailAfterCreate; }
  void SetEmailAfterCreate(bool value) { Set(&TkwPreferences::FEmailAfterCreate, value); }
  bool GetShowSetupDialog() const noexcept { return FShowSetupDialog; }
  void SetShowSetupDialog(bool value) { Set(&TkwPreferences::FShowSetupDialog, value); }
  // Not passed on to attached engines.
  bool GetCalculateVariables() const noexcept { return FCalculateVariables; }
  void SetCalculateVariables(bool value) noexcept { FCalculateVariables = value; }
  bool GetUseImagesAsResources() const noexcept { return FUseImagesAsResources; }
  void SetUseImagesAsResources(bool value) { Set(&TkwPreferences::FUseImagesAsResources, value); }

 private:
  void Set(bool TkwPreferences::*field, bool value);

  TkwDocSettings* FParent;
  bool FProcessAfterEachPage = false;
  bool FOutputToUserStream = false;
  bool FOpenAfterCreate = true;
  bool FEmailAfterCreate = false;
  bool FShowSetupDialog = true;
  bool FCalculateVariables = true;
  bool FUseImagesAsResources = true;
};

// Preferences of page-oriented writers: links found in text become active links.
class TkwPlainSheetPreferences : public TkwPreferences {
 public:
  using TkwPreferences::TkwPreferences;

  void Assign(const TkwPreferences& source) override;

  bool GetActiveHyperLinks() const noexcept { return FActiveHyperLinks; }
  void SetActiveHyperLinks(bool value) noexcept { FActiveHyperLinks = value; }

 private:
  bool FActiveHyperLinks = true;
};

// A component for sending the output by e-mail. Sending is not implemented: SendEMail does nothing and
// no event is raised.
class TkwEmailAdapter : public TkwBaseComponent {
 public:
  using TNotifyEvent = std::function<void(TkwEmailAdapter& sender)>;

  explicit TkwEmailAdapter(TObject* owner = nullptr) : TkwBaseComponent(owner) {}

  TkwEmailSettings& GetEMailSettings() noexcept { return FEmailSettings; }
  void SetEMailSettings(const TkwEmailSettings& value) { FEmailSettings.Assign(value); }
  void SetOnEmailConnected(TNotifyEvent handler) { FOnEmailConnected = std::move(handler); }
  void SetOnEmailDisConnected(TNotifyEvent handler) { FOnEmailDisConnected = std::move(handler); }
  void SetOnEmailSuccess(TNotifyEvent handler) { FOnEmailSuccess = std::move(handler); }

  virtual void SendEMail() {}

 private:
  TkwEmailSettings FEmailSettings;
  TNotifyEvent FOnEmailConnected;
  TNotifyEvent FOnEmailDisConnected;
  TNotifyEvent FOnEmailSuccess;
};

}  // namespace kw::writer
