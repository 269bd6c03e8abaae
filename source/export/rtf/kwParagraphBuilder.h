#pragma once

// The last reflow stage's paragraph builder: the lines of one text block become paragraphs with alignment,
// indents, spacing, line spacing and tab stops.

#include <memory>
#include <vector>

#include "kwAnalyzer.h"

namespace kw {

class TkwSpaceWidths;

// Replaces blocks by paragraphs. The builder splits a block's lines into paragraphs where the font or the
// distance between baselines changes, before a first-line indent or an outdent back to a hanging paragraph's
// first line, and around the rows of a table (not where a line is short), derives each paragraph's
// geometry from its lines, and hands the lines' items on to it in order (the lines keep referring to them).
// Text elements are changed in place: a blank is put back at the end of a line that runs on into the next and
// between runs a word gap apart, and an element after a tab gets btTab. Paragraphs, their tab stops and their
// closing elements are the stage's made objects (TkwAnalyzer); the page margins are the caller's. Analyze walks
// the sections of one page (kwParagraphAnalyzer.cpp). Not thread-safe.
class TkwParagraphAnalyzer : public TkwAnalyzer {
 public:
  // spaceWidths: the measurer of " ", the caller's; nullptr: the stage's own canvas measurer.
  TkwParagraphAnalyzer(TkwDataCollection* unFormattedData, TkwDataCollection* formattedData,
                       TkwSpaceWidths* spaceWidths = nullptr);
  ~TkwParagraphAnalyzer() override;

  // Reads the sections of one page (TkwUnFormattedSection, as the column and table analyser gives them;
  // another item raises EInvalidCast) and appends them, changed in place, to FormattedData: the blocks of
  // every column become paragraphs, tables get their geometry and paragraphs in their cells, and paragraphs
  // without items (spacing paragraphs) keep the distances between items. Sections of several columns get
  // their WordColumns. The page arguments are kept as SetPage does; additionalInfo is not used. Spacing,
  // word-column and paragraph objects are the stage's made objects.
  void Analyze(TkwPageMargins* pageMargin, double pageWidth, double pageHight, TObject* additionalInfo) override;

  // Sets the table's Indent (from x0), its rows' cell widths and its GridColumnWidths from the boxes of the
  // blocks in its cells, a cell index at a time over all rows; Margin holds all 0 but Left, the rounded left
  // edge of the first cells. Cell indexes without any block take the right edge of the index before.
  static void LayoutTable(TkwFormatterTable& table, double x0);

  // Column widths and the gaps after them (points) made to fit textWidth: scaled down, scale set to the factor,
  // when they are wider; else the columns share what is left over (scale 1). A column narrower than its
  // minimum (its widest word) then widens to it, taking the room from the gaps (down to kMinColumnGap, or
  // their own width where less) and then from the widest columns. False, with the widths and gaps as they were
  // given and scale 1, where the minimums and those gaps are wider than textWidth.
  static bool FitColumns(std::vector<double>& widths, std::vector<double>& spaces,
                         const std::vector<double>& minimums, double textWidth, double& scale);
  // The least gap (points) between two columns that FitColumns leaves where it takes room from the gaps.
  static constexpr double kMinColumnGap = 6;
  // The widest word (points) of a block's lines, or of the blocks in a table's cells, with room for a wider
  // face standing in for the source's; 0 for other items. A line, or a block's lines set on one line, at most
  // kWholeLine times the largest font size wide counts as one word.
  double WidestWord(const TkwDocItem& item);
  static constexpr double kWholeLine = 6;  // font sizes

  // The line spacing of a spacing paragraph.
  static constexpr double kSpacingLineSpacing = 14;
  // The height (points) a spacing paragraph's empty line is written with, and the share by which the text of a
  // page is taken to grow when set again.
  static constexpr double kSpacerLine = 1;
  static constexpr double kTextGrowth = 1.1;
  // The height of a single-spaced line in a word processor, in font sizes (the common faces' ascent, descent
  // and line gap).
  static constexpr double kLineHeight = 1.15;

