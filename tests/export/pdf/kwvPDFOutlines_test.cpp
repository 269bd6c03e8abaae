/*
 * Builds PDFs with outline entries and page thumbnails through TExtrasEngine and checks what ends
 * up in the saved file. Each test fills the engine between BeginDoc and FinishTo, then reads the
 * result in two ways: TWrittenPDF follows object references such as /First and /Next, while qpdf,
 * with Python picking values out of its JSON, gives an independent view. The outline tests are
 * skipped without those tools; the thumbnail test then leaves out just its qpdf part.
 */
#include <gtest/gtest.h>

#include <string>

#include "Bitmap.h"
#include "export/pdf/PDFContentCheck.h"
#include "export/pdf/PDFExtrasEngine.h"

namespace kw::writer {
namespace {

namespace fs = std::filesystem;
using pdftest::HaveTool;
using pdftest::RunTool;
using pdftest::TExtrasEngine;
using pdftest::TTempDir;
using pdftest::TWrittenPDF;

// qpdf's reading of the outline tree, one line per entry in reading order: depth, title, target page (0
// for none), and the URI of an action.
std::string OutlineListing(const fs::path& file) {
  // The script is passed to the shell inside double quotes, so it must keep to single quotes and
  // contain no dollar sign or backtick. The "or 0" turns a null target page into 0, as for an
  // entry that opens a link.
  const char* script =
      "import json,sys\n"
      "def walk(items, depth):\n"
      "  for o in items:\n"
      "    print(depth, o['title'], o.get('destpageposfrom1') or 0, sep='|')\n"
      "    walk(o['kids'], depth + 1)\n"
      "walk(json.load(sys.stdin)['outlines'], 0)\n";
  int status = 0;
  const std::string out = RunTool("qpdf --json --json-key=outlines '" + file.string() + "' | python3 -c \"" +
                                      std::string(script) + "\"",
                                  status);
  EXPECT_EQ(status, 0) << out;
  return out;
}

// Skips the seven characters of "/Count " and lets stoi stop at the first character that is not
// part of the number, so "/Count -1/First" gives -1. An object without the key gives 0, the same
// as an entry without children.
int CountValue(const std::string& object) {
  const std::size_t at = object.find("/Count ");
  return at == std::string::npos ? 0 : std::stoi(object.substr(at + 7));
}

Bitmap Plain(int width, int height, Argb colour) {
  Bitmap bitmap(width, height, PixelFormat::Rgb24);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) bitmap.SetPixel(x, y, colour);
  }
  return bitmap;
}

