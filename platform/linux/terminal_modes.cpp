#include "platform/linux/terminal_modes.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/linux/write.h"

namespace rp {

static_assert(std::atomic<bool>::is_always_lock_free, "the stop handler reads it");

TerminalModes::TerminalModes(int fd) : fd_(fd) {
  if (isatty(fd_) != 1 || tcgetattr(fd_, &saved_) != 0) return;
  haveModes_ = true;
  raw_ = saved_;
  // Ctrl-C, Ctrl-\ and Ctrl-Z must arrive as characters (no ISIG), and so
  // must Ctrl-S and Ctrl-Q (no flow control); Enter is 13 and Ctrl-J 10 (no
  // CR/LF translation). Output processing is off too: every byte sent is
  // placed by cursor address.
  raw_.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                         IXON | IXOFF);
  raw_.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw_.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw_.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw_.c_cflag |= CS8;
  raw_.c_cc[VMIN] = 1;
  raw_.c_cc[VTIME] = 0;
}

TerminalModes::~TerminalModes() {
  if (rawOn_) restore();
}

void TerminalModes::enterRaw() {
  if (!haveModes_) return;
  // Marked first: a stop between the two is continued into raw mode.
  rawOn_ = true;
  // Keys typed before the start stay in the input: no flush.
  tcsetattr(fd_, TCSANOW, &raw_);
}

void TerminalModes::restore() {
  if (!haveModes_) return;
  // Marked first: a stop between the two is not continued into raw mode.
  rawOn_ = false;
  // Bytes already written have been processed in the modes they were
  // written in, so setting the modes at once changes nothing of them.
  tcsetattr(fd_, TCSANOW, &saved_);
}

void TerminalModes::setResetBytes(int outputFd, std::string_view bytes) {
  const std::size_t length = std::min(bytes.size(), sizeof resetBytes_);
  std::memcpy(resetBytes_, bytes.data(), length);
  resetLength_ = length;
  outputFd_ = outputFd;
}

void TerminalModes::restoreFromHandler() const {
  const int savedErrno = errno;
  if (outputFd_ >= 0 && resetLength_ > 0) {
    // The descriptor is this program's own (the terminal opened by name), so
    // switching it to non-blocking for a moment touches no other process.
    const int flags = fcntl(outputFd_, F_GETFL);
    if (flags >= 0) fcntl(outputFd_, F_SETFL, flags | O_NONBLOCK);
    writeAll(outputFd_, resetBytes_, resetLength_);
    if (flags >= 0) fcntl(outputFd_, F_SETFL, flags);
  }
  if (haveModes_) tcsetattr(fd_, TCSANOW, &saved_);
  errno = savedErrno;
}

void TerminalModes::reenterRawFromHandler() const {
  if (haveModes_ && rawOn_) tcsetattr(fd_, TCSANOW, &raw_);
}

}  // namespace rp
