#include "kwWordLayoutManager.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>

#include "Bidi.h"
#include "Numbers.h"
#include "kwUtils.h"
#include "kwWordDOMImages.h"
#include "kwWordDOMLayoutTags.h"
#include "kwWordDOMSections.h"
#include "kwWordDOMStyleResolver.h"
#include "kwWordDOMTextLine.h"

namespace kw {

namespace {

int Clamp(std::int64_t value) noexcept {
  return static_cast<int>(std::clamp<std::int64_t>(value, -kMaxLayoutLength, kMaxLayoutLength));
}

// A side of no width (a line of kind none) draws nothing and takes no room.
const TkwBorder* Drawn(const TkwBorder* side) noexcept {
  return side != nullptr && side->GetBorderWidth() > 0 ? side : nullptr;
}

// Space plus width of a border side; 0 without the side.
int SideExtent(const TkwBorder* side) noexcept {
  side = Drawn(side);
  return side == nullptr ? 0 : AddLengths(LayoutLength(side->Getspace()), LayoutLength(side->GetBorderWidth()));
}

int SideSpace(const TkwBorder* side) noexcept {
  side = Drawn(side);
  return side == nullptr ? 0 : LayoutLength(side->Getspace());
}

// Characters of right-to-left text and the controls that start it; a line without any stays as laid out.
bool StartsRightToLeft(char16_t c) noexcept {
  return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFC) ||
         c == 0x200F || c == 0x202B || c == 0x202E || c == 0x2067 || (c >= 0xD802 && c <= 0xD803);
}

// Puts a line laid out from the left in visual order. Each item is a piece of its text's letters and one of
// its trailing blanks, each at the lowest bidirectional level of its characters (pictures count as neutral
// objects); from the highest level down to the lowest odd one, every run of pieces at that level or higher
// is mirrored within the room it covers, so gaps (tabs, justification) keep their widths. A right-to-left
// paragraph's line then moves to the mirror place in the region: its start indent, alignment and first item
// come at the right. An item draws its blanks after its letters in its own direction (at the left of
// right-to-left letters), so it is placed by where its letters go. blankWidth: the width of an item's
// trailing blanks.
void OrderLineVisually(TkwTextLine& line, int regionLeft, int regionRight, bool rightToLeft,
                       const std::function<int(const TkwTextitem&, std::size_t)>& blankWidth) {
  struct TPiece {
    std::size_t Item;
    long long Left;
    long long Right;
    int Level;
  };
  std::vector<TkwDocItem*> items;
  std::vector<std::size_t> letters;  // each item's piece of letters
  std::vector<TPiece> pieces;
  UnicodeString text;
  std::vector<std::pair<std::size_t, std::size_t>> spans;  // item -> its letters' and its blanks' units
  std::vector<std::size_t> blanksAt;
  const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == 0xA0; };
  for (TkwDocItem* item : line.GetItems()) {
    const auto* piece = dynamic_cast<const TkwTextitem*>(item);
    if (piece == nullptr && dynamic_cast<const TkwDocImage*>(item) == nullptr) continue;
    items.push_back(item);
    const std::size_t start = text.size();
    if (piece != nullptr) text += piece->GetText();
    else text += u'\uFFFC';
    spans.emplace_back(start, text.size());
    std::size_t end = text.size();
    while (end > start && blank(text[end - 1])) --end;
    blanksAt.push_back(end == start ? text.size() : end);  // an item of blanks only is one piece
  }
  if (items.empty()) return;
  if (!rightToLeft && std::none_of(text.begin(), text.end(), StartsRightToLeft)) return;
  const std::vector<std::uint8_t> unitLevels = BidiLevels(text, rightToLeft);
  const auto levelOf = [&](std::size_t from, std::size_t to) {
    int level = rightToLeft ? 1 : 0;
    if (from < to) level = *std::min_element(unitLevels.begin() + std::ptrdiff_t(from), unitLevels.begin() + std::ptrdiff_t(to));
    return level;
  };
  std::vector<int> blanksWidth(items.size(), 0);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const TRect r = items[i]->GetBoundingRect();
    const auto [from, to] = spans[i];
    const std::size_t cut = blanksAt[i];
    const auto* piece = dynamic_cast<const TkwTextitem*>(items[i]);
    if (piece != nullptr && cut < to)
      blanksWidth[i] = std::clamp(blankWidth(*piece, to - cut), 0, std::max(0, r.Right - r.Left));
    letters.push_back(pieces.size());
    pieces.push_back({i, r.Left, static_cast<long long>(r.Right) - blanksWidth[i], levelOf(from, cut)});
    if (blanksWidth[i] > 0) pieces.push_back({i, static_cast<long long>(r.Right) - blanksWidth[i], r.Right, levelOf(cut, to)});
  }
  // Visual order so far: pieces by position.
  std::vector<std::size_t> order(pieces.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return pieces[a].Left < pieces[b].Left; });
  int highest = 0;
  int lowestOdd = INT_MAX;
  for (const TPiece& piece : pieces) {
    highest = std::max(highest, piece.Level);
    if (piece.Level % 2 == 1) lowestOdd = std::min(lowestOdd, piece.Level);
  }
  for (int level = highest; level >= lowestOdd; --level) {
    std::size_t i = 0;
    while (i < order.size()) {
      if (pieces[order[i]].Level < level) {
        ++i;
        continue;
      }
      std::size_t j = i;
      long long left = LLONG_MAX;
      long long right = LLONG_MIN;
      for (; j < order.size() && pieces[order[j]].Level >= level; ++j) {
        left = std::min(left, pieces[order[j]].Left);
        right = std::max(right, pieces[order[j]].Right);
      }
      for (std::size_t k = i; k < j; ++k) {
        TPiece& piece = pieces[order[k]];
        const long long width = piece.Right - piece.Left;
        piece.Left = left + right - piece.Right;
        piece.Right = piece.Left + width;
      }
      std::reverse(order.begin() + std::ptrdiff_t(i), order.begin() + std::ptrdiff_t(j));
      i = j;
    }
  }
  long long shift = 0;
  if (rightToLeft) {
    long long left = LLONG_MAX;
    long long right = LLONG_MIN;
    for (const TPiece& piece : pieces) {
      left = std::min(left, piece.Left);
      right = std::max(right, piece.Right);
    }
    // [left, right] moves to its mirror place [regionLeft + regionRight - right, ... - left].
    shift = static_cast<long long>(regionLeft) + regionRight - right - left;
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    const TPiece& piece = pieces[letters[i]];
    const long long at = piece.Left + shift - (piece.Level % 2 == 1 ? blanksWidth[i] : 0);
    items[i]->ShiftByOffset(Clamp(at - items[i]->GetBoundingRect().Left), 0);
  }
}

