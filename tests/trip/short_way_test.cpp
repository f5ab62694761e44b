// The world run's difference of longitude: the short way round.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>

#include "tests/fakes/case_name.h"
#include "tests/fakes/fakes.h"
#include "trip/leg_computation.h"
#include "trip/world_position.h"

namespace rp {
namespace {

// Compares floats by their bits, which also tells 0.0 from -0.0 where == would not.
std::uint32_t bitsOf(float value) { return std::bit_cast<std::uint32_t>(value); }

// Each test places positions in slots 0 and 1, computes one leg and reads slot 1. The table lives
// for the whole test, so a second pair of positions overwrites the first.
class ShortWay : public ::testing::Test {
 protected:
  // A failed assertion here leaves this helper and not the calling test. The slot then keeps
  // whatever it held, and the checks that follow may fail as well.
  void place(int leg, const std::string& line) {
    const auto position = parseWorldPosition(line);
    ASSERT_TRUE(position) << line;
    storeWorldPosition(*position, table[leg], arithmetic);
  }
  void place(int leg, const WorldPosition& position) {
    storeWorldPosition(position, table[leg], arithmetic);
  }
  // The result is a reference into the table, which the next computation overwrites. Tests that
  // compare two results therefore copy the first one into a LegSlot.
  const LegSlot& compute(LongitudeWay way, int count = 1) {
    computeLegs(table, count, degreesToRadians_, arithmetic, way);
    return table[count];
  }

