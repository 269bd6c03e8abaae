// Line building of the page layout engine: filling text lines with a paragraph's pieces, tab stops and
// leaders, list labels, fields, breaks and inline pictures.

#include "kwWordLayoutManager.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "Numbers.h"
#include "kwWordDOMFields.h"
#include "kwWordDOMImages.h"
#include "kwWordDOMLayoutTags.h"
#include "kwWordDOMSections.h"
#include "kwWordDOMStyleResolver.h"
#include "kwWordDOMTextBoxes.h"
#include "kwWordDOMTables.h"
#include "kwWordDOMTextLine.h"
#include "kwWordLayoutEngine.h"
#include "kwWordLayoutTables.h"

namespace kw {

namespace {

char16_t LeaderChar(TkwTabStopChar leader) noexcept {
  switch (leader) {
    case TkwTabStopChar::tscHyphen: return u'-';
    case TkwTabStopChar::tscUnderscore:
    case TkwTabStopChar::tscHeavy: return u'_';
    case TkwTabStopChar::tscMiddleDot: return u'\u00B7';
    case TkwTabStopChar::tscDot: return u'.';
    default: return 0;
  }
}

// The pen of the box's outline and the brush of its fill; a box without an outline draws none.
void StyleFrame(TkwGraphicRect& frame, const TkwShapeProperties* shape) {
  const TkwLineProperties* outline = shape != nullptr ? shape->GetLineProperties() : nullptr;
  auto pen = std::make_unique<TkwPen>();
  pen->Color = outline != nullptr ? outline->GetSolidFill() : TkwRGBColor{};
  pen->Width = outline != nullptr ? LayoutLength(outline->GetWidth()) : 0;
  frame.SetPen(std::move(pen));
  frame.SetIsStroke(outline != nullptr);
  auto brush = std::make_unique<TkwBrush>();
  brush->Color = shape != nullptr ? shape->GetSolidFill() : TkwRGBColor{255, 255, 255};
  frame.SetBrush(std::move(brush));
  frame.SetIsFill(shape == nullptr || shape->GetFilled());
}

bool IsBlankChar(char16_t c) noexcept { return c == u' ' || c == u'\uF020' || c == u'\t' || c == u'\u3000'; }

// Ideographic text breaks between any two characters.
bool IsIdeographic(char16_t c) noexcept {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFFEF);
}

// A line may break after a blank, a hyphen or dash, an optional hyphen or a zero-width space.
bool BreaksAfter(char16_t c) noexcept {
  return IsBlankChar(c) || c == u'-' || c == u'\u2010' || c == u'\u2013' || c == u'\u2014' || c == u'\u00AD' ||
         c == u'\u200B';
}

// Whether a line may break between two neighbouring pieces of text: not inside a word whose runs split it.
bool BreakBetween(const UnicodeString& before, const UnicodeString& after) noexcept {
  if (before.empty() || after.empty()) return true;
  const char16_t last = before.back();
  const char16_t first = after.front();
  return BreaksAfter(last) || IsBlankChar(first) || IsIdeographic(last) || IsIdeographic(first);
}

// Length of the letter at i: a surrogate pair is one.
std::size_t LetterLength(const UnicodeString& text, std::size_t i) noexcept {
  const char16_t c = text[i];
  return c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF ? 2 : 1;
}

bool IsBlankText(const UnicodeString& text) noexcept {
  return !text.empty() && std::all_of(text.begin(), text.end(), IsBlankChar);
}

bool IsLineBreak(const TkwDocItem* item) noexcept {
  const auto* brk = dynamic_cast<const TkwBreak*>(item);
  return brk != nullptr && brk->GetBreakType() == TkwBreakType::btLine;
}

// Moves an item of a text box's layout with the box. A box inside moves whole, with its own layout; the
// depth of such boxes is bounded by the layout's nesting limit.
void ShiftLaidOutItem(TkwDocItem& item, int dx, int dy) {
  if (auto* line = dynamic_cast<TkwLine*>(&item)) {
    line->ShiftByOffset(dx, dy);
  } else if (auto* box = dynamic_cast<TkwTextBox*>(&item)) {
    box->ShiftByOffset(dx, dy);
    for (TkwDocItem* child : box->GetLayoutedDocItems()) ShiftLaidOutItem(*child, dx, dy);
  } else if (auto* composite = dynamic_cast<TkwCompositeDocItem*>(&item)) {
    composite->ShiftElementsByOffset(dx, dy, false);
    // A box in a line moved with it; its own layout follows.
    for (TkwDocItem* child : composite->GetItems())
      if (auto* inner = dynamic_cast<TkwTextBox*>(child))
        for (TkwDocItem* each : inner->GetLayoutedDocItems()) ShiftLaidOutItem(*each, dx, dy);
  } else {
    item.ShiftByOffset(dx, dy);
  }
}

}  // namespace

