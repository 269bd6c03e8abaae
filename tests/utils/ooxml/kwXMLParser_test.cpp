/*
 * Checks the XML reader that the document parsers build on: text, encodings, child and attribute
 * look-up, and errors. Most tests load a literal through Load and inspect the root node. Names are
 * matched exactly, prefix and case included, and a look-up that fails gives an empty node or value
 * instead of throwing. Only malformed input raises, and it leaves the document without a root.
 */
#include "kwXMLParser.h"

#include <gtest/gtest.h>

#include <string>

#include "CorpusTestUtil.h"
#include "kwDOCXPackage.h"
#include "utils/ooxml/PackageFixtures.h"

namespace kw {
namespace {

using test::Bytes;

// Keeps the document alive for as long as its root node is in use.
struct TLoaded {
  TXMLDocument Document;
  PXMLNode Root;
};

std::unique_ptr<TLoaded> Load(std::string_view xml) {
  auto loaded = std::make_unique<TLoaded>();
  // The byte vector is a temporary that is gone after this statement, so the document must not
  // refer to it later. Malformed input throws here, before a root is taken.
  loaded->Document.LoadFromBytes(Bytes(xml));
  loaded->Root = loaded->Document.GetDocumentElement();
  return loaded;
}

TEST(kwXMLParserTest, ElementText) {
  struct TCase {
    std::string_view xml;
    std::u16string_view expected;
  };
  // The value is the element's own first piece of text. In <w:t>x<w:b/>y</w:t> the "y" after the
  // child is left out, and the "a" inside a nested <w:t> does not count for the <w:r> around it.
  const TCase cases[] = {
      // Blank-only text survives as an element's only content, preserved or not; the run reader decides.
      {"<w:t> </w:t>", u" "},
      {R"(<w:t xml:space="preserve"> </w:t>)", u" "},
      {"<w:t>\t\n</w:t>", u"\t\n"},
      {"<w:t>  a b  </w:t>", u"  a b  "},
      // Blanks between elements are no text.
      {"<w:r>\n  <w:t>a</w:t>\n</w:r>", u""},
      {"<w:t>x<w:b/>y</w:t>", u"x"},
      {"<w:t></w:t>", u""},
      {"<w:t/>", u""},
      {"<w:t>&lt;&gt;&quot;&apos;&amp;</w:t>", u"<>\"'&"},
      {"<w:t>&#233;&#xE9;&#x1F600;</w:t>", u"\u00e9\u00e9\U0001F600"},
      {"<w:t>a\r\nb\rc</w:t>", u"a\nb\nc"},
      {"<w:t>\xc3\xa9t\xc3\xa9</w:t>", u"\u00e9t\u00e9"},
      // Entities of a DTD are never expanded.
      {"<!DOCTYPE w:t [<!ENTITY e 'x'>]><w:t>&e;</w:t>", u"&e;"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.xml);
    EXPECT_EQ(Load(c.xml)->Root.GetNodeValue(), c.expected);
  }
}

TEST(kwXMLParserTest, NestedEntitiesStayUnexpanded) {
  std::string xml = "<!DOCTYPE a [<!ENTITY l0 'lol'>";
  // Each level refers ten times to the one below, so l9 would expand to 10^9 copies of "lol",
  // three billion characters. The reference must come back as written.
  for (int i = 1; i < 10; ++i) {
    xml += "<!ENTITY l" + std::to_string(i) + " '";
    for (int j = 0; j < 10; ++j) xml += "&l" + std::to_string(i - 1) + ";";
    xml += "'>";
  }
  xml += "]><a>&l9;</a>";
  EXPECT_EQ(Load(xml)->Root.GetNodeValue(), u"&l9;");
}

TEST(kwXMLParserTest, Encodings) {
  struct TCase {
    const char* name;
    std::string bytes;
  };
  const std::u16string text = u"<a>\u00e9</a>";
  std::string utf16le("\xff\xfe", 2);
  std::string utf16be("\xfe\xff", 2);
  for (char16_t c : text) {
    utf16le += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    utf16be += {static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
  }
  const TCase cases[] = {
      {"UTF-8 BOM", "\xef\xbb\xbf<a>\xc3\xa9</a>"},
      {"UTF-16LE BOM", utf16le},
      {"UTF-16BE BOM", utf16be},
      {"Latin-1 declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xe9</a>"},
  };
  // All four inputs must give the same name and text. In the Latin-1 case the lone byte E9 is not
  // valid UTF-8, so it reads correctly only if the declaration is honoured.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto loaded = Load(c.bytes);
    EXPECT_EQ(loaded->Root.GetNodeName(), "a");
    EXPECT_EQ(loaded->Root.GetNodeValue(), u"\u00e9");
  }
}

TEST(kwXMLParserTest, FindChildMatchesDirectChildrenExactly) {
  const auto loaded = Load(
      R"(<w:p><!--c--><w:RPR/><rPr n="bare"/><w:x><w:rPr n="deep"/></w:x>text<w:rPr n="1"/><w:rPr n="2"/></w:p>)");
  const PXMLNode& p = loaded->Root;
  // Two direct children match and the first one wins; the "deep" one inside w:x comes earlier in
  // the text but is not a direct child.
  EXPECT_EQ(p.FindChild("w:rPr").GetAttribute("n"), u"1");
  EXPECT_EQ(p.FindChild("rPr").GetAttribute("n"), u"bare");
  EXPECT_FALSE(p.FindChild("w:rpr"));
  EXPECT_FALSE(p.FindChild("w"));
  EXPECT_FALSE(p.FindChild(""));
  EXPECT_FALSE(p.FindChild("w:x").FindChild("w:x"));
  // An empty node answers with another empty node, so look-ups can be chained without a check
  // after each step.
  EXPECT_FALSE(PXMLNode().FindChild("w:rPr"));

  const std::vector<PXMLNode> children = p.GetChildNodes();
  ASSERT_EQ(children.size(), 6u);  // comments are not kept
  EXPECT_EQ(children[0].GetNodeName(), "w:RPR");
  EXPECT_EQ(children[3].GetType(), XmlNodeType::Text);
  EXPECT_EQ(children[3].GetNodeName(), "");
  EXPECT_EQ(children[5].GetAttribute("n"), u"2");
}

TEST(kwXMLParserTest, Attributes) {
  const auto loaded = Load(R"(<w:b w:val="true" w:empty="" val="plain" w:font="&#x41;&amp;&#233;"/>)");
  const PXMLNode& b = loaded->Root;
  struct TCase {
    std::string_view name;
    std::u16string_view value;
    bool found;
  };
  // An attribute that is present but empty counts as not found, so callers cannot tell w:empty
  // from w:missing.
  const TCase cases[] = {{"w:val", u"true", true},      {"val", u"plain", true},     {"w:font", u"A&\u00e9", true},
                         {"w:VAL", u"", false},         {"w:missing", u"", false},   {"w:empty", u"", false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(b.GetAttribute(c.name), c.value);
    const std::optional<UnicodeString> found = b.FindAttribute(c.name);
    EXPECT_EQ(found.has_value(), c.found);
    if (found) {
      EXPECT_EQ(*found, c.value);
    }
  }
}

// Words of two runs joined by a run holding a single blank stay apart in real documents.
TEST(kwXMLParserTest, CorpusBlankRunsKeepTheirText) {
  KW_SKIP_WITHOUT_CORPUS();
  const std::pair<const char*, int> cases[] = {{"docx/WithGIF.docx", 60}, {"docx/drawing.docx", 104}};
  for (const auto& [file, expected] : cases) {
    SCOPED_TRACE(file);
    const TkwDOCXPackage package(test::CorpusFile(file), TkwFileMode::tfOpened);
    TXMLDocument document;
    document.LoadFromStream(*package.GetMainDocumentStream());
    int blankRuns = 0;
    const PXMLNode root = document.GetDocumentElement();
    // Walks the tree in document order without recursion: first child, else next sibling, else the
    // next sibling of the nearest ancestor that has one. Climbing asks a parent only for its
    // sibling, so its children are not visited twice, and it stops at the root, where next stays
    // empty and ends the loop.
    for (PXMLNode node = root; node;) {
      if (node.GetNodeName() == "w:t") {
        const UnicodeString text = node.GetNodeValue();
        // Counts text that is not empty but consists of blanks only; a reader that dropped such
        // text would lower the count.
        if (!text.empty() && text.find_first_not_of(u" \t\r\n") == UnicodeString::npos) ++blankRuns;
      }
      PXMLNode next = node.GetFirstChild();
      while (!next && node && !(node == root)) {
        next = node.GetNextSibling();
        if (!next) node = node.GetParent();
      }
      node = next;
    }
    EXPECT_EQ(blankRuns, expected);
  }
}

TEST(kwXMLParserTest, MalformedXmlRaises) {
  // Blank input and a lone declaration are errors too, because a document needs a root element.
  const std::string_view cases[] = {"", "   ", "not xml", "<?xml version=\"1.0\"?>", "<a>", "<a></b>",
                                    "<a b=\"1></a>", "<a><b></a>"};
  for (std::string_view c : cases) {
    SCOPED_TRACE(c);
    TXMLDocument document;
    EXPECT_THROW(document.LoadFromBytes(Bytes(c)), EXmlParseError);
    // After a failed load the document must offer no partly built tree.
    EXPECT_FALSE(document.GetDocumentElement());
  }
}

TEST(kwXMLParserTest, LoadFromStreamReadsFromThePosition) {
  MemoryStream stream(Bytes("junk<root>x</root>"));
  // Skips the four bytes of "junk"; reading from the start would raise, as text before the root is
  // malformed.
  stream.SetPosition(4);
  IXMLDocument document;
  document.LoadFromStream(stream);
  EXPECT_EQ(document.GetDocumentElement().GetNodeName(), "root");
  EXPECT_EQ(document.GetDocumentElement().GetNodeValue(), u"x");
}

}  // namespace
}  // namespace kw
