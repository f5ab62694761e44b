"""The real binary in a hostile environment: closed standard handles, a
printer that blocks, escape bytes where text is expected."""

import fcntl
import os
import select
import signal
import struct
import subprocess
import tempfile
import termios
import time
import unittest

from harness import (BINARY, FIVE_LEG_INPUT, FIVE_LEG_LINES, UTF8_ENV, Tmux, banner_rows,
                     command_writing_pid, lines_input, read_pid)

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
        """The program in tmux, its pid known, with the standard handles as
        redirect makes them and no core file from a deadly signal."""
        if os.path.exists(self.pidfile):
            os.remove(self.pidfile)
        settings = {"ROUTEPLOTTER_LPT1": self.printer, "NO87": TITLE_INJECTION}
        settings.update(env or {})
        t = Tmux(command=command_writing_pid(self.pidfile, "ulimit -c 0; "), redirect=redirect,
                 env=settings, **options)
        self.addCleanup(t.close)
        return t

    def pid(self):
        return read_pid(self.pidfile)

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
                    t.wait_idle()
                links = self.descriptors(self.pid())
                for fd in (0, 1):
                    self.assertNotEqual(links[fd], "/dev/tty", links)
                for fd, target in nulls.items():
                    self.assertEqual(links[fd], target, links)
                pane_title = t._tmux("display-message", "-p", "-t", "main", "#{pane_title}")
                self.assertNotIn("pwned", pane_title)
                for answer in trip_keys("Closed " + redirect):
                    t.line(answer)
                    t.wait_idle()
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
        t.to_title_prompt()
        termios.tcflow(slave, termios.TCOOFF)
        t.line("Slow printer")
        deadline = time.time() + 10
        while t.waiting_in() != "wait_woken":
            self.assertLess(time.time(), deadline, "the printout did not come to wait")
            time.sleep(0.01)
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


class OnAPseudoTerminal:
    """The program on a pseudo-terminal of its own, its controlling terminal,
    held stopped just before it starts so that a signal can be sent a given
    time after the start."""

    def __init__(self, columns=80, rows=25):
        self.master, self.slave = os.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
        env = dict(os.environ, TERM="xterm-256color", **UTF8_ENV)
        env.pop("NO87", None)
        self.pid = os.fork()
        if self.pid == 0:
            try:
                os.close(self.master)
                # The dispositions a shell gives a program (Python's own
                # handler for SIGINT would outlive nothing but this fork).
                for sig in (signal.SIGINT, signal.SIGQUIT, signal.SIGTERM, signal.SIGHUP):
                    signal.signal(sig, signal.SIG_DFL)
                os.setsid()
                fcntl.ioctl(self.slave, termios.TIOCSCTTY, 0)
                for fd in (0, 1, 2):
                    os.dup2(self.slave, fd)
                os.kill(os.getpid(), signal.SIGSTOP)
                os.execve(BINARY, [BINARY], env)
            finally:
                os._exit(127)
        _, status = os.waitpid(self.pid, os.WUNTRACED)
        assert os.WIFSTOPPED(status)
        self.modes_before = termios.tcgetattr(self.slave)
        self.status = None

    def start_and_signal(self, delay_ms, sig):
        """Continues the program and sends sig delay_ms after it."""
        os.kill(self.pid, signal.SIGCONT)
        start = time.perf_counter()
        while (time.perf_counter() - start) * 1000 < delay_ms:
            pass
        os.kill(self.pid, sig)

    def wait(self, timeout, until=lambda: False):
        """The program's end status, or None while it runs: once until()
        holds, or at the timeout. Its output is read all the while so that it
        never waits for the terminal."""
        deadline = time.time() + timeout
        while True:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid == self.pid:
                self.status = status
                return status
            if until() or time.time() > deadline:
                return None
            ready, _, _ = select.select([self.master], [], [], 0.002)
            if ready:
                try:
                    os.read(self.master, 65536)
                except OSError:
                    pass

    def modes_restored(self):
        return termios.tcgetattr(self.slave) == self.modes_before

    def close(self):
        if self.status is None:
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
        os.close(self.master)
        os.close(self.slave)


def ended_by(status, sig):
    """The end a shell reports as 128 + sig: the handler's exit or the
    signal's default action."""
    return ((os.WIFEXITED(status) and os.WEXITSTATUS(status) == 128 + sig) or
            (os.WIFSIGNALED(status) and os.WTERMSIG(status) == sig))


