/*
 * Drives prompted line and item input from prompt to answer and checks what comes back, what each
 * output shows and where the cursor ends. Keys or bytes are queued on a ConsoleRig first, since
 * one call may read several answers before it returns. Two flags of the rig choose the path: input
 * comes from the keyboard or as bytes from standard input, and output goes to the screen or to
 * standard output. Interrupts and failures arrive as exceptions. The item rules are also tested
 * alone through takeItem, and one table of 256 byte values serves both input paths.
 */
#include "services/prompted_input.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "services/item_rules.h"
#include "tests/fakes/case_name.h"
#include "tests/fakes/console_fixture.h"

namespace rp {
namespace {

using testing::ConsoleRig;
using testing::FailureRaised;
using testing::InterruptRaised;
using testing::raised;
using testing::repeated;
using testing::RigOptions;

// Home and Insert carry character 0 and are told apart by their scan codes; character 0 with scan
// code 0 is taken as the interrupt key.
constexpr KeyEvent kEnter{13, scan::kEnter};
constexpr KeyEvent kHome{0, scan::kHome};
constexpr KeyEvent kIns{0, scan::kInsert};

// ---- The item rules.

struct ItemCase {
  const char* name;
  std::string line;
  std::optional<std::string> item;  // nothing: "Redo from start"
};

class ItemRules : public ::testing::TestWithParam<ItemCase> {};

TEST_P(ItemRules, TakeOneItem) {
  const ItemCase& c = GetParam();
  EXPECT_EQ(takeItem(c.line), c.item);
}

const std::optional<std::string> kRedo = std::nullopt;

// An unquoted item loses blanks, tabs and line feeds in front but only blanks at its end, so y,
// blank, tab, blank keeps the first three characters. A quote as the first character after the
// skipped ones opens a quoted item, where commas and blanks count as text and a missing closing
// quote is accepted. After the closing quote, blanks, tabs and line feeds may follow; a comma or
// more text refuses the line. An empty line is a valid empty item, not a refusal.
INSTANTIATE_TEST_SUITE_P(
    Cases, ItemRules,
    ::testing::Values(
        ItemCase{"Plain", "y", "y"}, ItemCase{"BlanksAround", "  y  ", "y"},
        ItemCase{"QuotedBlanksKept", "\"  y  \"", "  y  "},
        ItemCase{"CommaMeansASecondItem", "Spring cruise, day one", kRedo},
        ItemCase{"QuotedComma", "\"Spring cruise, day one\"", "Spring cruise, day one"},
        ItemCase{"MissingClosingQuote", "\"Spring cruise, day one", "Spring cruise, day one"},
        ItemCase{"TextAfterTheClosingQuote", "\"yes\" please", kRedo},
        ItemCase{"InnerBlankStays", "y n", "y n"}, ItemCase{"TwoItems", "y,n", kRedo},
        ItemCase{"Empty", "", ""}, ItemCase{"BlanksOnly", "    ", ""},
        ItemCase{"LegNumberWithBlanks", "  12 ", "12"},
        ItemCase{"TabsSkippedAtTheStart", "\t\t y", "y"},
        ItemCase{"LineFeedSkippedAtTheStart", "\n y", "y"},
        ItemCase{"TabsAndBlanksOnly", " \t \n ", ""}, ItemCase{"TrailingTabIsKept", "y\t", "y\t"},
        ItemCase{"TrailingBlanksBeforeTabKept", "y \t ", "y \t"},
        ItemCase{"TabsSkippedAfterTheClosingQuote", "\"y\" \t\n ", "y"},
        ItemCase{"QuoteInsideAnUnquotedItem", "a\"b\"", "a\"b\""},
        ItemCase{"QuoteAfterBlanksOpens", "  \"a,b\"  ", "a,b"},
        ItemCase{"EmptyQuotes", "\"\"", ""}, ItemCase{"LoneQuote", "\"", ""},
        ItemCase{"CommaAlone", ",", kRedo}, ItemCase{"TrailingComma", "y,", kRedo},
        ItemCase{"CommaAfterTheClosingQuote", "\"y\",n", kRedo},
        ItemCase{"SecondQuotedItem", "\"a\" \"b\"", kRedo},
        ItemCase{"HighBytes", "\xf8\xe0", "\xf8\xe0"}),
    rp::testing::caseName);

// ---- itemInput and lineInput on the screen.

TEST(ItemInput, RedoFromStartWithItsEmptyRowAndThePromptAgain) {
  // The first answer is refused for its comma, the second for the text after its closing quote.
  // The three answers are queued up front because a single itemInput call reads them.
  ConsoleRig rig;
  rig.console.clearScreen();
  rig.keyboard.type("y,n");
  rig.keyboard.press(kEnter);
  rig.keyboard.type("\"a\" b");
  rig.keyboard.press(kEnter);
  rig.keyboard.type("y");
  rig.keyboard.press(kEnter);
  EXPECT_EQ(rig.input.itemInput("Edit data (y/n)", true), "y");
  // Each refusal takes three rows: the prompt with its answer, an empty row and the notice. The
  // prompt thus stands on rows 1, 4 and 7, and the accepted answer leaves the cursor at the start
  // of row 8.
  const std::vector<std::string> rows = {"Edit data (y/n)? y,n",     "", "Redo from start",
                                         "Edit data (y/n)? \"a\" b", "", "Redo from start",
                                         "Edit data (y/n)? y",       ""};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rig.screen.trimmedRow(static_cast<int>(i) + 1), rows[i]) << "row " << i + 1;
  }
  EXPECT_EQ(rig.model.cursor(), (ScreenPosition{8, 1}));
  EXPECT_EQ(rig.tones(), 0);
}

