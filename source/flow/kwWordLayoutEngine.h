#pragma once

// The page loop of the flow layout: an engine that pulls a whole document from a Word parser at creation
// and hands out laid-out pages one by one, with the section's header and footer, page number fields, page
// border, body columns and section changes. Paragraphs inside a region are laid out by TkwPageLayoutEngine.
//
// Ownership: the element extractor owns the sections it pulled, and the sections own the body elements;
// the document type takes them (TkwElementExtractor::TakeSections) and keeps them for as long as it keeps
// the pages, which refer to them. Each page owns the drawables made for it. Page-count fields keep
// pointing at text items of the pages handed out, so those pages live until the last page is taken. The
// canvas, only used to measure text, is the engine's. Not thread-safe. Create raises EAbstractError when
// no default canvas class is installed.

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "Lists.h"
#include "Object.h"
#include "kwClasses.h"
#include "kwWordLayoutManager.h"

namespace kw {

class TkwBreak;
class TkwHeaderFooterElement;
class TkwMainDocumentParser;
class TkwNumPages;
class TkwParagraph;
class TkwRawPageTextItems;
class TkwSection;
class TkwTableCell;
class TkwTextitem;
class TkwWordPage;
class TkwWordParser;
namespace flow {
class TkwTable;
}

// What one page leaves for the next: a paragraph to resume (at an item and a piece inside it) or a table to
// resume (at a row). A table copied to be moved whole is owned here; the document's tables are not.
class TkwPageStatus : public TObject {
 public:
  explicit TkwPageStatus(int sectionIndex) noexcept : FInitialSectionIndex(sectionIndex) {}

  TkwParagraph* GetLeftOverParagraph() const noexcept { return FLeftOverParagraph; }
  void SetLeftOverParagraph(TkwParagraph* value) noexcept { FLeftOverParagraph = value; }
  int GetLeftOverRunIndex() const noexcept { return FLeftOverRunIndex; }
  void SetLeftOverRunIndex(int value) noexcept { FLeftOverRunIndex = value; }
  int GetLeftOverRunItemIndex() const noexcept { return FLeftoverRunItemIndex; }
  void SetLeftOverRunItemIndex(int value) noexcept { FLeftoverRunItemIndex = value; }
  int GetInitialSectionIndex() const noexcept { return FInitialSectionIndex; }
  void SetInitialSectionIndex(int value) noexcept { FInitialSectionIndex = value; }
  int GetLeftOverRowIndex() const noexcept { return FLeftOverRowIndex; }
  void SetLeftOverRowIndex(int value) noexcept { FLeftOverRowIndex = value; }
  flow::TkwTable* GetLeftOverTable() const noexcept { return FLeftOverTbl; }
  // copy: the table when it is a copy made for this page state, freed with it; null for a document table.
  void SetLeftOverTable(flow::TkwTable* table, std::unique_ptr<TkwDocItem> copy = nullptr) noexcept;
  // No paragraph left over.
  void ClearLeftOverParagraph() noexcept;

 private:
  TkwParagraph* FLeftOverParagraph = nullptr;
  int FLeftOverRunIndex = 0;
  int FInitialSectionIndex;
  int FLeftOverRowIndex = -1;
  int FLeftoverRunItemIndex = 0;
  flow::TkwTable* FLeftOverTbl = nullptr;
  std::unique_ptr<TkwDocItem> FOwnedTableCopy;
};

// Lays out a section's headers and footers.
class TkwLayoutEngineHelper : public TObject {
 public:
  explicit TkwLayoutEngineHelper(TkwBaseCanvas& canvas) noexcept : FCanvas(canvas) {}
  TkwBaseCanvas& GetCanvas() const noexcept { return FCanvas; }

  // The six variants once, at the section's geometry; a footer running past the page bottom is moved up
  // so that it ends where it began.
  void LayoutSectionsHeaderAndFooter(TkwSection& section, int sectionIndex,
                                     std::vector<TkwNumPages*>* numPagesFieldList);
  // Lays element out from region's top for page pageNumber (0 makes its PAGE fields show a placeholder);
  // its PAGE fields show shownPageNumber, pageNumber when that is negative. A new Tag records those fields.
  void LayoutHeaderFooter(TkwSection& section, TkwHeaderFooterElement& element, const TRect& region,
                          int sectionIndex, std::vector<TkwNumPages*>* numPagesFieldList, int pageNumber,
                          int shownPageNumber = -1);

