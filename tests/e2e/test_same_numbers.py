"""The same trips give the same bytes on every machine.

A fixed, seeded set of trips runs in one session through pipes, each trip
printed; the trips that end in a failure run one each. Standard output and the
printer's bytes must equal those of a second run: of the build machine's
binary (ROUTEPLOTTER_REFERENCE) when this one is cross-built, or else of this
binary on an emulated x86-64 processor of another model, whose floating-point
unit gives other last bits for the host's own functions. A sanitized binary
does not run on the emulated processor: there the trips run once, unchecked
against a second machine.
"""

import hashlib
import os
import random
import shutil
import subprocess
import tempfile
import unittest

from harness import BINARY, EMULATOR, lines_input

REFERENCE = os.environ.get("ROUTEPLOTTER_REFERENCE", "")
SANITIZED = os.environ.get("ROUTEPLOTTER_SANITIZED", "") == "1"
SEED = 20261222
RANDOM_TRIPS = 300
MERIDIAN_TRIPS = 60
# The world run (--world): positions in every hemisphere.
WORLD_TRIPS = 200
WORLD_DATE_LINE_TRIPS = 40

START = "413000 710000"


def field(rng, low, high, width):
    return str(rng.randint(low, high)).zfill(width)


def meridian_trip(rng):
    """Fifty legs along one meridian at latitudes of thousands of degrees
    (exponent-form minutes): each length is a latitude difference times 60,
    which often falls on a tie between two singles, and at these sizes the
    table shows every unit of the single. A machine that carries other
    intermediate bits prints other digits here first."""
    lon = field(rng, 0, 99, 2) + field(rng, 0, 5999, 4)
    trip = []
    for _ in range(51):
        minutes = ("%02dE%d" % (rng.randint(10, 99), rng.randint(5, 7)) if rng.random() < 0.8
                   else field(rng, 0, 5999, 4))
        trip.append(field(rng, 0, 89, 2) + minutes + " " + lon)
    return trip


def degrees_field(rng, highest):
    return "-" + str(rng.randint(1, 9)) if rng.random() < 0.3 else field(rng, 0, highest, 2)


def minutes_field(rng, most_thousands):
    """Hundredths of a minute as leg entry reads them: mostly four digits;
    else negative, or thousands of minutes in exponent form, which is how a
    typed position reaches the far south and east of the globe and longitudes
    past 99 degrees (-5E5 is -5000 minutes, about -83 degrees)."""
    r = rng.random()
    if r < 0.6:
        return field(rng, 0, 5999, 4)
    if r < 0.7:
        return "-" + field(rng, 0, 999, 3)
    exponent = "%dE%d" % (rng.randint(1, most_thousands), rng.choice([4, 5]))
    return ("-" + exponent) if rng.random() < 0.5 else ("0" + exponent)


def random_position(rng):
    """A position anywhere on the globe, as a line that leg entry reads: both
    hemispheres by the sign characters, the full width of every field."""
    return (degrees_field(rng, 89) + minutes_field(rng, 5) + " " + degrees_field(rng, 99)
            + minutes_field(rng, 9))


# Trips of the edge rows: legs along a meridian and a parallel, the same
# point, exponent-form minutes, negative degrees, huge values that still fit,
# the equator ending a trip, and the worked trips.
EDGE_TRIPS = [
    [START, "423000 710000", "403000 710000", "403000 710000", "413000 700000",
     "413000 720000"],
    [START, "420000 702500", "412030 695015", "405000 703000", "411500 712000"],
    [START, "240000 810000", "322000 644500", START],
    [START, "451E12 071E-2", "00-1E3 99.5E1", "1.5E10 012E-3", "-54000 -99999"],
    ["000001 000000", "00-1 1 003E40"],
    ["413000 000000", "413000 003E40"],
    ["001E13 000000", "00-9E9 001E30", "000001 00-9E9"],
    [START, "000000 710000", "423000 710000"],
    ["-93000 -90000", "-93000 -90000", "993000 999999"],
    ["000001 000000", "0000.1 0000.1", "001E-9 00-1E9"],
]

