// kw_to_pdf on documents of every registered type: the written files pass the reference tools with the
// source's page count and page sizes, and their content streams are sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "documents/DocumentTestUtil.h"
#include "export/pdf/PDFContentCheck.h"
#include "kwvBuiltins.h"
#include "kwvDocumentFramework.h"

namespace kw {
namespace {

using writer::pdftest::CheckPageContents;
using writer::pdftest::HaveTool;
using writer::pdftest::RunTool;
using writer::pdftest::TTempDir;
using writer::pdftest::TWrittenPDF;

namespace fs = std::filesystem;

// Width and height in points of each page of the source, as its document type reports them.
std::vector<std::pair<double, double>> SourcePageSizes(const std::string& file) {
  RegisterBuiltins();
  const UnicodeString name = UTF8ToUnicode(file);
  const TkwDocumentClass* documentClass = BrevoFramework().LookupDocument(name);
  if (documentClass == nullptr || documentClass->Create == nullptr) return {};
  const std::unique_ptr<TkwBaseDocument> document = documentClass->Create();
  document->LoadFromFile(name, u"");
  document->SetMeasurementUnit(TkwMeasurementUnit::muPoints);
  std::vector<std::pair<double, double>> sizes;
  for (int i = 1; i <= document->GetPageCount(); ++i) {
    const TkwPageSize size = document->GetPage(i)->GetPageSize();
    sizes.emplace_back(size.Width, size.Height);
  }
  return sizes;
}

// The "Page N size: W x H pts" lines of pdfinfo.
std::vector<std::pair<double, double>> InfoPageSizes(const std::string& info) {
  static const std::regex line(R"(Page +\d+ size: +([0-9.]+) x ([0-9.]+) pts)");
  std::vector<std::pair<double, double>> sizes;
  for (std::sregex_iterator it(info.begin(), info.end(), line), end; it != end; ++it)
    sizes.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
  return sizes;
}

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

class KwToPDFTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"qpdf", "pdfinfo", "mutool", "pdftoppm"}) {
      if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed; scripts/setup.sh installs it";
    }
    ASSERT_FALSE(FDir.Path().empty());
  }

  // Converts the pages of source named by range and checks the file against the expected page sizes.
  void Check(const std::string& source, const std::string& range,
             const std::vector<std::pair<double, double>>& expected) {
    SCOPED_TRACE(source + " [" + range + "]");
    const fs::path out = FDir.Path() / "out.pdf";
    fs::remove(out);
    int status = 0;
    const std::string said = RunTool(std::string(KW_TO_PDF_TOOL) + " " + Quoted(source) + " " + Quoted(out) +
                                         " '" + range + "'",
                                     status);
    ASSERT_EQ(status, 0) << said;
    const std::string check = RunTool("qpdf --check " + Quoted(out), status);
    EXPECT_EQ(status, 0) << check;
    EXPECT_EQ(check.find("WARNING"), std::string::npos) << check;
    const std::string info =
        RunTool("pdfinfo -f 1 -l " + std::to_string(expected.size()) + " " + Quoted(out), status);
    EXPECT_EQ(status, 0) << info;
    EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +" + std::to_string(expected.size()) + "\n"))) << info;
    const auto sizes = InfoPageSizes(info);
    ASSERT_EQ(sizes.size(), expected.size()) << info;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      // Pages are drawn at whole pixels of 0.75 points.
      EXPECT_NEAR(sizes[i].first, expected[i].first, 0.75) << "page " << i + 1;
      EXPECT_NEAR(sizes[i].second, expected[i].second, 0.75) << "page " << i + 1;
    }
    const std::string mutool = RunTool("mutool info " + Quoted(out), status);
    EXPECT_EQ(status, 0) << mutool;
    EXPECT_NE(mutool.find("Pages: " + std::to_string(expected.size())), std::string::npos) << mutool;
    const std::string rendered =
        RunTool("pdftoppm -r 10 -f 1 -l 1 -png " + Quoted(out) + " " + Quoted(FDir.Path() / "p"), status);
    EXPECT_EQ(status, 0) << rendered;
    EXPECT_TRUE(rendered.empty()) << rendered;
    std::ifstream in(out, std::ios::binary);
    const writer::pdftest::TContentReport report =
        CheckPageContents(TWrittenPDF(std::string(std::istreambuf_iterator<char>(in), {})));
    EXPECT_TRUE(report.Ok()) << report.Text();
  }

  TTempDir FDir;
};

