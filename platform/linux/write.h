#pragma once

// Writing a block of bytes to a descriptor, for the terminal's writers and
// its signal handlers alike.

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace rp {

// Writes until everything is written or the descriptor refuses (an error,
// or a non-blocking terminal that takes nothing more now); a write cut short
// by a signal goes on. Only async-signal-safe calls.
inline void writeAll(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t n = write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    length -= static_cast<std::size_t>(n);
  }
}

}  // namespace rp
