#include "app/command_line.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/fakes/case_name.h"

namespace rp {
namespace {

using Action = CommandLine::Action;

struct ArgumentsCase {
  const char* name;
  std::vector<const char*> arguments;
  Action action;
  bool world;
};

class Arguments : public ::testing::TestWithParam<ArgumentsCase> {};

TEST_P(Arguments, GiveTheirActionAndSettings) {
  const CommandLine line = parseCommandLine(GetParam().arguments);
  EXPECT_EQ(line.action, GetParam().action);
  if (line.action == Action::kRun) {
    EXPECT_EQ(line.settings.world, GetParam().world);
  }
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, Arguments,
    ::testing::Values(
        ArgumentsCase{"None", {}, Action::kRun, false},
        ArgumentsCase{"World", {"--world"}, Action::kRun, true},
        ArgumentsCase{"Help", {"--help"}, Action::kHelp, false},
        ArgumentsCase{"Version", {"--version"}, Action::kVersion, false},
        ArgumentsCase{"WorldTwice", {"--world", "--world"}, Action::kUsageError, false},
        ArgumentsCase{"HelpWithWorld", {"--world", "--help"}, Action::kUsageError, false},
        ArgumentsCase{"Unknown", {"--wrold"}, Action::kUsageError, false},
        ArgumentsCase{"ShortFormIsNotKnown", {"-w"}, Action::kUsageError, false},
        ArgumentsCase{"Empty", {""}, Action::kUsageError, false},
        ArgumentsCase{"AFile", {"trip.gpx"}, Action::kUsageError, false}),
    rp::testing::caseName);

}  // namespace
}  // namespace rp
