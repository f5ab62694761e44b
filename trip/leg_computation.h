#pragma once

#include "trip/arithmetic.h"
#include "trip/leg_table.h"

namespace rp {

// Nautical miles per degree of arc.
inline constexpr float kMilesPerDegree = 60.0F;
// Keeps the divisor of the course angle away from zero on a meridian.
inline constexpr float kCourseGuard = 1e-6F;
// Exponent of every square and divisor of the latitude sum.
inline constexpr float kTwo = 2.0F;
// Quadrant offsets of the course rules.
inline constexpr float kNinety = 90.0F;
inline constexpr float kTwoSeventy = 270.0F;
// Half the globe and the whole of it, in degrees of longitude.
inline constexpr float kHalfCircle = 180.0F;
inline constexpr float kFullCircle = 360.0F;

// How the difference of longitude is taken. The fixed form subtracts the
// stored longitudes; the world run goes the short way round, so a leg from
// 179 E to 179 W is 2 degrees, not 358, and goes east.
enum class LongitudeWay { kAsStored, kShortWay };

// Which way a leg goes: the rules of the course table, in its order.
enum class CourseRule { kNorthEast = 1, kNorthWest, kSouthWest, kSouthEast };

// One row of the course table: the test on the stored positions of the
// leg's two ends and the bearing it gives from the course angle T.
struct CourseRow {
  CourseRule rule;
  bool north;             // lat(to) >= lat(from); else lat(from) >= lat(to)
  bool west;              // lon(to) >= lon(from); else lon(from) >= lon(to)
  float offset;           // the quadrant offset
  bool offsetMinusAngle;  // offset - T; else T + offset
};

// Latitudes grow north, longitudes west. The rules are tested in this order
// and the first that holds wins, so a leg along a parallel or a meridian
// takes the earlier of its two.
inline constexpr CourseRow kCourseTable[] = {
    {CourseRule::kNorthEast, true, false, kNinety, true},      // 90 - T
    {CourseRule::kNorthWest, true, true, kTwoSeventy, false},  // T + 270
    {CourseRule::kSouthWest, false, true, kTwoSeventy, true},  // 270 - T
    {CourseRule::kSouthEast, false, false, kNinety, false},    // T + 90
};

// How the longitude tests of the course rules read the stored longitudes.
// A leg that crosses the date line goes the other way round than its stored
// longitudes say, so their test is turned about; a leg between 180 E and
// 180 W stays on one meridian, so both tests hold, as for equal longitudes.
enum class LongitudeTest { kAsStored, kTurnedAbout, kSameMeridian };

// The first row whose test holds, by exact comparisons of the stored
// positions.
const CourseRow& courseRow(const LegSlot& from, const LegSlot& to,
                           LongitudeTest test = LongitudeTest::kAsStored);
CourseRule courseRule(const LegSlot& from, const LegSlot& to);

// The course measured from the east-west line, 0 to 90 degrees, stored as a
// single: the T of the course rules.
float courseAngle(const LegSlot& from, const LegSlot& to, float degreesToRadians,
                  Arithmetic& arithmetic, LongitudeWay way = LongitudeWay::kAsStored);

// Miles, running total and bearing of leg (1 to 50), from slots leg - 1 and
// leg. An arithmetic failure ends the program at the step that meets it.
void computeLeg(LegTable& table, int leg, float degreesToRadians, Arithmetic& arithmetic,
                LongitudeWay way = LongitudeWay::kAsStored);

// computeLeg for legs 1 to count, ascending; count 0 does nothing.
void computeLegs(LegTable& table, int count, float degreesToRadians, Arithmetic& arithmetic,
                 LongitudeWay way = LongitudeWay::kAsStored);

}  // namespace rp
