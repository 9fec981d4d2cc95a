#!/usr/bin/env python3
"""velmora-cli send against soap_responder.py (a SOAP server that shares no code with the
program or with velmora-operator), with the program folder on a small tmpfs that fills up in the
middle of the run, with one call and with four in flight. The send must stop with exit status 9
saying the journal failed; once the disk has room again, `resume --resend-uncertain` must leave
the responder with every number exactly once.

    disk_full_check.py --cli PATH/velmora-cli --responder PATH/soap_responder.py

Needs root to mount the tmpfs; exits 77 (skipped) otherwise.
"""

import argparse
import json
import os
import re
import subprocess
import sys
import tempfile
import time
import urllib.request
from collections import Counter

ROWS = 2000
SKIPPED = 77


def fill(folder):
    """Writes a file until the file system has not one byte left."""
    with open(os.path.join(folder, "filler"), "wb", buffering=0) as f:
        for size in (1 << 20, 4096, 1):
            chunk = b"x" * size
            try:
                while True:
                    f.write(chunk)
            except OSError:
                pass


def wait_for_progress(proc, percent, log):
    line = re.compile(rb"progress \d+ of \d+ \((\d+)%\)")
    for raw in proc.stderr:
        log.append(raw)
        m = line.search(raw)
        if m and int(m.group(1)) >= percent:
            return True
    return False


def one_case(args, url, env, first, in_flight):
    folder = tempfile.mkdtemp(prefix="velmora-diskfull-")
    subprocess.run(["mount", "-t", "tmpfs", "-o", "size=8m", "tmpfs", folder], check=True)
    try:
        base = [args.cli, "--server", url, "--appdir", folder]
        send = subprocess.Popen(base + ["send", "range", str(first), str(first + ROWS - 1), "--text", "disk full check",
                                        "--in-flight", str(in_flight)],
                                env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        log = []
        if not wait_for_progress(send, 20, log):
            return "the run never got to 20%%: %s" % b"".join(log).decode(errors="replace")
        fill(folder)
        out, err = send.communicate(timeout=120)
        out = out.decode()
        if send.returncode != 9 or "the send journal failed" not in out:
            return "expected exit status 9 and the journal's failure, got %d:\n%s%s" % (
                send.returncode, out, (b"".join(log) + err).decode(errors="replace"))
        run = re.search(r"^run (\d+)$", out, re.M)
        if not run:
            return "no run named in:\n" + out
        os.remove(os.path.join(folder, "filler"))
        resume = subprocess.run(base + ["resume", run.group(1), "--resend-uncertain", "--in-flight", str(in_flight)],
                                env=env, stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
        if resume.returncode != 0 or ("sent %d of %d" % (ROWS, ROWS)) not in resume.stdout.decode():
            return "the resume failed (%d):\n%s%s" % (resume.returncode, resume.stdout.decode(), resume.stderr.decode())
        with urllib.request.urlopen(url + "record") as r:
            taken = Counter(json.load(r))
        wanted = ["0%d" % n for n in range(first, first + ROWS)]
        wrong = [(n, taken[n]) for n in wanted if taken[n] != 1]
        if wrong:
            return "%d numbers not taken exactly once, e.g. %s" % (len(wrong), wrong[:5])
        print("%d in flight: stopped at the full disk, resumed, every number once" % in_flight)
        return None
    finally:
        subprocess.run(["umount", folder])
        os.rmdir(folder)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True)
    parser.add_argument("--responder", required=True)
    args = parser.parse_args()
    if os.geteuid() != 0:
        print("skipped: mounting a small tmpfs as the program folder needs root")
        return SKIPPED

    responder = subprocess.Popen([sys.executable, args.responder, "--latency", "60"], stdout=subprocess.PIPE)
    try:
        port = int(responder.stdout.readline().split()[1])
        url = "http://127.0.0.1:%d/" % port
        home = tempfile.mkdtemp(prefix="velmora-diskfull-home-")
        env = dict(os.environ, VELMORA_USER="independent", VELMORA_PASSWORD="independent pass",
                   XDG_DATA_HOME=os.path.join(home, "data"), XDG_CACHE_HOME=os.path.join(home, "cache"))
        failures = []
        for in_flight, first in ((1, 9140000000), (4, 9140010000)):
            problem = one_case(args, url, env, first, in_flight)
            if problem:
                failures.append("%d in flight: %s" % (in_flight, problem))
        for f in failures:
            print("FAIL: " + f)
        return 1 if failures else 0
    finally:
        responder.terminate()
        responder.wait()


if __name__ == "__main__":
    sys.exit(main())
