/*
 * Checks the document store: loading, object lookup, catalog, information dictionary, file ID,
 * save options, encryption settings, passwords and permissions. Small PDFs are built as text, with
 * object numbers following the order of the bodies, or read from the crypt fixtures; they are then
 * loaded through TMemoryDoc or by file name and queried through the store. Load has to come before
 * the queries, yet a load that ends in ExInvalidPassword still leaves the encryption settings
 * readable and the store ready for another password. Because the store caches objects, several
 * checks compare pointers and not just values.
 */
#include "kwvPDBaseDoc.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "StoreTestUtil.h"
#include "kwvPDArray.h"
#include "kwvPDBaseExceptions.h"
#include "kwvPDCollection.h"
#include "kwvPDDictionary.h"
#include "kwvPDIndirectRef.h"
#include "kwvPDInteger.h"
#include "kwvPDReader.h"
#include "kwvPDString.h"
#include "kwvPDXRef.h"

namespace kw::test {
namespace {

using enum TkwUserPermissionsType;
using enum TkwPDFEncryptionLevel;

// Position gives the object number: the catalog is object 1, the page tree 2, the page 3 and the
// information dictionary 4. The references inside the bodies and the numbers expected by the tests
// rely on this order, so a new body belongs at the end, where WithEncrypt puts its object 5.
const std::vector<std::string> kPlainBodies = {
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
    "<< /Title (Plain) >>",
};

// The argument replaces the default /Info entry, it does not add to it. PlainPdf("") therefore
// gives a file whose object 4 exists but is not named by the trailer.
std::string PlainPdf(std::string_view trailerExtra = "/Info 4 0 R") {
  return BuildPdf(kPlainBodies, "/Root 1 0 R " + std::string(trailerExtra));
}

std::string CryptFixture(std::string_view name) {
  return ReadBytes(std::string(KW_TEST_DATA_DIR) + "/pdf/crypt/" + std::string(name));
}

TEST(TkwPDBaseDocTest, LoadsCatalogInfoAndCachesObjects) {
  const std::string bytes = PlainPdf();
  TMemoryDoc m(bytes);
  m.Load();
  EXPECT_FALSE(m.Doc.GetIsEncrypted());
  EXPECT_EQ(m.Doc.GetEncrypt(), nullptr);
  TkwPDDictionary* root = m.Doc.GetDocRoot();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetObjNumber(), 1u);
  // Equal pointers show that GetDocRoot hands out the cached object 1 and not a second copy. The
  // same holds for two fetches of object 3, while number 0 and a number past the table answer null
  // without throwing.
  EXPECT_EQ(root, m.Doc.GetObject(1));
  EXPECT_EQ(m.Doc.GetObject(3), m.Doc.GetObject(3));
  EXPECT_EQ(m.Doc.GetObject(99), nullptr);
  EXPECT_EQ(m.Doc.GetObject(0), nullptr);
  TkwPDDictionary* info = m.Doc.GetDocInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info, m.Doc.GetObject(4));
  EXPECT_EQ(static_cast<TkwPDString*>(info->LookUp("Title"))->GetValue(), "Plain");
  EXPECT_EQ(m.Doc.GetLinearized(), nullptr);
  // With no encryption there is nothing to restrict, so even an empty request is answered with the
  // full set.
  EXPECT_EQ(m.Doc.GetPermissions({}), kAllUserPermissions);
}

// Objects fetched before the catalog is asked for stay what they are: neither a page nor a dictionary
// without /Pages may stand in for the catalog or the Encrypt dictionary.
TEST(TkwPDBaseDocTest, EarlyFetchesDoNotReplaceCatalogOrEncrypt) {
  const std::string bytes = PlainPdf();
  TMemoryDoc m(bytes);
  m.Load();
  // The order matters here: objects 3, 2 and 4 are fetched before anything asks for the catalog or
  // the Encrypt dictionary. The later pointer comparisons then prove that looking those two up
  // neither replaced nor reloaded the early objects.
  TkwPDBaseObject* page = m.Doc.GetObject(3);
  TkwPDBaseObject* pages = m.Doc.GetObject(2);
  TkwPDBaseObject* info = m.Doc.GetObject(4);
  EXPECT_EQ(m.Doc.GetEncrypt(), nullptr);
  EXPECT_FALSE(m.Doc.GetIsEncrypted());
  EXPECT_EQ(m.Doc.GetDocRoot()->GetObjNumber(), 1u);
  EXPECT_EQ(m.Doc.GetObject(3), page);
  EXPECT_EQ(m.Doc.GetObject(2), pages);
  EXPECT_EQ(m.Doc.GetDocInfo(), info);
}

