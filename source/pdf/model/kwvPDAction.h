#pragma once

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "kwvPDElement.h"

namespace kw {

class TkwPDArray;
class TkwPDDictionary;
class TkwPDFileSpec;
class TkwvPDFDestination;

enum class TkwPDActionType : std::uint8_t {
  actionNone, actionGoTo, actionGoToR, actionGoToE, actionLaunch, actionThread, actionURI, actionSound,
  actionMovie, actionHide, actionNamed, actionSubmitForm, actionResetForm, actionImportData, actionJavaScript,
  actionSetOCGState, actionRendition, actionTrans, actionGoTo3DView
};

class TkwPDAction;
using TkwPDActionList = std::vector<std::unique_ptr<TkwPDAction>>;

// An action dictionary: its type (/S), its destination (/D, explicit or named) and the actions of /Next.
// Owns the next actions, its destination and the file spec given to it; the dictionary belongs
// to the object store and the parent document (the facade) outlives the action. GetActionType raises
// ExBadPDFAction when /S is not a name. Not thread-safe.
class TkwPDAction : public TkwPDElement {
 public:
  TkwPDAction(TkwObject* parentDoc, TkwPDElement* parentElement, TkwPDBaseObject* baseObject);
  TkwPDAction(TkwObject* parentDoc, TkwPDElement* parentElement, TkwPDActionType actionType);
  TkwPDAction(TkwObject* parentDoc, TkwPDElement* parentElement, std::unique_ptr<TkwvPDFDestination> dest,
              TkwObject* destDoc);
  TkwPDAction(TkwObject* parentDoc, TkwPDElement* parentElement, TkwPDActionType actionType,
              std::unique_ptr<TkwPDFileSpec> fileSpec);
  ~TkwPDAction() override;

  // An unknown /S name answers actionNone and is looked at again on the next call.
  TkwPDActionType GetActionType();
  // Only kept: /S is not written.
  void SetActionType(TkwPDActionType value) noexcept { FActionType = value; }
  // /D read again on every call into one destination, made on the first call that finds a usable /D; a
  // name or string is first resolved as a named destination. For FitR, Bottom = e3 and Top = e5. Without
  // a dictionary, the destination given to the constructor.
  TkwvPDFDestination* GetDestination();
  // The actions of /Next in order (nested arrays flattened), each dictionary once; nullptr without /Next.
  // A /Next entry leading back to this action or to one it follows is left out, so chains end.
  TkwPDActionList* GetAllActions();
  // The action's /F is not read.
  TkwPDFileSpec* GetFileSpec() const noexcept { return nullptr; }
  TkwObject* GetDestDoc() const noexcept { return FDestDoc; }

 private:
  TkwPDDictionary* GetDictionary() const noexcept;
  void AddNextActions(TkwPDBaseObject* value, std::unordered_set<const TkwPDBaseObject*>& seen, int depth);
  bool IsInChain(const TkwPDBaseObject* dict) const;
  void ReadArrayDestination(const TkwPDArray& dest);

  TkwPDActionType FActionType = TkwPDActionType::actionNone;
  TkwObject* FDestDoc = nullptr;
  std::unique_ptr<TkwPDActionList> FNextActions;
  std::unique_ptr<TkwvPDFDestination> FViewDestination;
  std::unique_ptr<TkwPDFileSpec> FFileSpec;
};

}  // namespace kw
