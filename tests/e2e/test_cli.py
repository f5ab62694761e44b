"""The command line, installation and the Debian package."""

import glob
import os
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
        result = self.run_with("--version")
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout, f"routeplotter {version()}\n".encode())

    def test_help_and_version_to_a_full_device_fail_with_a_message(self):
        for args in (["--help"], ["--version"]):
            with self.subTest(args=args), open("/dev/full", "wb") as full:
                result = subprocess.run([BINARY, *args], stdout=full, stderr=subprocess.PIPE,
                                        stdin=subprocess.DEVNULL, timeout=10)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(b"No space left on device", result.stderr)

    def test_any_other_argument_is_a_usage_message_and_status_2(self):
        for args in (["-x"], ["trip.txt"], ["--help", "--version"], [""]):
            with self.subTest(args=args):
                result = self.run_with(*args)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stdout, b"")
                self.assertEqual(result.stderr, b"usage: routeplotter [--help | --version]\n")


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

    @unittest.skipUnless(shutil.which("cpack") and shutil.which("dpkg-deb"), "no cpack or dpkg")
    def test_the_debian_package_installs_and_runs(self):
        with tempfile.TemporaryDirectory() as out:
            subprocess.run(["cpack", "-G", "DEB", "-B", out, "--config",
                            os.path.join(BUILD_DIR, "CPackConfig.cmake")],
                           check=True, capture_output=True, cwd=BUILD_DIR)
            packages = glob.glob(os.path.join(out, "routeplotter*.deb"))
            self.assertEqual(len(packages), 1, os.listdir(out))
            listing = subprocess.run(["dpkg-deb", "-c", packages[0]], capture_output=True,
                                     text=True, check=True).stdout
            self.assertIn("./usr/bin/routeplotter", listing)
            self.assertIn("./usr/share/man/man1/routeplotter.1", listing)
            if os.geteuid() != 0 or not shutil.which("dpkg"):
                self.skipTest("dpkg -i needs root")
            subprocess.run(["dpkg", "-i", packages[0]], check=True, capture_output=True)
            try:
                result = subprocess.run(["/usr/bin/routeplotter", "--version"],
                                        capture_output=True)
                self.assertEqual(result.returncode, 0)
                self.assertEqual(result.stdout, f"routeplotter {version()}\n".encode())
            finally:
                subprocess.run(["dpkg", "-r", "routeplotter"], capture_output=True)


if __name__ == "__main__":
    unittest.main()
