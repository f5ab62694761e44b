/*
 * Checks when printLine ends the current line before it writes its text. Each case puts some
 * characters on a channel of a chosen width, prints a text through the base class and compares the
 * whole record of bytes, in which a line end shows as "|\n". The channel never breaks a line on
 * its own, so an extra "|\n" before the text can come only from the base class.
 */
#include "services/output_channel.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/fakes/case_name.h"

namespace rp {
namespace {

// A channel that records what reaches it, with a settable width.
class RecordingChannel : public OutputChannel {
 public:
  explicit RecordingChannel(int width) : width_(width) {}
  int column() const override { return column_; }
  int width() const override { return width_; }
  void lineEnd() override {
    bytes += "|\n";
    column_ = 0;
  }
  // Counts a column for every byte and ignores width_, so a case can put the column past the
  // width, as with 90 characters at width 80.
  void putChar(std::uint8_t byte) override {
    bytes.push_back(static_cast<char>(byte));
    ++column_;
  }
  std::string bytes;

 private:
  int width_;
  int column_ = 0;
};

struct FitCase {
  const char* name;
  int width;
  int before;  // characters already on the line
  int length;  // of the printed text
  bool breaksFirst;
};

class FitRule : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitRule, BreaksTheLineOnlyWhenTheTextDoesNotFit) {
  const FitCase& c = GetParam();
  RecordingChannel channel(c.width);
  channel.putText(std::string(static_cast<std::size_t>(c.before), 'a'));
  channel.printLine(std::string(static_cast<std::size_t>(c.length), 'b'));
  std::string expected(static_cast<std::size_t>(c.before), 'a');
  if (c.breaksFirst) {
    expected += "|\n";
  }
  expected += std::string(static_cast<std::size_t>(c.length), 'b') + "|\n";
  EXPECT_EQ(channel.bytes, expected);
}

// At width 80, 59 + 21 = 80 still fits and 59 + 22 = 81 breaks. At column 0 even 81 characters go
// out unbroken.
INSTANTIATE_TEST_SUITE_P(Cases, FitRule,
                         ::testing::Values(FitCase{"Fills80", 80, 0, 80, false},
                                           FitCase{"Longer81AtStart", 80, 0, 81, false},
                                           FitCase{"Thirty_after_59", 80, 59, 30, true},
                                           FitCase{"TwentyOne_after_59", 80, 59, 21, false},
                                           FitCase{"TwentyTwo_after_59", 80, 59, 22, true},
                                           FitCase{"Empty_after_59", 80, 59, 0, false},
                                           FitCase{"NoLimitAt255", 255, 200, 100, false},
                                           FitCase{"Over255NeverFits", 300, 1, 256, true},
                                           FitCase{"PastTheRoomInStream", 80, 90, 0, true}),
                         rp::testing::caseName);

}  // namespace
}  // namespace rp
