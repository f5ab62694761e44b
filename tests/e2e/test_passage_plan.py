"""The passage plan: --speed, --depart and --variation."""

import concurrent.futures
import datetime
import os
import random
import re
import shlex
import shutil
import subprocess
import tempfile
import unittest
import zoneinfo

import passage_model
from harness import BINARY, Tmux, lines_input, run_stream, without_names

# The world table's own columns; the plan's follow them.
TABLE_WIDTH = 55

EXAMPLES = {
    "--speed": b"--speed 6.5",
    "--depart": b"--depart 2027-06-01T06:00Z",
    "--variation": b"--variation 14.5W",
}


class Refusals(unittest.TestCase):
    def assert_refused(self, option, value, env=None):
        self.assert_refusal(option, value, run_stream(b"", args=[option, value], env=env))

    def assert_refusal(self, option, value, result):
        self.assertEqual(result.returncode, 2, (option, value, result.stderr))
        self.assertEqual(result.stdout, b"")
        message = result.stderr
        self.assertTrue(message.startswith(b"routeplotter: " + option.encode() + b' "'), message)
        self.assertTrue(message.endswith(b"\n"), message)
        self.assertEqual(message.count(b"\n"), 1, message)
        self.assertIn(EXAMPLES[option], message)
        # Nothing but printable ASCII reaches the user's terminal.
        self.assertTrue(all(32 <= byte < 127 for byte in message[:-1]), message)

    def test_the_values_of_the_issue_are_refused_before_the_dialogue(self):
        cases = [("--speed", v) for v in ("0", "-3", "abc", "1e400")] + \
                [("--depart", v) for v in ("2027-02-30T06:00", "06:00", "2027-06-01")] + \
                [("--variation", v) for v in ("200W", "14.5X")]
        for option, value in cases:
            with self.subTest(option=option, value=value):
                self.assert_refused(option, value.encode())

    def test_a_local_time_the_clocks_skip_is_refused(self):
        self.assert_refused("--depart", b"2027-03-14T02:30", env={"TZ": "America/New_York"})

    def test_every_byte_and_random_byte_strings_are_refused_or_taken(self):
        # A value taken runs the program on an empty input, which ends it
        # with its failure report; a value refused is the one-line refusal.
        generator = random.Random(20)
        values = [bytes([b]) for b in range(1, 256)]
        values += [bytes(generator.randrange(1, 256) for _ in range(generator.randrange(1, 40)))
                   for _ in range(60)]
        cases = [(option, value) for option in EXAMPLES for value in values]
        # The runs are independent, so they go side by side: a slow build
        # (the sanitizers, an emulator) then still ends well within its bound.
        with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
            results = pool.map(lambda case: run_stream(b"", args=list(case)), cases)
            for (option, value), result in zip(cases, results):
                with self.subTest(option=option, value=value):
                    self.assertIn(result.returncode, (2, 255), (option, value, result.stderr))
                    if result.returncode == 2:
                        self.assert_refusal(option, value, result)


NEWPORT_TO_BERMUDA = [
    ("41 27.80N", "071 21.80W"),  # off Castle Hill, Newport, Rhode Island
    ("41 20.00N", "071 15.00W"),
    ("38 45.00N", "069 35.00W"),  # across the Gulf Stream
    ("35 30.00N", "066 45.00W"),
    ("32 21.80N", "064 39.00W"),  # St David's Head, Bermuda
]
EDT = datetime.timezone(datetime.timedelta(hours=-4))


def world_script(positions):
    lines = []
    for number, (lat, lon) in enumerate(positions):
        lines += [str(number), f"{lat} {lon}"]
    return lines_input(*lines, "q", "n", "n", "q")


def world_run(positions, *options, env=None):
    """The world table's lines and the lines after them, degree marks as ~."""
    result = run_stream(world_script(positions), args=["--world", *options], env=env)
    assert result.returncode == 0, result.stdout[-400:] + result.stderr
    text = result.stdout.decode("latin-1").replace("\xf8", "~")
    after = text[text.rindex("leg:q\r\n"):]
    lines = after.split("\r\n")
    rows = [line for line in lines if re.match(r"^[ \d]\d: \d\d~", line)]
    # After the rows, the plan's own lines if any, up to the edit question.
    last = lines.index(rows[-1])
    end = next(i for i, line in enumerate(lines) if line.startswith("Edit data"))
    summary = [line for line in lines[last + 1:end] if line]
    return rows, summary, lines


