#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/time_zone.h"
#include "services/ending_interface.h"
#include "services/output_channel.h"
#include "trip/arithmetic.h"
#include "trip/leg_table.h"
#include "trip/passage_plan.h"
#include "trip/world_table.h"

namespace rp {

// What the user planned beyond the positions: the boat's speed, the
// departure and the magnetic variation, from the command line or a route.
struct PassagePlan {
  std::optional<Speed> speed;
  std::optional<Departure> departure;
  // The variation from the point of departure on, until a point has its own.
  std::optional<Variation> variation;
  // A route point's own variation (GPX <magvar>) holds for the legs that
  // start there and on, until the next point that has one.
  std::array<std::optional<Variation>, kLastLeg + 1> pointVariation{};
  // A point from which no variation holds: after a reversal, where the
  // legs had none before.
  std::array<bool, kLastLeg + 1> variationEnds{};

  bool empty() const;
};

// The columns the plan adds to the world table, worked out once for the
// legs just computed, and the lines after the table:
//
//   magnetic course   " ###.#~"       with a variation, after the true course
//   leg time          "  15h02"       with a speed
//   running time      "  97h42"       with a speed and no departure, or
//   arrival           "  18 13:42"    with a departure too: the day of the
//                                     month and the time in the departure's
//                                     zone
//
// The time fields are as wide as their longest time, two blanks before each.
// Should they not fit in the table's 79 characters, one blank stands before
// each; should they still not fit, the leg time is left out: the running
// time or the arrival alone always fits.
class PlanColumns {
 public:
  PlanColumns(const PassagePlan& plan, const LegTable& table, int count, Arithmetic& arithmetic,
              TimeZone& zone);

  bool empty() const { return !magnetic_ && !times_; }
  // The header words over the columns, to follow the table's own header.
  std::string header() const;
  // The columns of one line, to follow its true course.
  void writeColumns(OutputChannel& channel, int leg, std::uint8_t degreeMark,
                    ProgramEnding& ending) const;
  // "Speed 6.5 knots, 97h42 under way", "Departure 2027-06-14T12:00-04:00",
  // "Arrival   2027-06-18T13:42-04:00", "Variation 14.5W".
  std::vector<std::string> summary() const;

  // The width the columns take on every line.
  int width() const;

  struct Row {
    std::optional<float> magnetic;
    std::int64_t legMinutes = 0;
    std::int64_t runningMinutes = 0;
    std::optional<ZonedTime> arrival;
  };
  const Row& row(int leg) const { return rows_.at(static_cast<std::size_t>(leg)); }
  DurationForm form() const { return form_; }
  const PassagePlan& plan() const { return plan_; }
  const std::optional<ZonedTime>& departureTime() const { return departureTime_; }
  bool showsMagnetic() const { return magnetic_; }
  bool showsTimes() const { return times_; }
  bool showsLegTimes() const { return legWidth_ > 0; }

 private:
  std::string secondField(int leg) const;

  PassagePlan plan_;
  std::vector<Row> rows_;
  bool magnetic_ = false;
  bool times_ = false;
  DurationForm form_ = DurationForm::hours;
  int gap_ = 2;          // blanks before each time
  int legWidth_ = 0;     // 0: no leg times
  int secondWidth_ = 0;  // the running time or the arrival
  std::optional<ZonedTime> departureTime_;
};

// The world table's own width, which the plan's columns follow.
inline constexpr int kPlanTableStart = kWorldLineWidth;
inline constexpr int kPlanTableRoom = kWorldLineRoom;

}  // namespace rp
