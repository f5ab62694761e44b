#include "app/start.h"

#include <optional>
#include <string>

#include "app/route_history.h"
#include "app/route_plan.h"
#include "app/route_table.h"

namespace rp {

int startProgram(const Settings& settings, const StartRoles& roles) {
  // A departure in local time is read against the zone before anything
  // else starts: one the clocks skip is refused like any wrong value.
  std::string refusal;
  std::optional<PassagePlan> plan = passagePlanOf(settings, roles.zone, refusal);
  if (!plan) {
    std::fprintf(roles.err, "%s\n", refusal.c_str());
    return 2;
  }

  if (settings.table) {
    return writeRouteTable(roles.files, roles.locale(), settings, *plan, roles.zone, roles.out,
                           roles.err);
  }

  if (settings.onHistory()) {
    return answerHistory(roles.files, roles.locale(), settings, *plan, roles.zone, roles.out,
                         roles.err);
  }

  // A route file is opened, held and checked before the terminal is taken:
  // a refusal is one line on standard error and status 2.
  RouteStart route;
  const bool onRoute = settings.routeFile || settings.last;
  if (onRoute) {
    route = openRoute(roles.files, settings);
    if (!route.error.empty()) {
      std::fprintf(roles.err, "%s\n", route.error.c_str());
      return 2;
    }
    readRoutePlan(*route.document, settings, roles.zone, *plan);
    if (route.last) {
      readKeptPlan(*route.document, settings, *plan);
    }
  }

  TripFiles files = roles.files;
  const PlatformRoles platform = roles.takeTerminal();
  // Said once at start: on the screen under the banner, else here.
  if (onRoute && !route.historyKept && !platform.handles.outputIsConsole()) {
    std::fprintf(roles.err, "routeplotter: %s\n", noHistoryLine(route).c_str());
  }
  runProgram(platform, settings, *plan, roles.zone, &files, onRoute ? &route : nullptr);
}

}  // namespace rp
