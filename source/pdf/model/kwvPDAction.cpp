/*
 * Reads PDF action dictionaries on demand: the type from /S, the target from /D and the follow-up
 * actions from /Next. The constructors look up no dictionary entry; that happens when a getter is
 * called. A recognised type and the list of next actions are kept once found, while /D is read
 * anew into one destination object owned by the action, so a pointer from GetDestination also
 * shows the results of later calls. Next actions are created with this action as their parent, and
 * that parent chain is what breaks /Next loops.
 */
#include "kwvPDAction.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_set>

#include "kwExceptions.h"
#include "kwvPDArray.h"
#include "kwvPDDestination.h"
#include "kwvPDDictionary.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDFileSpec.h"
#include "kwvPDName.h"
#include "kwvPDPageTree.h"
#include "kwvPDRect.h"
#include "kwvPDTextString.h"

namespace kw {
namespace {

// /Next arrays nest one level in practice; deeper nesting is broken or hostile.
constexpr int kMaxNextDepth = 32;

// /S names by TkwPDActionType value; index 0 (actionNone) has none.
constexpr std::array<std::string_view, 19> kActionNames = {
    "",          "GoTo",       "GoToR",          "GoToE",       "Launch",     "Thread",      "URI",
    "Sound",     "Movie",      "Hide",           "Named",       "SubmitForm", "ResetForm",   "ImportData",
    "JavaScript", "SetOCGState", "Rendition",    "Trans",       "GoTo3DView"};

}  // namespace

TkwPDAction::TkwPDAction(TkwObject* parentDoc, TkwPDElement* parentElement, TkwPDBaseObject* baseObject)
    : TkwPDElement(baseObject, parentDoc, parentElement) {}

TkwPDAction::TkwPDAction(TkwObject* parentDoc, TkwPDElement* parentElement, TkwPDActionType actionType)
    : TkwPDElement(nullptr, parentDoc, parentElement), FActionType(actionType) {}

TkwPDAction::TkwPDAction(TkwObject* parentDoc, TkwPDElement* parentElement, std::unique_ptr<TkwvPDFDestination> dest,
                         TkwObject* destDoc)
    : TkwPDElement(nullptr, parentDoc, parentElement), FDestDoc(destDoc), FViewDestination(std::move(dest)) {}

TkwPDAction::TkwPDAction(TkwObject* parentDoc, TkwPDElement* parentElement, TkwPDActionType actionType,
                         std::unique_ptr<TkwPDFileSpec> fileSpec)
    : TkwPDElement(nullptr, parentDoc, parentElement), FActionType(actionType), FFileSpec(std::move(fileSpec)) {}

TkwPDAction::~TkwPDAction() = default;

// Null both for an action made without a dictionary and for a base object of another kind, so the
// getters treat the two alike.
TkwPDDictionary* TkwPDAction::GetDictionary() const noexcept { return dynamic_cast<TkwPDDictionary*>(GetBaseObject()); }

TkwPDActionType TkwPDAction::GetActionType() {
  // A type given to a constructor or to SetActionType wins over /S.
  if (FActionType != TkwPDActionType::actionNone) return FActionType;
  TkwPDDictionary* dict = GetDictionary();
  const TkwPDBaseObject* type = dict != nullptr ? dict->LookUp("S") : nullptr;
  if (type == nullptr) return FActionType;
  const auto* name = dynamic_cast<const TkwPDName*>(type);
  if (name == nullptr) throw ExBadPDFAction();
  // The search starts past the empty entry of actionNone. The index of a hit becomes the enum
  // value, so kActionNames and TkwPDActionType must keep the same order: GoToR is at index 2,
  // which is actionGoToR.
  const auto* found = std::find(kActionNames.begin() + 1, kActionNames.end(), name->GetValue());
  if (found != kActionNames.end()) FActionType = static_cast<TkwPDActionType>(found - kActionNames.begin());
  return FActionType;
}

void TkwPDAction::ReadArrayDestination(const TkwPDArray& dest) {
  if (FViewDestination == nullptr) FViewDestination = std::make_unique<TkwvPDFDestination>();
  TkwPDPageTree* tree = PageTreeOf(GetParentDoc());
  // Without a page tree the page becomes null instead of keeping the one from an earlier read.
  FViewDestination->SetPage(tree != nullptr ? tree->GetPageByIndRef(dest.GetRefObj(0)) : nullptr);
  const auto* kindName = dynamic_cast<const TkwPDName*>(dest.Get(1));
  const TkwPageDisplayOptions kind = kindName != nullptr ? DisplayOptionFromName(kindName->GetValue())
                                                         : TkwPageDisplayOptions::None;
  // The page is already replaced here, while the display options and rectangle of an earlier read
  // stay when the kind is missing or unknown.
  if (kind == TkwPageDisplayOptions::None) return;
  FViewDestination->SetDisplayOptions(kind);
  ReadDestinationRect(dest, kind, true, *FViewDestination->GetRect());
}

TkwvPDFDestination* TkwPDAction::GetDestination() {
  TkwPDDictionary* dict = GetDictionary();
  TkwPDBaseObject* dest = dict != nullptr ? dict->LookUp("D") : nullptr;
  if (dest == nullptr) return FViewDestination.get();
  if (dest->IsString() || dest->IsName()) {
    const auto* name = dynamic_cast<const TkwPDName*>(dest);
    const AnsiString text = name != nullptr ? name->GetValue() : PDFStringBytes(dest);
    auto* doc = dynamic_cast<TkwPDFDocumentHandler*>(GetParentDoc());
    bool hasNameTree = false;
    // If nothing is found, dest stays the name or string itself. A name is then tried as a display
    // option below; a string matches neither branch, so the destination is returned as it was,
    // null if none exists yet.
    if (TkwPDBaseObject* found = FindNamedDestination(doc != nullptr ? doc->GetCatalog() : nullptr, text, hasNameTree))
      dest = found;
  }
  if (const auto* array = dynamic_cast<const TkwPDArray*>(dest)) {
    ReadArrayDestination(*array);
  } else if (const auto* name = dynamic_cast<const TkwPDName*>(dest)) {
    if (FViewDestination == nullptr) FViewDestination = std::make_unique<TkwvPDFDestination>();
    const TkwPageDisplayOptions kind = DisplayOptionFromName(name->GetValue());
    // An unknown name keeps the previous display option, yet the page and rectangle are still
    // cleared below.
    if (kind != TkwPageDisplayOptions::None) FViewDestination->SetDisplayOptions(kind);
    FViewDestination->SetPage(nullptr);
    FViewDestination->GetRect()->SetValues(0, 0, 0, 0);
  }
  return FViewDestination.get();
}

// Walks from this action up through its parents and stops at the first element that is not an
// action. If A has B as next and B names A again, B finds A's dictionary here and leaves it out.
bool TkwPDAction::IsInChain(const TkwPDBaseObject* dict) const {
  for (const TkwPDElement* element = this; element != nullptr; element = element->GetParentElement()) {
    if (dynamic_cast<const TkwPDAction*>(element) == nullptr) break;
    if (element->GetBaseObject() == dict) return true;
  }
  return false;
}

void TkwPDAction::AddNextActions(TkwPDBaseObject* value, std::unordered_set<const TkwPDBaseObject*>& seen, int depth) {
  if (value == nullptr || depth > kMaxNextDepth) return;
  if (!value->IsDict() && !value->IsArray()) return;
  // Arrays are recorded as well as dictionaries, so an array that contains itself ends here.
  if (!seen.insert(value).second) return;
  if (value->IsDict()) {
    if (!IsInChain(value)) FNextActions->push_back(std::make_unique<TkwPDAction>(GetParentDoc(), this, value));
    return;
  }
  const auto& array = static_cast<const TkwPDArray&>(*value);
  for (int i = 0; i < array.GetLength(); ++i) AddNextActions(array.Get(i), seen, depth + 1);
}

TkwPDActionList* TkwPDAction::GetAllActions() {
  // The list is built once, even if it turns out empty, so later changes to /Next are not picked
  // up. The next actions read their own /Next when they are asked for it.
  if (FNextActions != nullptr) return FNextActions.get();
  TkwPDDictionary* dict = GetDictionary();
  TkwPDBaseObject* next = dict != nullptr ? dict->LookUp("Next") : nullptr;
  if (next == nullptr) return nullptr;
  // Must exist before AddNextActions runs, which appends to it without a check.
  FNextActions = std::make_unique<TkwPDActionList>();
  std::unordered_set<const TkwPDBaseObject*> seen;
  AddNextActions(next, seen, 0);
  return FNextActions.get();
}

}  // namespace kw