TEST_F(KwToPDFTest, TestDataOfSeveralTypes) {
  const std::string data = KW_TEST_DATA_DIR;
  for (const char* name : {"documents/frames3_le.tif", "flow/field_dates.txt", "pdf/viewer/colour_pages.pdf",
                           "readers/drawings_textbox.rtf", "readers/drawings_textbox.doc"}) {
    const std::string file = data + "/" + name;
    const auto sizes = SourcePageSizes(file);
    ASSERT_FALSE(sizes.empty()) << name;
    Check(file, "", sizes);
  }
}

TEST_F(KwToPDFTest, Ranges) {
  const std::string file = std::string(KW_TEST_DATA_DIR) + "/documents/frames3_le.tif";
  const auto sizes = SourcePageSizes(file);
  ASSERT_EQ(sizes.size(), 3u);
  Check(file, "2,2", {sizes[1], sizes[1]});
  Check(file, "3,1", {sizes[2], sizes[0]});
  // A reversed range is no range: nothing is written.
  const fs::path out = FDir.Path() / "reversed.pdf";
  int status = 0;
  const std::string said = RunTool(std::string(KW_TO_PDF_TOOL) + " " + Quoted(file) + " " + Quoted(out) + " 3-1", status);
  EXPECT_EQ(status, 2) << said;
  EXPECT_NE(said.find("Invalid page range"), std::string::npos) << said;
  EXPECT_FALSE(fs::exists(out));
}

// An encrypted source opened without its password is reported as such, not as a document without pages.
TEST_F(KwToPDFTest, EncryptedSourceWithoutPassword) {
  const std::string file = std::string(KW_TEST_DATA_DIR) + "/pdf/crypt/rc4_128.pdf";
  for (const char* tool : {KW_TO_PDF_TOOL, KW_CONVERT_TOOL}) {
    SCOPED_TRACE(tool);
    const fs::path out = FDir.Path() / "encrypted.txt";
    int status = 0;
    const std::string said = RunTool(std::string(tool) + " " + Quoted(file) + " " + Quoted(out), status);
    EXPECT_EQ(status, 2) << said;
    EXPECT_NE(said.find("Encrypted PDF: Password required"), std::string::npos) << said;
    EXPECT_EQ(said.find("no page"), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(out));
  }
}

// A link to the tool's own standard output, as /dev/stdout is, is written through: the output comes out of
// the tool's pipe and the link stays. So is the standard output named without an extension, from a PDF
// source too: no extension is added to a pipe's name.
TEST_F(KwToPDFTest, LinkToStandardOutput) {
  const std::string rtf = std::string(KW_TEST_DATA_DIR) + "/readers/drawings_textbox.rtf";
  const std::string pdf = std::string(KW_TEST_DATA_DIR) + "/pdf/viewer/colour_pages.pdf";
  struct TCase {
    const char* Tool;
    const std::string& Source;
    const char* Name;  // of a link to the standard output; nullptr: the standard output's own name
    const char* Head;
  };
  const TCase cases[] = {{KW_TO_PDF_TOOL, rtf, "stdout.pdf", "%PDF-"},
                         {KW_CONVERT_TOOL, rtf, "stdout.txt", "Page 1"},
                         {KW_CONVERT_TOOL, rtf, "stdout.rtf", "{\\rtf1"},
                         {KW_TO_PDF_TOOL, rtf, "out", "%PDF-"},
                         {KW_TO_PDF_TOOL, pdf, nullptr, "%PDF-"},
                         {KW_CONVERT_TOOL, pdf, nullptr, "Page 1"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Tool) + " " + c.Source + " " + (c.Name != nullptr ? c.Name : "/proc/self/fd/1"));
    const fs::path link = c.Name != nullptr ? FDir.Path() / c.Name : fs::path("/proc/self/fd/1");
    if (c.Name != nullptr) fs::create_symlink("/proc/self/fd/1", link);
    int status = 0;
    const std::string said =
        RunTool(std::string(c.Tool) + " " + Quoted(c.Source) + " " + Quoted(link) + " | cat", status);
    EXPECT_EQ(status, 0) << said;
    EXPECT_EQ(said.rfind(c.Head, 0), 0u) << said.substr(0, 200);
    if (c.Name != nullptr) {
      EXPECT_TRUE(fs::is_symlink(link));
    }
  }
  EXPECT_FALSE(fs::exists(FDir.Path() / "out.pdf"));
}

