// routeplotter's entry point: the command line, then the Linux platform
// roles, then the program, which ends the process itself.

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>

#include "app/command_line.h"
#include "app/program.h"
#include "platform/linux/cups_print_client.h"
#include "platform/linux/devices.h"
#include "platform/linux/process.h"
#include "platform/linux/std_handles.h"
#include "platform/linux/terminal.h"

namespace {

// Pinned by the command-line tests; --help tells the run's options.
constexpr const char* kUsage = "usage: routeplotter [--help | --version]\n";

void printHelp() {
  std::fputs(
      "routeplotter: a text-mode passage planner.\n"
      "\n"
      "usage: routeplotter [--world | --help | --version]\n"
      "\n"
      "Type a leg number (0 for the point of departure) at \"leg:\", then its\n"
      "position as ddmmmm ddmmmm (degrees and hundredths of a minute, latitude\n"
      "then longitude, north and west positive); q ends the entry and shows\n"
      "distance, running total and course for every leg.\n"
      "\n"
      "  --world   positions in every hemisphere, typed as a navigator writes\n"
      "            them: 41 30.00N 071 00.00W, 33 51.5S 151 12.7E, 41.5N 71W\n"
      "\n"
      "Environment:\n"
      "  ROUTEPLOTTER_LPT1   the printer: lp:QUEUE, lp: for the default queue, or a\n"
      "                      device node, named pipe or existing file (default: the\n"
      "                      default print queue, else /dev/lp0)\n"
      "  NO87                a text written once at start\n"
      "\n"
      "Exit status: 0 after quit or Ctrl-C, 255 after a failure, 2 for a bad argument.\n"
      "\n"
      "The manual page, man routeplotter, tells the whole dialogue, the keys, the\n"
      "settings and every failure message.\n",
      stdout);
}

// What --help and --version wrote must have arrived (a full disk, a closed
// pipe): otherwise a message on standard error and a failing status.
int finishStandardOutput() {
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return 0;
  const int error = errno;
  std::fprintf(stderr, "routeplotter: cannot write to standard output: %s\n", std::strerror(error));
  return 1;
}

// A terminal that cannot serve as a screen while standard output is the
// console: the first console operation reports "Device unavailable".
class UnavailableScreen : public rp::NullScreen {
 public:
  bool available() const override { return false; }
};

// Standard output redirected, and the terminal cannot be a screen: nothing
// is shown, but the terminal's modes still come back at the end.
class HiddenScreen : public rp::NullScreen {
 public:
  explicit HiddenScreen(rp::TextScreen& terminal) : terminal_(terminal) {}
  void restore() override { terminal_.restore(); }

 private:
  rp::TextScreen& terminal_;
};

}  // namespace

int main(int argc, char** argv) {
  rp::openClosedStandardHandles();
  const rp::CommandLine commandLine =
      rp::parseCommandLine(std::span<const char* const>(argv + 1, argc > 1 ? argc - 1 : 0));
  switch (commandLine.action) {
    case rp::CommandLine::Action::kHelp:
      printHelp();
      return finishStandardOutput();
    case rp::CommandLine::Action::kVersion:
      std::printf("routeplotter %s\n", ROUTEPLOTTER_VERSION);
      return finishStandardOutput();
    case rp::CommandLine::Action::kUsageError:
      std::fputs(kUsage, stderr);
      return 2;
    case rp::CommandLine::Action::kRun:
      break;
  }

  // The locale tells whether the terminal takes UTF-8.
  std::setlocale(LC_ALL, "");

  rp::LinuxStdHandles handles(0, 1);
  rp::LinuxProcess process;
  rp::CupsLibrary printService;
  rp::LinuxDevices devices([&process](std::string_view name) { return process.environment(name); },
                           [&printService] { return printService.newClient(); });

  rp::NullScreen noScreen;
  UnavailableScreen unavailableScreen;
  rp::NullKeyboard noKeyboard;
  rp::NullTone noTone;
  std::unique_ptr<HiddenScreen> hiddenScreen;

  rp::TextScreen* screen = &noScreen;
  rp::Keyboard* keyboard = &noKeyboard;
  rp::Tone* tone = &noTone;

  // Interrupt signals are ignored for the whole run, and from before the
  // terminal goes raw: one at any moment must not end the program with the
  // terminal left raw.
  process.ignoreInterruptSignals();
  rp::TerminalOptions options;
  options.handleSignals = true;
  const std::unique_ptr<rp::LinuxTerminal> terminal = rp::LinuxTerminal::openControlling(options);
  if (terminal) {
    keyboard = &terminal->keyboard();
    tone = &terminal->tone();
    if (terminal->screen().available() || handles.outputIsConsole()) {
      screen = &terminal->screen();
    } else {
      hiddenScreen = std::make_unique<HiddenScreen>(terminal->screen());
      screen = hiddenScreen.get();
    }
  } else if (handles.outputIsConsole()) {
    screen = &unavailableScreen;
  }

  rp::runProgram(rp::PlatformRoles{*screen, *tone, *keyboard, handles, devices, process},
                 commandLine.settings);
}
