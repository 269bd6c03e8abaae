// Page output of the PDF engine: each rendered page becomes a page object, its content stream with a
// separate length object, and the image objects buffered while the page was drawn.
#include "kwvCustomPDFEngine.h"

#include <algorithm>

namespace kw::writer {
namespace {

constexpr int kPagesObj = 2;
constexpr int kResourcesObj = 5;

std::unique_ptr<TkwPDFThumbnailItem> CopyThumbnail(const TkwPDFThumbnailItem& source) {
  auto copy = std::make_unique<TkwPDFThumbnailItem>();
  copy->SetOutputImageFormat(source.GetOutputImageFormat());
  copy->SetImagePixelFormat(source.GetImagePixelFormat());
  copy->SetJPEGQuality(source.GetJPEGQuality());
  copy->SetIndexNo(source.GetIndexNo());
  copy->SetObjNo(source.GetObjNo());
  return copy;
}

// A resolution that is not positive counts as the screen's, as the engine's own conversions take it; the
// content stream's scaling would otherwise be singular.
double Resolution(int value) noexcept { return value > 0 ? value : EngineScreenPPI(); }

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

double TkwCustomPDFEngine::PixelToPointX(double x) const noexcept {
  return x * FPixelToPointMultiplier * Resolution(GetInputXRes()) / EngineScreenPPI();
}

double TkwCustomPDFEngine::PixelToPointY(int pageNo, double y) const noexcept {
  const double scale = Resolution(GetInputYRes()) / EngineScreenPPI();
  const double point = y * FPixelToPointMultiplier * scale;
  if (pageNo <= 0 || std::size_t(pageNo) > FPageList.size()) return point;
  const TkwPageInfo* info = FPageList[std::size_t(pageNo - 1)].get();
  if (!info || info->GetHeight() == 0) return point;
  return info->GetHeight() * scale - point;
}

void TkwCustomPDFEngine::OpenGraphicsState() {
  FContentStream += "q\r\n";
  ++FGraphicsStateDepth;
}

void TkwCustomPDFEngine::CloseGraphicsStates(int depth) {
  // The page's own level stays open until the page ends.
  depth = std::max(depth, 1);
  for (; FGraphicsStateDepth > depth; --FGraphicsStateDepth) FContentStream += "Q\r\n";
}

void TkwCustomPDFEngine::BufferImageObject(std::string_view objectText, int objNo) {
  FImageXRefList.emplace_back(std::int64_t(FImageStream.size()), objNo);
  FImageStream += objectText;
}

void TkwCustomPDFEngine::ClearPageOutputLists() noexcept {
  FContentStream.clear();
  FImageStream.clear();
  FImageXRefList.clear();
  FAnnots.clear();
  FGraphicsStateDepth = 0;
  FThumbnailList.clear();
  FThumbnailReuseList.clear();
}

void TkwCustomPDFEngine::StartPageOutput() {
  TkwCustomPlainSheetEngine::StartPageOutput();
  FImageXRefList.clear();
  FImageStream.clear();
  FContentStream.clear();
  const double ppi = EngineScreenPPI();
  FContentStream = "q " + FloatToPDFStr(ppi / Resolution(GetInputXRes())) + " 0 0 " +
                   FloatToPDFStr(ppi / Resolution(GetInputYRes())) + " 0 0 cm\r\n";
  FGraphicsStateDepth = 1;
  ResetVectorState();

  // The stored size is in engine pixels whatever the measurement unit.
  const TkwPageItem* item = GetPageItem(GetCurrentPage() - 1);
  const TkwPageSettings& settings = item ? item->GetSettings() : GetPage();
  auto info = std::make_unique<TkwPageInfo>();
  info->SetObjNo(NextObjNo());
  info->SetWidth(settings.GetStoredWidth() * FPixelToPointMultiplier);
  info->SetHeight(settings.GetStoredHeight() * FPixelToPointMultiplier);
  const std::size_t index = std::size_t(std::max(GetCurrentPage(), 1) - 1);
  if (FPageList.size() <= index) FPageList.resize(index + 1);
  FPageList[index] = std::move(info);

  FContentsObjNo = NextObjNo();
  FAnnots.clear();
  FLengthObjNo = NextObjNo();
  DrawPageBackground();
}

void TkwCustomPDFEngine::NumberThumbnail() {
  const auto entry = FThumbnailList.find(GetCurrentPage());
  if (entry == FThumbnailList.end() || !entry->second) return;
  TkwPDFThumbnailItem& thumbnail = *entry->second;
  const int index = thumbnail.GetIndexNo();
  if (index < 0) {
    thumbnail.SetObjNo(NextObjNo());
    return;
  }
  if (FThumbnailReuseList.size() <= std::size_t(index)) FThumbnailReuseList.resize(std::size_t(index) + 1);
  auto& written = FThumbnailReuseList[std::size_t(index)];
  int objNo = 0;
  for (const auto& earlier : written) {
    if (earlier->IsEqual(thumbnail)) objNo = earlier->GetObjNo();
  }
  if (objNo == 0) {
    objNo = NextObjNo();
    thumbnail.SetObjNo(objNo);
    written.push_back(CopyThumbnail(thumbnail));
  } else {
    thumbnail.SetObjNo(objNo);
  }
}

void TkwCustomPDFEngine::EndPageOutput() {
  NumberThumbnail();
  const std::size_t index = std::size_t(std::max(GetCurrentPage(), 1) - 1);
  WriteObjStr(GetPageObjStr() + kPDFCRLF, FPageList[index]->GetObjNo(), true);
  WritePageContentStream();
  const std::int64_t start = GetOutputSize();
  for (const auto& [offset, objNo] : FImageXRefList) AddXRef(start + offset, objNo);
  if (!FImageStream.empty()) WriteBytes(FImageStream);
  FImageStream.clear();
  FImageXRefList.clear();
  TkwCustomPlainSheetEngine::EndPageOutput();
}

void TkwCustomPDFEngine::WritePageContentStream() {
  std::string dictionary = "/Length " + GetObjRef(FLengthObjNo);
  if (FCompression->GetEnabled()) dictionary += "/Filter /FlateDecode";
  WriteObjStr(dictionary + kPDFCRLF, FContentsObjNo, false);
  // Every level still open, the page's own included, is closed so that q and Q balance.
  FContentStream += kPDFCRLF;
  for (; FGraphicsStateDepth > 0; --FGraphicsStateDepth) FContentStream += "Q\r\n";
  WriteBytes(std::string("stream") + kPDFCRLF);
  MemoryStream packed;
  CompressStream({reinterpret_cast<const std::uint8_t*>(FContentStream.data()), FContentStream.size()}, packed,
                 FCompression->GetLevel(), FCompression->GetEnabled());
  std::vector<std::uint8_t> bytes = packed.TakeData();
  EncryptStream(bytes, 0, FContentsObjNo);
  WriteBytes({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  WriteBytes(std::string(kPDFCRLF) + "endstream" + kPDFCRLF + "endobj" + kPDFCRLF);
  WriteObjStr(std::to_string(bytes.size()), FLengthObjNo, true);
  FContentStream.clear();
}

std::string TkwCustomPDFEngine::GetPageObjStr() {
  const std::size_t index = std::size_t(std::max(GetCurrentPage(), 1) - 1);
  const TkwPageInfo* info = index < FPageList.size() ? FPageList[index].get() : nullptr;
  std::string text = "/Type/Page/Parent " + GetObjRef(kPagesObj);
  text += "/MediaBox [0 0 " + FloatToPDFStr(info ? info->GetWidth() : 0) + " " +
          FloatToPDFStr(info ? info->GetHeight() : 0) + "]";
  text += "/Resources " + GetObjRef(kResourcesObj) + "/Contents " + GetObjRef(FContentsObjNo);
  if (const std::string annots = Trimmed(FAnnots); !annots.empty()) text += "/Annots [" + annots + "]";
  // Without a transition and at the default duration a page is turned by the reader, not after a second.
  const TkwPresentationMode& mode = FViewerPreferences->GetPresentationMode();
  if (mode.GetTransitionEffect() != TkwTransitionEffect::teNone || mode.GetDuration() != TkwPresentationMode().GetDuration())
    text += TkwViewerPreferences::GetTransitionEffectAndDuration(mode.GetDuration(), mode.GetTransitionEffect());
  const auto thumbnail = FThumbnailList.find(GetCurrentPage());
  if (thumbnail != FThumbnailList.end() && thumbnail->second && thumbnail->second->GetObjNo() > 0) {
    text += "/Thumb " + GetObjRef(thumbnail->second->GetObjNo());
  }
  return text;
}

}  // namespace kw::writer
