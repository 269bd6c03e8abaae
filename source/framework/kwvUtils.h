#pragma once

// Routines shared by the export engine, the PDF writer, the metafile interpreter, the PDF viewing side and
// the readers: number, colour and hex formatting for PDF content, PDF literal-string escaping, small string,
// geometry and angle routines, the engine's screen resolution, MD5 and RC4, and the export engine's
// exceptions. Number text always uses "." whatever the locale and never an exponent, since PDF has none.
// Freeing and clearing a holder is std::unique_ptr::reset, which clears before it frees.

#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Colors.h"
#include "Exceptions.h"
#include "Fonts.h"
#include "Geometry.h"
#include "Numbers.h"
#include "Streams.h"
#include "Strings.h"

namespace kw {

inline constexpr const char* kMsgInvalidPageNumber = "Invalid Page Number";
inline constexpr const char* kMsgEngineFileCreateError =
    "File could not be created!\n\nPossible cause: It could be in use by some other application";
inline constexpr const char* kMsgUnsupportedGraphics = "Unknown Graphics format";
inline constexpr const char* kMsgInvalidEngineState = "Not a valid Engine State identifier";

KW_DECLARE_EXCEPTION(EInvalidPageNumber, Exception, kMsgInvalidPageNumber);
KW_DECLARE_EXCEPTION(EFileCreateError, Exception, kMsgEngineFileCreateError);
KW_DECLARE_EXCEPTION(EUnsupportedGraphics, Exception, kMsgUnsupportedGraphics);
KW_DECLARE_EXCEPTION(EInvalidEngineState, Exception, kMsgInvalidEngineState);

enum class TkwSigCertLevel : std::uint8_t { clNoChange, clFillFormFields, clInsertAnnots };
enum class TkwSigFieldAppearenceOption : std::uint8_t {
  sfaoShowName, sfaoShowReason, sfaoShowLocation, sfaoShowDate, sfaoShowLabels
};

// The screen resolution an export engine records when it is created; zero until then. Atomic because
// engines may be created on several threads (they all store the same value).
inline std::atomic<int> EngineScreenPixelsPerInch{0};
inline std::atomic<double> EnginePixelsPerPoint{0.0};
// Stores pixelsPerInch and pixelsPerInch / 72 in the two globals.
void SetEngineScreenResolution(int pixelsPerInch) noexcept;

// General format with 15 significant digits ("1.5", "0.000001", "150000000000000000000").
std::string FloatToStrDot(double value);
// ffGeneral: the general text with `precision` significant digits. ffFixed: `digits` decimals, the value
// first rounded to `precision` significant digits. precision is taken within 1 .. 15, digits within 0 .. 30.
std::string FloatToStrFDot(double value, TFloatFormat format, int precision, int digits);

// The installed families as Name=Value pairs: Name is the family without blanks, Value the family
// ("ArialUnicodeMS" = "Arial Unicode MS"). Names are looked up case-insensitively.
class TkwFontMap {
 public:
  int GetCount() const noexcept { return int(FNames.size()); }
  const UnicodeString& GetName(int index) const { return FNames.at(std::size_t(index)); }
  const UnicodeString& GetValue(int index) const { return FValues.at(std::size_t(index)); }
  // -1 when absent.
  int IndexOfName(std::u16string_view name) const noexcept;
  void Add(UnicodeString name, UnicodeString value);

