#pragma once

// The page layout engine: lays paragraphs out in one rectangular region (a page body or column, a header or
// footer rectangle, a table cell), advancing a vertical position through it. It applies paragraph spacing,
// fills text lines with the paragraph's pieces (indents, tab stops and leaders, list labels, fields, line and
// page breaks, inline pictures and text boxes), finishes them (bottom line, alignment, justification, search text), draws
// paragraph and character borders, and reports when the region is full, recording where the paragraph
// resumes. Floating pictures and text boxes are placed on the page and text keeps clear of their wrap
// regions; one landing on text already laid out can stop the region for the caller to lay it out again.
//
// Ownership: the engine owns the drawables it makes (text lines, border lines, leader copies) until the
// caller takes them with TakeOwnedElements; PageElements and the lists handed in only refer to them and to
// model items, which stay the model's. The canvas is the caller's and outlives the engine. Lengths are
// integer pixels; lengths read from the formatting are clamped to +-2^24. Not thread-safe.

#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "Lists.h"
#include "kwClasses.h"
#include "kwWordDOMGraphics.h"
#include "kwWordDOMPage.h"
#include "kwWordDOMParagraphs.h"
#include "kwWordDrawingLayout.h"

namespace kw {

class TkwBreak;
class TkwField;
class TkwHeaderFooterElementTag;
class TkwNumPages;
class TkwSection;
class TkwTextBox;
class TkwTextLine;
class TkwparagraphTag;

// The largest length the layout computes with; longer ones from a file are cut to it, so that sums of a few
// lengths stay far from the integer range.
inline constexpr int kMaxLayoutLength = 1 << 24;

// A length of the formatting as the layout reads it: 0 when unset (either integer extreme), else clamped to
// +-kMaxLayoutLength.
int LayoutLength(int value) noexcept;
// The same for a length with a fraction: 0 when unset or not finite.
double ExactLayoutLength(double value) noexcept;
bool IsLengthSet(int value) noexcept;
// a + b clamped to +-kMaxLayoutLength.
int AddLengths(int a, int b) noexcept;
// A line drawing one side of a border, in the side's colour, style and width; coordinates below 0 are
// raised to 0.
std::unique_ptr<TkwLine> NewBorderLine(const TkwBorder& side, int x0, int y0, int x1, int y1);

// Why a region stopped taking text: it is full, or a floating drawing covers text already laid out (the
// region is laid out again).
enum class TkwCauseForCompletion : std::uint8_t { cfcRegionEnd, cfcObstacleObject };

// Whether a floating picture or text box is placed from its paragraph or line, and so moves with the text.
bool MovesWithText(const TkwDocItem& drawing) noexcept;

class TkwPageLayoutEngine {
 public:
  // The least width (pixels) a paragraph's indents leave its lines, when the region has it.
  static constexpr int kMinLineWidth = 48;

  // canvas: measures text; the caller's.
  TkwPageLayoutEngine(TkwSection* currentSection, const TRect& displayRegion, int pageNum, int currentSectionIndex,
                      TkwBaseCanvas& canvas);
  ~TkwPageLayoutEngine();
  TkwPageLayoutEngine(const TkwPageLayoutEngine&) = delete;
  TkwPageLayoutEngine& operator=(const TkwPageLayoutEngine&) = delete;

  // A new region of the same kind: nothing laid out, no left-over paragraph, no pending space after. The
  // region is fresh (a paragraph breaking the page before it starts there) only at the top of a page or
  // column, not where it goes on below text laid out before it.
  void Restart(bool atTop = true);

