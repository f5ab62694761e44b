#pragma once

#include <cstdlib>

#include "services/ending_interface.h"

namespace rp::bench {

// The inputs measured never fail; a failure here is a broken benchmark.
class AbortingEnding : public ProgramEnding {
 public:
  [[noreturn]] void failProgram(ErrorNumber, FailureLocation) override { std::abort(); }
  [[noreturn]] void interruptProgram() override { std::abort(); }
};

}  // namespace rp::bench
