#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/time_zone.h"
#include "trip/arithmetic.h"

namespace rp {

// --- Speed ---------------------------------------------------------------

// The boat's speed through the water in knots, held exactly as millionths of
// a knot, so that the time on a leg is its miles over the speed with one
// rounding and no binary fraction of the typed decimal in between.
struct Speed {
  std::int64_t millionths = 0;
  friend bool operator==(Speed, Speed) = default;
};

inline constexpr std::int64_t kSlowestSpeed = 100'000;        // 0.1 knots
inline constexpr std::int64_t kFastestSpeed = 1'000'000'000;  // 1000 knots
inline constexpr std::string_view kSpeedExample = "--speed 6.5";

// A plain decimal ("6.5", "6", ".5", "6.00000000") from 0.1 to 1000 knots
// with at most six decimals once trailing zeros are dropped; anything else
// (a sign, an exponent, blanks, other bytes) is nothing.
std::optional<Speed> parseSpeed(std::string_view text);
// The speed as a sailor writes it: "6.5", "6", "0.125".
std::string speedText(Speed speed);
// The route file's form, two decimals at least: "6.50", "6.125".
std::string plannedSpeedText(Speed speed);

// --- Magnetic variation ----------------------------------------------------

// Millionths of a degree, east positive: 14.5W is -14'500'000.
struct Variation {
  std::int64_t millionthsEast = 0;
  friend bool operator==(Variation, Variation) = default;
};

inline constexpr std::string_view kVariationExample = "--variation 14.5W";

// As navigators write it: "14.5W", "3E", "3.25 e", "W14.5", "0"; from 0 to
// 180 degrees, at most six decimals; a variation other than 0 needs its
// letter.
std::optional<Variation> parseVariation(std::string_view text);
// A GPX <magvar>: degrees from 0 up to 360, east positive, so 345.5 is
// 14.5W. Decimals beyond the sixth are rounded.
std::optional<Variation> parseMagvar(std::string_view text);
// "14.5W", "3E", "0".
std::string variationText(Variation variation);

// The course to steer by the compass in tenths of a degree, 0 to 3599: the
// stored true course (0 to 360) plus a westerly variation, minus an easterly
// one, taken exactly and rounded once, halves up. North is 0.0, also where
// the true course beside it shows 360.0.
std::int64_t magneticTenths(float trueCourse, Variation variation);
// Those tenths stored single, as every course is.
float magneticCourse(Arithmetic& arithmetic, float trueCourse, Variation variation);

// --- Time under way --------------------------------------------------------

// Minutes beyond this are shown as this: ten thousand years, far past any
// passage the table can hold, and far inside a 64-bit count of seconds.
inline constexpr std::int64_t kLongestMinutes = std::int64_t{10'000} * 366 * 24 * 60;

// The whole minutes needed for a distance at a speed, halves rounded up.
std::int64_t minutesUnderWay(Arithmetic& arithmetic, float miles, Speed speed);

// Hours and minutes ("7h05", "31h40") while the passage keeps within 99
// hours and 59 minutes; past that every time of it is days, hours and
// minutes ("2d07h40").
enum class DurationForm { hours, days };
DurationForm durationFormFor(std::int64_t passageMinutes);
std::string durationText(std::int64_t minutes, DurationForm form);

// --- Dates and zones -------------------------------------------------------

struct CivilTime {
  int year = 1970;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  friend bool operator==(const CivilTime&, const CivilTime&) = default;
};

// Days from 1970-01-01 in the proleptic Gregorian calendar, and back.
std::int64_t daysFromCivil(std::int64_t year, int month, int day);
CivilTime civilFromSeconds(std::int64_t seconds);
// The seconds since 1970-01-01 00:00 of a civil time read as UTC.
std::int64_t secondsFromCivil(const CivilTime& civil);
int daysInMonth(std::int64_t year, int month);

// How a departure was given, and so the zone its arrivals are shown in.
enum class ZoneKind { utc, fixedOffset, local };

struct DepartureText {
  CivilTime civil;
  ZoneKind zone = ZoneKind::local;
  int offsetSeconds = 0;  // of a fixed offset, east positive
  friend bool operator==(const DepartureText&, const DepartureText&) = default;
};

inline constexpr std::string_view kDepartExample = "--depart 2027-06-01T06:00Z";

// ISO 8601 in its extended form: a date, "T", a time of hours and minutes
// (seconds and a fraction of them allowed; the fraction is dropped), then "Z", an offset
// (+hh:mm, +hhmm, +hh) or nothing for local time. Years 0001 to 9999.
std::optional<DepartureText> parseDeparture(std::string_view text);

struct Departure {
  std::int64_t instant = 0;  // seconds since 1970-01-01 00:00 UTC
  ZoneKind zone = ZoneKind::utc;
  int offsetSeconds = 0;
  friend bool operator==(const Departure&, const Departure&) = default;
};

// The instant of a departure. A local time that the clocks skip (the hour
// of a change to summer time) is nothing; one that they pass twice is its
// first passing.
std::optional<Departure> resolveDeparture(const DepartureText& text, TimeZone& zone);

// An instant as a clock in the departure's zone shows it, to the minute
// (seconds rounded, half a minute up, the departure's as every arrival's). A local zone that cannot
// tell the offset of an instant shows it in UTC.
struct ZonedTime {
  CivilTime civil;
  ZoneKind zone = ZoneKind::utc;
  int offsetSeconds = 0;
  std::string abbreviation;
};
ZonedTime zonedTime(std::int64_t instant, const Departure& departure, TimeZone& zone);

// "2027-06-14T12:00-04:00", "2027-06-14T16:00Z"; a year past 9999 in the
// expanded form, "+10000-01-04T23:51Z".
std::string isoText(const ZonedTime& time);
// The route file's form: UTC to the second, "2027-06-14T16:00:00Z".
std::string plannedDepartureText(std::int64_t instant);

// A route's own values (opencpn:planned_speed, opencpn:planned_departure),
// blanks around them allowed as XML has them; an empty element, as
// OpenCPN writes for a route never planned, and a speed of 0 are nothing. A
// departure without a zone is UTC.
std::optional<Speed> parsePlannedSpeed(std::string_view text);
std::optional<DepartureText> parsePlannedDeparture(std::string_view text);

// --- Refusals --------------------------------------------------------------

// A value as it can be shown on one line: printable ASCII as it is, any
// other byte as \xNN, long values cut short.
std::string shownValue(std::string_view value);
// The one-line refusals of the three options' values.
std::string speedRefusal(std::string_view value);
std::string departRefusal(std::string_view value);
std::string skippedDepartureRefusal(std::string_view value);
std::string variationRefusal(std::string_view value);

}  // namespace rp
