/*
 * Works out final formatting by laying property sets over one another, weakest first; a layer
 * overwrites just what it states. ApplyStyleHierarchy is the entry for a paragraph:
 * ApplyParagraphLayers stacks defaults, table style, paragraph style, numbering and direct
 * formatting, then ResolveRuns gives the runs their own final properties. ConstructStyles and
 * ConstructTableStyle flatten a based-on chain once and cache the result on the registered style.
 * List counters live in FStateManager and carry over from paragraph to paragraph, so paragraphs
 * must be resolved in document order for their labels to count up correctly.
 */
#include "kwWordDOMStyleResolver.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <set>
#include <vector>

#include "Exceptions.h"
#include "Numbers.h"
#include "kwWordDOMFields.h"
#include "kwWordDOMLayoutTags.h"
#include "kwWordDOMMediator.h"
#include "kwWordDOMParagraphs.h"
#include "kwWordDOMStyles.h"

namespace kw {
namespace {

// A margin side of this value is not stated.
constexpr int kNoMargin = INT_MIN;
// Size of a run whose layers never state one, in points.
constexpr int kDefaultFontSize = 10;
// This key carries no size, unlike the other keys PooledFont builds, so fonts without a name share
// a single pool entry whatever their size.
constexpr const char16_t* kDefaultFontKey = u"defaultFont";
constexpr const char16_t* kDefaultFontName = u"Times New Roman";

bool Marked(const TkwExplicitlySetValues& marks, std::uint8_t element) { return marks.Contains(element); }

// marks with element added.
template <typename TMarks>
TMarks With(TMarks marks, std::uint8_t element) {
  marks.Include(element);
  return marks;
}

// The mark set is read, extended as a copy and written back, so marks set by earlier layers stay.
void Mark(TkwRunProperties& properties, std::uint8_t element) {
  properties.SetExplicitlySetVal(With(properties.GetExplicitlySetVal(), element));
}

void MarkPara(TkwParagraphProperties& properties, std::uint8_t element) {
  properties.SetExplicitlySetParaProperties(With(properties.GetExplicitlySetParaProperties(), element));
}

// The toggle of style, copied on or off where from marks it; to gets the mark.
void CopyToggle(const TkwRunProperties& from, TkwRunProperties& to, TkwFontStyle style, std::uint8_t element) {
  // Without the mark the layer says nothing about the toggle, and the target keeps what a lower
  // layer gave it. With the mark, a missing style means switched off: a marked, non-bold layer
  // over a bold one gives non-bold.
  if (!Marked(from.GetExplicitlySetVal(), element)) return;
  TkwFontStyles styles = to.GetFontStyle();
  if (from.GetFontStyle().Contains(style))
    styles.Include(style);
  else
    styles.Exclude(style);
  to.SetFontStyle(styles);
  // The mark travels with the value because the result can itself become a layer: a constructed
  // style is later laid over a paragraph, and its toggles would be ignored there without their
  // marks.
  Mark(to, element);
}

// A clear stop removes the stops at its position; any other stop takes the place of those.
void OverlayTabs(const TkwTabList& from, TkwTabList& to) {
  // With stops at 720 and 1440 below, a layer that clears 720 and sets 2160 leaves 1440 and 2160.
  // New stops go to the end, so the list is not kept in order of position. The two lists must be
  // different objects, since one is changed while the other is walked.
  for (const TkwTab& tab : from) {
    std::erase_if(to, [&tab](const TkwTab& stop) { return stop.GetPosition() == tab.GetPosition(); });
    if (tab.GetTabStopValue() != TkwTabStopValue::tsvClear) to.push_back(tab);
  }
}

// Sides are independent, so a layer may state the left margin alone. Zero is a stated value here
// and does replace what lies below; only kNoMargin leaves a side as it was.
void OverlayMargins(const TkwMargin& from, TkwMargin& to) {
  if (from.GetLeft() != kNoMargin) to.SetLeft(from.GetLeft());
  if (from.GetTop() != kNoMargin) to.SetTop(from.GetTop());
  if (from.GetRight() != kNoMargin) to.SetRight(from.GetRight());
  if (from.GetBottom() != kNoMargin) to.SetBottom(from.GetBottom());
}

void OverlayRegions(const TkwTableLook& from, TkwTableLook& to) {
  // Entries holding false are copied as well, which lets a table's look switch off a region that
  // its style switched on.
  for (const auto& [region, value] : from) to[region] = value;
}

// Each side the layer states takes the place of the same side below it; the other sides stay.
void OverlayParaBorder(const TkwParaBorder* from, TkwParagraphProperties& to) {
  if (from == nullptr) return;
  // The border holder is made only once a layer brings a border, so a paragraph without one keeps
  // a null pointer. Sides are cloned because the layer, often a shared style, keeps its own.
  if (to.GetParaBorder() == nullptr) to.SetParaBorder(std::make_unique<TkwParaBorder>());
  TkwParaBorder& target = *to.GetParaBorder();
  if (const TkwBorder* side = from->GetTop()) target.SetTop(side->Clone());
  if (const TkwBorder* side = from->GetLeft()) target.SetLeft(side->Clone());
  if (const TkwBorder* side = from->GetBottom()) target.SetBottom(side->Clone());
  if (const TkwBorder* side = from->GetRight()) target.SetRight(side->Clone());
  if (const TkwBorder* side = from->GetBar()) target.SetBar(side->Clone());
  if (const TkwBorder* side = from->GetBetween()) target.SetBetween(side->Clone());
}

template <typename TProperties>
void OverlayBorders(const TProperties& from, TProperties& to) {
  // An entry without a border object is passed over and leaves the lower layer's border on that
  // side in place.
  for (const auto& [side, border] : from.GetBorders())
    if (border) to.SetBorder(side, border->Clone());
}

// Every text item of the run refers to the run's final properties.
void PointTextItemsToFinal(const TkwRun& run) {
  // The items receive the pointer the run returns at this moment. The call therefore has to follow
  // every SetFinalRunProperties, or the items would go on referring to the earlier properties.
  for (TkwDocItem* item : run.GetItems())
    if (auto* text = dynamic_cast<TkwTextitem*>(item)) text->SetRunProperties(run.GetFinalRunProperties());
}

// Visits the paragraph's direct runs and the result runs of its fields, in order; other children
// are passed over. The start index counts children, not runs, so a field counts as one however
// many runs its result has.
template <typename Visit>
void ForEachRun(const TkwParagraph& para, int first, Visit&& visit) {
  for (int index = first; index < para.GetCount(); ++index) {
    TkwDocItem* item = para.GetItem(index);
    if (auto* run = dynamic_cast<TkwRun*>(item)) {
      visit(*run);
    } else if (auto* field = dynamic_cast<TkwField*>(item)) {
      for (const auto& resultRun : field->GetResult()) visit(*resultRun);
    }
  }
}

// The first child is the list label the numbering added; it keeps its own formatting.
int FirstResolvedChild(const TkwParagraph& para) {
  // The answer depends on the tag that ApplyNumbering and AddLabelRun fill in, so it is right only
  // after numbering has been applied. A paragraph without such a tag starts at child 0.
  const auto* tag = dynamic_cast<const TkwparagraphTag*>(para.GetTag());
  return tag != nullptr && tag->GetIsNumParagraph() && tag->GetIsNumRunAdded() ? 1 : 0;
}

// The ranges take in Unicode blocks such as Hebrew, Arabic, the Indic scripts, Thai, Myanmar and
// Khmer, along with Hebrew and Arabic presentation forms. The test sees one UTF-16 unit at a time,
// so a character stored as a surrogate pair does not match.
bool IsComplexScriptCharacter(char16_t c) noexcept {
  return (c >= 0x0590 && c <= 0x08FF) || (c >= 0x0900 && c <= 0x0FFF) || (c >= 0x1000 && c <= 0x109F) ||
         (c >= 0x1780 && c <= 0x17FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFC);
}

// The text of the run's text items, one after another.
UnicodeString RunText(const TkwRun& run) {
  UnicodeString text;
  for (TkwDocItem* item : run.GetItems())
    if (const auto* textItem = dynamic_cast<const TkwTextitem*>(item)) text += textItem->GetText();
  return text;
}

// A font object for the final run properties, its name shared through the pool by name and size; complex:
// the run is set in its complex-script font.
std::unique_ptr<TkwFont> PooledFont(const TkwRunProperties& properties, bool complex, TkwFontNamePool& pool) {
  auto font = std::make_unique<TkwFont>();
  font->Name = properties.GetFontName();
  font->Size = properties.GetFontSize();
  font->Style = properties.GetFontStyle();
  // This has to come before the key is built, because it may change both the name and the size
  // that the key is made of.
  if (complex) ApplyComplexScriptFont(properties, *font);
  const UnicodeString& name = font->Name;
  // The key joins name and size: Arial at 12 gives "Arial12", with "Arial" as the stored value.
  // The name is a reference into the font, so it must be read for the key and the entry before
  // font->Name is assigned below.
  const UnicodeString key =
      name.empty() ? UnicodeString(kDefaultFontKey) : name + UTF8ToUnicode(IntToStr(font->Size));
  // An entry already in the pool is left alone and its stored name is used; the new name is stored
  // only for a key met for the first time.
  const auto [entry, added] = pool.try_emplace(key, name.empty() ? UnicodeString(kDefaultFontName) : name);
  font->Name = entry->second;
  return font;
}

// Belongs after the last overlay. UpdateParaProp takes kUnset for silence and zero for a stated
// value, so properties that went through here would, used as a layer, wipe out indents and spacing
// below them.
void ZeroUnset(TkwParagraphProperties& p) {
  if (p.GetHanging() == kUnset) p.SetHanging(0);
  if (p.GetLeftIndent() == kUnset) p.SetLeftIndent(0);
  if (p.GetSpaceAfter() == kUnset) p.SetSpaceAfter(0);
  if (p.GetSpaceBefore() == kUnset) p.SetSpaceBefore(0);
  if (p.GetRightIndent() == kUnset) p.SetRightIndent(0);
  if (p.GetFirstLineIndent() == kUnset) p.SetFirstLineIndent(0);
  if (p.GetLineSpacing() == kUnset) p.SetLineSpacing(0);
}

// A null style gives null properties, and the overlay methods ignore a null layer. Callers can
// thus pass the result straight on, and a missing style simply adds nothing.
TkwRunProperties* RunPropertiesOf(const TkwStyle* style) { return style ? style->GetRunProperties() : nullptr; }
TkwParagraphProperties* ParagraphPropertiesOf(const TkwStyle* style) {
  return style ? style->GetParagraphProperties() : nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// List numbering helpers

constexpr int kNoList = -1;

// value + 1, staying at INT_MAX.
int Succ(int value) noexcept { return value == INT_MAX ? value : value + 1; }

// Null stands both for an unknown id and for an entry that holds no number, so callers need a
// single check.
const TkwNumber* FindNumber(const TkwNumberDictionary& numbers, int id) {
  const auto it = numbers.find(id);
  return it == numbers.end() ? nullptr : it->second.get();
}

// The first level, in index order, tied to paragraph style styleID.
std::optional<int> LevelOfStyle(const TkwNumber& number, const UnicodeString& styleID) {
  for (const auto& [index, level] : number.GetNumberingLevels())
    if (level && level->GetStyleID() == styleID) return index;
  return std::nullopt;
}

// Accepts the ASCII digits only, which is what the arithmetic with u'0' in GetPlaceHolderText
// relies on.
bool IsDigit(char16_t c) noexcept { return c >= u'0' && c <= u'9'; }

// The label: placeholder with its "%s" replaced by label. A placeholder that refers to its own level more
// than once gives no label.
UnicodeString FormatLabel(const UnicodeString& placeholder, const UnicodeString& label) {
  // The placeholder "3.%s." with the label "4" gives "3.4.", while "%s-%s" gives an empty text.
  // The placeholder comes from GetPlaceHolderText, which has already put in the numbers of the
  // outer levels.
  UnicodeString text;
  bool substituted = false;
  for (std::size_t i = 0; i < placeholder.size(); ++i) {
    // The length is checked before the next character is read, so a percent sign at the very end
    // is copied as plain text.
    if (placeholder[i] == u'%' && i + 1 < placeholder.size() && placeholder[i + 1] == u's') {
      if (substituted) return {};
      substituted = true;
      text += label;
      ++i;
    } else {
      text += placeholder[i];
    }
  }
  return text;
}

}  // namespace

TkwStylePropertyUpdater::~TkwStylePropertyUpdater() = default;

// ---------------------------------------------------------------------------------------------------------
// Overlays

void TkwStylePropertyUpdater::UpdateParaProp(TkwParagraphProperties* a, const TkwParagraphProperties* f) const {
  // Lays f over a, and a null on either side makes the call do nothing. Each property has its own
  // way of being silent: a missing mark, kUnset, -1, a Stated flag that is off, or an empty list.
  if (a == nullptr || f == nullptr) return;
  // Every alignment is a value a layer may really mean, so the mark and not the value decides
  // whether it is copied.
  if (f->GetExplicitlySetParaProperties().Contains(kExplicitParaAlignment)) a->SetHAlignment(f->GetHAlignment());
  if (f->GetSpaceAfter() != kUnset) a->SetSpaceAfterExact(f->GetSpaceAfterExact());
  if (f->GetSpaceBefore() != kUnset) a->SetSpaceBeforeExact(f->GetSpaceBeforeExact());
  if (f->GetLineSpacing() != kUnset) a->SetLineSpacing(f->GetLineSpacing());
  if (f->GetLineSpacingRule() != TkwSpacingRule::srAuto) a->SetLineSpacingRule(f->GetLineSpacingRule());
  if (f->GetFirstLineIndent() != kUnset) a->SetFirstLineIndent(f->GetFirstLineIndent());
  if (f->GetLeftIndent() != kUnset) a->SetLeftIndent(f->GetLeftIndent());
  if (f->GetRightIndent() != kUnset) a->SetRightIndent(f->GetRightIndent());
  if (f->GetHanging() != kUnset) a->SetHanging(f->GetHanging());
  // Level and list id are copied separately, so a layer may change the level and keep the list
  // named below it. Both are marked on the target, as -1 is the only other sign that they are
  // absent.
  if (f->GetNumberLevel() != -1) {
    a->SetNumberLevel(f->GetNumberLevel());
    MarkPara(*a, kExplicitParaLevel);
  }
  if (f->GetNumberID() != -1) {
    a->SetNumberID(f->GetNumberID());
    MarkPara(*a, kExplicitParaNumId);
  }
  // For these switches the Stated flag decides, not the value, so a layer that states false turns
  // off what a lower layer turned on.
  if (f->GetContextualSpaceStated()) a->SetContextualSpace(f->GetContextualSpace());
  if (f->GetPageBreakBeforeStated()) a->SetPageBreakBefore(f->GetPageBreakBefore());
  if (f->GetKeepLinesTogetherInSamePageStated())
    a->SetKeepLinesTogetherInSamePage(f->GetKeepLinesTogetherInSamePage());
  if (f->GetWidowControlStated()) a->SetWidowControl(f->GetWidowControl());
  if (f->GetRightToLeftStated()) a->SetRightToLeft(f->GetRightToLeft());
  // Stated shading without a colour passes an empty optional, so a layer can take away shading
  // from below; unstated shading leaves it alone.
  if (f->GetShadingStated())
    a->SetShading(f->GetHasShading() ? std::optional(f->GetShadingColor()) : std::nullopt);
  OverlayParaBorder(f->GetParaBorder(), *a);
  OverlayTabs(f->GetTabs(), a->GetTabs());
}

// The run counterpart of UpdateParaProp, with the same null rule. Font names count as silent when
// empty, the two spacing values when zero, and colour, size and the four toggles when they carry
// no mark.
void TkwStylePropertyUpdater::UpdateRunProp(TkwRunProperties* a, const TkwRunProperties* f) const {
  if (a == nullptr || f == nullptr) return;
  if (f->GetTextAlignmentStated()) a->SetTextAlignment(f->GetTextAlignment());
  // The colour and its automatic flag move together; copying one without the other could pair a
  // stated colour with the flag of a lower layer.
  if (Marked(f->GetExplicitlySetVal(), kExplicitColor)) {
    a->GetBrush().Color = f->GetBrush().Color;
    a->SetAutoColor(f->GetAutoColor());
    Mark(*a, kExplicitColor);
  }
  if (!f->GetFontName().empty()) a->SetFontName(f->GetFontName());
  if (!f->GetCS().empty()) a->SetCS(f->GetCS());
  if (!f->GetEastAsia().empty()) a->SetEastAsia(f->GetEastAsia());
  if (!f->GetANSI().empty()) a->SetANSI(f->GetANSI());
  if (!f->GetASCII().empty()) a->SetASCII(f->GetASCII());
  // Size goes by its mark. If no layer sets one, the size can still be kUnset at the end, and the
  // callers that build fonts then put in kDefaultFontSize.
  if (Marked(f->GetExplicitlySetVal(), kExplicitFontSize)) {
    a->SetFontSize(f->GetFontSize());
    Mark(*a, kExplicitFontSize);
  }
  if (f->GetInterCharSpace() != 0) a->SetInterCharSpace(f->GetInterCharSpace());
  CopyToggle(*f, *a, TkwFontStyle::fsBold, kExplicitBold);
  if (f->GetHiddenStated()) a->SetHidden(f->GetHidden());
  if (f->GetIsHighLightColor()) a->SetHighLightColor(f->GetHighLightColor());
  if (f->GetShadingStated())
    a->SetShading(f->GetHasShading() ? std::optional(f->GetShadingColor()) : std::nullopt);
  CopyToggle(*f, *a, TkwFontStyle::fsItalic, kExplicitItalic);
  CopyToggle(*f, *a, TkwFontStyle::fsStrikeOut, kExplicitStrikeOut);
  CopyToggle(*f, *a, TkwFontStyle::fsUnderline, kExplicitUnderline);
  if (f->GetWordSpace() != 0) a->SetWordSpace(f->GetWordSpace());
  if (f->GetCapsStated()) a->SetCaps(f->GetCaps());
  if (f->GetRightToLeftStated()) a->SetRightToLeft(f->GetRightToLeft());
  // Complex-script size, bold and italic are carried beside the plain ones and do not touch them
  // here. ApplyComplexScriptFont brings them into play once the run's text is known to need them.
  if (f->GetComplexFontSize() != kUnset) a->SetComplexFontSize(f->GetComplexFontSize());
  if (f->GetComplexBoldStated()) a->SetComplexBold(f->GetComplexBold());
  if (f->GetComplexItalicStated()) a->SetComplexItalic(f->GetComplexItalic());
}

// Table properties have few Stated flags, so for many of them the default value stands for
// silence: left alignment, zero width, zero indent and an empty caption leave the lower layer's
// value in place.
void TkwStylePropertyUpdater::UpdateTableProp(TkwTableProperties* a, const TkwTableProperties* f) const {
  if (a == nullptr || f == nullptr) return;
  OverlayBorders(*f, *a);
  if (f->GetShadeApplied()) a->SetFillColor(f->GetFillColor());
  OverlayMargins(f->GetMargins(), a->GetMargins());
  if (!f->GetStyleID().empty()) a->SetStyleID(f->GetStyleID());
  OverlayRegions(f->GetLook(), a->GetLook());
  if (!f->GetTableCaption().empty()) a->SetTableCaption(f->GetTableCaption());
  if (f->GetTableAlignment() != TkwHAlignment::haLeft) a->SetTableAlignment(f->GetTableAlignment());
  // The width means nothing without its type, so both come from the same layer.
  if (f->GetTableWidth() != 0) {
    a->SetTableWidth(f->GetTableWidth());
    a->SetWidthType(f->GetWidthType());
  }
  if (f->GetIndent() != 0) a->SetIndent(f->GetIndent());
  // This flag can only be switched on by a layer; false is indistinguishable from not stated.
  if (f->GetRightToLeft()) a->SetRightToLeft(true);
  // Anchors and positions are taken only from a layer that makes the table float, and then as one
  // set, zeros included, so that no coordinate of a lower layer is mixed in.
  if (f->GetIsFloatingTable()) {
    a->SetIsFloatingTable(true);
    a->SetHorizontalAnchor(f->GetHorizontalAnchor());
    a->SetVerticalAnchor(f->GetVerticalAnchor());
    a->SetXPos(f->GetXPos());
    a->SetYPos(f->GetYPos());
  }
}

// Works like UpdateTableProp: defaults count as silence and flags are only ever switched on.
// Height and cell spacing each bring their rule along, since the rule says how to read the number.
void TkwStylePropertyUpdater::UpdateTableRowProp(TkwTableRowProperties* a, const TkwTableRowProperties* f) const {
  if (a == nullptr || f == nullptr) return;
  if (f->GetHeight() > 0) {
    a->SetHeight(f->GetHeight());
    a->SetHeightSpacingRule(f->GetHeightSpacingRule());
  }
  if (f->GetCantSplit()) a->SetCantSplit(true);
  if (f->GetGridBefore() > 0) a->SetGridBefore(f->GetGridBefore());
  if (f->GetGridAfter() > 0) a->SetGridAfter(f->GetGridAfter());
  if (f->GetTableRowAlignment() != TkwHAlignment::haLeft) a->SetTableRowAlignment(f->GetTableRowAlignment());
  if (f->GetCellSpacing() > 0) {
    a->SetCellSpacing(f->GetCellSpacing());
    a->SetCellSpacingRule(f->GetCellSpacingRule());
  }
  if (f->GetIsHeader()) a->SetIsHeader(true);
  OverlayRegions(f->GetCnfStyles(), a->GetCnfStyles());
}

// A span of 1, top alignment, left-to-right text and no merge are the silent values here. The
// width is copied together with its type.
void TkwStylePropertyUpdater::UpdateTableCellProp(TkwTableCellProperties* a, const TkwTableCellProperties* f) const {
  if (a == nullptr || f == nullptr) return;
  if (f->GetWidth() != 0) {
    a->SetWidth(f->GetWidth());
    a->SetWidthType(f->GetWidthType());
  }
  if (f->GetTextDirection() != TkwTextDirection::tdLeftToRight) a->SetTextDirection(f->GetTextDirection());
  if (f->GetCellVerticalAlignment() != TkwVAlignment::vaTop) a->SetCellVerticalAlignment(f->GetCellVerticalAlignment());
  if (f->GetVMergeCells() != TkwMergeCellsOption::mcoNone) a->SetVMergeCells(f->GetVMergeCells());
  if (f->GetGridSpan() != 1) a->SetGridSpan(f->GetGridSpan());
  if (f->GetFitWidth()) a->SetFitWidth(true);
  if (f->GetNowrap()) a->SetNowrap(true);
  OverlayRegions(f->GetCnfStyles(), a->GetCnfStyles());
  if (f->GetShadeApplied()) a->SetFillColor(f->GetFillColor());
  // Cell margins are optional. The target gets an object of its own only when a layer brings
  // margins, and then takes over just the sides that are stated.
  if (const TkwMargin* margins = f->GetCellMargins()) {
    if (a->GetCellMargins() == nullptr) a->SetCellMargins(std::make_unique<TkwMargin>());
    OverlayMargins(*margins, *a->GetCellMargins());
  }
  OverlayBorders(*f, *a);
}

// Missing parts of the target are created on demand, because the overlay methods ignore a null
// target and the layer's values would be dropped.
void TkwStylePropertyUpdater::UpdateTableStyle(TkwTableStyle* a, const TkwTableStyle* f) const {
  if (a == nullptr || f == nullptr) return;
  if (const TkwTableProperties* from = f->GetTableProperties()) {
    if (a->GetTableProperties() == nullptr) a->SetTableProperties(std::make_unique<TkwTableProperties>());
    UpdateTableProp(a->GetTableProperties(), from);
  }
  if (const TkwTableRowProperties* from = f->GetTableRowProperties()) {
    if (a->GetTableRowProperties() == nullptr) a->SetTableRowProperties(std::make_unique<TkwTableRowProperties>());
    UpdateTableRowProp(a->GetTableRowProperties(), from);
  }
  if (const TkwTableCellProperties* from = f->GetTableCellProperties()) {
    if (a->GetTableCellProperties() == nullptr) a->SetTableCellProperties(std::make_unique<TkwTableCellProperties>());
    UpdateTableCellProp(a->GetTableCellProperties(), from);
  }
  if (const TkwConditionalStyles* from = f->GetConditionalStyles()) {
    if (a->GetConditionalStyles() == nullptr) a->SetConditionalStyles(std::make_unique<TkwConditionalStyles>());
    // Regions are replaced whole, not merged: if a style and its base both define the same region,
    // only the derived style's definition remains. The clone gives the target its own copy, apart
    // from the registered style.
    for (const auto& [region, style] : *from)
      if (style) (*a->GetConditionalStyles())[region] = style->Clone();
  }
}

// ---------------------------------------------------------------------------------------------------------
// Styles

void TkwStylePropertyUpdater::CopyStyleProp(TkwStyle* style, const TkwStyle* fromStyle) const {
  // Paragraph and run properties are not created here. A target that lacks them skips that part,
  // so the construct methods allocate them beforehand.
  if (style == nullptr || fromStyle == nullptr) return;
  UpdateParaProp(style->GetParagraphProperties(), fromStyle->GetParagraphProperties());
  UpdateRunProp(style->GetRunProperties(), fromStyle->GetRunProperties());
  // For a style that is not a table style the cast gives null and UpdateTableStyle returns at
  // once, so one method serves both kinds.
  UpdateTableStyle(dynamic_cast<TkwTableStyle*>(style), dynamic_cast<const TkwTableStyle*>(fromStyle));
}

// Lays basedOnStyle and all its ancestors over the target, the most distant ancestor first. If C
// is based on B and B on A, the chain is collected as C, B, A and applied as A, B, C, so the
// values nearest to C win.
void TkwStylePropertyUpdater::UpdateStyles(TkwStyle* style, const TkwStyle* basedOnStyle) const {
  if (style == nullptr) return;
  // Walked iteratively: a chain may be long, and one that loops ends at the first style met again.
  std::vector<const TkwStyle*> chain;
  // A style already in the set makes the insert fail and ends the walk, so each style of a loop is
  // applied once.
  std::set<const TkwStyle*> visited;
  for (const TkwStyle* link = basedOnStyle; link != nullptr && visited.insert(link).second;) {
    chain.push_back(link);
    link = link->GetBasedOn().empty() ? nullptr : FWordStyles.GetStyle(link->GetBasedOn());
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) CopyStyleProp(style, *it);
}

// Returns the style flattened with its ancestors, or null if it cannot be found. The name is
// looked up only when no id is given; the id is taken by value so that it can be filled in from
// there.
TkwStyle* TkwStylePropertyUpdater::ConstructStyles(UnicodeString styleID, const UnicodeString& styleName) {
  if (styleID.empty()) {
    const auto& names = FWordStyles.GetPrimaryStyleNameToIDMapping();
    if (const auto it = names.find(styleName); it != names.end()) styleID = it->second;
  }
  if (styleID.empty()) return nullptr;
  TkwStyle* base = FWordStyles.GetStyle(styleID);
  if (base == nullptr) return nullptr;
  // The result is built on the first request and owned by the registered style, so callers must
  // not delete it. Changes made to the style or its ancestors after that are not seen, because the
  // stored result is returned.
  if (base->GetConstructedStyle() == nullptr) {
    auto constructed = std::make_unique<TkwStyle>(styleID);
    // Both property objects must exist before the overlay, as a null target is ignored and the
    // constructed style would stay empty.
    constructed->SetParagraphProperties(std::make_unique<TkwParagraphProperties>());
    constructed->SetRunProperties(std::make_unique<TkwRunProperties>());
    // The registered style itself is passed as the based-on style, which makes it the last and
    // strongest layer of its own chain.
    UpdateStyles(constructed.get(), base);
    base->SetConstructedStyle(std::move(constructed));
  }
  return base->GetConstructedStyle();
}

// Differs from ConstructStyles in building a TkwTableStyle, so that the table part of each
// ancestor is collected too, and in accepting an id only. Null means that the id is empty, unknown
// or not that of a table style.
TkwTableStyle* TkwStylePropertyUpdater::ConstructTableStyle(const UnicodeString& styleID) {
  if (styleID.empty()) return nullptr;
  auto* base = dynamic_cast<TkwTableStyle*>(FWordStyles.GetStyle(styleID));
  if (base == nullptr) return nullptr;
  if (base->GetConstructedStyle() == nullptr) {
    auto constructed = std::make_unique<TkwTableStyle>(styleID);
    constructed->SetParagraphProperties(std::make_unique<TkwParagraphProperties>());
    constructed->SetRunProperties(std::make_unique<TkwRunProperties>());
    constructed->SetTableProperties(std::make_unique<TkwTableProperties>());
    UpdateStyles(constructed.get(), base);
    base->SetConstructedStyle(std::move(constructed));
  }
  return dynamic_cast<TkwTableStyle*>(base->GetConstructedStyle());
}

// ---------------------------------------------------------------------------------------------------------
// Paragraphs and runs

// ---------------------------------------------------------------------------------------------------------
// List numbering

TkwNumberLevel* TkwStylePropertyUpdater::GetNumberLevel(const TkwNumber& number, int level,
                                                        const TkwDocumentMediator& mediator) const {
  // Looks for the level in the list itself, then in its abstract definition, and then moves on to
  // the list named by the abstract's linked style and starts over. The set of lists already seen
  // ends the search when links lead back to one of them.
  std::set<const TkwNumber*> visited;
  for (const TkwNumber* list = &number; list != nullptr && visited.insert(list).second;) {
    // The list's own level comes first, so it can override the shared definition for this one
    // list.
    if (TkwNumberLevel* own = list->GetNumberingLevel(level)) return own;
    const TkwNumber* abstract = FindNumber(mediator.GetAbstractNumbers(), list->GetDependentID());
    if (abstract == nullptr) return nullptr;
    if (TkwNumberLevel* shared = abstract->GetNumberingLevel(level)) return shared;
    // The linked style's number is a concrete list id, which is why the walk continues among the
    // concrete numbers.
    const TkwParagraphProperties* linked = ParagraphPropertiesOf(abstract->GetLinkedStyle());
    if (linked == nullptr || linked->GetNumberID() == kNoList) return nullptr;
    list = FindNumber(mediator.GetConcreteNumbers(), linked->GetNumberID());
  }
  return nullptr;
}

// Turns a level text into a placeholder. References in the text count from 1, levels from 0: for
// "%1.%2." at level 1, with level 0 standing at 3, the result is "3.%s.". The own level is left as
// "%s" because FormatLabel fills it in once the value is known.
UnicodeString TkwStylePropertyUpdater::GetPlaceHolderText(const UnicodeString& txt, int numID, int numLvl,
                                                          const TkwNumber& number,
                                                          const TkwDocumentMediator& mediator) const {
  constexpr long long kReferenceLimit = 1LL << 40;  // keeps a long run of digits from overflowing
  UnicodeString text;
  std::size_t i = 0;
  while (i < txt.size()) {
    const char16_t c = txt[i++];
    if (c != u'%') {
      text += c;
      continue;
    }
    // A percent sign at the end of the text is dropped, and so is one followed by a character that
    // is no digit, together with that character.
    if (i >= txt.size()) break;
    if (!IsDigit(txt[i])) {
      ++i;
      continue;
    }
    long long reference = 0;
    // All digits of the reference are consumed even after the value has stopped growing at the
    // limit, so the surplus does not end up in the label.
    for (; i < txt.size() && IsDigit(txt[i]); ++i)
      if (reference < kReferenceLimit) reference = reference * 10 + (txt[i] - u'0');
    // "%0" gives -1 here. Like a reference to a deeper level, it fits neither branch below and
    // adds nothing.
    const long long referred = reference - 1;
    if (referred == numLvl) {
      text += u"%s";
    } else if (referred >= 0 && referred < numLvl) {
      const int outer = static_cast<int>(referred);
      int value = 0;
      // A level already counted shows its current value, but never less than its start value. One
      // not yet counted shows the start value of its definition, and 0 if it has no definition at
      // all.
      if (FStateManager.LevelAlreadyExists(numID, outer)) {
        value = std::max(FStateManager.GetLevelCurrentVal(numID, outer), FStateManager.GetLevelStartVal(numID, outer));
      } else if (const TkwNumberLevel* level = GetNumberLevel(number, outer, mediator)) {
        value = level->GetStartValue();
      }
      text += UTF8ToUnicode(IntToStr(value));
    }
  }
  return text;
}

// Finds the list through the paragraph's style when the paragraph names none directly. The out
// parameters may already be written when the result is false, so they may be read only after true.
bool TkwStylePropertyUpdater::FindStyleNumbering(const TkwParagraphProperties& asRead,
                                                 const TkwDocumentMediator& mediator, int& numId, int& level) const {
  const UnicodeString& styleID = asRead.GetStyleID();
  if (styleID.empty()) return false;
  const TkwStyle* style = mediator.GetWordStyles().GetStyle(styleID);
  if (style == nullptr ||
      (style->GetStyleType() != TkwStyleType::stParagraph && style->GetStyleType() != TkwStyleType::stLinked))
    return false;
  const TkwParagraphProperties* styleProperties = style->GetParagraphProperties();
  if (styleProperties == nullptr || styleProperties->GetNumberID() == kNoList) return false;
  numId = styleProperties->GetNumberID();
  const TkwNumber* list = FindNumber(mediator.GetConcreteNumbers(), numId);
  if (list == nullptr) return false;
  bool numbered = false;
  // Levels can be tied to a style, and so the style's id alone tells which level the paragraph
  // belongs to.
  if (const auto found = LevelOfStyle(*list, styleID)) {
    level = *found;
    numbered = true;
  }
  // A list whose abstract definition is missing is numbered by its own levels only; the paragraph's other
  // layers still apply.
  const TkwNumber* abstract = FindNumber(mediator.GetAbstractNumbers(), list->GetDependentID());
  if (abstract == nullptr) return numbered;
  if (const TkwStyle* linkedStyle = abstract->GetLinkedStyle()) {
    const TkwParagraphProperties* linked = linkedStyle->GetParagraphProperties();
    if (linked != nullptr && linked->GetNumberID() != kNoList &&
        FindNumber(mediator.GetAbstractNumbers(), linked->GetNumberID()) != nullptr) {
      numId = linked->GetNumberID();
      numbered = true;
    }
  } else if (const auto found = LevelOfStyle(*abstract, styleID)) {
    // A level found in the abstract definition replaces one found in the list itself.
    level = *found;
    numbered = true;
  }
  return numbered;
}

// Decides whether the paragraph is numbered, adds its label, and returns the level's paragraph
// formatting for the caller to lay down. Null means there is nothing to lay down, either because
// the paragraph is not numbered or because the level has no formatting.
std::unique_ptr<TkwParagraphProperties> TkwStylePropertyUpdater::ApplyNumbering(TkwParagraph& para,
                                                                                const TkwParagraphProperties* asRead,
                                                                                TkwParagraphProperties& resolved,
                                                                                TkwDocumentMediator& mediator) {
  int numId = kNoList;
  int level = kNoList;
  bool numbered = false;
  if (asRead != nullptr) {
    // Direct numbering needs both the list and the level; if either is absent, the style is asked
    // instead.
    if (asRead->GetNumberID() != kNoList && asRead->GetNumberLevel() != kNoList) {
      numId = asRead->GetNumberID();
      level = asRead->GetNumberLevel();
      numbered = true;
    } else {
      numbered = FindStyleNumbering(*asRead, mediator, numId, level);
    }
  }
  // The label of an earlier resolution goes first, so only the paragraph's own children count.
  TkwparagraphTag& tag = ParagraphTagOf(para);
  tag.RemoveNumberRun();
  tag.SetIsNumRunAdded(false);
  // An empty paragraph gets no label. It also returns before the counters are touched, so it uses
  // up no number: the item after it continues from the item before it.
  numbered = numbered && para.GetCount() > 0;
  tag.SetIsNumParagraph(numbered);
  tag.SetNeedRecalculation(true);
  tag.SetItemsBroken(false);
  if (!numbered) return nullptr;

  // Deeper levels are handled before the label is made. The range passed begins one below this
  // paragraph's level and ends at the level of the previous numbered paragraph; the check keeps
  // level + 1 from overflowing.
  if (level < INT_MAX) FStateManager.RestartLevels(numId, level + 1, FStateManager.GetPrevNumberLevel());
  std::unique_ptr<TkwParagraphProperties> numbering;
  if (const TkwNumber* number = FindNumber(mediator.GetConcreteNumbers(), numId)) {
    if (TkwNumberLevel* lv = GetNumberLevel(*number, level, mediator))
      numbering = AddLabelRun(para, asRead, resolved, mediator, *number, *lv, numId, level);
  }
  // Recorded last, because both RestartLevels and AddLabelRun need the values of the previous
  // numbered paragraph.
  FStateManager.SetPrevNumberId(numId);
  FStateManager.SetPrevNumberLevel(level);
  return numbering;
}

// Builds the label as an ordinary run and puts it before the paragraph's first child. It also
// moves the list's counter, so it must run exactly once for each resolution of a paragraph.
std::unique_ptr<TkwParagraphProperties> TkwStylePropertyUpdater::AddLabelRun(
    TkwParagraph& para, const TkwParagraphProperties* asRead, const TkwParagraphProperties& resolved,
    TkwDocumentMediator& mediator, const TkwNumber& number, TkwNumberLevel& lv, int numId, int level) {
  TkwparagraphTag& tag = ParagraphTagOf(para);
  tag.SetNumberAlignment(lv.GetHAlignment());
  std::unique_ptr<TkwParagraphProperties> numbering;
  if (TkwParagraphProperties* levelProperties = lv.GetParagraphProperties()) {
    levelProperties->SetStyle(ConstructStyles(levelProperties->GetStyleID(), levelProperties->GetStyleName()));
    // The level's paragraph style lies below the level's own values. They are collected in a fresh
    // object because the level is shared by other paragraphs of the list.
    numbering = std::make_unique<TkwParagraphProperties>();
    UpdateParaProp(numbering.get(), ParagraphPropertiesOf(levelProperties->GetStyle()));
    UpdateParaProp(numbering.get(), levelProperties);
  }

  // Layers for the label, weakest first: document defaults, what the styles have given so far, the
  // paragraph mark's own formatting, and the level's run formatting. A red paragraph mark
  // therefore colours the number unless the level states a colour.
  auto labelProperties = std::make_unique<TkwRunProperties>();
  UpdateRunProp(labelProperties.get(), mediator.GetWordStyles().GetDocDefaultRunProperty());
  UpdateRunProp(labelProperties.get(), resolved.GetRunProperties());
  if (asRead != nullptr) UpdateRunProp(labelProperties.get(), asRead->GetRunProperties());
  UpdateRunProp(labelProperties.get(), lv.GetRunProperties());
  if (labelProperties->GetFontSize() == kUnset) labelProperties->SetFontSize(kDefaultFontSize);
  auto font = std::make_unique<TkwFont>();
  font->Name = labelProperties->GetFontName();
  font->Size = labelProperties->GetFontSize();
  font->Style = labelProperties->GetFontStyle();
  labelProperties->SetFont(std::move(font));

  UnicodeString text;
  // A bullet's text is used as it stands and leaves the counters alone.
  if (lv.GetNumberFormat() == TkwNumFmt::nfBullet) {
    text = lv.GetLevelText();
  } else {
    lv.SetLevelPlaceHolder(GetPlaceHolderText(lv.GetLevelText(), numId, level, number, mediator));
    // A level not counted yet shows its start value, or one more if the previous numbered
    // paragraph was in the same list at a deeper level. A level already counted shows the next
    // value: with 3 current, this paragraph becomes 4, and "1.%s" gives "1.4".
    int value = lv.GetStartValue();
    if (FStateManager.LevelAlreadyExists(numId, lv.GetLevelValue()))
      value = Succ(FStateManager.GetLevelCurrentVal(numId, lv.GetLevelValue()));
    else if (FStateManager.GetPrevNumberId() == numId && level < FStateManager.GetPrevNumberLevel())
      value = Succ(value);
    text = FormatLabel(lv.GetLevelPlaceHolder(), NumberLabel(lv.GetNumberFormat(), value));
    // Storing the value just shown is what makes the next paragraph at this level go one further.
    FStateManager.UpdateLevelCurrentVal(numId, level, lv.GetStartValue(), value);
  }

  auto run = std::make_unique<TkwRun>();
  run->SetRunProperties(std::move(labelProperties));
  // The item takes the properties from the run, since labelProperties was moved into it and is
  // null by now.
  auto* item = new TkwTextitem(std::move(text), run->GetRunProperties());
  item->SetTag(std::make_unique<TkwTextItemTag>(item));
  run->Add(item);
  // Ownership passes to the paragraph only after the insert has succeeded. If Insert throws, the
  // unique_ptr still holds the run and frees it.
  para.Insert(0, run.get());
  run.release();
  // From here on FirstResolvedChild passes over child 0. Set any earlier, the flag would hide a
  // child of the paragraph itself.
  tag.SetIsNumRunAdded(true);
  return numbering;
}

// Resolves one paragraph and its runs and stores the results as final properties, with the as-read
// formatting kept apart so that the paragraph can be resolved again. The table, row and cell are
// null for a paragraph outside a table.
void TkwStylePropertyUpdater::ApplyStyleHierarchy(TkwParagraph& para, TkwDocumentMediator& mediator,
                                                  flow::TkwTable* tbl, TkwTableRow* currentRow,
                                                  TkwTableCell* currentCell) {
  auto resolved = std::make_unique<TkwParagraphProperties>();
  try {
    // The result is filled in place rather than returned, so the layers already applied survive an
    // exception.
    ApplyParagraphLayers(para, mediator, tbl, currentRow, currentCell, *resolved);
  } catch (const Exception&) {
    // A failing layer (a damaged list definition, say) ends the layering; what was built stays.
  }
  ResolveRuns(para, mediator, *resolved);

  // The paragraph mark's own formatting formats the mark (and the list label) only, not the runs.
  TkwParagraphProperties* asRead = para.GetParagraphProperties();
  if (asRead != nullptr) UpdateRunProp(resolved->GetRunProperties(), asRead->GetRunProperties());
  // The overlays do not carry the style id, so it is copied separately.
  if (asRead != nullptr) resolved->SetStyleID(asRead->GetStyleID());
  resolved->SetDefaultTabStop(mediator.GetDefaultTabStop());
  // Unset values are replaced only now, when the runs are done and no further layer follows, so
  // readers of the final properties meet no kUnset in the indents and spacing.
  ZeroUnset(*resolved);
  para.SetFinalParagraphProperties(std::move(resolved));

  if (asRead != nullptr && !asRead->GetStyleID().empty()) {
    if (const TkwStyle* style = FWordStyles.GetStyle(asRead->GetStyleID())) asRead->SetStyleName(style->GetStyleName());
  }
  ForEachRun(para, 0, PointTextItemsToFinal);
}

// The order of the calls is the order of precedence: document defaults, default paragraph style,
// table style, paragraph style, numbering, direct formatting. Moving a layer changes which value
// wins wherever two of them state the same property.
void TkwStylePropertyUpdater::ApplyParagraphLayers(TkwParagraph& para, TkwDocumentMediator& mediator,
                                                   flow::TkwTable* tbl, TkwTableRow* currentRow,
                                                   TkwTableCell* currentCell, TkwParagraphProperties& resolved) {
  TkwWordStyles& styles = mediator.GetWordStyles();
  TkwParagraphProperties* asRead = para.GetParagraphProperties();
  // Only the paragraph defaults go in here. The document's run defaults are laid down in
  // ApplyPropertiesToRun, below everything gathered in this object.
  UpdateParaProp(&resolved, styles.GetDocDefaultParagraphProperty());
  // The default style counts only for a paragraph that names no style by id or name; a named style
  // brings its own base chain.
  const TkwStyle* defaultParagraph = styles.GetDefaultStyle(TkwStyleType::stParagraph);
  if (defaultParagraph != nullptr &&
      (asRead == nullptr || (asRead->GetStyleID().empty() && asRead->GetStyleName().empty()))) {
    UpdateParaProp(&resolved, defaultParagraph->GetParagraphProperties());
    UpdateRunProp(resolved.GetRunProperties(), defaultParagraph->GetRunProperties());
  }
  if (tbl != nullptr) {
    // This inner handler confines a failure to the table style. The outer one in
    // ApplyStyleHierarchy would also lose the paragraph style, the numbering and the direct
    // formatting.
    try {
      ApplyTableStyle(*tbl, currentRow, currentCell, resolved);
    } catch (const Exception&) {
      // The table style contributes what it gave before the failure.
    }
  }
  if (asRead != nullptr) {
    // An unnamed or unknown style gives null here, which the two overlays below take as an absent
    // layer.
    asRead->SetStyle(ConstructStyles(asRead->GetStyleID(), asRead->GetStyleName()));
    UpdateParaProp(&resolved, ParagraphPropertiesOf(asRead->GetStyle()));
    UpdateRunProp(resolved.GetRunProperties(), RunPropertiesOf(asRead->GetStyle()));
  }
  // Comes after the paragraph style, so the label picks up that style's run formatting, and before
  // the direct values, so those win: with a level indent of 720 and a direct indent of 360, the
  // paragraph gets 360.
  const std::unique_ptr<TkwParagraphProperties> numbering = ApplyNumbering(para, asRead, resolved, mediator);
  UpdateParaProp(&resolved, numbering.get());
  UpdateParaProp(&resolved, asRead);
}

// Brings in the table style in three steps: it lays the style under the table's own properties,
// gathers the conditional formatting for this paragraph, and completes the cell's properties.
void TkwStylePropertyUpdater::ApplyTableStyle(flow::TkwTable& tbl, TkwTableRow* currentRow, TkwTableCell* currentCell,
                                              TkwParagraphProperties& resolved) {
  TkwTableProperties& tableProperties = tbl.GetTableProperties();
  // A table may name its style by name only; the id found is stored on the table, where the lookup
  // below reads it.
  if (tableProperties.GetStyleID().empty() && !tableProperties.GetStyleName().empty()) {
    const auto& names = FWordStyles.GetPrimaryStyleNameToIDMapping();
    if (const auto it = names.find(tableProperties.GetStyleName()); it != names.end())
      tableProperties.SetStyleID(it->second);
  }
  UnicodeString styleID = tableProperties.GetStyleID();
  // A table that names no style has the document's default table style (its cell margins, say).
  if (const TkwStyle* byDefault = FWordStyles.GetDefaultStyle(TkwStyleType::stTable); styleID.empty() && byDefault)
    styleID = byDefault->GetStyleID();
  if (styleID.empty() || !FWordStyles.StyleExists(styleID)) return;
  const auto* registered = dynamic_cast<const TkwTableStyle*>(FWordStyles.GetStyle(styleID));
  if (registered == nullptr) return;
  const TkwTableStyle* constructed = ConstructTableStyle(styleID);
  if (constructed == nullptr) return;

  // The style goes below and the table's own values on top. As this happens for each paragraph of
  // the table, the properties may be merged already; laying the same style under them again
  // changes nothing.
  auto merged = std::make_unique<TkwTableProperties>();
  UpdateTableProp(merged.get(), constructed->GetTableProperties());
  UpdateTableProp(merged.get(), &tableProperties);
  // Must come before the region loop, which reads the merged look from the table. The reference
  // tableProperties belongs to the object replaced here and must not be used after this line.
  tbl.SetTableProperties(std::move(merged));

  TkwTableCellProperties* cellProperties = currentCell ? currentCell->GetTableCellProperties() : nullptr;
  if (registered->GetConditionalStyles() != nullptr) {
    UpdateParaProp(&resolved, constructed->GetParagraphProperties());
    UpdateRunProp(resolved.GetRunProperties(), constructed->GetRunProperties());
    auto cellResult = std::make_unique<TkwTableCellProperties>();
    const TkwTableRowProperties* rowProperties = currentRow ? &currentRow->GetTableRowProperties() : nullptr;
    // Regions are applied in the order of the enumeration, so where two regions state the same
    // property the later one wins. Reordering the enumerators would change how tables look.
    for (int region = static_cast<int>(TkwTableRegions::trBandedColumns);
         region <= static_cast<int>(TkwTableRegions::trBottomRight); ++region) {
      UpdateParaPropFromTable(static_cast<TkwTableRegions>(region), resolved, tbl, rowProperties, currentCell,
                              cellResult.get(), constructed);
    }
    // Cell properties are completed once, by the first paragraph of the cell that gets here. Later
    // paragraphs still take paragraph and run formatting from the regions, but find the flag set
    // and leave the cell as it is.
    if (currentCell != nullptr && (cellProperties == nullptr || !cellProperties->GetIsPropertyUpdated())) {
      // The cell's own values are laid last and so win over the conditional ones.
      UpdateTableCellProp(cellResult.get(), cellProperties);
      currentCell->SetTableCellProperties(std::move(cellResult));
      // The setter has replaced the object, so the pointer is read again before the flag is set on
      // it.
      cellProperties = currentCell->GetTableCellProperties();
    }
  }
  if (cellProperties != nullptr) cellProperties->SetIsPropertyUpdated(true);
}

// Applies one region's conditional formatting and tells whether it did. Three things must hold:
// the table's look switches the region on, the style defines it, and the row or the cell is listed
// as belonging to it.
bool TkwStylePropertyUpdater::UpdateParaPropFromTable(TkwTableRegions region, TkwParagraphProperties& pp,
                                                      const flow::TkwTable& tbl,
                                                      const TkwTableRowProperties* rowProp,
                                                      const TkwTableCell* cell, TkwTableCellProperties* cellProp,
                                                      const TkwTableStyle* tblStyle) const {
  const TkwTableLook& look = tbl.GetTableProperties().GetLook();
  // A region missing from the look counts as switched off, just like one stored as false.
  if (const auto it = look.find(region); it == look.end() || !it->second) return false;
  if (tblStyle == nullptr || tblStyle->GetConditionalStyles() == nullptr) return false;
  const auto found = tblStyle->GetConditionalStyles()->find(region);
  if (found == tblStyle->GetConditionalStyles()->end() || !found->second) return false;
  const TkwTableCellProperties* ownCell = cell ? cell->GetTableCellProperties() : nullptr;
  const bool inRow = rowProp != nullptr && rowProp->GetCnfStyles().contains(region);
  const bool inCell = cellProp != nullptr && ownCell != nullptr && ownCell->GetCnfStyles().contains(region);
  if (!inRow && !inCell) return false;
  const TkwConditionalTableStyle& conditional = *found->second;
  UpdateParaProp(&pp, conditional.GetParagraphProperties());
  UpdateRunProp(pp.GetRunProperties(), conditional.GetRunProperties());
  // The cell part is skipped for a completed cell, whose properties already contain it; the
  // paragraph part above is needed by every paragraph.
  if (ownCell == nullptr || !ownCell->GetIsPropertyUpdated())
    UpdateTableCellProp(cellProp, conditional.GetTableCellProperties());
  return true;
}

void TkwStylePropertyUpdater::ResolveRuns(TkwParagraph& para, TkwDocumentMediator& mediator,
                                          TkwParagraphProperties& resolved) {
  TkwWordStyles& styles = mediator.GetWordStyles();
  if (para.GetCount() == 0) {
    TkwRunProperties* mark = resolved.GetRunProperties();
    UpdateRunProp(mark, styles.GetDocDefaultRunProperty());
    UpdateRunProp(mark, RunPropertiesOf(styles.GetDefaultStyle(TkwStyleType::stParagraph)));
    UpdateRunProp(mark, RunPropertiesOf(styles.GetDefaultStyle(TkwStyleType::stCharecter)));
    return;
  }
  // The label run is left out because AddLabelRun has already formatted it, and the runs' layers
  // would replace the level's formatting.
  ForEachRun(para, FirstResolvedChild(para), [&](TkwRun& run) { ApplyPropertiesToRun(mediator, resolved, &run); });
}

// Builds a run's final properties from the document defaults, the default character style, the
// paragraph's gathered run formatting, the named character style and the run's own values, in that
// order. The pointer returned belongs to the run.
TkwRunProperties* TkwStylePropertyUpdater::ApplyPropertiesToRun(TkwDocumentMediator& mediator,
                                                                const TkwParagraphProperties& pp, TkwRun* run) {
  if (run == nullptr) return nullptr;
  TkwWordStyles& styles = mediator.GetWordStyles();
  TkwRunProperties* asRead = run->GetRunProperties();
  auto resolved = std::make_unique<TkwRunProperties>();
  UpdateRunProp(resolved.get(), styles.GetDocDefaultRunProperty());
  // As with paragraphs, the default style applies only to a run that names no style of its own.
  if (asRead == nullptr || asRead->GetStyleID().empty())
    UpdateRunProp(resolved.get(), RunPropertiesOf(styles.GetDefaultStyle(TkwStyleType::stCharecter)));
  UpdateRunProp(resolved.get(), pp.GetRunProperties());
  if (asRead != nullptr && !asRead->GetStyleID().empty()) {
    // The character style found once stays on the as-read properties, so a later resolution applies it too.
    if (asRead->GetStyle() == nullptr) asRead->SetStyle(ConstructStyles(asRead->GetStyleID(), asRead->GetStyleName()));
    UpdateRunProp(resolved.get(), RunPropertiesOf(asRead->GetStyle()));
  }
  UpdateRunProp(resolved.get(), asRead);
  resolved->SetFontPool(&mediator.GetGDIFontPool());
  // The fallback has to precede the font, because both the font and its pool key are made from
  // this size.
  if (resolved->GetFontSize() == kUnset) resolved->SetFontSize(kDefaultFontSize);
  // The script is decided for the run as a whole: a single complex-script character among Latin
  // ones puts the entire run in the complex-script font.
  resolved->SetFont(PooledFont(*resolved, UsesComplexScript(*resolved, RunText(*run)), mediator.GetFontPool()));
  run->SetFinalRunProperties(std::move(resolved));
  PointTextItemsToFinal(*run);
  return run->GetFinalRunProperties();
}

// ---------------------------------------------------------------------------------------------------------
// Complex-script text

bool UsesComplexScript(const TkwRunProperties& properties, std::u16string_view text) noexcept {
  // Right-to-left properties are enough by themselves, even when the text is empty or holds only
  // Latin letters.
  return properties.GetRightToLeft() || std::any_of(text.begin(), text.end(), IsComplexScriptCharacter);
}

// Replaces only what the complex-script properties state; everything else in the font keeps its
// plain value.
void ApplyComplexScriptFont(const TkwRunProperties& properties, TkwFont& font) {
  if (!properties.GetCS().empty()) font.Name = properties.GetCS();
  // Half-points.
  if (const int size = properties.GetComplexFontSize(); size != kUnset) font.Size = std::max(RoundInt(size / 2.0), 1);
  // Stated and off removes the plain style: text in plain bold whose complex bold is stated as off
  // is shown without bold when it uses the complex-script font.
  const auto toggle = [&font](bool stated, bool on, TkwFontStyle style) {
    if (!stated) return;
    if (on)
      font.Style.Include(style);
    else
      font.Style.Exclude(style);
  };
  toggle(properties.GetComplexBoldStated(), properties.GetComplexBold(), TkwFontStyle::fsBold);
  toggle(properties.GetComplexItalicStated(), properties.GetComplexItalic(), TkwFontStyle::fsItalic);
}

}  // namespace kw
