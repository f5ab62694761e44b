#include "platform/linux/route_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/linux/ending_signals_held.h"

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

mode_t newFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

struct Owner {
  uid_t uid;
  gid_t gid;
};

// The start of the hidden name a new file has beside `target` until it is
// whole, before the six letters or digits that mkostemp adds: ".NAME.".
// Where that name would be longer than the folder's longest name, NAME is
// cut short (at a character) and followed by "~" and eight hex digits of a
// hash of the whole name instead: ".NAM~HHHHHHHH". No short form is ever
// the start of another file's name (a short one has no "." seven from its
// end), so a run finds exactly the names its own saves make.
std::string temporaryStemOf(const std::string& target) {
  constexpr std::size_t kWhole = std::string_view("..XXXXXX").size();
  constexpr std::size_t kShort = std::string_view(".~HHHHHHHHXXXXXX").size();
  const long folderLongest = ::pathconf(folderOf(target).c_str(), _PC_NAME_MAX);
  const std::size_t longest =
      folderLongest > 0 ? static_cast<std::size_t>(folderLongest) : NAME_MAX;
  std::string base = baseOf(target);
  if (base.size() + kWhole <= longest) {
    return "." + base + ".";
  }
  std::uint32_t hash = 2166136261U;
  for (const char c : base) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 16777619U;
  }
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(hash));
  std::size_t keep = longest > kShort ? longest - kShort : 0;
  while (keep > 0 && (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80) {
    --keep;
  }
  base.resize(keep);
  return "." + base + "~" + hex;
}

// The hidden name a new file has beside `target` until it is whole, as
// mkostemp takes it.
std::string temporaryNameOf(const std::string& target) {
  return folderOf(target) + "/" + temporaryStemOf(target) + "XXXXXX";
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
  using KeepVersion = std::function<void(const std::string& bytes)>;

  LinuxRouteFile(std::string target, int fd, std::optional<struct stat> st, std::string contents,
                 KeepVersion keep = {})
      : target_(std::move(target)),
        fd_(fd),
        st_(st),
        contents_(std::move(contents)),
        keep_(std::move(keep)) {}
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
    // A hang-up now ends the program once the leg is in the file.
    const EndingSignalsHeld held;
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
      if (!backedUp_) {
        // The file as it was goes into its history before anything replaces
        // it, once.
        if (keep_ && !kept_) {
          keep_(contents_);
          kept_ = true;
        }
        // A backup that cannot be made (its name taken by a folder, or too
        // long) does not stop the route's own save; it is said once.
        if (replaceFile(target_ + "~", contents_, mode, owner, false) < 0) {
          backupFailure = target_ + "~: " + errorText(errno);
        }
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
  KeepVersion keep_;
  bool backedUp_ = false;
  bool kept_ = false;
  std::optional<std::string> backupFailure_;
};

// Whether the name is one that a save gives its temporary file: `stem`
// (temporaryStemOf) and six letters or digits, as mkostemp makes them.
bool temporaryOf(std::string_view name, std::string_view stem) {
  if (name.size() != stem.size() + 6 || !name.starts_with(stem)) {
    return false;
  }
  for (const char c : name.substr(stem.size())) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
      return false;
    }
  }
  return true;
}

// Removes the temporary files that a killed save of the target left beside
// it: only of its own naming, only regular files of the user's. Called with
// the target's lock held, so no other run is saving it.
void removeLeftovers(const std::string& target) {
  const int folder = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) {
    return;
  }
  DIR* dir = ::fdopendir(folder);
  if (dir == nullptr) {
    ::close(folder);
    return;
  }
  const std::string stem = temporaryStemOf(target);
  while (const dirent* entry = ::readdir(dir)) {
    struct stat st {};
    if (temporaryOf(entry->d_name, stem) &&
        ::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        st.st_uid == ::geteuid()) {
      ::unlinkat(folder, entry->d_name, 0);
    }
  }
  ::closedir(dir);
}

// The real path of the file a name stands for: links followed, its folder
// made absolute; the name as resolved when its folder cannot be.
std::string realPathOf(const std::string& name) {
  const std::string target = targetOf(name);
  char* folder = ::realpath(folderOf(target).c_str(), nullptr);
  if (folder == nullptr) {
    return target;
  }
  std::string real(folder);
  std::free(folder);
  return (real == "/" ? "" : real) + "/" + baseOf(target);
}

// The name of a history's folder: a 64-bit FNV-1a hash of the real path in
// hex, the same on every run.
std::string historyKey(const std::string& realPath) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char c : realPath) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

