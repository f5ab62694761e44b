"""Saves and signals: a hang-up or SIGTERM that comes while a route file is
being saved lets the save finish, so the typed leg is in the file and no
temporary file is left; a starting run removes what a killed run left of
its own route. With the real binary in pipes."""

import os
import random
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET

from harness import BINARY, EMULATOR, lines_input, run_stream

GPX11 = "{http://www.topografix.com/GPX/1/1}"
QUIT = ["q", "n", "n", "q"]


def big_route(path, megabytes=16):
    """A 2-point route beside a track of that many megabytes."""
    with open(path, "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<gpx version="1.1" creator="t" '
                'xmlns="http://www.topografix.com/GPX/1/1">\n<rte><name>Big</name>'
                '<rtept lat="41.5" lon="-71"/><rtept lat="42" lon="-70.5"/></rte>\n'
                "<trk><trkseg>\n")
        point = '<trkpt lat="41.123456" lon="-71.123456"><ele>0.0</ele></trkpt>\n'
        f.write(point * (megabytes * 1024 * 1024 // len(point)))
        f.write("</trkseg></trk>\n</gpx>\n")


class SavesAndSignals(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="rp-saves-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8",
                        XDG_STATE_HOME=os.path.join(self.dir, "state"))

    def path(self, name):
        return os.path.join(self.dir, name)

    def leftovers(self):
        return sorted(name for name in os.listdir(self.dir) if name.startswith(".big.gpx."))

    def test_hang_ups_inside_saves_of_a_big_route_keep_the_leg(self):
        # 2 MB keeps each save long enough to be hit, and the test short.
        big_route(self.path("big.gpx"), megabytes=2)
        rng = random.Random(27)
        for attempt in range(20):
            with self.subTest(attempt=attempt):
                sig = signal.SIGHUP if attempt % 2 == 0 else signal.SIGTERM
                latitude = "%02d %05.2fN" % (30 + attempt, rng.uniform(0, 59))
                program = subprocess.Popen([*EMULATOR, BINARY, "big.gpx"], stdin=subprocess.PIPE,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                           cwd=self.dir, env=self.env, start_new_session=True)
                try:
                    program.stdin.write(lines_input("2", latitude + " 070 00.00W"))
                    program.stdin.flush()
                    # The save is under way once its temporary file is there.
                    deadline = time.time() + 60
                    while not self.leftovers() and time.time() < deadline:
                        if program.poll() is not None:
                            break
                        time.sleep(0.001)
                    self.assertTrue(self.leftovers() or program.poll() is None,
                                    "no save was seen")
                    time.sleep(rng.uniform(0, 0.05))
                    program.send_signal(sig)
                    self.assertEqual(program.wait(60), -sig)
                finally:
                    program.kill()
                    program.wait()
                    program.stdin.close()
                self.assertEqual(self.leftovers(), [])
                points = ET.parse(self.path("big.gpx")).getroot().find(GPX11 + "rte")
                lats = [p.get("lat") for p in points.findall(GPX11 + "rtept")]
                self.assertEqual(len(lats), 3)
                degrees, minutes = latitude[:-1].split()
                self.assertAlmostEqual(float(lats[2]), int(degrees) + float(minutes) / 60, 5)

    def test_a_starting_run_removes_only_its_own_routes_leftovers(self):
        big_route(self.path("big.gpx"), megabytes=0)
        names = [".big.gpx.Ab3x9Q", ".big.gpx.zzzzzz",     # its own: removed
                 ".big.gpx.keep", ".big.gpx.Ab3x9Q7",      # not its pattern
                 ".other.gpx.Ab3x9Q", "big.gpx.Ab3x9Q"]     # not its route
        for name in names:
            with open(self.path(name), "w") as f:
                f.write("partial")
        result = run_stream(lines_input(*QUIT), env=self.env, args=[self.path("big.gpx")])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(sorted(n for n in os.listdir(self.dir) if n != "state"),
                         sorted(["big.gpx", *names[2:]]))


if __name__ == "__main__":
    unittest.main()
