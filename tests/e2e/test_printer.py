"""Printouts from the real binary to a device named by ROUTEPLOTTER_LPT1."""

import array
import fcntl
import os
import subprocess
import tempfile
import termios
import time
import unittest

from harness import (ANOTHER_RUN, BINARY, FIVE_LEG_INPUT, FIVE_LEG_LINES, lines_input,
                     run_stream)

HEADER = b"Leg   Latitude     Longitude     N Miles   Cum NM    Bearing"
REPORT = rb"\r\n%s in module WPT      at address [0-9A-F]{4}:[0-9A-F]{4}\r\n$"


def pipe_bytes(fd):
    """The bytes waiting in a pipe."""
    count = array.array("i", [0])
    fcntl.ioctl(fd, termios.FIONREAD, count)
    return count[0]


def trip_script(*after):
    return [x for pair in FIVE_LEG_INPUT for x in pair] + ["q", "n", "y", *after]


class Printout(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        self.printer = os.path.join(self.folder.name, "lp0")

    def test_a_printout_to_a_file_holds_exactly_the_printed_table(self):
        with open(self.printer, "wb") as f:
            f.write(b"earlier job\r\n")
        result = run_stream(lines_input(*trip_script("Spring cruise", "q")),
                            env={"ROUTEPLOTTER_LPT1": self.printer})
        self.assertEqual(result.returncode, 0, result.stdout[-200:])
        expected = (b"earlier job\r\n" + b"SPRING CRUISE\r\n\r\n\r\n" + HEADER + b"\r\n\r\n" +
                    b"".join(line.encode() + b"\r\n" for line in FIVE_LEG_LINES))
        with open(self.printer, "rb") as f:
            self.assertEqual(f.read(), expected)
        self.assertIn(b"Trip Title : Spring cruise\r\n" + ANOTHER_RUN.encode(), result.stdout)

    def test_two_printouts_in_one_run(self):
        open(self.printer, "wb").close()
        result = run_stream(lines_input(*trip_script("one", "e", "q", "n", "y", "two", "q")),
                            env={"ROUTEPLOTTER_LPT1": self.printer})
        self.assertEqual(result.returncode, 0)
        with open(self.printer, "rb") as f:
            data = f.read()
        self.assertEqual(data.count(HEADER), 2)
        self.assertTrue(data.startswith(b"ONE\r\n"))
        self.assertIn(b"\r\nTWO\r\n\r\n\r\n", data)

    def test_a_missing_device_fails_before_the_title_and_creates_nothing(self):
        result = run_stream(lines_input(*trip_script("never asked")),
                            env={"ROUTEPLOTTER_LPT1": self.printer})
        self.assertEqual(result.returncode, 255)
        self.assertNotIn(b"Trip Title", result.stdout)
        self.assertRegex(result.stdout, rb"Printout \(y/n\)\? y\r\n" +
                         REPORT % b"Device unavailable")
        self.assertFalse(os.path.exists(self.printer))

    def test_a_full_device_is_out_of_paper(self):
        result = run_stream(lines_input(*trip_script("title")),
                            env={"ROUTEPLOTTER_LPT1": "/dev/full"})
        self.assertEqual(result.returncode, 255)
        self.assertRegex(result.stdout, REPORT % b"Out of paper")

    def test_a_reader_that_goes_away_is_a_device_error_not_a_signal(self):
        fifo = os.path.join(self.folder.name, "queue")
        os.mkfifo(fifo)
        # A reader that holds the pipe open, and a pipe of two pages filled
        # but for 100 bytes: the program writes 100 bytes and then waits for
        # room, and the reader goes away while it waits.
        reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
        filler = os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
        fcntl.fcntl(filler, fcntl.F_SETPIPE_SZ, 8192)
        room = 100
        os.write(filler, b"x" * (8192 - room))
        os.close(filler)
        program = subprocess.Popen([BINARY], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   env=dict(os.environ, ROUTEPLOTTER_LPT1=fifo),
                                   start_new_session=True)
        program.stdin.write(lines_input(*trip_script("title")))
        program.stdin.close()
        deadline = time.time() + 10
        while pipe_bytes(reader) < 8192:
            self.assertLess(time.time(), deadline, "the program did not fill the pipe")
            time.sleep(0.01)
        os.close(reader)
        out = program.stdout.read()
        self.assertEqual(program.wait(timeout=10), 255)
        self.assertRegex(out, REPORT % b"Device I/O error")

    def test_a_file_whose_flush_to_disk_fails_is_a_device_error_at_the_end_of_the_printout(self):
        # procfs cannot flush to disk: a regular file whose fsync fails, as a
        # failing card's would. The program writes its own name there.
        result = run_stream(lines_input(*trip_script("title", "q")),
                            env={"ROUTEPLOTTER_LPT1": "/proc/self/comm"})
        self.assertEqual(result.returncode, 255)
        self.assertRegex(result.stdout, rb"Trip Title : title\r\n" + REPORT % b"Device I/O error")
        self.assertNotIn(ANOTHER_RUN.encode(), result.stdout)

    def test_the_device_setting_never_truncates(self):
        with open(self.printer, "wb") as f:
            f.write(b"x" * 100)
        run_stream(lines_input(*trip_script("t", "q")), env={"ROUTEPLOTTER_LPT1": self.printer})
        with open(self.printer, "rb") as f:
            self.assertTrue(f.read().startswith(b"x" * 100))


if __name__ == "__main__":
    unittest.main()
