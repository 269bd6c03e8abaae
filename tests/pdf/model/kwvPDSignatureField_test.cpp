// Signature fields: the values of a signed field, the caption, and preparing a document for signing up to
// the saved file that the writer patched.
#include "kwvPDSignatureField.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "../../CorpusTestUtil.h"
#include "../writer/WriterTestUtil.h"
#include "ModelTestUtil.h"
#include "kwvPDBaseDoc.h"
#include "kwvPDCatalog.h"
#include "kwvPDDictionary.h"
#include "kwvPDName.h"
#include "kwvPDPage.h"

namespace kw::test {
namespace {

// Catalog 1 with /AcroForm 4 0 R, pages 2, page 3 showing the given widgets, AcroForm 4, then objects 5.. .
std::string SigDoc(const std::string& annots, const std::string& fields, std::vector<std::string> objects) {
  std::vector<std::string> bodies = {"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                     Page(2, "/MediaBox [0 0 600 800] /Annots [" + annots + "]"),
                                     "<< /Fields [" + fields + "] /SigFlags 3 >>"};
  bodies.insert(bodies.end(), objects.begin(), objects.end());
  return BuildTree(bodies, "/AcroForm 4 0 R");
}

const std::string kWidget = "/Subtype /Widget /P 3 0 R /Rect [10 10 190 60]";

// One signature field (5) on the page with the given extra entries and objects 6.. .
std::string OneSigField(const std::string& extra, std::vector<std::string> more = {}) {
  std::vector<std::string> objects = {"<< /FT /Sig /T (Signature1) " + kWidget + " " + extra + " >>"};
  objects.insert(objects.end(), more.begin(), more.end());
  return SigDoc("5 0 R", "5 0 R", objects);
}

// A signature field (6) below a plain parent node (5) whose /Kids also name the parent itself.
std::string NestedSigField() {
  return SigDoc("6 0 R", "5 0 R",
                {"<< /T (signers) /Kids [6 0 R 5 0 R] >>",
                 "<< /FT /Sig /T (first) /Parent 5 0 R " + kWidget + " >>"});
}

TkwPDSignatureField* SigField(TModelDoc& file, std::uint32_t number) {
  auto* dict = dynamic_cast<TkwPDDictionary*>(file.Doc.GetBaseDoc()->GetObject(number));
  return dynamic_cast<TkwPDSignatureField*>(file.Doc.GetCatalog()->GetAcroFormField(dict));
}

std::array<std::uint32_t, 4> Offsets(const TkwPDSignature& signature) {
  std::array<std::uint32_t, 4> o{};
  signature.GetByteOffset(o[0], o[1], o[2], o[3]);
  return o;
}

TEST(TkwPDSignatureFieldTest, SignatureValuesComeFromTheValueDictionary) {
  struct Case {
    const char* name;
    std::string extra;
    std::vector<std::string> more;
    const char* author;
    const char* reason;
    const char* handler;
    std::array<std::uint32_t, 4> offsets;
  };
  const std::vector<Case> cases = {
      {"signed", "/V 6 0 R", {"<< /Type /Sig /Name (Signer) /Reason (Approval) /ByteRange [0 100 200 300] >>"},
       "Signer", "Approval", "Adobe.PPKLite", {0, 100, 200, 300}},
      {"own handler, UTF-16 name", "/V << /Filter /Other.Handler /Name <FEFF039D03B1> /ByteRange [1 2] >>", {},
       "\u039D\u03B1", "", "Other.Handler", {0, 0, 0, 0}},
      {"no value", "", {}, "", "", "Adobe.PPKLite", {0, 0, 0, 0}},
      {"value not a dictionary", "/V (text)", {}, "", "", "Adobe.PPKLite", {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TModelDoc file(OneSigField(c.extra, c.more));
    TkwPDSignatureField* field = SigField(file, 5);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetFormFieldType(), TkwFormFieldType::ftSignature);
    const TkwPDSignature& signature = field->GetSignature();
    EXPECT_EQ(&signature, &field->GetSignature());
    EXPECT_EQ(signature.GetAuthor(), c.author);
    EXPECT_EQ(signature.GetReason(), c.reason);
    EXPECT_EQ(signature.GetHandler(), c.handler);
    EXPECT_EQ(Offsets(signature), c.offsets);
    EXPECT_EQ(signature.GetSubFilter(), TkwSigSubfilter::sfPkcs7Sha1);
    EXPECT_EQ(signature.GetCertLevel(), TkwSigCertLevel::clFillFormFields);
    EXPECT_TRUE(signature.GetSigDispOptions().Contains(TkwSigDisplayOption::sdoLocation));
    EXPECT_FALSE(signature.Validate());
  }
}

TEST(TkwPDSignatureFieldTest, NormalCaptionReadsAndWritesTheAppearanceCharacteristics) {
  TModelDoc file(OneSigField("/MK << /CA (Sign here) >>"));
  TkwPDSignatureField* field = SigField(file, 5);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->GetNormalCaption(), "Sign here");

  TModelDoc bare(OneSigField(""));
  TkwPDSignatureField* other = SigField(bare, 5);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->GetNormalCaption(), "");
  other->SetNormalCaption("Υπογραφή");
  const auto* mk = dynamic_cast<TkwPDDictionary*>(other->GetDictionary()->LookUp("MK"));
  ASSERT_NE(mk, nullptr);
  EXPECT_EQ(other->GetNormalCaption(), "Υπογραφή");

