#pragma once

// A table of the RTF writer: rows of cells, each cell holding elements (normally table paragraphs),
// written as RTF table rows. Lengths are screen pixels, written times RTFFactor (twips per pixel).

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "kwRTFElement.h"
#include "kwRTFParagraph.h"
#include "kwRTFWriterSettings.h"

namespace kw::rtf {

class TkwRTFHeader;

using TkwDoubleArr = std::vector<double>;


class TkwRTFCell : public TkwRTFElement {
 public:
  explicit TkwRTFCell(TkwRTFHeader& header) : FHeader(header) {}

  // CRLF, the elements, "\cell" CRLF. Each element's open groups are closed after it (a table paragraph
  // leaves one), with "\par" between paragraphs; a table in the cell is written as a nested table.
  AnsiString Encode() override;
  // As Encode for a cell of a table at that depth (1: a table of the body): the cell of a nested table ends
  // with "\nestcell", its paragraphs written at its depth (\itapN).
  AnsiString EncodeAt(int depth);

  void InsertElement(std::unique_ptr<TkwRTFElement> element);
  const TkwRTFElements& GetCellElements() const noexcept { return FCellElements; }

  double GetWidth() const noexcept { return FWidth; }
  void SetWidth(double value) noexcept { FWidth = value; }
  int GetElementsCount() const noexcept { return FElementsCount; }
  void SetElementsCount(int value) noexcept { FElementsCount = value; }
  TkwHAlignment GetAlignment() const noexcept { return FAlignment; }
  void SetAlignment(TkwHAlignment value) noexcept { FAlignment = value; }
  const TkwRTFPen& GetPen() const noexcept { return FPen; }
  void SetPen(const TkwRTFPen& value) noexcept { FPen = value; }
  TkwFrame& GetFrame() noexcept { return FFrame; }
  void SetFrame(const TkwFrame& value) { FFrame.Assign(value); }
  const TkwRTFBrush& GetBrush() const noexcept { return FBrush; }
  void SetBrush(const TkwRTFBrush& value) noexcept { FBrush = value; }
  double GetRight() const noexcept { return FRight; }
  void SetRight(double value) noexcept { FRight = value; }
  TkwVAlignment GetVAlignment() const noexcept { return FVAlignment; }
  void SetVAlignment(TkwVAlignment value) noexcept { FVAlignment = value; }
  double GetRTFFactor() const noexcept { return FRTFFactor; }
  void SetRTFFactor(double value) noexcept { FRTFFactor = value; }
  TkwRTFHeader& GetHeader() const noexcept { return FHeader; }
  const TkwRTFBorderLine& GetBorderLine(TkwRTFCellSide side) const noexcept {
    return FBorderLines[static_cast<std::size_t>(side)];
  }
  void SetBorderLine(TkwRTFCellSide side, const TkwRTFBorderLine& value) noexcept {
    FBorderLines[static_cast<std::size_t>(side)] = value;
  }

 private:
  std::array<TkwRTFBorderLine, 4> FBorderLines{};
  double FWidth = 0;
  int FElementsCount = 0;
  TkwHAlignment FAlignment = TkwHAlignment::haLeft;
  TkwRTFPen FPen;
  TkwRTFElements FCellElements;
  TkwFrame FFrame;
  TkwRTFBrush FBrush{clWhite, TkwBrushStyle::bsClear};
  TkwRTFHeader& FHeader;  // the document's header outlives its tables
  double FRight = 0;
  TkwVAlignment FVAlignment = TkwVAlignment::vaTop;
  double FRTFFactor = 15;
};

class TkwRTFTableItem : public TkwRTFElement {
 public:
  explicit TkwRTFTableItem(TkwRTFHeader& header) : FHeader(header) {}

  // CRLF "{" rows "\pard}" CRLF.
  AnsiString Encode() override;
  // The rows of a table in a cell, at that depth (2 and more): each row's cells, then its definition in
  // {\*\nesttableprops ... \nestrow} and {\nonesttables\par}.
  AnsiString EncodeNested(int depth);

  // Appends an empty row of that height (-1: not fixed); answers the new row count.
  int InsertRow(double rowHeight, int rowIndex);
  // A cell of the table's header appended to row rowIndex; raises EArgumentOutOfRangeException for a row
  // that does not exist. The caller sets its Right.
  TkwRTFCell* InsertCell(int rowIndex, double cellWidth, int cellIndex);

  int GetRowCount() const noexcept { return FRowCount; }
  const ObjectList<TkwRTFCell>& GetRow(int index) const { return FRows.at(static_cast<std::size_t>(index)); }
  const TkwDoubleArr& GetRowHeights() const noexcept { return FRowHeights; }
  double GetX() const noexcept { return FX; }
  void SetX(double value) noexcept { FX = value; }
  double GetY() const noexcept { return FY; }
  void SetY(double value) noexcept { FY = value; }
  double GetMaxWidth() const noexcept { return FMaxWidth; }
  void SetMaxWidth(double value) noexcept { FMaxWidth = value; }
  double GetMaxHeight() const noexcept { return FMaxHeight; }
  void SetMaxHeight(double value) noexcept { FMaxHeight = value; }
  double GetRTFFactor() const noexcept { return FRTFFactor; }
  void SetRTFFactor(double value) noexcept { FRTFFactor = value; }

  // The leaf elements of the table, cell by cell (nested tables opened up): a cell writes a nested table
  // as its paragraphs.
  void CollectElements(std::vector<TkwRTFElement*>& out) const;

 private:
  AnsiString EncodeCellDefinition(const TkwRTFCell& cell);
  // \trowd, the row's height and position, its cells' definitions.
  AnsiString EncodeRowDefinition(std::size_t row);
  long long R(double value) const;

  std::vector<ObjectList<TkwRTFCell>> FRows;
  double FX = 0;
  double FMaxWidth = 0;
  double FMaxHeight = 0;
  TkwRTFHeader& FHeader;
  double FY = 0;
  int FRowCount = 0;
  TkwDoubleArr FRowHeights;
  double FRTFFactor = 15;
};

// The style, width and colour words of a border line (\\brdrs\\brdrwN\\brdrcfN), its colour registered with header.
// The style word names the lines (\\brdrdb, \\brdrth, \\brdrthtnsg...), else the dash of a single line.
AnsiString BorderLineWords(const TkwRTFBorderLine& line, TkwRTFHeader& header);

}  // namespace kw::rtf
