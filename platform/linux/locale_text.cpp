/*
 * Rewrites code page 437 bytes or UTF-8 text in the locale's character set, one character at a
 * time. The constructor settles the mode from the codeset name; both conversions then pass
 * characters through character(), which answers "?" for what it cannot convert. The iconv handle
 * is shared between calls, so its state is reset before each use.
 */
#include "platform/linux/locale_text.h"

#include <langinfo.h>

#include <cstdint>
#include <cstring>

#include "platform/linux/cp437.h"

namespace rp {

namespace {

// The length of the UTF-8 sequence that starts with this byte; 0 for a
// byte that starts none.
std::size_t sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  // C0 and C1 could only start overlong forms of ASCII, so two-byte leads begin at C2.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

LinuxLocaleText::LinuxLocaleText() {
  const char* codeset = ::nl_langinfo(CODESET);
  utf8_ = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
  if (!utf8_ && codeset != nullptr) {
    // A failed open returns -1, the value the destructor and character() test for; every non-ASCII
    // character then becomes "?".
    converter_ = ::iconv_open((std::string(codeset) + "//TRANSLIT").c_str(), "UTF-8");
  }
}

LinuxLocaleText::~LinuxLocaleText() {
  if (converter_ != reinterpret_cast<iconv_t>(-1)) {
    ::iconv_close(converter_);
  }
}

std::string LinuxLocaleText::character(std::string_view utf8) {
  if (utf8.size() == 1 && static_cast<unsigned char>(utf8[0]) < 0x80) {
    return std::string(utf8);
  }
  if (utf8_) {
    return std::string(utf8);
  }
  if (converter_ == reinterpret_cast<iconv_t>(-1)) {
    return "?";
  }
  std::string in(utf8);
  char out[16];
  char* inPointer = in.data();
  std::size_t inLeft = in.size();
  char* outPointer = out;
  std::size_t outLeft = sizeof out;
  ::iconv(converter_, nullptr, nullptr, nullptr, nullptr);
  // Success with no output written also counts as having no equivalent.
  if (::iconv(converter_, &inPointer, &inLeft, &outPointer, &outLeft) ==
          static_cast<std::size_t>(-1) ||
      outPointer == out) {
    return "?";
  }
  return std::string(out, outPointer);
}

std::string LinuxLocaleText::fromCodePage437(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    text += byte == '\n' ? std::string("\n") : character(cp437::utf8Glyph(byte));
  }
  return text;
}

std::string LinuxLocaleText::fromUtf8(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = sequenceLength(lead);
    bool valid = length != 0 && length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      valid = (static_cast<unsigned char>(text[k]) & 0xC0) == 0x80;
    }
    if (!valid) {
      // Only the lead byte is dropped, so decoding resumes at the very next one: E2 41 gives "?"
      // and then "A".
      out += '?';
      text.remove_prefix(1);
      continue;
    }
    const std::string_view one = text.substr(0, length);
    // C0 and C1 controls would drive the terminal the table is shown on.
    const bool control =
        lead < 0x20 || lead == 0x7F || (lead == 0xC2 && static_cast<unsigned char>(text[1]) < 0xA0);
    // C2 9B (U+009B) becomes one "?", while C2 A0 passes. A newline is replaced too, unlike in
    // fromCodePage437.
    out += control ? "?" : character(one);
    text.remove_prefix(length);
  }
  return out;
}

}  // namespace rp
