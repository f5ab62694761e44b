#include "services/console.h"

#include <algorithm>
#include <string>

#include "services/ascii.h"

namespace rp {

namespace {

constexpr std::uint8_t kBlank = ' ';
constexpr std::uint8_t kBel = 7;
constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kVt = 11;
constexpr std::uint8_t kFf = 12;
constexpr std::uint8_t kRight = 28;
constexpr std::uint8_t kLeft = 29;
constexpr std::uint8_t kUp = 30;
constexpr std::uint8_t kDown = 31;

// Bytes with an effect of their own on the screen; every other byte is a glyph.
bool isScreenControl(std::uint8_t byte) {
  switch (byte) {
    case kBel:
    case kTab:
    case kLineFeed:
    case kVt:
    case kFf:
    case kCarriageReturn:
    case kRight:
    case kLeft:
    case kUp:
    case kDown:
      return true;
    default:
      return false;
  }
}

}  // namespace

Console::Console(TextScreen& screen, Tone& tone, StdHandles& handles, ProgramEnding& ending)
    : screen_(screen),
      tone_(tone),
      handles_(handles),
      ending_(ending),
      // The screen promises 1..254 columns; 255 would mean "no limit" to the
      // fit rule, so the count is kept inside that range whatever it says.
      width_(static_cast<std::uint8_t>(std::clamp(screen.columns(), 1, 254))),
      // A window needs a row above the last one.
      height_(std::max(screen.rows(), 2)),
      stream_(!handles.outputIsConsole()) {}

int Console::column() const { return (stream_ ? streamColumn_ : cursor_.column) - 1; }

int Console::width() const { return width_; }

int Console::height() const { return height_; }

bool Console::streamMode() const { return stream_; }

int Console::windowBottom() const { return height_ - 1; }

bool Console::keyLabelsShown() const { return keyLabels_; }

bool Console::takeScreen(bool cursorNeeded) {
  if (!started_) {
    started_ = true;
    if (!screen_.available()) {
      // The failure report still has to reach the terminal: from here on
      // output goes to standard output as bytes.
      screenLost_ = true;
      stream_ = true;
      fail(ending_, ErrorNumber::kDeviceUnavailable);
    }
  }
  if (cursorNeeded && !cursorKnown_ && !screenLost_) {
    cursorKnown_ = true;
    const ScreenPosition start = screen_.startCursor();
    cursor_.row = std::clamp(start.row, 1, windowBottom());
    cursor_.column = std::clamp(start.column, 1, static_cast<int>(width_));
  }
  return !screenLost_;
}

void Console::putChar(std::uint8_t byte) {
  const char c = static_cast<char>(byte);
  putText(std::string_view(&c, 1));
}

void Console::putText(std::string_view text) {
  const bool screen = takeScreen();
  if (stream_) {
    for (const char c : text) {
      streamByte(static_cast<std::uint8_t>(c));
    }
    return;
  }
  if (!screen || text.empty()) {
    return;
  }
  hideCursor();
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t end = i;
    while (end < text.size() && !isScreenControl(static_cast<std::uint8_t>(text[end]))) {
      ++end;
    }
    if (end > i) {
      screenPrintable(text.substr(i, end - i));
      i = end;
    } else {
      screenByte(static_cast<std::uint8_t>(text[i]));
      ++i;
    }
  }
}

void Console::lineEnd() {
  const bool screen = takeScreen();
  if (stream_) {
    streamByte(kCarriageReturn);
    return;
  }
  if (screen) {
    hideCursor();
    screenLineEnd();
  }
}

void Console::streamByte(std::uint8_t byte) {
  if (byte == kCarriageReturn || byte == kLineFeed) {
    handles_.writeByte(kCarriageReturn);
    handles_.writeByte(kLineFeed);
  } else {
    handles_.writeByte(byte);
  }
  switch (byte) {
    case kCarriageReturn:
    case kLineFeed:
    case kVt:
    case kFf:
      streamColumn_ = 1;
      break;
    case kTab:
      streamColumn_ = ((streamColumn_ - 1) / 8 + 1) * 8 + 1;
      break;
    default:
      ++streamColumn_;
      break;
  }
}

// Glyphs from the cursor on: one cell-string write for each piece that fits
// the rest of a row, and one cursor move for the run.
void Console::screenPrintable(std::string_view run) {
  while (!run.empty()) {
    if (cursor_.column > width_) {
      screenLineEnd();
    }
    const auto room = static_cast<std::size_t>(width_ - cursor_.column + 1);
    const std::size_t n = std::min(room, run.size());
    screen_.writeCells(cursor_, run.substr(0, n));
    cursor_.column += static_cast<int>(n);
    run.remove_prefix(n);
  }
  placeVisibleCursor();
}

