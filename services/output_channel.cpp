#include "services/output_channel.h"

namespace rp {

void OutputChannel::putText(std::string_view text) {
  for (const char c : text) {
    putChar(static_cast<std::uint8_t>(c));
  }
}

void OutputChannel::printLine(std::string_view text) {
  if (width() != 255) {
    const int room = width() - column();
    const auto length = static_cast<long>(text.size());
    const bool fits = length < 256 && length <= room;
    // At the start of a line nothing is done, even for a text that will wrap.
    if (!fits && column() > 0) {
      lineEnd();
    }
  }
  putText(text);
  lineEnd();
}

}  // namespace rp
