/*
 * Checks the 80-bit number type bit for bit: its layout, classes, comparison, printing, rounding,
 * roots and conversions to float and double. Hand-picked tables come first, each row aimed at one
 * edge such as a tie, an overflow or a denormal. Then seeded random operands run through the same
 * operations, and each result is compared with an exact rational result rounded once, with a
 * 400-bit root, or with the host's own long double where that has 64 digits. The random generator
 * is stateful, so the order of the draws decides which operands a test sees.
 */
#include "services/extended.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "services/extended_literal.h"
#include "services/extended_mpfr.h"
#include "tests/services/extended_model.h"

namespace rp {
namespace {

using model::exactly;
using model::roundedToFormat;

// Bit for bit, the sign of a zero and the form of a denormal included.
::testing::AssertionResult sameBits(Extended actual, Extended expected) {
  // The stored fields are compared because == would not do: it takes 0 and -0 as equal and a NaN
  // as unequal to itself. An expected NaN therefore matches only a NaN with the same bits.
  if (actual.signAndExponent() == expected.signAndExponent() &&
      actual.significand() == expected.significand()) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << actual << " instead of " << expected;
}

// --- The layout --------------------------------------------------------------

TEST(ExtendedLayout, IsThe80BitFormat) {
  // The leading bit of the significand is stored, so a normal value is significand * 2^(exponent -
  // 0x3FFF - 63). For three quarters, 0xC000000000000000 is 1.5 * 2^63 and 0x3FFE gives 2^-1,
  // hence 0.75. With an exponent field of 0 the scale stays that of field 1, so a significand of 1
  // is 2^-16445.
  const struct {
    const char* name;
    Extended value;
    std::uint16_t signAndExponent;
    std::uint64_t significand;
  } cases[] = {
      {"one", 1, 0x3FFF, 0x8000000000000000U},
      {"minus two", -2, 0xC000, 0x8000000000000000U},
      {"three quarters", 0.75, 0x3FFE, 0xC000000000000000U},
      {"zero", 0, 0x0000, 0},
      {"minus zero", -0.0, 0x8000, 0},
      {"largest double", std::numeric_limits<double>::max(), 0x43FE, 0xFFFFFFFFFFFFF800U},
      {"smallest double denormal", std::numeric_limits<double>::denorm_min(), 0x3BCD,
       0x8000000000000000U},
      {"double infinity", -std::numeric_limits<double>::infinity(), 0xFFFF, 0x8000000000000000U},
      {"largest unsigned", ~std::uint64_t{0}, 0x403E, 0xFFFFFFFFFFFFFFFFU},
      {"most negative integer", std::numeric_limits<std::int64_t>::min(), 0xC03E,
       0x8000000000000000U},
      {"literal", 0xC.90FDAA22168C235p-3_x80, 0x3FFF, 0xC90FDAA22168C235U},
      {"whole literal", 16384_x80, 0x400D, 0x8000000000000000U},
      {"literal of 65 digits with a zero last bit", 0x1.999999999999999ap-4_x80, 0x3FFB,
       0xCCCCCCCCCCCCCCCDU},
      {"smallest normal", Extended::smallestNormal(), 0x0001, 0x8000000000000000U},
      {"largest denormal", 0x7FFFFFFFFFFFFFFFp-16445_x80, 0x0000, 0x7FFFFFFFFFFFFFFFU},
      {"smallest denormal", 0x1p-16445_x80, 0x0000, 1},
      {"two to the lowest normal power", Extended::powerOfTwo(-16382), 0x0001, 0x8000000000000000U},
      {"largest", Extended::largest(), 0x7FFE, 0xFFFFFFFFFFFFFFFFU},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.value.signAndExponent(), c.signAndExponent) << c.name;
    EXPECT_EQ(c.value.significand(), c.significand) << c.name;
  }
  // Only the class is asked for here; the bits that a NaN takes over from a double are not pinned
  // down.
  EXPECT_TRUE(Extended(std::nan("")).isNaN());
}

TEST(ExtendedLayout, ClassesAndWholeNumbers) {
  EXPECT_TRUE(Extended::infinity().isInfinite());
  EXPECT_FALSE(Extended::infinity().isFinite());
  EXPECT_TRUE(Extended::quietNaN().isNaN());
  EXPECT_FALSE(Extended::quietNaN().isInfinite());
  // A literal carries no sign of its own: the minus is the type's negation applied to 0_x80, which
  // must flip the sign bit even of a zero.
  EXPECT_TRUE((-0_x80).isZero());
  EXPECT_TRUE((-0_x80).signBit());

  // The edges lie where the last significand bit is worth one. At 2^62 that bit is worth 0.5, so
  // 2^62 + 1 still fits and is odd. At 2^70 it is worth 2^7, so every number of that size is whole
  // and even, as is the largest. Infinity and NaN count as neither whole nor odd.
  const struct {
    Extended value;
    bool whole;
    bool odd;
  } cases[] = {
      {0, true, false},
      {3, true, true},
      {-3, true, true},
      {2, true, false},
      {0.5, false, false},
      {2.5, false, false},
      {0x1p62_x80 + 1, true, true},
      {0x1p63_x80 + 0x1p1_x80, true, false},
      {0xFFFFFFFFFFFFFFFFp0_x80, true, true},
      {0x1p70_x80, true, false},
      {0x1p-16445_x80, false, false},
      {Extended::largest(), true, false},
      {Extended::infinity(), false, false},
      {Extended::quietNaN(), false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.value.isWhole(), c.whole) << c.value;
    EXPECT_EQ(c.value.isOddWhole(), c.odd) << c.value;
  }
}

TEST(ExtendedLayout, ComparesAsIeeeSays) {
  EXPECT_TRUE(0_x80 == -0_x80);
  EXPECT_FALSE(Extended::quietNaN() == Extended::quietNaN());
  EXPECT_FALSE(Extended::quietNaN() < 1);
  // With a NaN both < and >= are false, so >= cannot be had by negating <.
  EXPECT_FALSE(Extended::quietNaN() >= 1);
  // An ascending row across signs, denormals, normals and the infinities.
  const Extended ascending[] = {
      -Extended::infinity(),
      -Extended::largest(),
      -2,
      -1,
      -Extended::smallestNormal(),
      -0x1p-16445_x80,
      0,
      0x1p-16445_x80,
      0x3p-16445_x80,
      Extended::smallestNormal(),
      0xFFFFFFFFFFFFFFFFp-64_x80,
      1,
      0x8000000000000001p-63_x80,
      2,
      Extended::largest(),
      Extended::infinity(),
  };
  // Each neighbouring pair is tried in both directions and for equality, so an operator that is
  // wrong in one direction only also shows. The bound i + 1 keeps the second index inside the
  // array.
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    EXPECT_LT(ascending[i], ascending[i + 1]) << i;
    EXPECT_GT(ascending[i + 1], ascending[i]) << i;
    EXPECT_FALSE(ascending[i] == ascending[i + 1]) << i;
  }
}

