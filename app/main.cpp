// routeplotter's entry point: the command line, then the Linux platform
// roles, then the program, which ends the process itself.

#include <clocale>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "app/command_line.h"
#include "app/program.h"
#include "platform/linux/cups_print_client.h"
#include "platform/linux/devices.h"
#include "platform/linux/process.h"
#include "platform/linux/std_handles.h"
#include "platform/linux/terminal.h"
#include "platform/linux/time_zone.h"

namespace {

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

  rp::runProgram(rp::PlatformRoles{*screen, *tone, *keyboard, handles, devices, process}, *plan,
                 zone);
}
