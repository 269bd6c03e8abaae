// The document information of Word 97-2003 files: property sets built here to show the bounds and the
// decoding, and every corpus file against python3-olefile (scripts/make_doc_properties_expect.py writes
// tests/data/readers/doc_properties.txt).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CorpusTestUtil.h"
#include "DocTestUtil.h"
#include "kwWordDOMDocument.h"
#include "kwvDOCParser.h"

namespace kw::readers {
namespace {

void Put16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  if (bytes.size() < at + 2) bytes.resize(at + 2);
  bytes[at] = value & 0xFF;
  bytes[at + 1] = (value >> 8) & 0xFF;
}

void Put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  Put16(bytes, at, value & 0xFFFF);
  Put16(bytes, at + 2, value >> 16);
}

// A property value: its type and the bytes after the type's four bytes.
struct TProperty {
  std::uint32_t Id;
  std::uint16_t Type;
  std::vector<std::uint8_t> Value;
};

TProperty String(std::uint32_t id, const std::string& bytes) {
  std::vector<std::uint8_t> value(4);
  Put32(value, 0, static_cast<std::uint32_t>(bytes.size() + 1));
  value.insert(value.end(), bytes.begin(), bytes.end());
  value.push_back(0);
  return {id, 30, value};
}

TProperty FileTime(std::uint32_t id, std::uint64_t units) {
  std::vector<std::uint8_t> value(8);
  Put32(value, 0, static_cast<std::uint32_t>(units));
  Put32(value, 4, static_cast<std::uint32_t>(units >> 32));
  return {id, 64, value};
}

TProperty CodePage(std::uint16_t codePage) {
  std::vector<std::uint8_t> value(4);
  Put16(value, 0, codePage);
  return {1, 2, value};
}

// A property-set stream with `sets` sets whose first one holds the properties; the set's size and count
// as given when not 0.
std::vector<std::uint8_t> PropertyStream(const std::vector<TProperty>& properties, std::uint32_t sets = 1,
                                         std::uint32_t count = 0, std::uint32_t size = 0) {
  const std::size_t base = 28 + 20 * sets;
  std::vector<std::uint8_t> bytes(base);
  Put16(bytes, 0, 0xFFFE);
  Put32(bytes, 24, sets);
  Put32(bytes, 44, static_cast<std::uint32_t>(base));
  std::size_t at = 8 + properties.size() * 8;
  std::vector<std::uint8_t> set(at);
  for (std::size_t i = 0; i < properties.size(); ++i) {
    Put32(set, 8 + i * 8, properties[i].Id);
    Put32(set, 12 + i * 8, static_cast<std::uint32_t>(at));
    Put16(set, at, properties[i].Type);
    Put16(set, at + 2, 0);
    set.insert(set.end(), properties[i].Value.begin(), properties[i].Value.end());
    while (set.size() % 4 != 0) set.push_back(0);
    at = set.size();
  }
  Put32(set, 0, size != 0 ? size : static_cast<std::uint32_t>(set.size()));
  Put32(set, 4, count != 0 ? count : static_cast<std::uint32_t>(properties.size()));
  bytes.insert(bytes.end(), set.begin(), set.end());
  return bytes;
}

std::unique_ptr<TkwWordDocumentInfo> Read(const std::vector<std::uint8_t>& summary,
                                          const std::vector<std::uint8_t>& documentSummary = {}) {
  return ReadDocDocumentInfo(summary, documentSummary);
}

// Strings follow the set's code page; 1252 without one.
TEST(TkwDOCDocumentInfoTest, StringsFollowTheCodePage) {
  struct TCase {
    const char* Name;
    std::vector<TProperty> Properties;
    std::u16string Title;
  };
  const std::string utf16 = std::string("T\0\xe9\0\x13\x20", 6);  // "Té–" in UTF-16LE
  const TCase cases[] = {
      {"no code page", {String(2, "T\xe9\x96")}, u"Té–"},
      {"1252", {CodePage(1252), String(2, "T\xe9\x96")}, u"Té–"},
      {"1251", {CodePage(1251), String(2, "\xcf\xf0\xe8")}, u"При"},
      {"utf-8", {CodePage(65001), String(2, "T\xc3\xa9\xe2\x80\x93")}, u"Té–"},
      {"utf-16", {CodePage(1200), String(2, utf16)}, u"Té–"},
      // The first of two pairs with one id counts.
      {"repeated id", {String(2, "first"), String(2, "second")}, u"first"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Read(PropertyStream(c.Properties))->GetTitle(), c.Title);
  }
}

TEST(TkwDOCDocumentInfoTest, FieldsOfBothStreams) {
  const auto summary = PropertyStream({String(2, "title"), String(3, "subject"), String(4, "author"),
                                       String(5, "keys"), String(6, "comments"), String(8, "saver"),
                                       String(9, "7"), FileTime(11, 0), FileTime(12, 128166372003061629ULL),
                                       FileTime(13, 128166372000000000ULL)});
  const auto documentSummary = PropertyStream(
      {String(2, "category"), String(15, "company"), String(28, "language"), String(29, "version")}, 2);
  const auto info = Read(summary, documentSummary);
  EXPECT_EQ(info->GetTitle(), u"title");
  EXPECT_EQ(info->GetSubject(), u"subject");
  EXPECT_EQ(info->GetAuthor(), u"author");
  EXPECT_EQ(info->GetKeyWords(), u"keys");
  EXPECT_EQ(info->GetComments(), u"comments");
  EXPECT_EQ(info->GetLastModifiedBy(), u"saver");
  EXPECT_EQ(info->GetRevision(), u"7");
  EXPECT_EQ(info->GetLastPrinted(), u"1601-01-01T00:00:00Z");
  EXPECT_EQ(info->GetCreated(), u"2007-02-22T17:00:00Z");
  EXPECT_EQ(info->GetModified(), u"2007-02-22T17:00:00Z");
  EXPECT_EQ(info->GetCategory(), u"category");
  EXPECT_EQ(info->GetCreator(), u"company");
  EXPECT_EQ(info->GetLanguage(), u"language");
  EXPECT_EQ(info->GetVersion(), u"version");

  // A document summary stream with three sets is not read.
  EXPECT_EQ(Read(summary, PropertyStream({String(2, "category")}, 3))->GetCategory(), u"");
}

