// Feeds arbitrary answer lines to the item rules and aborts when a taken item
// breaks one of the properties an answer must have.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "services/item_rules.h"

namespace {

bool isSkipped(char c) { return c == ' ' || c == '\t' || c == '\n'; }

[[noreturn]] void broken(const char* what, std::string_view line) {
  std::fprintf(stderr, "item rules: %s for %zu bytes:", what, line.size());
  for (const char c : line) std::fprintf(stderr, " %02x", static_cast<unsigned char>(c));
  std::fprintf(stderr, "\n");
  std::abort();
}

void check(std::string_view line) {
  const std::optional<rp::Text> item = rp::takeItem(line);
  std::size_t start = 0;
  while (start < line.size() && isSkipped(line[start])) ++start;
  const std::string_view rest = line.substr(start);
  const bool quoted = !rest.empty() && rest.front() == '"';

  if (!quoted) {
    // Refused exactly when a comma makes a second item.
    const bool comma = rest.find(',') != std::string_view::npos;
    if (comma != !item) broken("unquoted refusal does not match the comma", line);
    if (!item) return;
    if (rest.substr(0, item->size()) != *item)
      broken("unquoted item is not the line's start", line);
    if (rest.find_first_not_of(' ', item->size()) != std::string_view::npos) {
      broken("unquoted item drops more than trailing blanks", line);
    }
    if (!item->empty() && item->back() == ' ') broken("trailing blank kept", line);
    // Blanks before and after change nothing.
    if (rp::takeItem(" \t" + std::string(line) + "  ") != item)
      broken("blanks around matter", line);
  } else {
    const std::size_t close = rest.find('"', 1);
    if (close == std::string_view::npos) {
      if (!item || *item != rest.substr(1)) broken("unclosed item is not the rest", line);
      return;
    }
    std::size_t after = close + 1;
    while (after < rest.size() && isSkipped(rest[after])) ++after;
    if ((after == rest.size()) != item.has_value()) broken("quoted refusal is wrong", line);
    if (!item) return;
    if (*item != rest.substr(1, close - 1)) broken("quoted item is not the text between", line);
  }
  // An item without quotation marks comes back whole when quoted.
  if (item->find('"') == std::string::npos && rp::takeItem("\"" + *item + "\"") != item) {
    broken("quoting the item changes it", line);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  check(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
