#!/ usr / bin / env python3
"""Route files through the whole program, in a pseudo-terminal: the time to
the first prompt of the default run, and of a run on a route of 51 points
(the file read, checked and loaded), and from the Enter of a leg typed
again to the next prompt (the route saved: written, flushed, renamed, the
folder flushed; and the last trip kept the same way).

usage: route_bench.py [--runs N] [--before path/to/earlier/routeplotter] path/to/routeplotter

With --before, the first prompt of the earlier build is measured side by
side: the runs of the two builds take turns. The route's folder is under
/var/tmp, on the disk, so that the flushes cost what they cost.
"""

import fcntl
import os
import pty
import shutil
import statistics
import struct
import sys
import tempfile
import termios
import time

from session_bench import finish, read_until

RUNS = 40


def spawn(binary, args=(), env=None, cwd=None):
    pid, fd = pty.fork()
    if pid == 0:
        if cwd:
            os.chdir(cwd)
        os.environ.update({"TERM": "xterm-256color", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"})
        os.environ.update(env or {})
        os.execv(binary, [binary, *args])
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    return pid, fd


def first_prompt(binary, args=(), env=None, cwd=None):
    start = time.perf_counter()
    pid, fd = spawn(binary, args, env, cwd)
    read_until(fd, b"leg:")
    elapsed = (time.perf_counter() - start) * 1000
    finish(pid, fd)
    return elapsed


def route_of_51(path):
    with open(path, "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n'
                '<gpx xmlns="http://www.topografix.com/GPX/1/1" version="1.1" creator="bench">\n'
                "  <rte>\n    <name>Coastal</name>\n")
        for leg in range(51):
            f.write(f'    <rtept lat="{41.5 + leg * 0.0123:.9f}" lon="{-71 + leg * 0.0191:.9f}">\n'
                    f"      <name>{leg + 1:03d}</name>\n      <sym>diamond</sym>\n"
                    "    </rtept>\n")
        f.write("  </rte>\n</gpx>\n")


def save_times(binary, folder, state):
    """Enter of a retyped leg to the next prompt, for RUNS legs."""
    pid, fd = spawn(binary, ["coastal.gpx"], {
  "XDG_STATE_HOME" : state}, folder)
    read_until(fd, b"leg:")
    times = []
    for turn in range(RUNS):
        os.write(fd, b"25\r")
        read_until(fd, b"latitude longitude : ")
        os.write(fd, b"41 45.00N 070 3%d.00W" % (turn % 2))
        read_until(fd, b"W")
        start = time.perf_counter()
        os.write(fd, b"\r")
        read_until(fd, b"leg:")
        times.append((time.perf_counter() - start) * 1000)
    finish(pid, fd)
    return times


def main():
    global RUNS
    args = sys.argv[1:]
    if len(args) >= 2 and args[0] == "--runs":
        RUNS = int(args[1])
        args = args[2:]
    before = None
    if len(args) >= 2 and args[0] == "--before":
        before = os.path.abspath(args[1])
        args = args[2:]
    binary = os.path.abspath(args[0] if args else "build/routeplotter")
    folder = tempfile.mkdtemp(prefix="routeplotter-bench-", dir="/var/tmp")
    state = os.path.join(folder, "state")
    try:
        env = {"XDG_STATE_HOME": state}
        after_times, before_times = [], []
        for _ in range(RUNS):
            if before:
                before_times.append(first_prompt(before, env=env))
            after_times.append(first_prompt(binary, env=env))
        after = statistics.median(after_times)
        if before:
            was = statistics.median(before_times)
            print(f"default run, first prompt (median of {RUNS}): before {was:.2f} ms, "
                  f"after {after:.2f} ms ({(after - was) / was * 100:+.1f} %)")
        else:
            print(f"default run, first prompt (median of {RUNS}): {after:.2f} ms")
        route_of_51(os.path.join(folder, "coastal.gpx"))
        loads = [first_prompt(binary, ["coastal.gpx"], env, folder) for _ in range(RUNS)]
        print(f"run on a 51-point route file, first prompt (median of {RUNS}): "
              f"{statistics.median(loads):.2f} ms")
        saves = save_times(binary, folder, state)
        print(f"a leg typed again, Enter to the next prompt, route and last trip saved "
              f"(median of {RUNS}): {statistics.median(saves):.2f} ms")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