void Console::screenByte(std::uint8_t byte) {
  const int bottom = windowBottom();
  switch (byte) {
    case kBel:
      beep();
      break;
    case kTab:
      screenTab();
      break;
    case kLineFeed:
    case kCarriageReturn:
      screenLineEnd();
      break;
    case kVt:
      cursor_ = ScreenPosition{1, 1};
      placeVisibleCursor();
      break;
    case kFf:
      clearScreen();
      break;
    case kRight:
      if (cursor_.column < width_) {
        ++cursor_.column;
      } else if (cursor_.row < bottom) {
        cursor_ = ScreenPosition{cursor_.row + 1, 1};
      }
      placeVisibleCursor();
      break;
    case kLeft:
      if (cursor_.column > 1) {
        --cursor_.column;
      } else if (cursor_.row > 1) {
        cursor_ = ScreenPosition{cursor_.row - 1, width_};
      }
      placeVisibleCursor();
      break;
    case kUp:
      cursor_.row = std::max(cursor_.row - 1, 1);
      placeVisibleCursor();
      break;
    case kDown:
      cursor_.row = std::min(cursor_.row + 1, bottom);
      placeVisibleCursor();
      break;
    default: {
      const char c = static_cast<char>(byte);
      screenPrintable(std::string_view(&c, 1));
      break;
    }
  }
}

// Blanks up to the next tab stop (columns 9, 17, ...), at least one, wrapping
// like any glyph. A row narrower than 8 columns holds no tab stop: the blanks
// run to the row's end and the tab ends at the start of the next row.
void Console::screenTab() {
  constexpr int kTabStep = 8;
  if (width_ < kTabStep) {
    if (cursor_.column > width_) {
      screenLineEnd();
    }
    const int count = width_ - cursor_.column + 1;
    screenPrintable(std::string(static_cast<std::size_t>(count), static_cast<char>(kBlank)));
    screenLineEnd();
    return;
  }
  int column = cursor_.column;
  int count = 0;
  do {
    if (column > width_) {
      column = 1;
    }
    ++column;
    ++count;
  } while ((column - 1) % kTabStep != 0);
  screenPrintable(std::string(static_cast<std::size_t>(count), static_cast<char>(kBlank)));
}

void Console::screenLineEnd() {
  if (!takeScreen()) {
    return;
  }
  cursor_.column = 1;
  if (cursor_.row >= windowBottom()) {
    cursor_.row = windowBottom();
    screen_.scrollUp(1, windowBottom(), 1);
  } else {
    ++cursor_.row;
  }
  placeVisibleCursor();
}

void Console::clearScreen() {
  if (!takeScreen(false)) {
    return;
  }
  hideCursor();
  for (int row = 1; row <= windowBottom(); ++row) {
    screen_.writeRepeated(ScreenPosition{row, 1}, kBlank, width_);
  }
  cursor_ = ScreenPosition{1, 1};
  cursorKnown_ = true;
  placeVisibleCursor();
  drawLastRow();
}

void Console::beep() { tone_.sound(kToneFrequency, kToneDuration); }

void Console::flush() {
  if (takeScreen(false)) {
    screen_.flush();
  }
}

void Console::restoreAtEnd() {
  if (started_ && !screenLost_ && keyLabels_) {
    keyLabels_ = false;
    drawLastRow();
  }
  screen_.restore();
}

ScreenPosition Console::screenCursor() {
  takeScreen();
  return cursor_;
}

void Console::moveScreenCursor(ScreenPosition at) {
  if (!takeScreen()) {
    return;
  }
  cursor_.row = std::clamp(at.row, 1, windowBottom());
  cursor_.column = std::clamp(at.column, 1, width_ + 1);
  placeVisibleCursor();
}

void Console::scrollWindow() {
  if (takeScreen(false)) {
    screen_.scrollUp(1, windowBottom(), 1);
  }
}

void Console::writeCellsAt(ScreenPosition at, std::string_view bytes) {
  if (takeScreen() && at.row >= 1 && at.row <= windowBottom()) {
    screen_.writeCells(at, bytes);
  }
}

void Console::showCursorOn(ScreenPosition cell) {
  if (takeScreen()) {
    setVisible(cell);
  }
}

void Console::setCursorShape(CursorShape shape) {
  if (takeScreen(false) && shape_ != shape) {
    shape_ = shape;
    screen_.setCursorShape(shape);
  }
}

void Console::hideCursor() { setCursorShape(CursorShape::kHidden); }

void Console::toggleKeyLabels() {
  if (!takeScreen()) {
    return;
  }
  keyLabels_ = !keyLabels_;
  drawLastRow();
}

// A pending wrap shows the cursor on the last cell of the row.
void Console::placeVisibleCursor() {
  setVisible(ScreenPosition{cursor_.row, std::min<int>(cursor_.column, width_)});
}

void Console::setVisible(ScreenPosition at) {
  if (visible_ != at) {
    visible_ = at;
    screen_.setCursor(at);
  }
}

// Fields of eight columns, "1", "2", ..., one for each function key while a
// whole field fits; the columns after the last whole field stay blank.
void Console::drawLastRow() {
  const ScreenPosition start{height_, 1};
  if (!keyLabels_) {
    screen_.writeRepeated(start, kBlank, width_);
    return;
  }
  std::string row(width_, static_cast<char>(kBlank));
  const int fields = std::min(kKeyLabelCount, width_ / kKeyLabelField);
  for (int key = 1; key <= fields; ++key) {
    const std::string label = std::to_string(key);
    row.replace(static_cast<std::size_t>((key - 1) * kKeyLabelField), label.size(), label);
  }
  screen_.writeCells(start, row);
}

}  // namespace rp
