/*
 * Checks how LinuxDevices turns a printer name into a path, and how the handle it opens writes,
 * reports failures and gives the printer back. The fixture supplies its own environment map, so a
 * test chooses the target by storing a path there and then opening the name. Targets are real
 * kernel objects such as files, pipes and a pseudo-terminal, because the results under test stem
 * from kernel errors. Tests then read the target through a separate descriptor, or find the
 * handle's descriptor in /proc/self/fd to inspect its flags. SetUp has to ignore SIGPIPE before a
 * pipe loses its reader.
 */
#include "platform/linux/devices.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <thread>

#include "tests/fakes/emulator.h"

namespace rp {
namespace {

namespace fs = std::filesystem;

std::string contentsOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// The descriptor of this process that is open on the path, or -1.
int descriptorOn(const fs::path& path) {
  // The links in /proc/self/fd show resolved paths, so a scratch directory reached through a
  // symlink would not match without this. The path must exist, as canonical throws otherwise.
  const fs::path target = fs::canonical(path);
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    // With the error code overload, an entry whose descriptor has gone by now is skipped instead
    // of throwing.
    const fs::path link = fs::read_symlink(entry.path(), error);
    if (!error && link == target) {
      return std::stoi(entry.path().filename().string());
    }
  }
  return -1;
}

class LinuxDevicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The program ignores SIGPIPE for the whole run; so does this test.
    signal(SIGPIPE, SIG_IGN);
    // An open that waits for a reader would hang the test: end it instead.
    alarm(20);
    // In $TMPDIR, as every test's scratch files.
    std::string name = (fs::temp_directory_path() / "rp_devices_XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs the string's own writable
    // buffer, and dir may take the name only afterwards.
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    dir = name;
  }
  void TearDown() override {
    // The alarm belongs to the process, not to the test: left armed, it could end whatever runs
    // next.
    alarm(0);
    fs::remove_all(dir);
  }

  // Setting the map is enough to redirect a name, even after an earlier open, because the lookup
  // below reads it at the time of the call.
  void route(const std::string& systemName, const fs::path& path) {
    env["ROUTEPLOTTER_" + systemName] = path.string();
  }

  std::unique_ptr<DeviceHandle> openLpt1(const fs::path& path) {
    route("LPT1", path);
    return devices.open("LPT1");
  }

  fs::path dir;
  std::map<std::string, std::string> env;
  // env is declared before devices so that it is built first and destroyed last, which keeps the
  // map alive for as long as the lambda can be called. The second callable returns a null
  // PrintClient, so these tests run without one.
  LinuxDevices devices{[this](std::string_view name) -> std::optional<std::string> {
                         const auto it = env.find(std::string(name));
                         if (it == env.end()) {
                           return std::nullopt;
                         }
                         return it->second;
                       },
                       [] { return std::unique_ptr<PrintClient>(); }};
};

struct PathCase {
  const char* systemName;
  const char* variable;
  const char* defaultPath;
};
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.systemName; }

// TEST_P needs both bases: the first brings the scratch directory and the devices, the second
// brings GetParam.
class PrinterPath : public LinuxDevicesTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(PrinterPath, ComesFromItsOwnVariableOrTheDefaultNode) {
  const PathCase& c = GetParam();
  // With env still empty the name falls back to its default node: LPT2 gives /dev/lp1. Only the
  // route is asked for here, so no such node has to exist.
  EXPECT_EQ(devices.routeOf(c.systemName),
            (PrinterRoute{PrinterRoute::Kind::kDefault, c.defaultPath, std::nullopt}));

  const fs::path file = dir / "printer";
  writeFile(file, "");
  // The same devices object must now answer with the file, so a route may not be remembered from
  // the first question.
  env[c.variable] = file.string();
  EXPECT_EQ(devices.routeOf(c.systemName),
            (PrinterRoute{PrinterRoute::Kind::kPath, file.string(), std::nullopt}));
  std::unique_ptr<DeviceHandle> handle = devices.open(c.systemName);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(handle->writeByte('P'), DeviceWrite::kWritten);
  handle->close();
  EXPECT_EQ(contentsOf(file), "P");
}

