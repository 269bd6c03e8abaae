#pragma once

// The Word 97-2003 document type of the document framework (DOC and DOT files): a document laid out
// completely at load, its pages drawn like those of the other word-processing types.

#include <map>
#include <memory>

#include "Lists.h"
#include "kwvClasses.h"
#include "kwvDOCXDocument.h"

namespace kw {

class TkwDOCDocumentHandler;
class TkwSection;

// One laid-out page; drawn as every word-processing page is.
class TkwvDOCPage final : public TkwvDOCXPage {
 public:
  using TkwvDOCXPage::TkwvDOCXPage;
};

// Opens Word 97-2003 files. The document owns the whole loaded model: the handler (document context and
// laid-out pages), the sections with the body and the header and footer items, and its pages. A new load
// replaces all of it. Not thread-safe.
class TkwvDOCDocument : public TkwBaseDocument {
 public:
  TkwvDOCDocument();
  ~TkwvDOCDocument() override;

  static TkwEngineCapabilities GetEngineCapabilities() { return {TkwEngineCapability::ecOpen}; }

  // Null outside 1..PageCount.
  TkwPage* GetPage(int index) override;
  // 0 before a load.
  int GetPageCount() override;
  // A missing or unreadable file, or one that is not a compound file, is declined without loading and
  // without an error. A compound file that cannot be shown (encrypted, an older format) raises
  // EDOCXExceptions; a damaged one raises what the reader raises.
  void LoadFromFile(const UnicodeString& fileName, const UnicodeString& password) override;
  // As LoadFromFile for the stream's bytes. With freeStream the document takes the stream and frees it,
  // also when it is declined or loading fails.
  void LoadFromStream(Stream* stream, const UnicodeString& password, bool freeStream) override;

  TkwDOCDocumentHandler* GetDOCHandler() const noexcept { return FDOCHandler.get(); }
  const ObjectList<TkwSection>& GetSections() const noexcept { return FSections; }

 private:
  // Frees pages, sections and handler, in that order.
  void ReleaseModel() noexcept;
  void BuildPageCache();

  std::unique_ptr<TkwDOCDocumentHandler> FDOCHandler;
  ObjectList<TkwSection> FSections;
  std::map<int, std::unique_ptr<TkwvDOCPage>> FPageCollection;
};

}  // namespace kw
