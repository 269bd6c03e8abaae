#include "kwvPDStream.h"

#include <cctype>
#include <stdexcept>

#include <gtest/gtest.h>

#include "kwvFileStream.h"
#include "kwvMemoryStream.h"
#include "kwvPDBaseExceptions.h"
#include "kwvPDDictionary.h"
#include "kwvPDInteger.h"
#include "kwvPDName.h"

namespace kw {
namespace {

std::unique_ptr<MemoryStream> Bytes(std::string_view text) {
  return std::make_unique<MemoryStream>(
      std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string Drain(TkwPDStream& s) {
  std::string out;
  for (int c = s.GetChar(); c >= 0; c = s.GetChar()) out.push_back(static_cast<char>(c));
  return out;
}

// A decoder stand-in: upper-cases its source, holding one reference of it as filters do.
class UpperFilter : public TkwStream {
 public:
  explicit UpperFilter(TkwStream* source) : FSource(source) { FSource->IncRef(); }
  ~UpperFilter() override { TkwStream::Release(FSource); }
  using TkwStream::Write;
  std::size_t Write(std::span<const std::uint8_t>, std::size_t) override { return 0; }
  int LookChar() override { return Upper(FSource->LookChar()); }
  int GetChar() override { return Upper(FSource->GetChar()); }
  std::int64_t GetPosition() override { return FSource->GetPosition(); }
  TkwStream* GetBaseStream() override { return FSource->GetBaseStream(); }
  TkwStream* GetUndecodedStream() override { return FSource; }
  std::int64_t GetSize() override { return FSource->GetSize(); }
  void Reset() override {
    if (FFailReset) throw std::runtime_error("cannot restart");
    FSource->Reset();
  }
  void SetPosition(std::int64_t, SeekOrigin) override {}
  TkwStreamType GetType() override { return TkwStreamType::stWeird; }
  bool FFailReset = false;

 private:
  static int Upper(int c) { return c < 0 ? c : std::toupper(c); }
  TkwStream* FSource;
};

std::unique_ptr<TkwPDDictionary> TypedDict(const char* type) {
  auto dict = std::make_unique<TkwPDDictionary>(nullptr);
  dict->Add("Type", std::make_unique<TkwPDName>(type));
  return dict;
}

TEST(TkwPDStreamTest, CloneSharesTheDataStream) {
  auto* data = new TkwMemoryStream(Bytes("abc"), 0, 0, false);
  auto original = std::make_unique<TkwPDStream>(data, TypedDict("XObject"), 12, 0);
  EXPECT_FALSE(original->GetIsChanged());
  auto copy = original->Clone();
  auto& clone = dynamic_cast<TkwPDStream&>(*copy);
  EXPECT_EQ(clone.GetStream(), data);
  EXPECT_EQ(data->GetRefCount(), 2);
  EXPECT_NE(clone.GetDict(), original->GetDict());
  EXPECT_EQ(clone.GetObjNumber(), 12u);

  original.reset();  // the clone keeps the data alive
  EXPECT_EQ(data->GetRefCount(), 1);
  EXPECT_TRUE(clone.Isof("XObject"));
  EXPECT_EQ(Drain(clone), "abc");
}

TEST(TkwPDStreamTest, AssignReadsTheUndecodedBytes) {
  auto* raw = new TkwMemoryStream(Bytes("raw data"), 0, 0, false);
  auto* decoded = new UpperFilter(raw);
  TkwStream::Release(raw);  // the filter holds the only reference now
  auto source = std::make_unique<TkwPDStream>(decoded, TypedDict("EmbeddedFile"));
  EXPECT_EQ(source->LookChar(), 'R');

  TkwPDStream copy(nullptr);
  copy.Assign(*source);
  EXPECT_TRUE(copy.GetDict()->IsDict("EmbeddedFile"));
  EXPECT_NE(copy.GetDict(), source->GetDict());
  source.reset();
  copy.Reset();
  EXPECT_EQ(Drain(copy), "raw data");
}

TEST(TkwPDStreamTest, SetDictHandsBackTheOldOne) {
  TkwPDStream stream(nullptr, TypedDict("A"));
  auto old = stream.SetDict(TypedDict("B"));
  ASSERT_NE(old, nullptr);
  EXPECT_TRUE(old->IsDict("A"));
  EXPECT_TRUE(stream.Isof("B"));
  stream.SetDict(TypedDict("C"));  // the replaced one is freed (LeakSanitizer checks)
  auto* own = dynamic_cast<TkwPDDictionary*>(stream.GetDict());
  EXPECT_EQ(stream.SetDict(std::unique_ptr<TkwPDDictionary>(own)), nullptr);
  EXPECT_TRUE(stream.Isof("C"));
  stream.SetDict(nullptr);
  EXPECT_FALSE(stream.Isof("C"));
}

TEST(TkwPDStreamTest, ForwardersWithoutDataAndFailingReset) {
  TkwPDStream empty(nullptr);
  EXPECT_EQ(empty.GetChar(), -1);
  EXPECT_EQ(empty.LookChar(), -1);
  EXPECT_EQ(empty.ReadLine(3), std::string(3, '\0'));
  EXPECT_EQ(empty.GetStart(), 0);
  EXPECT_EQ(empty.MakeSubStream(0, 1, true, nullptr), nullptr);
  EXPECT_THROW(empty.Reset(), kiln::ExInvalidStream);

  auto* raw = new TkwMemoryStream(Bytes("x"), 0, 0, false);
  auto* filter = new UpperFilter(raw);
  TkwStream::Release(raw);
  filter->FFailReset = true;
  TkwPDStream broken(filter, nullptr);
  EXPECT_THROW(broken.Reset(), kiln::ExInvalidStream);
  EXPECT_EQ(broken.GetStart(), 0);  // not a base stream
}

TEST(TkwPDStreamTest, ReadLinePadsWithZeros) {
  TkwPDStream stream(new TkwMemoryStream(Bytes("one\r\ntwo"), 0, 0, false), nullptr);
  EXPECT_EQ(stream.ReadLine(5), std::string("one\0\0", 5));
  EXPECT_EQ(stream.GetChar(), '\n');
  EXPECT_EQ(stream.ReadLine(2), "tw");
}

TEST(TkwPDStreamTest, WindowsShareOneFile) {
  auto file = Bytes("0123456789abcdefghij");
  TkwPDStream whole(new TkwFileStream(file.get(), 0, 0, false), nullptr);
  auto dict = std::make_unique<TkwPDDictionary>(nullptr);
  dict->Add("Length", std::make_unique<TkwPDInteger>(4));
  auto part = whole.MakeSubStream(10, 4, true, std::move(dict));
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->GetStart(), 10);
  EXPECT_EQ(part->GetObjNumber(), kPDDirectNumber);

  std::string a, b;
  for (int i = 0; i < 4; ++i) {
    a.push_back(static_cast<char>(whole.GetChar()));
    b.push_back(static_cast<char>(part->GetChar()));
  }
  EXPECT_EQ(a, "0123");
  EXPECT_EQ(b, "abcd");
  EXPECT_EQ(part->GetChar(), -1);

  part->MoveStart(-5);
  EXPECT_EQ(part->GetChar(), '5');
  EXPECT_EQ(whole.GetChar(), '4');
}

}  // namespace
}  // namespace kw
