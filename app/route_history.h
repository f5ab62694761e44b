#pragma once

#include <cstdio>

#include "app/command_line.h"
#include "app/route_start.h"
#include "platform/locale_text.h"
#include "platform/time_zone.h"
#include "trip/plan_table.h"

namespace rp {

// --history, --restore N and --show N, on a route file or the last trip,
// answered without the terminal: the versions kept, newest first; version
// N put back in place of the file (the file as it was kept first, so that
// a restore is undone the same way); version N's table, as --table writes
// it. The status: 0 when done; 2 with one line on `err` for a version that
// is not kept, a file that is no route file or one another run holds.
int answerHistory(TripFiles files, LocaleText& locale, const Settings& settings,
                  const PassagePlan& plan, TimeZone& zone, std::FILE* out, std::FILE* err);

}  // namespace rp
