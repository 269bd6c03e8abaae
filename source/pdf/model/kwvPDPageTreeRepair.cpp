// The page list of a damaged file: /Page objects the tree no longer reaches.

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <vector>

#include "kwvPDBaseDoc.h"
#include "kwvPDDictionary.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDInheritedProperty.h"
#include "kwvPDInteger.h"
#include "kwvPDPage.h"
#include "kwvPDPageTree.h"
#include "kwvPDXRef.h"

namespace kw {
namespace {

// Page trees of real files are a few levels deep; a longer /Parent chain is damage.
constexpr std::size_t kMaxParentChain = 64;

// The inherited attributes of a page the walk did not reach, from the /Pages nodes its /Parent chain
// still names; when it names none, from root (a /Pages node, every page's ancestor), else nullptr.
std::shared_ptr<TkwPDInheritedProperty> ParentChain(TkwObject* doc, TkwPDDictionary& page, TkwPDDictionary* root) {
  std::vector<TkwPDDictionary*> nodes;  // nearest first
  for (auto* node = dynamic_cast<TkwPDDictionary*>(page.LookUp("Parent"));
       node != nullptr && node->IsDict("Pages") && nodes.size() < kMaxParentChain &&
       std::find(nodes.begin(), nodes.end(), node) == nodes.end();
       node = dynamic_cast<TkwPDDictionary*>(node->LookUp("Parent")))
    nodes.push_back(node);
  std::shared_ptr<TkwPDInheritedProperty> prop;
  if (nodes.empty() && root != nullptr && root->IsDict("Pages")) nodes.push_back(root);
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
    prop = std::make_shared<TkwPDInheritedProperty>(doc, std::move(prop), *it);
  return prop;
}

}  // namespace

// Each page the walk missed joins the list after the page that stands before it in the file (at the start
// when none does): the tree's order holds where the tree survives, the file's order elsewhere. A tree that
// reaches every page it counts keeps its pages, and gains only those of an update cut before its own tree.
// A tree that reaches no page at all (a damaged reference among its kids) is a damaged file's too.
void TkwPDPageTree::AddPagesFoundInFile() {
  auto* doc = static_cast<TkwPDFDocumentHandler*>(GetParentDoc());
  TkwPDXRef* xRef = doc != nullptr ? doc->GetXRef() : nullptr;
  if (xRef == nullptr || (!xRef->GetDamaged() && !FPageList.empty()) || doc->GetBaseDoc() == nullptr) return;
  auto* root = dynamic_cast<TkwPDDictionary*>(GetBaseObject());
  const auto* count = root != nullptr ? dynamic_cast<const TkwPDInteger*>(root->LookUp("Count")) : nullptr;
  const bool whole = count != nullptr && count->GetValue() <= static_cast<int>(FPageList.size());
  if (whole && !xRef->GetHasCutUpdate()) return;

  std::unordered_set<std::uint32_t> walked;
  for (const TPageRef& ref : FPageRefs) walked.insert(ref.ObjNumber);
  // found[i]: the pages that follow walked page i - 1 in the file (found[0]: those before every one).
  std::vector<std::vector<TkwPDDictionary*>> found(FPageList.size() + 1);
  std::vector<std::size_t> indexOf;  // by object number: 1 + the walked page's index, 0 for none
  for (std::size_t i = 0; i < FPageRefs.size(); ++i) {
    const std::uint32_t number = FPageRefs[i].ObjNumber;
    if (number == kPDDirectNumber) continue;
    if (number >= indexOf.size()) indexOf.resize(std::size_t{number} + 1, 0);
    indexOf[number] = i + 1;
  }
  std::size_t cursor = 0;
  bool any = false;
  for (const std::uint32_t number : xRef->GetObjectsInFileOrder()) {
    if (number < indexOf.size() && indexOf[number] != 0) {
      cursor = indexOf[number];
      continue;
    }
    if (whole && !xRef->IsInCutUpdate(number)) continue;
    auto* dict = dynamic_cast<TkwPDDictionary*>(doc->GetBaseDoc()->GetObject(number));
    if (dict == nullptr || !dict->IsDict("Page") || walked.contains(number)) continue;
    found[cursor].push_back(dict);
    any = true;
  }
  if (!any) return;
  // The file is saved with the pages found.
  xRef->SetDamaged();

  std::vector<std::unique_ptr<TkwPDPage>> pages = std::move(FPageList);
  std::vector<TPageRef> refs = std::move(FPageRefs);
  FPageList.clear();
  FPageRefs.clear();
  FPageIndex.clear();
  FPageNumber = 0;
  for (std::size_t slot = 0; slot < found.size(); ++slot) {
    if (slot > 0) {
      pages[slot - 1]->SetPageNum(++FPageNumber);
      FPageList.push_back(std::move(pages[slot - 1]));
      FPageRefs.push_back(refs[slot - 1]);
    }
    for (TkwPDDictionary* dict : found[slot]) AddPage(dict, ParentChain(doc, *dict, root));
  }
}

}  // namespace kw
