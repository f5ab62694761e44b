/*
 * Drives Console through a ConsoleRig and checks what reaches its recording screen, standard
 * output handles and tone. On a screen, text passes through the model, which tracks the cursor,
 * wraps and scrolls; in stream mode, or once the screen has failed, it leaves as bytes instead.
 * Rows and columns count from 1, while column() counts from 0. The last screen row lies outside
 * the scrolling window and holds the key labels. Many tests clear first, to start from a blank
 * screen with the cursor at home.
 */
#include "services/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fakes/case_name.h"
#include "tests/fakes/console_fixture.h"

namespace rp {
namespace {

using testing::ConsoleRig;
using testing::raised;
using testing::repeated;
using testing::RigOptions;
using testing::ScreenCounts;

// ---- The fit rule as the screen shows it.

struct FitOnScreen {
  const char* name;
  int before;                     // characters already on the row
  int length;                     // of the printed text
  std::vector<std::string> rows;  // rows 1.. without trailing blanks
  // Expected of the model and of the screen alike.
  ScreenPosition cursor;
};

class ConsoleFit : public ::testing::TestWithParam<FitOnScreen> {};

// Text already on the row is 'a' and the printed text 'b', so the rows show whether the break came
// before the text or inside it.
TEST_P(ConsoleFit, PrintLineLeavesRowsAndCursor) {
  const FitOnScreen& c = GetParam();
  ConsoleRig rig;
  rig.console.clearScreen();
  rig.console.putText(repeated(static_cast<std::size_t>(c.before), 'a'));
  rig.console.printLine(repeated(static_cast<std::size_t>(c.length), 'b'));
  // A trailing empty string in rows is compared too, which proves that nothing spilled into the
  // next row.
  for (std::size_t i = 0; i < c.rows.size(); ++i) {
    EXPECT_EQ(rig.screen.trimmedRow(static_cast<int>(i) + 1), c.rows[i]) << "row " << i + 1;
  }
  EXPECT_EQ(rig.model.cursor(), c.cursor);
  EXPECT_EQ(rig.screen.cursor, c.cursor);
  EXPECT_EQ(rig.console.column(), 0);
}

// A text breaks first when it would pass column 80 and the row already holds something: 59 + 30 =
// 89 breaks, 59 + 21 = 80 still fits. At the start of a line a break would gain nothing, so 81
// characters wrap as 80 and 1. A row filled exactly to 80 takes just one line end, so the cursor
// lands on row 2 and not on row 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleFit,
    ::testing::Values(
        FitOnScreen{"EmptyOnFreshLine", 0, 0, {"", ""}, {2, 1}},
        FitOnScreen{"EightyFillsTheRowWithNoEmptyRowAfter", 0, 80, {repeated(80, 'b'), ""}, {2, 1}},
        FitOnScreen{"EightyOneWrapsOneCharacter", 0, 81, {repeated(80, 'b'), "b", ""}, {3, 1}},
        FitOnScreen{"ThirtyAfterFiftyNineBreaksFirst",
                    59,
                    30,
                    {repeated(59, 'a'), repeated(30, 'b'), ""},
                    {3, 1}},
        FitOnScreen{"TwentyOneAfterFiftyNineFillsToColumnEighty",
                    59,
                    21,
                    {repeated(59, 'a') + repeated(21, 'b'), ""},
                    {2, 1}},
        FitOnScreen{"LongTextAtLineStartWraps",
                    0,
                    170,
                    {repeated(80, 'b'), repeated(80, 'b'), repeated(10, 'b'), ""},
                    {4, 1}}),
    rp::testing::caseName);

// ---- Scrolling.

TEST(ConsoleScroll, LineEndsAtTheWindowBottomScrollRowsOneTo24Only) {
  ConsoleRig rig;
  rig.screen.fill('#');
  rig.screen.startCursor_ = {1, 1};
  for (int line = 1; line <= 30; ++line) {
    rig.console.printLine("line " + std::to_string(line));
  }
  // Lines 1..24 and their line ends fill the window; every later line end scrolls.
  EXPECT_EQ(rig.screen.scrolls, 7);
  EXPECT_EQ(rig.screen.trimmedRow(1).substr(0, 6), "line 8");
  EXPECT_EQ(rig.screen.trimmedRow(23).substr(0, 7), "line 30");
  // The row scrolled in is blank and does not carry the '#' filling.
  EXPECT_EQ(rig.screen.trimmedRow(24), "");
  EXPECT_EQ(rig.screen.row(25), repeated(80, '#'));
  EXPECT_EQ(rig.model.cursor(), (ScreenPosition{24, 1}));
}

// The 80 characters that fill row 24 do not scroll by themselves; the 81st forces the wrap, which
// moves them to row 23 and leaves 5 on row 24.
TEST(ConsoleScroll, WrapOnTheBottomRowScrollsToo) {
  ConsoleRig rig;
  rig.console.clearScreen();
  rig.model.moveCursor({24, 1});
  rig.console.putText(repeated(85, 'x'));
  EXPECT_EQ(rig.screen.scrolls, 1);
  EXPECT_EQ(rig.screen.trimmedRow(23), repeated(80, 'x'));
  EXPECT_EQ(rig.screen.trimmedRow(24), repeated(5, 'x'));
  EXPECT_EQ(rig.screen.trimmedRow(25), "");
}

// The screen is not cleared here, so that the '#' cells right of the text show that a line end
// moves the cursor without blanking.
TEST(ConsoleScroll, LineEndKeepsTheRestOfTheRow) {
  ConsoleRig rig;
  rig.screen.fill('#');
  rig.console.putText("ab");
  rig.console.lineEnd();
  EXPECT_EQ(rig.screen.row(1), "ab" + repeated(78, '#'));
}

// ---- Control bytes on the screen.

struct ControlCase {
  const char* name;
  std::string text;
  std::vector<std::string> rows;  // rows 1.. without trailing blanks
  ScreenPosition cursor;          // the console's cursor (column 81: pending wrap)
  int tones;
};

class ConsoleControl : public ::testing::TestWithParam<ControlCase> {};

TEST_P(ConsoleControl, ByteHasItsEffect) {
  const ControlCase& c = GetParam();
  ConsoleRig rig;
  rig.console.clearScreen();
  rig.console.putText(c.text);
  for (std::size_t i = 0; i < c.rows.size(); ++i) {
    EXPECT_EQ(rig.screen.trimmedRow(static_cast<int>(i) + 1), c.rows[i]) << "row " << i + 1;
  }
  EXPECT_EQ(rig.model.cursor(), c.cursor);
  // A full row leaves the model's cursor at column 81 until the next character wraps. The screen
  // has no such column, so its cursor stays at 80.
  EXPECT_EQ(rig.screen.cursor, (ScreenPosition{c.cursor.row, std::min(c.cursor.column, 80)}));
  EXPECT_EQ(rig.tones(), c.tones);
  EXPECT_EQ(rig.screen.scrolls, 0);
}

// Dots and not blanks, since trimmedRow drops trailing blanks and the filling has to stay visible
// next to what a tab writes.
const std::string k79 = repeated(79, '.');
const std::string k80 = repeated(80, '.');

// Tab stops are at columns 9, 17 and so on. From column 4 a tab writes 5 blanks and X lands in
// column 9; on a stop it writes a full 8. In column 80 it writes one blank and leaves the wrap
// pending, while a wrap already pending is carried out first. Vertical tab homes without clearing,
// so X replaces only the 'a' of "ab"; form feed clears as well. Moving left or up does not erase,
// so "ab", left, X gives "aX".
INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleControl,
    ::testing::Values(
        ControlCase{"BelSoundsAndStays", "ab\a", {"ab"}, {1, 3}, 1},
        ControlCase{"TabFromColumnOne", "\tX", {"        X"}, {1, 10}, 0},
        ControlCase{"TabFromColumnFour", "abc\tX", {"abc     X"}, {1, 10}, 0},
        ControlCase{"TabOnAStopWritesEight", "abcdefgh\tX", {"abcdefgh        X"}, {1, 18}, 0},
        ControlCase{"TabInTheLastColumn", k79 + "\t", {k79, ""}, {1, 81}, 0},
        ControlCase{"TabAfterAPendingWrap", k80 + "\tX", {k80, "        X"}, {2, 10}, 0},
        ControlCase{"LineFeedEndsTheLine", "ab\ncd", {"ab", "cd"}, {2, 3}, 0},
        ControlCase{"CarriageReturnEndsTheLine", "ab\rcd", {"ab", "cd"}, {2, 3}, 0},
        ControlCase{"VerticalTabGoesHome", "ab\rcd\vX", {"Xb", "cd"}, {1, 2}, 0},
        ControlCase{"FormFeedClears", "ab\rcd\fX", {"X", ""}, {1, 2}, 0},
        ControlCase{"RightMoves", "ab\x1cX", {"ab X"}, {1, 5}, 0},
        ControlCase{"RightFromTheLastColumnGoesDown", k79 + "\x1cX", {k79, "X"}, {2, 2}, 0},
        ControlCase{"RightFromAPendingWrapGoesDown", k80 + "\x1cX", {k80, "X"}, {2, 2}, 0},
        ControlCase{"LeftMoves", "ab\x1dX", {"aX"}, {1, 3}, 0},
        ControlCase{"LeftStaysAtTheTop", "\x1dX", {"X"}, {1, 2}, 0},
        ControlCase{"UpMoves", "ab\rcd\x1eX", {"abX", "cd"}, {1, 4}, 0},
        ControlCase{"UpStaysAtTheTop", "ab\x1eX", {"abX"}, {1, 4}, 0},
        ControlCase{"DownMoves", "ab\x1fX", {"ab", "  X"}, {2, 4}, 0}),
    rp::testing::caseName);

