"""Route files, the last trip and --table, with the real binary and real
clients of the format: gpsbabel reads what the program saves and writes
what it reads, xmllint validates it against the GPX 1.1 schema and
compares canonical forms."""

import csv
import io
import os
import random
import re
import resource
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET

from harness import (BINARY, EMULATOR, NO_PRINT_SERVICE, Tmux, command_writing_pid,
                     lines_input, read_pid, without_names)

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "data")
SCHEMA = os.path.join(DATA, "gpx-1.1.xsd")
GPX11 = "{http://www.topografix.com/GPX/1/1}"
TABLE_LINE = re.compile(r"^[ \d]\d: ")


def data_bytes(name):
    with open(os.path.join(DATA, name), "rb") as f:
        return f.read()


def have(tool):
    return shutil.which(tool) is not None


class Folder(unittest.TestCase):
    """Each test in a folder of its own, with the state folder inside it."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="rp-routes-")
        self.state = os.path.join(self.dir, "state")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        mode = "wb" if isinstance(data, bytes) else "w"
        with open(self.path(name), mode) as f:
            f.write(data)
        return self.path(name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def env(self, extra=None):
        settings = dict(os.environ)
        settings.update(NO_PRINT_SERVICE)
        settings.update({"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "XDG_STATE_HOME": self.state})
        settings.update(extra or {})
        return settings

    def run_program(self, args, lines=(), env=None, timeout=30, **kwargs):
        """The program on pipes, in the test's folder."""
        return subprocess.run([*EMULATOR, BINARY, *args], input=lines_input(*lines),
                              capture_output=True, cwd=self.dir, env=self.env(env),
                              timeout=timeout, start_new_session=True, **kwargs)


def typed(legs):
    """The answers that type these world positions as legs 0, 1, ..."""
    answers = []
    for leg, position in enumerate(legs):
        answers += [str(leg), position]
    return answers


QUIT = ["q", "n", "n", "q"]


def table_rows(output):
    """The trip table's lines of a run's output (code page 437, CR LF)."""
    text = output.decode("cp437")
    return [row for row in text.replace("\r\n", "\n").split("\n") if TABLE_LINE.match(row)]


def last_table(rows):
    """The last table shown: its rows from leg 0 on."""
    start = max(i for i, row in enumerate(rows) if row.startswith(" 0: "))
    return rows[start:]


def decimal(position):
    """Chart degrees of a world position "DD MM.MMH DDD MM.MMH"."""
    m = re.fullmatch(r"(\d+) (\d+\.\d+)([NS]) (\d+) (\d+\.\d+)([EW])", position)
    lat = int(m[1]) + float(m[2]) / 60
    lon = int(m[4]) + float(m[5]) / 60
    return (-lat if m[3] == "S" else lat), (-lon if m[6] == "W" else lon)


# Passages in every quarter: Le Havre across Greenwich to Ouistreham, then
# far south and east, and back across the date line.
WORLD_LEGS = [
    "49 29.00N 000 06.00E",
    "49 17.00N 000 15.00W",
    "22 54.00S 043 10.00W",
    "33 51.50S 151 12.70E",
    "18 08.00S 178 25.00E",
    "13 50.00S 171 45.00W",
]


