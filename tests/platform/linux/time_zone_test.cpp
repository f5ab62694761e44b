/*
 * Sets the TZ environment variable, builds a LinuxTimeZone and checks the offsets it gives, then
 * how resolveDeparture and zonedTime use it across clock changes. Expected instants are UTC texts
 * turned into seconds with the same parser. TZ belongs to the whole process, so the fixture puts
 * the old value back, and the tests finish with one zone before they set the next.
 */
#include "platform/linux/time_zone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "trip/passage_plan.h"

namespace rp {
namespace {

// Each test sets TZ for itself and gives the old value back.
class LinuxTimeZoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("TZ")) saved_ = old;
  }
  void TearDown() override {
    // An empty saved_ means TZ was absent, which is not the same as set to an empty text, so the
    // variable is removed again.
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  static LinuxTimeZone zoneOf(const char* name) {
    // TZ comes first, so the object sees the new zone whether it reads it at construction or
    // later.
    setenv("TZ", name, 1);
    return LinuxTimeZone();
  }
  // Counts seconds from the civil fields alone, so the text has to be in UTC already.
  static std::int64_t utc(const char* text) {
    return secondsFromCivil(parseDeparture(text).value().civil);
  }

 private:
  std::optional<std::string> saved_;
};

TEST_F(LinuxTimeZoneTest, OffsetsAndNamesFromTheZoneFiles) {
  struct Case {
    const char* zone;
    const char* instant;
    int seconds;
    const char* name;
  };
  // The last TZ is a POSIX rule, not a zone name: five hours west of UTC, daylight time from
  // March's second Sunday to November's first.
  for (const Case& c : {
           Case{"America/New_York", "2027-06-14T16:00Z", -4 * 3600, "EDT"},
           Case{"America/New_York", "2027-01-14T16:00Z", -5 * 3600, "EST"},
           Case{"America/New_York", "2041-01-14T16:00Z", -5 * 3600, "EST"},  // past 2038
           Case{"Pacific/Auckland", "2027-06-14T16:00Z", 12 * 3600, "NZST"},
           Case{"Pacific/Auckland", "2027-01-14T16:00Z", 13 * 3600, "NZDT"},
           Case{"UTC", "2027-06-14T16:00Z", 0, "UTC"},
           Case{"EST5EDT,M3.2.0,M11.1.0", "2027-06-14T16:00Z", -4 * 3600, "EDT"},
       }) {
    LinuxTimeZone zone = zoneOf(c.zone);
    const std::optional<TimeZone::Offset> offset = zone.offsetAt(utc(c.instant));
    ASSERT_TRUE(offset.has_value()) << c.zone;
    EXPECT_EQ(offset->seconds, c.seconds) << c.zone << " " << c.instant;
    EXPECT_EQ(offset->abbreviation, c.name) << c.zone << " " << c.instant;
  }
}

// The same departure in UTC and in local time is the same instant, on the
// far side of the date line too, and a clock change of the zone's own falls
// where its files say.
TEST_F(LinuxTimeZoneTest, LocalDeparturesAreTheInstantsOfUtc) {
  struct Case {
    const char* zone;
    const char* local;
    const char* utcText;
  };
  for (const Case& c : {
           Case{"America/New_York", "2027-06-14T12:00", "2027-06-14T16:00Z"},
           Case{"America/New_York", "2027-11-07T01:30", "2027-11-07T05:30Z"},  // the first 01:30
           Case{"America/New_York", "2027-11-07T02:00", "2027-11-07T07:00Z"},
           Case{"America/New_York", "2027-03-14T03:00", "2027-03-14T07:00Z"},
           Case{"Pacific/Auckland", "2027-06-15T04:00", "2027-06-14T16:00Z"},
           Case{"Pacific/Auckland", "2027-04-04T02:30", "2027-04-03T13:30Z"},  // NZDT, first
           Case{"Pacific/Auckland", "2027-09-26T03:00", "2027-09-25T14:00Z"},
       }) {
    LinuxTimeZone zone = zoneOf(c.zone);
    const std::optional<Departure> departure = resolveDeparture(*parseDeparture(c.local), zone);
    ASSERT_TRUE(departure.has_value()) << c.zone << " " << c.local;
    EXPECT_EQ(departure->instant, utc(c.utcText)) << c.zone << " " << c.local;
  }
  // Clocks jump from 02:00 to 03:00 on these days, so 02:30 has no instant.
  for (const Case& c : {Case{"America/New_York", "2027-03-14T02:30", ""},
                        Case{"Pacific/Auckland", "2027-09-26T02:30", ""}}) {
    LinuxTimeZone zone = zoneOf(c.zone);
    EXPECT_FALSE(resolveDeparture(*parseDeparture(c.local), zone).has_value())
        << c.zone << " " << c.local;
  }
}

TEST_F(LinuxTimeZoneTest, ArrivalsFollowTheClockChanges) {
  LinuxTimeZone zone = zoneOf("Pacific/Auckland");
  const Departure departure = *resolveDeparture(*parseDeparture("2027-04-03T12:00"), zone);
  // 24 hours later the clocks have gone back an hour.
  const ZonedTime arrival = zonedTime(departure.instant + 24 * 3600, departure, zone);
  // The departure is 23:00Z on the 2nd at +13:00; 24 hours later, 23:00Z on the 3rd reads 11:00 on
  // the 4th at +12:00.
  EXPECT_EQ(isoText(arrival), "2027-04-04T11:00+12:00");
  EXPECT_EQ(arrival.abbreviation, "NZST");
}

}  // namespace
}  // namespace rp
