/*
 * Edits a trip held in parallel arrays: a point's slot, tag, own variation and end mark share one
 * index, so an edit has to move all four together. Each edit checks its request against pointCount
 * before it touches the state. Variations are stored at the point where they begin; a reversal
 * spreads them out to one per leg, turns that list and packs it again. TripHistory keeps whole
 * copies of the state, so undo and redo need no inverse edits.
 */
#include "trip/trip_edits.h"

#include <algorithm>
#include <utility>

#include "services/ascii.h"
#include "trip/trip_keeping.h"

namespace rp {

namespace {

constexpr std::size_t at(int leg) { return static_cast<std::size_t>(leg); }

// One leg number, 0 to 50, as the leg prompt takes it: one or two digits.
std::optional<int> legOf(std::string_view text) {
  if (text.empty() || text.size() > 2) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value <= kLastLeg ? std::optional<int>(value) : std::nullopt;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Writes the legs' variations back as the points' own and ends, with as few
// as say the same.
void encodeVariations(TripState& state, const std::vector<std::optional<Variation>>& legs) {
  state.variations = {};
  std::optional<Variation> previous = state.startVariation;
  // Only a change from the leg before is written, at the point the leg starts from. With no start
  // variation and legs 1 to 4 of none, 5, 5, none, point 1 gets its own and point 3 an end.
  for (std::size_t leg = 1; leg < legs.size(); ++leg) {
    if (legs[leg] == previous) continue;
    if (legs[leg]) {
      state.variations.own.at(leg - 1) = legs[leg];
    } else {
      state.variations.ends.at(leg - 1) = true;
    }
    previous = legs[leg];
  }
}

}  // namespace

bool sameTrip(const TripState& a, const TripState& b) {
  return samePositions(a.legs, b.legs) && a.tags == b.tags && a.variations == b.variations;
}

int pointCount(const LegTable& legs) {
  const int count = countEnteredLegs(legs);
  return count == 0 && !legs[0].entered ? 0 : count + 1;
}

bool insertPoint(TripState& state, int before, const LegSlot& slot, const PointTag& tag) {
  const int points = pointCount(state.legs);
  if (before < 0 || before >= points || points > kLastLeg) return false;
  // Runs from the top down so that no point is overwritten before it is copied: inserting before
  // leg 1 of 3 points moves 2 to 3, then 1 to 2.
  for (int leg = points; leg > before; --leg) {
    state.legs[leg] = state.legs[leg - 1];
    state.tags.at(at(leg)) = state.tags.at(at(leg - 1));
    state.variations.own.at(at(leg)) = state.variations.own.at(at(leg - 1));
    state.variations.ends.at(at(leg)) = state.variations.ends.at(at(leg - 1));
  }
  state.legs[before] = slot;
  state.legs[before].entered = true;
  state.tags.at(at(before)) = tag;
  // The legs from the new point on are steered as the leg it splits was.
  state.variations.own.at(at(before)).reset();
  // Before leg 0 the new first leg falls to the start variation, since the old departure takes its
  // own variation along to index 1.
  state.variations.ends.at(at(before)) = false;
  return true;
}

bool deletePoint(TripState& state, int leg) {
  const int points = pointCount(state.legs);
  if (leg < 0 || leg >= points || !state.legs[leg].entered) return false;
  // A variation that held from this point on holds from the next.
  const int next = leg + 1;
  // A next point with its own variation or an end already settles what holds from there, so the
  // removed point's marks are dropped.
  if (next < points && !state.variations.own.at(at(next)) && !state.variations.ends.at(at(next))) {
    state.variations.own.at(at(next)) = state.variations.own.at(at(leg));
    state.variations.ends.at(at(next)) = state.variations.ends.at(at(leg));
  }
  for (int i = leg; i + 1 < points; ++i) {
    state.legs[i] = state.legs[i + 1];
    state.tags.at(at(i)) = state.tags.at(at(i + 1));
    state.variations.own.at(at(i)) = state.variations.own.at(at(i + 1));
    state.variations.ends.at(at(i)) = state.variations.ends.at(at(i + 1));
  }
  const int last = points - 1;
  // The shift leaves the last point standing twice; clearing the old place makes pointCount drop
  // by one and leaves no mark for a point added there later.
  state.legs[last] = LegSlot{};
  state.tags.at(at(last)) = PointTag{};
  state.variations.own.at(at(last)).reset();
  state.variations.ends.at(at(last)) = false;
  return true;
}

std::vector<std::optional<Variation>> legVariations(const TripState& state, int count) {
  std::vector<std::optional<Variation>> legs(at(count) + 1);
  std::optional<Variation> variation = state.startVariation;
  for (int leg = 1; leg <= count; ++leg) {
    // The leg starts at the point before it.
    if (state.variations.ends.at(at(leg - 1))) variation.reset();
    // Tested after the end, so a point that has both goes by its own.
    if (const auto& own = state.variations.own.at(at(leg - 1))) variation = own;
    legs[at(leg)] = variation;
  }
  return legs;
}

bool reverseRoute(TripState& state) {
  const int points = pointCount(state.legs);
  if (points < 2) return false;
  const int count = points - 1;
  // Taken before the points are turned, because the marks are read in the direction of travel;
  // with 3 legs the new leg 1 gets what leg 3 had.
  const std::vector<std::optional<Variation>> before = legVariations(state, count);
  std::vector<std::optional<Variation>> after(before.size());
  for (int leg = 1; leg <= count; ++leg) {
    after[at(leg)] = before[at(count - leg + 1)];
  }
  std::reverse(state.legs.slots.begin(), state.legs.slots.begin() + points);
  std::reverse(state.tags.begin(), state.tags.begin() + points);
  encodeVariations(state, after);
  return true;
}

std::optional<EditCommand> editCommand(std::string_view answer) {
  const Text words = upperCase(trimmed(answer));
  const std::string_view text = words;
  const std::size_t blank = text.find(' ');
  const std::string_view verb = text.substr(0, blank);
  const std::string_view rest =
      blank == std::string_view::npos ? std::string_view{} : trimmed(text.substr(blank));
  // A word with more after it is refused as a command, not taken as a leg.
  const auto alone = [&](EditVerb v) { return EditCommand{v, std::nullopt, rest.empty()}; };
  // The leg is set exactly when the command is well formed, which lets TripEditor read it without
  // a test of its own.
  const auto withLeg = [&](EditVerb v) {
    const std::optional<int> leg = legOf(rest);
    return EditCommand{v, leg, leg.has_value()};
  };
  if (verb == "INSERT" || verb == "I") return withLeg(EditVerb::kInsert);
  if (verb == "DELETE" || verb == "DEL") return withLeg(EditVerb::kDelete);
  if (verb == "REVERSE") return alone(EditVerb::kReverse);
  if (verb == "UNDO" || verb == "U") return alone(EditVerb::kUndo);
  if (verb == "REDO") return alone(EditVerb::kRedo);
  if (verb == "?") return alone(EditVerb::kHelp);
  return std::nullopt;
}

const std::vector<std::string_view>& editHelpLines() {
  static const std::vector<std::string_view> lines = {
      "  insert N, i N  a new point before leg N  delete N, del N  take leg N out",
      "  reverse        turn the route round      undo, u          take back a change",
      "  redo           put back an undone one    N, q             leg N, the table",
  };
  return lines;
}

void TripHistory::opened(const TripState& state) {
  states_ = {state};
  at_ = 0;
  nextId_ = 0;
  // Points without an id have -1 and so leave the count at 0; otherwise new ids start above the
  // highest in use.
  for (const PointTag& tag : state.tags) nextId_ = std::max(nextId_, tag.id + 1);
}

void TripHistory::changed(TripState& state) {
  const int points = pointCount(state.legs);
  for (int leg = 0; leg < points; ++leg) {
    // The ids go into the caller's own state before it is copied, so the caller's trip and the one
    // in the history name each point alike.
    if (state.tags.at(at(leg)).id < 0) state.tags.at(at(leg)).id = nextId_++;
  }
  // Drops the undone states: at index 1 of 4 states, the two above go and the new one becomes
  // index 2.
  states_.resize(at_ + 1);
  states_.push_back(state);
  ++at_;
}

std::optional<TripState> TripHistory::undo() {
  if (at_ == 0) return std::nullopt;
  return states_.at(--at_);
}

std::optional<TripState> TripHistory::redo() {
  if (at_ + 1 >= states_.size()) return std::nullopt;
  return states_.at(++at_);
}

}  // namespace rp
