#!/usr/bin/env python3
"""What printing to a queue costs, and what it costs a program that does not
print.

- Side by side, runs of the two interleaved: the time to the first prompt in
  a pseudo-terminal and the peak resident memory of a 50-leg session with
  both handles redirected (no printout), for a build without the print queue
  (`--before`) and one with it.
- A 51-leg printout to a file on disk, side by side: from the Enter that
  ends the title to the next prompt, when the program has closed the file.
- A 51-leg printout to a raw queue of a private print service whose backend
  writes each job to a file: from the Enter that ends the title to the job's
  document complete in that file.

usage: printout_bench.py [--before path/to/earlier/routeplotter] path/to/routeplotter
"""

import argparse
import os
import tempfile
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

from session_bench import first_prompt_once, peak_memory  # noqa: E402
from harness import long_trip  # noqa: E402
from print_service import PrintService, why_it_cannot_run  # noqa: E402

ROUNDS = 40
PRINTOUTS = 15


def side_by_side(binaries):
    times = {name: [] for name in binaries}
    peaks = {name: [] for name in binaries}
    for _ in range(ROUNDS):
        for name, binary in binaries.items():
            times[name].append(first_prompt_once(binary))
    for _ in range(5):
        for name, binary in binaries.items():
            peaks[name].append(peak_memory(binary))
    return ({name: statistics.median(t) for name, t in times.items()},
            {name: statistics.median(p) for name, p in peaks.items()})


def answers(*lines):
    return "".join(line + "\n" for line in lines).encode()


TRIP_TO_TITLE = answers(*[x for pair in long_trip(51) for x in pair], "q", "n", "y")


def printing_session(binary, env):
    """A 51-leg trip piped to the program up to the title prompt, then the
    title: the running program, the moment the title's Enter went, and the
    milliseconds to the next prompt (the printout closed by then)."""
    program = subprocess.Popen([binary], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               start_new_session=True, env=dict(os.environ, **env))
    program.stdin.write(TRIP_TO_TITLE)
    program.stdin.flush()
    out = b""
    while b"Trip Title : " not in out:
        out += os.read(program.stdout.fileno(), 65536)
    start = time.perf_counter()
    program.stdin.write(b"fifty one legs\n")
    program.stdin.flush()
    while b"(e/d/q)? " not in out:
        out += os.read(program.stdout.fileno(), 65536)
    return program, start, (time.perf_counter() - start) * 1000


def quit_session(program):
    program.stdin.write(b"q\n")
    program.stdin.close()
    program.stdout.read()
    program.stdout.close()
    assert program.wait() == 0


def printout_to_file(binaries):
    """Milliseconds from the title's Enter to the next prompt, printing to a
    file in a folder on disk; median of PRINTOUTS, runs interleaved."""
    times = {name: [] for name in binaries}
    size = 0
    with tempfile.TemporaryDirectory(dir=os.environ.get("TMPDIR", "/var/tmp")) as folder:
        printer = os.path.join(folder, "lp0")
        for _ in range(PRINTOUTS):
            for name, binary in binaries.items():
                open(printer, "wb").close()
                program, _, ms = printing_session(binary, {"ROUTEPLOTTER_LPT1": printer})
                times[name].append(ms)
                quit_session(program)
                size = os.path.getsize(printer)
    return {name: statistics.median(t) for name, t in times.items()}, size


def printout_to_queue(binary):
    """Milliseconds from the title's Enter to the document in the backend's
    file, and to the program's next prompt; median of PRINTOUTS."""
    service = PrintService()
    try:
        service.start()
        service.add_capture_queue("bench")
        to_file, to_prompt, peaks = [], [], []
        for run in range(PRINTOUTS):
            program, start, ms = printing_session(
                binary, dict(service.env(), ROUTEPLOTTER_LPT1="lp:bench"))
            to_prompt.append(ms)
            while len(service.captured_jobs("bench")) <= run:
                time.sleep(0.001)
            to_file.append((time.perf_counter() - start) * 1000)
            with open(f"/proc/{program.pid}/status") as status:
                peaks.append(next(int(line.split()[1]) for line in status
                                  if line.startswith("VmHWM:")))
            quit_session(program)
        document = service.wait_captured("bench", PRINTOUTS)[-1]
        return (statistics.median(to_file), statistics.median(to_prompt), len(document),
                statistics.median(peaks))
    finally:
        service.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--before", help="an earlier build, measured side by side")
    parser.add_argument("binary")
    args = parser.parse_args()
    binaries = {}
    if args.before:
        binaries["before"] = os.path.abspath(args.before)
    binaries["after"] = os.path.abspath(args.binary)

    times, peaks = side_by_side(binaries)
    for name in binaries:
        print(f"{name}: first prompt median {times[name]:.2f} ms (of {ROUNDS}), "
              f"peak resident memory {peaks[name] / 1024:.2f} MiB")
    if "before" in binaries:
        print(f"after/before: first prompt {times['after'] / times['before'] * 100 - 100:+.1f} %, "
              f"peak memory {peaks['after'] / peaks['before'] * 100 - 100:+.1f} %")

    to_file, size = printout_to_file(binaries)
    for name in binaries:
        print(f"{name}: 51-leg printout to a file ({size} bytes): title's Enter to the next "
              f"prompt {to_file[name]:.1f} ms (median of {PRINTOUTS})")

    reason = why_it_cannot_run()
    if reason:
        print(f"printout to a queue: not measured ({reason})")
        return
    to_file, to_prompt, size, peak = printout_to_queue(binaries["after"])
    print(f"51-leg printout to a queue ({size} bytes): title's Enter to the job's document "
          f"complete {to_file:.1f} ms, to the next prompt {to_prompt:.1f} ms "
          f"(median of {PRINTOUTS}); peak resident memory of the printing program "
          f"{peak / 1024:.2f} MiB")


if __name__ == "__main__":
    main()
