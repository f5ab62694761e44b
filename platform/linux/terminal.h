#pragma once

// The controlling terminal as the text screen, the keyboard and the tone,
// through the terminfo layer of ncurses. The curses screen layer is not used:
// it would switch to the alternate screen, and the trip table must stay on
// the terminal when the program ends.
//
// One small object per role, built in the order they need each other: the
// modes (found at start, given back on every path), the capabilities, the
// keyboard with its key decoder, the screen writer, the tone, and for the
// process's own terminal the signals, which are in place before raw mode.

#include <memory>

#include "platform/keyboard.h"
#include "platform/linux/screen_writer.h"
#include "platform/linux/terminal_capabilities.h"
#include "platform/linux/terminal_keyboard.h"
#include "platform/linux/terminal_modes.h"
#include "platform/linux/terminal_signals.h"
#include "platform/linux/terminal_tone.h"
#include "platform/text_screen.h"
#include "platform/tone.h"

namespace rp {

class LinuxTerminal {
 public:
  // The terminal on inputFd (keys) and outputFd (output; often the same
  // descriptor), in raw mode from here on; the screen's restore() and the
  // destructor give the modes back. The descriptors stay the caller's
  // unless adopted by the factory.
  LinuxTerminal(int inputFd, int outputFd, TerminalOptions options = {});
  ~LinuxTerminal();
  LinuxTerminal(const LinuxTerminal&) = delete;
  LinuxTerminal& operator=(const LinuxTerminal&) = delete;

  // The controlling terminal (/dev/tty); nullptr when the process has none.
  static std::unique_ptr<LinuxTerminal> openControlling(TerminalOptions options = {});

  ScreenWriter& screen() { return screen_; }
  TerminalKeyboard& keyboard() { return keyboard_; }
  Tone& tone() { return tone_; }

 private:
  int inputFd_;
  int outputFd_;
  bool ownsFds_ = false;
  TerminalModes modes_;
  TerminalCapabilities capabilities_;
  TerminalKeyboard keyboard_;
  ScreenWriter screen_;
  TerminalTone tone_;
  std::unique_ptr<TerminalSignals> signals_;
};

// No terminal at all: nothing to show, every operation does nothing. Not
// available when there is a console to show on all the same (standard
// output is a terminal that is not the process's own).
class NullScreen : public TextScreen {
 public:
  explicit NullScreen(bool available = true) : available_(available) {}
  bool available() const override { return available_; }
  int columns() const override { return 80; }
  int rows() const override { return 25; }
  ScreenPosition startCursor() override { return {1, 1}; }
  void writeCells(ScreenPosition, std::string_view) override {}
  void writeRepeated(ScreenPosition, std::uint8_t, int) override {}
  void scrollUp(int, int, int) override {}
  void setCursor(ScreenPosition) override {}
  void setCursorShape(CursorShape) override {}
  void flush() override {}
  void restore() override {}

 private:
  bool available_;
};

// No terminal: no keys can be read.
class NullKeyboard : public Keyboard {
 public:
  bool available() const override { return false; }
  KeyEvent readKey() override { return KeyEvent::unknown(); }
  bool keyWaiting() override { return false; }
  void discardWaiting() override {}
};

class NullTone : public Tone {
 public:
  void sound(int, int) override {}
};

}  // namespace rp
