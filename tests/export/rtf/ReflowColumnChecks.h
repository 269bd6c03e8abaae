#pragma once

// Checks on the sections the column and table analyser gives.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kwWordDOMClasses.h"

namespace kw::test {

// Every section has columns, every column items, and their boxes are finite page geometry that covers what
// they hold: a section's box spans its columns'.
inline void ExpectSoundSections(const std::vector<TkwUnFormattedSection*>& sections) {
  const auto sound = [](const TkWRectF* box) {
    return box != nullptr && std::isfinite(box->GetX()) && std::isfinite(box->GetY()) &&
           std::isfinite(box->GetRight()) && std::isfinite(box->GetBottom()) && std::abs(box->GetX()) < 1e7 &&
           std::abs(box->GetY()) < 1e7 && std::abs(box->GetRight()) < 1e7 && std::abs(box->GetBottom()) < 1e7 &&
           box->GetWidth() >= 0 && box->GetHeight() >= 0;
  };
  for (std::size_t s = 0; s < sections.size(); ++s) {
    const TkwUnFormattedSection& section = *sections[s];
    SCOPED_TRACE("section " + std::to_string(s));
    ASSERT_GT(section.GetNumberOfColumns(), 0);
    ASSERT_TRUE(sound(section.GetBoundingRect()));
    const TkWRectF& box = *section.GetBoundingRect();
    for (const TkwFormatterColumns* column : section.GetColumns()) {
      EXPECT_FALSE(column->GetDocItems().IsEmpty());
      ASSERT_TRUE(sound(column->GetBoundingRect()));
      const TkWRectF& c = *column->GetBoundingRect();
      EXPECT_TRUE(c.GetX() >= box.GetX() && c.GetRight() <= box.GetRight() && c.GetY() >= box.GetY() &&
                  c.GetBottom() <= box.GetBottom());
      EXPECT_TRUE(std::abs(column->GetMinX()) < 1e7 && std::abs(column->GetMaxX()) < 1e7);
    }
  }
}

}  // namespace kw::test
