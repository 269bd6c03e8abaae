// Piece table, property runs, story texts and sections of the Word 97-2003 main-document parser.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <filesystem>
#include <string>
#include <vector>

#include "CorpusTestUtil.h"
#include "DocTestUtil.h"
#include "Strings.h"
#include "kwExceptions.h"
#include "kwWordDOMSections.h"
#include "kwWordDOMMediator.h"
#include "kwvDOCParser.h"

namespace kw::readers {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::Python;
using test::RunCommand;

void Put16(Bytes& bytes, std::size_t at, std::int64_t value) {
  if (bytes.size() < at + 2) bytes.resize(at + 2);
  bytes[at] = static_cast<std::uint8_t>(value);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void Put32(Bytes& bytes, std::size_t at, std::int64_t value) {
  Put16(bytes, at, value & 0xFFFF);
  Put16(bytes, at + 2, (value >> 16) & 0xFFFF);
}

struct TPieceSpec {
  std::int64_t CPStart, CPEnd, FC;
  bool Compressed;
};

// A Pcdt (type 2) for the pieces, preceded by `prefix`.
Bytes Clx(const std::vector<TPieceSpec>& pieces, const Bytes& prefix = {}, std::int64_t lcbDelta = 0) {
  Bytes clx = prefix;
  const std::size_t start = clx.size();
  clx.push_back(2);
  const std::int64_t lcb = static_cast<std::int64_t>(pieces.size() + 1) * 4 + static_cast<std::int64_t>(pieces.size()) * 8;
  Put32(clx, start + 1, lcb + lcbDelta);
  std::size_t at = start + 5;
  for (const TPieceSpec& piece : pieces) Put32(clx, (at += 4) - 4, piece.CPStart);
  Put32(clx, (at += 4) - 4, pieces.empty() ? 0 : pieces.back().CPEnd);
  for (const TPieceSpec& piece : pieces) {
    Put16(clx, at, 0);
    Put32(clx, at + 2, piece.Compressed ? (piece.FC * 2) | 0x40000000 : piece.FC);
    Put16(clx, at + 6, 0);
    at += 8;
  }
  return clx;
}

TEST(TkwDOCMainDocumentTest, PieceTable) {
  const std::vector<TPieceSpec> two = {{0, 5, 1024, true}, {5, 9, 2048, false}};
  struct TCase {
    const char* Name;
    Bytes Data;
    std::size_t Expected;
  };
  const TCase cases[] = {
      {"plain", Clx(two), 2},
      // Property records (type 1, 2-byte length) come before the piece table.
      {"property records first", Clx(two, {1, 3, 0, 0x01, 0x02, 0x03, 1, 1, 0, 0x09}), 2},
      // A Pcdt length past the Clx is cut to the Clx: only the descriptors inside it count.
      {"length past the Clx", Clx(two, {}, 12), 2},
      // Positions going backwards end the table.
      {"positions going backwards", Clx({{0, 5, 1024, true}, {5, 9, 2048, false}, {9, 3, 4096, false}}), 2},
      {"unknown record type", Bytes{7, 0, 0, 0, 0}, 0},
      {"cut short", Bytes{1, 9}, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Bytes table(16, 0xEE);
    table.insert(table.end(), c.Data.begin(), c.Data.end());
    TkwBinaryReader reader(table);
    const auto pieces = ReadDocPieceTable(reader, 16, static_cast<std::int64_t>(c.Data.size()));
    ASSERT_EQ(pieces.size(), c.Expected);
    if (c.Expected == 2) {
      EXPECT_EQ(pieces[0].CPEnd, 5);
      EXPECT_EQ(pieces[0].FC, 1024);
      EXPECT_TRUE(pieces[0].Compressed);
      EXPECT_EQ(pieces[1].CPStart, 5);
      EXPECT_EQ(pieces[1].FC, 2048);
      EXPECT_FALSE(pieces[1].Compressed);
    }
  }
  // A Clx that does not lie in the table stream reads as empty.
  Bytes small(8);
  TkwBinaryReader reader(small);
  EXPECT_TRUE(ReadDocPieceTable(reader, 4, 100).empty());
}

TEST(TkwDOCMainDocumentTest, TextThroughThePieces) {
  Bytes document(64, 0);
  // An 8-bit piece with curly quotes, a dash and an apostrophe of code page 1252.
  const Bytes ansi = {0x93, 'a', 0x94, 0x96, 0x92};
  std::copy(ansi.begin(), ansi.end(), document.begin() + 8);
  // A 16-bit piece.
  Put16(document, 20, u'\u00E9');
  Put16(document, 22, u'\u4E2D');
  const TkwBinaryReader reader(document);
  const std::vector<TkwDocPiece> pieces = {{0, 5, 8, true}, {5, 7, 20, false}, {7, 9, 62, false}};
  EXPECT_EQ(ReadDocText(reader, pieces, 0, 5), u"\u201Ca\u201D\u2013\u2019");
  EXPECT_EQ(ReadDocText(reader, pieces, 3, 4), u"\u2013\u2019\u00E9\u4E2D");
  // The last piece's second character lies past the stream; characters without a piece read as spaces.
  EXPECT_EQ(ReadDocText(reader, pieces, 7, 4), UnicodeString(1, u'\0') + u"   ");
}

// A WordDocument stream with property pages: page 1 holds paragraph runs, page 2 character runs.
struct TPages {
  TPages() : Document(3 * 512, 0) {
    // Paragraph page: runs [1024, 1030), [1030, 1040), [1040, 1050); the first and last share a record.
    const std::size_t p = 512;
    Document[p + 511] = 3;
    Put32(Document, p + 0, 1024);
    Put32(Document, p + 4, 1030);
    Put32(Document, p + 8, 1040);
    Put32(Document, p + 12, 1050);
    const std::size_t bx = p + 16;
    Document[bx] = 200;        // offset 400
    Document[bx + 13] = 210;   // offset 420
    Document[bx + 26] = 200;
    // cb = 3: 2 * 3 - 1 = 5 bytes: istd 7 and sprmPJc80 (0x2403) with operand 1.
    Document[p + 400] = 3;
    Put16(Document, p + 401, 7);
    Put16(Document, p + 403, 0x2403);
    Document[p + 405] = 1;
    // cb = 0, cb' = 2: 4 bytes: istd 9 and an empty modifier list.
    Document[p + 420] = 0;
    Document[p + 421] = 2;
    Put16(Document, p + 422, 9);
    // Character page: runs [1024, 1035) default and [1035, 1050) with sprmCFBold.
    const std::size_t c = 1024;
    Document[c + 511] = 2;
    Put32(Document, c + 0, 1024);
    Put32(Document, c + 4, 1035);
    Put32(Document, c + 8, 1050);
    Document[c + 12] = 0;
    Document[c + 13] = 220;
    Document[c + 440] = 3;
    Put16(Document, c + 441, 0x0835);
    Document[c + 443] = 1;
  }

  // A bin table naming `pages` for one FC range each.
  static Bytes BinTable(const std::vector<std::int64_t>& pages) {
    Bytes table;
    for (std::size_t i = 0; i <= pages.size(); ++i) Put32(table, i * 4, 1024 + static_cast<std::int64_t>(i));
    for (std::size_t i = 0; i < pages.size(); ++i) Put32(table, (pages.size() + 1 + i) * 4, pages[i]);
    return table;
  }

  Bytes Document;
};

// The runs of a bin table naming `pages` of `document`.
std::vector<TkwDocPropertyRun> RunsOfPages(const Bytes& document, const std::vector<std::int64_t>& pages,
                                           bool paragraphs) {
  const Bytes table = TPages::BinTable(pages);
  TkwBinaryReader tableReader(table);
  TkwBinaryReader documentReader(document);
  const TkwDOCHelperFunctions functions;
  return ReadDocPropertyRuns(tableReader, documentReader, 0, static_cast<std::int64_t>(table.size()), paragraphs,
                             functions);
}

TEST(TkwDOCMainDocumentTest, PropertyRuns) {
  TPages pages;
  TkwBinaryReader document(pages.Document);
  TkwDOCHelperFunctions functions;
  // Page 9 lies past the stream and is skipped; the next page is still read.
  const Bytes papxTable = TPages::BinTable({9, 1});
  TkwBinaryReader papxReader(papxTable);
  const auto paragraphs = ReadDocPropertyRuns(papxReader, document, 0, static_cast<std::int64_t>(papxTable.size()),
                                              true, functions);
  ASSERT_EQ(paragraphs.size(), 3u);
  EXPECT_EQ(paragraphs[0].FCStart, 1024);
  EXPECT_EQ(paragraphs[2].FCEnd, 1050);
  EXPECT_EQ(paragraphs[0].ISTD, 7);
  EXPECT_EQ(paragraphs[1].ISTD, 9);
  EXPECT_EQ(paragraphs[0].PRL, paragraphs[2].PRL);  // one record, one list
  ASSERT_EQ(paragraphs[0].PRL->size(), 1u);
  EXPECT_EQ((*paragraphs[0].PRL)[0].GetOffset(), 512 + 405);  // operand offset in the WordDocument stream
  EXPECT_TRUE(paragraphs[1].PRL->empty());

  const Bytes chpxTable = TPages::BinTable({2});
  TkwBinaryReader chpxReader(chpxTable);
  const auto characters = ReadDocPropertyRuns(chpxReader, document, 0, static_cast<std::int64_t>(chpxTable.size()),
                                               false, functions);
  ASSERT_EQ(characters.size(), 2u);
  EXPECT_TRUE(characters[0].PRL->empty());
  ASSERT_EQ(characters[1].PRL->size(), 1u);
  EXPECT_EQ((*characters[1].PRL)[0].GetOffset(), 1024 + 443);

  // A page named twice, and pages out of byte order: the runs come in byte order, each byte in one run.
  EXPECT_EQ(RunsOfPages(pages.Document, {1, 1}, true).size(), 3u);
  Bytes swapped = pages.Document;  // the character page's runs move before the paragraph page's first
  Put32(swapped, 1024 + 0, 1000);
  Put32(swapped, 1024 + 4, 1026);
  Put32(swapped, 1024 + 8, 1027);
  std::vector<std::pair<std::int64_t, std::int64_t>> merged;
  for (const TkwDocPropertyRun& run : RunsOfPages(swapped, {1, 2}, true)) merged.emplace_back(run.FCStart, run.FCEnd);
  // Page 2 gives [1000, 1026) and [1026, 1027); page 1's [1024, 1030), which starts inside the first, keeps
  // [1026, 1030), and [1026, 1027) inside it is dropped.
  const std::vector<std::pair<std::int64_t, std::int64_t>> expectedRuns = {
      {1000, 1026}, {1026, 1030}, {1030, 1040}, {1040, 1050}};
  EXPECT_EQ(merged, expectedRuns);

  // A bin table length past the table stream, or too short for one page, gives no runs.
  EXPECT_TRUE(ReadDocPropertyRuns(papxReader, document, 0, 4096, true, functions).empty());
  EXPECT_TRUE(ReadDocPropertyRuns(papxReader, document, 0, 3, true, functions).empty());
}

TEST(TkwDOCMainDocumentTest, StoryRunsFollowThePieces) {
  TPages pages;
  const auto paragraphRuns = RunsOfPages(pages.Document, {1}, true);
  const auto characterRuns = RunsOfPages(pages.Document, {2}, false);
  // Text bytes [1024, 1050) as two 8-bit pieces stored out of order: story positions 0-13 come from
  // bytes 1037-1050 and 13-25 from bytes 1024-1037.
  const std::vector<TkwDocPiece> pieces = {{0, 13, 1037, true}, {13, 26, 1024, true}};
  std::vector<TkwDocParagraph> paragraphs;
  std::vector<TkwDocCharacter> characters;
  MapDocStoryRuns(pieces, paragraphRuns, characterRuns, 0, 26, paragraphs, characters);
  // A paragraph ends where its run ends inside a piece and takes that run's style; the text of run
  // [1030, 1040) in the second piece has no paragraph end and makes a last paragraph of its own.
  struct TExpected {
    std::int64_t CP, ISTD;
  };
  const TExpected expected[] = {{0, 9}, {3, 7}, {13, 7}, {19, 9}};
  ASSERT_EQ(paragraphs.size(), std::size(expected));
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    EXPECT_EQ(paragraphs[i].CP, expected[i].CP) << i;
    EXPECT_EQ(paragraphs[i].ISTD, expected[i].ISTD) << i;
  }
  ASSERT_EQ(characters.size(), 3u);
  EXPECT_EQ(characters[0].CP, 0);
  EXPECT_FALSE(characters[0].PRL->empty());  // bold bytes 1037-1050
  EXPECT_EQ(characters[1].CP, 13);
  EXPECT_TRUE(characters[1].PRL->empty());
  EXPECT_EQ(characters[2].CP, 24);

  // An empty story has no runs.
  paragraphs.clear();
  characters.clear();
  MapDocStoryRuns(pieces, paragraphRuns, characterRuns, 26, 0, paragraphs, characters);
  EXPECT_TRUE(paragraphs.empty());
  EXPECT_TRUE(characters.empty());
}

// A section property list: the 2-byte length, then the modifiers.
Bytes Sepx(const Bytes& sprms) {
  Bytes bytes;
  Put16(bytes, 0, static_cast<std::int64_t>(sprms.size()));
  bytes.insert(bytes.end(), sprms.begin(), sprms.end());
  return bytes;
}

std::unique_ptr<TkwSection> ReadSection(const Bytes& sprms) {
  auto section = std::make_unique<TkwSection>();
  TkwBinaryReader reader(Sepx(sprms));
  TkwDOCMainDocumentParser::ReadSectionProperties(*section, reader);
  return section;
}

TEST(TkwDOCMainDocumentTest, SectionDefaultsAreTheFileFormats) {
  // Word leaves out modifiers equal to these: letter page, 1.25-inch side and 1-inch top and bottom margins.
  const auto section = ReadSection({});
  EXPECT_EQ(section->GetPageWidth(), 816);
  EXPECT_EQ(section->GetPageHeight(), 1056);
  EXPECT_EQ(section->GetPageMargin().GetLeft(), 120);
  EXPECT_EQ(section->GetPageMargin().GetRight(), 120);
  EXPECT_EQ(section->GetPageMargin().GetTop(), 96);
  EXPECT_EQ(section->GetPageMargin().GetBottom(), 96);
  EXPECT_EQ(section->GetPageMargin().GetHeader(), 48);
  EXPECT_EQ(section->GetPageMargin().GetFooter(), 48);
  EXPECT_EQ(section->GetSpaceBetweenColumns(), 48);
  EXPECT_FALSE(section->GetIsTitlePage());
}

TEST(TkwDOCMainDocumentTest, SectionModifiers) {
  // Three evenly spaced columns on 816 px with margins 96 and space 48: (816 - 192 - 96) / 3 = 176.
  const auto three = ReadSection({0x21, 0xB0, 0xA0, 0x05,   // left 1440
                                  0x22, 0xB0, 0xA0, 0x05,   // right 1440
                                  0x0B, 0x50, 0x02, 0x00,   // three columns
                                  0x0C, 0x90, 0xD0, 0x02,   // space 720
                                  0x23, 0x90, 0x60, 0xFA,   // top -1440 (raw 64096)
                                  0x0A, 0x30, 0x01,         // title page
                                  0x10, 0xB0, 0x00, 0x00,   // obsolete modifier: does not clear the title page
                                  0x1D, 0x30, 0x02,         // landscape
                                  0x09, 0x30, 0x00});       // continuous
  ASSERT_EQ(three->GetColumns().GetCount(), 3);
  EXPECT_EQ(three->GetColumnsCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(three->GetColumns()[i]->GetWidth(), 176);
    EXPECT_EQ(three->GetColumns()[i]->Getspace(), 48);
  }
  EXPECT_EQ(three->GetPageMargin().GetTop(), 96);
  EXPECT_TRUE(three->GetIsTitlePage());
  EXPECT_EQ(three->GetOrientation(), TkwOrientation::oLandscape);
  EXPECT_EQ(three->GetSectionType(), TkwSectionType::stContinuous);

  // Uneven columns take their own widths, in turn.
  const auto uneven = ReadSection({0x0B, 0x50, 0x01, 0x00, 0x05, 0x30, 0x00,  //
                                   0x03, 0xF2, 0x00, 0xA0, 0x05, 0x03, 0xF2, 0x01, 0xD0, 0x02});
  ASSERT_EQ(uneven->GetColumns().GetCount(), 2);
  EXPECT_EQ(uneven->GetColumns()[0]->GetWidth(), 96);
  EXPECT_EQ(uneven->GetColumns()[1]->GetWidth(), 48);

  // 65,536 columns are cut to 64, and equal widths stay at least one pixel.
  const auto many = ReadSection({0x0B, 0x50, 0xFF, 0xFF});
  ASSERT_EQ(many->GetColumns().GetCount(), 64);
  EXPECT_EQ(many->GetColumnsCount(), 64);
  EXPECT_GE(many->GetColumns()[63]->GetWidth(), 1);
  // A repeated column count replaces the columns: 4,000 of them leave 64 columns, not 256,000.
  Bytes repeated;
  for (int i = 0; i < 4000; ++i) repeated.insert(repeated.end(), {0x0B, 0x50, 0xFF, 0xFF});
  EXPECT_EQ(ReadSection(repeated)->GetColumns().GetCount(), 64);

  // The title-page modifier is an on/off one: 0 switches it off again.
  EXPECT_FALSE(ReadSection({0x0A, 0x30, 0x01, 0x0A, 0x30, 0x00})->GetIsTitlePage());

  // A list length past the data ends at the data; an operand cut short is dropped.
  auto section = std::make_unique<TkwSection>();
  Bytes cut = {0x40, 0x00, 0x1F, 0xB0, 0x10, 0x27, 0x20, 0xB0, 0x10};
  TkwBinaryReader reader(cut);
  TkwDOCMainDocumentParser::ReadSectionProperties(*section, reader);
  EXPECT_EQ(section->GetPageWidth(), 667);
  EXPECT_EQ(section->GetPageHeight(), 1056);
}

// sprmSFPgnRestart restarts the numbering at sprmSPgnStart2's number, else sprmSPgnStart97's, else 1, in
// whatever order they come; without it the pages count on. sprmSNfcPgn gives the format.
TEST(TkwDOCMainDocumentTest, SectionPageNumbering) {
  struct Case {
    const char* Name;
    Bytes Sprms;
    int Start;
    TkwNumFmt Format;
  };
  const Case cases[] = {
      {"none", {}, TkwSection::kContinuePageNumbers, TkwNumFmt::nfDecimal},
      {"restart", {0x11, 0x30, 0x01}, 1, TkwNumFmt::nfDecimal},
      {"restart at 5, lower roman", {0x0E, 0x30, 0x02, 0x11, 0x30, 0x01, 0x1C, 0x50, 0x05, 0x00}, 5,
       TkwNumFmt::nfLowerRoman},
      {"start before restart", {0x1C, 0x50, 0x07, 0x00, 0x11, 0x30, 0x01}, 7, TkwNumFmt::nfDecimal},
      {"start without restart", {0x1C, 0x50, 0x07, 0x00, 0x0E, 0x30, 0x01}, TkwSection::kContinuePageNumbers,
       TkwNumFmt::nfUpperRoman},
      {"start2 wins", {0x44, 0x70, 0x10, 0x27, 0x00, 0x00, 0x11, 0x30, 0x01, 0x1C, 0x50, 0x05, 0x00}, 10000,
       TkwNumFmt::nfDecimal},
      {"restart off", {0x11, 0x30, 0x01, 0x11, 0x30, 0x00}, TkwSection::kContinuePageNumbers, TkwNumFmt::nfDecimal},
      {"upper letter", {0x0E, 0x30, 0x03}, TkwSection::kContinuePageNumbers, TkwNumFmt::nfUpperLetter},
      {"lower letter", {0x0E, 0x30, 0x04}, TkwSection::kContinuePageNumbers, TkwNumFmt::nfLowerLetter},
      {"other format", {0x0E, 0x30, 0x16}, TkwSection::kContinuePageNumbers, TkwNumFmt::nfDecimal},
      {"huge start2", {0x44, 0x70, 0xFF, 0xFF, 0xFF, 0x7F, 0x11, 0x30, 0x01}, TkwSection::kMaxPageNumberStart,
       TkwNumFmt::nfDecimal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto section = ReadSection(c.Sprms);
    EXPECT_EQ(section->GetPageNumberStart(), c.Start);
    EXPECT_EQ(section->GetPageNumberFormat(), c.Format);
  }
}

TEST(TkwDOCMainDocumentTest, SectionPageBorders) {
  const auto section = ReadSection({
      // Top, 8-byte: red 0x112233, 6 eighths (1 pt -> 2 px), dotted, space 4 with shadow and frame.
      0x34, 0xD2, 0x08, 0x11, 0x22, 0x33, 0x00, 0x06, 0x06, 0x64, 0x00,
      // Left, 4-byte: 24 eighths (3 pt -> 4 px), dashed, colour index 6 (red), space 2.
      0x2C, 0x70, 0x18, 0x07, 0x06, 0x02,
      // Bottom twice: the second replaces the first.
      0x2D, 0x70, 0x08, 0x01, 0x02, 0x00,                                     //
      0x36, 0xD2, 0x08, 0x00, 0x00, 0xFF, 0x00, 0x10, 0x01, 0x00, 0x00,  // blue, 2 pt
      // Right, 8-byte border cut to 4 bytes: dropped, and the list goes on.
      0x37, 0xD2, 0x04, 0x00, 0x00, 0x00, 0x00,                         //
      0x1F, 0xB0, 0x10, 0x27});                                          // page width 10000
  ASSERT_NE(section->GetPageBorder(), nullptr);
  const TkwPageBorder& border = *section->GetPageBorder();
  struct TCase {
    const char* Side;
    const TkwBorder* Border;
    TkwRGBColor Color;
    int Width, Space;
    TkwDashStyle Style;
    bool Shadow, Frame;
  };
  const TCase cases[] = {
      {"top", border.GetTop(), {0x11, 0x22, 0x33}, 2, 4, TkwDashStyle::dsDot, true, true},
      {"left", border.GetLeft(), {255, 0, 0}, 4, 2, TkwDashStyle::dsDash, false, false},
      {"bottom", border.GetBottom(), {0, 0, 255}, 3, 0, TkwDashStyle::dsSolid, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Side);
    ASSERT_NE(c.Border, nullptr);
    EXPECT_TRUE(c.Border->GetColor() == c.Color);
    EXPECT_EQ(c.Border->GetBorderWidth(), c.Width);
    EXPECT_EQ(c.Border->Getspace(), c.Space);
    EXPECT_EQ(c.Border->GetPenStyle(), c.Style);
    EXPECT_EQ(c.Border->GetShadow(), c.Shadow);
    EXPECT_EQ(c.Border->GetIsFrame(), c.Frame);
  }
  EXPECT_EQ(border.GetRight(), nullptr);
  EXPECT_EQ(section->GetPageWidth(), 667);
  // A section without border modifiers has no page border.
  EXPECT_EQ(ReadSection({})->GetPageBorder(), nullptr);
}

// A width byte past 96 eighths (12 pt, the widest border line Word draws) is damage: the width stops at
// 16 px, in 8-byte and 4-byte borders alike, so that the border cannot paint the page over the text.
TEST(TkwDOCMainDocumentTest, BorderWidthsStopAtTwelvePoints) {
  const auto section = ReadSection({
      0x34, 0xD2, 0x08, 0x00, 0x00, 0x00, 0x00, 0x60, 0x01, 0x00, 0x00,  // top, 96 eighths
      0x36, 0xD2, 0x08, 0x00, 0x00, 0x00, 0x00, 0xFE, 0x01, 0x00, 0x00,  // bottom, 254 eighths
      0x2C, 0x70, 0xC8, 0x01, 0x01, 0x00});                              // left, 4-byte, 200 eighths
  ASSERT_NE(section->GetPageBorder(), nullptr);
  const TkwPageBorder& border = *section->GetPageBorder();
  for (const TkwBorder* side : {border.GetTop(), border.GetBottom(), border.GetLeft()}) {
    ASSERT_NE(side, nullptr);
    EXPECT_EQ(side->GetBorderWidth(), 16);
  }
}

TEST(TkwDOCMainDocumentTest, CorpusSections) {
  KW_SKIP_WITHOUT_CORPUS();
  struct TCase {
    const char* File;
    bool TitlePage;
    int PageWidth, Left, Top;
  };
  const TCase cases[] = {{"57603-seven_columns.doc", false, 794, 72, 96},
                         {"ThreeColHeadFoot.doc", false, 816, 96, 96},
                         {"DiffFirstPageHeadFoot.doc", true, 816, 96, 96}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    const std::filesystem::path path = std::filesystem::path(KW_CORPUS_DIR) / "doc" / c.File;
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "corpus file missing: " << path;
    TkwDOCPackage package(path.string(), u"");
    TkwDocumentMediator mediator(nullptr);
    TkwDOCParser parser(package, mediator);
    auto& main = static_cast<TkwDOCMainDocumentParser&>(*parser.GetDocumentParser());
    main.Initialize();
    auto sections = main.Sections();
    ASSERT_TRUE(sections.has_value());
    ASSERT_GE(sections->GetCount(), 1);
    ASSERT_EQ(main.GetSectionOffsets().size(), static_cast<std::size_t>(sections->GetCount()) + 1);
    EXPECT_EQ(main.GetSectionOffsets().front(), 0);
    EXPECT_GE(main.GetSectionOffsets().back(), package.GetFIBBase().GetccpText());
    const TkwSection& first = *(*sections)[0];
    EXPECT_EQ(first.GetIsTitlePage(), c.TitlePage);
    EXPECT_EQ(first.GetPageWidth(), c.PageWidth);
    EXPECT_EQ(first.GetPageMargin().GetLeft(), c.Left);
    EXPECT_EQ(first.GetPageMargin().GetTop(), c.Top);
  }
}

// A corpus document with its parser set and an initialised main-document parser.
using test::TOpenedDoc;

// Null when the package refuses the file (encrypted, older versions, damaged containers).
std::unique_ptr<TOpenedDoc> OpenInitialized(const std::filesystem::path& path) {
  auto doc = std::make_unique<TOpenedDoc>();
  try {
    doc->Package = std::make_unique<TkwDOCPackage>(path.string(), u"");
  } catch (const std::exception&) {
    return nullptr;
  }
  doc->Parser = std::make_unique<TkwDOCParser>(*doc->Package, doc->Mediator);
  doc->Main().Initialize();
  return doc;
}

// The DOC files of the corpus, in name order; none without the corpus.
std::vector<std::filesystem::path> CorpusDocs() {
  std::vector<std::filesystem::path> files;
  const std::filesystem::path dir = std::filesystem::path(KW_CORPUS_DIR) / "doc";
  if (!std::filesystem::is_directory(dir)) return files;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.path().extension() == ".doc") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// The files as quoted shell arguments, each after a space.
std::string ShellArguments(const std::vector<std::filesystem::path>& files) {
  std::string arguments;
  for (const std::filesystem::path& file : files) arguments += " '" + file.string() + "'";
  return arguments;
}

// Every section of every corpus document that loads, and of a generated file with a page border
// (scripts/make_doc_bench_fixture.py), against an independent reading of their section descriptors
// (scripts/dump_doc_sections.py: olefile and struct, values in twips).
TEST(TkwDOCMainDocumentTest, SectionsAgreeWithDescriptorDump) {
  std::vector<std::filesystem::path> files = CorpusDocs();
  const std::filesystem::path generated =
      std::filesystem::temp_directory_path() / ("kw_doc_sections_" + std::to_string(getpid()) + ".doc");
  const struct TRemoveAtEnd {
    const std::filesystem::path& Path;
    ~TRemoveAtEnd() { std::filesystem::remove(Path); }
  } removeAtEnd{generated};
  int status = 0;
  RunCommand(Python() + " " + KW_SCRIPTS_DIR + "/make_doc_bench_fixture.py '" + generated.string() + "' 3", status);
  ASSERT_EQ(status, 0) << "scripts/make_doc_bench_fixture.py needs python3-olefile (scripts/setup.sh)";
  files.push_back(generated);
  const std::string dump =
      RunCommand(Python() + " " + KW_SCRIPTS_DIR + "/dump_doc_sections.py" + ShellArguments(files), status);
  ASSERT_EQ(status, 0) << "scripts/dump_doc_sections.py needs python3-olefile (scripts/setup.sh)";
  // file name -> sections -> field -> value
  std::map<std::string, std::vector<std::map<std::string, std::int64_t>>> expected;
  std::istringstream lines(dump);
  std::string current;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("file ", 0) == 0) {
      current = line.substr(5);
      expected[current];
      continue;
    }
    std::map<std::string, std::int64_t> fields;
    std::istringstream words(line);
    for (std::string word; words >> word;) {
      const std::size_t equals = word.find('=');
      if (equals == std::string::npos) continue;
      const std::string value = word.substr(equals + 1);
      fields[word.substr(0, equals)] = word.substr(0, equals) == "borders" ? static_cast<std::int64_t>(value.size())
                                                                          : std::stoll(value);
    }
    if (!fields.empty()) expected[current].push_back(fields);
  }
  auto px = [](std::int64_t twips) { return static_cast<int>(std::nearbyint(static_cast<double>(twips) / 15.0)); };
  int compared = 0;
  for (const std::filesystem::path& path : files) {
    const std::string file = path.filename().string();
    SCOPED_TRACE(file);
    const auto doc = OpenInitialized(path);
    if (doc == nullptr) continue;
    TkwDOCMainDocumentParser& main = doc->Main();
    const auto sections = main.Sections();
    ASSERT_TRUE(sections.has_value());
    const auto& want = expected[file];
    ASSERT_EQ(sections->GetCount(), static_cast<int>(want.size()));
    for (int k = 0; k < sections->GetCount(); ++k) {
      SCOPED_TRACE(k);
      const TkwSection& section = *(*sections)[k];
      const auto& w = want[static_cast<std::size_t>(k)];
      EXPECT_EQ(main.GetSectionOffsets()[static_cast<std::size_t>(k)], w.at("cp"));
      EXPECT_EQ(section.GetPageWidth(), px(w.at("xaPage")));
      EXPECT_EQ(section.GetPageHeight(), px(w.at("yaPage")));
      EXPECT_EQ(section.GetPageMargin().GetLeft(), px(w.at("dxaLeft")));
      EXPECT_EQ(section.GetPageMargin().GetRight(), px(w.at("dxaRight")));
      EXPECT_EQ(section.GetPageMargin().GetTop(), px(w.at("dyaTop")));
      EXPECT_EQ(section.GetPageMargin().GetBottom(), px(w.at("dyaBottom")));
      EXPECT_EQ(section.GetPageMargin().GetHeader(), px(w.at("dyaHdrTop")));
      EXPECT_EQ(section.GetPageMargin().GetFooter(), px(w.at("dyaHdrBottom")));
      EXPECT_EQ(std::max(section.GetColumnsCount(), 1), w.at("ccolM1") + 1);
      EXPECT_EQ(section.GetSpaceBetweenColumns(), px(w.at("dxaColumns")));
      EXPECT_EQ(section.GetEqualWidthColumns(), w.at("fEvenlySpaced") == 1);
      EXPECT_EQ(section.GetIsTitlePage(), w.at("fTitlePage") != 0);
      EXPECT_EQ(section.GetOrientation() == TkwOrientation::oLandscape, w.at("dmOrientPage") != 1);
      EXPECT_EQ(section.GetPageBorder() != nullptr, w.at("borders") > 0);
      ++compared;
    }
  }
  EXPECT_GT(compared, 0);
}

// The DOC at `path` with the 4-byte FIB field at `offset` set to `value`; empty when the file is missing.
Bytes DocWithFIBValue(const std::filesystem::path& path, std::size_t offset, std::int64_t value) {
  if (!std::filesystem::exists(path)) return {};
  TkwDOCPackage package(path.string(), u"");
  const auto fibOffset = static_cast<std::size_t>(package.GetOLESSRoot().GetWordDocumentStreamOffset());
  const auto bytes = package.GetBinaryReader().GetBuffer();
  Bytes file(bytes.begin(), bytes.end());
  Put32(file, fibOffset + offset, value);
  return file;
}

Bytes CorpusDocWithFIBValue(const char* name, std::size_t offset, std::int64_t value) {
  return DocWithFIBValue(std::filesystem::path(KW_CORPUS_DIR) / "doc" / name, offset, value);
}

// A FIB that claims more main-document characters than the pieces hold: the text ends where the piece
// table ends, and the stories after it are empty, whether the count passes the stream or only the pieces.
TEST(TkwDOCMainDocumentTest, StoryCountsBeyondThePiecesAreCut) {
  const std::filesystem::path path = std::filesystem::path(KW_TEST_DATA_DIR) / "readers" / "lists.doc";
  const auto original = OpenInitialized(path);
  ASSERT_NE(original, nullptr);
  const UnicodeString text = original->Main().GetStoryText(u"MainDocument");
  std::int64_t covered = 0;
  for (const TkwDocPiece& piece : original->Main().GetPieces()) covered = std::max(covered, piece.CPEnd);
  ASSERT_GE(covered, static_cast<std::int64_t>(text.size()));
  const std::int64_t streamLength =
      static_cast<std::int64_t>(original->Package->GetOLESSRoot().GetWordDocumentStream().GetBytes().size());
  for (const std::int64_t ccpText : {covered + 1, streamLength - 1, std::int64_t{0x7FFFFFFF}}) {
    SCOPED_TRACE(ccpText);
    const Bytes file = DocWithFIBValue(path, 0x4C, ccpText);
    MemoryStream stream(file);
    TkwDOCPackage package(stream, u"");
    ASSERT_EQ(package.GetFIBBase().GetccpText(), ccpText);
    TkwDocumentMediator mediator(nullptr);
    TkwDOCParser parser(package, mediator);
    auto& main = static_cast<TkwDOCMainDocumentParser&>(*parser.GetDocumentParser());
    main.Initialize();
    const UnicodeString damaged = main.GetStoryText(u"MainDocument");
    EXPECT_EQ(static_cast<std::int64_t>(damaged.size()), covered);
    EXPECT_EQ(damaged.substr(0, text.size()), text);
    for (const char16_t* story : TkwDOCMainDocumentParser::StoryNames()) {
      if (UnicodeString(story) != u"MainDocument") {
        EXPECT_TRUE(main.GetStoryText(story).empty()) << UnicodeToUTF8(story);
      }
    }
  }
}

// Structures whose FIB length runs past the table stream read as absent; the story keeps its length. Text
// and paragraph runs are placed through the pieces: without them the story is spaces in one paragraph.
// Without paragraph runs the paragraph marks of the text still end paragraphs.
TEST(TkwDOCMainDocumentTest, StructuresPastTheTableStreamReadAsAbsent) {
  KW_SKIP_WITHOUT_CORPUS();
  struct TCase {
    const char* Name;
    std::size_t Offset;
    bool Pieces, Paragraphs, Sections;
  };
  const TCase cases[] = {{"lcbClx", 0x1A6, false, false, true},
                         {"lcbPlcfBtePapx", 0x106, true, true, true},
                         {"lcbPlcfSed", 0xCE, true, true, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const Bytes file = CorpusDocWithFIBValue("simple-list.doc", c.Offset, 0x7FFFFFF0);
    if (file.empty()) GTEST_SKIP() << "corpus file missing: simple-list.doc";
    MemoryStream stream(file);
    TkwDOCPackage package(stream, u"");
    TkwDocumentMediator mediator(nullptr);
    TkwDOCParser parser(package, mediator);
    auto& main = static_cast<TkwDOCMainDocumentParser&>(*parser.GetDocumentParser());
    main.Initialize();
    const UnicodeString text = main.GetStoryText(u"MainDocument");
    EXPECT_EQ(static_cast<std::int64_t>(text.size()), package.GetFIBBase().GetccpText());
    EXPECT_EQ(main.GetPieces().empty(), !c.Pieces);
    EXPECT_EQ(text.find(u"Second item in list") != UnicodeString::npos, c.Pieces);
    EXPECT_EQ(main.GetStoryParagraphs(u"MainDocument").size() > 1, c.Paragraphs);
    const auto sections = main.Sections();
    ASSERT_TRUE(sections.has_value());
    EXPECT_EQ(sections->GetCount() == 1, c.Sections);
  }
}

// Every corpus document that loads: each story as long as its FIB count, runs in story order.
TEST(TkwDOCMainDocumentTest, CorpusStories) {
  KW_SKIP_WITHOUT_CORPUS();
  const std::filesystem::path dir = std::filesystem::path(KW_CORPUS_DIR) / "doc";
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no DOC corpus at " << dir;
  int loaded = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".doc") continue;
    SCOPED_TRACE(entry.path().filename().string());
    const auto doc = OpenInitialized(entry.path());
    if (doc == nullptr) continue;
    TkwDOCMainDocumentParser& main = doc->Main();
    ++loaded;
    const TkwFIBBase& fib = doc->Package->GetFIBBase();
    const std::int64_t counts[] = {fib.GetccpText(), fib.GetccpFtn(),  fib.GetccpHdd(),    fib.GetccpAtn(),
                                   fib.GetccpEdn(),  fib.GetccpTxbx(), fib.GetccpHdrTxbx()};
    for (std::size_t i = 0; i < 7; ++i) {
      const UnicodeString name = TkwDOCMainDocumentParser::StoryNames()[i];
      const std::int64_t count = std::max<std::int64_t>(counts[i], 0);
      EXPECT_EQ(static_cast<std::int64_t>(main.GetStoryText(name).size()), count);
      // Paragraphs begin after a paragraph, cell or section mark.
      const UnicodeString text = main.GetStoryText(name);
      std::int64_t previous = -1;
      for (const TkwDocParagraph& paragraph : main.GetStoryParagraphs(name)) {
        EXPECT_GT(paragraph.CP, previous);
        EXPECT_LT(paragraph.CP, count);
        if (paragraph.CP > 0 && paragraph.CP <= count) {
          const char16_t mark = text[static_cast<std::size_t>(paragraph.CP - 1)];
          EXPECT_TRUE(mark == u'\r' || mark == 0x07 || mark == 0x0C) << "paragraph at " << paragraph.CP;
        }
        previous = paragraph.CP;
      }
      if (count > 0) {
        ASSERT_FALSE(main.GetStoryParagraphs(name).empty());
        EXPECT_EQ(main.GetStoryParagraphs(name).front().CP, 0);
        ASSERT_FALSE(main.GetStoryCharacters(name).empty());
        EXPECT_EQ(main.GetStoryCharacters(name).front().CP, 0);
      }
    }
    // The main story ends with a paragraph mark.
    const UnicodeString text = main.GetStoryText(u"MainDocument");
    if (!text.empty()) {
      EXPECT_EQ(text.back(), u'\r');
    }
    if (entry.path().filename() == "simple.doc") {
      EXPECT_NE(text.find(u"This is a simple file created with Word"), UnicodeString::npos);
    }
  }
  EXPECT_GT(loaded, 0);
}


