/*
 * Adds the look-ups the OOXML readers use to the nodes of a parsed XML document, and loads a
 * document from a stream.
 */
#include "kwXMLParser.h"

namespace kw {

std::vector<PXMLNode> PXMLNode::GetChildNodes() const {
  std::vector<PXMLNode> nodes;
  for (PXMLNode child = GetFirstChild(); child; child = child.GetNextSibling()) nodes.push_back(child);
  return nodes;
}

PXMLNode PXMLNode::FindChild(std::string_view name) const noexcept {
  for (PXMLNode child = GetFirstChild(); child; child = child.GetNextSibling())
    if (child.IsElement() && child.GetName() == name) return child;
  return {};
}

UnicodeString PXMLNode::GetAttribute(std::string_view name) const {
  std::string_view value;
  return FindAttributeValue(name, value) ? UTF8ToUnicode(value) : UnicodeString();
}

// An empty attribute counts as absent here, where GetAttribute gives empty text for both; a caller
// can thus supply a default with value_or.
std::optional<UnicodeString> PXMLNode::FindAttribute(std::string_view name) const {
  std::string_view value;
  if (!FindAttributeValue(name, value) || value.empty()) return std::nullopt;
  return UTF8ToUnicode(value);
}

void TXMLDocument::LoadFromStream(Stream& stream) { LoadFromBytes(stream.ReadRemaining()); }

}  // namespace kw