INSTANTIATE_TEST_SUITE_P(Printers, PrinterPath,
                         ::testing::Values(PathCase{"LPT1", "ROUTEPLOTTER_LPT1", "/dev/lp0"},
                                           PathCase{"LPT2", "ROUTEPLOTTER_LPT2", "/dev/lp1"},
                                           PathCase{"LPT3", "ROUTEPLOTTER_LPT3", "/dev/lp2"}),
                         [](const auto& p) { return std::string(p.param.systemName); });

TEST_F(LinuxDevicesTest, NamesThatAreNoPrinterOpenNothing) {
  for (const char* name : {"LPT0", "LPT4", "lpt1", "COM1", "PRN", ""}) {
    // The matching variable is set for each name, so routeOf would have a path to give if it
    // accepted the name. Case counts too: "lpt1" is refused although LPT1 is a printer.
    env[std::string("ROUTEPLOTTER_") + name] = (dir / "x").string();
    EXPECT_EQ(devices.routeOf(name), std::nullopt) << name;
    EXPECT_EQ(devices.open(name), nullptr) << name;
  }
  EXPECT_FALSE(fs::exists(dir / "x"));
}

TEST_F(LinuxDevicesTest, ExistingFileIsAppendedToAndNeverTruncated) {
  const fs::path file = dir / "queue";
  writeFile(file, "earlier printout\r\n");
  std::unique_ptr<DeviceHandle> handle = openLpt1(file);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(contentsOf(file), "earlier printout\r\n") << "opening changes nothing";
  for (const char c : std::string("AB\r\n")) {
    EXPECT_EQ(handle->writeByte(static_cast<std::uint8_t>(c)), DeviceWrite::kWritten);
  }
  EXPECT_EQ(contentsOf(file), "earlier printout\r\nAB\r\n") << "each byte is written at once";
  handle->close();

  // A writer that moved the file's end meanwhile is not overwritten.
  handle = openLpt1(file);
  ASSERT_NE(handle, nullptr);
  // The temporary stream is closed at the end of this statement, so "other" is in the file before
  // Z is written. The handle was opened at length 22 and the end is now 27. Z must land at 27; a
  // handle that kept its own position would overwrite the "o" at 22.
  std::ofstream(file, std::ios::binary | std::ios::app) << "other";
  EXPECT_EQ(handle->writeByte('Z'), DeviceWrite::kWritten);
  handle.reset();
  EXPECT_EQ(contentsOf(file), "earlier printout\r\nAB\r\notherZ");
}

// A printer file that has grown past what a 32-bit offset holds still opens
// and takes bytes at its end, on a 32-bit board too. (Sparse: it costs no
// disk.)
TEST_F(LinuxDevicesTest, FilePastTwoGibibytesIsAppendedTo) {
  const fs::path file = dir / "queue";
  writeFile(file, "");
  // 3 * 2^30 + 7 is 3221225479, above the signed 32-bit limit of 2147483647. The shift is done in
  // uintmax_t because it would overflow an int.
  constexpr std::uintmax_t kSize = (std::uintmax_t{3} << 30) + 7;
  fs::resize_file(file, kSize);
  std::unique_ptr<DeviceHandle> handle = openLpt1(file);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(handle->writeByte('Z'), DeviceWrite::kWritten);
  EXPECT_EQ(handle->close(), DeviceWrite::kWritten);
  EXPECT_EQ(fs::file_size(file), kSize + 1);
  std::ifstream in(file, std::ios::binary);
  // Seeks to the old end, where the new byte must be, instead of reading three gibibytes of zeros
  // through contentsOf.
  in.seekg(static_cast<std::streamoff>(kSize));
  EXPECT_EQ(in.get(), 'Z');
}

