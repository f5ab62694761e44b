/*
 * Checks the text of the world trip table by printing it to recording channels and comparing the
 * captured lines and bytes. The fixture parses a position, stores it in a leg's slot and then
 * writes the miles, total and bearing straight into that slot. No test runs the leg computation,
 * so the figures are free to be extreme or inconsistent and a failure points to parsing, storing
 * or layout.
 */
#include "trip/world_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fakes/fakes.h"
#include "tests/fakes/recording_channel.h"
#include "trip/world_position.h"

namespace rp {
namespace {

using testing::RecordingChannel;
using testing::ThrowingEnding;

class WorldTable : public ::testing::Test {
 protected:
  // ASSERT_TRUE returns only from this helper, so after a line that does not parse the test runs
  // on with that slot unfilled. The defaults suit leg 0, the start, which has no miles or bearing.
  void place(int leg, const char* line, float miles = 0, float total = 0, float bearing = 0) {
    const auto position = parseWorldPosition(line);
    ASSERT_TRUE(position) << line;
    storeWorldPosition(*position, table[leg], arithmetic);
    table[leg].legMiles = miles;
    table[leg].cumulativeMiles = total;
    table[leg].bearing = bearing;
  }

  // Must stay above arithmetic: members are initialised in declaration order, and Arithmetic keeps
  // a reference to the ending.
  ThrowingEnding ending;
  Arithmetic arithmetic{ending};
  LegTable table;
};

TEST_F(WorldTable, LinesShowEachHemisphereInTheEchosForm) {
  place(0, "49 29.00N 0 06.00E");
  place(1, "49 17.00N 0 15.00W", 18.19F, 18.19F, 228.7F);
  place(2, "33 51.50S 151 12.70E", 9406.84F, 9425.03F, 241.3F);
  // Pads the degrees (0 to 00, 78 to 078) and rounds the bearing without wrapping: 359.96 to one
  // decimal prints as 360.0, not 0.0.
  place(3, "0 13.00S 78 30.00W", 15000.0F, 99999.99F, 359.96F);
  RecordingChannel printer("\r\n");
  printWorldTripTable(printer, "Le Havre", table, 3, ending);
  const std::vector<std::string> expected = {
      "LE HAVRE",
      "",
      "",
      "Leg Latitude    Longitude     N Miles    Cum NM Bearing",
      "",
      " 0: 49~29.00'N  000~06.00'E      0.00      0.00    0.0~",
      " 1: 49~17.00'N  000~15.00'W     18.19     18.19  228.7~",
      " 2: 33~51.50'S  151~12.70'E   9406.84   9425.03  241.3~",
      " 3: 00~13.00'S  078~30.00'W  15000.00  99999.99  360.0~",
  };
  EXPECT_EQ(printer.lines, expected);
  // The first line feed must directly follow a carriage return. If the bytes held no line end,
  // npos would be compared with npos + 1, which is 0, and the check would fail.
  EXPECT_EQ(printer.bytes.find('\n'), printer.bytes.find("\r\n") + 1);
}

TEST_F(WorldTable, HeaderWordsStandOverTheirColumns) {
  place(0, "41 30.00N 71 00.00W", 0, 0, 0);
  RecordingChannel console("\n");
  worldTripLine(console, table, 0, '~', ending);
  const std::string line = console.lines.at(0);
  const std::string header(kWorldColumnHeader);
  ASSERT_EQ(line.size(), header.size());
  ASSERT_EQ(line.size(), static_cast<std::size_t>(kWorldLineWidth));
  // Each word ends where its column ends, the positions' words start with
  // them; columns from 1.
  const auto column = [&](const std::string& word) { return header.find(word) + 1; };
  // A word missing from the header cannot pass: find gives npos, and adding 1 wraps it to 0, which
  // is no column.
  EXPECT_EQ(column("Leg"), 1U);
  EXPECT_EQ(column("Latitude"), 5U);
  EXPECT_EQ(line.substr(4, 10), "41~30.00'N");
  EXPECT_EQ(column("Longitude"), 17U);
  EXPECT_EQ(line.substr(16, 11), "071~00.00'W");
  // The word has 7 letters, so its last one is 6 past its start: 31 + 6 = 37. The substring from
  // index 33 covers columns 34 to 37, so both end together.
  EXPECT_EQ(column("N Miles") + 6, 37U);
  EXPECT_EQ(line.substr(33, 4), "0.00");
  EXPECT_EQ(column("Cum NM") + 5, 47U);
  EXPECT_EQ(line.substr(43, 4), "0.00");
  EXPECT_EQ(column("Bearing") + 6, 55U);
  EXPECT_EQ(line.substr(51, 4), "0.0~");
}

TEST_F(WorldTable, TheLongestFiguresFitTheirFields) {
  // The longest leg (half the globe in both directions), fifty times.
  place(0, "90 00.00S 0W", 15274.0F, 763675.0F, 359.99F);
  // Legs 1 and 2 straddle the step from five to six whole digits in the total; the extra digit
  // must take up padding, not widen the line.
  place(1, "90 00.00N 180E", 15274.0F, 99999.99F, 0.0F);
  place(2, "90 00.00N 180E", 15274.0F, 100000.0F, 0.0F);
  RecordingChannel printer("\r\n");
  for (int leg = 0; leg <= 2; ++leg) {
    worldTripLine(printer, table, leg, '~', ending);
  }
  EXPECT_EQ(printer.lines,
            (std::vector<std::string>{" 0: 90~00.00'S  000~00.00'W  15274.00 763675.00  360.0~",
                                      " 1: 90~00.00'N  180~00.00'E  15274.00  99999.99    0.0~",
                                      " 2: 90~00.00'N  180~00.00'E  15274.00 100000.00    0.0~"}));
  for (const std::string& line : printer.lines) {
    EXPECT_EQ(line.size(), static_cast<std::size_t>(kWorldLineWidth));
  }
  // The columns to come end before the printer's break after the 80th.
  EXPECT_LT(kWorldLineRoom, 80);
}

TEST_F(WorldTable, ScreenAndPrinterDifferOnlyInTheDegreeMark) {
  place(0, "21 18.50N 157 52.00W");
  place(1, "37 48.50N 122 25.00W", 2076.4F, 2076.4F, 54.1F);
  RecordingChannel console("\n");
  RecordingChannel printer("\r\n");
  showWorldTripTable(console, table, 1, ending);
  printWorldTripTable(printer, "", table, 1, ending);
  // Two empty lines, the header and an empty line, the legs, an empty line.
  ASSERT_EQ(console.lines.size(), 7U);
  EXPECT_EQ(console.lines[2], std::string(kWorldColumnHeader));
  EXPECT_EQ(console.lines[6], "");
  for (int leg = 0; leg <= 1; ++leg) {
    // The printed table opens with a title line even when the title is empty, so its legs start at
    // index 5 and the screen's at 4.
    std::string screenLine = console.lines[4 + leg];
    for (char& c : screenLine) {
      if (c == '\xF8') {
        c = '~';
      }
    }
    EXPECT_EQ(screenLine, printer.lines[5 + leg]);
  }
  EXPECT_EQ(printer.lines[5], " 0: 21~18.50'N  157~52.00'W      0.00      0.00    0.0~");
}

}  // namespace
}  // namespace rp

