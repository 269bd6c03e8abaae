/*
 * Checks the document handler from load to save: page access, the info title, file and stream
 * errors, damaged objects, encryption and object numbering. Small PDFs are put together in memory
 * from object bodies and loaded by path or through a MemoryStream, while encrypted ones come from
 * the test data folder. Round trips compare the reread document, not the saved bytes. After a
 * failed load the handler must stay empty but usable, and several tests go on with the same one.
 */
#include "kwvPDFDocumentHandler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ModelTestUtil.h"
#include "kwExceptions.h"
#include "kwvPDBaseDoc.h"
#include "kwvPDBaseExceptions.h"
#include "kwvPDCatalog.h"
#include "kwvPDDictionary.h"
#include "kwvPDDocInfo.h"
#include "kwvPDPage.h"
#include "kwvPDRect.h"

namespace kw::test {
namespace {

namespace fs = std::filesystem;

// Bodies are numbered from object 2, after the catalog, so /Kids 3 and 4 name the two Page bodies.
const std::string kTwoPages =
    BuildTree({"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 612 792] >>", Page(2), Page(2)});

std::string TempPath(const char* name) { return (fs::temp_directory_path() / name).string(); }

TEST(TkwPDFDocumentHandlerTest, Defaults) {
  TkwPDFDocumentHandler doc;
  EXPECT_FALSE(doc.GetIsLoaded());
  EXPECT_EQ(doc.GetPageCount(), 0);
  EXPECT_EQ(doc.GetPage(1), nullptr);
  EXPECT_EQ(doc.GetDocInfo(), nullptr);
  // The folder of the predefined CMaps this build links, so that composite fonts find them.
  EXPECT_EQ(doc.GetCMapPath(), TkwPDCMap::DefaultCMapPath());
  EXPECT_EQ(doc.GetMeasurementUnit(), TkwMeasurementUnit::muPixels);
  EXPECT_EQ(doc.GetPermissions().Level, TkwEncryptionLevel::el128Bits);
  EXPECT_FALSE(doc.GetPermissions().Enable);
  EXPECT_EQ(doc.GetFonts(), std::vector<AnsiString>{"Arial"});
  doc.SetFontList({"A", "B"});
  EXPECT_EQ(doc.GetFonts(), (std::vector<AnsiString>{"A", "B"}));
  EXPECT_EQ(TkwPDFDocumentHandler::GetDocumentType(), TkwDocumentType::dtFixed);
  // With nothing loaded, a save neither throws nor writes a byte.
  MemoryStream out;
  doc.SaveDocument(&out);
  EXPECT_EQ(out.GetSize(), 0);
}

TEST(TkwPDFDocumentHandlerTest, LoadsFromFileAndSavesOverIt) {
  const std::string path = TempPath("kw_model_handler.pdf");
  MemoryStream(std::span(reinterpret_cast<const std::uint8_t*>(kTwoPages.data()), kTwoPages.size())).SaveToFile(path);
  TkwPDFDocumentHandler doc;
  doc.LoadDocument(path);
  EXPECT_TRUE(doc.GetIsLoaded());
  EXPECT_EQ(doc.GetFileName(), path);
  ASSERT_EQ(doc.GetPageCount(), 2);
  // The page count is the same before and after the save, so the changed title is what proves the
  // file was rewritten.
  doc.GetDocInfo()->SetTitle("saved");
  // The target is the file the open document came from, so saving must not destroy data it still
  // has to read.
  doc.SaveDocument(path);
  doc.CloseDocument();
  EXPECT_FALSE(doc.GetIsLoaded());
  EXPECT_EQ(doc.GetPage(1), nullptr);
  doc.LoadDocument(path);
  EXPECT_EQ(doc.GetPageCount(), 2);
  EXPECT_EQ(doc.GetDocInfo()->GetTitle(), "saved");
  fs::remove(path);
}

TEST(TkwPDFDocumentHandlerTest, FileErrors) {
  TkwPDFDocumentHandler doc;
  EXPECT_THROW(doc.LoadDocument(TempPath("kw_model_missing.pdf")), ExFileNotFound);
  EXPECT_EQ(doc.GetFileName(), "");
  // A folder exists but is not a file, and is reported the same way as a missing one.
  EXPECT_THROW(doc.LoadDocument(fs::temp_directory_path().string()), ExFileNotFound);
  TModelDoc m(kTwoPages);
  EXPECT_THROW(m.Doc.SaveDocument(AnsiString()), kiln::ExInvalidFileName);
  try {
    m.Doc.SaveDocument(TempPath("kw_no_such_dir/out.pdf"));
    FAIL() << "no exception";
  } catch (const ExFileCreateError& e) {
    // With position 0, rfind can match at the very start alone, so this is a prefix test; the next
    // check demands further text after the prefix.
    EXPECT_EQ(std::string(e.what()).rfind("Error occured when creating the File", 0), 0u) << e.what();
    EXPECT_GT(std::string(e.what()).size(), std::string("Error occured when creating the File").size());
  }
}

TEST(TkwPDFDocumentHandlerTest, DamagedFilesRaiseTheObjectLayersExceptions) {
  TkwPDFDocumentHandler doc;
  const std::string noRoot = BuildPdf({"<< /Type /Pages /Kids [] >>"}, "");
  // Passing true hands the stream to the handler: the test keeps no pointer to delete it, even
  // though this load throws. Stack streams are passed with false.
  EXPECT_THROW(doc.LoadDocument(new MemoryStream(std::span(reinterpret_cast<const std::uint8_t*>(noRoot.data()),
                                                           noRoot.size())),
                                true),
               kiln::ExBadRootObj);
  EXPECT_FALSE(doc.GetIsLoaded());
  EXPECT_EQ(doc.GetCatalog(), nullptr);
  MemoryStream out;
  doc.SaveDocument(&out);
  EXPECT_EQ(out.GetSize(), 0);
  const std::string garbage = "not a pdf";
  MemoryStream stream(std::span(reinterpret_cast<const std::uint8_t*>(garbage.data()), garbage.size()));
  EXPECT_THROW(doc.LoadDocument(&stream, false), EPDFKiln);
}

// Damaged values that once broke the dictionary holding them on save, so the page was lost: a stray byte
// where a reference was (written as nothing), and an object whose value is a reference to itself (written
// into the middle of the dictionary that refers to it).
TEST(TkwPDFDocumentHandlerTest, DamagedValuesSurviveASave) {
  struct TCase {
    const char* Name;
    std::vector<std::string> Bodies;
  };
  // In the second case the page is object 3 and the body "4 0 R" is object 4, so /C leads to an
  // object that refers to itself.
  const TCase cases[] = {
      {"unreadable value",
       {"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 20] /Resources << /XObject << /Im \xd0 0 R >> >> >>"}},
      {"self reference",
       {"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 20] /AA << /C 4 0 R >> >>", "4 0 R"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = BuildTree(c.Bodies);
    TkwPDFDocumentHandler doc;
    doc.LoadDocument(new MemoryStream(std::span(reinterpret_cast<const std::uint8_t*>(file.data()), file.size())),
                     true);
    ASSERT_EQ(doc.GetPageCount(), 1);
    MemoryStream saved;
    // The test does not rewind the stream before the second handler loads it, so save and load
    // must settle the position between them.
    doc.SaveDocument(&saved);
    TkwPDFDocumentHandler readBack;
    readBack.LoadDocument(&saved, false);
    ASSERT_EQ(readBack.GetPageCount(), 1);
    EXPECT_EQ(readBack.GetPage(1)->GetMediabox()->GetBottom(), 20);
  }
}

// A missing and a wrong password raise the same exception, so a caller can set another one and
// load again. Handler and stream are shared by the three attempts, so a failed one must leave both
// fit for the next.
TEST(TkwPDFDocumentHandlerTest, PasswordRequiredThenRetried) {
  const std::string bytes = ReadBytes(std::string(KW_TEST_DATA_DIR) + "/pdf/crypt/rc4_128.pdf");
  ASSERT_FALSE(bytes.empty());
  TkwPDFDocumentHandler doc;
  MemoryStream stream(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  EXPECT_THROW(doc.LoadDocument(&stream, false), ExPasswordRequired);
  EXPECT_FALSE(doc.GetIsLoaded());
  doc.SetPassword("wrong");
  EXPECT_THROW(doc.LoadDocument(&stream, false), ExPasswordRequired);
  doc.SetPassword("user");
  doc.LoadDocument(&stream, false);
  EXPECT_TRUE(doc.GetIsLoaded());
  EXPECT_GE(doc.GetPageCount(), 1);
  // /P -2072: modify, annotate, fill forms, accessibility and assembly; no print, copy or high-quality print.
  const TkwPDPermissions& p = doc.GetPermissions();
  // The low twelve bits of -2072 are 0x7E8. The bits worth 8, 32, 256, 512 and 1024 are set and
  // give the five true values; 4, 16 and 2048 are clear and give the three false ones.
  // PrintToDigitalCopy holds the 512 bit, accessibility.
  const bool got[] = {p.Print, p.ModifyContents, p.CopyText, p.ModifyTextAnnots, p.FillForms, p.PrintToDigitalCopy,
                      p.AssmbleDoc, p.PrintHighQuality};
  const bool expected[] = {false, true, false, true, true, true, true, false};
  for (std::size_t i = 0; i < std::size(got); ++i) EXPECT_EQ(got[i], expected[i]) << i;
  TModelDoc clear(kTwoPages);
  EXPECT_FALSE(clear.Doc.GetPermissions().Print);  // only an encrypted document fills the record
}

// Encryptions no password opens here fail at once with their own error, whatever the password, so that
// nobody asks for another one. Edits keep the file's length, so its cross-reference table stays right.
TEST(TkwPDFDocumentHandlerTest, UnsupportedEncryptionIsNotAWrongPassword) {
  const std::string aes256 = ReadBytes(std::string(KW_TEST_DATA_DIR) + "/pdf/viewer/quadrants-aes256.pdf");
  ASSERT_FALSE(aes256.empty());
  struct TCase {
    const char* Name;
    // From and To have equal lengths, and an empty From leaves the file as read.
    const char* From;
    const char* To;
    const char* Message;
  };
  const TCase cases[] = {
      {"revision 6", "", "", kMsgUnsupportedEncryption},
      {"revision 5", "/R 6", "/R 5", kMsgUnsupportedEncryption},
      {"version 5 alone", "/R 6", "/R 4", kMsgUnsupportedEncryption},
      {"another handler", "/Filter /Standard", "/Filter /PubSecXY", kMsgUnsupportedSecurityHandler},
  };
  for (const TCase& c : cases) {
    std::string bytes = aes256;
    if (*c.From != '\0') {
      const std::size_t at = bytes.find(c.From);
      // A file lacking the text stops the test here; replace would throw on npos.
      ASSERT_NE(at, std::string::npos) << c.Name;
      bytes.replace(at, std::string_view(c.From).size(), c.To);
    }
    for (const char* password : {"", "user", "owner"}) {
      SCOPED_TRACE(std::string(c.Name) + ", password \"" + password + "\"");
      TkwPDFDocumentHandler doc;
      doc.SetPassword(password);
      MemoryStream stream(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
      try {
        doc.LoadDocument(&stream, false);
        ADD_FAILURE() << "loaded";
      } catch (const ExUnsupportedEncryption& e) {
        // Both refusals share one exception type, so the message is what tells an unsupported
        // revision from an unsupported handler.
        EXPECT_STREQ(e.what(), c.Message);
      } catch (const std::exception& e) {
        ADD_FAILURE() << "raised " << e.what();
      }
      EXPECT_FALSE(doc.GetIsLoaded());
      EXPECT_EQ(doc.GetPageCount(), 0);
    }
  }
}

TEST(TkwPDFDocumentHandlerTest, NewObjectNumbersPassTheStore) {
  TModelDoc m(kTwoPages);
  const std::uint32_t last = m.Doc.GetLastObjectNumber();
  EXPECT_GE(last, 4u);
  // A number counts as used once handed out, even with no object stored under it.
  EXPECT_EQ(m.Doc.NewObjectNumber(), last + 1);
  EXPECT_EQ(m.Doc.GetLastObjectNumber(), last + 1);
  // An object may also arrive with its own number, and the counter has to move past it. With last
  // = 4, 5 is handed out above, 6 is added here and the next number is 7.
  m.Doc.GetBaseDoc()->AddToCollection(std::make_unique<TkwPDDictionary>(last + 2, 0, m.Doc.GetBaseDoc()));
  EXPECT_EQ(m.Doc.NewObjectNumber(), last + 3);
}

}  // namespace
}  // namespace kw::test
