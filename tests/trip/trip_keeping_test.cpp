/*
 * Checks how a trip is kept on disk as GPX, using in-memory fakes for the files. RouteFileKeeper
 * edits the document it was opened with: it is told the loaded table once, then each changed trip,
 * and saves only when something differs, leaving untouched points as they were written.
 * LastTripKeeper instead writes a fresh document for each changed trip and stores legs past a gap
 * in an extension of the route. Both ask a positions object how many slots form the trip and where
 * each one lies. The slots count west as positive, while GPX counts east, so longitudes change
 * sign on the way out and back.
 */
#include "trip/trip_keeping.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "tests/fakes/fake_route_files.h"
#include "tests/fakes/fakes.h"
#include "tests/fakes/linked_xml.h"

namespace rp {
namespace {

using testing::linkedXmlCalls;

// A slot of the fixed form: whole degrees in the degrees fields, the rest
// in the minutes.
LegSlot at(float north, float west) {
  // The cast drops the fraction: at(41.5F, 71.0F) gives 41 degrees 30 minutes north and 71 degrees
  // 0 minutes west. The entered flag is left alone, and FixedFormPositions counts such slots all
  // the same.
  LegSlot slot;
  slot.latitude = north;
  slot.longitude = west;
  slot.latDegrees = static_cast<float>(static_cast<int>(north));
  slot.latMinutes = (north - slot.latDegrees) * 60.0F;
  slot.lonDegrees = static_cast<float>(static_cast<int>(west));
  slot.lonMinutes = (west - slot.lonDegrees) * 60.0F;
  return slot;
}

// The two points are written with different numbers of decimals on purpose: a point that was
// formatted anew would show six, so the tests can see whether its text was left alone.
const std::string kFile = R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx xmlns="http://www.topografix.com/GPX/1/1" version="1.1" creator="x">
  <rte>
    <name>Home</name>
    <rtept lat="41.500000000" lon="-71.000000000">
      <name>Start</name>
    </rtept>
    <rtept lat="42.0" lon="-70.5">
      <name>Turn</name>
    </rtept>
  </rte>
</gpx>
)";

class RouteFileKeeperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    loaded = GpxDocument::load(linkedXmlCalls(), kFile, "plan.gpx", std::nullopt);
    // A fatal failure in SetUp keeps the test body from running, so no test goes on with a null
    // document.
    ASSERT_TRUE(loaded.document) << loaded.refusal;
    table[0] = at(41.5F, 71.0F);
    table[1] = at(42.0F, 70.5F);
    keeper = std::make_unique<RouteFileKeeper>(loaded.document, linkedXmlCalls(), file, positions,
                                               "plan.gpx");
    // Must come before the first tripChanged, as it tells the keeper which slots the points of the
    // file stand for. The table has to hold the file's own positions, or unedited points would
    // look as if they had been typed again.
    keeper->loaded(table);
  }

  GpxDocument::Loaded loaded;
  testing::FakeRouteFile file{kFile};
  FixedFormPositions positions;
  LegTable table{};
  // Declared after file and positions, which it is built with, so it is destroyed before them.
  std::unique_ptr<RouteFileKeeper> keeper;
};

TEST_F(RouteFileKeeperTest, ANewLegBecomesANewPointAndTheOthersKeepTheirText) {
  // 69.75 west is written as -69.750000. The new point has no name, so the keeper calls it after
  // its slot, Leg 2.
  table[2] = at(40.25F, 69.75F);
  EXPECT_EQ(keeper->tripChanged(table), std::nullopt);
  ASSERT_EQ(file.saves.size(), 1U);
  const std::string& saved = file.saves[0];
  EXPECT_NE(saved.find("<rtept lat=\"41.500000000\" lon=\"-71.000000000\">"), std::string::npos);
  EXPECT_NE(saved.find("<rtept lat=\"42.0\" lon=\"-70.5\">"), std::string::npos);
  EXPECT_NE(saved.find("<rtept lat=\"40.250000\" lon=\"-69.750000\"><name>Leg 2</name></rtept>"),
            std::string::npos)
      << saved;
}

