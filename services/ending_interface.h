#pragma once

#include <cstdint>
#include <cstdlib>

#include "services/error_number.h"

namespace rp {

// Where a failure was met: the unit of code and the step within it, shown in
// the failure report as XXXX:XXXX. Each site's is fixed in
// services/failure_sites.h.
struct FailureLocation {
  std::uint16_t unit = 0;
  std::uint16_t step = 0;
  friend bool operator==(const FailureLocation&, const FailureLocation&) = default;
};

// The one ending path as the services see it. Neither operation returns; a
// test double may leave by throwing instead of ending the process.
class ProgramEnding {
 public:
  virtual ~ProgramEnding() = default;
  [[noreturn]] virtual void failProgram(ErrorNumber number, FailureLocation where) = 0;
  [[noreturn]] virtual void interruptProgram() = 0;
};

// Raises a failure reported at the site's location.
[[noreturn]] inline void fail(ProgramEnding& ending, ErrorNumber number, FailureLocation where) {
  ending.failProgram(number, where);
  std::abort();  // an ending that returns is a fault of its own
}

}  // namespace rp
