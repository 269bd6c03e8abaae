/*
 * Checks the built-in tables that give glyph names for character codes. kEncodings pairs each
 * table function with its expected number of named codes, and two tests walk that list: one counts
 * the names, the other looks them up in the glyph lists. The last test checks single codes, among
 * them the ends of tables, gaps, and places where encodings differ. An empty name marks a code
 * without a glyph.
 */
#include "kwvPDEncoding.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "kwvPDAdobeGlyphList.h"

namespace kw {
namespace {

struct TEncodingCase {
  const char* Name;
  // A function pointer rather than the table itself: the tests call it to fetch the table and also
  // compare it to tell which encoding a case is about.
  const TkwEncodingArray& (*Table)();
  int NamedCodes;
};

// 224 equals the number of codes from 32 to 255 (256 - 32). A name added to or dropped from a
// table changes its figure here.
const TEncodingCase kEncodings[] = {
    {"MacRoman", MacRomanEncoding, 224},   {"MacExpert", MacExpertEncoding, 165},
    {"WinAnsi", WinAnsiEncoding, 224},     {"Standard", StandardEncoding, 149},
    {"Expert", ExpertEncoding, 165},       {"Symbol", SymbolEncoding, 188},
    {"ZapfDingbats", ZapfDingbatsEncoding, 188},
};

TEST(TkwEncodingTest, NamedCodesPerEncoding) {
  for (const TEncodingCase& c : kEncodings) {
    SCOPED_TRACE(c.Name);
    const TkwEncodingArray& table = c.Table();
    EXPECT_EQ(std::count_if(table.begin(), table.end(), [](const AnsiString& n) { return !n.empty(); }),
              c.NamedCodes);
    // Codes without a glyph must hold an empty string; a ".notdef" entry would be counted as a
    // name above.
    EXPECT_EQ(std::count(table.begin(), table.end(), ".notdef"), 0);
  }
}

// A misspelt name would lose its text: every name maps to Unicode, bar the two the lists lack.
TEST(TkwEncodingTest, EveryNameIsInItsGlyphList) {
  for (const TEncodingCase& c : kEncodings) {
    SCOPED_TRACE(c.Name);
    // ZapfDingbats names such as a1 come from a glyph list of their own, so the flag has to go
    // with the table. A result of 0 means the name was not found.
    const bool zapfDingbats = c.Table == ZapfDingbatsEncoding;
    const TkwEncodingArray& table = c.Table();
    for (std::size_t code = 0; code < table.size(); ++code) {
      const AnsiString& name = table[code];
      if (name.empty() || (c.Table == MacRomanEncoding && name == "UL") || (zapfDingbats && name == "space")) continue;
      EXPECT_NE(GlyphNameToUnicode(name, zapfDingbats), 0) << code << " " << name;
    }
  }
}

TEST(TkwEncodingTest, NamesAtCodes) {
  struct TCase {
    const TkwEncodingArray& (*Table)();
    int Code;
    const char* Name;
  };
  // WinAnsi gives bullet at 127, 129, 141, 143, 144 and 157, and repeats space at 160 and hyphen
  // at 173. Standard has curly quotes at 39 and 96, where ASCII has the apostrophe and the grave
  // accent.
  const TCase cases[] = {
      {WinAnsiEncoding, 128, "Euro"},       {WinAnsiEncoding, 149, "bullet"},      {WinAnsiEncoding, 127, "bullet"},
      {WinAnsiEncoding, 129, "bullet"},     {WinAnsiEncoding, 141, "bullet"},      {WinAnsiEncoding, 143, "bullet"},
      {WinAnsiEncoding, 144, "bullet"},     {WinAnsiEncoding, 157, "bullet"},      {WinAnsiEncoding, 160, "space"},
      {WinAnsiEncoding, 173, "hyphen"},     {WinAnsiEncoding, 31, ""},             {WinAnsiEncoding, 255, "ydieresis"},
      {MacRomanEncoding, 255, "caron"},     {MacRomanEncoding, 127, "UL"},         {MacRomanEncoding, 240, "apple"},
      {MacRomanEncoding, 202, "space"},     {MacRomanEncoding, 219, "currency"},   {MacRomanEncoding, 173, "notequal"},
      {MacRomanEncoding, 189, "Omega"},     {MacRomanEncoding, 215, "lozenge"},    {MacRomanEncoding, 31, ""},
      {StandardEncoding, 39, "quoteright"}, {StandardEncoding, 96, "quoteleft"},   {StandardEncoding, 225, "AE"},
      {StandardEncoding, 128, ""},          {MacExpertEncoding, 33, "exclamsmall"}, {MacExpertEncoding, 250, "Dotaccentsmall"},
      {ExpertEncoding, 32, "space"},        {ExpertEncoding, 33, "exclamsmall"},   {ExpertEncoding, 255, "Ydieresissmall"},
      {ExpertEncoding, 0, ""},              {ExpertEncoding, 34, "Hungarumlautsmall"},
      {SymbolEncoding, 97, "alpha"},        {SymbolEncoding, 160, ""},             {SymbolEncoding, 240, ""},
      {SymbolEncoding, 241, "angleright"},  {SymbolEncoding, 254, "bracerightbt"},
      {ZapfDingbatsEncoding, 32, "space"},  {ZapfDingbatsEncoding, 33, "a1"},      {ZapfDingbatsEncoding, 128, ""},
      {ZapfDingbatsEncoding, 141, ""},      {ZapfDingbatsEncoding, 142, ""},       {ZapfDingbatsEncoding, 161, "a101"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Code);
    EXPECT_EQ(c.Table()[static_cast<std::size_t>(c.Code)], c.Name);
  }
}

}  // namespace
}  // namespace kw
