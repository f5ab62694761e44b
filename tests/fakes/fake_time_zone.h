#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "platform/time_zone.h"
#include "trip/passage_plan.h"

namespace rp::testing {

// A zone of fixed rules: its offset steps at the given instants. Standing
// in for the system's zone files, it shows the rules themselves.
class TableZone : public TimeZone {
 public:
  struct Step {
    std::int64_t from;
    int seconds;
    const char* name;
  };
  TableZone(int first, const char* firstName, std::vector<Step> steps)
      : first_(first), firstName_(firstName), steps_(std::move(steps)) {}

  std::optional<Offset> offsetAt(std::int64_t instant) override {
    Offset offset{first_, firstName_};
    for (const Step& step : steps_) {
      if (instant >= step.from) offset = Offset{step.seconds, step.name};
    }
    return offset;
  }

 private:
  int first_;
  const char* firstName_;
  std::vector<Step> steps_;
};

// New York's clocks in 2027: summer time from 14 March 07:00 UTC to
// 7 November 06:00 UTC.
inline TableZone newYork2027() {
  return TableZone(-5 * 3600, "EST",
                   {{secondsFromCivil({2027, 3, 14, 7, 0, 0}), -4 * 3600, "EDT"},
                    {secondsFromCivil({2027, 11, 7, 6, 0, 0}), -5 * 3600, "EST"}});
}

// A zone that cannot tell any offset.
class SilentZone : public TimeZone {
 public:
  std::optional<Offset> offsetAt(std::int64_t) override { return std::nullopt; }
};

}  // namespace rp::testing
