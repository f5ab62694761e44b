/*
 * Looks up terminal capabilities through the terminfo library, which works on one global current
 * terminal. The constructor loads an entry and then puts the previous current terminal back; a
 * lookup selects this object's entry first, so several objects can take turns. Text leaves through
 * withoutPadding, except from raw, and format fills in parameters only after takesOnlyNumbers has
 * passed the capability.
 */
#include "platform/linux/terminfo.h"

// clang-format off
#include <curses.h>
#include <term.h>
// clang-format on

namespace rp {

Terminfo::Terminfo(const std::string& termName, int fd) {
  TERMINAL* previous = cur_term;
  int status = 0;
  // With a status pointer setupterm reports an unknown terminal instead of
  // ending the process.
  const int result =
      setupterm(termName.empty() ? nullptr : const_cast<char*>(termName.c_str()), fd, &status);
  if (result == OK && status == 1) {
    terminal_ = cur_term;
  } else if (cur_term != previous && cur_term != nullptr) {
    // A failed load can still leave a new entry as the current one; it is freed, the earlier one
    // is not.
    del_curterm(cur_term);
  }
  set_curterm(previous);
}

Terminfo::~Terminfo() {
  if (terminal_ == nullptr) return;
  auto* terminal = static_cast<TERMINAL*>(terminal_);
  if (cur_term == terminal) set_curterm(nullptr);
  del_curterm(terminal);
}

void Terminfo::select() const { set_curterm(static_cast<TERMINAL*>(terminal_)); }

const char* Terminfo::raw(const char* name) const {
  if (terminal_ == nullptr) return nullptr;
  select();
  const char* value = tigetstr(const_cast<char*>(name));
  // tigetstr gives null for an absent capability and -1 for a name that is no string capability;
  // callers see null for both.
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return nullptr;
  return value;
}

std::optional<std::string> Terminfo::text(const char* name) const {
  const char* value = raw(name);
  if (value == nullptr) return std::nullopt;
  return withoutPadding(value);
}

int Terminfo::number(const char* name) const {
  if (terminal_ == nullptr) return -1;
  select();
  const int value = tigetnum(const_cast<char*>(name));
  return value < 0 ? -1 : value;
}

bool Terminfo::flag(const char* name) const {
  if (terminal_ == nullptr) return false;
  select();
  return tigetflag(const_cast<char*>(name)) > 0;
}

std::optional<std::string> Terminfo::numericText(const char* name) const {
  const char* value = raw(name);
  if (value == nullptr || !takesOnlyNumbers(value)) return std::nullopt;
  return withoutPadding(value);
}

std::string Terminfo::format(const std::string& capability, int p1, int p2) const {
  if (terminal_ == nullptr || capability.empty() || !takesOnlyNumbers(capability.c_str()))
    return {};
  select();
  const char* result = tiparm(capability.c_str(), p1, p2);
  return result == nullptr ? std::string() : withoutPadding(result);
}

// The library would take a number passed to %s or %l for the address of a
// text. A conversion is %, an optional colon, flags, width and precision,
// then the conversion's letter.
bool takesOnlyNumbers(const char* capability) {
  for (const char* p = capability; *p != '\0'; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == ':') ++p;
    while (*p == '-' || *p == '+' || *p == '#' || *p == ' ' || *p == '.' ||
           (*p >= '0' && *p <= '9')) {
      ++p;
    }
    // %:-5s is refused once the colon, - and 5 are skipped; %%s passes, since the second % counts
    // as the conversion's letter.
    if (*p == 's' || *p == 'l') return false;
    // After a trailing % the loop's own ++p would step past the terminator.
    if (*p == '\0') break;
  }
  return true;
}

std::string withoutPadding(const char* capability) {
  std::string out;
  for (const char* p = capability; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = p + 2;
      while (*end != '\0' && *end != '>') ++end;
      // ab$<5>c becomes abc: p lands on > and the loop steps over it. Without a closing > the $<
      // stays as ordinary text.
      if (*end == '>') {
        p = end;
        continue;
      }
    }
    out.push_back(*p);
  }
  return out;
}

}  // namespace rp
