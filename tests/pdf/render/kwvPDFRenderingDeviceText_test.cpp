#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "DrawingDevice.h"
#include "Graphics.h"
#include "ModelTestUtil.h"
#include "Streams.h"
#include "kwvPDFRenderingDevice.h"
#include "kwvPDFont.h"
#include "kwvPDPage.h"
#include "kwvPDResource.h"
#include "kwvPDState.h"
#include "kwvUtils.h"

namespace kw {
namespace {

using test::BuildTree;
using test::TModelDoc;

const std::string kLiberationSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// A file of one page per content, all sharing the fonts given as dictionary bodies (/F1, /F2, ...); extra
// bodies follow the fonts, so the first of them is object 4 + pages * 2 + fonts.
std::string TextFile(const std::vector<std::string>& contents, const std::vector<std::string>& fonts,
                     const std::vector<std::string>& extra = {}) {
  const int pages = static_cast<int>(contents.size());
  const int firstFont = 3 + pages * 2;
  std::string fontRefs;
  for (std::size_t i = 0; i < fonts.size(); ++i)
    fontRefs += "/F" + std::to_string(i + 1) + " " + std::to_string(firstFont + static_cast<int>(i)) + " 0 R ";
  std::string kids;
  for (int p = 0; p < pages; ++p) kids += std::to_string(3 + p * 2) + " 0 R ";
  std::vector<std::string> bodies{"<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>"};
  for (int p = 0; p < pages; ++p) {
    const std::string& content = contents[static_cast<std::size_t>(p)];
    bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 120 60] /Resources << /Font << " + fontRefs +
                     ">> >> /Contents " + std::to_string(4 + p * 2) + " 0 R >>");
    bodies.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  bodies.insert(bodies.end(), fonts.begin(), fonts.end());
  bodies.insert(bodies.end(), extra.begin(), extra.end());
  return BuildTree(bodies);
}

std::string Type1(const std::string& baseFont, const std::string& encoding = "/WinAnsiEncoding") {
  return "<< /Type /Font /Subtype /Type1 /BaseFont /" + baseFont + " /Encoding " + encoding + " >>";
}

// A composite font without a program whose CIDs are Unicode values, default metrics.
std::string Composite(const std::string& encoding) {
  return "<< /Type /Font /Subtype /Type0 /BaseFont /Arial /Encoding /" + encoding +
         " /DescendantFonts [<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Arial /CIDSystemInfo << /Registry "
         "(Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor << /Type /FontDescriptor /FontName /Arial "
         "/Flags 32 >> /DW 1000 >>] >>";
}

// Every page of the file recorded at 72 dpi and replayed four times larger on white.
std::vector<Bitmap> DrawPages(const std::string& file) {
  TModelDoc doc(file);
  std::vector<Bitmap> pages;
  for (int n = 1; doc.Doc.GetPage(n) != nullptr; ++n) {
    MemoryStream recorded;
    {
      TkwPDImageDevice device(&recorded, true, false, true);
      doc.Doc.GetPage(n)->Display(device, 72, 72, 0, true, false, true, true);
    }
    recorded.SetPosition(0);
    RecordedGraphics recording;
    recording.LoadFromStream(recorded);
    Bitmap& page = pages.emplace_back(480, 240, PixelFormat::PArgb32);
    Graphics graphics(page);
    graphics.Clear(MakeArgb(255, 255, 255, 255));
    recording.Replay(graphics, Matrix(4, 0, 0, 4, 0, 0));
  }
  return pages;
}

int InkCount(const Bitmap& b) {
  int count = 0;
  for (int y = 0; y < b.GetHeight(); ++y)
    for (int x = 0; x < b.GetWidth(); ++x)
      if (RedOf(b.GetPixel(x, y)) < 128 || BlueOf(b.GetPixel(x, y)) < 128) ++count;
  return count;
}

// Pixels whose channels differ by more than a quarter.
int DifferingPixels(const Bitmap& a, const Bitmap& b) {
  int count = 0;
  for (int y = 0; y < a.GetHeight(); ++y) {
    for (int x = 0; x < a.GetWidth(); ++x) {
      const Argb p = a.GetPixel(x, y);
      const Argb q = b.GetPixel(x, y);
      if (std::abs(RedOf(p) - RedOf(q)) > 64 || std::abs(GreenOf(p) - GreenOf(q)) > 64 ||
          std::abs(BlueOf(p) - BlueOf(q)) > 64)
        ++count;
    }
  }
  return count;
}

// Pages are drawn in pairs that must look the same; the first of each pair must show something.
void ExpectPairsAlike(const std::vector<Bitmap>& pages, const std::vector<std::string>& names) {
  ASSERT_EQ(pages.size(), names.size() * 2);
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_GT(InkCount(pages[2 * i]), 100);
    EXPECT_LE(DifferingPixels(pages[2 * i], pages[2 * i + 1]), 4);
  }
}

