#pragma once

// The controlling terminal as the text screen, the keyboard and the tone,
// through the terminfo layer of ncurses. The curses screen layer is not used:
// it would switch to the alternate screen, and the trip table must stay on
// the terminal when the program ends.

#include <termios.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/key_decoder.h"
#include "platform/keyboard.h"
#include "platform/linux_terminfo.h"
#include "platform/text_screen.h"
#include "platform/tone.h"

namespace rp {

struct TerminalOptions {
  std::string termName;      // the terminfo entry; empty: $TERM
  std::optional<bool> utf8;  // the terminal takes UTF-8; none: as the locale says
};

class LinuxTerminal : public TextScreen, public Tone {
 public:
  // The terminal on inputFd (keys) and outputFd (output; often the same
  // descriptor). The modes are saved and the keyboard put in raw mode at
  // once; restore() gives them back. The descriptors stay the caller's
  // unless adopted by the factory.
  LinuxTerminal(int inputFd, int outputFd, TerminalOptions options = {});
  ~LinuxTerminal() override;
  LinuxTerminal(const LinuxTerminal&) = delete;
  LinuxTerminal& operator=(const LinuxTerminal&) = delete;

  // The controlling terminal (/dev/tty); nullptr when the process has none.
  static std::unique_ptr<LinuxTerminal> openControlling(TerminalOptions options = {});

  // SIGTERM and SIGHUP restore this terminal and end the process with
  // 128 + the signal; SIGTSTP restores it, stops, and on continuing takes it
  // back and redraws the screen; SIGWINCH is ignored. For one terminal per
  // process, after it is opened.
  void installSignalHandlers();

  // TextScreen
  bool available() const override { return screenUsable_; }
  int columns() const override { return columns_; }
  int rows() const override { return rows_; }
  ScreenPosition startCursor() override;
  void writeCells(ScreenPosition at, std::string_view bytes) override;
  void writeRepeated(ScreenPosition at, std::uint8_t byte, int count) override;
  void scrollUp(int top, int bottom, int count) override;
  void setCursor(ScreenPosition at) override;
  void setCursorShape(CursorShape shape) override;
  void flush() override;
  void restore() override;

  // Tone
  void sound(int frequencyHz, int durationMs) override;

  // The keyboard role of the same terminal.
  Keyboard& keyboard() { return keyboard_; }

  // Draws every cell again from what the screen should show, the cursor
  // where it was (after the terminal was taken away by a stop).
  void redraw();

 private:
  class TerminalKeyboard : public Keyboard {
   public:
    explicit TerminalKeyboard(LinuxTerminal& terminal) : terminal_(terminal) {}
    bool available() const override { return terminal_.keyboardUsable_; }
    KeyEvent readKey() override { return terminal_.readKey(); }
    bool keyWaiting() override { return terminal_.keyWaiting(); }
    void discardWaiting() override { terminal_.discardWaiting(); }

   private:
    LinuxTerminal& terminal_;
  };

  void loadCapabilities(const TerminalOptions& options);
  void readSize();
  KeyEvent readKey();
  bool keyWaiting();
  void discardWaiting();
  bool readAvailable(int timeoutMs);
  void serviceResume();
  std::optional<ScreenPosition> takeCursorReport(std::string& input);
  [[noreturn]] void hangUp();

  void putCell(int row, int column, std::uint8_t byte);
  void putBottomRightCell(std::uint8_t byte);
  void moveTo(int row, int column);
  void emitGlyph(std::uint8_t byte);
  void endLineDrawing();
  void ensureAttributes();
  void drawRowsFromGrid(int top, int bottom);
  std::string shapeSequence(CursorShape shape) const;
  void writeOut(const std::string& bytes) const;
  std::uint8_t& cell(int row, int column) { return grid_[(row - 1) * columns_ + (column - 1)]; }

  int inputFd_;
  int outputFd_;
  bool ownsFds_ = false;
  std::unique_ptr<Terminfo> terminfo_;
  bool screenUsable_ = false;
  bool keyboardUsable_ = false;
  bool utf8_ = true;
  bool virtualConsole_ = false;

  // Capabilities, looked up once.
  std::string cup_, csr_, ind_, civis_, cnorm_, cvvis_, ss_, se_;
  std::string rmam_, smam_, ich1_, ich_, smir_, rmir_;
  std::string smacs_, rmacs_, enacs_, bel_, u7_;
  bool lineDrawingEnabled_ = false;  // enacs sent
  std::string attributesOn_, attributesOff_;
  bool autoMargin_ = false, newlineGlitch_ = false, backColourErase_ = false;
  std::array<char, 128> lineDrawing_{};  // VT100 name -> the terminal's character

  int columns_ = 80;
  int rows_ = 25;

  // What the screen shows; cells never written since start are unknown.
  std::vector<std::uint8_t> grid_;
  std::vector<bool> known_;

  // The terminal's cursor as far as we know it; 0 when unknown.
  int terminalRow_ = 0;
  int terminalColumn_ = 0;
  bool lineDrawingOn_ = false;
  bool attributesSent_ = false;
  std::optional<ScreenPosition> wantedCursor_;
  std::optional<CursorShape> wantedShape_;  // none: never set
  std::optional<CursorShape> sentShape_;    // none: as the terminal had it
  bool shapeChanged_ = false;
  bool visibilityChanged_ = false;
  std::string output_;

  std::optional<ScreenPosition> startCursor_;
  bool reportOutstanding_ = false;  // asked for the cursor, no answer yet

  termios savedModes_{};
  termios rawModes_{};
  bool haveModes_ = false;

  KeyDecoder decoder_;
  TerminalKeyboard keyboard_{*this};
};

// No terminal at all: nothing to show, every operation does nothing.
class NullScreen : public TextScreen {
 public:
  bool available() const override { return true; }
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
};

// No terminal: no keys can be read.
class NullKeyboard : public Keyboard {
 public:
  bool available() const override { return false; }
  KeyEvent readKey() override { return {0, scan::kUnknown}; }
  bool keyWaiting() override { return false; }
  void discardWaiting() override {}
};

class NullTone : public Tone {
 public:
  void sound(int, int) override {}
};

}  // namespace rp
