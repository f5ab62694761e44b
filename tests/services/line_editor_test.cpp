/*
 * Plays scripted keys into a console rig and checks the line that comes back, the tones sounded,
 * the cells on the screen and what each change costs in screen calls. The keys are queued before
 * lineInput runs, so every script has to end with Enter. Keys arrive either one by one, as at
 * normal typing speed, or all waiting at once, when characters collect in a pending group before
 * they enter the line. Other tests call LineEditor, LineView and the key decoder directly, to look
 * at the model, the drawing and the decoding apart from each other.
 */
#include "services/line_editor.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/linux/cp437.h"
#include "platform/linux/key_decoder.h"
#include "tests/fakes/case_name.h"
#include "tests/fakes/console_fixture.h"

namespace rp {
namespace {

using testing::ConsoleRig;
using testing::repeated;
using testing::RigOptions;
using testing::ScreenCounts;

// The first member is the character byte, the second the scan code. Keys with character 0, such as
// the cursor keys, are told apart by the scan code alone, while Enter, Backspace, Tab and Esc also
// have their ASCII control character.
constexpr KeyEvent kEnter{13, scan::kEnter};
constexpr KeyEvent kBackspace{8, scan::kBackspace};
constexpr KeyEvent kTab{9, scan::kTab};
constexpr KeyEvent kEsc{27, scan::kEsc};
constexpr KeyEvent kHome{0, scan::kHome};
constexpr KeyEvent kEnd{0, scan::kEnd};
constexpr KeyEvent kLeft{0, scan::kLeft};
constexpr KeyEvent kRight{0, scan::kRight};
constexpr KeyEvent kUp{0, scan::kUp};
constexpr KeyEvent kDown{0, scan::kDown};
constexpr KeyEvent kIns{0, scan::kInsert};
constexpr KeyEvent kDel{0, scan::kDelete};
constexpr KeyEvent kCtrlLeft{0, scan::kCtrlLeft};
constexpr KeyEvent kCtrlRight{0, scan::kCtrlRight};
constexpr KeyEvent kCtrlEnd{0, scan::kCtrlEnd};
constexpr KeyEvent kF1{0, scan::kF1};

// The scan code is left at 0, which marks a character without a particular key. The cast is
// required: char may be signed, and braces do not allow the narrowing to an unsigned byte.
std::vector<KeyEvent> keys(std::string_view text) {
  std::vector<KeyEvent> out;
  for (const char c : text) {
    out.push_back(KeyEvent{static_cast<std::uint8_t>(c), 0});
  }
  return out;
}

// Pieces of a key script: typed text and single keys, in order.
struct Script {
  std::vector<KeyEvent> keys;
  Script& operator<<(std::string_view text) {
    // The member named keys hides the function of the same name inside this struct, so the call
    // has to be qualified.
    for (const KeyEvent k : rp::keys(text)) {
      keys.push_back(k);
    }
    return *this;
  }
  Script& operator<<(KeyEvent k) {
    keys.push_back(k);
    return *this;
  }
};

// Begins a chain of << calls. Each call returns a reference to this temporary, so the result must
// be copied within the same statement, as the case tables do.
Script script() { return Script{}; }

// ---- Editing, one key at a time as typed at normal speed, through lineInput.

struct EditCase {
  // Tones is the exact number expected, so a key that sounds one too many fails as surely as one
  // that stays silent.
  const char* name;
  Script keys;  // Enter follows
  std::string line;
  int tones;
};

class Editing : public ::testing::TestWithParam<EditCase> {};

// Each script runs through the whole path from key to screen, and the drawn text is compared with
// the returned text, so the model and its display cannot drift apart unnoticed.
TEST_P(Editing, GivesTheLine) {
  const EditCase& c = GetParam();
  ConsoleRig rig;
  rig.console.clearScreen();
  for (const KeyEvent k : c.keys.keys) {
    rig.keyboard.press(k);
  }
  rig.keyboard.press(kEnter);
  EXPECT_EQ(rig.input.lineInput("leg:"), c.line);
  EXPECT_EQ(rig.tones(), c.tones);
  // The screen shows what was returned, over as many rows as it takes.
  std::string shown;
  // Four rows hold 320 cells, enough for the prompt's 4 and the longest line of 255.
  for (int r = 1; r <= 4; ++r) {
    shown += rig.screen.row(r);
  }
  const std::string expected = "leg:" + c.line;
  EXPECT_EQ(shown.substr(0, expected.size()), expected);
  // Everything behind the line must be blank. This catches cells left over when a key shortens the
  // line, such as Esc or Del.
  EXPECT_EQ(shown.find_first_not_of(' ', expected.size()), std::string::npos);
  // No key may be left in the queue: Enter was the last one, and the editor must neither stop
  // early nor skip it.
  EXPECT_EQ(rig.keyboard.keysLeft(), 0U);
}

// Leaves room for exactly 5 more characters below the limit of 255, for the cases that reach or
// pass it.
const std::string k250 = repeated(250, 'a');

// Most scripts end in a typed X, whose place shows where the cursor stood and whether insert mode
// was on. Tab goes to the next multiple of 8: from 3 it covers five places, overwriting them or,
// in insert mode, pushing the rest along. From 247 it adds one blank, but from 250 it would need
// six and pass 255, so nothing is added and one tone sounds. Words consist of letters and digits,
// so an underscore separates them. Where a letter that is also a hex digit follows a control byte,
// the literal is split, or both would be read as one escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, Editing,
    ::testing::Values(
        EditCase{"HomeThenOverwrite", script() << "abc" << kHome << "X", "Xbc", 0},
        EditCase{"HomeInsInserts", script() << "abc" << kHome << kIns << "X", "Xabc", 0},
        EditCase{"LeftEndsInsertMode", script() << "abc" << kIns << kLeft << "X", "abX", 0},
        EditCase{"InsTwiceOverwrites", script() << "abc" << kHome << kIns << kIns << "X", "Xbc", 0},
        EditCase{"CtrlRTogglesInsert", script() << "abc" << kHome << "\x12X", "Xabc", 0},
        EditCase{"BackspaceAtStartDeletesUnderCursor", script() << "abc" << kHome << kBackspace,
                 "bc", 0},
        EditCase{"BackspaceInTheMiddle", script() << "abc" << kLeft << kBackspace, "ac", 0},
        EditCase{"CtrlHIsBackspace", script() << "abc\x08", "ab", 0},
        EditCase{"BackspaceOnEmptyLine", script() << kBackspace, "", 0},
        EditCase{"RightAtTheEndTypesABlank", script() << "ab" << kRight, "ab ", 0},
        EditCase{"RightInsideMoves", script() << "ab" << kHome << kRight << "X", "aX", 0},
        EditCase{"CtrlBackslashIsRight", script() << "ab\x1c", "ab ", 0},
        EditCase{"CtrlBracketIsLeft", script() << "ab\x1dX", "aX", 0},
        EditCase{"TabAtThreeGivesFive", script() << "abc" << kTab << "X", "abc     X", 0},
        EditCase{"TabAtEightGivesEight", script() << "abcdefgh" << kTab << "X", "abcdefgh        X",
                 0},
        EditCase{"TabAtZero", script() << kTab << "X", "        X", 0},
        EditCase{"CtrlIIsTab", script() << "a\tX", "a       X", 0},
        EditCase{"TabOverwrites",
                 script() << "abcdefghij" << kHome << kRight << kRight << kRight << kTab << "X",
                 "abc     Xj", 0},
        EditCase{
            "TabInserts",
            script() << "abcdefghij" << kHome << kRight << kRight << kRight << kIns << kTab << "X",
            "abc     Xdefghij", 0},
        EditCase{"EscErasesTheLine", script() << "abc" << kEsc << "d", "d", 0},
        EditCase{"CtrlUErasesTheLine",
                 script() << "abc\x15"
                          << "d",
                 "d", 0},
        EditCase{"EscEndsInsertMode", script() << "abc" << kIns << kEsc << "de" << kHome << "X",
                 "Xe", 0},
        EditCase{"UpSoundsTheTone", script() << "ab" << kUp << "c", "abc", 1},
        EditCase{"DownSoundsTheTone", script() << "ab" << kDown << "c", "abc", 1},
        EditCase{"F1DoesNothing", script() << "ab" << kF1 << "c", "abc", 0},
        EditCase{"DelUnderTheCursor", script() << "abc" << kHome << kDel, "bc", 0},
        EditCase{"DelAtTheEnd", script() << "abc" << kDel, "abc", 0},
        EditCase{"DelInTheMiddle", script() << "abcd" << kLeft << kLeft << kDel, "abd", 0},
        EditCase{"CtrlEErasesToTheEnd", script() << "abcdef" << kLeft << kLeft << kLeft << "\x05",
                 "abc", 0},
        EditCase{"CtrlEndErasesToTheEnd",
                 script() << "abcdef" << kLeft << kLeft << kLeft << kCtrlEnd, "abc", 0},
        EditCase{"CtrlEEndsInsertMode",
                 script() << "abcdef" << kLeft << kLeft << kIns << "\x05" << kHome << "X", "Xbcd",
                 0},
        EditCase{"HomeAndCtrlK", script() << "abc\x0bX", "Xbc", 0},
        EditCase{"EndAndCtrlN", script() << "abc" << kHome << kEnd << "X" << kHome << "\x0eY",
                 "abcXY", 0},
        EditCase{"CtrlJOnlyEndsInsertMode", script() << "abc" << kHome << kIns << "\x0aX", "Xbc",
                 0},
        EditCase{"WordLeftToTheWordStart", script() << "ab cd  ef" << kCtrlLeft << "X", "ab cd  Xf",
                 0},
        EditCase{"WordLeftTwice", script() << "ab cd  ef" << kCtrlLeft << kCtrlLeft << "X",
                 "ab Xd  ef", 0},
        EditCase{"WordLeftFromInsideAWord", script() << "ab cdef" << kLeft << kCtrlLeft << "X",
                 "ab Xdef", 0},
        EditCase{"WordLeftFromInsideTheFirstWordGoesToTheStart",
                 script() << "abcd ef" << kHome << kRight << kRight << kCtrlLeft << "X", "Xbcd ef",
                 0},
        EditCase{"WordLeftFromTheEndOfALineOfOneWord", script() << "abc" << kCtrlLeft << "X", "Xbc",
                 0},
        EditCase{"WordLeftWithoutAWordGoesToTheStart", script() << "  ,." << kCtrlLeft << "X",
                 "X ,.", 0},
        EditCase{"CtrlBIsWordLeft", script() << "ab cd\x02X", "ab Xd", 0},
        EditCase{"WordRightToTheNextWord", script() << "ab cd  ef" << kHome << kCtrlRight << "X",
                 "ab Xd  ef", 0},
        EditCase{"WordRightTwice",
                 script() << "ab cd  ef" << kHome << kCtrlRight << kCtrlRight << "X", "ab cd  Xf",
                 0},
        EditCase{"WordRightAtTheLastWordGoesToTheEnd",
                 script() << "ab cd" << kHome << kCtrlRight << kCtrlRight << "X", "ab cdX", 0},
        EditCase{"CtrlFIsWordRight", script() << "ab.cd" << kHome << "\x06X", "ab.Xd", 0},
        EditCase{"PunctuationSeparatesWords",
                 script() << "a1-b2_c3" << kCtrlLeft << kCtrlLeft << "X", "a1-X2_c3", 0},
        EditCase{"OrdinaryControlCharactersAreTyped", script() << "\x01\x04\x0f\x10\x11\x13\x16",
                 "\x01\x04\x0f\x10\x11\x13\x16", 0},
        EditCase{"CtrlBackspaceTypes127", script() << KeyEvent{127, scan::kBackspace}, "\x7f", 0},
        EditCase{"AlphaIsACharacter", script() << KeyEvent{224, 0}, "\xe0", 0},
        EditCase{"CursorPad224IsAKey", script() << "ab" << KeyEvent{224, scan::kLeft} << "X", "aX",
                 0},
        EditCase{"CursorPad240IsAKey", script() << "ab" << KeyEvent{240, scan::kHome} << "X", "Xb",
                 0},
        EditCase{"ToneKeys", script() << "\x07\x0c\x1e\x1f" << KeyEvent{0, scan::kPageUp}, "", 5},
        EditCase{"MoreToneKeys",
                 script() << KeyEvent{0, scan::kCtrlHome} << KeyEvent{0, scan::kCtrlPageDown}
                          << KeyEvent{0, scan::kTab} << KeyEvent{0, scan::kShiftF1}
                          << KeyEvent{0, 0x10},
                 "", 5},
        EditCase{"FunctionKeysIgnored",
                 script() << "a" << KeyEvent{0, scan::kF10} << KeyEvent{0, scan::kF11}
                          << KeyEvent{0, scan::kF12} << "b",
                 "ab", 0},
        EditCase{"TheTwoHundredFiftyFifthIsAccepted", script() << repeated(255, 'a'),
                 repeated(255, 'a'), 0},
        EditCase{"TheTwoHundredFiftySixthIsRefused", script() << repeated(255, 'a') << "b",
                 repeated(255, 'a'), 1},
        EditCase{"InsertAtTheLimitIsRefused",
                 script() << repeated(255, 'a') << kHome << kIns << "b", repeated(255, 'a'), 1},
        EditCase{"OverwriteAtTheLimitIsAccepted", script() << repeated(255, 'a') << kHome << "b",
                 "b" + repeated(254, 'a'), 0},
        EditCase{"RightAtTheLimitIsRefused", script() << repeated(255, 'a') << kRight,
                 repeated(255, 'a'), 1},
        EditCase{"TabPastTheLimitIsRefusedWhole", script() << k250 << kTab, k250, 1},
        EditCase{"TabToTheLastStop", script() << repeated(247, 'a') << kTab << "b",
                 repeated(247, 'a') + " b", 0},
        EditCase{"TabOverwritingAtTheLimit", script() << repeated(255, 'a') << kHome << kTab,
                 repeated(8, ' ') + repeated(247, 'a'), 0}),
    rp::testing::caseName);

// ---- Keys typed ahead: the pending group.

struct GroupCase {
  // The two texts differ in timing only: the first is put in as it is typed, the second arrives
  // faster than it is read and passes through the pending group.
  const char* name;
  std::string before;  // typed at normal speed
  std::string ahead;   // then all waiting at once
  std::string line;
  int tones;
};

class PendingGroup : public ::testing::TestWithParam<GroupCase> {};

// A group enters the line whole or not at all. A refused one sounds a single tone, however many
// characters it held.
TEST_P(PendingGroup, IsPutInWhole) {
  const GroupCase& c = GetParam();
  ConsoleRig rig;
  rig.console.clearScreen();
  rig.keyboard.type(c.before);
  // A key without a character puts the last typed one in before the rest
  // arrives all at once.
  rig.keyboard.press(kEnd);
  // These characters all wait together, so the editor finds another key ready after each one and
  // holds them back as a group.
  rig.keyboard.typeAhead(c.ahead);
  rig.keyboard.press(kEnter);
  EXPECT_EQ(rig.input.lineInput(""), c.line);
  EXPECT_EQ(rig.tones(), c.tones);
}

// With 250 characters in the line, 5 more reach 255 and fit, while 10 more are refused as one. In
// the case with 240, the first 16 are refused but the 4 after them are a group of their own and
// fit, giving 244. The 100 characters of the long case go in as six groups of 16 and a last one of
// 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, PendingGroup,
    ::testing::Values(
        GroupCase{"FitsWhole", k250, "bcdef", k250 + "bcdef", 0},
        GroupCase{"PassingTheLimitIsRefusedWithOneTone", k250, "0123456789", k250, 1},
        // 16 go in together when the 17th comes; 240 + 16 passes 255.
        GroupCase{"FullGroupsAreRefusedOneByOne", repeated(240, 'a'),
                  repeated(16, 'b') + repeated(4, 'c'), repeated(240, 'a') + "cccc", 1},
        GroupCase{"SeventeenGoInAsSixteenAndOne", "", repeated(17, 'x'), repeated(17, 'x'), 0},
        GroupCase{"LongTypeAhead", "", repeated(100, 'y'), repeated(100, 'y'), 0}),
    rp::testing::caseName);