TEST(ItemInput, TitleWithACommaIsAskedAgainWithoutQuestionMark) {
  ConsoleRig rig;
  rig.console.clearScreen();
  rig.keyboard.type("Spring cruise, day one");
  rig.keyboard.press(kEnter);
  rig.keyboard.type("\"Spring cruise, day one\"");
  rig.keyboard.press(kEnter);
  // With false the prompt is shown as given, without the question mark and blank that true adds.
  EXPECT_EQ(rig.input.itemInput("Trip Title : ", false), "Spring cruise, day one");
  EXPECT_EQ(rig.screen.trimmedRow(1), "Trip Title : Spring cruise, day one");
  EXPECT_EQ(rig.screen.trimmedRow(3), "Redo from start");
  EXPECT_EQ(rig.screen.trimmedRow(4), "Trip Title : \"Spring cruise, day one\"");
}

TEST(ItemInput, EveryRepetitionStartsWithAFreshLine) {
  ConsoleRig rig;
  rig.console.clearScreen();
  // Home and Insert leave the cursor on the first character in insert mode when Enter comes. If
  // the text survived into the next round, c would give ca,b or c,b, and the comma would refuse it
  // again. The 30 rounds of six keys and the last two make 182 keys, and none may be left over.
  for (int i = 0; i < 30; ++i) {
    rig.keyboard.type("a,b");
    rig.keyboard.press(kHome);
    rig.keyboard.press(kIns);
    rig.keyboard.press(kEnter);
  }
  rig.keyboard.type("c");
  rig.keyboard.press(kEnter);
  // Insert mode and the refused text are gone: c overwrites nothing.
  EXPECT_EQ(rig.input.itemInput("Printout (y/n)", true), "c");
  EXPECT_EQ(rig.keyboard.keysLeft(), 0U);
}

TEST(LineInput, ReturnsTheLineVerbatim) {
  ConsoleRig rig;
  rig.console.clearScreen();
  rig.keyboard.type("  12 ");
  rig.keyboard.press(kEnter);
  rig.keyboard.type("  12 ");
  rig.keyboard.press(kEnter);
  // The same typed line is read twice: lineInput keeps the blanks on both sides, itemInput takes
  // them off. The echo shows the line as typed in both cases.
  EXPECT_EQ(rig.input.lineInput("leg:"), "  12 ");
  EXPECT_EQ(rig.input.itemInput("leg:", false), "12");
  EXPECT_EQ(rig.screen.trimmedRow(1), "leg:  12");
  EXPECT_EQ(rig.screen.trimmedRow(2), "leg:  12");
  EXPECT_EQ(rig.model.cursor(), (ScreenPosition{3, 1}));
}

TEST(LineInput, KeysTypedBeforeThePromptAreAnsweredToIt) {
  ConsoleRig rig;
  rig.console.clearScreen();
  std::vector<KeyEvent> ahead;
  for (const char c : std::string("3")) {
    ahead.push_back(KeyEvent{static_cast<std::uint8_t>(c), 0});
  }
  ahead.push_back(kEnter);
  ahead.push_back(KeyEvent{'q', 0});
  ahead.push_back(kEnter);
  rig.keyboard.typeAhead(ahead);
  // Has to stop at the first Enter and leave q and the second Enter for the next call.
  EXPECT_EQ(rig.input.lineInput("leg:"), "3");
  EXPECT_EQ(rig.input.lineInput("leg:"), "q");
  EXPECT_EQ(rig.screen.trimmedRow(2), "leg:q");
}

