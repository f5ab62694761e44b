#pragma once

#include <cstdint>

namespace rp::control {

// The control characters of text layout that the console, the printers and
// the terminal all know. In a namespace of their own: the key and editing
// tables have a Tab of their own.
inline constexpr std::uint8_t kTab = 9;
inline constexpr std::uint8_t kLineFeed = 10;
inline constexpr std::uint8_t kCarriageReturn = 13;

}  // namespace rp::control
