/*
 * Runs the whole trip dialogue against a fake screen, tone, printer and scripted answers, and
 * checks what it asks, shows, stores and prints. A test queues its answers, lets the dialogue
 * consume them until it returns or the script runs out, then inspects the recorded prompts, the
 * screen rows, the sounded tones and the leg table. Expected prompt lists fix the order of
 * questions, and tones are counted as refusals. The first part covers the default run with its
 * six-digit positions. The rest covers the world form with its gap rule, edit commands and
 * printout failures, and then the keeper that is told of changes.
 */
#include "trip/trip_dialogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/fakes/case_name.h"
#include "tests/fakes/fakes.h"
#include "tests/fakes/scripted_answers.h"

namespace rp {
namespace {

using testing::raised;

// The prompts must match to the last blank, as the recorded ones are compared whole. The short
// names keep the expected sequences readable as a path: leg, position, edit, printout, title,
// another run.
const std::string L = "leg:";
const std::string P = "latitude longitude : ";
const std::string E = "Edit data (y/n)? ";
const std::string R = "Printout (y/n)? ";
const std::string T = "Trip Title : ";
const std::string A = "Another run: Edit data, Delete all prior data, or Quit (e/d/q)? ";

// The roles a dialogue runs on, faked.
struct DialogueFakes {
  // The order of these members matters: the screen model, the console and the channel table are
  // built from the ones above them.
  testing::FakeScreen screen;
  testing::FakeTone tone;
  testing::MemoryStdHandles handles;
  testing::ThrowingEnding ending;
  testing::RecordingDevices devices;
  ScreenModel model{screen, ending};
  Console console{model, tone, handles};
  ChannelTable channels{devices, ending};
  testing::ScriptedAnswers answers;
  Arithmetic arithmetic{ending};
};

// The fakes are a base class, so they exist before the dialogue member that is constructed from
// them and outlive it.
class DialogueTest : public ::testing::Test, public DialogueFakes {
 protected:
  // Runs the dialogue on the answers; true when run returned (Q was given).
  bool runDialogue(TripDialogue& which, std::vector<std::string> script) {
    // Answers are added to the queue and not replaced, so a test gives its whole script in one
    // call.
    for (auto& a : script) {
      answers.add(a);
    }
    // When the script runs out the fake throws, which is how a test stops the dialogue in the
    // middle. Other exceptions pass through to the test.
    try {
      which.run();
      return true;
    } catch (const testing::AnswersExhausted&) {
      return false;
    }
  }
  bool runWith(std::vector<std::string> script) { return runDialogue(dialogue, std::move(script)); }

  // How many rows of the screen show exactly this text.
  int rowsShowing(const std::string& text) const {
    // The text must equal a whole row once trimmed; a row that merely contains it does not count.
    int rows = 0;
    for (int r = 1; r <= 25; ++r) {
      rows += screen.trimmedRow(r) == text ? 1 : 0;
    }
    return rows;
  }

  // Each refused answer sounds one tone, so the number of tones is the number of refusals.
  int refusals() const { return static_cast<int>(tone.tones.size()); }

