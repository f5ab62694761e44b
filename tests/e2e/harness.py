"""Running the real routeplotter binary: in tmux for the screen and keys, and
with redirected standard handles for stream mode."""

import array
import fcntl
import os
import re
import shlex
import shutil
import subprocess
import tempfile
import termios
import time

HERE = os.path.dirname(os.path.abspath(__file__))
BINARY = os.environ.get("ROUTEPLOTTER_BINARY") or os.path.join(
    HERE, "..", "..", "build", "routeplotter")

# A cross-built binary runs under its emulator, e.g. "qemu-aarch64 -L /usr/aarch64-linux-gnu".
EMULATOR = shlex.split(os.environ.get("ROUTEPLOTTER_EMULATOR", ""))

UTF8_ENV = {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}

# A printer that no test names is looked for on a print service that is not
# there, never on the machine's own; a test that prints to a queue starts a
# service of its own (print_service.py) and names it.
NO_PRINT_SERVICE = {"CUPS_SERVER": "/nonexistent/routeplotter-tests/cups.sock"}


def banner_rows():
    return [
        " " * 27 + "ROUTEPLOTTER",
        "",
        " " * 17 + "Input leg# (0 for origin) or <q> to quit",
        " " * 14 + "Input latitude longitude in form ddmmmm ddmmmm",
        " " * 13 + "Use exactly 6 digits for each and 1 space between",
        " " * 12 + "(Ignore minutes decimal point and use 0's as reqd)",
        " " * 13 + "Data may be edited by reentering leg# at any time",
        " " * 25 + "50 legs maximum",
        "",
    ]


FIVE_LEG_LINES = [
    " 0:  41~ 30.00'    71~  0.00'      0.00      0.00      0.0~",
    " 1:  42~  0.00'    70~ 25.00'     39.77     39.77     41.0~",
    " 2:  41~ 20.30'    69~ 50.15'     47.47     87.25    146.7~",
    " 3:  40~ 50.00'    70~ 30.00'     42.66    129.91    224.7~",
    " 4:  41~ 15.00'    71~ 20.00'     45.25    175.16    303.5~",
]

FIVE_LEG_INPUT = [
    ("0", "413000 710000"),
    ("1", "420000 702500"),
    ("2", "412030 695015"),
    ("3", "405000 703000"),
    ("4", "411500 712000"),
]

def long_trip(legs=51):
    """(leg, position) answers of a trip of that many legs, 7' north and
    11.5' west each."""
    def position(degrees, hundredths):
        return f"{degrees + hundredths // 6000:02d}{hundredths % 6000:04d}"
    return [(str(leg), f"{position(40, leg * 700)} {position(60, leg * 1150)}")
            for leg in range(legs)]


ANOTHER_RUN = "Another run: Edit data, Delete all prior data, or Quit (e/d/q)? "


