// The DOC package, the parser set, the style sheet and the font table.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CorpusTestUtil.h"
#include "kwExceptions.h"
#include "kwWordDOMMediator.h"
#include "kwWordDOMStyleResolver.h"
#include "kwWordDOMStyles.h"
#include "kwvDOCParser.h"

namespace kw::readers {
namespace {

// Fixtures written by scripts/make_doc_stylesheet_fixtures.py.
std::string Fixture(const std::string& name) { return std::string(KW_TEST_DATA_DIR) + "/readers/stsh/" + name; }

// A package, its parser set and the styles read, in the order the document handler makes them.
struct TLoaded {
  explicit TLoaded(const std::string& path)
      : Package(path, u""),
        Mediator(nullptr),
        Parser(Package, Mediator),
        Styles(Parser.GetStylesParser()->GetEnumerator()) {}

  const TkwStyle* Style(const std::string& id) const {
    for (int i = 0; i < Styles.GetCount(); ++i)
      if (Styles[i]->GetStyleID() == U(id)) return Styles[i];
    return nullptr;
  }

  TkwDOCPackage Package;
  TkwDocumentMediator Mediator;
  TkwDOCParser Parser;
  ObjectList<TkwStyle> Styles;
};

std::string Utf8(const UnicodeString& text) { return UnicodeToUTF8(text); }

const char* TypeName(TkwStyleType type) {
  switch (type) {
    case TkwStyleType::stParagraph: return "paragraph";
    case TkwStyleType::stCharecter: return "character";
    case TkwStyleType::stLinked: return "linked";
    case TkwStyleType::stTable: return "table";
    case TkwStyleType::stNumbering: return "numbering";
  }
  return "?";
}

// One line per style: id, name, type, base, next, default flag, which properties it has.
std::string Describe(const ObjectList<TkwStyle>& styles) {
  std::ostringstream out;
  for (int i = 0; i < styles.GetCount(); ++i) {
    const TkwStyle& s = *styles[i];
    out << Utf8(s.GetStyleID()) << " " << Utf8(s.GetStyleName()) << " | " << TypeName(s.GetStyleType())
        << " base=" << Utf8(s.GetBasedOn()) << " next=" << Utf8(s.GetNext()) << (s.GetDefaultStyle() ? " default" : "")
        << (s.GetParagraphProperties() != nullptr ? " P" : "") << (s.GetRunProperties() != nullptr ? " R" : "") << "\n";
  }
  return out.str();
}

bool Has(const TkwRunProperties* run, TkwFontStyle style) {
  return run != nullptr && run->GetFontStyle().Contains(style);
}

// ---------------------------------------------------------------------------------------------------------
// Package

TEST(TkwDOCPackageTest, StreamAtItsEndIsReadWholeAndStaysTheCallers) {
  FileStream file(Fixture("word97.doc"), FileMode::OpenRead);
  file.Seek(0, SeekOrigin::End);
  {
    TkwDOCPackage package(file, u"ignored");
    EXPECT_EQ(package.GetBinaryReader().GetLength(), file.GetSize());
    EXPECT_GT(package.GetFIBBase().GetlcbStshf(), 0);
  }
  file.Seek(0, SeekOrigin::Begin);
  std::uint8_t first = 0;
  EXPECT_EQ(file.Read(&first, 1), 1);
  EXPECT_EQ(first, 0xD0);
}

// Opening by name raises what opening by stream raises, rather than leaving a half-filled package.
TEST(TkwDOCPackageTest, OpeningByNameRaisesItsErrors) {
  EXPECT_THROW(TkwDOCPackage(Fixture("no-such-file.doc"), u""), EFOpenError);
  const std::string refused[] = {"foreign_ident.doc", "encrypted_fib.doc", "no_word_document.doc"};
  for (const std::string& name : refused) {
    SCOPED_TRACE(name);
    EXPECT_THROW(TkwDOCPackage(std::string(KW_TEST_DATA_DIR) + "/readers/" + name, u""), EDOCXExceptions);
  }
}

// Creating the parser set over a closed package fails at once instead of leaving nil parsers.
TEST(TkwDOCPackageTest, ClosedPackageRaisesInsteadOfHandingOutNothing) {
  TkwDOCPackage package(Fixture("word97.doc"), u"");
  package.Close();
  EXPECT_THROW(package.GetFIBBase(), EDOCXExceptions);
  EXPECT_THROW(package.GetFunctions(), EDOCXExceptions);
  TkwDocumentMediator mediator(nullptr);
  EXPECT_THROW(TkwDOCParser(package, mediator), EDOCXExceptions);
}

TEST(TkwDOCParserTest, OffersStyleAndDocumentParsersOnly) {
  TLoaded doc(Fixture("word97.doc"));
  EXPECT_NE(doc.Parser.GetStylesParser(), nullptr);
  EXPECT_NE(doc.Parser.GetDocumentParser(), nullptr);
  EXPECT_EQ(doc.Parser.GetNumberParser(), nullptr);
  EXPECT_EQ(doc.Parser.GetThemeParser(), nullptr);
  EXPECT_EQ(doc.Parser.GetSettingsParser(), nullptr);
  EXPECT_EQ(doc.Parser.GetStylesParser()->GetDocDefaultParagraphStyle(), nullptr);
  EXPECT_EQ(doc.Parser.GetStylesParser()->GetDocDefaultRunStyle(), nullptr);
  ASSERT_NE(doc.Parser.GetDataStreamReader(), nullptr);
  EXPECT_EQ(doc.Parser.GetDataStreamReader()->GetLength(), 0);
}

// ---------------------------------------------------------------------------------------------------------
// Style sheet

TEST(TkwDOCStyleParserTest, SlotsOfEachLayout) {
  struct TCase {
    const char* file;
    const char* styles;
    const char* defaultFont;
  };
  const TCase cases[] = {
      // 10-byte STD base: slots with bytes past their property lists, an empty slot keeping the numbering,
      // a name longer than its length field.
      {"word97.doc",
       "0 Normal | paragraph base= next=0 default P R\n"
       "1 Heading | paragraph base=0 next=0 P R\n"
       "3 Emphasis | character base= next=3 default R\n"
       "4 Table Grid | paragraph base= next=4 default\n"
       "5 Outline | linked base= next=5 default P\n"
       "6 Quote | character base=3 next=6 R\n",
       "Times New Roman"},  // ftcAsci 0 of an 18-byte header: font 0 is a font
      // 18-byte base; cstd larger than the slots present and the last slot cut off: the whole slots only.
      {"word2000.doc",
       "0 Normal | paragraph base= next=0 default P R\n"
       "1 Default Paragraph Font | character base= next=1 default R\n"
       "2 Strong | character base=1 next=2 R\n"
       "3 Body | paragraph base=0 next=3 P R\n",
       "Symbol"},  // ftcAsci, not ftcBi
      {"empty.doc", "", "Tahoma"},  // ftcAsci, not ftcOther
      // Style sheet and font table outside the table stream: read as absent.
      {"outside.doc", "", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.file);
    TLoaded doc(Fixture(c.file));
    EXPECT_EQ(Describe(doc.Styles), c.styles);
    EXPECT_EQ(Utf8(doc.Package.GetFunctions().GetDefaultFontName()), c.defaultFont);
  }
}

TEST(TkwDOCStyleParserTest, PropertiesOfTheStyles) {
  TLoaded doc(Fixture("word97.doc"));
  const TkwStyle* normal = doc.Style("0");
  ASSERT_NE(normal, nullptr);
  const TkwParagraphProperties& base = *normal->GetParagraphProperties();
  EXPECT_EQ(base.GetHAlignment(), TkwHAlignment::haCenter);
  // A style without base gets 0 for what it does not set.
  for (int value : {base.GetSpaceBefore(), base.GetSpaceAfter(), base.GetLeftIndent(), base.GetRightIndent(),
                    base.GetFirstLineIndent(), base.GetHanging(), base.GetLineSpacing()})
    EXPECT_EQ(value, 0);
  EXPECT_EQ(normal->GetRunProperties()->GetFontSize(), 12);
  EXPECT_EQ(Utf8(normal->GetRunProperties()->GetFontName()), "Helvetica");
  // The paragraph properties carry a copy of the style's run properties.
  ASSERT_NE(base.GetRunProperties(), nullptr);
  EXPECT_NE(base.GetRunProperties(), normal->GetRunProperties());
  EXPECT_EQ(base.GetRunProperties()->GetFontSize(), 12);

  const TkwStyle* heading = doc.Style("1");
  ASSERT_NE(heading, nullptr);
  const TkwParagraphProperties& derived = *heading->GetParagraphProperties();
  EXPECT_EQ(derived.GetSpaceBefore(), 16);  // 240 twips
  // A derived style leaves the rest unset, for the resolver to take from the base.
  for (int value : {derived.GetSpaceAfter(), derived.GetLeftIndent(), derived.GetLineSpacing()})
    EXPECT_EQ(value, kUnset);
  EXPECT_TRUE(Has(heading->GetRunProperties(), TkwFontStyle::fsBold));
  EXPECT_TRUE(Has(derived.GetRunProperties(), TkwFontStyle::fsBold));

  EXPECT_TRUE(Has(doc.Style("3")->GetRunProperties(), TkwFontStyle::fsItalic));
  EXPECT_EQ(doc.Style("5")->GetParagraphProperties()->GetLeftIndent(), 48);  // 720 twips
  EXPECT_EQ(Utf8(doc.Style("6")->GetRunProperties()->GetFontName()), "Wingdings");
}

// The style sheet as the document handler registers it, resolved along BasedOn: what the modifiers mark
// reaches the derived styles.
TEST(TkwDOCStyleParserTest, RegisteredStylesResolveAlongTheirBase) {
  TLoaded doc(Fixture("word97.doc"));
  TkwWordStyles& sheet = doc.Mediator.GetWordStyles();
  while (!doc.Styles.IsEmpty()) sheet.Add(doc.Styles.Extract(0));
  TkwStylePropertyUpdater& resolver = sheet.GetStylePropertyUpdater();

  const TkwStyle* heading = resolver.ConstructStyles(u"1", {});
  ASSERT_NE(heading, nullptr);
  const TkwParagraphProperties& paragraph = *heading->GetParagraphProperties();
  EXPECT_EQ(paragraph.GetHAlignment(), TkwHAlignment::haCenter);
  EXPECT_EQ(paragraph.GetSpaceBefore(), 16);
  EXPECT_EQ(paragraph.GetSpaceAfter(), 0);
  EXPECT_TRUE(Has(heading->GetRunProperties(), TkwFontStyle::fsBold));
  EXPECT_EQ(heading->GetRunProperties()->GetFontSize(), 12);
  EXPECT_EQ(Utf8(heading->GetRunProperties()->GetFontName()), "Helvetica");

  const TkwStyle* quote = resolver.ConstructStyles({}, u"Quote");
  ASSERT_NE(quote, nullptr);
  EXPECT_TRUE(Has(quote->GetRunProperties(), TkwFontStyle::fsItalic));
  EXPECT_EQ(Utf8(quote->GetRunProperties()->GetFontName()), "Wingdings");
}

// A property list longer than its slot stops at the slot's end: the next slot is read as a slot.
TEST(TkwDOCStyleParserTest, PropertyListsStayInsideTheirSlot) {
  TLoaded doc(Fixture("word2000.doc"));
  const TkwStyle* strong = doc.Style("2");
  ASSERT_NE(strong, nullptr);
  EXPECT_TRUE(Has(strong->GetRunProperties(), TkwFontStyle::fsBold));
  EXPECT_FALSE(Has(strong->GetRunProperties(), TkwFontStyle::fsItalic));
  const TkwStyle* body = doc.Style("3");
  ASSERT_NE(body, nullptr);
  EXPECT_TRUE(Has(body->GetRunProperties(), TkwFontStyle::fsItalic));
  EXPECT_EQ(body->GetParagraphProperties()->GetSpaceBefore(), 16);
}

// ---------------------------------------------------------------------------------------------------------
// Font table

// Entries are stepped by their own length: a name without its 0 character does not swallow the next entry,
// and an entry without a name keeps the indexes after it in place.
TEST(TkwDOCFontTableTest, NamesByIndex) {
  TLoaded doc(Fixture("word97.doc"));
  const std::map<int, std::string> expected = {
      {-1, "Times New Roman"}, {0, "Times New Roman"}, {1, "Symbol"}, {2, "Helvetica"}, {3, "Courier"},
      {4, "Wingdings"}, {5, "Times New Roman"}, {6, "Tahoma"}, {7, "Times New Roman"},
  };
  for (const auto& [index, name] : expected) EXPECT_EQ(Utf8(doc.Parser.GetFontName(index)), name) << index;
}

TEST(TkwDOCFontTableTest, TableOutsideTheTableStreamIsEmpty) {
  TLoaded doc(Fixture("outside.doc"));
  EXPECT_EQ(doc.Parser.GetFontName(0), u"");
  doc.Package.GetFunctions().SetDefaultFontName(u"Arial");
  EXPECT_EQ(doc.Parser.GetFontName(0), u"Arial");
}

// ---------------------------------------------------------------------------------------------------------
// Against an independent reading of the same bytes (scripts/dump_doc_stsh.py, olefile and struct)

std::string Dump(const std::string& path) {
  const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
  const std::string command = python + " " + KW_SCRIPTS_DIR + "/dump_doc_stsh.py '" + path + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe.get())) > 0;) out.append(chunk, n);
  const int status = pclose(pipe.release());
  EXPECT_EQ(status, 0) << command;
  return out;
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
  if (!line.empty() && line.back() == '\t') fields.emplace_back();
  return fields;
}