  TripDialogue dialogue{console, answers, channels, arithmetic, ending};
};

struct PathCase {
  const char* name;
  std::vector<std::string> answers;
  std::vector<std::string> prompts;
  int refusals;
};

class DialoguePaths : public DialogueTest, public ::testing::WithParamInterface<PathCase> {};

// Every path ends with a q at the another-run question, so run must return. Comparing the complete
// prompt list catches a question too many as well as one left out.
TEST_P(DialoguePaths, AskThePromptsInTheirOrder) {
  const PathCase& c = GetParam();
  EXPECT_TRUE(runWith(c.answers));
  EXPECT_EQ(answers.prompts, c.prompts);
  EXPECT_EQ(refusals(), c.refusals);
}

// The leg prompt takes q or Q exactly; "q " with a blank is a refused leg. At the yes/no questions
// everything but y or Y, even "yes" or nothing, means no. The another-run question sounds a tone
// and asks again for anything but e, d or q. A refused position, such as one with five digits,
// leads back to the leg prompt and not to the position.
INSTANTIATE_TEST_SUITE_P(
    Paths, DialoguePaths,
    ::testing::Values(
        PathCase{"QuitAtOnce", {"q", "n", "n", "q"}, {L, E, R, A}, 0},
        PathCase{"CapitalsAndEmptyAnswers", {"Q", "", "", "Q"}, {L, E, R, A}, 0},
        PathCase{"QWithABlankIsALegAnswer",
                 {"q ", " q", "q1", "quit", "q", "n", "n", "q"},
                 {L, L, L, L, L, E, R, A},
                 4},
        PathCase{"EditYes", {"q", "y", "q", "Y", "q", "n", "n", "q"}, {L, E, L, E, L, E, R, A}, 0},
        PathCase{"YesIsNo", {"q", "yes", "N", "q"}, {L, E, R, A}, 0},
        PathCase{"AnotherRunRefusesUntilQED",
                 {"q", "n", "n", "x", "", "y", "quit", "Q"},
                 {L, E, R, A, A, A, A, A},
                 4},
        PathCase{
            "EditAgain", {"q", "n", "n", "e", "q", "n", "n", "q"}, {L, E, R, A, L, E, R, A}, 0},
        PathCase{"DeleteGoesToLegPrompt",
                 {"q", "n", "n", "D", "q", "n", "n", "q"},
                 {L, E, R, A, L, E, R, A},
                 0},
        PathCase{
            "LegThenPosition", {"1", "413000 710000", "q", "n", "n", "q"}, {L, P, L, E, R, A}, 0},
        PathCase{"RefusedPositionGoesBackToLeg",
                 {"1", "41300 710000", "q", "n", "n", "q"},
                 {L, P, L, E, R, A},
                 1},
        PathCase{"Printout", {"q", "n", "y", "title", "q"}, {L, E, R, T, A}, 0}),
    rp::testing::caseName);

// The banner's rows from the top of the screen, and nothing below them.
void expectBannerAlone(const testing::FakeScreen& screen, const std::vector<std::string>& banner) {
  for (std::size_t i = 0; i < banner.size(); ++i) {
    EXPECT_EQ(screen.trimmedRow(static_cast<int>(i) + 1), banner[i]) << "row " << i + 1;
  }
  // The banner fills nine rows, the last of them blank, so row 10 is the first that has to be
  // empty.
  for (int r = 10; r <= 25; ++r) {
    EXPECT_EQ(screen.trimmedRow(r), "") << "row " << r;
  }
}

TEST_F(DialogueTest, StartsOnAClearedScreenWithTheBanner) {
  // The screen is filled first, so that a row the dialogue failed to clear would show. With no
  // answers the run stops at the first leg prompt, before anything is shown below the banner.
  screen.fill('x');
  EXPECT_FALSE(runWith({}));
  const std::vector<std::string> banner = {
      std::string(27, ' ') + "ROUTEPLOTTER",
      "",
      std::string(17, ' ') + "Input leg# (0 for origin) or <q> to quit",
      std::string(14, ' ') + "Input latitude longitude in form ddmmmm ddmmmm",
      std::string(13, ' ') + "Use exactly 6 digits for each and 1 space between",
      std::string(12, ' ') + "(Ignore minutes decimal point and use 0's as reqd)",
      std::string(13, ' ') + "Data may be edited by reentering leg# at any time",
      std::string(25, ' ') + "50 legs maximum",
      ""};
  expectBannerAlone(screen, banner);
}

TEST_F(DialogueTest, EachEndOfEntryShowsTheWholeTripAgain) {
  EXPECT_TRUE(runWith(
      {"0", "413000 710000", "1", "420000 702500", "q", "n", "n", "e", "q", "n", "n", "q"}));
  // The count is the number of the last leg and not of the points: origin and leg 1 give 1.
  EXPECT_EQ(dialogue.legCount(), 1);
  int legOneLines = 0;
  for (int r = 1; r <= 24; ++r) {
    // The search is held to position 0, so this asks whether the row begins with leg 1's line. One
    // such row per end of entry makes two, and the first table stays on the screen.
    if (screen.trimmedRow(r).rfind(" 1:  42", 0) == 0) {
      ++legOneLines;
    }
  }
  EXPECT_EQ(legOneLines, 2);
}

// Leg 5 lies beyond the gap at 3 and 4, so the count at the end of entry stops at 2. Delete clears
// slots 0 to 2 and leaves 5 as typed.
TEST_F(DialogueTest, DeleteClearsOnlyTheCountedLegs) {
  EXPECT_TRUE(runWith({"0", "413000 710000", "1", "420000 702500", "2", "412030 695015", "5",
                       "411500 712000", "q", "n", "n", "d", "q", "n", "n", "q"}));
  const LegTable& legs = dialogue.legs();
  EXPECT_EQ(legs[0].latitude, 0.0F);
  EXPECT_EQ(legs[1].latitude, 0.0F);
  EXPECT_EQ(legs[2].legMiles, 0.0F);
  EXPECT_EQ(legs[5].lonDegrees, 71.0F);
  // legCount stays until the next end of entry counts again.
  EXPECT_EQ(dialogue.legCount(), 0);
}

// One open and one close show that the printer is released after the table. The title is printed
// in capitals and followed by an empty line, which makes ten characters with the line ends.
TEST_F(DialogueTest, PrintoutOpensThePrinterBeforeTheTitleAndClosesIt) {
  EXPECT_TRUE(runWith({"q", "n", "y", "spring", "q"}));
  const testing::RecordingDevice& printer = devices.device("LPT1");
  EXPECT_EQ(printer.opens, 1);
  EXPECT_EQ(printer.closes, 1);
  EXPECT_FALSE(printer.open);
  EXPECT_EQ(printer.bytes.substr(0, 10), "SPRING\r\n\r\n");
}

// The answers are queued by hand because the runDialogue helper would hide the normal path: this
// run has to end by a raised error, whose number is checked. The title prompt is missing from the
// list, so the printer is opened before it is asked.
TEST_F(DialogueTest, APrinterThatCannotBeOpenedEndsTheProgramBeforeTheTitle) {
  devices.unavailable = {"LPT1"};
  answers.add("q");
  answers.add("n");
  answers.add("y");
  EXPECT_EQ(raised([&] { dialogue.run(); }), ErrorNumber::kDeviceUnavailable);
  EXPECT_EQ(answers.prompts, (std::vector<std::string>{L, E, R}));
}

// The printer is not kept open between printouts; going round through e opens and closes it again.
TEST_F(DialogueTest, TwoPrintoutsOpenThePrinterTwice) {
  EXPECT_TRUE(runWith({"q", "n", "y", "a", "e", "q", "n", "y", "b", "q"}));
  EXPECT_EQ(devices.device("LPT1").opens, 2);
  EXPECT_EQ(devices.device("LPT1").closes, 2);
}

// --- The world run ------------------------------------------------------------

class WorldDialogueTest : public DialogueTest {
 protected:
  // This second dialogue shares the fakes with the default one of the base class. A test runs one
  // of the two, so the recorded prompts and tones belong to that one.
  TripDialogue world{console, answers, channels, arithmetic, ending, PositionForm::kWorld};

