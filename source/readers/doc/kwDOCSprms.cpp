/*
 * Cuts a packed run of formatting modifiers into a list and carries that list out on the
 * properties of a paragraph or a run. GetPRLs stores only each modifier's group, index, operand
 * size and operand position, so the reader used to apply a list must be the one it was cut from.
 * The two Parse methods then walk the list in order, and a later modifier overrides an earlier one
 * for the same setting. On/off operands are weighed against the value already present, so style
 * formatting has to be merged in before either Parse method is called. An operand that cannot be
 * read costs only its own modifier.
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
namespace {

// The group is bits 10-12 of the modifier code. For 0xD608 the shift by 10 gives 53, and 53 & 7 is
// 5, the table group.
constexpr int kGroupParagraph = 1;
constexpr int kGroupCharacter = 2;
constexpr int kGroupTable = 5;

// This code and the next have 6 in their top three bits, the class whose operand length is stored
// in the data. They are the two that depart from the usual one-byte length.
constexpr std::int64_t kSprmTDefTable = 0xD608;
constexpr std::int64_t kSprmPChgTabs = 0xC615;
// This has its special meaning for kSprmPChgTabs alone; for other variable-length modifiers 255 is
// an ordinary length.
constexpr std::int64_t kSizeFromContents = 255;

// The two forms of paragraph and run shading; writers that store both mean the 10-byte one.
constexpr int kShading80 = 45;
constexpr int kShading = 77;
constexpr int kRunShading80 = 102;
constexpr int kRunShading = 113;

// The list holds a modifier of that group and index.
bool HasSprm(const TkwPRLList& list, int sgc, int ispmd) {
  return std::any_of(list.begin(), list.end(),
                     [&](const TkwPRL& prl) { return prl.GetSgc() == sgc && prl.GetIspmd() == ispmd; });
}

// Elements of the explicitly-set sets.
constexpr std::uint8_t kSetBold = 1;
constexpr std::uint8_t kSetItalic = 2;
constexpr std::uint8_t kSetUnderline = 4;
constexpr std::uint8_t kSetColor = 8;
constexpr std::uint8_t kSetFontSize = 16;
constexpr std::uint8_t kSetStrikeOut = 32;
// This and the next value belong to the paragraph's set, so repeating the 4 and 8 of the run marks
// above causes no clash.
constexpr std::uint8_t kSetNumberLevel = 4;
constexpr std::uint8_t kSetNumberID = 8;

// Zero and unknown values give left. A right-to-left paragraph is not considered here;
// ParseParagraphProperties swaps the sides once the whole list has been applied.
TkwHAlignment AlignmentOf(int jc) {
  switch (jc) {
    case 1: return TkwHAlignment::haCenter;
    case 2: return TkwHAlignment::haRight;
    case 3: return TkwHAlignment::haJustify;
    default: return TkwHAlignment::haLeft;
  }
}

// The set is changed in a copy and stored back, so marks included by earlier modifiers remain.
void IncludeRunMark(TkwRunProperties& properties, std::uint8_t element) {
  TkwExplicitlySetValues marks = properties.GetExplicitlySetVal();
  marks.Include(element);
  properties.SetExplicitlySetVal(marks);
}

void IncludeParaMark(TkwParagraphProperties& properties, std::uint8_t element) {
  TkwExplicitlySetParaProperties marks = properties.GetExplicitlySetParaProperties();
  marks.Include(element);
  properties.SetExplicitlySetParaProperties(marks);
}

// The mark is included when the style is switched off too, so an explicit "not bold" can be told
// from bold never having been mentioned.
void SetFontStyle(TkwRunProperties& properties, TkwFontStyle style, bool on, std::uint8_t mark) {
  TkwFontStyles styles = properties.GetFontStyle();
  if (on)
    styles.Include(style);
  else
    styles.Exclude(style);
  properties.SetFontStyle(styles);
  IncludeRunMark(properties, mark);
}

void ToggleFontStyle(TkwRunProperties& properties, TkwFontStyle style, int operand, std::uint8_t mark) {
  SetFontStyle(properties, style, Toggle(operand, properties.GetFontStyle().Contains(style)), mark);
}

// The operand length of a tab-stop change whose size byte leaves it to the contents: a count of deleted
// stops (4 bytes each), then a count of added ones (3 bytes each). -1 when the counts pass `available`.
std::int64_t ChgTabsSize(TkwBinaryReader& reader, std::int64_t available) {
  // With 2 deleted stops and 1 added, the second count lies at 1 + 4 * 2 = 9 and the operand takes
  // 9 + 1 + 3 * 1 = 13 bytes. Only the position of the second count is checked against the
  // available bytes here; GetPRLs checks the total.
  const std::int64_t start = reader.GetOffset();
  std::int64_t size = -1;
  if (available >= 1) {
    const std::int64_t addedAt = 1 + 4 * reader.GetDecimalValue(1);
    if (addedAt < available) {
      reader.Seek(start + addedAt, TkwSeekOrigin::soBegin);
      size = addedAt + 1 + 3 * reader.GetDecimalValue(1);
    }
  }
  // Reading the counts moved the reader. GetPRLs takes the current offset as the start of the
  // operand, so it has to be put back, also when the result is -1.
  reader.Seek(start, TkwSeekOrigin::soBegin);
  return size;
}

// A tab descriptor: alignment in bits 0-2 (left, centre, right, decimal, bar), leader in bits 3-5 (none,
// dots, hyphens, underscore, heavy line, middle dots).
TkwTab TabOf(int position, int descriptor) {
  TkwTab tab;
  tab.SetPosition(PxRound(position));
  using enum TkwTabStopValue;
  static constexpr TkwTabStopValue kAlignments[] = {tsvStart, tsvCenter, tsvEnd, tsvDecimal, tsvBar};
  // Descriptor 11 is binary 001 011: alignment 3 is decimal and leader 1 is dots. Three bits can
  // hold up to 7, so values beyond either table fall back to a start stop or to no leader.
  const int jc = descriptor & 7;
  tab.SetTabStopValue(jc < 5 ? kAlignments[jc] : tsvStart);
  using enum TkwTabStopChar;
  static constexpr TkwTabStopChar kLeaders[] = {tscNone, tscDot, tscHyphen, tscUnderscore, tscHeavy, tscMiddleDot};
  const int tlc = (descriptor >> 3) & 7;
  tab.SetLeadingChar(tlc < 6 ? kLeaders[tlc] : tscNone);
  return tab;
}

// sprmPChgTabsPapx and sprmPChgTabs: stops removed (at their positions, or within a distance each with the
// latter), then stops added, each replacing a stop at its position.
void ChangeTabs(TkwParagraphProperties& properties, TOperand& operand, bool withDistances) {
  TkwTabList& tabs = properties.GetTabs();
  const int removed = operand.Byte();
  std::vector<int> positions(static_cast<std::size_t>(removed));
  // The positions come first as a block and the distances follow as another, hence the separate
  // loops. Both are read before a tab is touched, so an operand cut short in this part leaves the
  // list as it was.
  for (int& position : positions) position = operand.SignedWord();
  // Zero distances make both ends of the range below equal, which leaves just the stop at the
  // exact position.
  std::vector<int> distances(positions.size(), 0);
  if (withDistances)
    for (int& distance : distances) distance = std::abs(operand.SignedWord());
  for (std::size_t i = 0; i < positions.size(); ++i) {
    // Stored tabs hold rounded pixels, so the ends of the range are rounded the same way before
    // the comparison. Position 720 with distance 30 removes the stops from PxRound(690) to
    // PxRound(750), both included.
    const int from = PxRound(positions[i] - distances[i]);
    const int to = PxRound(positions[i] + distances[i]);
    // A stop this list does not hold yet is a base style's: a clear stop removes it when styles combine.
    if (std::erase_if(tabs, [&](const TkwTab& tab) { return tab.GetPosition() >= from && tab.GetPosition() <= to; }) == 0) {
      TkwTab clear;
      clear.SetPosition(PxRound(positions[i]));
      clear.SetTabStopValue(TkwTabStopValue::tsvClear);
      tabs.push_back(clear);
    }
  }
  const int added = operand.Byte();
  std::vector<int> addedAt(static_cast<std::size_t>(added));
  // All added positions precede all descriptors, so the positions are collected here and the next
  // loop reads one descriptor for each, in the same order.
  for (int& position : addedAt) position = operand.SignedWord();
  for (const int position : addedAt) {
    const TkwTab tab = TabOf(position, operand.Byte());
    // This also takes out a clear stop put in by the loop above, so a position that is both
    // removed and added ends with the added stop. Two positions that round to the same pixel count
    // as one, and the later wins.
    std::erase_if(tabs, [&](const TkwTab& stop) { return stop.GetPosition() == tab.GetPosition(); });
    tabs.push_back(tab);
  }
}

// sprmPBrcTop80..sprmPBrcRight80 (4-byte borders, 36-39) and sprmPBrcTop..sprmPBrcRight (8-byte, 78-81).
constexpr int kFirstBorder80 = 36;
constexpr int kFirstBorder = 78;

void SetParagraphBorder(TkwParagraphProperties& properties, int ispmd, TOperand& operand) {
  // Settled before the index is shifted below, because it also decides which border layout is
  // read.
  const bool narrow = ispmd < kFirstBorder;
  const TBorderValues values = narrow ? ReadBorder80(operand) : ReadBorder(operand);
  // Maps the 4-byte indexes onto the 8-byte ones so that one switch serves both: 37 becomes 37 +
  // 42 = 79, the left side.
  if (narrow) ispmd += kFirstBorder - kFirstBorder80;
  auto border = std::make_unique<TkwBorder>();
  ApplyBorder(*border, values);
  // Created only when missing, so sides set by earlier modifiers or by a style are kept.
  if (properties.GetParaBorder() == nullptr) properties.SetParaBorder(std::make_unique<TkwParaBorder>());
  TkwParaBorder& paraBorder = *properties.GetParaBorder();
  switch (ispmd) {
    case 78: paraBorder.SetTop(std::move(border)); break;
    case 79: paraBorder.SetLeft(std::move(border)); break;
    case 80: paraBorder.SetBottom(std::move(border)); break;
    // The caller passes 36-39 or 78-81, so 81 is what remains here.
    default: paraBorder.SetRight(std::move(border)); break;
  }
}

// sprmCSymbol: the font index and the character.
void SetSymbol(TkwDocSpecificProperties& record, TOperand& operand) {
  // Both words are read before the record changes, so an operand cut short does not leave the run
  // marked as a symbol. BuildParagraphRuns replaces the text of a marked run with this one
  // character.
  const int fontIndex = operand.Word();
  const int character = operand.Word();
  record.SetIsSymbol(true);
  record.SetSymbolFontIndex(fontIndex);
  record.SetSymbolChar(static_cast<char16_t>(character));
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Cutting

TkwPRLList TkwDOCHelperFunctions::GetPRLs(TkwBinaryReader& binaryReader, std::int64_t length) const {
  TkwPRLList list;
  const std::int64_t start = binaryReader.GetOffset();
  // The reader is not moved in this case.
  if (length <= 0) return list;
  // The length is what the file claims, the limit what the data can still supply. With a claimed
  // length of 20 and 12 bytes left the limit is 12; a start beyond the end gives 0.
  const std::int64_t limit = std::min(length, std::max<std::int64_t>(binaryReader.GetLength() - start, 0));
  std::int64_t consumed = 0;
  // The next `size` bytes of the grpprl as a number, or -1 when they would pass the limit.
  const auto next = [&](std::int64_t size) -> std::int64_t {
    // A refused read moves neither the reader nor the count, so the count never passes the limit.
    if (size > limit - consumed) return -1;
    consumed += size;
    return binaryReader.GetDecimalValue(size);
  };
  while (consumed < length) {
    const std::int64_t sprm = next(2);
    if (sprm < 0) break;
    std::int64_t size = 0;
    // The top three bits give the size class. For 0x2407 they are 1, a one-byte operand; the same
    // code yields group 1 and index 7, the page break before a paragraph.
    switch (sprm >> 13) {
      case 0:
      case 1: size = 1; break;
      case 2:
      case 4:
      case 5: size = 2; break;
      case 3: size = 4; break;
      case 7: size = 3; break;
      default:
        if (sprm == kSprmTDefTable) {
          // A two-byte length that counts itself less one byte.
          const std::int64_t cb = next(2);
          // A stored length of 5 means that 4 bytes follow. A stored 0 is raised to an empty
          // operand, because -1 is kept for a failed read.
          size = cb < 0 ? -1 : std::max<std::int64_t>(cb - 1, 0);
        } else {
          // A failed read gives -1 here as well, which the check after the switch catches. By then
          // the size byte is counted as consumed, so the limit given to ChgTabsSize covers just
          // the bytes after it.
          size = next(1);
          if (sprm == kSprmPChgTabs && size == kSizeFromContents) size = ChgTabsSize(binaryReader, limit - consumed);
        }
        break;
    }
    // Without a usable size the start of the next modifier is unknown, so cutting stops and the
    // entries found so far are kept.
    if (size < 0 || size > limit - consumed) break;
    const int sprmValue = static_cast<int>(sprm);
    // The recorded offset lies after any length prefix, at the first byte of the operand proper.
    list.emplace_back(sprmValue & 0x1FF, (sprmValue >> 10) & 7, sprmValue >> 13, static_cast<int>(size),
                      binaryReader.GetOffset());
    binaryReader.Seek(size, TkwSeekOrigin::soCurrent);
    consumed += size;
  }
  // After an early stop the reader is set to where the modifiers claim to end, the place a
  // complete pass would have reached, so a caller can read on from there. The inner minimum keeps
  // start plus length from overflowing.
  if (consumed < length)
    binaryReader.Seek(start + std::min(length, std::numeric_limits<std::int64_t>::max() - start),
                      TkwSeekOrigin::soBegin);
  return list;
}

// ---------------------------------------------------------------------------------------------------------
// Paragraphs

TkwParagraphProperties* TkwDOCHelperFunctions::ParseParagraphProperties(TkwParagraph& currentParagraph,
                                                                        const TkwPRLList* list,
                                                                        TkwDOCModifierSource* parser,
                                                                        TkwBinaryReader& binaryReader) const {
  // The outcome is written into currentParagraph; the return value is null on each path.
  if (list == nullptr) return nullptr;
  ApplyPRLs(currentParagraph, *list, parser, binaryReader, false);
  // sprmPJc80 names the side of the page the lines keep to, sprmPJc the side in the paragraph's direction
  // (which older writers leave out): the former, when it comes last, swaps sides in a right-to-left paragraph.
  int last = -1;
  for (const TkwPRL& prl : *list)
    if (prl.GetSgc() == kGroupParagraph && (prl.GetIspmd() == 3 || prl.GetIspmd() == 97)) last = prl.GetIspmd();
  TkwParagraphProperties* properties = currentParagraph.GetParagraphProperties();
  // Has to wait until the whole list is applied, since the direction may be set after the
  // alignment or come from a style. Operand 0 under index 3 is read as left and becomes right
  // here; centred and justified text is unchanged.
  if (last == 3 && properties != nullptr && properties->GetRightToLeft()) {
    if (properties->GetHAlignment() == TkwHAlignment::haLeft)
      properties->SetHAlignment(TkwHAlignment::haRight);
    else if (properties->GetHAlignment() == TkwHAlignment::haRight)
      properties->SetHAlignment(TkwHAlignment::haLeft);
  }
  return nullptr;
}

// Applies the list in order. With `nested` true the list came from the Data stream, and a further
// reference to that stream inside it is not followed.
void TkwDOCHelperFunctions::ApplyPRLs(TkwParagraph& paragraph, const TkwPRLList& list, TkwDOCModifierSource* parser,
                                      TkwBinaryReader& binaryReader, bool nested) const {
  if (paragraph.GetParagraphProperties() == nullptr)
    paragraph.SetParagraphProperties(std::make_unique<TkwParagraphProperties>());
  // Writers that store both border forms of a side mean the 8-byte one.
  unsigned wideBorders = 0;
  // A pass of its own, so the 8-byte border wins wherever it stands in the list. Index 80 sets bit
  // 2, and the loop below then skips index 38, the same side in the short form.
  for (const TkwPRL& prl : list)
    if (prl.GetSgc() == kGroupParagraph && prl.GetIspmd() >= kFirstBorder && prl.GetIspmd() < kFirstBorder + 4)
      wideBorders |= 1u << (prl.GetIspmd() - kFirstBorder);
  const bool wideShading = HasSprm(list, kGroupParagraph, kShading);
  for (const TkwPRL& prl : list) {
    // The range tests come first so that the shift distance stays within 0 to 3.
    if (prl.GetSgc() == kGroupParagraph && prl.GetIspmd() >= kFirstBorder80 && prl.GetIspmd() < kFirstBorder80 + 4 &&
        (wideBorders & (1u << (prl.GetIspmd() - kFirstBorder80))) != 0)
      continue;
    if (wideShading && prl.GetSgc() == kGroupParagraph && prl.GetIspmd() == kShading80) continue;
    try {
      if (prl.GetSgc() == kGroupTable)
        ApplyTableSprm(paragraph, binaryReader, prl);
      else
        ApplyParagraphSprm(paragraph, binaryReader, parser, prl, nested);
    } catch (const ExInvalidBuffer&) {
      // The operand is cut short or lies outside the data: this modifier is dropped.
    }
  }
}

void TkwDOCHelperFunctions::ApplyParagraphSprm(TkwParagraph& paragraph, TkwBinaryReader& binaryReader,
                                               TkwDOCModifierSource* parser, const TkwPRL& prl, bool nested) const {
  if (prl.GetSgc() != kGroupParagraph) return;
  TkwParagraphProperties& properties = *paragraph.GetParagraphProperties();
  // Null when the properties carry no such record, as with the scratch paragraph that
  // BuildStoryItems reads for list labels; the table cases below test for that.
  TkwDocSpecificProperties* record = RecordOf(properties.GetAdditionalInfo());
  TOperand operand(binaryReader, prl);
  switch (prl.GetIspmd()) {
    case 3:
    case 97: properties.SetHAlignment(AlignmentOf(operand.Byte())); break;
    // The operand is weighed against the present value, so what the style gave takes part in the
    // result.
    case 7: properties.SetPageBreakBefore(Toggle(operand.Byte(), properties.GetPageBreakBefore())); break;
    case 65: properties.SetRightToLeft(operand.Byte() != 0); break;  // sprmPFBiDi
    case 13: ChangeTabs(properties, operand, false); break;           // sprmPChgTabsPapx
    case 21: ChangeTabs(properties, operand, true); break;            // sprmPChgTabs
    case 10:
      properties.SetNumberLevel(operand.Byte());
      IncludeParaMark(properties, kSetNumberLevel);
      break;
    case 11:
      properties.SetNumberID(operand.Word());
      IncludeParaMark(properties, kSetNumberID);
      break;
    case 14:
    // Both indexes set the same indent, and the later one in the list decides.
    case 93: properties.SetRightIndent(PxFloor(operand.SignedWord())); break;
    case 15:
    case 94: properties.SetLeftIndent(PxFloor(operand.SignedWord())); break;
    case 17:
    case 96: properties.SetFirstLineIndent(PxFloor(operand.SignedWord())); break;
    // Twips to pixels at 15 to the pixel, with the fraction kept: 240 gives 16.
    case 19: properties.SetSpaceBeforeExact(operand.SignedWord() / 15.0); break;
    case 20: properties.SetSpaceAfterExact(operand.SignedWord() / 15.0); break;
    case 5: properties.SetKeepLinesTogetherInSamePage(operand.Byte() != 0); break;  // sprmPFKeep
    case 49: properties.SetWidowControl(operand.Byte() != 0); break;               // sprmPFWidowControl
    case 109: properties.SetContextualSpace(operand.Byte() != 0); break;           // sprmPFContextualSpacing
    case 18: SetLineSpacing(properties, operand); break;
    case 22:
      // The table flags and the nesting level are only noted here. PlaceTableParagraph uses them
      // later to open rows and cells, and limits the level to between 1 and kMaxTableDepth.
      if (record != nullptr) record->SetIsParaInTable(operand.Byte() != 0);
      break;
    case 23:
    case 76:
      if (record != nullptr) record->SetLastParaOfRow(operand.Byte() != 0);
      break;
    case 75:
      if (record != nullptr) record->SetLastParaOfCell(operand.Byte() != 0);
      break;
    case 73:
      if (record != nullptr) record->SetTableNestedLevel(static_cast<std::int32_t>(operand.Long()));
      break;
    case 70:
    case 107: {
      const std::int64_t dataOffset = operand.Long();
      // Modifiers kept in the Data stream are applied there once; ones nested in them are ignored.
      if (!nested) ApplyNestedSprms(paragraph, dataOffset, parser);
      break;
    }
    case 36:
    case 37:
    case 38:
    case 39:
    case 78:
    case 79:
    case 80:
    case 81: SetParagraphBorder(properties, prl.GetIspmd(), operand); break;
    case kShading80: properties.SetShading(ReadShading80(operand)); break;  // sprmPShd80
    case kShading: properties.SetShading(ReadShading(operand)); break;      // sprmPShd
    default: break;
  }
}

void TkwDOCHelperFunctions::ApplyNestedSprms(TkwParagraph& paragraph, std::int64_t dataOffset,
                                             TkwDOCModifierSource* parser) const {
  // Without a parser or a filled Data stream the reference has no effect.
  TkwBinaryReader* dataReader = parser != nullptr ? parser->GetDataStreamReader() : nullptr;
  if (dataReader == nullptr || dataReader->GetLength() == 0) return;
  dataReader->Seek(dataOffset, TkwSeekOrigin::soBegin);
  // The block begins with its own two-byte length. An ExInvalidBuffer raised here is caught in
  // ApplyPRLs around the modifier that referred to the block.
  const std::int64_t cb = dataReader->GetDecimalValue(2);
  const TkwPRLList list = GetPRLs(*dataReader, cb);
  // The operands lie in the Data stream, so its reader is passed on. The true flag keeps a block
  // that refers to itself from recursing without end.
  ApplyPRLs(paragraph, list, parser, *dataReader, true);
}

// ---------------------------------------------------------------------------------------------------------
// Runs

TkwRunProperties* TkwDOCHelperFunctions::ParseTextRunProperties(TkwRun& currentTextRun, const TkwPRLList* list,
                                                                TkwDOCModifierSource* parser,
                                                                TkwBinaryReader& binaryReader) const {
  if (list == nullptr) return nullptr;
  const bool wideShading = HasSprm(*list, kGroupCharacter, kRunShading);
  for (const TkwPRL& prl : *list) {
    if (wideShading && prl.GetSgc() == kGroupCharacter && prl.GetIspmd() == kRunShading80) continue;
    try {
      ApplyCharacterSprm(currentTextRun, binaryReader, parser, prl);
    } catch (const ExInvalidBuffer&) {
      // The operand is cut short or lies outside the data: this modifier is dropped.
    }
  }
  // Runs after the loop so that the complex-script font and size replace the ordinary ones
  // whatever their order in the list.
  ApplyComplexScriptFont(currentTextRun, *list, parser, binaryReader);
  return nullptr;
}

void TkwDOCHelperFunctions::ApplyComplexScriptFont(TkwRun& run, const TkwPRLList& list, TkwDOCModifierSource* parser,
                                                   TkwBinaryReader& binaryReader) const {
  // Right-to-left runs (sprmCFBiDi) show in their complex-script font and size (sprmCFtcBi, sprmCHpsBi);
  // other runs keep the ordinary ones.
  constexpr int kFBiDi = 90;
  constexpr int kFtcBi = 94;
  constexpr int kHpsBi = 97;
  // Still null when the list is empty and the run came without properties, since
  // ApplyCharacterSprm is what creates them.
  if (run.GetRunProperties() == nullptr) return;
  TkwRunProperties& properties = *run.GetRunProperties();
  bool bidi = false;
  std::optional<int> font;
  std::optional<int> size;
  // Values are only gathered here, because the direction may stand after the font and size it
  // governs.
  for (const TkwPRL& prl : list) {
    if (prl.GetSgc() != kGroupCharacter) continue;
    try {
      TOperand operand(binaryReader, prl);
      switch (prl.GetIspmd()) {
        case kFBiDi: bidi = operand.Byte() != 0; break;
        case kFtcBi: font = operand.Word(); break;
        case kHpsBi: size = operand.Word(); break;
        default: break;
      }
    } catch (const ExInvalidBuffer&) {
      // dropped, as above
    }
  }
  if (!bidi) return;
  // A font index without a name leaves the present font in place.
  if (font && parser != nullptr && !parser->GetFontName(*font).empty()) properties.SetFontName(parser->GetFontName(*font));
  if (size && *size > 0) {
    properties.SetFontSize(RoundInt(*size / 2.0));
    IncludeRunMark(properties, kSetFontSize);
  }
}

void TkwDOCHelperFunctions::ApplyCharacterSprm(TkwRun& run, TkwBinaryReader& binaryReader, TkwDOCModifierSource* parser,
                                               const TkwPRL& prl) const {
  // Done before the group test, so a modifier of another group also leaves the run with
  // properties. Properties that exist already are not given a record, which is why the cases below
  // test for null.
  if (run.GetRunProperties() == nullptr) {
    auto properties = std::make_unique<TkwRunProperties>();
    properties->SetAdditionalInfo(std::make_unique<TkwDocSpecificProperties>());
    run.SetRunProperties(std::move(properties));
  }
  if (prl.GetSgc() != kGroupCharacter) return;
  TkwRunProperties& properties = *run.GetRunProperties();
  TkwDocSpecificProperties* record = RecordOf(properties.GetAdditionalInfo());
  TOperand operand(binaryReader, prl);
  switch (prl.GetIspmd()) {
    case 0:    // deleted with changes tracked: the document shows the text as it stands after the changes
    case 2:    // hidden as a part of a field
    case 24:
    case 144:
      // Hiding of their own kind, which no style gives and the hidden property does not undo.
      if (record != nullptr) record->SetVanished(Toggle(operand.Byte(), false));
      break;
    // Kept apart from the vanished flag above; BuildParagraphRuns leaves a run out of the
    // paragraph when either is set.
    case 60: properties.SetHidden(Toggle(operand.Byte(), properties.GetHidden())); break;
    case 3:
      if (record != nullptr) record->SetLocationOffset(operand.Long());
      break;
    case 6:
      if (record != nullptr && operand.Byte() == 1) record->SetIsBinaryData(true);
      break;
    case 9:
      if (record != nullptr) SetSymbol(*record, operand);
      break;
    case 10:
    case 86:
      if (record != nullptr && operand.Byte() != 0) record->SetIsEmbeddedObject(true);
      break;
    case 85:
      // BuildParagraphRuns takes characters 19-21 as field marks, and 1 and 8 as drawings, only in
      // runs with this flag.
      if (record != nullptr) record->SetIsSpecial(operand.Byte() != 0);
      break;
    case 12: {
      const int ico = operand.Byte();
      // Index 0 is "no highlight".
      if (ico == 0)
        properties.SetIsHighLightColor(false);
      else
        properties.SetHighLightColor(GetColorFromIco(ico));
      break;
    }
    case 66: {
      // Index 0 is the automatic colour.
      const int ico = operand.Byte();
      // Index 0 stores black along with the automatic flag, so the two have to be set together.
      properties.GetBrush().Color = GetColorFromIco(ico);
      properties.SetAutoColor(ico == 0);
      IncludeRunMark(properties, kSetColor);
      break;
    }
    case 112:
      // The colour takes the first three bytes, so the next byte read is the fourth. The size test
      // keeps a shorter operand from being read past its end.
      properties.GetBrush().Color = ReadRGB(operand);
      // The fourth byte is 0xFF for the automatic colour.
      properties.SetAutoColor(operand.GetSize() >= 4 && operand.Byte() == 0xFF);
      IncludeRunMark(properties, kSetColor);
      break;
    // Only the identifier is stored. RunPropertiesFor has already merged the style's formatting,
    // since the on/off operands here build on it.
    case 48: properties.SetStyleID(AnsiToUnicode(IntToStr(operand.Word()))); break;
    case 53: ToggleFontStyle(properties, TkwFontStyle::fsBold, operand.Byte(), kSetBold); break;
    case 54: ToggleFontStyle(properties, TkwFontStyle::fsItalic, operand.Byte(), kSetItalic); break;
    case 55: ToggleFontStyle(properties, TkwFontStyle::fsStrikeOut, operand.Byte(), kSetStrikeOut); break;
    // The operand is a kind of underline, not an on/off value: 0 removes it and any other kind
    // gives the one plain underline.
    case 62: SetFontStyle(properties, TkwFontStyle::fsUnderline, operand.Byte() != 0, kSetUnderline); break;
    case 59: properties.SetCaps(Toggle(operand.Byte(), properties.GetCaps())); break;
    case 64: properties.SetWordSpace(PxRound(operand.SignedWord())); break;
    case 67:
      // The operand counts half-points, so 24 gives size 12.
      properties.SetFontSize(RoundInt(operand.Word() / 2.0));
      IncludeRunMark(properties, kSetFontSize);
      break;
    case 72: {
      const int iss = operand.Byte();
      properties.SetTextAlignment(iss == 1   ? TkwTextAlignment::taSuperscript
                                  : iss == 2 ? TkwTextAlignment::taSubscript
                                             : TkwTextAlignment::taBaseline);
      break;
    }
    // The Latin font (sprmCRgFtc0); the East Asian one is kept apart and the other-script one does not
    // set the Latin text.
    case 79:
      if (parser != nullptr) properties.SetFontName(parser->GetFontName(operand.Word()));
      break;
    case 80:
      if (parser != nullptr) properties.SetEastAsia(parser->GetFontName(operand.Word()));
      break;
    // The complex-script settings: right-to-left, bold, italic, font and size (half-points).
    case 90: properties.SetRightToLeft(Toggle(operand.Byte(), properties.GetRightToLeft())); break;
    case 92: properties.SetComplexBold(Toggle(operand.Byte(), properties.GetComplexBold())); break;
    case 93: properties.SetComplexItalic(Toggle(operand.Byte(), properties.GetComplexItalic())); break;
    case 94: {
      const int fontIndex = operand.Word();
      if (parser != nullptr) properties.SetCS(parser->GetFontName(fontIndex));
      break;
    }
    case 97: {
      const int halfPoints = operand.Word();
      // Stored in half-points, unlike the ordinary size above. Zero and values over 3276, which is
      // 1638 points, leave the earlier size.
      if (halfPoints > 0 && halfPoints <= 3276) properties.SetComplexFontSize(halfPoints);
      break;
    }
    case kRunShading80: properties.SetShading(ReadShading80(operand)); break;  // sprmCShd80
    case kRunShading: properties.SetShading(ReadShading(operand)); break;      // sprmCShd
    default: break;
  }
}

// Indexes 0 and 1 are both black, so callers that treat 0 as automatic or as no highlight must
// test for it themselves. Index 6 gives red; a negative index gives black and one above 16 the
// last entry, light grey.
TkwRGBColor TkwDOCHelperFunctions::GetColorFromIco(int ico) noexcept {
  static constexpr TkwRGBColor kColors[] = {
      {0, 0, 0},     {0, 0, 0},     {0, 0, 255},     {0, 255, 255},   {0, 255, 0},    {255, 0, 255},
      {255, 0, 0},   {255, 255, 0}, {255, 255, 255}, {0, 0, 128},     {0, 128, 128},  {0, 128, 0},
      {128, 0, 128}, {128, 0, 0},   {128, 128, 0},   {128, 128, 128}, {192, 192, 192}};
  if (ico < 0) return kColors[0];
  return ico < static_cast<int>(std::size(kColors)) ? kColors[ico] : kColors[16];
}

}  // namespace kw::readers