@unittest.skipUnless(have("gpsbabel") and have("xmllint"), "needs gpsbabel and xmllint")
class RealClients(Folder):
    def test_a_saved_route_is_read_by_gpsbabel_and_valid_gpx_1_1(self):
        result = self.run_program(["plan.gpx"], typed(WORLD_LEGS) + QUIT)
        self.assertEqual(result.returncode, 0, result.stderr)
        check = subprocess.run(["xmllint", "--noout", "--schema", SCHEMA, self.path("plan.gpx")],
                               capture_output=True)
        self.assertEqual(check.returncode, 0, check.stderr)
        babel = subprocess.run(["gpsbabel", "-r", "-i", "gpx", "-f", self.path("plan.gpx"),
                                "-o", "unicsv", "-F", "-"], capture_output=True, check=True)
        rows = list(csv.DictReader(io.StringIO(babel.stdout.decode())))
        self.assertEqual(len(rows), len(WORLD_LEGS))
        for leg, (row, position) in enumerate(zip(rows, WORLD_LEGS)):
            lat, lon = decimal(position)
            self.assertAlmostEqual(float(row["Latitude"]), lat, places=6, msg=position)
            self.assertAlmostEqual(float(row["Longitude"]), lon, places=6, msg=position)
            self.assertEqual(row["Name"], f"Leg {leg}")

    def typed_table(self, legs, args=()):
        result = self.run_program(["--world", *args], typed(legs) + QUIT)
        self.assertEqual(result.returncode, 0, result.stderr)
        return last_table(table_rows(result.stdout))

    def loaded_table(self, name, args=()):
        result = self.run_program([*args, name], QUIT)
        self.assertEqual(result.returncode, 0, result.stderr)
        return last_table(table_rows(result.stdout))

    def test_points_on_0_and_180_come_back_with_the_letters_typed(self):
        """GPX writes 180 east as -180 and has no sign for a zero: the
        letters typed there are kept beside the point and read back, so the
        table of the reloaded route is the typed one, byte for byte."""
        legs = ["10 00.00N 180 00.00E", "12 00.01N 180 00.00W", "12 00.00N 180 00.00E",
                "00 00.00S 179 00.00E", "00 00.00S 000 00.00W", "00 30.00N 000 00.00W",
                "00 30.00N 000 00.00E", "10 00.00N 180 00.00W"]
        typed_run = self.run_program(["plan.gpx"], typed(legs) + QUIT)
        self.assertEqual(typed_run.returncode, 0, typed_run.stderr)
        typed_rows = last_table(table_rows(typed_run.stdout))
        self.assertEqual(typed_rows[0][4:27], "10°00.00'N  180°00.00'E")
        self.assertEqual(self.loaded_table("plan.gpx"), typed_rows)
        table = self.run_program(["--table", "plan.gpx"])
        self.assertEqual(table.returncode, 0, table.stderr)
        lines = without_names(table.stdout.decode("utf-8").split("\n"))
        self.assertEqual(lines[2:2 + len(legs)], typed_rows)
        # The file is GPX 1.1 as the schema has it: -180, never 180.
        check = subprocess.run(["xmllint", "--noout", "--schema", SCHEMA, self.path("plan.gpx")],
                               capture_output=True)
        self.assertEqual(check.returncode, 0, check.stderr)
        points = ET.parse(self.path("plan.gpx")).getroot().find(GPX11 + "rte").findall(
            GPX11 + "rtept")
        kept = [p.findtext(GPX11 + "extensions/{urn:routeplotter:gpx:1}hemispheres")
                for p in points]
        self.assertEqual([p.get("lon") for p in points],
                         ["-180.000000", "-180.000000", "-180.000000", "179.000000", "0.000000",
                          "0.000000", "0.000000", "-180.000000"])
        self.assertEqual(kept, ["NE", None, "NE", "SE", "SW", "NW", None, None])
        # Retyped elsewhere, a point loses the letters it no longer needs.
        self.run_program(["plan.gpx"], typed(["10 00.00N 179 00.00E"]) + QUIT)
        first = ET.parse(self.path("plan.gpx")).getroot().find(GPX11 + "rte").find(GPX11 + "rtept")
        self.assertIsNone(first.find(GPX11 + "extensions"))
        # A point another program moved off the line keeps its own sign.
        data = self.read("plan.gpx").replace(b'lat="12.000000" lon="-180.000000"',
                                             b'lat="12.000000" lon="-179.500000"')
        self.write("plan.gpx", data)
        self.assertEqual(self.loaded_table("plan.gpx")[2][4:27],
                         "12°00.00'N  179°30.00'W")

    def test_a_route_gpsbabel_makes_from_csv_gives_the_typed_table(self):
        self.write("plan.csv", "lat,lon,name\n" + "".join(
            "%.6f,%.6f,P%d\n" % (*decimal(p), i) for i, p in enumerate(WORLD_LEGS)))
        subprocess.run(["gpsbabel", "-i", "unicsv", "-f", self.path("plan.csv"),
                        "-x", "transform,rte=wpt,del", "-o", "gpx", "-F", self.path("plan.gpx")],
                       check=True, capture_output=True)
        self.assertIn(b'version="1.0"', self.read("plan.gpx"))
        self.assertEqual(self.loaded_table("plan.gpx"), self.typed_table(WORLD_LEGS))
        # Waypoints alone, as gpsbabel writes a CSV without the filter, too.
        subprocess.run(["gpsbabel", "-i", "unicsv", "-f", self.path("plan.csv"), "-o", "gpx",
                        "-F", self.path("points.gpx")], check=True, capture_output=True)
        self.assertEqual(self.loaded_table("points.gpx"), self.typed_table(WORLD_LEGS))

    def test_a_route_in_opencpns_shape_gives_the_typed_table(self):
        shutil.copy(os.path.join(DATA, "opencpn_route.gpx"), self.path("sydney.gpx"))
        typed_legs = ["33 50.00S 151 18.00E", "36 30.00S 150 25.00E", "40 15.00S 148 45.00E",
                      "42 53.00S 147 20.00E"]
        # The route's planned speed (6.00) is its own, as typing it with
        # --speed 6 gives.
        typed_table = self.typed_table(typed_legs, ["--speed", "6"])
        self.assertEqual(self.loaded_table("sydney.gpx"), typed_table)
        # Through --table too, with the route's name over the header.
        table = self.run_program(["--table", "sydney.gpx"])
        self.assertEqual(table.returncode, 0, table.stderr)
        lines = without_names(table.stdout.decode("utf-8").split("\n"))
        self.assertEqual(lines[0], "Sydney to Hobart")
        self.assertEqual(lines[1].split(), ["Leg", "Latitude", "Longitude", "N", "Miles", "Cum",
                                            "NM", "Bearing", "Time", "Total"])
        self.assertEqual(lines[2:2 + len(typed_table)], typed_table)
        # With each point's name under its leg.
        self.assertIn("    002\n", table.stdout.decode("utf-8"))

    def canonical(self, name):
        return subprocess.run(["xmllint", "--c14n", self.path(name)], capture_output=True,
                              check=True).stdout.decode()

    def test_an_edited_leg_leaves_everything_else_byte_equivalent(self):
        shutil.copy(os.path.join(DATA, "two_routes.gpx"), self.path("cruise.gpx"))
        before = self.canonical("cruise.gpx")
        result = self.run_program(["--route", "Second", "cruise.gpx"],
                                  ["1", "41 20.00N 070 50.00W"] + QUIT)
        self.assertEqual(result.returncode, 0, result.stderr)
        after = self.canonical("cruise.gpx")
        self.assertNotEqual(before, after)
        # The edited point alone differs: its coordinates, nothing else.
        edited = after.replace('<rtept lat="41.333333" lon="-70.833333">',
                               '<rtept lat="41.416667" lon="-70.833333">')
        self.assertEqual(edited, before)
        self.assertEqual(self.read("cruise.gpx~"),
                         data_bytes("two_routes.gpx"))

    def test_the_table_of_a_kml_plan_through_gpsbabel_on_a_pipe(self):
        self.write("plan.kml", """<?xml version="1.0" encoding="UTF-8"?>
<kml xmlns="http://www.opengis.net/kml/2.2"><Document>
<Placemark><name>Le Havre</name><Point><coordinates>0.1,49.483333</coordinates></Point></Placemark>
<Placemark><name>Ouistreham</name><Point><coordinates>-0.25,49.283333</coordinates></Point></Placemark>
</Document></kml>
""")
        pipeline = subprocess.run(
            "gpsbabel -i kml -f plan.kml -o gpx -F - | " +
            " ".join([*EMULATOR, BINARY]) + " --table -",
            shell=True, capture_output=True, cwd=self.dir, env=self.env(), timeout=30)
        self.assertEqual(pipeline.returncode, 0, pipeline.stderr)
        lines = pipeline.stdout.decode("utf-8").split("\n")
        self.assertNotIn("\r", pipeline.stdout.decode("utf-8"))
        self.assertEqual(lines[3], " 0: 49°29.00'N  000°06.00'E      0.00      0.00    0.0°")
        self.assertEqual(lines[4], "    Le Havre")
        self.assertEqual(lines[5], " 1: 49°17.00'N  000°15.00'W     18.19     18.19  228.7°")
        self.assertEqual(lines[6], "    Ouistreham")


