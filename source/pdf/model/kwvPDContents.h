#pragma once

#include <memory>
#include <vector>

#include "kwvPDElement.h"

namespace kw {

class TkwPDArray;
class TkwPDContentStream;
class TkwPDExportDevice;
class TkwPDRect;

// The wrapper of a page's /Contents: one content stream or an array of them, run in order as if they
// were one stream (graphics state and pending operands carry over). Owns one TkwPDContentStream per
// stream, made on first access, and the states they keep between runs. Not thread-safe.
class TkwPDContents : public TkwPDElement {
 public:
  TkwPDContents(TkwObject* parentDoc, TkwPDElement* parentElement, TkwPDBaseObject* baseObject);
  ~TkwPDContents() override;

  // Elements of an array that are streams; 1 for a single stream; 0 for anything else.
  int GetStreamCount() const;
  // nullptr when index is not below the count.
  TkwPDContentStream* GetStream(int index);
  // Adds the wrapper's stream object (which must be indirect) to /Contents: first (atFirst), at atIndex
  // (when not negative, whatever atFirst says; past the end it appends) or last. A single stream becomes
  // a new indirect array holding both, which the page's /Contents then names. The list takes the wrapper
  // at the matching place and the wrapper is answered; nullptr, and nothing changed, for a wrapper without
  // an indirect stream or a /Contents of another kind.
  TkwPDContentStream* AddStream(std::unique_ptr<TkwPDContentStream> stream, bool atFirst, int atIndex);
  // StartPage, the crop-box clip when cropBox is valid, every stream, EndPage (also when a stream's run
  // raises past it).
  void Display(TkwPDExportDevice& exportDev, double hDPI, double vDPI, int pageNum, int rotate,
               const TkwPDRect* box, const TkwPDRect* cropBox, bool renderAnnots);

 private:
  void BuildList();
  TkwPDContentStream* AddToArray(TkwPDArray& array, std::unique_ptr<TkwPDContentStream> stream, bool atFirst,
                                 int atIndex);
  TkwPDContentStream* ReplaceStreamByArray(std::unique_ptr<TkwPDContentStream> stream, bool atFirst, int atIndex);
  void RenderAnnots(TkwPDExportDevice& exportDev, double hDPI, double vDPI, const TkwPDRect* cropBox);

  std::unique_ptr<std::vector<std::unique_ptr<TkwPDContentStream>>> FContentStrmList;
};

}  // namespace kw