const UnicodeString& OwnStyleId(const TkwParagraph& paragraph) {
  static const UnicodeString kNone;
  const TkwParagraphProperties* own = paragraph.GetParagraphProperties();
  return own != nullptr ? own->GetStyleID() : kNone;
}

// The resolved borders (the styles' sides under the paragraph's own), else the paragraph's own.
const TkwParaBorder* ShownBorder(const TkwParagraph& paragraph) {
  if (const TkwParagraphProperties* resolved = paragraph.GetFinalParagraphProperties();
      resolved != nullptr && resolved->GetParaBorder() != nullptr)
    return resolved->GetParaBorder();
  const TkwParagraphProperties* own = paragraph.GetParagraphProperties();
  return own != nullptr ? own->GetParaBorder() : nullptr;
}

bool HasAnySide(const TkwParaBorder* border) noexcept {
  return border != nullptr && (Drawn(border->GetLeft()) != nullptr || Drawn(border->GetRight()) != nullptr ||
                               Drawn(border->GetTop()) != nullptr || Drawn(border->GetBottom()) != nullptr);
}

// A text piece of blanks only.
bool IsBlankPiece(const TkwDocItem* item) {
  const auto* text = dynamic_cast<const TkwTextitem*>(item);
  return text != nullptr && !text->GetText().empty() &&
         std::all_of(text->GetText().begin(), text->GetText().end(), [](char16_t c) { return c == u' '; });
}

}  // namespace

int LayoutLength(int value) noexcept { return IsLengthSet(value) ? Clamp(value) : 0; }

bool IsLengthSet(int value) noexcept { return value != INT_MAX && value != INT_MIN; }

double ExactLayoutLength(double value) noexcept {
  if (!std::isfinite(value) || value >= INT_MAX || value <= INT_MIN) return 0;
  return std::clamp(value, -double(kMaxLayoutLength), double(kMaxLayoutLength));
}

int AddLengths(int a, int b) noexcept { return Clamp(std::int64_t{a} + b); }

TkwPageLayoutEngine::TkwPageLayoutEngine(TkwSection* currentSection, const TRect& displayRegion, int pageNum,
                                         int currentSectionIndex, TkwBaseCanvas& canvas)
    : FCurrentSection(currentSection),
      FpageNumber(pageNum),
      FShownPageNumber(pageNum),
      FCurrentSectionIndex(currentSectionIndex),
      FRawSearchItems(std::make_unique<TkwRawPageTextItems>()),
      FCanvas(canvas) {
  SetdisplayRegion(displayRegion);
}

