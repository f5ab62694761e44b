#pragma once

#include <source_location>

#include "services/ending_interface.h"
#include "services/extended.h"
#include "services/extended_literal.h"

namespace rp {

// The system's arithmetic: each operation rounds once to extended precision
// and checks its failures where it meets them (overflow and invalid
// operations are "Overflow", a non-zero number over zero "Division by zero").
// Underflow and inexact results are no failures. Every failure names the
// caller's own step as its location.
class Arithmetic {
 public:
  explicit Arithmetic(ProgramEnding& ending);

  Extended add(Extended a, Extended b,
               std::source_location where = std::source_location::current());
  Extended subtract(Extended a, Extended b,
                    std::source_location where = std::source_location::current());
  Extended multiply(Extended a, Extended b,
                    std::source_location where = std::source_location::current());
  Extended divide(Extended a, Extended b,
                  std::source_location where = std::source_location::current());
  Extended squareRoot(Extended x, std::source_location where = std::source_location::current());
  // Refuses |x| >= 2^31 with "Illegal function call".
  Extended cosine(Extended x, std::source_location where = std::source_location::current());
  Extended arctangent(Extended x, std::source_location where = std::source_location::current());
  // x^y as 2^(y * log2 x); a square is not x * x.
  Extended power(Extended x, Extended y,
                 std::source_location where = std::source_location::current());
  Extended absolute(Extended x);
  // Rounds once to single precision; too large for a single is "Overflow".
  float store(Extended x, std::source_location where = std::source_location::current());

 private:
  // The result itself, or "Overflow" when it is an infinity or a NaN.
  Extended checked(Extended result, std::source_location where);

  ProgramEnding& ending_;
};

// arctangent(1) / 45, stored as a single (bits 3C8EFA35).
float degreesToRadians(Arithmetic& arithmetic);

// Pi / 2 rounded correctly to the 64-bit significand.
inline constexpr Extended kHalfPi = 0xC.90FDAA22168C235p-3_x80;

}  // namespace rp
