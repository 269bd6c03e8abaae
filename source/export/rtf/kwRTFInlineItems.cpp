/*
 * Writes breaks and field marks as RTF; the blank after a break word keeps the following text from
 * being read as part of it.
 */
#include "kwRTFInlineItems.h"

namespace kw::rtf {

AnsiString TkwRTFBreak::Encode() {
  switch (FKind) {
    case TkwRTFBreakKind::bkPage: return "\\page ";
    case TkwRTFBreakKind::bkColumn: return "\\column ";
    case TkwRTFBreakKind::bkLine: break;
  }
  return "\\line ";
}

AnsiString TkwRTFFieldMark::Encode() {
  if (FInstruction.empty()) return "}}";
  return "{\\field{\\*\\fldinst " + FInstruction + " }{\\fldrslt ";
}

}  // namespace kw::rtf
