// List definitions, overrides and list labels of Word 97-2003 files.
#include "kwDOCLists.h"

#include <algorithm>
#include <optional>
#include <string>

#include "kwExceptions.h"
#include "kwUtils.h"
#include "kwWordDOMLayoutTags.h"
#include "kwWordDOMParagraphs.h"
#include "kwWordDOMProperties.h"
#include "kwWordDOMStyleResolver.h"
#include "kwvDOCParser.h"

namespace kw::readers {
namespace {

constexpr std::int64_t kListDefinitionSize = 28;
constexpr std::int64_t kListOverrideSize = 16;
constexpr std::int64_t kLevelOverrideSize = 8;
constexpr std::int64_t kLevelFixedSize = 28;
constexpr int kLevelCount = 9;
// The range of start values the writer allows; larger ones would make huge labels.
constexpr std::int64_t kMaxStartAt = 32767;
// Override numbers from 2047 on are reserved.
constexpr int kMaxOverride = 2047;

std::int64_t Signed32(std::int64_t value) noexcept {
  return value >= 0x80000000LL ? value - 0x100000000LL : value;
}

// The record count at `fc` (a little-endian number of `countSize` bytes), bounded by the records of
// `recordSize` bytes that both `lcb` and the stream hold after it. The reader is left after the count; 0
// when the count itself does not lie in the stream.
std::int64_t BoundedCount(TkwBinaryReader& reader, std::int64_t fc, std::int64_t lcb, std::int64_t countSize,
                          std::int64_t recordSize) {
  if (lcb < countSize || !reader.Holds(fc, countSize)) return 0;
  reader.Seek(fc, TkwSeekOrigin::soBegin);
  const std::int64_t announced = reader.GetDecimalValue(countSize);
  return std::min(announced, (std::min(lcb, reader.GetLength() - fc) - countSize) / recordSize);
}

void MarkFontSize(TkwRunProperties* properties) {
  if (properties == nullptr || properties->GetFontSize() == kUnset) return;
  TkwExplicitlySetValues marks = properties->GetExplicitlySetVal();
  marks.Include(kExplicitFontSize);
  properties->SetExplicitlySetVal(marks);
}

void RefreshFont(TkwRunProperties& properties, const UnicodeString& defaultFontName) {
  if (properties.GetFontName().empty()) properties.SetFontName(defaultFontName);
  auto font = std::make_unique<TkwFont>();
  font->Name = properties.GetFontName();
  font->Size = properties.GetFontSize() == kUnset ? 11 : properties.GetFontSize();
  font->Style = properties.GetFontStyle();
  properties.SetFont(std::move(font));
}

// The indents and spacing that from states.
void TakeIndentsAndSpacing(const TkwParagraphProperties& from, TkwParagraphProperties& to) {
  if (from.GetLeftIndent() != kUnset) to.SetLeftIndent(from.GetLeftIndent());
  if (from.GetRightIndent() != kUnset) to.SetRightIndent(from.GetRightIndent());
  if (from.GetFirstLineIndent() != kUnset) to.SetFirstLineIndent(from.GetFirstLineIndent());
  if (from.GetHanging() != kUnset) to.SetHanging(from.GetHanging());
  if (from.GetSpaceBefore() != kUnset) to.SetSpaceBeforeExact(from.GetSpaceBeforeExact());
  if (from.GetSpaceAfter() != kUnset) to.SetSpaceAfterExact(from.GetSpaceAfterExact());
}

TkwHAlignment LabelAlignment(int jc) noexcept {
  switch (jc) {
    case 1: return TkwHAlignment::haCenter;
    case 2: return TkwHAlignment::haRight;
    default: return TkwHAlignment::haLeft;
  }
}

// Control characters have no glyph; in a level text those below 9 are number placeholders.
UnicodeString WithoutControls(const UnicodeString& text) {
  UnicodeString shown;
  for (const char16_t c : text)
    if (c >= 32) shown += c;
  return shown;
}

}  // namespace

TkwLVL::TkwLVL()
    : ParagraphProperties(std::make_unique<TkwParagraphProperties>()),
      RunProperties(std::make_unique<TkwRunProperties>()) {}

TkwLVL::~TkwLVL() = default;

std::unique_ptr<TkwLVL> ReadDocListLevel(TkwBinaryReader& reader, const TkwDOCHelperFunctions& functions,
                                         TkwDOCModifierSource* source) {
  const std::int64_t start = reader.GetOffset();
  if (!reader.Holds(start, kLevelFixedSize)) throw ExInvalidBuffer(static_cast<std::uint64_t>(start));
  auto lvl = std::make_unique<TkwLVL>();
  lvl->IStartAt = std::clamp<std::int64_t>(Signed32(reader.GetDecimalValue(4)), 0, kMaxStartAt);
  lvl->Nfc = static_cast<int>(reader.GetDecimalValue(1));
  const auto flags = static_cast<int>(reader.GetDecimalValue(1));
  lvl->Jc = flags & 3;
  lvl->FIndentSav = (flags >> 4) & 1;
  lvl->FConverted = (flags >> 5) & 1;
  lvl->FTentative = (flags >> 7) & 1;
  for (int& position : lvl->RgbxchNums) position = static_cast<int>(reader.GetDecimalValue(1));
  lvl->IxchFollow = static_cast<int>(reader.GetDecimalValue(1));
  lvl->DxaIndentSav = static_cast<int>(Signed32(reader.GetDecimalValue(4)));
  reader.Seek(4, TkwSeekOrigin::soCurrent);
  lvl->CbGrpprlChpx = static_cast<int>(reader.GetDecimalValue(1));
  lvl->CbGrpprlPapx = static_cast<int>(reader.GetDecimalValue(1));
  lvl->IlvlRestartLim = static_cast<int>(reader.GetDecimalValue(1));
  lvl->Grfhic = static_cast<int>(reader.GetDecimalValue(1));

  const std::int64_t papx = reader.GetOffset();
  const std::int64_t chpx = papx + lvl->CbGrpprlPapx;
  if (!reader.Holds(papx, lvl->CbGrpprlPapx + lvl->CbGrpprlChpx + 2))
    throw ExInvalidBuffer(static_cast<std::uint64_t>(reader.GetOffset()));
  {
    TkwParagraph scratch;
    scratch.SetTag(std::make_unique<TkwparagraphTag>(&scratch));
    scratch.SetParagraphProperties(std::make_unique<TkwParagraphProperties>());
    const TkwPRLList list = functions.GetPRLs(reader, lvl->CbGrpprlPapx);
    functions.ParseParagraphProperties(scratch, &list, source, reader);
    lvl->ParagraphProperties = scratch.GetParagraphProperties()->Clone();
  }
  reader.Seek(chpx, TkwSeekOrigin::soBegin);
  {
    TkwRun scratch;
    const TkwPRLList list = functions.GetPRLs(reader, lvl->CbGrpprlChpx);
    functions.ParseTextRunProperties(scratch, &list, source, reader);
    if (scratch.GetRunProperties() != nullptr) lvl->RunProperties = scratch.GetRunProperties()->Clone();
    MarkFontSize(lvl->RunProperties.get());
  }
  reader.Seek(chpx + lvl->CbGrpprlChpx, TkwSeekOrigin::soBegin);
  lvl->Cch = static_cast<int>(reader.GetDecimalValue(2));
  if (!reader.Holds(reader.GetOffset(), 2LL * lvl->Cch))
    throw ExInvalidBuffer(static_cast<std::uint64_t>(reader.GetOffset()));
  lvl->Rgtchar.reserve(static_cast<std::size_t>(lvl->Cch));
  for (int i = 0; i < lvl->Cch; ++i) lvl->Rgtchar += static_cast<char16_t>(reader.GetDecimalValue(2));
  return lvl;
}

TkwPlfLst ReadDocListDefinitions(TkwBinaryReader& tableStream, std::int64_t fc, std::int64_t lcb,
                                 const TkwDOCHelperFunctions& functions, TkwDOCModifierSource* source) {
  TkwPlfLst plf;
  plf.CLst = static_cast<int>(BoundedCount(tableStream, fc, lcb, 2, kListDefinitionSize));
  for (int i = 0; i < plf.CLst; ++i) {
    TkwLSTF lstf;
    lstf.Lsid = tableStream.GetDecimalValue(4);
    lstf.Tplc = tableStream.GetDecimalValue(4);
    for (std::int64_t& istd : lstf.RgistdPara) istd = tableStream.GetDecimalValue(2);
    const auto flags = static_cast<int>(tableStream.GetDecimalValue(1));
    lstf.FSimpleList = flags & 1;
    lstf.FHybrid = (flags >> 4) & 1;
    lstf.Grfhic = static_cast<int>(tableStream.GetDecimalValue(1));
    plf.RdLstf.push_back(lstf);
  }
  // The level records follow the definitions: one for a simple list, nine for any other.
  try {
    for (const TkwLSTF& lstf : plf.RdLstf) {
      const int levels = lstf.FSimpleList != 0 ? 1 : kLevelCount;
      for (int k = 0; k < levels; ++k) plf.TrailingLvl.push_back(ReadDocListLevel(tableStream, functions, source));
    }
  } catch (const ExInvalidBuffer&) {
    // The levels end where the stream does; lists whose levels are missing get no labels.
  }
  return plf;
}

TkwPlfLfo ReadDocListOverrides(TkwBinaryReader& tableStream, std::int64_t fc, std::int64_t lcb,
                               const TkwDOCHelperFunctions& functions, TkwDOCModifierSource* source) {
  TkwPlfLfo plf;
  plf.Lfomac = BoundedCount(tableStream, fc, lcb, 4, kListOverrideSize);
  for (std::int64_t i = 0; i < plf.Lfomac; ++i) {
    TkwLFO lfo;
    lfo.Lsid = tableStream.GetDecimalValue(4);
    tableStream.Seek(8, TkwSeekOrigin::soCurrent);
    lfo.Clfolvl = static_cast<int>(tableStream.GetDecimalValue(1));
    lfo.IbstFltAutoNum = static_cast<int>(tableStream.GetDecimalValue(1));
    lfo.Grfhic = static_cast<int>(tableStream.GetDecimalValue(1));
    tableStream.Seek(1, TkwSeekOrigin::soCurrent);
    plf.RgLfo.push_back(lfo);
  }
  plf.RgLfoData.resize(plf.RgLfo.size());
  try {
    for (std::size_t i = 0; i < plf.RgLfo.size(); ++i) {
      TkwLFOData& data = plf.RgLfoData[i];
      if (!tableStream.Holds(tableStream.GetOffset(), 4)) break;
      data.CP = static_cast<std::int64_t>(tableStream.GetDecimalValue(4));
      for (int k = 0; k < plf.RgLfo[i].Clfolvl; ++k) {
        if (!tableStream.Holds(tableStream.GetOffset(), kLevelOverrideSize))
          throw ExInvalidBuffer(static_cast<std::uint64_t>(tableStream.GetOffset()));
        TkwLFOLVL lfolvl;
        lfolvl.IStartAt = std::clamp<std::int64_t>(Signed32(tableStream.GetDecimalValue(4)), 0, kMaxStartAt);
        const std::int64_t flags = tableStream.GetDecimalValue(1);
        lfolvl.ILvl = flags & 0x0F;
        lfolvl.FStartAt = (flags >> 4) & 1;
        lfolvl.FFromatting = (flags >> 5) & 1;
        tableStream.Seek(3, TkwSeekOrigin::soCurrent);
        if (lfolvl.FFromatting == 1) lfolvl.Lvl = ReadDocListLevel(tableStream, functions, source);
        data.RgLfoLvl.push_back(std::move(lfolvl));
      }
    }
  } catch (const ExInvalidBuffer&) {
    // Overrides after the damage keep empty data.
  }
  return plf;
}

UnicodeString GetListNumberText(std::int64_t n, int nfc) {
  const int value = static_cast<int>(std::clamp<std::int64_t>(n, -1, 0x7FFFFFFF));
  switch (nfc) {
    case 1: return NumberToRoman(value, true);
    case 2: return NumberToRoman(value, false);
    case 3: return NumberToLetters(value - 1, true);
    case 4: return NumberToLetters(value - 1, false);
    case 6: return NumberToCardinalText(value);
    case kNfcNone: return UnicodeString();
    default: return UTF8ToUnicode(std::to_string(value));
  }
}

const TkwLSTF* TkwDOCListLabels::FindDefinition(int numId, std::size_t& first) const {
  first = 0;
  if (numId <= 0 || numId >= kMaxOverride || numId > static_cast<int>(FPlfLfo.RgLfo.size())) return nullptr;
  const TkwLFO& lfo = FPlfLfo.RgLfo[static_cast<std::size_t>(numId - 1)];
  for (const TkwLSTF& lstf : FPlfLst.RdLstf) {
    if (lstf.Lsid == lfo.Lsid) return &lstf;
    first += lstf.FSimpleList != 0 ? 1 : kLevelCount;
  }
  return nullptr;
}

bool TkwDOCListLabels::IsSimpleList(int numId) const {
  std::size_t first = 0;
  const TkwLSTF* definition = FindDefinition(numId, first);
  return definition != nullptr && definition->FSimpleList != 0;
}

const TkwLVL* TkwDOCListLabels::FindLevel(int numId, int level) const {
  if (level < 0 || level >= kLevelCount) return nullptr;
  std::size_t first = 0;
  const TkwLSTF* definition = FindDefinition(numId, first);
  if (definition == nullptr) return nullptr;
  // A simple list has its one level whatever level the paragraph names.
  if (definition->FSimpleList != 0) level = 0;
  if (static_cast<std::size_t>(numId - 1) < FPlfLfo.RgLfoData.size()) {
    for (const TkwLFOLVL& lfolvl : FPlfLfo.RgLfoData[static_cast<std::size_t>(numId - 1)].RgLfoLvl)
      if (lfolvl.ILvl == level && lfolvl.FFromatting == 1 && lfolvl.Lvl != nullptr) return lfolvl.Lvl.get();
  }
  const std::size_t index = first + static_cast<std::size_t>(level);
  return index < FPlfLst.TrailingLvl.size() ? FPlfLst.TrailingLvl[index].get() : nullptr;
}

UnicodeString TkwDOCListLabels::NumberLabel(const TkwLVL& lvl, int numId, int level) {
  // The start of a level: an override's start value where it sets one, else the level record's.
  auto startOf = [&](int k) -> std::int64_t {
    if (static_cast<std::size_t>(numId - 1) < FPlfLfo.RgLfoData.size()) {
      for (const TkwLFOLVL& lfolvl : FPlfLfo.RgLfoData[static_cast<std::size_t>(numId - 1)].RgLfoLvl)
        if (lfolvl.ILvl == k && lfolvl.FStartAt == 1 && lfolvl.FFromatting == 0) return lfolvl.IStartAt;
    }
    const TkwLVL* record = k == level ? &lvl : FindLevel(numId, k);
    return record != nullptr ? record->IStartAt : lvl.IStartAt;
  };
  // An override's start value restarts its level the first time a paragraph of that override is numbered
  // at that level or below it.
  auto restartAt = [&](int k) -> std::optional<std::int64_t> {
    if (static_cast<std::size_t>(numId - 1) >= FPlfLfo.RgLfoData.size() || !FRestarted.insert({numId, k}).second)
      return std::nullopt;
    for (const TkwLFOLVL& lfolvl : FPlfLfo.RgLfoData[static_cast<std::size_t>(numId - 1)].RgLfoLvl)
      if (lfolvl.ILvl == k && lfolvl.FStartAt == 1)
        return lfolvl.FFromatting == 1 && lfolvl.Lvl != nullptr ? lfolvl.Lvl->IStartAt : lfolvl.IStartAt;
    return std::nullopt;
  };
  // The overrides of one list share its counters: numbering goes on from one override to the next.
  std::size_t first = 0;
  FindDefinition(numId, first);
  std::map<int, std::int64_t>& counters = FListCounting[first];
  for (int k = 0; k <= level; ++k) {
    if (const std::optional<std::int64_t> restart = restartAt(k)) {
      counters.erase(counters.upper_bound(k), counters.end());
      counters[k] = *restart;
      continue;
    }
    const auto found = counters.find(k);
    if (found == counters.end())
      counters[k] = startOf(k);
    else if (k == level)
      ++found->second;
  }
  counters.erase(counters.upper_bound(level), counters.end());

  // Each placeholder names its level: that level's counter in that level's number format.
  UnicodeString label;
  for (const char16_t c : lvl.Rgtchar) {
    if (c >= kLevelCount) {
      if (c >= 32) label += c;
      continue;
    }
    const int k = c;
    const TkwLVL* record = k == level ? &lvl : FindLevel(numId, k);
    const auto counter = counters.find(k);
    const std::int64_t value = counter != counters.end() ? counter->second : startOf(k);
    label += GetListNumberText(value, record != nullptr ? record->Nfc : lvl.Nfc);
  }
  return label;
}

void TkwDOCListLabels::AddListLabel(TkwParagraph& paragraph, TkwStylePropertyUpdater& updater,
                                    const UnicodeString& defaultFontName, const TkwParagraphProperties* own) {
  TkwParagraphProperties* properties = paragraph.GetParagraphProperties();
  if (properties == nullptr) return;
  const int numId = properties->GetNumberID();
  int level = properties->GetNumberLevel();
  if (numId == -1 || level == -1) return;
  const TkwLVL* lvl = FindLevel(numId, level);
  if (lvl == nullptr) return;
  // A simple list numbers every paragraph at its one level.
  if (IsSimpleList(numId)) level = 0;

  // The level's indents and spacing go over the style's, the paragraph's own over the level's.
  updater.UpdateParaProp(properties, lvl->ParagraphProperties.get());
  if (own != nullptr) TakeIndentsAndSpacing(*own, *properties);

  auto runProperties = std::make_unique<TkwRunProperties>();
  MarkFontSize(properties->GetRunProperties());
  updater.UpdateRunProp(runProperties.get(), properties->GetRunProperties());
  RefreshFont(*runProperties, defaultFontName);
  updater.UpdateRunProp(runProperties.get(), lvl->RunProperties.get());
  RefreshFont(*runProperties, defaultFontName);

  const UnicodeString text =
      lvl->Nfc == kNfcBullet ? WithoutControls(lvl->Rgtchar) : NumberLabel(*lvl, numId, level);
  auto* tag = dynamic_cast<TkwparagraphTag*>(paragraph.GetTag());
  if (text.empty() || tag == nullptr) return;
  tag->SetNumberAlignment(LabelAlignment(lvl->Jc));

  auto run = std::make_unique<TkwRun>();
  run->SetRunProperties(std::move(runProperties));
  auto item = std::make_unique<TkwTextitem>(text, run->GetFinalRunProperties());
  item->SetTag(std::make_unique<TkwTextItemTag>(item.get()));
  run->Add(item.release());
  paragraph.Insert(0, run.release());
  tag->SetIsNumParagraph(true);
}

}  // namespace kw::readers
