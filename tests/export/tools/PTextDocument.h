#pragma once

// A test-only document type over a .ptext file (tests/export/rtf/PText.h): its pages hand out the runs of
// the file's pages as their elements, owned by the document, and the file's page sizes in the document's
// measurement unit.

#include <memory>
#include <vector>

#include "PText.h"
#include "kwUtils.h"
#include "kwvClasses.h"

namespace kw::test {

class TPTextFilePage : public TkwBasePage {
 public:
  TPTextFilePage(TPTextPage& page, const TkwBaseDocument& document) : FPage(page), FDocument(document) {}
  TkwDocItemList& GetPageElements() override { return FPage.Page.GetDocItems(); }
  TkwPageSize GetPageSize() override {
    const TkwMeasurementUnit unit = FDocument.GetMeasurementUnit();
    return {PointsToUnit(unit, FPage.Page.GetPageHeight()), PointsToUnit(unit, FPage.Page.GetPageWidth())};
  }

 private:
  TPTextPage& FPage;
  const TkwBaseDocument& FDocument;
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
    for (auto& page : FPages) FPageObjects.push_back(std::make_unique<TPTextFilePage>(*page, *this));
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
