#include "platform/linux/key_decoder.h"

#include <algorithm>
#include <charconv>

#include "platform/linux/cp437.h"
#include "platform/linux/key_tables.h"

namespace rp {
namespace {

using namespace keys;

constexpr char kEscChar = '\x1b';

// The PC Alt code of the key that types a character: letters by their key,
// shifted symbols by the key they share with the unshifted one.
std::optional<std::uint8_t> altScanOfCharacter(std::uint8_t c) {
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
  for (const CharacterRow& row : kCharacterRows) {
    if (auto i = row.characters.find(ch); i != std::string_view::npos) {
      return static_cast<std::uint8_t>(row.firstCode + i);
    }
  }
  for (const SymbolRow& symbol : kSymbolRows) {
    if (symbol.plain == ch || symbol.shifted == ch) return symbol.code;
  }
  return std::nullopt;
}

bool hasCode(const KeyCodes& key, std::uint8_t code) {
  return key.plain == code || key.shift == code || key.ctrl == code || key.alt == code;
}

// What the bytes from an Esc are as a built-in form: a key of some length
// that they start with, the start of one still cut off, or neither.
struct BuiltInForm {
  enum Kind { kNone, kCutOff, kKey } kind = kNone;
  std::size_t length = 0;
  KeyEvent event;
};

constexpr BuiltInForm kNoForm{};
constexpr BuiltInForm kCutOffForm{BuiltInForm::kCutOff, 0, KeyEvent{}};

BuiltInForm formKey(std::size_t length, KeyEvent event) {
  return {BuiltInForm::kKey, length, event};
}

BuiltInForm cutOffIf(bool canGrow) { return canGrow ? kCutOffForm : kNoForm; }

bool isModifier(int parameter) { return parameter >= kFirstModifier && parameter <= kLastModifier; }

bool takesModifier(int number) {
  const TildeRow* row = tildeRow(number);
  return number == 1 || (row != nullptr && row->modifiers);
}

// A number parameter: decimal digits without a leading zero, no longer than
// any the tables hold.
struct Parameter {
  enum State { kAbsent, kCutOff, kTooLong, kRead } state;
  std::string_view digits;
  int value = 0;
  std::size_t end = 0;  // the byte after it
};

Parameter parameterAt(std::string_view rest, std::size_t pos) {
  std::size_t end = pos;
  while (end < rest.size() && rest[end] >= '0' && rest[end] <= '9') ++end;
  const std::string_view digits = rest.substr(pos, end - pos);
  if (digits.empty()) {
    return {end == rest.size() ? Parameter::kCutOff : Parameter::kAbsent, digits, 0, end};
  }
  if (digits.size() > static_cast<std::size_t>(kMostParameterDigits) || digits[0] == '0') {
    return {Parameter::kTooLong, digits, 0, end};
  }
  int value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return {end == rest.size() ? Parameter::kCutOff : Parameter::kRead, digits, value, end};
}

// True when the digits held so far begin a number the test accepts.
template <typename Accepts>
bool beginsNumber(std::string_view digits, Accepts accepts) {
  for (int n = 1; n < 100; ++n) {
    char text[3];
    const auto written = std::to_chars(text, text + sizeof text, n).ptr;
    if (std::string_view(text, static_cast<std::size_t>(written - text)).starts_with(digits) &&
        accepts(n)) {
      return true;
    }
  }
  return false;
}

bool hasTildeRow(int number) { return tildeRow(number) != nullptr; }

// The form after Esc [ or Esc O when no number stands there: a final byte
// at once (looked up for that introducer), digits cut off that may still
// begin an accepted number, or too many digits.
BuiltInForm withoutNumber(std::string_view rest, const Parameter& parameter,
                          std::optional<KeyEvent> FinalByteRow::*afterIntroducer,
                          bool (*accepts)(int)) {
  if (parameter.state == Parameter::kCutOff) {
    return cutOffIf(beginsNumber(parameter.digits, accepts));
  }
  if (parameter.state == Parameter::kAbsent) {
    const FinalByteRow* row = finalByteRow(rest[2]);
    if (row != nullptr && row->*afterIntroducer) return formKey(3, *(row->*afterIntroducer));
  }
  return kNoForm;
}

// After CSI number ; : the modifier, then ~ for a VT220 key or a final letter
// for xterm's CSI 1 ; m final.
BuiltInForm csiModifiedForm(std::string_view rest, const Parameter& number) {
  const Parameter modifier = parameterAt(rest, number.end + 1);
  if (modifier.state == Parameter::kCutOff) {
    return cutOffIf(modifier.digits.empty() || beginsNumber(modifier.digits, isModifier));
  }
  if (modifier.state != Parameter::kRead || !isModifier(modifier.value)) return kNoForm;
  const char final = rest[modifier.end];
  const std::size_t length = modifier.end + 1;
  if (final == '~') {
    const TildeRow* row = tildeRow(number.value);
    if (row != nullptr && row->modifiers)
      return formKey(length, withModifier(row->key, modifier.value));
    return kNoForm;
  }
  const FinalByteRow* row = finalByteRow(final);
  if (number.value == 1 && row != nullptr && row->modified) {
    return formKey(length, withModifier(*row->modified, modifier.value));
  }
  return kNoForm;
}

// Esc [ and what follows: a final letter alone, a VT220 number and ~ (or
// rxvt's $ ^ @), either with xterm's modifier, or the Linux console's [ letter.
BuiltInForm csiForm(std::string_view rest) {
  if (rest.size() == 2) return kCutOffForm;
  if (rest[2] == '[') {
    if (rest.size() == 3) return kCutOffForm;
    const std::size_t n = kLinuxConsoleFinals.find(rest[3]);
    if (n == std::string_view::npos) return kNoForm;
    return formKey(4, noCharacter(functionKey(static_cast<int>(n) + 1).plain));
  }
  const Parameter number = parameterAt(rest, 2);
  if (number.state != Parameter::kRead) {
    return withoutNumber(rest, number, &FinalByteRow::afterCsi, hasTildeRow);
  }
  const char next = rest[number.end];
  if (next == ';') {
    if (!takesModifier(number.value)) return kNoForm;
    return csiModifiedForm(rest, number);
  }
  const TildeRow* row = tildeRow(number.value);
  if (row == nullptr) return kNoForm;
  const std::size_t length = number.end + 1;
  if (next == '~') return formKey(length, noCharacter(row->key.plain));
  if (!row->modifiers) return kNoForm;
  if (next == '$') return formKey(length, noCharacter(row->key.shift));
  if (next == '^' || next == '@') return formKey(length, noCharacter(row->key.ctrl));
  return kNoForm;
}

// Esc O and a final letter, with old xterm's modifier in between.
BuiltInForm ss3Form(std::string_view rest) {
  if (rest.size() == 2) return kCutOffForm;
  const Parameter modifier = parameterAt(rest, 2);
  if (modifier.state != Parameter::kRead) {
    return withoutNumber(rest, modifier, &FinalByteRow::afterSs3, isModifier);
  }
  const FinalByteRow* row = finalByteRow(rest[modifier.end]);
  if (!isModifier(modifier.value) || row == nullptr || !row->modified) return kNoForm;
  return formKey(modifier.end + 1, withModifier(*row->modified, modifier.value));
}

BuiltInForm builtInFormAt(std::string_view rest) {
  if (rest.size() < 2 || rest[0] != kEscChar) return kNoForm;
  if (rest[1] == '[') return csiForm(rest);
  if (rest[1] == 'O') return ss3Form(rest);
  return kNoForm;
}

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
      if (byte >= 0x80) return KeyEvent::unknown();  // not UTF-8: nothing to map it to
      return {byte, 0};
  }
}

