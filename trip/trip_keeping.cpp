/*
 * Carries the trip between the leg table and GPX documents, and writes it out when it changes. The
 * position forms turn a slot into chart degrees and tell how long the route is; loading goes the
 * other way, through the same text form that is parsed as a world position. RouteFileKeeper
 * matches points to its document by id, so that unmoved ones are not rewritten, while
 * LastTripKeeper builds a new document for each change. Both compare the serialized bytes with the
 * last ones and skip the write when they are equal.
 */
#include "trip/trip_keeping.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <utility>

#include "services/name_text.h"
#include "trip/world_position.h"

namespace rp {

namespace {

bool sameBits(float a, float b) {
  // Compared as bits, so 0.0 and -0.0 differ and a NaN equals itself.
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

std::string sixDecimals(double value) {
  if (value == 0.0) {
    value = 0.0;  // no "-0.000000"
  }
  char buffer[32];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  // to_chars writes no closing zero, so the length comes from its end pointer. A tiny negative
  // such as -0.0000001 passes the zero test above and rounds to "-0.000000", which the last line
  // catches.
  std::string text(buffer, result.ptr);
  return text == "-0.000000" ? "0.000000" : text;
}

std::vector<ChartDegrees> newPoints(const LegTable& table, int length,
                                    const SlotPositions& positions, bool& fits) {
  std::vector<ChartDegrees> points;
  fits = true;
  for (int leg = 0; leg < length; ++leg) {
    const std::optional<ChartDegrees> at = positions.degreesOf(table[leg]);
    if (!at) {
      fits = false;
      return {};
    }
    points.push_back(*at);
  }
  return points;
}

// Keeps a new position's letters at its point, or takes out the ones an
// earlier position left.
void keepHemispheres(GpxDocument& document, std::size_t point, const ChartDegrees& at) {
  document.setPointExtension(
      point, kOwnNamespace, kOwnPrefix, kHemispheresElement,
      at.hemispheres.empty() ? std::nullopt : std::optional<std::string_view>(at.hemispheres));
}

}  // namespace

int FixedFormPositions::routeLength(const LegTable& table) const {
  const int count = countLegs(table);
  return count == 0 && table[0].latitude == 0.0F ? 0 : count + 1;
}

std::optional<ChartDegrees> FixedFormPositions::degreesOf(const LegSlot& slot) const {
  // From the fields as typed, not their single-precision sum: 25.00 minutes
  // is 0.416667 of a degree, not 0.416664.
  const double north = static_cast<double>(slot.latDegrees) + slot.latMinutes / 60.0;
  // The fixed form counts west as positive and the chart east, hence the sign. A typed 190 becomes
  // -190 and is then taken round to 170.
  double east = -(static_cast<double>(slot.lonDegrees) + slot.lonMinutes / 60.0);
  if (!(north >= -90.0 && north <= 90.0) || !(east >= -360.0 && east <= 360.0)) {
    return std::nullopt;
  }
  // The fixed form's longitudes run to 99 degrees and more minutes: taken
  // round the globe into -180 to 180.
  if (east > 180.0) {
    east -= 360.0;
  } else if (east < -180.0) {
    east += 360.0;
  }
  return ChartDegrees{north, east, {}};
}

bool FixedFormPositions::holdsPosition(const LegSlot& slot) const {
  return slot.latDegrees != 0.0F || slot.latMinutes != 0.0F || slot.lonDegrees != 0.0F ||
         slot.lonMinutes != 0.0F;
}

int WorldFormPositions::routeLength(const LegTable& table) const {
  const int count = countEnteredLegs(table);
  return count == 0 && !table[0].entered ? 0 : count + 1;
}

std::optional<ChartDegrees> WorldFormPositions::degreesOf(const LegSlot& slot) const {
  const WorldPosition position = worldPositionOf(slot);
  const SignedDegrees degrees = signedDegrees(position);
  ChartDegrees chart{degrees.north, degrees.east, {}};
  const auto on = [](const WorldCoordinate& c, int whole) {
    return c.degrees == whole && c.hundredths == 0;
  };
  const Hemisphere latitude = position.latitude.hemisphere;
  const Hemisphere longitude = position.longitude.hemisphere;
  // Both letters are kept where the signed number alone would read back wrongly: zero carries no
  // sign for S or W, and 180 is written to the file as -180, which reads as W.
  if ((on(position.latitude, 0) && latitude == Hemisphere::kSouth) ||
      (on(position.longitude, 0) && longitude == Hemisphere::kWest) ||
      (on(position.longitude, 180) && longitude == Hemisphere::kEast)) {
    chart.hemispheres = {static_cast<char>(latitude), static_cast<char>(longitude)};
  }
  return chart;
}

namespace {

// Degrees and hundredths of a minute, with the hemisphere's letter.
std::string coordinateText(double value, int degreeDigits, char positive, char negative) {
  // Rounded as a whole before it is split, so the carry reaches the degrees: 12.99999 gives 78000
  // hundredths and "13 00.00", not 60 minutes.
  const long long hundredths = std::llround(std::fabs(value) * 6000.0);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%0*lld %02lld.%02lld%c", degreeDigits, hundredths / 6000,
                hundredths % 6000 / 100, hundredths % 100, value < 0 ? negative : positive);
  return buffer;
}

}  // namespace

Text worldTextOf(double north, double east) {
  // The two and three digit degrees fix the layout that pointTextOf relies on: letters at 8 and
  // 19, longitude from 10.
  return coordinateText(north, 2, 'N', 'S') + " " + coordinateText(east, 3, 'E', 'W');
}

Text pointTextOf(const GpxDocument& document, std::size_t point) {
  const GpxPoint& p = document.points().at(point);
  Text text = worldTextOf(p.latitudeDegrees, p.longitudeDegrees);
  std::string kept =
      document.pointExtension(point, kOwnNamespace, kHemispheresElement).value_or("");
  std::erase_if(kept, [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
  // "00 00.00N 180 00.00W": a letter counts only where the degrees stand
  // on 0 or 180, so a point another program moved keeps its own.
  if (kept.size() == 2) {
    if ((kept[0] == 'N' || kept[0] == 'S') && text.compare(0, 8, "00 00.00") == 0) {
      text[8] = kept[0];
    }
    if ((kept[1] == 'E' || kept[1] == 'W') &&
        (text.compare(10, 9, "000 00.00") == 0 || text.compare(10, 9, "180 00.00") == 0)) {
      text[19] = kept[1];
    }
  }
  return text;
}

std::optional<std::size_t> untypeablePoint(const GpxDocument& document) {
  for (std::size_t i = 0; i < document.points().size(); ++i) {
    // Tries the same text loadRoute parses, so a document that passes here is not refused there.
    // The number returned counts from 1.
    if (!parseWorldPosition(pointTextOf(document, i))) {
      return i + 1;
    }
  }
  return std::nullopt;
}

std::optional<std::size_t> loadRoute(const GpxDocument& document, LegTable& table,
                                     Arithmetic& arithmetic) {
  const std::vector<GpxPoint>& points = document.points();
  for (std::size_t i = 0; i < points.size() && i <= static_cast<std::size_t>(kLastLeg); ++i) {
    const std::optional<WorldPosition> position = parseWorldPosition(pointTextOf(document, i));
    if (!position) {
      // The points before this one are already in the table by now, so the caller cannot take it
      // as unchanged.
      return i + 1;
    }
    storeWorldPosition(*position, table[static_cast<int>(i)], arithmetic);
  }
  return std::nullopt;
}

PointTags routeTags(const GpxDocument& document) {
  PointTags tags{};
  for (std::size_t i = 0; i < document.points().size() && i < tags.size(); ++i) {
    // The id is the point's index in the file, the same that RouteFileKeeper::loaded gives, which
    // is how a changed trip finds its points again; slots past the file's points stay at -1.
    tags.at(i).id = static_cast<int>(i);
    tags.at(i).name = nameForConsole(document.points()[i].name);
  }
  return tags;
}

namespace {

constexpr std::string_view kLegsPastGap = "legs_past_gap";

}  // namespace

std::string legsPastGapText(const LegTable& table, const SlotPositions& positions) {
  std::string text;
  for (int leg = positions.routeLength(table); leg <= kLastLeg; ++leg) {
    if (!positions.holdsPosition(table[leg])) {
      continue;
    }
    const std::optional<ChartDegrees> at = positions.degreesOf(table[leg]);
    if (!at) {
      continue;  // no chart holds it, as for the route's own legs
    }
    text += (text.empty() ? "" : " ") + std::to_string(leg) + "," + gpxLatitude(at->north) + "," +
            gpxLongitude(at->east);
  }
  return text;
}

void loadLegsPastGap(const GpxDocument& document, LegTable& table, Arithmetic& arithmetic) {
  const std::optional<std::string> text = document.routeExtension(kOwnNamespace, kLegsPastGap);
  if (!text) {
    return;
  }
  std::size_t at = 0;
  while (at < text->size()) {
    // At the end of the text the search gives npos, which min brings back to the size. Two
    // separators in a row yield an empty item, which the comma test drops.
    const std::size_t end = std::min(text->find_first_of(" \t\r\n", at), text->size());
    const std::string_view item = std::string_view(*text).substr(at, end - at);
    at = end + 1;
    const std::size_t first = item.find(',');
    // npos is passed on as it is, because npos + 1 would wrap to 0 and search from the start.
    const std::size_t second = item.find(',', first == std::string_view::npos ? first : first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos) {
      continue;
    }
    int leg = -1;
    const auto [rest, error] = std::from_chars(item.data(), item.data() + first, leg);
    const std::optional<double> north = gpxDecimal(item.substr(first + 1, second - first - 1));
    const std::optional<double> east = gpxDecimal(item.substr(second + 1));
    // The number has to fill the whole field, so "7x," is refused, and a leg inside the document's
    // own route is passed over rather than overwritten.
    if (error != std::errc() || rest != item.data() + first || !north || !east ||
        leg < static_cast<int>(document.points().size()) || leg > kLastLeg) {
      continue;
    }
    if (const std::optional<WorldPosition> position =
            parseWorldPosition(worldTextOf(*north, *east))) {
      storeWorldPosition(*position, table[leg], arithmetic);
    }
  }
}

void keepLegsPastGap(GpxDocument& document, const LegTable& table, const SlotPositions& positions) {
  const std::string text = legsPastGapText(table, positions);
  if (!text.empty() || document.routeExtension(kOwnNamespace, kLegsPastGap)) {
    document.setRouteExtension(kOwnNamespace, kOwnPrefix, kLegsPastGap, text);
  }
}

bool samePosition(const LegSlot& a, const LegSlot& b) {
  return a.entered == b.entered && sameBits(a.latDegrees, b.latDegrees) &&
         sameBits(a.latMinutes, b.latMinutes) && sameBits(a.latitude, b.latitude) &&
         sameBits(a.lonDegrees, b.lonDegrees) && sameBits(a.lonMinutes, b.lonMinutes) &&
         sameBits(a.longitude, b.longitude);
}

bool samePositions(const LegTable& a, const LegTable& b) {
  for (int leg = 0; leg <= kLastLeg; ++leg) {
    if (!samePosition(a[leg], b[leg])) {
      return false;
    }
  }
  return true;
}

Text consoleText(std::string_view text) {
  Text shown;
  bool inSequence = false;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // A UTF-8 character beyond ASCII is one '?', not one per byte.
    if (byte >= 0x80 && byte < 0xC0 && inSequence) {
      continue;
    }
    // For bytes C3 A9 the first gives '?' and sets the flag, and the second is skipped; a stray
    // continuation byte with nothing before it gives its own '?'.
    inSequence = byte >= 0x80;
    shown += byte < 32 || byte >= 127 ? '?' : c;
  }
  return shown;
}

std::string gpxLatitude(double north) { return sixDecimals(north); }

std::string gpxLongitude(double east) {
  std::string text = sixDecimals(east);
  // GPX longitudes stop short of 180, so the meridian is written from the west. Compared as text,
  // after the rounding, so 179.9999999 is caught as well.
  return text == "180.000000" ? "-180.000000" : text;
}

// Holds the caller's document pointer by reference, because tripChanged may put a reloaded
// document in its place. A plain pointer to the old document does not survive such a change.
RouteFileKeeper::RouteFileKeeper(std::unique_ptr<GpxDocument>& document, const XmlCalls& xml,
                                 RouteFile& file, const SlotPositions& positions, std::string name,
                                 std::optional<std::string> routeName)
    : document_(document),
      xml_(xml),
      file_(file),
      positions_(positions),
      name_(std::move(name)),
      routeName_(std::move(routeName)) {
  if (file_.existed()) {
    saved_ = file_.contents();
  }
}

// Has to run once the table is filled and before the first tripChanged: with points_ empty no
// point would be matched, and each would be written as new. opened_ stays as set here and tells
// the file's points from later ones.
void RouteFileKeeper::loaded(const LegTable& table) {
  points_.clear();
  for (std::size_t i = 0; i < document_->points().size(); ++i) {
    points_.push_back(KeptPoint{static_cast<int>(i), table[static_cast<int>(i)],
                                nameForConsole(document_->points()[i].name)});
  }
  opened_ = points_;
}

std::optional<Text> RouteFileKeeper::tripChanged(const LegTable& table) {
  PointTags tags{};
  for (std::size_t i = 0; i < tags.size(); ++i) {
    // Without tags, points are matched by place. Slots past the known points get falling ids of
    // their own, and the counter then drops by the table's size so that the next call does not
    // repeat them: from -100, slot 3 gets -103 and the next call starts at -151.
    tags.at(i).id = i < points_.size() ? points_[i].id : nextOwnId_ - static_cast<int>(i);
  }
  for (std::size_t i = 0; i < points_.size() && i < tags.size(); ++i) {
    tags.at(i).name = points_[i].name;
  }
  nextOwnId_ -= static_cast<int>(tags.size());
  return tripChanged(table, tags);
}

bool RouteFileKeeper::takesOut(const PointTags& tags, int length) const {
  for (const KeptPoint& point : points_) {
    const bool opened = std::any_of(opened_.begin(), opened_.end(),
                                    [&](const KeptPoint& p) { return p.id == point.id; });
    const bool kept = std::any_of(tags.begin(), tags.begin() + length,
                                  [&](const PointTag& tag) { return tag.id == point.id; });
    if (opened && !kept) return true;
  }
  return false;
}

bool RouteFileKeeper::bringsBack(const PointTags& tags, int length) const {
  for (int leg = 0; leg < length; ++leg) {
    const int id = tags.at(static_cast<std::size_t>(leg)).id;
    const auto sameId = [id](const KeptPoint& p) { return p.id == id; };
    if (std::none_of(points_.begin(), points_.end(), sameId) &&
        std::any_of(wholePoints_.begin(), wholePoints_.end(), sameId)) {
      return true;
    }
  }
  return false;
}

std::optional<Text> RouteFileKeeper::tripChanged(const LegTable& table, const PointTags& tags) {
  const int length = positions_.routeLength(table);
  if (!whole_ && takesOut(tags, length)) {
    // Taken once, before setPoints drops the point, and kept from then on, so that a later undo
    // can still find what the file held for it.
    whole_ = document_->serialize();
    wholePoints_ = points_;
  }
  if (whole_ && bringsBack(tags, length)) {
    // The document kept only the points it holds now: the one from before
    // the first point went has them all.
    GpxDocument::Loaded again = GpxDocument::load(xml_, *whole_, name_, routeName_);
    if (again.document) {
      document_ = std::move(again.document);
      // points_ has to follow at once, as its indices stand for the document's own. If the load
      // fails, a returning point is matched to nothing and is written as new.
      points_ = wholePoints_;
    }
  }
  std::vector<PlannedPoint> planned;
  std::vector<std::optional<std::string>> names;
  std::vector<KeptPoint> kept;
  std::vector<bool> used(points_.size(), false);
  std::vector<std::optional<ChartDegrees>> moved;
  for (int leg = 0; leg < length; ++leg) {
    const PointTag& tag = tags.at(static_cast<std::size_t>(leg));
    const int id = tag.id;
    PlannedPoint point;
    for (std::size_t i = 0; i < points_.size(); ++i) {
      // Each point is taken once, so a second slot with the same id becomes a new point; -1 means
      // no id and matches nothing.
      if (!used[i] && id != -1 && points_[i].id == id) {
        used[i] = true;
        point.existing = i;
        break;
      }
    }
    // A name is written when it was given: a point without one keeps its
    // own, or gets one of the document's making.
    Text name = point.existing ? points_[*point.existing].name : Text();
    names.emplace_back();
    if (!tag.name.empty() && tag.name != name) {
      names.back() = nameForFile(tag.name);
      name = tag.name;
    }
    if (point.existing && samePosition(points_[*point.existing].slot, table[leg])) {
      // Unmoved: planned without coordinates, and the empty entry in moved leaves its hemisphere
      // letters alone.
      kept.push_back(KeptPoint{id, points_[*point.existing].slot, name});
      planned.push_back(point);
      moved.emplace_back();
      continue;
    }
    const std::optional<ChartDegrees> at = positions_.degreesOf(table[leg]);
    if (!at) {
      // Left before setPoints, so document_ and points_ still agree and the next change can start
      // from them.
      return "Route not saved: a position of leg " + std::to_string(leg) + " is off the chart";
    }
    point.latitude = gpxLatitude(at->north);
    point.longitude = gpxLongitude(at->east);
    planned.push_back(point);
    kept.push_back(KeptPoint{id, table[leg], name});
    moved.push_back(at);
  }
  document_->setPoints(planned, names);
  // Goes after setPoints because i is a point's place in the new order.
  for (std::size_t i = 0; i < moved.size(); ++i) {
    if (moved[i]) keepHemispheres(*document_, i, *moved[i]);
  }
  points_ = std::move(kept);
  if (legsPastGap_) {
    rp::keepLegsPastGap(*document_, table, positions_);
  }

  const std::optional<std::string> bytes = document_->serialize();
  if (!bytes) {
    return "Route not saved to " + consoleText(name_) + ": the XML library cannot write it";
  }
  // saved_ moves only after a successful save, so a change whose save failed is not taken for
  // written and is tried again at the next one.
  if (saved_ && *saved_ == *bytes) {
    return std::nullopt;
  }
  if (const std::optional<std::string> why = file_.save(*bytes)) {
    return "Route not saved to " + consoleText(name_) + ": " + consoleText(*why);
  }
  saved_ = bytes;
  if (const std::optional<std::string> backup = file_.takeBackupFailure()) {
    return "Route saved to " + consoleText(name_) + ", but not its backup " + consoleText(*backup);
  }
  return std::nullopt;
}

LastTripKeeper::LastTripKeeper(RouteFiles& files, XmlLibrary& xml, const SlotPositions& positions,
                               std::string routeName, Extras extras)
    : files_(files),
      xml_(xml),
      positions_(positions),
      routeName_(std::move(routeName)),
      extras_(std::move(extras)) {}

std::optional<Text> LastTripKeeper::tripChanged(const LegTable& table) {
  const XmlCalls* calls = xml_.calls();
  // Every return of this function is empty: a failure to keep the last trip is passed over without
  // a word to the user.
  if (calls == nullptr) {
    return std::nullopt;
  }
  bool fits = true;
  const std::vector<ChartDegrees> points =
      newPoints(table, positions_.routeLength(table), positions_, fits);
  if (!fits) {
    return std::nullopt;  // a position no chart holds: the last one kept stays
  }
  const std::unique_ptr<GpxDocument> document = GpxDocument::create(*calls, routeName_);
  if (!document) {
    return std::nullopt;
  }
  std::vector<PlannedPoint> planned;
  for (const ChartDegrees& at : points) {
    planned.push_back(PlannedPoint{std::nullopt, gpxLatitude(at.north), gpxLongitude(at.east)});
  }
  // names_ is filled only while the tagged overload below is running and is empty otherwise.
  document->setPoints(planned, names_);
  for (std::size_t i = 0; i < points.size(); ++i) {
    keepHemispheres(*document, i, points[i]);
  }
  keepLegsPastGap(*document, table, positions_);
  if (extras_) {
    // Run last, so the extras find the points and the legs past the gap in place.
    extras_(*document);
  }
  std::optional<std::string> bytes = document->serialize();
  if (bytes && bytes != kept_) {
    files_.keepLastTrip(*bytes);
    kept_ = std::move(bytes);
  }
  return std::nullopt;
}

std::optional<Text> LastTripKeeper::tripChanged(const LegTable& table, const PointTags& tags) {
  names_.clear();
  for (const PointTag& tag : tags) names_.push_back(nameForFile(tag.name));
  std::optional<Text> note = tripChanged(table);
  // Cleared so that a later call without tags does not write these names.
  names_.clear();
  return note;
}

}  // namespace rp
