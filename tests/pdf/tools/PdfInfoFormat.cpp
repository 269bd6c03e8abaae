#include "PdfInfoFormat.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "kwExceptions.h"
#include "kwvPDArray.h"
#include "kwvPDDictionary.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDPage.h"
#include "kwvPDRect.h"

namespace kw {
namespace {

struct TBox {
  double X1 = 0, Y1 = 0, X2 = 612, Y2 = 792;
};

TBox Ordered(const TkwPDRect& rect) {
  return {std::min(rect.GetLeft(), rect.GetRight()), std::min(rect.GetTop(), rect.GetBottom()),
          std::max(rect.GetLeft(), rect.GetRight()), std::max(rect.GetTop(), rect.GetBottom())};
}

// A box getter's rectangle; nothing for a missing box or one the page reports as bad.
template <typename Getter>
std::optional<TBox> Read(Getter getter) {
  try {
    if (const TkwPDRect* rect = getter()) return Ordered(*rect);
  } catch (const ExBadPDFPage&) {
  }
  return std::nullopt;
}

TBox ClipTo(TBox box, const TBox& media) {
  const auto clamp = [](double v, double lo, double hi) { return std::min(std::max(v, lo), hi); };
  box.X1 = clamp(box.X1, media.X1, media.X2);
  box.X2 = clamp(box.X2, media.X1, media.X2);
  box.Y1 = clamp(box.Y1, media.Y1, media.Y2);
  box.Y2 = clamp(box.Y2, media.Y1, media.Y2);
  return box;
}

std::string BoxLine(int page, const char* name, const TBox& box) {
  char text[160];
  std::snprintf(text, sizeof text, "Page %4d %-11s%8.2f %8.2f %8.2f %8.2f", page, name, box.X1, box.Y1, box.X2, box.Y2);
  return text;
}

int Normalised(int rotate) {
  if (rotate % 90 != 0) return 0;
  rotate %= 360;
  return rotate < 0 ? rotate + 360 : rotate;
}

}  // namespace

std::vector<std::string> PdfInfoPageLines(TkwPDFDocumentHandler& doc, int first, int last) {
  std::vector<std::string> sizes, boxes;
  char pages[64];
  std::snprintf(pages, sizeof pages, "Pages:           %d", doc.GetPageCount());
  for (int n = first; n <= last; ++n) {
    TkwPDPage* page = doc.GetPage(n);
    if (page == nullptr) continue;
    const TBox media = Read([&] { return page->GetMediabox(); }).value_or(TBox{});
    const TBox crop = ClipTo(Read([&] { return page->GetCropbox(); }).value_or(media), media);
    TkwPDDictionary* dict = page->GetDictionary();
    // Bleed, trim and art boxes: the page's own entry only.
    const auto own = [&](const char* key) {
      auto* array = dynamic_cast<TkwPDArray*>(dict->LookUp(key));
      return array != nullptr ? ClipTo(Ordered(TkwPDRect(array)), media) : crop;
    };
    char text[96];
    std::snprintf(text, sizeof text, "Page %4d size:  %g x %g pts", n, crop.X2 - crop.X1, crop.Y2 - crop.Y1);
    sizes.emplace_back(text);
    std::snprintf(text, sizeof text, "Page %4d rot:   %d", n, Normalised(page->GetRotate()));
    sizes.emplace_back(text);
    boxes.push_back(BoxLine(n, "MediaBox:", media));
    boxes.push_back(BoxLine(n, "CropBox:", crop));
    boxes.push_back(BoxLine(n, "BleedBox:", own("BleedBox")));
    boxes.push_back(BoxLine(n, "TrimBox:", own("TrimBox")));
    boxes.push_back(BoxLine(n, "ArtBox:", own("ArtBox")));
  }
  std::vector<std::string> lines{pages};
  lines.insert(lines.end(), sizes.begin(), sizes.end());
  lines.insert(lines.end(), boxes.begin(), boxes.end());
  return lines;
}

}  // namespace kw