void TkwPageLayoutEngine::BuildLines(TkwParagraph& paragraph, TkwLineWalk& walk, int startIndex, int endIndex,
                                     int startRunItemIndex) {
  FcurrentParaTop = FY;
  FcurrentRunRight = FX;
  walk.X = FX;
  walk.Y = FY;
  walk.Cause = TkwCauseForCompletion::cfcRegionEnd;
  walk.PrevText = nullptr;
  TkwparagraphTag& tag = *walk.Tag;
  if (!tag.GetItemsBroken()) tag.BreakTextRuns();
  if (tag.GetNeedRecalculation()) tag.Measure(FDisplayRegion, FCanvas);
  if (walk.Props->GetPageBreakBefore() && !FFreshPage) {
    FRegionFull = true;
    MarkLeftOver(paragraph, 0, 0);
    return;
  }
  PrepareTabs(walk);

  const int count = paragraph.GetCount();
  const int end = endIndex < 0 || endIndex > count ? count : endIndex;
  for (int i = std::max(startIndex, 0); i < end; ++i) {
    if (!FRegionFull && !FIsParaLeftOver) FLeftOverRunIndex = i;
    TkwDocItem* item = paragraph.GetItem(i);
    if (auto* field = dynamic_cast<TkwField*>(item)) {
      LayoutField(walk, *field, i);
    } else if (auto* run = dynamic_cast<TkwRun*>(item)) {
      StartRunBorder(*run, walk.PendingShift);
      walk.RunPlaced = false;
      LayoutRun(walk, *run, i, i == startIndex ? startRunItemIndex : 0, i + 1 == count);
      if (walk.RunPlaced) BuildRunBorderLines(*run, walk.RunStartX, walk.RunStartY, walk.X);
      walk.RunLaidOut = true;
    } else if (auto* image = dynamic_cast<TkwWordImage*>(item)) {
      if (FRegionFull) MarkLeftOver(paragraph, i, 0);
      else if (image->GetIsInLine()) LayoutImage(walk, *image, i, 0);
      else LayoutFloatingDrawing(walk, *image);
    } else if (auto* box = dynamic_cast<TkwTextBox*>(item)) {
      if (FRegionFull) MarkLeftOver(paragraph, i, 0);
      else LayoutTextBox(walk, *box, i, 0);
    }
    if (FRegionFull) break;
  }
  // A drawing covers text laid out before it: the region is laid out again, so these lines go.
  if (walk.Cause == TkwCauseForCompletion::cfcObstacleObject) {
    walk.Lines.clear();
    FY = walk.Y;
    return;
  }

  // A paragraph of fields and pictures only still needs room for its mark.
  if (!walk.RunLaidOut && count > 0 && !FRegionFull) {
    const TkwRunProperties* mark = walk.Props->GetRunProperties();
    TkwFont font;
    font.Name = mark != nullptr && !mark->GetFontName().empty() ? mark->GetFontName() : UnicodeString(u"Arial");
    font.Size = mark != nullptr && mark->GetFontSize() != kUnset ? std::clamp(mark->GetFontSize(), 1, 1638) : 10;
    if (mark != nullptr && mark->GetRightToLeft()) ApplyComplexScriptFont(*mark, font);
    TkwFont* previous = FCanvas.GetFont();
    FCanvas.SetFont(&font);
    const int height = LayoutLength(FCanvas.Measure(u"\u00B6").cy);
    FCanvas.SetFont(previous);
    const long long over = static_cast<long long>(AddLengths(walk.Y, height)) - FDisplayRegion.Bottom;
    if (height < static_cast<long long>(FDisplayRegion.Bottom) - FDisplayRegion.Top && over > 0) {
      FRegionFull = true;
      if (over > 10) MarkLeftOver(paragraph, 0, 0);
    }
  }
  FY = walk.Y;
}

void TkwPageLayoutEngine::PrepareTabs(TkwLineWalk& walk) {
  walk.Stops.clear();
  walk.TabbedWidths.clear();
  for (const TkwTab& tab : walk.Props->GetTabs()) {
    // Clear stops only remove inherited ones and bar stops draw a rule: text never stops at either.
    if (tab.GetTabStopValue() == TkwTabStopValue::tsvClear || tab.GetTabStopValue() == TkwTabStopValue::tsvBar)
      continue;
    walk.Stops.push_back(tab);
  }
  std::stable_sort(walk.Stops.begin(), walk.Stops.end(),
                   [](const TkwTab& a, const TkwTab& b) { return a.GetPosition() < b.GetPosition(); });
  if (walk.Stops.empty()) return;
  // Centre and end stops align the whole text up to the next tab or line break, not only its first piece.
  bool open = false;
  auto visit = [&](const TkwRun& run) {
    for (TkwDocItem* child : run.GetItems()) {
      if (IsLineBreak(child)) open = false;
      auto* piece = dynamic_cast<TkwTextitem*>(child);
      if (piece == nullptr) continue;
      if (TextItemTagOf(*piece).GetIsTabbed()) {
        walk.TabbedWidths.emplace_back(piece, 0);
        open = true;
      }
      if (open) {
        int& width = walk.TabbedWidths.back().second;
        width = AddLengths(width, LayoutLength(piece->GetWidth()));
      }
    }
  };
  for (TkwDocItem* item : walk.Para->GetItems()) {
    if (auto* run = dynamic_cast<TkwRun*>(item)) visit(*run);
    else if (auto* field = dynamic_cast<TkwField*>(item))
      for (const auto& run : field->GetResult()) visit(*run);
  }
}

void TkwPageLayoutEngine::LayoutRun(TkwLineWalk& walk, TkwRun& run, int runIndex, int startItemIndex,
                                    bool lastRun) {
  TkwParagraph& paragraph = *walk.Para;
  // Drawings placed relative to the line take the top of the line the run starts on.
  FcurrentRunTop = walk.Y;
  for (int j = std::max(startItemIndex, 0); j < run.GetCount(); ++j) {
    if (!FRegionFull && !FIsParaLeftOver) FLeftoverRunItemIndex = j;
    TkwDocItem* item = run.GetItem(j);
    if (auto* brk = dynamic_cast<TkwBreak*>(item)) {
      if (brk->GetBreakType() == TkwBreakType::btPage && !brk->GetBreakApplied()) {
        brk->SetBreakApplied(true);
        FAppliedBreaks.push_back(brk);
        FPageBreakEncountered = true;
        FRegionFull = true;
        // Whatever follows the break, in this run or the next ones, goes to the next region.
        if (j + 1 < run.GetCount()) MarkLeftOver(paragraph, runIndex, j + 1);
        else if (!lastRun) MarkLeftOver(paragraph, runIndex + 1, 0);
        return;
      }
      if (brk->GetBreakType() == TkwBreakType::btLine) {
        walk.X = AddLengths(FDisplayRegion.Left, LeftIndentOf(*walk.Props));
        walk.Y = AddLengths(walk.Y, walk.Lines.empty() ? GetLineSpacing(walk.Props, 0)
                                                       : LineAdvance(walk.Props, walk.Lines.back(), true));
        if (walk.Y > FDisplayRegion.Bottom) {
          FRegionFull = true;
          MarkLeftOver(paragraph, runIndex, j + 1);
          return;
        }
        walk.FirstItem = false;
        // The text after the break is a line of its own, measured and aligned as one.
        walk.ForceNewLine = true;
        walk.PrevText = nullptr;
      }
      continue;
    }
    if (auto* text = dynamic_cast<TkwTextitem*>(item)) {
      if (j == startItemIndex) FcurrentRunTop = walk.Y;
      if (walk.PrevText == nullptr || BreakBetween(walk.PrevText->GetText(), text->GetText()))
        walk.WordTail = WordTailWidth(walk, run, runIndex, j);
      walk.ItemRun = &run;
      walk.ItemIndex = j;
      const bool placed = PlaceTextItem(walk, *text);
      walk.ItemRun = nullptr;
      if (!placed) {
        FRegionFull = true;
        MarkLeftOver(paragraph, runIndex, j);
        return;
      }
      FcurrentRunRight = walk.X;
    } else if (auto* image = dynamic_cast<TkwWordImage*>(item)) {
      if (image->GetIsInLine()) LayoutImage(walk, *image, runIndex, j);
      else LayoutFloatingDrawing(walk, *image);
    } else if (auto* box = dynamic_cast<TkwTextBox*>(item)) {
      // A paragraph takes the boxes out of its runs; a field's result runs keep theirs.
      LayoutTextBox(walk, *box, runIndex, j);
    }
    if (FRegionFull) return;
  }
}

