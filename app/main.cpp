// routeplotter's entry point: the command line, then the Linux platform's
// roles, then the program, which ends the process itself.

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "app/command_line.h"
#include "app/program.h"
#include "app/route_plan.h"
#include "app/route_start.h"
#include "app/route_table.h"
#include "platform/linux/locale_text.h"
#include "platform/linux/platform.h"
#include "platform/linux/route_files.h"
#include "platform/linux/std_handles.h"
#include "platform/linux/time_zone.h"
#include "platform/linux/xml_library.h"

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
  std::optional<rp::PassagePlan> plan = rp::passagePlanOf(line.settings, zone, refusal);
  if (!plan) {
    std::fprintf(stderr, "%s\n", refusal.c_str());
    return 2;
  }

  // The locale tells whether the terminal takes UTF-8.
  std::setlocale(LC_ALL, "");
  rp::LinuxRouteFiles routeFiles([](std::string_view name) -> std::optional<std::string> {
    const char* value = std::getenv(std::string(name).c_str());
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
  });
  rp::LinuxXmlLibrary xml;
  rp::TripFiles files{routeFiles, xml};

  if (line.settings.table) {
    rp::LinuxLocaleText locale;
    return rp::writeRouteTable(files, locale, line.settings, *plan, zone, stdout, stderr);
  }

  // A route file is opened, held and checked before the terminal is taken:
  // a refusal is one line on standard error and status 2.
  rp::RouteStart route;
  const bool onRoute = line.settings.routeFile || line.settings.last;
  if (onRoute) {
    route = rp::openRoute(files, line.settings);
    if (!route.error.empty()) {
      std::fprintf(stderr, "%s\n", route.error.c_str());
      return 2;
    }
    rp::readRoutePlan(*route.document, line.settings, zone, *plan);
  }

  rp::LinuxPlatform platform;
  rp::runProgram(rp::PlatformRoles{platform.screen(), platform.tone(), platform.keyboard(),
                                   platform.handles(), platform.devices(), platform.process()},
                 line.settings, *plan, zone, &files, onRoute ? &route : nullptr);
}