// A tab on narrow screens: below 8 columns no tab stop can be reached, so the
// tab ends at the start of the next row; from 8 columns on it reaches a stop.
struct NarrowTabCase {
  const char* name;
  // Columns of the screen; the tab stop at column 9 exists from width 9 on.
  int width;
  std::string text;
  std::vector<std::string> rows;  // rows 1.. without trailing blanks
  ScreenPosition cursor;          // column width + 1: pending wrap
};

class ConsoleNarrowTab : public ::testing::TestWithParam<NarrowTabCase> {};

TEST_P(ConsoleNarrowTab, TabEndsOnEveryWidth) {
  const NarrowTabCase& c = GetParam();
  ConsoleRig rig(RigOptions{c.width, 25});
  rig.console.clearScreen();
  rig.console.putText(c.text);
  for (std::size_t i = 0; i < c.rows.size(); ++i) {
    EXPECT_EQ(rig.screen.trimmedRow(static_cast<int>(i) + 1), c.rows[i]) << "row " << i + 1;
  }
  EXPECT_EQ(rig.model.cursor(), c.cursor);
  EXPECT_EQ(rig.screen.scrolls, 0);
}

// At width 7 a tab from column 1 runs out the row and X starts row 2. After a pending wrap the tab
// first moves to row 2 and then uses that row up, so X starts row 3. Width 8 fills columns 3 to 8
// and lets X cause the wrap. Width 9 is the first where X can stand on the stop, in the row's last
// column, which leaves the cursor at 10.
INSTANTIATE_TEST_SUITE_P(
    Widths, ConsoleNarrowTab,
    ::testing::Values(
        NarrowTabCase{"Width1", 1, "\tX", {"", "X", ""}, {2, 2}},
        NarrowTabCase{"Width1AfterAPendingWrap", 1, "a\tX", {"a", "", "X"}, {3, 2}},
        NarrowTabCase{"Width7FromColumnOne", 7, "\tX", {"", "X", ""}, {2, 2}},
        NarrowTabCase{"Width7MidRow", 7, "ab\tX", {"ab", "X", ""}, {2, 2}},
        NarrowTabCase{"Width7AfterAPendingWrap", 7, "abcdefg\tX", {"abcdefg", "", "X"}, {3, 2}},
        NarrowTabCase{"Width7TwoTabs", 7, "\t\tX", {"", "", "X"}, {3, 2}},
        NarrowTabCase{"Width8FillsTheRow", 8, "ab\tX", {"ab", "X"}, {2, 2}},
        NarrowTabCase{"Width9ReachesColumnNine", 9, "\tX", {"        X", ""}, {1, 10}},
        NarrowTabCase{
            "Width9AfterAPendingWrap", 9, "abcdefghi\tX", {"abcdefghi", "        X"}, {2, 10}}),
    [](const ::testing::TestParamInfo<NarrowTabCase>& p) { return std::string(p.param.name); });

