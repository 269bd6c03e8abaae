#pragma once

// The third stage of the reflow of positioned text: the blocks of one page cut into horizontal bands, the bands
// into side-by-side columns, and tables found where columns hold the same number of blocks.

#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kwAnalyzer.h"

namespace kw {

// Reads the blocks of one page (TkwFormatterGroup, as the group analyser gives them; another item raises
// EInvalidCast, a block without a box or without lines is passed over) and appends the sections
// (TkwUnFormattedSection) from top to bottom to FormattedData. A section's columns hold blocks or tables
// (TkwFormatterTable, rows of cells of blocks, each such block marked GroupInTable); a section that was found
// to be a table holds one column whose only item is the table. Boxes of sections and columns span the blocks
// in them, those in their tables included. What the stage makes (sections, columns, tables, rows, cells and
// boxes) it keeps as TkwAnalyzer says. Points, Y down; blocks' boxes are top-based.
class TkwColumnAndTableAnalyzer : public TkwAnalyzer {
 public:
  using TGroups = std::vector<TkwFormatterGroup*>;
  using TSections = std::vector<TkwUnFormattedSection*>;

  // A band of the page: blocks each of whose top lies within the band's box as it stood when it joined.
  struct TBand {
    TGroups Groups;
    double X = 0;
    double Y = 0;
    double Right = 0;
    double Bottom = 0;
  };

  // Side-by-side columns of one block each are a table only when the first block of every column has at most
  // this many lines (for the page's bands; not inside a column).
  static constexpr int kMaxCellLines = 5;

  TkwColumnAndTableAnalyzer(TkwDataCollection* unFormattedData, TkwDataCollection* formattedData) noexcept
      : TkwAnalyzer(unFormattedData, formattedData) {}
  ~TkwColumnAndTableAnalyzer() override;

  // additionalInfo: the page collection (a TkwDataCollection whose first item is the page's TkwPageData),
  // read for ruled lines and shaded boxes; nullptr for none; another class raises EInvalidCast. The page
  // arguments are kept for later stages.
  void Analyze(TkwPageMargins* pageMargin, double pageWidth, double pageHight, TObject* additionalInfo) override;

  TkwPageMargins* GetPageMargin() const noexcept { return FPageMargin; }
  double GetPageWidth() const noexcept { return FPageWidth; }
  double GetPageHeight() const noexcept { return FPageHeight; }

  // The steps of Analyze.
  // By box Y, and by box X among blocks of exactly the same Y; stable.
  static void Order(TGroups& groups);
  static std::vector<TBand> Bands(const TGroups& groups);
  // Sections of columns from bands; consecutive sections with agreeing column gaps joined, and table
  // candidates made tables. outer: the test for the page's bands (at most kMaxCellLines lines in a cell's
  // first block), else the one inside a column.
  TSections BuildColumns(const std::vector<TBand>& bands, bool outer);
  // Each column of a section that is no table is cut once more: tables and side-by-side blocks in it become
  // tables.
  void AnalyzeColumns(const TSections& sections);
  // Consecutive one-column sections become one.
  void JoinOneColumnSections(TSections& sections);
  // A column narrower than the least width of its widest word (kLeastLetterWidth of the font size a letter) is
  // no column: its blocks join the neighbour it lies closer to, until no such column is left or one column is.
  static void JoinNarrowColumns(TkwFormatterColumnsList& columns);
  static constexpr double kLeastLetterWidth = 0.4;

  // Side-by-side blocks whose lines share baselines hold rows, not whole columns: a table's rows when the rows lie
  // further apart than lines of text (kMinRowPitch line heights and more), else the lines of a tabbed list. Short lines only
  // (at most kMaxRowChars letters on average): lines of text columns also share baselines.
  struct TAlignedRows {
    using TCell = std::vector<TkwFormatterLine*>;
    // Lines of one column above and below the rows (a heading, a note).
    TCell Head;
    TCell Tail;
    // Row by row, column by column.
    std::vector<std::vector<TCell>> Rows;
    bool Table = false;
  };
  static constexpr double kMinRowPitch = 1.8;
  static constexpr double kMaxRowChars = 24;
  // The lines of a list's row differ in font size by no more than this ratio.
  static constexpr double kMaxListSizeRatio = 1.25;
  // The rows of the band's columns; none when some column holds other items than blocks of lines, when a column
  // has two lines on one baseline, when fewer than two baselines are shared, when the lines are long, or when
  // the lines of a list's row differ in size or stand apart at a gutter between columns of text (found among
  // the page's lines, pageGutters, or without them among the band's).
  static std::optional<TAlignedRows> FindAlignedRows(const TkwFormatterColumnsList& columns,
                                                     const TkwGutterIndex* pageGutters = nullptr);

 protected:
  // Ruled lines and shaded boxes among the page's items (path elements) refine the blocks before the page is
  // cut (kwRuledAndShadedInput.h); a page of text elements only is left as it is.
  virtual void ApplyRuledAndShaded(TGroups& groups, TkwPageData* page);

 private:
  struct TRowList;

  TkwFormatterColumns* NewColumn(TkwFormatterGroup* group);
  // Blocks into columns by X: a block joins the first column it starts in or that starts within it, and the
  // columns after that one that start within the block merge with it. spans: where given, a block of one line
  // joins the first column alone and the count of columns it reaches is kept here.
  void PlaceBlocks(const TGroups& groups, TkwFormatterColumnsList& columns,
                   std::unordered_map<const TkwFormatterGroup*, int>* spans);
  // The blocks, where a block of one line whose pieces (cut at gaps of more than half the font size) each have
  // a block of their own above or below them is a block per piece; ordered as Order does when any was cut
  // (cut tells).
  TGroups SplitAtColumns(const TGroups& groups, bool& cut);
  void SetColumnBox(TkwFormatterColumns& column);
  void SetSectionBox(TkwUnFormattedSection& section);
  TkwFormatterTableCell* NewCell(const TkwFormatterColumns& column);
  void JoinSections(TSections& sections);
  void MakeTables(const TSections& sections);
  // The band's section replaced by sections of the head, the rows (a table candidate or one column of a block per
  // row) and the tail.
  void SplitAlignedRows(const TAlignedRows& rows, TSections& sections);
  TkwFormatterGroup* NewGroup(const std::vector<TkwFormatterLine*>& lines);
  // The first and last column a row's line alone in its cell (in column `own`) spans; `taken`: the row's
  // columns that hold a line of their own, which no span reaches over; `columns`: the left and right edges of
  // the lines of each column but this one. Between vertical rules left and right of the line, the columns that
  // start between them; else, for a line that reaches into the lines of other columns, the widest run of
  // columns whose edges, as far as their lines and gaps tell, centre it, or the columns it reaches.
  std::pair<int, int> SpannedColumns(const TkwFormatterLine& line, int own, const std::vector<bool>& taken,
                                     const std::vector<std::pair<double, double>>& columns) const;

  // The columns of table rows whose cell spans this many columns.
  std::unordered_map<const TkwFormatterColumns*, int> FColumnSpans;
  // The page's vertical rules, joined where they continue each other.
  std::vector<TkwGraphicLine> FVerticalRules;
  // The lines of the page, for gutters between columns.
  std::unique_ptr<TkwGutterIndex> FGutters;
  TkwPageMargins* FPageMargin = nullptr;
  double FPageWidth = 0;
  double FPageHeight = 0;
};

}  // namespace kw
