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

// Which way a leg goes, tested in this order; the first that holds wins.
enum class CourseRule {
  kNorthEast = 1,  // bearing 90 - T
  kNorthWest = 2,  // bearing T + 270
  kSouthWest = 3,  // bearing 270 - T
  kSouthEast = 4,  // bearing T + 90
};

// Latitudes grow north, longitudes west. Exact comparisons of the stored
// positions.
CourseRule courseRule(const LegSlot& from, const LegSlot& to);

// The course measured from the east-west line, 0 to 90 degrees, stored as a
// single: the T of the course rules.
float courseAngle(const LegSlot& from, const LegSlot& to, float degreesToRadians,
                  Arithmetic& arithmetic);

// Miles, running total and bearing of leg (1 to 50), from slots leg - 1 and
// leg. An arithmetic failure ends the program at the step that meets it.
void computeLeg(LegTable& table, int leg, float degreesToRadians, Arithmetic& arithmetic);

// computeLeg for legs 1 to count, ascending; count 0 does nothing.
void computeLegs(LegTable& table, int count, float degreesToRadians, Arithmetic& arithmetic);

}  // namespace rp
