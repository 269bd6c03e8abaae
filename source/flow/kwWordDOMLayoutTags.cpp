/*
 * Prepares paragraphs for layout through tags hung on paragraphs, runs and text items.
 * BreakTextRuns cuts the text into pieces at spaces, tabs and soft hyphens and turns each tab into
 * a mark on the piece after it; Measure then sizes the pieces, cuts those wider than the region,
 * and works out the space before a decimal tab's stop character from the marks, so breaking has to
 * come first. Measuring borrows the canvas: the font in force is remembered, replaced by the
 * run's, and put back at the end. The table and header tags only carry state.
 */
#include "kwWordDOMLayoutTags.h"

#include <algorithm>
#include <cmath>

#include "ItemCast.h"
#include "Numbers.h"
#include "kwWordDOMFields.h"
#include "kwWordDOMGraphics.h"

namespace kw {

namespace {

// ASCII digits only; a digit of another script counts as a non-digit and so ends a number at a
// decimal tab.
bool IsDigit(char16_t c) noexcept { return c >= u'0' && c <= u'9'; }

// One shared instance, so that a run without properties can still be read through a reference that
// stays valid.
const TkwRunProperties& DefaultRunProperties() {
  static const TkwRunProperties properties;
  return properties;
}

const TkwRunProperties& PropertiesOf(const TkwRunProperties* properties) {
  return properties != nullptr ? *properties : DefaultRunProperties();
}

bool HasDecimalTab(const TkwParagraph& paragraph) {
  // These are the paragraph's own properties, not the final ones that BreakTextRuns reads the
  // alignment from.
  const TkwParagraphProperties* own = paragraph.GetParagraphProperties();
  if (own == nullptr) return false;
  return std::any_of(own->GetTabs().begin(), own->GetTabs().end(),
                     [](const TkwTab& tab) { return tab.GetTabStopValue() == TkwTabStopValue::tsvDecimal; });
}

// Length of the character starting at i: a surrogate pair is measured as one.
std::size_t CharLength(const UnicodeString& text, std::size_t i) noexcept {
  const char16_t c = text[i];
  // 0xD83D followed by 0xDE00 gives 2. A high surrogate at the end of the text or without its
  // partner counts as 1, so loops that step by this length keep moving and stay inside the text.
  if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
    return 2;
  return 1;
}

}  // namespace

// The canvas is handed the address of the caller's font. Callers therefore declare the font next
// to the measuring code and set the previous one back before it goes out of scope.
void SetMeasureFont(TkwBaseCanvas& canvas, const TkwRunProperties& properties, TkwFont& font) {
  // The font text items draw in: the run's font object, else the one they would build from the properties.
  if (properties.GetFont() != nullptr) {
    font.Assign(properties.GetFont());
  } else {
    font.Name = properties.GetFontName().empty() ? UnicodeString(u"Arial") : properties.GetFontName();
    font.Size = properties.GetFontSize() == kUnset ? 10 : properties.GetFontSize();
    font.Style = properties.GetFontStyle();
  }
  // Sizes from a file are kept within what a face can be drawn at.
  const int size = std::clamp(font.Size, 1, 1638);
  // Superscript and subscript are measured at two thirds of the size: 12 becomes 8. Dividing after
  // the clamp means the limits apply to the full size, not to the reduced one.
  font.Size = properties.GetTextAlignment() != TkwTextAlignment::taBaseline ? RoundInt(size / 1.5) : size;
  canvas.SetFont(&font);
}

UnicodeString DisplayText(const UnicodeString& text, const TkwRunProperties& properties) {
  return properties.GetCaps() ? UpperCaseUnicode(text) : text;
}

// Finds the layout tag or creates it on first use; a tag of another type is replaced. The
// paragraph owns the tag, so the reference holds only until the tag is set anew. The two functions
// below do the same for text items and runs.
TkwparagraphTag& ParagraphTagOf(TkwParagraph& paragraph) {
  if (auto* tag = dynamic_cast<TkwparagraphTag*>(paragraph.GetTag())) return *tag;
  paragraph.SetTag(std::make_unique<TkwparagraphTag>(&paragraph));
  return static_cast<TkwparagraphTag&>(*paragraph.GetTag());
}

TkwTextItemTag& TextItemTagOf(TkwTextitem& item) {
  if (auto* tag = dynamic_cast<TkwTextItemTag*>(item.GetTag())) return *tag;
  item.SetTag(std::make_unique<TkwTextItemTag>(&item));
  return static_cast<TkwTextItemTag&>(*item.GetTag());
}

TkwTextRunTag& TextRunTagOf(TkwRun& run) {
  if (auto* tag = dynamic_cast<TkwTextRunTag*>(run.GetTag())) return *tag;
  run.SetTag(std::make_unique<TkwTextRunTag>(&run));
  return static_cast<TkwTextRunTag&>(*run.GetTag());
}

// ---------------------------------------------------------------------------------------------------------
// Paragraph tag

TkwparagraphTag::TkwparagraphTag(TkwParagraph* parentPara) { SetAssociatedItem(parentPara); }

TkwParagraph* TkwparagraphTag::GetParentPara() const noexcept {
  return dynamic_cast<TkwParagraph*>(GetAssociatedItem());
}

// Takes the field over in either case: it goes to the paragraph, or is deleted when the tag has
// none. The caller must not use it after a call that found no paragraph.
void TkwparagraphTag::Add(TkwField* field) {
  if (field == nullptr) return;
  if (TkwParagraph* paragraph = GetParentPara()) {
    paragraph->TkwCompositeDocItem::Add(field);
  } else {
    delete field;
    return;
  }
  FContainsField = true;
  // The items have changed, so the answer IsPlainText remembered no longer counts.
  FPlainText = -1;
}

std::unique_ptr<TkwDocItem> TkwparagraphTag::RemoveNumberRun() {
  TkwParagraph* paragraph = GetParentPara();
  if (!FIsNumAdded || paragraph == nullptr || paragraph->GetCount() == 0) return nullptr;
  // Relies on the number run standing first in the paragraph, as FIsNumAdded says it was added.
  // The caller becomes its owner.
  return std::unique_ptr<TkwDocItem>(paragraph->RemoveAt(0));
}

bool TkwparagraphTag::Intersects(const TRect& rect) const {
  const TkwParagraph* paragraph = GetParentPara();
  if (paragraph == nullptr) return false;
  const TRect r = paragraph->GetBoundingRect();
  // A paragraph without laid-out text has an empty box and touches nothing.
  return r.Right > r.Left && r.Bottom > r.Top && RectanglesOverlap(r, rect);
}

// Cuts text so that the pieces joined together give it back unchanged. "ab cd" becomes "ab " and
// "cd", or "ab", " " and "cd" with keepSpaces. With a decimal tab "12.5" becomes "12", "." and
// "5", and "12kg" becomes "12", "k" and "g", so that the character ending the number starts a
// piece of its own. Empty text gives no pieces.
std::vector<UnicodeString> TkwparagraphTag::SplitAsListAndKeep(const UnicodeString& text, bool hasDecimalTab,
                                                               bool keepSpaces) {
  std::vector<UnicodeString> pieces;
  UnicodeString piece;
  bool prevDigit = false;
  auto emit = [&pieces, &piece]() {
    if (!piece.empty()) pieces.push_back(std::move(piece));
    // A moved-from string has unspecified content, so it is emptied before the next piece is
    // gathered.
    piece.clear();
  };
  for (const char16_t c : text) {
    if (c == u' ' || c == u'\uF020') {
      if (!keepSpaces) piece.push_back(c);
      emit();
      if (keepSpaces) pieces.emplace_back(1, c);
      prevDigit = false;
    } else if (hasDecimalTab && c == u'.') {
      emit();
      pieces.emplace_back(1, c);
      prevDigit = false;
    } else if (hasDecimalTab && prevDigit && !IsDigit(c)) {
      // The first non-digit after a number stands alone, because the decimal pass in Measure looks
      // for it as the first character of a piece.
      emit();
      pieces.emplace_back(1, c);
      prevDigit = false;
    } else if (c == kSoftHyphen) {
      // A line may break after it: it ends its piece.
      piece.push_back(c);
      emit();
      prevDigit = false;
    } else {
      piece.push_back(c);
      prevDigit = IsDigit(c);
    }
  }
  emit();
  return pieces;
}

// Rebuilds the run from smaller text pieces and returns whether a tab still waits for text. The
// caller passes that result into the next run, so a tab at the end of one run marks the first
// piece of the next.
bool TkwparagraphTag::BreakTextRun(bool hasDecimalTab, TkwRun& run, bool tabEncountered, bool keepSpaces) {
  // Taken all at once: removing the first item again and again costs the square of a long run's length.
  std::vector<TkwDocItem*> items(run.GetItems().begin(), run.GetItems().end());
  // From here the pointers in items are looked after by hand: each item is either put back into
  // the run or deleted, exactly once.
  run.Clear();
  auto addPiece = [&run](UnicodeString text, TkwRunProperties* properties, bool tabbed) {
    auto* piece = new TkwTextitem(std::move(text), properties);
    auto tag = std::make_unique<TkwTextItemTag>(piece);
    tag->SetIsTabbed(tabbed);
    piece->SetTag(std::move(tag));
    run.TkwCompositeDocItem::Add(piece);
    return piece;
  };
  for (TkwDocItem* item : items) {
    if (auto* brk = dynamic_cast<TkwBreak*>(item); brk != nullptr && brk->GetBreakType() == TkwBreakType::btTab) {
      // A tab already pending stands as an empty tabbed piece, so that two tabs do not act as one.
      if (tabEncountered) addPiece(UnicodeString(), run.GetFinalRunProperties(), true);
      tabEncountered = true;
      delete brk;
      continue;
    }
    auto* textItem = dynamic_cast<TkwTextitem*>(item);
    if (textItem == nullptr) {
      // Anything but text and tabs keeps its place in the order, and a waiting tab passes over it
      // to the next text.
      run.TkwCompositeDocItem::Add(item);
      continue;
    }
    // Frees the original at the end of this round; its text and properties are still read while
    // the pieces are built.
    std::unique_ptr<TkwTextitem> replaced(textItem);
    const std::vector<UnicodeString> pieces = SplitAsListAndKeep(textItem->GetText(), hasDecimalTab, keepSpaces);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      TkwTextitem* piece = addPiece(pieces[i], textItem->GetRunProperties(), tabEncountered);
      // The tab belongs to the first piece alone. Text that gives no pieces leaves it waiting.
      tabEncountered = false;
      // Only the first and last pieces hold the ends of the original text, so they alone take over
      // its setting for preserved spaces.
      if (i == 0 || i + 1 == pieces.size()) piece->SetPreserveSpaces(textItem->GetPreserveSpaces());
    }
  }
  return tabEncountered;
}

