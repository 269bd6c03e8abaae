#pragma once

#include <memory>
#include <vector>

#include "kwvPDElement.h"

namespace kw {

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
  // StartPage, the crop-box clip when cropBox is valid, every stream, EndPage (also when a stream's run
  // raises past it).
  void Display(TkwPDExportDevice& exportDev, double hDPI, double vDPI, int pageNum, int rotate,
               const TkwPDRect* box, const TkwPDRect* cropBox, bool renderAnnots);

 private:
  void BuildList();
  void RenderAnnots(TkwPDExportDevice& exportDev, double hDPI, double vDPI, const TkwPDRect* cropBox);

  std::unique_ptr<std::vector<std::unique_ptr<TkwPDContentStream>>> FContentStrmList;
};

}  // namespace kw
