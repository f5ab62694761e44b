#include "services/console.h"

#include <algorithm>
#include <string>

#include "services/ascii.h"

namespace rp {

namespace {

constexpr char kBlank = ' ';
constexpr std::uint8_t kBel = 7;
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
    case control::kTab:
    case control::kLineFeed:
    case kVt:
    case kFf:
    case control::kCarriageReturn:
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

Console::Console(ScreenModel& screen, Tone& tone, StdHandles& handles)
    : screen_(screen), tone_(tone), handles_(handles), stream_(!handles.outputIsConsole()) {}

// A lost screen sends the failure report to standard output as bytes.
bool Console::streamMode() const { return stream_ || screen_.lost(); }

int Console::column() const { return (streamMode() ? streamColumn_ : screen_.cursorColumn()) - 1; }

int Console::width() const { return screen_.width(); }

void Console::putChar(std::uint8_t byte) {
  const char c = static_cast<char>(byte);
  putText(std::string_view(&c, 1));
}

void Console::putText(std::string_view text) {
  const bool screen = screen_.take();
  if (streamMode()) {
    for (const char c : text) {
      streamByte(static_cast<std::uint8_t>(c));
    }
    return;
  }
  if (!screen || text.empty()) {
    return;
  }
  screen_.hideCursor();
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t end = i;
    while (end < text.size() && !isScreenControl(static_cast<std::uint8_t>(text[end]))) {
      ++end;
    }
    if (end > i) {
      screen_.writeGlyphs(text.substr(i, end - i));
      i = end;
    } else {
      screenByte(static_cast<std::uint8_t>(text[i]));
      ++i;
    }
  }
}

void Console::lineEnd() {
  const bool screen = screen_.take();
  if (streamMode()) {
    streamByte(control::kCarriageReturn);
    return;
  }
  if (screen) {
    screen_.hideCursor();
    screen_.lineEnd();
  }
}

void Console::streamByte(std::uint8_t byte) {
  if (byte == control::kCarriageReturn || byte == control::kLineFeed) {
    handles_.writeByte(control::kCarriageReturn);
    handles_.writeByte(control::kLineFeed);
  } else {
    handles_.writeByte(byte);
  }
  switch (byte) {
    case control::kCarriageReturn:
    case control::kLineFeed:
    case kVt:
    case kFf:
      streamColumn_ = 1;
      break;
    case control::kTab:
      streamColumn_ = ((streamColumn_ - 1) / 8 + 1) * 8 + 1;
      break;
    default:
      ++streamColumn_;
      break;
  }
}

void Console::screenByte(std::uint8_t byte) {
  switch (byte) {
    case kBel:
      beep();
      break;
    case control::kTab:
      screenTab();
      break;
    case control::kLineFeed:
    case control::kCarriageReturn:
      screen_.lineEnd();
      break;
    case kVt:
      screen_.moveCursor(ScreenPosition{1, 1});
      break;
    case kFf:
      clearScreen();
      break;
    case kRight:
    case kLeft:
    case kUp:
    case kDown:
      screen_.moveCursor(afterCursorKey(byte));
      break;
    default: {
      const char c = static_cast<char>(byte);
      screen_.writeGlyphs(std::string_view(&c, 1));
      break;
    }
  }
}

// The cursor keys move inside the text window without scrolling; right and
// left run on to the next or the previous row.
ScreenPosition Console::afterCursorKey(std::uint8_t byte) {
  ScreenPosition at = screen_.cursor();
  const int width = screen_.width();
  const int bottom = screen_.windowBottom();
  switch (byte) {
    case kRight:
      if (at.column < width) return ScreenPosition{at.row, at.column + 1};
      return at.row < bottom ? ScreenPosition{at.row + 1, 1} : at;
    case kLeft:
      if (at.column > 1) return ScreenPosition{at.row, at.column - 1};
      return at.row > 1 ? ScreenPosition{at.row - 1, width} : at;
    case kUp:
      return ScreenPosition{std::max(at.row - 1, 1), at.column};
    default:
      return ScreenPosition{std::min(at.row + 1, bottom), at.column};
  }
}

// Blanks up to the next tab stop (columns 9, 17, ...), at least one, wrapping
// like any glyph. A row narrower than 8 columns holds no tab stop: the blanks
// run to the row's end and the tab ends at the start of the next row.
void Console::screenTab() {
  constexpr int kTabStep = 8;
  const int width = screen_.width();
  int column = screen_.cursor().column;
  if (width < kTabStep) {
    if (column > width) {
      screen_.lineEnd();
      column = 1;
    }
    screen_.writeGlyphs(std::string(static_cast<std::size_t>(width - column + 1), kBlank));
    screen_.lineEnd();
    return;
  }
  int count = 0;
  do {
    if (column > width) {
      column = 1;
    }
    ++column;
    ++count;
  } while ((column - 1) % kTabStep != 0);
  screen_.writeGlyphs(std::string(static_cast<std::size_t>(count), kBlank));
}

void Console::clearScreen() { screen_.clear(); }

void Console::beep() { tone_.sound(kToneFrequency, kToneDuration); }

}  // namespace rp