bool TkwPageLayoutEngine::PlaceTextItem(TkwLineWalk& walk, TkwTextitem& item) {
  const bool tabbed = TextItemTagOf(item).GetIsTabbed();
  const bool isLabel = walk.FirstItem && walk.Tag->GetIsNumParagraph();
  const bool fresh = walk.FirstItem && FFreshPage;
  const bool blank = !tabbed && IsBlankText(item.GetText());
  // Rounding each word's width alone would add up to pixels along a line; the pen keeps the exact sum.
  double exact = TextItemTagOf(item).GetExactWidth();
  const bool carried = !tabbed && !isLabel && walk.PendingShift == 0 && walk.X == walk.FractionAt;
  const auto widthFrom = [&](double fraction) { return LayoutLength(int(std::lround(fraction + exact))); };
  int width = widthFrom(carried ? walk.Fraction : 0);
  const int height = LayoutLength(item.GetHeight());
  // A line breaks only where the text allows it: the rest of a word goes with its start, and the word's
  // start only where the whole word fits (or on a line of its own); blanks hang past the edge.
  const bool continues = !tabbed && !isLabel && !walk.ForceNewLine && walk.PrevText != nullptr &&
                         !BreakBetween(walk.PrevText->GetText(), item.GetText());
  const int edge = AddLengths(FDisplayRegion.Right, -RightIndentOf(*walk.Props));
  // A word wider than its line breaks at the last letter that fits, wherever its runs change: a piece going
  // on with a word that began its line leaves there what does not fit.
  const int hanging = TrailingSpaceWidth(walk, item);
  bool cut = false;
  if (continues && walk.WordStartsLine && !blank) {
    const int room = edge - AddLengths(walk.X, walk.PendingShift);
    cut = width - hanging > room && room > 0 && SplitToFit(walk, item, room, false);
    if (cut) {
      exact = TextItemTagOf(item).GetExactWidth();
      width = widthFrom(carried ? walk.Fraction : 0);
    }
  }
  const bool keepOnLine = blank || (continues && (!walk.WordStartsLine || cut));
  const int tail = continues || isLabel ? 0 : walk.WordTail;
  walk.WordTail = 0;
  const TkwLinePlace place = PlaceOnLine(walk, false, tabbed ? &item : nullptr, height, AddLengths(width, tail),
                                         fresh, hanging, keepOnLine);
  if (place.Line == nullptr) return false;
  // What begins an empty line but is wider than it keeps the letters that fit, at least one.
  const bool lineStart = place.Line->GetCount() == 0;
  if (lineStart && !tabbed && !isLabel && !blank && AddLengths(place.X, width - hanging) > edge &&
      SplitToFit(walk, item, edge - place.X, true))
    exact = TextItemTagOf(item).GetExactWidth();
  if (!continues) walk.WordStartsLine = lineStart;
  walk.PrevText = &item;
  const bool onPen = carried && place.X == walk.X;
  width = widthFrom(onPen ? walk.Fraction : 0);
  walk.Fraction = (onPen ? walk.Fraction : 0) + exact - width;
  TkwTextLine& line = *place.Line;
  if (!walk.RunPlaced) {
    walk.RunPlaced = true;
    walk.RunStartX = place.X;
    walk.RunStartY = place.Y;
  }
  if (tabbed && place.TabShift > 0) AddTabLeader(walk, line, item, place.X, place.Y, place.TabShift);
  if (walk.Placed != nullptr) walk.Placed->emplace_back(&item, item.GetBoundingRect());
  item.SetBoundingRect(TRect{place.X, place.Y, AddLengths(place.X, width), AddLengths(place.Y, height)});
  // The paragraph's shading lies over the cell's fill.
  item.SetOnDarkFill(walk.Props->GetHasShading() ? IsDarkFill(walk.Props->GetShadingColor()) : FOnDarkFill);
  item.SetHyphenAtBreak(false);
  line.Add(&item);
  line.SetLineHeight(height);
  line.SetExactLineHeight(TextItemTagOf(item).GetExactHeight());
  line.SetTextHeight(height);
  walk.X = isLabel ? place.LabelEnd : AddLengths(place.X, width);
  walk.FractionAt = isLabel ? INT_MIN : walk.X;
  walk.Y = place.Y;
  walk.FirstItem = false;
  walk.ForceNewLine = false;
  walk.PendingShift = 0;
  return true;
}

bool TkwPageLayoutEngine::SplitToFit(TkwLineWalk& walk, TkwTextitem& item, int room, bool atLeastOne) {
  TkwRun* run = walk.ItemRun;
  if (run == nullptr || walk.ItemIndex < 0 || walk.ItemIndex >= run->GetCount() || run->GetItem(walk.ItemIndex) != &item)
    return false;
  const TkwRunProperties* properties =
      run->GetFinalRunProperties() != nullptr ? run->GetFinalRunProperties() : item.GetRunProperties();
  if (properties == nullptr || item.GetText().empty()) return false;
  const UnicodeString text = item.GetText();
  const UnicodeString shown = DisplayText(text, *properties);
  TkwFont* previous = FCanvas.GetFont();
  TkwFont font;
  SetMeasureFont(FCanvas, *properties, font);
  // Letter by letter, as a piece wider than its region is cut when measured.
  std::size_t cut = 0;
  long long width = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = LetterLength(text, i);
    if (text[i] != kSoftHyphen) {
      width += FCanvas.Measure(shown.size() == text.size() ? shown.substr(i, n) : text.substr(i, n)).cx;
      if (LayoutLength(static_cast<int>(std::min<long long>(width, INT_MAX / 2))) > room) break;
    }
    i += n;
    cut = i;
  }
  FCanvas.SetFont(previous);
  if (cut == 0 && atLeastOne) cut = LetterLength(text, 0);
  // Nothing to cut, or only optional hyphens left over.
  if (cut == 0 || WithoutSoftHyphens(text.substr(cut)).empty()) return false;
  auto rest = std::make_unique<TkwTextitem>(text.substr(cut), item.GetRunProperties());
  rest->SetTag(std::make_unique<TkwTextItemTag>(rest.get()));
  rest->SetPreserveSpaces(item.GetPreserveSpaces());
  rest->SetPixelGapForSuperscriptAndSubscript(item.GetPixelGapForSuperscriptAndSubscript());
  item.SetText(text.substr(0, cut));
  TextItemTagOf(item).Measure(FDisplayRegion, *properties, FCanvas);
  TextItemTagOf(*rest).Measure(FDisplayRegion, *properties, FCanvas);
  TextItemTagOf(*rest).SetNeedRecalculation(false);
  rest->SetNeedRecalculation(false);
  // The rest is placed next, as the run's following piece.
  run->TkwCompositeDocItem::Insert(walk.ItemIndex + 1, rest.release());
  return true;
}