TEST_F(KwToPDFTest, CorpusDocuments) {
  const fs::path corpus = KW_CORPUS_DIR;
  if (!fs::is_directory(corpus)) GTEST_SKIP() << "the shared corpus (" << corpus << ") is absent";
  std::vector<fs::path> files;
  for (const char* name : {"wmf/santa.wmf", "pdf/labelled_pages.pdf", "pdf/mixedfonts.pdf", "pdf/rotated.pdf",
                           "docx/sample.docx", "docx/heading123.docx", "rtf/simple1.rtf", "rtf/colors.rtf",
                           "doc/simple.doc", "doc/page-break.doc"}) {
    files.push_back(corpus / name);
  }
  for (const auto& entry : fs::directory_iterator(corpus / "emf")) files.push_back(entry.path());
  for (const fs::path& file : files) {
    if (!fs::exists(file)) {
      ADD_FAILURE() << file << " is missing from the corpus";
      continue;
    }
    const auto sizes = SourcePageSizes(file.string());
    ASSERT_FALSE(sizes.empty()) << file;
    Check(file.string(), "", sizes);
  }
}

// A Word text box's frame, one unit (0.75 pt) wide, is written as wide as the page drawing shows it, never
// as a hairline: the written first page of test-fields.doc drawn at 96 dpi has as many dark pixels as the
// library's own drawing of the source, within 5%.
TEST_F(KwToPDFTest, WordTextBoxFramesKeepTheirWidth) {
  const fs::path source = fs::path(KW_CORPUS_DIR) / "doc" / "test-fields.doc";
  if (!fs::exists(source)) GTEST_SKIP() << source << " is absent (the shared corpus)";
  const fs::path out = FDir.Path() / "fields.pdf";
  int status = 0;
  const std::string said = RunTool(std::string(KW_TO_PDF_TOOL) + " " + Quoted(source) + " " + Quoted(out) + " 1", status);
  ASSERT_EQ(status, 0) << said;
  const std::string pgm = RunTool("pdftoppm -r 96 -gray -singlefile -f 1 -l 1 " + Quoted(out), status);
  ASSERT_EQ(status, 0);
  // "P5\n<width> <height>\n255\n" and the pixels.
  int width = 0, height = 0;
  ASSERT_EQ(std::sscanf(pgm.c_str(), "P5 %d %d", &width, &height), 2);
  std::size_t at = 0;
  for (int lines = 0; lines < 3 && at != std::string::npos; ++lines) at = pgm.find('\n', at == 0 ? 0 : at + 1);
  ASSERT_NE(at, std::string::npos);
  const auto written = std::count_if(pgm.begin() + static_cast<std::ptrdiff_t>(at + 1), pgm.end(),
                                     [](char p) { return std::uint8_t(p) < 128; });
  const std::unique_ptr<TkwBaseDocument> document = test::OpenDocument(source.string());
  ASSERT_NE(document, nullptr);
  const Bitmap own = test::DrawPage(document->GetPage(1), width, height, 0);
  long dark = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const Argb p = own.GetPixel(x, y);
      dark += RedOf(p) + GreenOf(p) + BlueOf(p) < 3 * 128;
    }
  EXPECT_NEAR(double(written), double(dark), 0.05 * double(dark));
}

// Marked pixels (some channel below 200 of 255: ink, and tints such as a pale yellow) of a page: pdftoppm's
// drawing of page 1 of a written file at 96 dpi, or the library's own drawing of the source's first page at
// the same size.
struct TDarkPixels {
  int Width = 0, Height = 0;
  std::vector<bool> Dark;
  bool At(int x, int y) const { return x >= 0 && y >= 0 && x < Width && y < Height && Dark[std::size_t(y) * Width + x]; }
};

bool Marked(int r, int g, int b) { return std::min({r, g, b}) < 200; }

