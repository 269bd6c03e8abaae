/*
 * Builds, sizes, draws and copies text boxes, together with the outline, shape and body properties
 * that give them their look. For WordArt, SetWordArt turns a string into centred paragraphs, and
 * FitWordArt later measures them on a canvas, writes one common font size into their run
 * properties and flags what changed for new measurement. Drawing reads the laid-out list alone, so
 * content added to a box shows nothing until SetLayoutedDocItems or Assign fills that list.
 * Copying is deep: the properties and the laid-out items are cloned, and the copy owns its clones.
 */
#include "kwWordDOMTextBoxes.h"

#include <algorithm>
#include <cmath>

#include "ItemCast.h"
#include "kwWordDOMLayoutTags.h"
#include "kwWordDOMParagraphs.h"
#include "kwWordDOMProperties.h"

namespace kw {

// TkwLineProperties

void TkwLineProperties::Assign(const TkwLineProperties& source, TkwLineProperties& dest) noexcept {
  dest.FSolidFill = source.FSolidFill;
  dest.FWidth = source.FWidth;
}

std::unique_ptr<TkwLineProperties> TkwLineProperties::Clone() const { return CloneByAssign(*this); }

// TkwShapeProperties

TkwShapeProperties::TkwShapeProperties() = default;

TkwShapeProperties::~TkwShapeProperties() = default;

void TkwShapeProperties::Assign(const TkwShapeProperties& source, TkwShapeProperties& dest) {
  // Without this check, assigning an object to itself would replace its line properties by a clone
  // and leave pointers from GetLineProperties dangling.
  if (&source == &dest) return;
  dest.FOffsetX = source.FOffsetX;
  dest.FOffsetY = source.FOffsetY;
  dest.FExtentX = source.FExtentX;
  dest.FExtentY = source.FExtentY;
  dest.FSolidFill = source.FSolidFill;
  dest.FFilled = source.FFilled;
  dest.FGeometry = source.FGeometry;
  dest.FPaths = source.FPaths;
  if (source.FLineProperties) dest.FLineProperties = source.FLineProperties->Clone();
}

std::unique_ptr<TkwShapeProperties> TkwShapeProperties::Clone() const { return CloneByAssign(*this); }

// TkwBodyProperties

void TkwBodyProperties::Assign(const TkwBodyProperties& source, TkwBodyProperties& dest) noexcept {
  dest.FLeftInset = source.FLeftInset;
  dest.FRightInset = source.FRightInset;
  dest.FTopInset = source.FTopInset;
  dest.FBottomInset = source.FBottomInset;
  dest.FAutoFit = source.FAutoFit;
  dest.FTextAnchor = source.FTextAnchor;
  dest.FTextRotation = source.FTextRotation;
}

std::unique_ptr<TkwBodyProperties> TkwBodyProperties::Clone() const { return CloneByAssign(*this); }

// TkwTextBox

namespace {

// Sizes WordArt text is fitted within, in points: those a face can be drawn at.
constexpr int kSmallestWordArtSize = 1;
constexpr int kLargestWordArtSize = 1638;
// The size lines are measured at before they are scaled to the box.
constexpr int kWordArtProbeSize = 100;
// The part of the box's width the widest line takes: a reader measuring the face a little wider (a saved
// copy opened elsewhere) still keeps each line on one.
constexpr double kWordArtWidthShare = 0.95;

// The text of a paragraph's runs and the final properties of its first run with text.
UnicodeString ParagraphText(const TkwParagraph& paragraph, const TkwRunProperties*& look) {
  // look must come in as null to be filled: the first text item whose run has final properties
  // sets it, and later ones leave it alone. A paragraph without text items returns an empty string
  // and leaves look null.
  UnicodeString text;
  for (const TkwDocItem* item : paragraph.GetItems()) {
    const auto* run = dynamic_cast<const TkwRun*>(item);
    if (run == nullptr) continue;
    for (const TkwDocItem* child : run->GetItems()) {
      const auto* piece = dynamic_cast<const TkwTextitem*>(child);
      if (piece == nullptr) continue;
      if (look == nullptr) look = run->GetFinalRunProperties();
      text += piece->GetText();
    }
  }
  return text;
}

}  // namespace

TkwTextBox::TkwTextBox() = default;

TkwTextBox::~TkwTextBox() = default;

void TkwTextBox::Draw(TkwBaseCanvas& canvas) {
  // List order is paint order, so later items cover earlier ones.
  for (TkwDocItem* item : FLayoutedDocItems)
    if (item != nullptr) item->Draw(canvas);
}

// The old content is freed before text and look are read, so neither may live in that content.
void TkwTextBox::SetWordArt(const UnicodeString& text, const TkwRunProperties& look) {
  while (GetCount() > 0) std::unique_ptr<TkwDocItem>(RemoveAt(GetCount() - 1));
  FWordArt = true;
  auto shape = std::make_unique<TkwShapeProperties>();
  shape->SetFilled(false);
  FShapeProperties = std::move(shape);
  FBodyProperties = std::make_unique<TkwBodyProperties>();
  // The test is <= so that a last empty line counts too: "A\n" has size 2, gives "A" from 0 to 1,
  // then an empty line at 2, and stops at 3. An empty text gives one empty paragraph. When find
  // reaches no further break it returns npos, which min cuts to the text's size.
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find(u'\n', start), text.size());
    auto properties = std::make_unique<TkwParagraphProperties>();
    properties->SetHAlignment(TkwHAlignment::haCenter);
    properties->SetSpaceBefore(0);
    properties->SetSpaceAfter(0);
    properties->SetLeftIndent(0);
    properties->SetRightIndent(0);
    properties->SetFirstLineIndent(0);
    properties->SetLineSpacingRule(TkwSpacingRule::srAuto);
    properties->SetLineSpacing(240);
    // The paragraph and its run each own a clone of look, which is why FitWordArt has to resize
    // both.
    properties->SetRunProperties(look.Clone());
    auto paragraph = std::make_unique<TkwParagraph>();
    paragraph->SetTag(std::make_unique<TkwparagraphTag>(paragraph.get()));
    paragraph->SetParagraphProperties(std::move(properties));
    paragraph->UseParagraphPropertiesAsFinal();
    auto run = std::make_unique<TkwRun>();
    run->SetRunProperties(look.Clone());
    const UnicodeString line = text.substr(start, end - start);
    // An empty line keeps its paragraph and a run without items, so FitWordArt still counts its
    // height.
    if (!line.empty()) {
      auto item = std::make_unique<TkwTextitem>(line, run->GetFinalRunProperties());
      item->SetTag(std::make_unique<TkwTextItemTag>(item.get()));
      item->SetPreserveSpaces(true);
      run->Add(item.release());
    }
    paragraph->Add(run.release());
    Add(paragraph.release());
    start = end + 1;
  }
}

