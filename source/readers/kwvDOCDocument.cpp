#include "kwvDOCDocument.h"

#include "Streams.h"
#include "kwDOCDocumentHandler.h"
#include "kwExceptions.h"
#include "kwWordDOMPage.h"
#include "kwWordDOMSections.h"
#include "kwvDocumentFramework.h"

namespace kw {

TkwvDOCDocument::TkwvDOCDocument() = default;

TkwvDOCDocument::~TkwvDOCDocument() { ReleaseModel(); }

void TkwvDOCDocument::ReleaseModel() noexcept {
  FPageCollection.clear();
  if (FDOCHandler != nullptr) FDOCHandler->ReleasePages();
  FSections.Clear();
  FDOCHandler.reset();
}

TkwPage* TkwvDOCDocument::GetPage(int index) {
  const auto it = FPageCollection.find(index);
  return it != FPageCollection.end() ? it->second.get() : nullptr;
}

int TkwvDOCDocument::GetPageCount() { return FDOCHandler != nullptr ? FDOCHandler->GetPageCount() : 0; }

void TkwvDOCDocument::LoadFromFile(const UnicodeString& fileName, const UnicodeString& /*password*/) {
  {
    std::unique_ptr<FileStream> file;
    try {
      file = std::make_unique<FileStream>(UnicodeToUTF8(fileName), FileMode::OpenRead);
    } catch (const Exception&) {
      return;
    }
    if (TkwBrevoFramework::PredictFormat(file.get()) != u".doc") return;
  }
  SetIsLoaded(true);
  ReleaseModel();
  FFileName = fileName;
  FDOCHandler = std::make_unique<TkwDOCDocumentHandler>(this);
  FDOCHandler->LoadDocument(fileName);
  BuildPageCache();
}

void TkwvDOCDocument::LoadFromStream(Stream* stream, const UnicodeString& /*password*/, bool freeStream) {
  if (stream == nullptr) throw ExInvalidStream();
  SetSourceStream(stream, freeStream);
  const std::int64_t start = stream->GetPosition();
  const bool compound = TkwBrevoFramework::PredictFormat(stream) == u".doc";
  stream->SetPosition(start);
  if (!compound) return;
  SetIsLoaded(true);
  ReleaseModel();
  FDOCHandler = std::make_unique<TkwDOCDocumentHandler>(this);
  FDOCHandler->LoadDocument(*stream);
  BuildPageCache();
}

void TkwvDOCDocument::BuildPageCache() {
  FSections = FDOCHandler->TakeSections();
  for (int index = 1; index <= FDOCHandler->GetPageCount(); ++index) {
    TkwWordPage& laidOut = *FDOCHandler->GetPage(index);
    auto page = std::make_unique<TkwvDOCPage>(this);
    page->SetPageSize(laidOut.GetPageSize());
    for (TkwDocItem* item : laidOut.GetPageElements()) page->GetDrawables().Add(item);
    for (TkwDocItem* item : laidOut.GetPageRawElements()) page->GetDomElements().Add(item);
    page->SetPageNumber(index);
    FPageCollection[index] = std::move(page);
  }
}

}  // namespace kw