// ---------------------------------------------------------------------------------------------------------
// Stories against a walk along the property runs (scripts/dump_doc_story_walk.py)

// A story as the walk prints it.
struct TWalkStory {
  UnicodeString Text;
  std::vector<std::array<std::int64_t, 3>> Paragraphs;  // CP, ISTD, key
  std::vector<std::array<std::int64_t, 2>> Characters;  // CP, key
};

// file -> story name -> story
std::map<std::string, std::map<std::string, TWalkStory>> ParseWalk(const std::string& dump) {
  std::map<std::string, std::map<std::string, TWalkStory>> files;
  std::istringstream lines(dump);
  std::map<std::string, TWalkStory>* file = nullptr;
  TWalkStory* story = nullptr;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string tag;
    words >> tag;
    if (tag == "file") {
      std::string name;
      words >> name;
      file = &files[name];
    } else if (tag == "story" && file != nullptr) {
      std::string name;
      words >> name;
      story = &(*file)[name];
    } else if (tag == "text" && story != nullptr) {
      for (std::string unit; words >> unit;)
        story->Text.push_back(static_cast<char16_t>(std::stoul(unit, nullptr, 16)));
    } else if (tag == "p" && story != nullptr) {
      std::array<std::int64_t, 3> paragraph{};
      words >> paragraph[0] >> paragraph[1] >> paragraph[2];
      story->Paragraphs.push_back(paragraph);
    } else if (tag == "c" && story != nullptr) {
      std::array<std::int64_t, 2> character{};
      words >> character[0] >> character[1];
      story->Characters.push_back(character);
    }
  }
  return files;
}

