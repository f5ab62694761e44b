#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "services/text.h"
#include "trip/leg_table.h"
#include "trip/passage_plan.h"

namespace rp {

// What a point of the world run is beyond its position: which point it is
// (a route file's point keeps its name, time and extensions by this through
// inserts, deletes and reversals) and the name the sailor gave it.
struct PointTag {
  int id = -1;  // -1 until the trip's history names the point
  Text name;    // in the console's code page; empty for none
  friend bool operator==(const PointTag&, const PointTag&) = default;
};
using PointTags = std::array<PointTag, kLastLeg + 1>;

// The variations of the route's points: a point's own holds for the legs
// from it on; a point that ends one lets the legs from it on have none
// (after a reversal, the legs that had none before).
struct PointVariations {
  std::array<std::optional<Variation>, kLastLeg + 1> own{};
  std::array<bool, kLastLeg + 1> ends{};
  friend bool operator==(const PointVariations&, const PointVariations&) = default;
};

// Everything an edit changes and an undo brings back.
struct TripState {
  LegTable legs{};
  PointTags tags{};
  PointVariations variations{};
  // The variation from the point of departure on, until a point has its
  // own (the command line's); no edit changes it.
  std::optional<Variation> startVariation;
};

// Whether two states hold the same trip (positions bit for bit, names,
// points and variations).
bool sameTrip(const TripState& a, const TripState& b);

// The number of points of the trip: slot 0 and the filled slots after it.
int pointCount(const LegTable& legs);

// The edits; each is refused (false, the state unchanged) when it cannot
// apply. A new point goes before leg `before` (0 up to the last point);
// the table must have room.
bool insertPoint(TripState& state, int before, const LegSlot& slot, const PointTag& tag);
bool deletePoint(TripState& state, int leg);
// The last point becomes leg 0. Every leg keeps the variation it had, read
// the other way: a variation that held from point A to point B now holds
// from B to A. Needs two points at least.
bool reverseRoute(TripState& state);

// The variation each leg (1 to count) is steered by, index 0 unused.
std::vector<std::optional<Variation>> legVariations(const TripState& state, int count);

// The commands typed at "leg:" in the world run.
enum class EditVerb { kInsert, kDelete, kReverse, kUndo, kRedo, kHelp };
struct EditCommand {
  EditVerb verb = EditVerb::kHelp;
  std::optional<int> leg;  // of insert and delete
  bool wellFormed = true;  // false: a leg that is no number 0 to 50, or words after
};
// Nothing when the answer is no command (a leg number, q, anything else).
// Upper and lower case alike.
std::optional<EditCommand> editCommand(std::string_view answer);

// The lines "?" shows.
const std::vector<std::string_view>& editHelpLines();

// The trip's states since the run opened it: each change adds one, undo
// and redo walk them; a change after an undo drops what could be redone.
class TripHistory {
 public:
  // The trip as the run opened it; its points keep their ids.
  void opened(const TripState& state);
  // A change: points with no id get one, never given before.
  void changed(TripState& state);
  // The state to go back or forward to; nothing at either end.
  std::optional<TripState> undo();
  std::optional<TripState> redo();

 private:
  std::vector<TripState> states_;
  std::size_t at_ = 0;
  int nextId_ = 0;
};

}  // namespace rp
