/*
 * Writes small PDF documents with annotations, link actions, page actions and scripts, then checks
 * the bytes or what external tools read from them. Records are queued on an engine between
 * BeginDoc and EndDoc, and the file is read back afterwards, as raw text for exact entries or
 * through qpdf, mutool, pdftoppm and a Python dump for structure and drawing. A fixed clock and
 * temporary directories keep the output repeatable. Refusals are covered too: unusable records are
 * dropped silently from ordinary files, while PDF/A files answer forbidden ones with an exception.
 * Tests that need a tool skip themselves when it is missing.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <string>

#include "kwvExPDFEngine.h"
#include "kwvPDFEncryption.h"
#include "export/pdf/PDFContentCheck.h"

namespace kw::writer {
namespace {

namespace fs = std::filesystem;

// The date test expects these fields as the digits 20260301123456, so a change here must be
// repeated there.
const DateTimeParts kFixedTime{2026, 3, 1, 12, 34, 56, 0};

using pdftest::HaveTool;
using pdftest::RunTool;
using pdftest::TTempDir;

// The single quotes keep a path with spaces together as one argument of a tool's command line. The
// path itself must not contain a single quote.
std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// Binary mode keeps the bytes exactly as written, which the searches for raw PDF entries rely on.
// A file that cannot be opened gives an empty string, not an error.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An engine writing to a file with a fixed clock, coordinates in points of the content area.
class TTestEngine : public TkwExPDFEngine {
 public:
  // The preferences and the clock must be in place before BeginDoc, so they are set on
  // construction. Tests add encryption or a PDF/A version between construction and BeginDoc.
  explicit TTestEngine(const fs::path& file) {
    GetPreferences().SetOpenAfterCreate(false);
    GetPreferences().SetShowSetupDialog(false);
    SetClock([] { return kFixedTime; });
    SetMeasurementUnit(TkwUnitType::muPoints);
    SetFileName(file.string());
  }
};

// Builds an annotation of subtype T with a rectangle 50 wide and 20 high: left 10 and top 40 give
// {10, 40, 60, 60}. The caller owns the result and fills in subtype fields before moving it into
// the engine.
template <class T>
std::unique_ptr<T> Annot(double left, double top, std::u16string contents) {
  auto annot = std::make_unique<T>();
  annot->Rect = {left, top, left + 50, top + 20};
  annot->Contents = std::move(contents);
  return annot;
}

// Queues one annotation of every subtype and every action on two pages, with page actions and scripts.
void WriteEverything(TTestEngine& engine, const fs::path& attachment) {
  // The order of the AddAnnotItem calls below is part of the test. It fixes the order of the lines
  // in kExpected and the positions used in the mutool paths, where the FreeText is Annots/2, the
  // first link Annots/13 and the named action Annots/15.
  engine.BeginDoc();
  engine.GetDocEventJSAction().BeforePrint = u"app.alert('\u00e9t\u00e9');";
  engine.GetDocEventJSAction().AfterSave = u"saved();";
  engine.AddAnnotItem(Annot<TkwTextAnnot>(10, 10, u"note \u6587"));
  engine.AddAnnotItem(Annot<TkwFreeTextAnnot>(10, 40, u"free"));
  auto line = Annot<TkwLineAnnot>(10, 70, u"line");
  line->Points = {{10, 70}, {60, 90}};
  engine.AddAnnotItem(std::move(line));
  engine.AddAnnotItem(Annot<TkwSquareAnnot>(10, 100, u"square"));
  engine.AddAnnotItem(Annot<TkwCircleAnnot>(10, 130, u"circle"));
  auto polygon = Annot<TkwPolygonAnnot>(10, 160, u"polygon");
  polygon->Points = {{10, 160}, {60, 160}, {30, 180}};
  engine.AddAnnotItem(std::move(polygon));
  auto polyline = Annot<TkwPolyLineAnnot>(10, 190, u"polyline");
  polyline->Points = {{10, 190}, {60, 200}};
  engine.AddAnnotItem(std::move(polyline));
  engine.AddAnnotItem(Annot<TkwStampAnnot>(10, 220, u"stamp"));
  auto markup = Annot<TkwMarkupAnnot>(10, 250, u"markup");
  // The corners go upper left, upper right, lower left, lower right, with y growing downwards as
  // in the rectangles. They span the same 50 by 20 box as the annotation's Rect.
  markup->QuadPoints = {{10, 250}, {60, 250}, {10, 270}, {60, 270}};
  engine.AddAnnotItem(std::move(markup));
  engine.AddAnnotItem(Annot<TkwCaretAnnot>(10, 280, u"caret"));
  auto ink = Annot<TkwInkAnnot>(10, 310, u"ink");
  ink->Points = {{10, 310}, {20, 320}};
  engine.AddAnnotItem(std::move(ink));
  auto file = Annot<TkwFileAttachmentAnnot>(10, 340, u"file");
  file->FileName = UTF8ToUnicode(attachment.string());
  engine.AddAnnotItem(std::move(file));

  // Wraps an action in a link at left 100, clear of the column of other annotations at left 10.
  // The action's ownership passes to the link, and the link's to the engine.
  auto link = [&](double top, std::unique_ptr<TkwAnnotAction> action) {
    auto annot = Annot<TkwLinkAnnot>(100, top, u"");
    annot->Action = std::move(action);
    engine.AddAnnotItem(std::move(annot));
  };
  auto go = std::make_unique<TkwGoToAction>();
  // Page numbers count from 1. Page 2 does not exist yet when this link is queued, so the
  // destination can be resolved only once the later page is known.
  go->PageNo = 2;
  go->FitMode = 1;
  link(10, std::move(go));
  auto uri = std::make_unique<TkwURIAction>();
  uri->URI = u"https://example.org/a?b=1";
  link(40, std::move(uri));
  auto named = std::make_unique<TkwNamedAction>();
  // Value 3 reads back as /LastPage, while an action left at its default reads back as /NextPage
  // in the PDF/A printing test.
  named->Named = 3;
  link(70, std::move(named));
  auto remote = std::make_unique<TkwGoToRAction>();
  remote->FileName = u"other.pdf";
  // A remote destination is written as a page index counted from 0, so 3 here becomes "/GoToR 2"
  // in the dump. Local destinations refer to the page object instead.
  remote->PageNo = 3;
  remote->FitMode = 1;
  link(100, std::move(remote));
  auto launch = std::make_unique<TkwLaunchAction>();
  launch->FileName = u"/tmp/r\u00e9sum\u00e9.txt";
  launch->NewWindow = true;
  link(130, std::move(launch));
  auto script = std::make_unique<TkwJavaScriptAction>();
  script->Script = u"app.alert('\u4e2d');";
  link(160, std::move(script));
  // A destination past the last page gives a link without an action.
  auto away = std::make_unique<TkwGoToAction>();
  away->PageNo = 9;
  link(190, std::move(away));

  // An annotation belongs to the page that is current when it is added, so "second" lands on page
  // 2. A page action names its page through PageNo instead.
  engine.NewPage();
  auto actions = std::make_unique<TkwPageEventAction>();
  actions->PageNo = 2;
  auto open = std::make_unique<TkwJavaScriptAction>();
  open->Script = u"opened();";
  actions->OpenAction = std::move(open);
  auto back = std::make_unique<TkwGoToAction>();
  back->PageNo = 1;
  back->FitMode = 1;
  // The open action comes back as the page's /O entry and the close action as /C. This one leads
  // back to page 1, which gives a destination in the opposite direction from the first link's.
  actions->CloseAction = std::move(back);
  engine.AddPageEventAction(std::move(actions));
  engine.AddAnnotItem(Annot<TkwTextAnnot>(10, 10, u"second"));
  engine.EndDoc();
}

// Annotations appear in queue order, page by page, followed by the page actions and the document
// scripts. The script set as AfterSave comes back under /DS and BeforePrint under /WP. A markup
// annotation with no further settings reads back as /Highlight, and the link to page 9 has no A=
// part.
constexpr const char* kExpected =
    "page1 /Text [@] C=note \u6587\n"
    "page1 /FreeText [@] C=free\n"
    "page1 /Line [@] C=line\n"
    "page1 /Square [@] C=square\n"
    "page1 /Circle [@] C=circle\n"
    "page1 /Polygon [@] C=polygon\n"
    "page1 /PolyLine [@] C=polyline\n"
    "page1 /Stamp [@] C=stamp\n"
    "page1 /Highlight [@] C=markup\n"
    "page1 /Caret [@] C=caret\n"
    "page1 /Ink [@] C=ink\n"
    "page1 /FileAttachment [@] C=file file=att.txt:attached bytes\n"
    "page1 /Link [@] C= A=/GoTo page2 /Fit\n"
    "page1 /Link [@] C= A=/URI /URI=https://example.org/a?b=1\n"
    "page1 /Link [@] C= A=/Named /N=/LastPage\n"
    "page1 /Link [@] C= A=/GoToR 2 /Fit /F=other.pdf /NewWindow=False\n"
    "page1 /Link [@] C= A=/Launch /F=/tmp/r\u00e9sum\u00e9.txt /NewWindow=True\n"
    "page1 /Link [@] C= A=/JavaScript /JS=app.alert('\u4e2d');\n"
    "page1 /Link [@] C=\n"
    "page2 /Text [@] C=second\n"
    "page2 /C /GoTo page1 /Fit\n"
    "page2 /O /JavaScript /JS=opened();\n"
    "doc /DS /JavaScript /JS=saved();\n"
    "doc /WP /JavaScript /JS=app.alert('\u00e9t\u00e9');\n";

// The dump with every rectangle replaced by @.
std::string WithoutRects(std::string dump) {
  // The text between a '[' and the next ']' is replaced, so "[10 20 60 40]" becomes "[@]". Adding
  // 2 moves from the '[' to the ']' of the shortened text; without that step the search would find
  // the same bracket again and the loop would not end.
  for (std::size_t at = 0; (at = dump.find('[', at)) != std::string::npos;) {
    const std::size_t end = dump.find(']', at);
    if (end == std::string::npos) break;
    dump.replace(at + 1, end - at - 1, "@");
    at += 2;
  }
  return dump;
}

TEST(TkwPDFAnnotationsTest, EverySubtypeAndActionReadsBackClearAndEncrypted) {
  for (const char* tool : {"qpdf", "python3", "mutool", "pdftoppm"}) {
    if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed; scripts/setup.sh installs it";
  }
  TTempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  const fs::path attachment = dir.Path() / "att.txt";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the engine has to read it.
  std::ofstream(attachment, std::ios::binary) << "attached bytes";
  for (const bool encrypted : {false, true}) {
    SCOPED_TRACE(encrypted ? "encrypted" : "clear");
    const fs::path file = dir.Path() / (encrypted ? "crypt.pdf" : "clear.pdf");
    {
      TTestEngine engine(file);
      engine.GetEncryption().SetEnabled(encrypted);
      // The owner password is set in both passes, yet the clear one must still produce a file
      // without /Encrypt. No user password is set, and the tools below open the encrypted file
      // without being given one.
      engine.GetEncryption().SetOwnerPassword("owner");
      WriteEverything(engine, attachment);
    }
    int status = 0;
    const std::string check = RunTool("qpdf --check " + Quoted(file), status);
    EXPECT_EQ(status, 0) << check;
    EXPECT_EQ(check.find("WARNING"), std::string::npos) << check;
    const std::string dump = RunTool("python3 " KW_ANNOT_DUMP " " + Quoted(file), status);
    // Stops here on failure, since comparing a tool's error text with kExpected would say nothing
    // about the PDF.
    ASSERT_EQ(status, 0) << dump;
    EXPECT_EQ(WithoutRects(dump), kExpected);
    // Destinations resolve to the page objects (the tool counts array elements from 1).
    struct Target {
      const char* Path;
      const char* Expected;
    } targets[] = {
        {"trailer/Root/Pages/Kids/1/Annots/13/A/D/1", "trailer/Root/Pages/Kids/2"},
        {"trailer/Root/Pages/Kids/2/AA/C/D/1", "trailer/Root/Pages/Kids/1"},
    };
    for (const Target& t : targets) {
      // Both paths are printed as whole objects and compared as text: the first element of the
      // destination array must lead to the same object as the page tree does. The /Type/Page check
      // keeps two identical error messages or nulls from passing as a match.
      const std::string got = RunTool("mutool show -g " + Quoted(file) + " " + t.Path, status);
      const std::string expected = RunTool("mutool show -g " + Quoted(file) + " " + t.Expected, status);
      EXPECT_NE(got.find("/Type/Page"), std::string::npos) << t.Path << "\n" << got;
      EXPECT_EQ(got, expected) << t.Path;
    }
    EXPECT_NE(RunTool("mutool show -g " + Quoted(file) + " trailer/Root/Pages/Kids/1/Annots/15/A/N", status)
                  .find("/LastPage"),
              std::string::npos);
    // The FreeText's /DA names a font its own resources hold, so readers can lay out its text.
    const std::string freeText =
        RunTool("mutool show -g " + Quoted(file) + " trailer/Root/Pages/Kids/1/Annots/2", status);
    std::smatch daFont;
    // The capture includes the leading slash, so "/DA(/Abc 10 Tf" yields "/Abc", which can be put
    // straight into the search for the matching entry in the /DR font dictionary.
    ASSERT_TRUE(std::regex_search(freeText, daFont, std::regex(R"(/DA\((/[A-Za-z]+) [0-9.]+ Tf)"))) << freeText;
    EXPECT_NE(freeText.find("/DR<</Font<<" + daFont[1].str() + "<<"), std::string::npos) << freeText;
    // The images themselves are not examined. The low resolution keeps them small, and what counts
    // is that the renderer reports no error for either file.
    const std::string drawn = RunTool("pdftoppm -r 10 -png " + Quoted(file) + " " + Quoted(dir.Path() / "p"), status);
    EXPECT_EQ(drawn.find("Error"), std::string::npos) << drawn;
    // The script's byte-order mark is encrypted with it, so no clear FE FF precedes the encrypted bytes.
    const std::string raw = ReadAll(file);
    EXPECT_EQ(raw.find("<FEFF") != std::string::npos, !encrypted);
    EXPECT_EQ(raw.find("/Encrypt") != std::string::npos, encrypted);
  }
}

// A one-page document written in the clear with what fill adds; the file's bytes.
std::string WriteOnePage(const fs::path& file, const std::function<void(TTestEngine&)>& fill) {
  TTestEngine engine(file);
  engine.BeginDoc();
  fill(engine);
  engine.EndDoc();
  // The engine is still alive at this point, so EndDoc itself must have completed the file;
  // nothing may be left for the destructor to write.
  return ReadAll(file);
}

TEST(TkwPDFAnnotationsTest, EntriesAsWritten) {
  TTempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  struct Case {
    const char* Name;
    std::function<void(TTestEngine&)> Fill;
    // Matched byte for byte, spacing included, so a change in how the engine formats dictionaries
    // shows up here. Text is expected as hex UTF-16BE with its mark: "A" becomes FEFF followed by
    // 0041.
    std::string Expected;
  } cases[] = {
      {"brush",
       [](TTestEngine& e) {
         auto annot = Annot<TkwLinkAnnot>(10, 10, u"");
         annot->Brush = std::make_unique<TkwAnnotBrush>();
         annot->Brush->SetWidth(3);
         // A width of 0 is ignored and the earlier 3 stays, which is why the expected entry has /W
         // 3.
         annot->Brush->SetWidth(0);
         annot->Brush->Style = TkwAnnotBrushStyle::absDashed;
         e.AddAnnotItem(std::move(annot));
       },
       "/BS << /W 3/S /D >>"},
      {"named",
       [](TTestEngine& e) {
         auto annot = Annot<TkwLinkAnnot>(10, 10, u"");
         auto named = std::make_unique<TkwNamedAction>();
         named->Named = 3;
         annot->Action = std::move(named);
         e.AddAnnotItem(std::move(annot));
       },
       "/A << /Type /Action/S /Named/N  /LastPage >>"},
      {"contents", [](TTestEngine& e) { e.AddAnnotItem(Annot<TkwTextAnnot>(10, 10, u"A")); }, "/Contents <FEFF0041>"},
      {"remote page 0-based",
       [](TTestEngine& e) {
         auto annot = Annot<TkwLinkAnnot>(10, 10, u"");
         auto remote = std::make_unique<TkwGoToRAction>();
         remote->FileName = u"b.pdf";
         remote->PageNo = 1;
         remote->FitMode = 1;
         annot->Action = std::move(remote);
         e.AddAnnotItem(std::move(annot));
       },
       "/D [0 /Fit ]"},
  };
  for (const Case& c : cases) {
    const std::string raw = WriteOnePage(dir.Path() / "entries.pdf", c.Fill);
    EXPECT_NE(raw.find(c.Expected), std::string::npos) << c.Name;
  }
}

TEST(TkwPDFAnnotationsTest, DatesCarryTheLocalOffset) {
  TTempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  const char* saved = std::getenv("TZ");
  // Copied because the pointer from getenv may no longer be valid once setenv has changed the
  // variable.
  const std::string before = saved ? saved : "";
  struct Case {
    // POSIX zone strings count hours west of Greenwich as positive, the reverse of the sign in a
    // PDF date. "EST5" therefore gives -05'00' and "IST-5:30" gives +05'30'.
    const char* Zone;
    const char* Suffix;
  } cases[] = {{"UTC0", "+00'00'"}, {"EST5", "-05'00'"}, {"JST-9", "+09'00'"}, {"IST-5:30", "+05'30'"}};
  for (const Case& c : cases) {
    ::setenv("TZ", c.Zone, 1);
    ::tzset();
    const std::string raw = WriteOnePage(dir.Path() / "date.pdf",
                                         [](TTestEngine& e) { e.AddAnnotItem(Annot<TkwTextAnnot>(10, 10, u"A")); });
    // The digits stay at 123456 in each zone and only the suffix differs, so the clock's time is
    // taken as local time and not converted. The date is written as a hex string, hence HexOf.
    EXPECT_NE(raw.find("/M <" + HexOf(std::string("D:20260301123456") + c.Suffix) + ">"), std::string::npos) << c.Zone;
  }
  // An unset variable is not the same as an empty one, so the two are restored differently. The
  // checks above use EXPECT, which does not leave the function, so a mismatch cannot skip this and
  // leak a zone into later tests.
  if (saved) {
    ::setenv("TZ", before.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

TEST(TkwPDFAnnotationsTest, RecordsThatCannotBeWrittenAreDropped) {
  TTempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  struct Case {
    const char* Name;
    std::function<void(TTestEngine&)> Fill;
  } cases[] = {
      {"missing attachment",
       [&](TTestEngine& e) {
         auto annot = Annot<TkwFileAttachmentAnnot>(10, 10, u"gone");
         // The file is never created, so there are no bytes to embed and the whole annotation is
         // left out.
         annot->FileName = UTF8ToUnicode((dir.Path() / "absent.txt").string());
         e.AddAnnotItem(std::move(annot));
       }},
      {"outside the content area", [](TTestEngine& e) { e.AddAnnotItem(Annot<TkwTextAnnot>(10, 5000, u"far")); }},
      {"left of the content area", [](TTestEngine& e) { e.AddAnnotItem(Annot<TkwTextAnnot>(-500, 10, u"far")); }},
      {"null", [](TTestEngine& e) { e.AddAnnotItem(nullptr); }},
      {"page action for a page not written",
       [](TTestEngine& e) {
         auto actions = std::make_unique<TkwPageEventAction>();
         actions->PageNo = 7;
         actions->OpenAction = std::make_unique<TkwJavaScriptAction>();
         e.AddPageEventAction(std::move(actions));
       }},
      {"page action to a page not written",
       [](TTestEngine& e) {
         auto actions = std::make_unique<TkwPageEventAction>();
         actions->PageNo = 1;
         auto go = std::make_unique<TkwGoToAction>();
         // Pages start at 1, so 0 has no target. The page itself exists, but its only action
         // cannot be written, and no /AA may remain for it.
         go->PageNo = 0;
         actions->OpenAction = std::move(go);
         e.AddPageEventAction(std::move(actions));
       }},
  };
  for (const Case& c : cases) {
    // The fills run without an exception here: in an ordinary document an unusable record
    // disappears and the file is still written.
    const std::string raw = WriteOnePage(dir.Path() / "dropped.pdf", c.Fill);
    EXPECT_EQ(raw.find("/Annots"), std::string::npos) << c.Name;
    EXPECT_EQ(raw.find("/Annot"), std::string::npos) << c.Name;
    EXPECT_EQ(raw.find("/AA"), std::string::npos) << c.Name;
  }
}

TEST(TkwPDFAnnotationsTest, QueuesAndScriptsBelongToOneDocument) {
  TTempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  TTestEngine engine(dir.Path() / "twice.pdf");
  // Outside a document records are dropped and scripts are cleared when the document starts.
  engine.AddAnnotItem(Annot<TkwTextAnnot>(10, 10, u"early"));
  engine.GetDocEventJSAction().BeforeClose = u"early();";
  engine.BeginDoc();
  auto first = std::make_unique<TkwPageEventAction>();
  // Both page actions name page 1. The first has only an open action and the second only a close
  // action, so a merge of the two would leave an /O entry behind.
  first->PageNo = 1;
  auto one = std::make_unique<TkwJavaScriptAction>();
  one->Script = u"first();";
  first->OpenAction = std::move(one);
  engine.AddPageEventAction(std::move(first));
  auto second = std::make_unique<TkwPageEventAction>();
  second->PageNo = 1;
  auto two = std::make_unique<TkwJavaScriptAction>();
  two->Script = u"second();";
  second->CloseAction = std::move(two);
  engine.AddPageEventAction(std::move(second));
  engine.EndDoc();
  std::string raw = ReadAll(dir.Path() / "twice.pdf");
  EXPECT_EQ(raw.find("/Annot"), std::string::npos);
  const std::size_t catalog = raw.find("/Type/Catalog");
  ASSERT_NE(catalog, std::string::npos);
  // The search is limited to the catalog object, from its type entry to the next endobj, because
  // page 1 rightly has an /AA of its own.
  EXPECT_EQ(raw.substr(catalog, raw.find("endobj", catalog) - catalog).find("/AA"), std::string::npos)
      << "scripts set before the document are cleared";
  EXPECT_EQ(raw.find("/O <<"), std::string::npos) << "the second page action replaces the first";
  EXPECT_NE(raw.find("/C <</S /JavaScript /JS <" + HexOf(UTF16BEWithMark(u"second();")) + ">>>"), std::string::npos);

  // A second document starts with empty queues.
  engine.BeginDoc();
  engine.EndDoc();
  // The same engine has overwritten the same file, so an /AA found now could only come from the
  // first document's queue.
  raw = ReadAll(dir.Path() / "twice.pdf");
  EXPECT_EQ(raw.find("/AA"), std::string::npos);
}

TEST(TkwPDFAnnotationsTest, PDFAFilesRefuseScriptsLaunchesAndPageActions) {
  TTempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  struct Case {
    const char* Name;
    std::function<void(TTestEngine&)> Fill;
  } cases[] = {
      {"script link",
       [](TTestEngine& e) {
         auto annot = Annot<TkwLinkAnnot>(10, 10, u"");
         annot->Action = std::make_unique<TkwJavaScriptAction>();
         e.AddAnnotItem(std::move(annot));
       }},
      {"launch link",
       [](TTestEngine& e) {
         auto annot = Annot<TkwLinkAnnot>(10, 10, u"");
         annot->Action = std::make_unique<TkwLaunchAction>();
         e.AddAnnotItem(std::move(annot));
       }},
      {"page action",
       [](TTestEngine& e) {
         auto actions = std::make_unique<TkwPageEventAction>();
         actions->PageNo = 1;
         actions->OpenAction = std::make_unique<TkwNamedAction>();
         e.AddPageEventAction(std::move(actions));
       }},
      // Subtypes newer than PDF 1.4, and attachments, are not PDF/A-1's.
      {"polygon", [](TTestEngine& e) { e.AddAnnotItem(Annot<TkwPolygonAnnot>(10, 10, u"")); }},
      {"polyline", [](TTestEngine& e) { e.AddAnnotItem(Annot<TkwPolyLineAnnot>(10, 10, u"")); }},
      {"caret", [](TTestEngine& e) { e.AddAnnotItem(Annot<TkwCaretAnnot>(10, 10, u"")); }},
      {"file attachment",
       [](TTestEngine& e) {
         auto file = Annot<TkwFileAttachmentAnnot>(10, 10, u"");
         // The document's own file name is used because this lambda captures nothing and cannot
         // reach dir.
         file->FileName = UTF8ToUnicode(e.GetFileName());
         e.AddAnnotItem(std::move(file));
       }},
  };
  // The refused record raises when handed in; the document goes on without it.
  for (const Case& c : cases) {
    const fs::path file = dir.Path() / "refused.pdf";
    TTestEngine engine(file);
    // Set before BeginDoc, so the restrictions already hold when the fill hands in its record.
    engine.GetPDFPreferences().SetVersion(TkwPDFSubVersion::sPDFA_VER1B);
    engine.BeginDoc();
    EXPECT_THROW(c.Fill(engine), ExPDFANotAllowed) << c.Name;
    engine.EndDoc();
    const std::string raw = ReadAll(file);
    for (const char* refused : {"/JavaScript", "/Launch", "/AA", "/Annot"}) {
      EXPECT_EQ(raw.find(refused), std::string::npos) << c.Name << ": " << refused;
    }
  }
  // PDF/A-2 has the subtypes PDF/A-1 lacks.
  {
    const fs::path file = dir.Path() / "taken.pdf";
    TTestEngine engine(file);
    engine.GetPDFPreferences().SetVersion(TkwPDFSubVersion::sPDFA_VER2B);
    engine.BeginDoc();
    EXPECT_NO_THROW(engine.AddAnnotItem(Annot<TkwCaretAnnot>(10, 10, u"")));
    engine.EndDoc();
    EXPECT_NE(ReadAll(file).find("/Subtype /Caret"), std::string::npos);
  }
  // Scripts present at the end fail the document: a new file is not made, an existing one stays.
  const fs::path scripted = dir.Path() / "scripted";
  // A directory of its own, so the entry count at the end of the loop sees just this document's
  // output and not the files of the earlier cases.
  fs::create_directory(scripted);
  for (const bool existing : {false, true}) {
    const fs::path file = scripted / "scripted.pdf";
    fs::remove(file);
    if (existing) std::ofstream(file, std::ios::binary) << "earlier";
    TTestEngine engine(file);
    engine.GetPDFPreferences().SetVersion(TkwPDFSubVersion::sPDFA_VER1B);
    engine.BeginDoc();
    // Set after BeginDoc, since starting a document clears the scripts. Assigning a field raises
    // nothing, so the refusal comes from EndDoc.
    engine.GetDocEventJSAction().BeforeSave = u"x();";
    EXPECT_THROW(engine.EndDoc(), ExPDFANotAllowed);
    EXPECT_EQ(engine.GetEngineStatus(), TkwEngineStatus::esError);
    EXPECT_EQ(fs::exists(file), existing);
    if (existing) {
      EXPECT_EQ(ReadAll(file), "earlier");
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(scripted), fs::directory_iterator()), existing ? 1 : 0)
        << "no temporary output is left";
  }
}

TEST(TkwPDFAnnotationsTest, PDFAAnnotationsArePrinted) {
  if (!HaveTool("qpdf") || !HaveTool("python3")) GTEST_SKIP() << "qpdf and python3 are needed";
  TTempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  const fs::path file = dir.Path() / "printed.pdf";
  {
    TTestEngine engine(file);
    engine.GetPDFPreferences().SetVersion(TkwPDFSubVersion::sPDFA_VER1B);
    engine.BeginDoc();
    engine.AddAnnotItem(Annot<TkwTextAnnot>(10, 10, u"note"));
    auto link = Annot<TkwLinkAnnot>(10, 40, u"");
    // The action keeps its default, expected as /NextPage. A named action is accepted on a link,
    // although the same type is refused as a page action.
    auto go = std::make_unique<TkwNamedAction>();
    link->Action = std::move(go);
    engine.AddAnnotItem(std::move(link));
    engine.EndDoc();
  }
  int status = 0;
  const std::string dump = RunTool("python3 " KW_ANNOT_DUMP " " + Quoted(file), status);
  ASSERT_EQ(status, 0) << dump;
  // F holds the annotation flags, which the dump of the ordinary file does not show. 4 is Print;
  // the note's 28 is 4 + 8 + 16, adding NoZoom and NoRotate.
  EXPECT_EQ(WithoutRects(dump),
            "page1 /Text [@] C=note F=28\n"
            "page1 /Link [@] C= F=4 A=/Named /N=/NextPage\n");
}

// Pixels darker than light grey in a binary PGM image; -1 when the image cannot be read.
int DarkPixels(const std::string& pgm) {
  int width = 0, height = 0, maxval = 0, consumed = 0;
  // The %n count is not part of sscanf's result, so a complete header returns 3. For "P5 298 421
  // 255" consumed is 14; one whitespace byte follows, and the pixels start at 15.
  if (std::sscanf(pgm.c_str(), "P5 %d %d %d%n", &width, &height, &maxval, &consumed) != 3) return -1;
  const std::size_t start = std::size_t(consumed) + 1;
  if (pgm.size() < start + std::size_t(width) * std::size_t(height)) return -1;
  int dark = 0;
  // The cast matters where char is signed: a white pixel, 255, would otherwise compare as -1 and
  // count as dark.
  for (std::size_t i = 0; i < std::size_t(width) * std::size_t(height); ++i) dark += std::uint8_t(pgm[start + i]) < 200;
  return dark;
}

TEST(TkwPDFAnnotationsTest, ShapesAndNotesAreDrawnWithoutAppearances) {
  if (!HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed; scripts/setup.sh installs it";
  TTempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  // Taking the annotation as auto lets one lambda set up the three shape types, which need not
  // share these fields in a common base. Clearing Dash gives a solid outline.
  const auto shape = [](auto annot) {
    annot->Rect = {100, 100, 300, 250};
    annot->Width = 4;
    annot->Dash.clear();
    annot->Points = {{100, 100}, {300, 250}};
    return annot;
  };
  struct Case {
    const char* Name;
    // The "nothing" case returns null, which the engine drops, so its page is the baseline showing
    // that a blank page has no dark pixels.
    std::function<std::unique_ptr<TkwPDFAnnot>()> Make;
    bool Drawn;
  } cases[] = {
      {"nothing", [] { return std::unique_ptr<TkwPDFAnnot>(); }, false},
      {"line", [&] { return std::unique_ptr<TkwPDFAnnot>(shape(std::make_unique<TkwLineAnnot>())); }, true},
      {"square", [&] { return std::unique_ptr<TkwPDFAnnot>(shape(std::make_unique<TkwSquareAnnot>())); }, true},
      {"circle", [&] { return std::unique_ptr<TkwPDFAnnot>(shape(std::make_unique<TkwCircleAnnot>())); }, true},
      {"note",
       [] {
         auto note = Annot<TkwTextAnnot>(100, 100, u"hello");
         note->BorderColor = 0xFF0000;
         return std::unique_ptr<TkwPDFAnnot>(std::move(note));
       },
       true},
  };
  for (const Case& c : cases) {
    const fs::path file = dir.Path() / (std::string(c.Name) + ".pdf");
    WriteOnePage(file, [&](TTestEngine& e) { e.AddAnnotItem(c.Make()); });
    int status = 0;
    // With -singlefile the image is named after the case without a page number, as the read below
    // expects. At 36 dpi a point is half a pixel, so the 4-point outline is about 2 pixels wide.
    const std::string said =
        RunTool("pdftoppm -r 36 -gray -singlefile " + Quoted(file) + " " + Quoted(dir.Path() / c.Name), status);
    ASSERT_EQ(status, 0) << c.Name << "\n" << said;
    const int dark = DarkPixels(ReadAll(dir.Path() / (std::string(c.Name) + ".pgm")));
    // Must come before the comparison, because -1 for an unreadable image would otherwise pass as
    // "not drawn".
    ASSERT_GE(dark, 0) << c.Name;
    EXPECT_EQ(dark > 0, c.Drawn) << c.Name << ": " << dark;
  }
}

TEST(TkwPDFAnnotationsTest, RectanglesCountFromThePageBottom) {
  if (!HaveTool("qpdf") || !HaveTool("python3")) GTEST_SKIP() << "qpdf and python3 are needed";
  TTempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  const fs::path file = dir.Path() / "rects.pdf";
  WriteOnePage(file, [](TTestEngine& e) {
    e.AddAnnotItem(Annot<TkwTextAnnot>(10, 10, u"a"));
    e.AddAnnotItem(Annot<TkwTextAnnot>(40, 40, u"b"));
  });
  int status = 0;
  const std::string dump = RunTool("python3 " KW_ANNOT_DUMP " " + Quoted(file), status);
  ASSERT_EQ(status, 0) << dump;
  double a[4] = {}, b[4] = {};
  // Eight conversions succeed only if both notes are there in the order they were queued.
  ASSERT_EQ(std::sscanf(dump.c_str(), "page1 /Text [%lf %lf %lf %lf] C=a\npage1 /Text [%lf %lf %lf %lf]", &a[0], &a[1],
                        &a[2], &a[3], &b[0], &b[1], &b[2], &b[3]),
            8)
      << dump;
  // 50 by 20 points, the lower edge first; the second 30 points right of and below the first.
  EXPECT_NEAR(a[2] - a[0], 50, 0.2);
  EXPECT_NEAR(a[3] - a[1], 20, 0.2);
  EXPECT_NEAR(b[0] - a[0], 30, 0.2);
  // Index 3 is the upper edge. The tops were given as 10 and 40 downwards, so in PDF coordinates
  // the second edge lies 30 lower. The tolerance leaves room for rounding in the written numbers.
  EXPECT_NEAR(a[3] - b[3], 30, 0.2);
  EXPECT_GT(a[1], 0);
  // 841.9 is the height of an A4 page in points, rounded up from 297 / 25.4 * 72.
  EXPECT_LT(a[3], 841.9);
}

}  // namespace
}  // namespace kw::writer