// While the program works on an answer (a printout waiting on a slow
// printer), the terminal shows no cursor that waits for input: the hidden
// cursor is sent as soon as the answer ends.
TEST(LineInput, TheHiddenCursorIsSentWhenTheAnswerEnds) {
  for (bool item : {false, true}) {
    ConsoleRig rig;
    rig.console.clearScreen();
    rig.keyboard.type("y");
    rig.keyboard.press(kEnter);
    if (item) {
      EXPECT_EQ(rig.input.itemInput("Printout (y/n)", true), "y");
    } else {
      EXPECT_EQ(rig.input.lineInput("leg:"), "y");
    }
    ASSERT_FALSE(rig.screen.shapeAtFlush.empty());
    // The last flush must already carry the hidden cursor; the current shape alone would also
    // match a change that was not flushed.
    EXPECT_EQ(rig.screen.shapeAtFlush.back(), CursorShape::kHidden) << item;
    EXPECT_EQ(rig.screen.shape, CursorShape::kHidden) << item;
    EXPECT_EQ(rig.screen.cursorAtFlush.back(), (ScreenPosition{2, 1})) << item;
  }
}

// ---- Interrupt.

struct InterruptCase {
  const char* name;
  std::vector<KeyEvent> keys;  // typed one at a time
  bool ahead;                  // or all waiting at once
};

class Interrupt : public ::testing::TestWithParam<InterruptCase> {};

// Whichever key interrupts and wherever the cursor stands, it has to end behind the typed text:
// the prompt takes columns 1 to 4 and 12 takes 5 and 6, so column 7. Both the model and the screen
// are checked, since the text written next starts there.
TEST_P(Interrupt, CursorGoesAfterTheTypedTextThenTheProgramEnds) {
  const InterruptCase& c = GetParam();
  ConsoleRig rig;
  rig.console.clearScreen();
  if (c.ahead) {
    rig.keyboard.typeAhead(c.keys);
  } else {
    for (const KeyEvent k : c.keys) {
      rig.keyboard.press(k);
    }
  }
  EXPECT_THROW(rig.input.lineInput("leg:"), InterruptRaised);
  EXPECT_EQ(rig.model.cursor(), (ScreenPosition{1, 7}));
  EXPECT_EQ(rig.screen.cursor, (ScreenPosition{1, 7}));
  // What the end writes follows the typed text directly.
  rig.console.putText("*Break*");
  EXPECT_EQ(rig.screen.trimmedRow(1), "leg:12*Break*");
}

// Character 3 interrupts with scan code 0x2E as well as with 0, and so does character 0 with scan
// code 0. In the Home case the cursor stands on the 1 when the key comes and must be moved.
INSTANTIATE_TEST_SUITE_P(
    Cases, Interrupt,
    ::testing::Values(
        InterruptCase{"CtrlC", {{'1', 0}, {'2', 0}, {3, 0x2E}}, false},
        InterruptCase{"KeyZeroZero", {{'1', 0}, {'2', 0}, {0, 0}}, false},
        InterruptCase{"CtrlCWithTheCursorAtHome", {{'1', 0}, {'2', 0}, kHome, {3, 0x2E}}, false},
        InterruptCase{"CtrlCAfterKeysTypedAhead", {{'1', 0}, {'2', 0}, {3, 0}}, true}),
    rp::testing::caseName);

TEST(Interrupt, OnTheSecondRowOfALongLine) {
  ConsoleRig rig;
  rig.console.clearScreen();
  rig.keyboard.type(repeated(90, 'x'));
  rig.keyboard.press(kHome);
  rig.keyboard.press(3);
  EXPECT_THROW(rig.input.lineInput("leg:"), InterruptRaised);
  // The prompt and 90 characters fill 94 columns: 80 on the first row and 14 on the second, so the
  // cursor goes to column 15 although Home had put it back on row 1.
  EXPECT_EQ(rig.model.cursor(), (ScreenPosition{2, 15}));
}

// ---- The keyboard that cannot be read.

TEST(Keyboard, UnavailableKeyboardIsDeviceUnavailable) {
  ConsoleRig rig;
  rig.console.clearScreen();
  rig.keyboard.available_ = false;
  EXPECT_EQ(raised([&] { rig.input.lineInput("leg:"); }), ErrorNumber::kDeviceUnavailable);
  EXPECT_EQ(rig.keyboard.reads, 0);
}