// Three levels with non-Latin and PDF-syntax characters in titles, a URL entry, and the counts: top-level
// entries open with the number of their children, deeper ones closed, the root counting what shows.
TEST(TkwPDFOutlinesTest, ThreeLevels) {
  if (!HaveTool("qpdf") || !HaveTool("python3")) GTEST_SKIP() << "qpdf or python3 not available";
  TTempDir dir;
  TExtrasEngine engine;
  engine.BeginDoc();
  engine.NewPage();
  engine.NewPage();
  // AddTOCItem takes the title, the index of the parent (-1 for the top level), the target page
  // and a position on it. It returns the new entry's index, counted from 0 over all levels, which
  // later calls use as parent.
  const int a = engine.AddTOCItem(u"A (one)", -1, 1, 0);
  const int b = engine.AddTOCItem(u"B \u00e9\u65e5\\", -1, 2, 100);
  const int b1 = engine.AddTOCItem(u"B1", b, 3, 200);
  const int b1a = engine.AddTOCItem(u"B1a \U0001F600", b1, 3, 300);
  const int b2 = engine.AddTOCItem(u"B2", b, 1, 0);
  const int c = engine.AddTOCItem(u"C link", -1, u"  https://example.org/x  ");
  // Three pages exist, the one from BeginDoc and two from NewPage, so page 4 is refused like the
  // unknown parent 99. Neither call may leave an entry behind, or the listing below would show it.
  EXPECT_EQ(engine.AddTOCItem(u"bad parent", 99, 1, 0), -1);
  EXPECT_EQ(engine.AddTOCItem(u"bad page", -1, 4, 0), -1);
  ASSERT_EQ(std::vector<int>({a, b, b1, b1a, b2, c}), std::vector<int>({0, 1, 2, 3, 4, 5}));
  const fs::path file = dir.Path() / "o.pdf";
  const TWrittenPDF pdf(engine.FinishTo(file));
  EXPECT_EQ(OutlineListing(file),
            "0|A (one)|1\n0|B \u00e9\u65e5\\|2\n1|B1|3\n2|B1a \U0001F600|3\n1|B2|1\n0|C link|0\n");

  const std::vector<int> root = pdf.References(1, "/Outlines");
  ASSERT_EQ(root.size(), 1u);
  EXPECT_EQ(CountValue(pdf.Object(root[0])), 5);  // A, B, C and B's two children
  // The root's /First is A and its /Next is B, so these two steps reach B without assuming object
  // numbers.
  const int first = pdf.References(root[0], "/First").at(0);
  const int bObj = pdf.References(first, "/Next").at(0);
  EXPECT_EQ(CountValue(pdf.Object(bObj)), 2);
  const int b1Obj = pdf.References(bObj, "/First").at(0);
  // A negative count marks a closed entry: B1 hides its one child. That is why B1a is missing from
  // the 5 counted at the root.
  EXPECT_EQ(CountValue(pdf.Object(b1Obj)), -1);
  const std::string cText = pdf.Object(pdf.References(root[0], "/Last").at(0));
  EXPECT_NE(cText.find("/S /URI"), std::string::npos);
  EXPECT_EQ(cText.find("/Dest"), std::string::npos);
  int status = 0;
  const std::string check = RunTool("qpdf --check '" + file.string() + "'", status);
  EXPECT_EQ(status, 0) << check;
}

