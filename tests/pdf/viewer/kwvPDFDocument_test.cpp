#include "kwvPDFDocument.h"

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CorpusTestUtil.h"
#include "Colors.h"
#include "EmfRecorder.h"
#include "ImageCodecs.h"
#include "Metafile.h"
#include "Streams.h"
#include "documents/DocumentTestUtil.h"
#include "export/pdf/PDFContentCheck.h"
#include "pdf/model/ModelTestUtil.h"
#include "platform/ImageTestUtil.h"
#include "kwExceptions.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDFRenderingDevice.h"
#include "kwWordDOMClasses.h"

namespace kw {
namespace {

using test::DrawPage;
using test::TempFile;

constexpr Argb kRed = MakeArgb(255, 255, 0, 0);
constexpr Argb kBlue = MakeArgb(255, 0, 0, 255);
constexpr Argb kGreen = MakeArgb(255, 0, 255, 0);
constexpr Argb kYellow = MakeArgb(255, 255, 255, 0);
constexpr Argb kWhite = MakeArgb(255, 255, 255, 255);

std::string ViewerFixture(const std::string& name) { return std::string(KW_TEST_DATA_DIR) + "/pdf/viewer/" + name; }
std::string CryptFixture(const std::string& name) { return std::string(KW_TEST_DATA_DIR) + "/pdf/crypt/" + name; }

// One page of a PDF: its dictionary entries besides /Type, /Parent and /Contents, and its content.
struct TPageSource {
  std::string Entries;
  std::string Content;
};

// A PDF file of the given pages.
std::vector<std::uint8_t> BuildPdf(const std::vector<TPageSource>& pages) {
  std::vector<std::string> bodies{""};
  std::string kids;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const std::size_t pageObject = 3 + 2 * i;
    kids += std::to_string(pageObject) + " 0 R ";
    bodies.push_back(test::Page(2, pages[i].Entries + " /Contents " + std::to_string(pageObject + 1) + " 0 R"));
    bodies.push_back("<< /Length " + std::to_string(pages[i].Content.size()) + " >>\nstream\n" + pages[i].Content +
                     "\nendstream");
  }
  bodies[0] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";
  const std::string file = test::BuildTree(std::move(bodies));
  return {file.begin(), file.end()};
}

// A page filled with one colour ("1 0 0" is red).
TPageSource FilledPage(const std::string& rgb, const std::string& entries = "/MediaBox [0 0 200 100]") {
  return {entries, rgb + " rg -1000 -1000 3000 3000 re f"};
}

void LoadBytes(TkwvPDFDocument& document, std::vector<std::uint8_t> bytes) {
  document.LoadFromStream(new MemoryStream(std::move(bytes)), u"", true);
}

std::unique_ptr<TkwvPDFDocument> LoadBytes(std::vector<std::uint8_t> bytes) {
  auto document = std::make_unique<TkwvPDFDocument>();
  LoadBytes(*document, std::move(bytes));
  return document;
}

// Edges and colour conversion may shift a channel a little.
void ExpectColor(Argb actual, Argb expected) { test::ExpectColor(actual, expected, 8); }

// Colours at the middle of the four quadrants of a drawing: top left, top right, bottom left, bottom right.
void ExpectQuadrants(const Bitmap& drawn, Argb topLeft, Argb topRight, Argb bottomLeft, Argb bottomRight) {
  const int w = drawn.GetWidth(), h = drawn.GetHeight();
  ExpectColor(drawn.GetPixel(w / 4, h / 4), topLeft);
  ExpectColor(drawn.GetPixel(3 * w / 4, h / 4), topRight);
  ExpectColor(drawn.GetPixel(w / 4, 3 * h / 4), bottomLeft);
  ExpectColor(drawn.GetPixel(3 * w / 4, 3 * h / 4), bottomRight);
}

// Records through devices that log the page number of every StartPage.
class TCountingDevice : public TkwPDImageDevice {
 public:
  TCountingDevice(Stream& stream, std::vector<int>& log) : TkwPDImageDevice(&stream, true, false, true), FLog(log) {}
  void StartPage(int nPage, TkwPDState& state) override {
    FLog.push_back(nPage);
    TkwPDImageDevice::StartPage(nPage, state);
  }

