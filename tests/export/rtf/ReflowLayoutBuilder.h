#pragma once

// Known text set into positioned text elements, as a PDF producer would place it, with the truth: the words
// of every visual line. Advances are those of the installed faces ("Times New Roman" and "Arial" resolve to
// Liberation Serif and Sans) at a large em, scaled to the size; character boxes span the advance, from 0.8 of
// the size above the baseline to 0.2 below.

#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "Fonts.h"
#include "kwvTextElementCopy.h"

namespace kw::test {

enum class TGranularity { Glyph, Word, Line };

struct TBuildStyle {
  const char16_t* Name = u"Times New Roman";
  int Size = 10;
  bool Bold = false;
};

class TLayoutBuilder {
 public:
  TLayoutBuilder(TGranularity granularity, double jitter = 0, unsigned seed = 1)
      : FGranularity(granularity), FJitter(jitter), FRandom(seed) {}
  TLayoutBuilder(const TLayoutBuilder&) = delete;
  TLayoutBuilder& operator=(const TLayoutBuilder&) = delete;
  ~TLayoutBuilder() { FPage.GetDocItems().Clear(); }

  TkwPageData& GetPage() noexcept { return FPage; }
  // The words of each visual line.
  const std::vector<std::vector<std::u16string>>& GetTruth() const noexcept { return FTruth; }

  double Advance(std::u16string_view text, const TBuildStyle& style) {
    const auto face = Fonts::GetFace(style.Name, style.Bold ? FontStyles{FontStyle::Bold} : FontStyles{}, -kEm);
    double width = 0;
    for (const char16_t c : text) width += face->GetCharWidth(c);
    return width * style.Size / kEm;
  }

  // Sets a paragraph into lines no wider than `width` from the baseline y; justified lines but the last
  // spread their blanks to fill the width. Answers the baseline of the line after the paragraph.
  double Paragraph(std::u16string_view text, double x, double y, double width, const TBuildStyle& style,
                   bool justify = false, double leading = 1.2) {
    const std::vector<std::u16string> words = Split(text);
    const double space = Advance(u" ", style);
    std::size_t first = 0;
    while (first < words.size()) {
      std::size_t last = first;
      double used = Advance(words[first], style);
      while (last + 1 < words.size() && used + space + Advance(words[last + 1], style) <= width) {
        ++last;
        used += space + Advance(words[last], style);
      }
      const std::vector<std::u16string> line(words.begin() + first, words.begin() + last + 1);
      const bool spread = justify && last + 1 < words.size() && line.size() > 1;
      const double extra = spread ? (width - used) / (line.size() - 1) : 0;
      Line(line, x, y, style, extra);
      first = last + 1;
      y += style.Size * leading;
    }
    return y;
  }

  // One visual line of words from x on the baseline y, each blank widened by `extra`; answers its right edge.
  double Line(const std::vector<std::u16string>& words, double x, double y, const TBuildStyle& style,
              double extra = 0) {
    FTruth.push_back(words);
    return Place(words, x, y, style, extra);
  }

  // More words on the last visual line, a blank after what was placed last.
  void Continue(const std::vector<std::u16string>& words, const TBuildStyle& style) {
    auto& truth = FTruth.back();
    truth.insert(truth.end(), words.begin(), words.end());
    Place(words, FLastRight + Advance(u" ", style), FLastY, style, 0);
  }

  // A word raised (superscript) or lowered (subscript) by a third of the base size, in 0.7 of it, right after
  // the last word placed, and glued to it in the truth.
  void Script(std::u16string_view word, const TBuildStyle& base, bool raised) {
    TBuildStyle small = base;
    small.Size = base.Size * 7 / 10;
    const double baseline = FLastY;
    Place({std::u16string(word)}, FLastRight, baseline + (raised ? -base.Size / 3.0 : base.Size / 5.0), small, 0);
    FLastY = baseline;
    FTruth.back().back() += word;
  }

 private:
  static constexpr int kEm = 2048;

  static std::vector<std::u16string> Split(std::u16string_view text) {
    std::vector<std::u16string> words;
    std::u16string word;
    for (const char16_t c : text) {
      if (c == u' ') {
        if (!word.empty()) words.push_back(std::move(word));
        word.clear();
      } else {
        word += c;
      }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
  }

  double Place(const std::vector<std::u16string>& words, double x, double y, const TBuildStyle& style,
               double extra) {
    const double space = Advance(u" ", style);
    std::u16string runText;
    std::vector<TkWRectF> runBoxes;
    double runX = x;
    auto flush = [&] {
      if (!runText.empty()) Emit(runText, runBoxes, runX, y, style);
      runText.clear();
      runBoxes.clear();
    };
    double pen = x;
    for (std::size_t w = 0; w < words.size(); ++w) {
      if (w > 0) {
        if (FGranularity == TGranularity::Line) {
          runText += u' ';
          runBoxes.emplace_back(pen, y - 0.8 * style.Size, space, style.Size);
        }
        pen += space + extra;
      }
      if (FGranularity == TGranularity::Word) {
        flush();
        runX = pen;
      }
      for (const char16_t c : words[w]) {
        const double advance = Advance(std::u16string_view(&c, 1), style);
        if (FGranularity == TGranularity::Glyph) {
          flush();
          runX = pen;
        }
        runText += c;
        runBoxes.emplace_back(pen, y - 0.8 * style.Size, advance, style.Size);
        pen += advance;
      }
    }
    flush();
    FLastRight = pen;
    FLastY = y;
    return pen;
  }

  void Emit(const std::u16string& text, const std::vector<TkWRectF>& boxes, double x, double y,
            const TBuildStyle& style) {
    const double shift = FJitter > 0 ? std::uniform_real_distribution<double>(-FJitter, FJitter)(FRandom) : 0;
    TkwTextElement element;
    auto font = std::make_unique<TkwFont>();
    font->Name = style.Name;
    font->Size = style.Size;
    if (style.Bold) font->Style.Include(TkwFontStyle::fsBold);
    element.SetFont(std::move(font));
    element.SetText(text);
    std::vector<std::unique_ptr<TkWRectF>> owned;
    for (const TkWRectF& box : boxes) {
      owned.push_back(std::make_unique<TkWRectF>(box.GetX(), box.GetY() + shift, box.GetWidth(), box.GetHeight()));
      element.GetCharBoundingRect().Add(owned.back().get());
    }
    const double right = boxes.back().GetRight();
    element.SetBoundingRect(std::make_unique<TkWRectF>(x, y + shift, right - x, style.Size));
    FPage.GetDocItems().Add(CopyTextElement(element, FStore));
  }

  TGranularity FGranularity;
  double FJitter;
  std::mt19937 FRandom;
  TkwTextElementStore FStore;
  TkwPageData FPage;
  std::vector<std::vector<std::u16string>> FTruth;
  double FLastRight = 0;
  double FLastY = 0;
};

}  // namespace kw::test