int TkwPageLayoutEngine::WordTailWidth(TkwLineWalk& walk, TkwRun& run, int runIndex, int j) {
  const TkwTextitem* last = dynamic_cast<const TkwTextitem*>(run.GetItem(j));
  if (last == nullptr || last->GetText().empty()) return 0;
  // Each piece after an optional hyphen asks again; walking the rest of the word each time would cost the
  // square of its hyphens.
  if (walk.NextSoftTail < walk.SoftTails.size() && walk.SoftTails[walk.NextSoftTail].first == last)
    return walk.SoftTails[walk.NextSoftTail++].second;
  walk.SoftTails.clear();
  walk.NextSoftTail = 0;
  const auto endsSoft = [](const TkwTextitem& piece) { return piece.GetText().back() == kSoftHyphen; };
  if (BreaksAfter(last->GetText().back()) && !endsSoft(*last)) return 0;
  // The word's pieces after item j up to where a line may break other than at an optional hyphen.
  std::vector<const TkwTextitem*> pieces;
  // False where the word ends.
  auto visit = [&](TkwRun& source, int from) {
    for (int k = from; k < source.GetCount(); ++k) {
      auto* piece = dynamic_cast<TkwTextitem*>(source.GetItem(k));
      if (piece == nullptr || piece->GetText().empty() || TextItemTagOf(*piece).GetIsTabbed()) return false;
      const bool soft = endsSoft(*last) && !IsBlankChar(piece->GetText().front());
      if (!soft && BreakBetween(last->GetText(), piece->GetText())) return false;
      pieces.push_back(piece);
      last = piece;
    }
    return true;
  };
  // The pieces of a field's result go on in its next result run, which this does not follow.
  if (visit(run, j + 1) && runIndex >= 0 && runIndex < walk.Para->GetCount() && walk.Para->GetItem(runIndex) == &run) {
    for (int i = runIndex + 1; i < walk.Para->GetCount(); ++i) {
      auto* next = dynamic_cast<TkwRun*>(walk.Para->GetItem(i));
      if (next == nullptr || !visit(*next, 0)) break;
    }
  }
  // From the word's end back: what must fit after each piece. After one that ends in an optional hyphen,
  // the line may break there with a hyphen, or take the rest of the word as far as its next break.
  const auto clamped = [](long long width) { return static_cast<int>(std::clamp<long long>(width, 0, INT_MAX / 2)); };
  std::vector<int> tails(pieces.size());  // what must fit after each piece
  long long need = 0;
  for (std::size_t k = pieces.size(); k-- > 0;) {
    const TkwTextitem& piece = *pieces[k];
    long long width = LayoutLength(piece.GetWidth());
    if (k + 1 == pieces.size()) width = std::max<long long>(width - TrailingSpaceWidth(walk, piece), 0);
    if (endsSoft(piece)) need = std::min<long long>(need, HyphenWidth(walk, piece));
    tails[k] = clamped(need);
    need += width;
  }
  const auto* start = dynamic_cast<const TkwTextitem*>(run.GetItem(j));
  if (endsSoft(*start)) need = std::min<long long>(need, HyphenWidth(walk, *start));
  // The pieces that follow an optional hyphen ask for their tails as they come.
  for (std::size_t k = 0; k < pieces.size(); ++k)
    if (endsSoft(k == 0 ? *start : *pieces[k - 1])) walk.SoftTails.emplace_back(pieces[k], tails[k]);
  return clamped(need);
}

int TkwPageLayoutEngine::HyphenWidth(TkwLineWalk& walk, const TkwTextitem& item) {
  if (item.GetRunProperties() == nullptr) return 0;
  auto& known = walk.HyphenWidths;
  auto it = std::find_if(known.rbegin(), known.rend(),
                         [&item](const auto& entry) { return entry.first == item.GetRunProperties(); });
  if (it != known.rend()) return it->second;
  TkwFont* previous = FCanvas.GetFont();
  TkwFont font;
  SetMeasureFont(FCanvas, *item.GetRunProperties(), font);
  const int width = std::max(LayoutLength(FCanvas.Measure(u"-").cx), 0);
  FCanvas.SetFont(previous);
  known.emplace_back(item.GetRunProperties(), width);
  return width;
}

int TkwPageLayoutEngine::TrailingSpaceWidth(TkwLineWalk& walk, const TkwTextitem& item) {
  const UnicodeString& text = item.GetText();
  std::size_t spaces = 0;
  while (spaces < text.size() && text[text.size() - 1 - spaces] == u' ') ++spaces;
  if (spaces == 0 || spaces == text.size() || item.GetRunProperties() == nullptr) return 0;
  auto& known = walk.SpaceWidths;
  auto it = std::find_if(known.rbegin(), known.rend(),
                         [&item](const auto& entry) { return entry.first == item.GetRunProperties(); });
  int space = 0;
  if (it != known.rend()) {
    space = it->second;
  } else {
    TkwFont* previous = FCanvas.GetFont();
    TkwFont font;
    SetMeasureFont(FCanvas, *item.GetRunProperties(), font);
    space = std::max(LayoutLength(FCanvas.Measure(u" ").cx), 0);
    FCanvas.SetFont(previous);
    known.emplace_back(item.GetRunProperties(), space);
  }
  return std::min<long long>(static_cast<long long>(space) * spaces, LayoutLength(item.GetWidth()));
}

void TkwPageLayoutEngine::ShowBreakHyphen(TkwLineWalk& walk, TkwTextLine& line) {
  if (line.GetCount() == 0) return;
  auto* last = dynamic_cast<TkwTextitem*>(line.GetItem(line.GetCount() - 1));
  if (last == nullptr || last->GetText().empty() || last->GetText().back() != kSoftHyphen || last->GetHyphenAtBreak())
    return;
  last->SetHyphenAtBreak(true);
  TRect rect = last->GetBoundingRect();
  rect.Right = AddLengths(rect.Right, HyphenWidth(walk, *last));
  last->SetBoundingRect(rect);
}

