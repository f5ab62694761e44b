/*
 * Carries speed and departure between the command line and a route's extensions, and reads each
 * point's variation. What the command line gives wins: reading fills only what it left out, and
 * writing stores only what it gave.
 */
#include "app/route_plan.h"

#include <optional>
#include <string>

namespace rp {

namespace {

constexpr std::string_view kPlannedSpeed = "planned_speed";
constexpr std::string_view kPlannedDeparture = "planned_departure";

}  // namespace

void readRoutePlan(const GpxDocument& document, const Settings& settings, TimeZone& zone,
                   PassagePlan& plan) {
  if (!settings.speed) {
    if (const std::optional<std::string> text =
            document.routeExtension(kOpenCpnNamespace, kPlannedSpeed)) {
      plan.speed = parsePlannedSpeed(*text);
    }
  }
  if (!settings.departure) {
    if (const std::optional<std::string> text =
            document.routeExtension(kOpenCpnNamespace, kPlannedDeparture)) {
      if (const std::optional<DepartureText> departure = parsePlannedDeparture(*text)) {
        plan.departure = resolveDeparture(*departure, zone);
      }
    }
  }
  const std::vector<GpxPoint>& points = document.points();
  // Stops at the shorter of the two, so points beyond the plan's capacity are passed over.
  for (std::size_t i = 0; i < points.size() && i < plan.pointVariation.size(); ++i) {
    if (!points[i].magvar.empty()) plan.pointVariation.at(i) = parseMagvar(points[i].magvar);
  }
}

bool writeRoutePlan(GpxDocument& document, const Settings& settings, const PassagePlan& plan) {
  bool changed = false;
  const auto set = [&](std::string_view name, const std::string& value) {
    // An extension that is missing compares unequal and is written. An equal one is left alone, so
    // the caller does not save the file for nothing.
    if (document.routeExtension(kOpenCpnNamespace, name) == value) return;
    document.setRouteExtension(kOpenCpnNamespace, kOpenCpnPrefix, name, value);
    changed = true;
  };
  if (settings.speed) set(kPlannedSpeed, plannedSpeedText(*settings.speed));
  if (settings.departure && plan.departure) {
    set(kPlannedDeparture, plannedDepartureText(plan.departure->instant));
  }
  return changed;
}

}  // namespace rp
