#include "platform/linux/terminfo.h"

#include <gtest/gtest.h>

#include <string>

namespace rp {
namespace {

// A capability is filled in by the library only when every conversion in it
// takes a number: %s and %l would read the number passed as an address.
TEST(TerminfoParameters, OnlyNumberConversionsAreFilledIn) {
  struct Case {
    const char* capability;
    bool onlyNumbers;
  };
  const Case cases[] = {
      {"\x1b[%i%p1%d;%p2%dH", true},
      {"\x1b[3%p1%dm", true},
      {"\x1b[%p1%d q", true},
      {"%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%;m", true},
      {"%p1%02d%p2%03x%p1%:-5d%p2%#o", true},
      {"%%s is a percent and an s", true},
      {"%'s'%c", true},
      {"%Ps%gs%d", true},
      {"plain text", true},
      {"", true},
      {"\x1b[%p1%s;%p2%sH", false},
      {"\x1b[3%p1%:-3sm", false},
      {"%p1%10.4s", false},
      {"%p1%l%d", false},
      {"%p1%d%p2%s", false},
      {"ends in %", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(takesOnlyNumbers(c.capability), c.onlyNumbers) << c.capability;
  }
}

}  // namespace
}  // namespace rp
