#pragma once

#include "platform/time_zone.h"

namespace rp {

// The C library's local time: TZ when it is set, else the system's zone
// (/etc/localtime), read once when the object is made.
class LinuxTimeZone : public TimeZone {
 public:
  LinuxTimeZone();
  std::optional<Offset> offsetAt(std::int64_t instant) override;
};

}  // namespace rp
