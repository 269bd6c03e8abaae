#pragma once

#include <cstdint>
#include <memory>

#include "Streams.h"
#include "Strings.h"
#include "kwClasses.h"
#include "kwvObject.h"

namespace kw::pdf {

enum class TkwFontEncoding : std::uint8_t {
  feWinAnsiEncoding,
  feMacRomanEncoding,
  feMacExpertEncoding,
  feStandardEncoding,
  fePDFDocEncoding
};

// A plain description of a font to be created (name, size, style, colour, encoding, and a font program as a
// file name or a stream). Owns its stream. Raises nothing. Not thread-safe.
class TkwFont : public TkwObject {
 public:
  TkwFont() = default;
  TkwFont(AnsiString name, int size, TkwFontStyles style, UnicodeString color);
  ~TkwFont() override;

  void SetFont(const AnsiString& fontFileName, int size, const UnicodeString& color);
  // Keeps fontStream itself, without copying it.
  void SetFont(std::unique_ptr<Stream> fontStream, int size, const UnicodeString& color);

  const AnsiString& GetName() const noexcept { return FName; }
  void SetName(AnsiString value) { FName = std::move(value); }
  int GetSize() const noexcept { return FSize; }
  void SetSize(int value) noexcept { FSize = value; }
  TkwFontStyles GetStyle() const noexcept { return FStyle; }
  void SetStyle(TkwFontStyles value) noexcept { FStyle = value; }
  const UnicodeString& GetColor() const noexcept { return FColor; }
  void SetColor(UnicodeString value) { FColor = std::move(value); }
  Stream* GetStream() const noexcept { return FStream.get(); }
  // Copies the whole of value into the font's own memory stream, positioned at 0; nullptr drops the stream.
  void SetStream(Stream* value);
  const AnsiString& GetFileName() const noexcept { return FFileName; }
  void SetFileName(AnsiString value) { FFileName = std::move(value); }
  TkwFontEncoding GetEncoding() const noexcept { return FEncoding; }
  void SetEncoding(TkwFontEncoding value) noexcept { FEncoding = value; }

 private:
  AnsiString FName = "Arial";
  int FSize = 8;
  TkwFontStyles FStyle{};
  UnicodeString FColor = u"clBlack";
  std::unique_ptr<Stream> FStream;
  AnsiString FFileName;
  TkwFontEncoding FEncoding = TkwFontEncoding::feWinAnsiEncoding;
};

}  // namespace kw::pdf
