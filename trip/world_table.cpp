#include "trip/world_table.h"

#include "services/ascii.h"
#include "services/using_formatter.h"
#include "trip/trip_table.h"
#include "trip/world_position.h"

namespace rp {

void worldTripLine(OutputChannel& channel, const LegTable& table, int leg, std::uint8_t degreeMark,
                   ProgramEnding& ending) {
  const LegSlot& slot = table[leg];
  const char degreeByte = static_cast<char>(degreeMark);

  UsingFormatter line(ending);
  line.begin(channel, kWorldLegTemplate);
  line.addNumber(static_cast<float>(leg));
  channel.putText(worldPositionText(worldPositionOf(slot), degreeMark));
  line.begin(channel, kWorldFiguresTemplate);
  line.addNumber(slot.legMiles);
  line.addNumber(slot.cumulativeMiles);
  line.addNumber(slot.bearing);
  line.addText(std::string_view(&degreeByte, 1));
  // The magnetic course and the time will be given here.
  line.endLine();
}

namespace {

void header(OutputChannel& channel) {
  channel.printLine(kWorldColumnHeader);
  channel.printLine("");
}

}  // namespace

void showWorldTripTable(OutputChannel& console, const LegTable& table, int count,
                        ProgramEnding& ending) {
  console.printLine("");
  console.printLine("");
  header(console);
  for (int leg = 0; leg <= count; ++leg) {
    worldTripLine(console, table, leg, kScreenDegreeMark, ending);
  }
  console.printLine("");
}

void printWorldTripTable(OutputChannel& printer, std::string_view title, const LegTable& table,
                         int count, ProgramEnding& ending) {
  printer.printLine(upperCase(title));
  printer.printLine("");
  printer.printLine("");
  header(printer);
  for (int leg = 0; leg <= count; ++leg) {
    worldTripLine(printer, table, leg, kPrinterDegreeMark, ending);
  }
}

}  // namespace rp
