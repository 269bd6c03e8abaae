#include "kwvPDBaseObject.h"

#include <array>

#include "Exceptions.h"

namespace kw {

namespace {

constexpr std::array<const char*, 14> kTypeNames = {
    "boolean", "integer", "real", "AnsiString", "name", "command", "null", "eof", "error", "array",
    "dict", "indirect ref", "stream", "none"};

}  // namespace

std::unique_ptr<TkwPDBaseObject> TkwPDBaseObject::Clone() const { throw EAbstractError(); }

void TkwPDBaseObject::Assign(const TkwPDBaseObject& sourceObj) { CopyNumbers(sourceObj); }

std::uint32_t TkwPDBaseObject::SaveToStream(TkwStream&, bool, TkwObject*) { return 0; }

TkwPDObjTypes TkwPDBaseObject::GetType() const {
  if (IsBoolean()) return TkwPDObjTypes::otBoolean;
  if (IsInteger()) return TkwPDObjTypes::otInteger;
  if (IsReal()) return TkwPDObjTypes::otReal;
  if (IsString()) return TkwPDObjTypes::otString;
  if (IsName()) return TkwPDObjTypes::otName;
  if (IsNull()) return TkwPDObjTypes::otNull;
  if (IsArray()) return TkwPDObjTypes::otArray;
  if (IsDict()) return TkwPDObjTypes::otDict;
  if (IsStream()) return TkwPDObjTypes::otStream;
  if (IsIndirectRef()) return TkwPDObjTypes::otIndirectRef;
  if (IsCommand()) return TkwPDObjTypes::otCommand;
  if (IsError()) return TkwPDObjTypes::otError;
  if (IsEOF()) return TkwPDObjTypes::otEOF;
  return TkwPDObjTypes::otNone;
}

AnsiString TkwPDBaseObject::GetTypeName() const { return kTypeNames[static_cast<std::size_t>(GetType())]; }

}  // namespace kw
