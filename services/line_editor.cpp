#include "services/line_editor.h"

#include <algorithm>

namespace rp {

namespace {

// Keys without a character, told apart by their scan code.
EditAction actionOfScan(std::uint8_t scanCode) {
  switch (scanCode) {
    case scan::kHome:
      return EditAction::kHome;
    case scan::kEnd:
      return EditAction::kEnd;
    case scan::kLeft:
      return EditAction::kLeft;
    case scan::kRight:
      return EditAction::kRight;
    case scan::kInsert:
      return EditAction::kToggleInsert;
    case scan::kDelete:
      return EditAction::kDelete;
    case scan::kCtrlLeft:
      return EditAction::kWordLeft;
    case scan::kCtrlRight:
      return EditAction::kWordRight;
    case scan::kCtrlEnd:
      return EditAction::kEraseToEnd;
    case scan::kF11:
    case scan::kF12:
      return EditAction::kIgnore;
    default:
      if (scanCode >= scan::kF1 && scanCode <= scan::kF10) {
        return EditAction::kIgnore;
      }
      return EditAction::kTone;
  }
}

// Keys with a character code.
EditAction actionOfCharacter(std::uint8_t character) {
  switch (character) {
    case 2:
      return EditAction::kWordLeft;
    case 3:
      return EditAction::kInterrupt;
    case 5:
      return EditAction::kEraseToEnd;
    case 6:
      return EditAction::kWordRight;
    case 8:
      return EditAction::kBackspace;
    case 9:
      return EditAction::kTab;
    case 10:
      return EditAction::kLineFeed;
    case 11:
      return EditAction::kHome;
    case 13:
      return EditAction::kEnter;
    case 14:
      return EditAction::kEnd;
    case 18:
      return EditAction::kToggleInsert;
    case 20:
      return EditAction::kToggleKeyLabels;
    case 21:
    case 27:
      return EditAction::kEraseLine;
    case 28:
      return EditAction::kRight;
    case 29:
      return EditAction::kLeft;
    case 0:
    case 7:
    case 12:
    case 30:
    case 31:
      return EditAction::kTone;
    default:
      // 1, 4, 15, 16, 17, 19, 22 to 26, and 32 to 255 (127 included).
      return EditAction::kCharacter;
  }
}

bool endsInsertMode(EditAction action) {
  switch (action) {
    case EditAction::kEnter:
    case EditAction::kLeft:
    case EditAction::kRight:
    case EditAction::kHome:
    case EditAction::kEnd:
    case EditAction::kWordLeft:
    case EditAction::kWordRight:
    case EditAction::kEraseToEnd:
    case EditAction::kEraseLine:
    case EditAction::kLineFeed:
      return true;
    default:
      return false;
  }
}

}  // namespace

EditAction actionOfKey(KeyEvent key) {
  if (key.character == 0 && key.scan == 0) {
    return EditAction::kInterrupt;
  }
  // The separate cursor pad of an enhanced keyboard reports 224 or 240 with
  // its scan code; with scan code 0 those are typed characters.
  const bool cursorPad = (key.character == 224 || key.character == 240) && key.scan != 0;
  if (key.character == 0 || cursorPad) {
    return actionOfScan(key.scan);
  }
  return actionOfCharacter(key.character);
}

EditAction actionOfByte(std::uint8_t byte) {
  // A zero byte has no scan code to go with it: it is not the interrupt key.
  return byte == 0 ? EditAction::kTone : actionOfCharacter(byte);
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

bool LineEditor::apply(EditAction action) {
  if (endsInsertMode(action)) {
    insertMode_ = false;
  }
  const auto at = [this](std::size_t i) { return static_cast<std::uint8_t>(text_[i]); };
  switch (action) {
    case EditAction::kBackspace:
      if (cursor_ > 0) {
        --cursor_;
        text_.erase(cursor_, 1);
      } else if (!text_.empty()) {
        text_.erase(0, 1);
      }
      return true;
    case EditAction::kDelete:
      if (cursor_ < text_.size()) {
        text_.erase(cursor_, 1);
      }
      return true;
    case EditAction::kTab:
      return putIn(std::string(8 - cursor_ % 8, ' '));
    case EditAction::kToggleInsert:
      insertMode_ = !insertMode_;
      return true;
    case EditAction::kLeft:
      if (cursor_ > 0) {
        --cursor_;
      }
      return true;
    case EditAction::kRight:
      if (cursor_ < text_.size()) {
        ++cursor_;
        return true;
      }
      return putIn(" ");
    case EditAction::kHome:
      cursor_ = 0;
      return true;
    case EditAction::kEnd:
      cursor_ = text_.size();
      return true;
    case EditAction::kWordLeft:
      while (cursor_ > 0 && !isWordCharacter(at(cursor_ - 1))) {
        --cursor_;
      }
      while (cursor_ > 0 && isWordCharacter(at(cursor_ - 1))) {
        --cursor_;
      }
      return true;
    case EditAction::kWordRight:
      while (cursor_ < text_.size() && isWordCharacter(at(cursor_))) {
        ++cursor_;
      }
      while (cursor_ < text_.size() && !isWordCharacter(at(cursor_))) {
        ++cursor_;
      }
      return true;
    case EditAction::kEraseToEnd:
      text_.resize(cursor_);
      return true;
    case EditAction::kEraseLine:
      text_.clear();
      cursor_ = 0;
      return true;
    case EditAction::kTone:
      return false;
    case EditAction::kCharacter:
    case EditAction::kEnter:
    case EditAction::kLineFeed:
    case EditAction::kToggleKeyLabels:
    case EditAction::kInterrupt:
    case EditAction::kIgnore:
      return true;
  }
  return true;
}

LineView::LineView(Console& console) : console_(console), width_(console.width()) {
  const ScreenPosition start = console.screenCursor();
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
  while (row > console_.windowBottom()) {
    console_.scrollWindow();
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
  if (lowest > console_.windowBottom()) {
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
    console_.writeCellsAt(at, cells);
    i += n;
  }
  shown_ = text;

  visible.column = std::min(visible.column, width_);
  visible.row = std::clamp(visible.row, 1, console_.windowBottom());
  console_.showCursorOn(visible);
}

}  // namespace rp
