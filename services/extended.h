#pragma once

#include <bit>
#include <cfloat>
#include <compare>
#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <limits>

#include "services/extended_bits.h"

namespace rp {

// Singles and doubles are the IEEE formats and are computed as themselves:
// the stores, the text conversion and the field layout rely on it. A build
// for a machine where they are not stops here instead of printing other
// digits.
static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<float>::digits == 24,
              "single precision must be IEEE 754 binary32");
static_assert(std::numeric_limits<double>::is_iec559 && std::numeric_limits<double>::digits == 53,
              "double precision must be IEEE 754 binary64");
static_assert(FLT_EVAL_METHOD == 0, "float and double expressions must not be carried wider");

// The number format of every intermediate result: IEEE 754 double extended
// in the 80-bit layout, a sign, a 15-bit biased exponent and a 64-bit
// significand whose leading bit is written out (clear only for zero and the
// denormals). It is the system's own type, not the host's long double, which
// has a 113-bit significand on arm64 and 53 bits on armhf: the same trip
// gives the same bits on every machine.
//
// Values are kept in one form each: a normal has the leading bit set, a
// denormal or zero has exponent 0, an infinity has exponent 0x7FFF and
// significand 0x8000000000000000, a NaN exponent 0x7FFF and 0xC000000000000000.
class Extended {
 public:
  static constexpr int kSignificandBits = 64;
  static constexpr int kExponentBias = extended_bits::kExponentBias;
  static constexpr std::uint16_t kSpecialExponent = 0x7FFF;
  static constexpr std::uint64_t kLeadingBit = std::uint64_t{1} << 63;

  constexpr Extended() = default;  // +0

  // Every double, and so every single, is exactly an extended number.
  constexpr Extended(double value);  // NOLINT(google-explicit-constructor)

  // Every integer up to 64 bits is exact too.
  template <std::integral Integer>
  constexpr Extended(Integer value);  // NOLINT(google-explicit-constructor)

  // The host's long double is another format on other machines; it never
  // enters the arithmetic, not even by accident.
  Extended(long double) = delete;

  static constexpr Extended fromBits(std::uint16_t signAndExponent, std::uint64_t significand) {
    Extended x;
    x.signAndExponent_ = signAndExponent;
    x.significand_ = significand;
    return x;
  }
  static constexpr Extended fromBits(extended_bits::Bits bits) {
    return fromBits(bits.signAndExponent, bits.significand);
  }

  static constexpr Extended infinity() { return fromBits(kSpecialExponent, kLeadingBit); }
  static constexpr Extended quietNaN() { return fromBits(kSpecialExponent, 0xC000000000000000U); }
  static constexpr Extended largest() { return fromBits(kSpecialExponent - 1, ~std::uint64_t{0}); }
  static constexpr Extended smallestNormal() { return fromBits(1, kLeadingBit); }
  static constexpr Extended smallestDenormal() { return fromBits(0, 1); }
  // 2^e for e from -16445 to 16383.
  static constexpr Extended powerOfTwo(int e);

  constexpr std::uint16_t signAndExponent() const { return signAndExponent_; }
  constexpr std::uint64_t significand() const { return significand_; }
  constexpr int biasedExponent() const { return signAndExponent_ & kSpecialExponent; }

  constexpr bool signBit() const { return (signAndExponent_ & 0x8000U) != 0; }
  constexpr bool isNaN() const {
    return biasedExponent() == kSpecialExponent && significand_ != kLeadingBit;
  }
  constexpr bool isInfinite() const {
    return biasedExponent() == kSpecialExponent && significand_ == kLeadingBit;
  }
  constexpr bool isFinite() const { return biasedExponent() != kSpecialExponent; }
  constexpr bool isZero() const { return biasedExponent() == 0 && significand_ == 0; }
  // A finite number without a fraction; zero included.
  constexpr bool isWhole() const;
  // A whole number that is odd.
  constexpr bool isOddWhole() const;

  constexpr Extended negated() const {
    return fromBits(static_cast<std::uint16_t>(signAndExponent_ ^ 0x8000U), significand_);
  }
  constexpr Extended absolute() const {
    return fromBits(static_cast<std::uint16_t>(signAndExponent_ & 0x7FFFU), significand_);
  }