TEST(ExtendedLayout, PrintsItsBits) {
  std::ostringstream text;
  // The text gives the significand as a whole number with the exponent of its last bit, then a
  // rough decimal. 1.5 is 0xC000000000000000 * 2^-63, so a failure message shows the exact bits.
  text << Extended(-1.5) << ' ' << Extended::quietNaN() << ' ' << -Extended::infinity();
  EXPECT_EQ(text.str(), "-0xC000000000000000p-63 (~-1.5) nan -inf");
}

// --- Roundings of the basic operations ------------------------------------------

// The operations by name, so that each case reads as the operation it checks.
Extended add(Extended a, Extended b) { return a + b; }
Extended subtract(Extended a, Extended b) { return a - b; }
Extended multiply(Extended a, Extended b) { return a * b; }
// The parameters turn plain literals into the format before the operation runs: divide(1, 3) is a
// rounded third, where 1 / 3 in int would be 0.
Extended divide(Extended a, Extended b) { return a / b; }

struct OperationCase {
  const char* name;
  // Some cases capture locals of the test by reference, so the call has to happen while those are
  // alive, as it does in the loop below the table.
  std::function<Extended()> operation;
  Extended expected;
};

TEST(ExtendedOperations, RoundOnceToNearestEven) {
  const Extended one = 1;
  // With 64 significant bits the next number after 1 is 1 + 2^-63. Adding 2^-64 to 1 is thus an
  // exact tie, which goes to 1, whose last bit is 0. Adding it to 1 + 2^-63 is a tie too, and goes
  // up to 1 + 2^-62.
  const Extended ulpOfOne = 0x1p-63_x80;
  const Extended halfUlp = 0x1p-64_x80;
  const OperationCase cases[] = {
      {"tie below one ulp goes to even", [&] { return add(one, halfUlp); }, 1},
      {"tie to the even neighbour above", [&] { return add(one + ulpOfOne, halfUlp); },
       one + 0x1p-62_x80},
      {"just above the tie rounds up", [&] { return add(one, halfUlp + 0x1p-100_x80); },
       one + ulpOfOne},
      {"one third", [] { return divide(1, 3); }, 0xAAAAAAAAAAAAAAABp-65_x80},
      {"root of two", [] { return squareRoot(2); }, 0xB504F333F9DE6484p-63_x80},
      {"root of minus zero", [] { return squareRoot(-0.0); }, -0_x80},
      {"root of minus one", [] { return squareRoot(-1); }, Extended::quietNaN()},
      {"difference of equals is plus zero", [] { return subtract(5, 5); }, 0},
      {"minus zero plus minus zero", [] { return add(-0_x80, -0_x80); }, -0_x80},
      {"minus zero less plus zero", [] { return subtract(-0_x80, 0); }, -0_x80},
      {"sum overflows to infinity", [] { return add(Extended::largest(), Extended::largest()); },
       Extended::infinity()},
      {"half an ulp above the largest overflows",
       [] { return add(Extended::largest(), 0x1p16319_x80); }, Extended::infinity()},
      {"less than half an ulp stays", [] { return add(Extended::largest(), 0x1p16318_x80); },
       Extended::largest()},
      {"product overflows with its sign", [] { return multiply(Extended::largest(), -2); },
       -Extended::infinity()},
      {"product underflows to a denormal",
       [] { return multiply(Extended::smallestNormal(), 0.25); }, 0x1p-16384_x80},
      {"denormal tie rounds to even", [] { return multiply(0x3p-16445_x80, 0.5); }, 0x2p-16445_x80},
      {"denormal tie rounds to even downward", [] { return multiply(0x5p-16445_x80, 0.5); },
       0x2p-16445_x80},
      {"half the smallest denormal is zero", [] { return multiply(0x1p-16445_x80, 0.5); }, 0},
      {"minus half of it is minus zero", [] { return multiply(0x1p-16445_x80, -0.5); }, -0_x80},
      {"more than half of it is the smallest", [] { return multiply(0x1p-16445_x80, 0.75); },
       0x1p-16445_x80},
      // Just below 1.5 units of the smallest denormal; rounded to 64 bits
      // first it would be exactly 1.5, and then the tie would give 2.
      {"a denormal rounds once, not twice",
       [] { return multiply(0xC000000000000002p-8063_x80, 0xFFFFFFFFFFFFFFFDp-8509_x80); },
       0x1p-16445_x80},
      {"a quotient rounds once into the denormals", [] { return divide(0x1p-16400_x80, 3); },
       0xAAAAAAAAAABp-16445_x80},
      {"denormal sum carries into the normals",
       [] { return add(0x7FFFFFFFFFFFFFFFp-16445_x80, 0x1p-16445_x80); },
       Extended::smallestNormal()},
      {"denormal operands", [] { return multiply(0x1p-16440_x80, 0x1p16000_x80); }, 0x1p-440_x80},
      {"zero over zero", [] { return divide(0, 0); }, Extended::quietNaN()},
      {"one over minus zero", [] { return divide(1, -0_x80); }, -Extended::infinity()},
      {"infinity minus infinity",
       [] { return subtract(Extended::infinity(), Extended::infinity()); }, Extended::quietNaN()},
  };
  for (const OperationCase& c : cases) {
    EXPECT_TRUE(sameBits(c.operation(), c.expected)) << c.name;
  }
}

