#!/usr/bin/env python3
"""Smoke test of the real quenfold binary under Xvfb.

Starts a seeded quenfold-testserver, stores a profile that points at it through the application's
own stored state (private config directory, the private keyring of the test session), starts
quenfold on a private X display and checks from the outside: the window maps with the tagline as
its title, the profile's stores are requested with its key and logged, a screenshot is saved, and
SIGTERM ends the process with status 0.
"""
import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

import re

TAGLINE = None  # read from the application's source, so the test follows a reworded tagline
KEY = "sk-e2e-smoke-0123456789"
PROFILE = "Smoke Profile"


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def control(base, method, route, body=None):
    data = None if body is None else json.dumps(body).encode()
    request = urllib.request.Request(base + route, data=data, method=method,
                                     headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=10) as response:
        return json.loads(response.read() or b"{}")


def start_xvfb():
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1400x900x24", "-nolisten", "tcp", "-noreset"],
                            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as pipe:
        number = pipe.readline().strip()
    if not number:
        fail("Xvfb did not start")
    return xvfb, ":" + number


def wait_for(predicate, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.2)
    fail("timed out waiting for " + what)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--server", required=True)
    parser.add_argument("--seed-tool", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--branding", required=True)
    args = parser.parse_args()

    global TAGLINE
    with open(args.branding, encoding="utf-8") as handle:
        match = re.search(r'tagline\(\)\s*\{\s*return QStringLiteral\("((?:[^"\\]|\\.)*)"\)', handle.read())
    if not match:
        fail("could not read the tagline from " + args.branding)
    TAGLINE = match.group(1).encode("ascii").decode("unicode_escape")

    scratch = tempfile.mkdtemp(prefix="quenfold-e2e-")
    env = dict(os.environ)
    env["XDG_CONFIG_HOME"] = os.path.join(scratch, "config")
    env.pop("QT_QPA_PLATFORM", None)
    os.makedirs(env["XDG_CONFIG_HOME"])

    seed = {"accounts": [{"key": KEY, "files": [{"id": "file-smoke1", "filename": "notes.txt", "bytes": 120,
                                                  "purpose": "assistants", "created_at": 1796083200}],
                          "vector_stores": [{"id": "vs_smoke_a", "name": "Smoke Store A", "created_at": 1796083300},
                                            {"id": "vs_smoke_b", "name": "Smoke Store B", "created_at": 1796083400}]}]}
    seed_path = os.path.join(scratch, "seed.json")
    with open(seed_path, "w") as handle:
        json.dump(seed, handle)
    server = subprocess.Popen([args.server, "--port", "0", "--seed", seed_path], stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, text=True)
    xvfb = None
    app = None
    try:
        base = server.stdout.readline().strip()
        if not base.startswith("http://127.0.0.1:"):
            fail("test server did not report its address: %r" % base)

        seeded = subprocess.run([args.seed_tool, PROFILE, KEY, base], env=env, capture_output=True, text=True,
                                timeout=60)
        if seeded.returncode != 0:
            fail("could not store the profile (secret store available?): " + seeded.stdout + seeded.stderr)
        control(base, "POST", "/__control/reset", {})

        xvfb, display = start_xvfb()
        env["DISPLAY"] = display
        env["QT_QPA_PLATFORM"] = "xcb"
        app = subprocess.Popen([args.app], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        output = []
        reader = threading.Thread(target=lambda: output.extend(iter(app.stdout.readline, "")), daemon=True)
        reader.start()

        def window_mapped():
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", TAGLINE], env=env,
                                   capture_output=True, text=True)
            return found.stdout.split()

        windows = wait_for(window_mapped, 30, "a visible window titled with the tagline")
        title = subprocess.run(["xdotool", "getwindowname", windows[0]], env=env, capture_output=True,
                               text=True).stdout.strip()
        if title != TAGLINE:
            fail("window title is %r" % title)

        def stores_requested():
            sent = control(base, "GET", "/__control/requests")["requests"]
            return [r for r in sent if r["method"] == "GET" and r["path"] == "/v1/vector_stores"]

        requests = wait_for(stores_requested, 20, "the store listing request")
        headers = {name.lower(): value for name, value in requests[0]["headers"]}
        if headers.get("authorization") != "Bearer " + KEY:
            fail("store listing was not sent with the profile's key")

        expected = ["DEBUG: Directly fetching stores for profile %s from: '%s/v1/vector_stores'" % (PROFILE, base),
                    "DEBUG: Successfully fetched 2 stores for profile %s" % PROFILE]
        wait_for(lambda: all(line in (l.rstrip("\n") for l in output) for line in expected), 20,
                 "the store listing log lines")
        if any(KEY in line for line in output):
            fail("the API key appeared in the log")

        time.sleep(1.0)  # let the sidebar paint the stores before the screenshot
        shot = os.path.join(args.out, "e2e-main-window.png")
        subprocess.run(["import", "-window", windows[0], shot], env=env, check=False, capture_output=True)
        print("screenshot: " + shot, flush=True)

        app.send_signal(signal.SIGTERM)
        try:
            status = app.wait(timeout=15)
        except subprocess.TimeoutExpired:
            app.kill()
            fail("quenfold did not quit on SIGTERM")
        if status != 0:
            fail("quenfold exited with status %d" % status)
        app = None
        print("PASS", flush=True)
    finally:
        if app is not None:
            app.kill()
        if xvfb is not None:
            xvfb.terminate()
        server.terminate()
        server.wait(timeout=10)
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
