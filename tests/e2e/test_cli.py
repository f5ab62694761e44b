"""The command line, installation and the Debian package."""

import glob
import gzip
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from harness import BINARY

BUILD_DIR = os.environ.get("ROUTEPLOTTER_BUILD_DIR") or os.path.dirname(BINARY)


def version():
    with open(os.path.join(BUILD_DIR, "CMakeCache.txt")) as f:
        for line in f:
            if line.startswith("CMAKE_PROJECT_VERSION:"):
                return line.split("=", 1)[1].strip()
    raise AssertionError("no version in the build")


class CommandLine(unittest.TestCase):
    def run_with(self, *args):
        return subprocess.run([BINARY, *args], capture_output=True, stdin=subprocess.DEVNULL,
                              timeout=10)

    def test_help_and_version_print_to_standard_output(self):
        result = self.run_with("--help")
        self.assertEqual(result.returncode, 0)
        self.assertIn(b"usage: routeplotter", result.stdout)
        self.assertIn(b"ROUTEPLOTTER_LPT1", result.stdout)
        self.assertIn(b"man routeplotter", result.stdout)
        result = self.run_with("--version")
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout, f"routeplotter {version()}\n".encode())

    def test_short_h_is_help(self):
        short = self.run_with("-h")
        long = self.run_with("--help")
        self.assertEqual((short.returncode, short.stdout, short.stderr),
                         (0, long.stdout, b""))

    def test_help_and_version_to_a_full_device_fail_with_a_message(self):
        for args in (["--help"], ["-h"], ["--version"]):
            with self.subTest(args=args), open("/dev/full", "wb") as full:
                result = subprocess.run([BINARY, *args], stdout=full, stderr=subprocess.PIPE,
                                        stdin=subprocess.DEVNULL, timeout=10)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(b"No space left on device", result.stderr)

    def test_any_other_argument_is_one_line_of_why_then_the_usage_line_and_status_2(self):
        for args, reason in (
                (["-x"], b"unknown option '-x'"),
                (["--wrld"], b"unknown option '--wrld'"),
                (["--h"], b"unknown option '--h' (options are written in full: --help, --history)"),
                (["-hh"], b"unknown option '-hh'"),
                (["-H"], b"unknown option '-H'"),
                (["--speed"], b"--speed needs a value, for example --speed 6.5"),
                (["--help", "--version"], b"--help takes no other argument"),
                (["-h", "trip.txt"], b"--help takes no other argument"),
                (["trip.txt"], b"a route file's name ends in .gpx: 'trip.txt'"),
                ([""], b"a route file's name ends in .gpx: ''"),
                (["--", "--help"], b"a route file's name ends in .gpx: '--help'")):
            with self.subTest(args=args):
                result = self.run_with(*args)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stdout, b"")
                self.assertEqual(result.stderr, b"routeplotter: " + reason + b"\n" + USAGE)

    def test_a_refused_value_is_its_one_line_alone(self):
        for args in (["--speed", "6,5"], ["--speed=6,5"]):
            with self.subTest(args=args):
                result = self.run_with(*args)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stderr,
                                 b'routeplotter: --speed "6,5" refused: the speed in knots is a '
                                 b"decimal from 0.1 to 1000, for example --speed 6.5\n")


USAGE = b"usage: routeplotter [OPTION]... [ROUTE.gpx]   (routeplotter --help tells them)\n"

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def error_table():
    """(number, message) of every failure the program knows, from its table."""
    with open(os.path.join(REPO, "services", "error_number.h")) as f:
        source = f.read()
    numbers = dict(re.findall(r"\b(k\w+) = (\d+)", source))
    pairs = re.findall(r"ErrorNumber::(k\w+)\W[^\"]*?\"([^\"]+)\"", source)
    return [(int(numbers[name]), message) for name, message in pairs]


