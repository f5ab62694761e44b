#pragma once

#include <optional>
#include <string_view>

#include "services/text.h"
#include "trip/world_position.h"

namespace rp {

// A position line of the world run with the point's name after it:
// "41 29.00N 071 19.50W Castle Hill".
struct NamedPosition {
  WorldPosition position;
  Text name;  // empty when the line has none
};

// The longest start of the line that is a position takes the position, the
// rest (blanks around it dropped) is the name. A name's control bytes
// become "?", so that it never drives the terminal or a printer.
std::optional<NamedPosition> parseNamedPosition(std::string_view line);

// The name with every control byte (below 32, and 127) as "?".
Text harmlessName(std::string_view name);

}  // namespace rp