class RouteFile(Folder):
    def test_the_route_is_loaded_and_q_shows_its_table_at_once(self):
        self.run_program(["plan.gpx"], typed(WORLD_LEGS[:2]) + QUIT)
        result = self.run_program(["plan.gpx"], QUIT)
        self.assertEqual(last_table(table_rows(result.stdout)), [
            " 0: 49°29.00'N  000°06.00'E      0.00      0.00    0.0°",
            " 1: 49°17.00'N  000°15.00'W     18.19     18.19  228.7°"])

    def test_after_a_double_dash_a_file_name_may_begin_with_a_dash(self):
        self.run_program(["--", "-odd.gpx"], typed(WORLD_LEGS[:2]) + QUIT)
        result = self.run_program(["--route", "-odd", "--", "-odd.gpx"], QUIT)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(len(last_table(table_rows(result.stdout))), 2)

    def test_a_run_that_changes_nothing_writes_nothing(self):
        shutil.copy(os.path.join(DATA, "two_routes.gpx"), self.path("cruise.gpx"))
        os.utime(self.path("cruise.gpx"), (1_000_000_000, 1_000_000_000))
        result = self.run_program(["cruise.gpx"], ["q", "n", "n", "e", "x"] + QUIT)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(os.stat(self.path("cruise.gpx")).st_mtime, 1_000_000_000)
        self.assertEqual(sorted(os.listdir(self.dir)), ["cruise.gpx"])

    def test_a_missing_file_is_made_at_the_first_change_not_before(self):
        result = self.run_program(["new.gpx"], QUIT)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertFalse(os.path.exists(self.path("new.gpx")))
        self.run_program(["new.gpx"], ["0", "41 30N 71W", "q", "n", "n", "d", "y"] + QUIT)
        root = ET.parse(self.path("new.gpx")).getroot()
        route = root.find(GPX11 + "rte")
        self.assertEqual(route.find(GPX11 + "name").text, "new")
        # After "Delete all prior data" the route is there, and empty.
        self.assertEqual(route.findall(GPX11 + "rtept"), [])
        self.assertFalse(os.path.exists(self.path("new.gpx~")))

    def test_permissions_and_a_symbolic_link_are_kept_and_the_first_save_backs_up(self):
        shutil.copy(os.path.join(DATA, "two_routes.gpx"), self.path("real.gpx"))
        os.chmod(self.path("real.gpx"), 0o640)
        os.symlink("real.gpx", self.path("link.gpx"))
        original = self.read("real.gpx")
        self.run_program(["link.gpx"], ["2", "41 24N 71 06W", "3", "41 10N 71 00W"] + QUIT)
        self.assertTrue(os.path.islink(self.path("link.gpx")))
        self.assertEqual(os.stat(self.path("real.gpx")).st_mode & 0o777, 0o640)
        self.assertEqual(self.read("real.gpx~"), original)
        self.assertEqual(os.stat(self.path("real.gpx~")).st_mode & 0o777, 0o640)
        points = ET.parse(self.path("real.gpx")).getroot().find(GPX11 + "rte")
        self.assertEqual([p.find(GPX11 + "name").text for p in points.findall(GPX11 + "rtept")],
                         ["A", "B", "Leg 2", "Leg 3"])

    def test_a_second_run_on_the_file_is_refused_at_start(self):
        first = subprocess.Popen([*EMULATOR, BINARY, "plan.gpx"], stdin=subprocess.PIPE,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=self.dir,
                                 env=self.env(), start_new_session=True)
        self.addCleanup(first.stderr.close)
        self.addCleanup(first.stdout.close)
        self.addCleanup(first.kill)
        first.stdin.write(b"0\n41 30N 71W\n")
        first.stdin.flush()
        deadline = time.time() + 10
        while not os.path.exists(self.path("plan.gpx")) and time.time() < deadline:
            time.sleep(0.02)
        before = self.read("plan.gpx")
        second = self.run_program(["plan.gpx"], QUIT)
        self.assertEqual(second.returncode, 2)
        self.assertEqual(second.stdout, b"")
        self.assertEqual(second.stderr, b"routeplotter: plan.gpx: is open in another routeplotter"
                                        b" (a route file is locked while open)\n")
        self.assertEqual(self.read("plan.gpx"), before)
        first.stdin.write(b"".join(line.encode() + b"\n" for line in QUIT))
        first.stdin.close()
        self.assertEqual(first.wait(10), 0)

    def test_a_save_that_fails_is_told_once_and_the_run_goes_on(self):
        shutil.copy(os.path.join(DATA, "opencpn_route.gpx"), self.path("sydney.gpx"))
        original = self.read("sydney.gpx")
        def small_files():
            # A file-size limit below the route's: every save fails to write.
            resource.setrlimit(resource.RLIMIT_FSIZE, (1000, 1000))

        result = self.run_program(["sydney.gpx"], ["4", "43 00S 147 30E"] + QUIT,
                                  preexec_fn=small_files)
        self.assertEqual(result.returncode, 0, result.stderr)
        out = result.stdout.decode("cp437").replace("\r\n", "\n")
        self.assertEqual(out.count("Route not saved"), 1)
        self.assertIn("\n  = 43°00.00'S  147°30.00'E\n"
                      "Route not saved to sydney.gpx: File too large\nleg:", out)
        # The trip went on: five legs in the table.
        self.assertEqual(len(last_table(table_rows(result.stdout))), 5)
        self.assertEqual(self.read("sydney.gpx"), original)


