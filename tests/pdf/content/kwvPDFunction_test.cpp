/*
 * Makes PDF functions from object texts and checks which ones are refused and what the others
 * compute. Make writes the objects to a file and hands object 1 to MakeFunction, which returns
 * null for an unusable definition; Eval then runs Transform on a few inputs. Calculator programs
 * are mostly built directly from their text, domain and range. The later tests cover stitching
 * trees that refer back to themselves or grow too large, and what a copy can still do.
 */
#include "kwvPDFunction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ContentTestUtil.h"
#include "kwvPDExponentialFunction.h"
#include "kwvPDIdentityFunction.h"
#include "kwvPDName.h"
#include "kwvPDPostScriptFunction.h"
#include "kwvPDSampledFunction.h"
#include "kwvPDStitchingFunction.h"

namespace kw::test {
namespace {

// The function made from object 1 of a file of the given objects.
std::unique_ptr<TkwPDFunction> Make(const std::vector<std::string>& bodies) {
  // The file is destroyed on return, before the function is first evaluated, so a function must
  // hold its own data and no pointers into the parsed objects.
  ObjectFile file(bodies);
  return TkwPDFunction::MakeFunction(file.Get(1));
}

std::unique_ptr<TkwPDFunction> Make(const std::string& body) { return Make(std::vector<std::string>{body}); }

// Inputs not listed are 0 and outputs start at 0, so an output that was never written can't be
// told from a real 0 here.
TkwDoubleArray Eval(const TkwPDFunction& function, std::initializer_list<double> inputs) {
  TkwDoubleArray input{};
  std::size_t i = 0;
  for (const double x : inputs) input[i++] = x;
  TkwDoubleArray output{};
  function.Transform(input, output);
  return output;
}

std::string Sampled(const std::string& entries, const std::string& data) {
  return StreamObject("/FunctionType 0 " + entries, data);
}

// On 0..1 this returns its input, so in the stitching tests the result shows directly which
// encoded value reached the sub-function.
const std::string kExp = "<</FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1>>";

TEST(TkwPDFunctionTest, MakeFunctionRefusesWhatIsNoUsableFunction) {
  const std::string grid = "/Domain [0 1] /Range [0 1] /BitsPerSample 8";
  // Thirty-three input pairs, one more than the 32 values that the identity function reports as
  // its size.
  const std::string domain33 = "/Domain [" + [] {
    std::string s;
    for (int i = 0; i < 33; ++i) s += "0 1 ";
    return s;
  }() + "]";
  // With all 17 sizes equal to 1 the grid holds a single sample and the data suffices, so the
  // refusal is due to the number of inputs and not to the amount of data.
  const std::string inputs17 = [] {
    std::string domain, size;
    for (int i = 0; i < 17; ++i) {
      domain += "0 1 ";
      size += "1 ";
    }
    return "/Domain [" + domain + "] /Range [0 1] /Size [" + size + "] /BitsPerSample 8";
  }();
  // Reals such as 2.0 and 8.0 are refused where an integer is required. The three sizes of 65536
  // multiply to 2^48, whose low 32 bits are all 0, so a check made after a 32 bit product would
  // miss them; 16777217 is 2^24 + 1.
  const std::string cases[] = {
      "<</FunctionType 1 /Domain [0 1]>>",
      "<</Domain [0 1] /C0 [0] /C1 [1] /N 1>>",
      "<</FunctionType 2.0 /Domain [0 1] /N 1>>",
      // Calculator programs that do not compile, or lack the range they need.
      StreamObject("/FunctionType 4 /Domain [0 1]", "{ 1 exch sub }"),
      StreamObject("/FunctionType 4 /Domain [0 1] /Range [0 1]", "{ 1 exch frobnicate }"),
      StreamObject("/FunctionType 4 /Domain [0 1] /Range [0 1]", "{ 1 exch sub"),
      StreamObject("/FunctionType 4 /Domain [0 1] /Range [0 1]", "{ { 1 } }"),
      StreamObject("/FunctionType 4 /Domain [0 1] /Range [0 1]", "{ { 1 } { 2 } if }"),
      StreamObject("/FunctionType 4 /Domain [0 1] /Range [0 1]", "1 exch sub"),
      "<</FunctionType 4 /Domain [0 1] /Range [0 1]>>",
      "<</FunctionType 2 /N 1>>",
      "<</FunctionType 2 " + domain33 + " /N 1>>",
      "<</FunctionType 2 /Domain [0 1] /Range [0 1 (x) 1] /N 1>>",
      Sampled("/Domain [0 1] /Size [2] /BitsPerSample 8", "ab"),
      Sampled(inputs17, "a"),
      "<</FunctionType 0 " + grid + " /Size [2]>>",
      // Sizes below 1 and bit depths outside 1..32 (0 bits would divide by zero).
      Sampled(grid + " /Size [0]", ""),
      Sampled("/Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 0", "ab"),
      Sampled("/Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 33", "ab"),
      Sampled("/Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8.0", "ab"),
      Sampled(grid + " /Size [2 2]", "abcd"),
      // n × product of sizes overflows 32 bits or passes the sample cap.
      Sampled("/Domain [0 1 0 1 0 1] /Range [0 1 0 1] /Size [65536 65536 65536] /BitsPerSample 8", "ab"),
      Sampled(grid + " /Size [16777217]", "ab"),
      Sampled(grid + " /Size [2] /Encode [0 (x)]", "ab"),
      Sampled(grid + " /Size [2] /Decode [0 /One]", "ab"),
      "<</FunctionType 2 /Domain [0 1 0 1] /N 1>>",
      "<</FunctionType 2 /Domain [0 1] /C1 [1 0 0] /N 1>>",
      "<</FunctionType 2 /Domain [0 1] /C0 [0 0] /C1 [1 1] /Range [0 1] /N 1>>",
      "<</FunctionType 2 /Domain [0 1] /Range [0 1 0 1] /N 1>>",
      "<</FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1]>>",
      "<</FunctionType 3 /Domain [0 1] /Functions [] /Encode []>>",
      "<</FunctionType 3 /Domain [0 1] /Functions [" + kExp + " " + kExp + "] /Encode [0 1 0 1]>>",
      "<</FunctionType 3 /Domain [0 1] /Functions [" + kExp + " 7] /Bounds [0.5] /Encode [0 1 0 1]>>",
      "<</FunctionType 3 /Domain [0 1] /Functions [" + kExp + " " + kExp + "] /Bounds [0.5] /Encode [0 1 0]>>",
      "<</FunctionType 3 /Domain [0 1] /Functions [" + kExp +
          " <</FunctionType 2 /Domain [0 1] /C0 [0 0] /C1 [1 1] /N 1>>] /Bounds [0.5] /Encode [0 1 0 1]>>",
      "[/FunctionType 2]",
      "/Other",
  };
  for (const std::string& body : cases) {
    SCOPED_TRACE(body);
    EXPECT_EQ(Make(body), nullptr);
  }
}

// Type 4 programs: every operator, conditionals, the results clipped to the range, and programs that fail
// while running giving the range minimum.
TEST(TkwPDFunctionTest, PostScriptCalculator) {
  // The number of entries in outputs also sets how many range pairs the function is given, and so
  // how many results it takes from the stack.
  struct TCase {
    const char* program;
    std::vector<double> inputs;
    std::vector<double> outputs;
  };
  // Results are taken from the top of the stack with the last output uppermost. In the first roll
  // case the stack 0 1 2 3 becomes 0 2 3 1. Dividing by zero with idiv gives 0 and is no failure,
  // the atan of -1 over 1 is 315 because angles run from 0 to 360, and a boolean left as a result
  // counts as 1 or 0.
  const TCase cases[] = {
      {"{ 1 exch sub }", {0.25}, {0.75}},
      {"{ 2 add 3 mul 4 div 5 sub }", {1}, {-2.75}},
      {"{ abs } ", {-3}, {3}},
      {"{ neg 7 idiv }", {-30}, {4}},
      {"{ 7 mod }", {30}, {2}},
      {"{ 0 idiv }", {5}, {0}},
      {"{ 1.5 ceiling add 2.5 floor add -1.5 round add 2.7 truncate add }", {0}, {2 + 2 - 1 + 2}},
      {"{ cvi }", {-2.7}, {-2}},
      {"{ 2 exp sqrt }", {3}, {3}},
      {"{ 30 sin add 60 cos add }", {0}, {1}},
      {"{ 1 atan }", {-1}, {315}},
      {"{ 100 log exch 1 exp ln add }", {1}, {2}},
      {"{ dup mul dup 1 add }", {3}, {9, 10}},
      {"{ 1 2 3 3 -1 roll }", {0}, {0, 2, 3, 1}},
      {"{ 1 2 3 3 1 roll }", {0}, {0, 3, 1, 2}},
      {"{ 1 2 2 copy 3 index }", {0}, {0, 1, 2, 1, 2, 1}},
      {"{ 5 exch pop }", {1}, {5}},
      {"{ dup 0.5 gt { pop 1 } { pop 0 } ifelse }", {0.7}, {1}},
      {"{ dup 0.5 gt { pop 1 } { pop 0 } ifelse }", {0.3}, {0}},
      {"{ dup 0.5 le { 10 mul } if }", {0.2}, {2}},
      {"{ dup 0.5 le { 10 mul } if }", {0.8}, {0.8}},
      {"{ dup 0.1 ge exch 0.9 lt and { 1 } { 0 } ifelse }", {0.5}, {1}},
      {"{ 0 eq true xor false or not { 7 } { 8 } ifelse }", {0}, {7}},
      {"{ pop 12 10 and 12 10 or 12 10 xor 1 4 bitshift 256 -4 bitshift 0 not }", {0}, {8, 14, 6, 16, 16, -1}},
      {"{ 1 ne { 1 } { 2 } ifelse 3 lt }", {1}, {1}},
      // Outputs are clipped to the range; an output that is not finite becomes its minimum.
      {"{ 5 mul }", {1}, {2}},
      {"{ -1 sqrt }", {0}, {0, -10}},
      {"{ 0 ln }", {0}, {-10}},
      // Too few operands, too few outputs, or a stack overflow: the range minimum for every output.
      {"{ pop pop }", {0}, {-10}},
      {"{ pop }", {0.5}, {-10}},
      {"{ 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32 33 34 35 36 37 38 39 40 "
       "41 42 43 44 45 46 47 48 49 50 51 52 53 54 55 56 57 58 59 60 61 62 63 64 65 66 67 68 69 70 71 72 73 74 75 76 77 "
       "78 79 80 81 82 83 84 85 86 87 88 89 90 91 92 93 94 95 96 97 98 99 100 }",
       {0}, {-10}},
      {"{ 5 index }", {0}, {-10}},
      {"{ 3 1 roll }", {0}, {-10}},
      // Inputs are clipped to the domain first.
      {"{ }", {7}, {1}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.program);
    // One program gets the upper limit 2, so that its result 5 is visibly clipped; the others have
    // room up to 1000.
    const bool clipped = std::string(c.program).find("5 mul") != std::string::npos;
    // Wide enough to leave the inputs of the other rows alone; the empty program gets 0..1
    // instead, which turns its input 7 into 1.
    std::vector<std::pair<double, double>> domain(c.inputs.size(), {-100, 100});
    if (std::string(c.program) == "{ }") domain = {{0, 1}};
    // The minimum -10 marks failure: it differs from 0, so a program that stops early can't be
    // mistaken for one that computed 0.
    std::vector<std::pair<double, double>> range(c.outputs.size(), {-10, clipped ? 2 : 1000});
    const TkwPDPostScriptFunction function(c.program, domain, range);
    // Holds for every row, including those that fail while running: too few operands or a full
    // stack are found during Transform, not when the program is compiled.
    ASSERT_TRUE(function.IsOk());
    TkwDoubleArray input{};
    for (std::size_t i = 0; i < c.inputs.size(); ++i) input[i] = c.inputs[i];
    TkwDoubleArray output{};
    function.Transform(input, output);
    for (std::size_t i = 0; i < c.outputs.size(); ++i) EXPECT_NEAR(output[i], c.outputs[i], 1e-9) << i;
  }
  // Read from a stream through MakeFunction, and copied.
  auto made = Make(StreamObject("/FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1 0 1]",
                                "{ 0 0 0 4 -1 roll } % the tint as black\n"));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetType(), TkwFunctionType::ftPostScript);
  const auto copy = made->Copy();
  ASSERT_NE(copy, nullptr);
  // A calculator copy still computes, unlike the copies checked in the last test. The program
  // pushes three zeros above the tint and rolls the tint back to the top, giving 0, 0, 0, 0.4.
  for (const TkwPDFunction* function : {made.get(), copy.get()}) {
    const TkwDoubleArray out = Eval(*function, {0.4});
    EXPECT_DOUBLE_EQ(out[0], 0);
    EXPECT_DOUBLE_EQ(out[3], 0.4);
  }
}

TEST(TkwPDFunctionTest, IdentityPassesThirtyTwoValues) {
  const TkwPDName name("Identity");
  auto function = TkwPDFunction::MakeFunction(const_cast<TkwPDName*>(&name));
  ASSERT_NE(function, nullptr);
  EXPECT_EQ(function->GetType(), TkwFunctionType::ftIdentity);
  EXPECT_EQ(function->GetInputSize(), 32);
  EXPECT_EQ(function->GetOutputSize(), 32);
  TkwDoubleArray input{};
  // The values run from -7 to 101.5, so clipping to 0..1 or to some other small range would show.
  for (std::size_t i = 0; i < 32; ++i) input[i] = 3.5 * static_cast<double>(i) - 7;
  TkwDoubleArray output{};
  function->Transform(input, output);
  EXPECT_EQ(output, input);
  ASSERT_NE(function->Copy(), nullptr);
  EXPECT_TRUE(function->Copy()->IsOk());
}

TEST(TkwPDFunctionTest, SampleDepths) {
  struct TCase {
    std::string name;
    int bits;
    int size;
    std::string data;
    // Expected values are the raw samples divided by 2^bits - 1, before any Decode is applied.
    std::vector<double> samples;
  };
  // Samples are packed from the highest bit down and may cross bytes: FF F0 01 holds the 12 bit
  // values FFF and 001. A sample with just part of its bytes present counts as missing, so three
  // bytes at 16 bits give 1 and 0.
  const TCase cases[] = {
      {"1 bit", 1, 8, "\xAA", {1, 0, 1, 0, 1, 0, 1, 0}},
      {"2 bits", 2, 4, "\x1B", {0, 1 / 3.0, 2 / 3.0, 1}},
      {"12 bits in three bytes", 12, 2, "\xFF\xF0\x01", {1, 1 / 4095.0}},
      {"16 bits", 16, 2, std::string("\x80\x00\xFF\xFF", 4), {32768 / 65535.0, 1}},
      {"24 bits", 24, 1, std::string("\x00\x00\x01", 3), {1 / 16777215.0}},
      {"32 bits all set", 32, 1, "\xFF\xFF\xFF\xFF", {1}},
      // Samples past the end of the data are 0.
      {"short 8 bits", 8, 4, "\xFF\xFF", {1, 1, 0, 0}},
      {"short 16 bits", 16, 2, "\xFF\xFF\xFF", {1, 0}},
      {"short 4 bits", 4, 4, "\xF0", {1, 0, 0, 0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto function = Make(Sampled(
        "/Domain [0 1] /Range [0 1] /Size [" + std::to_string(c.size) + "] /BitsPerSample " + std::to_string(c.bits),
        c.data));
    ASSERT_NE(function, nullptr);
    const auto& samples = static_cast<TkwPDSampledFunction&>(*function).GetSamples();
    // The sizes must agree before the loop below uses the index for both lists.
    ASSERT_EQ(samples.size(), c.samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) EXPECT_DOUBLE_EQ(samples[i], c.samples[i]) << i;
  }
}

TEST(TkwPDFunctionTest, SampledInterpolation) {
  // Samples 0, 51, 255 (as 0, 0.2, 1) over Domain [0 1], decoded to 0..10.
  auto line = Make(
      Sampled("/Domain [0 1] /Range [0 10] /Decode [0 10] /Size [3] /BitsPerSample 8", std::string("\x00\x33\xFF", 3)));
  ASSERT_NE(line, nullptr);
  struct TCase {
    double x, y;
  };
  // On a grid point the sample comes alone; the upper end of the domain and beyond give the last sample.
  const TCase lineCases[] = {{0, 0}, {0.5, 2}, {0.25, 1}, {0.75, 6}, {1, 10}, {7, 10}, {-1, 0}, {NAN, 0}};
  // Three samples put 0.25 halfway between the first two, 0.1 before decoding and 1 after. Inputs
  // outside the domain take the value of the nearer end, and NaN is treated like the lower end.
  for (const TCase& c : lineCases) {
    SCOPED_TRACE(c.x);
    EXPECT_NEAR(Eval(*line, {c.x})[0], c.y, 1e-12);
  }

  // Two inputs, two outputs, a 2 × 2 grid with the first input varying fastest; outputs adjacent.
  std::string grid;
  // Each grid point stores its two outputs together: (0,0) has 0 and 1, (1,0) has 1 and 0, (0,1)
  // has 0 and 1, (1,1) has 1 and 1.
  for (const int v : {0, 255, 255, 0, 0, 255, 255, 255}) grid.push_back(static_cast<char>(v));
  auto plane = Make(Sampled("/Domain [0 1 0 1] /Range [0 1 0 1] /Size [2 2] /BitsPerSample 8", grid));
  ASSERT_NE(plane, nullptr);
  const auto corner = Eval(*plane, {1, 0});
  EXPECT_DOUBLE_EQ(corner[0], 1);
  EXPECT_DOUBLE_EQ(corner[1], 0);
  const auto middle = Eval(*plane, {0.5, 0.25});
  EXPECT_DOUBLE_EQ(middle[0], 0.5);
  // At x 0.5 the second output is 0.5 on the lower row and 1 on the upper one; y 0.25 weights them
  // 0.75 and 0.25, giving 0.625.
  EXPECT_DOUBLE_EQ(middle[1], 0.5 * 0.75 + 1 * 0.25);

  // An empty domain takes the encoding minimum instead of dividing by zero.
  auto point = Make(Sampled("/Domain [0.5 0.5] /Range [0 1] /Size [3] /Encode [1 2] /BitsPerSample 8",
                            std::string("\x00\x80\xFF", 3)));
  ASSERT_NE(point, nullptr);
  // The input maps to the encoding minimum 1, which is the middle sample with the byte 80.
  EXPECT_DOUBLE_EQ(Eval(*point, {0.5})[0], 128 / 255.0);
  // Range clipping after decoding.
  auto clipped = Make(
      Sampled("/Domain [0 1] /Range [0.25 0.5] /Decode [0 1] /Size [2] /BitsPerSample 8", std::string("\x00\xFF", 2)));
  ASSERT_NE(clipped, nullptr);
  EXPECT_DOUBLE_EQ(Eval(*clipped, {0})[0], 0.25);
  EXPECT_DOUBLE_EQ(Eval(*clipped, {1})[0], 0.5);
}

TEST(TkwPDFunctionTest, Exponential) {
  auto plain = Make("<</FunctionType 2 /Domain [0 1] /N 1>>");
  ASSERT_NE(plain, nullptr);
  // With neither C0 nor C1 there is one output running from 0 to 1, so N 1 returns the input
  // itself.
  EXPECT_EQ(plain->GetOutputSize(), 1);
  EXPECT_DOUBLE_EQ(Eval(*plain, {0.3})[0], 0.3);
  // The input 2 is clipped to the domain before the power is taken.
  EXPECT_DOUBLE_EQ(Eval(*plain, {2})[0], 1);

  struct TCase {
    std::string entries;
    double x;
    std::vector<double> outputs;
  };
  // For x 0.5 and N 2 the power is 0.25, so 1 + 0.25 * (0 - 1) = 0.75 and the second output is
  // 0.25. The last row reaches 2 because without a Range nothing limits the result.
  const TCase cases[] = {
      {"/Domain [0 1] /C0 [1 0 0.5] /C1 [0 1 0.5] /N 2", 0.5, {0.75, 0.25, 0.5}},
      {"/Domain [0 1] /C0 [0] /C1 [4] /Range [0 2] /N 1", 0.75, {2}},
      // A negative x with a fractional N, or 0 with a negative N, gives the range minimum (0 without one).
      {"/Domain [-1 1] /N 0.5", -0.5, {0}},
      {"/Domain [-1 1] /Range [0.25 1] /N 0.5", -0.5, {0.25}},
      {"/Domain [0 1] /N -1", 0, {0}},
      {"/Domain [0 1] /C0 [0 0] /C1 [1 1] /Range [0.5 1 0.125 1] /N -2", 0, {0.5, 0.125}},
      {"/Domain [0 1] /N -1", 0.5, {2}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.entries);
    auto function = Make("<</FunctionType 2 " + c.entries + ">>");
    ASSERT_NE(function, nullptr);
    const auto output = Eval(*function, {c.x});
    for (std::size_t i = 0; i < c.outputs.size(); ++i) EXPECT_DOUBLE_EQ(output[i], c.outputs[i]) << i;
  }
}

TEST(TkwPDFunctionTest, Stitching) {
  // 0..0.5 ramps up, 0.5..1 ramps down; Encode maps each part to 0..1 of its sub-function.
  auto tent =
      Make("<</FunctionType 3 /Domain [0 1] /Functions [" + kExp + " " + kExp + "] /Bounds [0.5] /Encode [0 1 1 0]>>");
  ASSERT_NE(tent, nullptr);
  struct TCase {
    double x, y;
  };
  // The second part starts at 0.5 and runs backwards: 0.75 becomes 1 + 0.25 * -2 = 0.5. Inputs 2
  // and -1 are clipped to the domain ends, where both sides of the tent are 0.
  const TCase cases[] = {{0, 0}, {0.25, 0.5}, {0.4999, 0.9998}, {0.5, 1}, {0.75, 0.5}, {1, 0}, {2, 0}, {-1, 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_NEAR(Eval(*tent, {c.x})[0], c.y, 1e-12);
  }
  const auto& stitching = static_cast<TkwPDStitchingFunction&>(*tent);
  EXPECT_EQ(stitching.GetNoOfFunctions(), 2);
  // The stored bounds include both ends of the domain around the single listed 0.5, so part i lies
  // between entries i and i + 1.
  EXPECT_EQ(stitching.GetBounds(), (TkwArrayOfDouble{0, 0.5, 1}));
  // The scale is the encoded span over the width of the part: 1 / 0.5 = 2, and -1 / 0.5 = -2 for
  // the reversed encoding.
  EXPECT_EQ(stitching.GetScale(), (TkwArrayOfDouble{2, -2}));

  auto single = Make("<</FunctionType 3 /Domain [0 2] /Functions [" + kExp + "] /Encode [0 1]>>");
  ASSERT_NE(single, nullptr);
  // One sub-function needs no Bounds entry; the domain 0..2 is squeezed into 0..1, so 1 arrives as
  // 0.5.
  EXPECT_DOUBLE_EQ(Eval(*single, {1})[0], 0.5);

  // Equal bounds give a scale of 0: the sub-function sees its encoding minimum.
  auto flat = Make("<</FunctionType 3 /Domain [0 0] /Functions [" + kExp + "] /Encode [0.25 1]>>");
  ASSERT_NE(flat, nullptr);
  EXPECT_DOUBLE_EQ(Eval(*flat, {0})[0], 0.25);
}

TEST(TkwPDFunctionTest, StitchingThatLeadsBackToItselfEnds) {
  // A function listing itself, and one listing itself many times (a tree that would double per level).
  const std::string self = "<</FunctionType 3 /Domain [0 1] /Functions [1 0 R] /Encode [0 1]>>";
  // The whole tree is refused; it is not cut off at some depth and returned in part.
  EXPECT_EQ(Make(self), nullptr);
  std::string many = "<</FunctionType 3 /Domain [0 1] /Functions [";
  std::string bounds, encode;
  // Builds an otherwise valid function with 64 parts, 63 rising bounds and 64 encode pairs, so the
  // refusal comes from the references back to object 1.
  for (int i = 0; i < 64; ++i) {
    many += "1 0 R ";
    if (i > 0) bounds += std::to_string(i / 64.0) + " ";
    encode += "0 1 ";
  }
  EXPECT_EQ(Make(many + "] /Bounds [" + bounds + "] /Encode [" + encode + "]>>"), nullptr);

  // The sub-functions of one tree share one bound on decoded samples: each of these alone fits.
  const std::string big = Sampled("/Domain [0 1] /Range [0 1] /Size [10000000] /BitsPerSample 8", "ab");
  // Two bytes of data are enough, as missing samples count as 0; the declared size is what is
  // measured against the limit.
  ASSERT_NE(Make(big), nullptr);
  // Referring twice to the same object counts twice: 20,000,000 samples together, more than the
  // 16777217 refused for a single function.
  EXPECT_EQ(Make(std::vector<std::string>{
                "<</FunctionType 3 /Domain [0 1] /Functions [2 0 R 2 0 R] /Bounds [0.5] /Encode [0 1 0 1]>>", big}),
            nullptr);

  // Shared references that do end are made as often as they are listed, within the bound.
  auto shared = Make(std::vector<std::string>{
      "<</FunctionType 3 /Domain [0 1] /Functions [2 0 R 2 0 R] /Bounds [0.5] /Encode [0 1 0 1]>>", kExp});
  ASSERT_NE(shared, nullptr);
  // Lies in the second part, which encodes 0.5..1 to 0..1, so 0.75 reaches the sub-function as
  // 0.5.
  EXPECT_DOUBLE_EQ(Eval(*shared, {0.75})[0], 0.5);
}

TEST(TkwPDFunctionTest, CopiesOfReadKindsHoldNoData) {
  for (const std::string& body : {kExp, Sampled("/Domain [0 1] /Range [0 1] /Size [1] /BitsPerSample 8", "a"),
                                  "<</FunctionType 3 /Domain [0 1] /Functions [" + kExp + "] /Encode [0 1]>>"}) {
    SCOPED_TRACE(body);
    auto function = Make(body);
    ASSERT_NE(function, nullptr);
    auto copy = function->Copy();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetType(), function->GetType());
    // For exponential, sampled and stitching functions a copy carries the type but is not usable,
    // so evaluation has to go through the original.
    EXPECT_FALSE(copy->IsOk());
    TkwDoubleArray output{};
    // A marker that a zeroed output could not provide: if it is still 42 afterwards, Transform on
    // the empty copy returned without writing.
    output[0] = 42;
    copy->Transform(TkwDoubleArray{}, output);
    EXPECT_EQ(output[0], 42);
  }
}

}  // namespace
}  // namespace kw::test
