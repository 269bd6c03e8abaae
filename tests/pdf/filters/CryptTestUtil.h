#pragma once

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "FilterTestUtil.h"
#include "kwvEncryptionSettings.h"

namespace kw::test {

inline std::string CryptFixturePath(const std::string& name) {
  return std::string(KW_TEST_DATA_DIR) + "/pdf/crypt/" + name;
}

// An empty, growing memory stream to write into (one reference, for the caller).
inline TkwStream* MakeSink() { return new TkwMemoryStream(std::make_unique<MemoryStream>(), 0, 0, false); }

inline std::string FromHex(std::string_view hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

inline std::string ToHex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const char c : bytes) {
    out.push_back(kDigits[static_cast<unsigned char>(c) >> 4]);
    out.push_back(kDigits[static_cast<unsigned char>(c) & 15]);
  }
  return out;
}

// One object of a fixture: its number, the bytes as stored in the file, and the clear bytes.
struct CryptObject {
  int Number = 0;
  std::string Stored;
  std::string Plain;
};

// A file encrypted by scripts/make_crypt_fixtures.py: its Encrypt values, qpdf's file key, three objects.
struct CryptFixture {
  std::map<std::string, std::string> Values;
  CryptObject Content, Title, Metadata;

  const std::string& operator[](const std::string& key) const { return Values.at(key); }

  // The settings as the object store fills them from the Encrypt dictionary and the trailer.
  TkwEncryptionSettings Settings() const {
    TkwEncryptionSettings settings;
    settings.SetOwnerPassword(FromHex(Values.at("O")));
    settings.SetUserPassword(FromHex(Values.at("U")));
    settings.SetFileID(FromHex(Values.at("ID")));
    settings.SetPermission(std::stoi(Values.at("P")));
    settings.SetEncryptMetadata(Values.at("EncryptMetadata") == "true");
    const bool aes = Values.at("V") == "4" && Values.at("R") == "4" && Values.at("CFM") == "AESV2";
    if (aes) settings.SetAlgorithm(TkwCryptAlgorithm::cryptAES);
    const std::string& length = Values.at("Length");
    if (length == "40") settings.SetLevel(TkwPDFEncryptionLevel::elRC4_40Bit);
    else if (length == "128") settings.SetLevel(aes ? TkwPDFEncryptionLevel::elAES_128Bit : TkwPDFEncryptionLevel::elRC4_128Bit);
    return settings;
  }
};

inline CryptFixture LoadCryptFixture(const std::string& name) {
  CryptFixture fixture;
  std::ifstream in(CryptFixturePath(name + ".txt"));
  for (std::string line; std::getline(in, line);) {
    const auto eq = line.find('=');
    if (eq != std::string::npos) fixture.Values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  const auto object = [&](const std::string& key) {
    std::istringstream parts(fixture.Values.at(key));
    CryptObject result;
    std::string stored, plain;
    parts >> result.Number >> stored >> plain;
    result.Stored = FromHex(stored);
    result.Plain = FromHex(plain);
    return result;
  };
  fixture.Content = object("Content");
  fixture.Title = object("Title");
  fixture.Metadata = object("Metadata");
  return fixture;
}

inline const std::vector<std::string>& CryptFixtureNames() {
  static const std::vector<std::string> names = {
      "rc4_40",           "rc4_128",          "rc4_128_none",      "aes_128", "aes_128_clearmeta",
      "rc4_128_v4_clearmeta", "empty_owner_128", "id32_literal_128", "id8_aes_128"};
  return names;
}

}  // namespace kw::test
