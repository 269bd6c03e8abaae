/*
 * Builds sample RTF documents and, with each, the text that readers are expected to give back. A
 * builder first fills the tables of its own header, then makes the body and joins header, body and
 * a closing brace into one string. Three builders write their paragraphs by hand through one small
 * helper, while the two later ones encode the writer's own paragraph, table and section objects.
 * Random text comes from generators with fixed seeds, so a rebuilt document can be compared with a
 * stored one, and no generator or header is shared, so a change to one builder leaves the other
 * documents alone.
 */
#include "RTFWriterFixtures.h"

#include "Fonts.h"
#include "kwRTFHeader.h"
#include "kwRTFParagraph.h"
#include "kwRTFSection.h"
#include "kwRTFTable.h"
#include "kwRTFUtils.h"

namespace kw::rtf::testing {

namespace {

constexpr std::string_view kCRLF = "\r\n";

// Both ends are included: 0xD800 to 0xDBFF gives a remainder by 0x400. The plain remainder keeps
// the results the same with every standard library, which std::uniform_int_distribution does not
// promise. high must not be below low.
char16_t Pick(std::mt19937& random, char16_t low, char16_t high) {
  return static_cast<char16_t>(low + random() % (high - low + 1u));
}

// The leading \pard\plain drops the formatting of the paragraph before. The blank after \fs24
// (half points, so 12 pt) ends the control word; without it a text starting with a digit would
// change the size.
AnsiString Paragraph(int fontIndex, const UnicodeString& text, int styleIndex = -1) {
  AnsiString out = "\\pard\\plain ";
  // Style index 0 is written as \s11, index 3 as \s14, so the offset has to agree with the numbers
  // the header gives its styles. A negative index writes no style.
  if (styleIndex >= 0) out += "\\s" + std::to_string(styleIndex + 11) + " ";
  out += "\\f" + std::to_string(fontIndex) + "\\fs24 " + TextToRTF(text) + "\\par";
  out += kCRLF;
  return out;
}

// Random texts in fonts with random names.
TkwWriterFixture TextRoundTrip() {
  TkwWriterFixture fixture{"text_roundtrip", {}, {}, {}};
  // One generator serves the font names and then the texts, so another font or a longer name
  // changes every text after it.
  std::mt19937 random(20261213);
  TkwRTFHeader header;
  header.SetRandomSeed(1);
  Font plain;
  plain.SetName(u"Liberation Serif");
  header.AddFontInfoToFontTable(plain);
  std::vector<int> fonts;
  for (int i = 0; i < 6; ++i) {
    Font font;
    // The fixed first letter gives each name a plain start, whatever character is drawn after it.
    font.SetName(u"F" + RandomRTFText(random, 12));
    font.SetCharset(i % 2 == 0 ? 0 : DEFAULT_CHARSET);
    fonts.push_back(header.AddFontInfoToFontTable(font));
  }
  AnsiString body;
  for (int i = 0; i < 24; ++i) {
    // The prefixes run from "Pa" to "Px" and make each paragraph distinct; more than 26 paragraphs
    // would run past the letter z. The length drawn is 1 to 40.
    UnicodeString text = u"P" + std::u16string(1, static_cast<char16_t>(u'a' + i)) + u" " +
                         RandomRTFText(random, 1 + static_cast<int>(random() % 40));
    // The six fonts are used in turn, so paragraphs 0, 6, 12 and 18 share the first. The text has
    // to be written before the next line moves it away.
    body += Paragraph(fonts[static_cast<std::size_t>(i) % fonts.size()], text);
    fixture.Paragraphs.push_back(std::move(text));
  }
  fixture.RTF = header.Encode() + body + "}";
  return fixture;
}

// Text in fonts of Cyrillic, Central European and Greek character sets: Latin-1 letters must stay
// themselves there too.
TkwWriterFixture TextCharsets() {
  // The last value clears ANSIFontsOnly, because three of the four character sets below are not
  // ANSI.
  TkwWriterFixture fixture{"text_charsets", {}, {}, {}, false};
  std::mt19937 random(1213);
  TkwRTFHeader header;
  header.SetRandomSeed(3);
  AnsiString body;
  // The closing 0 is the ANSI set, for comparison. With eight paragraphs each set is used twice.
  const std::uint8_t charsets[] = {204, 238, 161, 0};
  for (int i = 0; i < 8; ++i) {
    Font font;
    // The name is the same for all, so only the character set tells the fonts apart.
    font.SetName(u"Liberation Sans");
    font.SetCharset(charsets[i % 4]);
    const int index = header.AddFontInfoToFontTable(font);
    // The accented letters are the ones at risk: byte 0xE9 is an e with acute in Latin-1 but a
    // Cyrillic letter in code page 1251.
    UnicodeString text = u"Q" + std::u16string(1, static_cast<char16_t>(u'a' + i)) + u" caf\u00e9 \u00c5ngstr\u00f6m ";
    text += RandomRTFText(random, 30);
    body += Paragraph(index, text);
    fixture.Paragraphs.push_back(std::move(text));
  }
  fixture.RTF = header.Encode() + body + "}";
  return fixture;
}

// Styles whose names need escaping, a bullet list and a numbered list, then paragraphs in those styles.
TkwWriterFixture HeaderStyles() {
  TkwWriterFixture fixture{"header_styles", {}, {}, {}};
  TkwRTFHeader header;
  header.SetRandomSeed(2);
  header.SetRTFFactor(1);
  header.SetDefaultTabStop(720);
  Font body;
  body.SetName(u"Liberation Sans");
  body.SetSize(12);
  Font heading = body;
  heading.SetSize(16);
  heading.SetStyle({FontStyle::Bold, FontStyle::Underline});
  Font injected;
  // Written unescaped, the first "}" would close the font's group and the rest would be read as
  // markup, with "Injected" as bold text.
  injected.SetName(u"x;}{\\b Injected}{\\f9 y");
  // Each name tries another hazard: a leading digit can be taken for the number of a control word
  // before it, a brace and a semicolon can end the style's entry early, and the last name holds
  // UTF-8 beyond ASCII.
  const char* names[] = {"Body", "2 Column", "Brace}{\\par Leak;", "Caf\xC3\xA9 \xE2\x80\x94 \xE4\xB8\xAD"};
  std::vector<int> styles;
  styles.push_back(header.AddStyleToStyleTable(body, clBlack, names[0]));
  styles.push_back(header.AddStyleToStyleTable(heading, clRed, names[1]));
  styles.push_back(header.AddStyleToStyleTable(injected, clBlue, names[2]));
  styles.push_back(header.AddStyleToStyleTable(body, clWindowText, names[3]));
  Font symbols;
  symbols.SetName(u"Symbol");
  symbols.SetCharset(2);
  // No paragraph below refers to either list; they are added so that the header has list entries
  // to write.
  header.AddListToListTable(symbols, u'\x2022', TkwHAlignment::haLeft, TkwListSpace::lsTab, 1);
  header.AddListToListTable(0, TkwHAlignment::haRight, TkwListSpace::lsSpace, 3);
  const int font = header.AddFontInfoToFontTable(body);
  AnsiString text;
  for (std::size_t i = 0; i < styles.size(); ++i) {
    UnicodeString line = u"Styled paragraph " + std::u16string(1, static_cast<char16_t>(u'1' + i));
    text += Paragraph(font, line, styles[i]);
    fixture.Paragraphs.push_back(std::move(line));
  }
  fixture.RTF = header.Encode() + text + "}";
  return fixture;
}

using Dest = TkwRTFParagraphDestination;

std::unique_ptr<TkwRTFParagraph> TableParagraph(TkwRTFHeader& header, const UnicodeString& text) {
  auto paragraph = std::make_unique<TkwRTFParagraph>(header, -1, TkwRTFParagraphDestinations{Dest::pdTable});
  paragraph->GetParagraph().InsertTextItem(text, 0, 1, {}, 24, 0, 0, 0, TkwTextRise::trNormal);
  return paragraph;
}

// A table of rows x cells, each cell holding the given paragraphs; cells 100 pixels wide.
std::unique_ptr<TkwRTFTableItem> Table(TkwRTFHeader& header,
                                       const std::vector<std::vector<std::vector<UnicodeString>>>& rows,
                                       double cellWidth = 100) {
  auto table = std::make_unique<TkwRTFTableItem>(header);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    // Only a second row gets 20 in place of -1, so a table of two rows covers both cases.
    table->InsertRow(r == 1 ? 20 : -1, static_cast<int>(r));
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      TkwRTFCell* cell = table->InsertCell(static_cast<int>(r), cellWidth, static_cast<int>(c));
      // The right edge counts from the start of the row, not of the cell: widths of 100 give 100,
      // 200, 300. This holds only while all cells of a row are equally wide.
      cell->SetRight(cellWidth * static_cast<double>(c + 1));
      // An empty list adds nothing, which leaves a cell for the caller to fill.
      for (const UnicodeString& text : rows[r][c]) cell->InsertElement(TableParagraph(header, text));
    }
  }
  return table;
}

