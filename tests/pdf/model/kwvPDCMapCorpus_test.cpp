// Real documents: the codes shown with composite fonts decode through their CMaps to the text pdftotext
// prints, and every ToUnicode map of the corpus gives the Unicode values mutool trace prints.
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Streams.h"
#include "kwvPDArray.h"
#include "kwvPDBaseDoc.h"
#include "kwvPDCMap.h"
#include "kwvPDDictionary.h"
#include "kwvPDLexer.h"
#include "kwvPDName.h"
#include "kwvPDStream.h"
#include "kwvPDString.h"

using namespace kw;
namespace fs = std::filesystem;

namespace {

fs::path CorpusFile(const std::string& name) { return fs::path(KW_CORPUS_DIR) / "pdf" / name; }

// Returns what the command wrote to standard output. The exit status is dropped, and a failed
// popen gives the same empty string as a command that printed nothing, so callers can judge only
// by the text.
std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  // The byte count goes into append, so NUL bytes in a tool's output are kept and do not end the
  // string.
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
  ::pclose(pipe);
  return out;
}

// The shell prints a path or name when it finds the tool and nothing when it does not, so the
// output alone answers without an exit status.
bool HaveTool(const std::string& tool) { return RunCommand("command -v " + tool + " 2>/dev/null").size() > 0; }

// Makes text comparable whatever line breaks, column gaps and page-ending form feeds pdftotext
// adds. Bytes of multi-byte UTF-8 characters are all above 0x7F, so none of them is removed.
std::string WithoutSpace(const std::string& text) {
  std::string out;
  for (const char c : text)
    if (c != ' ' && c != '\n' && c != '\r' && c != '\t' && c != '\f') out.push_back(c);
  return out;
}

// Takes a dictionary or a stream, which answers with its own dictionary. Null and other types give
// null, so a lookup result can be passed in unchecked, but the answer must be tested.
TkwPDDictionary* AsDict(TkwPDBaseObject* object) {
  if (object == nullptr) return nullptr;
  if (object->IsStream()) object = static_cast<TkwPDStream*>(object)->GetDict();
  return object != nullptr && object->IsDict() ? static_cast<TkwPDDictionary*>(object) : nullptr;
}

// An absent entry, another type and an empty name all come out as an empty string.
std::string NameOf(TkwPDBaseObject* object) {
  return object != nullptr && object->IsName() ? static_cast<TkwPDName*>(object)->GetValue() : std::string();
}

std::string StringOf(TkwPDBaseObject* object) {
  return object != nullptr && object->IsString() ? static_cast<TkwPDString*>(object)->GetValue() : std::string();
}

// Reads until Read returns 0. Only the first got bytes of the chunk belong to the current read, so
// the rest of the buffer is not copied.
std::vector<std::uint8_t> StreamBytes(TkwPDStream& stream) {
  std::vector<std::uint8_t> bytes;
  stream.Reset();
  TBytes chunk;
  while (const std::size_t got = stream.Read(chunk, 4096)) bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
  return bytes;
}

// A font name as mutool trace prints it (at most 31 bytes, for composite fonts the descendant's) without
// its subset prefix.
std::string TraceName(std::string name) {
  // The cut comes before the prefix is removed because the tool cuts the full name: a seven-byte
  // prefix with a 30-letter name is 37 bytes, is cut to 31 and leaves 24 letters.
  if (name.size() > 31) name.resize(31);
  if (name.size() > 7 && name[6] == '+') name.erase(0, 7);
  return name;
}

// What the test knows of a font: its CMap when composite, and its ToUnicode map.
struct TFont {
  // The key under which the second test groups glyphs, so it must be spelled as TraceName leaves
  // it on both sides.
  std::string BaseFont;
  // Null for simple fonts, and for composite ones whose Encoding is neither a stream nor a name;
  // Decode then takes two bytes per code.
  std::unique_ptr<TkwPDCMap> CMap;
  bool Composite = false;
  // Decides what GetCID returns and so how CompositeText reads it: true gives CIDs, false gives
  // Unicode values. It stays false for simple fonts.
  bool Embedded = false;
  std::unique_ptr<TkwPDCMapParser> ToUnicode;
};

