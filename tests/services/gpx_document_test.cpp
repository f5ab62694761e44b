/*
 * Feeds GPX text held in memory to GpxDocument and checks what comes out as text. A load yields
 * either a document or a one-line refusal. A document is then edited through setPoints and the
 * extension setters, written with serialize(), and often loaded again to show that the output
 * reads back. setPoints takes the whole new list of points: an entry with an index keeps that
 * point of the current list, with new coordinates if given, and an entry without one is a new
 * point. The last tests call the decimal and UTF-8 checks directly, without a document.
 */
#include "services/gpx_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fakes/case_name.h"
#include "tests/fakes/linked_xml.h"

namespace rp {
namespace {

using testing::linkedXmlCalls;

// The fixed name "plan.gpx" is the start of the refusal texts compared below, so changing it here
// breaks those expectations. With no route given, the document makes its own choice: the first
// route, or the waypoints when there is no route.
GpxDocument::Loaded load(std::string_view bytes, std::optional<std::string> route = std::nullopt) {
  return GpxDocument::load(linkedXmlCalls(), bytes, "plan.gpx", route);
}

// A chart plotter's export: two routes, waypoints, a track, extensions in
// two namespaces, a comment.
const std::string kPlotterFile = R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx xmlns="http://www.topografix.com/GPX/1/1" xmlns:opencpn="http://www.opencpn.org" xmlns:gpxx="http://www.garmin.com/xmlschemas/GpxExtensions/v3" version="1.1" creator="OpenCPN">
  <metadata>
    <time>2026-06-01T08:00:00Z</time>
  </metadata>
  <wpt lat="41.25" lon="-70.5">
    <name>Buoy</name>
    <sym>Float</sym>
  </wpt>
  <!-- kept as it is -->
  <rte>
    <name>Home</name>
    <extensions>
      <opencpn:planned_speed>6.00</opencpn:planned_speed>
    </extensions>
    <rtept lat="41.500000000" lon="-71.000000000">
      <time>2026-06-01T09:00:00Z</time>
      <name>001</name>
      <sym>diamond</sym>
      <extensions>
        <gpxx:RoutePointExtension><gpxx:Subclass>000000</gpxx:Subclass></gpxx:RoutePointExtension>
      </extensions>
    </rtept>
    <rtept lat='42.0' lon='-70.416666667'>
      <name>002</name>
    </rtept>
  </rte>
  <rte>
    <name>Away</name>
    <rtept lat="-33.85" lon="151.2"><name>Sydney</name></rtept>
  </rte>
  <trk><name>Log</name><trkseg><trkpt lat="41.4" lon="-71.1"/></trkseg></trk>
</gpx>
)";

// A coordinate is held both as the text of the file and as a number. "42.0" must keep its trailing
// zero in the text, because an untouched point is written back from what was read.
TEST(GpxDocumentTest, FirstRouteIsTakenWithItsPointsAsWritten) {
  const auto loaded = load(kPlotterFile);
  // Stops the test before an empty document is dereferenced, and prints the reason for the
  // refusal.
  ASSERT_TRUE(loaded.document) << loaded.refusal;
  const GpxDocument& d = *loaded.document;
  EXPECT_EQ(d.source(), GpxSource::kRoute);
  EXPECT_EQ(d.version(), "1.1");
  EXPECT_EQ(d.routeName(), "Home");
  ASSERT_EQ(d.points().size(), 2U);
  EXPECT_EQ(d.points()[0].latitude, "41.500000000");
  EXPECT_EQ(d.points()[0].name, "001");
  EXPECT_DOUBLE_EQ(d.points()[1].longitudeDegrees, -70.416666667);
  EXPECT_EQ(d.points()[1].latitude, "42.0");
}

// The chosen route decides both the name and the points: "Away" has one point, against two in the
// first route.
TEST(GpxDocumentTest, ARouteIsPickedByName) {
  const auto loaded = load(kPlotterFile, "Away");
  ASSERT_TRUE(loaded.document) << loaded.refusal;
  EXPECT_EQ(loaded.document->routeName(), "Away");
  ASSERT_EQ(loaded.document->points().size(), 1U);
  EXPECT_DOUBLE_EQ(loaded.document->points()[0].latitudeDegrees, -33.85);

  // An unknown name is refused and does not fall back to the first route. The message lists the
  // names in file order, so the user can pick one of them.
  const auto missing = load(kPlotterFile, "Nowhere");
  EXPECT_FALSE(missing.document);
  EXPECT_EQ(missing.refusal,
            "plan.gpx: has no route named \"Nowhere\" (its routes: \"Home\", \"Away\")");
}

TEST(GpxDocumentTest, AnUneditedDocumentWritesBackItsOwnBytes) {
  // The second point's single quotes are what the library writes its own
  // way (and namespace declarations before attributes, as this file has
  // them).
  std::string file = kPlotterFile;
  const auto loaded = load(file);
  ASSERT_TRUE(loaded.document);
  std::string expected = file;
  // 26 is the length of the quoted pair being replaced: 6 for '42.0', 1 for the space, 4 for lon=
  // and 15 for the quoted longitude. Only the quotes differ, so the rest of the file must match
  // byte for byte, comment, track and foreign extensions included.
  expected.replace(expected.find("'42.0' lon='-70.416666667'"), 26,
                   "\"42.0\" lon=\"-70.416666667\"");
  EXPECT_EQ(loaded.document->serialize().value(), expected);
}

// Covers the three kinds of entry in one call: an index alone keeps the point, an index with texts
// changes its coordinates, and texts without an index add a point.
TEST(GpxDocumentTest, AnEditTouchesOnlyTheRoutesPoints) {
  auto loaded = load(kPlotterFile);
  ASSERT_TRUE(loaded.document);
  GpxDocument& d = *loaded.document;
  // Point 0 kept, point 1 typed again, a new point 2.
  d.setPoints({{0, std::nullopt, std::nullopt},
               {1, "42.100000", "-70.500000"},
               {std::nullopt, "41.000000", "-71.250000"}});
  const std::string out = d.serialize().value();

  std::string expected = kPlotterFile;
  // 38 characters are the whole opening tag: 11 up to lat=, 26 for the two values and 1 for the
  // closing bracket. The point's children are not part of the replacement, so its name has to
  // survive the edit.
  expected.replace(expected.find("<rtept lat='42.0' lon='-70.416666667'>"), 38,
                   "<rtept lat=\"42.100000\" lon=\"-70.500000\">");
  // The closing tag is part of the search text so that the insertion lands after the second point,
  // not inside it. The new point takes the line break and four-space indent of its siblings, while
  // its own name stays on the same line.
  const std::string afterSecond = "      <name>002</name>\n    </rtept>";
  expected.insert(expected.find(afterSecond) + afterSecond.size(),
                  "\n    <rtept lat=\"41.000000\" lon=\"-71.250000\"><name>Leg 2</name></rtept>");
  EXPECT_EQ(out, expected);
  ASSERT_EQ(d.points().size(), 3U);
  // The number in a new name is the point's zero-based place in the new list. This is the first
  // point added, yet it is "Leg 2" because two points stand before it.
  EXPECT_EQ(d.points()[2].name, "Leg 2");
  EXPECT_EQ(d.points()[1].name, "002");

  // Reloaded, the kept point's text is exactly as it was.
  const auto again = load(out);
  // Loading the output again shows that the edited text is itself acceptable, beyond matching the
  // expected string.
  ASSERT_TRUE(again.document) << again.refusal;
  EXPECT_EQ(again.document->points()[0].latitude, "41.500000000");
  EXPECT_EQ(again.document->points()[1].latitude, "42.100000");
}

// An empty list removes the points but not the route element: its name and extensions stay, and so
// does the other route, whose point is Sydney.
TEST(GpxDocumentTest, PointsLeftOutGoAndTheRouteStays) {
  auto loaded = load(kPlotterFile);
  ASSERT_TRUE(loaded.document);
  loaded.document->setPoints({});
  const std::string out = loaded.document->serialize().value();
  EXPECT_EQ(out.find("<name>001</name>"), std::string::npos);
  EXPECT_NE(out.find("<name>Home</name>"), std::string::npos);
  EXPECT_NE(out.find("<opencpn:planned_speed>6.00</opencpn:planned_speed>"), std::string::npos);
  EXPECT_NE(out.find("<name>Sydney</name>"), std::string::npos);
  // Then new points are new, with names of their own.
  loaded.document->setPoints({{std::nullopt, "1.000000", "2.000000"}});
  // The earlier edit emptied the list, so numbering starts again at 0 and the old names 001 and
  // 002 do not come back.
  EXPECT_EQ(loaded.document->points()[0].name, "Leg 0");
}

// The new point stands at place 1 and would be "Leg 1", but the point kept before it already has
// that name. The suffix " #2" sets them apart.
TEST(GpxDocumentTest, NewNamesDoNotRepeatTheRoutesNames) {
  const std::string file =
      "<gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\"><rte>"
      "<rtept lat=\"1\" lon=\"1\"><name>Leg 1</name></rtept></rte></gpx>";
  auto loaded = load(file);
  ASSERT_TRUE(loaded.document) << loaded.refusal;
  loaded.document->setPoints({{0, std::nullopt, std::nullopt}, {std::nullopt, "2", "2"}});
  EXPECT_EQ(loaded.document->points()[1].name, "Leg 1 #2");
}

// With no route in the file, the waypoints serve as the list of points. An edit must not alter
// them: it goes into a new route, built from copies of the waypoints.
TEST(GpxDocumentTest, WaypointsMakeTheTripAndANewRouteHoldsItWhenChanged) {
  const std::string file = R"(<?xml version="1.0"?>
<gpx xmlns="http://www.topografix.com/GPX/1/1" version="1.1" creator="gpsbabel">
  <wpt lat="10.5" lon="20.25">
    <name>A</name>
  </wpt>
  <wpt lat="11.5" lon="21.25">
    <name>B</name>
  </wpt>
  <trk><name>T</name></trk>
</gpx>
)";
  auto loaded = load(file);
  ASSERT_TRUE(loaded.document) << loaded.refusal;
  GpxDocument& d = *loaded.document;
  EXPECT_EQ(d.source(), GpxSource::kWaypoints);
  ASSERT_EQ(d.points().size(), 2U);
  EXPECT_EQ(d.points()[1].name, "B");
  // Indices refer to the list in points(), which here comes from the waypoints. Entry 0 copies A
  // as it stands, and entry 1 copies B with other coordinates.
  d.setPoints({{0, std::nullopt, std::nullopt}, {1, "12.000000", "22.000000"}});
  const std::string out = d.serialize().value();
  // The copied children bring their line breaks and indents from the waypoint, so the name and the
  // closing tag sit further left than the new opening tag. The route goes in before the track,
  // which is the order the GPX schema asks for.
  const std::string route =
      "  <rte>\n    <name>Waypoints</name>\n    <rtept lat=\"10.5\" lon=\"20.25\">\n"
      "    <name>A</name>\n  </rtept>\n    <rtept lat=\"12.000000\" lon=\"22.000000\">\n"
      "    <name>B</name>\n  </rtept>\n  </rte>\n  <trk>";
  EXPECT_NE(out.find(route), std::string::npos) << out;
  // The waypoints are as they were.
  EXPECT_NE(out.find("<wpt lat=\"11.5\" lon=\"21.25\">"), std::string::npos);
  const auto again = load(out);
  ASSERT_TRUE(again.document);
  // The output holds both waypoints and a route, and the route wins when it is loaded, so the
  // edited points are the ones found next time.
  EXPECT_EQ(again.document->source(), GpxSource::kRoute);
}