TkwPageLayoutEngine::TkwLinePlace TkwPageLayoutEngine::PlaceOnLine(TkwLineWalk& walk, bool isObject,
                                                                   const TkwTextitem* tabbed, int h, int w,
                                                                   bool fresh, int hangingSpace, bool keepOnLine) {
  const TkwParagraphProperties& properties = *walk.Props;
  const TkwIndents indents = GetParagraphIndents(properties, walk.Continued);
  const bool isLabel = walk.FirstItem && walk.Tag->GetIsNumParagraph();
  bool newLine = walk.Lines.empty() || walk.ForceNewLine;
  int lineHeight = isObject ? 0 : h;
  int tabCounter = 0;
  if (!newLine) {
    lineHeight = walk.Lines.back()->GetLineHeight();
    tabCounter = walk.Lines.back()->GetTabCounter();
  }
  TkwLinePlace place;
  int x = walk.X;
  int y = walk.Y;
  if (isLabel) {
    x = indents.FirstLineStart;
    if (walk.Tag->GetNumberAlignment() == TkwHAlignment::haRight) {
      x = AddLengths(x, -w);
      place.LabelEnd = AddLengths(walk.X, indents.FirstLineStart - FDisplayRegion.Left);
    } else {
      place.LabelEnd = AddLengths(x, w);
    }
  } else {
    if (walk.FirstItem) x = indents.FirstLineStart;
    if (walk.ForceNewLine) x = indents.BodyStart;
  }
  x = AddLengths(x, walk.PendingShift);
  auto applyTab = [&]() {
    place.TabShift = 0;
    if (tabbed == nullptr) return;
    const int t = GetTabStopPosition(walk, x, tabCounter, *tabbed);
    if (t > x) {
      place.TabShift = t - x;
      x = t;
    }
  };
  applyTab();

  const int edge = AddLengths(FDisplayRegion.Right, -RightIndentOf(properties));
  // Only a line that already holds something is left for a new one: an item too wide for an empty line
  // stays on it. Blanks at the end of a word may hang past the edge.
  double carry = FLineCarry;  // the carry once a line below this one is made
  if ((x > edge || AddLengths(x, w - hangingSpace) > edge) && !newLine && !keepOnLine) {
    newLine = true;
    ShowBreakHyphen(walk, *walk.Lines.back());
    y = AddLengths(y, LineAdvance(&properties, walk.Lines.back(), true));
    std::swap(carry, FLineCarry);
    x = AddLengths(walk.FirstItem ? indents.FirstLineStart : indents.BodyStart, walk.PendingShift);
    tabCounter = 0;
    lineHeight = isObject ? 0 : h;
    applyTab();
  }

  const int spacing = GetLineSpacing(&properties, lineHeight);
  const int bottom = FDisplayRegion.Bottom;
  // The first item of a fresh region is taken whatever its height, or the region would never progress.
  if (!fresh) {
    if (isObject && AddLengths(AddLengths(y, spacing), h) > bottom && AddLengths(y, h) > bottom) return {};
    if (AddLengths(y, spacing) > bottom) return {};
  }
  if (!FDrawingItems.IsEmpty() && TextAvoidsDrawings()) {
    const bool wasNewLine = newLine;
    const int lineStart = walk.FirstItem ? indents.FirstLineStart : indents.BodyStart;
    if (!AvoidObstacles(walk, x, y, w, h, spacing, lineStart, newLine)) return {};
    if (newLine && !wasNewLine) tabCounter = 0;
  }
  if (newLine && walk.Lines.size() >= walk.MaxLines) return {};
  if (newLine) {
    FLineCarry = carry;
    auto line = std::make_unique<TkwTextLine>();
    line->SetSpacingRule(properties.GetLineSpacingRule());
    line->SetY(y);
    walk.Lines.push_back(static_cast<TkwTextLine*>(walk.MadeLines.Add(std::move(line))));
  }
  if (isLabel) {
    const int hangingEnd = AddLengths(indents.FirstLineStart, LayoutLength(properties.GetHanging()));
    place.LabelEnd = LabelTextStart(walk, place.LabelEnd, hangingEnd);
  }
  place.Line = walk.Lines.back();
  place.Line->SetTabCounter(tabCounter);
  place.X = x;
  place.Y = y;
  return place;
}

// The label is followed by a tab: the text starts at the end of the hanging indent where the label ends before
// it, else at the nearer of the left indent (not left of the margin) and the paragraph's first stop after the
// label, else at the next default stop.
int TkwPageLayoutEngine::LabelTextStart(const TkwLineWalk& walk, int labelEnd, int hangingEnd) const {
  if (hangingEnd >= labelEnd) return hangingEnd;
  const int left = FDisplayRegion.Left;
  int next = AddLengths(left, LeftIndentOf(*walk.Props));
  if (next <= labelEnd || next < left) next = INT_MAX;
  for (const TkwTab& stop : walk.Stops) {
    const int p = AddLengths(left, LayoutLength(stop.GetPosition()));
    if (p > labelEnd) {
      next = std::min(next, p);
      break;
    }
  }
  if (next != INT_MAX) return next;
  const int stop = NextDefaultStop(*walk.Props, labelEnd);
  return stop > labelEnd ? stop : AddLengths(labelEnd, 10);
}

// The first default stop right of x: they repeat from the region's left edge (the margin), whatever the
// paragraph's indents; x itself where there are none.
int TkwPageLayoutEngine::NextDefaultStop(const TkwParagraphProperties& properties, int x) const {
  const int step = LayoutLength(properties.GetDefaultTabStop());
  if (step <= 0) return x;
  const int origin = FDisplayRegion.Left;
  const long long past = static_cast<long long>(x) - origin;
  if (past < 0) return origin;
  return AddLengths(origin, static_cast<int>(std::min<long long>((past / step + 1) * step, INT_MAX / 2)));
}

int TkwPageLayoutEngine::GetTabStopPosition(const TkwLineWalk& walk, int x, int& tabCounter,
                                            const TkwTextitem& tabbed) const {
  const TkwParagraphProperties& properties = *walk.Props;
  const int left = FDisplayRegion.Left;
  // A left indent right of the pen is a stop (the end of a hanging first line); a set stop before it comes first.
  const int indent = LeftIndentOf(properties);
  if (indent > 0) {
    const int position = AddLengths(left, indent);
    const auto earlier = std::find_if(walk.Stops.begin(), walk.Stops.end(), [&](const TkwTab& stop) {
      const int p = AddLengths(left, LayoutLength(stop.GetPosition()));
      return p > x && p < position;
    });
    if (x < position && earlier == walk.Stops.end()) {
      tabCounter = 0;
      return position;
    }
  }
  const TkwTextItemTag& tag = TextItemTagOf(const_cast<TkwTextitem&>(tabbed));
  const auto spanned = std::find_if(walk.TabbedWidths.begin(), walk.TabbedWidths.end(),
                                    [&tabbed](const auto& entry) { return entry.first == &tabbed; });
  const int span = spanned != walk.TabbedWidths.end() ? spanned->second : tag.GetTabAccumulatedWidth();
  // Text aligned at a stop never runs past the line's edge: a right tab at the margin ends its text there.
  const int edge = AddLengths(FDisplayRegion.Right, -RightIndentOf(properties));
  for (std::size_t i = 0; i < walk.Stops.size(); ++i) {
    const TkwTab& stop = walk.Stops[i];
    const int p = AddLengths(left, LayoutLength(stop.GetPosition()));
    if (p <= x) continue;
    tabCounter = static_cast<int>(i) + 1;
    switch (stop.GetTabStopValue()) {
      case TkwTabStopValue::tsvCenter: return std::max(x, std::min(RoundInt(p - span / 2.0), edge - span));
      case TkwTabStopValue::tsvEnd: return std::max(x, std::min(p, edge) - span);
      case TkwTabStopValue::tsvDecimal: {
        const int before = tag.GetTab_SpaceBeforeDecimal();
        return std::max(x, before > 0 ? p - before : p - tag.GetTabAccumulatedWidth());
      }
      default: return p;
    }
  }
  tabCounter = 0;
  return NextDefaultStop(properties, x);
}