class Tmux:
    """One program run in a private tmux server, with the shell's terminal
    modes recorded before and after it and every byte it sends the terminal
    kept, to count its bells in."""

    def __init__(self, columns=80, rows=25, env=None, term="tmux-256color",
                 command=None, redirect=""):
        self.dir = tempfile.mkdtemp(prefix="rp-e2e-")
        # The server's socket lives in the test's own folder and goes with it.
        self.socket = os.path.join(self.dir, "tmux.socket")
        self.columns = columns
        self.rows = rows
        self.status_file = os.path.join(self.dir, "status")
        self.output_file = os.path.join(self.dir, "output")
        self.marks = 0
        # The first wait that failed: after a mismatch the screens that
        # follow cannot come, so every later wait fails at once instead of
        # waiting out its bound.
        self.failed = None
        self.before = os.path.join(self.dir, "stty-before")
        self.after = os.path.join(self.dir, "stty-after")
        settings = dict(UTF8_ENV)
        settings.update(NO_PRINT_SERVICE)
        settings["TERM"] = term
        # A run at the keyboard keeps its last trip: in the test's folder,
        # never in the user's own.
        settings["XDG_STATE_HOME"] = os.path.join(self.dir, "state")
        settings.update(env or {})
        assignments = " ".join(f"{k}={shlex.quote(v)}" for k, v in settings.items())
        program = command or shlex.quote(BINARY)
        script = (f"stty -g > {self.before}; env {assignments} {program} {redirect}; "
                  f"echo $? > {self.status_file}; stty -g > {self.after}; exec sleep 600")
        server_env = dict(os.environ)
        server_env.update(UTF8_ENV)
        self._tmux("-f", "/dev/null", "new-session", "-d", "-x", str(columns), "-y", str(rows),
                   "-s", "main", "sh", "-c", script, env=server_env)
        self._tmux("pipe-pane", "-O", "-t", "main", f"cat >> {shlex.quote(self.output_file)}")
        self.shell = int(self._tmux("display-message", "-p", "-t", "main", "#{pane_pid}"))
        self.tty = self._tmux("display-message", "-p", "-t", "main", "#{pane_tty}").strip()

    def _tmux(self, *args, env=None):
        return subprocess.run(["tmux", "-u", "-S", self.socket, *args], check=True,
                              capture_output=True, env=env).stdout.decode("utf-8", "replace")

    def keys(self, *names):
        """Keys by tmux name (Enter, Home, C-c, ...), each sent on its own."""
        for name in names:
            self._tmux("send-keys", "-t", "main", name)
            time.sleep(0.03)

    def type(self, text):
        """Text typed one character at a time, at typing speed."""
        for ch in text:
            self._tmux("send-keys", "-t", "main", "-l", ch)
            time.sleep(0.02)

    def line(self, text):
        self.type(text)
        self.keys("Enter")

    def screen(self):
        text = self._tmux("capture-pane", "-p", "-t", "main")
        lines = text.split("\n")[: self.rows]
        return lines + [""] * (self.rows - len(lines))

    def cursor(self):
        x, y = self._tmux("display-message", "-p", "-t", "main",
                          "#{cursor_x} #{cursor_y}").split()
        return int(y) + 1, int(x) + 1

    def fail(self, what):
        """Ends the test's waits here: the reason and the screen as it is."""
        self.failed = what
        raise AssertionError(f"{what}; the screen:\n" + "\n".join(self.screen()))

    def check_not_failed(self):
        if self.failed is not None:
            raise AssertionError(f"not waited for: an earlier wait failed ({self.failed})")

    def wait_for(self, predicate, timeout=10.0, what="the screen"):
        self.check_not_failed()
        deadline = time.time() + timeout
        while True:
            rows = self.screen()
            if predicate(rows):
                return rows
            if time.time() > deadline:
                self.fail(f"timed out waiting for {what}")
            time.sleep(0.05)

    def wait_text(self, text, timeout=10.0):
        # The pane is read without trailing blanks, so a prompt that ends in
        # one is looked for without it.
        text = text.rstrip(" ")
        return self.wait_for(lambda rows: any(text in r for r in rows), timeout, repr(text))

    def to_title_prompt(self, legs=FIVE_LEG_INPUT):
        """From the start: the legs typed at their prompts, the entry ended,
        no edit and yes to the printout; returns once the title is asked."""
        self.answer_printout(legs)
        return self.wait_text("Trip Title : ")

    def answer_printout(self, legs=FIVE_LEG_INPUT):
        """From the start up to yes typed to the printout question."""
        self.wait_text("leg:")
        for leg, position in legs:
            self.line(leg)
            self.wait_text("latitude longitude : ")
            self.line(position)
        self.line("q")
        self.wait_text("Edit data (y/n)? ")
        self.line("n")
        self.wait_text("Printout (y/n)? ")
        self.line("y")

    def leave_closing_prompt(self):
        """At the closing prompt after a Break or a failure: waits until the
        prompt has discarded the keys pressed before it and waits for one,
        presses one, returns the exit status."""
        rows = self.wait_text("Hit any key to return to system")
        self.wait_idle()
        self.keys("x")
        return self.wait_exit(), rows

    def ended(self):
        return os.path.exists(self.after) and os.path.getsize(self.after) > 0

    def program_pid(self):
        """The program's pid while it runs: the last of the pane shell's line
        of children (a shell of the test's own command may stand between)."""
        pid = self.shell
        while True:
            try:
                with open(f"/proc/{pid}/task/{pid}/children") as f:
                    children = f.read().split()
            except OSError:
                return None
            if len(children) != 1:
                return pid if pid != self.shell else None
            pid = int(children[0])

    def unread_input(self):
        """The bytes typed that the program has not read yet."""
        fd = os.open(self.tty, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
        try:
            count = array.array("i", [0])
            fcntl.ioctl(fd, termios.FIONREAD, count)
            return count[0]
        finally:
            os.close(fd)

    def idle(self):
        """The program has ended, or waits for a key (blocked in poll) with
        every typed byte read: all it does in answer to the keys so far is
        done and sent to the terminal."""
        if self.ended():
            return True
        return self.waiting_for_key() and self.unread_input() == 0

    # The kernel function a poll sleeps in has changed name between
    # releases: do_sys_poll on older kernels, poll_schedule_timeout on newer.
    POLL_WAITS = ("do_sys_poll", "poll_schedule_timeout")

    def waiting_for_key(self):
        where = self.waiting_in()
        return where is not None and where.startswith(self.POLL_WAITS)

    def wait_idle(self, timeout=10.0):
        self.check_not_failed()
        deadline = time.time() + timeout
        while not self.idle():
            if time.time() > deadline:
                self.fail("the program did not come to wait for a key (seen in /proc/PID/wchan)")
            time.sleep(0.01)

    def waiting_in(self):
        """Where in the kernel the program waits ("do_sys_poll" for a key,
        "wait_woken" for a write to a terminal line that is stopped), or
        None while it runs or after it ended."""
        pid = self.program_pid()
        try:
            with open(f"/proc/{pid}/wchan") as f:
                where = f.read().strip()
        except (OSError, TypeError):
            return None
        return where if where != "0" else None

    def resize(self, columns, rows):
        """The window resized, and once the terminal line has the new size
        (tmux applies it a moment later, and the program is signalled then),
        the program done with it."""
        self.check_not_failed()
        self._tmux("resize-window", "-t", "main", "-x", str(columns), "-y", str(rows))
        deadline = time.time() + 10
        while True:
            width, height = map(int, self._tmux("display-message", "-p", "-t", "main",
                                                "#{pane_width} #{pane_height}").split())
            fd = os.open(self.tty, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
            try:
                size = fcntl.ioctl(fd, termios.TIOCGWINSZ, b"\0" * 8)
            finally:
                os.close(fd)
            line_rows, line_columns = array.array("H", size)[:2]
            if width == columns and (line_columns, line_rows) == (width, height):
                break
            if time.time() > deadline:
                self.fail(f"the terminal line did not take {columns}x{rows}")
            time.sleep(0.01)
        self.wait_idle()

    def output(self):
        """Every byte the program has sent the terminal that tmux has passed
        on so far."""
        try:
            with open(self.output_file, "rb") as f:
                return f.read()
        except FileNotFoundError:
            return b""

    def wait_exit(self, timeout=10.0):
        self.check_not_failed()
        deadline = time.time() + timeout
        while not os.path.exists(self.after) or os.path.getsize(self.after) == 0:
            if time.time() > deadline:
                self.fail("the program did not end")
            time.sleep(0.05)
        with open(self.status_file) as f:
            return int(f.read().strip())

    def bells(self, at_least=1, timeout=5.0):
        """The bells rung so far, once at least that many have come (or at
        the timeout) and the program is idle. Every byte it sent before is
        counted: a mark of the test's own (a control string the terminal
        ignores) is written to the terminal after them, and when the mark
        comes through, so has everything before it."""
        self.check_not_failed()
        deadline = time.time() + timeout
        while self.output().count(b"\a") < at_least and time.time() < deadline:
            time.sleep(0.01)
        self.wait_idle()
        self.marks += 1
        mark = f"\x1bProutepl-mark-{self.marks}\x1b\\".encode()
        fd = os.open(self.tty, os.O_WRONLY | os.O_NOCTTY)
        try:
            os.write(fd, mark)
        finally:
            os.close(fd)
        deadline = time.time() + 10
        while mark not in self.output():
            if time.time() > deadline:
                self.fail("the terminal passed nothing on")
            time.sleep(0.01)
        return self.output().split(mark)[0].count(b"\a")

    def modes_restored(self):
        with open(self.before) as f, open(self.after) as g:
            return f.read() == g.read()

    def close(self):
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], capture_output=True)
        shutil.rmtree(self.dir, ignore_errors=True)