// Paragraphs with runs of several styles and spacings, and tables (shaded, two paragraphs in a cell, a
// table in a cell) with paragraphs between and after them.
TkwWriterFixture ParagraphsTables() {
  TkwWriterFixture fixture{"paragraphs_tables", {}, {}, {}, true};
  TkwRTFHeader header;
  header.SetRandomSeed(4);
  Font serif;
  serif.SetName(u"Liberation Serif");
  header.AddFontInfoToFontTable(serif);
  header.AddColorInfoToColorTable(clBlack);
  TkwRTFElements body;
  // With an empty text the paragraph gets no text item, so the caller can insert its own runs.
  const auto paragraph = [&](const UnicodeString& text, TkwLineSpacing rule, double spacing) {
    auto p = std::make_unique<TkwRTFParagraph>(header, -1, TkwRTFParagraphDestinations{Dest::pdPage});
    p->GetParagraph().GetSettings().SetLineSpacingOption(rule);
    p->GetParagraph().GetSettings().SetLineSpacing(spacing);
    if (!text.empty()) p->GetParagraph().InsertTextItem(text, 0, 1, {}, 24, 0, 0, 0, TkwTextRise::trNormal);
    return p;
  };
  // Multiple spacing counts in 240ths of a line: 240 is single, and the 360 of the last paragraph
  // is one and a half.
  body.Add(paragraph(u"Single spaced by multiple", TkwLineSpacing::lsMultiple, 240));
  auto runs = paragraph(u"", TkwLineSpacing::lsExact, 0.1);
  // The runs join into one expected paragraph, "Under plain E=mc2 and H2O", so the blanks between
  // words must be inside the runs.
  TkwParagraphItem& item = runs->GetParagraph();
  item.InsertTextItem(u"Under", 0, 1, {FontStyle::Underline, FontStyle::StrikeOut}, 24, 0, 0, 0,
                      TkwTextRise::trNormal);
  item.InsertTextItem(u" plain E=mc", 0, 1, {FontStyle::Bold}, 24, 0, 0, 0, TkwTextRise::trNormal);
  item.InsertTextItem(u"2", 0, 1, {}, 24, 0, 0, 0, TkwTextRise::trSuperscript);
  item.InsertTextItem(u" and H", 0, 1, {}, 24, 0, 0, 0, TkwTextRise::trNormal);
  item.InsertTextItem(u"2", 0, 1, {}, 24, 0, 0, 0, TkwTextRise::trSubscript);
  item.InsertTextItem(u"O", 0, 1, {}, 24, 0, 0, 0, TkwTextRise::trNormal);
  body.Add(std::move(runs));
  auto first = Table(header, {{{u"r1c1"}, {u"r1c2"}}, {{u"r2c1"}, {u"r2c2"}}});
  // 1440 twips to the inch over 96 pixels to the inch is 15, which makes 100 pixels 1500 twips.
  first->SetRTFFactor(15);
  first->GetRow(0)[1]->SetBrush({clRed, TkwBrushStyle::bsSolid});
  body.Add(std::move(first));
  body.Add(paragraph(u"Between the tables", TkwLineSpacing::lsAtLeast, 240));
  auto second = Table(header, {{{u"first in cell", u"second in cell"}, {}}});
  // Two inner cells of 50 together are as wide as the outer cell of 100 that takes them.
  auto nested = Table(header, {{{u"inner a"}, {u"inner b"}}}, 50);
  // A plain pointer into the second table; the cell is filled before the table is moved into the
  // body, after which second is null.
  TkwRTFCell* host = second->GetRow(0)[1];
  host->InsertElement(std::move(nested));
  host->InsertElement(TableParagraph(header, u"after inner"));
  body.Add(std::move(second));
  auto tabbed = paragraph(u"", TkwLineSpacing::lsExact, 0.1);
  tabbed->GetParagraph().InsertTextItem(u"After the tables", 0, 1, {}, 24, 0, 0, 720, TkwTextRise::trNormal);
  body.Add(std::move(tabbed));
  body.Add(paragraph(u"Last paragraph", TkwLineSpacing::lsMultiple, 360));

  AnsiString text;
  for (const auto& element : body) text += element->Encode();
  fixture.RTF = header.Encode() + "\\paperw11906\\paperh16838\\margl1440\\margr1440\\margt1440\\margb1440\\sectd" +
                text + "}";
  // In document order, the nested cells between the texts of their outer cell. The list is kept by
  // hand and must follow any change to the elements above.
  fixture.Paragraphs = {u"Single spaced by multiple", u"Under plain E=mc2 and H2O", u"r1c1", u"r1c2", u"r2c1",
                        u"r2c2", u"Between the tables", u"first in cell", u"second in cell", u"inner a",
                        u"inner b", u"after inner", u"After the tables", u"Last paragraph"};
  // unrtf knows no nested table either: nothing parts the cells of a nested row.
  fixture.UnrtfParagraphs = fixture.Paragraphs;
  // Entries 9 and 10 are "inner a" and "inner b": the first takes the joined text and the second
  // goes, leaving 13 of 14. A paragraph added before them shifts both numbers.
  fixture.UnrtfParagraphs[9] = u"inner ainner b";
  fixture.UnrtfParagraphs.erase(fixture.UnrtfParagraphs.begin() + 10);
  fixture.PandocBlocks = {"P Single spaced by multiple",
                          "P Under plain E=mc2 and H2O",
                          "T 2x2",
                          "R r1c1 | r1c2",
                          "R r2c1 | r2c2",
                          "P Between the tables",
                          // pandoc knows no nested table: it joins the nested cells and reads the outer
                          // row's cells as rows.
                          "T 3x1",
                          "R first in cell / second in cell",
                          "R inner ainner b / after inner",
                          "R ",
                          "P After the tables",
                          "P Last paragraph"};
  return fixture;
}

