/*
 * Checks how the program starts up and how it ends by quitting, by a failure or by an interrupt:
 * the text written, the closing prompt, the exit status and the order of the closing steps. Real
 * ProgramEnd, ScreenModel, Console and ChannelTable objects are wired to fakes, and the fake
 * process reports an exit by throwing ProcessExited, which statusOf() turns into a number. A test
 * sets the handle flags first, then reaches the objects through end(), console() or channels(),
 * which build them on first use.
 */
#include "services/program_end.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "services/failure_sites.h"
#include "tests/fakes/case_name.h"
#include "tests/fakes/fakes.h"

namespace rp {
namespace {

using testing::ProcessExited;

// A keyboard that notes whether the printer was still open when the closing
// prompt read its key.
class WatchingKeyboard : public testing::ScriptedKeyboard {
 public:
  // The state is taken before the key is handed over, so it shows what had been closed by the time
  // of the read. Without a printer to watch, the optional stays empty.
  KeyEvent readKey() override {
    if (printer != nullptr) {
      printerOpenAtRead = printer->open;
    }
    return ScriptedKeyboard::readKey();
  }
  const testing::RecordingDevice* printer = nullptr;
  std::optional<bool> printerOpenAtRead;
};

// The console takes its stream mode from the handles when it is built, so
// the fixture builds it only once a test has said what the handles are.
class ProgramEndTest : public ::testing::Test {
 protected:
  struct Parts {
    // The objects refer to each other in a ring: end needs console, model and channels, while
    // model and channels need end. Members are built in the order of their declaration, so end
    // comes first and is given references to members that are not built yet.
    Parts(ProgramEndTest& t)
        : end(console, model, t.keyboard, t.handles, t.process, channels),
          model(t.screen, end),
          console(model, t.tone, t.handles),
          channels(t.devices, end) {}
    ProgramEnd end;
    ScreenModel model;
    Console console;
    ChannelTable channels;
  };

  void streamMode() {
    handles.outputIsConsole_ = false;
    handles.inputIsKeyboard_ = false;
  }
  // Built once and then kept, so all the accessors of one test reach the same objects. Handle
  // flags changed after the first call come too late for the console's choice of mode.
  Parts& parts() {
    if (!parts_) {
      parts_ = std::make_unique<Parts>(*this);
    }
    return *parts_;
  }
  ProgramEnd& end() { return parts().end; }
  Console& console() { return parts().console; }
  ChannelTable& channels() { return parts().channels; }

  // Runs an ending and returns its exit status.
  template <typename Ending>
  int statusOf(Ending&& ending) {
    try {
      ending();
    } catch (const ProcessExited& exited) {
      return exited.status;
    }
    // ADD_FAILURE does not leave the function, so a value is still needed. 1000 matches none of
    // the statuses expected here, and a test that ignores the status still fails through the line
    // below.
    ADD_FAILURE() << "the ending returned";
    return 1000;
  }

  testing::FakeScreen screen;
  testing::FakeTone tone;
  WatchingKeyboard keyboard;
  testing::MemoryStdHandles handles;
  testing::FakeProcess process;
  testing::RecordingDevices devices;