 private:
  std::vector<int>& FLog;
};

class TCountingDocument : public TkwvPDFDocument {
 public:
  std::vector<int> Recorded;

 protected:
  std::unique_ptr<TkwPDImageDevice> CreateRenderingDevice(Stream& stream) override {
    return std::make_unique<TCountingDevice>(stream, Recorded);
  }
};

// ---------------------------------------------------------------------------------------------------------
// Loading and passwords

// Answers the passwords in turn, then cancels; logs the attempt count of every request.
struct TPasswordScript {
  std::vector<std::u16string> Answers;
  std::vector<int> Attempts;
  void Install(TkwvPDFDocument& document) {
    document.SetOnNeedPassword([this](TObject&, TkwNeedPasswordEventArgs& args) {
      Attempts.push_back(args.GetAttemptCount());
      const std::size_t i = Attempts.size() - 1;
      args.SetCancel(i >= Answers.size());
      if (i < Answers.size()) args.SetPassword(Answers[i]);
    });
  }
};

TEST(TkwvPDFDocumentTest, PasswordRequests) {
  struct TCase {
    const char* Name;
    std::string File;
    std::u16string Given;
    std::vector<std::u16string> Answers;
    bool Handler;
    std::vector<int> Attempts;
    bool Loaded;
  };
  const TCase cases[] = {
      {"rc4: right on the second request", CryptFixture("rc4_128.pdf"), u"", {u"wrong", u"user"}, true, {1, 2}, true},
      {"aes: owner password", CryptFixture("aes_128.pdf"), u"", {u"owner"}, true, {1}, true},
      {"aes: cancelled", CryptFixture("aes_128.pdf"), u"", {}, true, {1}, false},
      {"rc4: password given", CryptFixture("rc4_128.pdf"), u"user", {}, true, {}, true},
      {"not encrypted", ViewerFixture("quadrants.pdf"), u"", {}, true, {}, true},
      {"password outside ASCII", ViewerFixture("quadrants-password.pdf"), u"", {u"cle", u"clé"}, true, {1, 2}, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TkwvPDFDocument document;
    TPasswordScript script{c.Answers, {}};
    if (c.Handler) script.Install(document);
    document.LoadFromFile(UTF8ToUnicode(c.File), c.Given);
    EXPECT_EQ(script.Attempts, c.Attempts);
    EXPECT_EQ(document.GetIsLoaded(), c.Loaded);
    EXPECT_EQ(document.GetPageCount(), c.Loaded ? 1 : 0);
  }
}

// Without a handler nobody can give the password: the load says so instead of leaving the document empty,
// so that a conversion does not report a document without pages. A password given up front still opens.
TEST(TkwvPDFDocumentTest, EncryptedFileWithoutHandlerRaisesPasswordRequired) {
  const std::string file = CryptFixture("rc4_128.pdf");
  TkwvPDFDocument document;
  try {
    document.LoadFromFile(UTF8ToUnicode(file), u"");
    FAIL() << "no exception";
  } catch (const ExPasswordRequired& e) {
    EXPECT_STREQ(e.what(), kMsgPasswordRequired);
  }
  EXPECT_FALSE(document.GetIsLoaded());
  EXPECT_EQ(document.GetPageCount(), 0);
  EXPECT_THROW(document.LoadFromStream(new MemoryStream(ReadFileBytes(file)), u"wrong", true), ExPasswordRequired);
  EXPECT_FALSE(document.GetIsLoaded());
  document.LoadFromFile(UTF8ToUnicode(file), u"user");
  EXPECT_TRUE(document.GetIsLoaded());
  EXPECT_EQ(document.GetPageCount(), 1);
}

TEST(TkwvPDFDocumentTest, AttemptsCountOnAcrossLoadsAndStreamsRetry) {
  TkwvPDFDocument document;
  TPasswordScript script{{u"x", u"user"}, {}};
  script.Install(document);
  document.LoadFromStream(new MemoryStream(ReadFileBytes(CryptFixture("rc4_128.pdf"))), u"", true);
  EXPECT_TRUE(document.GetIsLoaded());
  // The second load of the same document object asks again, counting on from the first load.
  script.Answers.push_back(u"owner");
  document.LoadFromFile(UTF8ToUnicode(CryptFixture("aes_128.pdf")), u"");
  EXPECT_EQ(script.Attempts, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(document.GetIsLoaded());
}

// A failed load leaves nothing loaded, also after an earlier successful load (whose file the facade has let go).
TEST(TkwvPDFDocumentTest, OtherLoadErrorsRaise) {
  TkwvPDFDocument document;
  int requests = 0;
  document.SetOnNeedPassword([&](TObject&, TkwNeedPasswordEventArgs&) { ++requests; });
  document.LoadFromFile(UTF8ToUnicode(ViewerFixture("quadrants.pdf")), u"");
  ASSERT_TRUE(document.GetIsLoaded());
  EXPECT_THROW(document.LoadFromFile(u"/nonexistent/file.pdf", u""), ExFileNotFound);
  const std::string junk = "%PDF-1.4\nthis is no PDF at all";
  EXPECT_ANY_THROW(document.LoadFromStream(new MemoryStream(std::vector<std::uint8_t>(junk.begin(), junk.end())),
                                           u"", true));
  EXPECT_THROW(document.LoadFromStream(nullptr, u"", false), ExInvalidStream);
  EXPECT_EQ(requests, 0);
  EXPECT_FALSE(document.GetIsLoaded());
  EXPECT_EQ(document.GetPageCount(), 0);
  EXPECT_EQ(document.GetPage(1), nullptr);
}

// An encryption no password opens raises its own error without asking for a password, even with one
// given, and the document loads the next file as usual.
TEST(TkwvPDFDocumentTest, UnsupportedEncryptionRaisesWithoutAskingForAPassword) {
  TkwvPDFDocument document;
  int requests = 0;
  document.SetOnNeedPassword([&](TObject&, TkwNeedPasswordEventArgs& args) {
    ++requests;
    args.SetPassword(u"user");
  });
  for (const char16_t* password : {u"", u"user"}) {
    EXPECT_THROW(document.LoadFromFile(UTF8ToUnicode(ViewerFixture("quadrants-aes256.pdf")), password),
                 ExUnsupportedEncryption);
    EXPECT_FALSE(document.GetIsLoaded());
  }
  EXPECT_EQ(requests, 0);
  document.LoadFromFile(UTF8ToUnicode(ViewerFixture("quadrants.pdf")), u"");
  EXPECT_TRUE(document.GetIsLoaded());
  EXPECT_EQ(document.GetPageCount(), 1);
}

// File names are UTF-8 on Linux: a name outside any 8-bit code page must still open.
TEST(TkwvPDFDocumentTest, FileNameOutsideAnsi) {
  const std::string dir = testing::TempDir() + "kw_pdf_viewer_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/Ελληνικά ñandú 文書.pdf";
  std::filesystem::copy_file(ViewerFixture("quadrants.pdf"), path, std::filesystem::copy_options::overwrite_existing);
  TkwvPDFDocument document;
  document.LoadFromFile(UTF8ToUnicode(path), u"");
  EXPECT_TRUE(document.GetIsLoaded());
  EXPECT_EQ(document.GetPageCount(), 1);
  std::filesystem::remove_all(dir);
}

// A reload replaces the pages: a page of the first file must not survive over the second file's model.
TEST(TkwvPDFDocumentTest, ReloadReplacesPages) {
  auto document = LoadBytes(BuildPdf({FilledPage("1 0 0"), FilledPage("1 0 0")}));
  ExpectColor(DrawPage(document->GetPage(2), 40, 20, 0).GetPixel(20, 10), kRed);
  LoadBytes(*document, BuildPdf({FilledPage("0 0 1")}));
  EXPECT_EQ(document->GetPageCount(), 1);
  EXPECT_EQ(document->GetPage(2), nullptr);
  EXPECT_EQ(document->GetRecordedBytes(), 0u);
  ExpectColor(DrawPage(document->GetPage(1), 40, 20, 0).GetPixel(20, 10), kBlue);
}

TEST(TkwvPDFDocumentTest, PageElementsAreMadeOnceAndKeptByThePage) {
  const std::string entries =
      "/MediaBox [0 0 200 100] /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> "
      ">> >>";
  auto document = LoadBytes(BuildPdf({{entries, "BT /F1 12 Tf 20 50 Td (Hi) Tj [(the)-250(re)] TJ ET"},
                                      FilledPage("1 0 0")}));
  TkwPage* page = document->GetPage(1);
  ASSERT_NE(page, nullptr);
  TkwDocItemList& elements = page->GetPageElements();
  ASSERT_EQ(elements.GetCount(), 2);
  const auto* first = dynamic_cast<TkwTextElement*>(elements.GetItem(0));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetText(), u"Hi");
  EXPECT_EQ(dynamic_cast<TkwTextElement*>(elements.GetItem(1))->GetText(), u"there");
  // Drawing the page does not disturb the kept elements; a second call returns the same list.
  DrawPage(page, 40, 20, 0);
  EXPECT_EQ(&page->GetPageElements(), &elements);
  EXPECT_EQ(page->GetPageElements().GetItem(0), first);
  EXPECT_EQ(document->GetPage(2)->GetPageElements().GetCount(), 0);
}

// Released elements are made again, with the same text, on the next call.
TEST(TkwvPDFDocumentTest, ReleasedElementsAreMadeAgain) {
  const std::string entries =
      "/MediaBox [0 0 200 100] /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> "
      ">> >>";
  auto document = LoadBytes(BuildPdf({{entries, "BT /F1 12 Tf 20 50 Td (Hi) Tj ET"}}));
  TkwPage* page = document->GetPage(1);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->GetPageElements().GetCount(), 1);
  ReleasePageElements(*page);
  ReleasePageElements(*page);
  const TkwDocItemList& again = page->GetPageElements();
  ASSERT_EQ(again.GetCount(), 1);
  EXPECT_EQ(static_cast<const TkwTextElement*>(again.GetItem(0))->GetText(), u"Hi");
}

TEST(TkwvPDFDocumentTest, PagesAreCachedByNumber) {
  auto document = LoadBytes(BuildPdf({FilledPage("1 0 0"), FilledPage("0 0 1")}));
  EXPECT_EQ(document->GetPageCount(), 2);
  TkwPage* first = document->GetPage(1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(document->GetPage(1), first);
  EXPECT_NE(document->GetPage(2), first);
  EXPECT_EQ(document->GetPage(0), nullptr);
  EXPECT_EQ(document->GetPage(3), nullptr);
}

// ---------------------------------------------------------------------------------------------------------
// Sizes and drawing

// The size follows the page's /Rotate as the display turns the page: modulo 360, and values that are no
// quarter turn count as 0, so the size always matches the drawing.
TEST(TkwvPDFDocumentTest, PageSizeAndDrawingFollowRotate) {
  struct TCase {
    const char* Rotate;
    double Width, Height;
    Argb TopLeft;  // of the drawing at that size; the page is red left, blue right when upright
  };
  const TCase cases[] = {{"0", 200, 100, kRed},   {"90", 100, 200, kRed},   {"180", 200, 100, kBlue},
                         {"270", 100, 200, kBlue}, {"-90", 100, 200, kBlue}, {"450", 100, 200, kRed},
                         {"45", 200, 100, kRed},   {"-180", 200, 100, kBlue}, {"1.5", 200, 100, kRed}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Rotate);
    auto document = LoadBytes(BuildPdf(
        {{std::string("/MediaBox [0 0 200 100] /Rotate ") + c.Rotate,
          "1 0 0 rg 0 0 100 100 re f 0 0 1 rg 100 0 100 100 re f"}}));
    document->SetMeasurementUnit(TkwMeasurementUnit::muPoints);
    TkwPage* page = document->GetPage(1);
    const TkwPageSize size = page->GetPageSize();
    EXPECT_DOUBLE_EQ(size.Width, c.Width);
    EXPECT_DOUBLE_EQ(size.Height, c.Height);
    const Bitmap drawn = DrawPage(page, int(size.Width), int(size.Height), 0);
    ExpectColor(drawn.GetPixel(5, 5), c.TopLeft);
  }
}

// The /Rotate 90 page records as wide as the page is high: drawn at its reported size it shows the page
// turned, not stretched.
TEST(TkwvPDFDocumentTest, QuarterTurnedPageDrawsTurned) {
  TkwvPDFDocument document;
  document.LoadFromFile(UTF8ToUnicode(ViewerFixture("quadrants-rotate-90.pdf")), u"");
  document.SetMeasurementUnit(TkwMeasurementUnit::muPixels);
  TkwPage* page = document.GetPage(1);
  const TkwPageSize size = page->GetPageSize();
  EXPECT_DOUBLE_EQ(size.Width, 320);   // 240 pt
  EXPECT_DOUBLE_EQ(size.Height, 480);  // 360 pt
  ExpectQuadrants(DrawPage(page, 150, 200, 0), kGreen, kRed, kYellow, kBlue);
}

TEST(TkwvPDFDocumentTest, ViewerRotations) {
  auto document = std::make_unique<TkwvPDFDocument>();
  document->LoadFromFile(UTF8ToUnicode(ViewerFixture("quadrants.pdf")), u"");
  TkwPage* page = document->GetPage(1);
  struct TCase {
    int Rotation;
    Argb TopLeft, TopRight, BottomLeft, BottomRight;
  };
  const TCase cases[] = {{0, kRed, kBlue, kGreen, kYellow},   {90, kGreen, kRed, kYellow, kBlue},
                         {-270, kGreen, kRed, kYellow, kBlue}, {180, kYellow, kGreen, kBlue, kRed},
                         {270, kBlue, kYellow, kRed, kGreen},  {-90, kBlue, kYellow, kRed, kGreen},
                         {45, kWhite, kWhite, kWhite, kWhite}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Rotation);
    ExpectQuadrants(DrawPage(page, 80, 80, c.Rotation), c.TopLeft, c.TopRight, c.BottomLeft, c.BottomRight);
  }
}

