/*
 * Builds Type 1 fonts in memory, reads others from disk, and checks what TkwType1pfbHandler makes
 * of them. Check is both the probe and the parser: it must run first, it leaves the stream at
 * position 0, and the getters then answer from what it stored. Synthetic fonts go from LoadDump
 * through BuildFont, which encrypts charstrings and then the whole private section, to Load, so
 * the parsed bytes can be compared with the dump. ClearFont and PrivateFont make much smaller
 * inputs for single parsing rules. Outlines are compared glyph by glyph with FreeType through
 * ExpectOutlinesMatchOracle. Tests that need the corpus, system fonts or command-line tools skip
 * themselves when these are absent.
 */
#include "kwvType1pfbHandler.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CorpusTestUtil.h"
#include "FontOracle.h"
#include "kwvFontEngine.h"

namespace kw {
namespace {

namespace fs = std::filesystem;

using TBytes = std::vector<std::uint8_t>;

TBytes AsBytes(std::string_view text) { return TBytes(text.begin(), text.end()); }

// The Type 1 cipher, used with one key for the eexec section and another for charstrings. The
// output has the same length as the input, so a length field may be written from either.
TBytes Encrypt(std::span<const std::uint8_t> plain, std::uint16_t key) {
  TBytes cipher(plain.size());
  std::uint32_t r = key;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    cipher[i] = static_cast<std::uint8_t>(plain[i] ^ (r >> 8));
    // The key advances on the cipher byte, not the plain one, so a decryptor can follow the same
    // sequence from the data it reads. The largest product, (255 + 65535) * 52845 + 22719, still
    // fits 32 bits, and the mask brings r back to 16 bits so that r >> 8 is a single byte.
    r = ((cipher[i] + r) * 52845u + 22719u) & 0xFFFFu;
  }
  return cipher;
}

TBytes FromHex(std::string_view hex) {
  TBytes out;
  // Two digits make one byte, so "0d8b" gives 0x0D, 0x8B. The bound i + 1 drops an odd last digit
  // instead of reading past the end.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

std::string DataPath(const std::string& name) { return std::string(KW_TEST_DATA_DIR) + "/fonts/" + name; }

// A path that cannot be opened yields an empty vector rather than an error, so a caller that
// depends on the content has to check for it.
TBytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(in), {});
}

// The decrypted Subrs and CharStrings of a t1asm-built font, as scripts/make_charstring_fixtures.py dumps
// them (lenIV bytes kept).
struct TDump {
  // The position in this vector is the subroutine number, taken from the order of the subr lines.
  std::vector<TBytes> Subrs;
  // Pairs rather than a map, so BuildFont writes the glyphs in the order of the dump.
  std::vector<std::pair<std::string, TBytes>> Glyphs;
};

// Reads lines of the form "subr <hex>" and "glyph <name> <hex>" and ignores other kinds. A missing
// file gives an empty dump.
TDump LoadDump(const std::string& name) {
  std::ifstream in(DataPath("charstrings/" + name));
  TDump dump;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string kind, a, b;
    fields >> kind >> a >> b;
    if (kind == "subr") dump.Subrs.push_back(FromHex(a));
    if (kind == "glyph") dump.Glyphs.emplace_back(a, FromHex(b));
  }
  return dump;
}

// How the encrypted section is carried: raw bytes after the eexec line, hex digits in the same
// place, or binary PFB segments. PfbSplit spreads the section over two segments, which a reader
// has to join before it can decrypt.
enum class TContainer { BinaryText, HexText, Pfb, PfbSplit };

// One variant of the synthetic font. Name becomes part of the test name, and LineEnd is used in
// the clear text, the private text, the hex lines and the trailer alike.
struct TBuild {
  const char* Name;
  std::string_view LineEnd;
  TContainer Container;
  bool Unencrypted = false;  // lenIV -1
};

