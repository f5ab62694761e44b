/*
 * Runs LinuxRouteFiles against real files in a temporary folder: opening and locking, saving with
 * a backup, refusing what is not a route file, and keeping the last trip in a state folder. The
 * fixture makes and removes the folder, and its files() builds an object whose environment is a
 * map, so the process's own variables play no part. Opening gives either a file or a refusal text,
 * and a save gives nothing or the reason it failed, so the tests compare those texts along with
 * the bytes on disk. Checks that depend on permission bits go through asUnprivileged.
 */
#include "platform/linux/route_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "tests/fakes/case_name.h"
#include "tests/fakes/emulator.h"

namespace rp {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened comes back as an empty string, the same as an empty file.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Replaces whatever the file held. The unnamed stream is closed at the end of the statement, so
// the bytes are written out before the next line of a test runs.
void spit(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class RouteFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "route-files-XXXXXX").string();
    // mkdtemp writes the folder's final name over the six X's in place, so it needs the string's
    // own writable buffer, and pattern holds the real path afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // A test may have taken write permission from the folder, and without it the entries could not
    // be removed.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }

  // The lookup holds its own copy of the map, so it does not depend on the argument's lifetime. A
  // name not in the map is unset, which is different from one set to an empty string.
  LinuxRouteFiles files(std::map<std::string, std::string> environment = {}) {
    return LinuxRouteFiles([environment](std::string_view name) -> std::optional<std::string> {
      const auto it = environment.find(std::string(name));
      if (it == environment.end()) {
        return std::nullopt;
      }
      return it->second;
    });
  }

  fs::path dir_;
};

TEST_F(RouteFilesTest, AFileIsReadAndHeldAgainstASecondRun) {
  const fs::path route = dir_ / "plan.gpx";
  spit(route, "old bytes");
  auto files1 = files();
  auto first = files1.open(route.string());
  ASSERT_TRUE(first.file) << first.refusal;
  EXPECT_TRUE(first.file->existed());
  EXPECT_EQ(first.file->contents(), "old bytes");

  // Both objects live in one process, so the lock has to conflict between two opens, not just
  // between two processes.
  auto files2 = files();
  const auto second = files2.open(route.string());
  EXPECT_FALSE(second.file);
  EXPECT_EQ(second.refusal, route.string() +
                                ": is open in another routeplotter (a route file is locked while "
                                "open)");
  // Still held once the file has been replaced by a save.
  ASSERT_EQ(first.file->save("new bytes"), std::nullopt);
  EXPECT_FALSE(files2.open(route.string()).file);

  // Destroying the opened file is what gives up the lock; files1 itself is still alive.
  first.file.reset();
  const auto third = files2.open(route.string());
  ASSERT_TRUE(third.file) << third.refusal;
  EXPECT_EQ(third.file->contents(), "new bytes");
}

TEST_F(RouteFilesTest, TheFirstSaveKeepsTheFileAsItWasOpened) {
  const fs::path route = dir_ / "plan.gpx";
  spit(route, "as opened");
  ::chmod(route.c_str(), 0640);
  auto f = files();
  auto opened = f.open(route.string());
  ASSERT_TRUE(opened.file);
  ASSERT_EQ(opened.file->save("one"), std::nullopt);
  ASSERT_EQ(opened.file->save("two"), std::nullopt);
  EXPECT_EQ(slurp(route), "two");
  // "one" here would mean that the second save had made the backup over again.
  EXPECT_EQ(slurp(dir_ / "plan.gpx~"), "as opened");
  // The 0640 set before opening has to survive on the replaced file and be carried over to the
  // backup as well.
  EXPECT_EQ(fs::status(route).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(fs::status(dir_ / "plan.gpx~").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // Nothing left beside them.
  int entries = 0;
  // The two entries are the route and its backup; a working file left behind by a save would be a
  // third.
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_)) {
    ++entries;
  }
  EXPECT_EQ(entries, 2);
}

