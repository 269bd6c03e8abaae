#include "kwvJBIG2Stream.h"

#include <gtest/gtest.h>

#include <functional>

#include "JBIG2TestUtil.h"
#include "kwvDocumentFramework.h"
#include "kwvJBIG2Document.h"
#include "kwvJBIG2IOStream.h"
#include "kwvPDArray.h"
#include "kwvPDDictionary.h"
#include "kwvPDFilterManager.h"
#include "kwvPDInteger.h"
#include "kwvPDName.h"
#include "kwvPDStream.h"

namespace kw {
namespace {

using test::Bytes;
using test::Concat;
using test::PageInfo;
using test::Segment;

constexpr std::uint32_t kUnknown = 0xFFFFFFFF;

Bytes DecodeAll(const Bytes& data, const Bytes* globals = nullptr) {
  TkwStreamRef globalsStream(globals != nullptr ? test::MakeSource(*globals) : nullptr);
  TkwJBIG2Stream stream(test::MakeSource(data), globalsStream.get(), true, true);
  return test::Drain(stream);
}

void ExpectMessage(const std::function<void()>& action, const char* message) {
  try {
    action();
    ADD_FAILURE() << "no exception, expected " << message;
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), message);
  }
}

TEST(TkwJBIG2StreamTest, PagesWithoutRegionsServeTheDefaultPixelInverted) {
  struct TCase {
    const char* name;
    Bytes data;
    std::size_t size;
    std::uint8_t byte;
  };
  const TCase cases[] = {
      {"white page", Segment(0, 48, 1, PageInfo(10, 3, 0x00)), 6, 0xFF},
      {"black page", Segment(0, 48, 1, PageInfo(10, 3, 0x04)), 6, 0x00},
      {"end of page and extension segments change nothing",
       Concat({Segment(0, 48, 1, PageInfo(16, 2, 0x00)), Segment(1, 62, 1, Bytes(5, 0xAA)), Segment(2, 49, 1, {})}),
       4, 0xFF},
      {"immediate region of a kind not yet decoded is kept but not drawn",
       Concat({Segment(0, 48, 1, PageInfo(8, 1, 0x00)), Segment(1, 62, 1, Bytes(30, 0x55))}), 1, 0xFF},
      {"trailing bytes too short for a header", Concat({Segment(0, 48, 1, PageInfo(8, 2, 0x04)), Bytes(10, 0)}), 2,
       0x00},
      {"segments after end of file are not read",
       Concat({Segment(0, 48, 1, PageInfo(8, 2, 0x04)), Segment(1, 51, 0, {}), Segment(0, 48, 1, PageInfo(1, 1, 0))}),
       2, 0x00},
      {"striped page of unknown height: last end-of-stripe row + 1",
       Concat({Segment(0, 48, 1, PageInfo(8, kUnknown, 0x00, 0x8064)), Segment(1, 50, 1, {0, 0, 0, 99}),
               Segment(2, 50, 1, {0, 0, 0, 199})}),
       200, 0xFF},
      {"unknown height without the striping flag is taken from the stripes too",
       Concat({Segment(0, 48, 1, PageInfo(8, kUnknown, 0x04)), Segment(1, 50, 1, {0, 0, 0, 4})}), 5, 0x00},
      {"unknown height and no end of stripe: no rows", Segment(0, 48, 1, PageInfo(8, kUnknown, 0, 0x8010)), 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes out = DecodeAll(c.data);
    ASSERT_EQ(out.size(), c.size);
    for (std::uint8_t b : out) ASSERT_EQ(b, c.byte);
  }
}

TEST(TkwJBIG2StreamTest, ReadsAfterTheEndAndResetServeAgainWithoutDecoding) {
  Bytes data = Segment(0, 48, 1, PageInfo(8, 2, 0x04));
  TkwJBIG2Stream stream(test::MakeSource(data), nullptr, true, true);
  EXPECT_EQ(stream.LookChar(), 0);
  EXPECT_EQ(stream.GetChar(), 0);
  EXPECT_EQ(stream.GetChar(), 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(stream.GetChar(), -1);
  EXPECT_EQ(stream.LookChar(), -1);
  EXPECT_EQ(stream.GetType(), TkwStreamType::stJBIG2);
  EXPECT_EQ(stream.GetSize(), 0);
  EXPECT_EQ(stream.ReadRawChar(), 0);  // the copied encoded data: segment number 0
  stream.Reset();
  EXPECT_EQ(test::Drain(stream, 0), Bytes(2, 0));

  TkwJBIG2Stream empty(test::MakeSource(data), true);
  EXPECT_EQ(empty.GetChar(), -1);
}

TEST(TkwJBIG2StreamTest, SegmentHeaders) {
  // Segment 3 of page 2 refers to four segments in the short form, one global (10) and one missing (9).
  const Bytes globals = Segment(10, 62, 0, {1, 2});
  const Bytes data = Concat({Segment(1, 62, 2, {}), Segment(2, 62, 2, {}), Segment(3, 62, 2, {7, 7}, {1, 2, 10, 9}),
                             Segment(300, 62, 70000, {}, {3})});
  MemoryStream globalsData(globals);
  MemoryStream pageData(data);
  TkwJBIG2Document globalsDocument(globalsData, true);
  TkwJBIG2Document document(pageData, true, globalsDocument.GetGlobalSegments());
  EXPECT_EQ(document.GetAmountOfPages(), 2);
  EXPECT_EQ(document.GetPage(1), nullptr);
  EXPECT_EQ(document.GetPage(3), nullptr);
  const TkwJBIG2Page* page = document.GetPage(2);
  ASSERT_NE(page, nullptr);
  TkwSegmentHeader* header = page->GetSegment(3);
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->GetSegmentType(), 62);
  EXPECT_EQ(header->GetSegmentHeaderLength(), 15);
  EXPECT_EQ(header->GetSegmentyDataLength(), 2);
  const auto referred = header->GetRTSegments();
  ASSERT_EQ(referred.size(), 4U);
  EXPECT_EQ(referred[0], page->GetSegment(1));
  EXPECT_EQ(referred[1], page->GetSegment(2));
  EXPECT_EQ(referred[2], globalsDocument.GetGlobalSegment(10));
  EXPECT_EQ(referred[3], nullptr);
  EXPECT_EQ(header->GetSegmentData(), nullptr);  // type 62 is never decoded
  auto window = header->GetDataInputStream();
  EXPECT_EQ(window->ReadInt16(), 0x0707);
  EXPECT_EQ(window->ReadByte(), -1);

  // A 2-byte referred-to number and a 4-byte page association.
  const TkwJBIG2Page* far = document.FindPage(70000);
  ASSERT_NE(far, nullptr);
  ASSERT_NE(far->GetSegment(300), nullptr);
  EXPECT_EQ(far->GetSegment(300)->GetRTSegments().at(0), nullptr);  // page 70000 has no segment 3
}

TEST(TkwJBIG2StreamTest, LongFormReferredToCount) {
  Bytes data;
  test::PutBE(data, 5, 4);
  data.push_back(62);
  test::PutBE(data, 0xE0000009, 4);  // long form, 9 numbers
  data.push_back(0xFF);  // (9 + 8) / 8 = 2 bytes of retention flags
  data.push_back(0xFF);
  for (int i = 0; i < 9; ++i) data.push_back(static_cast<std::uint8_t>(i));
  data.push_back(1);
  test::PutBE(data, 0, 4);
  MemoryStream stream(data);
  TkwJBIG2Document document(stream, true);
  const TkwSegmentHeader* header = document.FindPage(1)->GetSegment(5);
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->GetRTSegments().size(), 9U);
  EXPECT_EQ(header->GetSegmentHeaderLength(), static_cast<std::int64_t>(data.size()));
}