TEST_F(RouteFileKeeperTest, ALegTypedAgainTakesTheTypedPositionAndKeepsItsName) {
  // Only the position differs from what was loaded, so the same point is changed in place and its
  // name, Turn, stays inside it.
  table[1] = at(42.125F, 70.0F);
  EXPECT_EQ(keeper->tripChanged(table), std::nullopt);
  ASSERT_EQ(file.saves.size(), 1U);
  EXPECT_NE(file.saves[0].find("<rtept lat=\"42.125000\" lon=\"-70.000000\">\n      <name>Turn"),
            std::string::npos)
      << file.saves[0];
  // The same change again writes nothing new.
  EXPECT_EQ(keeper->tripChanged(table), std::nullopt);
  EXPECT_EQ(file.saves.size(), 1U);
}

TEST_F(RouteFileKeeperTest, AClearedTripLeavesTheRouteEmpty) {
  // Clearing up to slot 1 takes out both loaded points; the route element and its name must
  // survive without them.
  clearLegs(table, 1);
  EXPECT_EQ(keeper->tripChanged(table), std::nullopt);
  ASSERT_EQ(file.saves.size(), 1U);
  EXPECT_EQ(file.saves[0].find("<rtept"), std::string::npos);
  EXPECT_NE(file.saves[0].find("<name>Home</name>"), std::string::npos);
}

TEST_F(RouteFileKeeperTest, AFailedSaveIsToldAndTriedAgainAtTheNextChange) {
  file.failWith = "No space left on device";
  table[2] = at(40.0F, 69.0F);
  // The result is the message for the user, made of the file's name and the reason for the
  // failure; an empty result means there is nothing to report.
  EXPECT_EQ(keeper->tripChanged(table), "Route not saved to plan.gpx: No space left on device");
  EXPECT_TRUE(file.saves.empty());
  file.failWith.reset();
  table[3] = at(39.0F, 68.0F);
  EXPECT_EQ(keeper->tripChanged(table), std::nullopt);
  // One save carries both legs. A failed save must not count as kept, or Leg 2 would be lost here.
  ASSERT_EQ(file.saves.size(), 1U);
  EXPECT_NE(file.saves[0].find("<name>Leg 2</name>"), std::string::npos);
  EXPECT_NE(file.saves[0].find("<name>Leg 3</name>"), std::string::npos);
}

// Three named points, each with a time and an extension of its own.
const std::string kThree = R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx xmlns="http://www.topografix.com/GPX/1/1" version="1.1" creator="x" xmlns:o="urn:o">
  <rte>
    <name>Home</name>
    <rtept lat="41.0" lon="-71.0"><time>2027-01-01T00:00:00Z</time><name>A</name><extensions><o:id>1</o:id></extensions></rtept>
    <rtept lat="42.0" lon="-71.0"><time>2027-01-02T00:00:00Z</time><name>B</name><extensions><o:id>2</o:id></extensions></rtept>
    <rtept lat="43.0" lon="-71.0"><time>2027-01-03T00:00:00Z</time><name>C</name><extensions><o:id>3</o:id></extensions></rtept>
  </rte>
</gpx>
)";

class EditedRouteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    loaded = GpxDocument::load(linkedXmlCalls(), kThree, "plan.gpx", std::nullopt);
    ASSERT_TRUE(loaded.document) << loaded.refusal;
    for (int i = 0; i < 3; ++i) {
      state.legs[i] = at(41.0F + static_cast<float>(i), 71.0F);
      state.legs[i].entered = true;
      // The id ties this slot to the point with that number in the file, counted from 0. The tag's
      // name stays empty, which leaves the name in the file as it is.
      state.tags.at(static_cast<std::size_t>(i)).id = i;
    }
    keeper = std::make_unique<RouteFileKeeper>(loaded.document, linkedXmlCalls(), file, positions,
                                               "plan.gpx");
    keeper->loaded(state.legs);
  }
  // The saved points, each as "name time id", in order.
  std::vector<std::string> savedPoints() const {
    std::vector<std::string> points;
    // Looks at the newest save only, so at least one must have been made before this is called.
    const std::string& saved = file.saves.back();
    // Inside this loop at is a place in the text and hides the function at() above. The search
    // goes on from at + 1 to find the next point rather than the same one.
    for (std::size_t at = saved.find("<rtept"); at != std::string::npos;
         at = saved.find("<rtept", at + 1)) {
      const std::string point = saved.substr(at, saved.find("</rtept>", at) - at);
      // Gives the text between two tags of this point, or "-" when the first is not there. A new
      // point with neither time nor extension thus reads "Leg 1 - -".
      const auto inside = [&](const std::string& open, const std::string& close) {
        const std::size_t from = point.find(open);
        return from == std::string::npos
                   ? std::string("-")
                   : point.substr(from + open.size(), point.find(close, from) - from - open.size());
      };
      points.push_back(inside("<name>", "</name>") + " " + inside("<time>", "</time>") + " " +
                       inside("<o:id>", "</o:id>"));
    }
    return points;
  }

  GpxDocument::Loaded loaded;
  testing::FakeRouteFile file{kThree};
  FixedFormPositions positions;
  TripState state;
  std::unique_ptr<RouteFileKeeper> keeper;
};

