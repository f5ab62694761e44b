/*
 * Checks the trip's leg computation (miles, running total, course angle and bearing) down to the
 * bits of the stored singles. The tests fill a leg table with positions, mostly through slotFrom,
 * run computeLegs or computeLeg on it, and read the results back from the same table.
 * Parameterised suites cover known trips, cosine refusals, zero divisors and extreme positions,
 * and a failure is caught so that what was stored before it can be inspected. The last tests
 * compare the results with Reference, which repeats the steps in MPFR, and pin down how squares
 * are formed.
 */
#include "trip/leg_computation.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "services/extended_mpfr.h"
#include "tests/fakes/case_name.h"
#include "tests/fakes/fakes.h"

namespace rp {
namespace {

using ::rp::testing::failureOf;
using ::rp::testing::FailureRaised;
using ::rp::testing::kTestSite;
using ::rp::testing::ThrowingEnding;

// Comparing bits instead of values tells 0 from -0 and shows a difference of a single unit in the
// last place.
std::uint32_t bitsOf(float value) { return std::bit_cast<std::uint32_t>(value); }
float fromBits(std::uint32_t bits) { return std::bit_cast<float>(bits); }

// The four numbers of a position line: degrees and hundredths of a minute.
struct PositionFields {
  double latDegrees;
  // 3000 stands for 30.00 minutes; slotFrom does the division by 100.
  double latHundredths;
  double lonDegrees;
  double lonHundredths;
};

// The slot as leg entry stores it: each field value rounded once to a
// single, the minutes divided by 100, the degrees formed from the singles.
LegSlot slotFrom(const PositionFields& fields, Arithmetic& arithmetic) {
  // For 41 degrees and 3000 hundredths the minutes become 3000 / 100 = 30 and the latitude 41 + 30
  // / 60 = 41.5. Each store rounds to a single, and the latitude is built from the rounded
  // minutes, so merging the steps could change its last bit.
  LegSlot slot;
  slot.latDegrees = arithmetic.store(fields.latDegrees, kTestSite);
  slot.latMinutes =
      arithmetic.store(arithmetic.divide(fields.latHundredths, 100.0, kTestSite), kTestSite);
  slot.latitude = arithmetic.store(
      arithmetic.add(slot.latDegrees, arithmetic.divide(slot.latMinutes, 60.0, kTestSite),
                     kTestSite),
      kTestSite);
  slot.lonDegrees = arithmetic.store(fields.lonDegrees, kTestSite);
  slot.lonMinutes =
      arithmetic.store(arithmetic.divide(fields.lonHundredths, 100.0, kTestSite), kTestSite);
  slot.longitude = arithmetic.store(
      arithmetic.add(slot.lonDegrees, arithmetic.divide(slot.lonMinutes, 60.0, kTestSite),
                     kTestSite),
      kTestSite);
  return slot;
}

// Compares the raw bytes, so a field that went from 0 to -0 counts as changed, while an unchanged
// NaN would still match.
bool sameBits(const LegTable& a, const LegTable& b) {
  return std::memcmp(&a, &b, sizeof(LegTable)) == 0;
}

class LegComputation : public ::testing::Test {
 protected:
  // Replaces the whole slot, computed fields included, so any markers or preset results must be
  // written after this call.
  void enter(int leg, const PositionFields& fields) { table_[leg] = slotFrom(fields, arithmetic_); }
  // Gives an empty optional when computeLegs finishes. On a failure, the results already written
  // stay in table_, where the tests look at them.
  std::optional<FailureRaised> computeFailure(int count) {
    return failureOf([&] { computeLegs(table_, count, degreesToRadians_, arithmetic_); });
  }

