#pragma once

#include <cstdint>
#include <string_view>

#include "platform/std_handles.h"
#include "platform/text_screen.h"
#include "platform/tone.h"
#include "services/output_channel.h"
#include "services/program_ending.h"

namespace rp {

inline constexpr int kToneFrequency = 800;  // Hz
inline constexpr int kToneDuration = 250;   // ms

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
};

}  // namespace rp
