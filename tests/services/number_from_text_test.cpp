/*
 * Tests numberFromText, which turns a text into a double or an error, and the table of powers of
 * ten behind its scaling. Fixed rows state the expected result outright, while generated texts
 * take theirs from the model in the number_model header. Both go through sameAs, which runs
 * convert, compares two Outcome values and prints text and bits on a mismatch. The generated texts
 * come from a TextMaker with a fixed seed, so a run can be repeated. The last tests also compare
 * with the exactly rounded double, because the required result may differ from it close to a
 * midpoint.
 */
#include "services/number_from_text.h"

#include <gmpxx.h>
#include <gtest/gtest.h>
#include <mpfr.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "services/power_of_ten_table.h"
#include "tests/fakes/fakes.h"
#include "tests/services/number_model.h"

namespace rp {
namespace {

using model::Outcome;
using testing::raised;
using testing::ThrowingEnding;

// The lambda assigns only when numberFromText returns, so a raised error leaves value at 0.0, the
// same filler that failure() puts into an expected outcome. The ending is made anew for each text,
// so nothing carries over from one conversion to the next.
Outcome convert(std::string_view text) {
  ThrowingEnding ending;
  double value = 0.0;
  const std::optional<ErrorNumber> error = raised([&] { value = numberFromText(text, ending); });
  return Outcome{error, value};
}

Outcome number(double value) { return Outcome{std::nullopt, value}; }
Outcome failure(ErrorNumber n) { return Outcome{n, 0.0}; }

// Control characters made visible, so a failing case can be retyped.
std::string shown(std::string_view text) {
  std::ostringstream out;
  out << '|';
  for (const char c : text) {
    // Tab, line feed and carriage return get their own names because the conversion treats them
    // differently: the first two are leading blanks, the third is not.
    if (c == '\t') {
      out << "\\t";
    } else if (c == '\n') {
      out << "\\n";
    } else if (c == '\r') {
      out << "\\r";
    } else if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) {
      // The step through unsigned char keeps a byte such as 0xFF from being sign-extended and
      // printed as ffffffff. Width applies to one output only and is set each time, while hex
      // stays in force until std::dec, without which the length at the end would print in
      // hexadecimal.
      out << "\\x" << std::hex << std::setw(2) << std::setfill('0')
          << static_cast<int>(static_cast<unsigned char>(c)) << std::dec;
    } else {
      out << c;
    }
  }
  out << "| (" << text.size() << " chars)";
  return out.str();
}

std::string describe(const Outcome& o) {
  std::ostringstream out;
  if (o.failure) {
    out << "failure " << static_cast<int>(*o.failure);
  } else {
    // Seventeen significant digits tell any two different doubles apart, and the bit pattern makes
    // the sign of a zero and the last place visible.
    out << std::setprecision(17) << o.value << " [0x" << std::hex
        << std::bit_cast<std::uint64_t>(o.value) << "]";
  }
  return out.str();
}

::testing::AssertionResult sameAs(std::string_view text, const Outcome& expected) {
  const Outcome got = convert(text);
  if (model::sameOutcome(got, expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << shown(text) << ": got " << describe(got) << ", expected " << describe(expected);
}

::testing::AssertionResult agreesWithModel(std::string_view text) {
  return sameAs(text, model::expectedOutcome(text));
}

struct Case {
  // An owned string, not a view: the scan limit rows are joined from temporaries that are gone by
  // the time expectAll reads them.
  std::string text;
  Outcome expected;
};

// EXPECT rather than ASSERT, so one wrong row does not hide the rows after it.
void expectAll(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_TRUE(sameAs(c.text, c.expected));
}

// The rows every implementation must reproduce, with exact bits: +0 and -0
// differ, and "nearest double" is the C++ literal's own correctly rounded value.
TEST(NumberFromText, EdgeCases) {
  const ErrorNumber kMismatch = ErrorNumber::kTypeMismatch;
  const ErrorNumber kOverflow = ErrorNumber::kOverflow;
  // Some rows come in telling pairs. "-0" gives +0 since a zero mantissa drops the sign, but
  // "-1E-400" underflows and keeps it as -0. "&HFFFF" is read as 16 bits and gives -1, while the
  // mark in "&HFFFF&" asks for the wide reading, 65535. "&18" is octal without a letter, so it
  // stops before the 8 and gives 1. In the 24-digit row the first 19 digits count and the other
  // five only add powers of ten.
  expectAll({
      {"12", number(12)},
      {"  12", number(12)},
      {"1 2", number(12)},
      {"0012", number(12)},
      {"-3.5", number(-3.5)},
      {"- 4", number(-4)},
      {"+7", number(7)},
      {".5", number(0.5)},
      {"5.", number(5)},
      {"0.1", number(0.1)},
      {"00.0012", number(0.0012)},
      {"1.2.3", number(1.2)},
      {"12abc", number(12)},
      {"1,5", number(1)},
      {"abc", number(0.0)},
      {"", number(0.0)},
      {"E5", number(0.0)},
      {"-0", number(0.0)},
      {".", number(0.0)},
      {"1E3", number(1000)},
      {"2D2", number(200)},
      {"1e-2", number(0.01)},
      {"1E", number(1)},
      {"&H1F", number(31)},
      {"&hff", number(255)},
      {"&O17", number(15)},
      {"&17", number(15)},
      {"&18", number(1)},
      {"&H", number(0.0)},
      {"&H-", number(0.0)},
      {"& H1", number(0.0)},
      {"&HFFFF", number(-1)},
      {"&HFFFF&", number(65535)},
      {"&H10000", number(65536)},
      {"&H-1", number(-1)},
      {"5%", number(5)},
      {"12 %", number(12)},
      {"5.5%", failure(kMismatch)},
      {"40000%", failure(kMismatch)},
      {"1E2%", failure(kMismatch)},
      {"-%", failure(kMismatch)},
      {"%", number(0.0)},
      {"70000&", number(70000)},
      {"&HFFFFFFFF&", failure(kMismatch)},
      {"1.2345@", number(1.2345)},
      {"1.23456@", failure(kMismatch)},
      {"1E400", failure(kOverflow)},
      {"1.7976931348623159E308", failure(kOverflow)},
      {"1.7976931348623157E308", number(DBL_MAX)},
      {"1E-400", number(0.0)},
      {"-1E-400", number(-0.0)},
      {"123456789012345678901234", number(123456789012345678900000.0)},
      {"9E99", number(9e99)},
  });
}

// Blanks, signs, points and exponents in the decimal form.
TEST(NumberFromText, DecimalReading) {
  // Blanks inside a number vanish, so " - 1 . 5 e + 1 " reads as -1.5e+1, which is -15. A second
  // sign, a second exponent letter or a foreign character ends the number where it stands: "1E5E3"
  // is 1E5, and "+-1" ends before its first digit and is 0. An exponent letter with no digits
  // after it counts as power zero.
  expectAll({
      {"\t\n 12", number(12)},
      {"\r12", number(12)},  // not a leading blank, but ignored inside the number
      {"1\r\n\t2", number(12)},
      {" - 1 . 5 e + 1 ", number(-15)},
      {"1 E - 2", number(0.01)},
      {"1E5E3", number(1e5)},
      {"1E+", number(1)},
      {"1E-", number(1)},
      {"1E-x", number(1)},
      {"-.5", number(-0.5)},
      {"+-1", number(0.0)},
      {"--1", number(0.0)},
      {"1-2", number(1)},
      {"-0.000", number(0.0)},
      {"-0E5", number(0.0)},
      {"0E99999", number(0.0)},
      {"0.0000000000000000000000000000001", number(1e-31)},
      {"000000000000000000000000000000001", number(1)},
      {"1E0000000000000002", number(100)},  // the cap is on the value, not the digit count
      {"1E99999", failure(ErrorNumber::kOverflow)},
      {"-1E99999", failure(ErrorNumber::kOverflow)},
      {"1E-99999", number(0.0)},
      {"-1E-99999", number(-0.0)},
      {"1D-2", number(0.01)},
      {"1d2", number(100)},
      {"12345678901234567899", number(12345678901234567890.0)},  // 20th digit dropped
      {"9999999999999999999.9", number(9999999999999999999.0)},
      {"4.9406564584124654E-324", number(std::numeric_limits<double>::denorm_min())},
      {"-4.9406564584124654E-324", number(-std::numeric_limits<double>::denorm_min())},
      {"2.2250738585072014E-308", number(DBL_MIN)},
      {"1.5x", number(1.5)},
      {"%5", number(0.0)},
  });
}

// Type marks: the number must fit the mark, the mark never changes the value.
TEST(NumberFromText, TypeMarks) {
  const ErrorNumber kMismatch = ErrorNumber::kTypeMismatch;
  // A written point or exponent rules out % and & even where the value is whole, so "12.%" fails.
  // The limits for @ are the 64-bit integer range divided by 10000. Doubles of that size lie 0.125
  // apart, so 922337203685477.5807 and 922337203685477.5808 become the same double, yet the first
  // must pass and the second fail: the check has to work on the digits, not on the converted
  // value.
  expectAll({
      {"12!", number(12)},
      {"12.5#", number(12.5)},
      {"1E300#", number(1e300)},
      {"!", number(0.0)},
      {"-!", number(0.0)},
      {"32767%", number(32767)},
      {"32768%", failure(kMismatch)},
      {"-32768%", number(-32768)},
      {"-32769%", failure(kMismatch)},
      {"-0%", number(0.0)},
      {"12.%", failure(kMismatch)},
      {".%", failure(kMismatch)},
      {"E%", failure(kMismatch)},
      {"12345678901234567890%", failure(kMismatch)},
      {"2147483647&", number(2147483647)},
      {"2147483648&", failure(kMismatch)},
      {"-2147483648&", number(-2147483648.0)},
      {"-2147483649&", failure(kMismatch)},
      {"12.&", failure(kMismatch)},
      {"&", number(0.0)},
      {"\r&H10", number(0.0)},  // a carriage return leads into the decimal form
      {"@", number(0.0)},
      {"-@", number(0.0)},
      {".@", number(0.0)},
      {"E@", failure(kMismatch)},
      {"1E2@", failure(kMismatch)},
      {"12 @", number(12)},
      {"0.0001@", number(0.0001)},
      {"0.00001@", failure(kMismatch)},
      {"1.23450@", failure(kMismatch)},  // places written count, zeros too
      {"922337203685477.5807@", number(922337203685477.5807)},
      {"922337203685477.5808@", failure(kMismatch)},
      {"-922337203685477.5808@", number(-922337203685477.5808)},
      {"-922337203685477.5809@", failure(kMismatch)},
      {"92233720368547758070000@", failure(kMismatch)},
      // The value is made before the mark is looked at.
      {"1E400!", failure(ErrorNumber::kOverflow)},
      {"1E400%", failure(ErrorNumber::kOverflow)},
      {"1x%", number(1)},
  });
}

// The hexadecimal and octal form: nothing ignored, 16- and 32-bit readings.
TEST(NumberFromText, PrefixedForms) {
  const ErrorNumber kMismatch = ErrorNumber::kTypeMismatch;
  // The sign acts before the 16-bit reading. "&H8000" is 32768, which lies in 8000 to FFFF and
  // turns into -32768, but "&H-8001" is already -32769 and stays so. E is a digit here, so "&H1E5"
  // is 256 + 224 + 5 = 485 and not a power. With no digits after the sign, "&H-%" fails while
  // "&H-&" gives 0.
  expectAll({
      {" \t\n&H10", number(16)},
      {"&H 10", number(0.0)},
      {"&Hx", number(0.0)},
      {"&h7fff", number(32767)},
      {"&H8000", number(-32768)},
      {"&H-8000", number(-32768)},
      {"&H-8001", number(-32769)},
      {"&H+10", number(16)},
      {"&HFFFFFFFF", number(-1)},
      {"&H7FFFFFFF", number(2147483647)},
      {"&H80000000", number(-2147483648.0)},
      {"&H-FFFF", number(-65535)},
      {"&H-0", number(0.0)},
      {"&o-7", number(-7)},
      {"&0777", number(511)},
      {"&177777", number(-1)},
      {"&8", number(0.0)},
      {"&HG", number(0.0)},
      {"&HFFFF%", number(-1)},
      {"&H-1%", number(-1)},
      {"&H10000%", failure(kMismatch)},
      {"&H%", number(0.0)},
      {"&H-%", failure(kMismatch)},
      {"&H-&", number(0.0)},
      {"&H8000&", number(32768)},
      {"&H-80000000&", number(-2147483648.0)},
      {"&H80000000&", failure(kMismatch)},
      {"&H-80000001&", failure(kMismatch)},
      {"&HFFFFFFFF &", number(-1)},  // a mark must follow the digits directly
      {"&H1F!", number(31)},
      {"&H1F#", number(31)},
      {"&H1F@", number(31)},
      {"&H100000001", number(1)},  // digits past 32 bits fall off the top
      {"&H1E5", number(485)},
  });
}

std::string repeated(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

// At most kScanLimit characters are examined, counted after the leading
// blanks and, for the prefixed form, after the prefix.
TEST(NumberFromText, ScanLimit) {
  const ErrorNumber kMismatch = ErrorNumber::kTypeMismatch;
  // The 300 blanks are more than the scan limit itself, so these rows would fail if leading blanks
  // were counted against it.
  const std::string blanks = repeated(' ', 300) + "\t\n";
  const std::string longNumber = "1" + repeated('0', kScanLimit - 1);  // exactly the limit
  // The mark rows use 5.5 with % because the outcome shows whether the mark was seen: a mismatch
  // if it was, 5.5 if not. The powers written as literals hold for a limit of 255: a 1 and 254
  // zeros make 1E254. With 252 zeros "E5" still fits and gives 1E257; with 253 zeros the E takes
  // the last place, the 5 is not seen and the result is 1E253. Another limit needs other literals
  // here.
  expectAll({
      // A mark at the last examined place counts, one place further it is not seen.
      {"5.5" + repeated(' ', kScanLimit - 4) + "%", failure(kMismatch)},
      {"5.5" + repeated(' ', kScanLimit - 3) + "%", number(5.5)},
      {blanks + "5.5" + repeated(' ', kScanLimit - 4) + "%", failure(kMismatch)},
      {blanks + "5.5" + repeated(' ', kScanLimit - 3) + "%", number(5.5)},
      // A carriage return is no leading blank: it counts.
      {"\r5.5" + repeated(' ', kScanLimit - 5) + "%", failure(kMismatch)},
      {"\r5.5" + repeated(' ', kScanLimit - 4) + "%", number(5.5)},
      // A number running past the limit ends there; the same mantissa and power
      // written short must give the same bits.
      {longNumber + "99999", convert("1E254")},
      {blanks + longNumber + "E-200", convert("1E254")},
      {"1" + repeated('0', kScanLimit - 3) + "E5", convert("1E257")},
      {"1" + repeated('0', kScanLimit - 2) + "E5", convert("1E253")},
      {"1" + repeated('0', kScanLimit - 3) + "E-", convert("1E252")},
      {"&H" + repeated('0', kScanLimit - 1) + "1", number(1)},
      {"&H" + repeated('0', kScanLimit) + "1", number(0.0)},
      {"&" + repeated('0', kScanLimit - 1) + "7", number(7)},
      {"&" + repeated('0', kScanLimit) + "7", number(0.0)},
      {blanks + "&o" + repeated('0', kScanLimit - 1) + "7", number(7)},
      {"&H-" + repeated('0', kScanLimit - 2) + "1", number(-1)},
      {"&H-" + repeated('0', kScanLimit - 1) + "1", number(0.0)},
      {"&H" + repeated('0', kScanLimit - 9) + "FFFFFFFF&", failure(kMismatch)},
      {"&H" + repeated('0', kScanLimit - 8) + "FFFFFFFF&", number(-1)},
  });
  EXPECT_TRUE(agreesWithModel(longNumber + "0"));
  const Outcome limited = convert(longNumber + "0");
  // An assertion that stops the test, since after a failure the value is just the 0.0 filler.
  ASSERT_FALSE(limited.failure);
  // A magnitude check that does not lean on the model: had the zero past the limit been counted,
  // the value would be near 1E255.
  EXPECT_GT(limited.value, 0.9e254);
  EXPECT_LT(limited.value, 1.1e254);
}

// The value of a long double exactly as a rational.
mpq_class exactly(long double x) {
  int exponent = 0;
  const long double fraction = std::frexp(x, &exponent);
  const auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
  mpz_class m;
  // Reads one 8-byte word in the machine's own byte order with all bits in use, so the result does
  // not depend on the width of unsigned long.
  mpz_import(m.get_mpz_t(), 1, 1, sizeof significand, 0, 0, &significand);
  return mpq_class(m) * model::powerOfTwo(exponent - 64);
}

// Every entry against MPFR's single rounding of the exact power to 64 bits.
TEST(PowerOfTenTable, EveryEntryIsTheOnceRoundedPower) {
  auto check = [](long k, long double entry) {
    mpfr_t rounded;
    // 64 bits is the precision of the table entries. The variable owns memory, so it must reach
    // mpfr_clear below; the checks in between are EXPECTs, which do not leave the lambda early.
    mpfr_init2(rounded, 64);
    const mpq_class exact = model::powerOfTen(k);
    // The rational is exact, so this is the one place where rounding happens. The return value is
    // zero only if nothing was lost.
    const int inexact = mpfr_set_q(rounded, exact.get_mpq_t(), MPFR_RNDN);
    EXPECT_EQ(mpfr_get_ld(rounded, MPFR_RNDN), entry) << "10^" << k;
    EXPECT_EQ(exactly(entry), model::scaleEntry(k)) << "10^" << k;
    // 10^k is 5^k shifted by k bits, so it is exact while 5^k fits in 64 bits. 5^24 needs 56 bits;
    // the next power in the table is 32, and 5^32 needs 75.
    if (k >= 0 && k <= 24) {
      EXPECT_EQ(inexact, 0) << "10^" << k << " must be exact";
      EXPECT_EQ(exactly(entry), exact) << "10^" << k;
    }
    mpfr_clear(rounded);
  };
  // The table holds powers by the octal digits of the exponent: 254 is 3 * 64 + 7 * 8 + 6, so
  // 10^254 is made from the entries for 192, 56 and 6. Digit 0 needs no entry, which is why d
  // starts at 1 and the index subtracts 1.
  const long weights[] = {1, 8, 64};
  for (int place = 0; place < 3; ++place) {
    for (int d = 1; d <= 7; ++d) {
      const long k = d * weights[place];
      const std::size_t index = static_cast<std::size_t>(place * kPowerIndexStride + d - 1);
      // The two halves end at different powers, 256 and -320, so each has its own bound for the
      // digits of the 64s place.
      if (index < kPowerOfTenTable.positive.size()) check(k, kPowerOfTenTable.positive[index]);
      if (index < kPowerOfTenTable.negative.size()) check(-k, kPowerOfTenTable.negative[index]);
    }
  }
  // The clamps need 10^256 and 10^-320 and nothing beyond.
  EXPECT_EQ(exactly(kPowerOfTenTable.positive.back()), model::scaleEntry(256));
  // The size checks in the loop would let a table cut short pass, so the last entries are pinned
  // as well.
  EXPECT_EQ(exactly(kPowerOfTenTable.negative.back()), model::scaleEntry(-320));
}

// Random texts of many shapes.
class TextMaker {
 public:
  explicit TextMaker(std::uint64_t seed) : random_(seed) {}

  // Uniform over 0 to n - 1. n must be at least 1, as the distribution has no meaning for an empty
  // range; callers with a possibly empty string therefore pass its length plus one.
  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  bool chance(int percent) { return below(100) < percent; }
  // The set must not be empty. A character listed twice would be picked twice as often.
  char pick(std::string_view from) {
    return from[static_cast<std::size_t>(below(static_cast<int>(from.size())))];
  }
  std::string digits(int n, std::string_view from = "0123456789") {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(pick(from));
    return s;
  }
  std::uint64_t bits() { return random_(); }

  // Leaves 70 percent of the texts alone. In the others a run of blanks, often empty, goes before
  // each character and none after the last, so what mark() adds follows the number directly.
  std::string blanksBetween(std::string s) {
    if (!chance(30)) return s;
    std::string out;
    for (const char c : s) {
      while (chance(8)) out.push_back(pick(" \t\n\r"));
      out.push_back(c);
    }
    return out;
  }

  // Besides the real marks the set holds characters that are none, so that whatever else may stand
  // after a number is tried too.
  std::string mark() { return chance(60) ? std::string(1, pick("!#%&@x ,.E")) : ""; }

  std::string exponent() {
    std::string e(1, pick("EeDd"));
    if (chance(60)) e.push_back(pick("+-"));
    // Five shapes of equal odds, starting with a bare letter or a letter and sign without digits,
    // which must read as power zero.
    switch (below(5)) {
      case 0:
        return e;
      case 1:
        return e + digits(1 + below(2));
      case 2:
        return e + std::to_string(280 + below(60));  // near the overflow limit and the clamps
      case 3:
        return e + std::to_string(below(400));
      default:
        return e + digits(1 + below(8));  // up to and past the cap
    }
  }

  std::string decimal() {
    std::string s;
    if (chance(40)) s.push_back(pick("+-"));
    if (chance(20)) s += repeated('0', below(30));
    const int shape = below(4);
    // Lengths of 0 to 3, 15 to 20, exactly 19, and 20 to 79 digits. They gather around 19 because
    // digits after the 19th significant one are dropped.
    const int length = shape == 0   ? below(4)
                       : shape == 1 ? 15 + below(6)
                       : shape == 2 ? 19
                                    : 20 + below(60);
    std::string mantissa = digits(length);
    if (chance(60)) mantissa.insert(static_cast<std::size_t>(below(length + 1)), ".");
    // The place is chosen from the string as it is now, so this may be a second point, which ends
    // the number, or the only one.
    if (chance(15))
      mantissa.insert(static_cast<std::size_t>(below(static_cast<int>(mantissa.size()) + 1)), ".");
    s += mantissa;
    if (chance(50)) s += exponent();
    // Digits after the mark check that nothing behind it is read into the number.
    return blanksBetween(s) + mark() + (chance(20) ? digits(2) : "");
  }

  std::string prefixed() {
    std::string s = "&";
    switch (below(4)) {
      case 0:
        s.push_back(pick("Hh"));
        break;
      case 1:
        s.push_back(pick("Oo"));
        break;
      case 2:
        break;
      default:
        // Characters that are no base letter: some are foreign, a sign or blank may come before
        // the digits, and 8 is not an octal digit.
        s.push_back(pick("X .-+&8"));
    }
    if (chance(40)) s.push_back(pick("+- "));
    // Hexadecimal digits are used after an octal prefix too, so many octal runs break off at a
    // digit out of range. Runs of up to 39 digits push bits off the top of the 32.
    s += digits(below(chance(10) ? 40 : 10), "0123456789abcdefABCDEF");
    return s + mark();
  }

  // Two- and four-character fields as the position line is cut into.
  std::string field() {
    const int width = chance(50) ? 2 : 4;
    return digits(width, "0123456789 -+.eEdD%&!#@hHxo\t");
  }

  // Includes the carriage return, which is no leading blank and forces the decimal form even
  // before an &.
  std::string leading() { return chance(20) ? digits(1 + below(4), " \t\n\r") : ""; }

  std::string any() {
    switch (below(4)) {
      case 0:
        return leading() + prefixed();
      case 1:
        return field();
      default:
        return leading() + decimal();
    }
  }

 private:
  // Every draw moves this state on, so adding, removing or reordering a draw changes all later
  // texts of the same test.
  std::mt19937_64 random_;
};

TEST(NumberFromText, AgreesWithTheModelOnRandomTexts) {
  TextMaker make(20261222);
  int failures = 0;
  // Stops after 20 mismatches so that a broken conversion does not flood the log; the other
  // generated tests with a failure count do likewise.
  for (int i = 0; i < 60000 && failures < 20; ++i) {
    const std::string text = make.any();
    const auto result = agreesWithModel(text);
    EXPECT_TRUE(result);
    if (!result) ++failures;
  }
}

// Every text of up to three characters over the characters that matter.
TEST(NumberFromText, AgreesWithTheModelOnAllShortTexts) {
  const std::string alphabet = "019 .-+eD%&!#@hOx\r";
  std::vector<std::string> texts{""};
  // Each round extends just the texts of the previous length, those from from up to to. With 18
  // characters the rounds add 18, 324 and 5832 texts, 6175 in all with the empty one.
  for (std::size_t from = 0, length = 1; length <= 3; ++length) {
    const std::size_t to = texts.size();
    for (std::size_t i = from; i < to; ++i) {
      // The sum is a finished new string before push_back may move the vector, and the fixed bound
      // to keeps the loop off the texts it is adding.
      for (const char c : alphabet) texts.push_back(texts[i] + c);
    }
    from = to;
  }
  int failures = 0;
  for (const std::string& text : texts) {
    const auto result = agreesWithModel(text);
    EXPECT_TRUE(result);
    if (!result && ++failures == 20) break;
  }
}

// 19 significant digits at powers that walk the whole clamped range, so
// that every table entry and every octal digit pattern is used.
TEST(NumberFromText, AgreesWithTheModelAcrossTheExponentRange) {
  TextMaker make(7);
  int failures = 0;
  for (int exponent = -400; exponent <= 340 && failures < 20; ++exponent) {
    for (int k = 0; k < 40; ++k) {
      std::string text = make.chance(50) ? "-" : "";
      // The first digit is not zero, so these texts have 19 to 21 significant digits and some
      // carry digits that must be dropped.
      text += std::string(1, make.pick("123456789")) + "." + make.digits(18 + make.below(3)) + "E" +
              std::to_string(exponent);
      const auto result = agreesWithModel(text);
      EXPECT_TRUE(result);
      if (!result) ++failures;
    }
  }
}

// Around the largest double and the overflow limit.
TEST(NumberFromText, AgreesWithTheModelAtTheOverflowLimit) {
  TextMaker make(11);
  // The heads stop at or next to the digits of the largest double, 1.7976931348623157E308, so the
  // random tail decides on which side of the limit a text falls. The head that starts with 0.
  // needs exponent 309 to get there, which the choice of 307 to 309 below provides.
  const char* heads[] = {"1.797693134862315", "1.7976931348623158", "1.79769313486231580",
                         "17976931348623157", "0.1797693134862315"};
  for (const char* head : heads) {
    for (int k = 0; k < 400; ++k) {
      std::string text = std::string(head) + make.digits(make.below(6)) + "E" +
                         std::to_string(make.chance(50) ? 308 : 308 - make.below(3) + 1);
      EXPECT_TRUE(agreesWithModel(text));
    }
  }
}

// Decimal digits of v = D * 10^exponent with D holding no trailing zero.
struct ExactDecimal {
  std::string digits;
  long exponent = 0;
};

// Writes v as a whole number n times a power of two. A negative power is made decimal by n * 2^-s
// = n * 5^s * 10^-s. For 0.375, n is 3 * 2^51 and s is 54, so the product is 375 * 10^51 with
// exponent -54; stripping 51 zeros leaves "375" and -3.
std::optional<ExactDecimal> exactDecimalOf(double v) {
  int binaryExponent = 0;
  const double fraction = std::frexp(v, &binaryExponent);
  // A double has at most 53 significant bits, so this scaling gives a whole number and the cast
  // loses nothing.
  const auto n = static_cast<std::int64_t>(std::ldexp(fraction, 53));
  mpz_class d(static_cast<long>(n));
  long exponent = 0;
  const long shift = binaryExponent - 53;
  if (shift >= 0) {
    d <<= static_cast<mp_bitcnt_t>(shift);
  } else {
    mpz_class five;
    mpz_ui_pow_ui(five.get_mpz_t(), 5, static_cast<unsigned long>(-shift));
    d *= five;
    exponent = shift;
  }
  std::string s = d.get_str();
  while (s.size() > 1 && s.back() == '0') {
    s.pop_back();
    ++exponent;
  }
  // With more than 19 digits the conversion would drop some, and an exact return could no longer
  // be demanded.
  if (s.size() > 19) return std::nullopt;
  return ExactDecimal{s, exponent};
}

// v written in one of several ways, none adding more than 19 digits.
std::string written(const ExactDecimal& x, TextMaker& make) {
  const long n = static_cast<long>(x.digits.size());
  std::string digits = x.digits + repeated('0', make.below(static_cast<int>(19 - n) + 1));
  // Each padding zero multiplies the digits by ten, so the exponent falls by one. "375" with -3
  // may become "37500" with -5, the same value.
  const long exponent = x.exponent - static_cast<long>(digits.size() - x.digits.size());
  const long width = static_cast<long>(digits.size());
  switch (make.below(3)) {
    case 0:  // digits and exponent as they are
      return digits + "E" + std::to_string(exponent);
    case 1: {  // scientific, one digit before the point
      return digits.substr(0, 1) + "." + digits.substr(1) + (make.chance(50) ? "d" : "e") +
             std::to_string(exponent + width - 1);
    }
    default: {  // positional where short enough
      // These zeros may run past the 19th digit without harm: a dropped digit still counts as a
      // power of ten, and a zero loses nothing else.
      if (exponent >= 0 && exponent < 30) return digits + repeated('0', static_cast<int>(exponent));
      if (exponent < 0 && -exponent < width) {
        return digits.substr(0, static_cast<std::size_t>(width + exponent)) + "." +
               digits.substr(static_cast<std::size_t>(width + exponent));
      }
      if (exponent < 0 && -exponent < 60) {
        // The case before took every exponent smaller than the width, so the count of zeros cannot
        // be negative here. "37500" with -5 needs none and gives 0.37500.
        return "0." + repeated('0', static_cast<int>(-exponent - width)) + digits;
      }
      return digits + "E" + std::to_string(exponent);
    }
  }
}

// A normal double written with at most 19 significant digits comes back exactly.
TEST(NumberFromText, NormalDoublesWithNineteenDigitsAreExact) {
  TextMaker make(19);
  int tried = 0;
  int failures = 0;
  while (tried < 30000 && failures < 20) {
    // q odd, times a power of five that keeps it below 2^53, times a power of two.
    const int bitsOfQ = 1 + make.below(40);
    // bitsOfQ runs from 1 to 40, so the shift is 24 to 63 and never the full 64, which would be
    // undefined. The set low bit keeps q odd and therefore not zero.
    std::uint64_t q = (make.bits() >> (64 - bitsOfQ)) | 1U;
    // The bound is tested before multiplying, so q stays below 2^53 and its conversion to double
    // is exact.
    for (int t = make.below(23); t > 0 && q < (1ULL << 53) / 5; --t) q *= 5;
    const double v = std::ldexp(static_cast<double>(q), make.below(240) - 120);
    if (!std::isnormal(v)) continue;
    const auto exact = exactDecimalOf(v);
    if (!exact) continue;
    ++tried;
    const bool negative = make.chance(50);
    const std::string text = (negative ? "-" : "") + written(*exact, make);
    const double expected = negative ? -v : v;
    // Checks the test's own text first: if its exact value does not round to v, the writing or the
    // model is at fault, and the comparison below would prove nothing.
    ASSERT_EQ(model::bitsOf(model::nearestDouble(model::readDecimalText(text).exactValue())),
              model::bitsOf(expected))
        << shown(text);
    const auto result = sameAs(text, number(expected));
    EXPECT_TRUE(result);
    if (!result) ++failures;
  }
  // Values with too many digits are skipped without being counted, so this shows that the full
  // number was really tried and the loop did not end early on mismatches.
  EXPECT_EQ(tried, 30000);
}

// 19 significant digits of q, the last one rounded down.
std::string nineteenDigitsOf(const mpq_class& q) {
  // q must be positive and within the range of a double. The logarithm is only an estimate and can
  // be one off beside a power of ten; the exact comparisons that follow settle it so that
  // 10^exponent <= q < 10^(exponent + 1).
  long exponent = static_cast<long>(std::floor(std::log10(q.get_d())));
  while (q >= model::powerOfTen(exponent + 1)) ++exponent;
  while (q < model::powerOfTen(exponent)) --exponent;
  // Now between 10^18 and 10^19, so the whole part has exactly 19 digits. For 0.375 the exponent
  // is -1, the factor 10^19 and the text starts with 3.75 and ends in E-1.
  const mpq_class scaled = q * model::powerOfTen(18 - exponent);
  const mpz_class d = scaled.get_num() / scaled.get_den();
  const std::string s = d.get_str();
  return s.substr(0, 1) + "." + s.substr(1) + "E" + std::to_string(exponent);
}

// Texts just beside the midpoint between two doubles: there the scaling's
// own rounding may push the result to the wrong neighbour. Such cases must
// exist, and the conversion must reproduce them bit for bit.
TEST(NumberFromText, NearMidpointsTheResultIsNotAlwaysTheNearest) {
  TextMaker make(61);
  int notNearest = 0;
  int shownCases = 0;
  int failures = 0;
  for (int i = 0; i < 20000 && failures < 20; ++i) {
    // A random normal double, not far from the middle of the range.
    const std::uint64_t exponentBits = 1023 - 600 + static_cast<std::uint64_t>(make.below(1200));
    // The biased exponent lies between 423 and 1622, which means powers of two from -600 to 599.
    // The shift by 12 leaves 52 random fraction bits and a clear sign, so low is a positive normal
    // number with a finite neighbour above it.
    const double low = std::bit_cast<double>((exponentBits << 52) | (make.bits() >> 12));
    const double high = std::nextafter(low, DBL_MAX);
    const mpq_class midpoint = (mpq_class(low) + mpq_class(high)) / 2;
    // Cutting after 19 digits puts the text on the midpoint or below it by less than a hundredth
    // of the gap between the two doubles.
    const std::string text = nineteenDigitsOf(midpoint);

    const Outcome got = convert(text);
    const auto agrees = sameAs(text, model::expectedOutcome(text));
    EXPECT_TRUE(agrees);
    if (!agrees) ++failures;
    const double nearest = model::nearestDouble(model::readDecimalText(text).exactValue());
    if (!got.failure && got.value != nearest) {
      ++notNearest;
      if (shownCases++ < 5) {
        std::cout << "  not the nearest: " << shown(text) << " gives " << describe(got)
                  << ", nearest " << describe(number(nearest)) << "\n";
      }
    }
  }
  std::cout << "  " << notNearest << " of 20000 texts near a midpoint are not the nearest double\n";
  // A conversion that gave the nearest double for every text would fail here, so more exact
  // arithmetic is not a harmless change.
  EXPECT_GT(notNearest, 0);
}

// Away from the midpoints the result is the nearest double.
TEST(NumberFromText, NineteenDigitTextsAreMostlyTheNearest) {
  TextMaker make(5);
  int notNearest = 0;
  const int count = 20000;
  for (int i = 0; i < count; ++i) {
    // A 19-digit whole number times 10^-320 to 10^279 lies between 1E-302 and 1E298, clear of both
    // overflow and the subnormal range.
    const std::string text = std::string(1, make.pick("123456789")) + make.digits(18) + "E" +
                             std::to_string(make.below(600) - 320);
    const Outcome got = convert(text);
    EXPECT_TRUE(sameAs(text, model::expectedOutcome(text)));
    const double nearest = model::nearestDouble(model::readDecimalText(text).exactValue());
    if (!got.failure && std::isnormal(nearest) && got.value != nearest) ++notNearest;
  }
  std::cout << "  " << notNearest << " of " << count
            << " random 19-digit texts are not the nearest double\n";
  // Fewer than 200 of the 20000 may differ from the nearest double. The match with the model is
  // still demanded for every text.
  EXPECT_LT(notNearest, count / 100);
}

}  // namespace
}  // namespace rp