TEST(ExtendedOperations, StoresRoundOnce) {
  // Each column is the 64-bit value rounded directly to that type. 0x1.000001000000001p0 shows why
  // the float must not pass through double: the double drops the last bit and leaves 0x1.000001, a
  // tie that would then go to 1.0F, while the direct rounding sees a value above the tie and gives
  // 0x1.000002p0F.
  const struct {
    Extended value;
    float single;
    double dbl;
  } cases[] = {
      {0x1.000001p0_x80, 1.0F, 0x1.000001p0},
      {0x1.000001000000001p0_x80, 0x1.000002p0F, 0x1.000001p0},
      {0x1.00000000000008p0_x80, 1.0F, 1.0},                    // double tie to even
      {0x1.00000000000018p0_x80, 1.0F, 0x1.0000000000002p0},    // and upward
      {0x1.0000000000000802p0_x80, 1.0F, 0x1.0000000000001p0},  // just above the tie
      {0x1p-149_x80, 0x1p-149F, 0x1p-149},                      // smallest single
      {0x1p-150_x80, 0.0F, 0x1p-150},                           // tie to zero
      {0x1.8p-150_x80, 0x1p-149F, 0x1.8p-150},
      {0x3p-150_x80, 0x2p-149F, 0x3p-150},  // denormal tie to even
      {0x1p-1075_x80, 0.0F, 0.0},
      {0x1.0000000000001p-1075_x80, 0.0F, 0x1p-1074},
      {0x1FFFFFFp103_x80, std::numeric_limits<float>::infinity(), 0x1FFFFFFp103},
      {0xFFFFFF7FFFFFFFFFp64_x80, std::numeric_limits<float>::max(), 0xFFFFFF8p100},
      {0x1p1024_x80, std::numeric_limits<float>::infinity(),
       std::numeric_limits<double>::infinity()},
      {-0_x80, -0.0F, -0.0},
  };
  for (const auto& c : cases) {
    // The bits are compared because -0.0F == 0.0F would let a lost sign pass.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(c.value.toFloat()),
              std::bit_cast<std::uint32_t>(c.single))
        << c.value;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(c.value.toDouble()), std::bit_cast<std::uint64_t>(c.dbl))
        << c.value;
  }
  EXPECT_TRUE(std::isnan(Extended::quietNaN().toFloat()));
}

