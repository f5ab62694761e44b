#include "trip/leg_entry.h"

#include <cmath>

#include "services/number_from_text.h"

namespace rp {

LegEntry::LegEntry(LegTable& table, Answers& answers, Console& console, Arithmetic& arithmetic,
                   ProgramEnding& ending)
    : table_(table),
      answers_(answers),
      console_(console),
      arithmetic_(arithmetic),
      ending_(ending) {}

void refuseAnswer(Console& console) {
  console.beep();
  console.printLine(kRefusalMessage);
}

void LegEntry::refuse() { refuseAnswer(console_); }

void LegEntry::enterLeg(std::string_view legAnswer) {
  if (legAnswer.empty() || legAnswer.size() > 2) {
    refuse();
    return;
  }
  const auto first = static_cast<unsigned char>(legAnswer.front());
  if (first < '0' || first > '9') {
    refuse();
    return;
  }
  const double value = numberFromText(legAnswer, ending_);
  if (value > kLastLeg) {
    refuse();
    return;
  }
  // The leg value is kept as a single; halves go to the even slot.
  const float legValue = arithmetic_.store(value);
  const int leg = static_cast<int>(std::nearbyint(legValue));

  const Text line = answers_.lineInput(kPositionPrompt);
  if (line.size() != kPositionLineLength) {
    refuse();
    return;
  }
  parsePosition(line, table_[leg], arithmetic_, ending_);
}

namespace {

// Degrees, minutes and the position in degrees of one coordinate: the
// minutes field holds hundredths of a minute.
void parseCoordinate(std::string_view degreesField, std::string_view hundredthsField,
                     float& degrees, float& minutes, float& position, Arithmetic& arithmetic,
                     ProgramEnding& ending) {
  degrees = arithmetic.store(numberFromText(degreesField, ending));
  minutes = arithmetic.store(arithmetic.divide(numberFromText(hundredthsField, ending), 100));
  position = arithmetic.store(arithmetic.add(degrees, arithmetic.divide(minutes, 60)));
}

}  // namespace

void parsePosition(std::string_view line, LegSlot& slot, Arithmetic& arithmetic,
                   ProgramEnding& ending) {
  // Character 7 separates the two coordinates and is never looked at.
  parseCoordinate(line.substr(0, 2), line.substr(2, 4), slot.latDegrees, slot.latMinutes,
                  slot.latitude, arithmetic, ending);
  parseCoordinate(line.substr(7, 2), line.substr(9, 4), slot.lonDegrees, slot.lonMinutes,
                  slot.longitude, arithmetic, ending);
}

}  // namespace rp
