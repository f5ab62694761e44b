#include "services/field_rounding.h"

#include <bit>
#include <cstdint>

namespace rp {
namespace {

// An unsigned whole number of up to 13 x 32 bits: the largest needed is
// 2^24 x 5^149, below 2^370.
class WideNumber {
 public:
  explicit WideNumber(std::uint32_t value) {
    limbs_[0] = value;
    used_ = 1;
  }

  void multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (int i = 0; i < used_; ++i) {
      const std::uint64_t product = std::uint64_t{limbs_[i]} * factor + carry;
      limbs_[i] = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) {
      limbs_[used_++] = static_cast<std::uint32_t>(carry);
    }
  }

  void shiftLeft(int bits) {
    while (bits >= 32) {
      for (int i = used_; i > 0; --i) {
        limbs_[i] = limbs_[i - 1];
      }
      limbs_[0] = 0;
      ++used_;
      bits -= 32;
    }
    if (bits > 0) {
      std::uint32_t carry = 0;
      for (int i = 0; i < used_; ++i) {
        const std::uint32_t next = limbs_[i] >> (32 - bits);
        limbs_[i] = (limbs_[i] << bits) | carry;
        carry = next;
      }
      if (carry != 0) {
        limbs_[used_++] = carry;
      }
    }
  }

  bool isZero() const { return used_ == 1 && limbs_[0] == 0; }

  // Divides in place and gives the remainder.
  std::uint32_t divide(std::uint32_t divisor) {
    std::uint64_t remainder = 0;
    for (int i = used_ - 1; i >= 0; --i) {
      const std::uint64_t part = (remainder << 32) | limbs_[i];
      limbs_[i] = static_cast<std::uint32_t>(part / divisor);
      remainder = part % divisor;
    }
    while (used_ > 1 && limbs_[used_ - 1] == 0) {
      --used_;
    }
    return static_cast<std::uint32_t>(remainder);
  }

 private:
  static constexpr int kLimbs = 13;
  std::uint32_t limbs_[kLimbs]{};
  int used_ = 0;
};

constexpr std::uint32_t kFivePower13 = 1220703125U;  // the largest power of 5 in 32 bits
constexpr std::uint32_t kBillion = 1000000000U;

}  // namespace

DecimalDigits exactDigits(float value) {
  DecimalDigits result;
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value) & 0x7FFFFFFFU;
  const std::uint32_t biased = bits >> 23;
  std::uint32_t significand = bits & 0x7FFFFFU;
  int exponent = -149;  // of the last significand bit
  if (biased != 0) {
    significand |= 0x800000U;
    exponent = static_cast<int>(biased) - 150;
  }
  if (significand == 0) {
    return result;
  }
  // Fewer trailing zero bits, fewer digits to carry.
  const int zeros = std::countr_zero(significand);
  significand >>= zeros;
  exponent += zeros;

  // m x 2^e is m x 2^e for e >= 0, and m x 5^-e / 10^-e below.
  WideNumber whole(significand);
  int fractionDigits = 0;
  if (exponent >= 0) {
    whole.shiftLeft(exponent);
  } else {
    fractionDigits = -exponent;
    int fives = fractionDigits;
    for (; fives >= 13; fives -= 13) {
      whole.multiply(kFivePower13);
    }
    std::uint32_t rest = 1;
    for (; fives > 0; --fives) {
      rest *= 5;
    }
    whole.multiply(rest);
  }

  // Nine digits at a time, lowest first.
  std::array<char, kMaxDecimalDigits + 9> reversed{};
  int length = 0;
  while (!whole.isZero()) {
    std::uint32_t chunk = whole.divide(kBillion);
    for (int i = 0; i < 9; ++i) {
      reversed[static_cast<unsigned>(length++)] = static_cast<char>('0' + chunk % 10);
      chunk /= 10;
    }
  }
  while (length > 0 && reversed[static_cast<unsigned>(length - 1)] == '0') {
    --length;
  }
  int lowest = 0;
  while (reversed[static_cast<unsigned>(lowest)] == '0') {
    ++lowest;
  }
  for (int i = length - 1; i >= lowest; --i) {
    result.digits[static_cast<unsigned>(result.count++)] = reversed[static_cast<unsigned>(i)];
  }
  result.pointAt = length - fractionDigits;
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
