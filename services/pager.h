#pragma once

#include <cstdint>
#include <string_view>

#include "platform/keyboard.h"
#include "platform/std_handles.h"
#include "services/console.h"
#include "services/ending_interface.h"
#include "services/output_channel.h"
#include "services/screen_model.h"

namespace rp {

inline constexpr std::string_view kMorePrompt =
    "-- More --  (Enter or space: the next screenful, q: end of the table)";

// A long table at a terminal stops at each screenful with one line, as
// `more` does: Enter or space shows the next screenful, q ends the table
// (the rest of it is not shown), Ctrl-C breaks as at any prompt. In a pipe
// or a file, or with no keyboard, the table goes through untouched.
class Pager {
 public:
  Pager(Console& console, ScreenModel& screen, Keyboard& keyboard, StdHandles& handles,
        ProgramEnding& ending);

  // The channel a table is written to, from its first line.
  OutputChannel& start();

 private:
  class Channel : public OutputChannel {
   public:
    explicit Channel(Pager& pager) : pager_(pager) {}
    int column() const override { return pager_.console_.column(); }
    int width() const override { return pager_.console_.width(); }
    void lineEnd() override;
    void putChar(std::uint8_t byte) override;
    void putText(std::string_view text) override;

   private:
    Pager& pager_;
  };

  bool active() const;
  // Before a line's first byte: asks when a screenful is shown. False once
  // the table was ended.
  bool beforeLine();
  // The prompt, until a key that answers it.
  void askMore();

  Console& console_;
  ScreenModel& screen_;
  Keyboard& keyboard_;
  StdHandles& handles_;
  ProgramEnding& ending_;
  Channel channel_{*this};
  int lines_ = 0;
  bool lineStarted_ = false;
  bool ended_ = false;
};

}  // namespace rp
