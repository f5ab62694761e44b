#pragma once

#include <cstdint>
#include <string_view>

#include "platform/text_screen.h"
#include "services/ending_interface.h"

namespace rp {

// The function keys that the key-label row can name, and the columns of one
// label field.
inline constexpr int kKeyLabelCount = 12;
inline constexpr int kKeyLabelField = 8;

// The console's picture of the screen: the text window (every row but the
// last), the cursor that output writes at, and the key-label row on the last
// row. Where the visible cursor stands and its shape are told to the screen,
// which keeps them and sends the terminal only what changes.
//
// The screen is taken over at the first operation. When there is none, that
// operation fails with "Device unavailable", and from then on the screen is
// lost: nothing touches it again.
class ScreenModel {
 public:
  ScreenModel(TextScreen& screen, ProgramEnding& ending);

  int width() const { return width_; }
  int height() const { return height_; }
  // The bottom row of the text window.
  int windowBottom() const { return height_ - 1; }

  // Takes the screen over at the first call; false when it is not to be
  // touched. Where its cursor stood is asked only when output comes before
  // a clear.
  bool take(bool cursorNeeded = true);
  bool lost() const { return lost_; }

  // The cursor; its column is width + 1 while a wrap is pending.
  ScreenPosition cursor();
  // Its column as kept, without taking the screen over.
  int cursorColumn() const { return cursor_.column; }
  // Puts the cursor there (column width + 1 for a pending wrap).
  void moveCursor(ScreenPosition at);

  // Glyphs from the cursor on, wrapping at the row's end: one cell-string
  // write for each piece that fits the rest of a row, and one cursor move.
  void writeGlyphs(std::string_view run);
  // To column 1 of the next row; the window scrolls at its bottom row.
  void lineEnd();
  // The text window blank, the cursor home, the last row drawn afresh.
  void clear();
  // The text window moves up one row; a blank row comes in at the bottom.
  void scrollWindow();
  // Cells written at a position inside the text window; the cursor stays.
  void writeCellsAt(ScreenPosition at, std::string_view bytes);

  // The visible cursor on a cell, without moving the cursor.
  void showCursorOn(ScreenPosition cell);
  // Shape changes cost nothing until the next flush.
  void setCursorShape(CursorShape shape);
  void hideCursor() { setCursorShape(CursorShape::kHidden); }

  // The key-label row on the last row; the flag outlives every prompt.
  bool keyLabelsShown() const { return keyLabels_; }
  void toggleKeyLabels();

  // Sends what is pending to the terminal; done before waiting for a key.
  void flush();
  // At every end of the program: a shown key-label row is blanked, the
  // cursor shape and the terminal modes found at start come back.
  void restoreAtEnd();

 private:
  void placeVisibleCursor();
  void drawLastRow();

  TextScreen& screen_;
  ProgramEnding& ending_;

  std::uint8_t width_;
  int height_;
  bool started_ = false;
  bool lost_ = false;
  bool cursorKnown_ = false;
  ScreenPosition cursor_{};
  bool keyLabels_ = false;
};

}  // namespace rp