// Font size is taken to scale linearly: the lines are measured at 100, and the smaller of the
// height and width ratios gives the size. With no insets, a box 300 wide and 100 high and one line
// measuring 440 by 115, the ratios are 100/115 = 0.87 and 285/440 = 0.648, so the size is 64.
void TkwTextBox::FitWordArt(TkwBaseCanvas& canvas) {
  if (!FWordArt) return;
  // Each line at the probe size: the widest and the height of them all.
  double widest = 0;
  double height = 0;
  int lines = 0;
  TkwFont* previous = canvas.GetFont();
  for (TkwDocItem* item : GetItems()) {
    const auto* paragraph = dynamic_cast<const TkwParagraph*>(item);
    if (paragraph == nullptr) continue;
    const TkwRunProperties* look = nullptr;
    const UnicodeString text = ParagraphText(*paragraph, look);
    // This font lives for one pass of the loop only, so the canvas gets its previous font back
    // before the pass ends.
    TkwFont font;
    font.Name = look != nullptr && !look->GetFontName().empty() ? look->GetFontName() : UnicodeString(u"Arial");
    font.Size = kWordArtProbeSize;
    font.Style = look != nullptr ? look->GetFontStyle() : TkwFontStyles{};
    canvas.SetFont(&font);
    // An empty line is measured as a blank, in Arial since it has no look, to give it a line's
    // height.
    const UnicodeString shown = text.empty() ? UnicodeString(u" ") : text;
    const double lineWidth = canvas.MeasureWidth(shown);
    const double lineHeight = canvas.MeasureHeight(shown);
    canvas.SetFont(previous);
    if (std::isfinite(lineWidth)) widest = std::max(widest, lineWidth);
    if (std::isfinite(lineHeight) && lineHeight > 0) height += lineHeight;
    ++lines;
  }
  // Also guards the division by height below; sizes and insets then stay as they were.
  if (lines == 0 || height <= 0) return;
  const TkwBodyProperties* body = FBodyProperties.get();
  // Only the side insets narrow the room. The top and bottom ones are left out because they are
  // overwritten at the end. The lower bound of 1 keeps the scale positive when the insets use up
  // the whole width.
  const int insetX = body != nullptr ? body->GetLeftInset() + body->GetRightInset() : 0;
  const double innerWidth = std::max(GetWidth() - insetX, 1);
  const double innerHeight = std::max(GetHeight(), 1);
  double scale = innerHeight / height;
  if (widest > 0) scale = std::min(scale, innerWidth * kWordArtWidthShare / widest);
  // Rounded down, since rounding up could push the text past the box. The clamp can still give a
  // size too large for a tiny box.
  const int size = std::clamp(static_cast<int>(std::floor(kWordArtProbeSize * scale)), kSmallestWordArtSize,
                              kLargestWordArtSize);
  for (TkwDocItem* item : GetItems()) {
    auto* paragraph = dynamic_cast<TkwParagraph*>(item);
    if (paragraph == nullptr) continue;
    bool changed = false;
    const auto resize = [&](TkwRunProperties* properties) {
      // Leaving early on an equal size keeps changed false, so fitting again in an unchanged box
      // causes no new measurement.
      if (properties == nullptr || properties->GetFontSize() == size) return;
      properties->SetFontSize(size);
      // The font object carries a size of its own, which has to follow the one in the properties.
      if (TkwFont* font = properties->GetFont()) font->Size = size;
      changed = true;
    };
    if (TkwParagraphProperties* own = paragraph->GetFinalParagraphProperties()) resize(own->GetRunProperties());
    for (TkwDocItem* child : paragraph->GetItems()) {
      if (auto* run = dynamic_cast<TkwRun*>(child)) {
        resize(run->GetRunProperties());
        resize(run->GetFinalRunProperties());
      }
    }
    if (!changed) continue;
    // Measured again at the new size.
    ParagraphTagOf(*paragraph).SetNeedRecalculation(true);
    for (TkwDocItem* child : paragraph->GetItems())
      if (auto* run = dynamic_cast<TkwRun*>(child))
        for (TkwDocItem* piece : run->GetItems())
          if (auto* text = dynamic_cast<TkwTextitem*>(piece)) TextItemTagOf(*text).SetNeedRecalculation(true);
  }
  // The lines in the middle of the box.
  if (FBodyProperties == nullptr) FBodyProperties = std::make_unique<TkwBodyProperties>();
  // The measured height scaled to the chosen size: 115 at size 64 gives 73.6, so a box 100 high
  // gets a top inset of floor(26.4 / 2) = 13. Text taller than the box gets 0 rather than a
  // negative inset.
  const double fitted = height * size / kWordArtProbeSize;
  FBodyProperties->SetTopInset(std::max(0, static_cast<int>(std::floor((innerHeight - fitted) / 2))));
  FBodyProperties->SetBottomInset(0);
}