// Keeps the characters of the text runs a replay hands to a device that keeps text; draws nothing.
class TTextRuns final : public DrawingDevice {
 public:
  void SetTransform(const Matrix&) override {}
  void SetClip(std::span<const Path>) override {}
  void FillPath(const Brush&, const Path&) override {}
  void DrawPath(const Pen&, const Path&) override {}
  void DrawImage(const Bitmap&, const TPointF (&)[3], const TRectF&, double) override {}
  bool DrawText(const DeviceText& text) override {
    Text += text.Text;
    return true;
  }
  std::u16string Text;
};

// The characters of the text runs of page n's recording, in the order they are drawn.
std::u16string RecordedText(const std::string& file, int n) {
  TModelDoc doc(file);
  TkwPDImageDevice device(nullptr, true, false, true);
  device.SetKeepRecording(true);
  doc.Doc.GetPage(n)->Display(device, 72, 72, 0, true, false, true, true);
  const std::unique_ptr<RecordedGraphics> recording = device.TakeRecording();
  TTextRuns runs;
  if (recording != nullptr) recording->Replay(runs);
  return runs.Text;
}

// A glyph wholly off the page is not recorded, nor are its characters: a line run off the right edge keeps
// its visible glyphs only. A glyph partly on the page stays, by its outline (W over the left edge) or by its
// stroke (S just beyond the right edge, stroked 8 wide); one that clips, though off the page, still clips.
TEST(TkwPDImageDeviceText, GlyphsWhollyOffThePageAreNotRecorded) {
  std::string runOff;
  for (int i = 0; i < 2000; ++i) runOff += "(a) Tj ";
  const std::string kept = "BT /F1 10 Tf 30 30 Td (in) Tj ET BT /F1 20 Tf -8 10 Td (W) Tj ET "
                           "BT /F1 10 Tf 1 Tr 8 w 123 30 Td (S) Tj 0 Tr ET BT /F1 10 Tf 60 45 Td ";
  const std::string file = TextFile({kept + runOff + "ET BT /F1 10 Tf 200 30 Td (X) Tj 0 -100 Td (Y) Tj ET",
                                     kept + "(aaaaaaaaaaa) Tj ET",
                                     "BT /F1 20 Tf 7 Tr 200 30 Td (X) Tj ET 0 0 1 rg 0 0 120 60 re f"},
                                    {Type1("Helvetica")});
  EXPECT_EQ(RecordedText(file, 1), u"inWSaaaaaaaaaaa");
  EXPECT_EQ(RecordedText(file, 2), u"inWSaaaaaaaaaaa");
  const std::vector<Bitmap> pages = DrawPages(file);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_LE(DifferingPixels(pages[0], pages[1]), 4);
  EXPECT_EQ(InkCount(pages[2]), 0);
}

