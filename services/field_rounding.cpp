#include "services/field_rounding.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace rp {

namespace {

// How many significant digits the exact expansion of a positive finite single
// has at the most. It is m x 2^e with m odd: below one it is m x 5^-e over
// 10^-e, so it has no more digits than m x 5^-e, and above one no more than
// m x 2^e. The logarithms are taken a little high, so this is never short.
int mostSignificantDigits(float magnitude) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(magnitude);
  std::uint32_t significand = bits & 0x7FFFFFU;
  int exponent = -149;  // of the last significand bit
  if ((bits >> 23) != 0) {
    significand |= 0x800000U;
    exponent = static_cast<int>(bits >> 23) - 150;
  }
  const int zeros = std::countr_zero(significand);
  exponent += zeros;
  const int width = std::bit_width(significand >> zeros);
  constexpr long kLog10Of2 = 301030;  // x 10^-6, above log10 2
  constexpr long kLog10Of5 = 698971;  // x 10^-6, above log10 5
  const long scaled = exponent >= 0 ? (width + exponent) * kLog10Of2
                                    : width * kLog10Of2 - exponent * kLog10Of5;
  return static_cast<int>(scaled / 1000000) + 1;
}

}  // namespace

DecimalDigits exactDigits(float value) {
  DecimalDigits result;
  const float magnitude = std::fabs(value);
  if (magnitude == 0.0F || !std::isfinite(magnitude)) {
    return result;
  }
  // Every single is a whole number times a power of two, so its decimal
  // expansion ends. Asked for at least that many digits, the scientific form
  // d.ddd...e+XX gives it exactly, padded with zeros.
  std::array<char, kMaxDecimalDigits + 8> text;  // d, point, digits, e, sign, 2 digits
  const char* const end =
      std::to_chars(text.data(), text.data() + text.size(), magnitude,
                    std::chars_format::scientific, mostSignificantDigits(magnitude) - 1)
          .ptr;
  // Singles have exponents of two digits: -45 to +38.
  const char* const e = end - 4;
  const char* last = e;  // after the last digit that is not padding
  while (last > text.data() + 2 && last[-1] == '0') {
    --last;
  }
  result.digits[0] = text[0];
  const char* const rest = text.data() + 2;
  if (last > rest) {
    std::memcpy(&result.digits[1], rest, static_cast<std::size_t>(last - rest));
  }
  result.count = 1 + static_cast<int>(std::max<std::ptrdiff_t>(last - rest, 0));
  // 0.d1 d2 ... x 10^pointAt is d1.d2 ... x 10^(pointAt - 1).
  const int power = (e[2] - '0') * 10 + (e[3] - '0');
  result.pointAt = (e[1] == '-' ? -power : power) + 1;
  return result;
}

DecimalDigits roundedDigits(const DecimalDigits& exact, int keep) {
  if (keep >= exact.count) {
    return exact;
  }
  DecimalDigits result;
  if (keep < 0) {
    return result;
  }
  result.pointAt = exact.pointAt;
  result.count = keep;
  for (int i = 0; i < keep; ++i) {
    result.digits[static_cast<unsigned>(i)] = exact.digits[static_cast<unsigned>(i)];
  }
  // The digits are exact, so the first one dropped tells a half or more.
  if (exact.digits[static_cast<unsigned>(keep)] >= '5') {
    int i = keep - 1;
    for (; i >= 0 && result.digits[static_cast<unsigned>(i)] == '9'; --i) {
      result.digits[static_cast<unsigned>(i)] = '0';
    }
    if (i >= 0) {
      ++result.digits[static_cast<unsigned>(i)];
    } else {
      // All nines: one unit of a new first place.
      result.digits[0] = '1';
      result.count = keep == 0 ? 1 : keep;
      ++result.pointAt;
    }
  }
  if (result.count == 0) {
    result.pointAt = 0;
  }
  return result;
}

}  // namespace rp
