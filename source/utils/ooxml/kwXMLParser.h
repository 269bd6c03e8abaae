#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "Streams.h"
#include "Strings.h"
#include "XmlDocument.h"

namespace kw {

// Node of a loaded OOXML part with the look-ups of the readers. Names are matched exactly, prefix and case
// included ("w:rPr"); namespace URIs are not resolved. A default node is nil. Valid while its document lives.
class PXMLNode : public XmlNode {
 public:
  PXMLNode() = default;
  PXMLNode(XmlNode node) noexcept : XmlNode(node) {}  // NOLINT: every node of a tree is a PXMLNode

  std::string_view GetNodeName() const noexcept { return GetName(); }
  // The element's text up to its first markup, with entities and character references decoded.
  UnicodeString GetNodeValue() const { return UTF8ToUnicode(GetText()); }

  PXMLNode GetFirstChild() const noexcept { return XmlNode::GetFirstChild(); }
  PXMLNode GetNextSibling() const noexcept { return XmlNode::GetNextSibling(); }
  // The child nodes in document order, text and comments included.
  std::vector<PXMLNode> GetChildNodes() const;

  // The first direct child element of exactly that name; nil when none.
  PXMLNode FindChild(std::string_view name) const noexcept;
  // The attribute's value; empty text when absent.
  UnicodeString GetAttribute(std::string_view name) const;
  // The attribute's value; nothing when the attribute is absent or empty.
  std::optional<UnicodeString> FindAttribute(std::string_view name) const;
};

// The DOM of one OOXML part, parsed whole. Raises EXmlParseError for malformed XML.
class TXMLDocument : public XmlDocument {
 public:
  // Parses the bytes from the stream's position to its end.
  void LoadFromStream(Stream& stream);
  PXMLNode GetDocumentElement() const noexcept { return GetRoot(); }
};

// The document class of relationship parts.
class IXMLDocument : public TXMLDocument {};

}  // namespace kw