  // The declaration order of these members matters: arithmetic_ is built on ending_, and
  // degreesToRadians_ is computed with arithmetic_.
  ThrowingEnding ending_;
  Arithmetic arithmetic_{ending_};
  float degreesToRadians_ = degreesToRadians(arithmetic_);
  // Each test gets a new fixture and with it a new table. The checks that the origin's computed
  // fields are zero depend on that.
  LegTable table_;
};

// --- Constants -------------------------------------------------------------

TEST(Constants, HaveTheirSingleBits) {
  struct {
    const char* name;
    float value;
    std::uint32_t bits;
  } const constants[] = {
      {"miles per degree", kMilesPerDegree, 0x42700000U},
      {"course guard", kCourseGuard, 0x358637BDU},
      {"two", kTwo, 0x40000000U},
      {"ninety", kNinety, 0x42B40000U},
      {"two seventy", kTwoSeventy, 0x43870000U},
  };
  for (const auto& c : constants) {
    EXPECT_EQ(bitsOf(c.value), c.bits) << c.name;
  }
}

// --- Known trips -----------------------------------------------------------

// Expected stored results, bit for bit, with the digits the trip table shows.
struct LegResult {
  std::uint32_t legMiles;
  std::uint32_t courseAngle;
  std::uint32_t cumulativeMiles;
  std::uint32_t bearing;
  // The rule decides how the angle becomes a bearing. In the FourRules trip, north-east gives 90 -
  // 48.963623 = 41.036377, south-east 90 + 56.7457 = 146.7457, south-west 270 - 45.2506 = 224.7494
  // and north-west 270 + 33.5414 = 303.5414.
  CourseRule rule;
  // Shown values; empty where none is given.
  const char* shownLegMiles;
  const char* shownCourseAngle;
  const char* shownCumulativeMiles;
  const char* shownBearing;
};

struct TripCase {
  const char* name;
  std::vector<PositionFields> positions;  // legs 0, 1, ...
  std::vector<LegResult> legs;            // legs 1, 2, ...
};
// GoogleTest finds this overload by argument type and prints the case name when a parameter is
// reported, instead of the raw contents of the struct.
void PrintTo(const TripCase& c, std::ostream* os) { *os << c.name; }

// `shown` printed with its number of decimals must be what the value rounds to.
void expectShownAs(float value, const char* shown, const char* what) {
  if (shown == nullptr || *shown == '\0') {
    return;
  }
  const char* point = std::strchr(shown, '.');
  // The expected text sets the precision: "39.772388" is compared at six decimals, while "60" has
  // no point and is compared as a whole number.
  const int decimals = point == nullptr ? 0 : static_cast<int>(std::strlen(point + 1));
  char printed[64];
  std::snprintf(printed, sizeof printed, "%.*f", decimals, static_cast<double>(value));
  EXPECT_STREQ(printed, shown) << what;
}

class KnownTrip : public LegComputation, public ::testing::WithParamInterface<TripCase> {};

TEST_P(KnownTrip, StoresTheExpectedBits) {
  const TripCase& c = GetParam();
  for (std::size_t i = 0; i < c.positions.size(); ++i) {
    enter(static_cast<int>(i), c.positions[i]);
  }
  const int count = static_cast<int>(c.legs.size());
  // The table must be seen to hold as many legs as the case lists. This is an ASSERT because the
  // loop below indexes both by the same count.
  ASSERT_EQ(countLegs(table_), count);
  computeLegs(table_, count, degreesToRadians_, arithmetic_);
  for (int leg = 1; leg <= count; ++leg) {
    SCOPED_TRACE("leg " + std::to_string(leg));
    // Expected results start at leg 1, since leg 0 is the origin, hence the shift by one.
    const LegResult& expected = c.legs[static_cast<std::size_t>(leg - 1)];
    const LegSlot& slot = table_[leg];
    // The angle is asked for directly, so that a wrong angle can be told apart from a wrong rule
    // when the bearing is off.
    const float angle = courseAngle(table_[leg - 1], slot, degreesToRadians_, arithmetic_);
    EXPECT_EQ(bitsOf(slot.legMiles), expected.legMiles) << slot.legMiles;
    EXPECT_EQ(bitsOf(angle), expected.courseAngle) << angle;
    EXPECT_EQ(bitsOf(slot.cumulativeMiles), expected.cumulativeMiles) << slot.cumulativeMiles;
    EXPECT_EQ(bitsOf(slot.bearing), expected.bearing) << slot.bearing;
    EXPECT_EQ(courseRule(table_[leg - 1], slot), expected.rule);
    expectShownAs(slot.legMiles, expected.shownLegMiles, "legMiles");
    expectShownAs(angle, expected.shownCourseAngle, "courseAngle");
    expectShownAs(slot.cumulativeMiles, expected.shownCumulativeMiles, "cumulativeMiles");
    expectShownAs(slot.bearing, expected.shownBearing, "bearing");
  }
  // The origin's computed fields are never written.
  EXPECT_EQ(bitsOf(table_[0].legMiles), 0U);
  EXPECT_EQ(bitsOf(table_[0].cumulativeMiles), 0U);
  EXPECT_EQ(bitsOf(table_[0].bearing), 0U);
}

constexpr PositionFields kStart{41, 3000, 71, 0};  // 413000 710000

// A one-leg trip from kStart; the running total is the leg itself.
TripCase oneLeg(const char* name, PositionFields end, std::uint32_t miles, std::uint32_t angle,
                std::uint32_t bearing, CourseRule rule, const char* shownMiles,
                const char* shownAngle, const char* shownBearing) {
  // The miles appear twice because the origin's total is zero, which makes the first leg's running
  // total equal to its own length.
  return TripCase{
      name,
      {kStart, end},
      {{miles, angle, miles, bearing, rule, shownMiles, shownAngle, shownMiles, shownBearing}}};
}

// For SamePoint both differences are zero, so the quotient is 0 / guard = 0, the angle is 0, and
// the first rule gives 90 - 0 = 90. For DueNorth the quotient is 1 / 0.000001, whose arctangent is
// stored seven single steps below 90; the bearing 0.0000534 is exactly those seven steps, which
// shows that it is taken from the rounded angle.
const TripCase kTrips[] = {
    oneLeg("NorthEast", {42, 0, 70, 2500}, 0x421F16ED, 0x4243DAC0, 0x42242540,
           CourseRule::kNorthEast, "39.772388", "48.963623", "41.036377"),
    oneLeg("SamePoint", {41, 3000, 71, 0}, 0x00000000, 0x00000000, 0x42B40000,
           CourseRule::kNorthEast, "0", "0", "90"),
    // The guard keeps a meridian's course angle just below 90.
    oneLeg("DueNorth", {42, 3000, 71, 0}, 0x42700000, 0x42B3FFF9, 0x38600000,
           CourseRule::kNorthEast, "60", "89.999947", "0.0000534"),
    oneLeg("DueSouth", {40, 3000, 71, 0}, 0x42700000, 0x42B3FFF9, 0x43340004,
           CourseRule::kSouthWest, "60", "89.999947", "180.00006"),
    oneLeg("DueEast", {41, 3000, 70, 0}, 0x4233BFD7, 0x00000000, 0x42B40000, CourseRule::kNorthEast,
           "44.937344", "0", "90"),
    oneLeg("DueWest", {41, 3000, 72, 0}, 0x4233BFD7, 0x00000000, 0x43870000, CourseRule::kNorthWest,
           "44.937344", "0", "270"),
    {"FourRules",
     {kStart, {42, 0, 70, 2500}, {41, 2030, 69, 5015}, {40, 5000, 70, 3000}, {41, 1500, 71, 2000}},
     {
         {0x421F16ED, 0x4243DAC0, 0x421F16ED, 0x42242540, CourseRule::kNorthEast, "39.772388",
          "48.963623", "39.772388", "41.036377"},
         {0x423DE592, 0x4262FB91, 0x42AE7E40, 0x4312BEE4, CourseRule::kSouthEast, "47.474190", "",
          "87.246582", "146.745667"},
         {0x422AA877, 0x4235009F, 0x4301E93E, 0x4360BFD8, CourseRule::kSouthWest, "42.664516", "",
          "129.911102", "224.749390"},
         {0x4234FBA7, 0x42062A60, 0x432F2828, 0x4397C54C, CourseRule::kNorthWest, "45.245754", "",
          "175.156860", "303.541382"},
     }},
};

INSTANTIATE_TEST_SUITE_P(LegComputation, KnownTrip, ::testing::ValuesIn(kTrips),
                         rp::testing::caseName);

// Equal latitudes or longitudes satisfy two rules; the earlier one wins.
TEST(CourseRuleOrder, TakesTheFirstRuleThatHolds) {
  // Longitude grows to the west here, so going from 20 to 19 is a move east. Only the coordinates
  // are set below, because the rule depends on nothing else.
  const struct {
    const char* name;
    float fromLat, fromLon, toLat, toLon;
    CourseRule rule;
  } cases[] = {
      {"north and east", 10, 20, 11, 19, CourseRule::kNorthEast},
      {"north and west", 10, 20, 11, 21, CourseRule::kNorthWest},
      {"south and west", 10, 20, 9, 21, CourseRule::kSouthWest},
      {"south and east", 10, 20, 9, 19, CourseRule::kSouthEast},
      {"east along a parallel", 10, 20, 10, 19, CourseRule::kNorthEast},
      {"west along a parallel", 10, 20, 10, 21, CourseRule::kNorthWest},
      {"north along a meridian", 10, 20, 11, 20, CourseRule::kNorthEast},
      {"south along a meridian", 10, 20, 9, 20, CourseRule::kSouthWest},
      {"no move", 10, 20, 10, 20, CourseRule::kNorthEast},
      {"minus zero equals zero", -5, 0.0F, -6, -0.0F, CourseRule::kSouthWest},
      {"southern and eastern", -10, -20, -11, -21, CourseRule::kSouthEast},
  };
  for (const auto& c : cases) {
    LegSlot from;
    LegSlot to;
    from.latitude = c.fromLat;
    from.longitude = c.fromLon;
    to.latitude = c.toLat;
    to.longitude = c.toLon;
    EXPECT_EQ(courseRule(from, to), c.rule) << c.name;
  }
}

// The bearing of one degree along a meridian is the guard's whole effect:
// without it the north leg would read exactly 0 and the south leg 180.
TEST_F(LegComputation, GuardOffsetsMeridianLegsOnlyJustOffTheMeridian) {
  const struct {
    PositionFields from;
    PositionFields to;
    double low;
    double high;
  } legs[] = {
      {{10, 0, 5, 0}, {11, 0, 5, 0}, 0.0, 1e-4},
      {{-9, 0, 5, 0}, {-8, 0, 5, 0}, 0.0, 1e-4},
      {{50, 0, -5, 0}, {49, 0, -5, 0}, 180.0, 180.0001},
      {{10, 0, 5, 0}, {10, 1, 5, 0}, 0.0, 1.0},  // a hundredth of a minute north
  };
  // In the last row the latitude changes by 0.01 / 60, about 0.000167 degrees. Divided by the
  // guard that is about 167, whose arctangent is about 89.66, so the bearing is near 0.34 and
  // needs the wider bound of 1.
  for (const auto& leg : legs) {
    table_[0] = slotFrom(leg.from, arithmetic_);
    table_[1] = slotFrom(leg.to, arithmetic_);
    computeLeg(table_, 1, degreesToRadians_, arithmetic_);
    EXPECT_GT(table_[1].bearing, leg.low);
    EXPECT_LT(table_[1].bearing, leg.high);
  }
}

TEST_F(LegComputation, SameTripTwiceGivesTheSameBits) {
  const PositionFields trip[] = {
      kStart, {42, 0, 70, 2500}, {41, 2030, 69, 5015}, {40, 5000, 70, 3000}, {41, 1500, 71, 2000}};
  for (int i = 0; i < 5; ++i) {
    enter(i, trip[i]);
  }
  computeLegs(table_, 4, degreesToRadians_, arithmetic_);
  const LegTable first = table_;
  // The second run starts with the computed fields already filled. It would give other totals if a
  // leg added to its own old total instead of to that of the leg before.
  computeLegs(table_, 4, degreesToRadians_, arithmetic_);
  EXPECT_TRUE(sameBits(first, table_));
}

TEST_F(LegComputation, CountZeroChangesNothing) {
  enter(0, kStart);
  enter(1, {42, 0, 70, 2500});
  // Distinct non-zero values, so that a reset to zero or a recomputation would show up in the byte
  // comparison.
  table_[1].legMiles = 1.0F;
  table_[1].cumulativeMiles = 2.0F;
  table_[1].bearing = 3.0F;
  const LegTable before = table_;
  computeLegs(table_, 0, degreesToRadians_, arithmetic_);
  EXPECT_TRUE(sameBits(before, table_));
}

TEST_F(LegComputation, LeavesTheOriginAndSlotsAfterTheCountAlone) {
  enter(0, kStart);
  enter(1, {42, 0, 70, 2500});
  // Slot 2 holds a complete position, so only the count passed to computeLegs keeps it from being
  // computed.
  enter(2, {41, 2030, 69, 5015});
  table_[2].bearing = 123.0F;
  computeLegs(table_, 1, degreesToRadians_, arithmetic_);
  EXPECT_EQ(bitsOf(table_[0].legMiles), 0U);
  EXPECT_EQ(bitsOf(table_[0].cumulativeMiles), 0U);
  EXPECT_EQ(bitsOf(table_[0].bearing), 0U);
  EXPECT_EQ(table_[1].cumulativeMiles, table_[1].legMiles);
  EXPECT_EQ(table_[2].legMiles, 0.0F);
  EXPECT_EQ(table_[2].bearing, 123.0F);
}

// --- Failures ----------------------------------------------------------------

// A field of 2E15 hundredths: a latitude of about 3.33e11 degrees.
constexpr PositionFields kBeyondCosine{0, 2e15, 0, 0};

// A marker that the computed legs checked against it do not produce, so finding it afterwards
// means the field was not written.
constexpr float kUntouched = 7.0F;

void markComputedFields(LegSlot& slot) {
  slot.legMiles = kUntouched;
  slot.cumulativeMiles = kUntouched;
  slot.bearing = kUntouched;
}

struct CosineCase {
  const char* name;
  std::vector<PositionFields> positions;
  // The first leg that must fail. Legs before it must be computed, and it and the later ones must
  // keep their markers.
  int failingLeg;
};
void PrintTo(const CosineCase& c, std::ostream* os) { *os << c.name; }

class CosineRefusal : public LegComputation, public ::testing::WithParamInterface<CosineCase> {};

TEST_P(CosineRefusal, FailsOnTheFirstLegTouchingTheFarLatitude) {
  const CosineCase& c = GetParam();
  for (std::size_t i = 0; i < c.positions.size(); ++i) {
    enter(static_cast<int>(i), c.positions[i]);
    if (i > 0) {
      markComputedFields(table_[static_cast<int>(i)]);
    }
  }
  // Confirms that the constant really lands on the far latitude. The literal is about 3.3e6 below
  // the exact 3.33333e11, which the tolerance of 1e7 covers.
  EXPECT_NEAR(slotFrom(kBeyondCosine, arithmetic_).latitude, 3.3333e11F, 1e7F);
  const auto failure = computeFailure(static_cast<int>(c.positions.size()) - 1);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->number, ErrorNumber::kIllegalFunctionCall);
  for (int leg = 1; leg < c.failingLeg; ++leg) {
    EXPECT_NE(table_[leg].legMiles, kUntouched) << "leg " << leg << " is computed";
  }
  for (int leg = c.failingLeg; leg < static_cast<int>(c.positions.size()); ++leg) {
    EXPECT_EQ(table_[leg].legMiles, kUntouched) << "leg " << leg;
    EXPECT_EQ(table_[leg].cumulativeMiles, kUntouched) << "leg " << leg;
    EXPECT_EQ(table_[leg].bearing, kUntouched) << "leg " << leg;
  }
}

// The cosine takes half the latitude sum, so its limit of 2^31 radians is about 1.2304e11 degrees.
// In the last case 7.2e14 hundredths are 1.2e11 degrees: leg 1 has a middle latitude of 1.2e11 and
// computes, while leg 2 has about 2.27e11 and fails.
const CosineCase kCosineCases[] = {
    {"EndsThere", {kStart, kBeyondCosine}, 1},
    {"StartsThere", {kBeyondCosine, kStart}, 1},
    {"AfterAGoodLeg", {kStart, {42, 0, 70, 2500}, kBeyondCosine, kStart}, 2},
    // The latitude sum reaches 2^31 radians at about 2.4608e11 degrees: a sum
    // of 2.4e11 still computes.
    {"JustBelowTheLimitFirst", {{0, 7.2e14, 0, 0}, {0, 7.2e14, 0, 1}, kBeyondCosine}, 2},
};

INSTANTIATE_TEST_SUITE_P(LegComputation, CosineRefusal, ::testing::ValuesIn(kCosineCases),
                         rp::testing::caseName);

TEST_F(LegComputation, RunningTotalOverflowsOnTheSecondHugeLeg) {
  // Each leg spans 5e36 degrees of longitude at latitude 41.5, so its length is 5e36 * cos(41.5) *
  // 60, about 2.247e38. One such leg fits in a single, but two add up to about 4.49e38, past the
  // largest single of about 3.4e38.
  enter(0, {41, 3000, 0, 0});
  enter(1, {41, 3000, 0, 3e40});  // longitude 5e36 degrees
  enter(2, {41, 3000, 0, 0});
  ASSERT_EQ(table_[1].longitude, 5e36F);
  markComputedFields(table_[2]);
  const auto failure = computeFailure(2);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->number, ErrorNumber::kOverflow);
  EXPECT_NEAR(table_[1].legMiles, 2.247e38F, 0.001e38F);
  EXPECT_EQ(table_[1].cumulativeMiles, table_[1].legMiles);
  // The second leg's miles are stored; the failing total and the bearing are not.
  EXPECT_EQ(table_[2].legMiles, table_[1].legMiles);
  EXPECT_EQ(table_[2].cumulativeMiles, kUntouched);
  EXPECT_EQ(table_[2].bearing, kUntouched);
}

