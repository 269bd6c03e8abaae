#pragma once

// The Word 97-2003 document type of the document framework (DOC and DOT files): a document laid out
// completely at load, its pages drawn like those of the other word-processing types.

#include <memory>

#include "Lists.h"
#include "kwvClasses.h"
#include "kwvDOCXDocument.h"

namespace kw {

class TkwDOCDocumentHandler;

// One laid-out page; drawn as every word-processing page is.
class TkwvDOCPage final : public TkwvDOCXPage {
 public:
  using TkwvDOCXPage::TkwvDOCXPage;
};

// Opens Word 97-2003 files.
class TkwvDOCDocument : public TkwvWordDocument {
 public:
  static TkwEngineCapabilities GetEngineCapabilities() { return {TkwEngineCapability::ecOpen}; }

  // A missing or unreadable file, or one that is not a compound file, is declined without loading and
  // without an error. A compound file that cannot be shown (encrypted, an older format) and a file of a Word
  // version that wrote no compound file raise EDOCXExceptions; a damaged one raises what the reader raises.
  void LoadFromFile(const UnicodeString& fileName, const UnicodeString& password) override;
  // As LoadFromFile for the stream's bytes. With freeStream the document takes the stream and frees it,
  // also when it is declined or loading fails.
  void LoadFromStream(Stream* stream, const UnicodeString& password, bool freeStream) override;

  TkwDOCDocumentHandler* GetDOCHandler() const noexcept;

 protected:
  std::unique_ptr<TkwvDOCXPage> NewPage() override { return std::make_unique<TkwvDOCPage>(this); }
};

}  // namespace kw
