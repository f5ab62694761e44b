/*
 * Writes the trip table in the world form, with a passage plan's columns and closing lines when
 * there is a plan. The screen and printer functions write the header, a line for each slot from 0
 * to count inclusive, and then the plan's summary. They pass the plan pointer on as it is; the
 * helpers that use it test it for null. Header and lines must be given the same plan, or words and
 * columns no longer match.
 */
#include "trip/world_table.h"

#include <string>
#include <vector>

#include "services/ascii.h"
#include "services/using_formatter.h"
#include "trip/plan_table.h"
#include "trip/trip_table.h"
#include "trip/world_position.h"

namespace rp {

void worldTripLine(OutputChannel& channel, const LegTable& table, int leg, std::uint8_t degreeMark,
                   ProgramEnding& ending, const PlanColumns* plan) {
  const LegSlot& slot = table[leg];
  const char degreeByte = static_cast<char>(degreeMark);

  UsingFormatter line(ending);
  line.begin(channel, kWorldLegTemplate);
  line.addNumber(static_cast<float>(leg));
  // The position is ready-made text and goes straight to the channel, between two templates. The
  // order of these calls is the order of the columns.
  channel.putText(worldPositionText(worldPositionOf(slot), degreeMark));
  line.begin(channel, kWorldFiguresTemplate);
  line.addNumber(slot.legMiles);
  line.addNumber(slot.cumulativeMiles);
  line.addNumber(slot.bearing);
  line.addText(std::string_view(&degreeByte, 1));
  // The plan writes its own columns onto the same line, so this must come before endLine.
  if (plan != nullptr) plan->writeColumns(channel, leg, degreeMark, ending);
  line.endLine();
}

std::string worldColumnHeader(const PlanColumns* plan) {
  return plan != nullptr ? std::string(kWorldColumnHeader) + plan->header()
                         : std::string(kWorldColumnHeader);
}

void writePlanSummary(OutputChannel& channel, const PlanColumns* plan) {
  if (plan == nullptr) return;
  const std::vector<std::string> lines = plan->summary();
  // Leaves before the empty line is printed, so a plan with no summary adds nothing to the table.
  if (lines.empty()) return;
  channel.printLine("");
  for (const std::string& line : lines) channel.printLine(line);
}

namespace {

void header(OutputChannel& channel, const PlanColumns* plan) {
  channel.printLine(worldColumnHeader(plan));
  channel.printLine("");
}

}  // namespace

void showWorldTripTable(OutputChannel& console, const LegTable& table, int count,
                        ProgramEnding& ending, const PlanColumns* plan) {
  console.printLine("");
  console.printLine("");
  header(console, plan);
  for (int leg = 0; leg <= count; ++leg) {
    worldTripLine(console, table, leg, kScreenDegreeMark, ending, plan);
  }
  writePlanSummary(console, plan);
  console.printLine("");
}

void printWorldTripTable(OutputChannel& printer, std::string_view title, const LegTable& table,
                         int count, ProgramEnding& ending, const PlanColumns* plan) {
  printer.printLine(upperCase(title));
  printer.printLine("");
  printer.printLine("");
  header(printer, plan);
  for (int leg = 0; leg <= count; ++leg) {
    worldTripLine(printer, table, leg, kPrinterDegreeMark, ending, plan);
  }
  writePlanSummary(printer, plan);
}

}  // namespace rp