TEST_F(RouteFilesTest, AMissingFileIsMadeAtTheFirstSaveWithoutABackup) {
  const fs::path route = dir_ / "new.gpx";
  auto f = files();
  auto opened = f.open(route.string());
  ASSERT_TRUE(opened.file) << opened.refusal;
  EXPECT_FALSE(opened.file->existed());
  EXPECT_FALSE(fs::exists(route));
  // A fixed mask makes the expected mode predictable: 0666 without 022 is 0644. The runner's own
  // mask is put back after the save.
  const mode_t mask = ::umask(022);
  ASSERT_EQ(opened.file->save("made"), std::nullopt);
  ::umask(mask);
  EXPECT_EQ(slurp(route), "made");
  EXPECT_FALSE(fs::exists(dir_ / "new.gpx~"));
  EXPECT_EQ(fs::status(route).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
  // And it is held now.
  EXPECT_FALSE(files().open(route.string()).file);
}

TEST_F(RouteFilesTest, ANewFileMadeMeanwhileByAnotherIsNotOverwritten) {
  const fs::path route = dir_ / "new.gpx";
  auto f = files();
  auto opened = f.open(route.string());
  ASSERT_TRUE(opened.file);
  // The route was missing when opened, so the save has to notice a file that appeared since then.
  spit(route, "theirs");
  EXPECT_EQ(opened.file->save("ours"), "the file was made by another program meanwhile");
  EXPECT_EQ(slurp(route), "theirs");
}

TEST_F(RouteFilesTest, ASymbolicLinkIsWrittenThrough) {
  fs::create_directory(dir_ / "charts");
  const fs::path target = dir_ / "charts" / "real.gpx";
  spit(target, "real");
  // The link's text is relative, so it is resolved from the folder the link is in, not from the
  // working directory.
  fs::create_symlink("charts/real.gpx", dir_ / "link.gpx");
  fs::create_symlink("charts/later.gpx", dir_ / "dangling.gpx");
  auto f = files();
  auto opened = f.open((dir_ / "link.gpx").string());
  ASSERT_TRUE(opened.file) << opened.refusal;
  ASSERT_EQ(opened.file->save("through"), std::nullopt);
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.gpx"));
  EXPECT_EQ(slurp(target), "through");
  // The backup goes beside the real file, not beside the link.
  EXPECT_EQ(slurp(dir_ / "charts" / "real.gpx~"), "real");

  // The link exists but its target does not: the open succeeds, and the save has to make the
  // target rather than replace the link.
  auto dangling = f.open((dir_ / "dangling.gpx").string());
  ASSERT_TRUE(dangling.file) << dangling.refusal;
  ASSERT_EQ(dangling.file->save("made"), std::nullopt);
  EXPECT_TRUE(fs::is_symlink(dir_ / "dangling.gpx"));
  EXPECT_EQ(slurp(dir_ / "charts" / "later.gpx"), "made");
}

TEST_F(RouteFilesTest, AFailedSaveLeavesTheFileAndSaysWhy) {
  fs::create_directory(dir_ / "gone");
  const fs::path route = dir_ / "gone" / "plan.gpx";
  auto f = files();
  auto opened = f.open(route.string());
  ASSERT_TRUE(opened.file);
  // The folder was there at the open and goes away only now, so the failure shows up in the save
  // and not as a refusal.
  fs::remove(dir_ / "gone");
  EXPECT_EQ(opened.file->save("x"), "No such file or directory");
  // Tried again, it succeeds once the folder is back.
  fs::create_directory(dir_ / "gone");
  EXPECT_EQ(opened.file->save("x"), std::nullopt);
  EXPECT_EQ(slurp(route), "x");
}

TEST_F(RouteFilesTest, ABackupThatCannotBeMadeNeverStopsTheSaveAndIsNamedOnce) {
  const fs::path route = dir_ / "plan.gpx";
  spit(route, "as opened");
  // A folder already sitting at the backup's name makes the backup impossible, even for root.
  fs::create_directory(dir_ / "plan.gpx~");
  auto f = files();
  auto opened = f.open(route.string());
  ASSERT_TRUE(opened.file);
  ASSERT_EQ(opened.file->save("one"), std::nullopt);
  EXPECT_EQ(slurp(route), "one");
  EXPECT_EQ(opened.file->takeBackupFailure(), route.string() + "~: Is a directory");
  // Taking the failure also clears it, so a second call finds nothing.
  EXPECT_EQ(opened.file->takeBackupFailure(), std::nullopt);
  ASSERT_EQ(opened.file->save("two"), std::nullopt);
  EXPECT_EQ(slurp(route), "two");
  EXPECT_EQ(opened.file->takeBackupFailure(), std::nullopt) << "said once";
  EXPECT_TRUE(fs::is_directory(dir_ / "plan.gpx~"));
}

// Every name a folder takes can be saved: the hidden name of the new file
// is cut short where it would be too long.
TEST_F(RouteFilesTest, NamesUpToTheLongestAFolderTakesAreSaved) {
  for (std::size_t length = 240; length <= NAME_MAX; ++length) {
    // Two-byte characters, so that a cut can fall inside one.
    std::string name;
    // Fills up to four bytes short of the length, leaving room for ".gpx". For 240, 118 two-byte
    // characters make 236; for 241 the same 118 leave one byte over, which an "x" fills to 237.
    while (name.size() + 4 < length) {
      name += name.size() + 4 + 1 < length ? "\xc3\xa9" : "x";
    }
    name += ".gpx";
    ASSERT_EQ(name.size(), length);
    const fs::path route = dir_ / name;
    spit(route, "old");
    {
      // The inner block lets go of the opened file before the folder is checked for leftovers.
      auto f = files();
      auto opened = f.open(route.string());
      ASSERT_TRUE(opened.file) << length;
      EXPECT_EQ(opened.file->save("new"), std::nullopt) << length;
      // The backup's name is one longer: the longest name has none.
      EXPECT_EQ(opened.file->takeBackupFailure().has_value(), length == NAME_MAX) << length;
    }
    EXPECT_EQ(slurp(route), "new") << length;
    fs::remove(route);
    std::error_code noBackup;  // the longest name's backup name is too long even to remove
    fs::remove(dir_ / (name + "~"), noBackup);
    EXPECT_TRUE(fs::is_empty(dir_)) << "no file left beside it: " << length;
  }
}

// Root reads and writes every file: as root, the check runs in a child
// that has become nobody, on files given to nobody.
template <typename Check>
void asUnprivileged(const fs::path& dir, Check check) {
  if (::geteuid() != 0) {
    EXPECT_TRUE(check());
    return;
  }
  // The skip returns from this helper alone; the calling test goes on with its remaining lines.
  if (testing::underEmulator()) GTEST_SKIP() << testing::kEmulatorCannotFork;
  constexpr uid_t kNobody = 65534;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    ASSERT_EQ(::lchown(entry.path().c_str(), kNobody, kNobody), 0);
  }
  // The walk above visits what is in the folder but not the folder itself, which nobody must own
  // too in order to change its mode or make files in it.
  ASSERT_EQ(::chown(dir.c_str(), kNobody, kNobody), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child reports through its exit status alone, 0 for a passed check. It leaves by _exit so
  // that it never runs on into the fixture's clean-up or the remaining tests.
  if (child == 0) {
    // The group goes first: once the user is no longer root, the process may not change its group.
    const bool dropped = ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
    ::_exit(dropped && check() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(RouteFilesTest, AReadOnlyFileIsNotReplaced) {
  const fs::path route = dir_ / "plan.gpx";
  spit(route, "keep");
  ::chmod(route.c_str(), 0444);
  // The check returns a bool instead of using EXPECT, because a failure recorded in a forked child
  // would never reach the parent.
  asUnprivileged(dir_, [&] {
    auto f = files();
    auto opened = f.open(route.string());
    // The folder is writable, so a new file could be renamed over this one despite its 0444 mode;
    // the save has to respect the file's own permission.
    return opened.file && opened.file->save("x") == "Permission denied";
  });
  EXPECT_EQ(slurp(route), "keep");
}

TEST_F(RouteFilesTest, AFolderWithoutWritePermissionFailsTheSave) {
  const fs::path route = dir_ / "plan.gpx";
  spit(route, "keep");
  // The mode is changed inside the check because, when run as root, it is the child as nobody that
  // must be held back; by then it owns the folder and may change it.
  asUnprivileged(dir_, [&] {
    ::chmod(dir_.c_str(), 0555);
    auto f = files();
    auto opened = f.open(route.string());
    return opened.file && opened.file->save("x") == "Permission denied";
  });
  EXPECT_EQ(slurp(route), "keep");
}

// The name selects the branch in make(). The reason leaves out the leading path, and DIR in it
// stands for the missing folder.
struct Refused {
  const char* name;
  std::string why;
};

class RouteFileRefusalTest : public RouteFilesTest, public ::testing::WithParamInterface<Refused> {
 protected:
  // The path of the case's file, made in the test's folder.
  std::string make(std::string_view name) {
    const fs::path path = dir_ / "case.gpx";
    if (name == "Directory") {
      fs::create_directory(path);
    } else if (name == "FifoWithNoWriter") {
      ::mkfifo(path.c_str(), 0600);
    } else if (name == "DevZero") {
      return "/dev/zero";
    } else if (name == "HundredMegabytes") {
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0600);
      // Only the length is set and no data is written, so the file reaches 104857600 bytes without
      // filling the disk.
      EXPECT_EQ(::ftruncate(fd, 100 * 1024 * 1024), 0);
      ::close(fd);
    } else if (name == "NoFolder") {
      return (dir_ / "nowhere" / "case.gpx").string();
    }
    return path.string();
  }
};

// Opening a pipe without a writer can block, and /dev/zero never ends, so a missing check would
// show as a hang rather than a wrong text.
TEST_P(RouteFileRefusalTest, NeitherBlocksNorReads) {
  const std::string path = make(GetParam().name);
  auto f = files();
  const auto opened = f.open(path);
  EXPECT_FALSE(opened.file);
  std::string why = GetParam().why;
  // The parameters are made before the test's folder exists, so its path can only be filled in
  // here.
  if (const std::size_t at = why.find("DIR"); at != std::string::npos) {
    why.replace(at, 3, (dir_ / "nowhere").string());
  }
  EXPECT_EQ(opened.refusal, path + ": " + why);
  if (std::string_view(GetParam().name) != "NoFolder") {
    const auto read = f.read(path);
    EXPECT_FALSE(read.bytes);
    EXPECT_EQ(read.refusal, path + ": " + GetParam().why);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RouteFileRefusalTest,
    ::testing::Values(Refused{"Directory", "is a directory, not a route file"},
                      Refused{"FifoWithNoWriter", "is a named pipe, not a route file"},
                      Refused{"DevZero", "is a device, not a route file"},
                      Refused{"HundredMegabytes", "is 100 MB; a route file is at most 32 MB"},
                      Refused{"NoFolder", "cannot be made: its folder " + std::string("DIR") +
                                              " does not exist"}),
    testing::caseName);

TEST_F(RouteFilesTest, AFileWithoutReadPermissionIsRefused) {
  const fs::path route = dir_ / "plan.gpx";
  spit(route, "secret");
  ::chmod(route.c_str(), 0200);
  asUnprivileged(dir_, [&] {
    auto f = files();
    const std::string why = route.string() + ": cannot be read: Permission denied";
    return f.open(route.string()).refusal == why && f.read(route.string()).refusal == why;
  });
}

TEST_F(RouteFilesTest, TheLastTripIsKeptInTheStateFolder) {
  // The unusable HOME shows that XDG_STATE_HOME is taken first.
  auto f = files({{"XDG_STATE_HOME", (dir_ / "state").string()}, {"HOME", "/nonexistent"}});
  EXPECT_EQ(f.lastTripPath(), (dir_ / "state" / "routeplotter" / "last.gpx").string());
  // Asking for the path has already made the folder, private to its owner, before any trip is
  // kept.
  EXPECT_EQ(fs::status(dir_ / "state").permissions() & fs::perms::all, fs::perms::owner_all);
  f.keepLastTrip("trip one");
  f.keepLastTrip("trip two");
  const fs::path last = dir_ / "state" / "routeplotter" / "last.gpx";
  EXPECT_EQ(slurp(last), "trip two");
  EXPECT_EQ(fs::status(last).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(fs::exists(dir_ / "state" / "routeplotter" / "last.gpx~"));

  // A run that has it open as its route file holds it: skipped.
  auto opened = f.open(last.string());
  ASSERT_TRUE(opened.file);
  f.keepLastTrip("trip three");
  EXPECT_EQ(slurp(last), "trip two");
}

TEST_F(RouteFilesTest, WithoutAStateHomeTheHomesStateFolderServes) {
  // Unset, empty and relative are all not a state home.
  for (const char* state : {"", "relative/state"}) {
    auto f = files({{"XDG_STATE_HOME", state}, {"HOME", dir_.string()}});
    EXPECT_EQ(f.lastTripPath(), (dir_ / ".local/state/routeplotter/last.gpx").string());
  }
  auto f = files({{"HOME", dir_.string()}});
  EXPECT_EQ(f.lastTripPath(), (dir_ / ".local/state/routeplotter/last.gpx").string());
}

TEST_F(RouteFilesTest, AStateFolderThatCannotBeMadeIsSkippedSilently) {
  // A plain file in the folder's place makes creating anything below it fail.
  spit(dir_ / "state", "a file where the folder would be");
  auto f = files({{"XDG_STATE_HOME", (dir_ / "state").string()}});
  EXPECT_EQ(f.lastTripPath(), std::nullopt);
  f.keepLastTrip("trip");
  EXPECT_EQ(slurp(dir_ / "state"), "a file where the folder would be");
}

TEST_F(RouteFilesTest, StandardInputIsReadForADash) {
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const int saved = ::dup(0);
  // Five bytes fit in the pipe's buffer, so this write does not wait for a reader.
  ASSERT_EQ(::write(pipeFds[1], "piped", 5), 5);
  ::close(pipeFds[1]);
  ::dup2(pipeFds[0], 0);
  // The write end is already closed, so the read finds the end of input after "piped" instead of
  // waiting for more.
  const auto read = files().read("-");
  ::dup2(saved, 0);
  ::close(saved);
  ::close(pipeFds[0]);
  EXPECT_EQ(read.bytes, "piped");
}

}  // namespace
}  // namespace rp
