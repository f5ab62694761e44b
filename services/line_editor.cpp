#include "services/line_editor.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace rp {

namespace {

using enum EditAction;
using enum InsertMode;

// The keys one row of the key table stands for: the characters from first
// to last, or the keys without a character whose scan codes run from first
// to last.
struct Keys {
  bool withCharacter;
  std::uint8_t first;
  std::uint8_t last;
};

constexpr Keys character(std::uint8_t c) { return {true, c, c}; }
constexpr Keys characters(std::uint8_t first, std::uint8_t last) { return {true, first, last}; }
constexpr Keys withoutCharacter(std::uint8_t scanCode) { return {false, scanCode, scanCode}; }
constexpr Keys withoutCharacter(std::uint8_t first, std::uint8_t last) {
  return {false, first, last};
}

struct KeyRow {
  Keys keys;
  EditAction action;
  InsertMode insert;
};

// The key table. A key in no row sounds the tone and keeps insert mode.
constexpr KeyRow kKeyTable[] = {
    {characters(32, 255), kType, kKept},  // 127 included, which Ctrl-Backspace gives
    {character(1), kType, kKept},         // Ctrl-A
    {character(4), kType, kKept},         // Ctrl-D
    {characters(15, 17), kType, kKept},   // Ctrl-O, Ctrl-P, Ctrl-Q
    {character(19), kType, kKept},        // Ctrl-S
    {characters(22, 26), kType, kKept},   // Ctrl-V to Ctrl-Z
    {character(13), kEnter, kEnds},       // Enter, Ctrl-M
    {character(8), kBackspace, kKept},    // Backspace, Ctrl-H
    {withoutCharacter(scan::kDelete), kDelete, kKept},
    {character(9), kTab, kKept},  // Tab, Ctrl-I
    {withoutCharacter(scan::kInsert), kNothing, kToggled},
    {character(18), kNothing, kToggled},  // Ctrl-R
    {withoutCharacter(scan::kLeft), kLeft, kEnds},
    {character(29), kLeft, kEnds},  // Ctrl-]
    {withoutCharacter(scan::kRight), kRight, kEnds},
    {character(28), kRight, kEnds},  // Ctrl-backslash
    {withoutCharacter(scan::kHome), kHome, kEnds},
    {character(11), kHome, kEnds},  // Ctrl-K
    {withoutCharacter(scan::kEnd), kEnd, kEnds},
    {character(14), kEnd, kEnds},  // Ctrl-N
    {withoutCharacter(scan::kCtrlLeft), kWordLeft, kEnds},
    {character(2), kWordLeft, kEnds},  // Ctrl-B
    {withoutCharacter(scan::kCtrlRight), kWordRight, kEnds},
    {character(6), kWordRight, kEnds},  // Ctrl-F
    {withoutCharacter(scan::kCtrlEnd), kEraseToEnd, kEnds},
    {character(5), kEraseToEnd, kEnds},        // Ctrl-E
    {character(27), kEraseLine, kEnds},        // Esc
    {character(21), kEraseLine, kEnds},        // Ctrl-U
    {character(10), kNothing, kEnds},          // Ctrl-J, line feed
    {character(20), kToggleKeyLabels, kKept},  // Ctrl-T
    {character(3), kInterrupt, kKept},         // Ctrl-C
    {withoutCharacter(0), kInterrupt, kKept},  // character 0 and scan code 0
    {withoutCharacter(scan::kF1, scan::kF10), kNothing, kKept},
    {withoutCharacter(scan::kF11, scan::kF12), kNothing, kKept},
};

// The table by character code and by scan code, for one look-up per key.
struct KeyIndex {
  std::array<KeyAction, 256> byCharacter{};
  std::array<KeyAction, 256> byScan{};
  bool eachKeyOnce = true;
};

constexpr KeyIndex indexOf(const auto& table) {
  KeyIndex index;
  std::array<bool, 256> character{};
  std::array<bool, 256> scanCode{};
  for (const KeyRow& row : table) {
    auto& actions = row.keys.withCharacter ? index.byCharacter : index.byScan;
    auto& seen = row.keys.withCharacter ? character : scanCode;
    for (int code = row.keys.first; code <= row.keys.last; ++code) {
      index.eachKeyOnce = index.eachKeyOnce && !seen[static_cast<std::size_t>(code)];
      seen[static_cast<std::size_t>(code)] = true;
      actions[static_cast<std::size_t>(code)] = KeyAction{row.action, row.insert};
    }
  }
  return index;
}

constexpr KeyIndex kKeys = indexOf(kKeyTable);
static_assert(kKeys.eachKeyOnce, "a key stands in two rows of the key table");

constexpr KeyAction kToneKey{kTone, kKept};

// The edit of each action, in the order of EditAction.
constexpr std::array kEdits = {
    &LineEditor::nothing,            // kType: in through the pending group
    &LineEditor::nothing,            // kEnter: the reader ends the line
    &LineEditor::backspace,          // kBackspace
    &LineEditor::deleteUnderCursor,  // kDelete
    &LineEditor::tab,                // kTab
    &LineEditor::left,               // kLeft
    &LineEditor::right,              // kRight
    &LineEditor::home,               // kHome
    &LineEditor::end,                // kEnd
    &LineEditor::wordLeft,           // kWordLeft
    &LineEditor::wordRight,          // kWordRight
    &LineEditor::eraseToEnd,         // kEraseToEnd
    &LineEditor::eraseLine,          // kEraseLine
    &LineEditor::nothing,            // kToggleKeyLabels: the console's row
    &LineEditor::nothing,            // kInterrupt: the reader ends the program
    &LineEditor::nothing,            // kNothing
    &LineEditor::tone,               // kTone
};
static_assert(kEdits.size() == static_cast<std::size_t>(kTone) + 1, "an action without its edit");

}  // namespace

