#include "kwvDCTDecode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "FilterTestUtil.h"
#include "kwExceptions.h"
#include "kwvEmbededStream.h"
#include "kwvFilterStreams.h"
#include "kwvPDDictionary.h"
#include "kwvPDFilterManager.h"
#include "kwvPDInteger.h"
#include "kwvPDName.h"
#include "kwvPDStream.h"

namespace kw {
namespace {

using test::Bytes;

// Fixtures and their reference decodings come from scripts/make_dct_fixtures.sh.
Bytes Fixture(const std::string& name) { return test::ReadFile(test::FixturePath("dct/" + name)); }

Bytes Decode(const Bytes& jpeg, int colorXForm = -1, std::size_t chunk = 4096) {
  TkwStreamRef source(test::MakeSource(jpeg));
  TkwDCTStream dct(source.get(), false, colorXForm);
  dct.Reset();
  return test::Drain(dct, chunk);
}

// Largest difference of two decodings of the same size; 256 when the sizes differ.
int MaxDiff(const Bytes& a, const Bytes& b) {
  if (a.size() != b.size()) return 256;
  int worst = 0;
  for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
  return worst;
}

// Two integer inverse transforms disagree by 1 now and then. YCbCr to RGB multiplies a chroma difference by
// up to 1.772, so after the colour transform a rare sample may be 3 off; more than 0.1 % of them is a fault.
::testing::AssertionResult CloseTo(const Bytes& decoded, const Bytes& expected) {
  if (decoded.size() != expected.size())
    return ::testing::AssertionFailure() << decoded.size() << " bytes, expected " << expected.size();
  std::size_t over2 = 0;
  for (std::size_t i = 0; i < decoded.size(); ++i) {
    const int diff = std::abs(decoded[i] - expected[i]);
    if (diff > 3) return ::testing::AssertionFailure() << "byte " << i << " differs by " << diff;
    if (diff > 2) ++over2;
  }
  if (over2 * 1000 > decoded.size()) return ::testing::AssertionFailure() << over2 << " bytes differ by 3";
  return ::testing::AssertionSuccess();
}

// Offset of the first segment with this marker before the scan data, or npos.
std::size_t FindSegment(const Bytes& jpeg, std::uint8_t marker) {
  std::size_t pos = 2;
  while (pos + 4 <= jpeg.size() && jpeg[pos] == 0xFF) {
    if (jpeg[pos + 1] == marker) return pos;
    if (jpeg[pos + 1] == 0xDA) break;
    pos += 2 + (jpeg[pos + 2] << 8 | jpeg[pos + 3]);
  }
  return std::string::npos;
}

Bytes RemoveSegment(Bytes jpeg, std::uint8_t marker) {
  const std::size_t pos = FindSegment(jpeg, marker);
  if (pos != std::string::npos) {
    const std::size_t length = 2 + (jpeg[pos + 2] << 8 | jpeg[pos + 3]);
    const auto first = jpeg.begin() + static_cast<std::ptrdiff_t>(pos);
    jpeg.erase(first, first + static_cast<std::ptrdiff_t>(length));
  }
  return jpeg;
}

// Inserts a segment with this marker and body right after SOI.
Bytes InsertSegment(Bytes jpeg, std::uint8_t marker, const Bytes& body) {
  Bytes segment{0xFF, marker, static_cast<std::uint8_t>((body.size() + 2) >> 8),
                static_cast<std::uint8_t>(body.size() + 2)};
  segment.insert(segment.end(), body.begin(), body.end());
  jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
  return jpeg;
}

Bytes AdobeSegment(std::uint8_t transform) {
  return {'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, transform};
}

TEST(TkwDCTDecodeTest, MatchesReferenceDecoder) {
  struct TCase {
    const char* Name;
    bool Converted;  // went through a colour transform
  };
  const TCase cases[] = {
      {"gray", false},          {"ycc420", true},    {"ycc422", true},  {"ycc444", true},
      {"quant16", true},        {"progressive", true}, {"progressive_restart", true}, {"restart", true},
      {"noninterleaved", true}, {"rgb", false},      {"rgb_ids", false}, {"cmyk", false},
      {"ycck", true},           {"corpus_cmyk", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const Bytes expected = Fixture(std::string(c.Name) + ".raw");
    ASSERT_FALSE(expected.empty());
    const Bytes decoded = Decode(Fixture(std::string(c.Name) + ".jpg"));
    if (c.Converted) EXPECT_TRUE(CloseTo(decoded, expected));
    else EXPECT_LE(MaxDiff(decoded, expected), 2) << decoded.size() << " bytes, expected " << expected.size();
  }
}

TEST(TkwDCTDecodeTest, ByteAndBlockReadsAgree) {
  for (const char* name : {"ycc420", "progressive"}) {
    SCOPED_TRACE(name);
    const Bytes jpeg = Fixture(std::string(name) + ".jpg");
    const Bytes whole = Decode(jpeg);
    EXPECT_EQ(Decode(jpeg, -1, 0), whole);
    EXPECT_EQ(Decode(jpeg, -1, 7), whole);
  }
}

TEST(TkwDCTDecodeTest, LookCharResetAndSourceAccess) {
  const Bytes jpeg = Fixture("gray.jpg");
  const Bytes expected = Decode(jpeg);
  TkwStreamRef source(test::MakeSource(jpeg));
  TkwDCTStream dct(source.get(), false, -1);
  EXPECT_EQ(dct.GetType(), TkwStreamType::stDCT);
  EXPECT_EQ(dct.GetStream(), source.get());
  EXPECT_EQ(dct.GetChar(), -1);  // nothing before Reset
  dct.Reset();
  EXPECT_EQ(dct.LookChar(), expected[0]);
  EXPECT_EQ(dct.GetChar(), expected[0]);
  dct.Reset();
  EXPECT_EQ(test::Drain(dct), expected);
  EXPECT_EQ(dct.GetChar(), -1);
}

// A reader that stops early lets the decoder free what it keeps; reads then end until a Reset, which decodes
// the whole image again, streamed and whole-frame alike.
TEST(TkwDCTDecodeTest, ReleasedDecodingEndsUntilReset) {
  for (const char* name : {"gray", "progressive"}) {
    SCOPED_TRACE(name);
    const Bytes jpeg = Fixture(std::string(name) + ".jpg");
    const Bytes expected = Decode(jpeg);
    ASSERT_GT(expected.size(), 10u);
    TkwStreamRef source(test::MakeSource(jpeg));
    TkwDCTStream dct(source.get(), false, -1);
    dct.Reset();
    TBytes head;
    EXPECT_EQ(dct.Read(head, 10), 10u);
    dct.ReleaseDecoding();
    EXPECT_EQ(dct.LookChar(), -1);
    EXPECT_EQ(dct.GetChar(), -1);
    dct.ReleaseDecoding();
    dct.Reset();
    EXPECT_EQ(test::Drain(dct), expected);
  }
}

TEST(TkwDCTDecodeTest, InlineImageSourceStopsBehindTheData) {
  // An inline image is read through a window that cannot read in blocks; what follows must stay unread.
  for (const char* name : {"gray", "progressive"}) {
    SCOPED_TRACE(name);
    const Bytes jpeg = Fixture(std::string(name) + ".jpg");
    Bytes content = jpeg;
    for (char c : std::string_view(" EI Q")) content.push_back(static_cast<std::uint8_t>(c));
    TkwStreamRef inner(test::MakeSource(content));
    TkwStreamRef window(new TkwEmbededStream(inner.get(), 0, false));
    TkwDCTStream dct(window.get(), false, -1);
    dct.Reset();
    EXPECT_EQ(test::Drain(dct), Decode(jpeg));
    EXPECT_EQ(inner->GetChar(), ' ');
    EXPECT_EQ(inner->GetChar(), 'E');
  }
}

TEST(TkwDCTDecodeTest, MissingSourceRaises) {
  TkwDCTDecode decoder(nullptr, -1);
  EXPECT_THROW(decoder.Reset(), ExInvalidStream);
  EXPECT_EQ(decoder.GetChar(), -1);
}

TEST(TkwDCTDecodeTest, ColourTransformChoice) {
  const Bytes ycc444 = Fixture("ycc444.jpg");
  const Bytes rgb = Fixture("ycc444.raw");
  // /ColorTransform 0 leaves YCbCr alone, unless an Adobe segment asks for the transform.
  EXPECT_GT(MaxDiff(Decode(ycc444, 0), rgb), 20);
  const Bytes adobe = InsertSegment(RemoveSegment(ycc444, 0xE0), 0xEE, AdobeSegment(1));
  EXPECT_TRUE(CloseTo(Decode(adobe, 0), rgb));
  // Without JFIF or Adobe segment, identifiers other than R, G, B mean YCbCr.
  EXPECT_TRUE(CloseTo(Decode(RemoveSegment(ycc444, 0xE0)), rgb));

  // Four components without an Adobe segment pass through unless /ColorTransform asks otherwise.
  const Bytes ycck = RemoveSegment(Fixture("ycck.jpg"), 0xEE);
  const Bytes cmyk = Fixture("ycck.raw");
  const Bytes raw = Decode(ycck);
  ASSERT_EQ(raw.size(), cmyk.size());
  EXPECT_GT(MaxDiff(raw, cmyk), 20);
  for (std::size_t i = 3; i < raw.size(); i += 4) ASSERT_LE(std::abs(raw[i] - cmyk[i]), 2);
  EXPECT_TRUE(CloseTo(Decode(ycck, 1), cmyk));
}

TEST(TkwDCTDecodeTest, OtherAPP14SegmentsAreSkipped) {
  const Bytes expected = Fixture("ycc420.raw");
  const Bytes jpeg = InsertSegment(Fixture("ycc420.jpg"), 0xEE, test::ToBytes("NotAdobe at all, longer"));
  EXPECT_TRUE(CloseTo(Decode(jpeg), expected));
  // Too short to carry a transform byte.
  EXPECT_TRUE(CloseTo(Decode(InsertSegment(Fixture("ycc420.jpg"), 0xEE, test::ToBytes("Adobe"))), expected));
}

TEST(TkwDCTDecodeTest, UnsupportedOrBrokenHeadersGiveEmptyImage) {
  const Bytes gray = Fixture("gray.jpg");
  const std::size_t sof = FindSegment(gray, 0xC0);
  const std::size_t dht = FindSegment(gray, 0xC4);
  const std::size_t sos = [&] {
    for (std::size_t i = 2; i + 1 < gray.size(); ++i)
      if (gray[i] == 0xFF && gray[i + 1] == 0xDA) return i;
    return std::string::npos;
  }();
  ASSERT_NE(sof, std::string::npos);
  ASSERT_NE(dht, std::string::npos);
  ASSERT_NE(sos, std::string::npos);
  struct TCase {
    const char* What;
    std::size_t Offset;
    std::uint8_t Value;
  };
  // SOF body: P, Y(2), X(2), Nf, then C, HV, Tq; SOS body: Ns, then C, TdTa.
  const TCase cases[] = {
      {"lossless frame (SOF3)", sof + 1, 0xC3},
      {"12-bit precision", sof + 4, 12},
      {"no components", sof + 9, 0},
      {"width 0", sof + 8, 0},
      {"undefined quantisation table", sof + 12, 3},
      {"undefined Huffman table", sos + 6, 0x22},
      {"scan of an unknown component", sos + 5, 9},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Bytes jpeg = gray;
    jpeg[c.Offset] = c.Value;
    if (std::string_view(c.What) == "width 0") jpeg[c.Offset - 1] = 0;
    EXPECT_TRUE(Decode(jpeg).empty());
  }
  // Sampling factors of 0 would divide by zero; a single component ignores its factors.
  const Bytes ycc = Fixture("ycc420.jpg");
  const std::size_t yccSof = FindSegment(ycc, 0xC0);
  for (std::uint8_t factors : {0x01, 0x10, 0x00}) {
    Bytes jpeg = ycc;
    jpeg[yccSof + 14] = factors;  // second component
    EXPECT_TRUE(Decode(jpeg).empty());
  }
  Bytes grayZero = gray;
  grayZero[sof + 11] = 0x00;
  EXPECT_EQ(Decode(grayZero), Decode(gray));
  EXPECT_TRUE(Decode(Fixture("arithmetic.jpg")).empty());
  EXPECT_TRUE(Decode(Bytes{}).empty());
  EXPECT_TRUE(Decode(Bytes{0xFF, 0xD8, 0xFF, 0xD9}).empty());
}

TEST(TkwDCTDecodeTest, OversizedHuffmanTableIsRejected) {
  // 200 codes of length 15 and 100 of length 16 fit the code space, but not the 256 symbols of a table.
  Bytes body(17, 0);
  body[15] = 200;
  body[16] = 100;
  body.resize(body.size() + 300, 0);
  EXPECT_TRUE(Decode(InsertSegment(Fixture("gray.jpg"), 0xC4, body)).empty());
  // An overfull length: three codes of length 1.
  Bytes overfull{0x00, 3};
  overfull.resize(17, 0);
  overfull.insert(overfull.end(), {1, 2, 3});
  EXPECT_TRUE(Decode(InsertSegment(Fixture("gray.jpg"), 0xC4, overfull)).empty());
}

TEST(TkwDCTDecodeTest, ExtremeCoefficientsClampToSampleRange) {
  // Every quantisation step 255 makes many samples fall far outside 0..255.
  Bytes dqt{0x00};
  dqt.resize(65, 255);
  const Bytes decoded = Decode(InsertSegment(RemoveSegment(Fixture("ycc444.jpg"), 0xDB), 0xDB, dqt));
  ASSERT_EQ(decoded.size(), Fixture("ycc444.raw").size());
  EXPECT_NE(std::find(decoded.begin(), decoded.end(), 0), decoded.end());
  EXPECT_NE(std::find(decoded.begin(), decoded.end(), 255), decoded.end());
}

TEST(TkwDCTDecodeTest, RestartMarkers) {
  const Bytes jpeg = Fixture("restart.jpg");
  const Bytes expected = Fixture("restart.raw");
  // 48 MCUs in intervals of 4: RST0..RST7, then RST0..RST2 again.
  std::vector<std::size_t> markers;
  for (std::size_t i = FindSegment(jpeg, 0xDA); i + 1 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] >= 0xD0 && jpeg[i + 1] <= 0xD7) markers.push_back(i);
  ASSERT_EQ(markers.size(), 11u);
  EXPECT_EQ(jpeg[markers[8] + 1], 0xD0);
  EXPECT_TRUE(CloseTo(Decode(jpeg), expected));
  // A marker too far from the expected one to be placed is taken for it: decoding goes on.
  Bytes wrong = jpeg;
  wrong[markers[2] + 1] = 0xD5;
  EXPECT_TRUE(CloseTo(Decode(wrong), expected));
}

// The pixels of restart.raw (61 x 45 x 3, MCUs of 8 x 8, 8 to a row) with some MCUs blank (zero coefficients:
// mid grey) or holding another MCU's pixels, cut to rows MCU rows.
struct TkwMCUMove {
  int From, To;
};
Bytes EditedMCUs(const Bytes& reference, const std::vector<int>& blank, const std::vector<TkwMCUMove>& moves,
                 int rows) {
  constexpr int kWidth = 61, kHeight = 45;
  Bytes out = reference;
  const auto each = [&](int mcu, auto&& fn) {
    for (int y = mcu / 8 * 8; y < std::min(kHeight, mcu / 8 * 8 + 8); ++y)
      for (int x = mcu % 8 * 8; x < std::min(kWidth, mcu % 8 * 8 + 8); ++x)
        for (int c = 0; c < 3; ++c) fn(static_cast<std::size_t>((y * kWidth + x) * 3 + c), y, x, c);
  };
  for (const TkwMCUMove& move : moves) {
    each(move.To, [&](std::size_t i, int y, int x, int c) {
      const int fy = y - move.To / 8 * 8 + move.From / 8 * 8, fx = x - move.To % 8 * 8 + move.From % 8 * 8;
      out[i] = reference[static_cast<std::size_t>((fy * kWidth + fx) * 3 + c)];
    });
  }
  for (const int mcu : blank) each(mcu, [&](std::size_t i, int, int, int) { out[i] = 128; });
  out.resize(std::min(out.size(), static_cast<std::size_t>(rows) * 8 * kWidth * 3));
  return out;
}

// Damaged entropy data costs the units up to the next restart marker, which decoding finds past stray bytes and
// realigns on; the rest of the picture is as undamaged. With no marker to come, the rest of the scan is blank.
TEST(TkwDCTDecodeTest, DamagedDataResumesAtTheNextRestartMarker) {
  struct TkwCase {
    const char* Name;
    std::vector<int> Blank;
    std::vector<TkwMCUMove> Moves;
    int Rows;
  };
  const std::vector<TkwCase> cases = {
      {"bad_code", {8, 9, 10, 11}, {}, 6},
      {"missing_rst", {12, 13, 14, 15}, {}, 6},
      {"swapped_rst", {8, 9, 10, 11}, {{8, 12}, {9, 13}, {10, 14}, {11, 15}}, 6},
      {"far_rst", {}, {}, 6},
      {"garbage", {}, {}, 6},
      {"cut", {20, 21, 22, 23}, {}, 3},
  };
  const Bytes reference = Fixture("restart.raw");
  for (const TkwCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const Bytes jpeg = Fixture(std::string("damaged_") + c.Name + ".jpg");
    const Bytes expected = EditedMCUs(reference, c.Blank, c.Moves, c.Rows);
    EXPECT_TRUE(CloseTo(Decode(jpeg), expected));
    EXPECT_EQ(Decode(jpeg, -1, 0), Decode(jpeg));
  }

  // A progressive picture whose first scan (DC, MCUs of 16 x 16, 2 to an interval) lost interval 2: MCUs 4 and
  // 5 miss their DC, every later scan still counts.
  const Bytes progressive = Decode(Fixture("damaged_progressive.jpg"));
  const Bytes whole = Fixture("progressive_restart.raw");
  ASSERT_EQ(progressive.size(), whole.size());
  Bytes outside = progressive, wholeOutside = whole;
  int insideDiff = 0;
  for (int y = 16; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      for (int c = 0; c < 3; ++c) {
        const std::size_t i = static_cast<std::size_t>((y * 61 + x) * 3 + c);
        insideDiff = std::max(insideDiff, std::abs(progressive[i] - whole[i]));
        outside[i] = wholeOutside[i] = 0;
      }
    }
  }
  EXPECT_TRUE(CloseTo(outside, wholeOutside));
  EXPECT_GT(insideDiff, 40);
}

TEST(TkwDCTDecodeTest, TruncatedData) {
  // Streaming: the image ends with the last whole MCU row.
  const Bytes gray = Fixture("gray.jpg");
  const Bytes cut = Decode(Bytes(gray.begin(), gray.begin() + static_cast<std::ptrdiff_t>(gray.size() / 2)));
  EXPECT_GT(cut.size(), 0u);
  EXPECT_LT(cut.size(), 61u * 45);
  EXPECT_EQ(cut.size() % (61 * 8), 0u);
  // Whole frame: the scans that came make a full-size image.
  const Bytes progressive = Fixture("progressive.jpg");
  const Bytes partial =
      Decode(Bytes(progressive.begin(), progressive.begin() + static_cast<std::ptrdiff_t>(progressive.size() / 2)));
  EXPECT_EQ(partial.size(), 61u * 45 * 3);
}

// The JPEG with its frame header claiming width x height and its first scan cut to keep bytes of data.
Bytes ClaimingFrame(Bytes jpeg, int width, int height, std::size_t keep) {
  for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] != 0xFF || jpeg[i + 1] < 0xC0 || jpeg[i + 1] > 0xC2) continue;
    jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8), jpeg[i + 6] = static_cast<std::uint8_t>(height);
    jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8), jpeg[i + 8] = static_cast<std::uint8_t>(width);
    break;
  }
  const std::size_t sos = FindSegment(jpeg, 0xDA);
  const std::size_t data = sos + 2 + (jpeg[sos + 2] << 8 | jpeg[sos + 3]);
  jpeg.resize(data + keep);
  jpeg.push_back(0xFF);
  jpeg.push_back(0xD9);
  return jpeg;
}

