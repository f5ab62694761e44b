// Feeds arbitrary option values to the passage plan's readers and aborts
// when a value is taken that does not read back the same from its own
// written form, or lies outside its range; the refusals must stay on one
// line of printable bytes.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "trip/passage_plan.h"

namespace {

// Tries one value against the speed, variation, magvar and departure parsers in turn,
// independently, so that a value may be taken by more than one. What is taken must be in range
// and, except for a magvar, must survive a conversion and its inverse. The refusal texts are built
// for each value, taken or not. A breach prints the value in hex and aborts.
[[noreturn]] void broken(const char* what, std::string_view value) {
  std::fprintf(stderr, "passage plan: %s for %zu bytes:", what, value.size());
  for (const char c : value) std::fprintf(stderr, " %02x", static_cast<unsigned char>(c));
  std::fprintf(stderr, "\n");
  std::abort();
}

void checkRefusal(const std::string& message, std::string_view value) {
  for (const char c : message) {
    const auto byte = static_cast<unsigned char>(c);
    // A newline is 0x0A and falls below 0x20, so this test also holds the message to one line;
    // bytes of 0x7F and above fail too.
    if (byte < 0x20 || byte >= 0x7F) broken("a refusal holds an unprintable byte", value);
  }
}

void check(std::string_view value) {
  if (const std::optional<rp::Speed> speed = rp::parseSpeed(value)) {
    if (speed->millionths < rp::kSlowestSpeed || speed->millionths > rp::kFastestSpeed) {
      broken("a speed out of range is taken", value);
    }
    // A speed has two written forms, each with its own parser, and both must lead back to an equal
    // speed.
    if (rp::parseSpeed(rp::speedText(*speed)) != speed ||
        rp::parsePlannedSpeed(rp::plannedSpeedText(*speed)) != speed) {
      broken("a speed does not read back", value);
    }
  }
  if (const std::optional<rp::Variation> variation = rp::parseVariation(value)) {
    if (variation->millionthsEast < -180'000'000 || variation->millionthsEast > 180'000'000) {
      broken("a variation out of range is taken", value);
    }
    if (rp::parseVariation(rp::variationText(*variation)) != variation) {
      broken("a variation does not read back", value);
    }
  }
  if (const std::optional<rp::Variation> magvar = rp::parseMagvar(value)) {
    // The lower bound is excluded here, unlike for a variation: 180'000'000 passes and
    // -180'000'000 does not, so a half turn has one form.
    if (magvar->millionthsEast <= -180'000'000 || magvar->millionthsEast > 180'000'000) {
      broken("a magvar out of range is taken", value);
    }
  }
  if (const std::optional<rp::DepartureText> departure = rp::parseDeparture(value)) {
    const rp::CivilTime& c = departure->civil;
    // The month is tested first, so daysInMonth is called only with 1 to 12. A 30 February fails
    // on the day.
    if (c.month < 1 || c.month > 12 || c.day < 1 || c.day > rp::daysInMonth(c.year, c.month) ||
        c.hour > 23 || c.minute > 59 || c.second > 59) {
      broken("an impossible date is taken", value);
    }
    const std::int64_t seconds = rp::secondsFromCivil(c);
    if (rp::civilFromSeconds(seconds) != c) broken("a date does not come back", value);
  }
  checkRefusal(rp::speedRefusal(value), value);
  checkRefusal(rp::departRefusal(value), value);
  checkRefusal(rp::variationRefusal(value), value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  check(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
