/*
 * Builds PDF function objects from file values and reads the number arrays they share.
 * MakeFunction finds the dictionary, picks a class by /FunctionType and hands out the result only
 * if it reports IsOk. One budget object travels through the whole tree of nested functions, so its
 * counters are shared by every level. Init fills the domain and range of the base class through
 * PDReadNumbers, which rejects anything that is not a number.
 */
#include "kwvPDFunction.h"

#include "kwvPDArray.h"
#include "kwvPDDictionary.h"
#include "kwvPDExponentialFunction.h"
#include "kwvPDIdentityFunction.h"
#include "kwvPDInteger.h"
#include "kwvPDPostScriptFunction.h"
#include "kwvPDReal.h"
#include "kwvPDSampledFunction.h"
#include "kwvPDStitchingFunction.h"
#include "kwvPDStream.h"

namespace kw {

double PDNumberValue(const TkwPDBaseObject* object) noexcept {
  // Null and non-numbers both read as 0, so a caller that must tell them from a real 0 has to test
  // IsNumber first, as PDReadNumbers does.
  if (object == nullptr) return 0.0;
  if (object->IsReal()) return static_cast<double>(static_cast<const TkwPDReal*>(object)->GetValue());
  if (object->IsInteger()) return static_cast<const TkwPDInteger*>(object)->GetValue();
  return 0.0;
}

std::unique_ptr<TkwPDFunction> TkwPDFunction::MakeFunction(TkwPDBaseObject* funcObj) {
  // A top-level call starts with full counters; nested calls must use the other overload, or the
  // limits would start afresh at each level.
  TkwPDMakeBudget budget;
  return MakeFunction(funcObj, budget);
}

std::unique_ptr<TkwPDFunction> TkwPDFunction::MakeFunction(TkwPDBaseObject* funcObj, TkwPDMakeBudget& budget) {
  if (funcObj == nullptr) return nullptr;
  if (funcObj->IsName("Identity")) return std::make_unique<TkwPDIdentityFunction>();
  // A stream keeps its entries in its own dictionary, while a plain dictionary is its own source.
  // The constructors below get both, the object and the dictionary.
  TkwPDBaseObject* dict = funcObj->IsStream() ? static_cast<TkwPDStream*>(funcObj)->GetDict() : funcObj;
  if (dict == nullptr || !dict->IsDict()) return nullptr;
  // Every function made counts against the budget, so that a tree of shared references stays small.
  if (budget.Functions <= 0) return nullptr;
  // Charged before the type is known, so an object rejected below costs one as well.
  --budget.Functions;
  const TkwPDBaseObject* type = static_cast<TkwPDDictionary*>(dict)->LookUp("FunctionType");
  if (type == nullptr || !type->IsInteger()) return nullptr;
  std::unique_ptr<TkwPDFunction> function;
  switch (static_cast<const TkwPDInteger*>(type)->GetValue()) {
    case 0: function = std::make_unique<TkwPDSampledFunction>(funcObj, dict, &budget); break;
    case 2: function = std::make_unique<TkwPDExponentialFunction>(funcObj, dict); break;
    case 3: function = std::make_unique<TkwPDStitchingFunction>(funcObj, dict, &budget); break;
    case 4: function = std::make_unique<TkwPDPostScriptFunction>(funcObj, dict); break;
    default: return nullptr;
  }
  // Constructors cannot return a failure, so a malformed function shows only here and is destroyed
  // on return.
  if (!function->IsOk()) return nullptr;
  return function;
}

// The caller provides room for count values. Longer arrays are accepted and their tail is ignored;
// on false, values may already be partly written.
bool PDReadNumbers(TkwPDBaseObject* array, int count, double* values) {
  if (array == nullptr || !array->IsArray()) return false;
  const auto* items = static_cast<const TkwPDArray*>(array);
  if (items->GetLength() < count) return false;
  for (int i = 0; i < count; ++i) {
    const TkwPDBaseObject* item = items->Get(i);
    if (item == nullptr || !item->IsNumber()) return false;
    values[i] = PDNumberValue(item);
  }
  return true;
}

bool TkwPDFunction::Init(TkwPDBaseObject* dict) {
  if (dict == nullptr || !dict->IsDict()) return false;
  auto* entries = static_cast<TkwPDDictionary*>(dict);
  double values[64];
  TkwPDBaseObject* domain = entries->LookUp("Domain");
  if (domain == nullptr || !domain->IsArray()) return false;
  // Two numbers make one pair, so an odd last element is dropped: 5 elements give 2 inputs.
  FM = static_cast<TkwPDArray*>(domain)->GetLength() / 2;
  // The limit is tested before the read because values holds 64 numbers, which is exactly 32
  // pairs.
  if (FM > 32 || !PDReadNumbers(domain, 2 * FM, values)) return false;
  for (int i = 0; i < FM; ++i) FDomain[i] = {values[2 * i], values[2 * i + 1]};

  FN = 0;
  FHasRange = false;
  TkwPDBaseObject* range = entries->LookUp("Range");
  // Unlike the domain, the range may be absent: Init still succeeds, with FN 0 and FHasRange
  // false.
  if (range == nullptr || !range->IsArray()) return true;
  FHasRange = true;
  FN = static_cast<TkwPDArray*>(range)->GetLength() / 2;
  if (FN > 32 || !PDReadNumbers(range, 2 * FN, values)) return false;
  for (int i = 0; i < FN; ++i) FRange[i] = {values[2 * i], values[2 * i + 1]};
  return true;
}

}  // namespace kw
