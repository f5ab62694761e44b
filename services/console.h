#pragma once

#include <cstdint>
#include <string_view>

#include "platform/std_handles.h"
#include "platform/tone.h"
#include "services/output_channel.h"
#include "services/screen_model.h"

namespace rp {

inline constexpr int kToneFrequency = 800;  // Hz
inline constexpr int kToneDuration = 250;   // ms

// The default output channel. On the screen it writes glyphs and acts on
// the control bytes; in stream mode (standard output not the console) output
// goes to standard output as bytes, one write each, and the screen only
// shows the echo of typing.
class Console : public OutputChannel {
 public:
  Console(ScreenModel& screen, Tone& tone, StdHandles& handles);

  int column() const override;
  int width() const override;
  void lineEnd() override;
  void putChar(std::uint8_t byte) override;
  void putText(std::string_view text) override;

  // The screen is cleared in stream mode as well; the stream gets nothing.
  void clearScreen();
  void beep();

  bool streamMode() const;

 private:
  void screenByte(std::uint8_t byte);
  ScreenPosition afterCursorKey(std::uint8_t byte);
  void screenTab();
  void streamByte(std::uint8_t byte);

  ScreenModel& screen_;
  Tone& tone_;
  StdHandles& handles_;
  bool stream_;
  int streamColumn_ = 1;
};

}  // namespace rp
