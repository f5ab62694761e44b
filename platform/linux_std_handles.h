#pragma once

#include "platform/std_handles.h"

namespace rp {

// Standard input and output as file descriptors 0 and 1 (or others, for
// tests). Whether each is a terminal is decided once, at construction.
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