// Counts, sizes and offsets that point past the stream read nothing from outside it.
TEST(TkwDOCDocumentInfoTest, DamagedSetsStayInsideTheirStream) {
  const std::vector<TProperty> properties = {String(2, "title"), String(4, "author")};
  // A count of 2^32 - 1: only the pairs inside the set are read.
  EXPECT_EQ(Read(PropertyStream(properties, 1, 0xFFFFFFFF))->GetAuthor(), u"author");

  // An offset past the stream, and a string longer than the stream: both skipped.
  auto bytes = PropertyStream(properties);
  Put32(bytes, 48 + 12, 0x7FFFFFF0);
  const std::size_t author = 48 + 24 + 16 + 4;  // the second value's byte count
  EXPECT_EQ(bytes[author + 4], 'a');
  Put32(bytes, author, 0xFFFFFFF0);
  auto info = Read(bytes);
  EXPECT_EQ(info->GetTitle(), u"");
  EXPECT_EQ(info->GetAuthor(), u"");

  // A set larger than its stream ends the reading of both streams.
  info = Read(PropertyStream(properties, 1, 0, 0x10000), PropertyStream({String(2, "category")}));
  EXPECT_EQ(info->GetTitle(), u"");
  EXPECT_EQ(info->GetCategory(), u"");

  // Streams too short for their headers.
  info = Read(std::vector<std::uint8_t>(50, 0), std::vector<std::uint8_t>(10, 0));
  EXPECT_EQ(info->GetTitle(), u"");
}

// File times: 0 is the first day; beyond the year 9999 the date stays unset.
TEST(TkwDOCDocumentInfoTest, FileTimesOutsideTheCalendarStayUnset) {
  const auto info = Read(PropertyStream({FileTime(11, 0), FileTime(12, 0xFFFFFFFFFFFFFFFFULL),
                                         FileTime(13, 2650467743990000000ULL)}));
  EXPECT_EQ(info->GetLastPrinted(), u"1601-01-01T00:00:00Z");
  EXPECT_EQ(info->GetCreated(), u"");
  EXPECT_EQ(info->GetModified(), u"9999-12-31T23:59:59Z");
}

// Every corpus file the reader opens against olefile's reading of its property streams.
TEST(TkwDOCDocumentInfoTest, CorpusAgainstOlefile) {
  KW_SKIP_WITHOUT_CORPUS();
  std::ifstream in(std::string(KW_TEST_DATA_DIR) + "/readers/doc_properties.txt");
  ASSERT_TRUE(in) << "tests/data/readers/doc_properties.txt";
  std::map<std::string, std::map<std::string, std::string>> expected;
  for (std::string line; std::getline(in, line);) {
    const std::size_t tab1 = line.find('\t');
    const std::size_t tab2 = line.find('\t', tab1 + 1);
    if (tab2 == std::string::npos) continue;
    expected[line.substr(0, tab1)][line.substr(tab1 + 1, tab2 - tab1 - 1)] = line.substr(tab2 + 1);
  }
  using TGetter = const UnicodeString& (TkwWordDocumentInfo::*)() const;
  const std::pair<const char*, TGetter> fields[] = {
      {"Title", &TkwWordDocumentInfo::GetTitle},         {"Subject", &TkwWordDocumentInfo::GetSubject},
      {"Author", &TkwWordDocumentInfo::GetAuthor},       {"KeyWords", &TkwWordDocumentInfo::GetKeyWords},
      {"Comments", &TkwWordDocumentInfo::GetComments},   {"LastModifiedBy", &TkwWordDocumentInfo::GetLastModifiedBy},
      {"Revision", &TkwWordDocumentInfo::GetRevision},   {"LastPrinted", &TkwWordDocumentInfo::GetLastPrinted},
      {"Created", &TkwWordDocumentInfo::GetCreated},     {"Modified", &TkwWordDocumentInfo::GetModified},
      {"Category", &TkwWordDocumentInfo::GetCategory},   {"Creator", &TkwWordDocumentInfo::GetCreator},
      {"Language", &TkwWordDocumentInfo::GetLanguage},   {"Version", &TkwWordDocumentInfo::GetVersion}};
  int compared = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(KW_CORPUS_DIR) + "/doc")) {
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    test::TOpenedDoc doc;
    try {
      doc.Package = std::make_unique<TkwDOCPackage>(entry.path().string(), u"");
    } catch (const std::exception&) {
      continue;  // refused: encrypted, older versions, not a Word file
    }
    doc.Parser = std::make_unique<TkwDOCParser>(*doc.Package, doc.Mediator);
    const auto info = doc.Main().GetDocumentProperties();
    ASSERT_NE(info, nullptr);
    for (const auto& [field, getter] : fields) {
      const auto found = expected[name].find(field);
      EXPECT_EQ(UnicodeToUTF8(((*info).*getter)()), found == expected[name].end() ? "" : found->second) << field;
    }
    ++compared;
  }
  EXPECT_GE(compared, 10);
}

}  // namespace
}  // namespace kw::readers
