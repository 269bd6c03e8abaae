// Images, patterns, poly shapes and page backgrounds written by the PDF engine, read back by the reference
// tools (pdfimages, pdftoppm, mutool, qpdf, fax2tiff) and compared with the source pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Colors.h"
#include "ImageCodecs.h"
#include "Metafile.h"
#include "export/pdf/PDFContentCheck.h"
#include "kwvExPDFEngine.h"

namespace kw::writer {
namespace {

using pdftest::CheckPageContents;
using pdftest::HaveTool;
using pdftest::RunTool;
using pdftest::TTempDir;
using pdftest::TWrittenPDF;
using F = TkwOutputImageFormat;

namespace fs = std::filesystem;

// Each engine takes its clock from this constant through SetClock, so the time it sees is the same
// in every run and the written bytes do not depend on the moment of the test.
const DateTimeParts kFixedTime{2026, 3, 1, 12, 34, 56, 0};

// The single quotes keep a path with spaces together as one argument of the command line handed to
// RunTool.
std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// A file that cannot be opened gives an empty vector, because the stream iterator then equals the
// end iterator at once. Callers therefore test for empty before they decode, or let the comparison
// with the source bytes fail.
std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

fs::path Fixture(const std::string& name) { return fs::path(KW_TEST_DATA_DIR) / "platform" / name; }

// The six tools count as one set: a test that needs only one of them is skipped as well when
// another is absent. The tests that look only at the content stream do not ask and run everywhere.
bool HaveTools() {
  for (const char* tool : {"pdfimages", "pdftoppm", "mutool", "qpdf", "fax2tiff", "convert"}) {
    if (!HaveTool(tool)) return false;
  }
  return true;
}

// A PDF engine writing Letter pages to memory; Draw records the document's drawing between BeginDoc and
// EndDoc, and OnPage runs right after each page has started rendering.
class TImageEngine : public TkwExPDFEngine {
 public:
  using TkwCustomPDFEngine::GetContentStream;
  using TkwCustomPDFEngine::RenderImage;
  using TkwCustomPDFEngine::RenderPolyPolygon;
  using TkwCustomPDFEngine::RenderPolyShapeItem;

  // These are starting values. Tests change version, compression or image format after
  // construction and before Write, so a case states only what it varies. The user stream is the
  // engine's own member Output, which stays readable for as long as the engine lives, also after
  // Write has returned.
  TImageEngine() {
    GetPreferences().SetOpenAfterCreate(false);
    GetPreferences().SetShowSetupDialog(false);
    GetPDFPreferences().SetVersion(TkwPDFSubVersion::sPDF_VER14);
    GetCompression().SetEnabled(true);
    GetImageSettings().SetOutputImageFormat(F::ifBMP);
    SetClock([] { return kFixedTime; });
    GetPreferences().SetOutputToUserStream(true);
    SetUserStream(&Output);
  }
  // Paper size, unit and reference point are set before BeginDoc, so the first page already has
  // them. A null draw is allowed and gives a document without recorded drawing, on which OnPage
  // can still write. The result is a copy of Output and outlives the engine. The status is checked
  // with EXPECT because ASSERT cannot be used in a function that returns a value.
  std::string Write(const std::function<void(TImageEngine&)>& draw) {
    GetPage().SetPaperSize(TkwPaperSize::Letter);
    // Drawing coordinates are page pixels.
    SetMeasurementUnit(TkwUnitType::muPixels);
    SetReferencePoint(TkwReferencePoint::rpPage);
    BeginDoc();
    if (draw) draw(*this);
    EndDoc();
    EXPECT_EQ(GetEngineStatus(), TkwEngineStatus::esFinished);
    return std::string(reinterpret_cast<const char*>(Output.GetMemory()), Output.GetBytes().size());
  }

  MemoryStream Output;
  std::function<void(TImageEngine&)> OnPage;