TkwPageLayoutEngine::~TkwPageLayoutEngine() = default;

void TkwPageLayoutEngine::Restart(bool atTop) {
  FPrevParaAfterSpace = 0;
  FPrevParaAfterExact = 0;
  FPrevY = FY;
  FIsParaLeftOver = false;
  FPrevPara = nullptr;
  FRegionFull = false;
  FPrevParaStyleID.clear();
  FPageElements.Clear();
  FPrevShade = nullptr;
  FPrevShadeList = nullptr;
  FFreshPage = atTop;
  FRawSearchItems = std::make_unique<TkwRawPageTextItems>();
}

void TkwPageLayoutEngine::SetdisplayRegion(const TRect& value) noexcept {
  FDisplayRegion = value;
  FX = value.Left;
  FY = value.Top;
  FPrevY = value.Top;
  FLineCarry = 0;
}

void TkwPageLayoutEngine::SetY(int value) noexcept {
  FY = value;
  FPrevY = value;
  FLineCarry = 0;
}

int TkwPageLayoutEngine::BlankWidth(const TkwTextitem& item, std::size_t blanks) {
  if (item.GetRunProperties() == nullptr || blanks == 0) return 0;
  TkwFont* previous = FCanvas.GetFont();
  TkwFont font;
  SetMeasureFont(FCanvas, *item.GetRunProperties(), font);
  const int width = LayoutLength(FCanvas.Measure(UnicodeString(std::min<std::size_t>(blanks, 4096), u' ')).cx);
  FCanvas.SetFont(previous);
  return width;
}

int TkwPageLayoutEngine::LineAdvance(const TkwParagraphProperties* properties, const TkwTextLine* line, bool commit) {
  const int height = line != nullptr ? line->GetLineHeight() : 0;
  const int whole = GetLineSpacing(properties, height);
  if (line == nullptr || properties == nullptr) return whole;
  const int spacing = properties->GetLineSpacing();
  const bool stated = spacing > 0 && IsLengthSet(spacing);
  double pitch = 0;
  switch (properties->GetLineSpacingRule()) {
    case TkwSpacingRule::srAuto:
      // Multiples of the line height: the exact height times the multiple.
      pitch = line->GetExactLineHeight() * (stated ? spacing / 240.0 : 1.0);
      break;
    case TkwSpacingRule::srExact:
      // Twips at their exact length.
      if (!stated) return whole;
      pitch = spacing / 15.0;
      break;
    case TkwSpacingRule::srAtleast:
      pitch = stated ? std::max(line->GetExactLineHeight(), spacing / 15.0) : line->GetExactLineHeight();
      break;
    default: return whole;
  }
  const double exact = pitch + FLineCarry;
  const double rounded = std::nearbyint(exact);
  // Far from the whole-pixel spacing (a line of pictures, an unmeasured item): the whole one holds.
  if (!std::isfinite(exact) || std::abs(rounded - whole) > 1) return whole;
  if (commit) FLineCarry = exact - rounded;
  return static_cast<int>(rounded);
}

int TkwPageLayoutEngine::GetLineSpacing(const TkwParagraphProperties* properties, int currentLineHt) const {
  if (properties == nullptr || properties->GetLineSpacing() <= 0 || !IsLengthSet(properties->GetLineSpacing()))
    return currentLineHt;
  const long double spacing = properties->GetLineSpacing();
  switch (properties->GetLineSpacingRule()) {
    case TkwSpacingRule::srExact:
      return Clamp(Round(static_cast<double>(
          ConvertUnit(TkwMeasurementUnit::muTwips, TkwMeasurementUnit::muPixels, spacing))));
    case TkwSpacingRule::srAtleast:
      return Clamp(std::max<std::int64_t>(
          currentLineHt,
          Round(static_cast<double>(ConvertUnit(TkwMeasurementUnit::muTwips, TkwMeasurementUnit::muPixels, spacing)))));
    default:
      return Clamp(Round(static_cast<double>(currentLineHt) * static_cast<double>(spacing) / 240.0));
  }
}

std::pair<int, int> TkwPageLayoutEngine::BoundedIndents(const TkwParagraphProperties& properties) const {
  const long long width = std::max<long long>(static_cast<long long>(FDisplayRegion.Right) - FDisplayRegion.Left, 0);
  const long long room = width - std::min<long long>(width, kMinLineWidth);
  long long left = std::max<long long>(LayoutLength(properties.GetLeftIndent()), -width);
  long long right = std::max<long long>(LayoutLength(properties.GetRightIndent()), -width);
  // Indents into the text area that leave less than the minimum line are shrunk in proportion.
  const long long inside = std::max<long long>(left, 0) + std::max<long long>(right, 0);
  if (inside > room) {
    const long long keptLeft = left > 0 ? left * room / inside : left;
    const long long keptRight = right > 0 ? (left > 0 ? room - keptLeft : room) : right;
    left = keptLeft;
    right = keptRight;
  }
  return {static_cast<int>(left), static_cast<int>(right)};
}

