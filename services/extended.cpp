#include "services/extended.h"

#include <algorithm>
#include <iomanip>
#include <ostream>
#include <sstream>

#include "services/extended_mpfr.h"

namespace rp {
namespace {

constexpr int kPrecision = Extended::kSignificandBits;
constexpr int kLimbs = kPrecision / GMP_NUMB_BITS;

// MPFR writes a number as 0.1f x 2^EXP: the format's smallest denormal,
// 2^-16445, has EXP -16444 and its largest finite number EXP 16384.
constexpr mpfr_exp_t kMinExp = -16444;
constexpr mpfr_exp_t kMaxExp = 16384;

// A 64-bit MPFR number whose significand lives in the object itself:
// nothing is allocated for an operation.
class Register {
 public:
  Register() { mpfr_custom_init_set(value_, MPFR_ZERO_KIND, 0, kPrecision, limbs_); }
  explicit Register(Extended x) { load(x); }
  Register(const Register&) = delete;
  Register& operator=(const Register&) = delete;

  mpfr_ptr get() { return value_; }

  Extended extended() const {
    if (mpfr_nan_p(value_)) return Extended::quietNaN();
    const bool negative = mpfr_signbit(value_) != 0;
    Extended x;
    if (mpfr_inf_p(value_)) {
      x = Extended::infinity();
    } else if (!mpfr_zero_p(value_)) {
      std::uint64_t m = 0;
      for (int i = 0; i < kLimbs; ++i) {
        m |= static_cast<std::uint64_t>(limbs_[i]) << (i * GMP_NUMB_BITS);
      }
      // The value is m x 2^(EXP - 64); a denormal's dropped bits are zeros.
      x = Extended::fromBits(
          extended_bits::compose(false, m, static_cast<int>(mpfr_get_exp(value_)) - kPrecision));
    }
    return negative ? x.negated() : x;
  }

 private:
  void load(Extended x) {
    const int sign = x.signBit() ? -1 : 1;
    if (x.isNaN()) {
      mpfr_custom_init_set(value_, MPFR_NAN_KIND, 0, kPrecision, limbs_);
    } else if (x.isInfinite()) {
      mpfr_custom_init_set(value_, sign * MPFR_INF_KIND, 0, kPrecision, limbs_);
    } else if (x.isZero()) {
      mpfr_custom_init_set(value_, sign * MPFR_ZERO_KIND, 0, kPrecision, limbs_);
    } else {
      // A denormal scales like the smallest normal, without the leading bit.
      const int zeros = std::countl_zero(x.significand());
      const std::uint64_t m = x.significand() << zeros;
      const int biased = std::max(x.biasedExponent(), 1);
      const mpfr_exp_t exp = biased - (Extended::kExponentBias - 1) - zeros;
      for (int i = 0; i < kLimbs; ++i) {
        limbs_[i] = static_cast<mp_limb_t>(m >> (i * GMP_NUMB_BITS));
      }
      mpfr_custom_init_set(value_, sign * MPFR_REGULAR_KIND, exp, kPrecision, limbs_);
    }
  }

  mp_limb_t limbs_[kLimbs]{};
  mpfr_t value_;
};

// MPFR's exponent range is a setting of the thread. Only the step that fits
// a result into the format narrows it, and it puts the caller's range back:
// no setting outlives one operation, and nothing else sees it.
class FormatRange {
 public:
  FormatRange() : emin_(mpfr_get_emin()), emax_(mpfr_get_emax()) {
    mpfr_set_emin(kMinExp);
    mpfr_set_emax(kMaxExp);
  }
  ~FormatRange() {
    mpfr_set_emin(emin_);
    mpfr_set_emax(emax_);
  }
  FormatRange(const FormatRange&) = delete;
  FormatRange& operator=(const FormatRange&) = delete;

 private:
  mpfr_exp_t emin_;
  mpfr_exp_t emax_;
};

// A result rounded to 64 bits in MPFR's wide range, with its ternary value,
// fitted into the format: overflow to infinity, and below the normal range
// rounded again to the denormal's fewer bits. The ternary value lets MPFR
// round that second time as if it were the only rounding.
Extended fitted(Register& result, int ternary) {
  // A normal number of the format, as nearly every result is, has had its
  // one rounding: the range is set only for the rest.
  constexpr mpfr_exp_t kMinNormalExp = kMinExp + kPrecision - 1;
  if (mpfr_regular_p(result.get()) && mpfr_get_exp(result.get()) >= kMinNormalExp &&
      mpfr_get_exp(result.get()) <= kMaxExp) {
    return result.extended();
  }
  const FormatRange range;
  ternary = mpfr_check_range(result.get(), ternary, MPFR_RNDN);
  mpfr_subnormalize(result.get(), ternary, MPFR_RNDN);
  return result.extended();
}

using BinaryOperation = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);
using UnaryOperation = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

Extended binary(BinaryOperation operation, Extended a, Extended b) {
  Register x(a);
  Register y(b);
  Register result;
  return fitted(result, operation(result.get(), x.get(), y.get(), MPFR_RNDN));
}

Extended unary(UnaryOperation operation, Extended a) {
  Register x(a);
  Register result;
  return fitted(result, operation(result.get(), x.get(), MPFR_RNDN));
}

}  // namespace

Extended operator+(Extended a, Extended b) { return binary(mpfr_add, a, b); }
Extended operator-(Extended a, Extended b) { return binary(mpfr_sub, a, b); }
Extended operator*(Extended a, Extended b) { return binary(mpfr_mul, a, b); }
Extended operator/(Extended a, Extended b) { return binary(mpfr_div, a, b); }
Extended squareRoot(Extended x) { return unary(mpfr_sqrt, x); }

namespace kernel {
// MPFR's functions are correctly rounded for every argument, its argument
// reduction of the cosine included, so the result does not depend on the
// host's maths library, its version or the processor.
Extended cos(Extended x) { return unary(mpfr_cos, x); }
Extended atan(Extended x) { return unary(mpfr_atan, x); }
Extended log2(Extended x) { return unary(mpfr_log2, x); }
Extended exp2(Extended x) { return unary(mpfr_exp2, x); }
}  // namespace kernel

float Extended::toFloat() const {
  Register x(*this);
  return mpfr_get_flt(x.get(), MPFR_RNDN);
}

double Extended::toDouble() const {
  Register x(*this);
  return mpfr_get_d(x.get(), MPFR_RNDN);
}

void assignExtended(mpfr_ptr out, Extended x) {
  Register value(x);
  mpfr_set(out, value.get(), MPFR_RNDN);
}

Extended roundedToExtended(mpfr_srcptr x) {
  Register result;
  return fitted(result, mpfr_set(result.get(), x, MPFR_RNDN));
}

std::ostream& operator<<(std::ostream& out, Extended x) {
  std::ostringstream text;
  if (x.isNaN()) {
    text << "nan";
  } else {
    if (x.signBit()) text << '-';
    if (x.isInfinite()) {
      text << "inf";
    } else {
      const int lastBit = std::max(x.biasedExponent(), 1) - Extended::kExponentBias - 63;
      text << "0x" << std::hex << std::uppercase << std::setw(16) << std::setfill('0')
           << x.significand() << std::dec << 'p' << lastBit << " (~" << std::setprecision(17)
           << x.toDouble() << ')';
    }
  }
  return out << text.str();
}

}  // namespace rp