// The record of a run as the walk names it: its first modifier's operand offset, -1 for none.
std::int64_t RecordKey(const std::shared_ptr<const TkwPRLList>& list) {
  return list == nullptr || list->empty() ? -1 : list->front().GetOffset();
}

// The record key in force at each story position, from (CP, key) runs given by where they begin.
std::vector<std::int64_t> KeysByPosition(const std::vector<std::array<std::int64_t, 2>>& runs, std::size_t count) {
  std::vector<std::int64_t> keys(count, -2);
  const auto clamp = [count](std::int64_t cp) {
    return static_cast<std::size_t>(std::clamp<std::int64_t>(cp, 0, static_cast<std::int64_t>(count)));
  };
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const std::size_t to = i + 1 < runs.size() ? clamp(runs[i + 1][0]) : count;
    for (std::size_t cp = clamp(runs[i][0]); cp < to; ++cp) keys[cp] = runs[i][1];
  }
  return keys;
}

// The walk reads a piece's text where the property runs lie in file order. In FloatingPictures.doc the last
// piece (the end of the header story and the annotation) lies past property pages and older text, so the
// walk reads the wrong bytes there; the piece table finds them ("FILENAME Office Open XML sample.doc",
// "This is a comment.").
constexpr std::pair<const char*, const char*> kWalkMisreads[] = {{"FloatingPictures.doc", "Header"},
                                                                 {"FloatingPictures.doc", "Annotations"}};

