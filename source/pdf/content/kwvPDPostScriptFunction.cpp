#include "kwvPDPostScriptFunction.h"

namespace kw {

TkwPDPostScriptFunction::TkwPDPostScriptFunction(TkwPDBaseObject* funcObj, TkwPDBaseObject* dict) {}

}  // namespace kw