TEST(TkwPDBaseDocTest, CatalogErrors) {
  // BadRoot and NoPages are raised by GetDocRoot, not by Load, which succeeds for each case.
  // FoundByScan is checked on the trailer, whose /Root must name object 1 after the rebuild. The
  // third case also points to a missing object 7, but its file holds no catalog to find, so the
  // scan cannot help and the result is BadRoot.
  enum class TExpect { BadRoot, NoPages, FoundByScan };
  struct TCase {
    std::vector<std::string> Bodies;
    std::string_view Trailer;
    TExpect Expect;
  };
  // A trailer that names no catalog the table holds has the table rebuilt from the file, where the catalog is
  // found, as other readers do.
  const TCase cases[] = {
      {{"<< /Type /Catalog /Pages 2 0 R >>"}, "", TExpect::FoundByScan},
      {{"<< /Type /Catalog /Pages 2 0 R >>"}, "/Root 7 0 R", TExpect::FoundByScan},
      {{"<< /Type /Pages /Kids [] /Count 0 >>"}, "/Root 7 0 R", TExpect::BadRoot},
      {{"[1 2 3]"}, "/Root 1 0 R", TExpect::BadRoot},
      {{"<< /Type /Catalog >>"}, "/Root 1 0 R", TExpect::NoPages},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Trailer);
    const std::string bytes = BuildPdf(c.Bodies, c.Trailer);
    TMemoryDoc m(bytes);
    m.Load();
    switch (c.Expect) {
      case TExpect::BadRoot: EXPECT_THROW(m.Doc.GetDocRoot(), kiln::ExBadRootObj); break;
      case TExpect::NoPages: EXPECT_THROW(m.Doc.GetDocRoot(), kiln::ExNoPageTreeObj); break;
      case TExpect::FoundByScan: {
        TkwPDBaseObject* root = m.Doc.GetTrailer()->LookupRefObj("Root");
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->GetObjNumber(), 1u);
        break;
      }
    }
  }
}

TEST(TkwPDBaseDocTest, MissingInfoIsCreatedAboveLastObject) {
  // The file ends at object 4, so the dictionary that GetDocInfo creates must become object 5 and
  // raise the last object number to 5. It must also be reachable in the usual ways: through an
  // indirect reference in the trailer, through GetObject(5), and through a second GetDocInfo call
  // that returns the same pointer and creates nothing more.
  const std::string bytes = PlainPdf("");
  TMemoryDoc m(bytes);
  m.Load();
  TkwPDDictionary* info = m.Doc.GetDocInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->GetObjNumber(), 5u);
  EXPECT_EQ(m.Doc.GetReader()->GetXRef()->GetLastObjectNumber(), 5u);
  EXPECT_EQ(static_cast<TkwPDString*>(info->LookUp("Producer"))->GetValue(), "Velmora PDFKiln v 4.0");
  const TkwPDBaseObject* ref = m.Doc.GetTrailer()->LookupRefObj("Info");
  ASSERT_NE(ref, nullptr);
  ASSERT_TRUE(ref->IsIndirectRef());
  EXPECT_EQ(ref->GetObjNumber(), 5u);
  EXPECT_EQ(m.Doc.GetObject(5), info);
  EXPECT_EQ(m.Doc.GetDocInfo(), info);
}

