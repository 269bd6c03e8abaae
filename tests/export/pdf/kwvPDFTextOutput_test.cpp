#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Colors.h"
#include "EmfRecorder.h"
#include "Metafile.h"
#include "export/pdf/PDFContentCheck.h"
#include "kwvCustomPDFEngine.h"
#include "kwvUtils.h"

namespace kw::writer {
namespace {

using pdftest::CheckPageContents;
using pdftest::HaveTool;
using pdftest::RunTool;
using pdftest::TTempDir;
using pdftest::TWrittenPDF;

const DateTimeParts kFixedTime{2026, 3, 1, 12, 34, 56, 0};

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// A PDF engine writing one Letter page to memory; Draw runs with the page open and renders text items.
class TTextEngine : public TkwCustomPDFEngine {
 public:
  using TkwCustomPDFEngine::GetContentStream;
  using TkwCustomPDFEngine::FindRunFont;
  using TkwCustomPDFEngine::RenderText;

  TTextEngine() {
    GetPreferences().SetOpenAfterCreate(false);
    GetPreferences().SetShowSetupDialog(false);
    GetPDFPreferences().SetVersion(TkwPDFSubVersion::sPDF_VER14);
    GetPDFPreferences().SetEmbedTrueTypeFonts(TkwTTFontEmbedding::etfSubset);
    GetCompression().SetEnabled(false);
    SetClock([] { return kFixedTime; });
    GetPreferences().SetOutputToUserStream(true);
    SetUserStream(&Output);
  }
  std::string Write() {
    GetPage().SetPaperSize(TkwPaperSize::Letter);
    BeginDoc();
    EndDoc();
    EXPECT_EQ(GetEngineStatus(), TkwEngineStatus::esFinished);
    return std::string(reinterpret_cast<const char*>(Output.GetMemory()), Output.GetBytes().size());
  }
  // The content appended since the previous call.
  std::string Since() {
    const std::string& content = GetContentStream();
    std::string text = content.substr(FMark);
    FMark = content.size();
    return text;
  }
  double PageY(double y) const { return PixelToPointY(1, y); }

  MemoryStream Output;
  std::function<void(TTextEngine&)> Draw;

 protected:
  void StartPageOutput() override {
    TkwCustomPDFEngine::StartPageOutput();
    FMark = GetContentStream().size();
    if (Draw) Draw(*this);
  }

