/*
 * Exercises the PDF engine base class in three stages: its static text and compression helpers
 * against literal results, whole documents in memory against exact bytes or fragments, and files
 * on disk through external PDF tools. A small subclass supplies a fixed clock and minimal pages,
 * which makes object numbers, dates and file IDs predictable enough to spell out. The fixture pins
 * the time zone to UTC around each test, because the local offset becomes part of the dates. Tests
 * that read the output set the engine up before BeginDoc, start further pages with NewPage and
 * look at the result after EndDoc.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Exceptions.h"
#include "kwvConvUtils.h"
#include "kwvCustomPDFEngine.h"
#include "kwvUtils.h"

namespace kw::writer {
namespace {

namespace fs = std::filesystem;

// Both constants name the same instant and have to change together. The +00'00' in the text holds
// because the fixture sets the zone to UTC.
const DateTimeParts kFixedTime{2026, 3, 1, 12, 34, 56, 0};
constexpr const char* kFixedDate = "D:20260301123456+00'00'";

// Expected string values are built with this, as the document information is written as
// hexadecimal strings between angle brackets.
std::string Hex(std::string_view text) {
  return BytesToHex({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// Copies by length rather than up to a terminator, so zero bytes in compressed or binary data
// survive.
std::string Text(const MemoryStream& stream) {
  return std::string(reinterpret_cast<const char*>(stream.GetMemory()), std::size_t(stream.GetBytes().size()));
}

// An engine with a fixed clock, writing to memory unless given a file, that can make simple pages: each
// rendered page becomes a page object with a small content stream.
class TTestPDFEngine : public TkwCustomPDFEngine {
 public:
  using TkwCustomPDFEngine::GetPDGStateList;
  using TkwCustomPDFEngine::GetResourcesObjStr;
  using TkwCustomPDFEngine::WriteStreamObj;

  TTestPDFEngine() {
    GetPreferences().SetOpenAfterCreate(false);
    GetPreferences().SetShowSetupDialog(false);
    // With a real clock the dates, and the file ID hashed from them, would differ at each run and
    // no byte comparison could hold.
    SetClock([] { return kFixedTime; });
  }

  // The engine is handed only the address of Output, which stays a member of this object, so a
  // test can still read it after EndDoc.
  void ToMemory() {
    GetPreferences().SetOutputToUserStream(true);
    SetUserStream(&Output);
  }

  MemoryStream Output;
  // While false, no page object is made and the document ends with an empty Kids array.
  bool WritePages = false;
  // Takes one object number per page that no object is ever written for, which leaves gaps the
  // cross-reference table has to cope with.
  bool LeaveNumberUnwritten = false;
  // Runs at the start of GetTrailerEntries; a test throws from here to make EndDoc fail after the
  // pages have been written.
  std::function<void()> DuringTrailer;

  std::vector<std::pair<std::string, int>>& Patterns() { return GetPatternList(); }
  std::vector<int>& Fonts() { return GetFontTable(); }
  // Sets the object number directly, so the resource texts can be tested without writing a colour
  // space object.
  void SetColourSpace(int objNo) { FColourSpaceObject = objNo; }

 protected:
  // The order in which numbers are taken here matters: the page first, then its contents, while
  // WriteStreamObj later takes one for the length. Tests name these numbers literally, 6, 7 and 8
  // for the first page.
  void StartPageOutput() override {
    if (LeaveNumberUnwritten) NextObjNo();
    if (!WritePages) return;
    auto info = std::make_unique<TkwPageInfo>();
    info->SetObjNo(NextObjNo());
    // MediaBox is given in points, so the stored pixel sizes are converted before they are kept.
    info->SetWidth(GetPage().GetStoredWidth() * GetPixelToPointMultiplier());
    info->SetHeight(GetPage().GetStoredHeight() * GetPixelToPointMultiplier());
    FContents = NextObjNo();
    auto& pages = GetPageList();
    // Page numbers start at 1 and pages may be skipped. With pages 1 and 3 rendered, the list
    // grows from one entry to three, and the entry added for page 2 stays null.
    if (pages.size() < std::size_t(GetCurrentPage())) pages.resize(std::size_t(GetCurrentPage()));
    pages[std::size_t(GetCurrentPage() - 1)] = std::move(info);
  }
  void EndPageOutput() override {
    if (!WritePages) return;
    // Relies on StartPageOutput having filled this entry for the same current page; both return
    // early under the same WritePages flag.
    const TkwPageInfo& info = *GetPageList()[std::size_t(GetCurrentPage() - 1)];
    // Objects 2 and 5 are the page tree and the shared resources, whose numbers are fixed in every
    // document these tests spell out.
    WriteObjStr("/Type/Page/Parent 2 0 R/MediaBox [0 0 " + FloatToPDFStr(info.GetWidth()) + " " +
                    FloatToPDFStr(info.GetHeight()) + "]/Resources 5 0 R/Contents " + GetObjRef(FContents) + "\r\n",
                info.GetObjNo(), true);
    const std::string content = "q 0 0 1 rg 10 10 50 50 re f Q\r\n";
    WriteStreamObj(FContents, "", {reinterpret_cast<const std::uint8_t*>(content.data()), content.size()});
  }
  std::string GetTrailerEntries() override {
    if (DuringTrailer) DuringTrailer();
    return TkwCustomPDFEngine::GetTrailerEntries();
  }

 private:
  int FContents = 0;
};

// Saves TZ, sets it to UTC for the test and puts it back afterwards, so a test may set other zones
// freely. Each change is followed by tzset, without which the C library could go on using the old
// rules.
class TkwCustomPDFEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* zone = std::getenv("TZ");
    // Copied at once, since the later setenv may invalidate the pointer that getenv returned.
    if (zone) FZone = zone;
    // Kept apart from the text because a variable that is set but empty is not the same as one
    // that is unset; TearDown restores either state.
    FHadZone = zone != nullptr;
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
  void TearDown() override {
    if (FHadZone) {
      ::setenv("TZ", FZone.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::string FZone;
  bool FHadZone = false;
};

// --- Texts ---

TEST_F(TkwCustomPDFEngineTest, NumberTexts) {
  // Numbers have four decimals, rounded, and never an exponent, which PDF syntax does not know.
  // NaN and the infinities have no PDF notation either and come out as zero.
  const std::pair<double, const char*> cases[] = {
      {12.5, "12.5000"},
      {0, "0.0000"},
      {-3.14159, "-3.1416"},
      {1e7, "10000000.0000"},
      {std::nan(""), "0.0000"},
      {std::numeric_limits<double>::infinity(), "0.0000"},
      {-std::numeric_limits<double>::infinity(), "0.0000"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(TkwCustomPDFEngine::FloatToPDFStr(value), text) << value;
}

TEST_F(TkwCustomPDFEngineTest, CreationDateZones) {
  // Offsets are minutes east of UTC. The sign is split off before dividing: -210 is 3 hours and 30
  // minutes behind, hence -03'30', not -04'30'.
  const std::pair<int, const char*> cases[] = {
      {330, "D:20260301123456+05'30'"},
      {-210, "D:20260301123456-03'30'"},
      {0, "D:20260301123456+00'00'"},
      {-300, "D:20260301123456-05'00'"},
      {765, "D:20260301123456+12'45'"},
  };
  for (const auto& [offset, text] : cases) {
    EXPECT_EQ(TkwCustomPDFEngine::FormatCreationDate(kFixedTime, offset), text) << offset;
  }
}

TEST_F(TkwCustomPDFEngineTest, ZoneOffsetIncludesDaylightSaving) {
  // A zone one hour ahead of UTC, two in summer; POSIX rules need no zone database.
  ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  ::tzset();
  // January falls outside the summer rule, so one hour gives 60; July falls inside it and gives
  // 120.
  EXPECT_EQ(TkwCustomPDFEngine::LocalZoneOffset({2026, 1, 15, 12, 0, 0, 0}), 60);
  EXPECT_EQ(TkwCustomPDFEngine::LocalZoneOffset({2026, 7, 15, 12, 0, 0, 0}), 120);
  ::setenv("TZ", "<-0330>3:30", 1);
  ::tzset();
  // POSIX counts hours west of UTC as positive, so a zone written as 3:30 lies behind UTC and
  // yields -210.
  EXPECT_EQ(TkwCustomPDFEngine::LocalZoneOffset({2026, 7, 15, 12, 0, 0, 0}), -210);
}

TEST_F(TkwCustomPDFEngineTest, FileIdIsTheDigestOfBothTexts) {
  TkwMD5 md5;
  MD5Digest expected{};
  // The digest runs over the name followed directly by the date, with no separator between them.
  const std::string joined = std::string("out.pdf") + kFixedDate;
  md5.GetHash({reinterpret_cast<const std::uint8_t*>(joined.data()), joined.size()}, expected);
  EXPECT_EQ(TkwCustomPDFEngine::MakeFileID("out.pdf", kFixedDate), expected);
}

TEST_F(TkwCustomPDFEngineTest, CompressionLevels) {
  // Seven repeating values compress very well, so the bound of a quarter of the size below leaves
  // ample room.
  std::vector<std::uint8_t> data(2000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = std::uint8_t(i % 7);
  struct Case {
    TkwCompressionLevel Level;
    bool Enabled;
  } cases[] = {{TkwCompressionLevel::cFastest, true},
               {TkwCompressionLevel::cNormal, true},
               {TkwCompressionLevel::cMaxCompress, true},
               {TkwCompressionLevel::cMaxCompress, false}};
  for (const Case& c : cases) {
    MemoryStream out;
    // One byte already in the stream shows that CompressStream appends after existing content and
    // returns only the count of bytes it added itself.
    out.WriteBuffer("x", 1);
    const std::int64_t written = TkwCustomPDFEngine::CompressStream(data, out, c.Level, c.Enabled);
    EXPECT_EQ(written + 1, out.GetSize());
    const auto bytes = out.GetBytes().subspan(1);
    if (!c.Enabled) {
      // With compression disabled the level has no effect, even the highest: the data is copied
      // unchanged, without a zlib header.
      EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), data.begin(), data.end()));
      continue;
    }
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_EQ(bytes[0], 0x78);  // a zlib stream
    // Stored blocks are at least as long as the data; compressed ones much shorter.
    if (c.Level == TkwCompressionLevel::cFastest) {
      // Bytes 0 and 1 are the zlib header, so byte 2 opens the first deflate block. Its bits 1 and
      // 2 hold the block type, and 0 means stored.
      EXPECT_EQ(bytes[2] & 0x06, 0);  // the first block is stored
      EXPECT_GT(written, std::int64_t(data.size()));
    } else {
      EXPECT_LT(written, std::int64_t(data.size()) / 4);
    }
  }
}

// --- Whole documents in memory ---

// The bytes of an object as WriteObjStr writes it.
std::string Obj(int n, const std::string& body, bool dictionary) {
  // A dictionary body has to bring its own line break at the end, because the closing brackets
  // follow it directly.
  return std::to_string(n) + " 0 obj\r\n" + (dictionary ? "<<\r\n" + body + ">>" : body) + "\r\nendobj\r\n";
}

TEST_F(TkwCustomPDFEngineTest, DefaultDocumentByteForByte) {
  TTestPDFEngine engine;
  engine.ToMemory();
  engine.BeginDoc();
  engine.EndDoc();
  EXPECT_EQ(engine.GetEngineStatus(), TkwEngineStatus::esFinished);

  const std::string date = Hex(kFixedDate);
  // Listed in the order they stand in the file, which is not numeric: 5 and 4 come before 3. The
  // cross-reference table is sorted by number, so the offsets are collected by number below.
  std::vector<std::pair<int, std::string>> objects = {
      {1, Obj(1, "/Type/Catalog/Pages 2 0 R/PageMode/UseNone/PageLayout/OneColumn/ViewerPreferences << >>\r\n", true)},
      {2, Obj(2, "/Type/Pages/Count 0/Kids []\r\n", true)},
      {5, Obj(5, "/ProcSet 4 0 R\r\n", true)},
      {4, Obj(4, "[/PDF /Text /ImageC]", false)},
      {3, Obj(3, "/CreationDate <" + date + ">/ModDate <" + date + ">/Producer <" + Hex("Corvella Writer4.0.0.516") +
                     ">\r\n",
              true)},
  };
  std::string expected = "%PDF-1.4\r\n%\xE2\xE3\xCF\xD3\r\n";
  ASSERT_EQ(expected.size(), 17u);
  std::vector<std::size_t> offsets(6);
  for (const auto& [n, text] : objects) {
    offsets[std::size_t(n)] = expected.size();
    expected += text;
  }
  const std::size_t xref = expected.size();
  expected += "xref\r\n0 6\r\n0000000000 65535 f\r\n";
  for (int n = 1; n <= 5; ++n) {
    char entry[32];
    // Each entry is exactly 20 bytes, 10 + 1 + 5 + 1 + 1 and the two of the line break. Readers
    // find entries by multiplying, so the width must not vary.
    std::snprintf(entry, sizeof entry, "%010zu 00000 n\r\n", offsets[std::size_t(n)]);
    expected += entry;
  }
  // Output to memory has no file name, so the ID is made from an empty name and the date. A new
  // file carries the same ID twice.
  const std::string id = BytesToHex(TkwCustomPDFEngine::MakeFileID("", kFixedDate));
  // Size is one above the highest object number, here 5 + 1. The file ends right after the end
  // marker, with no line break.
  expected += "trailer\r\n<<\r\n/Root 1 0 R/ID [<" + id + "><" + id + ">]/Info 3 0 R/Size 6\r\n>>\r\nstartxref\r\n" +
              std::to_string(xref) + "\r\n%%EOF";
  EXPECT_EQ(Text(engine.Output), expected);
}

TEST_F(TkwCustomPDFEngineTest, DocumentObjectCases) {
  struct Case {
    const char* Name;
    std::function<void(TTestPDFEngine&)> Setup;
    std::vector<std::string> Present;
    std::vector<std::string> Absent;
  } cases[] = {
      {"PDF/A level: version 1.7, no dates or producer, empty information",
       [](TTestPDFEngine& e) { e.GetPDFPreferences().SetVersion(TkwPDFSubVersion::sPDFA_VER1B); },
       {"%PDF-1.7\r\n", "3 0 obj\r\n<<\r\n\r\n>>\r\nendobj\r\n"},
       {"/CreationDate", "/ModDate", "/Producer"}},
      {"other versions", [](TTestPDFEngine& e) { e.GetPDFPreferences().SetVersion(TkwPDFSubVersion::sPDF_VER16); },
       {"%PDF-1.6\r\n"}, {}},
      {"blank author, other fields in order",
       [](TTestPDFEngine& e) {
         // An author of spaces alone counts as blank, and its entry is left out altogether.
         e.GetDocInfo().SetAuthor(u"  ");
         e.GetDocInfo().SetTitle(u"T");
         // Set after the title, yet expected before it: the order in the file does not follow the
         // order of the calls.
         e.GetDocInfo().SetKeywords(u"K");
       },
       {"/Keywords <4B>/Title <54>"}, {"/Author"}},
      {"text beyond PDFDocEncoding goes out as UTF-16",
       [](TTestPDFEngine& e) { e.GetDocInfo().SetSubject(u"\u0391b"); }, {"/Subject <FEFF03910062>"}, {}},
      {"text within PDFDocEncoding stays 8-bit", [](TTestPDFEngine& e) { e.GetDocInfo().SetCreator(u"caf\u00E9"); },
       {"/Creator <636166E9>"}, {}},
      {"ProcSet follows the items rendered",
       [](TTestPDFEngine& e) { e.SetItemsToRender({TkwItemsToRenderKind::irShape}); }, {"4 0 obj\r\n[/PDF]\r\n"},
       {}},
      {"viewer preferences reach the catalog",
       [](TTestPDFEngine& e) {
         auto viewer = std::make_unique<TkwViewerPreferences>();
         viewer->SetPageMode(TkwPageMode::pmUseThumbs);
         viewer->SetFitWindow(true);
         e.SetViewerPreferences(std::move(viewer));
       },
       {"/PageMode/UseThumbs/PageLayout/OneColumn/ViewerPreferences <</FitWindow true >>"}, {}},
  };
  for (const Case& c : cases) {
    // Each case gets a new engine, so no setting carries over into the next one.
    TTestPDFEngine engine;
    engine.ToMemory();
    c.Setup(engine);
    engine.BeginDoc();
    engine.EndDoc();
    const std::string file = Text(engine.Output);
    for (const auto& text : c.Present) EXPECT_NE(file.find(text), std::string::npos) << c.Name << ": " << text;
    for (const auto& text : c.Absent) EXPECT_EQ(file.find(text), std::string::npos) << c.Name << ": " << text;
  }
}

TEST_F(TkwCustomPDFEngineTest, SharedResourcesCases) {
  struct Case {
    const char* Name;
    std::function<void(TTestPDFEngine&)> Setup;
    std::string Expected;
  } cases[] = {
      {"nothing used", [](TTestPDFEngine&) {}, "/ProcSet 4 0 R\r\n"},
      {"fonts", [](TTestPDFEngine& e) { e.Fonts() = {9, 12}; }, "/Font <</F0 9 0 R /F1 12 0 R >>\r\n/ProcSet 4 0 R\r\n"},
      {"graphics states",
       [](TTestPDFEngine& e) {
         // The tag brings its own leading slash and goes into the dictionary as it stands.
         auto state = std::make_unique<TkwPDGState>();
         state->SetObjNo(8);
         state->SetTag("/GS17");
         e.GetPDGStateList().push_back(std::move(state));
       },
       "/ProcSet 4 0 R/ExtGState <</GS17 8 0 R>>\r\n"},
      {"patterns", [](TTestPDFEngine& e) { e.Patterns() = {{"P1", 10}}; },
       "/ColorSpace <</CSP [/Pattern /DeviceRGB]>>\r\n/Pattern <</P1 10 0 R>>\r\n/ProcSet 4 0 R\r\n"},
      {"the ICC space of a PDF/A level", [](TTestPDFEngine& e) { e.SetColourSpace(11); },
       "/ColorSpace <</CS0 11 0 R>>\r\n/ProcSet 4 0 R\r\n"},
      // One colour space dictionary holds both.
      {"patterns and the ICC space",
       [](TTestPDFEngine& e) {
         // A PDF dictionary may not hold the same key twice, so the pattern space and the ICC
         // space have to be merged under one ColorSpace entry.
         e.Patterns() = {{"P1", 10}};
         e.SetColourSpace(11);
       },
       "/ColorSpace <</CSP [/Pattern /DeviceRGB]/CS0 11 0 R>>\r\n/Pattern <</P1 10 0 R>>\r\n/ProcSet 4 0 R\r\n"},
  };
  for (const Case& c : cases) {
    TTestPDFEngine engine;
    c.Setup(engine);
    // The text comes from the lists alone, with no document begun. Fonts are named by position:
    // the table {9, 12} gives F0 for object 9 and F1 for object 12.
    EXPECT_EQ(engine.GetResourcesObjStr(), c.Expected) << c.Name;
  }
}

TEST_F(TkwCustomPDFEngineTest, ImageNamesStayApart) {
  // Joining the two numbers without a separator would give 111 for both pairs, and one image would
  // then stand in for the other.
  EXPECT_NE(TkwCustomPDFEngine::ImageResourceName(1, 11), TkwCustomPDFEngine::ImageResourceName(11, 1));
  EXPECT_NE(TkwCustomPDFEngine::ImageResourceName(0, 0), "/Img0");
}

TEST_F(TkwCustomPDFEngineTest, PagesAreListedInOrderSkippingThoseNotRendered) {
  TTestPDFEngine engine;
  engine.ToMemory();
  engine.WritePages = true;
  engine.SetPagesToRender(u"1,3");
  engine.BeginDoc();
  // BeginDoc already opens page 1, so two calls of NewPage make three pages, of which page 2 is
  // not rendered.
  engine.NewPage();
  engine.NewPage();
  engine.EndDoc();
  // Page 1 takes 6 (page), 7 (contents), 8 (length); page 3 takes 9, 10, 11.
  EXPECT_NE(Text(engine.Output).find("2 0 obj\r\n<<\r\n/Type/Pages/Count 2/Kids [6 0 R 9 0 R]\r\n>>"), std::string::npos);
  // Eleven numbers are used, which also shows that the skipped page took none.
  EXPECT_NE(Text(engine.Output).find("/Size 12\r\n"), std::string::npos);
}

TEST_F(TkwCustomPDFEngineTest, StreamObjectsNameTheirLengthAndFilter) {
  for (const bool compress : {true, false}) {
    TTestPDFEngine engine;
    engine.ToMemory();
    engine.WritePages = true;
    engine.GetCompression().SetEnabled(compress);
    engine.BeginDoc();
    engine.EndDoc();
    const std::string file = Text(engine.Output);
    const std::string content = "q 0 0 1 rg 10 10 50 50 re f Q\r\n";
    if (compress) {
      EXPECT_NE(file.find("7 0 obj\r\n<<\r\n/Length 8 0 R/Filter /FlateDecode\r\n>>\r\nstream\r\n"), std::string::npos);
    } else {
      // The length is 31 bytes, the content with its own line break. The further line break before
      // endstream is not part of the stream and is not counted.
      EXPECT_NE(file.find("7 0 obj\r\n<<\r\n/Length 8 0 R\r\n>>\r\nstream\r\n" + content + "\r\nendstream\r\nendobj\r\n8 0 obj\r\n" +
                          std::to_string(content.size()) + "\r\nendobj\r\n"),
                std::string::npos);
    }
  }
}

TEST_F(TkwCustomPDFEngineTest, FastestCompressionStillNamesTheFilter) {
  TTestPDFEngine engine;
  engine.ToMemory();
  engine.WritePages = true;
  engine.GetCompression().SetLevel(TkwCompressionLevel::cFastest);
  engine.BeginDoc();
  engine.EndDoc();
  const std::string file = Text(engine.Output);
  // The fastest level only stores the bytes, but they are still wrapped as a zlib stream, so a
  // reader needs the filter to unwrap them.
  const std::string dictionary = "7 0 obj\r\n<<\r\n/Length 8 0 R/Filter /FlateDecode\r\n>>\r\nstream\r\n";
  const std::size_t at = file.find(dictionary);
  ASSERT_NE(at, std::string::npos);
  // A zlib header, then a final stored block whose bytes are the content itself.
  const std::string data = file.substr(at + dictionary.size(), 40);
  EXPECT_EQ(std::uint8_t(data[0]), 0x78);
  // The lowest bit marks the final block and the two above it are zero for a stored one.
  EXPECT_EQ(std::uint8_t(data[2]), 0x01);
  // The content starts at byte 7: two bytes of zlib header, one of block header, two of length and
  // two of its complement.
  EXPECT_EQ(data.substr(7, 10), "q 0 0 1 rg");
}

TEST_F(TkwCustomPDFEngineTest, FontEncodingChangesNothingInTheFile) {
  std::string files[2];
  // The first file uses the default encoding, the second another one. Comparing them whole works
  // only because the clock is fixed.
  for (int i = 0; i < 2; ++i) {
    TTestPDFEngine engine;
    engine.ToMemory();
    engine.WritePages = true;
    if (i == 1) engine.SetFontEncoding(TkwPDFFontEncoding::fePDFDocEncoding);
    engine.BeginDoc();
    engine.EndDoc();
    files[i] = Text(engine.Output);
  }
  EXPECT_EQ(files[0], files[1]);
}

TEST_F(TkwCustomPDFEngineTest, ReplacedCompressionIsTheOneUsed) {
  TTestPDFEngine engine;
  auto compression = std::make_unique<TkwCompression>();
  compression->SetEnabled(false);
  engine.SetCompression(std::move(compression));
  // Passing null keeps the compression set before; it neither removes it nor brings back a default
  // one.
  engine.SetCompression(nullptr);
  EXPECT_FALSE(engine.GetCompression().GetEnabled());
}

TEST_F(TkwCustomPDFEngineTest, ImageFormats) {
  TTestPDFEngine engine;
  using F = TkwOutputImageFormat;
  for (const F format : {F::ifBMP, F::ifJPEG, F::ifCCITT3, F::ifCCITT4}) EXPECT_TRUE(engine.IsImageFormatSupported(format));
  for (const F format : {F::ifGIF, F::ifPNG, F::ifMetafile}) EXPECT_FALSE(engine.IsImageFormatSupported(format));
  EXPECT_EQ(engine.GetFileExtension(), "pdf");
  EXPECT_TRUE(engine.GetCapabilities().Contains(TkwCapabilityKind::ckImageReusable));
  EXPECT_FALSE(engine.GetCapabilities().Contains(TkwCapabilityKind::ckHeader));
}

// A memory stream that stops taking bytes after a limit.
class TShortStream : public MemoryStream {
 public:
  explicit TShortStream(std::size_t limit) : FLimit(limit) {}
  std::size_t Write(const void* buffer, std::size_t count) override {
    // Takes only what still fits and reports the smaller count instead of throwing. With a limit
    // of 5 and 3 bytes held, a write of 10 takes 2. The inner minimum keeps the unsigned
    // subtraction from wrapping once the stream is full.
    const std::size_t n = std::min(count, FLimit - std::min(FLimit, std::size_t(GetSize())));
    return MemoryStream::Write(buffer, n);
  }

 private:
  std::size_t FLimit;
};

TEST_F(TkwCustomPDFEngineTest, AShortWriteFailsTheDocument) {
  // The limits fall at different places of the default file: 5 lies inside the 17-byte header, 100
  // inside the catalog object and 400 inside the document information.
  for (const std::size_t limit : {std::size_t(5), std::size_t(100), std::size_t(400)}) {
    TTestPDFEngine engine;
    TShortStream output(limit);
    engine.GetPreferences().SetOutputToUserStream(true);
    engine.SetUserStream(&output);
    // Both calls stand in the block, as the test does not fix which of them meets the limit first.
    try {
      engine.BeginDoc();
      engine.EndDoc();
      ADD_FAILURE() << "no error at " << limit;
    } catch (const EWriteError&) {
    }
    EXPECT_EQ(engine.GetEngineStatus(), TkwEngineStatus::esError) << limit;
    EXPECT_FALSE(engine.IsDocumentStarted()) << limit;
  }
}

// --- Files ---

// A fresh folder under the system's temporary folder, removed with its files.
class TTempDir {
 public:
  TTempDir() {
    std::string pattern = (fs::temp_directory_path() / "kw_pdfengine_XXXXXX").string();
    // mkdtemp fills in the pattern in place, hence the writable string. On failure the path stays
    // empty, which the tests assert against and the destructor checks before removing anything.
    if (::mkdtemp(pattern.data())) FPath = pattern;
  }
  ~TTempDir() {
    // The overload with an error code is used so that a failed removal does not throw out of the
    // destructor.
    std::error_code ignored;
    if (!FPath.empty()) fs::remove_all(FPath, ignored);
  }
  const fs::path& Path() const { return FPath; }

 private:
  fs::path FPath;
};

// The count includes the descriptor opened for this listing itself. That is the same at each call,
// so only differences between two counts mean anything.
int OpenDescriptors() {
  int n = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++n;
  }
  return n;
}

TEST_F(TkwCustomPDFEngineTest, AFailedEndLeavesNoFileAndClosesIt) {
  TTempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  const int before = OpenDescriptors();
  TTestPDFEngine engine;
  engine.WritePages = true;
  engine.SetFileName((dir.Path() / "failed.pdf").string());
  engine.DuringTrailer = [] { throw EWriteError(); };
  engine.BeginDoc();
  engine.NewPage();
  EXPECT_THROW(engine.EndDoc(), EWriteError);
  EXPECT_EQ(engine.GetEngineStatus(), TkwEngineStatus::esError);
  // The engine is still alive here, so the file must have been closed and removed by the failing
  // EndDoc, not by the destructor.
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_TRUE(fs::is_empty(dir.Path()));
}

bool HaveTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// The tool's standard output; status receives its exit code.
std::string RunTool(const std::string& command, int& status) {
  std::string out;
  // Error output is merged into the result, so callers can search it for warnings or require it to
  // be empty. In a command with a pipe, the redirection applies to the last program only.
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) {
    status = -1;
    return out;
  }
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int raw = ::pclose(pipe);
  // The exit code is meaningful only after a normal exit; a tool killed by a signal is reported as
  // -1.
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

// The value of a "Name: value" line of pdfinfo.
std::string Field(const std::string& info, const std::string& name) {
  // The added line break lets the first line match like the others, and searching for a break
  // before the name avoids hits in the middle of a line.
  const std::string text = "\n" + info;
  const std::size_t at = text.find("\n" + name + ":");
  if (at == std::string::npos) return "?";
  // Skips the name plus two characters, the line break before it and the colon after it.
  std::size_t start = at + name.size() + 2;
  while (start < text.size() && text[start] == ' ') ++start;
  // If the value is on the last line without a break, find returns npos and the count becomes
  // huge, which substr cuts to the end of the text.
  return text.substr(start, text.find('\n', start) - start);
}

TEST_F(TkwCustomPDFEngineTest, FilesOpenInTheReferenceTools) {
  for (const char* tool : {"qpdf", "pdfinfo", "mutool", "pdftoppm"}) {
    if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed; scripts/setup.sh installs it";
  }
  TTempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  struct Case {
    const char* Name;
    int Pages;
    bool WritePages;
    bool Unwritten;
  } cases[] = {
      {"none", 1, false, false},
      {"one", 1, true, false},
      {"fifty", 50, true, false},
      {"reserved but unwritten", 2, true, true},
  };
  for (const Case& c : cases) {
    const std::string file = (dir.Path() / (std::string(c.Name) + ".pdf")).string();
    TTestPDFEngine engine;
    engine.WritePages = c.WritePages;
    engine.LeaveNumberUnwritten = c.Unwritten;
    engine.SetFileName(file);
    engine.GetDocInfo().SetTitle(u"\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC \u6587\u5B57");
    // Greek and Chinese letters lie beyond PDFDocEncoding, so this title takes the UTF-16 path and
    // is compared below as the UTF-8 that pdfinfo prints.
    engine.BeginDoc();
    for (int page = 1; page < c.Pages; ++page) engine.NewPage();
    engine.EndDoc();
    ASSERT_TRUE(fs::exists(file)) << c.Name;
    // Some case names contain spaces, so the shell needs the path quoted.
    const std::string quoted = "'" + file + "'";
    int status = 0;
    const std::string check = RunTool("qpdf --check " + quoted, status);
    EXPECT_EQ(status, 0) << c.Name << "\n" << check;
    EXPECT_EQ(check.find("WARNING"), std::string::npos) << c.Name << "\n" << check;
    RunTool("qpdf --json " + quoted + " >/dev/null", status);
    EXPECT_EQ(status, 0) << c.Name;

    const int pages = c.WritePages ? c.Pages : 0;
    if (pages > 0) {
      // The poppler tools refuse a document without pages.
      const std::string info = RunTool("pdfinfo " + quoted, status);
      EXPECT_EQ(status, 0) << c.Name << "\n" << info;
      EXPECT_EQ(Field(info, "Pages"), std::to_string(pages)) << c.Name;
      EXPECT_EQ(Field(info, "Producer"), "Corvella Writer4.0.0.516");
      EXPECT_EQ(Field(info, "Title"), "\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC \u6587\u5B57");
      // pdfinfo prints dates in its local zone; it inherits TZ from this process, where the
      // fixture has set UTC.
      EXPECT_EQ(Field(info, "CreationDate"), "Sun Mar  1 12:34:56 2026 UTC");
      EXPECT_EQ(Field(info, "ModDate"), "Sun Mar  1 12:34:56 2026 UTC");
    }

    const std::string trailer = RunTool("mutool show " + quoted + " trailer", status);
    EXPECT_EQ(status, 0) << trailer;
    EXPECT_NE(trailer.find("/ID"), std::string::npos) << trailer;
    EXPECT_NE(trailer.find("/Size"), std::string::npos) << trailer;

    if (pages == 0) continue;  // nothing to draw
    // The tool replaces %d with the page number, giving each page its own picture.
    const std::string drawn = RunTool("mutool draw -q -r 10 -o '" + (dir.Path() / "m%d.png").string() + "' " + quoted, status);
    EXPECT_EQ(status, 0) << c.Name << "\n" << drawn;
    EXPECT_EQ(drawn.find("error"), std::string::npos) << c.Name << "\n" << drawn;
    const std::string rendered = RunTool("pdftoppm -r 10 -png " + quoted + " '" + (dir.Path() / "p").string() + "'", status);
    EXPECT_EQ(status, 0) << c.Name << "\n" << rendered;
    EXPECT_TRUE(rendered.empty()) << c.Name << "\n" << rendered;
  }
}

}  // namespace
}  // namespace kw::writer
