#pragma once

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "kwvPDArray.h"
#include "kwvPDBoolean.h"
#include "kwvPDDictionary.h"
#include "kwvPDInteger.h"
#include "kwvPDName.h"
#include "kwvPDReal.h"
#include "kwvPDStream.h"
#include "kwvPDString.h"
#include "kwvPDUtils.h"

namespace kw::test {

inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string ParserFixture(const std::string& name) {
  return ReadFileBytes(std::string(KW_TEST_DATA_DIR) + "/pdf/parser/" + name);
}

// The decoded bytes of a stream object.
inline std::string StreamData(TkwPDStream& stream) {
  stream.Reset();
  std::string out;
  TBytes buffer;
  while (const std::size_t got = stream.GetStream()->Read(buffer, 65536))
    out.append(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
  return out;
}

inline std::uint64_t Fnv64(std::string_view bytes) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (const char c : bytes) h = (h ^ static_cast<std::uint8_t>(c)) * 0x100000001b3ULL;
  return h;
}

inline std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const char c : bytes) {
    out.push_back(kDigits[static_cast<std::uint8_t>(c) >> 4]);
    out.push_back(kDigits[static_cast<std::uint8_t>(c) & 15]);
  }
  return out;
}

inline bool DecodableFilters(TkwPDDictionary& dict) {
  const auto known = [](const TkwPDBaseObject* f) {
    return f != nullptr && (f->IsName("FlateDecode") || f->IsName("Fl") || f->IsName("LZWDecode") || f->IsName("LZW"));
  };
  TkwPDBaseObject* filter = dict.LookUp("Filter");
  if (filter == nullptr || filter->IsNull()) return true;
  if (auto* array = dynamic_cast<TkwPDArray*>(filter)) {
    for (int i = 0; i < array->GetLength(); ++i)
      if (!known(array->Get(i))) return false;
    return true;
  }
  return known(filter);
}

// qpdf's view of a string: text strings (UTF-16BE with its byte-order mark, or bytes that read as
// PDFDocEncoding, taken here as Latin-1 printable text) as "(u" + hex of UTF-8 + ")", others as hex bytes.
inline std::string StringCanon(std::string_view bytes) {
  std::string utf8;
  const auto put = [&](std::uint32_t cp) {
    if (cp < 0x80) {
      utf8.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      utf8.push_back(static_cast<char>(0xC0 | cp >> 6));
      utf8.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      utf8.push_back(static_cast<char>(0xE0 | cp >> 12));
      utf8.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
      utf8.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      utf8.push_back(static_cast<char>(0xF0 | cp >> 18));
      utf8.push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
      utf8.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
      utf8.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  };
  const auto byteAt = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  if (bytes.size() >= 2 && byteAt(0) == 0xFE && byteAt(1) == 0xFF && bytes.size() % 2 == 0) {
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      std::uint32_t unit = byteAt(i) << 8 | byteAt(i + 1);
      if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
        const std::uint32_t low = byteAt(i + 2) << 8 | byteAt(i + 3);
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
      put(unit);
    }
    return "(u" + Hex(utf8) + ")";
  }
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::uint8_t c = byteAt(i);
    const bool text = (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n' || c == '\r' || (c >= 0xA1 && c != 0xAD);
    if (!text) return "(" + Hex(bytes) + ")";
    put(c);
  }
  return "(u" + Hex(utf8) + ")";
}

// The canonical text of an object that scripts/make_parser_corpus_expect.py also builds from qpdf's view.
inline void CanonicalText(TkwPDBaseObject* object, std::string& out, int depth = 0) {
  if (object == nullptr || object->IsNull() || depth > 64) {
    out += "null";
  } else if (auto* boolean = dynamic_cast<TkwPDBoolean*>(object)) {
    out += boolean->GetValue() ? "true" : "false";
  } else if (auto* integer = dynamic_cast<TkwPDInteger*>(object)) {
    out += std::to_string(integer->GetValue());
  } else if (auto* real = dynamic_cast<TkwPDReal*>(object)) {
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", static_cast<double>(real->GetValue()));
    out += text;
  } else if (auto* name = dynamic_cast<TkwPDName*>(object)) {
    out += "/" + Hex(name->GetValue());
  } else if (auto* string = dynamic_cast<TkwPDString*>(object)) {
    out += StringCanon(string->IsHexString() ? HexDigitsToText(string->GetValue()) : string->GetValue());
  } else if (object->IsIndirectRef()) {
    out += "R(" + std::to_string(object->GetObjNumber()) + "," + std::to_string(object->GetGenNumber()) + ")";
  } else if (auto* array = dynamic_cast<TkwPDArray*>(object)) {
    out += "[";
    for (int i = 0; i < array->GetLength(); ++i) {
      if (i > 0) out += " ";
      CanonicalText(array->GetRefObj(i), out, depth + 1);
    }
    out += "]";
  } else if (auto* dict = dynamic_cast<TkwPDDictionary*>(object)) {
    std::map<std::string, std::string> entries;  // a repeated key: the last one counts
    for (int i = 0; i < dict->GetLength(); ++i) {
      TkwPDBaseObject* value = dict->GetValueRefObj(i);
      std::string text;
      CanonicalText(value, text, depth + 1);
      if (value == nullptr || value->IsNull())
        entries.erase(dict->GetKey(i));
      else
        entries[dict->GetKey(i)] = text;
    }
    out += "<<";
    bool first = true;
    for (const auto& [key, text] : entries) {
      if (!first) out += " ";
      first = false;
      out += "/" + Hex(key) + " " + text;
    }
    out += ">>";
  } else if (auto* stream = dynamic_cast<TkwPDStream*>(object)) {
    out += "stream";
    auto* streamDict = dynamic_cast<TkwPDDictionary*>(stream->GetDict());
    CanonicalText(streamDict, out, depth + 1);
    if (streamDict != nullptr && DecodableFilters(*streamDict)) {
      char text[32];
      std::snprintf(text, sizeof text, " data:%016llx", static_cast<unsigned long long>(Fnv64(StreamData(*stream))));
      out += text;
    }
  } else {
    out += "?";
  }
}

inline std::string CanonicalText(TkwPDBaseObject* object) {
  std::string out;
  CanonicalText(object, out);
  return out;
}

}  // namespace kw::test
