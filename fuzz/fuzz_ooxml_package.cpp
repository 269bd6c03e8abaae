// OOXML package over arbitrary bytes: the six parts of a DOCX package, each related part and each parsed,
// then the DOCX parser set filling a document context and reading the body, the sections and the core
// properties; the bytes are also read as a relationships part and as document content (property elements and
// body items), since inflated parts rarely survive mutation.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "Exceptions.h"
#include "Streams.h"
#include "kwDOCXPackage.h"
#include "kwXMLParser.h"
#include "kwvDOCXParser.h"

namespace {

void Parse(std::unique_ptr<kw::MemoryStream> stream) {
  if (!stream) return;
  try {
    kw::TXMLDocument document;
    document.LoadFromStream(*stream);
    for (kw::PXMLNode node = document.GetDocumentElement().GetFirstChild(); node; node = node.GetNextSibling()) {
      node.FindChild("w:rPr");
      node.GetAttribute("w:val");
      node.GetNodeValue();
    }
  } catch (const kw::Exception&) {
  }
}

// The bytes as one part: every property element below the root through the DOCX readers.
void ReadProperties(const std::uint8_t* data, std::size_t size) {
  try {
    kw::TXMLDocument document;
    document.LoadFromBytes({data, size});
    static constexpr std::string_view kTags[] = {"w:pPr", "w:rPr", "w:tcMar", "w:cnfStyle", "w:pBdr"};
    std::vector<kw::PXMLNode> nodes;
    kw::TkwDOCXHelperFunctions::GetNodes(document.GetDocumentElement(), kTags, nodes);
    const kw::TkwDocumentMediator mediator(nullptr);
    const kw::TkwDOCXHelperFunctions helper;
    kw::TkwConditionalFormat regions;
    for (const kw::PXMLNode node : nodes) {
      helper.GetParagraphProperties(node, mediator);
      helper.GetRunProperties(node, mediator);
      kw::TkwDOCXHelperFunctions::GetMargins(node);
      kw::TkwDOCXHelperFunctions::ReadConditionalFormat(node, regions);
    }
  } catch (const kw::Exception&) {
  }
}

// An empty zip archive: the package the item reader is handed for bare content.
const kw::TkwDOCXPackage& EmptyPackage() {
  static const std::uint8_t kEmptyZip[22] = {'P', 'K', 5, 6};
  static kw::MemoryStream stream(std::span<const std::uint8_t>(kEmptyZip, sizeof kEmptyZip));
  static const kw::TkwDOCXPackage package(stream, kw::TkwFileMode::tfOpened);
  return package;
}

// The bytes as one part: its outermost paragraphs, tables and runs through the item reader.
void ReadItems(const std::uint8_t* data, std::size_t size) {
  try {
    kw::TXMLDocument document;
    document.LoadFromBytes({data, size});
    static constexpr std::string_view kTags[] = {"w:p", "w:tbl", "w:r", "w:fldSimple", "mc:AlternateContent"};
    std::vector<kw::PXMLNode> nodes;
    kw::TkwDOCXHelperFunctions::GetNodes(document.GetDocumentElement(), kTags, nodes);
    kw::TkwDocumentMediator mediator(nullptr);
    const kw::TkwDOCXHelperFunctions helper;
    for (const kw::PXMLNode node : nodes) {
      try {
        helper.GetParsedDocItem(node, mediator, EmptyPackage(), mediator.GetResourceCollection(), nullptr, nullptr,
                                nullptr, nullptr);
      } catch (const kw::Exception&) {
      }
    }
  } catch (const kw::Exception&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    kw::TkwRelationshipList relations;
    relations.LoadRelations({data, size}, "word/sub");
    for (int i = 0; i < relations.GetCount(); ++i) relations.GetRelationship(relations.GetItem(i).GetId());
  } catch (const kw::Exception&) {
  }

  ReadProperties(data, size);
  ReadItems(data, size);

  kw::MemoryStream input(std::span<const std::uint8_t>(data, size));
  try {
    const kw::TkwDOCXPackage package(input, kw::TkwFileMode::tfOpened);
    Parse(package.GetMainDocumentStream());
    Parse(package.GetStyleStream());
    Parse(package.GetNumberingStream());
    Parse(package.GetThemeStream());
    Parse(package.GetDocumentSettingsStream());
    Parse(package.GetCorePropStream());
    if (const kw::TkwPackagePart* main = package.GetDocumentPart()) {
      const kw::TkwRelationshipList& relations = main->GetRelationList();
      for (int i = 0; i < relations.GetCount() && i < 64; ++i) {
        const std::string& id = relations.GetItem(i).GetId();
        Parse(package.GetResourceStream(id));
        if (const auto part = package.GetPackagePart(id)) Parse(package.GetPartStream(*part));
      }
    }
    kw::TkwDocumentMediator mediator(nullptr);
    kw::TkwDOCXParser parser(package, mediator);
    kw::TkwDOCXMainDocumentParser& main = *parser.GetDOCXDocumentParser();
    // Each query on its own: a malformed main part raises out of each.
    for (const auto& query : {+[](kw::TkwDOCXMainDocumentParser& m) { m.Initialize(); },
                              +[](kw::TkwDOCXMainDocumentParser& m) { m.GetDocumentProperties(); },
                              +[](kw::TkwDOCXMainDocumentParser& m) { m.Sections(); },
                              +[](kw::TkwDOCXMainDocumentParser& m) { m.GetEnumerator(); }}) {
      try {
        query(main);
      } catch (const kw::Exception&) {
      }
    }
  } catch (const kw::Exception&) {
  }
  return 0;
}