KeyAction keyAction(KeyEvent key) {
  if (key.kind == KeyEvent::Kind::kUnknown) {
    return kToneKey;
  }
  if (key.kind == KeyEvent::Kind::kTypedGlyph) {
    // A glyph typed on a terminal: its byte is typed when it is an ordinary
    // character; else it is a key without a character. A typed heart (byte
    // 3) must not end the program as Ctrl-C would, nor a typed left arrow
    // (byte 27) erase the line as Esc would.
    const KeyAction typed = kKeys.byCharacter[key.character];
    return typed.action == kType ? typed : kToneKey;
  }
  // The separate cursor pad of an enhanced keyboard reports 224 or 240 with
  // its scan code; with scan code 0 those are typed characters.
  const bool cursorPad = (key.character == 224 || key.character == 240) && key.scan != 0;
  if (key.character == 0 || cursorPad) {
    return kKeys.byScan[key.scan];
  }
  return kKeys.byCharacter[key.character];
}

KeyAction byteAction(std::uint8_t byte) {
  // A zero byte has no scan code to go with it: it is not the interrupt key.
  return kKeys.byCharacter[byte];
}

bool isWordCharacter(std::uint8_t byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
         (byte >= '0' && byte <= '9');
}

bool LineEditor::type(std::uint8_t character) {
  bool accepted = true;
  if (pending_.size() >= static_cast<std::size_t>(kPendingGroupSize)) {
    accepted = putPending();
  }
  pending_.push_back(static_cast<char>(character));
  return accepted;
}

bool LineEditor::putPending() {
  if (pending_.empty()) {
    return true;
  }
  const bool accepted = putIn(pending_);
  pending_.clear();
  return accepted;
}

bool LineEditor::putIn(std::string_view characters) {
  const std::size_t n = characters.size();
  const std::size_t length = insertMode_ ? text_.size() + n : std::max(text_.size(), cursor_ + n);
  if (length > static_cast<std::size_t>(kMaxLineLength)) {
    return false;
  }
  if (insertMode_) {
    text_.insert(cursor_, characters);
  } else {
    text_.replace(cursor_, std::min(n, text_.size() - cursor_), characters);
  }
  cursor_ += n;
  return true;
}

bool LineEditor::apply(KeyAction key) {
  if (key.insert == kEnds) {
    insertMode_ = false;
  } else if (key.insert == kToggled) {
    insertMode_ = !insertMode_;
  }
  return (this->*kEdits[static_cast<std::size_t>(key.action)])();
}

// With the cursor at the start, the character under it goes instead.
bool LineEditor::backspace() {
  if (cursor_ > 0) {
    --cursor_;
    text_.erase(cursor_, 1);
  } else if (!text_.empty()) {
    text_.erase(0, 1);
  }
  return true;
}

bool LineEditor::deleteUnderCursor() {
  if (cursor_ < text_.size()) {
    text_.erase(cursor_, 1);
  }
  return true;
}

