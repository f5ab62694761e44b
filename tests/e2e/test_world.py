"""The world run (--world): positions in every hemisphere, through pipes and
on the terminal, and real passages checked against mid-latitude sailing
worked out apart from the program."""

import os
import random
import re
import shlex
import tempfile
import unittest

import mid_latitude
from harness import BINARY, FIVE_LEG_INPUT, Tmux, lines_input, run_stream

WORLD = ("--world",)
PROMPT = b"latitude longitude : "
REFUSAL = b"Input not valid - try again\r\n"
REPORT = rb"in module WPT      at address"
HEADER = "Leg Latitude    Longitude     N Miles    Cum NM Bearing"
DEGREE = "\xf8"  # the degree mark of the console's code page

# A line as typed, and the position it is repeated back as ("~" for the
# degree mark).
FORMS = [
    ("41 30.00N 71 00.00W", "41~30.00'N  071~00.00'W"),
    ("4130.00N 07100.00W", "41~30.00'N  071~00.00'W"),
    ("N41 30.00 W071 00.00", "41~30.00'N  071~00.00'W"),
    ("41\xf830.00'N 071\xf800.00'W", "41~30.00'N  071~00.00'W"),
    ("33 51.5 S 151 12.7 E", "33~51.50'S  151~12.70'E"),
    ("41.5N 71W", "41~30.00'N  071~00.00'W"),
    ("413000 710000", "41~30.00'N  071~00.00'W"),
    ("s33 51.5 e151 12.7", "33~51.50'S  151~12.70'E"),
    ("37 48.5n 122 25w", "37~48.50'N  122~25.00'W"),
    ("0 13S 78 30W", "00~13.00'S  078~30.00'W"),
    ("18 08.00S 180 00.00E", "18~08.00'S  180~00.00'E"),
    ("90S 0E", "90~00.00'S  000~00.00'E"),
    ("41 30.125N 71 00.124W", "41~30.13'N  071~00.12'W"),
]

# Lines refused at the position prompt, which is asked again.
REFUSED = [
    ("minutes 60", "41 60.00N 71 00.00W"),
    ("latitude 91", "91 00.00N 71 00.00W"),
    ("longitude 181", "41 30.00N 181 00.00W"),
    ("two latitudes", "41 30.00N 42 00.00N"),
    ("a missing hemisphere", "41 30.00N 71 00.00"),
    ("a blank in a number", "4 1 30.00N 71 00.00W"),
    ("a blank in the fixed form", "41300 0710000"),
    ("a letter in the degrees", "4l 30.00N 71 00.00W"),
    ("longitude first", "71 00.00W 41 30.00N"),
    ("a sign", "-41 30.00 71 00.00W"),
    ("nothing", ""),
]


def echo(text):
    return ("  = " + text.replace("~", DEGREE)).encode("latin-1") + b"\r\n"


def world_session(*lines):
    return run_stream(lines_input(*lines), args=WORLD)


def table_rows(stdout):
    """The world table's lines of the last table in the output, as text with
    "~" for the degree mark."""
    text = stdout.decode("latin-1").replace(DEGREE, "~")
    last = text.rindex(HEADER + "\r\n\r\n")
    body = text[last + len(HEADER) + 4:]
    return body[:body.index("\r\n\r\n")].split("\r\n")


def figures(row):
    """(miles, total, course) of a table line, without the "%" of the fixed
    form's table for a number wider than its field."""
    return tuple(re.findall(r"\d+\.\d+", row)[-3:])


def trip_script(positions):
    lines = []
    for leg, position in enumerate(positions):
        lines += [str(leg), position]
    return lines + ["q", "n", "n", "q"]


