#pragma once

// The signals that concern the terminal. Signals are process-wide, so there
// is one of these per process, for the one controlling terminal; it is set
// up before the terminal goes raw, so that no signal at any moment leaves
// the user's shell in raw mode.
//
// - SIGTERM, SIGHUP: the modes back, then the end with 128 + the signal.
// - SIGTSTP: the modes back and stop; on continuing raw again, and the
//   screen is put back by the program's own flow (eventFd).
// - SIGWINCH: the terminal moved its cursor or reflowed its text; the screen
//   is put back by the program's own flow (eventFd).
// - SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT and an exception that escapes:
//   the modes back, then the default end (a core where the system keeps one).
// - In a sanitizer build, a fault the sanitizers find: the modes back
//   before their own exit.

#include <exception>
#include <memory>

namespace rp {

class TerminalModes;

class TerminalSignals {
 public:
  explicit TerminalSignals(const TerminalModes& modes);
  // Every disposition back to its default.
  ~TerminalSignals();
  TerminalSignals(const TerminalSignals&) = delete;
  TerminalSignals& operator=(const TerminalSignals&) = delete;

  // Readable when a continue or a resize came in.
  int eventFd() const;
  struct Events {
    bool resumed = false;
    bool resized = false;
  };
  // What came in since the last call.
  Events takeEvents();

 private:
  std::unique_ptr<char[]> alternateStack_;
  std::terminate_handler previousTerminate_ = nullptr;
};

}  // namespace rp
