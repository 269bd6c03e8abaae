#pragma once

#include <cstdint>
#include <string_view>

#include "Strings.h"
#include "kwvObject.h"

namespace kw {

// A PDF date ("D:YYYYMMDDHHmmSS" with an optional time-zone part) split into its fields. The time zone
// only marks where the seconds end; its offset is dropped. Fields out of range are reset (month and day
// to 1, hour, minutes and seconds to 0); missing fields read 0, except month and day, which read 1.
// A text without "D:" leaves every field 0.
class TkwPDDate : public TkwObject {
 public:
  TkwPDDate() = default;
  explicit TkwPDDate(std::string_view text);

  // "D:" and the year, then month, day, hour, minutes and seconds as two digits each.
  [[nodiscard]] AnsiString ToString() const;

  std::uint16_t GetYear() const noexcept { return FYear; }
  std::uint16_t GetMonth() const noexcept { return FMonth; }
  std::uint16_t GetDay() const noexcept { return FDay; }
  std::uint16_t GetHour() const noexcept { return FHour; }
  std::uint16_t GetMinutes() const noexcept { return FMinutes; }
  std::uint16_t GetSeconds() const noexcept { return FSeconds; }

 private:
  std::uint16_t FYear = 0;
  std::uint16_t FMonth = 0;
  std::uint16_t FDay = 0;
  std::uint16_t FHour = 0;
  std::uint16_t FMinutes = 0;
  std::uint16_t FSeconds = 0;
};

}  // namespace kw
