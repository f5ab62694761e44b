#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/keyboard.h"
#include "platform/std_handles.h"
#include "services/console.h"
#include "services/output_channel.h"
#include "services/program_ending.h"

namespace rp {

inline constexpr int kMaxLineLength = 255;
inline constexpr int kPendingGroupSize = 16;

class LineEditor;
class LineView;

// The two ways an answer is read, sharing one line editor.
class PromptedInput {
 public:
  PromptedInput(Console& console, Keyboard& keyboard, StdHandles& handles, ProgramEnding& ending);

  // The whole line as typed.
  Text lineInput(std::string_view prompt);
  // One text item; "Redo from start" until the line holds exactly one.
  Text itemInput(std::string_view prompt, bool questionMark);

 private:
  struct Key;
  // One line typed with the line editor, up to Enter and its line end.
  Text readLine();
  Key nextKey(const LineEditor& editor, std::optional<LineView>& view);
  // The screen cursor to the end of the typed text, before the program ends.
  void parkCursor(const LineEditor& editor, std::optional<LineView>& view);
  void endLine(const Text& line, std::optional<LineView>& view);

  Console& console_;
  Keyboard& keyboard_;
  StdHandles& handles_;
  ProgramEnding& ending_;
  // Byte input: a line feed right after a carriage return ends no line.
  bool afterCarriageReturn_ = false;
};

}  // namespace rp
