#include "kwvDOCParser.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Numbers.h"
#include "kwDOCLists.h"
#include "kwExceptions.h"
#include "kwUtils.h"
#include "kwWordDOMParagraphs.h"
#include "kwWordDOMProperties.h"
#include "kwWordDOMStyles.h"
#include "kwWordDOMTables.h"
#include "kwWordDOMMediator.h"
#include "kwWordDOMClasses.h"
#include "kwWordDOMDocument.h"
#include "kwWordDOMSections.h"

namespace kw::readers {
namespace {

constexpr int kGroupParagraph = 1;
constexpr int kGroupCharacter = 2;
constexpr int kGroupTable = 5;

constexpr std::int64_t kSprmTDefTable = 0xD608;
constexpr std::int64_t kSprmPChgTabs = 0xC615;
constexpr std::int64_t kSizeFromContents = 255;

// Elements of the explicitly-set sets.
constexpr std::uint8_t kSetBold = 1;
constexpr std::uint8_t kSetItalic = 2;
constexpr std::uint8_t kSetUnderline = 4;
constexpr std::uint8_t kSetColor = 8;
constexpr std::uint8_t kSetFontSize = 16;
constexpr std::uint8_t kSetStrikeOut = 32;
constexpr std::uint8_t kSetNumberLevel = 4;
constexpr std::uint8_t kSetNumberID = 8;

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

long double TwipsToPixels(long double twips) {
  return ConvertUnit(TkwMeasurementUnit::muTwips, TkwMeasurementUnit::muPixels, twips);
}
int PxFloor(int twips) { return static_cast<int>(std::floor(TwipsToPixels(twips))); }
int PxRound(int twips) { return RoundInt(static_cast<double>(TwipsToPixels(twips))); }

// A line width in eighths of a point as whole pixels: up to whole points first, then up to whole pixels.
// The nil border (width or type 255) and the type "none" (0) draw nothing.
int BorderWidthToPixels(int eighths, int brcType) {
  if (eighths == 0xFF || brcType == 0xFF || brcType == 0) return 0;
  const int points = (eighths + 7) / 8;
  return (points * 96 + 71) / 72;
}

// An on/off operand: 0 off, 0x80 as it stands, 0x81 the opposite, anything else on.
bool Toggle(int operand, bool current) {
  switch (operand) {
    case 0: return false;
    case 0x80: return current;
    case 0x81: return !current;
    default: return true;
  }
}

TkwHAlignment AlignmentOf(int jc) {
  switch (jc) {
    case 1: return TkwHAlignment::haCenter;
    case 2: return TkwHAlignment::haRight;
    case 3: return TkwHAlignment::haJustify;
    default: return TkwHAlignment::haLeft;
  }
}

TkwDashStyle PenStyleOf(int brcType) {
  switch (brcType) {
    case 6: return TkwDashStyle::dsDot;
    case 7: return TkwDashStyle::dsDash;
    case 8: return TkwDashStyle::dsDashDot;
    case 9: return TkwDashStyle::dsDashDotDot;
    default: return TkwDashStyle::dsSolid;
  }
}

void IncludeRunMark(TkwRunProperties& properties, std::uint8_t element) {
  TkwExplicitlySetValues marks = properties.GetExplicitlySetVal();
  marks.Include(element);
  properties.SetExplicitlySetVal(marks);
}

void IncludeParaMark(TkwParagraphProperties& properties, std::uint8_t element) {
  TkwExplicitlySetParaProperties marks = properties.GetExplicitlySetParaProperties();
  marks.Include(element);
  properties.SetExplicitlySetParaProperties(marks);
}

void SetFontStyle(TkwRunProperties& properties, TkwFontStyle style, bool on, std::uint8_t mark) {
  TkwFontStyles styles = properties.GetFontStyle();
  if (on)
    styles.Include(style);
  else
    styles.Exclude(style);
  properties.SetFontStyle(styles);
  IncludeRunMark(properties, mark);
}

void ToggleFontStyle(TkwRunProperties& properties, TkwFontStyle style, int operand, std::uint8_t mark) {
  SetFontStyle(properties, style, Toggle(operand, properties.GetFontStyle().Contains(style)), mark);
}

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

// The last byte of both border forms: space (points) in bits 0-4, shadow bit 0x20, frame bit 0x40.
void ReadBorderFlags(TBorderValues& values, int flags) {
  values.Space = flags & 0x1F;
  values.Shadow = (flags & 0x20) != 0;
  values.Frame = (flags & 0x40) != 0;
}

TkwRGBColor ReadRGB(TOperand& operand) {
  const int red = operand.Byte();
  const int green = operand.Byte();
  const int blue = operand.Byte();
  return MakeRGBColor(static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                      static_cast<std::uint8_t>(blue));
}

// The 8-byte border: colour (red, green, blue, automatic), width, type, space, one unused byte.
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

// The 4-byte border of older files: width, type, colour index, space.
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
  if (values.HasColor) border.SetColor(values.Color);
  border.SetBorderWidth(values.Width);
  border.Setspace(values.Space);
}

constexpr std::array<TkwBorderType, 6> kTableSides = {TkwBorderType::Top,     TkwBorderType::Left,
                                                      TkwBorderType::Bottom,  TkwBorderType::Right,
                                                      TkwBorderType::InsideH, TkwBorderType::InsideV};

template <typename TProperties>
TkwBorder& EnsureBorder(TProperties& properties, TkwBorderType side) {
  if (properties.GetBorder(side) == nullptr) properties.SetBorder(side, std::make_unique<TkwBorder>());
  return *properties.GetBorder(side);
}

void ApplyTableBorders(flow::TkwTable& table, TOperand& operand, TBorderValues (*readBorder)(TOperand&)) {
  std::array<TBorderValues, kTableSides.size()> values;
  for (TBorderValues& value : values) value = readBorder(operand);
  for (std::size_t i = 0; i < kTableSides.size(); ++i)
    ApplyBorder(EnsureBorder(table.GetTableProperties(), kTableSides[i]), values[i]);
}

TkwTableCellProperties& EnsureCellProperties(TkwTableCell& cell) {
  if (cell.GetTableCellProperties() == nullptr) cell.SetTableCellProperties(std::make_unique<TkwTableCellProperties>());
  return *cell.GetTableCellProperties();
}

// Calls f for the cells first to lim - 1 of the row that exist.
template <typename F>
void ForCells(const TkwTableRow& row, int first, int lim, F f) {
  const int end = std::min(lim, row.GetCells().GetCount());
  for (int i = std::max(first, 0); i < end; ++i) f(*row.GetCells()[i]);
}

TkwWidthType WidthTypeOfTable(int fts, TkwWidthType current) {
  switch (fts) {
    case 1: return TkwWidthType::wtAuto;
    case 2: return TkwWidthType::wtPercent;
    case 3: return TkwWidthType::wtUnits;
    default: return current;
  }
}

TkwWidthType WidthTypeOfCell(int fts, TkwWidthType current) {
  switch (fts) {
    case 1: return TkwWidthType::wtAuto;
    case 2: return TkwWidthType::wtPercent;
    case 3: return TkwWidthType::wtFixed;
    case 19: return TkwWidthType::wtUnits;
    default: return current;
  }
}

// A width for its type: fiftieths of a percent stay as they are, lengths become pixels.
int WidthOf(TkwWidthType type, int width) { return type == TkwWidthType::wtPercent ? width : PxRound(width); }

// The operand length of a tab-stop change whose size byte leaves it to the contents: a count of deleted
// stops (4 bytes each), then a count of added ones (3 bytes each). -1 when the counts pass `available`.
std::int64_t ChgTabsSize(TkwBinaryReader& reader, std::int64_t available) {
  const std::int64_t start = reader.GetOffset();
  std::int64_t size = -1;
  if (available >= 1) {
    const std::int64_t addedAt = 1 + 4 * reader.GetDecimalValue(1);
    if (addedAt < available) {
      reader.Seek(start + addedAt, TkwSeekOrigin::soBegin);
      size = addedAt + 1 + 3 * reader.GetDecimalValue(1);
    }
  }
  reader.Seek(start, TkwSeekOrigin::soBegin);
  return size;
}

TkwDocSpecificProperties* RecordOf(TObject* additionalInfo) {
  return dynamic_cast<TkwDocSpecificProperties*>(additionalInfo);
}

// sprmPDyaLine: a height below zero is exact; a positive one is in 240ths of a line (auto) or a minimum.
void SetLineSpacing(TkwParagraphProperties& properties, TOperand& operand) {
  const int dyaLine = operand.Word();
  const int multiple = operand.Word();
  if (dyaLine >= 33856) {
    properties.SetLineSpacing(65536 - dyaLine);
    properties.SetLineSpacingRule(TkwSpacingRule::srExact);
  } else if (dyaLine <= 31680 && (multiple == 0 || multiple == 1)) {
    properties.SetLineSpacing(dyaLine);
    properties.SetLineSpacingRule(multiple == 1 ? TkwSpacingRule::srAuto : TkwSpacingRule::srAtleast);
  }
}

void SetParagraphBorder(TkwParagraphProperties& properties, int ispmd, TOperand& operand) {
  const TBorderValues values = ReadBorder(operand);
  auto border = std::make_unique<TkwBorder>();
  ApplyBorder(*border, values);
  border->SetPenStyle(PenStyleOf(values.BrcType));
  if (properties.GetParaBorder() == nullptr) properties.SetParaBorder(std::make_unique<TkwParaBorder>());
  TkwParaBorder& paraBorder = *properties.GetParaBorder();
  switch (ispmd) {
    case 78: paraBorder.SetTop(std::move(border)); break;
    case 79: paraBorder.SetLeft(std::move(border)); break;
    case 80: paraBorder.SetBottom(std::move(border)); break;
    default: paraBorder.SetRight(std::move(border)); break;
  }
}

// sprmCSymbol: the font index and the character.
void SetSymbol(TkwDocSpecificProperties& record, TOperand& operand) {
  const int fontIndex = operand.Word();
  const int character = operand.Word();
  record.SetIsSymbol(true);
  record.SetSymbolFontIndex(fontIndex);
  record.SetSymbolChar(static_cast<char16_t>(character));
}

// sprmTDyaRowHeight: above zero a minimum, below zero an exact height, zero automatic; twips.
void SetRowHeight(TkwTableRow& row, TOperand& operand) {
  const int value = operand.SignedWord();
  const TkwSpacingRule rule = value > 0   ? TkwSpacingRule::srAtleast
                              : value < 0 ? TkwSpacingRule::srExact
                                          : TkwSpacingRule::srAuto;
  row.GetTableRowProperties().SetHeightSpacingRule(rule);
  row.GetTableRowProperties().SetHeight(std::abs(value));
  row.SetActRowHeight(std::abs(value));
}

// sprmTDefTable: the cell boundaries give the widths of cells that have none yet; the cell descriptions
// after them are not read.
void DefineCellWidths(TkwTableRow& row, TOperand& operand) {
  const int itcMac = operand.Byte();
  std::vector<int> boundaries;
  boundaries.reserve(static_cast<std::size_t>(itcMac) + 1);
  for (int n = 0; n <= itcMac; ++n) boundaries.push_back(operand.SignedWord());
  const int count = std::min(itcMac, row.GetCells().GetCount());
  for (int n = 0; n < count; ++n) {
    TkwTableCell& cell = *row.GetCells()[n];
    if (cell.GetWidth() != 0) continue;
    cell.SetWidth(PxRound(std::abs(boundaries[n + 1] - boundaries[n])));
    cell.SetActCellWidth(cell.GetWidth());
  }
}

// Shading records of 10 bytes from cell 0: foreground, background (red, green, blue, automatic), pattern.
void ShadeCells(TkwTableRow& row, TOperand& operand) {
  ForCells(row, 0, static_cast<int>(operand.GetSize() / 10), [&](TkwTableCell& cell) {
    operand.Skip(4);
    const TkwRGBColor color = ReadRGB(operand);
    const bool automatic = operand.Byte() == 0xFF;
    operand.Skip(2);
    TkwTableCellProperties& properties = EnsureCellProperties(cell);
    if (automatic)
      properties.SetShadeApplied(false);
    else
      properties.SetFillColor(color);
  });
}

void SetColumnWidth(TkwTableRow& row, TOperand& operand) {
  const int first = operand.Byte();
  const int lim = operand.Byte();
  const int width = PxRound(operand.SignedWord());
  ForCells(row, first, lim, [&](TkwTableCell& cell) {
    cell.SetWidth(width);
    cell.SetActCellWidth(width);
    EnsureCellProperties(cell).SetWidth(width);
  });
}

void MergeCell(TkwTableRow& row, TOperand& operand) {
  const int itc = operand.Byte();
  const int flags = operand.Byte();
  const TkwMergeCellsOption option = flags == 1   ? TkwMergeCellsOption::mcoContinue
                                     : flags == 3 ? TkwMergeCellsOption::mcoRestart
                                                  : TkwMergeCellsOption::mcoNone;
  ForCells(row, itc, itc + 1, [&](TkwTableCell& cell) { EnsureCellProperties(cell).SetVMergeCells(option); });
}

void AlignCells(TkwTableRow& row, TOperand& operand) {
  const int first = operand.Byte();
  const int lim = operand.Byte();
  const int value = operand.Byte();
  const TkwVAlignment alignment = value == 1   ? TkwVAlignment::vaCenter
                                  : value == 2 ? TkwVAlignment::vaBottom
                                               : TkwVAlignment::vaTop;
  ForCells(row, first, lim,
           [&](TkwTableCell& cell) { EnsureCellProperties(cell).SetCellVerticalAlignment(alignment); });
}

// sprmTSetBrc: a cell range, a side mask (1 top, 2 left, 4 bottom, 8 right) and one border.
void SetCellBorders(TkwTableRow& row, TOperand& operand) {
  const int first = operand.Byte();
  const int lim = operand.Byte();
  const int mask = operand.Byte();
  const TBorderValues values = ReadBorder(operand);
  static constexpr struct {
    int Bit;
    TkwBorderType Side;
  } kSides[] = {
      {1, TkwBorderType::Top}, {2, TkwBorderType::Left}, {4, TkwBorderType::Bottom}, {8, TkwBorderType::Right}};
  ForCells(row, first, lim, [&](TkwTableCell& cell) {
    for (const auto& side : kSides)
      if ((mask & side.Bit) != 0) ApplyBorder(EnsureBorder(EnsureCellProperties(cell), side.Side), values);
  });
}

// sprmTCellPadding(Default): every cell of the row, whatever the range; the margins object holds only the
// sides of the latest modifier, the cell's own margins all sides set so far.
void SetCellPadding(TkwTableRow& row, TOperand& operand) {
  operand.Skip(2);
  const int mask = operand.Byte();
  operand.Skip(1);
  const int width = PxRound(operand.Word());
  ForCells(row, 0, row.GetCells().GetCount(), [&](TkwTableCell& cell) {
    auto margins = std::make_unique<TkwMargin>();
    if ((mask & 1) != 0) {
      cell.SetCellTopMargin(width);
      margins->SetTop(width);
    }
    if ((mask & 2) != 0) {
      cell.SetCellLeftMargin(width);
      margins->SetLeft(width);
    }
    if ((mask & 4) != 0) {
      cell.SetCellBottomMargin(width);
      margins->SetBottom(width);
    }
    if ((mask & 8) != 0) {
      cell.SetCellRightMargin(width);
      margins->SetRight(width);
    }
    EnsureCellProperties(cell).SetCellMargins(std::move(margins));
  });
}

// sprmTCellWidth: the width type of each cell in the range, and the width of those that have none yet.
void SetCellWidths(TkwTableRow& row, TOperand& operand) {
  const int first = operand.Byte();
  const int lim = operand.Byte();
  const int fts = operand.Byte();
  const int width = operand.Word();
  ForCells(row, first, lim, [&](TkwTableCell& cell) {
    TkwTableCellProperties& properties = EnsureCellProperties(cell);
    properties.SetWidthType(WidthTypeOfCell(fts, properties.GetWidthType()));
    cell.SetWidthType(properties.GetWidthType());
    if (cell.GetWidth() == 0) {
      const int value = WidthOf(properties.GetWidthType(), width);
      cell.SetWidth(value);
      cell.SetActCellWidth(value);
      properties.SetWidth(value);
    }
  });
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Cutting

TkwPRLList TkwDOCHelperFunctions::GetPRLs(TkwBinaryReader& binaryReader, std::int64_t length) const {
  TkwPRLList list;
  const std::int64_t start = binaryReader.GetOffset();
  if (length <= 0) return list;
  const std::int64_t limit = std::min(length, std::max<std::int64_t>(binaryReader.GetLength() - start, 0));
  std::int64_t consumed = 0;
  // The next `size` bytes of the grpprl as a number, or -1 when they would pass the limit.
  const auto next = [&](std::int64_t size) -> std::int64_t {
    if (size > limit - consumed) return -1;
    consumed += size;
    return binaryReader.GetDecimalValue(size);
  };
  while (consumed < length) {
    const std::int64_t sprm = next(2);
    if (sprm < 0) break;
    std::int64_t size = 0;
    switch (sprm >> 13) {
      case 0:
      case 1: size = 1; break;
      case 2:
      case 4:
      case 5: size = 2; break;
      case 3: size = 4; break;
      case 7: size = 3; break;
      default:
        if (sprm == kSprmTDefTable) {
          // A two-byte length that counts itself less one byte.
          const std::int64_t cb = next(2);
          size = cb < 0 ? -1 : std::max<std::int64_t>(cb - 1, 0);
        } else {
          size = next(1);
          if (sprm == kSprmPChgTabs && size == kSizeFromContents) size = ChgTabsSize(binaryReader, limit - consumed);
        }
        break;
    }
    if (size < 0 || size > limit - consumed) break;
    const int sprmValue = static_cast<int>(sprm);
    list.emplace_back(sprmValue & 0x1FF, (sprmValue >> 10) & 7, sprmValue >> 13, static_cast<int>(size),
                      binaryReader.GetOffset());
    binaryReader.Seek(size, TkwSeekOrigin::soCurrent);
    consumed += size;
  }
  if (consumed < length)
    binaryReader.Seek(start + std::min(length, std::numeric_limits<std::int64_t>::max() - start),
                      TkwSeekOrigin::soBegin);
  return list;
}

// ---------------------------------------------------------------------------------------------------------
// Paragraphs

TkwParagraphProperties* TkwDOCHelperFunctions::ParseParagraphProperties(TkwParagraph& currentParagraph,
                                                                        const TkwPRLList* list,
                                                                        TkwDOCModifierSource* parser,
                                                                        TkwBinaryReader& binaryReader) const {
  if (list != nullptr) ApplyPRLs(currentParagraph, *list, parser, binaryReader, false);
  return nullptr;
}

void TkwDOCHelperFunctions::ApplyPRLs(TkwParagraph& paragraph, const TkwPRLList& list, TkwDOCModifierSource* parser,
                                      TkwBinaryReader& binaryReader, bool nested) const {
  if (paragraph.GetParagraphProperties() == nullptr)
    paragraph.SetParagraphProperties(std::make_unique<TkwParagraphProperties>());
  for (const TkwPRL& prl : list) {
    try {
      if (prl.GetSgc() == kGroupTable)
        ApplyTableSprm(paragraph, binaryReader, prl);
      else
        ApplyParagraphSprm(paragraph, binaryReader, parser, prl, nested);
    } catch (const ExInvalidBuffer&) {
      // The operand is cut short or lies outside the data: this modifier is dropped.
    }
  }
}

void TkwDOCHelperFunctions::ApplyParagraphSprm(TkwParagraph& paragraph, TkwBinaryReader& binaryReader,
                                               TkwDOCModifierSource* parser, const TkwPRL& prl, bool nested) const {
  if (prl.GetSgc() != kGroupParagraph) return;
  TkwParagraphProperties& properties = *paragraph.GetParagraphProperties();
  TkwDocSpecificProperties* record = RecordOf(properties.GetAdditionalInfo());
  TOperand operand(binaryReader, prl);
  switch (prl.GetIspmd()) {
    case 3:
    case 97: properties.SetHAlignment(AlignmentOf(operand.Byte())); break;
    case 7: properties.SetPageBreakBefore(Toggle(operand.Byte(), properties.GetPageBreakBefore())); break;
    case 10:
      properties.SetNumberLevel(operand.Byte());
      IncludeParaMark(properties, kSetNumberLevel);
      break;
    case 11:
      properties.SetNumberID(operand.Word());
      IncludeParaMark(properties, kSetNumberID);
      break;
    case 14:
    case 93: properties.SetRightIndent(PxFloor(operand.SignedWord())); break;
    case 15:
    case 94: properties.SetLeftIndent(PxFloor(operand.SignedWord())); break;
    case 17:
    case 96: properties.SetFirstLineIndent(PxFloor(operand.SignedWord())); break;
    case 19: properties.SetSpaceBefore(PxFloor(operand.SignedWord())); break;
    case 20: properties.SetSpaceAfter(PxFloor(operand.SignedWord())); break;
    case 18: SetLineSpacing(properties, operand); break;
    case 22:
      if (record != nullptr) record->SetIsParaInTable(operand.Byte() != 0);
      break;
    case 23:
    case 76:
      if (record != nullptr) record->SetLastParaOfRow(operand.Byte() != 0);
      break;
    case 75:
      if (record != nullptr) record->SetLastParaOfCell(operand.Byte() != 0);
      break;
    case 73:
      if (record != nullptr) record->SetTableNestedLevel(static_cast<std::int32_t>(operand.Long()));
      break;
    case 70:
    case 107: {
      const std::int64_t dataOffset = operand.Long();
      // Modifiers kept in the Data stream are applied there once; ones nested in them are ignored.
      if (!nested) ApplyNestedSprms(paragraph, dataOffset, parser);
      break;
    }
    case 78:
    case 79:
    case 80:
    case 81: SetParagraphBorder(properties, prl.GetIspmd(), operand); break;
    default: break;
  }
}

void TkwDOCHelperFunctions::ApplyNestedSprms(TkwParagraph& paragraph, std::int64_t dataOffset,
                                             TkwDOCModifierSource* parser) const {
  TkwBinaryReader* dataReader = parser != nullptr ? parser->GetDataStreamReader() : nullptr;
  if (dataReader == nullptr || dataReader->GetLength() == 0) return;
  dataReader->Seek(dataOffset, TkwSeekOrigin::soBegin);
  const std::int64_t cb = dataReader->GetDecimalValue(2);
  const TkwPRLList list = GetPRLs(*dataReader, cb);
  ApplyPRLs(paragraph, list, parser, *dataReader, true);
}

// ---------------------------------------------------------------------------------------------------------
// Tables

void TkwDOCHelperFunctions::ApplyTableSprm(TkwParagraph& paragraph, TkwBinaryReader& binaryReader,
                                           const TkwPRL& prl) const {
  TkwDocSpecificProperties* record = RecordOf(paragraph.GetParagraphProperties()->GetAdditionalInfo());
  if (record == nullptr) return;
  flow::TkwTable& table = record->EnsureTable();
  TOperand operand(binaryReader, prl);
  switch (prl.GetIspmd()) {
    case 5: ApplyTableBorders(table, operand, ReadBorder80); break;
    case 19: ApplyTableBorders(table, operand, ReadBorder); break;
    case 20: {
      const int fts = operand.Byte();
      const int width = operand.Word();
      TkwTableProperties& properties = table.GetTableProperties();
      properties.SetWidthType(WidthTypeOfTable(fts, properties.GetWidthType()));
      if (width != 0) properties.SetTableWidth(WidthOf(properties.GetWidthType(), width));
      break;
    }
    case 58: table.GetTableProperties().SetStyleID(AnsiToUnicode(IntToStr(operand.Word()))); break;
    default:
      if (!table.GetRows().IsEmpty()) ApplyRowSprm(*table.GetRows()[table.GetRows().GetCount() - 1], binaryReader, prl);
      break;
  }
}

void TkwDOCHelperFunctions::ApplyRowSprm(TkwTableRow& row, TkwBinaryReader& binaryReader, const TkwPRL& prl) const {
  TOperand operand(binaryReader, prl);
  switch (prl.GetIspmd()) {
    case 4: row.GetTableRowProperties().SetIsHeader(operand.Byte() != 0); break;
    case 7: SetRowHeight(row, operand); break;
    case 8: DefineCellWidths(row, operand); break;
    case 18:
    case 112: ShadeCells(row, operand); break;
    case 35: SetColumnWidth(row, operand); break;
    case 43: MergeCell(row, operand); break;
    case 44: AlignCells(row, operand); break;
    case 47: SetCellBorders(row, operand); break;
    case 50:
    case 52: SetCellPadding(row, operand); break;
    case 53: SetCellWidths(row, operand); break;
    default: break;
  }
}

// ---------------------------------------------------------------------------------------------------------
// Runs

TkwRunProperties* TkwDOCHelperFunctions::ParseTextRunProperties(TkwRun& currentTextRun, const TkwPRLList* list,
                                                                TkwDOCModifierSource* parser,
                                                                TkwBinaryReader& binaryReader) const {
  if (list == nullptr) return nullptr;
  for (const TkwPRL& prl : *list) {
    try {
      ApplyCharacterSprm(currentTextRun, binaryReader, parser, prl);
    } catch (const ExInvalidBuffer&) {
      // The operand is cut short or lies outside the data: this modifier is dropped.
    }
  }
  return nullptr;
}

void TkwDOCHelperFunctions::ApplyCharacterSprm(TkwRun& run, TkwBinaryReader& binaryReader, TkwDOCModifierSource* parser,
                                               const TkwPRL& prl) const {
  if (run.GetRunProperties() == nullptr) {
    auto properties = std::make_unique<TkwRunProperties>();
    properties->SetAdditionalInfo(std::make_unique<TkwDocSpecificProperties>());
    run.SetRunProperties(std::move(properties));
  }
  if (prl.GetSgc() != kGroupCharacter) return;
  TkwRunProperties& properties = *run.GetRunProperties();
  TkwDocSpecificProperties* record = RecordOf(properties.GetAdditionalInfo());
  TOperand operand(binaryReader, prl);
  switch (prl.GetIspmd()) {
    case 2:
    case 24:
    case 144:
      // These mark hidden text of their own kind; 0 leaves any other hiding alone.
      if (operand.Byte() != 0) properties.SetHidden(true);
      break;
    case 60: properties.SetHidden(Toggle(operand.Byte(), properties.GetHidden())); break;
    case 3:
      if (record != nullptr) record->SetLocationOffset(operand.Long());
      break;
    case 6:
      if (record != nullptr && operand.Byte() == 1) record->SetIsBinaryData(true);
      break;
    case 9:
      if (record != nullptr) SetSymbol(*record, operand);
      break;
    case 10:
    case 86:
      if (record != nullptr && operand.Byte() != 0) record->SetIsEmbeddedObject(true);
      break;
    case 85:
      if (record != nullptr) record->SetIsSpecial(operand.Byte() != 0);
      break;
    case 12: {
      const int ico = operand.Byte();
      // Index 0 is "no highlight".
      if (ico == 0)
        properties.SetIsHighLightColor(false);
      else
        properties.SetHighLightColor(GetColorFromIco(ico));
      break;
    }
    case 66:
      properties.GetBrush().Color = GetColorFromIco(operand.Byte());
      IncludeRunMark(properties, kSetColor);
      break;
    case 112:
      properties.GetBrush().Color = ReadRGB(operand);
      IncludeRunMark(properties, kSetColor);
      break;
    case 48: properties.SetStyleID(AnsiToUnicode(IntToStr(operand.Word()))); break;
    case 53: ToggleFontStyle(properties, TkwFontStyle::fsBold, operand.Byte(), kSetBold); break;
    case 54: ToggleFontStyle(properties, TkwFontStyle::fsItalic, operand.Byte(), kSetItalic); break;
    case 55: ToggleFontStyle(properties, TkwFontStyle::fsStrikeOut, operand.Byte(), kSetStrikeOut); break;
    case 62: SetFontStyle(properties, TkwFontStyle::fsUnderline, operand.Byte() != 0, kSetUnderline); break;
    case 59: properties.SetCaps(Toggle(operand.Byte(), properties.GetCaps())); break;
    case 64: properties.SetWordSpace(PxRound(operand.SignedWord())); break;
    case 67:
    case 97:
      properties.SetFontSize(RoundInt(operand.Word() / 2.0));
      IncludeRunMark(properties, kSetFontSize);
      break;
    case 72: {
      const int iss = operand.Byte();
      properties.SetTextAlignment(iss == 1   ? TkwTextAlignment::taSuperscript
                                  : iss == 2 ? TkwTextAlignment::taSubscript
                                             : TkwTextAlignment::taBaseline);
      break;
    }
    case 79:
    case 80:
    case 81: {
      const int fontIndex = operand.Word();
      if (parser != nullptr) properties.SetFontName(parser->GetFontName(fontIndex));
      break;
    }
    default: break;
  }
}

TkwRGBColor TkwDOCHelperFunctions::GetColorFromIco(int ico) noexcept {
  static constexpr TkwRGBColor kColors[] = {
      {0, 0, 0},     {0, 0, 0},     {0, 0, 255},     {0, 255, 255},   {0, 255, 0},    {255, 0, 255},
      {255, 0, 0},   {255, 255, 0}, {255, 255, 255}, {0, 0, 128},     {0, 128, 128},  {0, 128, 0},
      {128, 0, 128}, {128, 0, 0},   {128, 128, 0},   {128, 128, 128}, {192, 192, 192}};
  if (ico < 0) return kColors[0];
  return ico < static_cast<int>(std::size(kColors)) ? kColors[ico] : kColors[16];
}

// ---------------------------------------------------------------------------------------------------------
// Font table

namespace {

constexpr std::int64_t kFfnFixedSize = 40;  // cbFfnM1 .. font signature, before the names

// The `length` bytes at `offset` as a reader of their own; null when they do not lie inside it.
std::unique_ptr<TkwBinaryReader> Window(std::span<const std::uint8_t> bytes, std::int64_t offset, std::int64_t length) {
  const auto size = static_cast<std::int64_t>(bytes.size());
  if (offset < 0 || length <= 0 || offset > size || length > size - offset) return nullptr;
  return std::make_unique<TkwBinaryReader>(
      bytes.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length)));
}

// UTF-16 characters up to a 0 character or the end of the data; the reader ends past the 0.
UnicodeString ReadZeroTerminated(TkwBinaryReader& reader) {
  UnicodeString text;
  while (reader.GetLength() - reader.GetOffset() >= 2) {
    const auto c = static_cast<char16_t>(reader.GetDecimalValue(2));
    if (c == 0) break;
    text += c;
  }
  return text;
}

// The names of the font table: one per entry, stepped by the entry's own length, empty for an entry without
// a name. With an alternate name present, the entry gives the alternate name.
std::vector<UnicodeString> ReadFontTable(TkwDOCPackage& package) {
  std::vector<UnicodeString> names;
  const TkwFIBBase& fib = package.GetFIBBase();
  auto table = Window(package.GetOLESSRoot().GetTableStream().GetBytes(), fib.GetfcSttbfFfn(), fib.GetlcbSttbfFfn());
  if (table == nullptr) return names;
  std::int64_t position = 4;  // past the count and the extra-data size
  while (table->GetLength() - position > 0) {
    table->Seek(position, TkwSeekOrigin::soBegin);
    const std::int64_t entrySize = table->GetDecimalValue(1) + 1;
    if (entrySize > table->GetLength() - position) break;
    UnicodeString name;
    if (entrySize >= kFfnFixedSize) {
      TkwBinaryReader entry(
          table->GetBuffer().subspan(static_cast<std::size_t>(position), static_cast<std::size_t>(entrySize)));
      entry.Seek(5, TkwSeekOrigin::soBegin);
      const std::int64_t ixchSzAlt = entry.GetDecimalValue(1);
      entry.Seek(kFfnFixedSize, TkwSeekOrigin::soBegin);
      name = ReadZeroTerminated(entry);
      if (ixchSzAlt != 0 && !name.empty()) {
        UnicodeString alternate = ReadZeroTerminated(entry);
        if (!alternate.empty()) name = std::move(alternate);
      }
    }
    names.push_back(std::move(name));
    position += entrySize;
  }
  return names;
}

}  // namespace

