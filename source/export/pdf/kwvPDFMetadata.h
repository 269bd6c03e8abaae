#pragma once

// Custom entries of a PDF document's XMP metadata packet.

#include <cstdint>
#include <string>

#include "Strings.h"

namespace kw::writer {

// The XMP schema an entry belongs to, which gives its namespace prefix and URI.
enum class TkwCustomDocInfoSchema : std::uint8_t {
  schAdobePDF, schBasic, schDublinCore, schJobTicket, schRightsManagement, schPagedText
};

// One property of the packet: Name is the element's local name (an XML name of ASCII letters, digits, "_",
// "-" and "."; an entry with another name is left out), Value its text. URI is kept for callers only.
class TkwPDFCustomDocInfo {
 public:
  TkwCustomDocInfoSchema Schema = TkwCustomDocInfoSchema::schAdobePDF;
  UnicodeString URI = u"http://ns.adobe.com/pdf/1.3/";
  UnicodeString Name;
  UnicodeString Value;
};

// The namespace prefix and URI of a schema.
const char* CustomDocInfoPrefix(TkwCustomDocInfoSchema schema) noexcept;
const char* CustomDocInfoNamespace(TkwCustomDocInfoSchema schema) noexcept;
// Text as XML character data in UTF-8: markup characters and CR escaped, characters XML cannot hold left out.
std::string XMLEscape(std::u16string_view text);

}  // namespace kw::writer
