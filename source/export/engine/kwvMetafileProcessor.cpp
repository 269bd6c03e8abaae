// The interpreter frame: the record walk, the coordinate mapping, the state records, the saved-state stack
// and the object table with its pens, brushes, fonts and palettes.

#include "kwvMetafileProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "BmpCodec.h"
#include "EmfPlayback.h"
#include "EmfRecords.h"
#include "Numbers.h"
#include "kwvUtils.h"

namespace kw::writer {

namespace {

constexpr std::uint32_t kSymbolCharset = 2;
// Saves beyond this many fail, as a device context's would, so a file cannot pile up states without end.
constexpr std::size_t kMaxSavedStates = 4096;

TColor ValidColor(std::uint32_t c) noexcept { return c < 0x1000000 ? c : 0; }

CanvasPenStyle PenStyleOf(std::uint32_t style) noexcept {
  return style <= 6 ? CanvasPenStyle(style) : CanvasPenStyle::Solid;
}

// Page pixels per logical unit of the fixed metric and English modes, in millimetres.
double FixedModeMillimetres(std::uint32_t mode) noexcept {
  switch (mode) {
    case emr::MM_LOMETRIC: return 0.1;
    case emr::MM_HIMETRIC: return 0.01;
    case emr::MM_LOENGLISH: return 0.254;
    case emr::MM_HIENGLISH: return 0.0254;
    case emr::MM_TWIPS: return 25.4 / 1440;
    default: return 0;
  }
}

bool IsScaledMode(std::uint32_t mode) noexcept { return mode == emr::MM_ANISOTROPIC || mode == emr::MM_ISOTROPIC; }

}  // namespace

TkwEMFAlignment TextAlignToSet(std::uint32_t a) noexcept {
  using A = TkwEMFAlignments;
  TkwEMFAlignment result{A::TA_NOUPDATECP, A::TA_LEFT, A::TA_TOP};
  if ((a & 24) == 24) {
    result.Exclude(A::TA_TOP);
    result.Include(A::TA_BASELINE);
    a &= ~24u;
  } else if (a & 8) {
    result.Exclude(A::TA_TOP);
    result.Include(A::TA_BOTTOM);
    a &= ~8u;
  }
  if ((a & 6) == 6) {
    result.Exclude(A::TA_LEFT);
    result.Include(A::TA_CENTER);
    a &= ~6u;
  } else if (a & 2) {
    result.Exclude(A::TA_LEFT);
    result.Include(A::TA_RIGHT);
    a &= ~2u;
  }
  if (a & 1) {
    result.Exclude(A::TA_NOUPDATECP);
    result.Include(A::TA_UPDATECP);
  }
  if (a & 256) result.Include(A::TA_RTLREADING);
  return result;
}

TkwMetafileProcessor::TkwMetafileProcessor(TkwCustomDocumentEngine& engine) : FEngine(engine) {
  const TkwItemsToRender items = engine.GetItemsToRender();
  const TkwCapabilities capabilities = engine.GetCapabilities();
  FProcessText = items.Contains(TkwItemsToRenderKind::irText) && capabilities.Contains(TkwCapabilityKind::ckText);
  FProcessImage =
      items.Contains(TkwItemsToRenderKind::irImage) && capabilities.Contains(TkwCapabilityKind::ckImage);
  FProcessShape =
      items.Contains(TkwItemsToRenderKind::irShape) && capabilities.Contains(TkwCapabilityKind::ckShape);
}

void TkwMetafileProcessor::Execute(const Metafile& metafile, double startX, double startY) {
  Execute(metafile.GetBytes(), startX, startY);
}

void TkwMetafileProcessor::Execute(std::span<const std::uint8_t> emf, double startX, double startY) {
  FStartX = startX;
  FStartY = startY;
  const auto header = ReadEmfHeader(emf);
  if (!header) return;
  // Object index 0 stands for the metafile itself; indices 1 .. Handles - 1 name objects.
  FGDIOBJList.clear();
  FGDIOBJList.resize(header->Handles > 1 ? header->Handles - 1u : 0u);
  if (header->Device.cx > 0 && header->Device.cy > 0 && header->Millimeters.cx > 0 && header->Millimeters.cy > 0) {
    FPixelsPerMmX = double(header->Device.cx) / header->Millimeters.cx;
    FPixelsPerMmY = double(header->Device.cy) / header->Millimeters.cy;
  }
  EmfReader reader(emf);
  EmfRecord record;
  while (reader.Next(record)) EnhMetaFileRecordProc(record);
}

void TkwMetafileProcessor::EnhMetaFileRecordProc(const EmfRecord& record) {
  const EmfRecordView v(record.Data);
  if (StateRecord(record.Type, v)) return;
  if (ObjectRecord(record.Type, v)) return;
  if (DrawingRecord(record.Type, v)) return;
  if (TextRecord(record.Type, v)) return;
  BitmapRecord(record.Type, v);
}

// --- Mapping --------------------------------------------------------------------------------------------

TkwPoint TkwMetafileProcessor::TransformPoint(double x, double y) const noexcept {
  return {x * FXForm.eM11 + y * FXForm.eM21 + FXForm.eDx, x * FXForm.eM12 + y * FXForm.eM22 + FXForm.eDy};
}

double TkwMetafileProcessor::PageScaleX() const noexcept {
  const int res = FEngine.GetInputXRes();
  const double toPage = res > 0 ? double(EngineScreenPPI()) / res : 1.0;
  if (IsScaledMode(FMapMode)) {
    double sx = FMapMXmul;
    if (FMapMode == emr::MM_ISOTROPIC) sx = std::copysign(std::min(std::abs(FMapMXmul), std::abs(FMapMYmul)), sx);
    return sx * toPage;
  }
  const double mm = FixedModeMillimetres(FMapMode);
  return mm > 0 ? mm * FPixelsPerMmX * toPage : toPage;
}

double TkwMetafileProcessor::PageScaleY() const noexcept {
  const int res = FEngine.GetInputYRes();
  const double toPage = res > 0 ? double(EngineScreenPPI()) / res : 1.0;
  if (IsScaledMode(FMapMode)) {
    double sy = FMapMYmul;
    if (FMapMode == emr::MM_ISOTROPIC) sy = std::copysign(std::min(std::abs(FMapMXmul), std::abs(FMapMYmul)), sy);
    return sy * toPage;
  }
  // The fixed modes count y upwards.
  const double mm = FixedModeMillimetres(FMapMode);
  return mm > 0 ? -mm * FPixelsPerMmY * toPage : toPage;
}

TkwPoint TkwMetafileProcessor::LogicalToPage(double x, double y) const noexcept {
  const TkwPoint t = TransformPoint(x, y);
  return {(t.X - FWindowOrigin.X) * PageScaleX() + FViewPortOrigin.X,
          (t.Y - FWindowOrigin.Y) * PageScaleY() + FViewPortOrigin.Y};
}

TkwPoint TkwMetafileProcessor::LogicalToPageVector(double x, double y) const noexcept {
  return {(x * FXForm.eM11 + y * FXForm.eM21) * PageScaleX(), (x * FXForm.eM12 + y * FXForm.eM22) * PageScaleY()};
}

TkwRect TkwMetafileProcessor::RectToPage(const TRect& rect) const noexcept {
  const TkwPoint a = LogicalToPage(rect.Left, rect.Top);
  const TkwPoint b = LogicalToPage(rect.Right, rect.Bottom);
  return {a.X, a.Y, b.X, b.Y};
}

TkwPoint TkwMetafileProcessor::MapPoint(double x, double y) const noexcept {
  const TkwPoint p = LogicalToPage(x, y);
  return {p.X + FStartX, p.Y + FStartY};
}

void TkwMetafileProcessor::UpdateMapFactors() noexcept {
  if (!IsScaledMode(FMapMode)) return;
  if (FWindowExtent.cx != 0) FMapMXmul = double(FViewPortExtent.cx) / FWindowExtent.cx;
  if (FWindowExtent.cy != 0) FMapMYmul = double(FViewPortExtent.cy) / FWindowExtent.cy;
}

double TkwMetafileProcessor::ScaleLength(double length) const noexcept {
  const double det = (FXForm.eM11 * FXForm.eM22 - FXForm.eM12 * FXForm.eM21) * PageScaleX() * PageScaleY();
  const double scaled = length * std::sqrt(std::abs(det));
  return std::isfinite(scaled) ? scaled : 0;
}

int TkwMetafileProcessor::ScaleFontHeight(int h) const noexcept {
  const double scale = std::hypot(FXForm.eM21 * PageScaleX(), FXForm.eM22 * PageScaleY());
  const double scaled = h * scale;
  if (!std::isfinite(scaled)) return h;
  const int result = RoundInt(scaled);
  if (result == 0 && h != 0) return h < 0 ? -1 : 1;
  return result;
}

// --- State records --------------------------------------------------------------------------------------

bool TkwMetafileProcessor::StateRecord(std::uint32_t type, const EmfRecordView& v) {
  switch (type) {
    case emr::SETWINDOWEXTEX:
      if (!v.Has(8, 8)) return true;
      FWindowExtent = {v.I32(8), v.I32(12)};
      UpdateMapFactors();
      FIsWindowsExt = true;
      return true;
    case emr::SETWINDOWORGEX:
      if (v.Has(8, 8)) FWindowOrigin = v.Point(8);
      return true;
    case emr::SETVIEWPORTEXTEX:
      if (!v.Has(8, 8)) return true;
      FViewPortExtent = {v.I32(8), v.I32(12)};
      UpdateMapFactors();
      return true;
    case emr::SETVIEWPORTORGEX:
      if (v.Has(8, 8)) FViewPortOrigin = v.Point(8);
      return true;
    case emr::SETMAPMODE:
      if (!v.Has(8, 4)) return true;
      FMapMode = v.U32(8);
      if (FMapMode == emr::MM_TEXT) {
        FViewPortOrigin = FWindowOrigin = TPoint{};
        FViewPortExtent = FWindowExtent = TSize{1, 1};
        FMapMXmul = FMapMYmul = 1.0;
      }
      return true;
    case emr::SETBKMODE:
      if (v.Has(8, 4)) FBKMode = v.U32(8) & 0xFF;
      SyncHatchBackground();
      return true;
    case emr::SETPOLYFILLMODE:
      if (v.Has(8, 4)) FPolyFillMode = v.U32(8);
      return true;
    case emr::SETROP2:
      if (v.Has(8, 4)) FROP2 = v.U32(8);
      return true;
    case emr::SETSTRETCHBLTMODE:
      if (v.Has(8, 4)) FStretchMode = v.U32(8);
      return true;
    case emr::SETTEXTALIGN:
      if (v.Has(8, 4)) FTextAlignment = TextAlignToSet(v.U32(8));
      return true;
    case emr::SETTEXTCOLOR:
      if (v.Has(8, 4)) FTextColor = ValidColor(v.U32(8));
      return true;
    case emr::SETBKCOLOR:
      if (v.Has(8, 4)) FBKColor = ValidColor(v.U32(8));
      SyncHatchBackground();
      return true;
    case emr::MOVETOEX:
      if (!v.Has(8, 8)) return true;
      FCurrentPathPoint = v.Point(8);
      FUpdatePathX = 0;
      return true;
    case emr::SCALEVIEWPORTEXTEX:
    case emr::SCALEWINDOWEXTEX: {
      if (!v.Has(8, 16)) return true;
      const std::int64_t xNum = v.I32(8), xDenom = v.I32(12), yNum = v.I32(16), yDenom = v.I32(20);
      if (xDenom == 0 || yDenom == 0) return true;
      TSize& extent = type == emr::SCALEVIEWPORTEXTEX ? FViewPortExtent : FWindowExtent;
      const auto scale = [](int value, std::int64_t num, std::int64_t denom) {
        const std::int64_t r = value * num / denom;  // truncates towards zero
        return int(std::clamp<std::int64_t>(r, INT32_MIN, INT32_MAX));
      };
      extent = {scale(extent.cx, xNum, xDenom), scale(extent.cy, yNum, yDenom)};
      UpdateMapFactors();
      return true;
    }
    case emr::SAVEDC:
      SaveState();
      return true;
    case emr::RESTOREDC:
      if (v.Has(8, 4)) RestoreState(v.I32(8));
      return true;
    case emr::SETWORLDTRANSFORM:
      if (!v.Has(8, 24)) return true;
      FXForm = {v.F32(8), v.F32(12), v.F32(16), v.F32(20), v.F32(24), v.F32(28)};
      FIsTransApplied = true;
      return true;
    case emr::MODIFYWORLDTRANSFORM: {
      if (!v.Has(8, 28)) return true;
      const TkwXForm x{v.F32(8), v.F32(12), v.F32(16), v.F32(20), v.F32(24), v.F32(28)};
      // a then b: a point goes through a first.
      const auto combine = [](const TkwXForm& a, const TkwXForm& b) {
        return TkwXForm{a.eM11 * b.eM11 + a.eM12 * b.eM21, a.eM11 * b.eM12 + a.eM12 * b.eM22,
                        a.eM21 * b.eM11 + a.eM22 * b.eM21, a.eM21 * b.eM12 + a.eM22 * b.eM22,
                        a.eDx * b.eM11 + a.eDy * b.eM21 + b.eDx, a.eDx * b.eM12 + a.eDy * b.eM22 + b.eDy};
      };
      switch (v.U32(32)) {
        case emr::MWT_IDENTITY: FXForm = TkwXForm{}; break;
        case emr::MWT_LEFTMULTIPLY: FXForm = combine(x, FXForm); break;
        case emr::MWT_RIGHTMULTIPLY: FXForm = combine(FXForm, x); break;
        default: FXForm = x; break;
      }
      FIsTransApplied = true;
      return true;
    }
    case emr::SETMITERLIMIT:
    case emr::SETICMMODE:
      return true;
    case emr::GDICOMMENT:
      // The recorder's opacity and blend mode for the next fill or stroke; other comments carry nothing
      // drawn here.
      if (v.Has(8, 12) && v.U32(8) >= 8 && v.U32(12) == emr::kOpacityComment)
        FNextOpacity = RoundInt(std::min<std::uint32_t>(v.U32(16), 255) * 100 / 255.0);
      if (v.Has(8, 12) && v.U32(8) >= 8 && v.U32(12) == emr::kBlendComment && v.U32(16) < kBlendModeCount)
        FNextBlendMode = BlendMode(v.U32(16));
      // The recorder's glyph widths for the next text.
      if (v.Has(8, 12) && v.U32(8) >= 8 && v.U32(12) == emr::kGlyphWidthsComment) {
        const std::uint32_t count = v.U32(16);
        FNextGlyphWidths.clear();
        if (count <= (v.U32(8) - 8) / 4 && v.Has(20, std::size_t(count) * 4)) {
          FNextGlyphWidths.resize(count);
          for (std::uint32_t i = 0; i < count; ++i) FNextGlyphWidths[i] = v.I32(20 + 4 * std::size_t(i));
        }
      }
      return true;
    default:
      return false;
  }
}

void TkwMetafileProcessor::SaveState() {
  if (FMetaState.size() >= kMaxSavedStates) return;
  TkwMetaState state;
  state.FFont = FCurrentFont;
  state.FBrush = FCurrentBrush;
  state.FPen = FCurrentPen;
  state.FPenJoinStyle = FCurrentPenJoinStyle;
  state.FPenCapStyle = FCurrentPenCapStyle;
  state.FPenGeometry = FCurrentPenGeometry;
  state.FBKMode = FBKMode;
  state.FMapMode = FMapMode;
  state.FXForm = FXForm;
  state.FCurrentTextColor = FTextColor;
  state.FWinOrg = FWindowOrigin;
  state.FWinExtent = FWindowExtent;
  state.FViewOrg = FViewPortOrigin;
  state.FViewExtent = FViewPortExtent;
  state.FTextAlign = FTextAlignment;
  state.FPolyFillMode = FPolyFillMode;
  state.FSymbolCharsetFontIdx = FSymbolCharsetFontIdx;
  state.FClipItems = FClipItems;
  FMetaState.push_back(std::move(state));
  FClipItems = 0;
}

void TkwMetafileProcessor::RestoreState(int index) {
  const int count = int(FMetaState.size());
  if (count == 0 || index == 0) return;
  // Negative: relative to the most recent state (-1); positive: the n-th state saved and still kept.
  const int position = index < 0 ? count + index : index - 1;
  if (position < 0 || position >= count) return;
  // The states saved after it go with it, and so do the clips made since it was saved.
  int clips = FClipItems;
  for (int i = position + 1; i < count; ++i) clips += FMetaState[std::size_t(i)].FClipItems;
  TkwMetaState& state = FMetaState[std::size_t(position)];
  FCurrentFont = state.FFont;
  FCurrentBrush = state.FBrush;
  FCurrentPen = state.FPen;
  FCurrentPenJoinStyle = state.FPenJoinStyle;
  FCurrentPenCapStyle = state.FPenCapStyle;
  FCurrentPenGeometry = state.FPenGeometry;
  FBKMode = state.FBKMode;
  FMapMode = state.FMapMode;
  FXForm = state.FXForm;
  FWindowOrigin = state.FWinOrg;
  FWindowExtent = state.FWinExtent;
  FViewPortExtent = state.FViewExtent;
  FViewPortOrigin = state.FViewOrg;
  FTextColor = state.FCurrentTextColor;
  FTextAlignment = state.FTextAlign;
  FPolyFillMode = state.FPolyFillMode;
  FSymbolCharsetFontIdx = state.FSymbolCharsetFontIdx;
  FClipItems = state.FClipItems;
  UpdateMapFactors();
  FIsRestoredDC = true;
  FMetaState.resize(std::size_t(position));
  FClipRect = TkwRect{};
  for (int i = 0; i < clips; ++i) AddRestoreClipItem();
}

// --- Object table ---------------------------------------------------------------------------------------

const TkwGDIOBJ* TkwMetafileProcessor::GetObject(std::uint32_t n) const noexcept {
  if (n == 0 || n > FGDIOBJList.size()) return nullptr;
  return FGDIOBJList[n - 1].get();
}

std::unique_ptr<TkwGDIOBJ>* TkwMetafileProcessor::CreationSlot(std::uint32_t n) noexcept {
  if (n == 0 || n > FGDIOBJList.size()) return nullptr;
  return &FGDIOBJList[n - 1];
}

TkwGDIOBJ* TkwMetafileProcessor::NewGDIObject(std::unique_ptr<TkwGDIOBJ>& slot, TkwGDIOBJType type) {
  slot = std::make_unique<TkwGDIOBJ>(type);
  FGDIOBJ = slot.get();
  return FGDIOBJ;
}

void TkwMetafileProcessor::SetFontSymbolFlag() {
  std::vector<int> charsets;
  EnumFontCharsets(FCurrentFont.GetName(), charsets);
  FSymbolCharsetFontIdx = charsets.size() == 1 && charsets[0] == int(kSymbolCharset) ? -1 : 1;
}

void TkwMetafileProcessor::SyncHatchBackground() {
  const bool hatched = FCurrentBrush.Style != CanvasBrushStyle::Solid && FCurrentBrush.Style != CanvasBrushStyle::Clear;
  if (hatched && FBKMode == emr::OPAQUE)
    FCurrentBrush.HatchBackground = FBKColor;
  else
    FCurrentBrush.HatchBackground.reset();
}

void TkwMetafileProcessor::SelectStockObject(std::uint32_t index) {
  switch (index) {
    case 0: case 18: FCurrentBrush = EngineBrush{}; break;
    case 1: FCurrentBrush = EngineBrush{}; FCurrentBrush.Color = 0xC0C0C0; break;
    case 2: case 3: FCurrentBrush = EngineBrush{}; FCurrentBrush.Color = 0x808080; break;
    case 4: FCurrentBrush = EngineBrush{}; FCurrentBrush.Color = 0; break;
    case 5: FCurrentBrush = EngineBrush{}; FCurrentBrush.Style = CanvasBrushStyle::Clear; break;
    case 6: case 7: case 8: case 19:
      FCurrentPen = CanvasPen{};
      if (index == 6) FCurrentPen.Color = 0xFFFFFF;
      if (index == 8) FCurrentPen.Style = CanvasPenStyle::Clear;
      FCurrentPenJoinStyle = TkwPenJoinStyle::pjsNone;
      FCurrentPenCapStyle = TkwPenCapStyle::pcsNone;
      FCurrentPenGeometry = {};
      break;
    case 10: case 11: case 12: case 13: case 14: case 16: FCurrentFont = TkwFont{}; break;
    case 15: FCurrentPalette = TkwPalette{}; break;
    default: break;
  }
}

bool TkwMetafileProcessor::ObjectRecord(std::uint32_t type, const EmfRecordView& v) {
  switch (type) {
    case emr::SELECTOBJECT: {
      if (!v.Has(8, 4)) return true;
      const std::uint32_t n = v.U32(8);
      if (n == 0 || (n & emr::kStockObject)) {
        SelectStockObject(n & ~emr::kStockObject);
        return true;
      }
      const TkwGDIOBJ* object = GetObject(n);
      if (!object) return true;
      switch (object->FGDIOBJType) {
        case TkwGDIOBJType::goPen:
          FCurrentPen = object->FPen;
          FCurrentPenJoinStyle = object->FPenJoinStyle;
          FCurrentPenCapStyle = object->FPenCapStyle;
          FCurrentPenGeometry = object->FPenGeometry;
          break;
        case TkwGDIOBJType::goBrush:
          FCurrentBrush = object->FBrush;
          SyncHatchBackground();
          break;
        case TkwGDIOBJType::goFont:
          FCurrentFont = object->FFont;
          SetFontSymbolFlag();
          break;
        default: break;
      }
      return true;
    }
    case emr::DELETEOBJECT: {
      if (!v.Has(8, 4)) return true;
      if (auto* slot = CreationSlot(v.U32(8))) {
        if (FGDIOBJ == slot->get()) FGDIOBJ = nullptr;
        *slot = std::make_unique<TkwGDIOBJ>(TkwGDIOBJType::goNone);
      }
      return true;
    }
    case emr::SELECTPALETTE: {
      if (!v.Has(8, 4)) return true;
      const std::uint32_t n = v.U32(8);
      if (n & emr::kStockObject) {
        SelectStockObject(n & ~emr::kStockObject);
      } else if (const TkwGDIOBJ* object = GetObject(n)) {
        FCurrentPalette = object->FPalette;
      }
      return true;
    }
    case emr::CREATEPALETTE: {
      if (!v.Has(8, 12)) return true;
      auto* slot = CreationSlot(v.U32(8));
      if (!slot) return true;
      TkwGDIOBJ* object = NewGDIObject(*slot, TkwGDIOBJType::goPalette);
      for (int i = 0; i < 8; ++i) object->FPalette.FLogPalette[i] = v.U8(12 + std::size_t(i));
      return true;
    }
    case emr::CREATEPEN: {
      if (!v.Has(8, 20)) return true;
      auto* slot = CreationSlot(v.U32(8));
      if (!slot) return true;
      TkwGDIOBJ* object = NewGDIObject(*slot, TkwGDIOBJType::goPen);
      object->FPen.Width = RoundInt(ScaleLength(v.I32(16)));
      object->FPen.Style = PenStyleOf(v.U32(12));
      object->FPen.Color = ValidColor(v.U32(24));
      return true;
    }
    case emr::EXTCREATEPEN: {
      if (!v.Has(8, 44)) return true;
      auto* slot = CreationSlot(v.U32(8));
      if (!slot) return true;
      TkwGDIOBJ* object = NewGDIObject(*slot, TkwGDIOBJType::goPen);
      const std::uint32_t style = v.U32(28);
      object->FPen.Width = RoundInt(ScaleLength(v.U32(32)));
      object->FPen.Style = PenStyleOf(style & 15);
      object->FPen.Color = ValidColor(v.U32(40));
      if ((style & 0xF0000) == emr::PS_GEOMETRIC) {
        object->FPenGeometry.Width = ScaleLength(v.U32(32));
        // Dashes of its own lengths: a count, then the lengths, in the units of the width.
        if ((style & 15) == emr::PS_USERSTYLE && v.Has(48, 4)) {
          const std::uint32_t count = std::min<std::uint32_t>(v.U32(48), 16);
          if (count > 0 && v.Bytes(52, count, 4))
            for (std::uint32_t i = 0; i < count; ++i) object->FPenGeometry.Dashes.push_back(ScaleLength(v.U32(52 + 4 * i)));
        }
        switch (style & 0xF000) {
          case 0: object->FPenJoinStyle = TkwPenJoinStyle::pjsRound; break;
          case emr::PS_JOIN_BEVEL: object->FPenJoinStyle = TkwPenJoinStyle::pjsBevel; break;
          case emr::PS_JOIN_MITER: object->FPenJoinStyle = TkwPenJoinStyle::pjsMiter; break;
          default: break;
        }
        switch (style & 0xF00) {
          case 0: object->FPenCapStyle = TkwPenCapStyle::pcsRound; break;
          case emr::PS_ENDCAP_SQUARE: object->FPenCapStyle = TkwPenCapStyle::pcsSquare; break;
          case emr::PS_ENDCAP_FLAT: object->FPenCapStyle = TkwPenCapStyle::pcsFlat; break;
          default: break;
        }
      }
      return true;
    }
    case emr::CREATEBRUSHINDIRECT: {
      if (!v.Has(8, 16)) return true;
      auto* slot = CreationSlot(v.U32(8));
      if (!slot) return true;
      TkwGDIOBJ* object = NewGDIObject(*slot, TkwGDIOBJType::goBrush);
      object->FBrush.Color = v.U32(16);
      switch (v.U32(12)) {
        case emr::BS_NULL: object->FBrush.Style = CanvasBrushStyle::Clear; break;
        case emr::BS_HATCHED:
          if (v.U32(20) <= 5) object->FBrush.Style = CanvasBrushStyle(2 + v.U32(20));
          break;
        default: break;
      }
      return true;
    }
    case emr::CREATEMONOBRUSH:
    case emr::CREATEDIBPATTERNBRUSHPT: {
      if (!v.Has(8, 24)) return true;
      if (v.U32(20) == 0 || v.U32(28) == 0) return true;
      auto* slot = CreationSlot(v.U32(8));
      if (!slot) return true;
      // Any header size and colour masks; offsets and sizes checked against the record. Bits that do not
      // decode make no brush.
      auto bitmap = emfplay::ReadRecordDib(v, 16, 20, 24, 28);
      if (!bitmap) return true;
      if (type == emr::CREATEMONOBRUSH && IsIndexed(bitmap->GetFormat())) {
        // A monochrome pattern takes the text colour for its 0 bits and the background colour for its 1 bits.
        bitmap->SetPalette({emfplay::ToArgb(std::uint32_t(FTextColor) & 0xFFFFFF),
                            emfplay::ToArgb(std::uint32_t(FBKColor) & 0xFFFFFF)});
      }
      TkwGDIOBJ* object = NewGDIObject(*slot, TkwGDIOBJType::goBrush);
      object->FBrush.Pattern = std::make_shared<const Bitmap>(std::move(*bitmap));
      return true;
    }
    case emr::EXTCREATEFONTINDIRECTW: {
      if (!FProcessText || !v.Has(8, 96)) return true;
      auto* slot = CreationSlot(v.U32(8));
      if (!slot) return true;
      TkwGDIOBJ* object = NewGDIObject(*slot, TkwGDIOBJType::goFont);
      TkwFont& font = object->FFont;
      UnicodeString name;
      for (std::size_t i = 0; i < 32; ++i) {
        const char16_t c = char16_t(v.U16(40 + 2 * i));
        if (c == 0) break;
        name.push_back(c);
      }
      font.SetName(name);
      font.SetCharset(v.U8(35));
      font.SetPitchAndFamily(v.U8(39));
      FontStyles style;
      if (v.U8(32) != 0) style.Include(FontStyle::Italic);
      if (v.I32(28) == 700) style.Include(FontStyle::Bold);
      if (v.U8(33) != 0) style.Include(FontStyle::Underline);
      if (v.U8(34) != 0) style.Include(FontStyle::StrikeOut);
      font.SetStyle(style);
      const int height = v.I32(12);
      font.FActualHieght = height;
      // A height of 0 asks for the default size.
      if (height != 0) font.SetHeight(ScaleFontHeight(height));
      font.FRotateFont = v.I32(20);
      return true;
    }
    default:
      return false;
  }
}

// --- Items ----------------------------------------------------------------------------------------------

void TkwMetafileProcessor::AddDocumentItem(std::shared_ptr<TkwDocumentItem> item) {
  // A shape keeps the engine's line-art opacity in force while the metafile plays.
  if (auto* shape = dynamic_cast<TkwShapeItem*>(item.get())) shape->SetLineArtSettings(FEngine.GetLineArtSettings());
  if (auto* list = FEngine.GetCurrentDocumentItemList()) list->push_back(std::move(item));
}

void TkwMetafileProcessor::AddClipItem(std::shared_ptr<TkwClipItem> item) {
  if (!item->GetRestore()) ++FClipItems;
  AddDocumentItem(std::move(item));
}

void TkwMetafileProcessor::AddRestoreClipItem() {
  auto item = std::make_shared<TkwClipItem>();
  item->SetRestore(true);
  AddDocumentItem(std::move(item));
}

}  // namespace kw::writer