// The carriage return goes to row 2, column 1; one step left from there is row 1, column 80.
TEST(ConsoleControl, LeftFromColumnOneLandsInTheLastColumnOfTheRowAbove) {
  ConsoleRig rig;
  rig.console.clearScreen();
  rig.console.putText("a\r\x1dX");
  EXPECT_EQ(rig.screen.cell(1, 80), 'X');
  EXPECT_EQ(rig.screen.trimmedRow(2), "");
}

// Two moves down from the window's last row change nothing, so X still lands in row 24 at the same
// column and the key-label row is not entered.
TEST(ConsoleControl, DownStaysOnTheBottomRowWithoutScrolling) {
  ConsoleRig rig;
  rig.console.clearScreen();
  rig.model.moveCursor({24, 5});
  rig.console.putText("\x1f\x1fX");
  EXPECT_EQ(rig.screen.scrolls, 0);
  EXPECT_EQ(rig.screen.cell(24, 5), 'X');
  EXPECT_EQ(rig.screen.trimmedRow(25), "");
}

// Elsewhere a step right from column 80 goes to the next row. Here that would need a scroll, so
// the cursor stays at 80 and does not become a pending wrap at 81.
TEST(ConsoleControl, RightStaysInTheBottomRightCorner) {
  ConsoleRig rig;
  rig.console.clearScreen();
  rig.model.moveCursor({24, 80});
  rig.console.putText("\x1c");
  EXPECT_EQ(rig.model.cursor(), (ScreenPosition{24, 80}));
  EXPECT_EQ(rig.screen.scrolls, 0);
}

