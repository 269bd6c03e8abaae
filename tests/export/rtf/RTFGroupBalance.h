#pragma once

// Checks through the RTF reader's tokenizer that a document's groups balance: no "}" closes a group that
// is not open (the outer group closes only at the end) and every group is closed.

#include <string>
#include <string_view>

#include "kwRTFTokenizer.h"

namespace kw::rtf::testing {

namespace detail {

// The "}" bytes that no token covers must be exactly the allowed one, the group's own closing brace.
inline bool CheckGroup(std::string_view text, bool isGroup, std::size_t allowed, int depth, std::string& why) {
  if (depth > 200) {
    why = "groups nested too deep";
    return false;
  }
  readers::TkwRTFTokenizer tokenizer(text, isGroup);
  std::size_t covered = text.empty() || text[0] != '{' ? 0 : 1;
  const auto checkGap = [&](std::size_t end) {
    for (std::size_t i = covered; i < end; ++i)
      if (text[i] == '}' && i != allowed) {
        why = "stray } at " + std::to_string(i) + " of " + std::string(text.substr(0, 80));
        return false;
      }
    return true;
  };
  for (;;) {
    const readers::TkwRTFElement element = tokenizer.Get();
    if (element.ReturnElementType == readers::TkwRTFElementType::rtfetNull) break;
    const auto start = static_cast<std::size_t>(element.RTFString.data() - text.data());
    if (!checkGap(start)) return false;
    covered = start + element.RTFString.size();
    if (element.ReturnElementType == readers::TkwRTFElementType::rtfetGroup) {
      const std::string_view group = element.RTFString;
      if (group.size() < 2 || group.back() != '}') {
        why = "group not closed: " + std::string(group.substr(0, 80));
        return false;
      }
      if (!CheckGroup(group, true, group.size() - 1, depth + 1, why)) return false;
    }
  }
  if (covered > allowed) {
    why = "outer group not closed";
    return false;
  }
  return checkGap(text.size());
}

}  // namespace detail

// rtf: a whole document "{...}" (trailing line ends allowed).
inline bool GroupsBalanced(std::string_view rtf, std::string& why) {
  std::size_t last = rtf.find_last_not_of("\r\n");
  if (rtf.empty() || rtf[0] != '{' || last == std::string_view::npos || rtf[last] != '}') {
    why = "not one group";
    return false;
  }
  return detail::CheckGroup(rtf, false, last, 0, why);
}

}  // namespace kw::rtf::testing
