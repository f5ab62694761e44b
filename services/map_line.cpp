#include "services/map_line.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace rp {

namespace {

constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;

// The longitude of `to` seen from `from`: at most half the globe away.
double unrolledTo(double from, double to, bool east) {
  double delta = std::remainder(to - from, 360.0);
  if (std::fabs(delta) == 180.0) delta = east ? 180.0 : -180.0;
  return from + delta;
}

// The Mercator chart's northing of a latitude (on the sphere).
double mercatorNorthing(double lat) {
  const double clamped = std::clamp(lat, -89.999999, 89.999999);
  return std::log(std::tan(std::numbers::pi / 4.0 + clamped * kRadiansPerDegree / 2.0));
}

struct Vector3 {
  double x;
  double y;
  double z;
};

Vector3 unitVector(LonLat p) {
  const double lat = p.lat * kRadiansPerDegree;
  const double lon = p.lon * kRadiansPerDegree;
  return {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
}

}  // namespace

LegTrack rhumbTrack(LonLat from, LonLat to, bool east) {
  const double endLon = unrolledTo(from.lon, to.lon, east);
  const double startNorthing = mercatorNorthing(from.lat);
  const double endNorthing = mercatorNorthing(to.lat);
  LegTrack track;
  track.at = [=](double fraction) {
    const double lat = from.lat + (to.lat - from.lat) * fraction;
    // Along a parallel, or nearly, the longitude goes evenly with the way.
    if (std::fabs(endNorthing - startNorthing) < 1e-12) {
      return LonLat{from.lon + (endLon - from.lon) * fraction, lat};
    }
    const double share = (mercatorNorthing(lat) - startNorthing) / (endNorthing - startNorthing);
    return LonLat{from.lon + (endLon - from.lon) * share, lat};
  };
  return track;
}

LegTrack greatCircleTrack(LonLat from, LonLat to, bool east) {
  const double endLon = unrolledTo(from.lon, to.lon, east);
  const Vector3 a = unitVector(from);
  const Vector3 b = unitVector(to);
  const double dot = std::clamp(a.x * b.x + a.y * b.y + a.z * b.z, -1.0, 1.0);
  const double angle = std::acos(dot);
  // Points on a meridian through a pole, or antipodes, have no one great
  // circle by their vectors alone: the rhumb line is drawn instead.
  if (angle < 1e-12 || std::fabs(std::sin(angle)) < 1e-9) return rhumbTrack(from, to, east);
  LegTrack track;
  track.at = [=](double fraction) {
    const double wa = std::sin((1.0 - fraction) * angle) / std::sin(angle);
    const double wb = std::sin(fraction * angle) / std::sin(angle);
    const Vector3 p{wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z};
    const double lat = std::atan2(p.z, std::hypot(p.x, p.y)) / kRadiansPerDegree;
    double lon = std::atan2(p.y, p.x) / kRadiansPerDegree;
    // Unrolled along the way: the nearest turn to the straight share.
    const double guess = from.lon + (endLon - from.lon) * fraction;
    lon = guess + std::remainder(lon - guess, 360.0);
    if (fraction == 0.0) return from;
    if (fraction == 1.0) return LonLat{endLon, to.lat};
    return LonLat{lon, lat};
  };
  const double span = std::max(std::fabs(endLon - from.lon), std::fabs(to.lat - from.lat));
  track.pieces = std::max(1, static_cast<int>(std::ceil(span)));
  return track;
}

namespace {

// Where on the leg, between two fractions, the longitude reaches `lon`.
LonLat crossing(const LegTrack& track, double offset, double low, double high, double lon) {
  const bool rising = track.at(high).lon > track.at(low).lon;
  for (int i = 0; i < 80; ++i) {
    const double middle = (low + high) / 2.0;
    const double middleLon = track.at(middle).lon + offset;
    if ((middleLon < lon) == rising) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return LonLat{lon, track.at((low + high) / 2.0).lat};
}

class LineCutter {
 public:
  void add(LonLat point) {
    if (parts_.empty()) parts_.emplace_back();
    parts_.back().push_back(LonLat{point.lon - 360.0 * turn_, point.lat});
  }
  bool fits(double lon) const { return std::fabs(lon - 360.0 * turn_) <= 180.0; }
  // The date line on the side of the current turn that `lon` lies beyond.
  double edgeToward(double lon) const { return 360.0 * turn_ + (lon > 360.0 * turn_ ? 180 : -180); }
  void cross(LonLat onEdge) {
    const std::vector<LonLat>& last = parts_.back();
    const LonLat shown{onEdge.lon - 360.0 * turn_, onEdge.lat};
    // A point already on the date line is not drawn twice.
    if (std::fabs(last.back().lon - shown.lon) > 1e-9 ||
        std::fabs(last.back().lat - shown.lat) > 1e-9) {
      parts_.back().push_back(shown);
    }
    turn_ += onEdge.lon > 360.0 * turn_ ? 1 : -1;
    parts_.emplace_back();
    add(onEdge);
  }
  std::vector<std::vector<LonLat>> parts() && {
    std::erase_if(parts_, [](const std::vector<LonLat>& part) { return part.size() < 2; });
    return std::move(parts_);
  }

 private:
  std::vector<std::vector<LonLat>> parts_;
  int turn_ = 0;
};

}  // namespace

std::vector<std::vector<LonLat>> mapLines(const std::vector<LegTrack>& legs) {
  LineCutter cutter;
  // Whole turns added to a leg's longitudes, so the line runs on unbroken.
  double offset = 0.0;
  for (std::size_t i = 0; i < legs.size(); ++i) {
    const LegTrack& leg = legs[i];
    if (i == 0) {
      cutter.add(leg.at(0.0));
    } else {
      const double turns = (legs[i - 1].at(1.0).lon - leg.at(0.0).lon) / 360.0;
      offset += 360.0 * std::round(turns);
    }
    double previous = 0.0;
    for (int piece = 1; piece <= leg.pieces; ++piece) {
      const double fraction = static_cast<double>(piece) / leg.pieces;
      LonLat point = leg.at(fraction);
      point.lon += offset;
      while (!cutter.fits(point.lon)) {
        cutter.cross(crossing(leg, offset, previous, fraction, cutter.edgeToward(point.lon)));
      }
      cutter.add(point);
      previous = fraction;
    }
  }
  return std::move(cutter).parts();
}

}  // namespace rp
