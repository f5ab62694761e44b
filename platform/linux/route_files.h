#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/linux/devices.h"
#include "platform/linux/state_folder.h"
#include "platform/route_files.h"

namespace rp {

// Route files on a Linux file system. A file is read only when it is a
// regular file of at most kRouteFileSizeLimit bytes (a directory, a named
// pipe, a device are refused without blocking), and held for the run by an
// exclusive flock. A save writes a new file beside the old one, flushes it
// to disk, renames it over the old one and flushes the folder: at every
// moment the name holds the whole old file or the whole new one. The new
// file takes the old one's permissions and owner, and is locked before it
// takes the name, so a second run never finds the name unlocked. A symbolic
// link is followed: the file it names is the one written.
//
// The last trip is $XDG_STATE_HOME/routeplotter/last.gpx, or
// ~/.local/state/routeplotter/last.gpx when that is unset or not an
// absolute path; folders made for it are private to the user (0700), as is
// the file. The state folder is used only when it is the user's own and
// nobody else may write it, and its files are reached from the folder
// without following links (see StateFolder).
//
// A route file's history is in history/KEY/ of the state folder, KEY made
// from the file's real path (links followed); the file "path" there holds
// that path and the name as given, and each version is vNNNNNNNNNN.gpx.
class LinuxRouteFiles : public RouteFiles {
 public:
  explicit LinuxRouteFiles(EnvironmentLookup environment);

  OpenedRouteFile open(std::string_view path) override;
  ReadFile read(std::string_view path) override;
  std::optional<std::string> lastTripPath() override;
  void keepLastTrip(std::string_view bytes) override;
  RouteHistory history(std::string_view path) override;
  bool keepsHistory() override;

 private:
  // $XDG_STATE_HOME/routeplotter, or ~/.local/state/routeplotter.
  std::optional<std::string> stateFolderPath() const;
  std::optional<StateFolder> stateFolder(bool make) const;
  std::optional<std::string> lastTripRealPath() const;
  // The history folder of the file of that real path; made when the name
  // as given comes with it.
  std::optional<StateFolder> historyFolder(const std::string& realPath,
                                           const std::string* asGiven) const;
  // The bytes as the newest version of the file, the oldest dropped past
  // the bound; nothing when they are the newest already.
  void keepVersion(const std::string& realPath, const std::string& asGiven,
                   const std::string& bytes) const;

  EnvironmentLookup environment_;
  bool lastTripKept_ = false;
};

}  // namespace rp
