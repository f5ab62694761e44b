/*
 * Keeps a folder open by descriptor and reaches its entries by name relative to that descriptor,
 * so the checks made on opening hold for the same folder that later calls use. Folders, whether
 * opened by path or from a parent, pass through one ownership and permission check before an
 * object exists. Reads go through an opener that accepts regular files alone, and saves build a
 * temporary file in the same folder, then rename it into place.
 */
#include "platform/linux/state_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <utility>

namespace rp {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

int openFolderAt(int at, const std::string& name) {
  int fd = -1;
  do {
    fd = ::openat(at, name.c_str(), kFolderFlags);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// A name for a new file beside `name`: hidden, of the same start, short
// enough for any file system.
std::string temporaryName(std::string_view name) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::minstd_rand random(std::random_device{}());
  std::string temporary = "." + std::string(name.substr(0, 32)) + ".";
  for (int i = 0; i < 8; ++i) {
    // The subtraction leaves out the array's ending null, so the index runs from 0 to 35.
    // "last.gpx" gives ".last.gpx." and eight random characters.
    temporary += kLetters[random() % (sizeof kLetters - 1)];
  }
  return temporary;
}

}  // namespace

// A write may take only part of the bytes, so the loop goes on with the rest. On false, errno is
// set, even for a write of zero bytes.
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

// Takes over the descriptor: it ends up in the returned object or is closed here. A negative one
// is allowed, so an opener's result can be passed straight in. Mode 0755 passes; 0775 is refused
// for its group write bit.
std::optional<StateFolder> StateFolder::checked(int fd) {
  if (fd < 0) {
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
      (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  return StateFolder(fd);
}

std::optional<StateFolder> StateFolder::open(const std::string& path, bool make) {
  if (path.empty() || path[0] != '/') {
    return std::nullopt;
  }
  if (make) {
    // The folders above are the user's business (a link among them is
    // followed); only the last one is held to the rules.
    for (std::size_t at = 1; at < path.size(); ++at) {
      // For "/a/b/c" this makes "/a" and "/a/b"; starting at 1 skips the root's slash. An existing
      // entry is no failure here.
      if (path[at] == '/' && ::mkdir(path.substr(0, at).c_str(), 0700) != 0 && errno != EEXIST) {
        return std::nullopt;
      }
    }
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
      return std::nullopt;
    }
  }
  return checked(openFolderAt(AT_FDCWD, path));
}

StateFolder::StateFolder(StateFolder&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

StateFolder& StateFolder::operator=(StateFolder&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) {
      ::close(fd_);
    }
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

StateFolder::~StateFolder() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

std::optional<StateFolder> StateFolder::folder(std::string_view name, bool make) const {
  const std::string folderName(name);
  if (make && ::mkdirat(fd_, folderName.c_str(), 0700) != 0 && errno != EEXIST) {
    return std::nullopt;
  }
  return checked(openFolderAt(fd_, folderName));
}

int StateFolder::openFile(std::string_view name) const {
  const std::string fileName(name);
  int fd = -1;
  do {
    // Without O_NONBLOCK, opening a named pipe would wait for a writer before the type check below
    // could refuse it.
    fd = ::openat(fd_, fileName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  return fd;
}

std::optional<std::string> StateFolder::read(std::string_view name, std::size_t limit) const {
  const int fd = openFile(name);
  if (fd < 0) {
    return std::nullopt;
  }
  std::string bytes;
  char buffer[65536];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    // Exactly `limit` bytes are accepted: with a limit of 10, the eleventh byte gives nullopt. An
    // empty file gives an empty string.
    if (n <= 0 || bytes.size() + static_cast<std::size_t>(n) > limit) {
      ::close(fd);
      if (n == 0) {
        return bytes;
      }
      return std::nullopt;
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

// Returns -1 on failure with errno set, 0 when done, or with keepOpen the locked descriptor, which
// the caller must close.
int StateFolder::replace(std::string_view name, std::string_view bytes, bool keepOpen) const {
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = temporaryName(name);
    // O_EXCL refuses a name already in use, and the loop then tries another.
    fd = ::openat(fd_, temporary.c_str(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST && errno != EINTR) {
      return -1;
    }
  }
  if (fd < 0) {
    return -1;
  }
  const auto fail = [&] {
    // Closing and unlinking may change errno, so the first error is kept for the caller.
    const int error = errno;
    ::close(fd);
    ::unlinkat(fd_, temporary.c_str(), 0);
    errno = error;
    return -1;
  };
  if (keepOpen && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    return fail();
  }
  if (!writeWhole(fd, bytes) || ::fsync(fd) != 0) {
    return fail();
  }
  // The rename replaces a link of that name itself, never its target.
  if (::renameat(fd_, temporary.c_str(), fd_, std::string(name).c_str()) != 0) {
    return fail();
  }
  ::fsync(fd_);
  if (!keepOpen) {
    ::close(fd);
    return 0;
  }
  return fd;
}

std::vector<std::string> StateFolder::names() const {
  std::vector<std::string> found;
  // A fresh open, since closedir closes the descriptor it was given and fd_ must stay open.
  const int listed = openFolderAt(fd_, ".");
  if (listed < 0) {
    return found;
  }
  DIR* dir = ::fdopendir(listed);
  if (dir == nullptr) {
    ::close(listed);
    return found;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view entryName = entry->d_name;
    if (entryName != "." && entryName != "..") {
      found.emplace_back(entryName);
    }
  }
  ::closedir(dir);
  return found;
}

std::optional<StateFolder::FileInfo> StateFolder::info(std::string_view name) const {
  struct stat st {};
  if (::fstatat(fd_, std::string(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return std::nullopt;
  }
  return FileInfo{static_cast<std::int64_t>(st.st_mtim.tv_sec),
                  static_cast<std::size_t>(st.st_size)};
}

bool StateFolder::remove(std::string_view name) const {
  return ::unlinkat(fd_, std::string(name).c_str(), 0) == 0;
}

}  // namespace rp