  bool runWorld(std::vector<std::string> script) { return runDialogue(world, std::move(script)); }
};

// The world banner has other words but the same nine rows, so the check for empty rows from 10
// down holds for both forms.
TEST_F(WorldDialogueTest, TheBannerTellsTheWorldFormAndItsCommandsInTheSameRows) {
  screen.fill('x');
  EXPECT_FALSE(runWorld({}));
  const std::vector<std::string> banner = {
      std::string(27, ' ') + "ROUTEPLOTTER",
      "",
      std::string(17, ' ') + "Input leg# (0 for origin) or <q> to quit",
      std::string(13, ' ') + "Input latitude longitude with N or S and E or W:",
      std::string(11, ' ') + "41 30.00N 071 00.00W   33 51.5S 151 12.7E   41.5N 71W",
      std::string(12, ' ') + "(blanks, degree and minute marks as you write them)",
      std::string(13, ' ') + "Data may be edited by reentering leg# at any time",
      std::string(7, ' ') + "50 legs maximum  -  ? at leg: lists insert, delete, reverse, undo",
      ""};
  expectBannerAlone(screen, banner);
}

// A latitude of 0 is a real position here and must not be taken for an empty slot. If it were, the
// count would stop before leg 1. 30 miles down to the equator and 13 beyond it make 43, due south.
TEST_F(WorldDialogueTest, APositionOnTheEquatorIsALegOfTheTrip) {
  // Quito's coast: from the north across the equator and on to the south.
  EXPECT_TRUE(runWorld({"0", "0 30.00N 80 30.00W", "1", "0 00.00N 80 30.00W", "2",
                        "0 13.00S 80 30.00W", "q", "n", "n", "q"}));
  EXPECT_EQ(world.legCount(), 2);
  EXPECT_NEAR(world.legs()[2].cumulativeMiles, 43.0, 1e-4);
  EXPECT_NEAR(world.legs()[2].bearing, 180.0, 1e-3);
}

// In the world form a leg counts when it is marked as entered. If delete left that mark on legs 1
// and 2, they would join the new origin and the count would be 2 again.
TEST_F(WorldDialogueTest, DeleteEmptiesTheCountedLegsForTheWorldCountToo) {
  EXPECT_TRUE(runWorld({"0", "0N 80W", "1", "1N 80W", "2", "2N 80W", "q", "n", "n", "d", "0",
                        "5N 80W", "q", "n", "n", "q"}));
  // After d, legs 1 and 2 are empty again; leg 0 alone is the trip.
  EXPECT_EQ(world.legCount(), 0);
  EXPECT_TRUE(world.legs()[0].entered);
  EXPECT_FALSE(world.legs()[1].entered);
  EXPECT_FALSE(world.legs()[2].entered);
}

// A route has no gaps: a leg that would leave one is refused before its
// position is asked, and the line names the leg to type next.
struct GapCase {
  const char* name;
  std::vector<std::string> answers;
  std::vector<std::string> prompts;
  std::string line;  // the refusal's line, empty when there is none
};

// The ending common to all cases, q n n q and its four prompts, is appended in the test, so each
// case lists just its own answers and prompts.
class WorldGaps : public WorldDialogueTest, public ::testing::WithParamInterface<GapCase> {};

TEST_P(WorldGaps, AreRefusedNamingTheNextLeg) {
  const GapCase& c = GetParam();
  std::vector<std::string> script = c.answers;
  script.insert(script.end(), {"q", "n", "n", "q"});
  EXPECT_TRUE(runWorld(script));
  std::vector<std::string> prompts = c.prompts;
  prompts.insert(prompts.end(), {L, E, R, A});
  EXPECT_EQ(answers.prompts, prompts);
  // A refusal must appear once on the screen and sound one tone; an empty line in the case means
  // that neither a message nor a tone is expected.
  EXPECT_TRUE(c.line.empty() || rowsShowing(c.line) == 1) << c.line;
  EXPECT_EQ(refusals(), c.line.empty() ? 0 : 1);
}

// The next leg is the first empty one: after legs 0 and 1 it is 2, so 3 is refused, while typing 0
// again replaces a filled leg and leaves no gap. A refused leg adds one leg prompt and no position
// prompt to the list.
INSTANTIATE_TEST_SUITE_P(
    Legs, WorldGaps,
    ::testing::Values(
        GapCase{
            "FirstLegBeforeTheOrigin", {"1"}, {L}, "Leg 1 would leave a gap: the next leg is 0"},
        GapCase{"OneLegTooFar",
                {"0", "0N 80W", "1", "1N 80W", "3"},
                {L, P, L, P, L},
                "Leg 3 would leave a gap: the next leg is 2"},
        GapCase{"TheNextLegIsTaken", {"0", "0N 80W", "1", "1N 80W"}, {L, P, L, P}, ""},
        GapCase{"AFilledLegIsRetyped",
                {"0", "0N 80W", "1", "1N 80W", "0", "2N 80W"},
                {L, P, L, P, L, P},
                ""},
        GapCase{
            "TheLastLegOfAnEmptyTrip", {"50"}, {L}, "Leg 50 would leave a gap: the next leg is 0"}),
    rp::testing::caseName);

// The gap rule belongs to the world form. Here leg 5 is stored straight after the origin, without
// a tone.
TEST_F(DialogueTest, TheDefaultRunTakesALegPastAGapAsSpecified) {
  EXPECT_TRUE(runWith({"0", "413000 710000", "5", "411500 712000", "q", "n", "n", "q"}));
  EXPECT_EQ(refusals(), 0);
  EXPECT_EQ(dialogue.legs()[5].lonDegrees, 71.0F);
}

// Delete all on a route file asks first; only y deletes.
struct DeleteCase {
  const char* name;
  std::string answer;
  bool deleted;
};

class ConfirmedDelete : public WorldDialogueTest,
                        public ::testing::WithParamInterface<DeleteCase> {};

// Naming the route file is what turns the question on; the other world tests delete without it.
// The question counts points and not legs, so the origin and leg 1 are 2 points.
TEST_P(ConfirmedDelete, OnlyYesDeletes) {
  world.confirmDeleteOf("SydHob.gpx");
  const DeleteCase& c = GetParam();
  EXPECT_TRUE(
      runWorld({"0", "0N 80W", "1", "1N 80W", "q", "n", "n", "d", c.answer, "q", "n", "n", "q"}));
  const std::string question = "Delete all 2 points of SydHob.gpx (y/n)? ";
  // After a delete the dialogue returns to the leg prompt and uses up the rest of the script.
  // After a refusal to delete, the first q already ends the run and the remaining answers are left
  // over.
  const std::vector<std::string> afterDelete =
      c.deleted ? std::vector<std::string>{L, E, R, A} : std::vector<std::string>{A};
  std::vector<std::string> prompts = {L, P, L, P, L, E, R, A, question};
  prompts.insert(prompts.end(), afterDelete.begin(), afterDelete.end());
  // Not deleted, "q" answers the another-run question again and ends it.
  EXPECT_EQ(answers.prompts, prompts);
  EXPECT_EQ(rowsShowing("Nothing deleted"), c.deleted ? 0 : 1);
  EXPECT_EQ(world.legs()[0].entered, !c.deleted);
  EXPECT_EQ(world.legs()[1].entered, !c.deleted);
}

// A full "yes" does not delete, in line with the other yes/no questions; nor does q, which here is
// just an answer other than y.
INSTANTIATE_TEST_SUITE_P(
    Answers, ConfirmedDelete,
    ::testing::Values(DeleteCase{"Yes", "y", true}, DeleteCase{"CapitalYes", "Y", true},
                      DeleteCase{"No", "n", false}, DeleteCase{"Empty", "", false},
                      DeleteCase{"YesInFull", "yes", false}, DeleteCase{"Quit", "q", false}),
    rp::testing::caseName);

// With no point entered there is nothing to lose, so d goes straight back to the leg prompt even
// though a file is named.
TEST_F(WorldDialogueTest, AnEmptyRouteIsDeletedWithoutAQuestion) {
  world.confirmDeleteOf("SydHob.gpx");
  EXPECT_TRUE(runWorld({"q", "n", "n", "d", "q", "n", "n", "q"}));
  EXPECT_EQ(answers.prompts, (std::vector<std::string>{L, E, R, A, L, E, R, A}));
}

// In the world run a failed printout is one line and the dialogue goes on
// at the next question, the trip untouched.
class WorldPrintoutTest : public DialogueTest {
 protected:
  bool runWorld(std::vector<std::string> script) { return runDialogue(world, std::move(script)); }

