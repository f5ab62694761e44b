#pragma once

#include "platform/time_zone.h"

namespace rp {

// The C library's local time: TZ when it is set, else the system's zone
// (/etc/localtime), read at the first question, so that a run that asks
// none reads nothing.
class LinuxTimeZone : public TimeZone {
 public:
  std::optional<Offset> offsetAt(std::int64_t instant) override;

 private:
  bool read_ = false;
};

}  // namespace rp