  testing::ThrowingEnding ending;
  Arithmetic arithmetic{ending};
  // Computed with the fixture's own arithmetic, so it has to be declared after it.
  float degreesToRadians_ = degreesToRadians(arithmetic);
  LegTable table;
};

// The mirror leg has the same latitudes and the same difference of longitude in the same
// direction, but lies where the stored longitudes need no turning. It gives the expected answer
// without a second formula.
struct MirrorCase {
  const char* name;
  const char* across;  // two positions either side of the date line
  const char* acrossTo;
  const char* mirror;  // the same leg moved to Greenwich
  const char* mirrorTo;
};

class DateLine : public ShortWay, public ::testing::WithParamInterface<MirrorCase> {};

// Both legs use the same slots, so the mirror's result is copied before the date line positions
// replace it. Equal bits mean that going round the globe added no rounding of its own.
TEST_P(DateLine, LegIsItsMirrorAcrossGreenwichBitForBit) {
  const MirrorCase& c = GetParam();
  place(0, c.mirror);
  place(1, c.mirrorTo);
  const LegSlot mirror = compute(LongitudeWay::kShortWay);
  place(0, c.across);
  place(1, c.acrossTo);
  const LegSlot across = compute(LongitudeWay::kShortWay);
  EXPECT_EQ(bitsOf(across.legMiles), bitsOf(mirror.legMiles));
  EXPECT_EQ(bitsOf(across.bearing), bitsOf(mirror.bearing));
  EXPECT_EQ(bitsOf(across.cumulativeMiles), bitsOf(mirror.cumulativeMiles));
}

// Most mirrors are the same longitudes moved by 180 degrees: 171 45W becomes 8 15E and 178 30E
// becomes 1 30W. OnTheLine keeps just the difference, half a degree eastward.
INSTANTIATE_TEST_SUITE_P(
    Legs, DateLine,
    ::testing::Values(
        // 179 E to 179 W is 2 degrees eastward, as 1 W to 1 E.
        MirrorCase{"EastAlongAParallel", "10N 179E", "10N 179W", "10N 1W", "10N 1E"},
        MirrorCase{"WestAlongAParallel", "10S 179W", "10S 179E", "10S 1E", "10S 1W"},
        // Longitudes whose singles are exact both ways round.
        MirrorCase{"SouthWest", "13 50S 171 45W", "18 08S 178 30E", "13 50S 8 15E", "18 08S 1 30W"},
        MirrorCase{"NorthEast", "18 08S 178 30E", "13 50S 171 45W", "18 08S 1 30W", "13 50S 8 15E"},
        MirrorCase{"OnTheLine", "10N 180E", "11N 179 30W", "10N 0 30W", "11N 0W"},
        MirrorCase{"SameMeridianBothNames", "10N 180E", "11N 180W", "10N 0E", "11N 0E"}),
    rp::testing::caseName);

// Longitudes are stored with west positive, so 179 E to 179 W runs from -179 to 179. That is 358
// degrees as stored and 2 the short way, or 120 miles along the equator.
TEST_F(ShortWay, AcrossTheDateLineIsTwoDegreesNotThreeHundredFiftyEight) {
  place(0, "0N 179E");
  place(1, "0N 179W");
  // This reference is read to the end before the next computation, which writes to the same slot.
  const LegSlot& east = compute(LongitudeWay::kShortWay);
  EXPECT_NEAR(east.legMiles, 120.0, 1e-4);
  EXPECT_EQ(east.bearing, 90.0F);
  // The stored longitudes alone would go the long way, westward.
  const LegSlot& longWay = compute(LongitudeWay::kAsStored);
  EXPECT_NEAR(longWay.legMiles, 358 * 60.0, 1e-2);
  EXPECT_EQ(longWay.bearing, 270.0F);
}

// At exactly 180 degrees neither way is shorter, so the leg keeps the direction of the stored
// longitudes: from 0 to 180 W is west, 180 x 60 = 10800 miles. Turning it would give the same
// length but the opposite bearing.
TEST_F(ShortWay, HalfTheGlobeExactlyKeepsItsWay) {
  place(0, "0N 0W");
  place(1, "0N 180W");
  const LegSlot west = compute(LongitudeWay::kShortWay);
  EXPECT_EQ(west.bearing, 270.0F);
  EXPECT_NEAR(west.legMiles, 10800.0, 1e-2);
  const LegSlot asStored = compute(LongitudeWay::kAsStored);
  EXPECT_EQ(bitsOf(west.legMiles), bitsOf(asStored.legMiles));
  EXPECT_EQ(bitsOf(west.bearing), bitsOf(asStored.bearing));
}

TEST_F(ShortWay, LegsThatDoNotCrossTheDateLineGiveTheFixedFormsBits) {
  // Positions anywhere on the globe, to the hundredth of a minute, in legs
  // of at most half the globe in longitude.
  std::mt19937 random(20261225);
  // Coordinates are whole hundredths of a minute, 6000 to the degree, so each draw is a position
  // that can be typed.
  std::uniform_int_distribution<int> latitude(-90 * 6000, 90 * 6000);
  std::uniform_int_distribution<int> longitude(-180 * 6000, 180 * 6000);
  // The sign is taken off before dividing, so degrees and hundredths are not negative and the
  // hemisphere alone carries the side. For example -7490 becomes 1 degree 14.90 minutes on the
  // negative side.
  const auto coordinate = [](int hundredths, Hemisphere positive, Hemisphere negative) {
    const int magnitude = hundredths < 0 ? -hundredths : hundredths;
    return WorldCoordinate{magnitude / 6000, magnitude % 6000,
                           hundredths < 0 ? negative : positive};
  };
  int legs = 0;
  while (legs < 3000) {
    const int lon0 = longitude(random);
    const int lon1 = longitude(random);
    // A leg of more than half the globe is drawn again without being counted, because there the
    // two ways are meant to differ. Exactly half is let through.
    if (lon1 - lon0 > 180 * 6000 || lon0 - lon1 > 180 * 6000) {
      continue;
    }
    // North and west are the positive sides, as in the stored longitudes.
    place(0, WorldPosition{coordinate(latitude(random), Hemisphere::kNorth, Hemisphere::kSouth),
                           coordinate(lon0, Hemisphere::kWest, Hemisphere::kEast)});
    place(1, WorldPosition{coordinate(latitude(random), Hemisphere::kNorth, Hemisphere::kSouth),
                           coordinate(lon1, Hemisphere::kWest, Hemisphere::kEast)});
    const LegSlot world = compute(LongitudeWay::kShortWay);
    const LegSlot fixed = compute(LongitudeWay::kAsStored);
    // The first mismatch stops the test, and the leg's number tells which draw it was.
    ASSERT_EQ(bitsOf(world.legMiles), bitsOf(fixed.legMiles)) << legs;
    ASSERT_EQ(bitsOf(world.bearing), bitsOf(fixed.bearing)) << legs;
    ++legs;
  }
}

// The plain rule reads -179 to 179 as going west. The turned-about test swaps east and west and
// leaves north and south to the latitudes, as the southward and the swapped leg show.
TEST_F(ShortWay, CourseRuleTurnsAboutOnlyAcrossTheDateLine) {
  LegSlot from;
  LegSlot to;
  from.longitude = -179.0F;  // 179 E
  to.longitude = 179.0F;     // 179 W
  EXPECT_EQ(courseRule(from, to), CourseRule::kNorthWest);
  EXPECT_EQ(courseRow(from, to, LongitudeTest::kTurnedAbout).rule, CourseRule::kNorthEast);
  to.latitude = -1.0F;
  EXPECT_EQ(courseRow(from, to, LongitudeTest::kTurnedAbout).rule, CourseRule::kSouthEast);
  // After the swap the leg runs from 1 S, 179 W to the equator at 179 E, so both parts of the
  // course reverse.
  std::swap(from, to);
  EXPECT_EQ(courseRow(from, to, LongitudeTest::kTurnedAbout).rule, CourseRule::kNorthWest);
}

// Legs between 180 E and 180 W, which are one meridian: the course is the
// one of the same two points typed with one name.
struct MeridianCase {
  const char* name;
  const char* from;
  const char* to;
  float bearing;  // the course shown, to the tenth
};

class OneMeridian : public ShortWay, public ::testing::WithParamInterface<MeridianCase> {};

// The tolerance checks the course to the tenth shown. The loop then demands the same bits as for
// the two points typed with a single name, where the stored longitudes are equal and no turning is
// involved.
TEST_P(OneMeridian, BothNamesGiveTheCourseOfOne) {
  const MeridianCase& c = GetParam();
  place(0, c.from);
  place(1, c.to);
  const LegSlot across = compute(LongitudeWay::kShortWay);
  EXPECT_NEAR(across.bearing, c.bearing, 0.05F) << across.bearing;
  // The same two points, both typed east, and both typed west.
  for (const char name : {'E', 'W'}) {
    std::string from = c.from;
    std::string to = c.to;
    // The hemisphere of the longitude is the last character of each line, so replacing it renames
    // the meridian and leaves the digits alone.
    from.back() = name;
    to.back() = name;
    place(0, from);
    place(1, to);
    const LegSlot one = compute(LongitudeWay::kAsStored);
    EXPECT_EQ(bitsOf(across.bearing), bitsOf(one.bearing)) << from << " " << to;
    EXPECT_EQ(bitsOf(across.legMiles), bitsOf(one.legMiles)) << from << " " << to;
  }
}

// Each pair is tried with the names in both orders. A leg between identical points shows 90
// degrees; the others go north or south, in either hemisphere and across the equator. A spurious
// 360 degrees of longitude would turn them east or west.
INSTANTIATE_TEST_SUITE_P(
    Legs, OneMeridian,
    ::testing::Values(
        MeridianCase{"SamePointWestToEast", "10 00.00N 180 00.00W", "10 00.00N 180 00.00E", 90.0F},
        MeridianCase{"SamePointEastToWest", "10 00.00N 180 00.00E", "10 00.00N 180 00.00W", 90.0F},
        MeridianCase{"SamePointSouthWestToEast", "10 00.00S 180 00.00W", "10 00.00S 180 00.00E",
                     90.0F},
        MeridianCase{"SamePointSouthEastToWest", "10 00.00S 180 00.00E", "10 00.00S 180 00.00W",
                     90.0F},
        MeridianCase{"NorthWestToEast", "12 00.00N 180 00.00W", "12 00.01N 180 00.00E", 0.3F},
        MeridianCase{"NorthEastToWest", "12 00.00N 180 00.00E", "12 00.01N 180 00.00W", 0.3F},
        MeridianCase{"SouthWestToEast", "12 00.01N 180 00.00W", "12 00.00N 180 00.00E", 180.3F},
        MeridianCase{"SouthEastToWest", "12 00.01N 180 00.00E", "12 00.00N 180 00.00W", 180.3F},
        MeridianCase{"SouthernNorthWestToEast", "12 00.01S 180 00.00W", "12 00.00S 180 00.00E",
                     0.3F},
        MeridianCase{"SouthernNorthEastToWest", "12 00.01S 180 00.00E", "12 00.00S 180 00.00W",
                     0.3F},
        MeridianCase{"SouthernSouthWestToEast", "12 00.00S 180 00.00W", "12 00.01S 180 00.00E",
                     180.3F},
        MeridianCase{"SouthernSouthEastToWest", "12 00.00S 180 00.00E", "12 00.01S 180 00.00W",
                     180.3F},
        MeridianCase{"AcrossTheEquatorNorth", "0 30.00S 180 00.00W", "0 30.00N 180 00.00E", 0.0F},
        MeridianCase{"AcrossTheEquatorSouth", "0 30.00N 180 00.00E", "0 30.00S 180 00.00W",
                     180.0F}),
    rp::testing::caseName);

TEST_F(ShortWay, LegsTouchingTheDateLineGiveTheBitsOfOneName) {
  // One end or both at 180 degrees under either name, the other anywhere:
  // the world run's leg has the fixed form's bits for the 180 typed with
  // the name that keeps the leg within half the globe, and both ends at
  // 180 with one name.
  std::mt19937 random(20270104);
  std::uniform_int_distribution<int> latitude(-90 * 6000, 90 * 6000);
  std::uniform_int_distribution<int> longitude(-180 * 6000, 180 * 6000);
  // Shape 0 puts both ends on the line, 1 the second end and 2 the first.
  std::uniform_int_distribution<int> shape(0, 2);
  std::bernoulli_distribution east;
  const auto coordinate = [](int hundredths, Hemisphere positive, Hemisphere negative) {
    const int magnitude = hundredths < 0 ? -hundredths : hundredths;
    return WorldCoordinate{magnitude / 6000, magnitude % 6000,
                           hundredths < 0 ? negative : positive};
  };
  const auto onTheLine = [](bool eastern) {
    return WorldCoordinate{180, 0, eastern ? Hemisphere::kEast : Hemisphere::kWest};
  };
  // The name of 180 that keeps a leg to far within half the globe; a leg
  // of exactly half the globe keeps the name typed.
  const auto oneName = [&](const WorldCoordinate& line, const WorldCoordinate& far) {
    // With both ends at 180 the far end's name is used for both, so the leg has no difference of
    // longitude.
    if (far.degrees == 180 && far.hundredths == 0) return far;
    // From longitude 0 both names of 180 are exactly half the globe away, and the name typed
    // decides the direction.
    if (far.degrees == 0 && far.hundredths == 0) return line;
    // Otherwise the far end's hemisphere picks the name: 170 E goes with 180 E, 10 degrees apart,
    // and not with 180 W, 350 degrees apart.
    return onTheLine(far.hemisphere == Hemisphere::kEast);
  };
  int legs = 0;
  while (legs < 3000) {
    const int form = shape(random);
    const WorldCoordinate lat0 =
        coordinate(latitude(random), Hemisphere::kNorth, Hemisphere::kSouth);
    const WorldCoordinate lat1 =
        coordinate(latitude(random), Hemisphere::kNorth, Hemisphere::kSouth);
    const WorldCoordinate elsewhere =
        coordinate(longitude(random), Hemisphere::kWest, Hemisphere::kEast);
    WorldCoordinate lon0 = form == 1 ? elsewhere : onTheLine(east(random));
    WorldCoordinate lon1 = form == 2 ? elsewhere : onTheLine(east(random));
    // One end at most is renamed. In shape 0 that is the first, which takes the second's name; the
    // free end keeps its longitude.
    WorldCoordinate one0 = form == 1 ? lon0 : oneName(lon0, lon1);
    WorldCoordinate one1 = form == 1 ? oneName(lon1, lon0) : lon1;
    place(0, WorldPosition{lat0, lon0});
    place(1, WorldPosition{lat1, lon1});
    // Copied, because the renamed positions go into the same two slots next.
    const LegSlot world = compute(LongitudeWay::kShortWay);
    place(0, WorldPosition{lat0, one0});
    place(1, WorldPosition{lat1, one1});
    const LegSlot fixed = compute(LongitudeWay::kAsStored);
    ASSERT_EQ(bitsOf(world.legMiles), bitsOf(fixed.legMiles)) << legs;
    ASSERT_EQ(bitsOf(world.bearing), bitsOf(fixed.bearing)) << legs;
    ++legs;
  }
}

}  // namespace
}  // namespace rp
