// The engine's drawing calls: text, shapes and images become items on the current page or band, and the
// image-resource store that image items refer to.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_set>

#include "BmpCodec.h"
#include "ImageCodecs.h"
#include "Numbers.h"
#include "kwvCustomWriterHelper.h"

namespace kw::writer {

// --- TkwGraphic -----------------------------------------------------------------------------------------

TkwGraphic::TkwGraphic(Bitmap bitmap) : FBitmap(std::make_shared<const Bitmap>(std::move(bitmap))) {}

TkwGraphic::TkwGraphic(std::vector<std::uint8_t> encoded) : FEncoded(std::move(encoded)) {}

bool TkwGraphic::IsJPEG() const noexcept { return DetectImageFormat(FEncoded) == ImageFormat::Jpeg; }

bool TkwGraphic::IsBitmap() const noexcept {
  return FEncoded.empty() ? FBitmap != nullptr : DetectImageFormat(FEncoded) == ImageFormat::Bmp;
}

TkwGraphic TkwGraphic::Decoded() const {
  if (FBitmap) return *this;
  TkwGraphic copy = *this;
  try {
    copy.FBitmap = std::make_shared<const Bitmap>(DecodeImage(std::span<const std::uint8_t>(FEncoded)));
  } catch (const std::exception&) {
    throw EUnsupportedGraphics();
  }
  if (copy.FBitmap->IsEmpty()) throw EUnsupportedGraphics();
  return copy;
}

void TkwGraphic::SaveToStream(Stream& stream) const {
  if (!FEncoded.empty()) {
    stream.Write(FEncoded.data(), FEncoded.size());
  } else if (FBitmap) {
    EncodeBmp(*FBitmap, stream);
  }
}

// --- Item routing ---------------------------------------------------------------------------------------

void TkwCustomDocumentEngine::AddItem(std::shared_ptr<TkwDocumentItem> item) {
  const bool text = dynamic_cast<TkwTextItem*>(item.get()) && !dynamic_cast<TkwTextBoxItem*>(item.get());
  TkwSharedItems* list = FSortTextItems && text ? FCurrentTextItemList : FCurrentDocumentItemList;
  if (list) list->push_back(std::move(item));
}

// --- Text -----------------------------------------------------------------------------------------------

std::shared_ptr<TkwTextItem> TkwCustomDocumentEngine::NewTextItem(double x, double y, const WideString& text) {
  if (!FIsDocumentStarted || !FCapabilities.Contains(TkwCapabilityKind::ckText) ||
      !FItemsToRender.Contains(TkwItemsToRenderKind::irText)) {
    return nullptr;
  }
  x = XToNative(x) + FBandRect.Left;
  y = YToNative(y) + FBandRect.Top;
  if (!IsPointInBand(x, y)) return nullptr;
  auto item = std::make_shared<TkwTextItem>();
  item->SetX(x);
  item->SetY(y);
  item->GetLines().Add(text);
  item->SetFont(FFont);
  item->SetBrush(TextBrush());
  item->SetRotationAngle(FTextRotationAngle);
  item->SetAlignment(FTextAlignment);
  item->SetTextEffects(FTextEffects);
  return item;
}

void TkwCustomDocumentEngine::TextOut(double x, double y, const WideString& text) {
  FNoSorting = false;
  auto item = NewTextItem(x, y, text);
  if (!item) return;
  item->SetBiDiMode(FBiDiMode);
  AddItem(std::move(item));
}

void TkwCustomDocumentEngine::TextRect(const TkwRect& rect, double x, double y, const WideString& text) {
  FNoSorting = false;
  auto item = NewTextItem(x, y, text);
  if (!item) return;
  item->SetIsClipRect(true);
  item->SetClipRect(RectToNative(rect));
  AddItem(std::move(item));
}

void TkwCustomDocumentEngine::TextOutV(double x, double y, const WideString& text, bool topDown) {
  FNoSorting = false;
  const double h = TextHeight(text);
  const double angle = FTextRotationAngle * std::numbers::pi / 180.0;
  const double dy = h * std::cos(angle);
  const double dx = h * std::sin(angle);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A surrogate pair is one character.
    const std::size_t n = (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size()) ? 2 : 1;
    TextOut(x, y, text.substr(i, n));
    i += n - 1;
    if (topDown) {
      y += dy;
      x += dx;
    } else {
      y -= dy;
      x -= dx;
    }
  }
}

double TkwCustomDocumentEngine::TextWidth(const WideString& text) const {
  if (text.empty()) return 0;
  return GetTextExtent(text, FFont).cx / XToNative(1);
}