TEST(TkwPDBaseDocTest, DocID) {
  {
    const std::string bytes = PlainPdf();
    TMemoryDoc m(bytes);
    m.Load();
    // The preset text shows that GetDocID leaves its output alone when the trailer has no /ID. A
    // caller that reuses variables keeps their former contents in that case.
    AnsiString instance = "keep", permanent = "keep";
    m.Doc.GetDocID(instance, permanent);
    EXPECT_EQ(instance, "keep");
    m.Doc.SetDocID("0102", "A0B0");
    // SetDocID has to create the array when there is none. Its entries are hex strings whose value
    // is the digits themselves, which is why "0102" comes back as four characters and not as two
    // bytes.
    auto* id = dynamic_cast<TkwPDArray*>(m.Doc.GetTrailer()->LookUp("ID"));
    ASSERT_NE(id, nullptr);
    ASSERT_EQ(id->GetLength(), 2);
    EXPECT_TRUE(static_cast<TkwPDString*>(id->Get(0))->IsHexString());
    m.Doc.GetDocID(instance, permanent);
    EXPECT_EQ(instance, "0102");
    EXPECT_EQ(permanent, "A0B0");
  }
  {
    // One hex and one literal string: the first is answered as its digits, the second as its text.
    // SetDocID then overwrites an existing pair, where the block above had it create one.
    const std::string bytes = PlainPdf("/ID [<AB12> (lit)]");
    TMemoryDoc m(bytes);
    m.Load();
    AnsiString instance, permanent;
    m.Doc.GetDocID(instance, permanent);
    EXPECT_EQ(instance, "AB12");
    EXPECT_EQ(permanent, "lit");
    m.Doc.SetDocID("01", "02");
    m.Doc.GetDocID(instance, permanent);
    EXPECT_EQ(instance, "01");
    EXPECT_EQ(permanent, "02");
  }
}

TEST(TkwPDBaseDocTest, TrailerDropsPrevForFullSave) {
  const std::string bytes = PlainPdf("/Prev 9");
  TMemoryDoc m(bytes);
  m.Load();
  TkwPDSaveOptions options = m.Doc.GetSaveOptions();
  EXPECT_EQ(options.Header, "%PDF-1.7\r\n");
  // The partial save is tried first because the full one removes /Prev from the trailer for good.
  // In the other order the entry would already be gone when the check for its presence runs.
  options.Full = false;
  m.Doc.SetSaveOptions(options);
  EXPECT_NE(m.Doc.GetTrailer()->LookupRefObj("Prev"), nullptr);
  options.Full = true;
  m.Doc.SetSaveOptions(options);
  EXPECT_EQ(m.Doc.GetTrailer()->LookupRefObj("Prev"), nullptr);
}

TEST(TkwPDBaseDocTest, LinearizationDictionary) {
  std::vector<std::string> bodies = kPlainBodies;
  // The linearization dictionary has to be the first object, which pushes the four plain bodies up
  // to numbers 2 to 5.
  bodies.insert(bodies.begin(), "<< /Linearized 1 /L 1000 /N 1 >>");
  // Raises the object number in every reference by one to match the shift, so "/Kids [3 0 R]"
  // becomes "/Kids [4 0 R]". Only the digit before " 0 R" is incremented, which works for numbers
  // up to 8; a 9 would turn into a colon. Adding 4 steps over the match just handled.
  for (std::string& body : bodies)
    for (std::size_t at = 0; (at = body.find(" 0 R", at)) != std::string::npos; at += 4) ++body[at - 1];
  const std::string bytes = BuildPdf(bodies, "/Root 2 0 R");
  TMemoryDoc m(bytes);
  m.Load();
  TkwPDDictionary* linearized = m.Doc.GetLinearized();
  ASSERT_NE(linearized, nullptr);
  EXPECT_NE(linearized->LookUp("Linearized"), nullptr);
  EXPECT_EQ(m.Doc.GetLinearized(), linearized);
  EXPECT_EQ(m.Doc.GetDocRoot()->GetObjNumber(), 2u);
}

// Builds a file whose Encrypt dictionary is encrypt and whose /O and /U match no password.
std::string WithEncrypt(std::string_view encrypt) {
  // The Encrypt dictionary becomes object 5, the number used in the trailer below. The first /ID
  // string is the one the settings report as the file ID.
  std::vector<std::string> bodies = kPlainBodies;
  bodies.emplace_back(encrypt);
  return BuildPdf(bodies, "/Root 1 0 R /Encrypt 5 0 R /ID [<00112233445566778899AABBCCDDEEFF> <00>]");
}

