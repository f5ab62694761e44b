#include "trip/arithmetic.h"

#include <cmath>

namespace rp {

namespace {

// Cosine arguments from this magnitude on are refused.
constexpr Extended kCosineLimit = 0x1p31L;
// Two raised to a power of this magnitude or more is out of range.
constexpr Extended kExponentLimit = 16384.0L;

}  // namespace

namespace kernel {

// glibc's long double functions reduce the cosine's argument with a
// many-digit pi and are accurate to about one unit of the 64-bit significand
// over the ranges used here; the accuracy test holds them to that.
Extended cos(Extended x) { return cosl(x); }
Extended atan(Extended x) { return atanl(x); }
Extended log2(Extended x) { return log2l(x); }
Extended exp2(Extended x) { return exp2l(x); }

}  // namespace kernel

Arithmetic::Arithmetic(ProgramEnding& ending) : ending_(ending) {}

Extended Arithmetic::checked(Extended result, std::source_location where) {
  // Every operand of the system is finite, so a result that is not is an
  // overflow (an infinity) or an invalid operation (a NaN): both "Overflow".
  if (!std::isfinite(result)) {
    fail(ending_, ErrorNumber::kOverflow, where);
  }
  return result;
}

Extended Arithmetic::add(Extended a, Extended b, std::source_location where) {
  return checked(a + b, where);
}

Extended Arithmetic::subtract(Extended a, Extended b, std::source_location where) {
  return checked(a - b, where);
}

Extended Arithmetic::multiply(Extended a, Extended b, std::source_location where) {
  return checked(a * b, where);
}

Extended Arithmetic::divide(Extended a, Extended b, std::source_location where) {
  if (b == 0.0L) {
    // Zero (or a NaN) over zero is an invalid operation, anything else over
    // zero a division by zero.
    if (a == 0.0L || std::isnan(a)) {
      fail(ending_, ErrorNumber::kOverflow, where);
    }
    fail(ending_, ErrorNumber::kDivisionByZero, where);
  }
  return checked(a / b, where);
}

Extended Arithmetic::squareRoot(Extended x, std::source_location where) {
  // The root of a negative number is invalid: a NaN, caught by the check.
  return checked(sqrtl(x), where);
}

Extended Arithmetic::cosine(Extended x, std::source_location where) {
  if (!(fabsl(x) < kCosineLimit)) {  // also infinities and NaNs
    fail(ending_, ErrorNumber::kIllegalFunctionCall, where);
  }
  return checked(kernel::cos(x), where);
}

Extended Arithmetic::arctangent(Extended x, std::source_location where) {
  if (!std::isfinite(x)) {
    fail(ending_, ErrorNumber::kIllegalFunctionCall, where);
  }
  const Extended q = fabsl(x);
  Extended angle = 0.0L;
  if (q >= 1.0L) {
    // From one up, pi/2 less the arctangent of the reciprocal: the rounded
    // quotient and difference are part of the system's results.
    angle = subtract(kHalfPi, kernel::atan(divide(1.0L, q, where)), where);
  } else {
    angle = kernel::atan(q);
  }
  return std::signbit(x) ? -angle : angle;
}

Extended Arithmetic::power(Extended x, Extended y, std::source_location where) {
  if (std::isnan(x) || std::isnan(y)) {
    fail(ending_, ErrorNumber::kOverflow, where);
  }
  // -0 is taken as zero: it compares equal to +0 and gives the same result.
  if (x == 0.0L) {
    if (y > 0.0L) {
      return 0.0L;
    }
    if (y == 0.0L) {
      return 1.0L;
    }
    fail(ending_, ErrorNumber::kIllegalFunctionCall, where);
  }
  bool negate = false;
  if (x < 0.0L) {
    if (truncl(y) != y) {
      fail(ending_, ErrorNumber::kIllegalFunctionCall, where);
    }
    negate = fmodl(y, 2.0L) != 0.0L;  // exact for every whole y
    x = -x;
  }
  // The product and the power of two are each one rounded operation.
  const Extended t = multiply(y, kernel::log2(x), where);
  if (fabsl(t) >= kExponentLimit) {
    if (t > 0.0L) {
      fail(ending_, ErrorNumber::kOverflow, where);
    }
    return 0.0L;
  }
  const Extended result = checked(kernel::exp2(t), where);
  return negate ? -result : result;
}

Extended Arithmetic::absolute(Extended x) { return fabsl(x); }

float Arithmetic::store(Extended x, std::source_location where) {
  const auto single = static_cast<float>(x);  // one rounding, to nearest
  if (!std::isfinite(single)) {
    fail(ending_, ErrorNumber::kOverflow, where);
  }
  return single;
}

float degreesToRadians(Arithmetic& arithmetic) {
  return arithmetic.store(arithmetic.divide(arithmetic.arctangent(1.0L), 45.0L));
}

}  // namespace rp
