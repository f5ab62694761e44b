"""Every saved version can be brought back: the history of a route file and
of the last trip in the user's state folder, --history, --show and
--restore, the bound on the versions kept, and a state folder that is not
the user's own. With the real binary, in pipes and at a terminal (tmux)."""

import os
import subprocess
import time
import unittest

import test_safekeeping as safekeeping
from harness import BINARY, EMULATOR, Tmux, lines_input

QUIT = ["q", "n", "n", "q"]


class Folder(safekeeping.Folder):
    """The route folder of the other stories, in UTC."""

    def env(self, extra=None):
        return super().env({"TZ": "UTC", **(extra or {})})

    def listed(self, args):
        result = self.piped(["--history", *args])
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout.decode("utf-8").splitlines()

    def change(self, name, leg, position):
        result = self.piped([name], [leg, position] + QUIT)
        self.assertEqual(result.returncode, 0, result.stderr)

    def type_trip(self, position, end="quit"):
        """A default run at a terminal: leg 0 typed, then quit or Ctrl-C."""
        t = Tmux(env=self.env())
        try:
            t.wait_text("leg:")
            t.line("0")
            t.wait_text("latitude longitude : ")
            t.line(position)
            t.wait_text("leg:")
            if end == "quit":
                for answer in QUIT:
                    t.line(answer)
                self.assertEqual(t.wait_exit(), 0)
            else:
                t.keys("C-c")
                t.wait_text("Hit any key")
                t.wait_idle()
                t.keys("x")
                t.wait_exit()
        finally:
            t.close()


class RouteHistory(Folder):
    def test_the_route_survives_delete_all_and_later_runs_and_comes_back_byte_for_byte(self):
        result = self.piped(["SydHob.gpx"], ["q", "n", "n", "d", "y"] + QUIT)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertNotIn(b"<rtept", self.read("SydHob.gpx"))
        self.change("SydHob.gpx", "0", "33 50S 151 18E")
        self.change("SydHob.gpx", "1", "34 00S 151 20E")
        lines = self.listed(["SydHob.gpx"])
        self.assertEqual(len(lines), 3, lines)
        self.assertTrue(lines[0].startswith(" 1  "), lines[0])
        self.assertRegex(lines[0], r'^ 1  \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\+00:00  "Sydney to Hobart", 1 point$')
        self.assertTrue(lines[1].endswith('"Sydney to Hobart", 0 points'), lines[1])
        self.assertTrue(lines[2].endswith('"Sydney to Hobart", 4 points'), lines[2])

        shown = self.piped(["--show", "3", "SydHob.gpx"])
        self.assertEqual(shown.returncode, 0, shown.stderr)
        self.assertEqual(len([l for l in shown.stdout.decode().splitlines() if l[:4] == " 3: "]),
                         1)
        before = self.read("SydHob.gpx")
        restored = self.piped(["--restore", "3", "SydHob.gpx"])
        self.assertEqual(restored.returncode, 0, restored.stderr)
        self.assertEqual(self.read("SydHob.gpx"), self.original)
        # The file as it was is the newest version: the restore is undone alike.
        lines = self.listed(["SydHob.gpx"])
        self.assertEqual(len(lines), 4, lines)
        self.assertTrue(lines[0].endswith('"Sydney to Hobart", 2 points'), lines[0])
        self.assertEqual(self.piped(["--restore", "1", "SydHob.gpx"]).returncode, 0)
        self.assertEqual(self.read("SydHob.gpx"), before)

    def test_the_history_is_keyed_by_the_real_path(self):
        os.mkdir(self.path("charts"))
        os.symlink(self.path("SydHob.gpx"), self.path("charts/link.gpx"))
        self.change("charts/link.gpx", "4", "43 00S 147 30E")
        self.assertEqual(len(self.listed(["SydHob.gpx"])), 1)
        self.assertEqual(len(self.listed([os.path.join(self.dir, "SydHob.gpx")])), 1)

    def test_version_21_drops_the_oldest_never_the_newest(self):
        for turn in range(21):
            self.change("SydHob.gpx", "0", "33 %02dS 151 18E" % (turn + 1))
        lines = self.listed(["SydHob.gpx"])
        self.assertEqual(len(lines), 20)
        # The original (the first version kept) went; the newest is the file
        # as the 20th run left it.
        self.assertFalse(any(line.endswith("4 points") and "33 50" in line for line in lines))
        shown = self.piped(["--show", "1", "SydHob.gpx"])
        self.assertIn("33°20.00'S", shown.stdout.decode())
        shown = self.piped(["--show", "20", "SydHob.gpx"])
        self.assertIn("33°01.00'S", shown.stdout.decode())

    def test_a_restore_is_refused_while_another_run_has_the_file_open(self):
        self.change("SydHob.gpx", "4", "43 00S 147 30E")
        first = subprocess.Popen([*EMULATOR, BINARY, "SydHob.gpx"], stdin=subprocess.PIPE,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                 cwd=self.dir, env=self.env(), start_new_session=True)
        self.addCleanup(first.kill)
        try:
            # Once its leg is saved, the run holds the file.
            first.stdin.write(lines_input("5", "43 10S 147 30E"))
            first.stdin.flush()
            deadline = time.time() + 30
            while b'lat="-43.166667"' not in self.read("SydHob.gpx") and time.time() < deadline:
                time.sleep(0.02)
            before = self.read("SydHob.gpx")
            refused = self.piped(["--restore", "1", "SydHob.gpx"])
            self.assertEqual((refused.returncode, refused.stdout), (2, b""))
            self.assertEqual(refused.stderr, b"routeplotter: SydHob.gpx: is open in another "
                                             b"routeplotter (a route file is locked while open)\n")
            self.assertEqual(self.read("SydHob.gpx"), before)
        finally:
            first.stdin.write(lines_input(*QUIT))
            first.stdin.close()
            self.assertEqual(first.wait(20), 0)