 protected:
  // The base class goes first, so its own start-of-page text is already in the content stream when
  // OnPage runs. The tests rely on this: they note the stream's length inside OnPage and cut off
  // everything before it.
  void StartPageOutput() override {
    TkwExPDFEngine::StartPageOutput();
    if (OnPage) OnPage(*this);
  }
};

// The file written into dir, checked by qpdf and the content checker.
fs::path Save(const std::string& bytes, const fs::path& dir, const std::string& name = "out.pdf") {
  const fs::path path = dir / name;
  // The stream is a temporary, so it is flushed and closed at the end of this statement. A named
  // stream still open further down could leave qpdf a file cut short.
  std::ofstream(path, std::ios::binary) << bytes;
  const TWrittenPDF pdf(bytes);
  const auto report = CheckPageContents(pdf);
  EXPECT_TRUE(report.Ok()) << report.Text();
  int status = 0;
  // qpdf ends with status 0 only when it has neither errors nor warnings, so a file it merely had
  // to repair fails here too. Its output is shown with the failure.
  const std::string said = RunTool("qpdf --check " + Quoted(path), status);
  EXPECT_EQ(status, 0) << said;
  return path;
}

// One row of "pdfimages -list": type, size, colour, components, bits, encoding, object.
struct TImageRow {
  std::string Type;
  int Width = 0, Height = 0;
  std::string Color;
  int Comp = 0, Bpc = 0;
  std::string Enc;
  int Object = 0;
};

// One row is returned for each image that a page draws, so an object drawn twice appears twice.
// Tests that want the number of objects count them in the file instead.
std::vector<TImageRow> ListImages(const fs::path& pdf) {
  int status = 0;
  std::istringstream lines(RunTool("pdfimages -list " + Quoted(pdf), status));
  EXPECT_EQ(status, 0);
  std::vector<TImageRow> rows;
  std::string line;
  // The first two lines are the column titles and a rule of dashes.
  for (int skip = 0; skip < 2 && std::getline(lines, line); ++skip) {}
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    TImageRow row;
    int page = 0, number = 0;
    // The interpolation column is read only to get past it to the object number. Of the two
    // numbers in the object column the first is taken and the generation is left unread.
    std::string interp;
    fields >> page >> number >> row.Type >> row.Width >> row.Height >> row.Color >> row.Comp >> row.Bpc >> row.Enc >>
        interp >> row.Object;
    // A line counts only if all eleven fields could be read, so blank or broken lines add no row.
    if (fields) rows.push_back(row);
  }
  return rows;
}

// The page rendered at 96 dpi, so that one pixel is one engine pixel.
Bitmap Render(const fs::path& pdf, const std::string& tool, const fs::path& dir) {
  // mutool writes to exactly the name it is given, while pdftoppm adds ".png" to a name without
  // ending. Both therefore end up at the same path pattern, and the tool's name in it keeps the
  // two renderings of one case apart. Only page 1 is drawn. Callers check the width before they
  // read pixels: Letter is 8.5 inches wide, and 8.5 x 96 = 816.
  int status = 0;
  const fs::path png = dir / (tool + ".png");
  const std::string said =
      tool == "mutool" ? RunTool("mutool draw -q -r 96 -o " + Quoted(png) + " " + Quoted(pdf) + " 1", status)
                       : RunTool("pdftoppm -r 96 -png -singlefile -f 1 -l 1 " + Quoted(pdf) + " " +
                                     Quoted(dir / tool), status);
  EXPECT_EQ(status, 0) << said;
  const auto bytes = ReadBytes(png);
  return bytes.empty() ? Bitmap() : DecodeImage(bytes);
}

// The result is the largest difference in a single channel, not a sum, and alpha is ignored.
// FF0000 against F00A05 differs by 15, 10 and 5 and gives 15, so a tolerance holds for each
// channel on its own.
int Distance(Argb a, Argb b) {
  return std::max({std::abs(RedOf(a) - RedOf(b)), std::abs(GreenOf(a) - GreenOf(b)), std::abs(BlueOf(a) - BlueOf(b))});
}

// The mask drops alpha, so 0xFFFF0000 prints as "FF0000" in failure messages.
std::string Hex(Argb c) {
  char text[16];
  std::snprintf(text, sizeof text, "%06X", unsigned(c & 0xFFFFFF));
  return text;
}

// --- Image kinds ---

TEST(TkwPDFImagesTest, EveryImageKindRoundTripsThroughTheReaders) {
  if (!HaveTools()) GTEST_SKIP() << "a reference tool is not installed; scripts/setup.sh installs them";
  struct Case {
    const char* Name;
    const char* File;
    bool Direct;  // passed through as encoded data
    F Format;
    bool Compress;
    const char* Color;
    int Comp, Bpc;
    const char* Enc;
    // Zero asks for equal pixels. A negative value leaves the extracted pixels unchecked, because
    // a colour source reduced to one bit cannot match them; the rendered page still is checked.
    // The direct cases are compared byte for byte and do not use the value.
    int Tolerance;  // per channel, between the source and the extracted pixels
  };
  // The compression switch is varied against the format on purpose: Group 4 is written with it off
  // and must still carry its CCITT filter, and a JPEG is written with it on and must not gain a
  // Flate filter.
  const Case cases[] = {
      {"bitmap, Flate", "quad16_24bpp.bmp", false, F::ifBMP, true, "rgb", 3, 8, "image", 0},
      {"bitmap, raw", "quad16_24bpp.bmp", false, F::ifBMP, false, "rgb", 3, 8, "image", 0},
      {"bitmap as JPEG", "quad16_24bpp.bmp", false, F::ifJPEG, true, "rgb", 3, 8, "jpeg", 40},
      {"1-bit, Group 3", "quad16_1bpp.bmp", false, F::ifCCITT3, true, "gray", 1, 1, "ccitt", 0},
      {"1-bit, Group 4", "quad16_1bpp.bmp", false, F::ifCCITT4, false, "gray", 1, 1, "ccitt", 0},
      {"colour to Group 4", "quad16_24bpp.bmp", false, F::ifCCITT4, true, "gray", 1, 1, "ccitt", -1},
      {"JPEG", "quad16.jpg", true, F::ifJPEG, true, "rgb", 3, 8, "jpeg", 0},
      {"gray JPEG", "quad16_gray.jpg", true, F::ifJPEG, true, "gray", 1, 8, "jpeg", 0},
      {"CMYK JPEG", "quad16_cmyk.jpg", true, F::ifJPEG, true, "cmyk", 4, 8, "jpeg", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh directory per case keeps an "x-000" file extracted for an earlier case from being
    // read as the result of this one.
    TTempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    const auto source = ReadBytes(Fixture(c.File));
    ASSERT_FALSE(source.empty());
    const Bitmap original = DecodeImage(source);
    TImageEngine engine;
    engine.GetCompression().SetEnabled(c.Compress);
    engine.GetImageSettings().SetOutputImageFormat(c.Format);
    // Stretching makes the 16-pixel picture fill the 160-pixel rectangle. The probes further down
    // multiply source coordinates by ten and would miss their quadrants without it.
    engine.GetImageSettings().SetStretch(true);
    // 16 x 16 pixels drawn ten times as large, 100 pixels from the top left corner.
    const TkwRect rect{100, 100, 260, 260};
    const fs::path pdf = Save(engine.Write([&](TImageEngine& e) {
                                if (c.Direct) {
                                  MemoryStream stream{std::span<const std::uint8_t>(source)};
                                  e.DrawJPEGDirect(rect, 16, 16, stream);
                                } else {
                                  e.DrawImage(rect, TkwGraphic(original));
                                }
                              }),
                              dir.Path());
    const std::vector<TImageRow> rows = ListImages(pdf);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Type, "image");
    EXPECT_EQ(rows[0].Width, 16);
    EXPECT_EQ(rows[0].Height, 16);
    EXPECT_EQ(rows[0].Color, c.Color);
    EXPECT_EQ(rows[0].Comp, c.Comp);
    EXPECT_EQ(rows[0].Bpc, c.Bpc);
    EXPECT_EQ(rows[0].Enc, c.Enc);
    // Without compression only the JPEG and CCITT filters remain.
    const TWrittenPDF written(std::string(engine.Output.GetBytes().begin(), engine.Output.GetBytes().end()));
    const std::string dictionary = written.Object(rows[0].Object);
    // The comparison works both ways: Flate must be there for a compressed bitmap and must be
    // absent for the raw bitmap and for every JPEG and CCITT case.
    EXPECT_EQ(dictionary.find("FlateDecode") != std::string::npos, c.Format == F::ifBMP && c.Compress) << dictionary;
    if (c.Bpc == 1) {
      // Group 3 is K 0, Group 4 K -1.
      const std::string k = c.Format == F::ifCCITT3 ? "0" : "-1";
      EXPECT_NE(dictionary.find("/DecodeParms [<</K " + k + " /Columns 16 /Rows 16 >>]"), std::string::npos) << dictionary;
    }

    int status = 0;
    if (c.Direct) {
      // The JPEG data go into the file unchanged.
      RunTool("pdfimages -j " + Quoted(pdf) + " " + Quoted(dir.Path() / "x"), status);
      // pdfimages numbers its output from 000, and with -j it stores DCT data as they stand, so
      // equal files mean that nothing was encoded again on the way.
      EXPECT_EQ(ReadBytes(dir.Path() / "x-000.jpg"), source);
    } else if (c.Tolerance >= 0) {
      RunTool("pdfimages -png " + Quoted(pdf) + " " + Quoted(dir.Path() / "x"), status);
      const auto png = ReadBytes(dir.Path() / "x-000.png");
      ASSERT_FALSE(png.empty());
      const Bitmap extracted = DecodeImage(png);
      ASSERT_EQ(extracted.GetWidth(), 16);
      // For a lossy case columns and rows 6 to 9 are left out: |2x - 15| is 3 at x = 6 but 5 at x
      // = 5. That drops two pixels on each side of the edge between 7 and 8 and keeps the inside
      // of the quadrants.
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
          // A lossy coding smears colour across the quadrant edges.
          if (c.Tolerance > 0 && (std::abs(2 * x - 15) < 5 || std::abs(2 * y - 15) < 5)) continue;
          EXPECT_LE(Distance(extracted.GetPixel(x, y), original.GetPixel(x, y)), c.Tolerance)
              << x << "," << y << ": " << Hex(extracted.GetPixel(x, y)) << " for " << Hex(original.GetPixel(x, y));
        }
      }
    }
    // Both renderers put the picture's quadrants where it was drawn, in its colours (pixels darker than
    // half intensity become black for CCITT).
    for (const std::string tool : {"pdftoppm", "mutool"}) {
      SCOPED_TRACE(tool);
      const Bitmap page = Render(pdf, tool, dir.Path());
      ASSERT_EQ(page.GetWidth(), 816);
      // The four probes lie in one quadrant each. Source pixel 4 covers page pixels 140 to 149 and
      // is read at 145, in its middle, so smoothing at the pixel borders does not reach the
      // sample.
      for (const auto [x, y] : {std::pair{4, 4}, std::pair{12, 4}, std::pair{4, 12}, std::pair{12, 12}}) {
        Argb expected = original.GetPixel(x, y);
        if (c.Bpc == 1) {
          // The weights add up to 1000, so the limit 128000 stands for a grey value of 128. Pure
          // red gives 299 x 255 = 76245 and blue 29070, which turn black, while green gives 149685
          // and turns white.
          const int luminance = 299 * RedOf(expected) + 587 * GreenOf(expected) + 114 * BlueOf(expected);
          expected = luminance < 128000 ? 0xFF000000 : 0xFFFFFFFF;
        }
        const Argb seen = page.GetPixel(100 + x * 10 + 5, 100 + y * 10 + 5);
        // Poppler turns CMYK into RGB by its own curves; inverted data would be the far colour.
        const int tolerance = c.Bpc == 1 ? 0 : c.Comp == 4 && tool == "pdftoppm" ? 120 : 40;
        EXPECT_LE(Distance(seen, expected), tolerance) << x << "," << y << ": " << Hex(seen);
      }
    }
  }
}

