#include "app/command_line.h"

#include <string_view>

namespace rp {

CommandLine parseCommandLine(std::span<const char* const> arguments) {
  CommandLine line;
  if (arguments.size() == 1) {
    const std::string_view only = arguments[0];
    if (only == "--help") {
      line.action = CommandLine::Action::kHelp;
      return line;
    }
    if (only == "--version") {
      line.action = CommandLine::Action::kVersion;
      return line;
    }
  }
  for (const char* argument : arguments) {
    const std::string_view option = argument;
    if (option == "--world" && !line.settings.world) {
      line.settings.world = true;
    } else {
      line.action = CommandLine::Action::kUsageError;
      return line;
    }
  }
  return line;
}

}  // namespace rp
