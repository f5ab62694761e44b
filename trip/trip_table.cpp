/*
 * Writes the trip table in the fixed form's layout, one line for each slot. The screen and printer
 * functions set the lines around the table and pick the degree mark, then hand the slots from 0 to
 * count to tripLine. That fills kReportTemplate from left to right, so its add calls must stay in
 * the order of the template's thirteen fields.
 */
#include "trip/trip_table.h"

#include "services/ascii.h"
#include "services/using_formatter.h"

namespace rp {
namespace {

constexpr std::string_view kMinuteMark = "'";

}  // namespace

void tripLine(OutputChannel& channel, const LegTable& table, int leg, std::uint8_t degreeMark,
              ProgramEnding& ending) {
  const LegSlot& slot = table[leg];
  const char degreeByte = static_cast<char>(degreeMark);
  const std::string_view degree(&degreeByte, 1);

  UsingFormatter line(ending);
  line.begin(channel, kReportTemplate);
  line.addNumber(static_cast<float>(leg));
  line.addNumber(slot.latDegrees);
  line.addText(degree);
  line.addNumber(slot.latMinutes);
  line.addText(kMinuteMark);
  line.addNumber(slot.lonDegrees);
  line.addText(degree);
  line.addNumber(slot.lonMinutes);
  line.addText(kMinuteMark);
  line.addNumber(slot.legMiles);
  line.addNumber(slot.cumulativeMiles);
  line.addNumber(slot.bearing);
  line.addText(degree);
  line.endLine();
}

void showTripTable(OutputChannel& console, const LegTable& table, int count,
                   ProgramEnding& ending) {
  console.printLine("");
  console.printLine("");
  // count is the number of the last slot, not how many there are: with 0 the start alone is shown,
  // with 3 four lines.
  for (int leg = 0; leg <= count; ++leg) {
    tripLine(console, table, leg, kScreenDegreeMark, ending);
  }
  console.printLine("");
}

void printTripTable(OutputChannel& printer, std::string_view title, const LegTable& table,
                    int count, ProgramEnding& ending) {
  printer.printLine(upperCase(title));
  printer.printLine("");
  printer.printLine("");
  printer.printLine(kColumnHeader);
  printer.printLine("");
  for (int leg = 0; leg <= count; ++leg) {
    tripLine(printer, table, leg, kPrinterDegreeMark, ending);
  }
}

}  // namespace rp
