#pragma once

#include <string>
#include <string_view>

#include "services/text.h"

namespace rp {

// A point's name from a file (UTF-8) in the console's code page: a
// character the code page lacks, a control character (C0, DEL, C1) and a
// byte that is no UTF-8 become "?", so that no name drives the terminal or
// the printer.
Text nameForConsole(std::string_view utf8);

// A name typed at the console, for a file: UTF-8 of each glyph; a control
// byte becomes "?".
std::string nameForFile(std::string_view console);

}  // namespace rp
