#include "platform/linux/terminal_tone.h"

#include <linux/kd.h>
#include <sys/ioctl.h>

namespace rp {
namespace {

// The PIT's input clock, which the console speaker divides.
constexpr unsigned long kTimerClockHz = 1193180UL;

bool isVirtualConsole(int fd) {
  char keyboardType = 0;
  return ioctl(fd, KDGKBTYPE, &keyboardType) == 0;
}

}  // namespace

TerminalTone::TerminalTone(int fd, ScreenWriter& screen)
    : fd_(fd), screen_(screen), virtualConsole_(isVirtualConsole(fd)) {}

void TerminalTone::sound(int frequencyHz, int durationMs) {
  if (virtualConsole_ && frequencyHz > 0 && durationMs > 0) {
    // The divisor in the low half, the time in milliseconds in the high
    // half. The kernel times it; no waiting here.
    const unsigned long argument = (static_cast<unsigned long>(durationMs) << 16) |
                                   (kTimerClockHz / static_cast<unsigned long>(frequencyHz));
    if (ioctl(fd_, KDMKTONE, argument) == 0) return;
  }
  screen_.ringBell();
}

}  // namespace rp
