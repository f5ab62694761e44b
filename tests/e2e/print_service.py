"""A private CUPS print service for the printout tests: its own configuration,
spool, log and state directories and a Unix socket, all inside one temporary
directory, reached only through CUPS_SERVER. It never listens on a network
port and never reads or changes the machine's own service.

Queues it can make:
- a raw queue on a backend of the test's own that writes each job to a file,
  so the exact bytes that reach a printer can be compared;
- a queue on the PDF printer of printer-driver-cups-pdf, for a rendered page.
"""

import glob
import os
import shutil
import signal
import socket
import struct
import subprocess
import tempfile
import textwrap
import threading
import time

from fake_print_server import trickle

CUPSD = shutil.which("cupsd") or "/usr/sbin/cupsd"
LPADMIN = shutil.which("lpadmin") or "/usr/sbin/lpadmin"
CUPS_LIB = "/usr/lib/cups"
CUPS_PDF_BACKEND = os.path.join(CUPS_LIB, "backend", "cups-pdf")
CUPS_PDF_PPD = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"
CUPS_PDF_CONF = "/etc/cups/cups-pdf.conf"

# The backend that takes a job: it copies the document to the folder in its
# device URI (capture:/folder), first under a temporary name and then renamed,
# so a file that can be seen is a whole job; beside it the job's name and its
# options.
CAPTURE_BACKEND = textwrap.dedent("""\
    #!/bin/sh
    if [ $# -eq 0 ]; then
      echo 'direct capture "Unknown" "Capture to a folder"'
      exit 0
    fi
    dir=${DEVICE_URI#capture:}
    name=$dir/job-$(printf %05d "$1")
    printf '%s' "$3" > "$name.title"
    printf '%s' "$5" > "$name.options"
    if [ $# -ge 6 ]; then cat -- "$6"; else cat; fi > "$name.part" || exit 1
    mv -- "$name.part" "$name.bin"
    """)


def why_it_cannot_run():
    """The reason a private service cannot be started here, or None."""
    if os.geteuid() != 0:
        return ("the private cupsd is started only as root: it hands its filters and "
                "backends to the lp user, as the service does")
    for path in (CUPSD, LPADMIN, os.path.join(CUPS_LIB, "daemon", "cups-exec")):
        if not os.access(path, os.X_OK):
            return f"{path} is missing (packages cups, cups-daemon, cups-client)"
    # A Unix socket's path holds at most 107 bytes.
    if len(os.path.join(tempfile.gettempdir(), "rp-cups-12345678", "cups.sock")) > 107:
        return f"the temporary folder {tempfile.gettempdir()} is too deep for a Unix socket"
    return None


def why_pdf_cannot_run():
    """The reason the PDF printer cannot be used here, or None."""
    for path in (CUPS_PDF_BACKEND, CUPS_PDF_PPD, CUPS_PDF_CONF):
        if not os.path.exists(path):
            return f"{path} is missing (package printer-driver-cups-pdf)"
    for tool in ("pdfinfo", "pdftoppm", "pdftotext"):
        if not shutil.which(tool):
            return f"{tool} is missing (package poppler-utils)"
    if not shutil.which("unshare"):
        return "unshare is missing (package util-linux)"
    probe = subprocess.run(["unshare", "--mount", "--propagation", "private", "true"],
                           capture_output=True)
    if probe.returncode != 0:
        return ("cups-pdf reads its settings only from /etc/cups, and no private mount "
                "namespace can be made here to give it the test's own: " +
                probe.stderr.decode(errors="replace").strip())
    return None


