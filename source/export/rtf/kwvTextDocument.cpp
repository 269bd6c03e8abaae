#include "kwvTextDocument.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Canvas.h"
#include "Exceptions.h"
#include "Numbers.h"
#include "Streams.h"
#include "kwExceptions.h"
#include "kwUtils.h"
#include "kwvCanvas.h"
#include "kwvReplaceFile.h"

namespace kw {

namespace {

constexpr double kPageWidth = 595;       // points
constexpr double kMinPageHeight = 842;   // points
constexpr int kFontSize = 10;            // points
constexpr int kMargin = 10;              // pixels at 100 %
constexpr double kPixelsPerPoint = 96.0 / 72.0;

enum class TTextEncoding : std::uint8_t { Ansi, UTF8, UTF8Mark, UTF16LE, UTF16BE };

bool StartsWith(std::span<const std::uint8_t> bytes, std::initializer_list<std::uint8_t> prefix) noexcept {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

std::string_view AsChars(std::span<const std::uint8_t> bytes) noexcept {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The code point of the well-formed UTF-8 sequence at source, which is moved past it; -1 when the bytes there
// break it (overlong forms, encoded surrogates, values above U+10FFFF, a sequence cut short).
std::int32_t ReadUTF8(const unsigned char*& source, const unsigned char* end) noexcept {
  const unsigned b0 = *source;
  if (b0 < 0x80) {
    ++source;
    return static_cast<std::int32_t>(b0);
  }
  std::ptrdiff_t extra = 0;
  std::uint32_t cp = 0;
  std::uint32_t minimum = 0;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1, cp = b0 & 0x1F, minimum = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2, cp = b0 & 0x0F, minimum = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3, cp = b0 & 0x07, minimum = 0x10000;
  } else {
    return -1;
  }
  if (extra > end - source - 1) return -1;
  for (std::ptrdiff_t k = 1; k <= extra; ++k) {
    const unsigned b = source[k];
    if ((b & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
  source += extra + 1;
  return static_cast<std::int32_t>(cp);
}

// Large files are mostly ASCII: runs of it go eight bytes at a time.
bool IsAsciiChunk(const unsigned char* source) noexcept {
  std::uint64_t chunk = 0;
  std::memcpy(&chunk, source, 8);
  return (chunk & 0x8080808080808080u) == 0;
}

bool IsValidUTF8(std::string_view text) noexcept {
  const auto* source = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = source + text.size();
  while (source < end) {
    while (end - source >= 8 && IsAsciiChunk(source)) source += 8;
    if (source < end && ReadUTF8(source, end) < 0) return false;
  }
  return true;
}

// Decodes well-formed UTF-8 into out; false at the first byte that breaks it.
bool DecodeValidUTF8(std::string_view text, UnicodeString& out) {
  out.resize(text.size());  // never more UTF-16 units than bytes
  char16_t* target = out.data();
  const auto* source = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = source + text.size();
  while (source < end) {
    while (end - source >= 8 && IsAsciiChunk(source)) {
      for (int k = 0; k < 8; ++k) target[k] = source[k];
      source += 8;
      target += 8;
    }
    if (source == end) break;
    const std::int32_t cp = ReadUTF8(source, end);
    if (cp < 0) return false;
    if (cp < 0x10000) {
      *target++ = static_cast<char16_t>(cp);
    } else {
      *target++ = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      *target++ = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
  }
  out.resize(static_cast<std::size_t>(target - out.data()));
  return true;
}

TTextEncoding DetectEncoding(std::span<const std::uint8_t> bytes) noexcept {
  if (StartsWith(bytes, {0xEF, 0xBB, 0xBF})) return TTextEncoding::UTF8Mark;
  if (StartsWith(bytes, {0xFF, 0xFE})) return TTextEncoding::UTF16LE;
  if (StartsWith(bytes, {0xFE, 0xFF})) return TTextEncoding::UTF16BE;
  return IsValidUTF8(AsChars(bytes)) ? TTextEncoding::UTF8 : TTextEncoding::Ansi;
}

// Text after a two-byte mark; an odd last byte is no whole unit and reads as U+FFFD.
UnicodeString DecodeUTF16(std::span<const std::uint8_t> bytes, bool bigEndian) {
  UnicodeString text(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::uint8_t first = bytes[2 * i];
    const std::uint8_t second = bytes[2 * i + 1];
    text[i] = static_cast<char16_t>(bigEndian ? (first << 8 | second) : (second << 8 | first));
  }
  if (bytes.size() % 2 != 0) text.push_back(u'\uFFFD');
  return text;
}

// Splits 8-bit text into lines and decodes each: CR and LF are single bytes in UTF-8 and in code page 1252
// and never part of another character, so splitting first gives the lines decoding the whole would, without
// a copy of the whole text.
void SplitAndDecode(std::string_view text, bool utf8, TWideStrings& lines) {
  UnicodeString line;
  const auto add = [&](std::size_t from, std::size_t to) {
    const std::string_view bytes = text.substr(from, to - from);
    if (utf8) {
      // Only text after a mark can be malformed; such sequences become U+FFFD.
      if (!DecodeValidUTF8(bytes, line)) line = UTF8ToUnicode(bytes);
    } else {
      line.resize(bytes.size());
      for (std::size_t k = 0; k < bytes.size(); ++k) line[k] = AnsiCharToWide(static_cast<unsigned char>(bytes[k]));
    }
    lines.Add(line);
  };
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      ++i;
      continue;
    }
    add(start, i);
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = ++i;
  }
  if (start < text.size()) add(start, text.size());
}

// The code page 1252 byte of c; false when the code page has none.
bool AnsiByteOf(char16_t c, char& byte) noexcept {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
    byte = static_cast<char>(c);
    return true;
  }
  for (unsigned b = 0x80; b <= 0x9F; ++b) {
    if (AnsiCharToWide(static_cast<unsigned char>(b)) == c) {
      byte = static_cast<char>(b);
      return true;
    }
  }
  return false;
}

// The lines in code page 1252, each followed by CR LF; false when a character has no byte there.
bool EncodeAnsi(const TWideStrings& lines, std::string& out) {
  for (int i = 0; i < lines.Count(); ++i) {
    for (const char16_t c : lines.Get(i)) {
      char byte = 0;
      if (!AnsiByteOf(c, byte)) return false;
      out.push_back(byte);
    }
    out += "\r\n";
  }
  return true;
}

bool IsAscii(std::string_view bytes) noexcept {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

TWideStrings DecodeTextLines(std::span<const std::uint8_t> bytes) {
  TWideStrings lines;
  switch (DetectEncoding(bytes)) {
    case TTextEncoding::UTF16LE: lines.SetTextStr(DecodeUTF16(bytes.subspan(2), false)); break;
    case TTextEncoding::UTF16BE: lines.SetTextStr(DecodeUTF16(bytes.subspan(2), true)); break;
    case TTextEncoding::UTF8Mark: SplitAndDecode(AsChars(bytes.subspan(3)), true, lines); break;
    case TTextEncoding::UTF8: SplitAndDecode(AsChars(bytes), true, lines); break;
    case TTextEncoding::Ansi: SplitAndDecode(AsChars(bytes), false, lines); break;
  }
  return lines;
}

// TkwTextPage

TkwTextPage::TkwTextPage(TkwTextDocument& document) : FDocument(document) {
  // Every line is as high as the font (the platform answers the cell height whatever the text), so one
  // measurement sizes the page.
  TkwVCLCanvas measurer;
  TkwFont font;
  font.Name = u"Arial";
  font.Size = kFontSize;
  measurer.SetFont(&font);
  FLineHeight = std::max(measurer.Measure(u"").cy, 1);
  const TWideStrings* lines = document.GetLines();
  const double height = lines != nullptr ? double(lines->Count()) * FLineHeight : 0;
  FPageSize.Height = std::max(height, kMinPageHeight);
  FPageSize.Width = kPageWidth;
}

TkwPageSize TkwTextPage::GetPageSize() {
  const TkwMeasurementUnit unit = FDocument.GetMeasurementUnit();
  return {PointsToUnit(unit, FPageSize.Height), PointsToUnit(unit, FPageSize.Width)};
}

void TkwTextPage::Draw(Canvas& canvas, int width, int height, int /*xDPI*/, int /*yDPI*/, int /*rotation*/) {
  canvas.GetBrush().Color = clWhite;
  canvas.GetBrush().Style = CanvasBrushStyle::Solid;
  canvas.FillRect({0, 0, width, height});
  const TWideStrings* lines = FDocument.GetLines();
  if (lines == nullptr || lines->Count() == 0 || height <= 0) return;

  // The page keeps its proportions at every zoom: font, margin and line advance follow the target height.
  const double scale = height / (FPageSize.Height * kPixelsPerPoint);
  TkwFont font;
  font.Name = u"Arial";
  font.Size = RoundInt(kFontSize * scale);
  // Below half a point nothing legible is left to draw.
  if (font.Size < 1) return;
  TkwPen pen;
  pen.Color = MakeRGBColor(0, 0, 0);
  TkwBrush brush;
  brush.Color = MakeRGBColor(255, 255, 255);
  TkwVCLCanvas target(&canvas);
  target.SetFont(&font);
  target.SetPen(&pen);
  target.SetBrush(&brush);

  // Only the lines that reach into the visible band; one more on either side covers a font that rounds
  // taller than its advance.
  double top = 0;
  double bottom = height;
  if (const std::optional<TRect>& clip = canvas.GetClipRect()) {
    top = std::max<double>(top, clip->Top);
    bottom = std::min<double>(bottom, clip->Bottom);
  }
  if (bottom <= top) return;
  const double count = lines->Count();
  const double first = std::clamp(std::floor((top / scale - kMargin) / FLineHeight) - 1, 0.0, count);
  const double last = std::clamp(std::ceil((bottom / scale - kMargin) / FLineHeight) + 1, 0.0, count);
  const int left = RoundInt(kMargin * scale);
  for (int i = static_cast<int>(first); i < static_cast<int>(last); ++i)
    target.DrawString(lines->Get(i), left, RoundInt((kMargin + double(i) * FLineHeight) * scale), false);
}

// TkwTextDocument

TkwTextDocument::TkwTextDocument() = default;

TkwTextDocument::~TkwTextDocument() = default;

TkwPage* TkwTextDocument::GetPage(int /*index*/) {
  if (GetIsLoaded() && FPage == nullptr) FPage = std::make_unique<TkwTextPage>(*this);
  return FPage.get();
}

void TkwTextDocument::SetLines(std::unique_ptr<TWideStrings> value) {
  FPage.reset();
  FLines = std::move(value);
}

void TkwTextDocument::LoadFromFile(const UnicodeString& fileName, const UnicodeString& /*password*/) {
  const std::vector<std::uint8_t> bytes = ReadFileBytes(UnicodeToUTF8(fileName));
  LoadFromBytes(bytes);
  FFileName = fileName;
}

void TkwTextDocument::LoadFromStream(Stream* stream, const UnicodeString& password, bool freeStream) {
  if (stream == nullptr) throw ExInvalidStream();
  // The base keeps the stream, and frees a handed-over one with the document even when reading fails.
  TkwBaseDocument::LoadFromStream(stream, password, freeStream);
  LoadFromBytes(stream->ReadRemaining());
}

void TkwTextDocument::LoadFromBytes(std::span<const std::uint8_t> bytes) {
  SetLines(std::make_unique<TWideStrings>(DecodeTextLines(bytes)));
  SetIsLoaded(true);
}

UnicodeString TkwTextDocument::GetText() const {
  UnicodeString text;
  if (FLines == nullptr) return text;
  for (int i = 0; i < FLines->Count(); ++i) text += FLines->Get(i);
  return text;
}

std::string TkwTextDocument::EncodeText() const {
  const TWideStrings empty;
  const TWideStrings& lines = FLines != nullptr ? *FLines : empty;
  // Pure ASCII as it is; anything else as UTF-8 behind a byte-order mark, which every reader takes for what
  // it is.
  std::string ascii;
  if (EncodeAnsi(lines, ascii) && IsAscii(ascii)) return ascii;
  std::string utf8 = "\xEF\xBB\xBF";
  for (int i = 0; i < lines.Count(); ++i) {
    utf8 += UnicodeToUTF8(lines.Get(i));
    utf8 += "\r\n";
  }
  return utf8;
}

bool TkwTextDocument::Save() {
  if (FLines == nullptr) throw ExNoPageToWrite();
  DoNeedOutput(TkwOutputItem::oiDocument, 1, 1);
  const std::string bytes = EncodeText();
  if (GetStreamOutput()) {
    Stream* output = GetOutStream();
    if (output == nullptr) throw ExInvalidStream();
    output->WriteBuffer(bytes.data(), bytes.size());
    return true;
  }
  FFileName = GetOutFilePath();
  ReplaceFile(UnicodeToUTF8(FFileName), bytes);
  return true;
}

}  // namespace kw