TDarkPixels WrittenDarkPixels(const fs::path& pdf) {
  TDarkPixels result;
  int status = 0;
  const std::string ppm = RunTool("pdftoppm -r 96 -singlefile -f 1 -l 1 " + Quoted(pdf), status);
  if (status != 0 || std::sscanf(ppm.c_str(), "P6 %d %d", &result.Width, &result.Height) != 2) return {};
  std::size_t at = 0;
  for (int lines = 0; lines < 3 && at != std::string::npos; ++lines) at = ppm.find('\n', at == 0 ? 0 : at + 1);
  const std::size_t count = std::size_t(result.Width) * result.Height;
  if (at == std::string::npos || ppm.size() - at - 1 < 3 * count) return {};
  for (std::size_t i = 0; i < count; ++i) {
    const auto channel = [&](int k) { return int(std::uint8_t(ppm[at + 1 + 3 * i + k])); };
    result.Dark.push_back(Marked(channel(0), channel(1), channel(2)));
  }
  return result;
}

TDarkPixels DrawnDarkPixels(const fs::path& source, int width, int height) {
  TDarkPixels result;
  const std::unique_ptr<TkwBaseDocument> document = test::OpenDocument(source.string());
  if (document == nullptr) return result;
  const Bitmap own = test::DrawPage(document->GetPage(1), width, height, 0);
  result.Width = width;
  result.Height = height;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const Argb p = own.GetPixel(x, y);
      result.Dark.push_back(Marked(RedOf(p), GreenOf(p), BlueOf(p)));
    }
  return result;
}

// The share of a's marked pixels that b has marked too, within a pixel each way.
double SharedDarkness(const TDarkPixels& a, const TDarkPixels& b) {
  long dark = 0, shared = 0;
  for (int y = 0; y < a.Height; ++y)
    for (int x = 0; x < a.Width; ++x) {
      if (!a.At(x, y)) continue;
      ++dark;
      bool found = false;
      for (int dy = -1; dy <= 1 && !found; ++dy)
        for (int dx = -1; dx <= 1 && !found; ++dx) found = b.At(x + dx, y + dy);
      shared += found;
    }
  return dark == 0 ? 1.0 : double(shared) / double(dark);
}

// The share of blocks of 16 by 16 pixels, of those a or b marks at all, where the two mark shares that
// differ by at most a third: fills in their places whatever the fineness of their hatch lines.
double SharedBlocks(const TDarkPixels& a, const TDarkPixels& b) {
  constexpr int kBlock = 16;
  long blocks = 0, alike = 0;
  for (int top = 0; top < a.Height; top += kBlock)
    for (int left = 0; left < a.Width; left += kBlock) {
      int inA = 0, inB = 0, all = 0;
      for (int y = top; y < std::min(top + kBlock, a.Height); ++y)
        for (int x = left; x < std::min(left + kBlock, a.Width); ++x) {
          ++all;
          inA += a.At(x, y);
          inB += b.At(x, y);
        }
      if (inA == 0 && inB == 0) continue;
      ++blocks;
      alike += std::abs(inA - inB) * 3 <= all;
    }
  return blocks == 0 ? 1.0 : double(alike) / double(blocks);
}

// The written page shows what the library draws: right-to-left words where the drawing has them, each in
// its place and none over another (pixel by pixel), and shapes filled with hatches, over their background
// where it is opaque (block by block: the written hatch is finer).
TEST_F(KwToPDFTest, WrittenPagesLookLikeTheirDrawing) {
  struct TCase {
    const char* Name;
    bool ByPixel;
  };
  for (const TCase& c : {TCase{"word/mends/right_to_left.docx", true}, TCase{"word/hatched_picture.rtf", false}}) {
    SCOPED_TRACE(c.Name);
    const fs::path source = fs::path(KW_TEST_DATA_DIR) / c.Name;
    const fs::path out = FDir.Path() / "page.pdf";
    int status = 0;
    const std::string said =
        RunTool(std::string(KW_TO_PDF_TOOL) + " " + Quoted(source) + " " + Quoted(out) + " 1", status);
    ASSERT_EQ(status, 0) << said;
    const TDarkPixels written = WrittenDarkPixels(out);
    ASSERT_GT(written.Width, 0);
    const TDarkPixels drawn = DrawnDarkPixels(source, written.Width, written.Height);
    ASSERT_EQ(drawn.Width, written.Width);
    if (c.ByPixel) {
      EXPECT_GE(SharedDarkness(drawn, written), 0.98);
      EXPECT_GE(SharedDarkness(written, drawn), 0.98);
    } else {
      EXPECT_GE(SharedBlocks(drawn, written), 0.95);
    }
  }
}

}  // namespace
}  // namespace kw
