#pragma once

// The rich text that the engine's DrawRichText lays out: RTF bytes and the background colour last drawn
// behind them. A value type.

#include <string>

#include "Colors.h"
#include "Streams.h"

namespace kw::writer {

class TRichEdit {
 public:
  // Everything from the stream's position to its end.
  void LoadFromStream(Stream& stream);
  // Raises EFOpenError when the file cannot be opened.
  void LoadFromFile(const std::string& fileName);
  const std::string& GetRTF() const noexcept { return FRTF; }
  void SetRTF(std::string value) { FRTF = std::move(value); }
  TColor GetColor() const noexcept { return FColor; }
  void SetColor(TColor value) noexcept { FColor = value; }

 private:
  std::string FRTF;
  TColor FColor = clWhite;
};

}  // namespace kw::writer
