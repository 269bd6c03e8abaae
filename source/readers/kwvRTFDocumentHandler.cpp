/*
 * Loads an RTF file or stream and keeps the laid-out pages and sections. Each load drops the old
 * model, parses through a new mediator and lets the layout step fill FPages and FSections. The
 * page getters then read from FPages.
 */
#include "kwvRTFDocumentHandler.h"

#include "kwWordDOMMediator.h"
#include "kwWordDOMPage.h"
#include "kwWordDOMSections.h"
#include "kwWordLayoutEngine.h"
#include "kwvRTFParser.h"

namespace kw {

TkwRTFDocumentHandler::TkwRTFDocumentHandler(TkwBaseDocumentHandler* document)
    : FDocument(document), FMediator(std::make_unique<TkwDocumentMediator>(document)) {}

TkwRTFDocumentHandler::~TkwRTFDocumentHandler() { ReleaseModel(); }

void TkwRTFDocumentHandler::ReleasePages() noexcept { FPages.clear(); }

// Leaves FMediator null, so a load has to create another before it builds the parser.
void TkwRTFDocumentHandler::ReleaseModel() noexcept {
  ReleasePages();
  FSections.Clear();
  FMediator.reset();
}

void TkwRTFDocumentHandler::LoadDocument(const UnicodeString& fileName) {
  // Dropped first, so FStream stays null if opening the new file throws.
  FStream.reset();
  FFilename = fileName;
  FStream = std::make_unique<FileStream>(UnicodeToUTF8(fileName), FileMode::OpenRead);
  LoadDocument(*FStream);
}

void TkwRTFDocumentHandler::LoadDocument(Stream& stream) {
  ReleaseModel();
  FMediator = std::make_unique<TkwDocumentMediator>(FDocument);
  readers::TkwRTFPackage package(stream, "");
  readers::TkwRTFParser parser(package, *FMediator);
  LayOutDocument(parser, FPages, FSections);
  FIsLoaded = true;
}

// Pages count from 1: index 1 gives FPages[0], while 0 or an index past the count gives null.
TkwWordPage* TkwRTFDocumentHandler::GetPage(int index) const noexcept {
  if (index < 1 || index > GetPageCount()) return nullptr;
  return FPages[static_cast<std::size_t>(index - 1)].get();
}

// An index out of range gives an empty list.
TkwDocItemList TkwRTFDocumentHandler::GetPageElements(int index) const {
  TkwDocItemList elements;
  if (TkwWordPage* page = GetPage(index))
    for (TkwDocItem* item : page->GetPageElements()) elements.Add(item);
  return elements;
}

// Hands the sections to the caller; FPages stays as it is.
ObjectList<TkwSection> TkwRTFDocumentHandler::TakeSections() noexcept { return std::move(FSections); }

}  // namespace kw
