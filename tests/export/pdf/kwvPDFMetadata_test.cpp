/*
 * Checks the XMP packet, custom information entries and sRGB profile that the PDF engine writes,
 * by reading finished documents back. A case builds its own engine for one PDF version, calls
 * BeginDoc, adds custom entries or draws, and finishes; custom entries go in between BeginDoc and
 * the finish. The resulting bytes go to TWrittenPDF, and the checks follow references from object
 * 1, the catalog, to the stream under test. Where a command line tool has to read the result, the
 * document is also written to a temporary directory.
 */
#include "kwvPDFMetadata.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "export/pdf/PDFContentCheck.h"
#include "export/pdf/PDFExtrasEngine.h"
#include "kwvSRGBProfile.h"

namespace kw::writer {
namespace {

using pdftest::HaveTool;
using pdftest::RunTool;
using pdftest::TExtrasEngine;
using pdftest::TTempDir;
using pdftest::TWrittenPDF;

// The search resumes one character after the last hit, so overlapping matches count too: "aa" is
// found twice in "aaa".
std::size_t CountOf(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::unique_ptr<TkwPDFCustomDocInfo> Custom(TkwCustomDocInfoSchema schema, std::u16string name,
                                            std::u16string value) {
  auto entry = std::make_unique<TkwPDFCustomDocInfo>();
  entry->Schema = schema;
  entry->Name = std::move(name);
  entry->Value = std::move(value);
  return entry;
}

// The packet of every combination of level and custom entries: one /Metadata at most, the PDF/A claim only
// at the PDF/A levels, the information entries under the schemas that hold them, values escaped and in
// UTF-8, the byte count as /Length, and encrypted like every other stream.
TEST(TkwPDFMetadataTest, PacketPerLevel) {
  struct TCase {
    const char* name;
    TkwPDFSubVersion version;
    bool custom;
    bool encrypted;
    const char* part;  // nullptr: no PDF/A claim; "": no packet at all
  };
  // At the plain versions custom entries are what bring a packet into being: the first row has
  // none and gets no packet, the second has some and gets one. The PDF/A rows get a packet either
  // way.
  const TCase cases[] = {
      {"plain", TkwPDFSubVersion::sPDF_VER14, false, false, ""},
      {"plain with custom entries", TkwPDFSubVersion::sPDF_VER17, true, false, nullptr},
      {"encrypted with custom entries", TkwPDFSubVersion::sPDF_VER16, true, true, nullptr},
      {"PDF/A-1b", TkwPDFSubVersion::sPDFA_VER1B, false, false, "1"},
      {"PDF/A-1b with custom entries", TkwPDFSubVersion::sPDFA_VER1B, true, false, "1"},
      {"PDF/A-2b", TkwPDFSubVersion::sPDFA_VER2B, false, false, "2"},
      {"PDF/A-3b", TkwPDFSubVersion::sPDFA_VER3B, true, false, "3"},
  };
  // The title mixes markup characters, quotes, letters of two and three UTF-8 bytes, a surrogate
  // pair that must become the single four-byte sequence F0 9F 98 80, and a carriage return. The
  // last has to be written as a character reference, since an XML parser turns a literal one into
  // a line feed.
  const std::u16string title = u"Title <&> \"\u00dcber\" \u65e5\u672c \U0001F600\r";
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TTempDir dir;
    TExtrasEngine engine(c.version);
    engine.GetEncryption().SetEnabled(c.encrypted);
    engine.GetEncryption().SetUserPassword("");
    engine.GetDocInfo().SetTitle(title);
    engine.GetDocInfo().SetAuthor(u"\u0410\u0432\u0442\u043e\u0440 & Co");
    engine.GetDocInfo().SetSubject(u"Subject");
    engine.GetDocInfo().SetKeywords(u"one, two");
    engine.GetDocInfo().SetCreator(u"Creator");
    engine.BeginDoc();
    if (c.custom) {
      engine.AddCustomDocInfo(Custom(TkwCustomDocInfoSchema::schBasic, u"Label", u"a < b"));
      engine.AddCustomDocInfo(Custom(TkwCustomDocInfoSchema::schDublinCore, u"rights", u"\u00a9 2026"));
      // A name with spaces cannot be an XML element name, so this entry is accepted without an
      // error but its value must not reach the packet.
      engine.AddCustomDocInfo(Custom(TkwCustomDocInfoSchema::schAdobePDF, u"not a name", u"dropped"));
    }
    const std::string bytes = engine.FinishTo(dir.Path() / "m.pdf");
    const TWrittenPDF pdf(bytes);
    ASSERT_TRUE(pdf.GetProblems().empty());
    const std::string catalog = pdf.Object(1);
    const bool pdfa = IsPDFALevel(c.version);
    EXPECT_EQ(CountOf(catalog, "/OutputIntents"), pdfa ? 1u : 0u);
    // The null test comes first because nullptr stands for a packet without a claim, and such a
    // row must go on to the checks below.
    if (c.part && *c.part == 0) {
      EXPECT_EQ(catalog.find("/Metadata"), std::string::npos);
      continue;
    }
    ASSERT_EQ(CountOf(catalog, "/Metadata"), 1u) << catalog;
    const std::vector<int> ref = pdf.References(1, "/Metadata");
    ASSERT_EQ(ref.size(), 1u);
    const std::string raw = pdf.StreamData(ref[0]);
    // Compares two conditions, so it tests both ways: the marker must be readable in a clear
    // document and must not be in an encrypted one.
    EXPECT_EQ(raw.find("xmpmeta") == std::string::npos, c.encrypted);
    if (c.encrypted) {
      int status = 0;
      // The encrypted packet cannot be searched directly, so qpdf writes a decrypted copy with its
      // streams uncompressed, and the text is looked for in that whole file.
      RunTool("qpdf --decrypt --stream-data=uncompress '" + (dir.Path() / "m.pdf").string() + "' '" +
                  (dir.Path() / "d.pdf").string() + "'",
              status);
      EXPECT_EQ(status, 0);
      std::ifstream in(dir.Path() / "d.pdf", std::ios::binary);
      const std::string clear{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      EXPECT_NE(clear.find("<xmp:Label>a &lt; b</xmp:Label>"), std::string::npos);
      continue;
    }
    // Without a filter the packet stays plain text in the file, which also lets the searches below
    // work on the raw stream data.
    EXPECT_EQ(pdf.Object(ref[0]).find("/Filter"), std::string::npos);
    // EF BB BF is U+FEFF in UTF-8, the byte order mark an XMP packet header carries.
    EXPECT_TRUE(raw.starts_with("<?xpacket begin=\"\xEF\xBB\xBF\""));
    EXPECT_EQ(raw.find("pdf:Author"), std::string::npos);
    // The literal is split before "ber" because a hex escape takes in every hex digit that
    // follows, and b and e are hex digits.
    EXPECT_NE(raw.find("<rdf:li xml:lang=\"x-default\">Title &lt;&amp;&gt; &quot;\xC3\x9C" "ber&quot; "
                       "\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80&#xD;</rdf:li>"),
              std::string::npos);
    EXPECT_NE(raw.find("<dc:creator><rdf:Seq><rdf:li>\xD0\x90\xD0\xB2\xD1\x82\xD0\xBE\xD1\x80 &amp; Co</rdf:li>"),
              std::string::npos);
    for (const char* element : {"<xmp:CreateDate>2026-03-01T12:34:56", "<xmp:CreatorTool>Creator<",
                                "<pdf:Keywords>one, two<", "<pdf:Producer>", "<dc:description>"}) {
      EXPECT_NE(raw.find(element), std::string::npos) << element;
    }
    EXPECT_EQ(raw.find("pdfaid") != std::string::npos, pdfa);
    if (c.part) EXPECT_NE(raw.find(std::string("<pdfaid:part>") + c.part + "<"), std::string::npos);
    EXPECT_EQ(raw.find("<xmp:Label>a &lt; b</xmp:Label>") != std::string::npos, c.custom);
    // At the PDF/A levels a property of a standard schema takes its schema's form; one it lacks is described.
    const std::string rights = pdfa ? "<dc:rights><rdf:Alt><rdf:li xml:lang=\"x-default\">\xC2\xA9 2026</rdf:li>"
                                      "</rdf:Alt></dc:rights>"
                                    : "<dc:rights>\xC2\xA9 2026</dc:rights>";
    EXPECT_EQ(raw.find(rights) != std::string::npos, c.custom);
    EXPECT_EQ(raw.find("pdfaExtension") != std::string::npos, false);  // Label and rights are the schemas' own
    EXPECT_EQ(raw.find("dropped"), std::string::npos);
    // The searches above only find fragments; parsing the extracted packet shows that the whole of
    // it is well-formed XML.
    if (HaveTool("xmllint") && HaveTool("pdfinfo")) {
      int status = 0;
      const std::string out =
          RunTool("pdfinfo -meta '" + (dir.Path() / "m.pdf").string() + "' | xmllint --noout -", status);
      EXPECT_EQ(status, 0) << out;
    }
  }
}

// At the PDF/A levels a custom entry the packet already carries, or one whose property holds a date, number or
// structure, is refused when handed in; a name no standard schema defines is described in an extension schema
// under its own namespace.
TEST(TkwPDFMetadataTest, PDFACustomEntries) {
  struct TCase {
    TkwCustomDocInfoSchema Schema;
    const char16_t* Name;
    bool Refused;
    const char* Written;  // in the packet when taken
  };
  using S = TkwCustomDocInfoSchema;
  // The first four names are ones the packet fills itself, the next three hold a date, a boolean
  // and a number. Of those taken, publisher becomes a one-item bag, UsageTerms a language
  // alternative and Nickname plain text, while Department and Edition need a description in an
  // extension schema.
  const TCase cases[] = {
      {S::schBasic, u"CreateDate", true, ""},
      {S::schBasic, u"CreatorTool", true, ""},
      {S::schAdobePDF, u"Producer", true, ""},
      {S::schDublinCore, u"title", true, ""},
      {S::schDublinCore, u"date", true, ""},
      {S::schRightsManagement, u"Marked", true, ""},
      {S::schPagedText, u"NPages", true, ""},
      {S::schDublinCore, u"publisher", false, "<dc:publisher><rdf:Bag><rdf:li>v</rdf:li></rdf:Bag></dc:publisher>"},
      {S::schRightsManagement, u"UsageTerms", false, "<rdf:li xml:lang=\"x-default\">v</rdf:li>"},
      {S::schBasic, u"Nickname", false, "<xmp:Nickname>v</xmp:Nickname>"},
      {S::schAdobePDF, u"Department", false, "<pdfaProperty:name>Department</pdfaProperty:name>"},
      {S::schPagedText, u"Edition", false, "<pdfaSchema:prefix>xmpTPg</pdfaSchema:prefix>"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(UnicodeToUTF8(c.Name));
    TExtrasEngine engine(TkwPDFSubVersion::sPDFA_VER1B);
    engine.BeginDoc();
    if (c.Refused) {
      EXPECT_THROW(engine.AddCustomDocInfo(Custom(c.Schema, c.Name, u"v")), ExPDFANotAllowed);
    } else {
      engine.AddCustomDocInfo(Custom(c.Schema, c.Name, u"v"));
      // The same property twice would be written twice.
      EXPECT_THROW(engine.AddCustomDocInfo(Custom(c.Schema, c.Name, u"w")), ExPDFANotAllowed);
    }
    // Finishing also follows the refused calls, so an exception from AddCustomDocInfo must leave
    // the engine able to complete the document.
    const std::string bytes = engine.Finish();
    const TWrittenPDF pdf(bytes);
    const std::vector<int> ref = pdf.References(1, "/Metadata");
    ASSERT_EQ(ref.size(), 1u);
    const std::string raw = pdf.StreamData(ref[0]);
    if (c.Refused) {
      EXPECT_EQ(raw.find(">v<"), std::string::npos) << raw;
    } else {
      EXPECT_NE(raw.find(c.Written), std::string::npos) << raw;
      // The second attempt used another value so that a refused duplicate can be told from the
      // entry that was kept.
      EXPECT_EQ(raw.find(">w<"), std::string::npos) << raw;
    }
  }
  // Outside the PDF/A levels the entries are taken as given.
  TExtrasEngine plain;
  plain.BeginDoc();
  EXPECT_NO_THROW(plain.AddCustomDocInfo(Custom(S::schBasic, u"CreateDate", u"v")));
  EXPECT_NE(plain.Finish().find("<xmp:CreateDate>v</xmp:CreateDate>"), std::string::npos);
}

// At the PDF/A levels the output intent and the /CS0 colour space that drawing colours use both carry the
// whole profile, with its real size as /Length; other versions write neither.
TEST(TkwPDFMetadataTest, OutputIntentProfile) {
  const std::span<const std::uint8_t> profile = SRGBProfile();
  // An ICC header is 128 bytes long, and the reads at offsets 8, 9 and 36 below depend on at least
  // that much data.
  ASSERT_GT(profile.size(), 128u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(profile.data()) + 36, 4), "acsp");
  // Byte 8 is the major version and the high half of byte 9 the minor one. Version 2.1 gives 33
  // and passes against 36; version 4.2 gives 66 and fails.
  EXPECT_LE(profile[8] * 16 + (profile[9] >> 4), 2 * 16 + 4);  // ICC version 2.4 at most
  for (const TkwPDFSubVersion version : {TkwPDFSubVersion::sPDF_VER17, TkwPDFSubVersion::sPDFA_VER1B}) {
    const bool pdfa = IsPDFALevel(version);
    SCOPED_TRACE(pdfa);
    TTempDir dir;
    TExtrasEngine engine(version);
    engine.GetCompression().SetEnabled(false);
    engine.BeginDoc();
    // Drawing with a brush colour makes the page content select a colour space, which the /CS0 cs
    // search below relies on.
    engine.GetBrush().Color = 0x0A0AC8;
    engine.Rectangle(72, 72, 144, 144, true);
    const TWrittenPDF pdf(engine.FinishTo(dir.Path() / "i.pdf"));
    const std::vector<int> intent = pdf.References(1, "/DestOutputProfile");
    // The resources are read by fixed object number, as the catalog is by 1, so a change in the
    // order in which the engine numbers objects must be followed here.
    const std::string resources = pdf.Object(5);
    EXPECT_EQ(intent.size(), pdfa ? 1u : 0u);
    EXPECT_EQ(resources.find("/CS0 ") != std::string::npos, pdfa);
    if (!pdfa) continue;
    const std::vector<int> space = pdf.References(5, "/CS0");
    ASSERT_EQ(space.size(), 1u);
    // The colour space is reached in two steps: /CS0 in the resources refers to an array, and the
    // array's /ICCBased entry refers to the profile stream.
    const std::vector<int> based = pdf.References(space[0], "[/ICCBased");
    ASSERT_EQ(based.size(), 1u);
    for (const int objNo : {intent[0], based[0]}) {
      // /N is the number of colour components, three for RGB, and must agree with the embedded
      // profile.
      EXPECT_NE(pdf.Object(objNo).find("/N 3"), std::string::npos);
      const std::string data = pdf.StreamData(objNo);
      // The size is passed explicitly because a profile is binary data with zero bytes, at which a
      // plain C string would end.
      EXPECT_EQ(data, std::string(reinterpret_cast<const char*>(profile.data()), profile.size()));
    }
    EXPECT_NE(pdf.PageContent(pdf.Pages().at(0)).find("/CS0 cs"), std::string::npos);
    if (HaveTool("qpdf")) {
      int status = 0;
      const std::string out = RunTool("qpdf --check '" + (dir.Path() / "i.pdf").string() + "'", status);
      EXPECT_EQ(status, 0) << out;
    }
  }
}

}  // namespace
}  // namespace kw::writer