double TkwCustomDocumentEngine::TextHeight(const WideString& text) const {
  return GetTextExtent(text, FFont).cy / YToNative(1);
}

// --- Shapes ---------------------------------------------------------------------------------------------

void TkwCustomDocumentEngine::AddShape(TkwShapeType type, bool isFill, std::span<TkwPoint> points,
                                      std::size_t converted) {
  if (!FIsDocumentStarted || !FCapabilities.Contains(TkwCapabilityKind::ckShape) ||
      !FItemsToRender.Contains(TkwItemsToRenderKind::irShape)) {
    return;
  }
  PointsToNative(points.first(std::min(converted, points.size())));
  auto item = std::make_shared<TkwShapeItem>(isFill, type);
  item->SetPoints(points);
  item->SetPen(FPen);
  if (isFill) item->SetBrush(FBrush);
  item->SetLineArtSettings(FLineArtSettings);
  AddItem(std::move(item));
}

void TkwCustomDocumentEngine::Line(double x1, double y1, double x2, double y2) {
  TkwPoint points[] = {{x1, y1}, {x2, y2}};
  AddShape(TkwShapeType::stLine, false, points, 2);
}

void TkwCustomDocumentEngine::Rectangle(double x1, double y1, double x2, double y2, bool isFill) {
  TkwPoint points[] = {{x1, y1}, {x2, y2}};
  AddShape(TkwShapeType::stRectangle, isFill, points, 2);
}

void TkwCustomDocumentEngine::RoundRect(double x1, double y1, double x2, double y2, double x3, double y3,
                                        bool isFill) {
  TkwPoint points[] = {{x1, y1}, {x2, y2}, {XToNative(x3), YToNative(y3)}};
  AddShape(TkwShapeType::stRoundRect, isFill, points, 2);
}

void TkwCustomDocumentEngine::Ellipse(double x1, double y1, double x2, double y2, bool isFill) {
  TkwPoint points[] = {{x1, y1}, {x2, y2}};
  AddShape(TkwShapeType::stEllipse, isFill, points, 2);
}

void TkwCustomDocumentEngine::Polygon(std::span<const TkwPoint> points, bool isFill) {
  TkwPoints copy(points.begin(), points.end());
  AddShape(TkwShapeType::stPolygon, isFill, copy, copy.size());
}

void TkwCustomDocumentEngine::PolyLine(std::span<const TkwPoint> points) {
  TkwPoints copy(points.begin(), points.end());
  AddShape(TkwShapeType::stPolyLine, false, copy, copy.size());
}

void TkwCustomDocumentEngine::Arc(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                                  double y4) {
  TkwPoint points[] = {{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}};
  AddShape(TkwShapeType::stArc, false, points, 4);
}

void TkwCustomDocumentEngine::Pie(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                                  double y4, bool isFill) {
  TkwPoint points[] = {{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}};
  AddShape(TkwShapeType::stPie, isFill, points, 4);
}

void TkwCustomDocumentEngine::Chord(double x1, double y1, double x2, double y2, double x3, double y3,
                                    double x4, double y4, bool isFill) {
  TkwPoint points[] = {{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}};
  AddShape(TkwShapeType::stChord, isFill, points, 4);
}

void TkwCustomDocumentEngine::PolyBezier(std::span<const TkwPoint> points) {
  TkwPoints copy(points.begin(), points.end());
  AddShape(TkwShapeType::stPolyBezier, false, copy, copy.size());
}

// --- Images ---------------------------------------------------------------------------------------------

namespace {

bool MayDrawImages(bool started, TkwCapabilities capabilities, TkwItemsToRender items) noexcept {
  return started && capabilities.Contains(TkwCapabilityKind::ckImage) &&
         items.Contains(TkwItemsToRenderKind::irImage);
}

}  // namespace

void TkwCustomDocumentEngine::DrawImage(double x, double y, const TkwGraphic& graphic) {
  if (!MayDrawImages(FIsDocumentStarted, FCapabilities, FItemsToRender)) return;
  x = XToNative(x);
  y = YToNative(y);
  const int index = AddGraphicAsResource(graphic, FPreferences->GetUseImagesAsResources());
  const TkwGraphic* resource = GetImageResource(index);
  if (!resource) return;
  // An input resolution that is not set counts as the screen's.
  const double ppi = EngineScreenPPI();
  const double xRes = FInputXRes > 0 ? FInputXRes : ppi;
  const double yRes = FInputYRes > 0 ? FInputYRes : ppi;
  PlaceImage({x, y, x + resource->GetWidth() * ppi / xRes, y + resource->GetHeight() * ppi / yRes}, index);
}

