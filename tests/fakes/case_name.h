#pragma once

#include <string>

namespace rp::testing {

// Names each case of a parameterised suite after its `name`, so a failing
// case reads as the row of its table.
inline constexpr auto caseName = [](const auto& info) { return std::string(info.param.name); };

}  // namespace rp::testing
