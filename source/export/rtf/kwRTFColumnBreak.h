#pragma once

// A column break of the RTF writer, standing between two paragraphs of a column section.

#include "kwRTFElement.h"

namespace kw::rtf {

// "\column" alone: the paragraph after it starts at the top of the next column, without an empty paragraph.
class TkwRTFColumnBreak : public TkwRTFElement {
 public:
  TkwRTFElementType GetElementType() const override { return TkwRTFElementType::etColumnBreak; }
  AnsiString Encode() override { return "\r\n\\column\r\n"; }
};

}  // namespace kw::rtf
