#pragma once

// Constants and helpers shared by the DCT decoder's source files.

#include <cstddef>
#include <cstdint>

namespace kw::dct {

inline constexpr int kSOI = 0xD8, kSOF0 = 0xC0, kSOF1 = 0xC1, kSOF2 = 0xC2, kDHT = 0xC4, kDQT = 0xDB, kDRI = 0xDD,
                     kSOS = 0xDA, kAPP0 = 0xE0, kAPP14 = 0xEE;
// Source bytes read per refill.
inline constexpr std::size_t kDCTInChunk = 16384;
// Huffman codes of up to this many bits are decoded with one table look-up.
inline constexpr int kLookBits = 9;

// Natural (row-major) position of each zig-zag index.
inline constexpr std::uint8_t kZigZag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                             12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                             35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                             58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// A magnitude of size bits: values whose top bit is 0 are negative.
inline int Extend(int value, int size) { return value < (1 << (size - 1)) ? value - (1 << size) + 1 : value; }

}  // namespace kw::dct
