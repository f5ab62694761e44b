/*
 * Checks the columns and summary lines a passage plan adds beside a trip table, by building them
 * from a hand-filled leg table and comparing the text. The leg tables bypass the leg computation,
 * so miles and bearings are fixed inputs and a failure points at the plan's own arithmetic or
 * layout. Most tests fill a plan, construct the columns for a leg count, then read the header, the
 * rows from 0 up to that count and the summary. The fixture supplies the arithmetic and a New York
 * time zone, against which departures given without an offset are resolved. A later test runs the
 * columns through the world table to check their alignment there.
 */
#include "trip/plan_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fakes/fake_time_zone.h"
#include "tests/fakes/fakes.h"
#include "trip/world_table.h"

namespace rp {
namespace {

using ::rp::testing::newYork2027;
using ::rp::testing::SilentZone;
using ::rp::testing::ThrowingEnding;

// The columns of one line as the channel receives them.
class LineChannel : public OutputChannel {
 public:
  // The column is the length of the text so far, and lineEnd leaves it alone, so one channel holds
  // one line and a fresh one is needed for each row.
  int column() const override { return static_cast<int>(text.size()); }
  int width() const override { return 80; }
  void lineEnd() override {}
  void putChar(std::uint8_t byte) override { text.push_back(static_cast<char>(byte)); }
  std::string text;
};

// Three legs as the leg computation stores them.
LegTable threeLegs() {
  // Slot 0 keeps its default values, as the origin has no leg behind it. The three figures of each
  // row are leg miles, running miles and true bearing.
  LegTable table;
  const float legs[3][3] = {{39.772388F, 39.772388F, 41.036377F},
                            {47.474190F, 87.246582F, 146.745667F},
                            {42.664516F, 129.911102F, 224.749390F}};
  for (int leg = 1; leg <= 3; ++leg) {
    table[leg].legMiles = legs[leg - 1][0];
    table[leg].cumulativeMiles = legs[leg - 1][1];
    table[leg].bearing = legs[leg - 1][2];
  }
  return table;
}

// Legs of the same length one after another.
LegTable equalLegs(int count, float miles) {
  LegTable table;
  for (int leg = 1; leg <= count; ++leg) {
    table[leg].legMiles = miles;
    // The running miles are a product instead of a sum: leg 50 of 999 miles holds 49950.
    table[leg].cumulativeMiles = miles * static_cast<float>(leg);
    table[leg].bearing = 90.0F;
  }
  return table;
}

class PlanColumnsTest : public ::testing::Test {
 protected:
  // Returns count + 1 strings, the origin's row first, so index 2 is the row of leg 2. The mark
  // handed over for degrees is '~', which keeps the expected rows plain text.
  std::vector<std::string> lines(const PlanColumns& columns, int count) {
    std::vector<std::string> out;
    for (int leg = 0; leg <= count; ++leg) {
      LineChannel channel;
      columns.writeColumns(channel, leg, '~', ending_);
      out.push_back(channel.text);
    }
    return out;
  }
  // Both results are dereferenced unchecked, so the text must be one that parses and resolves.
  // Without an offset it is taken as New York time: 2027-06-14T12:00 becomes 12:00-04:00.
  Departure departure(const char* text) { return *resolveDeparture(*parseDeparture(text), zone_); }

