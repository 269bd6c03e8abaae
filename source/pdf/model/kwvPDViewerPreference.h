#pragma once

#include <array>
#include <cstdint>

#include "kwvPDElement.h"

namespace kw {

class TkwPDDictionary;

// Six Boolean entries of the catalog's /ViewerPreferences dictionary (the base object, owned by the
// object store). Each value is read once and cached; a write goes into the dictionary and into the cache.
// Not thread-safe.
class TkwPDViewerPref : public TkwPDElement {
 public:
  TkwPDViewerPref(TkwObject* parentDoc, TkwPDElement* parentElement, TkwPDBaseObject* baseObject);

  bool GetHideToolBar() { return Read(kHideToolBar); }
  void SetHideToolBar(bool value) { Write(kHideToolBar, value); }
  bool GetHideMenuBar() { return Read(kHideMenuBar); }
  void SetHideMenuBar(bool value) { Write(kHideMenuBar, value); }
  bool GetHideWindowUI() { return Read(kHideWindowUI); }
  void SetHideWindowUI(bool value) { Write(kHideWindowUI, value); }
  bool GetFitWindow() { return Read(kFitWindow); }
  void SetFitWindow(bool value) { Write(kFitWindow, value); }
  bool GetCenterWindow() { return Read(kCenterWindow); }
  void SetCenterWindow(bool value) { Write(kCenterWindow, value); }
  bool GetDisplayDocTitle() { return Read(kDisplayDocTitle); }
  void SetDisplayDocTitle(bool value) { Write(kDisplayDocTitle, value); }

 private:
  enum : std::uint8_t { kHideToolBar, kHideMenuBar, kHideWindowUI, kFitWindow, kCenterWindow, kDisplayDocTitle };

  bool Read(int index);
  void Write(int index, bool value);
  TkwPDDictionary* GetDictionary() const noexcept;

  // -1 not yet read, 0 false, 1 true.
  std::array<int, 6> FValues{-1, -1, -1, -1, -1, -1};
};

}  // namespace kw
