#pragma once

// Drawn page furniture refining the text blocks of a page before the column and table analyser cuts the page:
// shaded boxes mark table cells, thin rectangles are rules that separate blocks.

#include <functional>
#include <vector>

#include "kwWordDOMClasses.h"

namespace kw {

// Reads the path elements (TkwFormatterPathElements) among the items of a page: a box with both sides over
// kMinSide that is not white is a shaded box, a box with one side over kMinSide a rule (horizontal when wider
// than high). Blocks are split at shaded boxes and the blocks inside a box gathered into one, marked
// MayBeCell, its lines ordered by baseline; touching collinear rules are joined and duplicates dropped; then
// blocks are split at horizontal rules and their lines at vertical rules. New blocks go to the end of the
// list, so that later rules split them too. Blocks are top-based (Y the top of the first line, Bottom the
// baseline of the last), lines on their baseline; a line counts as lying above a limit when its baseline
// does. Lines without a box are left where they are. The blocks, lines and boxes made come from the
// caller's makers, which keep them. Not thread-safe.
class TkwRuledAndShadedInput {
 public:
  using TGroups = std::vector<TkwFormatterGroup*>;
  using TRules = std::vector<TkwGraphicLine>;

  struct TMakers {
    std::function<TkwFormatterGroup*()> Group;
    std::function<TkwFormatterLine*()> Line;
    std::function<TkWRectF*()> Box;
  };

  static constexpr double kMinSide = 6;
  // Rule ends and coordinates this close are the same.
  static constexpr double kNear = 2;

  explicit TkwRuledAndShadedInput(TMakers makers) : FMakers(std::move(makers)) {}

  // All steps; a page without path elements leaves the blocks as they are.
  void Apply(TGroups& groups, const TkwPageData& page);

  // The steps of Apply.
  static std::vector<TkWRectF> ShadedBoxes(const TkwPageData& page);
  static TRules Rules(const TkwPageData& page);
  void SplitAtShadedBoxes(TGroups& groups, const std::vector<TkWRectF>& boxes);
  void GatherShadedBoxes(TGroups& groups, const std::vector<TkWRectF>& boxes);
  // Each rule grown by the rules that continue it on its level, end to start; then exact and near duplicates
  // dropped. Every growth lengthens the rule, so growing ends.
  static TRules ConsolidateRules(const TRules& rules);
  void SplitAtHorizontalRules(TGroups& groups, const TRules& rules);
  void SplitAtVerticalRules(TGroups& groups, const TRules& rules);

  // Box, Left, Right and Center from the block's lines with boxes; none leaves them as they are.
  void SetGroupBounds(TkwFormatterGroup& group);
  // From the first element's X to the last one's right, as tall as the tallest, on the first one's baseline.
  void SetLineBounds(TkwFormatterLine& line);

 private:
  TkwFormatterGroup* NewGroup();

  TMakers FMakers;
};

}  // namespace kw