TEST(TkwJBIG2StreamTest, CorruptDataRaisesFixedMessages) {
  Bytes hugeCount;
  test::PutBE(hugeCount, 5, 4);
  hugeCount.push_back(62);
  test::PutBE(hugeCount, 0xFFFFFFFF, 4);
  hugeCount.resize(40, 0);

  const Bytes page = Segment(0, 48, 1, PageInfo(8, 1, 0));
  struct TCase {
    const char* name;
    Bytes data;
    const char* message;
  };
  const TCase cases[] = {
      {"referred-to count the data cannot hold", hugeCount, kMsgSegmentRendring},
      {"no page 1", Segment(0, 48, 2, PageInfo(8, 1, 0)), kMsgJBIG2NoPage},
      {"no segments at all", {}, kMsgJBIG2NoPage},
      {"page 1 only beyond the page count", Concat({Segment(0, 48, 5, PageInfo(8, 1, 0)), Segment(1, 62, 1, {})}),
       kMsgJBIG2NoPageInformation},
      {"no page information", Segment(0, 62, 1, {}), kMsgJBIG2NoPageInformation},
      {"page too large", Segment(0, 48, 1, PageInfo(0x7FFFFFFF, 0x7FFFFFFF, 0)), kMsgJBIG2BitmapTooLarge},
      {"negative width", Segment(0, 48, 1, PageInfo(0x80000000, 1, 0)), kMsgJBIG2BitmapTooLarge},
      {"end of stripe at the last row", Concat({Segment(0, 48, 1, PageInfo(8, kUnknown, 0, 0x8010)),
                                                Segment(1, 50, 1, {0xFF, 0xFF, 0xFF, 0xFF})}),
       kMsgJBIG2BitmapTooLarge},
      {"duplicate segment number on a page", Concat({page, page}), kMsgDuplicateKey},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TkwJBIG2Stream stream(test::MakeSource(c.data), nullptr, true, true);
    ExpectMessage([&] { stream.GetChar(); }, c.message);
    ExpectMessage([&] { stream.LookChar(); }, c.message);  // the next read tries again
  }
  // Failures in the globals pass out of the constructor, and the source is still released (ASan).
  ExpectMessage([&] { DecodeAll(page, &hugeCount); }, kMsgSegmentRendring);
}

