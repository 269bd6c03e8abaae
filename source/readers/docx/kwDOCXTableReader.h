#pragma once

// Inside the DOCX element readers: the item reader and the table reader call each other (cells hold
// paragraphs and nested tables), and both count one nesting depth, so that hostile nesting of tables in
// cells in tables is bounded like any other.

#include <memory>
#include <vector>

#include "kwDOCXHelper.h"

namespace kw {

// What every element of one part is read with.
struct TkwDOCXReadContext {
  TkwDocumentMediator& Mediator;
  const TkwDOCXPackage& Package;
  TkwResourceCollection& RC;
  const TkwDocXPackagePart* Part;
};

// Tables in cells and text boxes in paragraphs are followed this deep (table levels count two: the table and its
// cell); the content of a cell or box at this depth is flattened: each of its paragraphs and tables becomes the
// paragraphs it holds, those of its nested tables and boxes included, in document order.
inline constexpr int kDOCXFlattenDepth = 40;

// The item reader entered at a nesting depth; null beyond the deepest nesting it follows.
std::unique_ptr<TkwDocItem> ReadDOCXItem(const TkwDOCXHelperFunctions& helper, PXMLNode element,
                                         const TkwDOCXReadContext& context, flow::TkwTable* tbl,
                                         TkwTableRow* currentRow, TkwTableCell* currentCell, int depth);

// A paragraph or table of a cell or text box read at depth into items: the item it makes, or from the flattening
// depth on, the paragraphs it flattens into. Paragraphs take tbl, currentRow and currentCell as their table.
void ReadDOCXBlock(const TkwDOCXHelperFunctions& helper, PXMLNode element, const TkwDOCXReadContext& context,
                   flow::TkwTable* tbl, TkwTableRow* currentRow, TkwTableCell* currentCell, int depth,
                   std::vector<std::unique_ptr<TkwDocItem>>& items);

// The table of a "w:tbl" element read at depth: its rows, cells and their content are read one level deeper.
// Every row and cell is read; an item of a cell that fails is left out.
std::unique_ptr<flow::TkwTable> ReadDOCXTable(const TkwDOCXHelperFunctions& helper, PXMLNode tableElement,
                                              const TkwDOCXReadContext& context, int depth);

}  // namespace kw
