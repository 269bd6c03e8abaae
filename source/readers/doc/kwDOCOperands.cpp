/*
 * Turns the raw bytes of Word 97-2003 modifiers into pixels, colours, border values and line
 * spacing. The readers take their fields from a TOperand strictly in stored order, since each read
 * moves its cursor and uses up part of the operand's size. Borders take two steps: ReadBorder or
 * ReadBorder80 fills a TBorderValues, then ApplyBorder puts it on a TkwBorder. Both shading forms
 * meet in ShownShading, which reduces two colours and a pattern to one colour or none.
 */
#include "kwDOCOperands.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "Numbers.h"
#include "kwUtils.h"
#include "kwvDOCParser.h"

namespace kw::readers::sprm {
namespace {

// The last byte of both border forms: space (points) in bits 0-4, shadow bit 0x20, frame bit 0x40.
void ReadBorderFlags(TBorderValues& values, int flags) {
  values.Space = flags & 0x1F;
  values.Shadow = (flags & 0x20) != 0;
  values.Frame = (flags & 0x40) != 0;
}

}  // namespace

long double TwipsToPixels(long double twips) {
  return ConvertUnit(TkwMeasurementUnit::muTwips, TkwMeasurementUnit::muPixels, twips);
}
// The floor goes downwards for negative lengths too: -0.5 pixels becomes -1, where the cast alone
// would give 0.
int PxFloor(int twips) { return static_cast<int>(std::floor(TwipsToPixels(twips))); }
int PxRound(int twips) { return RoundInt(static_cast<double>(TwipsToPixels(twips))); }

// The widest border line Word draws: 96 eighths, 12 points; the byte holds up to 254.
constexpr int kMaxBorderEighths = 96;

int BorderWidthToPixels(int eighths, int brcType) {
  if (eighths == 0xFF || brcType == 0xFF || brcType == 0) return 0;
  // Both divisions round up, so a thin line does not vanish: 4 eighths give 11 / 8 = 1 point, then
  // 167 / 72 = 2 pixels. The cap of 96 eighths ends at 12 points and 16 pixels; a width of 0 stays
  // 0.
  const int points = (std::min(eighths, kMaxBorderEighths) + 7) / 8;
  return (points * 96 + 71) / 72;
}

bool Toggle(int operand, bool current) {
  switch (operand) {
    case 0: return false;
    case 0x80: return current;
    case 0x81: return !current;
    default: return true;
  }
}

TkwDashStyle PenStyleOf(int brcType) {
  switch (brcType) {
    case 6: return TkwDashStyle::dsDot;
    case 7: return TkwDashStyle::dsDash;
    case 8: return TkwDashStyle::dsDashDot;
    case 9: return TkwDashStyle::dsDashDotDot;
    case 22: return TkwDashStyle::dsDash;
    case 23: return TkwDashStyle::dsDashDot;
    default: return TkwDashStyle::dsSolid;
  }
}

TkwBorderKind BorderKindOf(int brcType) {
  switch (brcType) {
    case 2: return TkwBorderKind::bkThick;
    case 3: return TkwBorderKind::bkDouble;
    case 10: return TkwBorderKind::bkTriple;
    case 11: return TkwBorderKind::bkThinThickSmall;
    case 12: return TkwBorderKind::bkThickThinSmall;
    case 13: return TkwBorderKind::bkThinThickThinSmall;
    case 14: return TkwBorderKind::bkThinThickMedium;
    case 15: return TkwBorderKind::bkThickThinMedium;
    case 16: return TkwBorderKind::bkThinThickThinMedium;
    case 17: return TkwBorderKind::bkThinThickLarge;
    case 18: return TkwBorderKind::bkThickThinLarge;
    case 19: return TkwBorderKind::bkThinThickThinLarge;
    case 20: return TkwBorderKind::bkWave;
    case 21: return TkwBorderKind::bkDoubleWave;
    case 22: return TkwBorderKind::bkDashSmallGap;
    case 23: return TkwBorderKind::bkDashDotStroked;
    case 24: return TkwBorderKind::bkEmboss;
    case 25: return TkwBorderKind::bkEngrave;
    case 26: return TkwBorderKind::bkOutset;
    case 27: return TkwBorderKind::bkInset;
    default: return TkwBorderKind::bkSingle;
  }
}

TkwRGBColor ReadRGB(TOperand& operand) {
  // Read in separate statements because C++ leaves the evaluation order of function arguments
  // open; reads inside the call could swap the channels.
  const int red = operand.Byte();
  const int green = operand.Byte();
  const int blue = operand.Byte();
  return MakeRGBColor(static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                      static_cast<std::uint8_t>(blue));
}


namespace {

// Thousandths of the foreground a shading pattern shows; 0 for the clear pattern and for the stripes and
// grids, which show their background.
int PatternShare(int ipat) noexcept {
  static constexpr int kPlain[] = {0, 1000, 50, 100, 200, 250, 300, 400, 500, 600, 700, 750, 800, 900};
  static constexpr int kFine[] = {25,  75,  125, 150, 175, 225, 275, 325, 350, 375, 425, 450, 475, 525,
                                  550, 575, 625, 650, 675, 725, 775, 825, 850, 875, 925, 950, 975};
  // The tables cover patterns 0 to 13 and 35 to 61: pattern 5 shows 250 thousandths, and pattern
  // 37 is entry 2 of the second table, 125.
  if (ipat >= 0 && ipat < static_cast<int>(std::size(kPlain))) return kPlain[ipat];
  if (ipat >= 35 && ipat < 35 + static_cast<int>(std::size(kFine))) return kFine[ipat - 35];
  return 0;
}

std::optional<TkwRGBColor> ShownShading(std::optional<TkwRGBColor> fore, std::optional<TkwRGBColor> back, int ipat) {
  if (ipat == 0xFFFF) return std::nullopt;
  const int share = PatternShare(ipat);
  // Without a share the background passes through as it is, so an automatic one stays empty
  // instead of turning white as in the mix below.
  if (share == 0) return back;
  return MixShading(fore.value_or(TkwRGBColor{}), back.value_or(TkwRGBColor{255, 255, 255}), share);
}

}  // namespace

std::optional<TkwRGBColor> ReadShading(TOperand& operand) {
  // The colour bytes are read even when the flag after them says automatic, to keep the cursor in
  // step for the later fields.
  const TkwRGBColor fore = ReadRGB(operand);
  const bool foreAuto = operand.Byte() == 0xFF;
  const TkwRGBColor back = ReadRGB(operand);
  const bool backAuto = operand.Byte() == 0xFF;
  const int ipat = operand.Word();
  return ShownShading(foreAuto ? std::nullopt : std::optional(fore), backAuto ? std::nullopt : std::optional(back),
                      ipat);
}

std::optional<TkwRGBColor> ReadShading80(TOperand& operand) {
  const int value = operand.Word();
  // Tested on the whole word, since the pattern is cut to 6 bits below and could not equal the
  // 0xFFFF that ShownShading looks for. As an example, 0x0CA2 holds foreground index 2, background
  // index 5 and pattern 3, a share of 100.
  if (value == 0xFFFF) return std::nullopt;
  const int fore = value & 0x1F;
  const int back = (value >> 5) & 0x1F;
  const auto colour = [](int ico) {
    return ico == 0 ? std::nullopt : std::optional(TkwDOCHelperFunctions::GetColorFromIco(ico));
  };
  return ShownShading(colour(fore), colour(back), value >> 10);
}

TBorderValues ReadBorder(TOperand& operand) {
  TBorderValues values;
  values.Color = ReadRGB(operand);
  values.HasColor = operand.Byte() != 0xFF;
  const int width = operand.Byte();
  values.BrcType = operand.Byte();
  values.Width = BorderWidthToPixels(width, values.BrcType);
  ReadBorderFlags(values, operand.Byte());
  operand.Skip(1);
  return values;
}


TBorderValues ReadBorder80(TOperand& operand) {
  TBorderValues values;
  const int width = operand.Byte();
  values.BrcType = operand.Byte();
  values.Color = TkwDOCHelperFunctions::GetColorFromIco(operand.Byte());
  values.Width = BorderWidthToPixels(width, values.BrcType);
  ReadBorderFlags(values, operand.Byte());
  return values;
}

void ApplyBorder(TkwBorder& border, const TBorderValues& values) {
  // An automatic colour leaves the border's present one. Shadow and Frame are not carried over
  // here; SetPageBorder sets them itself after this call.
  if (values.HasColor) border.SetColor(values.Color);
  border.SetBorderWidth(values.Width);
  border.Setspace(values.Space);
  border.SetPenStyle(PenStyleOf(values.BrcType));
  border.SetKind(BorderKindOf(values.BrcType));
}

TkwDocSpecificProperties* RecordOf(TObject* additionalInfo) {
  return dynamic_cast<TkwDocSpecificProperties*>(additionalInfo);
}

void SetLineSpacing(TkwParagraphProperties& properties, TOperand& operand) {
  const int dyaLine = operand.Word();
  const int multiple = operand.Word();
  // The word is read unsigned, so a negative height sits at the top of the range: 65296 stands for
  // -240 and sets exactly 240. Heights from 31681 to 33855 change nothing, nor do lower ones with
  // a multiple other than 0 or 1.
  if (dyaLine >= 33856) {
    properties.SetLineSpacing(65536 - dyaLine);
    properties.SetLineSpacingRule(TkwSpacingRule::srExact);
  } else if (dyaLine <= 31680 && (multiple == 0 || multiple == 1)) {
    properties.SetLineSpacing(dyaLine);
    properties.SetLineSpacingRule(multiple == 1 ? TkwSpacingRule::srAuto : TkwSpacingRule::srAtleast);
  }
}

std::int64_t U32(std::span<const std::uint8_t> bytes, std::int64_t at) noexcept {
  // Widened before shifting, so a high byte of 0x80 or more still gives a positive number and
  // 0xFFFFFFFF does not turn into -1.
  return static_cast<std::int64_t>(bytes[at]) | static_cast<std::int64_t>(bytes[at + 1]) << 8 |
         static_cast<std::int64_t>(bytes[at + 2]) << 16 | static_cast<std::int64_t>(bytes[at + 3]) << 24;
}

std::int64_t U16(std::span<const std::uint8_t> bytes, std::int64_t at) noexcept {
  return static_cast<std::int64_t>(bytes[at]) | static_cast<std::int64_t>(bytes[at + 1]) << 8;
}

}  // namespace kw::readers::sprm