class NamesAndBackups(Folder):
    """Route files of every name a folder takes are saved, and a backup that
    cannot be made never stops the save."""

    def route_name(self, name):
        return ET.parse(self.path(name)).getroot().find(GPX11 + "rte").find(GPX11 + "name").text

    def test_names_that_are_not_utf8_are_saved_with_the_bad_bytes_replaced(self):
        # A file name and a --route in Latin-1, as another machine's locale
        # would give them.
        for args, file, name in [([b"T\xf6rn.gpx"], "T\udcf6rn.gpx", "T\ufffdrn"),
                                 ([b"--route", b"bad\xff", b"new.gpx"], "new.gpx", "bad\ufffd")]:
            with self.subTest(args=args):
                result = self.run_program(args, typed(WORLD_LEGS[:2]) + QUIT)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertNotIn(b"not saved", result.stdout)
                self.assertEqual(self.route_name(file), name)

    def test_a_name_of_the_longest_length_is_saved_and_its_backup_missing_is_said(self):
        name = "x" * 251 + ".gpx"
        result = self.run_program([name], typed(WORLD_LEGS[:2]) + QUIT)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertNotIn(b"not saved", result.stdout)
        result = self.run_program([name], ["1", "49 20.00N 000 10.00W"] + QUIT)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(b"Route saved to " + name.encode() + b", but not its backup " +
                      name.encode() + b"~: File name too long\r\n", result.stdout)
        # Beside the route nothing is left: no backup, no temporary file (the
        # state folder, with the route's history, is this class's own).
        self.assertEqual(sorted(n for n in os.listdir(self.dir) if n != "state"), [name])
        self.assertIn(b'lat="49.333333"', self.read(name))

    def test_a_backup_whose_name_is_a_folder_is_named_and_the_route_saved(self):
        self.run_program(["plan.gpx"], typed(WORLD_LEGS[:2]) + QUIT)
        os.mkdir(self.path("plan.gpx~"))
        result = self.run_program(["plan.gpx"], ["1", "49 20.00N 000 10.00W", "0",
                                                 "49 30.00N 000 06.00E"] + QUIT)
        self.assertEqual(result.returncode, 0, result.stderr)
        out = result.stdout.decode("cp437")
        self.assertEqual(out.count("but not its backup"), 1, out)
        self.assertIn("Route saved to plan.gpx, but not its backup plan.gpx~: Is a directory\r\n",
                      out)
        self.assertNotIn("not saved", out)
        saved = self.read("plan.gpx")
        self.assertIn(b'lat="49.333333"', saved)
        self.assertIn(b'lat="49.500000"', saved)


