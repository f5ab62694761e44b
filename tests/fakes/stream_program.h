#pragma once

#include <string>
#include <utility>

#include "app/program.h"
#include "tests/fakes/fakes.h"

namespace rp::testing {

// The whole program in-process with both standard handles redirected and no
// terminal: `input` is standard input, `handles.output` what it wrote.
struct StreamProgram {
  explicit StreamProgram(std::string input) {
    keyboard.available_ = false;
    handles.inputIsKeyboard_ = false;
    handles.outputIsConsole_ = false;
    handles.input = std::move(input);
  }

  // The exit status; 1000 if the program ever returned, which it must not.
  int run(const Settings& settings = {}) {
    try {
      runProgram(PlatformRoles{screen, tone, keyboard, handles, devices, process}, settings);
    } catch (const ProcessExited& exited) {
      return exited.status;
    }
    return 1000;
  }

  FakeScreen screen;
  FakeTone tone;
  ScriptedKeyboard keyboard;
  MemoryStdHandles handles;
  RecordingDevices devices;
  FakeProcess process;
};

}  // namespace rp::testing
