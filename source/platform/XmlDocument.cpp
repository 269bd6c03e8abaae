#include "XmlDocument.h"

#include <pugixml.hpp>

namespace kw {
namespace {

// Blank text kept where it is an element's only content: a single blank between two runs is text.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_ws_pcdata_single;

pugi::xml_node Node(pugi::xml_node_struct* node) noexcept { return pugi::xml_node(node); }

}  // namespace

XmlNodeType XmlNode::GetType() const noexcept {
  switch (Node(FNode).type()) {
    case pugi::node_null: return XmlNodeType::Null;
    case pugi::node_document: return XmlNodeType::Document;
    case pugi::node_element: return XmlNodeType::Element;
    case pugi::node_pcdata: return XmlNodeType::Text;
    case pugi::node_cdata: return XmlNodeType::CData;
    default: return XmlNodeType::Other;
  }
}

std::string_view XmlNode::GetName() const noexcept {
  const pugi::xml_node node = Node(FNode);
  return node.type() == pugi::node_element ? std::string_view(node.name()) : std::string_view();
}

std::string_view XmlNode::GetText() const noexcept {
  const pugi::xml_node first = Node(FNode).first_child();
  return first.type() == pugi::node_pcdata ? std::string_view(first.value()) : std::string_view();
}

bool XmlNode::FindAttributeValue(std::string_view name, std::string_view& value) const noexcept {
  for (pugi::xml_attribute a = Node(FNode).first_attribute(); a; a = a.next_attribute()) {
    if (name == a.name()) {
      value = a.value();
      return true;
    }
  }
  return false;
}

XmlNode XmlNode::GetParent() const noexcept { return XmlNode(Node(FNode).parent().internal_object()); }

XmlNode XmlNode::GetFirstChild() const noexcept { return XmlNode(Node(FNode).first_child().internal_object()); }

XmlNode XmlNode::GetNextSibling() const noexcept {
  return XmlNode(Node(FNode).next_sibling().internal_object());
}

XmlDocument::XmlDocument() : FDocument(std::make_unique<pugi::xml_document>()) {}

XmlDocument::~XmlDocument() = default;

void XmlDocument::LoadFromBytes(std::span<const std::uint8_t> bytes) {
  const pugi::xml_parse_result result =
      FDocument->load_buffer(bytes.data(), bytes.size(), kParseOptions, pugi::encoding_auto);
  if (!result) {
    FDocument->reset();
    throw EXmlParseError(result.description(), static_cast<std::uint64_t>(result.offset));
  }
}

XmlNode XmlDocument::GetRoot() const noexcept { return XmlNode(FDocument->document_element().internal_object()); }

}  // namespace kw
