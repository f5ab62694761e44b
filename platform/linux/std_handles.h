#pragma once

#include "platform/std_handles.h"

namespace rp {

// Standard input and output as file descriptors 0 and 1 (or others, for
// tests). Whether each is a terminal is decided once, at construction.
// Descriptors 0, 1 and 2 that are closed are opened on /dev/null, so that no
// descriptor opened later (the terminal, the printer) can take their numbers
// and receive what was meant for standard input, output or error. Called
// first thing in main, before anything else is opened.
void openClosedStandardHandles();

class LinuxStdHandles : public StdHandles {
 public:
  LinuxStdHandles() : LinuxStdHandles(0, 1) {}
  LinuxStdHandles(int inputFd, int outputFd);

  bool inputIsKeyboard() const override { return inputIsKeyboard_; }
  bool outputIsConsole() const override { return outputIsConsole_; }
  std::optional<std::uint8_t> readByte() override;
  void writeByte(std::uint8_t byte) override;

 private:
  int inputFd_;
  int outputFd_;
  bool inputIsKeyboard_;
  bool outputIsConsole_;
};

}  // namespace rp
