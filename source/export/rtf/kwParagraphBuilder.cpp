#include "kwParagraphBuilder.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cwctype>
#include <limits>
#include <locale.h>
#include <utility>
#include <vector>
#include <wctype.h>

#include "kwvSpaceWidth.h"

namespace kw {

namespace {

// Points per pixel at 96 dpi.
constexpr double kPointsPerPixel = 72.0 / 96.0;
// A line whose elements carry no size is taken as set in this size when its distance to the next is weighed.
constexpr double kDefaultLineSize = 11;
constexpr double kNoLeft = 99999999;
constexpr double kNoRight = -99999999;
// Baseline distances within this share of the font size belong to one row; distances between rows that differ
// by more than this share are another paragraph's.
constexpr double kSameRowShare = 0.3;
constexpr double kSpacingShare = 0.25;
// A line is at least this share of its font size high, and the line spacing at most this many lines.
constexpr double kMinLineHeightShare = 1;
constexpr double kMaxLineRatio = 3;
constexpr double kShortLineShare = 0.4;
// The share of its widest line that a paragraph's width leaves over for a wider face.
constexpr double kFaceRoom = 0.1;
// The same for a word alone: a face standing in for one it cannot name (a narrow serif read as a sans) sets a
// single word up to about this much wider.
constexpr double kWordRoom = 0.3;
// Text padded out to a page number with blanks leaves a gap of at least this many spaces before it.
constexpr double kPaddingSpaces = 4;

bool Near(double a, double b) noexcept { return std::abs(b - a) <= TkwParagraphAnalyzer::kNear; }

double Round(double value) noexcept { return std::nearbyint(value); }

// Points to whole pixels at 96 dpi.
double ToPixels(double points) noexcept { return Round(points / 72 / 15 * 1440); }

// Elements without a font count as set in "Arial" 10.
const TkwFont& DefaultFont() {
  static const TkwFont font = [] {
    TkwFont f;
    f.Name = u"Arial";
    f.Size = 10;
    return f;
  }();
  return font;
}

const TkwFont& FontOf(const TkwTextElement& element) {
  return element.GetFont() != nullptr ? *element.GetFont() : DefaultFont();
}

bool IsBlank(char16_t c) noexcept {
  return c == u' ' || c == u'\t' || c == 0x00A0 || (c >= 0x2000 && c <= 0x200B) || c == 0x3000;
}

bool IsHyphen(char16_t c) noexcept { return c == u'-' || c == 0x00AD || c == 0x2010 || c == 0x2011; }

// Whether two neighbouring runs lie a tab apart, w being the smaller of their space widths in pixels.
bool TabApart(const TkwTextElement& a, const TkwTextElement& b, double w) noexcept {
  return std::abs(a.GetBoundingRect()->GetRight() - b.GetBoundingRect()->GetLeft()) > 2 * w;
}

// The gap (points) above which two runs read as two words, from the space width w in pixels.
double WordGap(double w) noexcept {
  if (w == 1) w = 3.6;
  return TkwLineAnalyzer::kWordGapFactor * w * kPointsPerPixel;
}

// What the builder reads of one line, taken once.
struct TLine {
  TkwFormatterLine* Line = nullptr;
  // The box; a line without one is taken as a box of height 0 over its Left and Right.
  double X = 0;
  double Y = 0;
  double Width = 0;
  double Height = 0;
  // The line's own edges.
  double Left = 0;
  double Center = 0;
  double Right = 0;
  // Its text elements that have a box, in order, and the width of a space (pixels) in each one's font.
  std::vector<TkwTextElement*> Elements;
  std::vector<double> SpaceWidths;
  // Where its cells start: its first element, and each element more than a tab gap after the one before.
  // Runs of one word or one glyph each would otherwise make a row of a table of every line of prose.
  std::vector<double> Cells;
  // The font that sets most of its characters.
  const TkwFont* Font = &DefaultFont();
  // A contents leader at its end (Number set), found before it was measured.
  TkwParagraphAnalyzer::TLeader Leader;
  // The largest font size, kDefaultLineSize when none is positive.
  double Size = kDefaultLineSize;

  double BoxRight() const noexcept { return X + Width; }
  double Top() const noexcept { return Y - Height; }
  double Middle() const noexcept { return X + Width / 2; }
  double E(std::size_t i) const noexcept { return Cells[i]; }
  std::size_t Count() const noexcept { return Cells.size(); }
};

TkwTabStopChar LeaderKind(char16_t c) noexcept {
  switch (c) {
    case u'.':
    case 0x2024:
    case 0x2026: return TkwTabStopChar::tscDot;
    case 0x00B7:
    case 0x2027:
    case 0x22C5: return TkwTabStopChar::tscMiddleDot;
    case u'_': return TkwTabStopChar::tscUnderscore;
    case u'-':
    case 0x2010:
    case 0x2013: return TkwTabStopChar::tscHyphen;
    default: return TkwTabStopChar::tscNone;
  }
}

// A page number: up to five digits, or a roman numeral of one case.
bool IsPageNumber(std::u16string_view text) noexcept {
  if (text.empty() || text.size() > 7) return false;
  if (std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; })) return text.size() <= 5;
  const auto roman = [&](std::u16string_view letters) {
    return std::all_of(text.begin(), text.end(), [&](char16_t c) { return letters.find(c) != letters.npos; });
  };
  return roman(u"ivxlcdm") || roman(u"IVXLCDM");
}

// Where a character of an element lies across the page (points): its own box where the element's boxes match
// its text, else its share by characters of the element's box.
std::pair<double, double> CharSpan(const TkwTextElement& element, std::size_t index) {
  const TkWRectF& box = *element.GetBoundingRect();
  const std::u16string& text = element.GetText();
  const TkWRectFList& boxes = element.GetCharBoundingRect();
  if (boxes.GetCount() == static_cast<int>(text.size()))
    if (const TkWRectF* own = boxes.GetItem(static_cast<int>(index)); own != nullptr)
      return {own->GetLeft(), own->GetRight()};
  const double share = text.empty() ? 0 : box.GetWidth() / double(text.size());
  return {box.GetLeft() + share * double(index), box.GetLeft() + share * double(index + 1)};
}

struct TBounds {
  double Left;
  double Right;
  double Width;
};

TBounds BoundsFor(bool singleColumn, bool inCell, double left, double right, const TkwPageMargins* pageMargin,
                  double pageWidth) noexcept {
  if (singleColumn && !inCell) {
    const double marginLeft = pageMargin != nullptr ? pageMargin->GetLeft() : 0;
    const double marginRight = pageMargin != nullptr ? pageMargin->GetRight() : 0;
    return {marginLeft, pageWidth - marginRight, pageWidth - marginLeft - marginRight};
  }
  return {left, right, right - left};
}