TEST(TkwvPDFDocumentTest, SecondDrawReplaysWithoutRunningTheContent) {
  TCountingDocument document;
  LoadBytes(document, BuildPdf({{"/MediaBox [0 0 200 100]", "1 0 0 rg 0 0 100 100 re f 0 0 1 rg 100 0 100 100 re f"}}));
  TkwPage* page = document.GetPage(1);
  ExpectColor(DrawPage(page, 40, 20, 0).GetPixel(30, 10), kBlue);
  const Bitmap large = DrawPage(page, 400, 200, 90);
  ExpectColor(large.GetPixel(10, 10), kRed);
  ExpectColor(large.GetPixel(390, 190), kBlue);
  EXPECT_EQ(document.Recorded, std::vector<int>{1});
}

// With a budget smaller than one recording, each page drawn keeps its own recording and drops the others.
TEST(TkwvPDFDocumentTest, RecordingBudget) {
  const std::vector<std::uint8_t> file = BuildPdf({FilledPage("1 0 0"), FilledPage("0 0 1"), FilledPage("0 1 0")});
  struct TCase {
    std::size_t Budget;
    std::vector<int> Recorded;
  };
  const TCase cases[] = {{1, {1, 2, 1}}, {TkwvPDFDocument::kDefaultRecordingBudget, {1, 2}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Budget);
    TCountingDocument document;
    TCountingDocument* counting = &document;
    LoadBytes(document, file);
    counting->SetRecordingBudget(c.Budget);
    auto* page1 = dynamic_cast<TkwvPDFPage*>(counting->GetPage(1));
    auto* page2 = dynamic_cast<TkwvPDFPage*>(counting->GetPage(2));
    ExpectColor(DrawPage(page1, 40, 20, 0).GetPixel(20, 10), kRed);
    ExpectColor(DrawPage(page2, 40, 20, 0).GetPixel(20, 10), kBlue);
    EXPECT_TRUE(page2->HasRecording());
    EXPECT_EQ(page1->HasRecording(), c.Budget != 1);
    ExpectColor(DrawPage(page1, 40, 20, 0).GetPixel(20, 10), kRed);
    EXPECT_TRUE(page1->HasRecording());
    EXPECT_EQ(counting->Recorded, c.Recorded);
    const std::size_t kept = page1->GetRecordingSize() + (page2->HasRecording() ? page2->GetRecordingSize() : 0);
    EXPECT_EQ(counting->GetRecordedBytes(), kept);
  }
}

