/*
 * Encodes paragraphs, tables and cells to RTF and compares the text word for word, as its meaning
 * depends on the order of the words and on balanced braces. The tests build elements on a shared
 * header, whose tables supply the numbers of colours, lists and styles, and then call Encode. A
 * page paragraph closes its own group, whereas a table paragraph leaves one open for TkwRTFCell to
 * close, so the cell tests check both sides of that agreement.
 */
#include "kwRTFParagraph.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "RTFGroupBalance.h"
#include "kwRTFHeader.h"
#include "kwRTFTable.h"

namespace kw::rtf {
namespace {

using Dest = TkwRTFParagraphDestination;

// What a paragraph with untouched settings writes after \pard. The minus of exact line spacing is
// written even for 0, hence \sl-0.
constexpr std::string_view kDefaultProperties = "\\ql\\fi0\\li0\\ri0\\sa0\\sb0\\sl-0\\slmult0";
// The words of a run without styles. Each style is switched off by name, so a run does not depend
// on what the one before it left on; the closing space ends the last control word and is not text.
constexpr std::string_view kPlainRun = "\\f0\\cf1\\fs24\\b0\\i0\\strike0\\ulnone \\expndtw0 ";

// Builds a paragraph of one run with no style entry (-1). The arguments 0, 1 and 24 return as \f0,
// \cf1 and \fs24, the last in half-points, so kPlainRun matches the output when style is empty.
std::unique_ptr<TkwRTFParagraph> MakeParagraph(TkwRTFHeader& header, TkwRTFParagraphDestinations dest,
                                               std::u16string text, FontStyles style = {}) {
  auto paragraph = std::make_unique<TkwRTFParagraph>(header, -1, dest);
  paragraph->GetParagraph().InsertTextItem(text, 0, 1, style, 24, 0, 0, 0, TkwTextRise::trNormal);
  return paragraph;
}

// A picture whose image cannot be encoded.
class TFailingPicture : public TkwRTFElement {
 public:
  TkwRTFElementType GetElementType() const override { return TkwRTFElementType::etPicture; }
  AnsiString Encode() override { throw std::runtime_error("no image"); }
};

class TPicture : public TkwRTFElement {
 public:
  TkwRTFElementType GetElementType() const override { return TkwRTFElementType::etPicture; }
  AnsiString Encode() override { return "{\\pict}"; }
};

TEST(TkwRTFParagraph, DefaultAndTableParagraphs) {
  TkwRTFHeader header;
  // The page form opens its group before \pard, so properties and run words both end with it. The
  // table form below opens the group after the paragraph properties and encloses only the run.
  EXPECT_EQ(MakeParagraph(header, {Dest::pdPage}, u"a")->Encode(),
            "\r\n{\\pard" + std::string(kDefaultProperties) + std::string(kPlainRun) + "a\\par}\r\n");
  // Left open for the cell to close.
  EXPECT_EQ(MakeParagraph(header, {Dest::pdTable}, u"a")->Encode(),
            "\r\n\\pard\\intbl" + std::string(kDefaultProperties) + "{" + std::string(kPlainRun) + "a\r\n");
  EXPECT_EQ(MakeParagraph(header, {Dest::pdPage}, u"a")->GetElementType(), TkwRTFElementType::etParagraph);
}

TEST(TkwRTFParagraph, RunsStateEveryStyle) {
  struct Case {
    const char* Name;
    FontStyles First;
    TkwTextRise Rise;
    // 0 writes no tab, a positive value names a stop and writes \tab, and a negative one writes
    // \tab alone.
    double TabPos;
    std::string Expected;  // the first run's words and text, then the plain run's
  };
  const std::string plain = std::string(kPlainRun) + "p\\par}";
  const Case cases[] = {
      {"bold", {FontStyle::Bold}, TkwTextRise::trNormal, 0,
       "\\f0\\cf1\\fs24 \\b\\i0\\strike0\\ulnone \\expndtw0 r" + plain},
      {"underline ends with its run", {FontStyle::Underline}, TkwTextRise::trNormal, 0,
       "\\f0\\cf1\\fs24\\b0\\i0\\strike0 \\ul \\expndtw0 r" + plain},
      {"all four", {FontStyle::Bold, FontStyle::Italic, FontStyle::Underline, FontStyle::StrikeOut},
       TkwTextRise::trNormal, 0, "\\f0\\cf1\\fs24 \\b \\i \\strike \\ul \\expndtw0 r" + plain},
      {"superscript", {}, TkwTextRise::trSuperscript, 0,
       std::string(kPlainRun) + "\\super r\\super0\\nosupersub" + plain},
      {"subscript", {}, TkwTextRise::trSubscript, 0, std::string(kPlainRun) + "\\sub r\\sub0\\nosupersub" + plain},
      // The stop a run names is written with the paragraph, before its text; the run writes only the tab.
      {"tab stop", {}, TkwTextRise::trNormal, 720, "\\tx720" + std::string(kPlainRun) + "\\tab r" + plain},
      {"tab stop rounded", {}, TkwTextRise::trNormal, 719.5, "\\tx720" + std::string(kPlainRun) + "\\tab r" + plain},
      {"tab to the next stop", {}, TkwTextRise::trNormal, -1, std::string(kPlainRun) + "\\tab r" + plain},
  };
  for (const Case& c : cases) {
    TkwRTFHeader header;
    TkwRTFParagraph paragraph(header, -1, {Dest::pdPage});
    paragraph.GetParagraph().InsertTextItem(u"r", 0, 1, c.First, 24, 0, 0, c.TabPos, c.Rise);
    paragraph.GetParagraph().InsertTextItem(u"p", 0, 1, {}, 24, 0, 0, 0, TkwTextRise::trNormal);
    EXPECT_EQ(paragraph.Encode(), "\r\n{\\pard" + std::string(kDefaultProperties) + c.Expected + "\r\n") << c.Name;
  }
}

TEST(TkwRTFParagraph, LineSpacingAlignmentAndBorders) {
  struct Case {
    const char* Name;
    TkwLineSpacing Rule;
    double Spacing;
    TkwHAlignment Alignment;
    std::string Properties;
  };
  // The sign of \sl carries the rule: 300 is written as -300 for exact and as 300 for at least. A
  // multiple has \slmult1 instead, and its own sign is dropped, so -360 gives 360.
  const Case cases[] = {
      {"exact", TkwLineSpacing::lsExact, 300, TkwHAlignment::haRight, "\\qr\\fi0\\li0\\ri0\\sa0\\sb0\\sl-300\\slmult0"},
      {"at least", TkwLineSpacing::lsAtLeast, 300, TkwHAlignment::haCenter,
       "\\qc\\fi0\\li0\\ri0\\sa0\\sb0\\sl300\\slmult0"},
      {"multiple", TkwLineSpacing::lsMultiple, 240, TkwHAlignment::haJustify,
       "\\qj\\fi0\\li0\\ri0\\sa0\\sb0\\sl240\\slmult1"},
      {"negative multiple", TkwLineSpacing::lsMultiple, -360, TkwHAlignment::haGeneral,
       "\\ql\\fi0\\li0\\ri0\\sa0\\sb0\\sl360\\slmult1"},
  };
  for (const Case& c : cases) {
    TkwRTFHeader header;
    auto paragraph = MakeParagraph(header, {Dest::pdPage}, u"x");
    paragraph->GetParagraph().GetSettings().SetLineSpacingOption(c.Rule);
    paragraph->GetParagraph().GetSettings().SetLineSpacing(c.Spacing);
    paragraph->GetParagraph().GetSettings().SetAlignment(c.Alignment);
    EXPECT_TRUE(paragraph->Encode().starts_with("\r\n{\\pard" + c.Properties)) << c.Name;
  }
  TkwRTFHeader header;
  auto paragraph = MakeParagraph(header, {Dest::pdPage}, u"x");
  TkwTextFormatting& settings = paragraph->GetParagraph().GetSettings();
  // Without line spacing neither \sl nor \slmult is written, so the borders follow \sb0 directly.
  settings.SetUseLineSpacing(false);
  settings.SetFirstLineIndent(-360.4);
  settings.SetLeftIndent(720);
  // A half goes to the even neighbour: 120.5 becomes 120 here, as 719.5 becomes 720 for a tab
  // stop.
  settings.SetAfterSpace(120.5);
  settings.GetBorder().SetDrawLeft(true);
  settings.GetBorder().SetDrawTop(true);
  settings.GetBorder().SetSpaceFromText(2);
  settings.GetBorder().SetWidth(10);
  settings.GetBorder().SetColor(clRed);
  settings.GetBorder().SetStyle(TkwPenStyle::psDash);
  // Each side drawn carries the line's style, width and colour, then its distance from the text.
  const std::string encoded = paragraph->Encode();
  // Asks after encoding for the number that encoding gave to red. This agrees with the text only
  // if a colour already in the table gets its old number back instead of a second entry.
  const std::string red = std::to_string(header.AddColorInfoToColorTable(clRed));
  // Top comes before left although left was switched on first; the bottom and right sides, not
  // switched on, write nothing.
  EXPECT_TRUE(encoded.starts_with("\r\n{\\pard\\ql\\fi-360\\li720\\ri0\\sa120\\sb0\\brdrt\\brdrdash\\brdrw10\\brdrcf" +
                                  red + "\\brsp2\\brdrl\\brdrdash\\brdrw10\\brdrcf" + red + "\\brsp2\\f0\\cf1\\fs24\\b0"))
      << encoded;
}

// A paragraph's tab stops are written once, before its text, in order of position, each with its kind and
// leader; a run's stop at a position the paragraph already has adds nothing, cleared stops are left out.
TEST(TkwRTFParagraph, TabStopsWithKindAndLeader) {
  TkwRTFHeader header;
  TkwRTFParagraph paragraph(header, -1, {Dest::pdPage});
  TkwTextFormatting& settings = paragraph.GetParagraph().GetSettings();
  settings.AddTabStop({9000, TkwTabStopValue::tsvEnd, TkwTabStopChar::tscDot});
  settings.AddTabStop({3000, TkwTabStopValue::tsvCenter, TkwTabStopChar::tscHyphen});
  settings.AddTabStop({4000, TkwTabStopValue::tsvDecimal, TkwTabStopChar::tscUnderscore});
  settings.AddTabStop({5000, TkwTabStopValue::tsvClear, TkwTabStopChar::tscNone});
  settings.AddTabStop({6000, TkwTabStopValue::tsvBar, TkwTabStopChar::tscNone});
  settings.AddTabStop({7000, TkwTabStopValue::tsvStart, TkwTabStopChar::tscMiddleDot});
  // A stop at position 0 is left out of the output, like the cleared one at 5000.
  settings.AddTabStop({0, TkwTabStopValue::tsvEnd, TkwTabStopChar::tscDot});
  paragraph.GetParagraph().InsertTextItem(u"entry", 0, 1, {}, 24, 0, 0, 0, TkwTextRise::trNormal);
  // 9000 is already a right-aligned stop with dots, so this run writes just \tab. The 1000 of the
  // next run is new and goes to the front of the list as a plain \tx1000.
  paragraph.GetParagraph().InsertTextItem(u"12", 0, 1, {}, 24, 0, 0, 9000, TkwTextRise::trNormal);
  paragraph.GetParagraph().InsertTextItem(u"x", 0, 1, {}, 24, 0, 0, 1000, TkwTextRise::trNormal);
  const std::string encoded = paragraph.Encode();
  // Kind and leader stand before the position they belong to, as in \tqr\tldot\tx9000. A start
  // stop has no kind word, and a bar stop is \tb6000 with no \tx.
  EXPECT_EQ(encoded, "\r\n{\\pard" + std::string(kDefaultProperties) +
                         "\\tx1000\\tqc\\tlhyph\\tx3000\\tqdec\\tlul\\tx4000\\tb6000\\tlmdot\\tx7000\\tqr\\tldot\\tx9000" +
                         std::string(kPlainRun) + "entry" + std::string(kPlainRun) + "\\tab 12" + std::string(kPlainRun) +
                         "\\tab x\\par}\r\n");
  // The settings' copy carries the stops.
  TkwTextFormatting copy;
  copy.Assign(settings);
  EXPECT_EQ(copy.GetTabStops().size(), settings.GetTabStops().size());
}

// A run with complex-script words states them all before its Latin words.
TEST(TkwRTFParagraph, ComplexScriptWords) {
  TkwRTFHeader header;
  TkwRTFParagraph paragraph(header, -1, {Dest::pdPage});
  paragraph.GetParagraph().InsertTextItem(u"r", 0, 1, {}, 24, 0, 0, 0, TkwTextRise::trNormal,
                                          TkwComplexScript{true, 2, 32, true, false});
  paragraph.GetParagraph().InsertTextItem(u"s", 0, 1, {}, 24, 0, 0, 0, TkwTextRise::trNormal,
                                          TkwComplexScript{false, 0, 20, false, true});
  // Font, size, bold and italic are stated even when 0 or off, as in \af0 and \ab0; the first flag
  // adds just \rtlch. \ltrch then ends the complex-script words, so the Latin ones after it apply
  // to left-to-right text.
  EXPECT_EQ(paragraph.Encode(), "\r\n{\\pard" + std::string(kDefaultProperties) + "\\rtlch\\af2\\afs32\\ab\\ai0 \\ltrch" +
                                    std::string(kPlainRun) + "r\\af0\\afs20\\ab0\\ai \\ltrch" + std::string(kPlainRun) +
                                    "s\\par}\r\n");
}

// A right-to-left paragraph is marked so; its start side is the page's right: set to its start it is set right,
// and its start indent is the right one (\lin and \rin, start and end, after \li and \ri, the page's sides).
// In a table cell too.
TEST(TkwRTFParagraph, RightToLeftParagraphs) {
  struct Case {
    const char* Name;
    TkwHAlignment Alignment;
    TkwRTFParagraphDestinations Dest;
    std::string Head;
  };
  // The left indent of 720 is the start side, so it is written as \ri720 and again as \lin720; the
  // right indent of 300 becomes \li300 and \rin300. The first-line indent is not swapped.
  const std::string indents = "\\fi240\\li300\\ri720\\lin720\\rin300\\sa0\\sb0";
  const Case cases[] = {
      {"start", TkwHAlignment::haLeft, {Dest::pdPage}, "\r\n{\\pard\\rtlpar\\qr" + indents},
      {"end", TkwHAlignment::haRight, {Dest::pdPage}, "\r\n{\\pard\\rtlpar\\ql" + indents},
      {"centred", TkwHAlignment::haCenter, {Dest::pdPage}, "\r\n{\\pard\\rtlpar\\qc" + indents},
      {"justified", TkwHAlignment::haJustify, {Dest::pdPage}, "\r\n{\\pard\\rtlpar\\qj" + indents},
      {"in a cell", TkwHAlignment::haLeft, {Dest::pdTable}, "\r\n\\pard\\intbl\\rtlpar\\qr" + indents},
  };
  for (const Case& c : cases) {
    TkwRTFHeader header;
    auto paragraph = MakeParagraph(header, c.Dest, u"\u05e9\u05dc\u05d5\u05dd");
    TkwTextFormatting& settings = paragraph->GetParagraph().GetSettings();
    settings.SetRightToLeft(true);
    settings.SetAlignment(c.Alignment);
    settings.SetLeftIndent(720);
    settings.SetRightIndent(300);
    settings.SetFirstLineIndent(240);
    EXPECT_TRUE(paragraph->Encode().starts_with(c.Head)) << c.Name << "\n" << paragraph->Encode();
  }
  // Left to right: no direction word, the page's sides only.
  TkwRTFHeader header;
  auto paragraph = MakeParagraph(header, {Dest::pdPage}, u"x");
  paragraph->GetParagraph().GetSettings().SetLeftIndent(720);
  const std::string ltr = paragraph->Encode();
  EXPECT_TRUE(ltr.starts_with("\r\n{\\pard\\ql\\fi0\\li720\\ri0\\sa0")) << ltr;
  EXPECT_EQ(ltr.find("tlpar"), std::string::npos);
  EXPECT_EQ(ltr.find("\\lin"), std::string::npos);
}

TEST(TkwRTFParagraph, ListsAndStyles) {
  TkwRTFHeader header;
  // This single list has index 0 and is written as \ls1, as the words count from one; index 1 is
  // already past the end.
  header.AddListToListTable(0, TkwHAlignment::haLeft, TkwListSpace::lsTab, 1);
  Font font;
  font.SetSize(12);
  font.SetStyle({FontStyle::Italic});
  header.AddStyleToStyleTable(font, clRed, "Quote");
  struct Case {
    int ListIndex;
    int StyleIndex;
    std::string Head;
  };
  const Case cases[] = {
      {0, -1, "\r\n{\\pard\\ls1\\ql"},
      {1, -1, "\r\n{\\pard\\ql"},   // out of range: no list word
      {-1, -1, "\r\n{\\pard\\ql"},
      {0, 0, "\r\n{\\pard\\ls1\\ql"},
  };
  for (const Case& c : cases) {
    auto paragraph = std::make_unique<TkwRTFParagraph>(header, c.StyleIndex,
                                                       TkwRTFParagraphDestinations{Dest::pdPage, Dest::pdList});
    paragraph->SetListIndex(c.ListIndex);
    paragraph->GetParagraph().InsertTextItem(u"x", 0, 1, {}, 24, 0, 0, 0, TkwTextRise::trNormal);
    EXPECT_TRUE(paragraph->Encode().starts_with(c.Head)) << c.Head;
  }
  TkwRTFParagraph styled(header, 0, {Dest::pdPage});
  styled.GetParagraph().InsertTextItem(u"x", 3, 4, {FontStyle::Bold}, 99, 0, 0, 0, TkwTextRise::trNormal);
  // The style wins over the run: font 3, colour 4, size 99 and bold give way to the style's red
  // italic at 12 points, \fs24. Style index 0 is written as \s11.
  EXPECT_NE(styled.Encode().find(" \\s11\\f0\\cf1\\fs24\\b0 \\i\\strike0\\ulnone \\expndtw0 x\\par}"),
            std::string::npos);
  TkwRTFParagraph unknownStyle(header, 5, {Dest::pdPage});
  unknownStyle.GetParagraph().InsertTextItem(u"x", 3, 4, {}, 99, 0, 0, 0, TkwTextRise::trNormal);
  // With an index the style table lacks, neither a style word nor the run's own font, colour and
  // size are written; \expndtw0 follows the paragraph properties directly.
  EXPECT_NE(unknownStyle.Encode().find("\\slmult0 \\expndtw0 x"), std::string::npos);
}

TEST(TkwRTFParagraph, AFailingPictureLeavesTheTextWhole) {
  TkwRTFHeader header;
  auto paragraph = MakeParagraph(header, {Dest::pdPage}, u"before ");
  // The failing picture stands before a good one, so the result shows that encoding goes on to the
  // next element after the failure.
  paragraph->GetParagraph().InsertElement(std::make_unique<TFailingPicture>());
  paragraph->GetParagraph().InsertElement(std::make_unique<TPicture>());
  paragraph->GetParagraph().InsertTextItem(u"after", 0, 1, {}, 24, 0, 0, 0, TkwTextRise::trNormal);
  EXPECT_EQ(paragraph->Encode(), "\r\n{\\pard" + std::string(kDefaultProperties) + std::string(kPlainRun) +
                                     "before {\\pict}" + std::string(kPlainRun) + "after\\par}\r\n");
  paragraph->GetParagraph().InsertBookmarkText(u"t", 0, 1, {}, 24, 0, 0, 0, u"mark");
  // The count is 1 although two runs were inserted above: GetTextItems holds the bookmark text but
  // not those runs.
  EXPECT_EQ(paragraph->GetParagraph().GetTextItems().size(), 1u);
  EXPECT_EQ(paragraph->Encode().find("mark"), std::string::npos);
}

TEST(TkwRTFTableItem, OneCellTable) {
  TkwRTFHeader header;
  header.AddColorInfoToColorTable(clRed);
  TkwRTFTableItem table(header);
  table.SetRTFFactor(15);
  // InsertRow gives 1 for the first row, while InsertCell addresses that row as 0.
  EXPECT_EQ(table.InsertRow(-1, 0), 1);
  TkwRTFCell* cell = table.InsertCell(0, 100, 0);
  // The right edge times the factor gives \cellx: 100 x 15 = 1500 twips.
  cell->SetRight(100);
  cell->SetRTFFactor(15);
  cell->InsertElement(MakeParagraph(header, {Dest::pdTable}, u"a"));
  const std::string paragraph = MakeParagraph(header, {Dest::pdTable}, u"a")->Encode();
  // A cell without fill or borders writes neither.
  EXPECT_EQ(table.Encode(), "\r\n{\\pard\\trowd\\trql\\trleft0\r\n\\clvertalt\\ql"
                            "\\cellx1500\r\n\r\n" +
                                paragraph + "}\\cell\r\n\\pard\\intbl \\row \\pard}\r\n");
}

TEST(TkwRTFTableItem, RowsCellsAndWords) {
  TkwRTFHeader header;
  TkwRTFTableItem empty(header);
  // A table without rows still writes a balanced group, but a cell needs its row first, so
  // inserting one into row 0 throws.
  EXPECT_EQ(empty.Encode(), "\r\n{\\pard}\r\n");
  EXPECT_THROW(empty.InsertCell(0, 10, 0), EArgumentOutOfRangeException);

  struct Case {
    double Height;
    // A hatched cell has the brush colour in \clcfpat and a separate background in \clcbpat; a
    // solid one names the brush colour in both. Colours are numbered as they are first used, so
    // red is 1 and blue, met later, is 3.
    TkwRTFBrush Brush;
    TkwVAlignment VAlignment;
    TkwHAlignment Alignment;
    std::string Words;
  };
  // A height of -1 leaves out \trrh. The others are written with a minus, which RTF reads as an
  // exact height, whatever their own sign: 20 x 15 gives -300, and -20.1 x 15, about 301.5 in
  // size, gives -302. Justified cells get no alignment word.
  const Case cases[] = {
      {-1, {clWhite, TkwBrushStyle::bsClear}, TkwVAlignment::vaTop, TkwHAlignment::haLeft,
       "\\trleft30\r\n\\clvertalt\\ql\\cellx1500"},  // clear: no fill
      {20, {clRed, TkwBrushStyle::bsSolid}, TkwVAlignment::vaCenter, TkwHAlignment::haRight,
       "\\trrh-300\\trleft30\r\n\\clshdng0\\clcfpat1\\clcbpat1\\clvertalc\\qr\\cellx1500"},  // solid: background
      {-20.1, {clRed, TkwBrushStyle::bsDiagCross}, TkwVAlignment::vaBottom, TkwHAlignment::haJustify,
       "\\trrh-302\\trleft30\r\n\\clbgdcross\\clcfpat1\\clcbpat2\\clvertalb\\cellx1500"},
      {0, {clBlue, TkwBrushStyle::bsHorizontal}, TkwVAlignment::vaTop, TkwHAlignment::haCenter,
       "\\trrh-0\\trleft30\r\n\\clbghoriz\\clcfpat3\\clcbpat2\\clvertalt\\qc\\cellx1500"},
  };
  TkwRTFTableItem table(header);
  // X moves the row's start, 2 x 15 = 30 in \trleft30, but not the cell edges, which stay at
  // \cellx1500.
  table.SetX(2);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    table.InsertRow(c.Height, 0);
    TkwRTFCell* cell = table.InsertCell(static_cast<int>(i), 100, 0);
    cell->SetRight(100);
    cell->SetBrush(c.Brush);
    cell->SetVAlignment(c.VAlignment);
    cell->SetAlignment(c.Alignment);
  }
  const std::string encoded = table.Encode();
  for (const Case& c : cases) EXPECT_NE(encoded.find("\\trowd\\trql" + c.Words + "\r\n"), std::string::npos) << c.Words;
  EXPECT_EQ(table.GetRowCount(), 4);
}

// Each side of a cell with a line writes its style, width (at most 75 twips) and colour; sides without one
// write nothing.
TEST(TkwRTFTableItem, CellBorders) {
  TkwRTFHeader header;
  TkwRTFTableItem table(header);
  table.InsertRow(-1, 0);
  TkwRTFCell* cell = table.InsertCell(0, 100, 0);
  cell->SetRight(100);
  cell->SetBorderLine(TkwRTFCellSide::csTop, {15, clBlack, TkwPenStyle::psSolid});
  // Widths are already twips and are not multiplied by the factor: 15 stays 15 and 200 is cut to
  // 75. The bottom side has width 0 and counts as no line; the left was not set.
  cell->SetBorderLine(TkwRTFCellSide::csRight, {200, clRed, TkwPenStyle::psDot});
  cell->SetBorderLine(TkwRTFCellSide::csBottom, {0, clRed, TkwPenStyle::psDash});
  const std::string encoded = table.Encode();
  EXPECT_NE(encoded.find("\\trleft0\r\n\\clbrdrt\\brdrs\\brdrw15\\brdrcf1\\clbrdrr\\brdrdot\\brdrw75\\brdrcf2\\clvertalt"),
            std::string::npos)
      << encoded;
}

// A cell closes only what its elements leave open: "\par}" between table paragraphs, "}" after the last,
// nothing after an element that closed itself or wrote nothing; a nested table's paragraphs become
// paragraphs of the cell.
TEST(TkwRTFCell, ClosesWhatItsElementsLeftOpen) {
  TkwRTFHeader header;
  TkwRTFCell cell(header);
  cell.InsertElement(MakeParagraph(header, {Dest::pdTable}, u"one"));
  // This element counts in GetElementsCount but opens no group, so no brace may be added for it.
  cell.InsertElement(std::make_unique<TkwRTFElement>());  // encodes to nothing
  auto nested = std::make_unique<TkwRTFTableItem>(header);
  nested->InsertRow(-1, 0);
  nested->InsertCell(0, 10, 0)->InsertElement(MakeParagraph(header, {Dest::pdTable}, u"inner"));
  nested->InsertCell(0, 10, 1)->InsertElement(MakeParagraph(header, {Dest::pdTable}, u"{x}"));
  cell.InsertElement(std::move(nested));
  cell.InsertElement(MakeParagraph(header, {Dest::pdTable}, u"last"));
  EXPECT_EQ(cell.GetElementsCount(), 4);
  const std::string encoded = cell.Encode();
  // The table in the cell is a nested table: its paragraphs one level deeper, each cell ended by \nestcell,
  // its row defined after its cells; the cell's own paragraphs state their depth beside it.
  EXPECT_NE(encoded.find("\\pard\\intbl\\itap1"), std::string::npos);
  // The group of the first paragraph is closed ahead of the nested table, with \par because more
  // of the cell follows. \itap2 puts the inner paragraph at depth 2.
  EXPECT_NE(encoded.find("one\r\n\\par}\r\n\r\n\\pard\\intbl\\itap2"), std::string::npos);
  EXPECT_NE(encoded.find("inner\r\n}\\nestcell"), std::string::npos);
  // Braces in the text are escaped, otherwise a reader would take them for a group.
  EXPECT_NE(encoded.find("\\{x\\}\r\n}\\nestcell\r\n{\\*\\nesttableprops \\trowd"), std::string::npos);
  // Readers that do not know nested tables take the \nonesttables group, which gives them a
  // paragraph end in place of the row.
  EXPECT_NE(encoded.find("\\nestrow}{\\nonesttables\\par}"), std::string::npos);
  // \cell itself ends the last paragraph, so no \par comes before it.
  EXPECT_TRUE(encoded.ends_with(" last\r\n}\\cell\r\n"));

  TkwRTFTableItem outer(header);
  outer.InsertRow(-1, 0);
  TkwRTFCell* host = outer.InsertCell(0, 10, 0);
  host->InsertElement(MakeParagraph(header, {Dest::pdTable}, u"first"));
  host->InsertElement(MakeParagraph(header, {Dest::pdTable}, u"second"));
  // The body is encoded before the header because encoding adds colours to the header's tables,
  // and header.Encode() has to write them complete. The page paragraph after the table would end
  // up inside any group the cell left open.
  const std::string body = outer.Encode() + MakeParagraph(header, {Dest::pdPage}, u"after")->Encode();
  const std::string rtf = header.Encode() + body + "}";
  EXPECT_NE(rtf.find("first\r\n\\par}\r\n\\pard\\intbl"), std::string::npos);
  EXPECT_NE(rtf.find("second\r\n}\\cell"), std::string::npos);
  std::string why;
  EXPECT_TRUE(testing::GroupsBalanced(rtf, why)) << why;
}

}  // namespace
}  // namespace kw::rtf