  TkwPDSignatureField unbound;
  unbound.SetNormalCaption("kept");
  EXPECT_EQ(unbound.GetNormalCaption(), "kept");
  EXPECT_NE(dynamic_cast<TkwPDSignatureField*>(unbound.Clone().get()), nullptr);
}

TEST(TkwPDSignatureFieldTest, FillLeavesAPlaceholderAndPutsTheStoreIntoSigningMode) {
  TModelDoc file(OneSigField("/V 6 0 R", {"<< /Type /Sig /Name (Old) >>"}));
  TkwPDSignatureField* field = SigField(file, 5);
  ASSERT_NE(field, nullptr);
  TkwPDBaseDoc& store = *file.Doc.GetBaseDoc();
  for (const char* reason : {"first", "second"}) {
    SCOPED_TRACE(reason);
    field->Fill("C:/certs/αβ.pfx", "secret", reason, "Athens", "me@example.org");
    auto* value = dynamic_cast<TkwPDDictionary*>(field->GetDictionary()->LookUp("V"));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->GetObjNumber(), file.Doc.GetLastObjectNumber());
    ASSERT_EQ(value->GetLength(), 1);
    const auto* blanks = dynamic_cast<const TkwPDName*>(value->LookUp("Velmora"));
    ASSERT_NE(blanks, nullptr);
    EXPECT_EQ(blanks->GetValue(), std::string(3500, ' '));
    EXPECT_TRUE(store.GetSignDoc());
    const TkwSignature& handed = store.GetSignature();
    EXPECT_EQ(handed.GetReason(), reason);
    EXPECT_EQ(handed.GetAuthor(), "Old");
    EXPECT_EQ(handed.GetLocation(), "Athens");
    EXPECT_EQ(handed.GetContactInfo(), "me@example.org");
    EXPECT_EQ(handed.GetFilter(), "Adobe.PPKLite");
    EXPECT_EQ(handed.GetPFXFileName(), "C:/certs/αβ.pfx");
    EXPECT_EQ(handed.GetPFXPassWord(), "secret");
    EXPECT_EQ(handed.GetSubfilter(), "");
    EXPECT_EQ(handed.GetDateTime(), 0);
  }
}

// Fills the field, saves, and checks the saved file with qpdf and pdfsig; answers the saved bytes.
std::string FillAndSave(const std::string& input, std::uint32_t fieldNumber, const std::string& reason, int fills) {
  TModelDoc file(input);
  TkwPDSignatureField* field = SigField(file, fieldNumber);
  if (field == nullptr) return {};
  for (int i = 0; i < fills; ++i)
    field->Fill("cert.pfx", "pw", EncodeDateTime({2026, 5, 9, 12, 30, 0, 0}), reason, "Lab", "");
  return SaveToBytes(file.Doc);
}