  // Members are built in the order declared, so the ending has to stand before the arithmetic that
  // is constructed from it.
  ThrowingEnding ending_;
  Arithmetic arithmetic_{ending_};
  testing::TableZone zone_ = newYork2027();
};

// A plan with nothing set gives no width, header or summary, and leaves every row blank even
// though the table has three legs.
TEST_F(PlanColumnsTest, NothingPlannedAddsNothing) {
  const PassagePlan plan;
  EXPECT_TRUE(plan.empty());
  const PlanColumns columns(plan, threeLegs(), 3, arithmetic_, zone_);
  EXPECT_TRUE(columns.empty());
  EXPECT_EQ(columns.width(), 0);
  EXPECT_EQ(columns.header(), "");
  EXPECT_TRUE(columns.summary().empty());
  for (const std::string& line : lines(columns, 3)) EXPECT_EQ(line, "");
}

TEST_F(PlanColumnsTest, MagneticCourseLegTimeAndArrival) {
  PassagePlan plan;
  plan.speed = parseSpeed("6.5");
  plan.departure = departure("2027-06-14T12:00-04:00");
  plan.variation = parseVariation("14.5W");
  const PlanColumns columns(plan, threeLegs(), 3, arithmetic_, zone_);
  EXPECT_EQ(columns.header(), "    Mag  Time   Arrival");
  EXPECT_EQ(lines(columns, 3), (std::vector<std::string>{
                                   "               14 12:00",
                                   "  55.5~  6h07  14 18:07",
                                   " 161.2~  7h18  15 01:25",
                                   " 239.2~  6h34  15 07:59",
                               }));
  // The width counts the blanks that part the columns from each other and from the table to their
  // left.
  EXPECT_EQ(columns.width(), 23);
  EXPECT_EQ(columns.summary(), (std::vector<std::string>{
                                   "Speed     6.5 knots, 19h59 under way",
                                   "Departure 2027-06-14T12:00-04:00",
                                   "Arrival   2027-06-15T07:59-04:00",
                                   "Variation 14.5W",
                               }));
}

// Without a departure there is no clock time to show, so the last column turns from arrivals into
// the running total, which starts at 0h00 on the origin's row.
TEST_F(PlanColumnsTest, SpeedAloneGivesTheRunningTime) {
  PassagePlan plan;
  plan.speed = parseSpeed("6.5");
  const PlanColumns columns(plan, threeLegs(), 3, arithmetic_, zone_);
  EXPECT_EQ(columns.header(), "  Time  Total");
  EXPECT_EQ(lines(columns, 3), (std::vector<std::string>{
                                   "         0h00",
                                   "  6h07   6h07",
                                   "  7h18  13h25",
                                   "  6h34  19h59",
                               }));
  EXPECT_EQ(columns.summary(), (std::vector<std::string>{"Speed     6.5 knots, 19h59 under way"}));
}

// A point's variation applies to the legs that leave it. Set at point 1, it leaves leg 1 blank and
// takes 3 degrees from leg 2 (146.7 to 143.7) and from leg 3 (224.7 to 221.7).
TEST_F(PlanColumnsTest, APointsOwnVariationHoldsFromThere) {
  PassagePlan plan;
  plan.pointVariation[1] = parseMagvar("3");
  EXPECT_FALSE(plan.empty());
  const PlanColumns columns(plan, threeLegs(), 3, arithmetic_, zone_);
  EXPECT_EQ(lines(columns, 3),
            (std::vector<std::string>{"       ", "       ", " 143.7~", " 221.7~"}));
  // The variation of the command line holds until then.
  plan.variation = parseVariation("14.5W");
  // A variation of 0 is a value and not an absence: it ends the 3 degrees carried from point 1, so
  // leg 3 shows its true 224.7 and not 221.7.
  plan.pointVariation[2] = parseMagvar("0");
  const PlanColumns both(plan, threeLegs(), 3, arithmetic_, zone_);
  EXPECT_EQ(lines(both, 3), (std::vector<std::string>{"       ", "  55.5~", " 143.7~", " 224.7~"}));
}

// Arrivals need a speed, so a departure by itself adds no column but still gets its summary line.
// A departure typed without an offset is shown with the zone's abbreviation as well.
TEST_F(PlanColumnsTest, DepartureAloneIsOnlyALine) {
  PassagePlan plan;
  plan.departure = departure("2027-06-14T12:00");
  const PlanColumns columns(plan, threeLegs(), 3, arithmetic_, zone_);
  EXPECT_TRUE(columns.empty());
  EXPECT_EQ(columns.summary(), (std::vector<std::string>{"Departure 2027-06-14T12:00-04:00 EDT"}));
}

TEST_F(PlanColumnsTest, ArrivalsAcrossTheClockChangeAndTheMonthsEnd) {
  PassagePlan plan;
  plan.speed = parseSpeed("6");
  plan.departure = departure("2027-10-31T20:00");  // local: EDT
  // 4 legs of 36 miles, 6 hours each: the clocks go back on the last leg.
  const PlanColumns columns(plan, equalLegs(4, 36.0F), 4, arithmetic_, zone_);
  // The arrival column has the day without the month, so the day after 31 reads 01. These 24 hours
  // end before the clocks change, and each leg moves the clock by a full 6 hours.
  EXPECT_EQ(lines(columns, 4), (std::vector<std::string>{
                                   "        31 20:00",
                                   "  6h00  01 02:00",
                                   "  6h00  01 08:00",
                                   "  6h00  01 14:00",
                                   "  6h00  01 20:00",
                               }));
  plan.departure = departure("2027-11-06T20:00");
  const PlanColumns change(plan, equalLegs(2, 36.0F), 2, arithmetic_, zone_);
  // Twelve hours after 20:00 EDT would be 08:00 by the old clock. The change back to EST falls in
  // between, so the arrival reads 07:00.
  EXPECT_EQ(lines(change, 2)[2], "  6h00  07 07:00");
  EXPECT_EQ(change.summary().at(2), "Arrival   2027-11-07T07:00-05:00 EST");
}

// Times are shown to the minute, half a minute and more rounded up: a
// departure at 06:00:30 shows as 06:01 and so does every arrival after it.
TEST_F(PlanColumnsTest, ADepartureBetweenMinutesRoundsItsArrivalsToTheNearestMinute) {
  struct Case {
    const char* departure;
    std::vector<std::string> lines;
    const char* departureLine;
    const char* arrivalLine;
  };
  // Each leg is 6 miles at 6 knots, exactly one hour, so the seconds of the departure carry
  // unchanged into both arrivals. In the last case 23:59:30 rounds up into the next day, and the
  // day of the month has to move with it, in the rows and in the summary.
  for (const Case& c : {
           Case{"2027-06-01T06:00:30Z",
                {"        01 06:01", "  1h00  01 07:01", "  1h00  01 08:01"},
                "Departure 2027-06-01T06:01Z",
                "Arrival   2027-06-01T08:01Z"},
           Case{"2027-06-01T06:00:29Z",
                {"        01 06:00", "  1h00  01 07:00", "  1h00  01 08:00"},
                "Departure 2027-06-01T06:00Z",
                "Arrival   2027-06-01T08:00Z"},
           Case{"2027-06-01T23:59:30-04:00",
                {"        02 00:00", "  1h00  02 01:00", "  1h00  02 02:00"},
                "Departure 2027-06-02T00:00-04:00",
                "Arrival   2027-06-02T02:00-04:00"},
       }) {
    SCOPED_TRACE(c.departure);
    PassagePlan plan;
    plan.speed = parseSpeed("6");
    plan.departure = departure(c.departure);
    const PlanColumns columns(plan, equalLegs(2, 6.0F), 2, arithmetic_, zone_);
    EXPECT_EQ(lines(columns, 2), c.lines);
    // The size is asserted before indexing, so a short summary stops the test instead of being
    // read past its end.
    ASSERT_EQ(columns.summary().size(), 3u);
    EXPECT_EQ(columns.summary()[1], c.departureLine);
    EXPECT_EQ(columns.summary()[2], c.arrivalLine);
  }
}

// 50 legs of 999 miles at 0.1 knots: 416 days a leg, 20812 days in all,
// every line within the table's 79 characters.
TEST_F(PlanColumnsTest, TheLongestPassagesStillFit) {
  // 999 miles at 0.1 knots take 9990 hours, which is 416 days and 6 hours.
  const LegTable table = equalLegs(50, 999.0F);
  struct Case {
    bool variation;
    bool departure;
    bool legTimes;
  };
  // At this length the leg times give way once a variation column needs the room; a departure
  // alone still leaves space for them. With shorter times, as in the 6.5 knot test, variation, leg
  // times and arrivals all fit together.
  for (const Case& c : {Case{false, false, true}, Case{true, false, false}, Case{false, true, true},
                        Case{true, true, false}}) {
    PassagePlan plan;
    plan.speed = parseSpeed("0.1");
    if (c.variation) plan.variation = parseVariation("3E");
    if (c.departure) plan.departure = departure("2027-06-14T12:00Z");
    const PlanColumns columns(plan, table, 50, arithmetic_, zone_);
    EXPECT_EQ(columns.showsLegTimes(), c.legTimes) << c.variation << c.departure;
    EXPECT_LE(kPlanTableStart + columns.width(), kPlanTableRoom);
    // 49950 miles at 0.1 knots are 499500 hours, times 60 minutes.
    EXPECT_EQ(columns.row(50).runningMinutes, 29'970'000);
    // Header and rows must fill the stated width exactly, the origin's row included, or the
    // columns would not line up.
    EXPECT_EQ(columns.header().size(), static_cast<std::size_t>(columns.width()));
    for (const std::string& line : lines(columns, 50)) {
      EXPECT_EQ(line.size(), static_cast<std::size_t>(columns.width())) << line;
    }
  }
  PassagePlan plan;
  plan.speed = parseSpeed("0.1");
  const PlanColumns columns(plan, table, 50, arithmetic_, zone_);
  EXPECT_EQ(lines(columns, 50).back(), "  416d06h00  20812d12h00");
  plan.departure = departure("2027-06-14T12:00Z");
  // The columns are built anew because the plan now has a departure. 20812 and a half days after
  // noon on 2027-06-14 is midnight at the start of 2084-06-07.
  EXPECT_EQ(PlanColumns(plan, table, 50, arithmetic_, zone_).summary().at(2),
            "Arrival   2084-06-07T00:00Z");
}

TEST_F(PlanColumnsTest, ALegOfNoLengthTakesNoTime) {
  LegTable table = threeLegs();
  table[2].legMiles = 0.0F;
  // The running miles are held at leg 1's figure to match the empty leg, so the total repeats
  // 6h07.
  table[2].cumulativeMiles = table[1].cumulativeMiles;
  PassagePlan plan;
  plan.speed = parseSpeed("6.5");
  const PlanColumns columns(plan, table, 3, arithmetic_, zone_);
  EXPECT_EQ(columns.row(2).legMinutes, 0);
  EXPECT_EQ(lines(columns, 3)[2], "  0h00   6h07");
}

// In the world table the header's words end where their figures end, and
// the lines keep within 79 characters.
TEST_F(PlanColumnsTest, HeaderWordsStandOverTheirColumnsInTheWorldTable) {
  // Unlike LineChannel this one starts a new string at each line end, since the world table writes
  // many lines to one channel.
  class Lines : public OutputChannel {
   public:
    int column() const override { return static_cast<int>(current.size()); }
    int width() const override { return 255; }
    void lineEnd() override {
      lines.push_back(current);
      current.clear();
    }
    void putChar(std::uint8_t byte) override { current.push_back(static_cast<char>(byte)); }
    std::string current;
    std::vector<std::string> lines;
  };
  PassagePlan plan;
  plan.speed = parseSpeed("6.5");
  plan.departure = departure("2027-06-14T12:00-04:00");
  plan.variation = parseVariation("14.5W");
  const LegTable table = threeLegs();
  // The run with a departure has to come first: the other pass resets it in the shared plan. The
  // two passes cover the Arrival and the Total form of the last column.
  for (const bool withDeparture : {true, false}) {
    if (!withDeparture) plan.departure.reset();
    const PlanColumns columns(plan, table, 3, arithmetic_, zone_);
    Lines channel;
    showWorldTripTable(channel, table, 3, ending_, &columns);
    const std::string& header = channel.lines.at(2);
    const std::string& line = channel.lines.at(5);  // leg 1
    // The loop below uses one index for both strings, so their lengths must agree before it
    // starts.
    ASSERT_EQ(header.size(), line.size()) << header << "\n" << line;
    EXPECT_LE(line.size(), static_cast<std::size_t>(kWorldLineRoom));
    // Each word of the header ends where a figure of the line ends.
    for (std::size_t end = kWorldLineWidth; end < header.size(); ++end) {
      // A word ends at a character followed by a blank or by the end of the header. For example,
      // the "g" of "Mag" has to stand over the degree mark of leg 1's magnetic course.
      const bool wordEnds =
          header[end] != ' ' && (end + 1 == header.size() || header[end + 1] == ' ');
      if (!wordEnds) continue;
      EXPECT_NE(line[end], ' ') << end << "\n" << header << "\n" << line;
      if (end + 1 < line.size()) {
        EXPECT_EQ(line[end + 1], ' ') << end << "\n" << line;
      }
    }
    // Without a plan the world table is as it was.
    Lines plain;
    showWorldTripTable(plain, table, 3, ending_);
    EXPECT_EQ(plain.lines.at(2), kWorldColumnHeader);
    EXPECT_EQ(plain.lines.at(5).size(), static_cast<std::size_t>(kWorldLineWidth));
    // The plan may add text to the right only; the world table's own part of the line stays the
    // same, character for character.
    EXPECT_EQ(channel.lines.at(5).substr(0, kWorldLineWidth), plain.lines.at(5));
  }
}

TEST_F(PlanColumnsTest, AZoneThatCannotTellShowsUtc) {
  SilentZone silent;
  PassagePlan plan;
  plan.speed = parseSpeed("6.5");
  // The departure is built by hand as a local one, because the fixture's helper would resolve it
  // against the New York zone. From 16:00 UTC, 19h59 under way ends at 11:59 UTC, shown with Z
  // since this zone supplies no local time.
  plan.departure = Departure{secondsFromCivil({2027, 6, 14, 16, 0, 0}), ZoneKind::local, 0};
  const PlanColumns columns(plan, threeLegs(), 3, arithmetic_, silent);
  EXPECT_EQ(columns.summary().at(2), "Arrival   2027-06-15T11:59Z");
}

}  // namespace
}  // namespace rp