TEST(TkwPDBaseDocTest, EncryptDictionaryToSettings) {
  // 64 hex digits are 32 bytes, the size of /O and /U up to revision 4. The two use different
  // digits so that a mix-up of the entries would show in the owner password check.
  const std::string ou = " /O <" + std::string(64, 'A') + "> /U <" + std::string(64, 'B') + "> /P -4";
  struct TCase {
    std::string_view Entries;
    TkwPDFEncryptionLevel Level;
    TkwCryptAlgorithm Algorithm;
  };
  using enum TkwCryptAlgorithm;
  const TCase cases[] = {
      {"/V 4 /R 4 /Length 128 /CF << /StdCF << /CFM /AESV2 >> >>", elAES_128Bit, cryptAES},
      {"/V 4 /R 4 /Length 128 /CF << /StdCF << /CFM /V2 >> >>", elRC4_128Bit, cryptRC4},
      // /Length is optional with V 4; the crypt filter sets the key length.
      {"/V 4 /R 4 /CF << /StdCF << /CFM /AESV2 >> >>", elAES_128Bit, cryptAES},
      {"/V 4 /R 4 /CF << /StdCF << /CFM /V2 >> >>", elRC4_128Bit, cryptRC4},
      {"/V 1 /R 2 /Length 40", elRC4_40Bit, cryptRC4},
      {"/V 1 /R 2", elRC4_40Bit, cryptRC4},
      // Revision 2 keys are 40 bits whatever /Length claims.
      {"/V 2 /R 2 /Length 128", elRC4_40Bit, cryptRC4},
      {"/V 2 /R 3 /Length 128", elRC4_128Bit, cryptRC4},
      {"/Length 128", elRC4_128Bit, cryptRC4},
      {"", elRC4_40Bit, cryptRC4},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Entries);
    const std::string bytes = WithEncrypt("<< /Filter /Standard " + std::string(c.Entries) + ou + " >>");
    TMemoryDoc m(bytes);
    // The password check fails only after the Encrypt dictionary has been turned into settings, so
    // the expected exception does not stop the test from reading level, algorithm and permission.
    // The settings keep hex strings with their angle brackets, as the expected values below show.
    EXPECT_THROW(m.Load(), kiln::ExInvalidPassword);
    // The store stays loaded for another try.
    EXPECT_TRUE(m.Doc.GetIsEncrypted());
    const TkwEncryptionSettings* settings = m.Doc.GetEncryptionSettings();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->GetLevel(), c.Level);
    EXPECT_EQ(settings->GetAlgorithm(), c.Algorithm);
    EXPECT_EQ(settings->GetPermission(), -4);
    EXPECT_EQ(settings->GetOwnerPassword(), "<" + std::string(64, 'A') + ">");
    EXPECT_EQ(settings->GetFileID(), "<00112233445566778899AABBCCDDEEFF>");
    EXPECT_EQ(m.Doc.GetEncrypt()->GetObjNumber(), 5u);
    EXPECT_EQ(m.Doc.GetDocRoot()->GetObjNumber(), 1u);
  }
}

// The Encrypt dictionary's parts are fetched while the file is read: an indirect /CF must neither become
// the Encrypt dictionary nor be decrypted.
TEST(TkwPDBaseDocTest, IndirectCryptFilters) {
  // Object 5 refers to object 6 for its crypt filters. Level elAES_128Bit can only come out if
  // /CFM is read through that reference, and the /AuthEvent string gives object 6 something that
  // decryption would alter.
  std::vector<std::string> bodies = kPlainBodies;
  bodies.emplace_back("<< /Filter /Standard /V 4 /R 4 /CF 6 0 R /O <00> /U <00> /P -4 >>");
  bodies.emplace_back("<< /StdCF << /CFM /AESV2 /AuthEvent (DocOpen) >> >>");
  const std::string bytes = BuildPdf(bodies, "/Root 1 0 R /Encrypt 5 0 R /ID [<00> <00>]");
  TMemoryDoc m(bytes);
  EXPECT_THROW(m.Load(), kiln::ExInvalidPassword);
  EXPECT_EQ(m.Doc.GetEncryptionSettings()->GetLevel(), elAES_128Bit);
  EXPECT_EQ(m.Doc.GetEncrypt()->GetObjNumber(), 5u);
  EXPECT_EQ(m.Doc.GetDocRoot()->GetObjNumber(), 1u);
}