// Group 4 data decode to the source bits in the fax tools as well.
TEST(TkwPDFImagesTest, Group4DataDecodeInTheFaxTools) {
  if (!HaveTools()) GTEST_SKIP() << "a reference tool is not installed; scripts/setup.sh installs them";
  TTempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  // A 61 x 23 picture of stripes and a disc: runs of many lengths, rows alike and unlike the one above.
  Bitmap picture(61, 23, PixelFormat::Rgb24);
  // The width of 61 is no multiple of 8, so a row of single bits ends inside a byte: seven full
  // bytes and five bits.
  for (int y = 0; y < 23; ++y) {
    for (int x = 0; x < 61; ++x) {
      // The disc has a radius of just under 9 around (30, 11) and covers rows 3 to 19, so it lies
      // wholly inside the 23 rows.
      const bool disc = (x - 30) * (x - 30) + (y - 11) * (y - 11) < 81;
      // The unequal sign inverts the stripes inside the disc. At (0, 0) the stripe sum is 0, even,
      // and the pixel is black; at the centre 30 / 7 + 11 / 5 = 4 + 2 is even as well, but the
      // disc turns it white.
      const bool black = disc != ((x / 7 + y / 5) % 2 == 0);
      picture.SetPixel(x, y, black ? 0xFF000000 : 0xFFFFFFFF);
    }
  }
  TImageEngine engine;
  engine.GetImageSettings().SetOutputImageFormat(F::ifCCITT4);
  const std::string bytes = engine.Write([&](TImageEngine& e) { e.DrawImage(TkwRect{0, 0, 61, 23}, TkwGraphic(picture)); });
  Save(bytes, dir.Path());
  const TWrittenPDF pdf(bytes);
  int image = 0;
  // The search begins behind object 5, which the resource tests below read as the shared resource
  // dictionary, and ends at the first image. Zero is kept as the sign that none was found.
  for (int n = 6; n < pdf.GetSize() && image == 0; ++n) {
    if (pdf.Object(n).find("/Subtype/Image") != std::string::npos) image = n;
  }
  ASSERT_GT(image, 0);
  EXPECT_NE(pdf.Object(image).find("/DecodeParms [<</K -1 /Columns 61 /Rows 23 >>]"), std::string::npos);
  const std::string data = pdf.StreamData(image);
  std::ofstream(dir.Path() / "g4.raw", std::ios::binary) << data;
  int status = 0;
  // The raw stream has no header, so everything the decoder must know is on the command line: -4
  // for the coding, -M for bits that run from the high end of a byte, and -X for the row width.
  std::string said = RunTool("fax2tiff -4 -M -X 61 -o " + Quoted(dir.Path() / "g4.tif") + " " +
                                 Quoted(dir.Path() / "g4.raw"),
                             status);
  ASSERT_EQ(status, 0) << said;
  said = RunTool("convert " + Quoted(dir.Path() / "g4.tif") + " " + Quoted(dir.Path() / "g4.png"), status);
  ASSERT_EQ(status, 0) << said;
  const Bitmap decoded = DecodeImage(ReadBytes(dir.Path() / "g4.png"));
  ASSERT_EQ(decoded.GetWidth(), 61);
  // The fax tool has no row count and makes one more, white, row of the end-of-block code.
  ASSERT_GE(decoded.GetHeight(), 23);
  ASSERT_LE(decoded.GetHeight(), 24);
  int differing = 0;
  for (int y = 0; y < decoded.GetHeight(); ++y) {
    for (int x = 0; x < 61; ++x) {
      const Argb expected = y < 23 ? picture.GetPixel(x, y) : 0xFFFFFFFF;
      // Each comparison adds 0 or 1, so the sum is the number of wrong pixels. Alpha is masked
      // out, and a row 23, if the tool made one, has to be white throughout.
      differing += (decoded.GetPixel(x, y) & 0xFFFFFF) != (expected & 0xFFFFFF);
    }
  }
  EXPECT_EQ(differing, 0);
}