UnicodeString TkwDOCHelperFunctions::GetFontName(int index, TkwDOCParser& parser) {
  if (!FFontTable) FFontTable = ReadFontTable(parser.GetPackage());
  if (index < 0 || index >= static_cast<int>(FFontTable->size())) return FDefaultFontName;
  const UnicodeString& name = (*FFontTable)[static_cast<std::size_t>(index)];
  return name.empty() ? FDefaultFontName : name;
}

// ---------------------------------------------------------------------------------------------------------
// Package

TkwDOCPackage::TkwDOCPackage(Stream& stream, const UnicodeString& /*password*/) : FStream(&stream) { Open(); }

TkwDOCPackage::TkwDOCPackage(const std::string& fileName, const UnicodeString& /*password*/)
    : FOwnStream(std::make_unique<FileStream>(fileName, FileMode::OpenRead)), FStream(FOwnStream.get()) {
  Open();
}

TkwDOCPackage::~TkwDOCPackage() = default;

void TkwDOCPackage::Open() {
  FFunctions = std::make_unique<TkwDOCHelperFunctions>();
  FBinaryReader = std::make_unique<TkwBinaryReader>(*FStream);
  FOLESSRoot = std::make_unique<TkwOLESSRoot>();
  FOLESSRoot->CreateDocumentpart(*FBinaryReader);
  TkwBinaryReader wordDocument(FOLESSRoot->GetWordDocumentStream().GetBytes());
  FFIBBase = std::make_unique<TkwFIBBase>(wordDocument);
}