TkwPageLayoutEngine::TkwIndents TkwPageLayoutEngine::GetParagraphIndents(const TkwParagraphProperties& properties,
                                                                         bool continued) const {
  TkwIndents result;
  result.BodyStart = AddLengths(FDisplayRegion.Left, LeftIndentOf(properties));
  result.FirstLineStart = result.BodyStart;
  // A paragraph resumed in a new region has no first line there.
  if (continued) return result;
  const int hanging = properties.GetHanging();
  if (IsLengthSet(hanging) && hanging > 0)
    result.FirstLineStart = AddLengths(result.BodyStart, -LayoutLength(hanging));
  else if (IsLengthSet(properties.GetFirstLineIndent()))
    result.FirstLineStart = AddLengths(result.BodyStart, LayoutLength(properties.GetFirstLineIndent()));
  // A first line keeps the minimum line too, and starts no further out than the body does inside.
  const int lastStart = AddLengths(AddLengths(FDisplayRegion.Right, -RightIndentOf(properties)),
                                   -std::min(kMinLineWidth, std::max(FDisplayRegion.Right - FDisplayRegion.Left, 0)));
  const int firstStart = AddLengths(FDisplayRegion.Left, -std::max(FDisplayRegion.Right - FDisplayRegion.Left, 0));
  result.FirstLineStart = std::clamp(result.FirstLineStart, std::min(firstStart, lastStart), std::max(firstStart, lastStart));
  return result;
}

void TkwPageLayoutEngine::MarkLeftOver(TkwParagraph& paragraph, int runIndex, int runItemIndex) {
  if (FIsParaLeftOver) return;
  FPrevPara = &paragraph;
  FLeftOverRunIndex = runIndex;
  FLeftoverRunItemIndex = runItemIndex;
  FIsParaLeftOver = true;
}

void TkwPageLayoutEngine::ApplySpacingBefore(const TkwParagraph& paragraph, bool continued,
                                             const UnicodeString& styleId) {
  const TkwParagraphProperties& properties = *paragraph.GetFinalParagraphProperties();
  const bool sameStyle = styleId == FPrevParaStyleID;
  const bool contextual = properties.GetContextualSpace();
  const double own = ExactLayoutLength(properties.GetSpaceBeforeExact());
  double before = 0;
  if (!continued && (FPrevParaAfterExact > 0 || own > 0)) before = own;
  if (contextual && sameStyle) before = 0;
  double after = std::max(FPrevParaAfterExact, 0.0);
  if ((FPrevParaContSpace || contextual) && sameStyle) after = 0;
  // Spacing keeps its fraction: it joins the lines' carry, so that the paragraphs below sit at their exact
  // distance on average.
  const double space = std::max(before, after);
  if (space <= 0) return;
  const double exact = space + FLineCarry;
  const double whole = std::nearbyint(exact);
  FY = AddLengths(FY, static_cast<int>(whole));
  FLineCarry = exact - whole;
}