// Both the version and the encoding of the file must survive an edit. In ISO-8859-1 the last
// letter of the name is the single byte E9; in memory it is the UTF-8 pair C3 A9; on writing it
// becomes E9 again.
TEST(GpxDocumentTest, Version10IsWrittenBackAsVersion10) {
  const std::string file =
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
      "<gpx version=\"1.0\" xmlns=\"http://www.topografix.com/GPX/1/0\">"
      "<rte><name>Caf\xE9</name><rtept lat=\"1.0\" lon=\"2.0\"/></rte></gpx>\n";
  auto loaded = load(file);
  ASSERT_TRUE(loaded.document) << loaded.refusal;
  EXPECT_EQ(loaded.document->version(), "1.0");
  EXPECT_EQ(loaded.document->routeName(), "Caf\xC3\xA9");
  loaded.document->setPoints({{0, std::nullopt, std::nullopt}, {std::nullopt, "3", "4"}});
  const std::string out = loaded.document->serialize().value();
  EXPECT_NE(out.find("encoding=\"ISO-8859-1\""), std::string::npos);
  EXPECT_NE(out.find("<name>Caf\xE9</name>"), std::string::npos);
  EXPECT_NE(out.find("xmlns=\"http://www.topografix.com/GPX/1/0\""), std::string::npos);
  // The new point must appear without a namespace declaration of its own, which means that it
  // belongs to the GPX 1.0 namespace of the file around it.
  EXPECT_NE(out.find("<rtept lat=\"3\" lon=\"4\"><name>Leg 1</name></rtept>"), std::string::npos);
}