  // The channel table of this dialogue reports its errors through PrintoutEnding instead of the
  // plain ending, which lets a printer error come back to the dialogue. It must be declared before
  // the table, and the table before the dialogue.
  PrintoutEnding printoutEnding{ending};
  ChannelTable printers{devices, printoutEnding};
  TripDialogue world{console, answers, printers, arithmetic, ending, PositionForm::kWorld};
};

// The title prompt is absent: after y the dialogue reports the printer on one line and goes
// straight to the another-run question. The origin typed before is still there.
TEST_F(WorldPrintoutTest, APrinterThatCannotBeOpenedIsToldBeforeTheTitle) {
  devices.unavailable = {"LPT1"};
  EXPECT_TRUE(runWorld({"0", "0N 80W", "q", "n", "y", "q"}));
  EXPECT_EQ(answers.prompts, (std::vector<std::string>{L, P, L, E, R, A}));
  EXPECT_EQ(rowsShowing("Printer LPT1 not available: it cannot be opened"), 1);
  EXPECT_TRUE(world.legs()[0].entered);
}

// The device takes three bytes and then fails, so just "FIR" of the capital title arrives. The
// second printout opens the printer again, fails without adding a byte and closes it too.
TEST_F(WorldPrintoutTest, AFailureMidwayClosesThePrinterAndAnotherPrintoutCanBeAsked) {
  testing::RecordingDevice& printer = devices.device("LPT1");
  printer.failAt = 3;
  printer.failure = DeviceWrite::kOutOfPaper;
  EXPECT_TRUE(runWorld({"0", "0N 80W", "q", "n", "y", "first", "e", "q", "n", "y", "ab", "q"}));
  EXPECT_EQ(answers.prompts, (std::vector<std::string>{L, P, L, E, R, T, A, L, E, R, T, A}));
  EXPECT_EQ(printer.opens, 2);
  EXPECT_EQ(printer.closes, 2);
  EXPECT_FALSE(printer.open);
  // The paper is still out at the second printout.
  EXPECT_EQ(rowsShowing("Printout to LPT1 failed: Out of paper"), 2);
  EXPECT_EQ(printer.bytes, "FIR");
}

// Three characters had gone out when the write failed. Without a reset the channel would still
// stand at column 3, and the next printout would start its layout from there.
TEST_F(WorldPrintoutTest, AFailedPrintoutLeavesThePrinterAtItsFirstColumn) {
  testing::RecordingDevice& printer = devices.device("LPT1");
  printer.failAt = 3;
  EXPECT_FALSE(runWorld({"0", "0N 80W", "q", "n", "y", "first"}));
  EXPECT_EQ(answers.prompts.back(), A);
  EXPECT_EQ(printers.printerState(Printer::kLpt1).column, 0);
}

// A world position that lacks its longitude is asked again at once, so P appears twice in a row.
// The default form goes back to the leg prompt instead.
TEST_F(WorldDialogueTest, RefusalsStayAtThePositionPrompt) {
  EXPECT_TRUE(runWorld({"0", "41 30.00N", "41 30.00N 71W", "q", "n", "n", "q"}));
  EXPECT_EQ(answers.prompts, (std::vector<std::string>{L, P, P, L, E, R, A}));
  EXPECT_EQ(refusals(), 1);
}

TEST_F(WorldDialogueTest, ThePrintoutHasTheWorldTable) {
  EXPECT_TRUE(runWorld({"0", "49 29N 0 06E", "1", "49 17N 0 15W", "q", "n", "y", "havre", "q"}));
  const std::string& printed = devices.device("LPT1").bytes;
  EXPECT_EQ(printed,
            "HAVRE\r\n\r\n\r\n"
            "Leg Latitude    Longitude     N Miles    Cum NM Bearing\r\n\r\n"
            " 0: 49~29.00'N  000~06.00'E      0.00      0.00    0.0~\r\n"
            " 1: 49~17.00'N  000~15.00'W     18.19     18.19  228.7~\r\n");
}

// The commands at "leg:", each case on a world run of its own.
struct WorldRun : DialogueFakes {
  // A plain struct and not a fixture, so one test can build a fresh dialogue with empty fakes for
  // each case of its table.
  TripDialogue world{console, answers, channels, arithmetic, ending, PositionForm::kWorld};

