#pragma once

#include <cstdint>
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

// "Unprintable error" for a number the table does not name.
std::string_view errorMessage(ErrorNumber number);

}  // namespace rp