  // Lays out paragraph from item startIndex (run item startRunItemIndex) up to item endIndex (-1: to the
  // end). Lines go to list when given, else to PageElements; PAGE fields are recorded in headerFooterTag when
  // given, page-count fields in numPagesFieldList. True when the region is full: PrevPara, LeftOverRunIndex
  // and LeftOverRunItemIndex tell where the paragraph resumes (none when PrevPara is null). A caller resuming
  // a paragraph marks its tag OverflowedParagraph first.
  bool ProcessParagraph(TkwParagraph& paragraph, TkwCauseForCompletion& causeForCompletion,
                        std::vector<TkwNumPages*>* numPagesFieldList = nullptr, TkwDocItemList* list = nullptr,
                        int startIndex = 0, int endIndex = -1, int startRunItemIndex = 0,
                        TkwHeaderFooterElementTag* headerFooterTag = nullptr);
  // The distance between the tops of two lines of currentLineHt pixels.
  int GetLineSpacing(const TkwParagraphProperties* properties, int currentLineHt) const;
  // The distance from the top of the line to the next line's top in whole pixels, with the fractions of the
  // exact distances carried from line to line (FLineCarry), so lines keep their exact pitch on average.
  // commit: the next line is placed there, and the carry moves on.
  int LineAdvance(const TkwParagraphProperties* properties, const TkwTextLine* line, bool commit);
  // The width of an item's trailing blanks in its formatting.
  int BlankWidth(const TkwTextitem& item, std::size_t blanks);
  // Moves the border lines still collected or open into PageElements.
  void FinalizeLayout();
  void FreeRawPageSearchItems() noexcept { FRawSearchItems.reset(); }

  const TRect& GetdisplayRegion() const noexcept { return FDisplayRegion; }
  void SetdisplayRegion(const TRect& value) noexcept;
  int GetX() const noexcept { return FX; }
  int GetY() const noexcept { return FY; }
  void SetY(int value) noexcept;
  TkwSection* GetCurrentSection() const noexcept { return FCurrentSection; }
  int GetPageNumber() const noexcept { return FpageNumber; }
  void SetPageNumber(int value) noexcept { FpageNumber = value; }
  // The number PAGE fields show (the section's numbering of the page); the page number unless set.
  int GetShownPageNumber() const noexcept { return FShownPageNumber; }
  void SetShownPageNumber(int value) noexcept { FShownPageNumber = value; }
  int GetCurrentSectionIndex() const noexcept { return FCurrentSectionIndex; }
  TkwBaseCanvas& GetCanvas() const noexcept { return FCanvas; }
  bool GetFreshPage() const noexcept { return FFreshPage; }
  bool GetPageBreakEncountered() const noexcept { return FPageBreakEncountered; }
  TkwParagraph* GetPrevPara() const noexcept { return FPrevPara; }
  int GetLeftOverRunIndex() const noexcept { return FLeftOverRunIndex; }
  int GetLeftOverRunItemIndex() const noexcept { return FLeftoverRunItemIndex; }
  int GetPrevParaAfterSpace() const noexcept { return FPrevParaAfterSpace; }
  void SetPrevParaAfterSpace(int value) noexcept {
    FPrevParaAfterSpace = value;
    FPrevParaAfterExact = value;
  }
  int GetLastParaLaatLineHeight() const noexcept { return FLastParaLastLineHeight; }
  int GetcurrentRunRight() const noexcept { return FcurrentRunRight; }
  int GetcurrentRunTop() const noexcept { return FcurrentRunTop; }
  int GetcurrentParaTop() const noexcept { return FcurrentParaTop; }