TEST(TkwPDImageDeviceText, AddGlyphOutlineBuildsClosedFiguresOfCubicCurves) {
  TkwPDImageDevice device(nullptr, true, false, true);
  // A triangle, then a quadratic arch, then a record cut short.
  device.AddGlyphOutline({1, 0, 0, 2, 10, 0, 2, 10, 10, 1, 0, 20, 3, 3, 23, 6, 20, 4, 7, 20, 8, 21, 9, 20, 2, 5}, false);
  const Path& path = device.GetCurrentPath();
  EXPECT_EQ(path.GetFillMode(), FillMode::Winding);
  const std::vector<TPointF> expected{{0, 0},  {10, 0},     {10, 10},   {0, 20},  {2, 22},
                                      {4, 22}, {6, 20},     {7, 20},    {8, 21},  {9, 20}};
  ASSERT_EQ(path.GetPointCount(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(path.GetPoints()[i].X, expected[i].X, 1e-5) << i;
    EXPECT_NEAR(path.GetPoints()[i].Y, expected[i].Y, 1e-5) << i;
  }
  const std::vector<std::uint8_t> types{PathPointType::Start,  PathPointType::Line,   PathPointType::Line | PathPointType::CloseSubpath,
                                        PathPointType::Start,  PathPointType::Bezier, PathPointType::Bezier,
                                        PathPointType::Bezier, PathPointType::Bezier, PathPointType::Bezier,
                                        PathPointType::Bezier | PathPointType::CloseSubpath};
  EXPECT_EQ(std::vector<std::uint8_t>(path.GetTypes().begin(), path.GetTypes().end()), types);

  device.AddGlyphOutline({1, 0, 0, 2, 1, 1}, true);
  EXPECT_EQ(device.GetCurrentPath().GetFillMode(), FillMode::Alternate);
}

TEST(TkwPDImageDeviceText, InstalledFamilyFromTheFontName) {
  TkwFontMap map;
  map.Add(u"Arial", u"Arial");
  map.Add(u"TimesNewRoman", u"Times New Roman");
  map.Add(u"Helvetica", u"Helvetica");
  struct Case {
    const char* BaseFont;
    const char16_t* Family;
    bool Bold;
    bool Italic;
  };
  const Case cases[] = {
      {"Arial", u"Arial", false, false},                           // found as it stands, style regular
      {"Arial,BoldItalic", u"Arial", true, true},                  // separators, then Bold and Italic
      {"TimesNewRomanPSMT", u"Times New Roman", false, false},     // "PS" and "MT" go
      {"TimesNewRomanPS-ItalicMT", u"Times New Roman", false, true},
      {"ABCDEF+Arial,Bold", u"Arial Unicode MS", true, false},     // ABCDEFArial is no family
      {"MyFont-Bold", u"Arial Unicode MS", true, false},
      {"Helvetica-Demi", u"Helvetica", true, false},               // heavier weights are drawn bold
      {"Arial-Black", u"Arial", true, false},
      {"TimesNewRoman-Oblique", u"Times New Roman", false, true},
      {"Arial Weight", u"Arial", true, true},                      // the descriptor's weight and angle
  };
  std::vector<std::string> fonts;
  for (const Case& c : cases) {
    const std::string name = c.BaseFont;
    if (name == "Arial Weight")
      fonts.push_back("<< /Type /Font /Subtype /TrueType /BaseFont /Arial /FontDescriptor << /Type /FontDescriptor "
                      "/FontName /Arial /Flags 32 /FontWeight 700 /ItalicAngle -12 >> >>");
    else
      fonts.push_back("<< /Type /Font /Subtype /TrueType /BaseFont /" + name + " >>");
  }
  TModelDoc doc(TextFile({""}, fonts));
  TkwPDResource* resources = doc.Doc.GetPage(1)->GetResource();
  ASSERT_NE(resources, nullptr);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].BaseFont);
    const TkwPDFont* font = resources->LookUpFont("F" + std::to_string(i + 1));
    ASSERT_NE(font, nullptr);
    bool bold = false;
    bool italic = false;
    EXPECT_EQ(TkwPDImageDevice::InstalledFamily(*font, map, bold, italic), cases[i].Family);
    EXPECT_EQ(bold, cases[i].Bold);
    EXPECT_EQ(italic, cases[i].Italic);
  }
}

