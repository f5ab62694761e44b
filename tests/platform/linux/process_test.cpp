/*
 * Runs LinuxProcess against the real kernel and checks exit statuses, signal handling, sleeping
 * and environment lookups. Whatever ends a process or changes its signals or limits happens in a
 * forked child, and the parent judges only the wait status. The child tells its verdict by its
 * exit code, since a gtest failure recorded there would not reach the parent. Those tests are
 * skipped under the emulator; the sleep and the environment tests run in the test process itself.
 */
#include "platform/linux/process.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>

#include "tests/fakes/emulator.h"

namespace rp {
namespace {

// Runs body in a child process and gives its wait status.
template <typename Body>
int inChild(Body body) {
  const pid_t child = fork();
  if (child == 0) {
    body();
    // _exit runs no atexit handlers and flushes no stdio buffers copied from the parent, so the
    // child does not repeat the runner's output.
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

TEST(LinuxProcessTest, ExitStatusAsAShellSeesIt) {
  if (testing::underEmulator()) GTEST_SKIP() << testing::kEmulatorCannotFork;
  struct Case {
    int status, shellSees;
  };
  // The wait status keeps the low 8 bits: -1 ends in 0xFF, so 255, and 256 is 0x100, so 0.
  const Case cases[] = {{0, 0}, {-1, 255}, {2, 2}, {256, 0}};
  for (const Case& c : cases) {
    const int status = inChild([&c] { LinuxProcess().exit(c.status); });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.shellSees) << c.status;
  }
}

TEST(LinuxProcessTest, InterruptSignalsAreIgnored) {
  if (testing::underEmulator()) GTEST_SKIP() << testing::kEmulatorCannotFork;
  const int status = inChild([] {
    LinuxProcess().ignoreInterruptSignals();
    raise(SIGINT);
    raise(SIGQUIT);
    // Reached only if both signals were ignored, as their default action ends the process. 3 also
    // differs from the 0 of a body that returns.
    _exit(3);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
}

TEST(LinuxProcessTest, WithPromptsOffABrokenPipeIsAnErrorCode) {
  if (testing::underEmulator()) GTEST_SKIP() << testing::kEmulatorCannotFork;
  const int status = inChild([] {
    LinuxProcess().setDeviceErrorPrompts(false);
    int fds[2];
    if (pipe(fds) != 0) _exit(1);
    // With no reader left, the write raises SIGPIPE; once that is ignored, it fails with EPIPE.
    close(fds[0]);
    const bool failed = write(fds[1], "x", 1) < 0 && errno == EPIPE;
    _exit(failed ? 4 : 5);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 4);

  // Off and on again must bring back the default action: the write ends the child and the exit
  // with 6 is not reached.
  const int restored = inChild([] {
    LinuxProcess process;
    process.setDeviceErrorPrompts(false);
    process.setDeviceErrorPrompts(true);
    int fds[2];
    if (pipe(fds) != 0) _exit(1);
    close(fds[0]);
    [[maybe_unused]] ssize_t n = write(fds[1], "x", 1);
    _exit(6);
  });
  ASSERT_TRUE(WIFSIGNALED(restored));
  EXPECT_EQ(WTERMSIG(restored), SIGPIPE);
}

// A file-size limit (ulimit -f) is a failed write, not the end.
TEST(LinuxProcessTest, WithPromptsOffAFileSizeLimitIsAnErrorCode) {
  if (testing::underEmulator()) GTEST_SKIP() << testing::kEmulatorCannotFork;
  char path[] = "/tmp/rp-process-test-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // The descriptor keeps the file alive without its name, so nothing stays behind in /tmp.
  unlink(path);
  auto writePastTheLimit = [fd] {
    const rlimit limit{16, RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &limit);
    const char bytes[32] = {};
    // The first write is cut at the limit, 16 of 32 bytes; the second starts at 16 and has no room
    // at all.
    return write(fd, bytes, sizeof bytes) == 16 && write(fd, bytes, 1) < 0 && errno == EFBIG;
  };
  const int status = inChild([&] {
    LinuxProcess().setDeviceErrorPrompts(false);
    _exit(writePastTheLimit() ? 4 : 5);
  });
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 4);

  // Forked children share the file offset, so this one starts at 16, already at the limit.
  const int restored = inChild([&] {
    LinuxProcess process;
    process.setDeviceErrorPrompts(false);
    process.setDeviceErrorPrompts(true);
    writePastTheLimit();
    _exit(6);
  });
  close(fd);
  ASSERT_TRUE(WIFSIGNALED(restored));
  EXPECT_EQ(WTERMSIG(restored), SIGXFSZ);
}

TEST(LinuxProcessTest, SleepLastsItsTimeThroughSignals) {
  struct sigaction action {};
  action.sa_handler = [](int) {};
  sigemptyset(&action.sa_mask);
  struct sigaction previous {};
  sigaction(SIGALRM, &action, &previous);
  ualarm(50000, 0);  // interrupts the sleep after 50 ms
  const auto start = std::chrono::steady_clock::now();
  LinuxProcess().sleepMs(150);
  const auto slept = std::chrono::steady_clock::now() - start;
  sigaction(SIGALRM, &previous, nullptr);
  // Giving up at the signal would show about 50 ms. Starting the full time over gives about 200 ms
  // and still passes.
  EXPECT_GE(slept, std::chrono::milliseconds(150));
  EXPECT_LT(slept, std::chrono::milliseconds(1000));
}

TEST(LinuxProcessTest, EnvironmentVariables) {
  setenv("RP_PROCESS_TEST_SET", "  3.5 ", 1);
  setenv("RP_PROCESS_TEST_EMPTY", "", 1);
  unsetenv("RP_PROCESS_TEST_UNSET");
  LinuxProcess process;
  EXPECT_EQ(process.environment("RP_PROCESS_TEST_SET"), "  3.5 ");
  EXPECT_EQ(process.environment("RP_PROCESS_TEST_EMPTY"), "");
  EXPECT_EQ(process.environment("RP_PROCESS_TEST_UNSET"), std::nullopt);
}

}  // namespace
}  // namespace rp