// ---------------------------------------------------------------------------------------------------------
// Splitting

// Whether L lines up with P or N as a row of a table: its first two cells start where theirs do, or its
// second starts where the other line's first does.
bool Tabular(const TLine* p, const TLine& l, const TLine* n) {
  if (p != nullptr && l.Count() >= 2) {
    if (p->Count() >= 2 && ((Near(l.E(0), p->E(0)) && Near(l.E(1), p->E(1))) || Near(l.E(1), p->E(0))))
      return true;
    if (p->Count() == 1 && Near(l.E(1), p->E(0))) return true;
  }
  if (n == nullptr || n->Count() == 0) return false;
  if (n->Count() >= 2) {
    if (l.Count() < 2) return false;
    return (Near(l.E(0), n->E(0)) && Near(l.E(1), n->E(1))) || Near(n->E(0), l.E(1));
  }
  return l.Count() >= 2 && Near(n->E(0), l.E(1));
}

// A change of font between two lines ends a paragraph: of the font that sets most of each line's characters,
// another name or style, or a size more than a point apart. A word in italics at the start of a line does not.
bool FontsSplit(const TLine& p, const TLine& l) {
  const TkwFont& a = *p.Font;
  const TkwFont& b = *l.Font;
  return std::abs(double(a.Size) - double(b.Size)) > 1 || a.Name != b.Name || !(a.Style == b.Style);
}

// The distance (points) from one line's baseline to the next's.
double Step(const TLine& upper, const TLine& lower) noexcept { return lower.Y - upper.Y; }

// Whether L is a piece of P's own row: their baselines lie within a fraction of the text's size.
bool SameRow(const TLine& p, const TLine& l) noexcept {
  return std::abs(Step(p, l)) < kSameRowShare * std::max(p.Size, l.Size);
}

// Whether L starts a paragraph by its first-line indent: it starts right of P and reaches at least as far
// right, and the line after it (where there is one) comes back to P's left edge.
bool FirstLineIndented(const TLine& p, const TLine& l, const TLine* n) noexcept {
  return l.X - p.X > TkwParagraphAnalyzer::kNear && l.BoxRight() >= p.BoxRight() - TkwParagraphAnalyzer::kNear &&
         (n == nullptr || Near(n->X, p.X));
}

// The text of a line's elements, in order, a blank between two a word gap apart.
std::u16string TextOf(const TLine& line) {
  std::u16string text;
  for (std::size_t i = 0; i < line.Elements.size(); ++i) {
    const TkwTextElement& element = *line.Elements[i];
    if (i > 0 && element.GetBoundingRect()->GetLeft() - line.Elements[i - 1]->GetBoundingRect()->GetRight() >
                     WordGap(std::min(line.SpaceWidths[i - 1], line.SpaceWidths[i])))
      text += u' ';
    text += element.GetText();
  }
  return text;
}

// The widest word (points) among neighbouring elements: a run of characters between blanks, going on across
// elements no word gap apart. A piece is measured on its character boxes, or where an element has none that
// match its text, as its share by characters of the element's box.
double WidestWord(const std::vector<TkwTextElement*>& elements, const std::vector<double>& spaceWidths) {
  double widest = 0;
  double word = 0;  // the word so far, open at the end of the element before
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const TkwTextElement& element = *elements[i];
    const TkWRectF& box = *element.GetBoundingRect();
    const std::u16string& text = element.GetText();
    if (i > 0 && (box.GetLeft() - elements[i - 1]->GetBoundingRect()->GetRight() >
                  WordGap(std::min(spaceWidths[i - 1], spaceWidths[i]))))
      word = 0;
    const TkWRectFList& boxes = element.GetCharBoundingRect();
    const bool measured = boxes.GetCount() == static_cast<int>(text.size()) &&
                          std::none_of(boxes.begin(), boxes.end(), [](const TkWRectF* b) { return b == nullptr; });
    const double share = text.empty() ? 0 : box.GetWidth() / double(text.size());
    for (std::size_t start = 0; start < text.size();) {
      if (IsBlank(text[start])) {
        word = 0;
        ++start;
        continue;
      }
      std::size_t end = start;
      while (end < text.size() && !IsBlank(text[end])) ++end;
      const double piece = measured ? boxes.GetItem(static_cast<int>(end - 1))->GetRight() -
                                          boxes.GetItem(static_cast<int>(start))->GetLeft()
                                    : share * double(end - start);
      if (std::isfinite(piece)) word += std::max(0.0, piece);
      widest = std::max(widest, word);
      start = end;
    }
  }
  return widest;
}

// The widest piece (points) of some lines that their text must not be broken within: their widest word, a line
// as a whole where it is at most kWholeLine times its largest font size wide, and all of them set on one line, a
// blank between two, where that is as short. A label or a number of a few characters (even one the source set a
// letter a line) broken between its words would leave lines of a letter or two.
class TPieces {
 public:
  void Add(const std::vector<TkwTextElement*>& elements, const std::vector<double>& spaceWidths) {
    FWidest = std::max(FWidest, WidestWord(elements, spaceWidths));
    double left = kNoLeft;
    double right = kNoRight;
    double size = 0;
    for (const TkwTextElement* element : elements) {
      left = std::min(left, element->GetBoundingRect()->GetLeft());
      right = std::max(right, element->GetBoundingRect()->GetRight());
      if (element->GetFont() != nullptr) size = std::max(size, static_cast<double>(element->GetFont()->Size));
    }
    const double line = right - left;
    if (elements.empty() || !std::isfinite(line)) return;
    if (size > 0 && line <= TkwParagraphAnalyzer::kWholeLine * size) FWidest = std::max(FWidest, line);
    if (FLines > 0) FAll += spaceWidths.front() * kPointsPerPixel;
    FAll += line;
    FSize = std::max(FSize, size);
    ++FLines;
  }
  double Widest() const noexcept {
    return FLines > 1 && FAll <= TkwParagraphAnalyzer::kWholeLine * FSize ? std::max(FWidest, FAll) : FWidest;
  }

 private:
  double FWidest = 0;
  double FAll = 0;
  double FSize = 0;
  int FLines = 0;
};