void TkwDOCPackage::Close() noexcept {
  FBinaryReader.reset();
  FFIBBase.reset();
  FOLESSRoot.reset();
  FFunctions.reset();
  FStream = nullptr;
  FOwnStream.reset();
}

namespace {
template <class T>
T& Opened(const std::unique_ptr<T>& member) {
  if (member == nullptr) throw EDOCXExceptions("the document package is closed");
  return *member;
}
}  // namespace

TkwBinaryReader& TkwDOCPackage::GetBinaryReader() const { return Opened(FBinaryReader); }
TkwFIBBase& TkwDOCPackage::GetFIBBase() const { return Opened(FFIBBase); }
TkwOLESSRoot& TkwDOCPackage::GetOLESSRoot() const { return Opened(FOLESSRoot); }
TkwDOCHelperFunctions& TkwDOCPackage::GetFunctions() const { return Opened(FFunctions); }

// ---------------------------------------------------------------------------------------------------------
// Parser set

TkwDOCParser::TkwDOCParser(TkwDOCPackage& docPackage, TkwDocumentMediator& documentMediator)
    : TkwWordParser(documentMediator),
      FPackage(docPackage),
      FDataStreamReader(std::make_unique<TkwBinaryReader>(docPackage.GetOLESSRoot().GetDataStream().GetBytes())) {
  FStyleParser = std::make_unique<TkwDOCStyleParser>(*this, documentMediator);
  FDocumentParser = std::make_unique<TkwDOCMainDocumentParser>(*this, documentMediator);
}

