#include "kwvPDFilterManager.h"

#include <gtest/gtest.h>

#include "FilterTestUtil.h"
#include "kwvFilterStreams.h"
#include "kwvPDArray.h"
#include "kwvPDBaseExceptions.h"
#include "kwvPDDictionary.h"
#include "kwvPDInteger.h"
#include "kwvPDName.h"
#include "kwvPDNull.h"
#include "kwvPDStream.h"

namespace kw {
namespace {

using test::Bytes;

std::unique_ptr<TkwPDBaseObject> Name(std::string_view name) { return std::make_unique<TkwPDName>(name); }

std::unique_ptr<TkwPDArray> Names(std::initializer_list<std::string_view> names) {
  auto array = std::make_unique<TkwPDArray>(nullptr);
  for (std::string_view name : names) array->Add(Name(name));
  return array;
}

std::unique_ptr<TkwPDDictionary> Predictor12(int columns) {
  auto parms = std::make_unique<TkwPDDictionary>(nullptr);
  parms->Add("Predictor", std::make_unique<TkwPDInteger>(12));
  parms->Add("Columns", std::make_unique<TkwPDInteger>(columns));
  return parms;
}

std::unique_ptr<TkwPDStream> Chain(std::unique_ptr<TkwPDDictionary> dict, const Bytes& data) {
  return TkwPDFilterManager::GetFilter(std::move(dict), test::MakeSource(data));
}

Bytes Decoded(TkwPDStream* stream) {
  if (stream == nullptr || stream->GetStream() == nullptr) return {};
  return test::Drain(*stream->GetStream());
}

std::unique_ptr<TkwPDDictionary> Dict(std::string_view key, std::unique_ptr<TkwPDBaseObject> value) {
  auto dict = std::make_unique<TkwPDDictionary>(nullptr);
  dict->Add(key, std::move(value));
  return dict;
}

const Bytes kText = test::ToBytes("filters all the way down");

TEST(TkwPDFilterManagerTest, NoFilterGivesRawBytes) {
  auto stream = Chain(std::make_unique<TkwPDDictionary>(nullptr), kText);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->GetStream()->GetType(), TkwStreamType::stFile);
  EXPECT_EQ(Decoded(stream.get()), kText);
}

TEST(TkwPDFilterManagerTest, NamesSelectFilters) {
  struct TCase {
    std::string_view name;
    TkwStreamType type;
  };
  const TCase cases[] = {
      {"FlateDecode", TkwStreamType::stFlate}, {"Fl", TkwStreamType::stFlate},
      {"LZWDecode", TkwStreamType::stLZW},     {"LZW", TkwStreamType::stLZW},
      {"JPXDecode", TkwStreamType::stJPX},     {"flatedecode", TkwStreamType::stWeird},
      {"AHx", TkwStreamType::stASCIIHex},      {"A85", TkwStreamType::stASCII85},
      {"RL", TkwStreamType::stRunLength},      {"CCF", TkwStreamType::stCCITTFax},
      {"Crypt", TkwStreamType::stWeird},       {"FooDecode", TkwStreamType::stWeird},
      {"", TkwStreamType::stWeird},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto stream = Chain(Dict("Filter", Name(c.name)), kText);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->GetStream()->GetType(), c.type);
  }
  // An abbreviation stands for its full name, whether or not that filter decodes yet.
  const std::pair<std::string_view, std::string_view> pairs[] = {{"AHx", "ASCIIHexDecode"}, {"A85", "ASCII85Decode"},
                                                                 {"RL", "RunLengthDecode"}, {"CCF", "CCITTFaxDecode"},
                                                                 {"DCT", "DCTDecode"}};
  for (const auto& [abbreviation, name] : pairs) {
    SCOPED_TRACE(abbreviation);
    EXPECT_EQ(Chain(Dict("F", Name(abbreviation)), kText)->GetStream()->GetType(),
              Chain(Dict("Filter", Name(name)), kText)->GetStream()->GetType());
  }
}

TEST(TkwPDFilterManagerTest, UndecodableFiltersYieldNoData) {
  for (std::string_view name : {"Crypt", "FooDecode", "JPXDecode"}) {
    SCOPED_TRACE(name);
    auto stream = Chain(Dict("Filter", Name(name)), kText);
    TkwStream* data = stream->GetStream();
    EXPECT_EQ(data->LookChar(), -1);
    EXPECT_EQ(data->GetChar(), -1);
    TBytes buffer;
    EXPECT_EQ(data->Read(buffer, 10), 0u);
    data->Reset();
    EXPECT_EQ(data->GetChar(), -1);
  }
  // A non-name in a filter array ends the chain there.
  auto array = Names({"FlateDecode"});
  array->Add(std::make_unique<TkwPDInteger>(3));
  auto stream = Chain(Dict("Filter", std::move(array)), test::ZlibCompress(kText));
  EXPECT_EQ(stream->GetStream()->GetType(), TkwStreamType::stWeird);
  EXPECT_TRUE(Decoded(stream.get()).empty());
}

