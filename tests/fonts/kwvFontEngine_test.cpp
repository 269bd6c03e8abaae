#include "kwvFontEngine.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace kw {
namespace {

// What the fake readers did, in order.
std::vector<std::string> gLog;

// A reader that accepts streams starting with Magic and builds a one-record outline whose moveto carries
// (size, dpi), so a test can tell which request built a cached outline.
template <char Magic>
class TFakeFont : public TkwBaseFont {
 public:
  ~TFakeFont() override { gLog.push_back(Name("destroy")); }

  bool Check(Stream& stream) override {
    gLog.push_back(Name("check"));
    char first = 0;
    const bool accepted = stream.Read(&first, 1) == 1 && first == Magic;
    if (first == '!') throw std::runtime_error("probe failed");
    stream.SetPosition(0);
    return accepted;
  }
  std::unique_ptr<TkwRecList> GetOutlineForCharCode(int code, float size, int dpi, EncodingType e) override {
    return Build("code", code, size, dpi, e);
  }
  std::unique_ptr<TkwRecList> GetOutlineForGlyphID(int id, float size, int dpi, EncodingType e) override {
    return Build("id", id, size, dpi, e);
  }
  std::unique_ptr<TkwRecList> GetOutlineForGlyphName(const UnicodeString& name, float size, int dpi,
                                                     EncodingType e) override {
    if (name == u"missing") {
      gLog.push_back(Name("name:missing"));
      return nullptr;
    }
    return Build("name", static_cast<int>(name.size()), size, dpi, e);
  }
  bool IsCharCodeAvailable(int code, EncodingType e) override {
    return code == 65 && e == EncodingType::Macintosh_Roman;
  }
  FontType GetFontType() const override { return FontType::TrueType; }
  void Close() override {}

