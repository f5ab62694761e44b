#include "trip/arithmetic.h"

#include <cmath>

#include "services/extended_literal.h"
#include "services/failure_sites.h"

namespace rp {

namespace {

// Cosine arguments from this magnitude on are refused.
constexpr Extended kCosineLimit = 0x1p31_x80;
// Two raised to a power of this magnitude or more is out of range.
constexpr Extended kExponentLimit = 16384_x80;

}  // namespace

Arithmetic::Arithmetic(ProgramEnding& ending) : ending_(ending) {}

Extended Arithmetic::checked(Extended result, FailureLocation where) {
  // Every operand of the system is finite, so a result that is not is an
  // overflow (an infinity) or an invalid operation (a NaN): both "Overflow".
  if (!result.isFinite()) {
    fail(ending_, ErrorNumber::kOverflow, where);
  }
  return result;
}

Extended Arithmetic::add(Extended a, Extended b, FailureLocation where) {
  return checked(a + b, where);
}

Extended Arithmetic::subtract(Extended a, Extended b, FailureLocation where) {
  return checked(a - b, where);
}

Extended Arithmetic::multiply(Extended a, Extended b, FailureLocation where) {
  return checked(a * b, where);
}

Extended Arithmetic::divide(Extended a, Extended b, FailureLocation where) {
  if (b.isZero()) {
    // Zero (or a NaN) over zero is an invalid operation, anything else over
    // zero a division by zero.
    if (a.isZero() || a.isNaN()) {
      fail(ending_, ErrorNumber::kOverflow, where);
    }
    fail(ending_, ErrorNumber::kDivisionByZero, where);
  }
  return checked(a / b, where);
}

Extended Arithmetic::squareRoot(Extended x, FailureLocation where) {
  // The root of a negative number is invalid: a NaN, caught by the check.
  return checked(rp::squareRoot(x), where);
}

Extended Arithmetic::cosine(Extended x, FailureLocation where) {
  if (!(x.absolute() < kCosineLimit)) {  // also infinities and NaNs
    fail(ending_, ErrorNumber::kIllegalFunctionCall, where);
  }
  return checked(kernel::cos(x), where);
}

Extended Arithmetic::arctangent(Extended x, FailureLocation where) {
  if (!x.isFinite()) {
    fail(ending_, ErrorNumber::kIllegalFunctionCall, where);
  }
  const Extended q = x.absolute();
  Extended angle;
  if (q >= 1) {
    // From one up, pi/2 less the arctangent of the reciprocal: the rounded
    // quotient and difference are part of the system's results.
    angle = subtract(kHalfPi, kernel::atan(divide(1, q, where)), where);
  } else {
    angle = kernel::atan(q);
  }
  return x.signBit() ? angle.negated() : angle;
}

Extended Arithmetic::power(Extended x, Extended y, FailureLocation where) {
  if (x.isNaN() || y.isNaN()) {
    fail(ending_, ErrorNumber::kOverflow, where);
  }
  // -0 is taken as zero: it compares equal to +0 and gives the same result.
  if (x.isZero()) {
    if (y > 0) {
      return Extended();
    }
    if (y.isZero()) {
      return 1;
    }
    fail(ending_, ErrorNumber::kIllegalFunctionCall, where);
  }
  bool negate = false;
  if (x < 0) {
    if (!y.isWhole()) {
      fail(ending_, ErrorNumber::kIllegalFunctionCall, where);
    }
    negate = y.isOddWhole();
    x = x.absolute();
  }
  // The product and the power of two are each one rounded operation.
  const Extended t = multiply(y, kernel::log2(x), where);
  if (t.absolute() >= kExponentLimit) {
    if (t > 0) {
      fail(ending_, ErrorNumber::kOverflow, where);
    }
    return Extended();
  }
  const Extended result = checked(kernel::exp2(t), where);
  return negate ? result.negated() : result;
}

Extended Arithmetic::absolute(Extended x) { return x.absolute(); }

float Arithmetic::store(Extended x, FailureLocation where) {
  const float single = x.toFloat();  // one rounding, to nearest
  if (!std::isfinite(single)) {
    fail(ending_, ErrorNumber::kOverflow, where);
  }
  return single;
}

float degreesToRadians(Arithmetic& arithmetic) {
  const FailureLocation where = site::kDegreesToRadians;
  return arithmetic.store(arithmetic.divide(arithmetic.arctangent(1, where), 45, where), where);
}

}  // namespace rp
