#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CorpusTestUtil.h"
#include "FontTestUtil.h"
#include "Exceptions.h"
#include "kwvPDBaseDoc.h"
#include "kwvPDDictionary.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDFont.h"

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
      if (font->GetFontType() != TkwPDFontType::Type3)
        EXPECT_EQ(font->GetEmbeddingType() != TkwPDFFontEmbeddingType::etNone, listed.Embedded);
      EXPECT_EQ(font->GetEmbeddingType() == TkwPDFFontEmbeddingType::etSubset, listed.Subset);
      ExpectProgramAsQpdf(*font, path);
      if (named.contains(listed.Encoding) && EncodingWord(font->GetEncodingName()) != listed.Encoding)
        encodingDifferences.push_back(entry.path().filename().string() + " " + listed.Name + ": " + listed.Encoding +
                                      " / " + font->GetEncodingName());
    }
  }
  EXPECT_GT(checked, 50);
  for (const std::string& d : encodingDifferences) ADD_FAILURE() << d;
}

}  // namespace
}  // namespace kw::test