TEST_F(LinuxDevicesTest, MissingNodeIsNotCreated) {
  const fs::path missing = dir / "lp0";
  EXPECT_EQ(openLpt1(missing), nullptr);
  EXPECT_FALSE(fs::exists(missing));
  // A missing parent directory has to give the same null handle, not an exception.
  EXPECT_EQ(openLpt1(dir / "no_such_dir" / "lp0"), nullptr);
}

TEST_F(LinuxDevicesTest, DirectoryIsRefused) { EXPECT_EQ(openLpt1(dir), nullptr); }

TEST_F(LinuxDevicesTest, FullDeviceIsOutOfPaper) {
  if (!fs::exists("/dev/full")) {
    GTEST_SKIP() << "no /dev/full";
  }
  std::unique_ptr<DeviceHandle> handle = openLpt1("/dev/full");
  ASSERT_NE(handle, nullptr);
  // Opening /dev/full works, but a write to it fails with ENOSPC, the error of a full disk, which
  // the device reports as a printer without paper.
  EXPECT_EQ(handle->writeByte('x'), DeviceWrite::kOutOfPaper);
}

TEST_F(LinuxDevicesTest, HungUpTerminalIsWriteFault) {
  // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const char* slave = ptsname(master);
  ASSERT_NE(slave, nullptr);
  std::unique_ptr<DeviceHandle> handle = openLpt1(slave);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(handle->writeByte('x'), DeviceWrite::kWritten);
  // Closing the master hangs up the slave side, and further writes there fail with EIO. The write
  // before it shows that the handle worked until then.
  close(master);
  EXPECT_EQ(handle->writeByte('y'), DeviceWrite::kWriteFault);
}

// A plain open of a pipe for writing blocks until a reader comes; with O_NONBLOCK it fails at once
// with ENXIO. The two second limit tells the two apart well before the alarm ends the run.
TEST_F(LinuxDevicesTest, NamedPipeWithoutReaderFailsAtOnce) {
  const fs::path fifo = dir / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(openLpt1(fifo), nullptr);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// Holds the reading end of a named pipe open, so that the device can open the writing end. A test
// that closes the reader itself must set it to -1, or TearDown would close a number that may have
// been reused.
class PipeFixture : public LinuxDevicesTest {
 protected:
  void SetUp() override {
    LinuxDevicesTest::SetUp();
    fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening for reading with O_NONBLOCK succeeds without a writer. It also makes later reads of
    // an empty pipe return instead of waiting, which the draining loop in the signal test relies
    // on.
    reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
  }
  void TearDown() override {
    if (reader >= 0) {
      close(reader);
    }
    LinuxDevicesTest::TearDown();
  }

  fs::path fifo;
  int reader = -1;
};

TEST_F(PipeFixture, ReaderThatGoesAwayIsAFailureNotASignal) {
  std::unique_ptr<DeviceHandle> handle = openLpt1(fifo);
  ASSERT_NE(handle, nullptr);
  for (const char c : std::string("abc")) {
    EXPECT_EQ(handle->writeByte(static_cast<std::uint8_t>(c)), DeviceWrite::kWritten);
  }
  char got[8] = {};
  EXPECT_EQ(read(reader, got, sizeof got), 3);
  EXPECT_EQ(std::string(got, 3), "abc");
  close(reader);
  reader = -1;
  // With no reader left the write fails with EPIPE. Had SetUp not ignored SIGPIPE, the signal
  // would end the process before a result came back.
  EXPECT_EQ(handle->writeByte('d'), DeviceWrite::kOtherFailure);
}

TEST_F(PipeFixture, DescriptorIsCloseOnExecAppendingSynchronousAndBlocking) {
  std::unique_ptr<DeviceHandle> handle = openLpt1(fifo);
  ASSERT_NE(handle, nullptr);
  // The fixture's reader is open read-only; the device is the one writer.
  int fd = -1;
  // descriptorOn would not do here: it returns the first match, which may be the fixture's reader
  // on the same pipe.
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    const int candidate = std::stoi(entry.path().filename().string());
    std::error_code error;
    if (candidate != reader && fs::read_symlink(entry.path(), error) == fs::canonical(fifo)) {
      fd = candidate;
    }
  }
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
  const int flags = fcntl(fd, F_GETFL);
  EXPECT_EQ(flags & O_ACCMODE, O_WRONLY);
  EXPECT_TRUE(flags & O_APPEND);
  // O_SYNC is more than one bit on Linux and includes O_DSYNC, so the whole mask is compared; a
  // plain truth test would pass with O_DSYNC alone.
  EXPECT_EQ(flags & O_SYNC, O_SYNC);
  EXPECT_FALSE(flags & O_NONBLOCK) << "a full pipe makes the write wait, not fail";
}