// Data handed over as JPEG are labelled by what they hold: the frame header gives size and colour space, data
// of another picture format are written as RGB rows, and data no reader takes draw nothing.
TEST(TkwPDFImagesTest, PassedThroughDataAreLabelledByWhatTheyHold) {
  if (!HaveTools()) GTEST_SKIP() << "a reference tool is not installed; scripts/setup.sh installs them";
  const auto jpeg = ReadBytes(Fixture("quad16.jpg"));
  std::vector<std::uint8_t> twoComponents = jpeg;
  // The frame header's component count, in a copy: two components are no PDF colour space.
  for (std::size_t i = 2; i + 9 < twoComponents.size(); ++i) {
    // FF C0 opens a baseline frame header. Two marker bytes, two of length, one of precision, two
    // of height and two of width come before the component count, which puts it at offset 9. The
    // loop bound keeps that offset inside the data, and the scan starts at 2, behind the
    // start-of-image marker.
    if (twoComponents[i] == 0xFF && twoComponents[i + 1] == 0xC0) {
      twoComponents[i + 9] = 2;
      break;
    }
  }
  std::vector<std::uint8_t> garbage(300);
  // The bytes are the same in each run and start with 11, 48, 85, which is no JPEG, PNG or BMP
  // signature. As 37 is odd, all 256 values occur before the sequence repeats.
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = std::uint8_t(i * 37 + 11);
  // The data begin like a JPEG and stop after the first of the two length bytes of the frame
  // header, so neither size nor component count is there to be read.
  const std::vector<std::uint8_t> shortMarker = {0xFF, 0xD8, 0xFF, 0xC0, 0x00};
  struct Case {
    const char* Name;
    std::vector<std::uint8_t> Data;
    const char* Enc;  // nullptr: nothing is drawn
    const char* Color;
  };
  const Case cases[] = {
      {"PNG data", ReadBytes(Fixture("quad16_rgb.png")), "image", "rgb"},
      {"BMP data", ReadBytes(Fixture("quad16_24bpp.bmp")), "image", "rgb"},
      {"two components", twoComponents, nullptr, nullptr},
      {"no picture", garbage, nullptr, nullptr},
      {"a marker cut short", shortMarker, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    TImageEngine engine;
    const std::string bytes = engine.Write([&](TImageEngine& e) {
      MemoryStream stream{std::span<const std::uint8_t>(c.Data)};
      // The size the caller claims is not what is written.
      e.DrawJPEGDirect(TkwRect{100, 100, 260, 260}, 99, 7, stream);
    });
    // Save runs its checks for the refused data too: a picture that cannot be read must still
    // leave a well-formed document behind.
    const fs::path pdf = Save(bytes, dir.Path());
    const std::vector<TImageRow> rows = ListImages(pdf);
    if (!c.Enc) {
      EXPECT_TRUE(rows.empty());
      // An empty image list alone would not show a leftover drawing operator, so the page content
      // is searched for one as well.
      EXPECT_EQ(TWrittenPDF(bytes).PageContent(TWrittenPDF(bytes).Pages()[0]).find(" Do"), std::string::npos);
      continue;
    }
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Width, 16);
    EXPECT_EQ(rows[0].Height, 16);
    EXPECT_EQ(rows[0].Enc, c.Enc);
    EXPECT_EQ(rows[0].Color, c.Color);
    const Bitmap page = Render(pdf, "mutool", dir.Path());
    ASSERT_EQ(page.GetWidth(), 816);
    // Page pixel 140 is source pixel (140 - 100) / 10 = 4 in both directions, inside the red top
    // left quadrant. Swapped colour channels would show blue here.
    EXPECT_LE(Distance(page.GetPixel(140, 140), 0xFFFF0000), 8) << Hex(page.GetPixel(140, 140));
  }
}

// --- Resources ---

// The "/Name Do" operands of a content stream.
std::set<std::string> DrawnNames(const std::string& content) {
  std::set<std::string> names;
  static const std::regex kDo("(/[A-Za-z0-9_]+) Do");
  // Only the captured name is stored, without the operator behind it, and the set keeps one entry
  // for a name drawn several times.
  for (std::sregex_iterator it(content.begin(), content.end(), kDo), end; it != end; ++it) names.insert((*it)[1]);
  return names;
}

// The test draws seven times from three sources over three pages and then compares three things:
// the names used in the contents, the entries of the shared resource dictionary and the image
// objects in the file. In a name such as Img0_1 the first number belongs to the source and the
// second to the variant of it, here the bitmap written as JPEG.
TEST(TkwPDFImagesTest, OneObjectPerVariantAndEveryDrawnNameListed) {
  if (!HaveTools()) GTEST_SKIP() << "a reference tool is not installed; scripts/setup.sh installs them";
  TTempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  const Bitmap quad = DecodeImage(ReadBytes(Fixture("quad16_24bpp.bmp")));
  const auto jpeg = ReadBytes(Fixture("quad16.jpg"));
  const auto gray = ReadBytes(Fixture("quad16_gray.jpg"));
  TImageEngine engine;
  engine.GetPreferences().SetUseImagesAsResources(true);
  const std::string bytes = engine.Write([&](TImageEngine& e) {
    const int index = e.AddImageAsResource(TkwGraphic(quad));
    // Page 1: the resource twice with the same settings and once written as JPEG, and a JPEG.
    e.DrawImage(TkwRect{10, 10, 42, 42}, index);
    e.DrawImage(TkwRect{50, 10, 82, 42}, index);
    e.GetImageSettings().SetOutputImageFormat(F::ifJPEG);
    e.DrawImage(TkwRect{10, 50, 74, 114}, index);
    e.GetImageSettings().SetOutputImageFormat(F::ifBMP);
    MemoryStream first{std::span<const std::uint8_t>(jpeg)};
    e.DrawJPEGDirect(TkwRect{100, 10, 132, 42}, 16, 16, first);
    // Page 2: another JPEG, which must not hide the first one's object.
    e.NewPage();
    MemoryStream second{std::span<const std::uint8_t>(gray)};
    e.DrawJPEGDirect(TkwRect{100, 10, 132, 42}, 16, 16, second);
    // Page 3: the resource at its first size and the first JPEG again.
    e.NewPage();
    e.DrawImage(TkwRect{10, 10, 42, 42}, index);
    // The first JPEG comes back through a new stream object, so finding its earlier image again
    // cannot rest on the stream being the same one. The expected names hold no fourth source.
    MemoryStream again{std::span<const std::uint8_t>(jpeg)};
    e.DrawJPEGDirect(TkwRect{100, 10, 132, 42}, 16, 16, again);
  });
  const fs::path path = Save(bytes, dir.Path());
  const TWrittenPDF pdf(bytes);
  const std::string resources = pdf.Object(5);
  std::set<std::string> drawn;
  const std::vector<int> pages = pdf.Pages();
  ASSERT_EQ(pages.size(), 3u);
  for (int page : pages) {
    for (const std::string& name : DrawnNames(pdf.PageContent(page))) {
      drawn.insert(name);
      // Listed in the shared resources, naming an image.
      const std::regex entry(name + " ([0-9]+) 0 R");
      std::smatch match;
      // The pattern has a blank after the name, so Img0_1 cannot be satisfied by a longer name
      // that starts the same way. The captured number leads to the object, which must be an image.
      ASSERT_TRUE(std::regex_search(resources, match, entry)) << name << " not in " << resources;
      EXPECT_NE(pdf.Object(std::stoi(match[1])).find("/Subtype/Image"), std::string::npos) << name;
    }
  }
  // Two variants of the bitmap and one object per JPEG, each written once.
  EXPECT_EQ(drawn, (std::set<std::string>{"/Img0_0", "/Img0_1", "/Img1_0", "/Img2_0"}));
  EXPECT_EQ(ListImages(path).size(), 7u);  // one row per drawing: 4 + 1 + 2
  int objects = 0;
  // Counting objects finds a picture that was written twice but drawn from only one copy; the set
  // of drawn names would not show that.
  for (int n = 6; n < pdf.GetSize(); ++n) objects += pdf.Object(n).find("/Subtype/Image") != std::string::npos;
  EXPECT_EQ(objects, 4);
}