class SignalsAtEveryMoment(unittest.TestCase):
    """Handlers are in place before raw mode: a signal in the first
    milliseconds never leaves the terminal raw."""

    # Every quarter millisecond over the start-up: the moment raw mode comes
    # varies from run to run by milliseconds.
    # Three rounds of them, as one round can miss a window of a millisecond.
    MOMENTS_MS = tuple(quarter / 4 for quarter in range(41)) * 3

    def for_every_moment(self, signals, check):
        """check(sig, program) for a run sent each signal at each moment after
        its start, each in a subtest of its own."""
        for sig in signals:
            for moment in self.MOMENTS_MS:
                with self.subTest(signal=sig.name, ms=moment):
                    program = OnAPseudoTerminal()
                    self.addCleanup(program.close)
                    program.start_and_signal(moment, sig)
                    check(sig, program)

    # One case a signal: each is a few hundred runs, which on a busy machine
    # take minutes, and the cases run side by side.
    def end_signal_restores_the_terminal_at_every_moment(self, sig):
        def check(sig, program):
            status = program.wait(5)
            self.assertIsNotNone(status, "the program did not end")
            self.assertTrue(ended_by(status, sig), status)
            self.assertTrue(program.modes_restored())
        self.for_every_moment((sig,), check)

    def test_sigterm_restores_the_terminal_at_every_moment(self):
        self.end_signal_restores_the_terminal_at_every_moment(signal.SIGTERM)

    def test_sighup_restores_the_terminal_at_every_moment(self):
        self.end_signal_restores_the_terminal_at_every_moment(signal.SIGHUP)

    def interrupt_signal_is_ignored_at_every_moment(self, sig):
        def check(sig, program):
            # The signals are ignored before the terminal goes raw: once it is
            # raw, the signal can no longer end the program.
            status = program.wait(5, until=lambda: not program.modes_restored())
            if status is not None:
                # Only before the program's own code ran (in the loader) can
                # the default action end it, and then the terminal was never
                # touched.
                self.assertTrue(ended_by(status, sig), status)
                self.assertTrue(program.modes_restored())
                return
            self.assertFalse(program.modes_restored(), "raw while it runs")
            os.kill(program.pid, signal.SIGTERM)
            status = program.wait(5)
            self.assertTrue(ended_by(status, signal.SIGTERM), status)
            self.assertTrue(program.modes_restored())
        self.for_every_moment((sig,), check)

    def test_sigint_is_ignored_at_every_moment(self):
        self.interrupt_signal_is_ignored_at_every_moment(signal.SIGINT)

    def test_sigquit_is_ignored_at_every_moment(self):
        self.interrupt_signal_is_ignored_at_every_moment(signal.SIGQUIT)


class DeadlySignals(WithPid):
    def test_a_deadly_signal_restores_the_terminal_and_takes_its_default_end(self):
        for sig in (signal.SIGSEGV, signal.SIGBUS, signal.SIGFPE, signal.SIGILL,
                    signal.SIGABRT):
            with self.subTest(signal=sig.name):
                t = self.start(env={"NO87": ""})
                t.wait_text("leg:")
                t.type("12")
                t.wait_text("leg:12")
                os.kill(self.pid(), sig)
                self.assertEqual(t.wait_exit(), 128 + sig)
                self.assertTrue(t.modes_restored())
                # The shell's own report of the signal follows the typed text.
                self.assertTrue(t.screen()[9].startswith("leg:12"))


class Resize(WithPid):
    def test_a_resize_while_typing_puts_the_screen_back_and_typing_goes_on(self):
        t = self.start(env={"NO87": ""})
        t.wait_text("leg:")
        t.type("1")
        before = t.wait_text("leg:1")
        for columns, rows in ((100, 30), (70, 20), (80, 25)):
            t.resize(columns, rows)
        t.type("2")
        after = t.wait_text("leg:12")
        self.assertEqual(after[:9], banner_rows())
        self.assertEqual(after[9], "leg:12")
        self.assertEqual(after[10:], before[10:])
        self.assertEqual(t.cursor(), (10, 7))
        self.assertEqual(t.bells(at_least=0, timeout=0.5), 0, "a resize never sounds the tone")
        t.keys("Enter")
        t.wait_text("latitude longitude : ")
        t.keys("C-c")
        self.assertEqual(t.leave_closing_prompt()[0], 0)
        self.assertTrue(t.modes_restored())


if __name__ == "__main__":
    unittest.main()