void Append(TBytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }
void Append(TBytes& out, std::span<const std::uint8_t> bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

// Wraps body in a PFB segment: the marker 0x80, the type (1 for text, 2 for binary), then the
// length in four bytes.
TBytes PfbSegment(int type, std::span<const std::uint8_t> body) {
  const std::size_t n = body.size();
  TBytes out(6 + n);
  out[0] = 0x80;
  out[1] = static_cast<std::uint8_t>(type);
  // The length is little-endian and leaves out the six header bytes: a body of 300 bytes (0x12C)
  // is written as 2C 01 00 00.
  for (int i = 0; i < 4; ++i) out[std::size_t(2 + i)] = static_cast<std::uint8_t>(n >> (8 * i));
  std::copy(body.begin(), body.end(), out.begin() + 6);
  return out;
}

// A whole font around the dump's charstrings, with the given line ends and container.
TBytes BuildFont(const TDump& dump, const TBuild& build) {
  const std::string nl(build.LineEnd);
  TBytes clear;
  // The clear part stops right after the eexec line, as the encrypted bytes must follow its line
  // end directly. StandardEncoding is what later lets code 65 find glyph A.
  for (const char* line : {"%!PS-AdobeFont-1.0: KwTest 001.000", "11 dict begin", "/FontInfo 2 dict dup begin",
                           "/FullName (Kw Test) readonly def", "/Weight (Medium) readonly def", "end readonly def",
                           "/FontName /KwTest def", "/PaintType 0 def", "/FontType 1 def",
                           "/FontMatrix [0.001 0 0 0.001 0 0] readonly def", "/Encoding StandardEncoding def",
                           "/FontBBox {-100 -300 1100 1000} readonly def", "/UniqueID 4999999 def",
                           "currentdict end", "currentfile eexec"})
    Append(clear, std::string(line) + nl);

  // Gives the bytes to store for one charstring. With lenIV -1 there is no encryption and there
  // are no leading bytes, so the four in the dump are cut off; plain must hold at least four
  // bytes.
  auto charstring = [&](const TBytes& plain) {
    if (!build.Unencrypted) return Encrypt(plain, kCharstringKey);
    return TBytes(plain.begin() + 4, plain.end());
  };
  // Four leading bytes chosen so the section starts with neither white space nor hex digits.
  const std::uint8_t lead[] = {0xA1, 0xB2, 0xC3, 0xD4};
  // Decrypting the wanted cipher bytes gives the plain bytes that encrypt back to exactly those
  // four. This works because the key sequence depends on the cipher bytes alone, so Encrypt below
  // reproduces A1 B2 C3 D4 at the start of the section.
  TBytes priv = Type1Decrypt(lead, kEexecKey);
  for (const char* line : {"dup /Private 8 dict dup begin", "/RD {string currentfile exch readstring pop} executeonly def",
                           "/ND {noaccess def} executeonly def", "/NP {noaccess put} executeonly def",
                           "/BlueValues [] def", "/MinFeature {16 16} def", "/password 5839 def"})
    Append(priv, std::string(line) + nl);
  // Has to come before the Subrs and CharStrings, since it tells how their bytes are to be read.
  if (build.Unencrypted) Append(priv, "/lenIV -1 def" + nl);
  Append(priv, "/Subrs " + std::to_string(dump.Subrs.size()) + " array" + nl);
  for (std::size_t i = 0; i < dump.Subrs.size(); ++i) {
    const TBytes body = charstring(dump.Subrs[i]);
    // Exactly one space separates RD from the data. The data may contain any byte, including line
    // ends and text that looks like a keyword, so its end is given by the length and not by the NP
    // after it.
    Append(priv, "dup " + std::to_string(i) + " " + std::to_string(body.size()) + " RD ");
    Append(priv, body);
    Append(priv, " NP" + nl);
  }
  Append(priv, "ND" + nl + "2 index /CharStrings " + std::to_string(dump.Glyphs.size()) + " dict dup begin" + nl);
  for (const auto& [name, plain] : dump.Glyphs) {
    const TBytes body = charstring(plain);
    Append(priv, "/" + name + " " + std::to_string(body.size()) + " RD ");
    Append(priv, body);
    Append(priv, " ND" + nl);
  }
  for (const char* line : {"end", "end", "readonly put", "noaccess put", "dup /FontName get exch definefont pop",
                           "mark currentfile closefile"})
    Append(priv, std::string(line) + nl);
  // The charstrings are already encrypted with their own key at this point, so in the usual form
  // they are encrypted twice and a reader has to undo the eexec layer first.
  const TBytes cipher = Encrypt(priv, kEexecKey);

  // Starts with a line end to set the zeros apart from the cipher data, then has 8 lines of 64
  // zeros, 512 in all, and cleartomark.
  TBytes trailer = AsBytes(nl);
  for (int i = 0; i < 8; ++i) Append(trailer, std::string(64, '0') + nl);
  Append(trailer, "cleartomark" + nl);

  TBytes font;
  switch (build.Container) {
    case TContainer::BinaryText:
      font = clear;
      Append(font, cipher);
      Append(font, trailer);
      break;
    case TContainer::HexText: {
      font = clear;
      static constexpr char kDigits[] = "0123456789abcdef";
      for (std::size_t i = 0; i < cipher.size(); ++i) {
        font.push_back(static_cast<std::uint8_t>(kDigits[cipher[i] >> 4]));
        font.push_back(static_cast<std::uint8_t>(kDigits[cipher[i] & 15]));
        // 32 cipher bytes make a line of 64 digits. The breaks fall without regard to the entries
        // inside, so a reader has to skip them while it collects digits.
        if (i % 32 == 31) Append(font, nl);
      }
      Append(font, trailer);
      break;
    }
    case TContainer::Pfb:
    case TContainer::PfbSplit: {
      font = PfbSegment(1, clear);
      // For plain Pfb, half is the full size, so the first segment takes everything and the second
      // is not written. The split point ignores the structure of the private text and may fall
      // inside an entry.
      const std::size_t half = build.Container == TContainer::PfbSplit ? cipher.size() / 2 : cipher.size();
      Append(font, PfbSegment(2, std::span(cipher).first(half)));
      if (half < cipher.size()) Append(font, PfbSegment(2, std::span(cipher).subspan(half)));
      Append(font, PfbSegment(1, trailer));
      // The end-of-file marker of a PFB has a type but no length.
      Append(font, TBytes{0x80, 0x03});
      break;
    }
  }
  return font;
}

// Runs Check over the bytes and hands back the handler, even if an expectation failed. The stream
// is gone when this returns, so the getters must work from what Check stored.
std::unique_ptr<TkwType1pfbHandler> Load(const TBytes& bytes) {
  auto handler = std::make_unique<TkwType1pfbHandler>();
  MemoryStream stream(bytes);
  EXPECT_TRUE(handler->Check(stream));
  EXPECT_EQ(stream.GetPosition(), 0);
  return handler;
}

// Widens character by character, which is right for ASCII glyph names.
UnicodeString U(std::string_view name) { return UnicodeString(name.begin(), name.end()); }

// Every glyph of the handler against FreeType over the same bytes, in font units.
void ExpectOutlinesMatchOracle(TkwType1pfbHandler& handler, TBytes fontBytes) {
  const test::FontOracle oracle(std::move(fontBytes));
  // Without this an empty dictionary would pass, as the loop would compare nothing.
  ASSERT_FALSE(handler.GetCharStringsDict().empty());
  for (const auto& [name, bytes] : handler.GetCharStringsDict()) {
    SCOPED_TRACE(name);
    const unsigned index = oracle.GetGlyphIndexByName(name);
    // FreeType answers 0 for a name it doesn't know, and 0 is also the index of .notdef, so 0 is
    // accepted for that name alone.
    ASSERT_TRUE(index != 0 || name == ".notdef");
    const auto expected = oracle.GetOutline(index, 1000.0 / oracle.GetUnitsPerEm());
    // Size 1000 at 72 dpi makes one output unit equal to one unit of a 1000-unit em. The oracle
    // outline is scaled by 1000 / units per em to match.
    const auto actual = handler.GetOutlineForGlyphName(U(name), 1000, 72, EncodingType::None);
    EXPECT_TRUE(test::OutlinesMatch(actual.get(), expected.get()));
  }
}

// ---- containers, line ends and eexec forms ----------------------------------------------------------

class TkwType1pfbBuildTest : public ::testing::TestWithParam<TBuild> {};

TEST_P(TkwType1pfbBuildTest, ReadsEverySubrAndCharstringAndMatchesFreeType) {
  const TDump dump = LoadDump("type1_synthetic.type1.txt");
  const TBytes font = BuildFont(dump, GetParam());
  const auto handler = Load(font);

  const bool raw = GetParam().Unencrypted;
  // The handler keeps the leading lenIV bytes after decryption, so the dump is compared whole. In
  // the unencrypted form they were never written and are taken off here too.
  auto expectedBytes = [raw](const TBytes& plain) { return raw ? TBytes(plain.begin() + 4, plain.end()) : plain; };
  ASSERT_EQ(handler->GetSubrs().size(), dump.Subrs.size());
  for (std::size_t i = 0; i < dump.Subrs.size(); ++i) EXPECT_EQ(handler->GetSubrs()[i], expectedBytes(dump.Subrs[i])) << i;
  ASSERT_EQ(handler->GetCharStringsDict().size(), dump.Glyphs.size());
  for (const auto& [name, plain] : dump.Glyphs) {
    const auto it = handler->GetCharStringsDict().find(name);
    ASSERT_NE(it, handler->GetCharStringsDict().end()) << name;
    EXPECT_EQ(it->second.GetArray(), expectedBytes(plain)) << name;
  }
  EXPECT_EQ(handler->GetFontFullNameVa(), "Kw Test");
  EXPECT_EQ(handler->GetEncodingName(), "StandardEncoding");
  ExpectOutlinesMatchOracle(*handler, font);
}

// Covers LF, CR and CRLF, since a reader that assumes one of them would misplace the start of the
// eexec data. The last function turns Name into the test suffix, so names must be unique and made
// of characters that googletest accepts.
INSTANTIATE_TEST_SUITE_P(
    Forms, TkwType1pfbBuildTest,
    ::testing::Values(TBuild{"BinaryLf", "\n", TContainer::BinaryText}, TBuild{"BinaryCr", "\r", TContainer::BinaryText},
                      TBuild{"BinaryCrLf", "\r\n", TContainer::BinaryText},
                      TBuild{"HexLf", "\n", TContainer::HexText}, TBuild{"HexCrLf", "\r\n", TContainer::HexText},
                      TBuild{"HexCr", "\r", TContainer::HexText}, TBuild{"PfbLf", "\n", TContainer::Pfb},
                      TBuild{"PfbCrLf", "\r\n", TContainer::Pfb}, TBuild{"PfbSplitCr", "\r", TContainer::PfbSplit},
                      TBuild{"PfbSplitCrLf", "\r\n", TContainer::PfbSplit},
                      TBuild{"UnencryptedCharstrings", "\n", TContainer::BinaryText, true}),
    [](const ::testing::TestParamInfo<TBuild>& info) { return std::string(info.param.Name); });

TEST(TkwType1pfbHandlerTest, T1asmFixtureMatchesItsDump) {
  const TDump dump = LoadDump("nimbus_sans_subset.type1.txt");
  const auto handler = Load(ReadFile(DataPath("charstrings/nimbus_sans_subset.pfb")));
  ASSERT_EQ(handler->GetSubrs().size(), dump.Subrs.size());
  for (std::size_t i = 0; i < dump.Subrs.size(); ++i) EXPECT_EQ(handler->GetSubrs()[i], dump.Subrs[i]) << i;
  for (const auto& [name, plain] : dump.Glyphs) {
    const auto it = handler->GetCharStringsDict().find(name);
    ASSERT_NE(it, handler->GetCharStringsDict().end()) << name;
    EXPECT_EQ(it->second.GetArray(), plain) << name;
  }
}

// ---- probe ------------------------------------------------------------------------------------------

TEST(TkwType1pfbHandlerTest, Probe) {
  struct TCase {
    std::string_view Bytes;
    bool Accepted;
  };
  // The decision rests on the first bytes: junk after 0x80 0x01 is still accepted, while a Type 1
  // header on the second line of a PDF is not. Explicit lengths are given for the binary cases
  // because a NUL would otherwise end the string early.
  const TCase cases[] = {
      {std::string_view("\x80\x01garbage", 9), true},
      {"%!PS-AdobeFont-1.0: X 001\n", true},
      {"%!FontType1-1.0: X\r", true},
      {"%PDF-1.4\n%!PS-AdobeFont-1.0\n", false},
      {"", false},
      {std::string_view("\x01\x00\x04\x02", 4), false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Bytes);
    TkwType1pfbHandler handler;
    MemoryStream stream(AsBytes(c.Bytes));
    EXPECT_EQ(handler.Check(stream), c.Accepted);
    // The position must be restored after a rejection as well, so that another reader can probe
    // the same stream.
    EXPECT_EQ(stream.GetPosition(), 0);
  }
}

// The CFF programs embedded in these documents are not Type 1 programs.
TEST(TkwType1pfbHandlerTest, CorpusCffProgramsAreRejected) {
  KW_SKIP_WITHOUT_CORPUS();
  const fs::path corpus = fs::path(KW_CORPUS_DIR) / "pdf";
  if (std::system("command -v qpdf >/dev/null 2>&1") != 0) GTEST_SKIP() << "qpdf not available";
  struct TCase {
    const char* Pdf;
    int Object;
  };
  for (const TCase c : {TCase{"mmtype1.pdf", 328}, TCase{"endchar.pdf", 16}}) {
    SCOPED_TRACE(c.Pdf);
    // The process id keeps test runs that go on at the same time from sharing a file.
    const fs::path out = fs::temp_directory_path() / ("kw_t1_" + std::to_string(c.Object) + "_" + std::to_string(::getpid()) + ".bin");
    const std::string command = "qpdf --show-object=" + std::to_string(c.Object) + " --filtered-stream-data '" +
                                (corpus / c.Pdf).string() + "' > '" + out.string() + "' 2>/dev/null";
    (void)std::system(command.c_str());
    const TBytes program = ReadFile(out.string());
    fs::remove(out);
    // The exit status of qpdf is ignored above, so this is what notices a failed extraction. An
    // empty file would be rejected too, but would prove nothing about CFF.
    ASSERT_GT(program.size(), 100u);
    MemoryStream stream(program);
    EXPECT_FALSE(TkwType1pfbHandler().Check(stream));
  }
}

// ---- clear-text part ---------------------------------------------------------------------------------

TBytes ClearFont(std::string_view body) {
  return AsBytes("%!PS-AdobeFont-1.0: T 1\n" + std::string(body) + "currentfile eexec\n");
}

TEST(TkwType1pfbHandlerTest, FontInformation) {
  const auto handler = Load(ClearFont(
      "/version (001.005) readonly def\n/Notice (Free to use) readonly def\n/FullName (Kw Sans) readonly def\n"
      "/Weight (Bold) readonly def\n/isFixedPitch false def\n/ItalicAngle -12.5 def\n"
      "/UnderlinePosition -100 def\n/UnderlineThickness 50 def\n/FontName /KwSans def\n/PaintType 0 def\n"
      "/FontType 1 def\n/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n"
      "/FontBBox {-168 -218 1000 935} readonly def\n/UniqueID 5020 def\n"));
  EXPECT_EQ(handler->GetFontVersionVa(), "001.005");
  // The dictionary keeps the value as written, with its parentheses, whereas the full name,
  // version and weight getters strip them.
  EXPECT_EQ(handler->GetFontinfo().at("Notice"), "(Free to use)");
  EXPECT_EQ(handler->GetFontFullNameVa(), "Kw Sans");
  EXPECT_EQ(handler->GetFontWeightVa(), "Bold");
  EXPECT_EQ(handler->GetFontisFixedVa(), "false");
  EXPECT_EQ(handler->GetFontItalicAngleVa(), "-12.5");
  EXPECT_EQ(handler->GetFontUnderlinePositionVa(), "-100");
  EXPECT_EQ(handler->GetUnderLineThickness(), "50");
  EXPECT_EQ(handler->GetFontnameVa(), "/KwSans");
  EXPECT_EQ(handler->GetFontPaintTypeVa(), "0");
  EXPECT_EQ(handler->GetFontTypeVa(), "1");
  EXPECT_EQ(handler->GetFontUniqueIDVa(), "5020");
  EXPECT_EQ(handler->GetFontBBoxVa(), "-168, -218, 1000, 935");
  // The font text has no ascender or descender entry; the expected values are the top and bottom
  // of FontBBox, 935 and -218.
  EXPECT_EQ(handler->GetFontascender(), "935");
  EXPECT_EQ(handler->GetFontdescender(), "-218");
  EXPECT_EQ(handler->GetFontMatrix(), (std::array<double, 6>{0.001, 0, 0, 0.001, 0, 0}));
  EXPECT_DOUBLE_EQ(handler->Units_per_em(), 0.001);

  // With no entries to read, the getters return fixed placeholders that differ from one another,
  // down to the capital letter in "Key not Found". Callers may compare against them, so the exact
  // text counts.
  const auto bare = Load(ClearFont(""));
  EXPECT_EQ(bare->GetFontFullNameVa(), "Key not found!");
  EXPECT_EQ(bare->GetFontBBoxVa(), "Key not Found");
  EXPECT_EQ(bare->GetFontnameVa(), "/");
  EXPECT_EQ(bare->GetFontascender(), " ");
  EXPECT_DOUBLE_EQ(bare->Units_per_em(), 1000);
}

TEST(TkwType1pfbHandlerTest, OwnEncoding) {
  const auto handler = Load(ClearFont(
      "/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\ndup 65 /A put\ndup 65 /B put\n"
      "dup 66 /B put dup 67 /C put\ndup 8#104 /D put\n\ndup 300 /big put\nreadonly def\n/FontName /X def\n"));
  struct TCase {
    int Code;
    std::string_view Name;
  };
  // The first name for a code wins, so 65 stays A. Two entries may share a line, 8#104 is octal
  // for 68, and 300 is kept although the array has 256 places. Code 69 gives an empty name, not
  // .notdef, as the loop that fills the array is not carried out.
  for (const TCase c : {TCase{65, "A"}, TCase{66, "B"}, TCase{67, "C"}, TCase{68, "D"}, TCase{300, "big"},
                        TCase{69, ""}, TCase{-1, ""}}) {
    SCOPED_TRACE(c.Code);
    EXPECT_EQ(handler->GetGlyphName(c.Code), c.Name);
  }
  EXPECT_EQ(handler->GetFontnameVa(), "/X");  // the line after the array is read as clear text
  // The lookup from name to code gives 66, since the entry that put B at 65 was dropped.
  EXPECT_EQ(handler->GetGlyphID("B"), 66);
  EXPECT_EQ(handler->GetSupportedEncodings(), std::vector<EncodingType>{EncodingType::Standard});
  // Codes the array does not name have no outline.
  EXPECT_EQ(handler->GetOutlineForCharCode(69, 10, 72, EncodingType::None), nullptr);
}

// An array ended by a bare "def" must not swallow the eexec line.
TEST(TkwType1pfbHandlerTest, EncodingArrayEndedByDef) {
  const auto handler = Load(ClearFont("/Encoding 256 array\ndup 65 /A put\ndef\n/FontName /After def\n"));
  EXPECT_EQ(handler->GetGlyphName(65), "A");
  EXPECT_EQ(handler->GetFontnameVa(), "/After");
}

TEST(TkwType1pfbHandlerTest, StandardEncodingNames) {
  const auto handler = Load(ClearFont("/Encoding StandardEncoding def\n"));
  struct TCase {
    int Code;
    std::string_view Name;
  };
  // Negative codes reach glyph names that StandardEncoding leaves without a code: -1 is Aacute,
  // -80 is zcaron, and -81 lies past the end.
  for (const TCase c : {TCase{65, "A"}, TCase{32, "space"}, TCase{200, "dieresis"}, TCase{234, "OE"}, TCase{1, ""},
                        TCase{0, ""}, TCase{-1, "Aacute"}, TCase{-80, "zcaron"}, TCase{-81, ""}}) {
    SCOPED_TRACE(c.Code);
    EXPECT_EQ(handler->GetGlyphName(c.Code), c.Name);
  }
  EXPECT_EQ(handler->GetSupportedEncodings(), std::vector<EncodingType>{EncodingType::None});
  // This font has no charstrings, so the number comes from the encoding and not from the glyphs
  // present.
  EXPECT_EQ(handler->GetNumGlyph(), 149);

  const auto none = Load(ClearFont(""));
  EXPECT_EQ(none->GetGlyphName(65), "");
}

// ---- private part ------------------------------------------------------------------------------------

// A font whose private part is the given text (the leading bytes are added), eexec-encrypted in binary.
TBytes PrivateFont(std::string_view privateText) {
  // Four spaces stand in for the random bytes that open an eexec section. With the standard key
  // 55665 (0xD971) the first becomes 0x20 ^ 0xD9 = 0xF9, which is no hex digit, so the section
  // reads as binary.
  TBytes plain = AsBytes("    ");
  Append(plain, privateText);
  TBytes font = ClearFont("");
  Append(font, Encrypt(plain, kEexecKey));
  Append(font, "\n0000\ncleartomark\n");
  return font;
}

// Builds the front of a Subrs or CharStrings entry: Entry("dup 3", "abcd") gives "dup 3 4 RD " and
// four cipher bytes. The closing NP or ND is left to the caller, so that a test can omit it.
std::string Entry(std::string_view head, std::string_view plain) {
  const TBytes cipher = Encrypt(AsBytes(plain), kCharstringKey);
  return std::string(head) + " " + std::to_string(cipher.size()) + " RD " + std::string(cipher.begin(), cipher.end());
}

TEST(TkwType1pfbHandlerTest, SubrsAtTheirIndices) {
  const auto handler = Load(PrivateFont("\n/lenIV 4 def\n/Subrs 5 array\n" + Entry("dup 3", "abcd") + " NP\n" +
                                        Entry("dup 0", "xyz") + " NP\nND\nmark currentfile closefile\n"));
  // The list reaches up to the highest index used, 3, and not to the declared size of 5. Entries
  // may come in any order, and the gaps stay empty.
  ASSERT_EQ(handler->GetSubrs().size(), 4u);
  EXPECT_EQ(handler->GetSubrs()[3], AsBytes("abcd"));
  EXPECT_EQ(handler->GetSubrs()[0], AsBytes("xyz"));
  EXPECT_TRUE(handler->GetSubrs()[1].empty());
  EXPECT_EQ(handler->GetPrivatedict().at("lenIV"), "4");
}

TEST(TkwType1pfbHandlerTest, CharstringKeepsTheFirstOfTwoNames) {
  const auto handler = Load(PrivateFont("\n2 index /CharStrings 2 dict dup begin\n" + Entry("/A", "first") +
                                        " ND\n" + Entry("/A", "again") + " ND\nend\n"));
  // The second /A must neither replace the first nor make Check fail.
  ASSERT_EQ(handler->GetCharStringsDict().size(), 1u);
  EXPECT_EQ(handler->GetCharStringsDict().at("A").GetArray(), AsBytes("first"));
}

TEST(TkwType1pfbHandlerTest, MalformedPrivateParts) {
  struct TCase {
    const char* Name;
    std::string Text;
    enum { Raises, Convert, Reads } Outcome;
  };
  // An index equal to the array size is out of range, and text where a number belongs is a
  // conversion error; both leave Check as exceptions. Data that merely stops early, such as a
  // length of 4000 with three bytes behind it, is accepted, and the incomplete charstring is not
  // stored.
  const TCase cases[] = {
      {"IndexPastArray", "\n/Subrs 2 array\n" + Entry("dup 2", "ab") + " NP\n", TCase::Raises},
      {"IndexNotANumber", "\n/Subrs 2 array\n" + Entry("dup x", "ab") + " NP\n", TCase::Convert},
      {"LengthNotANumber", "\n/CharStrings 1 dict dup begin\n/A zz RD abc ND\nend\n", TCase::Convert},
      {"SubrCutShort", "\n/Subrs 2 array\ndup 0 4000 RD abc", TCase::Reads},
      {"CharstringCutShort", "\n/CharStrings 1 dict dup begin\n/A 4000 RD abc", TCase::Reads},
      {"NoEndMarkers", "\n/Subrs 2 array\n" + Entry("dup 0", "ab") + "\n/CharStrings 1 dict dup begin\n", TCase::Reads},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TkwType1pfbHandler handler;
    MemoryStream stream(PrivateFont(c.Text));
    switch (c.Outcome) {
      case TCase::Raises: EXPECT_THROW(handler.Check(stream), EArgumentOutOfRangeException); break;
      case TCase::Convert: EXPECT_THROW(handler.Check(stream), EConvertError); break;
      case TCase::Reads:
        EXPECT_TRUE(handler.Check(stream));
        EXPECT_TRUE(handler.GetCharStringsDict().empty());
        break;
    }
  }
}

// A PFB whose segment lengths run past the data keeps what is there.
TEST(TkwType1pfbHandlerTest, PfbSegmentLongerThanTheData) {
  TBytes font = PfbSegment(1, ClearFont("/FontName /Short def\n"));
  // Bytes 2 and 5 are the lowest and highest of the little-endian length, so the 63 bytes of the
  // body are now announced as 0x7F0000FF, about 2 GB and still positive as a signed 32-bit number.
  font[2] = 0xFF;
  font[5] = 0x7F;
  const auto handler = Load(font);
  EXPECT_EQ(handler->GetFontnameVa(), "/Short");
}

// ---- glyph access -------------------------------------------------------------------------------------

TEST(TkwType1pfbHandlerTest, CodeToOutline) {
  const TBytes font = BuildFont(LoadDump("type1_synthetic.type1.txt"), {"", "\n", TContainer::Pfb});
  const auto handler = Load(font);
  const auto byCode = handler->GetOutlineForCharCode(65, 10, 72, EncodingType::None);
  // The glyph ID is taken as a character code here: 65 leads to glyph A just as it does in the
  // call above.
  const auto byId = handler->GetOutlineForGlyphID(65, 10, 72, EncodingType::None);
  const auto byName = handler->GetOutlineForGlyphName(u"A", 10, 72, EncodingType::None);
  ASSERT_NE(byCode, nullptr);
  EXPECT_TRUE(test::OutlinesMatch(byCode.get(), byName.get(), {0, true}));
  EXPECT_TRUE(test::OutlinesMatch(byId.get(), byName.get(), {0, true}));
  // Glyph A begins at (20, 0) in font units: at size 10 and 72 dpi, (0.2, 0).
  EXPECT_FLOAT_EQ(byCode->GetInstruction(0).X, 0.2f);
  EXPECT_TRUE(handler->IsCharCodeAvailable(65, EncodingType::None));
  EXPECT_FALSE(handler->IsCharCodeAvailable(66, EncodingType::None));  // named, but no charstring

  EXPECT_EQ(handler->GetOutlineForCharCode(1, 10, 72, EncodingType::None), nullptr);
  EXPECT_EQ(handler->GetOutlineForGlyphName(u"", 10, 72, EncodingType::None), nullptr);
  // An unknown name gives an empty outline, unlike an empty name or a code without a name, which
  // give null. The second name has a character that does not fit in one byte and must not be taken
  // for glyph A.
  for (const UnicodeString& missing : {UnicodeString(u"nosuch"), UnicodeString(u"A\u0100")}) {
    const auto outline = handler->GetOutlineForGlyphName(missing, 10, 72, EncodingType::None);
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->GetCount(), 0);
  }
}

