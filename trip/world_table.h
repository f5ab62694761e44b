#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "services/ending_interface.h"
#include "services/output_channel.h"
#include "trip/leg_table.h"
#include "trip/trip_edits.h"

namespace rp {

class PlanColumns;

// The world run's table line, by column (from 1):
//
//    1-4   leg number, colon, blank        "##: "
//    5-14  latitude                        "41~30.00'N"
//   15-16  blanks
//   17-27  longitude                       "071~00.00'W"
//   28-37  two blanks, the leg's miles     "  #####.##"
//   38-47  a blank, the running total      " ######.##"
//   48-55  two blanks, the true course     "  ###.#~"
//   56-79  the passage plan's columns, when there is a plan: the magnetic
//          course and the times (trip/plan_table.h).
//
// The positions are written as the echo of an entered position writes
// them, with zeros: two digits of latitude degrees, three of longitude. The
// figures go through the field formatter, as in the fixed form's table.
// No figure overflows its field: a leg is at most about 15300 miles (half
// the globe both ways), fifty of them under 800000, and the course at most
// 360.0. So every line is 55 characters, and 79 at most with the columns to
// come: always under the printer's break after the 80th.
inline constexpr std::string_view kWorldLegTemplate = "##: ";
inline constexpr std::string_view kWorldFiguresTemplate = "  #####.## ######.##  ###.#!";
// The columns to come start after kWorldLineWidth and end by kWorldLineRoom.
inline constexpr int kWorldLineWidth = 55;
inline constexpr int kWorldLineRoom = 79;

// A point's name stands on a line of its own under its leg's line, from
// column 5 (under the latitude) to 79 at most, cut with ".." when longer;
// a leg without a name has no such line. A table with names says so under
// the column header: the plan's columns, and any added later, keep the
// leg's line to themselves.
inline constexpr int kNameColumn = 5;
inline constexpr std::string_view kNameHeader = "    Name";

// The words stand over their columns: right-aligned over the figures.
inline constexpr std::string_view kWorldColumnHeader =
    "Leg Latitude    Longitude     N Miles    Cum NM Bearing";

// The table line of slot i in the world form, from wherever the channel's
// cursor stands; with a plan, its columns after the true course.
void worldTripLine(OutputChannel& channel, const LegTable& table, int leg, std::uint8_t degreeMark,
                   ProgramEnding& ending, const PlanColumns* plan = nullptr);
// The column header, with a plan's words after the table's own.
std::string worldColumnHeader(const PlanColumns* plan);
// The name line of a leg, when it has a name.
void writeNameLine(OutputChannel& channel, const PointTags* names, int leg);
// Whether any of legs 0 to count has a name.
bool anyName(const PointTags* names, int count);
// A plan's lines after the table (speed, departure, arrival, variation),
// after an empty line of their own; nothing when it has none.
void writePlanSummary(OutputChannel& channel, const PlanColumns* plan);

// Two empty lines, the header, one empty line, legs 0 to count, one empty
// line. A plan's lines after the table (speed, departure, arrival) come
// before that last empty line, after one of their own.
void showWorldTripTable(OutputChannel& console, const LegTable& table, int count,
                        ProgramEnding& ending, const PlanColumns* plan = nullptr,
                        const PointTags* names = nullptr);
// Title upper-cased, two empty lines, the header, one empty line, legs 0 to
// count: the fixed form's printout with the world's lines; then a plan's
// lines after an empty one.
void printWorldTripTable(OutputChannel& printer, std::string_view title, const LegTable& table,
                         int count, ProgramEnding& ending, const PlanColumns* plan = nullptr,
                         const PointTags* names = nullptr);

}  // namespace rp