// Our reading (text through the piece table, runs mapped through it) and the walk give the same stories on
// every corpus document: the same text, the same paragraphs with their styles and records, and the same
// character record at every position.
TEST(TkwDOCMainDocumentTest, CorpusStoriesAgreeWithRunWalk) {
  KW_SKIP_WITHOUT_CORPUS();
  const std::vector<std::filesystem::path> files = CorpusDocs();
  int status = 0;
  const std::string command = Python() + " " + KW_SCRIPTS_DIR + "/dump_doc_story_walk.py" + ShellArguments(files);
  const auto walk = ParseWalk(RunCommand(command, status));
  ASSERT_EQ(status, 0) << "scripts/dump_doc_story_walk.py needs python3-olefile (scripts/setup.sh)";
  int compared = 0;
  for (const std::filesystem::path& path : files) {
    const std::string file = path.filename().string();
    SCOPED_TRACE(file);
    const auto doc = OpenInitialized(path);
    if (doc == nullptr) continue;
    const auto found = walk.find(file);
    ASSERT_NE(found, walk.end());
    for (const char16_t* name : TkwDOCMainDocumentParser::StoryNames()) {
      const std::string storyName = UnicodeToUTF8(name);
      SCOPED_TRACE(storyName);
      if (std::any_of(std::begin(kWalkMisreads), std::end(kWalkMisreads),
                      [&](const auto& misread) { return file == misread.first && storyName == misread.second; }))
        continue;
      const TWalkStory& theirs = found->second.at(storyName);
      const UnicodeString text = doc->Main().GetStoryText(name);
      EXPECT_TRUE(text == theirs.Text) << UnicodeToUTF8(text) << "\n--- walk:\n" << UnicodeToUTF8(theirs.Text);
      std::vector<std::array<std::int64_t, 3>> paragraphs;
      for (const TkwDocParagraph& paragraph : doc->Main().GetStoryParagraphs(name))
        paragraphs.push_back({paragraph.CP, paragraph.ISTD, RecordKey(paragraph.PRL)});
      EXPECT_EQ(paragraphs, theirs.Paragraphs);
      std::vector<std::array<std::int64_t, 2>> characters;
      for (const TkwDocCharacter& character : doc->Main().GetStoryCharacters(name))
        characters.push_back({character.CP, RecordKey(character.PRL)});
      EXPECT_EQ(KeysByPosition(characters, text.size()), KeysByPosition(theirs.Characters, text.size()));
      ++compared;
    }
  }
  EXPECT_GT(compared, 0);
}

