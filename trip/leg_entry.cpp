#include "trip/leg_entry.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "services/failure_sites.h"
#include "services/number_from_text.h"
#include "trip/point_names.h"
#include "trip/trip_table.h"
#include "trip/world_position.h"

namespace rp {

LegEntry::LegEntry(LegTable& table, Answers& answers, Console& console, Arithmetic& arithmetic,
                   ProgramEnding& ending, PositionForm form)
    : table_(table),
      answers_(answers),
      console_(console),
      arithmetic_(arithmetic),
      ending_(ending),
      form_(form) {}

void refuseAnswer(Console& console) {
  console.beep();
  console.printLine(kRefusalMessage);
}

void LegEntry::refuse() { refuseAnswer(console_); }

int nextLeg(const LegTable& table) {
  return table[0].entered ? std::min(countEnteredLegs(table) + 1, kLastLeg) : 0;
}

std::optional<int> LegEntry::legNumber(std::string_view legAnswer) {
  if (legAnswer.empty() || legAnswer.size() > 2) {
    return std::nullopt;
  }
  const auto first = static_cast<unsigned char>(legAnswer.front());
  if (first < '0' || first > '9') {
    return std::nullopt;
  }
  const double value = numberFromText(legAnswer, ending_);
  if (value > kLastLeg) {
    return std::nullopt;
  }
  // The leg value is kept as a single; halves go to the even slot.
  const float legValue = arithmetic_.store(value, site::kLegNumberStored);
  return static_cast<int>(std::nearbyint(legValue));
}

void LegEntry::enterLeg(std::string_view legAnswer) {
  const std::optional<int> leg = legNumber(legAnswer);
  if (!leg) {
    refuse();
    return;
  }
  if (form_ == PositionForm::kWorld) {
    // A route has no gaps: a leg past the next one is refused before its
    // position is typed. A leg already filled may always be typed again.
    const int next = nextLeg(table_);
    if (*leg > next && !table_[*leg].entered) {
      console_.beep();
      console_.printLine("Leg " + std::to_string(*leg) + " would leave a gap: the next leg is " +
                         std::to_string(next));
      return;
    }
    Text name = askWorldPosition(table_[*leg]);
    if (tags_ != nullptr && !name.empty())
      tags_->at(static_cast<std::size_t>(*leg)).name = std::move(name);
    return;
  }

  const Text line = answers_.lineInput(kPositionPrompt);
  if (line.size() != kPositionLineLength) {
    refuse();
    return;
  }
  parsePosition(line, table_[*leg], arithmetic_, ending_);
}

Text LegEntry::askWorldPosition(LegSlot& slot) {
  // A slip is typed again at the same prompt; the slot changes only when a
  // position is accepted.
  std::optional<NamedPosition> typed;
  while (!(typed = parseNamedPosition(answers_.lineInput(kPositionPrompt)))) {
    refuse();
  }
  storeWorldPosition(typed->position, slot, arithmetic_);
  Text echo = Text(kEchoLead) + worldPositionText(typed->position, kScreenDegreeMark);
  if (!typed->name.empty()) echo += "  " + typed->name;
  console_.printLine(echo);
  return std::move(typed->name);
}

namespace {

// Degrees, minutes and the position in degrees of one coordinate: the
// minutes field holds hundredths of a minute.
void parseCoordinate(std::string_view degreesField, std::string_view hundredthsField,
                     float& degrees, float& minutes, float& position, Arithmetic& arithmetic,
                     ProgramEnding& ending) {
  degrees = arithmetic.store(numberFromText(degreesField, ending), site::kDegreesStored);
  minutes = arithmetic.store(
      arithmetic.divide(numberFromText(hundredthsField, ending), 100, site::kMinutesStored),
      site::kMinutesStored);
  position = arithmetic.store(
      arithmetic.add(degrees, arithmetic.divide(minutes, 60, site::kPositionStored),
                     site::kPositionStored),
      site::kPositionStored);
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