// Page 1 of a fixture of tests/data/pdf/render at 72 dpi, replayed `scale` times larger on white.
Bitmap DrawFixture(const std::string& name, int width, int height, int scale) {
  std::ifstream in(KW_TEST_DATA_DIR "/pdf/render/" + name, std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  TModelDoc doc(file);
  Bitmap page(width * scale, height * scale, PixelFormat::PArgb32);
  Graphics graphics(page);
  graphics.Clear(MakeArgb(255, 255, 255, 255));
  if (doc.Doc.GetPage(1) == nullptr) return page;
  MemoryStream recorded;
  {
    TkwPDImageDevice device(&recorded, true, false, true);
    doc.Doc.GetPage(1)->Display(device, 72, 72, 0, true, false, true, true);
  }
  recorded.SetPosition(0);
  RecordedGraphics recording;
  recording.LoadFromStream(recorded);
  recording.Replay(graphics, Matrix(scale, 0, 0, scale, 0, 0));
  return page;
}

// Whether the pixel at page point (x, y) (PDF space, origin bottom left) is dark.
bool InkAt(const Bitmap& page, int pageHeight, int scale, double x, double y) {
  const Argb p = page.GetPixel(static_cast<int>(x * scale), static_cast<int>((pageHeight - y) * scale));
  return RedOf(p) < 128 && GreenOf(p) < 128 && BlueOf(p) < 128;
}

// Each line of text-truetype-cmaps.pdf shows a bar, a block and a wedge at 36 points when the character
// map the font's flags and encoding choose is read; a wrong map shows small squares right of the bar's top.
TEST(TkwPDImageDeviceText, TrueTypeGlyphsComeFromTheMapTheFontChooses) {
  constexpr int kHeight = 201;
  const Bitmap page = DrawFixture("text-truetype-cmaps.pdf", 150, kHeight, 2);
  const char* lines[] = {"symbol map over a Macintosh map", "Macintosh map without an encoding",
                         "MacRomanEncoding names to Macintosh codes", "post table names of a symbolic font"};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(lines[i]);
    const double baseline = 156 - 48 * i;
    EXPECT_TRUE(InkAt(page, kHeight, 2, 19, baseline + 10));      // the bar
    EXPECT_FALSE(InkAt(page, kHeight, 2, 24.6, baseline + 23.4));  // no small square
    EXPECT_TRUE(InkAt(page, kHeight, 2, 42, baseline + 5));        // the block
  }
}

// tests/data/pdf/writer_glyphs/type1-standard.pdf: a simple Type 1 font over a program that has a glyph
// "agrave" but keeps the standard encoding, which files nothing under 0xE0. "gp", <E0E0>, "pg" at 60 points
// from x = 20 draws four combs and nothing in the two advances (36 points each) of the undefined codes.
TEST(TkwPDImageDeviceText, Type1CodesReachGlyphsOnlyThroughTheProgramsEncoding) {
  constexpr int kHeight = 100;
  const Bitmap page = DrawFixture("../writer_glyphs/type1-standard.pdf", 300, kHeight, 2);
  int before = 0, between = 0, after = 0;
  for (double x = 20; x < 236; x += 0.5)
    for (double y = 28; y < 70; y += 0.5)
      if (InkAt(page, kHeight, 2, x, y)) (x < 92 ? before : x < 164 ? between : after) += 1;
  EXPECT_GT(before, 500);
  EXPECT_EQ(between, 0);
  EXPECT_GT(after, 500);
}

TEST(TkwPDImageDeviceText, OpenTypeWrappedCidProgramFindsItsGlyphsByCid) {
  const Bitmap page = DrawFixture("text-cff-opentype-cid.pdf", 240, 99, 2);
  EXPECT_GT(InkCount(page), 2000);
}

// Glyphs of an installed face standing in for a font keep within the font's /Widths; text of a font named by a
// 141-byte resource name draws.

