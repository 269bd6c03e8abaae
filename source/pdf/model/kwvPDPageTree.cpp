#include "kwvPDPageTree.h"

#include <unordered_set>

#include "kwvPDArray.h"
#include "kwvPDBaseDoc.h"
#include "kwvPDDictionary.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDIndirectRef.h"
#include "kwvPDInheritedProperty.h"
#include "kwvPDInteger.h"
#include "kwvPDModelUtils.h"
#include "kwvPDName.h"
#include "kwvPDNull.h"
#include "kwvPDPage.h"
#include "kwvPDXRef.h"

namespace kw {
namespace {

constexpr const char* kInheritedKeys[] = {"Resources", "MediaBox", "CropBox", "Rotate"};

// The nodes and pages a walk has met: indirect objects by number (the table's size bounds them), anything
// else by address.
class TVisited {
 public:
  explicit TVisited(const TkwPDFDocumentHandler* doc) {
    const TkwPDXRef* xRef = doc != nullptr ? doc->GetXRef() : nullptr;
    FNumbers.resize(xRef != nullptr ? xRef->GetSize() : 0);
  }
  // False when object was met before.
  bool Insert(const TkwPDBaseObject* object) {
    const std::uint32_t number = object->GetObjNumber();
    if (object->IsIndirect() && number < FNumbers.size()) {
      if (FNumbers[number]) return false;
      FNumbers[number] = true;
      return true;
    }
    return FOthers.insert(object).second;
  }

