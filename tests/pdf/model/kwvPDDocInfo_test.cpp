/*
 * Checks how document information is read, changed and saved. WithInfo wraps the text of an Info
 * dictionary in a one-page PDF, each test opens a document as a TModelDoc and works through the
 * object GetDocInfo returns, and the saving tests load the bytes from SaveToBytes into a second
 * document. The text getters give decoded UTF-8, while LookUp on the Info dictionary shows the
 * string as stored, so both sides of the conversion are tested.
 */
#include "kwvPDDocInfo.h"

#include <gtest/gtest.h>

#include "ModelTestUtil.h"
#include "kwvPDBaseDoc.h"
#include "kwvPDDictionary.h"
#include "kwvPDString.h"
#include "kwvPDTextString.h"

namespace kw::test {
namespace {

const std::vector<std::string> kOnePage = {"<< /Type /Pages /Kids [3 0 R] >>", Page(2, "/MediaBox [0 0 10 10]")};

// The Info dictionary is object 4.
std::string WithInfo(std::string_view info) {
  std::vector<std::string> bodies = kOnePage;
  bodies.push_back(std::string(info));
  // Putting the catalog in front makes the page tree object 2 and the page object 3, which /Pages
  // 2 0 R, /Kids [3 0 R] and /Info 4 0 R rely on.
  bodies.insert(bodies.begin(), "<< /Type /Catalog /Pages 2 0 R >>");
  return BuildPdf(bodies, "/Root 1 0 R /Info 4 0 R");
}

const char* const kGreekHex = "FEFF039503BB03BB03B703BD03B903BA03AC";

TEST(TkwPDDocInfoTest, TextsReadAsUTF8) {
  // In PDFDocEncoding byte E9 is é, 84 the em dash and 92 the trade mark sign. /Keywords holds a
  // number, so it reads as empty, and the file's /Producer (Old) gives way to a fixed name.
  TModelDoc m(WithInfo(std::string("<< /Title <") + kGreekHex + "> /Author (Ren\xE9 \x84 \x92) /Subject <48 69> "
                       "/Keywords 5 /Creator (a\\(b\\)) /Producer (Old) >>"));
  TkwPDDocInfo* info = m.Doc.GetDocInfo();
  EXPECT_EQ(info->GetTitle(), "Ελληνικά");
  EXPECT_EQ(info->GetAuthor(), "René — ™");
  EXPECT_EQ(info->GetSubject(), "Hi");
  EXPECT_EQ(info->GetKeyword(), "");
  EXPECT_EQ(info->GetCreator(), "a(b)");
  EXPECT_EQ(info->GetProducer(), "Velmora Corvella");
}

TEST(TkwPDDocInfoTest, GreekTitleSavesBackUnchanged) {
  TModelDoc m(WithInfo(std::string("<< /Title <") + kGreekHex + "> >>"));
  TkwPDDocInfo* info = m.Doc.GetDocInfo();
  info->SetTitle(info->GetTitle());
  TModelDoc reloaded(SaveToBytes(m.Doc));
  TkwPDDictionary* dict = reloaded.Doc.GetDocInfo()->GetInfoDictionary();
  // Eighteen bytes: the mark FE FF and eight UTF-16BE units of two bytes each.
  EXPECT_EQ(PDFStringBytes(dict->LookUp("Title")), std::string("\xFE\xFF\x03\x95\x03\xBB\x03\xBB\x03\xB7\x03\xBD\x03\xB9\x03\xBA\x03\xAC", 18));
  EXPECT_EQ(reloaded.Doc.GetDocInfo()->GetTitle(), "Ελληνικά");
  EXPECT_EQ(reloaded.Doc.GetDocInfo()->GetProducer(), "Velmora Corvella");
}

TEST(TkwPDDocInfoTest, WritesAreReadBackAndSaved) {
  TModelDoc m(WithInfo("<< /Title (Old) /Author (Old) >>"));
  TkwPDDocInfo* info = m.Doc.GetDocInfo();
  EXPECT_EQ(info->GetTitle(), "Old");
  info->SetTitle("Новый");
  info->SetAuthor("Zoë");
  info->SetDocInfo("Subject", "S");
  info->SetDocInfo("Producer", "P");
  // Keys are case-sensitive: this call must leave /Subject at "S".
  info->SetDocInfo("subject", "ignored");
  EXPECT_EQ(info->GetTitle(), "Новый");
  EXPECT_EQ(info->GetAuthor(), "Zoë");
  TModelDoc reloaded(SaveToBytes(m.Doc));
  TkwPDDictionary* dict = reloaded.Doc.GetDocInfo()->GetInfoDictionary();
  EXPECT_EQ(PDFStringBytes(dict->LookUp("Author")), "Zo\xEB");  // fits PDFDocEncoding
  EXPECT_EQ(PDFStringToUTF8(dict->LookUp("Title")), "Новый");
  EXPECT_EQ(PDFStringToUTF8(dict->LookUp("Subject")), "S");
  const auto* producer = dynamic_cast<const TkwPDString*>(dict->LookUp("Producer"));
  ASSERT_NE(producer, nullptr);
  EXPECT_FALSE(producer->IsHexString());
}

TEST(TkwPDDocInfoTest, Dates) {
  TModelDoc m(WithInfo("<< /CreationDate (D:20180404100509+02'00') /ModDate (20180404) >>"));
  TkwPDDocInfo* info = m.Doc.GetDocInfo();
  // Dates print as day/month/year/ hour:minute:second without leading zeros, and the +02'00'
  // offset is not applied. The /ModDate text, with neither D: nor a time, gives zeros.
  EXPECT_EQ(info->GetCreateDate(), "4/4/2018/ 10:5:9");
  EXPECT_EQ(info->GetModeDate(), "0/0/0/ 0:0:0");
  info->SetModeDate("D:20011231235958");
  EXPECT_EQ(info->GetModeDate(), "31/12/2001/ 23:59:58");
}

TEST(TkwPDDocInfoTest, GetInfoByExactKey) {
  TModelDoc m(WithInfo("<< /Author (A) /Keywords (K) /CreationDate (D:20010203040506Z) >>"));
  TkwPDDocInfo* info = m.Doc.GetDocInfo();
  struct TCase { const char* Key; const char* Value; };
  const TCase cases[] = {{"Author", "A"}, {"Keywords", "K"}, {"Producer", "Velmora Corvella"}, {"Title", ""},
                         {"CreationDate", "3/2/2001/ 4:5:6"}, {"author", "unchanged"}, {"Trapped", "unchanged"}};
  for (const TCase& c : cases) {
    // The preset value tells two outcomes apart: the missing /Title overwrites it with an empty
    // string, while a key that is not supported, such as "author", leaves it alone.
    AnsiString value = "unchanged";
    info->GetInfo(c.Key, value);
    EXPECT_EQ(value, c.Value) << c.Key;
  }
}

TEST(TkwPDDocInfoTest, FileWithoutInfoGetsOne) {
  TModelDoc m(BuildTree(kOnePage));
  EXPECT_EQ(m.Doc.GetDocInfo()->GetProducer(), "Velmora Corvella");
  m.Doc.GetDocInfo()->SetTitle("T");
  TModelDoc reloaded(SaveToBytes(m.Doc));
  EXPECT_EQ(reloaded.Doc.GetDocInfo()->GetTitle(), "T");
}

}  // namespace
}  // namespace kw::test
