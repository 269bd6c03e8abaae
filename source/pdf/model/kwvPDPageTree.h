#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "kwvPDElement.h"

namespace kw {

class TkwPDBaseObject;
class TkwPDDictionary;
class TkwPDFDocumentHandler;
class TkwPDInheritedProperty;
class TkwPDPage;

// The /Pages tree as a flat list of pages in document order, built completely on the first request for
// a page and kept (pages handed out stay valid for the life of the tree), and written back on save as a
// one-level tree. The walk takes each node once, skips /Pages nodes without /Kids and does not recurse, so
// loops, shared kids and trees of any depth are read safely. A kid without /Kids of its own is a page whatever
// its /Type; one whose /Type is not /Page makes the file a repaired one and is written back as a page. In a
// damaged file whose tree reaches fewer pages than it counts, the /Page objects the walk missed join the list
// where they stand in the file. Owns the pages; the dictionaries belong to the object store. Not thread-safe.
class TkwPDPageTree : public TkwPDElement {
 public:
  TkwPDPageTree(TkwPDFDocumentHandler* parentDoc, TkwPDElement* parentElement, TkwPDBaseObject* baseObject);
  ~TkwPDPageTree() override;

  // The number of pages found (whatever the root's /Count says).
  int GetCount();
  // 1-based; nullptr outside 1..GetCount().
  TkwPDPage* GetPage(int index);
  // The page whose dictionary has pageRef's object number; nullptr when none.
  TkwPDPage* GetPageByIndRef(const TkwPDBaseObject* pageRef);
  // The first page whose /Annots lists the indirect object annot; nullptr when none does or annot is direct.
  // The lists are read once, on the first call.
  TkwPDPage* GetPageListingAnnot(const TkwPDBaseObject* annot);
  TkwPDDictionary* GetPageBaseObject(int pageNumber);
  // Flattens the tree: the root's /Kids lists every page in order, /Count is their number, each page's
  // /Parent is the root, and a page takes a copy of each attribute it inherited from a node between it
  // and the root. Pages written as direct dictionaries become indirect objects. Nothing is written when
  // no page was asked for.
  void Update() override;
  bool GetIsChanged() const noexcept { return FIsChanged; }

 private:
  struct TPageRef {
    std::uint32_t ObjNumber;
    std::uint32_t GenNumber;
  };

  void BuildPageList();
  // The repair of a damaged file's list (kwvPDPageTreeRepair.cpp).
  void AddPagesFoundInFile();
  void AddPage(TkwPDDictionary* dict, std::shared_ptr<TkwPDInheritedProperty> parent);
  void FlattenPage(TkwPDPage& page, TkwPDDictionary& root);

  bool FBuilt = false;
  std::vector<std::unique_ptr<TkwPDPage>> FPageList;
  std::vector<TPageRef> FPageRefs;
  // Object number -> index in FPageList, made on the first look-up by reference.
  std::unordered_map<std::uint32_t, std::size_t> FPageIndex;
  // Object number of an annotation -> index in FPageList of the first page listing it.
  std::unordered_map<std::uint32_t, std::size_t> FAnnotPages;
  bool FAnnotPagesRead = false;
  // Kids arrays the flattening replaced: direct page dictionaries inside them stay alive for the pages.
  std::vector<std::unique_ptr<TkwPDBaseObject>> FReplacedKids;
  int FPageNumber = 0;
  bool FIsChanged = false;
};

}  // namespace kw
