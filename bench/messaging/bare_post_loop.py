#!/usr/bin/env python3
"""The anchor of bench_cli_send_cpu: a bare http.client loop posting the very envelope that
velmora-cli sends.

It stands between velmora-cli and velmora-operator for one send of 80 numbers, keeps the first
SendBulkSMS request (path, headers, body) as it went out, and then posts that request CALLS
times over one kept-alive connection, reading each reply whole. Prints one line:
"calls=N cpu_ms=X wall_ms=Y" (CPU of the loop alone: user + system of this process).

    bare_post_loop.py OPERATOR_URL VELMORA_CLI APPDIR USER PASSWORD CALLS
"""

import http.client
import http.server
import os
import subprocess
import sys
import threading
import time
import urllib.parse


def main():
    operator, cli, appdir, user, password, calls = sys.argv[1:7]
    calls = int(calls)
    target = urllib.parse.urlsplit(operator)
    captured = {}

    class Relay(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def relay(self, method):
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length) if length else None
            headers = {k: v for k, v in self.headers.items() if k.lower() not in ("host", "connection")}
            if method == "POST" and b"SendBulkSMS" in (body or b"") and "body" not in captured:
                captured.update(path=self.path, headers=headers, body=body)
            conn = http.client.HTTPConnection(target.hostname, target.port)
            conn.request(method, self.path, body=body, headers=headers)
            reply = conn.getresponse()
            data = reply.read()
            self.send_response(reply.status)
            for k, v in reply.getheaders():
                if k.lower() not in ("content-length", "connection", "transfer-encoding"):
                    self.send_header(k, v)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)
            conn.close()

        def do_GET(self):
            self.relay("GET")

        def do_POST(self):
            self.relay("POST")

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Relay)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    env = dict(os.environ, VELMORA_USER=user, VELMORA_PASSWORD=password)
    subprocess.run([cli, "--server", "http://127.0.0.1:%d/" % server.server_address[1], "--appdir", appdir,
                    "send", "range", "9130000001", "9130000080", "--text", "Velmora benchmark message"],
                   env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL,
                   check=False)
    server.shutdown()
    if "body" not in captured:
        print("no SendBulkSMS call went through", file=sys.stderr)
        return 2

    conn = http.client.HTTPConnection(target.hostname, target.port)
    cpu = time.process_time()
    wall = time.perf_counter()
    for _ in range(calls):
        conn.request("POST", captured["path"], body=captured["body"], headers=captured["headers"])
        reply = conn.getresponse()
        reply.read()
        if reply.status != 200:
            print("HTTP status %d" % reply.status, file=sys.stderr)
            return 2
    cpu = time.process_time() - cpu
    wall = time.perf_counter() - wall
    print("calls=%d cpu_ms=%.3f wall_ms=%.3f" % (calls, cpu * 1000, wall * 1000))
    return 0


if __name__ == "__main__":
    sys.exit(main())
