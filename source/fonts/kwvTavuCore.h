#pragma once

// The contract shared by the font-program readers: the outline records they produce, the abstract handler
// the font engine probes, the byte holder of charstring dictionaries, byte-order helpers, the font
// exceptions and the StandardEncoding code table of accented-character composition.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Exceptions.h"
#include "Streams.h"
#include "Strings.h"

namespace kw {

enum class FontType { TrueType, TrueTypeCollection, Type1, CFF, OpenType };

// What the text argument of an outline request holds.
enum class TGlyphType { CharCode, GlyphIndex, GlyphName };

// Ordinals matter: the TrueType reader maps platform encoding identifiers onto contiguous ranges
// (Unicode 0-4, Macintosh 5-36, Microsoft 37-43 and 44 for identifier 10).
enum class EncodingType : std::uint8_t {
  Unicode_1_0, Unicode_1_1, Unicode_ISO_10646_1993, Unicode_2_0_BMPonly, Unicode_2_0_Full,
  Macintosh_Roman, Macintosh_Japanese, Macintosh_Chinese_Traditional, Macintosh_Korean, Macintosh_Arabic,
  Macintosh_Hebrew, Macintosh_Greek, Macintosh_Russian, Macintosh_RSymbol, Macintosh_Devanagari,
  Macintosh_Gurmukhi, Macintosh_Gujarati, Macintosh_Oriya, Macintosh_Bengali, Macintosh_Tamil,
  Macintosh_Telugu, Macintosh_Kannada, Macintosh_Malayalam, Macintosh_Sinhalese, Macintosh_Burmese,
  Macintosh_Khmer, Macintosh_Thai, Macintosh_Laotian, Macintosh_Georgian, Macintosh_Armenian,
  Macintosh_Chinese_Simplified, Macintosh_Tibetan, Macintosh_Mongolian, Macintosh_Geez, Macintosh_Slavic,
  Macintosh_Vietnamese, Macintosh_Sindhi,
  Microsoft_Symbol, Microsoft_Unicode_BMPonly, Microsoft_ShiftJIS, Microsoft_PRC, Microsoft_Big5,
  Microsoft_Wansung, Microsoft_Johab,
  Microsoft_Unicode_Full,
  Standard, Expert,
  None,
};

struct TkwPointF {
  float X = 0;
  float Y = 0;
  friend bool operator==(const TkwPointF&, const TkwPointF&) = default;
};

// Instruction names of the outline vocabulary. Type 1 and CFF outlines use moveto/lineto/curveto/closepath;
// TrueType outlines use close/lineto/curveto/addshape/transformmatrix. "endchar" is never produced but the
// drawing side treats it as closepath.
inline constexpr std::string_view kInstrMoveTo = "moveto";
inline constexpr std::string_view kInstrLineTo = "lineto";
inline constexpr std::string_view kInstrCurveTo = "curveto";
inline constexpr std::string_view kInstrClosePath = "closepath";
inline constexpr std::string_view kInstrClose = "close";
inline constexpr std::string_view kInstrAddShape = "addshape";
inline constexpr std::string_view kInstrTransformMatrix = "transformmatrix";
inline constexpr std::string_view kInstrEndChar = "endchar";

// One step of a glyph outline, coordinates already scaled to output units with y growing downwards. Only the
// fields that the step's name lists carry meaning (see the factories below); the rest stay zero.
struct Instructions {
  std::string Name;  // at most 35 characters; every name of the vocabulary fits the short-string buffer
  float X = 0;
  float Y = 0;
  float strtx = 0;
  float strty = 0;
  TkwPointF pt2;
  TkwPointF prev;
  float prevx = 0;
  float prevy = 0;
  TkwPointF strt;
  std::array<TkwPointF, 7> pt3{};  // only 0..3 are used
};

// Record factories that fill exactly the fields each step defines.
Instructions MakeMoveTo(TkwPointF point);
Instructions MakeLineTo(TkwPointF from, TkwPointF to);
Instructions MakeCurveTo(TkwPointF from, TkwPointF control1, TkwPointF control2, TkwPointF to);
Instructions MakeClosePath(TkwPointF current, TkwPointF start);
Instructions MakeClose();
Instructions MakeAddShape();
// (a, b), (c, d) the 2x2 transform of the component that follows, offset its placement in output units.
Instructions MakeTransformMatrix(TkwPointF ab, TkwPointF cd, TkwPointF offset);

// The outline of one glyph: an ordered list of records that it owns. Indexes outside the list raise
// EArgumentOutOfRangeException.
class TkwRecList {
 public:
  TkwRecList() = default;
  TkwRecList(const TkwRecList&) = delete;
  TkwRecList& operator=(const TkwRecList&) = delete;
  TkwRecList(TkwRecList&&) = default;
  TkwRecList& operator=(TkwRecList&&) = default;

