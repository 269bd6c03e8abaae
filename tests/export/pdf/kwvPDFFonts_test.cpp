/*
 * Drives the PDF font embedding from two sides. Most tests record shaped glyphs or characters in a
 * TkwPDFFont and then inspect the dictionaries, CMap and font program it returns; the others hand
 * raw font bytes straight to the glyph closure and subsetting functions. Results are judged by our
 * own TrueType reader and, where installed, by command line tools and fontTools scripts run
 * through the shell on files in a temporary directory. Recording comes before querying, since
 * widths, tag, CMap and subset depend on the glyphs seen so far. Faces are looked up by name on
 * the machine, so several expected numbers belong to particular installed fonts.
 */
#include "kwvPDFFonts.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Fonts.h"
#include "Streams.h"
#include "kwvPDFFontProgram.h"
#include "kwvPDFFontSubstitution.h"
#include "kwvTrueTypeHandler.h"

namespace kw::writer {
namespace {

// An absolute path, so that the probe in HaveFontTools and the scripts of the tests run in the
// same interpreter and see the same modules.
constexpr const char* kPython = "/usr/bin/python3";

// Runs the command through the shell and collects its standard output; error output is included
// only when the command itself redirects it with 2>&1. The status is the raw value of pclose, 0
// for a normal exit with code 0. When the pipe cannot be opened the status is left untouched,
// which is why callers start it at -1.
std::string RunCommand(const std::string& command, int* status = nullptr) {
  std::string output;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  const int rc = pclose(pipe);
  if (status != nullptr) *status = rc;
  return output;
}

// The shell's "command -v" prints where it found the name and prints nothing otherwise, so empty
// output means the tool is absent. The name goes into the command unquoted and must be a plain
// word.
bool HaveTool(const std::string& name) { return !RunCommand("command -v " + name).empty(); }

// Judged by the exit status, since a successful import prints nothing. If the pipe cannot be
// opened the status stays at -1 and the answer is false.
bool HaveFontTools() {
  int status = -1;
  RunCommand(std::string(kPython) + " -c 'import fontTools' 2>/dev/null", &status);
  return status == 0;
}

// A file that cannot be opened gives an empty vector, not an error, so callers assert on the
// content. The streambuf iterators copy raw bytes; formatted extraction would skip bytes that look
// like white space.
std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes by length, not up to a terminator, because font programs and PDF streams contain zero
// bytes.
void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

// A directory of its own under /tmp, removed with the object.
class TempDir {
 public:
  // mkdtemp replaces the X's in place, so the template has to be a writable array. On failure
  // FPath stays empty, and the destructor uses that to know there is nothing to remove.
  TempDir() {
    char path[] = "/tmp/kw_pdffonts_XXXXXX";
    if (mkdtemp(path) != nullptr) FPath = path;
  }
  // The overload with an error code reports a failed removal through it, so cleaning up does not
  // throw out of a destructor.
  ~TempDir() {
    std::error_code ignored;
    if (!FPath.empty()) std::filesystem::remove_all(FPath, ignored);
  }
  // Plain joining with a slash. An empty name gives the directory itself with a slash at its end,
  // which the tests use for "cd" and for listing the files.
  std::string operator/(std::string_view name) const { return FPath + "/" + std::string(name); }

