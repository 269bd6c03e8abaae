#pragma once

// Finding an installed face for text that a requested font cannot show: fontconfig's ranking of the faces
// that have the text's characters, restricted to faces with TrueType outlines (the only ones a writer can
// embed as they are).

#include <string>
#include <string_view>

#include "Strings.h"

namespace kw {

struct LinkedFont {
  UnicodeString Family;  // empty: no face found
  std::string FileName;
  int Index = 0;
};

// The first face with TrueType outlines in fontconfig's sort for the text's characters that has them all;
// when none has them all, the one that has most. Control and format characters are not asked for. An
// empty family when the text asks for nothing or no such face has any of it. Thread-safe.
LinkedFont FindTrueTypeFaceFor(std::u16string_view text);

// Whether some installed face with TrueType outlines (of a bold or heavier weight, with bold) has the
// character. The faces' characters are gathered on the first call. Thread-safe.
bool TrueTypeFacesHave(char32_t ch, bool bold = false);

}  // namespace kw