UnicodeString TkwPageLayoutEngine::BuildTabLeader(const TkwTextitem& item, char16_t leader, int tabShift, int& width,
                                                  int& height) {
  static const TkwRunProperties kNoProperties;
  const TkwRunProperties& properties = item.GetRunProperties() != nullptr ? *item.GetRunProperties() : kNoProperties;
  TkwFont* previous = FCanvas.GetFont();
  TkwFont font;
  SetMeasureFont(FCanvas, properties, font);
  const TSize size = FCanvas.Measure(UnicodeString(1, leader));
  // The characters advance by their exact width: counting them by the rounded one would run the leader
  // into the text after the tab.
  const double advance = ExactLayoutLength(FCanvas.MeasureWidth(UnicodeString(1, leader)));
  FCanvas.SetFont(previous);
  height = LayoutLength(size.cy);
  width = 0;
  UnicodeString text;
  // A leader character without width would never fill the gap.
  if (!(advance > 0)) return text;
  const double count = std::floor(tabShift / advance) - 1;
  for (int i = 0; i < count; ++i) text.push_back(leader);
  width = RoundInt(text.size() * advance);
  return text;
}

void TkwPageLayoutEngine::AddTabLeader(TkwLineWalk& walk, TkwTextLine& line, const TkwTextitem& item, int x, int y,
                                       int tabShift) {
  const int counter = line.GetTabCounter();
  if (counter < 1 || counter > static_cast<int>(walk.Stops.size())) return;
  const char16_t leader = LeaderChar(walk.Stops[static_cast<std::size_t>(counter - 1)].GetLeadingChar());
  if (leader == 0) return;
  int width = 0;
  int height = 0;
  UnicodeString text = BuildTabLeader(item, leader, tabShift, width, height);
  if (text.empty()) return;
  std::unique_ptr<TkwDocItem> copy = item.Clone();
  auto* dots = dynamic_cast<TkwTextitem*>(copy.get());
  if (dots == nullptr) return;
  dots->SetText(std::move(text));
  dots->SetBoundingRect(TRect{x - tabShift, y, x, AddLengths(y, height)});
  line.SetLineHeight(height);
  line.SetTextHeight(height);
  line.Add(FOwnedElements.Add(std::move(copy)));
}

void TkwPageLayoutEngine::LayoutField(TkwLineWalk& walk, TkwField& field, int itemIndex) {
  if (auto* page = dynamic_cast<TkwPageField*>(&field)) {
    // The number in the format of the section the field lies in.
    const TkwNumFmt format = FCurrentSection != nullptr ? FCurrentSection->GetPageNumberFormat() : TkwNumFmt::nfDecimal;
    LayoutNumberField(walk, field,
                      FpageNumber == 0 ? UnicodeString(u"***") : page->FormatNumber(FShownPageNumber, format));
    if (walk.HeaderFooterTag != nullptr) walk.HeaderFooterTag->AddPageField(page);
    walk.Tag->SetField(page);
    return;
  }
  if (auto* pages = dynamic_cast<TkwNumPages*>(&field)) {
    LayoutNumberField(walk, field, u"***");
    if (TkwTextitem* shown = pages->GetTextItem()) TextItemTagOf(*shown).SetPageCount(pages);
    if (walk.NumPagesFields != nullptr &&
        std::find(walk.NumPagesFields->begin(), walk.NumPagesFields->end(), pages) == walk.NumPagesFields->end())
      walk.NumPagesFields->push_back(pages);
    return;
  }
  field.UpdateFieldForViewer();
  const int last = walk.Para->GetCount() - 1;
  for (const auto& run : field.GetResult()) {
    // An updated result holds new text, measured here.
    for (TkwDocItem* child : run->GetItems()) {
      auto* text = dynamic_cast<TkwTextitem*>(child);
      if (text == nullptr || !(text->GetNeedRecalculation() || TextItemTagOf(*text).GetNeedRecalculation())) continue;
      TextItemTagOf(*text).Measure(FDisplayRegion, *run->GetFinalRunProperties(), FCanvas);
      text->SetNeedRecalculation(false);
    }
    LayoutRun(walk, *run, itemIndex, 0, itemIndex == last);
    if (FRegionFull) return;
  }
}

void TkwPageLayoutEngine::LayoutNumberField(TkwLineWalk& walk, TkwField& field, const UnicodeString& text) {
  // The number is shown by a text item of the layout's, so that each laid-out page keeps its own; the
  // result runs only lend it their formatting.
  TkwRunProperties* properties = nullptr;
  if (!field.GetResult().IsEmpty()) properties = field.GetResult().GetItem(0)->GetFinalRunProperties();
  if (properties == nullptr) properties = walk.Props->GetRunProperties();
  if (properties == nullptr) return;
  auto item = std::make_unique<TkwTextitem>(text, properties);
  TkwTextItemTag& tag = TextItemTagOf(*item);
  tag.Measure(FDisplayRegion, *properties, FCanvas);
  auto* shown = static_cast<TkwTextitem*>(FOwnedElements.Add(std::move(item)));
  static_cast<TkwLayoutNumberField&>(field).SetTextItem(shown);
  // A tab before the field went to the result's first piece: the number stands in its place, and in the
  // width of the text aligned at the stop.
  for (const auto& run : field.GetResult()) {
    const auto found = std::find_if(run->GetItems().begin(), run->GetItems().end(),
                                    [](TkwDocItem* child) { return dynamic_cast<TkwTextitem*>(child) != nullptr; });
    if (found == run->GetItems().end()) continue;
    auto* first = static_cast<TkwTextitem*>(*found);
    if (TextItemTagOf(*first).GetIsTabbed()) {
      tag.SetIsTabbed(true);
      for (auto& [piece, width] : walk.TabbedWidths)
        if (piece == first) {
          piece = shown;
          width = AddLengths(width, LayoutLength(shown->GetWidth()) - LayoutLength(first->GetWidth()));
        }
    }
    break;
  }
  if (!FRegionFull && !PlaceTextItem(walk, *shown)) {
    FRegionFull = true;
    MarkLeftOver(*walk.Para, walk.Para->GetIndexOf(&field), 0);
  }
}

