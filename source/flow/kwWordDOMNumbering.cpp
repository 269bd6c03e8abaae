/*
 * Builds and copies list definitions, keeps the running counters of their labels and turns a
 * counter value into label text. Copying a level duplicates its properties, whereas copying a list
 * shares its level objects. All counters sit in one map ordered by list and then level, so a
 * restart walks one unbroken stretch of it. A counter has to be created by the four-argument
 * UpdateLevelCurrentVal, or put in by SetNumberState, before the three-argument form has any
 * effect.
 */
#include "kwWordDOMNumbering.h"

#include <climits>

#include "Numbers.h"
#include "kwUtils.h"
#include "kwWordDOMMediator.h"
#include "kwWordDOMStyles.h"

namespace kw {

// TkwNumberLevel

TkwNumberLevel::TkwNumberLevel() = default;

TkwNumberLevel::~TkwNumberLevel() = default;

std::unique_ptr<TkwNumberLevel> TkwNumberLevel::Clone() const {
  auto copy = std::make_unique<TkwNumberLevel>();
  if (FParagraphProperties) copy->FParagraphProperties = FParagraphProperties->Clone();
  if (FRunProperties) copy->FRunProperties = FRunProperties->Clone();
  copy->FNumberFormat = FNumberFormat;
  copy->FLevelValue = FLevelValue;
  copy->FLevelText = FLevelText;
  copy->FHAlignment = FHAlignment;
  copy->FLevelPlaceHolder = FLevelPlaceHolder;
  copy->FStartValue = FStartValue;
  return copy;
}

// TkwNumber

TkwNumber::TkwNumber(int numberID) : FNumberID(numberID) {}

TkwNumber::~TkwNumber() = default;

void TkwNumber::AddNumberingLevel(int level, std::shared_ptr<TkwNumberLevel> numLevel) {
  // The first level stored under an index wins, so to override one, call RemoveNumberLevel before
  // adding the new level.
  if (numLevel) FNumberingLevels.try_emplace(level, std::move(numLevel));
}

TkwNumberLevel* TkwNumber::GetNumberingLevel(int level) const noexcept {
  const auto it = FNumberingLevels.find(level);
  return it == FNumberingLevels.end() ? nullptr : it->second.get();
}

std::shared_ptr<TkwNumberLevel> TkwNumber::RemoveNumberLevel(int level) {
  // The node keeps the list's reference until the result has been copied from it, so the level
  // survives leaving the map.
  const auto node = FNumberingLevels.extract(level);
  return node.empty() ? nullptr : node.mapped();
}

std::unique_ptr<TkwNumber> TkwNumber::Clone(const TkwDocumentMediator& mediator) const {
  auto copy = std::make_unique<TkwNumber>(FNumberID);
  copy->FDependentID = FDependentID;
  copy->FNumberDefinitionType = FNumberDefinitionType;
  copy->FNumberType = FNumberType;
  // Copies pointers only: a change made to a level through one list shows in the other.
  copy->FNumberingLevels = FNumberingLevels;
  if (FLinkedStyle != nullptr) copy->FLinkedStyle = mediator.GetWordStyles().GetStyle(FLinkedStyle->GetStyleID());
  return copy;
}

// TkwNumberStateManager

bool TkwNumberStateManager::LevelAlreadyExists(int numID, int levelNumber) const noexcept {
  return FNumberState.contains({numID, levelNumber});
}

int TkwNumberStateManager::GetLevelCurrentVal(int numID, int levelNumber) const noexcept {
  const auto it = FNumberState.find({numID, levelNumber});
  // -1 can also be a real value: a counter that starts at 0 stands at -1 after RestartLevels.
  // LevelAlreadyExists tells the two apart.
  return it == FNumberState.end() ? -1 : it->second.GetCurrentVal();
}

int TkwNumberStateManager::GetLevelStartVal(int numID, int levelNumber) const noexcept {
  const auto it = FNumberState.find({numID, levelNumber});
  return it == FNumberState.end() ? -1 : it->second.GetStartVal();
}

void TkwNumberStateManager::UpdateLevelCurrentVal(int numID, int levelNumber, int currentVal) {
  if (const auto it = FNumberState.find({numID, levelNumber}); it != FNumberState.end())
    it->second.SetCurrentVal(currentVal);
}

void TkwNumberStateManager::UpdateLevelCurrentVal(int numID, int levelNumber, int startVal, int currentVal) {
  // For an existing counter startVal is ignored: one created with start 1 keeps it even when 3 is
  // passed later.
  FNumberState.try_emplace({numID, levelNumber}, startVal).first->second.SetCurrentVal(currentVal);
}

void TkwNumberStateManager::RestartLevels(int numID, int fromLevel, int toLevel) {
  // Only the counters that exist are visited, however wide the range of levels.
  for (auto it = FNumberState.lower_bound({numID, fromLevel});
       it != FNumberState.end() && it->first <= std::pair{numID, toLevel}; ++it) {
    const int start = it->second.GetStartVal();
    // One below the start makes the next increment give the start itself: start 1 goes to 0, then
    // 1. INT_MIN stays as it is, since subtracting from it would overflow.
    it->second.SetCurrentVal(start == INT_MIN ? start : start - 1);
  }
}

UnicodeString NumberLabel(TkwNumFmt format, int value) {
  if (value > kMaxFormattedLabelValue) format = TkwNumFmt::nfDecimal;
  switch (format) {
    // Letters are counted from 0 and labels from 1, so value 1 passes 0 for "a".
    case TkwNumFmt::nfLowerLetter: return NumberToLetters(value - 1, false);
    case TkwNumFmt::nfUpperLetter: return NumberToLetters(value - 1, true);
    case TkwNumFmt::nfLowerRoman: return NumberToRoman(value, false);
    case TkwNumFmt::nfUpperRoman: return NumberToRoman(value, true);
    case TkwNumFmt::nfCardinalText: return NumberToCardinalText(value);
    case TkwNumFmt::nfBullet:
    case TkwNumFmt::nfDecimal: break;
  }
  return UTF8ToUnicode(IntToStr(value));
}

}  // namespace kw