class ManualPage(unittest.TestCase):
    def page(self):
        with open(os.path.join(BUILD_DIR, "routeplotter.1")) as f:
            return f.read()

    def test_every_section_is_there(self):
        sections = re.findall(r"^\.SH (.+)$", self.page(), re.M)
        for name in ("NAME", "SYNOPSIS", "DESCRIPTION", "KEYS", "ENVIRONMENT", "FILES",
                     "EXIT STATUS", "DIAGNOSTICS", "SEE ALSO"):
            self.assertIn(name, sections)

    def test_the_version_is_real_in_the_source_and_the_built_page(self):
        with open(os.path.join(REPO, "doc", "routeplotter.1")) as f:
            source_head = f.readline()
        self.assertRegex(source_head, r'"routeplotter \d+\.\d+\.\d+"')
        self.assertIn(f'"routeplotter {version()}"', self.page().split("\n")[0])

    def test_every_failure_message_with_its_number_and_the_closing_prompt(self):
        page = self.page()
        table = error_table()
        self.assertGreaterEqual(len(table), 13)
        diagnostics = page[page.index(".SH DIAGNOSTICS"):]
        for number, message in table:
            with self.subTest(number=number):
                self.assertTrue(
                    re.search(rf"^\.B {number}\n\.I {re.escape(message)}$", diagnostics, re.M)
                    or re.search(rf"\b{number}\n\.RI \( \"{re.escape(message)}\" \)", diagnostics),
                    message)
        self.assertIn("Unprintable error", diagnostics)
        self.assertIn("Hit any key to return to system", diagnostics)
        self.assertIn("*Break*", diagnostics)

    def test_the_page_and_the_help_list_every_exit_status(self):
        page = self.page()
        statuses = page[page.index(".SH EXIT STATUS"):page.index(".SH DIAGNOSTICS")]
        self.assertEqual(re.findall(r"^\.TP\n\.B (\S+)$", statuses, re.M),
                         ["0", "1", "2", "255", "128+n"])
        help_text = subprocess.run([BINARY, "--help"], capture_output=True, text=True).stdout
        line = " ".join(help_text[help_text.index("Exit status:"):].split("\n\n")[0].split())
        for status in ("0 after", "1 when", "2 for", "255 after", "128+N when"):
            self.assertIn(status, line)

    def test_the_settings_and_the_print_commands(self):
        page = self.page()
        for name in ("ROUTEPLOTTER_LPT1", "ROUTEPLOTTER_LPT2", "ROUTEPLOTTER_LPT3", "LPDEST",
                     "PRINTER", "NO87", "TERM", "LANG", "LC_ALL"):
            self.assertRegex(page, rf"\b{name}\b")
        self.assertIn(".BR lp (1),\n.BR lpstat (1)", page)

    @unittest.skipUnless(shutil.which("man"), "no man")
    def test_man_reads_it_without_a_warning(self):
        result = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z",
                                 os.path.join(BUILD_DIR, "routeplotter.1")],
                                capture_output=True, text=True,
                                env=dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80"))
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stderr, "")