// ---------------------------------------------------------------------------------------------------------
// Story texts against two independent text extractors

bool HaveTool(const std::string& name) { return std::system(("command -v " + name + " >/dev/null").c_str()) == 0; }

// The text as a reader sees it: field instructions (between a field's begin and separator marks) and the
// anchors of pictures and drawn objects left out; other marks separate words.
UnicodeString VisibleText(const UnicodeString& text) {
  UnicodeString out;
  int instructions = 0;            // open fields still in their instruction part
  std::vector<bool> inInstruction;  // per open field
  for (const char16_t c : text) {
    if (c == 0x13) {
      inInstruction.push_back(true);
      ++instructions;
    } else if (c == 0x14 || c == 0x15) {
      if (!inInstruction.empty() && inInstruction.back()) --instructions;
      if (c == 0x14 && !inInstruction.empty()) inInstruction.back() = false;
      if (c == 0x15 && !inInstruction.empty()) inInstruction.pop_back();
    } else if (instructions == 0 && c != 0x01 && c != 0x08) {
      out.push_back(c);
    }
  }
  return out;
}

// Every story with its field instructions (as the second extractor prints them) and without object anchors.
UnicodeString TextWithInstructions(const UnicodeString& text) {
  UnicodeString out;
  for (const char16_t c : text) {
    if (c != 0x01 && c != 0x08) out.push_back(c < 0x20 ? u' ' : c);
  }
  return out;
}