@unittest.skipUnless(have("xmllint"), "needs xmllint")
class BadInput(Folder):
    """Each refused with one line on standard error, status 2, nothing
    written and the file's bytes unchanged."""

    def refused(self, args, name, message, lines=QUIT):
        before = sorted(os.listdir(self.dir))
        contents = self.read(name) if os.path.isfile(self.path(name)) else None
        result = self.run_program(args, lines, timeout=20)
        self.assertEqual(result.returncode, 2, result.stderr)
        self.assertEqual(result.stdout, b"")
        self.assertEqual(result.stderr.count(b"\n"), 1, result.stderr)
        self.assertRegex(result.stderr.decode("utf-8", "replace"), message)
        self.assertEqual(sorted(os.listdir(self.dir)), before)
        if contents is not None:
            self.assertEqual(self.read(name), contents)
        return result

    def test_bad_files(self):
        gpx = '<gpx version="1.1" creator="t" xmlns="http://www.topografix.com/GPX/1/1">%s</gpx>'
        many = "<rte><name>Long</name>" + '<rtept lat="1" lon="1"/>' * 60 + "</rte>"
        self.write("secret.txt", "TOPSECRET")
        bomb = ('<?xml version="1.0"?>\n<!DOCTYPE gpx [\n<!ENTITY a "aaaaaaaaaa">\n'
                + "".join('<!ENTITY %s "%s">\n' % (chr(98 + i), ("&%s;" % chr(97 + i)) * 10)
                          for i in range(8)) + ']>\n' + gpx % "<rte><name>&i;</name></rte>")
        cases = [
            ("not_xml", "lat,lon\n41.5,-71\n", r"not_xml\.gpx: is not XML \(line 1: "),
            ("kml", '<kml xmlns="http://www.opengis.net/kml/2.2"/>',
             r"is XML but not a GPX file \(its root element is <kml> in "),
            ("long", gpx % many,
             r'the route "Long" has 60 points; the leg table holds 51 \(legs 0 to 50\)'),
            ("no_lat", gpx % '<rte><rtept lon="1"/></rte>', r"has no latitude \(lat\)"),
            ("lat_range", gpx % '<rte><rtept lat="-90.01" lon="1"/></rte>',
             r"latitude out of range: -90\.01 \(-90 to 90\)"),
            ("lon_range", gpx % '<rte><rtept lat="1" lon="180.5"/></rte>',
             r"longitude out of range: 180\.5 \(-180 to 180\)"),
            ("lat_nan", gpx % '<rte><rtept lat="north" lon="1"/></rte>',
             r'latitude that is not a number: "north"'),
            ("track", gpx % '<trk><trkseg><trkpt lat="1" lon="1"/></trkseg></trk>',
             r"holds a track but no route or waypoints; gpsbabel makes a route of it: gpsbabel "
             r"-i gpx -f track\.gpx -x transform,rte=trk,del -o gpx -F ROUTE\.gpx"),
            ("bomb", bomb, r"has a document type declaration \(DTD\)"),
            ("entity", '<!DOCTYPE gpx [<!ENTITY s SYSTEM "file://%s">]>' %
             self.path("secret.txt") + gpx % "<rte><name>&s;</name></rte>",
             r"has a document type declaration \(DTD\)"),
            ("utf8", (gpx % "<rte><name>Caf\udce9</name></rte>").encode("utf-8",
                                                                       "surrogateescape"),
             r"is not valid UTF-8 \(byte \d+\)"),
        ]
        for name, data, message in cases:
            with self.subTest(name):
                self.write(name + ".gpx", data)
                result = self.refused([name + ".gpx"], name + ".gpx", message)
                self.assertNotIn(b"TOPSECRET", result.stderr)
                # --table refuses it alike, the file named the same way.
                table = self.run_program(["--table", name + ".gpx"])
                self.assertEqual((table.returncode, table.stdout, table.stderr),
                                 (2, b"", result.stderr))

    def test_what_is_not_a_route_file(self):
        os.mkdir(self.path("folder.gpx"))
        os.mkfifo(self.path("fifo.gpx"))
        with open(self.path("huge.gpx"), "wb") as f:
            f.truncate(100 * 1024 * 1024)
        cases = [
            ("folder.gpx", r"folder\.gpx: is a directory, not a route file"),
            ("fifo.gpx", r"fifo\.gpx: is a named pipe, not a route file"),
            ("huge.gpx", r"huge\.gpx: is 100 MB; a route file is at most 32 MB"),
            ("missing/plan.gpx", r"cannot be made: its folder missing does not exist"),
        ]
        for name, message in cases:
            with self.subTest(name):
                self.refused([name], name, message)
        # /dev/zero has no name ending in .gpx: a link to it gives one.
        os.symlink("/dev/zero", self.path("zero.gpx"))
        self.refused(["zero.gpx"], "zero.gpx", r"zero\.gpx: is a device, not a route file")

    def as_nobody(self):
        """The program as the user nobody when the tests run as root, for
        whom every file is readable and every folder writable."""
        if os.geteuid() != 0:
            return []
        if not have("setpriv"):
            self.skipTest("needs setpriv to leave root")
        os.chown(self.dir, 65534, 65534)
        for name in os.listdir(self.dir):
            os.lchown(self.path(name), 65534, 65534)
        return ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]

    def test_a_file_without_read_permission(self):
        self.write("closed.gpx", "<gpx/>")
        os.chmod(self.path("closed.gpx"), 0o200)
        prefix = self.as_nobody()
        result = subprocess.run([*prefix, *EMULATOR, BINARY, "closed.gpx"], input=b"q\n",
                                capture_output=True, cwd=self.dir, env=self.env(), timeout=20)
        self.assertEqual((result.returncode, result.stdout), (2, b""))
        self.assertEqual(result.stderr,
                         b"routeplotter: closed.gpx: cannot be read: Permission denied\n")

    def test_a_folder_without_write_permission_does_not_end_the_run(self):
        shutil.copy(os.path.join(DATA, "two_routes.gpx"), self.path("cruise.gpx"))
        prefix = self.as_nobody()
        os.chmod(self.dir, 0o555)
        self.addCleanup(os.chmod, self.dir, 0o755)
        result = subprocess.run(
            [*prefix, *EMULATOR, BINARY, "cruise.gpx"],
            input=lines_input("0", "41 30N 71 20W", "1", "41 25N 71 00W", *QUIT),
            capture_output=True, cwd=self.dir, env=self.env(), timeout=20)
        self.assertEqual(result.returncode, 0, result.stderr)
        out = result.stdout.decode("cp437")
        # Told at each change, on the line after it; the trip goes on.
        self.assertEqual(out.count("Route not saved to cruise.gpx: Permission denied\r\nleg:"), 2)
        self.assertEqual(len(last_table(table_rows(result.stdout))), 2)
        self.assertEqual(self.read("cruise.gpx"),
                         data_bytes("two_routes.gpx"))


