#include "kwRTFTagHandlers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CorpusTestUtil.h"

namespace kw::readers {
namespace {

// Logs the text it is given with the formatting and code page in force: "text@2@1252", where 2 is the
// character spacing set by "\expnd" ("-" before any). "\ansicpg" sets the code page, "\'" logs its digits,
// "\pict" reads picture data up to its group end, "\rtlch" parses the rest of its group.
class TRecordingTagHandler : public TkwRTFTagHandler {
 public:
  explicit TRecordingTagHandler(TkwDocumentMediator& mediator) : TkwRTFTagHandler(mediator) {
    AddTagHandler("\\expnd", [this](std::string_view argument) {
      if (!GetRunProperties()) SetRunProperties(std::make_unique<TkwRunProperties>());
      GetRunProperties()->SetInterCharSpace(ArgumentToInt(argument).value_or(0));
    });
    AddTagHandler("\\ansicpg", [this](std::string_view argument) {
      if (const auto value = ArgumentToInt(argument)) SetCodePage(*value);
    });
    AddTagHandler("\\'", [this](std::string_view argument) { Log.push_back("hex:" + std::string(argument)); });
    AddGroupTagHandler("\\pict", [this](TkwRTFTokenizer& tokenizer) {
      SetPictureData(true);
      ParseTokens(tokenizer);
      SetPictureData(false);
    });
    AddGroupTagHandler("\\rtlch", [this](TkwRTFTokenizer& tokenizer) { ParseTokens(tokenizer); });
  }

  std::vector<std::string> Log;
  std::vector<std::string> Pictures;

 protected:
  void AddTextRun(std::string_view text) override {
    const TkwRunProperties* const properties = GetRunProperties();
    Log.push_back(std::string(text) + "@" + (properties ? std::to_string(properties->GetInterCharSpace()) : "-") +
                  "@" + std::to_string(GetCodePage()));
  }
  void ReadPictureData(std::string_view data) override { Pictures.emplace_back(data); }
};

// Parses the input as the content of a document.
std::vector<std::string> Parse(std::string_view input) {
  TkwDocumentMediator mediator(nullptr);
  TRecordingTagHandler handler(mediator);
  const std::string document = "{\\rtf1 " + std::string(input) + "}";
  TkwRTFTokenizer tokenizer(document, false);
  handler.StartParsing(tokenizer);
  return handler.Log;
}

using TLog = std::vector<std::string>;

TEST(TkwRTFTagHandlerTest, Dispatch) {
  struct TCase {
    std::string_view input;
    TLog expected;
  };
  const TCase cases[] = {
      {"{\\*\\generator x;}y", {"y@-@1252"}},
      {"{\\stylesheet{\\s0 Normal;}}", {}},
      {"{\\userprops a{b}}c", {"c@-@1252"}},
      // A word of the neglect list outside any group opens none: only the word is ignored.
      {"\\stylesheet a", {"a@-@1252"}},
      // "\*" destinations that no table knows are skipped whole, known ones are read.
      {"{\\*\\themedata 0a0b{c}}x", {"x@-@1252"}},
      {"{\\*\\expnd3 a}", {"a@3@1252"}},
      {"\\*\\themedata a", {"a@-@1252"}},
      // Unknown words are ignored; an unknown group without "\*" is read.
      {"\\lang1033 a{\\foo b}", {"a@-@1252", "b@-@1252"}},
      // Group ends restore the character formatting and the code page.
      {"{\\expnd2 bold} plain", {"bold@2@1252", " plain@-@1252"}},
      {"\\expnd1{\\expnd2{\\expnd3 a}b}c", {"a@3@1252", "b@2@1252", "c@1@1252"}},
      {"{\\ansicpg1251 a}b", {"a@-@1251", "b@-@1252"}},
      {"{\\rtlch \\expnd4 a} b", {"a@4@1252", " b@-@1252"}},
      // A word whose argument is not a number is ignored by the handler; the load goes on.
      {"\\ansicpg a", {"a@-@1252"}},
      {"caf\\'e9", {"caf@-@1252", "hex:e9"}},
      {"{\\pict 0a0b\n0c}x", {"x@-@1252"}},
      // Binary data is never text.
      {"{\\bin3 }{}x", {"x@-@1252"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.input)));
    EXPECT_EQ(Parse(c.input), c.expected);
  }
}

TEST(TkwRTFTagHandlerTest, NestingIsBounded) {
  const auto nested = [](int levels) {
    return std::string(levels, '{') + "x" + std::string(levels, '}') + "y";
  };
  // The top level counts as one.
  EXPECT_EQ(Parse(nested(TkwRTFTagHandler::kMaxGroupDepth - 1)), (TLog{"x@-@1252", "y@-@1252"}));
  EXPECT_EQ(Parse(nested(TkwRTFTagHandler::kMaxGroupDepth)), (TLog{"y@-@1252"}));
  EXPECT_EQ(Parse(nested(100000)), (TLog{"y@-@1252"}));
  // Group handlers that parse the rest of their group nest too.
  std::string chain;
  for (int i = 0; i < 100000; ++i) chain += "\\rtlch ";
  EXPECT_EQ(Parse(chain + "z"), (TLog{"z@-@1252"}));
}

TEST(TkwRTFTagHandlerTest, ArgumentToInt) {
  struct TCase {
    std::string_view argument;
    std::optional<int> expected;
  };
  const TCase cases[] = {{"24", 24},           {"-108", -108}, {"0", 0},  {"", std::nullopt},
                         {"2x", std::nullopt}, {"-", std::nullopt}, {"+5", std::nullopt},
                         {"99999999999", std::nullopt}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.argument));
    EXPECT_EQ(TkwRTFTagHandler::ArgumentToInt(c.argument), c.expected);
  }
  EXPECT_EQ(TkwRTFTagHandler::TwipsToPixels(360), 24);
  EXPECT_EQ(TkwRTFTagHandler::TwipsToPixels(-108), -7);
  EXPECT_EQ(TkwRTFTagHandler::TwipsToPixels(12240), 816);
}

// No destination's hex data reaches the text of a real document.
TEST(TkwRTFTagHandlerTest, CorpusDestinationsDoNotLeak) {
  KW_SKIP_WITHOUT_CORPUS();
  for (const auto& entry : std::filesystem::directory_iterator(test::CorpusFile("rtf"))) {
    if (entry.path().extension() != ".rtf") continue;
    SCOPED_TRACE(entry.path().filename().string());
    TkwDocumentMediator mediator(nullptr);
    TRecordingTagHandler handler(mediator);
    TkwRTFTokenizer tokenizer(entry.path().string());
    handler.StartParsing(tokenizer);
    for (const std::string& text : handler.Log) {
      const std::string_view run = std::string_view(text).substr(0, text.find('@'));
      if (run.size() >= 40) {
        EXPECT_NE(run.find_first_not_of("0123456789abcdefABCDEF"), std::string_view::npos) << run;
      }
    }
  }
}

}  // namespace
}  // namespace kw::readers