 private:
  std::vector<bool> FNumbers;
  std::unordered_set<const TkwPDBaseObject*> FOthers;
};

struct TFrame {
  std::shared_ptr<TkwPDInheritedProperty> Prop;
  TkwPDArray* Kids;
  int Next;
};

TkwPDArray* KidsOf(TkwPDDictionary& node) { return dynamic_cast<TkwPDArray*>(node.LookUp("Kids")); }

}  // namespace

TkwPDPageTree::TkwPDPageTree(TkwPDFDocumentHandler* parentDoc, TkwPDElement* parentElement,
                             TkwPDBaseObject* baseObject)
    : TkwPDElement(baseObject, parentDoc, parentElement) {}

TkwPDPageTree::~TkwPDPageTree() = default;

void TkwPDPageTree::AddPage(TkwPDDictionary* dict, std::shared_ptr<TkwPDInheritedProperty> parent) {
  auto* doc = static_cast<TkwPDFDocumentHandler*>(GetParentDoc());
  auto page = std::make_unique<TkwPDPage>(doc, this, dict);
  page->SetPageNum(++FPageNumber);
  page->SetInheritedProp(std::make_shared<TkwPDInheritedProperty>(doc, std::move(parent), dict));
  FPageRefs.push_back({dict->GetObjNumber(), dict->GetGenNumber()});
  FPageList.push_back(std::move(page));
}

// Depth first with an explicit stack: a chain of nested /Pages nodes is valid input of any length.
void TkwPDPageTree::BuildPageList() {
  FBuilt = true;
  auto* root = dynamic_cast<TkwPDDictionary*>(GetBaseObject());
  if (root == nullptr) {
    AddPagesFoundInFile();
    return;
  }
  // A catalog whose /Pages names a page itself has that one page.
  if (root->IsDict("Page") && KidsOf(*root) == nullptr) {
    AddPage(root, nullptr);
    return;
  }
  auto* doc = static_cast<TkwPDFDocumentHandler*>(GetParentDoc());
  TkwPDXRef* xRef = doc != nullptr ? doc->GetXRef() : nullptr;
  TVisited visited(doc);
  (void)visited.Insert(root);
  // A kid that leads back to the catalog above the tree is a loop, not a page.
  if (const TkwPDBaseObject* catalog = GetParentElement() != nullptr ? GetParentElement()->GetBaseObject() : nullptr)
    (void)visited.Insert(catalog);
  std::vector<TFrame> stack;
  bool retyped = false;
  auto rootProp = std::make_shared<TkwPDInheritedProperty>(GetParentDoc(), nullptr, root);
  if (TkwPDArray* kids = KidsOf(*root)) stack.push_back({std::move(rootProp), kids, 0});
  while (!stack.empty()) {
    TFrame& frame = stack.back();
    if (frame.Next >= frame.Kids->GetLength()) {
      stack.pop_back();
      continue;
    }
    // A reference to an object the file lacks can meet one made since under its number (a new /Info).
    const TkwPDBaseObject* held = frame.Kids->GetRefObj(frame.Next);
    if (held != nullptr && held->IsIndirectRef() && xRef != nullptr && !xRef->HoldsObject(held->GetObjNumber())) {
      ++frame.Next;
      continue;
    }
    auto* kid = dynamic_cast<TkwPDDictionary*>(frame.Kids->Get(frame.Next++));
    if (kid == nullptr || !visited.Insert(kid)) continue;
    TkwPDArray* kids = KidsOf(*kid);
    if (kid->IsDict("Pages")) {
      // A node without /Kids holds no pages; its siblings and the nodes after it still count.
      if (kids != nullptr) {
        auto prop = std::make_shared<TkwPDInheritedProperty>(GetParentDoc(), frame.Prop, kid);
        stack.push_back({std::move(prop), kids, 0});
      }
    } else if (kid->IsDict("Page") || kids == nullptr) {
      // A kid without kids of its own is a page whatever its /Type says: one whose /Type lost a byte or its
      // key makes the file a repaired one.
      retyped = retyped || !kid->IsDict("Page");
      AddPage(kid, frame.Prop);
    }
  }
  if (retyped && xRef != nullptr) xRef->SetDamaged();
  AddPagesFoundInFile();
}

int TkwPDPageTree::GetCount() {
  if (!FBuilt) BuildPageList();
  return static_cast<int>(FPageList.size());
}

TkwPDPage* TkwPDPageTree::GetPage(int index) {
  if (index < 1 || index > GetCount()) return nullptr;
  return FPageList[static_cast<std::size_t>(index - 1)].get();
}

TkwPDPage* TkwPDPageTree::GetPageByIndRef(const TkwPDBaseObject* pageRef) {
  if (pageRef == nullptr || !pageRef->IsIndirect()) return nullptr;
  if (!FBuilt) BuildPageList();
  if (FPageIndex.empty())
    for (std::size_t i = 0; i < FPageList.size(); ++i)
      if (FPageRefs[i].ObjNumber != kPDDirectNumber) FPageIndex.emplace(FPageRefs[i].ObjNumber, i);
  const auto it = FPageIndex.find(pageRef->GetObjNumber());
  return it != FPageIndex.end() ? FPageList[it->second].get() : nullptr;
}

TkwPDPage* TkwPDPageTree::GetPageListingAnnot(const TkwPDBaseObject* annot) {
  if (annot == nullptr || !annot->IsIndirect()) return nullptr;
  if (!FAnnotPagesRead) {
    FAnnotPagesRead = true;
    for (std::size_t i = 0; i < static_cast<std::size_t>(GetCount()); ++i) {
      TkwPDDictionary* dict = FPageList[i]->GetDictionary();
      const auto* annots = dict != nullptr ? dynamic_cast<const TkwPDArray*>(dict->LookUp("Annots")) : nullptr;
      for (int j = 0; annots != nullptr && j < annots->GetLength(); ++j)
        if (const TkwPDBaseObject* entry = annots->GetRefObj(j); entry != nullptr && entry->IsIndirectRef())
          FAnnotPages.emplace(entry->GetObjNumber(), i);
    }
  }
  const auto it = FAnnotPages.find(annot->GetObjNumber());
  return it != FAnnotPages.end() ? FPageList[it->second].get() : nullptr;
}

TkwPDDictionary* TkwPDPageTree::GetPageBaseObject(int pageNumber) {
  TkwPDPage* page = GetPage(pageNumber);
  return page != nullptr ? page->GetDictionary() : nullptr;
}

void TkwPDPageTree::FlattenPage(TkwPDPage& page, TkwPDDictionary& root) {
  TkwPDDictionary* dict = page.GetDictionary();
  if (!dict->IsIndirect()) {
    auto* doc = static_cast<TkwPDFDocumentHandler*>(GetParentDoc());
    std::unique_ptr<TkwPDBaseObject> copy = dict->Clone();
    copy->SetObjNumber(doc->NewObjectNumber());
    copy->SetGenNumber(0);
    dict = static_cast<TkwPDDictionary*>(copy.get());
    doc->GetBaseDoc()->AddToCollection(std::move(copy));
    page.SetBaseObject(dict);
    FPageIndex.clear();
    FPageRefs[static_cast<std::size_t>(page.GetPageNum() - 1)] = {dict->GetObjNumber(), 0};
  }
  if (const TkwPDInheritedProperty* prop = page.GetInheritedProp()) {
    for (std::size_t key = 0; key < std::size(kInheritedKeys); ++key) {
      TkwPDDictionary* source = prop->GetSource(static_cast<TkwPDInheritedKey>(key));
      if (source == nullptr || source == dict || source == &root || dict->LookupRefObj(kInheritedKeys[key]) != nullptr)
        continue;
      if (const TkwPDBaseObject* value = source->LookupRefObj(kInheritedKeys[key]))
        dict->SetKeyValue(kInheritedKeys[key], AssignCopy(*value));
    }
  }
  if (!dict->IsDict("Page")) ReplaceEntry(*dict, "Type", std::make_unique<TkwPDName>("Page"));
  if (root.IsIndirect()) dict->SetKeyValue("Parent", std::make_unique<TkwPDIndirectRef>(root.GetObjNumber(), root.GetGenNumber()));
  dict->SetIsChanged(true);
}

void TkwPDPageTree::Update() {
  if (!FBuilt) return;
  for (const auto& page : FPageList) page->Update();
  FIsChanged = true;
  auto* root = dynamic_cast<TkwPDDictionary*>(GetBaseObject());
  if (root == nullptr || !root->IsDict("Pages")) return;
  for (const auto& page : FPageList) FlattenPage(*page, *root);
  auto kids = std::make_unique<TkwPDArray>(root->GetParentDoc());
  for (const TPageRef& ref : FPageRefs) kids->Add(std::make_unique<TkwPDIndirectRef>(ref.ObjNumber, ref.GenNumber));
  // A damaged root may hold /Kids or /Count twice, and a reader takes whichever it meets first: all of them
  // go. The old kids arrays stay alive for the direct page dictionaries inside them.
  for (int i = 0; i < root->GetLength(); ++i)
    if (root->GetKey(i) == "Kids") FReplacedKids.push_back(root->SetValue(i, std::make_unique<TkwPDNull>()));
  ReplaceEntry(*root, "Kids", std::move(kids));
  ReplaceEntry(*root, "Count", std::make_unique<TkwPDInteger>(static_cast<int>(FPageList.size())));
  root->SetIsChanged(true);
}

}  // namespace kw