 private:
  // One layout of the element; false when a floating drawing stopped it, to be laid out again.
  bool LayoutHeaderFooterPass(TkwSection& section, TkwHeaderFooterElement& element, TkwPageLayoutEngine& engine,
                              int sectionIndex, std::vector<TkwNumPages*>* numPagesFieldList, int pageNumber);

  TkwBaseCanvas& FCanvas;
};

// Pulls the sections and body elements of a document from its parser, once, and gives every section's
// headers and footers their layout.
class TkwElementExtractor : public TObject {
 public:
  explicit TkwElementExtractor(TkwWordParser& parser);
  ~TkwElementExtractor() override;
  TkwElementExtractor(const TkwElementExtractor&) = delete;
  TkwElementExtractor& operator=(const TkwElementExtractor&) = delete;

  // Takes every section and body element from the parser. A document without sections, or whose body
  // gives none, gets one section of default geometry holding the body.
  void PopulateElements();

  // The body elements in reading order; the sections own them.
  const TkwDocItemList& GetElements() const noexcept { return FElements; }
  int GetCount() const noexcept { return FElements.GetCount(); }
  int GetBufferCount() const noexcept { return FBufferCount; }
  void SetBufferCount(int value) noexcept { FBufferCount = value; }
  bool GetFinished() const noexcept { return FFinished; }
  bool GetStop() const noexcept { return FStop; }
  void SetStop(bool value) noexcept { FStop = value; }
  const ObjectList<TkwSection>& GetSections() const noexcept { return FSections; }
  // Stores the sections; the first becomes current.
  void SetSections(ObjectList<TkwSection> value);
  // Hands the sections, and with them the body, to the caller.
  ObjectList<TkwSection> TakeSections() noexcept;
  TkwSection* GetCurrentSection() const noexcept { return FCurrentSection; }
  std::vector<TkwNumPages*>* GetNumPagesFieldList() const noexcept { return FNumPagesFieldList; }
  void SetNumPagesFieldList(std::vector<TkwNumPages*>* value) noexcept { FNumPagesFieldList = value; }
  TkwBaseCanvas* GetCanvas() const noexcept { return FCanvas; }
  void SetCanvas(TkwBaseCanvas* value) noexcept { FCanvas = value; }
  // Characters, pictures, breaks, table rows and body elements of the body: what bounds the page count.
  std::int64_t GetContentSize() const noexcept { return FContentSize; }

 private:
  void AddSection(std::unique_ptr<TkwSection> section, int index);

  TkwDocItemList FElements;
  TkwWordParser& FParser;
  TkwMainDocumentParser* FMainDocumentParser = nullptr;
  int FBufferCount = 100;
  int FCurrentSectionIndex = 0;
  bool FFinished = false;
  bool FStop = false;
  ObjectList<TkwSection> FSections;
  TkwSection* FCurrentSection = nullptr;
  std::vector<TkwNumPages*>* FNumPagesFieldList = nullptr;
  TkwBaseCanvas* FCanvas = nullptr;
  std::int64_t FContentSize = 0;
};

// The abstract engine: a parser, an element extractor and the page operations.
class TkwLayoutEngine : public TObject {
 public:
  // extractor: null makes the engine create its own.
  TkwLayoutEngine(TkwWordParser& parser, std::unique_ptr<TkwElementExtractor> extractor);
  ~TkwLayoutEngine() override;

  TkwElementExtractor* GetElementExtractor() const noexcept { return FExtractor.get(); }
  // Raise EAbstractError here.
  virtual void Close();
  virtual void Restart();
  virtual std::unique_ptr<TkwWordPage> GetNextPage();

 protected:
  std::unique_ptr<TkwElementExtractor> FExtractor;
  TkwWordParser& FParser;
};

// Paginates a flow document: each GetNextPage lays out one page from where the one before stopped. Pagination
// always ends: a page that took nothing lets the next take its first element whatever its size, and no more
// pages are made than the document has characters, pictures, breaks, rows and elements (plus 16).
class TkwWordLayoutEngine : public TkwLayoutEngine {
 public:
  // Creates the measuring canvas of the default canvas class and pulls the whole document.
  TkwWordLayoutEngine(TkwWordParser& parser, std::unique_ptr<TkwElementExtractor> extractor = nullptr);
  ~TkwWordLayoutEngine() override;

  // Stops pulling; nothing else.
  void Close() override;
  // Starts again from the first page with a new extractor, which pulls what the parser still gives.
  void Restart() override;
  // The next page (the caller's), or null when the document is finished.
  std::unique_ptr<TkwWordPage> GetNextPage() override;

