#pragma once

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Streams.h"
#include "kwvPDBaseDoc.h"

namespace kw::test {

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A PDF whose objects 1..n are bodies, with a classic table and a trailer holding /Size and trailer.
inline std::string BuildPdf(const std::vector<std::string>& bodies, std::string_view trailer) {
  std::string out = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
  }
  const std::size_t xref = out.size();
  out += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
  for (const std::size_t offset : offsets) {
    char line[24];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " " + std::string(trailer) + " >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

// A store over bytes held in memory; the bytes outlive the store.
struct TMemoryDoc {
  explicit TMemoryDoc(std::string_view bytes)
      : File(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())) {}
  void Load(const AnsiString& password = {}) { Doc.LoadDocument(&File, password); }

  MemoryStream File;
  TkwPDBaseDoc Doc;
};

}  // namespace kw::test
