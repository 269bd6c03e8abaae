// Headers and footers of a Word 97-2003 file: the boundaries of the header story and the six variants of
// each section built from it.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

#include "kwWordDOMSections.h"
#include "kwvDOCParser.h"

namespace kw::readers {

void TkwDOCMainDocumentParser::ReadHeaderPositions() {
  FHeaders.clear();
  const TkwFIBBase& fib = FParser.GetPackage().GetFIBBase();
  if (fib.GetccpHdd() == 0) return;
  const std::int64_t fc = fib.GetfcPlcfHdd();
  const std::int64_t length = FTableStream->GetLength();
  if (fc < 0 || fc >= length) return;
  const std::int64_t count = std::min(fib.GetlcbPlcfHdd(), length - fc) / 4;
  FHeaders.reserve(static_cast<std::size_t>(count));
  FTableStream->Seek(fc, TkwSeekOrigin::soBegin);
  for (std::int64_t i = 0; i < count; ++i) FHeaders.push_back(FTableStream->GetDecimalValue(4));
}

void TkwDOCMainDocumentParser::ReadHeadersFooters(TkwSection& section, std::size_t k) {
  // Six stories of footnote and endnote separators come first; a section needs its six and the start of
  // the next one. Sections past the positions get nothing.
  const std::size_t first = 6 + 6 * k;
  if (k > FHeaders.size() || FHeaders.size() < first + 7) return;
  const auto storyLength = static_cast<std::int64_t>(GetStoryText(u"Header").size());
  const auto position = [&](std::size_t index) { return std::clamp<std::int64_t>(FHeaders[index], 0, storyLength); };
  const std::array<TkwHeaderFooterElement*, 6> elements = {
      &section.GetEvenPageHeader(), &section.GetDefaultPageHeader(), &section.GetEvenPageFooter(),
      &section.GetDefaultPageFooter(), &section.GetFirstPageHeader(), &section.GetFirstPageFooter()};
  for (std::size_t j = 0; j < elements.size(); ++j) {
    const std::int64_t p = position(first + j);
    const std::int64_t q = position(first + j + 1);
    // A story ends with one more paragraph mark, which is not shown. Without a story of its own the
    // section repeats the last one given, with items of its own.
    if (p != q) FPreviousSection[j] = {p, q - 1};
    const auto [start, end] = FPreviousSection[j];
    ObjectList<TkwDocItem> items = BuildStoryItems(u"Header", end, start);
    while (!items.IsEmpty()) elements[j]->Getelements().Add(items.Extract(0));
  }
}

}  // namespace kw::readers
