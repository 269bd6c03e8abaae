#include "kwImageHandler.h"

#include <algorithm>
#include <cmath>

#include "Canvas.h"
#include "DrawingDevice.h"
#include "Exceptions.h"
#include "Graphics.h"
#include "GraphicsExceptions.h"
#include "ImageCodecs.h"
#include "JpegCodec.h"
#include "Numbers.h"
#include "PageRotation.h"
#include "RasterCanvas.h"
#include "Streams.h"
#include "TiffCodec.h"
#include "kwExceptions.h"
#include "kwUtils.h"
#include "kwvDocumentFramework.h"

namespace kw {

// The bytes of a TIFF file and the decoder reading them; the decoder keeps pointers into Bytes, so the two
// live and move together behind one pointer.
struct TkwTIFFSource {
  explicit TkwTIFFSource(std::vector<std::uint8_t> bytes) : Bytes(std::move(bytes)), Decoder(Bytes) {}
  std::vector<std::uint8_t> Bytes;
  TiffDecoder Decoder;
};

namespace {

constexpr const char* kMsgImageFileNotFound = "File Not found";
constexpr const char* kMsgImageFileOpen = "Unable to open file";

// A page size larger than any bitmap could be; keeps Round within range for absurd resolutions.
constexpr double kMaxPageExtent = 1 << 20;

int PageExtent(double value) noexcept {
  return int(std::clamp<std::int64_t>(Round(std::min(value, kMaxPageExtent)), 1, std::int64_t(kMaxPageExtent)));
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// TkwImagePage

TkwImagePage::TkwImagePage(TkwImageHandler& owner, std::unique_ptr<Bitmap> picture)
    : FDocument(owner), FPicture(std::move(picture)) {
  if (FPicture) SetPictureSize(FPicture->GetWidth(), FPicture->GetHeight());
}

TkwImagePage::~TkwImagePage() = default;

TkwPageSize TkwImagePage::GetPageSize() {
  const TkwMeasurementUnit unit = FDocument.GetMeasurementUnit();
  return {PointsToUnit(unit, FHeight * 0.75), PointsToUnit(unit, FWidth * 0.75)};
}

const Bitmap& TkwImagePage::GetBitmap() {
  if (!FPicture) {
    if (!FDocument.IsTIFF()) throw EImageError(kMsgInvalidImage);
    FPicture = FDocument.DecodeTIFFFrame(GetPageNumber() - 1);
  }
  return *FPicture;
}

void TkwImagePage::DrawPicture(DrawingDevice& device) {
  const Bitmap& picture = GetBitmap();
  const TPointF dest[3] = {{0, 0}, {double(FWidth), 0}, {0, double(FHeight)}};
  const TRectF src{0, 0, double(picture.GetWidth()), double(picture.GetHeight())};
  if (FJpeg != nullptr && device.DrawJpeg(*FJpeg, dest, src, 1)) return;
  device.DrawImage(picture, dest, src, 1);
}

void TkwImagePage::Draw(Canvas& canvas, int width, int height, int, int, int rotation) {
  DrawRotatedAndFitted(canvas, width, height, rotation, FWidth, FHeight,
                       [this](DrawingDevice& device) { DrawPicture(device); });
}

// ---------------------------------------------------------------------------------------------------------
// TkwImageHandler

TkwImageHandler::TkwImageHandler() = default;

TkwImageHandler::~TkwImageHandler() {
  // Pages go before the TIFF source they may still decode from.
  FPageCollection.clear();
  FTIFFImage.reset();
}

TkwPage* TkwImageHandler::GetPage(int index) {
  if (const auto it = FPageCollection.find(index); it != FPageCollection.end()) return it->second.get();
  if (!FTIFFImage || index < 1 || index > FPageCount) return nullptr;
  try {
    return &RequirePage(index);
  } catch (const EImageError&) {
    return nullptr;  // a frame whose directory is unreadable has no page
  }
}

TkwImagePage& TkwImageHandler::RequirePage(int number) {
  if (const auto it = FPageCollection.find(number); it != FPageCollection.end()) return *it->second;
  if (!FTIFFImage || number < 1 || number > FPageCount) throw EListError(kMsgKeyNotFound);
  const TiffFrameInfo info = FTIFFImage->Decoder.GetFrameInfo(number - 1);
  auto page = std::make_unique<TkwImagePage>(*this, nullptr);
  // Fax files store fewer rows per inch than columns; the height is scaled so the page keeps the picture's
  // proportions. Frames with square pixels keep their pixel size.
  page->SetPictureSize(info.Width, PageExtent(info.Height * info.DpiX / info.DpiY));
  page->SetPageNumber(number);
  TkwImagePage& result = *page;
  FPageCollection[number] = std::move(page);
  return result;
}

std::unique_ptr<Bitmap> TkwImageHandler::DecodeTIFFFrame(int index) {
  return std::make_unique<Bitmap>(FTIFFImage->Decoder.DecodeFrame(index));
}

void TkwImageHandler::MakeTIFFPages() {
  if (!FTIFFImage) return;
  for (int number = 1; number <= FPageCount; ++number) static_cast<void>(RequirePage(number));
}

void TkwImageHandler::LoadFromFile(const UnicodeString& fileName, const UnicodeString&) {
  const std::string path = UnicodeToUTF8(fileName);
  if (!FileExists(path)) throw ExFileNotFound(kMsgImageFileNotFound);
  std::unique_ptr<Stream> stream;
  try {
    stream = std::make_unique<FileStream>(path, FileMode::OpenRead);
  } catch (const EFOpenError&) {
    throw ExFileOpenError(kMsgImageFileOpen);
  }
  LoadFromStream(stream.release(), u"", true);
  FFileName = fileName;
  FInputFilePath = fileName;
}

void TkwImageHandler::LoadFromStream(Stream* stream, const UnicodeString&, bool freeStream) {
  // A stream handed over is ours from here on, also when decoding fails; the one already held is freed by
  // the base when replaced.
  std::unique_ptr<Stream> handedOver(freeStream && stream != GetSourceStream() ? stream : nullptr);
  if (stream == nullptr) throw ExInvalidStream();
  const bool tiff = TkwBrevoFramework::PredictFormat(stream) == u".tiff";
  stream->SetPosition(0);
  std::vector<std::uint8_t> bytes = stream->ReadRemaining();
  if (tiff) {
    auto source = std::make_unique<TkwTIFFSource>(std::move(bytes));
    const int frames = source->Decoder.GetFrameCount();
    // A frame too large to decode fails the load, as an oversized image of another format does; a frame whose
    // directory cannot be read only loses its page.
    for (int i = 0; i < frames; ++i) {
      try {
        static_cast<void>(source->Decoder.GetFrameInfo(i));
      } catch (const EImageTooLarge&) {
        throw;
      } catch (const EImageError&) {
      }
    }
    ReplaceContent({}, frames, std::move(source));
  } else {
    // A damaged JPEG file shows as far as its data goes, as viewers show it.
    bool damaged = false;
    Bitmap picture =
        DetectImageFormat(bytes) == ImageFormat::Jpeg ? DecodeDamagedJpeg(bytes, damaged) : DecodeImage(bytes);
    TPageMap pages;
    pages[1] = std::make_unique<TkwImagePage>(*this, std::make_unique<Bitmap>(std::move(picture)));
    pages[1]->SetPageNumber(1);
    // A JPEG file keeps its data beside its pixels: written to PDF, the picture keeps its bytes. Damaged
    // data is written as the pixels shown, which other readers would make out otherwise.
    if (const std::optional<JpegInfo> info = ReadJpegInfo(bytes);
        !damaged && info && IsKeepableJpeg(*info) && info->Width == pages[1]->GetPicture()->GetWidth() &&
        info->Height == pages[1]->GetPicture()->GetHeight())
      pages[1]->SetJpegData(std::make_shared<const JpegPicture>(JpegPicture{std::move(bytes), *info}));
    ReplaceContent(std::move(pages));
  }
  handedOver.release();
  SetSourceStream(stream, freeStream);
}

void TkwImageHandler::ReplaceContent(TPageMap pages) {
  const int count = int(pages.size());
  ReplaceContent(std::move(pages), count, nullptr);
}

void TkwImageHandler::ReplaceContent(TPageMap pages, int pageCount, std::unique_ptr<TkwTIFFSource> tiff) {
  FPageCollection.swap(pages);
  pages.clear();
  FTIFFImage = std::move(tiff);
  FPageCount = pageCount;
  SetIsLoaded(true);
}

void TkwImageHandler::Assign(TkwBaseDocument& sourceDocument, const UnicodeString& pageRange) {
  const auto* params = dynamic_cast<const TkwImageEncoderParams*>(GetEncoderParams());
  const int xResolution = params ? params->GetXResolution() : 96;
  const int yResolution = params ? params->GetYResolution() : 96;
  const TkwPageRange numbers = ParsePageRange(pageRange, sourceDocument.GetPageCount());
  // Unrequested TIFF frames get their pages first, so appended pages cannot take their numbers.
  MakeTIFFPages();
  for (const int n : numbers) {
    DoBeginAssignPage(n);
    auto* page = dynamic_cast<TkwBasePage*>(sourceDocument.GetPage(n));
    if (page == nullptr) throw ExInvalidPageError();
    // Sizes come in the source's unit; the bitmap is sized from points.
    const TkwPageSize size = page->GetPageSize();
    const TkwMeasurementUnit unit = sourceDocument.GetMeasurementUnit();
    const double heightPt = double(ConvertUnit(unit, TkwMeasurementUnit::muPoints, size.Height));
    const double widthPt = double(ConvertUnit(unit, TkwMeasurementUnit::muPoints, size.Width));
    const int height = PageExtent(yResolution / 72.0 * heightPt);
    const int width = PageExtent(xResolution / 72.0 * widthPt);
    Bitmap bitmap(width, height, PixelFormat::PArgb32);
    {
      Graphics(bitmap).Clear(MakeArgb(255, 255, 255, 255));
      Canvas canvas(std::make_unique<RasterCanvasBackend>(bitmap));
      page->Draw(canvas, width, height, 72, 72, 0);
    }
    auto picture = std::make_unique<Bitmap>(bitmap.ConvertTo(PixelFormat::Rgb24));
    picture->SetResolution(xResolution, yResolution);
    const int number = int(FPageCollection.size()) + 1;
    auto stored = std::make_unique<TkwImagePage>(*this, std::move(picture));
    stored->SetPageNumber(number);
    FPageCollection[number] = std::move(stored);
    FPageCount = number;
    DoEndAssignPage(n, number);
  }
}

void TkwImageHandler::WriteOutput(TkwOutputItem outputItem, int pageNumber,
                                  const std::function<void(Stream&)>& encode) {
  DoNeedOutput(outputItem, pageNumber, FPageCount);
  // Encoding into memory first leaves no half-written file behind when the encoder fails.
  MemoryStream encoded;
  encode(encoded);
  if (GetStreamOutput()) {
    if (GetOutStream() == nullptr) throw ExInvalidStream();
    encoded.SaveToStream(*GetOutStream());
  } else {
    encoded.SaveToFile(UnicodeToUTF8(GetOutFilePath()));
  }
}

void TkwImageHandler::RequireSomePage() const {
  // A fresh document counts one page it does not hold.
  if (FPageCount < 1 || (FTIFFImage == nullptr && FPageCollection.empty())) throw ExNoPageToWrite();
}

void TkwImageHandler::SavePages(const std::function<void(const Bitmap&, Stream&)>& encode) {
  RequireSomePage();
  const TkwOutputItem item = FPageCount == 1 ? TkwOutputItem::oiDocument : TkwOutputItem::oiPage;
  for (int i = 1; i <= FPageCount; ++i) {
    TkwImagePage& page = RequirePage(i);
    WriteOutput(item, i, [&](Stream& stream) { encode(page.GetBitmap(), stream); });
  }
}

const Bitmap& PrepareForOutput(const Bitmap& bitmap, bool flattenAlpha, Bitmap& scratch) {
  const PixelFormat format = bitmap.GetFormat();
  const bool hasAlphaChannel = format == PixelFormat::Argb32 || format == PixelFormat::PArgb32;
  bool transparent = false;
  if (hasAlphaChannel || IsIndexed(format)) {
    for (int y = 0; y < bitmap.GetHeight() && !transparent; ++y)
      for (int x = 0; x < bitmap.GetWidth(); ++x)
        if (AlphaOf(bitmap.GetPixel(x, y)) != 255) {
          transparent = true;
          break;
        }
  }
  if (transparent && flattenAlpha) {
    scratch = Bitmap(bitmap.GetWidth(), bitmap.GetHeight(), PixelFormat::PArgb32);
    scratch.SetResolution(bitmap.GetDpiX(), bitmap.GetDpiY());
    {
      Graphics graphics(scratch);
      graphics.Clear(MakeArgb(255, 255, 255, 255));
      const double w = bitmap.GetWidth(), h = bitmap.GetHeight();
      graphics.DrawImage(bitmap, TRectF{0, 0, w, h}, TRectF{0, 0, w, h});
    }
    scratch = scratch.ConvertTo(PixelFormat::Rgb24);
    return scratch;
  }
  if (hasAlphaChannel && !transparent) {
    scratch = bitmap.ConvertTo(PixelFormat::Rgb24);
    return scratch;
  }
  return bitmap;
}

}  // namespace kw