// The style type each stk gives; any other stk leaves the type at paragraph.
const char* kStk[] = {"paragraph", "paragraph", "character", "paragraph", "linked"};

// Our styles and fonts as the dump prints them.
std::string OurDump(TLoaded& doc, const std::string& oracle) {
  std::ostringstream out;
  for (int i = 0; i < doc.Styles.GetCount(); ++i) {
    const TkwStyle& s = *doc.Styles[i];
    const std::string base = s.GetBasedOn().empty() ? "4095" : Utf8(s.GetBasedOn());
    out << "style " << Utf8(s.GetStyleID()) << " " << TypeName(s.GetStyleType()) << " " << base << " "
        << Utf8(s.GetNext()) << " " << Utf8(s.GetStyleName()) << "\n";
  }
  std::istringstream lines(oracle);
  for (std::string line; std::getline(lines, line);) {
    const auto f = Fields(line);
    if (f.size() == 4 && f[0] == "font")
      out << "font " << f[1] << " " << Utf8(doc.Parser.GetFontName(std::stoi(f[1]))) << "\n";
  }
  return out.str();
}

std::string OracleDump(const std::string& oracle, const UnicodeString& defaultFont) {
  std::ostringstream out;
  std::istringstream lines(oracle);
  for (std::string line; std::getline(lines, line);) {
    const auto f = Fields(line);
    if (f.size() == 6 && f[0] == "style") {
      const int stk = std::stoi(f[2]);
      out << "style " << f[1] << " " << (stk >= 0 && stk <= 4 ? kStk[stk] : "paragraph") << " " << f[3] << " " << f[4]
          << " " << f[5] << "\n";
    } else if (f.size() == 4 && f[0] == "font") {
      const std::string name = !f[3].empty() ? f[3] : !f[2].empty() ? f[2] : Utf8(defaultFont);
      out << "font " << f[1] << " " << name << "\n";
    }
  }
  return out.str();
}

