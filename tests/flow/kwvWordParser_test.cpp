#include "kwvWordParser.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "FixedWidthCanvas.h"
#include "FlowDocumentBuilder.h"
#include "ItemCast.h"
#include "TestWordParser.h"

namespace kw {
namespace {

using flowtest::FixedWidthCanvas;
using flowtest::FlowDocumentBuilder;
using flowtest::TestWordParser;

TEST(FlowModelWordParser, OperationsNotOverriddenRaise) {
  TkwDocumentMediator mediator(nullptr);
  TkwWordParser parser(mediator);
  EXPECT_EQ(&parser.GetParsedDocumentElements(), &mediator);
  TkwStyleParser styles;
  TkwMainDocumentParser document;
  TkwNumberParser numbers;
  TkwThemeParser theme;
  const std::vector<std::function<void()>> calls = {
      [&] { parser.GetStylesParser(); },        [&] { parser.GetDocumentParser(); },
      [&] { parser.GetNumberParser(); },        [&] { parser.GetThemeParser(); },
      [&] { parser.GetSettingsParser(); },      [&] { styles.GetEnumerator(); },
      [&] { styles.GetDocDefaultParagraphStyle(); },
      [&] { styles.GetDocDefaultRunStyle(); },  [&] { document.GetEnumerator(); },
      [&] { document.Paragraphs(); },           [&] { document.Sections(); },
      [&] { numbers.GetEnumerator(); },         [&] { numbers.AbstractNumbers(); },
      [&] { numbers.ConcreteNumbers(); },       [&] { theme.GetMajorThemeFonts(); },
      [&] { theme.GetMinorThemeFonts(); }};
  for (std::size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_THROW(calls[i](), EAbstractError);
  }
  const TkwSettingsParser settings;
  EXPECT_FALSE(settings.GetEvenOddHeaders());
  EXPECT_EQ(settings.GetZoom(), 0);
  EXPECT_EQ(settings.GetDefaultTabStop(), 0);
}

TEST(FlowModelWordParser, TestParserHandsBackWhatItWasGiven) {
  TkwDocumentMediator mediator(nullptr);
  FlowDocumentBuilder builder(mediator);
  TkwSection& first = builder.Section();
  TkwParagraph& opening = builder.Paragraph();
  flow::TkwTable& table = builder.Table(1, 2, 100);
  TkwSection& second = builder.Section();
  TkwParagraph& closing = builder.Paragraph();

  TestWordParser parser(mediator, builder);
  EXPECT_EQ(parser.GetStylesParser(), nullptr);
  EXPECT_EQ(parser.GetSettingsParser(), nullptr);
  TkwMainDocumentParser* document = parser.GetDocumentParser();
  ASSERT_NE(document, nullptr);

  const auto sections = document->Sections();
  ASSERT_TRUE(sections.has_value());
  ASSERT_EQ(sections->GetCount(), 2);
  EXPECT_EQ(sections->GetItem(0), &first);
  EXPECT_EQ(sections->GetItem(1), &second);

  const auto body = document->GetEnumerator();
  // The first section ends in a table, so an empty paragraph carries its end.
  ASSERT_EQ(body.GetCount(), 4);
  EXPECT_EQ(body.GetItem(0), &opening);
  EXPECT_EQ(body.GetItem(1), &table);
  EXPECT_TRUE(CastItem<TkwParagraph>(*body.GetItem(2)).GetContainsSection());
  EXPECT_EQ(body.GetItem(3), &closing);
  EXPECT_FALSE(closing.GetContainsSection());
  EXPECT_FALSE(opening.GetContainsSection());

  // Handed over once.
  EXPECT_FALSE(document->Sections().has_value());
  EXPECT_TRUE(document->GetEnumerator().IsEmpty());

  // A reader without a section list hands its sections over as body elements.
  ObjectList<TkwDocItem> sectionsAsBody;
  TkwDocItem* only = sectionsAsBody.Add(std::make_unique<TkwSection>());
  TestWordParser withoutSections(mediator, std::nullopt, std::move(sectionsAsBody));
  EXPECT_FALSE(withoutSections.GetDocumentParser()->Sections().has_value());
  EXPECT_EQ(withoutSections.GetDocumentParser()->GetEnumerator().GetItem(0), only);
}

// Every paragraph reachable from items has final properties without unset values, and every text item
// refers to its run's final properties.
void ExpectHandOverReady(const TkwDocItemList& items) {
  for (TkwDocItem* item : items) {
    if (auto* paragraph = dynamic_cast<TkwParagraph*>(item)) {
      const TkwParagraphProperties* resolved = paragraph->GetFinalParagraphProperties();
      ASSERT_NE(resolved, nullptr);
      for (int value : {resolved->GetSpaceBefore(), resolved->GetSpaceAfter(), resolved->GetLeftIndent(),
                        resolved->GetRightIndent(), resolved->GetFirstLineIndent(), resolved->GetHanging(),
                        resolved->GetLineSpacing()})
        EXPECT_NE(value, kUnset);
    }
    if (auto* run = dynamic_cast<TkwRun*>(item)) {
      ASSERT_NE(run->GetFinalRunProperties(), nullptr);
      EXPECT_NE(run->GetFinalRunProperties()->GetFontSize(), kUnset);
      EXPECT_NE(run->GetFinalRunProperties()->GetFont(), nullptr);
      for (TkwDocItem* child : run->GetItems()) {
        if (auto* text = dynamic_cast<TkwTextitem*>(child)) {
          EXPECT_EQ(text->GetRunProperties(), run->GetFinalRunProperties());
        }
      }
    }
    if (auto* composite = dynamic_cast<TkwCompositeDocItem*>(item)) ExpectHandOverReady(composite->GetItems());
    if (auto* table = dynamic_cast<flow::TkwTable*>(item))
      for (const auto& row : table->GetRows())
        for (const auto& cell : row->GetCells()) {
          TkwDocItemList content;
          for (const auto& child : cell->GetDocItems()) content.Add(child.get());
          ExpectHandOverReady(content);
        }
  }
}

TEST(FlowModelHarness, BuilderMeetsTheHandOverContract) {
  TkwDocumentMediator mediator(nullptr);
  FlowDocumentBuilder builder(mediator);
  TkwSection& section = builder.Section();
  builder.Run(builder.Paragraph(section.GetDefaultPageHeader()), u"Header");
  TkwParagraph& paragraph = builder.Paragraph(TkwHAlignment::haCenter);
  TkwRun& run = builder.Run(paragraph, u"Hello", 12);
  builder.Break(paragraph, TkwBreakType::btLine);
  TkwWordImage& picture = builder.Picture(paragraph, u"image1.png", {40, 30}, {1, 2, 3});
  TkwTextBox& box = builder.TextBox(paragraph, {200, 100});
  builder.Run(builder.Paragraph(box), u"Inside");
  flow::TkwTable& table = builder.Table(2, 3, 64);
  builder.Run(CastItem<TkwParagraph>(*table.GetRows()[1]->GetCells()[2]->GetDocItems()[0]), u"Cell");

  EXPECT_EQ(run.GetFinalRunProperties()->GetFontSize(), 12);
  EXPECT_EQ(run.GetFinalRunProperties()->GetFont()->Size, 12);
  EXPECT_EQ(paragraph.GetFinalParagraphProperties()->GetHAlignment(), TkwHAlignment::haCenter);
  // The text box is lifted out of its run into the paragraph.
  EXPECT_EQ(paragraph.GetItem(paragraph.GetCount() - 1), &box);
  // The picture finds its data through the context.
  ASSERT_NE(picture.GetImageStream(), nullptr);
  EXPECT_EQ(picture.GetImageStream()->GetSize(), 3);
  EXPECT_TRUE(mediator.GetResourceCollection().ContainsResource(u"image1.png"));
  EXPECT_EQ(table.GetGridColumnWidths(), (std::vector<int>{64, 64, 64}));

  TkwDocItemList header;
  for (const auto& item : section.GetDefaultPageHeader().Getelements()) header.Add(item.get());
  ExpectHandOverReady(header);
  const auto body = builder.TakeBody();
  TkwDocItemList items;
  for (const auto& item : body) items.Add(item.get());
  ExpectHandOverReady(items);
}

TEST(FlowModelHarness, FixedWidthMetrics) {
  struct TCase {
    int points, ppem, charWidth, height;
  };
  // Halves round to the even neighbour: 6.5 -> 6, 7.5 -> 8.
  const TCase cases[] = {{10, 13, 6, 16}, {11, 15, 8, 18}, {12, 16, 8, 19}, {9, 12, 6, 14}, {15, 20, 10, 24}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.points);
    FixedWidthCanvas canvas;
    TkwFont font;
    font.Size = c.points;
    canvas.SetFont(&font);
    EXPECT_EQ(FixedWidthCanvas::Ppem(c.points), c.ppem);
    EXPECT_EQ(canvas.Measure(u"abcd"), (TSize{4 * c.charWidth, c.height}));
    EXPECT_EQ(canvas.Measure(u""), (TSize{0, c.height}));
  }
  FixedWidthCanvas withoutFont;
  EXPECT_EQ(withoutFont.Measure(u"ab"), (TSize{12, 16}));
}

TEST(FlowModelHarness, TextItemsDrawOnTheFixedWidthCanvas) {
  TkwDocumentMediator mediator(nullptr);
  FlowDocumentBuilder builder(mediator);
  TkwRun& run = builder.Run(builder.Paragraph(), u"Hola", 12);
  auto& text = CastItem<TkwTextitem>(*run.GetItem(0));
  text.SetBoundingRect(TRect{5, 7, 37, 26});

  FixedWidthCanvas canvas;
  run.Draw(canvas);
  ASSERT_EQ(canvas.GetDrawnStrings().size(), 1u);
  const auto& drawn = canvas.GetDrawnStrings()[0];
  EXPECT_EQ(drawn.Text, u"Hola");
  EXPECT_EQ(drawn.Left, 5);
  EXPECT_EQ(drawn.Top, 7);
  EXPECT_EQ(drawn.FontSize, 12);
}

}  // namespace
}  // namespace kw
