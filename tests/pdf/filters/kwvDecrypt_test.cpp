#include "kwvDecrypt.h"

#include <gtest/gtest.h>

#include "CryptTestUtil.h"
#include "kwvCryptStream.h"

namespace kw::test {
namespace {

using enum TkwUserPermissionsType;

std::string KeyHex(const TkwDecrypt& decrypt) {
  const auto key = decrypt.GetFileKey();
  return ToHex(std::string_view(reinterpret_cast<const char*>(key.data()), key.size()));
}

TkwDecrypt MakeDecrypt(const TkwEncryptionSettings& settings) {
  return TkwDecrypt(AnsiString(), "", settings, TkwCryptAlgorithm::cryptRC4, 0, 0, 0);
}

// qpdf --show-encryption-key is the oracle for the file key of both passwords.
TEST(TkwDecryptTest, BothPasswordsDeriveTheFileKeyQpdfShows) {
  for (const std::string& name : CryptFixtureNames()) {
    SCOPED_TRACE(name);
    const CryptFixture fixture = LoadCryptFixture(name);
    const TkwEncryptionSettings settings = fixture.Settings();

    TkwDecrypt asUser = MakeDecrypt(settings);
    TkwEncryptionSettings userSettings;
    ASSERT_TRUE(asUser.CheckPassword(userSettings, fixture["user"]));
    EXPECT_EQ(KeyHex(asUser), fixture["FileKey"]);

    TkwDecrypt asOwner = MakeDecrypt(settings);
    TkwEncryptionSettings ownerSettings;
    ASSERT_TRUE(asOwner.CheckPassword(ownerSettings, fixture["owner"]));
    EXPECT_EQ(KeyHex(asOwner), fixture["FileKey"]);
    EXPECT_TRUE(asOwner.GetIsOwner());
    EXPECT_TRUE(ownerSettings.GetIsOwner());
    EXPECT_TRUE(ownerSettings.GetEnabled());
    EXPECT_EQ(ownerSettings.GetOwnerPassword(), fixture["owner"]);
    EXPECT_EQ(ownerSettings.GetUserPermissions(), kAllUserPermissions);
    EXPECT_EQ(ownerSettings.GetLevel(), settings.GetLevel());
    // The user password recovered from /O, with its padding.
    TkwPadded padded;
    kiln::TkwCryptStream::PasswordPadding(fixture["user"], padded);
    EXPECT_EQ(ownerSettings.GetUserPassword(), std::string(padded.begin(), padded.end()));
  }
}

TEST(TkwDecryptTest, UserPasswordGivesReducedPermissions) {
  struct TCase {
    std::string fixture;
    TkwUserPermissions expected;
  };
  const TCase cases[] = {
      // 40 bits: only the four low permission bits count
      {"rc4_40", kAllUserPermissions - TkwUserPermissions{AllowPrint, AllowModify}},
      {"rc4_128_none", {}},
      {"aes_128", kAllUserPermissions},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.fixture);
    const CryptFixture fixture = LoadCryptFixture(c.fixture);
    TkwDecrypt decrypt = MakeDecrypt(fixture.Settings());
    TkwEncryptionSettings settings;
    ASSERT_TRUE(decrypt.CheckPassword(settings, fixture["user"]));
    EXPECT_FALSE(decrypt.GetIsOwner());
    EXPECT_FALSE(settings.GetIsOwner());
    EXPECT_EQ(settings.GetUserPassword(), fixture["user"]);
    EXPECT_EQ(settings.GetUserPermissions(), c.expected);
    EXPECT_EQ(decrypt.GetUserPermissions(), c.expected);
    EXPECT_NE(settings.GetOwnerPassword(), fixture["owner"]);
    EXPECT_FALSE(settings.GetOwnerPassword().empty());
  }
}

TEST(TkwDecryptTest, EmptyOwnerPasswordOpensAsOwner) {
  const CryptFixture fixture = LoadCryptFixture("empty_owner_128");
  TkwDecrypt decrypt = MakeDecrypt(fixture.Settings());
  TkwEncryptionSettings settings;
  ASSERT_TRUE(decrypt.CheckPassword(settings, ""));
  EXPECT_TRUE(settings.GetIsOwner());
  EXPECT_EQ(settings.GetUserPermissions(), kAllUserPermissions);
}

TEST(TkwDecryptTest, WrongPasswordChangesNothing) {
  const CryptFixture fixture = LoadCryptFixture("rc4_128");
  TkwDecrypt decrypt = MakeDecrypt(fixture.Settings());
  TkwEncryptionSettings settings;
  settings.SetUserPassword("kept");
  for (const std::string password : {"wrong", "", "userx", "use"}) {
    EXPECT_FALSE(decrypt.CheckPassword(settings, password)) << password;
  }
  EXPECT_EQ(settings.GetUserPassword(), "kept");
  EXPECT_FALSE(settings.GetEnabled());
  EXPECT_FALSE(settings.GetKeptEncryption().has_value());
}

// /ID[0] may have any length, and a literal one is never read as hexadecimal digits.
TEST(TkwDecryptTest, FileIDFormsAndLengths) {
  const CryptFixture literal = LoadCryptFixture("id32_literal_128");
  const std::string rawID = "0123456789abcdef0123456789ABCDEF";
  struct TCase {
    std::string id;
  };
  const TCase cases[] = {{"(" + rawID + ")"}, {"<" + ToHex(rawID) + ">"}, {"< " + ToHex(rawID).insert(8, "\n") + " >"}, {rawID}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.id);
    TkwEncryptionSettings settings = literal.Settings();
    settings.SetFileID(c.id);
    TkwDecrypt decrypt = MakeDecrypt(settings);
    TkwEncryptionSettings checked;
    ASSERT_TRUE(decrypt.CheckPassword(checked, "user"));
    EXPECT_EQ(KeyHex(decrypt), literal["FileKey"]);
  }
  const CryptFixture shortID = LoadCryptFixture("id8_aes_128");
  EXPECT_EQ(shortID["ID"], ToHex("(8bytes!!)"));
}

