#include "services/name_text.h"

#include <cstdint>
#include <optional>

#include "platform/code_page_437.h"

namespace rp {

namespace {

// The code point at the front of the text and its length in bytes; nothing
// for a byte that starts no UTF-8 character (an overlong form, a surrogate).
std::optional<char32_t> nextCodePoint(std::string_view text, std::size_t& length) {
  const auto lead = static_cast<unsigned char>(text[0]);
  length = 1;
  if (lead < 0x80) return lead;
  std::size_t more = 0;
  char32_t value = 0;
  char32_t least = 0;
  if ((lead & 0xE0) == 0xC0) {
    more = 1, value = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    more = 2, value = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    more = 3, value = lead & 0x07, least = 0x10000;
  } else {
    return std::nullopt;
  }
  if (text.size() <= more) return std::nullopt;
  for (std::size_t k = 1; k <= more; ++k) {
    const auto next = static_cast<unsigned char>(text[k]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    value = (value << 6) | (next & 0x3F);
  }
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return std::nullopt;
  }
  length = more + 1;
  return value;
}

}  // namespace

Text nameForConsole(std::string_view utf8) {
  Text text;
  while (!utf8.empty()) {
    std::size_t length = 1;
    const std::optional<char32_t> codePoint = nextCodePoint(utf8, length);
    // Control characters have no byte of their own: fromUnicode gives none.
    const std::optional<std::uint8_t> byte = codePoint && !(*codePoint >= 0x80 && *codePoint < 0xA0)
                                                 ? cp437::fromUnicode(*codePoint)
                                                 : std::nullopt;
    text += byte ? static_cast<char>(*byte) : '?';
    utf8.remove_prefix(length);
  }
  return text;
}

std::string nameForFile(std::string_view console) {
  std::string utf8;
  for (const char c : console) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x20 || byte == 0x7F) {
      utf8 += '?';
    } else {
      cp437::appendUtf8(utf8, cp437::toUnicode(byte));
    }
  }
  return utf8;
}

}  // namespace rp
