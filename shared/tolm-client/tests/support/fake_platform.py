#!/usr/bin/python3
"""A fake platform server for the client's tests, on 127.0.0.1 only.

It answers any path with scripted replies and records every request. Tests script it
through control endpoints under /__control/ (never recorded):

  POST /__control/script    {"method": "POST", "path": "/auth/token",
                             "replies": [{"status": 200, "headers": [["Content-Type",
                             "application/json"]], "body": "..."}, ...],
                             "repeat_last": true}
                            Replaces the script of (method, path). Replies are used in
                            order; the last one repeats when "repeat_last" is true (the
                            default), else an exhausted script answers 599.
                            A reply {"action": "close"} closes the connection unanswered.
  GET  /__control/requests  The recorded requests in arrival order: [{"method", "path",
                            "query", "headers": [[name, value], ...], "body"}]; bodies
                            are decoded as UTF-8 with replacement characters.
  POST /__control/reset     Forgets every script and recorded request.

A request to a path without a script is recorded and answered 404 with the JSON body
{"code": "TOLM_TEST_UNSCRIPTED", "detail": "<method> <path>"}.

Start: `/usr/bin/python3 fake_platform.py`; it prints "PORT <n>" on a line of its own
once it listens and exits when its standard input is closed. Uses only the standard
library. Later endpoints need no code here: tests script them by path.
"""

import json
import os
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import urlsplit


class State:
    def __init__(self):
        self.lock = threading.Lock()
        self.scripts = {}  # (method, path) -> {"replies": [...], "next": int, "repeat_last": bool}
        self.requests = []

    def reset(self):
        with self.lock:
            self.scripts.clear()
            self.requests.clear()

    def set_script(self, method, path, replies, repeat_last):
        with self.lock:
            self.scripts[(method, path)] = {"replies": list(replies), "next": 0, "repeat_last": repeat_last}

    def record_and_pick(self, record):
        with self.lock:
            self.requests.append(record)
            script = self.scripts.get((record["method"], record["path"]))
            if script is None:
                return None
            replies = script["replies"]
            i = script["next"]
            if i < len(replies):
                script["next"] = i + 1
                return replies[i]
            if script["repeat_last"] and replies:
                return replies[-1]
            return {"status": 599, "body": "script exhausted"}


STATE = State()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):  # keep test output quiet
        pass

    def _body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def _send(self, status, headers, body):
        data = body.encode("utf-8") if isinstance(body, str) else body
        self.send_response(status)
        names = set()
        for name, value in headers:
            self.send_header(name, value)
            names.add(name.lower())
        if "content-length" not in names:
            self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(data)

    def _control(self, path, body):
        if path == "/__control/script" and self.command == "POST":
            spec = json.loads(body.decode("utf-8"))
            STATE.set_script(spec.get("method", "POST"), spec["path"], spec.get("replies", []),
                             spec.get("repeat_last", True))
            return self._send(200, [("Content-Type", "application/json")], "{}")
        if path == "/__control/requests" and self.command == "GET":
            with STATE.lock:
                text = json.dumps(STATE.requests)
            return self._send(200, [("Content-Type", "application/json")], text)
        if path == "/__control/reset" and self.command == "POST":
            STATE.reset()
            return self._send(200, [("Content-Type", "application/json")], "{}")
        return self._send(404, [], "unknown control path")

    def _handle(self):
        split = urlsplit(self.path)
        body = self._body()
        if split.path.startswith("/__control/"):
            return self._control(split.path, body)
        record = {
            "method": self.command,
            "path": split.path,
            "query": split.query,
            "headers": [[k, v] for k, v in self.headers.items()],
            "body": body.decode("utf-8", errors="replace"),
        }
        reply = STATE.record_and_pick(record)
        if reply is None:
            detail = json.dumps({"code": "TOLM_TEST_UNSCRIPTED", "detail": f"{self.command} {split.path}"})
            return self._send(404, [("Content-Type", "application/json")], detail)
        if reply.get("action") == "close":
            self.close_connection = True
            return
        headers = [tuple(h) for h in reply.get("headers", [])]
        return self._send(int(reply.get("status", 200)), headers, reply.get("body", ""))

    do_GET = _handle
    do_POST = _handle
    do_PUT = _handle
    do_PATCH = _handle
    do_DELETE = _handle
    do_HEAD = _handle


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    sys.stdout.write(f"PORT {server.server_address[1]}\n")
    sys.stdout.flush()

    def watch_stdin():
        sys.stdin.read()  # returns when the test closes its end
        os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
