#pragma once

#include <cstdio>

#include "app/command_line.h"
#include "app/route_start.h"
#include "platform/locale_text.h"
#include "platform/time_zone.h"
#include "trip/plan_table.h"

namespace rp {

// --table ROUTE.gpx (- for standard input): the route's world table on
// `out` in the user's locale, after the route's name as a title line and
// the column header, with nothing asked. 0 when written; else 2 with one
// line on `err` (the route refused, or a figure the arithmetic cannot
// give), or 1 when `out` cannot take it.
// With a plan (the command line's, else the route's own), its columns and
// lines as the world run shows them.
int writeRouteTable(TripFiles files, LocaleText& locale, const Settings& settings,
                    const PassagePlan& plan, TimeZone& zone, std::FILE* out, std::FILE* err);
// The same of a route's bytes, named `source` in a refusal.
int writeTableOf(const XmlCalls& xml, std::string_view bytes, const std::string& source,
                 LocaleText& locale, const Settings& settings, const PassagePlan& plan,
                 TimeZone& zone, std::FILE* out, std::FILE* err);

}  // namespace rp
