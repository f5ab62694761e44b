// The world run's position prompt. Any line is a position or no position;
// a position is in range, reads back as itself from the table's form and
// from its slot; and the whole program in stream mode, given the line at
// the prompt and a good one after it, ends through quit or the interrupt,
// never through a failure.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tests/fakes/stream_program.h"
#include "trip/world_position.h"

namespace {

[[noreturn]] void fault(const char* what, std::string_view line) {
  std::fprintf(stderr, "%s: %.*s\n", what, static_cast<int>(line.size()), line.data());
  std::abort();
}

bool inRange(const rp::WorldCoordinate& c, int limit) {
  return c.degrees >= 0 && c.hundredths >= 0 && c.hundredths < 6000 &&
         (c.degrees < limit || (c.degrees == limit && c.hundredths == 0));
}

void checkPosition(std::string_view line) {
  const std::optional<rp::WorldPosition> position = rp::parseWorldPosition(line);
  if (!position) {
    return;
  }
  using rp::Hemisphere;
  const rp::WorldCoordinate& lat = position->latitude;
  const rp::WorldCoordinate& lon = position->longitude;
  if (!inRange(lat, 90) || !inRange(lon, 180) ||
      (lat.hemisphere != Hemisphere::kNorth && lat.hemisphere != Hemisphere::kSouth) ||
      (lon.hemisphere != Hemisphere::kEast && lon.hemisphere != Hemisphere::kWest)) {
    fault("accepted out of range", line);
  }
  if (rp::parseWorldPosition(rp::worldPositionText(*position, 248)) != position) {
    fault("the repeated form reads otherwise", line);
  }
  rp::testing::ThrowingEnding ending;
  rp::Arithmetic arithmetic(ending);
  rp::LegSlot slot;
  rp::storeWorldPosition(*position, slot, arithmetic);
  if (!slot.entered || rp::worldPositionOf(slot) != *position) {
    fault("the slot gives another position back", line);
  }
}

void checkProgram(std::string line) {
  // One line at the prompt: its line ends become blanks.
  for (char& c : line) {
    if (c == '\r' || c == '\n') {
      c = ' ';
    }
  }
  rp::testing::StreamProgram program("1\n" + line + "\n41N 71W\nq\nn\nn\nq\n");
  rp::Settings settings;
  settings.world = true;
  const int status = program.run(settings);
  const std::string& out = program.handles.output;
  const std::string_view quit = "(e/d/q)? q\r\n";
  const std::string_view interrupted = "*Break*";
  const bool ended =
      status == 0 &&
      ((out.size() >= quit.size() &&
        out.compare(out.size() - quit.size(), quit.size(), quit) == 0) ||
       (out.size() >= interrupted.size() &&
        out.compare(out.size() - interrupted.size(), interrupted.size(), interrupted) == 0));
  if (!ended) {
    fault("the run did not end by quit or the interrupt", line);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The line editor takes 255 characters at most.
  const std::string line(reinterpret_cast<const char*>(data), size < 255 ? size : 255);
  checkPosition(line);
  checkProgram(line);
  return 0;
}
