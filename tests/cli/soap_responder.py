#!/usr/bin/env python3
"""A small SOAP 1.2 responder built on Python's own http.server, independent of velmora-operator:
what velmora-cli send calls (GetActiveProgrammVersion, UserLogIn, GetRemainingCredit,
SendBulkSMS), answered as the operator's services answer them. It accepts every SendBulkSMS and
keeps every number it took, in order; GET /record gives them as JSON.

    soap_responder.py [--port N] [--latency MS]

prints "listening PORT" once it listens.
"""

import argparse
import itertools
import json
import sys
import threading
import time
import xml.etree.ElementTree as ET
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from xml.sax.saxutils import escape

SOAP12 = "http://www.w3.org/2003/05/soap-envelope"
PROGRAM_VERSION = "20111016"


class Responder(ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, port, latency_ms):
        super().__init__(("127.0.0.1", port), Handler)
        self.latency = latency_ms / 1000.0
        self.lock = threading.Lock()
        self.record = []
        self.ids = itertools.count(1)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, body, content_type):
        data = body.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        if self.path == "/record":
            with self.server.lock:
                body = json.dumps(self.server.record)
            self.reply(200, body, "application/json")
        else:
            self.reply(404, "", "text/plain")

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        try:
            envelope = ET.fromstring(self.rfile.read(length))
            call = next(iter(envelope.find("{%s}Body" % SOAP12)))
        except (ET.ParseError, StopIteration, TypeError):
            self.fault("Bad request")
            return
        ns, op = call.tag[1:].split("}", 1)

        def text(name):
            node = call.find("{%s}%s" % (ns, name))
            return "" if node is None or node.text is None else node.text

        if op == "GetActiveProgrammVersion":
            inner = "<GetActiveProgrammVersionResult>%s</GetActiveProgrammVersionResult>" % PROGRAM_VERSION
        elif op == "UserLogIn":
            inner = "<UserLogInResult>1</UserLogInResult><Description/>"
        elif op == "GetRemainingCredit":
            inner = "<GetRemainingCreditResult>100000000</GetRemainingCreditResult>"
        elif op == "SendBulkSMS":
            numbers = [n.text or "" for n in call.find("{%s}MobNum" % ns)]
            with self.server.lock:
                self.server.record.extend(numbers)
                ids = [str(next(self.server.ids)) for _ in numbers]
            time.sleep(self.server.latency)
            inner = "<SendBulkSMSResult>%s</SendBulkSMSResult><Error/>" % "".join(
                "<string>%s</string>" % i for i in ids)
        else:
            self.fault("No operation " + escape(op))
            return
        self.reply(200, '<?xml version="1.0" encoding="utf-8"?><soap:Envelope xmlns:soap="%s"><soap:Body>'
                   '<%sResponse xmlns="%s">%s</%sResponse></soap:Body></soap:Envelope>' % (SOAP12, op, ns, inner, op),
                   "application/soap+xml; charset=utf-8")

    def fault(self, reason):
        self.reply(500, '<?xml version="1.0" encoding="utf-8"?><soap:Envelope xmlns:soap="%s"><soap:Body><soap:Fault>'
                   '<soap:Code><soap:Value>soap:Sender</soap:Value></soap:Code><soap:Reason>'
                   '<soap:Text xml:lang="en">%s</soap:Text></soap:Reason></soap:Fault></soap:Body></soap:Envelope>'
                   % (SOAP12, reason), "application/soap+xml; charset=utf-8")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--latency", type=int, default=0, help="milliseconds before each SendBulkSMS answer")
    args = parser.parse_args()
    server = Responder(args.port, args.latency)
    print("listening %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
