"""The terminal is always given back: signals, stops, odd sizes, locales and
terminal types."""

import os
import shlex
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from harness import (FIVE_LEG_INPUT, FIVE_LEG_LINES, Tmux, banner_rows, command_writing_pid,
                     read_pid)


def stty_of(tty):
    with open(tty) as f:
        return subprocess.run(["stty", "-g"], stdin=f, capture_output=True, text=True).stdout


class Robustness(unittest.TestCase):
    def start(self, **options):
        t = Tmux(**options)
        self.addCleanup(t.close)
        return t

    def start_with_pid(self, **options):
        # Each run's pid file in a folder of its own, removed with it: a test
        # may start more than one run.
        folder = tempfile.mkdtemp(prefix="rp-pid-")
        self.addCleanup(shutil.rmtree, folder, True)
        self.pidfile = os.path.join(folder, "pid")
        t = Tmux(command=command_writing_pid(self.pidfile), **options)
        self.addCleanup(t.close)
        return t

    def pid(self):
        return read_pid(self.pidfile)

    def test_sigterm_and_sighup_at_a_prompt_restore_the_terminal(self):
        for sig, status in ((signal.SIGTERM, 143), (signal.SIGHUP, 129)):
            with self.subTest(signal=sig.name):
                t = self.start_with_pid()
                t.wait_text("leg:")
                t.type("12")
                t.wait_text("leg:12")
                os.kill(self.pid(), sig)
                self.assertEqual(t.wait_exit(), status)
                self.assertTrue(t.modes_restored())
                rows = t.screen()
                self.assertEqual(rows[9], "leg:12")
                self.assertEqual(rows[10], "")

    def test_sigterm_while_the_printer_is_open(self):
        folder = os.path.dirname(self.start().status_file)
        printer = os.path.join(folder, "printer")
        open(printer, "wb").close()
        t = self.start_with_pid(env={"ROUTEPLOTTER_LPT1": printer})
        t.wait_text("leg:")
        t.line("q")
        t.wait_text("Edit data (y/n)? ")
        t.line("n")
        t.wait_text("Printout (y/n)? ")
        t.line("y")
        t.wait_text("Trip Title : ")
        os.kill(self.pid(), signal.SIGTERM)
        self.assertEqual(t.wait_exit(), 143)
        self.assertTrue(t.modes_restored())

    def test_a_stop_from_outside_gives_the_terminal_back_and_continuing_redraws(self):
        # A shell with job control runs the program as its own job, as a
        # user's shell would; only then can a stop signal stop it. The shell
        # brings it back with fg once the test says so.
        folder = tempfile.mkdtemp(prefix="rp-stop-")
        self.addCleanup(shutil.rmtree, folder, True)
        self.pidfile = os.path.join(folder, "pid")
        stopped_marker = os.path.join(folder, "stopped")
        go = os.path.join(folder, "go")
        os.mkfifo(go)
        job = command_writing_pid(self.pidfile)
        script = f"set -m; {job}; echo stopped > {stopped_marker}; read answer < {go}; fg"
        t = Tmux(command="bash -c " + shlex.quote(script))
        self.addCleanup(t.close)
        t.wait_text("leg:")
        t.type("12")
        t.wait_text("leg:12")
        tty = t._tmux("display-message", "-p", "-t", "main", "#{pane_tty}").strip()
        raw = stty_of(tty)
        os.kill(self.pid(), signal.SIGTSTP)
        deadline = time.time() + 5
        while not os.path.exists(stopped_marker):
            self.assertLess(time.time(), deadline, "the program did not stop")
            time.sleep(0.05)
        with open(t.before) as f:
            self.assertEqual(stty_of(tty), f.read())
        # Something else draws on the terminal while the program is stopped.
        with open(tty, "w") as f:
            f.write("\x1b[H\x1b[2Jsomething else\r\n")
        t.wait_text("something else")
        with open(go, "w") as f:
            f.write("go\n")
        rows = t.wait_for(lambda r: r[9] == "leg:12", what="the redrawn screen")
        self.assertEqual(rows[:9], banner_rows())
        self.assertFalse(any("something else" in r for r in rows))
        self.assertEqual(stty_of(tty), raw)
        self.assertEqual(t.cursor(), (10, 7))
        t.type("3")
        t.wait_text("leg:123")
        t.keys("C-c")
        self.assertEqual(t.leave_closing_prompt()[0], 0)
        self.assertTrue(t.modes_restored())

    def test_a_small_terminal_wraps_scrolls_and_keeps_its_last_row(self):
        t = self.start(columns=40, rows=12)
        rows = t.wait_text("leg:")
        # The 57-character banner line wraps at column 40; the screen
        # scrolls inside rows 1 to 11.
        self.assertEqual(rows[11], "")
        t.keys("C-t")
        rows = t.wait_for(lambda r: r[11].startswith("1"), what="the key-label row")
        self.assertEqual(rows[11], "1       2       3       4       5")
        for leg, position in FIVE_LEG_INPUT:
            t.line(leg)
            t.wait_text("latitude longitude : ")
            t.line(position)
        t.line("q")
        rows = t.wait_text("Edit data (y/n)? ")
        self.assertEqual(rows[11], "1       2       3       4       5")
        # A table line of 59 characters wraps onto the next row.
        line = FIVE_LEG_LINES[4].replace("~", "°")
        index = rows.index(line[:40].rstrip())
        self.assertEqual(rows[index + 1], line[40:])

    def test_a_large_terminal_uses_its_width_and_height(self):
        t = self.start(columns=132, rows=43)
        rows = t.wait_text("leg:")
        self.assertEqual(rows[:9], banner_rows())
        t.keys("C-t")
        rows = t.wait_for(lambda r: r[42].startswith("1"), what="the key-label row")
        self.assertTrue(rows[42].startswith("1       2       3"))
        t.type("x" * 140)
        rows = t.wait_text("x" * 128)
        self.assertEqual(rows[9], "leg:" + "x" * 128)
        self.assertEqual(rows[10], "x" * 12)

    def test_a_terminal_of_300_columns_is_used_as_254(self):
        t = self.start(columns=300, rows=25)
        t.wait_text("leg:")
        t.type("y" * 255)
        rows = t.wait_for(lambda r: r[10].startswith("y"), what="the wrapped answer")
        self.assertEqual(rows[9], "leg:" + "y" * 250)
        self.assertEqual(rows[10], "y" * 5)

    def test_a_c_locale_shows_the_degree_mark_by_the_terminals_own_means(self):
        t = self.start(env={"LANG": "C", "LC_ALL": "C"})
        t.wait_text("leg:")
        t.line("0")
        t.wait_text("latitude longitude : ")
        t.line("413000 710000")
        t.line("q")
        rows = t.wait_text("Edit data (y/n)? ")
        # tmux keeps a line-drawing cell as its letter (f is the degree
        # sign of the VT100 set) and shows the shift to that set with -e.
        row = rows.index(FIVE_LEG_LINES[0].replace("~", "f"))
        escaped = t._tmux("capture-pane", "-p", "-e", "-t", "main").split("\n")[row]
        self.assertEqual(escaped.count("\x0ef\x0f"), 3, repr(escaped))

    def test_terminal_types_all_show_the_trip_table(self):
        for term in ("tmux", "screen", "xterm-256color", "linux", "vt100"):
            with self.subTest(term=term):
                t = self.start(term=term)
                t.wait_text("leg:")
                for leg, position in FIVE_LEG_INPUT:
                    t.line(leg)
                    t.wait_text("latitude longitude : ")
                    t.line(position)
                t.line("q")
                rows = t.wait_text("Edit data (y/n)? ")
                for line in FIVE_LEG_LINES:
                    self.assertIn(line.replace("~", "°"), rows)
                t.line("n")
                t.line("n")
                t.wait_text("Another run")
                t.line("q")
                self.assertEqual(t.wait_exit(), 0)
                self.assertTrue(t.modes_restored())


if __name__ == "__main__":
    unittest.main()
