/*
 * Wraps signal dispositions, sleeping, environment lookup and process exit in thin POSIX calls,
 * keeping no state in the object.
 */
#include "platform/linux/process.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>

namespace rp {

void LinuxProcess::ignoreInterruptSignals() {
  std::signal(SIGINT, SIG_IGN);
  std::signal(SIGQUIT, SIG_IGN);
}

void LinuxProcess::setDeviceErrorPrompts(bool on) {
  std::signal(SIGPIPE, on ? SIG_DFL : SIG_IGN);
  std::signal(SIGXFSZ, on ? SIG_DFL : SIG_IGN);
}

void LinuxProcess::sleepMs(int milliseconds) {
  if (milliseconds <= 0) return;
  // Split because nanosleep rejects nanoseconds of a full second or more: 1500 becomes 1 s and
  // 500000000 ns.
  timespec left{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
  // A signal (a resize, a stop and continue) cuts the sleep short: sleep the rest.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

std::optional<std::string> LinuxProcess::environment(std::string_view name) {
  // The copy supplies the terminating null that a string_view need not have.
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// Skips atexit handlers, static destructors and stdio flushing.
void LinuxProcess::exit(int status) { _exit(status & 0xFF); }

}  // namespace rp
