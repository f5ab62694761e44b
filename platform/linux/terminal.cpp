#include "platform/linux/terminal.h"

#include <fcntl.h>
#include <unistd.h>

namespace rp {

LinuxTerminal::LinuxTerminal(int inputFd, int outputFd, TerminalOptions options)
    : inputFd_(inputFd),
      outputFd_(outputFd),
      modes_(inputFd),
      capabilities_(options, outputFd),
      keyboard_(inputFd, modes_.haveModes(), capabilities_),
      screen_(outputFd, capabilities_, modes_, keyboard_, options.outputIsConsole),
      tone_(outputFd, screen_) {
  keyboard_.beforeWaiting([this] { screen_.flush(); });
  if (options.handleSignals) {
    // Before raw mode: a signal at any moment finds the terminal given back.
    signals_ = std::make_unique<TerminalSignals>(modes_);
    keyboard_.watch(*signals_, [this](TerminalSignals::Events events) {
      if (events.resized) {
        screen_.resized();
      } else {
        screen_.redraw();
      }
    });
  }
  modes_.enterRaw();
}

LinuxTerminal::~LinuxTerminal() {
  // Given back while the handlers are still in place (a signal in between
  // finds the modes given back) and the descriptor is still this terminal's.
  modes_.restore();
  signals_.reset();
  if (ownsFds_) {
    close(inputFd_);
    if (outputFd_ != inputFd_) close(outputFd_);
  }
}

std::unique_ptr<LinuxTerminal> LinuxTerminal::openControlling(TerminalOptions options) {
  const int fd = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return nullptr;
  auto terminal = std::make_unique<LinuxTerminal>(fd, fd, std::move(options));
  terminal->ownsFds_ = true;
  return terminal;
}

}  // namespace rp
