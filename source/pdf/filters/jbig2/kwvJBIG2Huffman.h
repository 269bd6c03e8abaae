#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kwvJBIG2Segments.h"

namespace kw {

class TkwIOStream;

inline constexpr const char* kMsgNegativeShifting = "negative shifting is not possible";
inline constexpr const char* kMsgHuffmanNoCode = "JBIG2 Huffman code not in table";
inline constexpr const char* kMsgHuffmanBadTable = "JBIG2 Huffman table is no prefix code";
inline constexpr const char* kMsgHuffmanBadTableSegment = "JBIG2 code table segment corrupt";
inline constexpr const char* kMsgHuffmanTableNumber = "JBIG2 standard Huffman table number out of range";

// One table line: prefix length, range length (-1 on the out-of-band line), range low, and the prefix
// code assigned from the prefix lengths (-1 until then).
class TkwCode {
 public:
  // Prefix codes longer than this cannot be held; tables asking for more are rejected.
  static constexpr int kMaxPrefixLength = 32;
  static constexpr int kOutOfBand = -1;

  TkwCode() = default;
  TkwCode(int prefixlength, int rangelen, std::int64_t rangelow, bool islowerrange = false) noexcept
      : FPrefixlength(prefixlength), FRangelen(rangelen), FRangelow(rangelow), FIslowerrange(islowerrange) {}

  int GetPrefixlength() const noexcept { return FPrefixlength; }
  int GetRangelen() const noexcept { return FRangelen; }
  std::int64_t GetRangelow() const noexcept { return FRangelow; }
  bool IsLowerrange() const noexcept { return FIslowerrange; }
  std::int64_t GetCode() const noexcept { return FCode; }
  void SetCode(std::int64_t value) noexcept { FCode = value; }
  // "0110/4/2/3": the code's bits (or "?"), prefix length, range length, range low.
  std::string ToString() const;

 private:
  int FPrefixlength = 0;
  int FRangelen = 0;
  // 64-bit: a lower range line of a code table segment sits one below a 32-bit HTLOW.
  std::int64_t FRangelow = 0;
  bool FIslowerrange = false;
  std::int64_t FCode = -1;
};

// A node of a decoding tree. Decoding only walks the tree, so one tree serves several decoders at once.
class TkwNode {
 public:
  virtual ~TkwNode() = default;
  // One number, or TkwArithmeticIntegerDecoder::kOOB for the out-of-band line.
  virtual std::int64_t Decode(TkwIOStream& iis) const = 0;
  virtual std::string ToString() const = 0;
};

class TkwInternalNode : public TkwNode {
 public:
  explicit TkwInternalNode(int depth = 0) noexcept : FDepth(depth) {}
  // Reads a bit (a missing bit counts as 1) and follows its branch; raises TkwJBIG2Exception
  // (kMsgHuffmanNoCode) when the branch holds no line.
  std::int64_t Decode(TkwIOStream& iis) const override;
  // Inserts a line with an assigned code; a line of prefix length 0 is left out. Raises kw::Exception
  // (kMsgNegativeShifting) for a code shorter than this node's depth and TkwJBIG2Exception
  // (kMsgHuffmanBadTable) when the code runs into or onto another line's leaf.
  void Append(const TkwCode& c);
  std::string ToString() const override;

 private:
  int FDepth;
  std::unique_ptr<TkwNode> FZero;
  std::unique_ptr<TkwNode> FOne;
};

class TkwValueNode : public TkwNode {
 public:
  explicit TkwValueNode(const TkwCode& c) noexcept
      : FRangelen(c.GetRangelen()), FRangelow(c.GetRangelow()), FIslowerrange(c.IsLowerrange()) {}
  std::int64_t Decode(TkwIOStream& iis) const override;
  std::string ToString() const override;
  // len characters "0"/"1" of v, most significant first.
  static std::string Bitpattern(std::int64_t v, int len);