// The file is accepted with its UTF-7 declaration, but the output has to declare UTF-8. The second
// load shows that the declaration and the written bytes agree.
TEST(GpxDocumentTest, AnEncodingThatWouldNotReadBackGivesWayToUtf8) {
  const std::string file =
      "<?xml version=\"1.0\" encoding=\"UTF-7\"?>\n"
      "<gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\">"
      "<rte><name>R</name><rtept lat=\"1.0\" lon=\"2.0\"/></rte></gpx>\n";
  auto loaded = load(file);
  ASSERT_TRUE(loaded.document) << loaded.refusal;
  loaded.document->setPoints({{0, "3.000000", "4.000000"}});
  const std::string out = loaded.document->serialize().value();
  EXPECT_NE(out.find("encoding=\"UTF-8\""), std::string::npos) << out;
  const auto again = load(out);
  ASSERT_TRUE(again.document) << again.refusal;
  EXPECT_EQ(again.document->points()[0].latitude, "3.000000");
}

// The name given to create() becomes the route's name, but the route element itself appears only
// once points are set.
TEST(GpxDocumentTest, ANewDocumentIsGpx11) {
  auto d = GpxDocument::create(linkedXmlCalls(), "plan");
  ASSERT_TRUE(d);
  // Nothing typed: no route.
  EXPECT_EQ(d->serialize().value().find("<rte>"), std::string::npos);
  d->setPoints({{std::nullopt, "41.500000", "-71.000000"}, {std::nullopt, "42.000000", "-70.5"}});
  const std::string out = d->serialize().value();
  // The whole text is compared, so attribute order, indentation and the final line break are all
  // fixed here. Coordinates go out as typed: "-70.5" is not padded to six decimals like the values
  // beside it.
  EXPECT_EQ(out,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" version=\"1.1\" "
            "creator=\"routeplotter\" xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 "
            "http://www.topografix.com/GPX/1/1/gpx.xsd\">\n"
            "  <rte>\n    <name>plan</name>\n"
            "    <rtept lat=\"41.500000\" lon=\"-71.000000\">\n      <name>Leg 0</name>\n"
            "    </rtept>\n"
            "    <rtept lat=\"42.000000\" lon=\"-70.5\">\n      <name>Leg 1</name>\n"
            "    </rtept>\n  </rte>\n</gpx>\n");
}