TEST(TkwType1pfbHandlerTest, EngineProbesTheType1Reader) {
  MemoryStream stream(ReadFile(DataPath("charstrings/type1_synthetic.pfb")));
  TkwFontEngine engine(stream, 12, 72, 72);
  ASSERT_TRUE(engine.GetIsLoaded());
  // Counts the callbacks, since the expectations inside would pass unnoticed if the engine never
  // called it.
  int calls = 0;
  engine.DecomposeOutlineGlyph(u"A", 12, 72, [&](const TkwRecList* list) {
    ++calls;
    ASSERT_NE(list, nullptr);
    EXPECT_GT(list->GetCount(), 0);
  }, TGlyphType::CharCode);
  EXPECT_EQ(calls, 1);
}

// ---- the URW base-35 fonts against FreeType -------------------------------------------------------------

constexpr const char* kUrwDir = "/usr/share/fonts/type1/urw-base35";

std::vector<std::string> UrwFonts() {
  std::vector<std::string> fonts;
  if (!fs::exists(kUrwDir)) return fonts;
  for (const auto& entry : fs::directory_iterator(kUrwDir))
    if (entry.path().extension() == ".t1") fonts.push_back(entry.path().string());
  // Directory order is unspecified, and the sample below is chosen by index, so sorting keeps the
  // choice the same from run to run.
  std::sort(fonts.begin(), fonts.end());
  return fonts;
}

