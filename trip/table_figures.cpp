#include "trip/table_figures.h"

#include <algorithm>
#include <charconv>

#include "trip/trip_keeping.h"
#include "trip/world_position.h"
#include "trip/world_table.h"

namespace rp {

namespace {

// The line's characters, to be read back as figures.
class FigureText : public OutputChannel {
 public:
  int column() const override { return static_cast<int>(text.size()); }
  int width() const override { return 255; }
  void lineEnd() override {}
  void putChar(std::uint8_t byte) override { text += static_cast<char>(byte); }
  std::string text;
};

// The table's own line of a leg, cut at its blanks: the leg, the latitude,
// the longitude, the miles, the running total, the true course, then the
// plan's columns. The figures are taken from it, so that another form of
// the table shows exactly what the table shows.
std::vector<std::string> tableLineWords(const LegTable& table, int leg, const PlanColumns* plan,
                                        ProgramEnding& ending) {
  FigureText line;
  worldTripLine(line, table, leg, kFigureDegreeMark, ending, plan);
  std::vector<std::string> words;
  std::size_t at = 0;
  while ((at = line.text.find_first_not_of(' ', at)) != std::string::npos) {
    const std::size_t end = std::min(line.text.find(' ', at), line.text.size());
    words.push_back(line.text.substr(at, end - at));
    at = end;
  }
  return words;
}

// A course without its degree mark; empty for a word that is no course.
std::string courseOf(const std::vector<std::string>& words, std::size_t index) {
  if (index >= words.size() || !words[index].ends_with(static_cast<char>(kFigureDegreeMark))) {
    return {};
  }
  return words[index].substr(0, words[index].size() - 1);
}

}  // namespace

double figureValue(std::string_view text) {
  double value = 0.0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

TableFigures tableFigures(std::string_view routeName, const LegTable& table, int count,
                          const std::vector<std::string>& names, std::string_view sailing,
                          const PlanColumns* plan, ProgramEnding& ending) {
  TableFigures figures;
  figures.routeName = std::string(routeName);
  figures.sailing = std::string(sailing);
  if (plan != nullptr) {
    figures.columns.magnetic = plan->showsMagnetic();
    figures.columns.times = plan->showsTimes();
    figures.columns.arrival = plan->showsTimes() && plan->departureTime().has_value();
  }
  for (int leg = 0; leg <= count; ++leg) {
    const LegSlot& slot = table[leg];
    LegFigures row;
    row.leg = leg;
    if (static_cast<std::size_t>(leg) < names.size())
      row.name = names[static_cast<std::size_t>(leg)];
    const SignedDegrees position = signedDegrees(worldPositionOf(slot));
    row.latitude = gpxLatitude(position.north);
    row.longitude = gpxLongitude(position.east);
    row.north = figureValue(row.latitude);
    row.east = figureValue(row.longitude);
    const std::vector<std::string> words = tableLineWords(table, leg, plan, ending);
    row.miles = words.at(3);
    row.totalMiles = words.at(4);
    row.trueCourse = courseOf(words, 5);
    if (leg > 0) row.sailing = std::string(sailing);
    if (plan != nullptr) {
      const PlanColumns::Row& planned = plan->row(leg);
      if (planned.magnetic) row.magneticCourse = courseOf(words, 6);
      if (figures.columns.times) {
        if (leg > 0) row.legMinutes = planned.legMinutes;
        row.runningMinutes = planned.runningMinutes;
      }
      if (figures.columns.arrival && planned.arrival) row.arrival = isoText(*planned.arrival);
    }
    figures.legs.push_back(std::move(row));
  }
  if (plan != nullptr && count >= 0) {
    const PassagePlan& given = plan->plan();
    if (given.speed) {
      figures.plan.speedKnots = speedText(*given.speed);
      figures.plan.minutesUnderWay = plan->row(count).runningMinutes;
      if (plan->row(count).arrival) figures.plan.arrival = isoText(*plan->row(count).arrival);
    }
    if (plan->departureTime()) figures.plan.departure = isoText(*plan->departureTime());
    if (given.variation) figures.plan.variation = variationText(*given.variation);
  }
  return figures;
}

}  // namespace rp
