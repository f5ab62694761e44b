#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/linux/devices.h"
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
// the file.
class LinuxRouteFiles : public RouteFiles {
 public:
  explicit LinuxRouteFiles(EnvironmentLookup environment);

  OpenedRouteFile open(std::string_view path) override;
  ReadFile read(std::string_view path) override;
  std::optional<std::string> lastTripPath() override;
  void keepLastTrip(std::string_view bytes) override;

 private:
  EnvironmentLookup environment_;
};

}  // namespace rp
