/*
 * Turns a parsed document into pages, handed out one at a time until nothing is left. The
 * extractor takes sections and body elements from the parser and lays out headers and footers;
 * GetNextPage then picks the page's header and footer, derives the body area from them, fills it
 * and moves the drawables made into the page. The position in the body, the left-over paragraph or
 * table and the list of page-count fields carry over from page to page, so pages come strictly in
 * order. Pages point into the extractor's sections, which must outlive them.
 */
#include "kwWordLayoutEngine.h"

#include "kwWordLayoutTables.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "Exceptions.h"
#include "Numbers.h"
#include "Strings.h"
#include "kwWordDOMFields.h"
#include "kwWordDOMGraphics.h"
#include "kwWordDOMImages.h"
#include "kwWordDOMLayoutTags.h"
#include "kwWordDOMPage.h"
#include "kwWordDOMSections.h"
#include "kwWordDOMTables.h"
#include "kwWordDOMTextBoxes.h"
#include "kwWordDOMTextLine.h"
#include "kwWordLayoutTables.h"
#include "kwvWordParser.h"

namespace kw {

namespace {

// Every entry of list in order, the list left empty; taken from the back, since taking the first again and
// again moves the rest each time.
template <typename T>
std::vector<std::unique_ptr<T>> ExtractAll(ObjectList<T>& list) {
  std::vector<std::unique_ptr<T>> items(static_cast<std::size_t>(list.GetCount()));
  for (std::size_t i = items.size(); i-- > 0;) items[i] = list.Extract(static_cast<int>(i));
  return items;
}

// Characters, pictures, breaks and other leaves of an item, table rows, and the item itself.
std::int64_t ContentSize(const TkwDocItem& item) {
  // Starting at 1 makes empty items count too. A paragraph holding texts of 10 and 5 characters
  // comes to 1 + 11 + 6 = 18. The sum feeds the page cap in StartPage, so it has to grow with
  // anything that can take up room.
  std::int64_t size = 1;
  if (const auto* text = dynamic_cast<const TkwTextitem*>(&item)) return size + text->GetText().size();
  if (const auto* table = dynamic_cast<const flow::TkwTable*>(&item)) return size + table->GetRows().GetCount();
  if (const auto* field = dynamic_cast<const TkwField*>(&item))
    for (const auto& run : field->GetResult()) size += ContentSize(*run);
  if (const auto* composite = dynamic_cast<const TkwCompositeDocItem*>(&item))
    for (const TkwDocItem* child : composite->GetItems())
      if (child != nullptr) size += ContentSize(*child);
  return size;
}

UnicodeString NumberText(int value) { return UTF8ToUnicode(IntToStr(value)); }

TkwHeaderFooterElementTag* HeaderFooterTagOf(const TkwHeaderFooterElement& element) {
  return dynamic_cast<TkwHeaderFooterElementTag*>(element.GetTag());
}

bool HasPageFields(const TkwHeaderFooterElement& element) {
  const TkwHeaderFooterElementTag* tag = HeaderFooterTagOf(element);
  return tag != nullptr && tag->GetPageFieldList() != nullptr;
}

// The page-count field whose number item shows now; null for other items.
TkwNumPages* PageCountShownBy(const TkwDocItem* item) {
  const auto* text = dynamic_cast<const TkwTextitem*>(item);
  const auto* tag = text != nullptr ? dynamic_cast<const TkwTextItemTag*>(text->GetTag()) : nullptr;
  TkwNumPages* field = tag != nullptr ? tag->GetPageCount() : nullptr;
  // A tag can still name a field that has since been given another text by a later layout;
  // comparing both ways leaves such stale texts out.
  return field != nullptr && field->GetTextItem() == text ? field : nullptr;
}

// The page-count texts item shows: in lines, text boxes' laid-out lines and headers and footers drawn as they are.
void CollectShownPageCounts(TkwDocItem& item, std::vector<TkwTextitem*>& found) {
  // The order of the tests matters: text boxes, headers and footers are asked for their laid-out
  // lines before the general case, which goes through an item's own children.
  if (PageCountShownBy(&item) != nullptr) {
    found.push_back(static_cast<TkwTextitem*>(&item));
  } else if (auto* box = dynamic_cast<TkwTextBox*>(&item)) {
    for (TkwDocItem* child : box->GetLayoutedDocItems())
      if (child != nullptr) CollectShownPageCounts(*child, found);
  } else if (auto* element = dynamic_cast<TkwHeaderFooterElement*>(&item)) {
    for (TkwDocItem* child : element->GetlayoutedElements())
      if (child != nullptr) CollectShownPageCounts(*child, found);
  } else if (auto* composite = dynamic_cast<TkwCompositeDocItem*>(&item)) {
    for (TkwDocItem* child : composite->GetItems())
      if (child != nullptr) CollectShownPageCounts(*child, found);
  }
}

// The page-count texts among copy's pieces, where source is what copy was cloned from: text boxes keep theirs
// in their own laid-out lines.
void FindPageCountCopies(const TkwDocItem& source, TkwDocItem& copy, std::vector<TkwTextitem*>& found) {
  const auto* sourceBox = dynamic_cast<const TkwTextBox*>(&source);
  auto* copyBox = dynamic_cast<TkwTextBox*>(&copy);
  if (sourceBox != nullptr && copyBox != nullptr) {
    const TkwDocItemList& from = sourceBox->GetLayoutedDocItems();
    const TkwDocItemList& to = copyBox->GetLayoutedDocItems();
    // Source and copy are walked in step by position. With different counts the positions no
    // longer match, so nothing is collected rather than the wrong text.
    if (from.GetCount() != to.GetCount()) return;
    for (int i = 0; i < from.GetCount(); ++i)
      if (from.GetItem(i) != nullptr && to.GetItem(i) != nullptr)
        FindPageCountCopies(*from.GetItem(i), *to.GetItem(i), found);
    return;
  }
  const auto* sourceLine = dynamic_cast<const TkwTextLine*>(&source);
  auto* copyLine = dynamic_cast<TkwTextLine*>(&copy);
  if (sourceLine == nullptr || copyLine == nullptr || sourceLine->GetCount() != copyLine->GetCount()) return;
  for (int i = 0; i < copyLine->GetCount(); ++i) {
    const TkwDocItem* from = sourceLine->GetItem(i);
    TkwDocItem* to = copyLine->GetItem(i);
    if (from == nullptr || to == nullptr) continue;
    if (auto* piece = dynamic_cast<TkwTextitem*>(to)) {
      // The source is asked, not the copy: the field points at the source's text, so
      // PageCountShownBy would say no for the clone.
      if (PageCountShownBy(from) != nullptr) found.push_back(piece);
    } else if (dynamic_cast<const TkwTextBox*>(from) != nullptr) {
      FindPageCountCopies(*from, *to, found);  // a box in the line
    }
  }
}

// The body keeps at least a fifth of the page between a header's top and the bottom margin (or between the top
// margin and a footer's bottom): a taller header or footer is cut there. No cap where margins leave no room.
int HeaderBottomLimit(const TkwSection& section) {
  // On a page 1000 high with the header at 50 and a bottom margin of 50, the body could end at
  // 950, the room is 900, and a header may reach down to 50 + 900 - 180 = 770. Only the size of
  // the bottom margin counts here, as a negative one is a fixed distance (EffectiveBottom).
  const TkwPageMargins& m = section.GetPageMargin();
  const int headerTop = LayoutLength(m.GetHeader());
  const int bodyBottom = AddLengths(LayoutLength(section.GetPageHeight()), -std::abs(LayoutLength(m.GetBottom())));
  const int room = AddLengths(bodyBottom, -headerTop);
  return room <= 0 ? kMaxLayoutLength : AddLengths(headerTop, room - room / 5);
}

int FooterTopLimit(const TkwSection& section) {
  // The mirror image: on a page 1000 high with a footer distance of 50 and a top margin of 100,
  // the room is 850 and a footer may start no higher than 100 + 170 = 270.
  const TkwPageMargins& m = section.GetPageMargin();
  const int footerBottom = AddLengths(LayoutLength(section.GetPageHeight()), -LayoutLength(m.GetFooter()));
  const int bodyTop = std::abs(LayoutLength(m.GetTop()));
  const int room = AddLengths(footerBottom, -bodyTop);
  return room <= 0 ? -kMaxLayoutLength : AddLengths(bodyTop, room / 5);
}

// Where a header or footer starting at top is laid out: to a page's height below, a header no lower than its
// limit; a footer moved up to its limit ends where footers begin.
TRect HeaderFooterRegion(const TkwSection& section, bool footer, int top) {
  const TkwPageMargins& m = section.GetPageMargin();
  const int height = LayoutLength(section.GetPageHeight());
  TRect region{LayoutLength(m.GetLeft()), top,
               AddLengths(LayoutLength(section.GetPageWidth()), -LayoutLength(m.GetRight())), AddLengths(top, height)};
  // The outer maximum keeps the rectangle from turning upside down should top lie below the limit.
  if (!footer) region.Bottom = std::max(top, std::min(region.Bottom, HeaderBottomLimit(section)));
  else if (top <= FooterTopLimit(section)) region.Bottom = AddLengths(height, -LayoutLength(m.GetFooter()));
  return region;
}

// The text items shown by item: its own, a line's pieces, a text box's laid-out lines.
void CollectShownTexts(const TkwDocItem& item, std::set<const TkwDocItem*>& texts) {
  if (dynamic_cast<const TkwTextitem*>(&item) != nullptr) {
    texts.insert(&item);
  } else if (const auto* box = dynamic_cast<const TkwTextBox*>(&item)) {
    for (const TkwDocItem* child : box->GetLayoutedDocItems())
      if (child != nullptr) CollectShownTexts(*child, texts);
  } else if (const auto* composite = dynamic_cast<const TkwCompositeDocItem*>(&item)) {
    for (const TkwDocItem* child : composite->GetItems())
      if (child != nullptr) CollectShownTexts(*child, texts);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// TkwPageStatus

void TkwPageStatus::SetLeftOverTable(flow::TkwTable* table, std::unique_ptr<TkwDocItem> copy) noexcept {
  // FLeftOverTbl may point to the copy owned here. Storing a new copy frees the one held before,
  // so naming the same table again without handing in its copy would leave the pointer dangling;
  // RewindBody checks for this.
  FLeftOverTbl = table;
  FOwnedTableCopy = std::move(copy);
}

// Both indices go back to zero with the pointer, since GetProgressMark and LayoutPageBody read
// them without looking at the paragraph. A left-over table is not affected.
void TkwPageStatus::ClearLeftOverParagraph() noexcept {
  FLeftOverParagraph = nullptr;
  FLeftOverRunIndex = 0;
  FLeftoverRunItemIndex = 0;
}

// ---------------------------------------------------------------------------------------------------------
// TkwLayoutEngineHelper

void TkwLayoutEngineHelper::LayoutSectionsHeaderAndFooter(TkwSection& section, int sectionIndex,
                                                          std::vector<TkwNumPages*>* numPagesFieldList) {
  // Lays out each header and footer variant the section can show, with page number 1. Those with
  // page fields are done again in ChooseHeaderFooter for the page they appear on. Footers are
  // first laid downwards from the footer line, because their height is known only after a layout.
  const TkwPageMargins& m = section.GetPageMargin();
  const int height = LayoutLength(section.GetPageHeight());
  const TRect headerRegion = HeaderFooterRegion(section, false, LayoutLength(m.GetHeader()));
  // A first-page variant without a title page and an even one without even and odd headers show on no page.
  const auto shown = [&section](const TkwHeaderFooterElement& element) {
    if (&element == &section.GetFirstPageHeader() || &element == &section.GetFirstPageFooter())
      return section.GetIsTitlePage();
    if (&element == &section.GetEvenPageHeader() || &element == &section.GetEvenPageFooter())
      return section.GetIsEvenOddHeaders();
    return true;
  };
  for (TkwHeaderFooterElement* element : {static_cast<TkwHeaderFooterElement*>(&section.GetFirstPageHeader()),
                                          static_cast<TkwHeaderFooterElement*>(&section.GetEvenPageHeader()),
                                          static_cast<TkwHeaderFooterElement*>(&section.GetDefaultPageHeader())})
    if (shown(*element)) LayoutHeaderFooter(section, *element, headerRegion, sectionIndex, numPagesFieldList, 1);

  const int footerTop = AddLengths(height, -LayoutLength(m.GetFooter()));
  TRect footerRegion = HeaderFooterRegion(section, true, footerTop);
  // Gives the trial layout a full page height below the footer line, so that the footer is
  // measured whole. With a height of 1000 and a footer distance of 50 it runs from 950 to 1950.
  footerRegion.Bottom = AddLengths(footerTop, height);
  for (TkwHeaderFooterElement* element : {static_cast<TkwHeaderFooterElement*>(&section.GetFirstPageFooter()),
                                          static_cast<TkwHeaderFooterElement*>(&section.GetEvenPageFooter()),
                                          static_cast<TkwHeaderFooterElement*>(&section.GetDefaultPageFooter())}) {
    if (!shown(*element)) continue;
    LayoutHeaderFooter(section, *element, footerRegion, sectionIndex, numPagesFieldList, 1);
    if (element->GetendY() <= height) continue;
    // A footer running past the page bottom moves up so that its last line ends where it began, no higher
    // than its limit.
    const int top = std::max(AddLengths(element->GetstartY(), element->GetstartY() - element->GetendY()),
                             FooterTopLimit(section));
    // A footer that ran from 950 to 1030 is 80 high, so it is laid out again from 870 and ends at
    // 950. This second layout replaces the first one held by the element.
    LayoutHeaderFooter(section, *element, HeaderFooterRegion(section, true, top), sectionIndex, numPagesFieldList,
                       1);
  }
}

// Repeats the pass until one is accepted. Drawings found by a rejected pass are handed to the next
// as already placed, so the text takes them into account from the start. A negative
// shownPageNumber leaves the engine's own number in force.
void TkwLayoutEngineHelper::LayoutHeaderFooter(TkwSection& section, TkwHeaderFooterElement& element,
                                               const TRect& region, int sectionIndex,
                                               std::vector<TkwNumPages*>* numPagesFieldList, int pageNumber,
                                               int shownPageNumber) {
  element.SetstartY(region.Top);
  // A pass stopped by a floating drawing landing on text laid out before it would be laid out again around
  // it; the text of a header or footer runs over its drawings (TkwPageLayoutEngine), so one pass is taken.
  std::vector<TkwDocItem*> placed;
  for (std::size_t pass = 1;; ++pass) {
    TkwPageLayoutEngine engine(&section, region, pageNumber, sectionIndex, FCanvas);
    if (shownPageNumber >= 0) engine.SetShownPageNumber(shownPageNumber);
    // This bounds the loop: with one drawing known, pass 2 may still stop, but pass 3 may not
    // unless pass 2 found another drawing. A pass that may not stop is accepted.
    engine.SetStopOnObstacles(pass <= placed.size() + 1);
    for (TkwDocItem* drawing : placed) {
      engine.GetDrawingItems().Add(drawing);
      engine.GetVisitedImageMap()[drawing] = true;
    }
    if (LayoutHeaderFooterPass(section, element, engine, sectionIndex, numPagesFieldList, pageNumber)) return;
    for (TkwDocItem* drawing : engine.GetDrawingItems())
      if (std::find(placed.begin(), placed.end(), drawing) == placed.end()) placed.push_back(drawing);
  }
}

// Returns false when the pass stopped at a drawing, leaving the element's previous layout as it
// was. The element is changed only at the end, once the pass is known to count.
bool TkwLayoutEngineHelper::LayoutHeaderFooterPass(TkwSection& section, TkwHeaderFooterElement& element,
                                                   TkwPageLayoutEngine& engine, int sectionIndex,
                                                   std::vector<TkwNumPages*>* numPagesFieldList, int pageNumber) {
  auto tag = std::make_unique<TkwHeaderFooterElementTag>();
  // The engine gets a plain pointer, so the tag has to live until the layout is over; it then
  // passes to the element, where HasPageFields finds the page fields collected in it.
  engine.SetHeaderFooterTag(tag.get());
  TkwCauseForCompletion cause = TkwCauseForCompletion::cfcRegionEnd;
  for (const auto& item : element.Getelements()) {
    if (auto* table = dynamic_cast<flow::TkwTable*>(item.get())) {
      // Laid out from its start each time; what does not fit in the header's rectangle is not shown.
      TkwPageStatus state(sectionIndex);
      TkwTableLayoutEngine layout(&section, engine, state, 0);
      if (layout.ProcessTable(*table, false, pageNumber, numPagesFieldList, nullptr, true)) break;
      continue;
    }
    auto* paragraph = dynamic_cast<TkwParagraph*>(item.get());
    if (paragraph == nullptr) continue;
    ParagraphTagOf(*paragraph).SetOverflowedParagraph(false);
    // True means the rectangle is full or the pass was stopped; either way the remaining elements
    // are not laid out.
    if (engine.ProcessParagraph(*paragraph, cause, numPagesFieldList)) break;
  }
  engine.FinalizeLayout();
  ObjectList<TkwDocItem> made = engine.TakeOwnedElements();
  if (cause == TkwCauseForCompletion::cfcObstacleObject) {
    // The pass is thrown away: its page breaks count as not met and its page-count texts go with it.
    for (TkwBreak* applied : engine.GetAppliedBreaks()) applied->SetBreakApplied(false);
    // Must come before made goes out of scope, which destroys these texts; page-count fields
    // pointing to them would otherwise be written through later by UpdateNumPagesFields.
    ForgetFreedTextItems(numPagesFieldList, made);
    return false;
  }
  // Floating drawings show with the element: behind its text and those it flows around first.
  TkwDocItemList laidOut;
  for (TkwDocItem* item : engine.GetBackgroundItems()) laidOut.Add(item);
  for (TkwDocItem* item : engine.GetDrawingItems()) laidOut.Add(item);
  for (TkwDocItem* item : engine.GetPageElements()) laidOut.Add(item);
  for (TkwDocItem* item : engine.GetForegroundItems()) laidOut.Add(item);
  // For the same reason the old layout's texts are dropped from the list before the next call
  // replaces that layout.
  ForgetFreedTextItems(numPagesFieldList, element.GetOwnedLayoutItems());
  element.SetlayoutedElements(std::move(laidOut), std::move(made));
  element.SetRawPageTextItems(engine.TakeRawPageSearchItems());
  element.SetendY(engine.GetY());
  element.SetTag(std::move(tag));
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// TkwElementExtractor

TkwElementExtractor::TkwElementExtractor(TkwWordParser& parser)
    : FParser(parser), FMainDocumentParser(parser.GetDocumentParser()) {}

TkwElementExtractor::~TkwElementExtractor() = default;

void TkwElementExtractor::SetSections(ObjectList<TkwSection> value) {
  FSections = std::move(value);
  FCurrentSectionIndex = 0;
  FCurrentSection = FSections.IsEmpty() ? nullptr : FSections.GetItem(0);
}

// The body elements belong to the sections and leave with them, so the extractor cannot serve
// further pages afterwards. LayOutDocument calls this once the last page is out.
ObjectList<TkwSection> TkwElementExtractor::TakeSections() noexcept {
  ObjectList<TkwSection> sections = std::move(FSections);
  FSections.Clear();
  FCurrentSection = nullptr;
  return sections;
}

// Headers and footers are laid out here, as the section comes in, and that needs a canvas. Without
// one the section is added with its headers and footers not laid out, so the canvas has to be set
// before PopulateElements.
void TkwElementExtractor::AddSection(std::unique_ptr<TkwSection> section, int index) {
  if (FCanvas != nullptr) {
    TkwLayoutEngineHelper helper(*FCanvas);
    helper.LayoutSectionsHeaderAndFooter(*section, index, FNumPagesFieldList);
  }
  FSections.Add(std::move(section));
}

// Gathers sections first and body elements second, because each element is put into its section as
// it is taken. Sections come from the parser's list or, when it gives none, from the body itself.
void TkwElementExtractor::PopulateElements() {
  if (FMainDocumentParser == nullptr) FMainDocumentParser = FParser.GetDocumentParser();
  std::optional<ObjectList<TkwSection>> sections;
  ObjectList<TkwDocItem> body;
  if (FMainDocumentParser != nullptr) {
    sections = FMainDocumentParser->Sections();
    body = FMainDocumentParser->GetEnumerator();
  }
  const int first = FSections.GetCount();
  if (sections.has_value()) {
    int index = 0;
    for (std::unique_ptr<TkwSection>& section : ExtractAll(*sections)) AddSection(std::move(section), index++);
  } else {
    // A reader without a section list hands its sections in the body, their elements as their children.
    for (int i = 0; i < body.GetCount(); ++i) {
      if (dynamic_cast<TkwSection*>(body.GetItem(i)) == nullptr) continue;
      // The next item moves into the freed place, so the index steps back and the loop's increment
      // brings it to that item.
      std::unique_ptr<TkwDocItem> item = body.Extract(i--);
      auto* section = static_cast<TkwSection*>(item.release());
      for (TkwDocItem* child : section->GetItems()) {
        FElements.Add(child);
        FContentSize += ContentSize(*child);
      }
      AddSection(std::unique_ptr<TkwSection>(section), FSections.GetCount() - first);
    }
    // If the body brought its own sections, their children are already listed, and what stood
    // outside the sections is dropped.
    if (FSections.GetCount() > first) body.Clear();
  }
  // Without any section the body is laid out on pages of the default geometry.
  if (FSections.GetCount() == first && !body.IsEmpty()) AddSection(std::make_unique<TkwSection>(), 0);
  // The section cursor serves here to deal out the body, starting at the first section just added.
  // It is set back to the first section of all below, once the dealing is done.
  if (FSections.GetCount() > first) {
    FCurrentSectionIndex = first;
    FCurrentSection = FSections.GetItem(first);
  }
  for (std::unique_ptr<TkwDocItem>& taken : ExtractAll(body)) {
    TkwDocItem* element = taken.release();
    FElements.Add(element);
    FContentSize += ContentSize(*element);
    // Added before the cursor moves on, so the paragraph that ends a section still belongs to that
    // section and the next element opens the following one. After the last section is reached,
    // everything else goes into it.
    FCurrentSection->Add(element);
    // Tables name their section too: a document whose pages begin with tables is written in its own section.
    element->SetParent(FCurrentSection);
    auto* paragraph = dynamic_cast<TkwParagraph*>(element);
    if (paragraph == nullptr) continue;
    if (paragraph->GetContainsSection() && FCurrentSectionIndex + 1 < FSections.GetCount())
      FCurrentSection = FSections.GetItem(++FCurrentSectionIndex);
  }
  FCurrentSectionIndex = 0;
  FCurrentSection = FSections.IsEmpty() ? nullptr : FSections.GetItem(0);
  FFinished = true;
}

// ---------------------------------------------------------------------------------------------------------
// TkwLayoutEngine

TkwLayoutEngine::TkwLayoutEngine(TkwWordParser& parser, std::unique_ptr<TkwElementExtractor> extractor)
    : FExtractor(std::move(extractor)), FParser(parser) {}

TkwLayoutEngine::~TkwLayoutEngine() = default;

// The base versions stand for methods a derived engine has to provide; calling one of them throws.
void TkwLayoutEngine::Close() { throw EAbstractError(); }
void TkwLayoutEngine::Restart() { throw EAbstractError(); }
std::unique_ptr<TkwWordPage> TkwLayoutEngine::GetNextPage() { throw EAbstractError(); }

// ---------------------------------------------------------------------------------------------------------
// TkwWordLayoutEngine: the page loop

namespace {

std::unique_ptr<TkwBaseCanvas> NewMeasuringCanvas() {
  const TkwCanvasClass& canvasClass = GetDefaultCanvasClass();
  // Without a registered default canvas class there is nothing to measure text with, so
  // constructing an engine throws instead of yielding pages of wrong sizes.
  if (!canvasClass.IsAssigned()) throw EAbstractError();
  std::unique_ptr<TkwBaseCanvas> canvas = canvasClass.Create();
  canvas->CreateCanvas();
  return canvas;
}

// Whether a page shows the section's even header and footer: chosen by the number the page shows, not by
// its place in the section.
bool TakesEvenHeaderFooter(const TkwSection& section, int shownPageNumber) noexcept {
  // A section whose numbering starts at 4 thus takes the even variant on its very first page,
  // unless ChooseHeaderFooter gives that page the title-page one.
  return section.GetIsEvenOddHeaders() && shownPageNumber % 2 == 0;
}

}  // namespace

TkwWordLayoutEngine::TkwWordLayoutEngine(TkwWordParser& parser, std::unique_ptr<TkwElementExtractor> extractor)
    : TkwLayoutEngine(parser, std::move(extractor)),
      FPageState(std::make_unique<TkwPageStatus>(0)),
      FrawPageTextItems(std::make_unique<TkwRawPageTextItems>()),
      FCanvas(NewMeasuringCanvas()) {
  // An extractor handed in by the caller keeps the canvas and field list it came with; only one
  // made here is tied to this engine's.
  if (!FExtractor) {
    FExtractor = std::make_unique<TkwElementExtractor>(parser);
    FExtractor->SetCanvas(FCanvas.get());
    FExtractor->SetNumPagesFieldList(&FNumPagesFieldList);
    FExtractor->SetBufferCount(250);
  }
  // Comes after the canvas and the field list are set, as adding a section lays out its headers
  // and footers at once and enters their page-count fields in that list.
  FExtractor->PopulateElements();
}

TkwWordLayoutEngine::~TkwWordLayoutEngine() = default;

// A null canvas is ignored. The assignment frees the old canvas, so the extractor's pointer has to
// follow in the same call.
void TkwWordLayoutEngine::SetCanvas(std::unique_ptr<TkwBaseCanvas> value) {
  if (!value) return;
  FCanvas = std::move(value);
  FExtractor->SetCanvas(FCanvas.get());
}

void TkwWordLayoutEngine::Close() { FExtractor->SetStop(true); }

// The new extractor stays empty for now: with FStarted false, StartPage fills it when the first
// page is asked for. GetNextPage does not take it for the end in the meantime, because an
// extractor that is not finished still counts as having content.
void TkwWordLayoutEngine::Restart() {
  FExtractor->SetStop(true);
  // The pages already handed out refer to the old extractor's sections.
  FRetiredExtractors.push_back(std::move(FExtractor));
  // These hold addresses inside the old sections, which no longer stand for anything the new run
  // lays out.
  FLaidOutForPage.clear();
  FHeaderFooterSection = nullptr;
  FExtractor = std::make_unique<TkwElementExtractor>(FParser);
  FExtractor->SetCanvas(FCanvas.get());
  FExtractor->SetNumPagesFieldList(&FNumPagesFieldList);
  FExtractor->SetBufferCount(250);
  FpageNumber = 0;
  FShownPageNumber = 0;
  FStarted = false;
  FCurrentPos = 0;
  FConsecutiveBlankPagesCount = 0;
  FPageState = std::make_unique<TkwPageStatus>(0);
  FPrevElement = nullptr;
  FLastProcessedItem = nullptr;
}

// Sets up the run on the first page and clears the per-page lists on every page. The left-over
// paragraph and table are not cleared, as they are where this page begins.
void TkwWordLayoutEngine::StartPage() {
  if (!FStarted) {
    FMainDocumentParser = FParser.GetDocumentParser();
    if (!FExtractor->GetFinished()) FExtractor->PopulateElements();
    FCurrentSectionIndex = 0;
    FCurrentSection = FExtractor->GetSections().IsEmpty() ? nullptr : FExtractor->GetSections().GetItem(0);
    FCurrentSectionPageNumber = 1;
    // A stop against endless pages: content of size 500 allows 516 pages. The 16 lets a tiny
    // document still have a few.
    FPageCap = 16 + FExtractor->GetContentSize();
    FStarted = true;
    if (FCurrentSection != nullptr) FCurrentDisplayRegion = BodyArea();
  }
  FCommonpageElements.clear();
  FPageBreakEncountered = false;
  FPageElements.Clear();
  FPageParagraphs.Clear();
  FTakenElements.Clear();
  FPageState->SetInitialSectionIndex(FCurrentSectionIndex);
  // Something going on from the page before becomes the first in this page's chain, so a search
  // back along the links ends at it.
  if (FPageState->GetLeftOverParagraph() != nullptr) FPageState->GetLeftOverParagraph()->SetPrevElement(nullptr);
  if (FPageState->GetLeftOverTable() != nullptr) FPageState->GetLeftOverTable()->SetPrevElement(nullptr);
}

// A negative top margin is a fixed distance that the header cannot push down: -96 gives 96
// whatever the header does. Otherwise the body starts below the header: with a margin of 96 and a
// header ending at 130 it starts at 130. FCurrentHeaderTop holds that end, or 0 for no header.
int TkwWordLayoutEngine::EffectiveTop() const {
  const TkwPageMargins& m = FCurrentSection->GetPageMargin();
  const int top = LayoutLength(m.GetTop());
  if (top <= 0) return -top;
  const int extent = FCurrentHeaderTop == 0 ? 0 : std::max(FCurrentHeaderTop, LayoutLength(m.GetHeader()));
  return std::max(top, extent);
}

// Works like EffectiveTop, measured up from the page bottom: FCurrentFooterBottom is the distance
// from there to the footer's start. A footer starting at 900 on a page 1056 high gives 156, which
// wins over a bottom margin of 96.
int TkwWordLayoutEngine::EffectiveBottom() const {
  const TkwPageMargins& m = FCurrentSection->GetPageMargin();
  const int bottom = LayoutLength(m.GetBottom());
  if (bottom < 0) return -bottom;
  const int extent = FCurrentFooterBottom == 0 ? 0 : std::max(FCurrentFooterBottom, LayoutLength(m.GetFooter()));
  return std::max(bottom, extent);
}

// Depends on the extents ChooseHeaderFooter last stored. BuildPageElements therefore calls it
// again after choosing both, which replaces the area StartPage set before any header was chosen.
TRect TkwWordLayoutEngine::BodyArea() const {
  const TkwPageMargins& m = FCurrentSection->GetPageMargin();
  return TRect{LayoutLength(m.GetLeft()), EffectiveTop(),
               AddLengths(LayoutLength(FCurrentSection->GetPageWidth()), -LayoutLength(m.GetRight())),
               AddLengths(LayoutLength(FCurrentSection->GetPageHeight()), -EffectiveBottom())};
}

// Picks the title-page, even or default variant, in that order of precedence, and stores how far
// it reaches into the page. chosen is null if the variant has nothing to show, but the extent is
// stored even then.
void TkwWordLayoutEngine::ChooseHeaderFooter(bool footer, TkwHeaderFooterElement*& chosen) {
  TkwSection& section = *FCurrentSection;
  TkwHeaderFooterElement* first = footer ? static_cast<TkwHeaderFooterElement*>(&section.GetFirstPageFooter())
                                         : &section.GetFirstPageHeader();
  TkwHeaderFooterElement* even = footer ? static_cast<TkwHeaderFooterElement*>(&section.GetEvenPageFooter())
                                        : &section.GetEvenPageHeader();
  TkwHeaderFooterElement* oddOne = footer ? static_cast<TkwHeaderFooterElement*>(&section.GetDefaultPageFooter())
                                          : &section.GetDefaultPageHeader();
  TkwHeaderFooterElement* element = oddOne;
  if (section.GetIsTitlePage() && FCurrentSectionPageNumber == 1) element = first;
  else if (TakesEvenHeaderFooter(section, FShownPageNumber)) element = even;

  // The first use on a page lays the element out in full. Later uses try to swap the number in the
  // existing layout, and fall back to a full layout when that fails.
  if (HasPageFields(*element) && (FLaidOutForPage.count(element) == 0 || !ShowPageNumbersInPlace(*element))) {
    // Laid out again for this page, where it was laid out at section start, so PAGE shows this page.
    const TRect region = HeaderFooterRegion(section, footer, element->GetstartY());
    TkwLayoutEngineHelper helper(*FCanvas);
    helper.LayoutHeaderFooter(section, *element, region, FCurrentSectionIndex, &FNumPagesFieldList, FpageNumber,
                              FShownPageNumber);
    FLaidOutForPage.insert(element);
  }
  const bool present = !element->GetlayoutedElements().IsEmpty();
  if (footer) {
    const int height = LayoutLength(section.GetPageHeight());
    // A start of 0 means the footer was not laid out; taking the page height instead makes its
    // extent 0, so it claims no room.
    const int start = element->GetstartY() == 0 ? height : element->GetstartY();
    FCurrentFooterBottom = AddLengths(height, -start);
  } else {
    FCurrentHeaderTop = element == oddOne && !present ? 0 : element->GetendY();
  }
  chosen = present ? element : nullptr;
}

// Changes the numbers in an existing layout without laying it out again. Needs an element with
// page fields, which the caller checks. After false, some texts may already have been changed, so
// the caller has to lay the element out again in full.
bool TkwWordLayoutEngine::ShowPageNumbersInPlace(TkwHeaderFooterElement& element) {
  const std::vector<TkwPageField*>* fields = HeaderFooterTagOf(element)->GetPageFieldList();
  std::set<const TkwDocItem*> shown;
  for (const TkwDocItem* item : element.GetlayoutedElements())
    if (item != nullptr) CollectShownTexts(*item, shown);
  // A number's text has its field's formatting to itself: a shown text of that formatting other than the
  // number's is a piece of it, cut to fit the line.
  std::set<const TkwRunProperties*> shownFormats;
  for (const TkwDocItem* item : shown) shownFormats.insert(static_cast<const TkwTextitem*>(item)->GetRunProperties());
  std::set<const TkwPageField*> seen;
  std::vector<TkwPageField*> numbers;
  for (TkwPageField* field : *fields) {
    TkwTextitem* item = field->GetTextItem();
    // A field listed twice, or one without a text or formatting, cannot be matched to a single
    // shown number.
    if (!seen.insert(field).second || item == nullptr || item->GetRunProperties() == nullptr) return false;
    if (shown.count(item) != 0) numbers.push_back(field);
    else if (shownFormats.count(item->GetRunProperties()) != 0) return false;
    // else past the element's end: not shown
  }
  const TkwNumFmt format = FCurrentSection->GetPageNumberFormat();
  for (TkwPageField* field : numbers) {
    TkwTextitem* item = field->GetTextItem();
    const UnicodeString number = field->FormatNumber(FShownPageNumber, format);
    if (item->GetText() == number) continue;
    TkwTextItemTag& tag = TextItemTagOf(*item);
    // The old measurements are kept because the new number may stay only if it takes up exactly
    // the same space: going from 11 to 12 passes in a font whose digits are equally wide, while
    // going from 9 to 10 adds a digit and normally fails.
    const int width = item->GetWidth();
    const int height = item->GetHeight();
    const double exactWidth = tag.GetExactWidth();
    item->SetText(number);
    tag.Measure(item->GetBoundingRect(), *item->GetRunProperties(), *FCanvas);
    // A number of another width moves what follows it: the element is laid out again, which frees these.
    if (item->GetWidth() != width || item->GetHeight() != height || tag.GetExactWidth() != exactWidth)
      return false;
    // Per-character boxes are measured again only where they existed; left alone they would
    // describe the old digits.
    if (!tag.GetCharBBoxes().empty()) tag.MeasureCharBBoxes(*FCanvas);
  }
  return true;
}

void TkwWordLayoutEngine::AddHeaderFooter(TkwHeaderFooterElement& element, TkwDocItemList& elements) {
  // Without page fields the layout is the same on every page, so pages share the element itself.
  // This is why ReleaseHeaderFooterLayouts must not touch such elements.
  if (!HasPageFields(element)) {
    elements.Add(&element);
    if (element.GetRawPageTextItems() != nullptr) FrawPageTextItems->Insert(*element.GetRawPageTextItems());
    return;
  }
  // The element is laid out again for the next page: this page keeps copies of its lines.
  TkwRawPageTextItems text;
  for (TkwDocItem* item : element.GetlayoutedElements()) {
    std::unique_ptr<TkwDocItem> copy = item->Clone();
    if (!copy) continue;
    auto* line = dynamic_cast<TkwTextLine*>(copy.get());
    auto* source = dynamic_cast<TkwTextLine*>(item);
    // Copies are not known to the page-count fields, so their count texts are listed apart for
    // UpdateNumPagesFields.
    FindPageCountCopies(*item, *copy, FNumPagesCopies);
    elements.Add(FPageOwned.Add(std::move(copy)));
    // line still points to the clone, now owned by FPageOwned. Only lines add to the search text;
    // other copies, such as drawings, are shown but not searched.
    if (line == nullptr || source == nullptr || line->GetCount() != source->GetCount()) continue;
    UnicodeString lineText;
    for (int i = 0; i < line->GetCount(); ++i) {
      auto* piece = dynamic_cast<TkwTextitem*>(line->GetItem(i));
      if (piece == nullptr) continue;
      lineText += piece->GetText();
      text.GetItems().Add(piece);
    }
    text.SetTextBuilder(text.GetTextBuilder() + lineText);
  }
  FrawPageTextItems->Insert(text);
}

// Adds one line for each side the border has, owned by the page. The section's page number is
// passed in rather than read from the engine, since a section change on the page may have reset it
// by the time a front border is drawn.
void TkwWordLayoutEngine::AddPageBorder(const TkwSection& section, int sectionPageNumber,
                                        TkwDocItemList& elements) {
  const TkwPageBorder* border = section.GetPageBorder();
  if (border == nullptr) return;
  switch (border->GetPageBorderDisplay()) {
    case TkwPageBorderDisplay::pbdFirstPage:
      if (sectionPageNumber != 1) return;
      break;
    case TkwPageBorderDisplay::pbdNotFirstPage:
      if (sectionPageNumber == 1) return;
      break;
    default: break;
  }
  const TkwPageMargins& m = section.GetPageMargin();
  const int width = LayoutLength(section.GetPageWidth());
  const int height = LayoutLength(section.GetPageHeight());
  // Decides what a side's space is measured from. On a page 800 wide with a right margin of 100
  // and a space of 5, the right line stands at 800 + 5 - 100 = 705 when measured from the text and
  // at 800 - 5 = 795 when measured from the page edge.
  const bool fromText = border->GetPageBorderOffsetFrom() == TkwPageBorderOffsetFrom::pbofText;
  auto space = [](const TkwBorder* side) { return side == nullptr ? 0 : LayoutLength(side->Getspace()); };
  auto edge = [](const TkwBorder* side, int value) { return side == nullptr ? -1 : value; };
  const int top = edge(border->GetTop(), fromText ? AddLengths(LayoutLength(m.GetTop()), -space(border->GetTop()))
                                                  : space(border->GetTop()));
  const int left = edge(border->GetLeft(), fromText ? AddLengths(LayoutLength(m.GetLeft()), -space(border->GetLeft()))
                                                    : space(border->GetLeft()));
  const int right = edge(border->GetRight(),
                         fromText ? AddLengths(AddLengths(width, space(border->GetRight())), -LayoutLength(m.GetRight()))
                                  : AddLengths(width, -space(border->GetRight())));
  const int bottom =
      edge(border->GetBottom(), fromText
                                    ? AddLengths(AddLengths(height, space(border->GetBottom())), -LayoutLength(m.GetBottom()))
                                    : AddLengths(height, -space(border->GetBottom())));
  auto add = [&](const TkwBorder* side, int x0, int y0, int x1, int y1) {
    if (side != nullptr) elements.Add(FPageOwned.Add(NewBorderLine(*side, x0, y0, x1, y1)));
  };
  add(border->GetTop(), left, top, right, top);
  add(border->GetBottom(), left, bottom, right, bottom);
  add(border->GetLeft(), left, bottom, left, top);
  add(border->GetRight(), right, bottom, right, top);
}

// Frees the layouts of the headers and footers whose pages got copies. Those without page fields
// are passed over, because finished pages point to the elements themselves.
void TkwWordLayoutEngine::ReleaseHeaderFooterLayouts(TkwSection& section) {
  for (TkwHeaderFooterElement* element :
       {static_cast<TkwHeaderFooterElement*>(&section.GetFirstPageHeader()),
        static_cast<TkwHeaderFooterElement*>(&section.GetEvenPageHeader()),
        static_cast<TkwHeaderFooterElement*>(&section.GetDefaultPageHeader()),
        static_cast<TkwHeaderFooterElement*>(&section.GetFirstPageFooter()),
        static_cast<TkwHeaderFooterElement*>(&section.GetEvenPageFooter()),
        static_cast<TkwHeaderFooterElement*>(&section.GetDefaultPageFooter())}) {
    if (!HasPageFields(*element)) continue;
    // Comes before the layout is dropped, so that no field in the list is left pointing to a freed
    // text.
    ForgetFreedTextItems(&FNumPagesFieldList, element->GetOwnedLayoutItems());
    element->SetlayoutedElements({});
    element->SetRawPageTextItems(nullptr);
    // Should the element be chosen again, it then gets a full layout instead of an attempt to
    // change numbers in a layout that is gone.
    FLaidOutForPage.erase(element);
  }
}

// Builds the page in the order its parts depend on: header and footer first, since their extents
// set the body area, then the body, then the list of drawables is completed around it.
TkwDocItemList TkwWordLayoutEngine::BuildPageElements() {
  // A section gone by shows on no page to come: its headers and footers with page fields, whose pages hold
  // copies of their lines, let their layouts go, so that memory follows the sections, not their number.
  if (FHeaderFooterSection != nullptr && FHeaderFooterSection != FCurrentSection)
    ReleaseHeaderFooterLayouts(*FHeaderFooterSection);
  FHeaderFooterSection = FCurrentSection;
  FCurrentHeaderTop = 0;
  FPageItemIndex = 0;
  FrawPageTextItems = std::make_unique<TkwRawPageTextItems>();
  TkwHeaderFooterElement* header = nullptr;
  TkwHeaderFooterElement* footer = nullptr;
  ChooseHeaderFooter(false, header);
  ChooseHeaderFooter(true, footer);
  FCurrentDisplayRegion = BodyArea();

  TkwDocItemList elements;
  if (header != nullptr) AddHeaderFooter(*header, elements);
  // The section may change on the page: the border is the page's first section's.
  const TkwSection& pageSection = *FCurrentSection;
  // Copied now because AdvanceSection sets the counter to 0 if the body runs into another section,
  // and a front border is added after that.
  const int sectionPageNumber = FCurrentSectionPageNumber;
  const TkwPageBorder* border = pageSection.GetPageBorder();
  if (border != nullptr && border->GetZOrder() == TkwPageBorderZOrder::pbzBack)
    AddPageBorder(pageSection, sectionPageNumber, elements);

  TkwRawPageTextItems bodyText;
  for (TkwDocItem* item : LayoutPageBodyAroundDrawings(FCurrentDisplayRegion.Top, bodyText)) elements.Add(item);
  FrawPageTextItems->Insert(bodyText);

  if (footer != nullptr) AddHeaderFooter(*footer, elements);
  // Inserting at the front in reverse keeps the order: from A and B, B goes in first and then A,
  // giving A, B and then the rest.
  for (auto it = FCommonpageElements.rbegin(); it != FCommonpageElements.rend(); ++it) elements.Insert(0, *it);
  if (border != nullptr && border->GetZOrder() == TkwPageBorderZOrder::pbzFront)
    AddPageBorder(pageSection, sectionPageNumber, elements);
  return elements;
}

// Records what a body pass changes so that RewindBody can undo it; a field that LayoutPageBody
// comes to change has to be added to both. FCommonpageElements is left out on purpose, as it
// carries the drawings found into the next pass.
TkwWordLayoutEngine::TkwBodyStart TkwWordLayoutEngine::MarkBodyStart() const {
  TkwBodyStart start;
  start.Pos = FCurrentPos;
  start.SectionIndex = FCurrentSectionIndex;
  start.SectionPageNumber = FCurrentSectionPageNumber;
  start.Section = FCurrentSection;
  start.DisplayRegion = FCurrentDisplayRegion;
  start.Paragraph = FPageState->GetLeftOverParagraph();
  start.RunIndex = FPageState->GetLeftOverRunIndex();
  start.RunItemIndex = FPageState->GetLeftOverRunItemIndex();
  start.Table = FPageState->GetLeftOverTable();
  start.RowIndex = FPageState->GetLeftOverRowIndex();
  start.PrevElement = FPrevElement;
  start.LastProcessedItem = FLastProcessedItem;
  start.Taken = FTakenElements.GetCount();
  start.Owned = FPageOwned.GetCount();
  start.ForceFirstElement = FForceFirstElement;
  // Of a table the page goes on with, only the row it resumes at holds state; the rows after it are as the
  // layout left them at the table's start.
  if (start.Table != nullptr && start.RowIndex >= 0 && start.RowIndex < start.Table->GetRows().GetCount())
    for (const auto& cell : start.Table->GetRows().GetItem(start.RowIndex)->GetCells())
      start.Cells.push_back({cell.get(), cell->GetItemIndex(), cell->GetRunIndex(), cell->GetRunItemIndex(),
                             cell->GetRowIndex(), cell->GetCompletelyRendered()});
  return start;
}

// Puts the engine back to where the body began. The page's header copies and a back border
// survive, because they were added to FPageOwned before the mark was taken.
void TkwWordLayoutEngine::RewindBody(const TkwBodyStart& start) {
  FCurrentPos = start.Pos;
  FCurrentSectionIndex = start.SectionIndex;
  FCurrentSectionPageNumber = start.SectionPageNumber;
  FCurrentSection = start.Section;
  FCurrentDisplayRegion = start.DisplayRegion;
  FPageState->SetLeftOverParagraph(start.Paragraph);
  FPageState->SetLeftOverRunIndex(start.RunIndex);
  FPageState->SetLeftOverRunItemIndex(start.RunItemIndex);
  // Setting the table that is already held would free the owned copy it may point to.
  if (FPageState->GetLeftOverTable() != start.Table) FPageState->SetLeftOverTable(start.Table);
  FPageState->SetLeftOverRowIndex(start.RowIndex);
  if (start.Table != nullptr) {
    const auto& rows = start.Table->GetRows();
    // Rows past the resume row had not been started at the mark, so they get their starting values
    // again. With a row index of -1 this covers the whole table; otherwise the resume row gets its
    // saved state from the loop below.
    for (int i = std::max(start.RowIndex + 1, 0); i < rows.GetCount(); ++i)
      for (const auto& cell : rows.GetItem(i)->GetCells()) {
        cell->SetCompletelyRendered(false);
        cell->SetItemIndex(0);
        cell->SetRunIndex(0);
        cell->SetRunItemIndex(0);
        cell->SetRowIndex(-1);
      }
  }
  for (const auto& mark : start.Cells) {
    mark.Cell->SetItemIndex(mark.ItemIndex);
    mark.Cell->SetRunIndex(mark.RunIndex);
    mark.Cell->SetRunItemIndex(mark.RunItemIndex);
    mark.Cell->SetRowIndex(mark.RowIndex);
    mark.Cell->SetCompletelyRendered(mark.CompletelyRendered);
  }
  FPrevElement = start.PrevElement;
  FLastProcessedItem = start.LastProcessedItem;
  while (FTakenElements.GetCount() > start.Taken) FTakenElements.Delete(FTakenElements.GetCount() - 1);
  FForceFirstElement = start.ForceFirstElement;
  FPageBreakEncountered = false;
  // Breaks the stopped pass applied count as not met again, since the text holding them will be
  // laid out once more.
  for (TkwBreak* applied : FPassBreaks) applied->SetBreakApplied(false);
  FPassBreaks.clear();
  // Page-count fields shown by text the pass made point nowhere until laid out again.
  std::set<const TkwDocItem*> freed;
  for (int i = start.Owned; i < FPageOwned.GetCount(); ++i) freed.insert(FPageOwned.GetItem(i));
  for (TkwNumPages* field : FNumPagesFieldList)
    if (freed.count(field->GetTextItem()) != 0) static_cast<TkwLayoutNumberField*>(field)->SetTextItem(nullptr);
  while (FPageOwned.GetCount() > start.Owned) FPageOwned.Delete(FPageOwned.GetCount() - 1);
}

// Lays the body out again until no new drawing lands on finished text. If the first pass stops at
// a picture, the second starts with that picture in place and may stop for one more, and so on.
// Search text is handed over only from the pass that is kept.
TkwDocItemList TkwWordLayoutEngine::LayoutPageBodyAroundDrawings(int y, TkwRawPageTextItems& searchText) {
  const TkwBodyStart start = MarkBodyStart();
  FPassBreaks.clear();
  for (std::size_t pass = 1;; ++pass) {
    // Each pass that stops places at least one more drawing; past one pass per drawing the text stays
    // where it is and the drawings go over it.
    FStopOnObstacles = pass <= FCommonpageElements.size() + 1;
    int bodyY = y;
    TkwCauseForCompletion cause = TkwCauseForCompletion::cfcRegionEnd;
    TkwRawPageTextItems text;
    TkwDocItemList body = LayoutPageBody(bodyY, kModeExtractor, cause, text);
    if (cause != TkwCauseForCompletion::cfcObstacleObject || !FStopOnObstacles) {
      FStopOnObstacles = true;
      FPassBreaks.clear();
      searchText.Insert(text);
      return body;
    }
    RewindBody(start);
  }
}

// Two equal marks, taken before and after a page, mean the page took nothing. The left-over
// indices are included so that a page filled with the middle of one long paragraph still counts as
// progress.
TkwWordLayoutEngine::TkwProgressMark TkwWordLayoutEngine::GetProgressMark() const noexcept {
  return TkwProgressMark{FCurrentPos,
                         FCurrentSectionIndex,
                         FPageState->GetLeftOverRunIndex(),
                         FPageState->GetLeftOverRunItemIndex(),
                         FPageState->GetLeftOverRowIndex(),
                         FPageState->GetLeftOverParagraph(),
                         FPageState->GetLeftOverTable()};
}

// Writes the current number of pages into the texts showing it. Earlier pages may show a smaller
// number for a while; the call with all set, made when GetNextPage returns null, corrects them. A
// caller that stops before that can be left with outdated totals.
void TkwWordLayoutEngine::UpdateNumPagesFields(bool all, const std::vector<TkwTextitem*>& shown) {
  if (all && FNumPagesCopiesTotal == FNumPagesTotal && FNumPagesCopiesSet == FNumPagesCopies.size() &&
      FNumPagesFieldsSet == FNumPagesFieldList.size())
    return;
  const UnicodeString total = NumberText(FNumPagesTotal);
  // Everything is rewritten only when the total has doubled since the last time, at pages 1, 2, 4,
  // 8 and so on. The work over a long document thus stays in proportion to its length instead of
  // growing with its square.
  const bool everyCopy = all || FNumPagesTotal >= 2 * FNumPagesCopiesTotal;
  // Between those times the fields listed since and the texts the new page shows take it: fields of sections
  // gone by are not gone through for every page.
  // Fields that show nowhere now leave the list; laid out again, they join it again.
  if (everyCopy)
    std::erase_if(FNumPagesFieldList, [](const TkwNumPages* field) { return field->GetTextItem() == nullptr; });
  for (std::size_t i = everyCopy ? 0 : FNumPagesFieldsSet; i < FNumPagesFieldList.size(); ++i)
    if (TkwTextitem* item = FNumPagesFieldList[i]->GetTextItem()) item->SetText(total);
  FNumPagesFieldsSet = FNumPagesFieldList.size();
  if (!everyCopy)
    for (TkwTextitem* item : shown) item->SetText(total);
  for (std::size_t i = everyCopy ? 0 : FNumPagesCopiesSet; i < FNumPagesCopies.size(); ++i)
    FNumPagesCopies[i]->SetText(total);
  FNumPagesCopiesSet = FNumPagesCopies.size();
  if (everyCopy) FNumPagesCopiesTotal = FNumPagesTotal;
}

// Returns null at the end, after bringing the page totals up to date. The end is reached when no
// content is left, after three blank pages in a row that took nothing, or at the page cap.
std::unique_ptr<TkwWordPage> TkwWordLayoutEngine::GetNextPage() {
  const bool nothingLeft = FExtractor->GetFinished() && FCurrentPos >= FExtractor->GetCount() &&
                           FPageState->GetLeftOverParagraph() == nullptr &&
                           FPageState->GetLeftOverTable() == nullptr;
  // A document without body content still has its first page, with its headers and footers.
  const auto done = [this]() -> std::unique_ptr<TkwWordPage> {
    UpdateNumPagesFields(true);
    return nullptr;
  };
  if ((nothingLeft && FpageNumber > 0) || FConsecutiveBlankPagesCount >= 3) return done();
  if (FStarted && FpageNumber >= FPageCap) return done();
  ++FpageNumber;
  StartPage();
  if (FCurrentSection == nullptr) return done();
  const int start = FCurrentSection->GetPageNumberStart();
  // A section that sets its own start, say 5, shows 5 on its first page and 6 on the next; one
  // that continues takes the number after the previous page's. After a continuous change the new
  // start takes effect on the following page.
  FShownPageNumber = FCurrentSectionPageNumber == 1 && start != TkwSection::kContinuePageNumbers ? start
                                                                                                : FShownPageNumber + 1;
  FKeepPageList = false;
  const TkwProgressMark before = GetProgressMark();

  // Held before the body is laid out, because FCurrentSection may move on meanwhile and the page
  // keeps the size and margins of the section it began with.
  TkwSection& section = *FCurrentSection;
  const int width = LayoutLength(section.GetPageWidth());
  const int height = LayoutLength(section.GetPageHeight());
  const TkwPageMargins& m = section.GetPageMargin();
  const int top = EffectiveTop();
  FPageOwned.Clear();
  TkwDocItemList elements = BuildPageElements();

  const bool onlyEmptyLines = std::all_of(elements.begin(), elements.end(), [](const TkwDocItem* item) {
    const auto* line = dynamic_cast<const TkwTextLine*>(item);
    return line != nullptr && line->GetCount() == 0;
  });
  // This empties the list of things to draw, not their ownership: the lines stay in FPageOwned and
  // still go to the page.
  if (onlyEmptyLines) elements.Clear();
  // A blank page that took elements (empty paragraphs) is content: only pages that took nothing count
  // towards the stop.
  const bool progressed = GetProgressMark() != before;
  if (elements.IsEmpty() && !FPageBreakEncountered && !progressed) ++FConsecutiveBlankPagesCount;
  else FConsecutiveBlankPagesCount = 0;

  // Gathered before the elements are moved into the page, as the list is empty afterwards.
  std::vector<TkwTextitem*> pageCounts;
  for (TkwDocItem* item : elements)
    if (item != nullptr) CollectShownPageCounts(*item, pageCounts);
  for (TkwDocItem* item : elements) {
    auto* line = dynamic_cast<TkwTextLine*>(item);
    if (line == nullptr) continue;
    // Lines and their pieces carry a page index counted from 0, while FpageNumber counts from 1.
    line->SetPageNumber(FpageNumber - 1);
    for (TkwDocItem* child : line->GetItems())
      if (child != nullptr) child->SetPageNumber(FpageNumber - 1);
  }
  // Has to follow the body layout: after a section change there the counter stands at 0, and this
  // makes the next page the new section's first.
  ++FCurrentSectionPageNumber;

  auto page = std::make_unique<TkwWordPage>(width, height, LayoutLength(m.GetLeft()), top, LayoutLength(m.GetRight()),
                                            LayoutLength(m.GetBottom()));
  page->SetPageElements(std::move(elements));
  page->SetWordPageSearchItems(std::move(FrawPageTextItems));
  FrawPageTextItems = std::make_unique<TkwRawPageTextItems>();
  page->SetRawElements(FTakenElements);
  // From here the page owns what was made for it, which leaves FPageOwned empty for the next page.
  for (std::unique_ptr<TkwDocItem>& owned : ExtractAll(FPageOwned)) page->AdoptElement(std::move(owned));
  FNumPagesTotal = FpageNumber;
  UpdateNumPagesFields(false, pageCounts);

  // A page that took nothing lets the next one take its first element whatever its size.
  const bool finished = FExtractor->GetFinished() && FCurrentPos >= FExtractor->GetCount() &&
                        FPageState->GetLeftOverParagraph() == nullptr && FPageState->GetLeftOverTable() == nullptr;
  FForceFirstElement = !finished && !progressed;
  return page;
}

void LayOutDocument(TkwWordParser& parser, std::vector<std::unique_ptr<TkwWordPage>>& pages,
                    ObjectList<TkwSection>& sections) {
  // Declared in the order that frees pages before the engine's sections, also on a failure.
  ObjectList<TkwSection> laidOutSections;
  TkwWordLayoutEngine engine(parser);
  std::vector<std::unique_ptr<TkwWordPage>> laidOut;
  while (auto page = engine.GetNextPage()) laidOut.push_back(std::move(page));
  // Taken only after the loop has ended, when the last call has set the final page totals in texts
  // the sections own.
  laidOutSections = engine.GetElementExtractor()->TakeSections();
  // The caller's lists are filled only now, so an exception during layout leaves them as they
  // were. The caller has to free the pages before the sections they point into.
  sections = std::move(laidOutSections);
  pages = std::move(laidOut);
}

}  // namespace kw
