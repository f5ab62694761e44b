#!/usr/bin/env python3
"""Runs the tests of a build folder with ctest and reports one short line per
test (a table of cases is one test), then the output of every test that
failed, and a closing line with what passed and what failed. No line is
wider than 120 columns.

The tests get a TMPDIR of their own, so the caller's is never touched; a
file or folder they leave in it fails the run, with its name.

usage: run_tests.py BUILD_DIR [-j N] [more ctest options]
"""

import os
import re
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

WIDTH = 120
OUTPUT_LINES = 200

# "  12/345 Test  #17: Suite.Name .........   Passed    0.05 sec"
RESULT = re.compile(r"^\s*\d+/\d+ Test\s+#\d+: (\S+) [ .*]*(.*?)\s+([\d.]+) sec\s*$")
# GoogleTest's lines for each case that ran and passed say nothing.
QUIET = re.compile(r"^\[ +(RUN|OK) +\]")


def fit(text, width=WIDTH):
    """The text cut into pieces of at most width columns."""
    text = text.expandtabs(8)
    pieces = []
    while len(text) > width:
        pieces.append(text[:width])
        text = "    " + text[width:]
    pieces.append(text)
    return pieces


def shorten(name, room):
    if len(name) <= room:
        return name
    keep = room - 3
    return name[: keep // 2] + "..." + name[len(name) - (keep - keep // 2):]


def status_of(text):
    if text == "Passed":
        return "ok"
    if "Skipped" in text or "Disabled" in text:
        return "skip"
    return "FAIL"


def outputs_of(junit_file):
    """The output of each test, by name, from ctest's JUnit report."""
    outputs = {}
    try:
        tree = ElementTree.parse(junit_file)
    except (OSError, ElementTree.ParseError):
        return outputs
    for case in tree.iter("testcase"):
        out = case.find("system-out")
        outputs[case.get("name")] = out.text if out is not None and out.text else ""
    return outputs


def left_behind(folder):
    """What the tests left in their TMPDIR, a folder's name with a slash."""
    return [name + ("/" if os.path.isdir(os.path.join(folder, name)) else "")
            for name in sorted(os.listdir(folder))]


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip().splitlines()[-1])
        return 2
    build_dir = argv[1]
    with tempfile.TemporaryDirectory(prefix="rp-tests-", ignore_cleanup_errors=True) as scratch:
        junit = os.path.join(scratch, "results.xml")
        # Open as /tmp is: a print service's filters run as another user.
        os.chmod(scratch, 0o755)
        tests_tmp = os.path.join(scratch, "tmp")
        os.mkdir(tests_tmp)
        os.chmod(tests_tmp, 0o1777)
        command = ["ctest", "--test-dir", build_dir, "--output-junit", junit, *argv[2:]]
        started = time.time()
        process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                   text=True, errors="replace",
                                   # A run at a terminal keeps its last trip
                                   # in the state folder: the tests', never
                                   # the user's.
                                   env=dict(os.environ, TMPDIR=tests_tmp,
                                            XDG_STATE_HOME=os.path.join(scratch, "state")))
        results = []
        other = []
        for line in process.stdout:
            line = line.rstrip("\n")
            match = RESULT.match(line)
            if not match:
                other.append(line)
                continue
            name, text, seconds = match.group(1), match.group(2).strip(" *"), float(match.group(3))
            status = status_of(text)
            results.append((name, status, text))
            note = "" if status != "FAIL" or text == "Failed" else f"  ({text})"
            head = f"{status:<5}{seconds:6.2f}s  "
            print(head + shorten(name, WIDTH - len(head) - len(note)) + note, flush=True)
        returncode = process.wait()
        elapsed = time.time() - started
        outputs = outputs_of(junit)
        left = left_behind(tests_tmp)

    failed = [(name, text) for name, status, text in results if status == "FAIL"]
    passed = sum(1 for _, status, _ in results if status == "ok")
    skipped = sum(1 for _, status, _ in results if status == "skip")

    for name, text in failed:
        print()
        for piece in fit(f"---- {name}: {text}"):
            print(piece)
        lines = [l for l in outputs.get(name, "").splitlines() if not QUIET.match(l)]
        for line in lines[-OUTPUT_LINES:]:
            for piece in fit(line):
                print(piece)
        if len(lines) > OUTPUT_LINES:
            print(f"(the last {OUTPUT_LINES} of {len(lines)} lines)")

    # What ctest said besides the results, when it went wrong.
    problems = [l for l in other if re.search(r"error|unable|not found|could not", l, re.I)
                and not l.startswith("The following tests FAILED")]
    if not results or (returncode != 0 and not failed):
        for line in (other if not results else problems or other)[-40:]:
            for piece in fit(line):
                print(piece)

    if left:
        print()
        print("---- the tests left these in their TMPDIR (a test removes what it makes):")
        for name in left:
            for piece in fit("  " + name):
                print(piece)
    if failed or left:
        print()
        for name, _ in failed:
            print(shorten("failed: " + name, WIDTH))
        if left:
            print(f"failed: {len(left)} file(s) left in TMPDIR")
    elif results:
        print("tests: nothing was left in TMPDIR")
    summary = f"{passed} passed, {len(failed)} failed"
    if skipped:
        summary += f", {skipped} skipped"
    print(f"tests: {summary} ({len(results)} tests, {elapsed:.0f} s)")
    if not results:
        print("tests: no test was found in " + build_dir)
        return 1
    return 0 if returncode == 0 and not failed and not left else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
