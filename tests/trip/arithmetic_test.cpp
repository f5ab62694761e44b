/*
 * Checks the arithmetic on 80-bit extended numbers in two ways. A table of edge cases fixes which
 * operations fail, with which error number, and which give a value; further tests check the
 * reported location and one derived constant. The accuracy tests draw arguments from seeded
 * generators, compute each reference value with MPFR, and let Accuracy collect the worst error and
 * the number of correctly rounded results. ThrowingEnding turns a failure into an exception, so a
 * test can catch it and go on.
 */
#include "trip/arithmetic.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "services/extended_literal.h"
#include "services/extended_mpfr.h"
#include "tests/fakes/case_name.h"
#include "tests/fakes/fakes.h"

namespace rp {
namespace {

using ::rp::testing::failureOf;
using ::rp::testing::FailureRaised;
using ::rp::testing::kTestSite;
using ::rp::testing::raised;
using ::rp::testing::ThrowingEnding;

constexpr Extended kInfinity = Extended::infinity();
constexpr Extended kNaN = Extended::quietNaN();

// --- Failure rules -------------------------------------------------------

struct RuleCase {
  const char* name;
  // Takes the Arithmetic as a parameter, so the table can be constant while each test runs the
  // operation on its own fixture's object.
  std::function<Extended(Arithmetic&)> operation;
  std::optional<ErrorNumber> failure;  // none: the operation gives `value`
  // Not looked at when a failure is expected, so those rows leave it out.
  Extended value{};
};
// GoogleTest finds this by argument-dependent lookup and prints the name of a failing case;
// otherwise it would dump the bytes of the struct.
void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class FailureRule : public ::testing::TestWithParam<RuleCase> {
 protected:
  // Has to stay ahead of arithmetic_, which is built from it.
  ThrowingEnding ending_;
  Arithmetic arithmetic_{ending_};
};

TEST_P(FailureRule, FailsAtTheOperationThatMeetsIt) {
  const RuleCase& c = GetParam();
  if (c.failure) {
    Extended result;
    // If the operation returns instead of failing, the message shows what it returned.
    EXPECT_EQ(raised([&] { result = c.operation(arithmetic_); }), c.failure) << "result " << result;
  } else {
    const Extended result = c.operation(arithmetic_);
    // Bit for bit: the sign of a zero matters too.
    EXPECT_EQ(result.signBit(), c.value.signBit());
    // Equality alone takes -0 and +0 as the same, hence the sign check before it: the root of -0
    // must stay -0, while -0 cubed through power must give +0.
    EXPECT_EQ(result, c.value) << result;
  }
}

constexpr Extended kMax = Extended::largest();
constexpr Extended kTiny = Extended::smallestNormal();

// Some rows differ less than they seem to. Zero over zero is an overflow, but a nonzero number
// over zero is a division by zero. The smallest normal, 2^-16382, divided by 4 gives the denormal
// 2^-16384, yet power gives zero for the same 2^-16384. The square of 2^9966 is 2^19932, beyond
// the format's limit just below 2^16384. For store, 0x1FFFFFFp103 is 2^128 - 2^103, halfway
// between FLT_MAX and 2^128; the tie goes to the even side, so it overflows, and the next lower
// extended number gives FLT_MAX.
const RuleCase kRuleCases[] = {
    {"SumTooLarge", [](Arithmetic& a) { return a.add(kMax, kMax, kTestSite); },
     ErrorNumber::kOverflow},
    {"DifferenceTooLarge", [](Arithmetic& a) { return a.subtract(-kMax, kMax, kTestSite); },
     ErrorNumber::kOverflow},
    {"ProductTooLarge",
     [](Arithmetic& a) { return a.multiply(0x1p9966_x80, 0x1p9966_x80, kTestSite); },
     ErrorNumber::kOverflow},
    {"QuotientTooLarge", [](Arithmetic& a) { return a.divide(kMax, 0.5, kTestSite); },
     ErrorNumber::kOverflow},
    {"InfinityMinusInfinity",
     [](Arithmetic& a) { return a.subtract(kInfinity, kInfinity, kTestSite); },
     ErrorNumber::kOverflow},
    {"ProductUnderflowsToZero", [](Arithmetic& a) { return a.multiply(kTiny, kTiny, kTestSite); },
     std::nullopt, 0.0},
    {"QuotientUnderflowsToDenormal", [](Arithmetic& a) { return a.divide(kTiny, 4.0, kTestSite); },
     std::nullopt, 0x1p-16384_x80},
    {"InexactIsNoFailure", [](Arithmetic& a) { return a.divide(1.0, 3.0, kTestSite); },
     std::nullopt, 0xAAAAAAAAAAAAAAABp-65_x80},
    {"NonZeroOverZero", [](Arithmetic& a) { return a.divide(1.0, 0.0, kTestSite); },
     ErrorNumber::kDivisionByZero},
    {"NegativeOverMinusZero", [](Arithmetic& a) { return a.divide(-3.0, -0.0, kTestSite); },
     ErrorNumber::kDivisionByZero},
    {"DenormalOverZero", [](Arithmetic& a) { return a.divide(0x1p-16392_x80, 0.0, kTestSite); },
     ErrorNumber::kDivisionByZero},
    {"ZeroOverZero", [](Arithmetic& a) { return a.divide(0.0, 0.0, kTestSite); },
     ErrorNumber::kOverflow},
    {"MinusZeroOverZero", [](Arithmetic& a) { return a.divide(-0.0, 0.0, kTestSite); },
     ErrorNumber::kOverflow},
    {"ZeroOverNonZero", [](Arithmetic& a) { return a.divide(0.0, 5.0, kTestSite); }, std::nullopt,
     0.0},
    {"RootOfNegative", [](Arithmetic& a) { return a.squareRoot(-1.0, kTestSite); },
     ErrorNumber::kOverflow},
    {"RootOfMinusZero", [](Arithmetic& a) { return a.squareRoot(-0.0, kTestSite); }, std::nullopt,
     -0.0},
    {"RootIsCorrectlyRounded", [](Arithmetic& a) { return a.squareRoot(2.0, kTestSite); },
     std::nullopt, 0xB.504F333F9DE6484p-3_x80},
    {"CosineAtTheLimit", [](Arithmetic& a) { return a.cosine(0x1p31_x80, kTestSite); },
     ErrorNumber::kIllegalFunctionCall},
    {"CosineBelowMinusTheLimit", [](Arithmetic& a) { return a.cosine(-0x1p31_x80, kTestSite); },
     ErrorNumber::kIllegalFunctionCall},
    {"CosineOfInfinity", [](Arithmetic& a) { return a.cosine(-kInfinity, kTestSite); },
     ErrorNumber::kIllegalFunctionCall},
    {"CosineOfNaN", [](Arithmetic& a) { return a.cosine(kNaN, kTestSite); },
     ErrorNumber::kIllegalFunctionCall},
    {"CosineOfZero", [](Arithmetic& a) { return a.cosine(0.0, kTestSite); }, std::nullopt, 1.0},
    {"ArctangentOfInfinity", [](Arithmetic& a) { return a.arctangent(kInfinity, kTestSite); },
     ErrorNumber::kIllegalFunctionCall},
    {"ArctangentOfNaN", [](Arithmetic& a) { return a.arctangent(kNaN, kTestSite); },
     ErrorNumber::kIllegalFunctionCall},
    {"ArctangentOfOneIsHalfOfHalfPi", [](Arithmetic& a) { return a.arctangent(1.0, kTestSite); },
     std::nullopt, 0xC.90FDAA22168C235p-4_x80},
    {"ArctangentOfMinusOne", [](Arithmetic& a) { return a.arctangent(-1.0, kTestSite); },
     std::nullopt, -0xC.90FDAA22168C235p-4_x80},
    {"ArctangentOfHugeIsHalfPi", [](Arithmetic& a) { return a.arctangent(kMax, kTestSite); },
     std::nullopt, kHalfPi},
    {"ArctangentOfMinusZero", [](Arithmetic& a) { return a.arctangent(-0.0, kTestSite); },
     std::nullopt, -0.0},
    {"PowerOfZero", [](Arithmetic& a) { return a.power(0.0, 2.0, kTestSite); }, std::nullopt, 0.0},
    {"PowerOfMinusZeroIsPlusZero", [](Arithmetic& a) { return a.power(-0.0, 3.0, kTestSite); },
     std::nullopt, 0.0},
    {"ZeroToTheZero", [](Arithmetic& a) { return a.power(0.0, 0.0, kTestSite); }, std::nullopt,
     1.0},
    {"ZeroToANegativePower", [](Arithmetic& a) { return a.power(0.0, -1.0, kTestSite); },
     ErrorNumber::kIllegalFunctionCall},
    {"MinusZeroToANegativePower", [](Arithmetic& a) { return a.power(-0.0, -2.0, kTestSite); },
     ErrorNumber::kIllegalFunctionCall},
    {"NegativeToAFraction", [](Arithmetic& a) { return a.power(-2.0, 0.5, kTestSite); },
     ErrorNumber::kIllegalFunctionCall},
    {"NegativeSquared", [](Arithmetic& a) { return a.power(-2.0, 2.0, kTestSite); }, std::nullopt,
     4.0},
    {"NegativeCubed", [](Arithmetic& a) { return a.power(-2.0, 3.0, kTestSite); }, std::nullopt,
     -8.0},
    {"NegativeToMinusOne", [](Arithmetic& a) { return a.power(-4.0, -1.0, kTestSite); },
     std::nullopt, -0.25},
    {"NegativeToAHugeEvenPower", [](Arithmetic& a) { return a.power(-1.0, 0x1p70_x80, kTestSite); },
     std::nullopt, 1.0},
    {"AnyToTheZero", [](Arithmetic& a) { return a.power(-7.5, 0.0, kTestSite); }, std::nullopt,
     1.0},
    {"TwoToTheLastFinitePower", [](Arithmetic& a) { return a.power(2.0, 16383.0, kTestSite); },
     std::nullopt, 0x1p16383_x80},
    {"TwoTo16384", [](Arithmetic& a) { return a.power(2.0, 16384.0, kTestSite); },
     ErrorNumber::kOverflow},
    {"TwoToMinus16384IsZero", [](Arithmetic& a) { return a.power(2.0, -16384.0, kTestSite); },
     std::nullopt, 0.0},
    {"TwoToMinus16383IsDenormal", [](Arithmetic& a) { return a.power(2.0, -16383.0, kTestSite); },
     std::nullopt, 0x1p-16383_x80},
    {"SquareTooLarge", [](Arithmetic& a) { return a.power(0x1p9966_x80, 2.0, kTestSite); },
     ErrorNumber::kOverflow},
    {"SquareTooSmallIsZero", [](Arithmetic& a) { return a.power(0x1p-9966_x80, 2.0, kTestSite); },
     std::nullopt, 0.0},
    {"NegativeCubeTooLarge", [](Arithmetic& a) { return a.power(-0x1p6644_x80, 3.0, kTestSite); },
     ErrorNumber::kOverflow},
    {"PowerOfInfinity", [](Arithmetic& a) { return a.power(kInfinity, 2.0, kTestSite); },
     ErrorNumber::kOverflow},
    {"StoreTooLarge", [](Arithmetic& a) { return a.store(3.5e38, kTestSite); },
     ErrorNumber::kOverflow},
    {"StoreNegativeTooLarge", [](Arithmetic& a) { return a.store(-1e39, kTestSite); },
     ErrorNumber::kOverflow},
    {"StoreHalfwayAboveLargestRoundsToInfinity",
     [](Arithmetic& a) { return a.store(0x1FFFFFFp103_x80, kTestSite); }, ErrorNumber::kOverflow},
    {"StoreJustBelowHalfwayRoundsToLargest",
     [](Arithmetic& a) { return a.store(0xFFFFFF7FFFFFFFFFp64_x80, kTestSite); }, std::nullopt,
     FLT_MAX},
    {"StoreUnderflowsToZero", [](Arithmetic& a) { return a.store(1e-50, kTestSite); }, std::nullopt,
     0.0},
    {"StoreToDenormal", [](Arithmetic& a) { return a.store(0x1p-140_x80, kTestSite); },
     std::nullopt, 0x1p-140_x80},
    {"StoreRoundsTiesToEven", [](Arithmetic& a) { return a.store(0x1.000001p0_x80, kTestSite); },
     std::nullopt, 1.0},
    {"StoreRoundsOnce",  // rounding through a double first would give 1
     [](Arithmetic& a) { return a.store(0x1.000001000000001p0_x80, kTestSite); }, std::nullopt,
     0x1.000002p0},
    {"StoreOfNaN", [](Arithmetic& a) { return a.store(kNaN, kTestSite); }, ErrorNumber::kOverflow},
};

// The generator supplies the suffix of each test's name. GoogleTest needs these to be unique and
// made of letters, digits and underscores, so a new row needs a name that fits.
INSTANTIATE_TEST_SUITE_P(Arithmetic, FailureRule, ::testing::ValuesIn(kRuleCases),
                         rp::testing::caseName);

// A failure is reported at the caller's location, also when it is met
// inside a composite operation.
TEST(FailureLocation, IsTheCallersSite) {
  ThrowingEnding ending;
  Arithmetic arithmetic(ending);
  // The two sites differ only in their second half, so a report that carried the other operation's
  // site would be noticed.
  constexpr FailureLocation kDivideSite{0x1234, 0x0001};
  constexpr FailureLocation kPowerSite{0x1234, 0x0002};
  std::optional<FailureRaised> failure =
      failureOf([&] { arithmetic.divide(1.0, 0.0, kDivideSite); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->where, kDivideSite);
  // 2^20000 is beyond the largest finite number, so the failure arises inside power and must still
  // carry the site given to power.
  failure = failureOf([&] { arithmetic.power(2.0, 20000.0, kPowerSite); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->where, kPowerSite);
}

TEST(DegreesToRadians, IsArctangentOfOneOver45StoredAsASingle) {
  ThrowingEnding ending;
  Arithmetic arithmetic(ending);
  // The arctangent of one is pi/4, and a 45th of it is about 0.0174533. Comparing the bits of the
  // single leaves no room for an error in the last place.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(degreesToRadians(arithmetic)), 0x3C8EFA35U);
}

// --- Accuracy against a 128-bit reference ---------------------------------

// MPFR numbers with 128 bits, freed on leaving the scope.
class Big {
 public:
  // The value is NaN until something is assigned to it.
  Big() { mpfr_init2(value_, 128); }
  // The 64-bit significand fits into 128 bits, so the argument itself enters the reference
  // calculation without rounding.
  explicit Big(Extended x) : Big() { assignExtended(value_, x); }
  ~Big() { mpfr_clear(value_); }
  // A copy would share the limbs behind value_, and both destructors would free them.
  Big(const Big&) = delete;
  Big& operator=(const Big&) = delete;
  mpfr_ptr get() { return value_; }

 private:
  mpfr_t value_;
};

// Error of `actual` against the exact value in units of the last place of a
// 64-bit significand at the exact value (denormals: the smallest unit).
double ulpError(Extended actual, mpfr_ptr exact) {
  // Handled first because a zero has no exponent to take the unit from. Only a zero result is
  // right then; anything else counts as an infinite error.
  if (mpfr_zero_p(exact)) {
    return actual == 0.0 ? 0.0 : std::numeric_limits<double>::infinity();
  }
  Big difference;
  Big a(actual);
  mpfr_sub(difference.get(), a.get(), exact, MPFR_RNDN);
  mpfr_abs(difference.get(), difference.get(), MPFR_RNDN);
  // MPFR keeps significands in [1/2, 1), so a number with exponent e has a last place of 2^(e-64):
  // for 1.0, e is 1 and the unit 2^-63. The floor of -16445 is the unit of the denormals, which
  // does not shrink further.
  const long exponent = std::max(mpfr_get_exp(exact) - 64, -16445L);
  // Scaling by the negated exponent divides the difference by the unit, which leaves the error in
  // ulps.
  mpfr_mul_2si(difference.get(), difference.get(), -exponent, MPFR_RNDN);
  return mpfr_get_d(difference.get(), MPFR_RNDN);
}

// The exact value rounded to the 64-bit significand.
Extended rounded(mpfr_ptr exact) { return roundedToExtended(exact); }

// Running totals for one function over many arguments. The two measures answer different
// questions: worstUlps bounds the error, while correctlyRounded equal to count means that each
// result was the extended number nearest the reference.
struct Accuracy {
  double worstUlps = 0.0;
  Extended worstArgument = 0.0;
  int count = 0;
  int correctlyRounded = 0;

  void add(Extended argument, Extended actual, mpfr_ptr exact) {
    const double error = ulpError(actual, exact);
    ++count;
    if (actual == rounded(exact)) {
      ++correctlyRounded;
    }
    // The strict comparison keeps the first of several equally bad arguments.
    if (error > worstUlps) {
      worstUlps = error;
      worstArgument = argument;
    }
  }
  void report(const char* function) const {
    // printf has no conversion for Extended, so the argument goes through its stream operator
    // first.
    std::ostringstream worst;
    worst << worstArgument;
    std::printf("%-28s %5d arguments, worst %.3f ulp at %s, %d correctly rounded\n", function,
                count, worstUlps, worst.str().c_str(), correctlyRounded);
    ::testing::Test::RecordProperty(std::string(function) + "_worst_ulps",
                                    std::to_string(worstUlps));
  }
};

// Fixed seeds: every run, on every machine, checks the same arguments. No
// host function makes them; each draw fills the whole 64-bit significand.
class Arguments {
 public:
  explicit Arguments(unsigned seed) : random_(seed) {}
  Extended uniform(double low, double high) {
    // A double carries 53 significant bits; filled() draws the remaining 11 of the 64.
    const double d = low + (high - low) * std::uniform_real_distribution<double>(0.0, 1.0)(random_);
    return filled(d);
  }
  // Magnitudes spread evenly over the binades from low to high, either sign.
  Extended logUniform(double low, double high, bool bothSigns) {
    // The upper exponent is one below that of high, so results stay under the power of two at or
    // below high. From 1e-3 to 1e3 the exponents run from -10 to 8, giving magnitudes from 2^-10
    // up to just under 512; with high at 2^31 the limit itself is never drawn.
    std::uniform_int_distribution<int> exponents(std::ilogb(low), std::ilogb(high) - 1);
    const auto biased = static_cast<std::uint16_t>(exponents(random_) + Extended::kExponentBias);
    // Setting the leading bit makes any 64 random bits a normalised significand.
    const Extended x = Extended::fromBits(biased, random_() | Extended::kLeadingBit);
    // The sign takes a further draw only when both signs are wanted, so changing that flag also
    // changes all later arguments of the same seed.
    return bothSigns && (random_() & 1U) != 0 ? -x : x;
  }
  std::uint64_t bits() { return random_(); }

 private:
  // The low eleven bits that a double leaves empty, drawn too.
  Extended filled(Extended x) {
    // Zero is returned as it is: bits set in its significand would no longer be a small addition
    // to the value.
    if (x.biasedExponent() == 0) return x;
    return Extended::fromBits(x.signAndExponent(), x.significand() | (random_() & 0x7FFU));
  }

  std::mt19937_64 random_;
};

// The finite number next to x on the side of zero (x finite, not zero).
Extended nextTowardZero(Extended x) {
  // At a power of two the significand cannot just be lowered, as that would clear its leading bit.
  // The step goes to the binade below with all bits set instead: from 2^31 to 2^31 - 2^-33.
  // Subtracting one from the combined field lowers the exponent and keeps the sign.
  if (x.significand() == Extended::kLeadingBit && x.biasedExponent() > 1) {
    return Extended::fromBits(static_cast<std::uint16_t>(x.signAndExponent() - 1),
                              ~std::uint64_t{0});
  }
  return Extended::fromBits(x.signAndExponent(), x.significand() - 1);
}

// A few units of the 64-bit significand; none of this shows at single
// precision except in ties.
constexpr double kFewUlps = 2.0;

class TranscendentalAccuracy : public ::testing::Test {
 protected:
  ThrowingEnding ending_;
  Arithmetic arithmetic_{ending_};
};

TEST_F(TranscendentalAccuracy, Cosine) {
  Arguments arguments(1);
  std::vector<Extended> xs;
  // The interval is 8 wide and so covers more than a full turn of 2 pi.
  for (int i = 0; i < 2000; ++i) {
    xs.push_back(arguments.uniform(-4.0, 4.0));
  }
  for (int i = 0; i < 2000; ++i) {
    xs.push_back(arguments.logUniform(1.0, 0x1p31, true));
  }
  xs.push_back(nextTowardZero(0x1p31_x80));  // the largest accepted
  xs.push_back(-nextTowardZero(0x1p31_x80));
  // The hardest arguments are the extended numbers nearest the zeros.
  Big pi;
  // mpfr_set_prec discards the value, so the precision has to be set before pi is computed. With k
  // near 2^31, the 256 bits leave ample room beyond the 64 that x needs.
  mpfr_set_prec(pi.get(), 256);
  mpfr_const_pi(pi.get(), MPFR_RNDN);
  for (int i = 0; i < 1000; ++i) {
    // The cosine is zero at odd multiples of pi/2, hence the forced low bit. The largest k,
    // 1367130551, gives about 2147483647.8, still under the limit of 2^31 at which cosine fails.
    const std::uint64_t k = (arguments.bits() % 1367130551ULL) | 1U;  // odd, below 2^31 / (pi/2)
    Big zero;
    mpfr_set_prec(zero.get(), 256);
    mpfr_mul_ui(zero.get(), pi.get(), k, MPFR_RNDN);
    mpfr_div_2ui(zero.get(), zero.get(), 1, MPFR_RNDN);
    const Extended x = roundedToExtended(zero.get());
    xs.push_back(x);
    // Where rounding has put x just above the zero, this neighbour lies below it, so both sides of
    // the zero are tried.
    xs.push_back(nextTowardZero(x));
  }
  Accuracy accuracy;
  for (const Extended x : xs) {
    Big exact(x);
    // MPFR reduces the argument with as much precision as it needs, so the reference stays good to
    // 128 bits even for large arguments and near the zeros.
    mpfr_cos(exact.get(), exact.get(), MPFR_RNDN);
    accuracy.add(x, arithmetic_.cosine(x, kTestSite), exact.get());
  }
  accuracy.report("cosine");
  EXPECT_LE(accuracy.worstUlps, kFewUlps) << accuracy.worstArgument;
  // One implementation everywhere: the correctly rounded one.
  EXPECT_EQ(accuracy.correctlyRounded, accuracy.count);
}

TEST_F(TranscendentalAccuracy, Arctangent) {
  Arguments arguments(2);
  std::vector<Extended> xs;
  for (int i = 0; i < 3000; ++i) {
    xs.push_back(arguments.logUniform(1e-30, 1e30, true));
  }
  for (int i = 0; i < 1000; ++i) {  // both sides of one, where the formula changes
    xs.push_back(1.0 + arguments.uniform(-1e-3, 1e-3));
    // Steps of one unit from 1 upwards, with 1 itself at i = 500. Below 1 the unit is half as
    // large, so there the steps skip every other number.
    xs.push_back(Extended(1) + Extended(i - 500) * 0x1p-63_x80);
  }
  // 1 - 2^-64, the closest number below one, which the steps above miss.
  xs.push_back(nextTowardZero(1));
  Accuracy accuracy;
  for (const Extended x : xs) {
    Big exact(x);
    mpfr_atan(exact.get(), exact.get(), MPFR_RNDN);
    accuracy.add(x, arithmetic_.arctangent(x, kTestSite), exact.get());
  }
  accuracy.report("arctangent");
  // Only the bound is asked for here, not correct rounding of each result: from one up the
  // arctangent is put together from several rounded steps, as the next test shows.
  EXPECT_LE(accuracy.worstUlps, kFewUlps) << accuracy.worstArgument;
}

// From one up the angle is pi/2 less the arctangent of the reciprocal, with
// the quotient, the arctangent and the difference each rounded to the
// format: those are the system's bits, and they are not always the correctly
// rounded arctangent.
TEST_F(TranscendentalAccuracy, ArctangentFromOneUpIsHalfPiLessTheArctangentOfTheReciprocal) {
  Arguments arguments(4);
  // Beside the switch at one, the list holds arguments whose reciprocal is at the edge of what
  // pi/2 can register. The last place of pi/2 is 2^-63, so 1/2^63 takes off one unit and 1/2^64
  // half a unit, a tie; the reciprocal of the largest number is far too small to change anything.
  std::vector<Extended> xs = {1, -1, 2, 3, 10, 0x1p63_x80, -0x1p64_x80, Extended::largest()};
  for (int i = 0; i < 2000; ++i) {
    xs.push_back(arguments.logUniform(1.0, 1e30, true));
  }
  for (int i = 0; i < 500; ++i) {
    xs.push_back(Extended(1) + Extended(i) * 0x1p-63_x80);
  }
  int otherThanCorrectlyRounded = 0;
  for (const Extended x : xs) {
    mpfr_t step;
    mpfr_t halfPi;
    // With the format's own precision, each MPFR call below rounds just as one step of the rule
    // does. More bits here would hide the intermediate roundings under test.
    mpfr_init2(step, Extended::kSignificandBits);
    mpfr_init2(halfPi, Extended::kSignificandBits);
    // The rule works on the magnitude, and the sign is put back at the end. For -1 the reciprocal
    // is 1, its arctangent pi/4, the difference from pi/2 again pi/4, and the expected result
    // -pi/4.
    assignExtended(step, x.absolute());
    assignExtended(halfPi, kHalfPi);
    mpfr_ui_div(step, 1, step, MPFR_RNDN);
    mpfr_atan(step, step, MPFR_RNDN);
    mpfr_sub(step, halfPi, step, MPFR_RNDN);
    const Extended magnitude = roundedToExtended(step);
    const Extended expected = x.signBit() ? -magnitude : magnitude;

    Big direct(x);
    mpfr_atan(direct.get(), direct.get(), MPFR_RNDN);
    // The direct arctangent is rounded to the format only at the end, so a difference here comes
    // from the roundings along the way.
    if (roundedToExtended(direct.get()) != expected) ++otherThanCorrectlyRounded;
    mpfr_clear(step);
    mpfr_clear(halfPi);

    const Extended actual = arithmetic_.arctangent(x, kTestSite);
    EXPECT_EQ(actual.signAndExponent(), expected.signAndExponent()) << x;
    EXPECT_EQ(actual.significand(), expected.significand()) << x;
  }
  // The arguments tell the rule from a correctly rounded arctangent.
  EXPECT_GT(otherThanCorrectlyRounded, 0);
}

TEST_F(TranscendentalAccuracy, BaseTwoLogarithm) {
  Arguments arguments(3);
  std::vector<Extended> xs;
  for (int i = 0; i < 3000; ++i) {  // the arguments of the squares
    xs.push_back(arguments.logUniform(1e-40, 1e40, false));
  }
  for (int i = 0; i < 1000; ++i) {
    // Near one the logarithm goes through zero, where an absolute error that is harmless elsewhere
    // would be many units of the result.
    xs.push_back(1.0 + arguments.uniform(-0.3, 0.3));
  }
  Accuracy accuracy;
  for (const Extended x : xs) {
    Big exact(x);
    mpfr_log2(exact.get(), exact.get(), MPFR_RNDN);
    // Called on the kernel directly, without the range and failure rules of Arithmetic. Only
    // positive arguments are drawn, as the logarithm needs.
    accuracy.add(x, kernel::log2(x), exact.get());
  }
  accuracy.report("log2");
  EXPECT_LE(accuracy.worstUlps, kFewUlps) << accuracy.worstArgument;
  EXPECT_EQ(accuracy.correctlyRounded, accuracy.count);
}

TEST_F(TranscendentalAccuracy, PowerOfTwo) {
  Arguments arguments(4);
  Accuracy kernelAccuracy;
  Accuracy powerAccuracy;
  int outside = 0;
  for (int i = 0; i < 4000; ++i) {
    // The first 3000 draws go past both ends of the range on purpose; the last 1000 stay among
    // moderate exponents.
    const Extended t =
        i < 3000 ? arguments.uniform(-20000.0, 20000.0) : arguments.uniform(-300.0, 300.0);
    // log2 2 is exactly one, so 2^t through the power is the power of two
    // under its range rules.
    if (t >= 16384.0) {
      EXPECT_THROW(arithmetic_.power(2.0, t, kTestSite), FailureRaised) << t;
      ++outside;
      continue;
    }
    // Power gives zero from -16384 down, although denormals reach further. These arguments skip
    // the comparison, because the reference is not zero and would show a huge error.
    if (t <= -16384.0) {
      EXPECT_EQ(arithmetic_.power(2.0, t, kTestSite), 0.0);
      ++outside;
      continue;
    }
    Big exact(t);
    mpfr_exp2(exact.get(), exact.get(), MPFR_RNDN);
    kernelAccuracy.add(t, kernel::exp2(t), exact.get());
    powerAccuracy.add(t, arithmetic_.power(2.0, t, kTestSite), exact.get());
  }
  kernelAccuracy.report("exp2");
  powerAccuracy.report("power(2,t)");
  // About 18 in 100 of the wide draws fall outside the range, so none at all would mean that the
  // two branches above went untested.
  EXPECT_GT(outside, 0);
  // The kernel has to be correctly rounded throughout, while power, which gets its exponent by way
  // of a logarithm, is held only to the bound.
  EXPECT_EQ(kernelAccuracy.correctlyRounded, kernelAccuracy.count);
  EXPECT_LE(kernelAccuracy.worstUlps, kFewUlps) << kernelAccuracy.worstArgument;
  EXPECT_LE(powerAccuracy.worstUlps, kFewUlps) << powerAccuracy.worstArgument;
}

// A square through the logarithm carries the rounding of t = 2 log2 x into
// the result, and 2^t magnifies it by |t| ln 2: up to about 0.7 * 2^k units
// for |t| below 2^k. So a few units for the values of a trip, some hundred
// for the extreme magnitudes; neither shows at single precision except in
// ties.
struct SquareRange {
  const char* name;
  double low;
  double high;
  double boundUlps;
};

TEST_F(TranscendentalAccuracy, SquareAgreesWithProduct) {
  // In the first range the smallest magnitude drawn is 2^-10, so |t| is at most 20, below 2^5. The
  // estimate above gives 0.7 * 32, or 22.4 units, just under the bound of 24.
  const SquareRange ranges[] = {
      {"square 1e-3..1e3", 1e-3, 1e3, 24.0},
      {"square 1e-40..1e40", 1e-40, 1e40, 200.0},
  };
  Arguments arguments(5);
  for (const SquareRange& range : ranges) {
    Accuracy accuracy;
    for (int i = 0; i < 3000; ++i) {
      const Extended x = arguments.logUniform(range.low, range.high, true);
      Big exact(x);
      // The square of a 64-bit significand has at most 128 bits, so this reference is exact.
      mpfr_sqr(exact.get(), exact.get(), MPFR_RNDN);
      const Extended square = arithmetic_.power(x, 2.0, kTestSite);
      accuracy.add(x, square, exact.get());
      // Half of the arguments are negative. Power accepts them because the exponent is a whole
      // number, and an even one must give a positive result.
      EXPECT_GT(square, 0.0);
    }
    accuracy.report(range.name);
    EXPECT_LE(accuracy.worstUlps, range.boundUlps) << range.name;
  }
}

TEST(HalfPi, IsCorrectlyRounded) {
  Big pi;
  mpfr_const_pi(pi.get(), MPFR_RNDN);
  // Halving only changes the exponent, so the result is pi/2 to 128 bits before it is rounded once
  // to the format. The arctangent test above builds its expected values on this constant.
  mpfr_div_2ui(pi.get(), pi.get(), 1, MPFR_RNDN);
  EXPECT_EQ(kHalfPi, rounded(pi.get()));
}

}  // namespace
}  // namespace rp
