"""The real binary with both standard handles redirected and no terminal."""

import re
import unittest

from harness import (ANOTHER_RUN, FIVE_LEG_INPUT, FIVE_LEG_LINES, banner_rows, lines_input,
                     run_stream)

BANNER = "".join(row + "\r\n" for row in banner_rows()).encode()
REPORT = rb"\r\n%s in module WPT      at address [0-9A-F]{4}:[0-9A-F]{4}\r\n$"


def table_bytes(lines):
    return b"\r\n\r\n" + b"".join(line.replace("~", "\xf8").encode("latin-1") + b"\r\n"
                                  for line in lines) + b"\r\n"


class StreamMode(unittest.TestCase):
    def test_a_scripted_session_gives_exactly_these_bytes(self):
        result = run_stream(lines_input("q", "n", "n", "q"))
        self.assertEqual(result.returncode, 0, result.stdout)
        empty_leg_zero = [" 0:   0~  0.00'     0~  0.00'      0.00      0.00      0.0~"]
        self.assertEqual(result.stdout,
                         BANNER + b"leg:q\r\n" + table_bytes(empty_leg_zero) +
                         b"Edit data (y/n)? n\r\nPrintout (y/n)? n\r\n" +
                         ANOTHER_RUN.encode() + b"q\r\n")

    def test_the_five_leg_trip_with_byte_248_and_cr_lf(self):
        script = [x for pair in FIVE_LEG_INPUT for x in pair] + ["q", "n", "n", "q"]
        result = run_stream(lines_input(*script))
        self.assertEqual(result.returncode, 0)
        self.assertIn(b"leg:q\r\n" + table_bytes(FIVE_LEG_LINES) + b"Edit data (y/n)? ",
                      result.stdout)

    def test_every_line_end_form_ends_one_line(self):
        for name, end in (("LF", b"\n"), ("CR", b"\r"), ("CR LF", b"\r\n")):
            with self.subTest(name):
                data = end.join([b"q", b"n", b"n", b"q"]) + end
                result = run_stream(data)
                self.assertEqual(result.returncode, 0)
                self.assertEqual(result.stdout.count(b"leg:"), 1)
                self.assertTrue(result.stdout.endswith(ANOTHER_RUN.encode() + b"q\r\n"))

    def test_a_truncated_script_ends_with_input_past_end_of_file(self):
        result = run_stream(lines_input("0", "413000 710000", "q", "n"))
        self.assertEqual(result.returncode, 255)
        self.assertRegex(result.stdout, rb"Printout \(y/n\)\? " + REPORT % b"Input past end of file")

    def test_refusals_and_redo_from_start(self):
        result = run_stream(lines_input("51", "q", "y,n", "n", "n", "x", "q"))
        self.assertEqual(result.returncode, 0)
        out = result.stdout
        self.assertIn(b"leg:51\r\nInput not valid - try again\r\nleg:q\r\n", out)
        self.assertIn(b"Edit data (y/n)? y,n\r\n\r\nRedo from start\r\nEdit data (y/n)? n\r\n", out)
        self.assertIn(ANOTHER_RUN.encode() + b"x\r\nInput not valid - try again\r\n" +
                      ANOTHER_RUN.encode() + b"q\r\n", out)

    def test_failures_reachable_from_input(self):
        cases = [
            ("minutes overflow", ["1", "009e99 000000"], b"Overflow"),
            ("type mark", ["1", "005.5% 000000"], b"Type mismatch"),
            ("huge latitude", ["0", "413000 710000", "1", "002E15 000000", "q"],
             b"Illegal function call"),
            ("running total", ["0", "413000 710000", "1", "413000 003E40", "2",
                               "413000 710000", "q"], b"Overflow"),
            # Latitudes 1 and -1 make the cosine exactly 1, and the minutes
            # 6E-3 a longitude of exactly the course guard: its divisor is 0.
            ("course divisor", ["0", "010000 006E-3", "1", "-10000 000000", "q"],
             b"Division by zero"),
        ]
        for name, script, message in cases:
            with self.subTest(name):
                result = run_stream(lines_input(*script))
                self.assertEqual(result.returncode, 255)
                self.assertRegex(result.stdout, REPORT % message)

    def test_ctrl_c_byte_interrupts(self):
        result = run_stream(b"12\x03")
        self.assertEqual(result.returncode, 0)
        self.assertTrue(result.stdout.endswith(b"leg:*Break*"), result.stdout[-40:])

    def test_no87_is_written_before_everything(self):
        result = run_stream(lines_input("q", "n", "n", "q"), env={"NO87": "   no coprocessor"})
        self.assertTrue(result.stdout.startswith(b"no coprocessor\r\n" + BANNER))

    def test_every_byte_value_at_a_prompt_ends_well(self):
        for value in range(256):
            with self.subTest(byte=value):
                result = run_stream(bytes([value]) + b"\nq\nn\nn\nq\n", timeout=10)
                self.assertIn(result.returncode, (0, 255))
                if result.returncode == 255:
                    self.assertRegex(result.stdout, REPORT % rb"[A-Za-z/ ]+")


if __name__ == "__main__":
    unittest.main()
