// flow_demo [OUT.png [PAGE]]: lays out a generated document of two sections (a header with the page number,
// a footer with the page count, a page border, two columns after a continuous change), prints the page
// count and each page's header and first body line, and draws one page (1-based, default 1) into a PNG
// through the default canvas. Exit code 1 for bad arguments, 2 when the layout or the file fails.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "Bitmap.h"
#include "Canvas.h"
#include "FlowDocumentBuilder.h"
#include "PngCodec.h"
#include "RasterCanvas.h"
#include "Streams.h"
#include "TestWordParser.h"
#include "kwWordDOMPage.h"
#include "kwWordDOMSections.h"
#include "kwWordDOMTextLine.h"
#include "kwWordLayoutEngine.h"
#include "kwvCanvas.h"

namespace {

using namespace kw;

std::string Utf8(const UnicodeString& text) { return UnicodeToUTF8(text); }

// Items that are not text items are skipped, so the result is the line's text pieces joined in
// item order.
std::string LineText(const TkwTextLine& line) {
  UnicodeString text;
  for (TkwDocItem* item : line.GetItems())
    if (auto* piece = dynamic_cast<TkwTextitem*>(item)) text += piece->GetText();
  return Utf8(text);
}

// The first text line painted by item, or null.
const TkwTextLine* FirstLine(TkwDocItem* item) {
  // An empty line gives null like a missing one, which lets the caller's loop go on to the next
  // sibling.
  if (auto* line = dynamic_cast<TkwTextLine*>(item)) return line->GetCount() > 0 ? line : nullptr;
  const TkwDocItemList* children = nullptr;
  // Columns and header/footer elements are the two containers searched. The loop below recurses
  // depth first, so the first line in item order wins.
  if (auto* column = dynamic_cast<TkwColumn*>(item)) children = &column->GetItems();
  if (auto* element = dynamic_cast<TkwHeaderFooterElement*>(item)) children = &element->GetlayoutedElements();
  if (children == nullptr) return nullptr;
  for (TkwDocItem* child : *children)
    if (const TkwTextLine* line = FirstLine(child)) return line;
  return nullptr;
}

// Fills the builder in document order. The text is generated from the loop counters alone, so each
// run lays out the same content.
void BuildDocument(flowtest::FlowDocumentBuilder& builder) {
  const char* words[] = {"layout", "page", "column", "section", "header", "footer", "border", "text"};
  TkwSection& first = builder.Section();
  first.GetPageMargin().SetHeader(48);
  first.GetPageMargin().SetFooter(48);
  TkwParagraph& header = builder.Paragraph(first.GetDefaultPageHeader());
  builder.Run(header, u"Flow demo, page ");
  builder.Field(header, u"PAGE", u"1");
  TkwParagraph& footer = builder.Paragraph(first.GetDefaultPageFooter());
  builder.Run(footer, u"of ");
  builder.Field(footer, u"NUMPAGES", u"1");
  auto border = std::make_unique<TkwPageBorder>();
  auto side = [](int space) {
    auto b = std::make_unique<TkwBorder>(2);
    b->Setspace(space);
    return b;
  };
  border->SetTop(side(24));
  border->SetBottom(side(24));
  border->SetLeft(side(24));
  border->SetRight(side(24));
  first.SetPageBorder(std::move(border));
  for (int p = 0; p < 120; ++p) {
    UnicodeString text = UTF8ToUnicode("Paragraph " + std::to_string(p + 1) + ":");
    // Paragraphs get 30 to 46 words, so their line counts vary. The start word moves on by one
    // each time: p = 0 begins with "layout", p = 1 with "page".
    for (int w = 0; w < 30 + p % 17; ++w) text += u" " + UTF8ToUnicode(words[(p + w) % 8]);
    // Every tenth paragraph, starting with the first, is set in size 14, so pages mix line
    // heights.
    builder.Run(builder.Paragraph(), text, p % 10 == 0 ? 14 : 10);
  }
  TkwSection& second = builder.Section();
  second.SetSectionType(TkwSectionType::stContinuous);
  for (int i = 0; i < 2; ++i) {
    auto column = std::make_unique<TkwWordColumn>();
    column->SetWidth(300);
    column->Setspace(24);
    second.GetColumns().Add(std::move(column));
  }
  for (int p = 0; p < 40; ++p) {
    UnicodeString text = UTF8ToUnicode("Column text " + std::to_string(p + 1) + ":");
    // A step of 3 over 8 words reaches each start word before repeating: p = 1 begins with
    // "section", p = 2 with "border".
    for (int w = 0; w < 20; ++w) text += u" " + UTF8ToUnicode(words[(p * 3 + w) % 8]);
    builder.Run(builder.Paragraph(), text);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string out = argc > 1 ? argv[1] : "";
  // atoi gives 0 for text that is not a number, so such a PAGE argument ends in the usage message
  // below.
  const int drawn = argc > 2 ? std::atoi(argv[2]) : 1;
  if (argc > 3 || drawn < 1) {
    std::fprintf(stderr, "usage: flow_demo [OUT.png [PAGE]]\n");
    return 1;
  }
  try {
    // Comes before the layout and before GetDefaultCanvasClass is asked for a canvas.
    RegisterCanvasClass();
    TkwDocumentMediator mediator(nullptr);
    flowtest::FlowDocumentBuilder builder(mediator);
    BuildDocument(builder);
    // The parser takes the sections and body out of the builder, so the document has to be
    // complete by now.
    flowtest::TestWordParser parser(mediator, builder);
    ObjectList<TkwSection> sections;  // outlives the pages, which refer to it
    std::vector<std::unique_ptr<TkwWordPage>> pages;
    {
      // The engine lives just for this block. The sections are taken out of its extractor before
      // it is destroyed, and they are declared before the pages, so the pages are destroyed first.
      TkwWordLayoutEngine engine(parser);
      while (auto page = engine.GetNextPage()) pages.push_back(std::move(page));
      sections = engine.GetElementExtractor()->TakeSections();
    }
    std::printf("pages: %zu\n", pages.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
      // The dash is both the printed placeholder and the mark for "nothing found yet" that the
      // checks below compare with.
      std::string headerText = "-";
      std::string firstText = "-";
      for (TkwDocItem* item : pages[i]->GetPageElements()) {
        const TkwTextLine* line = FirstLine(item);
        if (line == nullptr) continue;
        // A text line placed directly on the page with Y below 96 counts as header text. Lines
        // inside a column do not, because there the page element is the column.
        const bool isHeader = dynamic_cast<TkwTextLine*>(item) != nullptr && line->GetY() < 96;
        if (isHeader || dynamic_cast<TkwHeaderFooterElement*>(item) != nullptr) {
          // The first match in page element order is kept; later header or footer elements leave
          // it unchanged.
          if (headerText == "-") headerText = LineText(*line);
        } else if (firstText == "-") {
          firstText = LineText(*line);
        }
      }
      std::printf("page %zu | header: %s | first line: %s\n", i + 1, headerText.c_str(), firstText.c_str());
    }
    // Without an output path, or with a page number past the last page, the drawing is skipped and
    // the exit code stays 0.
    if (!out.empty() && static_cast<std::size_t>(drawn) <= pages.size()) {
      TkwWordPage& page = *pages[static_cast<std::size_t>(drawn - 1)];
      const TkwPageSize size = page.GetPageSize();
      // The casts drop any fraction of the page size.
      Bitmap bitmap(static_cast<int>(size.Width), static_cast<int>(size.Height), PixelFormat::PArgb32);
      // Gives each pixel an opaque white ground before the page elements are drawn over it.
      for (int y = 0; y < bitmap.GetHeight(); ++y)
        for (int x = 0; x < bitmap.GetWidth(); ++x) bitmap.SetPixel(x, y, MakeArgb(255, 255, 255, 255));
      {
        // The canvas draws on the surface, which draws into the bitmap. Reverse destruction order
        // ends the canvas first, and both are gone before the bitmap is encoded.
        Canvas surface(std::make_unique<RasterCanvasBackend>(bitmap));
        std::unique_ptr<TkwBaseCanvas> canvas = GetDefaultCanvasClass().CreateOn(&surface);
        for (TkwDocItem* item : page.GetPageElements()) item->Draw(*canvas);
      }
      FileStream file(out, FileMode::Create);
      EncodePng(bitmap, file);
      std::printf("page %d drawn to %s\n", drawn, out.c_str());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "flow_demo: %s\n", e.what());
    return 2;
  }
  return 0;
}
