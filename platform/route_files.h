#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rp {

// More than any route file holds, tracks and all; less than would let a
// stray file fill the memory.
inline constexpr std::size_t kRouteFileSizeLimit = 32U * 1024U * 1024U;

// A route file open for the run: read at open, and held against a second
// run until this one ends.
class RouteFile {
 public:
  virtual ~RouteFile() = default;
  // Whether the file was there; a missing one is made at the first save.
  virtual bool existed() const = 0;
  virtual const std::string& contents() const = 0;
  // Puts the bytes in place of the file whole, or leaves the file as it was
  // when anything fails. The first save keeps the file as it was opened
  // beside it, its name ending in "~". Nothing when saved, else why not.
  virtual std::optional<std::string> save(std::string_view bytes) = 0;
  // Once, after the save that could not make the backup: "NAME~: why".
  virtual std::optional<std::string> takeBackupFailure() { return std::nullopt; }
};

// A route file's history, in the user's state folder: the file as it was
// before each run's first save, at most this many versions and bytes of
// them (the oldest dropped first, the newest always kept).
inline constexpr std::size_t kHistoryVersions = 20;
inline constexpr std::size_t kHistoryBytes = 64U * 1024U * 1024U;

// One version kept in a history.
struct KeptVersion {
  std::int64_t keptAt = 0;  // seconds since 1970-01-01 00:00 UTC
  std::string bytes;
};

struct RouteHistory {
  std::vector<KeptVersion> versions;  // newest first
  std::string refusal;                // "NAME: why", when the name is no route file
};

struct OpenedRouteFile {
  std::unique_ptr<RouteFile> file;
  std::string refusal;  // "NAME: why", when there is no file
};

struct ReadFile {
  std::optional<std::string> bytes;
  std::string refusal;  // "NAME: why", when there are no bytes
};

class RouteFiles {
 public:
  virtual ~RouteFiles() = default;
  // Opens, locks and reads a route file; one that does not exist is opened
  // empty, to be made at the first save.
  virtual OpenedRouteFile open(std::string_view path) = 0;
  // Reads a file, or standard input for "-", with the same refusals.
  virtual ReadFile read(std::string_view path) = 0;
  // The last trip's file in the user's state folder, the folders made as
  // needed; nothing when there is no folder to be had.
  virtual std::optional<std::string> lastTripPath() = 0;
  // Saves the last trip the same way; a folder that cannot be written, or a
  // file another run holds, is skipped without a word. The last trip as it
  // was before the run's first save goes into its history.
  virtual void keepLastTrip(std::string_view bytes) = 0;
  // The versions kept of a route file, or of the last trip for an empty
  // path.
  virtual RouteHistory history(std::string_view path) = 0;
  // Whether a history can be kept: the state folder is the user's own.
  virtual bool keepsHistory() = 0;
};

}  // namespace rp
