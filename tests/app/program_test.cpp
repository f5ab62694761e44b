/*
 * Runs the whole program in-process against test doubles and checks what reaches standard output,
 * the screen and the printer, along with the exit status. A test first sets up the doubles, with
 * piped text or typed keys as input, then calls run() and inspects them afterwards. Piped runs are
 * compared as bytes with CR LF line ends, screen runs as rows. Failing inputs are kept in tables
 * and played through the same fixture; they end with status -1 and a report as the last line of
 * output.
 */
#include "app/program.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/fakes/case_name.h"
#include "tests/fakes/fakes.h"

namespace rp {
namespace {

using testing::ProcessExited;

// The whole program in-process on the test doubles.
class ProgramTest : public ::testing::Test {
 protected:
  // Selects stream mode, so call it before run(): input comes from the given text and output
  // collects in handles.output. The keyboard is made unavailable too, so when the text runs out
  // the program meets end of input. A script must therefore answer each prompt or expect that
  // failure.
  void bothRedirected(std::string input) {
    handles.inputIsKeyboard_ = false;
    handles.outputIsConsole_ = false;
    keyboard.available_ = false;
    handles.input = std::move(input);
  }

  // The program is expected to end through the process double, which throws ProcessExited, so the
  // exit status arrives as an exception and is turned back into a value here. Other exceptions
  // pass through; the NO87 test relies on that to see KeyboardExhausted. A plain return fails the
  // test, and 1000 matches neither the 0 nor the -1 that tests expect.
  int run(const Settings& settings = {}) {
    try {
      runProgram(PlatformRoles{screen, tone, keyboard, handles, devices, process}, settings);
    } catch (const ProcessExited& exited) {
      return exited.status;
    }
    ADD_FAILURE() << "runProgram returned";
    return 1000;
  }

