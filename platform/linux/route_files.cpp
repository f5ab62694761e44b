#include "platform/linux/route_files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace rp {

namespace {

std::string errorText(int error) { return std::strerror(error); }

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a name stands for: a symbolic link's target, also one that does
// not exist yet.
std::string targetOf(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
    return path;
  }
  if (char* resolved = ::realpath(path.c_str(), nullptr)) {
    std::string target(resolved);
    std::free(resolved);
    return target;
  }
  std::string target = path;
  for (int hops = 0; hops < 8; ++hops) {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(target.c_str(), buffer, sizeof buffer - 1);
    if (n < 0) {
      break;
    }
    std::string next(buffer, static_cast<std::size_t>(n));
    if (next.empty() || next[0] != '/') {
      next = folderOf(target) + "/" + next;
    }
    target = next;
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      break;
    }
  }
  return target;
}

// Why a file of this kind is not read.
std::optional<std::string> notARouteFile(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) {
    return "is a directory, not a route file";
  }
  if (S_ISFIFO(st.st_mode)) {
    return "is a named pipe, not a route file";
  }
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
    return "is a device, not a route file";
  }
  if (!S_ISREG(st.st_mode)) {
    return "is not a regular file";
  }
  if (static_cast<std::size_t>(st.st_size) > kRouteFileSizeLimit) {
    return "is " + std::to_string(st.st_size / (1024 * 1024)) + " MB; a route file is at most " +
           std::to_string(kRouteFileSizeLimit / (1024 * 1024)) + " MB";
  }
  return std::nullopt;
}

// Reads to the end, at most one byte past the limit.
std::optional<std::string> readAll(int fd, int& error) {
  std::string bytes;
  char buffer[65536];
  while (bytes.size() <= kRouteFileSizeLimit) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      error = errno;
      return std::nullopt;
    }
    if (n == 0) {
      return bytes;
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  error = EFBIG;
  return std::nullopt;
}

std::string tooLarge() {
  return "is larger than " + std::to_string(kRouteFileSizeLimit / (1024 * 1024)) +
         " MB, more than a route file holds";
}

bool writeWhole(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      if (n == 0) {
        errno = EIO;
      }
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

mode_t newFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

struct Owner {
  uid_t uid;
  gid_t gid;
};

// The hidden name a new file has beside `target` until it is whole:
// ".NAME.XXXXXX", NAME cut short (at a character) where that would be
// longer than the folder's longest name, so that every name can be saved.
std::string temporaryNameOf(const std::string& target) {
  constexpr std::size_t kMarks = std::string_view(".").size() + std::string_view(".XXXXXX").size();
  const std::string folder = folderOf(target);
  const long folderLongest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  const std::size_t longest =
      folderLongest > 0 ? static_cast<std::size_t>(folderLongest) : NAME_MAX;
  std::string base = baseOf(target);
  if (base.size() + kMarks > longest) {
    std::size_t keep = longest > kMarks ? longest - kMarks : 0;
    while (keep > 0 && (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80) {
      --keep;
    }
    base.resize(keep);
  }
  return folder + "/." + base + ".XXXXXX";
}

// Writes a new file beside `target` and renames it over it: the name holds
// the old file or the new one, whole, at every moment. With `locked`, the
// new file is locked before it takes the name, and its descriptor is
// returned; otherwise it is closed. -1 and errno on failure, the old file
// untouched.
int replaceFile(const std::string& target, std::string_view bytes, mode_t mode,
                std::optional<Owner> owner, bool locked) {
  const std::string folder = folderOf(target);
  std::string temporary = temporaryNameOf(target);
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    return -1;
  }
  auto fail = [&](int error) {
    ::close(fd);
    ::unlink(temporary.c_str());
    errno = error;
    return -1;
  };
  if (owner) {
    // Kept where allowed (root editing a user's file); else the group may
    // still be kept, and the permissions are kept in any case.
    if (::fchown(fd, owner->uid, owner->gid) != 0 &&
        ::fchown(fd, static_cast<uid_t>(-1), owner->gid) != 0) {
      errno = 0;
    }
  }
  if (::fchmod(fd, mode) != 0) {
    return fail(errno);
  }
  if (locked && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    return fail(errno);
  }
  if (!writeWhole(fd, bytes) || ::fsync(fd) != 0) {
    return fail(errno);
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    return fail(errno);
  }
  // The rename itself reaches the disk with the folder.
  const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd >= 0) {
    ::fsync(folderFd);
    ::close(folderFd);
  }
  if (!locked) {
    ::close(fd);
    return 0;
  }
  return fd;
}

