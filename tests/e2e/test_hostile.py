"""The real binary in a hostile environment: closed standard handles, a
printer that blocks, escape bytes where text is expected."""

import os
import shlex
import subprocess
import tempfile
import termios
import time
import unittest

from harness import BINARY, FIVE_LEG_INPUT, FIVE_LEG_LINES, Tmux, lines_input

HEADER = b"Leg   Latitude     Longitude     N Miles   Cum NM    Bearing"
TITLE_INJECTION = "X\x1b]2;pwned\x07"


def printout(title, lines):
    return (title + b"\r\n\r\n\r\n" + HEADER + b"\r\n\r\n" +
            b"".join(line.encode() + b"\r\n" for line in lines))


def trip_keys(title):
    return [x for pair in FIVE_LEG_INPUT for x in pair] + ["q", "n", "y", title, "q"]


class WithPid(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="rp-hostile-")
        self.addCleanup(subprocess.run, ["rm", "-rf", self.folder])
        self.pidfile = os.path.join(self.folder, "pid")
        self.printer = os.path.join(self.folder, "lp0")
        open(self.printer, "wb").close()

    def start(self, redirect="", env=None, **options):
        """The program in tmux through a wrapper that writes its pid and then
        becomes the program, with the standard handles as redirect makes them."""
        wrapper = "sh -c " + shlex.quote(
            f"ulimit -c 0; echo $$ > {self.pidfile}; exec {shlex.quote(BINARY)}")
        settings = {"ROUTEPLOTTER_LPT1": self.printer, "NO87": TITLE_INJECTION}
        settings.update(env or {})
        t = Tmux(command=wrapper, redirect=redirect, env=settings, **options)
        self.addCleanup(t.close)
        return t

    def pid(self):
        deadline = time.time() + 5
        while time.time() < deadline:
            if os.path.exists(self.pidfile):
                with open(self.pidfile) as f:
                    text = f.read().strip()
                if text:
                    return int(text)
            time.sleep(0.02)
        raise AssertionError("no pid")

    def printed(self):
        with open(self.printer, "rb") as f:
            return f.read()


class ClosedStandardHandles(WithPid):
    """A closed standard handle is opened on /dev/null before anything else,
    so neither the terminal nor the printer can take its number."""

    def descriptors(self, pid):
        links = {}
        for fd in (0, 1, 2):
            try:
                links[fd] = os.readlink(f"/proc/{pid}/fd/{fd}")
            except OSError:
                links[fd] = None
        return links

    def test_closed_handles_in_a_terminal(self):
        cases = (
            # redirect, standard handles then, does the screen show the dialogue
            (">&-", {1: "/dev/null"}, False),
            ("2>&-", {2: "/dev/null"}, True),
            ("<&-", {0: "/dev/null"}, True),
        )
        for redirect, nulls, dialogue in cases:
            with self.subTest(redirect=redirect):
                if os.path.exists(self.pidfile):
                    os.remove(self.pidfile)
                open(self.printer, "wb").close()
                t = self.start(redirect=redirect)
                if redirect == "<&-":
                    # Standard input is a stream at its end at the first prompt.
                    t.wait_text("Input past end of file in module WPT")
                    self.assertEqual(t.wait_exit(), 255)
                    self.assertTrue(t.modes_restored())
                    continue
                if dialogue:
                    t.wait_text("leg:")
                else:
                    # Output goes nowhere: the screen is cleared and shows only
                    # the echo of typing.
                    time.sleep(0.5)
                links = self.descriptors(self.pid())
                for fd in (0, 1):
                    self.assertNotEqual(links[fd], "/dev/tty", links)
                for fd, target in nulls.items():
                    self.assertEqual(links[fd], target, links)
                pane_title = t._tmux("display-message", "-p", "-t", "main", "#{pane_title}")
                self.assertNotIn("pwned", pane_title)
                for answer in trip_keys("Closed " + redirect):
                    t.line(answer)
                    if dialogue:
                        time.sleep(0.05)
                    else:
                        time.sleep(0.15)
                self.assertEqual(t.wait_exit(), 0)
                self.assertTrue(t.modes_restored())
                self.assertEqual(self.printed(),
                                 printout(b"CLOSED " + redirect.encode(), FIVE_LEG_LINES))

    def test_closed_handles_in_a_batch_job(self):
        """No terminal at all: the printer is the first file opened."""
        cases = (
            (1, 0, b"CLOSED OUTPUT"),
            (2, 0, b"CLOSED ERROR"),
            (0, 255, b""),
        )
        for fd, status, title in cases:
            with self.subTest(closed=fd):
                open(self.printer, "wb").close()
                script = lines_input(*trip_keys(title.decode().title()))
                with tempfile.TemporaryFile() as data:
                    data.write(script)
                    data.seek(0)
                    result = subprocess.run(
                        [BINARY], stdin=data, capture_output=True, timeout=20,
                        start_new_session=True, preexec_fn=lambda: os.close(fd),
                        env=dict(os.environ, ROUTEPLOTTER_LPT1=self.printer,
                                 NO87=TITLE_INJECTION))
                self.assertEqual(result.returncode, status, result.stdout[-200:])
                if title:
                    self.assertEqual(self.printed(), printout(title, FIVE_LEG_LINES))
                else:
                    self.assertEqual(self.printed(), b"")
                    self.assertIn(b"Input past end of file", result.stdout)
                if fd == 1:
                    self.assertEqual(result.stdout, b"")


class BlockedPrinter(WithPid):
    def test_the_cursor_is_hidden_while_a_printout_blocks(self):
        # The printer is a terminal line whose output is stopped (XOFF): the
        # first byte of the printout waits until it is started again.
        master, slave = os.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        self.printer = os.ttyname(slave)
        attributes = termios.tcgetattr(slave)
        attributes[1] &= ~termios.OPOST
        termios.tcsetattr(slave, termios.TCSANOW, attributes)
        t = self.start()
        t.wait_text("leg:")
        for leg, position in FIVE_LEG_INPUT:
            t.line(leg)
            t.wait_text("latitude longitude : ")
            t.line(position)
        t.line("q")
        t.wait_text("Edit data (y/n)? ")
        t.line("n")
        t.wait_text("Printout (y/n)? ")
        t.line("y")
        t.wait_text("Trip Title : ")
        termios.tcflow(slave, termios.TCOOFF)
        t.line("Slow printer")
        time.sleep(0.5)
        cursor_shown = t._tmux("display-message", "-p", "-t", "main", "#{cursor_flag}").strip()
        self.assertEqual(cursor_shown, "0", "the cursor shows while the printout waits")
        termios.tcflow(slave, termios.TCOON)
        t.wait_text("Another run")
        received = b""
        deadline = time.time() + 5
        while len(received) < len(printout(b"SLOW PRINTER", FIVE_LEG_LINES)):
            self.assertLess(time.time(), deadline)
            received += os.read(master, 4096)
        self.assertEqual(received, printout(b"SLOW PRINTER", FIVE_LEG_LINES))
        self.assertEqual(t._tmux("display-message", "-p", "-t", "main",
                                 "#{cursor_flag}").strip(), "1")
        t.line("q")
        self.assertEqual(t.wait_exit(), 0)
        self.assertTrue(t.modes_restored())


if __name__ == "__main__":
    unittest.main()