// --- Placement ---

TEST(TkwPDFImagesTest, PlacementOfSizesInclinationsMirrorsAndOpacity) {
  struct Case {
    const char* Name;
    double X, Y, Width, Height;
    int Inclination, Opacity;
    const char* Expected;  // the placement text after the frame
  };
  // A pixel is 72 / 96 = 0.75 point and PDF counts y upwards on a page 792 points high. So 32 x 16
  // pixels become 24 x 12 points, x is 10 x 0.75 = 7.5, and y is 792 - (20 + 16) x 0.75 = 765. A
  // mirrored width starts from the right edge, 42 x 0.75 = 31.5, with a scale of -24. In the
  // quarter turn the height runs to the left, so the origin moves 12 points right, to 19.5.
  const Case cases[] = {
      {"plain", 10, 20, 32, 16, 0, 100, "\r\nq\r\n24.0000 0 0 12.0000 7.5000 765.0000 cm\r\n/Img0_0 Do\r\nQ"},
      {"full turn", 10, 20, 32, 16, 360, 100, "\r\nq\r\n24.0000 0 0 12.0000 7.5000 765.0000 cm\r\n/Img0_0 Do\r\nQ"},
      {"zero size is one pixel", 10, 20, 0, 0, 0, 100,
       "\r\nq\r\n0.7500 0 0 0.7500 7.5000 776.2500 cm\r\n/Img0_0 Do\r\nQ"},
      {"mirrored across", 10, 20, -32, 16, 0, 100,
       "\r\nq\r\n-24.0000 0 0 12.0000 31.5000 765.0000 cm\r\n/Img0_0 Do\r\nQ"},
      {"mirrored upright", 10, 20, 32, -16, 0, 100,
       "\r\nq\r\n24.0000 0 0 -12.0000 7.5000 777.0000 cm\r\n/Img0_0 Do\r\nQ"},
      {"half opaque", 10, 20, 32, 16, 0, 50,
       "\r\nq\r\n24.0000 0 0 12.0000 7.5000 765.0000 cm\r\n/GSa50 gs\r\n/Img0_0 Do\r\nQ"},
      {"quarter turn", 10, 20, 32, 16, 90, 100,
       "\r\nq 1 0 0 1 19.5000 777.0000 cm\r0.0000 1.0000 -1.0000 0.0000 0 0 cm\r24.0000 0 0 12.0000 0 0 cm\r"
       "/Img0_0 Do\r\nQ"},
  };
  const Bitmap quad = DecodeImage(ReadBytes(Fixture("quad16_24bpp.bmp")));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TImageEngine engine;
    std::string placed;
    int index = -1;
    // The lambda holds index by reference and reads it only when the page is rendered. By then the
    // draw callback given to Write has stored the real number; a copy taken here would still be
    // -1.
    engine.OnPage = [&](TImageEngine& e) {
      TkwImageItem item;
      item.SetSettings(e.GetImageSettings());
      item.GetSettings().SetInclination(c.Inclination);
      item.GetSettings().SetOpacity(c.Opacity);
      item.SetIndexNo(index);
      item.SetX(c.X);
      item.SetY(c.Y);
      item.SetWidth(c.Width);
      item.SetHeight(c.Height);
      // The absolute sizes keep the rectangle in order, left before right: a width of -32 at x =
      // 10 still spans 10 to 42. The mirroring is told only by the signs of Width and Height.
      item.SetDisplayRect({c.X, c.Y, c.X + std::fabs(c.Width), c.Y + std::fabs(c.Height)});
      // The text added behind this mark is exactly what RenderImage wrote, free of the page's
      // opening operators.
      const std::size_t mark = e.GetContentStream().size();
      e.RenderImage(item);
      placed = e.GetContentStream().substr(mark);
    };
    const std::string bytes = engine.Write([&](TImageEngine& e) { index = e.AddImageAsResource(TkwGraphic(quad)); });
    EXPECT_EQ(index, 0);
    EXPECT_EQ(placed, c.Expected);
    const auto report = CheckPageContents(TWrittenPDF(bytes));
    EXPECT_TRUE(report.Ok()) << report.Text();
  }
}

// The operators of a content text: numbers, names, arrays and line ends dropped.
std::string Operators(const std::string& text) {
  std::string ops;
  std::istringstream tokens(std::regex_replace(text, std::regex("[\r\n]"), " "));
  for (std::string token; tokens >> token;) {
    // An array is split at its blanks, so "[3 1] 0 d" arrives as "[3", "1]", "0" and "d", and only
    // "d" stays. In the same way "1.0000 0 0 rg 7.5000 765.0000 m" becomes "rg m".
    if (std::regex_match(token, std::regex("-?[0-9.]+|/.*|\\[.*|.*\\]"))) continue;
    ops += (ops.empty() ? "" : " ") + token;
  }
  return ops;
}