// A point's own extension: the point's last element, after the others'
// extensions, in GPX 1.1's <extensions> or, in GPX 1.0, in the point
// itself; taken out again, with extensions made only for it.
TEST(GpxDocumentTest, PointExtensionsAreReadSetAndTakenOut) {
  // This namespace is not in the file, so writing the element must also declare it. Reading looks
  // an element up by namespace and local name; the prefix "our" is passed only when setting.
  const std::string ours = "urn:example:ours";
  auto loaded = load(kPlotterFile);
  ASSERT_TRUE(loaded.document);
  GpxDocument& d = *loaded.document;
  // The two points cover two cases: point 0 already has an extensions element with someone else's
  // content, and point 1 has none.
  d.setPointExtension(0, ours, "our", "mark", "NE");
  d.setPointExtension(1, ours, "our", "mark", "SW");
  EXPECT_EQ(d.pointExtension(0, ours, "mark"), "NE");
  EXPECT_EQ(d.pointExtension(1, ours, "mark"), "SW");
  // The route has two points, so index 2 is past the end. Reading there gives no value and does
  // not fail.
  EXPECT_EQ(d.pointExtension(2, ours, "mark"), std::nullopt);
  const std::string out = d.serialize().value();
  // In point 0 the new element follows the existing extension, on a line of its own with the same
  // indent.
  EXPECT_NE(out.find("</gpxx:RoutePointExtension>\n        <our:mark>NE</our:mark>\n"
                     "      </extensions>\n    </rtept>"),
            std::string::npos)
      << out;
  // In point 1 an extensions element is made to hold the mark. It follows the name and is written
  // on one line.
  EXPECT_NE(out.find("<name>002</name>\n      <extensions><our:mark>SW</our:mark></extensions>\n"
                     "    </rtept>"),
            std::string::npos)
      << out;
  const auto again = load(out);
  ASSERT_TRUE(again.document) << again.refusal;
  EXPECT_EQ(again.document->pointExtension(0, ours, "mark"), "NE");
  // Setting no value removes the element. Point 0 must keep its extensions element for the content
  // that was there before, while point 1 must lose the one made for the mark.
  d.setPointExtension(0, ours, "our", "mark", std::nullopt);
  d.setPointExtension(1, ours, "our", "mark", std::nullopt);
  const std::string back = d.serialize().value();
  EXPECT_EQ(back.find("our:mark"), std::string::npos) << back;
  EXPECT_NE(back.find("<gpxx:RoutePointExtension>"), std::string::npos) << back;
  // The name is again followed directly by the closing tag, so no empty element or extra white
  // space is left behind.
  EXPECT_NE(back.find("<name>002</name>\n    </rtept>"), std::string::npos) << back;

  // GPX 1.0 has no extensions element, so the mark becomes a direct child of the point, after its
  // name.
  const std::string version10 =
      "<?xml version=\"1.0\"?>\n<gpx version=\"1.0\" xmlns=\"http://www.topografix.com/GPX/1/0\">"
      "<rte><name>R</name><rtept lat=\"1.0\" lon=\"2.0\"><name>P</name></rtept></rte></gpx>\n";
  auto old = load(version10);
  ASSERT_TRUE(old.document) << old.refusal;
  old.document->setPointExtension(0, ours, "our", "mark", "SE");
  const std::string written = old.document->serialize().value();
  EXPECT_NE(written.find("<rtept lat=\"1.0\" lon=\"2.0\"><name>P</name><our:mark>SE</our:mark>"
                         "</rtept>"),
            std::string::npos)
      << written;
  // The same reading call finds the mark in its GPX 1.0 place, so callers need not know the
  // version.
  EXPECT_EQ(load(written).document->pointExtension(0, ours, "mark"), "SE");
}

