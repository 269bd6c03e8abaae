#include "kwWordDOMNumbering.h"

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
  if (numLevel) FNumberingLevels.try_emplace(level, std::move(numLevel));
}

TkwNumberLevel* TkwNumber::GetNumberingLevel(int level) const noexcept {
  const auto it = FNumberingLevels.find(level);
  return it == FNumberingLevels.end() ? nullptr : it->second.get();
}

std::shared_ptr<TkwNumberLevel> TkwNumber::RemoveNumberLevel(int level) {
  const auto node = FNumberingLevels.extract(level);
  return node.empty() ? nullptr : node.mapped();
}

std::unique_ptr<TkwNumber> TkwNumber::Clone(const TkwDocumentMediator& mediator) const {
  auto copy = std::make_unique<TkwNumber>(FNumberID);
  copy->FDependentID = FDependentID;
  copy->FNumberDefinitionType = FNumberDefinitionType;
  copy->FNumberType = FNumberType;
  copy->FNumberingLevels = FNumberingLevels;
  if (FLinkedStyle != nullptr) copy->FLinkedStyle = mediator.GetWordStyles().GetStyle(FLinkedStyle->GetStyleID());
  return copy;
}

}  // namespace kw
