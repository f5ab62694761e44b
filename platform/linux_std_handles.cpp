#include "platform/linux_std_handles.h"

#include <unistd.h>

#include <cerrno>

namespace rp {

LinuxStdHandles::LinuxStdHandles(int inputFd, int outputFd)
    : inputFd_(inputFd),
      outputFd_(outputFd),
      inputIsKeyboard_(isatty(inputFd) == 1),
      outputIsConsole_(isatty(outputFd) == 1) {}

std::optional<std::uint8_t> LinuxStdHandles::readByte() {
  unsigned char byte = 0;
  for (;;) {
    const ssize_t n = read(inputFd_, &byte, 1);
    if (n == 1) return byte;
    if (n < 0 && errno == EINTR) continue;
    // End of the data; a read error cannot be told apart by the caller and
    // ends the input the same way.
    return std::nullopt;
  }
}

void LinuxStdHandles::writeByte(std::uint8_t byte) {
  const unsigned char data = byte;
  while (write(outputFd_, &data, 1) < 0 && errno == EINTR) {
  }
}

}  // namespace rp
