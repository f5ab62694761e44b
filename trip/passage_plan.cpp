/*
 * Turns the text of a speed, a magnetic variation or a departure into exact integers, works out
 * minutes, magnetic courses and clock times from them, and writes the results back as text.
 * Decimals pass through one digit reader into millionths, so no binary fraction enters before the
 * final division. A parser returns nothing for text it does not accept, and the wording of the
 * message is left to the separate refusal functions. A departure takes two steps: parseDeparture
 * checks form and calendar, then resolveDeparture fixes the instant, asking the time zone only for
 * local times. zonedTime goes the other way, from an instant to a clock in the departure's zone.
 * Nothing is kept between calls.
 */
#include "trip/passage_plan.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <vector>

#include "services/failure_sites.h"

namespace rp {
namespace {

constexpr std::int64_t kMillion = 1'000'000;
constexpr std::int64_t kFullCircle = 360 * kMillion;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A plain decimal of digits with at most one point and at least one digit,
// as whole millionths. Decimals past the sixth must be zeros unless
// roundExcess, which rounds them half up instead. Nothing when the text is
// anything else or the value passes limit (millionths).
std::optional<std::int64_t> millionthsFromDecimal(std::string_view text, std::int64_t limit,
                                                  bool roundExcess) {
  // The number is built digit by digit in integers. "6.5" leaves whole 6, fraction 5 and
  // fractionDigits 1, and the padding below makes that 6500000.
  std::int64_t whole = 0;
  std::int64_t fraction = 0;
  int fractionDigits = 0;
  bool point = false;
  bool anyDigit = false;
  bool roundUp = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Only the first point is taken here; a second one falls through to the digit test and refuses
    // the text.
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (!isDigit(c)) return std::nullopt;
    anyDigit = true;
    const int digit = c - '0';
    if (!point) {
      whole = whole * 10 + digit;
      // Testing after every digit stops a long run of digits before whole can overflow.
      if (whole > limit / kMillion) return std::nullopt;
    } else if (fractionDigits < 6) {
      fraction = fraction * 10 + digit;
      ++fractionDigits;
    } else if (roundExcess) {
      // The seventh decimal alone decides the rounding. Setting the count to 7 keeps later digits
      // from changing it, so 0.1234565 becomes 123457 millionths.
      if (fractionDigits == 6) roundUp = digit >= 5;
      fractionDigits = 7;
    } else if (digit != 0) {
      return std::nullopt;
    }
  }
  if (!anyDigit) return std::nullopt;
  // Pads to six places: the 5 of "6.5" is multiplied by ten five times and becomes 500000.
  for (int d = std::min(fractionDigits, 6); d < 6; ++d) fraction *= 10;
  const std::int64_t value = whole * kMillion + fraction + (roundUp ? 1 : 0);
  // The test in the loop sees whole units only, so 1000.5 against a limit of 1000 gets past it and
  // is caught here.
  if (value > limit) return std::nullopt;
  return value;
}

// millionths as a decimal with at least minDecimals places and no other
// trailing zeros: 6500000 with 0 is "6.5", with 2 "6.50".
std::string decimalText(std::int64_t millionths, int minDecimals) {
  // The value must not be negative: quotient and remainder would each carry a sign. Callers pass a
  // magnitude and add the direction themselves.
  std::string text = std::to_string(millionths / kMillion);
  std::array<char, 8> digits{};
  // The zero padding keeps the place of small fractions: 6050000 gives "050000", which is trimmed
  // to "6.05".
  std::snprintf(digits.data(), digits.size(), "%06lld",
                static_cast<long long>(millionths % kMillion));
  std::string fraction(digits.data(), 6);
  while (fraction.size() > static_cast<std::size_t>(minDecimals) && fraction.back() == '0') {
    fraction.pop_back();
  }
  if (!fraction.empty()) text += "." + fraction;
  return text;
}

std::string_view withoutBlanks(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Integer division in C++ cuts toward zero, which would put times before 1970 on the wrong day.
// Here -1 over 86400 is -1, not 0.
std::int64_t floorDivide(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// The whole part of a non-negative value below 2^63.
std::int64_t wholePart(Extended x) {
  // Below 1 the exponent is negative and the shift would exceed 63, which is undefined for a
  // 64-bit value.
  if (x < Extended(1)) return 0;
  const int e = x.biasedExponent() - Extended::kExponentBias;
  // The significand has its units bit at 63, so shifting by 63 - e leaves the whole part. For 5.5,
  // e is 2 and the top three bits, 101, give 5.
  return static_cast<std::int64_t>(x.significand() >> (63 - e));
}

// Reads n digits at text[at...] into value.
bool readDigits(std::string_view text, std::size_t& at, int n, int& value) {
  // The length is checked once for all n digits, so the loop can index freely. On a non-digit, at
  // has already moved on, so a caller must give up rather than try another reading from there.
  if (at + static_cast<std::size_t>(n) > text.size()) return false;
  value = 0;
  for (int i = 0; i < n; ++i) {
    const char c = text[at++];
    if (!isDigit(c)) return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

// On a mismatch at stays put, which lets parseDeparture probe for optional parts. The text is
// raised to upper case but wanted is not, so wanted must be a capital or a non-letter; "t" and "z"
// are accepted this way.
bool readChar(std::string_view text, std::size_t& at, char wanted) {
  if (at >= text.size() || upper(text[at]) != wanted) return false;
  ++at;
  return true;
}

std::string twoDigits(int value) {
  std::array<char, 4> out{};
  std::snprintf(out.data(), out.size(), "%02d", value);
  return std::string(out.data());
}

std::string dateAndMinute(const CivilTime& c) {
  // A year past 9999 in ISO 8601's expanded form, signed: "+10000-01-04".
  std::array<char, 32> out{};
  std::snprintf(out.data(), out.size(),
                c.year > 9999 ? "%+06d-%02d-%02dT%02d:%02d" : "%04d-%02d-%02dT%02d:%02d", c.year,
                c.month, c.day, c.hour, c.minute);
  return std::string(out.data());
}

std::string offsetText(int seconds) {
  const char sign = seconds < 0 ? '-' : '+';
  // The sign is taken off first so that an offset under an hour keeps it: -1800 gives "-00:30".
  // Seconds of an offset are dropped.
  const int magnitude = seconds < 0 ? -seconds : seconds;
  return sign + twoDigits(magnitude / 3600) + ":" + twoDigits(magnitude / 60 % 60);
}

std::string refusal(std::string_view option, std::string_view value, std::string_view wants,
                    std::string_view example) {
  return "routeplotter: " + std::string(option) + " \"" + shownValue(value) +
         "\" refused: " + std::string(wants) + ", for example " + std::string(example);
}

}  // namespace

// --- Speed ---------------------------------------------------------------

std::optional<Speed> parseSpeed(std::string_view text) {
  const std::optional<std::int64_t> value = millionthsFromDecimal(text, kFastestSpeed, false);
  // The reader enforces only the upper limit. The lower one matters beyond the range shown to the
  // user: it keeps zero out of the divisor in minutesUnderWay.
  if (!value || *value < kSlowestSpeed) return std::nullopt;
  return Speed{*value};
}

std::string speedText(Speed speed) { return decimalText(speed.millionths, 0); }

std::string plannedSpeedText(Speed speed) { return decimalText(speed.millionths, 2); }

// --- Magnetic variation ----------------------------------------------------

std::optional<Variation> parseVariation(std::string_view text) {
  char letter = 0;
  // The front letter is tried first and only one letter is removed, so "W14.5E" still holds its E
  // and the decimal reader refuses it. One space between letter and number is allowed.
  if (!text.empty() && (upper(text.front()) == 'E' || upper(text.front()) == 'W')) {
    letter = upper(text.front());
    text.remove_prefix(1);
    if (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  } else if (!text.empty() && (upper(text.back()) == 'E' || upper(text.back()) == 'W')) {
    letter = upper(text.back());
    text.remove_suffix(1);
    if (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  }
  const std::optional<std::int64_t> value = millionthsFromDecimal(text, 180 * kMillion, false);
  if (!value) return std::nullopt;
  // A bare 3 does not say east or west, so it is refused; zero needs no direction.
  if (letter == 0 && *value != 0) return std::nullopt;
  return Variation{letter == 'W' ? -*value : *value};
}

std::optional<Variation> parseMagvar(std::string_view text) {
  // The schema's whitespace around a decimal, and its optional plus sign.
  text = withoutBlanks(text);
  if (text.empty()) return std::nullopt;
  if (text.front() == '+') text.remove_prefix(1);
  // The limit is the full circle itself, so that 359.9999999, which rounds up to it, is not
  // refused here.
  const std::optional<std::int64_t> value = millionthsFromDecimal(text, kFullCircle, true);
  // The written whole part tells a typed 360, which is refused, from a value that only rounded up
  // to 360. Leading zeros go first, so "0360" is refused too.
  std::string_view whole = text.substr(0, text.find('.'));
  while (whole.size() > 1 && whole.front() == '0') whole.remove_prefix(1);
  if (!value || whole == "360") return std::nullopt;
  // Just below 360, rounded up to it, is north again.
  if (*value == kFullCircle) return Variation{0};
  // Values past 180 become westerly: 345.5 turns into -14.5 degrees, while 180 itself stays east.
  return Variation{*value <= 180 * kMillion ? *value : *value - kFullCircle};
}

std::string variationText(Variation variation) {
  if (variation.millionthsEast == 0) return "0";
  const bool west = variation.millionthsEast < 0;
  return decimalText(west ? -variation.millionthsEast : variation.millionthsEast, 0) +
         (west ? "W" : "E");
}

// Works on the bits of the single so that the only rounding is the final one to tenths. A course
// of 45.25 with 14.5W gives 45250000 + 14500000 = 59750000 millionths; adding half a tenth and
// dividing gives 598, shown as 59.8. The sign bit is masked off, so the course must not be
// negative.
std::int64_t magneticTenths(float trueCourse, Variation variation) {
  // The stored course is a single's significand over a power of two; at
  // most 360, so over 2^15 or more.
  const auto bits = std::bit_cast<std::uint32_t>(trueCourse);
  const int biased = static_cast<int>(bits >> 23 & 0xFFU);
  // A normal single has an implied leading one that is not stored; a zero exponent field means it
  // is absent.
  const std::uint64_t significand = (bits & 0x7FFFFFU) | (biased != 0 ? 0x800000U : 0U);
  // The value is significand / 2^shift: 23 fraction bits plus the bias of 127, less the stored
  // exponent. For 360 that field is 135, so shift is 15.
  const int shift = biased != 0 ? 150 - biased : 149;
  // The course in millionths of a degree, the variation's unit: its whole
  // part, and whether anything is left below it.
  const std::uint64_t scaled = significand * static_cast<std::uint64_t>(kMillion);
  // Shifting a 64-bit value by 64 or more is undefined. The scaled value stays below 2^44, so its
  // whole part is zero there anyway.
  const bool beyond = shift >= 64;
  const auto whole = static_cast<std::int64_t>(beyond ? 0 : scaled >> shift);
  const bool rest = beyond ? scaled != 0 : (scaled & ((std::uint64_t{1} << shift) - 1)) != 0;
  // What is left below the millionth moves no rounding: the halves of the
  // tenths are whole millionths. It only tells 360 from a little past it.
  std::int64_t magnetic = whole - variation.millionthsEast;
  // One turn is enough either way: a course of 0 to 360 and a variation within 180 give -180 to
  // 540. A course of 5 with 10E gives -5, which becomes 355.
  if (magnetic < 0) {
    magnetic += kFullCircle;
  } else if (magnetic > kFullCircle || (magnetic == kFullCircle && rest)) {
    magnetic -= kFullCircle;
  }
  // Halves up; north is 0.0 however it is reached.
  return (magnetic + kMillion / 20) / (kMillion / 10) % 3600;
}

float magneticCourse(Arithmetic& arithmetic, float trueCourse, Variation variation) {
  // The tenths are already settled, so this division only finds the single nearest to them.
  return arithmetic.store(arithmetic.divide(Extended(magneticTenths(trueCourse, variation)),
                                            Extended(10), site::kMagneticStored),
                          site::kMagneticStored);
}

// --- Time under way --------------------------------------------------------

std::int64_t minutesUnderWay(Arithmetic& arithmetic, float miles, Speed speed) {
  // miles x 60 x 10^6 is exact (42 bits at most), so the one rounding is
  // the division's, far below the half minute.
  const Extended scaled =
      arithmetic.multiply(Extended(miles), Extended(60 * kMillion), site::kMinutesScaled);
  // Both factors of a million cancel: 13 miles at 6.5 knots is 780000000 / 6500000 = 120 minutes.
  // The speed must not be zero, which parseSpeed ensures for typed values.
  const Extended minutes =
      arithmetic.divide(scaled, Extended(speed.millionths), site::kMinutesAtSpeed);
  if (!(minutes > Extended(0))) return 0;
  // The cap comes before wholePart, which needs a value below 2^63.
  if (!(minutes < Extended(kLongestMinutes))) return kLongestMinutes;
  // Adding a half and cutting off the fraction rounds halves up: 119.5 becomes 120.
  return wholePart(arithmetic.add(minutes, Extended(0.5), site::kMinutesRounded));
}

DurationForm durationFormFor(std::int64_t passageMinutes) {
  // 5999 minutes is still "99h59"; 6000 is written "4d04h00".
  return passageMinutes >= 100 * 60 ? DurationForm::days : DurationForm::hours;
}

std::string durationText(std::int64_t minutes, DurationForm form) {
  const std::int64_t hours = minutes / 60;
  const std::string rest = twoDigits(static_cast<int>(minutes % 60));
  if (form == DurationForm::hours) return std::to_string(hours) + "h" + rest;
  // The hours are padded only after a day count: 3340 minutes is 55 hours 40, written "2d07h40".
  return std::to_string(hours / 24) + "d" + twoDigits(static_cast<int>(hours % 24)) + "h" + rest;
}

// --- Dates and zones -------------------------------------------------------

std::int64_t daysFromCivil(std::int64_t year, int month, int day) {
  // Years counted from March, so that the leap day ends the year; eras of
  // 400 years repeat exactly.
  year -= month <= 2 ? 1 : 0;
  // Flooring keeps yearOfEra within 0 to 399 even when the shifted year is negative.
  const std::int64_t era = floorDivide(year, 400);
  const std::int64_t yearOfEra = year - era * 400;
  const int shiftedMonth = month > 2 ? month - 3 : month + 9;
  // The quotient is the number of days before the month, counted from March: 0, 31, 61, 92 and so
  // on. No leap test is needed, since February comes last.
  const std::int64_t dayOfYear = (153 * shiftedMonth + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // 146097 is the days in 400 years, and 719468 the days from 1 March of year 0 to 1970-01-01. For
  // that date the era is 4 and dayOfEra 135080, so 584388 + 135080 - 719468 gives 0.
  return era * 146097 + dayOfEra - 719468;
}

CivilTime civilFromSeconds(std::int64_t seconds) {
  // With the floor, inDay is never negative: -1 second is day -1 with 86399 seconds, 1969-12-31
  // 23:59:59.
  const std::int64_t days = floorDivide(seconds, 86400);
  const std::int64_t inDay = seconds - days * 86400;
  const std::int64_t z = days + 719468;
  const std::int64_t era = floorDivide(z, 146097);
  const std::int64_t dayOfEra = z - era * 146097;
  // Leap days are taken out before dividing by 365. On the last day of an era, 146096 - 100 + 4 -
  // 1 = 145999, which gives year 399 and not 400.
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Inverts the month formula of daysFromCivil; the two must change together.
  const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
  CivilTime civil;
  civil.day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  civil.month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  // January and February close the March-based year, so they belong to the next civil year.
  civil.year = static_cast<int>(yearOfEra + era * 400 + (civil.month <= 2 ? 1 : 0));
  civil.hour = static_cast<int>(inDay / 3600);
  civil.minute = static_cast<int>(inDay / 60 % 60);
  civil.second = static_cast<int>(inDay % 60);
  return civil;
}

std::int64_t secondsFromCivil(const CivilTime& c) {
  return daysFromCivil(c.year, c.month, c.day) * 86400 + c.hour * 3600 + c.minute * 60 + c.second;
}

int daysInMonth(std::int64_t year, int month) {
  constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // The month must be 1 to 12; outside that, at() throws.
  return month == 2 && leap ? 29 : kDays.at(static_cast<std::size_t>(month - 1));
}

std::optional<DepartureText> parseDeparture(std::string_view text) {
  DepartureText result;
  CivilTime& c = result.civil;
  std::size_t at = 0;
  // The chain runs left to right and each reading moves at, so its order is the order of the text.
  if (!readDigits(text, at, 4, c.year) || !readChar(text, at, '-') ||
      !readDigits(text, at, 2, c.month) || !readChar(text, at, '-') ||
      !readDigits(text, at, 2, c.day) || !readChar(text, at, 'T') ||
      !readDigits(text, at, 2, c.hour) || !readChar(text, at, ':') ||
      !readDigits(text, at, 2, c.minute)) {
    return std::nullopt;
  }
  if (readChar(text, at, ':')) {
    if (!readDigits(text, at, 2, c.second)) return std::nullopt;
    // A fraction of a second is read and dropped: the plan is to the minute.
    if (readChar(text, at, '.') || readChar(text, at, ',')) {
      const std::size_t start = at;
      while (at < text.size() && isDigit(text[at])) ++at;
      if (at == start) return std::nullopt;
    }
  }
  // The month is checked before daysInMonth is asked, which would throw on month 13. A leap
  // second, written as 60, is refused.
  if (c.year < 1 || c.month < 1 || c.month > 12 || c.day < 1 ||
      c.day > daysInMonth(c.year, c.month) || c.hour > 23 || c.minute > 59 || c.second > 59) {
    return std::nullopt;
  }
  if (readChar(text, at, 'Z')) {
    result.zone = ZoneKind::utc;
  } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    const bool west = text[at++] == '-';
    int hours = 0;
    int minutes = 0;
    if (!readDigits(text, at, 2, hours)) return std::nullopt;
    if (at < text.size()) {
      // The result is ignored because the colon is optional. Whatever follows the hours must still
      // be two minute digits, so "+05:" is refused.
      readChar(text, at, ':');
      if (!readDigits(text, at, 2, minutes)) return std::nullopt;
    }
    // The limit applies to hours and minutes together: 18:00 passes and 18:01 does not.
    if (minutes > 59 || hours * 60 + minutes > 18 * 60) return std::nullopt;
    result.zone = ZoneKind::fixedOffset;
    result.offsetSeconds = (west ? -1 : 1) * (hours * 3600 + minutes * 60);
  } else {
    result.zone = ZoneKind::local;
  }
  // Anything left after the zone refuses the whole text.
  if (at != text.size()) return std::nullopt;
  return result;
}

std::optional<Departure> resolveDeparture(const DepartureText& text, TimeZone& zone) {
  const std::int64_t asUtc = secondsFromCivil(text.civil);
  switch (text.zone) {
    case ZoneKind::utc:
      return Departure{asUtc, ZoneKind::utc, 0};
    case ZoneKind::fixedOffset:
      // East offsets are positive, so they are subtracted: 12:00-04:00 is 12:00 plus four hours,
      // 16:00 UTC.
      return Departure{asUtc - text.offsetSeconds, ZoneKind::fixedOffset, text.offsetSeconds};
    case ZoneKind::local:
      break;
  }
  // The offsets in force around that clock time, a day and more either
  // side of every offset there is: a local time belongs to an instant when
  // the zone's offset at that instant gives it back.
  constexpr std::array<std::int64_t, 3> kProbes{-108'000, 0, 108'000};
  std::vector<std::int64_t> instants;
  for (const std::int64_t probe : kProbes) {
    const std::optional<TimeZone::Offset> around = zone.offsetAt(asUtc + probe);
    // A probe without an offset is passed over. If no probe has one, the result is nothing, the
    // same as for a skipped time.
    if (!around) continue;
    const std::int64_t candidate = asUtc - around->seconds;
    const std::optional<TimeZone::Offset> there = zone.offsetAt(candidate);
    // Suppose clocks go from +1 to +2 at 01:00 UTC and 02:30 is typed. Offset +1 gives 01:30 UTC,
    // where +2 holds, and +2 gives 00:30 UTC, where +1 holds, so neither is kept.
    if (there && there->seconds == around->seconds) instants.push_back(candidate);
  }
  if (instants.empty()) return std::nullopt;
  // Probes often yield the same instant twice, which does no harm to a minimum. When clocks go
  // back, the two differ and the earlier is the first passing.
  const std::int64_t first = *std::min_element(instants.begin(), instants.end());
  // The offset is left at 0 because a local zone's offset can change during the passage; zonedTime
  // looks it up for each instant.
  return Departure{first, ZoneKind::local, 0};
}

ZonedTime zonedTime(std::int64_t instant, const Departure& departure, TimeZone& zone) {
  ZonedTime time;
  time.zone = departure.zone;
  if (departure.zone == ZoneKind::fixedOffset) {
    time.offsetSeconds = departure.offsetSeconds;
  } else if (departure.zone == ZoneKind::local) {
    if (const std::optional<TimeZone::Offset> offset = zone.offsetAt(instant)) {
      time.offsetSeconds = offset->seconds;
      time.abbreviation = offset->abbreviation;
    } else {
      // The offset is still 0 and the abbreviation empty here, so the clock and its label both
      // become UTC.
      time.zone = ZoneKind::utc;
    }
  }
  const std::int64_t clock = instant + time.offsetSeconds;
  // Half a minute is added before flooring, so 12:00:30 shows as 12:01. Rounding the whole count
  // of seconds lets the carry run into hour, day and year.
  time.civil = civilFromSeconds(floorDivide(clock + 30, 60) * 60);
  return time;
}

std::string isoText(const ZonedTime& time) {
  // The zone kind decides the ending, not the offset: a fixed offset of zero is written "+00:00",
  // not "Z".
  return dateAndMinute(time.civil) +
         (time.zone == ZoneKind::utc ? std::string("Z") : offsetText(time.offsetSeconds));
}

std::string plannedDepartureText(std::int64_t instant) {
  const CivilTime c = civilFromSeconds(instant);
  // The seconds are kept unrounded here, unlike in isoText.
  return dateAndMinute(c) + ":" + twoDigits(c.second) + "Z";
}

std::optional<Speed> parsePlannedSpeed(std::string_view text) {
  return parseSpeed(withoutBlanks(text));
}

std::optional<DepartureText> parsePlannedDeparture(std::string_view text) {
  std::optional<DepartureText> departure = parseDeparture(withoutBlanks(text));
  // A file is opened anywhere: its time without a zone is UTC, as it is
  // written, not the clock of whoever opens it.
  if (departure && departure->zone == ZoneKind::local) departure->zone = ZoneKind::utc;
  return departure;
}

// --- Refusals --------------------------------------------------------------

std::string shownValue(std::string_view value) {
  constexpr std::size_t kLongest = 40;
  std::string shown;
  // The limit counts bytes of the value, not characters shown; an escaped byte takes four.
  for (std::size_t i = 0; i < value.size() && i < kLongest; ++i) {
    const auto byte = static_cast<unsigned char>(value[i]);
    // The quote is escaped because refusal puts the value between quotes, and the backslash so
    // that a typed "\x41" cannot be taken for an escaped byte.
    if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
      shown += static_cast<char>(byte);
    } else {
      std::array<char, 8> escaped{};
      std::snprintf(escaped.data(), escaped.size(), "\\x%02X", byte);
      shown += escaped.data();
    }
  }
  if (value.size() > kLongest) shown += "...";
  return shown;
}

std::string speedRefusal(std::string_view value) {
  // The range is written out in words, so it has to follow kSlowestSpeed and kFastestSpeed if they
  // change.
  return refusal("--speed", value, "the speed in knots is a decimal from 0.1 to 1000",
                 kSpeedExample);
}

std::string departRefusal(std::string_view value) {
  return refusal("--depart", value,
                 "the departure is an ISO 8601 date and time, in UTC, with an offset or local",
                 std::string(kDepartExample) + " or 2027-06-14T12:00-04:00 or 2027-06-01T06:00");
}

std::string skippedDepartureRefusal(std::string_view value) {
  // The example ends in Z, so it names an instant that no clock change can skip.
  return refusal("--depart", value,
                 "the local clocks skip that time (they go forward); give it in UTC or with its "
                 "offset",
                 kDepartExample);
}

std::string variationRefusal(std::string_view value) {
  return refusal("--variation", value, "the variation is degrees from 0 to 180, east or west",
                 std::string(kVariationExample) + " or 3E or 0");
}

}  // namespace rp
