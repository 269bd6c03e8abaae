#pragma once

// Items that stand inside the text of a paragraph of the RTF writer: a line, page or column break, and a
// picture in the line of text rather than in a shape of its own.

#include <cstdint>

#include "kwRTFElement.h"
#include "kwRTFPicture.h"

namespace kw::rtf {

enum class TkwRTFBreakKind : std::uint8_t { bkLine, bkPage, bkColumn };

// "\line", "\page" or "\column" between two runs of a paragraph.
class TkwRTFBreak : public TkwRTFElement {
 public:
  explicit TkwRTFBreak(TkwRTFBreakKind kind) noexcept : FKind(kind) {}

  TkwRTFElementType GetElementType() const override { return TkwRTFElementType::etBreak; }
  AnsiString Encode() override;
  TkwRTFBreakKind GetKind() const noexcept { return FKind; }

 private:
  TkwRTFBreakKind FKind;
};

// A picture written as its \pict group alone, so that it flows with the text around it. Its display
// rectangle gives its size; the position is the text's.
class TkwRTFInlinePicture : public TkwRTFPicture {
 public:
  using TkwRTFPicture::TkwRTFPicture;
  AnsiString Encode() override { return EncodeInline(); }
};

}  // namespace kw::rtf
