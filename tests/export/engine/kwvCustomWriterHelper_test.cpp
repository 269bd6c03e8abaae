/*
 * Drives a document engine through TLoggingWriter, whose Log records the hooks in call order, and
 * checks the document's life from BeginDoc to EndDoc. Items and canvas drawings gather per page,
 * and the pages are rendered either in EndDoc or as they end; the tests read the order back from
 * Log. Further tests cover page selection, unit conversion, band rectangles, saved states, the
 * setup dialog and the replacement of the output file. The engine screen resolution is shared by
 * the engines, so the fixture puts it back to 96 after each test.
 */
#include "kwvCustomWriterHelper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "LoggingWriter.h"

namespace kw::writer {
namespace {

using test::TLoggingWriter;

// The match is anchored: rfind with position 0 can only succeed at the start of a line. The prefix
// "EndPage" therefore picks "EndPage 1" but leaves out "BeforeEndPage" and "AfterEndPage".
std::vector<std::string> Matching(const std::vector<std::string>& log, const std::string& prefix) {
  std::vector<std::string> out;
  std::copy_if(log.begin(), log.end(), std::back_inserter(out),
               [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
  return out;
}

// A fresh directory per test, removed afterwards, so parallel runs never share files.
class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the six X characters inside the buffer it is given, so the pattern must be
    // a writable string of its own, not a literal.
    std::string pattern = (std::filesystem::temp_directory_path() / "kw_engine_XXXXXX").string();
    FPath = mkdtemp(pattern.data());
  }
  ~TempDir() { std::filesystem::remove_all(FPath); }
  std::string File(const std::string& name) const { return (FPath / name).string(); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(FPath)) {
      names.push_back(entry.path().filename().string());
    }
    // directory_iterator gives entries in no particular order, so the names are sorted before a
    // test compares them with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path FPath;
};

std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The unnamed stream is closed at the end of the statement, so the text is on disk when the
// function returns. An existing file is truncated first.
void WriteFile(const std::string& name, const std::string& text) {
  std::ofstream(name, std::ios::binary) << text;
}

class TkwCustomDocumentEngineTest : public ::testing::Test {
 protected:
  // Some tests set 120. Without this reset the expected pixel sizes of later tests, such as
  // 794x1123 for A4, would no longer hold.
  void TearDown() override { SetEngineScreenResolution(96); }
};

// Checks the complete call sequence. The item added between BeginHeader and EndHeader is counted
// on both pages, while the two added after it belong to the content of page 1 only, hence "Items
// content 2" and then "Items content 0". Both metafile lines come before the first "StartPage",
// because with the default used here pages are rendered in EndDoc.
TEST_F(TkwCustomDocumentEngineTest, HooksRunInOrderPerPageAndBand) {
  TLoggingWriter engine;
  engine.BeginDoc();
  engine.BeginHeader();
  engine.AddItem();
  engine.EndHeader();
  engine.AddItem();
  engine.AddItem();
  engine.NewPage();
  engine.EndDoc();

  const std::vector<std::string> expected = {
      "BeforeBeginDoc", "StartDocument", "AfterBeginDoc",
      "Metafile 1 794x1123",  // page 1's canvas, replayed when page 2 begins
      "Metafile 2 794x1123",
      "BeforeBeginPage", "StartPage 1", "AfterBeginPage", "PageBorder",
      "Items header 1", "Text header",
      "Sort watermark", "Items watermark 0", "Text watermark",
      "Sort content", "Items content 2", "Text content",
      "Items footer 0", "Text footer",
      "Sort stamp", "Items stamp 0", "Text stamp",
      "BeforeEndPage", "EndPage 1", "AfterEndPage",
      "BeforeBeginPage", "StartPage 2", "AfterBeginPage", "PageBorder",
      "Items header 1", "Text header",
      "Sort watermark", "Items watermark 0", "Text watermark",
      "Sort content", "Items content 0", "Text content",
      "Items footer 0", "Text footer",
      "Sort stamp", "Items stamp 0", "Text stamp",
      "BeforeEndPage", "EndPage 2", "AfterEndPage",
      "BeforeEndDoc", "EndDocument", "AfterEndDoc",
  };
  EXPECT_EQ(engine.Log, expected);
  EXPECT_EQ(engine.GetEngineStatus(), TkwEngineStatus::esFinished);
  EXPECT_FALSE(engine.IsDocumentStarted());
  EXPECT_EQ(engine.GetCanvas(), nullptr);
}

TEST_F(TkwCustomDocumentEngineTest, PagesRenderAsTheyEndWhenAskedTo) {
  TLoggingWriter engine;
  // Must be set before the first page ends. NewPage then renders page 1 at once, which is why
  // "EndPage 1" is in the log before EndDoc is called.
  engine.GetPreferences().SetProcessAfterEachPage(true);
  engine.BeginDoc();
  engine.NewPage();
  EXPECT_EQ(Matching(engine.Log, "EndPage"), std::vector<std::string>{"EndPage 1"});
  EXPECT_EQ(engine.GetPageItem(0), nullptr);  // rendered and freed
  engine.SetWorkingPage(1);                   // those pages are gone: nothing happens
  EXPECT_EQ(engine.GetCurrentPage(), 2);
  engine.EndDoc();
  // EndDoc renders only what is left, page 2. Page 1 must not turn up a second time.
  EXPECT_EQ(Matching(engine.Log, "EndPage"), (std::vector<std::string>{"EndPage 1", "EndPage 2"}));
  EXPECT_EQ(Matching(engine.Log, "Metafile"),
            (std::vector<std::string>{"Metafile 1 794x1123", "Metafile 2 794x1123"}));
}

// With ckHeader declared, the header is rendered on page 1 alone; a band that is not declared is
// rendered again on each page. The second row shows both at once: header on page 1, stamp on pages
// 1 to 3.
TEST_F(TkwCustomDocumentEngineTest, DeclaredBandsComeOnceOthersOnEveryPage) {
  using K = TkwCapabilityKind;
  struct TCase {
    TkwCapabilities caps;
    std::vector<std::string> headerPages;
    std::vector<std::string> stampPages;
  };
  const TCase cases[] = {
      {{K::ckText}, {"1", "2", "3"}, {"1", "2", "3"}},
      {{K::ckText, K::ckHeader}, {"1"}, {"1", "2", "3"}},
      {{K::ckHeader, K::ckFooter, K::ckWatermark, K::ckStamp}, {"1"}, {"1"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.headerPages.size());
    TLoggingWriter engine;
    engine.SetCapabilitiesForTest(c.caps);
    engine.BeginDoc();
    engine.NewPage();
    engine.NewPage();
    std::vector<std::string> headerPages, stampPages;
    // Set after the pages were made but before EndDoc, which is early enough because rendering
    // happens in EndDoc. The pushed "page N" lines mark in the log which page the band lines after
    // them belong to.
    engine.SetOnAfterBeginPage([&](TkwCustomDocumentEngine& e) {
      engine.Log.push_back("page " + std::to_string(e.GetCurrentPage()));
    });
    engine.EndDoc();
    std::string page;
    for (const std::string& line : engine.Log) {
      if (line.rfind("page ", 0) == 0) page = line.substr(5);
      // No items were added, so the count in the log is 0. The exact comparison works because an
      // empty band still reaches its hook.
      if (line == "Items header 0") headerPages.push_back(page);
      if (line == "Items stamp 0") stampPages.push_back(page);
    }
    EXPECT_EQ(headerPages, c.headerPages);
    EXPECT_EQ(stampPages, c.stampPages);
  }
}

// Each row gives a selection string, the number of pages made and the page numbers that must be
// rendered. Separators may be commas or blanks, quotes are ignored, and an entry that cannot be
// read selects nothing instead of raising an error. In "3-2,9,0" the range runs backwards and 9
// and 0 lie outside the five pages, so nothing is rendered, yet the document still finishes.
TEST_F(TkwCustomDocumentEngineTest, PageSelection) {
  struct TCase {
    const char16_t* pages;
    int count;
    std::vector<std::string> rendered;
  };
  const TCase cases[] = {
      {u"", 3, {"1", "2", "3"}},
      {u"1,3,5-7", 8, {"1", "3", "5", "6", "7"}},
      {u"2 4", 5, {"2", "4"}},
      {u"\"2-3\"", 5, {"2", "3"}},
      {u"  ,,4,  ", 5, {"4"}},
      {u"x,2,1a,#", 5, {"2"}},          // entries with other characters select nothing
      {u"-2", 5, {"1", "2"}},           // an empty side is the first or the last page
      {u"4-", 5, {"4", "5"}},
      {u"-", 3, {"1", "2", "3"}},
      {u"3-2,9,0", 5, {}},
      {u"1-2-3", 5, {}},                // not a number after the first dash
      {u"99999999999999999999999", 5, {}},
      {u"2-99999999999999999999999", 4, {"2", "3", "4"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.pages, c.pages + std::char_traits<char16_t>::length(c.pages)));
    TLoggingWriter engine;
    engine.SetPagesToRender(c.pages);
    engine.BeginDoc();
    // Weak pointers watch the items without keeping them alive; a shared_ptr here would itself
    // stop them from expiring.
    std::vector<std::weak_ptr<TkwDocumentItem>> items;
    for (int i = 1; i <= c.count; ++i) {
      if (i > 1) engine.NewPage();
      engine.AddItem();
      // The item just added is the last one in the current page's list, so each page contributes
      // one item to watch.
      items.push_back(engine.GetCurrentDocumentItemList()->back());
    }
    EXPECT_NO_THROW(engine.EndDoc());
    std::vector<std::string> rendered;
    // The prefix ends in a blank and is ten characters long, so substr(10) leaves just the page
    // number.
    for (const std::string& line : Matching(engine.Log, "StartPage ")) rendered.push_back(line.substr(10));
    EXPECT_EQ(rendered, c.rendered);
    EXPECT_EQ(engine.GetEngineStatus(), TkwEngineStatus::esFinished);
    for (const auto& item : items) EXPECT_TRUE(item.expired());  // every page freed, rendered or not
  }
}

// An inch becomes as many engine pixels as the screen resolution. Caller pixels are divided by the
// input resolution first: 96 pixels at 96 per inch are one inch, which is 120 engine pixels on a
// screen of 120. A millimetre is 2.83464 points, so at 96 it gives 2.83464 / 72 * 96, about 3.78.
TEST_F(TkwCustomDocumentEngineTest, UnitsToEnginePixels) {
  struct TCase {
    int screen;
    TkwUnitType unit;
    int inputRes;
    double value, expected;
  };
  const TCase cases[] = {
      {96, TkwUnitType::muInches, 96, 1, 96},
      {120, TkwUnitType::muInches, 96, 1, 120},
      {120, TkwUnitType::muPixels, 96, 96, 120},  // caller pixels at the input resolution
      {96, TkwUnitType::muPixels, 72, 72, 96},
      {96, TkwUnitType::muPixels, 96, 10, 10},
      {96, TkwUnitType::muMM, 300, 1, 96 / 72.0 * 2.83464},  // other units ignore the input resolution
      {120, TkwUnitType::muPoints, 96, 72, 120},
      {120, TkwUnitType::muTwips, 96, 1440, 120},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.screen * 100 + int(c.unit));
    TkwCustomDocumentEngine engine;
    // Set after the engine was constructed, so the rows with 120 pass only if the factor is worked
    // out later than the constructor.
    SetEngineScreenResolution(c.screen);
    engine.SetMeasurementUnit(c.unit);
    engine.SetInputXRes(c.inputRes);
    engine.SetInputYRes(c.inputRes);
    EXPECT_DOUBLE_EQ(engine.XToNative(c.value), c.expected);
    EXPECT_DOUBLE_EQ(engine.YToNative(c.value), c.expected);
    // The page, the text formatting and the table settings each hold a factor of their own. They
    // must follow the engine's, or sizes set through them would be scaled differently from
    // coordinates.
    EXPECT_DOUBLE_EQ(engine.GetPage().GetNativeFactor(), engine.GetNativeConversionFactor());
    EXPECT_DOUBLE_EQ(engine.GetTextFormatting().GetNativeFactor(), engine.GetNativeConversionFactor());
    EXPECT_DOUBLE_EQ(engine.GetTableSettings().GetNativeFactor(), engine.GetNativeConversionFactor());
  }
}

// The margins leave x from 10 to 816 - 30 = 786 and y from 20 to 1056 - 40 = 1016. The header
// takes the top 50 (20 to 70), the footer the bottom 60 (956 to 1016), and the content lies
// between them. The watermark band spans the whole area inside the margins.
TEST_F(TkwCustomDocumentEngineTest, BandRectangles) {
  struct TCase {
    TkwReferencePoint reference;
    TkwBandType band;
    int inputYRes;
    TkwRect expected;
  };
  using B = TkwBandType;
  using R = TkwReferencePoint;
  // Letter at 96: 816 x 1056; margins 10, 20, 30, 40 (left, top, right, bottom); header 50, footer 60.
  const TCase cases[] = {
      {R::rpPage, B::btHeader, 96, MakeRect(0, 0, 816, 1056)},
      {R::rpMargin, B::btFooter, 96, MakeRect(10, 20, 786, 1016)},
      {R::rpBand, B::btContent, 96, MakeRect(10, 70, 786, 956)},
      {R::rpBand, B::btHeader, 96, MakeRect(10, 20, 786, 70)},
      {R::rpBand, B::btFooter, 96, MakeRect(10, 956, 786, 1016)},
      {R::rpBand, B::btWatermark, 96, MakeRect(10, 20, 786, 1016)},
      {R::rpBand, B::btContent, 192, MakeRect(20, 140, 1572, 1912)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.reference) * 10 + int(c.band));
    TLoggingWriter engine;
    engine.SetMeasurementUnit(TkwUnitType::muPixels);
    engine.GetPage().SetPaperSize(TkwPaperSize::Letter);
    engine.GetPage().SetLeftMargin(10);
    engine.GetPage().SetTopMargin(20);
    engine.GetPage().SetRightMargin(30);
    engine.GetPage().SetBottomMargin(40);
    engine.GetPage().SetHeaderHeight(50);
    engine.GetPage().SetFooterHeight(60);
    // Comes after the margins, so the row with 192 reads the same page in units half as large: 10
    // becomes 20, 786 becomes 1572 and 956 becomes 1912. Both axes double although only the
    // vertical resolution is set.
    engine.SetInputYRes(c.inputYRes);
    engine.BeginDoc();
    engine.SetReferencePoint(c.reference);
    engine.SetBandType(c.band);
    EXPECT_EQ(engine.GetBandRect(), c.expected);
    engine.EndDoc();
  }
}

// SaveEngineState returns a growing identifier and RestoreEngineState takes one back, with -1
// standing for the newest saved state. Restoring copies a state without removing it, so the same
// one can be restored repeatedly.
TEST_F(TkwCustomDocumentEngineTest, EngineStates) {
  TLoggingWriter engine;
  EXPECT_EQ(engine.SaveEngineState(), -1);  // no document
  engine.GetFont().SetName(u"Before");
  engine.BeginDoc();
  engine.GetFont().SetName(u"First");
  EXPECT_EQ(engine.SaveEngineState(), 1);  // 0 is the state the document began with
  engine.GetFont().SetName(u"Second");
  engine.GetPage().SetLeftMargin(2);
  EXPECT_EQ(engine.SaveEngineState(), 2);
  engine.GetFont().SetName(u"Changed");
  engine.RestoreEngineState(-1);
  EXPECT_EQ(engine.GetFont().GetName(), u"Second");
  engine.GetFont().SetName(u"Changed");
  engine.RestoreEngineState(-1);  // still saved
  EXPECT_EQ(engine.GetFont().GetName(), u"Second");
  engine.RestoreEngineState(1);
  EXPECT_EQ(engine.GetFont().GetName(), u"First");
  // State 1 was saved before the margin was set to 2, so restoring it brings back the margin of 0
  // along with the font.
  EXPECT_DOUBLE_EQ(engine.GetPage().GetLeftMargin(), 0);

  // 3 is the first identifier not yet handed out, 5 lies further beyond, and -2 shows that -1 is
  // the only negative value accepted.
  for (const int bad : {3, 5, -2}) {
    SCOPED_TRACE(bad);
    try {
      engine.RestoreEngineState(bad);
      // ADD_FAILURE lets the loop go on to the remaining values, where FAIL would leave the test.
      ADD_FAILURE() << "no exception";
    } catch (const EInvalidEngineState& e) {
      EXPECT_STREQ(e.what(), "Not a valid Engine State identifier");
    }
  }
  std::string reported;
  // With a handler set, the error goes to it and RestoreEngineState returns normally. The refused
  // restore must leave the font as it was.
  engine.SetOnErrorMessage([&](TkwCustomDocumentEngine&, const Exception& e) { reported = e.what(); });
  engine.GetFont().SetName(u"Kept");
  engine.RestoreEngineState(5);
  EXPECT_EQ(reported, "Not a valid Engine State identifier");
  EXPECT_EQ(engine.GetFont().GetName(), u"Kept");
  engine.SetOnErrorMessage(nullptr);

  // Clearing keeps the state the document began with, which -1 then restores.
  engine.ClearEngineStates();
  engine.RestoreEngineState(-1);
  EXPECT_EQ(engine.GetFont().GetName(), u"Before");
  EXPECT_THROW(engine.RestoreEngineState(1), EInvalidEngineState);
  // The numbering starts again at 1 after the clear, because state 0 is the only one left.
  EXPECT_EQ(engine.SaveEngineState(), 1);

  // Changes made during a document do not outlive it.
  engine.GetFont().SetName(u"During");
  engine.EndDoc();
  EXPECT_EQ(engine.GetFont().GetName(), u"Before");
}

TEST_F(TkwCustomDocumentEngineTest, WorkingPageGetsACanvasOfItsOwnSize) {
  TLoggingWriter engine;
  engine.BeginDoc();  // page 1 portrait A4
  // Changes the settings for pages begun from now on. Page 1 already has its canvas and stays
  // 794x1123.
  engine.GetPage().SetOrientation(TPrinterOrientation::poLandscape);
  engine.NewPage();   // page 2 landscape
  engine.AddItem();
  // Page numbers start at 1 and two pages exist, so 0, 3 and -1 are all refused, and the current
  // page stays 2.
  for (const int bad : {0, 3, -1}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(engine.SetWorkingPage(bad), EInvalidPageNumber);
  }
  EXPECT_EQ(engine.GetCurrentPage(), 2);
  engine.SetWorkingPage(1);
  EXPECT_EQ(engine.GetCurrentPage(), 1);
  EXPECT_TRUE(engine.GetCurrentDocumentItemList()->empty());
  engine.SetWorkingPage(2);
  EXPECT_EQ(engine.GetCurrentDocumentItemList()->size(), 1u);
  engine.EndDoc();
  // Leaving a page replays its canvas, so each page appears twice: page 1 on NewPage, page 2 on
  // SetWorkingPage(1), page 1 on SetWorkingPage(2) and page 2 in EndDoc. Each metafile has the
  // size of its own page, not of the current settings.
  EXPECT_EQ(Matching(engine.Log, "Metafile"),
            (std::vector<std::string>{"Metafile 1 794x1123", "Metafile 2 1123x794", "Metafile 1 794x1123",
                                      "Metafile 2 1123x794"}));
}

TEST_F(TkwCustomDocumentEngineTest, SetupDialogCancelStartsNothing) {
  TLoggingWriter engine;
  engine.GetPreferences().SetShowSetupDialog(true);
  engine.SetupResult = kModalResultCancel;
  engine.BeginDoc();
  EXPECT_EQ(engine.GetEngineStatus(), TkwEngineStatus::esCancelled);
  EXPECT_FALSE(engine.IsDocumentStarted());
  EXPECT_EQ(engine.GetPageCount(), 0);
  // EndDoc after a cancelled start adds nothing to the log, so a host may call it without checking
  // the status first.
  engine.EndDoc();
  EXPECT_EQ(engine.Log, (std::vector<std::string>{"BeforeBeginDoc", "SetupDialog"}));

  // A host dialog replaces the writer's; it sees the engine only while shown.
  struct TDialog : TkwBaseDlg {
    TkwCustomDocumentEngine* Seen = nullptr;
    int ShowModal() override {
      Seen = GetEngine();
      return kModalResultOk;
    }
  } dialog;
  // The writer's own dialog would still answer cancel. That the document starts proves that only
  // the host's dialog was asked.
  engine.SetupResult = kModalResultCancel;
  engine.SetSetupDialog(&dialog);
  engine.BeginDoc();
  EXPECT_EQ(dialog.Seen, &engine);
  EXPECT_EQ(dialog.GetEngine(), nullptr);
  EXPECT_EQ(engine.GetEngineStatus(), TkwEngineStatus::esStarted);
  engine.BeginDoc();  // a second call changes nothing
  EXPECT_EQ(engine.GetPageCount(), 1);
  engine.EndDoc();

  TkwCustomDocumentEngine fresh;
  EXPECT_TRUE(fresh.GetPreferences().GetOpenAfterCreate());
  EXPECT_TRUE(fresh.GetPreferences().GetShowSetupDialog());
}

// While a document is being made, the old target must stay intact; it is replaced only when EndDoc
// succeeds. The extension is matched without regard to case, and another extension is kept with
// ".out" added, so "report.txt" becomes "report.txt.out".
TEST_F(TkwCustomDocumentEngineTest, OutputReplacesTheTargetOnlyOnSuccess) {
  struct TCase {
    const char* fileName;    // as the host gives it
    const char* written;     // the file that must hold the output
    bool fail;
    bool abort;
  };
  const TCase cases[] = {
      {"report", "report.out", false, false},
      {"Report.OUT", "Report.OUT", false, false},  // the host's name, not Report.out
      {"report.txt", "report.txt.out", false, false},
      {"report", "report.out", true, false},
      {"report", "report.out", false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.fileName) + (c.fail ? " failing" : "") + (c.abort ? " aborted" : ""));
    TempDir dir;
    const std::string target = dir.File(c.written);
    WriteFile(target, "old");
    const auto permissions = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                             std::filesystem::perms::group_read;
    std::filesystem::permissions(target, permissions);
    TLoggingWriter engine;
    engine.WriteFile = true;
    engine.FailEndDocument = c.fail;
    engine.SetFileName(dir.File(c.fileName));
    engine.BeginDoc();
    // The list holds the final name as soon as BeginDoc returns, although the old content is still
    // in that file.
    EXPECT_EQ(engine.GetEngineFileNames(), std::vector<std::string>{target});
    if (c.abort) {
      // The flag only asks for the stop. NewPage acts on it: it cancels the document, clears the
      // flag again and turns off opening the result.
      engine.SetAbortCreation(true);
      engine.NewPage();
      EXPECT_FALSE(engine.GetAbortCreation());
      EXPECT_FALSE(engine.IsDocumentStarted());
      EXPECT_EQ(engine.GetEngineStatus(), TkwEngineStatus::esCancelled);
      EXPECT_FALSE(engine.GetPreferences().GetOpenAfterCreate());
    } else if (c.fail) {
      // The error reaches the caller, but the engine must already have closed the document and set
      // esError by then.
      EXPECT_THROW(engine.EndDoc(), EWriteError);
      EXPECT_EQ(engine.GetEngineStatus(), TkwEngineStatus::esError);
      EXPECT_FALSE(engine.IsDocumentStarted());
    } else {
      engine.EndDoc();
      EXPECT_EQ(engine.GetEngineStatus(), TkwEngineStatus::esFinished);
    }
    const bool replaced = !c.fail && !c.abort;
    EXPECT_EQ(ReadFile(target), replaced ? "new" : "old");
    // The replaced file keeps the permissions the old one had.
    EXPECT_EQ(std::filesystem::status(target).permissions(), permissions);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{c.written});  // no temporary file left behind
  }
}

