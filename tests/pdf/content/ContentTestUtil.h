#pragma once

#include <memory>
#include <string>
#include <vector>

#include "../parser/ParserTestStore.h"
#include "../store/StoreTestUtil.h"

namespace kw::test {

// A stream object's text with its /Length filled in; entries go inside the dictionary.
inline std::string StreamObject(const std::string& entries, const std::string& data) {
  return "<<" + entries + " /Length " + std::to_string(data.size()) + ">>\nstream\n" + data + "\nendstream";
}

// A file whose object n is bodies[n - 1], with a cross-reference table, loaded into a test store. Tests
// and the fuzz target make functions and colour spaces from its objects, so references resolve.
// trailerEntries go into the trailer (a /Root for files that renderers open).
class ObjectFile {
 public:
  explicit ObjectFile(const std::vector<std::string>& bodies, const std::string& trailerEntries = "")
      : FBytes(BuildPdf(bodies, trailerEntries)), FStore(FBytes) {
    FStore.Load();
  }

  TkwPDBaseObject* Get(std::uint32_t number) { return FStore.GetObject(number); }
  const std::string& GetBytes() const noexcept { return FBytes; }

 private:
  std::string FBytes;  // before FStore, which reads it
  ParserTestStore FStore;
};

}  // namespace kw::test
