#pragma once

#include <cstdio>
#include <functional>

#include "app/command_line.h"
#include "app/program.h"
#include "app/route_start.h"
#include "platform/locale_text.h"
#include "platform/time_zone.h"

namespace rp {

// What the start-up needs before the terminal is taken, and the taking.
struct StartRoles {
  TimeZone& zone;
  TripFiles files;
  // The user's locale, for --table; made when first asked for.
  std::function<LocaleText&()> locale;
  // Takes the terminal: the roles of the run from then on.
  std::function<PlatformRoles()> takeTerminal;
  std::FILE* out;
  std::FILE* err;
};

// The run the settings ask for. A refusal at start (a departure the local
// clocks skip, a route file that cannot be had) is one line on err and
// status 2, and --table writes its table: neither takes the terminal, and
// the status is returned. Every other run takes the terminal and ends the
// process itself.
int startProgram(const Settings& settings, const StartRoles& roles);

}  // namespace rp
