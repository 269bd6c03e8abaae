// Saving a store: file layout of full and incremental saves, saving again, encryption read back by qpdf,
// stream data and the signature placeholder.
#include <gtest/gtest.h>

#include <regex>

#include "WriterTestUtil.h"
#include "kwvPDArray.h"
#include "kwvPDBaseExceptions.h"
#include "kwvPDDictionary.h"
#include "kwvPDIndirectRef.h"
#include "kwvPDInteger.h"
#include "kwvPDName.h"
#include "kwvPDStream.h"
#include "kwvPDString.h"

namespace kw::test {
namespace {

const std::vector<std::string> kOnePage = {
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
    "<< /Length 5 0 R >>\nstream\n0 0 1 rg 20 20 100 100 re f\nendstream",
    "28",
    "<< /Title (Report) >>"};

std::string OnePage() { return BuildPdf(kOnePage, "/Root 1 0 R /Info 6 0 R"); }

// qpdf --check, with the password when given; answers its report when it fails.
::testing::AssertionResult QpdfAccepts(std::string_view bytes, const std::string& password = {}) {
  if (!HaveTool("qpdf")) return ::testing::AssertionSuccess();
  const std::string path = TempPath("writer.pdf");
  WriteBytes(path, bytes);
  std::string report;
  const int status = RunTool("qpdf --check --password='" + password + "' '" + path + "'", &report);
  std::filesystem::remove(path);
  if (status == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << report;
}

// The decrypted content stream of the first page, as qpdf shows it.
std::string QpdfPageContent(std::string_view bytes, const std::string& password) {
  const std::string path = TempPath("writer-content.pdf");
  WriteBytes(path, bytes);
  std::string text;
  RunTool("qpdf --password='" + password + "' --show-object=4 --filtered-stream-data '" + path + "'", &text);
  std::filesystem::remove(path);
  return text;
}

TEST(TkwPDWriterTest, FullSaveNumbersFromTheCatalogAndEndsWithTableAndTrailer) {
  const std::string input = OnePage();
  TMemoryDoc m(input);
  m.Load();
  const std::string out = SaveToBytes(m.Doc);
  // Numbered in walk order from the catalog, written referenced objects first.
  EXPECT_TRUE(out.starts_with("%PDF-1.7\r\n4 0 obj\r\n<<"));
  const std::size_t table = out.find("xref\r\n0 6\r\n0000000000 65535 f\r\n");
  ASSERT_NE(table, std::string::npos);
  const std::size_t catalog = std::stoul(out.substr(table + 31, 10));
  EXPECT_EQ(out.substr(catalog, 9), "1 0 obj\r\n");
  EXPECT_NE(out.find("trailer\r\n<</Size 6 /Root 1 0 R /Info 5 0 R >>"), std::string::npos);
  std::smatch match;
  ASSERT_TRUE(std::regex_search(out, match, std::regex("startxref\r\n([0-9]+)\r\n%%EOF$")));
  EXPECT_EQ(out.substr(std::stoul(match[1].str()), 4), "xref");
  // The indirect /Length was resolved; its object is not written.
  EXPECT_EQ(out.find("28\r\nendobj"), std::string::npos);
  EXPECT_TRUE(QpdfAccepts(out));
}

TEST(TkwPDWriterTest, SavingAgainGivesTheSameFileAndLookUpsStillAnswerTheObjectsRead) {
  const std::string input = OnePage();
  TMemoryDoc m(input);
  m.Load();
  const std::string first = SaveToBytes(m.Doc);
  const std::string second = SaveToBytes(m.Doc);
  EXPECT_EQ(first, second);
  ASSERT_NE(m.Doc.GetObject(3), nullptr);
  EXPECT_TRUE(m.Doc.GetObject(3)->IsDict("Page"));
  EXPECT_TRUE(m.Doc.GetObject(2)->IsDict("Pages"));
}

TEST(TkwPDWriterTest, IncrementalSaveAppendsTheChangedObjectsAboveTheOldNumbers) {
  const std::string input = OnePage();
  TMemoryDoc m(input);
  m.Load();
  TkwPDSaveOptions options;
  options.Incremental = true;
  m.Doc.SetSaveOptions(options);
  auto* page = static_cast<TkwPDDictionary*>(m.Doc.GetObject(3));
  page->SetKeyValue("Rotate", std::make_unique<TkwPDInteger>(90));
  const std::string out = SaveToBytes(m.Doc);
  ASSERT_TRUE(out.starts_with(input));
  const std::string update = out.substr(input.size());
  // Catalog, page tree and page are on the path to the change; the content stream and /Info are not.
  EXPECT_NE(update.find("xref\r\n7 3\r\n"), std::string::npos);
  EXPECT_NE(update.find("/Prev " + std::to_string(input.find("xref"))), std::string::npos);
  EXPECT_NE(update.find("/Contents 4 0 R"), std::string::npos);
  EXPECT_EQ(update.find("stream"), std::string::npos);
  EXPECT_TRUE(QpdfAccepts(out));

  // Nothing changed: the file stays as it was.
  TMemoryDoc again(input);
  again.Load();
  again.Doc.SetSaveOptions(options);
  EXPECT_EQ(SaveToBytes(again.Doc), input + "\r\n");
}

struct TEncryptCase {
  TkwPDFEncryptionLevel Level;
  const char* Expected;  // in qpdf --show-encryption
};

TEST(TkwPDWriterTest, EncryptedSavesOpenWithTheirPasswords) {
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  const TEncryptCase cases[] = {{TkwPDFEncryptionLevel::elRC4_40Bit, "R = 2"},
                                {TkwPDFEncryptionLevel::elRC4_128Bit, "R = 3"},
                                {TkwPDFEncryptionLevel::elAES_128Bit, "AESv2"}};
  const std::string input = OnePage();
  for (const TEncryptCase& c : cases) {
    SCOPED_TRACE(c.Expected);
    TMemoryDoc m(input);
    m.Load();
    auto settings = std::make_unique<TkwEncryptionSettings>();
    settings->SetEnabled(true);
    settings->SetLevel(c.Level);
    settings->SetUserPassword("user");
    settings->SetOwnerPassword("owner");
    m.Doc.SetUserEncryptionSettings(std::move(settings));
    const std::string out = SaveToBytes(m.Doc);
    EXPECT_TRUE(QpdfAccepts(out, "user"));
    EXPECT_NE(QpdfPageContent(out, "owner").find("20 20 100 100 re f"), std::string::npos);
    const std::string path = TempPath("writer-enc.pdf");
    WriteBytes(path, out);
    std::string shown;
    RunTool("qpdf --show-encryption --password=user '" + path + "'", &shown);
    std::filesystem::remove(path);
    EXPECT_NE(shown.find(c.Expected), std::string::npos) << shown;

    // Saved again from the encrypted output: still the same level, and an update keeps the file's keys.
    for (const bool incremental : {false, true}) {
      TMemoryDoc reread(out);
      reread.Load("user");
      TkwPDSaveOptions options;
      options.Incremental = incremental;
      reread.Doc.SetSaveOptions(options);
      if (incremental)
        static_cast<TkwPDDictionary*>(reread.Doc.GetObject(3))->SetKeyValue("Rotate", std::make_unique<TkwPDInteger>(90));
      const std::string resaved = SaveToBytes(reread.Doc);
      if (incremental) {
        EXPECT_TRUE(resaved.starts_with(out));
      }
      EXPECT_TRUE(QpdfAccepts(resaved, "user"));
      EXPECT_NE(QpdfPageContent(resaved, "user").find("20 20 100 100 re f"), std::string::npos);
    }
  }
}

TEST(TkwPDWriterTest, IncrementalSaveCannotEncryptAFileReadInTheClear) {
  const std::string input = OnePage();
  TMemoryDoc m(input);
  m.Load();
  TkwPDSaveOptions options;
  options.Incremental = true;
  m.Doc.SetSaveOptions(options);
  auto settings = std::make_unique<TkwEncryptionSettings>();
  settings->SetEnabled(true);
  m.Doc.SetUserEncryptionSettings(std::move(settings));
  MemoryStream out;
  EXPECT_THROW(m.Doc.SaveDocument(&out), EPDFKiln);
}

TEST(TkwPDWriterTest, DocumentInformationIsConvertedOnceWhenEncrypted) {
  const std::string input = OnePage();
  TMemoryDoc m(input);
  m.Load();
  auto settings = std::make_unique<TkwEncryptionSettings>();
  settings->SetEnabled(true);
  m.Doc.SetUserEncryptionSettings(std::move(settings));
  (void)SaveToBytes(m.Doc);
  const std::string out = SaveToBytes(m.Doc);
  EXPECT_EQ(static_cast<TkwPDString*>(m.Doc.GetDocInfo()->LookUp("Title"))->GetValue(), "Report");
  if (!HaveTool("qpdf")) return;
  const std::string path = TempPath("writer-info.pdf");
  WriteBytes(path, out);
  std::string json;
  RunTool("qpdf --json --json-key=qpdf '" + path + "'", &json);
  std::filesystem::remove(path);
  EXPECT_NE(json.find("\"u:Report\""), std::string::npos) << json.substr(0, 2000);
}

TEST(TkwPDWriterTest, SignaturePlaceholderIsFilledWithinItsRoom) {
  std::vector<std::string> bodies = {
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
      "<< /FT /Sig /T (Sig1) /V 5 0 R >>",
      "<< /Velmora /" + std::string(3500, 'x') + " >>"};
  const std::string input = BuildPdf(bodies, "/Root 1 0 R");
  TMemoryDoc m(input);
  m.Load();
  // The document model leaves a name of blanks; here it is put in after loading.
  auto* placeholder = static_cast<TkwPDDictionary*>(m.Doc.GetObject(5));
  placeholder->SetKeyValue("Velmora", std::make_unique<TkwPDName>(std::string(3500, ' ')));
  TkwSignature& signature = m.Doc.GetSignature();
  signature.SetFilter("Adobe.PPKLite");
  signature.SetSubfilter("adbe.pkcs7.detached");
  signature.SetReason("Approved (final) \\ ok");
  m.Doc.SetSignDoc(true);
  const std::string out = SaveToBytes(m.Doc);
  std::smatch match;
  ASSERT_TRUE(std::regex_search(out, match, std::regex("/Contents<([0-9A-F]*)> /ByteRange \\[0 ([0-9]+) ([0-9]+) ([0-9]+)\\]")));
  EXPECT_EQ(match[1].length(), 3000);
  const std::size_t l1 = std::stoul(match[2].str()), s2 = std::stoul(match[3].str()), rest = std::stoul(match[4].str());
  EXPECT_EQ(out[l1], '<');
  EXPECT_EQ(s2 - l1, 3002u);
  EXPECT_EQ(s2 + rest, out.size());
  EXPECT_NE(out.find("/Reason (Approved \\(final\\) \\\\ ok)"), std::string::npos);
  EXPECT_TRUE(QpdfAccepts(out));
}

}  // namespace
}  // namespace kw::test