class Installation(unittest.TestCase):
    def test_install_honours_prefix_and_destdir(self):
        with tempfile.TemporaryDirectory() as root:
            env = dict(os.environ, DESTDIR=root)
            subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", "/opt/rp"], check=True,
                           env=env, capture_output=True)
            program = os.path.join(root, "opt/rp/bin/routeplotter")
            page = os.path.join(root, "opt/rp/share/man/man1/routeplotter.1")
            self.assertTrue(os.access(program, os.X_OK))
            with open(page) as f:
                text = f.read()
            self.assertIn(".SH EXIT STATUS", text)
            self.assertIn(version(), text)
            result = subprocess.run([program, "--version"], capture_output=True)
            self.assertEqual(result.stdout, f"routeplotter {version()}\n".encode())

    def test_uninstall_removes_what_install_put_there_and_nothing_else(self):
        with tempfile.TemporaryDirectory() as root:
            env = dict(os.environ, DESTDIR=root)
            neighbour = os.path.join(root, "opt/rp/bin/other-program")
            os.makedirs(os.path.dirname(neighbour))
            with open(neighbour, "w") as f:
                f.write("not ours\n")
            subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", "/opt/rp"], check=True,
                           env=env, capture_output=True)
            result = subprocess.run(["cmake", "-DPREFIX=/opt/rp", "-P",
                                     os.path.join(BUILD_DIR, "uninstall.cmake")],
                                    env=env, capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertFalse(os.path.exists(os.path.join(root, "opt/rp/bin/routeplotter")))
            self.assertFalse(os.path.exists(
                os.path.join(root, "opt/rp/share/man/man1/routeplotter.1")))
            self.assertTrue(os.path.exists(neighbour))


@unittest.skipUnless(shutil.which("dpkg-checkbuilddeps"), "no dpkg-checkbuilddeps")
class Dependencies(unittest.TestCase):
    """Every package stands once, in debian/control's Build-Depends; the
    project's own check reads it from there."""

    def check(self, extra, *args):
        """packaging/build-depends on a copy of the tree whose Build-Depends
        gains extra, run as a user who is not root (a stand-in for id), so
        that it can only tell, never install."""
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "packaging"))
            os.makedirs(os.path.join(root, "debian"))
            shutil.copy(os.path.join(REPO, "packaging", "build-depends"),
                        os.path.join(root, "packaging"))
            with open(os.path.join(REPO, "debian", "control")) as f:
                control = f.read()
            control = control.replace("Build-Depends: ", f"Build-Depends: {extra},\n ", 1)
            with open(os.path.join(root, "debian", "control"), "w") as f:
                f.write(control)
            shims = os.path.join(root, "shims")
            os.makedirs(shims)
            with open(os.path.join(shims, "id"), "w") as f:
                f.write("#!/bin/sh\necho 1000\n")
            os.chmod(os.path.join(shims, "id"), 0o755)
            return subprocess.run([os.path.join(root, "packaging", "build-depends"), *args],
                                  capture_output=True, text=True, timeout=60,
                                  env=dict(os.environ, PATH=shims + ":" + os.environ["PATH"]))

    def test_what_is_installed_passes(self):
        result = self.check("dpkg")
        self.assertEqual((result.returncode, result.stdout), (0, ""), result.stderr)

    def test_a_missing_package_is_the_exact_command_to_run(self):
        arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True,
                              text=True).stdout.strip()
        result = self.check("no-such-package-routeplotter-needs")
        self.assertEqual(result.returncode, 1)
        self.assertIn(f"sudo apt-get build-dep -y -a {arch} ./", result.stdout)

    def test_a_missing_test_package_stops_only_the_tests(self):
        result = self.check("no-such-package-routeplotter-needs <!nocheck>", "--no-tests")
        self.assertEqual(result.returncode, 0, result.stdout)
        result = self.check("no-such-package-routeplotter-needs <!nocheck>")
        self.assertEqual(result.returncode, 1)

    def test_the_makefile_names_no_package_and_no_test(self):
        with open(os.path.join(REPO, "Makefile")) as f:
            makefile = f.read()
        for package in ("libncurses-dev", "libmpfr-dev", "libgtest-dev", "tmux", "cups-client"):
            self.assertNotIn(package, makefile)
        self.assertNotIn("gtest_filter", makefile)
        self.assertNotIn(" -E ", makefile)


