#pragma once

#include <string_view>

#include "app/command_line.h"
#include "platform/time_zone.h"
#include "services/gpx_document.h"
#include "trip/plan_table.h"

namespace rp {

// The namespace of OpenCPN's extensions, where it keeps a route's plan.
inline constexpr std::string_view kOpenCpnNamespace = "http://www.opencpn.org";
inline constexpr std::string_view kOpenCpnPrefix = "opencpn";

// The route's own plan where the command line gives none: its speed and
// departure as OpenCPN keeps them (opencpn:planned_speed and
// opencpn:planned_departure in the route's extensions), and each point's
// <magvar>. A value that cannot be read (empty, as OpenCPN writes for a
// route never planned, or a local time the clocks skip) is left unused.
void readRoutePlan(const GpxDocument& document, const Settings& settings, TimeZone& zone,
                   PassagePlan& plan);

// The speed and departure of the command line, written into the route's
// extensions in OpenCPN's forms; true when that changed the route.
bool writeRoutePlan(GpxDocument& document, const Settings& settings, const PassagePlan& plan);

// The run's whole plan, kept in the last trip so that --last brings back the
// same times: the speed and departure in OpenCPN's forms, and in the
// program's own extensions the zone the departure was given in and the
// variation. True when that changed the document.
bool writeKeptPlan(GpxDocument& document, const PassagePlan& plan);
// The kept zone and variation, where the command line gives neither; after
// readRoutePlan, which reads the rest.
void readKeptPlan(const GpxDocument& document, const Settings& settings, PassagePlan& plan);

}  // namespace rp
