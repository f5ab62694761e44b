/*
 * Turns an answer given at the leg prompt into an edit of the caller's trip state, and tells by
 * its outcome what is left to do. Undo and redo walk the history here, but a new edit is not
 * recorded: the caller does that after kChanged.
 */
#include "trip/trip_editor.h"

#include <optional>

namespace rp {

TripEditor::Outcome TripEditor::refused() {
  refuseAnswer(console_);
  return Outcome::kUnchanged;
}

TripEditor::Outcome TripEditor::command(std::string_view answer, TripState& state) {
  const std::optional<EditCommand> command = editCommand(answer);
  if (!command) return Outcome::kNoCommand;
  if (!command->wellFormed) return refused();
  switch (command->verb) {
    case EditVerb::kInsert: {
      // Refused before a position is asked for.
      const int points = pointCount(state.legs);
      // With 3 points, legs 0 to 2 are taken and 3 is refused, so an insert never appends; an
      // empty trip refuses every leg.
      if (*command->leg >= points || points > kLastLeg) return refused();
      LegSlot slot;
      PointTag tag;
      tag.name = entry_.askWorldPosition(slot);
      insertPoint(state, *command->leg, slot, tag);
      return Outcome::kChanged;
    }
    case EditVerb::kDelete:
      return deletePoint(state, *command->leg) ? Outcome::kChanged : refused();
    case EditVerb::kReverse:
      return reverseRoute(state) ? Outcome::kChanged : refused();
    case EditVerb::kUndo:
    case EditVerb::kRedo: {
      std::optional<TripState> other =
          command->verb == EditVerb::kUndo ? history_.undo() : history_.redo();
      if (!other) return refused();
      state = std::move(*other);
      return Outcome::kMoved;
    }
    case EditVerb::kHelp:
      for (const std::string_view line : editHelpLines()) console_.printLine(Text(line));
      return Outcome::kUnchanged;
  }
  return Outcome::kUnchanged;
}

}  // namespace rp
