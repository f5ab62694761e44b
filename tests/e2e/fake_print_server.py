"""A hostile print service on a Unix socket in the test's own folder: it
takes connections and answers each request in one of the ways a broken or
stalled server does, counting the connections made to it."""

import os
import socket
import struct
import tempfile
import threading

# The ways it answers: what it sends after reading a request, and whether it
# then holds the connection open without a further byte.
BEHAVIOURS = {
    # Takes the connection and the request, never a byte back.
    "silent": (b"", True),
    # Half a status header, then nothing.
    "half_header": (b"HTTP/1.1 200 OK\r\nContent-Ty", True),
    # A header line that never ends: bytes without a line end, for ever.
    "endless_line": (None, False),
    # A header that promises 500 bytes of body, then 3 of them.
    "short_body": (b"HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\n"
                   b"Content-Length: 500\r\n\r\n\x02\x00\x00", True),
    # Bytes that are no HTTP at all, then the connection closed.
    "garbage": (bytes(range(256)) * 16, False),
    # A proper answer to CUPS-Get-Default; every other request gets a header
    # line that grows by one byte each half second, so it is never silent.
    "trickle_after_default": ("trickle", False),
}

CUPS_GET_DEFAULT = 0x4001
TRICKLE_START = b"HTTP/1.1 200 OK\r\nX-Slow: "


def ipp_answer(request_id):
    """An IPP "successful-ok" with the two attributes every answer carries."""
    def attribute(tag, name, value):
        return (struct.pack(">BH", tag, len(name)) + name + struct.pack(">H", len(value)) +
                value)
    body = (struct.pack(">BBHI", 2, 0, 0, request_id) + b"\x01" +
            attribute(0x47, b"attributes-charset", b"utf-8") +
            attribute(0x48, b"attributes-natural-language", b"en") + b"\x03")
    return (b"HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\n"
            b"Content-Length: %d\r\n\r\n" % len(body) + body)


def trickle(connection, stop):
    """The start of an answer, then one byte each half second until stopped."""
    connection.sendall(TRICKLE_START)
    while not stop.wait(0.5):
        connection.sendall(b"a")


class FakePrintServer:
    def __init__(self, behaviour):
        self.behaviour = behaviour
        self.folder = tempfile.mkdtemp(prefix="rp-fake-cups-")
        self.socket_path = os.path.join(self.folder, "cups.sock")
        self.connections = 0
        self._lock = threading.Lock()
        self._open = []
        self._stop = threading.Event()
        self._listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self._listener.bind(self.socket_path)
        self._listener.listen(64)
        self._listener.settimeout(0.1)
        self._thread = threading.Thread(target=self._serve, daemon=True)
        self._thread.start()

    def env(self):
        return {"CUPS_SERVER": self.socket_path, "CUPS_SERVERROOT": self.folder,
                "HOME": self.folder}

    def _serve(self):
        while not self._stop.is_set():
            try:
                connection, _ = self._listener.accept()
            except socket.timeout:
                continue
            except OSError:
                return
            with self._lock:
                self.connections += 1
                self._open.append(connection)
            threading.Thread(target=self._answer, args=(connection,), daemon=True).start()

    def _answer(self, connection):
        reply, hold = BEHAVIOURS[self.behaviour]
        try:
            connection.settimeout(0.2)
            request = self._read_until(connection, b"", lambda data: b"\r\n\r\n" in data)
            if request is None:
                return
            if reply == "trickle":
                self._answer_default_then_trickle(connection, request)
                return
            if reply is None:
                connection.sendall(b"HTTP/1.1 200 OK\r\nX-Note: ")
                while not self._stop.is_set():
                    connection.sendall(b"a" * 4096)
                return
            connection.sendall(reply)
            if not hold:
                connection.close()
                return
            # Held open: the client's further bytes are read and dropped.
            while not self._stop.is_set():
                try:
                    if not connection.recv(65536):
                        return
                except socket.timeout:
                    continue
        except OSError:
            return

    def _answer_default_then_trickle(self, connection, request):
        while not self._stop.is_set():
            head, _, body = request.partition(b"\r\n\r\n")
            length = 0
            for line in head.split(b"\r\n")[1:]:
                name, _, value = line.partition(b":")
                if name.strip().lower() == b"content-length":
                    length = int(value)
                elif name.strip().lower() == b"expect":
                    connection.sendall(b"HTTP/1.1 100 Continue\r\n\r\n")
            body = self._read_until(connection, body, lambda data: len(data) >= length)
            if body is None:
                return
            if len(body) < 8 or struct.unpack(">H", body[2:4])[0] != CUPS_GET_DEFAULT:
                trickle(connection, self._stop)
                return
            connection.sendall(ipp_answer(struct.unpack(">I", body[4:8])[0]))
            request = self._read_until(connection, body[length:],
                                       lambda data: b"\r\n\r\n" in data)
            if request is None:
                return

    def _read_until(self, connection, data, done):
        """data and what the client sends after it, until done(data); None
        when the client closed first or the server stops."""
        while not done(data):
            if self._stop.is_set():
                return None
            try:
                chunk = connection.recv(65536)
            except socket.timeout:
                continue
            if not chunk:
                return None
            data += chunk
        return data

    def close(self):
        self._stop.set()
        self._listener.close()
        with self._lock:
            for connection in self._open:
                try:
                    connection.close()
                except OSError:
                    pass
        self._thread.join(timeout=5)
        try:
            os.remove(self.socket_path)
        except OSError:
            pass
        os.rmdir(self.folder)
