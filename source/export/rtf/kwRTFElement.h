#pragma once

// Base of the RTF writer's elements: each element renders itself as 8-bit RTF text through Encode. The
// writer only writes; the stream and decoding operations answer 0 and do nothing.

#include <cstdint>
#include <string>

#include "Lists.h"
#include "Strings.h"

namespace kw {
class Stream;
}

namespace kw::rtf {

enum class TkwRTFElementType : std::uint8_t {
  etBaseElement, etHeader, etDocArea, etSection, etParagraph, etPicture, etTable, etRow, etShape, etColumnBreak,
  etBreak, etField
};
// stNone: continuous; stPage: new page; stColumn: column section.
enum class TkwSectionType : std::uint8_t { stNone, stPage, stColumn };

class TkwRTFElement {
 public:
  TkwRTFElement() = default;
  TkwRTFElement(const TkwRTFElement&) = delete;
  TkwRTFElement& operator=(const TkwRTFElement&) = delete;
  virtual ~TkwRTFElement() = default;

  virtual TkwRTFElementType GetElementType() const { return TkwRTFElementType::etBaseElement; }
  virtual std::uint32_t EncodeToStream(Stream& /*stream*/) { return 0; }
  virtual AnsiString Encode() { return {}; }
  virtual int DecodeStream(Stream& /*stream*/) { return 0; }
  virtual int Decode(const AnsiString& /*text*/) { return 0; }
};

using TkwRTFElements = ObjectList<TkwRTFElement>;

}  // namespace kw::rtf