// A new-page section, a two-column section on a new page and a continuous section after it, on Letter
// pages with one-inch margins: two pages, the second with its columns side by side.
TkwWriterFixture ThreeSections() {
  // The final 2 is the page count expected of the PDF.
  TkwWriterFixture fixture{"three_sections", {}, {}, {}, true, 2};
  TkwRTFHeader header;
  header.SetRandomSeed(5);
  Font serif;
  serif.SetName(u"Liberation Serif");
  header.AddFontInfoToFontTable(serif);
  header.AddColorInfoToColorTable(clBlack);
  TkwPageSettings letter;
  letter.SetPaperSize(TkwPaperSize::Letter);
  // The four setters need the same signature, or the list would have no single type for the loop.
  for (auto set : {&TkwPageSettings::SetLeftMargin, &TkwPageSettings::SetRightMargin, &TkwPageSettings::SetTopMargin,
                   &TkwPageSettings::SetBottomMargin})
    (letter.*set)(96);
  TkwRTFDocArea area;
  area.SetDocSettings(letter);
  // Writes the text and records it as expected in one step, so calls have to come in document
  // order.
  const auto add = [&](TkwRTFSection& section, const UnicodeString& text) {
    auto p = std::make_unique<TkwRTFParagraph>(header, -1, TkwRTFParagraphDestinations{Dest::pdPage});
    p->GetParagraph().InsertTextItem(text, 0, 1, {}, 24, 0, 0, 0, TkwTextRise::trNormal);
    section.GetBody().Add(std::move(p));
    fixture.Paragraphs.push_back(text);
  };
  // Each section is filled before the next is created, so no reference is used after the area has
  // grown.
  TkwRTFSection& first = area.CreateSection(TkwSectionType::stPage);
  first.SetPageSettings(letter);
  add(first, u"First page title");
  add(first, u"First page text stands alone on its page.");
  // 624 pixels between the margins: two columns of 300 with a gap of 24.
  TkwRTFSection& columns = area.CreateSection(2, 24, {{24, 300}, {0, 300}}, TkwSectionType::stPage);
  columns.SetPageSettings(letter);
  const char16_t* words = u" flows down the narrow column until the column is full";
  // The count has to overfill the first column, yet leave room on the second page for the rest and
  // the continuous section.
  for (int i = 1; i <= 40; ++i) {
    // Always two digits, "07" or "40", which works up to 99.
    const std::u16string number(1, static_cast<char16_t>(u'0' + i / 10));
    add(columns, u"Column paragraph " + number + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) + words);
  }
  TkwRTFSection& last = area.CreateSection(TkwSectionType::stNone);
  last.SetPageSettings(letter);
  add(last, u"Continuous section after the columns");
  fixture.RTF = header.Encode() + area.Encode() + "}";
  return fixture;
}

}  // namespace