// Only the order of operators is compared here, as the placement test above already covers the
// numbers. With a painting brush the text has three q to Q groups: background, border lines and
// picture. A clear brush drops the first group.
TEST(TkwPDFImagesTest, FramesAndTheirBackgrounds) {
  struct Case {
    const char* Name;
    bool AllSides;
    CanvasBrushStyle Brush;
    TkwPDFSubVersion Version;
    const char* Expected;
  };
  using S = CanvasBrushStyle;
  using V = TkwPDFSubVersion;
  // Four sides make one path closed by s, while left and top alone are two separate lines, "m l m
  // l", stroked by S.
  const Case cases[] = {
      {"solid, four sides", true, S::Solid, V::sPDF_VER14, "q rg m l l l l f Q q d w RG m l l l l s Q q cm Do Q"},
      {"clear, left and top", false, S::Clear, V::sPDF_VER14, "q d w RG m l m l S Q q cm Do Q"},
      {"hatched", true, S::Cross, V::sPDF_VER14, "q cs scn m l l l l h f Q q d w RG m l l l l s Q q cm Do Q"},
      // PDF/A paints through the ICC colour space, a hatch as a solid fill; a clear brush paints nothing.
      {"PDF/A, hatched", true, S::Cross, V::sPDFA_VER2B, "q cs scn m l l l l f Q q d w CS SCN m l l l l s Q q cm Do Q"},
      {"PDF/A, clear", true, S::Clear, V::sPDFA_VER2B, "q d w CS SCN m l l l l s Q q cm Do Q"},
  };
  const Bitmap quad = DecodeImage(ReadBytes(Fixture("quad16_24bpp.bmp")));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TImageEngine engine;
    engine.GetPDFPreferences().SetVersion(c.Version);
    std::string placed;
    engine.OnPage = [&](TImageEngine& e) {
      TkwImageItem item;
      item.SetSettings(e.GetImageSettings());
      item.GetSettings().SetIsFrame(true);
      item.SetIndexNo(0);
      item.SetX(10);
      item.SetY(20);
      item.SetWidth(32);
      item.SetHeight(16);
      item.SetDisplayRect({10, 20, 42, 36});
      item.SetPen(CanvasPen{clBlack, 2, CanvasPenStyle::Solid});
      item.SetBrush(EngineBrush{{clRed, c.Brush}, nullptr});
      TkwFrame frame;
      // Only right and bottom are switched. Left and top stay as a new TkwFrame has them, and the
      // second case expects both of these to be drawn.
      frame.SetIsRight(c.AllSides);
      frame.SetIsBottom(c.AllSides);
      item.SetFrame(frame);
      const std::size_t mark = e.GetContentStream().size();
      e.RenderImage(item);
      placed = e.GetContentStream().substr(mark);
    };
    const std::string bytes = engine.Write([&](TImageEngine& e) { e.AddImageAsResource(TkwGraphic(quad)); });
    EXPECT_EQ(Operators(placed), c.Expected) << placed;
    const auto report = CheckPageContents(TWrittenPDF(bytes));
    EXPECT_TRUE(report.Ok()) << report.Text();
  }
}

// A picture mirrored by the metafile's world transform shows mirrored.
TEST(TkwPDFImagesTest, MirroredPictureRendersMirrored) {
  if (!HaveTools()) GTEST_SKIP() << "a reference tool is not installed; scripts/setup.sh installs them";
  TTempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  const Bitmap quad = DecodeImage(ReadBytes(Fixture("quad16_24bpp.bmp")));
  TImageEngine engine;
  engine.OnPage = [&](TImageEngine& e) {
    TkwImageItem item;
    item.SetSettings(e.GetImageSettings());
    item.GetSettings().SetStretch(true);
    // The single resource added in the draw callback gets number 0, as the placement test checks,
    // so the number can be written here before the picture is added.
    item.SetIndexNo(0);
    item.SetX(100);
    item.SetY(100);
    item.SetWidth(-160);
    item.SetHeight(160);
    item.SetDisplayRect({100, 100, 260, 260});
    e.RenderImage(item);
  };
  const fs::path pdf =
      Save(engine.Write([&](TImageEngine& e) { e.AddImageAsResource(TkwGraphic(quad)); }), dir.Path());
  for (const std::string tool : {"pdftoppm", "mutool"}) {
    SCOPED_TRACE(tool);
    const Bitmap page = Render(pdf, tool, dir.Path());
    ASSERT_EQ(page.GetWidth(), 816);
    // Left and right quadrants change places.
    EXPECT_LE(Distance(page.GetPixel(145, 145), quad.GetPixel(12, 4)), 2) << Hex(page.GetPixel(145, 145));
    // Page pixel 225 is drawn column (225 - 100) / 10 = 12, which the mirror takes from source
    // column 15 - 12 = 3. That lies in the same quadrant as the probed column 4.
    EXPECT_LE(Distance(page.GetPixel(225, 145), quad.GetPixel(4, 4)), 2) << Hex(page.GetPixel(225, 145));
  }
}

// --- Alpha ---

TEST(TkwPDFImagesTest, BlendedPictureGetsASoftMaskExceptAtPDFA1) {
  if (!HaveTools()) GTEST_SKIP() << "a reference tool is not installed; scripts/setup.sh installs them";
  Metafile metafile;
  metafile.LoadFromFile(std::string(KW_TEST_DATA_DIR) + "/export/engine/metafile/image_alpha_pixels.emf");
  // PDF/A-1 does not allow soft masks, so the same metafile has to give the picture alone there.
  // At PDF 1.4 pdfimages lists the mask as a row of its own right after its picture.
  for (const TkwPDFSubVersion version : {TkwPDFSubVersion::sPDF_VER14, TkwPDFSubVersion::sPDFA_VER1B}) {
    const bool masked = version == TkwPDFSubVersion::sPDF_VER14;
    SCOPED_TRACE(masked ? "PDF 1.4" : "PDF/A-1");
    TTempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    TImageEngine engine;
    engine.GetPDFPreferences().SetVersion(version);
    const fs::path pdf = Save(engine.Write([&](TImageEngine& e) { e.PlayMetafile(metafile); }), dir.Path());
    const std::vector<TImageRow> rows = ListImages(pdf);
    ASSERT_EQ(rows.size(), masked ? 2u : 1u);
    EXPECT_EQ(rows[0].Type, "image");
    EXPECT_EQ(rows[0].Color, "rgb");
    if (masked) {
      EXPECT_EQ(rows[1].Type, "smask");
      EXPECT_EQ(rows[1].Color, "gray");
      EXPECT_EQ(rows[1].Bpc, 8);
      // The mask carries one alpha value for each pixel of the picture, so both have the same
      // size.
      EXPECT_EQ(rows[1].Width, rows[0].Width);
      EXPECT_EQ(rows[1].Height, rows[0].Height);
    }
  }
}

// --- Patterns and backgrounds ---