// Blanks up to the next multiple of 8 in the text, typed as one group.
bool LineEditor::tab() { return putIn(std::string(8 - cursor_ % 8, ' ')); }

bool LineEditor::left() {
  if (cursor_ > 0) {
    --cursor_;
  }
  return true;
}

// At the end of the line it types a blank.
bool LineEditor::right() {
  if (cursor_ < text_.size()) {
    ++cursor_;
    return true;
  }
  return putIn(" ");
}

bool LineEditor::home() {
  cursor_ = 0;
  return true;
}

bool LineEditor::end() {
  cursor_ = text_.size();
  return true;
}

// Over the separators to the left, then the word.
bool LineEditor::wordLeft() {
  const auto before = [this] { return static_cast<std::uint8_t>(text_[cursor_ - 1]); };
  while (cursor_ > 0 && !isWordCharacter(before())) {
    --cursor_;
  }
  while (cursor_ > 0 && isWordCharacter(before())) {
    --cursor_;
  }
  return true;
}

// Over the rest of the word, then the separators after it.
bool LineEditor::wordRight() {
  const auto under = [this] { return static_cast<std::uint8_t>(text_[cursor_]); };
  while (cursor_ < text_.size() && isWordCharacter(under())) {
    ++cursor_;
  }
  while (cursor_ < text_.size() && !isWordCharacter(under())) {
    ++cursor_;
  }
  return true;
}

bool LineEditor::eraseToEnd() {
  text_.resize(cursor_);
  return true;
}

bool LineEditor::eraseLine() {
  text_.clear();
  cursor_ = 0;
  return true;
}

bool LineEditor::nothing() { return true; }

bool LineEditor::tone() { return false; }

LineView::LineView(ScreenModel& screen) : screen_(screen), width_(screen.width()) {
  const ScreenPosition start = screen.cursor();
  startRow_ = start.row;
  startOffset_ = static_cast<std::size_t>(start.column - 1);
}

ScreenPosition LineView::cell(std::size_t index) const {
  const std::size_t k = startOffset_ + index;
  const auto w = static_cast<std::size_t>(width_);
  return ScreenPosition{startRow_ + static_cast<int>(k / w), static_cast<int>(k % w) + 1};
}

ScreenPosition LineView::positionAfter(std::size_t index) const {
  const std::size_t k = startOffset_ + index;
  const auto w = static_cast<std::size_t>(width_);
  if (k > 0 && k % w == 0) {
    return ScreenPosition{startRow_ + static_cast<int>(k / w) - 1, width_ + 1};
  }
  return cell(index);
}

// Scrolls the window until the given row of the line lies inside it; the
// line's own start moves up with the window.
void LineView::makeRoomFor(int row) {
  while (row > screen_.windowBottom()) {
    screen_.scrollWindow();
    --startRow_;
    --row;
  }
}

void LineView::show(const Text& text, std::size_t cursorIndex) {
  // Only what differs from what is shown is written: the common start is
  // kept, and for a line of unchanged length the common end as well.
  std::size_t from = 0;
  const std::size_t shorter = std::min(text.size(), shown_.size());
  while (from < shorter && text[from] == shown_[from]) {
    ++from;
  }
  std::size_t to = std::max(text.size(), shown_.size());
  if (text.size() == shown_.size()) {
    while (to > from && text[to - 1] == shown_[to - 1]) {
      --to;
    }
  }

  const bool atEnd = cursorIndex >= text.size();
  ScreenPosition visible = atEnd ? positionAfter(text.size()) : cell(cursorIndex);
  int lowest = visible.row;
  if (to > from) {
    lowest = std::max(lowest, cell(to - 1).row);
  }
  if (lowest > screen_.windowBottom()) {
    const int before = startRow_;
    makeRoomFor(lowest);
    visible.row -= before - startRow_;
  }

  std::size_t i = from;
  while (i < to) {
    const ScreenPosition at = cell(i);
    const std::size_t n = std::min(to - i, static_cast<std::size_t>(width_ - at.column + 1));
    std::string cells;
    cells.reserve(n);
    for (std::size_t j = i; j < i + n; ++j) {
      cells.push_back(j < text.size() ? text[j] : ' ');
    }
    screen_.writeCellsAt(at, cells);
    i += n;
  }
  shown_ = text;

  visible.column = std::min(visible.column, width_);
  visible.row = std::clamp(visible.row, 1, screen_.windowBottom());
  screen_.showCursorOn(visible);
}

}  // namespace rp
