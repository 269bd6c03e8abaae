// Flow documents built from bytes through the test harness and paginated to the end: sections of any page
// geometry and type, columns, headers and footers with page fields, paragraphs of any font size, exact line
// spacing, breaks and tables. Every input must end, whatever it asks for.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "FixedWidthCanvas.h"
#include "FlowDocumentBuilder.h"
#include "TestWordParser.h"
#include "kwWordDOMPage.h"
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
      case 5: builder.Table(1 + in.Next() % 4, 1 + in.Next() % 3, 100, in.Length()); break;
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
