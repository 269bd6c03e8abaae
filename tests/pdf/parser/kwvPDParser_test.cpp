#include "kwvPDParser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ParserTestStore.h"
#include "ParserTestUtil.h"
#include "kwvPDCommand.h"
#include "kwvPDError.h"

namespace kw::test {
namespace {

// A parser without a table over text held by the fixture.
class ParserOver {
 public:
  explicit ParserOver(std::string_view text, bool allowStreams = true)
      : FFile(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())),
        FParser(nullptr, std::make_unique<TkwPDLexer>(new TkwFileStream(&FFile, 0, 0, false), true), allowStreams) {}
  std::unique_ptr<TkwPDBaseObject> Next() { return FParser.GetObject("", TkwCryptAlgorithm::cryptRC4, 0, 0, 0); }
  TkwPDParser& Get() { return FParser; }

 private:
  MemoryStream FFile;
  TkwPDParser FParser;
};

std::string Describe(TkwPDBaseObject* object) {
  if (object->IsCommand()) return "cmd:" + static_cast<TkwPDCommand*>(object)->GetValue();
  if (object->IsEOF()) return "eof";
  if (object->IsError()) return "error";
  return CanonicalText(object);
}

// Each object of the input in turn, until the end of the data.
std::string ParseAll(std::string_view text) {
  ParserOver parser(text);
  std::string out;
  for (int i = 0; i < 20; ++i) {
    auto object = parser.Next();
    if (object->IsEOF()) break;
    out += Describe(object.get()) + "|";
  }
  return out;
}

TEST(TkwPDParserTest, ObjectSequences) {
  struct TCase {
    std::string_view input, expected;
  };
  const TCase cases[] = {
      {"12 0 R", "R(12,0)|"},
      {"12 0 obj", "12|0|cmd:obj|"},
      {"[1 2", "[1 2]|"},
      {"[1 [2 3 R] 4 5 R]", "[1 [R(2,3)] R(4,5)]|"},
      // A key without a value takes the ">>" as its value; the dictionary then runs to the next ">>".
      {"<</A 1 /B>> /C 2>> 7", "<</41 1 /42 ? /43 2>>|7|"},
      {"<</A#20B (x) 3 /N null>>", "<</412042 (u78)>>|"},
      {"<</A 1 /B", "<</41 1>>|"},
      {"] >> (s) <41> 2.5 true", "cmd:]|cmd:>>|(u73)|(u41)|2.5000|true|"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(ParseAll(c.input), c.expected);
  }
}

TEST(TkwPDParserTest, StreamDataEndAtEndstream) {
  struct TCase {
    std::string_view name;
    std::string input, data;
  };
  const TCase cases[] = {
      {"exact", "<</Length 10>>stream\r\n0123456789\nendstream\nendobj\n", "0123456789"},
      {"exact, no EOL before the keyword", "<</Length 10>>stream\n0123456789endstream\nendobj\n", "0123456789"},
      // A wrong /Length is replaced by the distance to the keyword, one end-of-line marker before it excluded.
      {"short", "<</Length 8>>stream\n0123456789\nendstream\nendobj\n", "0123456789"},
      {"short, CR LF", "<</Length 3>>stream\r\n0123456789\r\nendstream\r\nendobj\n", "0123456789"},
      {"short, CR", "<</Length 3>>stream\r0123456789\rendstream\rendobj\n", "0123456789"},
      {"negative", "<</Length -4>>stream\n0123456789\nendstream\nendobj\n", "0123456789"},
      {"zero", "<</Length 0 /Filter /ASCIIHexDecode>>stream\n414243>\nendstream\nendobj\n", "ABC"},
      {"past the keyword", "<</Length 40>>stream\n0123456789\nendstream\nendobj\n2 0 obj\n(two)\nendobj\n",
       "0123456789"},
      {"missing", "<<>>stream\nabc\nendstream\nendobj\n", "abc"},
      {"not a number", "<</Length /Ten>>stream\nabc\nendstream\nendobj\n", "abc"},
      {"empty", "<<>>stream\nendstream\nendobj\n", ""},
      // Without "endstream" the object's end closes the data.
      {"no endstream", "<</Length 2>>stream\nabcdef\nendobj\n", "abcdef"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    ParserOver parser(c.input);
    auto object = parser.Next();
    ASSERT_TRUE(object->IsStream());
    EXPECT_EQ(StreamData(static_cast<TkwPDStream&>(*object)), c.data);
    EXPECT_EQ(Describe(parser.Next().get()), "cmd:endobj");  // parsing goes on after the keyword
  }
  // The keyword found past a chunk border of the search.
  const std::string large = std::string(70000, 'x') + "y";
  ParserOver longData("<</Length 5>>stream\n" + large + "\nendstream\nendobj");
  auto object = longData.Next();
  ASSERT_TRUE(object->IsStream());
  EXPECT_EQ(StreamData(static_cast<TkwPDStream&>(*object)), large);
}

TEST(TkwPDParserTest, StreamWithoutLengthOrEndIsError) {
  for (const std::string_view input : {"<<>>stream\nabc", "<</Length /Ten>>stream\nabc\n"}) {
    SCOPED_TRACE(input);
    ParserOver parser(input);
    EXPECT_TRUE(parser.Next()->IsError());
  }
  // A usable /Length without a keyword after it is taken as it stands.
  ParserOver lengthOnly("<</Length 3>>stream\nabcdef");
  auto object = lengthOnly.Next();
  ASSERT_TRUE(object->IsStream());
  EXPECT_EQ(StreamData(static_cast<TkwPDStream&>(*object)), "abc");
  ParserOver noStreams("<</Length 3>>stream\nabc\nendstream", false);
  EXPECT_TRUE(noStreams.Next()->IsDict());
}

TEST(TkwPDParserTest, SuspendsAfterInlineImageID) {
  ParserOver parser("BI /W 2 ID \x01)( EI Q");
  for (const std::string_view expected : {"cmd:BI", "/57", "2", "cmd:ID"})
    EXPECT_EQ(Describe(parser.Next().get()), expected);
  // Nothing was read past the single space after ID: the image bytes are the caller's.
  TkwStream* stream = parser.Get().GetStream();
  EXPECT_EQ(stream->GetChar(), 1);
  EXPECT_EQ(stream->GetChar(), ')');
  EXPECT_EQ(stream->GetChar(), '(');
  EXPECT_EQ(Describe(parser.Next().get()), "cmd:EI");
  EXPECT_EQ(Describe(parser.Next().get()), "cmd:Q");
  EXPECT_TRUE(parser.Next()->IsEOF());
}

TEST(TkwPDParserTest, HostileNestingEndsWithoutExhaustingTheStack) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  ParserOver parser(deep);
  auto first = parser.Next();
  EXPECT_TRUE(first->IsArray());
  for (int i = 0; i < 200000 && !parser.Next()->IsEOF(); ++i) {
  }
  EXPECT_TRUE(parser.Next()->IsEOF());
}

// qpdf-encrypted files: a fetched object's strings and streams come decrypted; the empty file key (object
// streams) leaves strings as stored.
TEST(TkwPDParserTest, DecryptsStringsAndStreamsOfEncryptedFiles) {
  for (const std::string name : {"rc4_40", "rc4_128", "aes_128"}) {
    SCOPED_TRACE(name);
    const std::string bytes = ReadFileBytes(std::string(KW_TEST_DATA_DIR) + "/pdf/crypt/" + name + ".pdf");
    ParserTestStore store(bytes);
    store.SetPassword("user");
    store.Load();
    ASSERT_TRUE(store.GetIsEncrypted());
    auto* info = dynamic_cast<TkwPDDictionary*>(store.GetTrailer()->LookUp("Info"));
    ASSERT_NE(info, nullptr);
    auto* title = dynamic_cast<TkwPDString*>(info->LookUp("Title"));
    ASSERT_NE(title, nullptr);
    EXPECT_FALSE(title->IsHexString());
    const std::string crypt = ReadFileBytes(std::string(KW_TEST_DATA_DIR) + "/pdf/crypt/" + name + ".txt");
    EXPECT_NE(crypt.find(Hex(title->GetValue())), std::string::npos) << Hex(title->GetValue());

    auto* root = dynamic_cast<TkwPDDictionary*>(store.GetTrailer()->LookUp("Root"));
    ASSERT_NE(root, nullptr);
    auto* pages = dynamic_cast<TkwPDDictionary*>(root->LookUp("Pages"));
    ASSERT_NE(pages, nullptr);
    auto* page = dynamic_cast<TkwPDDictionary*>(dynamic_cast<TkwPDArray*>(pages->LookUp("Kids"))->Get(0));
    ASSERT_NE(page, nullptr);
    auto* contents = dynamic_cast<TkwPDStream*>(page->LookUp("Contents"));
    ASSERT_NE(contents, nullptr);
    EXPECT_NE(crypt.find(Hex(StreamData(*contents))), std::string::npos);
  }
}

}  // namespace
}  // namespace kw::test
