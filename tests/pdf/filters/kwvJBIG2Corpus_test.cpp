// The JBIG2 streams of the corpus against jbig2dec's decoding of them (tests/data/pdf/filters/jbig2, made by
// scripts/make_jbig2_references.py), or where jbig2dec fails or goes astray, against the page that
// standard-references.txt gives.
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "FilterTestUtil.h"
#include "kwvJBIG2Document.h"
#include "kwvJBIG2Stream.h"

namespace kw {
namespace {

using test::Bytes;

// Streams whose page decodes bit-exact.
const std::set<std::string> kMatching = {
    "bitmap-composite-and-xnor-halftone-5",
    "bitmap-composite-and-xnor-text-5",
    "bitmap-composite-or-xor-replace-halftone-5",
    "bitmap-composite-or-xor-replace-text-5",
    "bitmap-customat-tpgdon-5",
    "bitmap-halftone-10bpp-mmr-5",
    "bitmap-halftone-composite-5",
    "bitmap-halftone-refine-5",
    "bitmap-halftone-skip-grid-template1-5",
    "bitmap-halftone-skip-grid-template3-5",
    "bitmap-halftone-template1-5",
    "bitmap-halftone-template3-5",
    "bitmap-initially-unknown-size-5",
    "bitmap-p32-eof-6",
    "bitmap-refine-customat-tpgron-5",
    "bitmap-refine-lossless-5",
    "bitmap-refine-page-5",
    "bitmap-refine-template1-tpgron-5",
    "bitmap-refine-tpgron-5",
    "bitmap-stripe-5",
    "bitmap-stripe-initially-unknown-height-5",
    "bitmap-stripe-single-no-end-of-stripe-5",
    "bitmap-symbol-context-reuse-5",
    "bitmap-symbol-negative-sbdsoffset-5",
    "bitmap-symbol-symbolrefine-textrefine-5",
    "bitmap-symbol-symbolrefineone-template1-5",
    "bitmap-symbol-symbolrefineseveral-5",
    "bitmap-symbol-symhuff-texthuffB10B13-5",
    "bitmap-symbol-symhuffcustom-texthuffcustom-5",
    "bitmap-symbol-symhuffrefineone-5",
    "bitmap-symbol-symhuffuncompressed-texthuff-5",
    "bitmap-symbol-textbottomlefttranspose-5",
    "bitmap-symbol-textbottomrighttranspose-5",
    "bitmap-symbol-texthuffrefine-5",
    "bitmap-symbol-texthuffrefinecustom-5",
    "bitmap-symbol-texthuffrefinecustompos-5",
    "bitmap-symbol-texthuffrefinecustomsize-5",
    "bitmap-symbol-textrefine-negative-delta-width-5",
    "bitmap-symbol-texttopright-5",
    "bitmap-symbol-texttranspose-5",
    "bitmap-template1-customat-tpgdon-5",
    "bitmap-template1-tpgdon-5",
    "bitmap-template2-customat-tpgdon-5",
    "bitmap-template2-tpgdon-5",
    "bitmap-template3-customat-tpgdon-5",
    "bitmap-template3-tpgdon-5",
    "bitmap-tpgdon-5",
    "bitmap-trailing-7fff-stripped-harder-5",
};

struct Reference {
  std::string name;
  bool hasPage = false;   // false: jbig2dec fails on it
  bool complete = false;  // false: jbig2dec skipped segments, so its page is no reference
  int width = 0;
  int height = 0;
  std::uint32_t crc = 0;
};

std::vector<Reference> References() {
  std::ifstream in(test::FixturePath("jbig2/references.txt"));
  std::vector<Reference> references;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Reference r;
    std::string width, height, crc, status;
    fields >> r.name >> width >> height >> crc >> status;
    r.hasPage = width != "-";
    r.complete = status == "ok";
    if (r.hasPage) {
      r.width = std::stoi(width);
      r.height = std::stoi(height);
      r.crc = static_cast<std::uint32_t>(std::stoul(crc, nullptr, 16));
    }
    references.push_back(r);
  }
  std::ifstream standard(test::FixturePath("jbig2/standard-references.txt"));
  for (std::string line; std::getline(standard, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name, crc;
    fields >> name >> crc;
    for (Reference& r : references) {
      if (r.name != name || !r.hasPage) continue;
      r.complete = true;
      r.crc = static_cast<std::uint32_t>(std::stoul(crc, nullptr, 16));
    }
  }
  return references;
}

Bytes Fixture(const std::string& name) { return test::ReadFile(test::FixturePath("jbig2/" + name)); }

TEST(TkwJBIG2CorpusTest, PageInformationOfEveryStream) {
  const auto references = References();
  ASSERT_GE(references.size(), 40U);
  for (const Reference& r : references) {
    if (!r.hasPage) continue;
    SCOPED_TRACE(r.name);
    MemoryStream data(Fixture(r.name + ".jb2"));
    const Bytes globalsBytes = Fixture(r.name + ".glb");
    MemoryStream globalsData(globalsBytes);
    TkwJBIG2 jbig;
    if (!globalsBytes.empty()) jbig.SetGlobals(jbig.ProcessGlobals(globalsData));
    jbig.Load(data);
    EXPECT_EQ(jbig.GetPageCount(), 1);
    EXPECT_EQ(jbig.GetWidth(), r.width);
    EXPECT_EQ(jbig.GetHeight(), r.height);
  }
}

TEST(TkwJBIG2CorpusTest, DecodedPagesMatchTheReference) {
  std::set<std::string> matching;
  for (const Reference& r : References()) {
    SCOPED_TRACE(r.name);
    const Bytes globals = Fixture(r.name + ".glb");
    TkwStreamRef globalsStream(globals.empty() ? nullptr : test::MakeSource(globals));
    Bytes page;
    try {
      TkwJBIG2Stream stream(test::MakeSource(Fixture(r.name + ".jb2")), globalsStream.get(), true, true);
      page = test::Drain(stream);
    } catch (const Exception&) {
      EXPECT_FALSE(kMatching.contains(r.name));
      continue;
    }
    if (!r.complete) continue;
    const int stride = (r.width + 7) / 8;
    if (page.size() != static_cast<std::size_t>(stride) * static_cast<std::size_t>(r.height)) continue;
    // Back to 1 = black, padding cleared, as the reference was taken.
    const auto lastMask = static_cast<std::uint8_t>(0xFF << (stride * 8 - r.width));
    for (std::size_t i = 0; i < page.size(); ++i) {
      page[i] = static_cast<std::uint8_t>(~page[i]);
      if ((i + 1) % static_cast<std::size_t>(stride) == 0) page[i] &= lastMask;
    }
    // jbig2dec answers one text-region stream with a blank page and no warning: a blank reference cannot
    // tell a decoder from one that draws nothing.
    const Bytes blank(page.size(), 0);
    if (r.crc == crc32(0, blank.data(), static_cast<uInt>(blank.size()))) continue;
    if (crc32(0, page.data(), static_cast<uInt>(page.size())) == r.crc) matching.insert(r.name);
  }
  for (const std::string& name : kMatching) EXPECT_TRUE(matching.contains(name)) << name << " no longer matches";
  for (const std::string& name : matching) {
    EXPECT_TRUE(kMatching.contains(name)) << name << " matches now: add it to kMatching";
  }
}

// The PDF embeds a whole JBIG2 file, identification and page count first. No oracle decodes it; the page is
// three clean rectangles, and any misread header or segment would show as noise.
TEST(TkwJBIG2CorpusTest, EmbeddedFileWithHeaderDecodes) {
  TkwJBIG2Stream stream(test::MakeSource(Fixture("jbig2_file_header-4.jb2")), nullptr, true, true);
  const Bytes page = test::Drain(stream);
  ASSERT_EQ(page.size(), 16U * 96U);
  EXPECT_EQ(crc32(0, page.data(), static_cast<uInt>(page.size())), 0x3F257290U);
}

}  // namespace
}  // namespace kw
