#pragma once

#include <cstdint>
#include <optional>

namespace rp {

// Standard input and output as the program found them.
class StdHandles {
 public:
  virtual ~StdHandles() = default;
  virtual bool inputIsKeyboard() const = 0;
  virtual bool outputIsConsole() const = 0;
  // One byte of standard input; nothing at the end of the data.
  virtual std::optional<std::uint8_t> readByte() = 0;
  // One system write of one byte to standard output; the result is not told.
  virtual void writeByte(std::uint8_t byte) = 0;
};

}  // namespace rp
