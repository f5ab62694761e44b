#pragma once

// Code page 437, the screen's character set, against Unicode.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/code_page_437.h"

namespace rp::cp437 {

// For a terminal that cannot take UTF-8: the line-drawing character (the
// VT100 name used by terminfo's acsc, e.g. 'q' for a horizontal line, 'f'
// for the degree sign) that stands for the byte's glyph, if any.
std::optional<char> vt100LineDrawing(std::uint8_t byte);

}  // namespace rp::cp437
