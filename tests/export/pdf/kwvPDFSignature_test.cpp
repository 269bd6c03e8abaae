/*
 * Signs small PDF documents with fixture certificates and judges the written bytes, mostly through
 * outside tools. A shared engine class fixes the clock, the unit and the field's rectangle; a test
 * then adjusts the signature properties and calls Write, so everything must be set before that
 * call. The result is read back as raw bytes or through TWrittenPDF, from which small helpers pick
 * the widget, the byte range and the DER message. Most tests run a table of cases, each in its own
 * temporary directory, and checks that need a tool are skipped when it is not installed. The last
 * test needs no document and calls the functions for the appearance lines and dates directly.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <cctype>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Streams.h"
#include "kwvExPDFEngine.h"
#include "kwvPDFSignature.h"
#include "export/pdf/PDFContentCheck.h"

namespace kw::writer {
namespace {

namespace fs = std::filesystem;
using pdftest::HaveTool;
using pdftest::RunTool;
using pdftest::TTempDir;
using pdftest::TWrittenPDF;
using enum TkwSigFieldAppearenceOption;

// Serves both as the engine's clock and as the signer's date, so the texts expected below can name
// 12:34:56 literally.
const DateTimeParts kFixedTime{2026, 3, 1, 12, 34, 56, 0};
const std::string kFixtures = std::string(KW_TEST_DATA_DIR) + "/export/signing/";
// "Ελένη Παπαδοπούλου", the common name of the chain fixture's signer.
constexpr const char* kGreekName =
    "\xCE\x95\xCE\xBB\xCE\xAD\xCE\xBD\xCE\xB7 \xCE\xA0\xCE\xB1\xCF\x80\xCE\xB1\xCE\xB4\xCE\xBF\xCF\x80\xCE\xBF\xCF"
    "\x8D\xCE\xBB\xCE\xBF\xCF\x85";
// Yellow: the appearance's background, far from both the page's white and the text's black.
constexpr TColor kYellow = 0x00FFFF;

// Single quotes keep blanks and the like in a path from splitting the command line; the path
// itself must not contain a single quote.
std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// A file that is missing or cannot be opened gives an empty string and no error, so callers have
// to check for emptiness or compare with something known to hold bytes.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& path, std::string_view bytes) {
  // The temporary stream closes at the end of this statement, so the bytes are on disk before a
  // tool is started on the file.
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// An engine with a fixed clock, coordinates in points of the content area, signing with a fixture.
class TSigningEngine : public TkwExPDFEngine {
 public:
  TSigningEngine(const fs::path& file, const std::string& pfx, std::u16string password) {
    // No viewer and no dialog may open, since the tests run unattended.
    GetPreferences().SetOpenAfterCreate(false);
    GetPreferences().SetShowSetupDialog(false);
    SetClock([] { return kFixedTime; });
    SetMeasurementUnit(TkwUnitType::muPoints);
    SetFileName(file.string());
    GetDigitalSignature().SetEnabled(true);
    TkwSignature& signer = GetDigitalSignature().GetSignatureProperties();
    signer.SetCertFileName(kFixtures + pfx);
    signer.SetCertPassword(std::move(password));
    signer.SetDateTime(EncodeDateTime(kFixedTime));
    TkwFieldProperties& field = GetDigitalSignature().GetFieldProperties();
    // The field is 250 - 50 = 200 points wide and 120 - 60 = 60 high; the appearance test expects
    // just these numbers in /BBox and in the background rectangle.
    field.GetFieldBounds().SetLLeft(50);
    field.GetFieldBounds().SetLTop(60);
    field.GetFieldBounds().SetLRight(250);
    field.GetFieldBounds().SetLBotom(120);
    field.SetFillColor(kYellow);
  }

  // pages pages, each with a framed rectangle.
  void Write(int pages) {
    BeginDoc();
    for (int page = 1; page <= pages; ++page) {
      // BeginDoc already opens the first page, so a document of 2 pages needs one NewPage.
      if (page > 1) NewPage();
      Rectangle(300, 300, 400, 350, false);
    }
    EndDoc();
  }
};

// The object of the first widget annotation; 0 when there is none.
int WidgetObject(const TWrittenPDF& pdf) {
  // Object numbers start at 1, which leaves 0 free to mean that no widget was found.
  for (int n = 1; n < pdf.GetSize(); ++n) {
    if (pdf.Object(n).find("/Subtype /Widget") != std::string::npos) return n;
  }
  return 0;
}

// The four numbers of /ByteRange; empty when the entry is missing.
std::vector<long long> ByteRange(const std::string& bytes) {
  std::vector<long long> out;
  std::size_t pos = bytes.find("/ByteRange [");
  if (pos == std::string::npos) return out;
  // Skips the 12 characters of the key and its opening bracket, so that the loop starts at the
  // first number or at blanks before it.
  pos += 12;
  for (int i = 0; i < 4; ++i) {
    while (pos < bytes.size() && bytes[pos] == ' ') ++pos;
    std::size_t end = pos;
    while (end < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[end]))) ++end;
    // Something other than a digit where a number should stand makes the whole entry unusable; the
    // empty result fails the caller's check for four numbers.
    if (end == pos) return {};
    out.push_back(std::stoll(bytes.substr(pos, end - pos)));
    pos = end;
  }
  return out;
}

// The DER object at the start of the hexadecimal text, without the zeros that pad the hole.
std::string DERFromHex(std::string_view hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes += char(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  // 0x30 is the DER tag of a SEQUENCE, the outermost object of a PKCS#7 message; anything else is
  // no message.
  if (bytes.size() < 2 || bytes[0] != 0x30) return {};
  std::size_t length = static_cast<unsigned char>(bytes[1]);
  std::size_t header = 2;
  // With the high bit set, the low seven bits count the length bytes that follow, most significant
  // first. For 30 82 0A 0F the count is 2, the length 0x0A0F = 2575 and the header 2 + 2 = 4
  // bytes, so 2579 bytes are kept and the zeros after them dropped.
  if (length & 0x80) {
    const std::size_t count = length & 0x7F;
    length = 0;
    for (std::size_t i = 0; i < count; ++i) length = length << 8 | static_cast<unsigned char>(bytes[2 + i]);
    header += count;
  }
  // A length that runs past the decoded bytes means the message was cut short, which is reported
  // as an empty string like any other malformed input.
  return header + length <= bytes.size() ? bytes.substr(0, header + length) : std::string();
}

// One document to sign and what the tools must report about it. Pfx is relative to kFixtures,
// SignaturePage counts from 1, and CommonName is the signer pdfsig has to name, which need not
// equal Author.
struct TSignCase {
  const char* Name;
  const char* Pfx;
  std::u16string Password;
  bool Visible;
  bool Encrypted;
  bool ToStream;  // a caller's stream that already holds other bytes
  int Pages;
  int SignaturePage;
  std::string Author;  // UTF-8
  std::string Reason;  // UTF-8
  const char* CommonName;
  std::string FieldName;  // UTF-8; empty: the default name
};

// Each signed file is checked by the reference tools: the byte ranges cover the file but the message, the
// message is PKCS#7 that openssl verifies, carrying the SHA-1 of those ranges and one certificate, qpdf
// finds the file sound, and pdfsig calls the signature valid and the whole document signed.
TEST(TkwExPDFEngineSigning, SignaturesVerifyInTheReferenceTools) {
  if (!HaveTool("openssl") || !HaveTool("qpdf")) GTEST_SKIP() << "openssl and qpdf are needed";
  // 3022 characters with parentheses and a backslash near the start, so escaping and length are
  // tried together.
  const std::string longReason = "Checked (twice) \\ " + std::string(3000, 'r') + " end";
  const TSignCase cases[] = {
      {"rsa2048", "rsa2048.pfx", u"secret", true, false, false, 1, 1, "Ana (Autora) \\ 100%", "Approved",
       "Writer Test Signer 2048", ""},
      {"rsa4096 encrypted, second page", "rsa4096.pfx", u"p\u00e4ssw\u00f6rt", true, true, false, 2, 2, kGreekName,
       "Reviewed", "Writer Test Signer 4096", "Sig (1) \\ \xC3\xA9"},
      {"chain, invisible, Greek signer", "chain.pfx", u"secret", false, false, false, 2, 1, kGreekName,
       "\xCE\x88\xCE\xB3\xCE\xBA\xCF\x81\xCE\xB9\xCF\x83\xCE\xB7", kGreekName,
       "\xCE\xA5\xCF\x80\xCE\xBF\xCE\xB3\xCF\x81\xCE\xB1\xCF\x86\xCE\xAE"},
      {"long texts", "rsa2048.pfx", u"secret", true, false, false, 1, 1, std::string(500, 'A'), longReason,
       "Writer Test Signer 2048", ""},
      {"without a password", "nopass.pfx", u"", false, false, false, 1, 1, "Ana", "Unprotected key",
       "Writer Test Signer Without Password", ""},
      {"caller's stream", "rsa2048.pfx", u"secret", true, true, true, 1, 1, "Ana", "Stream",
       "Writer Test Signer 2048", ""},
  };
  // Only openssl and qpdf are required; the checks with pdfsig and pdftotext are added where those
  // tools exist.
  const bool pdfsig = HaveTool("pdfsig");
  for (const TSignCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    const fs::path file = dir.Path() / "signed.pdf";
    TSigningEngine engine(file, c.Pfx, c.Password);
    engine.GetDigitalSignature().GetFieldProperties().SetVisible(c.Visible);
    engine.GetDigitalSignature().GetFieldProperties().SetPageNumber(c.SignaturePage);
    engine.GetDigitalSignature().GetFieldProperties().SetFieldName(UTF8ToUnicode(c.FieldName));
    TkwSignature& signer = engine.GetDigitalSignature().GetSignatureProperties();
    signer.SetAuthor(UTF8ToUnicode(c.Author));
    signer.SetReason(UTF8ToUnicode(c.Reason));
    signer.SetLocation(u"Lisboa");
    signer.SetContactInfo(u"ana@example.org");
    engine.GetEncryption().SetEnabled(c.Encrypted);
    // Only an owner password is set, and the commands below pass none, so the encrypted files have
    // to open without being given one.
    engine.GetEncryption().SetOwnerPassword("owner");
    const std::string prefix = "bytes of someone else\n";
    MemoryStream stream;
    if (c.ToStream) {
      // Leaves the stream positioned after 22 foreign bytes, so the document does not start at
      // offset 0 of its stream.
      stream.WriteBuffer(prefix.data(), prefix.size());
      engine.GetPreferences().SetOutputToUserStream(true);
      engine.SetUserStream(&stream);
    }
    ASSERT_NO_THROW(engine.Write(c.Pages));
    if (c.ToStream) {
      const std::string all(reinterpret_cast<const char*>(stream.GetMemory()), std::size_t(stream.GetSize()));
      ASSERT_EQ(all.compare(0, prefix.size(), prefix), 0);
      // The tools need a file that begins with the PDF itself. Cutting the prefix off also shows
      // that the offsets in /ByteRange count from the document's first byte and not from the
      // stream's.
      WriteAll(file, all.substr(prefix.size()));
    }
    const std::string bytes = ReadAll(file);
    ASSERT_FALSE(bytes.empty());

    const std::vector<long long> range = ByteRange(bytes);
    ASSERT_EQ(range.size(), 4u);
    EXPECT_EQ(range[0], 0);
    // The second range must end exactly at the end of the file; bytes beyond it would not be
    // covered by the signature.
    EXPECT_EQ(range[2] + range[3], (long long)bytes.size());
    EXPECT_EQ(engine.GetDigitalSignature().GetSignatureProperties().GetByteRange()[1], range[1]);
    // The first range stops just before the opening bracket of the hexadecimal message and the
    // second starts just after the closing one, so both brackets belong to the hole. With ranges 0
    // 1000 5002 700 the brackets are at 1000 and 5001, and 5002 - 1000 - 2 = 4000 digits lie
    // between them.
    ASSERT_EQ(bytes[std::size_t(range[1])], '<');
    ASSERT_EQ(bytes[std::size_t(range[2] - 1)], '>');
    const std::string der =
        DERFromHex(std::string_view(bytes).substr(std::size_t(range[1] + 1), std::size_t(range[2] - range[1] - 2)));
    ASSERT_FALSE(der.empty());
    WriteAll(dir.Path() / "sig.der", der);
    // Joins the two signed spans without the hole; this is the input of the digest that the
    // message has to carry.
    WriteAll(dir.Path() / "ranges.bin", bytes.substr(0, std::size_t(range[1])) + bytes.substr(std::size_t(range[2])));

    int status = 0;
    // The switch -noverify leaves out the check of the certificate's chain, as the fixtures have
    // no trusted root here; the signature itself is still verified. The content enclosed in the
    // message goes to content.bin.
    const std::string verify = RunTool("openssl cms -verify -inform DER -noverify -binary -in " +
                                           Quoted(dir.Path() / "sig.der") + " -out " +
                                           Quoted(dir.Path() / "content.bin"),
                                       status);
    EXPECT_EQ(status, 0) << verify;
    RunTool("openssl dgst -sha1 -binary -out " + Quoted(dir.Path() / "digest.bin") + " " +
                Quoted(dir.Path() / "ranges.bin"),
            status);
    // The verification above only proves that the message is consistent in itself. This comparison
    // ties it to the file: the enclosed content must be the 20 raw bytes of the SHA-1 of both
    // ranges.
    EXPECT_EQ(ReadAll(dir.Path() / "content.bin"), ReadAll(dir.Path() / "digest.bin"));
    const std::string certs =
        RunTool("openssl pkcs7 -inform DER -print_certs -noout -in " + Quoted(dir.Path() / "sig.der"), status);
    std::size_t subjects = 0;
    // With -print_certs openssl writes a subject line for each certificate, so counting them
    // counts the certificates. The chain fixture too must yield a single one.
    for (std::size_t at = certs.find("subject="); at != std::string::npos; at = certs.find("subject=", at + 1)) {
      ++subjects;
    }
    EXPECT_EQ(subjects, 1u) << certs;

    // The widget sits on the signature page; an invisible one is a point at the content area's corner and
    // has no appearance.
    const TWrittenPDF pdf(bytes);
    const int widget = WidgetObject(pdf);
    ASSERT_GT(widget, 0);
    const std::vector<int> pages = pdf.Pages();
    ASSERT_EQ(pages.size(), std::size_t(c.Pages));
    // The link has to hold in both directions: the widget names its page in /P, and that page
    // lists the widget as its one annotation.
    EXPECT_EQ(pdf.References(widget, "/P"), std::vector<int>{pages[std::size_t(c.SignaturePage - 1)]});
    EXPECT_EQ(pdf.References(pages[std::size_t(c.SignaturePage - 1)], "/Annots"), std::vector<int>{widget});
    if (!c.Visible) {
      const std::string text = pdf.Object(widget);
      EXPECT_EQ(text.find("/AP"), std::string::npos);
      std::istringstream in(text.substr(text.find("/Rect [ ") + 8));
      // The two corners start with different values, so a rectangle that cannot be read at all
      // does not pass for a point.
      double x1 = 0, y1 = 0, x2 = -1, y2 = -1;
      in >> x1 >> y1 >> x2 >> y2;
      EXPECT_EQ(x1, x2);
      EXPECT_EQ(y1, y2);
    }

    const std::string check = RunTool("qpdf --check " + Quoted(file), status);
    EXPECT_EQ(status, 0) << check;
    // The texts come back decrypted as they were given.
    const std::string json = RunTool("qpdf --json=2 --json-key=qpdf " + Quoted(file), status);
    std::string reason;
    // JSON puts a backslash before a backslash or a quote, so the expected text gets the same
    // treatment. The first 40 bytes are enough, and the search below has no closing quote, so a
    // shortened reason still matches.
    for (const char ch : c.Reason.substr(0, 40)) reason += ch == '\\' || ch == '"' ? std::string("\\") + ch : std::string(1, ch);
    EXPECT_NE(json.find("\"u:" + reason), std::string::npos) << reason;

    if (c.Visible && HaveTool("pdftotext")) {
      const std::string text = RunTool("pdftotext " + Quoted(file) + " -", status);
      // Twelve bytes are compared because a long author is wrapped over several lines. For the
      // Greek name they end in the middle of the two-byte seventh character, which does no harm in
      // a search by bytes.
      EXPECT_NE(text.find(c.Author.substr(0, 12)), std::string::npos) << text;
    }
    if (pdfsig) {
      const std::string report = RunTool("pdfsig " + Quoted(file), status);
      EXPECT_NE(report.find("Signature is Valid"), std::string::npos) << report;
      EXPECT_NE(report.find("Total document signed"), std::string::npos) << report;
      EXPECT_NE(report.find(c.CommonName), std::string::npos) << report;
      const std::string field = c.FieldName.empty() ? "Signature" : c.FieldName;
      // The line end in the pattern pins down the whole name; a longer one that merely starts with
      // it would not match.
      EXPECT_NE(report.find("Signature Field Name: " + field + "\n"), std::string::npos) << report;
    }
  }
}

// Like a signing case, but SignaturePage may lie outside the two pages written, and Message is
// searched for in the error's text.
struct TFailCase {
  const char* Name;
  const char* Pfx;
  std::u16string Password;
  int SignaturePage;
  const char* Message;  // part of the error's message
};

// A signature that cannot be made raises, at BeginDoc for the certificate and at EndDoc for a page the
// document does not have, and leaves no file behind.
TEST(TkwExPDFEngineSigning, FailuresRaiseAndLeaveNoFile) {
  const TFailCase cases[] = {
      {"missing file", "missing.pfx", u"secret", 1, "cannot be read"},
      {"wrong password", "rsa2048.pfx", u"wrong", 1, "password"},
      {"empty password", "rsa4096.pfx", u"", 1, "password"},
      {"not a PFX", "chain_ca.crt", u"secret", 1, "not a PFX"},
      {"page not in the document", "rsa2048.pfx", u"secret", 3, "page 3"},
  };
  for (const TFailCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    const fs::path file = dir.Path() / "signed.pdf";
    TSigningEngine engine(file, c.Pfx, c.Password);
    engine.GetDigitalSignature().GetFieldProperties().SetPageNumber(c.SignaturePage);
    // Stays empty when nothing is raised, and since no expected message is found in an empty text,
    // a case that unexpectedly succeeds fails. An exception of another type is not caught here and
    // fails the test too.
    std::string message;
    try {
      engine.Write(2);
    } catch (const EPDFSignatureError& error) {
      message = error.what();
    }
    EXPECT_NE(message.find(c.Message), std::string::npos) << message;
    // Looks at the directory and not just at signed.pdf, so a leftover temporary file under
    // another name is noticed as well.
    EXPECT_TRUE(fs::is_empty(dir.Path()));
  }
}

// A stream that takes bytes but cannot give them back.
class TWriteOnlyStream : public Stream {
 public:
  // Writing and seeking work as usual, so the first operation to fail is the attempt to read the
  // output back.
  std::size_t Read(void*, std::size_t) override { throw EReadError(); }
  std::size_t Write(const void* buffer, std::size_t count) override { return FData.Write(buffer, count); }
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override { return FData.Seek(offset, origin); }

 private:
  MemoryStream FData;
};

TEST(TkwExPDFEngineSigning, OutputThatCannotBeReadBackIsRefused) {
  TTempDir dir;
  TSigningEngine engine(dir.Path() / "unused.pdf", "rsa2048.pfx", u"secret");
  TWriteOnlyStream stream;
  engine.GetPreferences().SetOutputToUserStream(true);
  engine.SetUserStream(&stream);
  EXPECT_THROW(engine.Write(1), EPDFSignatureError);
}

// Shown holds pieces of the uncompressed content stream, and Extracted is checked only when it is
// set and pdftotext is installed.
struct TAppearanceCase {
  const char* Name;
  TkwSigFieldAppearenceOptions Options;
  std::vector<std::string> Shown;  // literal strings in the content, in order
  std::string Author = "Ana (A) \\ 100%";  // UTF-8
  const char* Extracted = nullptr;         // text a reader extracts from the appearance
};

// The visible appearance: a box as wide and high as the field, each line as a shown string in order, the
// long reason broken into further lines that stay inside the box, and pdftoppm paints the background and
// text where the field is.
TEST(TkwExPDFEngineSigning, AppearanceShowsTheSignerInItsBox) {
  const std::string reason = "Final review of the annual report, approved by the board in session";
  const TAppearanceCase cases[] = {
      {"labels",
       {sfaoShowName, sfaoShowReason, sfaoShowLocation, sfaoShowDate, sfaoShowLabels},
       {"(Digitally signed by: Ana \\(A\\) \\\\ 100%)", "(Reason: Final review", "(Location: Lisboa)",
        "(Date: D:2026/03/01 T:12:34:56)"}},
      {"values only", {sfaoShowName, sfaoShowReason, sfaoShowLocation, sfaoShowDate},
       {"(Ana \\(A\\) \\\\ 100%)", "(Final review", "(Lisboa)", "(D:2026/03/01 T:12:34:56)"}},
      {"name and date", {sfaoShowName, sfaoShowDate, sfaoShowLabels},
       {"(Digitally signed by: Ana", "(Date: D:2026/03/01"}},
      // Greek goes in a composite font, the Latin label in the field font's simple one.
      {"Greek signer", {sfaoShowName, sfaoShowLabels}, {"/F0 9.0000 Tf (Digitally signed by: ) Tj", "/F1 9.0000 Tf <"},
       kGreekName, kGreekName},
      // Without an author the certificate's subject names the signer.
      {"no author", {sfaoShowName, sfaoShowLabels}, {"(Digitally signed by: Writer Test Signer 2048) Tj"}, "",
       "Digitally signed by: Writer Test Signer 2048"},
      {"no author, value only", {sfaoShowName, sfaoShowDate}, {"(Writer Test Signer 2048) Tj", "(D:2026/03/01"}, ""},
  };
  const bool render = HaveTool("pdftoppm");
  for (const TAppearanceCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    const fs::path file = dir.Path() / "signed.pdf";
    TSigningEngine engine(file, "rsa2048.pfx", u"secret");
    // The checks below search the page's operators as plain text, which compression would hide.
    engine.GetCompression().SetEnabled(false);
    TkwSignature& signer = engine.GetDigitalSignature().GetSignatureProperties();
    signer.SetAuthor(UTF8ToUnicode(c.Author));
    signer.SetReason(UTF8ToUnicode(reason));
    signer.SetLocation(u"Lisboa");
    signer.SetSigFieldAppearenceOptions(c.Options);
    engine.GetDigitalSignature().GetFieldProperties().GetFont().SetSize(9);
    ASSERT_NO_THROW(engine.Write(1));

    const TWrittenPDF pdf(ReadAll(file));
    ASSERT_TRUE(pdf.GetProblems().empty());
    const int widget = WidgetObject(pdf);
    ASSERT_GT(widget, 0);
    const std::string widgetText = pdf.Object(widget);
    EXPECT_NE(widgetText.find("/T <"), std::string::npos);
    const std::vector<int> appearance = pdf.References(widget, "/N");
    ASSERT_EQ(appearance.size(), 1u);
    const std::string form = pdf.Object(appearance[0]);
    EXPECT_NE(form.find("/BBox [ 0 0 200.0000 60.0000 ]"), std::string::npos) << form;
    const std::string content = pdf.StreamData(appearance[0]);
    const pdftest::TContentReport report = pdftest::CheckContentStream(content);
    EXPECT_TRUE(report.Problems.empty()) << content;
    EXPECT_EQ(content.find("0 0 200.0000 60.0000 re f"), content.find("0 0 2")) << content;
    std::size_t at = 0;
    for (const std::string& shown : c.Shown) {
      const std::size_t next = content.find(shown, at);
      EXPECT_NE(next, std::string::npos) << shown << "\n" << content;
      // The next search starts at this hit, so a line that comes too early in the content is not
      // found. After a miss the position stays, and the remaining lines are still checked.
      if (next != std::string::npos) at = next;
    }
    // Every shown string fits the box at 9 points (Helvetica averages under 0.6 em per character).
    for (std::size_t open = content.find('('); open != std::string::npos; open = content.find('(', open + 1)) {
      const std::size_t close = content.find(") Tj", open);
      if (close == std::string::npos) break;
      // At 9 * 0.6 = 5.4 points per character and a limit of 200 + 54 = 254, the distance may be
      // 47 at most. The reason has 67 characters, which would give about 367 unbroken, so it
      // passes only when it has been wrapped.
      EXPECT_LT((close - open) * 9 * 0.6, 200 + 9 * 6) << content.substr(open, close - open);
      // Continuing from the end of the string steps over the escaped parentheses inside it, which
      // would otherwise be taken for new strings.
      open = close;
    }

    if (render) {
      int status = 0;
      // At 72 dots per inch a pixel is a point, so pixel positions can be compared with /Rect
      // without scaling. With -singlefile the name gets no page number, only the extension.
      RunTool("pdftoppm -r 72 -singlefile " + Quoted(file) + " " + Quoted(dir.Path() / "page"), status);
      const std::string ppm = ReadAll(dir.Path() / "page.ppm");
      ASSERT_EQ(ppm.compare(0, 2, "P6"), 0);
      std::size_t pos = 2;
      const int width = pdftest::ParseInt(ppm, pos);
      const int height = pdftest::ParseInt(ppm, pos);
      // The third number of the header is the largest colour value and is only read past; a single
      // whitespace byte then separates it from the pixels, hence the + 1 below.
      pdftest::ParseInt(ppm, pos);
      const std::size_t data = pos + 1;
      ASSERT_GT(width, 0);
      ASSERT_GT(height, 0);
      // The field lies at 50..250 by 60..120 points of the content area, which starts at the page's margins;
      // find it from the widget's rectangle instead.
      std::size_t rect = widgetText.find("/Rect [ ");
      ASSERT_NE(rect, std::string::npos);
      std::vector<double> r;
      std::istringstream in(widgetText.substr(rect + 8));
      for (double v; r.size() < 4 && in >> v;) r.push_back(v);
      ASSERT_EQ(r.size(), 4u);
      int yellow = 0, dark = 0, outsideYellow = 0;
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          const std::size_t p = data + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3;
          const auto red = static_cast<unsigned char>(ppm[p]), green = static_cast<unsigned char>(ppm[p + 1]),
                     blue = static_cast<unsigned char>(ppm[p + 2]);
          // Compares the pixel's centre, with y turned round, as image rows run downwards and PDF
          // coordinates upwards: on a page 792 points high the centre of row 0 lies at 791.5.
          const bool inside = x + 0.5 > r[0] && x + 0.5 < r[2] && height - y - 0.5 > r[1] && height - y - 0.5 < r[3];
          // The colour 0x00FFFF has red in its lowest byte, so it is red 255, green 255 and blue
          // 0; the thresholds leave room for smoothed edges.
          const bool isYellow = red > 200 && green > 200 && blue < 80;
          if (inside && isYellow) ++yellow;
          if (inside && red < 100 && green < 100 && blue < 100) ++dark;
          if (!inside && isYellow) ++outsideYellow;
        }
      }
      // Half of the field's 12000 pixels must be background; the text and its smoothed edges may
      // take the rest.
      EXPECT_GT(yellow, 200 * 60 / 2);
      EXPECT_GT(dark, 20);
      EXPECT_EQ(outsideYellow, 0);
    }
    if (c.Extracted && HaveTool("pdftotext")) {
      int status = 0;
      const std::string text = RunTool("pdftotext " + Quoted(file) + " -", status);
      EXPECT_NE(text.find(c.Extracted), std::string::npos) << text;
    }
  }
}

// The field's bounds are in the measurement unit, from the content area's corner; an empty or inverted
// extent becomes one unit.
TEST(TkwExPDFEngineSigning, FieldBoundsFollowTheMeasurementUnit) {
  struct TCase {
    const char* Name;
    TkwUnitType Unit;
    double Left, Top, Right, Bottom;
    double X, Y, Width, Height;  // points, from the content area's top left corner
  };
  // A pixel is 1/96 inch, or 0.75 points: 50 pixels give 37.5 and a width of 200 gives 150. In
  // inches the width is (3 - 1) * 72 = 144. In the last row right and bottom lie before left and
  // top, so both extents become 1.
  const TCase cases[] = {
      {"points", TkwUnitType::muPoints, 50, 60, 250, 120, 50, 60, 200, 60},
      {"pixels", TkwUnitType::muPixels, 50, 60, 250, 120, 37.5, 45, 150, 45},
      {"inches", TkwUnitType::muInches, 1, 1, 3, 1.5, 72, 72, 144, 36},
      {"inverted", TkwUnitType::muPoints, 100, 60, 90, 50, 100, 60, 1, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    const fs::path file = dir.Path() / "signed.pdf";
    TSigningEngine engine(file, "rsa2048.pfx", u"secret");
    // The margins are set while the engine still measures in points, before the case's unit is
    // chosen, and are expected as 36 and 72 points in every case. They differ so that mixing up
    // the two axes would show.
    engine.GetPage().SetLeftMargin(36);
    engine.GetPage().SetTopMargin(72);
    engine.SetMeasurementUnit(c.Unit);
    TkwSigFieldBounds& bounds = engine.GetDigitalSignature().GetFieldProperties().GetFieldBounds();
    bounds.SetLLeft(c.Left);
    bounds.SetLTop(c.Top);
    bounds.SetLRight(c.Right);
    bounds.SetLBotom(c.Bottom);
    ASSERT_NO_THROW(engine.Write(1));
    const TWrittenPDF pdf(ReadAll(file));
    const int widget = WidgetObject(pdf);
    ASSERT_GT(widget, 0);
    const std::string page = pdf.Object(pdf.Pages().at(0));
    std::istringstream box(page.substr(page.find("/MediaBox [") + 11));
    double x0 = 0, y0 = 0, pageWidth = 0, pageHeight = 0;
    box >> x0 >> y0 >> pageWidth >> pageHeight;
    const std::string text = pdf.Object(widget);
    std::istringstream rect(text.substr(text.find("/Rect [ ") + 8));
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    rect >> x1 >> y1 >> x2 >> y2;
    EXPECT_NEAR(x1, 36 + c.X, 0.01);
    // The upper edge is y2, since PDF measures from the bottom of the page while the bounds run
    // down from the top. For the first case on a page 792 points high it is 792 - 72 - 60 = 660.
    EXPECT_NEAR(y2, pageHeight - 72 - c.Y, 0.01);
    EXPECT_NEAR(x2 - x1, c.Width, 0.01);
    EXPECT_NEAR(y2 - y1, c.Height, 0.01);
  }
}

TEST(TkwExPDFEngineSigning, AppearanceLinesAndDates) {
  TkwSignature signer;
  signer.SetAuthor(u"A");
  signer.SetReason(u"R");
  signer.SetLocation(u"L");
  const DateTimeParts now{2026, 5, 6, 7, 8, 9, 0};
  // A new signer shows all four lines with their labels until its options are changed.
  EXPECT_EQ(SignatureAppearanceLines(signer, u"D"),
            (std::vector<WideString>{u"Digitally signed by: A", u"Reason: R", u"Location: L", u"Date: D"}));
  // Without sfaoShowLabels the same four lines carry the bare values.
  signer.SetSigFieldAppearenceOptions({sfaoShowName, sfaoShowReason, sfaoShowLocation, sfaoShowDate});
  EXPECT_EQ(SignatureAppearanceLines(signer, u"D"), (std::vector<WideString>{u"A", u"R", u"L", u"D"}));
  // The author wins over the certificate's name, which stands in only for a missing author.
  EXPECT_EQ(SignatureAppearanceLines(signer, u"D", u"C"), (std::vector<WideString>{u"A", u"R", u"L", u"D"}));
  signer.SetAuthor(u"");
  EXPECT_EQ(SignatureAppearanceLines(signer, u"D", u"C"), (std::vector<WideString>{u"C", u"R", u"L", u"D"}));

  struct TDateCase {
    DateTimeParts Date;
    const char16_t* Appearance;
    const char* Dictionary;
  };
  // The same moment is written in two forms, one readable for the appearance and one compact for
  // the signature dictionary.
  const TDateCase dates[] = {
      {{2026, 3, 1, 12, 34, 56, 0}, u"D:2026/03/01 T:12:34:56", "D:20260301123456"},
      // Midnight takes the time of day of now.
      {{2026, 3, 1, 0, 0, 0, 0}, u"D:2026/03/01 T:07:08:09", "D:20260301070809"},
  };
  for (const TDateCase& d : dates) {
    EXPECT_EQ(SignatureAppearanceDate(EncodeDateTime(d.Date), now), d.Appearance);
    EXPECT_EQ(SignatureDictionaryDate(EncodeDateTime(d.Date), now), d.Dictionary);
  }
  // A date of 0 counts as not set and gives empty texts; the current time does not take its place.
  EXPECT_EQ(SignatureAppearanceDate(0, now), u"");
  EXPECT_EQ(SignatureDictionaryDate(0, now), "");
}

}  // namespace
}  // namespace kw::writer
