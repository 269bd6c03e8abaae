#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "Exceptions.h"

namespace pugi {
struct xml_node_struct;
class xml_document;
}  // namespace pugi

namespace kw {

inline constexpr const char* kMsgXmlParse = "XML parse error";

// Malformed XML. The message is the parser's description of the fault; the byte offset is kept in a field.
class EXmlParseError : public Exception {
 public:
  EXmlParseError(const char* message, std::uint64_t offset) : Exception(message), FOffset(offset) {}
  std::uint64_t GetOffset() const noexcept { return FOffset; }

 private:
  std::uint64_t FOffset;
};

enum class XmlNodeType : std::uint8_t { Null, Document, Element, Text, CData, Other };

// Handle on a node of an XmlDocument: valid while the document lives; a default handle is "no node".
// Names and texts are UTF-8 views into the document.
class XmlNode {
 public:
  XmlNode() = default;
  explicit XmlNode(pugi::xml_node_struct* node) noexcept : FNode(node) {}

  explicit operator bool() const noexcept { return FNode != nullptr; }
  bool operator==(const XmlNode& other) const noexcept { return FNode == other.FNode; }

  XmlNodeType GetType() const noexcept;
  bool IsElement() const noexcept { return GetType() == XmlNodeType::Element; }
  // The qualified name ("w:p"); empty for nodes other than elements.
  std::string_view GetName() const noexcept;
  // The character data that directly follows the start tag, up to the next markup; empty when the first
  // child is no text.
  std::string_view GetText() const noexcept;
  // The attribute value of exactly that qualified name; nothing when absent.
  bool FindAttributeValue(std::string_view name, std::string_view& value) const noexcept;

  XmlNode GetParent() const noexcept;
  XmlNode GetFirstChild() const noexcept;
  XmlNode GetNextSibling() const noexcept;

 protected:
  pugi::xml_node_struct* GetHandle() const noexcept { return FNode; }

 private:
  pugi::xml_node_struct* FNode = nullptr;
};

// XML DOM loaded from bytes in one go. The encoding comes from a byte-order mark or the declaration (UTF-8,
// UTF-16, UTF-32, Latin-1). Predefined entities and character references are decoded; a DTD is skipped and
// its entities are never expanded, so "&name;" stays as written. Comments and processing instructions are
// not kept. Line ends become LF. Blank text between elements is dropped, but an element whose only content
// is blank text keeps it.
// Not thread-safe; nodes are valid until the next Load or the document's end.
class XmlDocument {
 public:
  XmlDocument();
  XmlDocument(const XmlDocument&) = delete;
  XmlDocument& operator=(const XmlDocument&) = delete;
  virtual ~XmlDocument();

  // Raises EXmlParseError for malformed XML, an input without a root element included.
  void LoadFromBytes(std::span<const std::uint8_t> bytes);
  XmlNode GetRoot() const noexcept;

 private:
  std::unique_ptr<pugi::xml_document> FDocument;
};

}  // namespace kw