TEST(TkwJBIG2StreamTest, DuplicateGlobalSegmentsKeepTheFirst) {
  const Bytes globals = Concat({Segment(4, 62, 0, {1}), Segment(4, 62, 0, {2, 2})});
  MemoryStream data(globals);
  TkwJBIG2Document document(data, true);
  ASSERT_NE(document.GetGlobalSegment(4), nullptr);
  EXPECT_EQ(document.GetGlobalSegment(4)->GetSegmentyDataLength(), 1);
  EXPECT_EQ(document.GetGlobalSegments()->GetCount(), 1U);
}

TEST(TkwJBIG2StreamTest, FilterManagerMakesTheStreamWithItsGlobals) {
  const Bytes globals = Segment(10, 62, 0, {});
  auto globalsDict = std::make_unique<TkwPDDictionary>(nullptr);
  auto globalsObject = std::make_unique<TkwPDStream>(test::MakeSource(globals), std::move(globalsDict));
  TkwPDStream* globalsStream = globalsObject.get();

  auto parms = std::make_unique<TkwPDDictionary>(nullptr);
  parms->Add("JBIG2Globals", std::move(globalsObject));
  auto dict = std::make_unique<TkwPDDictionary>(nullptr);
  dict->Add("Filter", std::make_unique<TkwPDName>("JBIG2Decode"));
  dict->Add("DecodeParms", std::move(parms));
  EXPECT_EQ(TkwPDFilterManager::GetJBIG2Globals(dict.get()), globalsStream->GetStream());

  const Bytes data = Segment(0, 48, 1, PageInfo(16, 3, 0x04));
  auto object = TkwPDFilterManager::GetFilter(std::move(dict), test::MakeSource(data));
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->GetStream()->GetType(), TkwStreamType::stJBIG2);
  EXPECT_EQ(test::Drain(*object->GetStream()), Bytes(6, 0x00));
}

TEST(TkwJBIG2StreamTest, DecodeArrayIsOnlyRecorded) {
  TkwJBIG2Stream stream(test::MakeSource(Segment(0, 48, 1, PageInfo(8, 1, 0))), nullptr, true, true);
  TkwPDArray decode(nullptr);
  decode.Add(std::make_unique<TkwPDInteger>(1));
  decode.Add(std::make_unique<TkwPDInteger>(0));
  stream.SetDecodeArray(&decode);
  EXPECT_FALSE(stream.isWhiteHigh());
  EXPECT_EQ(stream.GetChar(), 0xFF);
}

}  // namespace
}  // namespace kw
