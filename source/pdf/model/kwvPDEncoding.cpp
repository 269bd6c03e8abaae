/*
 * Provides the predefined PDF encodings as tables from character code to glyph name. Most are
 * copied from the included name tables by Cached, while ExpertEncoding is derived from the CFF
 * charset classes. Callers get references to function-local statics, which stay valid until the
 * program ends.
 */
#include "kwvPDEncoding.h"

#include <string_view>

#include "kwvType1CFFCharsets.h"

namespace kw {
namespace {

using TEncodingNames = std::array<std::string_view, 256>;

#include "kwvPDEncodingTables.inc"

// One copy per table, made on first use.
template <const TEncodingNames& Names>
const TkwEncodingArray& Cached() {
  // The template argument is the table itself, so each one has its own static; C++ makes its first
  // initialisation thread-safe.
  static const TkwEncodingArray table = [] {
    TkwEncodingArray names;
    for (std::size_t code = 0; code < Names.size(); ++code) names[code] = AnsiString(Names[code]);
    return names;
  }();
  return table;
}

}  // namespace

const TkwEncodingArray& MacRomanEncoding() { return Cached<kMacRomanEncodingNames>(); }
const TkwEncodingArray& MacExpertEncoding() { return Cached<kMacExpertEncodingNames>(); }
const TkwEncodingArray& WinAnsiEncoding() { return Cached<kWinAnsiEncodingNames>(); }
const TkwEncodingArray& StandardEncoding() { return Cached<kStandardEncodingNames>(); }
const TkwEncodingArray& SymbolEncoding() { return Cached<kSymbolEncodingNames>(); }
const TkwEncodingArray& ZapfDingbatsEncoding() { return Cached<kZapfDingbatsEncodingNames>(); }

// Goes from code to SID to standard string; codes without a glyph keep an empty name, not
// ".notdef".
const TkwEncodingArray& ExpertEncoding() {
  static const TkwEncodingArray table = [] {
    const TkwCFFExpertEncoding cff;
    TkwEncodingArray names;
    for (int code = 0; code < 256; ++code) {
      // SID 0 is .notdef: the code has no glyph.
      const int sid = cff.GetSID(code);
      if (sid > 0) names[static_cast<std::size_t>(code)] = AnsiString(TkwCFFStandardStrings::GetName(sid));
    }
    return names;
  }();
  return table;
}

}  // namespace kw