// Home has to find "abc" already in the line. If the cursor moved first, the group would be put in
// after it and the X would land behind the text instead of on the first letter.
TEST(PendingGroup, AnotherKeyPutsTheGroupInBeforeItsAction) {
  ConsoleRig rig;
  rig.console.clearScreen();
  std::vector<KeyEvent> ahead = keys("abc");
  ahead.push_back(kHome);
  ahead.push_back(KeyEvent{'X', 0});
  ahead.push_back(kEnter);
  rig.keyboard.typeAhead(ahead);
  EXPECT_EQ(rig.input.lineInput("leg:"), "Xbc");
  EXPECT_EQ(rig.screen.trimmedRow(1), "leg:Xbc");
}

// Works on the editor alone, without keyboard or screen. The sixteenth character fills the group
// but does not put it in; only the seventeenth does, and it then begins the next group.
TEST(PendingGroup, EditorModelKeepsAFullGroupApartFromTheNext) {
  LineEditor editor;
  for (int i = 0; i < kPendingGroupSize; ++i) {
    ASSERT_TRUE(editor.type('a'));
  }
  EXPECT_EQ(editor.text(), "");
  EXPECT_EQ(editor.pending().size(), 16U);
  ASSERT_TRUE(editor.type('b'));
  EXPECT_EQ(editor.text(), repeated(16, 'a'));
  EXPECT_EQ(editor.pending(), "b");
  // Puts in a group that is not full, as happens when another key or a pause ends the typing. The
  // cursor index counts from 0, so 17 is the place behind the last character.
  ASSERT_TRUE(editor.putPending());
  EXPECT_EQ(editor.text(), repeated(16, 'a') + "b");
  EXPECT_EQ(editor.cursor(), 17U);
}

