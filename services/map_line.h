#pragma once

#include <functional>
#include <vector>

namespace rp {

// A position on the map in decimal degrees, east and north positive.
struct LonLat {
  double lon = 0.0;
  double lat = 0.0;
};

// One leg as it is sailed: the position at a fraction of the way (0 the
// start, 1 the end), its longitude unrolled from the start's, so that a leg
// across the date line runs past 180 or -180 rather than jumping; and how
// many pieces a map needs to draw it (1: a straight piece).
struct LegTrack {
  std::function<LonLat(double fraction)> at;
  int pieces = 1;
};

// The rhumb line from one point to the next, the short way round: a
// straight line on a Mercator chart. `east` says which way a leg of exactly
// 180 degrees of longitude goes.
LegTrack rhumbTrack(LonLat from, LonLat to, bool east);
// The great circle on the sphere, a piece every degree or so of longitude
// (or of latitude, where it runs nearer north and south).
LegTrack greatCircleTrack(LonLat from, LonLat to, bool east);

// The legs' line as a map draws it: one part, or several cut where the line
// crosses the date line, so each part's longitudes lie within -180 to 180,
// a part ending on one side of the date line and the next starting at the
// same latitude on the other. Parts of fewer than two points are left out.
std::vector<std::vector<LonLat>> mapLines(const std::vector<LegTrack>& legs);

}  // namespace rp
