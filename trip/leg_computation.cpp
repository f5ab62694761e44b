#include "trip/leg_computation.h"

#include <iterator>

#include "services/failure_sites.h"

namespace rp {

const CourseRow& courseRow(const LegSlot& from, const LegSlot& to, LongitudeTest test) {
  const auto holds = [&](const CourseRow& row) {
    const bool latitude = row.north ? to.latitude >= from.latitude : from.latitude >= to.latitude;
    const bool west = row.west != (test == LongitudeTest::kTurnedAbout);
    const bool longitude = test == LongitudeTest::kSameMeridian ||
                           (west ? to.longitude >= from.longitude : from.longitude >= to.longitude);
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
  LongitudeTest test = LongitudeTest::kAsStored;
};

LegAngles legAngles(const LegSlot& from, const LegSlot& to, float degreesToRadians,
                    Arithmetic& arithmetic, LongitudeWay way) {
  LegAngles angles;
  angles.dLat = arithmetic.subtract(to.latitude, from.latitude, site::kLatitudeDifference);
  angles.midLat = arithmetic.divide(
      arithmetic.multiply(arithmetic.add(to.latitude, from.latitude, site::kLatitudeSum),
                          degreesToRadians, site::kLatitudeSum),
      kTwo, site::kMidLatitude);
  angles.cosMid = arithmetic.cosine(angles.midLat, site::kMidLatitudeCosine);
  angles.dLon = arithmetic.subtract(to.longitude, from.longitude, site::kLongitudeDifference);
  // More than half the globe one way is less the other way, across the
  // date line. A leg of exactly 180 degrees keeps its difference; one of
  // 360, from 180 E to 180 W, is no difference at all.
  if (way == LongitudeWay::kShortWay && arithmetic.absolute(angles.dLon) > kHalfCircle) {
    angles.dLon = angles.dLon.signBit()
                      ? arithmetic.add(angles.dLon, kFullCircle, site::kLongitudeEastAbout)
                      : arithmetic.subtract(angles.dLon, kFullCircle, site::kLongitudeWestAbout);
    angles.test = angles.dLon == Extended(0) ? LongitudeTest::kSameMeridian
                                             : LongitudeTest::kTurnedAbout;
  }
  return angles;
}

float courseAngleOf(const LegAngles& angles, float degreesToRadians, Arithmetic& arithmetic) {
  // The guard keeps the divisor off zero on a meridian; only a product of
  // exactly minus the guard can still make it zero.
  const Extended divisor =
      arithmetic.add(arithmetic.multiply(angles.cosMid, angles.dLon, site::kCourseDivisor),
                     kCourseGuard, site::kCourseDivisor);
  const Extended ratio =
      arithmetic.absolute(arithmetic.divide(angles.dLat, divisor, site::kCourseTangent));
  return arithmetic.store(arithmetic.divide(arithmetic.arctangent(ratio, site::kCourseAngle),
                                            degreesToRadians, site::kCourseAngle),
                          site::kCourseAngle);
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
  const Extended dLatSquared = arithmetic.power(angles.dLat, kTwo, site::kLatitudeSquared);
  const Extended cosMidSquared = arithmetic.power(angles.cosMid, kTwo, site::kCosineSquared);
  const Extended dLonSquared = arithmetic.power(angles.dLon, kTwo, site::kLongitudeSquared);
  const Extended sum = arithmetic.add(
      dLatSquared, arithmetic.multiply(cosMidSquared, dLonSquared, site::kSquaresSum),
      site::kSquaresSum);
  to.legMiles = arithmetic.store(arithmetic.multiply(arithmetic.squareRoot(sum, site::kLegMiles),
                                                     kMilesPerDegree, site::kLegMiles),
                                 site::kLegMiles);
  // The total adds the stored singles, not the extended values.
  to.cumulativeMiles = arithmetic.store(
      arithmetic.add(from.cumulativeMiles, to.legMiles, site::kTotalMiles), site::kTotalMiles);

  // The course needs the same angles, formed from the same stored values:
  // the arithmetic is deterministic, so those above are the ones.
  const float angle = courseAngleOf(angles, degreesToRadians, arithmetic);

  const CourseRow& course = courseRow(from, to, angles.test);
  const Extended bearing = course.offsetMinusAngle
                               ? arithmetic.subtract(course.offset, angle, site::kBearingFromOffset)
                               : arithmetic.add(angle, course.offset, site::kBearingPlusOffset);
  to.bearing = arithmetic.store(bearing, site::kBearingStored);
}

void computeLegs(LegTable& table, int count, float degreesToRadians, Arithmetic& arithmetic,
                 LongitudeWay way) {
  for (int leg = 1; leg <= count; ++leg) {
    computeLeg(table, leg, degreesToRadians, arithmetic, way);
  }
}

}  // namespace rp
