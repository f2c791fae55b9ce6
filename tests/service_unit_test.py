#!/usr/bin/python3
"""The systemd unit as installed under /usr: rated by systemd's own
security review, verified, and its command line run as systemd forms it.

systemd is not the init of a build machine, so the unit is not started by
systemd here; instead its Environment= defaults, then the settings file as
installed, then an administrator's settings are read in systemd's order,
ExecStart is expanded from them the way systemd expands ${VAR} (one word)
and $VAR (split at white space), and the installed program is run with it.
"""
import argparse
import os
import re
import select
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.request

GOOD_RATINGS = ("PERFECT", "SAFE", "OK")


def unit_values(text, key):
    return [line.split("=", 1)[1] for line in text.splitlines() if line.startswith(key + "=")]


def read_environment(lines, env):
    """NAME=VALUE lines as systemd reads an EnvironmentFile or Environment=."""
    for line in lines:
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        name, _, value = line.partition("=")
        env[name.strip()] = value.strip().strip('"')


def expand(command, env):
    words = []
    for word in shlex.split(command):
        if re.fullmatch(r"\$[A-Za-z_][A-Za-z0-9_]*", word):
            words.extend(env.get(word[1:], "").split())
        else:
            words.append(re.sub(r"\$\{([A-Za-z_][A-Za-z0-9_]*)\}", lambda m: env.get(m.group(1), ""), word))
    return words


def serve(command):
    process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    said = b""
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        if not select.select([process.stderr], [], [], 1.0)[0]:
            continue
        chunk = os.read(process.stderr.fileno(), 4096)
        if not chunk:
            break
        said += chunk
        match = re.search(rb"serving http://127\.0\.0\.1:(\d+)/\n", said)
        if match:
            return process, int(match.group(1)), said
    return process, 0, said


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    args = parser.parse_args()
    failures = []
    work = tempfile.mkdtemp(prefix="orvelt-unit-")
    try:
        root = os.path.join(work, "root")
        subprocess.run(["cmake", "--install", args.build, "--prefix", "/usr"], env=dict(os.environ, DESTDIR=root),
                       check=True, stdout=subprocess.DEVNULL)
        unit_path = os.path.join(root, "usr/lib/systemd/system/orvelt-serve.service")
        with open(unit_path, encoding="utf-8") as f:
            unit = f.read()
        with open(os.path.join(root, "etc/default/orvelt-serve"), encoding="utf-8") as f:
            settings = f.read()

        # systemd's review of the unit's sandbox.
        review = subprocess.run(["systemd-analyze", "security", "--offline=yes", unit_path], capture_output=True,
                                text=True)
        overall = re.search(r"Overall exposure level for orvelt-serve\.service: ([0-9.]+) (\w+)", review.stdout)
        if not overall:
            failures.append(f"systemd-analyze security gave no rating: {review.stdout[-500:]} {review.stderr}")
        else:
            print(f"systemd-analyze security: {overall.group(0)}")
            if overall.group(2) not in GOOD_RATINGS:
                failures.append(f"the unit is rated {overall.group(2)} ({overall.group(1)})")
        # verify runs on this system: the unit's program is the installed one.
        checked = os.path.join(work, "orvelt-serve.service")
        with open(checked, "w", encoding="utf-8") as f:
            f.write(unit.replace("/usr/bin/orvelt-serve", root + "/usr/bin/orvelt-serve"))
        verify = subprocess.run(["systemd-analyze", "verify", "--man=no", checked], capture_output=True, text=True)
        problems = [line for line in (verify.stdout + verify.stderr).splitlines() if "orvelt-serve" in line]
        if verify.returncode != 0 or problems:
            failures.append(f"systemd-analyze verify: exit {verify.returncode}: {problems}")

        for key, expected in (("DynamicUser", "yes"), ("ProtectSystem", "strict"), ("NoNewPrivileges", "yes"),
                              ("PrivateTmp", "yes"), ("RestrictAddressFamilies", "AF_INET AF_INET6 AF_UNIX"),
                              ("SystemCallFilter", "@system-service"),
                              ("EnvironmentFile", "-/etc/default/orvelt-serve")):
            if expected not in unit_values(unit, key):
                failures.append(f"{key}={expected} missing")

        # The command line, as systemd would form it, from the defaults, the
        # installed settings and an administrator's choice of address and data.
        env = {}
        read_environment(unit_values(unit, "Environment"), env)
        read_environment(settings.splitlines(), env)
        if env.get("ORVELT_ACCESS_LOG") != "combined":
            failures.append("the service's access log is not on")
        if env.get("ORVELT_DATA") != "/usr/share/orvelt":
            failures.append(f"the service's data: {env.get('ORVELT_DATA')}")
        read_environment([f"ORVELT_DATA={args.build}", "ORVELT_LISTEN=127.0.0.1:0", "ORVELT_THREADS=2"], env)
        (exec_start,) = unit_values(unit, "ExecStart")
        command = expand(exec_start, env)
        if command[0] != "/usr/bin/orvelt-serve":
            failures.append(f"ExecStart runs {command[0]}")
        command[0] = root + command[0]
        print("runs: " + " ".join(command))
        process, port, said = serve(command)
        try:
            if not port:
                failures.append(f"the service's command did not serve: {said!r}")
            else:
                for path, expected in (("/readyz", b"ready\n"), ("/api/lookup?q=2N2222", None)):
                    with urllib.request.urlopen(f"http://127.0.0.1:{port}{path}", timeout=30) as answer:
                        body = answer.read()
                        if answer.status != 200 or (expected is not None and body != expected):
                            failures.append(f"{path}: {answer.status} {body[:80]!r}")
        finally:
            process.send_signal(signal.SIGTERM)
            rest = process.stderr.read()
            code = process.wait(timeout=30)
        if code != 0:
            failures.append(f"exit {code} after SIGTERM")
        log = [line for line in (said + rest).decode().splitlines() if "/api/lookup" in line]
        if port and not (len(log) == 1 and re.fullmatch(
                r'127\.0\.0\.1 - - \[[^]]+\] "GET /api/lookup\?q=2N2222" 200 \d+ "-" "Python-urllib/[\d.]+" '
                r'"/api/lookup" \d+', log[0])):
            failures.append(f"the access log's lines: {log}")
    finally:
        shutil.rmtree(work, ignore_errors=True)

    for failure in failures:
        print("FAILED: " + failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