bool TkwPageLayoutEngine::ProcessParagraph(TkwParagraph& paragraph, TkwCauseForCompletion& causeForCompletion,
                                           std::vector<TkwNumPages*>* numPagesFieldList, TkwDocItemList* list,
                                           int startIndex, int endIndex, int startRunItemIndex,
                                           TkwHeaderFooterElementTag* headerFooterTag) {
  FPageBreakEncountered = false;
  FRegionFull = false;
  // A paragraph without formatting is laid out with empty formatting.
  if (paragraph.GetFinalParagraphProperties() == nullptr) {
    if (paragraph.GetParagraphProperties() == nullptr)
      paragraph.SetParagraphProperties(std::make_unique<TkwParagraphProperties>());
    paragraph.UseParagraphPropertiesAsFinal();
  }
  TkwparagraphTag& tag = ParagraphTagOf(paragraph);
  // A paragraph that resumes where it starts (moved whole to this region) is laid out as a new one.
  const bool continued = tag.GetOverflowedParagraph() && (startIndex > 0 || startRunItemIndex > 0);
  if (!continued) paragraph.SetPageNumber(FpageNumber);
  const UnicodeString styleId = OwnStyleId(paragraph);

  ApplySpacingBefore(paragraph, continued, styleId);
  const int borderTop = FY;  // a new box's top line sits above its top side's space
  OpenParagraphBorder(paragraph);
  const int paraLeft = FX;
  const int paraTop = FY;

  TkwLineWalk walk;
  walk.Para = &paragraph;
  walk.Props = paragraph.GetFinalParagraphProperties();
  walk.Tag = &tag;
  walk.NumPagesFields = numPagesFieldList;
  walk.HeaderFooterTag = headerFooterTag != nullptr ? headerFooterTag : FHeaderFooterTag;
  walk.Continued = continued;
  const bool freshAtStart = FFreshPage;
  const TkwLineMark mark = MarkLines();
  BuildLines(paragraph, walk, startIndex, endIndex, startRunItemIndex);
  const int keep = LinesToKeep(walk, mark, freshAtStart, startIndex, endIndex, startRunItemIndex);
  if (keep >= 0) BreakEarlier(walk, mark, keep, startIndex, endIndex, startRunItemIndex);
  if (walk.Cause == TkwCauseForCompletion::cfcObstacleObject)
    causeForCompletion = TkwCauseForCompletion::cfcObstacleObject;
  TkwDocItemList& target = list != nullptr ? *list : FPageElements;
  const int shadeAt = target.GetCount();
  FinishLines(paragraph, walk, list, paraTop);
  ShadeParagraph(*walk.Props, target, shadeAt, paraTop, continued);

  if (HasAnySide(ShownBorder(paragraph))) BuildParagraphBorderLines(paragraph, paraLeft, borderTop);
  FPrevParaStyleID = styleId;
  FPrevParaContSpace = walk.Props->GetContextualSpace();
  return FRegionFull;
}

void TkwPageLayoutEngine::FinishLines(TkwParagraph& paragraph, TkwLineWalk& walk, TkwDocItemList* list,
                                      int paraTop) {
  const TkwParagraphProperties& properties = *walk.Props;
  const bool anyItems = std::any_of(walk.Lines.begin(), walk.Lines.end(),
                                    [](const TkwTextLine* line) { return line->GetCount() > 0; });
  if (!anyItems) walk.Lines.clear();
  if (FFreshPage && !walk.Lines.empty()) FFreshPage = false;
  FPrevParaAfterSpace = 0;
  FPrevParaAfterExact = 0;
  const TkwSpacingRule rule = properties.GetLineSpacingRule();
  int lastStart = 0;
  int right = FX;
  UnicodeString searchText;
  for (std::size_t i = 0; i < walk.Lines.size(); ++i) {
    TkwTextLine& line = *walk.Lines[i];
    // An exact line is as high as the spacing; an at-least line grows with text taller than the spacing, so
    // that its text does not rise into the line above.
    if (rule == TkwSpacingRule::srExact) line.SetActualLineHeight(GetLineSpacing(&properties, 0));
    if (rule == TkwSpacingRule::srAtleast) line.SetActualLineHeight(GetLineSpacing(&properties, line.GetLineHeight()));
    line.SetParent(&paragraph);
    lastStart = line.GetY();
    int baseLine = lastStart;
    line.MoveToBaseLine(baseLine);
    AlignLine(line, properties, i + 1 == walk.Lines.size());
    // The paragraph's box spans its widest line.
    if (line.GetCount() > 0) right = std::max(right, line.GetItem(line.GetCount() - 1)->GetBoundingRect().Right);
    OrderLineVisually(line, FDisplayRegion.Left, FDisplayRegion.Right, properties.GetRightToLeft(),
                      [this](const TkwTextitem& item, std::size_t blanks) { return BlankWidth(item, blanks); });
    for (TkwDocItem* item : line.GetItems()) {
      auto* textItem = dynamic_cast<TkwTextitem*>(item);
      if (textItem == nullptr || !FRawSearchItems) continue;
      searchText += textItem->GetText();
      FRawSearchItems->GetItems().Add(textItem);
    }
    (list != nullptr ? *list : FPageElements).Add(&line);
  }
  if (FRawSearchItems && !searchText.empty())
    FRawSearchItems->SetTextBuilder(FRawSearchItems->GetTextBuilder() + searchText);
  // The lines kept move to the engine; lines left empty are freed with the walk.
  for (TkwTextLine* line : walk.Lines)
    FOwnedElements.Add(walk.MadeLines.Extract(walk.MadeLines.IndexOf(line)));

  if (!walk.Lines.empty()) {
    const TkwTextLine& last = *walk.Lines.back();
    FY = std::max(FY, AddLengths(lastStart, LineAdvance(&properties, &last, true)));
    FPrevY = FY;
    paragraph.SetBoundingRect(TRect{FX, paraTop, right, FY});
    if (last.GetCount() > 0) SetPrevParaAfterExact(properties);
  } else {
    // No text of the paragraph lies in the region: its box from an earlier layout no longer holds.
    paragraph.SetBoundingRect(TRect{FX, paraTop, FX, paraTop});
    if (!FRegionFull) {
      SetPrevParaAfterExact(properties);
      MeasureParagraphMark(paragraph);
    }
  }
}