TEST(TkwPDImageDeviceText, SubstituteFacesTakeTheWidthsAndLongNamesDraw) {
  const Bitmap widths = DrawFixture("text-substitute-widths.pdf", 210, 120, 2);
  // "wwwwmmmm" at 24 points, each advancing 0.42 em from x = 6: the run ends near x = 86.6.
  int beyond = 0;
  int within = 0;
  for (double x = 6; x < 200; x += 0.5)
    for (double y = 84; y < 100; y += 0.5)
      (x > 90 ? beyond : within) += InkAt(widths, 120, 2, x, y) ? 1 : 0;
  EXPECT_GT(within, 100);
  EXPECT_EQ(beyond, 0);
  const Bitmap name = DrawFixture("text-long-font-name.pdf", 120, 72, 2);
  EXPECT_GT(InkCount(name), 200);
}

TEST(TkwPDImageDeviceText, CharacterMapOfTheProgramFollowsTheEncoding) {
  struct Case {
    const char* Font;
    std::uint32_t Tag;
  };
  const Case cases[] = {
      {"/Subtype /TrueType /Encoding /WinAnsiEncoding", kEncodingUnicode},
      {"/Subtype /TrueType /Encoding /MacRomanEncoding", kEncodingAppleRoman},
      {"/Subtype /TrueType /Encoding << /BaseEncoding /WinAnsiEncoding /Differences [65 /B] >>", kEncodingUnicode},
      {"/Subtype /TrueType /Encoding << /BaseEncoding /MacRomanEncoding /Differences [65 /B] >>", kEncodingAppleRoman},
      {"/Subtype /TrueType /Encoding /WinAnsiEncoding /FontDescriptor << /Flags 4 >>", 0},
      {"/Subtype /Type1 /Encoding /MacRomanEncoding", kEncodingAppleRoman},
      {"/Subtype /Type1 /Encoding /WinAnsiEncoding", 0},
  };
  std::vector<std::string> fonts;
  for (const Case& c : cases) fonts.push_back("<< /Type /Font /BaseFont /Some " + std::string(c.Font) + " >>");
  TModelDoc doc(TextFile({""}, fonts));
  TkwPDResource* resources = doc.Doc.GetPage(1)->GetResource();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].Font);
    const TkwPDFont* font = resources->LookUpFont("F" + std::to_string(i + 1));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(TkwPDImageDevice::EncodingTypeOf(*font), cases[i].Tag);
  }
}

TEST(TkwPDImageDeviceText, PlacementFollowsSizeMatrixScalingAndRise) {
  ExpectPairsAlike(DrawPages(TextFile(
                       {
                           "BT /F1 24 Tf 10 20 Td (Hg) Tj ET",
                           "BT /F1 1 Tf 24 0 0 24 10 20 Tm (Hg) Tj ET",
                           "BT /F1 24 Tf 50 Tz 10 20 Td (Hg) Tj ET",
                           "BT /F1 24 Tf 0.5 0 0 1 10 20 Tm (Hg) Tj ET",
                           "BT /F1 24 Tf 5 Ts 10 20 Td (Hg) Tj ET",
                           "BT /F1 24 Tf 10 25 Td (Hg) Tj ET",
                           "BT /F1 24 Tf 10 20 Td (\\223\\224\\200) Tj ET",
                           "BT /F2 24 Tf 10 20 Td (ABC) Tj ET",
                           "BT /F3 20 Tf 40 40 Td <0041> Tj ET",
                           "BT /F4 20 Tf 30 22.4 Td <0041> Tj ET",
                       },
                       {Type1("Helvetica"),
                        Type1("Helvetica", "<< /Differences [65 /quotedblleft /quotedblright /Euro] >>"),
                        Composite("Identity-V"), Composite("Identity-H")})),
                   {"size in the text matrix", "horizontal scaling", "rise", "WinAnsi codes 0x80 to 0x9F",
                    "vertical glyphs hang by half their width and 0.88 em"});
}

