#include "kwvJBIG2Bitmap.h"

#include <gtest/gtest.h>

#include <string>

namespace kw {
namespace {

// "1" black, "0" white, one string per row.
std::unique_ptr<TkwImageBitmap> FromRows(const std::vector<std::string>& rows) {
  auto bitmap = std::make_unique<TkwImageBitmap>(static_cast<int>(rows.at(0).size()), static_cast<int>(rows.size()));
  for (std::size_t y = 0; y < rows.size(); ++y) {
    for (std::size_t x = 0; x < rows[y].size(); ++x) {
      if (rows[y][x] != '1') continue;
      const auto index = bitmap->GetByteIndex(static_cast<int>(x), static_cast<int>(y));
      bitmap->SetByte(index, static_cast<std::uint8_t>(bitmap->GetByte(index) | (0x80 >> (x % 8))));
    }
  }
  return bitmap;
}

std::string Row(const TkwImageBitmap& bitmap, int y) {
  std::string row;
  for (int x = 0; x < bitmap.GetWidth(); ++x) row += bitmap.GetPixel(x, y) ? '1' : '0';
  return row;
}

TEST(TkwImageBitmapTest, CombineBytes) {
  EXPECT_EQ(TkwImageBitmap::CombineBytes(0b1100, 0b1010, FCombinationOPerator::OROP), 0b1110);
  EXPECT_EQ(TkwImageBitmap::CombineBytes(0b1100, 0b1010, FCombinationOPerator::ANDOP), 0b1000);
  EXPECT_EQ(TkwImageBitmap::CombineBytes(0b1100, 0b1010, FCombinationOPerator::XOROP), 0b0110);
  EXPECT_EQ(TkwImageBitmap::CombineBytes(0b1100, 0b1010, FCombinationOPerator::XNOROP), 0b11111001);
  EXPECT_EQ(TkwImageBitmap::CombineBytes(0b1100, 0b1010, FCombinationOPerator::REPLACEOP), 0b1010);
  EXPECT_EQ(ToCombinationOperator(3), FCombinationOPerator::XNOROP);
  EXPECT_EQ(ToCombinationOperator(4), FCombinationOPerator::REPLACEOP);
  EXPECT_EQ(ToCombinationOperator(7), FCombinationOPerator::REPLACEOP);
}

TEST(TkwImageBitmapTest, Blit) {
  struct TCase {
    const char* name;
    std::string target;
    std::vector<std::string> source;
    int x, y;
    FCombinationOPerator op;
    std::vector<std::string> expected;
  };
  const std::string ones(20, '1');
  const std::string zeros(20, '0');
  const TCase cases[] = {
      {"replace 5 wide at 6 touches 6..10 only", ones, {"01010"}, 6, 0, FCombinationOPerator::REPLACEOP,
       {"11111101010111111111"}},
      {"and of zeros at 4 clears the covered pixels", ones, {"0000000000"}, 4, 0, FCombinationOPerator::ANDOP,
       {"11110000000000111111"}},
      {"negative x drops the left columns", zeros, {"11101"}, -3, 0, FCombinationOPerator::OROP,
       {"01000000000000000000"}},
      {"xor past the right edge", ones, {"1111111"}, 16, 0, FCombinationOPerator::XOROP,
       {"11111111111111110000"}},
      {"aligned xnor", zeros, {"1010101010"}, 8, 0, FCombinationOPerator::XNOROP, {"00000000010101010100"}},
      {"rows above and below are clipped", zeros, {"1", "1", "1"}, 2, -1, FCombinationOPerator::OROP,
       {"00100000000000000000"}},
      {"entirely outside", zeros, {"11"}, 20, 0, FCombinationOPerator::OROP, {zeros}},
      {"far outside does not overflow", zeros, {"11"}, INT32_MAX, INT32_MIN, FCombinationOPerator::OROP, {zeros}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto target = FromRows({c.target});
    target->Blit(*FromRows(c.source), c.x, c.y, c.op);
    EXPECT_EQ(Row(*target, 0), c.expected[0]);
    // Source pixels never reach the padding after the row.
    EXPECT_EQ(target->GetByte(2) & 0x0F, 0);
  }
}

TEST(TkwImageBitmapTest, BlitMatchesPixelByPixelCombination) {
  // Every operator at offsets around and across byte boundaries, sources with their padding bits set:
  // each target pixel inside the source's rectangle is combined with its source pixel, every other bit
  // (padding included) stays.
  std::uint32_t seed = 2024;
  const auto next = [&] {
    seed = seed * 1103515245 + 12345;
    return seed >> 16;
  };
  const FCombinationOPerator ops[] = {FCombinationOPerator::OROP, FCombinationOPerator::ANDOP,
                                      FCombinationOPerator::XOROP, FCombinationOPerator::XNOROP,
                                      FCombinationOPerator::REPLACEOP};
  for (int round = 0; round < 400; ++round) {
    const int tw = 1 + static_cast<int>(next() % 70);
    const int th = 1 + static_cast<int>(next() % 5);
    const int sw = 1 + static_cast<int>(next() % 70);
    const int sh = 1 + static_cast<int>(next() % 5);
    const int x = static_cast<int>(next() % 160) - 80;
    const int y = static_cast<int>(next() % 9) - 4;
    const FCombinationOPerator op = ops[round % 5];
    TkwImageBitmap target(tw, th);
    TkwImageBitmap source(sw, sh);
    for (auto& b : target.GetByteArray()) b = static_cast<std::uint8_t>(next());
    for (auto& b : source.GetByteArray()) b = static_cast<std::uint8_t>(next());
    const std::vector<std::uint8_t> before = target.GetByteArray();
    target.Blit(source, x, y, op);
    SCOPED_TRACE(testing::Message() << "target " << tw << "x" << th << " source " << sw << "x" << sh << " at " << x
                                    << "," << y << " op " << static_cast<int>(op));
    for (int ty = 0; ty < th; ++ty) {
      for (int bit = 0; bit < target.GetRowStride() * 8; ++bit) {
        const std::size_t index = static_cast<std::size_t>(ty * target.GetRowStride() + bit / 8);
        const int old = (before[index] >> (7 - bit % 8)) & 1;
        const int got = (target.GetByteArray()[index] >> (7 - bit % 8)) & 1;
        const int sx = bit - x;
        const int sy = ty - y;
        int want = old;
        if (bit < tw && sx >= 0 && sx < sw && sy >= 0 && sy < sh) {
          want = TkwImageBitmap::CombineBytes(static_cast<std::uint8_t>(old), source.GetPixel(sx, sy), op) & 1;
        }
        ASSERT_EQ(got, want) << "pixel " << bit << "," << ty;
      }
    }
  }
}

TEST(TkwImageBitmapTest, GetRegionOfInterest) {
  auto bitmap = FromRows({"1111111111111111", "0101010101010101", "1111000011110000"});
  auto region = bitmap->GetRegionOfInterest(TRect{3, 0, 12, 2});
  ASSERT_EQ(region->GetWidth(), 9);
  ASSERT_EQ(region->GetHeight(), 2);
  EXPECT_EQ(region->GetRowStride(), 2);
  EXPECT_EQ(Row(*region, 0), "111111111");
  EXPECT_EQ(Row(*region, 1), "101010101");
  EXPECT_EQ(region->GetByte(1) & 0x7F, 0);
  EXPECT_EQ(region->GetByte(3) & 0x7F, 0);

  EXPECT_EQ(Row(*bitmap->GetRegionOfInterest(TRect{8, 2, 16, 3}), 0), "11110000");
  EXPECT_THROW((void)bitmap->GetRegionOfInterest(TRect{10, 0, 17, 1}), Exception);
  EXPECT_THROW((void)bitmap->GetRegionOfInterest(TRect{-1, 0, 4, 1}), Exception);
}

TEST(TkwImageBitmapTest, SizesAreBounded) {
  EXPECT_NO_THROW(TkwImageBitmap(0, 0));
  EXPECT_NO_THROW(TkwImageBitmap(INT32_MAX, 0));
  for (auto [w, h] : {std::pair{-1, 1}, {1, -1}, {INT32_MAX, INT32_MAX}, {65536, 65536}}) {
    try {
      TkwImageBitmap bitmap(w, h);
      ADD_FAILURE() << w << "x" << h;
    } catch (const TkwJBIG2Exception& e) {
      EXPECT_STREQ(e.what(), kMsgJBIG2BitmapTooLarge);
    }
  }
  TkwImageBitmap bitmap(9, 2);
  EXPECT_THROW((void)bitmap.GetByte(4), EArgumentOutOfRangeException);
  EXPECT_EQ(bitmap.GetPixel(9, 0), 0);
  EXPECT_EQ(bitmap.GetPixel(-1, 0), 0);
}

}  // namespace
}  // namespace kw
