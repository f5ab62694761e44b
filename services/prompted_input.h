#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/keyboard.h"
#include "platform/std_handles.h"
#include "services/answers.h"
#include "services/console.h"
#include "services/ending_interface.h"
#include "services/screen_model.h"
#include "services/text.h"

namespace rp {

struct KeyAction;

// The two ways an answer is read, sharing one line editor: the dialogue's
// answers in the program.
class PromptedInput : public Answers {
 public:
  PromptedInput(Console& console, ScreenModel& screen, Keyboard& keyboard, StdHandles& handles,
                ProgramEnding& ending);

  // The whole line as typed.
  Text lineInput(std::string_view prompt) override;
  // One text item; "Redo from start" until the line holds exactly one.
  Text itemInput(std::string_view prompt, bool questionMark) override;

 private:
  struct Key;
  struct Line;
  // One line typed with the line editor, up to Enter and its line end.
  Text readLine();
  // An ordinary character joins the pending group, which goes into the line
  // once no further key waits.
  void typeCharacter(Line& line, std::uint8_t character);
  void putPending(Line& line);
  // Every other key, after the pending group is in. True when it ends the line.
  bool act(Line& line, KeyAction key);
  Key nextKey(const Line& line);
  KeyEvent nextKeyboardKey(const Line& line);
  Key nextByte(const Line& line);
  // The cursor in the shape of the mode, while the editor waits.
  void showWaitingCursor(const Line& line);
  // The screen cursor to the end of the typed text, before the program ends.
  void parkCursor(const Line& line);
  void endLine(const Line& line);

  Console& console_;
  ScreenModel& screen_;
  Keyboard& keyboard_;
  StdHandles& handles_;
  ProgramEnding& ending_;
  // Byte input: a line feed right after a carriage return ends no line.
  bool afterCarriageReturn_ = false;
};

}  // namespace rp
