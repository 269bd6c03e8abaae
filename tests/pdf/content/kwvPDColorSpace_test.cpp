/*
 * Makes colour spaces from short PDF object texts and checks their conversions to RGB, CMYK and
 * gray against exact or narrowly bounded numbers. Space parses the objects and holds the result;
 * Comps packs component values, and RGBOf, CMYKOf and GrayOf run one conversion on them.
 * Components and results are 16.16 fixed point with kOne as 1.0. The three helpers start their
 * results at -1, so an expected -1 means that the conversion wrote nothing. Where a base,
 * alternate or underlying space matters, the tests cast to the concrete class to look at it.
 */
#include "kwvPDColorSpace.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "ContentTestUtil.h"
#include "kwvPDDeviceCMYKColorSpace.h"
#include "kwvPDDeviceGrayColorSpace.h"
#include "kwvPDDeviceNColorSpace.h"
#include "kwvPDDeviceRGBColorSpace.h"
#include "kwvPDICCBasedColorSpace.h"
#include "kwvPDIndexedColorSpace.h"
#include "kwvPDLabColorSpace.h"
#include "kwvPDName.h"
#include "kwvPDPatternColorSpace.h"
#include "kwvPDSeparationColorSpace.h"

namespace kw::test {
namespace {

// A space made from object 1 of a file of the given objects; the file outlives the space.
struct Space {
  explicit Space(const std::vector<std::string>& bodies, std::string_view tag = "")
      : File(bodies), Value(TkwPDColorSpace::MakeColorSpace(File.Get(1), tag)) {}
  // Lets a test pass one object as plain text. Two bare literals in braces could also be read as a
  // pair of pointers building one string, so callers with two literals spell out the vector type.
  explicit Space(const std::string& body) : Space(std::vector<std::string>{body}) {}
  // There is no null check, so Value must be tested first wherever the object may be refused.
  TkwPDColorSpace* operator->() const { return Value.get(); }
  // Must stay declared before Value: members are initialised in this order and destroyed in
  // reverse, so the parsed objects exist before the space is made and are still there when it is
  // destroyed.
  ObjectFile File;
  std::unique_ptr<TkwPDColorSpace> Value;
};

// Fills components from the front and leaves the rest as TkwColorComp initialises them. The index
// is not checked here, so the list must not be longer than Comps.
TkwColorComp Comps(std::initializer_list<int> values) {
  TkwColorComp color;
  std::size_t i = 0;
  for (const int v : values) color.Comps[i++] = v;
  return color;
}

// The -1 start values lie outside the 0..kOne that a conversion is expected to return, which makes
// an untouched result visible.
TkwRGB RGBOf(const TkwPDColorSpace& space, std::initializer_list<int> values) {
  TkwRGB rgb{-1, -1, -1};
  space.GetRGB(Comps(values), rgb);
  return rgb;
}

TkwCMYK CMYKOf(const TkwPDColorSpace& space, std::initializer_list<int> values) {
  TkwCMYK cmyk{-1, -1, -1, -1};
  space.GetCMYK(Comps(values), cmyk);
  return cmyk;
}

int GrayOf(const TkwPDColorSpace& space, std::initializer_list<int> values) {
  int gray = -1;
  space.GetGray(Comps(values), gray);
  return gray;
}

// Comparing vectors shows all three channels in one failure message. The first argument is
// expanded three times, so a call to RGBOf written there runs three conversions.
#define EXPECT_RGB(rgb, r, g, b) EXPECT_EQ((std::vector<int>{(rgb).R, (rgb).G, (rgb).B}), (std::vector<int>{r, g, b}))
// The parentheses around the vectors keep the commas in their braces from being taken as
// separators of macro arguments.
#define EXPECT_CMYK(cmyk, c, m, y, k) \
  EXPECT_EQ((std::vector<int>{(cmyk).C, (cmyk).M, (cmyk).Y, (cmyk).K}), (std::vector<int>{c, m, y, k}))

constexpr int kOne = 65536;

TEST(TkwPDColorSpaceTest, MakeColorSpaceKinds) {
  // When made is false the loop stops after the null check, so mode and comps are mere fillers in
  // those rows.
  struct TCase {
    std::string body;
    bool made;
    TkwColorSpaceMode mode;
    int comps;
  };
  using M = TkwColorSpaceMode;
  // Device spaces are accepted as a bare name or as an array, with extra array entries ignored,
  // while /Pattern, /Indexed and /CalRGB need the array form. An ICCBased array whose second entry
  // is the number 7 still makes its kind, but with 0 components.
  const TCase cases[] = {
      {"/DeviceRGB", true, M::csDeviceRGB, 3},
      {"/RGB", true, M::csDeviceRGB, 3},
      {"[/DeviceRGB]", true, M::csDeviceRGB, 3},
      {"[/RGB /ignored 7]", true, M::csDeviceRGB, 3},
      {"/G", true, M::csDeviceGray, 1},
      {"[/DeviceGray]", true, M::csDeviceGray, 1},
      {"/CMYK", true, M::csDeviceCMYK, 4},
      {"[/CalGray <<>>]", true, M::csCalGray, 1},
      {"[/CalRGB <<>>]", true, M::csCalRGB, 3},
      {"[/Lab <<>>]", true, M::csLab, 3},
      {"[/ICCBased 7]", true, M::csICCBased, 0},
      {"[/I /DeviceRGB 0 <000000>]", true, M::csIndexed, 1},
      {"[/Separation /Spot /DeviceGray /Identity]", true, M::csSeparation, 1},
      {"[/DeviceN [/A /B] /DeviceRGB /Identity]", true, M::csDeviceN, 2},
      {"[/Pattern]", true, M::csPattern, 0},
      // Incomplete arrays still make their kind.
      {"[/Indexed]", true, M::csIndexed, 1},
      {"[/Separation]", true, M::csSeparation, 1},
      {"/Pattern", false, M::csPattern, 0},
      {"/Indexed", false, M::csIndexed, 0},
      {"/CalRGB", false, M::csIndexed, 0},
      {"[]", false, M::csIndexed, 0},
      {"[/Unknown]", false, M::csIndexed, 0},
      {"[(DeviceRGB)]", false, M::csIndexed, 0},
      {"7", false, M::csIndexed, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.body);
    Space space({c.body}, "CS0");
    ASSERT_EQ(space.Value != nullptr, c.made);
    if (!c.made) continue;
    EXPECT_EQ(space->GetMode(), c.mode);
    EXPECT_EQ(space->GetNoOfComps(), c.comps);
    EXPECT_TRUE(space->IsName("CS0"));
    EXPECT_FALSE(space->IsName("cs0"));
    // A copy keeps kind and component count but loses the tag, so it can't be found under the
    // original's name.
    auto copy = space->Copy();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetMode(), c.mode);
    EXPECT_EQ(copy->GetNoOfComps(), c.comps);
    EXPECT_EQ(copy->GetTagName(), "");
  }
}

TEST(TkwPDColorSpaceTest, DeviceConversions) {
  const TkwPDDeviceGrayColorSpace gray;
  const TkwPDDeviceRGBColorSpace rgb;
  const TkwPDDeviceCMYKColorSpace cmyk;

  EXPECT_RGB(RGBOf(cmyk, {0, 0, 0, 0}), kOne, kOne, kOne);
  // Black ink alone is the dark gray of the K corner.
  EXPECT_RGB(RGBOf(cmyk, {0, 0, 0, kOne}), 8998, 7969, 8224);
  EXPECT_RGB(RGBOf(cmyk, {kOne, kOne, kOne, kOne}), 0, 0, 0);
  EXPECT_RGB(RGBOf(cmyk, {kOne, 0, 0, 0}), 0, 44459, 61426);
  EXPECT_RGB(RGBOf(cmyk, {INT_MIN, INT_MAX, INT_MAX, INT_MIN}), 0, kOne, kOne);
  EXPECT_EQ(GrayOf(cmyk, {kOne, kOne, kOne, kOne}), 0);
  // With K as the only ink, gray is 1 - K, here exactly one half; in the next line a negative K is
  // limited to 0 and gives full white.
  EXPECT_EQ(GrayOf(cmyk, {0, 0, 0, 32768}), 32768);
  EXPECT_EQ(GrayOf(cmyk, {0, 0, 0, -kOne}), kOne);
  // CMYK to CMYK passes the values through after limiting each one to 0..kOne.
  EXPECT_CMYK(CMYKOf(cmyk, {-5, 70000, 5, kOne}), 0, kOne, 5, kOne);

  EXPECT_CMYK(CMYKOf(rgb, {kOne, 0, 0}), 0, kOne, kOne, 0);
  // K is the smallest complement and is taken out of the other inks. RGB (0.5, 0.25, 0.75) has the
  // complements 0.5, 0.75 and 0.25, so K is 0.25 and C, M, Y become 0.25, 0.5 and 0.
  EXPECT_CMYK(CMYKOf(rgb, {32768, 16384, 49152}), 16384, 32768, 0, 16384);
  // The limits are applied before subtracting, so extreme integers can't overflow: this is plain
  // green (0, 1, 0).
  EXPECT_CMYK(CMYKOf(rgb, {INT_MIN, INT_MAX, 0}), kOne, 0, kOne, 0);
  // Red weighs 0.3 in gray: 0.3 * 65536 = 19660.8, rounded to 19661. The weights add up to 1, so
  // white stays exactly kOne.
  EXPECT_EQ(GrayOf(rgb, {kOne, 0, 0}), 19661);
  EXPECT_EQ(GrayOf(rgb, {kOne, kOne, kOne}), kOne);
  EXPECT_EQ(GrayOf(rgb, {INT_MAX, INT_MAX, INT_MAX}), kOne);
  EXPECT_RGB(RGBOf(rgb, {-1, 70000, 12345}), 0, kOne, 12345);

  EXPECT_RGB(RGBOf(gray, {40000}), 40000, 40000, 40000);
  EXPECT_RGB(RGBOf(gray, {-3}), 0, 0, 0);
  // Gray becomes black ink alone: 65536 - 16384 = 49152.
  EXPECT_CMYK(CMYKOf(gray, {16384}), 0, 0, 0, 49152);
  EXPECT_CMYK(CMYKOf(gray, {INT_MAX}), 0, 0, 0, 0);
  EXPECT_EQ(GrayOf(gray, {INT_MAX}), kOne);

  Space calGray("[/CalGray <</WhitePoint [0.9505 1 1.089] /Gamma 2.2>>]");
  EXPECT_CMYK(CMYKOf(*calGray.Value, {kOne}), 0, 0, 0, 0);
}

// Calibrated spaces go through XYZ to sRGB: CalGray's component raised to its gamma is a luminance, and
// CalRGB with the sRGB primaries, D65 white and gamma 2.2 comes out close to its own components.
TEST(TkwPDColorSpaceTest, CalibratedSpacesConvertToSRGB) {
  // Allows 0.01 on the 0..1 scale, about 655 fixed point units, because the results pass through
  // power functions and matrices.
  const auto near = [](int value, double expected) { return std::abs(value / 65536.0 - expected) < 0.01; };
  struct Case {
    const char* Body;
    std::vector<int> Comps;
    double R, G, B;
  };
  // For gamma 2.2, 0.5 becomes about 0.218 linear, which sRGB encodes as about 0.504, within the
  // tolerance. In the last row Y alone gives a linear green above 1 and negative red and blue, so
  // limiting produces exactly 0, 1, 0.
  const Case cases[] = {
      {"[/CalGray <</WhitePoint [0.9505 1 1.089]>>]", {32768}, 0.7354, 0.7354, 0.7354},  // gamma 1: linear 0.5
      {"[/CalGray <</WhitePoint [0.9505 1 1.089] /Gamma 2.2>>]", {32768}, 0.4999, 0.4999, 0.4999},
      {"[/CalGray <</WhitePoint [0.9505 1 1.089] /Gamma 2.2>>]", {0}, 0, 0, 0},
      {"[/CalGray <</WhitePoint [0.9642 1 0.8249] /Gamma 1>>]", {kOne}, 1, 1, 1},  // white stays white
      {"[/CalRGB <</WhitePoint [0.9505 1 1.089] /Matrix [0.4124 0.2126 0.0193 0.3576 0.7152 0.1192 0.1805 0.0722 "
       "0.9505] /Gamma [2.2 2.2 2.2]>>]", {kOne, kOne, kOne}, 1, 1, 1},
      {"[/CalRGB <</WhitePoint [0.9505 1 1.089] /Matrix [0.4124 0.2126 0.0193 0.3576 0.7152 0.1192 0.1805 0.0722 "
       "0.9505] /Gamma [2.2 2.2 2.2]>>]", {32768, 16384, 0}, 0.5, 0.25, 0},
      // Without a matrix or gamma the components are X, Y and Z themselves.
      {"[/CalRGB <</WhitePoint [0.9505 1 1.089]>>]", {0, kOne, 0}, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Body);
    Space space{std::string(c.Body)};
    ASSERT_NE(space.Value, nullptr);
    TkwColorComp color;
    for (std::size_t i = 0; i < c.Comps.size(); ++i) color.Comps[i] = c.Comps[i];
    TkwRGB rgb;
    space.Value->GetRGB(color, rgb);
    EXPECT_TRUE(near(rgb.R, c.R) && near(rgb.G, c.G) && near(rgb.B, c.B))
        << rgb.R / 65536.0 << " " << rgb.G / 65536.0 << " " << rgb.B / 65536.0;
  }
}

TEST(TkwPDColorSpaceTest, DeviceCMYKCornersAndDefaults) {
  // Corners give their own colours; the mid point blends all sixteen equally.
  const TkwPDDeviceCMYKColorSpace cmyk;
  EXPECT_RGB(RGBOf(cmyk, {0, kOne, 0, 0}), 60653, 0, 35979);
  EXPECT_RGB(RGBOf(cmyk, {kOne, kOne, kOne, 0}), 13880, 13887, 14647);
  EXPECT_RGB(RGBOf(cmyk, {kOne, kOne, 0, kOne}), 0, 0, 511);
  // At one half in every ink each of the sixteen corners has the weight 1/16, so a change to one
  // corner's colour shifts this result.
  EXPECT_RGB(RGBOf(cmyk, {32768, 32768, 32768, 32768}), 19532, 16995, 16431);

  // The fifth value 9 must survive: the default colour, black as K alone, is written to the four
  // components of this space and no further.
  TkwColorComp color = Comps({9, 9, 9, 9, 9});
  cmyk.GetDefaultColor(color);
  EXPECT_EQ(color.Comps, Comps({0, 0, 0, kOne, 9}).Comps);
  TkwImageDecodeArray low{}, range{};
  // Filled with -1 so that the check of index 4 can show that entries past the four components are
  // not written.
  low.fill(-1);
  range.fill(-1);
  cmyk.GetDefaultRanges(low, range, 255);
  EXPECT_EQ(low[3], 0);
  // The second array holds the span, maximum minus minimum, and not the maximum; for 0..1 the two
  // happen to be equal.
  EXPECT_EQ(range[3], 1);
  EXPECT_EQ(low[4], -1);
}

TEST(TkwPDColorSpaceTest, Lab) {
  // L* 100 is white whatever the white point; a white point with a zero linear RGB divides by nothing.
  for (const std::string white : {"", "/WhitePoint [0.9505 1 1.089]", "/WhitePoint [0.9642 1 0.8249]",
                                  "/WhitePoint [0.3127 0.329 0.358]", "/WhitePoint [1 1 1]"}) {
    SCOPED_TRACE(white);
    Space lab("[/Lab <<" + white + ">>]");
    // L* runs from 0 to 100, so white is 100 * kOne and not kOne.
    EXPECT_RGB(RGBOf(*lab.Value, {100 * kOne, 0, 0}), kOne, kOne, kOne);
    EXPECT_RGB(RGBOf(*lab.Value, {0, 0, 0}), 0, 0, 0);
    EXPECT_EQ(GrayOf(*lab.Value, {100 * kOne, 0, 0}), kOne);
    EXPECT_CMYK(CMYKOf(*lab.Value, {0, 0, 0}), 0, 0, 0, kOne);
  }
  for (const std::string body : {"[/Lab <</WhitePoint [0 0 0]>>]", "[/Lab]", "[/Lab <</WhitePoint [-1 0 0]>>]"}) {
    SCOPED_TRACE(body);
    Space lab(body);
    // With a zero, absent or negative white point and extreme components no exact colour is
    // expected, just results that stay within 0..kOne.
    const TkwRGB rgb = RGBOf(*lab.Value, {INT_MAX, INT_MIN, INT_MAX});
    for (const int v : {rgb.R, rgb.G, rgb.B}) {
      EXPECT_GE(v, 0);
      EXPECT_LE(v, kOne);
    }
  }
  // Saturated red in D65: only R survives the square root of a limited linear value.
  Space d65("[/Lab <</WhitePoint [0.9505 1 1.089]>>]");
  const TkwRGB red = RGBOf(*d65.Value, {53 * kOne, 80 * kOne, 67 * kOne});
  EXPECT_GT(red.R, 60000);
  EXPECT_EQ(red.G, 0);

  Space ranged("[/Lab <</Range [10 20 -30 -5]>>]");
  TkwColorComp color = Comps({7, 7, 7});
  ranged->GetDefaultColor(color);
  // The default is the value nearest to 0 that the range allows: 10 for a in 10..20 and -5 for b
  // in -30..-5.
  EXPECT_EQ(color.Comps, Comps({0, 10 * kOne, -5 * kOne}).Comps);
  TkwImageDecodeArray low{}, range{};
  ranged->GetDefaultRanges(low, range, 255);
  // Pairs of minimum and span: a from 10 to 20 gives 10 and 10, and b from -30 to -5 gives -30 and
  // 25.
  EXPECT_EQ((std::vector<double>{low[0], range[0], low[1], range[1], low[2], range[2]}),
            (std::vector<double>{0, 100, 10, 10, -30, 25}));
  const auto& labSpace = static_cast<const TkwPDLabColorSpace&>(*d65.Value);
  // This space was made without a Range entry, so the lower limit of a is the default -100.
  EXPECT_EQ(labSpace.GetAMin(), -100);
  EXPECT_EQ(labSpace.GetWhiteZ(), 1.089);
}

TEST(TkwPDColorSpaceTest, ICCBased) {
  // These bytes are no real ICC profile, so the colours expected below come from the alternate
  // space alone.
  const std::string profile = "(profile bytes)";
  Space rgb({"[/ICCBased 2 0 R]", StreamObject("/N 3", profile)});
  // No Alternate entry is given here: the component count 3 is enough to select DeviceRGB.
  ASSERT_NE(static_cast<TkwPDICCBasedColorSpace&>(*rgb.Value).GetAlt(), nullptr);
  EXPECT_EQ(rgb->GetNoOfComps(), 3);
  EXPECT_RGB(RGBOf(*rgb.Value, {1, 2, 70000}), 1, 2, kOne);
  EXPECT_EQ(GrayOf(*rgb.Value, {kOne, 0, 0}), 19661);

  // Without an alternate: gray 0, RGB black, CMYK black, default colour 0.
  for (const std::string entries : {"/N 2", "/N 5 /Alternate /DeviceRGB#20", "/N /Three", "/Alternate /Lab"}) {
    SCOPED_TRACE(entries);
    Space none({"[/ICCBased 2 0 R]", StreamObject(entries, profile)});
    // A count of 2 or 5 has no device space to stand in. The name DeviceRGB#20 ends in an escaped
    // space and therefore does not match, and /Lab as a bare name is not accepted either.
    EXPECT_EQ(static_cast<TkwPDICCBasedColorSpace&>(*none.Value).GetAlt(), nullptr);
    EXPECT_EQ(GrayOf(*none.Value, {kOne, kOne}), 0);
    EXPECT_RGB(RGBOf(*none.Value, {kOne, kOne}), 0, 0, 0);
    EXPECT_CMYK(CMYKOf(*none.Value, {kOne, kOne}), 0, 0, 0, kOne);
    TkwColorComp color = Comps({5, 5, 5});
    none->GetDefaultColor(color);
    // The default colour is written to as many components as the space has: with /N 5 the third
    // becomes 0, with /N 2 it keeps its 5.
    EXPECT_EQ(color.Comps[2], none->GetNoOfComps() > 2 ? 0 : 5);
  }

  Space gray({"[/ICCBased 2 0 R]", StreamObject("/N 1 /Alternate /DeviceGray", profile)});
  EXPECT_EQ(RGBOf(*gray.Value, {100}).G, 100);
  Space cmyk({"[/ICCBased 2 0 R]", StreamObject("/N 4 /Alternate /Other /Range [0.5 1 -1 -0.25 0 1 -1 1]", profile)});
  // The unknown alternate name /Other does not leave the space without one; four components fall
  // back to DeviceCMYK.
  EXPECT_EQ(static_cast<TkwPDICCBasedColorSpace&>(*cmyk.Value).GetAlt()->GetMode(), TkwColorSpaceMode::csDeviceCMYK);
  TkwColorComp color;
  cmyk->GetDefaultColor(color);
  // Each default is 0 moved into its Range pair: 0.5..1 gives 32768, -1..-0.25 gives -16384, and
  // the pairs that contain 0 keep 0.
  EXPECT_EQ(color.Comps, Comps({32768, -16384, 0, 0}).Comps);
  // Components are limited to 32; the alternate then depends on a name.
  Space many({"[/ICCBased 2 0 R]", StreamObject("/N 40 /Alternate /DeviceRGB", profile)});
  EXPECT_EQ(many->GetNoOfComps(), 32);
  TkwColorComp wide = Comps({9});
  many->GetDefaultColor(wide);
  EXPECT_EQ(wide.Comps, TkwColorComp{}.Comps);
}

TEST(TkwPDColorSpaceTest, Indexed) {
  Space green("[/I /DeviceRGB 1 <FF0000 00FF00>]");
  // A component of 1.0 selects entry 1: the index is the whole value in fixed point, not a
  // fraction of the table.
  EXPECT_RGB(RGBOf(*green.Value, {kOne}), 0, kOne, 0);
  EXPECT_RGB(RGBOf(*green.Value, {0}), kOne, 0, 0);
  EXPECT_RGB(RGBOf(*green.Value, {32768}), 0, kOne, 0);  // 0.5 rounds up to index 1
  EXPECT_RGB(RGBOf(*green.Value, {-5 * kOne}), kOne, 0, 0);
  const auto& indexed = static_cast<const TkwPDIndexedColorSpace&>(*green.Value);
  // The length is passed explicitly because the table contains zero bytes, which would end a plain
  // literal early.
  EXPECT_EQ(indexed.GetLookup(), std::string("\xFF\x00\x00\x00\xFF\x00", 6));
  AnsiString text;
  indexed.GetIndexArray(text);
  // The table comes back as upper-case hex without the space that was in the source.
  EXPECT_EQ(text, "FF000000FF00");
  TkwImageDecodeArray low{}, range{};
  green->GetDefaultRanges(low, range, 255);
  // An index is not scaled to 0..1, so the span equals the largest sample value passed in and a
  // sample maps to its own number.
  EXPECT_EQ(range[0], 255);

  // Index 300 with hival 255 uses entry 255.
  std::string table(256 * 3, '\0');
  // Sets the last byte of the table, the blue of entry 255, so that blue can come from that entry
  // and no other.
  table[255 * 3 + 2] = '\xFF';
  Space last({"[/Indexed /DeviceRGB 255 2 0 R]", StreamObject("", table)});
  EXPECT_RGB(RGBOf(*last.Value, {300 * kOne}), 0, 0, kOne);

  // Lookups that are short leave entries 0; a literal or hex string too short is not used at all.
  struct TCase {
    std::vector<std::string> bodies;
    TkwRGB entry1;
  };
  // Entry 1 occupies bytes 3 to 5. A 4 byte stream supplies its red alone, a 5 byte string is
  // dropped as a whole, and a 7 byte one has its surplus ignored. ZZ counts towards the length but
  // yields 0, hence the missing blue; the number 7 is no table at all.
  const TCase cases[] = {
      {{"[/Indexed /DeviceRGB 1 2 0 R]", StreamObject("", "\xFF\xFF\xFF\xFF")}, {kOne, 0, 0}},
      {{"[/Indexed /DeviceRGB 1 (\\377\\377\\377\\377\\377)]"}, {0, 0, 0}},
      {{"[/Indexed /DeviceRGB 1 <FFFFFFFFFF>]"}, {0, 0, 0}},
      {{"[/Indexed /DeviceRGB 1 (\\377\\377\\377\\377\\377\\377\\377)]"}, {kOne, kOne, kOne}},
      {{"[/Indexed /DeviceRGB 1 <FFFFFFFFFFZZ>]"}, {kOne, kOne, 0}},
      {{"[/Indexed /DeviceRGB 1 7]"}, {0, 0, 0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.bodies[0]);
    Space space(c.bodies);
    EXPECT_RGB(RGBOf(*space.Value, {kOne}), c.entry1.R, c.entry1.G, c.entry1.B);
  }

  // A Lab base scales its bytes into its ranges.
  Space lab("[/Indexed [/Lab <</Range [-50 50 0 10]>>] 0 <FF8000>]");
  const TkwColorComp mapped =
      static_cast<const TkwPDIndexedColorSpace&>(*lab.Value).MapColorToBase(Comps({0}), Comps({1, 2, 3, 4}));
  // The bytes FF, 80 and 00 scale to L 100, a = -50 + 128 / 255 * 100, about 0.2, and b 0. The
  // fourth component is not part of Lab and keeps the 4 from the second argument.
  EXPECT_EQ(mapped.Comps, Comps({100 * kOne, static_cast<int>((-50 + 128 / 255.0 * 100) * kOne), 0, 4}).Comps);

  // Without a usable base, or with hival out of range, the space answers black.
  for (const std::string body : {"[/Indexed /DeviceRGB 256 <00>]", "[/Indexed /Pattern 0 <00>]",
                                 "[/Indexed /DeviceRGB -1 <>]", "[/Indexed /DeviceRGB 0 <000000> 1]", "[/I]"}) {
    SCOPED_TRACE(body);
    Space none(body);
    // The five bodies fail in different ways: hival above 255, a Pattern base, a negative hival, a
    // fifth array entry and an array with nothing but its name. The object is still made, without
    // a base.
    EXPECT_EQ(static_cast<const TkwPDIndexedColorSpace&>(*none.Value).GetBase(), nullptr);
    EXPECT_RGB(RGBOf(*none.Value, {0}), 0, 0, 0);
    EXPECT_EQ(GrayOf(*none.Value, {0}), 0);
    EXPECT_CMYK(CMYKOf(*none.Value, {0}), 0, 0, 0, kOne);
  }
}

// Object 1 names itself, so making the space would recurse without end if nesting were not
// limited; that the test finishes at all is part of what it checks.
TEST(TkwPDColorSpaceTest, NestedSpacesLeadingBackEnd) {
  // Each nests itself as base, alternate or underlying space; the innermost space allowed has none, which
  // those above it pass on (a DeviceN space without alternate leaves the result untouched).
  struct TCase {
    std::string body;
    int red;
  };
  const TCase cases[] = {{"[/Indexed 1 0 R 0 <00>]", 0},
                         {"[/Separation /S 1 0 R /Identity]", 0},
                         {"[/DeviceN [/A] 1 0 R /Identity]", -1},
                         {"[/Pattern 1 0 R]", 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.body);
    Space space(c.body);
    ASSERT_NE(space.Value, nullptr);
    EXPECT_EQ(RGBOf(*space.Value, {0}).R, c.red);
  }
  // A chain of two nested spaces is kept.
  Space chain(std::vector<std::string>{"[/Indexed 2 0 R 0 <80>]", "[/Separation /S /DeviceGray /Identity]"});
  // The byte 80 is 128 / 255 of full scale, 32896.5 cut to 32896. The identity tint transform and
  // DeviceGray then pass it on unchanged to all three channels.
  EXPECT_RGB(RGBOf(*chain.Value, {0}), 32896, 32896, 32896);
}

// Turns a tint t into the ink C = t with the other inks 0, so expected values can be read straight
// from the tint.
const std::string kCmykRamp = "<</FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [1 0 0 0] /N 1>>";

TEST(TkwPDColorSpaceTest, Separation) {
  // A tint transform that cannot be made.
  const std::string type4 = StreamObject("/FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1 0 1]", "{ unknown }");
  // Without a tint transform every tint is the alternate's initial black (0, 0, 0, 1) in RGB, except
  // for "Black", whose tint becomes K.
  for (const std::string name : {"Spot", "Cyan", "Black"}) {
    SCOPED_TRACE(name);
    Space space({"[/Separation /" + name + " /DeviceCMYK 2 0 R]", type4});
    const auto& separation = static_cast<const TkwPDSeparationColorSpace&>(*space.Value);
    ASSERT_NE(separation.GetAlt(), nullptr);
    EXPECT_EQ(separation.GetFunction(), nullptr);
    const bool black = name == "Black";
    EXPECT_RGB(RGBOf(*space.Value, {0}), black ? kOne : 8998, black ? kOne : 7969, black ? kOne : 8224);
    EXPECT_RGB(RGBOf(*space.Value, {kOne}), 8998, 7969, 8224);
    // For Black the tint 0.25 becomes K, blending three quarters of white with a quarter of the K
    // corner: 49152 + 8998 / 4 gives 51401 for red. The other names ignore the tint and stay at
    // that corner.
    EXPECT_RGB(RGBOf(*space.Value, {16384}), black ? 51401 : 8998, black ? 51144 : 7969, black ? 51208 : 8224);
    EXPECT_CMYK(CMYKOf(*space.Value, {kOne}), 0, 0, 0, 0);
    TkwColorComp color;
    space->GetDefaultColor(color);
    // Without a transform, Cyan and Black start at the CMYK black 0, 0, 0, 1, whereas Spot starts
    // at full tint. The Cyan space further down has a transform and starts at full tint too.
    EXPECT_EQ(color.Comps, name == "Spot" ? Comps({kOne}).Comps : Comps({0, 0, 0, kOne}).Comps);
  }

  Space cyan({"[/Separation /Cyan /DeviceCMYK 2 0 R]", kCmykRamp});
  // Full tint reaches the cyan corner, the same numbers DeviceCMYK gives for C alone.
  EXPECT_RGB(RGBOf(*cyan.Value, {kOne}), 0, 44459, 61426);
  EXPECT_CMYK(CMYKOf(*cyan.Value, {32768}), 32768, 0, 0, 0);
  TkwColorComp color;
  cyan->GetDefaultColor(color);
  EXPECT_EQ(color.Comps[0], kOne);

  // A transform with fewer outputs than the alternate has components leaves the others 0.
  Space shortOut(std::vector<std::string>{"[/Separation /S /DeviceRGB 2 0 R]",
                                          "<</FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1>>"});
  EXPECT_RGB(RGBOf(*shortOut.Value, {kOne}), kOne, 0, 0);

  // Without an alternate RGB is black and gray and CMYK are left as they were.
  for (const std::string body : {"[/Separation /S /Unknown /Identity]", "[/Separation (S) /DeviceRGB /Identity]",
                                 "[/Separation /S /DeviceRGB]"}) {
    SCOPED_TRACE(body);
    // The bodies have, in turn, an unknown alternate, a string where the colorant name belongs and
    // no tint transform entry.
    Space none(body);
    EXPECT_RGB(RGBOf(*none.Value, {kOne}), 0, 0, 0);
    EXPECT_EQ(GrayOf(*none.Value, {kOne}), -1);
    EXPECT_CMYK(CMYKOf(*none.Value, {kOne}), -1, -1, -1, -1);
  }
  Space none("[/Separation /None /DeviceGray /Identity]");
  EXPECT_TRUE(static_cast<const TkwPDSeparationColorSpace&>(*none.Value).IsNonMarking());
  EXPECT_EQ(static_cast<const TkwPDSeparationColorSpace&>(*none.Value).GetColorantName(), "None");
}

TEST(TkwPDColorSpaceTest, DeviceN) {
  // Two colorants summed into gray by a 2-input sampled function over a 2 × 2 grid.
  std::string grid;
  // The first input varies fastest, so these are the samples for (0,0), (1,0), (0,1) and (1,1).
  for (const int v : {0, 128, 128, 255}) grid.push_back(static_cast<char>(v));
  Space sum({"[/DeviceN [/A /B] /DeviceGray 2 0 R <<>>]",
             StreamObject("/FunctionType 0 /Domain [0 1 0 1] /Range [0 1] /Size [2 2] /BitsPerSample 8", grid)});
  const auto& deviceN = static_cast<const TkwPDDeviceNColorSpace&>(*sum.Value);
  ASSERT_NE(deviceN.GetAlt(), nullptr);
  EXPECT_EQ(deviceN.GetColorantName(1), "B");
  // An index past the last colorant gives an empty name and not an error.
  EXPECT_EQ(deviceN.GetColorantName(2), "");
  EXPECT_FALSE(deviceN.IsNonMarking());
  // The result is cut, not rounded: 128 / 255 * 65536 is 32896.5 and becomes 32896.
  EXPECT_EQ(RGBOf(*sum.Value, {kOne, 0}).R, static_cast<int>(128 / 255.0 * kOne));
  EXPECT_EQ(GrayOf(*sum.Value, {kOne, kOne}), kOne);
  EXPECT_CMYK(CMYKOf(*sum.Value, {0, 0}), 0, 0, 0, kOne);
  TkwColorComp color;
  sum->GetDefaultColor(color);
  // Every colorant starts at full tint.
  EXPECT_EQ(color.Comps, Comps({kOne, kOne}).Comps);

  // A tint transform that cannot be made drops the alternate: results are left untouched.
  for (const std::string body : {"[/DeviceN [/A] /DeviceRGB 7]", "[/DeviceN [/A 3] /DeviceRGB /Identity]",
                                 "[/DeviceN [/A] /DeviceRGB]", "[/DeviceN [/A] /DeviceRGB /Identity 1 2]"}) {
    SCOPED_TRACE(body);
    Space space(body);
    // In turn: a number for the tint transform, a number among the colorant names, no transform,
    // and a sixth array entry. The fifth entry used for sum above, a dictionary, is accepted.
    EXPECT_EQ(static_cast<const TkwPDDeviceNColorSpace&>(*space.Value).GetAlt(), nullptr);
    EXPECT_RGB(RGBOf(*space.Value, {kOne}), -1, -1, -1);
    EXPECT_EQ(GrayOf(*space.Value, {kOne}), -1);
  }
  Space allNone("[/DeviceN [/None /None] /DeviceGray /Identity]");
  // The space counts as non-marking when all its colorants are None; sum above, with A and B, does
  // not.
  EXPECT_TRUE(static_cast<const TkwPDDeviceNColorSpace&>(*allNone.Value).IsNonMarking());
  std::string names;
  for (int i = 0; i < 40; ++i) names += "/C" + std::to_string(i) + " ";
  Space wide("[/DeviceN [" + names + "] /DeviceGray /Identity]");
  // Forty colorants are cut to 32, the same limit that ICCBased applies to its component count.
  EXPECT_EQ(wide->GetNoOfComps(), 32);
}

TEST(TkwPDColorSpaceTest, Pattern) {
  Space plain("[/Pattern]");
  EXPECT_EQ(static_cast<const TkwPDPatternColorSpace&>(*plain.Value).GetUnder(), nullptr);
  EXPECT_EQ(GrayOf(*plain.Value, {kOne}), 0);
  EXPECT_RGB(RGBOf(*plain.Value, {kOne}), 0, 0, 0);
  EXPECT_CMYK(CMYKOf(*plain.Value, {kOne}), 0, 0, 0, kOne);
  TkwColorComp color = Comps({3});
  plain->GetDefaultColor(color);
  // A pattern space has no components of its own, so asking for the default colour leaves the
  // caller's values as they were.
  EXPECT_EQ(color.Comps[0], 3);

  Space uncoloured("[/Pattern /DeviceRGB]");
  const TkwPDColorSpace* under = static_cast<const TkwPDPatternColorSpace&>(*uncoloured.Value).GetUnder();
  ASSERT_NE(under, nullptr);
  EXPECT_EQ(under->GetNoOfComps(), 3);
  // The count stays 0 even with a three component space underneath, so code that needs the number
  // of colour operands has to ask GetUnder.
  EXPECT_EQ(uncoloured->GetNoOfComps(), 0);
}

}  // namespace
}  // namespace kw::test