// ---- Byte input: standard input not the keyboard.

struct ByteCase {
  const char* name;
  std::string input;
  std::vector<std::string> lines;  // returned by successive lineInput calls
  bool endsWithFailure;            // the next line meets the end of the data
  int tones;
};

class ByteInput : public ::testing::TestWithParam<ByteCase> {};

TEST_P(ByteInput, LinesFromTheBytes) {
  const ByteCase& c = GetParam();
  ConsoleRig rig(RigOptions{.inputIsKeyboard = false});
  rig.console.clearScreen();
  rig.handles.input = c.input;
  for (const std::string& line : c.lines) {
    EXPECT_EQ(rig.input.lineInput(""), line);
  }
  // After the expected lines the data is used up, or holds a line without an end, and the next
  // call must fail rather than return a partial line.
  if (c.endsWithFailure) {
    EXPECT_EQ(raised([&] { rig.input.lineInput(""); }), ErrorNumber::kInputPastEndOfFile);
  }
  EXPECT_EQ(rig.tones(), c.tones);
  EXPECT_EQ(rig.keyboard.reads, 0);
}

// A line feed right after a carriage return belongs to it; in the other order each ends a line,
// which gives the empty line of LfThenCr. Tab moves to the next stop of eight columns, so b lands
// in column 9 with seven blanks before it. Of 300 characters 255 are kept, and the other 45 sound
// a tone each. The zero case passes the length 4 because a string built from the bare literal
// would stop at the zero byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, ByteInput,
    ::testing::Values(
        ByteCase{"CarriageReturns", "ab\rcd\r", {"ab", "cd"}, true, 0},
        ByteCase{"LineFeeds", "ab\ncd\n", {"ab", "cd"}, true, 0},
        ByteCase{"CrLf", "ab\r\ncd\r\n", {"ab", "cd"}, true, 0},
        ByteCase{"CrLfThenLf", "ab\r\n\ncd\n", {"ab", "", "cd"}, true, 0},
        ByteCase{"LfThenCr", "ab\n\rcd\r", {"ab", "", "cd"}, true, 0},
        ByteCase{"CrCr", "ab\r\rcd\r", {"ab", "", "cd"}, true, 0},
        ByteCase{"EndInTheMiddleOfALine", "ab\rcd", {"ab"}, true, 0},
        ByteCase{"NoBytesAtAll", "", {}, true, 0},
        ByteCase{"BackspaceEdits", "a\bb\r", {"b"}, true, 0},
        ByteCase{"TabEdits", "a\tb\r", {"a       b"}, true, 0},
        ByteCase{"EscEdits",
                 "ab\x1b"
                 "c\r",
                 {"c"},
                 true,
                 0},
        ByteCase{"DelIsACharacter",
                 "a\x7f"
                 "b\r",
                 {"a\x7f"
                  "b"},
                 true,
                 0},
        ByteCase{"ZeroSoundsTheTone", std::string("a\0b\r", 4), {"ab"}, true, 1},
        ByteCase{
            "LongLineKeepsTheFirst255", repeated(300, 'x') + "\r", {repeated(255, 'x')}, true, 45}),
    rp::testing::caseName);

TEST(ByteInput, ByteThreeInterrupts) {
  ConsoleRig rig(RigOptions{.inputIsKeyboard = false});
  rig.console.clearScreen();
  rig.handles.input = "12\x03";
  EXPECT_THROW(rig.input.lineInput("leg:"), InterruptRaised);
  rig.console.putText("*Break*");
  EXPECT_EQ(rig.screen.trimmedRow(1), "leg:12*Break*");
}

TEST(ByteInput, EchoGoesToTheScreenWhenOutputIsTheConsole) {
  ConsoleRig rig(RigOptions{.inputIsKeyboard = false});
  rig.console.clearScreen();
  rig.handles.input = "12\r";
  EXPECT_EQ(rig.input.lineInput("leg:"), "12");
  EXPECT_EQ(rig.screen.trimmedRow(1), "leg:12");
  EXPECT_EQ(rig.model.cursor(), (ScreenPosition{2, 1}));
  EXPECT_EQ(rig.handles.output, "");
}