// The versions of a history folder, oldest first.
std::vector<std::string> versionsIn(const StateFolder& folder) {
  std::vector<std::string> versions;
  for (std::string& name : folder.names()) {
    if (name.size() == 15 && name[0] == 'v' && name.ends_with(".gpx") &&
        name.find_first_not_of("0123456789", 1) == 11) {
      versions.push_back(std::move(name));
    }
  }
  std::sort(versions.begin(), versions.end());
  return versions;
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
  removeLeftovers(target);
  return OpenedRouteFile{std::make_unique<LinuxRouteFile>(
                             target, o.fd, o.st, std::move(*bytes),
                             [this, real = realPathOf(name), name](const std::string& kept) {
                               keepVersion(real, name, kept);
                             }),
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

std::optional<std::string> LinuxRouteFiles::stateFolderPath() const {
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
  return base + "/routeplotter";
}

std::optional<StateFolder> LinuxRouteFiles::stateFolder(bool make) const {
  const std::optional<std::string> path = stateFolderPath();
  if (!path) {
    return std::nullopt;
  }
  return StateFolder::open(*path, make);
}

std::optional<std::string> LinuxRouteFiles::lastTripPath() {
  if (!stateFolder(true)) {
    return std::nullopt;
  }
  return *stateFolderPath() + "/last.gpx";
}

std::optional<std::string> LinuxRouteFiles::lastTripRealPath() const {
  const std::optional<std::string> path = stateFolderPath();
  if (!path) {
    return std::nullopt;
  }
  char* real = ::realpath(path->c_str(), nullptr);
  if (real == nullptr) {
    return std::nullopt;
  }
  std::string folder(real);
  std::free(real);
  return folder + "/last.gpx";
}

std::optional<StateFolder> LinuxRouteFiles::historyFolder(const std::string& realPath,
                                                          const std::string* asGiven) const {
  const bool make = asGiven != nullptr;
  std::optional<StateFolder> state = stateFolder(make);
  std::optional<StateFolder> all = state ? state->folder("history", make) : std::nullopt;
  if (!all) {
    return std::nullopt;
  }
  const std::string key = historyKey(realPath);
  // Another path of the same key (all but impossible) takes the next folder.
  for (int n = 0; n < 8; ++n) {
    const std::string name = n == 0 ? key : key + "-" + std::to_string(n);
    std::optional<StateFolder> folder = all->folder(name, make);
    if (!folder) {
      return std::nullopt;
    }
    const std::optional<std::string> recorded = folder->read("path", 65536);
    const std::string first = recorded ? recorded->substr(0, recorded->find('\n')) : "";
    if (recorded && !recorded->empty() && first != realPath) {
      continue;
    }
    if (!make && first.empty()) {
      return std::nullopt;
    }
    const std::string record = make ? realPath + "\n" + *asGiven + "\n" : "";
    if (make && recorded != record) {
      folder->replace("path", record);
    }
    return folder;
  }
  return std::nullopt;
}

void LinuxRouteFiles::keepVersion(const std::string& realPath, const std::string& asGiven,
                                  const std::string& bytes) const {
  const std::optional<StateFolder> folder = historyFolder(realPath, &asGiven);
  if (!folder) {
    return;
  }
  std::vector<std::string> versions = versionsIn(*folder);
  if (!versions.empty() && folder->read(versions.back(), kRouteFileSizeLimit) == bytes) {
    return;
  }
  const unsigned long long next =
      versions.empty() ? 1 : std::strtoull(versions.back().c_str() + 1, nullptr, 10) + 1;
  char name[24];
  std::snprintf(name, sizeof name, "v%010llu.gpx", next);
  if (folder->replace(name, bytes) < 0) {
    return;
  }
  versions.emplace_back(name);
  std::vector<std::size_t> sizes;
  std::size_t total = 0;
  for (const std::string& version : versions) {
    const std::optional<StateFolder::FileInfo> info = folder->info(version);
    sizes.push_back(info ? info->size : 0);
    total += sizes.back();
  }
  // The oldest go first; the newest is always kept.
  std::size_t dropped = 0;
  while (versions.size() - dropped > 1 &&
         (versions.size() - dropped > kHistoryVersions || total > kHistoryBytes)) {
    folder->remove(versions[dropped]);
    total -= sizes[dropped];
    ++dropped;
  }
}

RouteHistory LinuxRouteFiles::history(std::string_view path) {
  RouteHistory result;
  std::optional<std::string> real;
  if (path.empty()) {
    real = lastTripRealPath();
  } else {
    const std::string name(path);
    struct stat st {};
    if (::stat(targetOf(name).c_str(), &st) == 0) {
      if (const std::optional<std::string> why = notARouteFile(st)) {
        result.refusal = name + ": " + *why;
        return result;
      }
    }
    real = realPathOf(name);
  }
  const std::optional<StateFolder> folder = real ? historyFolder(*real, nullptr) : std::nullopt;
  if (!folder) {
    return result;
  }
  std::vector<std::string> versions = versionsIn(*folder);
  for (auto it = versions.rbegin(); it != versions.rend(); ++it) {
    std::optional<std::string> bytes = folder->read(*it, kRouteFileSizeLimit);
    const std::optional<StateFolder::FileInfo> info = folder->info(*it);
    if (bytes && info) {
      result.versions.push_back(KeptVersion{info->changedAt, std::move(*bytes)});
    }
  }
  return result;
}

bool LinuxRouteFiles::keepsHistory() {
  // Asked at start: nothing is made for it. A folder not there yet is made
  // the user's own when first needed.
  const std::optional<std::string> path = stateFolderPath();
  struct stat st {};
  if (!path || (*path)[0] != '/') {
    return false;
  }
  if (::lstat(path->c_str(), &st) != 0) {
    return errno == ENOENT;
  }
  return stateFolder(false).has_value();
}

void LinuxRouteFiles::keepLastTrip(std::string_view bytes) {
  const EndingSignalsHeld signalsHeld;
  const std::optional<StateFolder> folder = stateFolder(true);
  if (!folder) {
    return;
  }
  // Held while it is replaced; another run that holds it keeps it.
  const int held = folder->openFile("last.gpx");
  if (held >= 0 && ::flock(held, LOCK_EX | LOCK_NB) != 0) {
    ::close(held);
    return;
  }
  if (!lastTripKept_) {
    lastTripKept_ = true;
    const std::optional<std::string> real = lastTripRealPath();
    if (const std::optional<std::string> old =
            held >= 0 ? folder->read("last.gpx", kRouteFileSizeLimit) : std::nullopt;
        old && real) {
      keepVersion(*real, *stateFolderPath() + "/last.gpx", *old);
    }
  }
  const int fd = folder->replace("last.gpx", bytes, true);
  if (fd > 0) {
    ::close(fd);
  }
  if (held >= 0) {
    ::close(held);
  }
}

}  // namespace rp
