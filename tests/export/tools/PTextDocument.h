#pragma once

// A test-only document type over a .ptext file (tests/export/rtf/PText.h): its pages hand out the runs of
// the file's pages as their elements, owned by the document.

#include <memory>
#include <vector>

#include "PText.h"
#include "kwvClasses.h"

namespace kw::test {

class TPTextFilePage : public TkwBasePage {
 public:
  explicit TPTextFilePage(TPTextPage& page) : FPage(page) {}
  TkwDocItemList& GetPageElements() override { return FPage.Page.GetDocItems(); }

 private:
  TPTextPage& FPage;
};

class TPTextFileDocument : public TkwBaseDocument {
 public:
  // A file that does not read gives no pages.
  void LoadFromFile(const UnicodeString& fileName, const UnicodeString& /*password*/) override {
    Load(LoadPText(UnicodeToUTF8(fileName)));
  }
  void Load(TPTextDocument pages) {
    FPages = std::move(pages);
    FPageObjects.clear();
    for (auto& page : FPages) FPageObjects.push_back(std::make_unique<TPTextFilePage>(*page));
    SetIsLoaded(true);
  }
  int GetPageCount() override { return static_cast<int>(FPages.size()); }
  TkwPage* GetPage(int index) override {
    return index >= 1 && index <= GetPageCount() ? FPageObjects[index - 1].get() : nullptr;
  }
  TPTextDocument& GetPages() noexcept { return FPages; }

 private:
  TPTextDocument FPages;
  std::vector<std::unique_ptr<TPTextFilePage>> FPageObjects;
};

}  // namespace kw::test
