// The document's XMP metadata packet, the sRGB output intent of the PDF/A levels and the catalog entries
// that name them.
#include "kwvPDFMetadata.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <vector>

#include "kwvCustomPDFEngine.h"
#include "kwvExPDFEngine.h"
#include "kwvSRGBProfile.h"

namespace kw::writer {
namespace {

// Bound to the rdf prefix once, on the rdf:RDF element that GetXMPPacket opens, so the blocks
// inside it can use rdf: names without declaring them again.
constexpr const char* kRDFNamespace = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
constexpr const char* kPDFAIdNamespace = "http://www.aiim.org/pdfa/ns/id/";
// Compared for exact equality with the names in FAttachFileSpecs, so a different case or an added
// path does not count as the invoice.
constexpr const char* kInvoiceAttachment = "ZUGFeRD-invoice.xml";

// Counts the space and every control character below it as blank, and an empty text too. A
// no-break space (U+00A0) is above the limit and makes the text non-blank.
bool IsBlank(std::u16string_view text) noexcept {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c <= u' '; });
}

// Accepts only an ASCII subset of XML names, without a colon, because the caller puts the schema
// prefix and colon in front. "Rev-2.1" passes; "2nd" fails on its first character and "My Key" on
// the space. Names that pass go into tags unescaped, so widening this set affects the markup
// directly.
bool IsXMLName(std::u16string_view name) noexcept {
  if (name.empty()) return false;
  const auto letter = [](char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_'; };
  if (!letter(name.front())) return false;
  return std::all_of(name.begin(), name.end(), [&](char16_t c) {
    return letter(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
  });
}

// "D:yyyymmddhhnnss+hh'mm'" as the XMP date "yyyy-mm-ddThh:nn:ss+hh:mm".
std::string XMPDate(const std::string& pdfDate) {
  // The last character read is at index 21, so 22 characters are enough and the closing apostrophe
  // may be absent. Anything shorter or without "D:" gives an empty string.
  if (pdfDate.size() < 22 || pdfDate.compare(0, 2, "D:") != 0) return {};
  const std::string_view d(pdfDate);
  std::string out;
  out.append(d.substr(2, 4)).append("-").append(d.substr(6, 2)).append("-").append(d.substr(8, 2));
  out.append("T").append(d.substr(10, 2)).append(":").append(d.substr(12, 2)).append(":").append(d.substr(14, 2));
  // Takes sign and hours together from 16 to 18 and skips the apostrophe at 19:
  // "D:20240131093005+01'00'" becomes "2024-01-31T09:30:05+01:00".
  out.append(d.substr(16, 3)).append(":").append(d.substr(20, 2));
  return out;
}

// Content goes in as it stands, which lets calls nest and lists be passed as markup. Plain text
// therefore has to go through XMLEscape before it gets here.
std::string Element(const std::string& name, const std::string& content) {
  return "<" + name + ">" + content + "</" + name + ">";
}

// Each block declares the one prefix its content uses, so blocks can be added or left out
// independently. The empty rdf:about makes all of them describe the same resource, the document
// itself.
std::string Description(const char* prefix, const char* uri, const std::string& content) {
  return std::string("<rdf:Description rdf:about=\"\" xmlns:") + prefix + "=\"" + uri + "\">" + content +
         "</rdf:Description>\r\n";
}

// Takes raw text and escapes it itself, unlike Element. Passing text that is already escaped would
// turn "&amp;" into "&amp;amp;".
std::string LanguageAlternative(std::u16string_view text) {
  return "<rdf:Alt><rdf:li xml:lang=\"x-default\">" + XMLEscape(text) + "</rdf:li></rdf:Alt>";
}

// Expects a whole code point, never a surrogate; XMLEscape joins or drops those first. The lead
// byte carries the length and the top bits, each following byte six more: U+20AC gives E2 82 AC,
// U+1F600 gives F0 9F 98 80.
void AppendUTF8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | c >> 6);
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | c >> 12);
    out += char(0x80 | (c >> 6 & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | c >> 18);
    out += char(0x80 | (c >> 12 & 0x3F));
    out += char(0x80 | (c >> 6 & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

// How a property of the standard schemas holds its value. Other: a date, number, flag or structure, which
// a custom entry's text cannot stand for.
enum class TXMPForm : std::uint8_t { Text, LanguageAlternative, Bag, Seq, Other };

// One row of the table that decides, at the PDF/A levels, whether a custom entry is accepted and
// what markup surrounds its value.
struct TPredefinedProperty {
  TkwCustomDocInfoSchema Schema;
  std::u16string_view Name;
  TXMPForm Form;
  bool Written;  // the packet carries it from the document information or the writer
};

// The Written flags mirror what GetXMPPacket emits, so a property added there needs its flag set
// here as well. The flag holds even when the packet skips a blank field: a custom pdf:Keywords is
// refused whether or not the document has keywords. Names are matched by case, and a property
// without a row counts as undefined and gets an extension schema.
constexpr TPredefinedProperty kPredefined[] = {
    {TkwCustomDocInfoSchema::schAdobePDF, u"Keywords", TXMPForm::Text, true},
    {TkwCustomDocInfoSchema::schAdobePDF, u"PDFVersion", TXMPForm::Text, false},
    {TkwCustomDocInfoSchema::schAdobePDF, u"Producer", TXMPForm::Text, true},
    {TkwCustomDocInfoSchema::schBasic, u"Advisory", TXMPForm::Bag, false},
    {TkwCustomDocInfoSchema::schBasic, u"BaseURL", TXMPForm::Text, false},
    {TkwCustomDocInfoSchema::schBasic, u"CreateDate", TXMPForm::Other, true},
    {TkwCustomDocInfoSchema::schBasic, u"CreatorTool", TXMPForm::Text, true},
    {TkwCustomDocInfoSchema::schBasic, u"Identifier", TXMPForm::Bag, false},
    {TkwCustomDocInfoSchema::schBasic, u"Label", TXMPForm::Text, false},
    {TkwCustomDocInfoSchema::schBasic, u"MetadataDate", TXMPForm::Other, true},
    {TkwCustomDocInfoSchema::schBasic, u"ModifyDate", TXMPForm::Other, true},
    {TkwCustomDocInfoSchema::schBasic, u"Nickname", TXMPForm::Text, false},
    {TkwCustomDocInfoSchema::schBasic, u"Rating", TXMPForm::Other, false},
    {TkwCustomDocInfoSchema::schBasic, u"Thumbnails", TXMPForm::Other, false},
    {TkwCustomDocInfoSchema::schDublinCore, u"contributor", TXMPForm::Bag, false},
    {TkwCustomDocInfoSchema::schDublinCore, u"coverage", TXMPForm::Text, false},
    {TkwCustomDocInfoSchema::schDublinCore, u"creator", TXMPForm::Seq, true},
    {TkwCustomDocInfoSchema::schDublinCore, u"date", TXMPForm::Other, false},
    {TkwCustomDocInfoSchema::schDublinCore, u"description", TXMPForm::LanguageAlternative, true},
    {TkwCustomDocInfoSchema::schDublinCore, u"format", TXMPForm::Text, false},
    {TkwCustomDocInfoSchema::schDublinCore, u"identifier", TXMPForm::Text, false},
    {TkwCustomDocInfoSchema::schDublinCore, u"language", TXMPForm::Bag, false},
    {TkwCustomDocInfoSchema::schDublinCore, u"publisher", TXMPForm::Bag, false},
    {TkwCustomDocInfoSchema::schDublinCore, u"relation", TXMPForm::Bag, false},
    {TkwCustomDocInfoSchema::schDublinCore, u"rights", TXMPForm::LanguageAlternative, false},
    {TkwCustomDocInfoSchema::schDublinCore, u"source", TXMPForm::Text, false},
    {TkwCustomDocInfoSchema::schDublinCore, u"subject", TXMPForm::Bag, false},
    {TkwCustomDocInfoSchema::schDublinCore, u"title", TXMPForm::LanguageAlternative, true},
    {TkwCustomDocInfoSchema::schDublinCore, u"type", TXMPForm::Bag, false},
    {TkwCustomDocInfoSchema::schJobTicket, u"JobRef", TXMPForm::Other, false},
    {TkwCustomDocInfoSchema::schRightsManagement, u"Certificate", TXMPForm::Text, false},
    {TkwCustomDocInfoSchema::schRightsManagement, u"Marked", TXMPForm::Other, false},
    {TkwCustomDocInfoSchema::schRightsManagement, u"Owner", TXMPForm::Bag, false},
    {TkwCustomDocInfoSchema::schRightsManagement, u"UsageTerms", TXMPForm::LanguageAlternative, false},
    {TkwCustomDocInfoSchema::schRightsManagement, u"WebStatement", TXMPForm::Text, false},
    {TkwCustomDocInfoSchema::schPagedText, u"MaxPageSize", TXMPForm::Other, false},
    {TkwCustomDocInfoSchema::schPagedText, u"NPages", TXMPForm::Other, false},
    {TkwCustomDocInfoSchema::schPagedText, u"Fonts", TXMPForm::Other, false},
    {TkwCustomDocInfoSchema::schPagedText, u"Colorants", TXMPForm::Other, false},
    {TkwCustomDocInfoSchema::schPagedText, u"PlateNames", TXMPForm::Seq, false},
};

// The standard schema's own property of that name; nullptr for a property the schema does not define.
const TPredefinedProperty* FindPredefined(const TkwPDFCustomDocInfo& entry) noexcept {
  // Schema and name must both match, since one name can mean different things: "Identifier" in the
  // basic schema is a Bag, "identifier" in Dublin Core is Text.
  for (const TPredefinedProperty& property : kPredefined) {
    if (property.Schema == entry.Schema && property.Name == entry.Name) return &property;
  }
  return nullptr;
}

// The entry's value in the form its property has.
std::string CustomValue(const TkwPDFCustomDocInfo& entry, TXMPForm form) {
  const std::string text = XMLEscape(entry.Value);
  switch (form) {
    // Gets the raw value, not the escaped copy, because LanguageAlternative does its own escaping.
    case TXMPForm::LanguageAlternative: return LanguageAlternative(entry.Value);
    // The whole value becomes a single list item; "a, b" is not split into two.
    case TXMPForm::Bag: return "<rdf:Bag><rdf:li>" + text + "</rdf:li></rdf:Bag>";
    case TXMPForm::Seq: return "<rdf:Seq><rdf:li>" + text + "</rdf:li></rdf:Seq>";
    default: return text;
  }
}

// The extension schema that describes, as text, each custom property the standard schemas do not define.
std::string ExtensionSchemas(const std::vector<const TkwPDFCustomDocInfo*>& entries) {
  // The ordered map gives one schema block per schema in a stable order. The names are views into
  // the entries, which must stay alive and unchanged until the string is built.
  std::map<TkwCustomDocInfoSchema, std::vector<std::u16string_view>> bySchema;
  for (const TkwPDFCustomDocInfo* entry : entries) {
    auto& names = bySchema[entry->Schema];
    // A property is declared once however many entries carry it.
    if (std::find(names.begin(), names.end(), entry->Name) == names.end()) names.push_back(entry->Name);
  }
  // With nothing to describe the result is empty rather than an empty Bag, so the caller can
  // append it unconditionally.
  if (bySchema.empty()) return {};
  std::string schemas;
  for (const auto& [schema, names] : bySchema) {
    std::string properties;
    for (const std::u16string_view name : names) {
      // The value type "Text" has to agree with GetCustomMetadataDescriptions, which writes
      // properties without a table row in the Text form.
      properties += "<rdf:li rdf:parseType=\"Resource\">" + Element("pdfaProperty:name", XMLEscape(name)) +
                    Element("pdfaProperty:valueType", "Text") + Element("pdfaProperty:category", "external") +
                    Element("pdfaProperty:description", "Custom document property") + "</rdf:li>\r\n";
    }
    // Namespace and prefix come from the same two functions that write the property itself, so the
    // description and the element it describes cannot drift apart.
    schemas += "<rdf:li rdf:parseType=\"Resource\">" + Element("pdfaSchema:schema", "Custom document properties") +
               Element("pdfaSchema:namespaceURI", CustomDocInfoNamespace(schema)) +
               Element("pdfaSchema:prefix", CustomDocInfoPrefix(schema)) +
               Element("pdfaSchema:property", "<rdf:Seq>\r\n" + properties + "</rdf:Seq>") + "</rdf:li>\r\n";
  }
  return "<rdf:Description rdf:about=\"\" xmlns:pdfaExtension=\"http://www.aiim.org/pdfa/ns/extension/\" "
         "xmlns:pdfaSchema=\"http://www.aiim.org/pdfa/ns/schema#\" "
         "xmlns:pdfaProperty=\"http://www.aiim.org/pdfa/ns/property#\">" +
         Element("pdfaExtension:schemas", "<rdf:Bag>\r\n" + schemas + "</rdf:Bag>") + "</rdf:Description>\r\n";
}

}  // namespace

// Pairs with CustomDocInfoNamespace: both switches need the same cases, or a prefix would be bound
// to another schema's URI. schAdobePDF and any value not listed fall to "pdf".
const char* CustomDocInfoPrefix(TkwCustomDocInfoSchema schema) noexcept {
  switch (schema) {
    case TkwCustomDocInfoSchema::schBasic: return "xmp";
    case TkwCustomDocInfoSchema::schDublinCore: return "dc";
    case TkwCustomDocInfoSchema::schJobTicket: return "xmpBJ";
    case TkwCustomDocInfoSchema::schRightsManagement: return "xmpRights";
    case TkwCustomDocInfoSchema::schPagedText: return "xmpTPg";
    default: return "pdf";
  }
}

const char* CustomDocInfoNamespace(TkwCustomDocInfoSchema schema) noexcept {
  switch (schema) {
    case TkwCustomDocInfoSchema::schBasic: return "http://ns.adobe.com/xap/1.0/";
    case TkwCustomDocInfoSchema::schDublinCore: return "http://purl.org/dc/elements/1.1/";
    case TkwCustomDocInfoSchema::schJobTicket: return "http://ns.adobe.com/xap/1.0/bj/";
    case TkwCustomDocInfoSchema::schRightsManagement: return "http://ns.adobe.com/xap/1.0/rights/";
    case TkwCustomDocInfoSchema::schPagedText: return "http://ns.adobe.com/xap/1.0/t/pg/";
    default: return "http://ns.adobe.com/pdf/1.3/";
  }
}

std::string XMLEscape(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // Joins a surrogate pair and steps over its second half. For D83D DE00 that is 0x10000 + (0x3D
    // << 10) + 0x200 = 0x1F600. The index check keeps a high surrogate at the end of the text from
    // reading past it.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      continue;  // a lone surrogate is no character
    }
    // Inside this switch "continue" moves on to the next character of the loop; only the default
    // case reaches the filter below. Quotes are escaped too, so the result also fits into a
    // double-quoted attribute.
    switch (c) {
      case U'&': out += "&amp;"; continue;
      case U'<': out += "&lt;"; continue;
      case U'>': out += "&gt;"; continue;
      case U'"': out += "&quot;"; continue;
      case U'\r': out += "&#xD;"; continue;  // parsers would turn a bare CR into LF
      default: break;
    }
    // XML 1.0 forbids these characters even as numeric references, so they are dropped instead of
    // escaped. Tab and LF are allowed and pass through.
    if ((c < 0x20 && c != U'\t' && c != U'\n') || c == 0xFFFE || c == 0xFFFF) continue;
    AppendUTF8(out, c);
  }
  return out;
}

