#pragma once

#include <string_view>

#include "Strings.h"

namespace kw::rtf {

// The name a word processor finds for a face known under another name: the standard face of which it is a
// metric clone ("NimbusRomNo9L", "Nimbus Roman", "TeXGyreTermes", "LiberationSerif" -> "Times New Roman",
// the same for Arial, Courier New and a few others). Any other name comes back as it is.
UnicodeString WordProcessorFontName(std::u16string_view name);

}  // namespace kw::rtf