TEST(TkwPDBaseDocTest, Permissions) {
  // The four permissions that revision 2 knows. /P -4 has every bit set but the lowest two, so it
  // yields just these under revision 2 and the full set from revision 3 on. -3844 is 0xFFFFF0FC,
  // with bits 9 to 12 clear, which leaves the same four under revision 4; 2048 is bit 12 alone,
  // the high resolution print.
  const TkwUserPermissions basic = {AllowPrint, AllowModify, AllowCopy, AllowAnnotation};
  struct TCase {
    std::string_view Entries;
    TkwUserPermissions Asked;
    TkwUserPermissions Expected;
  };
  const TCase cases[] = {
      {"/V 1 /R 2 /Length 40 /P -4", {}, basic},
      {"/V 2 /R 3 /Length 128 /P -4", {}, kAllUserPermissions},
      // Bits 9 to 12 count for AES files too.
      {"/V 4 /R 4 /Length 128 /CF << /StdCF << /CFM /AESV2 >> >> /P -4", {}, kAllUserPermissions},
      {"/V 4 /R 4 /Length 128 /CF << /StdCF << /CFM /AESV2 >> >> /P -3844", {}, basic},
      {"/V 1 /R 2 /Length 40 /P 0", {AllowFormFill, AllowCopy}, {AllowCopy}},
      {"/V 4 /R 4 /CF << /StdCF << /CFM /AESV2 >> >> /P 0", {AllowFormFill}, {AllowFormFill}},
      {"/V 2 /R 3 /Length 128 /P 2048", {}, {AllowHighResPrint}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Entries);
    const std::string bytes =
        WithEncrypt("<< /Filter /Standard " + std::string(c.Entries) + " /O <00> /U <00> >>");
    TMemoryDoc m(bytes);
    EXPECT_THROW(m.Load(), kiln::ExInvalidPassword);
    // The argument is merged into the stored permissions, limited to what the revision knows: with
    // /P 0 and revision 2, form filling is dropped and copying stays. The call with an empty set
    // must come second, since with /P 0 its answer can only stem from the first call.
    EXPECT_EQ(m.Doc.GetPermissions(c.Asked), c.Expected);
    // Permissions only ever grow.
    EXPECT_EQ(m.Doc.GetPermissions({}), c.Expected);
  }
}

TEST(TkwPDBaseDocTest, PasswordsOfEncryptedFiles) {
  for (const std::string_view name : {"rc4_40.pdf", "rc4_128.pdf", "aes_128.pdf"}) {
    SCOPED_TRACE(name);
    const std::string bytes = CryptFixture(name);
    TMemoryDoc m(bytes);
    // One store goes through three loads in a row: wrong, user, owner. The failed try must not
    // leave its password behind, and the owner load must replace the user state. The decrypted
    // title proves that the key derived from either password is right, not merely accepted.
    EXPECT_THROW(m.Load("wrong"), kiln::ExInvalidPassword);
    EXPECT_TRUE(m.Doc.GetPassword().empty());
    // The same store takes the next try, as the document facade retries.
    m.Load("user");
    EXPECT_FALSE(m.Doc.GetIsOwner());
    EXPECT_EQ(m.Doc.GetPassword(), "user");
    ASSERT_NE(m.Doc.GetUserEncryptionSettings(), nullptr);
    EXPECT_EQ(static_cast<TkwPDString*>(m.Doc.GetDocInfo()->LookUp("Title"))->GetValue(), "Secret title");
    m.Load("owner");
    EXPECT_TRUE(m.Doc.GetIsOwner());
    EXPECT_EQ(static_cast<TkwPDString*>(m.Doc.GetDocInfo()->LookUp("Title"))->GetValue(), "Secret title");
    // The Encrypt dictionary itself is never decrypted.
    const auto* o = dynamic_cast<TkwPDString*>(m.Doc.GetEncrypt()->LookUp("O"));
    ASSERT_NE(o, nullptr);
    // /O is read as its hex digits, so adding the brackets gives the form held by the settings.
    // Had the dictionary been decrypted like other objects, the digits would differ.
    EXPECT_EQ("<" + o->GetValue() + ">", m.Doc.GetEncryptionSettings()->GetOwnerPassword());
  }
}