class PrintService:
    """One private cupsd. `env()` gives the settings that make a client use
    it; `stop()` ends it and `kill()` kills it as a crash would."""

    def __init__(self, with_pdf=False, multiple_operation_timeout=None, spool_full=False):
        self.root = tempfile.mkdtemp(prefix="rp-cups-")
        # The filters and backends run as the lp user: they must reach the
        # spool and the temporary folder inside this tree.
        os.chmod(self.root, 0o755)
        self.socket = os.path.join(self.root, "cups.sock")
        self.captured = self._folder("captured", 0o700)
        self.pdf_out = self._folder("pdf", 0o755)
        self.process = None
        self.with_pdf = with_pdf
        # How long a job may wait for its document before the service aborts
        # it (its own default is 900 s).
        self.multiple_operation_timeout = multiple_operation_timeout
        # The spool a full file system in the service's own mount namespace.
        self.spool_full = spool_full
        self._write_config()

    def _folder(self, name, mode=0o755):
        path = os.path.join(self.root, name)
        os.makedirs(path, exist_ok=True)
        os.chmod(path, mode)
        return path

    def _write_config(self):
        etc = self._folder("etc")
        self._folder("etc/ppd")
        spool = self._folder("spool", 0o710)
        self.spool = spool
        temp = self._folder("spool/tmp", 0o1770)
        log = self._folder("log")
        cache = self._folder("cache")
        state = self._folder("run")
        # ServerBin: the system's filters and helper daemons, and a backend
        # folder of our own with the capture backend and the PDF printer.
        serverbin = self._folder("lib")
        for part in ("filter", "daemon", "cgi-bin", "monitor", "notifier", "driver"):
            source = os.path.join(CUPS_LIB, part)
            if os.path.isdir(source):
                os.symlink(source, os.path.join(serverbin, part))
        backends = self._folder("lib/backend")
        capture = os.path.join(backends, "capture")
        with open(capture, "w") as f:
            f.write(CAPTURE_BACKEND)
        # Mode 0700: cupsd runs it as root, so it can write the captured
        # folder, which no one else can.
        os.chmod(capture, 0o700)
        if os.path.exists(CUPS_PDF_BACKEND):
            os.symlink(CUPS_PDF_BACKEND, os.path.join(backends, "cups-pdf"))

        self.error_log = os.path.join(log, "error_log")
        with open(os.path.join(etc, "cups-files.conf"), "w") as f:
            f.write(textwrap.dedent(f"""\
                ServerRoot {etc}
                ServerBin {serverbin}
                RequestRoot {spool}
                TempDir {temp}
                CacheDir {cache}
                StateDir {state}
                DataDir /usr/share/cups
                DocumentRoot /usr/share/cups/doc-root
                AccessLog {log}/access_log
                ErrorLog {self.error_log}
                PageLog {log}/page_log
                LogFileGroup root
                User lp
                Group lp
                SystemGroup root
                FileDevice No
                """))
        with open(os.path.join(etc, "cupsd.conf"), "w") as f:
            extra = (f"MultipleOperationTimeout {self.multiple_operation_timeout}"
                     if self.multiple_operation_timeout else "")
            f.write(textwrap.dedent(f"""\
                LogLevel debug
                Listen {self.socket}
                Browsing No
                BrowseLocalProtocols none
                WebInterface No
                DefaultAuthType None
                DefaultShared No
                PreserveJobHistory Yes
                PreserveJobFiles No
                MaxJobs 0
                {extra}
                <Location />
                  Order allow,deny
                  Allow all
                </Location>
                <Policy default>
                  <Limit All>
                    Order deny,allow
                    Allow all
                  </Limit>
                </Policy>
                """))
        self.etc = etc

        # cups-pdf reads /etc/cups/cups-pdf.conf and nothing else; the
        # private service runs in a mount namespace of its own where that
        # name shows this file, so the PDFs land in the test's folder.
        self.pdf_conf = os.path.join(self.root, "cups-pdf.conf")
        with open(self.pdf_conf, "w") as f:
            f.write(textwrap.dedent(f"""\
                Out {self.pdf_out}
                AnonDirName {self.pdf_out}
                Spool {self._folder("pdf-spool", 0o1777)}
                GSTmp {self._folder("pdf-tmp", 0o1777)}
                Log {log}
                Grp root
                Label 1
                LogType 7
                """))

    def env(self):
        """A client's settings for this service: its socket, and a home and a
        client configuration folder of the test's own, so neither the user's
        nor the machine's printer choices (lpoptions, client.conf) are read
        or written."""
        home = self._folder("home", 0o700)
        return {"CUPS_SERVER": self.socket, "CUPS_SERVERROOT": self.etc, "HOME": home}

    def start(self, timeout=20.0):
        command = [CUPSD, "-f", "-c", os.path.join(self.etc, "cupsd.conf"),
                   "-s", os.path.join(self.etc, "cups-files.conf")]
        if self.with_pdf:
            script = ('mount --bind "$1" /etc/cups/cups-pdf.conf && shift && exec "$@"')
            command = ["unshare", "--mount", "--propagation", "private", "sh", "-c", script,
                       "sh", self.pdf_conf, *command]
        if self.spool_full:
            # A small file system on the spool, filled up by a file of its own
            # once the service's own folders are in it.
            script = ('mount -t tmpfs -o size=64k,mode=0710 rp-spool "$1" && '
                      'mkdir -m 1770 "$1/tmp" && chgrp lp "$1" "$1/tmp" && '
                      '{ dd if=/dev/zero of="$1/filler" bs=4k 2>/dev/null; true; } && '
                      'shift && exec "$@"')
            command = ["unshare", "--mount", "--propagation", "private", "sh", "-c", script,
                       "sh", self.spool, *command]
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                        start_new_session=True)
        deadline = time.time() + timeout
        while not self._answers():
            if self.process.poll() is not None:
                raise RuntimeError("the private cupsd ended at start: " +
                                   self.process.stderr.read().decode(errors="replace") +
                                   self.log_tail())
            if time.time() > deadline:
                raise RuntimeError("the private cupsd did not answer" + self.log_tail())
            time.sleep(0.05)

    def _answers(self):
        if not os.path.exists(self.socket):
            return False
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
            try:
                s.connect(self.socket)
                return True
            except OSError:
                return False

    def log_tail(self, lines=40):
        try:
            with open(self.error_log, errors="replace") as f:
                return "\n--- cupsd error_log ---\n" + "".join(f.readlines()[-lines:])
        except OSError:
            return ""

    def run(self, *command, check=True):
        result = subprocess.run(list(command), capture_output=True, env=dict(os.environ,
                                **self.env()), timeout=60)
        if check and result.returncode != 0:
            raise RuntimeError(f"{' '.join(command)}: {result.stderr.decode(errors='replace')}"
                               + self.log_tail())
        return result

    def add_capture_queue(self, name):
        """A raw queue: the document reaches the backend unchanged."""
        self._folder(f"captured/{name}", 0o700)
        self.run(LPADMIN, "-p", name, "-v", f"capture:{self.captured}/{name}", "-E")

    def add_pdf_queue(self, name):
        self.run(LPADMIN, "-p", name, "-v", "cups-pdf:/", "-P", CUPS_PDF_PPD, "-E")

    def set_default(self, name):
        self.run(LPADMIN, "-d", name)

    def reject(self, name):
        self.run(shutil.which("cupsreject") or "/usr/sbin/cupsreject", name)

    def jobs(self, which="all"):
        """The lines of lpstat for jobs (completed, not-completed or all)."""
        return self.run("lpstat", "-W", which, "-o", check=False).stdout.decode().splitlines()

    def captured_jobs(self, queue):
        """The documents that reached the queue's backend, oldest first."""
        return sorted(glob.glob(os.path.join(self.captured, queue, "job-*.bin")))

    def wait_captured(self, queue, count, timeout=30.0):
        """The documents of the queue, once there are `count` of them."""
        deadline = time.time() + timeout
        while len(self.captured_jobs(queue)) < count:
            if time.time() > deadline:
                raise AssertionError(f"{len(self.captured_jobs(queue))} jobs captured on "
                                     f"{queue}, not {count}" + self.log_tail())
            time.sleep(0.05)
        documents = []
        for path in self.captured_jobs(queue):
            with open(path, "rb") as f:
                documents.append(f.read())
        return documents

    def captured_detail(self, queue, index, what):
        """The name ("title") or the options ("options") of a captured job."""
        path = self.captured_jobs(queue)[index][: -len(".bin")] + "." + what
        with open(path) as f:
            return f.read()

    def pdfs(self):
        return sorted(glob.glob(os.path.join(self.pdf_out, "**", "*.pdf"), recursive=True))

    def wait_pdfs(self, count, timeout=60.0):
        deadline = time.time() + timeout
        while len(self.pdfs()) < count or any(self._growing(p) for p in self.pdfs()):
            if time.time() > deadline:
                raise AssertionError(f"{len(self.pdfs())} PDFs, not {count}" + self.log_tail())
            time.sleep(0.1)
        return self.pdfs()

    def _growing(self, path):
        size = os.path.getsize(path)
        time.sleep(0.2)
        return os.path.getsize(path) != size or size == 0

    def create_job_without_document(self, queue):
        """A job on the queue that never gets its document, made as any
        client makes one (Create-Job), for the service to abort in time."""
        def attribute(tag, name, value):
            return (bytes([tag]) + struct.pack(">H", len(name)) + name.encode() +
                    struct.pack(">H", len(value)) + value.encode())
        body = (b"\x02\x00" + struct.pack(">HI", 0x0005, 1) + b"\x01" +
                attribute(0x47, "attributes-charset", "utf-8") +
                attribute(0x48, "attributes-natural-language", "en") +
                attribute(0x45, "printer-uri", f"ipp://localhost/printers/{queue}") +
                attribute(0x42, "requesting-user-name", "root") +
                attribute(0x42, "job-name", "without a document") + b"\x03")
        request = (f"POST /printers/{queue} HTTP/1.1\r\nHost: localhost\r\n"
                   f"Content-Type: application/ipp\r\nContent-Length: {len(body)}\r\n\r\n"
                   ).encode() + body
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
            s.settimeout(20)
            s.connect(self.socket)
            s.sendall(request)
            answer = b""
            while b"\r\n\r\n" not in answer or len(answer.split(b"\r\n\r\n", 1)[1]) < 4:
                chunk = s.recv(65536)
                if not chunk:
                    break
                answer += chunk
        status = struct.unpack(">H", answer.split(b"\r\n\r\n", 1)[1][2:4])[0]
        if status >= 0x0100:
            raise RuntimeError(f"Create-Job answered {status:#06x}" + self.log_tail())

    def pause(self):
        os.killpg(self.process.pid, signal.SIGSTOP)

    def resume(self):
        os.killpg(self.process.pid, signal.SIGCONT)

    def kill(self):
        """The service dies as in a crash."""
        if self.process and self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait(timeout=10)

    def stop(self):
        if self.process and self.process.poll() is None:
            try:
                os.killpg(self.process.pid, signal.SIGCONT)
                os.killpg(self.process.pid, signal.SIGTERM)
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.kill()
        if self.process and self.process.stderr:
            self.process.stderr.close()

    def close(self):
        self.stop()
        shutil.rmtree(self.root, ignore_errors=True)


