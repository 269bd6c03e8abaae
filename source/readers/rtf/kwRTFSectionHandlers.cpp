// The page setup, section, column, header and footer handlers of the RTF tag handler.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "kwRTFTagHandlers.h"

namespace kw::readers {

namespace {

// Smaller pages are ignored.
constexpr int kMinPageExtent = TkwSection::kMinPageExtent;

using TkwMarginSetter = void (TkwPageMargins::*)(int);

// Right-hand pages have no value of their own: "\header" and "\headerr" both map to hfOddHeader,
// which HeaderFooterOf resolves to the section's default header. The footers work the same way.
enum class THeaderFooter : std::uint8_t {
  hfOddHeader,
  hfOddFooter,
  hfEvenHeader,
  hfEvenFooter,
  hfFirstHeader,
  hfFirstFooter
};

// "\sectd" walks this list to carry content over to the fresh section, so an enumerator left out
// here would lose its header or footer at each "\sectd".
constexpr THeaderFooter kHeadersFooters[] = {THeaderFooter::hfOddHeader,  THeaderFooter::hfOddFooter,
                                             THeaderFooter::hfEvenHeader, THeaderFooter::hfEvenFooter,
                                             THeaderFooter::hfFirstHeader, THeaderFooter::hfFirstFooter};

// The reference points into the section and must not outlive it. The default branch stands for
// hfFirstFooter, so a new enumerator without a case of its own would end up in the first page's
// footer.
TkwHeaderFooterElement& HeaderFooterOf(TkwSection& section, THeaderFooter which) noexcept {
  switch (which) {
    case THeaderFooter::hfOddHeader: return section.GetDefaultPageHeader();
    case THeaderFooter::hfOddFooter: return section.GetDefaultPageFooter();
    case THeaderFooter::hfEvenHeader: return section.GetEvenPageHeader();
    case THeaderFooter::hfEvenFooter: return section.GetEvenPageFooter();
    case THeaderFooter::hfFirstHeader: return section.GetFirstPageHeader();
    default: return section.GetFirstPageFooter();
  }
}

}  // namespace

// Runs once, from BuildTables in the constructor, and only fills the handler maps; the lambdas act
// later, while tokens are parsed. They hold this or references to members, so they are valid just
// as long as the handler. A word registered again replaces its earlier handler.
void TkwRTFTagHandler::AddSectionHandlers() {
  // The header and footer groups; the section is looked up once the group is read.
  const std::pair<const char*, THeaderFooter> headersFooters[] = {
      {"\\header", THeaderFooter::hfOddHeader},   {"\\headerr", THeaderFooter::hfOddHeader},
      {"\\footer", THeaderFooter::hfOddFooter},   {"\\footerr", THeaderFooter::hfOddFooter},
      {"\\headerl", THeaderFooter::hfEvenHeader}, {"\\footerl", THeaderFooter::hfEvenFooter},
      {"\\headerf", THeaderFooter::hfFirstHeader}, {"\\footerf", THeaderFooter::hfFirstFooter}};
  // The table is local and gone before a handler runs, so each lambda keeps its own copy of the
  // value. The same holds for the other loops here.
  for (const auto& [word, which] : headersFooters)
    AddGroupTagHandler(word, [this, which = which](TkwRTFTokenizer& tokenizer) {
      // ParseIntoList sets the body's list, paragraph and formatting aside and raises
      // FHeaderFooterDepth while it reads, which makes the section break handlers below ignore
      // their words inside the group.
      ObjectList<TkwDocItem> items = ParseIntoList(tokenizer);
      HeaderFooterOf(CurrentSection(), which).Setelements(std::move(items));
    });

  // Document page setup, for the sections made from now on.
  const auto pageExtent = [](int& field) {
    // The captured reference is to the handler's member passed in, not to a local, so it stays
    // good after this function returns.
    return [&field](std::string_view argument) {
      // The limit is compared in pixels, after conversion: 12240 twips give 816. A missing,
      // malformed or too small argument leaves the earlier extent in place.
      if (const auto value = ArgumentToInt(argument); value && TwipsToPixels(*value) >= kMinPageExtent)
        field = TwipsToPixels(*value);
    };
  };
  AddTagHandler("\\paperw", pageExtent(FPaperWidth));
  AddTagHandler("\\paperh", pageExtent(FPaperHeight));
  // Unlike the page extents, these have no lower limit and keep their sign: 1440 twips become 96
  // pixels, -720 become -48.
  const auto length = [](int& field) {
    return [&field](std::string_view argument) {
      if (const auto value = ArgumentToInt(argument)) field = TwipsToPixels(*value);
    };
  };
  AddTagHandler("\\margl", length(FMarginLeft));
  AddTagHandler("\\margr", length(FMarginRight));
  AddTagHandler("\\margt", length(FMarginTop));
  AddTagHandler("\\margb", length(FMarginBottom));
  AddTagHandler("\\gutter", length(FGutter));
  AddTagHandler("\\facingp", [this](std::string_view) { GetMediator().SetEvenOddHeaders(true); });

  // Section breaks; a header or footer holds none. "\sectd" sets the section's settings to the defaults,
  // but a section that states no header or footer of its own repeats those of the section before.
  AddTagHandler("\\sectd", [this](std::string_view) {
    // A reset inside a header group would replace the body's section, and the group's content
    // would then be stored in the replacement.
    if (FHeaderFooterDepth > 0) return;
    // The fresh section is built beside the old one, because the headers and footers must be moved
    // out before the assignment to FSection destroys their owner.
    std::unique_ptr<TkwSection> fresh = NewSection();
    if (FSection)
      for (const THeaderFooter which : kHeadersFooters)
        HeaderFooterOf(*fresh, which).Setelements(std::move(HeaderFooterOf(*FSection, which).Getelements()));
    FSection = std::move(fresh);
    // The numbering state lives in the handler, not in the section. Left as it was, a
    // "\pgnstarts3" in the new section would restart at 3 because of a "\pgnrestart" in the one
    // before.
    FPageNumberRestart = false;
    FPageNumberFirst = 1;
  });
  AddTagHandler("\\sect", [this](std::string_view) {
    // Within a header group FElements is the group's own list, so EndSection would put the section
    // mark on a header paragraph instead of the body's last one.
    if (FHeaderFooterDepth == 0) EndSection();
  });

  // Section words.
  using TkwSectionSetter = void (TkwSection::*)(int);
  const std::pair<const char*, TkwSectionSetter> extents[] = {{"\\pgwsxn", &TkwSection::SetPageWidth},
                                                              {"\\pghsxn", &TkwSection::SetPageHeight}};
  for (const auto& [word, setter] : extents)
    AddTagHandler(word, [this, setter = setter](std::string_view argument) {
      // CurrentSection() creates a section when none is open; it is called only after the value
      // passes, so a rejected argument opens none.
      if (const auto value = ArgumentToInt(argument); value && TwipsToPixels(*value) >= kMinPageExtent)
        (CurrentSection().*setter)(TwipsToPixels(*value));
    });
  const std::pair<const char*, TkwMarginSetter> margins[] = {{"\\marglsxn", &TkwPageMargins::SetLeft},
                                                             {"\\margrsxn", &TkwPageMargins::SetRight},
                                                             {"\\margtsxn", &TkwPageMargins::SetTop},
                                                             {"\\margbsxn", &TkwPageMargins::SetBottom}};
  for (const auto& [word, setter] : margins)
    AddTagHandler(word, [this, setter = setter](std::string_view argument) {
      // Changes the open section alone; the document's margin fields keep their values.
      if (const auto value = ArgumentToInt(argument)) (CurrentSection().GetPageMargin().*setter)(TwipsToPixels(*value));
    });
  // Distances of the header's top and the footer's bottom from the page's edges: the section's once one
  // is open, the document's for the sections to come before any.
  const std::pair<const char*, std::pair<int TkwRTFTagHandler::*, TkwMarginSetter>> distances[] = {
      {"\\headery", {&TkwRTFTagHandler::FHeaderDistance, &TkwPageMargins::SetHeader}},
      {"\\footery", {&TkwRTFTagHandler::FFooterDistance, &TkwPageMargins::SetFooter}}};
  for (const auto& [word, targets] : distances)
    AddTagHandler(word, [this, targets = targets](std::string_view argument) {
      const auto value = ArgumentToInt(argument);
      // Either an unusable number or a place inside a header or footer group leaves both targets
      // untouched.
      if (!value || FHeaderFooterDepth > 0) return;
      const int pixels = std::max(TwipsToPixels(*value), 0);
      // FSection is tested directly because CurrentSection() would open a section here, and the
      // distance would never reach the document's field.
      if (FSection) {
        (FSection->GetPageMargin().*targets.second)(pixels);
      } else {
        this->*targets.first = pixels;
      }
    });
  AddTagHandler("\\titlepg", [this](std::string_view) { CurrentSection().SetIsTitlePage(true); });
  // Page numbering of the section.
  const auto applyNumbering = [this] {
    // The start is worked out again from both fields after each numbering word, so their order
    // does not matter: "\pgnstarts5" then "\pgnrestart" sets continue, then 5; the other way round
    // sets 1, then 5.
    CurrentSection().SetPageNumberStart(FPageNumberRestart ? FPageNumberFirst : TkwSection::kContinuePageNumbers);
  };
  AddTagHandler("\\pgnrestart", [this, applyNumbering](std::string_view) {
    FPageNumberRestart = true;
    applyNumbering();
  });
  AddTagHandler("\\pgncont", [this, applyNumbering](std::string_view) {
    // FPageNumberFirst is kept, so a later "\pgnrestart" in the same section takes up the number
    // already given.
    FPageNumberRestart = false;
    applyNumbering();
  });
  AddTagHandler("\\pgnstarts", [this, applyNumbering](std::string_view argument) {
    // A negative number counts as 0. Without a usable argument the earlier number stays and is
    // applied again.
    if (const auto value = ArgumentToInt(argument)) FPageNumberFirst = std::max(*value, 0);
    applyNumbering();
  });
  const std::pair<const char*, TkwNumFmt> numberFormats[] = {{"\\pgndec", TkwNumFmt::nfDecimal},
                                                             {"\\pgnucrm", TkwNumFmt::nfUpperRoman},
                                                             {"\\pgnlcrm", TkwNumFmt::nfLowerRoman},
                                                             {"\\pgnucltr", TkwNumFmt::nfUpperLetter},
                                                             {"\\pgnlcltr", TkwNumFmt::nfLowerLetter}};
  for (const auto& [word, format] : numberFormats)
    AddTagHandler(word, [this, format = format](std::string_view) { CurrentSection().SetPageNumberFormat(format); });
  const std::pair<const char*, TkwSectionType> breaks[] = {{"\\sbknone", TkwSectionType::stContinuous},
                                                           {"\\sbkcol", TkwSectionType::stColumnSection},
                                                           {"\\sbkpage", TkwSectionType::stNextPage},
                                                           {"\\sbkeven", TkwSectionType::stEvenPageSection},
                                                           {"\\sbkodd", TkwSectionType::stOddPageSection}};
  // After a "\sect" the open section is the one that EndSection derived from its predecessor, so
  // the break type is set on that new section and not on the one just stored.
  for (const auto& [word, type] : breaks)
    AddTagHandler(word, [this, type = type](std::string_view) { CurrentSection().SetSectionType(type); });
  AddColumnHandlers();
}

// Columns come in two forms. For equal ones only the count and gap are recorded here, and
// ApplyEqualColumns is called when the section ends; "\colno" switches to a list of columns that
// are described one by one.
void TkwRTFTagHandler::AddColumnHandlers() {
  // Column counts from the file are bounded, gaps are not negative and widths at least a pixel.
  AddTagHandler("\\cols", [this](std::string_view argument) {
    // "\cols0" gives one column, and a count above kMaxColumns gives kMaxColumns.
    if (const auto value = ArgumentToInt(argument))
      CurrentSection().SetColumnsCount(std::clamp(*value, 1, kMaxColumns));
  });
  AddTagHandler("\\colsx", [this](std::string_view argument) {
    if (const auto value = ArgumentToInt(argument))
      CurrentSection().SetSpaceBetweenColumns(std::max(0, TwipsToPixels(*value)));
  });
  // "\colno" n, then "\colw" and "\colsr" of that column.
  AddTagHandler("\\colno", [this](std::string_view argument) {
    const auto value = ArgumentToInt(argument);
    if (!value) return;
    TkwSection& section = CurrentSection();
    // EndSection clears the next section's column list while equal widths are on, so the flag has
    // to go off for individually described columns to be kept.
    section.SetEqualWidthColumns(false);
    // The list only grows: "\colno3" with one column present adds two, while a number already
    // reached, zero or a negative one adds none. The cap keeps a huge number from allocating
    // columns without bound.
    const int count = std::min(*value, kMaxColumns);
    while (section.GetColumns().GetCount() < count) section.GetColumns().Add(std::make_unique<TkwWordColumn>());
  });
  AddTagHandler("\\colw", [this](std::string_view argument) {
    ObjectList<TkwWordColumn>& columns = CurrentSection().GetColumns();
    // The width goes to the last column of the list, so "\colno" has to come first; with an empty
    // list the word is dropped. "\colw5" rounds to 0 pixels and is raised to 1.
    if (const auto value = ArgumentToInt(argument); value && !columns.IsEmpty())
      columns[columns.GetCount() - 1]->SetWidth(std::max(1, TwipsToPixels(*value)));
  });
  AddTagHandler("\\colsr", [this](std::string_view argument) {
    ObjectList<TkwWordColumn>& columns = CurrentSection().GetColumns();
    // Addresses the last column as "\colw" does, but a gap may be 0: "\colsr-30" converts to -2
    // and is stored as 0.
    if (const auto value = ArgumentToInt(argument); value && !columns.IsEmpty())
      columns[columns.GetCount() - 1]->Setspace(std::max(0, TwipsToPixels(*value)));
  });
}

}  // namespace kw::readers
