#pragma once

// List definitions of a word-processing document: abstract definitions with their levels (formats, label
// patterns, start values, indents) and concrete lists that point to an abstract definition and may
// override levels. The running counters of the labels (TkwLevelInfo, TkwNumberStateManager) and the label
// strings of the number formats.
//
// Ownership: the document context owns the lists. Levels are shared: a list and its copies hold the same
// level objects, and a level lives while one of them holds it. A level owns its paragraph and run
// properties. The linked style is the style sheet's. Not thread-safe.

#include <map>
#include <memory>
#include <utility>

#include "Object.h"
#include "Strings.h"
#include "kwClasses.h"
#include "kwWordDOMClasses.h"
#include "kwWordDOMProperties.h"

namespace kw {

class TkwDocumentMediator;
class TkwStyle;

// One level of a list: its number format, label pattern, start value and the formatting of its paragraphs
// and label.
class TkwNumberLevel : public TObject {
 public:
  TkwNumberLevel();
  TkwNumberLevel(const TkwNumberLevel&) = delete;
  TkwNumberLevel& operator=(const TkwNumberLevel&) = delete;
  ~TkwNumberLevel() override;

  // The indents of the level; null when not given.
  TkwParagraphProperties* GetParagraphProperties() const noexcept { return FParagraphProperties.get(); }
  void SetParagraphProperties(std::unique_ptr<TkwParagraphProperties> value) noexcept {
    FParagraphProperties = std::move(value);
  }
  TkwNumFmt GetNumberFormat() const noexcept { return FNumberFormat; }
  void SetNumberFormat(TkwNumFmt value) noexcept { FNumberFormat = value; }
  // The paragraph style tied to this level.
  const UnicodeString& GetStyleID() const noexcept { return FStyleID; }
  void SetStyleID(UnicodeString value) { FStyleID = std::move(value); }
  int GetStartValue() const noexcept { return FStartValue; }
  void SetStartValue(int value) noexcept { FStartValue = value; }
  // The formatting of the label; null when not given.
  TkwRunProperties* GetRunProperties() const noexcept { return FRunProperties.get(); }
  void SetRunProperties(std::unique_ptr<TkwRunProperties> value) noexcept { FRunProperties = std::move(value); }
  TkwHAlignment GetHAlignment() const noexcept { return FHAlignment; }
  void SetHAlignment(TkwHAlignment value) noexcept { FHAlignment = value; }
  // The level's index as the definition states it.
  int GetLevelValue() const noexcept { return FLevelValue; }
  void SetLevelValue(int value) noexcept { FLevelValue = value; }
  // The label pattern ("%1." and the like), or the bullet character.
  const UnicodeString& GetLevelText() const noexcept { return FLevelText; }
  void SetLevelText(UnicodeString value) { FLevelText = std::move(value); }
  // The format of the latest label of this level; "{0}" at first.
  const UnicodeString& GetLevelPlaceHolder() const noexcept { return FLevelPlaceHolder; }
  void SetLevelPlaceHolder(UnicodeString value) { FLevelPlaceHolder = std::move(value); }

  // Copies of the paragraph and run properties present and the same format, level value, level text,
  // alignment, placeholder and start value; the style id is not copied.
  std::unique_ptr<TkwNumberLevel> Clone() const;

 private:
  std::unique_ptr<TkwParagraphProperties> FParagraphProperties;
  TkwNumFmt FNumberFormat = TkwNumFmt::nfBullet;
  UnicodeString FStyleID;
  int FStartValue = 1;
  std::unique_ptr<TkwRunProperties> FRunProperties;
  TkwHAlignment FHAlignment = TkwHAlignment::haLeft;
  int FLevelValue = 0;
  UnicodeString FLevelText;
  UnicodeString FLevelPlaceHolder = u"{0}";
};

// Levels by their 0-based index, in index order.
using TkwNumberLevels = std::map<int, std::shared_ptr<TkwNumberLevel>>;

// One list definition, abstract or concrete.
class TkwNumber : public TObject {
 public:
  // DependentID -1, no levels, no linked style.
  explicit TkwNumber(int numberID);
  TkwNumber(const TkwNumber&) = delete;
  TkwNumber& operator=(const TkwNumber&) = delete;
  ~TkwNumber() override;

