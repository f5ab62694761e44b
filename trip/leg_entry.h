#pragma once

#include <string_view>

#include "services/answers.h"
#include "services/console.h"
#include "services/ending_interface.h"
#include "trip/arithmetic.h"
#include "trip/leg_table.h"

namespace rp {

inline constexpr int kPositionLineLength = 13;
inline constexpr std::string_view kPositionPrompt = "latitude longitude : ";
inline constexpr std::string_view kRefusalMessage = "Input not valid - try again";

// Turns a leg answer and the position line asked for it into one filled
// slot, or refuses them with the tone and the message.
class LegEntry {
 public:
  LegEntry(LegTable& table, Answers& answers, Console& console, Arithmetic& arithmetic,
           ProgramEnding& ending);

  void enterLeg(std::string_view legAnswer);

 private:
  void refuse();

  LegTable& table_;
  Answers& answers_;
  Console& console_;
  Arithmetic& arithmetic_;
  ProgramEnding& ending_;
};

// The six position fields of a slot from a 13-character position line.
void parsePosition(std::string_view line, LegSlot& slot, Arithmetic& arithmetic,
                   ProgramEnding& ending);

// The refusal shared by leg entry and the another-run question.
void refuseAnswer(Console& console);

}  // namespace rp
