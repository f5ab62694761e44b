#include "services/program_end.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace rp {

ProgramEnd::ProgramEnd(Console& console, ScreenModel& screen, Keyboard& keyboard,
                       StdHandles& handles, Process& process, ChannelTable& channels)
    : console_(console),
      screen_(screen),
      keyboard_(keyboard),
      handles_(handles),
      process_(process),
      channels_(channels) {}

void ProgramEnd::startUp() {
  // A printer that is not ready must come back to us as a code, and Ctrl-C
  // must reach prompted input as a key, never as a signal.
  process_.setDeviceErrorPrompts(false);
  process_.ignoreInterruptSignals();

  const std::optional<std::string> no87 = process_.environment("NO87");
  if (no87) {
    const auto first = no87->find_first_not_of(' ');
    if (first != std::string::npos) {
      console_.putText(std::string_view(*no87).substr(first));
      console_.lineEnd();
    }
  }
}

Text formatLocation(FailureLocation where) {
  char text[10];
  std::snprintf(text, sizeof text, "%04X:%04X", static_cast<unsigned>(where.unit),
                static_cast<unsigned>(where.step));
  return text;
}

void ProgramEnd::failProgram(ErrorNumber number, FailureLocation where) {
  if (endCode_ != EndCode::kNone) {
    // Nothing in the ending may start a second end.
    finish(kFailureStatus);
  }
  endCode_ = EndCode::kFailure;

  console_.lineEnd();
  console_.putText(errorMessage(number));
  console_.putText(" in ");
  console_.putText("module ");
  console_.putText(kModuleName);
  console_.putText(" at address ");
  console_.putText(formatLocation(where));
  console_.lineEnd();

  channels_.closeAll();
  closingPrompt();
  finish(kFailureStatus);
}

void ProgramEnd::interruptProgram() {
  if (endCode_ != EndCode::kNone) {
    finish(0);
  }
  keyboard_.discardWaiting();
  endCode_ = EndCode::kInterrupt;
  console_.putText("*Break*");
  channels_.closeAll();
  closingPrompt();
  finish(0);
}

void ProgramEnd::quitProgram() {
  channels_.closeAll();
  finish(0);
}

void ProgramEnd::closingPrompt() {
  if (endCode_ == EndCode::kNone || !handles_.outputIsConsole() || !handles_.inputIsKeyboard() ||
      !keyboard_.available()) {
    return;
  }
  console_.lineEnd();
  console_.putText(kClosingPrompt);
  screen_.flush();
  process_.sleepMs(kClosingPromptDelayMs);
  // A key pressed before or during the report must not answer the prompt.
  keyboard_.discardWaiting();
  (void)keyboard_.readKey();
  console_.lineEnd();
}

void ProgramEnd::finish(int status) {
  screen_.restoreAtEnd();
  process_.setDeviceErrorPrompts(true);
  process_.exit(status);
  std::abort();  // a process role whose exit returns is a fault of its own
}

}  // namespace rp
