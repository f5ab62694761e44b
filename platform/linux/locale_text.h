#pragma once

#include <iconv.h>

#include <string>
#include <string_view>

#include "platform/locale_text.h"

namespace rp {

// The locale's character set as LC_CTYPE names it (setlocale has been
// called): UTF-8 as is, any other through iconv, transliterated where it
// can be.
class LinuxLocaleText : public LocaleText {
 public:
  LinuxLocaleText();
  ~LinuxLocaleText() override;
  LinuxLocaleText(const LinuxLocaleText&) = delete;
  LinuxLocaleText& operator=(const LinuxLocaleText&) = delete;

  std::string fromCodePage437(std::string_view bytes) override;
  std::string fromUtf8(std::string_view text) override;

 private:
  // One character's UTF-8 in the locale's set, "?" when it has none.
  std::string character(std::string_view utf8);

  bool utf8_ = true;
  iconv_t converter_ = reinterpret_cast<iconv_t>(-1);
};

}  // namespace rp
