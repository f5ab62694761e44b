/*
 * Writes the world run's trip table to the screen or the printer. Both go through the same header,
 * leg line, name line and plan summary, and differ in the degree mark and in the lines around the
 * table. A null plan or null names leaves out those parts. The count is the index of the last leg,
 * so a count of 3 writes four rows.
 */
#include "trip/world_table.h"

#include <string>
#include <vector>

#include "services/ascii.h"
#include "services/using_formatter.h"
#include "trip/plan_table.h"
#include "trip/point_names.h"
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
  // The position goes straight to the channel between two templates, so these calls must keep
  // their order for the columns to line up.
  channel.putText(worldPositionText(worldPositionOf(slot), degreeMark));
  line.begin(channel, kWorldFiguresTemplate);
  line.addNumber(slot.legMiles);
  line.addNumber(slot.cumulativeMiles);
  line.addNumber(slot.bearing);
  line.addText(std::string_view(&degreeByte, 1));
  // Must come before endLine, so that the plan's columns stand on the leg's own row.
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
  // Returns before the empty line is written, so a plan without a summary adds nothing.
  if (lines.empty()) return;
  channel.printLine("");
  for (const std::string& line : lines) channel.printLine(line);
}

void writeNameLine(OutputChannel& channel, const PointTags* names, int leg) {
  if (names == nullptr) return;
  const Text& name = names->at(static_cast<std::size_t>(leg)).name;
  if (name.empty()) return;
  // The column counts from 1, hence the + 1: with a column of 7 and room for 80, 74 characters
  // fit. A name of 75 would then be cut to 72 and "..".
  constexpr std::size_t room = kWorldLineRoom - kNameColumn + 1;
  Text line(kNameColumn - 1, ' ');
  line += harmlessName(name.size() > room ? name.substr(0, room - 2) + ".." : name);
  channel.printLine(line);
}

// Uses the same test as writeNameLine over the same legs, so the name header appears just when a
// name line will follow.
bool anyName(const PointTags* names, int count) {
  if (names == nullptr) return false;
  for (int leg = 0; leg <= count; ++leg) {
    if (!names->at(static_cast<std::size_t>(leg)).name.empty()) return true;
  }
  return false;
}

namespace {

void header(OutputChannel& channel, const PlanColumns* plan, const PointTags* names, int count) {
  channel.printLine(worldColumnHeader(plan));
  if (anyName(names, count)) channel.printLine(kNameHeader);
  channel.printLine("");
}

}  // namespace

// Unlike the printed table, this one has no title and closes with an empty line.
void showWorldTripTable(OutputChannel& console, const LegTable& table, int count,
                        ProgramEnding& ending, const PlanColumns* plan, const PointTags* names) {
  console.printLine("");
  console.printLine("");
  header(console, plan, names, count);
  for (int leg = 0; leg <= count; ++leg) {
    worldTripLine(console, table, leg, kScreenDegreeMark, ending, plan);
    writeNameLine(console, names, leg);
  }
  writePlanSummary(console, plan);
  console.printLine("");
}

void printWorldTripTable(OutputChannel& printer, std::string_view title, const LegTable& table,
                         int count, ProgramEnding& ending, const PlanColumns* plan,
                         const PointTags* names) {
  printer.printLine(upperCase(title));
  printer.printLine("");
  printer.printLine("");
  header(printer, plan, names, count);
  for (int leg = 0; leg <= count; ++leg) {
    worldTripLine(printer, table, leg, kPrinterDegreeMark, ending, plan);
    writeNameLine(printer, names, leg);
  }
  writePlanSummary(printer, plan);
}

}  // namespace rp
