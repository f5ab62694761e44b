#pragma once

#include <string>
#include <string_view>

namespace rp {

// Text for the user's locale, where the program writes for other programs
// (--table): its own lines in code page 437, and names from files in UTF-8.
class LocaleText {
 public:
  virtual ~LocaleText() = default;
  // Line feeds pass as they are; every other byte is its glyph.
  virtual std::string fromCodePage437(std::string_view bytes) = 0;
  // Control characters and what the locale cannot show become "?".
  virtual std::string fromUtf8(std::string_view text) = 0;
};

}  // namespace rp
