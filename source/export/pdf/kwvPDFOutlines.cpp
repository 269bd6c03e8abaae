// The outline tree built from the table-of-contents entries, and the page thumbnails.
#include <algorithm>
#include <vector>

#include "Strings.h"
#include "kwvConvUtils.h"
#include "kwvCustomPDFEngine.h"

namespace kw::writer {
namespace {

std::span<const std::uint8_t> Bytes(std::string_view text) noexcept {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::u16string_view Trimmed(std::u16string_view text) noexcept {
  while (!text.empty() && text.front() <= u' ') text.remove_prefix(1);
  while (!text.empty() && text.back() <= u' ') text.remove_suffix(1);
  return text;
}

// Straight-alpha pixels over white, three bytes a pixel, rows top to bottom.
std::vector<std::uint8_t> RGBRows(const Bitmap& bitmap) {
  std::vector<std::uint8_t> rows;
  rows.reserve(std::size_t(bitmap.GetWidth()) * std::size_t(bitmap.GetHeight()) * 3);
  for (int y = 0; y < bitmap.GetHeight(); ++y) {
    for (int x = 0; x < bitmap.GetWidth(); ++x) {
      const Argb pixel = bitmap.GetPixel(x, y);
      const unsigned alpha = AlphaOf(pixel);
      for (const std::uint8_t channel : {RedOf(pixel), GreenOf(pixel), BlueOf(pixel)}) {
        rows.push_back(std::uint8_t((channel * alpha + 255 * (255 - alpha) + 127) / 255));
      }
    }
  }
  return rows;
}

}  // namespace

// --- Outlines ---

void TkwCustomPDFEngine::WriteOutlines() {
  const std::vector<TkwTOCItem>& entries = GetTOCItemList();
  if (entries.empty() || FOutlines <= 0) return;
  // An entry's parent always comes before it, so children lists in index order keep the order of addition.
  // Everything is iterative: a flat list of thousands of entries or a deep chain needs no stack.
  const std::size_t count = entries.size();
  std::vector<std::vector<std::size_t>> children(count);
  std::vector<std::size_t> topLevel;
  for (std::size_t i = 0; i < count; ++i) {
    const int parent = entries[i].GetParentNode();
    if (parent >= 0 && std::size_t(parent) < i) {
      children[std::size_t(parent)].push_back(i);
    } else {
      topLevel.push_back(i);
    }
  }
  std::vector<int> objNo(count);
  for (std::size_t i = 0; i < count; ++i) objNo[i] = NextObjNo();

  const auto writeLevel = [&](const std::vector<std::size_t>& level, int parentObj, bool open) {
    for (std::size_t k = 0; k < level.size(); ++k) {
      const std::size_t i = level[k];
      const TkwTOCItem& entry = entries[i];
      const int o = objNo[i];
      std::string text = "/Title <" + TextStringToHex(entry.GetTitle(), o) + ">";
      const std::u16string_view url = Trimmed(entry.GetURL());
      const std::size_t page = std::size_t(entry.GetPageNumber());
      if (!url.empty()) {
        text += "/A <</S /URI /URI<" + BytesToHex(Bytes(EncryptString(UnicodeToUTF8(url), o))) + "> >>";
      } else if (page >= 1 && page <= GetPageList().size() && GetPageList()[page - 1]) {
        text += "/Dest [" + GetObjRef(GetPageList()[page - 1]->GetObjNo()) + " /XYZ " +
                FloatToPDFStr(PixelToPointX(entry.GetX())) + " " +
                FloatToPDFStr(PixelToPointY(int(page), entry.GetY())) + " null]";
      }
      text += "/Parent " + GetObjRef(parentObj);
      if (k > 0) text += "/Prev " + GetObjRef(objNo[level[k - 1]]);
      if (k + 1 < level.size()) text += "/Next " + GetObjRef(objNo[level[k + 1]]);
      const std::vector<std::size_t>& kids = children[i];
      if (!kids.empty()) {
        // Top-level entries open, deeper ones closed: the count is that of the direct children.
        text += "/First " + GetObjRef(objNo[kids.front()]) + "/Last " + GetObjRef(objNo[kids.back()]) +
                "/Count " + (open ? "" : "-") + std::to_string(kids.size());
      }
      WriteObjStr(text + kPDFCRLF, o, true);
    }
  };

  // The root counts every entry a reader shows at first: the top level and the children of its open entries.
  std::size_t visible = topLevel.size();
  for (const std::size_t i : topLevel) visible += children[i].size();
  WriteObjStr("/First " + GetObjRef(objNo[topLevel.front()]) + "/Last " + GetObjRef(objNo[topLevel.back()]) +
                  "/Count " + std::to_string(visible) + kPDFCRLF,
              FOutlines, true);
  writeLevel(topLevel, FOutlines, true);
  for (std::size_t i = 0; i < count; ++i) {
    if (!children[i].empty()) writeLevel(children[i], objNo[i], false);
  }
}

// --- Thumbnails ---

void TkwCustomPDFEngine::AddThumbnailImage(const TkwGraphic& graphic, int pageNo) {
  if (!IsDocumentStarted()) return;
  const int index = AddGraphicAsResource(graphic, GetPreferences().GetUseImagesAsResources());
  if (index >= 0) AddThumbnailImage(index, pageNo);
}

void TkwCustomPDFEngine::AddThumbnailImage(int index, int pageNo) {
  if (!IsDocumentStarted() || pageNo <= 0) return;
  const TkwGraphic* graphic = GetImageResource(index);
  if (!graphic || !graphic->GetBitmap() || graphic->GetBitmap()->IsEmpty()) return;
  auto& slot = FThumbnailList[pageNo];
  // A page already written keeps the thumbnail its page object names.
  if (slot && (GetPreferences().GetProcessAfterEachPage() || slot->GetObjNo() > 0)) return;
  auto item = std::make_unique<TkwPDFThumbnailItem>();
  item->SetOutputImageFormat(GetImageSettings().GetOutputImageFormat() == TkwOutputImageFormat::ifJPEG
                                 ? TkwOutputImageFormat::ifJPEG
                                 : TkwOutputImageFormat::ifBMP);
  item->SetImagePixelFormat(GetImageSettings().GetImagePixelFormat());
  item->SetJPEGQuality(GetImageSettings().GetJPEGQuality());
  item->SetIndexNo(index);
  KeepImagePixels(index);
  slot = std::move(item);
}

void TkwCustomPDFEngine::WriteThumbnails() {
  std::vector<int> written;
  for (const auto& [pageNo, item] : FThumbnailList) {
    if (!item || item->GetObjNo() <= 0) continue;  // its page was never written
    const int objNo = item->GetObjNo();
    if (std::find(written.begin(), written.end(), objNo) != written.end()) continue;
    written.push_back(objNo);
    const TkwGraphic* graphic = GetImageResource(item->GetIndexNo());
    const Bitmap* bitmap = graphic ? graphic->GetBitmap() : nullptr;
    if (!bitmap || bitmap->IsEmpty()) continue;  // written as null with the other missing objects
    const std::string entries = "/Width " + std::to_string(bitmap->GetWidth()) + "/Height " +
                                std::to_string(bitmap->GetHeight()) + "/ColorSpace /DeviceRGB /BitsPerComponent 8 ";
    // The JPEG encoder doubles a one-pixel-high picture, which the dictionary's height would then miss.
    if (item->GetOutputImageFormat() != TkwOutputImageFormat::ifJPEG || bitmap->GetHeight() < 2) {
      WriteStreamObj(objNo, entries, RGBRows(*bitmap));
      continue;
    }
    std::vector<std::uint8_t> data = BitmapToStream(*bitmap, true, item->GetJPEGQuality())->TakeData();
    EncryptStream(data, 0, objNo);
    WriteObjStr(entries + "/Length " + std::to_string(data.size()) + "/Filter /DCTDecode" + kPDFCRLF, objNo, false);
    WriteBytes(std::string("stream") + kPDFCRLF);
    WriteBytes({reinterpret_cast<const char*>(data.data()), data.size()});
    WriteBytes(std::string(kPDFCRLF) + "endstream" + kPDFCRLF + "endobj" + kPDFCRLF);
  }
}

}  // namespace kw::writer