void TkwPageLayoutEngine::LayoutTextBox(TkwLineWalk& walk, TkwTextBox& box, int itemIndex, int runItemIndex) {
  // A floating box placed before in this region keeps its place and its content.
  if (!box.GetIsInLine() && FVisitedImagesMap.count(&box) != 0) return;
  const int oldX = box.GetX();
  const int oldY = box.GetY();
  LayoutTextBoxContent(box, walk.NumPagesFields);
  if (box.GetIsInLine()) LayoutImage(walk, box, itemIndex, runItemIndex);
  else LayoutFloatingDrawing(walk, box);
  const int dx = box.GetX() - oldX;
  const int dy = box.GetY() - oldY;
  if (dx == 0 && dy == 0) return;
  for (TkwDocItem* item : box.GetLayoutedDocItems()) ShiftLaidOutItem(*item, dx, dy);
}

void TkwPageLayoutEngine::LayoutTextBoxContent(TkwTextBox& box, std::vector<TkwNumPages*>* numPagesFieldList) {
  // A box stored without a width takes the column's rather than a letter a line.
  if (box.GetWidth() <= 0) box.SetWidth(std::max(AddLengths(FDisplayRegion.Right, -FDisplayRegion.Left), 1));
  box.FitWordArt(FCanvas);
  const TRect outer = box.GetBoundingRect();
  const TkwShapeProperties* shape = box.GetShapeProperties();
  const TkwLineProperties* outline = shape != nullptr ? shape->GetLineProperties() : nullptr;
  const TkwBodyProperties* body = box.GetBodyProperties();
  // A turned shape is drawn upright in its rectangle and turned about the centre: nearer a quarter turn than
  // not, its sides trade places. Text running up or down the page is laid out in the box stood upright the
  // same way and drawn turned.
  const int shapeTurn = ((box.GetRotationAngle() % 360) + 360) % 360;
  const int turn = body != nullptr ? body->GetTextRotation() : 0;
  const bool turned = turn == 90 || turn == 270;
  const auto upright = [](const TRect& r) {
    const long long cx = (static_cast<long long>(r.Left) + r.Right) / 2;
    const long long cy = (static_cast<long long>(r.Top) + r.Bottom) / 2;
    const long long w = static_cast<long long>(r.Bottom) - r.Top;
    const long long h = static_cast<long long>(r.Right) - r.Left;
    const auto at = [](long long v) {
      return static_cast<int>(std::clamp<long long>(v, -kMaxLayoutLength, kMaxLayoutLength));
    };
    return TRect{at(cx - w / 2), at(cy - h / 2), at(cx - w / 2 + w), at(cy - h / 2 + h)};
  };
  const bool shapeSwapped = (shapeTurn >= 45 && shapeTurn < 135) || (shapeTurn >= 225 && shapeTurn < 315);
  const TRect shapeRect = shapeSwapped ? upright(outer) : outer;
  const TRect b = turned ? upright(shapeRect) : shapeRect;
  const int boxHeight = AddLengths(LayoutLength(b.Bottom), -LayoutLength(b.Top));
  const int w = outline != nullptr ? LayoutLength(outline->GetWidth()) : 0;
  const int left = body != nullptr ? LayoutLength(body->GetLeftInset()) : 0;
  const int right = body != nullptr ? LayoutLength(body->GetRightInset()) : 0;
  const int top = body != nullptr ? LayoutLength(body->GetTopInset()) : 0;
  const int bottom = body != nullptr ? LayoutLength(body->GetBottomInset()) : 0;
  const int pageHeight =
      FCurrentSection != nullptr ? LayoutLength(FCurrentSection->GetPageHeight()) : FDisplayRegion.Bottom;
  const int innerLeft = AddLengths(b.Left, AddLengths(left, w));
  const int innerTop = AddLengths(b.Top, AddLengths(top, w));
  const int width = AddLengths(LayoutLength(b.Right), -LayoutLength(b.Left));
  const int height = AddLengths(LayoutLength(b.Bottom), -LayoutLength(b.Top));
  const TRect inner{innerLeft, innerTop, AddLengths(innerLeft, AddLengths(width, -AddLengths(left + right, 2 * w))),
                    AddLengths(innerTop, AddLengths(pageHeight, -AddLengths(b.Top, top)))};
  TkwPageLayoutEngine engine(FCurrentSection, inner, FpageNumber, FCurrentSectionIndex, FCanvas);
  engine.SetShownPageNumber(FShownPageNumber);
  engine.SetNestingDepth(FNestingDepth + 1);
  engine.SetHeaderFooterTag(FHeaderFooterTag);
  // Boxes inside boxes (and cells) end at a fixed depth: deeper ones show their frame only.
  const bool tooDeep = FNestingDepth + 1 >= kMaxTableNesting;
  ForgetFreedTextItems(numPagesFieldList, box.GetOwnedLayoutItems());
  box.SetLayoutedDocItems({});

  TkwDocItemList items;
  ObjectList<TkwDocItem> made;
  const TkwAutoFit fit =
      body != nullptr && !turned && shapeTurn == 0 ? body->GetAutoFit() : TkwAutoFit::afNoAutoFit;
  TkwGraphicRect* frame = nullptr;  // set by either branch below
  TkwCauseForCompletion cause = TkwCauseForCompletion::cfcRegionEnd;
  auto layoutParagraphs = [&]() {
    int spaceAfter = 0;
    if (tooDeep) return spaceAfter;
    for (TkwDocItem* item : box.GetItems()) {
      if (auto* table = dynamic_cast<flow::TkwTable*>(item)) {
        TkwPageStatus state(FCurrentSectionIndex);
        TkwTableLayoutEngine layout(FCurrentSection, engine, state, 0, engine.GetNestingDepth());
        if (layout.ProcessTable(*table, false, FpageNumber, numPagesFieldList, nullptr, false)) break;
        spaceAfter = 0;
        continue;
      }
      auto* paragraph = dynamic_cast<TkwParagraph*>(item);
      if (paragraph == nullptr) continue;
      const bool full = engine.ProcessParagraph(*paragraph, cause, numPagesFieldList);
      const TkwParagraphProperties* own = paragraph->GetParagraphProperties();
      spaceAfter = own != nullptr ? LayoutLength(own->GetSpaceAfter()) : 0;
      if (full) break;
    }
    return spaceAfter;
  };
  auto addFrame = [&]() {
    const TkwShapeGeometry geometry = shape != nullptr ? shape->GetGeometry() : TkwShapeGeometry::sgRectangle;
    if (geometry == TkwShapeGeometry::sgLineDown || geometry == TkwShapeGeometry::sgLineUp) {
      // A line shows its outline only.
      if (outline == nullptr) return;
      const TRect r = shapeSwapped ? shapeRect : TRect{outer.Left, outer.Top, AddLengths(outer.Left, box.GetWidth()),
                                                       AddLengths(outer.Top, box.GetHeight())};
      const bool down = geometry == TkwShapeGeometry::sgLineDown;
      auto line = std::make_unique<TkwLine>(r.Left, down ? r.Top : r.Bottom, r.Right, down ? r.Bottom : r.Top);
      auto pen = std::make_unique<TkwPen>();
      pen->Color = outline->GetSolidFill();
      pen->Width = std::max(LayoutLength(outline->GetWidth()), 1);
      line->SetPen(std::move(pen));
      line->SetWidth(std::max(LayoutLength(outline->GetWidth()), 1));
      items.Add(made.Add(std::move(line)));
      return;
    }
    const int frameWidth = shapeSwapped ? AddLengths(shapeRect.Right, -shapeRect.Left) : box.GetWidth();
    const int frameHeight = shapeSwapped ? AddLengths(shapeRect.Bottom, -shapeRect.Top) : box.GetHeight();
    std::unique_ptr<TkwGraphicRect> figure;
    if (geometry == TkwShapeGeometry::sgEllipse)
      figure = std::make_unique<TkwGraphicEllipse>(shapeRect.Left, shapeRect.Top, frameWidth, frameHeight);
    else if (geometry == TkwShapeGeometry::sgPath)
      figure = std::make_unique<TkwGraphicPath>(shapeRect.Left, shapeRect.Top, frameWidth, frameHeight,
                                               shape->GetPaths());
    else
      figure = std::make_unique<TkwGraphicRect>(shapeRect.Left, shapeRect.Top, frameWidth, frameHeight);
    frame = static_cast<TkwGraphicRect*>(made.Add(std::move(figure)));
    items.Add(frame);
  };
  int spaceAfter = 0;
  if (shapeTurn != 0) items.Add(made.Add(std::make_unique<TkwRotation>(outer, shapeTurn)));
  if (fit != TkwAutoFit::afNoAutoFit) {
    spaceAfter = layoutParagraphs();
    if (fit == TkwAutoFit::afShapeAutoFit)
      box.SetHeight(AddLengths(AddLengths(engine.GetY(), spaceAfter), AddLengths(top + bottom, -b.Top)));
    addFrame();
  } else {
    addFrame();
    // What overflows the box inside its outline is cut (turned text is not).
    if (!turned && shapeTurn == 0)
      items.Add(made.Add(std::make_unique<TkwClipRect>(AddLengths(b.Left, w), AddLengths(b.Top, w),
                                                       AddLengths(width, -2 * w), AddLengths(height, -2 * w),
                                                       TkwCombineMode::cmIntersect)));
    spaceAfter = layoutParagraphs();
  }
  engine.FinalizeLayout();
  // Text shorter than the room between the inner margins moves down to the anchor; a box that fits its
  // text has no room to spare.
  const TkwTextAnchor anchor = body != nullptr ? body->GetTextAnchor() : TkwTextAnchor::taTop;
  if (anchor != TkwTextAnchor::taTop && fit != TkwAutoFit::afShapeAutoFit && !tooDeep) {
    const int room = AddLengths(AddLengths(b.Top, boxHeight), -AddLengths(innerTop, AddLengths(bottom, w)));
    int slack = AddLengths(room, -AddLengths(AddLengths(engine.GetY(), spaceAfter), -innerTop));
    if (anchor == TkwTextAnchor::taCenter) slack /= 2;
    if (slack > 0)
      for (TkwDocItem* item : engine.GetPageElements()) ShiftLaidOutItem(*item, 0, slack);
  }
  if (frame != nullptr) StyleFrame(*frame, shape);
  if (turned) items.Add(made.Add(std::make_unique<TkwRotation>(b, turn)));
  // Floating drawings of the content: behind it and those it flows around first, those in front last.
  for (TkwDocItem* item : engine.GetBackgroundItems()) items.Add(item);
  for (TkwDocItem* item : engine.GetDrawingItems()) items.Add(item);
  for (TkwDocItem* item : engine.GetPageElements()) items.Add(item);
  for (TkwDocItem* item : engine.GetForegroundItems()) items.Add(item);
  if (turned) items.Add(made.Add(std::make_unique<TkwResetRotation>()));
  // The clip of a box without auto-fit ends with its content.
  if (fit == TkwAutoFit::afNoAutoFit && !turned && shapeTurn == 0)
    items.Add(made.Add(std::make_unique<TkwResetClip>()));
  if (shapeTurn != 0) items.Add(made.Add(std::make_unique<TkwResetRotation>()));
  ObjectList<TkwDocItem> innerOwned = engine.TakeOwnedElements();
  while (!innerOwned.IsEmpty()) made.Add(innerOwned.Extract(0));
  box.SetLayoutedDocItems(std::move(items), std::move(made));
}

