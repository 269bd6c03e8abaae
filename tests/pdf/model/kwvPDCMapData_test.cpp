// Every predefined CMap of the build's CMap folder is made, builds on the CMaps it names, and maps codes
// sampled from its own entries (and from those it builds on) as a pass over the entries says.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Streams.h"
#include "kwvPDCMap.h"

using namespace kw;
namespace fs = std::filesystem;

namespace {

// Reads the file apart from MakeCMap, so the test has its own view of the entries. The parser is
// returned after the stream is gone and must be complete by then.
std::unique_ptr<TkwPDCMapParser> ParseFile(const fs::path& path) {
  MemoryStream stream(ReadFileBytes(path.string()));
  return std::make_unique<TkwPDCMapParser>(stream);
}

// The mapping of one program as a pass over its entries: the last single entry, else the last range.
int LinearMap(const TkwPDCMapParser& parser, std::uint32_t code) {
  int result = -1;
  // In an entry GetCID holds the source code and GetCode the value it maps to. The loop runs on
  // after a match, so the last entry wins.
  for (std::size_t i = 0; i < parser.GetCIDCodeCount(); ++i)
    if (parser.GetCIDCode(i).GetCID() == code) result = static_cast<int>(parser.GetCIDCode(i).GetCode());
  if (result >= 0) return result;
  for (std::size_t i = 0; i < parser.GetCIDRangeCount(); ++i) {
    const TkwCIDRange& r = parser.GetCIDRange(i);
    // The value rises with the code: a range from 0x8140 at 633 gives 633 + 62 = 695 for 0x817E.
    if (code >= r.GetCIDStart() && code <= r.GetCIDEnd()) result = static_cast<int>(r.GetCode() + code - r.GetCIDStart());
  }
  return result;
}

// The bytes of code as the CMap's code space splits them; empty when no length fits.
std::u16string CodeBytes(const TkwPDCMap& cMap, std::uint32_t code) {
  for (int length = 1; length <= 4; ++length) {
    // Skips lengths too short for the code, such as one byte for 0x82A0. Four bytes hold any code
    // and are left out of the test, because shifting a 32-bit value by 32 is undefined.
    if (length < 4 && code >> (8 * length) != 0) continue;
    std::u16string bytes;
    for (int i = length - 1; i >= 0; --i) bytes.push_back(static_cast<char16_t>(code >> (8 * i) & 0xFF));
    // The code space has the last word: a length counts only if the CMap would read just as many
    // bytes from this spelling.
    if (cMap.GetCodeLength(bytes, 1) == length) return bytes;
  }
  return {};
}

// Takes some 50 entries of each kind, evenly spread, to keep large CMaps quick. With 1000 ranges
// the step is 21, which gives 48 ranges and 144 codes.
void Samples(const TkwPDCMapParser& parser, std::vector<std::uint32_t>& codes) {
  const std::size_t ranges = parser.GetCIDRangeCount();
  const std::size_t step = ranges / 50 + 1;
  for (std::size_t i = 0; i < ranges; i += step) {
    const TkwCIDRange& r = parser.GetCIDRange(i);
    // Start, middle and end show an error at either edge. The middle is the start plus half the
    // width, as a plain sum of both ends could overflow 32 bits.
    codes.insert(codes.end(), {r.GetCIDStart(), r.GetCIDStart() + (r.GetCIDEnd() - r.GetCIDStart()) / 2, r.GetCIDEnd()});
  }
  const std::size_t singles = parser.GetCIDCodeCount();
  // The added 1 keeps the step above zero when there are fewer than 50 entries.
  for (std::size_t i = 0; i < singles; i += singles / 50 + 1) codes.push_back(parser.GetCIDCode(i).GetCID());
}

}  // namespace

