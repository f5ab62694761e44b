/*
 * Works out what a plan adds to the world table once, in the constructor, and then only formats
 * it. The legs must be computed already, because courses, leg miles and cumulative miles are read
 * from the table. The constructor goes from values to layout: rows first, then the form of the
 * durations, then the column widths, and the gap last, as each step reads the one before.
 * header(), writeColumns() and width() share the resulting gap and widths, which keeps the header
 * words over their figures.
 */
#include "trip/plan_table.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "services/using_formatter.h"

namespace rp {
namespace {

// The template, the blank field in writeColumns() and the header word all take 7 characters; a
// change to one needs the others changed too.
constexpr std::string_view kMagneticTemplate = " ###.#!";
constexpr int kMagneticWidth = 7;
constexpr std::string_view kMagneticHeader = "    Mag";
constexpr std::string_view kLegTimeHeader = "Time";
constexpr std::string_view kRunningHeader = "Total";
constexpr std::string_view kArrivalHeader = "Arrival";
constexpr int kArrivalWidth = 8;  // "18 13:42"

// A text longer than the width comes back whole, not cut; "Time" at width 6 gets two blanks before
// it.
std::string rightAligned(std::string_view text, int width) {
  const int blanks = std::max(0, width - static_cast<int>(text.size()));
  return std::string(static_cast<std::size_t>(blanks), ' ') + std::string(text);
}

std::string dayAndClock(const CivilTime& c) {
  std::array<char, 16> out{};
  std::snprintf(out.data(), out.size(), "%02d %02d:%02d", c.day, c.hour, c.minute);
  return std::string(out.data());
}

int textWidth(const std::string& text) { return static_cast<int>(text.size()); }

}  // namespace

bool PassagePlan::empty() const {
  // variationEnds is left out on purpose of the test: an end mark shows nothing when no variation
  // is given.
  return !speed && !departure && !variation &&
         std::none_of(pointVariation.begin(), pointVariation.end(),
                      [](const std::optional<Variation>& v) { return v.has_value(); });
}

// Row 0 is the point of departure, so count legs need count + 1 rows. With a speed the last row is
// read below, so count must be at least 0.
PlanColumns::PlanColumns(const PassagePlan& plan, const LegTable& table, int count,
                         Arithmetic& arithmetic, TimeZone& zone)
    : plan_(plan), rows_(static_cast<std::size_t>(count) + 1) {
  // The variation is carried from leg to leg. With 14.5W for the plan and 13W at point 2, legs 1
  // and 2 use 14.5W and leg 3 onwards uses 13W.
  std::optional<Variation> variation = plan.variation;
  for (int leg = 1; leg <= count; ++leg) {
    // The leg starts at the point before it.
    if (plan.variationEnds.at(static_cast<std::size_t>(leg - 1))) variation.reset();
    // Looked at after the end mark, so a point that has both starts its own variation.
    if (const auto& own = plan.pointVariation.at(static_cast<std::size_t>(leg - 1))) {
      variation = own;
    }
    if (variation) {
      rows_[static_cast<std::size_t>(leg)].magnetic =
          magneticCourse(arithmetic, table[leg].bearing, *variation);
      // One leg with a course is enough to give every line the column.
      magnetic_ = true;
    }
  }
  if (plan.departure) departureTime_ = zonedTime(plan.departure->instant, *plan.departure, zone);
  if (!plan.speed) return;
  times_ = true;
  for (int leg = 0; leg <= count; ++leg) {
    Row& row = rows_[static_cast<std::size_t>(leg)];
    if (leg > 0) {
      row.legMinutes = minutesUnderWay(arithmetic, table[leg].legMiles, *plan.speed);
      // Taken from the cumulative miles, not by adding up leg minutes, so that rounding to whole
      // minutes does not build up; the leg times need not add up exactly to this figure.
      row.runningMinutes = minutesUnderWay(arithmetic, table[leg].cumulativeMiles, *plan.speed);
    }
    if (plan.departure) {
      // The instant counts seconds: 97h42 is 5862 minutes, or 351720 seconds. Row 0 has no minutes
      // and so shows the departure itself.
      row.arrival =
          zonedTime(plan.departure->instant + row.runningMinutes * 60, *plan.departure, zone);
    }
  }
  // The last running time settles one form for all the durations, and the widths below are
  // measured in that form.
  form_ = durationFormFor(rows_.back().runningMinutes);

  if (plan.departure) {
    secondWidth_ = kArrivalWidth;
  } else {
    secondWidth_ = textWidth(std::string(kRunningHeader));
    for (const Row& row : rows_) {
      secondWidth_ = std::max(secondWidth_, textWidth(durationText(row.runningMinutes, form_)));
    }
  }
  legWidth_ = textWidth(std::string(kLegTimeHeader));
  for (int leg = 1; leg <= count; ++leg) {
    legWidth_ = std::max(legWidth_, textWidth(durationText(row(leg).legMinutes, form_)));
  }
  // Two blanks between the columns where they fit, else one; else the leg
  // time goes.
  gap_ = 2;
  // width() reads gap_ and legWidth_, so each test measures the layout as just set. With the
  // magnetic column, leg times 5 wide and an arrival, the widths tried are 24, then 22, then 17
  // without the leg time.
  if (kPlanTableStart + width() > kPlanTableRoom) gap_ = 1;
  if (kPlanTableStart + width() > kPlanTableRoom) {
    legWidth_ = 0;
    gap_ = 2;
  }
}

int PlanColumns::width() const {
  int width = magnetic_ ? kMagneticWidth : 0;
  if (times_) {
    // A leg width of 0 drops the column together with its gap, here as in header() and
    // writeColumns().
    if (legWidth_ > 0) width += gap_ + legWidth_;
    width += gap_ + secondWidth_;
  }
  return width;
}

std::string PlanColumns::header() const {
  std::string text;
  if (magnetic_) text += kMagneticHeader;
  if (times_) {
    if (legWidth_ > 0) {
      text += std::string(static_cast<std::size_t>(gap_), ' ') +
              rightAligned(kLegTimeHeader, legWidth_);
    }
    text += std::string(static_cast<std::size_t>(gap_), ' ') +
            rightAligned(plan_.departure ? kArrivalHeader : kRunningHeader, secondWidth_);
  }
  return text;
}

std::string PlanColumns::secondField(int leg) const {
  const Row& r = row(leg);
  if (r.arrival) return dayAndClock(r.arrival->civil);
  return durationText(r.runningMinutes, form_);
}

void PlanColumns::writeColumns(OutputChannel& channel, int leg, std::uint8_t degreeMark,
                               ProgramEnding& ending) const {
  const Row& r = row(leg);
  if (magnetic_) {
    if (r.magnetic) {
      const char mark = static_cast<char>(degreeMark);
      UsingFormatter line(ending);
      line.begin(channel, kMagneticTemplate);
      line.addNumber(*r.magnetic);
      line.addText(std::string_view(&mark, 1));
    } else {
      // No course at the point of departure, nor before any variation is known.
      channel.putText(std::string(kMagneticWidth, ' '));
    }
  }
  if (!times_) return;
  std::string text;
  if (legWidth_ > 0) {
    // The point of departure has no leg time, but its blanks keep the next column in place.
    text += std::string(static_cast<std::size_t>(gap_), ' ') +
            rightAligned(leg == 0 ? "" : durationText(r.legMinutes, form_), legWidth_);
  }
  text += std::string(static_cast<std::size_t>(gap_), ' ') +
          rightAligned(secondField(leg), secondWidth_);
  channel.putText(text);
}

std::vector<std::string> PlanColumns::summary() const {
  std::vector<std::string> lines;
  const auto withName = [](const ZonedTime& time) {
    return isoText(time) + (time.abbreviation.empty() ? "" : " " + time.abbreviation);
  };
  if (plan_.speed) {
    lines.push_back("Speed     " + speedText(*plan_.speed) + " knots, " +
                    durationText(rows_.back().runningMinutes, form_) + " under way");
  }
  if (departureTime_) lines.push_back("Departure " + withName(*departureTime_));
  if (plan_.speed && rows_.back().arrival) {
    lines.push_back("Arrival   " + withName(*rows_.back().arrival));
  }
  // Only the variation given for the whole plan is listed, not those of single points.
  if (plan_.variation) lines.push_back("Variation " + variationText(*plan_.variation));
  return lines;
}

}  // namespace rp