  // The page that blocks of a single column are laid out on: its width in points and its margins (nullptr:
  // all 0).
  void SetPage(TkwPageMargins* pageMargin, double pageWidth, double pageHeight) noexcept;
  TkwPageMargins* GetPageMargin() const noexcept { return FPageMargin; }
  double GetPageWidth() const noexcept { return FPageWidth; }
  double GetPageHeight() const noexcept { return FPageHeight; }

  // The paragraphs of `block`, from its lines in order (other items are skipped). left and right bound the
  // block's column or cell (both 0 when there is none); a block of a single-column section outside a table
  // takes the page's text area instead.
  std::vector<TkwFormatterParagraph*> BuildParagraphs(TkwFormatterGroup& block, bool singleColumn, bool inCell,
                                                      double left, double right);

  // Two positions this close (points) count as the same.
  static constexpr double kNear = 3.1;

  // A contents leader at a line's end: the number after it, reached by a tab to a right stop at its right
  // edge (points) with that leader.
  struct TLeader {
    TkwTextElement* Number = nullptr;
    TkwTabStopChar Char = TkwTabStopChar::tscNone;
    double Right = 0;
  };

 private:
  // The space width of each element of a line, and the X of each element that starts a cell.
  void MeasureLine(const std::vector<TkwTextElement*>& elements, std::vector<double>& spaceWidths,
                   std::vector<double>& cells);
  // Tab stops and blanks between the neighbouring elements of one line of `paragraph`; leader: the line's
  // contents leader, or nullptr.
  void SpaceLine(TkwFormatterParagraph& paragraph, const std::vector<TkwTextElement*>& elements,
                 const std::vector<double>& spaceWidths, double tabOrigin, const TLeader* leader);
  // A run of at least four leader characters of one kind at a regular pitch, or blanks leaving a gap far wider
  // than the line's word gaps, followed only by a page number at the end of line: the leader's elements or text
  // leave the line and the number becomes an element of its own (a made object), set in leader; elements
  // follows. False, changing nothing, for other lines.
  bool FindLeader(TkwFormatterLine& line, std::vector<TkwTextElement*>& elements, TLeader& leader);
  double SpaceWidth(const TkwTextElement* element);
  TkwFormatterParagraph* SpacingParagraph(double spaceBefore, double spaceAfter, double lineSpacing);
  // The spacing paragraphs of one column, with the column's height (points) from its section's top and their
  // gaps' share of it.
  struct TColumnGaps {
    std::vector<TkwFormatterParagraph*> Spacers;
    double Height = 0;
    double Gaps = 0;
    // Paragraphs of the column's blocks with space after them; that space counts among the gaps.
    std::vector<TkwFormatterParagraph*> Spaced;
    // The height a word processor gives the lines of the column's blocks, kLineHeight font sizes each (tables
    // are not counted).
    double Written = 0;
  };
  // The columns of each section of the page.
  using TPageGaps = std::vector<std::vector<TColumnGaps>>;
  void AnalyzeSection(TkwUnFormattedSection& section, std::vector<TColumnGaps>& gaps);
  // Spacing paragraphs made smaller, all by one factor, where the page's text and gaps would not fit between
  // its top and bottom margins, keeping room for text set taller than its source.
  void FitGaps(const TPageGaps& page) const;

  std::unique_ptr<TkwSpaceWidths> FOwnSpaceWidths;
  TkwSpaceWidths* FSpaceWidths;
  // What the source's horizontal distances are multiplied by in the section at hand: below 1 where its columns
  // are wider than the page's text.
  double FScale = 1;
  // The width (points) of the narrowest column of the section at hand, which every paragraph outside a table
  // holds its widest word in (a paragraph may come to stand in any column of the section where the text flows
  // on); 0: the paragraph's own column.
  double FNarrowest = 0;
  TkwPageMargins* FPageMargin = nullptr;
  double FPageWidth = 0;
  double FPageHeight = 0;
};

}  // namespace kw