# Trips that end the program, each in a run of its own: the mid-latitude
# angle beyond the cosine's range (5), a running total beyond a single (6),
# minutes too large for a single (6), the course divisor exactly zero (11:
# latitudes 1 and -1 give a cosine of 1, minutes 6E-3 a longitude equal to
# the guard), a type mark that does not fit (13).
FAILING_TRIPS = [
    ("cosine", b"Illegal function call", [START, "002E15 000000"]),
    ("total", b"Overflow", ["413000 000000", "413000 003E40", "413000 000000"]),
    ("minutes", b"Overflow", [START, "009E99 000000"]),
    ("divisor", b"Division by zero", ["010000 006E-3", "-10000 000000"]),
    ("divisor at the third leg", b"Division by zero",
     [START, "420000 702500", "010000 008E-3", "-10000 002E-3"]),
    ("mark", b"Type mismatch", [START, "415.5% 710000"]),
]


def trip_lines(positions, title):
    lines = []
    for leg, position in enumerate(positions):
        assert len(position) == 13, position
        lines += [str(leg), position]
    return lines + ["q", "n", "y", title]


def session_script(rng):
    trips = [list(trip) for trip in EDGE_TRIPS]
    for _ in range(RANDOM_TRIPS):
        legs = rng.choice([1, 2, 3, 5, 8, 13]) if rng.random() < 0.95 else 50
        trips.append([random_position(rng) for _ in range(legs + 1)])
    trips += [meridian_trip(rng) for _ in range(MERIDIAN_TRIPS)]
    lines = []
    for number, trip in enumerate(trips):
        lines += trip_lines(trip, "trip %d" % number)
        lines.append("d" if number + 1 < len(trips) else "q")
    return lines


def world_coordinate(rng, limit, positive, negative, degree_digits):
    """A coordinate to the hundredth of a minute in one of the world run's
    forms, either hemisphere; now and then on the limit or on zero."""
    r = rng.random()
    hundredths = (0 if r < 0.03 else limit * 6000 if r < 0.06
                  else rng.randint(0, limit * 6000))
    degrees, rest = divmod(hundredths, 6000)
    letter = rng.choice([positive, negative])
    minutes = "%02d.%02d" % divmod(rest, 100)
    form = rng.random()
    if form < 0.4:
        return "%0*d %s%s" % (degree_digits, degrees, minutes, letter)
    if form < 0.6:
        return "%s%d\xf8%s'" % (letter, degrees, minutes)
    if form < 0.8:
        return "%0*d%s%s" % (degree_digits, degrees, minutes, letter)
    return "%.6f%s" % (hundredths / 6000, letter.lower())


def world_position(rng):
    return (world_coordinate(rng, 90, "N", "S", 2) + " "
            + world_coordinate(rng, 180, "W", "E", 3))


def date_line_trip(rng):
    """Legs to and fro across the date line, where the difference of
    longitude is taken the short way round."""
    trip = []
    for _ in range(rng.randint(2, 13)):
        latitude = world_coordinate(rng, 60, "N", "S", 2)
        side = rng.choice(["E", "W"])
        trip.append("%s %d %02d.%02d%s" % (latitude, rng.randint(170, 179),
                                          rng.randint(0, 59), rng.randint(0, 99), side))
    return trip


def world_script(rng):
    trips = [date_line_trip(rng) for _ in range(WORLD_DATE_LINE_TRIPS)]
    for _ in range(WORLD_TRIPS):
        legs = rng.choice([1, 2, 3, 5, 8, 13]) if rng.random() < 0.95 else 50
        trips.append([world_position(rng) for _ in range(legs + 1)])
    lines = []
    for number, trip in enumerate(trips):
        for leg, position in enumerate(trip):
            lines += [str(leg), position]
        lines += ["q", "n", "y", "world trip %d" % number]
        lines.append("d" if number + 1 < len(trips) else "q")
    return lines, len(trips)


def failing_script(positions):
    # After the failure nothing more is read; the rest only keeps a run
    # that does not fail from waiting.
    return trip_lines(positions, "failing") + ["q"]


