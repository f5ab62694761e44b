#pragma once

#include <string_view>

#include "services/text.h"

namespace rp {

// Only the letters a to z change; every other byte, 128 to 255 included,
// is copied as it is.
Text upperCase(std::string_view text);

}  // namespace rp
