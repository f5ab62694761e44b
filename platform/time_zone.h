#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace rp {

// The user's local time zone (on Linux the TZ variable and the zone files).
class TimeZone {
 public:
  struct Offset {
    int seconds = 0;           // east of Greenwich positive: New York in summer is -14400
    std::string abbreviation;  // "EDT"; may be empty
  };

  virtual ~TimeZone() = default;
  // The zone's offset from UTC at an instant, in seconds since 1970-01-01
  // 00:00 UTC; nothing when the system cannot tell for that instant.
  virtual std::optional<Offset> offsetAt(std::int64_t instant) = 0;
};

}  // namespace rp
