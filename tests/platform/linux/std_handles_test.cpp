/*
 * Checks how LinuxStdHandles classifies, reads and writes descriptors, and how
 * openClosedStandardHandles fills gaps among descriptors 0 to 2. The byte tests put real pipes
 * behind the handles: the test holds one end, the object gets the other, and closing the write end
 * is what gives a reader its end of data. The last test alters the standard descriptors
 * themselves, so it works in forked children that report through their exit status.
 */
#include "platform/linux/std_handles.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "tests/fakes/emulator.h"

namespace rp {
namespace {

struct Pipe {
  Pipe() { EXPECT_EQ(pipe(fds), 0); }
  ~Pipe() {
    for (int fd : fds) {
      if (fd >= 0) close(fd);
    }
  }
  // The -1 keeps the destructor from closing the number a second time, when it may already belong
  // to another file.
  void closeWriteEnd() {
    close(fds[1]);
    fds[1] = -1;
  }
  int fds[2] = {-1, -1};
};

TEST(LinuxStdHandlesTest, PipesAreStreamsAndTerminalsAreTheConsole) {
  Pipe in;
  Pipe out;
  LinuxStdHandles pipes(in.fds[0], out.fds[1]);
  EXPECT_FALSE(pipes.inputIsKeyboard());
  EXPECT_FALSE(pipes.outputIsConsole());

  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  LinuxStdHandles terminal(slave, slave);
  EXPECT_TRUE(terminal.inputIsKeyboard());
  EXPECT_TRUE(terminal.outputIsConsole());
  close(master);
  close(slave);
}

TEST(LinuxStdHandlesTest, BytesAreReadOneByOneUntilTheEndOfTheData) {
  Pipe in;
  // The explicit length keeps the zero byte, which would otherwise end the string. 0xff is there
  // because it must stay distinct from the end of the data.
  const std::string data("a\r\n\0\xff", 5);
  ASSERT_EQ(write(in.fds[1], data.data(), data.size()), 5);
  // Without this the read after the fifth byte would block instead of finding the end.
  in.closeWriteEnd();
  LinuxStdHandles handles(in.fds[0], 1);
  std::string read;
  // The condition tests whether there is a value, not the value itself, so the zero byte does not
  // stop the loop.
  while (std::optional<std::uint8_t> byte = handles.readByte()) {
    read.push_back(static_cast<char>(*byte));
  }
  EXPECT_EQ(read, data);
  EXPECT_FALSE(handles.readByte().has_value()) << "the end stays the end";
}

TEST(LinuxStdHandlesTest, AReadErrorCountsAsTheEndOfTheData) {
  const int writeOnly = open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writeOnly, 0);
  LinuxStdHandles handles(writeOnly, 1);
  EXPECT_FALSE(handles.readByte().has_value());
  close(writeOnly);
}

TEST(LinuxStdHandlesTest, WrittenBytesArriveUnchanged) {
  Pipe out;
  LinuxStdHandles handles(0, out.fds[1]);
  const std::string data("x\r\n\0\xf8\x1b", 6);
  for (char c : data) handles.writeByte(static_cast<std::uint8_t>(c));
  out.closeWriteEnd();
  char buffer[16];
  // One read finds all six bytes although handles still exists, so none may be held back until its
  // destruction.
  EXPECT_EQ(read(out.fds[0], buffer, sizeof buffer), 6);
  EXPECT_EQ(std::string(buffer, 6), data);
}

TEST(LinuxStdHandlesTest, AFailedWriteIsNotToldAndTheNextWriteStillGoesOut) {
  Pipe out;
  // Opened before out's write end is closed, so it cannot be given the number that close frees.
  Pipe later;
  const int number = out.fds[1];
  out.closeWriteEnd();
  ASSERT_EQ(fcntl(number, F_GETFD), -1) << "the descriptor is closed";
  ASSERT_EQ(errno, EBADF);
  LinuxStdHandles handles(0, number);
  handles.writeByte('x');  // fails, and the caller hears nothing of it

  // The same number open again: the next byte goes out alone, so the failed
  // one was neither kept for later nor remembered as a broken output.
  ASSERT_EQ(dup2(later.fds[1], number), number);
  handles.writeByte('y');
  close(number);
  // With both copies of the write end closed, a missing 'y' makes the read return 0 rather than
  // block.
  later.closeWriteEnd();
  char buffer[16];
  EXPECT_EQ(read(later.fds[0], buffer, sizeof buffer), 1);
  EXPECT_EQ(buffer[0], 'y');
}

// Which file a descriptor of this process refers to; empty when closed.
std::string fileOf(int fd) {
  char link[256] = {};
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  // readlink adds no terminator, so the returned count sets the string's length.
  const ssize_t n = readlink(path.c_str(), link, sizeof link - 1);
  return n < 0 ? std::string() : std::string(link, static_cast<std::size_t>(n));
}

TEST(OpenClosedStandardHandlesTest, ClosedHandlesGetDevNullAndOpenOnesStay) {
  if (testing::underEmulator()) GTEST_SKIP() << testing::kEmulatorCannotFork;
  const std::vector<std::vector<int>> closedSets = {{0}, {1}, {2}, {0, 1}, {0, 1, 2}, {}};
  for (const std::vector<int>& closedSet : closedSets) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Each standard handle a pipe end of its own, so the open ones can be
      // told from /dev/null afterwards.
      int spare[2];
      if (pipe(spare) != 0) _exit(10);
      for (int fd = 0; fd <= 2; ++fd) dup2(spare[fd == 0 ? 0 : 1], fd);
      close(spare[0]);
      close(spare[1]);
      const std::string before[3] = {fileOf(0), fileOf(1), fileOf(2)};
      for (int fd : closedSet) close(fd);
      openClosedStandardHandles();
      int status = 0;
      for (int fd = 0; fd <= 2; ++fd) {
        const bool closed = std::find(closedSet.begin(), closedSet.end(), fd) != closedSet.end();
        const std::string now = fileOf(fd);
        // With {0, 1} closed and only 1 left unopened, now is empty for 1 and the status becomes 1
        // << 1 = 2.
        if (closed ? now != "/dev/null" : now != before[fd]) status |= 1 << fd;
      }
      // The next file opened, as the terminal or the printer would be,
      // never takes a standard number.
      const int next = open("/dev/null", O_RDONLY);
      // open takes the lowest free number, so a gap left in 0 to 2 shows here. A failed open, -1,
      // sets the bit too.
      if (next <= 2) status |= 8;
      // _exit skips the exit handlers and buffered output that the child inherited from the test
      // runner.
      _exit(status);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "closed set of size " << closedSet.size()
                                      << " (bit n: descriptor n wrong, 8: a standard number taken)";
  }
}

}  // namespace
}  // namespace rp
