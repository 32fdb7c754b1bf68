"""HTTPS doubles answering at the program's real origins inside the case's namespace.

One server listens on port 443 for every host name of /etc/hosts; it picks the answer by the
request's Host header and path, and records every request it receives, the connection that carried
it and when it was answered; of each connection, when it was accepted and when its TLS handshake
was done (the benchmarks' timelines read these times).
"""

import http.server
import json
import ssl
import threading
import time
from dataclasses import dataclass, field
from pathlib import Path

QUIVRA_HOST = "quivra.vrel.com.br"
UPDATE_HOST = "www.vrel.com.br"
QUIVRA_ORIGIN = f"https://{QUIVRA_HOST}"

PAGES = Path(__file__).resolve().parent / "pages"

# Path on the web system's origin to which the fake pages post what they saw.
REPORT_PATH = "/__e2e/report"
# Path from which the fake workspace page fetches its next order (a long poll: the answer waits
# until the case gives one, or is 204 after a while, and the page asks again).
ORDER_PATH = "/__e2e/order"
ORDER_POLL_SECONDS = 5.0
# The fake workspace page's settings, fetched once per page: {"connect": bool, "confirm": bool}.
SETTINGS_PATH = "/__e2e/settings"


@dataclass(frozen=True)
class Answer:
    status: int = 200
    body: bytes = b""
    content_type: str = "text/html; charset=utf-8"
    headers: tuple = ()
    # Seconds to wait before answering: a web system that hangs.
    delay: float = 0.0
    # A threading.Event to wait for before answering (at most 60 s): a download the case holds.
    hold: object = None


@dataclass(frozen=True)
class Connection:
    """A connection the double accepted; times are time.monotonic() seconds."""
    number: int
    accepted_at: float
    # When the TLS handshake was done, before the first request could be read.
    secured_at: float


@dataclass(frozen=True)
class Request:
    method: str
    host: str
    path: str
    headers: dict
    body: bytes
    at: float = field(default_factory=time.monotonic)
    # The number of the Connection that carried it.
    connection: int = 0

    def json(self):
        return json.loads(self.body.decode("utf-8"))


@dataclass(frozen=True)
class Answered:
    """When the double began to write the answer to a request (after any delay or hold)."""
    request: Request
    status: int
    at: float = field(default_factory=time.monotonic)


def page(name, status=200):
    """An answer with a file of the fake web system (tests/e2e/vrel_e2e/pages)."""
    content_type = {"html": "text/html; charset=utf-8", "js": "text/javascript; charset=utf-8",
                    "css": "text/css; charset=utf-8", "json": "application/json"}
    suffix = name.rsplit(".", 1)[-1]
    return Answer(status, (PAGES / name).read_bytes(), content_type.get(suffix, "application/octet-stream"))


def fake_web_system():
    """Routes of a small fake web system that reports what `window.__VREL_DESKTOP__` lets it do."""
    return {
        (QUIVRA_HOST, "/"): page("workspace.html"),
        (QUIVRA_HOST, "/workspace.js"): page("workspace.js"),
        (QUIVRA_HOST, "/workspace.css"): page("workspace.css"),
        (QUIVRA_HOST, SETTINGS_PATH): Answer(200, b'{"connect":true,"confirm":false}', "application/json"),
        (QUIVRA_HOST, "/other.html"): page("other.html"),
    }


class _TlsServer(http.server.ThreadingHTTPServer):
    """Accepts each TCP connection and does its TLS handshake in the accepting thread, as a
    listening TLS socket does, and notes both times."""

    daemon_threads = True

    def __init__(self, address, handler, context, on_connection):
        super().__init__(address, handler)
        self._context = context
        self._on_connection = on_connection
        self._numbers = {}

    def get_request(self):
        plain, peer = self.socket.accept()
        accepted_at = time.monotonic()
        try:
            secured = self._context.wrap_socket(plain, server_side=True)
        except OSError:
            plain.close()
            raise
        self._numbers[secured] = self._on_connection(accepted_at, time.monotonic())
        return secured, peer

    def connection_number(self, request):
        return self._numbers.get(request, 0)

    def shutdown_request(self, request):
        self._numbers.pop(request, None)
        super().shutdown_request(request)


