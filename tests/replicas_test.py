#!/usr/bin/python3
"""Two `orvelt serve` replicas behind haproxy on loopback, as
docs/deployment.md sets them up: TLS ended at the proxy, health checks on
/readyz, /metrics kept from the public side, retries and redispatch.

Under a bounded wrk load one replica is stopped: no request fails. It is
started again: the proxy's checks bring it back and it answers again. A new
edition of the data is published (one rename of a link to the pair) and the
replicas reload on SIGHUP one by one while clients ask: every answer comes
from the old edition or the new one. Every
step waits for what it needs (a count, the proxy's view of a server), never
for a length of time. A missing haproxy, wrk or openssl fails the test.
"""
import argparse
import collections
import http.client
import http.cookiejar
import json
import os
import re
import select
import shutil
import signal
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.request

DEADLINE = 60  # seconds any one wait may take before the test gives up


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(what, condition):
    deadline = time.monotonic() + DEADLINE
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.05)
    raise RuntimeError(f"gave up waiting for {what}")


class Replica:
    def __init__(self, orvelt, data, port=0):
        self.process = subprocess.Popen([orvelt, "serve", "--data", data, "--listen", f"127.0.0.1:{port}",
                                         "--threads", "8"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE)
        said = b""
        deadline = time.monotonic() + DEADLINE
        self.port = 0
        while time.monotonic() < deadline and not self.port:
            if not select.select([self.process.stderr], [], [], 1.0)[0]:
                continue
            chunk = os.read(self.process.stderr.fileno(), 4096)
            if not chunk:
                break
            said += chunk
            match = re.search(rb"serving http://127\.0\.0\.1:(\d+)/\n", said)
            self.port = int(match.group(1)) if match else 0
        if not self.port:
            raise RuntimeError(f"a replica did not come up: {said!r}")

    def lookups(self):
        """Lookups this replica has answered, from its own /metrics."""
        with urllib.request.urlopen(f"http://127.0.0.1:{self.port}/metrics", timeout=10) as answer:
            text = answer.read().decode()
        match = re.search(r'^orvelt_http_requests_total\{route="/api/lookup",method="GET",status="200"\} (\d+)$',
                          text, re.M)
        return int(match.group(1)) if match else 0

    def edition(self):
        """The edition this replica serves, from its own /metrics."""
        with urllib.request.urlopen(f"http://127.0.0.1:{self.port}/metrics", timeout=10) as answer:
            match = re.search(r'^orvelt_data_info\{edition="([0-9a-f]*)"\} 1$', answer.read().decode(), re.M)
        return match.group(1) if match else ""

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        return self.process.wait(timeout=DEADLINE)


def get(tls, port, path):
    with urllib.request.urlopen(f"https://localhost:{port}{path}", context=tls, timeout=10) as answer:
        return answer.status, answer.read()


def haproxy_config(work, http_port, https_port, replicas):
    servers = "\n".join(f"    server r{i} 127.0.0.1:{r.port} check cookie r{i}" for i, r in enumerate(replicas))
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "packaging", "haproxy.cfg")) as f:
        template = f.read()
    # The shipped example, with this test's ports, certificate and servers.
    config = (template.replace("/var/run/haproxy-orvelt.sock", os.path.join(work, "haproxy.sock"))
              .replace("bind :80", f"bind 127.0.0.1:{http_port}")
              .replace("bind :443 ssl crt /etc/haproxy/certs/orvelt.pem",
                       f"bind 127.0.0.1:{https_port} ssl crt {os.path.join(work, 'proxy.pem')}"))
    config = re.sub(r"(?m)^    server .*\n(    server .*\n)*", servers + "\n", config)
    config = re.sub(r"(?m)^\s*(user|group|daemon|chroot|log)\b.*\n", "", config)
    path = os.path.join(work, "haproxy.cfg")
    with open(path, "w") as f:
        f.write(config)
    return path


def server_states(work):
    """{server name: status} as the proxy sees its backend now."""
    with socket.socket(socket.AF_UNIX) as s:
        s.connect(os.path.join(work, "haproxy.sock"))
        s.sendall(b"show stat\n")
        data = b""
        while chunk := s.recv(65536):
            data += chunk
    lines = data.decode().splitlines()
    header = lines[0].lstrip("# ").split(",")
    states = {}
    for line in lines[1:]:
        fields = dict(zip(header, line.split(",")))
        if fields.get("pxname") == "orvelt" and fields.get("svname", "").startswith("r"):
            states[fields["svname"]] = fields["status"]
    return states