// antiword's main story: what comes before the first note or text-box block, without its picture and note
// marks ("[pic]", "[1]", "[i]") and the list labels it numbers itself (the file does not store them).
UnicodeString AntiwordMainStory(const std::string& output) {
  std::string kept;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line == "-----------------------") break;
    line = std::regex_replace(line, std::regex(R"(\[(pic|[0-9]+|[ivxlc]+)\])"), " ");
    line = std::regex_replace(line, std::regex(R"(^\s*([0-9A-Za-z]{1,4}[.)]|[^\s0-9A-Za-z]{1,4})\s+)"), "");
    kept += line + "\n";
  }
  return UTF8ToUnicode(kept);
}

using TWords = std::map<UnicodeString, int>;

// Runs of letters and digits, ASCII letters lower-cased; punctuation, marks and spaces separate them.
TWords Words(const UnicodeString& text) {
  TWords words;
  UnicodeString word;
  auto isWordChar = [](char16_t c) {
    if (c < 0x80) return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    return c >= 0xC0 && c != 0xD7 && c != 0xF7 && !(c >= 0x2000 && c <= 0x2BFF) && !(c >= 0x3000 && c <= 0x303F) &&
           c < 0xE000;
  };
  for (const char16_t c : text + u" ") {
    if (isWordChar(c)) {
      word.push_back(c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c);
    } else if (!word.empty()) {
      ++words[word];
      word.clear();
    }
  }
  return words;
}

