#pragma once

#include <optional>
#include <string_view>

#include "platform/devices.h"
#include "services/output_channel.h"
#include "services/program_ending.h"

namespace rp {

enum class FileMode { kInput, kOutput, kAppend, kRandom };

// Channel numbers 1 to 255, each free or bound to an open printer channel.
class ChannelTable {
 public:
  ChannelTable(Devices& devices, ProgramEnding& ending);
  ~ChannelTable();

  void open(std::string_view name, int number, std::optional<int> recordLength, FileMode mode);
  // Numbers that are not open are skipped; nothing is written.
  void close(int number);
  void closeAll();
  // The channel bound to a number, for writing ("Bad file name or number"
  // when none is).
  OutputChannel& channel(int number);
};

}  // namespace rp
