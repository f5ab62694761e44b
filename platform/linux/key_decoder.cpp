#include "platform/linux/key_decoder.h"

#include <algorithm>
#include <array>

#include "platform/linux/cp437.h"

namespace rp {
namespace {

constexpr char kEscChar = '\x1b';
const std::string kCsi = "\x1b[";
const std::string kSs3 = "\x1bO";

// The four PC codes of a key without a character: alone, with Shift, with
// Ctrl, with Alt. A PC keyboard reports Shift with the cursor pad as the
// plain key, so Shift-Left moves left.
struct KeyCodes {
  std::uint8_t plain, shift, ctrl, alt;
};

constexpr KeyCodes kUp{scan::kUp, scan::kUp, scan::kCtrlUp, scan::kAltUp};
constexpr KeyCodes kDown{scan::kDown, scan::kDown, scan::kCtrlDown, scan::kAltDown};
constexpr KeyCodes kLeft{scan::kLeft, scan::kLeft, scan::kCtrlLeft, scan::kAltLeft};
constexpr KeyCodes kRight{scan::kRight, scan::kRight, scan::kCtrlRight, scan::kAltRight};
constexpr KeyCodes kHome{scan::kHome, scan::kHome, scan::kCtrlHome, scan::kAltHome};
constexpr KeyCodes kEnd{scan::kEnd, scan::kEnd, scan::kCtrlEnd, scan::kAltEnd};
constexpr KeyCodes kPageUp{scan::kPageUp, scan::kPageUp, scan::kCtrlPageUp, scan::kAltPageUp};
constexpr KeyCodes kPageDown{scan::kPageDown, scan::kPageDown, scan::kCtrlPageDown,
                             scan::kAltPageDown};
constexpr KeyCodes kInsert{scan::kInsert, scan::kInsert, scan::kCtrlInsert, scan::kAltInsert};
constexpr KeyCodes kDelete{scan::kDelete, scan::kDelete, scan::kCtrlDelete, scan::kAltDelete};
constexpr KeyCodes kCenter{scan::kCenter, scan::kCenter, scan::kCtrlCenter, scan::kCenter};

constexpr KeyCodes functionKey(int n) {  // n = 1..12
  if (n == 11) return {scan::kF11, scan::kShiftF11, scan::kCtrlF11, scan::kAltF11};
  if (n == 12) return {scan::kF12, scan::kShiftF12, scan::kCtrlF12, scan::kAltF12};
  const auto i = static_cast<std::uint8_t>(n - 1);
  return {static_cast<std::uint8_t>(scan::kF1 + i), static_cast<std::uint8_t>(scan::kShiftF1 + i),
          static_cast<std::uint8_t>(scan::kCtrlF1 + i),
          static_cast<std::uint8_t>(scan::kAltF1 + i)};
}

// xterm's modifier parameter is 1 + a bit set: 1 Shift, 2 Alt, 4 Ctrl, 8 Meta
// (taken as Alt). Alt wins over Ctrl, Ctrl over Shift, as the PC codes only
// know one of them.
KeyEvent withModifier(KeyCodes key, int parameter) {
  const int bits = parameter - 1;
  if (bits & (2 | 8)) return {0, key.alt};
  if (bits & 4) return {0, key.ctrl};
  if (bits & 1) return {0, key.shift};
  return {0, key.plain};
}

const KeyCodes* findByScan(std::uint8_t code) {
  static constexpr std::array<KeyCodes, 11> kPad = {
      kUp, kDown, kLeft, kRight, kHome, kEnd, kPageUp, kPageDown, kInsert, kDelete, kCenter};
  for (const KeyCodes& key : kPad) {
    if (key.plain == code || key.shift == code || key.ctrl == code || key.alt == code) return &key;
  }
  return nullptr;
}

// The PC Alt code of the key that types a character: letters by their key,
// shifted symbols by the key they share with the unshifted one.
std::uint8_t altScanOfCharacter(std::uint8_t c) {
  static constexpr std::string_view kLetterRow1 = "qwertyuiop";  // 0x10..0x19
  static constexpr std::string_view kLetterRow2 = "asdfghjkl";   // 0x1E..0x26
  static constexpr std::string_view kLetterRow3 = "zxcvbnm";     // 0x2C..0x32
  static constexpr std::string_view kDigitRow = "1234567890-=";  // 0x78..0x83
  static constexpr std::string_view kShiftedDigitRow = "!@#$%^&*()_+";
  struct Symbol {
    char plain, shifted;
    std::uint8_t code;
  };
  static constexpr Symbol kSymbols[] = {
      {'[', '{', 0x1A},  {']', '}', 0x1B}, {';', ':', 0x27}, {'\'', '"', 0x28}, {'`', '~', 0x29},
      {'\\', '|', 0x2B}, {',', '<', 0x33}, {'.', '>', 0x34}, {'/', '?', 0x35},  {' ', ' ', 0x39},
  };
  switch (c) {
    case 8:
    case 127:
      return scan::kBackspace;
    case 9:
      return scan::kAltTab;
    case 10:
    case 13:
      return scan::kEnter;
    case 27:
      return scan::kEsc;
    default:
      break;
  }
  if (c >= 1 && c <= 26) c = static_cast<std::uint8_t>(c + 'a' - 1);  // Ctrl-Alt-letter
  if (c >= 'A' && c <= 'Z') c = static_cast<std::uint8_t>(c - 'A' + 'a');
  const char ch = static_cast<char>(c);
  if (auto i = kLetterRow1.find(ch); i != std::string_view::npos)
    return static_cast<std::uint8_t>(0x10 + i);
  if (auto i = kLetterRow2.find(ch); i != std::string_view::npos)
    return static_cast<std::uint8_t>(0x1E + i);
  if (auto i = kLetterRow3.find(ch); i != std::string_view::npos)
    return static_cast<std::uint8_t>(0x2C + i);
  if (auto i = kDigitRow.find(ch); i != std::string_view::npos)
    return static_cast<std::uint8_t>(scan::kAlt1 + i);
  if (auto i = kShiftedDigitRow.find(ch); i != std::string_view::npos)
    return static_cast<std::uint8_t>(scan::kAlt1 + i);
  for (const Symbol& symbol : kSymbols) {
    if (symbol.plain == ch || symbol.shifted == ch) return symbol.code;
  }
  return scan::kUnknown;
}

constexpr KeyEvent kUnknownKey{0, scan::kUnknown};

}  // namespace

KeyEvent singleByteKey(std::uint8_t byte) {
  switch (byte) {
    case 0:  // Ctrl-@: a key without a character; {0, 0} would be Ctrl-Break
      return {0, scan::kCtrl2};
    case 3:
      return {3, scan::kCtrlC};
    case 8:    // BS: the Backspace key of some terminals, and Ctrl-H
    case 127:  // DEL: the Backspace key of most terminals
      return {8, scan::kBackspace};
    case 9:
      return {9, scan::kTab};
    case 10:  // Ctrl-J, the PC's Ctrl-Enter
    case 13:
      return {byte, scan::kEnter};
    case 27:
      return {27, scan::kEsc};
    default:
      if (byte >= 0x80) return kUnknownKey;  // not UTF-8: nothing to map it to
      return {byte, 0};
  }
}

KeyEvent altForm(KeyEvent key) {
  if (key.character != 0) {
    if (key.character >= 0x80) return kUnknownKey;
    return {0, altScanOfCharacter(key.character)};
  }
  if (const KeyCodes* pad = findByScan(key.scan)) return {0, pad->alt};
  for (int n = 1; n <= 12; ++n) {
    const KeyCodes f = functionKey(n);
    if (key.scan == f.plain || key.scan == f.shift || key.scan == f.ctrl || key.scan == f.alt) {
      return {0, f.alt};
    }
  }
  if (key.scan == scan::kTab) return {0, scan::kAltTab};  // Alt-Shift-Tab
  return {0, key.scan == 0 ? scan::kUnknown : key.scan};
}

// The table of built-in forms is built once; every decoder starts with it,
// shared, so a decoder costs nothing to make.
KeyDecoder::KeyDecoder() : KeyDecoder(builtIn()) {}

const KeyDecoder& KeyDecoder::builtIn() {
  static const KeyDecoder decoder{BuiltInForms{}};
  return decoder;
}

// The built-in forms, grouped as terminals send them.
KeyDecoder::KeyDecoder(BuiltInForms) {
  addCursorPadKeys();
  addFunctionKeys();
  addVt220Keys();
  addRxvtKeys();
  // Back tab: Shift-Tab, a key without a character on the Tab key.
  add(kCsi + "Z", {0, scan::kTab});
  // The keypad in application mode, should a terminal be left in it.
  add(kSs3 + "M", {13, scan::kEnter});
}

void KeyDecoder::add(std::string bytes, KeyEvent event) {
  longestSequence_ = std::max(longestSequence_, bytes.size());
  // The table may be shared with the built-in decoder and its copies: a
  // decoder that adds to it gets a table of its own first.
  if (!sequences_ || sequences_.use_count() > 1) {
    sequences_ = std::make_shared<SequenceTable>(sequences_ ? *sequences_ : SequenceTable{});
  }
  (*sequences_)[std::move(bytes)] = event;
}

// Cursor pad keys that end in a letter. Normal cursor mode sends CSI, the
// application mode (which terminfo's kcuu1 and friends assume) SS3; we never
// switch modes, so both are taken.
void KeyDecoder::addCursorPadKeys() {
  struct LetterKey {
    char final;
    KeyCodes key;
  };
  const LetterKey letterKeys[] = {{'A', kUp},   {'B', kDown}, {'C', kRight}, {'D', kLeft},
                                  {'H', kHome}, {'F', kEnd},  {'E', kCenter}};
  for (const LetterKey& k : letterKeys) {
    add(kCsi + k.final, {0, k.key.plain});
    add(kSs3 + k.final, {0, k.key.plain});
    for (int m = 2; m <= 16; ++m) {
      const std::string p = std::to_string(m);
      add(kCsi + "1;" + p + k.final, withModifier(k.key, m));  // xterm
      add(kSs3 + p + k.final, withModifier(k.key, m));         // old xterm, PuTTY
    }
  }
  // SCO-style Home and End of some terminals.
  add(kCsi + "G", {0, scan::kCenter});
}

// F1..F4: SS3 P..S alone, CSI 1;m P..S with modifiers; the Linux console's
// F1..F5 as Esc [ [ A..E.
void KeyDecoder::addFunctionKeys() {
  for (int n = 1; n <= 4; ++n) {
    const char final = static_cast<char>('P' + n - 1);
    add(kSs3 + final, {0, functionKey(n).plain});
    for (int m = 2; m <= 16; ++m) {
      const std::string p = std::to_string(m);
      add(kCsi + "1;" + p + final, withModifier(functionKey(n), m));
      add(kSs3 + p + final, withModifier(functionKey(n), m));
    }
  }
  for (int n = 1; n <= 5; ++n) {
    add(kCsi + "[" + static_cast<char>('A' + n - 1), {0, functionKey(n).plain});
  }
}

// VT220 keys: CSI number ~, with ;m for modifiers. rxvt marks Shift with
// $, Ctrl with ^ and both with @ in place of the ~.
void KeyDecoder::addVt220Keys() {
  struct TildeKey {
    int number;
    KeyCodes key;
  };
  const TildeKey tildeKeys[] = {
      {1, kHome},  // "Find" on a VT220, Home on most emulators
      {2, kInsert},
      {3, kDelete},
      {4, kEnd},  // "Select" on a VT220
      {5, kPageUp},
      {6, kPageDown},
      {7, kHome},  // rxvt
      {8, kEnd},   // rxvt
      {11, functionKey(1)},
      {12, functionKey(2)},
      {13, functionKey(3)},
      {14, functionKey(4)},
      {15, functionKey(5)},
      {17, functionKey(6)},
      {18, functionKey(7)},
      {19, functionKey(8)},
      {20, functionKey(9)},
      {21, functionKey(10)},
      {23, functionKey(11)},
      {24, functionKey(12)},
  };
  for (const TildeKey& k : tildeKeys) {
    const std::string n = kCsi + std::to_string(k.number);
    add(n + "~", {0, k.key.plain});
    add(n + "$", {0, k.key.shift});
    add(n + "^", {0, k.key.ctrl});
    add(n + "@", {0, k.key.ctrl});
    for (int m = 2; m <= 16; ++m) add(n + ";" + std::to_string(m) + "~", withModifier(k.key, m));
  }
}

// rxvt's shifted F3..F10 (its Shift-F1 and Shift-F2 are F11 and F12), its
// Shift-arrows (CSI a..d) and Ctrl-arrows (SS3 a..d).
void KeyDecoder::addRxvtKeys() {
  const int rxvtShifted[] = {25, 26, 28, 29, 31, 32, 33, 34};
  for (int i = 0; i < 8; ++i) {
    add(kCsi + std::to_string(rxvtShifted[i]) + "~", {0, functionKey(3 + i).shift});
  }
  const KeyCodes rxvtArrows[] = {kUp, kDown, kRight, kLeft};
  for (int i = 0; i < 4; ++i) {
    add(kCsi + static_cast<char>('a' + i), {0, rxvtArrows[i].shift});
    add(kSs3 + static_cast<char>('a' + i), {0, rxvtArrows[i].ctrl});
  }
}

void KeyDecoder::addTerminfoKeys(const CapabilityLookup& lookup) {
  auto take = [this, &lookup](const char* name, KeyEvent event) {
    const char* value = lookup(name);
    if (value != nullptr) addSequence(value, event);
  };
  addTerminfoPadKeys(take);
  addTerminfoModifiedKeys(take);
  addTerminfoFunctionKeys(take);
}

// The cursor pad with its standard names, plain and shifted.
void KeyDecoder::addTerminfoPadKeys(const TakeKey& take) {
  take("kcuu1", {0, kUp.plain});
  take("kcud1", {0, kDown.plain});
  take("kcub1", {0, kLeft.plain});
  take("kcuf1", {0, kRight.plain});
  take("khome", {0, kHome.plain});
  take("kend", {0, kEnd.plain});
  take("kich1", {0, kInsert.plain});
  take("kdch1", {0, kDelete.plain});
  take("kpp", {0, kPageUp.plain});
  take("knp", {0, kPageDown.plain});
  take("kb2", {0, kCenter.plain});
  take("kcbt", {0, scan::kTab});
  take("kent", {13, scan::kEnter});
  // Shifted forms with their own standard names.
  take("kri", {0, kUp.shift});
  take("kind", {0, kDown.shift});
  take("kLFT", {0, kLeft.shift});
  take("kRIT", {0, kRight.shift});
  take("kHOM", {0, kHome.shift});
  take("kEND", {0, kEnd.shift});
  take("kPRV", {0, kPageUp.shift});
  take("kNXT", {0, kPageDown.shift});
  take("kIC", {0, kInsert.shift});
  take("kDC", {0, kDelete.shift});
}

// The extended names xterm's description uses: the suffix is xterm's
// modifier parameter (3 Alt, 5 Ctrl, 6 Ctrl-Shift, 7 Ctrl-Alt).
void KeyDecoder::addTerminfoModifiedKeys(const TakeKey& take) {
  struct Extended {
    const char* stem;
    KeyCodes key;
  };
  const Extended extended[] = {
      {"kUP", kUp},   {"kDN", kDown},    {"kLFT", kLeft},     {"kRIT", kRight}, {"kHOM", kHome},
      {"kEND", kEnd}, {"kPRV", kPageUp}, {"kNXT", kPageDown}, {"kIC", kInsert}, {"kDC", kDelete}};
  for (const Extended& e : extended) {
    for (int m = 2; m <= 8; ++m) {
      const std::string name = e.stem + std::to_string(m);
      take(name.c_str(), withModifier(e.key, m));
    }
  }
}

// kf1..kf12, then as xterm numbers them: kf13..24 with Shift, 25..36 with
// Ctrl, 37..48 with Ctrl-Shift, 49..60 with Alt, 61..63 with Alt-Shift.
void KeyDecoder::addTerminfoFunctionKeys(const TakeKey& take) {
  const int modifierOfBlock[] = {1, 2, 5, 6, 3, 4};
  for (int i = 1; i <= 63; ++i) {
    const int block = (i - 1) / 12;
    const int n = (i - 1) % 12 + 1;
    const std::string name = "kf" + std::to_string(i);
    take(name.c_str(), withModifier(functionKey(n), modifierOfBlock[block]));
  }
}

void KeyDecoder::addSequence(std::string_view bytes, KeyEvent event) {
  // Only escape sequences: single bytes (kbs and the like) have fixed meanings.
  if (bytes.size() < 2 || bytes[0] != kEscChar) return;
  add(std::string(bytes), event);
}

void KeyDecoder::feed(std::string_view bytes) {
  pending_.append(bytes);
  decode(false);
}

void KeyDecoder::feed(std::uint8_t byte) {
  pending_.push_back(static_cast<char>(byte));
  decode(false);
}

std::optional<KeyEvent> KeyDecoder::next() {
  if (events_.empty()) return std::nullopt;
  const KeyEvent event = events_.front();
  events_.pop_front();
  return event;
}

void KeyDecoder::flushPending() { decode(true); }

void KeyDecoder::clear() {
  pending_.clear();
  events_.clear();
}

// Each pass starts where the last complete key ended, and what is held is
// bounded, so every byte is looked at a bounded number of times.
void KeyDecoder::decode(bool final) {
  std::size_t used = 0;
  while (used < pending_.size()) {
    if (skipping_ && skipOverlongByte(static_cast<std::uint8_t>(pending_[used]))) {
      ++used;
      continue;
    }
    const Match match = unitAt(used, final);
    if (match.kind == Match::kIncomplete) break;
    if (match.kind == Match::kOverlong) {
      events_.push_back(kUnknownKey);
      skipping_ = true;
    } else {
      events_.push_back(match.event);
    }
    used += match.length;
  }
  pending_.erase(0, used);
  // After a pause the rest of an overlong sequence is not waited for.
  if (final) skipping_ = false;
}

// The rest of an overlong control sequence: parameters and intermediates up
// to its final byte, all swallowed. True when the byte belongs to it; any
// other byte ends the skipping and is a key of its own.
bool KeyDecoder::skipOverlongByte(std::uint8_t byte) {
  if (byte >= 0x20 && byte <= 0x3F) return true;
  skipping_ = false;
  return byte >= 0x40 && byte <= 0x7E;
}

KeyDecoder::Match KeyDecoder::unitAt(std::size_t pos, bool final, bool altAllowed) const {
  const auto byte = static_cast<std::uint8_t>(pending_[pos]);
  if (byte == 0x1B) return escapeAt(pos, final, altAllowed);
  if (byte < 0x80) return Match::complete(1, singleByteKey(byte));
  return utf8At(pos, final);
}

KeyDecoder::Match KeyDecoder::escapeAt(std::size_t pos, bool final, bool altAllowed) const {
  const std::string_view rest = std::string_view(pending_).substr(pos);
  if (rest.size() == 1) {
    if (final) return Match::complete(1, singleByteKey(27));  // a lone Esc
    return Match::incomplete();
  }
  if (const std::optional<Match> known = knownSequenceAt(rest, final)) return *known;
  const char second = rest[1];
  if (second == '[' || second == 'O') return controlSequenceAt(rest, final);
  if (!altAllowed) return Match::complete(1, singleByteKey(27));

  // Esc at once followed by a key: that key with Alt (the terminal's "meta
  // sends escape"). Esc Esc [ A is Alt-Up on some terminals.
  const Match key = unitAt(pos + 1, final, false);
  if (key.kind == Match::kIncomplete) return key;
  // An overlong sequence after the Esc is dropped on its own.
  if (key.kind == Match::kOverlong) return Match::complete(1, singleByteKey(27));
  return Match::complete(key.length + 1, altForm(key.event));
}

// A known sequence, the longest one first; incomplete while what is held
// could still grow into a longer one. No sequence is longer than the longest
// known one, so no more than that is ever looked up.
std::optional<KeyDecoder::Match> KeyDecoder::knownSequenceAt(std::string_view rest,
                                                             bool final) const {
  const std::string_view head = rest.substr(0, longestSequence_);
  if (!final && head.size() == rest.size()) {
    auto longer = sequences_->lower_bound(head);
    if (longer != sequences_->end() && longer->first == head) ++longer;
    if (longer != sequences_->end() && std::string_view(longer->first).starts_with(head)) {
      return Match::incomplete();
    }
  }
  for (std::size_t length = head.size(); length >= 2; --length) {
    auto found = sequences_->find(head.substr(0, length));
    if (found != sequences_->end()) return Match::complete(length, found->second);
  }
  return std::nullopt;
}

// Esc [ or Esc O that no known sequence matches.
KeyDecoder::Match KeyDecoder::controlSequenceAt(std::string_view rest, bool final) const {
  const char second = rest[1];
  // Esc [ or Esc O cut off here is Alt-[ or Alt-O typed on its own.
  if (rest.size() == 2) {
    if (!final) return Match::incomplete();
    return Match::complete(2, altForm(singleByteKey(static_cast<std::uint8_t>(second))));
  }
  if (second == '[' && rest[2] == '[') {
    // The Linux console's Esc [ [ letter.
    if (rest.size() < 4) {
      if (!final) return Match::incomplete();
      return Match::complete(rest.size(), kUnknownKey);
    }
    return Match::complete(4, kUnknownKey);
  }
  // An unknown control sequence: parameters and intermediates (0x20..0x3F)
  // up to a final byte (0x40..0x7E). All of it is one unknown key, so none
  // of its bytes turns up as typed text.
  for (std::size_t i = 2; i < rest.size(); ++i) {
    // With an Alt Esc in front, the held bytes stay within the bound.
    if (i + 1 >= kMaxHeldSequence) return Match::overlong(i);
    const auto c = static_cast<std::uint8_t>(rest[i]);
    if (c >= 0x40 && c <= 0x7E) return Match::complete(i + 1, kUnknownKey);
    if (c < 0x20 || c > 0x7E) return Match::complete(i, kUnknownKey);  // broken off
  }
  if (!final) return Match::incomplete();
  return Match::complete(rest.size(), kUnknownKey);
}

KeyDecoder::Match KeyDecoder::utf8At(std::size_t pos, bool final) const {
  const std::string_view rest = std::string_view(pending_).substr(pos);
  const auto lead = static_cast<std::uint8_t>(rest[0]);
  std::size_t length = 0;
  char32_t codePoint = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    codePoint = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    codePoint = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    codePoint = lead & 0x07;
  } else {
    return Match::complete(1, kUnknownKey);  // a stray continuation or invalid lead
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= rest.size()) {
      if (!final) return Match::incomplete();
      return Match::complete(rest.size(), kUnknownKey);
    }
    const auto c = static_cast<std::uint8_t>(rest[i]);
    if ((c & 0xC0) != 0x80) return Match::complete(i, kUnknownKey);
    codePoint = (codePoint << 6) | (c & 0x3F);
  }
  const bool overlong = (length == 3 && codePoint < 0x800) || (length == 4 && codePoint < 0x10000);
  const bool invalid = codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF);
  if (overlong || invalid) return Match::complete(length, kUnknownKey);
  const std::optional<std::uint8_t> byte = cp437::fromUnicode(codePoint);
  if (!byte) {
    return Match::complete(length, kUnknownKey);
  }
  // A glyph of a control byte is told apart from the control key itself: the
  // line editor decides what it is.
  return Match::complete(length, KeyEvent{*byte, *byte < 32 ? scan::kTypedGlyph : std::uint8_t{0}});
}

}  // namespace rp
