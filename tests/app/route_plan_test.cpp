/*
 * Tests how the speed, departure and variation of a passage plan are kept in a GPX document and
 * read back. writeKeptPlan puts the plan into the document; after a reload, readRoutePlan and then
 * readKeptPlan fill a fresh plan from it. The other two tests call readKeptPlan without a reload,
 * to check that command-line values win and that unreadable text changes nothing.
 */
#include "app/route_plan.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/fakes/fake_time_zone.h"
#include "tests/fakes/linked_xml.h"

namespace rp {
namespace {

using testing::linkedXmlCalls;

// The whole plan of a run comes back from the last trip as it was: the
// departure in the zone it was given in, so every time shows alike.
TEST(KeptPlanTest, ComesBackWholeInTheZoneItWasGivenIn) {
  struct Case {
    const char* name;
    Departure departure;
  };
  // 2027-06-14T16:00:30Z, a departure with seconds.
  constexpr std::int64_t kInstant = 1'812'988'830;
  // Offsets are seconds east of UTC: 5 * 3600 + 30 * 60 is 19800, or +05:30. The west offset
  // equals New York's summer time, so it must come back as a fixed offset and not as local.
  const Case cases[] = {{"utc", {kInstant, ZoneKind::utc, 0}},
                        {"local", {kInstant, ZoneKind::local, 0}},
                        {"east", {kInstant, ZoneKind::fixedOffset, 5 * 3600 + 30 * 60}},
                        {"west", {kInstant, ZoneKind::fixedOffset, -4 * 3600}}};
  testing::TableZone zone = testing::newYork2027();
  for (const Case& c : cases) {
    // A new document for each case, because the first write has to report a change.
    const std::unique_ptr<GpxDocument> document = GpxDocument::create(linkedXmlCalls(), "Trip");
    ASSERT_TRUE(document);
    PassagePlan plan;
    plan.speed = parseSpeed("6.5");
    plan.departure = c.departure;
    plan.variation = parseVariation("14.5W");
    EXPECT_TRUE(writeKeptPlan(*document, plan)) << c.name;
    EXPECT_FALSE(writeKeptPlan(*document, plan)) << c.name;  // already kept: no change

    const std::optional<std::string> bytes = document->serialize();
    ASSERT_TRUE(bytes);
    const GpxDocument::Loaded back = GpxDocument::load(linkedXmlCalls(), *bytes, "last", {});
    ASSERT_TRUE(back.document) << back.refusal;
    PassagePlan read;
    // Both readers work on the same plan, and readKeptPlan comes second because it adds to what
    // the plan already holds. Empty settings keep the command line out of it.
    readRoutePlan(*back.document, Settings{}, zone, read);
    readKeptPlan(*back.document, Settings{}, read);
    EXPECT_EQ(read.speed, plan.speed) << c.name;
    EXPECT_EQ(read.departure, plan.departure) << c.name;
    EXPECT_EQ(read.variation, plan.variation) << c.name;
  }
}

TEST(KeptPlanTest, TheCommandLineHoldsOverTheKeptZoneAndVariation) {
  const std::unique_ptr<GpxDocument> document = GpxDocument::create(linkedXmlCalls(), "Trip");
  PassagePlan plan;
  plan.departure = Departure{1'812'988'800, ZoneKind::fixedOffset, 3600};
  plan.variation = parseVariation("3E");
  writeKeptPlan(*document, plan);

  Settings settings;
  settings.departure = parseDeparture("2027-06-14T12:00Z");
  settings.variation = parseVariation("1W");
  PassagePlan given;
  // 2027-06-14T12:00Z in seconds, four hours before the kept departure. The plan starts with the
  // command line's values, and reading must leave them alone.
  given.departure = Departure{1'812'974'400, ZoneKind::utc, 0};
  given.variation = settings.variation;
  PassagePlan read = given;
  readKeptPlan(*document, settings, read);
  EXPECT_EQ(read.departure, given.departure);
  EXPECT_EQ(read.variation, given.variation);
}

TEST(KeptPlanTest, AZoneOrVariationThatCannotBeReadIsLeftUnused) {
  // The texts break the form in different ways: empty, a one-digit hour, hour 25, words, minute
  // 60.
  for (const char* zoneText : {"", "+5:30", "+25:00", "local time", "-04:60", "Zulu"}) {
    const std::unique_ptr<GpxDocument> document = GpxDocument::create(linkedXmlCalls(), "Trip");
    document->setRouteExtension("urn:routeplotter:gpx:1", "routeplotter", "departure_zone",
                                zoneText);
    document->setRouteExtension("urn:routeplotter:gpx:1", "routeplotter", "variation", "abc");
    PassagePlan read;
    read.departure = Departure{1'812'988'800, ZoneKind::utc, 0};
    readKeptPlan(*document, Settings{}, read);
    EXPECT_EQ(read.departure, (Departure{1'812'988'800, ZoneKind::utc, 0})) << zoneText;
    EXPECT_FALSE(read.variation) << zoneText;
  }
}

}  // namespace
}  // namespace rp