// Positions, found by search, at which cosMid * dLon is exactly minus the
// guard, so that the divisor of the course angle is exactly zero.
struct ZeroDivisorCase {
  const char* name;
  // Given as bits, because a change in the last place of a coordinate could move the product off
  // the exact guard value.
  std::uint32_t fromLat, fromLon, toLat, toLon;
  ErrorNumber failure;
};
void PrintTo(const ZeroDivisorCase& c, std::ostream* os) { *os << c.name; }

class ZeroDivisor : public LegComputation, public ::testing::WithParamInterface<ZeroDivisorCase> {};

TEST_P(ZeroDivisor, FailsAtTheCourseAngle) {
  const ZeroDivisorCase& c = GetParam();
  table_[0].latitude = fromBits(c.fromLat);
  table_[0].longitude = fromBits(c.fromLon);
  table_[1].latitude = fromBits(c.toLat);
  table_[1].longitude = fromBits(c.toLon);
  markComputedFields(table_[1]);
  // The precondition, by the same steps as the course angle.
  const Extended midLat = arithmetic_.divide(
      arithmetic_.multiply(arithmetic_.add(table_[1].latitude, table_[0].latitude, kTestSite),
                           degreesToRadians_, kTestSite),
      kTwo, kTestSite);
  const Extended dLon = arithmetic_.subtract(table_[1].longitude, table_[0].longitude, kTestSite);
  ASSERT_EQ(arithmetic_.multiply(arithmetic_.cosine(midLat, kTestSite), dLon, kTestSite),
            -Extended{kCourseGuard});

  const auto failure = computeFailure(1);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->number, c.failure);
  // Miles and total come before the course and are stored.
  EXPECT_NE(table_[1].legMiles, kUntouched);
  EXPECT_EQ(table_[1].cumulativeMiles, table_[1].legMiles);
  EXPECT_EQ(table_[1].bearing, kUntouched);
}