// Bytes 0 to 6, 8 and 14 to 27 are stored in the cell as they are, so backspace and escape neither
// move the cursor nor start a sequence.
TEST(ConsoleControl, EveryOtherControlByteIsAGlyph) {
  for (int b = 0; b < 32; ++b) {
    const bool hasEffect = b == 7 || b == 9 || b == 10 || b == 11 || b == 12 || b == 13 || b >= 28;
    if (hasEffect) {
      continue;
    }
    // A new rig for each byte keeps the glyph's place at row 1, column 2.
    ConsoleRig rig;
    rig.console.clearScreen();
    rig.console.putChar('a');
    rig.console.putChar(static_cast<std::uint8_t>(b));
    EXPECT_EQ(rig.screen.cell(1, 2), b) << "byte " << b;
    EXPECT_EQ(rig.console.column(), 2) << "byte " << b;
    EXPECT_EQ(rig.tones(), 0) << "byte " << b;
  }
}

// ---- clearScreen, beep, cursor visibility.

TEST(ConsoleClear, BlanksAllRowsTheLastIncludedAndGoesHome) {
  ConsoleRig rig;
  rig.screen.fill('#');
  // A start away from home, so that the cursor at {1, 1} can only come from the clear.
  rig.screen.startCursor_ = {7, 9};
  rig.console.clearScreen();
  for (int r = 1; r <= 25; ++r) {
    EXPECT_EQ(rig.screen.row(r), repeated(80, ' ')) << "row " << r;
  }
  EXPECT_EQ(rig.model.cursor(), (ScreenPosition{1, 1}));
  EXPECT_EQ(rig.screen.cursor, (ScreenPosition{1, 1}));
  EXPECT_EQ(rig.tones(), 0);
  // On a console the clear goes through the screen and sends no byte to standard output.
  EXPECT_EQ(rig.handles.writes, 0);
}

