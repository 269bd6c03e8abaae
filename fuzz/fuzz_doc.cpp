// A Word 97-2003 package over arbitrary bytes: the main-document parser reads the piece table, property
// runs, story texts and sections.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "Exceptions.h"
#include "Streams.h"
#include "kwWordDOMMediator.h"
#include "kwWordDOMSections.h"
#include "kwvDOCParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::unique_ptr<kw::readers::TkwDOCPackage> package;
  try {
    kw::MemoryStream stream(std::span<const std::uint8_t>(data, size));
    package = std::make_unique<kw::readers::TkwDOCPackage>(stream, u"");
  } catch (const kw::Exception&) {
    return 0;  // refused or damaged containers
  }
  kw::TkwDocumentMediator mediator(nullptr);
  kw::readers::TkwDOCParser parser(*package, mediator);
  auto& main = static_cast<kw::readers::TkwDOCMainDocumentParser&>(*parser.GetDocumentParser());
  main.Initialize();  // raises nothing for damaged data
  const auto sections = main.Sections();
  for (const char16_t* story : kw::readers::TkwDOCMainDocumentParser::StoryNames()) (void)main.GetStoryText(story);
  return 0;
}
