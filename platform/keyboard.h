#pragma once

#include <cstdint>

namespace rp {

// One key as a PC keyboard reports it: a character code and a scan code. A
// key without a character has character 0 (or 224 for the cursor pad) and
// its scan code. A terminal can also send what no PC key gives; the kind
// says so.
struct KeyEvent {
  enum class Kind : std::uint8_t {
    kKey,
    // A glyph whose code page 437 byte is a control code: the character is
    // that byte, and the line editor's key table decides whether it is typed
    // like any character.
    kTypedGlyph,
    // Something without a PC counterpart (an unknown escape sequence, a
    // character code page 437 lacks): no character, no scan code.
    kUnknown,
  };

  std::uint8_t character = 0;
  std::uint8_t scan = 0;
  Kind kind = Kind::kKey;

  static constexpr KeyEvent typedGlyph(std::uint8_t character) {
    return {character, 0, Kind::kTypedGlyph};
  }
  static constexpr KeyEvent unknown() { return {0, 0, Kind::kUnknown}; }
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// PC scan codes of the keys the line editor tells apart.
namespace scan {
inline constexpr std::uint8_t kEsc = 0x01;
inline constexpr std::uint8_t kCtrl2 = 0x03;  // Ctrl-@: character 0 with a scan code
inline constexpr std::uint8_t kBackspace = 0x0E;
inline constexpr std::uint8_t kTab = 0x0F;  // also Shift-Tab, with character 0
inline constexpr std::uint8_t kEnter = 0x1C;
inline constexpr std::uint8_t kF1 = 0x3B;  // F1..F10 are 0x3B..0x44
inline constexpr std::uint8_t kF10 = 0x44;
inline constexpr std::uint8_t kHome = 0x47;
inline constexpr std::uint8_t kUp = 0x48;
inline constexpr std::uint8_t kPageUp = 0x49;
inline constexpr std::uint8_t kLeft = 0x4B;
inline constexpr std::uint8_t kRight = 0x4D;
inline constexpr std::uint8_t kEnd = 0x4F;
inline constexpr std::uint8_t kDown = 0x50;
inline constexpr std::uint8_t kPageDown = 0x51;
inline constexpr std::uint8_t kInsert = 0x52;
inline constexpr std::uint8_t kDelete = 0x53;
inline constexpr std::uint8_t kShiftF1 = 0x54;  // Shift, Ctrl, Alt F1..F10: 0x54..0x71
inline constexpr std::uint8_t kCtrlLeft = 0x73;
inline constexpr std::uint8_t kCtrlRight = 0x74;
inline constexpr std::uint8_t kCtrlEnd = 0x75;
inline constexpr std::uint8_t kCtrlPageDown = 0x76;
inline constexpr std::uint8_t kCtrlHome = 0x77;
inline constexpr std::uint8_t kCtrlPageUp = 0x84;
inline constexpr std::uint8_t kF11 = 0x85;
inline constexpr std::uint8_t kF12 = 0x86;

// More of the PC set, for the keys a terminal can send.
inline constexpr std::uint8_t kCtrlC = 0x2E;   // the C key, with character 3
inline constexpr std::uint8_t kCenter = 0x4C;  // keypad 5 without Num Lock
inline constexpr std::uint8_t kShiftF11 = 0x87;
inline constexpr std::uint8_t kShiftF12 = 0x88;
inline constexpr std::uint8_t kCtrlF1 = 0x5E;  // Ctrl F1..F10: 0x5E..0x67
inline constexpr std::uint8_t kAltF1 = 0x68;   // Alt F1..F10: 0x68..0x71
inline constexpr std::uint8_t kCtrlF11 = 0x89;
inline constexpr std::uint8_t kCtrlF12 = 0x8A;
inline constexpr std::uint8_t kAltF11 = 0x8B;
inline constexpr std::uint8_t kAltF12 = 0x8C;
inline constexpr std::uint8_t kAlt1 = 0x78;  // Alt 1..9, 0, -, =: 0x78..0x83
inline constexpr std::uint8_t kCtrlUp = 0x8D;
inline constexpr std::uint8_t kCtrlCenter = 0x8F;
inline constexpr std::uint8_t kCtrlDown = 0x91;
inline constexpr std::uint8_t kCtrlInsert = 0x92;
inline constexpr std::uint8_t kCtrlDelete = 0x93;
inline constexpr std::uint8_t kCtrlTab = 0x94;
inline constexpr std::uint8_t kAltHome = 0x97;
inline constexpr std::uint8_t kAltUp = 0x98;
inline constexpr std::uint8_t kAltPageUp = 0x99;
inline constexpr std::uint8_t kAltLeft = 0x9B;
inline constexpr std::uint8_t kAltRight = 0x9D;
inline constexpr std::uint8_t kAltEnd = 0x9F;
inline constexpr std::uint8_t kAltDown = 0xA0;
inline constexpr std::uint8_t kAltPageDown = 0xA1;
inline constexpr std::uint8_t kAltInsert = 0xA2;
inline constexpr std::uint8_t kAltDelete = 0xA3;
inline constexpr std::uint8_t kAltTab = 0xA5;
}  // namespace scan

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // False when the program has no keyboard it can read (no terminal).
  virtual bool available() const = 0;
  // Waits for the next key.
  virtual KeyEvent readKey() = 0;
  virtual bool keyWaiting() = 0;
  virtual void discardWaiting() = 0;
};

}  // namespace rp
