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
// - SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, every other signal whose
//   default action ends the process (SIGUSR1, SIGALRM, SIGXCPU, the
//   real-time signals, ...; those that whoever started the program ignores
//   stay ignored) and an exception that escapes: the modes back, then the
//   default end (a core where the system keeps one).
// - In a sanitizer build, a fault the sanitizers find: the modes back
//   before their own exit.
//
// A handler that was there before ours is called after ours has done its
// part; at the end a disposition is put back only while ours is still the
// one installed.

#include <signal.h>

#include <exception>
#include <memory>
#include <vector>

namespace rp {

class TerminalModes;

class TerminalSignals {
 public:
  // std::logic_error when the process has one already.
  explicit TerminalSignals(const TerminalModes& modes);
  // Every disposition and the alternate signal stack back as they were.
  ~TerminalSignals();
  TerminalSignals(const TerminalSignals&) = delete;
  TerminalSignals& operator=(const TerminalSignals&) = delete;

  // Readable when a continue or a resize came in; -1 when the process had
  // no descriptor to spare, and then the signal cuts a wait short (EINTR).
  int eventFd() const;
  struct Events {
    bool resumed = false;
    bool resized = false;
  };
  // What came in since the last call.
  Events takeEvents();

 private:
  struct Saved {
    int signalNumber;
    void (*ours)(int, siginfo_t*, void*);
    struct sigaction action;
  };
  // The signal's disposition kept for the end and chained to, then ours in
  // place.
  void take(int signalNumber, void (*handler)(int, siginfo_t*, void*), int flags);

  std::unique_ptr<char[]> alternateStack_;
  stack_t previousStack_{};
  bool stackInstalled_ = false;
  std::vector<Saved> saved_;
  std::terminate_handler previousTerminate_ = nullptr;
};

}  // namespace rp