TkwDOCParser::~TkwDOCParser() = default;

TkwStyleParser* TkwDOCParser::GetStylesParser() { return FStyleParser.get(); }
TkwMainDocumentParser* TkwDOCParser::GetDocumentParser() { return FDocumentParser.get(); }

UnicodeString TkwDOCParser::GetFontName(int index) { return FPackage.GetFunctions().GetFontName(index, *this); }

// ---------------------------------------------------------------------------------------------------------
// Style sheet

namespace {

constexpr std::int64_t kNoBase = 4095;
constexpr int kStkParagraph = 1;
constexpr int kStkCharacter = 2;
constexpr int kStkNumbering = 4;

UnicodeString Decimal(std::int64_t value) { return UTF8ToUnicode(std::to_string(value)); }

std::int64_t Remaining(const TkwBinaryReader& reader) noexcept { return reader.GetLength() - reader.GetOffset(); }

// A UPX's length, cut to what the slot still holds.
std::int64_t ReadUpxLength(TkwBinaryReader& slot) {
  if (Remaining(slot) < 2) return 0;
  return std::min(slot.GetDecimalValue(2), Remaining(slot));
}

// Moves past a UPX of `length` bytes that began at `start`, with its pad byte when the length is odd.
void SkipUpx(TkwBinaryReader& slot, std::int64_t start, std::int64_t length) {
  const std::int64_t end = start + length + (length % 2);
  slot.Seek(std::min(end, slot.GetLength()), TkwSeekOrigin::soBegin);
}

}  // namespace

