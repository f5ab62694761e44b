#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/devices.h"

namespace rp {

// Reads one environment variable; nothing when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view)>;

// The printers as device nodes: "LPTn" is the path in ROUTEPLOTTER_LPTn, by
// default /dev/lp0, /dev/lp1, /dev/lp2. A device node, a named pipe or an
// existing file can stand there.
class LinuxDevices : public Devices {
 public:
  explicit LinuxDevices(EnvironmentLookup environment);

  // An existing node only, write-only and appending, not inherited by child
  // processes, synchronous, locked against every other writer that locks.
  // Nothing when any of that fails, or when a named pipe has no reader.
  std::unique_ptr<DeviceHandle> open(std::string_view systemName) override;

  // The path behind a system name; nothing for a name that is no printer.
  std::optional<std::string> pathOf(std::string_view systemName) const;

 private:
  EnvironmentLookup environment_;
};

}  // namespace rp
