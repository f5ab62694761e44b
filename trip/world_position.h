#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "services/text.h"
#include "trip/arithmetic.h"
#include "trip/leg_table.h"

namespace rp {

// A position as a navigator writes it: whole degrees and hundredths of a
// minute, with the hemisphere's letter. The world run holds positions to
// the hundredth of a minute, as the fixed form does.
enum class Hemisphere : char { kNorth = 'N', kSouth = 'S', kEast = 'E', kWest = 'W' };

struct WorldCoordinate {
  int degrees = 0;     // 0 to 90 for a latitude, 0 to 180 for a longitude
  int hundredths = 0;  // of a minute, 0 to 5999; zero at 90 and 180 degrees
  Hemisphere hemisphere = Hemisphere::kNorth;

  friend bool operator==(const WorldCoordinate&, const WorldCoordinate&) = default;
};

struct WorldPosition {
  WorldCoordinate latitude;
  WorldCoordinate longitude{0, 0, Hemisphere::kWest};

  friend bool operator==(const WorldPosition&, const WorldPosition&) = default;
};

// The position in decimal degrees by the convention of charts and GPX:
// north and east positive.
struct SignedDegrees {
  double north = 0.0;
  double east = 0.0;
};

// Reads one position line of the world run: latitude then longitude, each
// with its hemisphere letter before or after it, as degrees and minutes
// ("41 30.00N", "4130.00N", "N41 30.00", or with the degree mark, byte 248,
// and the minute mark), or decimal degrees ("41.5N"); or the fixed form's
// 13 characters, which mean north and west.
// Anything else, or a value out of range, gives no position. Minutes with
// more decimals are rounded to the hundredth, half up.
std::optional<WorldPosition> parseWorldPosition(std::string_view line);

// Stores an accepted position into the slot's six position fields with the
// arithmetic of the fixed form (a south latitude and an east longitude are
// negative), and marks the slot entered. The computed fields stay.
void storeWorldPosition(const WorldPosition& position, LegSlot& slot, Arithmetic& arithmetic);

// The position a slot holds, as storeWorldPosition left it. A zero is north
// or west unless it was stored as south or east.
WorldPosition worldPositionOf(const LegSlot& slot);

SignedDegrees signedDegrees(const WorldPosition& position);

// "41~30.00'N" and "071~00.00'W" with the given degree mark: two digits of
// latitude degrees, three of longitude, the minutes to the hundredth.
Text latitudeText(const WorldCoordinate& latitude, std::uint8_t degreeMark);
Text longitudeText(const WorldCoordinate& longitude, std::uint8_t degreeMark);
// Both, two blanks apart.
Text worldPositionText(const WorldPosition& position, std::uint8_t degreeMark);

}  // namespace rp