TEST(TkwPDCMapDataTest, EveryPredefinedCMapMapsAsItsEntriesSay) {
  const fs::path folder = TkwPDCMap::DefaultCMapPath();
  if (!fs::is_directory(folder) || fs::is_empty(folder))
    GTEST_SKIP() << "no predefined CMaps at " << folder << " (package poppler-data)";
  int files = 0, building = 0, checked = 0;
  for (const auto& item : fs::directory_iterator(folder)) {
    const std::string name = item.path().filename().string();
    SCOPED_TRACE(name);
    ++files;
    const auto cMap = TkwPDCMap::MakeCMap("", name, folder.string());
    ASSERT_NE(cMap, nullptr);
    // The chain as the test reads it: the program, then each CMap it builds on.
    std::vector<std::unique_ptr<TkwPDCMapParser>> chain;
    chain.push_back(ParseFile(item.path()));
    // The limit of nine programs ends the loop even if CMaps name each other in a circle.
    while (!chain.back()->GetUseCMap().empty() && chain.size() < 9) {
      const fs::path used = folder / chain.back()->GetUseCMap();
      ASSERT_TRUE(fs::is_regular_file(used)) << used;
      chain.push_back(ParseFile(used));
    }
    // The chain includes the program itself, which is not one of the CMaps it uses.
    ASSERT_EQ(cMap->GetUsedCMapCount(), chain.size() - 1);
    if (chain.size() > 1) ++building;
    std::size_t entries = 0;
    for (const auto& parser : chain) entries += parser->GetCIDRangeCount() + parser->GetCIDCodeCount();
    EXPECT_GT(entries, 0u);
    // Only the program's own writing mode counts, not that of a CMap it builds on.
    EXPECT_EQ(cMap->GetWMode() == TkwWritingMode::wmVertical, chain.front()->GetWMode() == 1);

    std::vector<std::uint32_t> codes;
    for (const auto& parser : chain) Samples(*parser, codes);
    for (const std::uint32_t code : codes) {
      const std::u16string bytes = CodeBytes(*cMap, code);
      // A sampled code that the code space does not split into its own bytes cannot be read from a
      // string, so there is nothing to ask.
      if (bytes.empty()) continue;
      int expected = -1;
      // The first program in the chain that maps the code wins, so a CMap's own entries go before
      // those it builds on.
      for (std::size_t i = 0; expected < 0 && i < chain.size(); ++i) expected = LinearMap(*chain[i], code);
      int processed = 0;
      // The last argument asks for CIDs and not Unicode. GetCID answers in 16 bits, so an expected
      // -1 is compared as 65535.
      ASSERT_EQ(cMap->GetCID(bytes, 1, processed, true), static_cast<std::uint16_t>(expected)) << "code " << code;
      ASSERT_EQ(processed, static_cast<int>(bytes.size()));
      ++checked;
    }
  }
  // These floors fit a full set of CMaps; a folder holding just a few of them fails here and is
  // not skipped.
  EXPECT_GT(files, 200);
  EXPECT_GE(building, 80);
  RecordProperty("checked", checked);
}

TEST(TkwPDCMapDataTest, ShiftJISThroughTheJapaneseCollection) {
  const AnsiString folder = TkwPDCMap::DefaultCMapPath();
  if (!fs::is_regular_file(fs::path(folder) / "90ms-RKSJ-H"))
    GTEST_SKIP() << "no predefined CMaps at " << folder << " (package poppler-data)";
  struct TCase {
    const char* Name;
    std::string_view Bytes;
    std::u16string Expected;
  };
  // The literals are split before A because a hexadecimal escape would take that letter as one
  // more digit. The views with a given length carry bytes that may include NUL.
  const TCase cases[] = {
      {"90ms-RKSJ-H", "\x82\xa0\x82\xa2" "A\x82\xa4\x82\xa6\x82\xa8", u"あいAうえお"},
      {"90ms-RKSJ-V", "\x82\xa0" "A", u"あA"},
      {"UniJIS-UCS2-H", std::string_view("\x30\x42\x00\x41", 4), u"あA"},
      {"UniJIS-UTF16-H", std::string_view("\x65\xe5\xd8\x40\xdc\x0b", 6), u"日\xd840"},  // the pair keeps its first unit
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto cMap = TkwPDCMap::MakeCMap("Adobe-Japan1-UCS2", c.Name, folder);
    ASSERT_NE(cMap, nullptr);
    // With false as its last argument GetCID goes from the CID on to Unicode, and this is the map
    // for that step.
    ASSERT_NE(cMap->GetUCSParser(), nullptr);
    std::u16string bytes;
    for (const char b : c.Bytes) bytes.push_back(static_cast<std::uint8_t>(b));
    std::u16string text;
    // GetCID sets processed in the body before the loop adds it. In the last case two bytes and
    // then four are taken, so the index goes 1, 3, 7.
    for (int index = 1, processed = 0; index <= static_cast<int>(bytes.size()); index += processed)
      text.push_back(cMap->GetCID(bytes, index, processed, false));
    EXPECT_EQ(text, c.Expected);
  }
}
