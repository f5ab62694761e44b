"""Nothing a sailor typed or saved is lost: Delete all asks first on a route
file, a route-file run says what it opened, a failed printout does not end a
world or route-file run, and legs are never left past a gap. With the real
binary, in pipes and at a terminal (tmux)."""

import os
import shlex
import shutil
import signal
import tempfile
import unittest

from harness import (ANOTHER_RUN, BINARY, EMULATOR, NO_PRINT_SERVICE, Tmux, lines_input,
                     read_pid, run_stream)

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "data")
QUIT = ["q", "n", "n", "q"]
ROUTE_LINE = 'SydHob.gpx: route "Sydney to Hobart", 4 points'


class Folder(unittest.TestCase):
    """Each test in a folder of its own, with the state folder inside it and
    the 4-point OpenCPN route as SydHob.gpx."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="rp-keep-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.state = os.path.join(self.dir, "state")
        shutil.copy(os.path.join(DATA, "opencpn_route.gpx"), self.path("SydHob.gpx"))
        with open(self.path("SydHob.gpx"), "rb") as f:
            self.original = f.read()

    def path(self, name):
        return os.path.join(self.dir, name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def env(self, extra=None):
        settings = {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "XDG_STATE_HOME": self.state}
        settings.update(extra or {})
        return settings

    def piped(self, args, lines=(), env=None):
        """The program on pipes in the test's folder."""
        old = os.getcwd()
        os.chdir(self.dir)
        try:
            return run_stream(lines_input(*lines), env=self.env(env), args=args)
        finally:
            os.chdir(old)

    def tmux(self, args, env=None):
        """The program at a terminal in the test's folder; its pid is in the
        file "pid" there."""
        program = " ".join(shlex.quote(word) for word in [*EMULATOR, BINARY, *args])
        pidfile = shlex.quote(self.path("pid"))
        if os.path.exists(self.path("pid")):
            os.remove(self.path("pid"))
        t = Tmux(env=self.env(env), command="sh -c " + shlex.quote(
            f"cd {shlex.quote(self.dir)} && echo $$ > {pidfile} && exec {program}"))
        self.addCleanup(t.close)
        return t

    def hang_up(self, t):
        """The terminal closed under the program: SIGHUP, status 129."""
        os.kill(read_pid(self.path("pid")), signal.SIGHUP)
        self.assertEqual(t.wait_exit(), 128 + signal.SIGHUP)

    def type_legs(self, t, legs):
        t.wait_text("leg:")
        for leg, position in legs:
            t.line(leg)
            t.wait_text("latitude longitude : ")
            t.line(position)
        t.wait_idle()


class DeleteAll(Folder):
    def test_on_a_route_file_only_y_deletes(self):
        question = b"Delete all 4 points of SydHob.gpx (y/n)? "
        for answer in ("n", "", "yes", "q"):
            with self.subTest(answer=answer):
                result = self.piped(["SydHob.gpx"], ["q", "n", "n", "d", answer, "q"])
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn(b"(e/d/q)? d\r\n" + question + answer.encode() +
                              b"\r\nNothing deleted\r\n", result.stdout)
                self.assertEqual(self.read("SydHob.gpx"), self.original)
                self.assertFalse(os.path.exists(self.path("SydHob.gpx~")))
        result = self.piped(["SydHob.gpx"], ["q", "n", "n", "d", "y"] + QUIT)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertNotIn(b"<rtept", self.read("SydHob.gpx"))
        self.assertEqual(self.read("SydHob.gpx~"), self.original)

    def test_at_a_terminal_the_question_is_asked_and_n_keeps_the_route(self):
        t = self.tmux(["SydHob.gpx"])
        t.wait_text("leg:")
        for answer in ("q", "n", "n", "d"):
            t.line(answer)
        t.wait_text("Delete all 4 points of SydHob.gpx (y/n)? ")
        t.line("n")
        t.wait_text("Nothing deleted")
        t.line("q")
        self.assertEqual(t.wait_exit(), 0)
        self.assertEqual(self.read("SydHob.gpx"), self.original)

    def test_the_default_run_and_the_last_trip_ask_nothing(self):
        result = run_stream(lines_input("0", "413000 710000", "q", "n", "n", "d", *QUIT))
        self.assertEqual(result.returncode, 0)
        self.assertIn(b"(e/d/q)? d\r\nleg:", result.stdout)
        os.makedirs(os.path.join(self.state, "routeplotter"))
        shutil.copy(self.path("SydHob.gpx"), os.path.join(self.state, "routeplotter", "last.gpx"))
        result = self.piped(["--last"], ["q", "n", "n", "d", *QUIT])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(b"(e/d/q)? d\r\nleg:", result.stdout)


