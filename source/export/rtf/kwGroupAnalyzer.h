#pragma once

// The second stage of the reflow of positioned text: the lines of one page gathered into text blocks, runs of
// lines that share a left edge, a centre or a right edge and follow each other closely down the page.

#include <memory>
#include <vector>

#include "kwAnalyzer.h"

namespace kw {

class TkwSpaceWidths;

// Reads the lines of one page (TkwFormatterLine, in the line analyser's order; other items and lines without
// a box are passed over) and appends the blocks (TkwFormatterGroup) to FormattedData. A block's box is
// top-based: its Y is the top of its first line, its Bottom the baseline of its last line; its Left and Right
// are those of the union of its lines, and Center lies midway. Blocks refer to the line objects they are
// given and never copy them; lines whose elements are joined are changed in place. What the stage makes
// (blocks and their boxes) it keeps as TkwAnalyzer says. Points, Y down.
class TkwGroupAnalyzer : public TkwAnalyzer {
 public:
  using TGroups = std::vector<TkwFormatterGroup*>;

  // Alignment edges match within kNear; tops match within kClose.
  static constexpr double kNear = 1;
  static constexpr double kClose = 4;
  // A line joins a block only when its baseline lies less than this below the block's last one; a block is
  // cut where a line lies more than this below the bottom of the line before it.
  static constexpr double kLineDistance = 30;
  // Two single-line blocks on one level are joined when their gap is below this many space widths.
  static constexpr double kJoinSpaces = 5;

  // spaceWidths: the measurer of " ", the caller's (a shared cache over many pages); nullptr: the stage's
  // own canvas measurer.
  TkwGroupAnalyzer(TkwDataCollection* unFormattedData, TkwDataCollection* formattedData,
                   TkwSpaceWidths* spaceWidths = nullptr);
  ~TkwGroupAnalyzer() override;

  // The page arguments are kept for later stages; this stage does not use them. additionalInfo is not used.
  void Analyze(TkwPageMargins* pageMargin, double pageWidth, double pageHight, TObject* additionalInfo) override;

  TkwPageMargins* GetPageMargin() const noexcept { return FPageMargin; }
  double GetPageWidth() const noexcept { return FPageWidth; }
  double GetPageHeight() const noexcept { return FPageHeight; }

  // The steps of Analyze. PlaceLines answers the blocks with their lines, none empty, bounds not yet set;
  // Refine sets the bounds, joins and merges until nothing changes, then cuts blocks at wide gaps. Every
  // pass below only removes blocks from the list, but SplitAtGaps, which runs once.
  TGroups PlaceLines(const std::vector<TkwFormatterLine*>& lines);
  void Refine(TGroups& groups);
  void JoinSingleLines(TGroups& groups);
  void MergeUpwards(TGroups& groups);
  void MergeDownwards(TGroups& groups);
  void SplitAtGaps(TGroups& groups);
  // Box, Left, Right and Center from the block's lines; an empty block gets an empty box at 0.
  void SetBounds(TkwFormatterGroup& group);

 private:
  TkwFormatterGroup* NewGroup(TkwFormatterLine* line);
  void SetLineBounds(TkwFormatterLine& line);

  std::unique_ptr<TkwSpaceWidths> FOwnSpaceWidths;
  TkwSpaceWidths* FSpaceWidths;
  TkwPageMargins* FPageMargin = nullptr;
  double FPageWidth = 0;
  double FPageHeight = 0;
};

}  // namespace kw
