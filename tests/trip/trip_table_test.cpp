/*
 * Lays out hand-filled leg tables through printTripTable, showTripTable and tripLine and compares
 * the bytes and lines caught by a RecordingChannel with literal text. Nothing here computes a
 * distance or a course: placePosition and placeResults put the figures straight into the slots, so
 * a failure points at the layout alone. Printer channels end lines with CR LF and the console with
 * LF, and the two outputs also differ in title, header and degree mark. The later tests leave the
 * ordinary ranges to see how a line grows when a number outruns its field.
 */
#include "trip/trip_table.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "services/extended.h"
#include "tests/fakes/fakes.h"
#include "tests/fakes/recording_channel.h"

namespace rp {
namespace {

using testing::RecordingChannel;
using testing::ThrowingEnding;

// The six position fields as leg entry stores them from a position line.
void placePosition(LegSlot& slot, int latDegrees, int latField, int lonDegrees, int lonField) {
  // The field counts hundredths of a minute: 41 and 3000 give 41 degrees, 30.00 minutes and a
  // latitude of 41.5. The minutes are rounded to a single first and the sum is built from that
  // rounded value, so the minutes must be stored before the line that reads them back. Dividing
  // the field directly in the sum could change the last bit.
  slot.latDegrees = static_cast<float>(latDegrees);
  slot.latMinutes = (Extended(latField) / 100).toFloat();
  slot.latitude = (Extended(slot.latDegrees) + Extended(slot.latMinutes) / 60).toFloat();
  slot.lonDegrees = static_cast<float>(lonDegrees);
  slot.lonMinutes = (Extended(lonField) / 100).toFloat();
  slot.longitude = (Extended(slot.lonDegrees) + Extended(slot.lonMinutes) / 60).toFloat();
}

// Computed values, given as the nearest singles to their decimals.
void placeResults(LegSlot& slot, const char* miles, const char* total, const char* bearing) {
  // strtof rounds the decimal once, straight to a single. Going through a double would round twice
  // and might land on a neighbouring value.
  slot.legMiles = std::strtof(miles, nullptr);
  slot.cumulativeMiles = std::strtof(total, nullptr);
  slot.bearing = std::strtof(bearing, nullptr);
}

// Legs 0 to 4 of the trip that uses all four course rules.
LegTable fiveLegTrip() {
  // The bearings fall one in each quadrant: 41.0, 146.7, 224.7 and 303.5 degrees. Leg 0 is the
  // starting point and gets no results, so its line shows zeros. Each total is the previous total
  // plus the leg's own miles, as in 39.77 + 47.47 = 87.25 after rounding for print.
  LegTable table;
  placePosition(table[0], 41, 3000, 71, 0);
  placePosition(table[1], 42, 0, 70, 2500);
  placePosition(table[2], 41, 2030, 69, 5015);
  placePosition(table[3], 40, 5000, 70, 3000);
  placePosition(table[4], 41, 1500, 71, 2000);
  placeResults(table[1], "39.772388", "39.772388", "41.036377");
  placeResults(table[2], "47.474190", "87.246582", "146.745667");
  placeResults(table[3], "42.664516", "129.911102", "224.749390");
  placeResults(table[4], "45.245754", "175.156860", "303.541382");
  return table;
}

// Written with the printer's mark; the screen test derives its lines from these through onScreen,
// so both outputs are held to the same columns.
const std::vector<std::string> kFiveLegPrinterLines = {
    " 0:  41~ 30.00'    71~  0.00'      0.00      0.00      0.0~",
    " 1:  42~  0.00'    70~ 25.00'     39.77     39.77     41.0~",
    " 2:  41~ 20.30'    69~ 50.15'     47.47     87.25    146.7~",
    " 3:  40~ 50.00'    70~ 30.00'     42.66    129.91    224.7~",
    " 4:  41~ 15.00'    71~ 20.00'     45.25    175.16    303.5~",
};

// Works on its own copy and swaps one byte for one byte, so the line keeps its length.
std::string onScreen(std::string line) {
  for (char& c : line) {
    if (c == '~') {
      c = static_cast<char>(kScreenDegreeMark);
    }
  }
  return line;
}

// The last line gets its line end too, as the table closes each leg's line.
std::string joined(const std::vector<std::string>& lines, const std::string& lineEnd) {
  std::string result;
  for (const std::string& line : lines) {
    result += line + lineEnd;
  }
  return result;
}

TEST(TripTable, PrintsTheWorkedTripUnderTitleAndHeader) {
  ThrowingEnding ending;
  RecordingChannel printer("\r\n");
  const LegTable table = fiveLegTrip();
  printTripTable(printer, "Block Island run", table, 4, ending);
  const std::string expected =
      "BLOCK ISLAND RUN\r\n\r\n\r\n"
      "Leg   Latitude     Longitude     N Miles   Cum NM    Bearing\r\n\r\n" +
      joined(kFiveLegPrinterLines, "\r\n");
  EXPECT_EQ(printer.bytes, expected);
  ASSERT_EQ(printer.lines.size(), 10U);
  for (std::size_t i = 5; i < 10; ++i) {
    EXPECT_EQ(printer.lines[i].size(), 59U) << printer.lines[i];
  }
}

TEST(TripTable, ShowsTheWorkedTripWithTheScreensDegreeMark) {
  ThrowingEnding ending;
  RecordingChannel console("\n");
  const LegTable table = fiveLegTrip();
  // The screen form carries no title and no header: two empty lines, the legs, one empty line.
  showTripTable(console, table, 4, ending);
  std::vector<std::string> expected = {"", ""};
  for (const std::string& line : kFiveLegPrinterLines) {
    expected.push_back(onScreen(line));
  }
  expected.push_back("");
  EXPECT_EQ(console.lines, expected);
  EXPECT_EQ(console.bytes.find('~'), std::string::npos);
}

TEST(TripTable, NothingEnteredShowsOneLineOfZeros) {
  ThrowingEnding ending;
  // With a last leg of 0 the table still writes leg 0, so an untouched table gives one line and
  // not an empty listing. The empty title on the printer likewise keeps its own line, which is why
  // three line ends come before the header.
  const LegTable table;
  const std::string zeros = " 0:   0~  0.00'     0~  0.00'      0.00      0.00      0.0~";

  RecordingChannel console("\n");
  showTripTable(console, table, 0, ending);
  EXPECT_EQ(console.bytes, "\n\n" + onScreen(zeros) + "\n\n");

  RecordingChannel printer("\r\n");
  printTripTable(printer, "", table, 0, ending);
  EXPECT_EQ(printer.bytes,
            "\r\n\r\n\r\n" + std::string(kColumnHeader) + "\r\n\r\n" + zeros + "\r\n");
}

TEST(TripTable, TitleIsPrintedInCapitalsAndOtherBytesStay) {
  struct TitleCase {
    std::string typed;
    std::string printed;
  };
  // The third case mixes digits, punctuation, a tilde and a byte above 127 with letters; just the
  // letters a to z may change.
  const TitleCase cases[] = {
      {"newport to block island", "NEWPORT TO BLOCK ISLAND"},
      {"", ""},
      {"Leg 3: \x84rger ~ 5'", "LEG 3: \x84RGER ~ 5'"},
  };
  ThrowingEnding ending;
  const LegTable table = fiveLegTrip();
  for (const TitleCase& c : cases) {
    RecordingChannel printer("\r\n");
    printTripTable(printer, c.typed, table, 1, ending);
    ASSERT_GE(printer.lines.size(), 4U);
    EXPECT_EQ(printer.lines[0], c.printed);
    EXPECT_EQ(printer.lines[1], "");
    EXPECT_EQ(printer.lines[2], "");
    EXPECT_EQ(printer.lines[3], kColumnHeader) << "the header is the fourth line";
  }
}

// Fields too narrow for their numbers push the rest of the line right.
TEST(TripTable, OverflowingFieldsLengthenTheLine) {
  // The miles fields hold six characters, so 994.39 fits while 1164.97 needs seven and gains a
  // leading percent sign, two more than the field. One such field turns the usual 59 characters
  // into 61, and two make 63.
  ThrowingEnding ending;
  LegTable table;
  placePosition(table[0], 41, 3000, 71, 0);
  placePosition(table[1], 24, 0, 81, 0);
  placePosition(table[2], 32, 2000, 64, 4500);
  placePosition(table[3], 41, 3000, 71, 0);
  placeResults(table[1], "1164.97", "1164.97", "205.7");
  placeResults(table[2], "994.39", "2159.35", "59.8");
  placeResults(table[3], "626.41", "2785.76", "331.4");
  struct LineCase {
    int leg;
    std::string printed;
  };
  const LineCase cases[] = {
      {1, " 1:  24~  0.00'    81~  0.00'    %1164.97    %1164.97    205.7~"},
      {2, " 2:  32~ 20.00'    64~ 45.00'    994.39    %2159.35     59.8~"},
      {3, " 3:  41~ 30.00'    71~  0.00'    626.41    %2785.76    331.4~"},
  };
  for (const LineCase& c : cases) {
    RecordingChannel printer("\r\n");
    tripLine(printer, table, c.leg, kPrinterDegreeMark, ending);
    EXPECT_EQ(printer.bytes, c.printed + "\r\n");
  }
  EXPECT_EQ(std::string(cases[0].printed).size(), 63U);
  EXPECT_EQ(std::string(cases[1].printed).size(), 61U);
}

TEST(TripTable, LegNumbersKeepTheColonInColumnThree) {
  ThrowingEnding ending;
  const LegTable table;
  // Runs through the whole table up to kLastLeg, so one-digit and two-digit numbers are both held
  // to a two-character field before the colon.
  for (int leg = 0; leg <= kLastLeg; ++leg) {
    RecordingChannel printer("\r\n");
    tripLine(printer, table, leg, kPrinterDegreeMark, ending);
    const std::string number = (leg < 10 ? " " : "") + std::to_string(leg) + ":";
    EXPECT_EQ(printer.bytes.substr(0, 3), number);
    EXPECT_EQ(printer.lines.at(0).size(), 59U);
  }
}

// A single's whole range in every field: laid out, one line end, no fault.
// The line is as long as its numbers need; breaking it is the channel's job.
TEST(TripTable, AnyStoredValueLaysOutOnOneLine) {
  // Signed zero, the smallest denormals, both infinities and NaN stand beside ordinary values;
  // 359.95 sits at a rounding edge of the one-decimal bearing.
  const float values[] = {-0.0F,
                          std::numeric_limits<float>::denorm_min(),
                          -std::numeric_limits<float>::denorm_min(),
                          FLT_MIN,
                          359.95F,
                          -1.23F,
                          1e4F,
                          3.4e38F,
                          -FLT_MAX,
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN()};
  ThrowingEnding ending;
  for (const float value : values) {
    LegTable table;
    LegSlot& slot = table[7];
    slot.latDegrees = slot.latMinutes = slot.lonDegrees = slot.lonMinutes = value;
    slot.legMiles = slot.cumulativeMiles = slot.bearing = value;
    RecordingChannel printer("\r\n");
    tripLine(printer, table, 7, kPrinterDegreeMark, ending);
    ASSERT_EQ(printer.lines.size(), 1U) << value;
    const std::string& line = printer.lines[0];
    EXPECT_EQ(line.substr(0, 3), " 7:") << value;
    EXPECT_EQ(line.back(), '~') << value;
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << value;
    // Overflow may lengthen a line but nothing may shorten it below the regular 59 characters.
    EXPECT_GE(line.size(), 59U) << value;
  }
}

TEST(TripTable, LineLongerThanEightyIsNotBrokenByTheTable) {
  ThrowingEnding ending;
  LegTable table;
  LegSlot& slot = table[0];
  // Every field overflows here and switches to exponent form, which brings the line to 94
  // characters. Comparing the complete bytes shows that the single line end comes after the last
  // of them.
  slot.latDegrees = slot.lonDegrees = 1e6F;
  slot.latMinutes = slot.lonMinutes = 1e6F;
  slot.legMiles = slot.cumulativeMiles = slot.bearing = 3e38F;
  RecordingChannel printer("\r\n");
  tripLine(printer, table, 0, kPrinterDegreeMark, ending);
  const std::string line =
      " 0:  % 1E+06~ % 1.00E+06'    % 1E+06~ % 1.00E+06'    % 30.00E+37    % 30.00E+37    "
      "% 30.0E+37~";
  EXPECT_EQ(printer.bytes, line + "\r\n");
  EXPECT_GT(line.size(), 80U);
}

}  // namespace
}  // namespace rp