KeyEvent altForm(KeyEvent key) {
  if (key.kind == KeyEvent::Kind::kUnknown) return key;
  if (key.character != 0) {
    if (key.character >= 0x80) return KeyEvent::unknown();
    const std::optional<std::uint8_t> code = altScanOfCharacter(key.character);
    return code ? noCharacter(*code) : KeyEvent::unknown();
  }
  for (const KeyCodes& pad : kCursorPad) {
    if (hasCode(pad, key.scan)) return noCharacter(pad.alt);
  }
  for (int n = 1; n <= 12; ++n) {
    if (hasCode(functionKey(n), key.scan)) return noCharacter(functionKey(n).alt);
  }
  if (key.scan == scan::kTab) return noCharacter(scan::kAltTab);  // Alt-Shift-Tab
  return key.scan == 0 ? KeyEvent::unknown() : noCharacter(key.scan);
}

void KeyDecoder::addTerminfoKeys(const CapabilityLookup& lookup) {
  auto take = [this, &lookup](const char* name, KeyEvent event) {
    const char* value = lookup(name);
    if (value != nullptr) addSequence(value, event);
  };
  for (const NamedKey& key : kNamedPadKeys) take(key.name, key.event);
  for (const ModifiedNames& names : kModifiedNames) {
    for (int m = kFirstModifier; m <= kLastNamedModifier; ++m) {
      const std::string name = names.stem + std::to_string(m);
      take(name.c_str(), withModifier(names.key, m));
    }
  }
  for (int i = 1; i <= kNamedFunctionKeys; ++i) {
    const int block = (i - 1) / 12;
    const int n = (i - 1) % 12 + 1;
    const std::string name = "kf" + std::to_string(i);
    take(name.c_str(), withModifier(functionKey(n), kModifierOfFunctionKeyBlock[block]));
  }
}

