#pragma once

#include <cstdio>
#include <string>

namespace rp::testing {

// Standard output and error for code that writes to the streams it is
// given: two temporary files, read back whole.
class CapturedStreams {
 public:
  CapturedStreams() : out(std::tmpfile()), err(std::tmpfile()) {}
  ~CapturedStreams() {
    if (out != nullptr) std::fclose(out);
    if (err != nullptr) std::fclose(err);
  }
  CapturedStreams(const CapturedStreams&) = delete;
  CapturedStreams& operator=(const CapturedStreams&) = delete;

  // Everything written to the stream so far.
  static std::string contents(std::FILE* stream) {
    std::fflush(stream);
    std::rewind(stream);
    std::string text;
    for (int c; (c = std::fgetc(stream)) != EOF;) text += static_cast<char>(c);
    return text;
  }

  std::FILE* out;
  std::FILE* err;
};

}  // namespace rp::testing
