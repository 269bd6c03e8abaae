#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "ModelTestUtil.h"
#include "kwvPDBaseDoc.h"
#include "kwvPDDictionary.h"
#include "kwvPDFBookmark.h"
#include "kwvPDPage.h"
#include "kwvPDRect.h"
#include "kwvStream.h"

namespace kw::test {

// Pages 3, 4 and 5 under node 2; the catalog's extra entries and further objects (6..) as given.
inline std::string ThreePages(std::string_view catalogExtra = {}, std::vector<std::string> more = {}) {
  std::vector<std::string> bodies = {"<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>", Page(2), Page(2),
                                     Page(2)};
  bodies.insert(bodies.end(), more.begin(), more.end());
  return BuildTree(bodies, catalogExtra);
}

inline TkwPDBaseObject* Object(TkwPDFDocumentHandler& doc, std::uint32_t number) {
  return doc.GetBaseDoc()->GetObject(number);
}

inline int PageNumber(TkwPDPage* page) { return page != nullptr ? page->GetPageNum() : 0; }

// Left, Top, Right, Bottom.
inline std::array<double, 4> Sides(const TkwPDRect* rect) {
  return {rect->GetLeft(), rect->GetTop(), rect->GetRight(), rect->GetBottom()};
}

// Every byte of a data stream from its start; "<nil>" for no stream.
inline std::string ReadAll(TkwStream* stream) {
  if (stream == nullptr) return "<nil>";
  stream->Reset();
  std::string out;
  TBytes chunk;
  while (true) {
    chunk.clear();
    const std::size_t got = stream->Read(chunk, 65536);
    if (got == 0) break;
    out.append(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
  }
  return out;
}

// A new indirect dictionary in the store, titled, wrapped as an outline item outside the outline.
struct TNewOutlineItem {
  TNewOutlineItem(TkwPDFDocumentHandler& doc, std::string_view title) {
    const std::uint32_t number = doc.NewObjectNumber();
    auto dict = std::make_unique<TkwPDDictionary>(number, 0, doc.GetBaseDoc());
    Dict = dict.get();
    doc.GetBaseDoc()->AddToCollection(std::move(dict));
    Item = std::make_unique<TkwPDFBookmark>(&doc, nullptr, Dict);
    Item->SetTitle(UTF8ToUnicode(title));
  }
  TkwPDDictionary* Dict;
  std::unique_ptr<TkwPDFBookmark> Item;
};

}  // namespace kw::test
