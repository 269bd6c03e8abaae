/*
 * Drives TkwCustomPDFEngine through small documents and checks the pages it writes: object order
 * and numbers, sizes, scaling, transitions, annotations, thumbnails, clip levels and buffered
 * images. TPageEngine collects the output in memory and calls OnPage inside each started page,
 * which is where a test adds content or looks at engine state. WriteDocument runs BeginDoc,
 * NewPage and EndDoc, and TWrittenPDF parses the bytes that come back. ToMemory has to be called
 * before WriteDocument, which returns the bytes of that memory stream. The content stream checker
 * is tested first because later tests lean on it, and the final test saves a file for external
 * tools.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "export/pdf/PDFContentCheck.h"
#include "kwvCustomPDFEngine.h"

namespace kw::writer {
namespace {

using pdftest::CheckContentStream;
using pdftest::CheckPageContents;
using pdftest::HaveTool;
using pdftest::RunTool;
using pdftest::TTempDir;
using pdftest::TWrittenPDF;

namespace fs = std::filesystem;

// A constant time keeps the output independent of when the test runs.
const DateTimeParts kFixedTime{2026, 3, 1, 12, 34, 56, 0};

// A PDF engine with a fixed clock that writes to memory unless given a file name; OnPage runs right after
// each page has started, with the page's content stream open.
class TPageEngine : public TkwCustomPDFEngine {
 public:
  using TkwCustomPDFEngine::AddPageAnnotation;
  using TkwCustomPDFEngine::BufferImageObject;
  using TkwCustomPDFEngine::CloseGraphicsStates;
  using TkwCustomPDFEngine::GetContentStream;
  using TkwCustomPDFEngine::GetGraphicsStateDepth;
  using TkwCustomPDFEngine::GetPageList;
  using TkwCustomPDFEngine::GetThumbnailList;
  using TkwCustomPDFEngine::NextObjNo;
  using TkwCustomPDFEngine::OpenGraphicsState;
  using TkwCustomPDFEngine::WriteContent;

  // Turns off opening the result and the setup dialog, so a run needs no user and no viewer.
  TPageEngine() {
    GetPreferences().SetOpenAfterCreate(false);
    GetPreferences().SetShowSetupDialog(false);
    SetClock([] { return kFixedTime; });
  }
  // The engine is given the address of Output, a member of this same object, so the object must
  // stay where it is while a document is being written.
  void ToMemory() {
    GetPreferences().SetOutputToUserStream(true);
    SetUserStream(&Output);
  }
  // Builds the string from pointer and length, because compressed streams can contain zero bytes
  // that would cut off a C string.
  std::string Bytes() const {
    return std::string(reinterpret_cast<const char*>(Output.GetMemory()), Output.GetBytes().size());
  }

  MemoryStream Output;
  // May be left empty, in which case pages simply start. Callbacks capture the test's local
  // variables by reference, so they must not outlive them.
  std::function<void(TPageEngine&)> OnPage;

 protected:
  void StartPageOutput() override {
    // The base call comes first: it opens the page's content stream and its first graphics state,
    // so OnPage sees a depth of 1 and can write content at once.
    TkwCustomPDFEngine::StartPageOutput();
    if (OnPage) OnPage(*this);
  }
};

// A document of `pages` pages on Letter paper.
std::string WriteDocument(TPageEngine& engine, int pages) {
  // Sets Letter over whatever the test chose before, which is why tests of other paper sizes call
  // BeginDoc and EndDoc themselves.
  engine.GetPage().SetPaperSize(TkwPaperSize::Letter);
  engine.BeginDoc();
  // Counts from 1 because BeginDoc has already started the first page.
  for (int page = 1; page < pages; ++page) engine.NewPage();
  engine.EndDoc();
  EXPECT_EQ(engine.GetEngineStatus(), TkwEngineStatus::esFinished);
  return engine.Bytes();
}

// The numbers of a "/MediaBox [0 0 w h]" entry.
std::pair<double, double> MediaBox(const std::string& page) {
  static const std::regex box(R"(/MediaBox \[0 0 ([0-9.]+) ([0-9.]+)\])");
  std::smatch m;
  // No page has a negative size, so a missing entry, or a box that does not start at 0 0, makes
  // the caller's comparison fail instead of passing by chance.
  if (!std::regex_search(page, m, box)) return {-1, -1};
  return {std::stod(m[1]), std::stod(m[2])};
}

// --- The checker of content streams, which the writer tests rely on ---

TEST(TkwPDFContentCheckTest, FindsTheFaultsOfContentStreams) {
  // The sound streams come first and cover escaped brackets in strings, arrays, dictionaries as
  // operands and named colour spaces. The others each show one fault together with a piece of the
  // message it must produce.
  struct Case {
    const char* Content;
    const char* Problem;  // "" when the stream is sound
  } cases[] = {
      {"q 1.0000 0 0 1.0000 0 0 cm\r\n0 0 m 10 10 l S\r\nQ\r\n", ""},
      {"q 0 0 10 10 re W n q 0 0 1 rg 1 1 5 5 re f Q Q", ""},
      {"[3 4] 0 d BT /F0 12 Tf 1 0 0 1 5 5 Tm (a\\)) Tj [(b) -20 (c)] TJ ET", ""},
      {"/CSP cs 1 0 0 /PH scn 0 0 m 5 5 l h f*", ""},
      {"/GS1 gs /P <</MCID 0>> BDC EMC", ""},
      {"q Q Q", "Q without q"},
      {"q q Q", "1 q without Q"},
      {"0 0 m 10 10 l F*", "unknown operator F*"},
      {"0 0 m 10 10 l h", "path not painted"},
      {"0 0 10 10 re W q", "q inside a path"},
      {"10 10 l S", "l outside a path"},
      {"f", "f outside a path"},
      {"0 0 10 re f", "re with 3 operands"},
      {"1 0 rg", "rg with 2 operands"},
      {"BT BT ET ET", "BT inside a text object"},
      {"ET", "ET without BT"},
      {"BT q Q ET", "q inside a text object"},
      {"BT (a) Tj", "text object not ended"},
      {"1 2", "operands after the last operator"},
      {"] S", "unmatched ]"},
      {"BI /W 1 ID x EI", "inline image"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Content);
    const pdftest::TContentReport report = CheckContentStream(c.Content);
    if (*c.Problem == 0) {
      EXPECT_TRUE(report.Ok()) << report.Text();
    } else {
      // Looks for a part of the report, since one fault may bring further messages with it: in "BT
      // (a) Tj" what matters is that the unended text object is named.
      EXPECT_NE(report.Text().find(c.Problem), std::string::npos) << report.Text();
    }
  }
}

// --- Page objects ---

TEST(TkwPDFPageOutputTest, EmptyPageByteForByte) {
  // Both rounds expect the same page content; compression may change the /Filter entry and the
  // stored bytes, but not the decoded stream.
  for (const bool compress : {false, true}) {
    SCOPED_TRACE(compress);
    TPageEngine engine;
    engine.ToMemory();
    engine.GetCompression().SetEnabled(compress);
    const std::string bytes = WriteDocument(engine, 1);
    // The page starts with its background, the engine's white by default.
    const std::string content =
        "q 1.0000 0 0 1.0000 0 0 cm\r\n"
        "\r\nq\r\n1.0000 1.0000 1.0000 rg 0.0000 0.0000 612.0000 792.0000 re f \r\n\r\nQ "
        "\r\nQ\r\n";
    // The page's objects come first, right after the 17-byte header.
    const std::string page =
        "6 0 obj\r\n<<\r\n/Type/Page/Parent 2 0 R/MediaBox [0 0 612.0000 792.0000]/Resources 5 0 R/Contents 7 0 R"
        "\r\n>>\r\nendobj\r\n"
        "7 0 obj\r\n<<\r\n/Length 8 0 R" +
        std::string(compress ? "/Filter /FlateDecode" : "") + "\r\n>>\r\nstream\r\n";
    // Stops here when the output is too short, so the offsets computed below stay within the
    // string.
    ASSERT_GT(bytes.size(), 17 + page.size());
    EXPECT_EQ(bytes.substr(17, page.size()), page);
    const TWrittenPDF pdf(bytes);
    EXPECT_TRUE(pdf.GetProblems().empty());
    EXPECT_EQ(pdf.StreamData(7), content);
    const std::size_t data = 17 + page.size();
    // The stream's /Length is a reference to object 8, which holds just the number and is written
    // after the data. Reading it there gives the end of the stream.
    const std::size_t length = std::size_t(std::stoi(pdf.Object(8)));
    // These 30 characters show that the length covers the data alone, without the line break
    // before endstream, and that the length object follows directly.
    EXPECT_EQ(bytes.substr(data + length, 30), "\r\nendstream\r\nendobj\r\n8 0 obj\r\n");
    if (!compress) {
      EXPECT_EQ(bytes.substr(data, length), content);
    }
    EXPECT_EQ(pdf.Pages(), std::vector<int>{6});
  }
}

// The page's opening matrix scales by 96 divided by the input resolution, and the conversion
// methods multiply by the inverse. At 300 by 150, pixel 96 converts to x = 225 and 225 * 0.32 = 72
// points; for y it is 1125 * 0.64 = 720, which is 792 - 72.
TEST(TkwPDFPageOutputTest, PointsLandWhereThePixelsWereAtAnyInputResolution) {
  struct Case {
    int XRes, YRes;
    const char* Scaling;
  } cases[] = {
      {96, 96, "q 1.0000 0 0 1.0000 0 0 cm\r\n"},
      {300, 150, "q 0.3200 0 0 0.6400 0 0 cm\r\n"},
      {72, 600, "q 1.3333 0 0 0.1600 0 0 cm\r\n"},
      {0, -5, "q 1.0000 0 0 1.0000 0 0 cm\r\n"},  // no resolution: the screen's
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Scaling);
    TPageEngine engine;
    engine.ToMemory();
    engine.SetInputXRes(c.XRes);
    engine.SetInputYRes(c.YRes);
    std::string start;
    engine.OnPage = [&](TPageEngine& e) {
      // Taken as the page starts, before anything is drawn, so the stream begins with the scaling
      // under test.
      start = e.GetContentStream();
      // Zero and negative resolutions fall back to 96, matching the table's last row.
      const double res[2] = {double(c.XRes > 0 ? c.XRes : 96), double(c.YRes > 0 ? c.YRes : 96)};
      // The stream's scaling times the converted value: points from the left and from the bottom.
      for (const double pixel : {0.0, 96.0, 500.0}) {
        // 0.75 is 72 points over 96 pixels per inch; the expected position is thus the same for
        // each row of the table.
        EXPECT_NEAR(e.PixelToPointX(pixel) * 96 / res[0], pixel * 0.75, 1e-9);
        EXPECT_NEAR(e.PixelToPointY(1, pixel) * 96 / res[1], 792 - pixel * 0.75, 1e-9);
        // Page 0 and a page without a size are not flipped.
        EXPECT_NEAR(e.PixelToPointY(0, pixel) * 96 / res[1], pixel * 0.75, 1e-9);
        // The document has one page, so page 7 has no height to flip against and y keeps counting
        // from the top.
        EXPECT_NEAR(e.PixelToPointY(7, pixel) * 96 / res[1], pixel * 0.75, 1e-9);
      }
    };
    WriteDocument(engine, 1);
    EXPECT_EQ(start.substr(0, std::string_view(c.Scaling).size()), c.Scaling);
  }
}

TEST(TkwPDFPageOutputTest, MediaBoxIsThePageSizeWhateverTheUnit) {
  // Tolerance is in points. Zero asks for exact equality, as with 1440 twips, which are one inch
  // or 72 points. The A4 rows allow 1 point because the engine's A4 differs slightly from the
  // nominal size, and the custom millimetre row allows for rounding: 100 mm are 283.4646 points
  // but are written as 283.4640.
  struct Case {
    const char* Name;
    TkwUnitType Unit;
    TkwPaperSize Paper;
    TPrinterOrientation Orientation;
    double Width, Height;  // for Custom, in the unit
    double Points[2];
    double Tolerance;
  } cases[] = {
      {"letter in pixels", TkwUnitType::muPixels, TkwPaperSize::Letter, TPrinterOrientation::poPortrait, 0, 0,
       {612, 792}, 0},
      {"letter in inches", TkwUnitType::muInches, TkwPaperSize::Letter, TPrinterOrientation::poPortrait, 0, 0,
       {612, 792}, 0},
      {"A4 in mm", TkwUnitType::muMM, TkwPaperSize::A4, TPrinterOrientation::poPortrait, 0, 0, {595.28, 841.89}, 1},
      {"A4 landscape in points", TkwUnitType::muPoints, TkwPaperSize::A4, TPrinterOrientation::poLandscape, 0, 0,
       {841.89, 595.28}, 1},
      {"custom in mm", TkwUnitType::muMM, TkwPaperSize::Custom, TPrinterOrientation::poPortrait, 100, 50,
       {283.4646, 141.7323}, 0.001},
      {"custom in twips", TkwUnitType::muTwips, TkwPaperSize::Custom, TPrinterOrientation::poPortrait, 1440, 2880,
       {72, 144}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TPageEngine engine;
    engine.ToMemory();
    engine.SetMeasurementUnit(c.Unit);
    engine.GetPage().SetPaperSize(c.Paper);
    engine.GetPage().SetOrientation(c.Orientation);
    // Width and height are set for Custom alone; the other rows carry zeros there and take their
    // size from the paper and orientation.
    if (c.Paper == TkwPaperSize::Custom) {
      engine.GetPage().SetWidth(c.Width);
      engine.GetPage().SetHeight(c.Height);
    }
    engine.BeginDoc();
    engine.EndDoc();
    const TWrittenPDF pdf(engine.Bytes());
    // An assertion, because the next line indexes the first page.
    ASSERT_EQ(pdf.Pages().size(), 1u);
    const auto [w, h] = MediaBox(pdf.Object(pdf.Pages()[0]));
    EXPECT_NEAR(w, c.Points[0], c.Tolerance);
    EXPECT_NEAR(h, c.Points[1], c.Tolerance);
  }
}

TEST(TkwPDFPageOutputTest, PagesNotRenderedGetNoObjects) {
  TPageEngine engine;
  engine.ToMemory();
  engine.SetPagesToRender(u"1,3");
  std::vector<std::size_t> listed;
  engine.OnPage = [&](TPageEngine& e) {
    // Starting afresh on each call leaves the state seen by the last rendered page. The list keeps
    // a place for page 2 but holds a null there.
    listed.clear();
    for (const auto& info : e.GetPageList()) listed.push_back(info ? 1 : 0);
  };
  const TWrittenPDF pdf(WriteDocument(engine, 3));
  EXPECT_EQ(listed, (std::vector<std::size_t>{1, 0, 1}));
  // Page 1 takes 6 (page), 7 (contents), 8 (length); page 3 takes 9, 10, 11.
  EXPECT_EQ(pdf.Pages(), (std::vector<int>{6, 9}));
  EXPECT_EQ(pdf.Object(2), "<<\r\n/Type/Pages/Count 2/Kids [6 0 R 9 0 R]\r\n>>");
  // Twelve entries are objects 0 to 11, so the skipped page 2 used up no object number.
  EXPECT_EQ(pdf.GetSize(), 12);
  EXPECT_TRUE(CheckPageContents(pdf).Ok()) << CheckPageContents(pdf).Text();
}

// A transition or duration the caller sets goes on every page; the defaults put neither key on any.
TEST(TkwPDFPageOutputTest, TransitionOnEveryPage) {
  // Changing either setting is enough to write both keys: no effect with duration 5 gives /Dur 5
  // and the plain style R, and Dissolve with the default duration gives /Dur 1. An empty Entries
  // means that both keys must be absent.
  struct Case {
    TkwTransitionEffect Effect;
    int Duration;
    const char* Entries;
  } cases[] = {
      {TkwTransitionEffect::teNone, 1, ""},
      {TkwTransitionEffect::teNone, 5, "/Dur 5/Trans <</Type/Trans/D 5/S/R >>"},
      {TkwTransitionEffect::teDissolve, 1, "/Dur 1/Trans <</Type/Trans/D 1/S/Dissolve >>"},
      {TkwTransitionEffect::teSplitVerticalOutward, 3, "/Dur 3/Trans <</Type/Trans/D 3/S/Split/Dm/V/M/O >>"},
      {TkwTransitionEffect::teGlitterTopLeftToBottomRight, 7, "/Dur 7/Trans <</Type/Trans/D 7/S/Glitter/Di 315 >>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Entries);
    TPageEngine engine;
    engine.ToMemory();
    engine.GetViewerPreferences().GetPresentationMode().SetTransitionEffect(c.Effect);
    engine.GetViewerPreferences().GetPresentationMode().SetDuration(c.Duration);
    const TWrittenPDF pdf(WriteDocument(engine, 2));
    ASSERT_EQ(pdf.Pages().size(), 2u);
    for (int page : pdf.Pages()) {
      const std::string object = pdf.Object(page);
      if (*c.Entries == 0) {
        EXPECT_EQ(object.find("/Dur"), std::string::npos) << object;
        EXPECT_EQ(object.find("/Trans"), std::string::npos) << object;
      } else {
        EXPECT_NE(object.find(c.Entries), std::string::npos) << object;
      }
    }
  }
}

TEST(TkwPDFPageOutputTest, AnnotationsAreListedOnTheirPage) {
  TPageEngine engine;
  engine.ToMemory();
  std::vector<int> reserved;
  engine.OnPage = [&](TPageEngine& e) {
    // Page 1 gets no annotation, which shows that the list does not spread to other pages and that
    // an empty /Annots is left out.
    if (e.GetCurrentPage() != 2) return;
    for (int i = 0; i < 2; ++i) {
      // Just the numbers are reserved; the test writes no annotation objects and looks at the
      // references alone. Page 2 has already taken 9, 10 and 11 when OnPage runs, so these are 12
      // and 13.
      reserved.push_back(e.NextObjNo());
      e.AddPageAnnotation(reserved.back());
    }
  };
  const TWrittenPDF pdf(WriteDocument(engine, 2));
  ASSERT_EQ(pdf.Pages().size(), 2u);
  EXPECT_EQ(pdf.Object(pdf.Pages()[0]).find("/Annots"), std::string::npos);
  EXPECT_NE(pdf.Object(pdf.Pages()[1]).find("/Contents 10 0 R/Annots [12 0 R 13 0 R]\r\n>>"), std::string::npos)
      << pdf.Object(pdf.Pages()[1]);
}

TEST(TkwPDFPageOutputTest, ThumbnailsOfEqualSettingsShareAnObject) {
  struct Thumb {
    int Index;
    TkwOutputImageFormat Format;
    int Quality;
  };
  // One row per page, in page order. Compare the rows in pairs: each differs from an earlier one
  // in quality, format or image index, or repeats it.
  const Thumb thumbs[] = {
      {0, TkwOutputImageFormat::ifBMP, 100},  {0, TkwOutputImageFormat::ifBMP, 50},
      {0, TkwOutputImageFormat::ifJPEG, 80},  {0, TkwOutputImageFormat::ifJPEG, 60},
      {1, TkwOutputImageFormat::ifBMP, 100},  {0, TkwOutputImageFormat::ifJPEG, 80},
  };
  TPageEngine engine;
  engine.ToMemory();
  engine.GetPage().SetPaperSize(TkwPaperSize::Letter);
  engine.BeginDoc();
  for (std::size_t page = 1; page <= std::size(thumbs); ++page) {
    if (page > 1) engine.NewPage();
    auto item = std::make_unique<TkwPDFThumbnailItem>();
    item->SetIndexNo(thumbs[page - 1].Index);
    item->SetOutputImageFormat(thumbs[page - 1].Format);
    item->SetJPEGQuality(thumbs[page - 1].Quality);
    // The list is keyed by page number from 1 and takes over the item. Each item goes in while its
    // page is still open, before the NewPage or EndDoc that finishes it.
    engine.GetThumbnailList()[int(page)] = std::move(item);
  }
  engine.EndDoc();
  const TWrittenPDF pdf(engine.Bytes());
  std::vector<int> refs;
  for (int page : pdf.Pages()) {
    const std::vector<int> thumb = pdf.References(page, "/Thumb");
    ASSERT_EQ(thumb.size(), 1u) << pdf.Object(page);
    refs.push_back(thumb[0]);
  }
  ASSERT_EQ(refs.size(), 6u);
  EXPECT_EQ(refs[1], refs[0]);  // BMP quality does not count
  EXPECT_NE(refs[2], refs[0]);
  EXPECT_NE(refs[3], refs[2]);  // another JPEG quality
  EXPECT_NE(refs[4], refs[0]);  // another image
  // The match is with page 3, not with the page just before, so sharing has to remember all
  // earlier thumbnails and not simply the latest.
  EXPECT_EQ(refs[5], refs[2]);
  EXPECT_TRUE(pdf.GetProblems().empty());
}

// Levels opened during a page (clips) are closed with the page's own, one "Q" each.
TEST(TkwPDFPageOutputTest, EveryOpenLevelIsClosedAtThePageEnd) {
  // Open is the number of levels opened on the page and CloseTo the depth handed to
  // CloseGraphicsStates. For 3 and 2 the depth rises from 1 to 4, two "Q" bring it down to 2, and
  // the page end writes the last two. For 2 and 9 the target lies above the depth of 3, so nothing
  // is closed early.
  struct Case {
    int Open, CloseTo;
    const char* Tail;
  } cases[] = {
      {0, 0, "\r\nQ\r\n"},
      {1, 0, "Q\r\n\r\nQ\r\n"},  // closing never reaches below the page's level
      {3, 2, "W n\r\nQ\r\nQ\r\n\r\nQ\r\nQ\r\n"},
      {2, 9, "q\r\n0 0 5 5 re W n\r\n\r\nQ\r\nQ\r\nQ\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Tail);
    TPageEngine engine;
    engine.ToMemory();
    engine.GetCompression().SetEnabled(false);
    std::vector<int> depths;
    engine.OnPage = [&](TPageEngine& e) {
      depths.push_back(e.GetGraphicsStateDepth());
      for (int i = 0; i < c.Open; ++i) {
        e.OpenGraphicsState();
        e.WriteContent("0 0 5 5 re W n\r\n");
      }
      e.CloseGraphicsStates(c.CloseTo);
      depths.push_back(e.GetGraphicsStateDepth());
    };
    const TWrittenPDF pdf(WriteDocument(engine, 2));
    // Two entries for each of the two pages: the depth at the start and after closing. The start
    // is 1 on page 2 as well, so levels left open on page 1 do not carry over. The result is
    // CloseTo, held between 1 and Open + 1.
    EXPECT_EQ(depths, (std::vector<int>{1, std::max(1, std::min(c.CloseTo, c.Open + 1)), 1,
                                        std::max(1, std::min(c.CloseTo, c.Open + 1))}));
    for (int page : pdf.Pages()) {
      const std::string content = pdf.PageContent(page);
      EXPECT_EQ(content.substr(content.size() - std::string(c.Tail).size()), c.Tail) << content;
    }
    const pdftest::TContentReport report = CheckPageContents(pdf);
    EXPECT_TRUE(report.Ok()) << report.Text();
  }
}

TEST(TkwPDFPageOutputTest, BufferedImageObjectsFollowTheirPage) {
  TPageEngine engine;
  engine.ToMemory();
  std::vector<int> images;
  engine.OnPage = [&](TPageEngine& e) {
    for (int i = 0; i < 2; ++i) {
      // The buffered text is a complete object that carries its own number, so the number taken
      // here must appear both in the text and in the second argument.
      const int n = e.NextObjNo();
      images.push_back(n);
      const std::string data = "image " + std::to_string(n);
      e.BufferImageObject(std::to_string(n) + " 0 obj\r\n<<\r\n/Length " + std::to_string(data.size()) +
                              "\r\n>>\r\nstream\r\n" + data + "\r\nendstream\r\nendobj\r\n",
                          n);
    }
  };
  const TWrittenPDF pdf(WriteDocument(engine, 2));
  // The message after << is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(pdf.GetProblems().empty()) << pdf.GetProblems().front();
  ASSERT_EQ(images.size(), 4u);
  const std::vector<int> pages = pdf.Pages();
  ASSERT_EQ(pages.size(), 2u);
  for (std::size_t i = 0; i < images.size(); ++i) {
    EXPECT_EQ(pdf.StreamData(images[i]), "image " + std::to_string(images[i]));
    // After its page's length object, before the next page.
    const int page = pages[i / 2];
    // A page takes three consecutive numbers for page, contents and length, so page + 2 is the
    // length object. Two images per page make i / 2 the index of the page: images 0 and 1 belong
    // to the first.
    EXPECT_GT(pdf.Offset(images[i]), pdf.Offset(page + 2));
    // The second page is the last, so its images have no following page to come before.
    if (i < 2) {
      EXPECT_LT(pdf.Offset(images[i]), pdf.Offset(pages[1]));
    }
  }
}

// --- The reference tools read the pages ---

TEST(TkwPDFPageOutputTest, ReferenceToolsReadPagesOfSeveralSizes) {
  // All four tools are required, since the test uses each of them on the same file; GTEST_SKIP
  // leaves the test at the first one missing.
  for (const char* tool : {"qpdf", "pdfinfo", "mutool", "pdftoppm"}) {
    if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed; scripts/setup.sh installs it";
  }
  TTempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  const std::string file = (dir.Path() / "sizes.pdf").string();
  TPageEngine engine;
  engine.SetFileName(file);
  engine.SetMeasurementUnit(TkwUnitType::muMM);
  engine.GetViewerPreferences().GetPresentationMode().SetTransitionEffect(TkwTransitionEffect::teDissolve);
  engine.OnPage = [](TPageEngine& e) {
    // A clip left open on every page, and a filled square.
    e.OpenGraphicsState();
    e.WriteContent("10 10 200 200 re W n\r\n0 0 1 rg 20 20 100 100 re f\r\n");
  };
  // Changes the settings for the next page to be started. The order of the boxes below relies on
  // this: Letter is set while page 1 is open, and page 1 still comes out as A4.
  const auto setPage = [&](TkwPaperSize paper, TPrinterOrientation orientation, double w = 0, double h = 0) {
    engine.GetPage().SetPaperSize(paper);
    engine.GetPage().SetOrientation(orientation);
    if (paper == TkwPaperSize::Custom) {
      engine.GetPage().SetWidth(w);
      engine.GetPage().SetHeight(h);
    }
  };
  setPage(TkwPaperSize::A4, TPrinterOrientation::poPortrait);
  engine.BeginDoc();
  setPage(TkwPaperSize::Letter, TPrinterOrientation::poPortrait);
  engine.NewPage();
  setPage(TkwPaperSize::A4, TPrinterOrientation::poLandscape);
  engine.NewPage();
  setPage(TkwPaperSize::Custom, TPrinterOrientation::poPortrait, 100, 50);
  engine.NewPage();
  engine.EndDoc();
  ASSERT_EQ(engine.GetEngineStatus(), TkwEngineStatus::esFinished);

  // Binary mode keeps the line ends as written; translating them would shift the byte offsets that
  // the file refers to.
  std::ifstream in(file, std::ios::binary);
  const TWrittenPDF pdf(std::string(std::istreambuf_iterator<char>(in), {}));
  const pdftest::TContentReport report = CheckPageContents(pdf);
  EXPECT_TRUE(report.Ok()) << report.Text();
  // One level is the page's own and the other the clip that OnPage leaves open, so clips do not
  // pile up from page to page.
  EXPECT_EQ(report.MaxDepth, 2);

  const std::string quoted = "'" + file + "'";
  int status = 0;
  const std::string check = RunTool("qpdf --check " + quoted, status);
  EXPECT_EQ(status, 0) << check;
  EXPECT_EQ(check.find("WARNING"), std::string::npos) << check;

  const std::string json = RunTool("qpdf --json --json-key=qpdf " + quoted, status);
  EXPECT_EQ(status, 0) << json;
  std::vector<std::string> boxes;
  // Collects the boxes in the order of qpdf's object list. That matches the page order here
  // because page objects are numbered as the pages are written.
  const std::regex box(R"("/MediaBox": \[\s*0,\s*0,\s*([0-9.]+),\s*([0-9.]+)\s*\])");
  for (std::sregex_iterator it(json.begin(), json.end(), box), end; it != end; ++it) {
    boxes.push_back((*it)[1].str() + " " + (*it)[2].str());
  }
  EXPECT_EQ(boxes, (std::vector<std::string>{"595.2744 841.8888", "612.0000 792.0000", "841.8888 595.2744",
                                             "283.4640 141.7320"}));
  for (const char* entry : {"\"/Contents\": \"7 0 R\"", "\"/Dur\": 1", "\"/S\": \"/Dissolve\""}) {
    EXPECT_NE(json.find(entry), std::string::npos) << entry;
  }

  // The page range makes pdfinfo print a size for each page; without it there would be one size
  // for the whole document.
  const std::string info = RunTool("pdfinfo -f 1 -l 4 " + quoted, status);
  EXPECT_EQ(status, 0) << info;
  // pdfinfo prints six significant digits, so 595.2744 appears as 595.274 and 841.8888 as 841.889.
  const char* sizes[] = {"Page    1 size:  595.274 x 841.889 pts", "Page    2 size:  612 x 792 pts",
                         "Page    3 size:  841.889 x 595.274 pts", "Page    4 size:  283.464 x 141.732 pts"};
  for (const char* size : sizes) EXPECT_NE(info.find(size), std::string::npos) << size << "\n" << info;

  const std::string mutool = RunTool("mutool info " + quoted, status);
  EXPECT_EQ(status, 0) << mutool;
  EXPECT_NE(mutool.find("Pages: 4"), std::string::npos) << mutool;
  // The images are not looked at, so 10 dots per inch will do: drawing matters here for the
  // messages and the exit status. The %d gives each page its own file.
  const std::string drawn =
      RunTool("mutool draw -q -r 10 -o '" + (dir.Path() / "m%d.png").string() + "' " + quoted, status);
  EXPECT_EQ(status, 0) << drawn;
  // Some builds of the tool lack colour management and say so on every run.
  EXPECT_EQ(std::regex_replace(drawn, std::regex("warning: ICC support is not available\n"), ""), "") << drawn;
  // Poppler reports a surplus "Q" on stderr ("Restoring state when no valid states to pop").
  const std::string rendered =
      RunTool("pdftoppm -r 10 -png " + quoted + " '" + (dir.Path() / "p").string() + "'", status);
  EXPECT_EQ(status, 0) << rendered;
  EXPECT_TRUE(rendered.empty()) << rendered;
}

}  // namespace
}  // namespace kw::writer