namespace rp {
namespace {

TEST_F(WorldTable, NamesStandOnALineOfTheirOwnUnderTheirLegs) {
  place(0, "41 29.00N 71 19.50W");
  place(1, "41 27.00N 71 25.00W", 5.0F, 5.0F, 245.0F);
  place(2, "41 22.00N 71 29.00W", 6.0F, 11.0F, 210.0F);
  PointTags names{};
  names.at(0).name = "Castle Hill";
  // Cut to 75 characters, 73 of the name and two dots; with the indent of 4 the line is 79 long.
  names.at(2).name = std::string(90, 'x');
  // An empty name prints no line, so leg 2 follows leg 1 directly.
  names.at(1).name = "";
  // Whatever reaches the printer has no control byte.
  names.at(2).name[0] = '\x1b';
  RecordingChannel printer("\r\n");
  printWorldTripTable(printer, "Newport", table, 2, ending, nullptr, &names);
  const std::vector<std::string> expected = {
      "NEWPORT",
      "",
      "",
      "Leg Latitude    Longitude     N Miles    Cum NM Bearing",
      "    Name",
      "",
      " 0: 41~29.00'N  071~19.50'W      0.00      0.00    0.0~",
      "    Castle Hill",
      " 1: 41~27.00'N  071~25.00'W      5.00      5.00  245.0~",
      " 2: 41~22.00'N  071~29.00'W      6.00     11.00  210.0~",
      "    ?" + std::string(72, 'x') + "..",
  };
  EXPECT_EQ(printer.lines, expected);
  for (const std::string& line : printer.lines) EXPECT_LE(line.size(), 79U);

  // No names, no name line in the header.
  RecordingChannel plain("\r\n");
  // The pointer passed is not null, so the header must depend on whether a name is set, not on
  // whether tags are given.
  const PointTags none{};
  showWorldTripTable(plain, table, 2, ending, nullptr, &none);
  EXPECT_EQ(plain.lines.at(2), "Leg Latitude    Longitude     N Miles    Cum NM Bearing");
  EXPECT_EQ(plain.lines.at(3), "");
}

}  // namespace
}  // namespace rp
