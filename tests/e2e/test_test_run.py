"""The test run itself: GoogleTest programs registered one test per test or
table of cases, and the report of `make test`, on a small project of their
own in the test's folder."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

from harness import Tmux

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

# What a GoogleTest program lists: plain tests, a value-parameterised table
# with a memory dump as its parameter, a typed table, a disabled test.
LISTING = """\
Plain.
  Works
  Skips
  DISABLED_Later
Prefix/Table.
  Case/0  # GetParam() = 8-byte object <00-01 02-03 04-05 06-07>
  Case/1  # GetParam() = 8-byte object <10-11 12-13 14-15 16-17>
  Named/north  # GetParam() = "a; b [c]"
Typed/0.  # TypeParam = int
  Holds
Typed/1.  # TypeParam = float
  Holds
"""

FAKE_PROGRAM = f"""#!{sys.executable}
import sys
if "--gtest_list_tests" in sys.argv:
    sys.stdout.write({LISTING!r})
    sys.exit(0)
# Runs as the filter asks, with GoogleTest's closing lines: the table of
# Case fails (none of it passes), Plain.Skips skips, the others pass.
flt = [a for a in sys.argv if a.startswith("--gtest_filter=")][0]
print("[ RUN      ] " + flt)
if "Case" in flt:
    print("expected 1, got " + "2" * 150)
    print("[  PASSED  ] 0 tests.")
    print("[  FAILED  ] 2 tests, listed below:")
    print("[  FAILED  ] Prefix/Table.Case/0")
    print("[  FAILED  ] Prefix/Table.Case/1")
    sys.exit(1)
if "Skips" in flt:
    print("[  PASSED  ] 0 tests.")
    print("[  SKIPPED ] 1 test, listed below:")
    print("[  SKIPPED ] Plain.Skips")
    sys.exit(0)