 private:
  std::vector<UnicodeString> FNames;
  std::vector<UnicodeString> FValues;
};

// Built on the first call from the fonts installed then; the same map afterwards.
const TkwFontMap& GetInstalledFontMap();
// Appends to list, once each and only when not already there, the character sets the family offers among
// 0, 2, 77, 128, 129, 130, 134, 136, 161, 162, 163, 177, 178, 186, 204, 222, 238 and 255. The whole name is
// looked up, whatever its length.
void EnumFontCharsets(std::u16string_view fontName, std::vector<int>& list);
// Width and height of s in the font at 96 dpi.
void GetTextSize(std::u16string_view s, const Font& font, TSize& size);
// s padded with blanks so that it fills width: the extra blanks are shared out between the words (between
// the characters when there are fewer than two words), the later gaps taking the remainder. Leading blanks
// are dropped where words are spread. Text that already fills the width, or a font whose blank has no
// width, comes back as it is; the blanks added are capped at kMaxWrapBlanks.
UnicodeString WrapTextToWidth(std::u16string_view text, const Font& font, double width);
inline constexpr int kMaxWrapBlanks = 100000;

// "r g b" with each component byte / 255 written with four decimals: red gives "1.0000 0.0000 0.0000".
std::string ColorToPDFRGB(TColor color);
// RRGGBB in upper-case hex.
std::string ColorToHex(TColor color);
std::string AnsiStrToHex(std::string_view s);
// Four hex digits per UTF-16 unit: the body of a FEFF hex string.
std::string WideStrToHex(std::u16string_view s);
// As HexStrToByte: true (value 0) when s is not hex text, else value and false.
bool HexToByte(std::u16string_view s, std::uint8_t& value) noexcept;

// The inside of a PDF literal string: \ ( ) escaped, LF CR BS FF as \n \r \b \f. A tab becomes blanks to
// the next of the tab stops every 8 characters, because fonts seldom map a tab to anything visible; the
// columns count every character but tab, backspace and form feed, escaped ones as one, and line ends do
// not restart them.
UnicodeString EscapePDFString(std::u16string_view s);
UnicodeString ReplaceTextNoCase(std::u16string_view s, std::u16string_view oldPattern,
                                std::u16string_view newPattern);
// 1-based position of subStr in s at or after offset; 0 when absent, for an empty subStr or an offset
// outside s.
int PosFrom(std::u16string_view subStr, std::u16string_view s, int offset) noexcept;
UnicodeString RightStrW(std::u16string_view s, int count);
UnicodeString MidStrW(std::u16string_view s, int index, int count);
// Reversed by characters: a surrogate pair stays a pair.
UnicodeString ReverseString(std::u16string_view s);
// Removes one trailing CR LF pair.
AnsiString StripTrailingCRLF(std::string_view s);
// For output file names: after the last path separator (/ or \) and the first dot after it, the 1-based
// position of the first blank, ", *, ? or |. 0 without a separator or without a dot after it; length + 1
// when the extension is clean; 1 for the empty text.
int FindInvalidExtensionChar(std::u16string_view path) noexcept;

struct TkwRect {
  double Left = 0;
  double Top = 0;
  double Right = 0;
  double Bottom = 0;
  friend bool operator==(const TkwRect&, const TkwRect&) = default;
};

TkwRect MakeRect(double left, double top, double right, double bottom) noexcept;
TkwRect ScaleRect(const TkwRect& rect, double factor) noexcept;
long double DegToRad(long double x) noexcept;
long double RadToDeg(long double x) noexcept;
// Through the engine's resolution; before any engine exists, the nominal 96 pixels per inch.
long double PixelsToPoints(long double x) noexcept;
long double PointsToPixels(long double x) noexcept;
inline int IfThenInt(bool condition, int a, int b) noexcept { return condition ? a : b; }

using MD5Digest = std::array<std::uint8_t, 16>;

struct TkwMD5Context {
  std::array<std::uint32_t, 4> State{};
  std::array<std::uint32_t, 2> Count{};  // message length in bits, low word first
  std::array<std::uint8_t, 64> Buffer{};
};

// MD5 digests. Finalize clears the context, so a further message starts with Initilize (GetHash does that
// itself). Not thread-safe; one object per thread.
class TkwMD5 {
 public:
  TkwMD5();
  void Initilize() noexcept;
  void Update(std::span<const std::uint8_t> input) noexcept;
  void Finalize(MD5Digest& digest) noexcept;
  void GetHash(std::span<const std::uint8_t> input, MD5Digest& digest) noexcept;
  // The whole stream from position 0; raises what the stream raises.
  void GetHash(Stream& input, MD5Digest& digest);
  static bool CompareHash(const MD5Digest& hash1, const MD5Digest& hash2) noexcept { return hash1 == hash2; }

 private:
  TkwMD5Context FContext;
};

// MD5 over a caller-held context, and RC4 over a caller-held 512-byte state whose second half keeps the
// keyed permutation so the caller can restart from it.
class TkwCryptStream {
 public:
  static void MD5Init(TkwMD5Context& context) noexcept;
  static void MD5Update(TkwMD5Context& context, std::span<const std::uint8_t> input) noexcept;
  static void MD5Final(TkwMD5Context& context, MD5Digest& digest) noexcept;

  // Keys of 1 to 256 bytes; any other length leaves the state as it was.
  static void RC4Init(std::span<std::uint8_t, 512> state, std::span<const std::uint8_t> key) noexcept;
  // XORs input with the key stream into output (which may be input itself). Each call starts both stream
  // indices at 0 on the current permutation, which it advances. Answers the bytes done: the shorter of
  // input and output.
  static std::size_t RC4Crypt(std::span<std::uint8_t, 512> state, std::span<const std::uint8_t> input,
                              std::span<std::uint8_t> output) noexcept;
};

}  // namespace kw