TEST(TkwPDImageDeviceText, RenderModes) {
  // Fill blue, stroke red; the clipping modes paint as their painting half, 3 and 7 paint nothing.
  const std::string setup = "0 0 1 rg 1 0 0 RG 1.5 w BT /F1 36 Tf 10 15 Td ";
  std::vector<std::string> contents;
  for (int mode = 0; mode < 8; ++mode) contents.push_back(setup + std::to_string(mode) + " Tr (Ab) Tj ET");
  const std::vector<Bitmap> pages = DrawPages(TextFile(contents, {Type1("Helvetica")}));
  ASSERT_EQ(pages.size(), 8u);
  for (int mode = 0; mode < 3; ++mode) {
    SCOPED_TRACE(mode);
    EXPECT_GT(InkCount(pages[mode]), 100);
    EXPECT_LE(DifferingPixels(pages[mode], pages[mode + 4]), 4);
  }
  EXPECT_GT(DifferingPixels(pages[0], pages[1]), 100);
  EXPECT_GT(DifferingPixels(pages[1], pages[2]), 100);
  EXPECT_EQ(InkCount(pages[3]), 0);
  EXPECT_EQ(InkCount(pages[7]), 0);
}

// Modes 4 to 7 add the glyph outlines to the clip at ET. Pages in pairs that must look alike.
TEST(TkwPDImageDeviceText, ClippingModesClipToTheGlyphsFromTheEndOfTheTextObject) {
  const std::string text = "BT /F1 36 Tf 10 15 Td ";
  const std::string red = " 1 0 0 rg 0 0 120 60 re f";
  const std::vector<std::string> contents = {
      // Mode 7: a fill of the page after it shows only inside the letters.
      text + "7 Tr (Ab) Tj ET" + red, "1 0 0 rg " + text + "(Ab) Tj ET",
      // Mode 4 fills them too; two operators and a move add up. Both clip, so that the edges are alike: a
      // glyph filled in mode 0 may lie a fraction of a pixel from its outline.
      "0 0 1 rg " + text + "4 Tr (A) Tj 0 1 0 rg (b) Tj ET 0 1 0 rg 0 0 120 60 re f",
      text + "7 Tr (Ab) Tj ET 0 1 0 rg 0 0 120 60 re f",
      // The clip ends with the q that holds it.
      "q " + text + "7 Tr (Ab) Tj ET Q" + red, red,
      // Text of no outline leaves the clip as it was.
      text + "7 Tr (  ) Tj ET" + red, red,
      // Glyphs shown in mode 7 and then in mode 0 in one object: only the first clip.
      text + "7 Tr (A) Tj 0 Tr 0 0 1 rg (b) Tj ET 1 0 0 rg 0 0 120 60 re f", "1 0 0 rg " + text + "(A) Tj 0 0 1 rg (b) Tj ET",
  };
  ExpectPairsAlike(DrawPages(TextFile(contents, {Type1("Helvetica")})),
                   {"mode 7", "mode 4", "ends with Q", "no outline", "mode 7 then 0"});
}

// Type 3 glyphs: "a" fills a square of the em with the text's colour, "b" the lower half of its em in blue.
// Mode 3 paints nothing, 4 to 7 add the filled shapes to the clip at ET. Pages in pairs that must look alike.
TEST(TkwPDImageDeviceText, Type3GlyphsClipInTheClippingModesAndHideInTheInvisibleOnes) {
  const std::string text = "BT /F1 36 Tf 10 15 Td ";
  // The glyphs as plain paths at 36 points from (10, 15).
  const std::string a = " 13.6 18.6 28.8 28.8 re f", b = " 46 15 36 18 re f";
  const std::vector<std::string> contents = {
      text + "7 Tr (ab) Tj ET 1 0 0 rg 0 0 120 60 re f", "1 0 0 rg" + a + b,
      "0 0 1 rg 90 40 20 15 re f " + text + "3 Tr (ab) Tj ET", "0 0 1 rg 90 40 20 15 re f",
      "0 g " + text + "4 Tr (ab) Tj ET 0 1 0 rg 0 0 60 60 re f",
      "0 1 0 rg" + a + " 0 0 1 rg" + b + " 0 1 0 rg 46 15 14 18 re f",
  };
  const int pages = static_cast<int>(contents.size());
  const int firstProcedure = 3 + pages * 2 + 1;
  const std::string font = "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] "
                           "/FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << /sq " +
                           std::to_string(firstProcedure) + " 0 R /half " + std::to_string(firstProcedure + 1) +
                           " 0 R >> /Encoding << /Type /Encoding /Differences [97 /sq /half] >> /FirstChar 97 "
                           "/LastChar 98 /Widths [1000 1000] /Resources << >> >>";
  const auto procedure = [](const std::string& body) {
    return "<< /Length " + std::to_string(body.size()) + " >>\nstream\n" + body + "\nendstream";
  };
  ExpectPairsAlike(DrawPages(TextFile(contents, {font},
                                      {procedure("1000 0 0 0 1000 1000 d1 100 100 800 800 re f"),
                                       procedure("1000 0 d0 0 0 1 rg 0 0 1000 500 re f")})),
                   {"mode 7", "mode 3", "mode 4"});
}

