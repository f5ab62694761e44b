#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/ending_interface.h"
#include "trip/leg_table.h"
#include "trip/plan_table.h"

namespace rp {

// The degree mark of the table's lines the figures are read from: a byte
// no figure holds.
inline constexpr std::uint8_t kFigureDegreeMark = '~';

// The sailing a leg is worked out by, as the table's other forms name it.
inline constexpr std::string_view kMidLatitudeSailing = "mid-latitude";
inline constexpr std::string_view kRhumbSailing = "rhumb";
inline constexpr std::string_view kGreatCircleSailing = "great-circle";

// One line of the world table as figures, without the layout.
struct LegFigures {
  int leg = 0;
  std::string name;    // UTF-8; empty when the point has none
  double north = 0.0;  // the position the table shows, in decimal degrees
  double east = 0.0;
  std::string latitude;   // six decimals, north positive, as a route file has it
  std::string longitude;  // six decimals, east positive
  std::string miles;      // "165.76"
  std::string totalMiles;
  std::string trueCourse;  // "195.2"
  std::string sailing;     // empty at the point of departure
  // The plan's columns; empty or nothing where the table shows none.
  std::string magneticCourse;
  std::optional<std::int64_t> legMinutes;
  std::optional<std::int64_t> runningMinutes;
  std::string arrival;  // ISO 8601 with its offset
};

// The table's columns that depend on the plan.
struct FigureColumns {
  bool magnetic = false;
  bool times = false;
  bool arrival = false;
};

// What the plan's lines after the table say, as figures.
struct PlanFigures {
  std::string speedKnots;  // "6.5"; empty without a speed
  std::optional<std::int64_t> minutesUnderWay;
  std::string departure;  // ISO 8601; empty without one
  std::string arrival;
  std::string variation;  // "14.5W"; empty without one
};

struct TableFigures {
  std::string routeName;
  std::string sailing;
  std::vector<LegFigures> legs;
  FigureColumns columns;
  PlanFigures plan;
};

// A figure's text as a number, whatever the locale's decimal mark.
double figureValue(std::string_view text);

// The figures of legs 0 to count, computed already, with the plan's
// columns when there is one; names[i] is point i's (fewer names: none).
// A count of -1: no legs at all.
TableFigures tableFigures(std::string_view routeName, const LegTable& table, int count,
                          const std::vector<std::string>& names, std::string_view sailing,
                          const PlanColumns* plan, ProgramEnding& ending);

}  // namespace rp
