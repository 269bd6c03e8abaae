#pragma once

#include <algorithm>
#include <map>

namespace kw::test {

// The harmonic mean of the shares of words in common (counted with repetition) among our words and the
// reference's; 1 when both are empty.
template <typename TWord>
double MultisetF1(const std::map<TWord, int>& ours, const std::map<TWord, int>& theirs) {
  int common = 0, ourTotal = 0, theirTotal = 0;
  for (const auto& [word, n] : ours) {
    ourTotal += n;
    if (const auto found = theirs.find(word); found != theirs.end()) common += std::min(n, found->second);
  }
  for (const auto& [word, n] : theirs) theirTotal += n;
  if (ourTotal == 0 && theirTotal == 0) return 1;
  if (common == 0) return 0;
  const double precision = static_cast<double>(common) / ourTotal, recall = static_cast<double>(common) / theirTotal;
  return 2 * precision * recall / (precision + recall);
}

}  // namespace kw::test
