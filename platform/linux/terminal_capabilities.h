#pragma once

// What the terminal's terminfo description says it can do, looked up once at
// start. Every string has its padding taken out; an empty string is a
// capability the terminal lacks.

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "platform/linux/terminfo.h"

namespace rp {

struct TerminalOptions {
  std::string termName;      // the terminfo entry; empty: $TERM
  std::optional<bool> utf8;  // the terminal takes UTF-8; none: as the locale says
  // The process's one controlling terminal: the signal handlers are put in
  // place before raw mode. Off for terminals that tests open.
  bool handleSignals = false;
  // Standard output is this terminal. When it goes elsewhere (a file, a
  // pipe), a terminal that cannot place text serves all the same: nothing is
  // shown on it, and its modes come back at the end.
  bool outputIsConsole = true;
};

struct TerminalCapabilities {
  // The description of options.termName (or $TERM) for the terminal on fd.
  TerminalCapabilities(const TerminalOptions& options, int fd);

  // A parameterised capability filled in.
  std::string format(const std::string& capability, int p1, int p2 = 0) const;
  // A key string as stored, for the key decoder; nullptr when absent.
  const char* keyString(const char* name) const;

  std::unique_ptr<Terminfo> terminfo;  // none: no description found
  bool utf8 = true;
  // A dumb terminal can write text but not place it: no screen.
  bool screenUsable = false;

  // Placing and scrolling.
  std::string cup, csr, ind;
  // The cursor: hidden, normal, very visible; style (DECSCUSR) and its reset.
  std::string civis, cnorm, cvvis, ss, se;
  // The cursor-position query.
  std::string u7;
  std::string bel;
  // Margins and insertion, for the bottom-right cell.
  std::string rmam, smam, ich1, ich, smir, rmir;
  bool autoMargin = false, newlineGlitch = false, backColourErase = false;
  // The line-drawing set: on, off, enable; VT100 name -> the terminal's character.
  std::string smacs, rmacs, enacs;
  std::array<char, 128> lineDrawing{};
  // Light grey on black, and the terminal's own colours back.
  std::string attributesOn, attributesOff;

 private:
  static std::string chooseName(const TerminalOptions& options);
  void loadPlacing();
  void loadCursor();
  void loadMargins();
  void loadLineDrawing();
  void loadAttributes();
  std::string text(const char* name) const;
  // A parameterised one; empty when it would take a text parameter.
  std::string numericText(const char* name) const;
};

}  // namespace rp