  const TkwNumberLevels& GetNumberingLevels() const noexcept { return FNumberingLevels; }
  TkwNumDefType GetNumberDefinitionType() const noexcept { return FNumberDefinitionType; }
  void SetNumberDefinitionType(TkwNumDefType value) noexcept { FNumberDefinitionType = value; }
  int GetNumberID() const noexcept { return FNumberID; }
  // For a concrete list, the id of its abstract definition; -1 when none.
  int GetDependentID() const noexcept { return FDependentID; }
  void SetDependentID(int value) noexcept { FDependentID = value; }
  TkwNumType GetNumberType() const noexcept { return FNumberType; }
  void SetNumberType(TkwNumType value) noexcept { FNumberType = value; }
  // A numbering style that stands for this definition; null when none.
  TkwStyle* GetLinkedStyle() const noexcept { return FLinkedStyle; }
  void SetLinkedStyle(TkwStyle* value) noexcept { FLinkedStyle = value; }

  // Adds the level under level; an index already present, or a null level, is ignored.
  void AddNumberingLevel(int level, std::shared_ptr<TkwNumberLevel> numLevel);
  // Null when the list has no such level.
  TkwNumberLevel* GetNumberingLevel(int level) const noexcept;
  // Takes the level out of the list and hands it back; null when the list has no such level.
  std::shared_ptr<TkwNumberLevel> RemoveNumberLevel(int level);
  // A list with the same id, dependent id, types and level objects, whose linked style is the style of the
  // same id in mediator's style sheet (none when it has none).
  std::unique_ptr<TkwNumber> Clone(const TkwDocumentMediator& mediator) const;

 private:
  TkwNumberLevels FNumberingLevels;
  TkwNumDefType FNumberDefinitionType = TkwNumDefType::ndtHybridMultilevel;
  int FNumberID;
  int FDependentID = -1;
  TkwNumType FNumberType = TkwNumType::ntAbstract;
  TkwStyle* FLinkedStyle = nullptr;
};

// Lists by id, in id order; the dictionary owns them.
using TkwNumberDictionary = std::map<int, std::unique_ptr<TkwNumber>>;

// One running counter of a list level.
class TkwLevelInfo : public TObject {
 public:
  // Current and start both startVal.
  explicit TkwLevelInfo(int startVal) noexcept : FCurrentVal(startVal), FStartVal(startVal) {}

  int GetCurrentVal() const noexcept { return FCurrentVal; }
  void SetCurrentVal(int value) noexcept { FCurrentVal = value; }
  int GetStartVal() const noexcept { return FStartVal; }
  void SetStartVal(int value) noexcept { FStartVal = value; }

 private:
  int FCurrentVal;
  int FStartVal;
};

// Counters by (numbering id, level), in that order.
using TkwNumberStates = std::map<std::pair<int, int>, TkwLevelInfo>;

// The running counters of every list of a document and the list and level of the last numbered paragraph.
class TkwNumberStateManager : public TObject {
 public:
  TkwNumberStateManager() = default;
  TkwNumberStateManager(const TkwNumberStateManager&) = delete;
  TkwNumberStateManager& operator=(const TkwNumberStateManager&) = delete;

  int GetPrevNumberLevel() const noexcept { return FPrevNumberLevel; }
  void SetPrevNumberLevel(int value) noexcept { FPrevNumberLevel = value; }
  int GetPrevNumberId() const noexcept { return FPrevNumberId; }
  void SetPrevNumberId(int value) noexcept { FPrevNumberId = value; }
  const TkwNumberStates& GetNumberState() const noexcept { return FNumberState; }
  void SetNumberState(TkwNumberStates value) { FNumberState = std::move(value); }

  bool LevelAlreadyExists(int numID, int levelNumber) const noexcept;
  // -1 when the counter does not exist.
  int GetLevelCurrentVal(int numID, int levelNumber) const noexcept;
  int GetLevelStartVal(int numID, int levelNumber) const noexcept;
  // Sets the current value of an existing counter; nothing when there is none.
  void UpdateLevelCurrentVal(int numID, int levelNumber, int currentVal);
  // Sets the current value of the counter, created with startVal when there is none.
  void UpdateLevelCurrentVal(int numID, int levelNumber, int startVal, int currentVal);
  // Every counter of list numID at a level in [fromLevel, toLevel] goes back to one below its start.
  void RestartLevels(int numID, int fromLevel, int toLevel);
  void ResetNumberStates() noexcept { FNumberState.clear(); }

 private:
  int FPrevNumberLevel = 0;
  int FPrevNumberId = 0;
  TkwNumberStates FNumberState;
};

// Counter values above this are written in decimal digits whatever the format, which keeps letter and
// Roman labels short.
inline constexpr int kMaxFormattedLabelValue = 32767;

// The label string of counter value value in format: decimal digits, letters (a..z, aa..zz, ...), Roman
// numerals or English words; a bullet format gives decimal digits too.
UnicodeString NumberLabel(TkwNumFmt format, int value);

}  // namespace kw