TEST(ConsoleClear, DrawsTheKeyLabelRowWhenShown) {
  ConsoleRig rig;
  rig.console.clearScreen();
  rig.model.toggleKeyLabels();
  // The filling overwrites the labels just drawn, so those found later were drawn again by the
  // clear.
  rig.screen.fill('#');
  rig.console.clearScreen();
  EXPECT_EQ(rig.screen.trimmedRow(24), "");
  EXPECT_EQ(rig.screen.row(25).substr(0, 9), "1       2");
}

TEST(ConsoleClear, OutputBeforeTheFirstClearStartsAtTheStartCursor) {
  ConsoleRig rig;
  rig.screen.startCursor_ = {5, 10};
  rig.console.putText("NO87");
  EXPECT_EQ(rig.screen.row(5).substr(9, 4), "NO87");
  // Four characters from column 10 leave the cursor at 14, which is 13 counted from 0.
  EXPECT_EQ(rig.console.column(), 13);
}

TEST(ConsoleBeep, SoundsEightHundredHertzForAQuarterSecondAndWritesNothing) {
  ConsoleRig rig;
  rig.console.clearScreen();
  const ScreenCounts before = ScreenCounts::of(rig.screen);
  rig.console.beep();
  ASSERT_EQ(rig.tone.tones.size(), 1U);
  // Frequency first, then the length in milliseconds.
  EXPECT_EQ(rig.tone.tones[0], (std::pair<int, int>{800, 250}));
  const ScreenCounts d = ScreenCounts::of(rig.screen) - before;
  EXPECT_EQ(d.writeCells + d.writeRepeated + d.setCursor, 0);
}

TEST(ConsoleCursor, OutputLeavesTheCursorHidden) {
  ConsoleRig rig;
  rig.model.setCursorShape(CursorShape::kUnderline);
  rig.console.putText("ab");
  // Stops the test here if no shape was set, as back() needs an entry.
  ASSERT_FALSE(rig.screen.shapeHistory.empty());
  EXPECT_EQ(rig.screen.shapeHistory.back(), CursorShape::kHidden);
}

// ---- One write and one cursor move per run.

struct RunCase {
  const char* name;
  int before;
  std::string text;
  int writeCells;
  int setCursor;
};

class ConsoleRuns : public ::testing::TestWithParam<RunCase> {};

// The counts are taken after the setup text and subtracted, so they cover the tested text alone.
// The cell total equals the text's length, which shows that no character was drawn twice.
TEST_P(ConsoleRuns, CountsScreenCalls) {
  const RunCase& c = GetParam();
  ConsoleRig rig;
  rig.console.clearScreen();
  rig.console.putText(repeated(static_cast<std::size_t>(c.before), 'a'));
  const ScreenCounts before = ScreenCounts::of(rig.screen);
  rig.console.putText(c.text);
  const ScreenCounts d = ScreenCounts::of(rig.screen) - before;
  EXPECT_EQ(d.writeCells, c.writeCells);
  EXPECT_EQ(d.setCursor, c.setCursor);
  EXPECT_EQ(d.cells, static_cast<int>(c.text.size()));
}

