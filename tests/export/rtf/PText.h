#pragma once

// Positioned-text page files (.ptext) for the reflow tests, benchmarks and fuzz target.
//
//   page N [WIDTH HEIGHT]        a page (N as written; the size in points, 0 when missing)
//   element X Y SIZE NAME...     a text run: X its left edge, Y its baseline (points from the top left)
//   style [B][I]                 bold and/or italic for the run before it
//   char HEX X Y W H             one UTF-16 code unit of the run (hex) and its box, Y its top
//   truth N                      the visual line (0-based, per page) the run belongs to
//   # ...                        a comment
//
// The first three are kw_pdftext's output (tests/pdf/tools); scripts/bbox_to_ptext.py writes them from
// pdftotext's word boxes. A run's box starts at (X, Y); its width reaches the right of its last character
// box and its height is the tallest character box, as the content extractor makes them. Lines that do not
// parse are skipped, so any bytes load.

#include <charconv>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "kwvTextElementCopy.h"

namespace kw::test {

// One page of runs; owns the elements and their boxes. Truth holds -1 for runs without a truth line.
struct TPTextPage {
  TPTextPage() = default;
  TPTextPage(const TPTextPage&) = delete;
  TPTextPage& operator=(const TPTextPage&) = delete;
  ~TPTextPage() { Page.GetDocItems().Clear(); }

  int Number = 0;
  TkwTextElementStore Store;
  TkwPageData Page;
  std::vector<int> Truth;
};

using TPTextDocument = std::vector<std::unique_ptr<TPTextPage>>;

namespace ptext_detail {

inline std::vector<std::string_view> Fields(std::string_view line, std::size_t most) {
  std::vector<std::string_view> out;
  std::size_t pos = 0;
  while (pos < line.size() && out.size() + 1 < most) {
    while (pos < line.size() && line[pos] == ' ') ++pos;
    if (pos >= line.size()) break;
    const std::size_t end = line.find(' ', pos);
    out.push_back(line.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
    pos = end == std::string_view::npos ? line.size() : end + 1;
  }
  while (pos < line.size() && line[pos] == ' ') ++pos;
  if (pos < line.size()) out.push_back(line.substr(pos));
  return out;
}

template <typename T>
bool Parse(std::string_view text, T& value, int base = 10) {
  const char* end = text.data() + text.size();
  std::from_chars_result result;
  if constexpr (std::is_floating_point_v<T>)
    result = std::from_chars(text.data(), end, value);
  else
    result = std::from_chars(text.data(), end, value, base);
  return result.ec == std::errc() && result.ptr == end;
}

// The element being filled: its boxes are kept apart until the run ends, then measured.
struct TOpenRun {
  TkwTextElement* Element = nullptr;
  UnicodeString Text;
  void Close() {
    if (Element == nullptr) return;
    Element->SetText(std::move(Text));
    Text.clear();
    const TkWRectFList& boxes = Element->GetCharBoundingRect();
    TkWRectF& bounds = *Element->GetBoundingRect();
    if (boxes.GetCount() > 0) {
      bounds.SetWidth(boxes.GetItem(boxes.GetCount() - 1)->GetRight() - bounds.GetX());
      double height = 0;
      for (const TkWRectF* box : boxes) height = box->GetHeight() > height ? box->GetHeight() : height;
      bounds.SetHeight(height);
    }
    Element = nullptr;
  }
};

}  // namespace ptext_detail

inline TPTextDocument ParsePText(std::string_view text) {
  using namespace ptext_detail;
  TPTextDocument pages;
  TOpenRun run;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const auto f = Fields(line, 6);
    if (f.empty() || f[0].starts_with('#')) continue;
    if (f[0] == "page") {
      run.Close();
      auto page = std::make_unique<TPTextPage>();
      if (f.size() > 1) Parse(f[1], page->Number);
      double width = 0;
      double height = 0;
      if (f.size() > 3 && Parse(f[2], width) && Parse(f[3], height)) {
        page->Page.SetPageWidth(width);
        page->Page.SetPageHeight(height);
      }
      pages.push_back(std::move(page));
    } else if (pages.empty()) {
      continue;
    } else if (f[0] == "element") {
      run.Close();
      const auto e = Fields(line, 5);
      double x = 0;
      double y = 0;
      int size = 0;
      if (e.size() < 4 || !Parse(e[1], x) || !Parse(e[2], y) || !Parse(e[3], size)) continue;
      TPTextPage& page = *pages.back();
      TkwTextElement element;
      auto font = std::make_unique<TkwFont>();
      font->Name = e.size() > 4 ? UnicodeString(e[4].begin(), e[4].end()) : UnicodeString();
      font->Size = size;
      element.SetFont(std::move(font));
      element.SetBoundingRect(std::make_unique<TkWRectF>(x, y, 0, 0));
      run.Element = CopyTextElement(element, page.Store);
      page.Page.GetDocItems().Add(run.Element);
      page.Truth.push_back(-1);
    } else if (run.Element == nullptr) {
      continue;
    } else if (f[0] == "style" && f.size() > 1) {
      TkwFont& font = *run.Element->GetFont();
      if (f[1].find('B') != std::string_view::npos) font.Style.Include(TkwFontStyle::fsBold);
      if (f[1].find('I') != std::string_view::npos) font.Style.Include(TkwFontStyle::fsItalic);
    } else if (f[0] == "truth" && f.size() > 1) {
      Parse(f[1], pages.back()->Truth.back());
    } else if (f[0] == "char" && f.size() == 6) {
      unsigned unit = 0;
      double v[4];
      if (!Parse(f[1], unit, 16) || unit > 0xFFFF) continue;
      bool ok = true;
      for (int k = 0; k < 4; ++k) ok = ok && Parse(f[2 + k], v[k]);
      if (!ok) continue;
      TPTextPage& page = *pages.back();
      run.Element->GetCharBoundingRect().Add(page.Store.Boxes.Add(v[0], v[1], v[2], v[3]));
      run.Text += static_cast<char16_t>(unit);
    }
  }
  run.Close();
  return pages;
}

inline TPTextDocument LoadPText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream data;
  data << in.rdbuf();
  return ParsePText(data.str());
}

}  // namespace kw::test
