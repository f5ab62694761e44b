#pragma once

#include <optional>
#include <string_view>

#include "services/answers.h"
#include "services/console.h"
#include "services/ending_interface.h"
#include "trip/arithmetic.h"
#include "trip/leg_table.h"
#include "trip/trip_edits.h"

namespace rp {

inline constexpr int kPositionLineLength = 13;
inline constexpr std::string_view kPositionPrompt = "latitude longitude : ";
inline constexpr std::string_view kRefusalMessage = "Input not valid - try again";
// Before the repeated position of the world run, so that it stands in the
// columns of the table's positions.
inline constexpr std::string_view kEchoLead = "  = ";

// How positions are typed: the fixed form ddmmmm ddmmmm, north and west,
// or the world run's hemisphere notation.
enum class PositionForm { kFixed, kWorld };

// Turns a leg answer and the position line asked for it into one filled
// slot, or refuses them with the tone and the message.
class LegEntry {
 public:
  LegEntry(LegTable& table, Answers& answers, Console& console, Arithmetic& arithmetic,
           ProgramEnding& ending, PositionForm form = PositionForm::kFixed);

  void enterLeg(std::string_view legAnswer);
  // The world run: asks until a position is accepted, stores it into the
  // slot, repeats it back with its name, and gives the name typed.
  Text askWorldPosition(LegSlot& slot);
  // The names typed with a leg's position go here; a leg typed again with
  // no name keeps its own.
  void keepNamesIn(PointTags& tags) { tags_ = &tags; }

 private:
  void refuse();
  // The slot a leg answer selects, or none when it is refused.
  std::optional<int> legNumber(std::string_view legAnswer);

  LegTable& table_;
  Answers& answers_;
  Console& console_;
  Arithmetic& arithmetic_;
  ProgramEnding& ending_;
  PositionForm form_;
  PointTags* tags_ = nullptr;
};

// The six position fields of a slot from a 13-character position line.
void parsePosition(std::string_view line, LegSlot& slot, Arithmetic& arithmetic,
                   ProgramEnding& ending);

// The leg a world run takes next without leaving a gap: 0 for an empty
// trip, else the one after the unbroken run from 0.
int nextLeg(const LegTable& table);

// The refusal shared by leg entry and the another-run question.
void refuseAnswer(Console& console);

}  // namespace rp
