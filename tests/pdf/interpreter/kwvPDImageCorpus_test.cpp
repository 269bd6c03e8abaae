#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../../CorpusTestUtil.h"
#include "../content/ImageTestUtil.h"
#include "kwvPDDictionary.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDPage.h"
#include "kwvPDResource.h"

namespace kw::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

// One row of the oracle's image listing.
struct TListRow {
  std::string Type;  // image, stencil, mask, smask
  int Width = 0, Height = 0, Comp = 0, Bpc = 0;
  std::string Color, Enc;
};

std::vector<TListRow> ListImages(const std::string& path) {
  std::vector<TListRow> rows;
  std::istringstream lines(RunCommand("pdfimages -list '" + path + "'"));
  std::string line;
  for (int skip = 0; skip < 2 && std::getline(lines, line); ++skip) {
  }
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    int page = 0, num = 0;
    TListRow row;
    if (fields >> page >> num >> row.Type >> row.Width >> row.Height >> row.Color >> row.Comp >> row.Bpc >> row.Enc)
      rows.push_back(row);
  }
  return rows;
}

// A PBM, PGM or PPM file as RGB triples (PBM: 1 is black); empty when unreadable.
Bytes ReadPnm(const fs::path& path, int& width, int& height) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int max = 1;
  in >> magic >> width >> height;
  if (magic != "P4") in >> max;
  in.get();
  const Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Bytes rgb;
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (magic == "P4") {
    const std::size_t rowBytes = (static_cast<std::size_t>(width) + 7) / 8;
    if (data.size() < rowBytes * static_cast<std::size_t>(height)) return {};
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const bool black = (data[y * rowBytes + x / 8] >> (7 - x % 8)) & 1;
        rgb.insert(rgb.end(), 3, black ? 0 : 255);
      }
  } else if (magic == "P5" && data.size() >= pixels) {
    for (std::size_t i = 0; i < pixels; ++i) rgb.insert(rgb.end(), 3, data[i]);
  } else if (magic == "P6" && data.size() >= pixels * 3) {
    rgb.assign(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(pixels * 3));
  }
  return rgb;
}

std::string EncOf(TkwStreamType type) {
  switch (type) {
    case TkwStreamType::stDCT: return "jpeg";
    case TkwStreamType::stCCITTFax: return "ccitt";
    case TkwStreamType::stJBIG2: return "jbig2";
    case TkwStreamType::stJPX: return "jpx";
    default: return "image";
  }
}

// Pixels that differ by more than 1 in any channel.
std::size_t Mismatches(const Bytes& ours, const Bytes& theirs) {
  if (ours.size() != theirs.size()) return std::max(ours.size(), theirs.size());
  std::size_t bad = 0;
  for (std::size_t i = 0; i < ours.size(); ++i) bad += std::abs(int(ours[i]) - int(theirs[i])) > 1;
  return bad;
}

// For 1-bit images the oracle writes the samples, not the colours: ours must be the same picture in two
// colours, each oracle colour standing for one of ours. Answers the pixels that break the pairing.
std::size_t TwoColourMismatches(const Bytes& ours, const Bytes& theirs, std::size_t stride) {
  if (ours.size() / stride * 3 != theirs.size() || theirs.empty()) return std::max<std::size_t>(theirs.size(), 1);
  std::map<std::uint8_t, Bytes> forTheirs;
  std::map<Bytes, std::uint8_t> forOurs;
  std::size_t bad = 0;
  for (std::size_t i = 0, j = 0; i < ours.size(); i += stride, j += 3) {
    const Bytes mine(ours.begin() + static_cast<std::ptrdiff_t>(i),
                     ours.begin() + static_cast<std::ptrdiff_t>(i + stride));
    const std::uint8_t their = theirs[j];
    const auto at = forTheirs.emplace(their, mine).first;
    const auto back = forOurs.emplace(mine, their).first;
    bad += at->second != mine || back->second != their;
  }
  return bad;
}