print("[  PASSED  ] 1 test.")
"""


class TestRun(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="rp-run-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        program = os.path.join(self.dir, "fake_test")
        with open(program, "w") as f:
            f.write(FAKE_PROGRAM)
        os.chmod(program, 0o755)
        source = os.path.join(self.dir, "src")
        os.makedirs(source)
        with open(os.path.join(source, "CMakeLists.txt"), "w") as f:
            f.write(textwrap.dedent(f"""\
                cmake_minimum_required(VERSION 3.20)
                project(run NONE)
                enable_testing()
                include({REPO}/cmake/TestDiscovery.cmake)
                add_executable(fake_test IMPORTED)
                set_target_properties(fake_test PROPERTIES IMPORTED_LOCATION {program})
                rp_gtest_tables(fake_test)
                add_test(NAME skips COMMAND sh -c "echo '[  PASSED  ] 0 tests.'")
                set_tests_properties(skips PROPERTIES SKIP_REGULAR_EXPRESSION "PASSED  \\\\] 0 tests")
                add_test(NAME a_name_that_goes_on_{"and_on_" * 16}to_the_end COMMAND true)
                """))
        self.build = os.path.join(self.dir, "build")
        subprocess.run(["cmake", "-S", source, "-B", self.build], check=True, capture_output=True)

    def test_one_test_per_test_and_per_table_of_cases(self):
        listing = subprocess.run(["ctest", "--test-dir", self.build, "-N"], capture_output=True,
                                 text=True, check=True).stdout
        names = re.findall(r"Test +#\d+: (\S+)", listing)
        self.assertEqual(sorted(names), sorted([
            "Plain.Works", "Plain.Skips", "Plain.DISABLED_Later", "Prefix/Table.Case/*",
            "Prefix/Table.Named/*",
            "Typed/*.Holds", "skips", "a_name_that_goes_on_" + "and_on_" * 16 + "to_the_end"]))

    def test_the_report_one_short_line_each_then_the_failures_and_the_counts(self):
        result = subprocess.run([sys.executable, os.path.join(REPO, "tests", "run_tests.py"),
                                 self.build, "-j", "2"], capture_output=True, text=True)
        self.assertEqual(result.returncode, 1)
        lines = result.stdout.splitlines()
        self.assertLessEqual(max(len(l) for l in lines), 120, result.stdout)
        self.assertRegex(result.stdout, r"(?m)^FAIL .*  Prefix/Table\.Case/\*$")
        self.assertRegex(result.stdout, r"(?m)^ok .*  Typed/\*\.Holds$")
        self.assertRegex(result.stdout, r"(?m)^skip .*  skips$")
        self.assertRegex(result.stdout, r"(?m)^skip .*  Plain\.Skips$")
        self.assertRegex(result.stdout, r"(?m)^ok .*  a_name_that_goes_on_and_on_.*\.\.\..*_end$")
        # The failure's own output, wrapped, without the lines of cases that ran.
        self.assertIn("expected 1, got 222", result.stdout)
        self.assertNotIn("[ RUN      ]", result.stdout)
        self.assertIn("failed: Prefix/Table.Case/*", lines)
        self.assertEqual(lines[-1].split(" (")[0], "tests: 4 passed, 1 failed, 3 skipped")


class LeftInTmpdir(unittest.TestCase):
    """The run gives its tests a TMPDIR of their own; what they leave in it
    fails the run, and the caller's TMPDIR is left as it was."""

    def run_project(self, *commands):
        folder = tempfile.mkdtemp(prefix="rp-run-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        source = os.path.join(folder, "src")
        build = os.path.join(folder, "build")
        outer = os.path.join(folder, "tmp")
        os.makedirs(source)
        os.makedirs(outer)
        with open(os.path.join(source, "CMakeLists.txt"), "w") as f:
            f.write("cmake_minimum_required(VERSION 3.20)\nproject(run NONE)\nenable_testing()\n")
            for number, command in enumerate(commands):
                f.write(f'add_test(NAME t{number} COMMAND sh -c "{command}")\n')
        subprocess.run(["cmake", "-S", source, "-B", build], check=True, capture_output=True)
        result = subprocess.run([sys.executable, os.path.join(REPO, "tests", "run_tests.py"),
                                 build, "-j", "2"], capture_output=True, text=True,
                                env=dict(os.environ, TMPDIR=outer))
        self.assertEqual(os.listdir(outer), [], "the caller's TMPDIR was touched")
        return result

    def test_tests_that_tidy_up_pass(self):
        result = self.run_project('d=$(mktemp -d) && touch $d/f && rm -r $d', "true")
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertIn("tests: nothing was left in TMPDIR", result.stdout.splitlines())

    def test_a_file_or_folder_left_behind_fails_the_run_with_its_name(self):
        result = self.run_project('touch $TMPDIR/rp-pid-1', 'mkdir $TMPDIR/rp-e2e-x', "true")
        self.assertEqual(result.returncode, 1, result.stdout)
        lines = result.stdout.splitlines()
        self.assertIn("  rp-pid-1", lines)
        self.assertIn("  rp-e2e-x/", lines)
        self.assertIn("failed: 2 file(s) left in TMPDIR", lines)
        self.assertEqual(lines[-1].split(" (")[0], "tests: 3 passed, 0 failed")



class ScreenWaits(unittest.TestCase):
    """A wait on the screen that fails shows the screen, and every later wait
    of that run fails at once: a mismatch costs one bound, not one a screen."""

    def test_the_first_mismatch_shows_the_screen_and_stops_the_waits(self):
        t = Tmux(command="sh -c 'echo ready; exec sleep 60'")
        self.addCleanup(t.close)
        t.wait_text("ready")
        with self.assertRaises(AssertionError) as first:
            t.wait_text("never shown", timeout=0.2)
        self.assertIn("timed out waiting for 'never shown'; the screen:\nready", str(first.exception))
        # "ready" is on the screen, yet the wait is not made.
        for wait in (lambda: t.wait_text("ready"), t.wait_idle, t.wait_exit,
                     lambda: t.bells(at_least=0), lambda: t.resize(40, 10)):
            with self.assertRaises(AssertionError) as later:
                wait()
            self.assertEqual(str(later.exception), "not waited for: an earlier wait failed "
                                                   "(timed out waiting for 'never shown')")


if __name__ == "__main__":
    unittest.main()