class WorldTable(unittest.TestCase):
    def check(self, rows, plan, magnetic, arrivals):
        self.assertEqual(len(rows), len(plan.legs) + 1)
        for number, row in enumerate(rows):
            self.assertLessEqual(len(row), 79, row)
            fields = row[TABLE_WIDTH:].split()
            if magnetic and number > 0:
                self.assertEqual(fields.pop(0), plan.magnetic_texts()[number - 1] + "~", row)
            if number > 0:
                self.assertEqual(fields.pop(0), plan.leg_texts()[number - 1], row)
            if arrivals:
                self.assertEqual(" ".join(fields), plan.arrival_texts()[number], row)
            else:
                self.assertEqual(fields, [plan.running_texts()[number]], row)

    def test_newport_to_bermuda_against_an_independent_computation(self):
        for departure in (datetime.datetime(2027, 6, 14, 12, 0, tzinfo=EDT),
                          datetime.datetime(2027, 6, 28, 12, 0, tzinfo=EDT)):  # into July
            with self.subTest(departure=departure):
                plan = passage_model.Plan(NEWPORT_TO_BERMUDA, "6.5", departure, "14.5")
                rows, summary, _ = world_run(NEWPORT_TO_BERMUDA, "--speed", "6.5", "--depart",
                                             departure.strftime("%Y-%m-%dT%H:%M-04:00"),
                                             "--variation", "14.5W")
                self.check(rows, plan, magnetic=True, arrivals=True)
                final = plan.arrivals[-1].strftime("%Y-%m-%dT%H:%M-04:00")
                self.assertEqual(summary, [
                    f"Speed     6.5 knots, {plan.running_texts()[-1]} under way",
                    "Departure " + departure.strftime("%Y-%m-%dT%H:%M-04:00"),
                    "Arrival   " + final,
                    "Variation 14.5W",
                ])

    def test_speed_alone_gives_leg_and_running_times(self):
        plan = passage_model.Plan(NEWPORT_TO_BERMUDA, "6.5")
        rows, summary, _ = world_run(NEWPORT_TO_BERMUDA, "--speed", "6.5")
        self.check(rows, plan, magnetic=False, arrivals=False)
        self.assertEqual(summary, [f"Speed     6.5 knots, {plan.running_texts()[-1]} under way"])

    def test_slow_passages_count_days(self):
        plan = passage_model.Plan(NEWPORT_TO_BERMUDA, "2.5")
        self.assertTrue(plan.days)
        rows, _, _ = world_run(NEWPORT_TO_BERMUDA, "--speed", "2.5", "--variation", "3E")
        magnetic = passage_model.Plan(NEWPORT_TO_BERMUDA, "2.5", None, "-3")
        self.check(rows, magnetic, magnetic=True, arrivals=False)

    def test_fifty_legs_of_999_miles_at_a_tenth_of_a_knot(self):
        # Along the equator, 16 39.00 of longitude a leg, round and round.
        positions = []
        for number in range(51):
            east = number * 999 % 21600  # minutes of longitude east of Greenwich
            if east > 10800:
                east -= 21600
            side = "E" if east >= 0 else "W"
            positions.append(("00 00.00N", f"{abs(east) // 60:03d} {abs(east) % 60:02d}.00{side}"))
        departure = datetime.datetime(2027, 6, 14, 16, 0, tzinfo=datetime.timezone.utc)
        plan = passage_model.Plan(positions, "0.1", departure)
        rows, summary, _ = world_run(positions, "--speed", "0.1", "--depart", "2027-06-14T16:00Z")
        # At a tenth of a knot a minute is a six-hundredth of a mile, below
        # the last place of the stored running total past 8192 miles: the
        # arrivals may stand a minute off the exact ones. The legs' own times
        # are exact.
        self.assertEqual(len(rows), 51)
        for number, row in enumerate(rows):
            self.assertLessEqual(len(row), 79, row)
            fields = row[TABLE_WIDTH:].split()
            if number > 0:
                self.assertEqual(fields.pop(0), "416d06h00", row)
            shown = datetime.datetime.strptime(" ".join(fields), "%d %H:%M")
            exact = plan.arrivals[number]
            self.assertEqual(shown.day, exact.day, row)
            offset = abs((shown.hour * 60 + shown.minute) - (exact.hour * 60 + exact.minute))
            self.assertLessEqual(offset, 1, row)
        self.assertEqual(summary[0][:27], "Speed     0.1 knots, 20812d")
        self.assertEqual(summary[2][:24], "Arrival   2084-06-07T04:")
        # Without a departure, the running time in days, to the same minute.
        rows, _, _ = world_run(positions, "--speed", "0.1")
        self.assertEqual(rows[-1][TABLE_WIDTH:].split()[0], "416d06h00")
        self.assertTrue(rows[-1].split()[-1].startswith("20812d1"), rows[-1])
        self.assertTrue(all(len(row) <= 79 for row in rows))

    def test_the_world_run_without_the_options_is_unchanged(self):
        plain, plain_summary, plain_lines = world_run(NEWPORT_TO_BERMUDA)
        self.assertEqual(plain_summary, [])
        self.assertTrue(all(len(row) == TABLE_WIDTH for row in plain), plain)

    def test_the_same_departure_in_every_zone_is_the_same_instant(self):
        instant = datetime.datetime(2027, 6, 14, 16, 0, tzinfo=datetime.timezone.utc)
        cases = [
            ("UTC", "2027-06-14T16:00Z"),
            ("America/New_York", "2027-06-14T12:00-04:00"),
            ("America/New_York", "2027-06-14T12:00"),
            ("Pacific/Auckland", "2027-06-15T04:00"),  # the next day, across the date line
            ("Pacific/Auckland", "2027-06-14T16:00Z"),
        ]
        plan = passage_model.Plan(NEWPORT_TO_BERMUDA, "6.5", instant)
        for zone, departure in cases:
            with self.subTest(zone=zone, departure=departure):
                _, summary, _ = world_run(NEWPORT_TO_BERMUDA, "--speed", "6.5", "--depart",
                                          departure, env={"TZ": zone})
                times = [iso_instant(line.split()[1]) for line in summary[1:3]]
                self.assertEqual(times, [instant, plan.arrivals[-1]])

    def test_a_clock_change_inside_the_passage(self):
        # Out of New York on 5 November 2027: the clocks go back on the 7th.
        rows, summary, _ = world_run(NEWPORT_TO_BERMUDA, "--speed", "6.5", "--depart",
                                     "2027-11-05T08:00", env={"TZ": "America/New_York"})
        departure = datetime.datetime(2027, 11, 5, 12, 0, tzinfo=datetime.timezone.utc)
        plan = passage_model.Plan(NEWPORT_TO_BERMUDA, "6.5", departure)
        self.assertEqual(summary[1], "Departure 2027-11-05T08:00-04:00 EDT")
        local = [a.astimezone(zoneinfo.ZoneInfo("America/New_York")) for a in plan.arrivals]
        self.assertEqual(summary[2], "Arrival   " + local[-1].strftime("%Y-%m-%dT%H:%M-05:00 EST"))
        for row, arrival in zip(rows, local):
            self.assertTrue(row.endswith(arrival.strftime("%d %H:%M")), row)


