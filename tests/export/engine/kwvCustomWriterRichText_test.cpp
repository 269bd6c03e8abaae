// Rich text drawn into a rectangle of the page canvas: what becomes of it once the canvas turns into items,
// as a writer's render hooks see it.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "EmfReader.h"
#include "EmfRecords.h"
#include "LoggingWriter.h"
#include "kwvCustomWriterHelper.h"
#include "kwvRichEdit.h"

namespace kw::writer {
namespace {

// Keeps each page canvas the engine turns into items, with the text, its place and weight, and the solid
// rectangle fills drawn there, as recorded.
class TCaptureWriter : public test::TLoggingWriter {
 public:
  // X and Y are the record's reference point after the world transform, and Bold is the weight of
  // the font selected when the record was played.
  struct Text {
    int Page;
    double X, Y;
    std::u16string Line;
    bool Bold;
  };
  struct Fill {
    int Page;
    double Left, Top, Right, Bottom;
    TColor Color;
  };
  std::vector<Text> Texts;
  std::vector<Fill> Fills;

  // The words of the text in the order drawn.
  std::vector<std::u16string> Words() const {
    std::vector<std::u16string> out;
    for (const Text& t : Texts) {
      std::u16string word;
      // The blank added to each line closes its last word, so a word never runs on from one record
      // into the next. The test for an empty word drops runs of blanks.
      for (char16_t c : t.Line + u" ") {
        if (c == u' ') {
          if (!word.empty()) out.push_back(word);
          word.clear();
        } else {
          word += c;
        }
      }
    }
    return out;
  }