// A glyph that begins with d1 is a shape painted in the text's colour: its own colour operators (of every
// kind, stroking ones and colour spaces too) change nothing, also for later glyphs; a d0 glyph keeps its
// colours. Pages in pairs that must look alike.
TEST(TkwPDImageDeviceText, Type3GlyphsOfD1IgnoreTheirColourOperators) {
  const std::string text = "BT /F1 36 Tf 10 15 Td ";
  const std::string a = " 13.6 18.6 28.8 28.8 re f", b = " 46 15 36 18 re f";
  const std::vector<std::string> contents = {
      "1 0 0 rg " + text + "(a) Tj ET", "1 0 0 rg" + a,
      "1 0 0 rg " + text + "(aa) Tj ET", "1 0 0 rg" + a + " 49.6 18.6 28.8 28.8 re f",
      "1 0 0 rg " + text + "(ab) Tj ET", "1 0 0 rg" + a + " 0 0 1 rg" + b,
  };
  const int pages = static_cast<int>(contents.size());
  const int firstProcedure = 3 + pages * 2 + 1;
  const std::string font = "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] "
                           "/FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << /sq " +
                           std::to_string(firstProcedure) + " 0 R /half " + std::to_string(firstProcedure + 1) +
                           " 0 R >> /Encoding << /Type /Encoding /Differences [97 /sq /half] >> /FirstChar 97 "
                           "/LastChar 98 /Widths [1000 1000] /Resources << >> >>";
  const auto procedure = [](const std::string& body) {
    return "<< /Length " + std::to_string(body.size()) + " >>\nstream\n" + body + "\nendstream";
  };
  ExpectPairsAlike(
      DrawPages(TextFile(contents, {font},
                         {procedure("1000 0 0 0 1000 1000 d1 0 1 0 rg /DeviceCMYK cs 1 0 0 0 sc 0 0 1 RG "
                                    "0 g 0.5 0.5 0.5 0 k 100 100 800 800 re f"),
                          procedure("1000 0 d0 0 0 1 rg 0 0 1000 500 re f")})),
      {"one glyph", "two glyphs", "d1 then d0"});
}

TEST(TkwPDImageDeviceText, EachTextOperatorFillsWithItsOwnColourAndBeforeLaterDrawing) {
  // Blue A, red B, and a green square over the right half of B.
  const std::vector<Bitmap> pages = DrawPages(TextFile(
      {"BT /F1 40 Tf 0 0 1 rg 10 15 Td (A) Tj 1 0 0 rg (B) Tj ET 0 1 0 rg 52 0 30 60 re f"}, {Type1("Helvetica")}));
  ASSERT_EQ(pages.size(), 1u);
  const auto count = [&](int x0, int x1, Argb colour) {
    int n = 0;
    for (int y = 0; y < pages[0].GetHeight(); ++y)
      for (int x = x0; x < x1; ++x) n += pages[0].GetPixel(x, y) == colour ? 1 : 0;
    return n;
  };
  EXPECT_GT(count(40, 140, MakeArgb(255, 0, 0, 255)), 500);   // A, 10 to 37 units
  EXPECT_GT(count(160, 200, MakeArgb(255, 255, 0, 0)), 200);  // B, 37 to 64 units, left of the square
  EXPECT_EQ(count(212, 250, MakeArgb(255, 255, 0, 0)), 0);    // covered by the square
}