 private:
  std::string FPath;
};

// The size is fixed at 12, so two fonts made here differ in name and style alone; a test that
// needs another size sets it afterwards.
Font MakeFont(std::u16string_view name, FontStyles style = {}) {
  Font font;
  font.SetName(UnicodeString(name));
  font.SetSize(12);
  font.SetStyle(style);
  return font;
}

// The same lookup that Shape makes, so the file used as a reference is the one whose glyph numbers
// the shaped runs carry.
std::string FaceFile(std::u16string_view name) { return Fonts::Match(name, false, false).FileName; }

// What AddUsedGlyphs takes, in one value. LogClust has one entry per UTF-16 unit of Text, each an
// index into Glyphs. For "office" in a face with an ffi ligature the glyphs are o, ffi, c, e and
// LogClust is 0, 1, 1, 1, 2, 3.
struct Shaped {
  UnicodeString Text;
  TkwGlyphInfoList Glyphs;
  std::vector<std::uint16_t> LogClust;
};

// The text shaped as one run in the face, with its cluster map (per character, the first glyph of its cluster).
std::vector<Shaped> Shape(std::u16string_view text, std::u16string_view face) {
  const FontMatch match = Fonts::Match(face, false, false);
  const auto shaper = ShapingFace::Open(match.FileName, match.Index);
  // The script of the first item is applied to the whole text, so a test text should belong to one
  // script. A text that gives no items makes at(0) throw.
  const auto items = ItemizeText(text, false);
  const std::vector<ShapedGlyph> shaped = shaper->Shape(text, items.at(0).Script, false);
  Shaped run;
  run.Text = UnicodeString(text);
  run.LogClust.assign(text.size(), 0);
  // Each character first gets the last glyph whose cluster starts at or before it. In "office" the
  // clusters are 0, 1, 4, 5, so the characters at 1, 2 and 3 all land on glyph 1, the ligature.
  for (std::size_t p = 0; p < text.size(); ++p) {
    for (std::size_t i = 0; i < shaped.size(); ++i)
      if (shaped[i].Cluster <= p) run.LogClust[p] = std::uint16_t(i);  // left to right: the last one not after p
  }
  // A cluster may consist of several glyphs, and the pass above stops at its last one. With glyph
  // clusters 0, 0, 1 the first character got index 1 and is moved back to 0 here. The test for an
  // index above 0 comes first, so an empty glyph list is not indexed.
  for (std::size_t p = 0; p < text.size(); ++p)  // the first glyph of that cluster
    while (run.LogClust[p] > 0 && shaped[run.LogClust[p] - 1].Cluster == shaped[run.LogClust[p]].Cluster)
      --run.LogClust[p];
  // Number and advance are carried over; placement offsets from the shaper are not, so the PDF
  // made from the run spaces its glyphs by the font's widths alone.
  for (const ShapedGlyph& g : shaped) {
    TkwGlyphInfo glyph;
    glyph.FID = std::uint16_t(g.Id);
    glyph.FAdvWidth = g.Advance;
    run.Glyphs.push_back(glyph);
  }
  return {run};
}

// A one-page PDF showing the font's recorded runs with glyph codes, its objects taken from the font's texts.
std::string MakePDF(const TkwPDFFont& font, const std::vector<Shaped>& runs, bool withCIDSet) {
  // The index is the object number, and entry 0 stays unused because object 0 belongs to the free
  // list. The references are written as literal text: 4 is the Type 0 font, 5 its CIDFont, 6 the
  // descriptor, 7 the font program, 8 the ToUnicode CMap, 9 the page content and 10 the CIDSet.
  // Renumbering one means changing the strings that point at it.
  std::vector<std::string> objects(11);
  objects[1] = "<</Type/Catalog/Pages 2 0 R>>";
  objects[2] = "<</Type/Pages/Kids[3 0 R]/Count 1>>";
  objects[3] = "<</Type/Page/Parent 2 0 R/MediaBox[0 0 600 200]/Resources<</Font<</F1 4 0 R>>>>/Contents 9 0 R>>";
  objects[4] = "<<" + font.GetType0FontDictionary(1, "8 0 R", "5 0 R") + ">>";
  objects[5] = "<<" + font.GetCIDFontDictionary("6 0 R", "(Adobe)", "(Identity)") + ">>";
  // Without a CIDSet the descriptor gets an empty reference; object 10 is still written below, but
  // nothing points at it.
  objects[6] = "<<" + font.GetFontDescriptor("7 0 R", withCIDSet ? "10 0 R" : "") + ">>";
  const std::vector<std::uint8_t> program = font.GetFontFile2Subset();
  const std::string programText(program.begin(), program.end());
  // The stream is stored without a filter, so Length and Length1, the size of the decoded program,
  // are the same number.
  objects[7] = "<</Length " + std::to_string(program.size()) + "/Length1 " + std::to_string(program.size()) +
               ">>stream\n" + programText + "\nendstream";
  const std::string cmap = font.GetCMap();
  objects[8] = "<</Length " + std::to_string(cmap.size()) + ">>stream\n" + cmap + "\nendstream";
  std::string content = "BT /F1 20 Tf 20 100 Td ";
  for (const Shaped& run : runs) {
    content += "<";
    char hex[8];
    // Each glyph number becomes a two-byte code of four hex digits, so glyph 70 is shown as 0046.
    // No mapping is needed in between, because with an Identity encoding the code is the CID.
    for (const TkwGlyphInfo& glyph : run.Glyphs) {
      std::snprintf(hex, sizeof hex, "%04X", glyph.FID);
      content += hex;
    }
    content += "> Tj ";
  }
  content += "ET";
  objects[9] = "<</Length " + std::to_string(content.size()) + ">>stream\n" + content + "\nendstream";
  const std::vector<std::uint8_t> cidSet = font.GetCIDSet();
  objects[10] = "<</Length " + std::to_string(cidSet.size()) + ">>stream\n" +
                std::string(cidSet.begin(), cidSet.end()) + "\nendstream";
  // The second line is a comment with four bytes above 127, the customary sign to readers and
  // transfer programs that the file is binary.
  std::string pdf = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::size_t> offsets(objects.size(), 0);
  for (std::size_t i = 1; i < objects.size(); ++i) {
    // Taken before the object's header is appended, because a cross-reference entry points at the
    // object number and not at the dictionary.
    offsets[i] = pdf.size();
    pdf += std::to_string(i) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  // Entry 0 is the head of the free list, with generation 65535.
  pdf += "xref\n0 " + std::to_string(objects.size()) + "\n0000000000 65535 f \n";
  char line[32];
  for (std::size_t i = 1; i < objects.size(); ++i) {
    // An entry must be exactly 20 bytes long, since readers find it by multiplication: ten digits,
    // a blank, five digits, a blank, the letter, a blank and the line end. Dropping the blank
    // before the line end would break the table.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offsets[i]);
    pdf += line;
  }
  pdf += "trailer\n<</Size " + std::to_string(objects.size()) + "/Root 1 0 R>>\nstartxref\n" + std::to_string(xref) +
         "\n%%EOF\n";
  return pdf;
}

// fontTools' view of a program: loads with checksums verified, decompiles every glyph, and prints the
// coordinates of the glyphs given (by index) or "empty".
std::string FontToolsGlyphs(const std::string& path, const std::vector<unsigned>& glyphs, bool every = true) {
  std::string ids;
  for (const unsigned g : glyphs) ids += " " + std::to_string(g);
  // The script is passed to the shell inside double quotes, so it may contain single quotes but no
  // double quotes, dollar signs or backquotes. getCoordinates resolves composite glyphs into the
  // points of their parts, so a part missing from a subset shows up in the glyph built from it.
  const std::string script =
      "import sys\n"
      "from fontTools.ttLib import TTFont\n"
      "t = TTFont(sys.argv[1], checkChecksums=2)\n"
      "g = t['glyf']\n"
      "order = t.getGlyphOrder()\n"
      "for n in (order if sys.argv[2] == '1' else []): g[n].expand(g)\n"
      "for i in sys.argv[3:]:\n"
      "  n = order[int(i)]\n"
      "  c = g[n].getCoordinates(g)[0] if g[n].numberOfContours != 0 else []\n"
      "  print(i, list(c) if len(c) else 'empty')\n";
  // Error output is merged in, so a Python traceback becomes part of the result and makes the
  // comparison with the other listing fail visibly. Callers pass false for a source face, where
  // expanding each of its glyphs would cost time and prove nothing about the subset.
  return RunCommand(std::string(kPython) + " -c \"" + script + "\" '" + path + "' " + (every ? "1" : "0") + ids +
                    " 2>&1");
}

// The whole path in one test: shape a text, record its glyphs, write a PDF around the font's
// objects, let independent readers check it, then pull the program out again and compare its
// outlines with those of the source face.
TEST(TkwPDFFontTest, SubsetEmbedsAndExtracts) {
  if (!HaveTool("qpdf") || !HaveTool("pdffonts") || !HaveTool("pdftotext") || !HaveTool("mutool") ||
      !HaveFontTools())
    GTEST_SKIP() << "qpdf, pdffonts, pdftotext, mutool or fontTools is not installed";
  struct TCase {
    std::u16string_view Face, Text;
  };
  const TCase cases[] = {
      {u"DejaVu Sans", u"office fix"},           // ligatures: one glyph, several characters
      {u"Droid Sans Fallback", u"\u4E2D\u6587\u3002\u65E5"},  // glyph identifiers on both sides of a high byte
      {u"Caladea", u"Short loca"},               // short loca offsets
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(UnicodeToUTF8(c.Face));
    const std::string file = FaceFile(c.Face);
    // Stops early when the name resolves to another kind of file, such as a CFF font or a
    // collection, for which the TrueType expectations below would fail less clearly.
    ASSERT_NE(file.find(".ttf"), std::string::npos) << file;
    // The two flags choose a composite font, whose codes are glyph numbers, and a subset.
    TkwPDFFont font(MakeFont(c.Face), 4, true, true);
    ASSERT_EQ(font.GetFontInfo().FfiType, TkwFontType::ftTrueType);
    const std::vector<Shaped> runs = Shape(c.Text, c.Face);
    for (const Shaped& run : runs) font.AddUsedGlyphs(run.Text, run.Glyphs, run.LogClust);
    TempDir dir;
    const std::string pdfPath = dir / "font.pdf";
    WriteFile(pdfPath, MakePDF(font, runs, true));
    int status = -1;
    const std::string check = RunCommand("qpdf --check '" + pdfPath + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << check;
    const std::string fonts = RunCommand("pdffonts '" + pdfPath + "' 2>&1");
    EXPECT_NE(fonts.find("CID TrueType"), std::string::npos) << fonts;
    // Three neighbouring columns of the pdffonts table: embedded, subset, and has a ToUnicode map.
    EXPECT_NE(fonts.find("yes yes yes"), std::string::npos) << fonts;
    EXPECT_NE(fonts.find(font.GetSubsetTag() + "+"), std::string::npos) << fonts;
    // pdftotext closes lines with a line feed and the page with a form feed; both are stripped
    // from the end before comparing.
    std::string text = RunCommand("pdftotext -enc UTF-8 '" + pdfPath + "' - 2>&1");
    while (!text.empty() && (text.back() == '\n' || text.back() == '\f')) text.pop_back();
    std::string expected = UnicodeToUTF8(c.Text);
    // runs are shown without their blanks' positions: compare without blanks
    std::erase(text, ' ');
    std::erase(expected, ' ');
    EXPECT_EQ(text, expected);

    // the program extracted from the file loads in fontTools and in our reader, with the kept outlines
    const std::string listing = RunCommand("cd '" + (dir / "") + "' && mutool extract font.pdf 2>&1; ls");
    std::string extracted;
    // A prefix test: extracted fonts are named with "font-", while the input file font.pdf has a
    // dot in that place and is passed over.
    for (const auto& entry : std::filesystem::directory_iterator(dir / ""))
      if (entry.path().filename().string().rfind("font-", 0) == 0) extracted = entry.path().string();
    ASSERT_FALSE(extracted.empty()) << listing;
    const std::vector<std::uint8_t> program = ReadFile(extracted);
    ASSERT_FALSE(program.empty());
    EXPECT_LT(program.size(), ReadFile(file).size());
    MemoryStream stream{std::span<const std::uint8_t>(program)};
    TkwTrueTypeHandler handler;
    EXPECT_TRUE(handler.Check(stream));
    std::vector<unsigned> ids(font.GetCID().begin(), font.GetCID().end());
    // The same indices can be used in both files because this kind of subset keeps the source's
    // glyph numbers. For the subset every glyph is expanded, so the emptied ones have to parse as
    // well.
    const std::string ours = FontToolsGlyphs(extracted, ids);
    EXPECT_EQ(ours, FontToolsGlyphs(file, ids, false));
    if (HaveTool("ttx")) {
      int listed = -1, dumped = -1;
      const std::string tables = RunCommand("ttx -l '" + extracted + "' 2>&1", &listed);
      EXPECT_EQ(listed, 0) << tables;
      EXPECT_NE(tables.find("glyf"), std::string::npos) << tables;
      // The status of a pipeline is that of its last command, here tail. Whether the dump ran
      // through is therefore told by the closing tag at the end of the output.
      const std::string glyf = RunCommand("ttx -q -t glyf -o - '" + extracted + "' 2>&1 | tail -c 200", &dumped);
      EXPECT_EQ(dumped, 0);
      EXPECT_NE(glyf.find("</ttFont>"), std::string::npos) << glyf;
    }
    EXPECT_EQ(TableChecksum(program), 0xB1B0AFBAu);  // the head's adjustment
  }
}

TEST(TkwPDFFontTest, ToUnicodePairsGlyphsWithTheirClusters) {
  TkwPDFFont font(MakeFont(u"DejaVu Sans"), 4, true, true);
  const std::vector<Shaped> runs = Shape(u"office", u"DejaVu Sans");
  ASSERT_EQ(runs.size(), 1u);
  font.AddUsedGlyphs(runs[0].Text, runs[0].Glyphs, runs[0].LogClust);
  // o, ffi, c, e
  ASSERT_EQ(font.GetCID().size(), 4u);
  // GetCID and GetCharCode run in parallel, in order of first use, so index 1 is the ligature in
  // both and holds all three of its characters.
  EXPECT_EQ(font.GetCharCode()[1], u"ffi");
  const std::string cmap = font.GetCMap();
  EXPECT_NE(cmap.find("<0000><FFFF>"), std::string::npos);
  char line[64];
  // The destination is UTF-16 in hex: 0066, 0066 and 0069 are f, f and i. One code mapped to
  // several characters is what lets a reader extract or search a ligature.
  std::snprintf(line, sizeof line, "<%04X><006600660069>", font.GetCID()[1]);
  EXPECT_NE(cmap.find(line), std::string::npos) << cmap;

  // a glyph list longer than its text without a cluster map: the extra glyphs stand for nothing
  TkwPDFFont positional(MakeFont(u"DejaVu Sans"), 4, true, true);
  TkwGlyphInfoList glyphs(3);
  glyphs[0].FID = 70;
  glyphs[1].FID = 71;
  glyphs[2].FID = 72;
  positional.AddUsedGlyphs(u"ab", glyphs, {});
  EXPECT_EQ(positional.GetCharCode(), (std::vector<UnicodeString>{u"a", u"b", u""}));
  // 72 is 0048 in hex. The third glyph has no text, and a glyph without text must get no entry in
  // the CMap.
  EXPECT_EQ(positional.GetCMap().find("<0048>"), std::string::npos);
}

TEST(TkwPDFFontTest, CMapBlocksAndWidths) {
  TkwPDFFont font(MakeFont(u"DejaVu Sans"), 4, true, true);
  TkwGlyphInfoList glyphs;
  UnicodeString text;
  // Deliberately neither rising nor falling, so that an implementation which sorts the glyphs
  // would give another /W array than the order of first use.
  const std::uint16_t order[] = {3, 68, 36};
  for (const std::uint16_t id : order) {
    TkwGlyphInfo glyph;
    glyph.FID = id;
    glyphs.push_back(glyph);
    text.push_back(u'a');
  }
  font.AddUsedGlyphs(text, glyphs, {0, 1, 2});
  const std::string cid = font.GetCIDFontDictionary("6 0 R", "(A)", "(I)");
  // widths in the order of first use, from the face's own advances: 1000 × hmtx / unitsPerEm
  const auto widths = font.GetWidths();
  ASSERT_EQ(widths.size(), 3u);
  // No glyph number follows directly on the one before, so each opens a group of its own: the
  // first glyph, its width in brackets, then the next.
  const std::string expected = "/W [3[" + std::to_string(widths[0]) + "]68[" + std::to_string(widths[1]) + "]36[" +
                               std::to_string(widths[2]) + "]]";
  EXPECT_NE(cid.find(expected), std::string::npos) << cid;
  if (HaveFontTools()) {
    // A second opinion on the widths from fontTools, rounded to whole thousandths of the em: an
    // advance of 1000 in a face of 2048 units is 488.28 and prints as 488.
    const std::string script =
        "import sys\nfrom fontTools.ttLib import TTFont\nt = TTFont(sys.argv[1])\nu = t['head'].unitsPerEm\n"
        "o = t.getGlyphOrder()\nprint(*[round(t['hmtx'][o[i]][0] * 1000 / u) for i in (3, 68, 36)])\n";
    const std::string fontTools =
        RunCommand(std::string(kPython) + " -c \"" + script + "\" '" + FaceFile(u"DejaVu Sans") + "'");
    EXPECT_EQ(fontTools, std::to_string(widths[0]) + " " + std::to_string(widths[1]) + " " +
                             std::to_string(widths[2]) + "\n");
  }

  // more than 100 mapped glyphs: blocks of at most 100
  TkwGlyphInfoList many;
  UnicodeString manyText;
  // Glyphs 100 to 349 with a different character each, so that 250 separate entries remain and
  // must be split as 100, 100 and 50. The CMap format allows at most 100 entries in one block.
  for (int i = 0; i < 250; ++i) {
    TkwGlyphInfo glyph;
    glyph.FID = std::uint16_t(100 + i);
    many.push_back(glyph);
    manyText.push_back(char16_t(0x4E00 + i));
  }
  TkwPDFFont big(MakeFont(u"DejaVu Sans"), 4, true, true);
  std::vector<std::uint16_t> identity(250);
  for (int i = 0; i < 250; ++i) identity[std::size_t(i)] = std::uint16_t(i);
  big.AddUsedGlyphs(manyText, many, identity);
  const std::string cmap = big.GetCMap();
  EXPECT_NE(cmap.find("100 beginbfchar"), std::string::npos);
  EXPECT_NE(cmap.find("50 beginbfchar"), std::string::npos);
  EXPECT_EQ(cmap.find("250 begin"), std::string::npos);
}

TEST(TkwPDFFontTest, MetricsInRealArithmetic) {
  TkwPDFFont font(MakeFont(u"DejaVu Sans"), 4, true, false);
  const TkwPDFFontInfo& info = font.GetFontInfo();
  // xAvgCharWidth 1038 of 2048 units
  EXPECT_NEAR(info.FfiAvgWidth, 1038 * 1000.0 / 2048, 1e-9);
  // The exact width is 506.8359375. 504 is seven times 72, so the remainder is about 2.84; a width
  // computed in whole steps of 72 would leave 0.
  EXPECT_NE(std::fmod(info.FfiAvgWidth, 72.0), 0.0);
  EXPECT_GT(info.FfiMaxWidth, info.FfiAvgWidth);
  // 32 is the Nonsymbolic bit of the descriptor's flags.
  EXPECT_EQ(info.FfiFlags & 32, 32);
  const std::string descriptor = font.GetFontDescriptor("7 0 R");
  EXPECT_NE(descriptor.find("/AvgWidth 506.8359"), std::string::npos) << descriptor;
  // The CIDSet entry depends on the second argument: absent without a reference, directly after
  // the font program with one.
  EXPECT_EQ(descriptor.find("/CIDSet"), std::string::npos);
  EXPECT_NE(font.GetFontDescriptor("7 0 R", "10 0 R").find("/FontFile2 7 0 R/CIDSet 10 0 R"), std::string::npos);
}

TEST(TkwPDFFontTest, NamesAndTags) {
  struct TCase {
    std::u16string_view Face;
    FontStyles Style;
    std::string_view Expected;
  };
  // Blanks are dropped from the name and the styles follow a comma. The expected names follow the
  // font asked for, whichever file the lookup finds for it.
  const TCase cases[] = {{u"Times New Roman", {FontStyle::Bold, FontStyle::Italic}, "TimesNewRoman,BoldItalic"},
                         {u"Arial", {FontStyle::Italic}, "Arial,Italic"},
                         {u"DejaVu Sans", {}, "DejaVuSans"}};
  for (const TCase& c : cases) {
    TkwPDFFont font(MakeFont(c.Face, c.Style), 4, false, false);
    EXPECT_EQ(font.GetBaseFont(), c.Expected);
  }
  // two subsets of one face, or one glyph set of two faces, have different tags; the same set the same
  TkwPDFFont a(MakeFont(u"DejaVu Sans"), 4, false, true), b(MakeFont(u"DejaVu Sans"), 5, false, true),
      c(MakeFont(u"DejaVu Sans"), 6, false, true), d(MakeFont(u"DejaVu Serif"), 7, false, true);
  a.AddUsedCharacters(u"abc");
  b.AddUsedCharacters(u"xyz");
  // The letters of the first font in another order. The tag has to depend on the set of glyphs and
  // not on the order of use, nor on the number given to the constructor, which differs here as
  // well.
  c.AddUsedCharacters(u"cab");
  d.AddUsedCharacters(u"abc");
  EXPECT_NE(a.GetSubsetTag(), b.GetSubsetTag());
  EXPECT_EQ(a.GetSubsetTag(), c.GetSubsetTag());
  EXPECT_NE(a.GetSubsetTag(), d.GetSubsetTag());
  for (const char ch : a.GetSubsetTag()) EXPECT_TRUE(ch >= 'A' && ch <= 'Z');
  EXPECT_EQ(a.GetPDFFontName(), a.GetSubsetTag() + "+DejaVuSans");
  TkwPDFFont whole(MakeFont(u"DejaVu Sans"), 4, false, false);
  EXPECT_EQ(whole.GetPDFFontName(), "DejaVuSans");

  struct TName {
    std::string_view In, Out;
  };
  // Delimiters, the percent sign, blanks, the number sign and bytes outside printable ASCII become
  // a number sign and two hex digits, so "(" (byte 28 in hex) gives #28. The number sign must
  // itself be escaped, or a reader would take it and what follows for an escape. Characters of
  // several UTF-8 bytes are escaped byte by byte.
  const TName names[] = {{"A(b)c", "A#28b#29c"}, {"x/y%z", "x#2Fy#25z"}, {"<>[]{}", "#3C#3E#5B#5D#7B#7D"},
                         {"Plain", "Plain"}, {"a b#", "a#20b#23"}, {"\xCE\x9D\xCE\xB1\x7F", "#CE#9D#CE#B1#7F"}};
  for (const TName& n : names) EXPECT_EQ(EscapePDFName(n.In), n.Out);
}

TEST(TkwPDFFontTest, EqualFonts) {
  TkwPDFFont font(MakeFont(u"Arial", {FontStyle::Bold}), 4, true, false);
  EXPECT_TRUE(font.IsEqual(MakeFont(u"Arial", {FontStyle::Bold})));
  EXPECT_FALSE(font.IsEqual(MakeFont(u"Arial")));
  // Names are compared with regard to case.
  EXPECT_FALSE(font.IsEqual(MakeFont(u"arial", {FontStyle::Bold})));
  // This call and the next differ in the last argument alone, and that is enough to turn the match
  // off.
  EXPECT_TRUE(font.IsEqual(MakeFont(u"Arial", {FontStyle::Bold}), TkwFontEncoding::feCID, true));
  EXPECT_FALSE(font.IsEqual(MakeFont(u"Arial", {FontStyle::Bold}), TkwFontEncoding::feCID, false));
  // With encoding and last argument as in the matching call above, the size alone makes the fonts
  // unequal.
  Font larger = MakeFont(u"Arial", {FontStyle::Bold});
  larger.SetSize(20);
  EXPECT_FALSE(font.IsEqual(larger, TkwFontEncoding::feCID, true));
  font.SetIsIdentityH(false);
  EXPECT_NE(font.GetType0FontDictionary(1, "8 0 R", "5 0 R").find("/Encoding/Identity-V"), std::string::npos);
}

TEST(TkwPDFFontTest, CompositeGlyphsCloseTransitively) {
  // DejaVu Sans: napostrophe (267) is built from uni02BC, itself a composite
  const std::vector<std::uint8_t> source = ReadFile(FaceFile(u"DejaVu Sans"));
  // The closure adds the parts of each composite glyph, then the parts of those parts, and glyph 0
  // in any case. Stopping after one level would keep uni02BC but lose the glyph it is drawn from.
  const std::set<std::uint16_t> closed = CloseGlyphSet(source, {267});
  ASSERT_GE(closed.size(), 4u);  // .notdef, napostrophe, its parts and their parts
  const std::vector<std::uint8_t> subset = SubsetFontProgram(source, {267});
  ASSERT_FALSE(subset.empty());
  // The checks above need no tool and have already run; only the comparison of outlines is
  // skipped.
  if (!HaveFontTools()) GTEST_SKIP() << "fontTools is not installed";
  TempDir dir;
  WriteFile(dir / "sub.ttf", std::string_view(reinterpret_cast<const char*>(subset.data()), subset.size()));
  std::vector<unsigned> ids(closed.begin(), closed.end());
  // The set is ordered and contains glyph 0, so its first element is .notdef.
  ids.erase(ids.begin());  // .notdef
  const std::string kept = FontToolsGlyphs(dir / "sub.ttf", ids);
  EXPECT_EQ(kept, FontToolsGlyphs(FaceFile(u"DejaVu Sans"), ids, false));
  EXPECT_EQ(kept.find("empty"), std::string::npos) << kept;
  // a glyph not asked for is emptied
  EXPECT_NE(FontToolsGlyphs(dir / "sub.ttf", {36}).find("empty"), std::string::npos);
}

TEST(TkwPDFFontTest, WholeFontWithoutUnicodeCmap) {
  struct TCase {
    const char* File;
    bool Reduced;
  };
  // a simple subset font is shown by character codes through the face's Unicode cmap: without one, whole
  const TCase cases[] = {{"cmap_format0.ttf", false}, {"cmap_format6.ttf", false}, {"cmap_format4.ttf", true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    const std::vector<std::uint8_t> data = ReadFile(std::string(KW_TEST_DATA_DIR "/fonts/") + c.File);
    // The bytes and the face index are given directly, so the name needs no installed font behind
    // it.
    TkwPDFFont font(MakeFont(u"Fixture"), 4, false, true, data, 0);
    ASSERT_EQ(font.GetFontInfo().FfiType, TkwFontType::ftTrueType);
    font.AddUsedCharacters(u"A");
    const auto program = font.GetFontFile2Subset();
    // Equality with the input means that the whole font was embedded; a reduced program must
    // differ from it.
    EXPECT_EQ(program == data, !c.Reduced);
    EXPECT_FALSE(program.empty());
  }
  // bytes that are no font give no program and no objects
  const std::vector<std::uint8_t> junk = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 9};
  // The data starts with the tag of a collection but holds no readable face, and the index asks
  // for one beyond any it has. The font must still be constructible, report another type than
  // TrueType and return an empty program.
  TkwPDFFont none(MakeFont(u"Junk"), 4, true, true, junk, 3);
  EXPECT_EQ(none.GetFontInfo().FfiType, TkwFontType::ftType1);
  EXPECT_TRUE(none.GetFontFile2Subset().empty());
}

// A simple subset font shows its codes through the subset's Unicode cmap: a space must reach a glyph of the
// subset, also when a font object shows nothing but spaces (a writer's separate font for word spaces), or
// readers draw the missing glyph's box in its place.
TEST(TkwPDFFontTest, SubsetKeepsTheSpaceGlyph) {
  if (!HaveFontTools()) GTEST_SKIP() << "fontTools is not installed";
  // Spaces alone, once and repeated, and a no-break space together with a plain space and a
  // letter; each character must be mapped in its own right.
  const std::u16string_view texts[] = {u" ", u"   ", u"\u00a0 a"};
  for (const std::u16string_view text : texts) {
    SCOPED_TRACE(UnicodeToUTF8(text));
    const std::vector<std::uint8_t> data = ReadFile(FaceFile(u"DejaVu Sans"));
    TkwPDFFont font(MakeFont(u"DejaVu Sans"), 4, false, true, data, 0);
    ASSERT_EQ(font.GetFontInfo().FfiType, TkwFontType::ftTrueType);
    font.AddUsedCharacters(text);
    const std::vector<std::uint8_t> subset = font.GetFontFile2Subset();
    ASSERT_FALSE(subset.empty());
    TempDir dir;
    WriteFile(dir / "sub.ttf", std::string_view(reinterpret_cast<const char*>(subset.data()), subset.size()));
    // The glyph the (3,1) cmap gives each character of the text, and the subset's glyph count.
    const std::string script =
        "import sys\nfrom fontTools.ttLib import TTFont\nf = TTFont(sys.argv[1])\n"
        "m = f['cmap'].getcmap(3, 1).cmap\n"
        "print(f['maxp'].numGlyphs > max(f.getGlyphID(m[ord(c)]) if ord(c) in m else 0 for c in sys.argv[2]) and "
        "all(ord(c) in m for c in sys.argv[2]))\n";
    // The text stands in single quotes so that the shell passes its blanks on unchanged. A
    // traceback arrives as output and differs from True.
    EXPECT_EQ(RunCommand(std::string(kPython) + " -c \"" + script + "\" '" + (dir / "sub.ttf") + "' '" +
                         UnicodeToUTF8(text) + "' 2>&1"),
              "True\n");
  }
}

TEST(TkwPDFFontTest, FaceOfACollectionIsEmbeddedAlone) {
  if (!HaveFontTools()) GTEST_SKIP() << "fontTools is not installed";
  TempDir dir;
  const std::string collection = dir / "pair.ttc";
  // Caladea becomes face 0 of the collection and DejaVu Sans face 1, so a font that ignored the
  // index would embed the wrong face.
  const std::string script =
      "import sys\nfrom fontTools.ttLib import TTFont\nfrom fontTools.ttLib.ttCollection import TTCollection\n"
      "c = TTCollection()\nc.fonts = [TTFont(sys.argv[1]), TTFont(sys.argv[2])]\nc.save(sys.argv[3])\n";
  RunCommand(std::string(kPython) + " -c \"" + script + "\" '" + FaceFile(u"Caladea") + "' '" +
             FaceFile(u"DejaVu Sans") + "' '" + collection + "' 2>&1");
  const std::vector<std::uint8_t> data = ReadFile(collection);
  // Also catches a failed script, whose output is not looked at: the file would then be missing
  // and the data empty.
  ASSERT_TRUE(IsFontCollection(data));
  TkwPDFFont font(MakeFont(u"DejaVu Sans"), 4, true, true, data, 1);
  ASSERT_EQ(font.GetFontInfo().FfiType, TkwFontType::ftTrueType);
  EXPECT_FALSE(IsFontCollection(font.GetFontFile2()));
  // Shaped with the installed face; its glyph numbers hold for face 1 too, which was made from the
  // same file.
  const std::vector<Shaped> runs = Shape(u"Face", u"DejaVu Sans");
  for (const Shaped& run : runs) font.AddUsedGlyphs(run.Text, run.Glyphs, run.LogClust);
  struct TProgram {
    const char* Name;
    std::vector<std::uint8_t> Bytes;
  };
  const TProgram programs[] = {{"whole.ttf", font.GetFontFile2()}, {"subset.ttf", font.GetFontFile2Subset()}};
  for (const TProgram& p : programs) {
    SCOPED_TRACE(p.Name);
    WriteFile(dir / p.Name, std::string_view(reinterpret_cast<const char*>(p.Bytes.data()), p.Bytes.size()));
    // Prints the family name, or the number of glyphs when the program has no name table, as a
    // subset need not carry one. Either answer identifies the face, and loading it with checksums
    // verified is part of the test.
    const std::string family = RunCommand(std::string(kPython) +
                                          " -c \"import sys\nfrom fontTools.ttLib import TTFont\n"
                                          "print(TTFont(sys.argv[1], checkChecksums=2)['name'].getDebugName(1) "
                                          "if 'name' in TTFont(sys.argv[1]) else len(TTFont(sys.argv[1])['glyf']))\" '" +
                                          (dir / p.Name) + "' 2>&1");
    MemoryStream stream{std::span<const std::uint8_t>(p.Bytes)};
    TkwTrueTypeHandler handler;
    ASSERT_TRUE(handler.Check(stream));
    // The subset ends with its last glyph used.
    const int glyphs = handler.GetMaxpTable()->NumOfGlyphs;
    EXPECT_TRUE(family == "DejaVu Sans\n" || family == std::to_string(glyphs) + "\n") << family;
    if (p.Bytes == font.GetFontFile2()) {
      // The glyph count of the installed DejaVu Sans, which also tells it from the other face of
      // the collection. A release of the face with another count needs a new number here and in
      // the upper bound below.
      EXPECT_EQ(glyphs, 6253);
    } else {
      EXPECT_GT(glyphs, 1);
      EXPECT_LT(glyphs, 6253);
    }
  }
}

// The table records of a font's directory: tag, checksum, offset, length.
std::vector<std::array<std::uint32_t, 4>> Directory(const std::vector<std::uint8_t>& font) {
  // Font files store their numbers with the high byte first. Bytes are read by plain index, so the
  // font must contain its complete directory; callers assert that the program is not empty.
  const auto u32 = [&](std::size_t at) {
    return std::uint32_t(font[at]) << 24 | std::uint32_t(font[at + 1]) << 16 | std::uint32_t(font[at + 2]) << 8 |
           font[at + 3];
  };
  std::vector<std::array<std::uint32_t, 4>> records;
  // The table count stands at byte 4 and the records follow the 12-byte header, 16 bytes each, so
  // the second record starts at 28.
  const std::size_t count = std::size_t(font[4] << 8 | font[5]);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = 12 + i * 16;
    records.push_back({u32(at), u32(at + 4), u32(at + 8), u32(at + 12)});
  }
  return records;
}

TEST(TkwPDFFontTest, SubsetOfFixture) {
  // cmap_format4.ttf (short loca): nested (10) = comp (8) + quad (3); comp = square (2) + quad (3);
  // half (9) = square (2)
  const std::vector<std::uint8_t> source = ReadFile(KW_TEST_DATA_DIR "/fonts/cmap_format4.ttf");
  struct TCase {
    std::set<std::uint16_t> Used, Kept;
  };
  // For {10} the closure adds 8 and 3, then from 8 also 2, and glyph 0: {0, 2, 3, 8, 10}. An empty
  // set still keeps glyph 0, and 11 and 12 bring no parts.
  const TCase cases[] = {{{10}, {0, 2, 3, 8, 10}}, {{9}, {0, 2, 9}}, {{}, {0}}, {{11, 12}, {0, 11, 12}}};
  MemoryStream sourceStream{std::span<const std::uint8_t>(source)};
  TkwTrueTypeHandler original;
  ASSERT_TRUE(original.Check(sourceStream));
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Kept.size());
    EXPECT_EQ(CloseGlyphSet(source, c.Used), c.Kept);
    const std::vector<std::uint8_t> subset = SubsetFontProgram(source, c.Used);
    ASSERT_FALSE(subset.empty());
    // The adjustment in the head table is chosen last, to bring the sum over the whole file to
    // this constant. Any byte changed after that breaks the sum.
    EXPECT_EQ(TableChecksum(subset), 0xB1B0AFBAu);
    for (const auto& [tag, checksum, offset, length] : Directory(subset)) {
      std::vector<std::uint8_t> table(subset.begin() + offset, subset.begin() + offset + length);
      // The tag is "head" in ASCII. Its checksum is defined with the adjustment, bytes 8 to 11,
      // taken as zero, because the adjustment is known only after all table checksums are in
      // place.
      if (tag == 0x68656164) std::fill(table.begin() + 8, table.begin() + 12, 0);  // head: its adjustment as 0
      EXPECT_EQ(checksum, TableChecksum(table)) << std::hex << tag;
    }
    MemoryStream stream{std::span<const std::uint8_t>(subset)};
    TkwTrueTypeHandler handler;
    ASSERT_TRUE(handler.Check(stream));
    ASSERT_EQ(handler.GetHeadTable()->IndexToLocFormat, 0);
    // Numbering is kept up to the last glyph kept; the glyphs after it are cut off.
    EXPECT_EQ(handler.GetMaxpTable()->NumOfGlyphs, *c.Kept.rbegin() + 1);
    // Glyphs 0 to 12, each present in the source. With {9} as the used set, 0, 2 and 9 keep their
    // outlines, 1 and 3 to 8 are emptied but keep their numbers, and 10 to 12 no longer exist.
    for (int glyph = 0; glyph < 13; ++glyph) {
      SCOPED_TRACE(glyph);
      const TkwTrueTypeGlyfInfo* kept = handler.GetGlyfInfo(glyph);
      const TkwTrueTypeGlyfInfo* was = original.GetGlyfInfo(glyph);
      ASSERT_NE(was, nullptr);
      if (glyph > *c.Kept.rbegin()) {
        EXPECT_EQ(kept, nullptr);
        continue;
      }
      ASSERT_NE(kept, nullptr);
      if (c.Kept.contains(std::uint16_t(glyph))) {
        EXPECT_EQ(kept->NumberOfContours, was->NumberOfContours);
        EXPECT_EQ(kept->XMin, was->XMin);
        EXPECT_EQ(kept->YMax, was->YMax);
      } else {
        // An emptied glyph occupies no bytes, and the reader marks that with a special offset
        // instead of a position.
        EXPECT_EQ(kept->Offset, TkwTrueTypeLocaTable::kEmptyGlyph);
      }
    }
  }
}

// fontTools compares a subset's cmap with the source's: "ok" when the subset has a subtable for each one of
// format 0, 4, 6 or 12 of the source, on the same platform and encoding, mapping exactly the source's codes of
// the glyphs kept and of the glyphs the source leaves empty (blanks) below the subset's glyph count; else what
// differs.
std::string CompareSubsetCmap(const std::string& source, const std::string& subset, const std::set<std::uint16_t>& kept) {
  std::string ids;
  for (const std::uint16_t g : kept) ids += " " + std::to_string(g);
  // Subtables are compared pairwise in file order. The lengths are checked separately because zip
  // stops at the shorter list, and the final any() refuses an "ok" when no expected subtable maps
  // anything. Glyph 0 is taken out of the kept set, since a code that leads to .notdef counts as
  // unmapped.
  const std::string script =
      "import sys\n"
      "from fontTools.ttLib import TTFont\n"
      "src = TTFont(sys.argv[1])\n"
      "sub = TTFont(sys.argv[2], checkChecksums=2)\n"
      "n = sub['maxp'].numGlyphs\n"
      "glyf = src['glyf']\n"
      "kept = set(int(x) for x in sys.argv[3:]) - {0}\n"
      "kept |= {g for g in range(1, n) if glyf[src.getGlyphName(g)].numberOfContours == 0}\n"
      "def ids(font, t): return {c: font.getGlyphID(g) for c, g in t.cmap.items()}\n"
      "want = [(t.platformID, t.platEncID, t.format, {c: g for c, g in ids(src, t).items() if g in kept})\n"
      "        for t in src['cmap'].tables if t.format in (0, 4, 6, 12)]\n"
      "got = [(t.platformID, t.platEncID, t.format, ids(sub, t)) for t in sub['cmap'].tables]\n"
      "bad = [(w[:3], len(w[3]), g[:3], len(g[3])) for w, g in zip(want, got) if w != g]\n"
      "print('ok' if len(want) == len(got) and not bad and any(w[3] for w in want) else (len(want), len(got), bad))\n";
  return RunCommand(std::string(kPython) + " -c \"" + script + "\" '" + source + "' '" + subset + "'" + ids + " 2>&1");
}

// A subset's cmaps map only the glyphs it keeps: every subtable the reader knows (formats 4, 6 and 12 among
// them), the codes of glyphs emptied or cut off left out.
TEST(TkwPDFFontTest, SubsetCmapsMapOnlyTheGlyphsKept) {
  if (!HaveFontTools()) GTEST_SKIP() << "fontTools is not installed";
  struct TCase {
    std::u16string_view Face, Text;
  };
  const TCase cases[] = {
      {u"DejaVu Sans", u"Office \u00f1 \u20ac \u0394"},     // formats 4, 6 and 12
      {u"Liberation Sans", u"Invoice 2026"},                   // formats 4 and 6
      {u"Droid Sans Fallback", u"\u4E2D\u6587\u3002"},          // formats 4 and 12
      {u"Caladea", u"Short loca"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(UnicodeToUTF8(c.Face));
    const std::string file = FaceFile(c.Face);
    const std::vector<std::uint8_t> source = ReadFile(file);
    // A set, because the subset depends on which glyphs occur and not on how often.
    std::set<std::uint16_t> used;
    for (const Shaped& run : Shape(c.Text, c.Face))
      for (const TkwGlyphInfo& glyph : run.Glyphs) used.insert(glyph.FID);
    const std::vector<std::uint8_t> subset = SubsetFontProgram(source, used);
    ASSERT_FALSE(subset.empty());
    TempDir dir;
    WriteFile(dir / "sub.ttf", std::string_view(reinterpret_cast<const char*>(subset.data()), subset.size()));
    // The closure is passed, not the glyphs used: parts of composites are kept as well, and
    // characters that map to such a part directly stay in the cmap.
    EXPECT_EQ(CompareSubsetCmap(file, dir / "sub.ttf", CloseGlyphSet(source, used)), "ok\n");
    std::uint32_t cmapBytes = 0;
    // The tag is "cmap" in ASCII; its length in the directory is the size of the whole table with
    // all its subtables.
    for (const auto& [tag, checksum, offset, length] : Directory(subset))
      if (tag == 0x636D6170) cmapBytes = length;
    // A few characters need a few segments, not the source's thousands.
    EXPECT_LT(cmapBytes, 1200u) << subset.size();
  }
}

// The components of the composite glyph at glyph of a font with long loca offsets; empty for a simple one.
std::vector<std::uint16_t> ComponentsOf(const std::vector<std::uint8_t>& font, std::uint16_t glyph) {
  std::size_t glyf = 0, loca = 0;
  for (const auto& [tag, checksum, offset, length] : Directory(font)) {
    // The two tags are "glyf" and "loca" in ASCII.
    if (tag == 0x676C7966) glyf = offset;
    if (tag == 0x6C6F6361) loca = offset;
  }
  const auto u16 = [&](std::size_t at) { return std::uint16_t(font[at] << 8 | font[at + 1]); };
  const auto u32 = [&](std::size_t at) { return std::uint32_t(u16(at)) << 16 | u16(at + 2); };
  // Long offsets take 4 bytes per glyph and count from the start of the glyf table. The entry
  // after the glyph's own marks its end, which is why loca has one entry more than there are
  // glyphs.
  const std::size_t start = glyf + u32(loca + glyph * 4u), end = glyf + u32(loca + glyph * 4u + 4);
  std::vector<std::uint16_t> components;
  // Fewer than 10 bytes cannot hold a glyph header, as with an emptied glyph, and a contour count
  // of zero or more means a simple glyph. Composites have a negative count.
  if (end - start < 10 || std::int16_t(u16(start)) >= 0) return components;
  for (std::size_t at = start + 10;;) {
    const std::uint16_t flags = u16(at);
    components.push_back(u16(at + 2));
    // Flags and glyph number take 4 bytes. The arguments add 4 when bit 1 says they are words,
    // else 2, and the transformation adds 2, 4 or 8 bytes for one scale, two scales or a full
    // matrix. Flags 0x21 therefore mean a step of 8 and one more component to come, as bit 0x20 is
    // set.
    at += 4 + ((flags & 1) ? 4 : 2) + ((flags & 8) ? 2 : (flags & 0x40) ? 4 : (flags & 0x80) ? 8 : 0);
    if (!(flags & 0x20)) break;
  }
  return components;
}

// A composite font's subset numbered anew: only the glyphs used and their parts, in their order, composite
// glyphs pointing at their parts' new numbers, the metrics and outlines of the glyphs they were, and a cmap
// of the characters given that reach a kept glyph.
TEST(TkwPDFFontTest, CompactSubsetRenumbersGlyphs) {
  // cmap_format4.ttf: nested (10) = comp (8) + quad (3); comp = square (2) + quad (3); half (9) = square (2)
  const std::vector<std::uint8_t> source = ReadFile(KW_TEST_DATA_DIR "/fonts/cmap_format4.ttf");
  MemoryStream sourceStream{std::span<const std::uint8_t>(source)};
  TkwTrueTypeHandler original;
  ASSERT_TRUE(original.Check(sourceStream));
  std::vector<std::uint16_t> order;
  // The last argument receives the old number of each new glyph. The character x asks for glyph 5,
  // which is neither used nor a part of a used glyph, to show that the character list does not
  // pull glyphs in.
  const std::vector<std::uint8_t> subset =
      CompactFontProgram(source, {10, 9}, {{u'N', 10}, {u'H', 9}, {u'x', 5}}, order);
  ASSERT_FALSE(subset.empty());
  // Read by index this is the renumbering: old 2, 3, 8, 9 and 10 become 1, 2, 3, 4 and 5. Nested,
  // once glyph 10 with parts 8 and 3, is now glyph 5 with parts 3 and 2.
  EXPECT_EQ(order, (std::vector<std::uint16_t>{0, 2, 3, 8, 9, 10}));
  EXPECT_EQ(TableChecksum(subset), 0xB1B0AFBAu);
  EXPECT_EQ(ComponentsOf(subset, 5), (std::vector<std::uint16_t>{3, 2}));  // nested: comp, quad
  EXPECT_EQ(ComponentsOf(subset, 3), (std::vector<std::uint16_t>{1, 2}));  // comp: square, quad
  EXPECT_EQ(ComponentsOf(subset, 4), (std::vector<std::uint16_t>{1}));     // half: square
  MemoryStream stream{std::span<const std::uint8_t>(subset)};
  TkwTrueTypeHandler handler;
  ASSERT_TRUE(handler.Check(stream));
  EXPECT_EQ(handler.GetMaxpTable()->NumOfGlyphs, 6);
  for (std::size_t glyph = 0; glyph < order.size(); ++glyph) {
    SCOPED_TRACE(glyph);
    const TkwTrueTypeGlyfInfo* kept = handler.GetGlyfInfo(int(glyph));
    const TkwTrueTypeGlyfInfo* was = original.GetGlyfInfo(order[glyph]);
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(was, nullptr);
    EXPECT_EQ(kept->NumberOfContours, was->NumberOfContours);
    EXPECT_EQ(kept->XMin, was->XMin);
    EXPECT_EQ(kept->YMax, was->YMax);
    const auto& metrics = original.GetHmtxTable()->HMetrics;
    // The metrics table may hold fewer records than there are glyphs; the glyphs beyond it share
    // the last advance. The subset is read with at(), so it must have a record of its own for each
    // of these glyphs.
    const auto& advance = order[glyph] < metrics.size() ? metrics[order[glyph]] : metrics.back();
    EXPECT_EQ(handler.GetHmtxTable()->HMetrics.at(glyph).AdvanceWidth, advance.AdvanceWidth);
  }
  const TkwTrueTypeCmapTable& cmap = *handler.GetCmapTable();
  // The cmap has to give new numbers: N reached glyph 10 and now 5, H reached 9 and now 4.
  EXPECT_EQ(cmap.GetGlyphID(u'N', EncodingType::Microsoft_Unicode_BMPonly), 5);
  EXPECT_EQ(cmap.GetGlyphID(u'H', EncodingType::Microsoft_Unicode_BMPonly), 4);
  EXPECT_EQ(cmap.GetGlyphID(u'x', EncodingType::Microsoft_Unicode_BMPonly), 0);  // its glyph is not kept
  // A program that cannot be read gives nothing.
  const std::vector<std::uint8_t> cut(source.begin(), source.begin() + 40);
  EXPECT_TRUE(CompactFontProgram(cut, {10}, {}, order).empty());
  // The list still held the six numbers of the call before; a failed call must clear it, so that
  // no stale numbering is used.
  EXPECT_TRUE(order.empty());
}

TEST(TkwPDFFontTest, FixedPitchCompositeFont) {
  TkwPDFFont font(MakeFont(u"DejaVu Sans Mono"), 4, true, true);
  ASSERT_TRUE(font.GetFontInfo().FfiIsFixedPitch);
  const std::vector<Shaped> runs = Shape(u"mono", u"DejaVu Sans Mono");
  font.AddUsedGlyphs(runs[0].Text, runs[0].Glyphs, runs[0].LogClust);
  const std::string cid = font.GetCIDFontDictionary("6 0 R", "(A)", "(I)");
  // In a face of fixed pitch one default width serves every glyph, so no width array is written.
  // The search does not hit /DW, where a D follows the slash.
  EXPECT_EQ(cid.find("/W"), std::string::npos);
  // The slash at the end makes the whole number count; without it 60 would also be found in 602.
  EXPECT_NE(cid.find("/DW " + std::to_string(font.GetWidths().at(0)) + "/"), std::string::npos) << cid;
  // Bit 1 of the descriptor's flags is FixedPitch.
  EXPECT_EQ(font.GetFontInfo().FfiFlags & 1, 1);
}

TEST(TkwPDFFontTest, CIDSetMarksKeptGlyphs) {
  TkwPDFFont font(MakeFont(u"DejaVu Sans"), 4, true, true);
  TkwGlyphInfoList glyphs(2);
  glyphs[0].FID = 9;
  glyphs[1].FID = 17;
  font.AddUsedGlyphs(u"ab", glyphs, {0, 1});
  const std::vector<std::uint8_t> bits = font.GetCIDSet();
  // One bit per glyph number, the highest bit of each byte first. Glyph 17 lies in byte 2 (17 /
  // 8), hence three bytes, at bit 1 from the top: 0x80 shifted right by one is 0x40. Glyph 9 has
  // the same bit in byte 1. Glyph 0 is marked although it was not recorded.
  ASSERT_EQ(bits.size(), 3u);
  EXPECT_EQ(bits[0], 0x80);  // .notdef
  EXPECT_EQ(bits[1], 0x40);  // 9
  EXPECT_EQ(bits[2], 0x40);  // 17
}

}  // namespace
}  // namespace kw::writer