 protected:
  // Replays the metafile as a small state machine: font and brush records fill tables keyed by
  // handle, selection and transform records set the current state, and text and fill records are
  // stored with that state. The state starts anew with each call, while Texts and Fills keep
  // growing.
  void ProcessMetafile(Metafile& metafile, double x, double y) override {
    std::map<std::uint32_t, bool> boldFonts;
    std::map<std::uint32_t, TColor> brushes;
    bool bold = false;
    TColor brush = clWhite;
    float world[6] = {1, 0, 0, 1, 0, 0};
    // The six numbers are a GDI XFORM with the shift in the last two. With {2, 0, 0, 2, 10, 20}
    // the point (5, 5) lands at (5 * 2 + 10, 5 * 2 + 20) = (20, 30).
    const auto place = [&world](double px, double py) {
      return std::pair<double, double>{px * world[0] + py * world[2] + world[4], px * world[1] + py * world[3] + world[5]};
    };
    EmfReader reader(metafile.GetBytes());
    EmfRecord record;
    while (reader.Next(record)) {
      const EmfRecordView v(record.Data);
      switch (record.Type) {
        // Offsets count from the start of the record, whose type and size take the first 8 bytes,
        // so the handle is at 8. The LOGFONTW follows at 12 and has its weight 16 bytes in, at 28.
        // From 600, semibold, a font counts as bold.
        case emr::EXTCREATEFONTINDIRECTW: boldFonts[v.U32(8)] = v.I32(28) >= 600; break;
        // Style 0 is BS_SOLID; a brush of another style is noted as white.
        case emr::CREATEBRUSHINDIRECT: brushes[v.U32(8)] = v.U32(12) == 0 ? v.U32(16) : clWhite; break;
        case emr::SETWORLDTRANSFORM:
          for (int i = 0; i < 6; ++i) world[i] = v.F32(8 + 4 * std::size_t(i));
          break;
        case emr::MODIFYWORLDTRANSFORM:
          // The mode follows the 24-byte matrix, hence offset 32. Mode 1 is MWT_IDENTITY, which
          // resets the transform whatever the record's matrix says.
          if (v.U32(32) == 1) {
            const float identity[6] = {1, 0, 0, 1, 0, 0};
            std::copy(identity, identity + 6, world);
          }
          break;
        case emr::SELECTOBJECT:
          // A handle does not tell what kind of object it names, so both tables are asked. Without
          // count() an unknown handle, such as a stock object, would add an entry and replace the
          // state with that entry's default.
          if (boldFonts.count(v.U32(8))) bold = boldFonts[v.U32(8)];
          if (brushes.count(v.U32(8))) brush = brushes[v.U32(8)];
          break;
        case emr::EXTTEXTOUTW: {
          std::u16string text;
          // The character count is at 44 and the string's offset, measured from the start of the
          // record, at 48. Each UTF-16 unit takes two bytes.
          for (std::uint32_t i = 0; i < v.U32(44); ++i) text += char16_t(v.U16(v.U32(48) + 2 * i));
          const auto [px, py] = place(v.I32(36), v.I32(40));
          Texts.push_back({GetCurrentPage(), px, py, text, bold});
          break;
        }
        case emr::FILLRGN:
        case emr::RECTANGLE: {
          // Both record types have a rectangle at offset 8: the region's bounds in one, the box
          // itself in the other.
          const TRect r = v.Rect(8);
          const auto [left, top] = place(r.Left, r.Top);
          const auto [right, bottom] = place(r.Right, r.Bottom);
          Fills.push_back({GetCurrentPage(), left, top, right, bottom, brush});
          break;
        }
        default: break;
      }
    }
  }
};

// \fs counts half points, so \fs24 is 12 points, or 16 pixels at 96 dpi. The body has to bring its
// own \par.
std::string Rtf(const std::string& body) {
  return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 " + body + "}";
}

std::string ManyWords(int count) {
  std::string out;
  for (int i = 1; i <= count; ++i) out += "word" + std::to_string(i) + " ";
  return out;
}

// Both ends are included, and the spelling must match ManyWords: WordList(1, 400) is what
// ManyWords(400) yields once split at the blanks.
std::vector<std::u16string> WordList(int first, int last) {
  std::vector<std::u16string> out;
  for (int i = first; i <= last; ++i) {
    const std::string w = "word" + std::to_string(i);
    out.emplace_back(w.begin(), w.end());
  }
  return out;
}

class TkwRichTextTest : public ::testing::Test {
 protected:
  // At 96 dpi, with pixels as the unit and no margins, the rectangles given to the engine can be
  // compared directly with recorded positions. Custom has to be chosen before the width and
  // height, because a named size ignores them.
  void SetUp() override {
    SetEngineScreenResolution(96);
    Engine.SetMeasurementUnit(TkwUnitType::muPixels);
    TkwPageSettings& page = Engine.GetPage();
    page.SetPaperSize(TkwPaperSize::Custom);
    page.SetWidth(600);
    page.SetHeight(500);
    for (auto set : {&TkwPageSettings::SetLeftMargin, &TkwPageSettings::SetTopMargin,
                     &TkwPageSettings::SetRightMargin, &TkwPageSettings::SetBottomMargin,
                     &TkwPageSettings::SetHeaderHeight, &TkwPageSettings::SetFooterHeight}) {
      (page.*set)(0);
    }
  }

  // The defaults draw the whole text, since an end of -1 means up to the last character. Drawing
  // leaves the background colour set on the edit, which the last line checks.
  void Draw(const std::string& rtf, TkwRect rect, int startPos = 0, int endPos = -1, TColor background = clWhite) {
    TRichEdit edit;
    edit.SetRTF(rtf);
    Engine.DrawRichText(edit, rect.Left, rect.Top, rect.Right, rect.Bottom, startPos, endPos, background);
    EXPECT_EQ(edit.GetColor(), background);
  }

  // Only the reference point of each text is checked, not how far its letters reach. The right and
  // bottom edges count as outside.
  void ExpectInside(const TkwRect& rect) {
    for (const auto& t : Engine.Texts) {
      SCOPED_TRACE(std::string(t.Line.begin(), t.Line.end()));
      EXPECT_GE(t.X, rect.Left);
      EXPECT_LT(t.X, rect.Right);
      EXPECT_GE(t.Y, rect.Top);
      EXPECT_LT(t.Y, rect.Bottom);
    }
  }