TEST(TkwPDSignatureFieldTest, SavedFillIsASignatureDictionaryForTopLevelAndNestedFields) {
  struct Case {
    const char* name;
    std::string input;
    std::uint32_t field;
    int fills;
    const char* fieldName;
  };
  const std::vector<Case> cases = {
      {"top level", OneSigField(""), 5, 1, "Signature1"},
      {"top level, filled twice", OneSigField(""), 5, 2, "Signature1"},
      {"below a parent", NestedSigField(), 6, 1, "signers.first"},
  };
  const std::string reason = "Έγκριση εγγράφου";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = FillAndSave(c.input, c.field, reason, c.fills);
    ASSERT_FALSE(out.empty());
    std::smatch match;
    ASSERT_TRUE(std::regex_search(
        out, match,
        std::regex("<</Type /Sig /Filter /Adobe.PPKLite /SubFilter /[^\\n]*/M \\(D:20260509123000\\) "
                   "/Contents<([0-9A-F]*)> /ByteRange \\[0 ([0-9]+) ([0-9]+) ([0-9]+)\\]")));
    EXPECT_EQ(match[1].length(), 3000);
    const std::size_t l1 = std::stoul(match[2].str()), s2 = std::stoul(match[3].str());
    const std::size_t rest = std::stoul(match[4].str());
    EXPECT_EQ(out[l1], '<');
    EXPECT_EQ(s2 - l1, 3002u);
    EXPECT_EQ(s2 + rest, out.size());
    // Only the patched placeholder is in the file, none left by an earlier fill.
    EXPECT_EQ(out.find("/Velmora"), std::string::npos);

    // The saved signature reads back with its texts.
    TModelDoc saved(out);
    // Saving renumbered the objects: the page's only widget is the field.
    auto* field = dynamic_cast<TkwPDSignatureField*>(saved.Doc.GetPage(1)->GetFormField(1));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetSignature().GetReason(), reason);
    EXPECT_EQ(field->GetSignature().GetLocation(), "Lab");

    if (!HaveTool("qpdf") || !HaveTool("pdfsig")) continue;
    const std::string path = TempPath("signature-field.pdf");
    WriteBytes(path, out);
    std::string report;
    EXPECT_EQ(RunTool("qpdf --check '" + path + "'", &report), 0) << report;
    std::string json;
    RunTool("qpdf --json-output --json-key=qpdf '" + path + "'", &json);
    EXPECT_NE(json.find("\"/Reason\": \"u:" + reason + "\""), std::string::npos);
    // The signature is listed; it cannot verify before a signature value is written.
    RunTool("pdfsig '" + path + "'", &report);
    std::filesystem::remove(path);
    EXPECT_NE(report.find(std::string("Signature Field Name: ") + c.fieldName), std::string::npos) << report;
    EXPECT_NE(report.find("Signing Time: May 09 2026 12:30:00"), std::string::npos) << report;
  }
}

TEST(TkwPDSignatureFieldTest, SignedCorpusFileShowsItsSignature) {
  KW_SKIP_WITHOUT_CORPUS();
  const std::string bytes = ReadBytes(CorpusFile("pdf/signed_verified.pdf"));
  TModelDoc file(bytes);
  TkwPDSignatureField* field = SigField(file, 4);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->GetFieldName(), "Signature1");
  const TkwPDSignature& signature = field->GetSignature();
  EXPECT_EQ(signature.GetHandler(), "Adobe.PPKLite");
  EXPECT_EQ(signature.GetReason(), "Test signature for pdf.js Digital signature properties UI");
  EXPECT_EQ(Offsets(signature), (std::array<std::uint32_t, 4>{0, 644, 8836, 1416}));
}

}  // namespace
}  // namespace kw::test
