#pragma once

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/table_formats.h"
#include "platform/time_zone.h"
#include "trip/passage_plan.h"
#include "trip/plan_table.h"

namespace rp {

// What the command line asks of this run. A new option is one field here
// and one row in the option table (app/command_line.cpp).
struct Settings {
  bool help = false;     // -h, --help: the help text, no run
  bool version = false;  // --version: the version line, no run
  bool world = false;    // --world: positions in every hemisphere
  // ROUTE.gpx: the route file the run plans and keeps.
  std::optional<std::string> routeFile;
  // --last: the last trip, from the user's state folder, as the route file.
  bool last = false;
  // --route NAME: the route of the file to take, else its first.
  std::optional<std::string> routeName;
  // --table ROUTE.gpx, or - for standard input: the route's table on
  // standard output, no dialogue.
  std::optional<std::string> table;
  // --format text|csv|geojson: how --table writes it (text when not given).
  std::optional<TableFormat> format;
  // The passage plan: the boat's speed, the departure (as typed, resolved
  // against the local zone at start) and the magnetic variation.
  std::optional<Speed> speed;              // --speed KNOTS
  std::optional<DepartureText> departure;  // --depart WHEN
  std::string departureAsTyped;            // for a refusal at start
  std::optional<Variation> variation;      // --variation VAR
  // The history of the route file (or the last trip): --history lists the
  // versions kept, --restore N puts version N back, --show N writes its
  // table; none runs the dialogue.
  bool history = false;
  std::optional<int> restore;
  std::optional<int> show;

  bool planned() const { return speed || departure || variation; }
  bool onHistory() const { return history || restore || show; }
};

// The settings, or the one line that refuses the command line (error, then
// not empty): a wrong value of an option names the option and shows a right
// one; any other slip says what is wrong and is followed by the usage line.
struct CommandLine {
  Settings settings;
  std::string error;
  bool valueRefused = false;

  bool understood() const { return error.empty(); }
};

// The arguments after the program's name. Not reentrant: getopt_long keeps
// its place in globals.
CommandLine parseCommandLine(std::span<const char* const> arguments);

// Answers --help and --version on out, a refused line on err (status 2);
// returns the exit status then, or nothing when the program is to run. What was written
// must arrive (a full disk, a closed pipe): otherwise a message on err and
// status 1.
std::optional<int> answerWithoutRunning(const CommandLine& line, std::string_view version,
                                        std::FILE* out, std::FILE* err);

// The plan of the command line, its departure resolved against the local
// zone; nothing, with the one-line refusal in refusal, when the local
// clocks skip the departure's time.
std::optional<PassagePlan> passagePlanOf(const Settings& settings, TimeZone& zone,
                                         std::string& refusal);

// The line a refused command line is answered with, on standard error.
std::string_view usageLine();

// The text of --help, on standard output.
std::string helpText();

}  // namespace rp
