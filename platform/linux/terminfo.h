#pragma once

// The terminal's description from the terminfo database. Kept apart from the
// terminal so that <term.h>, whose capability macros (lines, columns, bell,
// ...) clash with ordinary names, is included in one small file only.

#include <optional>
#include <string>

namespace rp {

class Terminfo {
 public:
  // The description of termName (empty: $TERM) for the terminal on fd.
  Terminfo(const std::string& termName, int fd);
  ~Terminfo();
  Terminfo(const Terminfo&) = delete;
  Terminfo& operator=(const Terminfo&) = delete;

  bool loaded() const { return terminal_ != nullptr; }
  // A string capability with its padding ($<5>) taken out: the terminal's
  // delays do not matter at today's speeds, and tputs would need a global
  // output sink. None when the terminal lacks it.
  std::optional<std::string> text(const char* name) const;
  // A parameterised capability as text() gives it, but none when it would
  // take a text parameter (%s, %l): the program passes only numbers, and a
  // hostile entry must not make the library read a number as an address.
  std::optional<std::string> numericText(const char* name) const;
  // The capability as stored, for the key strings; nullptr when absent.
  const char* raw(const char* name) const;
  // -1 when absent.
  int number(const char* name) const;
  bool flag(const char* name) const;
  // A parameterised capability filled in (padding taken out); empty for one
  // that would take a text parameter.
  std::string format(const std::string& capability, int p1, int p2 = 0) const;

 private:
  void select() const;
  void* terminal_ = nullptr;  // the TERMINAL of <term.h>
};

std::string withoutPadding(const char* capability);
// No %s or %l among the capability's conversions.
bool takesOnlyNumbers(const char* capability);

}  // namespace rp