TEST(TkwType1pfbUrwTest, EveryGlyphMatchesFreeType) {
  const std::vector<std::string> fonts = UrwFonts();
  if (fonts.empty()) GTEST_SKIP() << "fonts-urw-base35 not installed";
  // A different number means that the installed set is not the one expected, though the fonts
  // found are still tested.
  EXPECT_EQ(fonts.size(), 35u);
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    if (!test::InOracleSample(i, fonts.size(), 5)) continue;
    const std::string& path = fonts[i];
    SCOPED_TRACE(path);
    const TBytes bytes = ReadFile(path);
    const auto handler = Load(bytes);
    EXPECT_FALSE(handler->GetSubrs().empty());
    ExpectOutlinesMatchOracle(*handler, bytes);
  }
}

// The same fonts as PFB and as text with a hexadecimal eexec section.
TEST(TkwType1pfbUrwTest, ConvertedFormsMatchFreeType) {
  if (UrwFonts().empty() || std::system("command -v t1binary >/dev/null && command -v t1ascii >/dev/null") != 0)
    GTEST_SKIP() << "fonts-urw-base35 or t1utils not installed";
  const fs::path dir = fs::temp_directory_path() / ("kw_t1_converted_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const char* const fonts[] = {"NimbusSans-Regular", "NimbusRoman-Italic", "URWBookman-Light", "Z003-MediumItalic",
                               "StandardSymbolsPS"};
  for (std::size_t i = 0; i < std::size(fonts); ++i) {
    // Sampling limits the work, as each chosen font is converted twice and compared glyph by
    // glyph.
    if (!test::InOracleSample(i, std::size(fonts), 2)) continue;
    const char* font = fonts[i];
    for (const char* tool : {"t1binary", "t1ascii"}) {
      SCOPED_TRACE(std::string(font) + " " + tool);
      // The tool name serves as the extension, so the two results for one font don't overwrite
      // each other.
      const fs::path out = dir / (std::string(font) + "." + tool);
      const std::string command = std::string(tool) + " " + kUrwDir + "/" + font + ".t1 " + out.string();
      ASSERT_EQ(std::system(command.c_str()), 0);
      const TBytes bytes = ReadFile(out.string());
      const auto handler = Load(bytes);
      ExpectOutlinesMatchOracle(*handler, bytes);
    }
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kw