// Reads ToUnicode before looking at the subtype, because simple fonts can have such a map too;
// they return early with no CMap.
std::unique_ptr<TFont> ReadFont(TkwPDDictionary& dict) {
  auto font = std::make_unique<TFont>();
  font->BaseFont = TraceName(NameOf(dict.LookUp("BaseFont")));
  if (auto* toUnicode = dict.LookUp("ToUnicode"); toUnicode != nullptr && toUnicode->IsStream()) {
    // The parser outlives this local stream, so it has to finish reading inside its constructor.
    MemoryStream bytes(StreamBytes(*static_cast<TkwPDStream*>(toUnicode)));
    font->ToUnicode = std::make_unique<TkwPDCMapParser>(bytes);
  }
  if (NameOf(dict.LookUp("Subtype")) != "Type0") return font;
  font->Composite = true;
  auto* kids = dict.LookUp("DescendantFonts");
  TkwPDDictionary* cidFont =
      kids != nullptr && kids->IsArray() ? AsDict(static_cast<TkwPDArray*>(kids)->Get(0)) : nullptr;
  // Becomes the name of the map from CIDs to Unicode: Adobe and Japan1 give Adobe-Japan1-UCS2.
  // Without a CIDSystemInfo it stays empty.
  std::string collection;
  if (cidFont != nullptr) {
    font->BaseFont = TraceName(NameOf(cidFont->LookUp("BaseFont")));
    if (TkwPDDictionary* info = AsDict(cidFont->LookUp("CIDSystemInfo")))
      collection = StringOf(info->LookUp("Registry")) + "-" + StringOf(info->LookUp("Ordering")) + "-UCS2";
    if (TkwPDDictionary* descriptor = AsDict(cidFont->LookUp("FontDescriptor")))
      font->Embedded = descriptor->LookUp("FontFile") != nullptr || descriptor->LookUp("FontFile2") != nullptr ||
                       descriptor->LookUp("FontFile3") != nullptr;
  }
  // A stream holds the CMap program itself, while a name picks a predefined CMap from the default
  // folder.
  TkwPDBaseObject* encoding = dict.LookUp("Encoding");
  if (encoding != nullptr && encoding->IsStream())
    font->CMap = TkwPDCMap::MakeCMapFromStream(*static_cast<TkwPDStream*>(encoding)->GetStream(), collection, "Custom");
  else if (encoding != nullptr && encoding->IsName())
    font->CMap = TkwPDCMap::MakeCMap(collection, NameOf(encoding), TkwPDCMap::DefaultCMapPath());
  return font;
}

// One shown code: its font, the GetCID answer (composite fonts), and the ToUnicode value or -1.
struct TGlyph {
  // Borrowed from the walker's FFonts, so a glyph must not be used after its walker is gone.
  const TFont* Font;
  // Stays -1 for simple fonts and without a CMap. For a font that is not embedded this already is
  // a Unicode value.
  int CID;
  int Unicode;
};

// Walks the content streams of every page (not forms) and records every shown code.
class TTextWalker {
 public:
  explicit TTextWalker(const fs::path& file) { FDoc.LoadDocument(file.string(), ""); }

  // Gives one list per page in document order, so index p is page p + 1. A document without a root
  // gives no pages.
  std::vector<std::vector<TGlyph>> Pages() {
    std::vector<std::vector<TGlyph>> pages;
    if (TkwPDDictionary* root = FDoc.GetDocRoot()) Walk(AsDict(root->LookUp("Pages")), nullptr, pages, 0);
    return pages;
  }

 private:
  // Goes down the page tree depth first and hands the nearest Resources on to nodes that have none
  // of their own.
  void Walk(TkwPDDictionary* node, TkwPDDictionary* resources, std::vector<std::vector<TGlyph>>& pages, int depth) {
    // The depth limit ends the walk when a damaged tree has a node among its own descendants.
    if (node == nullptr || depth > 32) return;
    if (TkwPDDictionary* own = AsDict(node->LookUp("Resources"))) resources = own;
    // A node with a Kids array is an inner node; one without is taken as a page, whatever its Type
    // says.
    if (auto* kids = node->LookUp("Kids"); kids != nullptr && kids->IsArray()) {
      auto* array = static_cast<TkwPDArray*>(kids);
      for (int i = 0; i < array->GetLength(); ++i) Walk(AsDict(array->Get(i)), resources, pages, depth + 1);
      return;
    }
    // Added before the contents are looked at, so that an empty page still takes its place and
    // later indexes match mutool's page numbers.
    pages.emplace_back();
    TkwPDDictionary* fonts = resources != nullptr ? AsDict(resources->LookUp("Font")) : nullptr;
    TkwPDBaseObject* contents = node->LookUp("Contents");
    if (contents != nullptr && contents->IsStream()) Show(*static_cast<TkwPDStream*>(contents), fonts, pages.back());
    // A page may split its content over several streams; all of them add to the same page list, in
    // array order.
    if (contents != nullptr && contents->IsArray()) {
      auto* array = static_cast<TkwPDArray*>(contents);
      for (int i = 0; i < array->GetLength(); ++i)
        if (auto* part = array->Get(i); part != nullptr && part->IsStream())
          Show(*static_cast<TkwPDStream*>(part), fonts, pages.back());
    }
  }

