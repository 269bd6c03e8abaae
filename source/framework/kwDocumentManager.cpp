#include "kwDocumentManager.h"

namespace kw {

std::unique_ptr<TkwBaseDocument> TkwDocumentManager::LoadDocument(const UnicodeString& fileName) const {
  const TkwDocumentClass* documentClass = FFramework.LookupDocument(fileName);
  if (documentClass == nullptr || documentClass->Create == nullptr) return nullptr;
  std::unique_ptr<TkwBaseDocument> document = documentClass->Create();
  document->LoadFromFile(fileName, UnicodeString());
  return document;
}

std::unique_ptr<TkwBaseDocument> TkwDocumentManager::LoadDocument(Stream* stream, bool freeStream) const {
  const TkwDocumentClass* documentClass = FFramework.LookupDocument(stream);
  if (documentClass == nullptr || documentClass->Create == nullptr) {
    if (freeStream) delete stream;
    return nullptr;
  }
  std::unique_ptr<TkwBaseDocument> document = documentClass->Create();
  document->LoadFromStream(stream, UnicodeString(), freeStream);
  return document;
}

}  // namespace kw
