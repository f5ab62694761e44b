#include "platform/linux/devices.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "platform/linux/queue_device.h"

namespace rp {

namespace {

struct PrinterNode {
  std::string_view systemName;
  const char* variable;
  const char* defaultPath;
};

constexpr std::string_view kQueuePrefix = "lp:";
constexpr std::string_view kServiceLimitVariable = "ROUTEPLOTTER_PRINT_TIMEOUT";
constexpr int kLongestServiceLimitSeconds = 3600;

constexpr std::array<PrinterNode, 3> kPrinterNodes = {{
    {"LPT1", "ROUTEPLOTTER_LPT1", "/dev/lp0"},
    {"LPT2", "ROUTEPLOTTER_LPT2", "/dev/lp1"},
    {"LPT3", "ROUTEPLOTTER_LPT3", "/dev/lp2"},
}};

class LinuxDeviceHandle : public DeviceHandle {
 public:
  LinuxDeviceHandle() = default;
  LinuxDeviceHandle(const LinuxDeviceHandle&) = delete;
  LinuxDeviceHandle& operator=(const LinuxDeviceHandle&) = delete;
  ~LinuxDeviceHandle() override { close(); }

  // flushAtClose: a regular file, written without a flush per write, whose
  // bytes (when there are any) go to disk at close.
  void adopt(int fd, bool flushAtClose) {
    fd_ = fd;
    flushAtClose_ = flushAtClose;
  }

  DeviceWrite writeByte(std::uint8_t byte) override {
    for (;;) {
      const ssize_t written = ::write(fd_, &byte, 1);
      if (written == 1) {
        unflushed_ = flushAtClose_;
        return DeviceWrite::kWritten;
      }
      if (written == 0) {
        return DeviceWrite::kNotTaken;
      }
      switch (errno) {
        case EINTR:
          continue;
        case ENOSPC:  // the lp driver's paper-out
          return DeviceWrite::kOutOfPaper;
        case EIO:  // the lp driver's fault or offline line
          return DeviceWrite::kWriteFault;
        default:  // EPIPE among them: SIGPIPE is ignored for the whole run
          return DeviceWrite::kOtherFailure;
      }
    }
  }

  // A failed flush is 57 whatever its cause: the bytes were taken, so it is
  // no printer's fault or paper-out.
  DeviceWrite close() override {
    if (fd_ < 0) {
      return DeviceWrite::kWritten;
    }
    int flushed = 0;
    if (unflushed_) {
      do {
        flushed = ::fsync(fd_);
      } while (flushed != 0 && errno == EINTR);
    }
    // What close itself says is not looked at: the flush said it.
    ::close(fd_);
    fd_ = -1;
    return flushed == 0 ? DeviceWrite::kWritten : DeviceWrite::kOtherFailure;
  }

 private:
  int fd_ = -1;
  bool flushAtClose_ = false;
  bool unflushed_ = false;
};

std::unique_ptr<DeviceHandle> openPath(const std::string& path, std::string& why) {
  // Made before the node is opened, so that every refusal below closes it.
  auto handle = std::make_unique<LinuxDeviceHandle>();
  // A device node or a named pipe is written synchronously; a regular file
  // is flushed to disk once, at close, so that a printout to a file on an SD
  // card neither crawls nor wears the card. The kind is known before the
  // open, since O_SYNC cannot be set afterwards; a node that is of another
  // kind once open was swapped meanwhile, and is refused.
  struct stat named {};
  if (::stat(path.c_str(), &named) != 0) {
    why = std::strerror(errno);
    return nullptr;
  }
  const bool regularFile = S_ISREG(named.st_mode);
  // Never O_CREAT or O_TRUNC: a missing printer is not made into a file, and
  // what a file already holds stays. O_NONBLOCK makes a named pipe without a
  // reader fail at once (ENXIO) instead of waiting for one.
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK |
                                  (regularFile ? 0 : O_SYNC));
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    why = errno == ENXIO && S_ISFIFO(named.st_mode) ? "nothing reads the named pipe"
                                                    : std::strerror(errno);
    return nullptr;
  }
  handle->adopt(fd, regularFile);
  struct stat node {};
  if (::fstat(fd, &node) != 0 || S_ISDIR(node.st_mode) || S_ISREG(node.st_mode) != regularFile) {
    why = "it is no printer";
    return nullptr;
  }
  // Writes wait for the printer like any other write.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    why = std::strerror(errno);
    return nullptr;
  }
  // Two printouts never interleave on one printer.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    why = "another printout is under way";
    return nullptr;
  }
  return handle;
}