// ---- Every key of the table on the line "ab cd" with the cursor at its end,
// followed by Y: the line each key leaves.

struct KeyCase {
  // The line is what Enter returns after the key and one Y.
  const char* name;
  KeyEvent key;
  std::string line;
  int tones;
};

class KeyOnLine : public ::testing::TestWithParam<KeyCase> {};

// The Y makes the key's effect visible: its place in the line gives the cursor position, and the
// character it replaces, if any, shows that overwriting is on.
TEST_P(KeyOnLine, Acts) {
  const KeyCase& c = GetParam();
  ConsoleRig rig;
  rig.console.clearScreen();
  rig.keyboard.type("ab cd");
  rig.keyboard.press(c.key);
  rig.keyboard.type("Y");
  rig.keyboard.press(kEnter);
  EXPECT_EQ(rig.input.lineInput(""), c.line);
  EXPECT_EQ(rig.tones(), c.tones);
}

// The cursor stands at index 5 when the key comes, so Tab adds three blanks to reach 8, and the
// previous word begins at index 3. Codes 224 and 240 are characters when their scan code is 0 but
// cursor keys when it names one. Character 13 ends the line with any scan code, so the Y after it
// is not read. F5 and Shift-F10 are reached by counting on from the first key of their row, whose
// scan codes follow each other.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyOnLine,
    ::testing::Values(
        KeyCase{"Home", kHome, "Yb cd", 0}, KeyCase{"End", kEnd, "ab cdY", 0},
        KeyCase{"Left", kLeft, "ab cY", 0}, KeyCase{"Right", kRight, "ab cd Y", 0},
        KeyCase{"Ins", kIns, "ab cdY", 0}, KeyCase{"Del", kDel, "ab cdY", 0},
        KeyCase{"CtrlLeft", kCtrlLeft, "ab Yd", 0}, KeyCase{"CtrlRight", kCtrlRight, "ab cdY", 0},
        KeyCase{"CtrlEnd", kCtrlEnd, "ab cdY", 0}, KeyCase{"Backspace", kBackspace, "ab cY", 0},
        KeyCase{"Tab", kTab, "ab cd   Y", 0}, KeyCase{"Esc", kEsc, "Y", 0},
        KeyCase{"Up", kUp, "ab cdY", 1}, KeyCase{"Down", kDown, "ab cdY", 1},
        KeyCase{"PageDown", KeyEvent{0, scan::kPageDown}, "ab cdY", 1},
        KeyCase{"CtrlPageUp", KeyEvent{0, scan::kCtrlPageUp}, "ab cdY", 1},
        KeyCase{"CtrlAt", KeyEvent{0, scan::kCtrl2}, "ab cdY", 1}, KeyCase{"F1", kF1, "ab cdY", 0},
        KeyCase{"F5", KeyEvent{0, scan::kF1 + 4}, "ab cdY", 0},
        KeyCase{"ShiftF10", KeyEvent{0, scan::kShiftF1 + 9}, "ab cdY", 1},
        KeyCase{"PadLeft224", KeyEvent{224, scan::kLeft}, "ab cY", 0},
        KeyCase{"PadHome224", KeyEvent{224, scan::kHome}, "Yb cd", 0},
        KeyCase{"PadDel224", KeyEvent{224, scan::kDelete}, "ab cdY", 0},
        KeyCase{"PadUp240", KeyEvent{240, scan::kUp}, "ab cdY", 1},
        KeyCase{"Typed240", KeyEvent{240, 0}, "ab cd\xf0Y", 0},
        KeyCase{"CtrlMEnds", KeyEvent{13, 0x32}, "ab cd", 0},
        // Glyphs of control bytes typed on a terminal: typed when the byte is
        // an ordinary character, else a key without a character.
        KeyCase{"GlyphOfCtrlAIsTyped", KeyEvent::typedGlyph(1), "ab cd\x01Y", 0},
        KeyCase{"GlyphOfCtrlZIsTyped", KeyEvent::typedGlyph(26), "ab cd\x1aY", 0},
        KeyCase{"GlyphOfCtrlCIsNoInterrupt", KeyEvent::typedGlyph(3), "ab cdY", 1},
        KeyCase{"GlyphOfEscErasesNothing", KeyEvent::typedGlyph(27), "ab cdY", 1},
        KeyCase{"GlyphOfEnterEndsNothing", KeyEvent::typedGlyph(13), "ab cdY", 1},
        KeyCase{"GlyphOfBackspaceDeletesNothing", KeyEvent::typedGlyph(8), "ab cdY", 1},
        KeyCase{"GlyphOfCtrlTIsNoKeyLabel", KeyEvent::typedGlyph(20), "ab cdY", 1}),
    rp::testing::caseName);