  // The laid-out items of the region in painting order.
  TkwDocItemList& GetPageElements() noexcept { return FPageElements; }
  // Floating drawings: behind and in front of the text, and those text keeps clear of (in a header or footer,
  // those with a wrap, which the text there runs over all the same, as the office suite lays headers out).
  TkwDocItemList& GetBackgroundItems() noexcept { return FBackgroundItems; }
  TkwDocItemList& GetForegroundItems() noexcept { return FForegroundItems; }
  TkwDocItemList& GetDrawingItems() noexcept { return FDrawingItems; }
  // Floating drawings already placed in the region (pictures and text boxes), not placed again.
  std::map<const TkwDocItem*, bool>& GetVisitedImageMap() noexcept { return FVisitedImagesMap; }
  // Whether a floating drawing that lands on text already laid out in the region stops the region (cause
  // cfcObstacleObject), for a caller that lays the region out again; otherwise the drawing is placed over
  // that text. Off when new.
  bool GetStopOnObstacles() const noexcept { return FStopOnObstacles; }
  void SetStopOnObstacles(bool value) noexcept { FStopOnObstacles = value; }
  // Whether floating drawings stay below the region's top, as those of a table cell do. Off when new.
  bool GetKeepDrawingsInside() const noexcept { return FKeepDrawingsInside; }
  void SetKeepDrawingsInside(bool value) noexcept { FKeepDrawingsInside = value; }
  // The first y from y down at which the band from left to right is clear of the wrap regions of the
  // region's floating drawings; where a table row may start.
  int BelowDrawings(int left, int right, int y) const;
  // How deep the region sits inside text boxes and table cells; text boxes that deep lay out no content.
  int GetNestingDepth() const noexcept { return FNestingDepth; }
  void SetNestingDepth(int value) noexcept { FNestingDepth = value; }
  // The header or footer being laid out, which notes the page fields met in the paragraphs of this engine and
  // of those it makes for cells and text boxes; null elsewhere.
  TkwHeaderFooterElementTag* GetHeaderFooterTag() const noexcept { return FHeaderFooterTag; }
  void SetHeaderFooterTag(TkwHeaderFooterElementTag* value) noexcept { FHeaderFooterTag = value; }
  // The region lies on a dark fill (a table cell's), where text of the automatic colour is drawn white.
  bool GetOnDarkFill() const noexcept { return FOnDarkFill; }
  void SetOnDarkFill(bool value) noexcept { FOnDarkFill = value; }
  // The page breaks this engine marked applied, for a caller that throws a layout away.
  const std::vector<TkwBreak*>& GetAppliedBreaks() const noexcept { return FAppliedBreaks; }
  // Null after FreeRawPageSearchItems or TakeRawPageSearchItems.
  TkwRawPageTextItems* GetRawPageSearchItems() const noexcept { return FRawSearchItems.get(); }
  std::unique_ptr<TkwRawPageTextItems> TakeRawPageSearchItems() noexcept { return std::move(FRawSearchItems); }
  // The drawables made so far, handed over; the engine keeps referring to open border lines until
  // FinalizeLayout, so take them after it.
  ObjectList<TkwDocItem> TakeOwnedElements() noexcept { return std::move(FOwnedElements); }
  // Takes drawables made elsewhere for this region (a table's cells), to be handed on with the engine's own.
  void AdoptElements(ObjectList<TkwDocItem> items);

 private:
  // The pen and state of one paragraph's line building.
  struct TkwLineWalk {
    TkwParagraph* Para = nullptr;
    const TkwParagraphProperties* Props = nullptr;  // final properties
    TkwparagraphTag* Tag = nullptr;
    int X = 0;
    int Y = 0;
    bool Continued = false;
    bool FirstItem = true;
    bool ForceNewLine = false;
    bool RunLaidOut = false;
    int PendingShift = 0;  // added to the pen where the next item is placed
    // Text items carry their widths' fractions on along a line: the exact pen is X + Fraction while X is
    // still FractionAt, where the last text item ended.
    double Fraction = 0;
    int FractionAt = INT_MIN;
    bool RunPlaced = false;  // the current run has an item on a line, the first at (RunStartX, RunStartY)
    int RunStartX = 0;
    int RunStartY = 0;
    std::vector<TkwTextLine*> Lines;
    // No line past this many is begun: the region ends there (a trial that only needs to know whether the
    // rest of a paragraph takes more lines than that).
    std::size_t MaxLines = SIZE_MAX;
    // Where set, each text item placed and its rectangle before, so that a trial leaves the items as it
    // found them.
    std::vector<std::pair<TkwTextitem*, TRect>>* Placed = nullptr;
    ObjectList<TkwDocItem> MadeLines;  // owns Lines until they are finished
    std::vector<TkwTab> Stops;         // the stops a tab can go to, by position
    // Width of the text from each tab to the next, for centre and end stops; by tabbed piece.
    std::vector<std::pair<const TkwTextitem*, int>> TabbedWidths;
    // Width of a blank by run formatting; the last one asked for first.
    std::vector<std::pair<const TkwRunProperties*, int>> SpaceWidths;
    // Width of a hyphen by run formatting, likewise.
    std::vector<std::pair<const TkwRunProperties*, int>> HyphenWidths;
    TkwCauseForCompletion Cause = TkwCauseForCompletion::cfcRegionEnd;
    std::vector<TkwNumPages*>* NumPagesFields = nullptr;
    TkwHeaderFooterElementTag* HeaderFooterTag = nullptr;
    // The text item placed last, while nothing else came after it: a word its runs split goes on from it.
    const TkwTextitem* PrevText = nullptr;
    bool WordStartsLine = false;  // the word being placed began its line
    // Width that the pieces after the one placed next add to its word (where a line may not break).
    int WordTail = 0;
    // The tails of the pieces after the optional hyphens of the word being placed, in order, worked out at the
    // word's start; NextSoftTail is the one asked for next.
    std::vector<std::pair<const TkwTextitem*, int>> SoftTails;
    std::size_t NextSoftTail = 0;
    // The run and index of the text item being placed, where it is a run's (a piece too wide is cut there).
    TkwRun* ItemRun = nullptr;
    int ItemIndex = -1;
  };
  // Where PlaceOnLine puts an item.
  struct TkwLinePlace {
    TkwTextLine* Line = nullptr;
    int X = 0;
    int Y = 0;
    int TabShift = 0;
    int LabelEnd = 0;
  };
  struct TkwIndents {
    int BodyStart = 0;
    int FirstLineStart = 0;
  };