TEST(ByteInput, EndOfDataMidLineLeavesTheCursorAfterTheTypedText) {
  ConsoleRig rig(RigOptions{.inputIsKeyboard = false});
  rig.console.clearScreen();
  rig.handles.input = "12";
  EXPECT_THROW(rig.input.lineInput("leg:"), FailureRaised);
  EXPECT_EQ(rig.model.cursor(), (ScreenPosition{1, 7}));
  EXPECT_EQ(rig.screen.shape, CursorShape::kHidden);
}

TEST(ByteInput, BothRedirectedEchoesNothingAndWritesTheLineOnce) {
  ConsoleRig rig(RigOptions{.outputIsConsole = false, .inputIsKeyboard = false});
  rig.console.clearScreen();
  // The screen is filled with a mark and the counters are read only after this setup, so whatever
  // changes from here on comes from the two answers.
  rig.screen.fill('#');
  const int cellWrites = rig.screen.writeCellsCalls + rig.screen.writeRepeatedCalls;
  const int cursorMoves = rig.screen.setCursorCalls;
  // The first line is edited before it is written: x and the backspace leave no trace in the
  // output, which has 12 once. The answer y,n is refused, and the prompt is written again.
  rig.handles.input = "1x\b2\ry,n\ry\r";
  EXPECT_EQ(rig.input.lineInput("leg:"), "12");
  EXPECT_EQ(rig.input.itemInput("Edit data (y/n)", true), "y");
  EXPECT_EQ(rig.handles.output,
            "leg:12\r\nEdit data (y/n)? y,n\r\n\r\nRedo from start\r\nEdit data (y/n)? y\r\n");
  EXPECT_EQ(rig.screen.writeCellsCalls + rig.screen.writeRepeatedCalls, cellWrites);
  EXPECT_EQ(rig.screen.setCursorCalls, cursorMoves);
  EXPECT_EQ(rig.screen.row(1), repeated(80, '#'));
}

// Every byte after "ab cd" and before "Y", then CR: the lines it gives.
struct EveryByteCase {
  int byte;
  std::vector<std::string> lines;
  int tones;
  bool interrupts;
};

// Each entry is the result of typing ab cd, the byte, Y and a line end. Bytes 0 to 255 all get an
// entry; those without a case of their own, 127 among them, are expected as characters of the
// line.
std::vector<EveryByteCase> everyByteCases() {
  std::vector<EveryByteCase> cases;
  const std::string typed = "ab cdY";
  for (int b = 0; b < 256; ++b) {
    EveryByteCase c{b, {}, 0, false};
    switch (b) {
      case 0:
      case 7:
      case 12:
      case 30:
      case 31:
        c.lines = {typed};
        c.tones = 1;
        break;
      case 2:  // word left: Y overwrites c
        c.lines = {"ab Yd"};
        break;
      case 3:
        c.interrupts = true;
        break;
      case 5:   // erase to the end: nothing after the cursor
      case 6:   // word right: already at the end
      case 14:  // end
      case 18:  // insert mode on: still at the end
        c.lines = {typed};
        break;
      case 8:
        // Backspace removes d; byte 29 gives the same line by moving onto d, which Y then
        // overwrites.
        c.lines = {"ab cY"};
        break;
      case 9:
        // Five characters are there, so the tab adds three blanks and Y stands in column 9.
        c.lines = {"ab cd   Y"};
        break;
      case 10:
      case 13:
        c.lines = {"ab cd", "Y"};
        break;
      case 11:
        c.lines = {"Yb cd"};
        break;
      case 20:  // key labels
        c.lines = {typed};
        break;
      case 21:
      case 27:
        c.lines = {"Y"};
        break;
      case 28:
        c.lines = {"ab cd Y"};
        break;
      case 29:
        c.lines = {"ab cY"};
        break;
      default:  // an ordinary character
        c.lines = {"ab cd" + std::string(1, static_cast<char>(b)) + "Y"};
        break;
    }
    cases.push_back(c);
  }
  return cases;
}

class EveryByte : public ::testing::TestWithParam<EveryByteCase> {};

TEST_P(EveryByte, IsHandledAsItsKey) {
  const EveryByteCase& c = GetParam();
  ConsoleRig rig(RigOptions{.inputIsKeyboard = false});
  rig.console.clearScreen();
  rig.handles.input = "ab cd" + std::string(1, static_cast<char>(c.byte)) + "Y\r";
  if (c.interrupts) {
    EXPECT_THROW(rig.input.lineInput(""), InterruptRaised);
    return;
  }
  for (const std::string& line : c.lines) {
    EXPECT_EQ(rig.input.lineInput(""), line);
  }
  EXPECT_EQ(rig.handles.inputPosition, rig.handles.input.size());
  EXPECT_EQ(rig.tones(), c.tones);
  // Byte 20 leaves the line alone, so its effect shows only in the key labels.
  EXPECT_EQ(rig.model.keyLabelsShown(), c.byte == 20);
}

