#pragma once

#include "app/command_line.h"
#include "app/route_start.h"
#include "platform/devices.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/std_handles.h"
#include "platform/text_screen.h"
#include "platform/time_zone.h"
#include "platform/tone.h"
#include "trip/plan_table.h"

namespace rp {

// The platform roles the program runs on: the Linux terminal in the
// program, test doubles in tests.
struct PlatformRoles {
  TextScreen& screen;
  Tone& tone;
  Keyboard& keyboard;
  StdHandles& handles;
  Devices& devices;
  Process& process;
};

// Start-up settings, the dialogue, and the end it comes to. Never returns:
// the process role ends the program. No settings is the default run.
[[noreturn]] void runProgram(const PlatformRoles& roles, const Settings& settings = {});
// The same with a passage plan, whose times are shown in the local zone.
// With files, a run at the keyboard keeps its last trip; with a route, the
// route is the trip, kept in its file.
[[noreturn]] void runProgram(const PlatformRoles& roles, const Settings& settings,
                             const PassagePlan& plan, TimeZone& zone, TripFiles* files = nullptr,
                             RouteStart* route = nullptr);

}  // namespace rp
