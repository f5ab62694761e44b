#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "trip/table_figures.h"

namespace rp {

// How --table writes the route's table.
enum class TableFormat { kText, kCsv, kGeoJson };

// "text", "csv", "geojson"; nothing for any other word.
std::optional<TableFormat> parseTableFormat(std::string_view word);
// The one-line refusal of any other word, naming the three.
std::string formatRefusal(std::string_view word);

// The table for a spreadsheet: a header row naming each column and its
// unit, then one row per leg, CR LF after each. The plan's columns stand
// only where the table shows them.
std::string csvTable(const TableFigures& figures);

// The table for a map: a FeatureCollection of the route's line (cut at the
// date line) and a point for each waypoint with its leg's figures; the
// line follows each great circle when the legs are sailed on one.
std::string geoJsonTable(const TableFigures& figures);

}  // namespace rp