// The dividend decides the error. When the latitude changes, a non-zero number is divided by zero
// and the failure is kDivisionByZero; in LatitudeStays both latitudes have the same bits, so zero
// is divided by zero and the failure is kOverflow.
const ZeroDivisorCase kZeroDivisorCases[] = {
    {"LatitudeChanges", 0x42260000, 0x35B33E7E, 0x42261BD5, 0xA62206F4,
     ErrorNumber::kDivisionByZero},
    {"LatitudeStays", 0x42262475, 0x35B34E1B, 0x42262475, 0xA4993DCC, ErrorNumber::kOverflow},
    // As typed: 010000 006E-3 then -10000 000000. The latitudes cancel, so
    // the cosine is exactly 1, and the longitude is exactly the guard.
    {"TypedLatitudesOneAndMinusOne", 0x3F800000, 0x358637BD, 0xBF800000, 0x00000000,
     ErrorNumber::kDivisionByZero},
};

INSTANTIATE_TEST_SUITE_P(LegComputation, ZeroDivisor, ::testing::ValuesIn(kZeroDivisorCases),
                         rp::testing::caseName);

// --- Extreme positions -------------------------------------------------------

// Whatever leg entry can store either computes to finite values in range or
// fails with its number; nothing silent.
struct ExtremeCase {
  const char* name;
  PositionFields from;
  PositionFields to;
  // Empty when the leg must compute without a failure.
  std::optional<ErrorNumber> failure;
};
void PrintTo(const ExtremeCase& c, std::ostream* os) { *os << c.name; }

