#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>

#include "platform/devices.h"
#include "services/ending_interface.h"
#include "services/output_channel.h"

namespace rp {

enum class FileMode { kInput, kOutput, kAppend, kRandom };

enum class Printer { kLpt1, kLpt2, kLpt3 };
inline constexpr int kPrinterCount = 3;
inline constexpr int kPrinterWidthSetting = 80;

inline constexpr int kFirstChannel = 1;
inline constexpr int kLastChannel = 255;

// One per printer for the whole run, shared by every channel to it: the
// column is where the paper stands, whichever channel wrote last.
struct PrinterState {
  int widthSetting = kPrinterWidthSetting;
  int column = 0;
};

// The printer that a device name ("lpt1:", "LPT2:...") names, if any.
std::optional<Printer> printerOfDeviceName(std::string_view name);
// The system's name of the printer's device ("LPT1").
std::string_view systemNameOf(Printer printer);

// An open channel to a printer. Every byte is one device write, nothing is
// held back, and a failed write ends the program at that byte.
class PrinterChannel : public OutputChannel {
 public:
  PrinterChannel(int number, FileMode mode, ProgramEnding& ending);

  // Completes the record once the printer and its device are known; the
  // width is the printer's width setting at this moment.
  void connect(Printer printer, PrinterState& state, std::unique_ptr<DeviceHandle> handle);
  // The device handle is closed; what closing found.
  DeviceWrite closeDevice();

  int number() const { return number_; }
  FileMode mode() const { return mode_; }
  Printer printer() const { return printer_; }

  // The printer's column, shared with every other channel to it.
  int column() const override;
  int width() const override { return width_; }
  // CR LF.
  void lineEnd() override;
  void putChar(std::uint8_t byte) override;

 private:
  void send(std::uint8_t byte);

  int number_;
  FileMode mode_;
  ProgramEnding& ending_;
  int width_ = kPrinterWidthSetting;
  Printer printer_ = Printer::kLpt1;
  PrinterState* state_ = nullptr;
  std::unique_ptr<DeviceHandle> handle_;
};

// Channel numbers 1 to 255, each free or bound to an open printer channel.
// The channels' records come from `memory`; a record that cannot be had is
// "Out of memory".
class ChannelTable {
 public:
  ChannelTable(Devices& devices, ProgramEnding& ending,
               std::pmr::memory_resource& memory = *std::pmr::new_delete_resource());
  ~ChannelTable();
  ChannelTable(const ChannelTable&) = delete;
  ChannelTable& operator=(const ChannelTable&) = delete;

  void open(std::string_view name, int number, std::optional<int> recordLength, FileMode mode);
  // Numbers that are not open are skipped; nothing is written. A device
  // that reports at its close that the printout did not reach it fails as
  // a failed write does.
  void close(int number);
  // Every bound number, at the ends of the program; failures are ignored.
  void closeAll();
  // The channel bound to a number, for writing ("Bad file name or number"
  // when none is).
  OutputChannel& channel(int number);

  bool isOpen(int number) const;
  const PrinterState& printerState(Printer printer) const;

  // The one line that tells why a printout to the printer failed:
  // "Printer lp:office not available: the print service does not answer".
  std::string failureLine(std::string_view name, ErrorNumber number) const;
  // After a failed printout that the run survives: every channel closed
  // (what was sent is finished or cancelled), and the next printout starts
  // at the printers' first column.
  void abandonAll();

 private:
  // The record out of its slot, its device closed.
  DeviceWrite release(int number);
  // Gives a record back to the memory it came from.
  struct RecordDelete {
    std::pmr::memory_resource* memory;
    void operator()(PrinterChannel* record) const;
  };
  using Record = std::unique_ptr<PrinterChannel, RecordDelete>;

  Devices& devices_;
  ProgramEnding& ending_;
  std::pmr::memory_resource& memory_;
  std::array<PrinterState, kPrinterCount> printers_{};
  // Index 0 is never bound.
  std::array<Record, kLastChannel + 1> channels_;
};

// What a printout that may fail without ending the run leaves by.
struct PrintoutFailed {
  ErrorNumber number;
};

// The ending of the printer's channels in runs where a failed printout is
// told and the dialogue goes on: a failure leaves the printout by throwing
// PrintoutFailed, caught where the printout was asked for.
class PrintoutEnding : public ProgramEnding {
 public:
  explicit PrintoutEnding(ProgramEnding& program) : program_(program) {}
  [[noreturn]] void failProgram(ErrorNumber number, FailureLocation) override {
    throw PrintoutFailed{number};
  }
  [[noreturn]] void interruptProgram() override {
    program_.interruptProgram();
    std::abort();
  }

 private:
  ProgramEnding& program_;
};

}  // namespace rp