void TkwPageLayoutEngine::SetPrevParaAfterExact(const TkwParagraphProperties& properties) noexcept {
  FPrevParaAfterSpace = LayoutLength(properties.GetSpaceAfter());
  FPrevParaAfterExact = ExactLayoutLength(properties.GetSpaceAfterExact());
}

void TkwPageLayoutEngine::MeasureParagraphMark(const TkwParagraph& paragraph) {
  TkwRunProperties* mark = paragraph.GetFinalParagraphProperties()->GetRunProperties();
  TkwFont font;
  if (mark != nullptr) {
    if (mark->GetFontSize() == kUnset) mark->SetFontSize(10);
    font.Name = mark->GetFontName().empty() ? UnicodeString(u"Arial") : mark->GetFontName();
    font.Size = std::clamp(mark->GetFontSize(), 1, 1638);
    font.Style = mark->GetFontStyle();
    if (mark->GetRightToLeft()) ApplyComplexScriptFont(*mark, font);
  } else {
    font.Name = u"Arial";
    font.Size = 10;
  }
  TkwFont* previous = FCanvas.GetFont();
  FCanvas.SetFont(&font);
  const int height = LayoutLength(FCanvas.Measure(u"\u00B6").cy);
  FCanvas.SetFont(previous);
  // An empty paragraph below the region's end fills it and shows nowhere, instead of pushing what
  // follows past the region; one taller than the whole region still takes its place.
  const long long over = static_cast<long long>(AddLengths(FY, height)) - FDisplayRegion.Bottom;
  if (over > 0 && height < static_cast<long long>(FDisplayRegion.Bottom) - FDisplayRegion.Top) {
    FRegionFull = true;
    return;
  }
  FY = AddLengths(FY, height);
}

void TkwPageLayoutEngine::AlignLine(TkwTextLine& line, const TkwParagraphProperties& properties, bool lastLine) {
  const TkwHAlignment alignment = properties.GetHAlignment();
  if (alignment == TkwHAlignment::haLeft || line.GetCount() == 0) return;
  const int edge = AddLengths(FDisplayRegion.Right, -RightIndentOf(properties));
  // Blanks at the end of the line hang past its edge: the line is aligned by where its last letter ends.
  int last = line.GetCount() - 1;
  while (last > 0 && IsBlankPiece(line.GetItem(last))) --last;
  const int contentRight = line.GetItem(last)->GetBoundingRect().Right;
  switch (alignment) {
    case TkwHAlignment::haCenter:
      line.ShiftTextItemsHorizontally(RoundInt((edge - contentRight) / 2.0));
      break;
    case TkwHAlignment::haRight:
      line.ShiftTextItemsHorizontally(edge - contentRight);
      break;
    case TkwHAlignment::haJustify:
      if (!lastLine) line.JustifyTextLine(edge - contentRight);
      break;
    default: break;
  }
}

// ---------------------------------------------------------------------------------------------------------
// Paragraph shading

void TkwPageLayoutEngine::ShadeParagraph(const TkwParagraphProperties& properties, TkwDocItemList& target, int at,
                                         int top, bool continued) {
  TkwGraphicRect* const previous = std::exchange(FPrevShade, nullptr);
  // A paragraph placed without lines (an empty one) is shaded over its mark's height; one not placed at all
  // (the region full) left the pen where it was.
  if (!properties.GetHasShading() || FY <= top) return;
  const TkwIndents indents = GetParagraphIndents(properties, continued);
  const int left = std::min(indents.BodyStart, indents.FirstLineStart);
  const int right = AddLengths(FDisplayRegion.Right, -RightIndentOf(properties));
  const TkwRGBColor color = properties.GetShadingColor();
  if (previous != nullptr && &target == FPrevShadeList && at == FPrevShadeEnd && previous->GetBrush().Color == color) {
    const TRect box = previous->GetBoundingRect();
    if (box.Left == left && box.Right == right && box.Bottom <= top) {
      previous->SetBoundingRect(TRect{left, box.Top, right, FY});
      FPrevShade = previous;
      FPrevShadeEnd = target.GetCount();
      return;
    }
  }
  auto brush = std::make_unique<TkwBrush>();
  brush->Color = color;
  auto* box = static_cast<TkwGraphicRect*>(FOwnedElements.Add(
      std::make_unique<TkwGraphicRect>(TRect{left, top, right, FY}, nullptr, std::move(brush))));
  target.Insert(at, box);
  FPrevShade = box;
  FPrevShadeList = &target;
  FPrevShadeEnd = target.GetCount();
}

