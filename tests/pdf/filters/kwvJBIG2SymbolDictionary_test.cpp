// Symbol dictionaries crafted bit by bit (Huffman) or with the MQ test encoder (arithmetic), parsed as
// segments of an embedded stream and compared symbol by symbol.
#include "kwvJBIG2SymbolDictionary.h"

#include <gtest/gtest.h>

#include <functional>

#include "JBIG2SymbolTestUtil.h"

namespace kw {
namespace {

using test::Bytes;
using test::Concat;
using test::FromBitmap;
using test::HeightClasses;
using test::Image;
using test::kOOB;
using test::MQEncoder;
using test::MsbBits;
using test::Parsed;
using test::Rows;
using test::Segment;

std::vector<Image> Exported(TkwSymbolDictionary& dictionary) {
  std::vector<Image> out;
  for (const TkwImageBitmap* symbol : *dictionary.GetDictionary()) out.push_back(FromBitmap(*symbol));
  return out;
}

const HeightClasses kThreeSymbols = {{Rows({"101", "011"}), Rows({"1001", "0110"})}, {Rows({"1111", "1001", "0110"})}};

TEST(TkwSymbolDictionaryTest, HuffmanCollectiveBitmapsAreCutIntoSymbols) {
  // The third symbol of the first class straddles a byte of the collective rows; the second class is
  // one taller and starts again from width 0.
  const HeightClasses classes = {
      {Rows({"101", "011"}), Rows({"1001", "0110"}), Rows({"110000011", "001111101"})},
      {Rows({"11", "10", "01"})},
  };
  Parsed parsed(Segment(1, 0, 1, test::HuffmanDictionary(classes, {0, 4}, 4)));
  auto* dictionary = parsed.Get<TkwSymbolDictionary>(1);
  ASSERT_NE(dictionary, nullptr);
  EXPECT_TRUE(dictionary->IsHuffmanEncoded());
  EXPECT_EQ(dictionary->GetAmountOfNewSymbols(), 4);
  EXPECT_EQ(Exported(*dictionary), (std::vector<Image>{classes[0][0], classes[0][1], classes[0][2], classes[1][0]}));
  EXPECT_EQ(dictionary->GetDictionary(), dictionary->GetDictionary());  // decoded once, then kept
}

TEST(TkwSymbolDictionaryTest, ExportRunsAlternateStartingWithNotExported) {
  struct TCase {
    const char* name;
    std::vector<std::int64_t> runs;
    std::vector<std::size_t> exported;
  };
  const TCase cases[] = {
      {"nothing exported", {3}, {}},
      {"a first run of 0 exports the first symbols at once", {0, 2, 1}, {0, 1}},
      {"alternating single runs", {1, 1, 1}, {1}},
      {"a run beyond the last symbol is cut", {0, 10}, {0, 1, 2}},
      {"runs of 0 between runs change nothing", {0, 0, 0, 1, 2}, {0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Parsed parsed(Segment(1, 0, 1, test::HuffmanDictionary(kThreeSymbols, c.runs, 0)));
    auto* dictionary = parsed.Get<TkwSymbolDictionary>(1);
    ASSERT_NE(dictionary, nullptr);
    std::vector<Image> expected;
    for (std::size_t i : c.exported) expected.push_back(i < 2 ? kThreeSymbols[0][i] : kThreeSymbols[1][0]);
    EXPECT_EQ(Exported(*dictionary), expected);
  }
}

TEST(TkwSymbolDictionaryTest, ImportedSymbolsCanBeExportedAgain) {
  // Ten symbols of widths 1 to 10 in one class; the importing dictionary's new symbol is index 10.
  HeightClasses ten(1);
  for (int w = 1; w <= 10; ++w) ten[0].push_back(Image{std::vector<int>(static_cast<std::size_t>(w), w % 2)});
  const HeightClasses one = {{Rows({"1", "1"})}};
  struct TCase {
    const char* name;
    HeightClasses classes;
    std::vector<std::int64_t> runs;
    std::vector<std::size_t> exported;
  };
  const TCase cases[] = {
      {"no new symbols, every import exported", {}, {0, 10}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"imports then the new symbol", one, {0, 11}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {"some imports and the new symbol", one, {3, 2, 5, 1}, {3, 4, 10}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Parsed parsed(Concat({Segment(1, 0, 1, test::HuffmanDictionary(ten, {0, 10}, 10)),
                          Segment(2, 0, 1, test::HuffmanDictionary(c.classes, c.runs, 0), {1})}));
    auto* first = parsed.Get<TkwSymbolDictionary>(1);
    auto* second = parsed.Get<TkwSymbolDictionary>(2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetAmountOfImportedSymbols(), 10);
    const std::vector<TkwImageBitmap*>& imported = *first->GetDictionary();
    const std::vector<TkwImageBitmap*>& exported = *second->GetDictionary();
    ASSERT_EQ(exported.size(), c.exported.size());
    for (std::size_t i = 0; i < exported.size(); ++i) {
      if (c.exported[i] < 10) {
        EXPECT_EQ(exported[i], imported[c.exported[i]]) << i;  // the same bitmap, not a copy
      } else {
        EXPECT_EQ(FromBitmap(*exported[i]), one[0][0]) << i;
      }
    }
  }
}

TEST(TkwSymbolDictionaryTest, ArithmeticGenericSymbolsAcrossHeightClasses) {
  // Widths step down as well as up within a class; the second class is one taller.
  const HeightClasses classes = {
      {Rows({"0110", "1001", "1111"}), Rows({"10", "01", "11"}), Rows({"1100110", "0011001", "1010101"})},
      {Rows({"111", "101", "111", "010"})},
  };
  MQEncoder encoder;
  Parsed parsed(Segment(1, 0, 1, test::ArithmeticDictionary(encoder, classes, {1, 3}, 3)));
  auto* dictionary = parsed.Get<TkwSymbolDictionary>(1);
  ASSERT_NE(dictionary, nullptr);
  EXPECT_FALSE(dictionary->IsHuffmanEncoded());
  EXPECT_EQ(Exported(*dictionary), (std::vector<Image>{classes[0][1], classes[0][2], classes[1][0]}));
}

TEST(TkwSymbolDictionaryTest, ArithmeticRefinementDictionaryOverOneSymbol) {
  // One imported symbol and no new ones: symbol IDs take 0 bits and their context set has one context.
  const HeightClasses one = {{Rows({"11", "01"})}};
  MQEncoder encoder;
  test::EncodeInteger(encoder, test::kIAEX, 0);
  test::EncodeInteger(encoder, test::kIAEX, 1);
  // SDREFAGG with SDRTEMPLATE 1, so no refinement AT pixels.
  const Bytes refinement = Concat({test::DictionaryHeader(0x1802, test::kTemplate2At, 1, 0), encoder.Finish()});
  Parsed parsed(Concat({Segment(1, 0, 1, test::HuffmanDictionary(one, {0, 1}, 1)), Segment(2, 0, 1, refinement, {1})}));
  auto* dictionary = parsed.Get<TkwSymbolDictionary>(2);
  ASSERT_NE(dictionary, nullptr);
  EXPECT_TRUE(dictionary->UsesRefinementAggregation());
  EXPECT_EQ(Exported(*dictionary), std::vector<Image>{one[0][0]});
}

TEST(TkwSymbolDictionaryTest, AggregatesPlaceImportedAndEarlierNewSymbols) {
  // Two imported symbols; the first new symbol aggregates both, the second aggregates the first new one
  // and an imported one. Symbol IDs take 2 bits (4 symbols in all); every instance is unrefined.
  const HeightClasses imported = {{Rows({"11", "10"})}, {Rows({"1", "1", "1"})}};
  const Image first = Rows({"1101", "1001", "0001"});
  const Image second = Rows({"110111", "100110", "000100"});
  struct Placed {
    std::int64_t s;  // first S of the strip, then the gap to the previous instance
    int id;
  };
  const std::vector<std::vector<Placed>> aggregates = {{{0, 0}, {2, 1}}, {{0, 2}, {1, 0}}};
  const std::vector<int> widths = {4, 6};

  MsbBits bits;
  test::PutHuffman(bits, 4, 3);
  MQEncoder encoder;
  constexpr int kIADT = test::IntegerSet(4), kIAFS = test::IntegerSet(5), kIADS = test::IntegerSet(6);
  constexpr int kIARI = test::IntegerSet(7), kIAID = test::IntegerSet(8);
  test::EncodeInteger(encoder, test::kIADH, 3);
  for (std::size_t n = 0; n < aggregates.size(); ++n) {
    const std::int64_t dw = widths[n] - (n == 0 ? 0 : widths[n - 1]);
    test::PutHuffman(bits, 2, dw);
    test::PutHuffman(bits, 1, 2);
    test::EncodeInteger(encoder, test::kIADW, dw);
    test::EncodeInteger(encoder, test::kIAAI, 2);
    // Strip T starts at -1, the strip's delta brings it to 0.
    for (int i = 0; i < 2; ++i) {
      test::PutHuffman(bits, 11, 1);
      test::EncodeInteger(encoder, kIADT, 1);
    }
    for (std::size_t i = 0; i < aggregates[n].size(); ++i) {
      const Placed& p = aggregates[n][i];
      test::PutHuffman(bits, i == 0 ? 6 : 8, p.s);
      test::EncodeInteger(encoder, i == 0 ? kIAFS : kIADS, p.s);
      bits.Put(static_cast<std::uint64_t>(p.id), 2);
      test::EncodeIAID(encoder, kIAID, 2, p.id);
      bits.Put(0, 1);
      test::EncodeInteger(encoder, kIARI, 0);
    }
    test::PutHuffman(bits, 8, kOOB);
    test::EncodeInteger(encoder, kIADS, kOOB);
  }
  test::PutHuffman(bits, 2, kOOB);
  test::EncodeInteger(encoder, test::kIADW, kOOB);
  for (std::int64_t run : {2, 2}) {
    test::PutHuffman(bits, 1, run);
    test::EncodeInteger(encoder, test::kIAEX, run);
  }
  // SDREFAGG with SDRTEMPLATE 1 (no refinement AT pixels).
  struct TCase {
    const char* name;
    Bytes data;
  };
  const TCase cases[] = {
      {"Huffman", Concat({test::DictionaryHeader(0x1003, {}, 2, 2), bits.Finish()})},
      {"arithmetic", Concat({test::DictionaryHeader(0x1802, test::kTemplate2At, 2, 2), encoder.Finish()})},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Parsed parsed(Concat({Segment(1, 0, 1, test::HuffmanDictionary(imported, {0, 2}, 2)),
                          Segment(2, 0, 1, c.data, {1})}));
    auto* dictionary = parsed.Get<TkwSymbolDictionary>(2);
    ASSERT_NE(dictionary, nullptr);
    EXPECT_EQ(Exported(*dictionary), (std::vector<Image>{first, second}));
  }
}

TEST(TkwSymbolDictionaryTest, DictionariesUsingRetainedContextsEachStartFromACopy) {
  // A retains its generic contexts; B and C, coded identically, both continue from A's final states (the
  // integer contexts start afresh). Were the set shared, C would start where B ended; were the flag
  // ignored, both would start from fresh contexts. Both would decode other bitmaps then.
  const HeightClasses a = {{Rows({"11001010", "01110110", "10011101", "11100011", "00111110"}),
                            Rows({"1011010110", "0110111001", "1100100111", "0011101100", "1110011011"})}};
  const HeightClasses later = {{Rows({"0110110", "1101011", "1011101", "0111010"})}};
  MQEncoder encoder;
  const Bytes first = test::ArithmeticDictionary(encoder, a, {2}, 0,
                                                 test::kArithmeticTemplate2 | test::kContextRetained);
  encoder.Restart(test::kIntegerBase);
  const Bytes reusing = test::ArithmeticDictionary(encoder, later, {0, 1}, 1,
                                                   test::kArithmeticTemplate2 | test::kContextUsed);
  Parsed parsed(Concat({Segment(1, 0, 1, first), Segment(2, 0, 1, reusing, {1}), Segment(3, 0, 1, reusing, {1})}));
  auto* b = parsed.Get<TkwSymbolDictionary>(2);
  auto* c = parsed.Get<TkwSymbolDictionary>(3);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(Exported(*b), later[0]);
  EXPECT_EQ(Exported(*c), later[0]);
}

TEST(TkwSymbolDictionaryTest, CorruptDataLeavesNothingToExport) {
  const auto huffman = [](std::uint32_t newSymbols, const std::function<void(MsbBits&)>& write) {
    MsbBits bits;
    write(bits);
    return Concat({test::DictionaryHeader(0x0001, {}, 1, newSymbols), bits.Finish()});
  };
  const auto arithmetic = [](std::uint32_t newSymbols, const std::function<void(MQEncoder&)>& write) {
    MQEncoder encoder;
    write(encoder);
    return Concat({test::DictionaryHeader(test::kArithmeticTemplate2, test::kTemplate2At, 1, newSymbols),
                   encoder.Finish()});
  };
  const Image symbol = Rows({"10", "01"});
  struct TCase {
    const char* name;
    Bytes data;
  };
  const TCase cases[] = {
      {"height class without symbols (arithmetic)",
       arithmetic(2,
                  [](MQEncoder& e) {
                    // Empty classes one after another: none brings the count of symbols closer.
                    for (int i = 0; i < 50; ++i) {
                      test::EncodeInteger(e, test::kIADH, 1);
                      test::EncodeInteger(e, test::kIADW, kOOB);
                    }
                  })},
      {"height class without symbols (Huffman)",
       huffman(1,
               [](MsbBits& b) {
                 test::PutHuffman(b, 4, 1);
                 test::PutHuffman(b, 2, kOOB);
                 test::PutHuffman(b, 1, 0);
               })},
      {"far more new symbols than the data can hold (arithmetic)",
       arithmetic(0xFFFFFFFF, [&](MQEncoder& e) { test::EncodeArithmeticSymbols(e, {{symbol}}); })},
      {"far more new symbols than the data can hold (Huffman)",
       huffman(0xFFFFFFFF, [&](MsbBits& b) { test::PutHuffmanSymbols(b, {{symbol}}); })},
      {"a generic symbol of far more pixels than the data can decode",
       arithmetic(1,
                  [](MQEncoder& e) {
                    test::EncodeInteger(e, test::kIADH, 16384);
                    test::EncodeInteger(e, test::kIADW, 16384);
                  })},
      {"a refined symbol of far more pixels than the data can decode",
       Concat({test::DictionaryHeader(0x1003, {}, 1, 1), [] {
                 MsbBits b;
                 test::PutHuffman(b, 4, 16384);
                 test::PutHuffman(b, 2, 16384);
                 test::PutHuffman(b, 1, 1);  // one instance: symbol 0 refined
                 b.Put("0");
                 for (int i = 0; i < 3; ++i) test::PutHuffman(b, i < 2 ? 15 : 1, 0);
                 return b.Finish();
               }()})},
      {"more symbols in a class than announced",
       huffman(1, [&](MsbBits& b) { test::PutHuffmanSymbols(b, {{symbol, symbol}}); })},
      {"export runs of length 0 without end",
       arithmetic(1,
                  [&](MQEncoder& e) {
                    test::EncodeArithmeticSymbols(e, {{symbol}});
                    for (int i = 0; i < 1000; ++i) test::EncodeInteger(e, test::kIAEX, 0);
                  })},
      {"negative export run",
       arithmetic(1,
                  [&](MQEncoder& e) {
                    test::EncodeArithmeticSymbols(e, {{symbol}});
                    test::EncodeInteger(e, test::kIAEX, -1);
                  })},
      {"out-of-band export run",
       arithmetic(1,
                  [&](MQEncoder& e) {
                    test::EncodeArithmeticSymbols(e, {{symbol}});
                    test::EncodeInteger(e, test::kIAEX, kOOB);
                  })},
      {"Huffman data ending inside a height class",
       huffman(2,
               [](MsbBits& b) {
                 test::PutHuffman(b, 4, 1);
                 test::PutHuffman(b, 2, 3);  // the data end on this byte
               })},
      {"collective bitmap cut short",
       huffman(1,
               [](MsbBits& b) {
                 test::PutHuffman(b, 4, 2);
                 test::PutHuffman(b, 2, 3);
                 test::PutHuffman(b, 2, kOOB);
                 test::PutHuffman(b, 1, 0);
                 b.Align();
                 b.Put(0xA0, 8);  // the second row is missing
               })},
      {"refinement of a symbol not yet decoded",
       Concat({test::DictionaryHeader(0x1003, {}, 1, 1), [] {
                 MsbBits b;
                 test::PutHuffman(b, 4, 2);
                 test::PutHuffman(b, 2, 2);
                 test::PutHuffman(b, 1, 1);  // one instance: a refinement
                 b.Put(1, 1);                // of symbol 1, while only the imported symbol 0 exists
                 for (int i = 0; i < 3; ++i) test::PutHuffman(b, i < 2 ? 15 : 1, 0);
                 return b.Finish();
               }()})},
      {"aggregate of no instances",
       Concat({test::DictionaryHeader(0x1003, {}, 1, 1), [] {
                 MsbBits b;
                 test::PutHuffman(b, 4, 2);
                 test::PutHuffman(b, 2, 2);
                 test::PutHuffman(b, 1, 0);
                 return b.Finish();
               }()})},
  };
  // Each imports one symbol, which refinements may refer to.
  const Bytes imported = test::HuffmanDictionary({{symbol}}, {0, 1}, 1);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Parsed parsed(Concat({Segment(1, 0, 1, imported), Segment(2, 0, 1, c.data, {1})}));
    auto* dictionary = parsed.Get<TkwSymbolDictionary>(2);
    ASSERT_NE(dictionary, nullptr);
    ASSERT_NE(dictionary->GetDictionary(), nullptr);
    EXPECT_TRUE(dictionary->GetDictionary()->empty());
  }
}

TEST(TkwSymbolDictionaryTest, HeaderErrorsRaiseWhenTheSegmentIsRead) {
  struct TCase {
    const char* name;
    std::uint16_t flags;
  };
  const TCase cases[] = {
      {"height table selection 2", 0x0009},
      {"width table selection 2", 0x0021},
      {"custom height table without a table segment", 0x000D},
      {"custom collective size table without a table segment", 0x0041},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Parsed parsed(Segment(1, 0, 1, test::DictionaryHeader(c.flags, {}, 0, 0)));
    EXPECT_THROW(parsed.Get<TkwSymbolDictionary>(1), TkwJBIG2Exception);
  }
}

}  // namespace
}  // namespace kw
