#include "kwvEncrypt.h"

#include <gtest/gtest.h>

#include "CryptTestUtil.h"
#include "kwvDecrypt.h"

namespace kw::test {
namespace {

using enum TkwUserPermissionsType;

TkwEncryptionSettings NewSettings(TkwPDFEncryptionLevel level, std::string owner, std::string user,
                                  TkwUserPermissions permissions = kAllUserPermissions) {
  TkwEncryptionSettings settings;
  settings.SetEnabled(true);
  settings.SetLevel(level);
  settings.SetOwnerPassword(std::move(owner));
  settings.SetUserPassword(std::move(user));
  settings.SetUserPermissions(permissions);
  return settings;
}

// The settings a reader of the saved file would fill from what the writer took from the encryptor.
TkwEncryptionSettings AsRead(TkwEncrypt& encrypt, TkwPDFEncryptionLevel level) {
  TkwEncryptionSettings read;
  read.SetLevel(level);
  read.SetOwnerPassword("<" + ToHex(encrypt.GetOwnerKey()) + ">");
  read.SetUserPassword("<" + ToHex(encrypt.GetUserKey()) + ">");
  read.SetFileID("<" + ToHex(encrypt.GetFileID()) + ">");
  read.SetPermission(encrypt.GetPermissionValue());
  read.SetEncryptMetadata(true);
  return read;
}

TEST(TkwEncryptTest, NewEncryptionOpensWithBothPasswords) {
  for (const auto level : {TkwPDFEncryptionLevel::elRC4_40Bit, TkwPDFEncryptionLevel::elRC4_128Bit,
                           TkwPDFEncryptionLevel::elAES_128Bit}) {
    SCOPED_TRACE(static_cast<int>(level));
    TkwEncrypt encrypt(std::string_view("out.pdf"), "D:20240102030405", NewSettings(level, "own", "usr"));
    EXPECT_EQ(encrypt.GetFileID().size(), 16u);
    const TkwEncryptionSettings read = AsRead(encrypt, level);
    TkwDecrypt asOwner(AnsiString(), "", read, TkwCryptAlgorithm::cryptRC4, 0, 0, 0);
    TkwEncryptionSettings checked;
    ASSERT_TRUE(asOwner.CheckPassword(checked, "own"));
    EXPECT_TRUE(asOwner.GetIsOwner());
    TkwDecrypt asUser(AnsiString(), "", read, TkwCryptAlgorithm::cryptRC4, 0, 0, 0);
    ASSERT_TRUE(asUser.CheckPassword(checked, "usr"));
    EXPECT_FALSE(asUser.GetIsOwner());
    EXPECT_FALSE(asUser.CheckPassword(checked, "own2"));

    AnsiString stored;
    encrypt.EncryptBuffer("plain text", stored, 5, 7, 1);
    AnsiString back;
    asUser.DecryptString(stored, back, 7, 1);
    EXPECT_EQ(back, "plain");
  }
}

// Without an owner password the user password also opens as owner.
TEST(TkwEncryptTest, EmptyOwnerPasswordUsesTheUserPassword) {
  const auto level = TkwPDFEncryptionLevel::elRC4_128Bit;
  TkwEncrypt encrypt(std::string_view("out.pdf"), "", NewSettings(level, "", "usr"));
  TkwDecrypt decrypt(AnsiString(), "", AsRead(encrypt, level), TkwCryptAlgorithm::cryptRC4, 0, 0, 0);
  TkwEncryptionSettings checked;
  ASSERT_TRUE(decrypt.CheckPassword(checked, "usr"));
  EXPECT_TRUE(decrypt.GetIsOwner());
}

TEST(TkwEncryptTest, PermissionValue) {
  struct TCase {
    TkwPDFEncryptionLevel level;
    TkwUserPermissions permissions;
    int expected;
  };
  const TCase cases[] = {
      {TkwPDFEncryptionLevel::elRC4_40Bit, kAllUserPermissions, -4},
      {TkwPDFEncryptionLevel::elRC4_40Bit, {}, -64},
      {TkwPDFEncryptionLevel::elRC4_128Bit, {}, -3904},
      {TkwPDFEncryptionLevel::elAES_128Bit, kAllUserPermissions, -4},
      // high-resolution printing counts only together with printing
      {TkwPDFEncryptionLevel::elRC4_128Bit, {AllowHighResPrint, AllowCopy}, -3904 + 16},
      {TkwPDFEncryptionLevel::elRC4_128Bit, {AllowHighResPrint, AllowPrint}, -3904 + 4 + 2048},
  };
  for (const TCase& c : cases) {
    TkwEncrypt encrypt(std::string_view("f.pdf"), "", NewSettings(c.level, "o", "u", c.permissions));
    EXPECT_EQ(encrypt.GetPermissionValue(), c.expected);
  }
}

// A file opened and saved again keeps its /O, /U, /P and /ID[0], whichever password opened it, so neither
// password changes and the owner keeps the owner rights.
TEST(TkwEncryptTest, SavingKeepsTheEncryptionOfTheFile) {
  for (const std::string name : {"rc4_40", "rc4_128_none", "aes_128", "aes_128_clearmeta"}) {
    for (const std::string who : {"user", "owner"}) {
      SCOPED_TRACE(name + " " + who);
      const CryptFixture fixture = LoadCryptFixture(name);
      const TkwEncryptionSettings fileSettings = fixture.Settings();
      TkwDecrypt decrypt(AnsiString(), "", fileSettings, TkwCryptAlgorithm::cryptRC4, 0, 0, 0);
      TkwEncryptionSettings opened;
      ASSERT_TRUE(decrypt.CheckPassword(opened, fixture[who]));

      TkwEncrypt encrypt(AnsiString(), "D:20250101", opened, TkwCryptAlgorithm::cryptRC4, 0, 0, 0);
      const std::string o = FromHex(fixture["O"]), u = FromHex(fixture["U"]);
      EXPECT_EQ("<" + ToHex(encrypt.GetOwnerKey()) + ">", o);
      EXPECT_EQ("<" + ToHex(encrypt.GetUserKey()) + ">", u);
      EXPECT_EQ(encrypt.GetPermissionValue(), std::stoi(fixture["P"]));
      EXPECT_EQ("<" + ToHex(encrypt.GetFileID()) + ">", FromHex(fixture["ID"]));

      // What it encrypts, the file's readers decrypt.
      AnsiString stored;
      encrypt.EncryptBuffer(fixture.Title.Plain, stored, fixture.Title.Plain.size(), 9, 0);
      AnsiString back;
      decrypt.DecryptString(stored, back, 9, 0);
      EXPECT_EQ(back, fixture.Title.Plain);

      // Clear metadata stays clear on saving, as the kept Encrypt dictionary says.
      encrypt.SetMetadataStream(true);
      stored.clear();
      encrypt.EncryptBuffer(fixture.Metadata.Plain, stored, fixture.Metadata.Plain.size(), 3, 0);
      EXPECT_EQ(stored == fixture.Metadata.Plain, fixture["EncryptMetadata"] == "false");
    }
  }
}

TEST(TkwEncryptTest, ChangedPasswordsGetNewEncryption) {
  const CryptFixture fixture = LoadCryptFixture("rc4_128");
  TkwDecrypt decrypt(AnsiString(), "", fixture.Settings(), TkwCryptAlgorithm::cryptRC4, 0, 0, 0);
  TkwEncryptionSettings opened;
  ASSERT_TRUE(decrypt.CheckPassword(opened, "owner"));
  opened.SetUserPassword("newuser");
  TkwEncrypt encrypt(std::string_view("x.pdf"), "", opened);
  EXPECT_NE("<" + ToHex(encrypt.GetUserKey()) + ">", FromHex(fixture["U"]));
  TkwDecrypt reread(AnsiString(), "", AsRead(encrypt, opened.GetLevel()), TkwCryptAlgorithm::cryptRC4, 0, 0, 0);
  TkwEncryptionSettings checked;
  EXPECT_TRUE(reread.CheckPassword(checked, "newuser"));
  EXPECT_TRUE(reread.CheckPassword(checked, "owner"));
  EXPECT_TRUE(reread.GetIsOwner());
}

}  // namespace
}  // namespace kw::test
