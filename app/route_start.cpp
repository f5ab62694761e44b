/*
 * Opens the route file of a run, or the last trip, into a RouteStart, and words the lines that
 * tell the user about it. openRoute settles the path, asks for the XML library, opens the file,
 * then makes or loads the document; the first step that fails fills `error` and returns. The
 * caller has to test `error` before using the rest, because startLine dereferences both file and
 * document.
 */
#include "app/route_start.h"

#include <string_view>

#include "services/gpx_document.h"
#include "trip/trip_keeping.h"

namespace rp {

namespace {

constexpr const char* kPrefix = "routeplotter: ";

// A name from the command line as a GPX name must be, in UTF-8: a byte that
// is no part of a UTF-8 character (a name in another encoding) becomes the
// replacement character, so that the route can always be saved.
std::string utf8NameOf(std::string_view name) {
  // Each pass copies the bytes before the bad one, adds U+FFFD as its three UTF-8 bytes and drops
  // the bad byte, so the name shrinks until it is valid. "Caf\xE9" has its bad byte at 3 and
  // becomes "Caf" and one replacement character.
  std::string text;
  std::size_t bad = 0;
  while (!validUtf8(name, bad)) {
    text.append(name.substr(0, bad));
    text += "\xEF\xBF\xBD";
    name.remove_prefix(bad + 1);
  }
  text.append(name);
  return text;
}

}  // namespace

std::string routeNameOf(const std::string& path) {
  std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  // Longer than four, so that a file called just ".gpx" keeps its name instead of ending up with
  // none.
  if (name.size() > 4) {
    std::string end = name.substr(name.size() - 4);
    // Lowers a copy of the ending, ASCII letters alone and whatever the locale: "trips/SydHob.GPX"
    // gives "SydHob", its own capitals kept.
    for (char& c : end) {
      c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    if (end == ".gpx") {
      name.resize(name.size() - 4);
    }
  }
  return name;
}

namespace {

std::string pointCount(std::size_t count, std::string_view what) {
  return std::to_string(count) + " " + std::string(what) + (count == 1 ? "" : "s");
}

}  // namespace

std::string startLine(const RouteStart& route) {
  const std::string file = route.last ? "Last trip" : consoleText(route.name);
  // Tested before the document's source, because a file that did not exist has a freshly created
  // document with nothing read from disk to report.
  if (!route.file->existed()) {
    return file + (route.last ? ": none kept yet, kept from the first change"
                              : ": new file, made at the first change");
  }
  const GpxDocument& document = *route.document;
  const std::string name = "\"" + consoleText(document.routeName()) + "\"";
  switch (document.source()) {
    case GpxSource::kRoute:
      return file +
             (document.routeName().empty() ? ": unnamed route, " : ": route " + name + ", ") +
             pointCount(document.points().size(), "point");
    case GpxSource::kWaypoints:
      return file + ": " + pointCount(document.points().size(), "waypoint") + ", kept as route " +
             name + " from the first change";
    // The file was there but held neither a route nor waypoints; the line after the switch covers
    // it.
    case GpxSource::kNothing:
      break;
  }
  return file + ": no route yet, route " + name + " made at the first change";
}

std::string noHistoryLine(const RouteStart& route) {
  return "No history of " + (route.last ? std::string("the last trip") : consoleText(route.name)) +
         " is kept: the state folder is not the user's own alone";
}

RouteStart openRoute(TripFiles files, const Settings& settings) {
  RouteStart start;
  start.last = settings.last;
  if (settings.last) {
    const std::optional<std::string> path = files.files.lastTripPath();
    if (!path) {
      start.error = std::string(kPrefix) +
                    "no folder for the last trip (XDG_STATE_HOME or HOME names none that can be "
                    "made)";
      return start;
    }
    start.name = *path;
  } else {
    start.name = settings.routeFile.value_or("");
  }
  // Asked for before the file is opened, so that a missing library ends the run without the file
  // being held.
  const XmlCalls* xml = files.xml.calls();
  if (xml == nullptr) {
    start.error = std::string(kPrefix) + start.name +
                  ": cannot be read: the XML library libxml2.so.2 is not installed";
    return start;
  }
  OpenedRouteFile opened = files.files.open(start.name);
  if (!opened.file) {
    start.error = kPrefix + opened.refusal;
    return start;
  }
  // Serves both branches below: the name of a new route, or the name handed to load for a file
  // that exists.
  const std::optional<std::string> routeName =
      settings.routeName ? std::optional<std::string>(utf8NameOf(*settings.routeName))
                         : std::nullopt;
  if (!opened.file->existed()) {
    // --route comes first, then "Last trip" for the last trip, else the file's own name cleaned to
    // UTF-8.
    start.document = GpxDocument::create(
        *xml,
        routeName.value_or(settings.last ? "Last trip" : utf8NameOf(routeNameOf(start.name))));
    if (!start.document) {
      start.error = std::string(kPrefix) + start.name + ": cannot be made: out of memory";
      return start;
    }
  } else {
    GpxDocument::Loaded loaded =
        GpxDocument::load(*xml, opened.file->contents(), start.name, routeName);
    if (!loaded.document) {
      start.error = kPrefix + loaded.refusal;
      return start;
    }
    start.document = std::move(loaded.document);
    // The document is already stored when this refuses, so a document that is set does not prove a
    // good start; an empty `error` does.
    if (const std::optional<std::size_t> point = untypeablePoint(*start.document)) {
      start.error = std::string(kPrefix) + start.name + ": point " + std::to_string(*point) +
                    " is no position the world run takes";
      return start;
    }
  }
  // Handed over after every check has passed. On the earlier returns the file goes away with
  // `opened`, and start.file stays null.
  start.file = std::move(opened.file);
  start.historyKept = files.files.keepsHistory();
  return start;
}

}  // namespace rp
