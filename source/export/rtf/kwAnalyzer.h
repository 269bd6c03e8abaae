#pragma once

// The first stage of the reflow of positioned text: the stage base class, the bucket of elements sharing a
// baseline, and the line analyser that turns the text elements of one page into visual lines.

#include <memory>
#include <utility>
#include <vector>

#include "Lists.h"
#include "kwWordDOMClasses.h"

namespace kw {

class TkwSpaceWidths;

// Base of the reflow stages: reads UnformattedData and appends what it finds to FormattedData. The two
// collections are the caller's: a stage refers to them and never frees them, so consecutive stages may share
// one. What a stage makes (lines and their boxes) it keeps until it is destroyed or until the caller takes
// them with ReleaseMadeObjects; the collections never own them. Not thread-safe.
// A table cell the reflow found reaching over the Span - 1 cells after it in its row, which it leaves empty.
class TkwSpanningCell : public TkwFormatterTableCell {
 public:
  int GetSpan() const noexcept { return FSpan; }
  void SetSpan(int value) noexcept { FSpan = value; }

 private:
  int FSpan = 1;
};

class TkwAnalyzer : public TObject {
 public:
  TkwAnalyzer(TkwDataCollection* unFormattedData, TkwDataCollection* formattedData) noexcept
      : FUnFormattedData(unFormattedData), FFormattedData(formattedData) {}
  TkwAnalyzer(const TkwAnalyzer&) = delete;
  TkwAnalyzer& operator=(const TkwAnalyzer&) = delete;
  ~TkwAnalyzer() override;

  TkwDataCollection* GetUnformattedData() const noexcept { return FUnFormattedData; }
  TkwDataCollection* GetFormattedData() const noexcept { return FFormattedData; }

  // Raises EAbstractError in the base class.
  virtual void Analyze(TkwPageMargins* pageMargin, double pageWidth, double pageHight, TObject* additionalInfo);

  // Hands over everything the stage made; the output items stay valid as long as the caller keeps them.
  [[nodiscard]] std::vector<std::unique_ptr<TObject>> ReleaseMadeObjects() noexcept;

 protected:
  template <typename T, typename... Args>
  T* Make(Args&&... args) {
    auto object = std::make_unique<T>(std::forward<Args>(args)...);
    T* result = object.get();
    FMadeObjects.push_back(std::move(object));
    return result;
  }

 private:
  TkwDataCollection* FUnFormattedData;
  TkwDataCollection* FFormattedData;
  std::vector<std::unique_ptr<TObject>> FMadeObjects;
};

// The lines of one page by baseline, asked whether a horizontal gap on a line is the gutter between two
// columns: a strip of the gap stays free of the ink of every line on the baselines near it (kGutterReach line
// heights above or below), and those lines hold a column's text (a run of boxes closer than the strip is wide)
// left of the strip under the text before the gap, on two baselines at least, and right of it under the text
// after the gap, on two baselines at least. Lines of two columns that share a baseline are then kept apart
// however narrow the gutter. Points, Y down, a line's Y on its baseline.
// The lines are the caller's and must outlive the index. Each line's Y is taken when the index is made; its
// boxes are measured when first needed, and a line that takes more elements afterwards (another line joined
// to it) must be reported with Changed. A question looks only at the lines near the gap on each baseline, so
// a page of many columns costs about n log n.
class TkwGutterIndex {
 public:
  static constexpr double kGutterReach = 3;
  // The text on either side of a gutter is at least this many line heights wide on the line asked about, and
  // a column's text on the lines near it at least kMinColumnRun.
  static constexpr double kMinColumn = 3;
  static constexpr double kMinColumnRun = 6;
  // The strip of the gap free of every neighbour's ink is at least this share of the line height and of the
  // gap's width.
  static constexpr double kMinStrip = 0.3;

  explicit TkwGutterIndex(const std::vector<TkwFormatterLine*>& lines);
  ~TkwGutterIndex();
  TkwGutterIndex(const TkwGutterIndex&) = delete;
  TkwGutterIndex& operator=(const TkwGutterIndex&) = delete;

  // The gap between two lines on one baseline, left's right edge to right's left edge; the text after the gap
  // reaches to rightEnd (right's right edge, or further where more fragments of its line follow).
  bool IsGutter(const TkwFormatterLine& left, const TkwFormatterLine& right, double rightEnd = 0) const;
  // The gap [gapLeft, gapRight] within `line`, between its text from `line`'s left edge and its text up to its
  // right edge.
  bool IsGutter(const TkwFormatterLine& line, double gapLeft, double gapRight) const;
  // `line` holds other elements than before (elements of another line joined to it).
  void Changed(const TkwFormatterLine& line);

 private:
  struct TQuery {
    double Y;
    double Height;
    double TextLeft;
    double GapLeft;
    double GapRight;
    double TextRight;
    const TkwFormatterLine* Skip1;
    const TkwFormatterLine* Skip2;
  };
  // A line's boxes with finite edges, (X, right edge) in order, the greatest right edge so far along them,
  // and their extent.
  struct TInk {
    bool Valid = false;
    int Items = -1;        // the line's item count when measured
    bool Regular = true;   // no box ends left of its X
    double Low = 0;
    double High = 0;
    std::vector<std::pair<double, double>> Boxes;
    std::vector<double> Reach;
  };
  // The lines of one baseline by their left ends, with trees of the greatest right end and of the greatest
  // width over ranges of them.
  struct TLevel {
    bool Valid = false;
    std::vector<std::size_t> Entries;
    std::vector<double> Lows;
    std::size_t Leaves = 0;
    std::vector<double> MaxHigh;
    std::vector<double> MaxWidth;
  };
  struct TSides;
  bool Ask(const TQuery& query) const;
  const TInk& InkOf(std::size_t entry) const;
  const TLevel& LevelAt(std::size_t level) const;