  TCaptureWriter Engine;
};

TEST_F(TkwRichTextTest, WordsAreDrawnInOrderInsideTheRectangle) {
  const TkwRect rect{100, 80, 400, 300};
  Engine.BeginDoc();
  Draw(Rtf("Hello \\b bold\\b0  world\\par Second paragraph\\par"), rect);
  EXPECT_EQ(Engine.GetPageCount(), 1);
  Engine.EndDoc();
  EXPECT_EQ(Engine.Words(), (std::vector<std::u16string>{u"Hello", u"bold", u"world", u"Second", u"paragraph"}));
  ExpectInside(rect);
  bool sawBold = false;
  for (const auto& t : Engine.Texts) {
    // A record has one weight, so the checks for "bold" and "Hello" can both pass only if the two
    // words were drawn in separate records.
    if (t.Line.find(u"bold") != std::u16string::npos) sawBold = t.Bold;
    if (t.Line.find(u"Hello") != std::u16string::npos) {
      EXPECT_FALSE(t.Bold);
    }
  }
  EXPECT_TRUE(sawBold);
  // The text starts at the rectangle's corner (no margins) and the second paragraph lies below the first.
  ASSERT_GE(Engine.Texts.size(), 2u);
  EXPECT_NEAR(Engine.Texts.front().X, rect.Left, 2);
  // The wider tolerance leaves room for a reference point on the baseline of the 16-pixel font
  // instead of at the top of the line.
  EXPECT_NEAR(Engine.Texts.front().Y, rect.Top, 20);
  EXPECT_GT(Engine.Texts.back().Y, Engine.Texts.front().Y);
  // Draw used its default white background, for which no rectangle is painted.
  EXPECT_TRUE(Engine.Fills.empty());
}

TEST_F(TkwRichTextTest, LongTextContinuesOnNewPages) {
  const TkwRect rect{50, 50, 300, 200};
  Engine.BeginDoc();
  Draw(Rtf(ManyWords(400) + "\\par"), rect, 0, -1, clRed);
  EXPECT_GT(Engine.GetPageCount(), 2);
  const int pages = Engine.GetPageCount();
  Engine.EndDoc();
  // Equality with the full list shows that no word is lost, repeated or moved at a page break.
  EXPECT_EQ(Engine.Words(), WordList(1, 400));
  ExpectInside(rect);
  // Every page has text and, behind it, the background over the rectangle.
  std::vector<int> texts(std::size_t(pages) + 1), fills(std::size_t(pages) + 1);
  // Pages count from 1, so the vectors have pages + 1 slots and slot 0 stays unused.
  for (const auto& t : Engine.Texts) ++texts[std::size_t(t.Page)];
  for (const auto& f : Engine.Fills) {
    ++fills[std::size_t(f.Page)];
    EXPECT_EQ(f.Color, clRed);
    EXPECT_NEAR(f.Left, rect.Left, 1);
    EXPECT_NEAR(f.Top, rect.Top, 1);
    EXPECT_NEAR(f.Right, rect.Right, 1);
    EXPECT_NEAR(f.Bottom, rect.Bottom, 1);
  }
  // Each page starts again at the rectangle's top.
  std::vector<double> firstY(std::size_t(pages) + 1, -1);
  for (const auto& t : Engine.Texts) {
    // -1 marks a page without text so far; real positions start at the rectangle's top, 50, and
    // cannot be mistaken for it.
    if (firstY[std::size_t(t.Page)] < 0) firstY[std::size_t(t.Page)] = t.Y;
  }
  for (int page = 1; page <= pages; ++page) {
    EXPECT_NEAR(firstY[std::size_t(page)], firstY[1], 1) << page;
    EXPECT_GT(texts[std::size_t(page)], 0) << page;
    EXPECT_EQ(fills[std::size_t(page)], 1) << page;
  }
}

TEST_F(TkwRichTextTest, RangeKeepsOnlyItsCharacters) {
  // "alpha beta\par gamma delta\par": the paragraph end counts as one character.
  const std::string rtf = Rtf("alpha beta\\par gamma delta\\par");
  // "alpha beta" takes positions 0 to 9, the paragraph end 10, and "gamma" starts at 11; the blank
  // after \par only ends the control word. The end is exclusive, so 8..13 gives "ta" (8, 9), the
  // paragraph end and "ga" (11, 12). A negative start acts as 0, and an end past the text stops at
  // its last character.
  const struct {
    int start, end;
    std::vector<std::u16string> words;
  } cases[] = {
      {0, -1, {u"alpha", u"beta", u"gamma", u"delta"}},
      {6, 10, {u"beta"}},
      {6, 17, {u"beta", u"gamma"}},
      {8, 13, {u"ta", u"ga"}},
      {11, 1000, {u"gamma", u"delta"}},
      {-5, 5, {u"alpha"}},
      {30, -1, {}},
      {4, 4, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end));
    // The engine serves all the cases and nothing else empties its Texts, so words of the previous
    // case would be counted again.
    Engine.Texts.clear();
    Engine.BeginDoc();
    Draw(rtf, TkwRect{10, 10, 500, 400}, c.start, c.end);
    EXPECT_EQ(Engine.GetPageCount(), 1);
    Engine.EndDoc();
    EXPECT_EQ(Engine.Words(), c.words);
  }
}

