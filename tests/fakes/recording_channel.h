#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "services/output_channel.h"

namespace rp::testing {

// Stands in for the console ("\n" line ends) or the printer (CR LF).
class RecordingChannel : public OutputChannel {
 public:
  explicit RecordingChannel(std::string lineEndBytes) : lineEndBytes_(std::move(lineEndBytes)) {}
  int column() const override { return column_; }
  int width() const override { return 80; }
  void lineEnd() override {
    bytes += lineEndBytes_;
    lines.push_back(current_);
    current_.clear();
    column_ = 0;
  }
  void putChar(std::uint8_t byte) override {
    bytes.push_back(static_cast<char>(byte));
    current_.push_back(static_cast<char>(byte));
    ++column_;
  }

  std::string bytes;
  std::vector<std::string> lines;  // each line as it was ended

 private:
  std::string lineEndBytes_;
  std::string current_;
  int column_ = 0;
};

}  // namespace rp::testing
