/*
 * Looks up a terminal's terminfo entry once, in the constructor, and keeps the results as plain
 * strings and flags for other code to read. The load steps use the entry without checking it, so
 * they run only after the constructor has seen it load. With no terminal name or a failed load,
 * the capability strings stay empty and screenUsable stays false; only utf8 is still decided.
 */
#include "platform/linux/terminal_capabilities.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <cstring>

namespace rp {
namespace {

bool localeIsUtf8() {
  // Builds a separate locale object from the environment, so the process's global locale is
  // neither consulted nor changed.
  locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return false;
  const char* codeset = nl_langinfo_l(CODESET, locale);
  const bool utf8 = codeset != nullptr &&
                    (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  // Freed only after the comparison, since the codeset string may belong to the locale object.
  freelocale(locale);
  return utf8;
}

}  // namespace

TerminalCapabilities::TerminalCapabilities(const TerminalOptions& options, int fd)
    : utf8(options.utf8.value_or(localeIsUtf8())) {
  const std::string name = chooseName(options);
  if (name.empty()) return;
  terminfo = std::make_unique<Terminfo>(name, fd);
  if (!terminfo->loaded()) return;
  loadPlacing();
  // Tests cup, so it must come after loadPlacing.
  screenUsable = name != "dumb" && !cup.empty();
  loadCursor();
  loadMargins();
  loadLineDrawing();
  loadAttributes();
}

std::string TerminalCapabilities::chooseName(const TerminalOptions& options) {
  if (!options.termName.empty()) return options.termName;
  const char* fromEnvironment = std::getenv("TERM");
  return fromEnvironment == nullptr ? "" : fromEnvironment;
}

std::string TerminalCapabilities::text(const char* name) const {
  return terminfo->text(name).value_or("");
}

std::string TerminalCapabilities::numericText(const char* name) const {
  return terminfo->numericText(name).value_or("");
}

void TerminalCapabilities::loadPlacing() {
  cup = numericText("cup");
  csr = numericText("csr");
  ind = text("ind");
}

void TerminalCapabilities::loadCursor() {
  // Must be read before civis, whose condition looks at it.
  cnorm = text("cnorm");
  // A cursor hidden is only hidden where it can be shown again.
  civis = cnorm.empty() ? "" : text("civis");
  cvvis = text("cvvis");
  ss = numericText("Ss");
  se = text("Se");
  u7 = text("u7");
  bel = text("bel");
}

void TerminalCapabilities::loadMargins() {
  rmam = text("rmam");
  smam = text("smam");
  ich1 = text("ich1");
  ich = numericText("ich");
  smir = text("smir");
  rmir = text("rmir");
  autoMargin = terminfo->flag("am");
  newlineGlitch = terminfo->flag("xenl");
  backColourErase = terminfo->flag("bce");
}

// acsc pairs a VT100 line-drawing name with the character this terminal
// shows it for while the set is on.
void TerminalCapabilities::loadLineDrawing() {
  smacs = text("smacs");
  rmacs = text("rmacs");
  enacs = text("enacs");
  const char* acsc = terminfo->raw("acsc");
  if (acsc == nullptr || smacs.empty()) return;
  // Steps by pairs: "qaxb" stores 'a' under 'q' and 'b' under 'x'. An unpaired last character is
  // dropped.
  for (const char* p = acsc; p[0] != '\0' && p[1] != '\0'; p += 2) {
    const auto vt100 = static_cast<unsigned char>(p[0]);
    // Names of 128 and up have no slot and are skipped; slots never named stay zero.
    if (vt100 < lineDrawing.size()) lineDrawing[vt100] = p[1];
  }
}

void TerminalCapabilities::loadAttributes() {
  const std::string sgr0 = text("sgr0");
  const std::string setaf = numericText("setaf");
  const std::string setab = numericText("setab");
  if (terminfo->number("colors") >= 8 && !setaf.empty() && !setab.empty()) {
    // Light grey on black, the PC's attribute 7.
    attributesOn = sgr0 + terminfo->format(setaf, 7) + terminfo->format(setab, 0);
    attributesOff = sgr0 + text("op");
  } else {
    // Without eight colours and both setters, only attributes are reset and no colour is chosen.
    attributesOn = sgr0;
    attributesOff = sgr0;
  }
}

std::string TerminalCapabilities::format(const std::string& capability, int p1, int p2) const {
  // terminfo is null when no terminal name was found; the result is then empty.
  return terminfo ? terminfo->format(capability, p1, p2) : std::string();
}

const char* TerminalCapabilities::keyString(const char* name) const {
  return terminfo ? terminfo->raw(name) : nullptr;
}

}  // namespace rp