class WorldStream(unittest.TestCase):
    def test_every_form_is_taken_and_repeated_back(self):
        script = []
        for typed, _ in FORMS:
            script += ["0", typed]
        result = world_session(*script, "q", "n", "n", "q")
        self.assertEqual(result.returncode, 0, result.stdout[-300:])
        for typed, shown in FORMS:
            with self.subTest(typed):
                self.assertIn(PROMPT + typed.encode("latin-1") + b"\r\n" + echo(shown) + b"leg:",
                              result.stdout)
        self.assertNotIn(REFUSAL, result.stdout)

    def test_a_refused_position_is_asked_again_and_changes_nothing(self):
        for name, line in REFUSED:
            with self.subTest(name):
                result = world_session("0", "41 30.00N 71 00.00W", "1", line,
                                       "42 30.00N 71 00.00W", "q", "n", "n", "q")
                self.assertEqual(result.returncode, 0)
                self.assertIn(PROMPT + line.encode() + b"\r\n" + REFUSAL + PROMPT +
                              b"42 30.00N 71 00.00W\r\n" + echo("42~30.00'N  071~00.00'W"),
                              result.stdout)
                self.assertEqual(result.stdout.count(REFUSAL), 1)
                self.assertEqual(table_rows(result.stdout)[1],
                                 " 1: 42~30.00'N  071~00.00'W     60.00     60.00    0.0~")

    def test_the_banner_and_the_prompts_stand_where_the_default_runs_do(self):
        world = world_session("q", "n", "n", "q").stdout.split(b"\r\n")
        default = run_stream(lines_input("q", "n", "n", "q")).stdout.split(b"\r\n")
        self.assertEqual(len(world[:9]), len(default[:9]))
        for row in (0, 1, 2, 6, 8):
            self.assertEqual(world[row], default[row])
        self.assertIn(b"? at leg: lists insert, delete, reverse, undo", world[7])
        self.assertIn(b"41 30.00N 071 00.00W", world[4])
        self.assertEqual(world[9], b"leg:q")

    def test_an_empty_trip_shows_the_header_and_leg_zero(self):
        result = world_session("q", "n", "n", "q")
        self.assertIn(b"leg:q\r\n\r\n\r\n" + HEADER.encode() + b"\r\n\r\n" +
                      b" 0: 00\xf800.00'N  000\xf800.00'W      0.00      0.00    0.0\xf8\r\n\r\n"
                      b"Edit data (y/n)? ", result.stdout)

    def test_the_printout_has_the_header_and_the_world_lines(self):
        with tempfile.TemporaryDirectory() as folder:
            printer = os.path.join(folder, "lpt1")
            open(printer, "wb").close()
            result = run_stream(lines_input("0", "18 08S 178 25E", "1", "13 50S 171 45W", "q",
                                            "n", "y", "Suva to Apia", "q"),
                                env={"ROUTEPLOTTER_LPT1": printer}, args=WORLD)
            self.assertEqual(result.returncode, 0)
            with open(printer, "rb") as f:
                printed = f.read()
        lines = printed.split(b"\r\n")
        self.assertEqual(lines[:5], [b"SUVA TO APIA", b"", b"", HEADER.encode(), b""])
        self.assertEqual(lines[5], b" 0: 18~08.00'S  178~25.00'E      0.00      0.00    0.0~")
        self.assertRegex(lines[6], rb"^ 1: 13~50\.00'S  171~45\.00'W  ")
        self.assertTrue(all(len(line) < 80 for line in lines))

    def test_a_refusal_at_the_end_of_the_input_is_the_past_end_failure(self):
        result = world_session("0", "91N 71W")
        self.assertEqual(result.returncode, 255)
        self.assertRegex(result.stdout, re.escape(b"91N 71W\r\n" + REFUSAL + PROMPT) +
                         rb"\r\nInput past end of file in module WPT      at address "
                         rb"[0-9A-F]{4}:[0-9A-F]{4}\r\n$")

    def test_every_byte_at_the_position_prompt_is_a_position_or_the_refusal(self):
        for value in range(256):
            with self.subTest(byte=value):
                result = run_stream(b"0\n" + bytes([value]) + b"\n41N 71W\nq\nn\nn\nq\n",
                                    timeout=10, args=WORLD)
                self.assertEqual(result.returncode, 0)
                self.assertNotIn(REPORT, result.stdout)
                if value == 3:
                    # Ctrl-C: the interrupt key, as at every prompt.
                    self.assertTrue(result.stdout.endswith(PROMPT + b"*Break*"))
                    continue
                self.assertTrue(result.stdout.endswith(b"Another run: Edit data, Delete all "
                                                       b"prior data, or Quit (e/d/q)? q\r\n"))
                # The good line after it is always taken.
                self.assertEqual(table_rows(result.stdout)[0][4:27], "41~00.00'N  071~00.00'W")

    def test_every_length_up_to_the_line_limit_is_a_position_or_the_refusal(self):
        rng = random.Random(18)
        # Bytes that end a line or the run are left out; the rest edit or
        # are typed as they come.
        alphabet = bytes(b for b in range(1, 256) if b not in (3, 10, 13))
        patterns = [b"41 30.00N ", bytes(rng.choice(alphabet) for _ in range(255)),
                    bytes(rng.choice(b"0123456789 .NSEWnsew'\xf8,") for _ in range(255))]
        for pattern in patterns:
            line = pattern * (255 // len(pattern) + 1)
            for length in range(1, 256):
                with self.subTest(pattern=pattern[:10], length=length):
                    # Taken, the good line after it is a refused leg number.
                    result = run_stream(b"0\n" + line[:length] + b"\n41N 71W\nq\nn\nn\nq\n",
                                        timeout=10, args=WORLD)
                    self.assertEqual(result.returncode, 0)
                    self.assertNotIn(REPORT, result.stdout)
                    self.assertEqual(result.stdout.count(REFUSAL), 1)
                    self.assertEqual(result.stdout.count(b"\r\n  = "), 1)


# Real passages in every quarter of the world, each with its place.
PASSAGES = {
    "Le Havre to Ouistreham, across Greenwich": [
        "49 29.00N 000 06.00E",  # Le Havre
        "49 17.00N 000 15.00W",  # Ouistreham
    ],
    "Sydney to Hobart, in the south-east": [
        "33 50.00S 151 17.00E",  # Sydney Heads
        "37 34.00S 149 55.00E",  # Gabo Island
        "43 14.00S 148 00.00E",  # Tasman Island
        "42 53.00S 147 20.00E",  # Hobart
    ],
    "Rio de Janeiro to Cape Town, across the South Atlantic": [
        "22 55.00S 043 10.00W",  # Rio de Janeiro
        "37 04.00S 012 19.00W",  # Tristan da Cunha
        "33 55.00S 018 25.00E",  # Cape Town
    ],
    "San Francisco to Honolulu, three-digit longitudes": [
        "37 48.50N 122 25.00W",  # San Francisco
        "21 18.50N 157 52.00W",  # Honolulu
    ],
    "Suva to Apia, across the date line": [
        "18 08.00S 178 25.00E",  # Suva
        "13 50.00S 171 45.00W",  # Apia
    ],
    "Off Quito's latitude, across the equator": [
        "00 59.00N 079 39.00W",  # Esmeraldas
        "00 00.00N 080 05.00W",  # on the equator
        "00 13.00S 080 30.00W",  # offshore at Quito's latitude
        "00 56.00S 080 43.00W",  # Manta
    ],
}

# Trips in the north and west, which the default run can type as well.
NORTH_WEST = {
    "the worked five legs": [p for _, p in FIVE_LEG_INPUT],
    "Boston to Bermuda": ["421900 710300", "322200 644100"],
    "Newport by Key West and Bermuda": ["413000 710000", "240000 810000", "322000 644500",
                                        "413000 710000"],
    "Halifax to the equator": ["443900 633400", "000100 450000"],
}


def world_form(fixed):
    """A fixed-form line written in the world form."""
    return f"{fixed[0:2]} {fixed[2:4]}.{fixed[4:6]}N {fixed[7:9]} {fixed[9:11]}.{fixed[11:13]}W"


class RealPassages(unittest.TestCase):
    def test_every_quarter_of_the_world_agrees_with_mid_latitude_sailing(self):
        for name, positions in PASSAGES.items():
            with self.subTest(name):
                result = world_session(*trip_script(positions))
                self.assertEqual(result.returncode, 0)
                rows = table_rows(result.stdout)
                self.assertEqual(len(rows), len(positions))
                expected = mid_latitude.trip(positions)
                self.assertEqual([figures(row) for row in rows[1:]], expected, rows)

    def test_le_havre_to_ouistreham_is_what_a_chart_gives(self):
        result = world_session(*trip_script(PASSAGES["Le Havre to Ouistreham, across Greenwich"]))
        self.assertEqual(table_rows(result.stdout)[1],
                         " 1: 49~17.00'N  000~15.00'W     18.19     18.19  228.7~")

    def test_the_date_line_is_crossed_the_short_way(self):
        result = world_session(*trip_script(PASSAGES["Suva to Apia, across the date line"]))
        miles, total, course = figures(table_rows(result.stdout)[1])
        # About 620 miles east-north-east, not 21,000 westward.
        self.assertLess(float(miles), 700)
        self.assertTrue(45 < float(course) < 90, course)

    def test_north_west_trips_give_the_default_runs_figures(self):
        for name, positions in NORTH_WEST.items():
            with self.subTest(name):
                default = run_stream(lines_input(*trip_script(positions)))
                world = world_session(*trip_script([world_form(p) for p in positions]))
                self.assertEqual(default.returncode, 0)
                self.assertEqual(world.returncode, 0)
                text = default.stdout.decode("latin-1")
                table = text[text.rindex("leg:q\r\n\r\n\r\n") + 11:].split("\r\n\r\n")[0]
                default_rows = table.split("\r\n")
                world_rows = table_rows(world.stdout)
                self.assertEqual(len(default_rows), len(world_rows))
                self.assertEqual([figures(r) for r in world_rows],
                                 [figures(r) for r in default_rows])
                # The fixed-form line itself is taken by the world run too.
                fixed = world_session(*trip_script(positions))
                self.assertEqual(table_rows(fixed.stdout), world_rows)


class WorldTerminal(unittest.TestCase):
    def start(self):
        self.tmux = Tmux(command=shlex.quote(BINARY) + " --world")
        self.addCleanup(self.tmux.close)
        return self.tmux

    def test_the_screen_keeps_the_default_runs_rows(self):
        t = self.start()
        rows = t.wait_text("leg:")
        self.assertEqual(rows[2].strip(), "Input leg# (0 for origin) or <q> to quit")
        self.assertIn("41 30.00N 071 00.00W", rows[4])
        self.assertEqual(rows[9], "leg:")
        self.assertEqual(t.cursor(), (10, 5))

    def wait_last(self, expected, what):
        """Until the last rows with text on them are these."""
        def shown(rows):
            filled = [r for r in rows if r.strip()]
            return filled[-len(expected):] == expected
        return self.tmux.wait_for(shown, what=what)

    def test_every_form_and_every_refusal_at_the_keyboard(self):
        t = self.start()
        t.wait_text("leg:")
        prompt = "latitude longitude :"
        for typed, shown in FORMS:
            with self.subTest(typed):
                # The degree mark as a UTF-8 terminal sends it.
                typed = typed.replace(DEGREE, "°")
                t.line("0")
                self.wait_last(["leg:0", prompt], "the position prompt")
                t.line(typed)
                self.wait_last([f"{prompt} {typed}", "  = " + shown.replace("~", "°"), "leg:"],
                               "the position repeated back")
        self.assertEqual(t.bells(at_least=0, timeout=0.3), 0)
        t.line("1")
        self.wait_last(["leg:1", prompt], "the position prompt")
        for number, (name, line) in enumerate(REFUSED, start=1):
            with self.subTest(name):
                t.line(line)
                self.wait_last([f"{prompt} {line}".rstrip(), "Input not valid - try again",
                                prompt], "the refusal")
                self.assertEqual(t.bells(at_least=number), number)
        t.line("42 30.00N 71 00.00W")
        self.wait_last(["  = 42°30.00'N  071°00.00'W", "leg:"], "the position at last")

    def test_typed_forms_are_repeated_back_and_slips_asked_again(self):
        t = self.start()
        t.wait_text("leg:")
        t.line("0")
        t.wait_text("latitude longitude : ")
        # The degree mark as a UTF-8 terminal sends it.
        t.line("41°30.00'N 071°00.00'W")
        t.wait_text("  = 41°30.00'N  071°00.00'W")
        t.line("1")
        t.wait_for(lambda rows: rows[13].startswith("latitude longitude :"), what="the prompt")
        t.line("41 30.00N 71 00.00")
        rows = t.wait_text("Input not valid - try again")
        self.assertGreaterEqual(t.bells(), 1)
        t.wait_for(lambda rows: rows[15].startswith("latitude longitude :"), what="again")
        t.line("s33 51.5 e151 12.7")
        t.wait_text("  = 33°51.50'S  151°12.70'E")
        t.line("q")
        rows = t.wait_text("Edit data (y/n)? ")
        self.assertIn(HEADER, rows)
        at = rows.index(HEADER)
        self.assertEqual(rows[at + 2], " 0: 41°30.00'N  071°00.00'W      0.00      0.00    0.0°")
        self.assertRegex(rows[at + 3], r"^ 1: 33°51\.50'S  151°12\.70'E   \d{4}\.\d\d ")
        t.line("n")
        t.wait_text("Printout (y/n)? ")
        t.line("n")
        t.wait_text("Another run")
        t.line("q")
        self.assertEqual(t.wait_exit(), 0)
        self.assertTrue(t.modes_restored())


if __name__ == "__main__":
    unittest.main()
