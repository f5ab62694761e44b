#pragma once

#include <string_view>

#include "services/console.h"
#include "trip/leg_entry.h"
#include "trip/trip_edits.h"

namespace rp {

// The world run's commands at "leg:": insert, delete, reverse, undo, redo
// and "?", each on the trip's state, each refused with the tone and the
// message when it cannot apply.
class TripEditor {
 public:
  TripEditor(Console& console, LegEntry& entry) : console_(console), entry_(entry) {}

  enum class Outcome {
    kNoCommand,  // the answer is for leg entry
    kUnchanged,  // refused, or the commands listed
    kChanged,    // an edit: a change to keep and to add to the history
    kMoved,      // an undo or a redo: a change to keep, the history walked
  };
  Outcome command(std::string_view answer, TripState& state);

  TripHistory& history() { return history_; }

 private:
  Outcome refused();

  Console& console_;
  LegEntry& entry_;
  TripHistory history_;
};

}  // namespace rp
