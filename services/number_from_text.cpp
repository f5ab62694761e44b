#include "services/number_from_text.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "services/ascii.h"
#include "services/extended_literal.h"
#include "services/failure_sites.h"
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

// The type marks of whole numbers after a number, and the range each holds.
struct IntegerMark {
  char mark;
  std::int64_t lowest;
  std::int64_t highest;

  bool holds(double value) const {
    return value >= static_cast<double>(lowest) && value <= static_cast<double>(highest);
  }
  bool holds(std::int64_t value) const { return value >= lowest && value <= highest; }
};

constexpr IntegerMark kIntegerMarks[] = {
    {'%', -32768, 32767},
    {'&', -2147483648LL, 2147483647LL},
};

const IntegerMark* integerMark(char c) {
  for (const IntegerMark& mark : kIntegerMarks) {
    if (mark.mark == c) return &mark;
  }
  return nullptr;
}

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

// The characters of a decimal number one by one, the blanks, tabs, line
// feeds and carriage returns inside it skipped.
class DecimalCharacters {
 public:
  explicit DecimalCharacters(std::string_view text) : text_(text) {}

  // The next character that counts; none at the end of the text.
  std::optional<char> peek() {
    while (at_ < text_.size() && isIgnoredInDecimal(text_[at_])) ++at_;
    return at_ < text_.size() ? std::optional<char>(text_[at_]) : std::nullopt;
  }
  void take() { ++at_; }
  // Takes the next character when it is one of these.
  std::optional<char> takeOneOf(std::string_view accepted) {
    const std::optional<char> c = peek();
    if (!c || accepted.find(*c) == std::string_view::npos) return std::nullopt;
    take();
    return c;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

void readSign(DecimalCharacters& in, DecimalNumber& n) {
  if (const std::optional<char> sign = in.takeOneOf("+-")) {
    n.sign = true;
    n.negative = *sign == '-';
  }
}

// Digits with at most one point among them.
void readMantissa(DecimalCharacters& in, DecimalNumber& n) {
  for (std::optional<char> c; (c = in.peek()); in.take()) {
    if (isDecimalDigit(*c)) {
      n.addDigit(*c - '0');
    } else if (*c == '.' && !n.point) {
      n.point = true;
    } else {
      return;
    }
  }
}

// E or D, an optional sign and digits, whose value stops growing at the cap.
void readExponent(DecimalCharacters& in, DecimalNumber& n) {
  if (!in.takeOneOf("EeDd")) return;
  n.exponentLetter = true;
  if (const std::optional<char> sign = in.takeOneOf("+-")) n.exponentNegative = *sign == '-';
  for (std::optional<char> c; (c = in.peek()) && isDecimalDigit(*c); in.take()) {
    n.exponent = std::min(kExponentCap, n.exponent * 10 + (*c - '0'));
  }
}

DecimalNumber scanDecimal(std::string_view text) {
  DecimalCharacters in(text);
  DecimalNumber n;
  readSign(in, n);
  readMantissa(in, n);
  readExponent(in, n);
  n.end = in.peek();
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

  if (x >= kOverflowLimit) fail(ending, ErrorNumber::kOverflow, site::kNumberOverflows);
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
  if (const IntegerMark* mark = integerMark(*n.end)) {
    fits = n.isWhole() && mark->holds(value);
  } else if (*n.end == '@') {
    fits = fitsFixedPoint(n);
  }
  if (!fits) fail(ending, ErrorNumber::kTypeMismatch, site::kNumberDoesNotFit);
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

// What the scan of the text after an "&" saw: an optional base letter, a
// sign and the digits of that base.
struct PrefixedNumber {
  bool sign = false;
  bool negative = false;
  int digits = 0;
  // Digits past 32 bits fall off the top: the pattern is the value modulo 2^32.
  std::uint32_t value = 0;
  std::optional<char> end;

  bool holdsNothing() const { return !sign && digits == 0; }
  // The two's complement pattern of the signed value.
  std::uint32_t pattern() const { return negative ? 0U - value : value; }
};

PrefixedNumber scanPrefixed(std::string_view text) {
  unsigned base = 8;
  if (!text.empty() &&
      (lowerCaseLetter(text.front()) == 'h' || lowerCaseLetter(text.front()) == 'o')) {
    base = lowerCaseLetter(text.front()) == 'h' ? 16 : 8;
    text.remove_prefix(1);
  }
  text = text.substr(0, kScanLimit);

  PrefixedNumber n;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    n.sign = true;
    n.negative = text[i] == '-';
    ++i;
  }
  for (int d; i < text.size() && (d = digitOfBase(text[i], base)) >= 0; ++i, ++n.digits) {
    n.value = n.value * base + static_cast<std::uint32_t>(d);
  }
  if (i < text.size()) n.end = text[i];
  return n;
}

// Without the "&" mark the pattern is a 16-bit integer while it fits in 16
// bits, and a 32-bit one beyond.
std::int64_t patternValue(std::uint32_t pattern) {
  if (pattern >= 0x10000U) return static_cast<std::int32_t>(pattern);
  return pattern >= 0x8000U ? static_cast<std::int64_t>(pattern) - 0x10000 : pattern;
}

// The text after the "&".
double readPrefixed(std::string_view text, ProgramEnding& ending) {
  const PrefixedNumber n = scanPrefixed(text);
  if (n.end == '&') {
    const std::int64_t signedValue = n.negative ? -static_cast<std::int64_t>(n.value) : n.value;
    if (!integerMark('&')->holds(signedValue))
      fail(ending, ErrorNumber::kTypeMismatch, site::kLongIntegerOutOfRange);
    return static_cast<double>(signedValue);
  }
  const std::int64_t reading = patternValue(n.pattern());
  if (n.end == '%' && !n.holdsNothing() && (n.digits == 0 || !integerMark('%')->holds(reading))) {
    fail(ending, ErrorNumber::kTypeMismatch, site::kIntegerOutOfRange);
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
