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
#include <string>
#include <vector>

#include "tests/fakes/case_name.h"
#include "tests/fakes/fakes.h"

namespace rp {
namespace {

using ::rp::testing::failureOf;
using ::rp::testing::FailureRaised;
using ::rp::testing::raised;
using ::rp::testing::ThrowingEnding;

constexpr Extended kInfinity = std::numeric_limits<Extended>::infinity();
constexpr Extended kNaN = std::numeric_limits<Extended>::quiet_NaN();

// --- Failure rules -------------------------------------------------------

struct RuleCase {
  const char* name;
  std::function<Extended(Arithmetic&)> operation;
  std::optional<ErrorNumber> failure;  // none: the operation gives `value`
  Extended value = 0.0L;
};
void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class FailureRule : public ::testing::TestWithParam<RuleCase> {
 protected:
  ThrowingEnding ending_;
  Arithmetic arithmetic_{ending_};
};

TEST_P(FailureRule, FailsAtTheOperationThatMeetsIt) {
  const RuleCase& c = GetParam();
  if (c.failure) {
    Extended result = 0.0L;
    EXPECT_EQ(raised([&] { result = c.operation(arithmetic_); }), c.failure)
        << "result " << static_cast<double>(result);
  } else {
    const Extended result = c.operation(arithmetic_);
    // Bit for bit: the sign of a zero matters too.
    EXPECT_EQ(std::signbit(result), std::signbit(c.value));
    EXPECT_EQ(result, c.value) << static_cast<double>(result);
  }
}

constexpr Extended kMax = LDBL_MAX;
constexpr Extended kTiny = LDBL_MIN;  // smallest normal

const RuleCase kRuleCases[] = {
    {"SumTooLarge", [](Arithmetic& a) { return a.add(kMax, kMax); }, ErrorNumber::kOverflow},
    {"DifferenceTooLarge", [](Arithmetic& a) { return a.subtract(-kMax, kMax); },
     ErrorNumber::kOverflow},
    {"ProductTooLarge", [](Arithmetic& a) { return a.multiply(1e3000L, 1e3000L); },
     ErrorNumber::kOverflow},
    {"QuotientTooLarge", [](Arithmetic& a) { return a.divide(kMax, 0.5L); },
     ErrorNumber::kOverflow},
    {"InfinityMinusInfinity", [](Arithmetic& a) { return a.subtract(kInfinity, kInfinity); },
     ErrorNumber::kOverflow},
    {"ProductUnderflowsToZero", [](Arithmetic& a) { return a.multiply(kTiny, kTiny); },
     std::nullopt, 0.0L},
    {"QuotientUnderflowsToDenormal", [](Arithmetic& a) { return a.divide(kTiny, 4.0L); },
     std::nullopt, kTiny / 4.0L},
    {"InexactIsNoFailure", [](Arithmetic& a) { return a.divide(1.0L, 3.0L); }, std::nullopt,
     1.0L / 3.0L},
    {"NonZeroOverZero", [](Arithmetic& a) { return a.divide(1.0L, 0.0L); },
     ErrorNumber::kDivisionByZero},
    {"NegativeOverMinusZero", [](Arithmetic& a) { return a.divide(-3.0L, -0.0L); },
     ErrorNumber::kDivisionByZero},
    {"DenormalOverZero", [](Arithmetic& a) { return a.divide(kTiny / 1024.0L, 0.0L); },
     ErrorNumber::kDivisionByZero},
    {"ZeroOverZero", [](Arithmetic& a) { return a.divide(0.0L, 0.0L); }, ErrorNumber::kOverflow},
    {"MinusZeroOverZero", [](Arithmetic& a) { return a.divide(-0.0L, 0.0L); },
     ErrorNumber::kOverflow},
    {"ZeroOverNonZero", [](Arithmetic& a) { return a.divide(0.0L, 5.0L); }, std::nullopt, 0.0L},
    {"RootOfNegative", [](Arithmetic& a) { return a.squareRoot(-1.0L); }, ErrorNumber::kOverflow},
    {"RootOfMinusZero", [](Arithmetic& a) { return a.squareRoot(-0.0L); }, std::nullopt, -0.0L},
    {"RootIsCorrectlyRounded", [](Arithmetic& a) { return a.squareRoot(2.0L); }, std::nullopt,
     0xB.504F333F9DE6484p-3L},
    {"CosineAtTheLimit", [](Arithmetic& a) { return a.cosine(0x1p31L); },
     ErrorNumber::kIllegalFunctionCall},
    {"CosineBelowMinusTheLimit", [](Arithmetic& a) { return a.cosine(-0x1p31L); },
     ErrorNumber::kIllegalFunctionCall},
    {"CosineOfInfinity", [](Arithmetic& a) { return a.cosine(-kInfinity); },
     ErrorNumber::kIllegalFunctionCall},
    {"CosineOfNaN", [](Arithmetic& a) { return a.cosine(kNaN); },
     ErrorNumber::kIllegalFunctionCall},
    {"CosineOfZero", [](Arithmetic& a) { return a.cosine(0.0L); }, std::nullopt, 1.0L},
    {"ArctangentOfInfinity", [](Arithmetic& a) { return a.arctangent(kInfinity); },
     ErrorNumber::kIllegalFunctionCall},
    {"ArctangentOfNaN", [](Arithmetic& a) { return a.arctangent(kNaN); },
     ErrorNumber::kIllegalFunctionCall},
    {"ArctangentOfOneIsHalfOfHalfPi", [](Arithmetic& a) { return a.arctangent(1.0L); },
     std::nullopt, kHalfPi / 2.0L},
    {"ArctangentOfMinusOne", [](Arithmetic& a) { return a.arctangent(-1.0L); }, std::nullopt,
     -kHalfPi / 2.0L},
    {"ArctangentOfHugeIsHalfPi", [](Arithmetic& a) { return a.arctangent(kMax); }, std::nullopt,
     kHalfPi},
    {"ArctangentOfMinusZero", [](Arithmetic& a) { return a.arctangent(-0.0L); }, std::nullopt,
     -0.0L},
    {"PowerOfZero", [](Arithmetic& a) { return a.power(0.0L, 2.0L); }, std::nullopt, 0.0L},
    {"PowerOfMinusZeroIsPlusZero", [](Arithmetic& a) { return a.power(-0.0L, 3.0L); }, std::nullopt,
     0.0L},
    {"ZeroToTheZero", [](Arithmetic& a) { return a.power(0.0L, 0.0L); }, std::nullopt, 1.0L},
    {"ZeroToANegativePower", [](Arithmetic& a) { return a.power(0.0L, -1.0L); },
     ErrorNumber::kIllegalFunctionCall},
    {"MinusZeroToANegativePower", [](Arithmetic& a) { return a.power(-0.0L, -2.0L); },
     ErrorNumber::kIllegalFunctionCall},
    {"NegativeToAFraction", [](Arithmetic& a) { return a.power(-2.0L, 0.5L); },
     ErrorNumber::kIllegalFunctionCall},
    {"NegativeSquared", [](Arithmetic& a) { return a.power(-2.0L, 2.0L); }, std::nullopt, 4.0L},
    {"NegativeCubed", [](Arithmetic& a) { return a.power(-2.0L, 3.0L); }, std::nullopt, -8.0L},
    {"NegativeToMinusOne", [](Arithmetic& a) { return a.power(-4.0L, -1.0L); }, std::nullopt,
     -0.25L},
    {"NegativeToAHugeEvenPower", [](Arithmetic& a) { return a.power(-1.0L, 0x1p70L); },
     std::nullopt, 1.0L},
    {"AnyToTheZero", [](Arithmetic& a) { return a.power(-7.5L, 0.0L); }, std::nullopt, 1.0L},
    {"TwoToTheLastFinitePower", [](Arithmetic& a) { return a.power(2.0L, 16383.0L); }, std::nullopt,
     0x1p16383L},
    {"TwoTo16384", [](Arithmetic& a) { return a.power(2.0L, 16384.0L); }, ErrorNumber::kOverflow},
    {"TwoToMinus16384IsZero", [](Arithmetic& a) { return a.power(2.0L, -16384.0L); }, std::nullopt,
     0.0L},
    {"TwoToMinus16383IsDenormal", [](Arithmetic& a) { return a.power(2.0L, -16383.0L); },
     std::nullopt, 0x1p-16383L},
    {"SquareTooLarge", [](Arithmetic& a) { return a.power(1e3000L, 2.0L); },
     ErrorNumber::kOverflow},
    {"SquareTooSmallIsZero", [](Arithmetic& a) { return a.power(1e-3000L, 2.0L); }, std::nullopt,
     0.0L},
    {"NegativeCubeTooLarge", [](Arithmetic& a) { return a.power(-1e2000L, 3.0L); },
     ErrorNumber::kOverflow},
    {"PowerOfInfinity", [](Arithmetic& a) { return a.power(kInfinity, 2.0L); },
     ErrorNumber::kOverflow},
    {"StoreTooLarge", [](Arithmetic& a) { return a.store(3.5e38L); }, ErrorNumber::kOverflow},
    {"StoreNegativeTooLarge", [](Arithmetic& a) { return a.store(-1e39L); },
     ErrorNumber::kOverflow},
    {"StoreHalfwayAboveLargestRoundsToInfinity",
     [](Arithmetic& a) { return a.store(Extended{FLT_MAX} + 0x1p103L); }, ErrorNumber::kOverflow},
    {"StoreJustBelowHalfwayRoundsToLargest",
     [](Arithmetic& a) { return a.store(Extended{FLT_MAX} + 0x1p103L - 0x1p64L); }, std::nullopt,
     FLT_MAX},
    {"StoreUnderflowsToZero", [](Arithmetic& a) { return a.store(1e-50L); }, std::nullopt, 0.0L},
    {"StoreToDenormal", [](Arithmetic& a) { return a.store(0x1p-140L); }, std::nullopt, 0x1p-140L},
    {"StoreRoundsTiesToEven", [](Arithmetic& a) { return a.store(1.0L + 0x1p-24L); }, std::nullopt,
     1.0L},
    {"StoreRoundsOnce",  // rounding through a double first would give 1
     [](Arithmetic& a) { return a.store(1.0L + 0x1p-24L + 0x1p-60L); }, std::nullopt,
     1.0L + 0x1p-23L},
    {"StoreOfNaN", [](Arithmetic& a) { return a.store(kNaN); }, ErrorNumber::kOverflow},
};

INSTANTIATE_TEST_SUITE_P(Arithmetic, FailureRule, ::testing::ValuesIn(kRuleCases),
                         rp::testing::caseName);

// A failure names the caller's own step, also when it is met inside a
// composite operation.
TEST(FailureLocation, IsTheCallersLine) {
  ThrowingEnding ending;
  Arithmetic arithmetic(ending);
  std::optional<FailureRaised> failure;
  const std::uint16_t lineOfDivide = __LINE__ + 1;
  failure = failureOf([&] { arithmetic.divide(1.0L, 0.0L); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->where.step, lineOfDivide);
  EXPECT_EQ(failure->where.unit, locationOf(std::source_location::current()).unit);
  const std::uint16_t lineOfPower = __LINE__ + 1;
  failure = failureOf([&] { arithmetic.power(2.0L, 20000.0L); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->where.step, lineOfPower);
}

TEST(DegreesToRadians, IsArctangentOfOneOver45StoredAsASingle) {
  ThrowingEnding ending;
  Arithmetic arithmetic(ending);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(degreesToRadians(arithmetic)), 0x3C8EFA35U);
}

// --- Accuracy against a 128-bit reference ---------------------------------

// MPFR numbers with 128 bits, freed on leaving the scope.
class Big {
 public:
  Big() { mpfr_init2(value_, 128); }
  explicit Big(Extended x) : Big() { mpfr_set_ld(value_, x, MPFR_RNDN); }
  ~Big() { mpfr_clear(value_); }
  Big(const Big&) = delete;
  Big& operator=(const Big&) = delete;
  mpfr_ptr get() { return value_; }

 private:
  mpfr_t value_;
};

// Error of `actual` against the exact value in units of the last place of a
// 64-bit significand at the exact value (denormals: the smallest unit).
double ulpError(Extended actual, mpfr_ptr exact) {
  if (mpfr_zero_p(exact)) {
    return actual == 0.0L ? 0.0 : std::numeric_limits<double>::infinity();
  }
  Big difference;
  Big a(actual);
  mpfr_sub(difference.get(), a.get(), exact, MPFR_RNDN);
  mpfr_abs(difference.get(), difference.get(), MPFR_RNDN);
  const long exponent = std::max(mpfr_get_exp(exact) - 64, -16445L);
  mpfr_mul_2si(difference.get(), difference.get(), -exponent, MPFR_RNDN);
  return mpfr_get_d(difference.get(), MPFR_RNDN);
}

// The exact value rounded to the 64-bit significand.
Extended rounded(mpfr_ptr exact) { return mpfr_get_ld(exact, MPFR_RNDN); }

struct Accuracy {
  double worstUlps = 0.0;
  Extended worstArgument = 0.0L;
  int count = 0;
  int correctlyRounded = 0;

  void add(Extended argument, Extended actual, mpfr_ptr exact) {
    const double error = ulpError(actual, exact);
    ++count;
    if (actual == rounded(exact)) {
      ++correctlyRounded;
    }
    if (error > worstUlps) {
      worstUlps = error;
      worstArgument = argument;
    }
  }
  void report(const char* function) const {
    std::printf("%-28s %5d arguments, worst %.3f ulp at %.21Lg, %d correctly rounded\n", function,
                count, worstUlps, worstArgument, correctlyRounded);
    ::testing::Test::RecordProperty(std::string(function) + "_worst_ulps",
                                    std::to_string(worstUlps));
  }
};

// Fixed seeds: every run checks the same arguments.
class Arguments {
 public:
  explicit Arguments(unsigned seed) : random_(seed) {}
  Extended uniform(Extended low, Extended high) {
    return low + (high - low) * std::uniform_real_distribution<long double>(0.0L, 1.0L)(random_);
  }
  // Magnitudes spread evenly over the decades from low to high, either sign.
  Extended logUniform(Extended low, Extended high, bool bothSigns) {
    const Extended x = expl(uniform(logl(low), logl(high)));
    return bothSigns && (random_() & 1U) != 0 ? -x : x;
  }
  std::uint64_t bits() { return random_(); }

 private:
  std::mt19937_64 random_;
};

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
  for (int i = 0; i < 2000; ++i) {
    xs.push_back(arguments.uniform(-4.0L, 4.0L));
  }
  for (int i = 0; i < 2000; ++i) {
    xs.push_back(arguments.logUniform(1.0L, 0x1p31L, true));
  }
  xs.push_back(std::nextafter(0x1p31L, 0.0L));  // the largest accepted
  xs.push_back(-std::nextafter(0x1p31L, 0.0L));
  // The hardest arguments are the extended numbers nearest the zeros.
  Big pi;
  mpfr_set_prec(pi.get(), 256);
  mpfr_const_pi(pi.get(), MPFR_RNDN);
  for (int i = 0; i < 1000; ++i) {
    const std::uint64_t k = (arguments.bits() % 1367130551ULL) | 1U;  // odd, below 2^31 / (pi/2)
    Big zero;
    mpfr_set_prec(zero.get(), 256);
    mpfr_mul_ui(zero.get(), pi.get(), k, MPFR_RNDN);
    mpfr_div_2ui(zero.get(), zero.get(), 1, MPFR_RNDN);
    const Extended x = mpfr_get_ld(zero.get(), MPFR_RNDN);
    xs.push_back(x);
    xs.push_back(std::nextafter(x, 0.0L));
  }
  Accuracy accuracy;
  for (const Extended x : xs) {
    Big exact(x);
    mpfr_cos(exact.get(), exact.get(), MPFR_RNDN);
    accuracy.add(x, arithmetic_.cosine(x), exact.get());
  }
  accuracy.report("cosine");
  EXPECT_LE(accuracy.worstUlps, kFewUlps) << static_cast<double>(accuracy.worstArgument);
}

TEST_F(TranscendentalAccuracy, Arctangent) {
  Arguments arguments(2);
  std::vector<Extended> xs;
  for (int i = 0; i < 3000; ++i) {
    xs.push_back(arguments.logUniform(1e-30L, 1e30L, true));
  }
  for (int i = 0; i < 1000; ++i) {  // both sides of one, where the formula changes
    xs.push_back(1.0L + arguments.uniform(-1e-3L, 1e-3L));
    xs.push_back(1.0L + static_cast<Extended>(i - 500) * 0x1p-63L);
  }
  xs.push_back(std::nextafter(1.0L, 0.0L));
  Accuracy accuracy;
  for (const Extended x : xs) {
    Big exact(x);
    mpfr_atan(exact.get(), exact.get(), MPFR_RNDN);
    accuracy.add(x, arithmetic_.arctangent(x), exact.get());
  }
  accuracy.report("arctangent");
  EXPECT_LE(accuracy.worstUlps, kFewUlps) << static_cast<double>(accuracy.worstArgument);
}

TEST_F(TranscendentalAccuracy, BaseTwoLogarithm) {
  Arguments arguments(3);
  std::vector<Extended> xs;
  for (int i = 0; i < 3000; ++i) {  // the arguments of the squares
    xs.push_back(arguments.logUniform(1e-40L, 1e40L, false));
  }
  for (int i = 0; i < 1000; ++i) {
    xs.push_back(1.0L + arguments.uniform(-0.3L, 0.3L));
  }
  Accuracy accuracy;
  for (const Extended x : xs) {
    Big exact(x);
    mpfr_log2(exact.get(), exact.get(), MPFR_RNDN);
    accuracy.add(x, kernel::log2(x), exact.get());
  }
  accuracy.report("log2");
  EXPECT_LE(accuracy.worstUlps, kFewUlps) << static_cast<double>(accuracy.worstArgument);
}

TEST_F(TranscendentalAccuracy, PowerOfTwo) {
  Arguments arguments(4);
  Accuracy kernelAccuracy;
  Accuracy powerAccuracy;
  int outside = 0;
  for (int i = 0; i < 4000; ++i) {
    const Extended t =
        i < 3000 ? arguments.uniform(-20000.0L, 20000.0L) : arguments.uniform(-300.0L, 300.0L);
    // log2 2 is exactly one, so 2^t through the power is the power of two
    // under its range rules.
    if (t >= 16384.0L) {
      EXPECT_THROW(arithmetic_.power(2.0L, t), FailureRaised) << static_cast<double>(t);
      ++outside;
      continue;
    }
    if (t <= -16384.0L) {
      EXPECT_EQ(arithmetic_.power(2.0L, t), 0.0L);
      ++outside;
      continue;
    }
    Big exact(t);
    mpfr_exp2(exact.get(), exact.get(), MPFR_RNDN);
    kernelAccuracy.add(t, kernel::exp2(t), exact.get());
    powerAccuracy.add(t, arithmetic_.power(2.0L, t), exact.get());
  }
  kernelAccuracy.report("exp2");
  powerAccuracy.report("power(2,t)");
  EXPECT_GT(outside, 0);
  EXPECT_LE(kernelAccuracy.worstUlps, kFewUlps)
      << static_cast<double>(kernelAccuracy.worstArgument);
  EXPECT_LE(powerAccuracy.worstUlps, kFewUlps) << static_cast<double>(powerAccuracy.worstArgument);
}

// A square through the logarithm carries the rounding of t = 2 log2 x into
// the result, and 2^t magnifies it by |t| ln 2: up to about 0.7 * 2^k units
// for |t| below 2^k. So a few units for the values of a trip, some hundred
// for the extreme magnitudes; neither shows at single precision except in
// ties.
struct SquareRange {
  const char* name;
  Extended low;
  Extended high;
  double boundUlps;
};

TEST_F(TranscendentalAccuracy, SquareAgreesWithProduct) {
  const SquareRange ranges[] = {
      {"square 1e-3..1e3", 1e-3L, 1e3L, 24.0},
      {"square 1e-40..1e40", 1e-40L, 1e40L, 200.0},
  };
  Arguments arguments(5);
  for (const SquareRange& range : ranges) {
    Accuracy accuracy;
    for (int i = 0; i < 3000; ++i) {
      const Extended x = arguments.logUniform(range.low, range.high, true);
      Big exact(x);
      mpfr_sqr(exact.get(), exact.get(), MPFR_RNDN);
      const Extended square = arithmetic_.power(x, 2.0L);
      accuracy.add(x, square, exact.get());
      EXPECT_GT(square, 0.0L);
    }
    accuracy.report(range.name);
    EXPECT_LE(accuracy.worstUlps, range.boundUlps) << range.name;
  }
}

TEST(HalfPi, IsCorrectlyRounded) {
  Big pi;
  mpfr_const_pi(pi.get(), MPFR_RNDN);
  mpfr_div_2ui(pi.get(), pi.get(), 1, MPFR_RNDN);
  EXPECT_EQ(kHalfPi, rounded(pi.get()));
}

}  // namespace
}  // namespace rp
