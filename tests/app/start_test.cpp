/*
 * Runs start-up in-process against fakes and checks three results: the exit status, the text on
 * standard error and how often the terminal was asked for. Each test hands arguments to start(),
 * which puts them through the real command-line parser, bundles the fixture's fakes into roles and
 * calls startProgram. A test that needs special conditions must set them on the fixture before
 * calling start().
 */
#include "app/start.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/fakes/captured_streams.h"
#include "tests/fakes/fake_route_files.h"
#include "tests/fakes/fake_time_zone.h"
#include "tests/fakes/fakes.h"
#include "tests/fakes/linked_xml.h"

namespace rp {
namespace {

using testing::ProcessExited;

class PlainText : public LocaleText {
 public:
  std::string fromCodePage437(std::string_view bytes) override { return std::string(bytes); }
  std::string fromUtf8(std::string_view text) override { return std::string(text); }
};

// The start-up on test doubles: what it writes, and whether it took the
// terminal.
class StartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A temporary file can fail to open. A fatal assertion in SetUp keeps the test body from
    // running on a null stream.
    ASSERT_NE(streams_.out, nullptr);
    ASSERT_NE(streams_.err, nullptr);
    // With no keyboard or console, input comes from the text below. The scripted keyboard holds no
    // keys, so a stray readKey() would throw KeyboardExhausted, which start() does not catch.
    handles.inputIsKeyboard_ = false;
    handles.outputIsConsole_ = false;
    keyboard.available_ = false;
    handles.input = "q\nn\nn\nq\n";
  }
  int start(std::vector<const char*> arguments) {
    const CommandLine line = parseCommandLine(arguments);
    // ASSERT_TRUE cannot be used here because it returns void from a function that returns int.
    EXPECT_TRUE(line.understood()) << line.error;
    const StartRoles roles{zone,
                           TripFiles{files, xml},
                           [this]() -> LocaleText& { return locale; },
                           [this] {
                             ++terminalsTaken;
                             return PlatformRoles{screen,  tone,    keyboard,
                                                  handles, devices, process};
                           },
                           streams_.out,
                           streams_.err};
    // The fake process ends by throwing, so a status returned normally and one passed to exit()
    // both reach the test as a plain number.
    try {
      return startProgram(line.settings, roles);
    } catch (const ProcessExited& exited) {
      return exited.status;
    }
  }

  std::string err() { return testing::CapturedStreams::contents(streams_.err); }

  // 02:30 on 14 March 2027 does not exist here: read as EST it is 07:30 UTC, after the step to EDT
  // at 07:00, and read as EDT it is 06:30 UTC, before it.
  testing::TableZone zone = testing::newYork2027();
  testing::FakeRouteFiles files;
  testing::LinkedXmlLibrary xml;
  PlainText locale;
  testing::FakeScreen screen;
  testing::FakeTone tone;
  testing::ScriptedKeyboard keyboard;
  testing::MemoryStdHandles handles;
  testing::RecordingDevices devices;
  testing::FakeProcess process;
  int terminalsTaken = 0;

 private:
  testing::CapturedStreams streams_;
};

TEST_F(StartTest, TheDefaultRunTakesTheTerminalOnceAndEndsTheProcess) {
  EXPECT_EQ(start({}), 0);
  EXPECT_EQ(terminalsTaken, 1);
  EXPECT_EQ(err(), "");
}

// Each refusal is one line on standard error and status 2, before the
// terminal is taken.
TEST_F(StartTest, ADepartureTheLocalClocksSkipIsRefusedBeforeTheTerminal) {
  // New York's clocks go from 02:00 to 03:00 on 14 March 2027.
  EXPECT_EQ(start({"--speed", "6", "--depart", "2027-03-14T02:30"}), 2);
  EXPECT_EQ(terminalsTaken, 0);
  const std::string line = err();
  EXPECT_NE(line.find("2027-03-14T02:30"), std::string::npos) << line;
  // The first newline must also be the last character. An empty string would pass this check too,
  // since both sides wrap to npos, so the search for the departure above is what proves there is a
  // message.
  EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
}

TEST_F(StartTest, ARouteFileThatCannotBeHadIsRefusedBeforeTheTerminal) {
  files.refusal = "Permission denied";
  EXPECT_EQ(start({"trip.gpx"}), 2);
  EXPECT_EQ(terminalsTaken, 0);
  const std::string line = err();
  EXPECT_NE(line.find("trip.gpx: Permission denied"), std::string::npos) << line;
  EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
}

TEST_F(StartTest, ATableRunEndsWithoutTheTerminal) {
  // No route file is set up, and of the fake's two lookups only read() turns an absent path into
  // an error.
  EXPECT_EQ(start({"--table", "missing.gpx"}), 2);
  EXPECT_EQ(terminalsTaken, 0);
  EXPECT_NE(err().find("missing.gpx"), std::string::npos);
}

}  // namespace
}  // namespace rp
