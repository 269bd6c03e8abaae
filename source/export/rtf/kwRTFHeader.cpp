/*
 * Registers the fonts, colours, styles and lists of a document and writes them as the text that
 * opens it. The Add methods hand out indexes that other elements write into the body, and Encode
 * writes the entries in that same order, so entries may only be appended. Encode shows the tables
 * as they stand at the call: a font or colour registered later has an index but no entry in the
 * returned text, so the body has to be encoded first. Template, list and revision ids are drawn
 * anew at each call.
 */
#include "kwRTFHeader.h"

#include <cmath>

#include "kwRTFUtils.h"

namespace kw::rtf {

namespace {

constexpr std::string_view kCRLF = "\r\n";

// The font table's family word of a LOGFONT pitch and family; none where the family is not known.
std::string_view FamilyWord(std::uint8_t pitchAndFamily) {
  // The low four bits hold the pitch and are masked off: 0x12, a variable-pitch roman face,
  // becomes 0x10.
  switch (pitchAndFamily & 0xF0) {
    case FF_ROMAN: return "\\froman";
    case FF_SWISS: return "\\fswiss";
    case FF_MODERN: return "\\fmodern";
    case FF_SCRIPT: return "\\fscript";
    case FF_DECORATIVE: return "\\fdecor";
    default: return {};
  }
}

struct TkwCodePageCharset {
  int CodePage;
  std::uint8_t Charset;
};

constexpr TkwCodePageCharset kCodePageCharsets[] = {
    {1252, 0},   {932, 128},  {949, 129},  {1361, 130}, {936, 134},  {950, 136},  {1253, 161}, {1254, 162},
    {1258, 163}, {1255, 177}, {1256, 178}, {1257, 186}, {1251, 204}, {874, 222},  {1250, 238}, {1200, 0},
};

// J of \leveljc: left 0, right 2, center 1, justify and general 0.
int JustificationDigit(TkwHAlignment value) {
  switch (value) {
    case TkwHAlignment::haRight: return 2;
    case TkwHAlignment::haCenter: return 1;
    default: return 0;
  }
}

AnsiString FontWords(int fontIndex, int colorIndex, const Font& font) {
  const FontStyles style = font.GetStyle();
  // \fs counts half-points, so size 12 is written as \fs24.
  AnsiString out = "\\f" + std::to_string(fontIndex) + "\\cf" + std::to_string(colorIndex) + "\\fs" +
                   std::to_string(2 * font.GetSize());
  out += style.Contains(FontStyle::Bold) ? " \\b" : "\\b0";
  out += style.Contains(FontStyle::Italic) ? " \\i" : "\\i0";
  if (style.Contains(FontStyle::StrikeOut)) out += " \\strike";
  if (style.Contains(FontStyle::Underline)) out += " \\ul";
  return out;
}

}  // namespace

std::uint8_t CodePageToCharset(int codePage) noexcept {
  for (const auto& entry : kCodePageCharsets)
    if (entry.CodePage == codePage) return entry.Charset;
  // An unlisted code page gets the same 0 as 1252, so the caller cannot tell them apart.
  return 0;
}

// ---------------------------------------------------------------------------------------------------------
// TkwRTFList

AnsiString TkwRTFList::EncodeLevel(int level) {
  const bool bullet = FListType == kBulletListType;
  const std::string type = std::to_string(FListType);
  const std::string jc = std::to_string(JustificationDigit(FJustification));
  AnsiString out = "{\\listlevel\\levelnfc" + type + "\\levelnfcn" + type + "\\leveljc" + jc + "\\leveljcn" + jc +
                   "\\levelfollow" + std::to_string(static_cast<int>(FListSpace)) + "\\levelstartat" +
                   std::to_string(FInitialPos);
  out += "{\\leveltext\\leveltemplateid" + std::to_string(Random(9999));
  if (bullet) {
    // The length byte counts one character: a control symbol would write none or a control word.
    const char16_t symbol = FSymbol < 0x20 || FSymbol == 0x7F ? u'\x2022' : FSymbol;
    // \'01 is the length, the semicolon ends the text, and the empty \levelnumbers says that it
    // holds no number.
    out += "\\'01" + TextToRTF(std::u16string_view(&symbol, 1)) + ";}{\\levelnumbers;}";
    out += "\\f" + std::to_string(FFontIndex);
  } else {
    // Two characters: a placeholder equal to the level, then a period. Level 3 gives \'02\'03. and
    // \levelnumbers\'01 says the placeholder comes first. One digit after \'0 is enough because
    // level stays within 0..8.
    out += "\\'02\\'0" + std::to_string(level) + ".;}{\\levelnumbers\\'01;}";
  }
  out += "\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\fbias0\\hres0\\chhres0 \\fi-360\\li720\\lin720}";
  out += kCRLF;
  return out;
}

// The override table stays inside the list table entry, where readers do not look for it; nothing in the
// writer makes lists yet.
AnsiString TkwRTFList::Encode() {
  AnsiString out = "{\\list\\listtemplateid" + std::to_string(Random(99999)) + "\\listhybrid";
  for (int level = 0; level <= 8; ++level) out += EncodeLevel(level);
  // Drawn once and written twice, since the override finds its list by the same \listid.
  const std::string id = std::to_string(Random(99999));
  out += "{\\listname ;}\\listid" + id + "}";
  out += kCRLF;
  out += "{\\*\\listoverridetable{\\listoverride\\listid" + id + "\\listoverridecount0\\" + FListID + "}}";
  return out;
}

// ---------------------------------------------------------------------------------------------------------
// TkwRTFHeader

TkwRTFHeader::TkwRTFHeader() : FRandom(std::random_device{}()) {}

int TkwRTFHeader::AddFontInfoToFontTable(const Font& font) {
  for (std::size_t i = 0; i < FFontTable.size(); ++i)
    if (FFontTable[i].Name == font.GetName() && FFontTable[i].Charset == font.GetCharset()) {
      // An entry made without a family takes it from a later font with the same key; a known
      // family is kept.
      if (FFontTable[i].PitchAndFamily == 0) FFontTable[i].PitchAndFamily = font.GetPitchAndFamily();
      return static_cast<int>(i);
    }
  FFontTable.push_back({font.GetName(), font.GetCharset(), font.GetPitchAndFamily()});
  return static_cast<int>(FFontTable.size()) - 1;
}

int TkwRTFHeader::AddColorInfoToColorTable(TColor color) {
  // The written table opens with an empty entry for index 0, so position 0 of the vector is index
  // 1.
  for (std::size_t i = 0; i < FColorTable.size(); ++i)
    if (FColorTable[i] == color) return static_cast<int>(i) + 1;
  FColorTable.push_back(color);
  return static_cast<int>(FColorTable.size());
}

int TkwRTFHeader::AddStyleToStyleTable(const Font& font, TColor color, std::string_view styleName) {
  // The result is the style manager's index; the font and colour indexes are dropped because
  // EncodeStyle looks them up again.
  const int index = FStyleManager->InsertStyle(font, color, TkwStyleType::stCustom, styleName);
  AddFontInfoToFontTable(font);
  AddColorInfoToColorTable(color);
  return index;
}

int TkwRTFHeader::AddList(std::unique_ptr<TkwRTFList> list) {
  // The id counts from 1 and the returned index from 0: the first list is ls1 at index 0.
  // Paragraphs write this id after a backslash.
  list->SetListID("ls" + std::to_string(FListTable.GetCount() + 1));
  FListTable.Add(std::move(list));
  return FListTable.GetCount() - 1;
}

int TkwRTFHeader::AddListToListTable(const Font& font, char16_t symbol, TkwHAlignment justification,
                                     TkwListSpace listSpace, int levelStart) {
  // Each list has its own generator seeded from the header's, so SetRandomSeed does not change
  // lists added before it.
  auto list = std::make_unique<TkwRTFList>(FRandom());
  list->SetListType(TkwRTFList::kBulletListType);
  list->SetJustification(justification);
  list->SetListSpace(listSpace);
  list->SetInitialPos(levelStart);
  list->SetFontIndex(AddFontInfoToFontTable(font));
  list->SetSymbol(symbol);
  return AddList(std::move(list));
}

int TkwRTFHeader::AddListToListTable(std::uint8_t listType, TkwHAlignment justification, TkwListSpace listSpace,
                                     int levelStart) {
  auto list = std::make_unique<TkwRTFList>(FRandom());
  list->SetListType(listType);
  list->SetJustification(justification);
  list->SetListSpace(listSpace);
  list->SetInitialPos(levelStart);
  return AddList(std::move(list));
}

AnsiString TkwRTFHeader::EncodeStyle(const TkwStyle& style) {
  // These lookups append a font or colour that is not yet registered, which is why the method is
  // not const and has to run before the tables are written.
  const int fontIndex = AddFontInfoToFontTable(style.GetFont());
  const int colorIndex = AddColorInfoToColorTable(style.GetColor());
  // With \slmult1 the spacing is in 240ths of a line: 276 / 240 is 1.15 lines.
  AnsiString out = "{\\" + style.GetStyleID() + " \\ql \\li0\\ri0\\sa200\\sl276\\slmult1";
  out += "\\wrapdefault\\aspalpha\\aspnum\\faauto\\adjustright\\rin0\\lin0\\itap0";
  out += " \\rtlch\\alang1025 \\ltrch\\fcs0 ";
  out += FontWords(fontIndex, colorIndex, style.GetFont());
  out += "\\lang1033\\langfe1033\\cgrid\\langnp1033\\langfenp1033";
  // The blank ends the number, so a name starting with a digit stays whole.
  out += "\\sbasedon222 \\sqformat \\spriority0 \\styrsid" + std::to_string(FRandom() % 10000) + " ";
  out += NameToRTF(UTF8ToUnicode(style.GetStyleName())) + ";}";
  return out;
}

// The character set is chosen in order: symbol fonts keep theirs; a code page other than 1252
// overrides the entry's own, so 1251 gives 204 even for an entry with 238; under 1252 the entry's
// own is written unless it is DEFAULT_CHARSET.
AnsiString TkwRTFHeader::EncodeFontTable() const {
  AnsiString out = "{\\fonttbl";
  for (std::size_t i = 0; i < FFontTable.size(); ++i) {
    const TkwFontEntry& entry = FFontTable[i];
    out += "{\\f" + std::to_string(i) + AnsiString(FamilyWord(entry.PitchAndFamily));
    // A symbol font's codes are its own whatever the code page.
    if (entry.Charset == SYMBOL_CHARSET)
      out += "\\fcharset" + std::to_string(SYMBOL_CHARSET);
    else if (FCodePage != 1252)
      out += "\\fcharset" + std::to_string(CodePageToCharset(FCodePage));
    else if (entry.Charset != DEFAULT_CHARSET)
      out += "\\fcharset" + std::to_string(entry.Charset);
    out += " " + NameToRTF(entry.Name) + ";}";
  }
  out += "}";
  return out;
}

AnsiString TkwRTFHeader::EncodeColorTable() const {
  AnsiString out = "{\\colortbl;";
  for (const TColor color : FColorTable) {
    // System colours become RGB only here. Red is the low byte: 0x00FF8040 gives red 64, green
    // 128, blue 255.
    const TColor rgb = ColorToRGB(color);
    out += "\\red" + std::to_string(rgb & 0xFF) + "\\green" + std::to_string((rgb >> 8) & 0xFF) + "\\blue" +
           std::to_string((rgb >> 16) & 0xFF) + ";";
  }
  out += "}";
  return out;
}

AnsiString TkwRTFHeader::Encode() {
  // Styles first: they register their fonts and colours in the tables written below.
  AnsiString styles;
  const std::vector<TkwStyle> all = FStyleManager->GetStyles();
  for (const TkwStyle& style : all) styles += EncodeStyle(style);
  AnsiString lists;
  for (const auto& list : FListTable) lists += list->Encode();

  // The stop is rounded before scaling: 35.4 with a factor of 20 gives 700, not 708.
  const long long tab = RTFWholeNumber(std::nearbyint(FDefaultTabStop) * FRTFFactor);
  AnsiString out = "{\\rtf1\\ansi\\ansicpg" + std::to_string(FCodePage) + "\\deff0\\deftab" + std::to_string(tab);
  out += kCRLF;
  out += kCRLF;
  out += EncodeFontTable();
  out += kCRLF;
  out += kCRLF;
  out += EncodeColorTable();
  out += kCRLF;
  // Once there are styles the list table group is written even without lists; with neither, both
  // groups are left out.
  if (!all.empty()) {
    out += kCRLF;
    out += "{\\stylesheet" + styles + "}{\\*\\listtable" + lists + "}";
    out += kCRLF;
  } else if (!FListTable.IsEmpty()) {
    out += kCRLF;
    out += "{\\*\\listtable" + lists + "}";
    out += kCRLF;
  }
  return out;
}

}  // namespace kw::rtf