// Whole-frame images whose data ends within the first MCU row of the 7300 x 7600 pixels they claim end with
// that row: the coefficients of the rest are never held.
TEST(TkwDCTDecodeTest, FrameClaimedBeyondItsDataEndsWhereTheDataEnds) {
  for (const char* name : {"progressive.jpg", "noninterleaved.jpg"}) {
    SCOPED_TRACE(name);
    const Bytes fixture = Fixture(name);
    const int comps = FindSegment(fixture, 0xC2) != std::string::npos
                          ? fixture[FindSegment(fixture, 0xC2) + 9]
                          : fixture[FindSegment(fixture, 0xC0) + 9];
    const Bytes decoded = Decode(ClaimingFrame(fixture, 7300, 7600, 4));
    EXPECT_LE(decoded.size(), std::size_t{7300} * static_cast<std::size_t>(comps) * 16);
    EXPECT_EQ(decoded.size() % (std::size_t{7300} * static_cast<std::size_t>(comps)), 0u);
  }
}

TEST(TkwDCTDecodeTest, FilterManagerBuildsDCTStream) {
  auto parms = std::make_unique<TkwPDDictionary>(nullptr);
  parms->Add("ColorTransform", std::make_unique<TkwPDInteger>(0));
  auto dict = std::make_unique<TkwPDDictionary>(nullptr);
  dict->Add("Filter", std::make_unique<TkwPDName>("DCTDecode"));
  dict->Add("DecodeParms", std::move(parms));
  const Bytes jpeg = RemoveSegment(Fixture("ycc444.jpg"), 0xE0);
  auto stream = TkwPDFilterManager::GetFilter(std::move(dict), test::MakeSource(jpeg));
  ASSERT_NE(stream, nullptr);
  TkwStream* data = stream->GetStream();
  ASSERT_EQ(data->GetType(), TkwStreamType::stDCT);
  data->Reset();
  EXPECT_EQ(test::Drain(*data), Decode(jpeg, 0));
}

}  // namespace
}  // namespace kw