TkwDOCStyleParser::TkwDOCStyleParser(TkwDOCParser& docParser, TkwDocumentMediator& /*mediator*/)
    : FParser(docParser),
      FPackage(docParser.GetPackage()),
      FBinaryReader(FPackage.GetOLESSRoot().GetTableStream().GetBytes()),
      FHelperFunctions(FPackage.GetFunctions()) {}

ObjectList<TkwStyle> TkwDOCStyleParser::GetEnumerator() {
  ObjectList<TkwStyle> styles;
  const TkwFIBBase& fib = FPackage.GetFIBBase();
  auto sheet = Window(FBinaryReader.GetBuffer(), fib.GetfcStshf(), fib.GetlcbStshf());
  if (sheet == nullptr || sheet->GetLength() < 6) return styles;
  const std::int64_t cbStshi = sheet->GetDecimalValue(2);
  const std::int64_t cstd = sheet->GetDecimalValue(2);
  const std::int64_t cbSTDBaseInFile = sheet->GetDecimalValue(2);
  if (cbStshi >= 20 && sheet->GetLength() >= 22) {
    sheet->Seek(18, TkwSeekOrigin::soBegin);
    std::int64_t ftc = sheet->GetDecimalValue(2);   // ftcOther
    if (ftc == 0) ftc = sheet->GetDecimalValue(2);  // ftcBi
    FHelperFunctions.SetDefaultFontName(FHelperFunctions.GetFontName(static_cast<int>(ftc), FParser));
  }
  // Each slot: its 2-byte size, then that many bytes; the next slot follows at once.
  std::int64_t position = 2 + cbStshi;
  for (std::int64_t istd = 0; istd < cstd; ++istd) {
    if (sheet->GetLength() - position < 2) break;
    sheet->Seek(position, TkwSeekOrigin::soBegin);
    const std::int64_t cbStd = sheet->GetDecimalValue(2);
    if (cbStd > sheet->GetLength() - position - 2) break;
    if (cbStd != 0) {
      TkwBinaryReader slot(
          sheet->GetBuffer().subspan(static_cast<std::size_t>(position + 2), static_cast<std::size_t>(cbStd)));
      try {
        if (auto style = ReadSlot(slot, static_cast<int>(istd), cbSTDBaseInFile)) styles.Add(std::move(style));
      } catch (const ExInvalidBuffer&) {
        // The slot is too short for its fixed part: no style.
      }
    }
    position += 2 + cbStd;
  }
  return styles;
}

std::unique_ptr<TkwStyle> TkwDOCStyleParser::ReadSlot(TkwBinaryReader& slot, int istd, std::int64_t cbSTDBaseInFile) {
  slot.Seek(2, TkwSeekOrigin::soBegin);  // sti and flags
  const std::int64_t kindAndBase = slot.GetDecimalValue(2);
  const std::int64_t nextField = slot.GetDecimalValue(2);
  const int stk = static_cast<int>(kindAndBase & 0xF);
  const std::int64_t istdBase = kindAndBase >> 4;
  const std::int64_t istdNext = nextField >> 4;
  // The name follows the fixed part and its 2-byte length; it is read to its 0 character.
  slot.Seek(cbSTDBaseInFile + 2, TkwSeekOrigin::soBegin);
  const UnicodeString name = ReadZeroTerminated(slot);

  auto style = std::make_unique<TkwStyle>(Decimal(istd));
  style->SetStyleName(name);
  style->SetNext(Decimal(istdNext));
  const bool noBase = istdBase == kNoBase;
  if (!noBase) style->SetBasedOn(Decimal(istdBase));
  style->SetDefaultStyle(noBase);
  if (stk == kStkParagraph) style->SetStyleType(TkwStyleType::stParagraph);
  if (stk == kStkCharacter) style->SetStyleType(TkwStyleType::stCharecter);
  if (stk == kStkNumbering) style->SetStyleType(TkwStyleType::stLinked);

  if (stk == kStkParagraph || stk == kStkNumbering) {
    const std::int64_t cbUpx = ReadUpxLength(slot);
    const std::int64_t start = slot.GetOffset();
    if (cbUpx >= 2) {
      slot.Seek(2, TkwSeekOrigin::soCurrent);  // istd
      style->SetParagraphProperties(GetStyleParagraphProperties(slot, noBase, cbUpx));
    }
    SkipUpx(slot, start, cbUpx);
  }
  if (stk == kStkParagraph || stk == kStkCharacter) {
    const std::int64_t cbUpx = ReadUpxLength(slot);
    const std::int64_t start = slot.GetOffset();
    style->SetRunProperties(GetStyleRunProperties(slot, cbUpx));
    SkipUpx(slot, start, cbUpx);
    if (style->GetParagraphProperties() != nullptr)
      style->GetParagraphProperties()->SetRunProperties(style->GetRunProperties()->Clone());
  }
  if (noBase && FHelperFunctions.GetDefaultFontName().empty() && style->GetRunProperties() != nullptr)
    FHelperFunctions.SetDefaultFontName(style->GetRunProperties()->GetFontName());
  return style;
}

std::unique_ptr<TkwParagraphProperties> TkwDOCStyleParser::GetStyleParagraphProperties(TkwBinaryReader& reader,
                                                                                       bool noBase,
                                                                                       std::int64_t length) {
  TkwParagraph paragraph;
  TkwParagraphProperties& properties = *paragraph.GetParagraphProperties();
  if (noBase) {
    properties.SetFirstLineIndent(0);
    properties.SetHanging(0);
    properties.SetLeftIndent(0);
    properties.SetLineSpacing(0);
    properties.SetRightIndent(0);
    properties.SetSpaceAfter(0);
    properties.SetSpaceBefore(0);
  }
  const TkwPRLList list = FHelperFunctions.GetPRLs(reader, length - 2);
  FHelperFunctions.ParseParagraphProperties(paragraph, &list, &FParser, reader);
  return paragraph.GetParagraphProperties()->Clone();
}

