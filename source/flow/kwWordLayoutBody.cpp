// The body of a page: filling the body area or the section's columns with body elements, section changes
// inside a page and balanced columns above a continuous section change.

#include <algorithm>

#include "Numbers.h"
#include "kwWordDOMImages.h"
#include "kwWordDOMLayoutTags.h"
#include "kwWordDOMPage.h"
#include "kwWordDOMSections.h"
#include "kwWordDOMTables.h"
#include "kwWordLayoutEngine.h"
#include "kwWordLayoutTables.h"

namespace kw {

namespace {

// Any type not named here lets the next section go on below the old one on the same page.
// LayoutPageBody asks this about the section being entered, not the one being left.
bool EndsPage(TkwSectionType type) noexcept {
  return type == TkwSectionType::stNextPage || type == TkwSectionType::stOddPageSection ||
         type == TkwSectionType::stEvenPageSection;
}

// Frees the drawables added to owned since it held mark items.
void FreeSince(ObjectList<TkwDocItem>& owned, int mark) {
  while (owned.GetCount() > mark) owned.Delete(owned.GetCount() - 1);
}

}  // namespace

// Takes what an engine made into the page's own lists. It runs once for a single region and once
// per column, so drawings already listed are passed over. A break entered twice in FPassBreaks
// does no harm, since RewindBody merely clears its flag.
void TkwWordLayoutEngine::MergeEngine(TkwPageLayoutEngine& engine, TkwRawPageTextItems& searchText) {
  for (TkwDocItem* item : engine.GetDrawingItems())
    if (std::find(FCommonpageElements.begin(), FCommonpageElements.end(), item) == FCommonpageElements.end())
      FCommonpageElements.push_back(item);
  // Ownership only: taken from the back, so that a page of many drawables costs linear time.
  ObjectList<TkwDocItem> made = engine.TakeOwnedElements();
  for (int i = made.GetCount() - 1; i >= 0; --i) FPageOwned.Add(made.Extract(i));
  if (engine.GetRawPageSearchItems() != nullptr) searchText.Insert(*engine.GetRawPageSearchItems());
  FPassBreaks.insert(FPassBreaks.end(), engine.GetAppliedBreaks().begin(), engine.GetAppliedBreaks().end());
}

// Seeds a new engine with the drawings earlier engines placed on this page. As drawing items they
// push text aside; as visited ones they make LayoutFloatingDrawing return at once, so they keep
// their position. This is how a pass begun again after RewindBody flows around what the stopped
// pass found.
void TkwWordLayoutEngine::LoadPageDrawings(TkwPageLayoutEngine& engine) const {
  for (TkwDocItem* item : FCommonpageElements) {
    engine.GetDrawingItems().Add(item);
    engine.GetVisitedImageMap()[item] = true;
  }
}

// Needs a following section, which FillRegion checks before the call. FCurrentSection has to
// change before BodyArea is called, because the area is computed from the current section's
// margins and page size.
void TkwWordLayoutEngine::AdvanceSection(TkwParagraph& paragraph) {
  TkwSection* next = FExtractor->GetSections().GetItem(FCurrentSectionIndex + 1);
  paragraph.SetSection(next);
  ++FCurrentSectionIndex;
  FCurrentSection = next;
  // GetNextPage adds one when the page is done, so the section's first page after this one counts
  // as page 1, even if its text already began below a continuous change here.
  FCurrentSectionPageNumber = 0;
  FCurrentDisplayRegion = BodyArea();
}

// Hands out the next thing to lay out. In extractor mode the left-over paragraph comes first, then
// the left-over table, and both leave FCurrentPos alone because they were taken earlier. The other
// modes first replay FPageParagraphs; kModeCollected ends there, while any other goes on with the
// extractor. The two indices are zero except for a left-over paragraph, where they say at which
// run and item to resume.
TkwDocItem* TkwWordLayoutEngine::GetNextElement(int mode, int& runIndex, int& runItemIndex) {
  runIndex = 0;
  runItemIndex = 0;
  if (mode != kModeExtractor) {
    if (FPageItemIndex < FPageParagraphs.GetCount()) return FPageParagraphs.GetItem(FPageItemIndex++);
    if (mode == kModeCollected) return nullptr;
  } else if (TkwParagraph* leftOver = FPageState->GetLeftOverParagraph()) {
    ParagraphTagOf(*leftOver).SetOverflowedParagraph(true);
    runIndex = FPageState->GetLeftOverRunIndex();
    runItemIndex = FPageState->GetLeftOverRunItemIndex();
    // The elements taken after it link to it, so that drawings further down find its text on this page.
    if (FPrevElement == nullptr) FPrevElement = leftOver;
    return leftOver;
  } else if (flow::TkwTable* table = FPageState->GetLeftOverTable()) {
    if (FPrevElement == nullptr) FPrevElement = table;
    return table;
  }
  if (FCurrentPos >= FExtractor->GetCount()) return nullptr;
  TkwDocItem* element = FExtractor->GetElements().GetItem(FCurrentPos++);
  // An element that got its link on an earlier pass keeps it, and one is never linked to itself.
  // GetIntersectedParagraphs walks these links backwards, so a loop among them would make it run
  // up to its step bound.
  if (element->GetPrevElement() == nullptr && FPrevElement != nullptr && FPrevElement != element) {
    element->SetPrevElement(FPrevElement);
    FPrevElement->SetNextElement(element);
  }
  FPrevElement = element;
  FTakenElements.Add(element);
  return element;
}

// Returns true when the region can take no more. The forced case handles an element too tall for
// any page: the bottom goes down to kMaxLayoutLength for this one call, and the flag is cleared
// first so that just one element gets this treatment.
bool TkwWordLayoutEngine::LayParagraph(TkwPageLayoutEngine& engine, TkwParagraph& paragraph,
                                       TkwCauseForCompletion& cause, int runIndex, int runItemIndex) {
  if (!FForceFirstElement)
    return engine.ProcessParagraph(paragraph, cause, &FNumPagesFieldList, nullptr, runIndex, -1, runItemIndex);
  // The page before took nothing: this element gets all the room it needs, past the region's bottom.
  FForceFirstElement = false;
  const TRect region = engine.GetdisplayRegion();
  const int y = engine.GetY();
  engine.SetdisplayRegion(TRect{region.Left, region.Top, region.Right, kMaxLayoutLength});
  // Y is written back after each change of region, here and below, so that the paragraph starts
  // and the caller goes on at the right height whatever setting a region does to it.
  engine.SetY(y);
  const bool full =
      engine.ProcessParagraph(paragraph, cause, &FNumPagesFieldList, nullptr, runIndex, -1, runItemIndex);
  const int end = engine.GetY();
  engine.SetdisplayRegion(region);
  engine.SetY(end);
  return full;
}

// Returns true when the region is full before the table ends. The table counts as continued if the
// page state names this same object as its left-over table, so LayoutBalancedColumns has to put
// that state back before it replays a table begun on an earlier page.
bool TkwWordLayoutEngine::ProcessTable(TkwPageLayoutEngine& engine, flow::TkwTable& table, bool isNewSection) {
  const bool continued = FPageState->GetLeftOverTable() == &table;
  // First in its region, or after a page that took nothing, the table places its first row whatever its size.
  const bool first = isNewSection || FForceFirstElement;
  FForceFirstElement = false;
  TkwTableLayoutEngine layout(engine.GetCurrentSection(), engine, *FPageState, FCurrentDisplayRegion.Top);
  return layout.ProcessTable(table, continued, FpageNumber, &FNumPagesFieldList, nullptr, first);
}

// Lays elements into the engine's current region until it is full, the section ends or no element
// is left. What did not fit is noted in FPageState, where the next call, for the next column or
// page, picks it up through GetNextElement. Items are also listed in FUnProcessedItems so that
// LayoutBalancedColumns can lay them out again.
TkwDocItemList TkwWordLayoutEngine::FillRegion(TkwPageLayoutEngine& engine, bool& sectionEnded, int mode,
                                               bool isLastColumn, bool isFirstColumn,
                                               TkwCauseForCompletion& cause) {
  int runIndex = 0;
  int runItemIndex = 0;
  TkwDocItem* element = GetNextElement(mode, runIndex, runItemIndex);
  // A section that goes on below the one before on the page starts below the top.
  engine.Restart(!isFirstColumn || engine.GetdisplayRegion().Top <= FCurrentDisplayRegion.Top);
  bool firstColumn = isFirstColumn;
  bool paragraphLaidOut = false;
  bool full = false;
  int prevAfter = 0;
  while (element != nullptr && !full) {
    if (auto* table = dynamic_cast<flow::TkwTable*>(element)) {
      FUnProcessedItems.Add(table);
      // The paragraph before keeps its space after; its last line already ends at Y.
      engine.SetY(AddLengths(engine.GetY(), prevAfter));
      engine.SetPrevParaAfterSpace(0);
      const int top = engine.GetY();
      full = ProcessTable(engine, *table, firstColumn && !paragraphLaidOut);
      // Drawings placed further down test the table by the rectangle it took in this region.
      const TRect region = engine.GetdisplayRegion();
      table->SetBoundingRect(TRect{region.Left, top, region.Right, std::max(engine.GetY(), top)});
      FLastProcessedItem = table;
    } else if (auto* paragraph = dynamic_cast<TkwParagraph*>(element)) {
      // Must be worked out before the layout below, which replaces the left-over paragraph in the
      // page state.
      const bool resumed = mode == kModeExtractor && paragraph == FPageState->GetLeftOverParagraph();
      if (!resumed) ParagraphTagOf(*paragraph).SetOverflowedParagraph(false);
      // A paragraph going on in a later column was listed when it began in an earlier one, and
      // listing it again would double its text in balanced columns. One going on from the page
      // before is not listed yet, so the first column adds it.
      if (!resumed || firstColumn) FUnProcessedItems.Add(paragraph);
      FLastProcessedItem = paragraph;
      full = LayParagraph(engine, *paragraph, cause, runIndex, runItemIndex);
      FPageBreakEncountered = engine.GetPageBreakEncountered();
      const TkwParagraphProperties* properties = paragraph->GetFinalParagraphProperties();
      prevAfter = properties != nullptr ? LayoutLength(properties->GetSpaceAfter()) : 0;
      TkwParagraph* leftOver = engine.GetPrevPara();
      // The left-over run index tells whether anything remains: in a paragraph of 5 runs, 3 means
      // runs 3 and 4 are still to come and is kept, while 5 means the paragraph is finished.
      if (leftOver == nullptr || engine.GetLeftOverRunIndex() >= leftOver->GetCount()) {
        FPageState->ClearLeftOverParagraph();
      } else {
        FPageState->SetLeftOverParagraph(leftOver);
        FPageState->SetLeftOverRunIndex(engine.GetLeftOverRunIndex());
        FPageState->SetLeftOverRunItemIndex(engine.GetLeftOverRunItemIndex());
      }
      // The section changes only once its last paragraph is wholly placed; if part of it is left
      // over, the change waits until the rest is laid out on a later region. Setting full stops
      // this region, as what follows needs the new section's geometry.
      if (paragraph->GetContainsSection() && FPageState->GetLeftOverParagraph() == nullptr &&
          FCurrentSectionIndex + 1 < FExtractor->GetSections().GetCount()) {
        AdvanceSection(*paragraph);
        sectionEnded = true;
        full = true;
      }
      firstColumn = false;
      paragraphLaidOut = true;
    } else {
      FForceFirstElement = false;
    }
    if (full) break;
    element = GetNextElement(mode, runIndex, runItemIndex);
    if (element == nullptr) FPageState->ClearLeftOverParagraph();
  }
  engine.FinalizeLayout();
  return engine.GetPageElements();
}

// Lays the items FillRegion listed into the section's columns again, each cut at the given height.
// It reads FUnProcessedItems from the start instead of taking new elements, and carries a split
// paragraph or table from column to column in local variables. fits comes back true only if the
// last column ended with nothing left.
TkwDocItemList TkwWordLayoutEngine::LayoutBalancedColumns(TkwSection& section, int height, int y,
                                                          TkwRawPageTextItems& searchText, bool& fits) {
  TkwDocItemList result;
  const int sectionIndex = FExtractor->GetSections().IndexOf(&section);
  TkwPageLayoutEngine engine(&section, TRect{}, FpageNumber, sectionIndex, *FCanvas);
  engine.SetShownPageNumber(FShownPageNumber);
  LoadPageDrawings(engine);
  TkwCauseForCompletion cause = TkwCauseForCompletion::cfcRegionEnd;
  const int count = FUnProcessedItems.GetCount();
  int index = 0;
  TkwParagraph* pending = nullptr;
  flow::TkwTable* pendingTable = nullptr;  // a table that goes on in the next column
  int pendingRun = 0;
  int pendingItem = 0;
  int x = LayoutLength(section.GetPageMargin().GetLeft());
  bool firstColumn = true;
  for (const auto& column : section.GetColumns()) {
    const int width = LayoutLength(column->GetWidth());
    engine.SetdisplayRegion(TRect{x, y, AddLengths(x, width), AddLengths(y, height)});
    engine.Restart(!firstColumn || y <= FCurrentDisplayRegion.Top);
    firstColumn = false;
    bool full = false;
    while (!full && (pending != nullptr || pendingTable != nullptr || index < count)) {
      if (pendingTable != nullptr) {
        full = ProcessTable(engine, *pendingTable, true);
        if (!full) pendingTable = nullptr;
        continue;
      }
      TkwParagraph* paragraph = pending;
      int runIndex = pendingRun;
      int runItemIndex = pendingItem;
      if (paragraph == nullptr) {
        // From here index is 1 while the first item is handled, which is what the comparisons with
        // 1 below test.
        TkwDocItem* item = FUnProcessedItems.GetItem(index++);
        if (auto* table = dynamic_cast<flow::TkwTable*>(item)) {
          // The page's first table may continue one begun on the page before.
          if (index == 1 && table == FBodyStartTable) {
            FPageState->SetLeftOverTable(table);
            FPageState->SetLeftOverRowIndex(FBodyStartRowIndex);
          }
          full = ProcessTable(engine, *table, index == 1);
          if (full) pendingTable = table;
          continue;
        }
        paragraph = dynamic_cast<TkwParagraph*>(item);
        if (paragraph == nullptr) continue;
        runIndex = 0;
        runItemIndex = 0;
        // The page's first paragraph may have begun on the page before; starting it at run 0 would
        // show that part twice.
        if (index == 1 && paragraph == FBodyStartParagraph) {
          runIndex = FBodyStartRunIndex;
          runItemIndex = FBodyStartRunItemIndex;
        }
      }
      ParagraphTagOf(*paragraph).SetOverflowedParagraph(paragraph == pending ||
                                                        (index == 1 && paragraph == FBodyStartParagraph));
      full = engine.ProcessParagraph(*paragraph, cause, &FNumPagesFieldList, nullptr, runIndex, -1, runItemIndex);
      TkwParagraph* leftOver = engine.GetPrevPara();
      pending = nullptr;
      if (leftOver != nullptr && engine.GetLeftOverRunIndex() < leftOver->GetCount()) {
        pending = leftOver;
        pendingRun = engine.GetLeftOverRunIndex();
        pendingItem = engine.GetLeftOverRunItemIndex();
      }
    }
    engine.FinalizeLayout();
    MergeEngine(engine, searchText);
    auto box = std::make_unique<TkwColumn>();
    for (TkwDocItem* item : engine.GetPageElements()) box->Add(item);
    result.Add(FPageOwned.Add(std::move(box)));
    x = AddLengths(AddLengths(x, width), LayoutLength(column->Getspace()));
  }
  fits = pending == nullptr && pendingTable == nullptr && index >= count;
  return result;
}

// Fills the page from y down and returns its drawables in order: background, text, foreground.
// When a drawing lands on text already laid out it returns nothing with the cause set, and
// LayoutPageBodyAroundDrawings then undoes the pass. y moves down only when another section
// follows on this page.
TkwDocItemList TkwWordLayoutEngine::LayoutPageBody(int& y, int mode, TkwCauseForCompletion& cause,
                                                   TkwRawPageTextItems& searchText) {
  TkwDocItemList result;
  // Recorded before FillRegion overwrites the page state, since balancing columns has to start
  // from the same point again.
  FBodyStartParagraph = mode == kModeExtractor ? FPageState->GetLeftOverParagraph() : nullptr;
  FBodyStartRunIndex = FPageState->GetLeftOverRunIndex();
  FBodyStartRunItemIndex = FPageState->GetLeftOverRunItemIndex();
  FBodyStartTable = mode == kModeExtractor && FBodyStartParagraph == nullptr ? FPageState->GetLeftOverTable() : nullptr;
  FBodyStartRowIndex = FPageState->GetLeftOverRowIndex();
  // One pass per section on the page: a continuous section change goes on below the one before.
  for (;;) {
    FUnProcessedItems.Clear();
    TkwSection& section = *FCurrentSection;
    const TRect area = FCurrentDisplayRegion;
    TkwPageLayoutEngine engine(&section, TRect{area.Left, y, area.Right, area.Bottom}, FpageNumber,
                               FCurrentSectionIndex, *FCanvas);
    engine.SetShownPageNumber(FShownPageNumber);
    engine.SetStopOnObstacles(FStopOnObstacles);
    LoadPageDrawings(engine);
    // Items past this mark belong to the current section's part of the page, so discarding its
    // columns leaves earlier sections on the page untouched.
    const int ownedMark = FPageOwned.GetCount();
    TkwRawPageTextItems chunkText;
    TkwDocItemList chunk;
    bool sectionEnded = false;
    int nextY = y;
    const ObjectList<TkwWordColumn>& columns = section.GetColumns();
    if (columns.IsEmpty()) {
      for (TkwDocItem* item : FillRegion(engine, sectionEnded, mode, true, true, cause)) chunk.Add(item);
      MergeEngine(engine, chunkText);
      if (cause == TkwCauseForCompletion::cfcObstacleObject) return {};
      nextY = engine.GetY();
    } else {
      int x = area.Left;
      int total = 0;
      int lines = 0;
      for (int i = 0; i < columns.GetCount(); ++i) {
        const int width = LayoutLength(columns.GetItem(i)->GetWidth());
        const TRect region{x, y, AddLengths(x, width), area.Bottom};
        engine.SetdisplayRegion(region);
        const TkwDocItemList laid = FillRegion(engine, sectionEnded, mode, i + 1 == columns.GetCount(), i == 0, cause);
        MergeEngine(engine, chunkText);
        if (cause == TkwCauseForCompletion::cfcObstacleObject) return {};
        total = AddLengths(total, engine.GetY() - y);
        lines += laid.GetCount();
        auto box = std::make_unique<TkwColumn>();
        for (TkwDocItem* item : laid) box->Add(item);
        chunk.Add(FPageOwned.Add(std::move(box)));
        if (sectionEnded) break;
        x = AddLengths(region.Right, LayoutLength(columns.GetItem(i)->Getspace()));
      }
      // FillRegion has already advanced FCurrentSection, so this tests the section that follows,
      // while section still refers to the one whose columns were just filled.
      if (sectionEnded && !EndsPage(FCurrentSection->GetSectionType())) {
        // Balanced columns above the change: as high as the text they hold spread evenly, with room for
        // half a line more; kept only when everything fits.
        const int c = columns.GetCount();
        // With 30 lines totalling 600 in 2 columns, perLine is 20 and h is (600 + 30) / 2 = 315.
        // The lower bound of 1 on lines avoids dividing by zero.
        const int perLine = RoundInt(static_cast<double>(total) / std::max(lines, 1));
        const int h = RoundInt(RoundInt(total + perLine * 1.5) / static_cast<double>(c));
        const int areaHeight = area.Bottom - area.Top;
        TkwRawPageTextItems balancedText;
        const int balancedMark = FPageOwned.GetCount();
        bool fits = false;
        TkwDocItemList balanced;
        const bool attempted = total > 0 && h < areaHeight;
        if (attempted) balanced = LayoutBalancedColumns(section, h, y, balancedText, fits);
        if (fits) {
          // The unbalanced columns' drawables go; the balanced ones move up in their place.
          std::vector<std::unique_ptr<TkwDocItem>> kept;
          while (FPageOwned.GetCount() > balancedMark) kept.push_back(FPageOwned.Extract(balancedMark));
          // With ownedMark 10, balancedMark 40 and 65 items, the 25 balanced ones were taken out
          // above, 10 to 39 are freed here, and the 25 go back in from 10. chunk still points at
          // freed items until it is replaced below.
          FreeSince(FPageOwned, ownedMark);
          for (auto& item : kept) FPageOwned.Add(std::move(item));
          chunk = std::move(balanced);
          chunkText = TkwRawPageTextItems();
          chunkText.Insert(balancedText);
          nextY = AddLengths(y, h);
        } else if (attempted) {
          // The attempt moved the model's items: lay the columns out again as they were.
          FreeSince(FPageOwned, ownedMark);
          TkwRawPageTextItems again;
          chunk = LayoutBalancedColumns(section, area.Bottom - y, y, again, fits);
          chunkText = TkwRawPageTextItems();
          chunkText.Insert(again);
        }
        // Columns that could not be balanced fill the page; the next section starts on the next one.
        if (!fits) sectionEnded = false;
      }
    }
    for (TkwDocItem* item : engine.GetBackgroundItems()) result.Add(item);
    for (TkwDocItem* item : chunk) result.Add(item);
    for (TkwDocItem* item : engine.GetForegroundItems()) result.Add(item);
    searchText.Insert(chunkText);
    // Only the first section on the page can resume something from the page before; those below it
    // start with fresh elements.
    FBodyStartParagraph = nullptr;
    FBodyStartTable = nullptr;
    if (!sectionEnded || EndsPage(FCurrentSection->GetSectionType())) break;
    FPageState->ClearLeftOverParagraph();
    y = nextY;
  }
  // Links stop at the page: the first element of the next page must not lead back to text that is
  // no longer there.
  FPrevElement = nullptr;
  return result;
}

}  // namespace kw
