#pragma once

// The reflow of positioned text page by page: every page added to the formatter's input runs through the
// four stages at once and leaves formatter sections of paragraphs and tables for the RTF writer.

#include <memory>
#include <vector>

#include "kwWordDOMClasses.h"

namespace kw {

class TkwSpaceWidths;

// Watches its input collection of pages (TkwPageData): when a change leaves the list longer than ever before,
// the item concerned is reflowed inside the call that changed the list (lines, blocks, bands and columns,
// paragraphs) and one TkwFormatterSection per band is appended to FormattedData, the page's first band
// starting a new page (stNextPage), the others continuing on it. Removals never format anything. A page
// whose text gives no band gives no section.
//
// Ownership: the formatter owns the input collection (not the pages in it), the output collection and
// everything the stages and the formatter make: lines, blocks, bands, columns, tables, rows, cells,
// paragraphs, tabs, word columns, marker elements, boxes and the sections. The lines, blocks, bands,
// columns and their boxes go once the page's sections are built, which refer to none of them. Sections hold
// copies of the page's margins. Paragraphs refer to the page's text elements, which the line analyser changes
// in place (reflow a copy, kwvTextElementCopy.h, where the page must stay as it was): the pages must outlive
// the sections' readers. Exceptions of the stages propagate out of the call that added the page; the sections
// of the pages before stay. Not thread-safe.
class TkwFormatter : public TObject {
 public:
  // unFormattedData: the input collection, taken over (nullptr: a new empty one); its list's OnNotify is
  // replaced by the formatter's handler. spaceWidths: the measurer of " " shared by the stages, the caller's;
  // nullptr: the formatter's own.
  explicit TkwFormatter(std::unique_ptr<TkwDataCollection> unFormattedData = nullptr,
                        TkwSpaceWidths* spaceWidths = nullptr);
  TkwFormatter(const TkwFormatter&) = delete;
  TkwFormatter& operator=(const TkwFormatter&) = delete;
  ~TkwFormatter() override;

  TkwDataCollection& GetUnformattedData() noexcept { return *FUnformattedData; }
  // The sections (TkwFormatterSection) of all pages formatted so far, in order.
  const TkwDataCollection& GetFormattedData() const noexcept { return *FFormattedData; }
  // The largest count of the input list for which a page was formatted.
  int GetCount() const noexcept { return FCount; }

  // The input list's change handler.
  void UnformattedDataNotify(TObject* sender, TkwDocItem* item, TkwListNotification action);
  // Reflows one page and appends its sections. A TkwPageData sets the page size and margins; another item
  // keeps those of the page before and raises EInvalidCast in the line analyser.
  void FormatPage(TkwDocItem* item);
  // Appends one section per band of ASections (TkwUnFormattedSection, as the paragraph analyser leaves
  // them; another item raises EInvalidCast) to FormattedData.
  void BuildSections(TkwDataCollection& sections);

 private:
  template <typename T>
  T* Make() {
    auto object = std::make_unique<T>();
    T* result = object.get();
    FMade.push_back(std::move(object));
    return result;
  }
  void Keep(std::vector<std::unique_ptr<TObject>> objects);
  // Frees the lines, blocks, bands, columns and their boxes among FMade[first..].
  void DropIntermediates(std::size_t first) noexcept;
  TkwFormatterParagraph* ColumnBreak();

  std::unique_ptr<TkwDataCollection> FUnformattedData;
  std::unique_ptr<TkwDataCollection> FFormattedData;
  std::unique_ptr<TkwSpaceWidths> FOwnSpaceWidths;
  TkwSpaceWidths* FSpaceWidths;
  double FHeight = 0;
  double FWidth = 0;
  // The values of the margins of the page being formatted.
  TkwPageMargins FPageMargin;
  int FCount = 0;
  // What the stages made for every page, and the sections, column-break paragraphs and their elements.
  std::vector<std::unique_ptr<TObject>> FMade;
};

}  // namespace kw
