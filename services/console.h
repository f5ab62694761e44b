#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/std_handles.h"
#include "platform/text_screen.h"
#include "platform/tone.h"
#include "services/ending_interface.h"
#include "services/output_channel.h"

namespace rp {

inline constexpr int kToneFrequency = 800;  // Hz
inline constexpr int kToneDuration = 250;   // ms

// The function keys that the key-label row can name, and the columns of one
// label field.
inline constexpr int kKeyLabelCount = 12;
inline constexpr int kKeyLabelField = 8;

// The screen side of the program and the default output channel. In stream
// mode (standard output not the console) output goes to standard output as
// bytes, one write each, and the screen only shows the echo of typing.
class Console : public OutputChannel {
 public:
  Console(TextScreen& screen, Tone& tone, StdHandles& handles, ProgramEnding& ending);

  int column() const override;
  int width() const override;
  void lineEnd() override;
  void putChar(std::uint8_t byte) override;
  void putText(std::string_view text) override;

  void clearScreen();
  void beep();

  int height() const;
  bool streamMode() const;

  // At every end of the program: a shown key-label row is blanked, the
  // cursor shape and the terminal modes found at start come back.
  void restoreAtEnd();

  // Sends what is pending to the terminal; done before waiting for a key.
  void flush();

  // --- The screen side, for the line editor. These work on the screen in
  // stream mode as well, since the echo of typing always goes there.

  // The screen cursor; its column is width + 1 while a wrap is pending.
  ScreenPosition screenCursor();
  // Puts the screen cursor there (column width + 1 for a pending wrap).
  void moveScreenCursor(ScreenPosition at);
  // A line end on the screen, also in stream mode.
  void screenLineEnd();
  // The bottom row of the text window.
  int windowBottom() const;
  // The text window moves up one row; a blank row comes in at the bottom.
  void scrollWindow();
  // Cells written at a position inside the text window; the cursor stays.
  void writeCellsAt(ScreenPosition at, std::string_view bytes);
  // The visible cursor on a cell, without changing the screen cursor.
  void showCursorOn(ScreenPosition cell);
  // Shape changes cost nothing until the next flush.
  void setCursorShape(CursorShape shape);

  // The key-label row on the last row; the flag outlives every prompt.
  bool keyLabelsShown() const;
  void toggleKeyLabels();

 private:
  // The first operation takes over the screen, or fails when there is none.
  // False when the screen is not to be touched.
  // The screen's availability is checked at the first operation; where its
  // cursor stood is asked only when output comes before a clearScreen.
  bool takeScreen(bool cursorNeeded = true);
  void screenPrintable(std::string_view run);
  void screenByte(std::uint8_t byte);
  void screenTab();
  void streamByte(std::uint8_t byte);
  void hideCursor();
  void placeVisibleCursor();
  void setVisible(ScreenPosition at);
  void drawLastRow();

  TextScreen& screen_;
  Tone& tone_;
  StdHandles& handles_;
  ProgramEnding& ending_;

  std::uint8_t width_;
  int height_;
  bool stream_;
  bool started_ = false;
  bool cursorKnown_ = false;
  bool screenLost_ = false;
  ScreenPosition cursor_{};
  int streamColumn_ = 1;
  bool keyLabels_ = false;
  std::optional<CursorShape> shape_;
  std::optional<ScreenPosition> visible_;
};

}  // namespace rp