  testing::FakeScreen screen;
  testing::FakeTone tone;
  testing::ScriptedKeyboard keyboard;
  testing::MemoryStdHandles handles;
  testing::RecordingDevices devices;
  testing::FakeProcess process;
};

// Nine lines, the last of them empty, so the first leg prompt stands on row 10; the screen tests
// count on that.
const std::string kBannerBytes =
    "                           ROUTEPLOTTER\r\n"
    "\r\n"
    "                 Input leg# (0 for origin) or <q> to quit\r\n"
    "              Input latitude longitude in form ddmmmm ddmmmm\r\n"
    "             Use exactly 6 digits for each and 1 space between\r\n"
    "            (Ignore minutes decimal point and use 0's as reqd)\r\n"
    "             Data may be edited by reentering leg# at any time\r\n"
    "                         50 legs maximum\r\n"
    "\r\n";
const std::string kAnotherRun = "Another run: Edit data, Delete all prior data, or Quit (e/d/q)? ";
// 0xF8 is the degree sign in code page 437. The text is 59 bytes long, the length the screen test
// cuts from row 13.
const std::string kEmptyLegZero =
    " 0:   0\xF8  0.00'     0\xF8  0.00'      0.00      0.00      0.0\xF8";

TEST_F(ProgramTest, AQuitSessionInStreamModeWritesExactlyTheseBytes) {
  // The four lines answer the leg prompt, Edit data, Printout and Another run, in that order. The
  // echo ends each answer with CR LF although the input has a bare LF.
  bothRedirected("q\nn\nn\nq\n");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(handles.output, kBannerBytes + "leg:q\r\n" + "\r\n\r\n" + kEmptyLegZero + "\r\n\r\n" +
                                "Edit data (y/n)? n\r\n" + "Printout (y/n)? n\r\n" + kAnotherRun +
                                "q\r\n");
  // One system write per byte.
  EXPECT_EQ(handles.writes, static_cast<int>(handles.output.size()));
}

TEST_F(ProgramTest, TheFiveLegTripInStreamMode) {
  // The script mixes CR LF, LF and a lone CR as line ends; all three must end a line, or a leg
  // number and a position would run together.
  bothRedirected(
      "0\r\n413000 710000\r\n1\n420000 702500\n2\r412030 695015\r3\n405000 703000\n4\n"
      "411500 712000\nq\nn\nn\nq\n");
  EXPECT_EQ(run(), 0);
  // A position such as 412030 is 41 degrees and 20.30 minutes. Miles and bearing on a row belong
  // to the stretch from the leg before, so leg 0 shows zeros. Cumulative miles are summed before
  // rounding: 39.77 and 47.47 make 87.24 on paper, but the row for leg 2 shows 87.25.
  const std::string table =
      "\r\n\r\n"
      " 0:  41\xF8 30.00'    71\xF8  0.00'      0.00      0.00      0.0\xF8\r\n"
      " 1:  42\xF8  0.00'    70\xF8 25.00'     39.77     39.77     41.0\xF8\r\n"
      " 2:  41\xF8 20.30'    69\xF8 50.15'     47.47     87.25    146.7\xF8\r\n"
      " 3:  40\xF8 50.00'    70\xF8 30.00'     42.66    129.91    224.7\xF8\r\n"
      " 4:  41\xF8 15.00'    71\xF8 20.00'     45.25    175.16    303.5\xF8\r\n"
      "\r\n";
  EXPECT_NE(handles.output.find("leg:q\r\n" + table + "Edit data (y/n)? "), std::string::npos)
      << handles.output;
}

TEST_F(ProgramTest, InputEndingBeforeQuitIsReportedWithoutAClosingPrompt) {
  bothRedirected("q\nn\n");
  EXPECT_EQ(run(), -1);
  // The input ends while the Printout prompt is still unanswered. Only the shape of the address is
  // checked here; the FailureReports cases fix its digits.
  const std::regex report(
      "Printout \\(y/n\\)\\? \r\nInput past end of file in module WPT      at address "
      "[0-9A-F]{4}:[0-9A-F]{4}\r\n$");
  EXPECT_TRUE(std::regex_search(handles.output, report)) << handles.output;
  EXPECT_TRUE(process.sleeps.empty());
}

struct FailureCase {
  const char* name;
  std::string input;
  // Goes into a regular expression as it stands, so a message with characters such as ( or ? would
  // need escaping.
  std::string message;
  bool printerMissing = false;
};

class InputFailures : public ProgramTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(InputFailures, EndThroughTheOneFailurePath) {
  bothRedirected(GetParam().input);
  if (GetParam().printerMissing) {
    devices.unavailable = {"LPT1"};
  }
  EXPECT_EQ(run(), -1);
  const std::regex report("\r\n" + GetParam().message +
                          " in module WPT      at address [0-9A-F]{4}:[0-9A-F]{4}\r\n$");
  EXPECT_TRUE(std::regex_search(handles.output, report)) << handles.output;
  EXPECT_EQ(screen.restores, 1);
}

// The first two scripts stop right after the bad position, so the failure must come before another
// line is read; otherwise the report would be Input past end of file. 009e99 fills the six
// characters of ddmmmm as degrees 00 and minutes 9e99, which reads as a number but is too large.
// PrinterMissing gives no title after y, so the printer has to be tried before the title is asked
// for.
INSTANTIATE_TEST_SUITE_P(
    Inputs, InputFailures,
    ::testing::Values(FailureCase{"HugeMinutes", "1\n009e99 000000\n", "Overflow"},
                      FailureCase{"TypeMark", "1\n005.5% 000000\n", "Type mismatch"},
                      FailureCase{"HugeLatitude", "0\n413000 710000\n1\n002E15 000000\nq\n",
                                  "Illegal function call"},
                      FailureCase{"RunningTotalOverflows",
                                  "0\n413000 710000\n1\n413000 003E40\n2\n413000 710000\nq\n",
                                  "Overflow"},
                      FailureCase{"PrinterMissing", "q\nn\ny\n", "Device unavailable", true}),
    rp::testing::caseName);

// The report's address is the site's own: these lines were the program's
// before its sites were fixed, and stay so through every edit of the source.
struct ReportCase {
  const char* name;
  std::string input;
  std::string report;
  bool printerMissing = false;
};

class FailureReports : public ProgramTest, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(FailureReports, NameTheSitesFixedLocation) {
  bothRedirected(GetParam().input);
  if (GetParam().printerMissing) {
    devices.unavailable = {"LPT1"};
  }
  EXPECT_EQ(run(), -1);
  const std::string line = "\r\n" + GetParam().report + "\r\n";
  // Guards the subtraction below: with less output than the expected line, the unsigned difference
  // would wrap and substr would throw.
  ASSERT_GE(handles.output.size(), line.size());
  EXPECT_EQ(handles.output.substr(handles.output.size() - line.size()), line) << handles.output;
}

// An address belongs to one failure site, so the two Overflow cases differ in it: EB91:0052 for
// minutes that are too large, D315:0058 for the running total. Moving code about must not change
// these values.
INSTANTIATE_TEST_SUITE_P(
    Inputs, FailureReports,
    ::testing::Values(ReportCase{"TypeMarkInLongitude", "0\n000000 005.5%\n",
                                 "Type mismatch in module WPT      at address 6E9D:00D8"},
                      ReportCase{"HugeMinutes", "1\n009e99 000000\n",
                                 "Overflow in module WPT      at address EB91:0052"},
                      ReportCase{"HugeLatitude", "0\n413000 710000\n1\n002E15 000000\nq\n",
                                 "Illegal function call in module WPT      at address D315:002C"},
                      ReportCase{"RunningTotalOverflows",
                                 "0\n413000 710000\n1\n413000 003E40\n2\n413000 710000\nq\n",
                                 "Overflow in module WPT      at address D315:0058"},
                      ReportCase{"InputEndsAtALeg", "q\nn\n",
                                 "Input past end of file in module WPT      at address BC84:008F"},
                      ReportCase{"PrinterMissing", "q\nn\ny\n",
                                 "Device unavailable in module WPT      at address F8E2:0090",
                                 true}),
    rp::testing::caseName);

TEST_F(ProgramTest, APrintoutReachesThePrinter) {
  bothRedirected("0\n413000 710000\nq\nn\ny\nspring cruise\nq\n");
  EXPECT_EQ(run(), 0);
  // The title reaches the printer in capitals while the echo keeps it as typed, and the degree
  // sign is printed as ~ where stream output has 0xF8.
  EXPECT_EQ(devices.device("LPT1").bytes,
            "SPRING CRUISE\r\n\r\n\r\n"
            "Leg   Latitude     Longitude     N Miles   Cum NM    Bearing\r\n\r\n"
            " 0:  41~ 30.00'    71~  0.00'      0.00      0.00      0.0~\r\n");
  EXPECT_NE(handles.output.find("Trip Title : spring cruise\r\n" + kAnotherRun), std::string::npos);
}

struct PrinterFailureCase {
  const char* name;
  DeviceWrite failure;
  std::string message;
};

class PrinterFailures : public ProgramTest,
                        public ::testing::WithParamInterface<PrinterFailureCase> {};

TEST_P(PrinterFailures, InTheMiddleOfATableLineDeliverWhatCameBefore) {
  bothRedirected("0\n413000 710000\nq\nn\ny\ntrip\nq\n");
  testing::RecordingDevice& printer = devices.device("LPT1");
  // The title, two empty lines, the header and an empty line are 75 bytes;
  // the failure comes 20 bytes into the table line.
  printer.failAt = 95;
  printer.failure = GetParam().failure;
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(printer.bytes,
            "TRIP\r\n\r\n\r\n"
            "Leg   Latitude     Longitude     N Miles   Cum NM    Bearing\r\n\r\n"
            " 0:  41~ 30.00'    71");
  // One write per byte: 95 bytes got through and the 96th write failed. A higher count would mean
  // that the program tried again or went on with the line.
  EXPECT_EQ(printer.writes, 96);
  EXPECT_FALSE(printer.open);
  // The failure path must close the printer too, and only once.
  EXPECT_EQ(printer.closes, 1);
  const std::regex report("Trip Title : trip\r\n\r\n" + GetParam().message +
                          " in module WPT      at address [0-9A-F]{4}:[0-9A-F]{4}\r\n$");
  EXPECT_TRUE(std::regex_search(handles.output, report)) << handles.output;
}

// Lack of paper and a write fault have messages of their own; the other failure and a byte that
// was not taken both become Device I/O error.
INSTANTIATE_TEST_SUITE_P(
    Classes, PrinterFailures,
    ::testing::Values(PrinterFailureCase{"OutOfPaper", DeviceWrite::kOutOfPaper, "Out of paper"},
                      PrinterFailureCase{"WriteFault", DeviceWrite::kWriteFault, "Device timeout"},
                      PrinterFailureCase{"Other", DeviceWrite::kOtherFailure, "Device I/O error"},
                      PrinterFailureCase{"NotTaken", DeviceWrite::kNotTaken, "Device I/O error"}),
    rp::testing::caseName);

// Nothing is redirected here: keys come from the keyboard double, with CR ending an answer, and
// text is read back by row, counted from 1. Two empty rows follow the leg prompt on row 10, so the
// table begins on row 13.
TEST_F(ProgramTest, OnTheScreenTheBannerAndPromptsStandOnTheirRows) {
  keyboard.type("q\r");
  keyboard.type("n\r");
  keyboard.type("n\r");
  keyboard.type("q\r");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(screen.trimmedRow(1), "                           ROUTEPLOTTER");
  EXPECT_EQ(screen.trimmedRow(8), "                         50 legs maximum");
  EXPECT_EQ(screen.trimmedRow(10), "leg:q");
  EXPECT_EQ(screen.trimmedRow(11), "");
  EXPECT_EQ(screen.trimmedRow(12), "");
  EXPECT_EQ(screen.row(13).substr(0, 59), kEmptyLegZero);
  EXPECT_EQ(screen.trimmedRow(14), "");
  EXPECT_EQ(screen.trimmedRow(15), "Edit data (y/n)? n");
  EXPECT_EQ(screen.trimmedRow(16), "Printout (y/n)? n");
  EXPECT_EQ(screen.trimmedRow(17), kAnotherRun + "q");
  EXPECT_EQ(handles.output, "");
  EXPECT_EQ(screen.restores, 1);
  // The screen is cleared before anything is written, so where the cursor
  // stood at start is never asked (asking a terminal costs a round trip).
  EXPECT_EQ(screen.startCursorCalls, 0);
}

// Only the leg prompt gets an answer, so the script runs out and KeyboardExhausted leaves run().
// By then the cursor position must have been asked for once, unlike in a run without NO87, and the
// banner must still begin on row 1.
TEST_F(ProgramTest, No87IsWrittenWhereTheCursorStoodBeforeTheScreenIsCleared) {
  process.env["NO87"] = "x";
  screen.startCursor_ = ScreenPosition{7, 3};
  keyboard.type("q\r");
  EXPECT_THROW(run(), testing::KeyboardExhausted);
  EXPECT_EQ(screen.startCursorCalls, 1);
  EXPECT_EQ(screen.trimmedRow(1), "                           ROUTEPLOTTER");
}

// Key 3 is Ctrl-C. The two digits stay on the row with the break mark directly after them, and x
// answers the closing prompt. A break ends with status 0, not -1.
TEST_F(ProgramTest, CtrlCAtTheLegPromptBreaksAfterTheTypedText) {
  keyboard.type("12");
  keyboard.press(3);
  keyboard.press('x');
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(screen.trimmedRow(10), "leg:12*Break*");
  EXPECT_EQ(screen.trimmedRow(11), "Hit any key to return to system");
}

// Output is not redirected, yet there is no screen to use. The pattern is anchored at both ends,
// so the report must be all that is written, with no byte of the banner before it.
TEST_F(ProgramTest, NoScreenOfItsOwnFailsAtTheFirstConsoleOperation) {
  screen.available_ = false;
  handles.inputIsKeyboard_ = false;
  keyboard.available_ = false;
  EXPECT_EQ(run(), -1);
  const std::regex report(
      "^\r\nDevice unavailable in module WPT      at address [0-9A-F]{4}:[0-9A-F]{4}\r\n$");
  EXPECT_TRUE(std::regex_search(handles.output, report)) << handles.output;
}

Settings worldRun() {
  Settings settings;
  settings.world = true;
  return settings;
}

TEST_F(ProgramTest, AWorldSessionInStreamModeWritesExactlyTheseBytes) {
  // Ouistreham from Le Havre across Greenwich, with a slip on the way.
  bothRedirected(
      "0\r\n49 29.00N 0 06.00E\r\n1\n49 17.00N 0 15.00\n49 17.00N 0 15.00W\nq\nn\nn\nq\n");
  EXPECT_EQ(run(worldRun()), 0);
  const std::string banner =
      "                           ROUTEPLOTTER\r\n"
      "\r\n"
      "                 Input leg# (0 for origin) or <q> to quit\r\n"
      "             Input latitude longitude with N or S and E or W:\r\n"
      "           41 30.00N 071 00.00W   33 51.5S 151 12.7E   41.5N 71W\r\n"
      "            (blanks, degree and minute marks as you write them)\r\n"
      "             Data may be edited by reentering leg# at any time\r\n"
      "       50 legs maximum  -  ? at leg: lists insert, delete, reverse, undo\r\n"
      "\r\n";
  // The literals are split after 0xF8 because a hex escape takes in all the hex digits that follow
  // it. From 0 06.00E to 0 15.00W is 21 minutes of longitude, about 13.7 miles at this latitude;
  // with 12 miles of southing that gives 18.19. Losing the sign at Greenwich would leave 9 minutes
  // and a shorter leg.
  EXPECT_EQ(handles.output, banner +
                                "leg:0\r\n"
                                "latitude longitude : 49 29.00N 0 06.00E\r\n"
                                "  = 49\xF8"
                                "29.00'N  000\xF8"
                                "06.00'E\r\n"
                                "leg:1\r\n"
                                "latitude longitude : 49 17.00N 0 15.00\r\n"
                                "Input not valid - try again\r\n"
                                "latitude longitude : 49 17.00N 0 15.00W\r\n"
                                "  = 49\xF8"
                                "17.00'N  000\xF8"
                                "15.00'W\r\n"
                                "leg:q\r\n"
                                "\r\n\r\n"
                                "Leg Latitude    Longitude     N Miles    Cum NM Bearing\r\n\r\n"
                                " 0: 49\xF8"
                                "29.00'N  000\xF8"
                                "06.00'E      0.00      0.00    0.0\xF8\r\n"
                                " 1: 49\xF8"
                                "17.00'N  000\xF8"
                                "15.00'W     18.19     18.19  228.7\xF8\r\n"
                                "\r\n"
                                "Edit data (y/n)? n\r\n" +
                                "Printout (y/n)? n\r\n" + kAnotherRun + "q\r\n");
  // The one refused line, which lacks E or W, sounds the one tone.
  EXPECT_EQ(tone.tones.size(), 1U);
}

TEST_F(ProgramTest, AWorldRunThatEndsAtThePositionPromptReportsThePastEnd) {
  // Refused lines never lead back to "leg:": the input runs out at the prompt.
  bothRedirected("0\n91N 71W\n");
  EXPECT_EQ(run(worldRun()), -1);
  // 91N lies past the pole, so the line is refused. The second prompt stands empty in the pattern
  // because the input ended there.
  const std::regex report(
      "latitude longitude : 91N 71W\r\nInput not valid - try again\r\nlatitude longitude : "
      "\r\nInput past end of file in module WPT      at address [0-9A-F]{4}:[0-9A-F]{4}\r\n$");
  EXPECT_TRUE(std::regex_search(handles.output, report)) << handles.output;
}

}  // namespace
}  // namespace rp
