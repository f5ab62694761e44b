#include "services/prompted_input.h"

#include "services/item_rules.h"
#include "services/line_editor.h"

namespace rp {

namespace {

constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::string_view kRedoNotice = "Redo from start";

}  // namespace

struct PromptedInput::Key {
  EditAction action;
  std::uint8_t character;
};

PromptedInput::PromptedInput(Console& console, Keyboard& keyboard, StdHandles& handles,
                             ProgramEnding& ending)
    : console_(console), keyboard_(keyboard), handles_(handles), ending_(ending) {}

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
  LineEditor editor;
  // The echo goes to the screen, unless neither side of the dialogue is it.
  std::optional<LineView> view;
  if (handles_.inputIsKeyboard() || !console_.streamMode()) {
    view.emplace(console_);
    view->show(editor.text(), editor.cursor());
  }
  const auto redraw = [&] {
    if (view) {
      view->show(editor.text(), editor.cursor());
    }
  };

  for (;;) {
    const Key key = nextKey(editor, view);
    if (key.action == EditAction::kCharacter) {
      if (!editor.type(key.character)) {
        console_.beep();
      }
      // Typed-ahead characters go in together once no further key waits.
      if (!handles_.inputIsKeyboard() || !keyboard_.keyWaiting()) {
        if (!editor.putPending()) {
          console_.beep();
        }
        redraw();
      }
      continue;
    }
    if (!editor.putPending()) {
      console_.beep();
    }
    if (key.action == EditAction::kInterrupt) {
      redraw();
      parkCursor(editor, view);
      ending_.interruptProgram();
    }
    switch (key.action) {
      case EditAction::kEnter:
        editor.apply(key.action);
        redraw();
        endLine(editor.text(), view);
        return editor.text();
      case EditAction::kToggleKeyLabels:
        console_.toggleKeyLabels();
        break;
      default:
        if (!editor.apply(key.action)) {
          console_.beep();
        }
        break;
    }
    redraw();
  }
}

PromptedInput::Key PromptedInput::nextKey(const LineEditor& editor, std::optional<LineView>& view) {
  const CursorShape waiting =
      editor.insertMode() ? CursorShape::kInsertBlock : CursorShape::kUnderline;
  if (handles_.inputIsKeyboard()) {
    if (!keyboard_.available()) {
      parkCursor(editor, view);
      fail(ending_, ErrorNumber::kDeviceUnavailable);
    }
    // The cursor shows only while the editor really waits.
    const bool wait = !keyboard_.keyWaiting();
    if (wait) {
      console_.setCursorShape(waiting);
      console_.flush();
    }
    const KeyEvent key = keyboard_.readKey();
    if (wait) {
      console_.setCursorShape(CursorShape::kHidden);
    }
    return Key{actionOfKey(key), key.character};
  }

  for (;;) {
    if (view) {
      console_.setCursorShape(waiting);
      console_.flush();
    }
    const std::optional<std::uint8_t> byte = handles_.readByte();
    if (view) {
      console_.setCursorShape(CursorShape::kHidden);
    }
    if (!byte) {
      parkCursor(editor, view);
      fail(ending_, ErrorNumber::kInputPastEndOfFile);
    }
    // CR, LF and CR LF each end one line.
    const bool secondHalfOfCrLf = *byte == kLineFeed && afterCarriageReturn_;
    afterCarriageReturn_ = *byte == kCarriageReturn;
    if (secondHalfOfCrLf) {
      continue;
    }
    if (*byte == kLineFeed) {
      return Key{EditAction::kEnter, *byte};
    }
    return Key{actionOfByte(*byte), *byte};
  }
}

void PromptedInput::parkCursor(const LineEditor& editor, std::optional<LineView>& view) {
  if (view) {
    console_.moveScreenCursor(view->positionAfter(editor.text().size()));
  }
}

// The line end always starts below the line's last row, so no later output
// lands on a part of the typed line.
void PromptedInput::endLine(const Text& line, std::optional<LineView>& view) {
  if (view) {
    console_.moveScreenCursor(view->positionAfter(line.size()));
  }
  if (console_.streamMode()) {
    // Standard output gets the line once, now that it is final.
    if (view) {
      console_.screenLineEnd();
    }
    console_.putText(line);
  }
  console_.lineEnd();
  // The program works on the answer now (a printout may wait on a slow
  // printer): the terminal must not show a cursor that waits for input.
  console_.flush();
}

}  // namespace rp
