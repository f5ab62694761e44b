#pragma once

// The tone: the Linux virtual console's speaker where the kernel can sound a
// given tone, the terminal's bell elsewhere. Never into standard output.

#include "platform/linux/screen_writer.h"
#include "platform/tone.h"

namespace rp {

class TerminalTone : public Tone {
 public:
  TerminalTone(int fd, ScreenWriter& screen);
  void sound(int frequencyHz, int durationMs) override;

 private:
  int fd_;
  ScreenWriter& screen_;
  bool virtualConsole_;
};

}  // namespace rp