class ExtremePosition : public LegComputation, public ::testing::WithParamInterface<ExtremeCase> {};

TEST_P(ExtremePosition, ComputesOrFailsWithItsNumber) {
  const ExtremeCase& c = GetParam();
  enter(0, c.from);
  enter(1, c.to);
  const auto failure = computeFailure(1);
  if (c.failure) {
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->number, *c.failure);
    return;
  }
  // The streamed operand is evaluated only when the assertion fails, and then the optional holds a
  // value, so it is not dereferenced while empty.
  ASSERT_FALSE(failure.has_value()) << static_cast<int>(failure->number);
  const LegSlot& slot = table_[1];
  EXPECT_TRUE(std::isfinite(slot.legMiles));
  EXPECT_GE(slot.legMiles, 0.0F);
  EXPECT_EQ(slot.cumulativeMiles, slot.legMiles);
  // Comparisons with NaN are false, so these two bounds also reject a bearing that is not a
  // number.
  EXPECT_GE(slot.bearing, 0.0F);
  EXPECT_LE(slot.bearing, 360.0F);
}

// The largest longitude, 3e40 hundredths, is 3e38 minutes or 5e36 degrees. At the equator that
// makes about 3e38 miles, still below the largest single. In LatitudeBeyondTheLimit both ends lie
// at 2.5e11 degrees, so the cosine is refused although the two positions are equal.
const ExtremeCase kExtremeCases[] = {
    {"NegativeDegrees", kStart, {-9, -999, -9, -999}, std::nullopt},
    {"WidestTypedDegrees", {-9, -999, -9, -999}, {99, 9999, 99, 9999}, std::nullopt},
    {"AcrossTheEquator", {0, 1, 0, 0}, {0, -1, 0, 1}, std::nullopt},
    {"TinyMinutes", {0, 1e-9, 0, 1e-9}, {0, 2e-9, 0, -1e-9}, std::nullopt},
    {"FarNorthStillBelowTheLimit", kStart, {0, 1e13, 0, 0}, std::nullopt},
    {"FarSouth", kStart, {0, -9e9, 0, 0}, std::nullopt},
    {"FarthestLongitudeNearTheEquator", {0, 1, 0, -9e9}, {0, 1, 0, 3e40}, std::nullopt},
    {"FarthestLongitudeAtMidLatitude", {41, 3000, 0, 0}, {41, 3000, 0, 3e40}, std::nullopt},
    {"FarLatitudeAndLongitude", {0, 1e13, 0, 3e40}, {0, -9e9, 0, 0}, std::nullopt},
    {"LatitudeOfMinutes3E40", kStart, {0, 3e40, 0, 0}, ErrorNumber::kIllegalFunctionCall},
    {"LatitudeBeyondTheLimit",
     {0, 1.5e15, 0, 0},
     {0, 1.5e15, 0, 0},
     ErrorNumber::kIllegalFunctionCall},
};