// A damaged encrypted file is rebuilt from a scan before its password is known; the objects of its object
// streams (the page tree and the document information of aes_128_objstm.pdf) are read once it is, decrypted.
// A wrong password leaves them unread, and the next try reads them.
TEST(TkwPDBaseDocTest, RebuiltEncryptedFilesReadTheirObjectStreamsWithThePassword) {
  std::string bytes = CryptFixture("aes_128_objstm.pdf");
  const std::size_t at = bytes.rfind("startxref\n");
  ASSERT_NE(at, std::string::npos);
  // The text "startxref" and its newline take 10 characters, so at + 10 is the first digit of the
  // offset and the next newline ends it. Offset 7 lies inside the file header, where no
  // cross-reference section can start, and that forces the rebuild.
  bytes.replace(at + 10, bytes.find('\n', at + 10) - (at + 10), "7");
  TMemoryDoc m(bytes);
  EXPECT_THROW(m.Load("wrong"), kiln::ExInvalidPassword);
  for (const char* password : {"user", "owner"}) {
    SCOPED_TRACE(password);
    m.Load(password);
    // The table is asked for again after each load instead of being kept from the previous round.
    // Object 4 must be listed as compressed, meaning it lives in an object stream, and fetching it
    // as a page shows that the stream was decrypted and read.
    TkwPDXRef* xRef = m.Doc.GetReader()->GetXRef();
    EXPECT_TRUE(xRef->GetDamaged());
    EXPECT_EQ(xRef->GetEntry(4)->GetEntryType(), TkwPDXRefEntrytype::xeCompressed);
    EXPECT_TRUE(xRef->Fetch(4)->IsDict("Page"));
    ASSERT_NE(m.Doc.GetDocInfo(), nullptr);
    EXPECT_EQ(static_cast<TkwPDString*>(m.Doc.GetDocInfo()->LookUp("Title"))->GetValue(), "Secret title");
  }
}

// No password opens them here: they raise their own error, never "Invalid password", so nobody asks again.
TEST(TkwPDBaseDocTest, UnsupportedEncryptionsRaiseTheirOwnError) {
  // 96 hex digits are 48 bytes, the length of /O and /U from revision 5 on; /OE and /UE take 32
  // bytes. With well-formed entries, the error comes from the kind of encryption and not from a
  // malformed dictionary.
  const std::string key48(96, 'C');
  struct TCase {
    std::string_view Entries;
    bool OtherHandler;
  };
  for (const TCase& c : {TCase{"/Filter /Standard /V 5 /R 5", false}, TCase{"/Filter /Standard /V 5 /R 6", false},
                         TCase{"/Filter /Adobe.PubSec /V 2 /R 3", true}}) {
    SCOPED_TRACE(c.Entries);
    const std::string bytes = WithEncrypt("<< " + std::string(c.Entries) +
                                          " /Length 256 /CF << /StdCF << /CFM /AESV3 /Length 32 >> >> /O <" + key48 +
                                          "> /U <" + key48 + "> /OE <" + std::string(64, 'D') + "> /UE <" +
                                          std::string(64, 'E') + "> /P -4 >>");
    TMemoryDoc m(bytes);
    // The empty password and a given one must fail in the same way, also on the second try with
    // the same store. A try block is used because the exception's own flag is checked: it tells
    // another security handler from an unsupported revision of the standard one. An exception of
    // another type leaves the loop and fails the test.
    for (const char* password : {"", "x"}) {
      try {
        m.Load(password);
        ADD_FAILURE() << "loaded";
      } catch (const kiln::ExUnsupportedEncryption& e) {
        EXPECT_EQ(e.GetIsOtherHandler(), c.OtherHandler);
      }
    }
  }
}

