/*
 * Checks the edits a user can make to a trip, which is held as a table of legs and a parallel
 * table of name tags, where slot i of one belongs to slot i of the other. Insert, delete and
 * reverse change a TripState in place and return false, leaving it as it was, when they cannot
 * apply. The tests build small trips with named() and read them back with namesOf(), which also
 * checks the slots past the end. The rest covers the variation that steers a leg, the parsing of
 * typed commands, and the history that gives back whole trips for undo and redo.
 */
#include "trip/trip_edits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rp {
namespace {

// A state of named points whose latitude in whole degrees tells them apart.
TripState named(const std::vector<std::string>& names) {
  TripState state;
  for (std::size_t i = 0; i < names.size(); ++i) {
    LegSlot& slot = state.legs[static_cast<int>(i)];
    // Point i gets 10 + i degrees, so C has 12 and E has 14. Later checks use these numbers to
    // tell whether a slot moved or only its name did.
    slot.latDegrees = static_cast<float>(10 + i);
    slot.latitude = slot.latDegrees;
    slot.entered = true;
    state.tags.at(i) = PointTag{static_cast<int>(i), names[i]};
  }
  return state;
}

// Besides collecting names this checks the shape of the trip: every slot before pointCount is
// entered, and every slot after it is empty with a default tag. An edit that shifts points down
// but leaves a stale copy behind the end fails here.
std::vector<std::string> namesOf(const TripState& state) {
  std::vector<std::string> names;
  for (int leg = 0; leg < pointCount(state.legs); ++leg) {
    names.push_back(state.tags.at(static_cast<std::size_t>(leg)).name);
    // The slot moved with its name.
    EXPECT_TRUE(state.legs[leg].entered);
  }
  for (int leg = pointCount(state.legs); leg <= kLastLeg; ++leg) {
    EXPECT_FALSE(state.legs[leg].entered) << leg;
    EXPECT_EQ(state.tags.at(static_cast<std::size_t>(leg)), PointTag{}) << leg;
  }
  return names;
}

using Names = std::vector<std::string>;

TEST(TripEditsTest, InsertDeleteAndReverseMoveThePointsWithTheirNames) {
  TripState state = named({"A", "B", "C", "D", "E"});
  // x is not marked as entered. The insert has to do that itself, which the check on slot 2 below
  // relies on.
  LegSlot x;
  x.latDegrees = 40;
  ASSERT_TRUE(insertPoint(state, 2, x, PointTag{-1, "X"}));
  EXPECT_EQ(namesOf(state), (Names{"A", "B", "X", "C", "D", "E"}));
  EXPECT_EQ(state.legs[2].latDegrees, 40.0F);
  EXPECT_TRUE(state.legs[2].entered);
  // This is C, which had 10 + 2 degrees in slot 2 and was pushed up by one.
  EXPECT_EQ(state.legs[3].latDegrees, 12.0F);
  // Slot 4 holds D by now, because the insert at 2 moved it up from slot 3.
  ASSERT_TRUE(deletePoint(state, 4));
  EXPECT_EQ(namesOf(state), (Names{"A", "B", "X", "C", "E"}));
  ASSERT_TRUE(reverseRoute(state));
  EXPECT_EQ(namesOf(state), (Names{"E", "C", "X", "B", "A"}));
  EXPECT_EQ(state.legs[0].latDegrees, 14.0F);
  ASSERT_TRUE(insertPoint(state, 0, x, PointTag{-1, "Y"}));
  EXPECT_EQ(namesOf(state), (Names{"Y", "E", "C", "X", "B", "A"}));
  ASSERT_TRUE(deletePoint(state, 0));
  ASSERT_TRUE(deletePoint(state, 4));
  EXPECT_EQ(namesOf(state), (Names{"E", "C", "X", "B"}));
}

TEST(TripEditsTest, EditsThatCannotApplyLeaveTheTripAlone) {
  std::vector<std::string> fifty(kLastLeg + 1, "P");
  const TripState full = named(fifty);
  const TripState five = named({"A", "B", "C", "D", "E"});
  const TripState one = named({"A"});
  const TripState empty;
  struct Case {
    const char* what;
    // A reference, so the trips declared above must outlive the table of cases.
    const TripState& start;
    bool (*edit)(TripState&);
  };
  // Trip five fills slots 0 to 4, so slot 5 is its first empty one. Refusing it means an insert
  // goes before an existing point and cannot append; an empty trip refuses slot 0 for the same
  // reason.
  const Case cases[] = {
      {"insert into a full table", full, [](TripState& s) { return insertPoint(s, 3, {}, {}); }},
      {"insert before an empty leg", five, [](TripState& s) { return insertPoint(s, 5, {}, {}); }},
      {"insert into an empty trip", empty, [](TripState& s) { return insertPoint(s, 0, {}, {}); }},
      {"insert before leg 51", five, [](TripState& s) { return insertPoint(s, 51, {}, {}); }},
      {"delete an empty leg", five, [](TripState& s) { return deletePoint(s, 5); }},
      {"delete leg 51", five, [](TripState& s) { return deletePoint(s, 51); }},
      {"delete in an empty trip", empty, [](TripState& s) { return deletePoint(s, 0); }},
      {"reverse an empty trip", empty, [](TripState& s) { return reverseRoute(s); }},
      {"reverse a single point", one, [](TripState& s) { return reverseRoute(s); }},
  };
  for (const Case& c : cases) {
    // The edit gets a copy, so that c.start stays as the trip to compare with.
    TripState state = c.start;
    EXPECT_FALSE(c.edit(state)) << c.what;
    EXPECT_TRUE(sameTrip(state, c.start)) << c.what;
  }
}

TEST(TripEditsTest, TheLastFreeSlotTakesAnInsert) {
  std::vector<std::string> fifty(kLastLeg, "P");
  TripState state = named(fifty);
  ASSERT_TRUE(insertPoint(state, 0, {}, PointTag{-1, "first"}));
  EXPECT_EQ(pointCount(state.legs), kLastLeg + 1);
  EXPECT_EQ(state.tags.at(0).name, "first");
  // The last point stood in slot kLastLeg - 1 with 10 + kLastLeg - 1 degrees; the insert at 0
  // moves it into the very last slot.
  EXPECT_EQ(state.legs[kLastLeg].latDegrees, static_cast<float>(10 + kLastLeg - 1));
}

// Turns whole degrees into the millionths of a degree that Variation is built from here.
Variation v(int degrees) { return Variation{degrees * 1'000'000}; }

TEST(TripEditsTest, AReversedRouteSteersEveryLegByTheVariationItHadBefore) {
  using Legs = std::vector<std::optional<Variation>>;
  struct Case {
    const char* what;
    std::optional<Variation> start;
    std::vector<std::pair<int, Variation>> own;  // point, its variation
  };
  // A point's own variation holds from the leg that leaves it, so point 2 governs leg 3 onwards.
  // In the third case legs 1 to 4 have 14, 15, 15, 16 and must have 16, 15, 15, 14 after the
  // reversal. In the second they have none, none, 15, 15, so the reversed route must also be able
  // to go back to none after leg 2.
  const Case cases[] = {
      {"the command line's alone", v(14), {}},
      {"a point's own from leg 3 on", std::nullopt, {{2, v(15)}}},
      {"the command line's, then two points'", v(14), {{1, v(15)}, {3, v(16)}}},
      {"the last point's, which steers no leg", v(14), {{4, v(16)}}},
  };
  for (const Case& c : cases) {
    TripState state = named({"A", "B", "C", "D", "E"});
    state.startVariation = c.start;
    for (const auto& [point, variation] : c.own) state.variations.own.at(point) = variation;
    const Legs before = legVariations(state, 4);
    ASSERT_TRUE(reverseRoute(state)) << c.what;
    const Legs after = legVariations(state, 4);
    // Leg n joins points n - 1 and n, so with five points the old leg 4 becomes leg 1, hence 5 -
    // leg.
    for (int leg = 1; leg <= 4; ++leg) {
      EXPECT_EQ(after.at(leg), before.at(5 - leg)) << c.what << ", leg " << leg;
    }
    // Turned round again, every leg is steered as at first.
    ASSERT_TRUE(reverseRoute(state));
    EXPECT_EQ(legVariations(state, 4), before) << c.what;
  }
}

TEST(TripEditsTest, AVariationFromADeletedPointHoldsFromTheNext) {
  TripState state = named({"A", "B", "C", "D"});
  state.variations.own.at(1) = v(15);
  state.variations.own.at(3) = v(16);
  // C has no variation of its own and so takes over B's 15, while D keeps its 16 and moves from
  // slot 3 to slot 2.
  ASSERT_TRUE(deletePoint(state, 1));
  // A C D: the leg from A has none, as before; the one from C has B's.
  const std::vector<std::optional<Variation>> legs = legVariations(state, 2);
  EXPECT_EQ(legs.at(1), std::nullopt);
  EXPECT_EQ(legs.at(2), v(15));
  EXPECT_EQ(state.variations.own.at(2), v(16));
}

TEST(EditCommandTest, TheCommandsAndTheirShortFormsAreReadInEitherCase) {
  struct Case {
    const char* answer;
    // Empty when the answer is no edit command at all. A known verb with a bad argument still
    // gives a command, but with wellFormed false and no leg, so the two kinds of failure can be
    // told apart.
    std::optional<EditVerb> verb;
    std::optional<int> leg;
    bool wellFormed;
  };
  const Case cases[] = {
      {"insert 2", EditVerb::kInsert, 2, true},
      {"I 12", EditVerb::kInsert, 12, true},
      {"  i   0  ", EditVerb::kInsert, 0, true},
      {"insert 51", EditVerb::kInsert, std::nullopt, false},
      {"insert", EditVerb::kInsert, std::nullopt, false},
      {"insert x", EditVerb::kInsert, std::nullopt, false},
      {"insert 2 3", EditVerb::kInsert, std::nullopt, false},
      {"insert -1", EditVerb::kInsert, std::nullopt, false},
      {"Delete 4", EditVerb::kDelete, 4, true},
      {"del 50", EditVerb::kDelete, 50, true},
      {"delete x", EditVerb::kDelete, std::nullopt, false},
      {"del 1.5", EditVerb::kDelete, std::nullopt, false},
      {"reverse", EditVerb::kReverse, std::nullopt, true},
      {"REVERSE now", EditVerb::kReverse, std::nullopt, false},
      {"undo", EditVerb::kUndo, std::nullopt, true},
      {"u", EditVerb::kUndo, std::nullopt, true},
      {"Redo", EditVerb::kRedo, std::nullopt, true},
      {"?", EditVerb::kHelp, std::nullopt, true},
      // Leg entry's answers, and words that are no command.
      {"2", std::nullopt, std::nullopt, true},
      {"q", std::nullopt, std::nullopt, true},
      {"d", std::nullopt, std::nullopt, true},
      {"inserts 2", std::nullopt, std::nullopt, true},
      {"", std::nullopt, std::nullopt, true},
  };
  for (const Case& c : cases) {
    const std::optional<EditCommand> command = editCommand(c.answer);
    ASSERT_EQ(command.has_value(), c.verb.has_value()) << c.answer;
    // Neither side has a verb here, so the wellFormed given in those rows is not compared.
    if (!command) continue;
    EXPECT_EQ(command->verb, *c.verb) << c.answer;
    EXPECT_EQ(command->leg, c.leg) << c.answer;
    EXPECT_EQ(command->wellFormed, c.wellFormed) << c.answer;
  }
}

TEST(EditCommandTest, TheListOfCommandsFitsTheScreen) {
  for (const std::string_view line : editHelpLines()) EXPECT_LE(line.size(), 79U) << line;
}

TEST(TripHistoryTest, UndoGoesBackToTheOpenedTripAndRedoUntilTheNextChange) {
  TripHistory history;
  const TripState opened = named({"A", "B"});
  history.opened(opened);
  EXPECT_FALSE(history.undo());
  EXPECT_FALSE(history.redo());

  TripState one = opened;
  LegSlot c;
  c.latDegrees = 30;
  c.entered = true;
  one.legs[2] = c;
  // The call writes to its argument: the new point was put into the table by hand without a tag,
  // and changed() numbers it. The later comparisons with one therefore include that id.
  history.changed(one);
  // The new point gets an id no point of the opened trip has.
  EXPECT_EQ(one.tags.at(2).id, 2);
  TripState two = one;
  ASSERT_TRUE(reverseRoute(two));
  history.changed(two);

  const std::optional<TripState> back = history.undo();
  ASSERT_TRUE(back);
  EXPECT_TRUE(sameTrip(*back, one));
  const std::optional<TripState> first = history.undo();
  ASSERT_TRUE(first);
  EXPECT_TRUE(sameTrip(*first, opened));
  EXPECT_FALSE(history.undo());
  const std::optional<TripState> again = history.redo();
  ASSERT_TRUE(again);
  EXPECT_TRUE(sameTrip(*again, one));

  // A change after an undo: nothing to redo, and no id given twice.
  TripState other = *again;
  // The point with id 2 goes and another takes its slot. The trip's highest id is now 1, yet the
  // new point must get 3, so the next id cannot be worked out from the current trip alone.
  ASSERT_TRUE(deletePoint(other, 2));
  LegSlot d;
  d.entered = true;
  other.legs[2] = d;
  history.changed(other);
  EXPECT_EQ(other.tags.at(2).id, 3);
  EXPECT_FALSE(history.redo());
}

}  // namespace
}  // namespace rp
