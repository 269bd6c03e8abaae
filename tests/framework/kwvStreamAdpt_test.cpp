#include "kwvStreamAdpt.h"

#include <gtest/gtest.h>

#include "Exceptions.h"

namespace kw {
namespace {

// Accepts at most `limit` bytes in all, then writes short; throws when `fail` is set.
class LimitedStream : public MemoryStream {
 public:
  explicit LimitedStream(std::size_t limit, bool fail = false) : FLimit(limit), FFail(fail) {}
  std::size_t Write(const void* buffer, std::size_t count) override {
    if (FFail) throw EWriteError();
    const std::size_t n = std::min(count, FLimit - static_cast<std::size_t>(GetSize()));
    return MemoryStream::Write(buffer, n);
  }

 private:
  std::size_t FLimit;
  bool FFail;
};

TEST(TkwStreamAdapterTest, CopyToStopsAtTheEndOfTheSource) {
  std::vector<std::uint8_t> data(2 << 20);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
  MemoryStream source(data);
  TkwStreamAdapter adapter(source);
  MemoryStream target;
  std::int64_t read = 0, written = 0;
  EXPECT_EQ(adapter.CopyTo(target, 3 << 20, &read, &written), kS_OK);
  EXPECT_EQ(read, 2 << 20);
  EXPECT_EQ(written, 2 << 20);
  EXPECT_EQ(target.GetData(), data);
  // Totals are optional.
  source.SetPosition(0);
  MemoryStream second;
  EXPECT_EQ(adapter.CopyTo(second, 10, nullptr, nullptr), kS_OK);
  EXPECT_EQ(second.GetSize(), 10);
}

TEST(TkwStreamAdapterTest, CopyToReportsShortAndFailedWrites) {
  MemoryStream source(std::vector<std::uint8_t>(100, 1));
  TkwStreamAdapter adapter(source);
  LimitedStream shortTarget(40);
  std::int64_t read = 0, written = 0;
  EXPECT_EQ(adapter.CopyTo(shortTarget, 100, &read, &written), kE_FAIL);
  EXPECT_EQ(read, 100);
  EXPECT_EQ(written, 40);

  source.SetPosition(0);
  LimitedStream failing(100, true);
  EXPECT_EQ(adapter.CopyTo(failing, 100, &read, &written), kE_UNEXPECTED);
  EXPECT_EQ(written, 0);
}

TEST(TkwStreamAdapterTest, CallbacksNeverThrow) {
  auto owned = std::make_unique<MemoryStream>(std::vector<std::uint8_t>{1, 2, 3});
  TkwStreamAdapter adapter(std::move(owned));
  EXPECT_EQ(adapter.Size(), 3);
  EXPECT_TRUE(adapter.Seek(1, SeekOrigin::Begin));
  EXPECT_FALSE(adapter.Seek(-5, SeekOrigin::Current));
  EXPECT_EQ(adapter.Tell(), 1);
  std::uint8_t buf[4];
  EXPECT_EQ(adapter.Read(buf, 4), 2u);
}

}  // namespace
}  // namespace kw
