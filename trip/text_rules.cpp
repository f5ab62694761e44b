#include "trip/text_rules.h"

namespace rp {

Text upperCase(std::string_view text) {
  Text result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - ('a' - 'A'));
    }
  }
  return result;
}

}  // namespace rp
