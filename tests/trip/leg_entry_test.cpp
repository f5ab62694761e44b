/*
 * Drives leg entry the way a user would and checks what it leaves in the table, on the screen and
 * in the log of tones. A test passes the leg number straight to enterLeg, while position lines
 * wait in a queue of scripted answers until the entry prompts for them. The fixture holds the
 * table, so a test can fill a slot beforehand and see what survived. The first tests use the fixed
 * form, where a bad position ends the call; the later ones use the world form, where the position
 * is asked for again until one is accepted.
 */
#include "trip/leg_entry.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include "tests/fakes/case_name.h"
#include "tests/fakes/fakes.h"
#include "tests/fakes/scripted_answers.h"

namespace rp {
namespace {

using testing::raised;

// GoogleTest builds a new fixture for each test and each parameter, so slots, queued answers and
// tones do not carry over from one to the next.
class LegEntryTest : public ::testing::Test {
 protected:
  LegEntryTest() { console.clearScreen(); }

  // Gives the answers, runs enterLeg, and tells whether it was refused.
  bool refused(std::string legAnswer, std::vector<std::string> positionLines = {}) {
    // The lines must be queued before enterLeg runs, because it draws on them during the call. The
    // leg answer is an argument and does not go through the queue.
    for (auto& line : positionLines) {
      answers.add(line);
    }
    const std::size_t tonesBefore = tone.tones.size();
    entry.enterLeg(legAnswer);
    // A refusal is recognised by its tone alone, counted from the length of the log before the
    // call, so that earlier tones in the same test do not matter.
    const bool wasRefused = tone.tones.size() > tonesBefore;
    if (wasRefused) {
      // Exactly one tone is demanded, which suits the fixed form only: the world form sounds one
      // for each position it turns down.
      EXPECT_EQ(tone.tones.size(), tonesBefore + 1);
      EXPECT_EQ(tone.tones.back(), (std::pair<int, int>{800, 250}));
      EXPECT_TRUE(screenShows("Input not valid - try again"));
    }
    return wasRefused;
  }

  bool screenShows(const std::string& line) const {
    // Screen rows are numbered from 1, so rows() is itself the last row.
    for (int r = 1; r <= screen.rows(); ++r) {
      if (screen.trimmedRow(r) == line) {
        return true;
      }
    }
    return false;
  }

