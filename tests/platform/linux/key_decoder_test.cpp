/*
 * Feeds terminal byte sequences to KeyDecoder and compares the key events that come out. Bytes go
 * in through feed, finished keys are taken with next until it returns nothing, and flushPending
 * stands for the reader's timeout, which settles bytes that could still be the start of something
 * longer. One table of sequences drives the main test and is also searched for an event that must
 * not occur. The other tests cover what a table row cannot show: held and overlong input, broken
 * UTF-8, several keys in one read, clearing, and keys taken from a terminal description.
 */
#include "platform/linux/key_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/fakes/case_name.h"

namespace rp {
namespace {

// Empties the decoder's queue but does not flush, so a sequence that is still held yields no event
// here. The decoder belongs to the caller, who can ask it afterwards whether something is left.
std::vector<KeyEvent> decodeAll(KeyDecoder& decoder, std::string_view bytes, bool byteByByte) {
  if (byteByByte) {
    // The cast selects the single-byte overload of feed and keeps bytes above 127 from turning
    // negative.
    for (char c : bytes) decoder.feed(static_cast<std::uint8_t>(c));
  } else {
    decoder.feed(bytes);
  }
  std::vector<KeyEvent> events;
  while (auto event = decoder.next()) events.push_back(*event);
  return events;
}

struct SequenceCase {
  const char* name;
  // A string rather than a char pointer, so that it can hold a zero byte. The Ctrl-@ row builds it
  // with a count, since a literal would end at the zero and give an empty string.
  std::string bytes;
  KeyEvent event;
};

// Lets a failure message show the row's name instead of a dump of its bytes.
std::ostream& operator<<(std::ostream& os, const SequenceCase& c) { return os << c.name; }

// Each sequence is one key event, complete as soon as its last byte is in,
// whether it comes in one read or byte by byte.
class SequenceTest : public ::testing::TestWithParam<SequenceCase> {};

// Both ways of feeding must give the same single event, because a read may split a sequence
// anywhere. There is no flush, so a row that needed the timeout would fail with zero events.
TEST_P(SequenceTest, DecodesToOneEventWithoutWaiting) {
  const SequenceCase& c = GetParam();
  for (bool byteByByte : {false, true}) {
    KeyDecoder decoder;
    const std::vector<KeyEvent> events = decodeAll(decoder, c.bytes, byteByByte);
    ASSERT_EQ(events.size(), 1u) << (byteByByte ? "byte by byte" : "at once");
    EXPECT_EQ(events[0].character, c.event.character);
    EXPECT_EQ(events[0].scan, c.event.scan);
    // The kind matters where character and scan do not settle the key: a typed heart carries
    // character 3 just as Ctrl-C does, but is expected as a typed glyph.
    EXPECT_EQ(events[0].kind, c.event.kind);
    EXPECT_FALSE(decoder.holdsPartial());
  }
}

// An event is written as {character, scan}, with character 0 for a key that has none. F1 to F10
// count up from scan::kF1, so F5 is kF1 + 4, while F11 and F12 have constants of their own. The
// numbers in the sequences have gaps: F5 is 15 but F6 is 17, so the scan code cannot be had by
// subtracting 11. Some literals are split after \x1b because a hex escape takes in every hex digit
// that follows; unsplit, the "a" of Alt-A would become part of the escape.
const SequenceCase kKeyTable[] = {
    // The keys the line editor acts on.
    {"Enter", "\r", {13, scan::kEnter}},
    {"CtrlJ", "\n", {10, scan::kEnter}},
    {"Del127IsBackspace", "\x7f", {8, scan::kBackspace}},
    {"BsIsBackspace", "\b", {8, scan::kBackspace}},
    {"Tab", "\t", {9, scan::kTab}},
    {"CtrlC", "\x03", {3, scan::kCtrlC}},
    {"CtrlAt", std::string(1, '\0'), {0, scan::kCtrl2}},
    {"CtrlA", "\x01", {1, 0}},
    {"CtrlR", "\x12", {18, 0}},
    {"CtrlBackslash", "\x1c", {28, 0}},
    {"CtrlRightBracket", "\x1d", {29, 0}},
    {"CtrlUnderscore", "\x1f", {31, 0}},
    {"Letter", "a", {'a', 0}},
    {"Blank", " ", {' ', 0}},
    {"Tilde", "~", {'~', 0}},
    {"LeftCsi", "\x1b[D", {0, scan::kLeft}},
    {"LeftSs3", "\x1bOD", {0, scan::kLeft}},
    {"RightCsi", "\x1b[C", {0, scan::kRight}},
    {"RightSs3", "\x1bOC", {0, scan::kRight}},
    {"UpCsi", "\x1b[A", {0, scan::kUp}},
    {"DownSs3", "\x1bOB", {0, scan::kDown}},
    {"HomeCsiH", "\x1b[H", {0, scan::kHome}},
    {"HomeSs3H", "\x1bOH", {0, scan::kHome}},
    {"HomeTilde1", "\x1b[1~", {0, scan::kHome}},
    {"HomeTilde7", "\x1b[7~", {0, scan::kHome}},
    {"EndCsiF", "\x1b[F", {0, scan::kEnd}},
    {"EndSs3F", "\x1bOF", {0, scan::kEnd}},
    {"EndTilde4", "\x1b[4~", {0, scan::kEnd}},
    {"EndTilde8", "\x1b[8~", {0, scan::kEnd}},
    {"Insert", "\x1b[2~", {0, scan::kInsert}},
    {"Delete", "\x1b[3~", {0, scan::kDelete}},
    {"PageUp", "\x1b[5~", {0, scan::kPageUp}},
    {"PageDown", "\x1b[6~", {0, scan::kPageDown}},
    {"CtrlLeft", "\x1b[1;5D", {0, scan::kCtrlLeft}},
    {"CtrlRight", "\x1b[1;5C", {0, scan::kCtrlRight}},
    {"CtrlEnd", "\x1b[1;5F", {0, scan::kCtrlEnd}},
    {"CtrlHome", "\x1b[1;5H", {0, scan::kCtrlHome}},
    {"CtrlPageDown", "\x1b[6;5~", {0, scan::kCtrlPageDown}},
    {"CtrlPageUp", "\x1b[5;5~", {0, scan::kCtrlPageUp}},
    {"CtrlUp", "\x1b[1;5A", {0, scan::kCtrlUp}},
    {"CtrlLeftOldXterm", "\x1bO5D", {0, scan::kCtrlLeft}},
    {"CtrlLeftRxvt", "\x1bOd", {0, scan::kCtrlLeft}},
    {"CtrlEndRxvt", "\x1b[8^", {0, scan::kCtrlEnd}},
    {"ShiftTab", "\x1b[Z", {0, scan::kTab}},
    {"F1Ss3", "\x1bOP", {0, scan::kF1}},
    {"F4Ss3", "\x1bOS", {0, scan::kF1 + 3}},
    {"F1Tilde", "\x1b[11~", {0, scan::kF1}},
    {"F5", "\x1b[15~", {0, scan::kF1 + 4}},
    {"F6", "\x1b[17~", {0, scan::kF1 + 5}},
    {"F10", "\x1b[21~", {0, scan::kF10}},
    {"F11", "\x1b[23~", {0, scan::kF11}},
    {"F12", "\x1b[24~", {0, scan::kF12}},
    {"F1LinuxConsole", "\x1b[[A", {0, scan::kF1}},
    {"F5LinuxConsole", "\x1b[[E", {0, scan::kF1 + 4}},
    // Modifier forms: ;2 Shift, ;3 Alt, ;5 Ctrl, ;6 Ctrl-Shift, ;7 Ctrl-Alt.
    {"ShiftLeftActsAsLeft", "\x1b[1;2D", {0, scan::kLeft}},
    {"ShiftHome", "\x1b[1;2H", {0, scan::kHome}},
    {"AltLeft", "\x1b[1;3D", {0, scan::kAltLeft}},
    {"AltUp", "\x1b[1;3A", {0, scan::kAltUp}},
    {"CtrlShiftRight", "\x1b[1;6C", {0, scan::kCtrlRight}},
    {"CtrlAltLeftIsAlt", "\x1b[1;7D", {0, scan::kAltLeft}},
    {"ShiftDelete", "\x1b[3;2~", {0, scan::kDelete}},
    {"CtrlDelete", "\x1b[3;5~", {0, scan::kCtrlDelete}},
    {"AltPageDown", "\x1b[6;3~", {0, scan::kAltPageDown}},
    {"ShiftF1", "\x1b[1;2P", {0, scan::kShiftF1}},
    {"CtrlF2", "\x1b[1;5Q", {0, scan::kCtrlF1 + 1}},
    {"AltF4", "\x1b[1;3S", {0, scan::kAltF1 + 3}},
    {"ShiftF5", "\x1b[15;2~", {0, scan::kShiftF1 + 4}},
    {"CtrlF10", "\x1b[21;5~", {0, scan::kCtrlF1 + 9}},
    {"AltF10", "\x1b[21;3~", {0, scan::kAltF1 + 9}},
    {"ShiftF11", "\x1b[23;2~", {0, scan::kShiftF11}},
    {"CtrlF12", "\x1b[24;5~", {0, scan::kCtrlF12}},
    {"AltF12", "\x1b[24;3~", {0, scan::kAltF12}},
    {"ShiftF3Rxvt", "\x1b[25~", {0, scan::kShiftF1 + 2}},
    // Esc at once followed by a key: its Alt form, a key without a character.
    {"AltA",
     "\x1b"
     "a",
     {0, 0x1E}},
    {"AltShiftA",
     "\x1b"
     "A",
     {0, 0x1E}},
    {"AltQ", "\x1bq", {0, 0x10}},
    {"AltM", "\x1bm", {0, 0x32}},
    {"AltX", "\x1bx", {0, 0x2D}},
    {"Alt1",
     "\x1b"
     "1",
     {0, scan::kAlt1}},
    {"Alt0",
     "\x1b"
     "0",
     {0, scan::kAlt1 + 9}},
    {"AltEquals", "\x1b=", {0, scan::kAlt1 + 11}},
    {"AltExclamationIsAlt1", "\x1b!", {0, scan::kAlt1}},
    {"AltBackspace", "\x1b\x7f", {0, scan::kBackspace}},
    {"AltEnter", "\x1b\r", {0, scan::kEnter}},
    {"AltTab", "\x1b\t", {0, scan::kAltTab}},
    {"AltCtrlC", "\x1b\x03", {0, 0x2E}},
    {"AltEscUp", "\x1b\x1b[A", {0, scan::kAltUp}},
    {"AltEscF1", "\x1b\x1bOP", {0, scan::kAltF1}},
    {"AltUtf8", "\x1b\xc3\xa9", KeyEvent::unknown()},
    // Typed UTF-8 characters become their code page 437 byte.
    {"EAcute", "\xc3\xa9", {130, 0}},
    {"Degree", "\xc2\xb0", {248, 0}},
    {"BoxDrawing", "\xe2\x94\x80", {196, 0}},
    {"Beta", "\xce\xb2", {225, 0}},
    {"NoBreakSpace", "\xc2\xa0", {255, 0}},
    {"HouseIs127", "\xe2\x8c\x82", {127, 0}},
    // Glyphs of control bytes are told apart from the control keys; the line
    // editor's key table decides what they do.
    {"SmileyIsCtrlA", "\xe2\x98\xba", KeyEvent::typedGlyph(1)},
    {"UpArrowGlyphIsCtrlX", "\xe2\x86\x91", KeyEvent::typedGlyph(24)},
    {"HeartIsNotCtrlC", "\xe2\x99\xa5", KeyEvent::typedGlyph(3)},
    {"LeftArrowGlyphIsNotEsc", "\xe2\x86\x90", KeyEvent::typedGlyph(27)},
    {"NoteIsNotEnter", "\xe2\x99\xaa", KeyEvent::typedGlyph(13)},
    {"EuroIsMissing", "\xe2\x82\xac", KeyEvent::unknown()},
    {"FourByteEmoji", "\xf0\x9f\x98\x80", KeyEvent::unknown()},
    {"C1Control", "\xc2\x85", KeyEvent::unknown()},
    // Unknown sequences are one unknown key, swallowed whole.
    {"UnknownCsi", "\x1b[99~", KeyEvent::unknown()},
    {"UnknownCsiWithIntermediate", "\x1b[2 q", KeyEvent::unknown()},
    {"UnknownPrivateCsi", "\x1b[?1;2c", KeyEvent::unknown()},
    {"UnknownSs3", "\x1bOz", KeyEvent::unknown()},
    {"KeypadCenter", "\x1b[E", {0, scan::kCenter}},
    {"KeypadEnterApplicationMode", "\x1bOM", {13, scan::kEnter}},
};

// The leading colons are needed: inside rp, a plain testing would find rp::testing, the project's
// own namespace, before the one of GoogleTest.
INSTANTIATE_TEST_SUITE_P(KeyTable, SequenceTest, ::testing::ValuesIn(kKeyTable),
                         rp::testing::caseName);

TEST(KeyDecoderTest, NoKeyEverDecodesAsInterrupt) {
  // {0, 0} is Ctrl-Break to the line editor: no sequence may produce it.
  constexpr KeyEvent kCtrlBreak{0, 0};
  // Checks the expected events, not the decoder; SequenceTest is what ties the two together. A new
  // row that expects {0, 0} is caught here.
  for (const SequenceCase& c : kKeyTable) {
    EXPECT_NE(c.event, kCtrlBreak) << c.name;
  }
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
  // Byte 0 is the closest case: it must come out as {0, scan::kCtrl2}, not as {0, 0}.
  for (int byte = 0; byte < 256; ++byte) {
    KeyDecoder decoder;
    decoder.feed(static_cast<std::uint8_t>(byte));
    // Without the flush, bytes that the decoder holds, such as Esc or the first byte of a UTF-8
    // character, would yield no event and go unchecked.
    decoder.flushPending();
    while (auto event = decoder.next()) {
      EXPECT_NE(*event, kCtrlBreak) << byte;
    }
  }
}

TEST(KeyDecoderTest, OtherControlAndPrintableBytesAreTheirCharacter) {
  // Runs from 1 to 126. The bytes skipped below carry a scan code besides their character, as 13
  // does with scan::kEnter, except 27, which is held as a possible start of a sequence. Bytes 0
  // and 127 have rows in the table, and those above 127 belong to UTF-8.
  for (int byte = 1; byte < 127; ++byte) {
    if (byte == 3 || byte == 8 || byte == 9 || byte == 10 || byte == 13 || byte == 27) continue;
    KeyDecoder decoder;
    decoder.feed(static_cast<std::uint8_t>(byte));
    EXPECT_EQ(decoder.next(), (KeyEvent{static_cast<std::uint8_t>(byte), 0})) << byte;
    EXPECT_FALSE(decoder.holdsPartial()) << byte;
  }
}

// A lone Esc byte may be the key itself or the start of an arrow key, so the decoder cannot decide
// until more bytes or the timeout arrive. holdsPartial tells the reader that a timeout is needed.
TEST(KeyDecoderTest, LoneEscWaitsThenIsEscOnFlush) {
  KeyDecoder decoder;
  decoder.feed(0x1B);
  EXPECT_FALSE(decoder.hasEvent());
  EXPECT_TRUE(decoder.holdsPartial());
  decoder.flushPending();
  EXPECT_EQ(decoder.next(), (KeyEvent{27, scan::kEsc}));
  EXPECT_FALSE(decoder.holdsPartial());
}

TEST(KeyDecoderTest, EscThenLetterAfterTimeoutIsEscAndLetter) {
  KeyDecoder decoder;
  decoder.feed(0x1B);
  // The flush is what separates the two keys. Without it the same bytes are Alt-X, as in the
  // table, a single event {0, 0x2D}.
  decoder.flushPending();
  decoder.feed('x');
  EXPECT_EQ(decoder.next(), (KeyEvent{27, scan::kEsc}));
  EXPECT_EQ(decoder.next(), (KeyEvent{'x', 0}));
}

// Bytes that make no event by themselves, and the events they turn into once the timeout has
// passed.
struct FlushCase {
  const char* name;
  std::string held;
  std::vector<KeyEvent> events;
};

TEST(KeyDecoderTest, WhatIsHeldAtTheTimeoutBecomesKeys) {
  // Esc with one more byte is still a possible key press, so it becomes that key with Alt. A
  // sequence that already has parameters is not, and becomes one unknown key instead of leaking
  // "1;5" as typed text. The last row holds the first two bytes of a three-byte character.
  const FlushCase cases[] = {
      {"EscBracketIsAltBracket", "\x1b[", {{0, 0x1A}}},
      {"EscOIsAltO", "\x1bO", {{0, 0x18}}},
      {"EscEscIsAltEsc", "\x1b\x1b", {{0, scan::kEsc}}},
      {"CutOffCsiIsOneUnknownKey", "\x1b[1;5", {KeyEvent::unknown()}},
      {"CutOffUtf8IsOneUnknownKey", "\xe2\x94", {KeyEvent::unknown()}},
  };
  for (const FlushCase& c : cases) {
    KeyDecoder decoder;
    decoder.feed(c.held);
    // Shows that the events checked below come from the flush and not from the feed.
    EXPECT_FALSE(decoder.hasEvent()) << c.name;
    decoder.flushPending();
    std::vector<KeyEvent> events;
    while (auto event = decoder.next()) events.push_back(*event);
    EXPECT_EQ(events, c.events) << c.name;
    EXPECT_FALSE(decoder.holdsPartial()) << c.name;
  }
}

// Pasted garbage: a control sequence that never finishes. However long, it
// is held only up to the bound and ends as one unknown key; nothing of it
// turns up as typed text, and the key after it is decoded as usual.
struct UnfinishedCase {
  const char* name;
  std::string start;  // the sequence's introducer
  char filler;        // repeated for 1 MB
  std::string end;    // what ends it ("": the reader's timeout)
  std::vector<KeyEvent> events;
};

TEST(KeyDecoderTest, AMegabyteOfUnfinishedSequenceIsOneUnknownKey) {
  constexpr KeyEvent kUnknown = KeyEvent::unknown();
  constexpr std::size_t kMegabyte = 1 << 20;
  // Feeding in pieces allows the held amount to be sampled along the way. With a two-byte
  // introducer there are 1048578 bytes, which makes 4096 full pieces and a last one of 2 bytes.
  constexpr std::size_t kPiece = 256;
  // In the rows with a final byte, that byte closes the skipped sequence and the letter after it
  // is typed text. Enter differs: it breaks the sequence off and still counts as a key itself.
  const UnfinishedCase cases[] = {
      {"CsiDigitsThenFinalByte", "\x1b[", '7', "~a", {kUnknown, {'a', 0}}},
      {"CsiDigitsThenTimeout", "\x1b[", '1', "", {kUnknown}},
      {"CsiParametersBrokenOffByEnter", "\x1b[", ';', "\r", {kUnknown, {13, scan::kEnter}}},
      {"Ss3DigitsThenFinalByte", "\x1bO", '5', "Pb", {kUnknown, {'b', 0}}},
      // The Esc in front is Esc alone: what follows it is too long to be a
      // key with Alt.
      {"AltCsiDigits", "\x1b\x1b[", '2', "~c", {{27, scan::kEsc}, kUnknown, {'c', 0}}},
  };
  for (const UnfinishedCase& c : cases) {
    KeyDecoder decoder;
    std::string bytes = c.start + std::string(kMegabyte, c.filler);
    std::vector<KeyEvent> events;
    std::size_t mostHeld = 0;
    for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
      decoder.feed(std::string_view(bytes).substr(at, kPiece));
      // Sampled before the events are taken, right after each feed, since the bound has to hold
      // all through the input and not merely at its end.
      mostHeld = std::max(mostHeld, decoder.heldBytes());
      while (auto event = decoder.next()) events.push_back(*event);
    }
    if (c.end.empty()) {
      decoder.flushPending();
    } else {
      decoder.feed(c.end);
    }
    while (auto event = decoder.next()) events.push_back(*event);
    EXPECT_LE(mostHeld, KeyDecoder::kMaxHeldSequence) << c.name;
    EXPECT_EQ(events, c.events) << c.name;
    // Either ending must also stop the skipping; otherwise the next key typed would be swallowed
    // as part of the old sequence.
    EXPECT_FALSE(decoder.awaitsPause()) << c.name;
  }
}

// Once an overlong sequence is one unknown key, the rest of it that is
// still coming is skipped: no key waits for it (the reader shows the cursor
// and waits for the next key), but the skipping ends only at a pause.
TEST(KeyDecoderTest, TheSkippedRestOfAnOverlongSequenceMakesNoKeyWait) {
  KeyDecoder decoder;
  // The introducer adds two bytes to a filler that is already as long as the bound, so the decoder
  // has to give up within this feed. The unknown key comes out without a flush.
  decoder.feed("\x1b[" + std::string(KeyDecoder::kMaxHeldSequence, '1'));
  EXPECT_EQ(decoder.next(), (KeyEvent::unknown()));
  decoder.feed("111");
  EXPECT_FALSE(decoder.hasEvent());
  // The two questions differ at this point: holdsPartial asks whether a key may still come of the
  // bytes, awaitsPause whether a pause would change the decoder's state. A reader that looked at
  // the first alone would not know to flush.
  EXPECT_FALSE(decoder.holdsPartial()) << "no key can come of the skipped bytes";
  EXPECT_TRUE(decoder.awaitsPause()) << "the skipping ends at a pause";
  decoder.flushPending();
  EXPECT_FALSE(decoder.awaitsPause());
  // The same byte that was skipped before the flush is now an ordinary digit.
  decoder.feed("1");
  EXPECT_EQ(decoder.next(), (KeyEvent{'1', 0})) << "typed after the pause";
}

TEST(KeyDecoderTest, ARunOfEscBytesIsAltEscPairsWithoutNesting) {
  KeyDecoder decoder;
  // The count is odd on purpose: 100000 bytes form 50000 pairs, and the last Esc joins the x,
  // which gives 50001 events. A decoder that called itself for the key after each Esc would go
  // very deep here.
  decoder.feed(std::string(100001, '\x1b') + "x");
  decoder.flushPending();
  std::vector<KeyEvent> events;
  while (auto event = decoder.next()) events.push_back(*event);
  ASSERT_EQ(events.size(), 50001u);
  EXPECT_EQ(events.front(), (KeyEvent{0, scan::kEsc}));  // Alt-Esc
  EXPECT_EQ(events.back(), (KeyEvent{0, 0x2D}));         // Alt-x after the last Esc
}

TEST(KeyDecoderTest, UnknownSequenceIsSwallowedAndTheRestDecodes) {
  KeyDecoder decoder;
  // The x is the final byte of the unknown sequence and is swallowed with it, so the typed text
  // starts at "a". The Left key at the end shows that sequences are recognised again afterwards.
  decoder.feed("\x1b[123;45;67xab\x1b[D");
  std::vector<KeyEvent> events;
  while (auto event = decoder.next()) events.push_back(*event);
  const std::vector<KeyEvent> expected = {
      KeyEvent::unknown(), {'a', 0}, {'b', 0}, {0, scan::kLeft}};
  EXPECT_EQ(events, expected);
}

TEST(KeyDecoderTest, SequenceBrokenOffByAControlByteEndsThere) {
  KeyDecoder decoder;
  // A carriage return cannot be part of the parameters, so it ends the sequence and is then
  // decoded as Enter. Dropping it would lose a key the user pressed.
  decoder.feed("\x1b[12\r");
  std::vector<KeyEvent> events;
  while (auto event = decoder.next()) events.push_back(*event);
  const std::vector<KeyEvent> expected = {KeyEvent::unknown(), {13, scan::kEnter}};
  EXPECT_EQ(events, expected);
}

TEST(KeyDecoderTest, InvalidUtf8SwallowsOnlyTheBrokenBytes) {
  KeyDecoder decoder;
  // Three kinds of damage: a continuation byte without a lead, a lead byte followed by a letter,
  // and the three-byte form of the surrogate U+D800, which UTF-8 does not allow. Each gives one
  // unknown key, and the letter after it must survive. The pieces are separate literals so that
  // the letters are not read as hex digits.
  decoder.feed(
      "\x80"
      "a"
      "\xc3"
      "b"
      "\xed\xa0\x80"
      "c");
  std::vector<KeyEvent> events;
  while (auto event = decoder.next()) events.push_back(*event);
  const std::vector<KeyEvent> expected = {
      KeyEvent::unknown(), {'a', 0}, KeyEvent::unknown(), {'b', 0}, KeyEvent::unknown(), {'c', 0}};
  EXPECT_EQ(events, expected);
}

TEST(KeyDecoderTest, TypedAheadKeysComeOutInOrder) {
  KeyDecoder decoder;
  // Plain characters, an escape sequence, a two-byte character and control bytes in one feed, so a
  // queue that let single bytes overtake sequences would show up as a wrong order.
  decoder.feed("12\x1b[1;5D\xc2\xb0\x7f\r");
  std::vector<KeyEvent> events;
  while (auto event = decoder.next()) events.push_back(*event);
  const std::vector<KeyEvent> expected = {
      {'1', 0},          {'2', 0}, {0, scan::kCtrlLeft}, {248, 0}, {8, scan::kBackspace},
      {13, scan::kEnter}};
  EXPECT_EQ(events, expected);
}

TEST(KeyDecoderTest, ClearDropsHeldBytesAndEvents) {
  KeyDecoder decoder;
  // Leaves both kinds of state behind: two finished events and a held introducer. If the
  // introducer outlived clear, the "A" fed below would complete it and come out as the Up key.
  decoder.feed("ab\x1b[");
  decoder.clear();
  EXPECT_FALSE(decoder.hasEvent());
  EXPECT_FALSE(decoder.holdsPartial());
  decoder.feed("A");
  EXPECT_EQ(decoder.next(), (KeyEvent{'A', 0}));
}

// A terminal description whose keys differ from xterm's.
TEST(KeyDecoderTest, TerminfoKeysAreTakenAndWinOverBuiltInForms) {
  // Function keys are numbered on through the modifiers in steps of twelve: kf13 is 12 + 1,
  // Shift-F1; kf25 is 24 + 1, Ctrl-F1; kf49 is 48 + 1, Alt-F1.
  const std::map<std::string, std::string> caps = {
      {"kcub1", "\x1b[D"},    // same as built in
      {"khome", "\x1b[1~"},   // same as built in
      {"kLFT5", "\x1b[5D"},   // an old terminal's Ctrl-Left
      {"kEND5", "\x1bOw"},    // made-up Ctrl-End
      {"kf1", "\x1b[11~"},    // VT220 style
      {"kf13", "\x1b[1;2P"},  // Shift-F1
      {"kf25", "\x1b[1;5P"},  // Ctrl-F1
      {"kf49", "\x1b[1;3P"},  // Alt-F1
      {"kcbt", "\x1b[Z"},     // Shift-Tab
      {"kbs", "\x7f"},        // single bytes are not sequences: ignored
      {"kdch1", "\x1b[3~"},   // Delete
      {"kNXT5", "\x1b[6^"},   // Ctrl-PgDn
      {"kUP3", "\x1b[1;9A"},  // Alt-Up, Meta flavour
  };
  KeyDecoder decoder;
  // The callback answers null for a capability the terminal does not have. The pointers it returns
  // point into caps, which lives until the end of the test.
  decoder.addTerminfoKeys([&caps](const char* name) -> const char* {
    auto it = caps.find(name);
    return it == caps.end() ? nullptr : it->second.c_str();
  });
  const SequenceCase expected[] = {
      {"kLFT5", "\x1b[5D", {0, scan::kCtrlLeft}}, {"kEND5", "\x1bOw", {0, scan::kCtrlEnd}},
      {"kf13", "\x1b[1;2P", {0, scan::kShiftF1}}, {"kf25", "\x1b[1;5P", {0, scan::kCtrlF1}},
      {"kf49", "\x1b[1;3P", {0, scan::kAltF1}},   {"kcbt", "\x1b[Z", {0, scan::kTab}},
      {"kbs", "\x7f", {8, scan::kBackspace}},     {"kNXT5", "\x1b[6^", {0, scan::kCtrlPageDown}},
      {"kUP3", "\x1b[1;9A", {0, scan::kAltUp}},   {"kcub1", "\x1b[D", {0, scan::kLeft}},
  };
  // One decoder serves all rows, so each must leave it empty; a leftover event would be taken for
  // the answer to the next row. The kbs row still expects Backspace, which comes from the built-in
  // handling of byte 127.
  for (const SequenceCase& c : expected) {
    decoder.feed(c.bytes);
    EXPECT_EQ(decoder.next(), c.event) << c.name;
    EXPECT_FALSE(decoder.hasEvent()) << c.name;
  }
}

// Names are taken in a fixed order and a later one wins, also when it
// gives a string back the key the built-in forms decode it to.
TEST(KeyDecoderTest, ALaterTerminfoNameWinsForTheSameString) {
  // The order that counts is the one in which addTerminfoKeys asks for names, not the order of
  // this map. The map sorts capitals first, so kich1 comes after kLFT5 here; taken in that order,
  // Insert would win.
  const std::map<std::string, std::string> caps = {
      {"kich1", "\x1b[1;5D"},  // a broken description: Insert on Ctrl-Left's string
      {"kLFT5", "\x1b[1;5D"},  // Ctrl-Left, as built in
      {"kdch1", "\x1b[1;5C"},  // Delete on Ctrl-Right's string, and nothing after it
  };
  KeyDecoder decoder;
  decoder.addTerminfoKeys([&caps](const char* name) -> const char* {
    auto it = caps.find(name);
    return it == caps.end() ? nullptr : it->second.c_str();
  });
  decoder.feed("\x1b[1;5D\x1b[1;5C");
  EXPECT_EQ(decoder.next(), (KeyEvent{0, scan::kCtrlLeft}));
  // No later name claims this string, so the description's Delete replaces the built-in
  // Ctrl-Right.
  EXPECT_EQ(decoder.next(), (KeyEvent{0, scan::kDelete}));
  EXPECT_FALSE(decoder.hasEvent());
}

// The Alt form is found from the scan code: plain and Ctrl keys lead to the same Alt key, and
// function keys keep their offset, so F3 at kF1 + 2 becomes kAltF1 + 2. A key with no Alt form,
// like kCtrl2, comes back unchanged.
TEST(KeyDecoderTest, AltFormsOfKeysWithoutACharacter) {
  EXPECT_EQ(altForm({0, scan::kLeft}), (KeyEvent{0, scan::kAltLeft}));
  EXPECT_EQ(altForm({0, scan::kCtrlHome}), (KeyEvent{0, scan::kAltHome}));
  EXPECT_EQ(altForm({0, scan::kF1 + 2}), (KeyEvent{0, scan::kAltF1 + 2}));
  EXPECT_EQ(altForm({0, scan::kF12}), (KeyEvent{0, scan::kAltF12}));
  EXPECT_EQ(altForm({0, scan::kTab}), (KeyEvent{0, scan::kAltTab}));
  EXPECT_EQ(altForm({0, scan::kCtrl2}), (KeyEvent{0, scan::kCtrl2}));
}

}  // namespace
}  // namespace rp