class Printout(unittest.TestCase):
    def test_the_printed_table_has_the_plan_as_the_screen_has_it(self):
        with tempfile.TemporaryDirectory() as folder:
            printer = os.path.join(folder, "lp0")
            open(printer, "wb").close()
            script = world_script(NEWPORT_TO_BERMUDA).replace(b"q\nn\nn\nq\n",
                                                              b"q\nn\ny\nBermuda\nq\n")
            options = ["--speed", "6.5", "--depart", "2027-06-14T12:00-04:00", "--variation",
                       "14.5W"]
            result = run_stream(script, args=options, env={"ROUTEPLOTTER_LPT1": printer})
            self.assertEqual(result.returncode, 0, result.stdout[-300:])
            with open(printer, "rb") as f:
                printed = f.read().decode("latin-1").split("\r\n")
        _, _, screen = world_run(NEWPORT_TO_BERMUDA, *options)
        start = next(i for i, line in enumerate(screen) if line.startswith("Leg Latitude"))
        end = screen.index("Variation 14.5W")
        # The title, two empty lines, then the screen's table and lines, ~ for
        # the degree mark on both; no line reaches the printer's break.
        self.assertEqual(printed[:3], ["BERMUDA", "", ""])
        self.assertEqual(printed[3:3 + end - start + 1], screen[start:end + 1])
        self.assertTrue(all(len(line) <= 79 for line in printed), printed)


