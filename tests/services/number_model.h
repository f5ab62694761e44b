#pragma once

// An exact reference for numberFromText, in rational arithmetic: every
// rounding the conversion performs is done here on an exact value, so a
// mismatch in a single bit shows. Shared by the unit tests and the fuzz target.

#include <gmpxx.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <regex>
#include <string>
#include <string_view>

#include "services/error_number.h"

namespace rp::model {

// A number or the failure that ends the program.
struct Outcome {
  std::optional<ErrorNumber> failure;
  double value = 0.0;
};

inline std::uint64_t bitsOf(double d) {
  std::uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}

inline bool sameOutcome(const Outcome& a, const Outcome& b) {
  if (a.failure || b.failure) return a.failure == b.failure;
  return bitsOf(a.value) == bitsOf(b.value);
}

// 2^k as a rational, for any sign of k.
inline mpq_class powerOfTwo(long k) {
  mpz_class p;
  mpz_ui_pow_ui(p.get_mpz_t(), 2, static_cast<unsigned long>(k < 0 ? -k : k));
  return k < 0 ? mpq_class(mpz_class(1), p) : mpq_class(p);
}

inline mpq_class powerOfTen(long k) {
  mpz_class p;
  mpz_ui_pow_ui(p.get_mpz_t(), 10, static_cast<unsigned long>(k < 0 ? -k : k));
  return k < 0 ? mpq_class(mpz_class(1), p) : mpq_class(p);
}

// The largest k with 2^k <= q, for q > 0.
inline long floorLog2(const mpq_class& q) {
  long k = static_cast<long>(mpz_sizeinbase(q.get_num_mpz_t(), 2)) -
           static_cast<long>(mpz_sizeinbase(q.get_den_mpz_t(), 2));
  if (q < powerOfTwo(k)) --k;
  return k;
}

// q rounded to nearest, ties to even, with `bits` bits of significand; with
// lowestUlp, no step finer than 2^lowestUlp (gradual underflow).
inline mpq_class roundToBinary(const mpq_class& q, int bits,
                               std::optional<long> lowestUlp = std::nullopt) {
  if (q == 0) return q;
  const bool negative = q < 0;
  const mpq_class magnitude = negative ? mpq_class(-q) : q;
  long ulp = floorLog2(magnitude) - (bits - 1);
  if (lowestUlp && ulp < *lowestUlp) ulp = *lowestUlp;
  const mpq_class scaled = magnitude / powerOfTwo(ulp);
  mpz_class whole;
  mpz_class remainder;
  mpz_fdiv_qr(whole.get_mpz_t(), remainder.get_mpz_t(), scaled.get_num_mpz_t(),
              scaled.get_den_mpz_t());
  const int half = cmp(mpz_class(2 * remainder), scaled.get_den());
  if (half > 0 || (half == 0 && mpz_odd_p(whole.get_mpz_t()))) ++whole;
  mpq_class result = mpq_class(whole) * powerOfTwo(ulp);
  return negative ? mpq_class(-result) : result;
}

inline mpq_class roundToExtended(const mpq_class& q) { return roundToBinary(q, 64); }

// (2 - 2^-53) * 2^1023: from here on a double rounds to infinity.
inline mpq_class doubleOverflowLimit() {
  return (mpq_class(2) - powerOfTwo(-53)) * powerOfTwo(1023);
}

// The double nearest to q (ties to even), infinity past the top.
inline double nearestDouble(const mpq_class& q) {
  if (q == 0) return 0.0;
  const mpq_class magnitude = q < 0 ? mpq_class(-q) : q;
  if (magnitude >= doubleOverflowLimit()) {
    return q < 0 ? -std::numeric_limits<double>::infinity()
                 : std::numeric_limits<double>::infinity();
  }
  const mpq_class r = roundToBinary(magnitude, 53, -1074);
  // r = n * 2^-1074 exactly; n has at most 53 significant bits once the
  // trailing zeros are shifted out, so every step below is exact.
  mpz_class n = r.get_num();
  long shift = -static_cast<long>(mpz_sizeinbase(r.get_den_mpz_t(), 2) - 1);
  const unsigned long zeros = mpz_scan1(n.get_mpz_t(), 0);
  mpz_fdiv_q_2exp(n.get_mpz_t(), n.get_mpz_t(), zeros);
  shift += static_cast<long>(zeros);
  const double value = std::ldexp(n.get_d(), static_cast<int>(shift));
  return q < 0 ? -value : value;
}

// The scaling factor for 10^k, k = +-d * 8^place: the exact power rounded once
// to the extended significand.
inline mpq_class scaleEntry(long k) { return roundToExtended(powerOfTen(k)); }

// What a decimal text says, read from its characters alone.
struct DecimalText {
  bool sign = false;
  bool minus = false;
  std::string digits;  // mantissa digits in order, point left out
  bool point = false;
  std::size_t digitsBeforePoint = 0;
  bool exponentLetter = false;
  bool exponentMinus = false;
  std::string exponentDigits;
  std::optional<char> mark;  // the character that ended the number

