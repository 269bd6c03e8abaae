/*
 * Checks colour space conversion on PDF files from the corpus directory. LoadSpaces loads a file
 * into a test store and tries to make a colour space from each array object; the tests then pick
 * spaces by mode and compare their parts and converted colours. Components and RGB values count
 * 65536 as full. Each test also requires a minimum number of matching spaces, since its loop would
 * otherwise pass without checking anything.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>

#include "../parser/ParserTestStore.h"
#include "../parser/ParserTestUtil.h"
#include "kwvPDCalGrayColorSpace.h"
#include "kwvPDColorSpace.h"
#include "kwvPDDeviceNColorSpace.h"
#include "kwvPDFunction.h"
#include "kwvPDICCBasedColorSpace.h"
#include "kwvPDSeparationColorSpace.h"

namespace kw::test {
namespace {

// Every colour space array of a corpus file, made and converted at its initial colour.
struct CorpusSpaces {
  // Declared before Store, which is built from these bytes, so they are destroyed after it.
  std::string Bytes;
  std::unique_ptr<ParserTestStore> Store;
  // Declared last of the three owners, so the spaces go before the store whose objects they were
  // made from.
  std::vector<std::unique_ptr<TkwPDColorSpace>> Spaces;
  std::map<TkwColorSpaceMode, int> Count;
};

// Returns null only when the file is absent; a file without usable arrays gives an empty list.
std::unique_ptr<CorpusSpaces> LoadSpaces(const std::string& name) {
  const std::string path = std::string(KW_CORPUS_DIR) + "/pdf/" + name;
  if (!std::filesystem::exists(path)) return nullptr;
  auto result = std::make_unique<CorpusSpaces>();
  result->Bytes = ReadFileBytes(path);
  result->Store = std::make_unique<ParserTestStore>(result->Bytes);
  result->Store->Load();
  // Numbering starts at 1 because object 0 heads the free list in a PDF cross-reference table.
  for (std::uint32_t n = 1; n < result->Store->GetXRef().GetSize(); ++n) {
    TkwPDBaseObject* object = result->Store->GetObject(n);
    if (object == nullptr || !object->IsArray()) continue;
    auto space = TkwPDColorSpace::MakeColorSpace(object, "");
    // Arrays of other kinds are expected among the objects and are passed over.
    if (space == nullptr) continue;
    // The mode must be read before the move below, which leaves space null.
    ++result->Count[space->GetMode()];
    result->Spaces.push_back(std::move(space));
  }
  return result;
}

// A macro because GTEST_SKIP returns from the function it stands in, which has to be the test
// itself. It is not wrapped in braces, so var stays visible to the test.
#define LOAD_OR_SKIP(var, name) \
  auto var = LoadSpaces(name);  \
  if (var == nullptr) GTEST_SKIP() << "corpus file " << name << " is absent"

TEST(TkwPDColorSpaceCorpusTest, DeviceNWithSampledTransformIntoICCBased) {
  LOAD_OR_SKIP(corpus, "devicen.pdf");
  ASSERT_EQ(corpus->Count[TkwColorSpaceMode::csDeviceN], 1);
  for (const auto& space : corpus->Spaces) {
    if (space->GetMode() != TkwColorSpaceMode::csDeviceN) continue;
    const auto& deviceN = static_cast<const TkwPDDeviceNColorSpace&>(*space);
    ASSERT_NE(deviceN.GetAlt(), nullptr);
    EXPECT_EQ(deviceN.GetAlt()->GetMode(), TkwColorSpaceMode::csICCBased);
    EXPECT_EQ(deviceN.GetNoOfComps(), 3);
    EXPECT_EQ(deviceN.GetColorantName(0), "Red");
    // The colorants are red, green and blue, so each alone converts to a primary.
    struct TCase {
      int comp;
      TkwRGB rgb;
    };
    for (const TCase& c : {TCase{0, {65536, 0, 0}}, TCase{1, {0, 65536, 0}}, TCase{2, {0, 0, 65536}}}) {
      TkwColorComp color;
      color.Comps[static_cast<std::size_t>(c.comp)] = 65536;
      TkwRGB rgb;
      deviceN.GetRGB(color, rgb);
      // 257 is about one step of an 8-bit channel, 65536 / 255.
      EXPECT_NEAR(rgb.R, c.rgb.R, 257) << c.comp;
      EXPECT_NEAR(rgb.G, c.rgb.G, 257) << c.comp;
      EXPECT_NEAR(rgb.B, c.rgb.B, 257) << c.comp;
    }
  }
}

// The file's CalGray spaces draw the component raised to their gamma as an sRGB gray.
TEST(TkwPDColorSpaceCorpusTest, CalGrayConvertsThroughItsGamma) {
  LOAD_OR_SKIP(corpus, "calgray.pdf");
  ASSERT_GE(corpus->Count[TkwColorSpaceMode::csCalGray], 1);
  for (const auto& space : corpus->Spaces) {
    if (space->GetMode() != TkwColorSpaceMode::csCalGray) continue;
    const double gamma = static_cast<const TkwPDCalGrayColorSpace&>(*space).GetGamma();
    TkwColorComp color;
    color.Comps[0] = 40000;
    TkwRGB rgb;
    space->GetRGB(color, rgb);
    // 40000 / 65536 is about 0.610, so a gamma of 2 would give about 0.373 before the sRGB
    // encoding. A gamma of zero or less counts as 1.
    const double expected = TkwPDColorSpace::EncodeSRGB(std::pow(40000 / 65536.0, gamma > 0 ? gamma : 1.0));
    EXPECT_NEAR(rgb.G / 65536.0, expected, 0.001);
    EXPECT_EQ(rgb.R, rgb.G);
    EXPECT_EQ(rgb.B, rgb.G);
  }
}

// Type 4 tint transforms are evaluated: the file's DeviceN and Separation spaces keep them, and a tint of
// zero in every colorant is white.
TEST(TkwPDColorSpaceCorpusTest, PostScriptTintTransformsAreMade) {
  LOAD_OR_SKIP(corpus, "type4psfunc.pdf");
  int tinted = 0;
  for (const auto& space : corpus->Spaces) {
    if (space->GetMode() == TkwColorSpaceMode::csDeviceN) {
      ++tinted;
      EXPECT_NE(static_cast<const TkwPDDeviceNColorSpace&>(*space).GetAlt(), nullptr);
    }
    if (space->GetMode() == TkwColorSpaceMode::csSeparation) {
      ++tinted;
      EXPECT_NE(static_cast<const TkwPDSeparationColorSpace&>(*space).GetFunction(), nullptr);
    }
    if (space->GetMode() == TkwColorSpaceMode::csDeviceN || space->GetMode() == TkwColorSpaceMode::csSeparation) {
      TkwColorComp color{};
      TkwRGB rgb;
      space->GetRGB(color, rgb);
      // The sum is tested, so one channel may fall below 60000 if the others make up for it; full
      // white is 196608 against the limit of 180000.
      EXPECT_GT(rgb.R + rgb.G + rgb.B, 3 * 60000) << "no tint is white";
    }
  }
  EXPECT_GE(tinted, 1);
}

}  // namespace
}  // namespace kw::test
