#pragma once

#include <string_view>

#include "services/output_channel.h"
#include "services/program_ending.h"

namespace rp {

// Writes one line laid out by a template of digit fields ("##.##"),
// one-character fields ("!") and literals, onto any output channel.
class UsingFormatter {
 public:
  explicit UsingFormatter(ProgramEnding& ending);

  void begin(OutputChannel& channel, std::string_view format);
  void addNumber(float value);
  void addText(std::string_view text);
  void endLine();
};

}  // namespace rp
