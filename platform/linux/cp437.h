#pragma once

// Code page 437, the screen's character set, against Unicode.

#include <cstdint>
#include <optional>
#include <string>

namespace rp::cp437 {

// The glyph a PC screen shows for a byte. Byte 0 shows as a blank, the
// control bytes as their symbols (1 is U+263A, 27 is U+2190), 127 as U+2302.
char32_t toUnicode(std::uint8_t byte);

// The byte whose glyph is the code point; none when code page 437 lacks it.
// Printable ASCII maps to itself; control code points (below 32, 127) have no
// glyph of their own and give none.
std::optional<std::uint8_t> fromUnicode(char32_t codePoint);

// UTF-8 of a code point (no check for surrogates: every glyph is valid).
void appendUtf8(std::string& out, char32_t codePoint);
std::string utf8Glyph(std::uint8_t byte);

// For a terminal that cannot take UTF-8: the line-drawing character (the
// VT100 name used by terminfo's acsc, e.g. 'q' for a horizontal line, 'f'
// for the degree sign) that stands for the byte's glyph, if any.
std::optional<char> vt100LineDrawing(std::uint8_t byte);

}  // namespace rp::cp437
