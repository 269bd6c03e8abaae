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

#include "CJKBenchFile.h"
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

constexpr int kToUnicodeEntries = 10000;
constexpr std::uint32_t kFirstCode = bench::kCJKFirstCode;

const std::string& BenchFile() {
  static const std::string path = [] {
    const std::string file =
        (std::filesystem::temp_directory_path() / ("kw_cmap_bench_" + std::to_string(::getpid()) + ".pdf")).string();
    const std::string bytes = bench::CJKFileBytes(kToUnicodeEntries, "");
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
  const std::string program = bench::CJKToUnicodeProgram(kToUnicodeEntries);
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
