/*
 * Turns the computed figures of a route into CSV or GeoJSON, and reads the word given to --format.
 * Both forms take their columns after the name and position from columnsOf, so a column added
 * there appears in both. CSV prints each cell's text as it stands, while GeoJSON passes it through
 * cellValue to become a number, a string or null. In GeoJSON the route comes first, its line built
 * by tracksOf, mapLines and position, followed by a point for each entry of `legs`. The first
 * entry is the departure, so four entries mean three legs.
 */
#include "app/table_formats.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <vector>

#include "services/csv_text.h"
#include "services/map_line.h"
#include "trip/passage_plan.h"

namespace rp {

namespace {

using Json = nlohmann::ordered_json;

// An empty text becomes null, so that an unnamed route or point has no name rather than a blank
// one.
Json text(std::string_view value) {
  if (value.empty()) return nullptr;
  return std::string(value);
}

// Keeps "not known" apart from zero: no value gives null, a value of 0 gives 0.
Json minutes(const std::optional<std::int64_t>& value) {
  if (!value) return nullptr;
  return *value;
}

// A coordinate to the micro-degree, about a tenth of a metre.
double microDegrees(double value) {
  char buffer[32];
  // Rounds by way of text: -33.8567844 is written as "-33.856784" and read back. to_chars uses a
  // point whatever the locale and adds no terminator, so the length comes from end.ptr.
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  const double rounded =
      figureValue(std::string_view(buffer, static_cast<std::size_t>(end.ptr - buffer)));
  // A tiny negative such as -0.0000001 is written "-0.000000" and may read back as minus zero; it
  // equals 0.0, so the plain zero is returned.
  return rounded == 0.0 ? 0.0 : rounded;
}

// [lon, lat], as GeoJSON orders a position.
Json position(LonLat point) {
  return Json::array({microDegrees(point.lon), microDegrees(point.lat)});
}

// What a column's text is as JSON: a string, a decimal, or a whole count.
enum class Kind { kText, kDecimal, kCount };

// The columns of a leg that the CSV and the points' properties share, by
// name with their units, with the leg's text for each.
struct Column {
  const char* name;
  // A plain function pointer, which the lambdas in columnsOf convert to because they capture
  // nothing.
  std::string (*cell)(const LegFigures&);
  Kind kind;
};

// An empty cell as null, a figure as a JSON number of its own kind.
Json cellValue(const std::string& cell, Kind kind) {
  // Has to come first: an empty count would otherwise leave `count` at 0 and pass for a real
  // figure.
  if (cell.empty()) return nullptr;
  if (kind == Kind::kText) return cell;
  if (kind == Kind::kDecimal) return figureValue(cell);
  // Read as an integer so that 95 minutes appear as 95; a decimal would be written 95.0.
  std::int64_t count = 0;
  std::from_chars(cell.data(), cell.data() + cell.size(), count);
  return count;
}

std::vector<Column> columnsOf(const FigureColumns& shown) {
  // The order here is the order of the CSV's columns and of the JSON properties. These four are
  // present in every table, the later ones as the figures' flags ask.
  std::vector<Column> columns{
      {"miles", [](const LegFigures& l) { return l.miles; }, Kind::kDecimal},
      {"total_miles", [](const LegFigures& l) { return l.totalMiles; }, Kind::kDecimal},
      {"course_true_deg", [](const LegFigures& l) { return l.trueCourse; }, Kind::kDecimal},
      {"sailing", [](const LegFigures& l) { return l.sailing; }, Kind::kText},
  };
  if (shown.magnetic) {
    columns.push_back(
        {"course_mag_deg", [](const LegFigures& l) { return l.magneticCourse; }, Kind::kDecimal});
  }
  if (shown.times) {
    columns.push_back({"time_min",
                       [](const LegFigures& l) {
                         // A leg without a time gives an empty cell, which CSV leaves blank and
                         // cellValue turns into null.
                         return l.legMinutes ? std::to_string(*l.legMinutes) : std::string();
                       },
                       Kind::kCount});
    columns.push_back({"total_time_min",
                       [](const LegFigures& l) {
                         return l.runningMinutes ? std::to_string(*l.runningMinutes)
                                                 : std::string();
                       },
                       Kind::kCount});
  }
  if (shown.arrival) {
    columns.push_back({"arrival", [](const LegFigures& l) { return l.arrival; }, Kind::kText});
  }
  return columns;
}

std::vector<LegTrack> tracksOf(const TableFigures& figures, bool greatCircle) {
  std::vector<LegTrack> tracks;
  // Starts at 1 because each track joins an entry to the one before it: four entries give three
  // tracks, one or none gives no track.
  for (std::size_t i = 1; i < figures.legs.size(); ++i) {
    const LegFigures& from = figures.legs[i - 1];
    const LegFigures& to = figures.legs[i];
    const LonLat a{from.east, from.north};
    const LonLat b{to.east, to.north};
    // A leg of half the globe goes the way its course says.
    const double course = figureValue(to.trueCourse);
    // From 90 W to 90 E both ways round are 180 degrees, so the positions cannot decide. A true
    // course of 90 goes east, 270 west; exactly 0 or 180 counts as not east.
    const bool east = course > 0.0 && course < 180.0;
    tracks.push_back(greatCircle ? greatCircleTrack(a, b, east) : rhumbTrack(a, b, east));
  }
  return tracks;
}

Json routeGeometry(const TableFigures& figures) {
  const bool greatCircle = figures.sailing == kGreatCircleSailing;
  const std::vector<std::vector<LonLat>> parts = mapLines(tracksOf(figures, greatCircle));
  // No line at all, as for a route with a single point, becomes a null geometry, which GeoJSON
  // allows for a feature.
  if (parts.empty()) return nullptr;
  auto line = [](const std::vector<LonLat>& part) {
    Json coordinates = Json::array();
    for (const LonLat& point : part) coordinates.push_back(position(point));
    return coordinates;
  };
  // One part is a LineString; several become a MultiLineString with a coordinate list for each
  // part, so that no line is drawn between them.
  if (parts.size() == 1) {
    return Json{{"type", "LineString"}, {"coordinates", line(parts.front())}};
  }
  Json lines = Json::array();
  for (const std::vector<LonLat>& part : parts) lines.push_back(line(part));
  return Json{{"type", "MultiLineString"}, {"coordinates", lines}};
}

Json routeFeature(const TableFigures& figures) {
  // The size is unsigned, so the empty case is tested before taking one away; 0 - 1 would wrap to
  // a huge count. The total is the running total of the last entry.
  Json properties{{"name", text(figures.routeName)},
                  {"sailing", figures.sailing},
                  {"legs", figures.legs.empty() ? 0 : figures.legs.size() - 1},
                  {"total_miles", figures.legs.empty()
                                      ? Json(nullptr)
                                      : cellValue(figures.legs.back().totalMiles, Kind::kDecimal)}};
  const PlanFigures& plan = figures.plan;
  // The total time is listed beside the speed and is null when it is not known. Without a speed
  // both properties are left out, as are the empty texts below.
  if (!plan.speedKnots.empty()) {
    properties["speed_kn"] = cellValue(plan.speedKnots, Kind::kDecimal);
    properties["total_time_min"] = minutes(plan.minutesUnderWay);
  }
  if (!plan.departure.empty()) properties["departure"] = plan.departure;
  if (!plan.arrival.empty()) properties["arrival"] = plan.arrival;
  if (!plan.variation.empty()) properties["variation"] = plan.variation;
  return Json{
      {"type", "Feature"}, {"geometry", routeGeometry(figures)}, {"properties", properties}};
}

}  // namespace

// The match is exact: "CSV" gives nullopt, and formatRefusal has the line for that case.
std::optional<TableFormat> parseTableFormat(std::string_view word) {
  if (word == "text") return TableFormat::kText;
  if (word == "csv") return TableFormat::kCsv;
  if (word == "geojson") return TableFormat::kGeoJson;
  return std::nullopt;
}

std::string formatRefusal(std::string_view word) {
  return "routeplotter: --format \"" + shownValue(word) +
         "\" refused: the table's form is text, csv or geojson, for example --format csv";
}

std::string csvTable(const TableFigures& figures) {
  // Header and rows walk this same list, which keeps each cell under its name. Without legs the
  // table is the header alone.
  const std::vector<Column> columns = columnsOf(figures.columns);
  std::vector<std::string> header{"leg", "name", "lat_deg", "lon_deg"};
  for (const Column& column : columns) header.emplace_back(column.name);
  std::string table = csvRecord(header);
  for (const LegFigures& leg : figures.legs) {
    std::vector<std::string> row{std::to_string(leg.leg), leg.name, leg.latitude, leg.longitude};
    for (const Column& column : columns) row.push_back(column.cell(leg));
    table += csvRecord(row);
  }
  return table;
}

std::string geoJsonTable(const TableFigures& figures) {
  Json features = Json::array();
  // The route's feature is added even when there are no legs, so the collection is never empty.
  features.push_back(routeFeature(figures));
  const std::vector<Column> columns = columnsOf(figures.columns);
  for (const LegFigures& leg : figures.legs) {
    Json properties{{"leg", leg.leg}, {"name", text(leg.name)}};
    for (const Column& column : columns) {
      const std::string cell = column.cell(leg);
      // Assigned by name after "leg" and "name"; ordered_json keeps that order in the output.
      properties[column.name] = cellValue(cell, column.kind);
    }
    // The point is taken from the numbers east and north, not from the latitude and longitude
    // texts that the CSV prints.
    features.push_back(
        Json{{"type", "Feature"},
             {"geometry", {{"type", "Point"}, {"coordinates", position({leg.east, leg.north})}}},
             {"properties", properties}});
  }
  const Json collection{{"type", "FeatureCollection"}, {"features", features}};
  // Bytes that are no UTF-8 become U+FFFD rather than ending the table.
  return collection.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace rp
