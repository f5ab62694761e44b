#pragma once

// Test doubles of the platform roles, so that the whole program runs
// in-process and every end of it can be observed.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/devices.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/std_handles.h"
#include "platform/text_screen.h"
#include "platform/tone.h"
#include "services/ending_interface.h"

namespace rp::testing {

// A cell grid that records the cursor, its shape and the calls made. A
// cursor move or a shape counts when it changes what the screen shows, as
// it does on a terminal.
class FakeScreen : public TextScreen {
 public:
  explicit FakeScreen(int columns = 80, int rows = 25);

  bool available() const override { return available_; }
  int columns() const override { return columns_; }
  int rows() const override { return rows_; }
  ScreenPosition startCursor() override {
    ++startCursorCalls;
    return startCursor_;
  }
  void writeCells(ScreenPosition at, std::string_view bytes) override;
  void writeRepeated(ScreenPosition at, std::uint8_t byte, int count) override;
  void scrollUp(int top, int bottom, int count) override;
  void setCursor(ScreenPosition at) override;
  void setCursorShape(CursorShape shape) override;
  void flush() override { ++flushes; }
  void restore() override { ++restores; }

  // Row r (1-based) as bytes, trailing blanks kept.
  std::string row(int r) const;
  // Row r without its trailing blanks.
  std::string trimmedRow(int r) const;
  std::uint8_t cell(int r, int c) const;
  // Fills every cell, to tell written cells from untouched ones.
  void fill(std::uint8_t byte);

  bool available_ = true;
  ScreenPosition startCursor_{};
  ScreenPosition cursor{};
  CursorShape shape = CursorShape::kUnderline;
  std::vector<CursorShape> shapeHistory;
  int startCursorCalls = 0;
  int writeCellsCalls = 0;
  int writeRepeatedCalls = 0;
  int setCursorCalls = 0;
  int scrolls = 0;
  int flushes = 0;
  int restores = 0;

 private:
  int columns_;
  int rows_;
  std::vector<std::string> cells_;
  std::optional<ScreenPosition> toldCursor_;
  std::optional<CursorShape> toldShape_;
};

class FakeTone : public Tone {
 public:
  void sound(int frequencyHz, int durationMs) override {
    tones.emplace_back(frequencyHz, durationMs);
  }
  std::vector<std::pair<int, int>> tones;
};

// Thrown when the code under test reads a key that the script does not have.
struct KeyboardExhausted {};

// Keys arrive in batches. A pressed key is typed only when the program waits
// for one; keys typed ahead are in the keyboard buffer already, so each but
// the last finds another waiting, and discarding waiting keys drops them.
class ScriptedKeyboard : public Keyboard {
 public:
  bool available() const override { return available_; }
  KeyEvent readKey() override;
  bool keyWaiting() override;
  void discardWaiting() override;

  // One key typed at normal speed.
  void press(KeyEvent key);
  void press(std::uint8_t character) { press(KeyEvent{character, 0}); }
  // Each character of the text as its own key, at normal speed.
  void type(std::string_view text);
  // Keys typed ahead, all waiting at once.
  void typeAhead(std::string_view text);
  void typeAhead(std::vector<KeyEvent> keys);

  std::size_t keysLeft() const;

  bool available_ = true;
  int discards = 0;
  int reads = 0;

 private:
  struct Batch {
    std::deque<KeyEvent> keys;
    bool waiting;  // in the keyboard buffer already
  };
  void dropEmpty();
  std::deque<Batch> batches_;
};

// In-memory standard handles.
class MemoryStdHandles : public StdHandles {
 public:
  bool inputIsKeyboard() const override { return inputIsKeyboard_; }
  bool outputIsConsole() const override { return outputIsConsole_; }
  std::optional<std::uint8_t> readByte() override;
  void writeByte(std::uint8_t byte) override {
    output.push_back(static_cast<char>(byte));
    ++writes;
  }

  bool inputIsKeyboard_ = true;
  bool outputIsConsole_ = true;
  std::string input;
  std::size_t inputPosition = 0;
  std::string output;
  int writes = 0;
};

// A printer that records every byte and can be told to fail.
struct RecordingDevice {
  std::string bytes;
  int writes = 0;
  int opens = 0;
  int closes = 0;
  bool open = false;
  // The write of byte number failAt (0-based, counted over the whole run)
  // fails with failure.
  std::optional<int> failAt;
  DeviceWrite failure = DeviceWrite::kOutOfPaper;
  // What closing reports.
  DeviceWrite closeResult = DeviceWrite::kWritten;
};

class RecordingDevices : public Devices {
 public:
  std::unique_ptr<DeviceHandle> open(std::string_view systemName) override;

  // The device behind a system name; created on first use.
  RecordingDevice& device(std::string_view systemName) { return devices_[std::string(systemName)]; }
  // Names that cannot be opened.
  std::vector<std::string> unavailable;
  std::vector<std::string> openedNames;

 private:
  std::map<std::string, RecordingDevice> devices_;
};

// Thrown by FakeProcess::exit, so a test sees the end without ending.
struct ProcessExited {
  int status;
};

class FakeProcess : public Process {
 public:
  void ignoreInterruptSignals() override { interruptSignalsIgnored = true; }
  void setDeviceErrorPrompts(bool on) override { deviceErrorPrompts.push_back(on); }
  void sleepMs(int milliseconds) override { sleeps.push_back(milliseconds); }
  std::optional<std::string> environment(std::string_view name) override;
  [[noreturn]] void exit(int status) override;

  std::map<std::string, std::string> env;
  bool interruptSignalsIgnored = false;
  std::vector<bool> deviceErrorPrompts;
  std::vector<int> sleeps;
  std::optional<int> exitStatus;
};

// For testing a service alone: the ending leaves by throwing.
// A location no site of the program has, for tests that call the arithmetic
// directly.
inline constexpr FailureLocation kTestSite{0xFFFF, 0xFFFF};

struct FailureRaised {
  ErrorNumber number;
  FailureLocation where;
};
struct InterruptRaised {};

class ThrowingEnding : public ProgramEnding {
 public:
  [[noreturn]] void failProgram(ErrorNumber number, FailureLocation where) override {
    throw FailureRaised{number, where};
  }
  [[noreturn]] void interruptProgram() override { throw InterruptRaised{}; }
};

// The failure a call raises through the throwing ending, or nothing when it
// returns.
template <typename Call>
std::optional<FailureRaised> failureOf(Call&& call) {
  try {
    std::forward<Call>(call)();
  } catch (const FailureRaised& failure) {
    return failure;
  }
  return std::nullopt;
}

// The error a call raises, or nothing when it returns.
template <typename Call>
std::optional<ErrorNumber> raised(Call&& call) {
  if (const std::optional<FailureRaised> failure = failureOf(std::forward<Call>(call))) {
    return failure->number;
  }
  return std::nullopt;
}

}  // namespace rp::testing