// ---------------------------------------------------------------------------------------------------------
// Paragraph borders

void TkwPageLayoutEngine::OpenParagraphBorder(const TkwParagraph& paragraph) {
  const TkwParaBorder* border = ShownBorder(paragraph);
  FParaMerged = false;
  if (FParaBorderStarted && FPrevParaBorder != nullptr && border != nullptr &&
      FPrevParaBorder->DoesBorderHaveSameProperties(border)) {
    // The box goes on: the previous paragraph's bottom line gives way.
    if (FParaBottomLine != nullptr) {
      auto it = std::find(FParaBorderElements.begin(), FParaBorderElements.end(), FParaBottomLine);
      if (it != FParaBorderElements.end()) FParaBorderElements.erase(it);
      FParaBottomLine = nullptr;
      FY = AddLengths(FY, -SideSpace(FPrevParaBorder->GetBottom()));
    }
    if (FPrevParaBorder->GetBetween() != nullptr) FY = AddLengths(FY, SideExtent(FPrevParaBorder->GetBetween()));
    FParaMerged = true;
    return;
  }
  if (FParaBorderStarted) {
    FlushParagraphBorder();
    FParaBorderStarted = false;
    FPrevParaBorder = nullptr;
  }
  if (!HasAnySide(border)) return;
  FlushParagraphBorder();
  FY = AddLengths(FY, SideExtent(border->GetTop()));
  FParaBorderStarted = true;
  FPrevParaBorder = border;
}

void TkwPageLayoutEngine::FlushParagraphBorder() {
  for (TkwLine* line : FParaBorderElements) FPageElements.Add(line);
  FParaBorderElements.clear();
  FParaBottomLine = nullptr;
  if (FParaLeftBorder != nullptr) FPageElements.Add(FParaLeftBorder);
  if (FParaRightBorder != nullptr) FPageElements.Add(FParaRightBorder);
  FParaLeftBorder = nullptr;
  FParaRightBorder = nullptr;
}

std::unique_ptr<TkwLine> NewBorderLine(const TkwBorder& side, int x0, int y0, int x1, int y1) {
  auto line = std::make_unique<TkwLine>(std::max(x0, 0), std::max(y0, 0), std::max(x1, 0), std::max(y1, 0));
  auto pen = std::make_unique<TkwPen>();
  pen->Color = side.GetColor();
  pen->Style = PenStyleOf(side.GetPenStyle());
  pen->Width = LayoutLength(side.GetBorderWidth());
  line->SetPen(std::move(pen));
  line->SetWidth(LayoutLength(side.GetBorderWidth()));
  line->SetKind(side.GetKind());
  return line;
}

TkwLine* TkwPageLayoutEngine::AddBorderLine(const TkwBorder& side, int x0, int y0, int x1, int y1) {
  return static_cast<TkwLine*>(FOwnedElements.Add(NewBorderLine(side, x0, y0, x1, y1)));
}

void TkwPageLayoutEngine::BuildParagraphBorderLines(const TkwParagraph& paragraph, int left, int top) {
  const TkwParaBorder& border = *ShownBorder(paragraph);
  int pageRight = FDisplayRegion.Right;
  if (FCurrentSection != nullptr)
    pageRight = AddLengths(LayoutLength(FCurrentSection->GetPageWidth()),
                           -LayoutLength(FCurrentSection->GetPageMargin().GetRight()));
  // Each side's line fills the band its width takes outside its space, drawn along the band's middle: a wide
  // line drawn along the band's inner edge would cover half its width of the text.
  const auto half = [](const TkwBorder* side) { return side == nullptr ? 0 : LayoutLength(side->GetBorderWidth()) / 2; };
  const int leftX = AddLengths(left, -AddLengths(SideSpace(border.GetLeft()), half(border.GetLeft())));
  const int rightX = AddLengths(pageRight, AddLengths(SideSpace(border.GetRight()), half(border.GetRight())));
  int bottomY = FY;
  if (Drawn(border.GetBottom()) != nullptr) {
    FY = AddLengths(FY, SideExtent(border.GetBottom()));
    bottomY = AddLengths(bottomY, AddLengths(SideSpace(border.GetBottom()), half(border.GetBottom())));
  }
  if (!FParaMerged && Drawn(border.GetTop()) != nullptr) {
    const int topY = AddLengths(top, half(border.GetTop()));
    FParaBorderElements.push_back(AddBorderLine(*border.GetTop(), leftX, topY, rightX, topY));
  }
  FParaBottomLine = nullptr;
  if (Drawn(border.GetBottom()) != nullptr) {
    FParaBottomLine = AddBorderLine(*border.GetBottom(), leftX, bottomY, rightX, bottomY);
    FParaBorderElements.push_back(FParaBottomLine);
  }
  const int sideTop = FParaMerged ? top : AddLengths(top, half(Drawn(border.GetTop())));
  auto side = [&](const TkwBorder* sideBorder, TkwLine*& open, int x) {
    if (Drawn(sideBorder) == nullptr) return;
    if (open != nullptr) {
      open->SetEndX(std::max(x, 0));
      open->SetendY(std::max(bottomY, 0));
    } else {
      open = AddBorderLine(*sideBorder, x, sideTop, x, bottomY);
    }
  };
  side(border.GetLeft(), FParaLeftBorder, leftX);
  side(border.GetRight(), FParaRightBorder, rightX);
}

