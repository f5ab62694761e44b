#pragma once

// The terminal as the keyboard: the bytes it sends for keys, read raw and
// turned into key events by the key decoder. Also where the answer to the
// cursor-position query arrives, between keys, and where the program's own
// flow learns of a continue or a resize.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/keyboard.h"
#include "platform/linux/key_decoder.h"
#include "platform/linux/terminal_capabilities.h"
#include "platform/linux/terminal_signals.h"
#include "platform/text_screen.h"

namespace rp {

class TerminalKeyboard : public Keyboard {
 public:
  // usable: fd is a terminal in raw mode.
  TerminalKeyboard(int fd, bool usable, const TerminalCapabilities& capabilities);

  bool available() const override { return usable_; }
  KeyEvent readKey() override;
  bool keyWaiting() override;
  void discardWaiting() override;

  // Done before every wait for a key (the screen sends what is pending).
  void beforeWaiting(std::function<void()> action) { beforeWaiting_ = std::move(action); }
  // A continue or a resize seen while keys are read is handed to onEvents.
  void watch(TerminalSignals& signals, std::function<void(TerminalSignals::Events)> onEvents);

  // The answer to the cursor-position query just sent, waited for up to
  // timeoutMs. Keys typed around it stay keys; an answer that comes later is
  // taken out of the input when it comes.
  std::optional<ScreenPosition> awaitCursorReport(int timeoutMs);

  // For a wait elsewhere that watches the keyboard (the print service): the
  // terminal's descriptor, -1 when it is not usable, and the bytes read
  // there given back as if read here.
  int waitDescriptor() const { return usable_ ? fd_ : -1; }
  void giveBack(std::string_view bytes) { decoder_.feed(bytes); }

 private:
  bool readAvailable(int timeoutMs);
  void serviceSignals();
  std::optional<ScreenPosition> takeCursorReport(std::string& input);
  [[noreturn]] void hangUp();

  int fd_;
  bool usable_;
  KeyDecoder decoder_;
  bool reportOutstanding_ = false;  // asked for the cursor, no answer yet
  std::function<void()> beforeWaiting_;
  TerminalSignals* signals_ = nullptr;
  std::function<void(TerminalSignals::Events)> onEvents_;
};

}  // namespace rp
