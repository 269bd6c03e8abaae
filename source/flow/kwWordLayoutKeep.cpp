// Where a paragraph that does not fit its region breaks: widow and orphan control and lines kept together
// move the break up, so that no region ends after a paragraph's first line nor starts with its last, and a
// paragraph kept together starts in the next region.

#include "kwWordLayoutManager.h"

#include <algorithm>

#include "kwWordDOMLayoutTags.h"
#include "kwWordDOMTextLine.h"

namespace kw {

TkwPageLayoutEngine::TkwLineMark TkwPageLayoutEngine::MarkLines() const {
  TkwLineMark mark;
  mark.Y = FY;
  mark.PrevY = FPrevY;
  mark.LineCarry = FLineCarry;
  mark.ParaTop = FcurrentParaTop;
  mark.RunRight = FcurrentRunRight;
  mark.RunTop = FcurrentRunTop;
  mark.Bottom = FDisplayRegion.Bottom;
  mark.RegionFull = FRegionFull;
  mark.PageBreakEncountered = FPageBreakEncountered;
  mark.IsParaLeftOver = FIsParaLeftOver;
  mark.PrevPara = FPrevPara;
  mark.LeftOverRunIndex = FLeftOverRunIndex;
  mark.LeftOverRunItemIndex = FLeftoverRunItemIndex;
  mark.AppliedBreaks = FAppliedBreaks.size();
  mark.Owned = FOwnedElements.GetCount();
  return mark;
}

void TkwPageLayoutEngine::RewindLines(const TkwLineMark& mark) {
  FY = mark.Y;
  FPrevY = mark.PrevY;
  FLineCarry = mark.LineCarry;
  FcurrentParaTop = mark.ParaTop;
  FcurrentRunRight = mark.RunRight;
  FcurrentRunTop = mark.RunTop;
  FDisplayRegion.Bottom = mark.Bottom;
  FRegionFull = mark.RegionFull;
  FPageBreakEncountered = mark.PageBreakEncountered;
  FIsParaLeftOver = mark.IsParaLeftOver;
  FPrevPara = mark.PrevPara;
  FLeftOverRunIndex = mark.LeftOverRunIndex;
  FLeftoverRunItemIndex = mark.LeftOverRunItemIndex;
  for (std::size_t i = mark.AppliedBreaks; i < FAppliedBreaks.size(); ++i) FAppliedBreaks[i]->SetBreakApplied(false);
  FAppliedBreaks.resize(std::min(FAppliedBreaks.size(), mark.AppliedBreaks));
  while (FOwnedElements.GetCount() > mark.Owned) FOwnedElements.Delete(FOwnedElements.GetCount() - 1);
}

int TkwPageLayoutEngine::LinesToKeep(TkwLineWalk& walk, const TkwLineMark& mark, bool freshAtStart, int startIndex,
                                     int endIndex, int startRunItemIndex) {
  const TkwParagraphProperties& properties = *walk.Props;
  const bool widows = properties.GetWidowControl();
  const bool together = properties.GetKeepLinesTogetherInSamePage();
  TkwParagraph& paragraph = *walk.Para;
  // Only a paragraph that the region's end cut (not a page break, not a drawing) has its break moved.
  if ((!widows && !together) || !FRegionFull || FPageBreakEncountered ||
      walk.Cause != TkwCauseForCompletion::cfcRegionEnd || FPrevPara != &paragraph ||
      FLeftOverRunIndex >= paragraph.GetCount() || mark.Bottom >= kMaxLayoutLength || !walk.Tag->IsPlainText())
    return -1;
  const int placed = static_cast<int>(walk.Lines.size());
  if (placed == 0) return -1;
  int keep = placed;
  if (together && !walk.Continued) {
    keep = 0;
  } else if (!walk.Continued && placed == 1) {
    keep = 0;
  } else {
    // Whether the rest takes exactly one line more: the paragraph laid out once more in a region without
    // an end, its trial lines thrown away after. The trial stops past that line, so that a paragraph
    // spanning many pages is not laid out to its end on each of them.
    const TkwLineMark cut = MarkLines();
    TkwLineMark start = mark;
    start.Owned = cut.Owned;  // the cut lines keep their leaders
    RewindLines(start);
    FDisplayRegion.Bottom = kMaxLayoutLength;
    int all = 0;
    bool broken = false;
    {
      TkwLineWalk trial;
      trial.Para = walk.Para;
      trial.Props = walk.Props;
      trial.Tag = walk.Tag;
      trial.Continued = walk.Continued;
      trial.MaxLines = static_cast<std::size_t>(placed) + 1;
      // Placing an item sets its width, which the next layout of it measures from.
      std::vector<std::pair<TkwTextitem*, TRect>> moved;
      trial.Placed = &moved;
      BuildLines(paragraph, trial, startIndex, endIndex, startRunItemIndex);
      broken = FPageBreakEncountered || FRegionFull || trial.Cause != TkwCauseForCompletion::cfcRegionEnd;
      all = static_cast<int>(trial.Lines.size());
      for (auto item = moved.rbegin(); item != moved.rend(); ++item) item->first->SetBoundingRect(item->second);
    }
    RewindLines(cut);
    if (broken || all - placed != 1) return -1;
    keep = placed - 1;
    if (!walk.Continued && keep < 2) keep = 0;
  }
  // A region that holds nothing else, or a paragraph begun in an earlier region, keeps what it has.
  if (keep == 0 && (freshAtStart || walk.Continued)) return -1;
  if (keep >= placed || keep < 0) return -1;
  return keep;
}

void TkwPageLayoutEngine::BreakEarlier(TkwLineWalk& walk, const TkwLineMark& mark, int keep, int startIndex,
                                       int endIndex, int startRunItemIndex) {
  // The line that moves on: the region ends just below its top, so that it no longer fits.
  const int bottom = AddLengths(walk.Lines[static_cast<std::size_t>(keep)]->GetY(), 1);
  TkwLineWalk again;
  again.Para = walk.Para;
  again.Props = walk.Props;
  again.Tag = walk.Tag;
  again.Continued = walk.Continued;
  again.NumPagesFields = walk.NumPagesFields;
  again.HeaderFooterTag = walk.HeaderFooterTag;
  walk.Lines.clear();
  walk.MadeLines = ObjectList<TkwDocItem>();
  RewindLines(mark);
  FDisplayRegion.Bottom = std::min(bottom, mark.Bottom);
  BuildLines(*walk.Para, again, startIndex, endIndex, startRunItemIndex);
  FDisplayRegion.Bottom = mark.Bottom;
  walk = std::move(again);
}

}  // namespace kw
