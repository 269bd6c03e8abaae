#pragma once

// Inside the DOCX element readers: the item reader and the table reader call each other (cells hold
// paragraphs and nested tables), and both count one nesting depth, so that hostile nesting of tables in
// cells in tables is bounded like any other.

#include <memory>

#include "kwDOCXHelper.h"

namespace kw {

// What every element of one part is read with.
struct TkwDOCXReadContext {
  TkwDocumentMediator& Mediator;
  const TkwDOCXPackage& Package;
  TkwResourceCollection& RC;
  const TkwDocXPackagePart* Part;
};

// The item reader entered at a nesting depth; null beyond the deepest nesting it follows.
std::unique_ptr<TkwDocItem> ReadDOCXItem(const TkwDOCXHelperFunctions& helper, PXMLNode element,
                                         const TkwDOCXReadContext& context, flow::TkwTable* tbl,
                                         TkwTableRow* currentRow, TkwTableCell* currentCell, int depth);

// The table of a "w:tbl" element read at depth: its rows, cells and their content are read one level deeper.
// Every row and cell is read; an item of a cell that fails is left out.
std::unique_ptr<flow::TkwTable> ReadDOCXTable(const TkwDOCXHelperFunctions& helper, PXMLNode tableElement,
                                              const TkwDOCXReadContext& context, int depth);

}  // namespace kw