INSTANTIATE_TEST_SUITE_P(Bytes, EveryByte, ::testing::ValuesIn(everyByteCases()),
                         [](const ::testing::TestParamInfo<EveryByteCase>& p) {
                           return std::to_string(p.param.byte);
                         });

// The same bytes as keys from the keyboard: only 0 (the interrupt key) and 10
// (nothing) differ from byte input.
class EveryKey : public ::testing::TestWithParam<EveryByteCase> {};

TEST_P(EveryKey, IsHandledAsItsKey) {
  // A copy, because the two entries that differ from byte input are changed here: byte 10 adds
  // nothing to the line, so Y follows d directly.
  EveryByteCase c = GetParam();
  if (c.byte == 0) {
    c.interrupts = true;
  } else if (c.byte == 10) {
    c.lines = {"ab cdY"};
  }
  ConsoleRig rig;
  rig.console.clearScreen();
  rig.keyboard.type("ab cd");
  rig.keyboard.press(static_cast<std::uint8_t>(c.byte));
  rig.keyboard.type("Y");
  rig.keyboard.press(kEnter);
  if (c.interrupts) {
    EXPECT_THROW(rig.input.lineInput(""), InterruptRaised);
    return;
  }
  for (const std::string& line : c.lines) {
    EXPECT_EQ(rig.input.lineInput(""), line);
  }
  EXPECT_EQ(rig.keyboard.keysLeft(), 0U);
  EXPECT_EQ(rig.tones(), c.tones);
}

INSTANTIATE_TEST_SUITE_P(Keys, EveryKey, ::testing::ValuesIn(everyByteCases()),
                         [](const ::testing::TestParamInfo<EveryByteCase>& p) {
                           return std::to_string(p.param.byte);
                         });

// ---- Stream mode: standard output not the console.

TEST(StreamMode, PromptToStandardOutputEchoOnTheScreenLineOnceAtEnter) {
  ConsoleRig rig(RigOptions{.outputIsConsole = false});
  rig.console.clearScreen();
  rig.keyboard.type("1x");
  rig.keyboard.press(8);
  rig.keyboard.type("2");
  rig.keyboard.press(kEnter);
  EXPECT_EQ(rig.input.lineInput("leg:"), "12");
  // The x and its erasure happen on the screen while typing; the output gets the finished line at
  // Enter and shows neither.
  EXPECT_EQ(rig.handles.output, "leg:12\r\n");
  // The screen shows the typing only, and the cursor went to the next row.
  EXPECT_EQ(rig.screen.trimmedRow(1), "12");
  EXPECT_EQ(rig.model.cursor(), (ScreenPosition{2, 1}));
  EXPECT_EQ(rig.screen.cursor, (ScreenPosition{2, 1}));
}

TEST(StreamMode, NoticeGoesToStandardOutput) {
  ConsoleRig rig(RigOptions{.outputIsConsole = false});
  rig.console.clearScreen();
  rig.keyboard.type("y,n");
  rig.keyboard.press(kEnter);
  rig.keyboard.type("n");
  rig.keyboard.press(kEnter);
  EXPECT_EQ(rig.input.itemInput("Printout (y/n)", true), "n");
  EXPECT_EQ(rig.handles.output,
            "Printout (y/n)? y,n\r\n\r\nRedo from start\r\nPrintout (y/n)? n\r\n");
  EXPECT_EQ(rig.screen.trimmedRow(1), "y,n");
  EXPECT_EQ(rig.screen.trimmedRow(2), "n");
  EXPECT_EQ(rig.model.cursor(), (ScreenPosition{3, 1}));
}

TEST(StreamMode, InterruptWritesNothingOfTheLine) {
  ConsoleRig rig(RigOptions{.outputIsConsole = false});
  rig.console.clearScreen();
  rig.keyboard.type("12");
  rig.keyboard.press(3);
  EXPECT_THROW(rig.input.lineInput("leg:"), InterruptRaised);
  EXPECT_EQ(rig.handles.output, "leg:");
  // The prompt takes no columns on the screen here, so two typed characters put the cursor in
  // column 3.
  EXPECT_EQ(rig.model.cursor(), (ScreenPosition{1, 3}));
}

}  // namespace
}  // namespace rp
