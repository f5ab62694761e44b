// A 64-bit time_t in this file alone, also where the C library's default is
// 32 bits (armhf): a passage may end after 2038. Nothing of time_t crosses
// this file's interface.
#define _FILE_OFFSET_BITS 64  // NOLINT(bugprone-reserved-identifier)
#define _TIME_BITS 64         // NOLINT(bugprone-reserved-identifier)

#include "platform/linux/time_zone.h"

#include <ctime>
#include <limits>

namespace rp {

std::optional<TimeZone::Offset> LinuxTimeZone::offsetAt(std::int64_t instant) {
  if (!read_) {
    tzset();
    read_ = true;
  }
  if (instant < std::numeric_limits<std::time_t>::min() ||
      instant > std::numeric_limits<std::time_t>::max()) {
    return std::nullopt;
  }
  const auto when = static_cast<std::time_t>(instant);
  std::tm local{};
  if (localtime_r(&when, &local) == nullptr) return std::nullopt;
  Offset offset;
  offset.seconds = static_cast<int>(local.tm_gmtoff);
  if (local.tm_zone != nullptr) offset.abbreviation = local.tm_zone;
  return offset;
}

}  // namespace rp
