#pragma once

#include <cstdint>
#include <initializer_list>

namespace kw {

// Bit set over an enumeration of at most 64 values.
template <typename E>
class TkwSet {
 public:
  constexpr TkwSet(std::initializer_list<E> items = {}) noexcept {
    for (E e : items) Include(e);
  }
  constexpr void Include(E e) noexcept { FBits |= Bit(e); }
  constexpr void Exclude(E e) noexcept { FBits &= ~Bit(e); }
  constexpr bool Contains(E e) const noexcept { return (FBits & Bit(e)) != 0; }
  constexpr bool IsEmpty() const noexcept { return FBits == 0; }
  constexpr std::uint64_t GetBits() const noexcept { return FBits; }
  constexpr TkwSet operator+(TkwSet other) const noexcept { return FromBits(FBits | other.FBits); }
  constexpr TkwSet operator-(TkwSet other) const noexcept { return FromBits(FBits & ~other.FBits); }
  constexpr TkwSet operator*(TkwSet other) const noexcept { return FromBits(FBits & other.FBits); }
  friend constexpr bool operator==(TkwSet a, TkwSet b) noexcept { return a.FBits == b.FBits; }

  static constexpr TkwSet FromBits(std::uint64_t bits) noexcept {
    TkwSet s;
    s.FBits = bits;
    return s;
  }

 private:
  static constexpr std::uint64_t Bit(E e) noexcept { return std::uint64_t{1} << static_cast<unsigned>(e); }
  std::uint64_t FBits = 0;
};

}  // namespace kw
