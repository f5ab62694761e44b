#pragma once

#include "platform/process.h"

namespace rp {

// Signals, sleeping, the environment and the exit of this process.
class LinuxProcess : public Process {
 public:
  // SIGINT and SIGQUIT ignored; the keys reach the program as characters
  // anyway, since the terminal is in raw mode.
  void ignoreInterruptSignals() override;
  // Off: SIGPIPE and SIGXFSZ ignored, so a reader that went away or a
  // file-size limit is an error code from write (EPIPE, EFBIG), never the
  // end of the process. On: both back to their defaults.
  void setDeviceErrorPrompts(bool on) override;
  void sleepMs(int milliseconds) override;
  std::optional<std::string> environment(std::string_view name) override;
  // _exit with the status as a shell sees it: -1 is 255.
  [[noreturn]] void exit(int status) override;
};

}  // namespace rp
