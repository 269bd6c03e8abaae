/*
 * Loads RTF from a file or stream: a handler parses and lays it out, then ReadPages takes its
 * sections and wraps its pages. Each load frees the old model first.
 */
#include "kwvRTFDocument.h"

#include "Streams.h"
#include "kwExceptions.h"
#include "kwWordDOMPage.h"
#include "kwWordDOMSections.h"
#include "kwvRTFDocumentHandler.h"

namespace kw {

void TkwRTFDocument::ReleaseModel() noexcept {
  FPageCollection.clear();
  // Laid-out pages point at items the sections own, so they go before the sections; before the
  // first load there is no handler.
  if (FRTFHandler != nullptr) FRTFHandler->ReleasePages();
  FSections.Clear();
  FRTFHandler.reset();
}

TkwPage* TkwRTFDocument::GetPage(int index) {
  const auto it = FPageCollection.find(index);
  return it != FPageCollection.end() ? it->second.get() : nullptr;
}

int TkwRTFDocument::GetPageCount() { return FRTFHandler != nullptr ? FRTFHandler->GetPageCount() : 0; }

void TkwRTFDocument::LoadFromFile(const UnicodeString& fileName, const UnicodeString& /*password*/) {
  SetIsLoaded(true);
  ReleaseModel();
  FFileName = fileName;
  FRTFHandler = std::make_unique<TkwRTFDocumentHandler>(this);
  FRTFHandler->LoadDocument(fileName);
  ReadPages();
}

void TkwRTFDocument::LoadFromStream(Stream* stream, const UnicodeString& /*password*/, bool freeStream) {
  if (stream == nullptr) throw ExInvalidStream();
  // Handed over before parsing, so a load that throws still leaves the stream's release settled.
  SetSourceStream(stream, freeStream);
  SetIsLoaded(true);
  ReleaseModel();
  FRTFHandler = std::make_unique<TkwRTFDocumentHandler>(this);
  FRTFHandler->LoadDocument(*stream);
  ReadPages();
}

void TkwRTFDocument::ReadPages() {
  // From here the document owns the items that the wrapped pages only point to.
  FSections = FRTFHandler->TakeSections();
  WrapLaidOutPages(this, *FRTFHandler, FPageCollection);
}

}  // namespace kw