def command_writing_pid(pidfile, setup=""):
    """A shell command that writes its pid to pidfile and then becomes the
    program, so that a test can signal the program itself; setup runs first
    (ulimit -c 0, say)."""
    return "sh -c " + shlex.quote(f"{setup}echo $$ > {pidfile}; exec {shlex.quote(BINARY)}")


def read_pid(pidfile, timeout=5.0):
    """The pid that command_writing_pid wrote, once it is there."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        if os.path.exists(pidfile):
            with open(pidfile) as f:
                text = f.read().strip()
            if text:
                return int(text)
        time.sleep(0.02)
    raise AssertionError("no pid in " + pidfile)


def run_stream(data, env=None, timeout=20, args=()):
    """The program with both handles redirected and no terminal at all."""
    settings = dict(os.environ)
    settings.update(NO_PRINT_SERVICE)
    settings.update(env or {})
    return subprocess.run([*EMULATOR, BINARY, *args], input=data, capture_output=True,
                          env=settings, timeout=timeout, start_new_session=True)


# A point's name stands on a line of its own under its leg in the world
# table, from column 5; so does the word over them under the header.
NAME_LINE = re.compile(r"^    \S")


def without_names(lines):
    """A world table's lines without the points' names."""
    return [line for line in lines if not NAME_LINE.match(line)]


def lines_input(*lines):
    return "".join(line + "\n" for line in lines).encode("latin-1")
