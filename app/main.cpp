// routeplotter's entry point: the command line, then the Linux platform's
// roles, then the program, which ends the process itself (or a run that ends
// before the terminal is taken, with its status).

#include <clocale>
#include <cstdio>
#include <optional>

#include "app/command_line.h"
#include "app/program.h"
#include "app/start.h"
#include "platform/linux/platform.h"
#include "platform/linux/std_handles.h"

int main(int argc, char** argv) {
  rp::openClosedStandardHandles();
  const rp::CommandLine line = rp::parseCommandLine({argv + 1, argv + argc});
  if (const std::optional<int> status =
          rp::answerWithoutRunning(line, ROUTEPLOTTER_VERSION, stdout, stderr)) {
    return *status;
  }

  // The locale tells whether the terminal takes UTF-8, and how --table
  // writes its text.
  std::setlocale(LC_ALL, "");
  rp::LinuxPlatform platform;
  return rp::startProgram(
      line.settings,
      rp::StartRoles{platform.timeZone(), rp::TripFiles{platform.routeFiles(), platform.xml()},
                     [&platform]() -> rp::LocaleText& { return platform.locale(); },
                     [&platform] {
                       platform.openTerminal();
                       return rp::PlatformRoles{platform.screen(),   platform.tone(),
                                                platform.keyboard(), platform.handles(),
                                                platform.devices(),  platform.process()};
                     },
                     stdout, stderr});
}
