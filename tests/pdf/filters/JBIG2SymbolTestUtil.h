#pragma once

// Fixture builders for symbol dictionaries and text regions: a bit writer, a standard-table Huffman
// encoder, IAx/IAID and generic template 2 coding over the MQ test encoder, and segment layouts.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "JBIG2TestUtil.h"
#include "kwvJBIG2Arithmetic.h"
#include "kwvJBIG2Bitmap.h"
#include "kwvJBIG2Document.h"
#include "kwvJBIG2Huffman.h"
#include "kwvJBIG2Segments.h"

namespace kw::test {

using Image = std::vector<std::vector<int>>;

inline constexpr std::int64_t kOOB = TkwArithmeticIntegerDecoder::kOOB;

// Rows of '0'/'1' (any other character is 0).
inline Image Rows(std::initializer_list<std::string_view> rows) {
  Image image;
  for (std::string_view row : rows) {
    std::vector<int>& line = image.emplace_back();
    for (char c : row) line.push_back(c == '1' ? 1 : 0);
  }
  return image;
}

inline int Width(const Image& image) { return image.empty() ? 0 : static_cast<int>(image[0].size()); }
inline int Height(const Image& image) { return static_cast<int>(image.size()); }

inline int Pixel(const Image& image, int x, int y) {
  if (y < 0 || y >= Height(image) || x < 0 || x >= Width(image)) return 0;
  return image[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
}

inline std::unique_ptr<TkwImageBitmap> ToBitmap(const Image& image) {
  auto bitmap = std::make_unique<TkwImageBitmap>(Width(image), Height(image));
  for (int y = 0; y < Height(image); ++y) {
    for (int x = 0; x < Width(image); ++x) {
      if (Pixel(image, x, y) == 0) continue;
      const std::int64_t i = bitmap->GetByteIndex(x, y);
      bitmap->SetByte(i, static_cast<std::uint8_t>(bitmap->GetByte(i) | (0x80 >> (x % 8))));
    }
  }
  return bitmap;
}

inline Image FromBitmap(const TkwImageBitmap& bitmap) {
  Image image(static_cast<std::size_t>(bitmap.GetHeight()),
              std::vector<int>(static_cast<std::size_t>(bitmap.GetWidth())));
  for (int y = 0; y < bitmap.GetHeight(); ++y) {
    for (int x = 0; x < bitmap.GetWidth(); ++x) {
      image[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = bitmap.GetPixel(x, y);
    }
  }
  return image;
}

// Bits most significant first, as the decoder reads them.
class MsbBits {
 public:
  void Put(std::uint64_t value, int count) {
    for (int i = count - 1; i >= 0; --i) PutBit(static_cast<int>((value >> i) & 1));
  }
  void Put(std::string_view bits) {
    for (char c : bits) PutBit(c == '1' ? 1 : 0);
  }
  void Align() {
    while (FCount % 8 != 0) PutBit(0);
  }
  void Append(const Bytes& bytes) {
    Align();
    FOut.insert(FOut.end(), bytes.begin(), bytes.end());
    FCount += static_cast<int>(bytes.size()) * 8;
  }
  Bytes Finish() {
    Align();
    return FOut;
  }

 private:
  void PutBit(int bit) {
    if (FCount % 8 == 0) FOut.push_back(0);
    if (bit != 0) FOut.back() = static_cast<std::uint8_t>(FOut.back() | (0x80 >> (FCount % 8)));
    ++FCount;
  }

  Bytes FOut;
  int FCount = 0;
};

// value (kOOB for the out-of-band line) in standard table B.<table>, with codes assigned from the prefix
// lengths as a table's reader must assign them.
inline void PutHuffman(MsbBits& out, int table, std::int64_t value) {
  const std::vector<std::vector<int>>& rows = TkwStandardTables::GetRows(table);
  std::vector<int> count(34, 0);
  for (const auto& row : rows) ++count[static_cast<std::size_t>(row[0])];
  count[0] = 0;
  std::vector<std::uint32_t> codes(rows.size());
  std::uint32_t first = 0;
  for (int length = 1; length <= 32; ++length) {
    first = (first + static_cast<std::uint32_t>(count[static_cast<std::size_t>(length - 1)])) << 1;
    std::uint32_t next = first;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i][0] == length) codes[i] = next++;
    }
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& row = rows[i];
    const int rangeLength = row[1];
    const std::int64_t low = row[2];
    std::int64_t bits = 0;
    if (rangeLength == TkwCode::kOutOfBand) {
      if (value != kOOB) continue;
    } else if (value == kOOB) {
      continue;
    } else if (row.size() > 3) {
      if (value > low) continue;
      bits = low - value;
    } else {
      if (value < low || value - low >= (std::int64_t{1} << rangeLength)) continue;
      bits = value - low;
    }
    out.Put(codes[i], row[0]);
    out.Put(static_cast<std::uint64_t>(bits), std::max(rangeLength, 0));
    return;
  }
  ADD_FAILURE() << "no line of table B." << table << " holds " << value;
}

