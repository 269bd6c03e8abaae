#pragma once

// Builds a flow document in code the way a reader hands it to the layout: sections in document order with
// the last paragraph of every section but the last marked as its end; every paragraph and run with final
// properties (all lengths 0, font size 10 unless given, a font object of that size); every text item on
// its run's final properties; a layout tag on every paragraph, text item and table; pictures registered in
// the context's resource collection.
//
// The builder owns what it builds until TakeSections and TakeBody hand it over; items it returns stay
// valid while the builder or the new owner keeps them.

#include <cstdint>
#include <memory>
#include <vector>

#include "Lists.h"
#include "kwClasses.h"
#include "kwWordDOMFields.h"
#include "kwWordDOMImages.h"
#include "kwWordDOMLayoutTags.h"
#include "kwWordDOMMediator.h"
#include "kwWordDOMParagraphs.h"
#include "kwWordDOMSections.h"
#include "kwWordDOMTables.h"
#include "kwWordDOMTextBoxes.h"

namespace kw::flowtest {

class FlowDocumentBuilder {
 public:
  // mediator: the document context the pictures are registered in; it outlives the document.
  explicit FlowDocumentBuilder(TkwDocumentMediator& mediator);

  // Starts a section; the body so far ends the section before (an empty paragraph is added to carry the
  // mark when that section does not end in a paragraph).
  TkwSection& Section();
  // A body paragraph of the current section (the first section is started when there is none).
  TkwParagraph& Paragraph(TkwHAlignment alignment = TkwHAlignment::haLeft);
  // A paragraph of a header or footer, a table cell or a text box.
  TkwParagraph& Paragraph(TkwHeaderFooterElement& element);
  TkwParagraph& Paragraph(TkwTableCell& cell);
  TkwParagraph& Paragraph(TkwTextBox& box);
  // A run of paragraph holding one text item; fontSize in points.
  TkwRun& Run(TkwParagraph& paragraph, UnicodeString text, int fontSize = 10);
  // A field made by the readers' factory from code for the context's document, its parent set to paragraph,
  // recorded in the context's fields (and merge fields when merge related); its result is one run holding
  // resultText, or no run when resultText is empty.
  TkwField& Field(TkwParagraph& paragraph, const UnicodeString& code, UnicodeString resultText = {});
  // A break in a run of its own.
  TkwBreak& Break(TkwParagraph& paragraph, TkwBreakType breakType);
  // A body table of rows x columns cells of cellWidth pixels, rows rowHeight twips high; each cell holds
  // one empty paragraph.
  flow::TkwTable& Table(int rows, int columns, int cellWidth, int rowHeight = 0);
  // Such a table in a header or footer, or in a table cell.
  flow::TkwTable& Table(TkwHeaderFooterElement& element, int rows, int columns, int cellWidth);
  flow::TkwTable& Table(TkwTableCell& cell, int rows, int columns, int cellWidth);
  // An inline picture of size pixels in a run of its own whose data is registered in the context as
  // resourceName (a name registered before is reused).
  TkwWordImage& Picture(TkwParagraph& paragraph, const UnicodeString& resourceName, TSize size,
                        std::vector<std::uint8_t> bytes = {});
  // An inline text box of size pixels in a run of its own, which the paragraph lifts out of the run.
  TkwTextBox& TextBox(TkwParagraph& paragraph, TSize size);

  // The sections in document order and the body elements in reading order, handed over once.
  ObjectList<TkwSection> TakeSections();
  ObjectList<TkwDocItem> TakeBody();

 private:
  TkwSection& CurrentSection();
  void MarkSectionEnd();

  TkwDocumentMediator& FMediator;
  ObjectList<TkwSection> FSections;
  ObjectList<TkwDocItem> FBody;
  int FSectionStart = 0;  // index in FBody of the current section's first element
};

// A text item on properties (not owned) with its layout tag; the caller owns it.
TkwTextitem* NewTaggedTextItem(UnicodeString text, TkwRunProperties* properties);
// A paragraph with final properties and a layout tag: its own, with every length 0 and a run font of 10 points.
std::unique_ptr<TkwParagraph> NewFinalParagraph(TkwHAlignment alignment = TkwHAlignment::haLeft);
// A run whose final properties are its own: font size fontSize with a font object of that size.
std::unique_ptr<TkwRun> NewFinalRun(int fontSize = 10);

}  // namespace kw::flowtest
