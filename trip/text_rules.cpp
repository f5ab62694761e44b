/*
 * Makes a capitalised copy byte by byte, so the length stays.
 */
#include "trip/text_rules.h"

#include "services/ascii.h"

namespace rp {

Text upperCase(std::string_view text) {
  Text result(text);
  for (char& c : result) {
    c = upperCaseLetter(c);
  }
  return result;
}

}  // namespace rp
