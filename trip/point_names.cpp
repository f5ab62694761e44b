/*
 * Splits a position line from the name after it by trying the whole line, then ever shorter
 * starts, until parseWorldPosition() accepts one.
 */
#include "trip/point_names.h"

namespace rp {

Text harmlessName(std::string_view name) {
  Text text(name);
  for (char& c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Compared as unsigned: where char is signed, bytes from 128 up would be negative, and UTF-8
    // names would turn into "?".
    if (byte < 32 || byte == 127) c = '?';
  }
  return text;
}

std::optional<NamedPosition> parseNamedPosition(std::string_view line) {
  if (const std::optional<WorldPosition> whole = parseWorldPosition(line)) {
    return NamedPosition{*whole, {}};
  }
  // Blanks alone part a position's pieces, so the name starts after one.
  for (std::size_t cut = line.rfind(' '); cut != std::string_view::npos && cut > 0;
       cut = line.rfind(' ', cut - 1)) {
    std::string_view name = line.substr(cut);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    // Blanks at the end of the line leave no name at this cut; an earlier blank may still give
    // one.
    if (name.empty()) continue;
    if (const std::optional<WorldPosition> position = parseWorldPosition(line.substr(0, cut))) {
      return NamedPosition{*position, harmlessName(name)};
    }
  }
  return std::nullopt;
}

}  // namespace rp
