#pragma once

#include <cstdlib>

namespace rp::testing {

// True in the test run of a cross build, which runs every test under
// qemu-user and says so in ROUTEPLOTTER_EMULATOR. There a forked child hangs
// before its first instruction (qemu-user 7.2), and a signal does not
// interrupt a write blocked on a full pipe: a test that needs either skips
// itself with
//   if (underEmulator()) GTEST_SKIP() << kEmulatorCannotFork;
// It runs on the build machine in `make test`.
inline bool underEmulator() {
  const char* emulator = std::getenv("ROUTEPLOTTER_EMULATOR");
  return emulator != nullptr && *emulator != '\0';
}

inline constexpr const char* kEmulatorCannotFork = "qemu-user cannot run a forked child";

}  // namespace rp::testing
