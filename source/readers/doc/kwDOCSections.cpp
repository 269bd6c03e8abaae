/*
 * Builds the sections of a Word document from its section table: page size, margins, columns, page
 * borders and page numbering. Sections() walks the table, moves the main stream to each section's
 * property record and hands it to ReadSectionProperties, which sets defaults and then applies the
 * modifiers in stored order. Equal column widths are worked out after the modifiers, when page
 * size and margins are known. Sections() also fills FSectionOffsets and has headers and footers
 * read when the document holds text for them.
 */
#include "kwvDOCParser.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Numbers.h"
#include "kwDOCLists.h"
#include "kwExceptions.h"
#include "kwUtils.h"
#include "kwWordDOMParagraphs.h"
#include "kwWordDOMProperties.h"
#include "kwWordDOMStyles.h"
#include "kwWordDOMTables.h"
#include "kwWordDOMMediator.h"
#include "kwWordDOMClasses.h"
#include "kwWordDOMDocument.h"
#include "kwWordDOMSections.h"

#include "kwDOCOperands.h"

namespace kw::readers {
using namespace sprm;

// ---------------------------------------------------------------------------------------------------------
// Sections

namespace {

// Column counts beyond this are cut to it.
constexpr int kMaxColumns = 64;

int SectionLength(std::int64_t raw) { return PxRound(static_cast<int>(raw)); }

// sprmSBrcTop80..sprmSBrcRight80 (4-byte borders) and sprmSBrcTop..sprmSBrcRight (8-byte borders): the
// side's border is replaced. An operand shorter than its border form is dropped.
void SetPageBorder(TkwSection& section, TkwBinaryReader& reader, const TkwPRL& prl) {
  TOperand operand(reader, prl);
  // Read in full before the section is touched: a short operand throws here and leaves the page
  // borders as they were. Numbers 43 to 46 are the 4-byte form, 52 to 55 the 8-byte form.
  const TBorderValues values = prl.GetIspmd() < 52 ? ReadBorder80(operand) : ReadBorder(operand);
  auto border = std::make_unique<TkwBorder>();
  ApplyBorder(*border, values);
  border->SetShadow(values.Shadow);
  border->SetIsFrame(values.Frame);
  if (section.GetPageBorder() == nullptr) section.SetPageBorder(std::make_unique<TkwPageBorder>());
  TkwPageBorder& pageBorder = *section.GetPageBorder();
  switch (prl.GetIspmd()) {
    case 43: case 52: pageBorder.SetTop(std::move(border)); break;
    case 44: case 53: pageBorder.SetLeft(std::move(border)); break;
    case 45: case 54: pageBorder.SetBottom(std::move(border)); break;
    default: pageBorder.SetRight(std::move(border)); break;
  }
}

// A vertical margin stored as a signed 16-bit value; negative ones (fixed margins) keep their size.
int SectionVerticalMargin(std::int64_t raw) { return SectionLength(raw >= 31680 ? 65536 - raw : raw); }

// The number format code of sprmSNfcPgn; codes other than these show decimal numbers.
TkwNumFmt PageNumberFormat(std::int64_t nfc) {
  switch (nfc) {
    case 1: return TkwNumFmt::nfUpperRoman;
    case 2: return TkwNumFmt::nfLowerRoman;
    case 3: return TkwNumFmt::nfUpperLetter;
    case 4: return TkwNumFmt::nfLowerLetter;
    default: return TkwNumFmt::nfDecimal;
  }
}

}  // namespace

void TkwDOCMainDocumentParser::ReadSectionProperties(TkwSection& section, TkwBinaryReader& reader) {
  // Word leaves out every modifier equal to these defaults.
  section.SetPageWidth(SectionLength(12240));
  section.SetPageHeight(SectionLength(15840));
  TkwPageMargins& margins = section.GetPageMargin();
  margins.SetLeft(SectionLength(1800));
  margins.SetRight(SectionLength(1800));
  margins.SetTop(SectionLength(1440));
  margins.SetBottom(SectionLength(1440));
  margins.SetHeader(SectionLength(720));
  margins.SetFooter(SectionLength(720));
  section.SetSpaceBetweenColumns(SectionLength(720));
  section.SetEqualWidthColumns(true);

  // The reader must stand on the record's two-byte size, which counts the modifiers after it and
  // not itself.
  const std::int64_t cb = reader.GetDecimalValue(2);
  const std::int64_t end = reader.GetOffset() + cb;
  const auto bytes = reader.GetBuffer();
  // Column modifiers are matched by the order they come in; the byte ahead of their value is
  // passed over. The counters move on even when there is no such column.
  int widthColumn = 0;
  int spaceColumn = 0;
  // Numbering restarts (sprmSFPgnRestart) at sprmSPgnStart2's number, else sprmSPgnStart97's, else 1.
  bool restart = false;
  std::int64_t start97 = 1;
  std::optional<std::int64_t> start2;
  // Called after each of the three numbering modifiers, so their order does not matter. With a
  // restart, 5 from 0x501C and 9 from 0x7044 give 9; without one, the section continues the
  // numbering whatever the start numbers are.
  const auto setNumbering = [&] {
    const std::int64_t start = std::clamp<std::int64_t>(start2.value_or(start97), -1, TkwSection::kMaxPageNumberStart);
    section.SetPageNumberStart(restart ? static_cast<int>(start) : TkwSection::kContinuePageNumbers);
  };
  while (reader.GetOffset() + 2 <= std::min(end, reader.GetLength())) {
    const std::int64_t sprm = reader.GetDecimalValue(2);
    // The top three bits give the operand size: 0x500B has 2 there, so 2 bytes follow; 0xD234 has
    // 6, so the next byte holds the length.
    const int spra = static_cast<int>(sprm >> 13) & 7;
    std::int64_t at = reader.GetOffset();
    std::int64_t size = 0;
    switch (spra) {
      case 0: case 1: size = 1; break;
      case 2: case 4: case 5: size = 2; break;
      case 3: size = 4; break;
      case 7: size = 3; break;
      default:
        if (!reader.Holds(at, 1)) return;
        size = bytes[at];
        ++at;
        break;
    }
    if (!reader.Holds(at, size) || at + size > end) return;
    // Moved on before the switch, so an unknown modifier is skipped by its size alone.
    reader.Seek(at + size, TkwSeekOrigin::soBegin);
    const std::int64_t value = size >= 2 ? U16(bytes, at) : (size == 1 ? bytes[at] : 0);
    auto& columns = section.GetColumns();
    switch (sprm) {
      case 0xF203:
        if (widthColumn < columns.GetCount()) columns[widthColumn]->SetWidth(SectionLength(U16(bytes, at + 1)));
        ++widthColumn;
        break;
      case 0xF204:
        if (spaceColumn < columns.GetCount()) columns[spaceColumn]->Setspace(SectionLength(U16(bytes, at + 1)));
        ++spaceColumn;
        break;
      case 0x3005: section.SetEqualWidthColumns(value == 1); break;
      case 0x3009:
        switch (value) {
          case 0: section.SetSectionType(TkwSectionType::stContinuous); break;
          case 1: section.SetSectionType(TkwSectionType::stColumnSection); break;
          case 2: section.SetSectionType(TkwSectionType::stNextPage); break;
          case 3: section.SetSectionType(TkwSectionType::stEvenPageSection); break;
          case 4: section.SetSectionType(TkwSectionType::stOddPageSection); break;
          default: break;
        }
        break;
      case 0x300A: section.SetIsTitlePage(Toggle(static_cast<int>(value), section.GetIsTitlePage())); break;
      case 0x500B: {
        // A repeated count replaces the columns, so a long list of them cannot pile up columns.
        const int count = static_cast<int>(std::min<std::int64_t>(value + 1, kMaxColumns));
        section.SetColumnsCount(count);
        columns.Clear();
        for (int i = 0; i < count; ++i) columns.Add(std::make_unique<TkwWordColumn>());
        break;
      }
      case 0x900C: section.SetSpaceBetweenColumns(SectionLength(value)); break;
      case 0xB017: margins.SetHeader(SectionLength(value)); break;
      case 0xB018: margins.SetFooter(SectionLength(value)); break;
      case 0xB021: margins.SetLeft(SectionLength(value)); break;
      case 0xB022: margins.SetRight(SectionLength(value)); break;
      case 0xB025: margins.SetGutter(SectionLength(value)); break;
      // A margin of -1440 arrives as 64096, and 65536 - 64096 gives 1440.
      case 0x9023: margins.SetTop(SectionVerticalMargin(value)); break;
      case 0x9024: margins.SetBottom(SectionVerticalMargin(value)); break;
      case 0x301D: section.SetOrientation(value == 1 ? TkwOrientation::oPortrait : TkwOrientation::oLandscape); break;
      case 0xB01F: section.SetPageWidth(SectionLength(value)); break;
      case 0xB020: section.SetPageHeight(SectionLength(value)); break;
      case 0x3228: section.SetBiDi(value == 1); break;
      case 0x300E: section.SetPageNumberFormat(PageNumberFormat(value)); break;
      case 0x3011: restart = value != 0; setNumbering(); break;
      case 0x501C: start97 = value; setNumbering(); break;
      case 0x7044:
        // Signed, so that 0xFFFFFFFF is -1, the lowest number the clamp lets through; read as
        // unsigned it would be cut to the maximum instead.
        if (size == 4) start2 = static_cast<std::int32_t>(U32(bytes, at));
        setNumbering();
        break;
      case 0x702B: case 0x702C: case 0x702D: case 0x702E:
      case 0xD234: case 0xD235: case 0xD236: case 0xD237:
        try {
          // The low nine bits number the side and form: 0x702B gives 43 and 0xD234 gives 52.
          SetPageBorder(section, reader, TkwPRL(static_cast<int>(sprm & 0x1FF), 4, spra, static_cast<int>(size), at));
        } catch (const ExInvalidBuffer&) {
          // cut short: dropped
        }
        // TOperand has moved the reader and may have stopped partway; the next modifier starts
        // after the whole operand.
        reader.Seek(at + size, TkwSeekOrigin::soBegin);
        break;
      default: break;  // 0xB010 among them: it would clear a title page set before it
    }
  }
  // Equal columns are made from the fitted text width; columns given one by one are fitted to it after.
  section.FitPageGeometry();
  if (section.GetEqualWidthColumns() && section.GetColumnsCount() > 0) {
    const int count = section.GetColumnsCount();
    const int space = section.GetSpaceBetweenColumns();
    // In pixels, a page of 816 with side margins of 120, a space of 48 and 3 columns gives (816 -
    // 240 - 96) / 3 = 160. Many columns on a narrow page can bring this to zero or less, so the
    // loop sets at least 1.
    const double width = static_cast<double>(section.GetPageWidth() - margins.GetLeft() - margins.GetRight() -
                                             static_cast<double>(space) * (count - 1)) /
                         count;
    for (int i = 0; i < std::min(count, section.GetColumns().GetCount()); ++i) {
      section.GetColumns()[i]->Setspace(space);
      section.GetColumns()[i]->SetWidth(std::max(1, RoundInt(width)));
    }
  }
  section.FitPageGeometry();
}

std::optional<ObjectList<TkwSection>> TkwDOCMainDocumentParser::Sections() {
  ObjectList<TkwSection> result;
  // Cleared ahead of the checks, so an early return leaves no offsets of a previous call.
  FSectionOffsets.clear();
  if (FTableStream == nullptr || FWordDocument == nullptr) return result;
  const TkwFIBBase& fib = FParser.GetPackage().GetFIBBase();
  const std::int64_t fc = fib.GetfcPlcfSed();
  const std::int64_t lcb = fib.GetlcbPlcfSed();
  if (lcb < 4 || !FTableStream->Holds(fc, lcb)) return result;
  const auto table = FTableStream->GetBuffer();
  // n sections take n + 1 offsets of 4 bytes and n descriptors of 12: a table of 36 bytes holds 2,
  // with the descriptors 12 bytes in. FSectionOffsets gets all n + 1 offsets, so section k runs
  // from entry k to entry k + 1.
  const std::int64_t count = (lcb - 4) / 16;
  for (std::int64_t i = 0; i <= count; ++i) FSectionOffsets.push_back(U32(table, fc + i * 4));
  const std::int64_t descriptors = fc + (count + 1) * 4;
  FPreviousSection = {};
  for (std::int64_t k = 0; k < count; ++k) {
    auto section = std::make_unique<TkwSection>();
    const std::int64_t fcSepx = U32(table, descriptors + k * 12 + 2);
    // 0xFFFFFFFF means that the section has no property record; U32 returns it as a positive
    // number, so the comparison works. The two bytes asked for are the record's size field.
    if (fcSepx != 0xFFFFFFFF && FWordDocument->Holds(fcSepx, 2)) {
      FWordDocument->Seek(fcSepx, TkwSeekOrigin::soBegin);
      ReadSectionProperties(*section, *FWordDocument);
    } else {
      // A record of size 0: no modifier is read, yet the defaults are set and the page geometry is
      // fitted as for other sections.
      TkwBinaryReader none(std::vector<std::uint8_t>{0, 0});
      ReadSectionProperties(*section, none);
    }
    if (fib.GetccpHdd() != 0) ReadHeadersFooters(*section, static_cast<std::size_t>(k));
    section->SetIsEvenOddHeaders(FMediator.GetEvenOddHeaders());
    result.Add(std::move(section));
  }
  return result;
}
}  // namespace kw::readers