  bool nothing() const { return !sign && digits.empty() && !point && !exponentLetter; }
  bool whole() const { return !digits.empty() && !point && !exponentLetter; }
  std::size_t digitsAfterPoint() const { return digits.size() - digitsBeforePoint; }
  long writtenExponent() const {
    mpz_class v(exponentDigits.empty() ? std::string("0") : exponentDigits, 10);
    if (v > 32767) v = 32767;
    const long e = v.get_si();
    return exponentMinus ? -e : e;
  }
  // The value exactly as written (the exponent at its cap).
  mpq_class exactValue() const {
    if (digits.find_first_not_of('0') == std::string::npos) return mpq_class(0);
    mpq_class v(mpz_class(digits, 10));
    v *= powerOfTen(writtenExponent() - static_cast<long>(digitsAfterPoint()));
    return minus ? mpq_class(-v) : v;
  }
};

inline bool ignoredInNumber(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline bool isExponentLetter(char c) { return c == 'e' || c == 'E' || c == 'd' || c == 'D'; }

// `text` starts after the leading blanks.
inline DecimalText readDecimalText(std::string_view text) {
  std::string kept;
  for (std::size_t i = 0; i < text.size() && i < 255; ++i) {
    if (!ignoredInNumber(text[i])) kept.push_back(text[i]);
  }
  DecimalText t;
  std::size_t i = 0;
  if (i < kept.size() && (kept[i] == '+' || kept[i] == '-')) {
    t.sign = true;
    t.minus = kept[i] == '-';
    ++i;
  }
  for (; i < kept.size(); ++i) {
    if (isDigit(kept[i])) {
      t.digits.push_back(kept[i]);
    } else if (kept[i] == '.' && !t.point) {
      t.point = true;
      t.digitsBeforePoint = t.digits.size();
    } else {
      break;
    }
  }
  if (!t.point) t.digitsBeforePoint = t.digits.size();
  if (i < kept.size() && isExponentLetter(kept[i])) {
    t.exponentLetter = true;
    ++i;
    if (i < kept.size() && (kept[i] == '+' || kept[i] == '-')) {
      t.exponentMinus = kept[i] == '-';
      ++i;
    }
    while (i < kept.size() && isDigit(kept[i])) t.exponentDigits.push_back(kept[i++]);
  }
  if (i < kept.size()) t.mark = kept[i];
  return t;
}

// The conversion's own result for a decimal text: 19 digits, the clamped
// power, one rounding per factor, the overflow limit, one final rounding.
inline Outcome decimalOutcome(const DecimalText& t) {
  const std::size_t first = t.digits.find_first_not_of('0');
  if (first == std::string::npos) return Outcome{std::nullopt, 0.0};
  std::string significant = t.digits.substr(first, 19);
  significant.resize(19, '0');
  const mpz_class m(significant, 10);
  const long p = static_cast<long>(t.digitsBeforePoint) - static_cast<long>(first);
  long e = t.writtenExponent() + p - 19;
  if (e < -346) e = -346;
  if (e > 314) e = 314;

  mpq_class x(m);
  const long magnitude = e < 0 ? -e : e;
  const long octal[3] = {magnitude % 8, (magnitude / 8) % 8, magnitude / 64};
  const long weight[3] = {1, 8, 64};
  for (int place = 0; place < 3; ++place) {
    if (octal[place] == 0) continue;
    const long k = octal[place] * weight[place];
    x = roundToExtended(x * scaleEntry(e < 0 ? -k : k));
  }
  if (x >= doubleOverflowLimit()) return Outcome{ErrorNumber::kOverflow, 0.0};
  const double v = nearestDouble(x);
  return Outcome{std::nullopt, t.minus ? -v : v};
}

inline bool decimalMarkFits(const DecimalText& t, double value) {
  switch (*t.mark) {
    case '%':
      return t.whole() && value >= -32768 && value <= 32767;
    case '&':
      return t.whole() && value >= -2147483648.0 && value <= 2147483647.0;
    case '@': {
      if (t.exponentLetter || t.digitsAfterPoint() > 4) return false;
      const mpq_class units = t.exactValue() * 10000;
      const mpz_class top = mpz_class(1) << 63;
      return units >= -top && units <= top - 1;
    }
    default:
      return true;
  }
}

// The hexadecimal and octal form, read from its description rather than from
// the conversion's steps: its syntax as a pattern, the digits' value as an
// exact integer, a minus sign applied modulo 2^32 (digits past 32 bits fall off
// the top), and each two's-complement reading taken from the pattern's sign
// bit. `text` starts after the "&".
inline Outcome prefixedOutcome(std::string_view text) {
  const bool hexadecimal = !text.empty() && (text[0] == 'h' || text[0] == 'H');
  if (hexadecimal || (!text.empty() && (text[0] == 'o' || text[0] == 'O'))) text.remove_prefix(1);
  text = text.substr(0, 255);
  static const std::regex kHexadecimalForm("([+-]?)([0-9A-Fa-f]*)");
  static const std::regex kOctalForm("([+-]?)([0-7]*)");
  std::cmatch form;
  std::regex_search(text.data(), text.data() + text.size(), form,
                    hexadecimal ? kHexadecimalForm : kOctalForm,
                    std::regex_constants::match_continuous);
  const bool minus = form.str(1) == "-";
  const std::string digits = form.str(2);
  const std::size_t end = static_cast<std::size_t>(form.length(0));
  // The character right after the digits, or none at the end of the text.
  const int mark = end < text.size() ? static_cast<unsigned char>(text[end]) : -1;

  const mpz_class twoTo32 = mpz_class(1) << 32;
  mpz_class magnitude = digits.empty() ? mpz_class(0) : mpz_class(digits, hexadecimal ? 16 : 8);
  mpz_fdiv_r(magnitude.get_mpz_t(), magnitude.get_mpz_t(), twoTo32.get_mpz_t());
  const mpz_class withSign = minus ? mpz_class(-magnitude) : magnitude;

  if (mark == '&') {
    if (withSign < -(mpz_class(1) << 31) || withSign >= (mpz_class(1) << 31)) {
      return Outcome{ErrorNumber::kTypeMismatch, 0.0};
    }
    return Outcome{std::nullopt, withSign.get_d()};
  }
  mpz_class pattern;
  mpz_fdiv_r(pattern.get_mpz_t(), withSign.get_mpz_t(), twoTo32.get_mpz_t());
  const unsigned long width = pattern < 65536 ? 16 : 32;
  const mpz_class reading = mpz_tstbit(pattern.get_mpz_t(), width - 1)
                                ? mpz_class(pattern - (mpz_class(1) << width))
                                : pattern;
  const bool holdsNothing = !form.length(1) && digits.empty();
  if (mark == '%' && !holdsNothing && (digits.empty() || reading < -32768 || reading > 32767)) {
    return Outcome{ErrorNumber::kTypeMismatch, 0.0};
  }
  return Outcome{std::nullopt, reading.get_d()};
}

inline std::string_view afterLeadingBlanks(std::string_view text) {
  while (!text.empty() && (text[0] == ' ' || text[0] == '\t' || text[0] == '\n')) {
    text.remove_prefix(1);
  }
  return text;
}

// The expected result of numberFromText(text).
inline Outcome expectedOutcome(std::string_view text) {
  text = afterLeadingBlanks(text);
  if (!text.empty() && text[0] == '&') return prefixedOutcome(text.substr(1));
  const DecimalText t = readDecimalText(text);
  const Outcome value = decimalOutcome(t);
  if (value.failure || !t.mark || t.nothing()) return value;
  if (!decimalMarkFits(t, value.value)) return Outcome{ErrorNumber::kTypeMismatch, 0.0};
  return value;
}

}  // namespace rp::model