// 20 + 60 fills the row exactly and costs one write and one move, because the wrap stays pending.
// 70 + 20 splits into 10 and 10, with a line end between them. The literal with \x02 is split
// before "cd", as c and d are hex digits and would otherwise join the escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleRuns,
    ::testing::Values(RunCase{"RunThatFits", 0, repeated(59, 'x'), 1, 1},
                      RunCase{"RunFillingTheRow", 20, repeated(60, 'x'), 1, 1},
                      RunCase{"OneCharacter", 5, "x", 1, 1},
                      // The row's rest, then the line end's move, then the next row.
                      RunCase{"RunPastTheRowEnd", 70, repeated(20, 'x'), 2, 2},
                      RunCase{"GlyphControlsStayInTheRun", 0,
                              "ab\x01\x02"
                              "cd",
                              1, 1}),
    rp::testing::caseName);

// ---- Stream mode.

struct StreamCase {
  const char* name;
  std::string text;
  // Adds a call of lineEnd() after the text.
  bool lineEndAfter;
  std::string bytes;
  int column;
};

class ConsoleStream : public ::testing::TestWithParam<StreamCase> {};

// Checks the exact bytes, one handle write for each, and that the column is still tracked although
// the screen is not touched.
TEST_P(ConsoleStream, BytesGoToStandardOutputOneWriteEach) {
  const StreamCase& c = GetParam();
  ConsoleRig rig(RigOptions{.outputIsConsole = false});
  ASSERT_TRUE(rig.console.streamMode());
  rig.console.clearScreen();
  // Taken after clearScreen(), which does reach the screen in stream mode and would otherwise be
  // counted.
  const ScreenCounts before = ScreenCounts::of(rig.screen);
  rig.console.putText(c.text);
  if (c.lineEndAfter) {
    rig.console.lineEnd();
  }
  EXPECT_EQ(rig.handles.output, c.bytes);
  EXPECT_EQ(rig.handles.writes, static_cast<int>(c.bytes.size()));
  EXPECT_EQ(rig.console.column(), c.column);
  EXPECT_EQ(rig.console.width(), 80);
  EXPECT_EQ(rig.tones(), 0);
  const ScreenCounts d = ScreenCounts::of(rig.screen) - before;
  EXPECT_EQ(d.writeCells + d.writeRepeated + d.setCursor + d.scrolls + d.shapes, 0);
}

// The column follows the bytes without a screen: "ab" and a tab reach 8, and the c makes 9; a tab
// at 8 goes to 16. CR and LF each become a CR LF pair. Bell and cursor bytes pass through and
// count as one column each, while vertical tab and form feed set the column back to 0. Nothing
// wraps at 80, so 100 characters give column 100.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleStream,
    ::testing::Values(StreamCase{"Plain", "abc", false, "abc", 3},
                      StreamCase{"LineEndIsCrLf", "abc", true, "abc\r\n", 0},
                      StreamCase{"CarriageReturnBecomesCrLf", "ab\rc", false, "ab\r\nc", 1},
                      StreamCase{"LineFeedBecomesCrLf", "ab\nc", false, "ab\r\nc", 1},
                      StreamCase{"TabIsAByteAndMovesToTheStop", "ab\tc", false, "ab\tc", 9},
                      StreamCase{"TabOnAStop", "abcdefgh\t", false, "abcdefgh\t", 16},
                      StreamCase{"BelIsAByteWithoutTone", "a\ab", false, "a\ab", 3},
                      StreamCase{"VerticalTabResetsTheColumn", "ab\vc", false, "ab\vc", 1},
                      StreamCase{"FormFeedResetsTheColumn", "ab\fc", false, "ab\fc", 1},
                      StreamCase{"CursorBytesCountAsOne", "a\x1c\x1d", false, "a\x1c\x1d", 3},
                      StreamCase{"NothingWraps", repeated(100, 'x'), false, repeated(100, 'x'),
                                 100},
                      StreamCase{"HighBytesUnchanged", "\xf8\xe0", false, "\xf8\xe0", 2}),
    rp::testing::caseName);

