/*
 * Checks files attached to PDF output by running the engine for real and reading the result back.
 * Attachments are queued on the engine with AttachFile, finishing the document embeds those that
 * can be found, and the written file is then inspected in two ways: by the external tools
 * pdfdetach and qpdf, and by looking up objects and streams directly. The first test covers names,
 * bytes, order and encryption; the second covers how a path and name become a folder, and what
 * each PDF/A level permits. Both work in temporary folders.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "export/pdf/PDFContentCheck.h"
#include "export/pdf/PDFExtrasEngine.h"
#include "kwvConvUtils.h"
#include "kwvPDFEncryption.h"

namespace kw::writer {
namespace {

namespace fs = std::filesystem;
using pdftest::HaveTool;
using pdftest::RunTool;
using pdftest::TExtrasEngine;
using pdftest::TTempDir;
using pdftest::TWrittenPDF;

// Binary mode keeps CR LF pairs unchanged. A file that cannot be opened gives an empty string, not
// an error.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Quotes for the shell, so the path must not contain a single quote itself. Callers pass only
// paths in the temporary folder, never the attachment names under test.
std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// The keys of a name tree's /Names array, hex strings decoded.
std::vector<std::string> TreeKeys(const std::string& tree) {
  std::vector<std::string> keys;
  // The search starts at 2 to step over the dictionary's own opening "<<".
  for (std::size_t at = tree.find('<', 2); at != std::string::npos; at = tree.find('<', at + 1)) {
    const std::size_t end = tree.find('>', at);
    // An unclosed string or a nested dictionary ends the list; the keys read so far are returned.
    if (end == std::string::npos || tree.compare(at, 2, "<<") == 0) break;
    std::string key;
    // Takes two digits at a time: for "<556E>" the closing bracket is at 5, so i is 1 and 3 and
    // the key becomes "Un". An odd last digit is dropped.
    for (std::size_t i = at + 1; i + 1 < end; i += 2) key += char(std::stoi(tree.substr(i, 2), nullptr, 16));
    keys.push_back(key);
    at = end;
  }
  return keys;
}

// Twelve files, among them non-Latin names and names with PDF string syntax, plus one that does not exist:
// pdfdetach lists exactly the twelve and saves each with its bytes, in the clear and encrypted; the name
// tree's keys are in byte order.
TEST(TkwPDFAttachmentsTest, TwelveFilesDetached) {
  if (!HaveTool("pdfdetach") || !HaveTool("qpdf")) GTEST_SKIP() << "pdfdetach or qpdf not available";
  const std::string names[] = {"a.txt", "\xCE\x94\xCE\xBF\xCE\xBA\xCE\xB9\xCE\xBC\xCE\xAE.txt",
                               "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E file.bin", "paren (1).txt", "back\\slash).txt",
                               "empty.dat", "f7.xml", "f8.xml", "f9.xml", "f10.xml", "f11.xml", "f12.xml"};
  for (const bool encrypted : {false, true}) {
    SCOPED_TRACE(encrypted);
    // A new folder for each pass, so files saved by the clear pass cannot satisfy the encrypted
    // one.
    TTempDir dir;
    const fs::path source = dir.Path() / "source";
    const fs::path saved = dir.Path() / "saved";
    fs::create_directories(source / "sub");
    fs::create_directories(saved);
    TExtrasEngine engine;
    engine.GetEncryption().SetEnabled(encrypted);
    engine.GetEncryption().SetLevel(TkwPDFEncryptionLevel::e128bit);
    engine.GetEncryption().SetOwnerPassword("owner");
    engine.GetEncryption().SetUserPassword("");
    for (std::size_t i = 0; i < std::size(names); ++i) {
      std::string content = i == 5 ? "" : "content of " + names[i] + std::string(i * 300, char('a' + i));
      // The count is needed because the literal starts with a NUL, which would otherwise end it at
      // once.
      content += std::string("\0\xFF\r\n", 4);
      // Odd indexes go to the subfolder. Together with the three path forms chosen by i % 3, the
      // twelve files cover each pairing of folder and form twice.
      const fs::path folder = i % 2 ? source / "sub" : source;
      std::ofstream(folder / names[i], std::ios::binary).write(content.data(), std::streamsize(content.size()));
      // Either the folder alone, with or without its slash, or the file's whole path.
      if (i % 3 == 0) engine.AttachFile((folder / names[i]).string(), names[i]);
      else engine.AttachFile(folder.string() + (i % 3 == 1 ? "/" : ""), names[i]);
      // Queued between f7.xml and f8.xml to show that a file not found uses up no key number:
      // f8.xml is still expected under "Untitled Object8".
      if (i == 6) engine.AttachFile(source.string(), "missing.txt");
    }
    engine.BeginDoc();
    const fs::path file = dir.Path() / "a.pdf";
    const TWrittenPDF pdf(engine.FinishTo(file));
    // Finishing the document empties the queue.
    EXPECT_TRUE(engine.GetAttachments().empty());

    int status = 0;
    const std::string list = RunTool("pdfdetach -list " + Quoted(file), status);
    EXPECT_EQ(status, 0) << list;
    // Readers list the files in the order of the tree's keys "Untitled Object1", "...10", "...11", "...12", "...2".
    std::vector<std::pair<std::string, std::string>> byKey;
    for (std::size_t i = 0; i < std::size(names); ++i) byKey.emplace_back("Untitled Object" + std::to_string(i + 1), names[i]);
    std::sort(byKey.begin(), byKey.end());
    std::string expected = "12 embedded files\n";
    for (std::size_t i = 0; i < byKey.size(); ++i) expected += std::to_string(i + 1) + ": " + byKey[i].second + "\n";
    EXPECT_EQ(list, expected);
    // pdfdetach saves into the current directory, hence the cd; the PDF's path must therefore be
    // absolute.
    const std::string save = RunTool("cd " + Quoted(saved) + " && pdfdetach -saveall " + Quoted(file), status);
    EXPECT_EQ(status, 0) << save;
    for (std::size_t i = 0; i < std::size(names); ++i) {
      const fs::path folder = i % 2 ? source / "sub" : source;
      // Each source holds at least the four trailing bytes, so a file that was not saved reads as
      // empty and fails here.
      EXPECT_EQ(ReadAll(saved / names[i]), ReadAll(folder / names[i])) << names[i];
    }
    const std::string check = RunTool("qpdf --check " + Quoted(file), status);
    EXPECT_EQ(status, 0) << check;
    // Keys are strings, which PDF encryption covers, so the tree is read only in the clear pass.
    if (encrypted) continue;
    const std::vector<int> namesDict = pdf.References(1, "/Names");
    ASSERT_EQ(namesDict.size(), 1u);
    const std::vector<int> tree = pdf.References(namesDict[0], "<</EmbeddedFiles");
    ASSERT_EQ(tree.size(), 1u);
    const std::vector<std::string> keys = TreeKeys(pdf.Object(tree[0]));
    ASSERT_EQ(keys.size(), 12u);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    // Sorted, the keys begin 1, 10, 11, 12; numeric order would put 4 here.
    EXPECT_EQ(keys[3], "Untitled Object12");
  }
}

// Where AttachFile finds the folder, what it ignores, and the PDF/A rules: PDF/A-1 and -2 refuse attached
// files, PDF/A-3 lists every /Filespec dictionary in the catalog's /AF.
TEST(TkwPDFAttachmentsTest, AttachFileRules) {
  struct TCase {
    const char* path;
    const char* name;
    const char* folder;  // nullptr: ignored
  };
  // The name is cut from the end of the path whatever its case, but only as a whole component:
  // "/docs/ba.xml" ends in "a.xml" and still counts as a folder.
  const TCase cases[] = {{"/docs/a.xml", "a.xml", "/docs/"},  {"/docs/A.XML", "a.xml", "/docs/"},
                         {"/docs/ba.xml", "a.xml", "/docs/ba.xml"}, {"/docs", "a.xml", "/docs"},
                         {"", "a.xml", nullptr},                 {"/docs", "", nullptr}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.name);
    TExtrasEngine engine;
    engine.AttachFile(c.path, c.name);
    if (!c.folder) {
      EXPECT_TRUE(engine.GetAttachments().empty());
      continue;
    }
    ASSERT_EQ(engine.GetAttachments().size(), 1u);
    EXPECT_EQ(engine.GetAttachments()[0].first, c.name);
    EXPECT_EQ(engine.GetAttachments()[0].second, c.folder);
  }

  TTempDir dir;
  // The temporary stream closes at the end of the statement, so the contents are on disk before an
  // engine reads them.
  std::ofstream(dir.Path() / "x.xml") << "<x/>";
  std::ofstream(dir.Path() / "y.bin") << "y";
  for (const TkwPDFSubVersion version : {TkwPDFSubVersion::sPDFA_VER1B, TkwPDFSubVersion::sPDFA_VER2B}) {
    TExtrasEngine engine(version);
    engine.BeginDoc();
    EXPECT_THROW(engine.AttachFile(dir.Path().string(), "x.xml"), ExPDFANotAllowed);
    EXPECT_TRUE(engine.GetAttachments().empty());
    // The refusal must leave the engine usable: the document still finishes, with no trace of the
    // file.
    const TWrittenPDF pdf(engine.Finish());
    EXPECT_EQ(pdf.GetBytes().find("/EmbeddedFile"), std::string::npos);
    EXPECT_EQ(pdf.Object(1).find("/Names"), std::string::npos);
  }
  // At PDF/A-3 the invoice description joins the metadata only when the invoice file was embedded.
  for (const bool invoice : {true, false}) {
    SCOPED_TRACE(invoice);
    // The true pass runs first and its file stays in the folder, so in the false pass the invoice
    // exists on disk but is never successfully attached.
    if (invoice) std::ofstream(dir.Path() / "ZUGFeRD-invoice.xml") << "<invoice/>";
    TExtrasEngine engine(TkwPDFSubVersion::sPDFA_VER3B);
    engine.BeginDoc();
    engine.AttachFile(dir.Path().string(), "x.xml");
    engine.AttachFile(dir.Path().string(), "gone.xml");
    engine.AttachFile(dir.Path().string(), "y.bin");
    // There is no folder "x", so this request finds nothing. In the false pass it is the only one
    // naming the invoice, which shows that asking for it is not enough to change the metadata.
    engine.AttachFile(dir.Path().string() + "/x", "ZUGFeRD-invoice.xml");
    // An empty name is ignored, leaving x.xml and y.bin as the two files of the false pass.
    engine.AttachFile(dir.Path().string(), invoice ? "ZUGFeRD-invoice.xml" : "");
    const TWrittenPDF pdf(engine.Finish());
    const std::vector<int> files = pdf.References(1, "/AF");
    ASSERT_EQ(files.size(), invoice ? 3u : 2u);
    for (const int spec : files) {
      EXPECT_NE(pdf.Object(spec).find("/Type/Filespec"), std::string::npos);
      const std::vector<int> stream = pdf.References(spec, "/EF<</F");
      ASSERT_EQ(stream.size(), 1u);
      // "#2F" is how a PDF name writes a slash. The same type is expected for the XML files and
      // the binary one.
      EXPECT_NE(pdf.Object(stream[0]).find("/Subtype /application#2Foctet-stream"), std::string::npos);
    }
    // x.xml was attached first, so it must also come first in /AF.
    EXPECT_EQ(pdf.StreamData(pdf.References(files[0], "/EF<</F").at(0)), "<x/>");
    const std::string packet = pdf.StreamData(pdf.References(1, "/Metadata").at(0));
    // Compares presence with the flag, so a missing description fails the true pass and a stray
    // one the false pass.
    EXPECT_EQ(packet.find("<zf:DocumentFileName>ZUGFeRD-invoice.xml<") != std::string::npos, invoice);
  }
}

}  // namespace
}  // namespace kw::writer
