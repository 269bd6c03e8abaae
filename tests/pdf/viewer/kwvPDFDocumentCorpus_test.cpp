// The PDF document type over real files, checked against pdfinfo and mutool.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CorpusTestUtil.h"
#include "Exceptions.h"
#include "ImageCodecs.h"
#include "PngCodec.h"
#include "Streams.h"
#include "documents/DocumentTestUtil.h"
#include "kwvPDFDocument.h"

namespace kw {
namespace {

using test::DrawPage;
using test::RunTool;

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// What pdfinfo says of a file: the page count, and per page the crop box's size and the rotation.
struct TPdfInfo {
  int Pages = -1;
  std::map<int, std::pair<double, double>> CropBox;
  std::map<int, int> Rotation;
};

TPdfInfo ReadPdfInfo(const std::string& file) {
  TPdfInfo info;
  std::istringstream lines(RunTool("pdfinfo -f 1 -l 100000 -box " + Quoted(file) + " 2>/dev/null"));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (word == "Pages:") {
      in >> info.Pages;
    } else if (word == "Page") {
      int number = 0;
      std::string key;
      in >> number >> key;
      if (key == "CropBox:") {
        double x0, y0, x1, y1;
        in >> x0 >> y0 >> x1 >> y1;
        info.CropBox[number] = {std::fabs(x1 - x0), std::fabs(y1 - y0)};
      } else if (key == "rot:") {
        in >> info.Rotation[number];
      }
    }
  }
  return info;
}

std::vector<std::string> CorpusPdfs() {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(test::CorpusFile("pdf")))
    if (entry.path().extension() == ".pdf") files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

bool HaveTool(const std::string& name) { return std::system(("command -v " + name + " >/dev/null").c_str()) == 0; }

// Every file opens or raises the facade's error; every page of those that open draws, and count and sizes
// agree with pdfinfo.
TEST(TkwvPDFDocumentCorpusTest, EveryFileOpensAndEveryPageDraws) {
  KW_SKIP_WITHOUT_CORPUS();
  if (!HaveTool("pdfinfo")) {
    GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
  }
  int opened = 0;
  for (const std::string& file : CorpusPdfs()) {
    SCOPED_TRACE(file);
    TkwvPDFDocument document;
    try {
      document.LoadFromFile(UTF8ToUnicode(file), u"");
    } catch (const Exception&) {
      continue;
    }
    if (!document.GetIsLoaded()) continue;
    ++opened;
    const TPdfInfo info = ReadPdfInfo(file);
    // pdfinfo pads a page tree whose kids are not pages with empty pages that have no boxes; the count is
    // compared where every page is real.
    if (info.Pages >= 0 && int(info.CropBox.size()) == info.Pages) {
      EXPECT_EQ(document.GetPageCount(), info.Pages);
    }
    document.SetMeasurementUnit(TkwMeasurementUnit::muPoints);
    for (int n = 1; n <= document.GetPageCount(); ++n) {
      SCOPED_TRACE(n);
      TkwPage* page = document.GetPage(n);
      ASSERT_NE(page, nullptr);
      const TkwPageSize size = page->GetPageSize();
      if (const auto box = info.CropBox.find(n); box != info.CropBox.end()) {
        const auto rotation = info.Rotation.find(n);
        const bool turned = rotation != info.Rotation.end() && rotation->second % 180 != 0;
        EXPECT_NEAR(size.Width, turned ? box->second.second : box->second.first, 0.01);
        EXPECT_NEAR(size.Height, turned ? box->second.first : box->second.second, 0.01);
      }
      // Small: the recording is what is checked here, not the pixels.
      const double scale = 100 / std::max({size.Width, size.Height, 1.0});
      EXPECT_NO_THROW(DrawPage(page, std::max(1, int(size.Width * scale)), std::max(1, int(size.Height * scale)), 0));
    }
  }
  EXPECT_GT(opened, 0);
}

// The pixels of two PNG files of one size that differ by more than compare's fuzz of 25 %.
long DifferingPixels(const std::string& a, const std::string& b) {
  return std::atol(RunTool("compare -metric AE -fuzz 25% " + Quoted(a) + " " + Quoted(b) + " null: 2>&1").c_str());
}

// Pages drawn turned by the viewer match mutool's drawing turned the same way, by the rule of
// scripts/compare_renders.sh: at most 0.5 % of the pixels differ by more than compare's fuzz of 25 %.
TEST(TkwvPDFDocumentCorpusTest, TurnedPagesMatchMutool) {
  if (!HaveTool("mutool") || !HaveTool("compare")) {
    GTEST_SKIP() << "mutool (mupdf-tools) or compare (imagemagick) is not installed";
  }
  std::vector<std::string> files{std::string(KW_TEST_DATA_DIR) + "/pdf/viewer/quadrants.pdf",
                                 std::string(KW_TEST_DATA_DIR) + "/pdf/viewer/quadrants-rotate-90.pdf"};
  if (test::HaveCorpus()) files.push_back(test::CorpusFile("pdf/rotation.pdf"));
  const std::string stem = testing::TempDir() + "kw_pdf_viewer_" + std::to_string(::getpid());
  const std::string png = stem + "_mutool.png";
  const std::string ours = stem + "_ours.png";
  for (const std::string& file : files) {
    TkwvPDFDocument document;
    document.LoadFromFile(UTF8ToUnicode(file), u"");
    for (int n = 1; n <= document.GetPageCount(); ++n) {
      for (const int rotation : {0, 90, 180}) {
        SCOPED_TRACE(file + " page " + std::to_string(n) + " at " + std::to_string(rotation));
        std::filesystem::remove(png);
        RunTool("mutool draw -q -r 96 -R " + std::to_string(rotation) + " -o " + Quoted(png) + " " + Quoted(file) +
                " " + std::to_string(n) + " 2>/dev/null");
        ASSERT_TRUE(std::filesystem::exists(png));
        const Bitmap expected = DecodeImage(ReadFileBytes(png));
        const Bitmap drawn = DrawPage(document.GetPage(n), expected.GetWidth(), expected.GetHeight(), rotation);
        {
          FileStream out(ours, FileMode::Create);
          EncodePng(drawn, out);
        }
        EXPECT_LE(DifferingPixels(ours, png), std::lround(0.005 * expected.GetWidth() * expected.GetHeight()));
      }
    }
  }
  std::filesystem::remove(png);
  std::filesystem::remove(ours);
}

}  // namespace
}  // namespace kw
