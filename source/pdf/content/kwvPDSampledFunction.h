#pragma once

#include "kwvPDFunction.h"

namespace kw {

// A type 0 function: samples on a grid of up to 16 inputs, decoded and normalised to 0..1 once at
// construction and interpolated multilinearly. Owns its arrays; not thread-safe (Transform works in
// FSBuff).
class TkwPDSampledFunction : public TkwPDFunction {
 public:
  // An empty function that is not OK.
  TkwPDSampledFunction() = default;
  // funcObj is the stream, dict its dictionary; budget bounds the samples (nullptr: a budget of its own).
  TkwPDSampledFunction(TkwPDBaseObject* funcObj, TkwPDBaseObject* dict, TkwPDMakeBudget* budget = nullptr);

  [[nodiscard]] std::unique_ptr<TkwPDFunction> Copy() const override;
  TkwFunctionType GetType() const override { return TkwFunctionType::ftSampled; }
  void Transform(TkwDoubleArray input, TkwDoubleArray& output) const override;
  bool IsOk() const override { return FOk; }

  int GetSampleSize(int index) const noexcept { return index >= 0 && index < 32 ? FSampleSize[index] : 0; }
  double GetEncodingMin(int index) const noexcept { return index >= 0 && index < 32 ? FEncode[index].first : 0.0; }
  double GetEncodingMax(int index) const noexcept { return index >= 0 && index < 32 ? FEncode[index].second : 0.0; }
  double GetDecodingMin(int index) const noexcept { return index >= 0 && index < 32 ? FDecode[index].first : 0.0; }
  double GetDecodingMax(int index) const noexcept { return index >= 0 && index < 32 ? FDecode[index].second : 0.0; }
  const TkwSampleArray& GetSamples() const noexcept { return FSamples; }

 private:
  bool Build(TkwPDBaseObject* funcObj, TkwPDDictionary& dict, TkwPDMakeBudget& budget);
  bool ReadEncodeDecode(TkwPDDictionary& dict);
  void ReadSamples(TkwPDBaseObject* stream, int bitsPerSample);

  std::array<int, 32> FSampleSize{};
  TkwRangePairs FEncode{};
  TkwRangePairs FDecode{};
  std::array<double, 32> FInputMul{};
  std::array<int, 32> FIdxMul{};
  TkwSampleArray FSamples;
  int FNSamples = 0;
  mutable std::vector<double> FSBuff;  // 2^m corners, made once
  bool FOk = false;
};

}  // namespace kw
