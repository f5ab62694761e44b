#!/usr/bin/env python3
"""Whole-program figures of routeplotter: time to the first prompt and bytes
per typed character through a pseudo-terminal, a 50-leg session with both
handles redirected (wall time and write calls), and peak resident memory.

usage: session_bench.py [--before path/to/earlier/routeplotter] path/to/routeplotter

With --before, the time to the first prompt of the earlier build is measured
too, side by side: the runs of the two builds take turns.
"""

import os
import pty
import resource
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

RUNS = 20


def spawn_in_pty(binary, columns=80, rows=25):
    pid, fd = pty.fork()
    if pid == 0:
        os.environ.update({"TERM": "xterm-256color", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8",
                           "COLUMNS": str(columns), "LINES": str(rows)})
        os.execv(binary, [binary])
    import fcntl
    import struct
    import termios
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
    return pid, fd


def read_until(fd, needle, timeout=5.0):
    data = b""
    deadline = time.time() + timeout
    while needle not in data:
        left = deadline - time.time()
        if left <= 0:
            raise RuntimeError(f"no {needle!r} in {data[-200:]!r}")
        ready, _, _ = select.select([fd], [], [], left)
        if ready:
            data += os.read(fd, 65536)
    return data


def drain(fd, quiet=0.05):
    """Everything the program writes until it is quiet for a moment."""
    data = b""
    while True:
        ready, _, _ = select.select([fd], [], [], quiet)
        if not ready:
            return data
        data += os.read(fd, 65536)


def finish(pid, fd):
    os.kill(pid, 15)
    try:
        while os.read(fd, 65536):
            pass
    except OSError:
        pass
    os.waitpid(pid, 0)
    os.close(fd)


def first_prompt_once(binary):
    start = time.perf_counter()
    pid, fd = spawn_in_pty(binary)
    read_until(fd, b"leg:")
    elapsed = (time.perf_counter() - start) * 1000
    finish(pid, fd)
    return elapsed


def first_prompt(binary):
    times = [first_prompt_once(binary) for _ in range(RUNS)]
    return statistics.median(times), min(times)


def first_prompt_side_by_side(before, after, runs=RUNS * 2):
    times = {before: [], after: []}
    for _ in range(runs):
        for binary in (before, after):
            times[binary].append(first_prompt_once(binary))
    return {binary: (statistics.median(t), min(t)) for binary, t in times.items()}


def bytes_per_character(binary):
    pid, fd = spawn_in_pty(binary)
    read_until(fd, b"leg:")
    drain(fd)

    def bytes_per_key(text):
        counts = []
        for ch in text:
            os.write(fd, bytes([ch]))
            counts.append(len(drain(fd)))
        return counts

    at_end = bytes_per_key(b"abcdefghij")
    os.write(fd, b"\x1b[H")  # Home
    drain(fd, 0.1)
    middle_overwrite = bytes_per_key(b"ABCDE")
    os.write(fd, b"\x1b[2~")  # Ins
    drain(fd, 0.1)
    middle_insert = bytes_per_key(b"12345")
    finish(pid, fd)
    return (statistics.mean(at_end), max(at_end), statistics.mean(middle_overwrite),
            statistics.mean(middle_insert))


def fifty_leg_script():
    lines = []
    for leg in range(51):
        lat = 300000 + leg * 1500
        lon = 600000 + leg * 2500
        lines += [str(leg), f"{lat:06d} {lon:06d}"]
    lines += ["q", "n", "n", "q"]
    return "".join(line + "\n" for line in lines).encode()


def fifty_legs(binary):
    script = fifty_leg_script()
    times = []
    for _ in range(5):
        start = time.perf_counter()
        result = subprocess.run([binary], input=script, capture_output=True,
                                start_new_session=True)
        times.append((time.perf_counter() - start) * 1000)
        assert result.returncode == 0, result.stdout[-300:]
    # Measured before strace runs: it would count as a child too.
    peak_kib = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    writes = None
    if shutil.which("strace"):
        with tempfile.NamedTemporaryFile() as log:
            subprocess.run(["strace", "-f", "-c", "-e", "trace=write", "-o", log.name, binary],
                           input=script, capture_output=True, start_new_session=True)
            for line in open(log.name):
                parts = line.split()
                if parts and parts[-1] == "write":
                    writes = int(parts[3])
    return statistics.median(times), writes, len(result.stdout), peak_kib


def peak_memory(binary):
    """Peak resident memory (VmHWM) of a 50-leg session with both handles
    redirected, read just before the last answer."""
    script = fifty_leg_script()
    process = subprocess.Popen([binary], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               start_new_session=True)
    body, last = script[:-2], script[-2:]
    process.stdin.write(body)
    process.stdin.flush()
    time.sleep(0.5)
    with open(f"/proc/{process.pid}/status") as status:
        peak = next(int(line.split()[1]) for line in status if line.startswith("VmHWM:"))
    process.stdin.write(last)
    process.stdin.close()
    process.stdout.read()
    process.wait()
    return peak


def main():
    args = sys.argv[1:]
    before = None
    if args[:1] == ["--before"]:
        before = os.path.abspath(args[1])
        args = args[2:]
    binary = os.path.abspath(args[0] if args else "build/routeplotter")
    if before:
        figures = first_prompt_side_by_side(before, binary)
        for name, path in (("before", before), ("after", binary)):
            median, best = figures[path]
            print(f"first prompt, {name} ({path}), runs taking turns: median {median:.2f} ms, "
                  f"best {best:.2f} ms")
    median, best = first_prompt(binary)
    print(f"first prompt in a pseudo-terminal: median {median:.2f} ms, best {best:.2f} ms "
          f"(target 10 ms)")
    end_mean, end_max, over_mean, ins_mean = bytes_per_character(binary)
    print(f"bytes to the terminal per character typed at the end of a line: mean {end_mean:.1f}, "
          f"max {end_max} (target 16)")
    print(f"bytes per character typed in the middle of a line: overwrite {over_mean:.1f}, "
          f"insert {ins_mean:.1f}")
    wall, writes, out_bytes, _ = fifty_legs(binary)
    peak = peak_memory(binary)
    print(f"50-leg session, both handles redirected: median {wall:.1f} ms, "
          f"{out_bytes} bytes out, {writes} write calls")
    print(f"peak resident memory: {peak / 1024:.2f} MiB (target 8 MiB)")


if __name__ == "__main__":
    main()
