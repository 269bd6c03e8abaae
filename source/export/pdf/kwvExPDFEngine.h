#pragma once

// The PDF engine that documents are saved through: the core engine with the writer's process-wide tables.

#include <string>
#include <vector>

#include "kwvCustomPDFEngine.h"

namespace kw::writer {

// The installed screen fonts as the writer's font substitution reads them: every family the system offers,
// with "Arial Unicode MS" (any case), when present, moved to the end so that it is tried last. Made on first
// use and never changed; safe to read from several threads.
const std::vector<UnicodeString>& WriterInstalledFonts();
// The list with the first entry equal to name (ignoring case) moved to the end.
std::vector<UnicodeString> MoveFontLast(std::vector<UnicodeString> fonts, std::u16string_view name);
// The system character set the writer assumes: 0 (ANSI), as "ANSI" is the fixed code page 1252.
constexpr int WriterSystemCharset() noexcept { return 0; }

// The engine that a finished PDF document is written by. Owns what the core owns; not thread-safe.
class TkwExPDFEngine : public TkwCustomPDFEngine {
 public:
  explicit TkwExPDFEngine(TObject* owner = nullptr);
};

// The engine the PDF document type creates to save.
class TkwPDFEngine : public TkwExPDFEngine {
 public:
  using TkwExPDFEngine::TkwExPDFEngine;
};

}  // namespace kw::writer