TEST(TkwPDImageDeviceText, StrokedTextLeavesTheLineWidthAndSizeZeroDrawsNothing) {
  // The line after the stroked text is as wide as the one before it.
  const std::vector<Bitmap> pages = DrawPages(TextFile(
      {"4 w 10 50 m 110 50 l S BT /F1 20 Tf 1 Tr 10 20 Td (A) Tj ET 60 10 m 110 10 l S",
       "BT /F1 0 Tf 10 20 Td (Nothing) Tj ET"},
      {Type1("Helvetica")}));
  ASSERT_EQ(pages.size(), 2u);
  const auto darkRows = [&](int x) {
    int rows = 0;
    for (int y = 0; y < pages[0].GetHeight(); ++y) rows += RedOf(pages[0].GetPixel(x, y)) < 128 ? 1 : 0;
    return rows;
  };
  EXPECT_EQ(darkRows(400), 2 * 16);  // both lines, 4 units each at 4 pixels a unit
  EXPECT_EQ(InkCount(pages[1]), 0);

  TModelDoc doc(TextFile({""}, {Type1("Helvetica")}));
  TkwPDState state(72, 72, 0, nullptr);
  state.SetFont(doc.Doc.GetPage(1)->GetResource()->LookUpFont("F1"));
  state.SetFontSize(0);
  TkwPDImageDevice device(nullptr, true, false, true);
  device.StartPage(1, state);
  device.UpdateFont(state);
  device.DrawChar(state, 0, 0, 0, 0, 'A', "A");
  EXPECT_EQ(state.GetFontSize(), 0);
  device.EndPage();
}

std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Two fonts over the same kerned TrueType program: "AV" in one string draws V where it stands alone.
TEST(TkwPDImageDeviceText, EmbeddedGlyphsStandAtTheirPositionsWithoutKerning) {
  const std::string program = ReadFile(kLiberationSans);
  if (program.empty()) GTEST_SKIP() << "needs " << kLiberationSans;
  const std::string widths = "/FirstChar 65 /LastChar 86 /Widths [667 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 667]";
  const auto font = [&](int descriptor) {
    return "<< /Type /Font /Subtype /TrueType /BaseFont /LiberationSans " + widths +
           " /Encoding /WinAnsiEncoding /FontDescriptor " + std::to_string(descriptor) + " 0 R >>";
  };
  // Objects: 2 pages, 3..6 two pages, 7 and 8 fonts, 9 descriptor, 10 program; both fonts share them.
  const std::string file = TextFile(
      {"BT /F1 40 Tf 10 15 Td (AV) Tj ET", "BT /F1 40 Tf 10 15 Td (A) Tj /F2 40 Tf (V) Tj ET"}, {font(9), font(9)},
      {"<< /Type /FontDescriptor /FontName /LiberationSans /Flags 32 /FontFile2 10 0 R >>",
       "<< /Length " + std::to_string(program.size()) + " >>\nstream\n" + program + "\nendstream"});
  ExpectPairsAlike(DrawPages(file), {"AV"});
}

TEST(TkwPDImageDeviceText, ProgramThatCannotBeOpenedFallsBackToAnInstalledFace) {
  const std::string junk = "not a font program at all";
  const std::vector<Bitmap> pages = DrawPages(TextFile(
      {"BT /F1 30 Tf 10 15 Td (Abc) Tj ET"},
      {"<< /Type /Font /Subtype /TrueType /BaseFont /Broken /Encoding /WinAnsiEncoding /FontDescriptor 6 0 R >>"},
      {"<< /Type /FontDescriptor /FontName /Broken /Flags 32 /FontFile2 7 0 R >>",
       "<< /Length " + std::to_string(junk.size()) + " >>\nstream\n" + junk + "\nendstream"}));
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_GT(InkCount(pages[0]), 100);
}

}  // namespace
}  // namespace kw