void TkwCustomDocumentEngine::DrawImage(const TkwRect& imageRect, const TkwGraphic& graphic) {
  if (!MayDrawImages(FIsDocumentStarted, FCapabilities, FItemsToRender)) return;
  const TkwRect rect = RectToNative(imageRect);
  PlaceImage(rect, AddGraphicAsResource(graphic, FPreferences->GetUseImagesAsResources()));
}

void TkwCustomDocumentEngine::DrawImage(const TkwRect& imageRect, int index) {
  if (!MayDrawImages(FIsDocumentStarted, FCapabilities, FItemsToRender)) return;
  PlaceImage(RectToNative(imageRect), index);
}

int TkwCustomDocumentEngine::AddGraphicAsResource(const TkwGraphic& graphic, bool useAsResource) {
  if (!FIsDocumentStarted || !FCapabilities.Contains(TkwCapabilityKind::ckImage)) return -1;
  FPreferences->SetUseImagesAsResources(useAsResource);
  std::unique_ptr<TkwGraphic> copy;
  try {
    copy = std::make_unique<TkwGraphic>(graphic.Decoded());
  } catch (const EUnsupportedGraphics&) {
    ReportError<EUnsupportedGraphics>();
    return -1;
  }
  return AddGraphicResource(std::move(copy));
}

void TkwCustomDocumentEngine::DrawJPEGDirect(const TkwRect& rect, int imagePixelWidth, int imagePixelHeight,
                                             Stream& stream) {
  if (!MayDrawImages(FIsDocumentStarted, FCapabilities, FItemsToRender)) return;
  auto item = std::make_shared<TkwImageStream>(RectToNative(rect));
  stream.SetPosition(0);
  item->SetIndexNo(AddStreamResource(stream));
  stream.SetPosition(0);
  item->GetStream().CopyFrom(stream, 0);
  item->SetImageWidth(imagePixelWidth);
  item->SetImageHeight(imagePixelHeight);
  item->SetSettings(FImageSettings);
  AddItem(std::move(item));
}

void TkwCustomDocumentEngine::DrawGraphicAsStream(const TkwRect& rect, const TkwGraphic& graphic) {
  if (!MayDrawImages(FIsDocumentStarted, FCapabilities, FItemsToRender)) return;
  if (!graphic.IsJPEG()) {
    // Only JPEG data passes through as a stream; other pictures become bitmaps.
    DrawImage(rect, graphic);
    return;
  }
  TkwGraphic decoded;
  try {
    decoded = graphic.Decoded();
  } catch (const EUnsupportedGraphics&) {
    return ReportError<EUnsupportedGraphics>();
  }
  auto item = std::make_shared<TkwImageStream>(RectToNative(rect));
  graphic.SaveToStream(item->GetStream());
  item->SetImageWidth(decoded.GetWidth());
  item->SetImageHeight(decoded.GetHeight());
  item->SetSettings(FImageSettings);
  item->SetIndexNo(AddStreamResource(item->GetStream()));
  AddItem(std::move(item));
}

void TkwCustomDocumentEngine::PlaceImage(TkwRect rect, int index) {
  rect.Left += FBandRect.Left;
  rect.Right += FBandRect.Left;
  rect.Top += FBandRect.Top;
  rect.Bottom += FBandRect.Top;
  const TkwGraphic* resource = GetImageResource(index);
  if (!resource || !IsPointInBand(rect.Left, rect.Top)) return;

  auto item = std::make_shared<TkwImageItem>(rect);
  item->SetSettings(FImageSettings);
  const double w = resource->GetWidth();
  const double h = resource->GetHeight();
  const TkwRect& display = item->GetDisplayRect();
  const double e = display.Right - display.Left;
  const double f = display.Bottom - display.Top;
  const TkwImageSettings& settings = FImageSettings;
  if (settings.GetAutoSize()) {
    // A source resolution that is not positive means the picture's pixels are engine pixels.
    const int dpi = settings.GetSourceDPI();
    const double scale = dpi > 0 ? static_cast<double>(dpi) / EngineScreenPPI() : 1.0;
    item->SetWidth(w / scale);
    item->SetHeight(h / scale);
    item->SetDisplayRect({item->GetX(), item->GetY(), item->GetX() + item->GetWidth(),
                          item->GetY() + item->GetHeight()});
  } else {
    double g = w;
    double l = h;
    const bool keep = settings.GetKeepAspectRatio();
    if (settings.GetStretch() || (keep && (w > e || h > f))) {
      if (keep && w > 0 && h > 0) {
        const double o = w / h;
        l = e / o;
        g = f * o;
        if (w > h) {
          if (f < l) l = f;
          else g = e;
        } else {
          if (e < g) g = e;
          else l = f;
        }
      } else {
        g = e;
        l = f;
      }
    } else if (w > e || h > f) {
      g = e;
      l = f;
    }
    item->SetWidth(static_cast<double>(Round(g)));
    item->SetHeight(static_cast<double>(Round(l)));
    if (settings.GetCenter()) {
      item->SetX(item->GetX() + (e - g) / 2);
      item->SetY(item->GetY() + (f - l) / 2);
    }
  }
  if (settings.GetIsFrame()) {
    item->SetFrame(FFrame);
    item->SetPen(FPen);
  }
  // A bitmap's own canvas brush is a fresh one; other pictures take the engine's.
  item->SetBrush(resource->IsBitmap() ? EngineBrush{} : FBrush);
  item->SetIndexNo(index);
  AddItem(std::move(item));
}