std::unique_ptr<TkwRunProperties> TkwDOCStyleParser::GetStyleRunProperties(TkwBinaryReader& reader,
                                                                           std::int64_t length) {
  TkwRun run;
  run.GetRunProperties()->SetAdditionalInfo(std::make_unique<TkwDocSpecificProperties>());
  const TkwPRLList list = FHelperFunctions.GetPRLs(reader, length);
  FHelperFunctions.ParseTextRunProperties(run, &list, &FParser, reader);
  return run.GetRunProperties()->Clone();
}

// ---------------------------------------------------------------------------------------------------------
// Main document: piece table, property runs and story texts

namespace {

constexpr std::int64_t kPageSize = 512;

std::int64_t U32(std::span<const std::uint8_t> bytes, std::int64_t at) noexcept {
  return static_cast<std::int64_t>(bytes[at]) | static_cast<std::int64_t>(bytes[at + 1]) << 8 |
         static_cast<std::int64_t>(bytes[at + 2]) << 16 | static_cast<std::int64_t>(bytes[at + 3]) << 24;
}

std::int64_t U16(std::span<const std::uint8_t> bytes, std::int64_t at) noexcept {
  return static_cast<std::int64_t>(bytes[at]) | static_cast<std::int64_t>(bytes[at + 1]) << 8;
}

// The modifiers of the `length` bytes at `offset` of the WordDocument stream; empty when they do not lie in it.
std::shared_ptr<const TkwPRLList> ReadRecord(TkwBinaryReader& wordDocument, const TkwDOCHelperFunctions& functions,
                                             std::int64_t offset, std::int64_t length) {
  if (length <= 0 || !wordDocument.Holds(offset, length)) return std::make_shared<const TkwPRLList>();
  wordDocument.Seek(offset, TkwSeekOrigin::soBegin);
  return std::make_shared<const TkwPRLList>(functions.GetPRLs(wordDocument, length));
}

}  // namespace

std::vector<TkwDocPiece> ReadDocPieceTable(TkwBinaryReader& tableStream, std::int64_t fc, std::int64_t lcb) {
  std::vector<TkwDocPiece> pieces;
  if (!tableStream.Holds(fc, lcb)) return pieces;
  const auto bytes = tableStream.GetBuffer();
  std::int64_t at = fc;
  const std::int64_t end = fc + lcb;
  // Property records (type 1) may come before the piece table (type 2).
  while (at < end && bytes[at] == 1) {
    if (end - at < 3) return pieces;
    at += 3 + U16(bytes, at + 1);
  }
  if (at >= end || bytes[at] != 2 || end - at < 5) return pieces;
  const std::int64_t pcdtLength = std::min(U32(bytes, at + 1), end - at - 5);
  at += 5;
  if (pcdtLength < 4) return pieces;
  const std::int64_t count = (pcdtLength - 4) / 12;
  const std::int64_t descriptors = at + (count + 1) * 4;
  pieces.reserve(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) {
    const std::int64_t cpStart = U32(bytes, at + i * 4);
    const std::int64_t cpEnd = U32(bytes, at + (i + 1) * 4);
    if (cpEnd < cpStart) break;
    std::int64_t fcValue = U32(bytes, descriptors + i * 8 + 2);
    const bool compressed = (fcValue & 0x40000000) != 0;
    fcValue &= 0x3FFFFFFF;
    if (compressed) fcValue /= 2;
    pieces.push_back({cpStart, cpEnd, fcValue, compressed});
  }
  return pieces;
}

std::vector<TkwDocPropertyRun> ReadDocPropertyRuns(TkwBinaryReader& tableStream, TkwBinaryReader& wordDocument,
                                                   std::int64_t fc, std::int64_t lcb, bool paragraphs,
                                                   const TkwDOCHelperFunctions& functions) {
  std::vector<TkwDocPropertyRun> runs;
  if (lcb < 4 || !tableStream.Holds(fc, lcb)) return runs;
  const auto table = tableStream.GetBuffer();
  const auto document = wordDocument.GetBuffer();
  const std::int64_t pageCount = (lcb - 4) / 8;
  const std::int64_t pageNumbers = fc + (pageCount + 1) * 4;
  for (std::int64_t i = 0; i < pageCount; ++i) {
    const std::int64_t page = (U32(table, pageNumbers + i * 4) & 0x3FFFFF) * kPageSize;
    if (!wordDocument.Holds(page, kPageSize)) continue;
    const std::int64_t runCount = document[page + kPageSize - 1];
    const std::int64_t entrySize = paragraphs ? 13 : 1;
    if ((runCount + 1) * 4 + runCount * entrySize > kPageSize - 1) continue;
    std::map<std::int64_t, std::pair<std::int64_t, std::shared_ptr<const TkwPRLList>>> records;
    for (std::int64_t j = 0; j < runCount; ++j) {
      const std::int64_t offset = 2 * document[page + (runCount + 1) * 4 + j * entrySize];
      auto record = records.find(offset);
      if (record == records.end()) {
        std::int64_t istd = 0;
        std::shared_ptr<const TkwPRLList> list;
        if (offset == 0 || offset >= kPageSize - 1) {
          list = std::make_shared<const TkwPRLList>();
        } else if (paragraphs) {
          std::int64_t at = page + offset;
          std::int64_t length = 2 * document[at] - 1;
          ++at;
          if (length < 0) {
            length = 2 * document[at];
            ++at;
          }
          length = std::min(length, page + kPageSize - 1 - at);
          if (length >= 2) {
            istd = U16(document, at);
            list = ReadRecord(wordDocument, functions, at + 2, length - 2);
          } else {
            list = std::make_shared<const TkwPRLList>();
          }
        } else {
          const std::int64_t at = page + offset + 1;
          const std::int64_t length = std::min<std::int64_t>(document[page + offset], page + kPageSize - 1 - at);
          list = ReadRecord(wordDocument, functions, at, length);
        }
        record = records.emplace(offset, std::make_pair(istd, std::move(list))).first;
      }
      const std::int64_t start = U32(document, page + j * 4);
      const std::int64_t end = U32(document, page + (j + 1) * 4);
      if (end <= start) continue;
      runs.push_back({start, end, record->second.first, record->second.second});
    }
  }
  // Word writes the runs in byte order without overlaps. Damaged bin tables (a page named twice, pages out
  // of order) are brought to that form, the earlier run keeping bytes two runs claim, so that the runs over
  // a byte range can be found by binary search.
  std::stable_sort(runs.begin(), runs.end(), [](const TkwDocPropertyRun& a, const TkwDocPropertyRun& b) {
    return a.FCStart < b.FCStart;
  });
  std::size_t kept = 0;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (kept > 0) {
      const std::int64_t covered = runs[kept - 1].FCEnd;
      if (runs[i].FCEnd <= covered) continue;
      runs[i].FCStart = std::max(runs[i].FCStart, covered);
    }
    if (kept != i) runs[kept] = std::move(runs[i]);
    ++kept;
  }
  runs.resize(kept);
  return runs;
}

UnicodeString ReadDocText(const TkwBinaryReader& wordDocument, const std::vector<TkwDocPiece>& pieces,
                          std::int64_t cpStart, std::int64_t count) {
  UnicodeString text(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)), u' ');
  const auto bytes = wordDocument.GetBuffer();
  const std::int64_t cpEnd = cpStart + count;
  for (const TkwDocPiece& piece : pieces) {
    const std::int64_t from = std::max(piece.CPStart, cpStart);
    const std::int64_t to = std::min(piece.CPEnd, cpEnd);
    const std::int64_t width = piece.Compressed ? 1 : 2;
    for (std::int64_t cp = from; cp < to; ++cp) {
      const std::int64_t at = piece.FC + (cp - piece.CPStart) * width;
      if (!wordDocument.Holds(at, width)) break;
      text[static_cast<std::size_t>(cp - cpStart)] =
          piece.Compressed ? AnsiCharToWide(bytes[at]) : static_cast<char16_t>(U16(bytes, at));
    }
  }
  return text;
}

