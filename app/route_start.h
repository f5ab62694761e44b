#pragma once

#include <memory>
#include <string>

#include "app/command_line.h"
#include "platform/route_files.h"
#include "platform/xml_library.h"
#include "services/gpx_document.h"

namespace rp {

// The files a run keeps its trip in.
struct TripFiles {
  RouteFiles& files;
  XmlLibrary& xml;
};

// A run on a route file, opened before the terminal is taken: the file,
// held for the run, and its document.
struct RouteStart {
  std::unique_ptr<RouteFile> file;
  std::unique_ptr<GpxDocument> document;
  std::string name;         // as the user named it
  std::string error;        // the line for standard error when the run cannot start
  bool last = false;        // the last trip is the route file
  bool historyKept = true;  // the state folder can keep the file's history
};

// Opens, holds and reads the route file of the settings (ROUTE.gpx or
// --last), or says why not; a file that does not exist yet gets a new
// document, its route named after the file (or by --route).
RouteStart openRoute(TripFiles files, const Settings& settings);

// The line that tells at the start what the run opened:
// `SydHob.gpx: route "Sydney to Hobart", 4 points`.
std::string startLine(const RouteStart& route);
// The line said once at start when no history can be kept.
std::string noHistoryLine(const RouteStart& route);

// The file's name without its folder and its .gpx, a new route's name.
std::string routeNameOf(const std::string& path);

}  // namespace rp