void TkwPageLayoutEngine::LayoutImage(TkwLineWalk& walk, TkwDocItem& image, int itemIndex, int runItemIndex) {
  const auto* picture = dynamic_cast<const TkwWordImage*>(&image);
  const auto* box = dynamic_cast<const TkwTextBox*>(&image);
  const int effectLeft = picture != nullptr ? picture->GetEffectRectangle().Left
                         : box != nullptr   ? box->GetEffectRectangle().Left
                                            : 0;
  const bool isLabel = walk.FirstItem && walk.Tag->GetIsNumParagraph();
  const bool fresh = FFreshPage && walk.FirstItem;
  const int width = LayoutLength(image.GetWidth());
  const int height = LayoutLength(image.GetHeight());
  const TkwLinePlace place = PlaceOnLine(walk, true, nullptr, height, width, fresh, 0);
  if (place.Line == nullptr) {
    FRegionFull = true;
    MarkLeftOver(*walk.Para, itemIndex, runItemIndex);
    return;
  }
  const int x = AddLengths(place.X, LayoutLength(effectLeft));
  place.Line->SetLineHeight(height);
  image.SetBoundingRect(TRect{x, place.Y, AddLengths(x, width), AddLengths(place.Y, height)});
  place.Line->Add(&image);
  walk.PrevText = nullptr;
  walk.X = isLabel ? place.LabelEnd : AddLengths(place.X, width);
  walk.Y = place.Y;
  walk.FirstItem = false;
  walk.ForceNewLine = false;
  walk.PendingShift = 0;
}

}  // namespace kw
