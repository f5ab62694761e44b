#include "services/ending_interface.h"

#include <string_view>

namespace rp {

FailureLocation locationOf(const std::source_location& where) {
  // Only the file's own name counts, so the unit does not depend on the
  // directory the program was built in.
  std::string_view file = where.file_name();
  if (const auto slash = file.find_last_of('/'); slash != std::string_view::npos) {
    file.remove_prefix(slash + 1);
  }
  std::uint32_t hash = 2166136261U;  // FNV-1a
  for (const char c : file) {
    hash ^= static_cast<std::uint8_t>(c);
    hash *= 16777619U;
  }
  return FailureLocation{static_cast<std::uint16_t>((hash >> 16) ^ (hash & 0xFFFFU)),
                         static_cast<std::uint16_t>(where.line())};
}

}  // namespace rp