// Meant to run once on a paragraph's items: the tab breaks are deleted on the way, so a second
// pass would build new pieces without their tab marks. FItemsBroken records that it has run.
void TkwparagraphTag::BreakTextRuns() {
  TkwParagraph* paragraph = GetParentPara();
  if (paragraph == nullptr) return;
  const bool hasDecimalTab = HasDecimalTab(*paragraph);
  const TkwParagraphProperties* final = paragraph->GetFinalParagraphProperties();
  // Left-aligned text keeps a space on the end of its word; with other alignments a space is a
  // piece of its own and is measured apart from the words.
  const bool keepSpaces = final != nullptr && final->GetHAlignment() != TkwHAlignment::haLeft;
  bool tabPending = false;
  for (TkwDocItem* item : paragraph->GetItems()) {
    if (auto* field = dynamic_cast<TkwField*>(item)) {
      for (const auto& run : field->GetResult()) tabPending = BreakTextRun(hasDecimalTab, *run, tabPending, keepSpaces);
    } else if (auto* run = dynamic_cast<TkwRun*>(item)) {
      tabPending = BreakTextRun(hasDecimalTab, *run, tabPending, keepSpaces);
    }
  }
  FItemsBroken = true;
  FPlainText = -1;
}

// Tells whether the paragraph holds nothing but unbordered runs of text and breaks; one without
// items counts as plain. FPlainText is negative while the answer is unknown, else 0 or 1. The
// answer is remembered only once the items are broken, and BreakTextRuns and Add reset it.
bool TkwparagraphTag::IsPlainText() {
  if (FItemsBroken && FPlainText >= 0) return FPlainText == 1;
  const auto plainRun = [](const TkwDocItem* item) {
    const auto* run = dynamic_cast<const TkwRun*>(item);
    if (run == nullptr) return false;
    const TkwRunProperties* properties = run->GetFinalRunProperties();
    if (properties != nullptr && properties->GetRunBorder() != nullptr) return false;
    return std::all_of(run->GetItems().begin(), run->GetItems().end(), [](const TkwDocItem* child) {
      return dynamic_cast<const TkwTextitem*>(child) != nullptr || dynamic_cast<const TkwBreak*>(child) != nullptr;
    });
  };
  const TkwParagraph* paragraph = GetParentPara();
  const bool plain =
      paragraph != nullptr && std::all_of(paragraph->GetItems().begin(), paragraph->GetItems().end(), plainRun);
  if (FItemsBroken) FPlainText = plain ? 1 : 0;
  return plain;
}