  const ObjectList<TkwSection>& GetSections() const noexcept { return FExtractor->GetSections(); }
  std::vector<TkwNumPages*>& GetNumPagesFieldList() noexcept { return FNumPagesFieldList; }
  TkwBaseCanvas& GetCanvas() const noexcept { return *FCanvas; }
  // The old canvas is freed; the extractor measures with the new one.
  void SetCanvas(std::unique_ptr<TkwBaseCanvas> value);
  int GetPageNumber() const noexcept { return FpageNumber; }

 private:
  // Where the document stands between pages; a page that leaves it unchanged took nothing.
  struct TkwProgressMark {
    int Pos, SectionIndex, RunIndex, RunItemIndex, RowIndex;
    const TkwDocItem* Paragraph;
    const TkwDocItem* Table;
    bool operator==(const TkwProgressMark&) const = default;
  };
  TkwProgressMark GetProgressMark() const noexcept;

  // Element cursor modes: from the extractor with left-overs first; the page's collected elements only;
  // those, then the extractor.
  enum : int { kModeExtractor = 0, kModeCollected = 1, kModeCollectedThenExtractor = 2 };

  // The page loop.
  void StartPage();
  TkwDocItemList BuildPageElements();
  void ChooseHeaderFooter(bool footer, TkwHeaderFooterElement*& chosen);
  // Shows this page's number in the element's laid-out PAGE texts where every new number measures as the one
  // it replaces; false (some texts changed, the element to be laid out again) where one does not.
  bool ShowPageNumbersInPlace(TkwHeaderFooterElement& element);
  void AddHeaderFooter(TkwHeaderFooterElement& element, TkwDocItemList& elements);
  // Frees the layouts of the section's headers and footers that show page fields.
  void ReleaseHeaderFooterLayouts(TkwSection& section);
  void AddPageBorder(const TkwSection& section, int sectionPageNumber, TkwDocItemList& elements);
  TRect BodyArea() const;
  int EffectiveTop() const;
  int EffectiveBottom() const;
  // The page count so far into the page-count texts: those shown (the new page's) and of fields listed since
  // the last time; the texts of pages handed out before, copies and fields alike, take it only when it has
  // doubled since they last did, or with all, so that the work stays linear in the page count.
  void UpdateNumPagesFields(bool all = false, const std::vector<TkwTextitem*>& shown = {});

  // Where the page body began, to lay it out again when a floating drawing covered text already placed.
  struct TkwBodyStart {
    int Pos = 0, SectionIndex = 0, SectionPageNumber = 0, RunIndex = 0, RunItemIndex = 0, RowIndex = -1;
    int Taken = 0, Owned = 0;
    TkwSection* Section = nullptr;
    TRect DisplayRegion{};
    TkwParagraph* Paragraph = nullptr;
    flow::TkwTable* Table = nullptr;
    TkwDocItem* PrevElement = nullptr;
    TkwDocItem* LastProcessedItem = nullptr;
    bool ForceFirstElement = false;
    // The resume state of the cells of the row at which the page goes on with a table.
    struct TkwCellMark {
      TkwTableCell* Cell;
      int ItemIndex, RunIndex, RunItemIndex, RowIndex;
      bool CompletelyRendered;
    };
    std::vector<TkwCellMark> Cells;
  };
  TkwBodyStart MarkBodyStart() const;
  // Undoes a body layout: the cursor, section and page state go back to start, the drawables it made are
  // freed and the page breaks it applied count as not met.
  void RewindBody(const TkwBodyStart& start);
  // The page body, laid out again while floating drawings cover text already placed (at most once per
  // drawing on the page; the last pass places drawings over text).
  TkwDocItemList LayoutPageBodyAroundDrawings(int y, TkwRawPageTextItems& searchText);
  // The page body; its search text is appended to searchText.
  TkwDocItemList LayoutPageBody(int& y, int mode, TkwCauseForCompletion& cause, TkwRawPageTextItems& searchText);
  TkwDocItemList FillRegion(TkwPageLayoutEngine& engine, bool& sectionEnded, int mode, bool isLastColumn,
                            bool isFirstColumn, TkwCauseForCompletion& cause);
  // Lays FUnProcessedItems out again into the section's columns of the given height; fits tells whether
  // they took everything.
  TkwDocItemList LayoutBalancedColumns(TkwSection& section, int height, int y, TkwRawPageTextItems& searchText,
                                       bool& fits);
  TkwDocItem* GetNextElement(int mode, int& runIndex, int& runItemIndex);
  bool LayParagraph(TkwPageLayoutEngine& engine, TkwParagraph& paragraph, TkwCauseForCompletion& cause,
                    int runIndex, int runItemIndex);
  // Lays a table out with the table layout engine; true when it goes on in the next region, as the page
  // state records.
  bool ProcessTable(TkwPageLayoutEngine& engine, flow::TkwTable& table, bool isNewSection);
  // The drawings placed on the page so far: text flows around them, and they are not placed again.
  void LoadPageDrawings(TkwPageLayoutEngine& engine) const;
  // Moves the engine's drawables to the page and its search text to searchText.
  void MergeEngine(TkwPageLayoutEngine& engine, TkwRawPageTextItems& searchText);
  // paragraph ended the current section: the next one becomes current.
  void AdvanceSection(TkwParagraph& paragraph);

