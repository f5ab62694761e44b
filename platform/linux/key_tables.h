#pragma once

// What terminals send for the keys of a PC keyboard, as tables built at
// compile time. The decoder reads a sequence's parts (its introducer, the
// number before "~", xterm's modifier parameter, the final byte) and looks
// each up here.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/keyboard.h"

namespace rp::keys {

// The four PC codes of a key without a character: alone, with Shift, with
// Ctrl, with Alt. A PC keyboard reports Shift with the cursor pad as the
// plain key, so Shift-Left moves left.
struct KeyCodes {
  std::uint8_t plain, shift, ctrl, alt;
};

inline constexpr KeyCodes kUp{scan::kUp, scan::kUp, scan::kCtrlUp, scan::kAltUp};
inline constexpr KeyCodes kDown{scan::kDown, scan::kDown, scan::kCtrlDown, scan::kAltDown};
inline constexpr KeyCodes kLeft{scan::kLeft, scan::kLeft, scan::kCtrlLeft, scan::kAltLeft};
inline constexpr KeyCodes kRight{scan::kRight, scan::kRight, scan::kCtrlRight, scan::kAltRight};
inline constexpr KeyCodes kHome{scan::kHome, scan::kHome, scan::kCtrlHome, scan::kAltHome};
inline constexpr KeyCodes kEnd{scan::kEnd, scan::kEnd, scan::kCtrlEnd, scan::kAltEnd};
inline constexpr KeyCodes kPageUp{scan::kPageUp, scan::kPageUp, scan::kCtrlPageUp,
                                  scan::kAltPageUp};
inline constexpr KeyCodes kPageDown{scan::kPageDown, scan::kPageDown, scan::kCtrlPageDown,
                                    scan::kAltPageDown};
inline constexpr KeyCodes kInsert{scan::kInsert, scan::kInsert, scan::kCtrlInsert,
                                  scan::kAltInsert};
inline constexpr KeyCodes kDelete{scan::kDelete, scan::kDelete, scan::kCtrlDelete,
                                  scan::kAltDelete};
inline constexpr KeyCodes kCenter{scan::kCenter, scan::kCenter, scan::kCtrlCenter, scan::kCenter};

// The cursor pad, for the Alt form of a key that has one.
inline constexpr std::array kCursorPad = {kUp,     kDown,     kLeft,   kRight,  kHome,  kEnd,
                                          kPageUp, kPageDown, kInsert, kDelete, kCenter};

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
// know one of them. Terminals send 2 to 16.
inline constexpr int kFirstModifier = 2;
inline constexpr int kLastModifier = 16;

constexpr KeyEvent withModifier(KeyCodes key, int parameter) {
  const int bits = parameter - 1;
  if (bits & (2 | 8)) return {0, key.alt};
  if (bits & 4) return {0, key.ctrl};
  if (bits & 1) return {0, key.shift};
  return {0, key.plain};
}

constexpr KeyEvent noCharacter(std::uint8_t scanCode) { return {0, scanCode}; }

// Keys that end in a letter after Esc [ (CSI) or Esc O (SS3). The cursor
// pad's normal mode sends CSI, its application mode (which terminfo's kcuu1
// and friends assume) SS3; we never switch modes, so both are taken. With a
// modifier, xterm sends CSI 1 ; m final, old xterm and PuTTY SS3 m final.
struct FinalByteRow {
  char final;
  std::optional<KeyEvent> afterCsi;
  std::optional<KeyEvent> afterSs3;
  std::optional<KeyCodes> modified;
};

inline constexpr FinalByteRow kFinalByteRows[] = {
    {'A', noCharacter(scan::kUp), noCharacter(scan::kUp), kUp},
    {'B', noCharacter(scan::kDown), noCharacter(scan::kDown), kDown},
    {'C', noCharacter(scan::kRight), noCharacter(scan::kRight), kRight},
    {'D', noCharacter(scan::kLeft), noCharacter(scan::kLeft), kLeft},
    {'H', noCharacter(scan::kHome), noCharacter(scan::kHome), kHome},
    {'F', noCharacter(scan::kEnd), noCharacter(scan::kEnd), kEnd},
    {'E', noCharacter(scan::kCenter), noCharacter(scan::kCenter), kCenter},
    // F1..F4: SS3 alone, CSI 1 ; m with modifiers.
    {'P', std::nullopt, noCharacter(scan::kF1), functionKey(1)},
    {'Q', std::nullopt, noCharacter(scan::kF1 + 1), functionKey(2)},
    {'R', std::nullopt, noCharacter(scan::kF1 + 2), functionKey(3)},
    {'S', std::nullopt, noCharacter(scan::kF1 + 3), functionKey(4)},
    // SCO-style Home and End of some terminals.
    {'G', noCharacter(scan::kCenter), std::nullopt, std::nullopt},
    // Back tab: Shift-Tab, a key without a character on the Tab key.
    {'Z', noCharacter(scan::kTab), std::nullopt, std::nullopt},
    // The keypad in application mode, should a terminal be left in it.
    {'M', std::nullopt, KeyEvent{13, scan::kEnter}, std::nullopt},
    // rxvt's Shift-arrows (CSI) and Ctrl-arrows (SS3).
    {'a', noCharacter(kUp.shift), noCharacter(kUp.ctrl), std::nullopt},
    {'b', noCharacter(kDown.shift), noCharacter(kDown.ctrl), std::nullopt},
    {'c', noCharacter(kRight.shift), noCharacter(kRight.ctrl), std::nullopt},
    {'d', noCharacter(kLeft.shift), noCharacter(kLeft.ctrl), std::nullopt},
};

// VT220 keys: CSI number ~, with ; m for modifiers. rxvt marks Shift with $,
// Ctrl with ^ and both with @ in place of the ~; its shifted F3..F10 have
// numbers of their own and no modified forms.
struct TildeRow {
  int number;
  KeyCodes key;
  bool modifiers;
};

constexpr KeyCodes onlyShifted(int functionKeyNumber) {
  const std::uint8_t code = functionKey(functionKeyNumber).shift;
  return {code, code, code, code};
}

inline constexpr TildeRow kTildeRows[] = {
    {1, kHome, true},  // "Find" on a VT220, Home on most emulators
    {2, kInsert, true},
    {3, kDelete, true},
    {4, kEnd, true},  // "Select" on a VT220
    {5, kPageUp, true},
    {6, kPageDown, true},
    {7, kHome, true},  // rxvt
    {8, kEnd, true},   // rxvt
    {11, functionKey(1), true},
    {12, functionKey(2), true},
    {13, functionKey(3), true},
    {14, functionKey(4), true},
    {15, functionKey(5), true},
    {17, functionKey(6), true},
    {18, functionKey(7), true},
    {19, functionKey(8), true},
    {20, functionKey(9), true},
    {21, functionKey(10), true},
    {23, functionKey(11), true},
    {24, functionKey(12), true},
    // rxvt's Shift-F1 and Shift-F2 are F11 and F12.
    {25, onlyShifted(3), false},
    {26, onlyShifted(4), false},
    {28, onlyShifted(5), false},
    {29, onlyShifted(6), false},
    {31, onlyShifted(7), false},
    {32, onlyShifted(8), false},
    {33, onlyShifted(9), false},
    {34, onlyShifted(10), false},
};

// The largest number before "~" and the largest modifier have two digits.
inline constexpr int kMostParameterDigits = 2;

// The Linux console's F1..F5: Esc [ [ A..E.
inline constexpr std::string_view kLinuxConsoleFinals = "ABCDE";

// Look-ups by a byte or a number, built once at compile time.
template <typename Row, std::size_t N, typename Key>
constexpr std::array<std::int8_t, 128> indexBy(const Row (&rows)[N], Key key) {
  std::array<std::int8_t, 128> index{};
  index.fill(-1);
  for (std::size_t i = 0; i < N; ++i)
    index[static_cast<std::size_t>(key(rows[i]))] = static_cast<std::int8_t>(i);
  return index;
}

inline constexpr auto kFinalByteIndex =
    indexBy(kFinalByteRows, [](const FinalByteRow& row) { return row.final; });
inline constexpr auto kTildeIndex =
    indexBy(kTildeRows, [](const TildeRow& row) { return row.number; });

constexpr const FinalByteRow* finalByteRow(char final) {
  const auto c = static_cast<unsigned char>(final);
  if (c >= kFinalByteIndex.size() || kFinalByteIndex[c] < 0) return nullptr;
  return &kFinalByteRows[kFinalByteIndex[c]];
}

constexpr const TildeRow* tildeRow(int number) {
  if (number < 0 || number >= static_cast<int>(kTildeIndex.size()) || kTildeIndex[number] < 0) {
    return nullptr;
  }
  return &kTildeRows[kTildeIndex[number]];
}

// The PC Alt codes of the keys that type characters: a row of letters or
// digits from its first code on, and the symbols with their shifted forms.
struct CharacterRow {
  std::string_view characters;
  std::uint8_t firstCode;
};

inline constexpr CharacterRow kCharacterRows[] = {
    {"qwertyuiop", 0x10},          {"asdfghjkl", 0x1E},           {"zxcvbnm", 0x2C},
    {"1234567890-=", scan::kAlt1}, {"!@#$%^&*()_+", scan::kAlt1},  // the shifted digit row
};

struct SymbolRow {
  char plain, shifted;
  std::uint8_t code;
};

inline constexpr SymbolRow kSymbolRows[] = {
    {'[', '{', 0x1A},  {']', '}', 0x1B}, {';', ':', 0x27}, {'\'', '"', 0x28}, {'`', '~', 0x29},
    {'\\', '|', 0x2B}, {',', '<', 0x33}, {'.', '>', 0x34}, {'/', '?', 0x35},  {' ', ' ', 0x39},
};

// The key strings a terminal's description names, and their events.
struct NamedKey {
  const char* name;
  KeyEvent event;
};

// The cursor pad with its standard names, plain and shifted.
inline constexpr NamedKey kNamedPadKeys[] = {
    {"kcuu1", noCharacter(kUp.plain)},
    {"kcud1", noCharacter(kDown.plain)},
    {"kcub1", noCharacter(kLeft.plain)},
    {"kcuf1", noCharacter(kRight.plain)},
    {"khome", noCharacter(kHome.plain)},
    {"kend", noCharacter(kEnd.plain)},
    {"kich1", noCharacter(kInsert.plain)},
    {"kdch1", noCharacter(kDelete.plain)},
    {"kpp", noCharacter(kPageUp.plain)},
    {"knp", noCharacter(kPageDown.plain)},
    {"kb2", noCharacter(kCenter.plain)},
    {"kcbt", noCharacter(scan::kTab)},
    {"kent", KeyEvent{13, scan::kEnter}},
    // Shifted forms with their own standard names.
    {"kri", noCharacter(kUp.shift)},
    {"kind", noCharacter(kDown.shift)},
    {"kLFT", noCharacter(kLeft.shift)},
    {"kRIT", noCharacter(kRight.shift)},
    {"kHOM", noCharacter(kHome.shift)},
    {"kEND", noCharacter(kEnd.shift)},
    {"kPRV", noCharacter(kPageUp.shift)},
    {"kNXT", noCharacter(kPageDown.shift)},
    {"kIC", noCharacter(kInsert.shift)},
    {"kDC", noCharacter(kDelete.shift)},
};

// The extended names xterm's description uses: a stem and xterm's modifier
// parameter, 2 to 8 (3 Alt, 5 Ctrl, 6 Ctrl-Shift, 7 Ctrl-Alt).
struct ModifiedNames {
  const char* stem;
  KeyCodes key;
};

inline constexpr ModifiedNames kModifiedNames[] = {
    {"kUP", kUp},   {"kDN", kDown},    {"kLFT", kLeft},     {"kRIT", kRight}, {"kHOM", kHome},
    {"kEND", kEnd}, {"kPRV", kPageUp}, {"kNXT", kPageDown}, {"kIC", kInsert}, {"kDC", kDelete}};
inline constexpr int kLastNamedModifier = 8;

// kf1..kf12, then as xterm numbers them: kf13..24 with Shift, 25..36 with
// Ctrl, 37..48 with Ctrl-Shift, 49..60 with Alt, 61..63 with Alt-Shift: the
// modifier parameter of each block of twelve.
inline constexpr int kModifierOfFunctionKeyBlock[] = {1, 2, 5, 6, 3, 4};
inline constexpr int kNamedFunctionKeys = 63;

}  // namespace rp::keys
