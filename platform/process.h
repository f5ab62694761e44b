#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rp {

class Process {
 public:
  virtual ~Process() = default;
  // Interrupt and break signals ignored for the whole run.
  virtual void ignoreInterruptSignals() = 0;
  virtual void setDeviceErrorPrompts(bool on) = 0;
  virtual void sleepMs(int milliseconds) = 0;
  virtual std::optional<std::string> environment(std::string_view name) = 0;
  [[noreturn]] virtual void exit(int status) = 0;
};

}  // namespace rp
