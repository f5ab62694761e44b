#pragma once

// Code page 437, the console's character set, against Unicode: for the
// screen of a UTF-8 terminal, and for names that files hold in UTF-8.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace rp::cp437 {

// The glyph a PC screen shows for each byte. Byte 0 shows as a blank, the
// control bytes as their symbols (1 is U+263A, 27 is U+2190), 127 as U+2302.
// clang-format off
inline constexpr std::array<char32_t, 256> kGlyphs = {
    U' ',  U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'⌂',
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
};
// clang-format on

// Code points people type for a glyph that code page 437 draws with another:
// the Greek letters the PC set borrowed for maths, and the bullet forms.
struct Alias {
  char32_t codePoint;
  std::uint8_t byte;
};
inline constexpr Alias kAliases[] = {
    {U'\u03B2', 225},  // Greek beta for the sharp s
    {U'\u03BC', 230},  // Greek mu for the micro sign
    {U'\u2126', 234},  // ohm sign for omega
    {U'\u2205', 237},  // empty set for phi
    {U'\u03D5', 237},  // phi symbol
    {U'\u2208', 238},  // element of for epsilon
    {U'\u22C5', 250},  // dot operator for the middle dot
};

// toUnicode: the glyph of a byte.
// fromUnicode: the byte whose glyph is the code point; none when code page
// 437 lacks it. Printable ASCII maps to itself; control code points (below
// 32, 127) have no glyph of their own and give none.
// appendUtf8: UTF-8 of a code point (no check for surrogates: every glyph
// is valid).
inline char32_t toUnicode(std::uint8_t byte) { return kGlyphs[byte]; }

inline std::optional<std::uint8_t> fromUnicode(char32_t codePoint) {
  if (codePoint >= 0x20 && codePoint < 0x7F) return static_cast<std::uint8_t>(codePoint);
  if (codePoint < 0x20 || codePoint == 0x7F) return std::nullopt;
  for (int byte = 1; byte < 256; ++byte) {
    if (kGlyphs[byte] == codePoint) return static_cast<std::uint8_t>(byte);
  }
  for (const Alias& alias : kAliases) {
    if (alias.codePoint == codePoint) return alias.byte;
  }
  return std::nullopt;
}

inline void appendUtf8(std::string& out, char32_t codePoint) {
  auto put = [&out](unsigned value) { out.push_back(static_cast<char>(value)); };
  const auto cp = static_cast<unsigned>(codePoint);
  if (cp < 0x80) {
    put(cp);
  } else if (cp < 0x800) {
    put(0xC0 | (cp >> 6));
    put(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    put(0xE0 | (cp >> 12));
    put(0x80 | ((cp >> 6) & 0x3F));
    put(0x80 | (cp & 0x3F));
  } else {
    put(0xF0 | (cp >> 18));
    put(0x80 | ((cp >> 12) & 0x3F));
    put(0x80 | ((cp >> 6) & 0x3F));
    put(0x80 | (cp & 0x3F));
  }
}

inline std::string utf8Glyph(std::uint8_t byte) {
  std::string out;
  appendUtf8(out, toUnicode(byte));
  return out;
}

}  // namespace rp::cp437