void TkwparagraphTag::Measure(const TRect& displayRgn, TkwBaseCanvas& canvas) {
  TkwParagraph* paragraph = GetParentPara();
  if (paragraph == nullptr) return;
  for (TkwDocItem* item : paragraph->GetItems()) {
    if (auto* field = dynamic_cast<TkwField*>(item)) {
      for (const auto& run : field->GetResult()) TextRunTagOf(*run).Measure(displayRgn, canvas);
    } else if (auto* run = dynamic_cast<TkwRun*>(item)) {
      TextRunTagOf(*run).Measure(displayRgn, canvas);
    }
  }
  // Second pass, for decimal tabs. It needs the widths from the first one, which has also finished
  // swapping oversized items for their pieces, so the tag pointers gathered here stay valid.
  if (HasDecimalTab(*paragraph)) {
    bool accumulating = false;
    bool digitSeen = false;
    int width = 0;
    std::vector<TkwTextItemTag*> pending;  // from the tab's first piece on
    for (TkwDocItem* item : paragraph->GetItems()) {
      auto* run = dynamic_cast<TkwRun*>(item);
      if (run == nullptr) continue;
      for (TkwDocItem* child : run->GetItems()) {
        auto* piece = dynamic_cast<TkwTextitem*>(child);
        if (piece == nullptr) continue;
        TkwTextItemTag& tag = TextItemTagOf(*piece);
        const UnicodeString& text = piece->GetText();
        // A new tab starts the sum afresh; pieces of an earlier tab that met no stop character
        // keep the space they had.
        if (tag.GetIsTabbed()) {
          accumulating = true;
          width = 0;
          digitSeen = false;
          pending.clear();
        }
        if (!accumulating) continue;
        // The stop is a point, or the first non-digit once a piece has ended in a digit. Leading
        // text such as a currency sign therefore does not stop the sum.
        const bool reached = !text.empty() && (text[0] == u'.' || (digitSeen && !IsDigit(text[0])));
        if (reached) {
          // Each waiting piece gets the width from its own start to the stop character. With "$ "
          // 9 wide and "12" 14 wide before ".", the sum is 23: "$ " gets 23, then "12" gets 14.
          for (TkwTextItemTag* before : pending) {
            before->SetTab_SpaceBeforeDecimal(width);
            width -= before->GetTextItem() != nullptr ? before->GetTextItem()->GetWidth() : 0;
          }
          pending.clear();
          accumulating = false;
          width = 0;
          continue;
        }
        pending.push_back(&tag);
        width += piece->GetWidth();
        tag.SetTabAccumulatedWidth(tag.GetTabAccumulatedWidth() + piece->GetWidth());
        // An empty piece, such as one standing for a doubled tab, leaves the digit state as it
        // was.
        if (!text.empty()) digitSeen = IsDigit(text.back());
      }
    }
  }
  FNeedRecalculation = false;
}

