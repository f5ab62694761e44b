"""Printouts from the real binary to queues of a real print service: a private
cupsd that each test class starts in its own temporary directory."""

import os
import platform
import re
import select
import subprocess
import time
import unittest

from harness import (ANOTHER_RUN, BINARY, FIVE_LEG_INPUT, FIVE_LEG_LINES, Tmux, lines_input,
                     long_trip, run_stream)
from fake_print_server import FakePrintServer
from print_service import (LPADMIN as LPADMIN_PATH, HoldingProxy, PrintService,
                           why_it_cannot_run, why_pdf_cannot_run)

HEADER = b"Leg   Latitude     Longitude     N Miles   Cum NM    Bearing"
REPORT = rb"\r\n%s in module WPT      at address [0-9A-F]{4}:[0-9A-F]{4}\r\n$"
TABLE = HEADER + b"\r\n\r\n" + b"".join(line.encode() + b"\r\n" for line in FIVE_LEG_LINES)

CANNOT_RUN = why_it_cannot_run()
PDF_CANNOT_RUN = CANNOT_RUN or why_pdf_cannot_run()
# Where a person can look at the rendered page after a run.
ARTIFACTS = os.path.join(os.environ.get("ROUTEPLOTTER_BUILD_DIR") or os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..", "build"), "e2e-printouts")


def trip_answers(*after, legs=FIVE_LEG_INPUT):
    return [x for pair in legs for x in pair] + ["q", "n", "y", *after]


def output_to_the_end(program, timeout=60):
    """What the program writes until it ends (its status is then set); an
    AssertionError when it has not ended in time."""
    deadline = time.monotonic() + timeout
    out = b""
    while True:
        left = deadline - time.monotonic()
        if left <= 0:
            raise AssertionError("the program did not end: " + repr(out[-300:]))
        ready, _, _ = select.select([program.stdout], [], [], left)
        if ready:
            chunk = os.read(program.stdout.fileno(), 65536)
            if not chunk:
                break
            out += chunk
    program.stdout.close()
    program.wait(timeout=max(deadline - time.monotonic(), 1))
    return out


def printed(title):
    return title + b"\r\n\r\n\r\n" + TABLE


class QueueTest(unittest.TestCase):
    """A service of the class's own; each test prints to a fresh queue."""

    with_pdf = False
    serial = 0

    @classmethod
    def setUpClass(cls):
        cls.service = PrintService(with_pdf=cls.with_pdf)
        try:
            cls.service.start()
            # A server default that no test expects, so a job that went to
            # the wrong default shows.
            cls.service.add_capture_queue("server_default")
            cls.service.set_default("server_default")
        except Exception:
            cls.service.close()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.service.close()

    def setUp(self):
        QueueTest.serial += 1
        self.queue = f"capture{QueueTest.serial}"
        self.service.add_capture_queue(self.queue)

    def env(self, **settings):
        return dict(self.service.env(), **settings)

    def all_jobs(self):
        return self.service.jobs("all")

    def assertNoJobs(self, before):
        """No job came since `before`, and none waits anywhere. Called once the
        program has ended: a job it made is in the service's lists by then,
        since the service answers its Create-Job before the program goes on."""
        self.assertEqual(self.all_jobs(), before)
        self.assertEqual(self.service.jobs("not-completed"), [])


@unittest.skipIf(CANNOT_RUN, CANNOT_RUN)
class Queues(QueueTest):
    def test_unset_the_printer_is_the_default_queue_the_user_chose(self):
        result = run_stream(lines_input(*trip_answers("to the default", "q")),
                            env=self.env(LPDEST=self.queue))
        self.assertEqual(result.returncode, 0, result.stdout[-300:])
        self.assertEqual(self.service.wait_captured(self.queue, 1),
                         [printed(b"TO THE DEFAULT")])
        self.assertEqual(self.service.captured_detail(self.queue, 0, "title"), "routeplotter")
        self.assertEqual(self.service.captured_jobs("server_default"), [])

    def test_lp_alone_is_the_default_queue(self):
        result = run_stream(lines_input(*trip_answers("printer variable", "q")),
                            env=self.env(ROUTEPLOTTER_LPT1="lp:", PRINTER=self.queue))
        self.assertEqual(result.returncode, 0, result.stdout[-300:])
        self.assertEqual(self.service.wait_captured(self.queue, 1),
                         [printed(b"PRINTER VARIABLE")])

    def test_a_named_queue_gets_the_printed_bytes_in_utf8(self):
        # Typed on a UTF-8 terminal: e acute is code page 437 byte 130 inside
        # the program and UTF-8 again in the document. 100 characters: the
        # printer breaks the title after the 80th.
        title = "Café cruise to the islands and " + "x" * 70
        t = Tmux(env=self.env(ROUTEPLOTTER_LPT1=f"lp:{self.queue}"))
        self.addCleanup(t.close)
        t.to_title_prompt()
        t.line(title)
        t.wait_text(ANOTHER_RUN)
        t.line("q")
        self.assertEqual(t.wait_exit(), 0)
        upper = ("CAFé CRUISE TO THE ISLANDS AND " + "X" * 70).encode()
        # 80 characters are 81 bytes: é is two bytes in UTF-8.
        self.assertEqual(self.service.wait_captured(self.queue, 1),
                         [upper[:81] + b"\r\n" + upper[81:] + b"\r\n" + b"\r\n\r\n" + TABLE])

    def test_an_instance_brings_the_options_the_user_saved_for_it(self):
        self.service.run("lpoptions", "-p", f"{self.queue}/wide", "-o", "cpi=12")
        result = run_stream(lines_input(*trip_answers("wide", "q")),
                            env=self.env(ROUTEPLOTTER_LPT1=f"lp:{self.queue}/wide"))
        self.assertEqual(result.returncode, 0, result.stdout[-300:])
        self.assertEqual(self.service.wait_captured(self.queue, 1), [printed(b"WIDE")])
        self.assertIn("cpi=12", self.service.captured_detail(self.queue, 0, "options").split())

    def test_queues_that_cannot_take_the_job_fail_before_the_title(self):
        self.service.add_capture_queue("closed")
        self.service.reject("closed")
        for setting in ["lp:no_such_queue", "lp:closed", "lp:two words", "lp:a/b/c",
                        "lp:/instance", "lp:tab\there", "lp:bell\x07", "lp:" + "q" * 5000]:
            with self.subTest(setting=setting[:40]):
                before = self.all_jobs()
                result = run_stream(lines_input(*trip_answers("never asked")),
                                    env=self.env(ROUTEPLOTTER_LPT1=setting))
                self.assertEqual(result.returncode, 255, result.stdout[-300:])
                self.assertRegex(result.stdout, rb"Printout \(y/n\)\? y\r\n" +
                                 REPORT % b"Device unavailable")
                self.assertNotIn(b"Trip Title", result.stdout)
                self.assertNoJobs(before)

    def test_two_printouts_in_one_run_are_two_whole_jobs(self):
        answers = trip_answers("first", "e", "q", "n", "y", "second", "q")
        result = run_stream(lines_input(*answers),
                            env=self.env(ROUTEPLOTTER_LPT1=f"lp:{self.queue}"))
        self.assertEqual(result.returncode, 0, result.stdout[-300:])
        self.assertEqual(self.service.wait_captured(self.queue, 2),
                         [printed(b"FIRST"), printed(b"SECOND")])

    def test_ctrl_c_at_the_title_prompt_prints_nothing(self):
        before = self.all_jobs()
        t = Tmux(env=self.env(ROUTEPLOTTER_LPT1=f"lp:{self.queue}"))
        self.addCleanup(t.close)
        t.to_title_prompt(legs=[])
        # The queue is found, and no job waits for a document.
        self.assertEqual(self.service.jobs("not-completed"), [])
        t.type("half")
        t.keys("C-c")
        t.wait_text("Trip Title : half*Break*")
        self.assertEqual(t.leave_closing_prompt()[0], 0)
        self.assertEqual(self.service.jobs("not-completed"), [])
        self.assertEqual(len(self.all_jobs()), len(before), "no job was made")
        self.assertEqual(self.service.captured_jobs(self.queue), [])

    def test_a_queue_deleted_while_the_title_is_asked_is_a_device_error(self):
        t = Tmux(env=self.env(ROUTEPLOTTER_LPT1=f"lp:{self.queue}"))
        self.addCleanup(t.close)
        t.to_title_prompt(legs=[])
        self.service.run(LPADMIN_PATH, "-x", self.queue)
        t.line("gone")
        t.wait_text("Device I/O error in module WPT")
        self.assertEqual(t.leave_closing_prompt()[0], 255)
        self.assertEqual(self.service.jobs("not-completed"), [])

    def test_a_job_cancelled_from_outside_before_the_close_is_a_device_error(self):
        # The document's request is held on its way while the job, made at
        # the first byte, is cancelled as a user's cancel command would.
        proxy = HoldingProxy(self.service, b"last-document")
        self.addCleanup(proxy.close)
        program = subprocess.Popen(
            [BINARY], stdin=subprocess.PIPE, stdout=subprocess.PIPE, start_new_session=True,
            env=dict(os.environ, **proxy.env(), ROUTEPLOTTER_LPT1=f"lp:{self.queue}"))
        self.addCleanup(lambda: program.poll() is None and program.kill())
        program.stdin.write(lines_input(*trip_answers("cancelled", "q")))
        program.stdin.close()
        self.assertTrue(proxy.held.wait(20), "the document never started")
        self.service.run("cancel", "-a", self.queue)
        proxy.release()
        out = output_to_the_end(program)
        self.assertEqual(program.returncode, 255, out[-300:])
        self.assertRegex(out, rb"Trip Title : cancelled\r\n" + REPORT % b"Device I/O error")
        self.assertEqual(self.service.jobs("not-completed"), [])
        self.assertEqual(self.service.captured_jobs(self.queue), [])

    def test_a_service_that_trickles_its_answer_to_the_job_is_a_device_error_within_the_bound(
            self):
        # The queue is found; the answer to the job's request then never ends,
        # a byte each half second, so no silence runs out.
        proxy = HoldingProxy(self.service, b"routeplotter", trickle=True)
        self.addCleanup(proxy.close)
        result = run_stream(lines_input(*trip_answers("trickled", "q")), timeout=60,
                            env=dict(proxy.env(), ROUTEPLOTTER_LPT1=f"lp:{self.queue}",
                                     ROUTEPLOTTER_PRINT_TIMEOUT="3"))
        self.assertTrue(proxy.held.is_set())
        self.assertEqual(result.returncode, 255, result.stdout[-300:])
        self.assertRegex(result.stdout, rb"Trip Title : trickled\r\n" +
                         REPORT % b"Device I/O error")
        self.assertEqual(self.service.jobs("not-completed"), [])

    def test_ctrl_c_while_the_job_is_waited_for_breaks_off_the_printout(self):
        # The answer to the job's request trickles; the bound is an hour.
        proxy = HoldingProxy(self.service, b"routeplotter", trickle=True)
        self.addCleanup(proxy.close)
        t = Tmux(env=dict(proxy.env(), ROUTEPLOTTER_LPT1=f"lp:{self.queue}",
                          ROUTEPLOTTER_PRINT_TIMEOUT="3600"))
        self.addCleanup(t.close)
        t.to_title_prompt(legs=[])
        t.line("waited")
        self.assertTrue(proxy.held.wait(20), "the job was never asked for")
        t.keys("C-c")
        t.wait_text("*Break*")
        self.assertEqual(t.leave_closing_prompt()[0], 0)
        self.assertEqual(self.service.captured_jobs(self.queue), [])

    def test_keys_typed_while_the_service_is_waited_for_answer_the_next_prompt(self):
        proxy = HoldingProxy(self.service, b"routeplotter")
        self.addCleanup(proxy.close)
        t = Tmux(env=dict(proxy.env(), ROUTEPLOTTER_LPT1=f"lp:{self.queue}"))
        self.addCleanup(t.close)
        t.to_title_prompt()
        t.line("ahead")
        self.assertTrue(proxy.held.wait(20), "the job was never asked for")
        # Typed while the job's request is held, read by the program meanwhile.
        t.line("q")
        proxy.release()
        self.assertEqual(t.wait_exit(timeout=30), 0)
        self.assertEqual(self.service.wait_captured(self.queue, 1), [printed(b"AHEAD")])

    def test_a_default_the_user_named_that_is_no_queue_is_unavailable_not_the_node(self):
        # /dev/lp0 is a file here, in a mount namespace of the run's own: a
        # printout that went to the node would land in it.
        folder = os.path.join(self.service.root, f"dev-{self.queue}")
        os.makedirs(folder)
        node = os.path.join(folder, "lp0")
        open(node, "wb").close()
        script = ('d="$1"; shift; for n in null zero random urandom; do '
                  ': > "$d/$n" && mount --bind "/dev/$n" "$d/$n" || exit 90; done; '
                  'mount --bind "$d" /dev || exit 90; exec "$@"')
        for setting in ({"LPDEST": "NOSUCH"}, {"PRINTER": "NOSUCH"}):
            with self.subTest(**setting):
                result = subprocess.run(
                    ["unshare", "--mount", "--propagation", "private", "sh", "-c", script, "sh",
                     folder, BINARY], input=lines_input(*trip_answers("never asked")),
                    capture_output=True, timeout=60,
                    env=dict(os.environ, **self.service.env(), **setting))
                self.assertEqual(result.returncode, 255, result.stdout[-300:] + result.stderr)
                self.assertRegex(result.stdout, rb"Printout \(y/n\)\? y\r\n" +
                                 REPORT % b"Device unavailable")
                self.assertEqual(os.path.getsize(node), 0, "the printout went to /dev/lp0")
        # The node itself is still the printer when the service has no default.
        self.service.run(LPADMIN_PATH, "-x", "server_default")
        self.addCleanup(self.service.set_default, "server_default")
        self.addCleanup(self.service.add_capture_queue, "server_default")
        result = subprocess.run(
            ["unshare", "--mount", "--propagation", "private", "sh", "-c", script, "sh", folder,
             BINARY], input=lines_input(*trip_answers("to the node", "q")), capture_output=True,
            timeout=60, env=dict(os.environ, **self.service.env()))
        self.assertEqual(result.returncode, 0, result.stdout[-300:] + result.stderr)
        with open(node, "rb") as f:
            self.assertEqual(f.read(), printed(b"TO THE NODE"))

    def test_a_path_goes_to_the_path_even_with_a_default_queue(self):
        printer = os.path.join(self.service.root, "trip.prn")
        open(printer, "wb").close()
        before = self.all_jobs()
        result = run_stream(lines_input(*trip_answers("to a file", "q")),
                            env=self.env(ROUTEPLOTTER_LPT1=printer, LPDEST=self.queue))
        self.assertEqual(result.returncode, 0, result.stdout[-300:])
        with open(printer, "rb") as f:
            self.assertEqual(f.read(), printed(b"TO A FILE"))
        self.assertNoJobs(before)


def dark_pixels(pgm):
    """The pixels darker than mid-grey in a binary PGM."""
    match = re.match(rb"P5\s+(\d+)\s+(\d+)\s+(\d+)\s", pgm)
    pixels = pgm[match.end():]
    return sum(1 for p in pixels if p < 128)


@unittest.skipIf(PDF_CANNOT_RUN, PDF_CANNOT_RUN)
class PdfPrinter(QueueTest):
    with_pdf = True

    def test_a_51_leg_printout_is_one_rendered_page(self):
        self.service.add_pdf_queue("pdf")
        title = "Passage of fifty legs " + "x" * 233  # 255 characters: four lines
        result = run_stream(lines_input(*trip_answers(title, "q", legs=long_trip(51))),
                            env=self.env(ROUTEPLOTTER_LPT1="lp:pdf"))
        self.assertEqual(result.returncode, 0, result.stdout[-300:])
        pdfs = self.service.wait_pdfs(1)
        self.assertEqual(len(pdfs), 1)
        with open(pdfs[0], "rb") as f:
            self.assertTrue(f.read(5) == b"%PDF-")
        info = subprocess.run(["pdfinfo", pdfs[0]], capture_output=True, text=True)
        self.assertEqual(info.returncode, 0, info.stderr)
        # 59 lines of 6 to the inch fit one A4 page.
        self.assertRegex(info.stdout, r"(?m)^Pages:\s+1$")
        self.assertRegex(info.stdout, r"(?m)^Title:\s+\(?routeplotter\b")
        os.makedirs(ARTIFACTS, exist_ok=True)
        image = os.path.join(ARTIFACTS, "printout")
        render = subprocess.run(["pdftoppm", "-png", "-r", "80", "-singlefile", pdfs[0], image],
                                capture_output=True)
        self.assertEqual(render.returncode, 0, render.stderr)
        self.assertGreater(os.path.getsize(image + ".png"), 1000)
        grey = subprocess.run(["pdftoppm", "-gray", "-r", "30", "-singlefile", pdfs[0]],
                              capture_output=True)
        self.assertEqual(grey.returncode, 0)
        # 59 lines of text leave thousands of dark pixels at 30 dpi; a blank
        # page none.
        self.assertGreater(dark_pixels(grey.stdout), 2000)


# The system calls that a program waiting on the service's socket waits in:
# write, sendto, recvfrom, and poll (whose first argument names no socket).
SENDING = {"x86_64": {1, 44, 45}, "aarch64": {64, 206, 207}, "armv7l": {4, 290, 292}}.get(
    platform.machine())
POLLING = {"x86_64": {7, 271}, "aarch64": {73}, "armv7l": {168, 336}}.get(platform.machine(), set())


@unittest.skipIf(CANNOT_RUN, CANNOT_RUN)
class ServiceGoesAway(unittest.TestCase):
    def setUp(self):
        self.service = PrintService()
        self.addCleanup(self.service.close)
        self.service.start()
        self.service.add_capture_queue("office")
        self.service.set_default("office")

    def test_a_stopped_service_is_unavailable_before_the_title_and_gets_no_job(self):
        self.service.stop()
        for settings in ({"ROUTEPLOTTER_LPT1": "lp:office"}, {"ROUTEPLOTTER_LPT1": "lp:"}, {}):
            with self.subTest(settings=settings):
                # Unset, the printer is /dev/lp0 when there is no service.
                if not settings and os.path.exists("/dev/lp0"):
                    continue
                result = run_stream(lines_input(*trip_answers("never asked")),
                                    env=dict(self.service.env(), **settings))
                self.assertEqual(result.returncode, 255, result.stdout[-300:])
                self.assertRegex(result.stdout, rb"Printout \(y/n\)\? y\r\n" +
                                 REPORT % b"Device unavailable")
        self.service.start()
        self.assertEqual(self.service.jobs("all"), [])

    @unittest.skipIf(SENDING is None, f"no system call table for {platform.machine()}")
    def test_a_service_killed_in_the_middle_of_a_printout_is_a_device_error(self):
        program = subprocess.Popen(
            [BINARY], stdin=subprocess.PIPE, stdout=subprocess.PIPE, start_new_session=True,
            env=dict(os.environ, **self.service.env(), ROUTEPLOTTER_LPT1="lp:office"))
        self.addCleanup(lambda: program.poll() is None and program.kill())
        program.stdin.write(lines_input(*trip_answers(legs=long_trip(51))))
        program.stdin.flush()
        out = b""
        while b"Trip Title : " not in out:
            chunk = os.read(program.stdout.fileno(), 65536)
            self.assertTrue(chunk, out[-300:])
            out += chunk
        # The service hangs: the program waits on it, the printout begun;
        # then it dies.
        self.service.pause()
        program.stdin.write(b"title\n")
        program.stdin.flush()
        deadline = time.time() + 20
        while not self.blocked_sending(program.pid):
            self.assertLess(time.time(), deadline, "the program never waited on the service")
            time.sleep(0.05)
        self.service.kill()
        program.stdin.close()
        out += program.stdout.read()
        program.stdout.close()
        self.assertEqual(program.wait(timeout=20), 255)
        self.assertRegex(out, rb"Trip Title : title\r\n" + REPORT % b"Device I/O error")

    @unittest.skipIf(SENDING is None, f"no system call table for {platform.machine()}")
    def test_a_service_stopped_at_the_title_prompt_is_a_device_error_within_the_bound(self):
        # The service stops while the title is asked, the job is asked for at
        # the title's first byte. The bound is set short: the unit tests
        # show that 30 s is the bound when nothing is set.
        program = subprocess.Popen(
            [BINARY], stdin=subprocess.PIPE, stdout=subprocess.PIPE, start_new_session=True,
            env=dict(os.environ, **self.service.env(), ROUTEPLOTTER_LPT1="lp:office",
                     ROUTEPLOTTER_PRINT_TIMEOUT="2"))
        self.addCleanup(lambda: program.poll() is None and program.kill())
        program.stdin.write(lines_input(*trip_answers()))
        program.stdin.flush()
        out = b""
        while b"Trip Title : " not in out:
            chunk = os.read(program.stdout.fileno(), 65536)
            self.assertTrue(chunk, out[-300:])
            out += chunk
        self.service.pause()
        self.addCleanup(self.service.resume)
        started = time.monotonic()
        program.stdin.write(b"title\n")
        program.stdin.close()
        out += output_to_the_end(program)
        self.assertEqual(program.returncode, 255)
        # Well under the 30 s that would pass if the setting were not taken.
        self.assertLess(time.monotonic() - started, 20)
        self.assertRegex(out, rb"Trip Title : title\r\n" + REPORT % b"Device I/O error")

    @staticmethod
    def blocked_sending(pid):
        """Whether the process waits on a socket (or in a poll)."""
        with open(f"/proc/{pid}/syscall") as f:
            fields = f.read().split()
        if len(fields) < 2 or not fields[0].isdigit():
            return False
        if int(fields[0]) in POLLING:
            return True
        if int(fields[0]) not in SENDING:
            return False
        try:
            target = os.readlink(f"/proc/{pid}/fd/{int(fields[1], 16)}")
        except OSError:
            return False
        return target.startswith("socket:")


class HostileService(unittest.TestCase):
    """A print service that stalls or answers nonsense at the open: the
    printer is unavailable within the bound, after a few connections."""

    def open_against(self, behaviour, **settings):
        server = FakePrintServer(behaviour)
        self.addCleanup(server.close)
        started = time.monotonic()
        result = run_stream(lines_input(*trip_answers("never asked")), timeout=60,
                            env=dict(server.env(), ROUTEPLOTTER_LPT1="lp:office", **settings))
        return result, time.monotonic() - started, server.connections

    def test_every_kind_of_stall_or_nonsense_is_unavailable_before_the_title(self):
        # The bound set short; the unit tests show that 30 s is the bound
        # when nothing is set. A service that answers the first question and
        # trickles the next is bounded as a whole, not only on its silences.
        for behaviour in ("silent", "half_header", "endless_line", "short_body", "garbage",
                          "trickle_after_default"):
            with self.subTest(behaviour=behaviour):
                result, took, connections = self.open_against(
                    behaviour, ROUTEPLOTTER_PRINT_TIMEOUT="2")
                self.assertEqual(result.returncode, 255, result.stdout[-300:])
                self.assertRegex(result.stdout, rb"Printout \(y/n\)\? y\r\n" +
                                 REPORT % b"Device unavailable")
                self.assertNotIn(b"Trip Title", result.stdout)
                self.assertLess(took, 20)
                self.assertLessEqual(connections, 3)

    def test_ctrl_c_while_the_queue_is_looked_for_breaks_off_the_wait(self):
        server = FakePrintServer("trickle_after_default")
        self.addCleanup(server.close)
        t = Tmux(env=dict(server.env(), ROUTEPLOTTER_LPT1="lp:office",
                          ROUTEPLOTTER_PRINT_TIMEOUT="3600"))
        self.addCleanup(t.close)
        t.answer_printout(legs=[])
        # The first question answered, the search for the queue trickles.
        deadline = time.monotonic() + 20
        while server.connections < 2:
            self.assertLess(time.monotonic(), deadline, "the queue was never looked for")
            time.sleep(0.05)
        t.keys("C-c")
        t.wait_text("*Break*")
        self.assertEqual(t.leave_closing_prompt()[0], 0)

    def test_a_service_that_never_answers_is_waited_for_the_bound_set_then_unavailable(self):
        # A silent service keeps the program waiting the whole bound, no
        # less, and then no longer than the bound allows all told.
        result, took, connections = self.open_against("silent", ROUTEPLOTTER_PRINT_TIMEOUT="3")
        self.assertEqual(result.returncode, 255, result.stdout[-300:])
        self.assertRegex(result.stdout, REPORT % b"Device unavailable")
        self.assertGreaterEqual(took, 3)
        self.assertLess(took, 20)
        self.assertLessEqual(connections, 3)


@unittest.skipIf(CANNOT_RUN, CANNOT_RUN)
class LongWaitAtTheTitlePrompt(QueueTest):
    # The service aborts a job that gets no document within a second.
    @classmethod
    def setUpClass(cls):
        cls.service = PrintService(multiple_operation_timeout=1)
        try:
            cls.service.start()
        except Exception:
            cls.service.close()
            raise

    def test_a_wait_longer_than_the_service_keeps_a_job_without_a_document_prints_whole(self):
        t = Tmux(env=self.env(ROUTEPLOTTER_LPT1=f"lp:{self.queue}"))
        self.addCleanup(t.close)
        t.to_title_prompt()
        # The user is away for longer than the service keeps a job without a
        # document: until one made now has been aborted.
        self.service.create_job_without_document(self.queue)
        deadline = time.time() + 120
        while not self.service.run("lpstat", "-W", "completed", "-o", self.queue,
                                   check=False).stdout.strip():
            self.assertLess(time.time(), deadline, "the service never aborted the empty job")
            time.sleep(0.2)
        t.line("after a wait")
        t.wait_text(ANOTHER_RUN)
        t.line("q")
        self.assertEqual(t.wait_exit(), 0)
        self.assertEqual(self.service.wait_captured(self.queue, 1), [printed(b"AFTER A WAIT")])
        self.assertEqual(len(self.service.jobs("completed")), 2)


@unittest.skipIf(CANNOT_RUN, CANNOT_RUN)
class FullSpool(QueueTest):
    @classmethod
    def setUpClass(cls):
        cls.service = PrintService(spool_full=True)
        try:
            cls.service.start()
        except Exception:
            cls.service.close()
            raise

    def test_a_full_spool_is_a_device_error_and_leaves_no_job_held(self):
        for run in range(4):
            with self.subTest(run=run):
                result = run_stream(lines_input(*trip_answers(f"full {run}", "q")),
                                    env=self.env(ROUTEPLOTTER_LPT1=f"lp:{self.queue}"))
                self.assertEqual(result.returncode, 255, result.stdout[-300:])
                self.assertRegex(result.stdout, REPORT % b"Device I/O error")
                self.assertEqual(self.service.jobs("not-completed"), [])


if __name__ == "__main__":
    unittest.main()
