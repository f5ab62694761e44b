#pragma once

#include <span>

namespace rp {

// What the command line asks of a run. Every option that changes the run
// is a field here, so the run gets its settings in one piece.
struct RunSettings {
  // Positions in every hemisphere, typed as a navigator writes them.
  bool world = false;
};

struct CommandLine {
  enum class Action { kRun, kHelp, kVersion, kUsageError };
  Action action = Action::kRun;
  RunSettings settings;
};

// The arguments after the program's name. --help and --version stand
// alone; an unknown or repeated argument is a usage error.
CommandLine parseCommandLine(std::span<const char* const> arguments);

}  // namespace rp