TEST(TkwDecryptTest, PermissionsEnterTheKeyAsTheirLow32Bits) {
  // /P written unsigned by some producers means the same 32 bits.
  const CryptFixture fixture = LoadCryptFixture("rc4_128_none");
  for (const std::int64_t p : {std::int64_t{-3904}, std::int64_t{4294963392}}) {
    TkwDecrypt decrypt = MakeDecrypt(fixture.Settings());
    decrypt.SetPermissions(p);
    TkwEncryptionSettings checked;
    ASSERT_TRUE(decrypt.CheckPassword(checked, "user")) << p;
    EXPECT_EQ(KeyHex(decrypt), fixture["FileKey"]);
  }
}

TEST(TkwDecryptTest, ObjectsDecryptWithTheirOwnKeys) {
  for (const std::string& name : CryptFixtureNames()) {
    SCOPED_TRACE(name);
    const CryptFixture fixture = LoadCryptFixture(name);
    TkwDecrypt decrypt = MakeDecrypt(fixture.Settings());
    TkwEncryptionSettings checked;
    ASSERT_TRUE(decrypt.CheckPassword(checked, fixture["owner"]));
    AnsiString title;
    decrypt.DecryptString(fixture.Title.Stored, title, fixture.Title.Number, 0);
    EXPECT_EQ(title, fixture.Title.Plain);
    // Another object number gives another key.
    decrypt.DecryptString(fixture.Title.Stored, title, fixture.Title.Number + 1, 0);
    EXPECT_NE(title, fixture.Title.Plain);

    TkwStreamRef in(MakeSource(ToBytes(fixture.Content.Stored)));
    TkwStreamRef out(MakeSink());
    decrypt.DecryptStream(*in.get(), *out.get(), fixture.Content.Stored.size(), fixture.Content.Number, 0);
    out->Reset();
    EXPECT_EQ(Drain(*out.get()), ToBytes(fixture.Content.Plain));
  }
}

// Every crypt stream of a document checks the password again; the key comes from the shared cache.
TEST(TkwDecryptTest, RepeatedChecksAreAnsweredFromTheCache) {
  const CryptFixture fixture = LoadCryptFixture("aes_128");
  const TkwEncryptionSettings settings = fixture.Settings();
  TkwEncryptionSettings checked;
  ASSERT_TRUE(MakeDecrypt(settings).CheckPassword(checked, "user"));
  TkwPasswordCheckCache& cache = *settings.GetCheckCache();
  ASSERT_TRUE(cache.Valid);
  cache.FileKey.fill(0xAB);  // a marker a new derivation would not give

  TkwDecrypt again = MakeDecrypt(settings);
  ASSERT_TRUE(again.CheckPassword(checked, "user"));
  EXPECT_EQ(KeyHex(again), "abababababababababababababababab");

  // Another password, or other Encrypt values, are not answered from it.
  EXPECT_FALSE(MakeDecrypt(settings).CheckPassword(checked, "nope"));
  TkwDecrypt owner = MakeDecrypt(settings);
  ASSERT_TRUE(owner.CheckPassword(checked, "owner"));
  EXPECT_EQ(KeyHex(owner), fixture["FileKey"]);
  TkwEncryptionSettings copy = settings;
  EXPECT_NE(copy.GetCheckCache(), settings.GetCheckCache());
}

TEST(TkwDecryptTest, ReadsBeforeResetAndAfterIt) {
  const CryptFixture fixture = LoadCryptFixture("rc4_40");
  const TkwEncryptionSettings settings = fixture.Settings();
  TkwDecrypt decrypt(fixture.Title.Stored, "", settings, TkwCryptAlgorithm::cryptRC4, 0, fixture.Title.Number, 0);
  TkwEncryptionSettings checked;
  ASSERT_TRUE(decrypt.CheckPassword(checked, "user"));
  EXPECT_EQ(decrypt.LookChar(), 'S');
  EXPECT_EQ(decrypt.GetChar(), 'S');
  decrypt.Reset();
  std::string all;
  for (int c = decrypt.GetChar(); c >= 0; c = decrypt.GetChar()) all.push_back(static_cast<char>(c));
  EXPECT_EQ(all, fixture.Title.Plain);
  EXPECT_EQ(decrypt.LookChar(), -1);
}

}  // namespace
}  // namespace kw::test
