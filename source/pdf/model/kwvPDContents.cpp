#include "kwvPDContents.h"

#include "kwvPDArray.h"
#include "kwvPDContentStream.h"
#include "kwvPDExportDevice.h"
#include "kwvPDPage.h"
#include "kwvPDRect.h"
#include "kwvPDState.h"

namespace kw {

TkwPDContents::TkwPDContents(TkwObject* parentDoc, TkwPDElement* parentElement, TkwPDBaseObject* baseObject)
    : TkwPDElement(baseObject, parentDoc, parentElement) {}

TkwPDContents::~TkwPDContents() = default;

int TkwPDContents::GetStreamCount() const {
  const TkwPDBaseObject* contents = GetBaseObject();
  if (contents == nullptr) return 0;
  if (contents->IsStream()) return 1;
  const auto* array = dynamic_cast<const TkwPDArray*>(contents);
  if (array == nullptr) return 0;
  int count = 0;
  for (int i = 0; i < array->GetLength(); ++i) {
    const TkwPDBaseObject* item = array->Get(i);
    if (item != nullptr && item->IsStream()) ++count;
  }
  return count;
}

void TkwPDContents::BuildList() {
  FContentStrmList = std::make_unique<std::vector<std::unique_ptr<TkwPDContentStream>>>();
  TkwPDBaseObject* contents = GetBaseObject();
  if (contents != nullptr && contents->IsStream()) {
    FContentStrmList->push_back(std::make_unique<TkwPDContentStream>(GetParentDoc(), this, contents));
    return;
  }
  const auto* array = dynamic_cast<const TkwPDArray*>(contents);
  if (array == nullptr) return;
  for (int i = 0; i < array->GetLength(); ++i) {
    TkwPDBaseObject* item = array->Get(i);
    if (item != nullptr && item->IsStream())
      FContentStrmList->push_back(std::make_unique<TkwPDContentStream>(GetParentDoc(), this, item));
  }
}

TkwPDContentStream* TkwPDContents::GetStream(int index) {
  if (index < 0 || index >= GetStreamCount()) return nullptr;
  if (FContentStrmList == nullptr) BuildList();
  if (index >= static_cast<int>(FContentStrmList->size())) return nullptr;
  return (*FContentStrmList)[static_cast<std::size_t>(index)].get();
}

// Annotations are drawn by their own Display, not as part of the page.
void TkwPDContents::RenderAnnots(TkwPDExportDevice& exportDev, double hDPI, double vDPI, const TkwPDRect* cropBox) {
  if (auto* page = dynamic_cast<TkwPDPage*>(GetParentElement())) page->RenderAnnots(exportDev, hDPI, vDPI, cropBox);
}

void TkwPDContents::Display(TkwPDExportDevice& exportDev, double hDPI, double vDPI, int pageNum, int rotate,
                            const TkwPDRect* box, const TkwPDRect* cropBox, bool renderAnnots) {
  const int count = GetStreamCount();
  if (count < 1) {
    TkwPDState state(hDPI, vDPI, rotate, cropBox);
    exportDev.StartPage(pageNum, state);
    if (renderAnnots) RenderAnnots(exportDev, hDPI, vDPI, cropBox);
    exportDev.EndPage();
    return;
  }
  if (FContentStrmList == nullptr) BuildList();
  for (const auto& stream : *FContentStrmList) {
    stream->SetState(nullptr);
    stream->ClearArgs();
  }
  TkwPDContentStream* first = GetStream(0);
  first->SetState(std::make_shared<TkwPDState>(hDPI, vDPI, rotate, cropBox));
  exportDev.StartPage(pageNum, *first->GetState());
  struct TEndPage {
    TkwPDExportDevice& Device;
    ~TEndPage() { Device.EndPage(); }
  } const endPage{exportDev};
  if (cropBox != nullptr && cropBox->GetIsValid()) {
    TkwPDState& state = *first->GetState();
    state.MoveTo(cropBox->GetLeft(), cropBox->GetTop());
    state.LineTo(cropBox->GetRight(), cropBox->GetTop());
    state.LineTo(cropBox->GetRight(), cropBox->GetBottom());
    state.LineTo(cropBox->GetLeft(), cropBox->GetBottom());
    state.ClosePath();
    exportDev.Clip(state);
    state.ClearPath();
  }
  TkwPDContentStream* previous = nullptr;
  for (const auto& stream : *FContentStrmList) {
    if (previous != nullptr) {
      stream->SetState(previous->GetState()->Copy());
      previous->MovePendingOperands(*stream);
      stream->SetFontChanged(previous->GetFontChanged());
    }
    stream->Display(exportDev, hDPI, vDPI, pageNum, rotate, box, cropBox);
    previous = stream.get();
  }
  if (renderAnnots) RenderAnnots(exportDev, hDPI, vDPI, cropBox);
}

}  // namespace kw
