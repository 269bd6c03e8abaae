// Tint transforms and lookups against two reference renderers: each case is a one-page file written here
// that fills one square per colour in a Separation, DeviceN or Indexed space; pdftoppm and mutool draw
// render it, and the pixel at the centre of every square must match GetRGB within 1/255.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../parser/ParserTestUtil.h"
#include "ContentTestUtil.h"
#include "kwvPDColorSpace.h"

namespace kw::test {
namespace {

// The page writer and the pixel comparison both place squares with this value, so a change here
// moves both together.
constexpr int kSquare = 12;  // points, and pixels at 72 dpi
// Twelve squares of 12 points make a page 144 points wide, whatever the number of colours; further
// colours go to new rows.
constexpr int kColumns = 12;

// One page to render. Name also becomes part of file names that go unquoted into a shell command,
// so it must hold neither spaces nor shell characters.
struct TRenderCase {
  std::string Name;
  std::string Space;               // the colour space, object 5
  // The first entry is object 6, so Space and the entries themselves refer to one another by fixed
  // numbers such as 6 0 R.
  std::vector<std::string> Extra;  // objects 6, 7, ...
  // Each colour needs at least one component, since the failure trace prints the first; for an
  // Indexed space the value is the index itself.
  std::vector<std::vector<double>> Colours;
};

// Pixels are stored row by row from the top with the channels of a pixel side by side. All sizes
// zero stands for an image that could not be used.
struct TImage {
  int Width = 0;
  int Height = 0;
  int Depth = 0;
  std::string Pixels;
  // In a 144 wide, 3 channel image, x 6, y 6, channel 1 is byte (6 * 144 + 6) * 3 + 1 = 2611. The
  // cast keeps bytes above 127 from turning negative. Bounds are not checked, so callers compare
  // the sizes first.
  int At(int x, int y, int channel) const {
    return static_cast<std::uint8_t>(Pixels[static_cast<std::size_t>((y * Width + x) * Depth + channel)]);
  }
};

// Fixed notation matters because PDF numbers have no exponent form; five decimals keep the
// rounding error far below 1/255.
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.5f", value);
  return text;
}

// Page objects 1 to 4, the space as object 5 and the extra objects after it.
std::vector<std::string> PageObjects(const TRenderCase& c) {
  // Rounds up, so a partly filled last row still gets its height: 21 colours give (21 + 11) / 12 =
  // 2 rows.
  const int rows = (static_cast<int>(c.Colours.size()) + kColumns - 1) / kColumns;
  std::string content;
  for (std::size_t i = 0; i < c.Colours.size(); ++i) {
    const int x = static_cast<int>(i) % kColumns * kSquare;
    // PDF y grows upwards while image rows grow downwards, so the row is flipped to put colour 0
    // at the top. With 2 rows, colour 0 gets y 12 and colour 13 gets y 0.
    const int y = (rows - 1 - static_cast<int>(i) / kColumns) * kSquare;
    content += "/CS0 cs";
    for (const double v : c.Colours[i]) content += " " + Number(v);
    content += " scn " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(kSquare) + " " +
               std::to_string(kSquare) + " re f\n";
  }
  // The position in this list decides the object number that the references in the page and its
  // resources rely on, so nothing may be inserted before the space.
  std::vector<std::string> bodies = {
      "<</Type /Catalog /Pages 2 0 R>>",
      "<</Type /Pages /Kids [3 0 R] /Count 1>>",
      "<</Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(kColumns * kSquare) + " " +
          std::to_string(rows * kSquare) + "] /Resources <</ColorSpace <</CS0 5 0 R>>>> /Contents 4 0 R>>",
      StreamObject("", content),
      c.Space,
  };
  bodies.insert(bodies.end(), c.Extra.begin(), c.Extra.end());
  return bodies;
}

// A binary PPM (P6) or PAM (P7) image.
TImage ReadImage(const std::string& path) {
  const std::string bytes = ReadFileBytes(path);
  TImage image;
  std::istringstream in(bytes);
  std::string magic;
  in >> magic;
  if (magic == "P6") {
    int maxValue = 0;
    in >> image.Width >> image.Height >> maxValue;
    // Takes exactly one separator byte. Reading on with >> would also skip leading pixel bytes
    // that happen to look like white space.
    in.get();
    image.Depth = 3;
  } else if (magic == "P7") {
    std::string key;
    // PAM headers are keyword lines in free order; those not needed here, such as MAXVAL, are
    // skipped up to their line end.
    while (in >> key && key != "ENDHDR") {
      if (key == "WIDTH")
        in >> image.Width;
      else if (key == "HEIGHT")
        in >> image.Height;
      else if (key == "DEPTH")
        in >> image.Depth;
      else
        in.ignore(1 << 10, '\n');
    }
    in.get();
  }
  image.Pixels = bytes.substr(static_cast<std::size_t>(in.tellg()));
  // Too few pixel bytes give an empty image, so the caller's width check fails instead of At
  // reading past the end. The cast comes first so that the product is formed in size_t.
  if (image.Pixels.size() < static_cast<std::size_t>(image.Width) * image.Height * image.Depth) image = TImage{};
  return image;
}

// True when the shell reports exit status 0. Going through the shell is what makes the redirection
// and the built-in "command -v" work.
bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

struct TRenderer {
  std::string Name;
  std::string Tool;
  std::string Command;  // %in and %out are replaced
  // pdftoppm appends .ppm to the output name it is given, while mutool writes to exactly the name
  // after -o.
  std::string OutputSuffix;
};

// At 72 dpi one point becomes one pixel, which the sampling positions depend on. The -singlefile
// option keeps a page number out of the output name, and -N turns off ICC colour management in
// mutool.
const TRenderer kRenderers[] = {
    {"pdftoppm", "pdftoppm", "pdftoppm -r 72 -singlefile %in %out", ".ppm"},
    {"mutool", "mutool", "mutool draw -q -N -O 0 -c rgb -r 72 -F pam -o %out %in 1", ""},
};

// Replaces the first occurrence only, in its own copy of the text. The key must be present, as
// replace throws for the position npos.
std::string Replace(std::string text, const std::string& key, const std::string& value) {
  text.replace(text.find(key), key.size(), value);
  return text;
}

// Maps 16.16 fixed point, where 65536 is 1.0, to 0..255 with rounding: 32768 gives (8355840 +
// 32768) >> 16 = 128, and 65536 gives 255.
int ToByte(int component) { return (component * 255 + 0x8000) >> 16; }

// Writes the case as a PDF, makes the space from the same objects and compares both renderers with
// it. A failed ASSERT leaves this function only, so the test goes on with the next case.
void CompareWithRenderers(const TRenderCase& c) {
  SCOPED_TRACE(c.Name);
  ObjectFile file(PageObjects(c), "/Root 1 0 R");
  auto space = TkwPDColorSpace::MakeColorSpace(file.Get(5), "CS0");
  ASSERT_NE(space, nullptr);
  // The process id keeps test processes that run at the same time out of each other's files.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("kw_render_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string pdf = (dir / (c.Name + ".pdf")).string();
  // The temporary stream is destroyed at the end of this statement, so the file is flushed and
  // closed before a renderer opens it.
  std::ofstream(pdf, std::ios::binary) << file.GetBytes();
  const int rows = (static_cast<int>(c.Colours.size()) + kColumns - 1) / kColumns;
  for (const TRenderer& renderer : kRenderers) {
    SCOPED_TRACE(renderer.Name);
    const std::string out = (dir / (c.Name + "_" + renderer.Name)).string();
    ASSERT_TRUE(Run(Replace(Replace(renderer.Command, "%in", pdf), "%out", out)));
    const TImage image = ReadImage(out + renderer.OutputSuffix);
    // The size checks must come before the pixel reads: they reject the empty image and make sure
    // that every square centre lies inside the picture.
    ASSERT_EQ(image.Width, kColumns * kSquare);
    ASSERT_EQ(image.Height, rows * kSquare);
    ASSERT_GE(image.Depth, 3);
    for (std::size_t i = 0; i < c.Colours.size(); ++i) {
      TkwColorComp color;
      for (std::size_t k = 0; k < c.Colours[i].size(); ++k)
        color.Comps[k] = TkwPDColorSpace::FixedValue(c.Colours[i][k]);
      TkwRGB rgb;
      space->GetRGB(color, rgb);
      // Samples the middle of the square, away from edges where neighbouring colours may blend.
      // Image rows already count from the top, so y is not flipped here: colour 13 is read at (18,
      // 18).
      const int x = static_cast<int>(i) % kColumns * kSquare + kSquare / 2;
      const int y = static_cast<int>(i) / kColumns * kSquare + kSquare / 2;
      SCOPED_TRACE("square " + std::to_string(i) + " colour " + Number(c.Colours[i][0]));
      EXPECT_NEAR(image.At(x, y, 0), ToByte(rgb.R), 1);
      EXPECT_NEAR(image.At(x, y, 1), ToByte(rgb.G), 1);
      EXPECT_NEAR(image.At(x, y, 2), ToByte(rgb.B), 1);
    }
  }
  std::filesystem::remove_all(dir);
}

// Deterministic sample bytes.
std::string Samples(std::size_t count, unsigned seed) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    // Unsigned arithmetic wraps by definition, so a seed gives the same bytes on every platform.
    // Bits 16 to 23 are taken because the low bits of such a generator repeat after short periods.
    seed = seed * 1103515245u + 12345u;
    out.push_back(static_cast<char>(seed >> 16));
  }
  return out;
}