struct Opened {
  int fd = -1;
  struct stat st {};
  std::string refusal;
  bool missing = false;
};

// Opens a file for reading without blocking on a named pipe and without
// taking a terminal; with `lock`, holds it against every other run.
Opened openForReading(const std::string& target, bool lock) {
  Opened o;
  for (int attempt = 0; attempt < 16; ++attempt) {
    o.fd = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (o.fd < 0) {
      if (errno == ENOENT) {
        o.missing = true;
      } else {
        o.refusal = "cannot be read: " + errorText(errno);
      }
      return o;
    }
    if (::fstat(o.fd, &o.st) != 0) {
      o.refusal = "cannot be read: " + errorText(errno);
      break;
    }
    if (const auto why = notARouteFile(o.st)) {
      o.refusal = *why;
      break;
    }
    if (!lock) {
      return o;
    }
    if (::flock(o.fd, LOCK_EX | LOCK_NB) != 0) {
      o.refusal = errno == EWOULDBLOCK
                      ? "is open in another routeplotter (a route file is locked while open)"
                      : "cannot be locked: " + errorText(errno);
      break;
    }
    // The other run may have saved between our open and our lock: the lock
    // counts only on the file that still has the name.
    struct stat now {};
    if (::stat(target.c_str(), &now) == 0 && now.st_dev == o.st.st_dev &&
        now.st_ino == o.st.st_ino) {
      return o;
    }
    ::close(o.fd);
    o.fd = -1;
  }
  if (o.fd >= 0) {
    ::close(o.fd);
    o.fd = -1;
  }
  if (o.refusal.empty()) {
    o.refusal = "keeps changing under us";
  }
  return o;
}

