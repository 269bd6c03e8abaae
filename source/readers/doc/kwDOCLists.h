#pragma once

// List definitions and overrides of a Word 97-2003 file (PlfLst with its level records, PlfLfo) and the list
// labels built from them: the reader numbers paragraphs itself instead of handing lists to the numbering
// tables of the model.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "Strings.h"
#include "kwDOCHelper.h"

namespace kw {
class TkwParagraph;
class TkwParagraphProperties;
class TkwRunProperties;
class TkwStylePropertyUpdater;
}  // namespace kw

namespace kw::readers {

class TkwDOCHelperFunctions;
class TkwDOCModifierSource;

// Number formats with a meaning of their own.
inline constexpr int kNfcBullet = 23;
inline constexpr int kNfcNone = 255;

// One list level: start value, number format, label alignment, level text and the level's formatting.
class TkwLVL {
 public:
  TkwLVL();
  ~TkwLVL();

  std::int64_t IStartAt = 0;
  int Nfc = 0;
  int Jc = 0;
  int FIndentSav = 0, FConverted = 0, FTentative = 0;
  // 1-based positions in the level text where a level number goes; 0 ends the list.
  std::array<int, 9> RgbxchNums{};
  int IxchFollow = 0;
  int DxaIndentSav = 0;
  int CbGrpprlChpx = 0, CbGrpprlPapx = 0, IlvlRestartLim = 0, Grfhic = 0;
  std::unique_ptr<TkwParagraphProperties> ParagraphProperties;
  std::unique_ptr<TkwRunProperties> RunProperties;
  int Cch = 0;
  // A character with a code below 9 stands for the number of that level.
  UnicodeString Rgtchar;
};

// One list definition.
struct TkwLSTF {
  std::int64_t Lsid = 0;
  std::int64_t Tplc = 0;
  std::array<std::int64_t, 9> RgistdPara{};
  int FSimpleList = 0;  // non-zero: one level, else nine
  int FHybrid = 0;
  int FAutoNum = 0;
  int Grfhic = 0;
};

// The list definitions and the level records of all of them, back to back (one for a simple list, nine for
// any other).
struct TkwPlfLst {
  int CLst = 0;
  std::vector<TkwLSTF> RdLstf;
  std::vector<std::unique_ptr<TkwLVL>> TrailingLvl;
};

// One override of a list definition.
struct TkwLFO {
  std::int64_t Lsid = 0;
  int Clfolvl = 0;
  int IbstFltAutoNum = 0;
  int Grfhic = 0;
};

// One level override; Lvl is set when the override carries a whole level record.
struct TkwLFOLVL {
  std::int64_t IStartAt = 0;
  std::int64_t ILvl = 0;
  std::int64_t FStartAt = 0;
  std::int64_t FFromatting = 0;
  std::int64_t Grfhic = 0;
  std::unique_ptr<TkwLVL> Lvl;
};

struct TkwLFOData {
  std::int64_t CP = 0;
  std::vector<TkwLFOLVL> RgLfoLvl;
};

struct TkwPlfLfo {
  std::int64_t Lfomac = 0;
  std::vector<TkwLFO> RgLfo;
  std::vector<TkwLFOData> RgLfoData;
};

// The level record at the reader's position, its modifiers applied through `functions` with operands read
// from the same reader. Raises ExInvalidBuffer when the fixed part or the level text does not lie in the
// data; modifiers cut short are dropped.
std::unique_ptr<TkwLVL> ReadDocListLevel(TkwBinaryReader& reader, const TkwDOCHelperFunctions& functions,
                                         TkwDOCModifierSource* source);

// The list definitions at `fc` (`lcb` bytes) of the table stream and exactly the level records they announce.
// The count is bounded by the length; definitions or levels that do not lie in the stream end the reading
// with what was read.
TkwPlfLst ReadDocListDefinitions(TkwBinaryReader& tableStream, std::int64_t fc, std::int64_t lcb,
                                 const TkwDOCHelperFunctions& functions, TkwDOCModifierSource* source);
// The list overrides at `fc` (`lcb` bytes) of the table stream, bounded the same way; every override has its
// data entry, empty for those after damage.
TkwPlfLfo ReadDocListOverrides(TkwBinaryReader& tableStream, std::int64_t fc, std::int64_t lcb,
                               const TkwDOCHelperFunctions& functions, TkwDOCModifierSource* source);

// The text of the counter `n` in the number format `nfc`; formats without a rule of their own are decimal,
// "none" gives the empty text.
UnicodeString GetListNumberText(std::int64_t n, int nfc);

// Numbers the list paragraphs of one document in reading order. The definitions and overrides are the
// document's; the counters run across every call.
class TkwDOCListLabels {
 public:
  TkwDOCListLabels() = default;
  TkwDOCListLabels(TkwPlfLst definitions, TkwPlfLfo overrides)
      : FPlfLst(std::move(definitions)), FPlfLfo(std::move(overrides)) {}

  // Gives a paragraph whose properties name a list override and a level its label: a first run with the
  // bullet or the formatted numbers, the level's formatting over the paragraph's style's and under the
  // indents and spacing the paragraph states itself (`own`, unset where it is silent; null: none), the label
  // alignment and the paragraph tag marked as numbered. Paragraphs outside the lists are left as they are.
  // `defaultFontName` stands in for a font name that no layer sets.
  void AddListLabel(TkwParagraph& paragraph, TkwStylePropertyUpdater& updater, const UnicodeString& defaultFontName,
                    const TkwParagraphProperties* own = nullptr);

  // The level record for override `numId` (1-based) and `level`, or null; a simple list answers its one
  // level for every level.
  const TkwLVL* FindLevel(int numId, int level) const;
  bool IsSimpleList(int numId) const;

  const TkwPlfLst& GetDefinitions() const noexcept { return FPlfLst; }
  const TkwPlfLfo& GetOverrides() const noexcept { return FPlfLfo; }

 private:
  // The definition override `numId` applies to, and the index of its first level record in `first`.
  const TkwLSTF* FindDefinition(int numId, std::size_t& first) const;
  UnicodeString NumberLabel(const TkwLVL& lvl, int numId, int level);

  TkwPlfLst FPlfLst;
  TkwPlfLfo FPlfLfo;
  // The first level record's index of a list definition -> level -> current number.
  std::map<std::size_t, std::map<int, std::int64_t>> FListCounting;
  std::set<std::pair<int, int>> FRestarted;  // (numId, level) whose start-at override has been applied
};

}  // namespace kw::readers
