#pragma once

// The bridge between the extended format and MPFR, which computes the
// operations and functions of the format. Only the arithmetic and the tests
// that check it against wider references need it.

#include <mpfr.h>

#include "services/extended.h"

namespace rp {

static_assert(GMP_NAIL_BITS == 0 && (GMP_NUMB_BITS == 64 || GMP_NUMB_BITS == 32),
              "the significand is carried in whole 32- or 64-bit limbs");

// Sets `out` to x; exact when `out` has 64 bits of precision or more.
void assignExtended(mpfr_ptr out, Extended x);

// The value of x rounded once to the format: 64 bits, to nearest with ties
// to even, an infinity beyond the range, a denormal or zero below it.
Extended roundedToExtended(mpfr_srcptr x);

}  // namespace rp
