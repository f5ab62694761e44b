/*
 * Tests the start-up from command-line arguments to exit status, on doubles for the files, time
 * zone, terminal and printer. start() parses the arguments, builds the roles and runs
 * startProgram. The terminal is handed over through a callback that counts its calls, which tells
 * a refusal made beforehand from a session that ran. Sessions read their answers from
 * handles.input; results show in the status, standard error, the output or screen rows, and the
 * saved files.
 */
#include "app/start.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/fakes/captured_streams.h"
#include "tests/fakes/case_name.h"
#include "tests/fakes/fake_route_files.h"
#include "tests/fakes/fake_time_zone.h"
#include "tests/fakes/fakes.h"
#include "tests/fakes/linked_xml.h"

namespace rp {
namespace {

using testing::ProcessExited;

// Passes text through unchanged in both directions, so the tests can compare names and messages
// byte for byte.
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
    // A fatal failure in SetUp keeps the test body from running, so a null stream is not passed on
    // to the program.
    ASSERT_NE(streams_.out, nullptr);
    ASSERT_NE(streams_.err, nullptr);
    handles.inputIsKeyboard_ = false;
    handles.outputIsConsole_ = false;
    keyboard.available_ = false;
    // Enough for one whole session: answers to the leg prompt, Edit data, Printout and Another
    // run.
    handles.input = "q\nn\nn\nq\n";
  }
  // Arguments are given without the program name. startProgram may return its status or end the
  // process, which throws; both come back as a plain value. A command line that is not understood
  // is a mistake in the test and is shown with the parser's error.
  int start(std::vector<const char*> arguments) {
    const CommandLine line = parseCommandLine(arguments);
    EXPECT_TRUE(line.understood()) << line.error;
    const StartRoles roles{zone,
                           TripFiles{files, xml},
                           [this]() -> LocaleText& { return locale; },
                           [this] {
                             // Counted at the moment of the call, so zero afterwards means that
                             // the run did not ask for the terminal.
                             ++terminalsTaken;
                             return PlatformRoles{screen,  tone,    keyboard,
                                                  handles, devices, process};
                           },
                           streams_.out,
                           streams_.err};
    try {
      return startProgram(line.settings, roles);
    } catch (const ProcessExited& exited) {
      return exited.status;
    }
  }

  std::string err() { return testing::CapturedStreams::contents(streams_.err); }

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
  // The first line feed is also the last character, so there is exactly one line. The check above
  // rules out empty text, for which npos and size() - 1 would be equal.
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
  // With --table a file that does not exist is an error, while a session takes it as a new file.
  EXPECT_EQ(start({"--table", "missing.gpx"}), 2);
  EXPECT_EQ(terminalsTaken, 0);
  EXPECT_NE(err().find("missing.gpx"), std::string::npos);
}

// One named route with four points; the expected texts below repeat both the name and the number.
const char* const kSydneyToHobart =
    R"(<gpx version="1.1" creator="t" xmlns="http://www.topografix.com/GPX/1/1">)"
    R"(<rte><name>Sydney to Hobart</name>)"
    R"(<rtept lat="-33.833333" lon="151.3"/><rtept lat="-36.5" lon="150.416667"/>)"
    R"(<rtept lat="-40.25" lon="148.75"/><rtept lat="-42.883333" lon="147.333333"/>)"
    R"(</rte></gpx>)";

// At a terminal a route-file run says what it opened, in the banner's last
// blank row, so that "leg:" stays where it is.
struct StartLineCase {
  const char* name;
  std::vector<const char*> arguments;
  std::string line;
  bool lastTripKept = true;
};

class StartLines : public StartTest, public ::testing::WithParamInterface<StartLineCase> {};

TEST_P(StartLines, StandAboveTheLegPrompt) {
  files.files["SydHob.gpx"] = kSydneyToHobart;
  if (GetParam().lastTripKept) {
    files.files["/state/routeplotter/last.gpx"] = kSydneyToHobart;
  }
  files.files["marks.gpx"] =
      R"(<gpx version="1.1" creator="t" xmlns="http://www.topografix.com/GPX/1/1">)"
      R"(<wpt lat="1" lon="2"/><wpt lat="1.5" lon="2"/><wpt lat="2" lon="2"/></gpx>)";
  // Only output goes to the console; the answers still come from the piped input set in SetUp.
  handles.outputIsConsole_ = true;
  EXPECT_EQ(start(GetParam().arguments), 0);
  EXPECT_EQ(screen.trimmedRow(8),
            "       50 legs maximum  -  ? at leg: lists insert, delete, reverse, undo");
  EXPECT_EQ(screen.trimmedRow(9), GetParam().line);
  EXPECT_EQ(screen.trimmedRow(10), "leg:q");
  EXPECT_EQ(handles.output, "");
}