// The file already has planned_speed but not planned_departure, so the two setter calls cover
// changing a value and adding one.
TEST(GpxDocumentTest, RouteExtensionsAreReadAndSet) {
  const std::string opencpn = "http://www.opencpn.org";
  auto loaded = load(kPlotterFile);
  ASSERT_TRUE(loaded.document);
  GpxDocument& d = *loaded.document;
  EXPECT_EQ(d.routeExtension(opencpn, "planned_speed"), "6.00");
  EXPECT_EQ(d.routeExtension(opencpn, "planned_departure"), std::nullopt);
  d.setRouteExtension(opencpn, "opencpn", "planned_speed", "5.50");
  d.setRouteExtension(opencpn, "opencpn", "planned_departure", "2026-06-01T08:00:00Z");
  const std::string out = d.serialize().value();
  // The match ends with the closing tag, which pins the order: the changed speed stays where it
  // was and the departure is added last.
  EXPECT_NE(out.find("      <opencpn:planned_speed>5.50</opencpn:planned_speed>\n"
                     "      <opencpn:planned_departure>2026-06-01T08:00:00Z"
                     "</opencpn:planned_departure>\n    </extensions>"),
            std::string::npos)
      << out;

  // A route with no extensions, in a file without the namespace.
  auto fresh = GpxDocument::create(linkedXmlCalls(), "plan");
  // A new document has no route until points are set, so this call makes the route that the
  // extension then goes into.
  fresh->setPoints({{std::nullopt, "1", "2"}});
  fresh->setRouteExtension(opencpn, "opencpn", "planned_speed", "7");
  EXPECT_EQ(fresh->routeExtension(opencpn, "planned_speed"), "7");
  const std::string made = fresh->serialize().value();
  EXPECT_NE(made.find("xmlns:opencpn=\"http://www.opencpn.org\""), std::string::npos);
  // The GPX schema puts a route's extensions before its points, although the points were set first
  // here. A missing extensions element would give npos and fail this check too.
  EXPECT_LT(made.find("<extensions>"), made.find("<rtept"));
  const auto again = load(made);
  ASSERT_TRUE(again.document) << again.refusal;
  EXPECT_EQ(again.document->routeExtension(opencpn, "planned_speed"), "7");
}

