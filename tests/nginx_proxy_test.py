#!/usr/bin/python3
"""nginx in front of one `orvelt serve` on loopback, with the configuration
docs/deployment.md shows (packaging/nginx.conf, the page holds it verbatim):
nginx runs as this user with its own prefix, pid file, logs and temporary
directories in a temporary folder, this test's ports and a self-signed
certificate. A lookup through TLS answers what the replica answers; /readyz
is 200 at the replica and kept from the public side like /metrics; plain
HTTP is sent to HTTPS. A missing nginx or openssl fails the test.
"""
import argparse
import http.client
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
import time
import urllib.error
import urllib.request

DEADLINE = 30  # seconds any one wait may take
HERE = os.path.dirname(os.path.abspath(__file__))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_replica(orvelt, data):
    process = subprocess.Popen([orvelt, "serve", "--data", data, "--listen", "127.0.0.1:0", "--threads", "4"],
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    said = b""
    deadline = time.monotonic() + DEADLINE
    while time.monotonic() < deadline:
        if not select.select([process.stderr], [], [], 1.0)[0]:
            continue
        chunk = os.read(process.stderr.fileno(), 4096)
        if not chunk:
            break
        said += chunk
        match = re.search(rb"serving http://127\.0\.0\.1:(\d+)/\n", said)
        if match:
            return process, int(match.group(1))
    process.kill()
    raise RuntimeError(f"the replica did not come up: {said!r}")


def site_config(template, work, replica, http_port, https_port):
    """The shipped configuration with this test's replica, ports and certificate."""
    replacements = [
        (r"(?m)^    server 127\.0\.0\.1:8080 (.*)\n(    server .*\n)*", rf"    server 127.0.0.1:{replica} \1\n"),
        (r"(?m)^    listen 80;$", f"    listen 127.0.0.1:{http_port};"),
        (r"(?m)^    listen 443 ssl;$", f"    listen 127.0.0.1:{https_port} ssl;"),
        (r"/etc/nginx/certs/orvelt\.crt", os.path.join(work, "cert.pem")),
        (r"/etc/nginx/certs/orvelt\.key", os.path.join(work, "key.pem")),
    ]
    config = template
    for pattern, replacement in replacements:
        config, count = re.subn(pattern, replacement, config)
        if count != 1:
            raise RuntimeError(f"packaging/nginx.conf no longer has one match of {pattern!r}")
    return config


def main_config(work):
    temp = os.path.join(work, "temp")
    paths = "\n".join(f"    {kind}_temp_path {os.path.join(temp, kind)};"
                      for kind in ("client_body", "proxy", "fastcgi", "uwsgi", "scgi"))
    return (f"pid {os.path.join(work, 'nginx.pid')};\n"
            f"error_log {os.path.join(work, 'error.log')} notice;\n"
            "events { worker_connections 64; }\n"
            "http {\n"
            f"    access_log {os.path.join(work, 'access.log')};\n"
            f"{paths}\n"
            f"    include {os.path.join(work, 'orvelt.conf')};\n"
            "}\n")


def fetch(url, context=None):
    """(status, headers, body) of a GET, errors included."""
    try:
        with urllib.request.urlopen(url, context=context, timeout=10) as answer:
            return answer.status, answer.headers, answer.read()
    except urllib.error.HTTPError as error:
        return error.code, error.headers, error.read()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--orvelt", required=True)
    parser.add_argument("--data", required=True, help="the built sample's base name")
    args = parser.parse_args()
    nginx = shutil.which("nginx") or ("/usr/sbin/nginx" if os.path.exists("/usr/sbin/nginx") else None)
    if nginx is None or shutil.which("openssl") is None:
        print("FAILED: nginx or openssl is not installed (scripts/setup installs them)", file=sys.stderr)
        return 1

    with open(os.path.join(HERE, "..", "packaging", "nginx.conf")) as f:
        template = f.read()
    with open(os.path.join(HERE, "..", "docs", "deployment.md")) as f:
        page = f.read()
    failures = []
    shown = "".join("    " + line if line.strip() else line for line in template.splitlines(True))
    if shown not in page:
        failures.append("docs/deployment.md does not show packaging/nginx.conf as it is")

    work = tempfile.mkdtemp(prefix="orvelt-nginx-")
    replica = proxy = None
    try:
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                        "/CN=localhost", "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1",
                        "-keyout", os.path.join(work, "key.pem"), "-out", os.path.join(work, "cert.pem")],
                       check=True, capture_output=True)
        replica, port = start_replica(args.orvelt, args.data)
        http_port, https_port = free_port(), free_port()
        with open(os.path.join(work, "orvelt.conf"), "w") as f:
            f.write(site_config(template, work, port, http_port, https_port))
        conf = os.path.join(work, "nginx.conf")
        with open(conf, "w") as f:
            f.write(main_config(work))
        os.makedirs(os.path.join(work, "temp"))
        command = [nginx, "-p", work, "-e", os.path.join(work, "error.log"), "-c", conf]
        check = subprocess.run(command + ["-t"], capture_output=True, text=True)
        if check.returncode != 0:
            raise RuntimeError(f"nginx refuses the configuration: {check.stderr}")
        proxy = subprocess.Popen(command + ["-g", "daemon off;"], stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        deadline = time.monotonic() + DEADLINE
        while True:
            try:
                socket.create_connection(("127.0.0.1", https_port), timeout=1).close()
                break
            except OSError:
                if proxy.poll() is not None or time.monotonic() > deadline:
                    raise RuntimeError(f"nginx did not listen: {proxy.stderr.read().decode()}")
                time.sleep(0.05)

        # Through TLS, the certificate checked: what the replica itself answers.
        tls = ssl.create_default_context(cafile=os.path.join(work, "cert.pem"))
        path = "/api/lookup?q=2N2222"
        status, headers, body = fetch(f"https://localhost:{https_port}{path}", tls)
        direct = fetch(f"http://127.0.0.1:{port}{path}")
        if status != 200 or b"OVM2222A" not in body or body != direct[2]:
            failures.append(f"a lookup through nginx: {status} {body[:200]!r}")
        if headers.get("Strict-Transport-Security") != "max-age=31536000":
            failures.append(f"no HSTS header: {dict(headers)}")
        page_status = fetch(f"https://localhost:{https_port}/", tls)[0]
        if page_status != 200:
            failures.append(f"the start page through nginx: {page_status}")

        # Health at the replica; the probes and the metrics kept inside.
        ready = fetch(f"http://127.0.0.1:{port}/readyz")
        if ready[0] != 200:
            failures.append(f"/readyz at the replica: {ready[0]} {ready[2]!r}")
        for inside in ("/readyz", "/healthz", "/metrics"):
            refused = fetch(f"https://localhost:{https_port}{inside}", tls)[0]
            if refused != 403:
                failures.append(f"{inside} through nginx: {refused}, not 403")

        # Plain HTTP goes to HTTPS.
        plain = http.client.HTTPConnection("127.0.0.1", http_port, timeout=10)
        plain.request("GET", path, headers={"Host": "localhost"})
        answer = plain.getresponse()
        if answer.status != 301 or answer.getheader("Location") != f"https://localhost{path}":
            failures.append(f"plain HTTP: {answer.status} {answer.getheader('Location')}")
        plain.close()
    finally:
        if proxy is not None:
            proxy.send_signal(signal.SIGQUIT)
            try:
                proxy.wait(timeout=DEADLINE)
            except subprocess.TimeoutExpired:
                proxy.kill()
                proxy.wait()
        if replica is not None:
            replica.send_signal(signal.SIGTERM)
            replica.wait(timeout=DEADLINE)
        shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print("FAILED:", failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