// ---- Glyphs typed on a terminal, through the key decoder: of the control
// bytes, only the ordinary characters are typed.

TEST(TypedGlyphs, OnlyOrdinaryControlCharactersAreTyped) {
  // These 11 bytes have no editing function, so their glyphs can be typed. The glyphs of the other
  // 20 must sound the tone and must not act as the key: the arrow glyph of byte 27, for example,
  // may not erase the line as Esc does.
  const std::set<int> ordinary = {1, 4, 15, 16, 17, 19, 22, 23, 24, 25, 26};
  for (int byte = 1; byte < 32; ++byte) {
    // A new decoder for each byte keeps the result free of anything left from the glyph before.
    KeyDecoder decoder;
    decoder.feed(cp437::utf8Glyph(static_cast<std::uint8_t>(byte)));
    const std::optional<KeyEvent> key = decoder.next();
    ASSERT_TRUE(key.has_value()) << byte;
    // The whole action is compared, not just its kind, so every other member must have its default
    // value too.
    const KeyAction expected =
        ordinary.contains(byte) ? KeyAction{EditAction::kType} : KeyAction{EditAction::kTone};
    EXPECT_EQ(keyAction(*key), expected) << byte;
  }
}

// ---- The cursor while waiting.

TEST(EditorCursor, ShownOnlyWhileWaitingInTheShapeOfTheMode) {
  ConsoleRig rig;
  rig.console.clearScreen();
  rig.keyboard.type("a");
  rig.keyboard.press(kIns);
  rig.keyboard.type("b");
  rig.keyboard.press(kLeft);
  rig.keyboard.press(kEnter);
  // Taken before lineInput, so that flushes from setting up the rig do not count.
  const std::size_t start = rig.screen.shapeAtFlush.size();
  rig.input.lineInput("");
  // One shape for each of the five waits, then one after Enter. The third is the first to show the
  // block, as Ins has just been read; typing b keeps it, and Left ends insert mode and brings the
  // underline back.
  const std::vector<CursorShape> shapes(
      rig.screen.shapeAtFlush.begin() + static_cast<std::ptrdiff_t>(start),
      rig.screen.shapeAtFlush.end());
  using enum CursorShape;
  // Hidden again once the key is read; after Enter the hidden cursor is sent
  // at once, before the program works on the answer.
  EXPECT_EQ(shapes, (std::vector<CursorShape>{kUnderline, kUnderline, kInsertBlock, kInsertBlock,
                                              kUnderline, kHidden}));
  EXPECT_EQ(rig.screen.shape, kHidden);
  EXPECT_EQ(rig.screen.shapeHistory.back(), kHidden);
}

