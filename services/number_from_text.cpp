#include "services/number_from_text.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "services/ascii.h"
#include "services/power_of_ten_table.h"

namespace rp {
namespace {

constexpr bool isLeadingBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Inside a decimal number a carriage return is skipped as well.
constexpr bool isIgnoredInDecimal(char c) { return isLeadingBlank(c) || c == '\r'; }

constexpr bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// The smallest magnitude that rounds to infinity in double precision.
constexpr Extended kOverflowLimit = 0x1.fffffffffffff8p+1023_x80;

constexpr std::uint64_t kTenTo[] = {1ULL,
                                    10ULL,
                                    100ULL,
                                    1000ULL,
                                    10000ULL,
                                    100000ULL,
                                    1000000ULL,
                                    10000000ULL,
                                    100000000ULL,
                                    1000000000ULL,
                                    10000000000ULL,
                                    100000000000ULL,
                                    1000000000000ULL,
                                    10000000000000ULL,
                                    100000000000000ULL,
                                    1000000000000000ULL,
                                    10000000000000000ULL,
                                    100000000000000000ULL,
                                    1000000000000000000ULL,
                                    10000000000000000000ULL};

// The at-sign mark keeps four decimal places in a signed 64-bit count.
constexpr int kFixedPlaces = 4;
constexpr std::uint64_t kFixedMaxPositive = 9223372036854775807ULL;
constexpr std::uint64_t kFixedMaxNegative = 9223372036854775808ULL;

// What the decimal scan saw, before any value is made of it.
struct DecimalNumber {
  bool sign = false;
  bool negative = false;
  bool point = false;
  bool exponentLetter = false;
  int digits = 0;
  int digitsAfterPoint = 0;
  int significant = 0;        // digits from the first non-zero one on
  std::uint64_t leading = 0;  // the first kMantissaDigits of them
  int beforePoint = 0;        // significant digits before the point
  int zerosAfterPoint = 0;    // zeros between the point and the first non-zero digit
  bool exponentNegative = false;
  int exponent = 0;  // the exponent digits' value, at most kExponentCap
  std::optional<char> end;

  bool holdsNothing() const { return !sign && digits == 0 && !point && !exponentLetter; }
  bool isWhole() const { return digits > 0 && !point && !exponentLetter; }

