#pragma once

#include <string>

namespace rp {

// Answer texts, titles and lines: bytes of the console's code page.
using Text = std::string;

}  // namespace rp