using Saved = std::vector<std::string>;

TEST_F(EditedRouteTest, PointsKeepTheirNamesTimesAndExtensionsWhereverTheyMove) {
  ASSERT_TRUE(reverseRoute(state));
  EXPECT_EQ(keeper->tripChanged(state.legs, state.tags), std::nullopt);
  EXPECT_EQ(savedPoints(), (Saved{"C 2027-01-03T00:00:00Z 3", "B 2027-01-02T00:00:00Z 2",
                                  "A 2027-01-01T00:00:00Z 1"}));
  // After the reversal slot 1 still holds B, the middle point, so C and A remain in that order.
  ASSERT_TRUE(deletePoint(state, 1));
  EXPECT_EQ(keeper->tripChanged(state.legs, state.tags), std::nullopt);
  EXPECT_EQ(savedPoints(), (Saved{"C 2027-01-03T00:00:00Z 3", "A 2027-01-01T00:00:00Z 1"}));
}

TEST_F(EditedRouteTest, APointTakenOutComesBackWithAllItHeld) {
  const TripState opened = state;
  clearLegs(state.legs, 2);
  // clearLegs was given the legs only, so the tags are emptied separately.
  state.tags = {};
  EXPECT_EQ(keeper->tripChanged(state.legs, state.tags), std::nullopt);
  EXPECT_TRUE(savedPoints().empty());
  // As an undo gives it back: the file is as the program writes it
  // unedited, byte for byte.
  const std::string unedited =
      *GpxDocument::load(linkedXmlCalls(), kThree, "plan.gpx", std::nullopt).document->serialize();
  // The route was saved empty just before, so the keeper must have held on to the removed points
  // and must find them again by their ids, with time, name and extension.
  EXPECT_EQ(keeper->tripChanged(opened.legs, opened.tags), std::nullopt);
  EXPECT_EQ(file.saves.back(), unedited);

  // One point out and back, with a new one before it.
  TripState edited = opened;
  ASSERT_TRUE(deletePoint(edited, 1));
  EXPECT_EQ(keeper->tripChanged(edited.legs, edited.tags), std::nullopt);
  TripState back = opened;
  LegSlot added = at(45.0F, 71.0F);
  // Id 7 belongs to no point of the file, whose ids are 0 to 2, so this one is made new. It also
  // pushes B to slot 2, which shows that B is found by its id and not by its slot.
  ASSERT_TRUE(insertPoint(back, 1, added, PointTag{7, ""}));
  EXPECT_EQ(keeper->tripChanged(back.legs, back.tags), std::nullopt);
  EXPECT_EQ(savedPoints(), (Saved{"A 2027-01-01T00:00:00Z 1", "Leg 1 - -",
                                  "B 2027-01-02T00:00:00Z 2", "C 2027-01-03T00:00:00Z 3"}));
}

TEST_F(EditedRouteTest, ATypedNameIsThePointsFromNowOnInUtf8) {
  // B renamed in the console's code page, a new point named, C unnamed.
  state.tags.at(1).name = "\x90tretat";
  LegSlot added = at(45.0F, 71.0F);
  // The angle brackets and the ampersand would break the XML if written raw, so the saved name
  // must have them escaped. C moves on to slot 3 and keeps its name, since its tag has none.
  ASSERT_TRUE(insertPoint(state, 2, added, PointTag{9, "Phare <1> & 2"}));
  EXPECT_EQ(keeper->tripChanged(state.legs, state.tags), std::nullopt);
  EXPECT_EQ(savedPoints(),
            (Saved{"A 2027-01-01T00:00:00Z 1", "\xC3\x89tretat 2027-01-02T00:00:00Z 2",
                   "Phare &lt;1&gt; &amp; 2 - -", "C 2027-01-03T00:00:00Z 3"}));
  // The names stand where the schema has them: after the time.
  EXPECT_NE(file.saves.back().find("<time>2027-01-02T00:00:00Z</time><name>\xC3\x89tretat"),
            std::string::npos);
  // Told again, nothing is written twice.
  EXPECT_EQ(keeper->tripChanged(state.legs, state.tags), std::nullopt);
  EXPECT_EQ(file.saves.size(), 1U);
}

