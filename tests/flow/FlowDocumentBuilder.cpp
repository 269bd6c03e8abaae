/*
 * Assembles paragraphs, runs, fields, tables, pictures and text boxes into a body list and a
 * parallel list of sections. The two lists are tied together only by marks: starting a section
 * flags the last paragraph of the one before, and an index remembers where the current section's
 * elements begin. Body content starts the first section by itself, while content for headers,
 * cells and text boxes goes straight into its container and leaves both lists alone. The last
 * section stays unmarked when the lists are taken.
 */
#include "FlowDocumentBuilder.h"

#include "Streams.h"
#include "kwWordDOMResources.h"
#include "kwvWordHelperFunctions.h"

namespace kw::flowtest {
namespace {

constexpr const char16_t* kFontName = u"Arial";

// Run properties as the resolver leaves them: a font size and a font object of that size.
void SetFinalFont(TkwRunProperties& properties, int fontSize) {
  // Name and size are stored twice, as plain properties and in the font object, and must agree
  // whichever of them is read.
  properties.SetFontName(kFontName);
  properties.SetFontSize(fontSize);
  auto font = std::make_unique<TkwFont>();
  font->Name = kFontName;
  font->Size = fontSize;
  properties.SetFont(std::move(font));
}

// Puts item into a run of its own (which a text box does not keep).
void AddInOwnRun(TkwParagraph& paragraph, TkwDocItem* item) {
  auto run = NewFinalRun();
  run->Add(item);
  paragraph.Add(run.release());
}

}  // namespace

TkwTextitem* NewTaggedTextItem(UnicodeString text, TkwRunProperties* properties) {
  auto* item = new TkwTextitem(std::move(text), properties);
  // The tag is given the item it belongs to, so it can only be made once the item exists.
  item->SetTag(std::make_unique<TkwTextItemTag>(item));
  return item;
}

std::unique_ptr<TkwParagraph> NewFinalParagraph(TkwHAlignment alignment) {
  auto paragraph = std::make_unique<TkwParagraph>();
  TkwParagraphProperties& properties = *paragraph->GetParagraphProperties();
  properties.SetSpaceBefore(0);
  properties.SetSpaceAfter(0);
  properties.SetFirstLineIndent(0);
  properties.SetLeftIndent(0);
  properties.SetRightIndent(0);
  properties.SetLineSpacing(0);
  properties.SetHanging(0);
  properties.SetHAlignment(alignment);
  SetFinalFont(*properties.GetRunProperties(), 10);
  // Comes after all the setters, so the values are complete when they become the final ones.
  paragraph->UseParagraphPropertiesAsFinal();
  paragraph->SetTag(std::make_unique<TkwparagraphTag>(paragraph.get()));
  return paragraph;
}

std::unique_ptr<TkwRun> NewFinalRun(int fontSize) {
  auto run = std::make_unique<TkwRun>();
  SetFinalFont(*run->GetFinalRunProperties(), fontSize);
  return run;
}

FlowDocumentBuilder::FlowDocumentBuilder(TkwDocumentMediator& mediator) : FMediator(mediator) {}

TkwSection& FlowDocumentBuilder::Section() {
  // The old section is closed before the new start is taken, because closing may append a
  // paragraph. With three elements ending in a table, the mark adds a fourth and the new section
  // starts at index 4.
  if (!FSections.IsEmpty()) MarkSectionEnd();
  FSectionStart = FBody.GetCount();
  auto section = std::make_unique<TkwSection>();
  // Read once here, so the mediator's setting has to be in place before the section starts.
  section->SetIsEvenOddHeaders(FMediator.GetEvenOddHeaders());
  return *FSections.Add(std::move(section));
}

TkwSection& FlowDocumentBuilder::CurrentSection() {
  return FSections.IsEmpty() ? Section() : *FSections.GetItem(FSections.GetCount() - 1);
}

void FlowDocumentBuilder::MarkSectionEnd() {
  TkwParagraph* last = nullptr;
  // Only elements of the current section count. For an empty section the test fails, and a new
  // paragraph carries the mark instead of the previous section's last one being marked again.
  if (FBody.GetCount() > FSectionStart) last = dynamic_cast<TkwParagraph*>(FBody.GetItem(FBody.GetCount() - 1));
  if (last == nullptr) last = static_cast<TkwParagraph*>(FBody.Add(NewFinalParagraph()));
  last->SetContainsSection(true);
}

TkwParagraph& FlowDocumentBuilder::Paragraph(TkwHAlignment alignment) {
  // Called for its effect: without a section, a later Section() would set its start after this
  // paragraph and leave it outside every section.
  CurrentSection();
  return static_cast<TkwParagraph&>(*FBody.Add(NewFinalParagraph(alignment)));
}

TkwParagraph& FlowDocumentBuilder::Paragraph(TkwHeaderFooterElement& element) {
  return static_cast<TkwParagraph&>(*element.Getelements().Add(NewFinalParagraph()));
}

TkwParagraph& FlowDocumentBuilder::Paragraph(TkwTableCell& cell) {
  auto paragraph = NewFinalParagraph();
  // The reference is taken before the move empties the pointer; the paragraph itself stays where
  // it is on the heap.
  TkwParagraph& result = *paragraph;
  cell.InsertItem(std::move(paragraph));
  return result;
}

TkwParagraph& FlowDocumentBuilder::Paragraph(TkwTextBox& box) {
  auto paragraph = NewFinalParagraph();
  TkwParagraph& result = *paragraph;
  box.Add(paragraph.release());
  return result;
}

TkwRun& FlowDocumentBuilder::Run(TkwParagraph& paragraph, UnicodeString text, int fontSize) {
  auto run = NewFinalRun(fontSize);
  TkwRun& result = *run;
  // The item points at this run's own final properties, so the run has to outlive it; adding the
  // item to that same run ensures this.
  result.Add(NewTaggedTextItem(std::move(text), result.GetFinalRunProperties()));
  paragraph.Add(run.release());
  return result;
}

TkwField& FlowDocumentBuilder::Field(TkwParagraph& paragraph, const UnicodeString& code,
                                     UnicodeString resultText) {
  auto fieldCode = std::make_unique<TkwFieldCode>();
  fieldCode->SetCode(code);
  // Stays empty for an empty resultText, which gives a field without a result run.
  ObjectList<TkwRun> result;
  if (!resultText.empty()) {
    auto run = NewFinalRun();
    run->Add(NewTaggedTextItem(std::move(resultText), run->GetFinalRunProperties()));
    result.Add(std::move(run));
  }
  std::unique_ptr<TkwField> field =
      TkwWordHelperFunctions::GetField(FMediator.GetDocument(), std::move(fieldCode), std::move(result), false);
  TkwField& added = *field;
  added.SetParent(&paragraph);
  paragraph.Add(field.release());
  // The context's lists get only a pointer; the paragraph has already taken over the field.
  FMediator.GetFields().Insert(&added);
  // The code is asked through the field, since fieldCode was moved into the factory.
  if (added.GetFieldCode().GetIsMergeRelatedField()) FMediator.GetMergeFields().Insert(&added);
  return added;
}

TkwBreak& FlowDocumentBuilder::Break(TkwParagraph& paragraph, TkwBreakType breakType) {
  auto* item = new TkwBreak(breakType);
  AddInOwnRun(paragraph, item);
  return *item;
}

namespace {

// Makes a table without placing it, for headers, footers and cells. The body overload of Table
// repeats these steps itself, so a change to the setup belongs in both.
std::unique_ptr<flow::TkwTable> NewTable(FlowDocumentBuilder& builder, int rows, int columns, int cellWidth,
                                         int rowHeight) {
  auto table = std::make_unique<flow::TkwTable>(rows, columns, rowHeight);
  table->SetTag(std::make_unique<TkwTableTag>(table.get()));
  table->GetGridColumnWidths().assign(static_cast<std::size_t>(columns), cellWidth);
  // Kept equal to the sum of the grid widths: 3 columns of 100 give 300.
  table->GetTableProperties().SetTableWidth(columns * cellWidth);
  for (const auto& row : table->GetRows())
    for (const auto& cell : row->GetCells()) {
      // The width goes on the cell and on its properties, both matching the grid column.
      cell->SetWidth(cellWidth);
      auto cellProperties = std::make_unique<TkwTableCellProperties>();
      cellProperties->SetWidth(cellWidth);
      cell->SetTableCellProperties(std::move(cellProperties));
      builder.Paragraph(*cell);
    }
  return table;
}

}  // namespace

flow::TkwTable& FlowDocumentBuilder::Table(TkwHeaderFooterElement& element, int rows, int columns, int cellWidth) {
  return static_cast<flow::TkwTable&>(*element.Getelements().Add(NewTable(*this, rows, columns, cellWidth, 0)));
}

flow::TkwTable& FlowDocumentBuilder::Table(TkwTableCell& cell, int rows, int columns, int cellWidth) {
  std::unique_ptr<flow::TkwTable> table = NewTable(*this, rows, columns, cellWidth, 0);
  flow::TkwTable& result = *table;
  cell.InsertItem(std::move(table));
  return result;
}

flow::TkwTable& FlowDocumentBuilder::Table(int rows, int columns, int cellWidth, int rowHeight) {
  // Ensures a section exists before the table enters the body, as for a body paragraph.
  CurrentSection();
  auto table = std::make_unique<flow::TkwTable>(rows, columns, rowHeight);
  table->SetTag(std::make_unique<TkwTableTag>(table.get()));
  table->GetGridColumnWidths().assign(static_cast<std::size_t>(columns), cellWidth);
  table->GetTableProperties().SetTableWidth(columns * cellWidth);
  for (const auto& row : table->GetRows())
    for (const auto& cell : row->GetCells()) {
      cell->SetWidth(cellWidth);
      auto cellProperties = std::make_unique<TkwTableCellProperties>();
      cellProperties->SetWidth(cellWidth);
      cell->SetTableCellProperties(std::move(cellProperties));
      // Picks the cell overload, so these paragraphs stay out of FBody and the table counts as one
      // body element.
      Paragraph(*cell);
    }
  return static_cast<flow::TkwTable&>(*FBody.Add(std::move(table)));
}

TkwWordImage& FlowDocumentBuilder::Picture(TkwParagraph& paragraph, const UnicodeString& resourceName, TSize size,
                                           std::vector<std::uint8_t> bytes) {
  TkwResourceCollection& resources = FMediator.GetResourceCollection();
  // When the name is already registered, bytes is ignored and the picture shares the data
  // registered first.
  if (!resources.ContainsResource(resourceName)) {
    auto resource = std::make_unique<TkwImageResource>(resourceName);
    resource->SetResourceStream(std::make_unique<MemoryStream>(std::move(bytes)));
    resources.AddResource(std::move(resource));
  }
  auto* picture = new TkwWordImage(&resources);
  picture->SetResourceName(resourceName);
  picture->SetIsInLine(true);
  picture->SetSize(size);
  // The size is also set as separate width and height, which have to match it.
  picture->SetWidth(size.cx);
  picture->SetHeight(size.cy);
  AddInOwnRun(paragraph, picture);
  return *picture;
}

TkwTextBox& FlowDocumentBuilder::TextBox(TkwParagraph& paragraph, TSize size) {
  auto* box = new TkwTextBox();
  box->SetIsInLine(true);
  box->SetWidth(size.cx);
  box->SetHeight(size.cy);
  // The box is still empty here; the returned reference is what Paragraph(TkwTextBox&) fills
  // afterwards.
  AddInOwnRun(paragraph, box);
  return *box;
}

ObjectList<TkwSection> FlowDocumentBuilder::TakeSections() {
  ObjectList<TkwSection> sections = std::move(FSections);
  // Leaves the list definitely empty after the move, so the next body element starts a new first
  // section.
  FSections.Clear();
  return sections;
}

ObjectList<TkwDocItem> FlowDocumentBuilder::TakeBody() {
  ObjectList<TkwDocItem> body = std::move(FBody);
  FBody.Clear();
  // The index must follow the emptied body: a stale one would exceed the count and make
  // MarkSectionEnd add a needless paragraph.
  FSectionStart = 0;
  return body;
}

}  // namespace kw::flowtest