void MapDocStoryRuns(const std::vector<TkwDocPiece>& pieces, const std::vector<TkwDocPropertyRun>& paragraphRuns,
                     const std::vector<TkwDocPropertyRun>& characterRuns, std::int64_t cpStart, std::int64_t count,
                     std::vector<TkwDocParagraph>& paragraphs, std::vector<TkwDocCharacter>& characters) {
  if (count <= 0) return;
  const std::int64_t cpEnd = cpStart + count;
  std::int64_t paragraphStart = 0;
  const TkwDocPropertyRun* lastParagraphRun = nullptr;
  // Visits the runs overlapping the bytes of each piece segment of the story, in story order.
  auto forEachOverlap = [&](const std::vector<TkwDocPropertyRun>& runs, auto&& visit) {
    for (const TkwDocPiece& piece : pieces) {
      const std::int64_t from = std::max(piece.CPStart, cpStart);
      const std::int64_t to = std::min(piece.CPEnd, cpEnd);
      if (from >= to) continue;
      const std::int64_t width = piece.Compressed ? 1 : 2;
      const std::int64_t fcFrom = piece.FC + (from - piece.CPStart) * width;
      const std::int64_t fcTo = piece.FC + (to - piece.CPStart) * width;
      const auto first = std::partition_point(runs.begin(), runs.end(),
                                              [&](const TkwDocPropertyRun& run) { return run.FCEnd <= fcFrom; });
      for (auto run = first; run != runs.end() && run->FCStart < fcTo; ++run) {
        const std::int64_t start = std::max(run->FCStart, fcFrom);
        const std::int64_t end = std::min(run->FCEnd, fcTo);
        visit(*run, from - cpStart + (start - fcFrom) / width, from - cpStart + (end - fcFrom + width - 1) / width,
              end == run->FCEnd);
      }
    }
  };
  forEachOverlap(paragraphRuns, [&](const TkwDocPropertyRun& run, std::int64_t, std::int64_t end, bool ends) {
    lastParagraphRun = &run;
    if (!ends || end <= paragraphStart) return;
    paragraphs.push_back({paragraphStart, run.ISTD, run.PRL});
    paragraphStart = end;
  });
  if (paragraphStart < count) {
    paragraphs.push_back({paragraphStart, lastParagraphRun != nullptr ? lastParagraphRun->ISTD : 0,
                          lastParagraphRun != nullptr ? lastParagraphRun->PRL
                                                      : std::make_shared<const TkwPRLList>()});
  }
  forEachOverlap(characterRuns, [&](const TkwDocPropertyRun& run, std::int64_t start, std::int64_t, bool) {
    if (!characters.empty() && characters.back().PRL == run.PRL) return;
    characters.push_back({characters.empty() ? 0 : start, run.PRL});
  });
  if (characters.empty()) characters.push_back({0, std::make_shared<const TkwPRLList>()});
}

namespace {

// Column counts beyond this are cut to it.
constexpr int kMaxColumns = 64;

int SectionLength(std::int64_t raw) { return PxRound(static_cast<int>(raw)); }

// sprmSBrcTop80..sprmSBrcRight80 (4-byte borders) and sprmSBrcTop..sprmSBrcRight (8-byte borders): the
// side's border is replaced. An operand shorter than its border form is dropped.
void SetPageBorder(TkwSection& section, TkwBinaryReader& reader, const TkwPRL& prl) {
  TOperand operand(reader, prl);
  const TBorderValues values = prl.GetIspmd() < 52 ? ReadBorder80(operand) : ReadBorder(operand);
  auto border = std::make_unique<TkwBorder>();
  ApplyBorder(*border, values);
  border->SetPenStyle(PenStyleOf(values.BrcType));
  border->SetShadow(values.Shadow);
  border->SetIsFrame(values.Frame);
  if (section.GetPageBorder() == nullptr) section.SetPageBorder(std::make_unique<TkwPageBorder>());
  TkwPageBorder& pageBorder = *section.GetPageBorder();
  switch (prl.GetIspmd()) {
    case 43: case 52: pageBorder.SetTop(std::move(border)); break;
    case 44: case 53: pageBorder.SetLeft(std::move(border)); break;
    case 45: case 54: pageBorder.SetBottom(std::move(border)); break;
    default: pageBorder.SetRight(std::move(border)); break;
  }
}

// A vertical margin stored as a signed 16-bit value; negative ones (fixed margins) keep their size.
int SectionVerticalMargin(std::int64_t raw) { return SectionLength(raw >= 31680 ? 65536 - raw : raw); }

}  // namespace

void TkwDOCMainDocumentParser::ReadSectionProperties(TkwSection& section, TkwBinaryReader& reader) {
  // Word leaves out every modifier equal to these defaults.
  section.SetPageWidth(SectionLength(12240));
  section.SetPageHeight(SectionLength(15840));
  TkwPageMargins& margins = section.GetPageMargin();
  margins.SetLeft(SectionLength(1800));
  margins.SetRight(SectionLength(1800));
  margins.SetTop(SectionLength(1440));
  margins.SetBottom(SectionLength(1440));
  margins.SetHeader(SectionLength(720));
  margins.SetFooter(SectionLength(720));
  section.SetSpaceBetweenColumns(SectionLength(720));
  section.SetEqualWidthColumns(true);

  const std::int64_t cb = reader.GetDecimalValue(2);
  const std::int64_t end = reader.GetOffset() + cb;
  const auto bytes = reader.GetBuffer();
  int widthColumn = 0;
  int spaceColumn = 0;
  while (reader.GetOffset() + 2 <= std::min(end, reader.GetLength())) {
    const std::int64_t sprm = reader.GetDecimalValue(2);
    const int spra = static_cast<int>(sprm >> 13) & 7;
    std::int64_t at = reader.GetOffset();
    std::int64_t size = 0;
    switch (spra) {
      case 0: case 1: size = 1; break;
      case 2: case 4: case 5: size = 2; break;
      case 3: size = 4; break;
      case 7: size = 3; break;
      default:
        if (!reader.Holds(at, 1)) return;
        size = bytes[at];
        ++at;
        break;
    }
    if (!reader.Holds(at, size) || at + size > end) return;
    reader.Seek(at + size, TkwSeekOrigin::soBegin);
    const std::int64_t value = size >= 2 ? U16(bytes, at) : (size == 1 ? bytes[at] : 0);
    auto& columns = section.GetColumns();
    switch (sprm) {
      case 0xF203:
        if (widthColumn < columns.GetCount()) columns[widthColumn]->SetWidth(SectionLength(U16(bytes, at + 1)));
        ++widthColumn;
        break;
      case 0xF204:
        if (spaceColumn < columns.GetCount()) columns[spaceColumn]->Setspace(SectionLength(U16(bytes, at + 1)));
        ++spaceColumn;
        break;
      case 0x3005: section.SetEqualWidthColumns(value == 1); break;
      case 0x3009:
        switch (value) {
          case 0: section.SetSectionType(TkwSectionType::stContinuous); break;
          case 1: section.SetSectionType(TkwSectionType::stColumnSection); break;
          case 2: section.SetSectionType(TkwSectionType::stNextPage); break;
          case 3: section.SetSectionType(TkwSectionType::stEvenPageSection); break;
          case 4: section.SetSectionType(TkwSectionType::stOddPageSection); break;
          default: break;
        }
        break;
      case 0x300A: section.SetIsTitlePage(Toggle(static_cast<int>(value), section.GetIsTitlePage())); break;
      case 0x500B: {
        // A repeated count replaces the columns, so a long list of them cannot pile up columns.
        const int count = static_cast<int>(std::min<std::int64_t>(value + 1, kMaxColumns));
        section.SetColumnsCount(count);
        columns.Clear();
        for (int i = 0; i < count; ++i) columns.Add(std::make_unique<TkwWordColumn>());
        break;
      }
      case 0x900C: section.SetSpaceBetweenColumns(SectionLength(value)); break;
      case 0xB017: margins.SetHeader(SectionLength(value)); break;
      case 0xB018: margins.SetFooter(SectionLength(value)); break;
      case 0xB021: margins.SetLeft(SectionLength(value)); break;
      case 0xB022: margins.SetRight(SectionLength(value)); break;
      case 0xB025: margins.SetGutter(SectionLength(value)); break;
      case 0x9023: margins.SetTop(SectionVerticalMargin(value)); break;
      case 0x9024: margins.SetBottom(SectionVerticalMargin(value)); break;
      case 0x301D: section.SetOrientation(value == 1 ? TkwOrientation::oPortrait : TkwOrientation::oLandscape); break;
      case 0xB01F: section.SetPageWidth(SectionLength(value)); break;
      case 0xB020: section.SetPageHeight(SectionLength(value)); break;
      case 0x3228: section.SetBiDi(value == 1); break;
      case 0x702B: case 0x702C: case 0x702D: case 0x702E:
      case 0xD234: case 0xD235: case 0xD236: case 0xD237:
        try {
          SetPageBorder(section, reader, TkwPRL(static_cast<int>(sprm & 0x1FF), 4, spra, static_cast<int>(size), at));
        } catch (const ExInvalidBuffer&) {
          // cut short: dropped
        }
        reader.Seek(at + size, TkwSeekOrigin::soBegin);
        break;
      default: break;  // 0xB010 among them: it would clear a title page set before it
    }
  }
  // Equal columns are made from the fitted text width; columns given one by one are fitted to it after.
  section.FitPageGeometry();
  if (section.GetEqualWidthColumns() && section.GetColumnsCount() > 0) {
    const int count = section.GetColumnsCount();
    const int space = section.GetSpaceBetweenColumns();
    const double width = static_cast<double>(section.GetPageWidth() - margins.GetLeft() - margins.GetRight() -
                                             static_cast<double>(space) * (count - 1)) /
                         count;
    for (int i = 0; i < std::min(count, section.GetColumns().GetCount()); ++i) {
      section.GetColumns()[i]->Setspace(space);
      section.GetColumns()[i]->SetWidth(std::max(1, RoundInt(width)));
    }
  }
  section.FitPageGeometry();
}

