#pragma once

#include <optional>
#include <string_view>

#include "services/text.h"

namespace rp {

// The one text item of an answer line: a quoted item (the closing quotation
// mark may be missing) or the text up to a comma with its trailing blanks
// removed. Nothing when the line holds more than one item or something
// follows the closing quotation mark.
std::optional<Text> takeItem(std::string_view line);

}  // namespace rp
