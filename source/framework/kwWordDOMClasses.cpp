#include "kwWordDOMClasses.h"

#include "Exceptions.h"

namespace kw {

void TkwMargin::Assign(const TkwMargin& source, TkwMargin& dest) const {
  dest.SetLeft(source.GetLeft());
  dest.SetRight(source.GetRight());
  dest.SetTop(source.GetTop());
  dest.SetBottom(source.GetBottom());
}

std::unique_ptr<TkwMargin> TkwMargin::Clone() const {
  auto copy = std::make_unique<TkwMargin>();
  TkwMargin::Assign(*this, *copy);
  return copy;
}

void TkwPageMargins::Assign(const TkwMargin& source, TkwMargin& dest) const {
  auto* pageDest = dynamic_cast<TkwPageMargins*>(&dest);
  if (pageDest == nullptr) throw EInvalidCast();
  TkwMargin::Assign(source, dest);
  if (const auto* pageSource = dynamic_cast<const TkwPageMargins*>(&source)) {
    pageDest->SetHeader(pageSource->GetHeader());
    pageDest->SetFooter(pageSource->GetFooter());
    pageDest->SetGutter(pageSource->GetGutter());
  }
}

std::unique_ptr<TkwMargin> TkwPageMargins::Clone() const {
  auto copy = std::make_unique<TkwPageMargins>();
  Assign(*this, *copy);
  return copy;
}

TkwTextElement::TkwTextElement() : FFont(std::make_unique<TkwFont>()) {}

}  // namespace kw