  // Members are constructed in the order declared. The fakes, table and arithmetic must stay above
  // the objects that take them in their initialisers, and entry must stay last.
  testing::FakeScreen screen;
  testing::FakeTone tone;
  testing::MemoryStdHandles handles;
  testing::ThrowingEnding ending;
  ScreenModel model{screen, ending};
  Console console{model, tone, handles};
  testing::ScriptedAnswers answers;
  Arithmetic arithmetic{ending};
  LegTable table;
  LegEntry entry{table, answers, console, arithmetic, ending};
};

struct LegAnswerCase {
  const char* name;
  std::string answer;
  int slot;  // -1: refused before the position is asked
};

class LegAnswers : public LegEntryTest, public ::testing::WithParamInterface<LegAnswerCase> {};

TEST_P(LegAnswers, SelectTheSlotOrAreRefusedBeforeThePositionIsAsked) {
  const LegAnswerCase& c = GetParam();
  const LegTable before = table;
  if (c.slot < 0) {
    EXPECT_TRUE(refused(c.answer));
    EXPECT_TRUE(answers.prompts.empty());
    for (int leg = 0; leg <= kLastLeg; ++leg) {
      EXPECT_EQ(table[leg].latitude, before[leg].latitude);
    }
    return;
  }
  EXPECT_FALSE(refused(c.answer, {"452130 072045"}));
  ASSERT_EQ(answers.prompts, std::vector<std::string>{"latitude longitude : "});
  EXPECT_EQ(table[c.slot].latDegrees, 45.0F);
  // One stored position counts as a leg only when it is in slot 1. Filling slot 0, 5 or 50 alone
  // leaves the count at 0.
  EXPECT_EQ(countLegs(table), c.slot == 1 ? 1 : 0);
}

// The accepted answers have one or two characters and begin with a digit; what follows the number
// is ignored, so "5x" and "5e" mean 5. "007" fails on its length although its value is in range,
// and 50 and 51 sit on either side of the upper limit. The high byte and the 5 are separate
// literals because a hex escape would otherwise swallow the digit.
INSTANTIATE_TEST_SUITE_P(
    Answers, LegAnswers,
    ::testing::Values(LegAnswerCase{"Zero", "0", 0}, LegAnswerCase{"ZeroZero", "00", 0},
                      LegAnswerCase{"One", "1", 1}, LegAnswerCase{"Five", "5", 5},
                      LegAnswerCase{"ZeroFive", "05", 5}, LegAnswerCase{"FiveLetter", "5x", 5},
                      LegAnswerCase{"FivePoint", "5.", 5}, LegAnswerCase{"FiveBlank", "5 ", 5},
                      LegAnswerCase{"FiveExponent", "5e", 5}, LegAnswerCase{"Fifty", "50", 50},
                      LegAnswerCase{"FiftyOne", "51", -1}, LegAnswerCase{"NinetyNine", "99", -1},
                      LegAnswerCase{"ThreeDigits", "007", -1}, LegAnswerCase{"Empty", "", -1},
                      LegAnswerCase{"BlankFirst", " 5", -1}, LegAnswerCase{"SignFirst", "+5", -1},
                      LegAnswerCase{"PointFirst", ".5", -1}, LegAnswerCase{"Letter", "a", -1},
                      LegAnswerCase{"QQ", "qq", -1}, LegAnswerCase{"QBlank", "Q ", -1},
                      LegAnswerCase{"Quit", "quit", -1},
                      LegAnswerCase{"HighByteFirst",
                                    "\xE9"
                                    "5",
                                    -1}),
    rp::testing::caseName);

// Each half is read as two digits of degrees and four of minutes in hundredths: 452130 is 45
// degrees 21.30 minutes, or 45 + 21.3 / 60 = 45.355, and 072045 is 7 degrees 20.45 minutes.
TEST_F(LegEntryTest, TheWorkedLineStoresItsSixSingles) {
  ASSERT_FALSE(refused("3", {"452130 072045"}));
  const LegSlot& slot = table[3];
  EXPECT_EQ(slot.latDegrees, 45.0F);
  EXPECT_EQ(slot.latMinutes, 21.3F);
  EXPECT_EQ(slot.latitude, 45.355F);
  EXPECT_EQ(slot.lonDegrees, 7.0F);
  EXPECT_EQ(slot.lonMinutes, 20.45F);
  // Neighbouring singles near 7.34 lie about 4.8e-7 apart, so this tolerance cannot tell them
  // apart; the bit pattern below settles which one is stored.
  EXPECT_NEAR(slot.longitude, 7.340833, 5e-7);
  // Each value is rounded once from the extended sum of the stored singles;
  // the same bits on every machine.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(slot.longitude), 0x40EAE81BU);
  EXPECT_EQ(slot.longitude, (Extended(7) + Extended(20.45F) / 60).toFloat());
  EXPECT_EQ(slot.legMiles, 0.0F);
}

struct PositionCase {
  const char* name;
  std::string line;
  bool accepted;
  // What the slot holds afterwards. A refused line must leave the 1.0 that the test put there.
  float latitude;
};

class PositionLines : public LegEntryTest, public ::testing::WithParamInterface<PositionCase> {};

TEST_P(PositionLines, AreTestedForLengthOnly) {
  const PositionCase& c = GetParam();
  // The six ones are the position, which an accepted line overwrites; 7 and 9 are read back below
  // as legMiles and bearing.
  table[2] = LegSlot{1, 1, 1, 1, 1, 1, 7, 8, 9};
  EXPECT_EQ(refused("2", {c.line}), !c.accepted);
  EXPECT_EQ(table[2].latitude, c.latitude);
  // Leg entry never touches what was computed for the leg.
  EXPECT_EQ(table[2].legMiles, 7.0F);
  EXPECT_EQ(table[2].bearing, 9.0F);
}

// A line needs exactly 13 characters, and nothing else about it is checked: any separator passes,
// and letters read as zero. In "-53000" the degrees are "-5" and the minutes 30.00, and the
// minutes are added, not mirrored, giving -5 + 0.5 = -4.5.
INSTANTIATE_TEST_SUITE_P(
    Lines, PositionLines,
    ::testing::Values(PositionCase{"Worked", "452130 072045", true, 45.355F},
                      PositionCase{"LetterSeparator", "452130x072045", true, 45.355F},
                      PositionCase{"CommaSeparator", "452130,072045", true, 45.355F},
                      PositionCase{"TrailingBlank", "452130 072045 ", false, 1.0F},
                      PositionCase{"DigitMissing", "452130 07204", false, 1.0F},
                      PositionCase{"Empty", "", false, 1.0F},
                      PositionCase{"LettersOnly", "abcdefghijklm", true, 0.0F},
                      PositionCase{"Equator", "000000 072045", true, 0.0F},
                      PositionCase{"NegativeDegrees", "-53000 000000", true, -4.5F}),
    rp::testing::caseName);

TEST_F(LegEntryTest, LettersOnlyStoreZerosEverywhere) {
  ASSERT_FALSE(refused("1", {"abcdefghijklm"}));
  const LegSlot& s = table[1];
  for (const float v :
       {s.latDegrees, s.latMinutes, s.latitude, s.lonDegrees, s.lonMinutes, s.longitude}) {
    EXPECT_EQ(v, 0.0F);
  }
}

TEST_F(LegEntryTest, ReenteringALegReplacesItsPosition) {
  ASSERT_FALSE(refused("4", {"452130 072045"}));
  table[4].legMiles = 12;
  ASSERT_FALSE(refused("4", {"413000 710000"}));
  EXPECT_EQ(table[4].latitude, 41.5F);
  EXPECT_EQ(table[4].longitude, 71.0F);
  EXPECT_EQ(table[4].legMiles, 12.0F);
}

struct FailureCase {
  const char* name;
  std::string line;
  ErrorNumber number;
};

class PositionFailures : public LegEntryTest, public ::testing::WithParamInterface<FailureCase> {};

// The line is queued by hand instead of through refused(), because the call is expected to end in
// an error rather than in a tone.
TEST_P(PositionFailures, EndTheProgram) {
  answers.add(GetParam().line);
  EXPECT_EQ(raised([&] { entry.enterLeg("1"); }), GetParam().number);
}

// These lines also have 13 characters, so they pass the length test and fail only when their
// digits are turned into numbers. "009e99" puts 9e99 in the minutes, far above the largest single,
// about 3.4e38.
INSTANTIATE_TEST_SUITE_P(
    Lines, PositionFailures,
    ::testing::Values(
        FailureCase{"HugeMinutes", "009e99 000000", ErrorNumber::kOverflow},
        FailureCase{"HugeLongitudeMinutes", "000000 009e99", ErrorNumber::kOverflow},
        FailureCase{"PercentOnAFraction", "005.5% 000000", ErrorNumber::kTypeMismatch},
        FailureCase{"PercentAfterASign", "-%0000 000000", ErrorNumber::kTypeMismatch}),
    rp::testing::caseName);

// --- The world run ------------------------------------------------------------

class WorldLegEntry : public LegEntryTest {
 protected:
  // Works on the same table, answers and console as the inherited entry, and differs from it only
  // in the position form.
  LegEntry world{table, answers, console, arithmetic, ending, PositionForm::kWorld};

