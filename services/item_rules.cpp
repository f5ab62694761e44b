#include "services/item_rules.h"

namespace rp {

namespace {

// Where blanks are skipped, tabs and line feeds go with them.
bool isSkipped(char c) { return c == ' ' || c == '\t' || c == '\n'; }

std::size_t skipBlanks(std::string_view line, std::size_t i) {
  while (i < line.size() && isSkipped(line[i])) {
    ++i;
  }
  return i;
}

}  // namespace

std::optional<Text> takeItem(std::string_view line) {
  const std::size_t start = skipBlanks(line, 0);
  if (start < line.size() && line[start] == '"') {
    const std::size_t close = line.find('"', start + 1);
    if (close == std::string_view::npos) {
      return Text(line.substr(start + 1));
    }
    if (skipBlanks(line, close + 1) != line.size()) {
      return std::nullopt;
    }
    return Text(line.substr(start + 1, close - start - 1));
  }
  const std::size_t comma = line.find(',', start);
  if (comma != std::string_view::npos) {
    return std::nullopt;
  }
  std::string_view item = line.substr(start);
  // Only blanks are trimmed at the end; a trailing tab belongs to the item.
  while (!item.empty() && item.back() == ' ') {
    item.remove_suffix(1);
  }
  return Text(item);
}

}  // namespace rp
