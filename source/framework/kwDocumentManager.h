#pragma once

// Creates and loads a document through the registry in one call.

#include <memory>

#include "kwvDocumentFramework.h"

namespace kw {

// The registry must outlive the manager. Exceptions of a document's load propagate; the document made for
// that load is freed on the way out.
class TkwDocumentManager : public TObject {
 public:
  explicit TkwDocumentManager(const TkwBrevoFramework& framework = BrevoFramework()) : FFramework(framework) {}

  // Null when no document class is registered for the file's extension.
  [[nodiscard]] std::unique_ptr<TkwBaseDocument> LoadDocument(const UnicodeString& fileName) const;
  // Null when the leading bytes name no registered class. With freeStream the stream is handed over: to the
  // document, or freed here when there is none to take it.
  [[nodiscard]] std::unique_ptr<TkwBaseDocument> LoadDocument(Stream* stream, bool freeStream) const;

 private:
  const TkwBrevoFramework& FFramework;
};

}  // namespace kw
