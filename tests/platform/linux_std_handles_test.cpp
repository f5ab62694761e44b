/*
 * Runs LinuxStdHandles on real descriptors, pipes and a pseudo-terminal, to check how it tells a
 * console from a stream and how single bytes pass through it. Data goes in at one end of a pipe
 * and is compared at the other. The write end is closed before the reading side needs to see the
 * end of the data.
 */
#include "platform/linux_std_handles.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace rp {
namespace {

// Owns both ends; -1 marks an end already closed, so the destructor does not close a number that
// may since belong to another file.
struct Pipe {
  Pipe() { EXPECT_EQ(pipe(fds), 0); }
  ~Pipe() {
    for (int fd : fds) {
      if (fd >= 0) close(fd);
    }
  }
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
  // The length is given because the data holds a zero byte, where a plain C string would stop.
  const std::string data("a\r\n\0\xff", 5);
  ASSERT_EQ(write(in.fds[1], data.data(), data.size()), 5);
  in.closeWriteEnd();
  LinuxStdHandles handles(in.fds[0], 1);
  std::string read;
  // The optional keeps the byte 0xff apart from the end of the data.
  while (std::optional<std::uint8_t> byte = handles.readByte()) {
    read.push_back(static_cast<char>(*byte));
  }
  EXPECT_EQ(read, data);
  EXPECT_FALSE(handles.readByte().has_value()) << "the end stays the end";
}

TEST(LinuxStdHandlesTest, AReadErrorCountsAsTheEndOfTheData) {
  // Reading a descriptor opened only for writing fails with an error, not with a plain end of
  // file.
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
  EXPECT_EQ(read(out.fds[0], buffer, sizeof buffer), 6);
  EXPECT_EQ(std::string(buffer, 6), data);
}

TEST(LinuxStdHandlesTest, AFailedWriteIsNotToldAndTheNextWriteStillGoesOut) {
  Pipe out;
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
  // The duplicate made by dup2 is closed by hand, as out has already forgotten this number.
  close(number);
  later.closeWriteEnd();
  char buffer[16];
  EXPECT_EQ(read(later.fds[0], buffer, sizeof buffer), 1);
  EXPECT_EQ(buffer[0], 'y');
}

}  // namespace
}  // namespace rp