  int GetCount() const noexcept { return static_cast<int>(FItems.size()); }
  int Add(Instructions value);
  // Moves every record of value to the end of this list, in order; value is left empty.
  void Add(TkwRecList&& value);
  const Instructions& GetInstruction(int index) const;
  void Clear() noexcept { FItems.clear(); }

  auto begin() const noexcept { return FItems.begin(); }
  auto end() const noexcept { return FItems.end(); }

 private:
  std::vector<Instructions> FItems;
};

// Receives the outline of a requested glyph, or null when the font has no such glyph. The list belongs to
// the engine's cache: read it during the call, never keep it.
using TkwOnCharDraw = std::function<void(const TkwRecList* akwRectList)>;

// A font-program reader. Check() decides whether a stream holds the reader's format and prepares it for
// outline requests; outline requests answer a new list, or null for a glyph the font lacks. Readers raise
// on malformed data in their own ways; the engine lets those errors through. Not thread-safe.
class TkwBaseFont {
 public:
  TkwBaseFont() = default;
  TkwBaseFont(const TkwBaseFont&) = delete;
  TkwBaseFont& operator=(const TkwBaseFont&) = delete;
  virtual ~TkwBaseFont() = default;

  virtual std::unique_ptr<TkwRecList> GetOutlineForGlyphName(const UnicodeString& glyphName, float fontsize,
                                                             int dpi, EncodingType encoding) = 0;
  virtual std::unique_ptr<TkwRecList> GetOutlineForCharCode(int charCode, float fontsize, int dpi,
                                                            EncodingType encoding) = 0;
  virtual std::unique_ptr<TkwRecList> GetOutlineForGlyphID(int glyphId, float fontsize, int dpi,
                                                           EncodingType encoding) = 0;
  // Reads from the start of stream and leaves it at position 0. A reader that keeps reading glyph data
  // later (TrueType) requires the stream to outlive it unchanged.
  virtual bool Check(Stream& stream) = 0;
  virtual bool IsCharCodeAvailable(int charCode, EncodingType encoding) = 0;
  virtual FontType GetFontType() const = 0;
  virtual void Close() = 0;

  FontType GetFtType() const { return GetFontType(); }
};

// A byte array of the readers; the value type of charstring dictionaries.
using TkwByteArray = std::vector<std::uint8_t>;

class TkwBytes {
 public:
  TkwBytes() = default;
  explicit TkwBytes(TkwByteArray value) : FArray(std::move(value)) {}
  const TkwByteArray& GetArray() const noexcept { return FArray; }

 private:
  TkwByteArray FArray;
};

// Byte order: the TrueType reader reads through a little-endian reader and turns values around.
constexpr std::uint32_t SwapBytes32(std::uint32_t value) noexcept {
  return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}
// Swaps the two low bytes; the upper half stays as it is (callers keep only the low 16 bits).
constexpr std::uint32_t SwapBytes16(std::uint32_t value) noexcept {
  return (value & 0xFFFF0000u) | ((value >> 8) & 0xFFu) | ((value & 0xFFu) << 8);
}
// One character per byte through the ANSI code page (table tags, names read from fonts).
UnicodeString BytesToString(std::span<const std::uint8_t> bytes);

// StandardEncoding glyph names keyed by the character code written in octal and read as decimal
// ("space", code 32 = octal 40, is key 40). Immutable data shared by every glyph builder.
std::optional<std::string_view> FindStandardCodeName(int key) noexcept;
// The key of a character code: its octal digits read as a decimal number; codes below 1 give 0.
int StandardCodeNameKey(int code) noexcept;

// Font exceptions. Only the little-endian binary reader raises them.
class TkwTavuException : public Exception {
 public:
  using Exception::Exception;
  int GetErrorCode() const noexcept { return FErrorCode; }
  void SetErrorCode(int value) noexcept { FErrorCode = value; }

 private:
  int FErrorCode = 0;
};

inline constexpr const char* kMsgArgumentNil = "Argument must not be nil";
inline constexpr const char* kMsgCountNegative = "Argument, Count, must be >= 0";
inline constexpr const char* kMsgIndexNegative = "Argument, Index, must be >= 0";
inline constexpr const char* kMsgInvalidOffLen = "Offset and length are invalid for the given array";
inline constexpr const char* kMsgReadPastEnd = "Attempt to read past end of stream";
inline constexpr const char* kMsgInvalid7BitInt = "Invalid 7 bit integer stream encoding";
inline constexpr const char* kMsgInvalidStringLength = "Invalid string length";

// The font exceptions share their names with the platform's own errors, hence their namespace.
namespace tavu {
KW_DECLARE_EXCEPTION(EArgumentNilException, TkwTavuException, kMsgArgumentNil);
KW_DECLARE_EXCEPTION(EArgumentOutOfRangeException, TkwTavuException, kMsgCountNegative);
KW_DECLARE_EXCEPTION(EStreamError, TkwTavuException, kMsgReadPastEnd);
}  // namespace tavu

}  // namespace kw
