#include "services/screen_model.h"

#include <algorithm>
#include <string>

#include "services/failure_sites.h"

namespace rp {

namespace {

constexpr std::uint8_t kBlank = ' ';

}  // namespace

ScreenModel::ScreenModel(TextScreen& screen, ProgramEnding& ending)
    : screen_(screen),
      ending_(ending),
      // The screen promises 1..254 columns; 255 would mean "no limit" to the
      // fit rule, so the count is kept inside that range whatever it says.
      width_(static_cast<std::uint8_t>(std::clamp(screen.columns(), 1, 254))),
      // A window needs a row above the last one.
      height_(std::max(screen.rows(), 2)) {}

bool ScreenModel::take(bool cursorNeeded) {
  if (!started_) {
    started_ = true;
    if (!screen_.available()) {
      // Set before failing: the failure report then goes elsewhere.
      lost_ = true;
      fail(ending_, ErrorNumber::kDeviceUnavailable, site::kScreenUnavailable);
    }
  }
  if (cursorNeeded && !cursorKnown_ && !lost_) {
    cursorKnown_ = true;
    const ScreenPosition start = screen_.startCursor();
    cursor_.row = std::clamp(start.row, 1, windowBottom());
    cursor_.column = std::clamp(start.column, 1, static_cast<int>(width_));
  }
  return !lost_;
}

ScreenPosition ScreenModel::cursor() {
  take();
  return cursor_;
}

void ScreenModel::moveCursor(ScreenPosition at) {
  if (!take()) {
    return;
  }
  cursor_.row = std::clamp(at.row, 1, windowBottom());
  cursor_.column = std::clamp(at.column, 1, width_ + 1);
  placeVisibleCursor();
}

void ScreenModel::writeGlyphs(std::string_view run) {
  if (!take()) {
    return;
  }
  while (!run.empty()) {
    if (cursor_.column > width_) {
      lineEnd();
    }
    const auto room = static_cast<std::size_t>(width_ - cursor_.column + 1);
    const std::size_t n = std::min(room, run.size());
    screen_.writeCells(cursor_, run.substr(0, n));
    cursor_.column += static_cast<int>(n);
    run.remove_prefix(n);
  }
  placeVisibleCursor();
}

void ScreenModel::lineEnd() {
  if (!take()) {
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

void ScreenModel::clear() {
  if (!take(false)) {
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

void ScreenModel::scrollWindow() {
  if (take(false)) {
    screen_.scrollUp(1, windowBottom(), 1);
  }
}

void ScreenModel::writeCellsAt(ScreenPosition at, std::string_view bytes) {
  if (take() && at.row >= 1 && at.row <= windowBottom()) {
    screen_.writeCells(at, bytes);
  }
}

void ScreenModel::showCursorOn(ScreenPosition cell) {
  if (take()) {
    screen_.setCursor(cell);
  }
}

void ScreenModel::setCursorShape(CursorShape shape) {
  if (take(false)) {
    screen_.setCursorShape(shape);
  }
}

void ScreenModel::toggleKeyLabels() {
  if (!take()) {
    return;
  }
  keyLabels_ = !keyLabels_;
  drawLastRow();
}

void ScreenModel::flush() {
  if (take(false)) {
    screen_.flush();
  }
}

void ScreenModel::restoreAtEnd() {
  if (started_ && !lost_ && keyLabels_) {
    keyLabels_ = false;
    drawLastRow();
  }
  screen_.restore();
}

// A pending wrap shows the cursor on the last cell of the row.
void ScreenModel::placeVisibleCursor() {
  screen_.setCursor(ScreenPosition{cursor_.row, std::min<int>(cursor_.column, width_)});
}

// Fields of eight columns, "1", "2", ..., one for each function key while a
// whole field fits; the columns after the last whole field stay blank.
void ScreenModel::drawLastRow() {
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
