/*
 * Turns a table of cells and elements into RTF row text, descending into tables held by cells.
 * Rows and cells are added first through InsertRow and InsertCell; Encode then writes a body table
 * and has each cell write its elements through EncodeAt. A table found in a cell goes through
 * EncodeNested one level deeper, which comes back to EncodeAt for its own cells. Body rows state
 * their definition before their cells, nested rows after them. Colours are registered with the
 * shared header while the text is built, so its colour table has them only once encoding has run.
 */
#include "kwRTFTable.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>
#include <vector>

#include "kwRTFHeader.h"
#include "kwRTFUtils.h"

namespace kw::rtf {

namespace {

constexpr std::string_view kCRLF = "\r\n";

// The pattern words; a solid brush is written as a background colour instead.
std::string_view ShadingWord(TkwBrushStyle style) {
  switch (style) {
    // Zero shading lets the background colour show, which EncodeCellDefinition sets to the brush
    // colour for a solid brush.
    case TkwBrushStyle::bsSolid:
    case TkwBrushStyle::bsClear: return "\\clshdng0";
    case TkwBrushStyle::bsHorizontal: return "\\clbghoriz";
    case TkwBrushStyle::bsVertical: return "\\clbgvert";
    case TkwBrushStyle::bsFDiagonal: return "\\clbgfdiag";
    case TkwBrushStyle::bsBDiagonal: return "\\clbgbdiag";
    case TkwBrushStyle::bsCross: return "\\clbgcross";
    case TkwBrushStyle::bsDiagCross: return "\\clbgdcross";
  }
  return {};
}

std::string_view BorderStyleWord(TkwPenStyle style) {
  switch (style) {
    case TkwPenStyle::psDash: return "\\brdrdash";
    case TkwPenStyle::psDot:
    case TkwPenStyle::psAlternate: return "\\brdrdot";
    case TkwPenStyle::psDashDot: return "\\brdrdashd";
    case TkwPenStyle::psDashDotDot: return "\\brdrdashdd";
    default: return "\\brdrs";
  }
}

// An empty result stands for a single line and makes BorderLineWords fall back to the dash style;
// with any other kind the dash style is not written.
std::string_view BorderKindWord(TkwBorderKind kind) {
  switch (kind) {
    case TkwBorderKind::bkThick: return "\\brdrth";
    case TkwBorderKind::bkDouble: return "\\brdrdb";
    case TkwBorderKind::bkTriple: return "\\brdrtriple";
    case TkwBorderKind::bkThinThickSmall: return "\\brdrtnthsg";
    case TkwBorderKind::bkThickThinSmall: return "\\brdrthtnsg";
    case TkwBorderKind::bkThinThickThinSmall: return "\\brdrtnthtnsg";
    case TkwBorderKind::bkThinThickMedium: return "\\brdrtnthmg";
    case TkwBorderKind::bkThickThinMedium: return "\\brdrthtnmg";
    case TkwBorderKind::bkThinThickThinMedium: return "\\brdrtnthtnmg";
    case TkwBorderKind::bkThinThickLarge: return "\\brdrtnthlg";
    case TkwBorderKind::bkThickThinLarge: return "\\brdrthtnlg";
    case TkwBorderKind::bkThinThickThinLarge: return "\\brdrtnthtnlg";
    case TkwBorderKind::bkWave: return "\\brdrwavy";
    case TkwBorderKind::bkDoubleWave: return "\\brdrwavydb";
    case TkwBorderKind::bkDashSmallGap: return "\\brdrdashsm";
    case TkwBorderKind::bkDashDotStroked: return "\\brdrdashdotstr";
    case TkwBorderKind::bkEmboss: return "\\brdremboss";
    case TkwBorderKind::bkEngrave: return "\\brdrengrave";
    case TkwBorderKind::bkOutset: return "\\brdroutset";
    case TkwBorderKind::bkInset: return "\\brdrinset";
    case TkwBorderKind::bkSingle: break;
  }
  return {};
}

}  // namespace

// A double line of Width 120 gives \brdrdb\brdrw75 and its colour index. Width 0 is raised to 1
// here, so a caller that wants no line must not call this.
AnsiString BorderLineWords(const TkwRTFBorderLine& line, TkwRTFHeader& header) {
  // A width past 75 twips is not read.
  const std::string_view kind = BorderKindWord(line.Kind);
  AnsiString out(kind.empty() ? BorderStyleWord(line.Style) : kind);
  out += "\\brdrw" + std::to_string(std::clamp(line.Width, 1, 75));
  out += "\\brdrcf" + std::to_string(header.AddColorInfoToColorTable(line.Color));
  return out;
}

namespace {

std::string_view VerticalWord(TkwVAlignment alignment) {
  switch (alignment) {
    case TkwVAlignment::vaCenter: return "\\clvertalc";
    case TkwVAlignment::vaBottom: return "\\clvertalb";
    default: return "\\clvertalt";
  }
}

std::string_view HorizontalWord(TkwHAlignment alignment) {
  switch (alignment) {
    case TkwHAlignment::haLeft: return "\\ql";
    case TkwHAlignment::haRight: return "\\qr";
    case TkwHAlignment::haCenter: return "\\qc";
    // Justified and general alignment add no word to the cell definition.
    default: return {};
  }
}

// The groups an element's RTF leaves open at its end (braces it closes beyond its own are not counted).
int OpenGroups(std::string_view rtf) {
  int depth = 0;
  for (std::size_t i = 0; i < rtf.size(); ++i) {
    const char c = rtf[i];
    if (c == '{') {
      ++depth;
    } else if (c == '}') {
      depth = depth > 0 ? depth - 1 : 0;
    } else if (c == '\\' && i + 1 < rtf.size()) {
      // The bytes after \binN are raw data, where braces open and close nothing. For "\bin3 {{{"
      // the scan reads 3, passes the one delimiting space and continues behind the three braces.
      if (rtf.substr(i + 1, 3) == "bin") {
        std::size_t j = i + 4;
        std::size_t count = 0;
        // Stopping once count reaches the text's size keeps a long run of digits from overflowing
        // it; the min below then cuts the skip at the end of the text.
        while (j < rtf.size() && rtf[j] >= '0' && rtf[j] <= '9' && count < rtf.size())
          count = count * 10 + static_cast<std::size_t>(rtf[j++] - '0');
        if (j < rtf.size() && rtf[j] == ' ') ++j;
        // Stops one short of the end of the data because the loop's own ++i takes the last step.
        i = j + std::min(count, rtf.size() - j) - 1;
      } else {
        ++i;  // an escaped brace or backslash, or the first letter of a word
      }
    }
  }
  return depth;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// TkwRTFCell

void TkwRTFCell::InsertElement(std::unique_ptr<TkwRTFElement> element) {
  FCellElements.Add(std::move(element));
  // Overrides a count set earlier through SetElementsCount.
  FElementsCount = FCellElements.GetCount();
}

AnsiString TkwRTFCell::Encode() { return EncodeAt(1); }

AnsiString TkwRTFCell::EncodeAt(int depth) {
  // SetElementsCount can lower the number of elements written; a count above the list's size is
  // cut so that no index runs past its end.
  const int count = std::min(FElementsCount, FCellElements.GetCount());
  bool holdsTable = false;
  for (int i = 0; i < count; ++i)
    holdsTable = holdsTable || dynamic_cast<const TkwRTFTableItem*>(FCellElements[i]) != nullptr;
  // Paragraphs state their depth within a table in a cell, and beside one: the nested rows' paragraphs
  // stand deeper.
  const bool stateDepth = depth > 1 || holdsTable;
  // Each element's text; a table in the cell ends the paragraph before it like a paragraph.
  std::vector<std::pair<AnsiString, bool>> texts;
  for (int i = 0; i < count; ++i) {
    TkwRTFElement* element = FCellElements[i];
    if (auto* nested = dynamic_cast<TkwRTFTableItem*>(element)) {
      texts.emplace_back(nested->EncodeNested(depth + 1), true);
      continue;
    }
    // The depth is kept in the paragraph, so it has to be set before Encode is called on it. A
    // cell of a body table without nested tables leaves its paragraphs as they are.
    if (auto* paragraph = dynamic_cast<TkwRTFParagraph*>(element); paragraph != nullptr && stateDepth)
      paragraph->SetTableDepth(depth);
    AnsiString text = element->Encode();
    // Empty texts are dropped so that the loop below does not take one for a following element and
    // add \par after the last real paragraph.
    if (!text.empty()) texts.emplace_back(std::move(text), false);
  }
  AnsiString out(kCRLF);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    out += texts[i].first;
    if (texts[i].second) continue;
    const int open = OpenGroups(texts[i].first);
    // The \par goes inside the open group, before its brace. Two paragraphs "{A" and "{B" become
    // "{A\par}{B}" followed by the cell mark, which ends the last paragraph itself.
    if (open > 0 && i + 1 < texts.size()) out += "\\par";
    out.append(static_cast<std::size_t>(open), '}');
  }
  const bool endsWithTable = !texts.empty() && texts.back().second;
  // The cell's end mark stands in a paragraph of the cell's own depth.
  if (endsWithTable) out += "\\pard\\intbl\\itap" + std::to_string(depth) + " ";
  out += depth > 1 ? "\\nestcell" : "\\cell";
  out += kCRLF;
  return out;
}

// ---------------------------------------------------------------------------------------------------------
// TkwRTFTableItem

long long TkwRTFTableItem::R(double value) const { return RTFWholeNumber(value * FRTFFactor); }

// The row goes at the end whatever index is passed. FRows and FRowHeights grow together because
// EncodeRowDefinition reads both with the same index.
int TkwRTFTableItem::InsertRow(double rowHeight, int /*rowIndex*/) {
  FRows.emplace_back();
  FRowHeights.push_back(rowHeight);
  return ++FRowCount;
}

// The row owns the new cell and the caller gets a plain pointer to fill it in. The cell goes at
// the end of the row whatever cellIndex says, so cells must be inserted from left to right.
TkwRTFCell* TkwRTFTableItem::InsertCell(int rowIndex, double cellWidth, int /*cellIndex*/) {
  if (rowIndex < 0 || static_cast<std::size_t>(rowIndex) >= FRows.size()) throw EArgumentOutOfRangeException();
  auto cell = std::make_unique<TkwRTFCell>(FHeader);
  cell->SetWidth(cellWidth);
  return FRows[static_cast<std::size_t>(rowIndex)].Add(std::move(cell));
}

// Appends to out without clearing it, in row, cell and element order; the pointers stay owned by
// their cells.
void TkwRTFTableItem::CollectElements(std::vector<TkwRTFElement*>& out) const {
  for (const auto& row : FRows) {
    for (const auto& cell : row) {
      const int count = std::min(cell->GetElementsCount(), cell->GetCellElements().GetCount());
      for (int i = 0; i < count; ++i) {
        TkwRTFElement* element = cell->GetCellElements()[i];
        if (const auto* nested = dynamic_cast<const TkwRTFTableItem*>(element))
          nested->CollectElements(out);
        else
          out.push_back(element);
      }
    }
  }
}

AnsiString TkwRTFTableItem::EncodeCellDefinition(const TkwRTFCell& cell) {
  AnsiString out;
  // The order must match TkwRTFCellSide (top, left, bottom, right), since the index is cast to it
  // below.
  static constexpr std::array<std::string_view, 4> kSideWords = {"\\clbrdrt", "\\clbrdrl", "\\clbrdrb",
                                                                  "\\clbrdrr"};
  for (std::size_t i = 0; i < kSideWords.size(); ++i) {
    const TkwRTFBorderLine& line = cell.GetBorderLine(static_cast<TkwRTFCellSide>(i));
    if (line.Width > 0) out += AnsiString(kSideWords[i]) + BorderLineWords(line, FHeader);
  }
  const TkwRTFBrush& brush = cell.GetBrush();
  // A clear brush is no fill: the cell shows what lies behind the table.
  if (brush.Style != TkwBrushStyle::bsClear) {
    const int color = FHeader.AddColorInfoToColorTable(brush.Color);
    const int white = FHeader.AddColorInfoToColorTable(clWhite);
    // A solid brush is the cell's background colour: readers that ignore the pattern colour would paint a
    // full-strength pattern black.
    const bool solid = brush.Style == TkwBrushStyle::bsSolid;
    // For a cross brush the brush colour is the pattern's foreground on white; for a solid one
    // both words carry the brush colour.
    out += ShadingWord(brush.Style);
    out += "\\clcfpat" + std::to_string(color) + "\\clcbpat" + std::to_string(solid ? color : white);
  }
  out += VerticalWord(cell.GetVAlignment());
  out += HorizontalWord(cell.GetAlignment());
  // The cell's edge comes from Right alone, not from its width: a Right of 200 at factor 15 gives
  // \cellx3000.
  out += "\\cellx" + std::to_string(R(cell.GetRight()));
  out += kCRLF;
  return out;
}

AnsiString TkwRTFTableItem::EncodeRowDefinition(std::size_t row) {
  AnsiString out = "\\trowd\\trql";
  // A negative \trrh is an exact height in RTF, a positive one a minimum. A height of 20 at factor
  // 15 gives \trrh-300; -1 leaves the word out, so the row fits its content.
  if (FRowHeights[row] != -1) out += "\\trrh-" + std::to_string(std::llabs(R(FRowHeights[row])));
  out += "\\trleft" + std::to_string(R(FX));
  out += kCRLF;
  for (const auto& cell : FRows[row]) out += EncodeCellDefinition(*cell);
  return out;
}

AnsiString TkwRTFTableItem::Encode() {
  AnsiString out = "{";
  for (std::size_t i = 0; i < FRows.size(); ++i) {
    out += "\\pard" + EncodeRowDefinition(i);
    // Set by any table among the row's cells; it decides whether the definition is repeated before
    // \row.
    bool nested = false;
    for (const auto& cell : FRows[i]) {
      for (int j = 0; j < cell->GetCellElements().GetCount(); ++j)
        nested = nested || dynamic_cast<const TkwRTFTableItem*>(cell->GetCellElements()[j]) != nullptr;
      out += cell->EncodeAt(1);
    }
    // No blank before the row end: it would be a character between the last cell and the row. A row
    // holding tables states its definition again at its end, after theirs.
    out += "\\pard\\intbl ";
    if (nested) out += "\\itap1" + EncodeRowDefinition(i);
    out += "\\row ";
  }
  out += "\\pard}";
  return AnsiString(kCRLF) + out + AnsiString(kCRLF);
}

AnsiString TkwRTFTableItem::EncodeNested(int depth) {
  AnsiString out;
  for (std::size_t i = 0; i < FRows.size(); ++i) {
    for (const auto& cell : FRows[i]) out += cell->EncodeAt(depth);
    // The definition follows the cells, as RTF requires for nested rows. Readers that know nested
    // tables skip the \nonesttables group; older ones skip the starred group and take its \par as
    // the row's end.
    out += "{\\*\\nesttableprops " + EncodeRowDefinition(i) + "\\nestrow}{\\nonesttables\\par}";
    out += kCRLF;
  }
  return out;
}

}  // namespace kw::rtf
