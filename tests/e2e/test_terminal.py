"""The real binary in a real terminal emulator: the screen and the keys."""

import os
import select
import subprocess
import tempfile
import time
import unittest

from harness import (ANOTHER_RUN, BINARY, FIVE_LEG_INPUT, FIVE_LEG_LINES, NO_PRINT_SERVICE, Tmux,
                     banner_rows, lines_input)


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return b""


class TerminalSession(unittest.TestCase):
    def start(self, **options):
        self.tmux = Tmux(**options)
        self.addCleanup(self.tmux.close)
        return self.tmux

    def test_banner_on_a_cleared_screen_then_the_leg_prompt(self):
        t = self.start()
        rows = t.wait_text("leg:")
        self.assertEqual(rows[:9], banner_rows())
        self.assertEqual(rows[9], "leg:")
        self.assertTrue(all(r == "" for r in rows[10:]), rows)
        self.assertEqual(t.cursor(), (10, 5))

    def test_whole_session_to_quit_restores_the_terminal_and_keeps_the_screen(self):
        t = self.start()
        t.wait_text("leg:")
        for leg, position in FIVE_LEG_INPUT:
            t.line(leg)
            t.wait_text("latitude longitude : ")
            t.line(position)
        t.line("q")
        rows = t.wait_text("Edit data (y/n)? ")
        table_start = rows.index("leg:q") + 1
        self.assertEqual(rows[table_start:table_start + 2], ["", ""])
        shown = [line.replace("~", "°") for line in FIVE_LEG_LINES]
        self.assertEqual(rows[table_start + 2:table_start + 7], shown)
        self.assertEqual(rows[table_start + 7], "")
        self.assertEqual(rows[table_start + 8], "Edit data (y/n)?")
        t.line("n")
        t.wait_text("Printout (y/n)? ")
        t.line("n")
        t.wait_text(ANOTHER_RUN)
        t.line("q")
        self.assertEqual(t.wait_exit(), 0)
        self.assertTrue(t.modes_restored())
        self.assertEqual(t.bells(at_least=0, timeout=0), 0)
        rows = t.screen()
        self.assertIn(ANOTHER_RUN + "q", rows)
        self.assertIn(shown[4], rows)

    def test_leg_and_position_prompts_stand_on_their_rows(self):
        t = self.start()
        t.wait_text("leg:")
        t.line("0")
        rows = t.wait_text("latitude longitude : ")
        self.assertEqual(rows[9], "leg:0")
        self.assertEqual(rows[10], "latitude longitude :")
        t.line("413000 710000")
        rows = t.wait_for(lambda r: r[11] == "leg:")
        self.assertEqual(rows[10], "latitude longitude : 413000 710000")

    def test_a_refusal_rings_the_bell_once(self):
        t = self.start()
        t.wait_text("leg:")
        t.line("x")
        rows = t.wait_text("Input not valid - try again")
        self.assertEqual(rows[9], "leg:x")
        self.assertEqual(rows[10], "Input not valid - try again")
        self.assertEqual(t.bells(), 1)
        t.wait_for(lambda r: r[11] == "leg:")

    def test_ctrl_c_breaks_after_the_typed_text(self):
        t = self.start()
        t.wait_text("leg:")
        t.type("12")
        t.keys("C-c")
        status, rows = t.leave_closing_prompt()
        self.assertEqual(rows[9], "leg:12*Break*")
        self.assertEqual(rows[10], "Hit any key to return to system")
        self.assertEqual(status, 0)
        self.assertTrue(t.modes_restored())

    def test_editing_keys_reach_the_line_editor(self):
        t = self.start()
        t.wait_text("leg:")
        t.type("abc")
        t.keys("Home")
        t.type("X")
        t.keys("End", "BSpace", "BSpace")
        t.keys("Left", "IC")
        t.type("5")
        rows = t.wait_text("leg:5X")
        self.assertEqual(rows[9], "leg:5X")
        t.keys("Enter")
        # A digit and any character is a leg number.
        t.wait_text("latitude longitude : ")
        t.type("1234567890123")
        t.keys("C-u")
        t.type("4130")
        t.wait_for(lambda r: r[10] == "latitude longitude : 4130", what="the typed text")
        # A lone Esc, taken once nothing follows it: the line is erased.
        t.keys("Escape")
        t.wait_for(lambda r: r[10] == "latitude longitude :", what="the erased line")
        t.line("x")
        rows = t.wait_text("Input not valid - try again")
        self.assertEqual(rows[10], "latitude longitude : x")

    def test_a_terminal_that_cannot_be_a_screen_is_device_unavailable(self):
        t = self.start(term="dumb")
        status, rows = t.leave_closing_prompt()
        self.assertTrue(any(r.startswith("Device unavailable in module WPT      at address ")
                            for r in rows), rows)
        self.assertEqual(status, 255)
        self.assertTrue(t.modes_restored())

    def test_a_terminal_that_cannot_be_a_screen_still_serves_when_output_goes_elsewhere(self):
        with tempfile.TemporaryDirectory() as folder:
            out = os.path.join(folder, "out.txt")
            t = self.start(term="dumb", redirect=f"> {out}")
            for answer in ("q", "n", "n", "q"):
                deadline = time.time() + 10
                while not read(out).endswith((b"? ", b"leg:")):
                    self.assertLess(time.time(), deadline, read(out))
                    time.sleep(0.02)
                t.line(answer)
            self.assertEqual(t.wait_exit(), 0)
            data = read(out)
        self.assertTrue(data.endswith(ANOTHER_RUN.encode() + b"q\r\n"), data)
        self.assertNotIn(b"Device unavailable", data)
        self.assertTrue(t.modes_restored())

    def test_standard_output_to_a_file_gets_the_lines_with_cr_lf(self):
        with tempfile.TemporaryDirectory() as folder:
            out = os.path.join(folder, "out.txt")
            t = self.start(redirect=f"> {out}")
            for answer in ("q", "n", "n", "q"):
                deadline = time.time() + 5
                while time.time() < deadline and not read(out).endswith((b"? ", b"leg:")):
                    time.sleep(0.05)
                t.line(answer)
            self.assertEqual(t.wait_exit(), 0)
            data = read(out)
        banner = "".join(row + "\r\n" for row in banner_rows()).encode()
        self.assertTrue(data.startswith(banner + b"leg:q\r\n"), data)
        self.assertTrue(data.endswith(ANOTHER_RUN.encode() + b"q\r\n"), data)
        # Nothing of the dialogue stands on the screen but the echo of typing.
        self.assertFalse(any("ROUTEPLOTTER" in r for r in t.screen()))



class NoControllingTerminal(unittest.TestCase):
    def test_output_to_a_terminal_that_is_not_the_programs_own_is_device_unavailable(self):
        # A new session without a controlling terminal, its output on a
        # pseudo-terminal: there is no screen to show the dialogue on.
        master, slave = os.openpty()
        self.addCleanup(os.close, master)
        try:
            result = subprocess.run([BINARY], input=lines_input("q", "n", "n", "q"), stdout=slave,
                                    stderr=slave, start_new_session=True, timeout=20,
                                    env=dict(os.environ, **NO_PRINT_SERVICE))
        finally:
            os.close(slave)
        out = b""
        while select.select([master], [], [], 0)[0]:
            try:
                chunk = os.read(master, 65536)
            except OSError:  # the slave side is closed and drained
                break
            if not chunk:
                break
            out += chunk
        self.assertEqual(result.returncode, 255)
        self.assertRegex(out, rb"^\r+\nDevice unavailable in module WPT      at address "
                              rb"[0-9A-F]{4}:[0-9A-F]{4}\r+\n$")


if __name__ == "__main__":
    unittest.main()
