// The whole program in stream mode on in-memory handles: any byte stream on
// standard input must end through quit, the interrupt or the one failure
// path, with a well-formed report.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tests/fakes/stream_program.h"

namespace {

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// "\r\n<message> in module WPT      at address XXXX:XXXX\r\n" at the very end.
bool endsWithReport(const std::string& out) {
  const std::string_view tail = " in module WPT      at address ";
  if (out.size() < tail.size() + 13 || out.compare(out.size() - 2, 2, "\r\n") != 0) {
    return false;
  }
  const std::size_t location = out.size() - 11;
  for (std::size_t i = 0; i < 9; ++i) {
    const char c = out[location + i];
    if (i == 4 ? c != ':' : !isHex(c)) {
      return false;
    }
  }
  const std::size_t at = location - tail.size();
  if (out.compare(at, tail.size(), tail) != 0) {
    return false;
  }
  const std::size_t lineStart = out.rfind("\r\n", at);
  return lineStart != std::string::npos && at > lineStart + 2;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rp::testing::StreamProgram program(std::string(reinterpret_cast<const char*>(data), size));
  const int status = program.run();
  const std::string& out = program.handles.output;
  // A quit follows the answer to the another-run question.
  const std::size_t lastLine = out.size() >= 2 ? out.rfind("\r\n", out.size() - 3) : 0;
  const bool quit = status == 0 && out.size() >= 2 && out.compare(out.size() - 2, 2, "\r\n") == 0 &&
                    lastLine != std::string::npos &&
                    out.compare(lastLine + 2, 13, "Another run: ") == 0;
  const bool interrupted =
      status == 0 && out.size() >= 7 && out.compare(out.size() - 7, 7, "*Break*") == 0;
  const bool failed = status == -1 && endsWithReport(out);
  if (!quit && !interrupted && !failed) {
    std::fprintf(stderr, "bad end: status %d, output ends %s\n", status,
                 out.substr(out.size() > 120 ? out.size() - 120 : 0).c_str());
    std::abort();
  }
  return 0;
}