POSITIONS = [("0", "413000 710000"), ("1", "420000 702500"), ("2", "412030 695015")]
FIXED_AS_WORLD = [
    " 0: 41°30.00'N  071°00.00'W      0.00      0.00    0.0°",
    " 1: 42°00.00'N  070°25.00'W     39.77     39.77   41.0°",
    " 2: 41°20.30'N  069°50.15'W     47.47     87.25  146.7°",
]


class LastTrip(Folder):
    """A trip typed at the keyboard comes back whole with --last, however
    the run ended."""

    def type_legs(self, tmux, legs=POSITIONS):
        tmux.wait_text("leg:")
        for leg, position in legs:
            tmux.line(leg)
            tmux.wait_text("latitude longitude : ")
            tmux.line(position)

    def back_with_last(self):
        result = self.run_program(["--last"], QUIT)
        self.assertEqual(result.returncode, 0, result.stderr)
        return last_table(table_rows(result.stdout))

    def end_by(self, how, tmux, pidfile):
        if how == "quit":
            tmux.line("q")
            tmux.wait_text("Edit data (y/n)? ")
            for answer in ("n", "n", "q"):
                tmux.line(answer)
            return tmux.wait_exit(), 0
        if how == "overflow":
            tmux.line("3")
            tmux.wait_text("latitude longitude : ")
            tmux.line("413000 009E99")
            return tmux.leave_closing_prompt()[0], 255
        if how == "printer":
            tmux.line("q")
            tmux.wait_text("Edit data (y/n)? ")
            tmux.line("n")
            tmux.wait_text("Printout (y/n)? ")
            tmux.line("y")
            tmux.wait_text("Device unavailable")
            return tmux.leave_closing_prompt()[0], 255
        if how == "break":
            tmux.keys("C-c")
            return tmux.leave_closing_prompt()[0], 0
        number = {"sighup": signal.SIGHUP, "sigterm": signal.SIGTERM}[how]
        os.kill(read_pid(pidfile), number)
        return tmux.wait_exit(), 128 + number

    def test_a_trip_ended_any_way_comes_back_whole(self):
        for how in ("quit", "overflow", "printer", "break", "sighup", "sigterm"):
            with self.subTest(how):
                shutil.rmtree(self.state, ignore_errors=True)
                pidfile = self.path("pid")
                if os.path.exists(pidfile):
                    os.remove(pidfile)
                tmux = Tmux(env={"XDG_STATE_HOME": self.state,
                                 "ROUTEPLOTTER_LPT1": self.path("no-printer")},
                            command=command_writing_pid(pidfile))
                try:
                    self.type_legs(tmux)
                    status, expected = self.end_by(how, tmux, pidfile)
                    self.assertEqual(status, expected)
                finally:
                    tmux.close()
                self.assertEqual(self.back_with_last(), FIXED_AS_WORLD)

    def test_a_state_folder_that_cannot_be_written_changes_nothing_on_the_screen(self):
        screens = []
        for state in (self.state, self.write("not-a-folder", "x")):
            tmux = Tmux(env={"XDG_STATE_HOME": state})
            try:
                self.type_legs(tmux)
                tmux.line("q")
                screens.append(tmux.wait_text("Edit data (y/n)? "))
            finally:
                tmux.close()
        self.assertEqual(screens[0], screens[1])
        self.assertTrue(os.path.exists(os.path.join(self.state, "routeplotter", "last.gpx")))
        self.assertEqual(self.read("not-a-folder"), b"x")

    def test_a_run_on_pipes_keeps_no_last_trip(self):
        result = self.run_program([], [p for leg in POSITIONS for p in leg] + QUIT)
        self.assertEqual(result.returncode, 0)
        self.assertFalse(os.path.exists(self.state))