class HoldingProxy:
    """A Unix socket in front of the service that passes every byte both ways,
    except that it holds a client's request that carries `mark` until
    `release()` (or answers it with a trickle): the test can act on the
    service while a client waits in the middle of its exchanges."""

    def __init__(self, service, mark, trickle=False):
        self.service = service
        self.mark = mark
        # Instead of holding the request, answer it with a trickle that never
        # ends: a header line, one byte each half second.
        self.trickle = trickle
        self.socket_path = os.path.join(service.root, "proxy.sock")
        self.held = threading.Event()
        self._released = threading.Event()
        self._stop = threading.Event()
        self._listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self._listener.bind(self.socket_path)
        self._listener.listen(16)
        self._listener.settimeout(0.1)
        threading.Thread(target=self._serve, daemon=True).start()

    def env(self):
        return dict(self.service.env(), CUPS_SERVER=self.socket_path)

    def release(self):
        self._released.set()

    def close(self):
        self._stop.set()
        self._released.set()
        self._listener.close()
        # The next proxy of the same service takes the same name.
        try:
            os.remove(self.socket_path)
        except OSError:
            pass

    def _serve(self):
        while not self._stop.is_set():
            try:
                client, _ = self._listener.accept()
            except socket.timeout:
                continue
            except OSError:
                return
            server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            server.connect(self.service.socket)
            threading.Thread(target=self._pass, args=(client, server, True), daemon=True).start()
            threading.Thread(target=self._pass, args=(server, client, False), daemon=True).start()

    def _pass(self, source, target, from_client):
        try:
            while True:
                data = source.recv(65536)
                if not data:
                    break
                if from_client and self.mark in data and not self.held.is_set():
                    self.held.set()
                    if self.trickle:
                        trickle(source, self._stop)
                        break
                    self._released.wait()
                if not from_client and self.trickle and self.held.is_set():
                    continue
                target.sendall(data)
        except OSError:
            pass
        finally:
            for s in (source, target):
                try:
                    s.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
