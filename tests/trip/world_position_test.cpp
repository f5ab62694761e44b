/*
 * Checks how typed text becomes a WorldPosition, how that is stored in a LegSlot and read back,
 * and how it is written out as text or signed degrees. Two parameterised suites feed
 * parseWorldPosition with lines it must accept or refuse; the Store tests then carry positions
 * through storeWorldPosition and worldPositionOf. Slots count north and west as positive, while
 * signedDegrees counts north and east, so the longitude changes sign between the two. Several
 * tests depend on the sign of a zero, which ordinary float comparison can't see.
 */
#include "trip/world_position.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include "tests/fakes/case_name.h"
#include "tests/fakes/fakes.h"
#include "trip/leg_entry.h"

namespace rp {
namespace {

constexpr auto N = Hemisphere::kNorth;
constexpr auto S = Hemisphere::kSouth;
constexpr auto E = Hemisphere::kEast;
constexpr auto W = Hemisphere::kWest;

// Minutes are given in hundredths, so at(33, 5150, S, 151, 1270, E) is 33 degrees 51.50 south, 151
// degrees 12.70 east. Nothing is range-checked here; the caller has to pass a position that makes
// sense.
WorldPosition at(int latDegrees, int latHundredths, Hemisphere lat, int lonDegrees,
                 int lonHundredths, Hemisphere lon) {
  return WorldPosition{{latDegrees, latHundredths, lat}, {lonDegrees, lonHundredths, lon}};
}

struct FormCase {
  const char* name;
  std::string line;
  WorldPosition position;
};

// Holds no state; it exists so that each FormCase runs as a test of its own.
class AcceptedForms : public ::testing::TestWithParam<FormCase> {};

TEST_P(AcceptedForms, GiveTheirPosition) {
  const auto position = parseWorldPosition(GetParam().line);
  // Stops the test before the dereference below, which needs a position to be there.
  ASSERT_TRUE(position) << GetParam().line;
  EXPECT_EQ(*position, GetParam().position);
}

// One position lies north and west and the other south and east, so the pair covers both signs of
// each coordinate.
const WorldPosition kNewport = at(41, 3000, N, 71, 0, W);
const WorldPosition kSydney = at(33, 5150, S, 151, 1270, E);

// Literals are split after \xF8 where a digit follows, because a hex escape swallows every hex
// digit after it. Six plain digits twice are the fixed form, read as north and west. Decimal
// degrees become minutes rounded to the hundredth: 41.123456 leaves 0.123456 * 60 = 7.407, hence
// 741. Halves round up, so 30.125 gives 3013, and 59.996 minutes round to 60.00 and carry, turning
// 41 into 42 degrees. The limits 90 and 180 themselves are accepted in either hemisphere.
INSTANTIATE_TEST_SUITE_P(
    Forms, AcceptedForms,
    ::testing::Values(
        FormCase{"BlanksLetterAfter", "41 30.00N 71 00.00W", kNewport},
        FormCase{"RunTogether", "4130.00N 07100.00W", kNewport},
        FormCase{"RunTogetherFourDigitLongitude", "4130.00N 7100.00W", kNewport},
        FormCase{"LetterBefore", "N41 30.00 W071 00.00", kNewport},
        FormCase{"Marks",
                 "41\xF8"
                 "30.00'N 071\xF8"
                 "00.00'W",
                 kNewport},
        FormCase{"MarksAndBlanks", "41\xF8 30.00' N  071 \xF8 00.00 ' W", kNewport},
        FormCase{"BlanksBeforeTheLetter", "33 51.5 S 151 12.7 E", kSydney},
        FormCase{"LowerCase", "33 51.5s 151 12.7e", kSydney},
        FormCase{"LetterBeforeWithBlank", "s 33 51.5 e 151 12.7", kSydney},
        FormCase{"NoBlanksAtAll",
                 "33\xF8"
                 "51.5'S151\xF8"
                 "12.7'E",
                 kSydney},
        FormCase{"DecimalDegrees", "41.5N 71W", kNewport},
        FormCase{"DecimalDegreesWithMarks", "41.5\xF8N 71\xF8W", kNewport},
        FormCase{"DecimalDegreesNoBlank", "41.5N71W", kNewport},
        FormCase{"WholeMinutes", "41 30N 71 0W", kNewport},
        FormCase{"LatitudeAfterLongitudeBefore", "41 30N W71 0", kNewport},
        FormCase{"LatitudeBeforeLongitudeAfter", "N41 30 071 00W", kNewport},
        FormCase{"CommaBetween", "41 30.00N, 071 00.00W", kNewport},
        FormCase{"BlanksAround", "   41 30.00N 71 00.00W  ", kNewport},
        FormCase{"FixedForm", "413000 710000", kNewport},
        FormCase{"FixedFormEquator", "000000 710000", at(0, 0, N, 71, 0, W)},
        FormCase{"Equator", "0 00.00N 078 30.00W", at(0, 0, N, 78, 3000, W)},
        FormCase{"Quito", "0 13S 78 30W", at(0, 1300, S, 78, 3000, W)},
        FormCase{"SouthZeroKept", "00 00.00S 000 00.00E", at(0, 0, S, 0, 0, E)},
        FormCase{"Pole", "90 00.00N 0 00.00E", at(90, 0, N, 0, 0, E)},
        FormCase{"SouthPoleDecimal", "90.0S 180.000W", at(90, 0, S, 180, 0, W)},
        FormCase{"DateLine", "18 08.00S 180 00.00E", at(18, 800, S, 180, 0, E)},
        FormCase{"ThreeDigitLatitude", "041 30.00N 071 00.00W", kNewport},
        FormCase{"DecimalDegreesToTheHundredth", "41.123456N 71.00001W", at(41, 741, N, 71, 0, W)},
        FormCase{"ThousandthsRoundHalfUp", "41 30.125N 71 00.124W", at(41, 3013, N, 71, 12, W)},
        FormCase{"RoundingCarriesIntoTheDegree", "41 59.996N 179 59.999W", at(42, 0, N, 180, 0, W)},
        FormCase{"LongFraction", "41 30.00000000000000000000000000000001N 71W", kNewport},
        FormCase{"SanFrancisco", "37 48.5N 122 25.0W", at(37, 4850, N, 122, 2500, W)}),
    rp::testing::caseName);

struct RefusalCase {
  const char* name;
  std::string line;
};

class RefusedLines : public ::testing::TestWithParam<RefusalCase> {};

// A refusal is an empty result; no reason comes with it, so the test can check no more than that.
TEST_P(RefusedLines, GiveNoPosition) {
  EXPECT_FALSE(parseWorldPosition(GetParam().line)) << GetParam().line;
}

// The limits apply to the figures as typed, before rounding: 180 00.001E is refused although it
// would round to 180 00.00, while 179 59.999W in the accepted forms may round up to that same
// value. Latitude has to come first, and each coordinate needs exactly one letter unless both are
// in the fixed form. The fixed form takes no comma between its halves and no letter after them. A
// tab does not count as a blank.
INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusedLines,
    ::testing::Values(
        RefusalCase{"Minutes60", "41 60.00N 71 00.00W"}, RefusalCase{"Minutes95", "41 95N 71W"},
        RefusalCase{"LongitudeMinutes60", "41 30N 71 60W"},
        RefusalCase{"Latitude91", "91 00.00N 71 00.00W"},
        RefusalCase{"LatitudeJustPast90", "90 00.01N 71W"},
        RefusalCase{"DecimalLatitudePast90", "90.0001S 71W"},
        RefusalCase{"Longitude181", "41N 181 00.00W"},
        RefusalCase{"LongitudeJustPast180", "41N 180 00.001E"},
        RefusalCase{"TwoLatitudes", "41 30.00N 42 00.00N"}, RefusalCase{"TwoLongitudes", "71W 41N"},
        RefusalCase{"LongitudeFirst", "71 00W 41 30N"},
        RefusalCase{"MissingHemisphere", "41 30.00N 71 00.00"},
        RefusalCase{"MissingLatitudeHemisphere", "41 30.00 71 00.00W"},
        RefusalCase{"NoHemispheres", "41 30.00 71 00.00"},
        RefusalCase{"TwoLettersOnOneCoordinate", "N41 30N 71W"},
        RefusalCase{"BlankInTheDegrees", "4 1 30.00N 71 00.00W"},
        RefusalCase{"BlankInTheMinutes", "41 30.0 0N 71 00.00W"},
        RefusalCase{"BlankInTheFixedForm", "41300 0710000"},
        RefusalCase{"LetterInTheDegrees", "4l 30.00N 71 00.00W"},
        RefusalCase{"LetterInTheFixedForm", "41300O 710000"},
        RefusalCase{"FixedFormMinutes60", "416000 710000"},
        RefusalCase{"FixedFormLatitude91", "910000 710000"},
        RefusalCase{"FixedFormOtherSeparator", "413000,710000"},
        RefusalCase{"Sign", "-41 30.00N 71 00.00W"},
        RefusalCase{"PointWithoutDigits", "41. 30N 71W"}, RefusalCase{"PointFirst", "41 .5N 71W"},
        RefusalCase{"TwoPoints", "41.5.0N 71W"}, RefusalCase{"ThreeNumbers", "41 30 15N 71W"},
        RefusalCase{"ThreeDigitMinutes", "41 030N 71W"},
        RefusalCase{"FractionalDegreesAndMinutes", "41.5 30N 71W"},
        RefusalCase{"SixDigitsRunTogether", "413000N 71W"},
        RefusalCase{"OnlyOneCoordinate", "41 30.00N"},
        RefusalCase{"ThreeCoordinates", "41N 71W 12E"}, RefusalCase{"TwoCommas", "41N,,71W"},
        RefusalCase{"CommaInANumber", "41,5N 71W"},
        RefusalCase{"OtherLetter", "41 30.00X 71 00.00W"},
        RefusalCase{"DegreeMarkAfterMinutes", "41 30\xF8N 71W"}, RefusalCase{"Empty", ""},
        RefusalCase{"Blanks", "   "}, RefusalCase{"Tab", "41 30.00N\t71 00.00W"},
        RefusalCase{"HighByte", "41 30.00N 71 00.00W\xE9"}),
    rp::testing::caseName);

class Store : public ::testing::Test {
 protected:
  // Must stay above arithmetic: members are built in declaration order, and Arithmetic keeps a
  // reference to this object.
  testing::ThrowingEnding ending;
  Arithmetic arithmetic{ending};
};

TEST_F(Store, NorthAndWestGiveTheFixedFormsBits) {
  // Every position the fixed form can hold, stored both ways.
  const char* lines[] = {"413000 710000", "452130 072045", "000001 995999",
                         "895999 000000", "123456 654321", "900000 990000"};
  // The same line goes through both parsers, parsePosition writing its slot directly and
  // parseWorldPosition by way of storeWorldPosition. The samples include zero degrees, zero
  // longitude and 59.99 minutes.
  for (const char* line : lines) {
    LegSlot fixed;
    LegSlot world;
    parsePosition(line, fixed, arithmetic, ending);
    const auto position = parseWorldPosition(line);
    ASSERT_TRUE(position) << line;
    storeWorldPosition(*position, world, arithmetic);
    for (auto field : {&LegSlot::latDegrees, &LegSlot::latMinutes, &LegSlot::latitude,
                       &LegSlot::lonDegrees, &LegSlot::lonMinutes, &LegSlot::longitude}) {
      // Compares bit patterns because == would let a negative zero pass for a positive one, and
      // 000000 must give the positive one.
      EXPECT_EQ(std::bit_cast<std::uint32_t>(world.*field),
                std::bit_cast<std::uint32_t>(fixed.*field))
          << line;
    }
    // Storing a world position also marks the slot as entered; parsePosition leaves that flag
    // alone.
    EXPECT_TRUE(world.entered);
    EXPECT_FALSE(fixed.entered);
  }
}

TEST_F(Store, SouthAndEastAreTheSameMagnitudesNegated) {
  LegSlot north;
  LegSlot south;
  storeWorldPosition(at(33, 5150, N, 151, 1270, W), north, arithmetic);
  storeWorldPosition(kSydney, south, arithmetic);
  // Degrees and minutes both carry the sign, so they can simply be added: -33 + -51.5 / 60 is
  // about -33.86. With the sign on the degrees alone the sum would be about -32.14.
  EXPECT_EQ(south.latDegrees, -33.0F);
  EXPECT_EQ(south.latMinutes, -51.5F);
  EXPECT_EQ(south.latitude, -north.latitude);
  EXPECT_EQ(south.lonDegrees, -151.0F);
  // 12.70 has no exact single, so the value is compared with the one stored for the west and not
  // with a literal.
  EXPECT_EQ(south.lonMinutes, -north.lonMinutes);
  EXPECT_EQ(south.longitude, -north.longitude);
  // The latitude is the degrees and the minutes added as the fixed form
  // adds them, so a slot of the world run reads the same way.
  EXPECT_EQ(south.latitude,
            (Extended(south.latDegrees) + Extended(south.latMinutes) / 60).toFloat());
}

TEST_F(Store, LeavesWhatWasComputed) {
  // The first six values fill the position fields, and 7, 8 and 9 land in the miles, the total and
  // the bearing. The ones must be overwritten and the last three must survive.
  LegSlot slot{1, 1, 1, 1, 1, 1, 7, 8, 9};
  storeWorldPosition(kNewport, slot, arithmetic);
  EXPECT_EQ(slot.latitude, 41.5F);
  EXPECT_EQ(slot.legMiles, 7.0F);
  EXPECT_EQ(slot.cumulativeMiles, 8.0F);
  EXPECT_EQ(slot.bearing, 9.0F);
}

TEST_F(Store, GivesThePositionBackAsTyped) {
  // Zero south and zero east must come back as such, although their values compare equal to zero
  // north and west. In 0 13.00 S the degrees are zero as well. Minutes such as 49.99 are not exact
  // in binary, so reading back has to round to the hundredth; cutting off could give 49.98. 89
  // 59.99 must not slip up to 90.
  const WorldPosition positions[] = {kNewport,
                                     kSydney,
                                     at(0, 0, S, 0, 0, E),
                                     at(0, 1300, S, 78, 3000, W),
                                     at(90, 0, N, 180, 0, E),
                                     at(89, 5999, S, 179, 5999, W),
                                     at(13, 4999, N, 171, 4599, W)};
  for (const WorldPosition& position : positions) {
    LegSlot slot;
    storeWorldPosition(position, slot, arithmetic);
    EXPECT_EQ(worldPositionOf(slot), position) << worldPositionText(position, '~');
  }
  // An empty slot is the origin of the chart, north and west.
  EXPECT_EQ(worldPositionOf(LegSlot{}), at(0, 0, N, 0, 0, W));
}

TEST(SignedDegrees, AreNorthAndEastPositive) {
  const SignedDegrees sydney = signedDegrees(kSydney);
  EXPECT_DOUBLE_EQ(sydney.north, -(33 + 51.5 / 60));
  EXPECT_DOUBLE_EQ(sydney.east, 151 + 12.7 / 60);
  const SignedDegrees newport = signedDegrees(kNewport);
  EXPECT_DOUBLE_EQ(newport.north, 41.5);
  EXPECT_DOUBLE_EQ(newport.east, -71.0);
  // No negative zero reaches a file.
  const SignedDegrees origin = signedDegrees(at(0, 0, S, 0, 0, W));
  // signbit is needed because -0.0 == 0.0 holds. South and west are the two directions that get
  // negated here, so this origin is the one that could produce negative zeros.
  EXPECT_FALSE(std::signbit(origin.north));
  EXPECT_FALSE(std::signbit(origin.east));
}

TEST(SignedDegrees, GoBackThroughTheParserAsTheSamePosition) {
  // How a route file's point comes in: its decimal degrees written to the
  // hundredth of a minute in the world form.
  const WorldPosition positions[] = {kNewport, kSydney, at(0, 1300, S, 78, 3000, W),
                                     at(13, 4999, N, 171, 4599, E)};
  for (const WorldPosition& position : positions) {
    // 248 is 0xF8, the degree mark the parser accepts, so the written text is itself a valid input
    // line. An empty result would fail the comparison too.
    EXPECT_EQ(parseWorldPosition(worldPositionText(position, 248)), position);
  }
}

TEST(PositionText, IsTheTablesForm) {
  // Latitude degrees are padded to two digits and longitude degrees to three, so the text has the
  // same length for each position: 8 degrees and 5 hundredths become 008 and 00.05.
  EXPECT_EQ(worldPositionText(kNewport, '~'), "41~30.00'N  071~00.00'W");
  EXPECT_EQ(worldPositionText(at(0, 1300, S, 8, 5, E), 248),
            "00\xF8"
            "13.00'S  008\xF8"
            "00.05'E");
  EXPECT_EQ(latitudeText(kSydney.latitude, '~'), "33~51.50'S");
  EXPECT_EQ(longitudeText(kSydney.longitude, '~'), "151~12.70'E");
}

TEST(ParseWorldPosition, TakesEveryByteWithoutFault) {
  // Each byte alone and in a line that is otherwise good: accepted or not,
  // never more than one coordinate of each kind.
  for (int byte = 0; byte < 256; ++byte) {
    // Built with an explicit length so that byte 0 is a real character of the line and does not
    // end it.
    const std::string one(1, static_cast<char>(byte));
    EXPECT_FALSE(parseWorldPosition(one)) << byte;
    const auto position = parseWorldPosition("41 30.00N " + one + "71 00.00W");
    // A blank or a comma between the two, or a digit that makes 071 or 171.
    const bool harmless = byte == ' ' || byte == ',' || byte == '0' || byte == '1';
    // The byte stands directly before 71: a 0 makes 071 and a 1 makes 171, both within 180, while
    // 2 to 9 make 271 to 971 and are refused.
    EXPECT_EQ(position.has_value(), harmless) << byte;
  }
  // Digit runs far beyond what an integer can hold must end in a refusal, both as a bare run and
  // as the degrees of a longitude.
  EXPECT_FALSE(parseWorldPosition(std::string(255, '9')));
  EXPECT_FALSE(parseWorldPosition("41N " + std::string(251, '7') + "W"));
}

}  // namespace
}  // namespace rp