// The format's range is set for each operation alone: whatever the caller's
// MPFR range was, it is the same afterwards. The caller's range here is the
// test's own, neither MPFR's default nor the format's, so that a range left
// behind by any operation shows, whatever ran before.
TEST(ExtendedOperations, LeaveMpfrsRangeAsTheyFoundIt) {
  struct RangeOfTheTest {
    // The member initialisers run before the constructor's body, so these hold the caller's range
    // before it is replaced.
    const mpfr_exp_t emin = mpfr_get_emin();
    const mpfr_exp_t emax = mpfr_get_emax();
    RangeOfTheTest() {
      mpfr_set_emin(-100000);
      mpfr_set_emax(100000);
    }
    // The range is state shared with whatever runs later in the thread, so it is put back on every
    // way out of the test.
    ~RangeOfTheTest() {
      mpfr_set_emin(emin);
      mpfr_set_emax(emax);
    }
  } range;
  (void)(Extended::smallestNormal() * 0.25);  // a denormal
  (void)kernel::cos(3);                       // a normal number
  (void)(Extended::largest() * 2);            // an overflow
  EXPECT_EQ(mpfr_get_emin(), -100000);
  EXPECT_EQ(mpfr_get_emax(), 100000);
}

// --- Every operation against exact rational arithmetic ---------------------------

// Operands of every kind: ordinary numbers, the whole range, denormals, the
// edges of the range, and pairs close enough to cancel.
class Operands {
 public:
  // The standard fixes the output of this generator for a given seed, so a failing pair comes up
  // again on every run and platform.
  explicit Operands(unsigned seed) : random_(seed) {}