  // The engine's state before a paragraph's lines are built, to build them again.
  struct TkwLineMark {
    int Y = 0;
    int PrevY = 0;
    double LineCarry = 0;
    int ParaTop = 0;
    int RunRight = 0;
    int RunTop = 0;
    int Bottom = 0;
    bool RegionFull = false;
    bool PageBreakEncountered = false;
    bool IsParaLeftOver = false;
    TkwParagraph* PrevPara = nullptr;
    int LeftOverRunIndex = 0;
    int LeftOverRunItemIndex = 0;
    std::size_t AppliedBreaks = 0;
    int Owned = 0;
  };
  TkwLineMark MarkLines() const;
  // Back to the mark: page breaks applied since are open again, drawables made since are freed.
  void RewindLines(const TkwLineMark& mark);
  // How many of the lines that fit a paragraph cut by the region's end stay in the region, as widow and
  // orphan control and keeping lines together want; -1 when all of them stay.
  int LinesToKeep(TkwLineWalk& walk, const TkwLineMark& mark, bool freshAtStart, int startIndex, int endIndex,
                  int startRunItemIndex);
  // Builds the paragraph's lines again from the mark with only keep lines in the region; the rest goes on
  // in the next region.
  void BreakEarlier(TkwLineWalk& walk, const TkwLineMark& mark, int keep, int startIndex, int endIndex,
                    int startRunItemIndex);

  // Paragraph level.
  void ApplySpacingBefore(const TkwParagraph& paragraph, bool continued, const UnicodeString& styleId);
  void FinishLines(TkwParagraph& paragraph, TkwLineWalk& walk, TkwDocItemList* list, int paraTop);
  void AlignLine(TkwTextLine& line, const TkwParagraphProperties& properties, bool lastLine);
  void MeasureParagraphMark(const TkwParagraph& paragraph);
  void SetPrevParaAfterExact(const TkwParagraphProperties& properties) noexcept;
  void MarkLeftOver(TkwParagraph& paragraph, int runIndex, int runItemIndex);
  TkwIndents GetParagraphIndents(const TkwParagraphProperties& properties, bool continued) const;
  // The paragraph's left and right indents (pixels), bounded so that its lines keep kMinLineWidth of the
  // region (all of a narrower one) and do not reach further than the region's width outside it.
  std::pair<int, int> BoundedIndents(const TkwParagraphProperties& properties) const;
  int LeftIndentOf(const TkwParagraphProperties& properties) const { return BoundedIndents(properties).first; }
  int RightIndentOf(const TkwParagraphProperties& properties) const { return BoundedIndents(properties).second; }
  bool RegionFull() const noexcept { return FRegionFull; }

