// routeplotter's entry point: the command line, then the Linux platform's
// roles, then the program, which ends the process itself.

#include <clocale>
#include <cstdio>
#include <optional>
#include <string>

#include "app/command_line.h"
#include "app/program.h"
#include "platform/linux/platform.h"
#include "platform/linux/std_handles.h"
#include "platform/linux/time_zone.h"

int main(int argc, char** argv) {
  rp::openClosedStandardHandles();
  const rp::CommandLine line = rp::parseCommandLine({argv + 1, argv + argc});
  if (const std::optional<int> status =
          rp::answerWithoutRunning(line, ROUTEPLOTTER_VERSION, stdout, stderr)) {
    return *status;
  }

  // A departure in local time is read against the zone before anything
  // else starts: one the clocks skip is refused like any wrong value.
  rp::LinuxTimeZone zone;
  std::string refusal;
  const std::optional<rp::PassagePlan> plan = rp::passagePlanOf(line.settings, zone, refusal);
  if (!plan) {
    std::fprintf(stderr, "%s\n", refusal.c_str());
    return 2;
  }

  // The locale tells whether the terminal takes UTF-8.
  std::setlocale(LC_ALL, "");
  rp::LinuxPlatform platform;
  rp::runProgram(rp::PlatformRoles{platform.screen(), platform.tone(), platform.keyboard(),
                                   platform.handles(), platform.devices(), platform.process()},
                 line.settings, *plan, zone);
}
