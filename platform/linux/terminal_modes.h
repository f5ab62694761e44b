#pragma once

// The terminal's modes as the program found them, and the raw mode it runs
// in. This one object gives them back on every path: its destructor, the
// normal end, and the handlers of the end, stop, deadly signals and an
// escaping exception. Giving back never blocks: a terminal whose client
// reads nothing (a hung ssh, a stopped emulator) must not hold up the end.

#include <termios.h>

#include <atomic>
#include <cstddef>
#include <string_view>

namespace rp {

class TerminalModes {
 public:
  // Records the modes of the terminal on fd; nothing is changed yet.
  explicit TerminalModes(int fd);
  // Gives the modes back if raw mode is still on.
  ~TerminalModes();
  TerminalModes(const TerminalModes&) = delete;
  TerminalModes& operator=(const TerminalModes&) = delete;

  // False when fd is no terminal: there are no modes to change.
  bool haveModes() const { return haveModes_; }

  // No echo, no line editing, no signals from keys, no CR/LF translation,
  // no output processing.
  void enterRaw();
  // The modes as found, at once (TCSANOW: a drain would wait for a terminal
  // that may never read).
  void restore();

  // The bytes that undo what the screen may have changed (colours, cursor
  // shape and visibility), written to outputFd by the handlers. Set once,
  // before any handler can run.
  void setResetBytes(int outputFd, std::string_view bytes);

  // For signal and terminate handlers: only async-signal-safe calls, and
  // never blocking. The reset bytes are written without waiting (what the
  // terminal cannot take now is dropped), then the modes are set at once.
  void restoreFromHandler() const;
  // Raw mode again after the program was stopped and continued, unless the
  // program gave the modes back in the meantime (its end).
  void reenterRawFromHandler() const;

 private:
  int fd_;
  bool haveModes_ = false;
  // Read by the stop handler: lock-free, so safe in a handler.
  std::atomic<bool> rawOn_ = false;
  termios saved_{};
  termios raw_{};
  int outputFd_ = -1;
  char resetBytes_[512] = {};
  std::size_t resetLength_ = 0;
};

}  // namespace rp
