#pragma once

// Turns what a terminal sends for its keys into the key events of a PC
// keyboard. Pure: bytes in, events out; the caller owns the clock.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/keyboard.h"

namespace rp {

class KeyDecoder {
 public:
  // Longer than any key sequence. An escape sequence still unfinished at
  // this length (pasted garbage) is dropped as one unknown key, and the rest
  // of it is skipped as it comes, so nothing more of it is ever held.
  static constexpr std::size_t kMaxHeldSequence = 32;

  // A terminfo string capability by name, or nullptr when the terminal has
  // none (so tests can hand in a table instead of a terminal).
  using CapabilityLookup = std::function<const char*(const char* name)>;

  // Knows the xterm, VT220, rxvt and Linux console key sequences.
  KeyDecoder() = default;

  // Adds the key strings the terminal's own description names; they take
  // precedence over the built-in forms.
  void addTerminfoKeys(const CapabilityLookup& lookup);
  // One sequence (starting with Esc) and the event it stands for.
  void addSequence(std::string_view bytes, KeyEvent event);

  void feed(std::string_view bytes);
  void feed(std::uint8_t byte);

  // The next complete event, if one is decoded.
  std::optional<KeyEvent> next();
  bool hasEvent() const { return !events_.empty(); }
  // Bytes are held that could still become part of a longer sequence (a lone
  // Esc, the start of an escape sequence or of a UTF-8 character): a key may
  // be waiting.
  bool holdsPartial() const { return !pending_.empty(); }
  // What is held, and the skipping of the rest of an overlong sequence, end
  // at a pause: the reader waits only so long before flushPending(). Skipped
  // bytes never become a key, so they make no key wait.
  bool awaitsPause() const { return holdsPartial() || skipping_; }
  // How many bytes are held; never more than kMaxHeldSequence.
  std::size_t heldBytes() const { return pending_.size(); }
  // No byte came for a while: whatever is held is taken as it stands (a lone
  // Esc is Esc, a cut-off sequence is one unknown key).
  void flushPending();
  void clear();

 private:
  struct Match {
    // kOverlong: a control sequence that reached the bound unfinished; its
    // length bytes are one unknown key and what follows of it is skipped.
    enum Kind { kComplete, kIncomplete, kOverlong } kind;
    std::size_t length = 0;
    KeyEvent event;
    static Match incomplete() { return {kIncomplete, 0, KeyEvent{}}; }
    static Match complete(std::size_t n, KeyEvent e) { return {kComplete, n, e}; }
    static Match overlong(std::size_t n) { return {kOverlong, n, KeyEvent{}}; }
  };
  void decode(bool final);
  bool skipOverlongByte(std::uint8_t byte);
  // altAllowed: an Esc may make the following key its Alt form; only one
  // level, so that a run of Esc bytes costs no nesting.
  Match unitAt(std::size_t pos, bool final, bool altAllowed = true) const;
  Match escapeAt(std::size_t pos, bool final, bool altAllowed) const;
  std::optional<Match> knownSequenceAt(std::string_view rest, bool final) const;
  Match controlSequenceAt(std::string_view rest, bool final) const;
  Match utf8At(std::size_t pos, bool final) const;
  // The terminal's own key strings: what is held may still grow into one,
  // and the longest one that what is held starts with.
  bool startsTerminalSequence(std::string_view rest) const;
  std::optional<Match> terminalSequenceAt(std::string_view rest) const;

  // Only the key strings of the terminal's description that differ from
  // the built-in forms, which are decoded from the tables.
  std::map<std::string, KeyEvent, std::less<>> terminalSequences_;
  std::size_t longestTerminalSequence_ = 0;
  std::string pending_;
  bool skipping_ = false;  // inside the rest of an overlong sequence
  std::deque<KeyEvent> events_;
};

// The event of a key pressed with Alt: a key without a character.
KeyEvent altForm(KeyEvent key);
// The event of one byte typed on its own (no escape sequence, no UTF-8).
KeyEvent singleByteKey(std::uint8_t byte);

}  // namespace rp
