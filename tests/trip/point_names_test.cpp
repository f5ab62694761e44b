#include "trip/point_names.h"

#include <gtest/gtest.h>

namespace rp {
namespace {

TEST(PointNamesTest, ANameAfterThePositionIsTakenAndTheRestIsThePosition) {
  const WorldPosition castleHill{{41, 2900, Hemisphere::kNorth}, {71, 1950, Hemisphere::kWest}};
  struct Case {
    const char* line;
    std::optional<WorldPosition> position;
    const char* name;
  };
  const Case cases[] = {
      {"41 29.00N 071 19.50W Castle Hill", castleHill, "Castle Hill"},
      {"41 29.00N 071 19.50W", castleHill, ""},
      {"41 29.00N 071 19.50W   Castle Hill  ", castleHill, "Castle Hill"},
      {"N41 29.00 W071 19.50 Castle Hill", castleHill, "Castle Hill"},
      // A name that starts with a hemisphere's letter or a figure.
      {"41 29.00N 071 19.50W E buoy", castleHill, "E buoy"},
      {"41 29.00N 071 19.50W North Light", castleHill, "North Light"},
      {"41 29.00N 071 19.50W 2 Mile Rock", castleHill, "2 Mile Rock"},
      {"412900 711950 Castle Hill", castleHill, "Castle Hill"},
      {"41 29.00N 071 19.50W Bishop's \"Rock\", 2", castleHill, "Bishop's \"Rock\", 2"},
      // Control bytes of a name typed in a pipe are shown as "?".
      {"41 29.00N 071 19.50W a\x1b[2Jb\x07", castleHill, "a?[2Jb?"},
      // No position before the name.
      {"Castle Hill", std::nullopt, ""},
      {"41 29.00N Castle Hill", std::nullopt, ""},
      {"", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    const std::optional<NamedPosition> named = parseNamedPosition(c.line);
    ASSERT_EQ(named.has_value(), c.position.has_value()) << c.line;
    if (!named) continue;
    EXPECT_EQ(named->position, *c.position) << c.line;
    EXPECT_EQ(named->name, c.name) << c.line;
  }
}

}  // namespace
}  // namespace rp