// The F1 score of two word multisets (1 when both are empty) and the words only one side has.
double WordF1(const TWords& ours, const TWords& theirs, std::string& difference) {
  int ourCount = 0;
  int theirCount = 0;
  int common = 0;
  for (const auto& [word, n] : ours) {
    ourCount += n;
    const auto found = theirs.find(word);
    const int shared = found != theirs.end() ? std::min(n, found->second) : 0;
    common += shared;
    if (n > shared) difference += " +" + UnicodeToUTF8(word);
  }
  for (const auto& [word, n] : theirs) {
    theirCount += n;
    const auto found = ours.find(word);
    if (found == ours.end() || found->second < n) difference += " -" + UnicodeToUTF8(word);
  }
  if (ourCount == 0 && theirCount == 0) return 1.0;
  return 2.0 * common / (ourCount + theirCount);
}

// Where an extractor itself misreads a corpus file, that comparison is left out; the other extractor still
// has to agree.
struct TExtractorFault {
  const char* File;
  const char* Tool;
  const char* Fault;
};
constexpr TExtractorFault kExtractorFaults[] = {
    {"FloatingPictures.doc", "catdoc", "reads its 16-bit piece between two 8-bit ones as 8-bit text"},
    {"test-fields.doc", "catdoc", "drops the paragraph that holds an annotation mark"},
};

