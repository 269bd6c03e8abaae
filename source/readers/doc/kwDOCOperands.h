#pragma once

// Operand readers and unit helpers shared by the Word 97-2003 modifier, section and piece-table readers.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "kwDOCHelper.h"
#include "kwExceptions.h"
#include "kwWordDOMClasses.h"
#include "kwWordDOMProperties.h"

namespace kw::readers::sprm {

// One operand, read through the checked reader and never past the operand's own size; either overrun
// raises ExInvalidBuffer, which drops the modifier.
class TOperand {
 public:
  TOperand(TkwBinaryReader& reader, const TkwPRL& prl) : FReader(reader), FLeft(prl.GetOperandSize()), FSize(FLeft) {
    reader.Seek(prl.GetOffset(), TkwSeekOrigin::soBegin);
  }
  int Byte() { return static_cast<int>(Read(1)); }
  int Word() { return static_cast<int>(Read(2)); }
  int SignedWord() { return static_cast<std::int16_t>(Read(2)); }
  std::int64_t Long() { return Read(4); }
  void Skip(std::int64_t count) {
    Need(count);
    FReader.Seek(count, TkwSeekOrigin::soCurrent);
  }
  std::int64_t GetSize() const noexcept { return FSize; }

 private:
  std::int64_t Read(std::int64_t size) {
    Need(size);
    return FReader.GetDecimalValue(size);
  }
  void Need(std::int64_t count) {
    if (count > FLeft) throw ExInvalidBuffer(static_cast<std::uint64_t>(FReader.GetOffset()));
    FLeft -= count;
  }

  TkwBinaryReader& FReader;
  std::int64_t FLeft;
  const std::int64_t FSize;
};

long double TwipsToPixels(long double twips);
int PxFloor(int twips);
int PxRound(int twips);

// A line width in eighths of a point as whole pixels: up to whole points first, then up to whole pixels.
// The nil border (width or type 255) and the type "none" (0) draw nothing.
int BorderWidthToPixels(int eighths, int brcType);

// An on/off operand: 0 off, 0x80 as it stands, 0x81 the opposite, anything else on.
bool Toggle(int operand, bool current);

TkwDashStyle PenStyleOf(int brcType);
// The lines of a border of that type (brcType): single for the dotted and dashed ones and unknown types.
TkwBorderKind BorderKindOf(int brcType);

// A border line as read, before it is put on a side.
struct TBorderValues {
  TkwRGBColor Color{};
  bool HasColor = true;
  int Width = 0;
  int BrcType = 0;
  int Space = 0;
  bool Shadow = false;
  bool Frame = false;
};

TkwRGBColor ReadRGB(TOperand& operand);
// The 8-byte border: colour (red, green, blue, automatic), width, type, space, one unused byte.
TBorderValues ReadBorder(TOperand& operand);
// The 4-byte border of older files: width, type, colour index, space.
TBorderValues ReadBorder80(TOperand& operand);
void ApplyBorder(TkwBorder& border, const TBorderValues& values);

// The colour a shading shows: its pattern's share of the foreground (black when automatic) over the
// background; nothing where it shows none (an automatic background under a clear pattern, the nil pattern).
// The 10-byte shading: foreground and background (red, green, blue, automatic), pattern.
std::optional<TkwRGBColor> ReadShading(TOperand& operand);
// The 2-byte shading of older files: foreground and background colour indices (0 automatic) and pattern.
std::optional<TkwRGBColor> ReadShading80(TOperand& operand);

template <typename TProperties>
TkwBorder& EnsureBorder(TProperties& properties, TkwBorderType side) {
  if (properties.GetBorder(side) == nullptr) properties.SetBorder(side, std::make_unique<TkwBorder>());
  return *properties.GetBorder(side);
}

TkwDocSpecificProperties* RecordOf(TObject* additionalInfo);

// sprmPDyaLine: a height below zero is exact; a positive one is in 240ths of a line (auto) or a minimum.
void SetLineSpacing(TkwParagraphProperties& properties, TOperand& operand);

// Little-endian numbers of a byte table; the caller has checked the bounds.
std::int64_t U32(std::span<const std::uint8_t> bytes, std::int64_t at) noexcept;
std::int64_t U16(std::span<const std::uint8_t> bytes, std::int64_t at) noexcept;

}  // namespace kw::readers::sprm
