#include "services/prompted_input.h"

#include "services/ascii.h"
#include "services/failure_sites.h"
#include "services/item_rules.h"
#include "services/line_editor.h"

namespace rp {

namespace {

constexpr std::string_view kRedoNotice = "Redo from start";

}  // namespace

struct PromptedInput::Key {
  KeyAction action;
  std::uint8_t character;
};

struct PromptedInput::Line {
  LineEditor editor;
  // The echo on the screen; none when neither side of the dialogue is it.
  std::optional<LineView> view;

  void show() {
    if (view) {
      view->show(editor.text(), editor.cursor());
    }
  }
};

PromptedInput::PromptedInput(Console& console, ScreenModel& screen, Keyboard& keyboard,
                             StdHandles& handles, ProgramEnding& ending)
    : console_(console), screen_(screen), keyboard_(keyboard), handles_(handles), ending_(ending) {}

Text PromptedInput::lineInput(std::string_view prompt) {
  console_.putText(prompt);
  return readLine();
}

Text PromptedInput::itemInput(std::string_view prompt, bool questionMark) {
  for (;;) {
    console_.putText(prompt);
    if (questionMark) {
      console_.putText("? ");
    }
    const Text line = readLine();
    if (std::optional<Text> item = takeItem(line)) {
      return *item;
    }
    console_.lineEnd();
    console_.putText(kRedoNotice);
    console_.lineEnd();
  }
}

Text PromptedInput::readLine() {
  Line line;
  if (handles_.inputIsKeyboard() || !console_.streamMode()) {
    line.view.emplace(screen_);
    line.show();
  }
  for (;;) {
    const Key key = nextKey(line);
    if (key.action.action == EditAction::kType) {
      typeCharacter(line, key.character);
    } else if (act(line, key.action)) {
      endLine(line);
      return line.editor.text();
    }
  }
}

void PromptedInput::typeCharacter(Line& line, std::uint8_t character) {
  if (!line.editor.type(character)) {
    console_.beep();
  }
  // Typed-ahead characters go in together once no further key waits.
  if (!handles_.inputIsKeyboard() || !keyboard_.keyWaiting()) {
    putPending(line);
    line.show();
  }
}

void PromptedInput::putPending(Line& line) {
  if (!line.editor.putPending()) {
    console_.beep();
  }
}

bool PromptedInput::act(Line& line, KeyAction key) {
  putPending(line);
  if (key.action == EditAction::kInterrupt) {
    line.show();
    parkCursor(line);
    ending_.interruptProgram();
  }
  if (key.action == EditAction::kToggleKeyLabels) {
    screen_.toggleKeyLabels();
  } else if (!line.editor.apply(key)) {
    console_.beep();
  }
  line.show();
  return key.action == EditAction::kEnter;
}

PromptedInput::Key PromptedInput::nextKey(const Line& line) {
  if (handles_.inputIsKeyboard()) {
    const KeyEvent key = nextKeyboardKey(line);
    return Key{keyAction(key), key.character};
  }
  return nextByte(line);
}

KeyEvent PromptedInput::nextKeyboardKey(const Line& line) {
  if (!keyboard_.available()) {
    parkCursor(line);
    fail(ending_, ErrorNumber::kDeviceUnavailable, site::kKeyboardUnavailable);
  }
  // The cursor shows only while the editor really waits.
  const bool wait = !keyboard_.keyWaiting();
  if (wait) {
    showWaitingCursor(line);
  }
  const KeyEvent key = keyboard_.readKey();
  if (wait) {
    screen_.setCursorShape(CursorShape::kHidden);
  }
  return key;
}

PromptedInput::Key PromptedInput::nextByte(const Line& line) {
  for (;;) {
    if (line.view) {
      showWaitingCursor(line);
    }
    const std::optional<std::uint8_t> byte = handles_.readByte();
    if (line.view) {
      screen_.setCursorShape(CursorShape::kHidden);
    }
    if (!byte) {
      parkCursor(line);
      fail(ending_, ErrorNumber::kInputPastEndOfFile, site::kInputPastEnd);
    }
    // CR, LF and CR LF each end one line.
    const bool secondHalfOfCrLf = *byte == control::kLineFeed && afterCarriageReturn_;
    afterCarriageReturn_ = *byte == control::kCarriageReturn;
    if (secondHalfOfCrLf) {
      continue;
    }
    if (*byte == control::kLineFeed) {
      return Key{byteAction(control::kCarriageReturn), *byte};
    }
    return Key{byteAction(*byte), *byte};
  }
}

void PromptedInput::showWaitingCursor(const Line& line) {
  screen_.setCursorShape(line.editor.insertMode() ? CursorShape::kInsertBlock
                                                  : CursorShape::kUnderline);
  screen_.flush();
}

void PromptedInput::parkCursor(const Line& line) {
  if (line.view) {
    screen_.moveCursor(line.view->positionAfter(line.editor.text().size()));
  }
}

// The line end always starts below the line's last row, so no later output
// lands on a part of the typed line.
void PromptedInput::endLine(const Line& line) {
  if (line.view) {
    screen_.moveCursor(line.view->positionAfter(line.editor.text().size()));
  }
  if (console_.streamMode()) {
    // Standard output gets the line once, now that it is final.
    if (line.view) {
      screen_.lineEnd();
    }
    console_.putText(line.editor.text());
  }
  console_.lineEnd();
  // The program works on the answer now (a printout may wait on a slow
  // printer): the terminal must not show a cursor that waits for input.
  screen_.flush();
}

}  // namespace rp