def chart_degrees(text):
    """'41 27.80N' as GPX writes it: decimal degrees, north and east positive."""
    return f"{passage_model.degrees(text):.9f}"


def route_file(positions, extensions="", magvars=()):
    """A GPX 1.1 route of these positions in OpenCPN's shape."""
    points = ""
    for number, (lat, lon) in enumerate(positions):
        magvar = f"<magvar>{magvars[number]}</magvar>" if number < len(magvars) and \
            magvars[number] is not None else ""
        points += (f'    <rtept lat="{chart_degrees(lat)}" lon="{chart_degrees(lon)}">{magvar}'
                   f"<name>{number:03d}</name><sym>diamond</sym></rtept>\n")
    return ('<?xml version="1.0"?>\n'
            '<gpx version="1.1" creator="OpenCPN" xmlns="http://www.topografix.com/GPX/1/1" '
            'xmlns:opencpn="http://www.opencpn.org">\n'
            f"  <rte>\n    <name>Newport to Bermuda</name>\n"
            f"    <extensions>\n      <opencpn:viz>1</opencpn:viz>\n{extensions}"
            f"      <opencpn:time_display>PC</opencpn:time_display>\n    </extensions>\n"
            f"{points}  </rte>\n</gpx>\n").encode()


QUIT = lines_input("q", "n", "n", "q")
SCHEMA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "gpx-1.1.xsd")