// While keys are waiting there is nothing to wait for, so the editor neither shows the cursor nor
// sends the screen between them. Doing so for each key would make the cursor flicker and slow down
// long type-ahead.
TEST(EditorCursor, KeysTypedAheadDoNotShowTheCursor) {
  ConsoleRig rig;
  rig.console.clearScreen();
  std::vector<KeyEvent> ahead = keys("abcdef");
  ahead.push_back(kEnter);
  rig.keyboard.typeAhead(ahead);
  // Both counts are kept from before the call, because only what lineInput adds is of interest.
  const std::size_t start = rig.screen.shapeHistory.size();
  const int flushes = rig.screen.flushes;
  EXPECT_EQ(rig.input.lineInput(""), "abcdef");
  EXPECT_EQ(rig.screen.shapeHistory.size() - start, 0U);
  // One flush, at the end of the answer, with the cursor still hidden.
  EXPECT_EQ(rig.screen.flushes, flushes + 1);
  EXPECT_EQ(rig.screen.shapeAtFlush.back(), CursorShape::kHidden);
}

// The prompt takes 4 columns, so the first row holds 76 of the 90 characters and the second the
// other 14. The end of the line is therefore row 2, column 15, and Home leads back to row 1,
// column 5, behind the prompt.
TEST(EditorCursor, FollowsTheIndexAcrossRows) {
  ConsoleRig rig;
  rig.console.clearScreen();
  rig.keyboard.type(repeated(90, 'x'));
  rig.keyboard.press(kHome);
  rig.keyboard.press(kEnd);
  rig.keyboard.press(kLeft);
  rig.keyboard.press(kEnter);
  rig.input.lineInput("leg:");
  const auto& seen = rig.screen.cursorAtFlush;
  // Guards the step back of five places below, which would leave the vector if there were fewer
  // flushes.
  ASSERT_GE(seen.size(), 5U);
  EXPECT_EQ(seen.front(), (ScreenPosition{1, 5}));
  // The last five flushes belong to the wait after the final x, to Home, End and Left, and to the
  // end of the line after Enter.
  const std::vector<ScreenPosition> last(seen.end() - 5, seen.end());
  EXPECT_EQ(last, (std::vector<ScreenPosition>{{2, 15}, {1, 5}, {2, 15}, {2, 14}, {3, 1}}));
  // After Enter the cursor stands below the line's last row.
  EXPECT_EQ(rig.model.cursor(), (ScreenPosition{3, 1}));
  EXPECT_EQ(rig.screen.trimmedRow(1), "leg:" + repeated(76, 'x'));
  EXPECT_EQ(rig.screen.trimmedRow(2), repeated(14, 'x'));
}