INSTANTIATE_TEST_SUITE_P(
    Files, StartLines,
    ::testing::Values(
        StartLineCase{"ARoute", {"SydHob.gpx"}, "SydHob.gpx: route \"Sydney to Hobart\", 4 points"},
        StartLineCase{
            "AMisspelledName", {"SydHbo.gpx"}, "SydHbo.gpx: new file, made at the first change"},
        StartLineCase{"Waypoints",
                      {"marks.gpx"},
                      "marks.gpx: 3 waypoints, kept as route \"Waypoints\" from the first change"},
        StartLineCase{"TheLastTrip", {"--last"}, "Last trip: route \"Sydney to Hobart\", 4 points"},
        StartLineCase{"NoLastTripYet",
                      {"--last"},
                      "Last trip: none kept yet, kept from the first change",
                      false}),
    rp::testing::caseName);

TEST_F(StartTest, OnPipesARouteFileRunWritesNoStartLine) {
  files.files["SydHob.gpx"] = kSydneyToHobart;
  EXPECT_EQ(start({"SydHob.gpx"}), 0);
  EXPECT_EQ(handles.output.find("SydHob.gpx"), std::string::npos) << handles.output;
  // 13 is the length of "reverse, undo", so one blank row and the leg prompt must follow the
  // banner's last text directly, with no start line between.
  EXPECT_EQ(handles.output.find("\r\n\r\nleg:"), handles.output.find("reverse, undo") + 13)
      << handles.output;
}

// Delete all empties the file on disk: on a route file it asks first, and
// only y deletes; on the last trip the question is not asked.
TEST_F(StartTest, DeleteAllOnARouteFileAsksFirst) {
  files.files["SydHob.gpx"] = kSydneyToHobart;
  // d asks for the deletion, n declines it, and the last q answers Another run, which is shown
  // again.
  handles.input = "q\nn\nn\nd\nn\nq\n";
  EXPECT_EQ(start({"SydHob.gpx"}), 0);
  EXPECT_NE(handles.output.find("(e/d/q)? d\r\nDelete all 4 points of SydHob.gpx (y/n)? n\r\n"
                                "Nothing deleted\r\nAnother run"),
            std::string::npos)
      << handles.output;
  // No entry under the name means that the file was not written at all.
  EXPECT_TRUE(files.saved["SydHob.gpx"].empty());

  // After y the program goes back to the leg prompt, so a full set of four answers follows.
  handles.input = "q\nn\nn\nd\ny\nq\nn\nn\nq\n";
  // The same double serves a second run, so its read position and collected output have to be
  // reset first.
  handles.inputPosition = 0;
  handles.output.clear();
  EXPECT_EQ(start({"SydHob.gpx"}), 0);
  ASSERT_EQ(files.saved["SydHob.gpx"].size(), 1U);
  EXPECT_EQ(files.saved["SydHob.gpx"][0].find("<rtept"), std::string::npos);
}

TEST_F(StartTest, DeleteAllOnTheLastTripAsksNothing) {
  files.files["/state/routeplotter/last.gpx"] = kSydneyToHobart;
  // No answer is supplied for a question after d: the next q is meant for the leg prompt. If the
  // question were asked, it would swallow that q.
  handles.input = "q\nn\nn\nd\nq\nn\nn\nq\n";
  EXPECT_EQ(start({"--last"}), 0);
  EXPECT_EQ(handles.output.find("Delete all 4"), std::string::npos) << handles.output;
  EXPECT_EQ(files.saved["/state/routeplotter/last.gpx"].size(), 1U);
}

// In the world run and route-file runs a failed printout is one line, and
// the run goes on to its end with status 0; the default run keeps its
// failure.
TEST_F(StartTest, AFailedPrintoutDoesNotEndAWorldOrRouteFileRun) {
  files.files["SydHob.gpx"] = kSydneyToHobart;
  devices.unavailable = {"LPT1"};
  for (const std::vector<const char*>& arguments :
       {std::vector<const char*>{"--world"}, std::vector<const char*>{"SydHob.gpx"}}) {
    // No title follows y, because a printer that cannot be opened skips that question; q answers
    // Another run.
    handles.input = "q\nn\ny\nq\n";
    handles.inputPosition = 0;
    handles.output.clear();
    EXPECT_EQ(start(arguments), 0) << arguments[0];
    EXPECT_NE(handles.output.find("Printout (y/n)? y\r\nPrinter LPT1 not available: it cannot be "
                                  "opened\r\nAnother run"),
              std::string::npos)
        << handles.output;
  }
  // The same answers in the default run: here the missing printer ends it with -1.
  handles.input = "q\nn\ny\nq\n";
  handles.inputPosition = 0;
  EXPECT_EQ(start({}), -1);
}

}  // namespace
}  // namespace rp