TEST(TkwPDFImagesTest, HatchBrushesFillWithTilingPatterns) {
  if (!HaveTools()) GTEST_SKIP() << "a reference tool is not installed; scripts/setup.sh installs them";
  TTempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  using S = CanvasBrushStyle;
  const S styles[] = {S::Horizontal, S::Vertical, S::FDiagonal, S::BDiagonal, S::Cross, S::DiagCross};
  TImageEngine engine;
  const std::string bytes = engine.Write([&](TImageEngine& e) {
    // Without an outline the only red in a square comes from its hatch, so a brush that paints
    // nothing cannot pass the colour count.
    e.GetPen().Style = CanvasPenStyle::Clear;
    for (int i = 0; i < 6; ++i) {
      // The brush keeps the last style, DiagCross, when the loop ends, and the square in the
      // second row is filled with it.
      e.GetBrush().Style = styles[i];
      e.GetBrush().Color = clRed;
      e.Rectangle(20 + i * 110, 20, 120 + i * 110, 120, true);
    }
    // A second use of a style shares its pattern.
    e.Rectangle(20, 200, 120, 300, true);
  });
  const fs::path pdf = Save(bytes, dir.Path());
  const TWrittenPDF written(bytes);
  const std::string resources = written.Object(5);
  EXPECT_NE(resources.find("/CSP [/Pattern /DeviceRGB]"), std::string::npos) << resources;
  // The blank at the end of each name belongs to the search: the object number must follow
  // directly, so one name cannot match as the start of a longer one.
  for (const char* name : {"/PH ", "/PV ", "/PFD ", "/PBD ", "/PC ", "/PDC "}) {
    const std::regex entry(std::string(name) + "([0-9]+) 0 R");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(resources, match, entry)) << name;
    const std::string pattern = written.Object(std::stoi(match[1]));
    EXPECT_NE(pattern.find("/PatternType 1"), std::string::npos) << pattern;
    // Paint type 2 is an uncoloured tile: the lines have no colour of their own and take it from
    // the fill operator. That is why the pattern space above names DeviceRGB as its base, and why
    // one tile can serve brushes of different colours.
    EXPECT_NE(pattern.find("/PaintType 2"), std::string::npos) << pattern;
  }
  for (const std::string tool : {"pdftoppm", "mutool"}) {
    SCOPED_TRACE(tool);
    const Bitmap page = Render(pdf, tool, dir.Path());
    ASSERT_EQ(page.GetWidth(), 816);
    for (int i = 0; i < 7; ++i) {
      // Each hatched square holds red lines with white between them.
      const int left = i < 6 ? 20 + i * 110 : 20, top = i < 6 ? 20 : 200;
      int red = 0, white = 0;
      // Ten pixels are left out on each side, so the edge of the square does not count. The
      // remaining field has 80 x 80 = 6400 pixels.
      for (int y = top + 10; y < top + 90; ++y) {
        for (int x = left + 10; x < left + 90; ++x) {
          const Argb c = page.GetPixel(x, y);
          // Lines 0.3 points wide are drawn light: any clearly reddish pixel counts.
          red += RedOf(c) > GreenOf(c) + 40 && GreenOf(c) == BlueOf(c);
          white += Distance(c, 0xFFFFFFFF) < 30;
        }
      }
      // More than a sixteenth of the field must be reddish and more than a quarter nearly white. A
      // solid red fill fails the second limit, and an empty square or black lines fail the first,
      // since their red does not exceed their green.
      EXPECT_GT(red, 400) << "square " << i;
      EXPECT_GT(white, 1600) << "square " << i;
    }
  }
}

