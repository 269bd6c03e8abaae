#include "kwvPDCommand.h"

namespace kw {

std::unique_ptr<TkwPDBaseObject> TkwPDCommand::Clone() const { return std::make_unique<TkwPDCommand>(FValue); }

void TkwPDCommand::Assign(const TkwPDBaseObject& sourceObj) { CopyNumbers(SameClass<TkwPDCommand>(sourceObj)); }

}  // namespace kw
