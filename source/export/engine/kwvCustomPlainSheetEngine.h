#pragma once

// The engine that page-oriented writers derive from: the base engine with plain-sheet preferences and a
// table-of-contents list that a writer turns into its outline.

#include <memory>
#include <optional>
#include <vector>

#include "kwvCustomWriterHelper.h"

namespace kw::writer {

// Keeps the table-of-contents entries of a document from BeginDoc to EndDoc. Not thread-safe.
class TkwCustomPlainSheetEngine : public TkwCustomDocumentEngine {
 public:
  explicit TkwCustomPlainSheetEngine(TObject* owner = nullptr);

  void BeginDoc() override;
  void EndDoc() override;

  TkwPlainSheetPreferences& GetPlainSheetPreferences() noexcept {
    return static_cast<TkwPlainSheetPreferences&>(GetPreferences());
  }

  // An entry pointing at Top (in the measurement unit) on a recorded page, under the entry parentNode (-1
  // for a top entry). The index of the new entry, or -1 without a document, for an unknown parent or for
  // a page not recorded yet.
  virtual int AddTOCItem(const WideString& title, int parentNode, int pageNumber, double top);
  // An entry that points at a URL.
  virtual int AddTOCItem(const WideString& title, int parentNode, const UnicodeString& url);

  // Empty between documents.
  const std::vector<TkwTOCItem>& GetTOCItemList() const noexcept { return FTOCItemList; }

 protected:
  std::unique_ptr<TkwPreferences> CreatePreferences() const override;

 private:
  bool IsParentValid(int parentNode) const noexcept {
    return parentNode >= -1 && parentNode < int(FTOCItemList.size());
  }

  std::vector<TkwTOCItem> FTOCItemList;
};

}  // namespace kw::writer
