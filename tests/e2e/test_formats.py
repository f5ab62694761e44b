"""--table --format: the table as text, CSV and GeoJSON from one route, with
the real binary and real readers of the formats: Python's csv module, a
JSON Schema of GeoJSON (tests/e2e/data/geojson.schema.json) and GDAL's
ogrinfo."""

import csv
import io
import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ET

from harness import BINARY, EMULATOR, NO_PRINT_SERVICE

try:
    import jsonschema
except ImportError:  # the package's tests name python3-jsonschema
    jsonschema = None

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "data")
ROUTE = os.path.join(DATA, "opencpn_named_plan.gpx")
GPX11 = "{http://www.topografix.com/GPX/1/1}"
TABLE_LINE = re.compile(r"^[ \d]\d: ")

with open(os.path.join(DATA, "geojson.schema.json")) as schema_file:
    GEOJSON_SCHEMA = json.load(schema_file)


def run(args, data=b"", env=None):
    settings = dict(os.environ)
    settings.update(NO_PRINT_SERVICE)
    settings.update({"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "TZ": "Australia/Hobart"})
    settings.update(env or {})
    return subprocess.run([*EMULATOR, BINARY, *args], input=data, capture_output=True,
                          env=settings, timeout=30, start_new_session=True)


def table(args, data=b""):
    result = run(args, data)
    if result.returncode != 0 or result.stderr:
        raise AssertionError("%s: status %d, %r" % (args, result.returncode, result.stderr))
    return result.stdout


def gpx_points(path):
    """(name, lat, lon) of the route's points, as the file has them."""
    points = []
    for point in ET.parse(path).getroot().iter(GPX11 + "rtept"):
        name = point.find(GPX11 + "name")
        points.append((name.text if name is not None else "", float(point.get("lat")),
                       float(point.get("lon"))))
    return points


def minutes(duration):
    """27h38 or 1d03h38 as minutes."""
    match = re.fullmatch(r"(?:(\d+)d)?(\d+)h(\d\d)", duration)
    days, hours, rest = match.groups()
    return (int(days or 0) * 24 + int(hours)) * 60 + int(rest)


def degrees(text):
    """33°50.00'S as signed decimal degrees."""
    match = re.fullmatch(r"(\d+)°(\d\d\.\d\d)'([NSEW])", text)
    value = int(match.group(1)) + float(match.group(2)) / 60
    return -value if match.group(3) in "SW" else value


def text_rows(output):
    """The text table's legs as their words: leg, lat, lon, miles, total,
    course, then the plan's columns."""
    lines = output.decode("utf-8").split("\n")
    return [line.split() for line in lines if TABLE_LINE.match(line)]


def csv_rows(output):
    return list(csv.DictReader(io.StringIO(output.decode("utf-8"), newline="")))


def validate(document):
    if jsonschema is None:
        raise unittest.SkipTest("needs python3-jsonschema")
    jsonschema.Draft7Validator(GEOJSON_SCHEMA).validate(document)


def route_gpx(name, points):
    """A GPX route of (name, lat, lon) points."""
    body = "".join('<rtept lat="%s" lon="%s"><name>%s</name></rtept>' % (lat, lon, point)
                   for point, lat, lon in points)
    return ('<?xml version="1.0"?><gpx version="1.1" creator="t" '
            'xmlns="http://www.topografix.com/GPX/1/1"><rte><name>%s</name>%s</rte></gpx>'
            % (name, body)).encode("utf-8")


class Folder(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="rp-formats-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def write(self, name, data):
        path = os.path.join(self.dir, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def ogrinfo(self, geojson):
        """What GDAL's reader makes of a GeoJSON text: every feature."""
        if not shutil.which("ogrinfo"):
            self.skipTest("needs ogrinfo (gdal-bin)")
        path = self.write("route.geojson", geojson)
        read = subprocess.run(["ogrinfo", "-ro", "-al", "-q", path], capture_output=True,
                              timeout=60)
        self.assertEqual(read.returncode, 0, read.stderr)
        return read.stdout.decode("utf-8")


class OneRouteInThreeFormats(Folder):
    """An OpenCPN export with names, a speed, a departure and variations."""

    # The route's own plan; another departure and variation; a speed so
    # slow that the passage takes months.
    PLANS = [[], ["--depart", "2026-12-26T13:00+11:00", "--variation", "3W"],
             ["--speed", "0.2"]]

    def test_every_csv_figure_is_the_text_tables(self):
        for plan in self.PLANS:
            with self.subTest(plan=plan):
                text = table(["--table", ROUTE, *plan])
                rows = text_rows(text)
                # A table too narrow for the legs' times leaves them out;
                # the CSV, without a width, always has them.
                leg_times = "Time" in text.decode("utf-8").split("\n")[1].split()
                records = csv_rows(table(["--table", ROUTE, "--format", "csv", *plan]))
                self.assertEqual(len(rows), 5)
                self.assertEqual(len(records), len(rows))
                for words, record in zip(rows, records):
                    self.assertEqual(record["leg"] + ":", words[0])
                    self.assertAlmostEqual(float(record["lat_deg"]), degrees(words[1]), places=6)
                    self.assertAlmostEqual(float(record["lon_deg"]), degrees(words[2]), places=6)
                    self.assertEqual(record["miles"], words[3])
                    self.assertEqual(record["total_miles"], words[4])
                    self.assertEqual(record["course_true_deg"] + "°", words[5])
                    self.assertEqual(record["sailing"],
                                     "" if record["leg"] == "0" else "mid-latitude")
                    rest = words[6:]
                    if record["leg"] != "0":
                        self.assertEqual(record["course_mag_deg"] + "°", rest.pop(0))
                        if leg_times:
                            self.assertEqual(int(record["time_min"]), minutes(rest.pop(0)))
                    else:
                        self.assertEqual((record["course_mag_deg"], record["time_min"]), ("", ""))
                    if record["arrival"] is not None:
                        # "27 01:28": the day of the month and the time.
                        day, clock = rest
                        self.assertEqual(record["arrival"][8:16], day + "T" + clock)
                        self.assertRegex(record["arrival"],
                                         r"^\d{4}-\d\d-\d\dT\d\d:\d\d(Z|[+-]\d\d:\d\d)$")
                    else:
                        self.assertEqual(int(record["total_time_min"]), minutes(rest[0]))

    def test_the_csv_header_names_each_column_with_its_unit(self):
        base = b"leg,name,lat_deg,lon_deg,miles,total_miles,course_true_deg,sailing"
        self.assertEqual(header_of(["--table", ROUTE, "--format", "csv"]),
                         base + b",course_mag_deg,time_min,total_time_min,arrival")
        # The plan's columns only as far as there is a plan.
        path = self.write("plain.gpx", route_gpx("Plain", [("A", -33.8, 151.3),
                                                           ("B", -36.5, 150.4)]))
        for plan, columns in (([], b""), (["--speed", "6"], b",time_min,total_time_min"),
                              (["--variation", "3E"], b",course_mag_deg"),
                              (["--depart", "2027-01-01T00:00Z"], b"")):
            with self.subTest(plan=plan):
                self.assertEqual(header_of(["--table", path, "--format", "csv", *plan]),
                                 base + columns)

    def test_the_csv_is_rfc_4180_and_reads_back_with_every_name(self):
        output = table(["--table", ROUTE, "--format", "csv"])
        # CR LF after every record, and a line feed alone only inside the
        # quoted name that holds one.
        self.assertTrue(output.endswith(b"\r\n"))
        self.assertEqual(output.count(b"\n") - output.count(b"\r\n"), 1)
        self.assertIn(b'1,"Montague Island, ""the"" light\n(keep east)",-36.250000,', output)
        # Nothing else is quoted.
        self.assertEqual(output.count(b'"'), 6)
        self.assertIn("3,Île Flinders — east,".encode("utf-8"), output)
        records = csv_rows(output)
        self.assertEqual([(r["name"], float(r["lat_deg"]), float(r["lon_deg"])) for r in records],
                         gpx_points(ROUTE))
        # Every record has every column, the point without a name too.
        self.assertTrue(all(None not in r.values() and len(r) == 12 for r in records))
        self.assertEqual(records[4]["name"], "")
        # Six places, signed, as a route file has them.
        self.assertEqual([r["lon_deg"] for r in records][:2], ["151.300000", "150.333333"])

    def test_the_geojson_is_valid_and_its_points_are_the_gpx_positions(self):
        for plan in self.PLANS:
            with self.subTest(plan=plan):
                document = json.loads(table(["--table", ROUTE, "--format", "geojson", *plan]))
                validate(document)
                route, *points = document["features"]
                positions = gpx_points(ROUTE)
                self.assertEqual(len(points), len(positions))
                records = csv_rows(table(["--table", ROUTE, "--format", "csv", *plan]))
                for point, (name, lat, lon), record in zip(points, positions, records):
                    self.assertEqual(point["geometry"]["coordinates"], [lon, lat])
                    properties = point["properties"]
                    self.assertEqual(properties["name"], name or None)
                    self.assertEqual(list(properties), ["leg", "name"] + list(record)[4:])
                    for column, value in record.items():
                        if column in ("lat_deg", "lon_deg"):
                            continue
                        shown = properties[column]
                        if value == "":
                            self.assertIsNone(shown if column != "name" else shown or None)
                        elif isinstance(shown, str):
                            self.assertEqual(shown, value)
                        else:
                            self.assertEqual(shown, float(value) if "." in value else int(value))
                            self.assertIs(type(shown), float if "." in value else int)
                self.assertEqual(route["geometry"]["type"], "LineString")
                self.assertEqual(route["geometry"]["coordinates"],
                                 [[lon, lat] for _, lat, lon in positions])
                self.assertEqual(route["properties"]["name"], 'Sydney to Hobart, "the" race')
                self.assertEqual(route["properties"]["sailing"], "mid-latitude")
                self.assertEqual(route["properties"]["total_miles"],
                                 float(records[-1]["total_miles"]))
                self.assertEqual(route["properties"]["legs"], 4)

    def test_ogrinfo_reads_the_route_and_its_points(self):
        text = self.ogrinfo(table(["--table", ROUTE, "--format", "geojson"]))
        self.assertEqual(text.count("POINT ("), 5)
        self.assertIn("LINESTRING (151.3 -33.833333,150.333333 -36.25,", text)
        self.assertIn("(keep east)", text)


def header_of(args):
    return table(args).split(b"\r\n")[0]


class DateLine(Folder):
    """A route across the date line is cut there, as maps want it."""

    SUVA_TO_APIA = [("Suva", -18.15, 178.45), ("Vanua Balavu", -17.2, 179.95),
                    ("Apia", -13.833333, -171.75), ("Back west", -15.5, 179.5)]

    def geojson(self, points):
        path = self.write("route.gpx", route_gpx("Suva to Apia", points))
        return path, table(["--table", path, "--format", "geojson"])

    def test_the_line_is_a_multilinestring_cut_at_180(self):
        _, output = self.geojson(self.SUVA_TO_APIA)
        document = json.loads(output)
        validate(document)
        geometry = document["features"][0]["geometry"]
        self.assertEqual(geometry["type"], "MultiLineString")
        parts = geometry["coordinates"]
        # Over the date line and back: three parts.
        self.assertEqual(len(parts), 3)
        for before, after in zip(parts, parts[1:]):
            self.assertEqual(abs(before[-1][0]), 180)
            self.assertEqual(after[0][0], -before[-1][0])
            self.assertEqual(after[0][1], before[-1][1])
        # Every waypoint is on the line, each part the short way.
        drawn = [tuple(p) for part in parts for p in part]
        for _, lat, lon in self.SUVA_TO_APIA:
            self.assertIn((lon, lat), drawn)
        for part in parts:
            for a, b in zip(part, part[1:]):
                self.assertLess(abs(a[0] - b[0]), 180)
        # The points' own positions stay as the route has them.
        self.assertEqual([f["geometry"]["coordinates"] for f in document["features"][1:]],
                         [[lon, lat] for _, lat, lon in self.SUVA_TO_APIA])

    def test_at_most_six_decimals(self):
        points = [("A", -18.123456789, 178.987654321), ("B", -13.1, -171.123456789)]
        _, output = self.geojson(points)
        numbers = re.findall(rb"-?\d+\.(\d+)", output)
        self.assertTrue(numbers)
        self.assertTrue(all(len(decimals) <= 6 for decimals in numbers), numbers)

    def test_ogrinfo_reads_the_split_line(self):
        _, output = self.geojson(self.SUVA_TO_APIA)
        text = self.ogrinfo(output)
        self.assertEqual(text.count("MULTILINESTRING (("), 1)
        self.assertIn("178.45 -18.15", text)


class CommandLine(Folder):
    def test_standard_input_is_read_as_the_route(self):
        with open(ROUTE, "rb") as f:
            route = f.read()
        for form in ("text", "csv", "geojson"):
            with self.subTest(form=form):
                self.assertEqual(table(["--table", "-", "--format", form], route),
                                 table(["--table", ROUTE, "--format", form]))

    def test_text_is_the_table_unchanged(self):
        self.assertEqual(table(["--table", ROUTE, "--format", "text"]), table(["--table", ROUTE]))

    def test_a_wrong_format_is_refused_with_status_2(self):
        usage = run(["--no-such-option"]).stderr.split(b"\n")[-2]
        self.assertTrue(usage.startswith(b"usage: "), usage)
        # A wrong value: the one line that names the option and the forms.
        for word in ("xml", "CSV", "", "csv\x1b[2J"):
            with self.subTest(word=word):
                result = run(["--table", ROUTE, "--format=" + word])
                self.assertEqual((result.returncode, result.stdout), (2, b""))
                self.assertEqual(result.stderr.count(b"\n"), 1, result.stderr)
                self.assertRegex(result.stderr, rb'^routeplotter: --format "[ -~]*" refused: '
                                                rb'.*text, csv or geojson.*\n$')
        # No value, or no --table: a usage error, its line before the usage
        # line at most.
        for args in (["--table", ROUTE, "--format"], ["--format", "csv"],
                     ["--format", "geojson", ROUTE]):
            with self.subTest(args=args):
                result = run(args)
                self.assertEqual((result.returncode, result.stdout), (2, b""))
                lines = result.stderr.split(b"\n")
                self.assertEqual(lines[-2:], [usage, b""], result.stderr)
                self.assertLessEqual(len(lines), 3, result.stderr)

    def test_a_route_without_points_has_a_header_and_no_features(self):
        path = self.write("empty.gpx", route_gpx("Empty", []))
        self.assertEqual(table(["--table", path, "--format", "csv"]),
                         b"leg,name,lat_deg,lon_deg,miles,total_miles,course_true_deg,sailing\r\n")
        document = json.loads(table(["--table", path, "--format", "geojson"]))
        validate(document)
        self.assertEqual(len(document["features"]), 1)
        self.assertIsNone(document["features"][0]["geometry"])

    def test_a_refused_route_is_refused_in_every_format(self):
        path = self.write("bad.gpx", b"<gpx")
        for form in ("text", "csv", "geojson"):
            with self.subTest(form=form):
                result = run(["--table", path, "--format", form])
                self.assertEqual((result.returncode, result.stdout), (2, b""))


class WorkedExamples(Folder):
    """The README's examples are what the program writes."""

    def block(self, readme, first):
        """The indented lines from the one that starts with `first`."""
        start = readme.index("    " + first)
        end = readme.find("\n\n", start)
        return [line[4:] for line in readme[start:end].split("\n")]

    def test_the_readme_examples_are_the_programs(self):
        with open(os.path.join(HERE, "..", "..", "README.md"), encoding="utf-8") as f:
            readme = f.read()
        route = "\n".join(self.block(readme, "<rte><name>Suva to Apia</name>"))
        path = self.write("suva.gpx", ('<?xml version="1.0"?><gpx version="1.1" creator="t" '
                                       'xmlns="http://www.topografix.com/GPX/1/1">%s</gpx>'
                                       % route).encode("utf-8"))
        csv_lines = self.block(readme, "leg,name,lat_deg")
        output = table(["--table", path, "--format", "csv", "--speed", "6", "--depart",
                        "2027-05-02T07:00+12:00"])
        self.assertEqual(output.decode("utf-8").split("\r\n"), csv_lines + [""])
        shown = json.loads("".join(self.block(readme, '{"type":"FeatureCollection"')))
        output = table(["--table", path, "--format", "geojson"])
        self.assertEqual(json.loads(output), shown)
        validate(shown)


if __name__ == "__main__":
    unittest.main()
