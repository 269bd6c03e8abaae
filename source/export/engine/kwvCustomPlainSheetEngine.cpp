#include "kwvCustomPlainSheetEngine.h"

namespace kw::writer {

TkwCustomPlainSheetEngine::TkwCustomPlainSheetEngine(TObject* owner) : TkwCustomDocumentEngine(owner) {
  InitPreferences();
}

std::unique_ptr<TkwPreferences> TkwCustomPlainSheetEngine::CreatePreferences() const {
  return std::make_unique<TkwPlainSheetPreferences>();
}

void TkwCustomPlainSheetEngine::BeginDoc() {
  if (!IsDocumentStarted()) FTOCItemList.clear();
  TkwCustomDocumentEngine::BeginDoc();
}

void TkwCustomPlainSheetEngine::EndDoc() {
  // The entries go with the document, also when ending it fails.
  struct TClearWhenEnded {
    TkwCustomPlainSheetEngine& Engine;
    ~TClearWhenEnded() {
      if (!Engine.IsDocumentStarted()) Engine.FTOCItemList.clear();
    }
  } clearWhenEnded{*this};
  TkwCustomDocumentEngine::EndDoc();
}

int TkwCustomPlainSheetEngine::AddTOCItem(const WideString& title, int parentNode, int pageNumber,
                                          double top) {
  if (!IsDocumentStarted() || !IsParentValid(parentNode) || pageNumber <= 0 || pageNumber > GetPageCount()) {
    return -1;
  }
  TkwTOCItem item;
  item.SetTitle(title);
  item.SetParentNode(parentNode);
  item.SetPageNumber(pageNumber);
  // Writers read engine pixels.
  item.SetY(YToNative(top));
  FTOCItemList.push_back(std::move(item));
  return int(FTOCItemList.size()) - 1;
}

int TkwCustomPlainSheetEngine::AddTOCItem(const WideString& title, int parentNode, const UnicodeString& url) {
  if (!IsDocumentStarted() || !IsParentValid(parentNode)) return -1;
  TkwTOCItem item;
  item.SetTitle(title);
  item.SetParentNode(parentNode);
  item.SetURL(url);
  FTOCItemList.push_back(std::move(item));
  return int(FTOCItemList.size()) - 1;
}

}  // namespace kw::writer
