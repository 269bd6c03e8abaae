/*
 * Tests PDF encryption at three depths: the handler that derives keys and encrypts buffers, the
 * engine that writes encrypted documents, and finished files opened again. A test engine with a
 * fixed clock and small drawn pages makes output repeatable, so identifiers, permission numbers
 * and object numbers can be stated as exact values. Configure fills the settings, the engine or
 * WriteDocument produces the output, and the results are compared with a clear document written
 * the same way. The file tests share one table of cases, read first by the project's own parser
 * and then by qpdf and pdfinfo. The fixture pins the time zone to UTC, because the creation date
 * enters the file identifier and through it the file key.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ParserTestUtil.h"
#include "kwExceptions.h"
#include "kwvPDBaseExceptions.h"
#include "kwvConvUtils.h"
#include "kwvCustomPDFEngine.h"
#include "kwvPDBaseDoc.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDFEncryption.h"
#include "kwvPDTextString.h"
#include "kwvUtils.h"
#include "export/pdf/PDFContentCheck.h"

namespace kw::writer {
namespace {

namespace fs = std::filesystem;
using enum TkwUserPermissionsType;

// Must describe the same instant as kFixedDate. The engine gets this value from its clock while
// the handler tests pass the string, and the identifier check compares digests made from both.
const DateTimeParts kFixedTime{2026, 3, 1, 12, 34, 56, 0};
constexpr const char* kFixedDate = "D:20260301123456+00'00'";
constexpr const char* kGreekTitle = "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC";
// "pässwört" and a Greek word: one fits PDFDocEncoding, the other is compared as UTF-8.
constexpr const char* kLatinPassword = "p\xC3\xA4ssw\xC3\xB6rt";
// Six Greek letters, twelve bytes in UTF-8. Used as owner password in one file case and as user
// password in another, so both roles meet text outside PDFDocEncoding.
constexpr const char* kGreekPassword = "\xCE\xBA\xCE\xBB\xCE\xB5\xCE\xB9\xCE\xB4\xCE\xAF";

// Takes a view with an explicit length because keys and digests are raw bytes and may contain
// zeros. The digits come out in upper case, which the comparison with qpdf's key relies on.
std::string Hex(std::string_view bytes) {
  return BytesToHex({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

// Copies by size and not up to a terminator, since encrypted streams can hold zero bytes anywhere.
std::string Text(const MemoryStream& stream) {
  return std::string(reinterpret_cast<const char*>(stream.GetMemory()), std::size_t(stream.GetBytes().size()));
}

// An engine with a fixed clock that turns each page into a page object with a content stream of its own
// (the page number enters the content), and keeps the handler's file key for the checks.
class TCryptTestEngine : public TkwCustomPDFEngine {
 public:
  using TkwCustomPDFEngine::EncryptStream;
  using TkwCustomPDFEngine::EncryptString;
  using TkwCustomPDFEngine::GetPDFEncrypt;

  // Title and author are chosen to be awkward: Greek letters need UTF-16 in the file, while
  // parentheses and a backslash are special in PDF literal strings. Both must survive encryption
  // and reading back.
  TCryptTestEngine() {
    GetPreferences().SetOpenAfterCreate(false);
    GetPreferences().SetShowSetupDialog(false);
    SetClock([] { return kFixedTime; });
    GetDocInfo().SetTitle(UTF8ToUnicode(kGreekTitle));
    GetDocInfo().SetAuthor(u"Ana (Autora) \\ 100%");
  }

  // Call this before BeginDoc to keep the document off the disk. The engine is given a pointer to
  // its own Output member, so the text can still be read there after EndDoc.
  void ToMemory() {
    GetPreferences().SetOutputToUserStream(true);
    SetUserStream(&Output);
  }

  MemoryStream Output;
  // Stays empty when the document is written without encryption, because it is filled only while a
  // handler exists.
  std::string FileKey;
  std::string FileID;

 protected:
  // Reserves the page's object number first and its content stream's second, so the first page
  // gets 6 and 7 after the five fixed objects. The expected object numbers in the tests depend on
  // this order.
  void StartPageOutput() override {
    auto info = std::make_unique<TkwPageInfo>();
    info->SetObjNo(NextObjNo());
    info->SetWidth(200);
    info->SetHeight(200);
    FContents = NextObjNo();
    auto& pages = GetPageList();
    // Page numbers start at 1 and list slots at 0, so page 3 needs a list of at least three
    // entries and is stored in slot 2.
    if (pages.size() < std::size_t(GetCurrentPage())) pages.resize(std::size_t(GetCurrentPage()));
    pages[std::size_t(GetCurrentPage() - 1)] = std::move(info);
  }
  // Writes the page object and then its content under the numbers reserved at the start. The
  // references 2 0 R and 5 0 R are fixed, so they hold only while the page tree and the resources
  // keep those places in the document.
  void EndPageOutput() override {
    const TkwPageInfo& info = *GetPageList()[std::size_t(GetCurrentPage() - 1)];
    WriteObjStr("/Type/Page/Parent 2 0 R/MediaBox [0 0 200 200]/Resources 5 0 R/Contents " +
                    GetObjRef(FContents) + "\r\n",
                info.GetObjNo(), true);
    // The rectangle's width is ten times the page number, so page 3 draws "10 10 30 50 re".
    // Mixed-up or wrongly decrypted pages therefore show as different text.
    const std::string content = "q 0 0 1 rg 10 10 " + std::to_string(10 * GetCurrentPage()) + " 50 re f Q\r\n";
    WriteStreamObj(FContents, "", {reinterpret_cast<const std::uint8_t*>(content.data()), content.size()});
  }
  // The handler no longer exists once EndDoc returns, so the key and identifier are copied here,
  // while the dictionary is being written. The base method then does the real output.
  void WriteEncryptDictionary() override {
    if (GetPDFEncrypt()) {
      FileKey = GetPDFEncrypt()->GetFileKey();
      FileID = GetPDFEncrypt()->GetFileID();
    }
    TkwCustomPDFEngine::WriteEncryptDictionary();
  }

 private:
  // Holds the number for the current page only; each StartPageOutput replaces it, and the matching
  // EndPageOutput must use it before that.
  int FContents = 0;
};

class TkwPDFEncryptionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The value is copied into a string at once, because the pointer from getenv may become
    // invalid when setenv changes the variable.
    const char* zone = std::getenv("TZ");
    if (zone) FZone = zone;
    FHadZone = zone != nullptr;
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
  void TearDown() override {
    if (FHadZone) {
      ::setenv("TZ", FZone.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::string FZone;
  // Tells an unset TZ from one set to an empty string, so TearDown can restore either state
  // exactly.
  bool FHadZone = false;
};

// Switches encryption on and fills every field the tests vary. It returns the same object it was
// given, which lets a call stand directly in a handler's constructor arguments.
TkwPDFEncryptionSettings& Configure(TkwPDFEncryptionSettings& settings, TkwPDFEncryptionLevel level,
                                    const char* user, const char* owner, TkwUserPermissions permissions) {
  settings.SetEnabled(true);
  settings.SetLevel(level);
  settings.SetUserPassword(user);
  settings.SetOwnerPassword(owner);
  settings.SetUserPermissions(permissions);
  return settings;
}

// --- The handler ---

TEST_F(TkwPDFEncryptionTest, PermissionValues) {
  using enum TkwPDFEncryptionLevel;
  // Each value is a base plus the bits granted. At 40 bits the base is -64, and 4, 8, 16 and 32
  // for print, modify, copy and annotate bring it to -4. At 128 bits the base is -3904, and those
  // four plus 256, 512, 1024 and 2048 add 3900, again giving -4. High resolution printing counts
  // only together with AllowPrint, so alone it leaves -3904.
  struct Case {
    TkwPDFEncryptionLevel Level;
    TkwUserPermissions Permissions;
    std::int32_t Value;
  } cases[] = {
      {e40bit, kAllUserPermissions, -4},
      {e40bit, {}, -64},
      {e40bit, {AllowPrint}, -60},
      // The revision 3 bits do not exist at 40 bits.
      {e40bit, {AllowFormFill, AllowAccessibility, AllowDocAssembly, AllowHighResPrint}, -64},
      {e128bit, kAllUserPermissions, -4},
      {e128bit, {}, -3904},
      {e128bit, {AllowHighResPrint}, -3904},
      {e128bit, {AllowHighResPrint, AllowPrint}, -3904 + 2048 + 4},
      {e128bit, {AllowCopy, AllowModify, AllowAnnotation}, -3904 + 16 + 8 + 32},
      {e128bit, {AllowFormFill, AllowAccessibility, AllowDocAssembly}, -3904 + 256 + 512 + 1024},
  };
  for (const Case& c : cases) {
    TkwPDFEncryptionSettings settings;
    TkwPDFEncryption handler("outpdf", kFixedDate, Configure(settings, c.Level, "u", "o", c.Permissions));
    EXPECT_EQ(handler.GetPermissionValue(), c.Value) << int(c.Level) << " " << c.Value;
    // The file key's length follows the level, whereas the O and U entries are 32 bytes at both
    // levels.
    EXPECT_EQ(handler.GetFileKey().size(), std::size_t(KeyLengthOf(c.Level)));
    EXPECT_EQ(handler.GetOwnerKey().size(), 32u);
    EXPECT_EQ(handler.GetUserKey().size(), 32u);
  }
}

TEST_F(TkwPDFEncryptionTest, HandlerValues) {
  using enum TkwPDFEncryptionLevel;
  // One settings object is changed between constructions and the earlier handlers are compared
  // afterwards. This works only if a handler computes its keys when it is built and does not go
  // back to the settings later.
  for (const TkwPDFEncryptionLevel level : {e40bit, e128bit}) {
    TkwPDFEncryptionSettings settings;
    Configure(settings, level, "user", "", kAllUserPermissions);
    const TkwPDFEncryption emptyOwner("reportpdf", kFixedDate, settings);
    settings.SetOwnerPassword("user");
    const TkwPDFEncryption sameOwner("reportpdf", kFixedDate, settings);
    settings.SetOwnerPassword("owner");
    const TkwPDFEncryption otherOwner("reportpdf", kFixedDate, settings);
    // An empty owner password stands for the user password.
    EXPECT_EQ(emptyOwner.GetOwnerKey(), sameOwner.GetOwnerKey());
    // Only the owner password differs between these two handlers, so a different O shows that it
    // takes part in the computation.
    EXPECT_NE(otherOwner.GetOwnerKey(), sameOwner.GetOwnerKey());
    // The identifier is the digest of the name and the date; O and the identifier enter the file key.
    const MD5Digest id = TkwCustomPDFEngine::MakeFileID("reportpdf", kFixedDate);
    EXPECT_EQ(emptyOwner.GetFileID(), std::string(id.begin(), id.end()));
    EXPECT_NE(otherOwner.GetFileKey(), sameOwner.GetFileKey());
    const TkwPDFEncryption otherName("otherpdf", kFixedDate, settings);
    // Same settings and date, different name: the name changes the identifier, and the identifier
    // changes the key.
    EXPECT_NE(otherName.GetFileKey(), otherOwner.GetFileKey());
    // Revision 3 leaves the last 16 bytes of U zero.
    if (level == e128bit) {
      EXPECT_EQ(otherOwner.GetUserKey().substr(16), std::string(16, '\0'));
    }
    // Passwords are cut to 32 bytes.
    settings.SetUserPassword(std::string(32, 'x'));
    const TkwPDFEncryption cut("reportpdf", kFixedDate, settings);
    // The 36 characters share their first 32 with the password before, so both the file key and U
    // must come out the same.
    settings.SetUserPassword(std::string(32, 'x') + "tail");
    const TkwPDFEncryption longer("reportpdf", kFixedDate, settings);
    EXPECT_EQ(cut.GetFileKey(), longer.GetFileKey());
    EXPECT_EQ(cut.GetUserKey(), longer.GetUserKey());
  }
}

TEST_F(TkwPDFEncryptionTest, ObjectsEncryptApartAndBack) {
  TkwPDFEncryptionSettings settings;
  TkwPDFEncryption handler("apdf", kFixedDate, Configure(settings, TkwPDFEncryptionLevel::e128bit, "", "", {}));
  const std::string clear = "the same content";
  std::vector<std::uint8_t> a(clear.begin(), clear.end());
  std::vector<std::uint8_t> b = a;
  std::vector<std::uint8_t> c = a;
  // The same clear bytes go in three times, with only the object number or the generation changed.
  // Each pair must differ, since the key for a buffer is made from the file key and both numbers.
  handler.EncryptStream(a, a.size(), 7, 0);
  handler.EncryptStream(b, b.size(), 8, 0);
  handler.EncryptStream(c, c.size(), 7, 1);
  EXPECT_NE(a, b);
  EXPECT_NE(a, c);
  EXPECT_NE(std::string(a.begin(), a.end()), clear);
  // RC4 is its own inverse, with a fresh key stream for every buffer.
  handler.EncryptStream(a, a.size(), 7, 0);
  EXPECT_EQ(std::string(a.begin(), a.end()), clear);
  // Only the first dataSize bytes change; a size beyond the data is cut to it.
  std::vector<std::uint8_t> part(clear.begin(), clear.end());
  // Encrypts 4 of the 16 bytes; the other twelve must stay readable.
  handler.EncryptStream(part, 4, 7, 0);
  EXPECT_EQ(std::string(part.begin() + 4, part.end()), clear.substr(4));
  std::vector<std::uint8_t> whole(clear.begin(), clear.end());
  handler.EncryptStream(whole, 1000, 7, 0);
  // A key stream does not depend on the length of the data, so the first four bytes match those of
  // the shorter run under the same object number.
  EXPECT_TRUE(std::equal(part.begin(), part.begin() + 4, whole.begin()));
}

// --- The engine ---

TEST_F(TkwPDFEncryptionTest, DisabledWritesInTheClear) {
  TCryptTestEngine engine;
  engine.ToMemory();
  // A password alone must not turn encryption on; only the enabled flag does, and it is read when
  // the document begins.
  engine.GetEncryption().SetUserPassword("set but not enabled");
  engine.BeginDoc();
  EXPECT_EQ(engine.GetPDFEncrypt(), nullptr);
  EXPECT_EQ(engine.EncryptString("(x)", 9), "(x)");
  std::vector<std::uint8_t> data = {1, 2, 3};
  engine.EncryptStream(data, 0, 9);
  EXPECT_EQ(data, (std::vector<std::uint8_t>{1, 2, 3}));
  // Switching it on during a document changes nothing until the next one.
  engine.GetEncryption().SetEnabled(true);
  EXPECT_EQ(engine.EncryptString("(x)", 9), "(x)");
  engine.EndDoc();
  const std::string file = Text(engine.Output);
  EXPECT_EQ(file.find("/Encrypt"), std::string::npos);
  EXPECT_EQ(file.find("/Standard"), std::string::npos);
  // Strings are written as hex, so the author's first letters are searched for in that form.
  // Finding them here gives meaning to the encrypted test, which expects the same digits to be
  // absent.
  EXPECT_NE(file.find(Hex(UnicodeToUTF8(u"Ana"))), std::string::npos);
}

TEST_F(TkwPDFEncryptionTest, EncryptDictionaryAndTrailer) {
  using enum TkwPDFEncryptionLevel;
  struct Case {
    TkwPDFEncryptionLevel Level;
    TkwUserPermissions Permissions;
    // The text up to the opening bracket of O, in the order the entries are written. Length
    // appears for the 128-bit level only.
    const char* Entries;
  } cases[] = {
      {e128bit, kAllUserPermissions, "/V 2/R 3/P -4/Length 128/Filter/Standard/O <"},
      {e40bit, {AllowPrint}, "/V 1/R 2/P -60/Filter/Standard/O <"},
  };
  for (const Case& c : cases) {
    TCryptTestEngine engine;
    engine.ToMemory();
    // The dot is dropped when the name enters the identifier, which is why the expected digest
    // below is made from "reportpdf".
    engine.SetFileName("report.pdf");
    Configure(engine.GetEncryption(), c.Level, "u", "o", c.Permissions);
    engine.BeginDoc();
    const TkwPDFEncryption* handler = engine.GetPDFEncrypt();
    ASSERT_NE(handler, nullptr);
    // O and U are copied out as hex now, because EndDoc destroys the handler and the pointer must
    // not be used after it.
    const std::string owner = Hex(handler->GetOwnerKey());
    const std::string user = Hex(handler->GetUserKey());
    // The strings of one object share a key; strings of other objects do not.
    EXPECT_EQ(engine.EncryptString("abc", 3).size(), 3u);
    EXPECT_NE(engine.EncryptString("abc", 3), "abc");
    EXPECT_NE(engine.EncryptString("abc", 3), engine.EncryptString("abc", 4));
    engine.EndDoc();
    // The handler belongs to one document and is gone when that document ends.
    EXPECT_EQ(engine.GetPDFEncrypt(), nullptr);
    const std::string file = Text(engine.Output);
    // Catalog, pages, info, procset, resources, the page and its content stream with its length; then the
    // dictionary.
    const std::string dictionary = std::string("9 0 obj\r\n<<\r\n") + c.Entries + owner + ">/U <" + user +
                                   ">\r\n>>\r\nendobj\r\n";
    EXPECT_NE(file.find(dictionary), std::string::npos) << file;
    const MD5Digest id = TkwCustomPDFEngine::MakeFileID("reportpdf", kFixedDate);
    const std::string idHex = Hex({reinterpret_cast<const char*>(id.data()), id.size()});
    // Both parts of the identifier are equal in a newly written file. Size is 10 because objects 1
    // to 9 are counted together with the reserved entry 0.
    EXPECT_NE(file.find("/Root 1 0 R/ID [<" + idHex + "><" + idHex + ">]/Info 3 0 R/Size 10/Encrypt 9 0 R"),
              std::string::npos)
        << file;
    // No clear text of the information dictionary is left.
    EXPECT_EQ(file.find(Hex(kFixedDate)), std::string::npos);
    EXPECT_EQ(file.find(Hex(UnicodeToUTF8(u"Ana"))), std::string::npos);
  }
}

TEST_F(TkwPDFEncryptionTest, PDFALevelsRefuseEncryptionBeforeWriting) {
  // The process number in the name keeps test runs that happen at the same time out of each
  // other's directory, which matters because the test expects it to be empty.
  const fs::path dir = fs::temp_directory_path() / ("kw_pdfcrypt_a_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  for (const TkwPDFSubVersion version :
       {TkwPDFSubVersion::sPDFA_VER1B, TkwPDFSubVersion::sPDFA_VER2B, TkwPDFSubVersion::sPDFA_VER3B}) {
    TCryptTestEngine engine;
    engine.SetFileName((dir / "a.pdf").string());
    engine.GetPDFPreferences().SetVersion(version);
    engine.GetEncryption().SetEnabled(true);
    // The refusal must come before the output file is created, so the directory is still empty
    // afterwards. The document also counts as not started, which lets the same engine begin again
    // below.
    EXPECT_THROW(engine.BeginDoc(), ExPDFANotAllowed);
    EXPECT_EQ(engine.GetEngineStatus(), TkwEngineStatus::esError);
    EXPECT_FALSE(engine.IsDocumentStarted());
    EXPECT_TRUE(fs::is_empty(dir));
    // Without encryption the same level writes.
    engine.GetEncryption().SetEnabled(false);
    engine.BeginDoc();
    engine.EndDoc();
    EXPECT_TRUE(fs::exists(dir / "a.pdf"));
    // Removed so that the next version finds the directory empty again.
    fs::remove(dir / "a.pdf");
  }
  fs::remove_all(dir);
}

// --- Files read back ---

using pdftest::HaveTool;
using pdftest::RunTool;
using pdftest::TTempDir;

// Makes one shell word of the text. A single quote closes the quoted part, adds an escaped quote
// and opens it again, so it's becomes 'it'\''s'. File names with spaces and an empty password also
// pass as one argument.
std::string Quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Writes a three-page document; answers the engine's file key.
std::string WriteDocument(const fs::path& path, const TkwPDFEncryptionSettings* encryption) {
  TCryptTestEngine engine;
  engine.SetFileName(path.string());
  // A null pointer leaves the engine's default settings, which write in the clear.
  if (encryption) engine.GetEncryption().Assign(*encryption);
  engine.BeginDoc();
  // BeginDoc already opens the first page, so two calls make three pages.
  engine.NewPage();
  engine.NewPage();
  engine.EndDoc();
  return engine.FileKey;
}

// An object as text: strings as their bytes in hex, stream data decoded in full, other values as the
// parser tests write them.
void ObjectText(TkwPDBaseObject* object, std::string& out, int depth = 0) {
  // A page names its parent and the parent lists its pages, so following references would go round
  // without end. Anything deeper than 32 levels is written as null, at the same place in both
  // files compared.
  if (object == nullptr || depth > 32) {
    out += "null";
  } else if (auto* string = dynamic_cast<TkwPDString*>(object)) {
    TBytes bytes;
    // Hex and literal notation are both reduced to plain bytes, so the same string compares equal
    // however the file spells it.
    if (string->IsHexString()) {
      HexTextToBytes(string->GetValue(), bytes);
    } else {
      bytes.assign(string->GetValue().begin(), string->GetValue().end());
    }
    out += "<" + test::Hex({reinterpret_cast<const char*>(bytes.data()), bytes.size()}) + ">";
  } else if (auto* array = dynamic_cast<TkwPDArray*>(object)) {
    out += "[";
    for (int i = 0; i < array->GetLength(); ++i) {
      ObjectText(array->GetRefObj(i), out, depth + 1);
      out += " ";
    }
    out += "]";
  } else if (auto* dict = dynamic_cast<TkwPDDictionary*>(object)) {
    out += "<<";
    for (int i = 0; i < dict->GetLength(); ++i) {
      out += "/" + dict->GetKey(i) + " ";
      ObjectText(dict->GetValueRefObj(i), out, depth + 1);
    }
    out += ">>";
  } else if (auto* stream = dynamic_cast<TkwPDStream*>(object)) {
    // The dictionary is written along with the data, so a difference in the stream's entries shows
    // up too.
    ObjectText(stream->GetDict(), out, depth + 1);
    out += "stream " + test::Hex(test::StreamData(*stream));
  } else {
    out += test::CanonicalText(object);
  }
}

// Every object of the file as our reader sees it, strings decrypted and stream data decoded, up to
// lastObjNo; empty when the file does not open with the password.
std::vector<std::string> ReadObjects(const fs::path& path, const std::string& password, std::uint32_t lastObjNo) {
  std::vector<std::string> objects;
  TkwPDBaseDoc doc;
  try {
    // The password is turned into the bytes a PDF compares before the document is opened. Only the
    // wrong-password exception gives an empty result; other errors leave the function and fail the
    // test.
    doc.LoadDocument(path.string(), PasswordToPDFBytes(password));
  } catch (const kiln::ExInvalidPassword&) {
    return objects;
  }
  for (std::uint32_t n = 1; n <= lastObjNo; ++n) {
    std::string text;
    // Object n ends up at index n - 1, which the callers rely on when they pick out single
    // objects.
    ObjectText(doc.GetObject(n), text);
    objects.push_back(text);
  }
  return objects;
}

struct FileCase {
  const char* Name;
  TkwPDFEncryptionLevel Level;
  const char* User;
  const char* Owner;
  TkwUserPermissions Permissions;
  // Expected revision and permission value as qpdf prints them, kept as text for a direct
  // comparison with Line's result.
  const char* QpdfR;
  const char* QpdfP;
};

// The cases cover both levels with all, some and no permissions, passwords inside and outside
// PDFDocEncoding, and empty passwords. For example, copy and print at 128 bits give -3904 + 16 + 4
// = -3884, and modify at 40 bits gives -64 + 8 = -56. The names also serve as file names.
const FileCase kFileCases[] = {
    {"r3 all", TkwPDFEncryptionLevel::e128bit, "user", "owner", kAllUserPermissions, "3", "-4"},
    {"r3 none", TkwPDFEncryptionLevel::e128bit, "user", "owner", {}, "3", "-3904"},
    {"r2 all", TkwPDFEncryptionLevel::e40bit, "user", "owner", kAllUserPermissions, "2", "-4"},
    {"r2 print", TkwPDFEncryptionLevel::e40bit, "user", "owner", {AllowPrint}, "2", "-60"},
    {"r3 latin", TkwPDFEncryptionLevel::e128bit, kLatinPassword, kGreekPassword, {AllowCopy, AllowPrint}, "3",
     "-3884"},
    {"r2 greek", TkwPDFEncryptionLevel::e40bit, kGreekPassword, kLatinPassword, {AllowModify}, "2", "-56"},
    {"r3 empty", TkwPDFEncryptionLevel::e128bit, "", "", {AllowPrint, AllowHighResPrint}, "3", "-1852"},
    {"r2 empty user", TkwPDFEncryptionLevel::e40bit, "", "owner", kAllUserPermissions, "2", "-4"},
};

// The value of a "name = value" or "name: value" line.
std::string Line(const std::string& out, const std::string& name) {
  // The added line break lets the first line match like the others and ties the name to the start
  // of a line. For "R = 3", a break and "P = -4", asking for P finds the break before it, skips
  // the blanks and the equals sign, and returns "-4". A missing name gives "?", which matches no
  // expected value.
  const std::string text = "\n" + out;
  const std::size_t at = text.find("\n" + name);
  if (at == std::string::npos) return "?";
  std::size_t start = at + 1 + name.size();
  while (start < text.size() && (text[start] == ' ' || text[start] == '=' || text[start] == ':')) ++start;
  // On a last line without a break find returns npos, and substr then simply takes the rest of the
  // text.
  return text.substr(start, text.find('\n', start) - start);
}

TEST_F(TkwPDFEncryptionTest, FilesOpenInOurReaderWithEitherPassword) {
  TTempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  const fs::path clearPath = dir.Path() / "clear.pdf";
  WriteDocument(clearPath, nullptr);
  // Objects 1 to 14: the document, three pages with content streams and their lengths.
  const std::vector<std::string> clear = ReadObjects(clearPath, "", 14);
  // Checked with ASSERT because fixed indexes into this vector follow.
  ASSERT_EQ(clear.size(), 14u);
  // The title as UTF-16BE, the content stream of page 3 decoded.
  ASSERT_NE(clear[2].find("<feff039503bb03bb03b703bd03b903ba03ac>"), std::string::npos) << clear[2];
  // Each page takes three objects from number 6 on, so the third page is 12, its content 13 and
  // the length 14. Index 12 is therefore that content stream.
  ASSERT_NE(clear[12].find(test::Hex("q 0 0 1 rg 10 10 30 50 re f Q")), std::string::npos) << clear[12];
  for (const FileCase& c : kFileCases) {
    SCOPED_TRACE(c.Name);
    TkwPDFEncryptionSettings settings;
    Configure(settings, c.Level, c.User, c.Owner, c.Permissions);
    const fs::path path = dir.Path() / (std::string(c.Name) + ".pdf");
    WriteDocument(path, &settings);
    // The comparison stops at object 14, since the encryption dictionary comes after it and has no
    // counterpart in the clear file.
    EXPECT_EQ(ReadObjects(path, c.User, 14), clear);
    // Without an owner password the user password takes its place, so it is tried in that role as
    // well.
    EXPECT_EQ(ReadObjects(path, *c.Owner ? c.Owner : c.User, 14), clear);
    if (*c.User) {
      EXPECT_TRUE(ReadObjects(path, "wrong", 14).empty());
    }
  }
}

TEST_F(TkwPDFEncryptionTest, FilesOpenInTheReferenceTools) {
  // Either tool missing skips the whole test instead of failing it, before any file is written.
  for (const char* tool : {"qpdf", "pdfinfo"}) {
    if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed; scripts/setup.sh installs it";
  }
  TTempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  int status = 0;
  const fs::path clearPath = dir.Path() / "clear.pdf";
  WriteDocument(clearPath, nullptr);
  const std::string clearQdf = (dir.Path() / "clear.qdf").string();
  // The qdf form is uncompressed and uniformly laid out, which makes two files comparable as plain
  // text.
  RunTool("qpdf --qdf --object-streams=disable " + Quote(clearPath.string()) + " " + Quote(clearQdf), status);
  ASSERT_EQ(status, 0);
  // Cuts from "/ID [" through the closing bracket. The identifier depends on the file name, so it
  // differs between files whose content is otherwise the same.
  const auto withoutId = [](std::string text) {
    const std::size_t at = text.find("/ID [");
    if (at != std::string::npos) text.erase(at, text.find(']', at) - at + 1);
    return text;
  };
  const std::string clearText = withoutId(test::ReadFileBytes(clearQdf));
  ASSERT_FALSE(clearText.empty());

  for (const FileCase& c : kFileCases) {
    SCOPED_TRACE(c.Name);
    TkwPDFEncryptionSettings settings;
    Configure(settings, c.Level, c.User, c.Owner, c.Permissions);
    const fs::path path = dir.Path() / (std::string(c.Name) + ".pdf");
    // The engine's own key is kept, to be checked against the one qpdf works out from the file
    // alone.
    const std::string fileKey = WriteDocument(path, &settings);
    const std::string file = Quote(path.string());
    const std::string user = Quote(c.User);

    const std::string shown =
        RunTool("qpdf --show-encryption-key --password=" + user + " --show-encryption " + file, status);
    EXPECT_EQ(status, 0) << shown;
    EXPECT_EQ(Line(shown, "R"), c.QpdfR) << shown;
    EXPECT_EQ(Line(shown, "P"), c.QpdfP) << shown;
    // With no owner password of its own the user password is the owner's too.
    EXPECT_EQ(Line(shown, "Supplied password is"), *c.Owner ? "user password" : "owner password") << shown;
    // qpdf derives the same file key from the user password.
    std::string key = Line(shown, "Encryption key");
    // qpdf's digits are raised to upper case to match Hex. The cast is needed because toupper is
    // undefined for negative char values.
    for (char& ch : key) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(key, Hex(fileKey)) << shown;
    const bool print = c.Permissions.Contains(AllowPrint);
    EXPECT_EQ(Line(shown, "print low resolution"), print ? "allowed" : "not allowed") << shown;
    EXPECT_EQ(Line(shown, "extract for any purpose"), c.Permissions.Contains(AllowCopy) ? "allowed" : "not allowed");

    const std::string owner =
        RunTool("qpdf --password=" + Quote(*c.Owner ? c.Owner : c.User) + " --show-encryption " + file, status);
    EXPECT_EQ(status, 0) << owner;
    EXPECT_EQ(Line(owner, "Supplied password is"), "owner password") << owner;
    if (*c.User) {
      // A wrong password can be tested only where a user password is set, so cases with an empty
      // one take the other branch.
      const std::string wrong = RunTool("qpdf --password=wrong --check " + file, status);
      EXPECT_NE(status, 0) << wrong;
      RunTool("pdfinfo -upw wrong " + file, status);
      EXPECT_NE(status, 0);
    } else {
      // An empty user password opens without asking.
      RunTool("qpdf --check " + file, status);
      EXPECT_EQ(status, 0);
    }
    // These tools take the password's bytes as the file compares them.
    const std::string info = RunTool("pdfinfo -upw " + Quote(PasswordToPDFBytes(c.User)) + " " + file, status);
    EXPECT_EQ(status, 0) << info;
    EXPECT_EQ(Line(info, "Title"), kGreekTitle) << info;
    EXPECT_EQ(Line(info, "Author"), "Ana (Autora) \\ 100%") << info;
    EXPECT_EQ(Line(info, "Pages"), "3") << info;
    // pdfinfo sums up four permissions and the algorithm in one line. Comparing it whole catches a
    // permission bit that was written under the wrong meaning.
    EXPECT_EQ(Line(info, "Encrypted"), std::string("yes (print:") + (print ? "yes" : "no") + " copy:" +
                                           (c.Permissions.Contains(AllowCopy) ? "yes" : "no") + " change:" +
                                           (c.Permissions.Contains(AllowModify) ? "yes" : "no") + " addNotes:" +
                                           (c.Permissions.Contains(AllowAnnotation) ? "yes" : "no") +
                                           " algorithm:RC4)")
        << info;

    // Decrypted, the file is the clear one but for the identifier.
    const std::string decrypted = (dir.Path() / "decrypted.pdf").string();
    const std::string qdf = (dir.Path() / "decrypted.qdf").string();
    const std::string out = RunTool("qpdf --password=" + user + " --decrypt " + file + " " + Quote(decrypted), status);
    // Stops here on failure, because the checks that follow read the decrypted file.
    ASSERT_EQ(status, 0) << out;
    const std::string check = RunTool("qpdf --check " + Quote(decrypted), status);
    EXPECT_EQ(status, 0) << check;
    EXPECT_EQ(check.find("WARNING"), std::string::npos) << check;
    RunTool("qpdf --password=" + user + " --decrypt --qdf --object-streams=disable " + file + " " + Quote(qdf), status);
    ASSERT_EQ(status, 0);
    // The strongest check of the test: every string and stream, once decrypted by another program,
    // must give exactly the text of the document that was never encrypted.
    EXPECT_EQ(withoutId(test::ReadFileBytes(qdf)), clearText);
  }
}

}  // namespace
}  // namespace kw::writer