TEST(RouteTagsTest, PointsAreNumberedInOrderWithTheirNamesForTheConsole) {
  const std::string file =
      "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\" creator=\"x\"><rte>"
      "<rtept lat=\"1\" lon=\"1\"><name>\xC3\x89tretat\xC2\x9B</name></rtept>"
      "<rtept lat=\"2\" lon=\"2\"/></rte></gpx>";
  const GpxDocument::Loaded loaded =
      GpxDocument::load(linkedXmlCalls(), file, "plan.gpx", std::nullopt);
  ASSERT_TRUE(loaded.document) << loaded.refusal;
  // Names are converted from UTF-8 to the console's code page. The bytes C2 9B are the control
  // character U+009B, which comes out as a question mark. A point without a name still gets its
  // number.
  const PointTags tags = routeTags(*loaded.document);
  EXPECT_EQ(tags.at(0), (PointTag{0, "\x90tretat?"}));
  EXPECT_EQ(tags.at(1), (PointTag{1, ""}));
  EXPECT_EQ(tags.at(2), PointTag{});
}

TEST(ChartDegreesTest, AreWrittenWithSixDecimalsInEveryLocale) {
  // A locale whose decimal mark is a comma, where the system has one.
  const char* was = std::setlocale(LC_NUMERIC, nullptr);
  // Copied because a later setlocale call may overwrite the string that the pointer refers to.
  const std::string saved = was != nullptr ? was : "C";
  // If the system lacks this locale the call changes nothing and the checks run in the current
  // one. They are EXPECTs, so a failure still reaches the line that restores the locale for later
  // tests.
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  EXPECT_EQ(gpxLatitude(41.508333333), "41.508333");
  EXPECT_EQ(gpxLatitude(-0.0), "0.000000");
  // Rounds to zero, and the minus sign has to go with it.
  EXPECT_EQ(gpxLongitude(-0.0000001), "0.000000");
  // GPX longitudes run from -180 up to but not including 180, so the meridian is written as -180.
  // The next value reaches it only by rounding.
  EXPECT_EQ(gpxLongitude(180.0), "-180.000000");
  EXPECT_EQ(gpxLongitude(-179.9999999), "-180.000000");
  EXPECT_EQ(gpxLongitude(151.2), "151.200000");
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(FixedFormPositionsTest, NorthAndWestArePositiveAndTheTripIsCounted) {
  FixedFormPositions positions;
  LegTable table{};
  EXPECT_EQ(positions.routeLength(table), 0);
  table[0] = at(41.5F, 71.0F);
  EXPECT_EQ(positions.routeLength(table), 1);
  table[1] = at(42.0F, 70.0F);
  table[3] = at(43.0F, 70.0F);  // after a gap: not in the trip
  EXPECT_EQ(positions.routeLength(table), 2);
  const auto degrees = positions.degreesOf(table[0]);
  ASSERT_TRUE(degrees);
  EXPECT_EQ(degrees->north, 41.5);
  EXPECT_EQ(degrees->east, -71.0);
  // 99 degrees and 99.99 minutes of latitude are on no chart; the same
  // west of 180 is east of it.
  EXPECT_FALSE(positions.degreesOf(at(100.6665F, 0.0F)));
  // Degrees and minutes as typed, in double precision.
  LegSlot typed;
  typed.latDegrees = 42.0F;
  typed.lonDegrees = 70.0F;
  // 70 degrees 25 minutes is 70.416667. The nearest float would print as 70.416664, which is why
  // the sum has to be made in double. The longitude field is not filled in, so the result must
  // come from degrees and minutes.
  typed.lonMinutes = 25.0F;
  typed.latitude = 42.0F;
  EXPECT_EQ(gpxLongitude(positions.degreesOf(typed)->east), "-70.416667");
  // 190 west is -190 east, and adding 360 gives 170.
  EXPECT_NEAR(positions.degreesOf(at(10.0F, 190.0F))->east, 170.0, 1e-4);
}

// The last trip of a default run, its leg 0 typed.
class LastTripTest : public ::testing::Test {
 protected:
  void SetUp() override { table[0] = at(41.5F, 71.0F); }

  testing::FakeRouteFiles files;
  testing::LinkedXmlLibrary xml;
  FixedFormPositions positions;
  // Members are initialised in the order they are declared, so this must stay below the three
  // objects it is given.
  LastTripKeeper keeper{files, xml, positions, "Last trip"};
  LegTable table{};
};

TEST_F(LastTripTest, KeepsEachChangedTripAsANewGpxFile) {
  EXPECT_EQ(keeper.tripChanged(table), std::nullopt);
  EXPECT_EQ(keeper.tripChanged(table), std::nullopt);  // the same trip: once
  table[1] = at(42.0F, 70.0F);
  keeper.tripChanged(table);
  ASSERT_EQ(files.lastTrips.size(), 2U);
  EXPECT_NE(files.lastTrips[1].find("<name>Last trip</name>"), std::string::npos);
  EXPECT_NE(files.lastTrips[1].find("<rtept lat=\"42.000000\" lon=\"-70.000000\">"),
            std::string::npos);
  const auto back = GpxDocument::load(linkedXmlCalls(), files.lastTrips[1], "last", std::nullopt);
  ASSERT_TRUE(back.document) << back.refusal;
  EXPECT_EQ(back.document->points().size(), 2U);

  // Without the library, or with a position no chart holds, nothing.
  table[2] = at(95.0F, 70.0F);
  keeper.tripChanged(table);
  xml.available = false;
  table[2] = at(43.0F, 70.0F);
  keeper.tripChanged(table);
  EXPECT_EQ(files.lastTrips.size(), 2U);
}

TEST(LastTripKeeperTest, KeepsTheNamesTypedAndGivesNoneOfItsOwn) {
  testing::FakeRouteFiles files;
  testing::LinkedXmlLibrary xml;
  WorldFormPositions positions;
  LastTripKeeper keeper(files, xml, positions, "Last trip");
  // The tags' ids are left at their defaults here; only the name of point 1 is set. Point 0 must
  // come back without a name, whereas RouteFileKeeper would have called a new point after its leg.
  TripState state;
  for (int leg = 0; leg < 2; ++leg) {
    state.legs[leg].entered = true;
    state.legs[leg].latDegrees = static_cast<float>(41 + leg);
    state.legs[leg].latitude = static_cast<float>(41 + leg);
    state.legs[leg].lonDegrees = static_cast<float>(71 - leg);
    state.legs[leg].longitude = static_cast<float>(71 - leg);
  }
  state.tags.at(1).name = "\x90tretat";
  keeper.tripChanged(state.legs, state.tags);
  ASSERT_EQ(files.lastTrips.size(), 1U);
  const auto back = GpxDocument::load(linkedXmlCalls(), files.lastTrips[0], "last", std::nullopt);
  ASSERT_TRUE(back.document) << back.refusal;
  const PointTags names = routeTags(*back.document);
  EXPECT_EQ(names.at(0).name, "");
  EXPECT_EQ(names.at(1).name, "\x90tretat");
}

// The default run takes legs past a gap; the last trip keeps them beside its
// route, so that --last brings each back into the slot it was typed in.
TEST_F(LastTripTest, LegsPastAGapAreKeptBesideTheRouteAndComeBackIntoTheirSlots) {
  table[1] = at(42.0F, 70.5F);
  table[5] = at(40.5F, 70.0F);
  // Latitude 0 ends the default run's trip, but the longitude was typed.
  table[7].lonDegrees = 10.0F;
  table[7].longitude = 10.0F;
  // Each entry is the slot, north and east, separated by commas, with a space between entries.
  // Slots 0 and 1 are the route and do not appear. West 70 becomes -70, and loading must turn the
  // sign back.
  EXPECT_EQ(legsPastGapText(table, positions), "5,40.500000,-70.000000 7,0.000000,-10.000000");
  keeper.tripChanged(table);
  ASSERT_EQ(files.lastTrips.size(), 1U);

  const auto back = GpxDocument::load(linkedXmlCalls(), files.lastTrips[0], "last", std::nullopt);
  ASSERT_TRUE(back.document) << back.refusal;
  EXPECT_EQ(back.document->points().size(), 2U);
  testing::ThrowingEnding ending;
  Arithmetic arithmetic{ending};
  LegTable loaded{};
  // The route fills slots 0 and 1, and the legs past the gap are then added to the same table.
  ASSERT_EQ(loadRoute(*back.document, loaded, arithmetic), std::nullopt);
  loadLegsPastGap(*back.document, loaded, arithmetic);
  EXPECT_TRUE(loaded[5].entered);
  EXPECT_EQ(loaded[5].latitude, 40.5F);
  EXPECT_EQ(loaded[5].longitude, 70.0F);  // west positive, as typed in either form
  EXPECT_TRUE(loaded[7].entered);
  EXPECT_EQ(loaded[7].longitude, 10.0F);
  for (int leg : {2, 3, 4, 6, 8}) {
    EXPECT_FALSE(loaded[leg].entered) << leg;
  }

  // Once the gap is filled the legs are the route's: none past it.
  table[2] = at(41.0F, 70.2F);
  table[3] = at(41.0F, 70.1F);
  table[4] = at(40.8F, 70.0F);
  keeper.tripChanged(table);
  ASSERT_EQ(files.lastTrips.size(), 2U);
  // Filling slots 2 to 4 joins slot 5 to the route, which now runs from 0 to 5. Slot 6 is still
  // empty, so slot 7 remains in the extension.
  EXPECT_NE(files.lastTrips[1].find("<routeplotter:legs_past_gap>7,0.000000,-10.000000<"),
            std::string::npos)
      << files.lastTrips[1];
}

TEST(LegsPastGapTest, AnEntryThatNamesNoFreeSlotOrNoPositionIsLeftOut) {
  struct Case {
    const char* text;
    int slot;  // the slot filled, or -1 for none
  };
  // White space around an entry is accepted. The others fail for a slot that the route uses or the
  // table lacks, a latitude above 90, too few or too many parts, or text where a number belongs.
  const Case cases[] = {{"5,40.5,-70", 5},   {" 6,1,2\n", 6},      {"1,40.5,-70", -1},
                        {"51,40.5,-70", -1}, {"-3,40.5,-70", -1},  {"5,91,-70", -1},
                        {"5,40.5", -1},      {"5,40.5,-70,1", -1}, {"5x,40.5,-70", -1},
                        {"5,north,-70", -1}};
  for (const Case& c : cases) {
    const std::string file =
        std::string(
            R"(<gpx xmlns="http://www.topografix.com/GPX/1/1" version="1.1" creator="x">)") +
        R"(<rte><extensions><routeplotter:legs_past_gap xmlns:routeplotter="urn:routeplotter:gpx:1">)" +
        c.text +
        R"(</routeplotter:legs_past_gap></extensions><rtept lat="1" lon="1"/><rtept lat="2" )"
        R"(lon="1"/></rte></gpx>)";
    const auto document = GpxDocument::load(linkedXmlCalls(), file, "last", std::nullopt);
    ASSERT_TRUE(document.document) << document.refusal;
    testing::ThrowingEnding ending;
    Arithmetic arithmetic{ending};
    LegTable table{};
    // The route is not loaded into the table, which is empty. Slot 1 is refused all the same,
    // because the document's two points take slots 0 and 1.
    loadLegsPastGap(*document.document, table, arithmetic);
    for (int leg = 0; leg <= kLastLeg; ++leg) {
      // Compares every slot, so an entry that landed in the wrong one fails too. With -1 no slot
      // matches, and all must be empty.
      EXPECT_EQ(table[leg].entered, leg == c.slot) << c.text << " slot " << leg;
    }
  }
}

TEST(LastTripKeeperTest, WritesTheRunsExtrasIntoEachDocument) {
  testing::FakeRouteFiles files;
  testing::LinkedXmlLibrary xml;
  FixedFormPositions positions;
  // The callback receives the document before it is written and can add to it; its arguments
  // become the namespace, prefix, name and text of an element in the route's extensions.
  LastTripKeeper keeper(files, xml, positions, "Last trip", [](GpxDocument& document) {
    document.setRouteExtension("urn:x", "x", "speed", "6.50");
  });
  LegTable table{};
  table[0] = at(41.5F, 71.0F);
  keeper.tripChanged(table);
  ASSERT_EQ(files.lastTrips.size(), 1U);
  EXPECT_NE(files.lastTrips[0].find("<x:speed>6.50</x:speed>"), std::string::npos);
}

}  // namespace
}  // namespace rp