void TkwparagraphTag::Assign(const TkwDocItem& source, TkwDocItem& dest) const {
  TkwDocItem::Assign(source, dest);
  const auto& from = CastItem<TkwparagraphTag>(source);
  auto& to = CastItem<TkwparagraphTag>(dest);
  to.FContainsField = from.FContainsField;
  to.FFeild = from.FFeild;
  to.FIsNumPara = from.FIsNumPara;
  to.FIsNumAdded = from.FIsNumAdded;
  to.FItemsBroken = from.FItemsBroken;
  to.SetMarkForDelete(from.GetMarkForDelete());
  to.FNeedRecalculation = from.FNeedRecalculation;
  to.FHAlignment = from.FHAlignment;
  to.FOverflowedParagraph = from.FOverflowedParagraph;
}

std::unique_ptr<TkwDocItem> TkwparagraphTag::Clone() const {
  // The copy refers to the same paragraph but is not installed as its tag; the caller owns it.
  auto copy = std::make_unique<TkwparagraphTag>(GetParentPara());
  Assign(*this, *copy);
  return copy;
}

// ---------------------------------------------------------------------------------------------------------
// Text item tag

TkwTextItemTag::TkwTextItemTag(TkwTextitem* textItem) { SetAssociatedItem(textItem); }

TkwTextitem* TkwTextItemTag::GetTextItem() const noexcept {
  return dynamic_cast<TkwTextitem*>(GetAssociatedItem());
}

