// Decoding every string of a generated 200-page CJK file (font with the predefined CMap UniJIS-UCS2-H, not
// embedded, and a 10,000-entry ToUnicode map): the file is opened through the object store, the CMap and the
// ToUnicode map are made, each page's content is lexed and every code goes through GetCID (CID, then
// Unicode through Adobe-Japan1-UCS2) and the ToUnicode map. Beside it pdftotext extracts the same file.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "StoreTestUtil.h"
#include "Streams.h"
#include "kwvPDArray.h"
#include "kwvPDBaseDoc.h"
#include "kwvPDCMap.h"
#include "kwvPDDictionary.h"
#include "kwvPDLexer.h"
#include "kwvPDStream.h"

namespace kw {
namespace {

constexpr int kPages = 200;
constexpr int kLines = 40;
constexpr int kCodesPerLine = 40;
constexpr int kToUnicodeEntries = 10000;
constexpr std::uint32_t kFirstCode = 0x4E00;

std::string Hex4(std::uint32_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
  return text;
}

std::string ToUnicodeProgram() {
  std::string out =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n/CIDSystemInfo << /Registry (Adobe) "
      "/Ordering (UCS) /Supplement 0 >> def\n/CMapName /Adobe-Identity-UCS def /CMapType 2 def\n"
      "1 begincodespacerange <0000> <FFFF> endcodespacerange\n";
  for (int block = 0; block < kToUnicodeEntries / 100; ++block) {
    out += "100 beginbfchar\n";
    for (int i = 0; i < 100; ++i) {
      const std::uint32_t code = kFirstCode + static_cast<std::uint32_t>(block * 100 + i);
      out += "<" + Hex4(code) + "> <" + Hex4(code) + ">\n";
    }
    out += "endbfchar\n";
  }
  return out + "endcmap CMapName currentdict /CMap defineresource pop end end\n";
}

std::string PageContent(int page) {
  std::string out = "BT /F1 10 Tf\n";
  for (int line = 0; line < kLines; ++line) {
    out += "1 0 0 1 36 " + std::to_string(800 - line * 19) + " Tm <";
    for (int i = 0; i < kCodesPerLine; ++i)
      out += Hex4(kFirstCode + static_cast<std::uint32_t>((page * 997 + line * 131 + i * 7) % kToUnicodeEntries));
    out += "> Tj\n";
  }
  return out + "ET\n";
}

// Objects: 1 catalog, 2 pages, 3 font, 4 CID font, 5 ToUnicode, 6 descriptor, then a page and its content
// per page.
std::string BuildFile() {
  std::vector<std::string> bodies = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "",
      "<< /Type /Font /Subtype /Type0 /BaseFont /KozMinPr6N-Regular /Encoding /UniJIS-UCS2-H "
      "/DescendantFonts [4 0 R] /ToUnicode 5 0 R >>",
      "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /KozMinPr6N-Regular /CIDSystemInfo << /Registry (Adobe) "
      "/Ordering (Japan1) /Supplement 6 >> /FontDescriptor 6 0 R /DW 1000 >>",
      "",
      "<< /Type /FontDescriptor /FontName /KozMinPr6N-Regular /Flags 4 /FontBBox [0 -120 1000 880] /ItalicAngle 0 "
      "/Ascent 880 /Descent -120 /CapHeight 740 /StemV 80 >>"};
  const std::string toUnicode = ToUnicodeProgram();
  bodies[4] = "<< /Length " + std::to_string(toUnicode.size()) + " >>\nstream\n" + toUnicode + "\nendstream";
  std::string kids;
  for (int page = 0; page < kPages; ++page) {
    const int pageObject = static_cast<int>(bodies.size()) + 1;
    kids += std::to_string(pageObject) + " 0 R ";
    bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> "
                     "/Contents " + std::to_string(pageObject + 1) + " 0 R >>");
    const std::string content = PageContent(page);
    bodies.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  bodies[1] = "<< /Type /Pages /Count " + std::to_string(kPages) + " /Kids [" + kids + "] >>";

