#pragma once
// Splits a fuzz input into object texts at lines of "%%", at most kMaxObjects of them.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kw::fuzz {

inline constexpr std::size_t kMaxObjects = 32;

inline std::vector<std::string> SplitObjects(std::string_view text) {
  std::vector<std::string> bodies;
  while (bodies.size() < kMaxObjects) {
    const std::size_t end = text.find("\n%%\n");
    bodies.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 4);
  }
  return bodies;
}

}  // namespace kw::fuzz