  void addDigit(int d) {
    ++digits;
    if (point) ++digitsAfterPoint;
    if (significant == 0 && d == 0) {
      if (point) ++zerosAfterPoint;
      return;
    }
    if (significant < kMantissaDigits) leading = leading * 10 + static_cast<std::uint64_t>(d);
    ++significant;
    if (!point) ++beforePoint;
  }
};

DecimalNumber scanDecimal(std::string_view text) {
  enum class Stage { kSign, kMantissa, kExponentSign, kExponentDigits };
  DecimalNumber n;
  Stage stage = Stage::kSign;
  auto continues = [&](char c) {
    switch (stage) {
      case Stage::kSign:
        if (c == '+' || c == '-') {
          n.sign = true;
          n.negative = c == '-';
          stage = Stage::kMantissa;
          return true;
        }
        [[fallthrough]];
      case Stage::kMantissa:
        stage = Stage::kMantissa;
        if (isDecimalDigit(c)) {
          n.addDigit(c - '0');
          return true;
        }
        if (c == '.' && !n.point) {
          n.point = true;
          return true;
        }
        if (lowerCaseLetter(c) == 'e' || lowerCaseLetter(c) == 'd') {
          n.exponentLetter = true;
          stage = Stage::kExponentSign;
          return true;
        }
        return false;
      case Stage::kExponentSign:
        stage = Stage::kExponentDigits;
        if (c == '+' || c == '-') {
          n.exponentNegative = c == '-';
          return true;
        }
        [[fallthrough]];
      case Stage::kExponentDigits:
        if (isDecimalDigit(c)) {
          n.exponent = std::min(kExponentCap, n.exponent * 10 + (c - '0'));
          return true;
        }
        return false;
    }
    return false;
  };
  for (const char c : text) {
    if (isIgnoredInDecimal(c)) continue;
    if (!continues(c)) {
      n.end = c;
      break;
    }
  }
  return n;
}

double decimalValue(const DecimalNumber& n, ProgramEnding& ending) {
  if (n.significant == 0) return 0.0;

  const int kept = std::min(n.significant, kMantissaDigits);
  const std::uint64_t mantissa = n.leading * kTenTo[kMantissaDigits - kept];
  const int p = n.beforePoint > 0 ? n.beforePoint : -n.zerosAfterPoint;
  const long long written = n.exponentNegative ? -n.exponent : n.exponent;
  const long long e = std::clamp<long long>(written + p - kMantissaDigits, kMinDecimalExponent,
                                            kMaxDecimalExponent);

  // One factor per octal digit of |e|, lowest first; each product is rounded
  // to the 64-bit significand of the extended format.
  const Extended* powers =
      e < 0 ? kPowerOfTenTable.negative.data() : kPowerOfTenTable.positive.data();
  unsigned rest = static_cast<unsigned>(e < 0 ? -e : e);
  Extended x = mantissa;  // exact: 19 digits fit in 64 bits
  for (int place = 0; rest != 0; ++place, rest >>= 3) {
    const unsigned digit = rest & 7U;
    if (digit != 0) x = x * powers[place * kPowerIndexStride + static_cast<int>(digit) - 1];
  }

  if (x >= kOverflowLimit) fail(ending, ErrorNumber::kOverflow);
  const double magnitude = x.toDouble();
  return n.negative ? -magnitude : magnitude;
}

bool fitsFixedPoint(const DecimalNumber& n) {
  if (n.exponentLetter || n.digitsAfterPoint > kFixedPlaces) return false;
  if (n.significant == 0) return true;
  const int padding = kFixedPlaces - n.digitsAfterPoint;
  if (n.significant + padding > kMantissaDigits) return false;
  const std::uint64_t units = n.leading * kTenTo[padding];
  return units <= (n.negative ? kFixedMaxNegative : kFixedMaxPositive);
}

double readDecimal(std::string_view text, ProgramEnding& ending) {
  const DecimalNumber n = scanDecimal(text.substr(0, kScanLimit));
  const double value = decimalValue(n, ending);
  if (!n.end || n.holdsNothing()) return value;
  bool fits = true;
  switch (*n.end) {
    case '%':
      fits = n.isWhole() && value >= -32768.0 && value <= 32767.0;
      break;
    case '&':
      fits = n.isWhole() && value >= -2147483648.0 && value <= 2147483647.0;
      break;
    case '@':
      fits = fitsFixedPoint(n);
      break;
    default:
      break;
  }
  if (!fits) fail(ending, ErrorNumber::kTypeMismatch);
  return value;
}

int digitOfBase(char c, unsigned base) {
  const char l = lowerCaseLetter(c);
  int d = -1;
  if (isDecimalDigit(l)) {
    d = l - '0';
  } else if (l >= 'a' && l <= 'f') {
    d = l - 'a' + 10;
  }
  return d >= 0 && static_cast<unsigned>(d) < base ? d : -1;
}

// The text after the "&".
double readPrefixed(std::string_view text, ProgramEnding& ending) {
  unsigned base = 8;
  if (!text.empty() &&
      (lowerCaseLetter(text.front()) == 'h' || lowerCaseLetter(text.front()) == 'o')) {
    base = lowerCaseLetter(text.front()) == 'h' ? 16 : 8;
    text.remove_prefix(1);
  }
  text = text.substr(0, kScanLimit);

  std::size_t i = 0;
  bool sign = false;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    sign = true;
    negative = text[i] == '-';
    ++i;
  }
  // Digits past 32 bits fall off the top: the pattern is the value modulo 2^32.
  std::uint32_t value = 0;
  int digits = 0;
  for (int d; i < text.size() && (d = digitOfBase(text[i], base)) >= 0; ++i, ++digits) {
    value = value * base + static_cast<std::uint32_t>(d);
  }
  const std::optional<char> mark = i < text.size() ? std::optional<char>(text[i]) : std::nullopt;
  const bool holdsNothing = !sign && digits == 0;

  if (mark == '&') {
    const long long signedValue = negative ? -static_cast<long long>(value) : value;
    if (signedValue < -2147483648LL || signedValue > 2147483647LL) {
      fail(ending, ErrorNumber::kTypeMismatch);
    }
    return static_cast<double>(signedValue);
  }

  const std::uint32_t pattern = negative ? 0U - value : value;
  const long long reading = pattern < 0x10000U
                                ? (pattern >= 0x8000U ? static_cast<long long>(pattern) - 0x10000
                                                      : static_cast<long long>(pattern))
                                : static_cast<long long>(static_cast<std::int32_t>(pattern));
  if (mark == '%' && !holdsNothing && (digits == 0 || reading < -32768 || reading > 32767)) {
    fail(ending, ErrorNumber::kTypeMismatch);
  }
  return static_cast<double>(reading);
}

}  // namespace

double numberFromText(std::string_view text, ProgramEnding& ending) {
  std::size_t start = 0;
  while (start < text.size() && isLeadingBlank(text[start])) ++start;
  text.remove_prefix(start);
  if (!text.empty() && text.front() == '&') return readPrefixed(text.substr(1), ending);
  return readDecimal(text, ending);
}

}  // namespace rp
