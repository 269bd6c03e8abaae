// Flow documents built from bytes through the test harness and paginated to the end: sections of any page
// geometry and type, columns, headers and footers with page fields, paragraphs of any font size, exact line
// spacing, breaks, tables (spans, merges, row heights, header rows, nesting) and floating pictures and text
// boxes of any place, size and wrap (text boxes nested in text boxes). Every input must end, whatever it
// asks for.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "FixedWidthCanvas.h"
#include "FlowDocumentBuilder.h"
#include "TestWordParser.h"
#include "kwWordDOMPage.h"
#include "kwWordDOMTables.h"
#include "kwWordDOMTextBoxes.h"
#include "kwWordLayoutEngine.h"

namespace {

using namespace kw;

class ByteSource {
 public:
  explicit ByteSource(std::span<const std::uint8_t> data) noexcept : FData(data) {}
  bool AtEnd() const noexcept { return FPos >= FData.size(); }
  int Next() noexcept { return AtEnd() ? 0 : FData[FPos++]; }
  // -2^15 .. 2^15 - 1, with a few extremes.
  int Length() noexcept {
    const int v = static_cast<std::int16_t>(Next() << 8 | Next());
    if (v == 0x7FFF) return 1 << 30;
    return v;
  }

 private:
  std::span<const std::uint8_t> FData;
  std::size_t FPos = 0;
};

// Cells of any span, vertical merge, alignment and margins, rows of any height rule, header and can't-split
// marks, text of any size, and tables nested in cells, sometimes deeper than the layout lays out as tables.
void FillTable(ByteSource& in, flowtest::FlowDocumentBuilder& builder, flow::TkwTable& table, int depth) {
  TkwTableProperties& properties = table.GetTableProperties();
  properties.SetTableAlignment(static_cast<TkwHAlignment>(in.Next() % 4));
  properties.GetMargins().SetLeft(in.Next() % 16);
  properties.GetMargins().SetBottom(in.Next() % 8);
  if (in.Next() % 2 == 0) properties.SetBorder(TkwBorderType::InsideH, std::make_unique<TkwBorder>(in.Next() % 4));
  if (in.Next() % 4 == 0) properties.SetFillColor(TkwRGBColor{10, 20, 30});
  for (int& width : table.GetGridColumnWidths()) width = in.Next() % 2 == 0 ? 100 : in.Length();
  for (const auto& row : table.GetRows()) {
    TkwTableRowProperties& rowProperties = row->GetTableRowProperties();
    rowProperties.SetHeightSpacingRule(static_cast<TkwSpacingRule>(in.Next() % 3));
    rowProperties.SetHeight(in.Length());
    rowProperties.SetIsHeader(in.Next() % 4 == 0);
    rowProperties.SetCantSplit(in.Next() % 4 == 0);
    rowProperties.SetGridBefore(in.Next() % 3);
    for (const auto& cell : row->GetCells()) {
      TkwTableCellProperties& cellProperties = *cell->GetTableCellProperties();
      cellProperties.SetGridSpan(in.Next() % 4);
      cellProperties.SetVMergeCells(static_cast<TkwMergeCellsOption>(in.Next() % 4));
      cellProperties.SetCellVerticalAlignment(static_cast<TkwVAlignment>(in.Next() % 4));
      if (in.Next() % 8 == 0) {
        auto margins = std::make_unique<TkwMargin>();
        margins->SetLeft(in.Length());
        margins->SetTop(in.Next());
        cellProperties.SetCellMargins(std::move(margins));
      }
      UnicodeString text;
      for (int n = in.Next() % 48; n > 0; --n) text += static_cast<char16_t>(in.Next() % 3 == 0 ? u' ' : u'a');
      auto& paragraph = static_cast<TkwParagraph&>(*cell->GetDocItems().GetItem(0));
      builder.Run(paragraph, text, in.Next() % 2 == 0 ? 10 : in.Next() * 8);
      for (int n = in.Next() % 8 == 0 ? in.Next() % 40 : 0; n > 0; --n) builder.Run(builder.Paragraph(*cell), u"b");
      if (depth < 80 && in.Next() % 6 == 0) {
        auto nested = std::make_unique<flow::TkwTable>(1 + in.Next() % 3, 1 + in.Next() % 3, 0);
        const int columns = nested->GetRows().GetItem(0)->GetCells().GetCount();
        nested->GetGridColumnWidths().assign(static_cast<std::size_t>(columns), 60);
        for (const auto& nestedRow : nested->GetRows())
          for (const auto& nestedCell : nestedRow->GetCells()) {
            nestedCell->SetTableCellProperties(std::make_unique<TkwTableCellProperties>());
            builder.Paragraph(*nestedCell);
          }
        FillTable(in, builder, *nested, depth + 1);
        cell->InsertItem(std::move(nested));
      }
    }
  }
}

std::unique_ptr<TkwGraphicsWrap> NewWrap(ByteSource& in) {
  std::unique_ptr<TkwGraphicsWrap> wrap;
  switch (in.Next() % 5) {
    case 1: return nullptr;
    case 0: wrap = std::make_unique<TkwWrapSquare>(); break;
    case 2: wrap = std::make_unique<TkwWrapTight>(); break;
    case 3: wrap = std::make_unique<TkwWrapThrough>(); break;
    default: wrap = std::make_unique<TkwWrapTopAndBottom>(); break;
  }
  wrap->SetWrapText(static_cast<TkwWrapText>(in.Next() % 4));
  wrap->SetDistL(in.Next());
  wrap->SetDistR(in.Next());
  return wrap;
}

// Any placement: inline now and then, any reference, alignment, offset, size, distances and wrap.
template <typename T>
void Place(ByteSource& in, T& drawing) {
  drawing.SetIsInLine(in.Next() % 8 == 7);
  drawing.SetBehindDoc(in.Next() % 2 == 0);
  drawing.SetHRelativePosition(static_cast<TkwHRelativePosition>(in.Next() % 8));
  drawing.SetVRelativePosition(static_cast<TkwVRelativePosition>(in.Next() % 8));
  drawing.SetHAlignment(static_cast<TkwDrawingHAlignment>(in.Next() % 6));
  drawing.SetVAlignment(static_cast<TkwDrawingVAlignment>(in.Next() % 6));
  drawing.SetPositionX(in.Length());
  drawing.SetPositionY(in.Length());
  drawing.SetWidth(in.Next() % 2 == 0 ? 60 + in.Next() * 3 : in.Length());
  drawing.SetHeight(in.Next() % 2 == 0 ? 40 + in.Next() * 3 : in.Length());
  drawing.SetDistL(in.Next() % 32);
  drawing.SetDistT(in.Next() % 32);
  drawing.SetDistR(in.Next() % 32);
  drawing.SetDistB(in.Next() % 32);
  drawing.SetWrap(NewWrap(in));
}

// A text box with text, any insets, outline and fit, and sometimes another text box inside.
void FillTextBox(ByteSource& in, flowtest::FlowDocumentBuilder& builder, TkwParagraph& paragraph, int depth) {
  TkwTextBox& box = builder.TextBox(paragraph, TSize{100, 50});
  Place(in, box);
  auto body = std::make_unique<TkwBodyProperties>();
  body->SetLeftInset(in.Next() % 16);
  body->SetTopInset(in.Next() % 16);
  body->SetAutoFit(static_cast<TkwAutoFit>(in.Next() % 3));
  box.SetBodyProperties(std::move(body));
  if (in.Next() % 2 == 0) {
    auto shape = std::make_unique<TkwShapeProperties>();
    auto outline = std::make_unique<TkwLineProperties>();
    outline->SetWidth(in.Next() % 8);
    shape->SetLineProperties(std::move(outline));
    box.SetShapeProperties(std::move(shape));
  }
  TkwParagraph& inner = builder.Paragraph(box);
  UnicodeString text;
  for (int n = in.Next() % 32; n > 0; --n) text += static_cast<char16_t>(in.Next() % 3 == 0 ? u' ' : u'a');
  builder.Run(inner, text);
  if (depth < 80 && in.Next() % 3 == 0) FillTextBox(in, builder, inner, depth + 1);
}

// A paragraph holding floating drawings among its words.
void DrawingParagraph(ByteSource& in, flowtest::FlowDocumentBuilder& builder, TkwParagraph& paragraph) {
  for (int n = 1 + in.Next() % 3; n > 0; --n) {
    UnicodeString text;
    for (int k = in.Next() % 64; k > 0; --k) text += static_cast<char16_t>(in.Next() % 3 == 0 ? u' ' : u'a');
    builder.Run(paragraph, text);
    if (in.Next() % 2 == 0) Place(in, builder.Picture(paragraph, u"picture", TSize{60, 40}));
    else FillTextBox(in, builder, paragraph, 0);
  }
}

void Build(ByteSource& in, flowtest::FlowDocumentBuilder& builder) {
  TkwSection* section = nullptr;
  for (int steps = 0; !in.AtEnd() && steps < 400; ++steps) {
    switch (in.Next() % 10) {
      case 0: {
        section = &builder.Section();
        section->SetSectionType(static_cast<TkwSectionType>(in.Next() % 5));
        section->SetPageWidth(in.Length());
        section->SetPageHeight(in.Length());
        TkwPageMargins& m = section->GetPageMargin();
        m.SetTop(in.Length());
        m.SetBottom(in.Length());
        m.SetLeft(in.Next());
        m.SetRight(in.Next());
        m.SetHeader(in.Next());
        m.SetFooter(in.Next());
        section->SetIsTitlePage(in.Next() % 2 != 0);
        section->SetIsEvenOddHeaders(in.Next() % 2 != 0);
        for (int c = in.Next() % 4; c > 0; --c) {
          auto column = std::make_unique<TkwWordColumn>();
          column->SetWidth(in.Length());
          column->Setspace(in.Next());
          section->GetColumns().Add(std::move(column));
        }
        break;
      }
      case 1:
      case 2: {
        TkwParagraph& paragraph = builder.Paragraph();
        UnicodeString text;
        for (int n = in.Next() % 64; n > 0; --n) text += static_cast<char16_t>(in.Next() % 3 == 0 ? u' ' : u'a');
        builder.Run(paragraph, text, in.Next() % 2 == 0 ? 10 : in.Next() * 8);
        if (in.Next() % 4 == 0) {
          paragraph.GetFinalParagraphProperties()->SetLineSpacingRule(TkwSpacingRule::srExact);
          paragraph.GetFinalParagraphProperties()->SetLineSpacing(in.Length());
        }
        break;
      }
      case 3: builder.Break(builder.Paragraph(), in.Next() % 2 == 0 ? TkwBreakType::btPage : TkwBreakType::btLine);
        break;
      case 4:
        if (section != nullptr) {
          TkwParagraph& header = builder.Paragraph(in.Next() % 2 == 0 ? static_cast<TkwHeaderFooterElement&>(
                                                                            section->GetDefaultPageHeader())
                                                                      : section->GetDefaultPageFooter());
          builder.Run(header, u"p", in.Next() % 2 == 0 ? 10 : in.Next() * 8);
          builder.Field(header, in.Next() % 2 == 0 ? u"PAGE" : u"NUMPAGES", u"1");
        }
        break;
      case 5: {
        flow::TkwTable& table = builder.Table(1 + in.Next() % 40, 1 + in.Next() % 4, 100, in.Length());
        FillTable(in, builder, table, 0);
        break;
      }
      case 6: builder.Field(builder.Paragraph(), u"PAGE", u"1"); break;
      case 8: DrawingParagraph(in, builder, builder.Paragraph()); break;
      case 9:
        if (section != nullptr) DrawingParagraph(in, builder, builder.Paragraph(section->GetDefaultPageHeader()));
        break;
      default:
        builder.Paragraph().GetFinalParagraphProperties()->SetPageBreakBefore(true);
        break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool installed = [] {
    SetDefaultCanvasClass(TkwCanvasClass{
        []() -> std::unique_ptr<TkwBaseCanvas> { return std::make_unique<flowtest::FixedWidthCanvas>(); },
        [](TObject*) -> std::unique_ptr<TkwBaseCanvas> { return std::make_unique<flowtest::FixedWidthCanvas>(); }});
    return true;
  }();
  (void)installed;
  ByteSource in(std::span<const std::uint8_t>(data, size));
  TkwDocumentMediator mediator(nullptr);
  flowtest::FlowDocumentBuilder builder(mediator);
  Build(in, builder);
  flowtest::TestWordParser parser(mediator, builder);
  std::vector<std::unique_ptr<TkwWordPage>> pages;
  TkwWordLayoutEngine engine(parser);
  while (auto page = engine.GetNextPage()) pages.push_back(std::move(page));
  ObjectList<TkwSection> sections = engine.GetElementExtractor()->TakeSections();
  pages.clear();
  return 0;
}
