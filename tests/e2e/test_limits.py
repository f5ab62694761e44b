"""The real binary against the limits a hostile environment sets: every
signal that ends a process, a file-size limit, a descriptor limit, and screen
sizes no terminal has."""

import fcntl
import os
import resource
import select
import shlex
import signal
import struct
import subprocess
import tempfile
import termios
import time
import unittest

from harness import (BINARY, EMULATOR, FIVE_LEG_INPUT, NO_PRINT_SERVICE, UTF8_ENV, Tmux,
                     banner_rows, lines_input, read_pid)

REPORT_57 = "Device I/O error in module WPT      at address "


class InTmux(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="rp-limits-")
        self.addCleanup(subprocess.run, ["rm", "-rf", self.folder])
        self.pidfile = os.path.join(self.folder, "pid")

    def start(self, setup="", env=None, **options):
        """The program in tmux as a shell would start it after setup (ulimit
        ...), its pid known, and no core file from a signal."""
        if os.path.exists(self.pidfile):
            os.remove(self.pidfile)
        # The limits come after the pid is written: the shell's own
        # redirection needs descriptors above the program's.
        script = (f"echo $$ > {shlex.quote(self.pidfile)}; ulimit -c 0; {setup}"
                  f"exec {shlex.quote(BINARY)}")
        t = Tmux(command="sh -c " + shlex.quote(script), env=env or {}, **options)
        self.addCleanup(t.close)
        return t

    def pid(self):
        return read_pid(self.pidfile)


class EndingSignals(InTmux):
    def test_every_signal_that_ends_a_process_gives_the_terminal_back_first(self):
        names = ("SIGUSR1", "SIGUSR2", "SIGALRM", "SIGXCPU", "SIGVTALRM", "SIGPROF", "SIGIO",
                 "SIGPWR", "SIGSYS", "SIGTRAP", "SIGSTKFLT")
        signals = [getattr(signal, n) for n in names if hasattr(signal, n)]
        signals += [signal.SIGRTMIN, signal.SIGRTMIN + 7, signal.SIGRTMAX]
        for sig in signals:
            with self.subTest(signal=int(sig)):
                t = self.start()
                t.wait_text("leg:")
                t.type("12")
                t.wait_text("leg:12")
                os.kill(self.pid(), sig)
                # The shell reports the signal's end as 128 + its number.
                self.assertEqual(t.wait_exit(), 128 + sig)
                self.assertTrue(t.modes_restored(), "stty -g differs")
                self.assertTrue(t.screen()[9].startswith("leg:12"))


class FileSizeLimit(InTmux):
    def test_a_printer_file_past_the_limit_is_a_device_error(self):
        # sh counts ulimit -f in blocks of 512 bytes: the printout crosses it.
        printer = os.path.join(self.folder, "lp0")
        with open(printer, "wb") as f:
            f.write(b"x" * 500)
        t = self.start(setup="ulimit -f 1; ", env={"ROUTEPLOTTER_LPT1": printer})
        t.to_title_prompt()
        t.line("past the limit")
        t.wait_text(REPORT_57)
        self.assertEqual(t.leave_closing_prompt()[0], 255)
        self.assertTrue(t.modes_restored(), "stty -g differs")
        self.assertEqual(os.path.getsize(printer), 512)

    def test_standard_output_past_the_limit_is_a_failed_stream_write(self):
        # A failed write to the stream is let go, as every failed stream
        # write is: the run goes on to its end.
        answers = [x for pair in FIVE_LEG_INPUT for x in pair] + ["q", "n", "n", "q"]
        out = os.path.join(self.folder, "out")
        with open(out, "wb") as f:
            result = subprocess.run(
                [*EMULATOR, BINARY], input=lines_input(*answers), stdout=f,
                env=dict(os.environ, **NO_PRINT_SERVICE), timeout=20, start_new_session=True,
                preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (512, 512)))
        self.assertEqual(result.returncode, 0)
        self.assertEqual(os.path.getsize(out), 512)