  // Caches by dictionary and not by name, since one resource name can mean different fonts on
  // different pages, while a font shared by pages is parsed once.
  const TFont* Font(TkwPDDictionary* fonts, const std::string& name) {
    TkwPDDictionary* dict = fonts != nullptr ? AsDict(fonts->LookUp(name)) : nullptr;
    if (dict == nullptr) return nullptr;
    // The first lookup creates an empty slot, which ReadFont fills. The font lives on the heap, so
    // pointers kept in glyphs stay valid as the map grows.
    auto& slot = FFonts[dict];
    if (!slot) slot = ReadFont(*dict);
    return slot.get();
  }

  // Splits a shown string into codes and appends one glyph for each, mapped or not, which keeps
  // the positions comparable with mutool's.
  static void Decode(const TFont& font, const std::string& bytes, std::vector<TGlyph>& out) {
    std::u16string str;
    // Each byte becomes one UTF-16 unit. Without the cast to unsigned, a negative char such as
    // 0x82 would turn into 0xFF82.
    for (const char c : bytes) str.push_back(static_cast<std::uint8_t>(c));
    // The index counts from 1, as GetCID expects, hence the index - 1 where str is read directly.
    for (int index = 1; index <= static_cast<int>(str.size());) {
      int processed = 1;
      int cid = -1;
      // GetCID reports through processed how many bytes the code took, and the loop moves on by
      // that number.
      if (font.Composite && font.CMap) cid = font.CMap->GetCID(str, index, processed, font.Embedded);
      else if (font.Composite) processed = 2;
      // Keeps a cut-off last code inside the string: with three bytes and two-byte codes, index 3
      // has 3 - 3 + 1 = 1 byte left.
      processed = std::min<int>(processed, static_cast<int>(str.size()) - index + 1);
      std::uint32_t code = 0;
      // ToUnicode is asked with the character code and not the CID, so the bytes are joined high
      // byte first: 82 A0 gives 0x82A0.
      for (int i = 0; i < processed; ++i) code = code << 8 | (str[index - 1 + i] & 0xFF);
      out.push_back({&font, cid, font.ToUnicode ? font.ToUnicode->MapCode(code) : -1});
      index += processed;
    }
  }