// With the prompt, 76 characters fill all 80 columns, and the place behind the last one would be
// column 81. The cursor is shown on column 80 instead, so the first Left changes the index but not
// the visible position.
TEST(EditorCursor, AtTheEndOfAFullRowShowsOnItsLastColumn) {
  ConsoleRig rig;
  rig.console.clearScreen();
  rig.keyboard.type(repeated(76, 'x'));
  rig.keyboard.press(kLeft);
  rig.keyboard.press(kLeft);
  rig.keyboard.press(kEnter);
  rig.input.lineInput("leg:");
  const auto& seen = rig.screen.cursorAtFlush;
  const std::vector<ScreenPosition> last(seen.end() - 4, seen.end());
  // After the 76th character, on the 76th character, on the 75th; after
  // Enter at the start of the next row.
  EXPECT_EQ(last, (std::vector<ScreenPosition>{{1, 80}, {1, 80}, {1, 79}, {2, 1}}));
  // Reaching the end of a row in the middle of the screen must not move anything up.
  EXPECT_EQ(rig.screen.scrolls, 0);
}

// ---- What one echoed character costs.

struct EchoCost {
  // The cursors are indexes into the text, counted from 0. WriteCells is the number of calls and
  // cells the number of cells they cover, so one call that rewrites five cells counts as 1 and 5.
  const char* name;
  std::string before;
  std::size_t cursor;
  std::string after;
  std::size_t cursorAfter;
  int writeCells;
  int cells;
};

class EchoCosts : public ::testing::TestWithParam<EchoCost> {};

TEST_P(EchoCosts, OnlyWhatChangedIsWritten) {
  const EchoCost& c = GetParam();
  ConsoleRig rig;
  rig.console.clearScreen();
  rig.console.putText("leg:");
  // The view is made after the prompt is written and takes the current cursor position as the
  // start of its line, so index 0 is column 5.
  LineView view(rig.model);
  view.show(c.before, c.cursor);
  // Filling the screen behind the view's back marks every cell. The view still believes the old
  // text is there, so whatever it writes next shows up as a cell without the mark.
  rig.screen.fill('#');
  const ScreenCounts before = ScreenCounts::of(rig.screen);
  view.show(c.after, c.cursorAfter);
  const ScreenCounts d = ScreenCounts::of(rig.screen) - before;
  EXPECT_EQ(d.writeCells, c.writeCells);
  EXPECT_EQ(d.cells, c.cells);
  // The cursor call is expected only when the index changes. Deleting in the middle leaves it at
  // 2, so there the count must be 0.
  EXPECT_EQ(d.setCursor, c.cursor == c.cursorAfter ? 0 : 1);
  // Neither count can go down, so a sum of 0 means that both stayed at 0.
  EXPECT_EQ(d.writeRepeated + d.scrolls, 0);
  // Only the changed cells lost their fill.
  int changed = 0;
  // Checks the count against the cells themselves: a write of unchanged text would also remove the
  // mark.
  for (int col = 1; col <= 80; ++col) {
    changed += rig.screen.cell(1, col) != '#';
  }
  EXPECT_EQ(changed, c.cells);
  EXPECT_EQ(rig.screen.cursor, (ScreenPosition{1, 5 + static_cast<int>(c.cursorAfter)}));
}

