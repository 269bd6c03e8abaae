// kw_annottrace FILE: every output-device call that drawing each annotation's normal appearance makes
// (TkwPDAnnot::Display at 72 dpi), page by page in /Annots order, one line per call as kw_pdftrace writes
// them. The device draws each appearance form where a viewer puts it: the appearance, which Display starts
// at the device origin, is stretched onto the annotation's /Rect, so paths come out in page space (origin
// at the lower-left corner of the page box, y up) for comparing with a peer tool's trace of the page
// without its content (scripts/compare_annot_trace.py).
#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "kwvPDAnnot.h"
#include "kwvPDArray.h"
#include "kwvPDContentStream.h"
#include "kwvPDDictionary.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDForm.h"
#include "kwvPDMatrix.h"
#include "kwvPDPage.h"
#include "kwvPDRect.h"
#include "kwvPDState.h"
#include "pdf/content/RecordingDevice.h"

namespace {

class TPlacingDevice : public kw::test::TRecordingDevice {
 public:
  // The annotation's /Rect relative to the lower-left corner of the page box.
  void Place(double left, double bottom, double width, double height) {
    FLeft = left;
    FBottom = bottom;
    FWidth = width;
    FHeight = height;
  }

  // The appearance form is drawn with the placement after the CTM Display set; the forms it draws in turn
  // already have it in their state.
  void DrawFormXObject(kw::TkwPDState& state, kw::TkwPDForm& form) override {
    std::shared_ptr<kw::TkwPDState> nested = state.Copy();
    if (!FPlaced && state.GetPageWidth() > 0 && state.GetPageHeight() > 0) {
      FPlaced = true;
      const kw::TkwPDMatrix placement(FWidth / state.GetPageWidth(), 0, 0, FHeight / state.GetPageHeight(), FLeft,
                                      FBottom);
      nested->SetCTM(Product(state.GetCTM(), placement));
    }
    if (form.GetMatrix() != nullptr) nested->ConcatCTM(*form.GetMatrix());
    kw::TkwPDContentStream content(form.GetParentDoc(), &form, form.GetBaseObject());
    content.SetIsNestedCall(true);
    content.DispalyObject(*this, nested, form.GetResources());
  }

 private:
  static kw::TkwPDMatrix Product(const kw::TkwPDMatrix& a, const kw::TkwPDMatrix& b) {
    return kw::TkwPDMatrix(a.GetM11() * b.GetM11() + a.GetM12() * b.GetM21(),
                           a.GetM11() * b.GetM12() + a.GetM12() * b.GetM22(),
                           a.GetM21() * b.GetM11() + a.GetM22() * b.GetM21(),
                           a.GetM21() * b.GetM12() + a.GetM22() * b.GetM22(),
                           a.GetDx() * b.GetM11() + a.GetDy() * b.GetM21() + b.GetDx(),
                           a.GetDx() * b.GetM12() + a.GetDy() * b.GetM22() + b.GetDy());
  }

  double FLeft = 0;
  double FBottom = 0;
  double FWidth = 0;
  double FHeight = 0;
  bool FPlaced = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: kw_annottrace FILE\n");
    return 2;
  }
  kw::TkwPDFDocumentHandler doc;
  try {
    doc.LoadDocument(argv[1]);
    for (int number = 1; number <= doc.GetPageCount(); ++number) {
      std::printf("page %d\n", number);
      kw::TkwPDPage* page = doc.GetPage(number);
      kw::TkwPDRect* box = page->GetCropbox() != nullptr ? page->GetCropbox() : page->GetMediabox();
      auto* annots = dynamic_cast<kw::TkwPDArray*>(page->GetDictionary()->LookUp("Annots"));
      for (int i = 0; annots != nullptr && i < annots->GetLength(); ++i) {
        auto* dict = dynamic_cast<kw::TkwPDDictionary*>(annots->Get(i));
        auto* rect = dynamic_cast<kw::TkwPDArray*>(dict != nullptr ? dict->LookUp("Rect") : nullptr);
        if (rect == nullptr) continue;
        const kw::TkwPDRect r(rect);
        const double left = std::min(r.GetLeft(), r.GetRight());
        const double bottom = std::min(r.GetTop(), r.GetBottom());
        kw::TkwPDAnnot annot(&doc, page, dict);
        TPlacingDevice device;
        device.Place(left - (box != nullptr ? std::min(box->GetLeft(), box->GetRight()) : 0),
                     bottom - (box != nullptr ? std::min(box->GetTop(), box->GetBottom()) : 0),
                     std::max(r.GetLeft(), r.GetRight()) - left, std::max(r.GetTop(), r.GetBottom()) - bottom);
        try {
          annot.Display(device, 72, 72);
        } catch (const std::exception& e) {
          std::printf("error %s\n", e.what());
        }
        for (const std::string& line : device.GetLog()) std::printf("%s\n", line.c_str());
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kw_annottrace: %s\n", e.what());
    return 1;
  }
  return 0;
}
