#include "trip/leg_computation.h"

namespace rp {

CourseRule courseRule(const LegSlot& from, const LegSlot& to) {
  if (to.latitude >= from.latitude && from.longitude >= to.longitude) {
    return CourseRule::kNorthEast;
  }
  if (to.latitude >= from.latitude && to.longitude >= from.longitude) {
    return CourseRule::kNorthWest;
  }
  if (from.latitude >= to.latitude && to.longitude >= from.longitude) {
    return CourseRule::kSouthWest;
  }
  // Positions are always finite, so this is the one rule left.
  return CourseRule::kSouthEast;
}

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

  Extended bearing;
  switch (courseRule(from, to)) {
    case CourseRule::kNorthEast:
      bearing = arithmetic.subtract(kNinety, angle);
      break;
    case CourseRule::kNorthWest:
      bearing = arithmetic.add(angle, kTwoSeventy);
      break;
    case CourseRule::kSouthWest:
      bearing = arithmetic.subtract(kTwoSeventy, angle);
      break;
    case CourseRule::kSouthEast:
      bearing = arithmetic.add(angle, kNinety);
      break;
  }
  to.bearing = arithmetic.store(bearing);
}

void computeLegs(LegTable& table, int count, float degreesToRadians, Arithmetic& arithmetic) {
  for (int leg = 1; leg <= count; ++leg) {
    computeLeg(table, leg, degreesToRadians, arithmetic);
  }
}

}  // namespace rp