TEST_F(TkwRichTextTest, DegenerateInputEnds) {
  // What matters here is that drawing comes to an end, so each case limits its pages. A textShown
  // of true makes no demand, while false requires that no text appears. The broken bytes need an
  // explicit length because they start with a NUL, which would end a C string at once.
  const struct {
    const char* name;
    std::string rtf;
    TkwRect rect;
    int maxPages;
    bool textShown;
  } cases[] = {
      {"an empty rectangle", Rtf("text\\par"), TkwRect{100, 100, 100, 300}, 1, false},
      {"a rectangle turned inside out", Rtf("text\\par"), TkwRect{300, 300, 100, 100}, 1, false},
      {"an empty document", "", TkwRect{10, 10, 200, 200}, 1, false},
      {"bytes that are not rich text", std::string("\x00\xff{\\rtf1{{{{\\bin999999 x", 25), TkwRect{10, 10, 200, 200}, 1, true},
      {"a rectangle smaller than a letter", Rtf("Wide words here\\par"), TkwRect{10, 10, 12, 12}, 64, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Engine.Texts.clear();
    Engine.BeginDoc();
    Draw(c.rtf, c.rect, 0, -1, clLime);
    EXPECT_GE(Engine.GetPageCount(), 1);
    EXPECT_LE(Engine.GetPageCount(), c.maxPages);
    Engine.EndDoc();
    if (!c.textShown) {
      EXPECT_TRUE(Engine.Texts.empty());
    }
  }
}

TEST_F(TkwRichTextTest, FromAFileOrAStream) {
  const std::string rtf = Rtf("From \\i file\\i0\\par");
  // The process id keeps test processes that run at the same time out of each other's directory.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kw_richtext_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "text.rtf").string();
  // The unnamed stream is destroyed at the end of this statement, so the file is written and
  // closed before the engine opens it.
  std::ofstream(path, std::ios::binary) << rtf;

  Engine.BeginDoc();
  Engine.ExportRichText(path, 10, 10, 300, 100, 0, -1, clWhite);
  // A missing file raises no exception and adds no words: the list below has only those of the
  // file and the stream.
  Engine.ExportRichText((dir / "missing.rtf").string(), 10, 10, 300, 100, 0, -1, clWhite);
  MemoryStream stream(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(rtf.data()), rtf.size()));
  stream.Seek(0, SeekOrigin::End);  // the stream is read from its start
  Engine.ExportRichText(stream, 10, 110, 300, 200, 0, -1, clWhite);
  Engine.EndDoc();
  std::filesystem::remove_all(dir);
  EXPECT_EQ(Engine.Words(), (std::vector<std::u16string>{u"From", u"file", u"From", u"file"}));
}

TEST_F(TkwRichTextTest, WithoutADocumentNothingIsDrawn) {
  TRichEdit edit;
  edit.SetRTF(Rtf("text\\par"));
  // There was no BeginDoc, so the call creates no page and leaves the edit's colour alone, unlike
  // a call inside a document, where the edit takes the background.
  Engine.DrawRichText(edit, 0, 0, 100, 100, 0, -1, clRed);
  EXPECT_EQ(Engine.GetPageCount(), 0);
  EXPECT_EQ(edit.GetColor(), clWhite);
}

}  // namespace
}  // namespace kw::writer