class Outputs:
    """Runs one binary with a printer file of its own."""

    def __init__(self, command, folder):
        self.command = command
        self.folder = folder

    def run(self, name, lines, args=()):
        printer = os.path.join(self.folder, name + ".lpt")
        open(printer, "wb").close()
        settings = dict(os.environ, ROUTEPLOTTER_LPT1=printer, LANG="C.UTF-8", LC_ALL="C.UTF-8")
        result = subprocess.run([*self.command, *args], input=lines_input(*lines),
                                capture_output=True,
                                env=settings, timeout=600, start_new_session=True)
        with open(printer, "rb") as f:
            printed = f.read()
        return result.returncode, result.stdout, printed


NO_SECOND_MACHINE = ("no second machine to compare with"
                     + (" (a sanitized binary does not run emulated)" if SANITIZED else ""))


def reference_command():
    if REFERENCE:
        return [REFERENCE]
    qemu = shutil.which("qemu-x86_64")
    if qemu and not EMULATOR and not SANITIZED:
        # A processor model without the host's extensions.
        return [qemu, "-cpu", "qemu64", BINARY]
    return None


class SameNumbersOnEveryMachine(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # Printer files on a memory file system: each byte is a synchronous write.
        base = "/dev/shm" if os.path.isdir("/dev/shm") else None
        cls.folder = tempfile.TemporaryDirectory(dir=base)
        cls.session = session_script(random.Random(SEED))
        cls.ours = Outputs([*EMULATOR, BINARY], cls.folder.name)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def compare(self, name, lines, reference, args=()):
        status, stdout, printed = self.ours.run(name, lines, args)
        if reference is not None:
            ref_status, ref_stdout, ref_printed = reference.run(name + ".reference", lines, args)
            self.assertEqual(status, ref_status, name)
            # On a difference, the first differing line, not megabytes.
            for ours, theirs in zip(stdout.split(b"\n"), ref_stdout.split(b"\n")):
                self.assertEqual(ours, theirs, name + ": standard output")
            self.assertEqual(hashlib.sha256(stdout).hexdigest(),
                             hashlib.sha256(ref_stdout).hexdigest(), name)
            for ours, theirs in zip(printed.split(b"\n"), ref_printed.split(b"\n")):
                self.assertEqual(ours, theirs, name + ": printer")
            self.assertEqual(printed, ref_printed, name + ": printer")
        return status, stdout, printed

    def reference(self):
        command = reference_command()
        if command is None:
            return None
        return Outputs(command, self.folder.name)

    def test_session_of_trips(self):
        reference = self.reference()
        status, stdout, printed = self.compare("session", self.session, reference)
        self.assertEqual(status, 0)
        # Every trip was computed and printed: one title per trip.
        trips = len(EDGE_TRIPS) + RANDOM_TRIPS + MERIDIAN_TRIPS
        self.assertEqual(printed.count(b"Leg   Latitude"), trips)
        self.assertEqual(stdout.count(b"Printout (y/n)? "), trips)
        # The edge rows show their figures: due north, then due south.
        self.assertIn(b" 1:  42~ 30.00'    71~  0.00'     60.00     60.00      0.0~", printed)
        if reference is None:
            self.skipTest(NO_SECOND_MACHINE)

    def test_world_session_of_trips(self):
        reference = self.reference()
        lines, trips = world_script(random.Random(SEED + 18))
        status, stdout, printed = self.compare("world", lines, reference, ("--world",))
        self.assertEqual(status, 0)
        self.assertEqual(printed.count(b"Leg Latitude    Longitude"), trips)
        # Every position was taken at once: no refusal in the whole session.
        self.assertNotIn(b"Input not valid", stdout)
        if reference is None:
            self.skipTest(NO_SECOND_MACHINE)

    def test_failing_trips(self):
        reference = self.reference()
        for name, message, positions in FAILING_TRIPS:
            with self.subTest(name):
                status, stdout, _ = self.compare(name, failing_script(positions), reference)
                self.assertEqual(status, 255, name)
                self.assertIn(message, stdout)
        if reference is None:
            self.skipTest(NO_SECOND_MACHINE)


if __name__ == "__main__":
    unittest.main()