  // Legs 0 to 4 at 10N to 14N, then these answers, then the end.
  bool afterFive(const std::vector<std::string>& more) {
    // The latitude names the point: leg 0 is at 10 and leg 4 at 14, so a list of degrees shows
    // which points remain and in which order.
    std::vector<std::string> script = {"0",       "10N 70W", "1",       "11N 70W", "2",
                                       "12N 70W", "3",       "13N 70W", "4",       "14N 70W"};
    script.insert(script.end(), more.begin(), more.end());
    script.insert(script.end(), {"q", "n", "n", "q"});
    return run(script);
  }
  bool run(const std::vector<std::string>& script) {
    for (const auto& a : script) answers.add(a);
    try {
      world.run();
      return true;
    } catch (const testing::AnswersExhausted&) {
      return false;
    }
  }
  int refusals() const { return static_cast<int>(tone.tones.size()); }
  // The trip's points by their degrees of latitude, in order.
  std::vector<int> points() const {
    std::vector<int> shown;
    // Stops at the first slot that is not entered, so a hole left by an edit would show as a trip
    // that is too short.
    for (int leg = 0; leg <= kLastLeg && world.legs()[leg].entered; ++leg) {
      // The minutes are dropped: 41 29.00N is listed as 41.
      shown.push_back(static_cast<int>(world.legs()[leg].latDegrees));
    }
    return shown;
  }
  bool onScreen(const std::string& row) const {
    for (int r = 1; r <= 25; ++r) {
      if (screen.trimmedRow(r) == row) return true;
    }
    return false;
  }
};

using Points = std::vector<int>;
const Points kFive = {10, 11, 12, 13, 14};

TEST(WorldEditTest, InsertDeleteReverseAndUndoEditTheTrip) {
  struct Case {
    std::vector<std::string> answers;
    Points points;
  };
  // An insert goes before the point named and moves the later ones up; a delete closes the gap. In
  // the combined case 10 11 20 12 13 14 loses slot 4, which is 13, and is then reversed to 14 12
  // 20 11 10. Undo takes back one change at a time, and typing a leg is a change too, so a single
  // u removes leg 4 and five empty the trip.
  const Case cases[] = {
      {{"insert 2", "20N 70W"}, {10, 11, 20, 12, 13, 14}},
      {{"i 0", "20N 70W"}, {20, 10, 11, 12, 13, 14}},
      {{"delete 4"}, {10, 11, 12, 13}},
      {{"del 0"}, {11, 12, 13, 14}},
      {{"reverse"}, {14, 13, 12, 11, 10}},
      {{"i 2", "20N 70W", "del 4", "reverse"}, {14, 12, 20, 11, 10}},
      {{"i 2", "20N 70W", "del 4", "reverse", "u", "u", "u"}, kFive},
      {{"reverse", "undo", "redo"}, {14, 13, 12, 11, 10}},
      {{"2", "22N 70W", "u"}, kFive},
      {{"u"}, {10, 11, 12, 13}},
      {{"u", "u", "u", "u", "u"}, {}},
  };
  for (const Case& c : cases) {
    WorldRun run;
    EXPECT_TRUE(run.afterFive(c.answers));
    EXPECT_EQ(run.points(), c.points) << ::testing::PrintToString(c.answers);
    EXPECT_EQ(run.refusals(), 0) << ::testing::PrintToString(c.answers);
  }
}

// The trip has legs 0 to 4, so 5 can be neither deleted nor inserted before. Adding at the end is
// done by typing the leg number. Redo has nothing to bring back unless an undo came first.
TEST(WorldEditTest, CommandsThatCannotApplyAreRefusedAtOnceAndChangeNothing) {
  const std::vector<std::string> refused[] = {
      {"delete 5"}, {"insert 5"}, {"insert 51"}, {"delete x"}, {"del"}, {"redo"}, {"reverse 2"},
  };
  for (const std::vector<std::string>& answers : refused) {
    WorldRun run;
    EXPECT_TRUE(run.afterFive(answers));
    EXPECT_EQ(run.points(), kFive) << ::testing::PrintToString(answers);
    EXPECT_EQ(run.refusals(), 1) << ::testing::PrintToString(answers);
    // No position is asked for.
    EXPECT_EQ(std::count(run.answers.prompts.begin(), run.answers.prompts.end(), P), 5)
        << ::testing::PrintToString(answers);
  }
}

// The first undo takes back leg 1. The second would have to remove the route the run began with,
// so it is refused and point 30 stays.
TEST(WorldEditTest, UndoStopsAtTheTripAsTheRunOpenedIt) {
  WorldRun run;
  LegTable route{};
  route[0].latDegrees = 30.0F;
  route[0].latitude = 30.0F;
  // The slot is filled by hand and needs this mark as well, since the world form counts a point by
  // it.
  route[0].entered = true;
  run.world.startWith(route);
  EXPECT_TRUE(run.run({"1", "31N 70W", "u", "u", "q", "n", "n", "q"}));
  EXPECT_EQ(run.points(), (Points{30}));
  EXPECT_EQ(run.refusals(), 1);
}

TEST(WorldEditTest, AFullTableTakesNoInsertAndAnEmptyTripNoEdit) {
  std::vector<std::string> script;
  // Slots run from 0 to 50, which is 51 points. The latitude equals the leg number throughout, so
  // point 3 still reading 3 shows that the refused insert moved nothing.
  for (int leg = 0; leg <= kLastLeg; ++leg) {
    script.push_back(std::to_string(leg));
    script.push_back(std::to_string(leg % 80) + "N 70W");
  }
  script.insert(script.end(), {"insert 3", "q", "n", "n", "q"});
  WorldRun full;
  EXPECT_TRUE(full.run(script));
  EXPECT_EQ(full.refusals(), 1);
  EXPECT_EQ(full.points().size(), 51U);
  EXPECT_EQ(full.points()[3], 3);

  WorldRun empty;
  // With no point there is nothing to reverse, undo, delete or insert before. Each command gives
  // one tone, and insert asks for no position.
  EXPECT_TRUE(empty.run({"reverse", "u", "delete 0", "insert 0", "q", "n", "n", "q"}));
  EXPECT_EQ(empty.refusals(), 4);
}

// Delete all is a single change in the undo list: one u restores all five points, redo clears them
// again and the last u brings them back.
TEST(WorldEditTest, UndoAfterDeleteAllBringsEveryPointBack) {
  WorldRun run;
  EXPECT_TRUE(run.afterFive({"q", "n", "n", "d", "u", "redo", "u"}));
  EXPECT_EQ(run.points(), kFive);
  EXPECT_EQ(run.refusals(), 0);
}

// The question mark is not a refused leg: it sounds no tone, and the leg prompt follows again. The
// expected lines come from the same list the dialogue is meant to show.
TEST(WorldEditTest, TheQuestionMarkListsTheCommandsAndAsksAgain) {
  WorldRun run;
  EXPECT_TRUE(run.run({"?", "q", "n", "n", "q"}));
  EXPECT_EQ(run.refusals(), 0);
  EXPECT_EQ(run.answers.prompts, (std::vector<std::string>{L, L, E, R, A}));
  for (const std::string_view line : editHelpLines()) {
    EXPECT_TRUE(run.onScreen(std::string(line))) << line;
  }
}

// In the default form the command words are leg answers like any other text, so each of the four
// is refused and the origin keeps its 41.5 degrees.
TEST_F(DialogueTest, TheDefaultRunTakesNoCommand) {
  EXPECT_TRUE(runWith({"0", "413000 710000", "reverse", "u", "?", "del 0", "q", "n", "n", "q"}));
  EXPECT_EQ(refusals(), 4);
  EXPECT_EQ(dialogue.legs()[0].latitude, 41.5F);
}

TEST(WorldEditTest, APositionLineMayEndWithAName) {
  WorldRun run;
  EXPECT_TRUE(run.run({"0", "41 29.00N 071 19.50W Castle Hill", "q", "n", "n", "q"}));
  EXPECT_EQ(run.points(), (Points{41}));
  // The text is split after each F8 because a hex escape goes on for as long as digits follow;
  // joined, the minutes would become part of the escape.
  EXPECT_TRUE(
      run.onScreen("  = 41\xF8"
                   "29.00'N  071\xF8"
                   "19.50'W  Castle Hill"));
}

// The dialogue tells its keeper of every change, and only of changes.
class RecordingKeeper : public TripKeeper {
 public:
  // Keeps a copy of the table for each call, so a test can look at the trip as it was at every
  // change. The note is returned each time; left empty it stands for nothing to report.
  std::optional<Text> tripChanged(const LegTable& table) override {
    tables.push_back(table);
    return note;
  }
  std::vector<LegTable> tables;
  std::optional<Text> note;
};

class DialogueKeepingTest : public DialogueTest {
 protected:
  RecordingKeeper keeper;
};

// Two calls are expected from four answers that touch legs: the first store and the delete.
// Retyping the same position stores equal values and is not reported.
TEST_F(DialogueKeepingTest, AStoredLegAndADeleteAreChangesARefusalIsNot) {
  dialogue.keepTripWith(keeper);
  EXPECT_TRUE(runWith({"0", "413000 710000",  // stored
                       "1", "4200 0702500",   // 12 characters: refused
                       "x",                   // refused
                       "0", "413000 710000",  // the same again: no change
                       "q", "n", "n", "d",    // cleared
                       "q", "n", "n", "q"}));
  // Asserted before the tables are indexed. The first copy still has 41 degrees 30 minutes as
  // 41.5, although the table was cleared afterwards.
  ASSERT_EQ(keeper.tables.size(), 2U);
  EXPECT_EQ(keeper.tables[0][0].latitude, 41.5F);
  EXPECT_EQ(keeper.tables[1][0].latitude, 0.0F);
}

// The script ends after the position, so the run stops at the next leg prompt with the note still
// in place. The result of runWith is ignored for that reason.
TEST_F(DialogueKeepingTest, TheKeepersNoteStandsOnTheLineAfterTheAnswer) {
  dialogue.keepTripWith(keeper);
  keeper.note = "Route not saved to plan.gpx: No space left on device";
  runWith({"0", "413000 710000"});
  // The scripted answers echo nothing: the note follows the banner's nine
  // rows at once, where the line after the answer is.
  EXPECT_EQ(screen.trimmedRow(10), *keeper.note);
  EXPECT_EQ(screen.trimmedRow(11), "");
  EXPECT_EQ(answers.prompts.back(), "leg:");
}

// The route is handed over before run, and q is the first answer, so the table shown comes from
// startWith alone.
TEST_F(DialogueKeepingTest, ALoadedRouteIsTheTripAtTheFirstQ) {
  // Degrees, minutes and the decimal value are separate fields and are filled to agree: 41 degrees
  // 30 minutes is 41.5. The entered mark stays unset, and the default form shows the origin all
  // the same.
  LegTable route{};
  route[0].latDegrees = 41.0F;
  route[0].latMinutes = 30.0F;
  route[0].latitude = 41.5F;
  route[0].lonDegrees = 71.0F;
  route[0].longitude = 71.0F;
  dialogue.startWith(route);
  runWith({"q", "n", "n", "q"});
  // A count of 0 means that the trip has its origin and no leg, so the origin's row is searched
  // for on the screen as well.
  EXPECT_EQ(dialogue.legCount(), 0);
  bool shown = false;
  for (int r = 1; r <= 25; ++r) {
    shown = shown || screen.trimmedRow(r).starts_with(" 0:  41\xF8 30.00'    71\xF8  0.00'");
  }
  EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace rp