 private:
  static std::string Name(const char* what) { return std::string(what) + ":" + Magic; }
  std::unique_ptr<TkwRecList> Build(const char* kind, int key, float size, int dpi, EncodingType e) {
    gLog.push_back(Name(kind) + ":" + std::to_string(key) + ":" + std::to_string(static_cast<int>(e)));
    if (key == 666) throw std::runtime_error("bad glyph");
    auto list = std::make_unique<TkwRecList>();
    list->Add(MakeMoveTo({size, static_cast<float>(dpi)}));
    return list;
  }
};

// Probe order of the real engine: TrueType, CFF, CID-keyed CFF, Type 1.
const TkwFontHandlerClass kHandlers[] = {&CreateFontHandler<TFakeFont<'T'>>, &CreateFontHandler<TFakeFont<'C'>>,
                                         &CreateFontHandler<TFakeFont<'I'>>, &CreateFontHandler<TFakeFont<'1'>>};

// Records what the callback received.
struct TReceived {
  std::vector<const TkwRecList*> Lists;
  TkwOnCharDraw Callback() {
    return [this](const TkwRecList* list) { Lists.push_back(list); };
  }
};

class TkwFontEngineTest : public ::testing::Test {
 protected:
  void SetUp() override { gLog.clear(); }
  std::unique_ptr<TkwFontEngine> Engine(std::string_view data) {
    FStream = std::make_unique<MemoryStream>(std::vector<std::uint8_t>(data.begin(), data.end()));
    FStream->SetPosition(FStream->GetSize());  // the engine rewinds before probing
    auto engine = std::make_unique<TkwFontEngine>(*FStream, 12, 96, 96, kHandlers);
    return engine;
  }
  std::unique_ptr<MemoryStream> FStream;
};

TEST_F(TkwFontEngineTest, ProbesInOrderAndKeepsOnlyTheFirstAcceptor) {
  const auto engine = Engine("C-font");
  EXPECT_TRUE(engine->GetIsLoaded());
  // The CFF reader accepts; the Type 1 and CID readers are never asked, and all but the CFF reader are gone.
  EXPECT_EQ(gLog, (std::vector<std::string>{"check:T", "check:C", "destroy:T", "destroy:I", "destroy:1"}));

  gLog.clear();
  const auto trueType = Engine("T-font");
  EXPECT_TRUE(trueType->GetIsLoaded());
  EXPECT_EQ(gLog, (std::vector<std::string>{"check:T", "destroy:C", "destroy:I", "destroy:1"}));
}

TEST_F(TkwFontEngineTest, UnrecognisedStreamNeverCallsBack) {
  const auto engine = Engine("");
  EXPECT_FALSE(engine->GetIsLoaded());
  EXPECT_EQ(gLog.size(), 8u);  // four checks, four destroys
  TReceived received;
  EXPECT_EQ(engine->DecomposeOutlineGlyph(u"A", 12, 72, received.Callback(), TGlyphType::CharCode), 0);
  engine->DecomposeOutlineGlyph(u"A", 12, 72, received.Callback(), TGlyphType::GlyphIndex);
  engine->DecomposeOutlineGlyph(u"A", 12, 72, received.Callback(), TGlyphType::GlyphName);
  engine->DecomposeOutlineGlyph(65, 120000, 72, received.Callback(), TGlyphType::CharCode);
  EXPECT_TRUE(received.Lists.empty());
  EXPECT_FALSE(engine->isCharcodeAvailable(65));
}

TEST_F(TkwFontEngineTest, ProbeErrorsReachTheCaller) {
  MemoryStream stream(std::vector<std::uint8_t>{'!'});
  EXPECT_THROW(TkwFontEngine(stream, 12, 72, 72, kHandlers), std::runtime_error);
}

TEST_F(TkwFontEngineTest, EachKeyIsBuiltOnceWhateverTheSize) {
  const auto engine = Engine("T");
  gLog.clear();
  TReceived received;
  engine->DecomposeOutlineGlyph(u"A", 50, 72, received.Callback(), TGlyphType::CharCode);
  engine->DecomposeOutlineGlyph(u"AB", 100, 300, received.Callback(), TGlyphType::CharCode);  // code 65 alone
  engine->DecomposeOutlineGlyph(65, std::int64_t{1000000}, 72, received.Callback(), TGlyphType::GlyphName);
  ASSERT_EQ(received.Lists.size(), 3u);
  ASSERT_NE(received.Lists[0], nullptr);
  EXPECT_EQ(received.Lists[1], received.Lists[0]);
  EXPECT_EQ(received.Lists[2], received.Lists[0]);
  EXPECT_EQ(received.Lists[0]->GetInstruction(0).X, 50);  // the first request's size holds
  EXPECT_EQ(gLog, (std::vector<std::string>{"code:T:65:0"}));

  // The same number as a glyph index is another key, built by another operation.
  engine->DecomposeOutlineGlyph(u"A", 50, 72, received.Callback(), TGlyphType::GlyphIndex);
  engine->DecomposeOutlineGlyph(u"A", 50, 72, received.Callback(), TGlyphType::GlyphIndex);
  ASSERT_EQ(received.Lists.size(), 5u);
  EXPECT_NE(received.Lists[3], received.Lists[0]);
  EXPECT_EQ(received.Lists[4], received.Lists[3]);
  EXPECT_EQ(gLog, (std::vector<std::string>{"code:T:65:0", "id:T:65:0"}));

  // Names are whole-text keys.
  engine->DecomposeOutlineGlyph(u"AB", 50, 72, received.Callback(), TGlyphType::GlyphName);
  engine->DecomposeOutlineGlyph(u"AB", 50, 72, received.Callback(), TGlyphType::GlyphName);
  EXPECT_EQ(received.Lists[6], received.Lists[5]);
  EXPECT_EQ(gLog.back(), "name:T:2:0");
  EXPECT_EQ(gLog.size(), 3u);
}

TEST_F(TkwFontEngineTest, MissingGlyphIsCachedAndHandedOnAsNull) {
  const auto engine = Engine("T");
  gLog.clear();
  TReceived received;
  engine->DecomposeOutlineGlyph(u"missing", 12, 72, received.Callback(), TGlyphType::GlyphName);
  engine->DecomposeOutlineGlyph(u"missing", 12, 72, received.Callback(), TGlyphType::GlyphName);
  EXPECT_EQ(received.Lists, (std::vector<const TkwRecList*>{nullptr, nullptr}));
  EXPECT_EQ(gLog, (std::vector<std::string>{"name:missing:T"}));
}

TEST_F(TkwFontEngineTest, FailedBuildStoresNothingAndSkipsTheCallback) {
  const auto engine = Engine("T");
  gLog.clear();
  TReceived received;
  const std::u16string bad(1, static_cast<char16_t>(666));
  EXPECT_THROW(engine->DecomposeOutlineGlyph(bad, 12, 72, received.Callback(), TGlyphType::CharCode),
               std::runtime_error);
  EXPECT_THROW(engine->DecomposeOutlineGlyph(666, 120000, 72, received.Callback(), TGlyphType::CharCode),
               std::runtime_error);
  EXPECT_TRUE(received.Lists.empty());
  EXPECT_EQ(gLog.size(), 2u);  // asked again: the failure was not cached
}

TEST_F(TkwFontEngineTest, RequestDetailsReachTheReader) {
  const auto engine = Engine("T");
  gLog.clear();
  TReceived received;
  // An empty text names no character: nothing is built and nothing called.
  engine->DecomposeOutlineGlyph(u"", 12, 72, received.Callback(), TGlyphType::CharCode);
  engine->DecomposeOutlineGlyph(u"", 12, 72, received.Callback(), TGlyphType::GlyphIndex);
  EXPECT_TRUE(received.Lists.empty());
  EXPECT_TRUE(gLog.empty());

  engine->SetEncoding(EncodingType::None);
  engine->DecomposeOutlineGlyph(66, std::int64_t{125000}, 300, received.Callback(), TGlyphType::CharCode);
  ASSERT_EQ(received.Lists.size(), 1u);
  EXPECT_EQ(received.Lists[0]->GetInstruction(0).X, 12.5f);  // fixed point with four decimals
  EXPECT_EQ(received.Lists[0]->GetInstruction(0).Y, 300);
  EXPECT_EQ(gLog, (std::vector<std::string>{"code:T:66:47"}));

  EXPECT_FALSE(engine->isCharcodeAvailable(65));
  engine->SetEncoding(EncodingType::Macintosh_Roman);
  EXPECT_TRUE(engine->isCharcodeAvailable(65));
  // A callback may be absent.
  EXPECT_EQ(engine->DecomposeOutlineGlyph(u"C", 12, 72, nullptr, TGlyphType::CharCode), 0);
}

}  // namespace
}  // namespace kw
