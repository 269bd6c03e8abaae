// The object table of the metafile player: creating, selecting and deleting pens, brushes, fonts and
// palettes, and turning them into drawing pens and brushes.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "BmpCodec.h"
#include "EmfPlayback.h"
#include "Exceptions.h"
#include "JpegCodec.h"
#include "PngCodec.h"

namespace kw::emfplay {

namespace {

constexpr std::uint32_t kMaxHandles = 65536;
// Pixels a DIB may decode to; compressed ones are further held to what their bytes can describe.
constexpr std::uint64_t kMaxDibPixels = std::uint64_t{1} << 25;

std::vector<double> CosmeticDashes(std::uint32_t style) {
  switch (style) {
    case emr::PS_DASH: return {18, 6};
    case emr::PS_DOT: return {3, 3};
    case emr::PS_DASHDOT: return {9, 6, 3, 6};
    case emr::PS_DASHDOTDOT: return {9, 3, 3, 3, 3, 3};
    case emr::PS_ALTERNATE: return {1, 1};
    default: return {};
  }
}

std::vector<double> GeometricDashes(std::uint32_t style) {
  switch (style) {
    case emr::PS_DASH: return {3, 1};
    case emr::PS_DOT: return {1, 1};
    case emr::PS_DASHDOT: return {3, 1, 1, 1};
    case emr::PS_DASHDOTDOT: return {3, 1, 1, 1, 1, 1};
    default: return {};
  }
}

HatchStyle ToHatch(std::uint32_t hatch) noexcept {
  switch (hatch) {
    case 1: return HatchStyle::Vertical;
    case 2: return HatchStyle::ForwardDiagonal;
    case 3: return HatchStyle::BackwardDiagonal;
    case 4: return HatchStyle::Cross;
    case 5: return HatchStyle::DiagonalCross;
    default: return HatchStyle::Horizontal;
  }
}

}  // namespace

bool DibIsBottomUp(const EmfRecordView& v, std::size_t offBmiField) {
  const std::size_t at = v.U32(offBmiField);
  const std::uint32_t headerSize = v.U32(at);
  if (headerSize == 12) return v.I16(at + 6) > 0;
  return v.I32(at + 8) > 0;
}

std::optional<Bitmap> ReadRecordDib(const EmfRecordView& v, std::size_t offBmiField, std::size_t cbBmiField,
                                    std::size_t offBitsField, std::size_t cbBitsField, bool keepAlpha,
                                    std::uint32_t scanLines) {
  const std::uint32_t offBmi = v.U32(offBmiField), cbBmi = v.U32(cbBmiField);
  const std::uint32_t offBits = v.U32(offBitsField), cbBits = v.U32(cbBitsField);
  const auto bmi = v.Bytes(offBmi, cbBmi);
  const auto bits = v.Bytes(offBits, cbBits);
  if (!bmi || !bits || cbBmi < 12) return std::nullopt;
  const EmfRecordView header(*bmi);
  const std::uint32_t headerSize = header.U32(0);
  std::int64_t width = 0, height = 0;
  std::uint32_t compression = 0, bitCount = 0;
  if (headerSize == 12) {
    width = header.U16(4), height = header.I16(6), bitCount = header.U16(10);
  } else if (headerSize >= 40 && cbBmi >= 40) {
    width = header.I32(4), height = header.I32(8), bitCount = header.U16(14), compression = header.U32(16);
  } else {
    return std::nullopt;
  }
  const std::uint64_t pixels = std::uint64_t(std::abs(width)) * std::uint64_t(std::abs(height));
  if (pixels == 0 || pixels > kMaxDibPixels) return std::nullopt;
  if (compression == emr::BI_JPEG || compression == emr::BI_PNG) {
    // The bits are a whole picture file, rows top-down whatever the height's sign; the header's size must
    // be the file's.
    try {
      Bitmap out = compression == emr::BI_JPEG ? DecodeJpeg(*bits) : DecodePng(*bits);
      if (out.GetWidth() != std::abs(width) || out.GetHeight() != std::abs(height)) return std::nullopt;
      return out;
    } catch (const Exception&) {
      return std::nullopt;
    }
  }
  if ((compression == 1 || compression == 2) && pixels / 1024 > cbBits) return std::nullopt;
  // A band of scan lines: the header's height describes the whole image, the bits only the band.
  const bool band = scanLines > 0 && scanLines < std::abs(height) && headerSize >= 40;
  if (band) height = height < 0 ? -std::int32_t(scanLines) : std::int32_t(scanLines);
  try {
    if (headerSize == 40 && bitCount == 24 && compression == 0 && width > 0 && header.I32(24) <= 0 &&
        header.I32(28) <= 0) {
      // Plain 24-bit rows at the screen's resolution, as recorded pictures are: copied without joining
      // header and bits first.
      const int w = int(width), h = int(std::abs(height));
      const std::size_t stride = (std::size_t(w) * 3 + 3) / 4 * 4;
      if (stride * std::size_t(h) > bits->size()) return std::nullopt;
      Bitmap out(w, h, PixelFormat::Rgb24);
      for (int y = 0; y < h; ++y) {
        const int row = height > 0 ? h - 1 - y : y;
        std::memcpy(out.ScanLine(y).data(), bits->data() + std::size_t(row) * stride, std::size_t(w) * 3);
      }
      return out;
    }
  } catch (const Exception&) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> dib;
  try {
    if (keepAlpha && bitCount == 32 && compression == 0 && headerSize >= 40) {
      // Blending records carry premultiplied alpha in the fourth byte, which DIB decoding drops.
      const int w = int(std::abs(width)), h = int(std::abs(height));
      if (std::uint64_t(w) * 4 * std::uint64_t(h) > bits->size()) return std::nullopt;
      Bitmap out(w, h, PixelFormat::PArgb32);
      for (int y = 0; y < h; ++y) {
        const int row = height > 0 ? h - 1 - y : y;
        const std::uint8_t* p = bits->data() + std::size_t(row) * std::size_t(w) * 4;
        auto line = out.ScanLine(y);
        for (int x = 0; x < w; ++x, p += 4) {
          const std::uint8_t a = p[3];
          const Argb c = MakeArgb(a, std::min(p[2], a), std::min(p[1], a), std::min(p[0], a));
          std::memcpy(line.data() + 4 * x, &c, 4);
        }
      }
      return out;
    }
    dib.assign(bmi->begin(), bmi->end());
    dib.insert(dib.end(), bits->begin(), bits->end());
    if (band)
      for (int i = 0; i < 4; ++i) dib[8 + i] = std::uint8_t(std::uint32_t(height) >> (8 * i));
    return DecodeDib(dib);
  } catch (const Exception&) {
    return std::nullopt;
  }
}

GdiObject* Playback::ObjectAt(std::uint32_t index) {
  if (index == 0 || index >= FObjects.size()) return nullptr;
  return &FObjects[index];
}

void Playback::CreateObject(const EmfRecordView& v, std::uint32_t type) {
  const std::uint32_t index = v.U32(8);
  if (index == 0 || index >= kMaxHandles || (index & emr::kStockObject)) return;
  if (index >= FObjects.size()) FObjects.resize(index + 1);
  GdiObject& slot = FObjects[index];
  switch (type) {
    case emr::CREATEPEN: {
      PenObject pen;
      pen.Style = v.U32(12) & emr::PS_STYLE_MASK;
      pen.Width = std::abs(v.I32(16));
      pen.Cosmetic = pen.Width == 0;
      pen.Color = v.U32(24) & 0xFFFFFF;
      slot = pen;
      break;
    }
    case emr::EXTCREATEPEN: {
      PenObject pen;
      pen.Style = v.U32(28);
      pen.Cosmetic = (pen.Style & emr::PS_GEOMETRIC) == 0;
      pen.Width = pen.Cosmetic ? 0 : double(v.U32(32) & 0x7FFFFFFF);
      pen.Color = v.U32(40) & 0xFFFFFF;
      if (v.U32(36) == emr::BS_NULL) pen.Style = (pen.Style & ~emr::PS_STYLE_MASK) | emr::PS_NULL;
      if ((pen.Style & emr::PS_STYLE_MASK) == emr::PS_USERSTYLE) {
        const std::uint32_t n = std::min<std::uint32_t>(v.U32(48), 16);
        if (v.Bytes(52, n, 4))
          for (std::uint32_t i = 0; i < n; ++i) pen.UserDashes.push_back(v.U32(52 + 4 * i));
      }
      slot = pen;
      break;
    }
    case emr::CREATEBRUSHINDIRECT: {
      BrushObject brush;
      brush.Style = v.U32(12);
      brush.Color = v.U32(16) & 0xFFFFFF;
      brush.Hatch = v.U32(20);
      slot = brush;
      break;
    }
    case emr::CREATEMONOBRUSH:
    case emr::CREATEDIBPATTERNBRUSHPT: {
      BrushObject brush;
      brush.Style = emr::BS_DIBPATTERNPT;
      auto bitmap = ReadRecordDib(v, 16, 20, 24, 28);
      if (!bitmap) {
        slot = std::monostate();
        break;
      }
      if (type == emr::CREATEMONOBRUSH && IsIndexed(bitmap->GetFormat())) {
        // Monochrome patterns take the text colour for 0 bits and the background colour for 1 bits.
        bitmap->SetPalette({ToArgb(FState.TextColor), ToArgb(FState.BkColor)});
      }
      brush.Pattern = std::make_shared<const Bitmap>(std::move(*bitmap));
      slot = brush;
      break;
    }
    case emr::EXTCREATEFONTINDIRECTW: {
      FontObject font;
      font.Height = v.I32(12);
      font.Width = v.I32(16);
      font.Escapement = v.I32(20);
      font.Weight = v.I32(28);
      font.Italic = v.U8(32) != 0;
      font.Underline = v.U8(33) != 0;
      font.StrikeOut = v.U8(34) != 0;
      font.Charset = v.U8(35);
      font.FaceName.clear();
      for (std::size_t i = 0; i < 32; ++i) {
        const char16_t c = char16_t(v.U16(40 + 2 * i));
        if (c == 0) break;
        font.FaceName.push_back(c);
      }
      slot = font;
      break;
    }
    case emr::CREATEPALETTE: {
      PaletteObject palette;
      const std::uint32_t n = v.U16(14);
      if (v.Bytes(16, n, 4))
        for (std::uint32_t i = 0; i < n; ++i) palette.Entries.push_back(v.U32(16 + 4 * i) & 0xFFFFFF);
      slot = palette;
      break;
    }
    default: break;
  }
}

void Playback::SelectStock(std::uint32_t stock) {
  auto& s = FState;
  const auto solid = [&](ColorRef c) { s.Brush = BrushObject{emr::BS_SOLID, c, 0, nullptr}; };
  switch (stock) {
    case 0: solid(0xFFFFFF); break;
    case 1: solid(0xC0C0C0); break;
    case 2: solid(0x808080); break;
    case 3: solid(0x404040); break;
    case 4: solid(0); break;
    case 5: s.Brush = BrushObject{emr::BS_NULL, 0, 0, nullptr}; break;
    case 6: s.Pen = PenObject{emr::PS_SOLID, 0, 0xFFFFFF, true, {}}; break;
    case 7: s.Pen = PenObject{emr::PS_SOLID, 0, 0, true, {}}; break;
    case 8: s.Pen = PenObject{emr::PS_NULL, 0, 0, true, {}}; break;
    case 10: case 11: case 12: case 13: case 14: case 16: case 17: s.Font = FontObject(); break;
    case 18: solid(0xFFFFFF); break;
    case 19: s.Pen = PenObject(); break;
    default: break;
  }
}

void Playback::SelectObject(std::uint32_t index) {
  if (index & emr::kStockObject) return SelectStock(index & ~emr::kStockObject);
  GdiObject* o = ObjectAt(index);
  if (o == nullptr) return;
  if (auto* pen = std::get_if<PenObject>(o)) FState.Pen = *pen;
  if (auto* brush = std::get_if<BrushObject>(o)) FState.Brush = *brush;
  if (auto* font = std::get_if<FontObject>(o)) FState.Font = *font;
}

void Playback::DeleteObject(std::uint32_t index) {
  if (GdiObject* o = ObjectAt(index)) *o = std::monostate();
}

std::optional<Pen> Playback::MakePen() const {
  const PenObject& p = FState.Pen;
  const std::uint32_t style = p.Style & emr::PS_STYLE_MASK;
  if (style == emr::PS_NULL) return std::nullopt;
  ColorRef color = p.Color;
  if (FState.Rop2 == 1) color = 0;                 // R2_BLACK
  if (FState.Rop2 == 16) color = 0xFFFFFF;         // R2_WHITE
  // Against the pixels the device draws: a device may scale further after the output transform.
  const double outScale = std::sqrt(std::abs((FOutput * FDevice.GetPlacement()).Determinant()));
  double width = p.Cosmetic ? 0 : p.Width * DeviceScale();
  if (width * outScale < 1) width = 0;
  Pen pen(ToArgb(color), width);
  if (p.Cosmetic || (p.Style & emr::PS_GEOMETRIC) == 0) {
    pen.SetLineCap(LineCap::Round, LineCap::Round);
    pen.SetLineJoin(LineJoin::Round);
  } else {
    const std::uint32_t cap = p.Style & emr::PS_ENDCAP_MASK, join = p.Style & emr::PS_JOIN_MASK;
    const LineCap c = cap == emr::PS_ENDCAP_SQUARE ? LineCap::Square
                      : cap == emr::PS_ENDCAP_FLAT ? LineCap::Flat : LineCap::Round;
    pen.SetLineCap(c, c);
    pen.SetLineJoin(join == emr::PS_JOIN_BEVEL ? LineJoin::Bevel
                    : join == emr::PS_JOIN_MITER ? LineJoin::Miter : LineJoin::Round);
  }
  pen.SetMiterLimit(FState.MiterLimit);
  std::vector<double> dashes;
  if (style == emr::PS_USERSTYLE && !p.UserDashes.empty() && p.Width > 0) {
    for (double d : p.UserDashes) dashes.push_back(d / p.Width);
  } else {
    dashes = width == 0 ? CosmeticDashes(style) : GeometricDashes(style);
  }
  if (!dashes.empty()) pen.SetDashPattern(dashes);
  return pen;
}

std::optional<Brush> Playback::MakeBrush(const BrushObject& b) const {
  if (FState.Rop2 == 1) return Brush(ToArgb(0));
  if (FState.Rop2 == 16) return Brush(ToArgb(0xFFFFFF));
  switch (b.Style) {
    case emr::BS_SOLID: return Brush(ToArgb(b.Color));
    case emr::BS_HATCHED:
      return Brush::Hatch(ToHatch(b.Hatch), ToArgb(b.Color),
                          FState.BkMode == emr::OPAQUE ? ToArgb(FState.BkColor) : Argb{0});
    case emr::BS_PATTERN: case emr::BS_DIBPATTERN: case emr::BS_DIBPATTERNPT:
      if (b.Pattern && !b.Pattern->IsEmpty()) return Brush::Pattern(*b.Pattern);
      return std::nullopt;
    default: return std::nullopt;
  }
}

}  // namespace kw::emfplay
