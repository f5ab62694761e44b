#pragma once

#include <cstdint>

namespace rp {

// One key as a PC keyboard reports it: a character code and a scan code. A
// key without a character has character 0 (or 224 for the cursor pad) and
// its scan code.
struct KeyEvent {
  std::uint8_t character = 0;
  std::uint8_t scan = 0;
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
