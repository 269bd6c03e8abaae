#include "kwvAESCrypt.h"

#include <algorithm>

namespace kw {

namespace {

constexpr std::uint8_t XTime(std::uint8_t b) noexcept {
  return static_cast<std::uint8_t>((b << 1) ^ ((b & 0x80) != 0 ? 0x1B : 0));
}

constexpr std::uint8_t GMul(std::uint8_t a, std::uint8_t b) noexcept {
  std::uint8_t result = 0;
  while (b != 0) {
    if ((b & 1) != 0) result ^= a;
    a = XTime(a);
    b >>= 1;
  }
  return result;
}

struct TkwAESTables {
  std::array<std::uint8_t, 256> S{};
  std::array<std::uint8_t, 256> InvS{};
  std::array<std::array<std::uint32_t, 256>, 4> Te{};
  std::array<std::array<std::uint32_t, 256>, 4> Td{};
};

constexpr std::uint32_t Word(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) noexcept {
  return std::uint32_t{a} << 24 | std::uint32_t{b} << 16 | std::uint32_t{c} << 8 | d;
}

constexpr std::uint32_t RotR8(std::uint32_t w) noexcept { return w >> 8 | w << 24; }

// The S-box from the multiplicative inverse (via powers of the generator 3) and the affine map.
constexpr TkwAESTables MakeTables() noexcept {
  TkwAESTables t;
  std::array<std::uint8_t, 256> exp{};
  std::array<std::uint8_t, 256> log{};
  std::uint8_t x = 1;
  for (int i = 0; i < 255; ++i) {
    exp[i] = x;
    log[x] = static_cast<std::uint8_t>(i);
    x = GMul(x, 3);
  }
  for (int v = 0; v < 256; ++v) {
    const std::uint8_t inv = v == 0 ? 0 : exp[(255 - log[v]) % 255];
    std::uint8_t s = inv;
    for (int r = 1; r <= 4; ++r) s ^= static_cast<std::uint8_t>(inv << r | inv >> (8 - r));
    s ^= 0x63;
    t.S[v] = s;
    t.InvS[s] = static_cast<std::uint8_t>(v);
  }
  for (int v = 0; v < 256; ++v) {
    const std::uint8_t s = t.S[v];
    const std::uint8_t is = t.InvS[v];
    t.Te[0][v] = Word(GMul(s, 2), s, s, GMul(s, 3));
    t.Td[0][v] = Word(GMul(is, 14), GMul(is, 9), GMul(is, 13), GMul(is, 11));
    for (int k = 1; k < 4; ++k) {
      t.Te[k][v] = RotR8(t.Te[k - 1][v]);
      t.Td[k][v] = RotR8(t.Td[k - 1][v]);
    }
  }
  return t;
}

constexpr TkwAESTables kTables = MakeTables();

constexpr std::uint8_t B(std::uint32_t w, int shift) noexcept { return static_cast<std::uint8_t>(w >> shift); }

std::uint32_t SubWord(std::uint32_t w) noexcept {
  return Word(kTables.S[B(w, 24)], kTables.S[B(w, 16)], kTables.S[B(w, 8)], kTables.S[B(w, 0)]);
}

std::uint32_t LoadBE(const std::uint8_t* p) noexcept { return Word(p[0], p[1], p[2], p[3]); }

void StoreBE(std::uint32_t w, std::uint8_t* p) noexcept {
  p[0] = B(w, 24);
  p[1] = B(w, 16);
  p[2] = B(w, 8);
  p[3] = B(w, 0);
}

bool ObjectKey(const TkwMD5Context& md5Data, std::uint16_t keyBits, TkwvAESCipherMode mode, TkwAESContext& context,
               bool forDecryption) {
  if (mode != TkwvAESCipherMode::cmPDF || keyBits != 128) return false;
  TkwMD5Context md5 = md5Data;
  static constexpr std::uint8_t kSalt[] = {'s', 'A', 'l', 'T'};
  TkwCryptStream::MD5Update(md5, kSalt);
  MD5Digest digest;
  TkwCryptStream::MD5Final(md5, digest);
  return context.SetKey(std::span<const std::uint8_t>(digest.data(), keyBits / 8), forDecryption);
}

}  // namespace

bool TkwAESContext::SetKey(std::span<const std::uint8_t> key, bool forDecryption) noexcept {
  FRounds = 0;
  FForDecryption = forDecryption;
  if (key.size() != 16 && key.size() != 24 && key.size() != 32) return false;
  const int nk = static_cast<int>(key.size() / 4);
  const int rounds = nk + 6;
  const int words = 4 * (rounds + 1);
  std::array<std::uint32_t, 60> rk{};
  for (int i = 0; i < nk; ++i) rk[i] = LoadBE(key.data() + 4 * i);
  std::uint8_t rcon = 1;
  for (int i = nk; i < words; ++i) {
    std::uint32_t temp = rk[i - 1];
    if (i % nk == 0) {
      temp = SubWord(temp << 8 | temp >> 24) ^ std::uint32_t{rcon} << 24;
      rcon = XTime(rcon);
    } else if (nk > 6 && i % nk == 4) {
      temp = SubWord(temp);
    }
    rk[i] = rk[i - nk] ^ temp;
  }
  if (!forDecryption) {
    FRoundKeys = rk;
  } else {
    // Equivalent inverse cipher: round keys in reverse order, the inner ones through InvMixColumns.
    for (int r = 0; r <= rounds; ++r)
      for (int c = 0; c < 4; ++c) FRoundKeys[4 * r + c] = rk[4 * (rounds - r) + c];
    for (int i = 4; i < 4 * rounds; ++i) {
      const std::uint32_t w = FRoundKeys[i];
      FRoundKeys[i] = kTables.Td[0][kTables.S[B(w, 24)]] ^ kTables.Td[1][kTables.S[B(w, 16)]] ^
                      kTables.Td[2][kTables.S[B(w, 8)]] ^ kTables.Td[3][kTables.S[B(w, 0)]];
    }
  }
  FRounds = rounds;
  return true;
}

void TkwAESContext::EncryptBlock(TBlock& block) const noexcept {
  if (FRounds == 0 || FForDecryption) return;
  const auto& te = kTables.Te;
  const std::uint32_t* rk = FRoundKeys.data();
  std::uint32_t s0 = LoadBE(&block[0]) ^ rk[0], s1 = LoadBE(&block[4]) ^ rk[1];
  std::uint32_t s2 = LoadBE(&block[8]) ^ rk[2], s3 = LoadBE(&block[12]) ^ rk[3];
  for (int r = 1; r < FRounds; ++r) {
    rk += 4;
    const std::uint32_t t0 = te[0][B(s0, 24)] ^ te[1][B(s1, 16)] ^ te[2][B(s2, 8)] ^ te[3][B(s3, 0)] ^ rk[0];
    const std::uint32_t t1 = te[0][B(s1, 24)] ^ te[1][B(s2, 16)] ^ te[2][B(s3, 8)] ^ te[3][B(s0, 0)] ^ rk[1];
    const std::uint32_t t2 = te[0][B(s2, 24)] ^ te[1][B(s3, 16)] ^ te[2][B(s0, 8)] ^ te[3][B(s1, 0)] ^ rk[2];
    const std::uint32_t t3 = te[0][B(s3, 24)] ^ te[1][B(s0, 16)] ^ te[2][B(s1, 8)] ^ te[3][B(s2, 0)] ^ rk[3];
    s0 = t0, s1 = t1, s2 = t2, s3 = t3;
  }
  rk += 4;
  const auto& s = kTables.S;
  StoreBE(Word(s[B(s0, 24)], s[B(s1, 16)], s[B(s2, 8)], s[B(s3, 0)]) ^ rk[0], &block[0]);
  StoreBE(Word(s[B(s1, 24)], s[B(s2, 16)], s[B(s3, 8)], s[B(s0, 0)]) ^ rk[1], &block[4]);
  StoreBE(Word(s[B(s2, 24)], s[B(s3, 16)], s[B(s0, 8)], s[B(s1, 0)]) ^ rk[2], &block[8]);
  StoreBE(Word(s[B(s3, 24)], s[B(s0, 16)], s[B(s1, 8)], s[B(s2, 0)]) ^ rk[3], &block[12]);
}

void TkwAESContext::DecryptBlock(TBlock& block) const noexcept {
  if (FRounds == 0 || !FForDecryption) return;
  const auto& td = kTables.Td;
  const std::uint32_t* rk = FRoundKeys.data();
  std::uint32_t s0 = LoadBE(&block[0]) ^ rk[0], s1 = LoadBE(&block[4]) ^ rk[1];
  std::uint32_t s2 = LoadBE(&block[8]) ^ rk[2], s3 = LoadBE(&block[12]) ^ rk[3];
  for (int r = 1; r < FRounds; ++r) {
    rk += 4;
    const std::uint32_t t0 = td[0][B(s0, 24)] ^ td[1][B(s3, 16)] ^ td[2][B(s2, 8)] ^ td[3][B(s1, 0)] ^ rk[0];
    const std::uint32_t t1 = td[0][B(s1, 24)] ^ td[1][B(s0, 16)] ^ td[2][B(s3, 8)] ^ td[3][B(s2, 0)] ^ rk[1];
    const std::uint32_t t2 = td[0][B(s2, 24)] ^ td[1][B(s1, 16)] ^ td[2][B(s0, 8)] ^ td[3][B(s3, 0)] ^ rk[2];
    const std::uint32_t t3 = td[0][B(s3, 24)] ^ td[1][B(s2, 16)] ^ td[2][B(s1, 8)] ^ td[3][B(s0, 0)] ^ rk[3];
    s0 = t0, s1 = t1, s2 = t2, s3 = t3;
  }
  rk += 4;
  const auto& is = kTables.InvS;
  StoreBE(Word(is[B(s0, 24)], is[B(s3, 16)], is[B(s2, 8)], is[B(s1, 0)]) ^ rk[0], &block[0]);
  StoreBE(Word(is[B(s1, 24)], is[B(s0, 16)], is[B(s3, 8)], is[B(s2, 0)]) ^ rk[1], &block[4]);
  StoreBE(Word(is[B(s2, 24)], is[B(s1, 16)], is[B(s0, 8)], is[B(s3, 0)]) ^ rk[2], &block[8]);
  StoreBE(Word(is[B(s3, 24)], is[B(s2, 16)], is[B(s1, 8)], is[B(s0, 0)]) ^ rk[3], &block[12]);
}

void TkwvAESCrypt::DecryptBytes(std::span<const std::uint8_t> input, TBytes& output, const TkwMD5Context& md5Data,
                                std::uint16_t keyBits, TkwvAESCipherMode cipherMode) {
  output.clear();
  TkwAESContext context;
  if (input.size() <= 16 || !ObjectKey(md5Data, keyBits, cipherMode, context, true)) return;
  TkwAESContext::TBlock chain;
  std::copy_n(input.begin(), 16, chain.begin());
  const std::size_t blocks = (input.size() - 16) / 16;
  output.resize(blocks * 16);
  for (std::size_t b = 0; b < blocks; ++b) {
    TkwAESContext::TBlock block;
    std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(16 + 16 * b), 16, block.begin());
    const TkwAESContext::TBlock cipher = block;
    context.DecryptBlock(block);
    for (int i = 0; i < 16; ++i) output[16 * b + i] = block[i] ^ chain[i];
    chain = cipher;
  }
  if (output.empty()) return;
  const std::uint8_t pad = output.back();
  if (pad < 1 || pad > 16 || pad > output.size()) return;
  if (!std::all_of(output.end() - pad, output.end(), [pad](std::uint8_t b) { return b == pad; })) return;
  output.resize(output.size() - pad);
}

void TkwvAESCrypt::EncryptBytes(std::span<const std::uint8_t> input, TBytes& output, const TkwMD5Context& md5Data,
                                std::uint16_t keyBits, TkwvAESCipherMode cipherMode) {
  output.clear();
  TkwAESContext context;
  if (!ObjectKey(md5Data, keyBits, cipherMode, context, false)) return;
  TkwAESContext::TBlock iv{};
  std::copy_n(input.begin(), std::min<std::size_t>(16, input.size()), iv.begin());
  const std::size_t pad = 16 - input.size() % 16;
  TBytes plain(iv.begin(), iv.end());
  plain.insert(plain.end(), input.begin(), input.end());
  plain.insert(plain.end(), pad, static_cast<std::uint8_t>(pad));
  output.resize(plain.size());
  TkwAESContext::TBlock chain = iv;
  for (std::size_t offset = 0; offset < plain.size(); offset += 16) {
    TkwAESContext::TBlock block;
    for (int i = 0; i < 16; ++i) block[i] = plain[offset + i] ^ chain[i];
    context.EncryptBlock(block);
    std::copy(block.begin(), block.end(), output.begin() + static_cast<std::ptrdiff_t>(offset));
    chain = block;
  }
}

}  // namespace kw
