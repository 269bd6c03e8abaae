/*
 * Exercises the reading of a Word 97-2003 file from the bottom up: TkwBinaryReader on raw bytes,
 * TkwFIBBase on the header of the WordDocument stream, and TkwOLESSRoot on whole compound files.
 * Expected stream contents are computed by Pattern rather than stored, and one table of FIB fields
 * both builds headers in memory and checks parsed ones. The fixture tests go through Open or
 * Refusal, which run CreateDocumentpart and then look at the copied streams or at the exception's
 * message. The corpus tests repeat the checks on real documents against gsf and a Python dump, and
 * skip when the corpus is missing.
 */
#include "kwDOCHelper.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CorpusTestUtil.h"
#include "DocTestUtil.h"
#include "kwExceptions.h"

namespace kw::readers {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The stream contents written by scripts/make_cfb_fixtures.py.
Bytes Pattern(int seed, std::size_t size) {
  Bytes bytes(size);
  // The value wraps modulo 256. The i >> 8 term shifts each 256-byte block by 13, so sectors put
  // together in the wrong order show up; with i * 7 alone all blocks would be equal. For seed 1,
  // byte 0 is 29 and byte 256 is 1792 + 13 + 29 = 1834, stored as 42. The seed keeps one stream
  // from passing for another.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8) * 13 + seed * 29);
  return bytes;
}

// Fixture WordDocument streams start with a FIB; past it they are Pattern(seed).
constexpr std::size_t kFibEnd = 0x2F2;

// Copies the stream's bytes into a vector so that they can be compared by value with Pattern.
Bytes StreamBytes(MemoryStream& stream) {
  const auto bytes = stream.GetBytes();
  return Bytes(bytes.begin(), bytes.end());
}

// The size must be checked first: std::equal starts kFibEnd (754) bytes in and reads the expected
// vector without a bound of its own. The ASSERT leaves only this helper, so a calling test goes on
// after a wrong size. The size passed in must be at least kFibEnd.
void ExpectPatternAfterFib(MemoryStream& stream, int seed, std::size_t size) {
  const Bytes bytes = StreamBytes(stream);
  ASSERT_EQ(bytes.size(), size);
  const Bytes expected = Pattern(seed, size);
  EXPECT_TRUE(std::equal(bytes.begin() + kFibEnd, bytes.end(), expected.begin() + kFibEnd));
}

std::string Fixture(const std::string& name) { return std::string(KW_TEST_DATA_DIR) + "/readers/" + name; }

// The file and the reader are gone when this returns, so the tests rely on the root having copied
// the streams it hands out. What CreateDocumentpart raises passes through to the caller.
std::unique_ptr<TkwOLESSRoot> Open(const std::string& path) {
  FileStream file(path, FileMode::OpenRead);
  TkwBinaryReader reader(file);
  auto root = std::make_unique<TkwOLESSRoot>();
  root->CreateDocumentpart(reader);
  return root;
}

// The message of the EDOCXExceptions that opening raises; empty when it opens.
std::string Refusal(const std::string& path) {
  // Only EDOCXExceptions count as a refusal. An exception of an unrelated type goes on to the test
  // and fails it instead of being taken for a message.
  try {
    Open(path);
  } catch (const EDOCXExceptions& e) {
    return e.what();
  }
  return "";
}

using test::Python;
using test::RunCommand;

// ---------------------------------------------------------------------------------------------------------

TEST(TkwBinaryReaderTest, ReadsLittleEndianUnsignedValues) {
  // The size is both the number of bytes to read and the offset expected afterwards.
  struct TCase { Bytes input; std::int64_t size; std::int64_t expected; };
  // The four-byte values with the top bit set must come back positive: 01 00 00 80 is 2147483649,
  // not a negative number from sign extension. A read of no bytes gives 0 and does not move.
  const TCase cases[] = {
      {{0xEC, 0xA5}, 2, 0xA5EC},
      {{0x01, 0x00, 0x00, 0x80}, 4, 0x80000001},
      {{0xFF, 0xFF, 0xFF, 0xFF}, 4, 0xFFFFFFFF},
      {{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}, 8, 0x0807060504030201},
      {{0x7F}, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.expected);
    TkwBinaryReader reader(c.input);
    EXPECT_EQ(reader.GetDecimalValue(c.size), c.expected);
    EXPECT_EQ(reader.GetOffset(), c.size);
  }
}

TEST(TkwBinaryReaderTest, StringValueDropsZeroBytes) {
  const Bytes utf16 = {'1', 0, 'T', 0, 'a', 0, 'b', 0, 'l', 0, 'e', 0};
  TkwBinaryReader reader(utf16);
  EXPECT_EQ(reader.GetStringValue(12), u"1Table");
  // The offset counts the 12 bytes consumed, not the six characters returned.
  EXPECT_EQ(reader.GetOffset(), 12);
}

TEST(TkwBinaryReaderTest, SeeksFromEachOrigin) {
  TkwBinaryReader reader(Bytes{1, 2, 3, 4, 5});
  // From 3, two back is index 1, which holds 2. One before the end is index 4, which holds 5, and
  // reading it leaves the position at 5.
  reader.Seek(3, TkwSeekOrigin::soBegin);
  reader.Seek(-2, TkwSeekOrigin::soCurrent);
  EXPECT_EQ(reader.GetDecimalValue(1), 2);
  reader.Seek(-1, TkwSeekOrigin::soEnd);
  EXPECT_EQ(reader.GetDecimalValue(1), 5);
  // Six before the end of five bytes would be position -1. The seek raises and the position stays
  // at 5, where the last read left it.
  EXPECT_THROW(reader.Seek(-6, TkwSeekOrigin::soEnd), ExInvalidBuffer);
  EXPECT_EQ(reader.GetOffset(), 5);
}

// Reads that would pass the end raise with the read's position and leave the position where it was.
TEST(TkwBinaryReaderTest, ReadsPastTheDataRaise) {
  struct TCase { const char* name; std::int64_t at; std::function<void(TkwBinaryReader&)> read; };
  // Larger than any count copied below, so that the source's end is the limit under test and not
  // the target's.
  Bytes target(8);
  const TCase cases[] = {
      {"integer across the end", 2, [](TkwBinaryReader& r) { r.GetDecimalValue(4); }},
      {"string across the end", 3, [](TkwBinaryReader& r) { r.GetStringValue(2); }},
      {"copy across the end", 1, [&target](TkwBinaryReader& r) { r.CopyBytes(target, 4); }},
      {"read at a position past the end", 9, [](TkwBinaryReader& r) { r.GetDecimalValue(1); }},
      {"copy at a position past the end", 9, [&target](TkwBinaryReader& r) { r.CopyBytes(target, 1); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TkwBinaryReader reader(Bytes{1, 2, 3, 4});
    // Seeking to 9 in four bytes of data must succeed, as this call stands outside the try block.
    // Only the read that follows is expected to raise.
    reader.Seek(c.at, TkwSeekOrigin::soBegin);
    try {
      c.read(reader);
      ADD_FAILURE() << "no exception";
    } catch (const ExInvalidBuffer& e) {
      EXPECT_EQ(e.GetOffset(), static_cast<std::uint64_t>(c.at));
    }
    EXPECT_EQ(reader.GetOffset(), c.at);
  }
}

TEST(TkwBinaryReaderTest, CopiesTheWholeStreamWhateverItsPosition) {
  MemoryStream stream(Bytes{9, 8, 7});
  // Leaves the stream at its end, where a reader that copied from the current position would get
  // nothing and the three-byte copy would fail.
  stream.Seek(0, SeekOrigin::End);
  TkwBinaryReader reader(stream);
  Bytes copy(3);
  reader.CopyBytes(copy, 3);
  EXPECT_EQ(copy, (Bytes{9, 8, 7}));
  EXPECT_EQ(reader.GetLength(), 3);
}

// ---------------------------------------------------------------------------------------------------------

// Each kept FIB field with its offset, as the fixtures and dump_doc_fib.py name them.
struct TFibField { const char* name; std::size_t offset; std::int64_t (TkwFIBBase::*get)() const noexcept; };
// Offsets are in bytes from the start of the WordDocument stream and each field is four bytes
// wide. FibBytes, ExpectFixtureFib and the corpus dump test all walk this table, so a field added
// here must also be written by the fixture script and printed by dump_doc_fib.py.
const TFibField kFibFields[] = {
    {"fcMin", 0x18, &TkwFIBBase::GetfcMin}, {"fcMac", 0x1C, &TkwFIBBase::GetfcMac},
    {"ccpText", 0x4C, &TkwFIBBase::GetccpText}, {"ccpFtn", 0x50, &TkwFIBBase::GetccpFtn},
    {"ccpHdd", 0x54, &TkwFIBBase::GetccpHdd}, {"ccpAtn", 0x5C, &TkwFIBBase::GetccpAtn},
    {"ccpEdn", 0x60, &TkwFIBBase::GetccpEdn}, {"ccpTxbx", 0x64, &TkwFIBBase::GetccpTxbx},
    {"ccpHdrTxbx", 0x68, &TkwFIBBase::GetccpHdrTxbx},
    {"fcStshf", 0xA2, &TkwFIBBase::GetfcStshf}, {"lcbStshf", 0xA6, &TkwFIBBase::GetlcbStshf},
    {"fcPlcfSed", 0xCA, &TkwFIBBase::GetfcPlcfSed}, {"lcbPlcfSed", 0xCE, &TkwFIBBase::GetlcbPlcfSed},
    {"fcPlcfHdd", 0xF2, &TkwFIBBase::GetfcPlcfHdd}, {"lcbPlcfHdd", 0xF6, &TkwFIBBase::GetlcbPlcfHdd},
    {"fcPlcfBteChpx", 0xFA, &TkwFIBBase::GetfcPlcfBteChpx},
    {"lcbPlcfBteChpx", 0xFE, &TkwFIBBase::GetlcbPlcfBteChpx},
    {"fcPlcfBtePapx", 0x102, &TkwFIBBase::GetfcPlcfBtePapx},
    {"lcbPlcfBtePapx", 0x106, &TkwFIBBase::GetlcbPlcfBtePapx},
    {"fcSttbfFfn", 0x112, &TkwFIBBase::GetfcSttbfFfn}, {"lcbSttbfFfn", 0x116, &TkwFIBBase::GetlcbSttbfFfn},
    {"fcDop", 0x192, &TkwFIBBase::GetfcDop}, {"lcbDop", 0x196, &TkwFIBBase::GetlcbDop},
    {"fcClx", 0x1A2, &TkwFIBBase::GetfcClx}, {"lcbClx", 0x1A6, &TkwFIBBase::GetlcbClx},
    {"fcPlcSpaMom", 0x1DA, &TkwFIBBase::GetfcPlcSpaMom}, {"lcbPlcSpaMom", 0x1DE, &TkwFIBBase::GetlcbPlcSpaMom},
    {"fcPlcSpaHdr", 0x1E2, &TkwFIBBase::GetfcPlcSpaHdr}, {"lcbPlcSpaHdr", 0x1E6, &TkwFIBBase::GetlcbPlcSpaHdr},
    {"fcDggInfo", 0x22A, &TkwFIBBase::GetfcDggInfo}, {"lcbDggInfo", 0x22E, &TkwFIBBase::GetlcbDggInfo},
    {"fcPlcftxbxTxt", 0x25A, &TkwFIBBase::GetfcPlcftxbxTxt},
    {"lcbPlcftxbxTxt", 0x25E, &TkwFIBBase::GetlcbPlcftxbxTxt},
    {"fcPlcfHdrtxbxTxt", 0x26A, &TkwFIBBase::GetfcPlcfHdrtxbxTxt},
    {"lcbPlcfHdrtxbxTxt", 0x26E, &TkwFIBBase::GetlcbPlcfHdrtxbxTxt},
    {"fcPlfLst", 0x2E2, &TkwFIBBase::GetfcPlfLst}, {"lcbPlfLst", 0x2E6, &TkwFIBBase::GetlcbPlfLst},
    {"fcPlfLfo", 0x2EA, &TkwFIBBase::GetfcPlfLfo}, {"lcbPlfLfo", 0x2EE, &TkwFIBBase::GetlcbPlfLfo},
};

// Builds a header in memory with the same field values as the fixture files. The default size
// covers the last field, which ends at 0x2EE + 4 = 0x2F2. A smaller size gives a cut-off header,
// because put drops the bytes that do not fit.
Bytes FibBytes(std::uint16_t ident, std::uint16_t fib, std::uint16_t flags, std::size_t size = 0x300) {
  Bytes bytes(size);
  const auto put = [&bytes](std::size_t at, std::uint32_t value, int count) {
    // Little-endian: the shift is by 8 * i bits, so 0xA5EC is written as EC A5.
    for (int i = 0; i < count && at + i < bytes.size(); ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> 8 * i);
  };
  put(0, ident, 2);
  put(2, fib, 2);
  put(0x0A, flags, 2);
  // Each field gets a value made from its own offset, so a getter that reads the wrong place is
  // caught: ccpText at 0x4C holds 0x1004C. The three puts after the loop overwrite some of these
  // values and must stay behind it.
  for (const TFibField& field : kFibFields) put(field.offset, static_cast<std::uint32_t>(0x10000 + field.offset), 4);
  put(0x18, 0x80000001, 4);
  put(0x1A2, 0x1234, 4);
  put(0x1A6, 0x56, 4);
  return bytes;
}

// Mirrors the values written by FibBytes, with the same three exceptions at 0x18, 0x1A2 and 0x1A6;
// change both together. It also checks the FIBs of fixture files, so the script has to write these
// values too. The one at 0x18 has its top bit set and must be read as unsigned.
void ExpectFixtureFib(const TkwFIBBase& fib) {
  for (const TFibField& field : kFibFields) {
    SCOPED_TRACE(field.name);
    const std::int64_t expected = field.offset == 0x18    ? 0x80000001
                                  : field.offset == 0x1A2 ? 0x1234
                                  : field.offset == 0x1A6 ? 0x56
                                                          : 0x10000 + static_cast<std::int64_t>(field.offset);
    EXPECT_EQ((fib.*field.get)(), expected);
  }
}

TEST(TkwFIBBaseTest, ReadsTheFieldsAtTheirOffsets) {
  // The flags here and in the second header differ only in bit 0x0200, which selects the table
  // stream: 0x1200 gives 1 and 0x1000 gives 0.
  TkwBinaryReader reader(FibBytes(0xA5EC, 0xC1, 0x1200));
  const TkwFIBBase fib(reader);
  EXPECT_EQ(fib.GetFWhichTableStream(), 1);
  EXPECT_EQ(fib.GetfcClx(), 4660);
  EXPECT_EQ(fib.GetlcbClx(), 86);
  ExpectFixtureFib(fib);

  // Version 0x101 lies above 0xC1 and is accepted as well.
  TkwBinaryReader zeroTable(FibBytes(0xA5EC, 0x101, 0x1000));
  EXPECT_EQ(TkwFIBBase(zeroTable).GetFWhichTableStream(), 0);
}

TEST(TkwFIBBaseTest, RefusesWhatItCannotShow) {
  struct TCase { std::uint16_t ident, fib, flags; const char* message; };
  // The rows lie close to what is accepted. An unknown ident is refused even with the good version
  // 0xC1, and 0xC0 is one below the lowest version accepted in these tests. The last two rows add
  // a single bit to the valid flags 0x1200, 0x0100 in one and 0x8000 in the other, and either is
  // enough for the encryption message.
  const TCase cases[] = {
      {0x6100, 0x6E00, 0x0201, kMsgNotAWordDocument},
      {0x0000, 0x00C1, 0x0200, kMsgNotAWordDocument},
      {0xA5DC, 101, 0x0000, kMsgUnsupportedWordVersion},
      {0xA5EC, 0xC0, 0x0200, kMsgUnsupportedWordVersion},
      {0xA5EC, 0xC1, 0x1300, kMsgEncryptedDocument},
      {0xA5EC, 0xC1, 0x9200, kMsgEncryptedDocument},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.ident);
    TkwBinaryReader reader(FibBytes(c.ident, c.fib, c.flags));
    try {
      TkwFIBBase fib(reader);
      ADD_FAILURE() << "accepted";
    } catch (const EDOCXExceptions& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(TkwFIBBaseTest, ShortStreamRaisesInvalidBuffer) {
  // With 0x2F0 bytes the stream ends in the middle of the last field, which occupies 0x2EE to
  // 0x2F1. Ident, version and flags are valid, so the failure comes from the read past the end.
  TkwBinaryReader reader(FibBytes(0xA5EC, 0xC1, 0x1200, 0x2F0));
  EXPECT_THROW(TkwFIBBase fib(reader), ExInvalidBuffer);
}

// ---------------------------------------------------------------------------------------------------------

// Scattered FAT and directory sectors (512- and 4096-byte), both table streams, an embedded object with its
// own WordDocument and SummaryInformation, and streams of 4095 and 4096 bytes on either side of the cutoff.
TEST(TkwOLESSRootTest, ReadsScatteredSectorsOfBothSizes) {
  struct TCase { const char* file; std::int64_t sectorSize; };
  for (const TCase c : {TCase{"scattered.doc", 512}, TCase{"sector4096.doc", 4096}}) {
    SCOPED_TRACE(c.file);
    const auto root = Open(Fixture(c.file));
    // Each stream has its own seed: 1 for WordDocument, 2 and 3 for the two table streams, 4 for
    // Data, 5 and 6 for the summaries. Mixing up two streams, or taking the embedded object's
    // WordDocument, therefore fails the comparison.
    ExpectPatternAfterFib(root->GetWordDocumentStream(), 1, 5000);
    EXPECT_EQ(StreamBytes(root->GetTableStream()), Pattern(2, 1500));
    EXPECT_EQ(StreamBytes(root->GetDataStream()), Pattern(4, 70000));
    EXPECT_EQ(StreamBytes(root->GetSummaryInformationStream()), Pattern(5, 4096));
    EXPECT_EQ(StreamBytes(root->GetDocumentSummaryInformationStream()), Pattern(6, 4095));
    // 4096 bytes live in regular sectors, 4095 in mini sectors.
    EXPECT_EQ(root->GetSummaryInformationStreamOffset(),
              (root->GetSummaryInformationStreamStartSector() + 1) * c.sectorSize);
    // A mini sector's offset counts from the start of the mini stream, which has no header, so
    // mini sector 3 is at 192. A regular sector's offset counts from the start of the file, where
    // the header takes up one sector's space: sector 3 of 512 bytes is at 2048.
    EXPECT_EQ(root->GetDocumentSummaryInformationStreamOffset(),
              root->GetDocumentSummaryInformationStreamStartSector() * 64);
    // FAT entries are four bytes, and the table is loaded in whole sectors: 128 entries for a
    // 512-byte sector, 1024 for a 4096-byte one.
    EXPECT_EQ(root->GetFat().size() % (c.sectorSize / 4), 0u);

    // The header is parsed again from the copied stream, which ties the extraction to the field
    // offsets. ExpectPatternAfterFib leaves these first bytes out.
    TkwBinaryReader fibReader(root->GetWordDocumentStream().GetBytes());
    ExpectFixtureFib(TkwFIBBase(fibReader));
  }
}

// "worddocument", "1TABLE" and "data": stream names compare without regard to case.
TEST(TkwOLESSRootTest, FindsStreamsNamedInAnyCase) {
  const auto root = Open(Fixture("case_names.doc"));
  ExpectPatternAfterFib(root->GetWordDocumentStream(), 1, 5000);
  EXPECT_EQ(StreamBytes(root->GetTableStream()), Pattern(2, 1500));
  EXPECT_EQ(StreamBytes(root->GetDataStream()), Pattern(4, 300));
}

TEST(TkwOLESSRootTest, KeepsTheTableStreamTheFibNames) {
  const auto root = Open(Fixture("zero_table.doc"));
  // Seed 3 marks the other table stream; the fixtures whose FIB names 1Table give seed 2 here.
  EXPECT_EQ(StreamBytes(root->GetTableStream()), Pattern(3, 300));
  // This file has no Data stream. The getter still returns a stream, an empty one, and the offset
  // of -1 tells that it is absent. The start sector of 0 does not, since 0 is also a valid sector
  // number.
  EXPECT_EQ(root->GetDataStream().GetSize(), 0);
  EXPECT_EQ(root->GetDataStreamOffset(), -1);
  EXPECT_EQ(root->GetDataStreamStartSector(), 0);
}

// Chains that loop end at the first sector met twice; a cut-off file ends its chains at its end, the last
// partial sector filled with zeros.
TEST(TkwOLESSRootTest, DamagedChainsEnd) {
  {
    SCOPED_TRACE("looping FAT chain: four sectors, then back to the second");
    const auto root = Open(Fixture("loop_fat.doc"));
    // Exactly four sectors, 2048 bytes: the second sector is not appended again when the chain
    // comes back to it.
    ExpectPatternAfterFib(root->GetWordDocumentStream(), 1, 4 * 512);
  }
  {
    SCOPED_TRACE("looping mini chain: six mini sectors, then back to the third");
    const auto root = Open(Fixture("loop_mini.doc"));
    const Bytes expected = Pattern(2, 6 * 64);
    EXPECT_EQ(StreamBytes(root->GetTableStream()), expected);
  }
  {
    SCOPED_TRACE("8192-byte stream cut 2460 bytes before its end: its twelfth sector keeps 100 bytes");
    const auto root = Open(Fixture("truncated.doc"));
    const Bytes bytes = StreamBytes(root->GetWordDocumentStream());
    // 8192 - 2460 = 5732 bytes are left, which is 11 sectors of 512 and 100 bytes more. The stream
    // is rounded up to 12 sectors, 6144 bytes, rather than to the 8192 it had.
    ASSERT_EQ(bytes.size(), 12u * 512);
    const Bytes expected = Pattern(1, 8192);
    EXPECT_TRUE(std::equal(bytes.begin() + kFibEnd, bytes.begin() + 5732, expected.begin() + kFibEnd));
    // The 412 bytes from 5732 to 6143 are the fill of the partial sector.
    EXPECT_TRUE(std::all_of(bytes.begin() + 5732, bytes.end(), [](std::uint8_t b) { return b == 0; }));
    // The cut costs only the long stream its end; the table stream is still read in full.
    EXPECT_EQ(StreamBytes(root->GetTableStream()), Pattern(2, 300));
  }
}

TEST(TkwOLESSRootTest, RefusesFilesItCannotShow) {
  struct TCase { const char* file; const char* message; };
  const TCase cases[] = {
      {"no_word_document.doc", kMsgNotAWordDocument},
      {"encrypted_package.doc", kMsgEncryptedDocument},
      {"word95.doc", kMsgUnsupportedWordVersion},
      {"nfib_c0.doc", kMsgUnsupportedWordVersion},
      {"foreign_ident.doc", kMsgNotAWordDocument},
      {"encrypted_fib.doc", kMsgEncryptedDocument},
      {"obfuscated_fib.doc", kMsgEncryptedDocument},
      {"missing_table.doc", kMsgNotAWordDocument},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.file);
    // Refusal returns a std::string, so this compares the texts and not the pointers. A file that
    // opens gives an empty string and fails here.
    EXPECT_EQ(Refusal(Fixture(c.file)), c.message);
  }
}

TEST(TkwOLESSRootTest, RefusesBytesThatAreNoCompoundFile) {
  // The pattern starts with 0, 7, 14, so it carries no compound-file signature.
  Bytes header = Pattern(0, 2048);
  TkwBinaryReader text(header);
  EXPECT_THROW(TkwOLESSRoot().CreateDocumentpart(text), EDOCXExceptions);

  // A compound-file signature with an impossible sector size.
  const std::uint8_t signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::copy(std::begin(signature), std::end(signature), header.begin());
  // The sector size is stored as a power of two in a little-endian 16-bit field at 0x1E. A shift
  // of 30 would mean sectors of 1 GB, where the format has 9 (512 bytes) or 12 (4096 bytes).
  header[0x1E] = 30;
  header[0x1F] = 0;
  TkwBinaryReader badShift(header);
  EXPECT_THROW(TkwOLESSRoot().CreateDocumentpart(badShift), EDOCXExceptions);

  // These 100 bytes begin with the signature but end well inside the 512-byte header. The caller
  // must get an EDOCXExceptions here too.
  TkwBinaryReader tooShort(std::span<const std::uint8_t>(header.data(), 100));
  EXPECT_THROW(TkwOLESSRoot().CreateDocumentpart(tooShort), EDOCXExceptions);
}

// Word versions before Word 6 wrote their header at the start of the file, with no compound file around it.
TEST(TkwOLESSRootTest, TellsWordFilesOlderThanCompoundFilesAsAnUnsupportedVersion) {
  struct TCase { const char* name; std::vector<std::uint8_t> head; const char* message; };
  // The last two rows mark the limits of the check. The first byte of an old mark is not enough
  // without the second, and the ident that is valid inside a WordDocument stream does not count at
  // the start of a bare file.
  const TCase cases[] = {
      {"Word for Windows 2", {0xDB, 0xA5, 0x2D, 0x00, 0x31, 0x40, 0x09, 0x04}, kMsgUnsupportedWordVersion},
      {"Word for Windows 1", {0x9B, 0xA5, 0x21, 0x00}, kMsgUnsupportedWordVersion},
      {"Word for DOS", {0x31, 0xBE, 0x00, 0x00, 0x00, 0xAB}, kMsgUnsupportedWordVersion},
      {"Word 5 for the Macintosh", {0xFE, 0x37, 0x00, 0x23}, kMsgUnsupportedWordVersion},
      {"only the first byte of Word 2's mark", {0xDB, 0x00}, kMsgNotAWordDocument},
      {"Word 97's mark outside a compound file", {0xEC, 0xA5, 0xC1, 0x00}, kMsgNotAWordDocument},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The mark is laid over a kilobyte of pattern, so that the files are not refused merely for
    // being too short.
    Bytes file = Pattern(0, 1024);
    std::copy(c.head.begin(), c.head.end(), file.begin());
    TkwBinaryReader reader(file);
    try {
      TkwOLESSRoot().CreateDocumentpart(reader);
      ADD_FAILURE() << "opened";
    } catch (const EDOCXExceptions& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

// A 7 MB WordDocument stream needs 113 FAT sectors, four of them listed in a DIFAT sector.
TEST(TkwOLESSRootTest, ReadsFatSectorsListedBeyondTheHeader) {
  // The process id in the name keeps test runs going on at the same time out of each other's
  // directory.
  const auto dir = std::filesystem::temp_directory_path() / ("kw_cfb_big_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  int status = 0;
  RunCommand(Python() + " '" KW_SCRIPTS_DIR "/make_cfb_fixtures.py' --big '" + dir.string() + "' 2>&1", status);
  ASSERT_EQ(status, 0);
  const auto root = Open((dir / "big.doc").string());
  // The directory can go before the streams are checked, because the root no longer needs the file
  // once Open has returned.
  std::filesystem::remove_all(dir);
  // The header has room for 109 FAT sector numbers, and 109 * 128 = 13952 entries. A larger table
  // shows that the sectors listed in the DIFAT were loaded as well.
  EXPECT_GT(root->GetFat().size(), 109u * 128);
  ExpectPatternAfterFib(root->GetWordDocumentStream(), 1, 7 * 1024 * 1024);
  EXPECT_EQ(StreamBytes(root->GetTableStream()), Pattern(2, 300));
}

// ---------------------------------------------------------------------------------------------------------

const std::map<std::string, const char*> kRefusedCorpusFiles = {
    {"Word95.doc", kMsgUnsupportedWordVersion},
    {"PasswordProtected.doc", kMsgEncryptedDocument},
    {"clusterfuzz-testcase-minimized-POIHWPFFuzzer-5074346559012864.doc", kMsgNotAWordDocument},
    {"../docx/bug53475-password-is-pass.docx", kMsgEncryptedDocument},
    {"../reported/word2.doc", kMsgUnsupportedWordVersion},
};

// Returns bare file names, which is the form of the keys in kRefusedCorpusFiles that the callers
// look up. Directory order is unspecified, so the names are sorted to make runs comparable.
// Subdirectories are not searched.
std::vector<std::string> CorpusDocFiles() {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(test::CorpusFile("doc")))
    if (entry.path().extension() == ".doc") files.push_back(entry.path().filename().string());
  std::sort(files.begin(), files.end());
  return files;
}

TEST(TkwOLESSRootCorpusTest, RefusesOlderEncryptedAndForeignFiles) {
  KW_SKIP_WITHOUT_CORPUS();
  for (const auto& [file, message] : kRefusedCorpusFiles) {
    SCOPED_TRACE(file);
    // The keys are relative to the corpus's doc directory, so those starting with "../" reach its
    // neighbours. They match no name from CorpusDocFiles and matter only in this test.
    EXPECT_EQ(Refusal(test::CorpusFile("doc/" + file)), message);
  }
}

// Every stream the reader copies equals the bytes `gsf cat` gives for it.
TEST(TkwOLESSRootCorpusTest, StreamsEqualGsf) {
  KW_SKIP_WITHOUT_CORPUS();
  int status = 0;
  RunCommand("command -v gsf >/dev/null", status);
  if (status != 0) GTEST_SKIP() << "gsf (libgsf-bin) missing";
  for (const std::string& file : CorpusDocFiles()) {
    if (kRefusedCorpusFiles.count(file)) continue;
    SCOPED_TRACE(file);
    const std::string path = test::CorpusFile("doc/" + file);
    const auto root = Open(path);
    const std::string list = RunCommand("gsf list '" + path + "' 2>/dev/null", status);
    struct TStream { const char* name; MemoryStream& stream; };
    // The entries hold references into root, which must outlive them. The table stream is compared
    // with 1Table, so the corpus files not listed as refused are expected to have a FIB that names
    // that one. The control character is written as a three-digit octal escape because a
    // hexadecimal one would run on into the D of "Document".
    const TStream streams[] = {
        {"WordDocument", root->GetWordDocumentStream()},
        {"1Table", root->GetTableStream()},
        {"Data", root->GetDataStream()},
        {"\005SummaryInformation", root->GetSummaryInformationStream()},
        {"\005DocumentSummaryInformation", root->GetDocumentSummaryInformationStream()},
    };
    for (const TStream& s : streams) {
      // Steps over the leading control character, if there is one, so that the trace stays
      // readable.
      SCOPED_TRACE(s.name + (s.name[0] == 5 ? 1 : 0));
      const std::string expected = RunCommand("gsf cat '" + path + "' '" + s.name + "' 2>/dev/null", status);
      // The space before and the newline after make the whole name match, so a stream of the same
      // name listed under a path does not count. The cat command has already run by now, but for
      // an unlisted stream its status and output are ignored.
      const bool listed = list.find(std::string(" ") + s.name + "\n") !=
                          std::string::npos;
      if (!listed) {
        EXPECT_EQ(s.stream.GetSize(), 0);
        continue;
      }
      ASSERT_EQ(status, 0);
      const auto bytes = s.stream.GetBytes();
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
    }
  }
}

// The FIB fields equal an independent struct dump of the same WordDocument stream.
TEST(TkwFIBBaseCorpusTest, FieldsEqualPythonDump) {
  KW_SKIP_WITHOUT_CORPUS();
  for (const std::string& file : CorpusDocFiles()) {
    if (kRefusedCorpusFiles.count(file)) continue;
    SCOPED_TRACE(file);
    const std::string path = test::CorpusFile("doc/" + file);
    int status = 0;
    std::istringstream dump(RunCommand(Python() + " '" KW_SCRIPTS_DIR "/dump_doc_fib.py' '" + path + "'", status));
    ASSERT_EQ(status, 0);
    std::map<std::string, std::int64_t> expected;
    std::string name;
    // The dump is read as pairs of a name and a number until the input ends or a pair does not
    // parse.
    for (std::int64_t value; dump >> name >> value;) expected[name] = value;
    // One more than the table because the dump also gives FWhichTableStream. The check is needed
    // because expected[...] makes a 0 for a name that is missing, and a field that is really 0
    // would then pass unnoticed.
    ASSERT_EQ(expected.size(), std::size(kFibFields) + 1);

    const auto root = Open(path);
    TkwBinaryReader reader(root->GetWordDocumentStream().GetBytes());
    const TkwFIBBase fib(reader);
    EXPECT_EQ(fib.GetFWhichTableStream(), expected["FWhichTableStream"]);
    for (const TFibField& field : kFibFields) EXPECT_EQ((fib.*field.get)(), expected[field.name]) << field.name;
  }
}

}  // namespace
}  // namespace kw::readers