// One file that must be refused. The message leaves out the "plan.gpx: " prefix, which the test
// adds.
struct Refusal {
  const char* name;
  std::string bytes;
  std::string message;
};

std::string gpx(const std::string& body) {
  return "<gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\">" + body + "</gpx>";
}

// Builds a route of n unnamed points in one place. The counts used are chosen around the limit of
// 51: 51 is taken, 52 is refused, and 60 makes a route that is too long to be chosen itself.
std::string points(int n) {
  std::string rte = "<rte><name>Long</name>";
  for (int i = 0; i < n; ++i) {
    rte += "<rtept lat=\"1\" lon=\"1\"/>";
  }
  return gpx(rte + "</rte>");
}

// The same for waypoints, to show that the limit also holds when they stand in for a route.
std::string waypoints(int n) {
  std::string body;
  for (int i = 0; i < n; ++i) {
    body += "<wpt lat=\"1\" lon=\"1\"/>";
  }
  return gpx(body);
}

class GpxRefusalTest : public ::testing::TestWithParam<Refusal> {};

// Compares the complete message, so a change in wording, quoting or counting shows up here.
TEST_P(GpxRefusalTest, IsOneClearLine) {
  const auto loaded = load(GetParam().bytes);
  EXPECT_FALSE(loaded.document);
  EXPECT_EQ(loaded.refusal, "plan.gpx: " + GetParam().message);
  // Equality alone would accept a line break that was also in the expected text, so the one-line
  // rule is checked separately.
  EXPECT_EQ(loaded.refusal.find('\n'), std::string::npos);
}

// Nested entities that grow tenfold at each level: a is 10 letters, b 100, c 1,000 and d 10,000.
// The name in the body uses d, so expanding it would be the costly step that the refusal comes
// before.
const std::string kBomb =
    "<?xml version=\"1.0\"?>\n<!DOCTYPE gpx [\n<!ENTITY a \"aaaaaaaaaa\">\n"
    "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n<!ENTITY c "
    "\"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
    "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">\n]>\n" +
    gpx("<rte><name>&d;</name></rte>");
// Shared by three cases, because the declaration itself is the reason for refusal. The ExternalDtd
// case uses no entity at all and gets the same text.
const std::string kDoctypeRefusal =
    "has a document type declaration (DTD), which a GPX file never has; its entities are "
    "neither read nor expanded";

