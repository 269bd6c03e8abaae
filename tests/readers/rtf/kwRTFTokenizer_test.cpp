#include "kwRTFTokenizer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CorpusTestUtil.h"
#include "Exceptions.h"
#include "Streams.h"

namespace kw::readers {
namespace {

// One line per token: "C\fs|24" control word with argument, "T..." text, "G..." group, "B..." binary data.
std::string Describe(const TkwRTFElement& element) {
  switch (element.ReturnElementType) {
    case TkwRTFElementType::rtfetControlString:
      return "C" + std::string(element.RTFString) + (element.Arguement.empty() ? "" : "|") +
             std::string(element.Arguement);
    case TkwRTFElementType::rtfetText:
      return "T" + std::string(element.RTFString);
    case TkwRTFElementType::rtfetGroup:
      return "G" + std::string(element.RTFString);
    case TkwRTFElementType::rtfetBinaryData:
      return "B" + std::string(element.RTFString);
    default:
      return "?" + std::string(element.RTFString);
  }
}

std::vector<std::string> Tokens(TkwRTFTokenizer& tokenizer) {
  std::vector<std::string> tokens;
  for (TkwRTFElement element = tokenizer.Get(); !element.RTFString.empty(); element = tokenizer.Get())
    tokens.push_back(Describe(element));
  return tokens;
}

std::vector<std::string> Tokens(std::string_view input) {
  TkwRTFTokenizer tokenizer(input, false);
  return Tokens(tokenizer);
}

using TTokens = std::vector<std::string>;

TEST(TkwRTFTokenizerTest, Tokens) {
  struct TCase {
    std::string_view input;
    TTokens expected;
  };
  const TCase cases[] = {
      {"{\\rtf1\\ansi Hello}", {"C\\rtf|1", "C\\ansi", "THello"}},
      {"\\fs24 x", {"C\\fs|24", "Tx"}},
      {"\\li-108\\ri0", {"C\\li|-108", "C\\ri|0"}},
      {"a\\\\b\\{c\\}", {"Ta", "T\\b", "T{c", "T}"}},
      {"\n{\\f0 Arial;}", {"G{\\f0 Arial;}"}},
      // Line ends are skipped; a tab byte is the tab control word.
      {"Hel\r\nlo\tx", {"THel", "Tlo", "C\\tab", "Tx"}},
      {"", {}},
      {"}}}", {}},
      // Only "-" and digits make the argument; one space after it is the word's, anything else is not.
      {"\\highlight0Normal", {"C\\highlight|0", "TNormal"}},
      {"\\u233?", {"C\\u|233", "T?"}},
      {"\\u-3913 x", {"C\\u|-3913", "Tx"}},
      {"\\fs24;", {"C\\fs|24", "T;"}},
      {"\\b  x", {"C\\b", "T x"}},
      {"\\b-x", {"C\\b", "T-x"}},
      {"\\par}x", {"C\\par", "Tx"}},
      // Control symbols keep their character; "\'" takes its hexadecimal digits.
      {"caf\\'e9s", {"Tcaf", "C\\'|e9", "Ts"}},
      {"\\'4", {"C\\'|4"}},
      {"\\'zz", {"C\\'", "Tzz"}},
      {"\\~\\_\\-\\*\\:", {"C\\~", "C\\_", "C\\-", "C\\*", "C\\:"}},
      // A backslash before a line end is a paragraph mark.
      {"a\\\r\nb\\\nc\\\rd", {"Ta", "C\\par", "Tb", "C\\par", "Tc", "C\\par", "Td"}},
      {"a\\", {"Ta"}},
      // Bytes of the document's code page stay in the text.
      {"caf\xe9 \x80", {"Tcaf\xe9 \x80"}},
      // "\binN" takes N raw bytes, braces included, bounded by the input.
      {"\\bin3 a}{b", {"C\\bin|3", "Ba}{", "Tb"}},
      {"\\bin9 ab", {"C\\bin|9", "Bab"}},
      {"\\bin0 ab", {"C\\bin|0", "Tab"}},
      {"\\bin-2 ab", {"C\\bin|-2", "Tab"}},
      {"\\bin99999999999999999999999 ab", {"C\\bin|99999999999999999999999", "Bab"}},
      {"\\binary x", {"C\\binary", "Tx"}},
      // Groups: escaped braces do not count, an escaped backslash before a brace does not escape it, binary
      // data is stepped over, an unterminated group ends with the input.
      {"\n{a\\{b}c", {"G{a\\{b}", "Tc"}},
      {"\n{a\\\\{b}}c", {"G{a\\\\{b}}", "Tc"}},
      {"\n{\\pict\\bin2 }{}c", {"G{\\pict\\bin2 }{}", "Tc"}},
      {"\n{\\pict\\bin99 }", {"G{\\pict\\bin99 }"}},
      {"\n{a{b}", {"G{a{b}"}},
      {"\n{a\\", {"G{a\\"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.input)));
    EXPECT_EQ(Tokens(c.input), c.expected);
  }
}

TEST(TkwRTFTokenizerTest, GroupTokenizerReadsTheGroupsContent) {
  TkwRTFTokenizer outer(std::string_view("\\f1{\\f0 Arial;}x"), false);
  EXPECT_EQ(Describe(outer.Get()), "C\\f|1");
  const TkwRTFElement group = outer.Get();
  TkwRTFTokenizer inner(group.RTFString, true);
  EXPECT_TRUE(inner.IsGroup());
  EXPECT_EQ(Tokens(inner), (TTokens{"C\\f|0", "TArial;"}));
  EXPECT_EQ(Tokens(outer), (TTokens{"Tx"}));
}

TEST(TkwRTFTokenizerTest, StreamIsReadFromItsPosition) {
  const std::string text = "junk{\\rtf1 Hi}";
  MemoryStream stream(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  stream.SetPosition(4);
  TkwRTFTokenizer tokenizer(stream);
  EXPECT_FALSE(tokenizer.IsGroup());
  EXPECT_EQ(Tokens(tokenizer), (TTokens{"C\\rtf|1", "THi"}));
}

TEST(TkwRTFTokenizerTest, MissingFileRaises) {
  EXPECT_THROW(TkwRTFTokenizer("/nonexistent/file.rtf"), EStreamError);
}

TEST(TkwRTFTokenizerTest, PictureDataSpansLines) {
  TkwRTFTokenizer tokenizer(std::string_view("{\\pict 0a0b\r\n0c0d}"), true);
  EXPECT_EQ(Describe(tokenizer.Get()), "C\\pict");
  const TkwRTFElement first = tokenizer.Get();
  EXPECT_EQ(tokenizer.GetPicData(first.RTFString), "0a0b\r\n0c0d");
  EXPECT_TRUE(tokenizer.Get().RTFString.empty());
}

// Walks every group of a document and checks that each is balanced: a brace inside binary data or after a
// backslash that is mistaken for a group end cuts the group short.
void CheckGroups(TkwRTFTokenizer& tokenizer, const std::string& file) {
  for (TkwRTFElement element = tokenizer.Get(); !element.RTFString.empty(); element = tokenizer.Get()) {
    if (element.ReturnElementType != TkwRTFElementType::rtfetGroup) continue;
    int depth = 0;
    for (std::size_t i = 0; i < element.RTFString.size(); ++i) {
      const char c = element.RTFString[i];
      if (c == '\\') ++i;
      depth += c == '{' ? 1 : c == '}' ? -1 : 0;
    }
    EXPECT_EQ(depth, 0) << file << ": " << element.RTFString.substr(0, 60);
    TkwRTFTokenizer inner(element.RTFString, true);
    CheckGroups(inner, file);
  }
}

TEST(TkwRTFTokenizerTest, CorpusFilesTokenize) {
  KW_SKIP_WITHOUT_CORPUS();
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(test::CorpusFile("rtf"))) {
    if (entry.path().extension() != ".rtf") continue;
    ++files;
    TkwRTFTokenizer tokenizer(entry.path().string());
    CheckGroups(tokenizer, entry.path().filename().string());
  }
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace kw::readers
