#include "kwvJBIG2Huffman.h"

#include <algorithm>
#include <array>

#include "kwvJBIG2Arithmetic.h"
#include "kwvJBIG2IOStream.h"

namespace kw {

namespace {

constexpr int kOOBRow = TkwCode::kOutOfBand;

using TkwRows = std::vector<std::vector<int>>;

// Rows of tables B.1 to B.15: prefix length, range length, range low [, lower range mark].
const std::array<TkwRows, 15> kStandardRows = {{
    // B.1
    {{1, 4, 0}, {2, 8, 16}, {3, 16, 272}, {3, 32, 65808}},
    // B.2
    {{1, 0, 0}, {2, 0, 1}, {3, 0, 2}, {4, 3, 3}, {5, 6, 11}, {6, 32, 75}, {6, kOOBRow, 0}},
    // B.3
    {{8, 8, -256}, {1, 0, 0}, {2, 0, 1}, {3, 0, 2}, {4, 3, 3}, {5, 6, 11}, {8, 32, -257, 1}, {7, 32, 75},
     {6, kOOBRow, 0}},
    // B.4
    {{1, 0, 1}, {2, 0, 2}, {3, 0, 3}, {4, 3, 4}, {5, 6, 12}, {5, 32, 76}},
    // B.5
    {{7, 8, -255}, {1, 0, 1}, {2, 0, 2}, {3, 0, 3}, {4, 3, 4}, {5, 6, 12}, {7, 32, -256, 1}, {6, 32, 76}},
    // B.6
    {{5, 10, -2048}, {4, 9, -1024}, {4, 8, -512}, {4, 7, -256}, {5, 6, -128}, {5, 5, -64}, {4, 5, -32},
     {2, 7, 0}, {3, 7, 128}, {3, 8, 256}, {4, 9, 512}, {4, 10, 1024}, {6, 32, -2049, 1}, {6, 32, 2048}},
    // B.7
    {{4, 9, -1024}, {3, 8, -512}, {4, 7, -256}, {5, 6, -128}, {5, 5, -64}, {4, 5, -32}, {4, 5, 0}, {5, 5, 32},
     {5, 6, 64}, {4, 7, 128}, {3, 8, 256}, {3, 9, 512}, {3, 10, 1024}, {5, 32, -1025, 1}, {5, 32, 2048}},
    // B.8
    {{8, 3, -15}, {9, 1, -7}, {8, 1, -5}, {9, 0, -3}, {7, 0, -2}, {4, 0, -1}, {2, 1, 0}, {5, 0, 2}, {6, 0, 3},
     {3, 4, 4}, {6, 1, 20}, {4, 4, 22}, {4, 5, 38}, {5, 6, 70}, {5, 7, 134}, {6, 7, 262}, {7, 8, 390},
     {6, 10, 646}, {9, 32, -16, 1}, {9, 32, 1670}, {2, kOOBRow, 0}},
    // B.9
    {{8, 4, -31}, {9, 2, -15}, {8, 2, -11}, {9, 1, -7}, {7, 1, -5}, {4, 1, -3}, {3, 1, -1}, {3, 1, 1},
     {5, 1, 3}, {6, 1, 5}, {3, 5, 7}, {6, 2, 39}, {4, 5, 43}, {4, 6, 75}, {5, 7, 139}, {5, 8, 267},
     {6, 8, 523}, {7, 9, 779}, {6, 11, 1291}, {9, 32, -32, 1}, {9, 32, 3339}, {2, kOOBRow, 0}},
    // B.10
    {{7, 4, -21}, {8, 0, -5}, {7, 0, -4}, {5, 0, -3}, {2, 2, -2}, {5, 0, 2}, {6, 0, 3}, {7, 0, 4}, {8, 0, 5},
     {2, 6, 6}, {5, 5, 70}, {6, 5, 102}, {6, 6, 134}, {6, 7, 198}, {6, 8, 326}, {6, 9, 582}, {6, 10, 1094},
     {7, 11, 2118}, {8, 32, -22, 1}, {8, 32, 4166}, {2, kOOBRow, 0}},
    // B.11
    {{1, 0, 1}, {2, 1, 2}, {4, 0, 4}, {4, 1, 5}, {5, 1, 7}, {5, 2, 9}, {6, 2, 13}, {7, 2, 17}, {7, 3, 21},
     {7, 4, 29}, {7, 5, 45}, {7, 6, 77}, {7, 32, 141}},
    // B.12
    {{1, 0, 1}, {2, 0, 2}, {3, 1, 3}, {5, 0, 5}, {5, 1, 6}, {6, 1, 8}, {7, 0, 10}, {7, 1, 11}, {7, 2, 13},
     {7, 3, 17}, {7, 4, 25}, {8, 5, 41}, {8, 32, 73}},
    // B.13
    {{1, 0, 1}, {3, 0, 2}, {4, 0, 3}, {5, 0, 4}, {4, 1, 5}, {3, 3, 7}, {6, 1, 15}, {6, 2, 17}, {6, 3, 21},
     {6, 4, 29}, {6, 5, 45}, {7, 6, 77}, {7, 32, 141}},
    // B.14
    {{3, 0, -2}, {3, 0, -1}, {1, 0, 0}, {3, 0, 1}, {3, 0, 2}},
    // B.15
    {{7, 4, -24}, {6, 2, -8}, {5, 1, -4}, {4, 0, -2}, {3, 0, -1}, {1, 0, 0}, {3, 0, 1}, {4, 0, 2}, {5, 1, 3},
     {6, 2, 5}, {7, 4, 9}, {7, 32, -25, 1}, {7, 32, 25}},
}};

void CheckTableNumber(int number) {
  if (number < 1 || number > 15) throw TkwJBIG2Exception(kMsgHuffmanTableNumber);
}

}  // namespace

std::string TkwCode::ToString() const {
  const std::string bits = FCode < 0 ? "?" : TkwValueNode::Bitpattern(FCode, FPrefixlength);
  return bits + "/" + std::to_string(FPrefixlength) + "/" + std::to_string(FRangelen) + "/" +
         std::to_string(FRangelow);
}

std::int64_t TkwInternalNode::Decode(TkwIOStream& iis) const {
  // A bit past the end reads -1 and goes the way of a 1.
  const TkwNode* next = iis.ReadBit() == 0 ? FZero.get() : FOne.get();
  if (next == nullptr) throw TkwJBIG2Exception(kMsgHuffmanNoCode);
  return next->Decode(iis);
}

void TkwInternalNode::Append(const TkwCode& c) {
  if (c.GetPrefixlength() == 0) return;
  const int shift = c.GetPrefixlength() - FDepth - 1;
  if (shift < 0) throw Exception(kMsgNegativeShifting);
  std::unique_ptr<TkwNode>& branch = ((c.GetCode() >> shift) & 1) != 0 ? FOne : FZero;
  if (shift == 0) {
    // A second line on one leaf would silently shadow the first.
    if (branch) throw TkwJBIG2Exception(kMsgHuffmanBadTable);
    if (c.GetRangelen() == TkwCode::kOutOfBand) branch = std::make_unique<TkwOutOfbandNode>();
    else branch = std::make_unique<TkwValueNode>(c);
    return;
  }
  if (!branch) branch = std::make_unique<TkwInternalNode>(FDepth + 1);
  auto* internal = dynamic_cast<TkwInternalNode*>(branch.get());
  // A shorter line's leaf in the way: the lengths do not form a prefix code.
  if (internal == nullptr) throw TkwJBIG2Exception(kMsgHuffmanBadTable);
  internal->Append(c);
}

std::string TkwInternalNode::ToString() const {
  std::string out;
  const std::string indent(static_cast<std::size_t>(FDepth) * 3, ' ');
  if (FZero) out += indent + "0: " + FZero->ToString() + "\\n";
  if (FOne) out += indent + "1: " + FOne->ToString() + "\\n";
  return out;
}

std::int64_t TkwValueNode::Decode(TkwIOStream& iis) const {
  // Range lengths are 0..32 (checked where tables are read); missing bits read as ones.
  const std::uint64_t mask = (std::uint64_t{1} << FRangelen) - 1;
  const auto bits = static_cast<std::int64_t>(static_cast<std::uint32_t>(iis.ReadBits(FRangelen)) & mask);
  return FIslowerrange ? FRangelow - bits : FRangelow + bits;
}

std::string TkwValueNode::ToString() const {
  return std::to_string(FRangelen) + "/" + std::to_string(FRangelow) + (FIslowerrange ? "/lower" : "");
}

std::string TkwValueNode::Bitpattern(std::int64_t v, int len) {
  std::string out;
  for (int i = len - 1; i >= 0; --i) out += i < 63 && ((v >> i) & 1) != 0 ? '1' : '0';
  return out;
}

std::int64_t TkwOutOfbandNode::Decode(TkwIOStream&) const { return TkwArithmeticIntegerDecoder::kOOB; }

void TkwHuffmanTable::PreprocessCodes(std::vector<TkwCode>& codeTable) {
  std::array<std::int64_t, TkwCode::kMaxPrefixLength + 1> lenCount{};
  int lenMax = 0;
  for (const TkwCode& c : codeTable) {
    if (c.GetPrefixlength() < 0 || c.GetPrefixlength() > TkwCode::kMaxPrefixLength ||
        c.GetRangelen() < TkwCode::kOutOfBand || c.GetRangelen() > 32) {
      throw TkwJBIG2Exception(kMsgHuffmanBadTable);
    }
    lenMax = std::max(lenMax, c.GetPrefixlength());
    ++lenCount[static_cast<std::size_t>(c.GetPrefixlength())];
  }
  lenCount[0] = 0;
  // 64 bits: at most 2^32 codes of length 32 fit, so the first codes stay far below the limit.
  std::int64_t firstCode = 0;
  for (int curLen = 1; curLen <= lenMax; ++curLen) {
    firstCode = (firstCode + lenCount[static_cast<std::size_t>(curLen - 1)]) * 2;
    std::int64_t curCode = firstCode;
    for (TkwCode& c : codeTable) {
      if (c.GetPrefixlength() == curLen) c.SetCode(curCode++);
    }
    // Codes beyond curLen bits would wrap onto others: no prefix code.
    if (curCode > (std::int64_t{1} << curLen)) throw TkwJBIG2Exception(kMsgHuffmanBadTable);
  }
}

void TkwHuffmanTable::InitTree(std::vector<TkwCode> codeTable) {
  if (!FrootNode) FrootNode = std::make_unique<TkwInternalNode>();
  PreprocessCodes(codeTable);
  for (const TkwCode& c : codeTable) FrootNode->Append(c);
}

std::int64_t TkwHuffmanTable::Decode(TkwIOStream& iis) const {
  if (!FrootNode) throw TkwJBIG2Exception(kMsgHuffmanNoCode);
  return FrootNode->Decode(iis);
}

std::string TkwHuffmanTable::ToString() const { return (FrootNode ? FrootNode->ToString() : "") + "\\n"; }

std::string TkwHuffmanTable::CodeTableToString(const std::vector<TkwCode>& codeTable) {
  std::string out;
  for (const TkwCode& c : codeTable) out += c.ToString() + "\\n";
  return out;
}

TkwStandardTable::TkwStandardTable(const std::vector<std::vector<int>>& table) {
  std::vector<TkwCode> lines;
  lines.reserve(table.size());
  for (const std::vector<int>& row : table) lines.emplace_back(row[0], row[1], row[2], row.size() > 3);
  InitTree(std::move(lines));
}

const std::vector<std::vector<int>>& TkwStandardTables::GetRows(int number) {
  CheckTableNumber(number);
  return kStandardRows[static_cast<std::size_t>(number - 1)];
}

const TkwHuffmanTable& TkwStandardTables::GetTable(int number) {
  CheckTableNumber(number);
  // Built together on first use; function-local statics make that safe across threads.
  static const std::array<std::unique_ptr<TkwStandardTable>, 15> tables = [] {
    std::array<std::unique_ptr<TkwStandardTable>, 15> built;
    for (std::size_t i = 0; i < built.size(); ++i) built[i] = std::make_unique<TkwStandardTable>(kStandardRows[i]);
    return built;
  }();
  return *tables[static_cast<std::size_t>(number - 1)];
}

void TkwTable::Init(TkwSegmentHeader&, TkwIOStream& ioStream) {
  FsubInputStream = &ioStream;
  ioStream.SetStreamPos(0);
  const int flags = ioStream.Read() & 0xFF;
  FhtOutOfBand = flags & 1;
  FhtPS = ((flags >> 1) & 7) + 1;
  FhtRS = ((flags >> 4) & 7) + 1;
  FhtLow = static_cast<std::int32_t>(static_cast<std::uint32_t>(ioStream.ReadInt32()));
  FhtHigh = static_cast<std::int32_t>(static_cast<std::uint32_t>(ioStream.ReadInt32()));
}

TkwEncodedTable::TkwEncodedTable(TkwTable& table) : FTable(&table) { ParseTable(); }

void TkwEncodedTable::ParseTable() {
  TkwIOStream* io = FTable->GetSubInputStream();
  if (io == nullptr) throw TkwJBIG2Exception(kMsgHuffmanBadTableSegment);
  io->SetStreamPos(TkwTable::kHeaderLength);
  const int ps = FTable->GetHtPS();
  const int rs = FTable->GetHtRS();
  // Every line takes bits of the data, so the data bound the number of lines however wide the range is.
  auto readField = [io](int bits) {
    if (io->IsEndOfStream()) throw TkwJBIG2Exception(kMsgHuffmanBadTableSegment);
    return io->ReadBits(bits);
  };
  std::vector<TkwCode> lines;
  std::int64_t curRangeLow = FTable->GetHtLow();
  while (curRangeLow < FTable->GetHtHigh()) {
    const int prefixLength = readField(ps);
    const int rangeLength = readField(rs);
    // 2^rangelen of a wider range would leave the 32-bit values (and overflow the sum below).
    if (rangeLength > 32) throw TkwJBIG2Exception(kMsgHuffmanBadTableSegment);
    lines.emplace_back(prefixLength, rangeLength, curRangeLow);
    curRangeLow += std::int64_t{1} << rangeLength;
  }
  lines.emplace_back(readField(ps), 32, FTable->GetHtLow() - 1, true);
  lines.emplace_back(readField(ps), 32, FTable->GetHtHigh());
  if (FTable->GetHtOOB() != 0) lines.emplace_back(readField(ps), TkwCode::kOutOfBand, 0);
  InitTree(std::move(lines));
}

}  // namespace kw
