#pragma once

// The extended format in exact rational arithmetic: the value of a number,
// and the one correct rounding of any rational to the format. Independent of
// MPFR and of the host's long double, so it checks both.

#include <gmpxx.h>

#include <cstdint>

#include "services/extended.h"
#include "tests/services/number_model.h"

namespace rp::model {

// The exact value of a finite extended number.
inline mpq_class exactly(Extended x) {
  const std::uint64_t significand = x.significand();
  mpz_class m;
  mpz_import(m.get_mpz_t(), 1, 1, sizeof significand, 0, 0, &significand);
  const int lastBit =
      (x.biasedExponent() > 1 ? x.biasedExponent() : 1) - Extended::kExponentBias - 63;
  const mpq_class magnitude = mpq_class(m) * powerOfTwo(lastBit);
  return x.signBit() ? mpq_class(-magnitude) : magnitude;
}

// (2 - 2^-64) * 2^16383: from here on a value rounds to infinity.
inline mpq_class extendedOverflowLimit() {
  return (mpq_class(2) - powerOfTwo(-64)) * powerOfTwo(16383);
}

// q rounded once to the format: 64 bits, nearest with ties to even, steps no
// finer than the smallest denormal 2^-16445, infinity past the top. A zero
// result takes the sign that `negativeZero` asks for.
inline Extended roundedToFormat(const mpq_class& q, bool negativeZero = false) {
  const bool negative = q < 0;
  const mpq_class magnitude = negative ? mpq_class(-q) : q;
  if (magnitude >= extendedOverflowLimit()) {
    return negative ? Extended::infinity().negated() : Extended::infinity();
  }
  const mpq_class r = roundToBinary(magnitude, 64, -16445);
  if (r == 0) return negativeZero ? Extended().negated() : Extended();
  // r = n * 2^e with n odd and of at most 64 bits.
  mpz_class n = r.get_num();
  long e = -static_cast<long>(mpz_sizeinbase(r.get_den_mpz_t(), 2) - 1);
  const unsigned long zeros = mpz_scan1(n.get_mpz_t(), 0);
  mpz_fdiv_q_2exp(n.get_mpz_t(), n.get_mpz_t(), zeros);
  e += static_cast<long>(zeros);
  std::uint64_t m = 0;
  mpz_export(&m, nullptr, -1, sizeof m, 0, 0, n.get_mpz_t());
  return Extended::fromBits(extended_bits::compose(negative, m, static_cast<int>(e)));
}

}  // namespace rp::model