class RouteFiles(unittest.TestCase):
    """A route's planned speed and departure as OpenCPN keeps them."""

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        self.env = {"XDG_STATE_HOME": os.path.join(self.folder.name, "state"), "TZ": "UTC"}

    def path(self, name):
        return os.path.join(self.folder.name, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def table(self, *args):
        result = run_stream(QUIT, args=list(args), env=self.env)
        self.assertEqual(result.returncode, 0, result.stdout[-300:] + result.stderr)
        lines = without_names(
            result.stdout.decode("latin-1").replace("\xf8", "~").split("\r\n"))
        rows = [line for line in lines if re.match(r"^[ \d]\d: \d\d~", line)]
        end = next(i for i, line in enumerate(lines) if line.startswith("Edit data"))
        return rows, [line for line in lines[lines.index(rows[-1]) + 1:end] if line]

    def test_a_route_planned_in_opencpn_opens_with_its_speed_departure_and_variation(self):
        extensions = ("      <opencpn:planned_speed>6.00</opencpn:planned_speed>\n"
                      "      <opencpn:planned_departure>2027-06-14T16:00:00Z"
                      "</opencpn:planned_departure>\n")
        # Newport's variation, then Bermuda's from the third point on.
        name = self.write("bermuda.gpx", route_file(NEWPORT_TO_BERMUDA, extensions,
                                                    ["345.5", None, "347", None, None]))
        rows, summary = self.table(name)
        departure = datetime.datetime(2027, 6, 14, 16, 0, tzinfo=datetime.timezone.utc)
        plan = passage_model.Plan(NEWPORT_TO_BERMUDA, "6", departure)
        newport = passage_model.Plan(NEWPORT_TO_BERMUDA, "6", departure, "14.5").magnetic_texts()
        bermuda = passage_model.Plan(NEWPORT_TO_BERMUDA, "6", departure, "13").magnetic_texts()
        magnetic = newport[:2] + bermuda[2:]
        for number, row in enumerate(rows):
            fields = row[TABLE_WIDTH:].split()
            if number > 0:
                self.assertEqual(fields.pop(0), magnetic[number - 1] + "~", row)
                self.assertEqual(fields.pop(0), plan.leg_texts()[number - 1], row)
            self.assertEqual(" ".join(fields), plan.arrival_texts()[number], row)
        self.assertEqual(summary[:3], [
            f"Speed     6 knots, {plan.running_texts()[-1]} under way",
            "Departure 2027-06-14T16:00Z",
            "Arrival   " + plan.arrivals[-1].strftime("%Y-%m-%dT%H:%MZ"),
        ])
        # --table gives the same columns, and the run changed nothing.
        result = run_stream(b"", args=["--table", name], env=dict(self.env, LANG="C.UTF-8",
                                                                  LC_ALL="C.UTF-8"))
        self.assertEqual(result.returncode, 0, result.stderr)
        table = without_names(result.stdout.decode("utf-8").replace("\u00b0", "~").split("\n"))
        self.assertEqual(table[2:2 + len(rows)], rows)
        self.assertEqual(table[3 + len(rows):3 + len(rows) + 3], summary[:3])
        self.assertFalse(os.path.exists(name + "~"))

    def test_a_plan_given_for_a_route_is_saved_in_opencpns_form(self):
        name = self.write("bermuda.gpx", route_file(NEWPORT_TO_BERMUDA))
        original = self.read("bermuda.gpx")
        options = ["--speed", "6.5", "--depart", "2027-06-14T12:00-04:00"]
        given, _ = self.table(name, *options)
        saved = self.read("bermuda.gpx")
        self.assertIn(b"<opencpn:planned_speed>6.50</opencpn:planned_speed>", saved)
        self.assertIn(b"<opencpn:planned_departure>2027-06-14T16:00:00Z"
                      b"</opencpn:planned_departure>", saved)
        self.assertEqual(self.read("bermuda.gpx~"), original)
        if shutil.which("xmllint"):
            check = subprocess.run(["xmllint", "--noout", "--schema", SCHEMA, name],
                                   capture_output=True)
            self.assertEqual(check.returncode, 0, check.stderr)
        # The next run needs no options: the route has them. Shown in the
        # route's zone, UTC, the arrivals are the same instants.
        again, summary = self.table(name)
        self.assertEqual([row.split()[:-2] for row in again], [row.split()[:-2] for row in given])
        plan = passage_model.Plan(NEWPORT_TO_BERMUDA, "6.5", datetime.datetime(
            2027, 6, 14, 16, 0, tzinfo=datetime.timezone.utc))
        self.assertEqual(summary[2], "Arrival   " + plan.arrivals[-1].strftime("%Y-%m-%dT%H:%MZ"))
        # The same plan given again changes nothing in the file.
        self.table(name, *options)
        self.assertEqual(self.read("bermuda.gpx"), saved)

    def test_a_new_route_typed_with_a_plan_holds_it_and_is_valid_gpx(self):
        name = self.path("new.gpx")
        result = run_stream(world_script(NEWPORT_TO_BERMUDA),
                            args=[name, "--speed", "6.5", "--depart", "2027-06-14T12:00-04:00"],
                            env=self.env)
        self.assertEqual(result.returncode, 0, result.stderr)
        saved = self.read("new.gpx")
        self.assertIn(b"<opencpn:planned_speed>6.50</opencpn:planned_speed>", saved)
        self.assertIn(b"<opencpn:planned_departure>2027-06-14T16:00:00Z"
                      b"</opencpn:planned_departure>", saved)
        if shutil.which("xmllint"):
            check = subprocess.run(["xmllint", "--noout", "--schema", SCHEMA, name],
                                   capture_output=True)
            self.assertEqual(check.returncode, 0, check.stderr)
        # A plan for a file that is not there yet makes no file by itself.
        result = run_stream(QUIT, args=[self.path("none.gpx"), "--speed", "6.5"], env=self.env)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertFalse(os.path.exists(self.path("none.gpx")))

    def test_the_command_line_holds_over_the_route(self):
        extensions = "      <opencpn:planned_speed>6.00</opencpn:planned_speed>\n"
        name = self.write("bermuda.gpx", route_file(NEWPORT_TO_BERMUDA, extensions))
        rows, summary = self.table(name, "--speed", "5")
        plan = passage_model.Plan(NEWPORT_TO_BERMUDA, "5")
        self.assertEqual([row[TABLE_WIDTH:].split() for row in rows[1:]],
                         [[leg, total] for leg, total in zip(plan.leg_texts(),
                                                             plan.running_texts()[1:])])
        self.assertIn(b"<opencpn:planned_speed>5.00</opencpn:planned_speed>",
                      self.read("bermuda.gpx"))

    def test_the_points_variations_go_with_the_points(self):
        name = self.write("bermuda.gpx", route_file(NEWPORT_TO_BERMUDA, "", ["345.5"]))
        legs = world_script(NEWPORT_TO_BERMUDA[:2])
        result = run_stream(lines_input("q", "n", "n", "d", "y") + legs, args=[name], env=self.env)
        self.assertEqual(result.returncode, 0, result.stderr)
        text = result.stdout.decode("latin-1")
        headers = [line for line in text.split("\r\n") if line.startswith("Leg Latitude")]
        self.assertEqual(len(headers), 2, headers)
        self.assertTrue(headers[0].endswith("Mag"), headers[0])
        self.assertFalse(headers[1].endswith("Mag"), headers[1])

    def test_a_route_never_planned_shows_no_plan(self):
        extensions = ("      <opencpn:planned_speed></opencpn:planned_speed>\n"
                      "      <opencpn:planned_departure></opencpn:planned_departure>\n")
        name = self.write("bermuda.gpx", route_file(NEWPORT_TO_BERMUDA, extensions))
        rows, summary = self.table(name)
        self.assertTrue(all(len(row) == TABLE_WIDTH for row in rows), rows)
        self.assertEqual(summary, [])


class Screen(unittest.TestCase):
    def test_the_plan_on_an_80_column_terminal(self):
        options = "--speed 6.5 --depart 2027-06-14T12:00-04:00 --variation 14.5W"
        t = Tmux(command=shlex.quote(BINARY) + " " + options)
        self.addCleanup(t.close)
        t.wait_text("leg:")
        for number, (lat, lon) in enumerate(NEWPORT_TO_BERMUDA):
            t.line(str(number))
            t.wait_text("latitude longitude : ")
            t.line(f"{lat} {lon}")
        t.line("q")
        rows = t.wait_text("Edit data (y/n)? ")
        expected = [
            " 4: 32°21.80'N  064°39.00'W    215.29    634.96  150.9° 165.4°  33h07  18 13:41",
            "Arrival   2027-06-18T13:41-04:00",
        ]
        for line in expected:
            self.assertIn(line, rows)
        header = next(row for row in rows if row.startswith("Leg Latitude"))
        self.assertTrue(header.endswith("Mag   Time   Arrival"), header)


REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


class WorkedExample(unittest.TestCase):
    """The README's worked passage is what the program shows."""

    def test_the_readme_table_is_the_programs(self):
        with open(os.path.join(REPO, "README.md"), encoding="utf-8") as f:
            readme = f.read()
        start = readme.index("    Leg Latitude    Longitude     N Miles    Cum NM Bearing    Mag")
        block = readme[start:readme.index("\n\n", readme.index("    Variation 14.5W", start))]
        documented = [line[4:].replace("\u00b0", "~") for line in block.split("\n")]
        _, _, lines = world_run(NEWPORT_TO_BERMUDA, "--speed", "6.5", "--depart",
                                "2027-06-14T12:00-04:00", "--variation", "14.5W")
        first = lines.index(documented[0])
        self.assertEqual(lines[first:first + len(documented)], documented)


def iso_instant(text):
    return datetime.datetime.fromisoformat(text.replace("Z", "+00:00"))


if __name__ == "__main__":
    unittest.main()
