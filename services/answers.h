#pragma once

#include <string_view>

#include "services/text.h"

namespace rp {

// Where the dialogue and leg entry get their answers from: prompted input
// in the program, a script in tests.
class Answers {
 public:
  virtual ~Answers() = default;
  // The whole line as typed.
  virtual Text lineInput(std::string_view prompt) = 0;
  // One text item of the line, with "? " after the prompt when asked.
  virtual Text itemInput(std::string_view prompt, bool questionMark) = 0;
};

}  // namespace rp
