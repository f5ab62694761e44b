/*
 * Answers --history, --restore and --show for one route file or the last trip. The target is
 * settled first, then the XML library and the kept versions, and only then does the one option
 * asked for take its path. Listing prints a line for each version, showing hands its bytes to
 * writeTableOf, and restoring saves them over the file. A number is a place in the versions as
 * read at the start, counted from 1. Refusals go to err with status 2; output that cannot be
 * written gives 1.
 */
#include "app/route_history.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "app/route_table.h"
#include "trip/trip_keeping.h"

namespace rp {

namespace {

constexpr const char* kPrefix = "routeplotter: ";

// When a version was kept, in the local zone to the second, ISO 8601:
// "2027-01-04T13:30:12-05:00".
std::string keptAtText(std::int64_t instant, TimeZone& zone) {
  const std::optional<TimeZone::Offset> offset = zone.offsetAt(instant);
  const int seconds = offset ? offset->seconds : 0;
  // The offset is added before the split into date and time, so the date rolls over with the
  // clock: 18:30:12 UTC at -18000 seconds becomes 13:30:12. With no offset the time stays UTC and
  // ends in Z.
  const CivilTime c = civilFromSeconds(instant + seconds);
  char text[40];
  if (!offset) {
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", c.year, c.month, c.day,
                  c.hour, c.minute, c.second);
  } else {
    // The sign is printed apart, so the size is taken first: -12600 seconds gives 210 minutes,
    // shown as -03:30. A negative remainder would print a second minus.
    const int minutes = (seconds < 0 ? -seconds : seconds) / 60;
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", c.year, c.month,
                  c.day, c.hour, c.minute, c.second, seconds < 0 ? '-' : '+', minutes / 60,
                  minutes % 60);
  }
  return text;
}

// The version's route as one line of the list: `"Sydney to Hobart", 4 points`.
std::string routeText(const XmlCalls& xml, const std::string& bytes, const Settings& settings,
                      LocaleText& locale) {
  const GpxDocument::Loaded loaded = GpxDocument::load(xml, bytes, "version", settings.routeName);
  // A version that does not load still gets its line, so the numbers after it stay those --restore
  // and --show take.
  if (!loaded.document) {
    return "not a route file";
  }
  const std::size_t points = loaded.document->points().size();
  return "\"" + locale.fromUtf8(loaded.document->routeName()) + "\", " + std::to_string(points) +
         (points == 1 ? " point" : " points");
}

bool written(std::FILE* out, std::FILE* err) {
  // Output is buffered, so a full disk may show only at the flush; ferror also catches a write
  // that failed earlier.
  if (std::fflush(out) == 0 && std::ferror(out) == 0) {
    return true;
  }
  // Copied before fprintf, which may change errno.
  const int error = errno;
  std::fprintf(err, "%scannot write to standard output: %s\n", kPrefix, std::strerror(error));
  return false;
}

}  // namespace

int answerHistory(TripFiles files, LocaleText& locale, const Settings& settings,
                  const PassagePlan& plan, TimeZone& zone, std::FILE* out, std::FILE* err) {
  const auto refuse = [err](const std::string& why) {
    std::fprintf(err, "%s%s\n", kPrefix, why.c_str());
    return 2;
  };
  std::string path;
  std::string name;
  if (settings.last) {
    const std::optional<std::string> lastTrip = files.files.lastTripPath();
    if (!lastTrip) {
      return refuse(
          "no folder for the last trip (XDG_STATE_HOME or HOME names none of the "
          "user's own)");
    }
    path = *lastTrip;
    name = "the last trip";
  } else {
    path = settings.routeFile.value_or("");
    name = consoleText(path);
  }
  const XmlCalls* xml = files.xml.calls();
  if (xml == nullptr) {
    return refuse(name + ": cannot be read: the XML library libxml2.so.2 is not installed");
  }
  const RouteHistory history = files.files.history(settings.last ? std::string() : path);
  if (!history.refusal.empty()) {
    return refuse(history.refusal);
  }
  const std::size_t count = history.versions.size();

  if (settings.history) {
    // What is not a route file has no history to tell.
    if (!settings.last) {
      const ReadFile current = files.files.read(path);
      // A file that cannot be read does not stop the list: its versions are still shown.
      if (current.bytes) {
        const GpxDocument::Loaded loaded =
            GpxDocument::load(*xml, *current.bytes, path, settings.routeName);
        if (!loaded.document) {
          return refuse(loaded.refusal);
        }
      }
    }
    if (count == 0) {
      std::fprintf(out, "%s: no versions kept\n", name.c_str());
    }
    for (std::size_t i = 0; i < count; ++i) {
      const KeptVersion& version = history.versions[i];
      std::fprintf(out, "%2zu  %s  %s\n", i + 1, keptAtText(version.keptAt, zone).c_str(),
                   routeText(*xml, version.bytes, settings, locale).c_str());
    }
    return written(out, err) ? 0 : 1;
  }

  const int number = settings.restore ? *settings.restore : settings.show.value_or(0);
  if (count == 0) {
    return refuse(name + ": no versions kept");
  }
  // Zero must be caught here: it would pass the count test, and number - 1 would then index
  // outside the list.
  if (number < 1 || static_cast<std::size_t>(number) > count) {
    return refuse(name + ": " + std::to_string(count) + (count == 1 ? " version" : " versions") +
                  " kept; there is no version " + std::to_string(number));
  }
  const std::string& bytes = history.versions[static_cast<std::size_t>(number) - 1].bytes;

  if (settings.show) {
    return writeTableOf(*xml, bytes, name + " version " + std::to_string(number), locale, settings,
                        plan, zone, out, err);
  }

  // Held like a run's file: refused while another run has it open.
  OpenedRouteFile opened = files.files.open(path);
  if (!opened.file) {
    return refuse(opened.refusal);
  }
  // Equal bytes end here without a save; a missing file goes on to be written.
  if (opened.file->existed() && opened.file->contents() == bytes) {
    std::fprintf(out, "%s: is version %d already\n", name.c_str(), number);
    return written(out, err) ? 0 : 1;
  }
  if (const std::optional<std::string> why = opened.file->save(bytes)) {
    return refuse(name + ": cannot be restored: " + consoleText(*why));
  }
  // The history was read before the save, so the number and time are those the user chose by.
  std::fprintf(
      out, "%s: version %d of %s put back; the file as it was is version 1\n", name.c_str(), number,
      keptAtText(history.versions[static_cast<std::size_t>(number) - 1].keptAt, zone).c_str());
  // Status 1 here means only that the message was lost: the version is already back in place.
  return written(out, err) ? 0 : 1;
}

}  // namespace rp
