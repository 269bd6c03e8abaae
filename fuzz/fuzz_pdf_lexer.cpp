// The PDF lexer over arbitrary bytes, through both the object and the in-place token interface, with the
// text routines applied to every string token.
#include <cstddef>
#include <cstdint>

#include "kwvMemoryStream.h"
#include "kwvPDBaseObject.h"
#include "kwvPDLexer.h"
#include "kwvPDUtils.h"

namespace {

void Lex(const std::uint8_t* data, std::size_t size, bool objects) {
  auto mem = std::make_unique<kw::MemoryStream>(std::span<const std::uint8_t>(data, size));
  kw::TkwPDLexer lexer(new kw::TkwMemoryStream(std::move(mem), 0, static_cast<std::int64_t>(size), true), true);
  // Every token consumes at least one byte, so more calls than bytes mean the lexer stopped advancing.
  for (std::size_t i = 0; i <= size + 1; ++i) {
    if (objects) {
      if (lexer.GetObject()->IsEOF()) return;
      continue;
    }
    kw::TkwPDToken token;
    lexer.NextToken(token);
    if (token.Kind == kw::TkwPDTokenKind::tkEOF) return;
    if (token.Kind == kw::TkwPDTokenKind::tkString || token.Kind == kw::TkwPDTokenKind::tkHexString) {
      kw::WideString wide;
      kw::PDFTextToWide(token.Text, wide);
      kw::HexToWideText(token.Text, wide);
      (void)kw::HexToText(token.Text);
      (void)kw::UnescapePDFString(token.Text);
      kw::TkwTimeStamp stamp;
      kw::PDFDateToTimeStamp(token.Text, stamp);
    }
  }
  __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Lex(data, size, true);
  Lex(data, size, false);
  return 0;
}
