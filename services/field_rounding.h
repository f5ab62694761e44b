#pragma once

#include <array>

namespace rp {

// Enough for the longest exact expansion of a single: the smallest
// denormal's neighbours carry 112 significant digits.
inline constexpr int kMaxDecimalDigits = 128;

// A non-negative decimal 0.d1 d2 ... dcount x 10^pointAt, with d1 not zero.
// Zero has no digits. Every digit past the ones held is a 0.
struct DecimalDigits {
  std::array<char, kMaxDecimalDigits> digits{};
  int count = 0;
  int pointAt = 0;

  // The i-th significant digit, counted from 0; '0' outside the digits held.
  char digitAt(int i) const { return i >= 0 && i < count ? digits[static_cast<unsigned>(i)] : '0'; }
};

// The exact decimal value of the magnitude of a finite single, as it is
// stored: every single is a whole number times a power of two, so its
// expansion ends.
DecimalDigits exactDigits(float value);

// Keeps the first `keep` significant digits (none or fewer: the value may
// round to zero or to one unit of the first place), halves away from zero.
// Works on the exact digits, so a value just below a half never rounds up.
DecimalDigits roundedDigits(const DecimalDigits& exact, int keep);

}  // namespace rp