INSTANTIATE_TEST_SUITE_P(LegComputation, ExtremePosition, ::testing::ValuesIn(kExtremeCases),
                         rp::testing::caseName);

// --- Against a correctly rounded reference -----------------------------------

// The same steps done by MPFR with a 64-bit significand, every operation and
// function correctly rounded. The system's functions are within about one unit
// of that, so the stored singles agree but for ties too rare to meet here.
class Reference {
 public:
  Reference() {
    for (mpfr_t* v : {&a_, &b_, &c_}) {
      mpfr_init2(*v, 64);
    }
  }
  ~Reference() {
    for (mpfr_t* v : {&a_, &b_, &c_}) {
      mpfr_clear(*v);
    }
  }
  // Copying would leave two objects holding the same MPFR storage, and both destructors would
  // clear it.
  Reference(const Reference&) = delete;
  Reference& operator=(const Reference&) = delete;

  struct Result {
    float legMiles;
    float cumulativeMiles;
    float courseAngle;
  };

  Result leg(const LegSlot& from, const LegSlot& to, float degreesToRadians) {
    const Extended dLat = sub(to.latitude, from.latitude);
    const Extended dLat2 = square(dLat);
    // Keep the order of add, multiply and divide, since each step rounds and another order could
    // give other bits.
    const Extended midLat = div(mul(add(to.latitude, from.latitude), degreesToRadians), 2);
    assignExtended(a_, midLat);
    mpfr_cos(a_, a_, MPFR_RNDN);
    // The cosine must be taken out of a_ at once, because the next sub, mul or square overwrites
    // that variable.
    const Extended cosMid = roundedToExtended(a_);
    const Extended dLon = sub(to.longitude, from.longitude);
    const Extended s = add(dLat2, mul(square(cosMid), square(dLon)));
    assignExtended(a_, s);
    mpfr_sqrt(a_, a_, MPFR_RNDN);
    Result r{};
    r.legMiles = single(mul(roundedToExtended(a_), kMilesPerDegree));
    // Adds the miles already rounded to a single, as stored in the slot, not the longer value they
    // came from.
    r.cumulativeMiles = single(add(from.cumulativeMiles, r.legMiles));
    // The sign is dropped after the division, so the angle lies between 0 and 90 and the direction
    // is left to the course rule. The guard is added to the signed product, so it shifts eastward
    // and westward legs in opposite senses.
    const Extended q = div(dLat, add(mul(cosMid, dLon), kCourseGuard)).absolute();
    r.courseAngle = single(div(atan(q), degreesToRadians));
    return r;
  }

