#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/devices.h"
#include "platform/linux/print_client.h"

namespace rp {

// Reads one environment variable; nothing when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view)>;

// What a printer's name stands for.
struct PrinterRoute {
  enum class Kind {
    kPath,          // a device node, a named pipe or an existing file
    kQueue,         // a queue of the print service
    kDefault,       // the service's default queue, else the path
    kBadQueueName,  // "lp:" and a text that can name no queue
  };
  Kind kind = Kind::kPath;
  std::string path;
  std::optional<QueueName> queue;  // kQueue: nothing for the default queue
  bool operator==(const PrinterRoute&) const = default;
};

// The printers: "LPTn" is what ROUTEPLOTTER_LPTn names, "lp:NAME",
// "lp:NAME/INSTANCE" or "lp:" (the default queue) for a queue of the print
// service, any other value a path. Unset, it is the service's default queue,
// and /dev/lp0, /dev/lp1, /dev/lp2 when there is no service or no default.
class LinuxDevices : public Devices {
 public:
  LinuxDevices(EnvironmentLookup environment, PrintClientFactory printClients);

  // A path: an existing node only, write-only and appending, not inherited
  // by child processes, locked against every other writer that locks;
  // nothing when any of that fails, or when a named pipe has no reader. A
  // device node or a named pipe is written synchronously, a regular file
  // flushed to disk once at close. A queue: found and taking jobs (the job
  // itself comes with the first byte); nothing when the service cannot be
  // reached, has no such queue or the queue refuses jobs.
  std::unique_ptr<DeviceHandle> open(std::string_view systemName) override;
  bool openBrokenOff() const override { return brokenOff_; }
  std::string userNameOf(std::string_view systemName) const override;
  std::string whyNotOpened() const override;

  // Nothing for a name that is no printer.
  std::optional<PrinterRoute> routeOf(std::string_view systemName) const;

 private:
  // How long the print service may keep a printout waiting at any one
  // exchange: ROUTEPLOTTER_PRINT_TIMEOUT seconds (1 to 3600), else 30 s.
  std::chrono::milliseconds serviceLimit() const;

  EnvironmentLookup environment_;
  PrintClientFactory printClients_;
  bool brokenOff_ = false;
  std::string why_;
};

}  // namespace rp