class KilledWhileSaving(Folder):
    def test_the_file_is_always_a_whole_old_or_new_route(self):
        """SIGKILL at random moments of a run that saves on every answer."""
        legs = [(str(leg), "%02d %05.2fS %03d %05.2fE" % (30 + leg // 6, leg % 6 * 10, 150, leg))
                for leg in range(51)]
        self.run_program(["plan.gpx"], [p for leg in legs for p in leg] + QUIT)
        # Retyping alternates two positions for every leg, over and over.
        answers = []
        for turn in range(40):
            for leg in range(51):
                answers += [str(leg), "%02d %05.2fN 010 %05.2fW" % (leg % 80, turn % 2 * 30, leg)]
        data = lines_input(*answers)
        rng = random.Random(19)
        versions_seen = set()
        for attempt in range(60):
            process = subprocess.Popen([*EMULATOR, BINARY, "plan.gpx"], stdin=subprocess.PIPE,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                       cwd=self.dir, env=self.env(), start_new_session=True)
            try:
                process.stdin.write(data)
                process.stdin.flush()
            except BrokenPipeError:
                pass
            # Each save renames a new file into place, so a new inode is the
            # event that the run is saving; the kill then falls at a random
            # moment among the saves that follow, however slow the machine.
            saved_before = os.stat(self.path("plan.gpx")).st_ino
            deadline = time.monotonic() + 60
            while (os.stat(self.path("plan.gpx")).st_ino == saved_before
                   and process.poll() is None and time.monotonic() < deadline):
                time.sleep(0.002)
            time.sleep(rng.uniform(0.0, 0.08))
            process.kill()
            process.wait()
            process.stdin.close()
            root = ET.parse(self.path("plan.gpx")).getroot()  # whole, or this raises
            points = root.find(GPX11 + "rte").findall(GPX11 + "rtept")
            self.assertEqual(len(points), 51, f"attempt {attempt}")
            versions_seen.add(tuple((p.get("lat"), p.get("lon")) for p in points))
        # The kills fell on different versions of the file: a kill may come
        # before the run has retyped the last leg, so any point counts.
        self.assertGreater(len(versions_seen), 1)


if __name__ == "__main__":
    unittest.main()