bool ExtractorMisreads(const std::string& file, const std::string& tool) {
  return std::any_of(std::begin(kExtractorFaults), std::end(kExtractorFaults),
                     [&](const TExtractorFault& f) { return file == f.File && tool == f.Tool; });
}

// The main story against antiword (which prints it first, then notes and text boxes) and every story against
// catdoc (which prints all of them, field instructions included), word by word. antiword refuses some small
// files (exit status 1); those are compared with catdoc only.
TEST(TkwDOCMainDocumentTest, CorpusTextAgreesWithTextExtractors) {
  KW_SKIP_WITHOUT_CORPUS();
  if (!HaveTool("antiword") || !HaveTool("catdoc")) GTEST_SKIP() << "antiword or catdoc missing (scripts/setup.sh)";
  int compared = 0;
  for (const std::filesystem::path& path : CorpusDocs()) {
    const std::string file = path.filename().string();
    SCOPED_TRACE(file);
    const auto doc = OpenInitialized(path);
    if (doc == nullptr) continue;
    TkwDOCMainDocumentParser& main = doc->Main();
    const std::string quoted = ShellArguments({path});
    int status = 0;
    const std::string antiword = RunCommand("antiword -w 0 -m UTF-8.txt" + quoted + " 2>/dev/null", status);
    std::string difference;
    if (status == 0 && !ExtractorMisreads(file, "antiword")) {
      const double f1 = WordF1(Words(VisibleText(main.GetStoryText(u"MainDocument"))),
                               Words(AntiwordMainStory(antiword)), difference);
      EXPECT_GE(f1, 0.98) << "antiword; words only ours (+) or theirs (-):" << difference;
      ++compared;
    }
    const std::string catdoc = RunCommand("catdoc -w -d utf-8" + quoted + " 2>/dev/null", status);
    if (status == 0 && !ExtractorMisreads(file, "catdoc")) {
      UnicodeString all;
      for (const char16_t* story : TkwDOCMainDocumentParser::StoryNames()) all += main.GetStoryText(story);
      difference.clear();
      const double f1 = WordF1(Words(TextWithInstructions(all)), Words(UTF8ToUnicode(catdoc)), difference);
      EXPECT_GE(f1, 0.98) << "catdoc; words only ours (+) or theirs (-):" << difference;
      ++compared;
    }
  }
  EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace kw::readers