class HttpsDouble:
    """Thread-hosted HTTPS server. Use as a context manager; stops on exit."""

    def __init__(self, certificates, routes=None, port=443, address="0.0.0.0"):
        self._routes = dict(routes or {})
        self._requests = []
        self._connections = []
        self._answered = []
        self._orders = []
        self._ordered_document = None
        self._loaded_document = None
        self._condition = threading.Condition()
        double = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"
            # An answer goes out in two writes (head, then body); with Nagle's algorithm the body
            # would wait for the client's delayed acknowledgement, some 40 ms a time, which no web
            # server the program meets does.
            disable_nagle_algorithm = True

            def log_message(self, *args):
                pass

            def _serve(self):
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length) if length else b""
                host = (self.headers.get("Host") or "").split(":")[0]
                path = self.path.split("?")[0]
                request = Request(self.command, host, self.path, dict(self.headers), body,
                                  connection=self.server.connection_number(self.request))
                double._record(request)
                answer = double._answer(host, path, self.path)
                if answer.delay:
                    time.sleep(answer.delay)
                if answer.hold is not None:
                    answer.hold.wait(60)
                double._record_answered(Answered(request, answer.status))
                self.send_response(answer.status)
                self.send_header("Content-Type", answer.content_type)
                self.send_header("Content-Length", str(len(answer.body)))
                self.send_header("Cache-Control", "no-store")
                for name, value in answer.headers:
                    self.send_header(name, value)
                self.end_headers()
                if self.command != "HEAD":
                    self.wfile.write(answer.body)

            do_GET = do_POST = do_HEAD = do_PUT = _serve

        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(certificates.server_certificate, certificates.server_key)
        self._server = _TlsServer((address, port), Handler, context, self._record_connection)
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._server.shutdown()
        self._server.server_close()
        self._thread.join(timeout=5)

    def route(self, host, path, answer):
        with self._condition:
            self._routes[(host, path)] = answer

    def give_order(self, order):
        """Queues an order (a JSON object) for the fake workspace page's next poll."""
        with self._condition:
            self._orders.append(order)
            self._condition.notify_all()

    def _next_order(self, poll):
        # Orders go to the poll that came last ("<document>&<number>"): a poll left over from a
        # page that was replaced, or one its page dropped, gives up as soon as a newer one asks,
        # so that no order is lost with it.
        document = poll.partition("&")[0]
        deadline = time.monotonic() + ORDER_POLL_SECONDS
        with self._condition:
            self._ordered_document = poll
            self._condition.notify_all()
            while self._ordered_document == poll:
                # Once a newer page has loaded, a poll of the one it replaced gets nothing: its
                # connection may be gone already, and an order given to it would be lost.
                if self._orders and self._loaded_document in (None, document):
                    order = self._orders.pop(0)
                    return Answer(200, json.dumps(order).encode(), "application/json")
                left = deadline - time.monotonic()
                if left <= 0:
                    break
                self._condition.wait(left)
        return Answer(204, b"", "text/plain")

    def _answer(self, host, path, full_path):
        if path == REPORT_PATH:
            return Answer(204, b"", "text/plain")
        if host == QUIVRA_HOST and path == ORDER_PATH:
            return self._next_order(full_path.partition("?")[2])
        with self._condition:
            return self._routes.get((host, path), Answer(404, b"not here", "text/plain"))

    def _record(self, request):
        with self._condition:
            self._requests.append(request)
            if request.path.split("?")[0] == REPORT_PATH:
                try:
                    report = json.loads(request.body)
                except ValueError:
                    report = {}
                if isinstance(report, dict) and report.get("kind") == "loaded" and report.get("document"):
                    self._loaded_document = report["document"]
            self._condition.notify_all()

    def _record_connection(self, accepted_at, secured_at):
        with self._condition:
            connection = Connection(len(self._connections) + 1, accepted_at, secured_at)
            self._connections.append(connection)
            return connection.number

    def _record_answered(self, answered):
        with self._condition:
            self._answered.append(answered)

    def connections(self):
        with self._condition:
            return list(self._connections)

    def answered(self):
        with self._condition:
            return list(self._answered)

    def requests(self, host=None):
        with self._condition:
            return [r for r in self._requests if host is None or r.host == host]

    def reports(self):
        """What the fake pages posted to REPORT_PATH, decoded."""
        return [r.json() for r in self.requests(QUIVRA_HOST) if r.path.startswith(REPORT_PATH)]

    def wait_for(self, predicate, timeout=20.0):
        """Waits until some recorded request satisfies the predicate; returns it or None."""
        deadline = time.monotonic() + timeout
        with self._condition:
            while True:
                for request in self._requests:
                    if predicate(request):
                        return request
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self._condition.wait(left)
