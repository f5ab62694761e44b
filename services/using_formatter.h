#pragma once

#include <cstddef>
#include <string_view>

#include "services/ending_interface.h"
#include "services/output_channel.h"

namespace rp {

// Writes one line laid out by a template of digit fields ("##.##"),
// one-character fields ("!") and literals, onto any output channel.
class UsingFormatter {
 public:
  explicit UsingFormatter(ProgramEnding& ending);

  // The template is read while the line is written; it must outlive the line.
  void begin(OutputChannel& channel, std::string_view format);
  void addNumber(float value);
  void addText(std::string_view text);
  void endLine();

 private:
  enum class FieldKind { kNone, kDigits, kOneCharacter };
  struct Field {
    FieldKind kind = FieldKind::kNone;
    std::size_t before = 0;  // digit positions before the point
    bool point = false;
    std::size_t decimals = 0;
  };

  // Writes the literals from the scan position up to the next field, which
  // becomes pending, or up to the end of the template.
  void scan();
  // The field that the next item fills, starting the template again when it
  // ran out.
  const Field& takeField();

  ProgramEnding& ending_;
  OutputChannel* channel_ = nullptr;
  std::string_view format_;
  std::size_t position_ = 0;
  Field pending_;
};

}  // namespace rp