 private:
  // Each operation overwrites a_, b_ and c_, so no intermediate value may be left in them across a
  // call. Results travel between steps as Extended values instead.
  Extended op(int (*f)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t), Extended x, Extended y) {
    assignExtended(a_, x);
    assignExtended(b_, y);
    f(c_, a_, b_, MPFR_RNDN);
    return roundedToExtended(c_);
  }
  Extended add(Extended x, Extended y) { return op(mpfr_add, x, y); }
  Extended sub(Extended x, Extended y) { return op(mpfr_sub, x, y); }
  Extended mul(Extended x, Extended y) { return op(mpfr_mul, x, y); }
  Extended div(Extended x, Extended y) { return op(mpfr_div, x, y); }
  // 2^(2 log2 |x|): the logarithm rounded, doubled exactly, the power rounded.
  Extended square(Extended x) {
    // Zero has no finite logarithm, so its square is returned directly. This is the normal path
    // for a leg along a meridian or a parallel.
    if (x.isZero()) {
      return Extended();
    }
    assignExtended(a_, x.absolute());
    mpfr_log2(a_, a_, MPFR_RNDN);
    mpfr_mul_2ui(a_, a_, 1, MPFR_RNDN);
    mpfr_exp2(a_, a_, MPFR_RNDN);
    return roundedToExtended(a_);
  }
  Extended atan(Extended q) {
    // Expects q to be zero or positive. From 1 upward it uses atan(q) = pi/2 - atan(1/q), so a
    // quotient of 1e6 is handled through the arctangent of 1e-6.
    if (q < 1) {
      assignExtended(a_, q);
      mpfr_atan(a_, a_, MPFR_RNDN);
      return roundedToExtended(a_);
    }
    // The division uses all three variables itself, so it has to finish before a_ receives the
    // reciprocal and b_ receives pi.
    assignExtended(a_, div(1, q));
    mpfr_atan(a_, a_, MPFR_RNDN);
    mpfr_const_pi(b_, MPFR_RNDN);
    mpfr_div_2ui(b_, b_, 1, MPFR_RNDN);
    mpfr_sub(c_, b_, a_, MPFR_RNDN);
    return roundedToExtended(c_);
  }
  static float single(Extended x) {
    // A 64-bit variable takes the Extended value, leaving the conversion to float as the place
    // where it is rounded to a single.
    mpfr_t v;
    mpfr_init2(v, 64);
    assignExtended(v, x);
    const float f = mpfr_get_flt(v, MPFR_RNDN);
    mpfr_clear(v);
    return f;
  }

  mpfr_t a_, b_, c_;
};

