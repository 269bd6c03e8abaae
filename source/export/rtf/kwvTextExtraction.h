#pragma once

// The line builder of the plain-text document: the positioned text elements of one page put into reading
// order and written as lines of text. TkwTextDocument::Assign runs it for every page of positioned text.

#include <vector>

#include "kwAnalyzer.h"
#include "kwvClasses.h"
#include "kwWordDOMClasses.h"

namespace kw {

class TkwSpaceWidths;

namespace rtf {

// Text elements that share one Y exactly; the list does not own them.
using TkwDictionary = kw::TkwDictionary;

// Orders the text elements of one page into visual lines and appends the text of each line to a list of
// lines in the page's reading order: the bands the reflow finds from top to bottom, a band of side-by-side
// columns column by column; within a column (a table, side-by-side blocks of one column and a page of one
// column included) lines from top to bottom, left to right within a line, superscripts and subscripts with
// the line they belong to.
//
// Elements are placed by their first character: X its left edge, Y its lower edge (an element without
// character boxes at 0, 0). Lines, blocks and bands are built as the reflow's first three stages build them
// (kwAnalyzer.h, kwGroupAnalyzer.h, kwColumnAndTableAnalyzer.h), except that folded superscript and
// subscript runs keep their font size. Within a line, neighbouring elements
// are joined by a tab where they are more than two space widths apart, by a blank where their gap is a
// word gap (the reflow's share of a space, in points) and neither side already has one, else directly.
//
// The elements are changed in place (box, Text, TextAlignment): hand the builder copies
// (kwvTextElementCopy.h) where the page must stay as it was. Items that are no text elements are skipped.
// Not thread-safe.
class TkwLineAnalyzer : public TObject {
 public:
  // spaceWidths: the measurer of " ", the caller's (a cache shared over many pages); nullptr: a measurer of
  // the builder's own.
  TkwLineAnalyzer(TkwDocItemList& textItemList, TWideStrings& finalList, TkwSpaceWidths* spaceWidths = nullptr);

  // The text of one built line: its elements, left to right, with the separators described above.
  static UnicodeString LineText(const TkwDocItemList& items, TkwSpaceWidths& spaceWidths);
  // The lines of the bands (the column stage's sections) in their reading order, each region (a column, a
  // table cell) in the order of the lines (in baseline order, as the line stage gives them) its lines'
  // elements came from; a line whose elements the stages took into others is left out, one they left out
  // of every band follows the region of the line above it.
  static std::vector<const TkwFormatterLine*> InReadingOrder(const std::vector<const TkwFormatterLine*>& lines,
                                                             const TkwDataCollection& bands);
};

// The text of a body element of the flow model (a paragraph or a table) appended to lines: a paragraph
// gives one line of the texts of its runs and field results, a tab break as a tab, a line, page or column
// break starting a new line, then the paragraphs and tables of its text boxes (those of its field results
// too) as the body's; a table gives its cells' paragraphs (and nested tables) row by row, cell by cell.
// Other items give nothing. False when item is neither a paragraph nor a table.
bool AppendFlowText(const TkwDocItem& item, TWideStrings& lines);

}  // namespace rtf
}  // namespace kw