// Stores the rounded size on the item and the exact size in the tag. Caps text is measured in
// capitals, which are kept as the item's actual string, while its own text stays as written.
void TkwTextItemTag::Measure(const TRect& displayRgn, const TkwRunProperties& runProperties,
                             TkwBaseCanvas& canvas, const UnicodeString& accumulatedString, bool tabDecimalChar,
                             int prevCount) {
  TkwTextitem* item = GetTextItem();
  if (item == nullptr) return;
  const UnicodeString shown = DisplayText(item->GetText(), runProperties);
  if (runProperties.GetCaps()) item->SetActualString(shown);
  TkwFont* previous = canvas.GetFont();
  TkwFont font;
  SetMeasureFont(canvas, runProperties, font);
  const UnicodeString measured = WithoutSoftHyphens(shown);
  TSize size = canvas.Measure(measured);
  // Optional hyphens alone are as high as the text around them, and as wide as nothing.
  if (measured.empty() && !shown.empty()) size = TSize{0, canvas.Measure(u"-").cy};
  FExactWidth = canvas.MeasureWidth(measured);
  FExactHeight = canvas.MeasureHeight(measured);
  item->SetWidth(size.cx);
  item->SetHeight(size.cy);
  // Finds the first digit from prevCount on, moves past the digits and measures all before that
  // point: for "ab12.5" and prevCount 0 the index goes to 2, then to 4, and "ab12" is measured.
  if (tabDecimalChar && !accumulatedString.empty()) {
    std::size_t i = static_cast<std::size_t>(std::max(prevCount, 0));
    while (i < accumulatedString.size() && !IsDigit(accumulatedString[i])) ++i;
    if (i + 1 < accumulatedString.size())
      while (i < accumulatedString.size() && IsDigit(accumulatedString[i])) ++i;
    FTab_SpaceBeforeDecimal = canvas.Measure(accumulatedString.substr(0, i)).cx;
  }
  canvas.SetFont(previous);
  FNeedRecalculation = false;
}

// The exact height counts only while it still rounds to the item's height. An exact 12.4 is
// returned for a height of 12; if the item is later set to 20, the result is 20. GetExactWidth
// follows the same rule.
double TkwTextItemTag::GetExactHeight() const noexcept {
  const TkwTextitem* item = GetTextItem();
  if (item == nullptr) return 0;
  const int height = item->GetHeight();
  return FExactHeight >= 0 && std::lround(FExactHeight) == height ? FExactHeight : height;
}

double TkwTextItemTag::GetExactWidth() const noexcept {
  const TkwTextitem* item = GetTextItem();
  if (item == nullptr) return 0;
  const int width = item->GetWidth();
  return FExactWidth >= 0 && std::lround(FExactWidth) == width ? FExactWidth : width;
}

// Makes one box per character, not per UTF-16 unit: a surrogate pair followed by "a" is three
// units but two boxes, so a text index cannot be used on the list directly. The boxes carry sizes
// only and start at (0, 0).
void TkwTextItemTag::MeasureCharBBoxes(TkwBaseCanvas& canvas) {
  FCharBBoxes.clear();
  TkwTextitem* item = GetTextItem();
  if (item == nullptr) return;
  const TkwRunProperties& properties = PropertiesOf(item->GetRunProperties());
  const UnicodeString text = DisplayText(item->GetText(), properties);
  TkwFont* previous = canvas.GetFont();
  TkwFont font;
  SetMeasureFont(canvas, properties, font);
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = CharLength(text, i);
    const TSize size = text[i] == kSoftHyphen ? TSize{0, canvas.Measure(u"-").cy} : canvas.Measure(text.substr(i, n));
    FCharBBoxes.push_back(TRect{0, 0, size.cx + FPixelGapForSuperscriptAndSubscript, size.cy});
    i += n;
  }
  canvas.SetFont(previous);
}