// Answers the number of styles compared.
int ExpectAgreesWithDump(const std::string& path) {
  SCOPED_TRACE(path);
  std::unique_ptr<TLoaded> doc;
  try {
    doc = std::make_unique<TLoaded>(path);
  } catch (const EDOCXExceptions&) {
    return 0;  // a file the reader refuses (older Word, encrypted)
  }
  const std::string oracle = Dump(path);
  const std::string ours = OurDump(*doc, oracle);
  EXPECT_EQ(ours, OracleDump(oracle, doc->Package.GetFunctions().GetDefaultFontName()));
  return doc->Styles.GetCount();
}

TEST(TkwDOCStyleParserTest, FixturesAgreeWithTheDump) {
  for (const char* name : {"word97.doc", "word2000.doc", "empty.doc", "outside.doc"})
    ExpectAgreesWithDump(Fixture(name));
}

TEST(TkwDOCStyleParserTest, CorpusAgreesWithTheDump) {
  KW_SKIP_WITHOUT_CORPUS();
  int styles = 0;
  for (const auto& entry : std::filesystem::directory_iterator(test::CorpusFile("doc")))
    styles += ExpectAgreesWithDump(entry.path().string());
  EXPECT_GT(styles, 100);
}

}  // namespace
}  // namespace kw::readers