  // Each rounded once, to nearest with ties to even; beyond the format's
  // range an infinity, below it a denormal or zero, as IEEE 754 says.
  float toFloat() const;
  double toDouble() const;

  // IEEE comparisons: exact, -0 equals +0, a NaN is unordered.
  friend constexpr bool operator==(Extended a, Extended b) {
    return (a <=> b) == std::partial_ordering::equivalent;
  }
  friend constexpr std::partial_ordering operator<=>(Extended a, Extended b);

 private:
  std::uint64_t significand_ = 0;
  std::uint16_t signAndExponent_ = 0;
};

// The basic operations of IEEE 754 on the format, each correctly rounded to
// nearest with ties to even, with its overflow to infinity, its invalid
// operations to NaN and its gradual underflow. No failure checks here: the
// system's arithmetic adds them.
Extended operator+(Extended a, Extended b);
Extended operator-(Extended a, Extended b);
Extended operator*(Extended a, Extended b);
Extended operator/(Extended a, Extended b);
inline Extended operator-(Extended a) { return a.negated(); }
Extended squareRoot(Extended x);

// The functions under the arithmetic, one implementation on every machine
// and none of the host's: each result is the exact value correctly rounded
// to the format (so at most half a unit of the 64-bit significand away).
namespace kernel {
Extended cos(Extended x);  // x in radians
// The direct arctangent, in radians.
Extended atan(Extended x);
Extended log2(Extended x);
Extended exp2(Extended x);
}  // namespace kernel

// The value for a reader: sign, the significand in hexadecimal, the power of
// two of its last bit, and a decimal approximation, as -0xC90FDAA22168C235p-62
// (~-3.14159265358979).
std::ostream& operator<<(std::ostream& out, Extended x);

// --- constexpr definitions ----------------------------------------------------

constexpr Extended::Extended(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const bool negative = (bits >> 63) != 0;
  const auto biased = static_cast<int>((bits >> 52) & 0x7FFU);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased == 0x7FF) {
    *this = fraction == 0 ? infinity() : quietNaN();
  } else if (biased == 0 && fraction == 0) {
    *this = Extended();
  } else if (biased == 0) {
    *this = fromBits(extended_bits::compose(false, fraction, -1074));
  } else {
    *this =
        fromBits(extended_bits::compose(false, fraction | (std::uint64_t{1} << 52), biased - 1075));
  }
  if (negative) {
    *this = negated();
  }
}

template <std::integral Integer>
constexpr Extended::Extended(Integer value) {
  if (value == 0) {
    return;
  }
  const bool negative = value < 0;
  auto magnitude = static_cast<std::uint64_t>(value);
  if (negative) {
    magnitude = 0 - magnitude;  // also right for the most negative integer
  }
  *this = fromBits(extended_bits::compose(negative, magnitude, 0));
}

constexpr Extended Extended::powerOfTwo(int e) {
  return fromBits(extended_bits::compose(false, 1, e));
}

constexpr bool Extended::isWhole() const {
  if (!isFinite()) return false;
  if (isZero()) return true;
  const int e = biasedExponent() - kExponentBias;  // of the leading bit
  if (e < 0) return false;
  if (e >= 63) return true;
  return (significand_ << (e + 1)) == 0;
}

constexpr bool Extended::isOddWhole() const {
  if (!isWhole() || isZero()) return false;
  const int e = biasedExponent() - kExponentBias;
  return e < 64 && ((significand_ >> (63 - e)) & 1U) != 0;
}

constexpr std::partial_ordering operator<=>(Extended a, Extended b) {
  if (a.isNaN() || b.isNaN()) return std::partial_ordering::unordered;
  if (a.isZero() && b.isZero()) return std::partial_ordering::equivalent;
  if (a.signBit() != b.signBit()) {
    return a.signBit() ? std::partial_ordering::less : std::partial_ordering::greater;
  }
  // The one form per value orders magnitudes by exponent, then significand.
  std::partial_ordering magnitude = a.biasedExponent() <=> b.biasedExponent();
  if (magnitude == 0) magnitude = a.significand() <=> b.significand();
  if (!a.signBit()) return magnitude;
  if (magnitude == std::partial_ordering::less) return std::partial_ordering::greater;
  if (magnitude == std::partial_ordering::greater) return std::partial_ordering::less;
  return magnitude;
}

}  // namespace rp