// Cuts the text greedily into pieces no wider than the region, leaving the item itself unchanged.
// With characters 10 wide, a region of 25 and no extra gap, "abcde" becomes "ab", "cd" and "e".
// Empty text gives no pieces.
std::vector<std::unique_ptr<TkwTextitem>> TkwTextItemTag::BreakTextItemsAsPerWindowSize(
    const TRect& displayRgn, TkwRunProperties* runProperties, TkwBaseCanvas& canvas) {
  std::vector<std::unique_ptr<TkwTextitem>> pieces;
  TkwTextitem* item = GetTextItem();
  if (item == nullptr) return pieces;
  const TkwRunProperties& properties = PropertiesOf(runProperties);
  const UnicodeString& text = item->GetText();
  const UnicodeString shown = DisplayText(text, properties);
  const int limit = displayRgn.Right - displayRgn.Left;
  TkwFont* previous = canvas.GetFont();
  TkwFont font;
  SetMeasureFont(canvas, properties, font);
  // Running sums of per-character advances keep the cut linear in the text's length.
  std::size_t start = 0;
  int width = 0;
  int height = 0;
  // Closes the piece from start up to end with the width and height summed so far; the loop resets
  // all three before it goes on.
  auto emit = [&](std::size_t end) {
    auto piece = std::make_unique<TkwTextitem>(text.substr(start, end - start), runProperties);
    piece->SetTag(std::make_unique<TkwTextItemTag>(piece.get()));
    piece->SetWidth(width);
    piece->SetHeight(height);
    if (properties.GetCaps()) piece->SetActualString(shown.substr(start, end - start));
    pieces.push_back(std::move(piece));
  };
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = CharLength(text, i);
    // Capitals can differ in length from the text they come from; then an index into one does not
    // fit the other, and the character is measured as written.
    const TSize size = text[i] == kSoftHyphen
                           ? TSize{0, 0}
                           : canvas.Measure(shown.size() == text.size() ? shown.substr(i, n) : text.substr(i, n));
    // The test on start gives a piece at least one character, even one wider than the region, so
    // no empty pieces arise and the loop moves on.
    if (i > start && width + size.cx + FPixelGapForSuperscriptAndSubscript > limit) {
      emit(i);
      start = i;
      width = 0;
      height = 0;
    }
    width += size.cx;
    height = std::max(height, size.cy);
    i += n;
  }
  if (start < text.size()) emit(text.size());
  canvas.SetFont(previous);
  return pieces;
}

void TkwTextItemTag::Assign(const TkwDocItem& source, TkwDocItem& dest) const {
  TkwDocItem::Assign(source, dest);
  const auto& from = CastItem<TkwTextItemTag>(source);
  auto& to = CastItem<TkwTextItemTag>(dest);
  to.FTab_SpaceBeforeDecimal = from.FTab_SpaceBeforeDecimal;
  to.FTabAccumulatedWidth = from.FTabAccumulatedWidth;
  to.FCharBBoxes = from.FCharBBoxes;
  to.FIsTabbed = from.FIsTabbed;
  to.FExactWidth = from.FExactWidth;
}

std::unique_ptr<TkwDocItem> TkwTextItemTag::Clone() const {
  auto copy = std::make_unique<TkwTextItemTag>(GetTextItem());
  Assign(*this, *copy);
  return copy;
}

// ---------------------------------------------------------------------------------------------------------
// Run tag

TkwTextRunTag::TkwTextRunTag(TkwRun* textRun) { SetAssociatedItem(textRun); }

TkwRun* TkwTextRunTag::GetTextRun() const noexcept { return dynamic_cast<TkwRun*>(GetAssociatedItem()); }

