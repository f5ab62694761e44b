#pragma once

#include <bit>
#include <cfloat>
#include <compare>
#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <limits>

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
  static constexpr int kExponentBias = 16383;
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
  // A hexadecimal floating literal (0x1.8p-3, -0xC90FDAA22168C235p-63) or a
  // decimal whole number, which must be exactly an extended number; anything
  // else does not compile.
  static consteval Extended fromLiteral(const char* text);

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

// Literals of the format: 0x1p31_x80, 0xC.90FDAA22168C235p-3_x80, 16384_x80.
consteval Extended operator""_x80(const char* text) { return Extended::fromLiteral(text); }

// --- constexpr definitions ----------------------------------------------------

namespace extended_detail {

// +-m x 2^e for a non-zero m, exact: m is normalised into the significand
// and a value below the normal range becomes a denormal. The caller keeps it
// within the format.
constexpr Extended compose(bool negative, std::uint64_t m, int e) {
  const int zeros = std::countl_zero(m);
  m <<= zeros;
  e -= zeros;
  // m x 2^e = 1.f x 2^(e + 63): biased exponent e + 63 + bias.
  int biased = e + 63 + Extended::kExponentBias;
  if (biased <= 0) {
    m >>= 1 - biased;
    biased = 0;
  }
  const auto sign = static_cast<std::uint16_t>(negative ? 0x8000U : 0U);
  return Extended::fromBits(static_cast<std::uint16_t>(sign | static_cast<unsigned>(biased)), m);
}

constexpr int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace extended_detail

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
    *this = extended_detail::compose(false, fraction, -1074);
  } else {
    *this = extended_detail::compose(false, fraction | (std::uint64_t{1} << 52), biased - 1075);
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
  *this = extended_detail::compose(negative, magnitude, 0);
}

constexpr Extended Extended::powerOfTwo(int e) { return extended_detail::compose(false, 1, e); }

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

consteval Extended Extended::fromLiteral(const char* text) {
  bool negative = false;
  if (*text == '-') {
    negative = true;
    ++text;
  }
  std::uint64_t m = 0;
  int e = 0;  // value = m x 2^e
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text += 2;
    bool point = false;
    for (;; ++text) {
      if (*text == '.' && !point) {
        point = true;
        continue;
      }
      const int d = extended_detail::hexDigit(*text);
      if (d < 0) break;
      for (int bit = 3; bit >= 0; --bit) {
        const std::uint64_t b = (static_cast<unsigned>(d) >> bit) & 1U;
        if (std::countl_zero(m) >= 1) {
          m = (m << 1) | b;
          if (point) --e;
        } else if (b != 0) {
          throw "more than 64 significant bits";
        } else if (!point) {
          ++e;  // a zero beyond the significand's reach
        }
      }
    }
    if (*text != 'p' && *text != 'P') throw "a hexadecimal literal needs its binary exponent";
    ++text;
    bool negativeExponent = false;
    if (*text == '+' || *text == '-') negativeExponent = *text++ == '-';
    int exponent = 0;
    for (; *text >= '0' && *text <= '9'; ++text) exponent = exponent * 10 + (*text - '0');
    e += negativeExponent ? -exponent : exponent;
  } else {
    for (; *text >= '0' && *text <= '9'; ++text) {
      const std::uint64_t next = m * 10 + static_cast<std::uint64_t>(*text - '0');
      if (next / 10 != m) throw "a whole number beyond 64 bits";
      m = next;
    }
  }
  if (*text != '\0') throw "not a literal of the extended format";
  if (m == 0) return negative ? Extended().negated() : Extended();
  // Drop trailing zero bits so that the range test sees the true last bit.
  const int trailing = std::countr_zero(m);
  m >>= trailing;
  e += trailing;
  if (e < -16445) throw "below the smallest denormal, or not exact";
  if (e + 63 - std::countl_zero(m) > 16383) throw "beyond the format's range";
  return extended_detail::compose(negative, m, e);
}

}  // namespace rp
