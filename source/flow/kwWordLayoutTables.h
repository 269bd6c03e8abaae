#pragma once

// The table layout engine: lays a table out in the region of a page layout engine. It takes column widths
// from the table grid (without grid, from the cells), scaled to the region for a table of a percentage width,
// lays every cell's content out in the cell's rectangle, derives row heights (content, exact and at-least
// heights, vertical merges), builds cell shading and border lines, aligns cell content vertically and the
// table horizontally, and splits the table across regions, repeating header rows.
//
// Output goes to the page layout engine: its elements (or the list handed in) in the order floating drawings
// behind, shading, content, borders, floating drawings in front; the drawables to its owned elements; the
// cells' text to its search text. Rows and cells keep the layout's progress (positions, heights, resume
// indexes); a table laid out from its start begins from fresh cell states, so the same table can be laid
// out again. The page status records the row a table resumes at; the table itself is always the
// document's, never a copy. Lengths are integer pixels, row heights converted from twips. Not thread-safe.

#include <memory>
#include <vector>

#include "Lists.h"
#include "kwClasses.h"
#include "kwWordDOMPage.h"

namespace kw {

class TkwNumPages;
class TkwPageLayoutEngine;
class TkwPageStatus;
class TkwSection;
class TkwTableCell;
class TkwTableRow;
class TkwTableTag;
namespace flow {
class TkwTable;
}

// Tables nested deeper than this inside cells (and text boxes) are laid out as their paragraphs.
inline constexpr int kMaxTableNesting = 64;

class TkwTableLayoutEngine : public TObject {
 public:
  // pl: the engine whose region and Y the table uses, which receives the output. state: the caller's page
  // status, where a table left over is recorded. pageTop: top of the page body, which caps row heights.
  // depth: how deep the table sits inside cells.
  TkwTableLayoutEngine(TkwSection* section, TkwPageLayoutEngine& pl, TkwPageStatus& state, int pageTop,
                       int depth = 0);
  ~TkwTableLayoutEngine() override;
  TkwTableLayoutEngine(const TkwTableLayoutEngine&) = delete;
  TkwTableLayoutEngine& operator=(const TkwTableLayoutEngine&) = delete;

  // Lays the table out from the page layout engine's Y, from its first row or, when leftOutTable, from
  // the page status's left-over row. Items go to destList when given, else to the engine's elements. True
  // when the region is full: the page status then holds the table and the row it resumes at. newSection:
  // the table is the first thing in the region, so a row that never fits is placed there all the same
  // (an exact row cut to the region, a row that may not split split, each cell's first item forced).
  bool ProcessTable(flow::TkwTable& table, bool leftOutTable, int pageNum,
                    std::vector<TkwNumPages*>* numPagesFieldList, TkwDocItemList* destList, bool newSection);

  // Once per table: header rows settled, vertical merges closed, Processed set. Without header rows in the
  // tag, the leading rows marked as header rows become them; a table of header rows only has none.
  static void PrepareTable(flow::TkwTable& table);

 private:
  // What one cell made on this pass, until it is output.
  struct TkwCellOutput {
    ObjectList<TkwDocItem> Owned;
    TkwDocItemList Shading;
    TkwDocItemList Content;
    TkwDocItemList Borders;
    TkwDocItemList Behind;   // floating drawings behind the text and those it flows around
    TkwDocItemList InFront;  // floating drawings in front of the text
    TkwRawPageTextItems Text;
    bool LaidOut = false;
  };
  struct TkwRowOutput {
    TkwTableRow* Row = nullptr;
    int Index = 0;
    std::vector<TkwCellOutput> Cells;
    bool Cut = false;  // the row is lower than what its cells hold: they are clipped to it
  };
  // The result of laying a row or a cell out.
  struct TkwRowResult {
    int Height = 0;
    bool Full = false;
    bool Placed = true;  // false: the row moves whole to the next region
  };
  struct TkwCellResult {
    int ContentHeight = 0;
    bool Full = false;        // the row cannot go on on this page
    bool Incomplete = false;  // the cell continues in the next region
    bool MoveWhole = false;   // the row must move whole
  };
  struct TkwCellState {
    bool CompletelyRendered;
    int ItemIndex, RunIndex, RunItemIndex, RowIndex;
  };
  // Per-table state of one pass.
  struct TkwPass {
    flow::TkwTable* Table = nullptr;
    TkwTableTag* Tag = nullptr;
    int Left = 0;
    // A right-to-left table is laid out left to right, then a cell from x to x + w goes to Axis - x - w.
    bool RightToLeft = false;
    int Axis = 0;
    std::vector<int> Grid;      // the grid's column widths as laid out in this region
    long double CellScale = 1;  // without grid: the scale of the cells' own widths
    int FirstRowOnPage = 0;  // index of the first row laid out in this region
    int LeftOverRow = -1;
    bool Continued = false;
    std::vector<TkwRowOutput> Rows;
  };

  bool LayoutTable(TkwPass& pass, int startRow, bool newSection, int& y);
  TkwRowResult LayoutRow(TkwPass& pass, int rowIndex, int y, bool firstRowOnPage, bool forced);
  TkwCellResult LayoutCell(TkwPass& pass, TkwTableRow& row, TkwTableCell& cell, TkwCellOutput& out, int available,
                           int x, int width, int rowTop, bool forced);
  // forced: the nested table is the first thing of a row placed whatever its size; inForcedRow: it lies
  // anywhere in such a row.
  bool LayoutNestedTable(flow::TkwTable& nested, TkwTableCell& cell, TkwPageLayoutEngine& engine, bool continued,
                         bool forced, bool inForcedRow, bool shaded, TkwRGBColor fill);
  void LayoutFlattened(flow::TkwTable& nested, TkwPageLayoutEngine& engine);
  void BuildCellDecorations(const TkwPass& pass, TkwRowOutput& rowOut, int cellIndex, bool rowSplit, bool firstOnPage);
  void AlignCellsVertically(TkwPass& pass);
  void ClipCutRows(TkwPass& pass);
  void AlignTableHorizontally(TkwPass& pass);
  void Output(TkwPass& pass, TkwDocItemList* destList);

  TkwPageStatus& FPageState;
  int FPageTop;
  TkwPageLayoutEngine& FPl;
  int FEndX = 0;
  bool FLeftOverTable = false;
  TRect FOriginalDisplayRegion{};
  int FPageNum = 0;
  TkwSection* FSection;
  int FWindowHt = 0;
  int FDepth;
  bool FInForcedRow = false;  // the table lies in a row placed whatever its size
  std::vector<TkwNumPages*>* FNumPagesFieldList = nullptr;
};

}  // namespace kw
