#include "services/printer_channel.h"

#include <new>
#include <string>
#include <utility>

#include "services/ascii.h"
#include "services/failure_sites.h"

namespace rp {

namespace {

constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kFirstPrintable = 32;

constexpr std::array<std::string_view, kPrinterCount> kSystemNames = {"LPT1", "LPT2", "LPT3"};

// A device's failure ends the program with its number, reported at the
// caller's step; a byte taken does not.
void failOn(ProgramEnding& ending, DeviceWrite result, FailureLocation where) {
  switch (result) {
    case DeviceWrite::kWritten:
      return;
    case DeviceWrite::kOutOfPaper:
      fail(ending, ErrorNumber::kOutOfPaper, where);
    case DeviceWrite::kWriteFault:
      fail(ending, ErrorNumber::kDeviceTimeout, where);
    case DeviceWrite::kBrokenOff:
      // Ctrl-C while the printer was waited for ends the program as it does
      // at a prompt.
      ending.interruptProgram();
    case DeviceWrite::kNotTaken:  // reported as success, but the byte is lost
    case DeviceWrite::kOtherFailure:
      break;
  }
  fail(ending, ErrorNumber::kDeviceIoError, where);
}

}  // namespace

std::optional<Printer> printerOfDeviceName(std::string_view name) {
  if (name.size() < 5 || name[4] != ':') {
    return std::nullopt;
  }
  const Text device = upperCase(name.substr(0, 4));
  for (std::size_t i = 0; i < kSystemNames.size(); ++i) {
    if (device == kSystemNames[i]) {
      return static_cast<Printer>(i);
    }
  }
  return std::nullopt;
}

std::string_view systemNameOf(Printer printer) {
  return kSystemNames[static_cast<std::size_t>(printer)];
}

PrinterChannel::PrinterChannel(int number, FileMode mode, ProgramEnding& ending)
    : number_(number), mode_(mode), ending_(ending) {}

void PrinterChannel::connect(Printer printer, PrinterState& state,
                             std::unique_ptr<DeviceHandle> handle) {
  printer_ = printer;
  state_ = &state;
  width_ = state.widthSetting;
  handle_ = std::move(handle);
}

DeviceWrite PrinterChannel::closeDevice() {
  if (!handle_) {
    return DeviceWrite::kWritten;
  }
  const DeviceWrite closed = handle_->close();
  handle_.reset();
  return closed;
}

int PrinterChannel::column() const { return state_->column; }

void PrinterChannel::lineEnd() { putChar(control::kCarriageReturn); }

void PrinterChannel::putChar(std::uint8_t byte) {
  int& column = state_->column;
  if (byte >= kFirstPrintable) {
    ++column;
  } else if (byte == control::kCarriageReturn) {
    column = 0;
  } else if (byte == kBackspace && column > 0) {
    --column;
  }
  send(byte);
  if (byte == control::kCarriageReturn) {
    send(control::kLineFeed);
  } else if (byte >= kFirstPrintable && column >= width_) {
    // The character that fills the line is followed by its break at once.
    column = 0;
    send(control::kCarriageReturn);
    send(control::kLineFeed);
  }
}

void PrinterChannel::send(std::uint8_t byte) {
  failOn(ending_, handle_->writeByte(byte), site::kPrinterByteFails);
}

void ChannelTable::RecordDelete::operator()(PrinterChannel* record) const {
  std::pmr::polymorphic_allocator<>(memory).delete_object(record);
}

ChannelTable::ChannelTable(Devices& devices, ProgramEnding& ending,
                           std::pmr::memory_resource& memory)
    : devices_(devices), ending_(ending), memory_(memory) {}

ChannelTable::~ChannelTable() { closeAll(); }

void ChannelTable::open(std::string_view name, int number, std::optional<int> recordLength,
                        FileMode mode) {
  if (number < kFirstChannel || number > kLastChannel || name.empty()) {
    fail(ending_, ErrorNumber::kBadFileNameOrNumber, site::kChannelNumberBad);
  }
  auto& slot = channels_[static_cast<std::size_t>(number)];
  if (slot) {
    fail(ending_, ErrorNumber::kFileAlreadyOpen, site::kChannelAlreadyOpen);
  }
  if (recordLength && *recordLength <= 0) {
    fail(ending_, ErrorNumber::kIllegalFunctionCall, site::kRecordLengthBad);
  }
  if (mode != FileMode::kOutput && mode != FileMode::kRandom) {
    fail(ending_, ErrorNumber::kBadFileMode, site::kFileModeBad);
  }
  Record record(nullptr, RecordDelete{&memory_});
  try {
    record.reset(std::pmr::polymorphic_allocator<>(&memory_).new_object<PrinterChannel>(
        number, mode, ending_));
  } catch (const std::bad_alloc&) {
    fail(ending_, ErrorNumber::kOutOfMemory, site::kChannelOutOfMemory);
  }
  // The printers are the only things this system can open: it has no files.
  // A name that names none of them is the caller's mistake in the name, not
  // a device that failed, so it is a bad file name rather than "Device
  // unavailable", which would send the operator to look at a printer.
  const std::optional<Printer> printer = printerOfDeviceName(name);
  if (!printer) {
    fail(ending_, ErrorNumber::kBadFileNameOrNumber, site::kDeviceNameUnknown);
  }
  std::unique_ptr<DeviceHandle> handle = devices_.open(systemNameOf(*printer));
  if (!handle) {
    if (devices_.openBrokenOff()) {
      ending_.interruptProgram();
    }
    fail(ending_, ErrorNumber::kDeviceUnavailable, site::kPrinterUnavailable);
  }
  record->connect(*printer, printers_[static_cast<std::size_t>(*printer)], std::move(handle));
  slot = std::move(record);
}

DeviceWrite ChannelTable::release(int number) {
  if (!isOpen(number)) {
    return DeviceWrite::kWritten;
  }
  // Unbound before anything can fail, so the end's own closing finds
  // nothing left to close.
  Record record = std::move(channels_[static_cast<std::size_t>(number)]);
  return record->closeDevice();
}

void ChannelTable::close(int number) { failOn(ending_, release(number), site::kPrinterCloseFails); }

void ChannelTable::closeAll() {
  for (int number = kFirstChannel; number <= kLastChannel; ++number) {
    release(number);
  }
}

OutputChannel& ChannelTable::channel(int number) {
  if (!isOpen(number)) {
    fail(ending_, ErrorNumber::kBadFileNameOrNumber, site::kChannelNotOpen);
  }
  return *channels_[static_cast<std::size_t>(number)];
}

bool ChannelTable::isOpen(int number) const {
  return number >= kFirstChannel && number <= kLastChannel &&
         channels_[static_cast<std::size_t>(number)] != nullptr;
}

std::string ChannelTable::failureLine(std::string_view name, ErrorNumber number) const {
  const std::optional<Printer> printer = printerOfDeviceName(name);
  const std::string named =
      printer ? devices_.userNameOf(systemNameOf(*printer)) : std::string(name);
  if (number == ErrorNumber::kDeviceUnavailable) {
    return "Printer " + named + " not available: " + devices_.whyNotOpened();
  }
  return "Printout to " + named + " failed: " + std::string(errorMessage(number));
}

void ChannelTable::abandonAll() {
  closeAll();
  for (PrinterState& printer : printers_) {
    printer.column = 0;
  }
}

const PrinterState& ChannelTable::printerState(Printer printer) const {
  return printers_[static_cast<std::size_t>(printer)];
}

}  // namespace rp
