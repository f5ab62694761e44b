#pragma once

// The 80-bit layout of the extended format, below the type itself: a value
// put together from its sign, a whole significand and a power of two.

#include <bit>
#include <cstdint>

namespace rp::extended_bits {

inline constexpr int kExponentBias = 16383;

struct Bits {
  std::uint16_t signAndExponent;
  std::uint64_t significand;
};

// +-m x 2^e for a non-zero m, exact: m is normalised into the significand
// and a value below the normal range becomes a denormal. The caller keeps it
// within the format.
constexpr Bits compose(bool negative, std::uint64_t m, int e) {
  const int zeros = std::countl_zero(m);
  m <<= zeros;
  e -= zeros;
  // m x 2^e = 1.f x 2^(e + 63): biased exponent e + 63 + bias.
  int biased = e + 63 + kExponentBias;
  if (biased <= 0) {
    m >>= 1 - biased;
    biased = 0;
  }
  const auto sign = static_cast<std::uint16_t>(negative ? 0x8000U : 0U);
  return {static_cast<std::uint16_t>(sign | static_cast<unsigned>(biased)), m};
}

}  // namespace rp::extended_bits