// How far our pixels are from the oracle's, 0 when they agree: every channel within 1, or for DCT data,
// whose decoders differ in upsampling and rounding, a mean difference of at most 2.
std::size_t Disagreement(const TReadImage& ours, const std::string& type, const Bytes& theirs) {
  if (ours.Bits == 1 || type == "mask") return TwoColourMismatches(ours.Pixels, theirs, ours.Stencil ? 1 : 3);
  if (ours.Type != TkwStreamType::stDCT) return Mismatches(ours.Pixels, theirs);
  if (ours.Pixels.size() != theirs.size() || theirs.empty()) return std::max<std::size_t>(theirs.size(), 1);
  double sum = 0;
  for (std::size_t i = 0; i < theirs.size(); ++i) sum += std::abs(int(ours.Pixels[i]) - int(theirs[i]));
  return sum / static_cast<double>(theirs.size()) <= 2.0 ? 0 : theirs.size();
}

// Runs command in a new temporary folder and answers the PPM files it left there, sorted, as RGB.
std::vector<Bytes> RunForImages(const std::string& command) {
  std::vector<Bytes> images;
  char dirTemplate[] = "/tmp/kw_images_XXXXXX";
  if (::mkdtemp(dirTemplate) == nullptr) return images;
  const fs::path dir(dirTemplate);
  RunCommand("cd '" + dir.string() + "' && " + command +
      " && for f in *.png; do convert \"$f\" -depth 8 \"$f.ppm\"; done");
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().extension() == ".ppm") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    int width = 0, height = 0;
    images.push_back(ReadPnm(file, width, height));
  }
  fs::remove_all(dir);
  return images;
}

// Draws every page, reading each image, and matches the images in drawing order with the oracle's rows:
// shape, colour family, components, depth and encoding; then the pixels through the colour map of gray,
// RGB and indexed images and of masks (CMYK, Lab and ICC images follow the colour spaces' own
// conversions). Answers the rows whose pixels disagree with the oracle.
std::vector<std::size_t> CompareWithOracle(const std::string& relative) {
  SCOPED_TRACE(relative);
  std::vector<std::size_t> disagreeing;
  const std::string path = CorpusFile(relative);
  const std::vector<TListRow> rows = ListImages(path);
  EXPECT_FALSE(rows.empty()) << "pdfimages listed nothing";
  const std::vector<Bytes> written = RunForImages("pdfimages -png '" + path + "' i");

  TkwPDFDocumentHandler doc;
  doc.LoadDocument(path);
  TImageDevice device;
  for (int number = 1; number <= doc.GetPageCount(); ++number)
    if (TkwPDPage* page = doc.GetPage(number)) page->Display(device, 72, 72, 0, false, false, false, false);

  std::size_t drawn = 0;
  const TReadImage* last = nullptr;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const TListRow& row = rows[i];
    SCOPED_TRACE("row " + std::to_string(i) + " " + row.Type);
    const TReadImage* ours = nullptr;
    if (row.Type == "image" || row.Type == "stencil") {
      if (drawn >= device.Images.size()) {
        ADD_FAILURE() << "fewer images drawn than listed";
        break;
      }
      ours = last = &device.Images[drawn++];
      EXPECT_EQ(ours->Color, row.Color);
      EXPECT_EQ(EncOf(ours->Type), row.Enc);
    } else {
      const std::shared_ptr<TReadImage>* mask =
          last == nullptr ? nullptr : row.Type == "mask" ? &last->Mask : &last->SoftMask;
      if (mask == nullptr || *mask == nullptr) {
        ADD_FAILURE() << "no " << row.Type << " image";
        continue;
      }
      ours = mask->get();
    }
    EXPECT_EQ(ours->Width, row.Width);
    EXPECT_EQ(ours->Height, row.Height);
    EXPECT_EQ(ours->Bits, row.Bpc);
    EXPECT_EQ(ours->Comps, row.Comp);
    if (row.Color == "cmyk" || row.Color == "lab" || row.Color == "icc" || row.Type == "smask") continue;
    if (Disagreement(*ours, row.Type, i < written.size() ? written[i] : Bytes()) != 0) disagreeing.push_back(i);
  }
  EXPECT_EQ(drawn, device.Images.size());
  return disagreeing;
}

