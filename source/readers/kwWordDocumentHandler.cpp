/*
 * Loads a file by opening it, keeping the stream as a member and passing it to the virtual stream
 * form of LoadDocument. The DOCX override shows the expected order: RenewModel first, then parsing
 * into the context it returns, then LayOut, which fills the pages and sections that the accessors
 * read.
 */
#include "kwWordDocumentHandler.h"

#include <filesystem>

#include "Exceptions.h"
#include "kwExceptions.h"
#include "kwWordDOMMediator.h"
#include "kwWordDOMPage.h"
#include "kwWordDOMSections.h"
#include "kwWordLayoutEngine.h"
#include "kwvWordParser.h"

namespace kw {

TkwWordDocumentHandler::TkwWordDocumentHandler(TkwBaseDocumentHandler* document)
    : FDocument(document), FMediator(std::make_unique<TkwDocumentMediator>(document)) {}

TkwWordDocumentHandler::~TkwWordDocumentHandler() { ReleaseModel(); }

void TkwWordDocumentHandler::ReleasePages() noexcept { FPages.clear(); }

void TkwWordDocumentHandler::ReleaseModel() noexcept {
  ReleasePages();
  FSections.Clear();
  FMediator.reset();
}

TkwDocumentMediator& TkwWordDocumentHandler::RenewModel() {
  ReleaseModel();
  FMediator = std::make_unique<TkwDocumentMediator>(FDocument);
  return *FMediator;
}

void TkwWordDocumentHandler::LoadDocument(const UnicodeString& fileName) {
  FStream.reset();
  const std::string name = UnicodeToUTF8(fileName);
  std::error_code error;
  // The error_code form reports an inaccessible path as false instead of throwing, so such a path
  // also ends as ExFileNotFound.
  if (!std::filesystem::is_regular_file(name, error)) throw ExFileNotFound();
  FFilename = fileName;
  try {
    FStream = std::make_unique<FileStream>(name, FileMode::OpenRead);
  } catch (const EFOpenError&) {
    throw ExFileOpenError();
  }
  LoadDocument(*FStream);
}

void TkwWordDocumentHandler::LayOut(TkwWordParser& parser) { LayOutDocument(parser, FPages, FSections); }

TkwWordPage* TkwWordDocumentHandler::GetPage(int index) const noexcept {
  // With three pages, 1 gives FPages[0] and 3 gives FPages[2], while 0 and 4 give null.
  if (index < 1 || index > GetPageCount()) return nullptr;
  return FPages[static_cast<std::size_t>(index - 1)].get();
}

TkwDocItemList TkwWordDocumentHandler::GetPageElements(int index) const {
  TkwDocItemList elements;
  if (TkwWordPage* page = GetPage(index))
    for (TkwDocItem* item : page->GetPageElements()) elements.Add(item);
  return elements;
}

ObjectList<TkwSection> TkwWordDocumentHandler::TakeSections() noexcept { return std::move(FSections); }

}  // namespace kw
