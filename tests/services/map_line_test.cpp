/*
 * Checks how mapLines turns the legs of a trip into lines for a map that runs from -180 to 180
 * degrees. Legs are built as rhumb or great-circle tracks, joined into one line, and split into
 * parts where that line crosses the date line. A part ends on one edge of the map and the next
 * begins at the same latitude on the other edge.
 */
#include "services/map_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace rp {
namespace {

using Parts = std::vector<std::vector<LonLat>>;

std::string shown(const Parts& parts) {
  std::string text;
  for (const std::vector<LonLat>& part : parts) {
    text += "[";
    for (const LonLat& p : part) {
      text += "(" + std::to_string(p.lon) + " " + std::to_string(p.lat) + ")";
    }
    text += "]";
  }
  return text;
}

// Joins neighbouring points, so n points give n - 1 legs. Starting at 1 also makes an empty list
// give no legs. The flag does not force an eastward course: it matters when both ways are equally
// long.
std::vector<LegTrack> rhumbLegs(const std::vector<LonLat>& points, bool east = true) {
  std::vector<LegTrack> legs;
  for (std::size_t i = 1; i < points.size(); ++i) {
    legs.push_back(rhumbTrack(points[i - 1], points[i], east));
  }
  return legs;
}

// The size checks return from this helper before an index could run past the end.
void expectParts(const Parts& got, const Parts& wanted) {
  SCOPED_TRACE(shown(got));
  ASSERT_EQ(got.size(), wanted.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    ASSERT_EQ(got[i].size(), wanted[i].size()) << "part " << i;
    for (std::size_t j = 0; j < got[i].size(); ++j) {
      EXPECT_NEAR(got[i][j].lon, wanted[i][j].lon, 1e-6) << "part " << i << " point " << j;
      EXPECT_NEAR(got[i][j].lat, wanted[i][j].lat, 1e-6) << "part " << i << " point " << j;
    }
  }
}

// The end of one leg is the start of the next and must appear once: two legs give three points,
// not four.
TEST(MapLineTest, ALineThatStaysOnOneSideIsOnePart) {
  expectParts(mapLines(rhumbLegs({{-71, 41.5}, {-64.7, 32.4}, {-61, 20}})),
              {{{-71, 41.5}, {-64.7, 32.4}, {-61, 20}}});
  // Across the prime meridian nothing is cut.
  expectParts(mapLines(rhumbLegs({{-1.5, 50}, {2, 51}})), {{{-1.5, 50}, {2, 51}}});
  // No legs, no line.
  EXPECT_TRUE(mapLines({}).empty());
}

TEST(MapLineTest, ALineAcrossTheDateLineIsCutThereBothWays) {
  // Along a parallel the cut is at the same latitude.
  expectParts(mapLines(rhumbLegs({{170, -20}, {-170, -20}})),
              {{{170, -20}, {180, -20}}, {{-180, -20}, {-170, -20}}});
  // Westward the signs swap: the first part ends at -180 and the next starts at 180.
  expectParts(mapLines(rhumbLegs({{-170, 10}, {170, 10}})),
              {{{-170, 10}, {-180, 10}}, {{180, 10}, {170, 10}}});
  // Over and back: three parts, each within -180..180.
  const Parts there = mapLines(rhumbLegs({{175, 0}, {-175, 0}, {178, 1}}));
  // Both legs cross the date line, and two cuts make three parts.
  ASSERT_EQ(there.size(), 3U) << shown(there);
  for (const std::vector<LonLat>& part : there) {
    for (const LonLat& p : part) {
      EXPECT_LE(std::fabs(p.lon), 180.0) << shown(there);
    }
  }
}

TEST(MapLineTest, TheCutIsWhereTheRhumbLineMeetsTheDateLine) {
  // Half the longitude on each side: the Mercator northing halfway, which
  // is nearer the pole than the latitudes' mean.
  const Parts parts = mapLines(rhumbLegs({{170, 0}, {-170, 60}}));
  ASSERT_EQ(parts.size(), 2U) << shown(parts);
  const double cut = parts[0].back().lat;
  EXPECT_NEAR(parts[1].front().lat, cut, 1e-9);
  // The northing of latitude 60 is ln(tan 75°), about 1.317. Half of it, 0.658, converts back to
  // about 35.26 degrees, against a mean latitude of 30.
  const double northing =
      std::log(std::tan(std::numbers::pi / 4 + 60 * std::numbers::pi / 360)) / 2;
  EXPECT_NEAR(cut,
              (2 * std::atan(std::exp(northing)) - std::numbers::pi / 2) * 180 / std::numbers::pi,
              1e-6);
  EXPECT_GT(cut, 30.0);
}

// 180 and -180 are the same meridian, so both inputs give the same parts, without an extra part of
// no length at the cut.
TEST(MapLineTest, APointOnTheDateLineIsNotDrawnTwice) {
  expectParts(mapLines(rhumbLegs({{170, 5}, {180, 5}, {-170, 5}})),
              {{{170, 5}, {180, 5}}, {{-180, 5}, {-170, 5}}});
  expectParts(mapLines(rhumbLegs({{170, 5}, {-180, 5}, {-170, 5}})),
              {{{170, 5}, {180, 5}}, {{-180, 5}, {-170, 5}}});
}

TEST(MapLineTest, HalfTheGlobeGoesTheWayItIsSailed) {
  expectParts(mapLines(rhumbLegs({{0, 0}, {180, 0}}, true)), {{{0, 0}, {180, 0}}});
  // The end point is given as 180 but drawn at -180, the edge that a westward line reaches.
  expectParts(mapLines(rhumbLegs({{0, 0}, {180, 0}}, false)), {{{0, 0}, {-180, 0}}});
}

TEST(MapLineTest, AGreatCircleIsDrawnAPointEveryDegreeOrSo) {
  // New York to the Lizard: the great circle runs north of both ends.
  const LegTrack track = greatCircleTrack({-74, 40.5}, {-5.2, 49.9}, true);
  // The ends are 68.8 degrees of longitude apart, so steps of about one degree need at least 69
  // pieces.
  EXPECT_GE(track.pieces, 69);
  const Parts parts = mapLines({track});
  ASSERT_EQ(parts.size(), 1U);
  EXPECT_EQ(parts[0].size(), static_cast<std::size_t>(track.pieces) + 1);
  EXPECT_NEAR(parts[0].front().lon, -74, 1e-9);
  EXPECT_NEAR(parts[0].back().lon, -5.2, 1e-9);
  double northmost = -90;
  for (std::size_t i = 1; i < parts[0].size(); ++i) {
    northmost = std::max(northmost, parts[0][i].lat);
    EXPECT_GT(parts[0][i].lon, parts[0][i - 1].lon);
    EXPECT_LT(parts[0][i].lon - parts[0][i - 1].lon, 1.5);
  }
  // Both ends lie below 50 degrees, so a straight line between them could not get this far north.
  EXPECT_GT(northmost, 51.0);
  // Across the Pacific, cut at the date line like any other line.
  const Parts pacific = mapLines({greatCircleTrack({141, 35}, {-123, 38}, true)});
  ASSERT_EQ(pacific.size(), 2U);
  EXPECT_NEAR(pacific[0].back().lon, 180, 1e-9);
  EXPECT_NEAR(pacific[1].front().lon, -180, 1e-9);
  EXPECT_NEAR(pacific[0].back().lat, pacific[1].front().lat, 1e-9);
  // Again well north of both ends, at 35 and 38 degrees: the cut lies on the curve.
  EXPECT_GT(pacific[0].back().lat, 45.0);
}

}  // namespace
}  // namespace rp