// Ten thousand siblings and a chain two thousand deep are written without recursion and read back whole.
TEST(TkwPDFOutlinesTest, WideAndDeepTrees) {
  if (!HaveTool("qpdf") || !HaveTool("python3")) GTEST_SKIP() << "qpdf or python3 not available";
  TTempDir dir;
  TExtrasEngine engine;
  engine.BeginDoc();
  for (int i = 0; i < 10000; ++i) engine.AddTOCItem(u"Entry " + UTF8ToUnicode(std::to_string(i)), -1, 1, 10);
  int parent = -1;
  // Each entry becomes the parent of the next; the first has parent -1 and so joins the 10000
  // siblings as the last top-level entry.
  for (int i = 0; i < 2000; ++i) parent = engine.AddTOCItem(u"Level", parent, 1, 10);
  const fs::path file = dir.Path() / "w.pdf";
  const TWrittenPDF pdf(engine.FinishTo(file));
  const std::vector<int> root = pdf.References(1, "/Outlines");
  ASSERT_EQ(root.size(), 1u);
  // 10000 siblings, the head of the chain and its one visible child. That child is closed, so the
  // other 1998 levels do not count.
  EXPECT_EQ(CountValue(pdf.Object(root[0])), 10002);
  int depth = 0;
  // Starts at the child of the chain's head and goes down until an entry has no /First. The head
  // itself is not counted, which leaves 1999 of the 2000 levels.
  for (std::vector<int> kid = pdf.References(pdf.References(root[0], "/Last").at(0), "/First"); !kid.empty();
       kid = pdf.References(kid[0], "/First")) {
    ++depth;
  }
  EXPECT_EQ(depth, 1999);
  int status = 0;
  const std::string listing = RunTool("qpdf --json --json-key=outlines '" + file.string() +
                                          "' | python3 -c \"import json,sys; print(len(json.load(sys.stdin)['outlines']))\"",
                                      status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(listing, "10001\n");
}

// Pages showing the same image resource in the same format share one thumbnail object; another format or
// JPEG quality gets its own. Without compression the RGB thumbnail has no filter.
TEST(TkwPDFOutlinesTest, ThumbnailsShared) {
  for (const bool compressed : {true, false}) {
    SCOPED_TRACE(compressed);
    TTempDir dir;
    TExtrasEngine engine;
    engine.GetCompression().SetEnabled(compressed);
    engine.GetImageSettings().SetOutputImageFormat(TkwOutputImageFormat::ifBMP);
    engine.BeginDoc();
    for (int page = 2; page <= 4; ++page) engine.NewPage();
    const int red = engine.AddImageAsResource(TkwGraphic(Plain(8, 6, MakeArgb(255, 255, 0, 0))));
    // The format and quality in force at this call are the ones used. They change before FinishTo,
    // yet pages 1 and 2 must still come out as plain RGB.
    engine.AddThumbnailImage(red, 1);
    engine.AddThumbnailImage(red, 2);
    engine.GetImageSettings().SetOutputImageFormat(TkwOutputImageFormat::ifJPEG);
    engine.GetImageSettings().SetJPEGQuality(80);
    engine.AddThumbnailImage(red, 3);
    engine.GetImageSettings().SetJPEGQuality(40);
    engine.AddThumbnailImage(TkwGraphic(Plain(8, 6, MakeArgb(255, 255, 0, 0))), 4);
    engine.AddThumbnailImage(red, 9);  // no such page
    const fs::path file = dir.Path() / "t.pdf";
    const TWrittenPDF pdf(engine.FinishTo(file));
    const std::vector<int> pages = pdf.Pages();
    ASSERT_EQ(pages.size(), 4u);
    std::vector<int> thumbs;
    for (const int page : pages) thumbs.push_back(pdf.References(page, "/Thumb").at(0));
    EXPECT_EQ(thumbs[0], thumbs[1]);
    EXPECT_NE(thumbs[2], thumbs[0]);
    EXPECT_NE(thumbs[3], thumbs[2]);
    const std::string rgb = pdf.Object(thumbs[0]);
    EXPECT_NE(rgb.find("/Width 8/Height 6/ColorSpace /DeviceRGB /BitsPerComponent 8 "), std::string::npos);
    EXPECT_EQ(rgb.find("/Filter") != std::string::npos, compressed);
    const std::string pixels = pdf.StreamData(thumbs[0]);
    // StreamData gives the pixels with any compression undone, so both rounds expect 144 bytes: 8
    // by 6 pixels of 3 bytes.
    ASSERT_EQ(pixels.size(), 8u * 6 * 3);
    // The explicit length is needed because the zero bytes would otherwise end the string after
    // the first character.
    EXPECT_EQ(pixels.substr(0, 3), std::string("\xFF\x00\x00", 3));
    EXPECT_NE(pdf.Object(thumbs[2]).find("/DCTDecode"), std::string::npos);
    // Continues instead of skipping the test, so the checks above still run for both compression
    // settings on a machine without the tools.
    if (!HaveTool("qpdf") || !HaveTool("python3")) continue;
    int status = 0;
    const std::string out = RunTool("qpdf --check '" + file.string() + "'", status);
    EXPECT_EQ(status, 0) << out;
    // qpdf's own reading of each page's /Thumb.
    const std::string read = RunTool(
        "qpdf --json=2 --json-key=pages --json-key=qpdf '" + file.string() +
            "' | python3 -c \"import json,sys; d=json.load(sys.stdin); o=d['qpdf'][1]\n"
            "print(' '.join(o['obj:' + p['object']]['value']['/Thumb'] for p in d['pages']))\"",
        status);
    EXPECT_EQ(status, 0) << read;
    std::string expected;
    for (const int t : thumbs) expected += (expected.empty() ? "" : " ") + std::to_string(t) + " 0 R";
    EXPECT_EQ(read, expected + "\n");
  }
}

}  // namespace
}  // namespace kw::writer
