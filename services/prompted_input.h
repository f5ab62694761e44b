#pragma once

#include <string_view>

#include "platform/keyboard.h"
#include "platform/std_handles.h"
#include "services/console.h"
#include "services/output_channel.h"
#include "services/program_ending.h"

namespace rp {

inline constexpr int kMaxLineLength = 255;
inline constexpr int kPendingGroupSize = 16;

// The two ways an answer is read, sharing one line editor.
class PromptedInput {
 public:
  PromptedInput(Console& console, Keyboard& keyboard, StdHandles& handles,
                ProgramEnding& ending);

  // The whole line as typed.
  Text lineInput(std::string_view prompt);
  // One text item; "Redo from start" until the line holds exactly one.
  Text itemInput(std::string_view prompt, bool questionMark);
};

}  // namespace rp