TEST_F(LinuxDevicesTest, RegularFileDescriptorIsCloseOnExec) {
  const fs::path file = dir / "queue";
  writeFile(file, "");
  std::unique_ptr<DeviceHandle> handle = openLpt1(file);
  ASSERT_NE(handle, nullptr);
  const int fd = descriptorOn(file);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
  handle->close();
  EXPECT_EQ(descriptorOn(file), -1) << "close gives the descriptor back";
}

// A regular file takes no disk flush per byte (slow, and it wears an SD
// card); its bytes are flushed once, at close.
TEST_F(LinuxDevicesTest, RegularFileIsWrittenWithoutAFlushPerByteAndFlushedAtClose) {
  const fs::path file = dir / "queue";
  writeFile(file, "");
  std::unique_ptr<DeviceHandle> handle = openLpt1(file);
  ASSERT_NE(handle, nullptr);
  const int fd = descriptorOn(file);
  ASSERT_GE(fd, 0);
  const int flags = fcntl(fd, F_GETFL);
  EXPECT_EQ(flags & O_SYNC, 0);
  EXPECT_TRUE(flags & O_APPEND);
  EXPECT_EQ(handle->writeByte('a'), DeviceWrite::kWritten);
  EXPECT_EQ(handle->writeByte('b'), DeviceWrite::kWritten);
  EXPECT_EQ(contentsOf(file), "ab") << "each byte is still one write, at once";
  EXPECT_EQ(handle->close(), DeviceWrite::kWritten);
  EXPECT_EQ(handle->close(), DeviceWrite::kWritten) << "closing twice is closing once";
  EXPECT_EQ(contentsOf(file), "ab");
}

// procfs has no flush to disk: fsync there fails (EINVAL), as a failing disk's
// would, on a regular file whose writes are taken.
TEST_F(LinuxDevicesTest, AFileWhoseFlushFailsSaysSoAtClose) {
  const fs::path file = "/proc/self/comm";
  // Writing to this file renames the process, so the name is saved here and restored below.
  // Sixteen bytes hold the longest Linux thread name, 15 characters, and its terminator.
  char name[16] = {};
  ASSERT_EQ(pthread_getname_np(pthread_self(), name, sizeof name), 0);
  std::unique_ptr<DeviceHandle> handle = openLpt1(file);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(handle->writeByte('t'), DeviceWrite::kWritten);
  EXPECT_EQ(handle->close(), DeviceWrite::kOtherFailure);
  pthread_setname_np(pthread_self(), name);

  // Nothing written, nothing to flush.
  handle = openLpt1(file);
  ASSERT_NE(handle, nullptr);
  // Success here shows that the flush was left out, since a flush on this file fails, as the first
  // half of the test showed.
  EXPECT_EQ(handle->close(), DeviceWrite::kWritten);
}

// At namespace scope because a signal handler can capture nothing, and atomic because the handler
// may run at any point of the program.
std::atomic<int> interruptions{0};
void countInterruption(int) { interruptions.fetch_add(1); }