// Evenly spaced tints from 0 to 1 with both ends included. The count must be at least 2, or the
// step would divide zero by zero.
std::vector<std::vector<double>> Tints(int count) {
  std::vector<std::vector<double>> out;
  for (int i = 0; i < count; ++i) out.push_back({i / (count - 1.0)});
  return out;
}

// Every combination of evenly spaced values, reading n as a number in base steps with the first
// input as its lowest digit. Grid(2, 5) gives 25 colours, and n = 7 becomes (0.5, 0.25).
std::vector<std::vector<double>> Grid(int inputs, int steps) {
  std::vector<std::vector<double>> out;
  int total = 1;
  for (int i = 0; i < inputs; ++i) total *= steps;
  for (int n = 0; n < total; ++n) {
    std::vector<double> colour;
    for (int i = 0, rest = n; i < inputs; ++i, rest /= steps) colour.push_back((rest % steps) / (steps - 1.0));
    out.push_back(colour);
  }
  return out;
}

bool HaveRenderers() {
  for (const TRenderer& renderer : kRenderers)
    if (!Run("command -v " + renderer.Tool)) return false;
  return true;
}

TEST(TkwPDColorSpaceRenderTest, TintTransformsMatchReferenceRenderers) {
  if (!HaveRenderers()) GTEST_SKIP() << "pdftoppm or mutool is not installed (scripts/setup.sh installs them)";
  // The stitched function jumps from red to green at 0.4. Its 23 tints are 1/22 apart and miss
  // that point, while 21 tints would place one exactly on it.
  std::vector<TRenderCase> cases = {
      {"exponential_rgb",
       "[/Separation /Spot /DeviceRGB 6 0 R]",
       {"<</FunctionType 2 /Domain [0 1] /C0 [1 1 0.2] /C1 [0.1 0.3 0.9] /N 1>>"},
       Tints(21)},
      {"exponential_gray",
       "[/Separation /Spot /DeviceGray 6 0 R]",
       {"<</FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 2.2>>"},
       Tints(21)},
      {"stitching_rgb",
       "[/Separation /Spot /DeviceRGB 6 0 R]",
       {"<</FunctionType 3 /Domain [0 1] /Functions [7 0 R 8 0 R] /Bounds [0.4] /Encode [0 1 1 0]>>",
        "<</FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [1 0 0] /N 1>>",
        "<</FunctionType 2 /Domain [0 1] /C0 [0 0 1] /C1 [0 1 0] /N 0.5>>"},
       Tints(23)},
      {"indexed_rgb",
       "[/Indexed /DeviceRGB 7 <" + Hex(Samples(24, 3)) + ">]",
       {},
       [] {
         std::vector<std::vector<double>> out;
         for (int i = 0; i < 8; ++i) out.push_back({static_cast<double>(i)});
         return out;
       }()},
      {"indexed_gray", "[/Indexed /DeviceGray 3 6 0 R]", {StreamObject("", Samples(4, 9))}, {{0}, {1}, {2}, {3}}},
      {"devicen_2_inputs_8_bits",
       "[/DeviceN [/A /B] /DeviceRGB 6 0 R]",
       {StreamObject("/FunctionType 0 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] /Size [3 4] /BitsPerSample 8",
                     Samples(3 * 4 * 3, 5))},
       Grid(2, 5)},
      {"devicen_3_inputs_16_bits",
       "[/DeviceN [/A /B /C] /DeviceGray 6 0 R]",
       {StreamObject("/FunctionType 0 /Domain [0 1 0 1 0 1] /Range [0 1] /Size [2 3 2] /BitsPerSample 16",
                     Samples(2 * 3 * 2 * 2, 7))},
       Grid(3, 4)},
  };
  for (const int bits : {1, 2, 4, 8, 12, 16, 32}) {
    // With 1 bit, 16 tints meet 16 samples, so each tint falls on a sample. The other depths
    // spread 21 tints over 5 samples, which puts four tints between neighbours and so tests
    // interpolation.
    const int size = bits == 1 ? 16 : 5;
    // The data length is rounded up to whole bytes: 5 samples of 3 outputs at 12 bits are 180
    // bits, hence 23 bytes.
    cases.push_back({"sampled_" + std::to_string(bits) + "_bits",
                     "[/Separation /Spot /DeviceRGB 6 0 R]",
                     {StreamObject("/FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /Size [" + std::to_string(size) +
                                       "] /BitsPerSample " + std::to_string(bits),
                                   Samples(static_cast<std::size_t>((size * 3 * bits + 7) / 8), bits))},
                     Tints(bits == 1 ? 16 : 21)});
  }
  for (const TRenderCase& c : cases) CompareWithRenderers(c);
}

}  // namespace
}  // namespace kw::test