  // Operands come before their operator in a content stream, so strings and the last name are
  // gathered until a command says what they were for.
  void Show(TkwPDStream& stream, TkwPDDictionary* fonts, std::vector<TGlyph>& out) {
    stream.Reset();
    TkwPDLexer lexer(stream.GetStream(), false);
    TkwPDToken token;
    std::vector<std::string> strings;
    std::string lastName;
    const TFont* font = nullptr;
    for (lexer.NextToken(token); token.Kind != TkwPDTokenKind::tkEOF; lexer.NextToken(token)) {
      switch (token.Kind) {
        case TkwPDTokenKind::tkString: strings.emplace_back(token.Text); break;
        case TkwPDTokenKind::tkHexString: {
          std::string bytes;
          std::string digits(token.Text);
          // A missing last digit counts as 0, so 414 is read as the bytes 41 40.
          if (digits.size() % 2 != 0) digits.push_back('0');
          for (std::size_t i = 0; i < digits.size(); i += 2) bytes.push_back(static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
          strings.push_back(bytes);
          break;
        }
        case TkwPDTokenKind::tkName: lastName = token.Text; break;
        case TkwPDTokenKind::tkCommand:
          // The brackets of a TJ array arrive as commands; leaving early keeps them from clearing
          // the strings gathered inside it.
          if (token.Text == "[" || token.Text == "]") break;
          // In /F1 12 Tf the name is the last one seen before the command. A font that is not in
          // the resources gives null, and strings shown with it are left out.
          if (token.Text == "Tf") font = Font(fonts, lastName);
          if ((token.Text == "Tj" || token.Text == "TJ" || token.Text == "'" || token.Text == "\"") && font != nullptr)
            for (const std::string& s : strings) Decode(*font, s, out);
          // Every other command clears too, so strings that belonged to another operator are not
          // shown by the next Tj.
          strings.clear();
          break;
        default: break;
      }
    }
  }

  TkwPDBaseDoc FDoc;
  // Owns the fonts that every TGlyph of this walker points to.
  std::map<TkwPDDictionary*, std::unique_ptr<TFont>> FFonts;
};

// The text of the composite fonts without ToUnicode maps: Unicode through the collection's companion.
std::string CompositeText(const std::vector<std::vector<TGlyph>>& pages) {
  std::u16string text;
  for (const auto& page : pages)
    for (const TGlyph& g : page) {
      // 0xFFFF is GetCID's answer for an unmapped code, -1 cut to 16 bits.
      if (!g.Font->Composite || g.Font->ToUnicode || !g.Font->CMap || g.CID == 0xFFFF) continue;
      const TkwPDCMapParser* ucs = g.Font->CMap->GetUCSParser();
      // Without an embedded font GetCID has already gone on to Unicode; otherwise the CID still
      // has to pass through the companion map, and CIDs missing there are left out.
      if (!g.Font->Embedded) text.push_back(static_cast<char16_t>(g.CID));
      else if (ucs != nullptr && ucs->MapCode(static_cast<std::uint32_t>(g.CID)) >= 0)
        text.push_back(static_cast<char16_t>(ucs->MapCode(static_cast<std::uint32_t>(g.CID))));
    }
  return UnicodeToUTF8(text);
}

}  // namespace

TEST(TkwPDCMapCorpusTest, CompositeFontsDecodeToTheTextPdftotextPrints) {
  if (!fs::is_directory(CorpusFile(""))) GTEST_SKIP() << "no corpus at " << CorpusFile("");
  if (!HaveTool("pdftotext") || !HaveTool("qpdf") || !HaveTool("fix-qdf")) GTEST_SKIP() << "pdftotext or qpdf missing";
  if (!fs::is_regular_file(fs::path(TkwPDCMap::DefaultCMapPath()) / "90ms-RKSJ-H"))
    GTEST_SKIP() << "no predefined CMaps (package poppler-data)";

  // A copy of noembed-sjis.pdf whose hexadecimal string is written as a literal one.
  const fs::path literal = fs::temp_directory_path() / ("kw_sjis_literal_" + std::to_string(::getpid()) + ".pdf");
  {
    // The qdf form leaves streams uncompressed and objects outside object streams, so the string
    // can be found and edited as plain text.
    std::string qdf = RunCommand("qpdf --qdf --object-streams=disable '" + CorpusFile("noembed-sjis.pdf").string() + "' -");
    const std::string hex = "<82a082a282a482a682a8>";
    const auto at = qdf.find(hex);
    // Stops here if the string is not found, since otherwise the second case would repeat the
    // first on an unedited copy.
    ASSERT_NE(at, std::string::npos);
    qdf.replace(at, hex.size(), "(\x82\xa0\x82\xa2\x82\xa4\x82\xa6\x82\xa8)");
    const fs::path qdfFile = literal.string() + ".qdf";
    WriteFileBytes(qdfFile.string(), std::span(reinterpret_cast<const std::uint8_t*>(qdf.data()), qdf.size()));
    // The edit shortens the string from 22 to 12 bytes, which shifts offsets and the stream
    // length; fix-qdf works these out again.
    RunCommand("fix-qdf '" + qdfFile.string() + "' > '" + literal.string() + "'");
    fs::remove(qdfFile);
  }
  struct TCase {
    fs::path File;
    std::string Expected;  // empty: the text must appear in what pdftotext prints
  };
  const TCase cases[] = {
      {CorpusFile("noembed-sjis.pdf"), "あいうえお"},
      {literal, "あいうえお"},
      {CorpusFile("vertical.pdf"), ""},
      {CorpusFile("mixedfonts.pdf"), ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File.string());
    // The temporary walker lives to the end of this full expression, so the font pointers are
    // still valid while CompositeText runs.
    const std::string text = CompositeText(TTextWalker(c.File).Pages());
    // An empty string is found in any text, so without this check the search below would pass with
    // nothing decoded.
    EXPECT_FALSE(text.empty());
    const std::string printed = WithoutSpace(RunCommand("pdftotext -q '" + c.File.string() + "' -"));
    // A search and not an equality, because pdftotext also prints text in fonts that CompositeText
    // leaves out.
    EXPECT_NE(printed.find(WithoutSpace(text)), std::string::npos) << text << " in " << printed;
    if (!c.Expected.empty()) {
      EXPECT_EQ(text, c.Expected);
    }
  }
  fs::remove(literal);
}