// An insert rewrites everything from the cursor on: X, c, d, e and f are 5 cells. A delete writes
// d, e and f one place to the left and a blank over the old last cell, which makes 4. Erasing the
// line writes 6 blanks in one call.
INSTANTIATE_TEST_SUITE_P(
    Cases, EchoCosts,
    ::testing::Values(EchoCost{"TypedAtTheEnd", "abcdef", 6, "abcdefg", 7, 1, 1},
                      EchoCost{"OverwriteInTheMiddle", "abcdef", 2, "abXdef", 3, 1, 1},
                      EchoCost{"InsertInTheMiddle", "abcdef", 2, "abXcdef", 3, 1, 5},
                      EchoCost{"BackspaceAtTheEnd", "abcdef", 6, "abcde", 5, 1, 1},
                      EchoCost{"DeleteInTheMiddle", "abcdef", 2, "abdef", 2, 1, 4},
                      EchoCost{"EraseLineBlanksTheFreedCells", "abcdef", 6, "", 0, 1, 6}),
    rp::testing::caseName);

// The text is the same on both calls, so the view must notice that only the index differs. No
// prompt comes first here, so index 0 is column 1.
TEST(EchoCosts, CursorMoveWritesNoCell) {
  ConsoleRig rig;
  rig.console.clearScreen();
  LineView view(rig.model);
  view.show("abcdef", 6);
  const ScreenCounts before = ScreenCounts::of(rig.screen);
  view.show("abcdef", 0);
  const ScreenCounts d = ScreenCounts::of(rig.screen) - before;
  EXPECT_EQ(d.writeCells, 0);
  EXPECT_EQ(d.setCursor, 1);
  EXPECT_EQ(rig.screen.cursor, (ScreenPosition{1, 1}));
}

// A whole keystroke through lineInput: the difference between typing one
// character more and not.
ScreenCounts costOf(const Script& keys) {
  // Every call starts from its own rig, so two runs differ only in their keys and their counts can
  // be subtracted.
  ConsoleRig rig;
  rig.console.clearScreen();
  for (const KeyEvent k : keys.keys) {
    rig.keyboard.press(k);
  }
  rig.keyboard.press(kEnter);
  rig.input.lineInput("leg:");
  return ScreenCounts::of(rig.screen);
}

// The numbers are the extra cost of the one key, not the total for the script.
struct KeystrokeCost {
  const char* name;
  Script before;
  std::string key;
  int writeCells;
  int cells;
};

class KeystrokeCosts : public ::testing::TestWithParam<KeystrokeCost> {};

TEST_P(KeystrokeCosts, PerTypedCharacter) {
  const KeystrokeCost& c = GetParam();
  // A copy, because the script without the key is needed for the second run.
  Script with = c.before;
  with << c.key;
  // The subtraction cancels what both runs share: clearing the screen, the prompt, the earlier
  // keys and Enter. What remains is the cost of the extra character.
  const ScreenCounts d = costOf(with) - costOf(c.before);
  EXPECT_EQ(d.writeCells, c.writeCells);
  EXPECT_EQ(d.cells, c.cells);
  EXPECT_EQ(d.setCursor, 1);
  EXPECT_EQ(d.writeRepeated, 0);
  EXPECT_EQ(d.shapes, 2);  // shown while waiting, hidden once read
  EXPECT_EQ(d.flushes, 1);
}

// The same figures as in the view's own table for these edits, which shows that the editor adds no
// writes of its own around them.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeystrokeCosts,
    ::testing::Values(KeystrokeCost{"AtTheEnd", script() << "abcdef", "g", 1, 1},
                      KeystrokeCost{"OverwriteInTheMiddle",
                                    script() << "abcdef" << kHome << kRight << kRight, "X", 1, 1},
                      KeystrokeCost{"InsertInTheMiddle",
                                    script() << "abcdef" << kHome << kRight << kRight << kIns, "X",
                                    1, 5}),
    rp::testing::caseName);

// ---- Lines longer than the rest of the row.

TEST(LongLine, ScrollsTheWindowAndKeepsTrackOfItsStart) {
  ConsoleRig rig;
  rig.console.clearScreen();
  // Row 24 is the last row that scrolls, as row 25 is kept for the key labels. A line that starts
  // here has to push its own beginning up as soon as it needs a second row.
  rig.model.moveCursor({24, 1});
  rig.keyboard.type(repeated(100, 'x'));
  rig.keyboard.press(kHome);
  rig.keyboard.type("A");
  rig.keyboard.press(kEnd);
  rig.keyboard.press(kBackspace);
  rig.keyboard.press(kEnter);
  // The letter A has to replace the first x, which by then stands one row higher than where it was
  // typed. An editor that kept the old start row would write it in the wrong place.
  EXPECT_EQ(rig.input.lineInput("leg:"), "A" + repeated(98, 'x'));
  // The line scrolled once to make room, then the line end scrolled again.
  EXPECT_EQ(rig.screen.scrolls, 2);
  // The line now has 99 characters: A and 75 x fill the 76 columns behind the prompt, and the
  // other 23 x are on the next row. It began on row 24 and ends up on row 22 after two scrolls.
  EXPECT_EQ(rig.screen.trimmedRow(22), "leg:A" + repeated(75, 'x'));
  EXPECT_EQ(rig.screen.trimmedRow(23), repeated(23, 'x'));
  EXPECT_EQ(rig.screen.trimmedRow(24), "");
  EXPECT_EQ(rig.screen.trimmedRow(25), "");
  EXPECT_EQ(rig.model.cursor(), (ScreenPosition{24, 1}));
}

