// The saving half of the RTF document type for flow documents: pages of paragraphs and tables converted
// through the flow-model converters under their sections' settings.
#include "kwvRTFDocumentFlow.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <optional>
#include <vector>

#include "ImageCodecs.h"
#include "Metafile.h"
#include "Streams.h"
#include "SymbolFonts.h"
#include "kwRTFHeader.h"
#include "kwRTFInlineItems.h"
#include "kwRTFSection.h"
#include "kwRTFTable.h"
#include "kwvRTFDocument.h"
#include "kwWordDOMFields.h"
#include "kwWordDOMImages.h"
#include "kwWordDOMLayoutTags.h"
#include "kwWordDOMParagraphs.h"
#include "kwWordDOMSections.h"
#include "kwWordDOMTables.h"
#include "kwWordDOMTextBoxes.h"

namespace kw {

namespace {

constexpr double kTwipsPerPixel = 15;
constexpr double kPointsPerPixel = 72.0 / 96.0;
// Lengths beyond this are unset values of the model, not lengths.
constexpr int kLargestLength = 1 << 20;
// The largest side of a picture written; the model's sizes come from the files.
constexpr double kLargestPictureSide = 16384;
// The most pixels of a picture's bitmap.
constexpr double kLargestPicturePixels = 4096.0 * 4096.0;

int Length(int value) noexcept { return value > -kLargestLength && value < kLargestLength ? value : 0; }

TkwLineSpacing LineSpacingOf(TkwSpacingRule rule) noexcept {
  switch (rule) {
    case TkwSpacingRule::srExact: return TkwLineSpacing::lsExact;
    case TkwSpacingRule::srAtleast: return TkwLineSpacing::lsAtLeast;
    case TkwSpacingRule::srAuto: break;
  }
  return TkwLineSpacing::lsMultiple;
}

// The code table of a symbol font by its name; none for a text font. Fonts of codes without a table of
// signs give None.
std::optional<SymbolCodes> SymbolFontOf(std::u16string_view name) noexcept {
  if (const SymbolCodes codes = SymbolFontCodesOf(name); codes != SymbolCodes::None) return codes;
  for (const std::u16string_view other : {u"Webdings", u"MT Extra", u"Marlett"})
    if (SameTextAscii(name, other)) return SymbolCodes::None;
  return std::nullopt;
}

// Text that the layout placed after a tab.
bool IsTabbed(const TkwTextitem& item) noexcept {
  const auto* tag = dynamic_cast<const TkwTextItemTag*>(item.GetTag());
  return tag != nullptr && tag->GetIsTabbed();
}

// The first text piece of a field's result, and the run holding it; none when the result starts with
// something else.
const TkwTextitem* FirstPieceOf(const TkwField& field, const TkwRun*& run) noexcept {
  for (const auto& resultRun : field.GetResult())
    for (const TkwDocItem* child : resultRun->GetItems()) {
      run = resultRun.get();
      return dynamic_cast<const TkwTextitem*>(child);
    }
  return nullptr;
}

bool HasLabelRun(const TkwParagraph& paragraph) noexcept {
  const auto* tag = dynamic_cast<const TkwparagraphTag*>(paragraph.GetTag());
  return tag != nullptr && tag->GetIsNumParagraph() && paragraph.GetCount() > 0 &&
         dynamic_cast<const TkwRun*>(paragraph.GetItem(0)) != nullptr;
}

// The picture as the RTF gets it: PNG, JPEG, WMF and EMF files as they are, any other picture the codecs
// read as its bitmap; nothing for data that is no picture.
std::optional<rtf::TkwRTFGraphic> GraphicOf(Stream* stream) {
  if (stream == nullptr) return std::nullopt;
  stream->SetPosition(0);
  std::vector<std::uint8_t> data = stream->ReadRemaining();
  const auto starts = [&](std::initializer_list<std::uint8_t> head) {
    return data.size() >= head.size() && std::equal(head.begin(), head.end(), data.begin());
  };
  const bool emf = data.size() >= 44 && starts({1, 0, 0, 0}) && data[40] == ' ' && data[41] == 'E' &&
                   data[42] == 'M' && data[43] == 'F';
  const bool wmf = starts({0xD7, 0xCD, 0xC6, 0x9A}) || starts({1, 0, 9, 0}) || starts({2, 0, 9, 0});
  try {
    if (emf || wmf) {
      Metafile metafile;
      metafile.LoadFromBytes(data);
      return rtf::TkwRTFGraphic(std::move(metafile), std::move(data),
                                emf ? rtf::TkwRTFPictureFile::pfEMF : rtf::TkwRTFPictureFile::pfWMF);
    }
    Bitmap bitmap = DecodeImage(data);
    switch (DetectImageFormat(data)) {
      case ImageFormat::Png: return rtf::TkwRTFGraphic(std::move(bitmap), std::move(data), rtf::TkwRTFPictureFile::pfPNG);
      case ImageFormat::Jpeg:
        return rtf::TkwRTFGraphic(std::move(bitmap), std::move(data), rtf::TkwRTFPictureFile::pfJPEG);
      default: return rtf::TkwRTFGraphic(std::move(bitmap));
    }
  } catch (const Exception&) {
    // damaged, or no picture the platform reads
  }
  return std::nullopt;
}

// The section an element of a flow page belongs to: its parent.
const TkwSection* SectionOf(const TkwDocItem& item) noexcept {
  return dynamic_cast<const TkwSection*>(item.GetParent());
}

// A border side of the model as the writer's line: width in twips, none for a side without a width.
rtf::TkwRTFBorderLine BorderLineOf(const TkwBorder* side) noexcept {
  rtf::TkwRTFBorderLine line;
  if (side == nullptr || Length(side->GetBorderWidth()) <= 0) return line;
  line.Width = static_cast<int>(std::min<double>(Length(side->GetBorderWidth()) * kTwipsPerPixel, 75));
  line.Color = static_cast<TColor>(side->GetColor().ToColorRef());
  line.Style = PenStyleOf(side->GetPenStyle());
  line.Kind = side->GetKind();
  return line;
}

// The cell's fill and borders as the layout resolves them: the cell's own shading, else the table's; each
// side from the cell's own border, else the table's (the row's exception borders when it has any), its
// outer side at the table's edge and its inside line between cells.
void DecorateCell(const flow::TkwTable& table, int rowIndex, int cellIndex, rtf::TkwRTFCell& target) {
  const TkwTableRow& row = *table.GetRows()[rowIndex];
  const TkwTableCell& cell = *row.GetCells().GetItem(cellIndex);
  const TkwTableCellProperties* own = cell.GetTableCellProperties();
  const TkwTableProperties& tableProperties = table.GetTableProperties();
  if (own != nullptr && own->GetShadeApplied())
    target.SetBrush({static_cast<TColor>(own->GetFillColor().ToColorRef()), TkwBrushStyle::bsSolid});
  else if (tableProperties.GetShadeApplied())
    target.SetBrush({static_cast<TColor>(tableProperties.GetFillColor().ToColorRef()), TkwBrushStyle::bsSolid});
  const TkwTableProperties* exception = row.GetTablePropertiesException();
  const TkwTableProperties& sides =
      exception != nullptr && !exception->GetBorders().empty() ? *exception : tableProperties;
  const auto pick = [&](TkwBorderType outer, bool inside, TkwBorderType between, TkwBorderType side) {
    const TkwBorder* chosen = sides.GetBorder(outer);
    if (inside && sides.GetBorder(between) != nullptr) chosen = sides.GetBorder(between);
    if (own != nullptr && own->GetBorder(side) != nullptr) chosen = own->GetBorder(side);
    return BorderLineOf(chosen);
  };
  const int lastRow = table.GetRows().GetCount() - 1;
  const int lastCell = row.GetCells().GetCount() - 1;
  using Side = rtf::TkwRTFCellSide;
  target.SetBorderLine(Side::csTop, pick(TkwBorderType::Top, rowIndex > 0, TkwBorderType::InsideH, TkwBorderType::Top));
  target.SetBorderLine(Side::csBottom,
                       pick(TkwBorderType::Bottom, rowIndex < lastRow, TkwBorderType::InsideH, TkwBorderType::Bottom));
  target.SetBorderLine(Side::csLeft,
                       pick(TkwBorderType::Left, cellIndex > 0, TkwBorderType::InsideV, TkwBorderType::Left));
  target.SetBorderLine(Side::csRight,
                       pick(TkwBorderType::Right, cellIndex < lastCell, TkwBorderType::InsideV, TkwBorderType::Right));
}

rtf::TkwSectionBreak SectionBreakOf(TkwSectionType type) noexcept {
  switch (type) {
    case TkwSectionType::stContinuous: return rtf::TkwSectionBreak::sbNone;
    case TkwSectionType::stColumnSection: return rtf::TkwSectionBreak::sbColumn;
    case TkwSectionType::stEvenPageSection: return rtf::TkwSectionBreak::sbEvenPage;
    case TkwSectionType::stOddPageSection: return rtf::TkwSectionBreak::sbOddPage;
    case TkwSectionType::stNextPage: break;
  }
  return rtf::TkwSectionBreak::sbPage;
}

rtf::TkwPageNumberFormat PageNumberFormatOf(TkwNumFmt format) noexcept {
  switch (format) {
    case TkwNumFmt::nfLowerRoman: return rtf::TkwPageNumberFormat::pnLowerRoman;
    case TkwNumFmt::nfUpperRoman: return rtf::TkwPageNumberFormat::pnUpperRoman;
    case TkwNumFmt::nfLowerLetter: return rtf::TkwPageNumberFormat::pnLowerLetter;
    case TkwNumFmt::nfUpperLetter: return rtf::TkwPageNumberFormat::pnUpperLetter;
    default: return rtf::TkwPageNumberFormat::pnDecimal;
  }
}

}  // namespace

using namespace rtfsave;

bool IsFlowBodyElement(const TkwDocItem* item) noexcept {
  return dynamic_cast<const TkwParagraph*>(item) != nullptr || dynamic_cast<const flow::TkwTable*>(item) != nullptr;
}

void TkwRTFDocument::AssignFlowPage(const TkwDocItemList& elements, std::unordered_set<const TkwDocItem*>& taken) {
  // The settings of a run of elements without a section.
  const TkwSection none;
  // Where the page's part begins: in a new section, or at this length of the open section's body.
  const int sectionsBefore = FDocArea->GetSections().GetCount();
  const int bodyBefore = FFlowSectionOpen && FCurrentItemsList != nullptr ? FCurrentItemsList->GetCount() : 0;
  const TkwSection* sectionBefore = FLastFlowSection;
  const bool openBefore = FFlowSectionOpen;
  bool started = false;
  try {
    for (int i = 0; i < elements.GetCount(); ++i) {
      const TkwDocItem* element = elements.GetItem(i);
      if (!IsFlowBodyElement(element) || !taken.insert(element).second) continue;
      const TkwSection* section = SectionOf(*element);
      // An element that names no section goes with the one before it, or at the top of a page with the one
      // after it; without one to tell, with the section written last.
      for (int j = i + 1; section == nullptr && !started && j < elements.GetCount(); ++j)
        section = SectionOf(*elements.GetItem(j));
      if (section == nullptr) section = FLastFlowSection;
      started = true;
      if (!FFlowSectionOpen || section != FLastFlowSection) {
        FLastFlowSection = section;
        FFlowSectionOpen = true;
        // The first page of a section is the one its first element starts on.
        const bool first = section != nullptr && section->GetCount() > 0 && elements.IndexOf(section->GetItem(0)) >= 0;
        SaveFlowSection(section != nullptr ? *section : none, first);
      }
      if (const auto* paragraph = dynamic_cast<const TkwParagraph*>(element)) {
        std::unique_ptr<rtf::TkwRTFParagraph> converted =
            ConvertParagraph(*paragraph, {rtf::TkwRTFParagraphDestination::pdPage});
        // The paragraph that ends its section holds the section break.
        if (paragraph->GetContainsSection() && section != nullptr && section->GetCount() > 0 &&
            section->GetItem(section->GetCount() - 1) == paragraph)
          converted->SetSectionMark(true);
        FCurrentItemsList->Add(std::move(converted));
      } else if (const auto* table = dynamic_cast<const flow::TkwTable*>(element)) {
        FCurrentItemsList->Add(ConvertTable(*table));
      }
    }
  } catch (...) {
    // All or none of the page joins the document: what the pages before gave is written.
    FDocArea->DeleteSectionsFrom(sectionsBefore);
    if (openBefore && sectionsBefore > 0) {
      FSection = FDocArea->GetSections()[sectionsBefore - 1];
      FCurrentItemsList = &FSection->GetBody();
      while (FCurrentItemsList->GetCount() > bodyBefore) FCurrentItemsList->Delete(FCurrentItemsList->GetCount() - 1);
    }
    FLastFlowSection = sectionBefore;
    try {
      CloseFlowSection();
    } catch (...) {
      // the page's error is the one reported
    }
    throw;
  }
}

void TkwRTFDocument::PlaceTextBox(const TkwTextBox& box, rtf::TkwRTFParagraph& target) {
  if (FTextBoxDepth > 0)
    FNestedTextBoxes.push_back(&box);
  else
    target.GetParagraph().InsertElement(ConvertTextBox(box));
}

std::unique_ptr<rtf::TkwRTFTextbox> TkwRTFDocument::ConvertTextBox(const TkwTextBox& box) {
  auto result = std::make_unique<rtf::TkwRTFTextbox>(FInHeaderFooter);
  const TkwShapeProperties* shape = box.GetShapeProperties();
  int width = Length(box.GetWidth());
  int height = Length(box.GetHeight());
  if (width <= 0 && shape != nullptr) width = Length(shape->GetExtentX());
  if (height <= 0 && shape != nullptr) height = Length(shape->GetExtentY());
  const TPoint at = PlaceShape(box, *result);
  result->SetRect({static_cast<double>(at.X), static_cast<double>(at.Y), static_cast<double>(at.X + std::max(width, 1)),
                   static_cast<double>(at.Y + std::max(height, 1))});
  result->SetHAlignment(rtf::TkwHAlignment::haGeneral);
  // WordArt: its fitted lines in the middle of the box, as drawn.
  if (box.GetWordArt()) result->SetVAlignment(rtf::TkwVAlignment::vaCenter);
  // Text flows around the box as around the source's.
  const TkwGraphicsWrap* wrap = box.GetWrap();
  if (box.GetBehindDoc() || (wrap != nullptr && wrap->GetBehindDoc()))
    result->SetBehindText(true);
  else if (dynamic_cast<const TkwWrapTopAndBottom*>(wrap) != nullptr)
    result->SetWrap(1);
  else if (dynamic_cast<const TkwWrapSquare*>(wrap) != nullptr)
    result->SetWrap(2);
  else if (dynamic_cast<const TkwWrapTight*>(wrap) != nullptr)
    result->SetWrap(4);
  else if (dynamic_cast<const TkwWrapThrough*>(wrap) != nullptr)
    result->SetWrap(5);
  if (wrap != nullptr && result->GetWrap() != 3) {
    switch (wrap->GetWrapText()) {
      case TkwWrapText::wtLeft: result->SetWrapSides(1); break;
      case TkwWrapText::wtRight: result->SetWrapSides(2); break;
      case TkwWrapText::wtLargest: result->SetWrapSides(3); break;
      case TkwWrapText::wtBothSides: break;
    }
  }
  // A box in the line keeps the line's text off it in readers that place it at its anchor.
  if (box.GetIsInLine()) result->SetWrap(1);
  // A freeform's figures are not written: its box shows neither fill nor outline.
  const bool freeform = shape != nullptr && shape->GetGeometry() == TkwShapeGeometry::sgPath;
  if (shape != nullptr && (!shape->GetFilled() || freeform)) result->SetFilled(false);
  if (shape != nullptr && !freeform && shape->GetLineProperties() != nullptr &&
      shape->GetLineProperties()->GetWidth() > 0) {
    CanvasPen pen = result->GetPen();
    pen.Color = static_cast<TColor>(shape->GetLineProperties()->GetSolidFill().ToColorRef());
    result->SetPen(pen);
  }
  // Boxes within the box give their text to it: a shape holds no shapes.
  struct Depth {
    int& value;
    explicit Depth(int& v) : value(v) { ++value; }
    ~Depth() { --value; }
  } depth(FTextBoxDepth);
  const std::vector<const TkwTextBox*> outer = std::move(FNestedTextBoxes);
  FNestedTextBoxes.clear();
  std::vector<const TkwDocItem*> items;
  for (const TkwDocItem* item : box.GetItems()) items.push_back(item);
  FillTextBox(items, *result);
  FNestedTextBoxes = outer;
  return result;
}

TPoint TkwRTFDocument::PlaceShape(const TkwTextBox& box, rtf::TkwRTFTextbox& target) const {
  using HRef = rtf::TkwShapeHReference;
  using VRef = rtf::TkwShapeVReference;
  // A box in the line is marked so, and stands where the layout put it on the page: readers that anchor such a
  // shape to its paragraph or line put it at the top of the paragraph or the page, over or above the text.
  if (box.GetIsInLine()) {
    target.SetInLine(true);
    return {Length(box.GetX()), Length(box.GetY())};
  }
  // The source's reference and offsets (a box of a group at its place in the group), so that the box moves with
  // its paragraph as a reader lays the text out. Where the source aligns the box, the offset is where the layout
  // put it from the reference; other references count from the page, where the layout put the box.
  const TkwPageMargins* margins = FLastFlowSection != nullptr ? &FLastFlowSection->GetPageMargin() : nullptr;
  const int marginLeft = margins != nullptr ? Length(margins->GetLeft()) : 0;
  const int marginTop = margins != nullptr ? std::abs(Length(margins->GetTop())) : 0;
  const int groupX = box.GetIsInGroup() ? box.GetOffsetInGroupX() : 0;
  const int groupY = box.GetIsInGroup() ? box.GetOffsetInGroupY() : 0;
  const bool alignedX = box.GetHAlignment() != TkwDrawingHAlignment::dhaNoAlignment;
  const bool alignedY = box.GetVAlignment() != TkwDrawingVAlignment::dvaNoAlignment;
  TPoint at{Length(box.GetX()), Length(box.GetY())};
  switch (box.GetHRelativePosition()) {
    case TkwHRelativePosition::hrpMargin:
    case TkwHRelativePosition::hrpColumn:
      target.SetHReference(box.GetHRelativePosition() == TkwHRelativePosition::hrpMargin ? HRef::shMargin
                                                                                          : HRef::shColumn);
      at.X = alignedX ? at.X - marginLeft : Length(box.GetPositionX()) + groupX;
      break;
    case TkwHRelativePosition::hrpCharacter:
      if (alignedX) break;
      target.SetHReference(HRef::shCharacter);
      at.X = Length(box.GetPositionX()) + groupX;
      break;
    default: break;
  }
  switch (box.GetVRelativePosition()) {
    case TkwVRelativePosition::vrpMargin:
      // Down from the top margin is down from the page's top by the margin: readers that take the margin's
      // word as the paragraph's are spared it.
      if (!alignedY) at.Y = marginTop + Length(box.GetPositionY()) + groupY;
      break;
    case TkwVRelativePosition::vrpParagraph:
    case TkwVRelativePosition::vrpLine:
      target.SetVReference(box.GetVRelativePosition() == TkwVRelativePosition::vrpLine ? VRef::svLine
                                                                                       : VRef::svParagraph);
      at.Y = Length(box.GetPositionY()) + groupY;
      break;
    default: break;
  }
  return at;
}

void TkwRTFDocument::FillTextBox(const std::vector<const TkwDocItem*>& content, rtf::TkwRTFTextbox& target) {
  for (const TkwDocItem* item : content) {
    if (const auto* paragraph = dynamic_cast<const TkwParagraph*>(item)) {
      target.InsertElement(ConvertParagraph(*paragraph, {rtf::TkwRTFParagraphDestination::pdPage}));
      std::vector<const TkwTextBox*> nested;
      nested.swap(FNestedTextBoxes);
      for (const TkwTextBox* box : nested) {
        std::vector<const TkwDocItem*> inner;
        for (const TkwDocItem* child : box->GetItems()) inner.push_back(child);
        FillTextBox(inner, target);
      }
    } else if (const auto* table = dynamic_cast<const flow::TkwTable*>(item)) {
      // A box holds paragraphs only: a table's cells give theirs in reading order.
      for (const auto& row : table->GetRows())
        for (const auto& cell : row->GetCells()) {
          std::vector<const TkwDocItem*> inner;
          for (const auto& child : cell->GetDocItems()) inner.push_back(child.get());
          FillTextBox(inner, target);
        }
    }
  }
}

void TkwRTFDocument::SaveFlowSection(const TkwSection& section, bool first) {
  FPageWidth = section.GetPageWidth();
  FPageHeight = section.GetPageHeight();
  // The section's margins and header and footer distances; a negative top or bottom margin (the body never
  // moves for a taller header or footer) is written by its size.
  const TkwPageMargins& margins = section.GetPageMargin();
  FLeftMargin = Length(margins.GetLeft()) * kPointsPerPixel;
  FRightMargin = Length(margins.GetRight()) * kPointsPerPixel;
  FTopMargin = std::abs(Length(margins.GetTop())) * kPointsPerPixel;
  FBottomMargin = std::abs(Length(margins.GetBottom())) * kPointsPerPixel;
  FHeaderDistance = Length(margins.GetHeader());
  FFooterDistance = Length(margins.GetFooter());
  FColumn.clear();
  // Columns of one width and one gap are written by their gap, others one by one.
  const ObjectList<TkwWordColumn>& list = section.GetColumns();
  const int columns = list.GetCount();
  bool equal = true;
  for (int i = 1; i < columns; ++i)
    equal = equal && list[i]->GetWidth() == list[0]->GetWidth() &&
            (i + 1 == columns || list[i]->Getspace() == list[0]->Getspace());
  if (columns > 1 && !equal)
    for (const auto& column : list)
      FColumn.push_back(
          {static_cast<double>(Length(column->Getspace())), static_cast<double>(Length(column->GetWidth()))});
  BeginPage();
  FHeaderDistance = FFooterDistance = 0;
  FSection->SetBreak(SectionBreakOf(section.GetSectionType()));
  // The section's page numbers: restarted where its first page is written, in its format on every page.
  if (first && section.GetPageNumberStart() >= 0) FSection->SetPageNumberStart(section.GetPageNumberStart());
  FSection->SetPageNumberFormat(PageNumberFormatOf(section.GetPageNumberFormat()));
  if (columns > 1) {
    FSection->SetColumnCount(columns);
    if (equal) FSection->SetColumnGap(std::max(0, Length(list[0]->Getspace())));
  }
  const auto convert = [&](const TkwHeaderFooterElement& element, rtf::TkwRTFElements& (rtf::TkwRTFSection::*create)(
                                                                   rtf::TkwHeaderFooterPages),
                           rtf::TkwHeaderFooterPages pages) {
    if (!element.Getelements().IsEmpty()) ConvertContent(element.Getelements(), (FSection->*create)(pages));
  };
  using Pages = rtf::TkwHeaderFooterPages;
  if (section.GetIsTitlePage() && first) {
    FSection->SetTitlePage(true);
    convert(section.GetFirstPageHeader(), &rtf::TkwRTFSection::CreateHeader, Pages::hpFirst);
    convert(section.GetFirstPageFooter(), &rtf::TkwRTFSection::CreateFooter, Pages::hpFirst);
  }
  if (const auto color = section.GetPageColor()) FDocArea->SetPageColor(static_cast<TColor>(color->ToColorRef()));
  if (section.GetIsEvenOddHeaders()) {
    FDocArea->SetFacingPages(true);
    convert(section.GetEvenPageHeader(), &rtf::TkwRTFSection::CreateHeader, Pages::hpLeft);
    convert(section.GetDefaultPageHeader(), &rtf::TkwRTFSection::CreateHeader, Pages::hpRight);
    convert(section.GetEvenPageFooter(), &rtf::TkwRTFSection::CreateFooter, Pages::hpLeft);
    convert(section.GetDefaultPageFooter(), &rtf::TkwRTFSection::CreateFooter, Pages::hpRight);
  } else {
    convert(section.GetDefaultPageHeader(), &rtf::TkwRTFSection::CreateHeader, Pages::hpAll);
    convert(section.GetDefaultPageFooter(), &rtf::TkwRTFSection::CreateFooter, Pages::hpAll);
  }
}

void TkwRTFDocument::ConvertContent(const ObjectList<TkwDocItem>& content, rtf::TkwRTFElements& target) {
  struct Flag {
    bool& value;
    bool before;
    explicit Flag(bool& v) : value(v), before(v) { value = true; }
    ~Flag() { value = before; }
  } headerFooter(FInHeaderFooter);
  for (const auto& item : content) {
    if (const auto* paragraph = dynamic_cast<const TkwParagraph*>(item.get())) {
      target.Add(ConvertParagraph(*paragraph, {rtf::TkwRTFParagraphDestination::pdPage}));
    } else if (const auto* table = dynamic_cast<const flow::TkwTable*>(item.get())) {
      target.Add(ConvertTable(*table));
    }
  }
}

std::unique_ptr<rtf::TkwRTFParagraph> TkwRTFDocument::ConvertParagraph(const TkwParagraph& paragraph,
                                                                       rtf::TkwRTFParagraphDestinations dest) {
  auto result = std::make_unique<rtf::TkwRTFParagraph>(
      *FRTFHeader, FRTFHeader->GetStyleManager().GetStyleIndex("Normal"), dest);
  const TkwParagraphProperties* properties = paragraph.GetFinalParagraphProperties();
  if (properties == nullptr) properties = paragraph.GetParagraphProperties();
  if (properties != nullptr) {
    rtf::TkwTextFormatting& settings = result->GetParagraph().GetSettings();
    settings.SetBeforeSpace(Length(properties->GetSpaceBefore()) * kTwipsPerPixel);
    settings.SetAfterSpace(Length(properties->GetSpaceAfter()) * kTwipsPerPixel);
    settings.SetLeftIndent(Length(properties->GetLeftIndent()) * kTwipsPerPixel);
    settings.SetRightIndent(Length(properties->GetRightIndent()) * kTwipsPerPixel);
    settings.SetFirstLineIndent(Length(properties->GetFirstLineIndent()) * kTwipsPerPixel);
    settings.SetLineSpacing(Length(properties->GetLineSpacing()));
    settings.SetLineSpacingOption(LineSpacingOf(properties->GetLineSpacingRule()));
    settings.SetAlignment(AlignmentOf(properties->GetHAlignment()));
    settings.SetRightToLeft(properties->GetRightToLeft());
    settings.SetPageBreakBefore(properties->GetPageBreakBefore());
    if (properties->GetHasShading())
      result->GetParagraph().SetShading(
          FRTFHeader->AddColorInfoToColorTable(static_cast<TColor>(properties->GetShadingColor().ToColorRef())));
    // The final properties' borders, else the paragraph's own, which the layout draws.
    const TkwParaBorder* border = properties->GetParaBorder();
    if (const TkwParagraphProperties* own = paragraph.GetParagraphProperties();
        border == nullptr && own != nullptr)
      border = own->GetParaBorder();
    if (border != nullptr) {
      // Each side with its own line and distance from the text.
      rtf::TkwParaBorder target;
      using Side = rtf::TkwRTFCellSide;
      const auto side = [&](const TkwBorder* line, Side at) {
        if (BorderLineOf(line).Width <= 0) return;
        target.SetSide(at, BorderLineOf(line),
                       static_cast<int>(std::min(std::max(0, Length(line->Getspace())) * kTwipsPerPixel, 31680.0)));
      };
      side(border->GetTop(), Side::csTop);
      side(border->GetLeft(), Side::csLeft);
      side(border->GetBottom(), Side::csBottom);
      side(border->GetRight(), Side::csRight);
      if (target.GetHasSides()) settings.SetBorder(target);
    }
    for (const TkwTab& stop : properties->GetTabs()) {
      const int at = Length(stop.GetPosition());
      if (at > 0) settings.AddTabStop({at * kTwipsPerPixel, stop.GetTabStopValue(), stop.GetLeadingChar()});
    }
  }
  int tab = 0;
  // A list paragraph's label run comes first; the text after it starts at the indent, through a tab.
  bool label = HasLabelRun(paragraph);
  for (const TkwDocItem* item : paragraph.GetItems()) {
    if (const auto* run = dynamic_cast<const TkwRun*>(item)) {
      double labelTab = 0;
      if (label && properties != nullptr && Length(properties->GetLeftIndent()) > 0)
        labelTab = Length(properties->GetLeftIndent()) * kTwipsPerPixel;
      else if (label)
        labelTab = -1;
      ConvertRun(*run, paragraph, *result, tab, labelTab);
      label = false;
    } else if (const auto* field = dynamic_cast<const TkwField*>(item)) {
      // A page number or page count stays a field, so that each page of a section shows its own.
      const TkwFieldInstruction instruction = field->GetFieldCode().GetFieldInstruction();
      const char* word = instruction == TkwFieldInstruction::fiPage       ? "PAGE"
                         : instruction == TkwFieldInstruction::fiNumPages ? "NUMPAGES"
                                                                          : nullptr;
      // A tab before the field is marked on the result's first piece; it is written ahead of the field, whose
      // result a reader replaces.
      const TkwRun* leadRun = nullptr;
      const TkwTextitem* lead = word != nullptr ? FirstPieceOf(*field, leadRun) : nullptr;
      if (lead != nullptr && IsTabbed(*lead))
        ConvertRun(*leadRun, paragraph, *result, tab, 0, nullptr, true);
      else
        lead = nullptr;
      if (word != nullptr) result->GetParagraph().InsertElement(std::make_unique<rtf::TkwRTFFieldMark>(word));
      for (const auto& resultRun : field->GetResult()) ConvertRun(*resultRun, paragraph, *result, tab, 0, lead);
      if (word != nullptr) result->GetParagraph().InsertElement(std::make_unique<rtf::TkwRTFFieldMark>());
    } else if (const auto* image = dynamic_cast<const TkwWordImage*>(item)) {
      ConvertImage(*image, *result);
    } else if (const auto* box = dynamic_cast<const TkwTextBox*>(item)) {
      PlaceTextBox(*box, *result);
    }
  }
  // A paragraph without text is a line of its mark's size, as tall as the source's.
  const auto& written = result->GetParagraph().GetDocItems();
  const bool text = std::any_of(written.begin(), written.end(), [](const auto& element) {
    return dynamic_cast<const rtf::TkwRTFTextItem*>(element.get()) != nullptr;
  });
  if (!text && properties != nullptr && properties->GetRunProperties() != nullptr)
    ConvertMark(*properties->GetRunProperties(), *result);
  return result;
}

void TkwRTFDocument::ConvertMark(const TkwRunProperties& mark, rtf::TkwRTFParagraph& target) {
  const int size = mark.GetFontSize();
  if (size <= 0 || size > 1638) return;
  Font font;
  if (!mark.GetFontName().empty()) font.SetName(mark.GetFontName());
  font.SetSize(size);
  font.SetStyle(StylesOf(mark.GetFontStyle()));
  target.GetParagraph().InsertTextItem(UnicodeString(), FRTFHeader->AddFontInfoToFontTable(font), 0, font.GetStyle(),
                                       2 * size, font.GetCharset(), 0, 0, rtf::TkwTextRise::trNormal);
}

void TkwRTFDocument::ConvertRun(const TkwRun& run, const TkwParagraph& paragraph, rtf::TkwRTFParagraph& target,
                                int& tab, double tabAfter, const TkwTextitem* tabWritten, bool tabOnly) {
  const TkwRunProperties* properties = run.GetFinalRunProperties();
  if (properties == nullptr) properties = run.GetRunProperties();
  const TkwFont* sourceFont = properties != nullptr ? properties->GetFont() : nullptr;
  Font font;
  UnicodeString name = properties != nullptr ? properties->GetFontName() : UnicodeString();
  if (name.empty() && sourceFont != nullptr) name = sourceFont->Name;
  // A nameless font would enter the font table without a name; the platform's default name stands in.
  if (!name.empty()) font.SetName(name);
  int size = properties != nullptr ? properties->GetFontSize() : 0;
  if ((size <= 0 || size > 1638) && sourceFont != nullptr) size = sourceFont->Size;
  if (size <= 0 || size > 1638) size = 10;
  font.SetSize(size);
  // Text in a symbol font: its entry declares the symbol character set, its codes are written as the signs
  // they show.
  const std::optional<SymbolCodes> symbol = SymbolFontOf(font.GetName());
  if (symbol) font.SetCharset(SYMBOL_CHARSET);
  if (properties != nullptr) {
    font.SetStyle(StylesOf(properties->GetFontStyle()));
    font.SetColor(static_cast<TColor>(properties->GetBrush().Color.ToColorRef()));
  }
  const int fontIndex = FRTFHeader->AddFontInfoToFontTable(font);
  // Text of the automatic colour keeps it (\cf0), so that a reader draws it white on dark shading.
  const int colorIndex = properties != nullptr && properties->GetAutoColor()
                             ? 0
                             : FRTFHeader->AddColorInfoToColorTable(font.GetColor());
  const rtf::TkwTextRise rise =
      properties != nullptr ? RiseOf(properties->GetTextAlignment()) : rtf::TkwTextRise::trNormal;
  // The complex-script font, size and weight of a right-to-left run; the Latin ones stand in for a font and
  // size it does not state.
  std::optional<rtf::TkwComplexScript> complex;
  if (properties != nullptr && properties->GetRightToLeft()) {
    rtf::TkwComplexScript c;
    c.RightToLeft = properties->GetRightToLeft();
    c.FontIndex = fontIndex;
    if (!properties->GetCS().empty()) {
      Font complexFont;
      complexFont.SetName(properties->GetCS());
      c.FontIndex = FRTFHeader->AddFontInfoToFontTable(complexFont);
    }
    const int complexSize = properties->GetComplexFontSize();
    c.FontSize = complexSize >= 1 && complexSize <= 3276 ? complexSize : 2 * size;
    c.Bold = properties->GetComplexBold();
    c.Italic = properties->GetComplexItalic();
    complex = c;
  }
  rtf::TkwParagraphItem& item = target.GetParagraph();
  // The run's highlight and shading, their colours in the colour table.
  struct Highlight {
    rtf::TkwParagraphItem& item;
    ~Highlight() {
      item.SetRunHighlight(0);
      item.SetRunShading(0);
      item.SetRunSymbol(std::nullopt);
    }
  } highlight{item};
  item.SetRunSymbol(symbol);
  if (properties != nullptr && properties->GetIsHighLightColor())
    item.SetRunHighlight(
        FRTFHeader->AddColorInfoToColorTable(static_cast<TColor>(properties->GetHighLightColor().ToColorRef())));
  if (properties != nullptr && properties->GetHasShading())
    item.SetRunShading(
        FRTFHeader->AddColorInfoToColorTable(static_cast<TColor>(properties->GetShadingColor().ToColorRef())));
  const auto insert = [&](const UnicodeString& text, double position) {
    item.InsertTextItem(text, fontIndex, colorIndex, font.GetStyle(), 2 * size, font.GetCharset(), 0, position, rise,
                        complex);
  };
  // The paragraph's tab stops in order across its runs; once they run out, the reader's next stop.
  const auto nextTab = [&] {
    double position = -1;
    const TkwParagraphProperties* pp = paragraph.GetFinalParagraphProperties();
    if (pp == nullptr) pp = paragraph.GetParagraphProperties();
    if (pp != nullptr && tab < static_cast<int>(pp->GetTabs().size())) {
      const int at = Length(pp->GetTabs()[static_cast<std::size_t>(tab++)].GetPosition());
      if (at > 0) position = at * kTwipsPerPixel;
    }
    return position;
  };
  if (tabOnly) {
    insert(UnicodeString(), nextTab());
    return;
  }
  // The layout cuts text into pieces: the pieces between two tabs, breaks or pictures make one text run.
  UnicodeString pending;
  double pendingTab = 0;
  const auto flush = [&] {
    if (!pending.empty() || pendingTab != 0) insert(pending, pendingTab);
    pending.clear();
    pendingTab = 0;
  };
  for (const TkwDocItem* child : run.GetItems()) {
    if (const auto* text = dynamic_cast<const TkwTextitem*>(child)) {
      // Laid-out text carries its tabs as a mark on the piece after each.
      if (IsTabbed(*text) && text != tabWritten) {
        flush();
        pendingTab = nextTab();
      }
      pending += text->GetText();
      continue;
    }
    flush();
    if (const auto* brk = dynamic_cast<const TkwBreak*>(child)) {
      switch (brk->GetBreakType()) {
        case TkwBreakType::btTab:
          insert(UnicodeString(), nextTab());
          break;
        case TkwBreakType::btLine:
          item.InsertElement(std::make_unique<rtf::TkwRTFBreak>(rtf::TkwRTFBreakKind::bkLine));
          break;
        case TkwBreakType::btPage:
        case TkwBreakType::btColumn: {
          // A table cell holds no page or column break: the text only goes on in a new line.
          rtf::TkwRTFBreakKind kind = rtf::TkwRTFBreakKind::bkLine;
          if (!target.IsTableParagraph())
            kind = brk->GetBreakType() == TkwBreakType::btPage ? rtf::TkwRTFBreakKind::bkPage
                                                              : rtf::TkwRTFBreakKind::bkColumn;
          item.InsertElement(std::make_unique<rtf::TkwRTFBreak>(kind));
          break;
        }
        case TkwBreakType::btNone:
        case TkwBreakType::btPara: break;
      }
    } else if (const auto* image = dynamic_cast<const TkwWordImage*>(child)) {
      ConvertImage(*image, target);
    } else if (const auto* box = dynamic_cast<const TkwTextBox*>(child)) {
      PlaceTextBox(*box, target);
    }
  }
  flush();
  if (tabAfter != 0) insert(UnicodeString(), tabAfter);
}

void TkwRTFDocument::ConvertImage(const TkwWordImage& image, rtf::TkwRTFParagraph& target) {
  double width = image.GetWidth();
  double height = image.GetHeight();
  if (width <= 0 || height <= 0) {
    width = image.GetSize().cx;
    height = image.GetSize().cy;
  }
  if (!(width >= 1 && height >= 1 && width <= kLargestPictureSide && height <= kLargestPictureSide)) return;
  std::optional<rtf::TkwRTFGraphic> graphic = GraphicOf(image.GetImageStream());
  if (!graphic) return;
  // A bitmap written as PNG keeps its pixels, fewer for a very large one, which readers stretch over the
  // display size.
  if (const Bitmap* bitmap = graphic->GetBitmap(); bitmap != nullptr && graphic->GetFile() == nullptr) {
    const double pixels = static_cast<double>(bitmap->GetWidth()) * bitmap->GetHeight();
    if (pixels > kLargestPicturePixels) {
      const double scale = std::sqrt(kLargestPicturePixels / pixels);
      Bitmap smaller = *bitmap;
      if (!StretchBitmap(smaller, std::max(1, static_cast<int>(bitmap->GetWidth() * scale)),
                         std::max(1, static_cast<int>(bitmap->GetHeight() * scale))))
        return;
      graphic = rtf::TkwRTFGraphic(std::move(smaller));
    }
  }
  auto picture = std::make_unique<rtf::TkwRTFInlinePicture>(*graphic, *FRTFHeader);
  picture->GetSettings().SetOutputImageFormat(rtf::TkwOutputImageFormat::ifPNG);
  picture->SetDisplayRect({0, 0, std::nearbyint(width), std::nearbyint(height)});
  target.GetParagraph().InsertElement(std::move(picture));
}

std::unique_ptr<rtf::TkwRTFTableItem> TkwRTFDocument::ConvertTable(const flow::TkwTable& table) {
  auto result = std::make_unique<rtf::TkwRTFTableItem>(*FRTFHeader);
  for (int i = 0; i < table.GetRows().GetCount(); ++i) {
    result->InsertRow(-1, -1);
    double right = 0;
    int cellIndex = 0;
    for (const auto& cell : table.GetRows()[i]->GetCells()) {
      // The laid-out width where the cell states none.
      int width = Length(cell->GetWidth());
      if (width <= 0) width = Length(cell->GetActCellWidth());
      if (width <= 0) width = 1;
      rtf::TkwRTFCell* target = result->InsertCell(i, width * kTwipsPerPixel, -1);
      right += width;
      target->SetRight(right);
      DecorateCell(table, i, cellIndex++, *target);
      for (const auto& owned : cell->GetDocItems()) {
        const TkwDocItem* item = owned.get();
        if (const auto* paragraph = dynamic_cast<const TkwParagraph*>(item))
          target->InsertElement(ConvertParagraph(*paragraph, {rtf::TkwRTFParagraphDestination::pdTable}));
        else if (const auto* nested = dynamic_cast<const flow::TkwTable*>(item))
          target->InsertElement(ConvertTable(*nested));
      }
    }
  }
  return result;
}

std::unique_ptr<Bitmap> TkwRTFDocument::LoadImageAsBitmap(Stream* stream, double width, double height) {
  if (stream == nullptr) return nullptr;
  const double w = std::nearbyint(width);
  const double h = std::nearbyint(height);
  if (!(w >= 1 && h >= 1 && w <= kLargestPictureSide && h <= kLargestPictureSide) || w * h > kLargestPicturePixels)
    return nullptr;
  auto bitmap = std::make_unique<Bitmap>();
  try {
    stream->SetPosition(0);
    *bitmap = DecodeImage(*stream);
  } catch (const std::exception&) {
    // Formats the decoder does not read (metafiles among them) and damaged images.
    return nullptr;
  }
  if (!StretchBitmap(*bitmap, static_cast<int>(w), static_cast<int>(h))) return nullptr;
  return bitmap;
}

bool TkwRTFDocument::StretchBitmap(Bitmap& bitmap, int width, int height) {
  if (bitmap.IsEmpty() || bitmap.GetHeight() <= 0) return false;
  try {
    Bitmap stretched(width, height, PixelFormat::Argb32);
    const int sourceWidth = bitmap.GetWidth();
    const int sourceHeight = bitmap.GetHeight();
    // Each new pixel takes the source pixel under its centre, so the source covers the whole width and height.
    std::vector<int> columns(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x)
      columns[static_cast<std::size_t>(x)] =
          std::min(sourceWidth - 1, static_cast<int>((x + 0.5) * sourceWidth / width));
    for (int y = 0; y < height; ++y) {
      const int sy = std::min(sourceHeight - 1, static_cast<int>((y + 0.5) * sourceHeight / height));
      for (int x = 0; x < width; ++x) stretched.SetPixel(x, y, bitmap.GetPixel(columns[static_cast<std::size_t>(x)], sy));
    }
    bitmap = std::move(stretched);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace kw