std::optional<ObjectList<TkwSection>> TkwDOCMainDocumentParser::Sections() {
  ObjectList<TkwSection> result;
  FSectionOffsets.clear();
  if (FTableStream == nullptr || FWordDocument == nullptr) return result;
  const TkwFIBBase& fib = FParser.GetPackage().GetFIBBase();
  const std::int64_t fc = fib.GetfcPlcfSed();
  const std::int64_t lcb = fib.GetlcbPlcfSed();
  if (lcb < 4 || !FTableStream->Holds(fc, lcb)) return result;
  const auto table = FTableStream->GetBuffer();
  const std::int64_t count = (lcb - 4) / 16;
  for (std::int64_t i = 0; i <= count; ++i) FSectionOffsets.push_back(U32(table, fc + i * 4));
  const std::int64_t descriptors = fc + (count + 1) * 4;
  FPreviousSection = {};
  for (std::int64_t k = 0; k < count; ++k) {
    auto section = std::make_unique<TkwSection>();
    const std::int64_t fcSepx = U32(table, descriptors + k * 12 + 2);
    if (fcSepx != 0xFFFFFFFF && FWordDocument->Holds(fcSepx, 2)) {
      FWordDocument->Seek(fcSepx, TkwSeekOrigin::soBegin);
      ReadSectionProperties(*section, *FWordDocument);
    } else {
      TkwBinaryReader none(std::vector<std::uint8_t>{0, 0});
      ReadSectionProperties(*section, none);
    }
    if (fib.GetccpHdd() != 0) ReadHeadersFooters(*section, static_cast<std::size_t>(k));
    section->SetIsEvenOddHeaders(FMediator.GetEvenOddHeaders());
    result.Add(std::move(section));
  }
  return result;
}

const std::array<const char16_t*, 7>& TkwDOCMainDocumentParser::StoryNames() noexcept {
  static const std::array<const char16_t*, 7> names = {u"MainDocument", u"FootNote",   u"Header",       u"Annotations",
                                                       u"EndNote",      u"TextBox",    u"HeaderTextBox"};
  return names;
}

void TkwDOCMainDocumentParser::Initialize() {
  TkwOLESSRoot& root = FParser.GetPackage().GetOLESSRoot();
  FWordDocument = std::make_unique<TkwBinaryReader>(root.GetWordDocumentStream().GetBytes());
  FTableStream = std::make_unique<TkwBinaryReader>(root.GetTableStream().GetBytes());
  if (TkwBaseDocumentHandler* owner = FMediator.GetDocument()) owner->SetDocumentInfo(GetDocumentProperties());
  ReadDop();
  ReadPieceTable();
  ReadParagraphRuns();
  ReadCharacterRuns();
  ReadStories();
  ReadLists();
  ReadDrawings();
  ReadHeaderPositions();
}

void TkwDOCMainDocumentParser::ReadLists() {
  const TkwFIBBase& fib = FParser.GetPackage().GetFIBBase();
  TkwDOCHelperFunctions& functions = FParser.GetPackage().GetFunctions();
  TkwPlfLst definitions;
  TkwPlfLfo overrides;
  if (fib.GetlcbPlfLst() != 0)
    definitions = ReadDocListDefinitions(*FTableStream, fib.GetfcPlfLst(), fib.GetlcbPlfLst(), functions, &FParser);
  if (fib.GetlcbPlfLfo() != 0)
    overrides = ReadDocListOverrides(*FTableStream, fib.GetfcPlfLfo(), fib.GetlcbPlfLfo(), functions, &FParser);
  FListLabels = std::make_unique<TkwDOCListLabels>(std::move(definitions), std::move(overrides));
}

void TkwDOCMainDocumentParser::ReadDop() {
  const TkwFIBBase& fib = FParser.GetPackage().GetFIBBase();
  if (fib.GetlcbDop() < 1 || !FTableStream->Holds(fib.GetfcDop(), 1)) return;
  FMediator.SetEvenOddHeaders((FTableStream->GetBuffer()[fib.GetfcDop()] & 1) != 0);
}

void TkwDOCMainDocumentParser::ReadPieceTable() {
  const TkwFIBBase& fib = FParser.GetPackage().GetFIBBase();
  FPieces = ReadDocPieceTable(*FTableStream, fib.GetfcClx(), fib.GetlcbClx());
}

void TkwDOCMainDocumentParser::ReadParagraphRuns() {
  const TkwFIBBase& fib = FParser.GetPackage().GetFIBBase();
  FParagraphs = ReadDocPropertyRuns(*FTableStream, *FWordDocument, fib.GetfcPlcfBtePapx(), fib.GetlcbPlcfBtePapx(),
                                    true, FParser.GetPackage().GetFunctions());
}

void TkwDOCMainDocumentParser::ReadCharacterRuns() {
  const TkwFIBBase& fib = FParser.GetPackage().GetFIBBase();
  FCharacters = ReadDocPropertyRuns(*FTableStream, *FWordDocument, fib.GetfcPlcfBteChpx(), fib.GetlcbPlcfBteChpx(),
                                    false, FParser.GetPackage().GetFunctions());
}

void TkwDOCMainDocumentParser::ReadStories() {
  const TkwFIBBase& fib = FParser.GetPackage().GetFIBBase();
  const std::array<std::int64_t, 7> counts = {fib.GetccpText(), fib.GetccpFtn(),  fib.GetccpHdd(),
                                              fib.GetccpAtn(),  fib.GetccpEdn(),  fib.GetccpTxbx(),
                                              fib.GetccpHdrTxbx()};
  // Every character takes at least one byte of the WordDocument stream, and the text ends where the piece
  // table ends: larger counts are damage (the bytes after the text are not text).
  std::int64_t limit = FWordDocument->GetLength();
  if (!FPieces.empty()) {
    std::int64_t covered = 0;
    for (const TkwDocPiece& piece : FPieces) covered = std::max(covered, piece.CPEnd);
    limit = std::min(limit, covered);
  }
  std::int64_t cp = 0;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    const std::int64_t room = std::max<std::int64_t>(limit - cp, 0);
    const std::int64_t count = std::clamp<std::int64_t>(counts[i], 0, room);
    TStory& story = FStories[i];
    story = TStory{};
    story.Text = ReadDocText(*FWordDocument, FPieces, cp, count);
    MapDocStoryRuns(FPieces, FParagraphs, FCharacters, cp, count, story.Paragraphs, story.Characters);
    cp += count;
  }
}

const TkwDOCMainDocumentParser::TStory* TkwDOCMainDocumentParser::FindStory(const UnicodeString& story) const {
  for (std::size_t i = 0; i < FStories.size(); ++i) {
    if (story == StoryNames()[i]) return &FStories[i];
  }
  return nullptr;
}

UnicodeString TkwDOCMainDocumentParser::GetStoryText(const UnicodeString& story) const {
  const TStory* found = FindStory(story);
  return found != nullptr ? found->Text : UnicodeString();
}

const std::vector<TkwDocParagraph>& TkwDOCMainDocumentParser::GetStoryParagraphs(const UnicodeString& story) const {
  static const std::vector<TkwDocParagraph> none;
  const TStory* found = FindStory(story);
  return found != nullptr ? found->Paragraphs : none;
}

const std::vector<TkwDocCharacter>& TkwDOCMainDocumentParser::GetStoryCharacters(const UnicodeString& story) const {
  static const std::vector<TkwDocCharacter> none;
  const TStory* found = FindStory(story);
  return found != nullptr ? found->Characters : none;
}

}  // namespace kw::readers