void KeyDecoder::addSequence(std::string_view bytes, KeyEvent event) {
  // Only escape sequences: single bytes (kbs and the like) have fixed meanings.
  if (bytes.size() < 2 || bytes[0] != kEscChar) return;
  // A string the tables decode to the same key needs no entry; it takes back
  // what an earlier name may have given it.
  const BuiltInForm form = builtInFormAt(bytes);
  if (form.kind == BuiltInForm::kKey && form.length == bytes.size() && form.event == event) {
    if (auto same = terminalSequences_.find(bytes); same != terminalSequences_.end()) {
      terminalSequences_.erase(same);
    }
    return;
  }
  terminalSequences_.insert_or_assign(std::string(bytes), event);
  longestTerminalSequence_ = std::max(longestTerminalSequence_, bytes.size());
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
      events_.push_back(KeyEvent::unknown());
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
// could still grow into a longer one. The terminal's own strings win over a
// built-in form of the same length.
std::optional<KeyDecoder::Match> KeyDecoder::knownSequenceAt(std::string_view rest,
                                                             bool final) const {
  const BuiltInForm form = builtInFormAt(rest);
  if (!final && (form.kind == BuiltInForm::kCutOff || startsTerminalSequence(rest))) {
    return Match::incomplete();
  }
  std::optional<Match> known;
  if (form.kind == BuiltInForm::kKey) known = Match::complete(form.length, form.event);
  if (const std::optional<Match> own = terminalSequenceAt(rest)) {
    if (!known || own->length >= known->length) known = own;
  }
  return known;
}

bool KeyDecoder::startsTerminalSequence(std::string_view rest) const {
  if (rest.size() >= longestTerminalSequence_) return false;
  auto longer = terminalSequences_.lower_bound(rest);
  if (longer != terminalSequences_.end() && longer->first == rest) ++longer;
  return longer != terminalSequences_.end() && std::string_view(longer->first).starts_with(rest);
}

// No string is longer than the longest one, so no more than that is looked up.
std::optional<KeyDecoder::Match> KeyDecoder::terminalSequenceAt(std::string_view rest) const {
  for (std::size_t length = std::min(rest.size(), longestTerminalSequence_); length >= 2;
       --length) {
    auto found = terminalSequences_.find(rest.substr(0, length));
    if (found != terminalSequences_.end()) return Match::complete(length, found->second);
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
      return Match::complete(rest.size(), KeyEvent::unknown());
    }
    return Match::complete(4, KeyEvent::unknown());
  }
  // An unknown control sequence: parameters and intermediates (0x20..0x3F)
  // up to a final byte (0x40..0x7E). All of it is one unknown key, so none
  // of its bytes turns up as typed text.
  for (std::size_t i = 2; i < rest.size(); ++i) {
    // With an Alt Esc in front, the held bytes stay within the bound.
    if (i + 1 >= kMaxHeldSequence) return Match::overlong(i);
    const auto c = static_cast<std::uint8_t>(rest[i]);
    if (c >= 0x40 && c <= 0x7E) return Match::complete(i + 1, KeyEvent::unknown());
    if (c < 0x20 || c > 0x7E) return Match::complete(i, KeyEvent::unknown());  // broken off
  }
  if (!final) return Match::incomplete();
  return Match::complete(rest.size(), KeyEvent::unknown());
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
    return Match::complete(1, KeyEvent::unknown());  // a stray continuation or invalid lead
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= rest.size()) {
      if (!final) return Match::incomplete();
      return Match::complete(rest.size(), KeyEvent::unknown());
    }
    const auto c = static_cast<std::uint8_t>(rest[i]);
    if ((c & 0xC0) != 0x80) return Match::complete(i, KeyEvent::unknown());
    codePoint = (codePoint << 6) | (c & 0x3F);
  }
  const bool overlong = (length == 3 && codePoint < 0x800) || (length == 4 && codePoint < 0x10000);
  const bool invalid = codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF);
  if (overlong || invalid) return Match::complete(length, KeyEvent::unknown());
  const std::optional<std::uint8_t> byte = cp437::fromUnicode(codePoint);
  if (!byte) {
    return Match::complete(length, KeyEvent::unknown());
  }
  // A glyph of a control byte is told apart from the control key itself: the
  // line editor decides what it is.
  return Match::complete(length, *byte < 32 ? KeyEvent::typedGlyph(*byte) : KeyEvent{*byte, 0});
}

}  // namespace rp