  // Paragraph shading: a box behind the lines FinishLines put in target from index at on, between the
  // indents from top to the region's pen. Continues the box of the paragraph before when that one, of the
  // same colour and sides, was the last to put items in target.
  void ShadeParagraph(const TkwParagraphProperties& properties, TkwDocItemList& target, int at, int top,
                      bool continued);
  // Paragraph borders.
  void OpenParagraphBorder(const TkwParagraph& paragraph);
  void BuildParagraphBorderLines(const TkwParagraph& paragraph, int left, int top);
  void FlushParagraphBorder();
  // Character borders.
  // shift: how much further right the run's text starts, for a border opened with it.
  void StartRunBorder(const TkwRun& run, int& shift);
  void BuildRunBorderLines(const TkwRun& run, int x0, int y0, int x1);
  void FlushRunBorder();
  TkwLine* AddBorderLine(const TkwBorder& side, int x0, int y0, int x1, int y1);

  // Line building.
  void BuildLines(TkwParagraph& paragraph, TkwLineWalk& walk, int startIndex, int endIndex, int startRunItemIndex);
  void PrepareTabs(TkwLineWalk& walk);
  void LayoutRun(TkwLineWalk& walk, TkwRun& run, int runIndex, int startItemIndex, bool lastRun);
  bool PlaceTextItem(TkwLineWalk& walk, TkwTextitem& item);
  // The width the pieces after item j of run add to its word up to the next break opportunity, less the
  // blanks that end it; at an optional hyphen, no more than the hyphen shown if the line breaks there.
  int WordTailWidth(TkwLineWalk& walk, TkwRun& run, int runIndex, int j);
  // Cuts the item being placed after the letters that fit in room (at least one where atLeastOne); the rest
  // becomes the next piece of its run. False where nothing was cut.
  bool SplitToFit(TkwLineWalk& walk, TkwTextitem& item, int room, bool atLeastOne);
  // hangingSpace: the width of the item's trailing blanks, which may pass the right edge.
  // keepOnLine: the item goes on the current line whatever room is left (it continues a word or is a blank).
  TkwLinePlace PlaceOnLine(TkwLineWalk& walk, bool isObject, const TkwTextitem* tabbed, int h, int w, bool fresh,
                           int hangingSpace, bool keepOnLine = false);
  int TrailingSpaceWidth(TkwLineWalk& walk, const TkwTextitem& item);
  // Where a line ends in an optional hyphen because the next item went to a new line, the hyphen shows.
  void ShowBreakHyphen(TkwLineWalk& walk, TkwTextLine& line);
  // The width of the hyphen an optional hyphen ending the item shows as where its line breaks.
  int HyphenWidth(TkwLineWalk& walk, const TkwTextitem& item);
  int GetTabStopPosition(const TkwLineWalk& walk, int x, int& tabCounter, const TkwTextitem& tabbed) const;
  // Where the text after a list label that ends at labelEnd starts.
  int LabelTextStart(const TkwLineWalk& walk, int labelEnd, int hangingEnd) const;
  int NextDefaultStop(const TkwParagraphProperties& properties, int x) const;
  UnicodeString BuildTabLeader(const TkwTextitem& item, char16_t leader, int tabShift, int& width, int& height);
  void AddTabLeader(TkwLineWalk& walk, TkwTextLine& line, const TkwTextitem& item, int x, int y, int tabShift);
  void LayoutField(TkwLineWalk& walk, TkwField& field, int itemIndex);
  void LayoutNumberField(TkwLineWalk& walk, TkwField& field, const UnicodeString& text);
  // An inline picture or text box, as an object on the line.
  void LayoutImage(TkwLineWalk& walk, TkwDocItem& image, int itemIndex, int runItemIndex);
  // A text box that is item itemIndex of the paragraph, or item runItemIndex of the paragraph's run or field
  // itemIndex.
  void LayoutTextBox(TkwLineWalk& walk, TkwTextBox& box, int itemIndex, int runItemIndex);
  void LayoutTextBoxContent(TkwTextBox& box, std::vector<TkwNumPages*>* numPagesFieldList);
  // A floating picture or text box: placed, and with a wrap an obstacle of the text.
  void LayoutFloatingDrawing(TkwLineWalk& walk, TkwDocItem& drawing);
  // The paragraphs and tables laid out in the region, this one's lines included, that rect touches, in
  // reading order.
  std::vector<TkwDocItem*> GetIntersectedParagraphs(const TkwLineWalk& walk, const TRect& rect) const;
  // Moves (x, y) of an item w x h clear of the floating drawings' wrap regions, to the right on its line or
  // to a line further down (newLine set, x at lineStart). False when no room is left in the region.
  bool AvoidObstacles(const TkwLineWalk& walk, int& x, int& y, int w, int h, int spacing, int lineStart,
                      bool& newLine) const;

