#!/usr/bin/python3
"""A fake platform server for tests: scripted answers, recorded requests, and the bad
peers that transport tests need. Standard library only; listens on 127.0.0.1 only.
The project's one fake platform: fake_platform.h beside it is its GoogleTest driver, and
Python tests start it the same way.

Start it as a subprocess. It prints one JSON line on standard output when ready:

    {"http_port": 40001, "https_port": 40002 or null, "ca_file": "/tmp/.../ca.pem" or null,
     "closed_port": 40003, "silent_port": 40004}

- http_port / https_port: the scripted server, in clear text and (with --tls) over TLS
  with a certificate for 127.0.0.1 and localhost issued by a CA made at start-up with the
  openssl command (ca_file is that CA's certificate; nothing is kept after exit).
- closed_port: a port with no listener (bound once, then closed): connecting is refused.
- silent_port: a peer that accepts connections and never answers.

It stops when its standard input closes (so it never outlives the test that started it),
on SIGTERM, or after --max-seconds.

Control endpoints (never recorded):
  POST /__fake/script  {"method": "GET" or "*", "path": "/v1/x",
                        "responses": [{"status": 503, "headers": [["k", "v"]], "body": "...",
                                       "action": "normal"}, ...],
                        "repeat_last": true}
      Replaces the answers for requests with that method and path (the query is ignored
      when matching; a script for the exact method wins over one for "*"). Answers are
      used in order; once they are used up the last one repeats when "repeat_last" is
      true (the default), else the request is answered 599 "script exhausted". Bodies are
      sent as latin-1, so each code point below 256 is one byte. "action" is one of
        normal        answer as given;
        stall         read the request and never answer;
        stall_body    send the head (Content-Length promising more) and part of the body,
                      then go silent;
        close         close the connection without answering;
        stream        send the head and then the body in chunked form, one chunk for
                      each text of "chunks", each sent at once; then end the body, or
                      with "hold": true keep the stream open, silent, until the peer
                      leaves.
  GET  /__fake/requests -> {"requests": [{"method", "target", "path", "query",
                                          "headers": [[k, v], ...], "body"}]}
      In arrival order. "target" is the request target as sent, "path" and "query" its
      two parts; header values and the body are latin-1 text (one code point a byte);
      a body above 16 MiB is recorded as "".
  POST /__fake/reset    forget scripts and recorded requests.
  GET  /__fake/closed -> {"closed": n}
      Connections held open without an answer ("stall", "stall_body", a held "stream")
      that the peer closed, since the start or the last reset.
  POST /__fake/registry  {"protocol": ..., "download": ..., "faults": {...}}
      Turns on the in-memory card registry (fake_registry.py) with that configuration,
      empty; /__fake/reset turns it off. Scripts still win over it; a script answer
      {"action": "pass"} hands that request to it.
A request that neither a script nor the registry answers is answered 404 with a problem
document.

Also: `fake_platform.py make-ca DIR` writes ca.pem, server.pem and server.key to DIR and
exits, for tests that run a TLS peer of their own (a gRPC server, say).
"""

import argparse
import json
import os
import select
import signal
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from fake_registry import Registry

STALL_LIMIT_SECONDS = 30.0
RECORDED_BODY_LIMIT = 16 << 20


