/*
 * Computes the table of a route without the terminal and writes it as text, CSV or GeoJSON.
 * writeRouteTable fetches the bytes from a file or standard input and passes them to writeTableOf,
 * which loads the document, computes the legs, adds the plan's columns and formats the result. All
 * output is gathered in memory first, so a failed computation writes nothing to `out`. Such a
 * failure travels as a TableFailure, thrown by TableEnding deep in the arithmetic and caught in
 * writeTableOf.
 */
#include "app/route_table.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/route_plan.h"
#include "app/table_formats.h"
#include "services/error_number.h"
#include "services/gpx_document.h"
#include "services/output_channel.h"
#include "trip/arithmetic.h"
#include "trip/leg_computation.h"
#include "trip/trip_keeping.h"
#include "trip/trip_table.h"
#include "trip/world_table.h"

namespace rp {

namespace {

// The table's lines as the program writes them, one line feed each.
class CollectedLines : public OutputChannel {
 public:
  int column() const override { return column_; }
  int width() const override { return 255; }
  void lineEnd() override {
    bytes += '\n';
    column_ = 0;
  }
  // Bytes are stored as they come, in code page 437, one column each; writeTableOf converts them
  // to the user's locale at the end.
  void putChar(std::uint8_t byte) override {
    bytes += static_cast<char>(byte);
    ++column_;
  }
  std::string bytes;

 private:
  int column_ = 0;
};

// Carries the error number up to writeTableOf, which turns it into the refusal line.
struct TableFailure {
  ErrorNumber number;
};

// A figure the arithmetic cannot give ends the table, not a dialogue.
class TableEnding : public ProgramEnding {
 public:
  // The function may not return, so throwing is the way back to writeTableOf; the location is
  // dropped.
  [[noreturn]] void failProgram(ErrorNumber number, FailureLocation) override {
    throw TableFailure{number};
  }
  [[noreturn]] void interruptProgram() override { throw TableFailure{ErrorNumber{}}; }
};

}  // namespace

int writeRouteTable(TripFiles files, LocaleText& locale, const Settings& settings,
                    const PassagePlan& commandLinePlan, TimeZone& zone, std::FILE* out,
                    std::FILE* err) {
  // The path "-" is what gets read, while `source` is what a refusal shows for it.
  const std::string path = settings.table.value_or("-");
  const std::string source = path == "-" ? "standard input" : path;
  // Returns the status as well, so that a caller can print and leave in one statement.
  auto refuse = [err](const std::string& why) {
    std::fprintf(err, "routeplotter: %s\n", why.c_str());
    return 2;
  };
  const XmlCalls* xml = files.xml.calls();
  if (xml == nullptr) {
    return refuse(source + ": cannot be read: the XML library libxml2.so.2 is not installed");
  }
  const ReadFile read = files.files.read(path);
  if (!read.bytes) {
    return refuse(read.refusal);
  }
  return writeTableOf(*xml, *read.bytes, source, locale, settings, commandLinePlan, zone, out, err);
}

int writeTableOf(const XmlCalls& xml, std::string_view bytes, const std::string& source,
                 LocaleText& locale, const Settings& settings, const PassagePlan& commandLinePlan,
                 TimeZone& zone, std::FILE* out, std::FILE* err) {
  auto refuse = [err](const std::string& why) {
    std::fprintf(err, "routeplotter: %s\n", why.c_str());
    return 2;
  };
  const GpxDocument::Loaded loaded = GpxDocument::load(xml, bytes, source, settings.routeName);
  if (!loaded.document) {
    return refuse(loaded.refusal);
  }
  if (const std::optional<std::size_t> point = untypeablePoint(*loaded.document)) {
    return refuse(source + ": point " + std::to_string(*point) +
                  " is no position the world run takes");
  }

  const TableFormat format = settings.format.value_or(TableFormat::kText);
  TableEnding ending;
  // Declared outside the try, as both are still needed after it, when the text form is put
  // together.
  CollectedLines lines;
  std::string text;
  try {
    Arithmetic arithmetic(ending);
    LegTable table{};
    // The order matters: loadRoute fills the table, the count is taken from it, computeLegs works
    // on that many legs, and PlanColumns is then built on the computed table.
    loadRoute(*loaded.document, table, arithmetic);
    const int count = countEnteredLegs(table);
    computeLegs(table, count, degreesToRadians(arithmetic), arithmetic, LongitudeWay::kShortWay);
    // A copy, because readRoutePlan fills in what the command line left open.
    PassagePlan plan = commandLinePlan;
    readRoutePlan(*loaded.document, settings, zone, plan);
    // Stays empty for an empty plan; `shown` is then null and no plan columns appear. `shown`
    // points into this object, which has to outlive the formatting below.
    std::optional<PlanColumns> columns;
    if (!plan.empty()) columns.emplace(plan, table, count, arithmetic, zone);
    const PlanColumns* shown = columns ? &*columns : nullptr;
    if (format != TableFormat::kText) {
      // A route without points has no legs, not a departure at 0 0.
      std::vector<std::string> names;
      for (const GpxPoint& point : loaded.document->points()) names.push_back(point.name);
      const int legs = names.empty() ? -1 : count;
      const TableFigures figures = tableFigures(loaded.document->routeName(), table, legs, names,
                                                kMidLatitudeSailing, shown, ending);
      text = format == TableFormat::kCsv ? csvTable(figures) : geoJsonTable(figures);
    } else {
      const PointTags names = routeTags(*loaded.document);
      lines.printLine(worldColumnHeader(shown));
      if (anyName(&names, count)) lines.printLine(kNameHeader);
      // The loop includes both ends: three legs give rows 0 to 3, one for each of four points.
      // Without points it would still write row 0, hence this test.
      if (!loaded.document->points().empty()) {
        for (int leg = 0; leg <= count; ++leg) {
          worldTripLine(lines, table, leg, kScreenDegreeMark, ending, shown);
          writeNameLine(lines, &names, leg);
        }
        writePlanSummary(lines, shown);
      }
    }
  } catch (const TableFailure& failure) {
    return refuse(source +
                  ": the table cannot be computed: " + std::string(errorMessage(failure.number)));
  }
  if (format == TableFormat::kText) {
    // The route's name is UTF-8 and the lines are code page 437, so each is converted on its own.
    // CSV and GeoJSON skip this and go out as built.
    text =
        locale.fromUtf8(loaded.document->routeName()) + "\n" + locale.fromCodePage437(lines.bytes);
  }
  std::fwrite(text.data(), 1, text.size(), out);
  // A short fwrite shows in ferror, and the flush brings out errors of bytes still buffered, such
  // as a full disk, while they can still be reported.
  if (std::fflush(out) == 0 && std::ferror(out) == 0) {
    return 0;
  }
  // Saved at once, since fprintf may change errno.
  const int error = errno;
  std::fprintf(err, "routeplotter: cannot write to standard output: %s\n", std::strerror(error));
  return 1;
}

}  // namespace rp
