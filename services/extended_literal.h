#pragma once

// Literals of the extended format, read at compile time: 0x1p31_x80,
// 0xC.90FDAA22168C235p-3_x80, 16384_x80. A literal that is not exactly an
// extended number does not compile.

#include <bit>
#include <cstdint>

#include "services/extended.h"
#include "services/extended_bits.h"

namespace rp {

namespace extended_literal {

constexpr int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A value read so far: m x 2^e.
struct Scaled {
  std::uint64_t m = 0;
  int e = 0;
};

// The hexadecimal digits, with at most one point, after "0x".
consteval Scaled hexSignificand(const char*& text) {
  Scaled x;
  bool point = false;
  for (;; ++text) {
    if (*text == '.' && !point) {
      point = true;
      continue;
    }
    const int d = hexDigit(*text);
    if (d < 0) return x;
    for (int bit = 3; bit >= 0; --bit) {
      const std::uint64_t b = (static_cast<unsigned>(d) >> bit) & 1U;
      if (std::countl_zero(x.m) >= 1) {
        x.m = (x.m << 1) | b;
        if (point) --x.e;
      } else if (b != 0) {
        throw "more than 64 significant bits";
      } else if (!point) {
        ++x.e;  // a zero beyond the significand's reach
      }
    }
  }
}

// "p", an optional sign and decimal digits.
consteval int binaryExponent(const char*& text) {
  if (*text != 'p' && *text != 'P') throw "a hexadecimal literal needs its binary exponent";
  ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  int exponent = 0;
  for (; *text >= '0' && *text <= '9'; ++text) exponent = exponent * 10 + (*text - '0');
  return negative ? -exponent : exponent;
}

consteval std::uint64_t wholeNumber(const char*& text) {
  std::uint64_t m = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    const std::uint64_t next = m * 10 + static_cast<std::uint64_t>(*text - '0');
    if (next / 10 != m) throw "a whole number beyond 64 bits";
    m = next;
  }
  return m;
}

// A hexadecimal floating literal (0x1.8p-3, -0xC90FDAA22168C235p-63) or a
// decimal whole number, which must be exactly an extended number.
consteval Extended parse(const char* text) {
  bool negative = false;
  if (*text == '-') {
    negative = true;
    ++text;
  }
  Scaled x;  // the value is x.m x 2^x.e
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text += 2;
    x = hexSignificand(text);
    x.e += binaryExponent(text);
  } else {
    x.m = wholeNumber(text);
  }
  if (*text != '\0') throw "not a literal of the extended format";
  if (x.m == 0) return negative ? Extended().negated() : Extended();
  // Drop trailing zero bits so that the range test sees the true last bit.
  const int trailing = std::countr_zero(x.m);
  x.m >>= trailing;
  x.e += trailing;
  if (x.e < -16445) throw "below the smallest denormal, or not exact";
  if (x.e + 63 - std::countl_zero(x.m) > 16383) throw "beyond the format's range";
  return Extended::fromBits(extended_bits::compose(negative, x.m, x.e));
}

}  // namespace extended_literal

consteval Extended operator""_x80(const char* text) { return extended_literal::parse(text); }

}  // namespace rp