// --- The packet ---

std::string TkwCustomPDFEngine::GetXMPPacket() {
  const TkwPDFSubVersion version = GetPDFPreferences().GetVersion();
  // One time stamp serves the create, modify and metadata dates, so the three always agree.
  const std::string now = XMPDate(GetCreationTime());
  TkwDocInfo& info = GetDocInfo();
  // The begin attribute holds the UTF-8 byte order mark, which tells packet scanners the encoding;
  // the id is the fixed value the XMP standard prescribes.
  std::string packet = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\r\n";
  packet += "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\r\n";
  packet += std::string("<rdf:RDF xmlns:rdf=\"") + kRDFNamespace + "\">\r\n";
  // The invoice block speaks of a file that was embedded, not merely named.
  if (version == TkwPDFSubVersion::sPDFA_VER3B &&
      std::any_of(FAttachFileSpecs.begin(), FAttachFileSpecs.end(),
                  [](const auto& entry) { return entry.second == kInvoiceAttachment; })) {
    packet += "<rdf:Description rdf:about=\"\" xmlns:zf=\"urn:ferd:pdfa:CrossIndustryDocument:invoice:1p0#\">\r\n"
              "<zf:ConformanceLevel>BASIC</zf:ConformanceLevel>\r\n"
              "<zf:DocumentFileName>ZUGFeRD-invoice.xml</zf:DocumentFileName>\r\n"
              "<zf:DocumentType>INVOICE</zf:DocumentType>\r\n"
              "<zf:Version>1.0</zf:Version></rdf:Description>\r\n";
  }
  // Each entry of the information dictionary has its counterpart here, with the same value.
  std::string basic = Element("xmp:CreateDate", now);
  if (!IsBlank(info.GetCreator())) basic += Element("xmp:CreatorTool", XMLEscape(info.GetCreator()));
  basic += Element("xmp:ModifyDate", now) + Element("xmp:MetadataDate", now);
  packet += Description("xmp", CustomDocInfoNamespace(TkwCustomDocInfoSchema::schBasic), basic);
  // The producer constant is UTF-8 while XMLEscape takes UTF-16, hence the conversion before
  // escaping.
  std::string pdf = Element("pdf:Producer", XMLEscape(UTF8ToUnicode(kPDFProducer)));
  if (!IsBlank(info.GetKeywords())) pdf += Element("pdf:Keywords", XMLEscape(info.GetKeywords()));
  packet += Description("pdf", CustomDocInfoNamespace(TkwCustomDocInfoSchema::schAdobePDF), pdf);
  std::string dc;
  if (!IsBlank(info.GetTitle())) dc += Element("dc:title", LanguageAlternative(info.GetTitle()));
  if (!IsBlank(info.GetAuthor())) {
    dc += Element("dc:creator", "<rdf:Seq><rdf:li>" + XMLEscape(info.GetAuthor()) + "</rdf:li></rdf:Seq>");
  }
  if (!IsBlank(info.GetSubject())) dc += Element("dc:description", LanguageAlternative(info.GetSubject()));
  // The block is written only if title, author or subject gave it content, so no empty Description
  // appears.
  if (!dc.empty()) packet += Description("dc", CustomDocInfoNamespace(TkwCustomDocInfoSchema::schDublinCore), dc);
  if (IsPDFALevel(version)) {
    // Only 1B and 2B are tested; any other level that IsPDFALevel accepts is declared as part 3. A
    // new level needs its own case here.
    const char* part = version == TkwPDFSubVersion::sPDFA_VER1B   ? "1"
                       : version == TkwPDFSubVersion::sPDFA_VER2B ? "2"
                                                                  : "3";
    packet += std::string("<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"") + kPDFAIdNamespace + "\">\r\n" +
              Element("pdfaid:part", part) + "\r\n" + Element("pdfaid:conformance", "B") +
              "\r\n</rdf:Description>\r\n";
  }
  // Custom entries come last, as complete Description blocks of their own, and still have to be
  // inside rdf:RDF.
  packet += GetCustomMetadataDescriptions();
  packet += "\r\n</rdf:RDF>\r\n</x:xmpmeta>\r\n<?xpacket end=\"w\"?>";
  return packet;
}

std::string TkwCustomPDFEngine::GetMatafileDictionaryObjStr() {
  // Cleared first, so that a document without a packet leaves 0 here and not a number from an
  // earlier run.
  FmetadataObject = 0;
  // The PDF/A levels always get a packet. Elsewhere one is written only if a custom entry yields
  // text, and the empty result tells GetDocumentExtrasStr to leave out /Metadata.
  if (!IsPDFALevel(GetPDFPreferences().GetVersion()) && GetCustomMetadataDescriptions().empty()) return {};
  const std::string packet = GetXMPPacket();
  FmetadataObject = NextObjNo();
  // Never compressed: PDF/A wants the packet readable by tools that do not know PDF filters.
  std::vector<std::uint8_t> data(packet.begin(), packet.end());
  // Encryption is given the object number, so the number is taken first. /Length is read from the
  // vector afterwards and thus matches the bytes that are written.
  EncryptStream(data, 0, FmetadataObject);
  WriteObjStr("/Type/Metadata/Subtype/XML/Length " + std::to_string(data.size()) + kPDFCRLF, FmetadataObject, false);
  WriteBytes(std::string("stream") + kPDFCRLF);
  WriteBytes({reinterpret_cast<const char*>(data.data()), data.size()});
  WriteBytes(std::string(kPDFCRLF) + "endstream" + kPDFCRLF + "endobj" + kPDFCRLF);
  return std::to_string(FmetadataObject);
}

// --- Output intent ---

std::string TkwCustomPDFEngine::GetDestinationProfileObjStr() {
  // Each call writes a profile stream of its own under a new number and returns that number as
  // text; the caller adds " 0 R".
  const int objNo = NextObjNo();
  const std::span<const std::uint8_t> profile = SRGBProfile();
  std::vector<std::uint8_t> data(profile.begin(), profile.end());
  EncryptStream(data, 0, objNo);
  // /N 3 and the three 0 to 1 pairs of /Range stand for the three RGB components and must change
  // together with /Alternate if the profile ever does.
  WriteObjStr("<</Range[ 0 1 0 1 0 1]/Alternate/DeviceRGB/Length " + std::to_string(data.size()) + "/N 3>>", objNo,
              false);
  WriteBytes(std::string("stream") + kPDFCRLF);
  WriteBytes({reinterpret_cast<const char*>(data.data()), data.size()});
  WriteBytes(std::string(kPDFCRLF) + "endstream" + kPDFCRLF + "endobj" + kPDFCRLF);
  return std::to_string(objNo);
}

void TkwCustomPDFEngine::WriteICCColourSpace() {
  if (!IsPDFALevel(GetPDFPreferences().GetVersion())) return;
  // The colour space takes its number before the profile does but is written after it, since one
  // object cannot be written inside another. If the numbers are 12 and 13, object 12 reads
  // "[/ICCBased 13 0 R]".
  FColourSpaceObject = NextObjNo();
  const std::string profile = GetDestinationProfileObjStr();
  WriteObjStr("[/ICCBased " + profile + " 0 R]", FColourSpaceObject, true);
}

// --- Catalog entries ---

std::string TkwCustomPDFEngine::GetDocumentExtrasStr() {
  const TkwPDFSubVersion version = GetPDFPreferences().GetVersion();
  std::string text;
  // Building this text also writes whole objects to the output, so it has to be finished before
  // the catalog object itself is begun.
  if (!FAttachDocumemetFileList.empty()) {
    if (const std::string names = GetEmbeddedFilesRef(); !names.empty()) text += " /Names " + names;
  }
  // GetXMPPacket looks through FAttachFileSpecs during this call, so attachments must be listed
  // there by now for the invoice block to appear.
  if (const std::string metadata = GetMatafileDictionaryObjStr(); !metadata.empty()) {
    text += "/Metadata " + metadata + " 0 R";
  }
  if (IsPDFALevel(version)) {
    text += "/OutputIntents[<</OutputCondition()/DestOutputProfile " + GetDestinationProfileObjStr() +
            " 0 R/Type/OutputIntent/S/GTS_PDFA1/OutputConditionIdentifier(Custom)/Info(sRGB IEC61966-2.1)"
            "/RegistryName(http://www.color.org)>>]";
  }
  // Only a number is reserved here, for the catalog to refer to; 0 means that the document has no
  // outline.
  FOutlines = 0;
  if (!GetTOCItemList().empty()) {
    FOutlines = NextObjNo();
    text += "/Outlines " + GetObjRef(FOutlines);
  }
  // /AF ties the attached files to the document as a whole and is written for PDF/A-3 alone, the
  // part that admits attachments of any format.
  if (version == TkwPDFSubVersion::sPDFA_VER3B && !FAttachFileSpecs.empty()) {
    text += "/AF [";
    for (std::size_t i = 0; i < FAttachFileSpecs.size(); ++i) {
      text += (i ? " " : "") + GetObjRef(FAttachFileSpecs[i].first);
    }
    text += "]";
  }
  return text;
}

// --- Custom entries of the extended engine ---

void TkwExPDFEngine::AddCustomDocInfo(std::unique_ptr<TkwPDFCustomDocInfo> entry) {
  // A null entry, or one that arrives before the document is started, is dropped without an error
  // and destroyed with its pointer.
  if (!entry || !IsDocumentStarted()) return;
  // Entries whose name is no XML name skip the checks because GetCustomMetadataDescriptions leaves
  // them out of the packet.
  if (IsPDFALevel(GetPDFPreferences().GetVersion()) && IsXMLName(entry->Name)) {
    // A property written twice, or a date, number or structure given as text, fails validation.
    const TPredefinedProperty* predefined = FindPredefined(*entry);
    if (predefined && (predefined->Written || predefined->Form == TXMPForm::Other)) {
      throw ExPDFANotAllowed("PDF/A metadata cannot take " + std::string(CustomDocInfoPrefix(entry->Schema)) + ":" +
                             UnicodeToUTF8(entry->Name) + " as a custom entry");
    }
    // Compares against the entries already accepted. The throw comes before the entry is stored,
    // so a refused one leaves the list as it was.
    for (const auto& earlier : FCstDocInfoList) {
      if (earlier->Schema == entry->Schema && earlier->Name == entry->Name) {
        throw ExPDFANotAllowed("PDF/A metadata cannot take " + std::string(CustomDocInfoPrefix(entry->Schema)) +
                               ":" + UnicodeToUTF8(entry->Name) + " twice");
      }
    }
  }
  FCstDocInfoList.push_back(std::move(entry));
}

std::string TkwExPDFEngine::GetCustomMetadataDescriptions() {
  const bool pdfa = IsPDFALevel(GetPDFPreferences().GetVersion());
  std::string text;
  std::vector<const TkwPDFCustomDocInfo*> undefined;
  for (const auto& entry : FCstDocInfoList) {
    // The entry stays in the list but gets no element, as a name such as "My Key" would break the
    // XML.
    if (!IsXMLName(entry->Name)) continue;
    const std::string name = std::string(CustomDocInfoPrefix(entry->Schema)) + ":" + UnicodeToUTF8(entry->Name);
    // At the PDF/A levels a property takes its schema's form, and one the schema lacks is described.
    const TPredefinedProperty* predefined = pdfa ? FindPredefined(*entry) : nullptr;
    // Collected here and described in one extension block at the end. The pointers stay valid
    // because the list keeps the entries and is not changed in this loop.
    if (pdfa && !predefined) undefined.push_back(entry.get());
    // Without a table row, and for every entry outside PDF/A, the value is written as plain text.
    text += Description(CustomDocInfoPrefix(entry->Schema), CustomDocInfoNamespace(entry->Schema),
                        Element(name, CustomValue(*entry, predefined ? predefined->Form : TXMPForm::Text)));
  }
  return text + ExtensionSchemas(undefined);
}

}  // namespace kw::writer
