#pragma once

// Items that stand inside the text of a paragraph of the RTF writer: a line, page or column break, the marks
// around a field's result, and a picture in the line of text rather than in a shape of its own.

#include <cstdint>
#include <utility>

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

// The start or the end of a field, the paragraph's items between them being its result: the start
// "{\field{\*\fldinst INSTRUCTION }{\fldrslt ", the end "}}". A reader that knows the field (a page number)
// computes it; one that does not shows the result.
class TkwRTFFieldMark : public TkwRTFElement {
 public:
  // An empty instruction makes the end.
  explicit TkwRTFFieldMark(AnsiString instruction = {}) : FInstruction(std::move(instruction)) {}

  TkwRTFElementType GetElementType() const override { return TkwRTFElementType::etField; }
  AnsiString Encode() override;

 private:
  AnsiString FInstruction;
};

// A picture written as its \pict group alone, so that it flows with the text around it. Its display
// rectangle gives its size; the position is the text's.
class TkwRTFInlinePicture : public TkwRTFPicture {
 public:
  using TkwRTFPicture::TkwRTFPicture;
  AnsiString Encode() override { return EncodeInline(); }
};

}  // namespace kw::rtf