void TkwTextBox::Assign(const TkwDocItem& source, TkwDocItem& dest) const {
  const auto& from = CastItem<TkwTextBox>(source);
  auto& to = CastItem<TkwTextBox>(dest);
  if (&from == &to) return;
  TkwCompositeDocItem::Assign(source, dest);
  AssignPlacement(from, to);
  to.FRotationAngle = from.FRotationAngle;
  to.FzOrder = from.FzOrder;
  to.FWordArt = from.FWordArt;
  // A null here clears the copy's properties, so it does not keep a look the source lacks.
  to.FShapeProperties = from.FShapeProperties ? from.FShapeProperties->Clone() : nullptr;
  to.FBodyProperties = from.FBodyProperties ? from.FBodyProperties->Clone() : nullptr;
  // A source not laid out yet has an empty list, and so has the copy.
  TkwDocItemList layouted;
  ObjectList<TkwDocItem> copies;
  // layouted holds the pointers to draw and copies owns the objects behind them; both are handed
  // over together so that the list does not outlive its items.
  CloneItemsInto(from.FLayoutedDocItems, layouted, copies);
  to.SetLayoutedDocItems(std::move(layouted), std::move(copies));
}

std::unique_ptr<TkwDocItem> TkwTextBox::Clone() const {
  return CloneItem(*this);
}

}  // namespace kw
