#pragma once

// The terminal as the text screen: a picture of its cells, and the least
// output through terminfo that brings the terminal to that picture. Every
// byte is sent as its glyph, never as a control code, so no text can reach
// the terminal as an escape sequence.

#include <optional>
#include <string>
#include <vector>

#include "platform/linux/terminal_capabilities.h"
#include "platform/linux/terminal_keyboard.h"
#include "platform/linux/terminal_modes.h"
#include "platform/text_screen.h"

namespace rp {

class ScreenWriter : public TextScreen {
 public:
  // The screen mode is the terminal's size now, at most 254 columns and
  // 1,000 rows; the keyboard brings the answer to the cursor-position
  // query. outputIsConsole: see TerminalOptions.
  ScreenWriter(int fd, const TerminalCapabilities& capabilities, TerminalModes& modes,
               TerminalKeyboard& keyboard, bool outputIsConsole);

  bool available() const override { return capabilities_.screenUsable || !outputIsConsole_; }
  int columns() const override { return columns_; }
  int rows() const override { return rows_; }
  ScreenPosition startCursor() override;
  void writeCells(ScreenPosition at, std::string_view bytes) override;
  void writeRepeated(ScreenPosition at, std::uint8_t byte, int count) override;
  void scrollUp(int top, int bottom, int count) override;
  void setCursor(ScreenPosition at) override;
  void setCursorShape(CursorShape shape) override;
  void flush() override;
  void restore() override;

  // The bell, after whatever drawing is pending. A bell alone changes no
  // cursor state: the hide or show that is pending waits for the next flush.
  void ringBell();

  // Draws every cell again from the picture, the scroll region, the cursor
  // and its shape (after a stop, the terminal was someone else's).
  void redraw();
  // The terminal was resized: it may have moved the cursor, reset the
  // scroll region or reflowed the text. The picture is put back as far as
  // the terminal's new size shows it; the screen mode stays.
  void resized();

 private:
  void readSize();
  void readVisibleSize();
  bool visible(int row, int column) const;
  bool wholeModeVisible() const;
  void putCell(int row, int column, std::uint8_t byte);
  void putBottomRightCell(std::uint8_t byte);
  void record(int row, int column, std::uint8_t byte);
  void moveTo(int row, int column);
  void emitGlyph(std::uint8_t byte);
  void endLineDrawing();
  void ensureAttributes();
  void scrollPictureUp(int top, int bottom, int count);
  void drawRowsFromGrid(int top, int bottom);
  std::string shapeSequence(CursorShape shape) const;
  void writeOut(const std::string& bytes) const;
  std::uint8_t& cell(int row, int column) { return grid_[index(row, column)]; }
  std::size_t index(int row, int column) const {
    return static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(columns_) +
           static_cast<std::size_t>(column - 1);
  }

  int fd_;
  const TerminalCapabilities& capabilities_;
  TerminalModes& modes_;
  TerminalKeyboard& keyboard_;
  bool outputIsConsole_;

  int columns_ = 80;
  int rows_ = 25;
  // What the terminal shows of the screen mode since a resize made it
  // smaller; cells outside are kept in the picture but not sent.
  int visibleColumns_ = 80;
  int visibleRows_ = 25;

  // What the screen shows; cells never written since start are unknown.
  std::vector<std::uint8_t> grid_;
  std::vector<bool> known_;

  // The terminal's cursor as far as we know it; 0 when unknown.
  int terminalRow_ = 0;
  int terminalColumn_ = 0;
  bool lineDrawingOn_ = false;
  bool lineDrawingEnabled_ = false;  // enacs sent
  bool attributesSent_ = false;
  // The caller keeps the cursor and tells of each change; what was told
  // last waits here for the next flush, which sends only what the terminal
  // does not show yet (a hide and a show in between send nothing).
  std::optional<ScreenPosition> wantedCursor_;
  std::optional<CursorShape> wantedShape_;  // none: never set
  std::optional<CursorShape> sentShape_;    // none: as the terminal had it
  bool shapeChanged_ = false;
  bool visibilityChanged_ = false;
  std::string output_;

  std::optional<ScreenPosition> startCursor_;
};

}  // namespace rp