// --- Image resources ------------------------------------------------------------------------------------

const TkwGraphic* TkwCustomDocumentEngine::GetImageResource(int index) const noexcept {
  if (index < 0 || index >= static_cast<int>(FImageResourceList.size())) return nullptr;
  return FImageResourceList[std::size_t(index)].Graphic.get();
}

int TkwCustomDocumentEngine::FindImageResource(Stream& stream, MD5Digest& digest) {
  if (!ReusesImages()) return -1;
  FMD5ImageHash.GetHash(stream, digest);
  for (std::size_t i = 0; i < FImageResourceHashList.size(); ++i) {
    if (FImageResourceHashList[i] && *FImageResourceHashList[i] == digest) return static_cast<int>(i);
  }
  return -1;
}

int TkwCustomDocumentEngine::FindImageResource(std::span<const std::span<const std::uint8_t>> parts,
                                               MD5Digest& digest) {
  if (!ReusesImages()) return -1;
  FMD5ImageHash.Initilize();
  for (const auto part : parts) FMD5ImageHash.Update(part);
  FMD5ImageHash.Finalize(digest);
  for (std::size_t i = 0; i < FImageResourceHashList.size(); ++i) {
    if (FImageResourceHashList[i] && *FImageResourceHashList[i] == digest) return static_cast<int>(i);
  }
  return -1;
}

int TkwCustomDocumentEngine::AddGraphicResource(std::unique_ptr<TkwGraphic> graphic) {
  if (!graphic) return -1;
  MemoryStream saved;
  graphic->SaveToStream(saved);
  std::optional<MD5Digest> digest;
  const int found = FindImageResource(saved, digest.emplace());
  if (found >= 0) return found;
  if (!ReusesImages()) digest.reset();  // nothing was computed
  FImageResourceList.push_back({std::move(graphic), false});
  FImageResourceHashList.push_back(digest);
  return static_cast<int>(FImageResourceList.size()) - 1;
}

int TkwCustomDocumentEngine::AddStreamResource(Stream& stream) {
  std::optional<MD5Digest> digest;
  const int found = FindImageResource(stream, digest.emplace());
  if (found >= 0) return found;
  if (!ReusesImages()) digest.reset();
  FImageResourceList.push_back({nullptr, true});
  FImageResourceHashList.push_back(digest);
  return static_cast<int>(FImageResourceList.size()) - 1;
}

void TkwCustomDocumentEngine::ReleasePagePixels() {
  std::unordered_set<int> repeated;
  for (const TkwBandItem* band : {FHeaderItem.get(), FFooterItem.get(), FWatermarkItem.get(), FStampItem.get()}) {
    if (band == nullptr) continue;
    for (const auto& item : band->GetDocumentItems())
      if (const auto* image = dynamic_cast<const TkwImageItem*>(item.get())) repeated.insert(image->GetIndexNo());
  }
  for (std::size_t i = 0; i < FImageResourceList.size(); ++i) {
    TImageResource& resource = FImageResourceList[i];
    if (resource.PagePixels && resource.Graphic && !repeated.contains(int(i))) resource.Graphic.reset();
  }
}

void TkwCustomDocumentEngine::KeepImagePixels(int index) noexcept {
  if (index >= 0 && index < int(FImageResourceList.size())) FImageResourceList[std::size_t(index)].PagePixels = false;
}

void TkwCustomDocumentEngine::FreeImageResources() noexcept {
  FImageResourceList.clear();
  FImageResourceHashList.clear();
}

}  // namespace kw::writer