// Arithmetic coding with each context set at its own base in the encoder, so sets never share states.
// Generic template 2 takes contexts 0 to 1023; integer sets start at kIntegerBase.
inline constexpr int kIntegerBase = 1024;
inline constexpr int IntegerSet(int index) { return kIntegerBase + 512 * index; }

inline void EncodeInteger(MQEncoder& encoder, int base, std::int64_t value) {
  int prev = 1;
  const auto bit = [&](int d) {
    encoder.Encode(base + prev, d);
    prev = prev < 256 ? (prev << 1) | d : (((prev << 1) | d) & 511) | 256;
  };
  const bool oob = value == kOOB;
  const std::int64_t v = oob ? 0 : value < 0 ? -value : value;
  bit(oob || value < 0 ? 1 : 0);
  struct Range {
    std::int64_t low;
    int prefix;
    int bits;
  };
  const Range ranges[] = {{0, 0, 2}, {4, 1, 4}, {20, 2, 6}, {84, 3, 8}, {340, 4, 12}, {4436, 5, 32}};
  const Range* range = &ranges[0];
  for (const Range& r : ranges) {
    if (v >= r.low) range = &r;
  }
  for (int i = 0; i < range->prefix; ++i) bit(1);
  if (range->prefix < 5) bit(0);
  for (int i = range->bits - 1; i >= 0; --i) bit(static_cast<int>(((v - range->low) >> i) & 1));
}

inline void EncodeIAID(MQEncoder& encoder, int base, int codeLength, int id) {
  int prev = 1;
  for (int i = codeLength - 1; i >= 0; --i) {
    const int d = (id >> i) & 1;
    encoder.Encode(base + prev, d);
    prev = (prev << 1) | d;
  }
}

// Generic template 2 with its AT pixel at (2, -1), no typical prediction.
inline void EncodeGeneric2(MQEncoder& encoder, const Image& image) {
  const int taps[10][2] = {{-1, 0}, {-2, 0}, {2, -1}, {1, -1}, {0, -1}, {-1, -1}, {-2, -1}, {1, -2}, {0, -2}, {-1, -2}};
  for (int y = 0; y < Height(image); ++y) {
    for (int x = 0; x < Width(image); ++x) {
      int context = 0;
      for (int b = 0; b < 10; ++b) context |= Pixel(image, x + taps[b][0], y + taps[b][1]) << b;
      encoder.Encode(context, Pixel(image, x, y));
    }
  }
}

// Symbols grouped by height class, heights ascending.
using HeightClasses = std::vector<std::vector<Image>>;

inline std::uint32_t CountSymbols(const HeightClasses& classes) {
  std::uint32_t n = 0;
  for (const auto& c : classes) n += static_cast<std::uint32_t>(c.size());
  return n;
}

inline Bytes DictionaryHeader(std::uint16_t flags, const Bytes& at, std::uint32_t exported, std::uint32_t newSymbols) {
  Bytes out;
  PutBE(out, flags, 2);
  out.insert(out.end(), at.begin(), at.end());
  PutBE(out, exported, 4);
  PutBE(out, newSymbols, 4);
  return out;
}

