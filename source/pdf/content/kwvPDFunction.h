#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "kwvObject.h"

namespace kw {

class TkwPDBaseObject;
class TkwPDDictionary;

using TkwDoubleArray = std::array<double, 32>;
using TkwArrayOfDouble = std::vector<double>;
using TkwExpArray = std::array<double, 32>;
using TkwSampleArray = std::vector<double>;

enum class TkwFunctionType : std::uint8_t { ftIdentity, ftSampled, ftExponential, ftStitching, ftPostScript };

// What one top-level MakeFunction or MakeColorSpace call may build from file values: nested functions
// and spaces are bounded in depth (references may lead back to an object being made), and the number of
// functions and decoded samples across the whole tree is bounded so that shared sub-objects cannot make
// the work grow exponentially.
struct TkwPDMakeBudget {
  static constexpr int kMaxFunctionDepth = 16;
  static constexpr int kMaxSpaceDepth = 8;
  static constexpr int kMaxFunctions = 4096;
  static constexpr std::int64_t kMaxSamples = std::int64_t{1} << 24;

  int FunctionDepth = 0;
  int SpaceDepth = 0;
  int Functions = kMaxFunctions;
  std::int64_t Samples = kMaxSamples;
};

// Base of the PDF functions: the domain and range shared by every kind. Built once by MakeFunction from
// a function object and then only evaluated. Malformed input never raises: it leaves IsOk False, which
// MakeFunction turns into nullptr. Evaluation allocates nothing. Not thread-safe (the sampled kind
// interpolates in a buffer of its own).
class TkwPDFunction : public TkwObject {
 public:
  using TkwRangePairs = std::array<std::pair<double, double>, 32>;

  // A new function for a stream, dictionary or the name "Identity"; nullptr when the object is not a
  // usable function (type 4 functions never are).
  [[nodiscard]] static std::unique_ptr<TkwPDFunction> MakeFunction(TkwPDBaseObject* funcObj);
  [[nodiscard]] static std::unique_ptr<TkwPDFunction> MakeFunction(TkwPDBaseObject* funcObj, TkwPDMakeBudget& budget);

  // A new function of the same kind: nullptr here and for PostScript functions, a new identity function
  // for the identity, an empty function that is not OK for the other kinds.
  [[nodiscard]] virtual std::unique_ptr<TkwPDFunction> Copy() const { return nullptr; }
  virtual TkwFunctionType GetType() const { return TkwFunctionType::ftIdentity; }
  // Writes the first n outputs; does nothing here.
  virtual void Transform(TkwDoubleArray input, TkwDoubleArray& output) const {}
  virtual bool IsOk() const { return false; }

  // Reads /Domain and /Range; false when they are unusable.
  bool Init(TkwPDBaseObject* dict);

  int GetInputSize() const noexcept { return FM; }
  int GetOutputSize() const noexcept { return FN; }
  // 0 for an index outside 0..31.
  double GetDomainMin(int index) const noexcept { return InRange(index) ? FDomain[index].first : 0.0; }
  double GetDomainMax(int index) const noexcept { return InRange(index) ? FDomain[index].second : 0.0; }
  double GetRangeMin(int index) const noexcept { return InRange(index) ? FRange[index].first : 0.0; }
  double GetRangeMax(int index) const noexcept { return InRange(index) ? FRange[index].second : 0.0; }
  bool HasRange() const noexcept { return FHasRange; }

 protected:
  // x limited to lo..hi; NaN gives lo, so that no later step converts NaN to an integer.
  static double Clip(double x, double lo, double hi) noexcept {
    if (!(x >= lo)) return lo;
    return x > hi ? hi : x;
  }
  int FM = 0;
  int FN = 0;
  TkwRangePairs FDomain{};
  TkwRangePairs FRange{};
  bool FHasRange = false;

 private:
  static bool InRange(int index) noexcept { return index >= 0 && index < 32; }
};

// The value of a number object (a real as a real, anything else as an integer); 0 for other objects.
[[nodiscard]] double PDNumberValue(const TkwPDBaseObject* object) noexcept;
// Reads the first count elements of array into values; false when array is not an array of at least
// count elements or one of those is not a number.
bool PDReadNumbers(TkwPDBaseObject* array, int count, double* values);

}  // namespace kw
