/*
 * Drives a Pager over a fake screen, keyboard, tone and standard handles, and checks when a long
 * listing stops for a key and what the keys do there. The fixture's table() sends numbered lines
 * to the channel that start() returns; the tests then look at the screen rows and at the number of
 * keys read. Keys have to be scripted before the lines are printed, because the stop happens
 * inside printLine().
 */
#include "services/pager.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/fakes/fakes.h"

namespace rp {
namespace {

class PagerTest : public ::testing::Test {
 protected:
  // Lines "line 1" to "line N" through the pager.
  void table(int lines) {
    OutputChannel& out = pager.start();
    for (int n = 1; n <= lines; ++n) out.printLine("line " + std::to_string(n));
  }
  int rowOf(const std::string& text) const {
    for (int r = 1; r <= 25; ++r) {
      if (screen.trimmedRow(r) == text) return r;
    }
    return 0;
  }

  testing::FakeScreen screen{80, 25};
  testing::FakeTone tone;
  testing::MemoryStdHandles handles;
  testing::ThrowingEnding ending;
  testing::ScriptedKeyboard keyboard;
  ScreenModel model{screen, ending};
  Console console{model, tone, handles};
  Pager pager{console, model, keyboard, handles, ending};
};

TEST_F(PagerTest, ATallTableStopsAtEachScreenfulUntilAKeySaysGoOn) {
  keyboard.press(' ');
  keyboard.press(13);
  table(60);
  // 23 lines, the prompt, then the next 23 after a space, the next after Enter.
  EXPECT_EQ(keyboard.reads, 2);
  EXPECT_EQ(rowOf("line 60"), 23);
  EXPECT_EQ(rowOf(std::string(kMorePrompt)), 0);
  EXPECT_EQ(rowOf("line 37"), 0);
  EXPECT_EQ(rowOf("line 38"), 1);
}

TEST_F(PagerTest, TheFirstScreenfulShowsTheTopOfTheTableAndWaits) {
  table(23);
  EXPECT_EQ(keyboard.reads, 0);  // a screenful exactly: no stop
  EXPECT_EQ(rowOf("line 1"), 1);
  EXPECT_THROW(table(24), testing::KeyboardExhausted);
  EXPECT_EQ(rowOf("line 1"), 1);
  EXPECT_EQ(rowOf(std::string(kMorePrompt)), 24);
}

TEST_F(PagerTest, QEndsTheTableAndOtherKeysAreRefused) {
  keyboard.press('x');
  keyboard.press('q');
  table(60);
  EXPECT_EQ(tone.tones.size(), 1U);
  EXPECT_EQ(rowOf("line 23"), 23);
  EXPECT_EQ(rowOf("line 24"), 0);
  // The next table starts afresh.
  keyboard.press('q');
  table(30);
  // Counted over both tables: x and q in the first, q in the second.
  EXPECT_EQ(keyboard.reads, 3);
}

TEST_F(PagerTest, NeverStopsInAPipeOrWithoutAKeyboard) {
  struct Case {
    bool inputIsKeyboard;
    bool outputIsConsole;
    bool keyboard;
  };
  const Case cases[] = {{false, true, true}, {true, false, true}, {true, true, false}};
  // Each case turns off just one of the three conditions, so each is shown to be enough to prevent
  // the stop.
  for (const Case& c : cases) {
    testing::MemoryStdHandles h;
    h.inputIsKeyboard_ = c.inputIsKeyboard;
    h.outputIsConsole_ = c.outputIsConsole;
    testing::ScriptedKeyboard keys;
    keys.available_ = c.keyboard;
    Console out{model, tone, h};
    Pager plain{out, model, keys, h, ending};
    OutputChannel& channel = plain.start();
    for (int n = 1; n <= 60; ++n) channel.printLine("line");
    EXPECT_EQ(keys.reads, 0);
  }
  // In a pipe every line reaches standard output.
  testing::MemoryStdHandles piped;
  piped.outputIsConsole_ = false;
  Console stream{model, tone, piped};
  Pager plain{stream, model, keyboard, piped, ending};
  OutputChannel& channel = plain.start();
  for (int n = 1; n <= 60; ++n) channel.printLine("l");
  EXPECT_EQ(piped.output, [] {
    std::string all;
    for (int n = 1; n <= 60; ++n) all += "l\r\n";
    return all;
  }());
}

TEST_F(PagerTest, CtrlCBreaksAsAtAnyPrompt) {
  keyboard.press(3);
  EXPECT_THROW(table(30), testing::InterruptRaised);
}

}  // namespace
}  // namespace rp