class LinuxRouteFile : public RouteFile {
 public:
  LinuxRouteFile(std::string target, int fd, std::optional<struct stat> st, std::string contents)
      : target_(std::move(target)), fd_(fd), st_(st), contents_(std::move(contents)) {}
  ~LinuxRouteFile() override {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  LinuxRouteFile(const LinuxRouteFile&) = delete;
  LinuxRouteFile& operator=(const LinuxRouteFile&) = delete;

  bool existed() const override { return st_.has_value(); }
  std::optional<std::string> takeBackupFailure() override {
    return std::exchange(backupFailure_, std::nullopt);
  }
  const std::string& contents() const override { return contents_; }

  std::optional<std::string> save(std::string_view bytes) override {
    std::optional<std::string> backupFailure;
    mode_t mode = newFileMode();
    std::optional<Owner> owner;
    struct stat now {};
    if (!st_ && ::stat(target_.c_str(), &now) == 0) {
      // Missing at the start, made since by someone else (a second run on
      // the same new name): theirs is not overwritten.
      return "the file was made by another program meanwhile";
    }
    if (st_) {
      // A file made read-only stays unwritten, though its folder would let
      // a rename replace it.
      if (::access(target_.c_str(), W_OK) != 0 && errno != ENOENT) {
        return errorText(errno);
      }
      mode = st_->st_mode & 07777;
      owner = Owner{st_->st_uid, st_->st_gid};
      // A backup that cannot be made (its name taken by a folder, or too
      // long) does not stop the route's own save; it is said once.
      if (!backedUp_ && replaceFile(target_ + "~", contents_, mode, owner, false) < 0) {
        backupFailure = target_ + "~: " + errorText(errno);
      }
    }
    const int fd = replaceFile(target_, bytes, mode, owner, true);
    if (fd < 0) {
      return errorText(errno);
    }
    if (!backedUp_) {
      backupFailure_ = std::move(backupFailure);
      backedUp_ = true;
    }
    if (fd_ >= 0) {
      ::close(fd_);
    }
    fd_ = fd;
    if (!st_) {
      struct stat st {};
      if (::fstat(fd_, &st) == 0) {
        st_ = st;
      }
      // A file new in this run has nothing to keep.
      backedUp_ = true;
    }
    return std::nullopt;
  }

 private:
  std::string target_;
  int fd_;
  std::optional<struct stat> st_;
  std::string contents_;
  bool backedUp_ = false;
  std::optional<std::string> backupFailure_;
};

// Makes each folder of the path that is missing, private to the user.
bool makeFolders(const std::string& path) {
  for (std::size_t at = 1; at <= path.size(); ++at) {
    if (at == path.size() || path[at] == '/') {
      const std::string folder = path.substr(0, at);
      if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
      }
    }
  }
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

LinuxRouteFiles::LinuxRouteFiles(EnvironmentLookup environment)
    : environment_(std::move(environment)) {}

OpenedRouteFile LinuxRouteFiles::open(std::string_view path) {
  const std::string name(path);
  auto refuse = [&name](const std::string& why) {
    return OpenedRouteFile{nullptr, name + ": " + why};
  };
  if (name.empty()) {
    return refuse("is no file name");
  }
  const std::string target = targetOf(name);
  Opened o = openForReading(target, true);
  if (o.missing) {
    struct stat folder {};
    if (::stat(folderOf(target).c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) {
      return refuse("cannot be made: its folder " + folderOf(target) + " does not exist");
    }
    return OpenedRouteFile{std::make_unique<LinuxRouteFile>(target, -1, std::nullopt, ""), {}};
  }
  if (!o.refusal.empty()) {
    return refuse(o.refusal);
  }
  int error = 0;
  std::optional<std::string> bytes = readAll(o.fd, error);
  if (!bytes) {
    ::close(o.fd);
    return refuse(error == EFBIG ? tooLarge() : "cannot be read: " + errorText(error));
  }
  return OpenedRouteFile{std::make_unique<LinuxRouteFile>(target, o.fd, o.st, std::move(*bytes)),
                         {}};
}

ReadFile LinuxRouteFiles::read(std::string_view path) {
  int error = 0;
  if (path == "-") {
    std::optional<std::string> bytes = readAll(0, error);
    if (!bytes) {
      return ReadFile{std::nullopt,
                      "standard input: " +
                          (error == EFBIG ? tooLarge() : "cannot be read: " + errorText(error))};
    }
    return ReadFile{std::move(bytes), {}};
  }
  const std::string name(path);
  Opened o = openForReading(targetOf(name), false);
  if (o.missing) {
    return ReadFile{std::nullopt, name + ": does not exist"};
  }
  if (!o.refusal.empty()) {
    return ReadFile{std::nullopt, name + ": " + o.refusal};
  }
  std::optional<std::string> bytes = readAll(o.fd, error);
  ::close(o.fd);
  if (!bytes) {
    return ReadFile{
        std::nullopt,
        name + ": " + (error == EFBIG ? tooLarge() : "cannot be read: " + errorText(error))};
  }
  return ReadFile{std::move(bytes), {}};
}

std::optional<std::string> LinuxRouteFiles::lastTripPath() {
  std::string base;
  const std::optional<std::string> state = environment_("XDG_STATE_HOME");
  if (state && !state->empty() && (*state)[0] == '/') {
    base = *state;
  } else {
    std::optional<std::string> home = environment_("HOME");
    if (!home || home->empty()) {
      if (const struct passwd* user = ::getpwuid(::getuid())) {
        home = user->pw_dir;
      }
    }
    if (!home || home->empty()) {
      return std::nullopt;
    }
    base = *home + "/.local/state";
  }
  const std::string folder = base + "/routeplotter";
  if (!makeFolders(folder)) {
    return std::nullopt;
  }
  return folder + "/last.gpx";
}

void LinuxRouteFiles::keepLastTrip(std::string_view bytes) {
  const std::optional<std::string> path = lastTripPath();
  if (!path) {
    return;
  }
  const std::string target = targetOf(*path);
  Opened o = openForReading(target, true);
  if (!o.refusal.empty()) {
    return;  // another run holds it, or it is no file of ours
  }
  const int fd = replaceFile(target, bytes, 0600, std::nullopt, true);
  if (fd >= 0) {
    ::close(fd);
  }
  if (o.fd >= 0) {
    ::close(o.fd);
  }
}

}  // namespace rp
