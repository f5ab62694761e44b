#include "services/pager.h"

#include <string>

namespace rp {

Pager::Pager(Console& console, ScreenModel& screen, Keyboard& keyboard, StdHandles& handles,
             ProgramEnding& ending)
    : console_(console), screen_(screen), keyboard_(keyboard), handles_(handles), ending_(ending) {}

OutputChannel& Pager::start() {
  lines_ = 0;
  lineStarted_ = false;
  ended_ = false;
  return channel_;
}

bool Pager::active() const {
  return !console_.streamMode() && handles_.inputIsKeyboard() && keyboard_.available();
}

bool Pager::beforeLine() {
  if (ended_) return false;
  if (lineStarted_ || !active()) return true;
  // The text window above the key-label row, less the prompt's own row.
  const int screenful = screen_.windowBottom() - 1;
  if (screenful > 0 && lines_ >= screenful) {
    askMore();
    lines_ = 0;
  }
  return !ended_;
}

void Pager::askMore() {
  console_.putText(kMorePrompt);
  const int row = screen_.cursor().row;
  for (;;) {
    screen_.flush();
    const KeyEvent key = keyboard_.readKey();
    if (key.character == 3 && key.kind != KeyEvent::Kind::kTypedGlyph) {
      console_.lineEnd();
      ending_.interruptProgram();
    }
    if (key.character == 'q' || key.character == 'Q' ||
        (key.character == 27 && key.kind == KeyEvent::Kind::kKey)) {
      ended_ = true;
      break;
    }
    if ((key.character == 13 || key.character == ' ') && key.kind == KeyEvent::Kind::kKey) break;
    console_.beep();
  }
  // The prompt goes; the table goes on in its row.
  screen_.writeCellsAt(ScreenPosition{row, 1}, std::string(kMorePrompt.size(), ' '));
  screen_.moveCursor(ScreenPosition{row, 1});
}

void Pager::Channel::lineEnd() {
  if (!pager_.beforeLine()) return;
  pager_.console_.lineEnd();
  pager_.lineStarted_ = false;
  ++pager_.lines_;
}

void Pager::Channel::putChar(std::uint8_t byte) {
  if (!pager_.beforeLine()) return;
  pager_.lineStarted_ = true;
  pager_.console_.putChar(byte);
}

void Pager::Channel::putText(std::string_view text) {
  if (text.empty() || !pager_.beforeLine()) return;
  pager_.lineStarted_ = true;
  pager_.console_.putText(text);
}

}  // namespace rp