// A budget of two pages drops the least recently drawn page, not the first recorded.
TEST(TkwvPDFDocumentTest, BudgetDropsTheLeastRecentlyDrawn) {
  TCountingDocument document;
  TCountingDocument* counting = &document;
  LoadBytes(document, BuildPdf({FilledPage("1 0 0"), FilledPage("0 0 1"), FilledPage("0 1 0")}));
  TkwPage* pages[] = {counting->GetPage(1), counting->GetPage(2), counting->GetPage(3)};
  DrawPage(pages[0], 10, 10, 0);
  counting->SetRecordingBudget(2 * dynamic_cast<TkwvPDFPage*>(pages[0])->GetRecordingSize());
  for (const int i : {1, 0, 2, 0}) DrawPage(pages[i], 10, 10, 0);
  EXPECT_EQ(counting->Recorded, (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(dynamic_cast<TkwvPDFPage*>(pages[1])->HasRecording());
}

// A page whose recording outgrows the page budget keeps none and draws directly, on every Draw, the same
// pixels as its recording would: the rows of strokes made before the budget ran out and the square after.
TEST(TkwvPDFDocumentTest, PageBeyondThePageBudgetDrawsDirectly) {
  const std::string file = std::string(KW_TEST_DATA_DIR) + "/pdf/render/many-paths.pdf";
  TCountingDocument recorded;
  recorded.LoadFromFile(UTF8ToUnicode(file), u"");
  auto* kept = dynamic_cast<TkwvPDFPage*>(recorded.GetPage(1));
  const Bitmap expected = DrawPage(kept, 200, 200, 0);
  ASSERT_TRUE(kept->HasRecording());
  ASSERT_GT(kept->GetRecordingSize(), std::size_t{64} << 10);

  TCountingDocument direct;
  direct.LoadFromFile(UTF8ToUnicode(file), u"");
  direct.SetPageRecordingBudget(std::size_t{64} << 10);
  auto* page = dynamic_cast<TkwvPDFPage*>(direct.GetPage(1));
  for (const int rotation : {0, 90}) {
    SCOPED_TRACE(rotation);
    const Bitmap drawn = DrawPage(page, 200, 200, rotation);
    EXPECT_TRUE(page->DrawsDirectly());
    EXPECT_FALSE(page->HasRecording());
    EXPECT_EQ(direct.GetRecordedBytes(), 0u);
    if (rotation != 0) {
      // A quarter turn clockwise: the first row of strokes (green, at the page's foot) runs down the left.
      ExpectColor(drawn.GetPixel(0, 20), MakeArgb(255, 0, 153, 0));
      ExpectColor(drawn.GetPixel(100, 100), kBlue);
      continue;
    }
    int differing = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 200; ++x) differing += drawn.GetPixel(x, y) != expected.GetPixel(x, y);
    EXPECT_EQ(differing, 0);
    ExpectColor(drawn.GetPixel(10, 199), MakeArgb(255, 0, 153, 0));
    ExpectColor(drawn.GetPixel(10, 197), kRed);
    ExpectColor(drawn.GetPixel(100, 100), kBlue);
  }
  // Recorded once to learn it goes beyond, then interpreted directly on each Draw.
  EXPECT_EQ(direct.Recorded, (std::vector<int>{1, 1, 1}));
}

// A page of glyphs with text that outgrows the page budget: recording drops what it holds inside such a
// glyph, and direct drawing hands on its parts there (about a megabyte each). The page draws, and a PDF
// written from it holds the page with glyphs from before and after the budget ran out.
TEST(TkwvPDFDocumentTest, PageOfGlyphsBeyondThePageBudgetDrawsAndWrites) {
  // 24,000 glyphs of 1 point in 120 lines of 200, from the top of the page down to 80 points above its foot.
  std::string content = "BT /F1 1 Tf 1 TL 2 198 Td ";
  for (int line = 0; line < 120; ++line) {
    for (int i = 0; i < 200; ++i) content += "(a) Tj ";
    content += "T* ";
  }
  content += "ET";
  const std::string font = "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
  TCountingDocument source;
  LoadBytes(source, BuildPdf({{"/MediaBox [0 0 200 200] " + font, content}}));
  source.SetPageRecordingBudget(std::size_t{64} << 10);
  auto* page = dynamic_cast<TkwvPDFPage*>(source.GetPage(1));
  const auto inked = [](const Bitmap& drawn, int top, int bottom) {
    int dark = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < drawn.GetWidth(); ++x) dark += drawn.GetPixel(x, y) != kWhite;
    return dark;
  };
  const Bitmap drawn = DrawPage(page, 200, 200, 0);
  EXPECT_TRUE(page->DrawsDirectly());
  EXPECT_GT(inked(drawn, 0, 10), 0);
  EXPECT_GT(inked(drawn, 110, 122), 0);
  EXPECT_EQ(inked(drawn, 125, 200), 0);

  TkwvPDFDocument target;
  MemoryStream written;
  target.SetOnNeedOutputStream([&](TObject&, TkwNeedOutputStreamEventArgs& args) { args.SetOutputStream(&written); });
  target.Assign(source, u"");
  ASSERT_TRUE(target.Save());
  const auto reopened = LoadBytes(written.TakeData());
  ASSERT_EQ(reopened->GetPageCount(), 1);
  const Bitmap copy = DrawPage(reopened->GetPage(1), 200, 200, 0);
  EXPECT_GT(inked(copy, 0, 10), 0);
  EXPECT_GT(inked(copy, 110, 122), 0);
}

