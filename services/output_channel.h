#pragma once

#include <cstdint>
#include <string_view>

namespace rp {

// A sink for one output line at a time: the console or a printer channel.
class OutputChannel {
 public:
  virtual ~OutputChannel() = default;

  // Characters already on the current line; 0 at the start of a line.
  virtual int column() const = 0;
  // Characters per line; 255 means lines have no limit.
  virtual int width() const = 0;
  virtual void lineEnd() = 0;
  virtual void putChar(std::uint8_t byte) = 0;
  virtual void putText(std::string_view text);

  // The fit rule, then the text and a line end.
  void printLine(std::string_view text);
};

}  // namespace rp