INSTANTIATE_TEST_SUITE_P(
    Cases, GpxRefusalTest,
    ::testing::Values(
        Refusal{"Empty", "  \n", "is empty, not a GPX file"},
        Refusal{"NotXml", "lat,lon\n41.5,-71\n",
                "is not XML (line 1: Start tag expected, '<' not found)"},
        Refusal{"Unclosed", gpx("<rte>"),
                "is not XML (line 1: Opening and ending tag mismatch: rte line 1 and gpx)"},
        Refusal{"Kml", "<kml xmlns=\"http://www.opengis.net/kml/2.2\"/>",
                "is XML but not a GPX file (its root element is <kml> in "
                "http://www.opengis.net/kml/2.2)"},
        Refusal{"OtherNamespace", "<gpx xmlns=\"urn:x\"/>",
                "is XML but not a GPX file (its root element is <gpx> in urn:x)"},
        Refusal{"NoVersion", "<gpx/>",
                "is a <gpx> element of no GPX version (no GPX namespace, version \"\")"},
        Refusal{"TooManyPoints", points(52),
                "the route \"Long\" has 52 points; the leg table holds 51 (legs 0 to 50)"},
        Refusal{"TooManyWaypoints", waypoints(52),
                "holds 52 waypoints and no route; the leg table holds 51 (legs 0 to 50)"},
        Refusal{"NoLatitude", gpx("<rte><rtept lon=\"1\"><name>X</name></rtept></rte>"),
                "point 1 (\"X\") of the route \"\" has no latitude (lat)"},
        Refusal{"LatitudeOutOfRange",
                gpx("<rte><name>R</name><rtept lat=\"1\" lon=\"1\"/><rtept lat=\"90.5\" "
                    "lon=\"1\"/></rte>"),
                "point 2 of the route \"R\" has a latitude out of range: 90.5 (-90 to 90)"},
        Refusal{"LongitudeOutOfRange", gpx("<wpt lat=\"1\" lon=\"-181\"/>"),
                "point 1 of the waypoints has a longitude out of range: -181 (-180 to 180)"},
        Refusal{"LatitudeNotANumber", gpx("<rte><rtept lat=\"4l.5\" lon=\"1\"/></rte>"),
                "point 1 of the route \"\" has a latitude that is not a number: \"4l.5\""},
        Refusal{"ExponentIsNotDecimal", gpx("<rte><rtept lat=\"1\" lon=\"1e1\"/></rte>"),
                "point 1 of the route \"\" has a longitude that is not a number: \"1e1\""},
        Refusal{"NaN", gpx("<rte><rtept lat=\"NaN\" lon=\"1\"/></rte>"),
                "point 1 of the route \"\" has a latitude that is not a number: \"NaN\""},
        Refusal{"TrackOnly", gpx("<trk><trkseg><trkpt lat=\"1\" lon=\"1\"/></trkseg></trk>"),
                "holds a track but no route or waypoints; gpsbabel makes a route of it: "
                "gpsbabel -i gpx -f plan.gpx -x transform,rte=trk,del -o gpx -F ROUTE.gpx"},
        Refusal{"EntityBomb", kBomb, kDoctypeRefusal},
        Refusal{"ExternalEntity",
                "<!DOCTYPE gpx [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>" +
                    gpx("<rte><name>&x;</name></rte>"),
                kDoctypeRefusal},
        Refusal{"ExternalDtd", "<!DOCTYPE gpx SYSTEM \"/etc/passwd\">" + gpx(""), kDoctypeRefusal},
        Refusal{"UndeclaredEntity", gpx("<rte><name>&x;</name></rte>"),
                "is not XML (line 1: Entity 'x' not defined)"},
        Refusal{"InvalidUtf8", gpx("<rte><name>\xC3\x28</name></rte>"),
                "is not valid UTF-8 (byte 73)"},
        // The library's message has a line end of its own.
        Refusal{"ALineEndInTheLibrarysMessage", "<?xml\x8d vrsio=\"2.0\" encoding=\"U\"?><gpx/>",
                "is not XML (line 1: Input is not proper UTF-8, indicate encoding !?Bytes: 0x8D "
                "0x20 0x76 0x72)"},
        Refusal{"OverlongUtf8", gpx("<rte><name>\xC0\xAF</name></rte>"),
                "is not valid UTF-8 (byte 73)"}),
    testing::caseName);

