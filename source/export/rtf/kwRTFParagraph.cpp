#include "kwRTFParagraph.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <unordered_set>

#include "kwRTFHeader.h"
#include "kwRTFPicture.h"
#include "kwRTFTable.h"
#include "kwRTFUtils.h"
#include "kwvConvConsts.h"

namespace kw::rtf {

namespace {

constexpr std::string_view kCRLF = "\r\n";

// The four style words, every one stated: bold, italic, strike-out, underline.
AnsiString StyleWords(FontStyles style) {
  const auto word = [&](FontStyle s, int index) {
    return AnsiString(kRTFFontStyleControls[static_cast<std::size_t>(index)][style.Contains(s) ? 1 : 0]);
  };
  return word(FontStyle::Bold, 0) + word(FontStyle::Italic, 1) + word(FontStyle::StrikeOut, 3) +
         word(FontStyle::Underline, 2);
}

// The alignment words name sides of the page: a right-to-left paragraph set to its start side is set right.
std::string_view AlignmentWord(TkwHAlignment alignment, bool rightToLeft) {
  if (rightToLeft && alignment == TkwHAlignment::haLeft) return "\\qr";
  if (rightToLeft && alignment == TkwHAlignment::haRight) return "\\ql";
  switch (alignment) {
    case TkwHAlignment::haRight: return "\\qr";
    case TkwHAlignment::haCenter: return "\\qc";
    case TkwHAlignment::haJustify: return "\\qj";
    default: return "\\ql";
  }
}

// The kind word of a tab stop; a start stop (the default) and a list stop have none.
std::string_view TabKindWord(TkwTabStopValue kind) {
  switch (kind) {
    case TkwTabStopValue::tsvEnd: return "\\tqr";
    case TkwTabStopValue::tsvCenter: return "\\tqc";
    case TkwTabStopValue::tsvDecimal: return "\\tqdec";
    default: return {};
  }
}

std::string_view TabLeaderWord(TkwTabStopChar leader) {
  switch (leader) {
    case TkwTabStopChar::tscDot: return "\\tldot";
    case TkwTabStopChar::tscMiddleDot: return "\\tlmdot";
    case TkwTabStopChar::tscHyphen: return "\\tlhyph";
    case TkwTabStopChar::tscUnderscore: return "\\tlul";
    case TkwTabStopChar::tscHeavy: return "\\tlth";
    case TkwTabStopChar::tscNone: break;
  }
  return {};
}

}  // namespace

void TkwParagraphItem::InsertTextItem(const UnicodeString& text, int fontIndex, int colorIndex, FontStyles fontStyle,
                                      int fontSize, int charSet, double charSpace, double horizontalPos,
                                      TkwTextRise textRise, const std::optional<TkwComplexScript>& complex) {
  auto item = std::make_unique<TkwRTFTextItem>();
  item->Text = text;
  item->FontIndex = fontIndex;
  item->ColorIndex = colorIndex;
  item->FontStyle = fontStyle;
  item->FontSize = fontSize;
  item->CharSet = charSet;
  item->CharSpace = charSpace;
  item->TabPos = horizontalPos;
  item->TextRise = textRise;
  item->Complex = complex;
  item->Highlight = FRunHighlight;
  item->Shading = FRunShading;
  item->Symbol = FRunSymbol;
  FDocItems.Add(std::move(item));
}

void TkwParagraphItem::InsertBookmarkText(const UnicodeString& text, int fontIndex, int colorIndex,
                                          FontStyles fontStyle, int fontSize, int charSet, double charSpace,
                                          double horizontalPos, const UnicodeString& bookmarkName) {
  TkwTextItem item;
  item.Text = text;
  item.FontIndex = fontIndex;
  item.ColorIndex = colorIndex;
  item.FontStyle = fontStyle;
  item.FontSize = fontSize;
  item.CharSet = charSet;
  item.CharSpace = charSpace;
  item.TabPos = horizontalPos;
  item.IsBookmark = true;
  item.BookmarName = bookmarkName;
  FTextItems.push_back(std::move(item));
}

void TkwParagraphItem::InsertImageItem(const TkwRTFGraphic& graphic, bool behindText, const TkwRect& rectangle) {
  auto picture = std::make_unique<TkwRTFPicture>(graphic, FDocHeader);
  picture->GetSettings().SetBehindText(behindText);
  picture->SetDisplayRect(rectangle);
  FDocItems.Add(std::move(picture));
}

TkwRTFParagraph::TkwRTFParagraph(TkwRTFHeader& docHeader, int styleIndex, TkwRTFParagraphDestinations paraDest)
    : FParagraph(docHeader), FParaDest(paraDest), FDocHeader(docHeader), FStyleIndex(styleIndex) {}

long long TkwRTFParagraph::R(double value) const { return RTFWholeNumber(value * FRTFFactor); }

AnsiString TkwRTFParagraph::EncodeProperties() {
  const TkwTextFormatting& s = FParagraph.GetSettings();
  const long long start = R(s.GetLeftIndent());
  const long long end = R(s.GetRightIndent());
  AnsiString out = "\\fi" + std::to_string(R(s.GetFirstLineIndent()));
  if (s.GetRightToLeft()) {
    // \li and \ri name sides of the page to some readers and the start and end to others; \lin and \rin,
    // the start and end, come last and hold for every reader that knows them.
    out += "\\li" + std::to_string(end) + "\\ri" + std::to_string(start) + "\\lin" + std::to_string(start) +
           "\\rin" + std::to_string(end);
  } else {
    out += "\\li" + std::to_string(start) + "\\ri" + std::to_string(end);
  }
  out += "\\sa" + std::to_string(R(s.GetAfterSpace())) + "\\sb" + std::to_string(R(s.GetBeforeSpace()));
  if (s.GetUseLineSpacing()) {
    // \slmult1 makes the value a multiple of single spacing (240ths); with \slmult0 it is a height in twips.
    const TkwLineSpacing rule = s.GetLineSpacingOption();
    out += "\\sl";
    if (rule == TkwLineSpacing::lsExact) out += "-";
    out += std::to_string(std::llabs(R(s.GetLineSpacing())));
    out += rule == TkwLineSpacing::lsMultiple ? "\\slmult1" : "\\slmult0";
  }
  // Each side drawn: the side, its line (style, width in twips, colour) and its distance from the text.
  const TkwParaBorder& b = s.GetBorder();
  if (b.GetHasSides()) {
    static constexpr std::pair<TkwRTFCellSide, std::string_view> kSides[] = {
        {TkwRTFCellSide::csTop, "\\brdrt"},
        {TkwRTFCellSide::csLeft, "\\brdrl"},
        {TkwRTFCellSide::csBottom, "\\brdrb"},
        {TkwRTFCellSide::csRight, "\\brdrr"}};
    for (const auto& [side, word] : kSides) {
      const TkwRTFBorderLine& line = b.GetSide(side);
      if (line.Width <= 0) continue;
      out += AnsiString(word) + BorderLineWords(line, FDocHeader) + "\\brsp" + std::to_string(b.GetSideSpace(side));
    }
  } else if (b.GetDrawLeft() || b.GetDrawRight() || b.GetDrawTop() || b.GetDrawBottom()) {
    const AnsiString line = BorderLineWords({b.GetWidth(), b.GetColor(), b.GetStyle()}, FDocHeader) + "\\brsp" +
                            std::to_string(b.GetSpaceFromText());
    if (b.GetDrawTop()) out += "\\brdrt" + line;
    if (b.GetDrawLeft()) out += "\\brdrl" + line;
    if (b.GetDrawBottom()) out += "\\brdrb" + line;
    if (b.GetDrawRight()) out += "\\brdrr" + line;
  }
  return out + EncodeTabStops();
}

AnsiString TkwRTFParagraph::EncodeTabStops() {
  // The paragraph's own stops, then a start stop for each run that names a position no stop of the paragraph
  // stands at; all in order of position, one stop a position (the first named wins).
  std::vector<TkwRTFTabStop> stops;
  std::unordered_set<long long> taken;
  const auto add = [&](const TkwRTFTabStop& stop) {
    const long long at = R(stop.Position);
    if (at <= 0 || stop.Kind == TkwTabStopValue::tsvClear) return;
    if (taken.insert(at).second) stops.push_back(stop);
  };
  for (const TkwRTFTabStop& stop : FParagraph.GetSettings().GetTabStops()) add(stop);
  for (const auto& element : FParagraph.GetDocItems())
    if (const auto* run = dynamic_cast<const TkwRTFTextItem*>(element.get()); run != nullptr && run->TabPos > 0)
      add({run->TabPos, TkwTabStopValue::tsvStart, TkwTabStopChar::tscNone});
  std::stable_sort(stops.begin(), stops.end(),
                   [](const TkwRTFTabStop& a, const TkwRTFTabStop& b) { return a.Position < b.Position; });
  AnsiString out;
  for (const TkwRTFTabStop& stop : stops) {
    out += TabKindWord(stop.Kind);
    out += TabLeaderWord(stop.Leader);
    out += (stop.Kind == TkwTabStopValue::tsvBar ? "\\tb" : "\\tx") + std::to_string(R(stop.Position));
  }
  return out;
}

AnsiString TkwRTFParagraph::EncodeFontWords(const TkwRTFTextItem& item) {
  // The complex-script words come first, every one stated (the runs of a paragraph share one group); the
  // Latin words after \ltrch.
  AnsiString complex;
  if (item.Complex) {
    const TkwComplexScript& c = *item.Complex;
    complex = AnsiString(c.RightToLeft ? "\\rtlch" : "") + "\\af" + std::to_string(c.FontIndex) + "\\afs" +
              std::to_string(c.FontSize) + (c.Bold ? "\\ab" : "\\ab0") + (c.Italic ? "\\ai" : "\\ai0") + " \\ltrch";
  }
  if (FStyleIndex == -1) {
    return complex + "\\f" + std::to_string(item.FontIndex) + "\\cf" + std::to_string(item.ColorIndex) + "\\fs" +
           std::to_string(item.FontSize) + StyleWords(item.FontStyle);
  }
  const TkwStyle* style = FDocHeader.GetStyleManager().GetStyle(FStyleIndex);
  if (style == nullptr) return complex;
  const Font& font = style->GetFont();
  return complex + " \\" + style->GetStyleID() + "\\f" + std::to_string(FDocHeader.AddFontInfoToFontTable(font)) + "\\cf" +
         std::to_string(FDocHeader.AddColorInfoToColorTable(style->GetColor())) + "\\fs" +
         std::to_string(2 * font.GetSize()) + StyleWords(font.GetStyle());
}

AnsiString TkwRTFParagraph::EncodeRun(const TkwRTFTextItem& item, const TkwRTFTextItem* previous) {
  const bool bookmark = item.IsBookmark && !IsTableParagraph();
  AnsiString out = EncodeFontWords(item);
  if (item.Highlight > 0)
    out += "\\highlight" + std::to_string(item.Highlight);
  else if (previous != nullptr && previous->Highlight > 0)
    out += "\\highlight0";
  if (item.Shading > 0)
    out += "\\chshdng0\\chcbpat" + std::to_string(item.Shading);
  else if (previous != nullptr && previous->Shading > 0)
    out += "\\chcbpat0";
  out += " \\expndtw" + std::to_string(R(item.CharSpace)) + " ";
  // The stop was written with the paragraph.
  if (item.TabPos != 0) out += "\\tab ";
  if (bookmark) out += "{\\bkmkstart " + NameToRTF(item.BookmarName) + "}";
  if (item.TextRise == TkwTextRise::trSuperscript) out += "\\super ";
  if (item.TextRise == TkwTextRise::trSubscript) out += "\\sub ";
  out += item.Symbol ? SymbolTextToRTF(item.Text, *item.Symbol) : TextToRTF(item.Text);
  // \super0 and \sub0 for readers that do not know \nosupersub (the rest of the paragraph would stay raised).
  if (item.TextRise == TkwTextRise::trSuperscript) out += "\\super0\\nosupersub";
  if (item.TextRise == TkwTextRise::trSubscript) out += "\\sub0\\nosupersub";
  if (bookmark) out += "{\\bkmkend " + NameToRTF(item.BookmarName) + "}";
  return out;
}

AnsiString TkwRTFParagraph::Encode() { return EncodeParagraph(false); }

AnsiString TkwRTFParagraph::EncodeEndingSection() { return EncodeParagraph(!IsTableParagraph()); }

AnsiString TkwRTFParagraph::EncodeParagraph(bool endingSection) {
  FRTFFactor = 1;
  const bool table = IsTableParagraph();
  AnsiString out = table ? "\\pard\\intbl" : endingSection ? "\\pard" : "{\\pard";
  if (table && FTableDepth > 0) out += "\\itap" + std::to_string(FTableDepth);
  const auto& lists = FDocHeader.GetListTable();
  if (FParaDest.Contains(TkwRTFParagraphDestination::pdList) && FListIndex >= 0 && FListIndex < lists.GetCount())
    out += "\\" + lists[FListIndex]->GetListID();
  // A table cell holds no page break.
  if (FParagraph.GetSettings().GetPageBreakBefore() && !table) out += "\\pagebb";
  const bool rightToLeft = FParagraph.GetSettings().GetRightToLeft();
  if (rightToLeft) out += "\\rtlpar";
  out += AlignmentWord(FParagraph.GetSettings().GetAlignment(), rightToLeft);
  out += EncodeProperties();
  if (FParagraph.GetShading() > 0) out += "\\shading0\\cbpat" + std::to_string(FParagraph.GetShading());
  if (table) out += "{";
  const TkwRTFTextItem* previous = nullptr;
  for (const auto& element : FParagraph.GetDocItems()) {
    if (const auto* run = dynamic_cast<const TkwRTFTextItem*>(element.get())) {
      out += EncodeRun(*run, previous);
      previous = run;
    } else if (element->GetElementType() == TkwRTFElementType::etPicture) {
      // A picture that cannot be encoded is left out; the text around it stays.
      try {
        out += element->Encode();
      } catch (const std::exception&) {
      }
    } else if (element->GetElementType() == TkwRTFElementType::etBreak ||
               element->GetElementType() == TkwRTFElementType::etField ||
               element->GetElementType() == TkwRTFElementType::etShape) {
      out += element->Encode();
    }
  }
  if (!table && !endingSection) out += "\\par}";
  return AnsiString(kCRLF) + out + AnsiString(kCRLF);
}

}  // namespace kw::rtf
