// Showing all text of a document glyph by glyph on a device that does nothing with the glyphs (it asks for
// DrawChar calls and decoded composite fonts), beside pdftotext on the same file in the same run (as a
// process; its startup share is measured on a one-page empty file). Two files: tracemonkey.pdf of the
// corpus and a generated 200-page CJK file (font not embedded, predefined CMap UniJIS-UCS2-H, a 5,000-entry
// /W array and a 5,000-entry ToUnicode map).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "StoreTestUtil.h"
#include "Streams.h"
#include "kwvPDExportDevice.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDPage.h"

namespace kw {
namespace {

constexpr int kPages = 200;
constexpr int kLines = 40;
constexpr int kCodesPerLine = 40;
constexpr int kEntries = 5000;
constexpr std::uint32_t kFirstCode = 0x4E00;

// Counts the glyphs it is handed.
class TGlyphSink : public TkwPDExportDevice {
 public:
  TGlyphSink() {
    FUseDrawChar = true;
    FCIDToGIDNeeded = true;
  }
  void DrawChar(TkwPDState&, double, double, double dx, double, std::uint16_t code, const AnsiString&) override {
    ++Glyphs;
    benchmark::DoNotOptimize(dx + code);
  }
  std::size_t Glyphs = 0;
};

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
  for (int block = 0; block < kEntries / 100; ++block) {
    out += "100 beginbfchar\n";
    for (int i = 0; i < 100; ++i) {
      const std::uint32_t code = kFirstCode + static_cast<std::uint32_t>(block * 100 + i);
      out += "<" + Hex4(code) + "> <" + Hex4(code) + ">\n";
    }
    out += "endbfchar\n";
  }
  return out + "endcmap CMapName currentdict /CMap defineresource pop end end\n";
}

// 5,000 single-CID entries over the CIDs the text reaches and beyond.
std::string Widths() {
  std::string out = "[";
  for (int i = 0; i < kEntries; ++i) out += std::to_string(600 + 3 * i) + " [" + std::to_string(900 + i % 100) + "] ";
  return out + "]";
}

std::string PageContent(int page) {
  std::string out = "BT /F1 10 Tf 0.5 Tc\n";
  for (int line = 0; line < kLines; ++line) {
    out += "1 0 0 1 36 " + std::to_string(800 - line * 19) + " Tm <";
    for (int i = 0; i < kCodesPerLine; ++i)
      out += Hex4(kFirstCode + static_cast<std::uint32_t>((page * 997 + line * 131 + i * 7) % kEntries));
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
      "/Ordering (Japan1) /Supplement 6 >> /FontDescriptor 6 0 R /DW 1000 /W " + Widths() + " >>",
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

std::string WriteTemp(const char* stem, const std::string& bytes) {
  const std::string file =
      (std::filesystem::temp_directory_path() / (std::string(stem) + std::to_string(::getpid()) + ".pdf")).string();
  WriteFileBytes(file, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  return file;
}

const std::string& CJKFile() {
  static const std::string path = [] {
    const std::string file = WriteTemp("kw_text_bench_", BuildFile());
    std::atexit([] { std::filesystem::remove(CJKFile()); });
    return file;
  }();
  return path;
}

const std::string& EmptyFile() {
  static const std::string path = [] {
    const std::string file = WriteTemp(
        "kw_text_bench_empty_",
        test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"},
                       "/Root 1 0 R"));
    std::atexit([] { std::filesystem::remove(EmptyFile()); });
    return file;
  }();
  return path;
}

const std::string& FileOf(int kind) {
  static const std::string tracemonkey = std::string(KW_CORPUS_DIR) + "/pdf/tracemonkey.pdf";
  return kind == 0 ? tracemonkey : CJKFile();
}

void BM_ShowAllText(benchmark::State& state) {
  const std::string& file = FileOf(static_cast<int>(state.range(0)));
  if (!std::filesystem::exists(file)) return state.SkipWithError("no corpus");
  std::size_t glyphs = 0;
  for (auto _ : state) {
    TkwPDFDocumentHandler doc;
    doc.LoadDocument(file);
    TGlyphSink device;
    for (int page = 1; page <= doc.GetPageCount(); ++page)
      doc.GetPage(page)->Display(device, 72, 72, 0, false, false, false, false);
    glyphs = device.Glyphs;
  }
  state.counters["glyphs"] = static_cast<double>(glyphs);
}

void BM_Pdftotext(benchmark::State& state) {
  const std::string& file = FileOf(static_cast<int>(state.range(0)));
  if (!std::filesystem::exists(file)) return state.SkipWithError("no corpus");
  const std::string command = "pdftotext '" + file + "' /dev/null >/dev/null 2>&1";
  for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
}

void BM_PdftotextStartupOnly(benchmark::State& state) {
  const std::string command = "pdftotext '" + EmptyFile() + "' /dev/null >/dev/null 2>&1";
  for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
}

// Argument: 0 tracemonkey.pdf, 1 the generated CJK file.
BENCHMARK(BM_ShowAllText)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pdftotext)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_PdftotextStartupOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
}  // namespace kw