TEST(TkwPDFilterManagerTest, AbbreviatedKeys) {
  const Bytes rows{2, 1, 2, 3, 4, 5, 2, 1, 1, 1, 1, 1};
  auto dict = Dict("F", Name("Fl"));
  dict->Add("DP", Predictor12(5));
  EXPECT_EQ(Decoded(Chain(std::move(dict), test::ZlibCompress(rows)).get()), (Bytes{1, 2, 3, 4, 5, 2, 3, 4, 5, 6}));
  // A null /Filter falls back to /F.
  dict = Dict("Filter", std::make_unique<TkwPDNull>());
  dict->Add("F", Name("FlateDecode"));
  EXPECT_EQ(Decoded(Chain(std::move(dict), test::ZlibCompress(kText)).get()), kText);
}

TEST(TkwPDFilterManagerTest, ParametersOfFilterArrays) {
  const Bytes rows{2, 1, 2, 3, 4, 5, 2, 1, 1, 1, 1, 1};
  const Bytes predicted{1, 2, 3, 4, 5, 2, 3, 4, 5, 6};
  const Bytes twice = test::ZlibCompress(test::ZlibCompress(rows));

  // The predictor applies to the stage whose index it has.
  auto parms = std::make_unique<TkwPDArray>(nullptr);
  parms->Add(std::make_unique<TkwPDNull>());
  parms->Add(Predictor12(5));
  auto dict = Dict("Filter", Names({"FlateDecode", "FlateDecode"}));
  dict->Add("DecodeParms", std::move(parms));
  EXPECT_EQ(Decoded(Chain(std::move(dict), twice).get()), predicted);

  // One dictionary for a filter array applies to no stage.
  dict = Dict("Filter", Names({"FlateDecode", "FlateDecode"}));
  dict->Add("DecodeParms", Predictor12(5));
  EXPECT_EQ(Decoded(Chain(std::move(dict), twice).get()), rows);

  // An array starting with an empty dictionary drops every stage's parameters.
  parms = std::make_unique<TkwPDArray>(nullptr);
  parms->Add(std::make_unique<TkwPDDictionary>(nullptr));
  parms->Add(Predictor12(5));
  dict = Dict("Filter", Names({"FlateDecode", "FlateDecode"}));
  dict->Add("DecodeParms", std::move(parms));
  EXPECT_EQ(Decoded(Chain(std::move(dict), twice).get()), rows);

  // Fewer parameters than filters, and an empty filter array.
  parms = std::make_unique<TkwPDArray>(nullptr);
  parms->Add(std::make_unique<TkwPDNull>());
  dict = Dict("Filter", Names({"FlateDecode", "FlateDecode"}));
  dict->Add("DecodeParms", std::move(parms));
  EXPECT_EQ(Decoded(Chain(std::move(dict), twice).get()), rows);
  EXPECT_EQ(Decoded(Chain(Dict("Filter", Names({})), kText).get()), kText);
}

TEST(TkwPDFilterManagerTest, NoStreamObject) {
  EXPECT_EQ(Chain(Dict("DecodeParms", Predictor12(5)), kText), nullptr);
  auto dict = Dict("Filter", std::make_unique<TkwPDNull>());
  dict->Add("DecodeParms", Predictor12(5));
  EXPECT_EQ(Chain(std::move(dict), kText), nullptr);
  EXPECT_EQ(Chain(Dict("Filter", std::make_unique<TkwPDInteger>(1)), kText), nullptr);

  EXPECT_THROW((void)TkwPDFilterManager::GetFilter(nullptr, test::MakeSource(kText)), kiln::ExInvalidObject);
  EXPECT_THROW((void)TkwPDFilterManager::GetFilter(std::make_unique<TkwPDDictionary>(nullptr), nullptr),
               kiln::ExInvalidStream);
}

TEST(TkwPDFilterManagerTest, JBIG2GlobalsOnlyFromDecodeParmsDictionary) {
  auto globals = std::make_unique<TkwPDStream>(test::MakeSource(kText), std::make_unique<TkwPDDictionary>(nullptr));
  TkwStream* globalData = globals->GetStream();
  auto dict = Dict("DecodeParms", Dict("JBIG2Globals", std::move(globals)));
  EXPECT_EQ(TkwPDFilterManager::GetJBIG2Globals(dict.get()), globalData);

  auto array = std::make_unique<TkwPDArray>(nullptr);
  array->Add(Dict("JBIG2Globals", std::make_unique<TkwPDStream>(test::MakeSource(kText),
                                                                std::make_unique<TkwPDDictionary>(nullptr))));
  EXPECT_EQ(TkwPDFilterManager::GetJBIG2Globals(Dict("DecodeParms", std::move(array)).get()), nullptr);
  auto abbreviated = Dict("DP", Dict("JBIG2Globals", std::make_unique<TkwPDStream>(
                                                         test::MakeSource(kText), std::make_unique<TkwPDDictionary>(nullptr))));
  EXPECT_EQ(TkwPDFilterManager::GetJBIG2Globals(abbreviated.get()), nullptr);
}

}  // namespace
}  // namespace kw