 private:
  int FRangelen;
  std::int64_t FRangelow;
  bool FIslowerrange;
};

class TkwOutOfbandNode : public TkwNode {
 public:
  std::int64_t Decode(TkwIOStream& iis) const override;
  std::string ToString() const override { return "OOB"; }
};

// A prefix-code table as a decoding tree. Built once, then only walked: Decode is safe from several
// threads over different readers.
class TkwHuffmanTable {
 public:
  TkwHuffmanTable() = default;
  TkwHuffmanTable(const TkwHuffmanTable&) = delete;
  TkwHuffmanTable& operator=(const TkwHuffmanTable&) = delete;
  virtual ~TkwHuffmanTable() = default;

  // Assigns the prefix codes in list order and builds the tree from the lines. Raises TkwJBIG2Exception
  // (kMsgHuffmanBadTable) for a prefix length outside 0..32 or lines that form no prefix code.
  virtual void InitTree(std::vector<TkwCode> codeTable);
  // One number (kOOB for out-of-band); see TkwInternalNode::Decode for the failures.
  std::int64_t Decode(TkwIOStream& iis) const;
  std::string ToString() const;
  static std::string CodeTableToString(const std::vector<TkwCode>& codeTable);
  // Gives each line its prefix code from the prefix lengths, lines of one length in list order.
  static void PreprocessCodes(std::vector<TkwCode>& codeTable);

 protected:
  std::unique_ptr<TkwInternalNode> FrootNode;
};

// A table built from lines made by the caller (a text region's symbol identifier codes).
class TkwFixedSizeTable : public TkwHuffmanTable {
 public:
  TkwFixedSizeTable() = default;
  explicit TkwFixedSizeTable(std::vector<TkwCode> runCodeTable) { InitTree(std::move(runCodeTable)); }
};

// One of the standard tables B.1 to B.15. Rows: prefix length, range length (-1: out-of-band line),
// range low, and a fourth element on a lower range line.
class TkwStandardTable : public TkwHuffmanTable {
 public:
  explicit TkwStandardTable(const std::vector<std::vector<int>>& table);
};

// The standard tables, built once per process (thread-safe) and shared by every decoder.
class TkwStandardTables {
 public:
  // Table B.<number> for a number of 1 to 15; TkwJBIG2Exception (kMsgHuffmanTableNumber) otherwise.
  static const TkwHuffmanTable& GetTable(int number);
  // The rows of table B.<number>, as TkwStandardTable takes them.
  static const std::vector<std::vector<int>>& GetRows(int number);
};

// Segment type 53: a table sent in the data. Init reads the header; the lines follow and are read by
// TkwEncodedTable.
class TkwTable : public TkwISegmentData {
 public:
  static constexpr int kHeaderLength = 9;

  void Init(TkwSegmentHeader& header, TkwIOStream& ioStream) override;

  // The segment's data, positioned anywhere; valid as long as the segment's header lives.
  TkwIOStream* GetSubInputStream() const noexcept { return FsubInputStream; }
  int GetHtOOB() const noexcept { return FhtOutOfBand; }
  int GetHtPS() const noexcept { return FhtPS; }
  int GetHtRS() const noexcept { return FhtRS; }
  std::int64_t GetHtLow() const noexcept { return FhtLow; }
  std::int64_t GetHtHigh() const noexcept { return FhtHigh; }

 private:
  TkwIOStream* FsubInputStream = nullptr;  // owned by the segment header
  int FhtOutOfBand = 0;
  int FhtPS = 0;
  int FhtRS = 0;
  std::int64_t FhtLow = 0;
  std::int64_t FhtHigh = 0;
};

// A table read from a code table segment, which must outlive the constructor only.
class TkwEncodedTable : public TkwHuffmanTable {
 public:
  // Raises TkwJBIG2Exception (kMsgHuffmanBadTableSegment) for lines that run past the data or a range
  // length above 32, and whatever InitTree raises.
  explicit TkwEncodedTable(TkwTable& table);
  virtual void ParseTable();

 private:
  TkwTable* FTable;  // not owned; used while parsing only
};

}  // namespace kw
