/*
 * Turns a stream of packed samples into a grid of values from 0 to 1 and interpolates between its
 * points. Construction runs in one direction: sizes and strides are checked against the budget,
 * the encoding and decoding pairs are worked out, then the samples are unpacked, and FOk is set
 * only when that succeeds. Transform afterwards only reads those tables, apart from the corner
 * buffer that it overwrites for each output.
 */
#include "kwvPDSampledFunction.h"

#include <cstdint>

#include "kwvPDArray.h"
#include "kwvPDDictionary.h"
#include "kwvPDInteger.h"
#include "kwvPDStream.h"

namespace kw {

namespace {

constexpr int kMaxSampledInputs = 16;

}  // namespace

TkwPDSampledFunction::TkwPDSampledFunction(TkwPDBaseObject* funcObj, TkwPDBaseObject* dict, TkwPDMakeBudget* budget) {
  TkwPDMakeBudget own;
  if (!Init(dict)) return;
  FOk = Build(funcObj, *static_cast<TkwPDDictionary*>(dict), budget != nullptr ? *budget : own);
}

std::unique_ptr<TkwPDFunction> TkwPDSampledFunction::Copy() const { return std::make_unique<TkwPDSampledFunction>(); }

bool TkwPDSampledFunction::Build(TkwPDBaseObject* funcObj, TkwPDDictionary& dict, TkwPDMakeBudget& budget) {
  // The bound comes before the shift below: 16 inputs already need 65536 corner values.
  if (!FHasRange || FM > kMaxSampledInputs) return false;
  FSBuff.assign(std::size_t{1} << FM, 0.0);
  if (funcObj == nullptr || !funcObj->IsStream()) return false;

  TkwPDBaseObject* size = dict.LookUp("Size");
  if (size == nullptr || !size->IsArray() || static_cast<TkwPDArray*>(size)->GetLength() != FM) return false;
  // The sample count comes from the file: it is built in 64 bits and bounded before anything is allocated.
  std::int64_t total = FN;
  for (int i = 0; i < FM; ++i) {
    const TkwPDBaseObject* entry = static_cast<TkwPDArray*>(size)->Get(i);
    if (entry == nullptr || !entry->IsInteger()) return false;
    FSampleSize[i] = static_cast<const TkwPDInteger*>(entry)->GetValue();
    if (FSampleSize[i] < 1) return false;
    // Outputs of one grid point lie side by side and the first input varies fastest. With 3
    // outputs and sizes 4 and 5 the strides are 3 and 12 and the total is 60. Each later stride
    // equals the total of the round before, which has passed the budget check.
    FIdxMul[i] = static_cast<int>(i == 0 ? FN : std::int64_t{FIdxMul[i - 1]} * FSampleSize[i - 1]);
    total *= FSampleSize[i];
    if (total > budget.Samples) return false;
  }
  // Covers a function without inputs, for which the loop and its check never run.
  if (total > budget.Samples) return false;

  const TkwPDBaseObject* bps = dict.LookUp("BitsPerSample");
  if (bps == nullptr || !bps->IsInteger()) return false;
  const int bitsPerSample = static_cast<const TkwPDInteger*>(bps)->GetValue();
  if (bitsPerSample < 1 || bitsPerSample > 32) return false;

  if (!ReadEncodeDecode(dict)) return false;
  // Charged only once every check has passed, so a rejected function uses up nothing of a budget
  // shared with others.
  budget.Samples -= total;
  FNSamples = static_cast<int>(total);
  FSamples.assign(static_cast<std::size_t>(FNSamples), 0.0);
  ReadSamples(funcObj, bitsPerSample);
  return true;
}

bool TkwPDSampledFunction::ReadEncodeDecode(TkwPDDictionary& dict) {
  double values[64];
  TkwPDBaseObject* encode = dict.LookUp("Encode");
  if (encode == nullptr) {
    // The default maps the domain onto the whole grid, so the sample sizes must have been read by
    // now.
    for (int i = 0; i < FM; ++i) FEncode[i] = {0.0, FSampleSize[i] - 1.0};
  } else if (encode->IsArray() && static_cast<TkwPDArray*>(encode)->GetLength() == 2 * FM) {
    if (!PDReadNumbers(encode, 2 * FM, values)) return false;
    for (int i = 0; i < FM; ++i) FEncode[i] = {values[2 * i], values[2 * i + 1]};
  }
  for (int i = 0; i < FM; ++i) {
    // An empty domain would divide by zero: every input then takes the encoding minimum.
    const double width = FDomain[i].second - FDomain[i].first;
    // Slope from domain to grid position: a domain of 0 to 1 encoded to 0 to 3 gives 3, so input
    // 0.5 lands at 1.5, halfway between samples 1 and 2.
    FInputMul[i] = width != 0.0 ? (FEncode[i].second - FEncode[i].first) / width : 0.0;
  }

  TkwPDBaseObject* decode = dict.LookUp("Decode");
  if (decode == nullptr) {
    for (int j = 0; j < FN; ++j) FDecode[j] = FRange[j];
  } else if (decode->IsArray() && static_cast<TkwPDArray*>(decode)->GetLength() == 2 * FN) {
    if (!PDReadNumbers(decode, 2 * FN, values)) return false;
    for (int j = 0; j < FN; ++j) FDecode[j] = {values[2 * j], values[2 * j + 1]};
  }
  return true;
}

// Samples the data does not hold stay 0.
void TkwPDSampledFunction::ReadSamples(TkwPDBaseObject* streamObj, int bitsPerSample) {
  auto& stream = *static_cast<TkwPDStream*>(streamObj);
  const std::uint64_t mask = (std::uint64_t{1} << bitsPerSample) - 1;
  const double scale = 1.0 / static_cast<double>(mask);
  // Whole-byte widths are read directly, high byte first; 0 sends every other width through the
  // bit buffer.
  const int bytesPerSample = bitsPerSample == 8 ? 1 : bitsPerSample == 16 ? 2 : bitsPerSample == 32 ? 4 : 0;
  stream.Reset();
  std::uint64_t buffer = 0;
  int held = 0;
  for (double& sample : FSamples) {
    std::uint64_t value = 0;
    if (bytesPerSample != 0) {
      for (int b = 0; b < bytesPerSample; ++b) {
        const int c = stream.GetChar();
        if (c < 0) return stream.Close();
        value = value << 8 | static_cast<std::uint8_t>(c);
      }
    } else {
      while (held < bitsPerSample) {
        const int c = stream.GetChar();
        if (c < 0) return stream.Close();
        // Fewer than bitsPerSample bits are held before a byte is added, so at most 38 are pending
        // for a width of 31 and the 40-bit mask drops only used ones.
        buffer = (buffer << 8 | static_cast<std::uint8_t>(c)) & 0xFFFFFFFFFFULL;
        held += 8;
      }
      // With 12 bits, the bytes AB CD EF give ABC with 4 bits left over, then DEF with none.
      value = (buffer >> (held - bitsPerSample)) & mask;
      held -= bitsPerSample;
    }
    sample = static_cast<double>(value) * scale;
  }
  stream.Close();
}

void TkwPDSampledFunction::Transform(TkwDoubleArray input, TkwDoubleArray& output) const {
  if (!FOk) return;
  std::array<int, 32> lower{};
  std::array<int, 32> upper{};
  std::array<double, 32> fraction{};
  for (int i = 0; i < FM; ++i) {
    const double x = Clip(input[i], FDomain[i].first, FDomain[i].second);
    // Clipped to the grid, since an encoding may point outside it; this keeps the sample indices
    // below within FSamples.
    const double e = Clip((x - FDomain[i].first) * FInputMul[i] + FEncode[i].first, 0.0, FSampleSize[i] - 1.0);
    lower[i] = static_cast<int>(e);
    // On the last grid point both neighbours are the same sample, whose fraction is then 0.
    upper[i] = lower[i] + 1 < FSampleSize[i] ? lower[i] + 1 : lower[i];
    fraction[i] = e - lower[i];
  }
  const std::size_t corners = std::size_t{1} << FM;
  for (int j = 0; j < FN; ++j) {
    for (std::size_t k = 0; k < corners; ++k) {
      std::int64_t index = j;
      // Bit i of k picks the upper or lower neighbour along input i, so k runs through every
      // corner of the cell.
      for (int i = 0; i < FM; ++i) index += std::int64_t{(k >> i & 1) != 0 ? upper[i] : lower[i]} * FIdxMul[i];
      FSBuff[k] = FSamples[static_cast<std::size_t>(index)];
    }
    // Each pass folds neighbouring pairs along one input and halves the count, which moves the
    // next input's bit to the lowest place. Working in place is possible because k / 2 never
    // passes k. Corners 0, 1, 1, 1 with fractions 0.5 and 0.25 become 0.5 and 1, then 0.625.
    for (int i = 0, t = static_cast<int>(corners); i < FM; ++i, t /= 2)
      for (int k = 0; k < t; k += 2) FSBuff[k / 2] = (1 - fraction[i]) * FSBuff[k] + fraction[i] * FSBuff[k + 1];
    const double value = FDecode[j].first + (FDecode[j].second - FDecode[j].first) * FSBuff[0];
    output[j] = Clip(value, FRange[j].first, FRange[j].second);
  }
}

}  // namespace kw