  // The rows the screen shows from the first prompt on, trailing blanks cut.
  std::vector<std::string> rows() const {
    std::vector<std::string> shown;
    for (int r = 1; r <= screen.rows(); ++r) {
      shown.push_back(screen.trimmedRow(r));
    }
    while (!shown.empty() && shown.back().empty()) {
      shown.pop_back();
    }
    return shown;
  }
};

TEST_F(WorldLegEntry, ARefusedPositionIsAskedAgainAtTheSamePromptAndChangesNothing) {
  for (int leg = 0; leg < 3; ++leg) {
    table[leg].entered = true;
  }
  // The slot is filled before the copy is taken, so the test can tell a kept legMiles from a
  // freshly cleared one.
  table[3] = LegSlot{1, 1, 1, 1, 1, 1, 7, 8, 9};
  const LegTable before = table;
  // The first three answers are turned down for 60 minutes, for a latitude above 90 and for being
  // empty. Only the fourth is stored.
  answers.add("41 60.00N 71 00.00W");
  answers.add("91N 71W");
  answers.add("");
  answers.add("33 51.5 S 151 12.7 E");
  world.enterLeg("3");
  const std::string P = "latitude longitude : ";
  EXPECT_EQ(answers.prompts, (std::vector<std::string>{P, P, P, P}));
  EXPECT_EQ(tone.tones.size(), 3U);
  // South is stored as a negative latitude, with degrees and minutes negated together: -(33 + 51.5
  // / 60), about -33.858.
  EXPECT_EQ(table[3].latitude, -(33 + 51.5F / 60));
  EXPECT_TRUE(table[3].entered);
  EXPECT_EQ(table[3].legMiles, 7.0F);
  for (int leg = 0; leg <= kLastLeg; ++leg) {
    if (leg != 3) {
      const LegSlot& a = table[leg];
      const LegSlot& b = before[leg];
      EXPECT_TRUE(a.latitude == b.latitude && a.longitude == b.longitude &&
                  a.latMinutes == b.latMinutes && a.lonMinutes == b.lonMinutes &&
                  a.entered == b.entered)
          << leg;
    }
  }
  // The fake answers echo nothing: the screen has the refusals and the
  // repeated position.
  EXPECT_EQ(rows(),
            (std::vector<std::string>{"Input not valid - try again", "Input not valid - try again",
                                      "Input not valid - try again",
                                      "  = 33\xF8"
                                      "51.50'S  151\xF8"
                                      "12.70'E"}));
}

// Only a position is asked for again. A bad leg number ends the call after one tone, before any
// prompt.
TEST_F(WorldLegEntry, AWrongLegNumberIsRefusedAsInTheFixedForm) {
  world.enterLeg("51");
  EXPECT_TRUE(answers.prompts.empty());
  EXPECT_EQ(tone.tones.size(), 1U);
  EXPECT_EQ(countEnteredLegs(table), 0);
}

TEST_F(WorldLegEntry, TheEquatorFillsASlot) {
  table[0].entered = true;
  answers.add("0 00.00N 80 00.00W");
  world.enterLeg("1");
  EXPECT_EQ(table[1].latitude, 0.0F);
  EXPECT_TRUE(table[1].entered);
  // Slots 0 and 1 are both marked entered, yet the count is 1, because slot 0 is not counted as a
  // leg.
  EXPECT_EQ(countEnteredLegs(table), 1);
  // The fixed form's count still reads latitude zero as empty.
  EXPECT_EQ(countLegs(table), 0);
  // Degrees are padded to two digits for latitude and three for longitude, and a latitude of zero
  // is written as north.
  EXPECT_EQ(rows().back(),
            "  = 00\xF8"
            "00.00'N  080\xF8"
            "00.00'W");
}

TEST_F(WorldLegEntry, TheFixedFormLineMeansNorthAndWest) {
  table[0].entered = true;
  table[1].entered = true;
  answers.add("452130 072045");
  world.enterLeg("2");
  EXPECT_EQ(table[2].latitude, 45.355F);
  // West is stored as a positive longitude, so the line gives the same bits here as in the fixed
  // form.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(table[2].longitude), 0x40EAE81BU);
  EXPECT_EQ(rows().back(),
            "  = 45\xF8"
            "21.30'N  007\xF8"
            "20.45'W");
}

}  // namespace
}  // namespace rp