TEST(TkwPDImageCorpusTest, ImagesMatchTheOracle) {
  KW_SKIP_WITHOUT_CORPUS();
  for (const char* name : {"pdf/cmykjpeg.pdf", "pdf/alphatrans.pdf", "pdf/issue4379.pdf"})
    EXPECT_EQ(CompareWithOracle(name), std::vector<std::size_t>{}) << name;
  // Row 4 is an inline CCITT stencil that the oracle reports as corrupt and writes black.
  EXPECT_EQ(CompareWithOracle("pdf/images_1bit_grayscale.pdf"), std::vector<std::size_t>{4});
}

// The colour-key image sits in a tiling pattern, which image listings do not reach: its entries and its
// pixels against the stream data the second oracle decodes.
TEST(TkwPDImageCorpusTest, ColourKeyMaskedImageInAPattern) {
  KW_SKIP_WITHOUT_CORPUS();
  const std::string path = CorpusFile("pdf/colorkeymask.pdf");
  TkwPDFDocumentHandler doc;
  doc.LoadDocument(path);
  TkwPDPage* page = doc.GetPage(1);
  ASSERT_NE(page, nullptr);
  auto* patterns = dynamic_cast<TkwPDDictionary*>(page->GetResource()->GetDictionary()->LookUp("Pattern"));
  ASSERT_NE(patterns, nullptr);
  TkwPDDictionary* pattern = XObjectDictionary(patterns->GetValue(0));
  ASSERT_NE(pattern, nullptr);
  TkwPDResource resources(&doc, nullptr, pattern->LookUp("Resources"));
  auto* image = dynamic_cast<TkwPDImage*>(resources.LookUpXObject("x7"));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetMask(), nullptr);
  EXPECT_TRUE(image->GetHasColorKeyMask());
  EXPECT_EQ(image->GetColorKeyRange().MinRange, (std::array<double, 4>{255, 0, 0, 0}));
  EXPECT_EQ(image->GetColorKeyRange().MaxRange, (std::array<double, 4>{255, 255, 255, 0}));
  const TReadImage read = ReadImage(*image);
  EXPECT_EQ(read.Width, 200);
  EXPECT_EQ(read.Height, 267);
  const std::string data = RunCommand("qpdf --show-object=6 --filtered-stream-data '" + path + "'");
  EXPECT_EQ(read.Pixels, Bytes(data.begin(), data.end()));
}

// JBIG2 decoders disagree on some of these files: the pixels must match the image listing's oracle or a
// second one. The files where neither agrees are listed, so that any change in our decoding shows.
TEST(TkwPDImageCorpusTest, JBIG2ImagesMatchAnOracle) {
  KW_SKIP_WITHOUT_CORPUS();
  const fs::path folder = CorpusFile("jbig2");
  if (!fs::is_directory(folder)) GTEST_SKIP() << "no jbig2 folder in the corpus";
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".pdf") names.push_back("jbig2/" + entry.path().filename().string());
  std::sort(names.begin(), names.end());
  std::vector<std::string> neither;
  std::vector<std::string> sampled;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!InOracleSample(i, names.size(), 3)) continue;
    const std::string& name = names[i];
    sampled.push_back(name);
    if (CompareWithOracle(name).empty()) continue;
    TkwPDFDocumentHandler doc;
    doc.LoadDocument(CorpusFile(name));
    TImageDevice device;
    doc.GetPage(1)->Display(device, 72, 72, 0, false, false, false, false);
    const std::vector<Bytes> second = RunForImages("mutool extract '" + CorpusFile(name) + "'");
    if (device.Images.size() != 1 || second.size() != 1 ||
        TwoColourMismatches(device.Images[0].Pixels, second[0], 3) != 0)
      neither.push_back(name);
  }
  // Our JBIG2 decoding of these differs from both oracles (which also differ from each other on most).
  const std::vector<std::string> known = {
      "jbig2/bitmap-halftone-composite.pdf",  "jbig2/bitmap-refine-customat-tpgron.pdf",
      "jbig2/bitmap-refine-template1-tpgron.pdf", "jbig2/bitmap-refine-tpgron.pdf",
      "jbig2/bitmap-symbol-context-reuse.pdf", "jbig2/jbig2_file_header.pdf"};
  std::vector<std::string> knownSampled;
  for (const std::string& name : known)
    if (std::find(sampled.begin(), sampled.end(), name) != sampled.end()) knownSampled.push_back(name);
  EXPECT_EQ(neither, knownSampled);
}

}  // namespace
}  // namespace kw::test