  return test::BuildPdf(bodies, "/Root 1 0 R");
}

const std::string& BenchFile() {
  static const std::string path = [] {
    const std::string file =
        (std::filesystem::temp_directory_path() / ("kw_cmap_bench_" + std::to_string(::getpid()) + ".pdf")).string();
    const std::string bytes = BuildFile();
    WriteFileBytes(file, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    std::atexit([] { std::filesystem::remove(BenchFile()); });
    return file;
  }();
  return path;
}

TkwPDDictionary* AsDict(TkwPDBaseObject* object) {
  return object != nullptr && object->IsDict() ? static_cast<TkwPDDictionary*>(object) : nullptr;
}

// Unicode of every shown code, through the CMap's companion and through the ToUnicode map.
std::size_t DecodeFile(const TkwPDCMap& cMap, const TkwPDCMapParser& toUnicode, TkwPDBaseDoc& doc) {
  std::size_t codes = 0;
  TkwPDDictionary* pages = AsDict(doc.GetDocRoot()->LookUp("Pages"));
  auto* kids = static_cast<TkwPDArray*>(pages->LookUp("Kids"));
  std::u16string str;
  for (int k = 0; k < kids->GetLength(); ++k) {
    auto* content = static_cast<TkwPDStream*>(AsDict(kids->Get(k))->LookUp("Contents"));
    content->Reset();
    TkwPDLexer lexer(content->GetStream(), false);
    TkwPDToken token;
    for (lexer.NextToken(token); token.Kind != TkwPDTokenKind::tkEOF; lexer.NextToken(token)) {
      if (token.Kind != TkwPDTokenKind::tkHexString) continue;
      str.clear();
      for (std::size_t i = 0; i + 1 < token.Text.size(); i += 2)
        str.push_back(static_cast<char16_t>(std::stoi(std::string(token.Text.substr(i, 2)), nullptr, 16)));
      for (int index = 1, processed = 0; index <= static_cast<int>(str.size()); index += processed) {
        const std::uint16_t unicode = cMap.GetCID(str, index, processed, false);
        const std::uint32_t code = static_cast<std::uint32_t>(str[index - 1]) << 8 | str[index];
        benchmark::DoNotOptimize(unicode + toUnicode.MapCode(code));
        ++codes;
      }
    }
  }
  return codes;
}

void BM_CMapDecodeFile(benchmark::State& state) {
  std::size_t codes = 0;
  for (auto _ : state) {
    TkwPDBaseDoc doc;
    doc.LoadDocument(BenchFile(), "");
    TkwPDDictionary* font = AsDict(doc.GetObject(3));
    auto* toUnicodeStream = static_cast<TkwPDStream*>(font->LookUp("ToUnicode"));
    toUnicodeStream->Reset();
    MemoryStream program;
    TBytes chunk;
    while (const std::size_t got = toUnicodeStream->Read(chunk, 65536)) program.Write(chunk.data(), got);
    program.SetPosition(0);
    const TkwPDCMapParser toUnicode(program);
    const auto cMap = TkwPDCMap::MakeCMap("Adobe-Japan1-UCS2", "UniJIS-UCS2-H", TkwPDCMap::DefaultCMapPath());
    if (!cMap || !cMap->GetUCSParser()) {
      state.SkipWithError("no predefined CMaps (package poppler-data)");
      return;
    }
    codes = DecodeFile(*cMap, toUnicode, doc);
  }
  state.counters["codes"] = static_cast<double>(codes);
}
BENCHMARK(BM_CMapDecodeFile)->Unit(benchmark::kMillisecond);

// Only the lookups: every code of the file through GetCID and the ToUnicode map, both made once.
void BM_CMapLookups(benchmark::State& state) {
  const auto cMap = TkwPDCMap::MakeCMap("Adobe-Japan1-UCS2", "UniJIS-UCS2-H", TkwPDCMap::DefaultCMapPath());
  if (!cMap) {
    state.SkipWithError("no predefined CMaps (package poppler-data)");
    return;
  }
  const std::string program = ToUnicodeProgram();
  MemoryStream programStream(std::span(reinterpret_cast<const std::uint8_t*>(program.data()), program.size()));
  const TkwPDCMapParser toUnicode(programStream);
  std::u16string str;
  for (int i = 0; i < kToUnicodeEntries; ++i) {
    const std::uint32_t code = kFirstCode + static_cast<std::uint32_t>(i * 7 % kToUnicodeEntries);
    str.push_back(static_cast<char16_t>(code >> 8));
    str.push_back(static_cast<char16_t>(code & 0xFF));
  }
  for (auto _ : state)
    for (int index = 1, processed = 0; index <= static_cast<int>(str.size()); index += processed) {
      const std::uint16_t unicode = cMap->GetCID(str, index, processed, false);
      benchmark::DoNotOptimize(unicode + toUnicode.MapCode(static_cast<std::uint32_t>(str[index - 1]) << 8 | str[index]));
    }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kToUnicodeEntries);
}
BENCHMARK(BM_CMapLookups);

void BM_Pdftotext(benchmark::State& state) {
  const std::string command = "pdftotext -q '" + BenchFile() + "' /dev/null";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("pdftotext failed or is missing (package poppler-utils)");
      return;
    }
}
BENCHMARK(BM_Pdftotext)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kw