bool IsDigit(char16_t c) noexcept { return c >= u'0' && c <= u'9'; }
bool IsLetter(char16_t c) noexcept { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// Whether the line opens with a list mark and a blank, a capital or the end of its first element: a bullet or dash, a
// number of one or more parts ended or joined by a full stop ("1.", "2.4.1"), or a number or letter ended by ")"
// or in parentheses.
bool OpensWithMark(const TLine& line) {
  if (line.Elements.empty()) return false;
  const std::u16string text = TextOf(line);
  const std::size_t firstEnd = line.Elements.front()->GetText().size();
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  if (i >= text.size()) return false;
  static constexpr char16_t kBullets[] = {u'\u2022', u'\u00B7', u'\u25AA', u'\u25CF', u'\u25E6', u'\u25A0', u'\u25BA',
                                          u'\u2013', u'\u2014', u'\u2043', u'\u2219', u'-', u'*', u'\u27A2', u'\u2713'};
  std::size_t end = i;
  if (std::find(std::begin(kBullets), std::end(kBullets), text[i]) != std::end(kBullets)) {
    end = i + 1;
  } else {
    const bool open = text[i] == u'(';
    std::size_t j = open ? i + 1 : i;
    const std::size_t start = j;
    while (j < text.size() && IsDigit(text[j])) ++j;
    const bool number = j > start && j - start <= 3;
    if (!number) {
      if (j < text.size() && IsLetter(text[j]) && j + 1 < text.size() && text[j + 1] == u')') j += 1;
      else return false;
    }
    if (open || !number) {
      if (j >= text.size() || text[j] != u')') return false;
      end = j + 1;
    } else if (j < text.size() && text[j] == u')') {
      end = j + 1;
    } else {
      // Numbers joined by full stops, the last one ended by one or not ("1.", "2.4", "2.4.1").
      bool dotted = false;
      while (j < text.size() && text[j] == u'.') {
        dotted = true;
        ++j;
        while (j < text.size() && IsDigit(text[j])) ++j;
      }
      if (!dotted) return false;
      end = j;
    }
  }
  // A mark set tight against its item's first word ("10.Link") still ends in a stop or a parenthesis; one that
  // ends in a digit ("2.4") is followed by a capital, unlike a decimal in prose ("3.5 million").
  const bool closed = text[end - 1] == u'.' || text[end - 1] == u')';
  std::size_t next = end;
  while (next < text.size() && IsBlank(text[next])) ++next;
  const bool capital = next < text.size() && text[next] >= u'A' && text[next] <= u'Z';
  if (!closed) return next > end && capital;
  return end == firstEnd || (end < text.size() && (IsBlank(text[end]) || capital));
}

// Whether the text ends in a leader (three dots or more, or a rule of underscores) and a page number.
bool EndsWithLeader(const std::u16string& text) {
  std::size_t i = text.size();
  while (i > 0 && IsBlank(text[i - 1])) --i;
  const std::size_t numberEnd = i;
  while (i > 0 && (IsDigit(text[i - 1]) || text[i - 1] == u'i' || text[i - 1] == u'v' || text[i - 1] == u'x')) --i;
  if (i == numberEnd) return false;
  int leaders = 0;
  while (i > 0 && (IsBlank(text[i - 1]) || text[i - 1] == u'.' || text[i - 1] == u'_' || text[i - 1] == 0x2026 ||
                   text[i - 1] == 0x00B7)) {
    leaders += text[i - 1] == 0x2026 ? 3 : !IsBlank(text[i - 1]);
    --i;
  }
  return leaders >= 3;
}

// The lines of each paragraph, in order. Lines of one paragraph share the block (its column), the font and
// the distance between baselines, whatever their lengths; a paragraph also ends before a first-line indent,
// before a line that comes back out to where a hanging paragraph's first line began, and around the rows of a
// table.
std::vector<std::vector<const TLine*>> Split(const std::vector<TLine>& lines) {
  std::vector<std::vector<const TLine*>> result;
  std::vector<const TLine*> current;
  // The baseline distance of the current paragraph; below 0 until it has two rows.
  double spacing = -1;
  // A line shorter than this share of the widest line of its paragraph ends it (a paragraph's last line), and
  // a first line shorter than that share of the next stands alone (a heading, a label), unless the next line
  // goes on in its row. Paragraphs of short lines alike stay whole.
  double widest = 0;
  const auto closes = [&](const TLine& l, const TLine* n) {
    if (n != nullptr && SameRow(l, *n)) return false;
    // An entry of a contents page; a line before a list's item.
    if (EndsWithLeader(TextOf(l))) return true;
    if (n != nullptr && OpensWithMark(*n)) return true;
    widest = std::max(widest, l.Width);
    if (l.Width < kShortLineShare * widest) return true;
    return n != nullptr && &l == current.front() && l.Width < kShortLineShare * n->Width;
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const TLine& l = lines[i];
    const TLine* p = i > 0 ? &lines[i - 1] : nullptr;
    const TLine* n = i + 1 < lines.size() ? &lines[i + 1] : nullptr;
    if (current.empty()) {
      widest = 0;
      current.push_back(&l);
      if (closes(l, n)) {
        result.push_back(std::move(current));
        current.clear();
      }
      continue;
    }
    const bool sameRow = SameRow(*p, l);
    const double step = Step(*p, l);
    const double tolerance = kSpacingShare * std::max(p->Size, l.Size);
    bool split = Tabular(p, l, n) || FontsSplit(*p, l);
    if (!split && !sameRow) {
      if (current.size() > 1 && !SameRow(*current[0], *current[1]) && l.X - p->X < -2 &&
          Near(current.front()->X, l.X) && Near(current[1]->X, p->X))
        split = true;  // back out to a hanging paragraph's first line
      else if (FirstLineIndented(*p, l, n))
        split = true;
      else if (spacing >= 0)
        split = std::abs(step - spacing) > tolerance;
      else if (n != nullptr && !SameRow(l, *n) && !FontsSplit(l, *n))
        split = step > Step(l, *n) + tolerance;  // a line standing apart above a paragraph
    }
    if (split) {
      result.push_back(std::move(current));
      current.clear();
      spacing = -1;
      widest = 0;
    } else if (!sameRow && spacing < 0) {
      spacing = step;
    }
    current.push_back(&l);
    if (closes(l, n)) {
      result.push_back(std::move(current));
      current.clear();
      spacing = -1;
    }
  }
  if (!current.empty()) result.push_back(std::move(current));
  return result;
}

// ---------------------------------------------------------------------------------------------------------
// Geometry

struct TFlags {
  bool Left = false;
  bool Center = false;
  bool Right = false;
  bool Justify = false;
};

// Top-to-top distance over the height of the upper line. A box lower than the font size (glyph boxes of a thin
// height or none) counts as that high, and lines further apart
// than a few lines (blocks that stand apart) count as that far.
double Ratio(const TLine& upper, const TLine& lower) {
  const double height = std::max(upper.Height, kMinLineHeightShare * upper.Size);
  if (!(height > 0)) return 1;
  const double top = upper.Y - height;
  const double lowerTop = lower.Y - std::max(lower.Height, kMinLineHeightShare * lower.Size);
  const double ratio = (lowerTop - top) / height;
  return std::isfinite(ratio) ? std::min(ratio, kMaxLineRatio) : 1;
}

double LineSpacing(const std::vector<const TLine*>& lines) {
  const std::size_t n = lines.size();
  double f = 1;
  if (n == 2) {
    f = Ratio(*lines[0], *lines[1]);
  } else if (n >= 3) {
    f = -std::numeric_limits<double>::infinity();
    for (std::size_t k = 1; k + 1 < n; ++k) f = std::max(f, Ratio(*lines[k], *lines[k + 1]));
  }
  // The leading a line takes beyond its height grows with the spacing.
  const double whole = Round(f);
  if (whole >= 1) f -= 0.24 * whole;
  if (f < 1 || !std::isfinite(f * 240)) f = 1;
  return Round(f * 240);
}

// The indents (pixels) made smaller until the widest line fits the available width (the right indent first,
// then the left) and the widest piece that must not break (TPieces) the narrowest column of the section (the
// first-line indent first, then the right, then the left), each with room for a wider face standing in for the
// source's (kFaceRoom, kWordRoom); a centred paragraph needs none. A first-line indent into the text counts
// against the piece, and one hanging out never reaches left of the column.
void FitIndents(double& left, double& right, double& first, double widestLine, double widestWord, double available,
                double narrowest, TkwHAlignment alignment) noexcept {
  left = std::max(left, 0.0);
  right = std::max(right, 0.0);
  if (alignment == TkwHAlignment::haCenter) {
    left = right = first = 0;
    return;
  }
  const auto give = [](double& indent, double& missing) {
    const double taken = std::clamp(missing, 0.0, std::max(indent, 0.0));
    indent -= taken;
    missing -= taken;
  };
  double missing = widestLine * (1 + kFaceRoom) - (available - left - right);
  if (missing > 0) {
    give(right, missing);
    give(left, missing);
  }
  missing = widestWord * (1 + kWordRoom) - (narrowest - left - right - std::max(first, 0.0));
  if (missing > 0) {
    give(first, missing);
    give(right, missing);
    give(left, missing);
  }
  first = std::max(first, -left);
}

void SetGeometry(TkwFormatterParagraph& paragraph, const std::vector<const TLine*>& lines, const TBounds& bounds,
                 double nextTop, double scale, double narrowest) {
  const std::size_t n = lines.size();
  const TLine& first = *lines.front();
  const TLine& last = *lines.back();
  TFlags flags;
  double minX = kNoLeft;
  double maxR = kNoRight;
  if (n >= 3) {
    for (std::size_t k = 1; k + 1 < n; ++k) {
      minX = std::min(minX, lines[k]->X);
      maxR = std::max(maxR, lines[k]->BoxRight());
    }
    const double c = minX + (maxR - minX) / 2;
    flags.Left = flags.Right = flags.Center = true;
    for (std::size_t k = 1; k + 1 < n; ++k) {
      flags.Left = flags.Left && Near(lines[k]->X, minX);
      flags.Right = flags.Right && Near(lines[k]->BoxRight(), maxR);
      flags.Center = flags.Center && Near(lines[k]->Middle(), c);
    }
    if (n == 3) {
      const TLine& l1 = *lines[1];
      const TLine& l2 = *lines[2];
      flags.Center = Near(l2.Center, l1.Center);
      if (!Near(l2.Left, l1.Left)) {
        flags.Right = Near(l2.Right, l1.Right);
        flags.Left = false;
      }
    }
  } else if (n == 2) {
    const TLine& second = *lines[1];
    minX = std::min(first.X, second.X);
    maxR = std::max(first.BoxRight(), second.BoxRight());
    if (Near(first.Middle(), second.Middle())) {
      (Near(bounds.Left, first.X) ? flags.Justify : flags.Center) = true;
    } else if (Near(second.X, first.X)) {
      flags.Left = true;
    } else if (Near(first.BoxRight(), second.BoxRight())) {
      flags.Right = true;
    }
  } else {
    minX = first.X;
    maxR = first.BoxRight();
    if (Near(bounds.Left, minX)) {
      flags.Left = true;
    } else if (Near(bounds.Right, maxR)) {
      flags.Right = true;
    } else if (Near(bounds.Left + (bounds.Right - bounds.Left) / 2, minX + (maxR - minX) / 2)) {
      flags.Center = true;
    }
  }

  TkwHAlignment alignment = TkwHAlignment::haLeft;
  if (flags.Justify || (flags.Left && flags.Center && flags.Right))
    alignment = TkwHAlignment::haJustify;
  else if (flags.Left)
    alignment = TkwHAlignment::haLeft;
  else if (flags.Center)
    alignment = TkwHAlignment::haCenter;
  else if (flags.Right)
    alignment = TkwHAlignment::haRight;
  paragraph.SetHAlignment(alignment);

  if (n == 2) minX = lines[1]->X;
  double leftIndent = 0;
  if (n > 1 || alignment == TkwHAlignment::haJustify || alignment == TkwHAlignment::haLeft)
    leftIndent = bounds.Left == kNoLeft || minX == kNoLeft ? 0 : ToPixels((minX - bounds.Left) * scale);
  double rightIndent = 0;
  if (n > 1 || alignment == TkwHAlignment::haRight)
    rightIndent = bounds.Right == kNoRight || maxR == kNoRight ? 0 : ToPixels((bounds.Right - maxR) * scale);
  double firstIndent = 0;
  if (n > 1 && std::abs(first.X - minX) > 10 && alignment != TkwHAlignment::haCenter)
    firstIndent = first.X == kNoLeft || minX == kNoLeft ? 0 : ToPixels((first.X - minX) * scale);
  double widestLine = 0;
  TPieces pieces;
  for (const TLine* line : lines) {
    widestLine = std::max(widestLine, line->Width);
    pieces.Add(line->Elements, line->SpaceWidths);
  }
  const double widestWord = pieces.Widest();
  const double available = ToPixels(bounds.Width * scale);
  FitIndents(leftIndent, rightIndent, firstIndent, ToPixels(widestLine), ToPixels(widestWord), available,
             narrowest > 0 ? std::min(ToPixels(narrowest), available) : available, alignment);
  paragraph.SetLeftIndent(Round(leftIndent));
  paragraph.SetRightIndent(Round(rightIndent));
  // A first line hanging out further than the left indent would start left of the column.
  if (firstIndent != 0) paragraph.SetFirstLineIndent(std::max(Round(firstIndent), -Round(leftIndent)));

  paragraph.SetLineSpacing(LineSpacing(lines));
  paragraph.SetSpaceBefore(0);
  // A word processor's line is taller than the glyph boxes: the leading it adds below the last line's box
  // is part of the distance to the next top.
  const double lineHeight = paragraph.GetLineSpacing() / 240 * TkwParagraphAnalyzer::kLineHeight * last.Size;
  const double leading = std::max(0.0, lineHeight - std::max(last.Height, 0.0));
  const double after = nextTop == 0 ? 0 : Round(nextTop - last.Y - leading);
  paragraph.SetSpaceAfter(after > 0 ? after : 0);
}

// ---------------------------------------------------------------------------------------------------------
// Line breaks

// The width (points) of the line's first word: its elements up to the first blank or word gap, of an element
// with a blank inside its share by characters.
double FirstWordWidth(const TLine& line) {
  double width = 0;
  for (std::size_t i = 0; i < line.Elements.size(); ++i) {
    const TkwTextElement& element = *line.Elements[i];
    const TkWRectF& box = *element.GetBoundingRect();
    if (i > 0 && box.GetLeft() - line.Elements[i - 1]->GetBoundingRect()->GetRight() >
                     WordGap(std::min(line.SpaceWidths[i - 1], line.SpaceWidths[i])))
      break;
    const std::u16string& text = element.GetText();
    std::size_t start = 0;
    if (i == 0)
      while (start < text.size() && IsBlank(text[start])) ++start;
    std::size_t end = start;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    if (end == text.size() && start == 0) {
      width += box.GetWidth();
      continue;
    }
    if (!text.empty()) width += box.GetWidth() * double(end - start) / double(text.size());
    if (end < text.size()) break;
  }
  return width;
}

// Which ends of a paragraph's lines set from the left are breaks the source made rather than wraps: the
// next line's first word would have fitted after the line within the paragraph's own width. Where one is found,
// the lines are set apart by hand (an address, a verse), and so is every other line after which the next word
// would have fitted in the column. A line ending in a hyphen runs on.
std::vector<bool> SourceBreaks(const std::vector<const TLine*>& lines, const TBounds& bounds,
                               TkwHAlignment alignment) {
  const std::size_t n = lines.size();
  std::vector<bool> breaks(n, false);
  if (n < 2) return breaks;
  double maxR = kNoRight;
  for (const TLine* line : lines) maxR = std::max(maxR, line->BoxRight());
  // Lines set against the right or about the middle are ragged on both sides: their ends tell nothing.
  if (alignment != TkwHAlignment::haLeft && alignment != TkwHAlignment::haJustify) return breaks;
  const bool column = bounds.Width > 0 && bounds.Left != kNoLeft && bounds.Right != kNoRight;
  std::vector<bool> inColumn(n, false);
  bool any = false;
  for (std::size_t k = 0; k + 1 < n; ++k) {
    const TLine& l = *lines[k];
    const TLine& next = *lines[k + 1];
    if (SameRow(l, next) || l.Elements.empty() || next.Elements.empty()) continue;
    const std::u16string& end = l.Elements.back()->GetText();
    if (!end.empty() && IsHyphen(end.back())) continue;
    const double space = std::min(l.SpaceWidths.back(), next.SpaceWidths.front()) * kPointsPerPixel;
    const double need = FirstWordWidth(next) + 2 * space;
    if (maxR - l.BoxRight() >= need) breaks[k] = any = true;
    inColumn[k] = column && bounds.Right - l.BoxRight() >= need;
  }
  if (any)
    for (std::size_t k = 0; k < n; ++k) breaks[k] = breaks[k] || inColumn[k];
  return breaks;
}

// ---------------------------------------------------------------------------------------------------------
// Assembly

// The last text element of a line that has text.
TkwTextElement* LastText(const TkwFormatterLine& line) {
  const TkwDocItemList& items = line.GetDocItems();
  for (int i = items.GetCount() - 1; i >= 0; --i)
    if (auto* element = dynamic_cast<TkwTextElement*>(items.GetItem(i)); element && !element->GetText().empty())
      return element;
  return nullptr;
}

const TkwTextElement* FirstText(const TkwFormatterLine& line) {
  for (TkwDocItem* item : line.GetDocItems())
    if (auto* element = dynamic_cast<const TkwTextElement*>(item); element && !element->GetText().empty())
      return element;
  return nullptr;
}

// Letters and their case by the full Unicode tables (the C.UTF-8 locale is never the process's own, so
// setlocale does not change them); ASCII only where the locale is missing.
locale_t UnicodeLocale() {
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return locale;
}

bool IsWordLetter(char16_t c) noexcept {
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  const locale_t locale = UnicodeLocale();
  if (locale == static_cast<locale_t>(nullptr)) return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
  return iswalpha_l(static_cast<wint_t>(c), locale) != 0;
}

bool IsLowerCase(char16_t c) noexcept {
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  const locale_t locale = UnicodeLocale();
  if (locale == static_cast<locale_t>(nullptr)) return c >= u'a' && c <= u'z';
  return iswlower_l(static_cast<wint_t>(c), locale) != 0;
}

// The character before a line's closing hyphen: earlier in its element, else the end of the text element before
// it; 0 when a blank or a tab comes between or nothing does.
char16_t BeforeHyphen(const TkwFormatterLine& line, const TkwTextElement& last) {
  const UnicodeString& text = last.GetText();
  if (text.size() > 1) return text[text.size() - 2];
  if (last.GetTextBreak() == TkwBreakType::btTab) return 0;
  const TkwDocItemList& items = line.GetDocItems();
  bool passed = false;
  for (int i = items.GetCount() - 1; i >= 0; --i) {
    const auto* element = dynamic_cast<const TkwTextElement*>(items.GetItem(i));
    if (element == nullptr) continue;
    if (!passed) {
      passed = element == &last;
      continue;
    }
    if (!element->GetText().empty()) return element->GetText().back();
  }
  return 0;
}

// A blank at the end of a line that runs on into the next, unless a blank or a hyphen already ends it; a line
// break after a line the source ended itself. A word the source broke with a hyphen (a letter before it, a
// small letter opening the next line) is joined whole; a hyphen after a capital before a capital, after a digit
// or after a blank belongs to the text and stays.
void JoinWithNext(const TkwFormatterLine& line, const TkwFormatterLine& next, bool broken) {
  TkwTextElement* last = LastText(line);
  const TkwTextElement* following = FirstText(next);
  if (last == nullptr || following == nullptr) return;
  if (broken) {
    last->SetText(last->GetText() + u'\n');
    return;
  }
  const char16_t end = last->GetText().back();
  if (IsHyphen(end)) {
    // A soft hyphen shows only where a word is broken; a non-breaking one never breaks a word, so it stays.
    if (end == 0x00AD || (end != 0x2011 && IsWordLetter(BeforeHyphen(line, *last)) &&
                          IsLowerCase(following->GetText().front()))) {
      UnicodeString text = last->GetText();
      text.pop_back();
      last->SetText(std::move(text));
    }
    return;
  }
  if (IsBlank(end) || IsBlank(following->GetText().front())) return;
  last->SetText(last->GetText() + u' ');
}

// ---------------------------------------------------------------------------------------------------------
// Lines

TLine Describe(TkwFormatterLine& line) {
  TLine info;
  info.Line = &line;
  info.Left = line.GetLeft();
  info.Center = line.GetCenter();
  info.Right = line.GetRight();
  if (const TkWRectF* box = line.GetBoundingRect()) {
    info.X = box->GetX();
    info.Y = box->GetY();
    info.Width = box->GetWidth();
    info.Height = box->GetHeight();
  } else {
    info.X = line.GetLeft();
    info.Width = line.GetRight() - line.GetLeft();
  }
  double size = -std::numeric_limits<double>::infinity();
  // Characters per font; the font of the most characters is the line's (the first on ties).
  std::vector<std::pair<const TkwFont*, std::size_t>> counts;
  for (TkwDocItem* item : line.GetDocItems()) {
    auto* element = dynamic_cast<TkwTextElement*>(item);
    if (element == nullptr) continue;
    if (element->GetBoundingRect() != nullptr) info.Elements.push_back(element);
    if (element->GetFont() != nullptr) size = std::max(size, double(element->GetFont()->Size));
    const TkwFont& font = FontOf(*element);
    const auto same = std::find_if(counts.begin(), counts.end(), [&](const auto& c) {
      return c.first->Name == font.Name && c.first->Size == font.Size && c.first->Style == font.Style;
    });
    const std::size_t characters = std::max<std::size_t>(1, element->GetText().size());
    if (same != counts.end())
      same->second += characters;
    else
      counts.emplace_back(&font, characters);
  }
  std::size_t most = 0;
  for (const auto& [font, count] : counts)
    if (count > most) {
      most = count;
      info.Font = font;
    }
  // A size of 0 comes from text under half a point; it would make every line distance infinite.
  info.Size = size > 0 ? size : kDefaultLineSize;
  return info;
}

}  // namespace

