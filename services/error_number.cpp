/*
 * Maps a failure's number to the fixed message text for it, through one switch that returns
 * directly from each case.
 */
#include "services/error_number.h"

namespace rp {

// Each view returned refers to a string literal, which lasts as long as the program, so callers
// may keep it without copying.
std::string_view errorMessage(ErrorNumber number) {
  switch (number) {
    case ErrorNumber::kIllegalFunctionCall:
      return "Illegal function call";
    case ErrorNumber::kOverflow:
      return "Overflow";
    case ErrorNumber::kOutOfMemory:
      return "Out of memory";
    case ErrorNumber::kDivisionByZero:
      return "Division by zero";
    case ErrorNumber::kTypeMismatch:
      return "Type mismatch";
    case ErrorNumber::kDeviceTimeout:
      return "Device timeout";
    case ErrorNumber::kOutOfPaper:
      return "Out of paper";
    case ErrorNumber::kBadFileNameOrNumber:
      return "Bad file name or number";
    case ErrorNumber::kBadFileMode:
      return "Bad file mode";
    case ErrorNumber::kFileAlreadyOpen:
      return "File already open";
    case ErrorNumber::kDeviceIoError:
      return "Device I/O error";
    case ErrorNumber::kInputPastEndOfFile:
      return "Input past end of file";
    case ErrorNumber::kDeviceUnavailable:
      return "Device unavailable";
  }
  // Reached when the value matches no enumerator, such as 1 cast to ErrorNumber. With no default
  // label above, a compiler's switch warnings can still point out an enumerator added without a
  // case.
  return "Unprintable error";
}

}  // namespace rp
