#include "kwFormatter.h"

#include <algorithm>
#include <typeinfo>

#include "Exceptions.h"
#include "kwAnalyzer.h"
#include "kwColumnAndTableAnalyzer.h"
#include "kwGroupAnalyzer.h"
#include "kwParagraphBuilder.h"
#include "kwvSpaceWidth.h"

namespace kw {

TkwFormatter::TkwFormatter(std::unique_ptr<TkwDataCollection> unFormattedData, TkwSpaceWidths* spaceWidths)
    : FUnformattedData(unFormattedData != nullptr ? std::move(unFormattedData)
                                                  : std::make_unique<TkwDataCollection>()),
      FFormattedData(std::make_unique<TkwDataCollection>()),
      FSpaceWidths(spaceWidths) {
  if (FSpaceWidths == nullptr) {
    FOwnSpaceWidths = std::make_unique<TkwSpaceWidths>();
    FSpaceWidths = FOwnSpaceWidths.get();
  }
  FUnformattedData->GetCollection().SetOnNotify(
      [this](TObject* sender, TkwDocItem* item, TkwListNotification action) {
        UnformattedDataNotify(sender, item, action);
      });
}

TkwFormatter::~TkwFormatter() {
  FCount = 0;
  FUnformattedData->GetCollection().SetOnNotify(nullptr);
}

void TkwFormatter::UnformattedDataNotify(TObject*, TkwDocItem* item, TkwListNotification) {
  const int count = FUnformattedData->GetCollection().GetCount();
  if (count <= FCount) return;
  FCount = count;
  FormatPage(item);
}

void TkwFormatter::Keep(std::vector<std::unique_ptr<TObject>> objects) {
  for (auto& object : objects) FMade.push_back(std::move(object));
}

void TkwFormatter::FormatPage(TkwDocItem* item) {
  if (const auto* page = dynamic_cast<const TkwPageData*>(item)) {
    FHeight = page->GetPageHeight();
    FWidth = page->GetPageWidth();
    FPageMargin.Assign(*page->GetPageMargin(), FPageMargin);
  }
  const std::size_t first = FMade.size();
  {
    // The five lists of this page; the stages only refer to them.
    TkwDataCollection c0;
    TkwDataCollection c1;
    TkwDataCollection c2;
    TkwDataCollection c3;
    TkwDataCollection c4;
    c0.GetCollection().Add(item);
    // What a stage made is taken over once it has run; a stage that raises frees what it made, which nothing
    // in FormattedData refers to yet.
    auto run = [this](TkwAnalyzer&& stage, TObject* additionalInfo) {
      stage.Analyze(&FPageMargin, FWidth, FHeight, additionalInfo);
      Keep(stage.ReleaseMadeObjects());
    };
    run(TkwLineAnalyzer(&c0, &c1, FSpaceWidths), nullptr);
    run(TkwGroupAnalyzer(&c1, &c2, FSpaceWidths), nullptr);
    run(TkwColumnAndTableAnalyzer(&c2, &c3), &c0);
    run(TkwParagraphAnalyzer(&c3, &c4, FSpaceWidths), &c0);
    BuildSections(c4);
  }
  DropIntermediates(first);
}

// The sections hold paragraphs, tables (their rows, cells and the cells' paragraphs), tabs, elements and word
// columns of their own; lines, blocks, bands and columns, and the boxes only those are given, served the
// stages alone. Dropped page by page, so that a long document keeps what it writes and not how it was found.
void TkwFormatter::DropIntermediates(std::size_t first) noexcept {
  const auto intermediate = [](const std::unique_ptr<TObject>& object) {
    const std::type_info& type = typeid(*object);
    return type == typeid(TkwFormatterLine) || type == typeid(TkwFormatterGroup) ||
           type == typeid(TkwFormatterColumns) || type == typeid(TkwUnFormattedSection) || type == typeid(TkWRectF);
  };
  const auto begin = FMade.begin() + static_cast<std::ptrdiff_t>(std::min(first, FMade.size()));
  FMade.erase(std::remove_if(begin, FMade.end(), intermediate), FMade.end());
}

TkwFormatterParagraph* TkwFormatter::ColumnBreak() {
  auto* paragraph = Make<TkwFormatterParagraph>();
  auto* element = Make<TkwTextElement>();
  element->SetTextBreak(TkwBreakType::btColumn);
  paragraph->GetDocItems().Add(element);
  return paragraph;
}

void TkwFormatter::BuildSections(TkwDataCollection& sections) {
  const auto& items = sections.GetCollection();
  for (int i = 0; i < items.GetCount(); ++i) {
    auto* band = dynamic_cast<TkwUnFormattedSection*>(items[i]);
    if (band == nullptr) throw EInvalidCast();
    auto* section = Make<TkwFormatterSection>();
    section->SetSectionType(TkwSectionType::stContinuous);
    section->SetPageHeight(FHeight);
    section->SetPageWidth(FWidth);
    FPageMargin.Assign(FPageMargin, *section->GetPageMargin());
    section->SetIsTitlePage(false);
    section->SetEqualWidthColumns(true);
    section->SetSpaceBetweenColumns(30);
    const int columns = band->GetNumberOfColumns();
    if (columns > 1) {
      section->SetSectionType(TkwSectionType::stColumnSection);
      section->SetEqualWidthColumns(false);
      section->SetSpaceBetweenColumns(0);
      for (const TkwFormatterWordColumns* word : band->GetWordColumns()) {
        auto* copy = Make<TkwFormatterWordColumns>();
        copy->SetSpace(word->GetSpace());
        copy->SetWidth(word->GetWidth());
        section->GetColumns().Add(copy);
      }
    }
    for (int j = 0; j < columns; ++j) {
      for (TkwDocItem* item : band->GetColumns()[j]->GetDocItems()) section->GetDocItems().Add(item);
      if (columns > 1 && j != columns - 1) section->GetDocItems().Add(ColumnBreak());
    }
    if (i == 0) section->SetSectionType(TkwSectionType::stNextPage);
    FFormattedData->GetCollection().Add(section);
  }
}

}  // namespace kw