// Glyphs written anew merge into one run a line whether the page is recorded or drawn directly beyond its
// budget, where the recording is handed on in parts of about a megabyte: 12,000 glyphs, each placed by its own
// text matrix, 40 to a line (40 lines drawn over and over), and a word shown twice over itself (a face made
// bold by printing it again) stays two runs.
TEST(TkwvPDFDocumentTest, GlyphsOfAPageDrawnDirectlyMergeIntoRuns) {
  constexpr int kLines = 300;
  std::string content = "BT /F1 4 Tf ";
  for (int line = 0; line < kLines; ++line)
    for (int i = 0; i < 40; ++i)
      content += "1 0 0 1 " + std::to_string(2 + 4 * i) + " " + std::to_string(194 - 4 * (line % 40)) + " Tm (A) Tj ";
  for (int pass = 0; pass < 2; ++pass) content += "1 0 0 1 2 20 Tm (bold) Tj ";
  content += "ET";
  const std::string font = "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
  const auto writtenRuns = [&](std::size_t pageBudget, bool& direct) {
    TkwvPDFDocument source;
    LoadBytes(source, BuildPdf({{"/MediaBox [0 0 200 200] " + font, content}}));
    source.SetPageRecordingBudget(pageBudget);
    TkwvPDFDocument target;
    MemoryStream written;
    target.SetOnNeedOutputStream([&](TObject&, TkwNeedOutputStreamEventArgs& args) { args.SetOutputStream(&written); });
    target.Assign(source, u"");
    direct = dynamic_cast<TkwvPDFPage*>(source.GetPage(1))->DrawsDirectly();
    EXPECT_TRUE(target.Save());
    const std::vector<std::uint8_t> bytes = written.TakeData();
    const writer::pdftest::TWrittenPDF pdf(std::string(bytes.begin(), bytes.end()));
    const std::vector<int> pages = pdf.Pages();
    if (pages.size() != 1) return -1;
    const std::string page = pdf.PageContent(pages[0]);
    // The written runs' strings hold only "A", "bold" and blanks.
    int shows = 0;
    for (std::size_t at = page.find("TJ"); at != std::string::npos; at = page.find("TJ", at + 2)) ++shows;
    for (std::size_t at = page.find("Tj"); at != std::string::npos; at = page.find("Tj", at + 2)) ++shows;
    return shows;
  };
  for (const std::size_t budget : {TkwvPDFDocument::kDefaultPageRecordingBudget, std::size_t{64} << 10}) {
    SCOPED_TRACE(budget);
    bool direct = false;
    EXPECT_EQ(writtenRuns(budget, direct), kLines + 2);
    EXPECT_EQ(direct, budget < TkwvPDFDocument::kDefaultPageRecordingBudget);
  }
}