TEST_F(PipeFixture, WriteInterruptedBySignalIsRetried) {
  if (testing::underEmulator()) {
    GTEST_SKIP() << "under qemu-user a signal does not interrupt a write blocked on a full pipe";
  }
  std::unique_ptr<DeviceHandle> handle = openLpt1(fifo);
  ASSERT_NE(handle, nullptr);
  // Fill the pipe through a second writer so that the device's next write
  // waits.
  const int filler = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(filler, 0);
  // 4096 bytes is the Linux limit for an atomic pipe write, so a block goes in whole or not at
  // all. The one-byte loop below then fills any room smaller than a block, leaving no space for
  // the device's byte.
  const std::string block(4096, 'f');
  long filled = 0;
  for (;;) {
    const ssize_t n = write(filler, block.data(), block.size());
    if (n <= 0) {
      break;
    }
    filled += n;
  }
  for (;;) {
    if (write(filler, "f", 1) != 1) {
      break;
    }
    ++filled;
  }
  close(filler);

  struct sigaction action {};
  action.sa_handler = countInterruption;  // no SA_RESTART: the write sees EINTR
  sigemptyset(&action.sa_mask);
  struct sigaction previous {};
  ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
  interruptions = 0;

  // Taken here and not in the helper, where it would name the helper. The signal must hit the
  // thread that is blocked in the write.
  const pthread_t writer = pthread_self();
  std::atomic<bool> written{false};
  std::string drained;
  // Signals first and drains afterwards: as long as nothing is read, the write stays blocked and
  // each signal can interrupt it. The limit of ten signals makes sure that draining starts,
  // without which the write could not finish.
  std::thread helper([&] {
    for (int i = 0; i < 10 && !written; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      pthread_kill(writer, SIGUSR1);
    }
    char buffer[65536];
    for (;;) {
      // Read before draining, so that one full round follows the moment the write is known to be
      // over. Checked after the round instead, a byte written between the last read and the check
      // would be lost.
      const bool done = written;
      ssize_t n = 0;
      while ((n = read(reader, buffer, sizeof buffer)) > 0) {
        drained.append(buffer, static_cast<std::size_t>(n));
      }
      if (done) {
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  const DeviceWrite result = handle->writeByte('W');
  written = true;
  // The join comes before the old handler is restored, because a signal sent late would otherwise
  // meet the default action and end the process. It also makes drained readable from this thread.
  helper.join();
  sigaction(SIGUSR1, &previous, nullptr);

  EXPECT_EQ(result, DeviceWrite::kWritten);
  EXPECT_GT(interruptions.load(), 0);
  ASSERT_FALSE(drained.empty());
  EXPECT_EQ(drained.back(), 'W');
  // With 65536 bytes of filler, 65537 must come out; 65538 would mean that the retry wrote the
  // byte twice.
  EXPECT_EQ(static_cast<long>(drained.size()), filled + 1) << "the byte is written once";
}

TEST_F(LinuxDevicesTest, SecondOpenWhileTheFirstHoldsThePrinterFails) {
  const fs::path file = dir / "queue";
  writeFile(file, "");
  std::unique_ptr<DeviceHandle> first = openLpt1(file);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(devices.open("LPT1"), nullptr);
  // Another printer name on the same node is the same printer.
  route("LPT2", file);
  // The hold therefore has to be on the file, not on the name.
  EXPECT_EQ(devices.open("LPT2"), nullptr);
  EXPECT_EQ(first->writeByte('1'), DeviceWrite::kWritten);
  // The object first is still alive here, so it is close, not the destructor, that frees the
  // printer.
  first->close();

  std::unique_ptr<DeviceHandle> second = devices.open("LPT1");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->writeByte('2'), DeviceWrite::kWritten);
  EXPECT_EQ(contentsOf(file), "12");
}

TEST_F(LinuxDevicesTest, HandleDroppedWithoutCloseFreesThePrinter) {
  const fs::path file = dir / "queue";
  writeFile(file, "");
  {
    std::unique_ptr<DeviceHandle> dropped = openLpt1(file);
    ASSERT_NE(dropped, nullptr);
  }
  // The route set by openLpt1 is still in env, so this opens the same file.
  EXPECT_NE(devices.open("LPT1"), nullptr);
}

}  // namespace
}  // namespace rp