class DescriptorLimit(InTmux):
    # The sanitizers' runtime checks memory through a pipe of its own: with no
    # descriptor to spare it reports a fault that is not there.
    @unittest.skipIf(os.environ.get("ROUTEPLOTTER_SANITIZED") == "1",
                     "a sanitized build needs descriptors of its own")
    def test_a_resize_redraws_with_no_descriptor_to_spare(self):
        # Standard handles, the terminal and one more: too few for a pipe.
        t = self.start(setup="ulimit -n 5; ")
        t.wait_text("leg:")
        t.type("12")
        before = t.wait_text("leg:12")
        tty = t._tmux("display-message", "-p", "-t", "main", "#{pane_tty}").strip()
        with open(tty, "w") as f:
            f.write("\x1b[H\x1b[2Jsomething else\r\n")
        t.wait_text("something else")
        t._tmux("resize-window", "-t", "main", "-x", "81", "-y", "25")
        rows = t.wait_for(lambda r: r[9] == "leg:12", what="the redrawn screen")
        self.assertEqual(rows[:9], banner_rows())
        self.assertEqual(rows[10:], before[10:])
        t.type("3")
        t.wait_text("leg:123")
        t.keys("C-c")
        self.assertEqual(t.leave_closing_prompt()[0], 0)
        self.assertTrue(t.modes_restored())


class OnASizedTerminal:
    """The program on a pseudo-terminal of its own that reports the given
    size (0 x 0 as a serial line does), with the environment given."""

    def __init__(self, columns, rows, env):
        self.master, self.slave = os.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
        settings = dict(os.environ, TERM="xterm-256color", **UTF8_ENV, **NO_PRINT_SERVICE)
        settings.pop("NO87", None)
        settings.update(env)
        self.modes_before = termios.tcgetattr(self.slave)
        slave = self.slave

        def controlling_terminal():
            os.setsid()
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))

        self.process = subprocess.Popen([BINARY], stdin=slave, stdout=slave, stderr=slave,
                                        env=settings, preexec_fn=controlling_terminal)
        self.output = b""

    def read_until(self, text, timeout=20.0):
        """The output up to text; None when it does not come in time."""
        deadline = time.time() + timeout
        while text not in self.output:
            if time.time() > deadline or self.process.poll() is not None:
                return None
            ready, _, _ = select.select([self.master], [], [], 0.05)
            if ready:
                try:
                    self.output += os.read(self.master, 1 << 20)
                except OSError:
                    return None
        return self.output

    def end(self):
        """Ended by SIGTERM, its output read all the while."""
        self.process.send_signal(signal.SIGTERM)
        deadline = time.time() + 20
        while self.process.poll() is None and time.time() < deadline:
            ready, _, _ = select.select([self.master], [], [], 0.05)
            if ready:
                try:
                    os.read(self.master, 1 << 20)
                except OSError:
                    pass
        return self.process.wait(timeout=1)

    def modes_restored(self):
        return termios.tcgetattr(self.slave) == self.modes_before

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        os.close(self.master)
        os.close(self.slave)


class AbsurdScreenSizes(unittest.TestCase):
    def test_sizes_no_terminal_has_show_the_banner_and_end_cleanly(self):
        cases = (
            # columns and rows the terminal reports, then LINES and COLUMNS
            (0, 0, "0", "80"),
            (0, 0, "1", "80"),
            (0, 0, "53687092", "80"),
            (0, 0, "2147483647", "80"),
            (0, 0, "2147483647", "2147483647"),
            (65535, 65535, None, None),
        )
        for columns, rows, lines_env, columns_env in cases:
            with self.subTest(size=f"{columns}x{rows}", LINES=lines_env, COLUMNS=columns_env):
                env = {}
                if lines_env is not None:
                    env["LINES"] = lines_env
                    env["COLUMNS"] = columns_env
                program = OnASizedTerminal(columns, rows, env)
                self.addCleanup(program.close)
                out = program.read_until(b"leg:")
                self.assertIsNotNone(out, f"no prompt; ended {program.process.poll()}")
                self.assertIn(b"ROUTEPLOTTER", out)
                # What the program works with is what a terminal can be.
                self.assertLess(len(out), 1_000_000)
                self.assertEqual(program.end(), 128 + signal.SIGTERM)
                self.assertTrue(program.modes_restored())


if __name__ == "__main__":
    unittest.main()