// The folder "missing" does not exist, so BeginDoc itself fails. The engine ends in esError with
// no document open, and nothing is left in the directory.
TEST_F(TkwCustomDocumentEngineTest, OutputFileThatCannotBeMade) {
  TempDir dir;
  TLoggingWriter engine;
  engine.WriteFile = true;
  engine.SetFileName(dir.File("missing/report"));
  try {
    engine.BeginDoc();
    FAIL() << "no exception";
  } catch (const EFileCreateError& e) {
    EXPECT_STREQ(e.what(), "File could not be created!\r\n\r\n"
                           "Possible cause: It could be in use by some other application");
  }
  EXPECT_EQ(engine.GetEngineStatus(), TkwEngineStatus::esError);
  EXPECT_FALSE(engine.IsDocumentStarted());
  EXPECT_TRUE(dir.Names().empty());
}

TEST_F(TkwCustomDocumentEngineTest, EngineDroppedMidDocumentLeavesTargetAlone) {
  TempDir dir;
  WriteFile(dir.File("report.out"), "old");
  {
    TLoggingWriter engine;
    engine.WriteFile = true;
    engine.SetFileName(dir.File("report"));
    engine.BeginDoc();
  }
  EXPECT_EQ(ReadFile(dir.File("report.out")), "old");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"report.out"});
}

// Between BeginDoc and EndDoc new values for the file name and the stream are ignored without an
// error. Once the document has ended the name can be set again.
TEST_F(TkwCustomDocumentEngineTest, FileNameAndStreamFixedDuringDocument) {
  TLoggingWriter engine;
  MemoryStream first, second;
  engine.SetFileName("a");
  engine.SetUserStream(&first);
  engine.BeginDoc();
  engine.SetFileName("b");
  engine.SetUserStream(&second);
  EXPECT_EQ(engine.GetFileName(), "a");
  EXPECT_EQ(engine.GetUserStream(), &first);
  engine.EndDoc();
  engine.SetFileName("b");
  EXPECT_EQ(engine.GetFileName(), "b");
}

}  // namespace
}  // namespace kw::writer
