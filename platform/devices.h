#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace rp {

enum class DeviceWrite {
  kWritten,     // the byte was taken
  kNotTaken,    // success reported, but no byte written
  kOutOfPaper,  // the printer reports it is out of paper
  kWriteFault,  // the printer's write fault
  kOtherFailure,
  kBrokenOff,  // the user broke off the wait for the printer with Ctrl-C
};

class DeviceHandle {
 public:
  virtual ~DeviceHandle() = default;
  // One system write of one byte.
  virtual DeviceWrite writeByte(std::uint8_t byte) = 0;
  // Ends the device's use. What reached the device is only known for sure
  // now (a file's flush to disk, a print job's state): kWritten when all of
  // it did, else the failure.
  virtual DeviceWrite close() = 0;
};

class Devices {
 public:
  virtual ~Devices() = default;
  // Opens a device by its system name ("LPT1") for writing; nothing when it
  // cannot be opened.
  virtual std::unique_ptr<DeviceHandle> open(std::string_view systemName) = 0;
  // Whether the last open gave nothing because the user broke off the wait
  // for the device with Ctrl-C.
  virtual bool openBrokenOff() const { return false; }
  // The printer as the user named it ("lp:office", "/dev/lp0"), for a line
  // that tells a failed printout.
  virtual std::string userNameOf(std::string_view systemName) const {
    return std::string(systemName);
  }
  // Why the last open gave nothing ("the print service does not answer").
  virtual std::string whyNotOpened() const { return "it cannot be opened"; }
};

}  // namespace rp