TkwParagraphAnalyzer::TkwParagraphAnalyzer(TkwDataCollection* unFormattedData, TkwDataCollection* formattedData,
                                           TkwSpaceWidths* spaceWidths)
    : TkwAnalyzer(unFormattedData, formattedData), FSpaceWidths(spaceWidths) {
  if (FSpaceWidths == nullptr) {
    FOwnSpaceWidths = std::make_unique<TkwSpaceWidths>();
    FSpaceWidths = FOwnSpaceWidths.get();
  }
}

TkwParagraphAnalyzer::~TkwParagraphAnalyzer() = default;

void TkwParagraphAnalyzer::SetPage(TkwPageMargins* pageMargin, double pageWidth, double pageHeight) noexcept {
  FPageMargin = pageMargin;
  FPageWidth = pageWidth;
  FPageHeight = pageHeight;
}

double TkwParagraphAnalyzer::SpaceWidth(const TkwTextElement* element) {
  return FSpaceWidths->Measure(element != nullptr ? element->GetFont() : nullptr);
}

// A run of at least four leader characters of one kind at a regular pitch, or a wide gap of blanks, followed only
// by a page number at the end of the line: the leader leaves the line, and the number becomes an element of its
// own that a tab to a right stop with that leader (or none) reaches. The line's elements and items change
// accordingly.
bool TkwParagraphAnalyzer::FindLeader(TkwFormatterLine& line, std::vector<TkwTextElement*>& elements,
                                      TLeader& leader) {
  leader = {};
  if (elements.empty()) return false;
  // The line's characters from its end: element and index of each.
  struct TAt {
    std::size_t Element;
    std::size_t Index;
  };
  std::vector<TAt> tail;
  const auto charAt = [&](const TAt& at) { return elements[at.Element]->GetText()[at.Index]; };
  // Walks back over the line's text (at most a few hundred characters are looked at).
  for (std::size_t e = elements.size(); e-- > 0 && tail.size() < 4096;) {
    const UnicodeString& text = elements[e]->GetText();
    for (std::size_t i = text.size(); i-- > 0;) tail.push_back({e, i});
  }
  std::size_t k = 0;
  while (k < tail.size() && IsBlank(charAt(tail[k]))) ++k;
  const std::size_t numberEnd = k;  // index in tail of the number's last character
  // The number lies in one element: the text of the element before ends where it does.
  while (k < tail.size() && !IsBlank(charAt(tail[k])) && LeaderKind(charAt(tail[k])) == TkwTabStopChar::tscNone &&
         k - numberEnd < 8 && tail[k].Element == tail[numberEnd].Element)
    ++k;
  const std::size_t numberStart = k;  // one past the number's first character
  if (numberStart == numberEnd) return false;
  std::u16string number;
  for (std::size_t j = numberStart; j-- > numberEnd;) number += charAt(tail[j]);
  if (!IsPageNumber(number)) return false;
  while (k < tail.size() && IsBlank(charAt(tail[k]))) ++k;
  // Text padded out to its number (in digits) with blanks: the gap before the number, at least kPaddingSpaces
  // spaces wide, is more than twice as wide as any other gap between the line's words (a stretched justified
  // line has gaps alike).
  const std::size_t labelEnd = k;
  const auto padded = [&] {
    if (labelEnd >= tail.size() || !std::all_of(number.begin(), number.end(), IsDigit)) return false;
    const auto spanOf = [&](const TAt& at) { return CharSpan(*elements[at.Element], at.Index); };
    const double gap = spanOf(tail[numberStart - 1]).first - spanOf(tail[labelEnd]).second;
    const double space = SpaceWidth(elements[tail[labelEnd].Element]) * kPointsPerPixel;
    if (!(space > 0) || !(gap >= kPaddingSpaces * space)) return false;
    double widest = 0;
    for (std::size_t j = tail.size(); j-- > labelEnd + 1;) {
      if (IsBlank(charAt(tail[j]))) continue;
      std::size_t next = j;
      while (next-- > labelEnd && IsBlank(charAt(tail[next]))) {
      }
      if (next + 1 == j && tail[next].Element == tail[j].Element) continue;  // within a word
      widest = std::max(widest, spanOf(tail[next]).first - spanOf(tail[j]).second);
    }
    return gap > 2 * widest;
  };
  // The leader: characters of one kind, each gap between two of them the same number of blanks; leaderStart
  // ends up at the last character of the text before it, if any.
  char16_t kind = 0;
  std::size_t leaderStart = labelEnd;
  const auto dotted = [&] {
    int count = 0;
    int blanks = -1;
    bool evenBlanks = true;
    std::size_t previousElement = elements.size();
    int run = 0;
    std::vector<double> xs;
    std::size_t characters = 0;
    while (k < tail.size()) {
      const char16_t c = charAt(tail[k]);
      if (IsBlank(c)) {
        ++run;
        ++k;
        continue;
      }
      if (LeaderKind(c) == TkwTabStopChar::tscNone) break;
      // Another leader character, or an irregular gap: no leader of one kind at one pitch.
      if (kind != 0 && c != kind) return false;
      // Blanks count within an element: where two elements meet, the gap is the source's.
      if (kind != 0 && tail[k].Element == previousElement) {
        if (blanks >= 0 && run != blanks) evenBlanks = false;
        blanks = run;
      }
      previousElement = tail[k].Element;
      kind = c;
      run = 0;
      count += c == 0x2026 ? 3 : 1;
      ++characters;
      // Where the character stands: its box while the element's boxes match its text, or the element's own
      // box when the character is all its text.
      const TkwTextElement& element = *elements[tail[k].Element];
      const UnicodeString& text = element.GetText();
      if (element.GetCharBoundingRect().GetCount() == static_cast<int>(text.size()) &&
          element.GetCharBoundingRect().GetItem(static_cast<int>(tail[k].Index)) != nullptr)
        xs.push_back(element.GetCharBoundingRect().GetItem(static_cast<int>(tail[k].Index))->GetX());
      else if (std::count_if(text.begin(), text.end(), [](char16_t t) { return !IsBlank(t); }) == 1)
        xs.push_back(element.GetBoundingRect()->GetX());
      ++k;
    }
    if (count < 4) return false;
    // A regular pitch: the characters' steps where they are known, else the blanks between them.
    if (xs.size() < characters && !evenBlanks) return false;
    if (xs.size() >= 4) {
      std::vector<double> steps;
      for (std::size_t j = 1; j < xs.size(); ++j) steps.push_back(xs[j - 1] - xs[j]);
      const auto [low, high] = std::minmax_element(steps.begin(), steps.end());
      if (*low <= 0 || *high > 1.5 * *low + 0.5) return false;
    }
    leaderStart = k;
    return true;
  };
  if (!dotted()) {
    kind = 0;
    leaderStart = labelEnd;
    if (!padded()) return false;
  }
  // The number becomes an element of its own, ending where its element ends.
  const std::size_t numberElement = tail[numberEnd].Element;
  TkwTextElement& source = *elements[numberElement];
  const TkWRectF box = *source.GetBoundingRect();
  auto* numberItem = Make<TkwTextElement>();
  numberItem->SetText(UnicodeString(number));
  if (source.GetFont() != nullptr) numberItem->SetFont(std::make_unique<TkwFont>(*source.GetFont()));
  numberItem->SetColor(source.GetColor());
  numberItem->SetTextAlignment(source.GetTextAlignment());
  const double share = source.GetText().empty() ? 1 : double(number.size()) / double(source.GetText().size());
  const double width = std::min(box.GetWidth(), std::max(0.0, box.GetWidth() * share));
  numberItem->SetBoundingRect(std::make_unique<TkWRectF>(box.GetRight() - width, box.GetY(), width, box.GetHeight()));
  // The text before the leader stays; elements wholly in the leader or after it leave the line.
  const std::size_t keepElement = leaderStart < tail.size() ? tail[leaderStart].Element : 0;
  const bool keepSome = leaderStart < tail.size();
  std::vector<TkwTextElement*> kept;
  for (std::size_t e = 0; e < elements.size(); ++e) {
    if (keepSome && e < keepElement) {
      kept.push_back(elements[e]);
    } else if (keepSome && e == keepElement) {
      const std::size_t before = elements[e]->GetText().size();
      UnicodeString text = elements[e]->GetText().substr(0, tail[leaderStart].Index + 1);
      while (!text.empty() && IsBlank(text.back())) text.pop_back();
      if (text.empty()) continue;
      // Its box shrinks by the share of the text it lost.
      if (TkWRectF* keptBox = elements[e]->GetBoundingRect(); keptBox != nullptr && before > text.size())
        keptBox->SetWidth(keptBox->GetWidth() * double(text.size()) / double(before));
      elements[e]->SetText(std::move(text));
      kept.push_back(elements[e]);
    }
  }
  TkwDocItemList& items = line.GetDocItems();
  for (std::size_t e = 0; e < elements.size(); ++e) {
    if (std::find(kept.begin(), kept.end(), elements[e]) != kept.end()) continue;
    const int at = items.IndexOf(elements[e]);
    if (at >= 0) items.Delete(at);
  }
  const int after = kept.empty() ? -1 : items.IndexOf(kept.back());
  items.Insert(after + 1, numberItem);
  kept.push_back(numberItem);
  elements = std::move(kept);
  leader.Number = numberItem;
  leader.Char = LeaderKind(kind);
  leader.Right = box.GetRight();
  return true;
}

