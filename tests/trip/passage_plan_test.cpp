/*
 * Checks the values a passage plan is built from: speed, magnetic variation, departure, time under
 * way and arrival. Text is parsed into whole numbers (millionths, minutes, seconds), the
 * calculations work on those, and the results are written out again, so many tests send a value
 * through its written form and back. Magnetic courses are also compared with a separate
 * calculation in decimal integers, over hand-picked and random inputs. Local times are resolved
 * through a fake zone table, or through a zone that gives no answer, so the results do not depend
 * on the machine's own zone.
 */
#include "trip/passage_plan.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/fakes/fake_time_zone.h"
#include "tests/fakes/fakes.h"

namespace rp {
namespace {

using ::rp::testing::newYork2027;
using ::rp::testing::SilentZone;
using ::rp::testing::TableZone;
using ::rp::testing::ThrowingEnding;
using namespace std::string_literals;
using namespace std::string_view_literals;

// --- Speed ---------------------------------------------------------------

TEST(SpeedTest, TakesPlainDecimalsInRange) {
  // Speeds are held in millionths, so 6.5 becomes 6,500,000. Both limits, 0.1 and 1000, are
  // themselves accepted. Decimals past the sixth are allowed only when they are zeros:
  // "6.00000000" passes here, while "6.1234567" is refused in the next test.
  const std::map<std::string_view, std::int64_t> accepted{
      {"6.5", 6'500'000},          {"6", 6'000'000},          {".5", 500'000},
      {"5.", 5'000'000},           {"0.1", 100'000},          {"1000", 1'000'000'000},
      {"1000.000", 1'000'000'000}, {"6.00000000", 6'000'000}, {"0006.50", 6'500'000},
      {"6.123456", 6'123'456},
  };
  for (const auto& [text, millionths] : accepted) {
    const std::optional<Speed> speed = parseSpeed(text);
    ASSERT_TRUE(speed.has_value()) << text;
    EXPECT_EQ(speed->millionths, millionths) << text;
  }
}

TEST(SpeedTest, RefusesAnythingElse) {
  // The sv suffix keeps the full length, so "6\0" reaches the parser as two bytes; as a plain C
  // string it would end at the zero byte and be the valid "6". "0.099999" and "1000.000001" miss
  // the limits by a single millionth.
  for (const std::string_view text : {"0"sv,
                                      "-3"sv,
                                      "abc"sv,
                                      "1e400"sv,
                                      ""sv,
                                      "."sv,
                                      "6.5."sv,
                                      "0.09"sv,
                                      "0.099999"sv,
                                      "1000.000001"sv,
                                      "1001"sv,
                                      "6.1234567"sv,
                                      " 6.5"sv,
                                      "6.5 "sv,
                                      "+6.5"sv,
                                      "6,5"sv,
                                      "inf"sv,
                                      "nan"sv,
                                      "0x10"sv,
                                      "1e2"sv,
                                      "6\0"sv,
                                      "\xff"sv,
                                      "99999999999999999999999"sv,
                                      "6.5kn"sv,
                                      "--speed"sv}) {
    EXPECT_FALSE(parseSpeed(text).has_value()) << shownValue(text);
  }
}

TEST(SpeedTest, WrittenForSailorsAndForRouteFiles) {
  struct Case {
    const char* typed;
    const char* shown;
    const char* planned;
  };
  // The shown form drops trailing zeros, while the planned form keeps at least two decimals: 6
  // becomes "6.00", but 0.125 keeps all three because cutting it would change the value.
  for (const Case& c : {Case{"6.5", "6.5", "6.50"}, Case{"6", "6", "6.00"},
                        Case{"0.125", "0.125", "0.125"}, Case{"6.00000000", "6", "6.00"},
                        Case{"1000", "1000", "1000.00"}, Case{"0.1", "0.1", "0.10"}}) {
    const Speed speed = *parseSpeed(c.typed);
    EXPECT_EQ(speedText(speed), c.shown) << c.typed;
    EXPECT_EQ(plannedSpeedText(speed), c.planned) << c.typed;
    // Padding must not alter the speed, so the planned text has to parse back to the same
    // millionths.
    EXPECT_EQ(parseSpeed(plannedSpeedText(speed)), speed) << c.typed;
  }
}

// --- Variation -------------------------------------------------------------

TEST(VariationTest, NavigatorsForms) {
  // East is positive and west negative. The letter may stand on either side, in either case, with
  // at most one blank between. The two ends of the range stay distinct: 180W is -180,000,000 and
  // 180E is +180,000,000.
  const std::map<std::string_view, std::int64_t> accepted{
      {"14.5W", -14'500'000},
      {"3E", 3'000'000},
      {"0", 0},
      {"0E", 0},
      {"14.5 w", -14'500'000},
      {"W14.5", -14'500'000},
      {"e 3.25", 3'250'000},
      {"180W", -180'000'000},
      {"180E", 180'000'000},
      {"0.000001E", 1},
      {"14.50W", -14'500'000},
  };
  for (const auto& [text, east] : accepted) {
    const std::optional<Variation> variation = parseVariation(text);
    ASSERT_TRUE(variation.has_value()) << text;
    EXPECT_EQ(variation->millionthsEast, east) << text;
  }
  // Only zero may go without a letter, so a bare "14.5" is refused rather than taken as east or
  // west. A seventh decimal is refused here, whereas parseMagvar rounds it.
  for (const std::string_view text :
       {"200W"sv, "14.5X"sv, "14.5"sv, "-14.5"sv, "W"sv, ""sv, "14.5WW"sv, "W14.5E"sv, "180.1E"sv,
        "14.5  W"sv, "14,5W"sv, "1e1W"sv, "14.5W\n"sv, "\0"sv, "14.5\xf8W"sv, "14.1234567W"sv}) {
    EXPECT_FALSE(parseVariation(text).has_value()) << shownValue(text);
  }
}

TEST(VariationTest, GpxMagvarIsEastPositiveFromZeroTo360) {
  // Values above 180 have 360 taken off: 345.5 becomes -14.5, which is 14.5 west. Rounding to
  // millionths, halves up, comes before that: 359.9999996 rounds to 360 and becomes 0, while
  // 359.9999994 rounds to 359.999999 and becomes -1.
  const std::map<std::string_view, std::int64_t> accepted{
      {"345.5", -14'500'000},
      {"3", 3'000'000},
      {"0", 0},
      {" 180 ", 180'000'000},
      {"180.000001", -179'999'999},
      {"+10", 10'000'000},
      {"359.9999996", 0},
      {"359.9999994", -1},
      {"10.12345649", 10'123'456},
      {"10.1234565", 10'123'457},
  };
  for (const auto& [text, east] : accepted) {
    const std::optional<Variation> variation = parseMagvar(text);
    ASSERT_TRUE(variation.has_value()) << text;
    EXPECT_EQ(variation->millionthsEast, east) << text;
  }
  // The limit applies to the value as written, not as rounded: "360" is refused although
  // 359.9999996, which rounds to 360, is accepted.
  for (const std::string_view text :
       {"360"sv, "0360"sv, "360.0000001"sv, "-1"sv, "abc"sv, ""sv, "  "sv, "14.5W"sv, "1e2"sv}) {
    EXPECT_FALSE(parseMagvar(text).has_value()) << shownValue(text);
  }
}

TEST(VariationTest, Written) {
  EXPECT_EQ(variationText(*parseVariation("14.5W")), "14.5W");
  EXPECT_EQ(variationText(*parseVariation("3e")), "3E");
  EXPECT_EQ(variationText(*parseVariation("0")), "0");
  // Both parsers yield the same kind of value, so a variation read from a GPX file is written in
  // the navigator's form.
  EXPECT_EQ(variationText(*parseMagvar("345.5")), "14.5W");
}

TEST(MagneticCourseTest, WestAddsEastSubtractsWithinTheCircle) {
  ThrowingEnding ending;
  Arithmetic arithmetic(ending);
  struct Case {
    float trueCourse;
    const char* variation;
    float magnetic;
  };
  // The variation east is subtracted and the result brought back into the circle: 350 + 14.5 =
  // 364.5 gives 4.5, and 5 - 14.5 = -9.5 gives 350.5. The single nearest 359.95 lies slightly
  // above it, so that course rounds up to 360.0 and comes out as 0.0.
  for (const Case& c : {
           Case{41.036377F, "14.5W", 55.5F},
           Case{350.0F, "14.5W", 4.5F},
           Case{5.0F, "14.5E", 350.5F},
           Case{0.0F, "0", 0.0F},
           Case{90.0F, "3.1E", 86.9F},
           // North by the compass is 0.0 whichever way it is reached.
           Case{360.0F, "0", 0.0F},
           Case{180.0F, "180E", 0.0F},
           Case{180.0F, "180W", 0.0F},
           Case{345.5F, "14.5W", 0.0F},
           Case{270.0F, "90W", 0.0F},
           Case{90.0F, "90E", 0.0F},
           Case{359.95F, "0", 0.0F},
       }) {
    // Exact equality is right here because the result should be the very single nearest to the
    // tenth, such as 86.9F.
    EXPECT_EQ(magneticCourse(arithmetic, c.trueCourse, *parseVariation(c.variation)), c.magnetic)
        << c.trueCourse << " " << c.variation;
  }
}

// The course to steer worked out apart from the program, in decimal: the
// stored true course written out in full (every single is a finite
// decimal, and 150 places hold all of it), cut at the ten-millionth, the
// variation taken off and the result rounded to the tenth, halves up.
std::string exactMagnetic(float trueCourse, std::int64_t millionthsEast) {
  char digits[256];
  // Widening a single to double loses nothing. The smallest single above zero, 2^-149, ends at its
  // 149th decimal place, so "%.150f" cuts nothing off.
  std::snprintf(digits, sizeof digits, "%.150f", static_cast<double>(trueCourse));
  const std::string text = digits;
  const std::size_t point = text.find('.');
  // Degrees become whole ten-millionths: 186.25 turns into 1,862,500,000. From here on the sum is
  // done in integers, with no binary rounding.
  const std::int64_t tenMillionths =
      std::stoll(text.substr(0, point)) * 10'000'000 + std::stoll(text.substr(point + 1, 7));
  // Position point + 8 is the first digit after the seven that were kept. A nonzero digit from
  // there on means the course is slightly larger than the integer says.
  const bool beyond = text.find_first_not_of('0', point + 8) != std::string::npos;
  constexpr std::int64_t kCircle = 3'600'000'000;
  // The variation is in millionths, hence the factor of 10. With 0.1 east, 1,862,500,000 -
  // 1,000,000 leaves 1,861,500,000, which is 186.15 degrees.
  std::int64_t magnetic = tenMillionths - millionthsEast * 10;
  if (magnetic < 0) {
    magnetic += kCircle;
  } else if (magnetic > kCircle || (magnetic == kCircle && beyond)) {
    magnetic -= kCircle;
  }
  // What lies below the ten-millionth cannot reach the next half tenth.
  const std::int64_t tenths = (magnetic + 500'000) / 1'000'000 % 3600;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

// The tenth a stored course shows.
std::string shownTenth(float value) {
  char text[32];
  // The single for a tenth is seldom exactly that tenth, but it lies so close that one printed
  // decimal recovers it.
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(value));
  return text;
}

// The program's course to steer against the decimal one.
::testing::AssertionResult agreesWithDecimal(Arithmetic& arithmetic, float trueCourse,
                                             std::int64_t east) {
  // Both sides are compared as text with one decimal, so no tolerance is involved and a difference
  // of one tenth fails.
  const std::string shown = shownTenth(magneticCourse(arithmetic, trueCourse, Variation{east}));
  const std::string decimal = exactMagnetic(trueCourse, east);
  if (shown == decimal) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << trueCourse << " with " << east << " millionths east: " << shown << ", in decimal "
         << decimal;
}

TEST(MagneticCourseTest, RoundedOnceFromTheExactStoredCourseAndVariation) {
  ThrowingEnding ending;
  Arithmetic arithmetic(ending);
  struct Case {
    float trueCourse;
    const char* variation;
    const char* magnetic;
  };
  // Each case falls exactly on half a tenth. Subtracting in singles could land just below the half
  // and round down, as 186.15 would to 186.1, so the result has to come from the exact difference.
  for (const Case& c : {
           Case{186.25F, "0.1E", "186.2"},  // 186.15 exactly; its single is below
           Case{90.0F, "0.35W", "90.4"},    // 90.35, and the reverse leg
           Case{270.0F, "0.35W", "270.4"},  // 270.35
           Case{0.0F, "0.05W", "0.1"}, Case{359.5F, "0.45W", "0.0"},  // 359.95, north
           Case{5.0F, "14.55E", "350.5"},                             // 350.45 through the circle
           Case{180.0F, "179.95W", "0.0"},                            // 359.95 again
           Case{0.0F, "179.95E", "180.1"},                            // 180.05
       }) {
    const Variation variation = *parseVariation(c.variation);
    // The decimal calculation is held to the handwritten answer first, because the random tests
    // below rely on it as their reference.
    EXPECT_EQ(exactMagnetic(c.trueCourse, variation.millionthsEast), c.magnetic);
    EXPECT_EQ(shownTenth(magneticCourse(arithmetic, c.trueCourse, variation)), c.magnetic)
        << c.trueCourse << " " << c.variation;
  }
}

TEST(MagneticCourseTest, RandomTiesAndTheCoursesBesideThemAgreeWithDecimalArithmetic) {
  ThrowingEnding ending;
  Arithmetic arithmetic(ending);
  // The seed is fixed, so a failure comes back on the next run with the same standard library. The
  // distributions may give other numbers under a different library, since the standard does not
  // fix their algorithm.
  std::mt19937 random(30);
  std::uniform_int_distribution<int> sixtyFourths(0, 360 * 64);
  std::uniform_int_distribution<int> halves(0, 3599);
  int ties = 0;
  while (ties < 5000) {
    // A course of six binary places has six decimals, so a variation of
    // whole millionths puts the magnetic course on the half after a tenth.
    const int course = sixtyFourths(random);
    const float trueCourse = static_cast<float>(course) / 64.0F;
    const int tenth = halves(random);
    // Works backward from the wanted result: 1/64 degree is 15,625 millionths, and the target is
    // the chosen tenth plus 50,000 millionths. For course 64 (1 degree) and tenth 5 the target is
    // 0.55, so the variation is 1,000,000 - 550,000 = 450,000 east, and the course must round to
    // 0.6.
    std::int64_t east = std::int64_t{course} * 15'625 - (std::int64_t{tenth} * 100'000 + 50'000);
    // A difference beyond half a circle is the same variation measured the other way round, so one
    // full circle brings it within 180 degrees.
    if (east > 180'000'000) east -= 360'000'000;
    if (east < -180'000'000) east += 360'000'000;
    if (east > 180'000'000 || east < -180'000'000) continue;
    ++ties;
    // Tenth 3599 is a tie at 359.95, which rounds up to north and must be written as 0.0, not
    // 360.0.
    const int up = (tenth + 1) % 3600;
    const std::string rounded = std::to_string(up / 10) + "." + std::to_string(up % 10);
    ASSERT_EQ(exactMagnetic(trueCourse, east), rounded) << trueCourse << " " << east;
    ASSERT_EQ(shownTenth(magneticCourse(arithmetic, trueCourse, Variation{east})), rounded)
        << trueCourse << " " << east;
    // The singles either side of the course fall either side of the half.
    for (const float beside :
         {std::nextafter(trueCourse, 0.0F), std::nextafter(trueCourse, 400.0F)}) {
      // When the course is 360 itself, the next single up lies outside the range of courses and is
      // left out.
      if (beside <= 360.0F) {
        ASSERT_TRUE(agreesWithDecimal(arithmetic, beside, east));
      }
    }
  }
}

TEST(MagneticCourseTest, RandomCoursesAgreeWithDecimalArithmetic) {
  ThrowingEnding ending;
  Arithmetic arithmetic(ending);
  std::mt19937 random(3030);
  // Courses of 15 binary places all round the circle, and every single
  // from 0 to 360 alike, which are mostly the tiny ones near north.
  std::uniform_int_distribution<std::int32_t> fine(0, 360 << 15);
  // The bit patterns of nonnegative singles sort in the same order as their values, so drawing
  // integers from 0 to the pattern of 360 can reach each single in that range.
  std::uniform_int_distribution<std::uint32_t> bits(0, std::bit_cast<std::uint32_t>(360.0F));
  std::uniform_int_distribution<std::int64_t> east(-180'000'000, 180'000'000);
  for (int i = 0; i < 40000; ++i) {
    // Even rounds take an evenly spread course, odd rounds a raw bit pattern.
    const float trueCourse = i % 2 == 0 ? static_cast<float>(fine(random)) / 32768.0F
                                        : std::bit_cast<float>(bits(random));
    ASSERT_TRUE(agreesWithDecimal(arithmetic, trueCourse, east(random)));
  }
}

// --- Time under way --------------------------------------------------------

TEST(TimeUnderWayTest, MinutesRoundedOnceHalvesUp) {
  ThrowingEnding ending;
  Arithmetic arithmetic(ending);
  struct Case {
    float miles;
    const char* speed;
    std::int64_t minutes;
  };
  // Minutes are miles * 60 / speed, rounded to the nearest: 635 miles at 6.5 is 5861.54, so 5862.
  // A quarter mile at 1.2 is exactly 12.5 and must give 13, which an inexact 1.2 could spoil. At
  // the extremes, 1e-30 miles rounds to 0 and 3e38 miles is held at kLongestMinutes.
  for (const Case& c : {
           Case{635.0F, "6.5", 5862},     // 5861.54
           Case{0.0F, "6.5", 0},          // a leg of no length takes no time
           Case{1.0F, "8", 8},            // 7.5 exactly
           Case{0.25F, "1.2", 13},        // 12.5 exactly, though 1.2 is no binary fraction
           Case{0.2F, "1.2", 10},         // the single 0.2 is a little above 0.2: 10.0000001
           Case{999.0F, "0.1", 599'400},  // 9990 hours
           Case{49'950.0F, "0.1", 29'970'000}, Case{1e-30F, "0.1", 0},
           Case{3e38F, "0.1", kLongestMinutes}, Case{39.772388F, "6.5", 367},  // 367.13
       }) {
    EXPECT_EQ(minutesUnderWay(arithmetic, c.miles, *parseSpeed(c.speed)), c.minutes)
        << c.miles << " at " << c.speed;
  }
}

TEST(TimeUnderWayTest, HoursThenDaysPast99Hours) {
  // 5999 minutes is 99h59, the last time written in hours; one minute more changes the form to
  // days.
  EXPECT_EQ(durationFormFor(99 * 60 + 59), DurationForm::hours);
  EXPECT_EQ(durationFormFor(100 * 60), DurationForm::days);
  struct Case {
    std::int64_t minutes;
    DurationForm form;
    const char* text;
  };
  // durationText uses the form it is given and does not choose one: 425 minutes is "7h05" or
  // "0d07h05". In days, 3340 is 2 * 1440 + 460, hence "2d07h40". The longest time, 3,660,000 days,
  // is over five billion minutes and would not fit in 32 bits.
  for (const Case& c : {
           Case{425, DurationForm::hours, "7h05"},
           Case{1900, DurationForm::hours, "31h40"},
           Case{0, DurationForm::hours, "0h00"},
           Case{5999, DurationForm::hours, "99h59"},
           Case{3340, DurationForm::days, "2d07h40"},
           Case{425, DurationForm::days, "0d07h05"},
           Case{29'970'000, DurationForm::days, "20812d12h00"},
           Case{kLongestMinutes, DurationForm::days, "3660000d00h00"},
       }) {
    EXPECT_EQ(durationText(c.minutes, c.form), c.text) << c.minutes;
  }
}

// --- Calendar --------------------------------------------------------------

TEST(CalendarTest, DaysCountedDayByDay) {
  // Walk the days from 1600 to 2500 one by one: every date follows the one
  // before, through every month's end and every leap rule.
  std::int64_t days = daysFromCivil(1600, 1, 1);
  for (int year = 1600; year < 2500; ++year) {
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= daysInMonth(year, month); ++day) {
        ASSERT_EQ(daysFromCivil(year, month, day), days) << year << "-" << month << "-" << day;
        // 3723 seconds is 1 hour, 2 minutes and 3 seconds, which checks that the time of day is
        // split off correctly, also for the days before 1970, whose numbers are negative.
        const CivilTime back = civilFromSeconds(days * 86400 + 3723);
        ASSERT_EQ(back, (CivilTime{year, month, day, 1, 2, 3}));
        ++days;
      }
    }
  }
  // The walk proves only that dates follow one another. This line fixes where day 0 lies.
  EXPECT_EQ(daysFromCivil(1970, 1, 1), 0);
  EXPECT_EQ(daysInMonth(2000, 2), 29);
  EXPECT_EQ(daysInMonth(1900, 2), 28);
  EXPECT_EQ(daysInMonth(2028, 2), 29);
  // Seconds before 1970 must round down to the earlier day; plain integer division would round
  // toward zero and give 1 January.
  EXPECT_EQ(civilFromSeconds(-1), (CivilTime{1969, 12, 31, 23, 59, 59}));
}

// --- Departure -------------------------------------------------------------

TEST(DepartureTest, Iso8601Forms) {
  struct Case {
    const char* text;
    DepartureText departure;
  };
  // The last field is the offset east of UTC in seconds: -04:00 is -14400 and +0530 is 19800. It
  // stays 0 for UTC and for local times, whose offset is not known until a zone resolves them.
  // Fractions of a second are cut, not rounded, so 59.750 stays 59 and cannot spill into the next
  // minute.
  for (const Case& c : {
           Case{"2027-06-01T06:00Z", {{2027, 6, 1, 6, 0, 0}, ZoneKind::utc, 0}},
           Case{"2027-06-01t06:00z", {{2027, 6, 1, 6, 0, 0}, ZoneKind::utc, 0}},
           Case{"2027-06-14T12:00-04:00", {{2027, 6, 14, 12, 0, 0}, ZoneKind::fixedOffset, -14400}},
           Case{"2027-06-14T12:00+0530", {{2027, 6, 14, 12, 0, 0}, ZoneKind::fixedOffset, 19800}},
           Case{"2027-06-14T12:00+13", {{2027, 6, 14, 12, 0, 0}, ZoneKind::fixedOffset, 46800}},
           Case{"2027-06-01T06:00", {{2027, 6, 1, 6, 0, 0}, ZoneKind::local, 0}},
           Case{"2026-09-26T12:25:34Z", {{2026, 9, 26, 12, 25, 34}, ZoneKind::utc, 0}},
           Case{"2026-09-26T12:25:59.750Z", {{2026, 9, 26, 12, 25, 59}, ZoneKind::utc, 0}},
           Case{"2028-02-29T00:00Z", {{2028, 2, 29, 0, 0, 0}, ZoneKind::utc, 0}},
           Case{"2027-12-31T23:59", {{2027, 12, 31, 23, 59, 0}, ZoneKind::local, 0}},
       }) {
    const std::optional<DepartureText> departure = parseDeparture(c.text);
    ASSERT_TRUE(departure.has_value()) << c.text;
    EXPECT_EQ(*departure, c.departure) << c.text;
  }
}

TEST(DepartureTest, RefusesImpossibleDatesAndTimesWithoutADate) {
  // The parser checks the calendar as well as the shape: 2027 is no leap year, so 29 February is
  // refused. Hour 24, second 60 and year 0 are refused too, and so is anything left over after the
  // zone, even a blank or a zero byte.
  for (const std::string_view text : {"2027-02-30T06:00"sv,
                                      "2027-02-29T06:00"sv,
                                      "06:00"sv,
                                      "T06:00"sv,
                                      "2027-06-01"sv,
                                      "2027-06-01T"sv,
                                      "2027-06-01T24:00"sv,
                                      "2027-06-01T06:60"sv,
                                      "2027-06-01T06:00:60"sv,
                                      "2027-13-01T06:00"sv,
                                      "2027-00-01T06:00"sv,
                                      "2027-06-00T06:00"sv,
                                      "0000-06-01T06:00"sv,
                                      "27-06-01T06:00"sv,
                                      "2027-6-1T6:00"sv,
                                      "2027-06-01 06:00"sv,
                                      "2027-06-01T06:00Y"sv,
                                      "2027-06-01T06:00+19:00"sv,
                                      "2027-06-01T06:00+05:60"sv,
                                      "2027-06-01T06:00+5"sv,
                                      "2027-06-01T06:00-04:"sv,
                                      "2027-06-01T06:00Z "sv,
                                      "2027-06-01T06:00:00."sv,
                                      ""sv,
                                      "20270601T0600Z"sv,
                                      "2027-06-01T06:00\0"sv,
                                      "abc"sv}) {
    EXPECT_FALSE(parseDeparture(text).has_value()) << shownValue(text);
  }
}

TEST(DepartureTest, TheSameInstantInEveryZoneItCanBeGivenIn) {
  TableZone zone = newYork2027();
  const std::int64_t instant = secondsFromCivil({2027, 6, 14, 16, 0, 0});
  // Noon in New York in June is 16:00 UTC. The +12:00 form carries the next day's date, so the
  // offset has to be applied across midnight.
  for (const char* text : {"2027-06-14T16:00Z", "2027-06-14T12:00-04:00", "2027-06-14T12:00",
                           "2027-06-15T04:00+12:00", "2027-06-14T12:00:00-0400"}) {
    const std::optional<Departure> departure = resolveDeparture(*parseDeparture(text), zone);
    ASSERT_TRUE(departure.has_value()) << text;
    EXPECT_EQ(departure->instant, instant) << text;
  }
}

TEST(DepartureTest, ClockChangesOfTheLocalZone) {
  TableZone zone = newYork2027();
  // 02:30 on 14 March is skipped; 01:30 on 7 November comes twice, and the
  // first is meant.
  EXPECT_FALSE(resolveDeparture(*parseDeparture("2027-03-14T02:30"), zone).has_value());
  // 01:59 and 03:00 look an hour apart on the clock but are one minute apart in UTC, 06:59 and
  // 07:00.
  EXPECT_EQ(resolveDeparture(*parseDeparture("2027-03-14T03:00"), zone)->instant,
            secondsFromCivil({2027, 3, 14, 7, 0, 0}));
  EXPECT_EQ(resolveDeparture(*parseDeparture("2027-03-14T01:59"), zone)->instant,
            secondsFromCivil({2027, 3, 14, 6, 59, 0}));
  // The first 01:30 is still on summer time, four hours behind UTC, hence 05:30; the second one
  // would be 06:30.
  EXPECT_EQ(resolveDeparture(*parseDeparture("2027-11-07T01:30"), zone)->instant,
            secondsFromCivil({2027, 11, 7, 5, 30, 0}));
  EXPECT_EQ(resolveDeparture(*parseDeparture("2027-11-07T02:00"), zone)->instant,
            secondsFromCivil({2027, 11, 7, 7, 0, 0}));
  // A zone that cannot tell leaves no instant for a local time, but UTC
  // and offsets need no zone.
  SilentZone silent;
  EXPECT_FALSE(resolveDeparture(*parseDeparture("2027-06-01T06:00"), silent).has_value());
  EXPECT_TRUE(resolveDeparture(*parseDeparture("2027-06-01T06:00Z"), silent).has_value());
}

TEST(ArrivalTest, ShownInTheZoneTheDepartureWasGivenIn) {
  TableZone zone = newYork2027();
  // Three days out from the end of October: the clocks go back on the way.
  const std::int64_t instant = secondsFromCivil({2027, 11, 8, 17, 29, 31});
  struct Case {
    const char* departure;
    const char* arrival;
  };
  // A fixed offset is kept as given, so -04:00 still applies on arrival. A local departure takes
  // the zone's offset at the arrival instant instead, which after the change is -05:00.
  for (const Case& c : {
           Case{"2027-11-05T12:00Z", "2027-11-08T17:30Z"},
           Case{"2027-11-05T08:00-04:00", "2027-11-08T13:30-04:00"},
           Case{"2027-11-05T08:00", "2027-11-08T12:30-05:00"},
           Case{"2027-11-05T23:00+11:00", "2027-11-09T04:30+11:00"},
       }) {
    const Departure departure = *resolveDeparture(*parseDeparture(c.departure), zone);
    EXPECT_EQ(isoText(zonedTime(instant, departure, zone)), c.arrival) << c.departure;
  }
  const Departure local = *resolveDeparture(*parseDeparture("2027-11-05T08:00"), zone);
  // The abbreviation follows the instant being shown, not the departure: the same passage starts
  // in EDT and ends in EST.
  EXPECT_EQ(zonedTime(instant, local, zone).abbreviation, "EST");
  EXPECT_EQ(zonedTime(local.instant, local, zone).abbreviation, "EDT");
  SilentZone silent;
  // If the zone gives no answer, the arrival falls back to UTC and says so with a Z.
  EXPECT_EQ(isoText(zonedTime(instant, local, silent)), "2027-11-08T17:30Z");
}

TEST(ArrivalTest, YearsPast9999InTheExpandedForm) {
  SilentZone silent;
  const Departure departure = *resolveDeparture(*parseDeparture("9999-12-31T23:59Z"), silent);
  struct Case {
    std::int64_t minutesLater;
    const char* arrival;
  };
  // From year 10000 on, the year gets a plus sign, as ISO 8601 requires of expanded years. The
  // third case adds 3 days, 23 hours and 52 minutes to 23:59, which gives 23:51 on 4 January.
  for (const Case& c : {
           Case{0, "9999-12-31T23:59Z"},
           Case{1, "+10000-01-01T00:00Z"},
           Case{4 * 24 * 60 - 8, "+10000-01-04T23:51Z"},
           Case{kLongestMinutes, "+20020-09-26T23:59Z"},
       }) {
    EXPECT_EQ(isoText(zonedTime(departure.instant + c.minutesLater * 60, departure, silent)),
              c.arrival);
  }
  // At +01:00 this instant lies in the year before year 1 by UTC, but it must still be shown in
  // the offset it was given in.
  const Departure first = *resolveDeparture(*parseDeparture("0001-01-01T00:00+01:00"), silent);
  EXPECT_EQ(isoText(zonedTime(first.instant, first, silent)), "0001-01-01T00:00+01:00");
}

TEST(ArrivalTest, RouteFileForm) {
  EXPECT_EQ(plannedDepartureText(secondsFromCivil({2026, 9, 26, 12, 25, 34})),
            "2026-09-26T12:25:34Z");
  SilentZone silent;
  const Departure departure = *resolveDeparture(*parseDeparture("2027-06-14T12:00-04:00"), silent);
  // The text is built from the instant alone, so the offset is not kept: noon at -04:00 is written
  // as 16:00:00Z.
  EXPECT_EQ(plannedDepartureText(departure.instant), "2027-06-14T16:00:00Z");
}

TEST(RouteValuesTest, OpenCpnsForms) {
  EXPECT_EQ(parsePlannedSpeed("6.00"), parseSpeed("6"));
  // Unlike parseSpeed, the parsers for file values accept blanks and line breaks around the value.
  EXPECT_EQ(parsePlannedSpeed("\n  6.00000000 \t"), parseSpeed("6"));
  EXPECT_EQ(parsePlannedSpeed(""), std::nullopt);
  EXPECT_EQ(parsePlannedSpeed("0.00"), std::nullopt);
  EXPECT_EQ(parsePlannedSpeed("fast"), std::nullopt);
  EXPECT_EQ(parsePlannedDeparture(" 2026-09-26T12:25:34Z "),
            (DepartureText{{2026, 9, 26, 12, 25, 34}, ZoneKind::utc, 0}));
  // A file's time without a zone is UTC wherever the file is opened.
  EXPECT_EQ(parsePlannedDeparture("2026-09-26T12:25:00"),
            (DepartureText{{2026, 9, 26, 12, 25, 0}, ZoneKind::utc, 0}));
  EXPECT_EQ(parsePlannedDeparture("2026-09-26T12:25-04:00"),
            (DepartureText{{2026, 9, 26, 12, 25, 0}, ZoneKind::fixedOffset, -14400}));
  EXPECT_EQ(parsePlannedDeparture(""), std::nullopt);
  // What is written reads back.
  SilentZone silent;
  const Departure departure = *resolveDeparture(*parseDeparture("2027-06-14T12:00-04:00"), silent);
  // Instants are compared, not whole departures, because the text read back is in UTC while the
  // original had an offset.
  EXPECT_EQ(
      resolveDeparture(*parsePlannedDeparture(plannedDepartureText(departure.instant)), silent)
          ->instant,
      departure.instant);
  EXPECT_EQ(parsePlannedSpeed(plannedSpeedText(*parseSpeed("6.5"))), parseSpeed("6.5"));
}

// --- Refusals --------------------------------------------------------------

TEST(RefusalTest, OneLineNamingTheOptionWithARightExample) {
  struct Case {
    std::string message;
    const char* option;
    const char* example;
  };
  // Combines the characters that could break up a message or act on a terminal (newline, escape,
  // quote, backslash, a byte beyond ASCII) with enough length to force the value to be shortened.
  const std::string hostile = "x\n\x1b[2J\"\\\xff" + std::string(100, 'y');
  for (const Case& c : {
           Case{speedRefusal(hostile), "--speed", "--speed 6.5"},
           Case{departRefusal(hostile), "--depart", "--depart 2027-06-01T06:00Z"},
           Case{skippedDepartureRefusal(hostile), "--depart", "--depart 2027-06-01T06:00Z"},
           Case{variationRefusal(hostile), "--variation", "--variation 14.5W"},
       }) {
    EXPECT_EQ(c.message.find('\n'), std::string::npos) << c.message;
    EXPECT_EQ(c.message.find('\x1b'), std::string::npos) << c.message;
    // Searching backward from position 0 can match only at the very start, so this tests the
    // prefix.
    EXPECT_EQ(c.message.rfind("routeplotter: ", 0), 0U) << c.message;
    EXPECT_NE(c.message.find(c.option), std::string::npos) << c.message;
    EXPECT_NE(c.message.find(c.example), std::string::npos) << c.message;
    // Each awkward byte appears as \x and two capital hex digits, the quote and backslash
    // included, so the end of the quoted value cannot be mistaken.
    EXPECT_NE(c.message.find("x\\x0A\\x1B[2J\\x22\\x5C\\xFFyyy"), std::string::npos) << c.message;
    // A shortened value ends in three dots just inside the closing quote.
    EXPECT_NE(c.message.find("...\""), std::string::npos) << c.message;
  }
  // Every example a refusal shows is itself taken.
  EXPECT_TRUE(parseSpeed("6.5"));
  EXPECT_TRUE(parseDeparture("2027-06-01T06:00Z"));
  EXPECT_TRUE(parseVariation("14.5W"));
}

// Any byte string is a value or a refusal; what is taken reads back the same
// from its own written form.
TEST(RefusalTest, EveryByteStringIsTakenOrRefused) {
  std::mt19937 random(20);
  // The s suffix keeps the zero byte in the string; without it the alphabet would end there and
  // lose the last two bytes.
  const std::string alphabet = "0123456789.:+-TZEWtzew \x00\xff\xf8"s;
  for (int round = 0; round < 200'000; ++round) {
    std::string text;
    const int length = static_cast<int>(random() % 24);
    for (int i = 0; i < length; ++i) {
      // Three bytes in four come from characters that occur in real values, since purely random
      // bytes would rarely get past the first check.
      text += (random() % 4 == 0) ? static_cast<char>(random() % 256)
                                  : alphabet[random() % alphabet.size()];
    }
    if (const std::optional<Speed> speed = parseSpeed(text)) {
      // Two spellings of a speed may differ, so the values are compared, not the texts: "6.50" is
      // written as "6.5" and must still be equal.
      ASSERT_EQ(parseSpeed(speedText(*speed)), speed) << shownValue(text);
      ASSERT_GE(speed->millionths, kSlowestSpeed);
      ASSERT_LE(speed->millionths, kFastestSpeed);
    }
    if (const std::optional<Variation> variation = parseVariation(text)) {
      ASSERT_EQ(parseVariation(variationText(*variation)), variation) << shownValue(text);
    }
    if (const std::optional<DepartureText> departure = parseDeparture(text)) {
      const CivilTime& c = departure->civil;
      ASSERT_LE(c.day, daysInMonth(c.year, c.month)) << shownValue(text);
    }
    // The result is dropped; this exercises only that the call returns for whatever bytes it is
    // given.
    parseMagvar(text);
  }
}

}  // namespace
}  // namespace rp
