#pragma once

#include <memory>
#include <string_view>

#include "kwvPDElement.h"
#include "kwvPDTypes.h"

namespace kw {

class TkwPDArray;
class TkwPDCatalog;
class TkwPDPage;
class TkwPDPageTree;
class TkwPDRect;

// An explicit destination: a page, a view kind and a view rectangle, read on request from a destination
// array ([page kind e2 .. e5]) or given to the constructor. A rectangle side whose element is missing or
// not a number reads 0; for FitR the sides follow the array order (Top receives e3, the lower y). Owns its
// rectangle, never the page (the page tree's) nor the array (the object store's). Raises nothing.
// Not thread-safe.
class TkwvPDFDestination : public TkwPDElement {
 public:
  // No array, no page, kind None, every side -1.
  TkwvPDFDestination();
  // Over a destination array; parentDoc is the document facade whose page tree names the page.
  TkwvPDFDestination(TkwObject* parentDoc, TkwPDElement* parentElement, TkwPDBaseObject* baseObject);
  // No array; the sides of rect are copied when it is given.
  TkwvPDFDestination(TkwObject* parentDoc, TkwPDPage* page, TkwPageDisplayOptions displayOption,
                     const TkwPDRect* rect);
  ~TkwvPDFDestination() override;

  // Element 0: an integer is a 0-based page index, anything else the page's reference. nullptr when the
  // page tree has no such page.
  TkwPDPage* GetPage();
  void SetPage(TkwPDPage* value) noexcept { FPage = value; }
  TkwPageDisplayOptions GetDisplayOptions();
  void SetDisplayOptions(TkwPageDisplayOptions value) noexcept { FDisplayOption = value; }
  TkwPDRect* GetRect();

 private:
  TkwPDArray* GetArray() const noexcept;

  TkwPDPage* FPage = nullptr;
  TkwPageDisplayOptions FDisplayOption = TkwPageDisplayOptions::None;
  std::unique_ptr<TkwPDRect> FRect;
  bool FIsRectSet = false;
};

// The view kind a destination name ("XYZ", "Fit", "FitH", ...) stands for; None for any other name.
[[nodiscard]] TkwPageDisplayOptions DisplayOptionFromName(std::string_view name) noexcept;

// Fills rect from elements 2 to 5 of a destination array for the view kind; kind None leaves it alone.
// With fitRBottomFirst a FitR array gives Bottom = e3 and Top = e5, otherwise Top = e3 and Bottom = e5.
void ReadDestinationRect(const TkwPDArray& dest, TkwPageDisplayOptions kind, bool fitRBottomFirst, TkwPDRect& rect);

// The page tree of the facade parentDoc; nullptr without one.
[[nodiscard]] TkwPDPageTree* PageTreeOf(TkwObject* parentDoc);

// The destination a name stands for: the catalog's /Dests entry of that key, else the last pair of the
// /Dests name tree (under /Names, searched at every depth) whose key has those bytes. A dictionary value
// gives its /D, any other value is the answer as it stands (an array is the destination). nullptr when the
// name is not found; hasNameTree tells whether the document has a /Dests dictionary or tree at all.
// Loops in the tree are taken once and its depth is bounded.
[[nodiscard]] TkwPDBaseObject* FindNamedDestination(TkwPDCatalog* catalog, std::string_view name,
                                                    bool& hasNameTree);

}  // namespace kw
