#include "trip/leg_computation.h"

#include <iterator>

namespace rp {

const CourseRow& courseRow(const LegSlot& from, const LegSlot& to, bool crossesDateLine) {
  const auto holds = [&](const CourseRow& row) {
    const bool latitude = row.north ? to.latitude >= from.latitude : from.latitude >= to.latitude;
    const bool west = row.west != crossesDateLine;
    const bool longitude = west ? to.longitude >= from.longitude : from.longitude >= to.longitude;
    return latitude && longitude;
  };
  for (const CourseRow& row : kCourseTable) {
    if (holds(row)) {
      return row;
    }
  }
  // Positions are always finite, so one of the rules holds; the last is the
  // one left.
  return kCourseTable[std::size(kCourseTable) - 1];
}

CourseRule courseRule(const LegSlot& from, const LegSlot& to) { return courseRow(from, to).rule; }

namespace {

// The working values of the distance's steps 1, 3, 4 and 5, from the stored
// positions.
struct LegAngles {
  Extended dLat;
  Extended midLat;
  Extended cosMid;
  Extended dLon;
  bool crossesDateLine = false;
};

LegAngles legAngles(const LegSlot& from, const LegSlot& to, float degreesToRadians,
                    Arithmetic& arithmetic, LongitudeWay way) {
  LegAngles angles;
  angles.dLat = arithmetic.subtract(to.latitude, from.latitude);
  angles.midLat = arithmetic.divide(
      arithmetic.multiply(arithmetic.add(to.latitude, from.latitude), degreesToRadians), kTwo);
  angles.cosMid = arithmetic.cosine(angles.midLat);
  angles.dLon = arithmetic.subtract(to.longitude, from.longitude);
  // More than half the globe one way is less the other way, across the
  // date line. A leg of exactly 180 degrees keeps its difference.
  if (way == LongitudeWay::kShortWay && arithmetic.absolute(angles.dLon) > kHalfCircle) {
    angles.dLon = angles.dLon.signBit() ? arithmetic.add(angles.dLon, kFullCircle)
                                        : arithmetic.subtract(angles.dLon, kFullCircle);
    angles.crossesDateLine = true;
  }
  return angles;
}

float courseAngleOf(const LegAngles& angles, float degreesToRadians, Arithmetic& arithmetic) {
  // The guard keeps the divisor off zero on a meridian; only a product of
  // exactly minus the guard can still make it zero.
  const Extended divisor =
      arithmetic.add(arithmetic.multiply(angles.cosMid, angles.dLon), kCourseGuard);
  const Extended ratio = arithmetic.absolute(arithmetic.divide(angles.dLat, divisor));
  return arithmetic.store(arithmetic.divide(arithmetic.arctangent(ratio), degreesToRadians));
}

}  // namespace

float courseAngle(const LegSlot& from, const LegSlot& to, float degreesToRadians,
                  Arithmetic& arithmetic, LongitudeWay way) {
  return courseAngleOf(legAngles(from, to, degreesToRadians, arithmetic, way), degreesToRadians,
                       arithmetic);
}

void computeLeg(LegTable& table, int leg, float degreesToRadians, Arithmetic& arithmetic,
                LongitudeWay way) {
  const LegSlot& from = table[leg - 1];
  LegSlot& to = table[leg];

  // Distance by mid-latitude sailing. Every step is one rounded operation;
  // the squares go through the power, not a product. No square can fail, so
  // forming the angles first meets the cosine's refusal at the same leg.
  const LegAngles angles = legAngles(from, to, degreesToRadians, arithmetic, way);
  const Extended dLatSquared = arithmetic.power(angles.dLat, kTwo);
  const Extended cosMidSquared = arithmetic.power(angles.cosMid, kTwo);
  const Extended dLonSquared = arithmetic.power(angles.dLon, kTwo);
  const Extended sum = arithmetic.add(dLatSquared, arithmetic.multiply(cosMidSquared, dLonSquared));
  to.legMiles = arithmetic.store(arithmetic.multiply(arithmetic.squareRoot(sum), kMilesPerDegree));
  // The total adds the stored singles, not the extended values.
  to.cumulativeMiles = arithmetic.store(arithmetic.add(from.cumulativeMiles, to.legMiles));

  // The course needs the same angles, formed from the same stored values:
  // the arithmetic is deterministic, so those above are the ones.
  const float angle = courseAngleOf(angles, degreesToRadians, arithmetic);

  const CourseRow& course = courseRow(from, to, angles.crossesDateLine);
  const Extended bearing = course.offsetMinusAngle ? arithmetic.subtract(course.offset, angle)
                                                   : arithmetic.add(angle, course.offset);
  to.bearing = arithmetic.store(bearing);
}

void computeLegs(LegTable& table, int count, float degreesToRadians, Arithmetic& arithmetic,
                 LongitudeWay way) {
  for (int leg = 1; leg <= count; ++leg) {
    computeLeg(table, leg, degreesToRadians, arithmetic, way);
  }
}

}  // namespace rp