// The length counts UTF-16 units and is a minimum: a surrogate pair drawn for the last place makes
// the text one unit longer, so length 1 can give 2. Zero or less gives an empty text. Changing the
// number or order of draws changes all the random documents.
UnicodeString RandomRTFText(std::mt19937& random, int length) {
  // Seven characters before the terminating NUL, hence the remainder by 7 below; braces and
  // backslash stand twice and so come up twice as often as the semicolon.
  static constexpr char16_t kSpecial[] = u"{}\\;\\{}";
  UnicodeString text;
  while (static_cast<int>(text.size()) < length) {
    switch (random() % 12) {
      case 0: text += kSpecial[random() % 7]; break;
      case 1: text += Pick(random, 0, 0x1F); break;  // NUL, tab, CR, LF, VT, FF and the other controls
      case 2: text += Pick(random, 0x7F, 0x9F); break;
      case 3: text += Pick(random, 0xA1, 0xFF); break;
      case 4: text += Pick(random, 0x100, 0x7FF); break;
      case 5: text += Pick(random, 0x3000, 0x9FFF); break;
      // Stops at 0xFFFD, as 0xFFFE and 0xFFFF are not characters.
      case 6: text += Pick(random, 0xE000, 0xFFFD); break;
      case 7:
        // Separate statements fix the order, high half first, both in the text and in the draws.
        text += Pick(random, 0xD800, 0xDBFF);
        text += Pick(random, 0xDC00, 0xDFFF);
        break;
      case 8: text += Pick(random, 0xD800, 0xDFFF); break;  // a lone half
      // Takes 9, 10 and 11, a quarter of the draws. It starts after the blank, which no other case
      // gives either.
      default: text += Pick(random, 0x21, 0x7E); break;
    }
  }
  return text;
}

std::vector<TkwWriterFixture> MakeWriterFixtures() {
  return {TextRoundTrip(), TextCharsets(), HeaderStyles(), ParagraphsTables(), ThreeSections(), PicturesFixture()};
}

}  // namespace kw::rtf::testing