TEST(TkwPDFImagesTest, BackgroundColourAndPicture) {
  if (!HaveTools()) GTEST_SKIP() << "a reference tool is not installed; scripts/setup.sh installs them";
  using D = TkwBackgroundDisplayType;
  const Bitmap quad = DecodeImage(ReadBytes(Fixture("quad16_24bpp.bmp")));
  // Wider than the page, not taller: top rows red, bottom rows blue.
  Bitmap wide(700, 16, PixelFormat::Rgb24);
  // At one point per pixel the picture is 700 points wide on a page of 612, but only 16 high on
  // one of 792. Fitted to the page, its colour change moves to half the page height, pixel 528,
  // between the probes at 100 and 1000.
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 700; ++x) wide.SetPixel(x, y, y < 8 ? 0xFFFF0000 : 0xFF0000FF);
  }
  struct Probe {
    int X, Y;  // page pixels at 96 dpi
    Argb Colour;
  };
  struct Case {
    const char* Name;
    // TColor has red in its lowest byte: 0x00FFFF is red FF, green FF, blue 00, the yellow that
    // the probes expect. Read in the order of an Argb value it would be cyan.
    TColor Colour;
    const Bitmap* Picture;
    D Type;
    F Format;
    std::vector<Probe> Probes;
  };
  // The colours are the picture's quadrants. Centred, it spans pixels 397.3 to 418.7 across and
  // 517.3 to 538.7 down, so 400 and 416 fall left and right of its middle. Tiled, the lowest row
  // starts at 1034.7 and changes colour at 1045.3: y = 1040 is red, 1052 blue, and 1030 already
  // lies in the blue half of the tile above. At x = 25 the second tile has begun.
  const Argb red = 0xFFFF0000, green = 0xFF00FF00, blue = 0xFF0000FF, white = 0xFFFFFFFF, yellow = 0xFFFFFF00;
  // The 16-pixel picture is 16 points: 21.33 pixels at 96 dpi. The page is 816 x 1056 pixels.
  const Case cases[] = {
      {"colour only", TColor(0x00FFFF), nullptr, D::dtCenter, F::ifBMP, {{5, 5, yellow}, {810, 1050, yellow}}},
      {"no colour", TColor(0x1FFFFFFF), nullptr, D::dtCenter, F::ifBMP, {{408, 528, white}}},
      {"top left", clWhite, &quad, D::dtTopLeft, F::ifBMP, {{4, 4, red}, {17, 4, green}, {4, 17, blue}, {40, 40, white}}},
      {"centre", clWhite, &quad, D::dtCenter, F::ifBMP,
       {{400, 520, red}, {416, 520, green}, {400, 536, blue}, {5, 5, white}}},
      {"bottom right", clWhite, &quad, D::dtBottomRight, F::ifBMP, {{811, 1038, green}, {798, 1038, red}, {780, 1040, white}}},
      // Tiles start at the page's bottom left corner.
      {"tiled", clWhite, &quad, D::dtTile, F::ifBMP,
       {{4, 1040, red}, {15, 1040, green}, {25, 1040, red}, {4, 1052, blue}, {4, 1030, blue}}},
      {"written as GIF elsewhere", clWhite, &quad, D::dtTopLeft, F::ifCCITT4, {{4, 4, red}, {17, 4, green}}},
      // A picture overflowing the page one way only is fitted into the page like one overflowing both ways.
      {"overflowing across", clWhite, &wide, D::dtTopLeft, F::ifBMP, {{400, 100, red}, {400, 1000, blue}, {810, 5, red}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    TImageEngine engine;
    engine.GetImageSettings().SetOutputImageFormat(c.Format);
    engine.SetBackgroundColor(c.Colour);
    if (c.Picture) engine.SetBackgroundImage(c.Picture);
    engine.SetBackgroundImageDisplayType(c.Type);
    // The extra page makes the document two pages long, so an image written once per page would be
    // counted twice below.
    const std::string bytes = engine.Write([](TImageEngine& e) { e.NewPage(); });
    const fs::path pdf = Save(bytes, dir.Path());
    const TWrittenPDF written(bytes);
    if (!c.Picture) {
      EXPECT_EQ(written.PageContent(written.Pages()[0]).find(" re f") != std::string::npos, c.Colour != TColor(0x1FFFFFFF));
    } else {
      // One picture for the document, shown on every page, in RGB rows whatever the output format.
      int images = 0;
      for (int n = 6; n < written.GetSize(); ++n) {
        const std::string object = written.Object(n);
        if (object.find("/Subtype/Image") == std::string::npos) continue;
        ++images;
        EXPECT_NE(object.find("/ColorSpace/DeviceRGB/Filter/FlateDecode"), std::string::npos) << object;
      }
      EXPECT_EQ(images, 1);
    }
    for (const std::string tool : {"pdftoppm", "mutool"}) {
      SCOPED_TRACE(tool);
      const Bitmap page = Render(pdf, tool, dir.Path());
      ASSERT_EQ(page.GetWidth(), 816);
      for (const Probe& p : c.Probes) {
        EXPECT_LE(Distance(page.GetPixel(p.X, p.Y), p.Colour), 8)
            << p.X << "," << p.Y << ": " << Hex(page.GetPixel(p.X, p.Y));
      }
    }
  }
}

// --- Poly shapes ---

TEST(TkwPDFImagesTest, PolyShapesAndPolyPolygons) {
  const auto shape = [](TkwShapeType type, std::vector<TkwPoint> points, CanvasPenStyle pen, bool fill) {
    auto item = std::make_unique<TkwShapeItem>(fill, type);
    item->SetPoints(points);
    item->SetPen(CanvasPen{clBlue, 1, pen});
    if (fill) item->SetBrush(EngineBrush{{clRed, CanvasBrushStyle::Solid}, nullptr});
    return item;
  };
  const std::vector<TkwPoint> square{{0, 0}, {40, 0}, {40, 40}, {0, 40}};
  // Both outlines run the same way round. Inside the inner square the winding number is therefore
  // 2 and a winding fill paints it, while an even-odd fill leaves it as a hole. The operators f
  // and f* thus really mean different pictures here.
  const std::vector<TkwPoint> inner{{10, 10}, {30, 10}, {30, 30}, {10, 30}};
  struct Case {
    const char* Name;
    std::function<void(TImageEngine&)> Draw;
    const char* Expected;  // the operators written, in order
  };
  // Four points of an open line give "m l l l". A closed poly shape goes back to its first point
  // with a fourth l before h, while a poly-polygon closes with h alone. Outlines appear twice
  // where fill and stroke are written separately, because a painting operator uses up the current
  // path.
  const Case cases[] = {
      {"open, clear pen: nothing",
       [&](TImageEngine& e) {
         TkwPolyShapeItem item;
         item.AddShape(shape(TkwShapeType::stPolyLine, square, CanvasPenStyle::Clear, false));
         e.RenderPolyShapeItem(item, false);
       },
       ""},
      {"open, visible pen: stroked, neither closed nor filled",
       [&](TImageEngine& e) {
         TkwPolyShapeItem item;
         // The shapes do have a red brush here. That the expected text holds neither rg nor a fill
         // operator shows that an open poly shape ignores it.
         item.AddShape(shape(TkwShapeType::stPolyLine, square, CanvasPenStyle::Solid, true));
         item.AddShape(shape(TkwShapeType::stPolyLine, inner, CanvasPenStyle::Solid, true));
         e.RenderPolyShapeItem(item, false);
       },
       "q d w RG m l l l m l l l S Q"},
      {"closed, even-odd fill and outline",
       [&](TImageEngine& e) {
         TkwPolyShapeItem item;
         item.SetFillAlternate(true);
         item.AddShape(shape(TkwShapeType::stPolygon, square, CanvasPenStyle::Solid, true));
         item.AddShape(shape(TkwShapeType::stPolygon, inner, CanvasPenStyle::Solid, true));
         e.RenderPolyShapeItem(item, true);
       },
       "q d w RG rg m l l l l h m l l l l h f* m l l l l h m l l l l h s Q"},
      {"poly-polygon, winding fill, clear pen",
       [&](TImageEngine& e) {
         TkwPolyPolygonItem item;
         item.SetNoPoly(2);
         item.SetNoPoints();
         // Entry 0 is the total number of points, and the entries behind it give the points of
         // each polygon: 8 = 4 + 4. The total is in place before SetPoints is called, and the
         // points of both polygons then stand one after the other in a single array.
         item.GetNoPoints()[0] = 8;
         item.GetNoPoints()[1] = 4;
         item.GetNoPoints()[2] = 4;
         item.SetPoints();
         for (int i = 0; i < 4; ++i) item.GetPointArray()[std::size_t(i)] = square[std::size_t(i)];
         for (int i = 0; i < 4; ++i) item.GetPointArray()[std::size_t(i + 4)] = inner[std::size_t(i)];
         item.SetBrush(EngineBrush{{clRed, CanvasBrushStyle::Solid}, nullptr});
         item.SetPen(CanvasPen{clBlack, 1, CanvasPenStyle::Clear});
         e.RenderPolyPolygon(item);
       },
       "q rg m l l l h m l l l h f Q"},
      {"poly-polygon whose counts pass its points keeps the whole polygons",
       [&](TImageEngine& e) {
         TkwPolyPolygonItem item;
         item.SetNoPoly(2);
         item.SetNoPoints();
         item.GetNoPoints()[0] = 4;
         item.GetNoPoints()[1] = 4;
         // The first polygon takes all four points, so nothing is left for the 400 claimed by the
         // second. It is dropped whole, and the expected text has a single "m l l l h" in the fill
         // and again in the stroke.
         item.GetNoPoints()[2] = 400;
         item.SetPoints();
         for (int i = 0; i < 4; ++i) item.GetPointArray()[std::size_t(i)] = square[std::size_t(i)];
         item.SetBrush(EngineBrush{{clRed, CanvasBrushStyle::Cross}, nullptr});
         item.SetPen(CanvasPen{clBlack, 0, CanvasPenStyle::Solid});
         e.RenderPolyPolygon(item);
       },
       "q cs scn m l l l h f d w RG m l l l h s Q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TImageEngine engine;
    std::string written;
    // Nothing is recorded for the page, as Write gets no draw function. The item is rendered
    // straight into the content stream, and the mark cuts out its operators.
    engine.OnPage = [&](TImageEngine& e) {
      const std::size_t mark = e.GetContentStream().size();
      c.Draw(e);
      written = e.GetContentStream().substr(mark);
    };
    const std::string bytes = engine.Write(nullptr);
    // Operators only: numbers, names and line ends dropped.
    std::string ops;
    std::istringstream tokens(std::regex_replace(written, std::regex("[\r\n]"), " "));
    for (std::string token; tokens >> token;) {
      if (std::regex_match(token, std::regex("-?[0-9.]+|/.*|\\[.*|.*\\]"))) continue;
      ops += (ops.empty() ? "" : " ") + token;
    }
    EXPECT_EQ(ops, c.Expected) << written;
    // The comparison above ignores all operands and resource names, so the content checker goes
    // over the complete page in addition.
    const auto report = CheckPageContents(TWrittenPDF(bytes));
    EXPECT_TRUE(report.Ok()) << report.Text();
  }
}

}  // namespace
}  // namespace kw::writer
