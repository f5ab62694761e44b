#pragma once

#include <string_view>

#include "platform/control_characters.h"
#include "services/text.h"

namespace rp {

// Only the letters a to z and A to Z have a case; every other byte, 128 to
// 255 included, stays as it is.
constexpr char upperCaseLetter(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char lowerCaseLetter(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline Text upperCase(std::string_view text) {
  Text result(text);
  for (char& c : result) {
    c = upperCaseLetter(c);
  }
  return result;
}

}  // namespace rp
