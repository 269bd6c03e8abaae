// The property-modifier reader over arbitrary bytes: the bytes are cut into modifiers and applied to a
// paragraph (with a one-row table in its per-run record) and to a run; the same bytes serve as the Data
// stream, so nested modifiers are followed too.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "kwvDOCParser.h"
#include "kwWordDOMParagraphs.h"
#include "kwWordDOMTables.h"

namespace {

class TSource : public kw::readers::TkwDOCModifierSource {
 public:
  explicit TSource(std::span<const std::uint8_t> data) : FData(data) {}
  kw::readers::TkwBinaryReader* GetDataStreamReader() override { return &FData; }
  kw::UnicodeString GetFontName(int index) override { return index == 0 ? u"Arial" : u"Default"; }

 private:
  kw::readers::TkwBinaryReader FData;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kw::readers;
  const std::span<const std::uint8_t> bytes(data, size);
  TSource source(bytes);
  const TkwDOCHelperFunctions helper;
  TkwBinaryReader reader(bytes);
  const TkwPRLList list = helper.GetPRLs(reader, static_cast<std::int64_t>(size));

  kw::TkwParagraph paragraph;
  auto record = std::make_unique<TkwDocSpecificProperties>();
  record->EnsureTable().InsertRow(std::make_unique<kw::TkwTableRow>(0, 4));
  paragraph.GetParagraphProperties()->SetAdditionalInfo(std::move(record));
  helper.ParseParagraphProperties(paragraph, &list, &source, reader);

  kw::TkwRun run;
  run.GetRunProperties()->SetAdditionalInfo(std::make_unique<TkwDocSpecificProperties>());
  helper.ParseTextRunProperties(run, &list, &source, reader);
  return 0;
}
