#pragma once

// The console and prompted input wired to the fakes, for the service tests.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "services/console.h"
#include "services/prompted_input.h"
#include "services/screen_model.h"
#include "tests/fakes/fakes.h"

namespace rp::testing {

// A screen that also counts the cells written, to measure the cost of an echo.
class CountingScreen : public FakeScreen {
 public:
  using FakeScreen::FakeScreen;
  void writeCells(ScreenPosition at, std::string_view bytes) override {
    cellsWritten += static_cast<int>(bytes.size());
    FakeScreen::writeCells(at, bytes);
  }
  void writeRepeated(ScreenPosition at, std::uint8_t byte, int count) override {
    cellsWritten += count;
    FakeScreen::writeRepeated(at, byte, count);
  }
  // The visible cursor and its shape each time output is sent, which is
  // what the user sees while the program waits for a key.
  void flush() override {
    FakeScreen::flush();
    cursorAtFlush.push_back(cursor);
    shapeAtFlush.push_back(shape);
  }
  int cellsWritten = 0;
  std::vector<ScreenPosition> cursorAtFlush;
  std::vector<CursorShape> shapeAtFlush;
};

// The screen's call counters at one moment, to compare before and after.
struct ScreenCounts {
  int writeCells = 0;
  int writeRepeated = 0;
  int setCursor = 0;
  int cells = 0;
  int shapes = 0;
  int flushes = 0;
  int scrolls = 0;

  static ScreenCounts of(const CountingScreen& s) {
    return ScreenCounts{s.writeCellsCalls,
                        s.writeRepeatedCalls,
                        s.setCursorCalls,
                        s.cellsWritten,
                        static_cast<int>(s.shapeHistory.size()),
                        s.flushes,
                        s.scrolls};
  }
  ScreenCounts operator-(const ScreenCounts& o) const {
    return ScreenCounts{writeCells - o.writeCells, writeRepeated - o.writeRepeated,
                        setCursor - o.setCursor,   cells - o.cells,
                        shapes - o.shapes,         flushes - o.flushes,
                        scrolls - o.scrolls};
  }
};

struct RigOptions {
  int columns = 80;
  int rows = 25;
  bool outputIsConsole = true;
  bool inputIsKeyboard = true;
};

inline MemoryStdHandles makeHandles(const RigOptions& o) {
  MemoryStdHandles h;
  h.outputIsConsole_ = o.outputIsConsole;
  h.inputIsKeyboard_ = o.inputIsKeyboard;
  return h;
}

// Every role faked; the screen model, the console and prompted input built
// on them.
struct ConsoleRig {
  explicit ConsoleRig(RigOptions o = {})
      : screen(o.columns, o.rows),
        handles(makeHandles(o)),
        model(screen, ending),
        console(model, tone, handles),
        input(console, model, keyboard, handles, ending) {}

  int tones() const { return static_cast<int>(tone.tones.size()); }

  CountingScreen screen;
  FakeTone tone;
  MemoryStdHandles handles;
  ThrowingEnding ending;
  ScriptedKeyboard keyboard;
  ScreenModel model;
  Console console;
  PromptedInput input;
};

inline std::string repeated(std::size_t n, char c) { return std::string(n, c); }

}  // namespace rp::testing
