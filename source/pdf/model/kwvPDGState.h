#pragma once

#include <string_view>

#include "Bitmap.h"
#include "Strings.h"
#include "kwvPDElement.h"

namespace kw {

class TkwPDDictionary;

// An extended graphics state of a resource dictionary, made and owned by the resource. Of its entries
// only the stroking and non-stroking alpha (each once found, kept within 0..1) and the blend mode are
// read; the dictionary belongs to the object store. Raises nothing. Not thread-safe.
class TkwPDGState : public TkwPDElement {
 public:
  TkwPDGState(TkwObject* parentDoc, TkwPDElement* parentElement, TkwPDBaseObject* baseObject, std::string_view tag);

  const AnsiString& GetTag() const noexcept { return FTag; }
  void SetTag(std::string_view value) { FTag = AnsiString(value); }
  // /CA and /ca; -1 while the entry is absent or no number.
  double GetStrokeAlpha();
  double GetNonStrokeAlpha();
  // /BM: a name, or an array whose first known name counts; false while absent or naming no known mode
  // (Compatible is Normal).
  bool GetBlendMode(BlendMode& mode) const;
  // Line width and cap are not applied from an ExtGState: both answer 0.
  double GetLineWidth() const noexcept { return 0; }
  int GetLineCapStyle() const noexcept { return 0; }

 private:
  double ReadAlpha(std::string_view key) const;

  AnsiString FTag;
  double FStrokeAlpha = -1;
  double FNonStrokeAlpha = -1;
};

}  // namespace kw
