/*
 * Moves a passage plan between a PassagePlan and the extensions of a GPX route. readRoutePlan and
 * readKeptPlan fill the plan from the document, passing over a speed, departure or variation that
 * the settings already give; writeRoutePlan and writeKeptPlan go the other way and report whether
 * an extension's text changed. Speed and departure lie in OpenCPN's namespace, zone and variation
 * in the program's own. readKeptPlan puts a zone on a departure that is already in the plan, so it
 * has to run after readRoutePlan.
 */
#include "app/route_plan.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <string>

#include "trip/trip_keeping.h"

namespace rp {

namespace {

constexpr std::string_view kPlannedSpeed = "planned_speed";
constexpr std::string_view kPlannedDeparture = "planned_departure";
constexpr std::string_view kDepartureZone = "departure_zone";
constexpr std::string_view kVariation = "variation";

// "Z", "local", or an offset east of Greenwich: "+05:30", "-04:00".
std::string zoneText(const Departure& departure) {
  switch (departure.zone) {
    case ZoneKind::utc:
      return "Z";
    case ZoneKind::local:
      return "local";
    case ZoneKind::fixedOffset:
      break;
  }
  // The sign is taken off first, so that it is printed once and the remainder is not negative:
  // -16200 seconds give 270 minutes, then "-04:30".
  const int minutes =
      (departure.offsetSeconds < 0 ? -departure.offsetSeconds : departure.offsetSeconds) / 60;
  char text[16];
  // The % 100 holds the hours to two digits, so the text has the six characters readZone asks for.
  std::snprintf(text, sizeof text, "%c%02d:%02d", departure.offsetSeconds < 0 ? '-' : '+',
                minutes / 60 % 100, minutes % 60);
  return text;
}

// Nothing for a text that names no zone.
bool readZone(std::string_view text, Departure& departure) {
  // Zone and offset are all that is set here; the instant of the departure stays as the caller had
  // it.
  if (text == "Z" || text == "local") {
    departure.zone = text == "Z" ? ZoneKind::utc : ZoneKind::local;
    departure.offsetSeconds = 0;
    return true;
  }
  // The length is tested first, which makes the indexes after it valid; an empty text is refused
  // here too.
  if (text.size() != 6 || (text[0] != '+' && text[0] != '-') || text[3] != ':') {
    return false;
  }
  int hours = -1;
  int minutes = -1;
  const auto h = std::from_chars(text.data() + 1, text.data() + 3, hours);
  const auto m = std::from_chars(text.data() + 4, text.data() + 6, minutes);
  if (h.ptr != text.data() + 3 || m.ptr != text.data() + 6 || hours > 23 || minutes > 59) {
    return false;
  }
  // Nothing is stored before this point, so a refused text leaves the departure as it was.
  departure.zone = ZoneKind::fixedOffset;
  // The sign covers the whole sum: "-04:30" is -(14400 + 1800) = -16200 seconds, not four hours
  // back and thirty minutes forward.
  departure.offsetSeconds = (text[0] == '-' ? -1 : 1) * (hours * 3600 + minutes * 60);
  return true;
}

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
      // Two steps, since a local time needs the zone to become an instant. A text that does not
      // parse leaves plan.departure alone.
      if (const std::optional<DepartureText> departure = parsePlannedDeparture(*text)) {
        plan.departure = resolveDeparture(*departure, zone);
      }
    }
  }
  const std::vector<GpxPoint>& points = document.points();
  // Bounded by both lists, as their lengths may differ; a point without a magvar leaves its entry
  // untouched. The settings are not consulted here.
  for (std::size_t i = 0; i < points.size() && i < plan.pointVariation.size(); ++i) {
    if (!points[i].magvar.empty()) plan.pointVariation.at(i) = parseMagvar(points[i].magvar);
  }
}

bool writeRoutePlan(GpxDocument& document, const Settings& settings, const PassagePlan& plan) {
  bool changed = false;
  const auto set = [&](std::string_view name, const std::string& value) {
    // A missing extension compares unequal to any value and so is written; an equal text leaves
    // the document alone and does not count as a change.
    if (document.routeExtension(kOpenCpnNamespace, name) == value) return;
    document.setRouteExtension(kOpenCpnNamespace, kOpenCpnPrefix, name, value);
    changed = true;
  };
  if (settings.speed) set(kPlannedSpeed, plannedSpeedText(*settings.speed));
  // The settings decide whether to write, the plan gives the resolved instant. A departure that
  // came from the route itself is not written back.
  if (settings.departure && plan.departure) {
    set(kPlannedDeparture, plannedDepartureText(plan.departure->instant));
  }
  return changed;
}

bool writeKeptPlan(GpxDocument& document, const PassagePlan& plan) {
  bool changed = false;
  // Takes the namespace and prefix as well, because this plan is spread over two namespaces.
  const auto set = [&](std::string_view space, std::string_view prefix, std::string_view name,
                       const std::string& value) {
    if (document.routeExtension(space, name) == value) return;
    document.setRouteExtension(space, prefix, name, value);
    changed = true;
  };
  if (plan.speed)
    set(kOpenCpnNamespace, kOpenCpnPrefix, kPlannedSpeed, plannedSpeedText(*plan.speed));
  // Instant and zone are written together, since readKeptPlan joins them again. A value the plan
  // lacks writes nothing and leaves an extension already there.
  if (plan.departure) {
    set(kOpenCpnNamespace, kOpenCpnPrefix, kPlannedDeparture,
        plannedDepartureText(plan.departure->instant));
    set(kOwnNamespace, kOwnPrefix, kDepartureZone, zoneText(*plan.departure));
  }
  if (plan.variation) set(kOwnNamespace, kOwnPrefix, kVariation, variationText(*plan.variation));
  return changed;
}

void readKeptPlan(const GpxDocument& document, const Settings& settings, PassagePlan& plan) {
  if (!settings.departure && plan.departure) {
    if (const std::optional<std::string> zone =
            document.routeExtension(kOwnNamespace, kDepartureZone)) {
      // Working on a copy keeps the instant: the moment stays the same, and zone and offset change
      // if the text can be read.
      Departure kept = *plan.departure;
      if (readZone(*zone, kept)) plan.departure = kept;
    }
  }
  if (!settings.variation) {
    if (const std::optional<std::string> text =
            document.routeExtension(kOwnNamespace, kVariation)) {
      if (const std::optional<Variation> variation = parseVariation(*text))
        plan.variation = variation;
    }
  }
}

}  // namespace rp