class BadInput(Folder):
    def test_each_is_one_line_on_standard_error_status_2_and_nothing_changed(self):
        os.mkdir(self.path("folder.gpx"))
        with open(self.path("notes.gpx"), "w") as f:
            f.write("a shopping list\n")
        self.change("SydHob.gpx", "4", "43 00S 147 30E")
        cases = [
            (["--restore", "0", "SydHob.gpx"], "--restore takes a version number from 1"),
            (["--restore", "99", "SydHob.gpx"], "SydHob.gpx: 1 version kept; there is no version 99"),
            (["--show", "2", "SydHob.gpx"], "SydHob.gpx: 1 version kept; there is no version 2"),
            (["--restore", "1", "New.gpx"], "New.gpx: no versions kept"),
            (["--history", "folder.gpx"], "folder.gpx: is a directory, not a route file"),
            (["--history", "notes.gpx"], "notes.gpx: is not XML"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                before = {name: (self.read(name) if os.path.isfile(self.path(name)) else None)
                          for name in os.listdir(self.dir)}
                state = sorted(os.walk(self.state))
                result = self.piped(args)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertEqual(result.stdout, b"")
                self.assertEqual(result.stderr.count(b"\n"), 1, result.stderr)
                self.assertIn(message, result.stderr.decode())
                self.assertEqual(before, {name: (self.read(name) if os.path.isfile(self.path(name))
                                                 else None) for name in os.listdir(self.dir)})
                self.assertEqual(sorted(os.walk(self.state)), state)


class LastTripHistory(Folder):
    def test_history_and_restore_of_the_last_trip(self):
        # Tmux keeps its own state folder: name ours.
        self.type_trip("413000 710000")
        last = os.path.join(self.state, "routeplotter", "last.gpx")
        with open(last, "rb") as f:
            first = f.read()
        self.type_trip("420000 702500")
        lines = self.listed(["--last"])
        self.assertEqual(len(lines), 1, lines)
        self.assertTrue(lines[0].endswith('"Last trip", 1 point'), lines[0])
        result = self.piped(["--restore", "1", "--last"])
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(last, "rb") as f:
            self.assertEqual(f.read(), first)


class StateFolderRules(Folder):
    def test_a_state_folder_others_may_write_keeps_nothing_and_a_route_run_says_so(self):
        folder = os.path.join(self.state, "routeplotter")
        os.makedirs(folder)
        os.chmod(folder, 0o777)
        result = self.piped(["SydHob.gpx"], ["4", "43 00S 147 30E"] + QUIT)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, b"routeplotter: No history of SydHob.gpx is kept: the "
                                        b"state folder is not the user's own alone\n")
        self.assertEqual(os.listdir(folder), [])
        self.type_trip("413000 710000", end="break")
        self.assertEqual(os.listdir(folder), [])

    def test_the_last_trip_is_never_written_through_a_link(self):
        folder = os.path.join(self.state, "routeplotter")
        os.makedirs(folder, mode=0o700)
        with open(self.path("precious.txt"), "w") as f:
            f.write("keep me\n")
        os.symlink(self.path("precious.txt"), os.path.join(folder, "last.gpx"))
        self.type_trip("413000 710000")
        self.assertEqual(self.read("precious.txt"), b"keep me\n")
        self.assertFalse(os.path.islink(os.path.join(folder, "last.gpx")))


if __name__ == "__main__":
    unittest.main()
