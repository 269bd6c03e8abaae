#include <gtest/gtest.h>

#include <cstdio>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CorpusTestUtil.h"
#include "FontTestUtil.h"
#include "Exceptions.h"
#include "kwvPDBaseDoc.h"
#include "kwvPDCIDFont.h"
#include "kwvPDDictionary.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDFont.h"
#include "kwvPDPage.h"
#include "kwvPDResource.h"

namespace kw::test {
namespace {

struct TListedFont {
  std::string Name, Type, Encoding;
  bool Embedded = false, Subset = false;
  std::uint32_t Object = 0;
};

// The rows of pdffonts, cut at the columns its dashed line marks.
std::vector<TListedFont> ListFonts(const std::string& path) {
  std::istringstream lines(RunCommand("pdffonts '" + path + "' 2>/dev/null"));
  std::string line;
  std::vector<std::pair<std::size_t, std::size_t>> columns;
  std::vector<TListedFont> fonts;
  while (std::getline(lines, line)) {
    if (columns.empty()) {
      if (line.rfind("---", 0) != 0) continue;
      for (std::size_t at = 0; at < line.size();) {
        const std::size_t end = std::min(line.find(' ', at), line.size());
        columns.emplace_back(at, end - at);
        at = end + 1;
      }
      continue;
    }
    if (columns.size() < 7) break;
    const auto cell = [&](std::size_t i) {
      std::string text = line.size() > columns[i].first ? line.substr(columns[i].first, columns[i].second) : "";
      while (!text.empty() && text.back() == ' ') text.pop_back();
      while (!text.empty() && text.front() == ' ') text.erase(0, 1);
      return text;
    };
    TListedFont font{cell(0), cell(1), cell(2), cell(3) == "yes", cell(4) == "yes"};
    font.Object = static_cast<std::uint32_t>(std::strtoul(line.substr(columns[6].first).c_str(), nullptr, 10));
    fonts.push_back(font);
  }
  return fonts;
}

const char* KindName(TkwPDFontType kind) {
  switch (kind) {
    case TkwPDFontType::Type1: return "Type 1";
    case TkwPDFontType::Type1C: return "Type 1C";
    case TkwPDFontType::Type1COT: return "Type 1C (OT)";
    case TkwPDFontType::Type3: return "Type 3";
    case TkwPDFontType::TrueType: return "TrueType";
    case TkwPDFontType::TrueTypeOT: return "TrueType (OT)";
    default: return "unknown";
  }
}

std::string EncodingWord(const AnsiString& name) {
  const std::size_t at = name.find("Encoding");
  return at == AnsiString::npos ? name : name.substr(0, at);
}

// The embedded program equals the stream data qpdf decodes for the program object.
void ExpectProgramAsQpdf(TkwPDFont& font, const std::string& path) {
  auto* dict = dynamic_cast<TkwPDDictionary*>(font.GetBaseObject());
  auto* descriptor = dict != nullptr ? dynamic_cast<TkwPDDictionary*>(dict->LookUp("FontDescriptor")) : nullptr;
  Stream* program = font.GetEmbeddedFontStream();
  if (descriptor == nullptr || program == nullptr) return;
  const TkwPDBaseObject* ref = nullptr;
  for (const char* key : {"FontFile", "FontFile2", "FontFile3"})
    if (ref == nullptr) ref = descriptor->LookupRefObj(key);
  ASSERT_NE(ref, nullptr);
  const std::string expected = RunCommand("qpdf --show-object=" + std::to_string(ref->GetObjNumber()) +
                                          " --filtered-stream-data '" + path + "' 2>/dev/null");
  const std::vector<std::uint8_t> bytes = program->ReadRemaining();
  program->SetPosition(0);
  EXPECT_TRUE(std::string(bytes.begin(), bytes.end()) == expected)
      << "program object " << ref->GetObjNumber() << ": " << bytes.size() << " bytes, qpdf " << expected.size();
}

// Every simple font that pdffonts lists in the corpus: kind, embedding and subset agree; encodings are
// compared where pdffonts names one of the named encodings; the programs agree with qpdf.
TEST(TkwPDFontCorpusTest, SimpleFontsAgreeWithPdffonts) {
  KW_SKIP_WITHOUT_CORPUS();
  if (RunCommand("command -v pdffonts").empty() || RunCommand("command -v qpdf").empty())
    GTEST_SKIP() << "pdffonts or qpdf is not installed";
  const std::set<std::string> named = {"WinAnsi", "MacRoman", "Standard", "MacExpert"};
  int checked = 0;
  std::vector<std::string> encodingDifferences;
  for (const auto& entry : std::filesystem::directory_iterator(CorpusFile("pdf"))) {
    const std::string path = entry.path().string();
    if (entry.path().extension() != ".pdf") continue;
    TkwPDFDocumentHandler doc;
    try {
      doc.LoadDocument(path);
    } catch (const Exception&) {
      continue;  // encrypted or broken files are checked elsewhere
    }
    for (const TListedFont& listed : ListFonts(path)) {
      // Composite fonts are not made here; a direct font dictionary has no object number to find it by.
      if (listed.Type.find("CID") != std::string::npos || listed.Object == 0) continue;
      SCOPED_TRACE(entry.path().filename().string() + " object " + std::to_string(listed.Object) + " " + listed.Name);
      const std::unique_ptr<TkwPDFont> font =
          TkwPDFont::MakeFont(&doc, nullptr, "F", doc.GetBaseDoc()->GetObject(listed.Object));
      ASSERT_NE(font, nullptr);
      ++checked;
      EXPECT_EQ(KindName(font->GetFontType()), listed.Type);
      // pdffonts counts a Type 3 font's glyph procedures as embedded; the model records no program for them.
      if (font->GetFontType() != TkwPDFontType::Type3) {
        EXPECT_EQ(font->GetEmbeddingType() != TkwPDFFontEmbeddingType::etNone, listed.Embedded);
      }
      EXPECT_EQ(font->GetEmbeddingType() == TkwPDFFontEmbeddingType::etSubset, listed.Subset);
      ExpectProgramAsQpdf(*font, path);
      if (named.contains(listed.Encoding) && EncodingWord(font->GetEncodingName()) != listed.Encoding)
        encodingDifferences.push_back(entry.path().filename().string() + " " + listed.Name + ": " + listed.Encoding +
                                      " / " + font->GetEncodingName());
    }
  }
  RecordProperty("fonts", checked);
  EXPECT_GT(checked, 50);
  for (const std::string& d : encodingDifferences) ADD_FAILURE() << d;
}

struct TTracedGlyph {
  std::string Font, Glyph, Unicode;
  double Adv = 0;
};

// An attribute's value with the character references of the trace decoded to UTF-8.
std::string Attribute(const std::string& line, const std::string& key) {
  const std::size_t at = line.find(" " + key + "=\"");
  if (at == std::string::npos) return {};
  const std::size_t start = at + key.size() + 3;
  const std::string raw = line.substr(start, line.find('"', start) - start);
  static const std::pair<const char*, const char*> kEntities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  for (const auto& [entity, text] : kEntities)
    if (raw == entity) return text;
  if (raw.rfind("&#x", 0) == 0) {
    const std::u16string unit(1, static_cast<char16_t>(std::strtoul(raw.c_str() + 3, nullptr, 16)));
    return UnicodeToUTF8(unit);
  }
  return raw;
}

// The glyphs mutool draws on one page, each with the font name of its span.
std::vector<TTracedGlyph> TraceGlyphs(const std::string& path, int page) {
  std::istringstream lines(RunCommand("mutool trace '" + path + "' " + std::to_string(page) + " 2>/dev/null"));
  std::vector<TTracedGlyph> glyphs;
  std::string line, font;
  while (std::getline(lines, line)) {
    if (line.find("<span ") != std::string::npos) font = Attribute(line, "font");
    if (line.find("<g ") == std::string::npos) continue;
    glyphs.push_back({font, Attribute(line, "glyph"), Attribute(line, "unicode"),
                      std::strtod(Attribute(line, "adv").c_str(), nullptr)});
  }
  return glyphs;
}

std::string WithoutSubsetPrefix(const std::string& name) {
  return name.size() > 7 && name[6] == '+' ? name.substr(7) : name;
}

// A code of font that has the glyph, with its advance and shown code, when any; Dx agrees with mutool's advance,
// and Code with its Unicode text where the font has no ToUnicode map.
bool GlyphAgrees(TkwPD8bitFont& font, const TTracedGlyph& glyph, std::string& why) {
  for (int c = 0; c < 256; ++c) {
    if (font.GetEncoding()[static_cast<std::size_t>(c)] != glyph.Glyph) continue;
    const std::u16string str(1, static_cast<char16_t>(c));
    int processed = 0;
    std::uint16_t code = 0;
    AnsiString name;
    double dx = 0, dy = 0, ox = 0, oy = 0;
    font.GetNextChar(str, 1, processed, code, name, dx, dy, ox, oy);
    if (std::abs(dx - glyph.Adv) > 0.0015) {
      why = "adv " + std::to_string(dx) + " / " + std::to_string(glyph.Adv);
      continue;
    }
    const std::u16string unicode = UTF8ToUnicode(glyph.Unicode);
    // Accepted: Symbol and ZapfDingbats show codes of their own fonts, where mutool reports the byte.
    const bool ownCodes = font.GetStandardName() == "Symbol" || font.GetStandardName() == "ZapfDingbats";
    if (font.GetToUnicode() == nullptr && !ownCodes && unicode.size() == 1 && unicode[0] != code) {
      why = "code " + std::to_string(code) + " / " + std::to_string(unicode[0]);
      continue;
    }
    return true;
  }
  if (why.empty()) why = "no code";
  return false;
}

TEST(TkwPDFontCorpusTest, SimpleFontGlyphsAgreeWithMutool) {
  KW_SKIP_WITHOUT_CORPUS();
  if (RunCommand("command -v mutool").empty()) GTEST_SKIP() << "mutool is not installed";
  int checked = 0;
  std::map<std::string, int> differences;  // file, font and reason -> glyphs
  for (const char* file : {"tracemonkey.pdf", "standard_fonts.pdf", "mixedfonts.pdf", "mmtype1.pdf",
                           "issue9972-1.pdf", "TrueType_without_cmap.pdf", "openoffice.pdf"}) {
    const std::string path = CorpusFile(std::string("pdf/") + file);
    TkwPDFDocumentHandler doc;
    doc.LoadDocument(path);
    for (int page = 1; page <= doc.GetPageCount(); ++page) {
      TkwPDResource* resources = doc.GetPage(page)->GetResource();
      if (resources == nullptr) continue;
      for (const TTracedGlyph& glyph : TraceGlyphs(path, page)) {
        std::vector<TkwPD8bitFont*> candidates;
        for (int i = 0; i < resources->GetFontCount(); ++i)
          if (auto* font = dynamic_cast<TkwPD8bitFont*>(resources->GetFont(i));
              font != nullptr && WithoutSubsetPrefix(font->GetOrginalName()) == WithoutSubsetPrefix(glyph.Font))
            candidates.push_back(font);
        // Accepted: codes without a glyph name have no glyph in the model's encodings, where mutool draws .notdef;
        // the built-in Symbol and ZapfDingbats encodings leave 240 and 128..141 without a name.
        static const std::set<std::string> kUnnamed = {".notdef", "apple", "a85", "a86", "a87", "a88", "a89",
                                                       "a90", "a91", "a92", "a93", "a94", "a95", "a96", "a205", "a206"};
        if (candidates.empty() || glyph.Glyph.empty() || kUnnamed.contains(glyph.Glyph)) continue;
        ++checked;
        std::string why;
        bool agrees = false;
        for (TkwPD8bitFont* font : candidates) agrees = agrees || GlyphAgrees(*font, glyph, why);
        if (!agrees) ++differences[std::string(file) + " " + glyph.Font + " " + glyph.Glyph + ": " + why];
      }
    }
  }
  RecordProperty("glyphs", checked);
  EXPECT_GT(checked, 1000);
  // Accepted: mutool takes the multiple-master instance's advances from its program, not from /Widths; the
  // model's encodings and glyph list do not hold a TrueType post-table name and a TeX glyph name.
  const char* const kAccepted[] = {"mmtype1.pdf IYSDLG+OceanSansMM_648_475_ ",
                                   "issue9972-1.pdf SQPEXH+Helvetica apostrophemod:",
                                   "tracemonkey.pdf ZRUSRO+CMSY7 circlecopyrt:"};
  for (const auto& [where, count] : differences) {
    bool accepted = false;
    for (const char* prefix : kAccepted) accepted = accepted || where.rfind(prefix, 0) == 0;
    if (!accepted) ADD_FAILURE() << where << " (" << count << " glyphs)";
  }
}

// What a composite font answers for every one- and two-byte code: shown code -> advances (in 1/1000).
std::map<std::uint16_t, std::set<long>> CompositeAnswers(TkwPDCIDFont& font) {
  std::map<std::uint16_t, std::set<long>> answers;
  const bool vertical = font.WritingMode() == TkwWritingMode::wmVertical;
  const auto show = [&](std::u16string_view str) {
    int processed = 0;
    std::uint16_t code = 0;
    AnsiString name;
    double dx = 0, dy = 0, ox = 0, oy = 0;
    if (font.GetNextChar(str, 1, processed, code, name, dx, dy, ox, oy) == 1 &&
        processed == static_cast<int>(str.size()))
      answers[code].insert(std::lround((vertical ? dy : dx) * 1000));
  };
  for (char16_t b = 0; b < 256; ++b) show(std::u16string(1, b));
  for (std::uint32_t c = 0; c < 65536; ++c)
    show(std::u16string{static_cast<char16_t>(c >> 8), static_cast<char16_t>(c & 0xFF)});
  return answers;
}

// mutool's glyph index (TrueType programs) or Unicode text (fonts without a program) and advance are among the
// answers of some code of the font; CFF programs and named glyphs are checked by advance only.
TEST(TkwPDFontCorpusTest, CompositeFontGlyphsAgreeWithMutool) {
  KW_SKIP_WITHOUT_CORPUS();
  if (RunCommand("command -v mutool").empty()) GTEST_SKIP() << "mutool is not installed";
  int checked = 0;
  std::map<std::string, int> differences;
  for (const char* file : {"ArabicCIDTrueType.pdf", "bug900822.pdf", "cid_cff.pdf", "complex_ttf_font.pdf",
                           "issue17069.pdf", "outlines_se.pdf", "noembed-sjis.pdf", "mixedfonts.pdf", "vertical.pdf"}) {
    const std::string path = CorpusFile(std::string("pdf/") + file);
    TkwPDFDocumentHandler doc;
    doc.LoadDocument(path);
    std::map<TkwPDCIDFont*, std::map<std::uint16_t, std::set<long>>> answers;
    for (int page = 1; page <= doc.GetPageCount(); ++page) {
      TkwPDResource* resources = doc.GetPage(page)->GetResource();
      if (resources == nullptr) continue;
      for (const TTracedGlyph& glyph : TraceGlyphs(path, page)) {
        // The font of that exact name, else one whose name without subset prefix begins with it.
        // The span names the descendant; a Type0 name may add the CMap's name to it.
        const std::string traced = WithoutSubsetPrefix(glyph.Font);
        TkwPDFont* named = nullptr;
        for (const int pass : {0, 1, 2})
          for (int i = 0; i < resources->GetFontCount() && named == nullptr; ++i) {
            TkwPDFont* candidate = resources->GetFont(i);
            if (candidate == nullptr) continue;
            const std::string name = candidate->GetOrginalName();
            if (pass == 0 ? name == glyph.Font
                : pass == 1 ? WithoutSubsetPrefix(name) == traced
                            : candidate->IsCIDFont() && WithoutSubsetPrefix(name).find(traced) == 0)
              named = candidate;
          }
        auto* font = dynamic_cast<TkwPDCIDFont*>(named);
        if (font == nullptr) continue;
        ++checked;
        const std::string where = std::string(file) + " " + glyph.Font + " ";
        if (font->GetCMap() == nullptr) {
          ++differences[where + "no CMap"];
          continue;
        }
        if (!answers.contains(font)) answers[font] = CompositeAnswers(*font);
        const auto& table = answers[font];
        const bool program = font->GetEmbeddedFontStream() != nullptr;
        const bool trueType = font->GetFontType() == TkwPDFontType::CIDType2;
        // Advances agree within 1.5 / 1000: mutool may take them from the program's own metrics.
        const long adv = std::lround(glyph.Adv * 1000);
        const auto near = [adv](const std::set<long>& advs) {
          return advs.lower_bound(adv - 2) != advs.upper_bound(adv + 2);
        };
        bool agrees = false;
        // mutool names the glyph when the program has glyph names: then the advance alone is compared.
        const bool numbered = !glyph.Glyph.empty() && glyph.Glyph.find_first_not_of("0123456789") == std::string::npos;
        if (program && (!trueType || !numbered)) {
          for (const auto& [code, advs] : table) agrees = agrees || near(advs);
        } else {
          const std::u16string unicode = UTF8ToUnicode(glyph.Unicode);
          const long key = program ? std::strtol(glyph.Glyph.c_str(), nullptr, 10)
                                   : (unicode.size() == 1 ? unicode[0] : -1);
          const auto found = key >= 0 && key < 65536 ? table.find(static_cast<std::uint16_t>(key)) : table.end();
          agrees = found != table.end() && near(found->second);
        }
        if (!agrees) ++differences[where + glyph.Glyph + " adv " + std::to_string(adv)];
      }
    }
  }
  RecordProperty("glyphs", checked);
  EXPECT_GT(checked, 100);
  // Accepted: for this unembedded font mutool takes advances from its substitute font, not from /W.
  for (const auto& [where, count] : differences)
    if (where.rfind("mixedfonts.pdf ArialUnicodeMS ", 0) != 0) ADD_FAILURE() << where << " (" << count << " glyphs)";
}

}  // namespace
}  // namespace kw::test