// Tabs where neighbouring elements lie more than two spaces apart (not in justified paragraphs), and a blank
// where they lie a word gap apart and neither text has one at that end; a leader's number is reached by a tab to
// a right stop with that leader.
void TkwParagraphAnalyzer::SpaceLine(TkwFormatterParagraph& paragraph, const std::vector<TkwTextElement*>& elements,
                                     const std::vector<double>& spaceWidths, double tabOrigin, const TLeader* leader) {
  const bool tabs = paragraph.GetHAlignment() != TkwHAlignment::haJustify;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    TkwTextElement& b = *elements[i];
    if (leader != nullptr && &b == leader->Number) {
      b.SetTextBreak(TkwBreakType::btTab);
      auto* tab = Make<TkwFormatterTab>();
      tab->SetPosition((leader->Right - tabOrigin) * FScale);
      tab->SetTabStopValue(TkwTabStopValue::tsvEnd);
      tab->SetLeadingChar(leader->Char);
      paragraph.GetTabs().Add(tab);
      continue;
    }
    if (i == 0) continue;
    TkwTextElement& a = *elements[i - 1];
    const double w = std::min(spaceWidths[i - 1], spaceWidths[i]);
    const double gap = b.GetBoundingRect()->GetLeft() - a.GetBoundingRect()->GetRight();
    if (tabs && TabApart(a, b, w)) {
      b.SetTextBreak(TkwBreakType::btTab);
      auto* tab = Make<TkwFormatterTab>();
      tab->SetPosition((b.GetBoundingRect()->GetLeft() - tabOrigin) * FScale);
      paragraph.GetTabs().Add(tab);
    } else if (gap > WordGap(w)) {
      const UnicodeString& at = a.GetText();
      const UnicodeString& bt = b.GetText();
      if (!(!at.empty() && IsBlank(at.back())) && !(!bt.empty() && IsBlank(bt.front()))) a.SetText(at + u' ');
    }
  }
}

