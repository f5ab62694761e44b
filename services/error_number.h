#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace rp {

// The number of a failure; it selects the message of the failure report.
enum class ErrorNumber : int {
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kDivisionByZero = 11,
  kTypeMismatch = 13,
  kDeviceTimeout = 24,
  kOutOfPaper = 27,
  kBadFileNameOrNumber = 52,
  kBadFileMode = 54,
  kFileAlreadyOpen = 55,
  kDeviceIoError = 57,
  kInputPastEndOfFile = 62,
  kDeviceUnavailable = 68,
};

// One row of the error table: a failure and the message its report shows.
struct ErrorRow {
  ErrorNumber number;
  std::string_view message;
};

inline constexpr std::array kErrorTable = {
    ErrorRow{ErrorNumber::kIllegalFunctionCall, "Illegal function call"},
    ErrorRow{ErrorNumber::kOverflow, "Overflow"},
    ErrorRow{ErrorNumber::kOutOfMemory, "Out of memory"},
    ErrorRow{ErrorNumber::kDivisionByZero, "Division by zero"},
    ErrorRow{ErrorNumber::kTypeMismatch, "Type mismatch"},
    ErrorRow{ErrorNumber::kDeviceTimeout, "Device timeout"},
    ErrorRow{ErrorNumber::kOutOfPaper, "Out of paper"},
    ErrorRow{ErrorNumber::kBadFileNameOrNumber, "Bad file name or number"},
    ErrorRow{ErrorNumber::kBadFileMode, "Bad file mode"},
    ErrorRow{ErrorNumber::kFileAlreadyOpen, "File already open"},
    ErrorRow{ErrorNumber::kDeviceIoError, "Device I/O error"},
    ErrorRow{ErrorNumber::kInputPastEndOfFile, "Input past end of file"},
    ErrorRow{ErrorNumber::kDeviceUnavailable, "Device unavailable"},
};

// Each failure once, in the order of its number.
static_assert([] {
  for (std::size_t i = 1; i < kErrorTable.size(); ++i) {
    if (!(kErrorTable[i - 1].number < kErrorTable[i].number)) {
      return false;
    }
  }
  return true;
}());

// The message of a number the table does not name.
inline constexpr std::string_view kUnprintableError = "Unprintable error";

constexpr std::string_view errorMessage(ErrorNumber number) {
  for (const ErrorRow& row : kErrorTable) {
    if (row.number == number) {
      return row.message;
    }
  }
  return kUnprintableError;
}

}  // namespace rp
