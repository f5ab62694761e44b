#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/keyboard.h"
#include "platform/text_screen.h"
#include "services/screen_model.h"
#include "services/text.h"

namespace rp {

// The longest line, and the most typed-ahead characters put in together.
inline constexpr int kMaxLineLength = 255;
inline constexpr int kPendingGroupSize = 16;

// What a key does in the line editor: the action column of the key table.
enum class EditAction : std::uint8_t {
  kType,  // an ordinary character: into the line through the pending group
  kEnter,
  kBackspace,
  kDelete,
  kTab,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kWordLeft,
  kWordRight,
  kEraseToEnd,
  kEraseLine,
  kToggleKeyLabels,
  kInterrupt,
  kNothing,
  kTone,  // keys without an action
};

// What a key does to insert mode before its action: the table's last column.
enum class InsertMode : std::uint8_t { kKept, kEnds, kToggled };

// A key's row of the key table, as the editor acts on it.
struct KeyAction {
  EditAction action = EditAction::kTone;
  InsertMode insert = InsertMode::kKept;
  friend bool operator==(const KeyAction&, const KeyAction&) = default;
};

// A key read from the keyboard.
KeyAction keyAction(KeyEvent key);
// A byte of standard input taken as the key with that character code; line
// ends (CR, LF) are the reader's business and never reach this.
KeyAction byteAction(std::uint8_t byte);

// Letters A-Z, a-z and digits: what the word moves step over.
bool isWordCharacter(std::uint8_t byte);

// The state of one line being typed: text, cursor index, insert mode and the
// pending group of typed-ahead characters.
class LineEditor {
 public:
  const Text& text() const { return text_; }
  std::size_t cursor() const { return cursor_; }
  bool insertMode() const { return insertMode_; }
  const Text& pending() const { return pending_; }

  // An ordinary character joins the pending group; a full group is put into
  // the line first. False when that group was refused.
  bool type(std::uint8_t character);
  // Puts the pending group into the line at the cursor. False when the line
  // would pass the limit: the whole group is dropped and the line stays.
  bool putPending();
  // Any other key: its insert-mode column, then its action; the pending
  // group must be in already. False when the key is refused (the caller
  // sounds the tone).
  bool apply(KeyAction key);

  // The edits, one per action; false when the key is refused.
  bool backspace();
  bool deleteUnderCursor();
  bool tab();
  bool left();
  bool right();
  bool home();
  bool end();
  bool wordLeft();
  bool wordRight();
  bool eraseToEnd();
  bool eraseLine();
  bool nothing();
  bool tone();

 private:
  bool putIn(std::string_view characters);

  Text text_;
  std::size_t cursor_ = 0;
  bool insertMode_ = false;
  Text pending_;
};

// The typed line on the screen: where it starts, what is shown, and the
// least writing that brings the screen to a new state of the line.
class LineView {
 public:
  // The line starts at the screen's cursor.
  explicit LineView(ScreenModel& screen);

  // Shows the text with the visible cursor on the cursor index.
  void show(const Text& text, std::size_t cursorIndex);
  // The screen cursor after the character before index, as output would
  // leave it (a pending wrap at the end of a full row).
  ScreenPosition positionAfter(std::size_t index) const;

 private:
  ScreenPosition cell(std::size_t index) const;
  void makeRoomFor(int row);

  ScreenModel& screen_;
  int width_;
  int startRow_;
  std::size_t startOffset_;  // cells before the line on its first row
  Text shown_;
};

}  // namespace rp