double TkwParagraphAnalyzer::WidestWord(const TkwDocItem& item) {
  std::vector<TkwTextElement*> elements;
  std::vector<double> spaceWidths;
  const auto widestOf = [&](const auto& self, const TkwDocItem& entry) -> double {
    double widest = 0;
    if (const auto* group = dynamic_cast<const TkwFormatterGroup*>(&entry)) {
      TPieces pieces;
      for (TkwDocItem* member : group->GetDocItems()) {
        const auto* line = dynamic_cast<const TkwFormatterLine*>(member);
        if (line == nullptr) continue;
        elements.clear();
        spaceWidths.clear();
        for (TkwDocItem* lineItem : line->GetDocItems())
          if (auto* element = dynamic_cast<TkwTextElement*>(lineItem); element && element->GetBoundingRect()) {
            elements.push_back(element);
            spaceWidths.push_back(SpaceWidth(element));
          }
        pieces.Add(elements, spaceWidths);
      }
      widest = pieces.Widest();
    } else if (const auto* table = dynamic_cast<const TkwFormatterTable*>(&entry)) {
      for (const TkwFormatterTableRow* row : table->GetRows())
        for (const TkwFormatterTableCell* cell : row->GetCells())
          for (const TkwDocItem* block : cell->GetDocItems()) widest = std::max(widest, self(self, *block));
    }
    return widest;
  };
  return widestOf(widestOf, item) * (1 + kWordRoom);
}

