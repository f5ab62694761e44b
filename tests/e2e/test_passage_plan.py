"""The passage plan: --speed, --depart and --variation."""

import os
import random
import unittest

from harness import run_stream

EXAMPLES = {
    "--speed": b"--speed 6.5",
    "--depart": b"--depart 2027-06-01T06:00Z",
    "--variation": b"--variation 14.5W",
}


class Refusals(unittest.TestCase):
    def assert_refused(self, option, value, env=None):
        result = run_stream(b"", args=[option, value], env=env)
        self.assertEqual(result.returncode, 2, (option, value, result.stderr))
        self.assertEqual(result.stdout, b"")
        message = result.stderr
        self.assertTrue(message.startswith(b"routeplotter: " + option.encode() + b' "'), message)
        self.assertTrue(message.endswith(b"\n"), message)
        self.assertEqual(message.count(b"\n"), 1, message)
        self.assertIn(EXAMPLES[option], message)
        # Nothing but printable ASCII reaches the user's terminal.
        self.assertTrue(all(32 <= byte < 127 for byte in message[:-1]), message)

    def test_the_values_of_the_issue_are_refused_before_the_dialogue(self):
        cases = [("--speed", v) for v in ("0", "-3", "abc", "1e400")] + \
                [("--depart", v) for v in ("2027-02-30T06:00", "06:00", "2027-06-01")] + \
                [("--variation", v) for v in ("200W", "14.5X")]
        for option, value in cases:
            with self.subTest(option=option, value=value):
                self.assert_refused(option, value.encode())

    def test_a_local_time_the_clocks_skip_is_refused(self):
        self.assert_refused("--depart", b"2027-03-14T02:30", env={"TZ": "America/New_York"})

    def test_every_byte_and_random_byte_strings_are_refused_or_taken(self):
        # A value taken runs the program on an empty input, which ends it
        # with its failure report; a value refused is the one-line refusal.
        generator = random.Random(20)
        values = [bytes([b]) for b in range(1, 256)]
        values += [bytes(generator.randrange(1, 256) for _ in range(generator.randrange(1, 40)))
                   for _ in range(60)]
        for option in EXAMPLES:
            for value in values:
                with self.subTest(option=option, value=value):
                    result = run_stream(b"", args=[option, value])
                    self.assertIn(result.returncode, (2, 255), (option, value, result.stderr))
                    if result.returncode == 2:
                        self.assert_refused(option, value)


if __name__ == "__main__":
    unittest.main()