  // Half of the draws, kinds 4 to 7, are ordinary numbers between 2^-40 and 2^40; the other kinds
  // share the rest equally. The biased exponent stays at or below 0x7FFE, so neither infinity nor
  // NaN is ever drawn, which exactly() relies on.
  Extended any() {
    const std::uint64_t kind = random_() % 8;
    const bool negative = (random_() & 1U) != 0;
    Extended x;
    if (kind == 0) {
      // The random shift varies the length of the significand; without it nearly all draws would
      // fill the high bits. After a shift by 63 only 0 or 1 is left.
      x = Extended::fromBits(0, random_() >> (random_() % 64));  // denormal or zero
    } else {
      int biased = 0;
      switch (kind) {
        case 1:
          biased = static_cast<int>(random_() % 0x7FFE) + 1;
          break;
        case 2:
          biased = static_cast<int>(random_() % 80) + 1;  // near the denormals
          break;
        case 3:
          biased = 0x7FFE - static_cast<int>(random_() % 80);  // near the top
          break;
        default:
          biased = Extended::kExponentBias - 40 + static_cast<int>(random_() % 80);
          break;
      }
      // A normal number must have its leading bit set, which a random significand has only half
      // the time.
      x = Extended::fromBits(static_cast<std::uint16_t>(biased), random_() | Extended::kLeadingBit);
    }
    return negative ? x.negated() : x;
  }
  // A second operand near the first in size, so sums cancel and quotients
  // land near one.
  Extended near(Extended a) {
    // Half of the calls give an unrelated operand instead, and so does any first operand with an
    // exponent field below 3, zeros and denormals included.
    if (a.biasedExponent() < 3 || (random_() & 1U) != 0) return any();
    const int shift = static_cast<int>(random_() % 5);
    // The clamp comes before the narrowing: field 3 less a shift of 4 is -1, which would wrap to
    // 0xFFFF in 16 bits. It becomes 1, the lowest normal exponent.
    const auto biased = static_cast<std::uint16_t>(std::max(a.biasedExponent() - shift, 1));
    const std::uint64_t low = random_() % 16;
    // Three times in four only the low four bits differ from the first operand's. With equal
    // exponents the two are then at most 15 units of the last place apart, and a sum or difference
    // cancels almost entirely, or to exactly zero when low is 0.
    const std::uint64_t significand = (random_() & 3U) != 0 ? a.significand() ^ low : random_();
    const Extended b = Extended::fromBits(biased, significand | Extended::kLeadingBit);
    // The sign is drawn without regard to the first operand's, so the cancelling falls sometimes
    // on a + b and sometimes on a - b.
    return (random_() & 1U) != 0 ? b.negated() : b;
  }

 private:
  std::mt19937_64 random_;
};

// The exact result rounded to the format, with IEEE's sign of a zero.
Extended exactSum(Extended a, Extended b) {
  // Finite operands are multiples of 2^-16445, so a sum rounds to zero only if it is exactly zero.
  // That zero is negative only when both operands are: -0 + -0 is -0, but 5 + -5 is +0.
  const mpq_class sum = exactly(a) + exactly(b);
  return roundedToFormat(sum, a.signBit() && b.signBit());
}
Extended exactProduct(Extended a, Extended b) {
  // The sign also matters for products that are not zero but round to it: 2^-16445 * -0.5 must
  // give -0.
  return roundedToFormat(exactly(a) * exactly(b), a.signBit() != b.signBit());
}
Extended exactQuotient(Extended a, Extended b) {
  // The divisor must not be zero, since GMP's rational division fails on it; the caller tests for
  // that first.
  return roundedToFormat(exactly(a) / exactly(b), a.signBit() != b.signBit());
}

TEST(ExtendedOperations, AgreeWithExactArithmetic) {
  Operands operands(12);
  int checked = 0;
  for (int i = 0; i < 20000; ++i) {
    const Extended a = operands.any();
    const Extended b = operands.near(a);
    ASSERT_TRUE(sameBits(a + b, exactSum(a, b))) << a << " + " << b;
    // A difference is the sum with b negated, which also settles the zeros: -0 - 0 becomes -0 + -0
    // and stays -0, while 0 - 0 becomes 0 + -0 and gives +0.
    ASSERT_TRUE(sameBits(a - b, exactSum(a, b.negated()))) << a << " - " << b;
    ASSERT_TRUE(sameBits(a * b, exactProduct(a, b))) << a << " * " << b;
    if (!b.isZero()) {
      ASSERT_TRUE(sameBits(a / b, exactQuotient(a, b))) << a << " / " << b;
    }
    // To a double: nearest, with the double's own denormals.
    if (!a.isZero()) {
      // Zeros are left out because a rational has no signed zero, so the model could not tell
      // which one to expect.
      ASSERT_EQ(std::bit_cast<std::uint64_t>(a.toDouble()),
                std::bit_cast<std::uint64_t>(model::nearestDouble(exactly(a))))
          << a;
    }
    ++checked;
  }
  EXPECT_EQ(checked, 20000);
}