// Streams and strings in the clear (/Identity), only the attachments encrypted (/EFF): the file reads as it
// is, also under a revision that is not supported; with an encrypted stream or string filter it is
// encrypted as ever.
TEST(TkwPDBaseDocTest, FilesWhoseOnlyEncryptedPartsAreAttachmentsOpen) {
  const std::string ou = " /O <" + std::string(96, 'C') + "> /U <" + std::string(96, 'C') + "> /P -4";
  struct TCase {
    std::string_view Entries;
    bool Clear;
  };
  // Both the stream and the string filter must be /Identity and /EFF must be named for the file to
  // count as unencrypted. The third and fourth rows break one filter each; the last has both
  // filters in the clear but no /EFF, and still counts as encrypted.
  const TCase cases[] = {
      {"/V 4 /R 4 /CF << /StdCF << /CFM /AESV2 /Length 16 >> >> /StmF /Identity /StrF /Identity /EFF /StdCF", true},
      {"/V 5 /R 6 /CF << /StdCF << /CFM /AESV3 /Length 32 >> >> /StmF /Identity /StrF /Identity /EFF /StdCF", true},
      {"/V 4 /R 4 /CF << /StdCF << /CFM /AESV2 /Length 16 >> >> /StmF /StdCF /StrF /Identity /EFF /StdCF", false},
      {"/V 4 /R 4 /CF << /StdCF << /CFM /AESV2 /Length 16 >> >> /StmF /Identity /StrF /StdCF /EFF /StdCF", false},
      {"/V 4 /R 4 /CF << /StdCF << /CFM /AESV2 /Length 16 >> >> /StmF /Identity /StrF /Identity", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Entries);
    TMemoryDoc m(WithEncrypt("<< /Filter /Standard " + std::string(c.Entries) + ou + " >>"));
    if (c.Clear) {
      m.Load();
      EXPECT_FALSE(m.Doc.GetIsEncrypted());
      EXPECT_EQ(m.Doc.GetDocRoot()->GetObjNumber(), 1u);
    } else {
      EXPECT_ANY_THROW(m.Load());
      EXPECT_TRUE(m.Doc.GetIsEncrypted());
    }
  }
}

TEST(TkwPDBaseDocTest, LoadingErrors) {
  TkwPDBaseDoc doc;
  EXPECT_THROW(doc.LoadDocument(AnsiString(), ""), kiln::ExFileNotFound);
  EXPECT_THROW(doc.LoadDocument("/nonexistent/file.pdf", ""), kiln::ExFileNotFound);
  EXPECT_THROW(doc.LoadDocument(std::filesystem::temp_directory_path().string(), ""), kiln::ExFileOpenError);
  // The cast picks the stream overload, since a bare nullptr would not say which one is meant.
  EXPECT_THROW(doc.LoadDocument(static_cast<Stream*>(nullptr), ""), kiln::ExInvalidStream);
  // No bytes at all, a header without objects, and a startxref far past the end. After each
  // failure the store must still answer lookups with null, so callers can query it without knowing
  // that loading failed.
  for (const std::string_view bytes : {std::string_view(), std::string_view("%PDF-1.4\nnothing here\n"),
                                       std::string_view("%PDF-1.4\nstartxref\n999999\n%%EOF\n")}) {
    SCOPED_TRACE(bytes);
    TMemoryDoc m(bytes);
    EXPECT_THROW(m.Load(), EPDFKiln);
    EXPECT_EQ(m.Doc.GetObject(1), nullptr);
    EXPECT_EQ(m.Doc.GetEncrypt(), nullptr);
  }
}