class DebianPackage(unittest.TestCase):
    """The package built from this source tree, unpacked and run in the
    test's own folder: nothing is installed on the machine. One build, so
    one case, with a check after another."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="rp-deb-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        self.root = os.path.join(self.dir, "root")

    def field(self, package, name):
        return subprocess.run(["dpkg-deb", "-f", package, name], capture_output=True,
                              text=True, check=True).stdout.strip()

    def test_the_package_builds_unpacks_runs_and_passes_lintian(self):
        result = subprocess.run([os.path.join(REPO, "packaging", "build-deb"), self.dir,
                                 "--jobs", "2"], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, "the package build failed:\n" + result.stderr)
        packages = sorted(glob.glob(os.path.join(self.dir, "routeplotter_*.deb")))
        arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True,
                              check=True).stdout.strip()
        self.assertEqual([os.path.basename(p) for p in packages],
                         [f"routeplotter_{version()}_{arch}.deb"])
        package = packages[0]
        subprocess.run(["dpkg-deb", "-x", package, self.root], check=True)
        program = os.path.join(self.root, "usr/bin/routeplotter")

        with self.subTest("the unpacked program runs"):
            result = subprocess.run([program, "--version"], capture_output=True, timeout=10)
            self.assertEqual(result.returncode, 0)
            self.assertEqual(result.stdout, f"routeplotter {version()}\n".encode())

        with self.subTest("Depends come from the shared libraries"):
            depends = self.field(package, "Depends")
            self.assertRegex(depends, r"\blibc6 \(>= ")
            self.assertRegex(depends, r"\blib(ncursesw6|tinfo6) \(>= ")
            # libcups is loaded only for a print queue: recommended, not required.
            self.assertNotIn("libcups", depends)
            self.assertRegex(self.field(package, "Recommends"), r"\blibcups2\b")

        with self.subTest("manual page, copyright and changelog"):
            page_file = os.path.join(self.root, "usr/share/man/man1/routeplotter.1.gz")
            with gzip.open(page_file, "rt") as f:
                first_line = f.readline()
            self.assertIn(f'"routeplotter {version()}"', first_line)
            with open(os.path.join(self.root, "usr/share/doc/routeplotter/copyright")) as f:
                self.assertIn("Copyright: 2026 The routeplotter authors", f.read())
            changelog = os.path.join(self.root, "usr/share/doc/routeplotter/changelog.gz")
            with gzip.open(changelog, "rt") as f:
                self.assertTrue(f.read().startswith(f"routeplotter ({version()})"))

        with self.subTest("the README as it is, and the authors as the licence names them"):
            with open(os.path.join(self.root, "usr/share/doc/routeplotter/README.md")) as f:
                installed = f.read()
            with open(os.path.join(REPO, "README.md")) as f:
                self.assertEqual(installed, f.read())
            with open(os.path.join(REPO, "LICENSE")) as f:
                authors = re.search(r"Copyright \(c\) \d+ (.+)", f.read()).group(1)
            maintainer = self.field(package, "Maintainer")
            self.assertRegex(maintainer, rf"^{re.escape(authors)} <[^@\s]+@[^@\s]+>$")
            self.assertNotIn("example.", maintainer)

        with self.subTest("the autopkgtests pass against the unpacked package"):
            result = subprocess.run([os.path.join(REPO, "packaging", "check-autopkgtest"),
                                     package], capture_output=True, text=True,
                                    errors="replace", start_new_session=True)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertRegex(result.stdout, r"(?m)^  ok    trip-table$")
            self.assertIn(os.path.join("root", "usr", "bin", "routeplotter"), result.stdout)

        with self.subTest("hardened, stripped, no build folder named"):
            result = subprocess.run([os.path.join(REPO, "packaging", "check-hardening"), program,
                                     REPO, self.dir], capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

        with self.subTest("lintian: no error, no warning, and pedantic: no tag"):
            # lintian leaves its caches in TMPDIR: the test's own folder.
            result = subprocess.run(["lintian", "--pedantic", "-I", "-E",
                                     *glob.glob(os.path.join(self.dir, "*.deb"))],
                                    capture_output=True, text=True,
                                    env=dict(os.environ, TMPDIR=self.dir))
            complaints = [l for l in result.stdout.splitlines() if l[:2] in ("E:", "W:")]
            self.assertEqual(complaints, [], result.stdout + result.stderr)
            tags = [l for l in result.stdout.splitlines() if re.match(r"^[A-Z]: ", l)]
            self.assertEqual(tags, [], result.stdout)


if __name__ == "__main__":
    unittest.main()
