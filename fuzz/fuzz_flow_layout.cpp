// Flow documents built from bytes through the test harness and paginated to the end: sections of any page
// geometry and type, columns, headers and footers with page fields, paragraphs of any font size, exact line
// spacing, breaks and tables (spans, merges, row heights, header rows, nesting). Every input must end,
// whatever it asks for.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "FixedWidthCanvas.h"
#include "FlowDocumentBuilder.h"
#include "TestWordParser.h"
#include "kwWordDOMPage.h"
#include "kwWordDOMTables.h"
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

void Build(ByteSource& in, flowtest::FlowDocumentBuilder& builder) {
  TkwSection* section = nullptr;
  for (int steps = 0; !in.AtEnd() && steps < 400; ++steps) {
    switch (in.Next() % 8) {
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
