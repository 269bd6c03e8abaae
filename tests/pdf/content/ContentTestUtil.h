#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "../parser/ParserTestStore.h"

namespace kw::test {

// A stream object's text with its /Length filled in; entries go inside the dictionary.
inline std::string StreamObject(const std::string& entries, const std::string& data) {
  return "<<" + entries + " /Length " + std::to_string(data.size()) + ">>\nstream\n" + data + "\nendstream";
}

// A file whose object n is bodies[n - 1], with a cross-reference table, loaded into a test store. Tests
// and the fuzz target make functions and colour spaces from its objects, so references resolve.
class ObjectFile {
 public:
  explicit ObjectFile(const std::vector<std::string>& bodies, const std::string& trailerEntries = "")
      : FBytes(Write(bodies, trailerEntries)), FStore(FBytes) {
    FStore.Load();
  }

  TkwPDBaseObject* Get(std::uint32_t number) { return FStore.GetObject(number); }
  const std::string& GetBytes() const noexcept { return FBytes; }

  // trailerEntries go into the trailer dictionary (a /Root for files that renderers open).
  static std::string Write(const std::vector<std::string>& bodies, const std::string& trailerEntries = "") {
    std::string out = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
      offsets.push_back(out.size());
      out += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
    }
    const std::size_t table = out.size();
    out += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
    char entry[32];
    for (const std::size_t offset : offsets) {
      std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
      out += entry;
    }
    out += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " " + trailerEntries + ">>\nstartxref\n" +
           std::to_string(table) + "\n%%EOF\n";
    return out;
  }

 private:
  std::string FBytes;  // before FStore, which reads it
  ParserTestStore FStore;
};

}  // namespace kw::test