def make_ca(directory):
    """A throw-away CA and a server certificate for 127.0.0.1 and localhost."""

    def run(*args):
        subprocess.run(["openssl", *args], cwd=directory, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    run("req", "-x509", *ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
        "-subj", "/CN=tolm test CA",
        "-addext", "basicConstraints=critical,CA:TRUE",
        "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    run("req", *ec, "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=localhost")
    with open(os.path.join(directory, "server.ext"), "w") as f:
        f.write("subjectAltName=DNS:localhost,IP:127.0.0.1\n"
                "basicConstraints=CA:FALSE\n"
                "extendedKeyUsage=serverAuth\n")
    run("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
        "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "server.ext")
    return (os.path.join(directory, "ca.pem"), os.path.join(directory, "server.pem"),
            os.path.join(directory, "server.key"))


class State:
    def __init__(self):
        self.lock = threading.Lock()
        self.scripts = {}  # (method, path) -> {"answers": [...], "next": int, "repeat_last": bool}
        self.requests = []
        self.stopping = threading.Event()
        self.held_sockets = []  # kept open until the process ends
        self.closed_by_peer = 0
        self.registry = Registry()
        self.registry.enabled = False

    def reset(self):
        self.registry.disable()
        with self.lock:
            self.scripts.clear()
            self.requests.clear()
            self.closed_by_peer = 0

    def set_script(self, method, path, answers, repeat_last):
        with self.lock:
            self.scripts[(method, path)] = {"answers": list(answers), "next": 0,
                                            "repeat_last": repeat_last}

    def next_answer(self, method, path):
        with self.lock:
            for key in ((method, path), ("*", path)):
                script = self.scripts.get(key)
                if script is None or not script["answers"]:
                    continue
                answers = script["answers"]
                i = script["next"]
                if i < len(answers):
                    script["next"] = i + 1
                    return answers[i]
                if script["repeat_last"]:
                    return answers[-1]
                return {"status": 599, "body": "script exhausted"}
        return None


def wait_until_peer_leaves(sock, state):
    """Holds a connection open without answering, until the peer closes it, the server
    stops, or the stall limit passes."""
    deadline = time.monotonic() + STALL_LIMIT_SECONDS
    while time.monotonic() < deadline and not state.stopping.is_set():
        try:
            readable, _, _ = select.select([sock], [], [], 0.05)
            if readable and not sock.recv(65536, socket.MSG_PEEK):
                break
            if readable:
                sock.recv(65536)
        except (OSError, ValueError):
            break
    else:
        return
    with state.lock:
        state.closed_by_peer += 1


def make_handler(state):
    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"
        # A peer that stops talking frees its thread instead of holding it forever.
        timeout = 30

        def setup(self):
            super().setup()
            # TLS handshakes run here, on the connection's own thread, so that a client
            # that connects and never speaks cannot stall the accepting thread.
            if isinstance(self.connection, ssl.SSLSocket):
                try:
                    self.connection.do_handshake()
                except (ssl.SSLError, OSError):
                    self.close_connection = True
                    raise

        def log_message(self, *args):
            pass

        def handle_any(self):
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length) if length else b""
            path, _, query = self.path.partition("?")
            if path.startswith("/__fake/"):
                return self.control(path, body)
            with state.lock:
                state.requests.append({
                    "method": self.command,
                    "target": self.path,
                    "path": path,
                    "query": query,
                    "headers": [[k, v] for k, v in self.headers.items()],
                    # A body above RECORDED_BODY_LIMIT (a benchmark's upload) is not kept.
                    "body": body.decode("latin-1") if len(body) <= RECORDED_BODY_LIMIT else "",
                })
            answer = state.next_answer(self.command, path)
            if state.registry.enabled and (answer is None or answer.get("action") == "pass"):
                scheme = "https" if isinstance(self.connection, ssl.SSLSocket) else "http"
                base = "%s://%s" % (scheme, self.headers.get("Host", "127.0.0.1"))
                answer = state.registry.handle(self.command, path, query, self.headers.items(), body, base)
            if answer is None:
                problem = {"type": "about:blank", "title": "Not found", "status": 404,
                           "detail": "no script for %s %s" % (self.command, path),
                           "code": "TOLM_SPEC_404_NOT_FOUND", "details": {},
                           "remediation": ""}
                answer = {"status": 404, "body": json.dumps(problem),
                          "headers": [["content-type", "application/problem+json"]]}
            self.answer(answer)

        def answer(self, answer):
            action = answer.get("action", "normal")
            if action == "stall":
                wait_until_peer_leaves(self.connection, state)
                self.close_connection = True
                return
            if action == "close":
                self.close_connection = True
                return
            if action == "stream":
                return self.stream(answer)
            body = answer.get("body", "").encode("latin-1")
            self.send_response_only(int(answer.get("status", 200)))
            names = set()
            for name, value in answer.get("headers", []):
                self.send_header(name, value)
                names.add(name.lower())
            if action == "stall_body":
                self.send_header("Content-Length", str(len(body) + 1000))
                self.end_headers()
                self.wfile.write(body)
                self.wfile.flush()
                wait_until_peer_leaves(self.connection, state)
                self.close_connection = True
                return
            if "content-length" not in names:
                self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            if self.command != "HEAD":
                self.wfile.write(body)

        def stream(self, answer):
            self.send_response_only(int(answer.get("status", 200)))
            for name, value in answer.get("headers", []):
                self.send_header(name, value)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            self.wfile.flush()
            for text in answer.get("chunks", []):
                data = text.encode("latin-1")
                self.wfile.write(b"%x\r\n%s\r\n" % (len(data), data))
                self.wfile.flush()
            if answer.get("hold"):
                wait_until_peer_leaves(self.connection, state)
                self.close_connection = True
                return
            self.wfile.write(b"0\r\n\r\n")

        def control(self, path, body):
            if path == "/__fake/script":
                script = json.loads(body or b"{}")
                state.set_script(script.get("method", "*"), script["path"],
                                 script.get("responses", []), script.get("repeat_last", True))
                return self.reply_json(200, {"ok": True})
            if path == "/__fake/requests":
                with state.lock:
                    recorded = list(state.requests)
                return self.reply_json(200, {"requests": recorded})
            if path == "/__fake/closed":
                with state.lock:
                    closed = state.closed_by_peer
                return self.reply_json(200, {"closed": closed})
            if path == "/__fake/registry":
                state.registry.configure(json.loads(body or b"{}"))
                return self.reply_json(200, {"ok": True})
            if path == "/__fake/reset":
                state.reset()
                return self.reply_json(200, {"ok": True})
            return self.reply_json(404, {"error": "unknown control path"})

        def reply_json(self, status, value):
            data = json.dumps(value).encode()
            self.send_response_only(status)
            self.send_header("content-type", "application/json")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

        do_GET = do_POST = do_PUT = do_DELETE = do_PATCH = do_HEAD = do_OPTIONS = handle_any

    return Handler


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    # Hundreds of clients may connect at once.
    request_queue_size = 512


def closed_port(state):
    # Bound but never listening: connecting is refused, and since the socket stays open for
    # the server's lifetime no other program can take the port in the meantime.
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.bind(("127.0.0.1", 0))
    state.held_sockets.append(s)
    return s.getsockname()[1]


def start_silent_peer(state):
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(64)
    held = []

    def accept_loop():
        listener.settimeout(0.1)
        while not state.stopping.is_set():
            try:
                conn, _ = listener.accept()
                held.append(conn)  # kept open, never answered
            except socket.timeout:
                continue
            except OSError:
                return

    threading.Thread(target=accept_loop, daemon=True).start()
    return listener.getsockname()[1]


def serve(args):
    state = State()
    handler = make_handler(state)
    http = Server(("127.0.0.1", 0), handler)
    threading.Thread(target=http.serve_forever, kwargs={"poll_interval": 0.05},
                     daemon=True).start()
    https_port = None
    ca_file = None
    workdir = None
    if args.tls:
        workdir = tempfile.TemporaryDirectory(prefix="fake-platform-tls-")
        ca_file, cert, key = make_ca(workdir.name)
        https = Server(("127.0.0.1", 0), handler)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        https.socket = context.wrap_socket(https.socket, server_side=True,
                                           do_handshake_on_connect=False)
        threading.Thread(target=https.serve_forever, kwargs={"poll_interval": 0.05},
                         daemon=True).start()
        https_port = https.server_address[1]
    ready = {"http_port": http.server_address[1], "https_port": https_port,
             "ca_file": ca_file, "closed_port": closed_port(state),
             "silent_port": start_silent_peer(state)}
    sys.stdout.write(json.dumps(ready) + "\n")
    sys.stdout.flush()

    # The handler runs on the main thread between bytecodes, possibly while that thread
    # holds the lock inside an Event; it therefore only sets a plain flag, never an Event.
    terminated = []
    signal.signal(signal.SIGTERM, lambda *_: terminated.append(True))
    deadline = time.monotonic() + args.max_seconds

    def watch_stdin():
        try:
            while sys.stdin.buffer.read(4096):
                pass
        except OSError:
            pass
        state.stopping.set()

    threading.Thread(target=watch_stdin, daemon=True).start()
    while not terminated and not state.stopping.is_set() and time.monotonic() < deadline:
        time.sleep(0.05)
    state.stopping.set()
    if workdir is not None:
        workdir.cleanup()


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "make-ca":
        make_ca(sys.argv[2])
        return
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tls", action="store_true", help="also serve HTTPS")
    parser.add_argument("--max-seconds", type=float, default=600.0,
                        help="stop after this long in any case")
    serve(parser.parse_args())


if __name__ == "__main__":
    main()