void TkwParagraphAnalyzer::MeasureLine(const std::vector<TkwTextElement*>& elements, std::vector<double>& spaceWidths,
                                       std::vector<double>& cells) {
  for (std::size_t i = 0; i < elements.size(); ++i) {
    spaceWidths.push_back(SpaceWidth(elements[i]));
    if (i == 0 || TabApart(*elements[i - 1], *elements[i], std::min(spaceWidths[i - 1], spaceWidths[i])))
      cells.push_back(elements[i]->GetBoundingRect()->GetX());
  }
}

std::vector<TkwFormatterParagraph*> TkwParagraphAnalyzer::BuildParagraphs(TkwFormatterGroup& block,
                                                                         bool singleColumn, bool inCell,
                                                                         double left, double right) {
  std::vector<TLine> lines;
  for (TkwDocItem* item : block.GetDocItems()) {
    if (auto* line = dynamic_cast<TkwFormatterLine*>(item)) {
      lines.push_back(Describe(*line));
      FindLeader(*line, lines.back().Elements, lines.back().Leader);
      MeasureLine(lines.back().Elements, lines.back().SpaceWidths, lines.back().Cells);
    }
  }
  const TBounds bounds = BoundsFor(singleColumn, inCell, left, right, FPageMargin, FPageWidth);
  const double pageLeft = FPageMargin != nullptr ? FPageMargin->GetLeft() : 0;
  const double tabOrigin = bounds.Left == 0 ? pageLeft : bounds.Left;
  // A contents entry ends at its number's line.
  std::vector<std::vector<const TLine*>> groups;
  for (std::vector<const TLine*>& group : Split(lines)) {
    std::vector<const TLine*> open;
    for (const TLine* line : group) {
      open.push_back(line);
      if (line->Leader.Number != nullptr) groups.push_back(std::move(open)), open.clear();
    }
    if (!open.empty()) groups.push_back(std::move(open));
  }
  std::vector<TkwFormatterParagraph*> paragraphs;
  paragraphs.reserve(groups.size());
  for (std::size_t g = 0; g < groups.size(); ++g) {
    auto* paragraph = Make<TkwFormatterParagraph>();
    const double nextTop = g + 1 < groups.size() ? groups[g + 1].front()->Top() : 0;
    SetGeometry(*paragraph, groups[g], bounds, nextTop, FScale, inCell ? 0 : FNarrowest);
    // Line by line: the line's tab stops, then its elements; the paragraph ends in a line break.
    const std::vector<const TLine*>& group = groups[g];
    const std::vector<bool> breaks = SourceBreaks(group, bounds, paragraph->GetHAlignment());
    // A justified line before a line break would be stretched across the column.
    if (paragraph->GetHAlignment() == TkwHAlignment::haJustify &&
        std::find(breaks.begin(), breaks.end(), true) != breaks.end())
      paragraph->SetHAlignment(TkwHAlignment::haLeft);
    // A contents entry is set from the left, where its lines start; its stop takes its number to the right.
    if (group.back()->Leader.Number != nullptr && bounds.Left != kNoLeft) {
      double minX = group.front()->X;
      for (const TLine* line : group) minX = std::min(minX, line->X);
      paragraph->SetHAlignment(TkwHAlignment::haLeft);
      paragraph->SetLeftIndent(Round(std::max(0.0, ToPixels((minX - bounds.Left) * FScale))));
      paragraph->SetFirstLineIndent(Round(ToPixels((group.front()->X - minX) * FScale)));
      paragraph->SetRightIndent(0);
    }
    for (std::size_t k = 0; k < group.size(); ++k) {
      SpaceLine(*paragraph, group[k]->Elements, group[k]->SpaceWidths, tabOrigin,
                group[k]->Leader.Number != nullptr ? &group[k]->Leader : nullptr);
      // A contents entry's line ends at its number.
      if (k + 1 < group.size())
        JoinWithNext(*group[k]->Line, *group[k + 1]->Line, breaks[k] || group[k]->Leader.Number != nullptr);
      for (TkwDocItem* item : group[k]->Line->GetDocItems()) paragraph->GetDocItems().Add(item);
    }
    auto* end = Make<TkwTextElement>();
    end->SetTextBreak(TkwBreakType::btLine);
    paragraph->GetDocItems().Add(end);
    paragraphs.push_back(paragraph);
  }
  return paragraphs;
}

}  // namespace kw
