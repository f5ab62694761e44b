#pragma once

#include <string_view>

#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/std_handles.h"
#include "services/console.h"
#include "services/ending_interface.h"
#include "services/printer_channel.h"
#include "services/screen_model.h"
#include "services/text.h"

namespace rp {

inline constexpr std::string_view kModuleName = "WPT     ";
inline constexpr std::string_view kClosingPrompt = "Hit any key to return to system";
inline constexpr int kClosingPromptDelayMs = 500;
inline constexpr int kFailureStatus = -1;  // 255 to a shell

// The one place where the program stops: quit, failure or interrupt.
class ProgramEnd : public ProgramEnding {
 public:
  // The console, its screen and the channel table are only bound here, not
  // used, so they may be built after this object.
  ProgramEnd(Console& console, ScreenModel& screen, Keyboard& keyboard, StdHandles& handles,
             Process& process, ChannelTable& channels);

  // The settings the ends rely on, before the dialogue starts; the NO87 text
  // is the only output before the screen is cleared.
  void startUp();

  [[noreturn]] void failProgram(ErrorNumber number, FailureLocation where) override;
  [[noreturn]] void interruptProgram() override;
  [[noreturn]] void quitProgram();

 private:
  enum class EndCode { kNone, kFailure, kInterrupt };

  void closingPrompt();
  [[noreturn]] void finish(int status);

  Console& console_;
  ScreenModel& screen_;
  Keyboard& keyboard_;
  StdHandles& handles_;
  Process& process_;
  ChannelTable& channels_;
  EndCode endCode_ = EndCode::kNone;
};

// The report line's location: four upper-case hex digits, colon, four more.
Text formatLocation(FailureLocation where);

}  // namespace rp