// A file without routes, waypoints or tracks is still a valid start for a new plan, so it loads
// with no points. A file with just a track is refused in the cases above.
TEST(GpxDocumentTest, AFileWithNothingGivesAnEmptyTrip) {
  const auto loaded = load(gpx("<metadata><name>m</name></metadata>"));
  ASSERT_TRUE(loaded.document) << loaded.refusal;
  EXPECT_EQ(loaded.document->source(), GpxSource::kNothing);
  EXPECT_TRUE(loaded.document->points().empty());
}

// The limit of 51 applies to the chosen route. The first route here has 60 points and must stop
// neither the load nor the save.
TEST(GpxDocumentTest, ARouteByNameIsSavedBesideALongerFirstRoute) {
  std::string file = points(60);
  // 6 is the length of the closing gpx tag, so the second route goes in just before it, after the
  // long one.
  file.insert(file.size() - 6, "<rte><name>Short</name><rtept lat=\"1\" lon=\"1\"/></rte>");
  auto loaded = load(file, "Short");
  ASSERT_TRUE(loaded.document) << loaded.refusal;
  loaded.document->setPoints({{0, std::nullopt, std::nullopt}, {std::nullopt, "2", "2"}});
  const std::optional<std::string> out = loaded.document->serialize();
  ASSERT_TRUE(out);
  EXPECT_NE(out->find("<rtept lat=\"2\" lon=\"2\"><name>Leg 1</name></rtept>"), std::string::npos);
}

// The upper edge of the limit: 51 points fill legs 0 to 50. The refusal cases cover 52.
TEST(GpxDocumentTest, FiftyOnePointsAreTaken) {
  const auto loaded = load(points(51));
  ASSERT_TRUE(loaded.document) << loaded.refusal;
  EXPECT_EQ(loaded.document->points().size(), 51U);
}

// No value means that the text must be refused.
struct DecimalCase {
  const char* text;
  std::optional<double> value;
};

// White space around the number is dropped, but inside it is an error. Digits may be missing on
// one side of the point, as in ".5" and "5.", but not on both. Exponents, hexadecimal, infinity
// and a decimal comma are refused, though common number parsers take some of them.
TEST(GpxDecimalTest, TakesTheSchemasDecimalFormOnly) {
  const DecimalCase cases[] = {
      {"41.5", 41.5},
      {" -71.25\n", -71.25},
      {"+3", 3.0},
      {".5", 0.5},
      {"5.", 5.0},
      {"-0", -0.0},
      {"", std::nullopt},
      {"-", std::nullopt},
      {".", std::nullopt},
      {"1e3", std::nullopt},
      {"1 2", std::nullopt},
      {"inf", std::nullopt},
      {"0x10", std::nullopt},
      {"1,5", std::nullopt},
      {"--1", std::nullopt},
  };
  for (const DecimalCase& c : cases) {
    // The accepted values have exact binary forms, so plain equality is enough.
    EXPECT_EQ(gpxDecimal(c.text), c.value) << c.text;
  }
}

// The reported position is the zero-based offset where the malformed sequence begins, not where
// the decoder gives up. For "ab" followed by a lone C3 it is 2, the place of the lead byte whose
// continuation is missing.
TEST(ValidUtf8Test, RefusesEveryMalformedSequence) {
  struct Case {
    std::string bytes;
    bool valid;
    std::size_t where;
  };
  const Case cases[] = {
      {"plain", true, 0},
      {"\xC2\xB0 and \xE2\x82\xAC and \xF0\x9F\x98\x80", true, 0},
      {"a\x80", false, 1},
      {"ab\xC3", false, 2},
      {"\xE0\x80\xAF", false, 0},      // overlong
      {"\xED\xA0\x80", false, 0},      // a surrogate
      {"\xF4\x90\x80\x80", false, 0},  // past U+10FFFF
      {"\xFF", false, 0},
  };
  for (const Case& c : cases) {
    // 99 lies outside these short strings, so a position that was not set on failure cannot pass
    // for a right one.
    std::size_t where = 99;
    EXPECT_EQ(validUtf8(c.bytes, where), c.valid) << c.bytes;
    // For valid text the position is not checked, so callers should read it only after a failure.
    if (!c.valid) {
      EXPECT_EQ(where, c.where) << c.bytes;
    }
  }
}

}  // namespace
}  // namespace rp
