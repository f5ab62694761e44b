#pragma once

#include <cstdint>
#include <string_view>

#include "services/ending_interface.h"
#include "services/output_channel.h"
#include "trip/leg_table.h"

namespace rp {

inline constexpr std::string_view kReportTemplate =
    "##:  ##! ##.##!    ##! ##.##!    ###.##    ###.##    ###.#!";
inline constexpr std::string_view kColumnHeader =
    "Leg   Latitude     Longitude     N Miles   Cum NM    Bearing";
inline constexpr std::uint8_t kScreenDegreeMark = 248;
inline constexpr std::uint8_t kPrinterDegreeMark = '~';

// The table line of slot i, from wherever the channel's cursor stands.
void tripLine(OutputChannel& channel, const LegTable& table, int leg, std::uint8_t degreeMark,
              ProgramEnding& ending);
// Two empty lines, legs 0 to count, one empty line.
void showTripTable(OutputChannel& console, const LegTable& table, int count, ProgramEnding& ending);
// Title upper-cased, two empty lines, the header, one empty line, legs 0 to count.
void printTripTable(OutputChannel& printer, std::string_view title, const LegTable& table,
                    int count, ProgramEnding& ending);

}  // namespace rp