def wrk(url, seconds):
    """wrk's report of a bounded run: requests, failures."""
    result = subprocess.run(["wrk", "-t", "2", "-c", "8", "-d", f"{seconds}s", url], capture_output=True, text=True,
                            timeout=seconds + DEADLINE)
    out = result.stdout
    requests = int(re.search(r"(\d+) requests in", out).group(1))
    non2xx = re.search(r"Non-2xx or 3xx responses: (\d+)", out)
    errors = re.search(r"Socket errors: connect (\d+), read (\d+), write (\d+), timeout (\d+)", out)
    failed = (int(non2xx.group(1)) if non2xx else 0) + (sum(map(int, errors.groups())) if errors else 0)
    return requests, failed, out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--orvelt", required=True)
    parser.add_argument("--data", required=True, help="the built sample's base name")
    parser.add_argument("--sources", required=True, help="the sample's sources, to build a new edition from")
    args = parser.parse_args()
    for tool in ("haproxy", "wrk", "openssl"):
        if shutil.which(tool) is None and not os.path.exists(f"/usr/sbin/{tool}"):
            print(f"FAILED: {tool} is not installed (scripts/setup installs it)", file=sys.stderr)
            return 1
    haproxy = shutil.which("haproxy") or "/usr/sbin/haproxy"
    failures = []
    work = tempfile.mkdtemp(prefix="orvelt-replicas-")
    replicas, proxy = [], None
    try:
        # A self-signed certificate for the proxy's TLS side.
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                        "/CN=localhost", "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1",
                        "-keyout", os.path.join(work, "key.pem"), "-out", os.path.join(work, "cert.pem")],
                       check=True, capture_output=True)
        with open(os.path.join(work, "proxy.pem"), "w") as pem:
            for part in ("cert.pem", "key.pem"):
                with open(os.path.join(work, part)) as f:
                    pem.write(f.read())

        # The data the replicas serve: a link to an edition's directory, so
        # that a new edition is published as its pair at once (one rename).
        editions = os.path.join(work, "editions")
        os.makedirs(os.path.join(editions, "1"))
        for suffix in (".DAT", ".CMT"):
            shutil.copy(args.data + suffix, os.path.join(editions, "1", "ORVELT" + suffix))
        current = os.path.join(work, "current")
        os.symlink(os.path.join(editions, "1"), current)
        data = current
        replicas = [Replica(args.orvelt, data) for _ in range(2)]
        http_port, https_port = free_port(), free_port()
        config = haproxy_config(work, http_port, https_port, replicas)
        check = subprocess.run([haproxy, "-c", "-f", config], capture_output=True, text=True)
        if check.returncode != 0:
            raise RuntimeError(f"haproxy refuses the configuration: {check.stdout}{check.stderr}")
        proxy = subprocess.Popen([haproxy, "-db", "-f", config], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        wait_for("the proxy's socket", lambda: os.path.exists(os.path.join(work, "haproxy.sock")))
        wait_for("both replicas up", lambda: server_states(work) == {"r0": "UP", "r1": "UP"})

        # TLS at the proxy, the certificate checked; /metrics not offered outside.
        tls = ssl.create_default_context(cafile=os.path.join(work, "cert.pem"))
        with urllib.request.urlopen(f"https://localhost:{https_port}/api/lookup?q=2N2222", context=tls,
                                    timeout=10) as answer:
            if answer.status != 200 or b"OVM2222A" not in answer.read():
                failures.append("a lookup through TLS")
        try:
            urllib.request.urlopen(f"https://localhost:{https_port}/metrics", context=tls, timeout=10)
            failures.append("/metrics is offered through the proxy")
        except urllib.error.HTTPError as error:
            if error.code != 403:
                failures.append(f"/metrics through the proxy: {error.code}")
        plain = http.client.HTTPConnection("127.0.0.1", http_port, timeout=10)
        plain.request("GET", "/api/lookup?q=2N2222")
        redirect = plain.getresponse()
        if redirect.status != 301 or not redirect.getheader("Location", "").startswith("https://"):
            failures.append(f"plain HTTP is not sent to HTTPS: {redirect.status}")
        plain.close()
        print("TLS at the proxy: lookups answered, /metrics refused, plain HTTP redirected")

        # The upload page keeps a list on the replica that answered it: a
        # browser's downloads of it must reach that replica every time.
        browser = urllib.request.build_opener(urllib.request.HTTPSHandler(context=tls),
                                              urllib.request.HTTPCookieProcessor(http.cookiejar.CookieJar()))
        boundary = "orvelt-replicas-test"
        form = (f"--{boundary}\r\nContent-Disposition: form-data; name=\"file\"; filename=\"bom.csv\"\r\n"
                f"Content-Type: text/csv\r\n\r\nQty,Part Number\r\n2,2N2222\r\n\r\n--{boundary}--\r\n").encode()
        upload = urllib.request.Request(f"https://localhost:{https_port}/bom", data=form, headers={
            "Content-Type": f"multipart/form-data; boundary={boundary}"})
        with browser.open(upload, timeout=10) as answer:
            token = re.search(rb'name="token" value="([0-9a-f]{32})"', answer.read())
        downloads = collections.Counter()
        for _ in range(12):
            asked = urllib.request.Request(f"https://localhost:{https_port}/bom",
                                           data=f"token={token.group(1).decode()}&format=csv".encode())
            try:
                with browser.open(asked, timeout=10) as answer:
                    downloads[answer.status] += 1
            except urllib.error.HTTPError as error:
                downloads[error.code] += 1
        print(f"a kept list downloaded through the proxy: {dict(downloads)}")
        if downloads != collections.Counter({200: 12}):
            failures.append(f"downloads of a kept list through the proxy: {dict(downloads)}")

        url = f"https://127.0.0.1:{https_port}/api/lookup?q=2N2222"
        # Load; once the first replica has answered its share, it is stopped.
        load = subprocess.Popen(["wrk", "-t", "2", "-c", "8", "-d", "4s", url], stdout=subprocess.PIPE, text=True)
        wait_for("the first replica answering under load", lambda: replicas[0].lookups() >= 200)
        code = replicas[0].stop()
        if code != 0:
            failures.append(f"the stopped replica exited {code}")
        wait_for("the proxy taking the stopped replica out", lambda: server_states(work).get("r0", "").startswith(
            "DOWN"))
        out, _ = load.communicate(timeout=DEADLINE)
        requests = int(re.search(r"(\d+) requests in", out).group(1))
        non2xx = re.search(r"Non-2xx or 3xx responses: (\d+)", out)
        errors = re.search(r"Socket errors: connect (\d+), read (\d+), write (\d+), timeout (\d+)", out)
        failed = (int(non2xx.group(1)) if non2xx else 0) + (sum(map(int, errors.groups())) if errors else 0)
        print(f"one replica stopped under load: {requests} requests, {failed} failed")
        if failed or load.returncode != 0:
            failures.append(f"requests failed while a replica stopped:\n{out}")

        # Started again on its address, it rejoins and answers again.
        replicas[0] = Replica(args.orvelt, data, replicas[0].port)
        wait_for("the proxy bringing the replica back", lambda: server_states(work).get("r0") == "UP")
        requests, failed, out = wrk(url, 2)
        rejoined = replicas[0].lookups()
        print(f"after the replica rejoined: {requests} requests, {failed} failed, {rejoined} answered by it")
        if failed:
            failures.append(f"requests failed after the replica rejoined:\n{out}")
        if rejoined == 0:
            failures.append("the replica started again answers nothing")

        # A rolling update: a new edition (another price) is published, the
        # replicas take it up one by one on SIGHUP while clients keep asking;
        # every answer is the old edition's or the new one's.
        source = os.path.join(work, "source")
        shutil.copytree(args.sources, source)
        rows = os.path.join(source, "rows", "t05.csv")
        with open(rows, encoding="utf-8") as f:
            text = f.read()
        with open(rows, "w", encoding="utf-8") as f:
            f.write(text.replace("OVM2222A,N,TO-18,Si,1.14,", "OVM2222A,N,TO-18,Si,1.27,"))
        os.makedirs(os.path.join(editions, "2"))
        subprocess.run([args.orvelt, "build", source, "--out", os.path.join(editions, "2", "ORVELT")], check=True,
                       capture_output=True)
        old_answer = get(tls, https_port, "/api/lookup?q=2N2222")[1]
        answers, stop = collections.Counter(), threading.Event()

        def ask():
            connection = http.client.HTTPSConnection("localhost", https_port, context=tls, timeout=30)
            while not stop.is_set():
                try:
                    connection.request("GET", "/api/lookup?q=2N2222")
                    answer = connection.getresponse()
                    answers[(answer.status, answer.read())] += 1
                except (OSError, http.client.HTTPException) as error:
                    answers[("error", str(error))] += 1
                    connection.close()
                    connection = http.client.HTTPSConnection("localhost", https_port, context=tls, timeout=30)
            connection.close()

        clients = [threading.Thread(target=ask) for _ in range(4)]
        for client in clients:
            client.start()
        wait_for("answers before the roll", lambda: sum(answers.values()) >= 100)
        os.symlink(os.path.join(editions, "2"), current + ".new")
        os.rename(current + ".new", current)
        new_edition = None
        for replica in replicas:
            before = replica.edition()
            replica.process.send_signal(signal.SIGHUP)
            wait_for("a replica taking up the new edition", lambda: replica.edition() not in (before, ""))
            new_edition = replica.edition()
            seen = sum(answers.values())
            wait_for("answers after a replica's reload", lambda: sum(answers.values()) >= seen + 100)
        stop.set()
        for client in clients:
            client.join(timeout=DEADLINE)
        new_answer = get(tls, https_port, "/api/lookup?q=2N2222")[1]
        if new_answer == old_answer or b"1.27" not in new_answer:
            failures.append("the new edition's answer does not show its price")
        kinds = {"old": answers[(200, old_answer)], "new": answers[(200, new_answer)]}
        other = sum(answers.values()) - kinds["old"] - kinds["new"]
        print(f"rolling update to edition {new_edition}: {kinds['old']} answers from the old edition, "
              f"{kinds['new']} from the new, {other} other")
        if other or not kinds["old"] or not kinds["new"]:
            failures.append(f"answers during the roll: {[(k[0], k[1][:60]) for k in answers if k[0] != 200 or k[1] not in (old_answer, new_answer)]}")
    except RuntimeError as error:
        failures.append(str(error))
    finally:
        if proxy is not None:
            proxy.terminate()
            proxy.wait(timeout=DEADLINE)
        for replica in replicas:
            if replica.process.poll() is None:
                replica.stop()
        shutil.rmtree(work, ignore_errors=True)

    for failure in failures:
        print("FAILED: " + failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