// 59 + 30 = 89 passes the width of 80 and gets a line end first. The 62 characters start at column
// 0, after the previous line end, and need none.
TEST(ConsoleStream, FitRuleStillBreaksBeforeATextThatDoesNotFit) {
  ConsoleRig rig(RigOptions{.outputIsConsole = false});
  rig.console.putText(repeated(59, 'a'));
  rig.console.printLine(repeated(30, 'b'));
  rig.console.printLine(repeated(62, 'c'));
  EXPECT_EQ(rig.handles.output,
            repeated(59, 'a') + "\r\n" + repeated(30, 'b') + "\r\n" + repeated(62, 'c') + "\r\n");
}

TEST(ConsoleStream, ClearScreenBlanksTheScreenAndWritesNothing) {
  ConsoleRig rig(RigOptions{.outputIsConsole = false});
  rig.screen.fill('#');
  rig.console.putText("abc");
  rig.console.clearScreen();
  for (int r = 1; r <= 25; ++r) {
    EXPECT_EQ(rig.screen.trimmedRow(r), "") << "row " << r;
  }
  EXPECT_EQ(rig.handles.output, "abc");
  // The column belongs to the byte stream, which the clear leaves alone, so it stays at 3.
  EXPECT_EQ(rig.console.column(), 3);
  // beep() sounds in stream mode too, whereas a bell byte in the text is passed on without a tone.
  rig.console.beep();
  EXPECT_EQ(rig.tones(), 1);
}

// ---- No screen.

struct FirstOperation {
  const char* name;
  // A plain function pointer, which the cases fill with lambdas that capture nothing.
  void (*run)(Console&);
};

class ConsoleWithoutScreen : public ::testing::TestWithParam<FirstOperation> {};

