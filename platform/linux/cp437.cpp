/*
 * Translates between code page 437 bytes, Unicode code points, UTF-8 and the VT100 line-drawing
 * names. One table of 256 glyphs, indexed by byte, serves both directions: read directly from byte
 * to glyph, and searched from glyph to byte. Two smaller tables add code points that stand for a
 * similar glyph, and the line-drawing names. The tables are constant and the functions keep no
 * state, so calls need no order.
 */
#include "platform/linux/cp437.h"

#include <array>

namespace rp::cp437 {
namespace {

// clang-format off
constexpr std::array<char32_t, 256> kGlyphs = {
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
// Used in one direction only: beta U+03B2 gives byte 225, but byte 225 gives back the sharp s.
constexpr Alias kAliases[] = {
    {U'\u03B2', 225},  // Greek beta for the sharp s
    {U'\u03BC', 230},  // Greek mu for the micro sign
    {U'\u2126', 234},  // ohm sign for omega
    {U'\u2205', 237},  // empty set for phi
    {U'\u03D5', 237},  // phi symbol
    {U'\u2208', 238},  // element of for epsilon
    {U'\u22C5', 250},  // dot operator for the middle dot
};

// Pairs a byte with its name. Bytes may share a name (250, 249 and 7 all give ~), so a name does
// not lead back to one byte.
struct LineDrawing {
  std::uint8_t byte;
  char vt100;
};
// The VT100 special graphics set as terminfo's acsc names it.
constexpr LineDrawing kLineDrawing[] = {
    {218, 'l'}, {192, 'm'}, {191, 'k'}, {217, 'j'}, {195, 't'}, {180, 'u'}, {193, 'v'},
    {194, 'w'}, {196, 'q'}, {179, 'x'}, {197, 'n'}, {4, '`'},   {177, 'a'}, {176, 'h'},
    {248, 'f'}, {241, 'g'}, {250, '~'}, {249, '~'}, {7, '~'},   {27, ','},  {26, '+'},
    {25, '.'},  {24, '-'},  {219, '0'}, {243, 'y'}, {242, 'z'}, {227, '{'}, {156, '}'},
};

}  // namespace

// The table has an entry for each value a byte can hold, so the index needs no check.
char32_t toUnicode(std::uint8_t byte) { return kGlyphs[byte]; }

std::optional<std::uint8_t> fromUnicode(char32_t codePoint) {
  // Answered without a search, and it settles the blank as 32, though byte 0 shows a blank too.
  if (codePoint >= 0x20 && codePoint < 0x7F) return static_cast<std::uint8_t>(codePoint);
  if (codePoint < 0x20 || codePoint == 0x7F) return std::nullopt;
  // Exact glyphs come before aliases, so an alias can never displace a glyph of the table. The
  // degree sign U+00B0 is found here as 248.
  for (int byte = 1; byte < 256; ++byte) {
    if (kGlyphs[byte] == codePoint) return static_cast<std::uint8_t>(byte);
  }
  for (const Alias& alias : kAliases) {
    if (alias.codePoint == codePoint) return alias.byte;
  }
  return std::nullopt;
}

// Adds to the end of out and keeps what is there. The first byte tells the length and each later
// one carries six bits: U+00B0 becomes C2 B0, and U+2500 becomes E2 94 80. The code point must not
// exceed U+10FFFF, the end of Unicode.
void appendUtf8(std::string& out, char32_t codePoint) {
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
    // No glyph of the table reaches this branch, as they all lie below U+10000.
    put(0xF0 | (cp >> 18));
    put(0x80 | ((cp >> 12) & 0x3F));
    put(0x80 | ((cp >> 6) & 0x3F));
    put(0x80 | (cp & 0x3F));
  }
}

// Gives one to three bytes, never an empty string: byte 196 gives E2 94 80, and byte 0 a blank.
std::string utf8Glyph(std::uint8_t byte) {
  std::string out;
  appendUtf8(out, toUnicode(byte));
  return out;
}

// Byte 196, the single horizontal line, gives q. Its double form, 205, is not in the table and
// gives none, so a caller needs a substitute of its own.
std::optional<char> vt100LineDrawing(std::uint8_t byte) {
  for (const LineDrawing& entry : kLineDrawing) {
    if (entry.byte == byte) return entry.vt100;
  }
  return std::nullopt;
}

}  // namespace rp::cp437
