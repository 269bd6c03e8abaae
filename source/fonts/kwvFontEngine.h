#pragma once

// The font engine: finds the reader of one embedded font program and serves its glyph outlines, built once
// per key.

#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>

#include "kwvTavuCore.h"

namespace kw {

// Makes a fresh reader: the class reference through which the engine creates the readers it probes.
using TkwFontHandlerClass = std::unique_ptr<TkwBaseFont> (*)();

template <typename T>
std::unique_ptr<TkwBaseFont> CreateFontHandler() {
  return std::make_unique<T>();
}

// The readers every engine probes, in probe order: TrueType, CFF, CID-keyed CFF, Type 1. Immutable.
std::span<const TkwFontHandlerClass> RegisteredFontHandlers();

// One engine per font stream. The stream stays the caller's and must outlive the engine unchanged (the
// TrueType reader reads glyph data on demand). Outlines are cached by key alone (code, index or name):
// neither size nor resolution nor encoding is part of the key, so the first request fixes the outline.
// Errors raised by a reader, while probing or building, reach the caller; a failed build stores nothing.
// Not thread-safe.
class TkwFontEngine {
 public:
  TkwFontEngine(Stream& stream, int fontSize, int horRes, int verRes);
  // Probes the given readers instead of the registered ones.
  TkwFontEngine(Stream& stream, int fontSize, int horRes, int verRes,
                std::span<const TkwFontHandlerClass> handlers);
  TkwFontEngine(const TkwFontEngine&) = delete;
  TkwFontEngine& operator=(const TkwFontEngine&) = delete;
  ~TkwFontEngine();

  bool GetIsLoaded() const noexcept { return FIsLoaded; }
  void SetIsLoaded(bool value) noexcept { FIsLoaded = value; }
  EncodingType GetEncoding() const noexcept { return FEncoding; }
  void SetEncoding(EncodingType value) noexcept { FEncoding = value; }

  // Hands the outline of the glyph that text names to drawCharCallback: its first UTF-16 unit for the
  // character-code and glyph-index kinds (an empty text requests nothing), the whole text for a glyph name.
  // Without a reader the callback is not called. Always answers 0.
  int DecomposeOutlineGlyph(const UnicodeString& text, int fontSize, int dpi,
                            const TkwOnCharDraw& drawCharCallback, TGlyphType glyphType);
  // The character-code request for charcode, whatever glyphType says; fontSize is fixed-point with four
  // decimals (the size times 10000).
  int DecomposeOutlineGlyph(int charcode, std::int64_t fontSize, int dpi, const TkwOnCharDraw& drawCharCallback,
                            TGlyphType glyphType);
  bool isCharcodeAvailable(int charcode);

 private:
  using TOutline = std::unique_ptr<TkwRecList>;
  const TkwRecList* CharCodeOutline(int key, float fontSize, int dpi);

  bool FIsLoaded = false;
  // Kept as given; outline requests carry their own size and resolution.
  [[maybe_unused]] int FFontSize;
  [[maybe_unused]] int FHorRes;
  [[maybe_unused]] int FVerRes;
  EncodingType FEncoding = EncodingType::Unicode_1_0;
  std::unique_ptr<TkwBaseFont> FFont;
  std::unordered_map<int, TOutline> FCharCodeList;
  std::unordered_map<int, TOutline> FGlyphIDList;
  std::unordered_map<UnicodeString, TOutline> FGlyphNameList;
};

}  // namespace kw