// ---------------------------------------------------------------------------------------------------------
// Character borders

void TkwPageLayoutEngine::StartRunBorder(const TkwRun& run, int& shift) {
  const TkwRunProperties* properties = run.GetFinalRunProperties();
  const TkwBorder* border = properties != nullptr ? properties->GetRunBorder() : nullptr;
  if (FRunBorderStarted && FPrevRunBorder != nullptr && border != nullptr &&
      FPrevRunBorder->DoesBorderHaveSameProperties(*border)) {
    if (FRunRightLine != nullptr) {
      auto it = std::find(FRunBorderElements.begin(), FRunBorderElements.end(), FRunRightLine);
      if (it != FRunBorderElements.end()) FRunBorderElements.erase(it);
      FRunRightLine = nullptr;
    }
    return;
  }
  if (FRunBorderStarted) {
    FlushRunBorder();
    FRunBorderStarted = false;
    FPrevRunBorder = nullptr;
  }
  if (border == nullptr) return;
  FlushRunBorder();
  FRunBorderStarted = true;
  FPrevRunBorder = border;
  shift = AddLengths(LayoutLength(border->Getspace()), LayoutLength(border->GetBorderWidth()));
}

void TkwPageLayoutEngine::BuildRunBorderLines(const TkwRun& run, int x0, int y0, int x1) {
  const TkwRunProperties* properties = run.GetFinalRunProperties();
  const TkwBorder* border = properties != nullptr ? properties->GetRunBorder() : nullptr;
  if (border == nullptr || !FRunBorderStarted) return;
  const int s = LayoutLength(border->Getspace());
  const int bottom = AddLengths(y0, LayoutLength(run.GetHeight()));
  const bool opened = FRunTopBorder == nullptr;
  auto horizontal = [&](TkwLine*& open, int y) {
    if (open != nullptr) open->SetEndX(std::max(AddLengths(x1, s), 0));
    else open = AddBorderLine(*border, AddLengths(x0, -s), y, AddLengths(x1, s), y);
  };
  horizontal(FRunTopBorder, AddLengths(y0, -s));
  horizontal(FRunBottomBorder, AddLengths(bottom, s));
  if (opened)
    FRunBorderElements.push_back(
        AddBorderLine(*border, AddLengths(x0, -s), AddLengths(y0, -s), AddLengths(x0, -s), AddLengths(bottom, s)));
  FRunRightLine =
      AddBorderLine(*border, AddLengths(x1, s), AddLengths(y0, -s), AddLengths(x1, s), AddLengths(bottom, s));
  FRunBorderElements.push_back(FRunRightLine);
}

void TkwPageLayoutEngine::FlushRunBorder() {
  for (TkwLine* line : FRunBorderElements) FPageElements.Add(line);
  FRunBorderElements.clear();
  FRunRightLine = nullptr;
  if (FRunTopBorder != nullptr) FPageElements.Add(FRunTopBorder);
  if (FRunBottomBorder != nullptr) FPageElements.Add(FRunBottomBorder);
  FRunTopBorder = nullptr;
  FRunBottomBorder = nullptr;
}

void TkwPageLayoutEngine::AdoptElements(ObjectList<TkwDocItem> items) {
  // Ownership only: the order does not matter, and taking from the back keeps this linear.
  for (int i = items.GetCount() - 1; i >= 0; --i) FOwnedElements.Add(items.Extract(i));
}

void TkwPageLayoutEngine::FinalizeLayout() {
  FlushParagraphBorder();
  FlushRunBorder();
  FParaBorderStarted = false;
  FPrevParaBorder = nullptr;
  FRunBorderStarted = false;
  FPrevRunBorder = nullptr;
}

}  // namespace kw
