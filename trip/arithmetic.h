#pragma once

#include "services/ending_interface.h"
#include "services/extended.h"
#include "services/extended_literal.h"

namespace rp {

// The system's arithmetic: each operation rounds once to extended precision
// and checks its failures where it meets them (overflow and invalid
// operations are "Overflow", a non-zero number over zero "Division by zero").
// Underflow and inexact results are no failures. Every failure is reported at
// the location of the caller's step.
class Arithmetic {
 public:
  explicit Arithmetic(ProgramEnding& ending);

  Extended add(Extended a, Extended b, FailureLocation where);
  Extended subtract(Extended a, Extended b, FailureLocation where);
  Extended multiply(Extended a, Extended b, FailureLocation where);
  Extended divide(Extended a, Extended b, FailureLocation where);
  Extended squareRoot(Extended x, FailureLocation where);
  // Refuses |x| >= 2^31 with "Illegal function call".
  Extended cosine(Extended x, FailureLocation where);
  Extended arctangent(Extended x, FailureLocation where);
  // x^y as 2^(y * log2 x); a square is not x * x.
  Extended power(Extended x, Extended y, FailureLocation where);
  Extended absolute(Extended x);
  // Rounds once to single precision; too large for a single is "Overflow".
  float store(Extended x, FailureLocation where);

 private:
  // The result itself, or "Overflow" when it is an infinity or a NaN.
  Extended checked(Extended result, FailureLocation where);

  ProgramEnding& ending_;
};

// arctangent(1) / 45, stored as a single (bits 3C8EFA35).
float degreesToRadians(Arithmetic& arithmetic);

// Pi / 2 rounded correctly to the 64-bit significand.
inline constexpr Extended kHalfPi = 0xC.90FDAA22168C235p-3_x80;

}  // namespace rp
