#pragma once

// A generated CJK document for the benchmarks: 200 pages of 40 lines of 40 two-byte codes from U+4E00 on,
// shown with a Type0 font that is not embedded (predefined CMap UniJIS-UCS2-H, collection Adobe-Japan1)
// and a ToUnicode map of as many codes as the text draws from.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "StoreTestUtil.h"

namespace kw::bench {

constexpr int kCJKPages = 200;
constexpr int kCJKLines = 40;
constexpr int kCJKCodesPerLine = 40;
constexpr std::uint32_t kCJKFirstCode = 0x4E00;

inline std::string CJKHex4(std::uint32_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
  return text;
}

// A ToUnicode program mapping the codes kCJKFirstCode .. + entries - 1 to themselves.
inline std::string CJKToUnicodeProgram(int entries) {
  std::string out =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n/CIDSystemInfo << /Registry (Adobe) "
      "/Ordering (UCS) /Supplement 0 >> def\n/CMapName /Adobe-Identity-UCS def /CMapType 2 def\n"
      "1 begincodespacerange <0000> <FFFF> endcodespacerange\n";
  for (int block = 0; block < entries / 100; ++block) {
    out += "100 beginbfchar\n";
    for (int i = 0; i < 100; ++i) {
      const std::uint32_t code = kCJKFirstCode + static_cast<std::uint32_t>(block * 100 + i);
      out += "<" + CJKHex4(code) + "> <" + CJKHex4(code) + ">\n";
    }
    out += "endbfchar\n";
  }
  return out + "endcmap CMapName currentdict /CMap defineresource pop end end\n";
}

inline std::string CJKPageContent(int page, int entries) {
  std::string out = "BT /F1 10 Tf\n";
  for (int line = 0; line < kCJKLines; ++line) {
    out += "1 0 0 1 36 " + std::to_string(800 - line * 19) + " Tm <";
    for (int i = 0; i < kCJKCodesPerLine; ++i)
      out += CJKHex4(kCJKFirstCode + static_cast<std::uint32_t>((page * 997 + line * 131 + i * 7) % entries));
    out += "> Tj\n";
  }
  return out + "ET\n";
}

// Objects: 1 catalog, 2 pages, 3 font, 4 CID font (cidFontExtra in its dictionary), 5 ToUnicode,
// 6 descriptor, then a page and its content per page.
inline std::string CJKFileBytes(int entries, std::string_view cidFontExtra) {
  std::vector<std::string> bodies = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "",
      "<< /Type /Font /Subtype /Type0 /BaseFont /KozMinPr6N-Regular /Encoding /UniJIS-UCS2-H "
      "/DescendantFonts [4 0 R] /ToUnicode 5 0 R >>",
      "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /KozMinPr6N-Regular /CIDSystemInfo << /Registry (Adobe) "
      "/Ordering (Japan1) /Supplement 6 >> /FontDescriptor 6 0 R /DW 1000 " + std::string(cidFontExtra) + " >>",
      "",
      "<< /Type /FontDescriptor /FontName /KozMinPr6N-Regular /Flags 4 /FontBBox [0 -120 1000 880] /ItalicAngle 0 "
      "/Ascent 880 /Descent -120 /CapHeight 740 /StemV 80 >>"};
  const std::string toUnicode = CJKToUnicodeProgram(entries);
  bodies[4] = "<< /Length " + std::to_string(toUnicode.size()) + " >>\nstream\n" + toUnicode + "\nendstream";
  std::string kids;
  for (int page = 0; page < kCJKPages; ++page) {
    const int pageObject = static_cast<int>(bodies.size()) + 1;
    kids += std::to_string(pageObject) + " 0 R ";
    bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> "
                     "/Contents " + std::to_string(pageObject + 1) + " 0 R >>");
    const std::string content = CJKPageContent(page, entries);
    bodies.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  bodies[1] = "<< /Type /Pages /Count " + std::to_string(kCJKPages) + " /Kids [" + kids + "] >>";
  return test::BuildPdf(bodies, "/Root 1 0 R");
}

}  // namespace kw::bench
