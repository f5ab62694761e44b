#pragma once

#include <cstdint>
#include <cstdlib>
#include <source_location>

#include "services/error_number.h"

namespace rp {

// Where a failure was met: the unit of code and the step within it. Shown in
// the failure report as XXXX:XXXX; stable from build to build of one source.
struct FailureLocation {
  std::uint16_t unit = 0;
  std::uint16_t step = 0;
  friend bool operator==(const FailureLocation&, const FailureLocation&) = default;
};

// The unit is a hash of the source file's name, the step its line.
FailureLocation locationOf(const std::source_location& where);

// The one ending path as the services see it. Neither operation returns; a
// test double may leave by throwing instead of ending the process.
class ProgramEnding {
 public:
  virtual ~ProgramEnding() = default;
  [[noreturn]] virtual void failProgram(ErrorNumber number, FailureLocation where) = 0;
  [[noreturn]] virtual void interruptProgram() = 0;
};

// Raises a failure at the caller's own location.
[[noreturn]] inline void fail(ProgramEnding& ending, ErrorNumber number,
                              std::source_location where = std::source_location::current()) {
  ending.failProgram(number, locationOf(where));
  std::abort();  // an ending that returns is a fault of its own
}

}  // namespace rp
