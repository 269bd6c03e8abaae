/*
 * Creates a document's context with an empty style sheet and resource collection, and duplicates
 * one for another handler by cloning styles and lists into a fresh context.
 */
#include "kwWordDOMMediator.h"

namespace kw {
namespace {

// Copies of source's lists under the same ids, made for mediator.
TkwNumberDictionary CloneNumbers(const TkwNumberDictionary& source, const TkwDocumentMediator& mediator) {
  TkwNumberDictionary copy;
  // An id whose list is null is left out of the copy.
  for (const auto& [numberID, number] : source)
    if (number) copy.emplace(numberID, number->Clone(mediator));
  return copy;
}

}  // namespace

TkwDocumentMediator::TkwDocumentMediator(TkwBaseDocumentHandler* document)
    : FDocument(document),
      FWordStyles(std::make_unique<TkwWordStyles>()),
      FResourceCollection(std::make_unique<TkwResourceCollection>()) {}

TkwDocumentMediator::~TkwDocumentMediator() = default;

std::unique_ptr<TkwDocumentMediator> TkwDocumentMediator::Clone(TkwBaseDocumentHandler* document) const {
  auto copy = std::make_unique<TkwDocumentMediator>(document);
  copy->FWordStyles = FWordStyles->Clone();
  // Lists are cloned against the new context, not this one, so it has to exist first.
  copy->FAbstractNumbers = CloneNumbers(FAbstractNumbers, *copy);
  copy->FConcreteNumbers = CloneNumbers(FConcreteNumbers, *copy);
  copy->FMajorFontGroup = FMajorFontGroup;
  copy->FMinorFontGroup = FMinorFontGroup;
  // The default tab stop and even/odd setting are not carried over; they stay 0 and false.
  return copy;
}

}  // namespace kw
