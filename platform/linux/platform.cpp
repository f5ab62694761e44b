/*
 * Joins the process, terminal, printing and locale parts into one platform object, opening the
 * terminal and building the locale text only when asked.
 */
#include "platform/linux/platform.h"

#include <string_view>

namespace rp {

namespace {

TerminalOptions controllingTerminal(const StdHandles& handles) {
  TerminalOptions options;
  options.handleSignals = true;
  options.outputIsConsole = handles.outputIsConsole();
  return options;
}

}  // namespace

// The callbacks hold this, so the object must not move; printWaitKeys() runs per callback call and
// sees the terminal as it is then.
LinuxPlatform::LinuxPlatform()
    : devices_([this](std::string_view name) { return process_.environment(name); },
               [this] { return printService_.newClient(printWaitKeys()); }),
      routeFiles_([this](std::string_view name) { return process_.environment(name); }),
      noScreen_(/*available=*/!handles_.outputIsConsole()) {}

void LinuxPlatform::openTerminal() {
  process_.ignoreInterruptSignals();
  terminal_ = LinuxTerminal::openControlling(controllingTerminal(handles_));
  // If no terminal opens, the three pointers keep their earlier values.
  if (terminal_) {
    screen_ = &terminal_->screen();
    keyboard_ = &terminal_->keyboard();
    tone_ = &terminal_->tone();
  }
}

WaitKeys LinuxPlatform::printWaitKeys() {
  if (!terminal_ || keyboard_ != &terminal_->keyboard()) {
    return {};
  }
  TerminalKeyboard& keys = terminal_->keyboard();
  // The callback refers to the terminal's keyboard, so it must not outlive terminal_.
  return WaitKeys{keys.waitDescriptor(), [&keys](std::string_view bytes) { keys.giveBack(bytes); }};
}

LocaleText& LinuxPlatform::locale() {
  // Built on first use, so setlocale must have run before the first call.
  if (!locale_) locale_.emplace();
  return *locale_;
}

}  // namespace rp
