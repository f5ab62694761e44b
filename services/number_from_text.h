#pragma once

#include <string_view>

#include "services/ending_interface.h"

namespace rp {

inline constexpr int kScanLimit = 255;
inline constexpr int kMantissaDigits = 19;
inline constexpr int kMinDecimalExponent = -346;
inline constexpr int kMaxDecimalExponent = 314;
inline constexpr int kExponentCap = 32767;

// The leading number of a text as a double; 0 when the text does not begin
// with one. "Overflow" and "Type mismatch" end the program.
double numberFromText(std::string_view text, ProgramEnding& ending);

}  // namespace rp