// Heights with B.4, widths with B.2 (so widths ascend within a class), each class's collective bitmap
// stored uncompressed (BMSIZE 0).
inline void PutHuffmanSymbols(MsbBits& bits, const HeightClasses& classes) {
  int height = 0;
  for (const auto& symbols : classes) {
    PutHuffman(bits, 4, Height(symbols[0]) - height);
    height = Height(symbols[0]);
    int width = 0;
    int totalWidth = 0;
    for (const Image& symbol : symbols) {
      PutHuffman(bits, 2, Width(symbol) - width);
      width = Width(symbol);
      totalWidth += width;
    }
    PutHuffman(bits, 2, kOOB);
    PutHuffman(bits, 1, 0);
    bits.Align();
    for (int y = 0; y < height; ++y) {
      MsbBits row;
      for (const Image& symbol : symbols) {
        for (int x = 0; x < Width(symbol); ++x) row.Put(static_cast<std::uint64_t>(Pixel(symbol, x, y)), 1);
      }
      if (totalWidth > 0) bits.Append(row.Finish());
    }
  }
}

// A Huffman dictionary (standard tables) whose export runs are coded with B.1.
inline Bytes HuffmanDictionary(const HeightClasses& classes, const std::vector<std::int64_t>& runs,
                               std::uint32_t exported) {
  MsbBits bits;
  PutHuffmanSymbols(bits, classes);
  for (std::int64_t run : runs) PutHuffman(bits, 1, run);
  return Concat({DictionaryHeader(0x0001, {}, exported, CountSymbols(classes)), bits.Finish()});
}

// Integer context sets of a dictionary in the encoder.
inline constexpr int kIADH = IntegerSet(0);
inline constexpr int kIADW = IntegerSet(1);
inline constexpr int kIAEX = IntegerSet(2);
inline constexpr int kIAAI = IntegerSet(3);

// The coded symbols of an arithmetic generic dictionary (template 2); export runs follow.
inline void EncodeArithmeticSymbols(MQEncoder& encoder, const HeightClasses& classes) {
  int height = 0;
  for (const auto& symbols : classes) {
    EncodeInteger(encoder, kIADH, Height(symbols[0]) - height);
    height = Height(symbols[0]);
    int width = 0;
    for (const Image& symbol : symbols) {
      EncodeInteger(encoder, kIADW, Width(symbol) - width);
      width = Width(symbol);
      EncodeGeneric2(encoder, symbol);
    }
    EncodeInteger(encoder, kIADW, kOOB);
  }
}

// Flags of an arithmetic generic dictionary with SDTEMPLATE 2; its one AT pixel is (2, -1).
inline constexpr std::uint16_t kArithmeticTemplate2 = 0x0800;
inline constexpr std::uint16_t kContextUsed = 0x0100;
inline constexpr std::uint16_t kContextRetained = 0x0200;
inline const Bytes kTemplate2At = {0x02, 0xFF};

inline Bytes ArithmeticDictionary(MQEncoder& encoder, const HeightClasses& classes,
                                  const std::vector<std::int64_t>& runs, std::uint32_t exported,
                                  std::uint16_t flags = kArithmeticTemplate2) {
  EncodeArithmeticSymbols(encoder, classes);
  for (std::int64_t run : runs) EncodeInteger(encoder, kIAEX, run);
  return Concat({DictionaryHeader(flags, kTemplate2At, exported, CountSymbols(classes)), encoder.Finish()});
}

inline Bytes RegionInfo(std::uint32_t width, std::uint32_t height) {
  Bytes out;
  PutBE(out, width, 4);
  PutBE(out, height, 4);
  PutBE(out, 0, 8);
  out.push_back(0);
  return out;
}

// A parsed embedded stream whose segments (on page 1) are made on request.
class Parsed {
 public:
  explicit Parsed(const Bytes& segments) : FData(segments), FDocument(FData, true) {}

  template <typename T>
  T* Get(std::uint32_t number) {
    const TkwJBIG2Page* page = FDocument.FindPage(1);
    TkwSegmentHeader* header = page != nullptr ? page->GetSegment(number) : nullptr;
    return header != nullptr ? dynamic_cast<T*>(header->GetSegmentData()) : nullptr;
  }

 private:
  MemoryStream FData;
  TkwJBIG2Document FDocument;
};

}  // namespace kw::test
