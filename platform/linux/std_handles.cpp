#include "platform/linux/std_handles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace rp {

void openClosedStandardHandles() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is fd itself, since the ones below are open. A
    // closed output is a stream whose writes go nowhere, a closed input a
    // stream at its end.
    const int opened = open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) close(opened);
  }
}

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
