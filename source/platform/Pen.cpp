#include "Pen.h"

namespace kw {

void Pen::SetDashPattern(std::span<const double> pattern) {
  FDashPattern.clear();
  double total = 0;
  for (double d : pattern) {
    // Negative or NaN entries would make the back end reject the whole stroke.
    const double entry = d > 0 ? d : 0.1;
    FDashPattern.push_back(entry);
    total += entry;
  }
  if (!(total > 0)) FDashPattern.clear();
}

}  // namespace kw