TEST(ExtendedOperations, RootAgreesWithAWideRoot) {
  Operands operands(13);
  mpfr_t wide;
  mpfr_init2(wide, 400);
  mpq_class root;
  for (int i = 0; i < 5000; ++i) {
    // The sign is dropped because the root of a negative number is a NaN, which has no rational
    // value to compare with.
    const Extended a = operands.any().absolute();
    assignExtended(wide, a);
    // Rounding twice, to 400 bits and then to 64, does no harm here. A root exactly on a tie would
    // need 65 significant bits, and its square at least 129, more than the operand has. Nor is a
    // root ever a denormal: even that of 2^-16445 is near 2^-8222.
    mpfr_sqrt(wide, wide, MPFR_RNDN);
    // 400 bits decide every rounding of a root of a 64-bit number.
    mpfr_get_q(root.get_mpq_t(), wide);
    ASSERT_TRUE(sameBits(squareRoot(a), roundedToFormat(root))) << a;
  }
  mpfr_clear(wide);
}

// Where the host has the 80-bit format itself (x86-64), its processor is a
// second, independent implementation: the bits must be the same.
TEST(ExtendedOperations, AgreeWithTheProcessorsOwnFormat) {
  // Outside a template the branch not taken still has to compile, so the code below must stay
  // valid for other kinds of long double.
  if constexpr (std::numeric_limits<long double>::digits != 64) {
    GTEST_SKIP() << "this machine has no 80-bit long double";
  } else {
    auto native = [](Extended x) {
      long double value = 0;
      const std::uint64_t significand = x.significand();
      const std::uint16_t signAndExponent = x.signAndExponent();
      std::memcpy(&value, &significand, sizeof significand);
      // In memory the eight bytes of the significand come first and the two of sign and exponent
      // follow, so the bits go over without any conversion that could round.
      std::memcpy(reinterpret_cast<char*>(&value) + sizeof significand, &signAndExponent,
                  sizeof signAndExponent);
      return value;
    };
    // The ten bytes of the format; the rest of a long double is padding.
    auto same = [&](Extended ours, long double theirs) {
      // IEEE leaves the sign and payload of a NaN open, so the two sides need only agree that the
      // result is one.
      if (ours.isNaN()) return std::isnan(theirs);
      const long double mine = native(ours);
      return std::memcmp(&mine, &theirs, 10) == 0;
    };
    Operands operands(14);
    for (int i = 0; i < 100000; ++i) {
      const Extended a = operands.any();
      const Extended b = operands.near(a);
      const long double x = native(a);
      const long double y = native(b);
      // The processor rounds as its floating-point environment says, so these comparisons count on
      // the default, to nearest with ties to even at full precision.
      ASSERT_TRUE(same(a + b, x + y)) << a << " + " << b;
      ASSERT_TRUE(same(a - b, x - y)) << a << " - " << b;
      ASSERT_TRUE(same(a * b, x * y)) << a << " * " << b;
      if (!b.isZero()) {
        ASSERT_TRUE(same(a / b, x / y)) << a << " / " << b;
      }
      // The long double overloads of sqrt and fabs are chosen here, so the processor's root is
      // rounded once, to 64 bits.
      ASSERT_TRUE(same(squareRoot(a.absolute()), std::sqrt(std::fabs(x)))) << a;
      // The cast rounds the 64-bit value straight to float, the same single rounding that
      // toFloat() must make.
      ASSERT_EQ(std::bit_cast<std::uint32_t>(a.toFloat()),
                std::bit_cast<std::uint32_t>(static_cast<float>(x)))
          << a;
      ASSERT_EQ(std::bit_cast<std::uint64_t>(a.toDouble()),
                std::bit_cast<std::uint64_t>(static_cast<double>(x)))
          << a;
    }
  }
}

}  // namespace
}  // namespace rp
