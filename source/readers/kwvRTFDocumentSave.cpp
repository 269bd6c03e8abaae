// The saving half of the RTF document type: pages of positioned text reflowed and written as RTF.
#include <algorithm>
#include <cmath>
#include <exception>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "Exceptions.h"
#include "ShellOpen.h"
#include "Streams.h"
#include "kwFormatter.h"
#include "kwRTFColumnBreak.h"
#include "kwRTFFontNames.h"
#include "kwRTFHeader.h"
#include "kwRTFTable.h"
#include "kwUprightText.h"
#include "kwUtils.h"
#include "kwvConvUtils.h"
#include "kwvRTFDocument.h"
#include "kwvRTFDocumentHandler.h"
#include "kwvReplaceFile.h"
#include "kwWordDOMSections.h"
#include "kwExceptions.h"
#include "kwvTextElementCopy.h"
#include "kwvRTFDocumentFlow.h"
#include "kwvSpaceWidth.h"

namespace kw {

namespace {

constexpr int kMarginPoints = 72;
constexpr double kPixelsPerPoint = 96.0 / 72.0;
// The share of the page width a side margin gives up beyond the text's own edge.
constexpr double kFaceRoomShare = 0.02;

// The margin of a page side of this length: the usual one, but never more than a quarter of the length.
double BoundedMargin(double length) noexcept {
  return length > 0 ? std::min<double>(kMarginPoints, length / 4) : kMarginPoints;
}

// Runs of blanks only (spaces a producer left between fields, at line ends) carry no text for the reflow; they
// would stand as lines and cells of their own.
bool IsBlankText(const UnicodeString& text) noexcept {
  return std::all_of(text.begin(), text.end(), [](char16_t c) {
    return c == u' ' || c == u'\t' || c == 0x00A0 || (c >= 0x2000 && c <= 0x200B) || c == 0x3000;
  });
}

// The paragraph the formatter puts between two columns: one empty element breaking the column.
bool IsColumnBreak(const TkwFormatterParagraph& paragraph) {
  if (paragraph.GetDocItems().GetCount() != 1) return false;
  const auto* element = dynamic_cast<const TkwTextElement*>(paragraph.GetDocItems()[0]);
  return element != nullptr && element->GetTextBreak() == TkwBreakType::btColumn && element->GetText().empty();
}

}  // namespace

namespace rtfsave {

rtf::TkwHAlignment AlignmentOf(TkwHAlignment alignment) noexcept {
  switch (alignment) {
    case TkwHAlignment::haLeft: return rtf::TkwHAlignment::haLeft;
    case TkwHAlignment::haCenter: return rtf::TkwHAlignment::haCenter;
    case TkwHAlignment::haRight: return rtf::TkwHAlignment::haRight;
    case TkwHAlignment::haJustify: return rtf::TkwHAlignment::haJustify;
  }
  return rtf::TkwHAlignment::haLeft;
}

rtf::TkwTextRise RiseOf(TkwTextAlignment alignment) noexcept {
  switch (alignment) {
    case TkwTextAlignment::taSuperscript: return rtf::TkwTextRise::trSuperscript;
    case TkwTextAlignment::taSubscript: return rtf::TkwTextRise::trSubscript;
    case TkwTextAlignment::taBaseline: break;
  }
  return rtf::TkwTextRise::trNormal;
}

FontStyles StylesOf(const TkwFontStyles& styles) {
  FontStyles result;
  if (styles.Contains(TkwFontStyle::fsBold)) result.Include(FontStyle::Bold);
  if (styles.Contains(TkwFontStyle::fsItalic)) result.Include(FontStyle::Italic);
  if (styles.Contains(TkwFontStyle::fsUnderline)) result.Include(FontStyle::Underline);
  if (styles.Contains(TkwFontStyle::fsStrikeOut)) result.Include(FontStyle::StrikeOut);
  return result;
}

// The LOGFONT pitch and family of a font's family kind; 0 where it tells none.
std::uint8_t PitchAndFamilyOf(const TkwFontFamilies& families) {
  if (families.Contains(TkwFontFamily::ffRoman)) return FF_ROMAN;
  if (families.Contains(TkwFontFamily::ffSwiss)) return FF_SWISS;
  if (families.Contains(TkwFontFamily::ffModern)) return FF_MODERN | TMPF_FIXED_PITCH;
  if (families.Contains(TkwFontFamily::ffScript)) return FF_SCRIPT;
  if (families.Contains(TkwFontFamily::ffDecor)) return FF_DECORATIVE;
  return 0;
}

rtf::TkwSectionType SectionTypeOf(TkwSectionType type, rtf::TkwSectionType before) noexcept {
  switch (type) {
    case TkwSectionType::stNextPage: return rtf::TkwSectionType::stPage;
    case TkwSectionType::stContinuous: return rtf::TkwSectionType::stNone;
    case TkwSectionType::stColumnSection: return rtf::TkwSectionType::stColumn;
    case TkwSectionType::stOddPageSection:
    case TkwSectionType::stEvenPageSection: break;
  }
  return before;
}

}  // namespace rtfsave

using namespace rtfsave;

TkwRTFDocument::TkwRTFDocument()
    : FRTFHeader(std::make_unique<rtf::TkwRTFHeader>()),
      FDocArea(std::make_unique<rtf::TkwRTFDocArea>()),
      FSpaceWidths(std::make_unique<TkwSpaceWidths>()) {}

TkwRTFDocument::~TkwRTFDocument() { ReleaseModel(); }

rtf::TkwPageItem* TkwRTFDocument::GetRTFPages(int index) const {
  if (index < 0 || index >= static_cast<int>(FPages.size())) throw EArgumentOutOfRangeException();
  return FPages[static_cast<std::size_t>(index)].get();
}

void TkwRTFDocument::Assign(TkwBaseDocument& sourceDocument, const UnicodeString& pageRange) {
  const TkwPageRange pages = ParsePageRange(pageRange, sourceDocument.GetPageCount());
  // Points per unit of the source's page sizes.
  const double pointsPerUnit = 1 / PointsToUnit(sourceDocument.GetMeasurementUnit(), 1);
  // Flow elements written by this call: one split over two pages is written once.
  std::unordered_set<const TkwDocItem*> taken;
  // The sections of an earlier call are not continued.
  CloseFlowSection();
  for (const int number : pages) {
    TkwPage* page = sourceDocument.GetPage(number);
    if (page == nullptr) continue;
    const TkwDocItemList* found = nullptr;
    try {
      found = &page->GetPageElements();
    } catch (const EAbstractError&) {
      // Pages of pictures and metafiles hold no positioned items.
      throw ExNoTextToConvert();
    }
    ++FAssignedPageCount;
    const TkwDocItemList& elements = *found;
    if (elements.IsEmpty()) continue;
    if (IsFlowBodyElement(elements.GetItem(0))) {
      AssignFlowPage(elements, taken);
      // The open section goes on over the next page.
      FlushSections(true);
      continue;
    }
    if (dynamic_cast<const TkwTextElement*>(elements.GetItem(0)) == nullptr) continue;
    CloseFlowSection();
    AssignTextPage(*page, pointsPerUnit);
  }
  CloseFlowSection();
}

void TkwRTFDocument::CloseFlowSection() {
  FLastFlowSection = nullptr;
  FFlowSectionOpen = false;
  FlushSections();
}

void TkwRTFDocument::AssignTextPage(TkwPage& page, double pointsPerUnit) {
  const TkwPageSize size = page.GetPageSize();
  // The copies outlive the formatter, whose sections refer to them.
  TkwTextElementStore copies;
  for (const TkwDocItem* item : page.GetPageElements()) {
    const auto* element = dynamic_cast<const TkwTextElement*>(item);
    if (element == nullptr || IsBlankText(element->GetText())) continue;
    CopyTextElement(*element, copies);
  }
  // A page's text at a time: the source makes it again when asked.
  ReleasePageElements(page);
  TkwPageData data;
  double width = size.Width * pointsPerUnit;
  double height = size.Height * pointsPerUnit;
  // Text that runs down, up or upside down on the page is written on the page turned to read it.
  TurnText(copies.Items, TextQuarterTurns(copies.Items), width, height);
  data.SetPageHeight(height);
  data.SetPageWidth(width);
  // The margins leave at least half the page in each direction to the text. A margin the text reaches into on
  // the page gives way to it: a side margin with some room for a wider face standing in for the source's, the
  // bottom with room for lines set taller (the text starts at the top margin, however far down it starts).
  TkwPageMargins& margins = *data.GetPageMargin();
  const double across = BoundedMargin(data.GetPageWidth());
  const double down = BoundedMargin(data.GetPageHeight());
  double left = across;
  double right = across;
  double top = down;
  double bottom = down;
  const double room = kFaceRoomShare * data.GetPageWidth();
  const double roomBelow = kFaceRoomShare * data.GetPageHeight();
  for (const TkwDocItem* item : copies.Items) {
    const auto* element = dynamic_cast<const TkwTextElement*>(item);
    const TkWRectF* box = element != nullptr ? element->GetBoundingRect() : nullptr;
    if (box == nullptr) continue;
    // Text off the page has no place to keep. A text box's Y is its baseline.
    const double textTop = box->GetY() - box->GetHeight();
    if (textTop >= 0 && box->GetY() <= data.GetPageHeight()) {
      top = std::min(top, textTop);
      if (data.GetPageHeight() - box->GetY() < down - roomBelow)
        bottom = std::min(bottom, data.GetPageHeight() - box->GetY() - roomBelow);
    }
    if (!(box->GetLeft() >= 0) || !(box->GetRight() <= data.GetPageWidth())) continue;
    if (box->GetLeft() < across - room) left = std::min(left, box->GetLeft() - room);
    if (data.GetPageWidth() - box->GetRight() < across - room)
      right = std::min(right, data.GetPageWidth() - box->GetRight() - room);
  }
  margins.SetLeft(std::max(left, 0.0));
  margins.SetTop(std::max(top, 0.0));
  margins.SetRight(std::max(right, 0.0));
  margins.SetBottom(std::max(bottom, 0.0));
  for (TkwDocItem* item : copies.Items) data.GetDocItems().Add(item);
  // A formatter per page: what it makes for the page goes with it.
  TkwFormatter formatter(nullptr, FSpaceWidths.get());
  // The sections the reflow made are written, also when it fails halfway.
  const auto convert = [&] {
    try {
      for (const TkwDocItem* item : formatter.GetFormattedData().GetCollection()) SaveSection(*item);
    } catch (...) {
      DiscardSections();
      throw;
    }
    FlushSections();
  };
  try {
    formatter.GetUnformattedData().GetCollection().Add(&data);
  } catch (...) {
    try {
      convert();
    } catch (...) {
      // the reflow's error is the one reported
    }
    throw;
  }
  convert();
}

void TkwRTFDocument::FlushSections(bool keepLast) {
  const ObjectList<rtf::TkwRTFSection>& sections = FDocArea->GetSections();
  const int count = sections.GetCount() - (keepLast && sections.GetCount() > 0 ? 1 : 0);
  // All or none of the sections join the body; the last one kept goes on after what is written of it.
  std::vector<std::string> texts;
  try {
    for (int i = 0; i < count; ++i) texts.push_back(rtf::TkwRTFDocArea::EncodeSection(*sections[i]));
    if (count < sections.GetCount()) texts.push_back(rtf::TkwRTFDocArea::EncodeOpenSection(*sections[count]));
  } catch (...) {
    DiscardSections();
    throw;
  }
  if (count < sections.GetCount()) {
    FDocArea->DeleteFirstSections(count);
    if (FPages.size() > 1) FPages.erase(FPages.begin(), FPages.end() - 1);
  } else {
    FreeSections();
  }
  for (std::string& text : texts) WriteToRTFStream(std::move(text));
}

void TkwRTFDocument::DiscardSections() noexcept {
  // A section begun in the body is ended there.
  for (const auto& section : FDocArea->GetSections())
    if (section->GetStarted()) {
      try {
        WriteToRTFStream("\\sect\r\n}");
      } catch (...) {
        // the error that discards the sections is the one reported
      }
    }
  FreeSections();
}

void TkwRTFDocument::FreeSections() noexcept {
  FDocArea->ClearSections();
  FSection = nullptr;
  FCurrentItemsList = nullptr;
  // The page item of the last section stays: the next section's page takes its offset.
  if (FPages.size() > 1) FPages.erase(FPages.begin(), FPages.end() - 1);
}

bool TkwRTFDocument::Save() {
  if (FAssignedPageCount == 0) throw ExNoPageToWrite();
  DoNeedOutput(TkwOutputItem::oiDocument, 1, 1);
  if (GetStreamOutput()) {
    FUserStream = GetOutStream();
    FIsOutputToStream = true;
  } else {
    FFileName = GetOutFilePath();
    FIsOutputToStream = false;
  }
  if (FIsOutputToStream && FUserStream == nullptr) throw ExInvalidStream();
  SetMeasurementUnit(TkwMeasurementUnit::muPixels);
  try {
    BeginDoc();
    EndDoc();
  } catch (...) {
    FinalizeEngine();
    FOutputFile.reset();
    throw;
  }
  return true;
}

void TkwRTFDocument::SaveSection(const TkwDocItem& item) {
  const auto* section = dynamic_cast<const TkwFormatterSection*>(&item);
  if (section == nullptr) return;
  FPageWidth = section->GetPageWidth() * kPixelsPerPoint;
  FPageHeight = section->GetPageHeight() * kPixelsPerPoint;
  FLeftMargin = section->GetPageMargin()->GetLeft();
  FRightMargin = section->GetPageMargin()->GetRight();
  FTopMargin = section->GetPageMargin()->GetTop();
  FBottomMargin = section->GetPageMargin()->GetBottom();
  FColumn.clear();
  FSectionType = SectionTypeOf(section->GetSectionType(), FSectionType);
  if (section->GetColumns().GetCount() > 1)
    for (const TkwFormatterWordColumns* column : section->GetColumns())
      FColumn.push_back({column->GetSpace() * kPixelsPerPoint, column->GetWidth() * kPixelsPerPoint});
  BeginPage();
  for (const TkwDocItem* content : section->GetDocItems()) {
    if (const auto* paragraph = dynamic_cast<const TkwFormatterParagraph*>(content)) {
      if (IsColumnBreak(*paragraph))
        FCurrentItemsList->Add(std::make_unique<rtf::TkwRTFColumnBreak>());
      else
        FCurrentItemsList->Add(ConvertFormatterParagraph(*paragraph, {rtf::TkwRTFParagraphDestination::pdPage}));
    } else if (const auto* table = dynamic_cast<const TkwFormatterTable*>(content)) {
      FCurrentItemsList->Add(ConvertFormatterTable(*table));
    }
  }
}

void TkwRTFDocument::BeginDoc() {
  FDocumentStarted = true;
  // The document's page properties are those of the section begun last (BeginPage keeps Page so).
  FDocArea->SetDocSettings(FPage);
  FOutputFile.reset();
  if (!FIsOutputToStream) FOutputFile = CreateFile(FFileName);
  InitializeEngine();
  Start();
}

void TkwRTFDocument::InitializeEngine() {
  FIsDocumentStarted = true;
  FCurrentPage = 0;
  FPageCount = 0;
}

void TkwRTFDocument::Start() {
  FRTFFactor = UnitToPixelFactor(TkwUnitType::muPixels);
  FTableStarted = false;
}

void TkwRTFDocument::ClearEngineStates() noexcept {}

void TkwRTFDocument::FinalizeEngine() noexcept {
  ClearEngineStates();
  FCurrentPage = 0;
  FPageCount = 0;
  FIsDocumentStarted = false;
  FParagraph.reset();
  FIsParagraphStarted = false;
}

int TkwRTFDocument::BeginPage() {
  FPage.SetLeftMargin(FLeftMargin / 72 * 96);
  FPage.SetTopMargin(FTopMargin / 72 * 96);
  FPage.SetRightMargin(FRightMargin / 72 * 96);
  FPage.SetBottomMargin(FBottomMargin / 72 * 96);
  FPage.SetHeight(FPageHeight);
  FPage.SetWidth(FPageWidth);
  FPage.SetHeaderHeight(FHeaderDistance);
  FPage.SetFooterHeight(FFooterDistance);
  if (!FPages.empty()) FPages.back()->SetOffsetY(FCurrentOffsetY);
  if (!FColumn.empty())
    CreateSection(static_cast<int>(FColumn.size()), 30, FColumn, FSectionType);
  else
    CreateSection(FSectionType);
  FSection->SetPageSettings(FPage);
  FDocArea->SetDocSettings(FSection->GetPageSettings());
  ++FCurrentPage;
  auto item = std::make_unique<rtf::TkwPageItem>();
  item->GetSettings().Assign(FPage);
  FCurrentOffsetY = item->GetOffsetY();
  FPages.push_back(std::move(item));
  FTableStarted = false;
  return 0;
}

void TkwRTFDocument::BeginPara(const std::string& styleName) {
  rtf::TkwRTFParagraphDestinations dest;
  if (FTableStarted) dest.Include(rtf::TkwRTFParagraphDestination::pdTable);
  FParagraph = std::make_unique<rtf::TkwRTFParagraph>(
      *FRTFHeader, FRTFHeader->GetStyleManager().GetStyleIndex(styleName), dest);
  FParagraph->SetRTFFactor(1);
  FCurrentOffsetY += FTextFormatting.GetBeforeSpace();
  FIsParagraphStarted = true;
  rtf::TkwParagraphItem& item = FParagraph->GetParagraph();
  item.SetX(FBandRect.Left);
  item.SetY(FBandRect.Top + FCurrentOffsetY);
  item.SetSettings(FTextFormatting);
}

void TkwRTFDocument::EndPara() {
  if (FParagraph == nullptr) return;
  if (FCurrentItemsList == nullptr) CreateSection();
  FCurrentItemsList->Add(std::move(FParagraph));
  FIsParagraphStarted = false;
}

void TkwRTFDocument::CreateSection(rtf::TkwSectionType sectionType) {
  FSection = &FDocArea->CreateSection(sectionType);
  FCurrentItemsList = &FSection->GetBody();
}

void TkwRTFDocument::CreateSection() { CreateSection(rtf::TkwSectionType::stPage); }

void TkwRTFDocument::CreateSection(int columnCount, int defaultColumnSpace, const rtf::TkwColumnSections& columns,
                                   rtf::TkwSectionType pageBreak) {
  FSection = &FDocArea->CreateSection(columnCount, defaultColumnSpace, columns, pageBreak);
  FCurrentItemsList = &FSection->GetBody();
}

void TkwRTFDocument::WriteToRTFStream(std::string text) { FRTFBody.Append(std::move(text)); }

std::unique_ptr<TkwReplacementFile> TkwRTFDocument::CreateFile(const UnicodeString& fileName) {
  return std::make_unique<TkwReplacementFile>(UnicodeToUTF8(fileName));
}

void TkwRTFDocument::EndDoc() {
  // Sections a caller began itself join the body.
  FlushSections();
  // The body registered its fonts and colours with the header as it was converted.
  const std::string header = FRTFHeader->Encode() + FDocArea->EncodeDocSettings();
  const auto write = [this](std::string_view bytes) {
    if (FIsOutputToStream)
      FUserStream->WriteBuffer(bytes.data(), bytes.size());
    else
      FOutputFile->Write(bytes);
  };
  write(header);
  FRTFBody.WriteTo(write);
  write("}");
  if (!FIsOutputToStream) {
    FOutputFile->Commit();
    FOutputFile.reset();
  }
  FinalizeEngine();
  if (!FIsOutputToStream && FOpenAfterCreate) ShellOpenFile(UnicodeToUTF8(FFileName));
}

namespace {

// Line spacing of a paragraph in 240ths of a line, the single spacing.
constexpr double kSingleSpacing = 240;
// The height of a line of the default 12-point face, in twips.
constexpr double kDefaultLineTwips = 288;
// The least exact line height (twips) a paragraph without text is written with.
constexpr double kLeastSpacerHeight = 20;

// Whether a paragraph carries no text: a spacing paragraph, or one holding only line and column breaks.
bool IsSpacer(const TkwFormatterParagraph& paragraph) {
  for (const TkwDocItem* item : paragraph.GetDocItems()) {
    const auto* element = dynamic_cast<const TkwTextElement*>(item);
    if (element == nullptr) return false;
    if (!element->GetText().empty() || element->GetTextBreak() == TkwBreakType::btTab ||
        element->GetTextBreak() == TkwBreakType::btColumn || element->GetTextBreak() == TkwBreakType::btPage)
      return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<rtf::TkwRTFParagraph> TkwRTFDocument::ConvertFormatterParagraph(
    const TkwFormatterParagraph& paragraph, rtf::TkwRTFParagraphDestinations dest) {
  auto result = std::make_unique<rtf::TkwRTFParagraph>(
      *FRTFHeader, FRTFHeader->GetStyleManager().GetStyleIndex("Normal"), dest);
  rtf::TkwTextFormatting& settings = result->GetParagraph().GetSettings();
  settings.SetBeforeSpace(paragraph.GetSpaceBefore() * 20);
  settings.SetAfterSpace(paragraph.GetSpaceAfter() * 20);
  settings.SetLeftIndent(paragraph.GetLeftIndent() * 15);
  settings.SetRightIndent(paragraph.GetRightIndent() * 15);
  settings.SetFirstLineIndent(paragraph.GetFirstLineIndent() * 15);
  settings.SetLineSpacing(paragraph.GetLineSpacing());
  settings.SetLineSpacingOption(paragraph.GetLineSpacingRule());
  if (IsSpacer(paragraph) && paragraph.GetLineSpacingRule() == TkwLineSpacing::lsMultiple &&
      paragraph.GetLineSpacing() < kSingleSpacing) {
    // A paragraph without text keeps only its spacing: a word processor would still give its empty line the
    // full height of the default font whatever share of a line is asked, so the share becomes an exact height.
    settings.SetLineSpacingOption(TkwLineSpacing::lsExact);
    settings.SetLineSpacing(std::max(kLeastSpacerHeight, std::round(paragraph.GetLineSpacing() *
                                                                    kDefaultLineTwips / kSingleSpacing)));
  }
  settings.SetAlignment(AlignmentOf(paragraph.GetHAlignment()));
  for (const TkwFormatterTab* stop : paragraph.GetTabs())
    settings.AddTabStop({stop->GetPosition() * kPixelsPerPoint * 15, stop->GetTabStopValue(), stop->GetLeadingChar()});
  int tab = 0;
  for (const TkwDocItem* item : paragraph.GetDocItems()) {
    const auto* element = dynamic_cast<const TkwTextElement*>(item);
    if (element == nullptr) continue;
    const bool tabbed = element->GetTextBreak() == TkwBreakType::btTab;
    // The builder's line ends and the formatter's column breaks carry no text.
    if (element->GetText().empty() && !tabbed) continue;
    TkwFont fallback;
    const TkwFont& source = element->GetFont() != nullptr ? *element->GetFont() : fallback;
    Font font;
    // A nameless font would enter the font table without a name; the platform's default name stands in, and
    // its kind then describes another face.
    if (!source.Name.empty()) {
      // A PDF's face under the name of the standard face it copies, which a word processor has.
      font.SetName(rtf::WordProcessorFontName(source.Name));
      font.SetPitchAndFamily(PitchAndFamilyOf(source.FontFamily));
    }
    font.SetSize(source.Size);
    font.SetStyle(StylesOf(source.Style));
    const TkwRGBColor rgb = element->GetColor();
    font.SetColor(static_cast<TColor>(rgb.ToColorRef()));
    const int fontIndex = FRTFHeader->AddFontInfoToFontTable(font);
    const int colorIndex = FRTFHeader->AddColorInfoToColorTable(font.GetColor());
    double position = 0;
    if (tabbed) position = paragraph.GetTabs().GetItem(tab++)->GetPosition() * kPixelsPerPoint * 15;
    result->GetParagraph().InsertTextItem(element->GetText(), fontIndex, colorIndex, font.GetStyle(),
                                          2 * source.Size, font.GetCharset(), 0, position,
                                          RiseOf(element->GetTextAlignment()));
  }
  return result;
}

std::unique_ptr<rtf::TkwRTFTableItem> TkwRTFDocument::ConvertFormatterTable(const TkwFormatterTable& table) {
  auto result = std::make_unique<rtf::TkwRTFTableItem>(*FRTFHeader);
  ConvertTableRows(table, *result);
  return result;
}

void TkwRTFDocument::ConvertTableRows(const TkwFormatterTable& source, rtf::TkwRTFTableItem& table) {
  for (int i = 0; i < source.GetRows().GetCount(); ++i) {
    table.InsertRow(-1, -1);
    double right = 0;
    for (const TkwFormatterTableCell* cell : source.GetRows()[i]->GetCells()) {
      rtf::TkwRTFCell* target = table.InsertCell(i, cell->GetWidth() * kPixelsPerPoint * 15, -1);
      right += cell->GetWidth() * kPixelsPerPoint;
      target->SetRight(right);
      for (const TkwDocItem* item : cell->GetDocItems()) {
        if (const auto* paragraph = dynamic_cast<const TkwFormatterParagraph*>(item))
          target->InsertElement(ConvertFormatterParagraph(*paragraph, {rtf::TkwRTFParagraphDestination::pdTable}));
        else if (const auto* nested = dynamic_cast<const TkwFormatterTable*>(item))
          target->InsertElement(ConvertFormatterTable(*nested));
      }
    }
  }
}

}  // namespace kw