// Measures the run's text items and refills the run in the same order, with an oversized item
// replaced by its pieces. A region of zero width ends in pieces of single characters.
void TkwTextRunTag::Measure(const TRect& displayRgn, TkwBaseCanvas& canvas, const UnicodeString& accumulatedString,
                            bool tabDecimalChar, int prevCount) {
  TkwRun* run = GetTextRun();
  if (run == nullptr) return;
  const TkwRunProperties& properties = PropertiesOf(run->GetFinalRunProperties());
  const int regionWidth = displayRgn.Right - displayRgn.Left;
  std::vector<TkwDocItem*> items(run->GetItems().begin(), run->GetItems().end());
  run->Clear();
  for (TkwDocItem* item : items) {
    auto* textItem = dynamic_cast<TkwTextitem*>(item);
    if (textItem == nullptr) {
      run->TkwCompositeDocItem::Add(item);
      continue;
    }
    TextItemTagOf(*textItem).Measure(displayRgn, properties, canvas, accumulatedString, tabDecimalChar, prevCount);
    // An item exactly as wide as the region still fits whole.
    if (textItem->GetWidth() <= regionWidth) {
      run->TkwCompositeDocItem::Add(textItem);
      // Widths add up while the height follows the tallest: items of 30 x 12 and 20 x 15 add 50 to
      // the width and raise a lower height to 15.
      run->SetWidth(run->GetWidth() + textItem->GetWidth());
      run->SetHeight(std::max(run->GetHeight(), textItem->GetHeight()));
      continue;
    }
    // The tag that does the cutting belongs to this item, so the item has to live until the pieces
    // are made.
    std::unique_ptr<TkwTextitem> oversized(textItem);
    auto pieces = TextItemTagOf(*textItem).BreakTextItemsAsPerWindowSize(displayRgn, run->GetFinalRunProperties(),
                                                                         canvas);
    for (auto& piece : pieces) {
      run->SetWidth(run->GetWidth() + piece->GetWidth());
      run->SetHeight(std::max(run->GetHeight(), piece->GetHeight()));
      run->TkwCompositeDocItem::Add(piece.release());
    }
  }
}

// ---------------------------------------------------------------------------------------------------------
// Table tag

TkwTableTag::TkwTableTag(TkwDocItem* table) { SetAssociatedItem(table); }

void TkwTableTag::Assign(const TkwDocItem& source, TkwDocItem& dest) const {
  TkwDocItem::Assign(source, dest);
  const auto& from = CastItem<TkwTableTag>(source);
  auto& to = CastItem<TkwTableTag>(dest);
  to.FProcessed = from.FProcessed;
  to.FRenderHeaderRows = from.FRenderHeaderRows;
  to.FHeaderRowIndices = from.FHeaderRowIndices;
}

std::unique_ptr<TkwDocItem> TkwTableTag::Clone() const {
  // The copy keeps pointing at the same table; only the layout state is duplicated.
  auto copy = std::make_unique<TkwTableTag>(GetAssociatedItem());
  Assign(*this, *copy);
  return copy;
}

// ---------------------------------------------------------------------------------------------------------
// Header and footer tag

void TkwHeaderFooterElementTag::AddPageField(TkwPageField* field) {
  // The list is made with the first field, so a null list means that none was added. It holds bare
  // pointers and does not delete the fields.
  if (!FPageFieldList) FPageFieldList = std::make_unique<std::vector<TkwPageField*>>();
  FPageFieldList->push_back(field);
}

void TkwHeaderFooterElementTag::Assign(const TkwDocItem& source, TkwDocItem& dest) const {
  TkwDocItem::Assign(source, dest);
  const auto& from = CastItem<TkwHeaderFooterElementTag>(source);
  auto& to = CastItem<TkwHeaderFooterElementTag>(dest);
  // The copy gets a list of its own that points at the same fields. A source without a list leaves
  // the one in dest alone.
  if (from.FPageFieldList) to.FPageFieldList = std::make_unique<std::vector<TkwPageField*>>(*from.FPageFieldList);
}

std::unique_ptr<TkwDocItem> TkwHeaderFooterElementTag::Clone() const {
  auto copy = std::make_unique<TkwHeaderFooterElementTag>();
  Assign(*this, *copy);
  return copy;
}

}  // namespace kw
