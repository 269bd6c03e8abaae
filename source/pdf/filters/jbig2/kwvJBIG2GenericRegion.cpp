#include "kwvJBIG2GenericRegion.h"

#include <algorithm>
#include <array>
#include <typeinfo>

#include "kwvJBIG2Arithmetic.h"
#include "kwvJBIG2IOStream.h"
#include "kwvJBIG2MMR.h"

namespace kw {

namespace {

constexpr int kContexts = 65536;
constexpr int kExtAtPixels = 12;

// How a template's fixed neighbours enter the context. Each row's pixels sit with the rightmost one
// lowest, so a row register shifts left by one per pixel and takes in the pixel that comes into reach.
struct TkwTemplateLayout {
  int CurrentMask;      // pixels x-1, x-2, ... of the row being decoded, at bit 0 up
  int Row1Reach;        // rightmost column read in the row above, relative to x
  int Row1Mask;
  int Row1Shift;
  int Row2Reach;        // the same for two rows above (mask 0: not read)
  int Row2Mask;
  int Row2Shift;
  std::uint16_t Sltp;   // context of the typical-prediction decision
};

constexpr TkwTemplateLayout kLayouts[4] = {
    {0xF, 3, 0x7F, 4, 2, 0x1F, 11, 0x9B25},
    {0x7, 3, 0x3F, 3, 2, 0xF, 9, 0x0795},
    {0x3, 2, 0x1F, 2, 1, 0x7, 7, 0x00E5},
    {0xF, 2, 0x3F, 4, 0, 0, 0, 0x0195},
};

struct TkwAtPixel {
  int Bit;
  int X;
  int Y;
};

// The AT pixels' bits and nominal places, in AT order.
constexpr TkwAtPixel kTemplate0At[] = {{4, 3, -1}, {10, -3, -1}, {11, 2, -2}, {15, -2, -2}};
constexpr TkwAtPixel kTemplate1At[] = {{3, 3, -1}};
constexpr TkwAtPixel kTemplate23At[] = {{2, 2, -1}};
constexpr TkwAtPixel kTemplate3At[] = {{4, 2, -1}};
constexpr TkwAtPixel kExtAt[kExtAtPixels] = {
    {1, -2, 0},  {13, 0, -2}, {9, -2, -1}, {14, -1, -2}, {12, 1, -2}, {5, 2, -1},
    {2, -3, 0},  {3, -4, 0},  {11, 2, -2}, {4, 3, -1},   {15, -2, -2}, {10, -3, -1},
};

std::span<const TkwAtPixel> AtPixels(int gbTemplate, bool ext) {
  if (ext) return kExtAt;
  switch (gbTemplate) {
    case 0: return kTemplate0At;
    case 1: return kTemplate1At;
    case 2: return kTemplate23At;
    default: return kTemplate3At;
  }
}

// Pixel x of a row (nullptr: a row above the bitmap); 0 right of the last column.
inline int RowPixel(const std::uint8_t* row, int x, int width) noexcept {
  if (row == nullptr || x >= width) return 0;
  return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

}  // namespace

TkwGenericRegion::TkwGenericRegion() = default;

TkwGenericRegion::TkwGenericRegion(TkwIOStream* subInputStream)
    : FsubInputStream(subInputStream), FregionInfo(std::make_unique<TkwRegionSegmentInformation>(subInputStream)) {}

TkwGenericRegion::~TkwGenericRegion() = default;

void TkwGenericRegion::Init(TkwSegmentHeader&, TkwIOStream& ioStream) {
  FsubInputStream = &ioStream;
  FregionInfo = std::make_unique<TkwRegionSegmentInformation>(&ioStream);
  FregionInfo->ParseHeader();
  const int flags = ioStream.Read() & 0xFF;
  FisMMREncoded = (flags & 1) != 0;
  FgbTemplate = static_cast<std::uint16_t>((flags >> 1) & 3);
  FisTPGDon = (flags & 8) != 0;
  FuseExtTemplates = (flags & 16) != 0;
  FgbAtX.clear();
  FgbAtY.clear();
  if (!FisMMREncoded) {
    const std::size_t count = AtPixels(FgbTemplate, FuseExtTemplates && FgbTemplate == 0).size();
    for (std::size_t i = 0; i < count; ++i) {
      FgbAtX.push_back(static_cast<std::int8_t>(ioStream.Read() & 0xFF));
      FgbAtY.push_back(static_cast<std::int8_t>(ioStream.Read() & 0xFF));
    }
  }
  FdataHeaderOffset = 0;
  FdataOffset = ioStream.GetStreamPos();
  FdataHeaderLength = FdataOffset - FdataHeaderOffset;
  FdataLength = ioStream.GetLength() - FdataHeaderLength;
}

void TkwGenericRegion::SetSize(int gbh, int gbw) {
  if (!FregionInfo) FregionInfo = std::make_unique<TkwRegionSegmentInformation>(FsubInputStream);
  FregionInfo->SetBitmapHeight(gbh);
  FregionInfo->SetBitmapWidth(gbw);
  FmmrDecompressor.reset();
  FregionBitmap.reset();
}

void TkwGenericRegion::SetTemplate(int gbTemplate, bool isTPGDon, std::vector<std::int8_t> gbAtX,
                                   std::vector<std::int8_t> gbAtY) {
  if (gbTemplate < 0 || gbTemplate > 3) throw TkwJBIG2Exception(kMsgGenericRegionParameters);
  FgbTemplate = static_cast<std::uint16_t>(gbTemplate);
  FisTPGDon = isTPGDon;
  FuseExtTemplates = false;
  FgbAtX = std::move(gbAtX);
  FgbAtY = std::move(gbAtY);
}

void TkwGenericRegion::SetParameters(bool isMMREncoded, std::int64_t dataOffset, std::int64_t dataLength, int gbh,
                                     int gbw) {
  FisMMREncoded = isMMREncoded;
  FdataOffset = dataOffset;
  FdataLength = dataLength;
  SetSize(gbh, gbw);
}

void TkwGenericRegion::SetParameters(bool isMMREncoded, int gbTemplate, bool isTPGDon, std::vector<std::int8_t> gbAtX,
                                     std::vector<std::int8_t> gbAtY, int gbh, int gbw,
                                     TkwArithmeticDecoder* arithmeticDecoder, TkwCX* cx) {
  SetTemplate(gbTemplate, isTPGDon, std::move(gbAtX), std::move(gbAtY));
  FisMMREncoded = isMMREncoded;
  if (arithmeticDecoder != nullptr) FarithDecoder = arithmeticDecoder;
  if (cx != nullptr) FCX = cx;
  SetSize(gbh, gbw);
}

void TkwGenericRegion::SetParameters(std::int64_t dataOffset, std::int64_t dataLength, bool isMMREncoded,
                                     int gbTemplate, bool isTPGDon, std::vector<std::int8_t> gbAtX,
                                     std::vector<std::int8_t> gbAtY, int gbh, int gbw) {
  SetTemplate(gbTemplate, isTPGDon, std::move(gbAtX), std::move(gbAtY));
  FisMMREncoded = isMMREncoded;
  FdataOffset = dataOffset;
  FdataLength = dataLength;
  SetSize(gbh, gbw);
}

std::unique_ptr<TkwImageBitmap> TkwGenericRegion::ResetBitmap() noexcept { return std::move(FregionBitmap); }

TkwImageBitmap* TkwGenericRegion::GetRegionBitmap() {
  if (FregionBitmap) return FregionBitmap.get();
  if (!FregionInfo) return nullptr;
  if (FisMMREncoded) DecodeMMR();
  else DecodeArithmetic();
  return FregionBitmap.get();
}

void TkwGenericRegion::DecodeMMR() {
  if (FsubInputStream == nullptr) throw TkwJBIG2Exception(kMsgGenericRegionParameters);
  // Offsets from callers are clamped to the stream, so the window's start cannot overflow.
  const std::int64_t offset = std::clamp<std::int64_t>(FdataOffset, 0, FsubInputStream->GetLength());
  FmmrDecompressor.reset();
  FmmrWindow = std::make_unique<TkwIOStream>(*FsubInputStream, FsubInputStream->GetOffset() + offset, FdataLength);
  FmmrDecompressor = std::make_unique<TkwMMRDecompressor>(FregionInfo->GetBitmapWidth(),
                                                          FregionInfo->GetBitmapHeight(), *FmmrWindow);
  FregionBitmap = FmmrDecompressor->Uncompress();
}

void TkwGenericRegion::ComputeOverrides() {
  const std::span<const TkwAtPixel> nominal = AtPixels(FgbTemplate, FuseExtTemplates && FgbTemplate == 0);
  if (FgbAtX.size() < nominal.size() || FgbAtY.size() < nominal.size()) {
    throw TkwJBIG2Exception(kMsgGenericRegionParameters);
  }
  FgbAtOverride.assign(nominal.size(), false);
  Foverrides = false;
  for (std::size_t i = 0; i < nominal.size(); ++i) {
    FgbAtOverride[i] = FgbAtX[i] != nominal[i].X || FgbAtY[i] != nominal[i].Y;
    Foverrides = Foverrides || FgbAtOverride[i];
  }
}

void TkwGenericRegion::DecodeArithmetic() {
  ComputeOverrides();
  auto bitmap = std::make_unique<TkwImageBitmap>(FregionInfo->GetBitmapWidth(), FregionInfo->GetBitmapHeight());
  // A handed-in decoder reads data of a length unknown here: no bound.
  std::int64_t budget = INT64_MAX;
  if (FarithDecoder == nullptr) {
    if (FsubInputStream == nullptr) throw TkwJBIG2Exception(kMsgGenericRegionParameters);
    // Four more bytes: the two the decoder starts with and the fill it may need to finish.
    budget = (std::clamp<std::int64_t>(FdataLength, 0, INT32_MAX) + 4) * kMaxDecisionsPerByte;
    FsubInputStream->SetStreamPos(FdataOffset);
    FownedArithDecoder = std::make_unique<TkwArithmeticDecoder>(*FsubInputStream);
    FarithDecoder = FownedArithDecoder.get();
  }
  if (FCX == nullptr) {
    FownedCX = std::make_unique<TkwCX>(kContexts, 1);
    FCX = FownedCX.get();
  }
  const TkwTemplateLayout& layout = kLayouts[FgbTemplate];
  const int stride = bitmap->GetRowStride();
  auto& bytes = bitmap->GetByteArray();
  // An empty row decodes nothing however many rows there are.
  const int height = bitmap->GetWidth() == 0 ? 0 : bitmap->GetHeight();
  int ltp = 0;
  std::int64_t decisions = 0;
  // Past the budget a region far larger than its data would decode fill for minutes; its rows stay 0.
  for (int y = 0; y < height && decisions <= budget; ++y) {
    decisions += 1;
    try {
      if (FisTPGDon) {
        FCX->Setindex(layout.Sltp);
        ltp ^= FarithDecoder->Decode(*FCX);
      }
      if (ltp == 1) {
        if (y > 0) {
          const auto above = bytes.begin() + static_cast<std::ptrdiff_t>(y - 1) * stride;
          std::copy(above, above + stride, above + stride);
        }
        continue;
      }
      decisions += bitmap->GetWidth();
      DecodeRow(*bitmap, y);
    } catch (const Exception&) {
      // The row stays as far as it was decoded; the next one goes on.
    }
  }
  FregionBitmap = std::move(bitmap);
}

void TkwGenericRegion::DecodeRow(TkwImageBitmap& bitmap, int y) {
  // Contexts reach 16 bits: a smaller set goes the checked way.
  const bool plain = typeid(*FarithDecoder) == typeid(TkwArithmeticDecoder) && FCX->GetSize() >= kContexts;
  if (plain) {
    const bool skip = Fskip != nullptr;
    if (!skip && !Foverrides) {
      switch (FgbTemplate) {
        case 0: return DecodeRowFast<0, false, false>(bitmap, y);
        case 1: return DecodeRowFast<1, false, false>(bitmap, y);
        case 2: return DecodeRowFast<2, false, false>(bitmap, y);
        default: return DecodeRowFast<3, false, false>(bitmap, y);
      }
    }
    switch (FgbTemplate) {
      case 0: return skip ? DecodeRowFast<0, true, true>(bitmap, y) : DecodeRowFast<0, false, true>(bitmap, y);
      case 1: return skip ? DecodeRowFast<1, true, true>(bitmap, y) : DecodeRowFast<1, false, true>(bitmap, y);
      case 2: return skip ? DecodeRowFast<2, true, true>(bitmap, y) : DecodeRowFast<2, false, true>(bitmap, y);
      default: return skip ? DecodeRowFast<3, true, true>(bitmap, y) : DecodeRowFast<3, false, true>(bitmap, y);
    }
  }
  switch (FgbTemplate) {
    case 0: return plain ? DecodeRowWith<true, 0>(bitmap, y) : DecodeRowWith<false, 0>(bitmap, y);
    case 1: return plain ? DecodeRowWith<true, 1>(bitmap, y) : DecodeRowWith<false, 1>(bitmap, y);
    case 2: return plain ? DecodeRowWith<true, 2>(bitmap, y) : DecodeRowWith<false, 2>(bitmap, y);
    default: return plain ? DecodeRowWith<true, 3>(bitmap, y) : DecodeRowWith<false, 3>(bitmap, y);
  }
}

template <bool kPlain, int kTemplate>
void TkwGenericRegion::DecodeRowWith(TkwImageBitmap& bitmap, int y) {
  constexpr TkwTemplateLayout layout = kLayouts[kTemplate];
  const std::span<const TkwAtPixel> atPixels = AtPixels(FgbTemplate, FuseExtTemplates && FgbTemplate == 0);
  const int width = bitmap.GetWidth();
  const int stride = bitmap.GetRowStride();
  std::uint8_t* const data = bitmap.GetByteArray().data();
  std::uint8_t* const row = data + static_cast<std::ptrdiff_t>(y) * stride;
  const std::uint8_t* const row1 = y >= 1 ? row - stride : nullptr;
  const std::uint8_t* const row2 = y >= 2 && layout.Row2Mask != 0 ? row - 2 * stride : nullptr;
  // Registers hold the pixels up to the reach of the template at column -1.
  const TkwImageBitmap* const skip = Fskip;
  const bool overrides = Foverrides;
  TkwCX& cx = *FCX;
  TkwArithmeticDecoder& decoder = *FarithDecoder;
  std::uint8_t* const states = cx.States();
  [[maybe_unused]] TkwArithmeticDecoder::Registers registers = decoder.LoadRegisters();
  int lastContext = -1;
  std::uint32_t current = 0;
  std::uint32_t line1 = 0;
  std::uint32_t line2 = 0;
  for (int x = 0; x < layout.Row1Reach; ++x) line1 = (line1 << 1) | static_cast<std::uint32_t>(RowPixel(row1, x, width));
  for (int x = 0; x < layout.Row2Reach; ++x) line2 = (line2 << 1) | static_cast<std::uint32_t>(RowPixel(row2, x, width));
  for (int x = 0; x < width; ++x) {
    line1 = (line1 << 1) | static_cast<std::uint32_t>(RowPixel(row1, x + layout.Row1Reach, width));
    line2 = (line2 << 1) | static_cast<std::uint32_t>(RowPixel(row2, x + layout.Row2Reach, width));
    if (skip != nullptr && skip->GetPixel(x, y) != 0) {
      current <<= 1;
      continue;
    }
    std::uint32_t context = (current & static_cast<std::uint32_t>(layout.CurrentMask)) |
                            ((line1 & static_cast<std::uint32_t>(layout.Row1Mask)) << layout.Row1Shift) |
                            ((line2 & static_cast<std::uint32_t>(layout.Row2Mask)) << layout.Row2Shift);
    if (overrides) {
      for (std::size_t i = 0; i < atPixels.size(); ++i) {
        if (!FgbAtOverride[i]) continue;
        const auto bit = static_cast<std::uint32_t>(atPixels[i].Bit);
        const std::uint32_t pixel = bitmap.GetPixel(x + FgbAtX[i], y + FgbAtY[i]);
        context = (context & ~(1U << bit)) | (pixel << bit);
      }
    }
    int pixel;
    if constexpr (kPlain) {
      lastContext = static_cast<int>(context);
      pixel = decoder.DecodeWith(registers, states[context]);
    } else {
      cx.Setindex(static_cast<int>(context));
      pixel = decoder.Decode(cx);
    }
    current = (current << 1) | static_cast<std::uint32_t>(pixel);
    // Written at once: AT pixels may read this row.
    if (pixel != 0) row[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
  }
  if constexpr (kPlain) {
    decoder.StoreRegisters(registers);
    if (lastContext >= 0) cx.Setindex(lastContext);
  }
}

template <int kTemplate, bool kSkip, bool kMoved>
void TkwGenericRegion::DecodeRowFast(TkwImageBitmap& bitmap, int y) {
  constexpr TkwTemplateLayout layout = kLayouts[kTemplate];
  static_assert(layout.Row1Reach >= 1 && layout.Row1Reach <= 8 && layout.Row2Reach <= 8);
  const int width = bitmap.GetWidth();
  const int stride = bitmap.GetRowStride();
  if (width <= 0) return;
  std::uint8_t* const row = bitmap.GetByteArray().data() + static_cast<std::ptrdiff_t>(y) * stride;
  const std::uint8_t* const row1 = y >= 1 ? row - stride : nullptr;
  const std::uint8_t* const row2 = y >= 2 && layout.Row2Mask != 0 ? row - 2 * stride : nullptr;
  TkwCX& cx = *FCX;
  TkwArithmeticDecoder& decoder = *FarithDecoder;
  std::uint8_t* const states = cx.States();
  TkwArithmeticDecoder::Registers registers = decoder.LoadRegisters();
  // Row registers shift left once per pixel and take in the next byte at the start of each byte of the
  // row, so that column x + r always sits at bit 15 - r. The bitmap is new: its padding bits are 0, as
  // are the bytes past the row, which are never taken in.
  std::uint32_t line1 = row1 != nullptr ? static_cast<std::uint32_t>(row1[0]) << 8 : 0;
  std::uint32_t line2 = row2 != nullptr ? static_cast<std::uint32_t>(row2[0]) << 8 : 0;
  // The skip row and moved AT pixels the same way, at column x + offset.
  struct TkwTap {
    TkwBitmapRow Row;
    std::int64_t Offset = 0;
    std::uint32_t Bit = 0;
    int History = -1;  // >= 0: the pixel of this row that many columns before x - 1, from current
    std::uint32_t Line = 0;
  };
  const std::span<const TkwAtPixel> nominal = AtPixels(FgbTemplate, FuseExtTemplates && FgbTemplate == 0);
  std::array<TkwTap, kExtAtPixels> taps{};
  int tapCount = 0;
  std::uint32_t clear = 0xFFFFFFFFU;
  if constexpr (kMoved) {
    for (std::size_t i = 0; i < nominal.size(); ++i) {
      if (!FgbAtOverride[i]) continue;
      const int ax = FgbAtX[i];
      const int ay = FgbAtY[i];
      TkwTap& tap = taps[static_cast<std::size_t>(tapCount++)];
      tap.Bit = static_cast<std::uint32_t>(nominal[i].Bit);
      clear &= ~(1U << tap.Bit);
      if (ay == 0 && ax < 0 && ax > -16) {
        tap.History = -ax - 1;
      } else if (ay < 0 || (ay == 0 && ax < 0)) {
        // Rows above, or this row at least 16 columns back: whole bytes of it are written before they
        // are taken in.
        tap.Row = TkwBitmapRow::Of(bitmap, std::int64_t{y} + ay);
        tap.Offset = ax;
      }
      // Any other place is below or right of the pixel: not decoded yet, so 0 (the bitmap is new).
      tap.Line = tap.Row.Byte(tap.Offset - 8) << 16 | tap.Row.Byte(tap.Offset) << 8;
    }
  }
  TkwBitmapRow skipRow;
  std::uint32_t skipLine = 0;
  if constexpr (kSkip) {
    skipRow = TkwBitmapRow::Of(*Fskip, y);
    skipLine = skipRow.Byte(0) << 8;
  }
  std::uint32_t current = 0;
  int lastContext = -1;
  int k = 0;
  std::uint32_t out = 0;
  try {
    for (; k < stride; ++k) {
      if (k + 1 < stride) {
        if (row1 != nullptr) line1 |= row1[k + 1];
        if (row2 != nullptr) line2 |= row2[k + 1];
      }
      const std::int64_t next = 8 * std::int64_t{k + 1};
      if constexpr (kMoved) {
        for (int t = 0; t < tapCount; ++t) taps[static_cast<std::size_t>(t)].Line |= taps[static_cast<std::size_t>(t)].Row.Byte(next + taps[static_cast<std::size_t>(t)].Offset);
      }
      if constexpr (kSkip) skipLine |= skipRow.Byte(next);
      const int count = std::min(8, width - 8 * k);
      out = 0;
      for (int i = 0; i < count; ++i) {
        std::uint32_t pixel = 0;
        if (!kSkip || ((skipLine >> 15) & 1) == 0) {
          std::uint32_t context =
              (current & static_cast<std::uint32_t>(layout.CurrentMask)) |
              (((line1 >> (15 - layout.Row1Reach)) & static_cast<std::uint32_t>(layout.Row1Mask)) << layout.Row1Shift) |
              (((line2 >> (15 - layout.Row2Reach)) & static_cast<std::uint32_t>(layout.Row2Mask)) << layout.Row2Shift);
          if constexpr (kMoved) {
            context &= clear;
            for (int t = 0; t < tapCount; ++t) {
              const TkwTap& tap = taps[static_cast<std::size_t>(t)];
              const std::uint32_t bit =
                  tap.History >= 0 ? (current >> tap.History) & 1 : (tap.Line >> 15) & 1;
              context |= bit << tap.Bit;
            }
          }
          lastContext = static_cast<int>(context);
          pixel = static_cast<std::uint32_t>(decoder.DecodeWith(registers, states[context]));
        }
        current = (current << 1) | pixel;
        out |= pixel << (7 - i);
        line1 <<= 1;
        line2 <<= 1;
        if constexpr (kMoved) {
          for (int t = 0; t < tapCount; ++t) taps[static_cast<std::size_t>(t)].Line <<= 1;
        }
        if constexpr (kSkip) skipLine <<= 1;
      }
      row[k] |= static_cast<std::uint8_t>(out);
    }
  } catch (...) {
    // The row keeps the pixels decoded so far.
    if (k < stride) row[k] |= static_cast<std::uint8_t>(out);
    throw;
  }
  decoder.StoreRegisters(registers);
  if (lastContext >= 0) cx.Setindex(lastContext);
}

}  // namespace kw
