/*
 * Implements the content of paragraphs: runs, text items and breaks, with their adding, copying
 * and drawing. Runs and paragraphs each hold as-read properties and a pointer to final ones, which
 * may be the same object or a separate one. Text items usually borrow the properties of their run,
 * so every operation that moves or copies text must also redirect that pointer. Adding a run that
 * holds a text box to a paragraph breaks it up, so that the box becomes a direct child of the
 * paragraph.
 */
#include "kwWordDOMParagraphs.h"

#include <vector>

#include "ItemCast.h"
#include "Numbers.h"
#include "kwWordDOMTextBoxes.h"

namespace kw {
namespace {

void DrawChildren(const TkwCompositeDocItem& item, TkwBaseCanvas& canvas) {
  for (TkwDocItem* child : item.GetItems())
    if (child != nullptr) child->Draw(canvas);
}

// A new run for the pieces of a split run: copies of its as-read (and separate final) properties.
std::unique_ptr<TkwRun> NewRunLike(const TkwRun& run) {
  auto result = std::make_unique<TkwRun>();
  if (run.GetRunProperties() != nullptr) result->SetRunProperties(run.GetRunProperties()->Clone());
  // Needed only for a separate final object; otherwise the new run's final pointer already follows
  // its as-read properties.
  if (run.GetFinalRunProperties() != nullptr && run.GetFinalRunProperties() != run.GetRunProperties())
    result->SetFinalRunProperties(run.GetFinalRunProperties()->Clone());
  return result;
}

// A text item moved from one run to another follows to the matching properties of its new run.
void MoveRunPropertiesReference(TkwDocItem* item, const TkwRun& from, const TkwRun& to) {
  auto* text = dynamic_cast<TkwTextitem*>(item);
  if (text == nullptr || text->GetRunProperties() == nullptr) return;
  // If the old run uses one object for both roles, this first test matches and the item gets the
  // new run's final properties. An item with properties of its own matches neither test and keeps
  // them.
  if (text->GetRunProperties() == from.GetFinalRunProperties())
    text->SetRunProperties(to.GetFinalRunProperties());
  else if (text->GetRunProperties() == from.GetRunProperties())
    text->SetRunProperties(to.GetRunProperties());
}

}  // namespace

// TkwRun

TkwRun::TkwRun() : FRunProperties(std::make_unique<TkwRunProperties>()) {
  FFinalRunProperties = FRunProperties.get();
}

TkwRun::~TkwRun() = default;

void TkwRun::SetRunProperties(std::unique_ptr<TkwRunProperties> value) noexcept {
  // Must be determined before the assignment frees the old object; a final pointer that merely
  // referred to it would otherwise dangle.
  const bool finalIsAsRead = FFinalRunProperties == FRunProperties.get();
  FRunProperties = std::move(value);
  if (finalIsAsRead) FFinalRunProperties = FRunProperties.get();
}

void TkwRun::SetFinalRunProperties(std::unique_ptr<TkwRunProperties> value) noexcept {
  FOwnFinalRunProperties = std::move(value);
  // Passing null makes the as-read properties final again.
  FFinalRunProperties = FOwnFinalRunProperties ? FOwnFinalRunProperties.get() : FRunProperties.get();
}

void TkwRun::Add(TkwDocItem* item) {
  if (item == nullptr) return;
  // TkwParagraph::Add reads this flag to decide whether the run has to be split, so the box must
  // be in the run before the run joins its paragraph.
  if (dynamic_cast<const TkwTextBox*>(item) != nullptr) FContainsTextBox = true;
  TkwCompositeDocItem::Add(item);
}

void TkwRun::Draw(TkwBaseCanvas& canvas) { DrawChildren(*this, canvas); }

void TkwRun::Assign(const TkwDocItem& source, TkwDocItem& dest) const {
  const auto& from = CastItem<TkwRun>(source);
  auto& to = CastItem<TkwRun>(dest);
  if (&from == &to) return;
  TkwDocItem::Assign(source, dest);
  to.FbaseLineOffset = from.FbaseLineOffset;
  to.FContainsTextBox = from.FContainsTextBox;
  to.SetPageNumber(from.GetPageNumber());
  // The final copy is set before the as-read one, so SetRunProperties below sees a separate final
  // object and leaves it alone. The copy thus ends up with two objects even where the source
  // shared one. Both must be in place before the children are copied, because the text items are
  // pointed at them.
  if (from.FFinalRunProperties != nullptr) to.SetFinalRunProperties(from.FFinalRunProperties->Clone());
  CopyTag(from, to);
  if (from.FRunProperties) to.SetRunProperties(from.FRunProperties->Clone());
  // The destination owns its children: replacing them frees them.
  const std::vector<TkwDocItem*> former(to.GetItems().begin(), to.GetItems().end());
  to.Clear();
  for (TkwDocItem* child : former) delete child;
  // Copied text items that used the source run's properties use the copy's, not copies of their own
  // that the layout would free with the item when it cuts the text into pieces (nor one copy per word).
  for (const TkwDocItem* child : from.GetItems()) {
    if (child == nullptr) continue;
    const auto* text = dynamic_cast<const TkwTextitem*>(child);
    TkwRunProperties* shared = nullptr;
    if (text != nullptr && text->GetRunProperties() != nullptr) {
      // Final comes first here too, so text of a source run with a single shared object refers to
      // the copy's final properties.
      if (text->GetRunProperties() == from.FFinalRunProperties) shared = to.FFinalRunProperties;
      else if (text->GetRunProperties() == from.FRunProperties.get()) shared = to.FRunProperties.get();
    }
    std::unique_ptr<TkwDocItem> copy = shared != nullptr ? text->CloneReferring(shared) : child->Clone();
    // A child whose Clone answers null is left out. The base Add is enough, as the text box flag
    // was copied above.
    if (copy) to.TkwCompositeDocItem::Add(copy.release());
  }
}

std::unique_ptr<TkwDocItem> TkwRun::Clone() const {
  return CloneItem(*this);
}

// TkwParagraph

TkwParagraph::TkwParagraph() : FParagraphProperties(std::make_unique<TkwParagraphProperties>()) {}

TkwParagraph::~TkwParagraph() = default;

void TkwParagraph::SetFinalParagraphProperties(std::unique_ptr<TkwParagraphProperties> value) noexcept {
  // Unlike a run, a paragraph given null has no final properties at all; it does not fall back to
  // the as-read ones.
  FOwnFinalParagraphProperties = std::move(value);
  FFinalParagraphProperties = FOwnFinalParagraphProperties.get();
}

void TkwParagraph::UseParagraphPropertiesAsFinal() noexcept {
  // The separate final object is freed and the pointer becomes an alias, which
  // SetParagraphProperties then keeps up to date.
  FOwnFinalParagraphProperties.reset();
  FFinalParagraphProperties = FParagraphProperties.get();
}

void TkwParagraph::SetParagraphProperties(std::unique_ptr<TkwParagraphProperties> value) noexcept {
  // The null test matters when both pointers are null: they would compare equal, and the new
  // as-read properties would become final unasked.
  const bool finalIsAsRead = FFinalParagraphProperties != nullptr &&
                             FFinalParagraphProperties == FParagraphProperties.get();
  FParagraphProperties = std::move(value);
  if (finalIsAsRead) FFinalParagraphProperties = FParagraphProperties.get();
}

void TkwParagraph::SetSection(TkwSection* value) noexcept {
  FSection = value;
  // The flag is not reset by null: a paragraph that once had a section still reports one.
  if (value != nullptr) FContainsSection = true;
}

void TkwParagraph::Add(TkwDocItem* item) {
  // Adding a paragraph to itself would otherwise reach the branch below that deletes the added
  // paragraph.
  if (item == nullptr || item == this) return;
  if (auto* run = dynamic_cast<TkwRun*>(item); run != nullptr && run->GetContainsTextBox()) {
    AddSplitRun(run);
    return;
  }
  if (auto* paragraph = dynamic_cast<TkwParagraph*>(item); paragraph != nullptr) {
    // The added paragraph is consumed: its children move here and the shell is freed on return, so
    // the caller must not use it again. Clear has to come before that, or the shell would free the
    // children it gave away.
    std::unique_ptr<TkwParagraph> emptied(paragraph);
    for (TkwDocItem* child : paragraph->GetItems()) TkwCompositeDocItem::Add(child);
    paragraph->Clear();
    return;
  }
  TkwCompositeDocItem::Add(item);
}

// Takes over the run and replaces it by pieces in the same order. A run with text A, a text box
// and text B becomes a run with A, the box, and a run with B. Each piece is added only when it has
// children, so a box at the start or end leaves no empty run beside it.
void TkwParagraph::AddSplitRun(TkwRun* run) {
  std::unique_ptr<TkwRun> emptied(run);
  std::unique_ptr<TkwRun> piece = NewRunLike(*run);
  for (TkwDocItem* child : run->GetItems()) {
    if (child == nullptr) continue;
    if (dynamic_cast<const TkwTextBox*>(child) == nullptr) {
      // The old run's properties die with it at the end of this method, so the text must refer to
      // those of the piece by then.
      MoveRunPropertiesReference(child, *run, *piece);
      piece->Add(child);
      continue;
    }
    if (piece->GetCount() > 0) {
      TkwCompositeDocItem::Add(piece.release());
      piece = NewRunLike(*run);
    }
    TkwCompositeDocItem::Add(child);
  }
  if (piece->GetCount() > 0) TkwCompositeDocItem::Add(piece.release());
  // The children now belong to the paragraph; a run that still listed them would free them when
  // emptied is destroyed.
  run->Clear();
}

void TkwParagraph::Draw(TkwBaseCanvas& canvas) {
  TkwDocItem::Draw(canvas);
  DrawChildren(*this, canvas);
}

void TkwParagraph::Assign(const TkwDocItem& source, TkwDocItem& dest) const {
  const auto& from = CastItem<TkwParagraph>(source);
  auto& to = CastItem<TkwParagraph>(dest);
  if (&from == &to) return;
  TkwCompositeDocItem::Assign(source, dest);
  to.FContainsSection = from.FContainsSection;
  // Final before as-read, as in TkwRun::Assign, so that the later SetParagraphProperties does not
  // redirect a final copy.
  if (from.FFinalParagraphProperties != nullptr)
    to.SetFinalParagraphProperties(from.FFinalParagraphProperties->Clone());
  to.SetPageNumber(from.GetPageNumber());
  CopyTag(from, to);
  if (from.FParagraphProperties) to.SetParagraphProperties(from.FParagraphProperties->Clone());
}

std::unique_ptr<TkwDocItem> TkwParagraph::Clone() const {
  return CloneItem(*this);
}

// TkwTextitem

TkwTextitem::TkwTextitem() = default;

// The properties are borrowed, not owned, and must outlive the item or be replaced in time.
TkwTextitem::TkwTextitem(UnicodeString text, TkwRunProperties* runProperties)
    : FText(std::move(text)), FRunProperties(runProperties) {}

TkwTextitem::~TkwTextitem() = default;

void TkwTextitem::SetRunProperties(TkwRunProperties* value) noexcept {
  FRunProperties = value;
  // Passing the item's own object keeps it alive; any other value, null included, frees it.
  if (FOwnRunProperties.get() != value) FOwnRunProperties.reset();
}

UnicodeString WithoutSoftHyphens(const UnicodeString& text) {
  if (text.find(kSoftHyphen) == UnicodeString::npos) return text;
  UnicodeString kept = text;
  std::erase(kept, kSoftHyphen);
  return kept;
}

// Draws the text with a temporary pen and brush and with the font cached in the run properties.
// That font is shared by every item referring to the same properties, so changes of size or style
// made for this item are undone before returning. An item without properties draws nothing.
void TkwTextitem::Draw(TkwBaseCanvas& canvas) {
  if (FRunProperties == nullptr) return;
  TkwRunProperties& properties = *FRunProperties;
  int left = GetBoundingRect().Left;
  const int top = GetBoundingRect().Top;

  // A highlight is drawn over the run's shading; text of the automatic colour is white on the darker fills.
  const bool highlighted = properties.GetIsHighLightColor();
  const bool filled = highlighted || properties.GetHasShading();
  const TkwRGBColor fill = highlighted ? properties.GetHighLightColor() : properties.GetShadingColor();
  auto pen = std::make_unique<TkwPen>();
  pen->Color = properties.GetBrush().Color;
  // With a fill of its own the text is judged against that fill; without one, FOnDarkFill decides.
  if (properties.GetAutoColor() && (filled ? IsDarkFill(fill) : FOnDarkFill)) pen->Color = TkwRGBColor{255, 255, 255};
  auto brush = std::make_unique<TkwBrush>();
  brush->Color = fill;
  canvas.SetPen(pen.get());
  canvas.SetBrush(brush.get());

  // Created on the first draw and kept in the properties, so later draws reuse it.
  if (properties.GetFont() == nullptr) {
    auto font = std::make_unique<TkwFont>();
    font->Name = properties.GetFontName().empty() ? UnicodeString(u"Arial") : properties.GetFontName();
    font->Size = properties.GetFontSize() == kUnset ? 10 : properties.GetFontSize();
    font->Style = properties.GetFontStyle();
    properties.SetFont(std::move(font));
  }
  TkwFont& font = *properties.GetFont();
  canvas.SetFont(&font);
  const int size = font.Size;
  if (properties.GetTextAlignment() != TkwTextAlignment::taBaseline) {
    // Superscript and subscript are drawn at two thirds of the size: 12 becomes 8.
    font.Size = RoundInt(size / 1.5);
    left += FPixelGapForSuperscriptAndSubscript;
  }
  const bool liftUnderline = FDrawUnderlineAsALine && font.Style.Contains(TkwFontStyle::fsUnderline);
  // The underline is taken out of the font because Fline draws it as a separate line; leaving it
  // in could underline the text twice.
  if (liftUnderline) font.Style.Exclude(TkwFontStyle::fsUnderline);

  // Capitals are drawn as measured; the text keeps its casing.
  UnicodeString shown = WithoutSoftHyphens(properties.GetCaps() ? UpperCaseUnicode(FText) : FText);
  // Soft hyphens are removed before this, so the only hyphen added for a line break is this one.
  if (FHyphenAtBreak) shown += u'-';
  // Text made up of soft hyphens alone is skipped, while an item whose text is empty from the
  // start still reaches the canvas.
  if (!shown.empty() || FText.empty()) canvas.DrawString(shown, left, top, filled);
  if (FDrawUnderlineAsALine && Fline) Fline->Draw(canvas);

  if (liftUnderline) font.Style.Include(TkwFontStyle::fsUnderline);
  // Without this the next item using these properties would start from the reduced size and shrink
  // 8 again instead of 12.
  font.Size = size;
  // The pen and brush are freed on return, so the canvas must let go of them first.
  canvas.SetPen(nullptr);
  canvas.SetBrush(nullptr);
}

void TkwTextitem::Assign(const TkwDocItem& source, TkwDocItem& dest) const {
  const auto& from = CastItem<TkwTextitem>(source);
  auto& to = CastItem<TkwTextitem>(dest);
  if (&from == &to) return;
  TkwDocItem::Assign(source, dest);
  // The copy gets properties of its own even if the source only borrowed them, so it does not
  // depend on the source's run.
  to.FOwnRunProperties = from.FRunProperties ? from.FRunProperties->Clone() : nullptr;
  to.FRunProperties = to.FOwnRunProperties.get();
  CopyText(from, to);
}

std::unique_ptr<TkwDocItem> TkwTextitem::Clone() const {
  return CloneItem(*this);
}

// Like Clone, but the copy borrows the given properties instead of duplicating the source's.
// TkwRun::Assign uses it to let all copied words share their new run's object.
std::unique_ptr<TkwTextitem> TkwTextitem::CloneReferring(TkwRunProperties* properties) const {
  auto copy = std::make_unique<TkwTextitem>();
  TkwDocItem::Assign(*this, *copy);
  copy->SetRunProperties(properties);
  CopyText(*this, *copy);
  return copy;
}

// The part common to Assign and CloneReferring; run properties are left to the callers, which
// treat them differently.
void TkwTextitem::CopyText(const TkwTextitem& from, TkwTextitem& to) {
  to.FActualString = from.FActualString;
  to.FbaseLineOffset = from.FbaseLineOffset;
  to.FDrawUnderlineAsALine = from.FDrawUnderlineAsALine;
  to.FNeedRecalculation = from.FNeedRecalculation;
  to.FPixelGapForSuperscriptAndSubscript = from.FPixelGapForSuperscriptAndSubscript;
  to.FPreserveSpaces = from.FPreserveSpaces;
  to.FOnDarkFill = from.FOnDarkFill;
  to.FHyphenAtBreak = from.FHyphenAtBreak;
  CopyTag(from, to);
  to.FText = from.FText;
  to.SetPageNumber(from.GetPageNumber());
  // The underline line is duplicated because each item owns its own. A source without one leaves
  // the line of the target in place.
  if (from.Fline) to.Fline = CloneItem(*from.Fline);
}

// TkwBreak

void TkwBreak::Assign(const TkwDocItem& source, TkwDocItem& dest) const {
  const auto& from = CastItem<TkwBreak>(source);
  auto& to = CastItem<TkwBreak>(dest);
  to.FBreakType = from.FBreakType;
  to.FBreakApplied = from.FBreakApplied;
}

std::unique_ptr<TkwDocItem> TkwBreak::Clone() const {
  auto copy = std::make_unique<TkwBreak>(FBreakType);
  // The constructor has set only the type; this carries over FBreakApplied as well.
  Assign(*this, *copy);
  return copy;
}

}  // namespace kw
