#pragma once

#include <cstdint>
#include <string_view>

namespace rp {

enum class CursorShape { kHidden, kUnderline, kInsertBlock };

struct ScreenPosition {
  int row = 1;     // 1-based
  int column = 1;  // 1-based
  friend bool operator==(const ScreenPosition&, const ScreenPosition&) = default;
};

// A text screen of character cells in the console's code page. Rows and
// columns are 1-based. Every cell is drawn light grey on black.
class TextScreen {
 public:
  virtual ~TextScreen() = default;

  // False when there is a terminal that cannot serve as a screen: the
  // console's first operation then fails with "Device unavailable".
  virtual bool available() const = 0;
  // The text mode found at start: columns 1..254 and rows.
  virtual int columns() const = 0;
  virtual int rows() const = 0;
  // Where the cursor stood at start; asked at most once.
  virtual ScreenPosition startCursor() = 0;

  // A string of cells written at a position; the bytes are glyphs, never
  // control codes for the terminal.
  virtual void writeCells(ScreenPosition at, std::string_view bytes) = 0;
  // One cell repeated count times from a position, along the row.
  virtual void writeRepeated(ScreenPosition at, std::uint8_t byte, int count) = 0;
  // Rows top..bottom (all columns) move up by count rows; blanks come in.
  virtual void scrollUp(int top, int bottom, int count) = 0;

  // The visible cursor and its shape. The screen keeps them: telling it the
  // position or the shape it has already costs nothing.
  virtual void setCursor(ScreenPosition at) = 0;
  virtual void setCursorShape(CursorShape shape) = 0;

  // Sends what is pending to the terminal (before waiting for a key).
  virtual void flush() = 0;
  // Cursor shape, colours and terminal modes back as found at start.
  virtual void restore() = 0;
};

}  // namespace rp