TEST_F(LegComputation, AgreesWithACorrectlyRoundedReference) {
  // The fixed seed makes every run draw the same sequence from a given standard library.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> degrees(-9, 99);
  std::uniform_int_distribution<int> hundredths(0, 5999);
  Reference reference;
  int legs = 0;
  for (int trip = 0; trip < 40; ++trip) {
    LegTable table;
    for (int i = 0; i <= kLastLeg; ++i) {
      // The four draws sit in a braced list, which is evaluated from left to right, so their order
      // is fixed. The remainder folds latitudes of 80 to 99 degrees back to 0 to 19, and the | 1
      // makes the latitude minutes odd; their fraction of a degree is then strictly between 0 and
      // 1, and no latitude is exactly zero.
      table[i] = slotFrom(
          {static_cast<double>(degrees(random) % 80), static_cast<double>(hundredths(random) | 1),
           static_cast<double>(degrees(random)), static_cast<double>(hundredths(random))},
          arithmetic_);
    }
    const int count = countLegs(table);
    computeLegs(table, count, degreesToRadians_, arithmetic_);
    for (int leg = 1; leg <= count; ++leg) {
      LegSlot from = table[leg - 1];
      // The reference starts from the total stored for the previous leg, so each leg is checked by
      // itself and differences cannot build up along the trip.
      const Reference::Result r = reference.leg(from, table[leg], degreesToRadians_);
      const float angle = courseAngle(from, table[leg], degreesToRadians_, arithmetic_);
      ASSERT_EQ(bitsOf(table[leg].legMiles), bitsOf(r.legMiles))
          << "trip " << trip << " leg " << leg;
      ASSERT_EQ(bitsOf(table[leg].cumulativeMiles), bitsOf(r.cumulativeMiles))
          << "trip " << trip << " leg " << leg;
      ASSERT_EQ(bitsOf(angle), bitsOf(r.courseAngle)) << "trip " << trip << " leg " << leg;
      ++legs;
    }
  }
  // Guards against the loop passing with little to compare: 40 trips must average more than 25
  // legs.
  EXPECT_GT(legs, 1000);
}

// Legs whose exact length falls on a tie between two singles: the few units
// by which the square through the power differs from the exact square decide
// the side. At these lengths the power equals the square formed from a
// correctly rounded logarithm and power of two; a square by multiplication
// would give the even neighbour instead.
TEST_F(LegComputation, SquaresGoThroughThePower) {
  const struct {
    float fromLatitude;
    float toLatitude;
    std::uint32_t legMiles;
    // What an exact square by multiplication gives, the even neighbour of the tie.
    std::uint32_t byProduct;
  } ties[] = {
      {0x1p22F, 0x1p22F + 1118483.0F, 0x4C80000F, 0x4C80000E},
      {0x1p22F, 0x1p22F + 1118491.0F, 0x4C80004B, 0x4C80004A},
      {0x1p22F, 0x1p22F + 1118497.0F, 0x4C800077, 0x4C800078},
  };
  Reference reference;
  for (const auto& tie : ties) {
    table_[0].latitude = tie.fromLatitude;
    table_[1].latitude = tie.toLatitude;
    // Equal longitudes remove the second term under the root, so the length depends only on the
    // square of the latitude difference.
    table_[0].longitude = table_[1].longitude = 5.0F;
    computeLeg(table_, 1, degreesToRadians_, arithmetic_);
    EXPECT_EQ(bitsOf(table_[1].legMiles), tie.legMiles);
    EXPECT_EQ(bitsOf(reference.leg(table_[0], table_[1], degreesToRadians_).legMiles),
              tie.legMiles);
    // The difference has 21 bits, so its square, the root and the product with 60 are all exact in
    // 64 bits. The only rounding is in toFloat, which settles the tie on the even side.
    const Extended dLat = Extended{tie.toLatitude} - tie.fromLatitude;
    EXPECT_EQ(bitsOf((squareRoot(dLat * dLat) * 60).toFloat()), tie.byProduct);
  }
}

}  // namespace
}  // namespace rp
