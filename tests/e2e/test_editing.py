"""Editing a route at "leg:" as a navigator does (insert, delete, reverse,
undo), the points' names in the tables, the world run's title and the pager,
with the real binary at a terminal and on pipes; gpsbabel and xmllint read
every file it saves."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ET

from harness import BINARY, EMULATOR, NO_PRINT_SERVICE, Tmux, lines_input

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "data")
SCHEMA = os.path.join(DATA, "gpx-1.1.xsd")
GPX = "{http://www.topografix.com/GPX/1/1}"
ROUTE = os.path.join(DATA, "opencpn_five_named.gpx")
QUIT = ["q", "n", "n", "q"]
REFUSED = "Input not valid - try again"

BEAVERTAIL = "41 27.00N 071 25.00W Beavertail"
# The steps and the points after each, by name, in order.
STEPS = [
    (["insert 2", BEAVERTAIL],
     ["Castle Hill", "Brenton Reef", "Beavertail", "Point Judith", "Southwest Ledge",
      "Old Harbor"]),
    (["delete 4"],
     ["Castle Hill", "Brenton Reef", "Beavertail", "Point Judith", "Old Harbor"]),
    (["reverse"],
     ["Old Harbor", "Point Judith", "Beavertail", "Brenton Reef", "Castle Hill"]),
    (["undo"],
     ["Castle Hill", "Brenton Reef", "Beavertail", "Point Judith", "Old Harbor"]),
    (["u"],
     ["Castle Hill", "Brenton Reef", "Beavertail", "Point Judith", "Southwest Ledge",
      "Old Harbor"]),
    (["undo"],
     ["Castle Hill", "Brenton Reef", "Point Judith", "Southwest Ledge", "Old Harbor"]),
]
NAME_LINE = re.compile(r"^    (\S.*)$")


def have(tool):
    return shutil.which(tool) is not None


def table_names(lines):
    """The names under the legs of the last table in these lines."""
    start = max(i for i, line in enumerate(lines) if line.startswith(" 0: "))
    names = []
    for line in lines[start:]:
        if not line.strip() or line.startswith("Edit data"):
            break
        match = NAME_LINE.match(line)
        if match and not line.startswith("    Name"):
            names.append(match[1])
    return names


class Folder(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="rp-editing-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def env(self, extra=None):
        settings = dict(os.environ)
        settings.update(NO_PRINT_SERVICE)
        settings.update({"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8",
                         "XDG_STATE_HOME": self.path("state")})
        settings.update(extra or {})
        return settings

    def run_program(self, args, lines, env=None):
        return subprocess.run([*EMULATOR, BINARY, *args], input=lines_input(*lines),
                              capture_output=True, cwd=self.dir, env=self.env(env), timeout=60,
                              start_new_session=True)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def route(self, name="route.gpx"):
        shutil.copy(ROUTE, self.path(name))
        return name

    def file_names(self, name):
        root = ET.parse(self.path(name)).getroot()
        return [p.findtext(GPX + "name") for p in root.find(GPX + "rte").findall(GPX + "rtept")]

    def tool_table_names(self, name):
        table = self.run_program(["--table", name], [])
        self.assertEqual(table.returncode, 0, table.stderr)
        return table_names(table.stdout.decode("utf-8").split("\n"))

    def check_file(self, name, expected):
        """The saved file: its points, valid GPX 1.1 that gpsbabel reads, every
        original point as it was and everything but the points untouched."""
        self.assertEqual(self.file_names(name), expected)
        check = subprocess.run(["xmllint", "--noout", "--schema", SCHEMA, self.path(name)],
                               capture_output=True)
        self.assertEqual(check.returncode, 0, check.stderr)
        babel = subprocess.run(["gpsbabel", "-r", "-i", "gpx", "-f", self.path(name), "-o",
                                "gpx", "-F", "-"], capture_output=True, text=True)
        self.assertEqual(babel.returncode, 0, babel.stderr)
        read = ET.fromstring(babel.stdout).find(GPX + "rte")
        self.assertEqual([p.findtext(GPX + "name") for p in read.findall(GPX + "rtept")],
                         expected)
        original, saved = self.canonical(ROUTE), self.canonical(self.path(name))
        self.assertEqual(self.without_points(saved), self.without_points(original))
        before = {p.findtext(GPX + "name"): self.point_text(p) for p in self.points(original)}
        for point in self.points(saved):
            point_name = point.findtext(GPX + "name")
            if point_name in before:
                self.assertEqual(self.point_text(point), before[point_name], point_name)

    def canonical(self, path):
        return subprocess.run(["xmllint", "--c14n", path], capture_output=True,
                              check=True).stdout.decode()

    @staticmethod
    def points(text):
        return ET.fromstring(text).find(GPX + "rte").findall(GPX + "rtept")

    @staticmethod
    def point_text(point):
        point.tail = None
        return ET.tostring(point)

    @staticmethod
    def without_points(text):
        root = ET.fromstring(text)
        route = root.find(GPX + "rte")
        for point in route.findall(GPX + "rtept"):
            route.remove(point)
        for element in root.iter():
            element.tail = (element.tail or "").strip()
            element.text = (element.text or "").strip()
        return ET.tostring(root)


@unittest.skipUnless(have("gpsbabel") and have("xmllint"), "needs gpsbabel and xmllint")
class EditingOnPipes(Folder):
    def test_insert_delete_reverse_and_undo_keep_every_point_whole(self):
        done = []
        for answers, expected in STEPS:
            done += answers
            name = self.route()
            result = self.run_program([name], done + QUIT)
            self.assertEqual(result.returncode, 0, result.stderr)
            output = result.stdout.decode("cp437").replace("\r\n", "\n").split("\n")
            self.assertNotIn(REFUSED, output, done)
            self.assertEqual(table_names(output), expected, done)
            self.assertEqual(self.tool_table_names(name), expected, done)
            self.check_file(name, expected)

    def test_undo_past_the_start_is_refused_and_undo_brings_back_a_delete_all(self):
        original = [n for n in STEPS[-1][1]]
        # "y" answers a question before Delete all, where one is asked; at
        # "leg:" it is refused and changes nothing.
        name = self.route()
        result = self.run_program([name], ["q", "n", "n", "d", "y"] + QUIT)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.file_names(name), [])
        name = self.route("again.gpx")
        result = self.run_program([name], ["undo", "q", "n", "n", "d", "y", "u"] + QUIT)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.decode("cp437").count("leg:undo\r\n" + REFUSED), 1)
        self.check_file(name, original)

    def test_edits_that_cannot_apply_are_refused_and_change_nothing(self):
        full = [x for leg in range(51) for x in (str(leg), f"{10 + leg % 70} 00.00N 070 00.00W")]
        cases = [
            ("empty.gpx", [], ["reverse", "delete 0", "insert 0", "undo", "redo"]),
            ("full.gpx", full, ["insert 3"]),
            ("one.gpx", ["0", "41N 71W"], ["delete 1", "insert 51", "delete x", "insert",
                                           "reverse 1", "reverse"]),
        ]
        for name, before, answers in cases:
            if before:
                self.assertEqual(self.run_program([name], before + QUIT).returncode, 0)
            saved = self.read(name) if before else None
            result = self.run_program([name], answers + QUIT)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(result.stdout.decode("cp437").count(REFUSED), len(answers), answers)
            if before:
                self.assertEqual(self.read(name), saved, answers)
            else:
                self.assertFalse(os.path.exists(self.path(name)), answers)

    def test_a_typed_name_with_control_bytes_is_shown_and_saved_harmlessly(self):
        # Esc and BEL never reach a typed line (the line editor takes Esc as
        # "erase the line"); byte 1 and DEL do.
        result = self.run_program(["named.gpx"],
                                  ["0", "41 29.00N 071 19.50W E\x01vil\x7fX\x9b1m"] + QUIT)
        self.assertEqual(result.returncode, 0, result.stderr)
        # The typed line is echoed as it was read; the name it gives is not.
        lines = result.stdout.split(b"\r\n")
        self.assertIn(b"  = 41\xf829.00'N  071\xf819.50'W  E?vil?X\x9b1m", lines)
        self.assertIn(b"    E?vil?X\x9b1m", lines)
        self.assertEqual([line for line in lines if b"\x01" in line or b"\x7f" in line],
                         [b"latitude longitude : 41 29.00N 071 19.50W E\x01vil\x7fX\x9b1m"])
        self.assertEqual(self.file_names("named.gpx"), ["E?vil?X\u00a21m"])

    def test_a_name_from_a_file_with_c1_characters_is_shown_harmlessly(self):
        with open(ROUTE, encoding="utf-8") as f:
            original = f.read()
        text = original.replace(
            "<name>Point Judith</name>", "<name>Point\u009b2J\u0085Judith &#x9b;</name>")
        with open(self.path("c1.gpx"), "w", encoding="utf-8") as f:
            f.write(text)
        table = self.run_program(["--table", "c1.gpx"], [])
        self.assertEqual(table.returncode, 0, table.stderr)
        self.assertIn("    Point?2J?Judith ?\n", table.stdout.decode("utf-8"))
        for c1 in range(0x80, 0xA0):
            self.assertNotIn(chr(c1), table.stdout.decode("utf-8"))

    def test_the_world_title_is_taken_as_typed(self):
        printer = self.path("printer")
        open(printer, "w").close()
        result = self.run_program(["--world"], ["0", "41N 71W", "q", "n", "y",
                                                'Newport, "Castle Hill" run', "q"],
                                  env={"ROUTEPLOTTER_LPT1": printer})
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertNotIn(b"Redo from start", result.stdout)
        with open(printer, "rb") as f:
            self.assertTrue(f.read().startswith(b'NEWPORT, "CASTLE HILL" RUN\r\n'))

    def test_a_long_table_in_a_pipe_does_not_stop(self):
        legs = []
        for leg in range(41):
            legs += [str(leg), f"{10 + leg} 00.00N 070 00.00W Point {leg}"]
        result = self.run_program(["--world"], legs + QUIT)
        self.assertEqual(result.returncode, 0, result.stderr)
        text = result.stdout.decode("cp437")
        self.assertNotIn("More", text)
        self.assertIn("40: 50", text)
        self.assertIn("    Point 40\r\n", text)


@unittest.skipUnless(have("gpsbabel") and have("xmllint"), "needs gpsbabel and xmllint")
class EditingAtATerminal(Folder):
    def session(self, args, rows=25):
        tmux = Tmux(rows=rows, command=" ".join([*EMULATOR, BINARY, *args]),
                    env={"XDG_STATE_HOME": self.path("state")})
        self.addCleanup(tmux.close)
        return tmux

    def test_each_edit_shows_its_table_with_names_and_saves_the_file(self):
        name = self.route()
        tmux = self.session([self.path(name)])
        rows = tmux.wait_text("leg:")
        self.assertIn("? at leg: lists insert, delete, reverse, undo", rows[7])
        tmux.line("?")
        tmux.wait_text("take leg N out")
        for answers, expected in STEPS:
            for answer in answers:
                tmux.wait_idle()
                tmux.line(answer)
            tmux.wait_idle()
            tmux.line("q")
            rows = tmux.wait_text("Edit data (y/n)? ")
            self.assertEqual(table_names([r.rstrip() for r in rows]), expected, answers)
            self.check_file(name, expected)
            self.assertEqual(self.tool_table_names(name), expected)
            tmux.line("y")
            tmux.wait_text("leg:")
        tmux.line("q")
        tmux.wait_text("Edit data (y/n)? ")
        for answer in ["n", "n", "q"]:
            tmux.line(answer)
        self.assertEqual(tmux.wait_exit(), 0)

    def test_a_forty_leg_table_stops_at_each_screenful_with_its_header(self):
        legs = "".join(f'<rtept lat="{10 + leg}" lon="-70"><name>Point {leg}</name></rtept>'
                       for leg in range(41))
        with open(self.path("long.gpx"), "w") as f:
            f.write('<?xml version="1.0"?><gpx version="1.1" creator="t" '
                    'xmlns="http://www.topografix.com/GPX/1/1"><rte><name>Long</name>'
                    f'{legs}</rte></gpx>')
        tmux = self.session([self.path("long.gpx")])
        tmux.wait_text("leg:")
        tmux.line("q")
        rows = tmux.wait_text("-- More --")
        self.assertTrue(any(r.startswith("Leg Latitude") for r in rows), rows)
        self.assertTrue(rows[23].startswith("-- More --"), rows)
        self.assertNotIn("Edit data", "\n".join(rows))
        # 41 legs with their names and the header: four screenfuls.
        stops = 1
        while True:
            tmux.keys("Space" if stops % 2 else "Enter")
            rows = tmux.wait_for(lambda r, before=rows: r != before, what="the next screenful")
            rows = tmux.wait_for(lambda r: "-- More --" in r[23] or
                                 any("Edit data" in line for line in r), what="a stop")
            if any("Edit data" in line for line in rows):
                break
            stops += 1
            self.assertTrue(rows[23].startswith("-- More --"), rows)
        self.assertEqual(stops, 3)
        self.assertTrue(any(r.startswith("40: 50") for r in rows), rows)
        self.assertFalse(any("-- More --" in r for r in rows), rows)
        # q ends the table at once; the dialogue goes on.
        tmux.line("y")
        tmux.wait_text("leg:")
        tmux.line("q")
        tmux.wait_text("-- More --")
        tmux.keys("q")
        rows = tmux.wait_text("Edit data (y/n)? ")
        self.assertFalse(any(r.startswith("40: ") for r in rows), rows)
        for answer in ["n", "n", "q"]:
            tmux.wait_idle()
            tmux.line(answer)
        self.assertEqual(tmux.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
