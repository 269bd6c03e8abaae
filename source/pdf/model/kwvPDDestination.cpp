/*
 * Resolves PDF destinations to a page, a view kind and a rectangle. An object over a destination
 * array reads each part when it is first asked for and keeps it, and a value set beforehand takes
 * precedence over the array. The free functions do the shared work: they map kind names, read the
 * sides, reach the page tree from the document and look up named destinations in the catalog. A
 * lookup answers the raw destination value, which can then serve as the base object of a
 * TkwvPDFDestination.
 */
#include "kwvPDDestination.h"

#include <array>
#include <climits>
#include <unordered_set>

#include "kwvPDArray.h"
#include "kwvPDCatalog.h"
#include "kwvPDDictionary.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDInteger.h"
#include "kwvPDName.h"
#include "kwvPDPageTree.h"
#include "kwvPDReal.h"
#include "kwvPDRect.h"
#include "kwvPDTextString.h"

namespace kw {
namespace {

// Name trees are a few levels deep; a deeper one is broken or hostile.
constexpr int kMaxNameTreeDepth = 64;

struct TKindName {
  std::string_view Name;
  TkwPageDisplayOptions Kind;
};
// Names are compared exactly, case included. FitH pairs with FitHeight and FitV with FitWidth;
// ReadDestinationRect depends on this pairing when it puts the one coordinate of FitH into Top and
// that of FitV into Left.
constexpr std::array<TKindName, 8> kKindNames = {{{"XYZ", TkwPageDisplayOptions::FitZoom},
                                                  {"Fit", TkwPageDisplayOptions::FitAll},
                                                  {"FitH", TkwPageDisplayOptions::FitHeight},
                                                  {"FitV", TkwPageDisplayOptions::FitWidth},
                                                  {"FitR", TkwPageDisplayOptions::FitRect},
                                                  {"FitB", TkwPageDisplayOptions::FitBoundingBox},
                                                  {"FitBH", TkwPageDisplayOptions::FitBoundingBoxHeight},
                                                  {"FitBV", TkwPageDisplayOptions::FitBoundingBoxWidth}}};

// A null element, as XYZ allows for "keep the current value", also reads 0 and cannot be told from
// a real 0 afterwards.
double NumberAt(const TkwPDArray& array, int index) {
  const TkwPDBaseObject* value = array.Get(index);
  if (const auto* integer = dynamic_cast<const TkwPDInteger*>(value)) return integer->GetValue();
  if (const auto* real = dynamic_cast<const TkwPDReal*>(value)) return static_cast<double>(real->GetValue());
  return 0.0;
}

// State shared by one whole walk of the tree. Name is only a view, so the caller's text must
// outlive the search.
struct TNameSearch {
  std::string_view Name;
  TkwPDBaseObject* Found = nullptr;
  std::unordered_set<const TkwPDBaseObject*> Visited;
};

// Walks the entire tree without using /Limits and does not stop at a match, so a later match
// replaces Found. Nodes stay in Visited after their return, which ends loops and also reads a node
// shared by two parents once. The root has depth 0, so nodes down to depth 64 are read.
void SearchNameTree(TkwPDDictionary& node, TNameSearch& search, int depth) {
  if (depth > kMaxNameTreeDepth || !search.Visited.insert(&node).second) return;
  if (const auto* names = dynamic_cast<const TkwPDArray*>(node.LookUp("Names")))
    for (int i = 0; i + 1 < names->GetLength(); i += 2) {
      const TkwPDBaseObject* key = names->Get(i);
      if (key != nullptr && key->IsString() && PDFStringBytes(key) == search.Name) search.Found = names->Get(i + 1);
    }
  if (const auto* kids = dynamic_cast<const TkwPDArray*>(node.LookUp("Kids")))
    for (int i = 0; i < kids->GetLength(); ++i)
      if (auto* kid = dynamic_cast<TkwPDDictionary*>(kids->Get(i))) SearchNameTree(*kid, search, depth + 1);
}

// A name-tree or /Dests value: a dictionary stands for its /D.
TkwPDBaseObject* DestinationValue(TkwPDBaseObject* value) {
  if (auto* dict = dynamic_cast<TkwPDDictionary*>(value)) return dict->LookUp("D");
  return value;
}

}  // namespace

TkwvPDFDestination::TkwvPDFDestination() : FRect(std::make_unique<TkwPDRect>()) {}

TkwvPDFDestination::TkwvPDFDestination(TkwObject* parentDoc, TkwPDElement* parentElement,
                                       TkwPDBaseObject* baseObject)
    : TkwPDElement(baseObject, parentDoc, parentElement), FRect(std::make_unique<TkwPDRect>()) {}

// There is no base object here, so the getters have no array to fall back on and answer what was
// given or set.
TkwvPDFDestination::TkwvPDFDestination(TkwObject* parentDoc, TkwPDPage* page, TkwPageDisplayOptions displayOption,
                                       const TkwPDRect* rect)
    : TkwPDElement(nullptr, parentDoc, nullptr), FPage(page), FDisplayOption(displayOption),
      FRect(std::make_unique<TkwPDRect>()) {
  if (rect == nullptr) return;
  FRect->SetValues(rect->GetLeft(), rect->GetTop(), rect->GetRight(), rect->GetBottom());
  FIsRectSet = true;
}

TkwvPDFDestination::~TkwvPDFDestination() = default;

TkwPDArray* TkwvPDFDestination::GetArray() const noexcept { return dynamic_cast<TkwPDArray*>(GetBaseObject()); }

// A page that was found or set is kept; a failed lookup is not, so the next call tries again.
TkwPDPage* TkwvPDFDestination::GetPage() {
  if (FPage != nullptr) return FPage;
  const TkwPDArray* array = GetArray();
  TkwPDPageTree* tree = PageTreeOf(GetParentDoc());
  if (array == nullptr || tree == nullptr) return nullptr;
  const TkwPDBaseObject* first = array->GetRefObj(0);
  // The array counts pages from 0 and the tree from 1: index 0 asks for page 1. The upper bound
  // keeps the added 1 within int.
  if (const auto* index = dynamic_cast<const TkwPDInteger*>(first))
    FPage = index->GetValue() >= 0 && index->GetValue() < INT_MAX ? tree->GetPage(index->GetValue() + 1) : nullptr;
  else
    FPage = tree->GetPageByIndRef(first);
  return FPage;
}

TkwPageDisplayOptions TkwvPDFDestination::GetDisplayOptions() {
  // None doubles as "not read yet": an unknown name is looked up again on each call, and setting
  // None makes the next call read the array.
  if (FDisplayOption == TkwPageDisplayOptions::None)
    if (const TkwPDArray* array = GetArray())
      if (const auto* name = dynamic_cast<const TkwPDName*>(array->Get(1)))
        FDisplayOption = DisplayOptionFromName(name->GetValue());
  return FDisplayOption;
}

TkwPDRect* TkwvPDFDestination::GetRect() {
  if (!FIsRectSet)
    if (const TkwPDArray* array = GetArray()) {
      // The kind decides which elements are read, and the sides are read once. A kind set after
      // this point no longer changes the rectangle.
      ReadDestinationRect(*array, GetDisplayOptions(), false, *FRect);
      FIsRectSet = true;
    }
  return FRect.get();
}

TkwPageDisplayOptions DisplayOptionFromName(std::string_view name) noexcept {
  for (const TKindName& entry : kKindNames)
    if (entry.Name == name) return entry.Kind;
  return TkwPageDisplayOptions::None;
}

void ReadDestinationRect(const TkwPDArray& dest, TkwPageDisplayOptions kind, bool fitRBottomFirst, TkwPDRect& rect) {
  using enum TkwPageDisplayOptions;
  const auto e = [&dest](int index) { return NumberAt(dest, index); };
  switch (kind) {
    case None: return;
    // For XYZ the third number is the zoom, not a coordinate: [page /XYZ 50 700 2] gives Left 50,
    // Top 700 and Right 2.
    case FitZoom: rect.SetValues(e(2), e(3), e(4), 0); return;
    case FitAll:
    case FitBoundingBox: rect.SetValues(0, 0, 0, 0); return;
    case FitHeight:
    case FitBoundingBoxHeight: rect.SetValues(0, e(2), 0, 0); return;
    case FitWidth:
    case FitBoundingBoxWidth: rect.SetValues(e(2), 0, 0, 0); return;
    case FitRect:
      // [page /FitR 10 20 110 220] gives Top 220 and Bottom 20 with the flag, Top 20 and Bottom
      // 220 without it; Left 10 and Right 110 are the same in both.
      if (fitRBottomFirst)
        rect.SetValues(e(2), e(5), e(4), e(3));
      else
        rect.SetValues(e(2), e(3), e(4), e(5));
      return;
  }
}

TkwPDPageTree* PageTreeOf(TkwObject* parentDoc) {
  auto* doc = dynamic_cast<TkwPDFDocumentHandler*>(parentDoc);
  TkwPDCatalog* catalog = doc != nullptr ? doc->GetCatalog() : nullptr;
  return catalog != nullptr ? catalog->GetPageTree() : nullptr;
}

TkwPDBaseObject* FindNamedDestination(TkwPDCatalog* catalog, std::string_view name, bool& hasNameTree) {
  hasNameTree = false;
  auto* root = catalog != nullptr ? dynamic_cast<TkwPDDictionary*>(catalog->GetBaseObject()) : nullptr;
  if (root == nullptr) return nullptr;
  auto* dests = dynamic_cast<TkwPDDictionary*>(root->LookUp("Dests"));
  auto* names = dynamic_cast<TkwPDDictionary*>(root->LookUp("Names"));
  auto* tree = names != nullptr ? dynamic_cast<TkwPDDictionary*>(names->LookUp("Dests")) : nullptr;
  hasNameTree = dests != nullptr || tree != nullptr;
  // A key present in the /Dests dictionary settles the answer, even when its value is a dictionary
  // without a usable /D; the name tree is not asked then.
  if (dests != nullptr)
    if (TkwPDBaseObject* value = dests->LookUp(name)) return DestinationValue(value);
  if (tree == nullptr) return nullptr;
  TNameSearch search;
  search.Name = name;
  SearchNameTree(*tree, search, 0);
  return search.Found != nullptr ? DestinationValue(search.Found) : nullptr;
}

}  // namespace kw