 private:
  std::size_t FMark = 0;
};

// A text item of one line at (100, 100) in Liberation Sans, 12 points, black, without background.
std::unique_ptr<TkwTextItem> Item(std::u16string_view text, int angle = 0) {
  auto owned = std::make_unique<TkwTextItem>();
  TkwTextItem& item = *owned;
  item.SetX(100);
  item.SetY(100);
  item.GetLines().Add(UnicodeString(text));
  Font font;
  font.SetName(u"Liberation Sans");
  font.SetSize(12);
  item.SetFont(font);
  EngineBrush clear;
  clear.Style = CanvasBrushStyle::Clear;
  item.SetBrush(clear);
  item.SetRotationAngle(angle);
  return owned;
}

// Text of a written file as one reader gives it, blanks and line ends folded to one blank.
std::string ReaderText(const std::string& command) {
  int status = 0;
  std::string text = RunTool(command, status);
  text = std::regex_replace(text, std::regex("warning: ICC support is not available\n"), "");
  // pdftotext marks right-to-left runs with embedding controls (U+202B ... U+202C).
  text = std::regex_replace(text, std::regex("\xE2\x80[\xAA-\xAE]"), "");
  text = std::regex_replace(text, std::regex("[\\s\f]+"), " ");
  return std::regex_replace(text, std::regex("^ | $"), "");
}

bool HaveTools(std::initializer_list<const char*> tools) {
  for (const char* tool : tools)
    if (!HaveTool(tool)) return false;
  return true;
}

// The operators a plain run writes, byte for byte, with the numbers of its placement.
TEST(PDFTextOutputTest, PlainRunIsWrittenOperatorByOperator) {
  TTextEngine engine;
  std::string content;
  double pageY = 0;
  engine.Draw = [&](TTextEngine& e) {
    auto item = Item(u"Hello");
    e.RenderText(*item);
    content = e.Since();
    pageY = e.PageY(100);
  };
  const std::string file = engine.Write();
  const std::regex shape(
      "\r\n\r\n\r\n q BT\r\n0 Tr\r\n0\\.0000 0\\.0000 0\\.0000 rg\r\n/F0 12\\.0000 Tf\r\n"
      "(-?[0-9]+\\.[0-9]{4}) (-?[0-9]+\\.[0-9]{4}) Td  0 Tw\r\n(-?[0-9]+\\.[0-9]{4}) Tc\r\n\\(Hello\\) Tj\r\nET Q \r\n");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(content, m, shape)) << content;
  EXPECT_EQ(m[1].str(), "75.0000");
  // The baseline lies below the top by the face's ascent: between 0.8 and 1 em.
  const double drop = pageY - std::stod(m[2].str());
  EXPECT_GT(drop, 12 * 0.8);
  EXPECT_LT(drop, 12 * 1.0);
  EXPECT_LT(std::abs(std::stod(m[3].str())), 0.5);
  const TWrittenPDF pdf(file);
  EXPECT_TRUE(pdf.GetProblems().empty());
  EXPECT_TRUE(CheckPageContents(pdf).Ok()) << CheckPageContents(pdf).Text();
}

// Each case changes one property of the item and names a piece of text the run must (or must not) write.
TEST(PDFTextOutputTest, ItemPropertiesReachTheTextObject) {
  struct Case {
    const char* what;
    std::function<void(TkwTextItem&)> change;
    const char* expected;  // a regular expression searched in the run's content
    bool present;
  };
  const std::vector<Case> cases = {
      {"rotation 90 places with Tm", [](TkwTextItem& i) { i.SetRotationAngle(90); },
       "BT[^]*0\\.0000 1\\.0000 -1\\.0000 0\\.0000 [-0-9.]+ [-0-9.]+ Tm ", true},
      {"ideographs in an @ face turn for vertical writing", [](TkwTextItem& i) {
         Font f = i.GetFont();
         f.SetName(u"@Droid Sans Fallback");
         i.SetFont(f);
         i.GetLines().Put(0, u"\u4E2D\u6587");
       }, "BT[^]*0\\.0000 1\\.0000 -1\\.0000 0\\.0000 [-0-9.]+ [-0-9.]+ Tm ", true},
      {"rotation 360 places with Td", [](TkwTextItem& i) { i.SetRotationAngle(360); }, " Td ", true},
      {"a 15-pixel font keeps its quarter point", [](TkwTextItem& i) {
         Font f = i.GetFont();
         f.SetHeight(-15);
         i.SetFont(f);
       }, "/F0 11\\.2500 Tf", true},
      {"opacity 99 sets a state after the font", [](TkwTextItem& i) {
         TkwTextEffects effects;
         effects.SetOpacity(99);
         i.SetTextEffects(effects);
       }, "Tf\r\n/GSa99 gs\r\n", true},
      {"full opacity sets no state", [](TkwTextItem&) {}, " gs", false},
      {"no opacity writes the text invisible, without a state", [](TkwTextItem& i) {
         TkwTextEffects effects;
         effects.SetOpacity(0);
         i.SetTextEffects(effects);
       }, "BT\r\n3 Tr\r\n[^]*Tf\r\n[^/]*\\(Hello\\) Tj", true},
      {"a right-to-left metafile run is scaled to fill its advances", [](TkwTextItem& i) {
         i.GetLines().Put(0, u"\u05E9\u05DC\u05D5\u05DD");
         i.SetIsFromMetafile(true);
         i.GetCharSpaceArray() = {20, 20, 20, 20};
       }, "Tf\r\n[0-9.]+ Tz\r\n", true},
      {"parentheses and backslashes are escaped", [](TkwTextItem& i) { i.GetLines().Put(0, u"a(b)c\\d"); },
       "\\(a\\\\\\(b\\\\\\)c\\\\\\\\d\\) Tj", true},
      {"a tab becomes blanks to the next stop", [](TkwTextItem& i) { i.GetLines().Put(0, u"ab\tc"); },
       "\\(ab      c\\) Tj", true},
      {"a one-character line has no line-fit spacing", [](TkwTextItem& i) { i.GetLines().Put(0, u"W"); },
       "\r\n0\\.0000 Tc\r\n", true},
      {"a solid item brush paints the background",
       [](TkwTextItem& i) { i.SetBrush(EngineBrush{{clRed, CanvasBrushStyle::Solid}, nullptr}); },
       "q\r\n1\\.0000 0\\.0000 0\\.0000 rg [-0-9. ]+ m [-0-9. ]+ l [-0-9. ]+ l [-0-9. ]+ l f\r\nQ", true},
      {"a clear item brush paints none", [](TkwTextItem&) {}, " f\r\n", false},
      {"underline strokes a line", [](TkwTextItem& i) {
         Font f = i.GetFont();
         f.SetStyle(FontStyles{FontStyle::Underline});
         i.SetFont(f);
       }, "RG [0-9.]+ w [-0-9. ]+ m [-0-9. ]+ l S", true},
      {"superscript raises by half the size", [](TkwTextItem& i) {
         TkwTextEffects effects;
         effects.SetTextRise(TkwTextRise::trSuperscript);
         i.SetTextEffects(effects);
       }, "0 Tr 6\\.0000 Ts", true},
      {"a clip rectangle clips the run", [](TkwTextItem& i) {
         i.SetIsClipRect(true);
         i.SetClipRect(TkwRect{100, 100, 200, 120});
       }, " q 75\\.0000 [0-9.]+ 75\\.0000 15\\.0000 re W n\r\nBT", true},
      {"metafile advances write the characters with adjustments", [](TkwTextItem& i) {
         i.GetLines().Put(0, u"AV(");
         i.SetIsFromMetafile(true);
         i.GetCharSpaceArray() = {20, 20, 20};
       }, "\\[\\(A\\)-?[0-9.]+\\(V\\)-?[0-9.]+\\(\\\\\\(\\)\\] TJ", true},
  };
  for (const Case& c : cases) {
    TTextEngine engine;
    std::string content;
    engine.Draw = [&](TTextEngine& e) {
      auto item = Item(u"Hello");
      c.change(*item);
      e.RenderText(*item);
      content = e.Since();
    };
    const std::string file = engine.Write();
    EXPECT_EQ(std::regex_search(content, std::regex(c.expected)), c.present) << c.what << "\n" << content;
    const TWrittenPDF pdf(file);
    EXPECT_TRUE(CheckPageContents(pdf).Ok()) << c.what << ": " << CheckPageContents(pdf).Text();
  }
}

// A face without TrueType outlines (text never reaches one: faces are replaced first) gets a standard font
// object rather than a missing one, and text is still shown beside it.
TEST(PDFTextOutputTest, FaceWithoutTrueTypeOutlinesGetsAStandardFont) {
  if (!HaveTools({"pdftotext", "qpdf"})) GTEST_SKIP() << "pdftotext or qpdf is missing; scripts/setup.sh installs them";
  TTempDir dir;
  const std::string file = (dir.Path() / "cff.pdf").string();
  {
    TTextEngine engine;
    engine.Draw = [&](TTextEngine& e) {
      TkwRunStore store;
      Font cff;
      cff.SetName(u"C059");  // CFF outlines
      store.SetFont(cff);
      store.SetRunText(u"x");
      EXPECT_NE(e.FindRunFont(store).GetFontInfo().FfiType, TkwFontType::ftTrueType);
      auto item = Item(u"Plain (words) here");
      e.RenderText(*item);
    };
    std::ofstream(file, std::ios::binary) << engine.Write();
  }
  const TWrittenPDF pdf([&] {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }());
  EXPECT_NE(pdf.GetBytes().find("/Type /Font/Subtype /Type1/Name /F0/BaseFont /Helvetica/Encoding /WinAnsiEncoding"),
            std::string::npos);
  int status = 0;
  const std::string check = RunTool("qpdf --check " + Quoted(file), status);
  EXPECT_EQ(status, 0) << check;
  const std::string text = RunTool("pdftotext " + Quoted(file) + " -", status);
  EXPECT_NE(text.find("Plain (words) here"), std::string::npos) << text;
}

// Text whose characters are not what the face draws still extracts as those characters: Symbol codes are
// read through the font's encoding before the face is replaced, and characters no installed face has are
// kept beside their missing glyphs.
TEST(PDFTextOutputTest, SymbolCodesAndCharactersWithoutAFaceExtract) {
  if (!HaveTools({"pdftotext"})) GTEST_SKIP() << "pdftotext is missing; scripts/setup.sh installs it";
  struct Case {
    const char* face;
    std::u16string line;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"Symbol", u"a\u00B7b", "\u03B1\u2022\u03B2"},
      {"Symbol", u"\u00E2\u00D2\u00E6", "\u00AE\u00AE\u239B"},  // private-use entries of the glyph list
      {"DejaVu Sans", u"\u0F56\u0F7C\u0F51", "\u0F56\u0F7C\u0F51"},  // Tibetan: no face here has it
      // Right-to-left words around a ligature no face has: only its glyph carries its text, so the line is
      // read in its order and not reversed.
      {"DejaVu Sans", u"\u0645\u0631\u062D\u0628\u0627 \uFCCB\uFEC4 \u0628\u0627\u0644\u0639\u0627\u0644\u0645",
       "\u0645\u0631\u062D\u0628\u0627 \uFCCB\uFEC4 \u0628\u0627\u0644\u0639\u0627\u0644\u0645"},
  };
  for (const Case& c : cases) {
    TTempDir dir;
    const std::string file = (dir.Path() / "chars.pdf").string();
    {
      TTextEngine engine;
      engine.Draw = [&](TTextEngine& e) {
        auto item = Item(c.line);
        Font font = item->GetFont();
        font.SetName(UTF8ToUnicode(c.face));
        item->SetFont(font);
        e.RenderText(*item);
      };
      std::ofstream(file, std::ios::binary) << engine.Write();
    }
    EXPECT_EQ(ReaderText("pdftotext " + Quoted(file) + " -"), c.expected) << c.face;
  }
}

