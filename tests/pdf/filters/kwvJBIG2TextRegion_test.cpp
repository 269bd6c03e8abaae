// Text regions crafted bit by bit (Huffman, standard tables) or with the MQ test encoder (arithmetic),
// decoded either with every parameter handed in or as segments over crafted symbol dictionaries.
#include "kwvJBIG2TextRegion.h"

#include <gtest/gtest.h>

#include <functional>

#include "JBIG2SymbolTestUtil.h"
#include "kwvJBIG2IOStream.h"

namespace kw {
namespace {

using test::Bytes;
using test::Concat;
using test::FromBitmap;
using test::Image;
using test::kOOB;
using test::MQEncoder;
using test::MsbBits;
using test::Parsed;
using test::PutBE;
using test::Rows;
using test::Segment;

struct Instance {
  std::int64_t s;  // the strip's first S (DFS) for its first instance, else the gap (IDS)
  int id;
  std::int64_t t = 0;  // CURT, coded only with several strips
};

struct Strip {
  std::int64_t dt;
  std::vector<Instance> instances;
};

// The strips as a Huffman text region codes them: DT with B.11, DFS with B.6, IDS with B.8.
void PutHuffmanStrips(MsbBits& bits, std::int64_t firstDt, const std::vector<Strip>& strips, int logStrips,
                      const std::function<void(MsbBits&, int)>& putId) {
  test::PutHuffman(bits, 11, firstDt);
  for (const Strip& strip : strips) {
    test::PutHuffman(bits, 11, strip.dt);
    for (std::size_t i = 0; i < strip.instances.size(); ++i) {
      const Instance& instance = strip.instances[i];
      test::PutHuffman(bits, i == 0 ? 6 : 8, instance.s);
      if (logStrips > 0) bits.Put(static_cast<std::uint64_t>(instance.t), logStrips);
      putId(bits, instance.id);
    }
    test::PutHuffman(bits, 8, kOOB);
  }
}

constexpr int kIADT = test::IntegerSet(0), kIAFS = test::IntegerSet(1), kIADS = test::IntegerSet(2);
constexpr int kIAIT = test::IntegerSet(3), kIAID = test::IntegerSet(4);

Bytes EncodeArithmeticStrips(std::int64_t firstDt, const std::vector<Strip>& strips, bool severalStrips,
                             int codeLength) {
  MQEncoder encoder;
  test::EncodeInteger(encoder, kIADT, firstDt);
  for (const Strip& strip : strips) {
    test::EncodeInteger(encoder, kIADT, strip.dt);
    for (std::size_t i = 0; i < strip.instances.size(); ++i) {
      const Instance& instance = strip.instances[i];
      test::EncodeInteger(encoder, i == 0 ? kIAFS : kIADS, instance.s);
      if (severalStrips) test::EncodeInteger(encoder, kIAIT, instance.t);
      test::EncodeIAID(encoder, kIAID, codeLength, instance.id);
    }
    test::EncodeInteger(encoder, kIADS, kOOB);
  }
  return encoder.Finish();
}

struct Parameters {
  int width = 20;
  int height = 20;
  std::int64_t instances = 2;
  TkwReferenceCorner corner = TkwReferenceCorner::TOPLEFT;
  bool transposed = false;
  int dsOffset = 0;
  FCombinationOPerator op = FCombinationOPerator::OROP;
  int defaultPixel = 0;
  int strips = 1;
  bool huffman = true;
  int codeLength = 1;
  bool refine = false;
};

// Decodes data with every parameter handed in, as a dictionary's aggregation does; refinement template 1.
Image DecodeRegion(const Bytes& data, const std::vector<Image>& symbols, const Parameters& p) {
  std::vector<std::unique_ptr<TkwImageBitmap>> owned;
  std::vector<TkwImageBitmap*> list;
  for (const Image& symbol : symbols) {
    owned.push_back(test::ToBitmap(symbol));
    list.push_back(owned.back().get());
  }
  MemoryStream stream(data);
  TkwIOStream io(stream, 0, TkwIOStream::kUnlimited);
  TkwTextRegion region(&io);
  region.SetParameters(nullptr, nullptr, p.codeLength, &list, static_cast<std::int64_t>(list.size()), {}, {}, 1,
                       p.dsOffset, p.corner, p.transposed, p.op, p.defaultPixel, p.strips, p.instances, p.height,
                       p.width, p.refine, p.huffman);
  return FromBitmap(*region.GetRegionBitmap());
}

Image Blank(int width, int height, int pixel = 0) {
  return Image(static_cast<std::size_t>(height), std::vector<int>(static_cast<std::size_t>(width), pixel));
}

void Draw(Image& image, const Image& symbol, int x, int y) {
  for (int j = 0; j < test::Height(symbol); ++j) {
    for (int i = 0; i < test::Width(symbol); ++i) {
      if (test::Pixel(symbol, i, j) != 0) image[static_cast<std::size_t>(y + j)][static_cast<std::size_t>(x + i)] = 1;
    }
  }
}

void PutFixedId(MsbBits& bits, int id) { bits.Put(static_cast<std::uint64_t>(id), 1); }

TEST(TkwTextRegionTest, SymbolIdCodeLengthsFromRunCodes) {
  // Run codes with a length: 1 and 2 take 2 bits ("00", "01"), 32, 33 and 34 take 3 ("100", "101", "110").
  const auto table = [](std::string_view runCodes) {
    MsbBits bits;
    for (int i = 0; i < 35; ++i) bits.Put(i == 1 || i == 2 ? 2 : i >= 32 ? 3 : 0, 4);
    bits.Put(runCodes);
    bits.Align();
    bits.Put(0xA5, 8);
    return bits.Finish();
  };
  struct TCase {
    const char* name;
    std::int64_t symbols;
    std::string_view runCodes;
    std::vector<int> lengths;
  };
  const std::vector<int> zeros138(138, 0);
  const TCase cases[] = {
      {"32 repeats the previous length 3 + 2 bits times", 6, "00" "100" "10", {1, 1, 1, 1, 1, 1}},
      {"32 after 33 repeats length 0", 7, "101" "000" "100" "00" "01", {0, 0, 0, 0, 0, 0, 2}},
      {"33 with 000 gives three symbols no code", 4, "101" "000" "01", {0, 0, 0, 2}},
      {"33 with 111 gives ten", 11, "101" "111" "00", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
      {"34 with seven 0 bits gives eleven", 12, "110" "0000000" "01", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}},
      {"34 with seven 1 bits gives 138", 138, "110" "1111111", zeros138},
      {"a run longer than the symbols left is cut", 3, "01" "110" "0000000", {2, 0, 0}},
      {"a repeat of the previous length is cut too", 2, "00" "100" "11", {1, 1}},
      {"no symbols read no run codes", 0, "", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryStream data(table(c.runCodes));
    TkwIOStream io(data, 0, TkwIOStream::kUnlimited);
    EXPECT_EQ(TkwTextRegion::ReadSymbolCodeLengths(io, c.symbols), c.lengths);
    EXPECT_EQ(io.Read(), 0xA5);  // the table ends on a byte boundary
  }

  const TCase errors[] = {
      {"32 as the first code", 4, "100" "01", {}},
      {"a run code without a line", 2, "111", {}},
  };
  for (const TCase& c : errors) {
    SCOPED_TRACE(c.name);
    MemoryStream data(table(c.runCodes));
    TkwIOStream io(data, 0, TkwIOStream::kUnlimited);
    EXPECT_THROW(TkwTextRegion::ReadSymbolCodeLengths(io, c.symbols), TkwJBIG2Exception);
  }
}

TEST(TkwTextRegionTest, ReferenceCornersPlaceAlongAndAcrossTheStrip) {
  // A 3 x 5 symbol at S 4, then a 4 x 3 symbol two further on, in the strip at T 10. Not transposed, the
  // right corners count S at the right edge, so the instances land where the left corners put them.
  const std::vector<Image> symbols = {Rows({"111", "100", "110", "100", "100"}), Rows({"1111", "0001", "0011"})};
  using C = TkwReferenceCorner;
  struct TCase {
    const char* name;
    C corner;
    bool transposed;
    int dsOffset;
    int strips;
    int x0, y0, x1, y1;
  };
  const TCase cases[] = {
      {"top left", C::TOPLEFT, false, 0, 1, 4, 10, 8, 10},
      {"bottom left: height 5 at T 10 starts at row 6", C::BOTTOMLEFT, false, 0, 1, 4, 6, 8, 8},
      {"top right", C::TOPRIGHT, false, 0, 1, 4, 10, 8, 10},
      {"bottom right", C::BOTTOMRIGHT, false, 0, 1, 4, 6, 8, 8},
      {"transposed top left", C::TOPLEFT, true, 0, 1, 10, 4, 10, 10},
      {"transposed bottom left", C::BOTTOMLEFT, true, 0, 1, 10, 4, 10, 10},
      {"transposed top right", C::TOPRIGHT, true, 0, 1, 8, 4, 7, 10},
      {"transposed bottom right", C::BOTTOMRIGHT, true, 0, 1, 8, 4, 7, 10},
      {"SBDSOFFSET -1 narrows the gap", C::TOPLEFT, false, -1, 1, 4, 10, 7, 10},
      {"transposed with SBDSOFFSET -1", C::BOTTOMLEFT, true, -1, 1, 10, 4, 10, 9},
      {"four strips: T is the strip's plus CURT", C::TOPLEFT, false, 0, 4, 4, 10, 8, 11},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // One strip: T starts at -1 and steps 11; four strips: -4 and 3 steps of 4, CURT 2 and 3.
    const int log = c.strips == 4 ? 2 : 0;
    const std::vector<Strip> strips = {{log == 0 ? 11 : 3, {{4, 0, 2}, {2, 1, 3}}}};
    Parameters p;
    p.corner = c.corner;
    p.transposed = c.transposed;
    p.dsOffset = c.dsOffset;
    p.strips = c.strips;
    Image expected = Blank(p.width, p.height);
    Draw(expected, symbols[0], c.x0, c.y0);
    Draw(expected, symbols[1], c.x1, c.y1);

    MsbBits bits;
    PutHuffmanStrips(bits, 1, strips, log, PutFixedId);
    EXPECT_EQ(DecodeRegion(bits.Finish(), symbols, p), expected) << "Huffman";
    p.huffman = false;
    EXPECT_EQ(DecodeRegion(EncodeArithmeticStrips(1, strips, log > 0, 1), symbols, p), expected) << "arithmetic";
  }
}

TEST(TkwTextRegionTest, CombinationOperatorsOfOverlappingInstances) {
  // "110" at x 0 and again at x 1 (a gap of -1) in a row of six, on a background of SBDEFPIXEL.
  const std::vector<Image> symbols = {Rows({"110"})};
  using Op = FCombinationOPerator;
  struct TCase {
    const char* name;
    Op op;
    int defaultPixel;
    std::string_view row;
  };
  const TCase cases[] = {
      {"OR", Op::OROP, 0, "111000"},
      {"XOR clears the overlap", Op::XOROP, 0, "101000"},
      {"XOR over a black background", Op::XOROP, 1, "010111"},
      {"AND over a black background", Op::ANDOP, 1, "110011"},
      {"XNOR", Op::XNOROP, 0, "001100"},
  };
  MsbBits bits;
  PutHuffmanStrips(bits, 1, {{1, {{0, 0}, {-1, 0}}}}, 0, PutFixedId);
  const Bytes data = bits.Finish();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Parameters p;
    p.width = 6;
    p.height = 1;
    p.op = c.op;
    p.defaultPixel = c.defaultPixel;
    EXPECT_EQ(DecodeRegion(data, symbols, p), Rows({c.row}));
  }
}

TEST(TkwTextRegionTest, CorruptRegionsRaise) {
  const std::vector<Image> three = {Rows({"1"}), Rows({"11"}), Rows({"111"})};
  const auto huffman = [](const std::vector<Strip>& strips) {
    MsbBits bits;
    PutHuffmanStrips(bits, 1, strips, 0, [](MsbBits& b, int id) { b.Put(static_cast<std::uint64_t>(id), 2); });
    return bits.Finish();
  };
  struct TCase {
    const char* name;
    Bytes data;
    bool huffman;
    std::int64_t instances;
    bool refine = false;
  };
  MQEncoder oobStrip;
  test::EncodeInteger(oobStrip, kIADT, 1);
  test::EncodeInteger(oobStrip, kIADT, kOOB);
  MQEncoder oobFirstS;
  test::EncodeInteger(oobFirstS, kIADT, 1);
  test::EncodeInteger(oobFirstS, kIADT, 1);
  test::EncodeInteger(oobFirstS, kIAFS, kOOB);
  MQEncoder hugeRefinement;
  test::EncodeInteger(hugeRefinement, kIADT, 1);
  test::EncodeInteger(hugeRefinement, kIADT, 1);
  test::EncodeInteger(hugeRefinement, kIAFS, 0);
  test::EncodeIAID(hugeRefinement, kIAID, 2, 0);
  test::EncodeInteger(hugeRefinement, test::IntegerSet(5), 1);  // RI
  for (int i = 0; i < 4; ++i) test::EncodeInteger(hugeRefinement, test::IntegerSet(6 + i), i < 2 ? 16384 : 0);
  Bytes cut = huffman({{1, {{0, 0}}}});
  cut.pop_back();  // the strip's end goes
  const TCase cases[] = {
      {"symbol ID beyond the symbols (Huffman)", huffman({{1, {{0, 1}, {0, 3}}}}), true, 2},
      {"symbol ID beyond the symbols (arithmetic)", EncodeArithmeticStrips(1, {{1, {{0, 1}, {0, 3}}}}, false, 2),
       false, 2},
      {"Huffman data ending in the middle of the region", cut, true, 3},
      {"Huffman data of one instance for 2^32 - 1", huffman({{1, {{0, 1}}}}), true, 0xFFFFFFFF},
      {"arithmetic data of one instance for 2^32 - 1", EncodeArithmeticStrips(1, {{1, {{0, 1}}}}, false, 2), false,
       0xFFFFFFFF},
      {"out-of-band strip delta", oobStrip.Finish(), false, 1},
      {"out-of-band first S", oobFirstS.Finish(), false, 1},
      {"a refinement of far more pixels than the data can decode", hugeRefinement.Finish(), false, 1, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Parameters p;
    p.huffman = c.huffman;
    p.codeLength = 2;
    p.instances = c.instances;
    p.refine = c.refine;
    EXPECT_THROW(DecodeRegion(c.data, three, p), TkwJBIG2Exception);
  }
}

// A text region segment (type 6) over the symbols of the dictionaries it refers to.
Bytes TextRegionData(std::uint16_t flags, std::int64_t instances, const Bytes& rest, int width = 20, int height = 20,
                     std::uint16_t huffmanFlags = 0) {
  Bytes out = test::RegionInfo(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
  PutBE(out, flags, 2);
  if ((flags & 1) != 0) PutBE(out, huffmanFlags, 2);
  if ((flags & 2) != 0 && (flags & 0x8000) == 0) out.insert(out.end(), {0xFF, 0xFF, 0xFF, 0xFF});
  PutBE(out, static_cast<std::uint64_t>(instances), 4);
  return Concat({out, rest});
}

TEST(TkwTextRegionTest, SegmentFlags) {
  using C = TkwReferenceCorner;
  using Op = FCombinationOPerator;
  struct TCase {
    const char* name;
    std::uint16_t flags;
    int dsOffset;
    C corner;
    bool transposed;
    Op op;
    int strips;
  };
  const TCase cases[] = {
      {"all clear", 0x0000, 0, C::BOTTOMLEFT, false, Op::OROP, 1},
      {"SBDSOFFSET 11111 is -1", 0x7C00, -1, C::BOTTOMLEFT, false, Op::OROP, 1},
      {"SBDSOFFSET 10000 is -16", 0x4000, -16, C::BOTTOMLEFT, false, Op::OROP, 1},
      {"SBDSOFFSET 01111 is 15", 0x3C00, 15, C::BOTTOMLEFT, false, Op::OROP, 1},
      {"top right, transposed", 0x0070, 0, C::TOPRIGHT, true, Op::OROP, 1},
      {"bottom right, XOR", 0x0120, 0, C::BOTTOMRIGHT, false, Op::XOROP, 1},
      {"XNOR, eight strips", 0x018C, 0, C::BOTTOMLEFT, false, Op::XNOROP, 8},
      {"SBRTEMPLATE without refinement reads no SBRAT", 0x8010, 0, C::TOPLEFT, false, Op::OROP, 1},
      {"refinement template 0 reads SBRAT", 0x0016, 0, C::TOPLEFT, false, Op::OROP, 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Parsed parsed(Segment(1, 6, 1, TextRegionData(c.flags, 7, {})));
    auto* region = parsed.Get<TkwTextRegion>(1);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->GetSbdsOffset(), c.dsOffset);
    EXPECT_EQ(region->GetReferenceCorner(), c.corner);
    EXPECT_EQ(region->IsTransposed(), c.transposed);
    EXPECT_EQ(region->GetCombinationOperator(), c.op);
    EXPECT_EQ(region->GetSbStrips(), c.strips);
    EXPECT_EQ(region->GetAmountOfInstances(), 7);
    EXPECT_EQ(region->GetAmountOfSymbols(), 0);
  }
}

TEST(TkwTextRegionTest, RegionsOverDictionaries) {
  // Arithmetic regions take ceil(log2(SBNUMSYMS)) bits per symbol ID: 0 over one symbol, 2 over three.
  const test::HeightClasses one = {{Rows({"11", "01", "01", "01", "11"})}};
  const test::HeightClasses three = {{Rows({"1", "1"}), Rows({"101", "010"})}, {Rows({"11", "11", "11", "11", "11"})}};
  struct TCase {
    const char* name;
    const test::HeightClasses& classes;
    int codeLength;
    int id;
  };
  const TCase cases[] = {{"one symbol", one, 0, 0}, {"three symbols", three, 2, 2}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Bottom left: the 5 rows high instance at S 3, T 10 covers rows 6 to 10.
    const Bytes coded = EncodeArithmeticStrips(1, {{11, {{3, c.id}}}}, false, c.codeLength);
    const std::uint32_t symbols = test::CountSymbols(c.classes);
    Parsed parsed(Concat({Segment(1, 0, 1, test::HuffmanDictionary(c.classes, {0, symbols}, symbols)),
                          Segment(2, 6, 1, TextRegionData(0x0000, 1, coded, 12, 12), {1})}));
    auto* region = parsed.Get<TkwTextRegion>(2);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->GetAmountOfSymbols(), symbols);
    EXPECT_EQ(region->GetSymbolCodeLength(), c.codeLength);
    Image expected = Blank(12, 12);
    Draw(expected, c.classes.back().back(), 3, 6);
    EXPECT_EQ(FromBitmap(*region->GetRegionBitmap()), expected);
  }
}

TEST(TkwTextRegionTest, HuffmanRegionCodesSymbolIdsWithItsOwnTable) {
  // Five symbols; run code 33 (one bit, "1") with 000 leaves the first three without a code, run code 1
  // (one bit, "0") gives the last two one-bit codes: symbol 3 is "0" and symbol 4 is "1".
  const test::HeightClasses five = {{Rows({"1"}), Rows({"11"}), Rows({"111"}), Rows({"1001"}), Rows({"11011"})}};
  MsbBits bits;
  for (int i = 0; i < 35; ++i) bits.Put(i == 1 || i == 33 ? 1 : 0, 4);
  bits.Put("1" "000" "0" "0");
  bits.Align();
  PutHuffmanStrips(bits, 1, {{1, {{0, 4}, {1, 3}}}}, 0, [](MsbBits& b, int id) { b.Put(id == 4 ? "1" : "0"); });
  const Bytes data = bits.Finish();
  Parsed parsed(Concat({Segment(1, 0, 1, test::HuffmanDictionary(five, {0, 5}, 5)),
                        Segment(2, 6, 1, TextRegionData(0x0011, 2, data, 10, 1), {1}),
                        Segment(3, 6, 1, TextRegionData(0x0011, 3, data, 10, 1), {1})}));
  auto* region = parsed.Get<TkwTextRegion>(2);
  ASSERT_NE(region, nullptr);
  EXPECT_TRUE(region->IsHuffmanEncoded());
  EXPECT_EQ(region->GetSymbolCodeLengths(), (std::vector<int>{0, 0, 0, 1, 1}));
  EXPECT_EQ(FromBitmap(*region->GetRegionBitmap()), Rows({"1101110010"}));
  // One instance more than the data hold: past the end bits read as 1, which is symbol 4's code.
  auto* cut = parsed.Get<TkwTextRegion>(3);
  ASSERT_NE(cut, nullptr);
  EXPECT_THROW(cut->GetRegionBitmap(), TkwJBIG2Exception);
}

TEST(TkwTextRegionTest, RegionsOverAnEmptyDictionary) {
  // The dictionary exports nothing: no symbols and 0-bit IDs, so a region of no instances decodes to its
  // default pixel and any instance is corrupt.
  const test::HeightClasses one = {{Rows({"1"})}};
  const Bytes coded = EncodeArithmeticStrips(1, {{1, {{0, 0}}}}, false, 0);
  for (const std::int64_t instances : {0, 1}) {
    SCOPED_TRACE(instances);
    Parsed parsed(Concat({Segment(1, 0, 1, test::HuffmanDictionary(one, {1}, 0)),
                          Segment(2, 6, 1, TextRegionData(0x0200, instances, coded, 8, 2), {1})}));
    auto* region = parsed.Get<TkwTextRegion>(2);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->GetAmountOfSymbols(), 0);
    EXPECT_EQ(region->GetSymbolCodeLength(), 0);
    if (instances == 0) {
      EXPECT_EQ(FromBitmap(*region->GetRegionBitmap()), Blank(8, 2, 1));
    } else {
      EXPECT_THROW(region->GetRegionBitmap(), TkwJBIG2Exception);
    }
  }
}

}  // namespace
}  // namespace kw
