#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rp {

// Writes every byte, going on after a signal; false with errno when the
// descriptor refuses (a write that takes nothing is EIO).
bool writeWhole(int fd, std::string_view bytes);

// A folder of the user's state ($XDG_STATE_HOME/routeplotter and those
// under it), held open: every file in it is reached from the folder
// (openat, renameat) and never through a symbolic link, so that whoever
// could change the path above it cannot redirect a write. A folder owned by
// someone else, or that the group or others may write, is not used: they
// could put a link or a file of their own in it.
class StateFolder {
 public:
  // The folder at the path, made (0700) with any missing folders above it
  // when `make`; nothing when it is not there, is a link, or is not the
  // user's own.
  static std::optional<StateFolder> open(const std::string& path, bool make);

  StateFolder(StateFolder&& other) noexcept;
  StateFolder& operator=(StateFolder&& other) noexcept;
  StateFolder(const StateFolder&) = delete;
  StateFolder& operator=(const StateFolder&) = delete;
  ~StateFolder();

  // A folder in this one, by the same rules.
  std::optional<StateFolder> folder(std::string_view name, bool make) const;

  int fd() const { return fd_; }

  // A regular file of the folder, opened for reading without following a
  // link, without blocking and without becoming a controlling terminal;
  // -1 with errno otherwise.
  int openFile(std::string_view name) const;
  // The bytes of a regular file of the folder of at most `limit` bytes.
  std::optional<std::string> read(std::string_view name, std::size_t limit) const;
  // Puts the bytes in place of the file whole (a new file written, flushed,
  // renamed over it, the folder flushed), private to the user. With
  // `keepOpen`, the new file is locked before it takes the name and its
  // descriptor returned; else 0. -1 with errno on failure, the old file as
  // it was.
  int replace(std::string_view name, std::string_view bytes, bool keepOpen = false) const;
  // The names in the folder, "." and ".." left out.
  std::vector<std::string> names() const;
  struct FileInfo {
    std::int64_t changedAt = 0;  // seconds since 1970-01-01 00:00 UTC
    std::size_t size = 0;
  };
  // Nothing when the name is missing.
  std::optional<FileInfo> info(std::string_view name) const;
  bool remove(std::string_view name) const;

 private:
  explicit StateFolder(int fd) : fd_(fd) {}
  // The descriptor, when it is a folder of the user's own that nobody else
  // can write; else it is closed.
  static std::optional<StateFolder> checked(int fd);

  int fd_ = -1;
};

}  // namespace rp
