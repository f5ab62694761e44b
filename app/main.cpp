// routeplotter's entry point: the command line, then the Linux platform
// roles, then the program, which ends the process itself.

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "app/program.h"
#include "platform/linux/cups_print_client.h"
#include "platform/linux/devices.h"
#include "platform/linux/process.h"
#include "platform/linux/std_handles.h"
#include "platform/linux/terminal.h"

namespace {

constexpr const char* kUsage = "usage: routeplotter [--help | --version]\n";

// One entry of a list in --help: its name, and what it is in lines of at
// most 58 columns (the help fits 80), split by line ends. A new option or
// setting is one row.
struct HelpRow {
  std::string_view name;
  std::string_view text;
};

constexpr HelpRow kOptionRows[] = {
    {"-h, --help", "this help"},
    {"--version", "the program's version"},
};

constexpr HelpRow kEnvironmentRows[] = {
    {"ROUTEPLOTTER_LPT1",
     "the printer: lp:QUEUE, lp: for the default queue, or a\n"
     "device node, named pipe or existing file (default: the\n"
     "default print queue, else /dev/lp0)"},
    {"NO87",
     "a heading line, written once at start before the banner:\n"
     "the first line of the output when it goes to a pipe or a\n"
     "file (on a terminal the screen is cleared right after it)"},
};

// The name in a column of its own and the text beside it; after a name too
// long for its column the text starts on the next line.
void printRows(std::span<const HelpRow> rows) {
  constexpr std::size_t kTextColumn = 22;
  for (const HelpRow& row : rows) {
    std::string out = "  " + std::string(row.name);
    std::string_view text = row.text;
    for (bool first = true; first || !text.empty(); first = false) {
      if (first && out.size() < kTextColumn) {
        out.append(kTextColumn - out.size(), ' ');
      } else {
        out += '\n';
        out.append(kTextColumn, ' ');
      }
      const std::size_t end = std::min(text.find('\n'), text.size());
      out += text.substr(0, end);
      text.remove_prefix(std::min(end + 1, text.size()));
    }
    out += '\n';
    std::fputs(out.c_str(), stdout);
  }
}

void printHelp() {
  std::fputs(
      "routeplotter: a text-mode passage planner.\n"
      "\n"
      "usage: routeplotter [--help | --version]\n"
      "\n"
      "Type a leg number (0 for the point of departure) at \"leg:\", then its\n"
      "position as ddmmmm ddmmmm (degrees and hundredths of a minute, latitude\n"
      "then longitude, north and west positive); q ends the entry and shows\n"
      "distance, running total and course for every leg.\n"
      "\n"
      "Options:\n",
      stdout);
  printRows(kOptionRows);
  std::fputs("\nEnvironment:\n", stdout);
  printRows(kEnvironmentRows);
  std::fputs(
      "\n"
      "Exit status: 0 after quit or Ctrl-C, 255 after a failure, 2 for a bad argument.\n"
      "\n"
      "The manual page, man routeplotter, tells the whole dialogue, what the screen\n"
      "needs, the keys, the settings and every failure message.\n",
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
  if (argc > 1) {
    const std::string_view argument = argv[1];
    if (argc == 2 && (argument == "-h" || argument == "--help")) {
      printHelp();
      return finishStandardOutput();
    }
    if (argc == 2 && argument == "--version") {
      std::printf("routeplotter %s\n", ROUTEPLOTTER_VERSION);
      return finishStandardOutput();
    }
    std::fputs(kUsage, stderr);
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

  rp::runProgram(rp::PlatformRoles{*screen, *tone, *keyboard, handles, devices, process});
}
