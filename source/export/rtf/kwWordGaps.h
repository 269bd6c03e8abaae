#pragma once

// Which gaps between the characters of a positioned text run are word gaps.

#include <cstddef>
#include <vector>

namespace kw {

class TkwTextElement;

// The word gaps inside one text element, by the element's own spacing. A gap of more than kWordShare of the
// font size is a word gap where it stands at least that much above the element's typical letter gap (the
// lower median of the other gaps between two letters or digits, at least 0) or where positioning alone, beyond
// the advance of the character before it, made it that wide: letter-spaced words stay whole, and a shift the
// source set between two words splits them even in letter-spaced text. A gap between two characters neither
// of which is a letter or digit, and any gap of an element without a font size or with character boxes that
// do not match its text, is a word gap above a fixed gap in points. Holds a reference to
// the element, which must not change while the object is used.
class TkwWordGaps {
 public:
  // A word gap is wider than this share of the font size.
  static constexpr double kWordShare = 0.1;

  // fallback: the gap (points) above which characters lie a word apart where the element tells no size.
  TkwWordGaps(const TkwTextElement& element, double fallback);

  // Whether the gap between characters j and j + 1 is a word gap; false where either has no box.
  bool After(std::size_t j) const;

 private:
  // The gap between characters j and j + 1 along the baseline.
  double Gap(std::size_t j) const;
  // Whether the gap after character j is one between two letters, counted in the typical gap.
  bool Counted(std::size_t j) const;
  // The typical letter gap beside the gap after character j.
  double Typical(std::size_t j, double gap) const;

  const TkwTextElement& FElement;
  double FFallback;
  double FEm = 0;
  std::vector<double> FGaps;  // the letter gaps, ascending
  bool FAdvances = false;
};

}  // namespace kw