// Pages made from a metafile (by taking pages of another document) report the size they were made with and
// draw the metafile.
TEST(TkwvPDFDocumentTest, PageFromMetafile) {
  Metafile metafile;
  metafile.SetWidth(816);
  metafile.SetHeight(1056);
  {
    EmfRecorder recorder(metafile);
    recorder.FillRect({0, 0, 408, 1056}, {clRed, CanvasBrushStyle::Solid});
  }
  TkwvPDFDocument document;
  document.SetMeasurementUnit(TkwMeasurementUnit::muPoints);
  TkwvPDFPage page(std::make_unique<Metafile>(metafile), TkwPageSize{1056, 816});
  page.SetDocument(&document);
  EXPECT_DOUBLE_EQ(page.GetPageSize().Width, 612);
  EXPECT_DOUBLE_EQ(page.GetPageSize().Height, 792);
  const Bitmap drawn = DrawPage(&page, 80, 100, 0);
  ExpectColor(drawn.GetPixel(10, 50), kRed);
  ExpectColor(drawn.GetPixel(70, 50), kWhite);
}

// ---------------------------------------------------------------------------------------------------------
// Saving and registration

TEST(TkwvPDFDocumentTest, SavingWritesTheLoadedFile) {
  TkwvPDFDocument empty;
  MemoryStream nothing;
  EXPECT_FALSE(empty.SaveToStream(nothing));
  EXPECT_FALSE(empty.SaveToFile(u"/nonexistent/out.pdf"));
  EXPECT_EQ(nothing.GetSize(), 0);

  TkwvPDFDocument document;
  document.LoadFromFile(UTF8ToUnicode(ViewerFixture("quadrants.pdf")), u"");
  const TempFile file(".pdf");
  EXPECT_TRUE(document.SaveToFile(file.UPath()));
  MemoryStream saved;
  EXPECT_TRUE(document.SaveToStream(saved));
  for (std::vector<std::uint8_t> bytes : {saved.TakeData(), ReadFileBytes(file.Path())}) {
    const auto reopened = LoadBytes(std::move(bytes));
    EXPECT_EQ(reopened->GetPageCount(), 1);
    ExpectQuadrants(DrawPage(reopened->GetPage(1), 40, 40, 0), kRed, kBlue, kGreen, kYellow);
  }
}

TEST(TkwvPDFDocumentTest, RegisteredFirstForPdf) {
  RegisterBuiltins();
  EXPECT_EQ(BrevoFramework().LookupDocument(u"/some/File.PDF"), &DocumentClassOf<TkwvPDFDocument>());
  const std::u16string filter = BrevoFramework().GetOpenDialogFilterString();
  const std::u16string first = u"Portable Document Format|*.pdf|";
  const std::size_t at = filter.find(first);
  ASSERT_NE(at, std::u16string::npos);
  // The word-processing types come next, in unit order.
  EXPECT_EQ(filter.find(u"|Word Document|"), at + first.size() - 1);
  const auto document = test::OpenDocument(ViewerFixture("quadrants.pdf"));
  ASSERT_NE(document, nullptr);
  EXPECT_TRUE(document->GetIsLoaded());
}

}  // namespace
}  // namespace kw