class StartLine(Folder):
    def test_a_route_file_run_says_what_it_opened_above_the_leg_prompt(self):
        for name, line in (("SydHob.gpx", ROUTE_LINE),
                           ("SydHbo.gpx", "SydHbo.gpx: new file, made at the first change")):
            with self.subTest(name):
                t = self.tmux([name])
                rows = t.wait_text("leg:")
                self.assertTrue(rows[7].strip().startswith("50 legs maximum"), rows[7])
                self.assertEqual(rows[8], line)
                self.assertEqual(rows[9].rstrip(), "leg:")
                t.line("q")
                t.wait_text("Edit data (y/n)? ")
                for answer in ("n", "n", "q"):
                    t.line(answer)
                self.assertEqual(t.wait_exit(), 0)
        self.assertFalse(os.path.exists(self.path("SydHbo.gpx")))

    def test_piped_output_keeps_its_bytes(self):
        routed = self.piped(["SydHob.gpx"], ["q", "n", "n", "q"])
        self.assertEqual(routed.returncode, 0, routed.stderr)
        self.assertNotIn(b"SydHob.gpx", routed.stdout)
        # The banner's last row stays blank, "leg:" under it as in the world run.
        world = self.piped(["--world"], ["q", "n", "n", "q"])
        self.assertEqual(routed.stdout.split(b"leg:")[0], world.stdout.split(b"leg:")[0])


class FailedPrintout(Folder):
    MISSING_QUEUE = {"ROUTEPLOTTER_LPT1": "lp:office", **NO_PRINT_SERVICE}
    LINE = b"Printer lp:office not available: the print service does not answer"

    def test_a_missing_queue_in_a_world_run_goes_on_to_the_next_question(self):
        for args in (["--world"], ["SydHob.gpx"]):
            with self.subTest(args=args):
                result = self.piped(args, ["q", "n", "y", "e", "q", "n", "n", "q"],
                                    env=self.MISSING_QUEUE)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn(b"Printout (y/n)? y\r\n" + self.LINE + b"\r\n" +
                              ANOTHER_RUN.encode() + b"e\r\nleg:", result.stdout)
                self.assertNotIn(b"in module WPT", result.stdout)
        self.assertEqual(self.read("SydHob.gpx"), self.original)

    def test_at_a_terminal_too(self):
        t = self.tmux(["--world"], env=self.MISSING_QUEUE)
        t.wait_text("leg:")
        for answer in ("0", "41 30N 71W", "q", "n", "y"):
            t.line(answer)
        t.wait_text(self.LINE.decode())
        t.wait_text(ANOTHER_RUN)
        t.line("q")
        self.assertEqual(t.wait_exit(), 0)

    def test_the_default_run_keeps_its_failure(self):
        result = run_stream(lines_input("q", "n", "y"), env=self.MISSING_QUEUE)
        self.assertEqual(result.returncode, 255)
        self.assertIn(b"Device unavailable in module WPT", result.stdout)


class Gaps(Folder):
    def test_a_world_run_refuses_a_leg_past_a_gap_naming_the_next_leg(self):
        result = self.piped(["SydHob.gpx"], ["6", "5", "43 00S 147 30E"] + QUIT)
        self.assertEqual(result.returncode, 0, result.stderr)
        out = result.stdout.decode("cp437")
        self.assertIn("leg:6\r\nLeg 6 would leave a gap: the next leg is 4\r\nleg:5\r\n"
                      "Leg 5 would leave a gap: the next leg is 4\r\nleg:43 00S 147 30E\r\n", out)
        self.assertEqual(self.read("SydHob.gpx"), self.original)


    def test_legs_typed_past_a_gap_in_the_default_run_survive_a_hang_up(self):
        t = self.tmux([])
        self.type_legs(t, [("0", "413000 710000"), ("1", "420000 702500"), ("4", "411500 712000")])
        self.hang_up(t)
        # Back with --last where they were typed: once the gap is filled, leg 4
        # is the one typed before the hang-up.
        result = self.piped(["--last"], ["2", "41 20.30N 69 50.15W", "3", "40 50.00N 70 30.00W",
                                         *QUIT])
        self.assertEqual(result.returncode, 0, result.stderr)
        rows = [row for row in result.stdout.decode("cp437").split("\r\n") if row[:4] == " 4: "]
        self.assertEqual(rows, [" 4: 41\xb015.00'N  071\xb020.00'W     45.25    175.16  303.5\xb0"])


class PlanInTheLastTrip(Folder):
    PLAN = ["--speed", "6.5", "--depart", "2027-06-14T12:00", "--variation", "14.5W"]
    LEGS = [("0", "41 30N 71 20W"), ("1", "40 30N 70 00W"), ("2", "38 45N 69 35W")]

    def plan_lines(self, text):
        """The table's rows and the plan's lines under it."""
        lines = text.split("\r\n")
        start = max(i for i, line in enumerate(lines) if line.startswith("Leg Latitude"))
        end = next(i for i in range(start, len(lines)) if lines[i].startswith("Edit data"))
        return lines[start:end]

    def test_last_after_a_hang_up_shows_the_same_times(self):
        env = {"TZ": "America/New_York"}
        before = self.piped(["--world", *self.PLAN],
                            [p for leg in self.LEGS for p in leg] + QUIT, env=env)
        self.assertEqual(before.returncode, 0, before.stderr)
        expected = self.plan_lines(before.stdout.decode("cp437"))
        self.assertIn("Departure 2027-06-14T12:00-04:00 EDT", expected)
        self.assertIn("Variation 14.5W", expected)

        t = self.tmux(["--world", *self.PLAN], env=env)
        self.type_legs(t, self.LEGS)
        self.hang_up(t)
        back = self.piped(["--last"], QUIT, env=env)
        self.assertEqual(back.returncode, 0, back.stderr)
        self.assertEqual(self.plan_lines(back.stdout.decode("cp437")), expected)


if __name__ == "__main__":
    unittest.main()