  std::vector<std::pair<double, const TkwFormatterLine*>> FByBaseline;
  std::vector<std::size_t> FLevelOf;     // the level of each entry: runs of entries of one Y
  std::vector<std::size_t> FLevelStart;  // the first entry of each level, and the entry count last
  std::vector<std::pair<const TkwFormatterLine*, std::size_t>> FEntryOf;  // by line
  mutable std::vector<TInk> FInk;
  mutable std::vector<TLevel> FLevels;
};

// Text elements that share one baseline Y exactly. The list does not own the elements.
class TkwDictionary : public TObject {
 public:
  double GetKey() const noexcept { return FKey; }
  void SetKey(double value) noexcept { FKey = value; }
  TkwDocItemList& GetValue() noexcept { return FValue; }
  const TkwDocItemList& GetValue() const noexcept { return FValue; }

 private:
  double FKey = 0;
  TkwDocItemList FValue;
};

// Builds the lines of one page (item 0 of UnformattedData, a TkwPageData; an empty collection gives no lines,
// another class raises EInvalidCast): elements in left-to-right order, superscript and subscript runs folded
// into the line they belong to, missing blanks put back into element texts, fragments on one baseline
// joined. The page's elements are changed in place (order of DocItems, Text, TextAlignment, font Size and
// box of folded runs): reflow a copy (kwvTextElementCopy.h) where the page must stay as it was. Elements
// without a box or with a box that is not finite are left out. Coordinates are points, Y down, an element's
// Y on its baseline.
class TkwLineAnalyzer : public TkwAnalyzer {
 public:
  // spaceWidths: the measurer of " ", the caller's (a shared cache over many pages); nullptr: the stage's
  // own canvas measurer.
  TkwLineAnalyzer(TkwDataCollection* unFormattedData, TkwDataCollection* formattedData,
                  TkwSpaceWidths* spaceWidths = nullptr);
  ~TkwLineAnalyzer() override;

  void Analyze(TkwPageMargins* pageMargin, double pageWidth, double pageHight, TObject* additionalInfo) override;

  // Whether folded superscript and subscript runs get the larger font of the line they join (the default);
  // off, they keep their own size.
  bool GetScaleScripts() const noexcept { return FScaleScripts; }
  void SetScaleScripts(bool value) noexcept { FScaleScripts = value; }

  // A blank goes between two characters of an element a word gap apart (kwWordGaps.h), or whose boxes step
  // back to the left. Where the element's size tells no word gap (and between two marks), and between
  // elements, boxes further apart than this many widths of a space (taken in points) are a word apart. On the
  // glyph boxes of the corpus paper tracemonkey.pdf, half a space glues 0.2 % of pdftotext's word gaps and
  // splits 0.4 % of the letter pairs; a whole space in pixels would glue most word gaps
  // (tests/export/rtf/ReflowWordGaps_test.cpp).
  static constexpr double kWordGapFactor = 0.5;
  // Lines whose baselines differ by no more than this are taken as lying on one baseline when joined.
  static constexpr double kSameBaseline = 0.05;
  // A line is cut at a gutter only where its gap is at least this many spaces wide (in the smaller font).
  static constexpr double kGutterSpaces = 1;
  // Fragments that meet end to start with baselines no further apart than this share of the font size are one
  // line (tilted text, a glyph lowered or raised within a word).
  static constexpr double kTiltShare = 0.25;
  // Single letters at one X, each this many glyph heights at most below the one before, read as one word set
  // upright down the page (at least kStackMinimum of them); a step wider than kStackSpace times the narrowest
  // one between them is a blank.
  static constexpr double kStackPitch = 1.15;
  static constexpr double kStackSpace = 1.5;
  static constexpr std::size_t kStackMinimum = 3;
  // A stacked word laid out across the page keeps this many space widths clear of other text on its level:
  // lines whose tops lie no more than kStackLevel points apart.
  static constexpr double kStackReach = 5;
  static constexpr double kStackLevel = 4;
  // Letters of which half or more have other text on their baseline (within kStackBaseline points) no more than
  // kStackBeside glyph heights away are the first letters of lines, not a stacked word.
  static constexpr double kStackBeside = 3;
  static constexpr double kStackBaseline = 0.5;

 private:
  struct TWorkLine;
  class TMerger;

  // Cuts every horizontal element where its own glyphs leave a gap wider than the gap that parts two
  // elements on a line (BuildLines): one string set across a gutter or a wide shift is two pieces of text.
  // The pieces after the first are new elements, put in the page's list after the element they came from.
  void SplitWideGaps(TkwPageData& page);
  std::vector<TkwTextElement*> SortedElements(TkwPageData& page) const;
  std::vector<TkwFormatterLine*> BuildLines(const std::vector<TkwTextElement*>& elements);
  void Respace(TkwTextElement& element);
  static void OrderByBaseline(std::vector<TkwFormatterLine*>& lines);
  void SplitAtGutters(std::vector<TkwFormatterLine*>& lines);
  void JoinLines(std::vector<TkwFormatterLine*>& lines);
  void JoinStacks(std::vector<TkwFormatterLine*>& lines);
  void SetBounds(TkwFormatterLine& line);
  void SetBounds(TkwFormatterLine& line, double height);
  double SpaceWidth(const TkwTextElement* element);

  std::unique_ptr<TkwSpaceWidths> FOwnSpaceWidths;
  TkwSpaceWidths* FSpaceWidths;
  bool FScaleScripts = true;
};

}  // namespace kw