  std::vector<TkwDocItem*> FCommonpageElements;  // in the order met
  // Whether the body stops where a floating drawing covers text laid out, to be laid out again.
  bool FStopOnObstacles = true;
  std::vector<TkwBreak*> FPassBreaks;  // page breaks applied by the body layout under way
  int FConsecutiveBlankPagesCount = 0;
  int FCurrentPos = 0;
  int FCurrentSectionIndex = 0;
  int FCurrentSectionPageNumber = 1;
  int FPageItemIndex = 0;
  int FpageNumber = 0;
  // The number the page shows: its section's start on the section's first page, else one more than the
  // page before.
  int FShownPageNumber = 0;
  TRect FCurrentDisplayRegion{};
  int FCurrentFooterBottom = 0;
  int FCurrentHeaderTop = 0;
  TkwSection* FCurrentSection = nullptr;
  TkwMainDocumentParser* FMainDocumentParser = nullptr;
  bool FKeepPageList = false;
  bool FPageBreakEncountered = false;
  bool FStarted = false;
  TkwDocItem* FLastProcessedItem = nullptr;
  TkwDocItem* FPrevElement = nullptr;
  TkwDocItemList FPageElements;
  TkwDocItemList FPageParagraphs;
  TkwDocItemList FUnProcessedItems;
  std::unique_ptr<TkwPageStatus> FPageState;
  std::unique_ptr<TkwRawPageTextItems> FrawPageTextItems;
  std::vector<TkwNumPages*> FNumPagesFieldList;
  std::unique_ptr<TkwBaseCanvas> FCanvas;

  // The page being built: its drawables, the body elements it took from the extractor, and its footer.
  ObjectList<TkwDocItem> FPageOwned;
  TkwDocItemList FTakenElements;
  TkwHeaderFooterElement* FPageFooter = nullptr;
  // Page-count texts inside header and footer copies on the pages handed out.
  std::vector<TkwTextitem*> FNumPagesCopies;
  std::size_t FNumPagesCopiesSet = 0;  // copies before this one show FNumPagesCopiesTotal
  std::size_t FNumPagesFieldsSet = 0;  // fields listed before this one took the count before
  int FNumPagesCopiesTotal = 0;
  int FNumPagesTotal = 0;  // the count of the pages handed out
  // Where the page's first paragraph resumed, for laying it out again in balanced columns.
  TkwParagraph* FBodyStartParagraph = nullptr;
  int FBodyStartRunIndex = 0;
  int FBodyStartRunItemIndex = 0;
  // Where the page's first table resumed, likewise.
  flow::TkwTable* FBodyStartTable = nullptr;
  int FBodyStartRowIndex = -1;
  // The next page lays its first element out whatever its height: the page before took nothing.
  bool FForceFirstElement = false;
  std::int64_t FPageCap = 0;
  std::vector<std::unique_ptr<TkwElementExtractor>> FRetiredExtractors;
  // Headers and footers with PAGE fields laid out for a page, whose layout the next page may keep.
  std::set<const TkwHeaderFooterElement*> FLaidOutForPage;
  TkwSection* FHeaderFooterSection = nullptr;  // the section whose headers and footers the last page showed
};

// The whole layout of a parser's document: every page, then the sections with the body they point into.
// On success pages and sections replace what the lists held; a failure leaves them as they were.
void LayOutDocument(TkwWordParser& parser, std::vector<std::unique_ptr<TkwWordPage>>& pages,
                    ObjectList<TkwSection>& sections);

}  // namespace kw