// The 170 characters take two full rows and 10 columns of a third. Home puts the cursor on row 1,
// yet Enter must go below the whole line, to row 4, or the next output would overwrite its end.
TEST(LongLine, EnterOnAnEarlierRowEndsBelowTheLastRow) {
  ConsoleRig rig;
  rig.console.clearScreen();
  rig.keyboard.type(repeated(170, 'x'));
  rig.keyboard.press(kHome);
  rig.keyboard.press(kEnter);
  rig.input.lineInput("");
  EXPECT_EQ(rig.model.cursor(), (ScreenPosition{4, 1}));
}

// A line of exactly 80 columns already ends its row, so Enter goes to row 2. Moving on once more
// for the line end would leave a blank row.
TEST(LongLine, ExactlyFullRowEndsWithoutAnEmptyRow) {
  ConsoleRig rig;
  rig.console.clearScreen();
  rig.keyboard.type(repeated(76, 'x'));
  rig.keyboard.press(kEnter);
  rig.input.lineInput("leg:");
  EXPECT_EQ(rig.model.cursor(), (ScreenPosition{2, 1}));
  // While waiting after the 80th column the cursor showed on column 80.
  EXPECT_EQ(rig.screen.trimmedRow(2), "");
}

// The rows are the expected screen from row 1 down, and the position is where the cursor stands
// after Enter.
struct EdgeCase {
  const char* name;
  std::string typed;
  std::vector<std::string> rows;
  ScreenPosition after;
};

class PromptAtTheEdge : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(PromptAtTheEdge, TypedTextStartsOnTheNextRow) {
  const EdgeCase& c = GetParam();
  ConsoleRig rig;
  rig.console.clearScreen();
  rig.keyboard.type(c.typed);
  rig.keyboard.press(kEnter);
  // 78 letters and the two characters of "? " fill all 80 columns, leaving no cell on the row for
  // typed text.
  const std::string prompt = repeated(78, 'p') + "? ";
  rig.input.lineInput(prompt);
  for (std::size_t i = 0; i < c.rows.size(); ++i) {
    // Trailing blanks are trimmed, so the expected first row ends in the question mark although
    // the prompt ends in a blank.
    EXPECT_EQ(rig.screen.trimmedRow(static_cast<int>(i) + 1), c.rows[i]) << "row " << i + 1;
  }
  EXPECT_EQ(rig.model.cursor(), c.after);
}

// Typed text begins on row 2 and Enter then goes to row 3. Without any text Enter goes to row 2
// only, as the full prompt row needs no further line end.
INSTANTIATE_TEST_SUITE_P(
    Cases, PromptAtTheEdge,
    ::testing::Values(EdgeCase{"Typed", "ab", {repeated(78, 'p') + "?", "ab", ""}, {3, 1}},
                      EdgeCase{"EnterAlone", "", {repeated(78, 'p') + "?", ""}, {2, 1}}),
    rp::testing::caseName);

// ---- The key-label row from the editor.

TEST(KeyLabels, CtrlTShowsTheRowWithoutMovingTheCursorAndTheFlagOutlivesThePrompt) {
  ConsoleRig rig;
  rig.console.clearScreen();
  // The literal is split because c is a hexadecimal digit and would otherwise be taken as part of
  // the escape before it.
  rig.keyboard.type(
      "ab\x14"
      "c");
  rig.keyboard.press(kEnter);
  EXPECT_EQ(rig.input.lineInput("leg:"), "abc");
  // The labels are 8 columns apart, so 1, 2 and 3 stand in columns 1, 9 and 17.
  EXPECT_EQ(rig.screen.row(25).substr(0, 17), "1       2       3");
  EXPECT_EQ(rig.screen.trimmedRow(1), "leg:abc");
  // The state is kept by the screen model, not by the editor, so it is still set when the first
  // lineInput has returned. The second prompt's Ctrl-T therefore turns the row off and blanks it.
  EXPECT_TRUE(rig.model.keyLabelsShown());
  rig.keyboard.type("\x14");
  rig.keyboard.press(kEnter);
  EXPECT_EQ(rig.input.lineInput("leg:"), "");
  EXPECT_EQ(rig.screen.trimmedRow(25), "");
  EXPECT_FALSE(rig.model.keyLabelsShown());
}

// Many keys that are not characters end insert mode, but Ctrl-T may not: the X must push "abc"
// along, where overwriting would give "Xbc".
TEST(KeyLabels, CtrlTKeepsInsertMode) {
  ConsoleRig rig;
  rig.console.clearScreen();
  rig.keyboard.type("abc");
  rig.keyboard.press(kHome);
  rig.keyboard.press(kIns);
  rig.keyboard.type("\x14X");
  rig.keyboard.press(kEnter);
  EXPECT_EQ(rig.input.lineInput(""), "Xabc");
}

}  // namespace
}  // namespace rp