std::string whyNoQueue(QueueLookup lookup) {
  switch (lookup) {
    case QueueLookup::kNotAccepting:
      return "the queue does not accept jobs";
    case QueueLookup::kMissing:
      return "the print service has no such queue";
    case QueueLookup::kNoDefault:
      return "the print service has no default queue";
    case QueueLookup::kNoAnswer:
      return "the print service does not answer";
    case QueueLookup::kBrokenOff:
      return "the wait for the print service was broken off";
    case QueueLookup::kAccepting:
      break;
  }
  return "it cannot be opened";
}

}  // namespace

LinuxDevices::LinuxDevices(EnvironmentLookup environment, PrintClientFactory printClients)
    : environment_(std::move(environment)), printClients_(std::move(printClients)) {}

std::optional<PrinterRoute> LinuxDevices::routeOf(std::string_view systemName) const {
  for (const PrinterNode& node : kPrinterNodes) {
    if (node.systemName != systemName) {
      continue;
    }
    const std::optional<std::string> value = environment_(node.variable);
    if (!value) {
      return PrinterRoute{PrinterRoute::Kind::kDefault, node.defaultPath, std::nullopt};
    }
    if (!value->starts_with(kQueuePrefix)) {
      return PrinterRoute{PrinterRoute::Kind::kPath, *value, std::nullopt};
    }
    const std::string_view queue = std::string_view(*value).substr(kQueuePrefix.size());
    if (queue.empty()) {
      return PrinterRoute{PrinterRoute::Kind::kQueue, "", std::nullopt};
    }
    if (std::optional<QueueName> name = queueNameOf(queue)) {
      return PrinterRoute{PrinterRoute::Kind::kQueue, "", std::move(name)};
    }
    return PrinterRoute{PrinterRoute::Kind::kBadQueueName, "", std::nullopt};
  }
  return std::nullopt;
}

std::chrono::milliseconds LinuxDevices::serviceLimit() const {
  // Whole seconds, 1 to an hour; anything else is the usual limit.
  const std::optional<std::string> value = environment_(kServiceLimitVariable);
  if (!value || value->empty() || value->size() > 4) {
    return kPrintServiceLimit;
  }
  int seconds = 0;
  for (const char c : *value) {
    if (c < '0' || c > '9') {
      return kPrintServiceLimit;
    }
    seconds = seconds * 10 + (c - '0');
  }
  if (seconds < 1 || seconds > kLongestServiceLimitSeconds) {
    return kPrintServiceLimit;
  }
  return std::chrono::seconds(seconds);
}

std::unique_ptr<DeviceHandle> LinuxDevices::open(std::string_view systemName) {
  why_ = "it cannot be opened";
  brokenOff_ = false;
  const std::optional<PrinterRoute> route = routeOf(systemName);
  if (!route) {
    return nullptr;
  }
  switch (route->kind) {
    case PrinterRoute::Kind::kPath:
      return openPath(route->path, why_);
    case PrinterRoute::Kind::kQueue: {
      FoundQueue found = findPrintQueue(printClients_, route->queue, serviceLimit());
      if (found.lookup != QueueLookup::kAccepting) {
        why_ = whyNoQueue(found.lookup);
        brokenOff_ = found.lookup == QueueLookup::kBrokenOff;
        return nullptr;
      }
      return openQueueJob(std::move(found.client));
    }
    case PrinterRoute::Kind::kDefault: {
      // The default queue is the printer when there is one: a queue that
      // refuses jobs, or a default the user named that is no queue (as the
      // service's own commands refuse it), is unavailable, not a reason to
      // try the node. The node is for no service, or one without a default.
      FoundQueue found = findPrintQueue(printClients_, std::nullopt, serviceLimit());
      switch (found.lookup) {
        case QueueLookup::kAccepting:
          return openQueueJob(std::move(found.client));
        case QueueLookup::kBrokenOff:
          brokenOff_ = true;
          [[fallthrough]];
        case QueueLookup::kNotAccepting:
        case QueueLookup::kMissing:
          why_ = whyNoQueue(found.lookup);
          return nullptr;
        case QueueLookup::kNoDefault:
        case QueueLookup::kNoAnswer:
          break;
      }
      found.client.reset();
      std::unique_ptr<DeviceHandle> node = openPath(route->path, why_);
      if (!node) {
        why_ = whyNoQueue(found.lookup) + ", and " + route->path + ": " + why_;
      }
      return node;
    }
    case PrinterRoute::Kind::kBadQueueName:
      why_ = "that names no print queue";
      break;
  }
  return nullptr;
}

std::string LinuxDevices::userNameOf(std::string_view systemName) const {
  for (const PrinterNode& node : kPrinterNodes) {
    if (node.systemName == systemName) {
      // Unset, the printer is the system's own name: the reason tells the rest.
      return environment_(node.variable).value_or(std::string(systemName));
    }
  }
  return std::string(systemName);
}

std::string LinuxDevices::whyNotOpened() const { return why_; }

}  // namespace rp