// Words of a line, as pdftotext -bbox gives them: text and the right edge in points.
struct TWord {
  std::string Text;
  double XMax = 0;
};
std::vector<TWord> Words(const std::string& pdf) {
  int status = 0;
  const std::string html = RunTool("pdftotext -bbox " + Quoted(pdf) + " -", status);
  std::vector<TWord> words;
  const std::regex word("<word xMin=\"[0-9.]+\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">([^<]*)</word>");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it)
    words.push_back({(*it)[2].str(), std::stod((*it)[1].str())});
  return words;
}

// The pen moves by what each run draws: a line of several runs ends where the engine measures it to end, and
// its words come out of both readers in order.
TEST(PDFTextOutputTest, RunsFollowOneAnotherAlongTheLine) {
  if (!HaveTools({"pdftotext", "mutool"})) GTEST_SKIP() << "pdftotext or mutool is missing; scripts/setup.sh installs them";
  const std::vector<std::u16string> lines = {
      u"Plain Latin words only here",
      u"Latin then \u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC then Latin",
      u"Mixed \u041A\u0438\u0440\u0438\u043B\u043B\u0438\u0446\u0430 and \u4E2D\u6587 end",
  };
  for (const std::u16string& line : lines) {
    TTempDir dir;
    const std::string file = (dir.Path() / "runs.pdf").string();
    double expectedRight = 0;
    {
      TTextEngine engine;
      engine.Draw = [&](TTextEngine& e) {
        auto item = Item(line);
        e.RenderText(*item);
        expectedRight = e.PixelToPointX(100 + e.GetWideTextExtent(line, item->GetFont()).cx);
      };
      const std::string bytes = engine.Write();
      std::ofstream(file, std::ios::binary) << bytes;
    }
    const std::vector<TWord> words = Words(file);
    ASSERT_FALSE(words.empty()) << UnicodeToUTF8(line);
    std::string joined;
    for (const TWord& w : words) joined += (joined.empty() ? "" : " ") + w.Text;
    EXPECT_EQ(joined, UnicodeToUTF8(line));
    EXPECT_NEAR(words.back().XMax, expectedRight, 2.0) << UnicodeToUTF8(line);
    int status = 0;
    std::string mutool = RunTool("mutool draw -q -F txt " + Quoted(file), status);
    mutool = std::regex_replace(mutool, std::regex("warning: ICC support is not available\n"), "");
    mutool = std::regex_replace(mutool, std::regex("\\s+"), " ");
    mutool = std::regex_replace(mutool, std::regex("^ | $"), "");
    EXPECT_EQ(mutool, UnicodeToUTF8(line));
  }
}

// Addresses and drive paths in a line become link annotations over their words; launch targets are
// escaped, left out at the PDF/A levels, and every target is encrypted with its annotation.
TEST(PDFTextOutputTest, LinksFoundInTheLineBecomeAnnotations) {
  if (!HaveTools({"qpdf", "python3"})) GTEST_SKIP() << "qpdf or python3 is missing; scripts/setup.sh installs them";
  const std::u16string line = u"Mail ann@example.org, see https://example.org/x?a=1 or C:\\My (old) dir\\f.txt";
  const std::string mail = "A=/URI /URI=mailto:ann@example.org";
  const std::string web = "A=/URI /URI=https://example.org/x?a=1";
  const std::string launch = "A=/Launch /F=/C/My (old) dir/f.txt /NewWindow=True";
  struct Case {
    const char* what;
    TkwPDFSubVersion version;
    bool encrypted;
    int angle;
    std::vector<std::string> actions;
    std::u16string text;    // empty: the line above
    std::u16string before;  // the text before the first address; empty: "Mail "
  };
  const std::vector<Case> cases = {
      {"plain", TkwPDFSubVersion::sPDF_VER14, false, 0, {mail, web, launch}},
      {"encrypted", TkwPDFSubVersion::sPDF_VER14, true, 0, {mail, web, launch}},
      {"PDF/A", TkwPDFSubVersion::sPDFA_VER2B, false, 0, {mail, web}},
      {"rotated 45 degrees", TkwPDFSubVersion::sPDF_VER14, false, 45, {}},
      // Measured on the line as it is: no code page turns the Greek words into question marks.
      {"after Greek words", TkwPDFSubVersion::sPDF_VER14, false, 0, {mail},
       u"\u0393\u03C1\u03AC\u03C8\u03C4\u03B5 \u03C3\u03C4\u03BF ann@example.org", u"\u0393\u03C1\u03AC\u03C8\u03C4\u03B5 \u03C3\u03C4\u03BF "},
  };
  for (const Case& c : cases) {
    TTempDir dir;
    const std::string file = (dir.Path() / "links.pdf").string();
    double left = 0, right = 0;
    {
      TTextEngine engine;
      engine.GetPDFPreferences().SetVersion(c.version);
      if (c.encrypted) {
        engine.GetEncryption().SetEnabled(true);
        engine.GetEncryption().SetOwnerPassword("owner");
      }
      engine.Draw = [&](TTextEngine& e) {
        auto item = Item(c.text.empty() ? line : c.text, c.angle);
        e.RenderText(*item);
        const std::u16string before = c.before.empty() ? u"Mail " : c.before;
        left = e.PixelToPointX(100 + e.GetWideTextExtent(before, item->GetFont()).cx);
        right = e.PixelToPointX(100 + e.GetWideTextExtent(before + u"ann@example.org", item->GetFont()).cx);
      };
      std::ofstream(file, std::ios::binary) << engine.Write();
    }
    int status = 0;
    const std::string check = RunTool("qpdf --check " + Quoted(file), status);
    EXPECT_EQ(status, 0) << c.what << ": " << check;
    EXPECT_EQ(check.find("WARNING"), std::string::npos) << c.what << ": " << check;
    const std::string dump = RunTool("python3 " KW_ANNOT_DUMP " " + Quoted(file), status);
    ASSERT_EQ(status, 0) << dump;
    std::vector<std::string> actions;
    std::istringstream in(dump);
    std::string entry;
    bool firstRect = true;
    while (std::getline(in, entry)) {
      actions.push_back(entry.substr(entry.find("A=")));
      if (firstRect) {
        // The e-mail address's rectangle spans its own word.
        std::smatch m;
        ASSERT_TRUE(std::regex_search(entry, m, std::regex("\\[([-0-9.]+) [-0-9.]+ ([-0-9.]+) ")));
        EXPECT_NEAR(std::stod(m[1].str()), left, 1.0) << c.what;
        EXPECT_NEAR(std::stod(m[2].str()), right, 1.0) << c.what;
        firstRect = false;
      }
    }
    EXPECT_EQ(actions, c.actions) << c.what << "\n" << dump;
  }
}

// Fonts of every kind of run are embedded as subsets with a Unicode map, and the file passes the checker.
TEST(PDFTextOutputTest, FontsAreEmbeddedSubsetsWithUnicodeMaps) {
  if (!HaveTools({"pdffonts", "qpdf"})) GTEST_SKIP() << "pdffonts or qpdf is missing; scripts/setup.sh installs them";
  TTempDir dir;
  const std::string file = (dir.Path() / "fonts.pdf").string();
  {
    TTextEngine engine;
    engine.Draw = [&](TTextEngine& e) {
      int y = 100;
      for (const std::u16string line : {u"Latin", u"\u05E2\u05D1\u05E8\u05D9\u05EA", u"\u4E2D\u6587", u"Bold"}) {
        auto item = Item(line);
        item->SetY(y += 30);
        e.RenderText(*item);
      }
    };
    std::ofstream(file, std::ios::binary) << engine.Write();
  }
  int status = 0;
  const std::string fonts = RunTool("pdffonts " + Quoted(file), status);
  ASSERT_EQ(status, 0) << fonts;
  std::istringstream in(fonts);
  std::string row;
  int listed = 0;
  while (std::getline(in, row)) {
    if (row.rfind("name", 0) == 0 || row.rfind("----", 0) == 0 || row.empty()) continue;
    ++listed;
    EXPECT_TRUE(std::regex_search(row, std::regex("yes yes yes +[0-9]+ +0$"))) << row;
  }
  EXPECT_GE(listed, 2) << fonts;
  const std::string check = RunTool("qpdf --check " + Quoted(file), status);
  EXPECT_EQ(status, 0) << check;
}

const std::vector<std::u16string>& ScriptLines() {
  static const std::vector<std::u16string> lines = {
      u"Latin text with words",
      u"\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC \u03BA\u03B5\u03AF\u03BC\u03B5\u03BD\u03BF",
      u"\u0420\u0443\u0441\u0441\u043A\u0438\u0439 \u0442\u0435\u043A\u0441\u0442",
      u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD",
      u"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645",
      u"\u4E2D\u6587\u6587\u5B57",
  };
  return lines;
}

// One line of each script, as the recorder writes shaped text, one above the other.
void RecordScriptLines(const std::string& path) {
  Metafile metafile;
  {
    EmfRecorder recorder(metafile);
    Font font;
    font.SetName(u"DejaVu Sans");
    font.SetHeight(-20);
    int y = 10;
    for (const std::u16string& line : ScriptLines()) {
      recorder.TextOut(TPoint{10, y}, line, font, *Fonts::GetFace(font), CanvasBrush{clWhite, CanvasBrushStyle::Clear});
      y += 40;
    }
    recorder.Close();
  }
  metafile.SaveToFile(path);
}

// Lines of six scripts recorded as a metafile and converted: both readers give their words in the order of
// the source.
TEST(PDFTextOutputTest, RecordedLinesOfEveryScriptExtractInOrder) {
  if (!HaveTools({"pdftotext", "mutool", "pdffonts"}))
    GTEST_SKIP() << "pdftotext, mutool or pdffonts is missing; scripts/setup.sh installs them";
  const std::vector<std::u16string>& lines = ScriptLines();
  TTempDir dir;
  const std::string emf = (dir.Path() / "scripts.emf").string(), pdf = (dir.Path() / "scripts.pdf").string();
  RecordScriptLines(emf);
  int status = 0;
  const std::string said = RunTool(std::string(KW_TO_PDF_TOOL) + " " + Quoted(emf) + " " + Quoted(pdf), status);
  ASSERT_EQ(status, 0) << said;
  std::string expected;
  for (const std::u16string& line : lines) expected += (expected.empty() ? "" : " ") + UnicodeToUTF8(line);
  EXPECT_EQ(ReaderText("pdftotext " + Quoted(pdf) + " -"), expected);
  EXPECT_EQ(ReaderText("mutool draw -q -F txt " + Quoted(pdf)), expected);
  const std::string fonts = RunTool("pdffonts " + Quoted(pdf), status);
  EXPECT_FALSE(std::regex_search(fonts, std::regex(" no +[0-9]+ +0\n|  no  "))) << fonts;
}

// The labels of a corpus diagram come out of both readers.
TEST(PDFTextOutputTest, CorpusDiagramLabelsExtract) {
  if (!HaveTools({"pdftotext", "mutool"})) GTEST_SKIP() << "pdftotext or mutool is missing; scripts/setup.sh installs them";
  const std::string source = std::string(KW_CORPUS_DIR) + "/emf/vector_image.emf";
  if (!std::ifstream(source)) GTEST_SKIP() << source << " is absent: the shared corpus is not here";
  TTempDir dir;
  const std::string pdf = (dir.Path() / "diagram.pdf").string();
  int status = 0;
  const std::string said = RunTool(std::string(KW_TO_PDF_TOOL) + " " + Quoted(source) + " " + Quoted(pdf), status);
  ASSERT_EQ(status, 0) << said;
  for (const std::string& command : {"pdftotext " + Quoted(pdf) + " -", "mutool draw -q -F txt " + Quoted(pdf)}) {
    const std::string text = ReaderText(command);
    const std::regex label("Analyse");
    const std::ptrdiff_t analyse =
        std::distance(std::sregex_iterator(text.begin(), text.end(), label), std::sregex_iterator());
    EXPECT_EQ(analyse, 4) << command << ": " << text;
    for (const char* words : {"Behaviour and Pattern Activities of emails", "All Company emails",
                              "Relationship to Other emails and Documents", "Breeches of Existing Policy"})
      EXPECT_NE(text.find(words), std::string::npos) << command << ": " << words << " in " << text;
  }
}

// Pixels of two images of the same size that differ by more than 10 % once both are blurred: the renderers
// smooth glyph edges differently, a glyph out of place still shows.
long DifferingPixels(const std::string& a, const std::string& b) {
  int status = 0;
  for (const std::string& image : {a, b}) {
    RunTool("convert " + Quoted(image) + " -blur 0x2 " + Quoted(image + ".blur.png"), status);
    if (status != 0) return -1;
  }
  const std::string said = RunTool(
      "compare -metric AE -fuzz 10% " + Quoted(a + ".blur.png") + " " + Quoted(b + ".blur.png") + " null:", status);
  return status == 2 ? -1 : std::atol(said.c_str());
}

// Both readers draw a converted metafile as the engine's own raster drawing of it: text stands where the
// page drawing puts it, in the same faces.
TEST(PDFTextOutputTest, RendersMatchTheRasterDrawingOfTheMetafile) {
  if (!HaveTools({"pdftoppm", "mutool", "compare", "pdfinfo"}))
    GTEST_SKIP() << "pdftoppm, mutool, pdfinfo or compare is missing; scripts/setup.sh installs them";
  struct Case {
    std::string source;  // empty: the recorded script lines
    double limit;        // share of differing pixels
  };
  // The diagram's circles have outlines thinner than a pixel: the page drawing keeps them one pixel wide, the
  // PDF as hairlines, which the renderers draw fainter. Its limit leaves room for them.
  const std::vector<Case> cases = {{"", 0.05}, {std::string(KW_CORPUS_DIR) + "/emf/vector_image.emf", 0.06}};
  for (const Case& c : cases) {
    TTempDir dir;
    std::string source = c.source;
    if (source.empty()) {
      source = (dir.Path() / "scripts.emf").string();
      RecordScriptLines(source);
    } else if (!std::ifstream(source)) {
      ADD_FAILURE() << source << " is absent: the shared corpus is not here";
      continue;
    }
    const std::string pdf = (dir.Path() / "out.pdf").string();
    int status = 0;
    std::string said = RunTool(std::string(KW_TO_PDF_TOOL) + " " + Quoted(source) + " " + Quoted(pdf), status);
    ASSERT_EQ(status, 0) << said;
    said = RunTool("pdfinfo " + Quoted(pdf), status);
    std::smatch size;
    ASSERT_TRUE(std::regex_search(said, size, std::regex("Page size: +([0-9.]+) x ([0-9.]+) pts"))) << said;
    // Twice the page's size in points: at one pixel per point the edges of the glyphs are most of them.
    const std::string w = std::to_string(std::lround(2 * std::stod(size[1].str()))),
                      h = std::to_string(std::lround(2 * std::stod(size[2].str())));
    const std::string raster = (dir.Path() / "raster.png").string(), poppler = (dir.Path() / "poppler.png").string(),
                      mupdf = (dir.Path() / "mupdf.png").string();
    said = RunTool(std::string(KW_DOCDRAW_TOOL) + " " + Quoted(source) + " 1 " + w + " " + h + " " + Quoted(raster),
                   status);
    ASSERT_EQ(status, 0) << said;
    RunTool("pdftoppm -png -singlefile -scale-to-x " + w + " -scale-to-y " + h + " " + Quoted(pdf) + " " +
                Quoted((dir.Path() / "poppler").string()),
            status);
    ASSERT_EQ(status, 0);
    RunTool("mutool draw -q -o " + Quoted(mupdf) + " -w " + w + " -h " + h + " " + Quoted(pdf), status);
    ASSERT_EQ(status, 0);
    const double pixels = std::stod(w) * std::stod(h);
    for (const std::string& render : {poppler, mupdf}) {
      const long differing = DifferingPixels(raster, render);
      EXPECT_GE(differing, 0) << render;
      EXPECT_LE(differing, pixels * c.limit) << source << " against " << render;
      std::printf("%s against %s: %.4f of the pixels differ\n", source.c_str(), render.c_str(), differing / pixels);
    }
  }
}

// A table and a wrapped paragraph laid out by the engine come out of the file as laid out: the cells of a
// row side by side, the paragraph's words in order, every font embedded.
TEST(PDFTextOutputTest, EngineTablesAndWrappedTextKeepTheirLayout) {
  if (!HaveTools({"pdftotext", "pdffonts"})) GTEST_SKIP() << "pdftotext or pdffonts is missing; scripts/setup.sh installs them";
  const std::u16string paragraph =
      u"A paragraph long enough to be wrapped at the right margin of the page by the engine, so that its "
      u"words run over several lines and still come out of the written file in the order they were given.";
  TTempDir dir;
  const std::string file = (dir.Path() / "layout.pdf").string();
  {
    TTextEngine engine;
    engine.SetMeasurementUnit(TkwUnitType::muPixels);
    engine.GetPage().SetPaperSize(TkwPaperSize::Letter);
    engine.BeginDoc();
    const auto* columns = engine.BeginTable(20, 20, 3);
    for (const auto& column : *columns) column->SetWidth(120);
    for (int r = 0; r < 3; ++r) {
      engine.NewRow(40);
      for (int c = 0; c < 3; ++c)
        engine.TextOut(c, UTF8ToUnicode("r" + std::to_string(r) + "c" + std::to_string(c)));
    }
    engine.EndTable();
    engine.TextOut(20, 300, paragraph, true);
    engine.EndDoc();
    ASSERT_EQ(engine.GetEngineStatus(), TkwEngineStatus::esFinished);
    std::ofstream(file, std::ios::binary)
        << std::string(reinterpret_cast<const char*>(engine.Output.GetMemory()), engine.Output.GetBytes().size());
  }
  int status = 0;
  const std::string layout = RunTool("pdftotext -layout " + Quoted(file) + " -", status);
  ASSERT_EQ(status, 0) << layout;
  for (int r = 0; r < 3; ++r) {
    const std::string row = "r" + std::to_string(r) + "c0 +r" + std::to_string(r) + "c1 +r" + std::to_string(r) + "c2";
    EXPECT_TRUE(std::regex_search(layout, std::regex(row))) << row << " in\n" << layout;
  }
  std::string text = RunTool("pdftotext " + Quoted(file) + " -", status);
  text = std::regex_replace(text, std::regex("\\s+"), " ");
  EXPECT_NE(text.find(UnicodeToUTF8(paragraph)), std::string::npos) << text;
  const std::string fonts = RunTool("pdffonts " + Quoted(file), status);
  EXPECT_TRUE(std::regex_search(fonts, std::regex("yes yes yes"))) << fonts;
  EXPECT_FALSE(std::regex_search(fonts, std::regex(" no +(yes|no) +(yes|no) +[0-9]"))) << fonts;
}

}  // namespace
}  // namespace kw::writer