  // Text keeps clear of the wrap regions of floating drawings except in a header or footer.
  bool TextAvoidsDrawings() const noexcept { return FHeaderFooterTag == nullptr; }

  TkwSection* FCurrentSection;
  TkwDrawingLayoutEngine FImLayouter;
  TkwDrawingLayoutEngine FTbLayouter;
  int FpageNumber;
  int FShownPageNumber;
  int FLeftOverRunIndex = 0;
  int FLeftoverRunItemIndex = 0;
  int FCurrentSectionIndex;
  TkwDocItemList FBackgroundItems;
  TkwDocItemList FForegroundItems;
  TkwDocItemList FDrawingItems;
  TkwDocItemList FPageElements;
  int FcurrentRunRight = 0;
  int FcurrentRunTop = 0;
  int FcurrentParaTop = 0;
  int FPrevParaAfterSpace = 0;
  double FPrevParaAfterExact = 0;  // the same with its fraction
  int FPrevY = 0;
  int FX = 0;
  int FY = 0;
  double FLineCarry = 0;  // exact line positions less the whole pixels placed, along the region
  int FLastParaLastLineHeight = 0;
  TRect FDisplayRegion{};
  bool FFreshPage = true;
  bool FIsParaLeftOver = false;
  bool FPageBreakEncountered = false;
  bool FRegionFull = false;
  bool FParaBorderStarted = false;
  bool FRunBorderStarted = false;
  bool FPrevParaContSpace = false;
  bool FParaMerged = false;
  TkwParagraph* FPrevPara = nullptr;
  UnicodeString FPrevParaStyleID;
  std::map<const TkwDocItem*, bool> FVisitedImagesMap;
  bool FStopOnObstacles = false;
  bool FKeepDrawingsInside = false;
  int FNestingDepth = 0;
  bool FOnDarkFill = false;
  TkwHeaderFooterElementTag* FHeaderFooterTag = nullptr;
  std::vector<TkwBreak*> FAppliedBreaks;
  std::unique_ptr<TkwRawPageTextItems> FRawSearchItems;
  const TkwParaBorder* FPrevParaBorder = nullptr;
  TkwGraphicRect* FPrevShade = nullptr;           // the last paragraph's shading box
  const TkwDocItemList* FPrevShadeList = nullptr;  // the list it is in
  int FPrevShadeEnd = 0;                           // the list's count after that paragraph
  std::vector<TkwLine*> FParaBorderElements;
  std::vector<TkwLine*> FRunBorderElements;
  TkwLine* FParaLeftBorder = nullptr;
  TkwLine* FParaRightBorder = nullptr;
  TkwLine* FParaBottomLine = nullptr;  // the last paragraph's bottom line, dropped when the box goes on
  TkwLine* FRunTopBorder = nullptr;
  TkwLine* FRunBottomBorder = nullptr;
  TkwLine* FRunRightLine = nullptr;  // the last run's right line, dropped when the box goes on
  const TkwBorder* FPrevRunBorder = nullptr;
  ObjectList<TkwDocItem> FOwnedElements;
  TkwBaseCanvas& FCanvas;
};

}  // namespace kw
