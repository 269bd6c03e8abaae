#pragma once

// How a CFF font names its glyphs: the 391 standard strings, charsets (glyph -> SID -> name) and encodings
// (character code -> SID), with the predefined ones built in. Lookups never fail: a missing SID gives the
// empty name, a missing code or name gives -1. The predefined tables are immutable shared data.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kw {

inline constexpr int kCFFStandardStringCount = 391;

class TkwCFFStandardStrings {
 public:
  // Standard string sid, or nothing for a SID outside 0..390.
  static std::string_view GetName(int sid) noexcept;
  // The SID of a standard string, or -1.
  static int GetSID(std::string_view name) noexcept;
};

struct TkwCodeSIDEncodingPair {
  int Code = 0;
  int SID = 0;
};

struct TkwCFFSupplement {
  int FCode = 0;
  int FGlyph = 0;  // a SID
};

// Character code -> SID; when a code or SID is listed twice the later pair wins.
class TkwCFFEncoding {
 public:
  virtual ~TkwCFFEncoding() = default;
  void Add(int code, int sid);
  // The code's SID from the code table, else from the supplements; -1 when neither has it.
  int GetSID(int code) const;
  int GetCode(int sid) const;
  const std::vector<TkwCodeSIDEncodingPair>& GetEncodingPairs() const noexcept { return FEncodingPairs; }
  const std::vector<TkwCFFSupplement>& GetSupplements() const noexcept { return FSupplement; }
  void AddSupplement(int code, int sid);

 private:
  std::vector<TkwCodeSIDEncodingPair> FEncodingPairs;
  std::unordered_map<int, int> FCodeToSID;
  std::unordered_map<int, int> FSIDToCode;
  std::vector<TkwCFFSupplement> FSupplement;
};

// An encoding read from the font; FFormat keeps the format byte as read, supplement flag included.
class TkwCFFEmbeddedEncoding : public TkwCFFEncoding {
 public:
  explicit TkwCFFEmbeddedEncoding(int format) : FFormat(format) {}
  int GetFormat() const noexcept { return FFormat; }

 private:
  int FFormat;
};

class TkwCFFStandardEncoding : public TkwCFFEncoding {
 public:
  TkwCFFStandardEncoding();
};

class TkwCFFExpertEncoding : public TkwCFFEncoding {
 public:
  TkwCFFExpertEncoding();
};

struct TkwCFFSIDNameCharsetPair {
  int FCharsetSID = 0;  // a CID in CID-keyed fonts
  std::string FCharsetName;
};

// Glyph -> SID -> name. Entry k describes glyph k + 1; glyph 0, ".notdef", is not listed. When a SID or
// name is listed twice the later pair answers lookups.
class TkwCFFCharset {
 public:
  virtual ~TkwCFFCharset() = default;
  void Add(int sid, std::string name);
  std::string GetName(int sid) const;
  int GetSID(std::string_view name) const;
  const std::vector<TkwCFFSIDNameCharsetPair>& GetSIDNamePairs() const noexcept { return FCharsetPairs; }

 private:
  std::vector<TkwCFFSIDNameCharsetPair> FCharsetPairs;
  std::unordered_map<int, std::size_t> FBySID;
  std::unordered_map<std::string, std::size_t> FByName;
};

class TkwCFFEmbeddedCharset : public TkwCFFCharset {
 public:
  explicit TkwCFFEmbeddedCharset(int format) : FFormat(format) {}
  int GetFormat() const noexcept { return FFormat; }

 private:
  int FFormat;
};

class TkwCFFISOAdobeCharset : public TkwCFFCharset {
 public:
  TkwCFFISOAdobeCharset();
};

class TkwCFFExpertCharset : public TkwCFFCharset {
 public:
  TkwCFFExpertCharset();
};

class TkwCFFExpertSubsetCharset : public TkwCFFCharset {
 public:
  TkwCFFExpertSubsetCharset();
};

}  // namespace kw