// The first operation raises the error and writes nothing itself. From then on output goes to
// standard output as bytes instead of raising again, so the error report can still be printed. The
// restore at the end is passed on to the screen even so.
TEST_P(ConsoleWithoutScreen, FirstOperationFailsAndTheReportStillReachesStandardOutput) {
  ConsoleRig rig;
  rig.screen.available_ = false;
  EXPECT_EQ(raised([&] { GetParam().run(rig.console); }), ErrorNumber::kDeviceUnavailable);
  rig.console.lineEnd();
  rig.console.putText("Device unavailable");
  rig.console.lineEnd();
  EXPECT_EQ(rig.handles.output, "\r\nDevice unavailable\r\n");
  EXPECT_EQ(rig.screen.writeCellsCalls + rig.screen.writeRepeatedCalls + rig.screen.scrolls, 0);
  rig.model.restoreAtEnd();
  EXPECT_EQ(rig.screen.restores, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleWithoutScreen,
    ::testing::Values(FirstOperation{"ClearScreen", [](Console& c) { c.clearScreen(); }},
                      FirstOperation{"PutText", [](Console& c) { c.putText("x"); }},
                      FirstOperation{"LineEnd", [](Console& c) { c.lineEnd(); }},
                      FirstOperation{"PrintLine", [](Console& c) { c.printLine("x"); }}),
    rp::testing::caseName);

// ---- Screen modes and the key-label row.

struct ModeCase {
  int columns;
  int expectedWidth;
};

// The width is capped at 254, so 300 columns give 254. The window ends one row above the screen's
// last, here 42 of 43.
TEST(ConsoleMode, WidthAndHeightComeFromTheScreen) {
  const ModeCase cases[] = {{80, 80}, {40, 40}, {254, 254}, {300, 254}, {1, 1}};
  for (const ModeCase& c : cases) {
    ConsoleRig rig(RigOptions{.columns = c.columns, .rows = 43});
    EXPECT_EQ(rig.console.width(), c.expectedWidth) << c.columns;
    EXPECT_EQ(rig.model.height(), 43);
    EXPECT_EQ(rig.model.windowBottom(), 42);
  }
}

TEST(ConsoleMode, FortyColumnsWrapAtForty) {
  ConsoleRig rig(RigOptions{.columns = 40, .rows = 25});
  rig.console.clearScreen();
  rig.console.printLine(repeated(41, 'x'));
  EXPECT_EQ(rig.screen.trimmedRow(1), repeated(40, 'x'));
  EXPECT_EQ(rig.screen.trimmedRow(2), "x");
  EXPECT_EQ(rig.model.cursor(), (ScreenPosition{3, 1}));
}

struct LabelCase {
  int columns;
  std::string row;  // the last row without trailing blanks
};

class KeyLabelRow : public ::testing::TestWithParam<LabelCase> {};

// Shows and hides the labels on a screen full of '#'. Drawing has to blank the rest of the last
// row, leave the row above untouched and keep the cursor where it is without a single move.
TEST_P(KeyLabelRow, WholeFieldsOfEightColumns) {
  const LabelCase& c = GetParam();
  ConsoleRig rig(RigOptions{.columns = c.columns, .rows = 25});
  rig.console.clearScreen();
  rig.screen.fill('#');
  const ScreenCounts before = ScreenCounts::of(rig.screen);
  const ScreenPosition cursor = rig.screen.cursor;
  rig.model.toggleKeyLabels();
  EXPECT_TRUE(rig.model.keyLabelsShown());
  EXPECT_EQ(rig.screen.trimmedRow(25), c.row);
  EXPECT_EQ(rig.screen.row(25).size(), static_cast<std::size_t>(c.columns));
  EXPECT_EQ(rig.screen.row(24), repeated(static_cast<std::size_t>(c.columns), '#'));
  EXPECT_EQ((ScreenCounts::of(rig.screen) - before).setCursor, 0);
  EXPECT_EQ(rig.screen.cursor, cursor);
  rig.model.toggleKeyLabels();
  EXPECT_FALSE(rig.model.keyLabelsShown());
  EXPECT_EQ(rig.screen.trimmedRow(25), "");
}

// Builds the expected row: each number padded to 8 columns, then the trailing blanks cut, as
// trimmedRow does. labels(2) is "1", seven blanks and "2".
std::string labels(int n) {
  std::string row;
  for (int k = 1; k <= n; ++k) {
    std::string field = std::to_string(k);
    field.resize(8, ' ');
    row += field;
  }
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

// The number of fields is the width divided by 8, rounded down, and at most 12: 87 columns give
// 10, 88 give 11, 132 would hold 16 but show 12. Below 8 columns no whole field fits and the row
// stays blank.
INSTANTIATE_TEST_SUITE_P(Cases, KeyLabelRow,
                         ::testing::Values(LabelCase{80, labels(10)}, LabelCase{40, labels(5)},
                                           LabelCase{84, labels(10)}, LabelCase{87, labels(10)},
                                           LabelCase{88, labels(11)}, LabelCase{132, labels(12)},
                                           LabelCase{254, labels(12)}, LabelCase{8, "1"},
                                           LabelCase{7, ""}));

TEST(KeyLabelRow, RestoreAtEndBlanksAShownRow) {
  ConsoleRig rig;
  rig.console.clearScreen();
  rig.model.toggleKeyLabels();
  rig.model.restoreAtEnd();
  EXPECT_EQ(rig.screen.trimmedRow(25), "");
  EXPECT_EQ(rig.screen.restores, 1);
}

// A hidden row may hold something else, here the '#' filling, so the restore must not blank it.
TEST(KeyLabelRow, RestoreAtEndLeavesAHiddenRowAlone) {
  ConsoleRig rig;
  rig.console.clearScreen();
  rig.screen.fill('#');
  rig.model.restoreAtEnd();
  EXPECT_EQ(rig.screen.row(25), repeated(80, '#'));
  EXPECT_EQ(rig.screen.restores, 1);
}

}  // namespace
}  // namespace rp