TEST(TkwPDBaseDocTest, LoadsFromFileName) {
  TkwPDBaseDoc doc;
  doc.LoadDocument(std::string(KW_TEST_DATA_DIR) + "/pdf/crypt/aes_128.pdf", "owner");
  EXPECT_TRUE(doc.GetIsOwner());
  EXPECT_EQ(doc.GetDocRoot()->GetObjNumber(), 1u);
  EXPECT_EQ(doc.GetPermissions({}), kAllUserPermissions);
  // Another load replaces the first.
  doc.LoadDocument(std::string(KW_TEST_DATA_DIR) + "/pdf/crypt/rc4_40.pdf", "user");
  EXPECT_FALSE(doc.GetIsOwner());
  EXPECT_EQ(static_cast<TkwPDString*>(doc.GetDocInfo()->LookUp("Title"))->GetValue(), "Secret title");
}

// Some writers store /P as the unsigned value of its 32 bits, past the integers: it reads as the signed value,
// so that the user password still opens the file with the same permissions.
TEST(TkwPDBaseDocTest, UnsignedPermissionsReadAsTheirBits) {
  std::string bytes = CryptFixture("rc4_128_none.pdf");
  const std::size_t start = bytes.find("<< /Filter /Standard");
  const std::size_t end = bytes.find(">>", start) + 2;
  ASSERT_NE(start, std::string::npos);
  std::string encrypt = bytes.substr(start, end - start);
  // The same length, so that the offsets hold: blanks between the entries give way.
  for (const auto& [from, to] : {std::pair{"/P -3904", "/P 4294963392"}, std::pair{"<< /", "<</"},
                                 std::pair{"/O <", "/O<"}, std::pair{"/U <", "/U<"}, std::pair{"> /P", ">/P"},
                                 std::pair{" >>", ">>"}})
    encrypt.replace(encrypt.find(from), std::string_view(from).size(), to);
  // The new number is five characters longer than the old one, and the five other replacements
  // each drop one blank, which evens it out. The value is 4294967296 - 3904 = 4294963392. /P is
  // part of the key computation of the standard handler, so a wrongly read value would already
  // make the user password fail.
  ASSERT_EQ(encrypt.size(), end - start);
  bytes.replace(start, end - start, encrypt);
  TMemoryDoc m(bytes);
  m.Load("user");
  ASSERT_NE(m.Doc.GetEncryptionSettings(), nullptr);
  EXPECT_EQ(m.Doc.GetEncryptionSettings()->GetPermission(), -3904);
  EXPECT_FALSE(m.Doc.GetIsOwner());
}

// The collection takes ownership and files an object under its own number, here 3, returning a
// plain pointer to it. A second object with that number is refused and the first one, with value
// 7, stays in place.
TEST(TkwPDCollectionTest, AddAndLookUp) {
  TkwPDCollection collection(nullptr);
  EXPECT_THROW(collection.Add(nullptr), kiln::ExInvalidObject);
  TkwPDBaseObject* added = collection.Add(std::make_unique<TkwPDInteger>(7, 3u, 0u));
  EXPECT_EQ(collection.GetObject(3), added);
  EXPECT_EQ(collection.GetObject(4), nullptr);
  EXPECT_THROW(collection.Add(std::make_unique<TkwPDInteger>(8, 3u, 0u)), EDuplicateObject);
  EXPECT_EQ(static_cast<TkwPDInteger*>(collection.GetObject(3))->GetValue(), 7);
}

TEST(TkwPDBaseDocTest, HandedObjectsAreKeptAndAnswered) {
  const std::string bytes = PlainPdf();
  TMemoryDoc m(bytes);
  m.Load();
  // Object 40 is not in the file, so GetObject can only answer it from the collection. The written
  // flag is set before the move because the pointer is empty afterwards. IsObjectWritten answers
  // false both for an object not marked as written and for a number nobody knows, such as 41.
  auto added = std::make_unique<TkwPDInteger>(5, 40u, 0u);
  added->SetIsWritten(true);
  m.Doc.AddToCollection(std::move(added));
  EXPECT_TRUE(m.Doc.IsObjectWritten(40));
  EXPECT_FALSE(m.Doc.IsObjectWritten(1));
  EXPECT_FALSE(m.Doc.IsObjectWritten(41));
  ASSERT_NE(m.Doc.GetObject(40), nullptr);
  EXPECT_EQ(static_cast<TkwPDInteger*>(m.Doc.GetObject(40))->GetValue(), 5);
}

}  // namespace
}  // namespace kw::test
