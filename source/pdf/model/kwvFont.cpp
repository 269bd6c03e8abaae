/*
 * Fills a plain font description, whose font program arrives as a file name, as a stream taken
 * over or as a stream copied.
 */
#include "kwvFont.h"

namespace kw::pdf {

TkwFont::TkwFont(AnsiString name, int size, TkwFontStyles style, UnicodeString color)
    : FName(std::move(name)), FSize(size), FStyle(style), FColor(std::move(color)) {}

TkwFont::~TkwFont() = default;

void TkwFont::SetFont(const AnsiString& fontFileName, int size, const UnicodeString& color) {
  FFileName = fontFileName;
  FSize = size;
  FColor = color;
}

void TkwFont::SetFont(std::unique_ptr<Stream> fontStream, int size, const UnicodeString& color) {
  FStream = std::move(fontStream);
  FSize = size;
  FColor = color;
}

void TkwFont::SetStream(Stream* value) {
  if (value == nullptr) {
    FStream.reset();
    return;
  }
  auto copy = std::make_unique<MemoryStream>();
  // The copy is complete before FStream changes, so a failing copy leaves the former stream in
  // place.
  copy->CopyFrom(*value, 0);
  copy->SetPosition(0);
  FStream = std::move(copy);
}

}  // namespace kw::pdf
