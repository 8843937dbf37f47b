#!/usr/bin/env python3
"""Readers for the scale-out run: each registers, signs in, orders a variant, pays on the
stand-in payment page, checks the status and downloads the archive in 32000-byte chunks, as the
reader does. A request that fails is retried (the reader's user would try again); every failure
is recorded with its time. Prints one JSON object: requests, seconds, failures, and per client
the order number and the MD5 of the downloaded archive.

Usage: scaleout_clients.py BASE_URL CLIENTS VARIANTS_JSON TAG
  VARIANTS_JSON: [[variant id, archive size], ...]; TAG keeps e-mails apart between runs.
"""
import hashlib
import http.client
import json
import sys
import threading
import time
import urllib.parse


def shop_encode(text):
    out = []
    for b in text.encode("cp1251"):
        c = chr(b)
        out.append(c if c.isascii() and c.isalnum() else "+" if c == " " else "%%%02x" % b)
    return "".join(out)


class Reader:
    def __init__(self, base, index, variant, size, tag, stats):
        url = urllib.parse.urlsplit(base)
        self.host, self.port = url.hostname, url.port
        self.conn = None
        self.index, self.variant, self.size = index, variant, size
        self.email = "reader%d-%s@bench" % (index, tag)
        self.password = "pass%d" % index
        self.stats = stats
        self.result = {"client": index, "variant": variant}

    def get(self, path, check=lambda body: True):
        """The body of a GET answered 200 and passing check; retried until it is."""
        for attempt in range(20):
            self.stats.count()
            try:
                if self.conn is None:
                    self.conn = http.client.HTTPConnection(self.host, self.port, timeout=30)
                self.conn.request("GET", path)
                res = self.conn.getresponse()
                body = res.read()
                if res.status == 200 and check(body):
                    return body
                failure = "HTTP %d" % res.status
            except (OSError, http.client.HTTPException) as e:
                failure = type(e).__name__
                self.conn = None
            self.stats.fail(path, failure)
            if self.conn is not None:
                self.conn.close()
                self.conn = None
            time.sleep(0.1 * (attempt + 1))
        raise RuntimeError("client %d gave up on %s" % (self.index, path))

    def number(self, path, check=lambda n: True):
        def ok(body):
            return body.startswith(b"BIN=") and check(body[4:])
        return self.get(path, ok)[4:].decode("ascii")

    def run(self):
        em = shop_encode(self.email)
        ps = shop_encode(self.password)
        account = "&em=%s&ps=%s" % (em, ps)
        # Registration, then the settings saved again with the same password, then sign-in.
        self.number("/biblio/registr.php?em=%s&ps=&nps=%s" % (em, ps), lambda b: b == b"1")
        self.number("/biblio/registr.php?em=%s&ps=%s" % (em, ps), lambda b: b == b"1")
        v = self.variant
        self.number("/biblio/getstatus.php?id=%d%s" % (v, account), lambda b: b in (b"1", b"2"))
        answer = self.number("/biblio/putzakaz.php?id=%d%s" % (v, account),
                             lambda b: b.split(b" ")[0].isdigit() and b" " in b)
        order, token = answer.split(" ")
        self.result["order"] = int(order)
        pay = "/biblio/pay.php?id=%s&em=%s&tk=%s" % (order, em, token)
        self.get(pay, lambda b: b'id="pay"' in b or b'id="paid"' in b)
        self.get(pay + "&confirm=1", lambda b: b'id="paid"' in b)
        # Paid: 2 + the variant's copies (3, or 5 for a demo version).
        paid = int(self.number("/biblio/getstatus.php?id=%d%s" % (v, account),
                               lambda b: b.isdigit() and int(b) >= 3))
        data = bytearray()
        while len(data) < self.size:
            chunk = self.get("/biblio/getdistr.php?id=%d&len=%d&bs=32000" % (v, len(data)),
                             lambda b: b.startswith(b"BIN=") and len(b) > 4)
            data += chunk[4:]
        self.result["md5"] = hashlib.md5(bytes(data)).hexdigest()
        self.result["bytes"] = len(data)
        # One copy fewer, unless another reader behind the same address finished the same
        # variant first and its download was counted against this order (the rule allows it).
        self.number("/biblio/getstatus.php?id=%d%s" % (v, account),
                    lambda b: b in (str(paid - 1).encode(), str(paid).encode()))


class Stats:
    def __init__(self):
        self.lock = threading.Lock()
        self.requests = 0
        self.failures = []
        self.start = time.time()

    def count(self):
        with self.lock:
            self.requests += 1

    def fail(self, path, why):
        with self.lock:
            self.failures.append({"at": round(time.time() - self.start, 3), "path": path,
                                  "why": why})


def main():
    base, clients, variants, tag = sys.argv[1], int(sys.argv[2]), json.loads(sys.argv[3]), sys.argv[4]
    stats = Stats()
    readers = [Reader(base, i, *variants[i % len(variants)], tag, stats) for i in range(clients)]
    errors = []

    def run(r):
        try:
            r.run()
        except Exception as e:  # a client that gave up is reported, not hidden
            errors.append("client %d: %s" % (r.index, e))

    threads = [threading.Thread(target=run, args=(r,)) for r in readers]
    print(json.dumps({"started": time.time()}), flush=True)
    start = time.time()
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    seconds = time.time() - start
    print(json.dumps({"requests": stats.requests, "seconds": seconds, "failures": stats.failures,
                      "errors": errors, "clients": [r.result for r in readers]}))


if __name__ == "__main__":
    main()
