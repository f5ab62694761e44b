#include "trip/leg_computation.h"

#include <iterator>

namespace rp {

const CourseRow& courseRow(const LegSlot& from, const LegSlot& to) {
  const auto holds = [&](const CourseRow& row) {
    const bool latitude = row.north ? to.latitude >= from.latitude : from.latitude >= to.latitude;
    const bool longitude =
        row.west ? to.longitude >= from.longitude : from.longitude >= to.longitude;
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

float courseAngle(const LegSlot& from, const LegSlot& to, float degreesToRadians,
                  Arithmetic& arithmetic) {
  // The angles are formed again, exactly as for the distance, from the same
  // stored positions.
  const Extended dLat = arithmetic.subtract(to.latitude, from.latitude);
  const Extended midLat = arithmetic.divide(
      arithmetic.multiply(arithmetic.add(to.latitude, from.latitude), degreesToRadians), kTwo);
  const Extended cosMid = arithmetic.cosine(midLat);
  const Extended dLon = arithmetic.subtract(to.longitude, from.longitude);
  // The guard keeps the divisor off zero on a meridian; only a product of
  // exactly minus the guard can still make it zero.
  const Extended divisor = arithmetic.add(arithmetic.multiply(cosMid, dLon), kCourseGuard);
  const Extended ratio = arithmetic.absolute(arithmetic.divide(dLat, divisor));
  return arithmetic.store(arithmetic.divide(arithmetic.arctangent(ratio), degreesToRadians));
}

void computeLeg(LegTable& table, int leg, float degreesToRadians, Arithmetic& arithmetic) {
  const LegSlot& from = table[leg - 1];
  LegSlot& to = table[leg];

  // Distance by mid-latitude sailing. Every step is one rounded operation;
  // the squares go through the power, not a product.
  const Extended dLat = arithmetic.subtract(to.latitude, from.latitude);
  const Extended dLatSquared = arithmetic.power(dLat, kTwo);
  const Extended midLat = arithmetic.divide(
      arithmetic.multiply(arithmetic.add(to.latitude, from.latitude), degreesToRadians), kTwo);
  const Extended cosMid = arithmetic.cosine(midLat);
  const Extended cosMidSquared = arithmetic.power(cosMid, kTwo);
  const Extended dLon = arithmetic.subtract(to.longitude, from.longitude);
  const Extended dLonSquared = arithmetic.power(dLon, kTwo);
  const Extended sum = arithmetic.add(dLatSquared, arithmetic.multiply(cosMidSquared, dLonSquared));
  to.legMiles = arithmetic.store(arithmetic.multiply(arithmetic.squareRoot(sum), kMilesPerDegree));
  // The total adds the stored singles, not the extended values.
  to.cumulativeMiles = arithmetic.store(arithmetic.add(from.cumulativeMiles, to.legMiles));

  const float angle = courseAngle(from, to, degreesToRadians, arithmetic);

  const CourseRow& course = courseRow(from, to);
  const Extended bearing = course.offsetMinusAngle ? arithmetic.subtract(course.offset, angle)
                                                   : arithmetic.add(angle, course.offset);
  to.bearing = arithmetic.store(bearing);
}

void computeLegs(LegTable& table, int count, float degreesToRadians, Arithmetic& arithmetic) {
  for (int leg = 1; leg <= count; ++leg) {
    computeLeg(table, leg, degreesToRadians, arithmetic);
  }
}

}  // namespace rp