 private:
  // Declared after the fakes and therefore destroyed before them, since the parts hold references
  // to them.
  std::unique_ptr<Parts> parts_;
};

const std::string kReport = "Overflow in module WPT      at address 01A7:03F2";

TEST_F(ProgramEndTest, QuitWritesNothingAndEndsWithZero) {
  streamMode();
  console().clearScreen();
  EXPECT_EQ(statusOf([&] { end().quitProgram(); }), 0);
  EXPECT_EQ(handles.output, "");
  EXPECT_TRUE(process.sleeps.empty());
  EXPECT_EQ(screen.restores, 1);
  // Asserted, not just expected, because back() on an empty vector is undefined. Only the last
  // setting counts: the prompts have to be on again when the program leaves.
  ASSERT_FALSE(process.deviceErrorPrompts.empty());
  EXPECT_TRUE(process.deviceErrorPrompts.back());
}

TEST_F(ProgramEndTest, FailureReportInStreamModeHasNoClosingPrompt) {
  streamMode();
  console().clearScreen();
  console().putText("leg:");
  EXPECT_EQ(statusOf([&] { end().failProgram(ErrorNumber::kOverflow, {0x01A7, 0x03F2}); }), -1);
  // The report begins with a line end of its own, which here closes the unfinished "leg:" line. On
  // the screen, after a finished line, the same line end shows up as an empty row.
  EXPECT_EQ(handles.output, "leg:\r\n" + kReport + "\r\n");
  EXPECT_TRUE(process.sleeps.empty());
  EXPECT_EQ(keyboard.reads, 0);
}

TEST_F(ProgramEndTest, FailureReportOnTheScreenEndsWithTheClosingPrompt) {
  console().clearScreen();
  console().printLine("009e99 000000");
  keyboard.typeAhead("abc");  // typed during the report: discarded
  keyboard.press('z');        // pressed after the half second
  EXPECT_EQ(statusOf([&] { end().failProgram(ErrorNumber::kOverflow, {0x01A7, 0x03F2}); }), -1);
  EXPECT_EQ(screen.trimmedRow(1), "009e99 000000");
  EXPECT_EQ(screen.trimmedRow(2), "");
  EXPECT_EQ(screen.trimmedRow(3), kReport);
  EXPECT_EQ(screen.trimmedRow(4), "");
  EXPECT_EQ(screen.trimmedRow(5), "Hit any key to return to system");
  EXPECT_EQ(process.sleeps, std::vector<int>{500});
  EXPECT_EQ(keyboard.reads, 1);
  // One read and no key left show that "abc" was thrown away and 'z' answered the prompt. Had the
  // typed-ahead keys been kept, the read would have taken 'a' and left three.
  EXPECT_EQ(keyboard.keysLeft(), 0U);
  EXPECT_EQ(handles.output, "");
  EXPECT_EQ(screen.restores, 1);
}

TEST_F(ProgramEndTest, InterruptFollowsTheTypedTextAndEndsWithZero) {
  console().clearScreen();
  console().putText("leg:12");
  keyboard.typeAhead("xy");
  keyboard.press('k');
  EXPECT_EQ(statusOf([&] { end().interruptProgram(); }), 0);
  // *Break* continues the typed line. The prompt's own line end then puts it on row 2, with no
  // empty row between, unlike after a failure report.
  EXPECT_EQ(screen.trimmedRow(1), "leg:12*Break*");
  EXPECT_EQ(screen.trimmedRow(2), "Hit any key to return to system");
  EXPECT_EQ(keyboard.keysLeft(), 0U);
}

TEST_F(ProgramEndTest, InterruptInStreamModeWritesBreakOnly) {
  streamMode();
  console().clearScreen();
  console().putText("leg:12");
  EXPECT_EQ(statusOf([&] { end().interruptProgram(); }), 0);
  EXPECT_EQ(handles.output, "leg:12*Break*");
}

struct PromptCase {
  const char* name;
  bool inputIsKeyboard;
  bool outputIsConsole;
  bool prompted;
};

class ClosingPrompt : public ProgramEndTest, public ::testing::WithParamInterface<PromptCase> {};

TEST_P(ClosingPrompt, IsShownOnlyWhenBothHandlesAreTheConsole) {
  handles.inputIsKeyboard_ = GetParam().inputIsKeyboard;
  handles.outputIsConsole_ = GetParam().outputIsConsole;
  // Needed only by the case that prompts; in the others the key stays unread, so reads is 0.
  keyboard.press('k');
  console().clearScreen();
  statusOf([&] { end().failProgram(ErrorNumber::kInputPastEndOfFile, {1, 2}); });
  EXPECT_EQ(process.sleeps.size(), GetParam().prompted ? 1U : 0U);
  EXPECT_EQ(keyboard.reads, GetParam().prompted ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Handles, ClosingPrompt,
                         ::testing::Values(PromptCase{"Both", true, true, true},
                                           PromptCase{"InputRedirected", false, true, false},
                                           PromptCase{"OutputRedirected", true, false, false},
                                           PromptCase{"BothRedirected", false, false, false}),
                         rp::testing::caseName);

TEST_F(ProgramEndTest, AnOpenPrinterIsClosedBeforeTheClosingPrompt) {
  console().clearScreen();
  channels().open("lpt1:", 1, std::nullopt, FileMode::kOutput);
  keyboard.printer = &devices.device("LPT1");
  keyboard.press('k');
  EXPECT_EQ(statusOf([&] { end().failProgram(ErrorNumber::kOutOfPaper, {3, 4}); }), -1);
  // Empty if the closing prompt never read a key; the assertion keeps the next line from
  // dereferencing it then.
  ASSERT_TRUE(keyboard.printerOpenAtRead.has_value());
  EXPECT_FALSE(*keyboard.printerOpenAtRead);
  EXPECT_EQ(devices.device("LPT1").closes, 1);
}

TEST_F(ProgramEndTest, ErrorNumbersSelectTheirMessages) {
  // The last three numbers have no message of their own and show the fallback text, at 0, between
  // known numbers and at 255.
  const std::pair<int, const char*> messages[] = {
      {5, "Illegal function call"}, {6, "Overflow"},
      {7, "Out of memory"},         {11, "Division by zero"},
      {13, "Type mismatch"},        {24, "Device timeout"},
      {27, "Out of paper"},         {52, "Bad file name or number"},
      {54, "Bad file mode"},        {55, "File already open"},
      {57, "Device I/O error"},     {62, "Input past end of file"},
      {68, "Device unavailable"},   {0, "Unprintable error"},
      {99, "Unprintable error"},    {255, "Unprintable error"}};
  for (const auto& [number, text] : messages) {
    EXPECT_EQ(errorMessage(static_cast<ErrorNumber>(number)), text) << number;
  }
}

TEST(FailureLocation, IsFourHexDigitsColonFourHexDigits) {
  // The cases cover digits that fill the width, a zero offset, and short values that need a
  // leading zero: 0xabc gives 0ABC, in capitals.
  EXPECT_EQ(formatLocation({0x01A7, 0x03F2}), "01A7:03F2");
  EXPECT_EQ(formatLocation({0xFFFF, 0}), "FFFF:0000");
  EXPECT_EQ(formatLocation({0xabc, 0xdef}), "0ABC:0DEF");
}

// Each site's location is its own: two sites that shared one would send a
// report's reader to the wrong step.
TEST(FailureLocation, EverySiteHasALocationOfItsOwn) {
  // Starting j after i compares each pair once and never a site with itself. The location that two
  // sites share is printed on failure.
  for (std::size_t i = 0; i < std::size(site::kAll); ++i) {
    for (std::size_t j = i + 1; j < std::size(site::kAll); ++j) {
      EXPECT_NE(site::kAll[i], site::kAll[j]) << formatLocation(site::kAll[i]);
    }
  }
}

struct No87Case {
  const char* name;
  // No value leaves the variable unset, while an empty string sets it to nothing; both must write
  // nothing.
  std::optional<std::string> value;
  std::string written;
};

class No87 : public ProgramEndTest, public ::testing::WithParamInterface<No87Case> {};

TEST_P(No87, IsWrittenWithoutLeadingBlanksUnlessAllBlanks) {
  streamMode();
  if (GetParam().value) {
    process.env["NO87"] = *GetParam().value;
  }
  end().startUp();
  EXPECT_EQ(handles.output, GetParam().written);
  EXPECT_TRUE(process.interruptSignalsIgnored);
  // Exactly one call, turning the prompts off; quitting is expected to turn them on again.
  EXPECT_EQ(process.deviceErrorPrompts, std::vector<bool>{false});
}

// For "  no coprocessor " the two leading blanks go, the trailing one stays and a line end is
// added. In stream mode the escape byte passes through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Values, No87,
    ::testing::Values(No87Case{"Unset", std::nullopt, ""}, No87Case{"Empty", "", ""},
                      No87Case{"Blanks", "    ", ""},
                      No87Case{"LeadingBlanks", "  no coprocessor ", "no coprocessor \r\n"},
                      No87Case{"ControlBytes", "a\x1b[2Jb", "a\x1b[2Jb\r\n"}),
    rp::testing::caseName);

TEST_F(ProgramEndTest, No87ControlBytesReachTheScreenAsGlyphs) {
  // The literal is split because a hex escape takes every hex digit that follows: "\x1bb" would be
  // read as one oversized character, not as an escape byte and a 'b'.
  process.env["NO87"] =
      "a\x1b"
      "b";
  end().startUp();
  EXPECT_EQ(screen.row(1).substr(0, 3),
            "a\x1b"
            "b");
}

}  // namespace
}  // namespace rp
