/*
 * Checks the wrapper that reads and edits a PDF file specification, which may be a dictionary or a
 * plain string. SpecDocument puts the specs into a small PDF, Spec fetches one from the loaded
 * document, and Written shows the stored string undecoded, so both value and spelling can be
 * compared. Edits go straight into the document's dictionary, which is why a second wrapper on it
 * sees them.
 */
#include "kwvPDFileSpec.h"

#include <gtest/gtest.h>

#include "NavigationTestUtil.h"
#include "kwvPDArray.h"
#include "kwvPDBaseDoc.h"
#include "kwvPDDictionary.h"
#include "kwvPDName.h"
#include "kwvPDString.h"
#include "kwvStream.h"

namespace kw::test {
namespace {

// Catalog 1 lists the file specs 4.. in /Specs, so they survive a save.
std::string SpecDocument(const std::vector<std::string>& specs) {
  std::vector<std::string> bodies = {"<< /Type /Pages /Kids [3 0 R] /Count 1 >>", Page(2)};
  std::string list = "/Specs [";
  for (std::size_t i = 0; i < specs.size(); ++i) {
    bodies.push_back(specs[i]);
    // Objects 1 to 3 are the catalog, the page tree and the page, so specs[0] is object 4; two
    // specs give "/Specs [4 0 R 5 0 R ]".
    list += std::to_string(i + 4) + " 0 R ";
  }
  return BuildTree(bodies, list + "]");
}

TkwPDBaseObject* Spec(TkwPDFDocumentHandler& doc, int index) {
  auto* specs = dynamic_cast<TkwPDArray*>(doc.GetBaseDoc()->GetDocRoot()->LookUp("Specs"));
  return specs != nullptr ? specs->Get(index) : nullptr;
}

// The entry as written: "(bytes)" or "<digits>".
std::string Written(TkwPDBaseObject* spec, std::string_view key) {
  // The static cast is unchecked, so spec must be a dictionary and not a plain string spec.
  const auto* text = dynamic_cast<const TkwPDString*>(static_cast<TkwPDDictionary*>(spec)->LookUp(key));
  if (text == nullptr) return "<none>";
  return text->IsHexString() ? "<" + text->GetValue() + ">" : "(" + text->GetValue() + ")";
}

TEST(TkwPDFileSpecTest, Reading) {
  struct TCase {
    std::string Body;
    const char* Name;
    const char* Description;
    TkwPDFileSystem FileSystem;
    bool Volatile;
  };
  using enum TkwPDFileSystem;
  // A row's position is also the index of its spec in /Specs. Values of the wrong type read as
  // defaults: /UF 7 and /Desc /Q3 give "", /V 1 gives false, and /url is not taken for /URL.
  const TCase cases[] = {
      {"<< /F (report.txt) /Desc (Q3) >>", "report.txt", "Q3", fsNone, false},
      {"(a.pdf)", "a.pdf", "", fsNone, false},
      // Hexadecimal strings are decoded before the text rule.
      {"<< /F <7265706F72742E747874> /Desc <FEFF04170430043C0435044204420430> >>", "report.txt",
       "\xD0\x97\xD0\xB0\xD0\xBC\xD0\xB5\xD1\x82\xD1\x82\xD0\xB0", fsNone, false},
      {"<FEFF0436002E007400780074>", "\xD0\xB6.txt", "", fsNone, false},
      // PDFDocEncoding 0x8D and 0x8E are the curly double quotes.
      {"<< /F (\x8Dq\x8E) >>", "\xE2\x80\x9Cq\xE2\x80\x9D", "", fsNone, false},
      // The Unicode name wins over the byte name.
      {"<< /F (otchet.txt) /UF <FEFF04300431> >>", "\xD0\xB0\xD0\xB1", "", fsNone, false},
      {"<< /UF 7 >> ", "", "", fsNone, false},
      {"<< /FS /URL /F (http://example.org/a.pdf) /V true >>", "http://example.org/a.pdf", "", fsURL, true},
      {"<< /FS /url /V 1 /Desc /Q3 >>", "", "", fsNone, false},
  };
  std::vector<std::string> bodies;
  for (const TCase& c : cases) bodies.push_back(c.Body);
  TModelDoc m(SpecDocument(bodies));
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
    const TCase& c = cases[i];
    SCOPED_TRACE(c.Body);
    TkwPDFileSpec spec(Spec(m.Doc, i));
    EXPECT_EQ(spec.GetFileName(), c.Name);
    EXPECT_EQ(spec.GetDescription(), c.Description);
    EXPECT_EQ(spec.GetFileSystem(), c.FileSystem);
    EXPECT_EQ(spec.GetIsVolatile(), c.Volatile);
    EXPECT_FALSE(spec.GetIsEmbedded());
    EXPECT_EQ(spec.GetEmbeddedFileStream(), nullptr);
  }
}

TEST(TkwPDFileSpecTest, EmbeddedFile) {
  // The specs become objects 4 to 7, so 5 0 R is the stream at index 1.
  TModelDoc m(SpecDocument({"<< /F (a.txt) /EF << /F 5 0 R >> >>", "<< /Length 5 >>\nstream\nhello\nendstream",
                            "<< /F (b.txt) /EF << /F (not a stream) >> >>", "<< /EF 5 0 R >>"}));
  TkwPDFileSpec spec(Spec(m.Doc, 0));
  EXPECT_TRUE(spec.GetIsEmbedded());
  EXPECT_EQ(ReadAll(spec.GetEmbeddedFileStream()), "hello");
  TkwPDFileSpec noStream(Spec(m.Doc, 2));
  // A dictionary under /EF is enough to count as embedded, even when its /F is no stream.
  EXPECT_TRUE(noStream.GetIsEmbedded());
  EXPECT_EQ(noStream.GetEmbeddedFileStream(), nullptr);
  // /EF that is not a dictionary.
  TkwPDFileSpec notDict(Spec(m.Doc, 3));
  EXPECT_FALSE(notDict.GetIsEmbedded());
  EXPECT_EQ(notDict.GetEmbeddedFileStream(), nullptr);
  // Setting keeps the values and writes nothing.
  spec.SetIsEmbedded(false);
  spec.SetEmbeddedFileStream(nullptr);
  EXPECT_TRUE(spec.GetIsEmbedded());
  EXPECT_EQ(ReadAll(spec.GetEmbeddedFileStream()), "hello");
}

TEST(TkwPDFileSpecTest, WritingFollowsTheTextRule) {
  const std::string cyrillic = "\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82.txt";  // Отчёт.txt
  TModelDoc m(SpecDocument({"<< >>", "<< /F (old.txt) /Desc (d) >>", "<< /F <6F6C64> /UF (old) /FS /URL >>"}));
  TkwPDFileSpec fresh(Spec(m.Doc, 0));
  fresh.SetFileName("ab");
  // An entry that was not there before is written in hexadecimal: "ab" becomes 6162.
  EXPECT_EQ(Written(Spec(m.Doc, 0), "F"), "<6162>");
  fresh.SetDescription(cyrillic);
  // Text outside PDFDocEncoding is written as UTF-16, high byte first, after the mark FEFF.
  EXPECT_EQ(Written(Spec(m.Doc, 0), "Desc"), "<FEFF041E0442044704510442002E007400780074>");
  EXPECT_EQ(Written(Spec(m.Doc, 0), "UF"), "<none>");

  TkwPDFileSpec literal(Spec(m.Doc, 1));
  literal.SetFileName(cyrillic);
  // A literal entry stays literal. The last part holds zero bytes, so its length of 8 is given; a
  // plain C string would end at the first one.
  EXPECT_EQ(Written(Spec(m.Doc, 1), "F"), "(\xFE\xFF\x04\x1E\x04\x42\x04\x47\x04\x51\x04\x42" + std::string("\0.\0t\0x\0t", 8) + ")");
  literal.SetDescription("caf\xC3\xA9");
  // U+00E9 has a single byte in PDFDocEncoding, E9, so UTF-16 is not needed.
  EXPECT_EQ(Written(Spec(m.Doc, 1), "Desc"), "(caf\xE9)");

  TkwPDFileSpec both(Spec(m.Doc, 2));
  // Reading prefers /UF to /F, and the reload below finds the new name, so this call must not
  // leave the old /UF in place.
  both.SetFileName(cyrillic);
  EXPECT_EQ(Written(Spec(m.Doc, 2), "F"), "<FEFF041E0442044704510442002E007400780074>");
  both.SetFileSystem(TkwPDFileSystem::fsNone);
  both.SetIsVolatile(true);
  EXPECT_EQ(both.GetFileSystem(), TkwPDFileSystem::fsNone);

  TModelDoc reloaded(SaveToBytes(m.Doc));
  const struct {
    int Index;
    std::string Name, Description;
  } expected[] = {{0, "ab", cyrillic}, {1, cyrillic, "caf\xC3\xA9"}, {2, cyrillic, ""}};
  for (const auto& e : expected) {
    SCOPED_TRACE(e.Index);
    TkwPDFileSpec spec(Spec(reloaded.Doc, e.Index));
    EXPECT_EQ(spec.GetFileName(), e.Name);
    EXPECT_EQ(spec.GetDescription(), e.Description);
  }
  TkwPDFileSpec reread(Spec(reloaded.Doc, 2));
  // fsNone is stored by leaving /FS out, not as a value.
  EXPECT_EQ(static_cast<TkwPDDictionary*>(Spec(reloaded.Doc, 2))->LookUp("FS"), nullptr);
  EXPECT_TRUE(reread.GetIsVolatile());
  reread.SetFileSystem(TkwPDFileSystem::fsURL);
  TkwPDFileSpec again(Spec(reloaded.Doc, 2));
  EXPECT_EQ(again.GetFileSystem(), TkwPDFileSystem::fsURL);
  reread.SetIsVolatile(false);
  // The wrapper "again" was made before this change and still sees it, so the getter reads the
  // dictionary, not a copy taken at construction.
  EXPECT_FALSE(again.GetIsVolatile());
}

TEST(TkwPDFileSpecTest, WithoutObjectKeepsValues) {
  TkwPDFileSpec spec;
  EXPECT_EQ(spec.GetFileName(), "");
  // With no object behind it, the wrapper itself holds what is set.
  spec.SetFileName("x.pdf");
  spec.SetDescription("d");
  spec.SetIsVolatile(true);
  spec.SetFileSystem(TkwPDFileSystem::fsURL);
  EXPECT_EQ(spec.GetFileName(), "x.pdf");
  EXPECT_EQ(spec.GetDescription(), "d");
  EXPECT_TRUE(spec.GetIsVolatile());
  EXPECT_EQ(spec.GetFileSystem(), TkwPDFileSystem::fsURL);
  EXPECT_FALSE(spec.GetIsEmbedded());
  // A string file spec is never written.
  TkwPDString text("a.pdf", false);
  TkwPDFileSpec overString(&text);
  // The new name is dropped: neither the string nor the wrapper's own answer changes.
  overString.SetFileName("b.pdf");
  EXPECT_EQ(text.GetValue(), "a.pdf");
  EXPECT_EQ(overString.GetFileName(), "a.pdf");
}

}  // namespace
}  // namespace kw::test
