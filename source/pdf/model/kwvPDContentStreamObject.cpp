#include "kwvPDContentStream.h"

#include "kwvPDBaseObject.h"
#include "kwvPDParser.h"
#include "kwvPDState.h"

// The content stream as an element of the document: construction, copies and the operands pending between
// the streams of one page. Running a stream lives with the interpreter.

namespace kw {

TkwPDContentStream::TkwPDContentStream(TkwObject* parentDoc, TkwPDElement* parentElement,
                                       TkwPDBaseObject* baseObject)
    : TkwPDElement(baseObject, parentDoc, parentElement) {}

TkwPDContentStream::~TkwPDContentStream() = default;

std::unique_ptr<TkwPDContentStream> TkwPDContentStream::Clone() const {
  auto copy = std::make_unique<TkwPDContentStream>(GetParentDoc(), GetParentElement(), GetBaseObject());
  copy->FIsWritable = FIsWritable;
  return copy;
}

const TkwPDBaseObject* TkwPDContentStream::GetArg(int index) const noexcept {
  return index >= 0 && index < FNumArgs ? FArgs[static_cast<std::size_t>(index)].get() : nullptr;
}

void TkwPDContentStream::MovePendingOperands(TkwPDContentStream& next) {
  for (int i = 0; i < FNumArgs; ++i) next.PushArg(std::move(FArgs[static_cast<std::size_t>(i)]));
  FNumArgs = 0;
}

void TkwPDContentStream::ClearArgs() noexcept {
  for (int i = 0; i < FNumArgs; ++i) FArgs[static_cast<std::size_t>(i)].reset();
  FNumArgs = 0;
}

void TkwPDContentStream::PushArg(std::unique_ptr<TkwPDBaseObject> object) {
  if (FNumArgs < kMaxArgs) FArgs[static_cast<std::size_t>(FNumArgs++)] = std::move(object);
}

}  // namespace kw
