#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rp {

// A field as a spreadsheet reads it back: quoted only when it holds a
// comma, a double quote or a line break, its quotes then doubled.
std::string csvField(std::string_view text);

// One record: the fields joined by commas, ended by CR LF.
std::string csvRecord(const std::vector<std::string>& fields);

}  // namespace rp