TEST(TkwPDCMapCorpusTest, ToUnicodeMapsAgreeWithMutoolTrace) {
  if (!fs::is_directory(CorpusFile(""))) GTEST_SKIP() << "no corpus at " << CorpusFile("");
  if (!HaveTool("mutool")) GTEST_SKIP() << "mutool missing (package mupdf-tools)";
  const std::regex pageTag("<page number=\"(\\d+)\"");
  const std::regex spanTag("<span font=\"([^\"]*)\"");
  const std::regex glyphTag("<g unicode=\"([^\"]*)\"");
  int compared = 0;
  for (const auto& item : fs::directory_iterator(CorpusFile(""))) {
    const std::string file = item.path().string();
    SCOPED_TRACE(file);
    std::unique_ptr<TTextWalker> walker;  // owns the fonts the glyphs point to
    std::vector<std::vector<TGlyph>> pages;
    try {
      // Loading and walking both stay inside the try block, so an exception from either skips the
      // file.
      walker = std::make_unique<TTextWalker>(item.path());
      pages = walker->Pages();
    } catch (const std::exception&) {
      continue;  // files the store does not open are the store's tests' business
    }
    // Per page and font name, the Unicode values mutool gives, first UTF-16 unit of each.
    std::map<std::pair<int, std::string>, std::u16string> traced;
    std::istringstream trace(RunCommand("mutool trace '" + file + "' 2>/dev/null"));
    // Page and span carry over from line to line: a glyph line belongs to the last page and span
    // lines before it.
    int page = 0;
    std::string span;
    std::smatch match;
    for (std::string line; std::getline(trace, line);) {
      if (std::regex_search(line, match, pageTag)) page = std::stoi(match[1]);
      else if (std::regex_search(line, match, spanTag)) {
        span = TraceName(match[1]);
      }
      else if (std::regex_search(line, match, glyphTag)) {
        std::string value = match[1];
        for (const auto& [entity, c] : std::map<std::string, std::string>{
                 {"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&apos;", "'"}, {"&amp;", "&"}})
          for (std::size_t at; (at = value.find(entity)) != std::string::npos;) value.replace(at, entity.size(), c);
        const std::u16string unicode = UTF8ToUnicode(value);
        // A glyph without a value still adds a zero, so that later glyphs keep their positions.
        traced[{page, span}].push_back(unicode.empty() ? u'\0' : unicode[0]);
      }
    }
    for (std::size_t p = 0; p < pages.size(); ++p) {
      // Fonts that share a trace name on a page are joined into one string, just as they are under
      // one key in traced.
      std::map<std::string, std::u16string> ours;
      std::set<std::string> withMap;
      for (const TGlyph& g : pages[p]) {
        // Zero stands for an unmapped code. It holds the position and is passed over in the
        // comparison.
        ours[g.Font->BaseFont].push_back(g.Unicode < 0 ? u'\0' : static_cast<char16_t>(g.Unicode));
        if (g.Font->ToUnicode) withMap.insert(g.Font->BaseFont);
      }
      for (const std::string& font : withMap) {
        const std::u16string& mine = ours[font];
        const auto it = traced.find({static_cast<int>(p) + 1, font});
        // Glyphs are paired by position, so lists of different lengths cannot be compared one by
        // one.
        if (it == traced.end() || it->second.size() != mine.size()) continue;  // text in forms or annotations
        for (std::size_t i = 0; i < mine.size(); ++i) {
          if (mine[i] == 0) continue;
          ASSERT_EQ(mine[i], it->second[i]) << font << " page " << p + 1 << " glyph " << i;
          ++compared;
        }
      }
    }
  }
  // Files, fonts and glyphs can be skipped above without a failure; this floor keeps the test from
  // passing after comparing almost nothing.
  EXPECT_GT(compared, 1000);
}
