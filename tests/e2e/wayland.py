#!/usr/bin/env python3
"""The real quenfold binary on Wayland, under a headless weston.

Starts weston with its headless backend on a socket of its own (in a private XDG_RUNTIME_DIR), runs
quenfold there with QT_QPA_PLATFORM=wayland and reads the client's side of the protocol
(WAYLAND_DEBUG=1 on stderr): the window must become an xdg toplevel with the app id of the desktop
entry, and a buffer must be attached to its surface after the compositor's first configure, which
is when weston maps it. With --shots the compositor's picture of the window is saved there
(weston-screenshooter, which needs weston's --debug). SIGTERM must end quenfold with status 0.
"""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

APP_ID = "app.vestrova.quenfold"


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


class ProtocolLog:
    """The client's WAYLAND_DEBUG lines, read as they come."""

    def __init__(self, stream):
        self.lines = []
        self.lock = threading.Lock()
        self.thread = threading.Thread(target=self._read, args=(stream,), daemon=True)
        self.thread.start()

    def _read(self, stream):
        for raw in iter(stream.readline, b""):
            with self.lock:
                self.lines.append(raw.decode("utf-8", "replace").rstrip("\n"))

    def snapshot(self):
        with self.lock:
            return list(self.lines)


def mapped_toplevel(lines):
    """The app id of the first toplevel whose surface got a buffer after its first configure, or None."""
    surface_of = {}  # xdg_surface -> wl_surface
    toplevel_of = {}  # xdg_toplevel -> xdg_surface
    app_id_of = {}  # xdg_toplevel -> app id
    acked = set()  # wl_surfaces whose xdg_surface acknowledged a configure
    for line in lines:
        match = re.search(r"get_xdg_surface\(new id xdg_surface@(\d+), wl_surface@(\d+)\)", line)
        if match:
            surface_of[match.group(1)] = match.group(2)
            continue
        match = re.search(r"xdg_surface@(\d+)\.get_toplevel\(new id xdg_toplevel@(\d+)\)", line)
        if match:
            toplevel_of[match.group(2)] = match.group(1)
            continue
        match = re.search(r'-> xdg_toplevel@(\d+)\.set_app_id\("([^"]*)"\)', line)
        if match:
            app_id_of[match.group(1)] = match.group(2)
            continue
        match = re.search(r"-> xdg_surface@(\d+)\.ack_configure\(", line)
        if match and match.group(1) in surface_of:
            acked.add(surface_of[match.group(1)])
            continue
        match = re.search(r"-> wl_surface@(\d+)\.attach\(wl_buffer@\d+", line)
        if match and match.group(1) in acked:
            for toplevel, xdg_surface in toplevel_of.items():
                if surface_of.get(xdg_surface) == match.group(1):
                    return app_id_of.get(toplevel, "")
    return None


def wait_for(predicate, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value is not None and value is not False:
            return value
        time.sleep(0.2)
    fail("timed out waiting for " + what)


def stop(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--shots", help="directory for a picture of the window taken by weston")
    args = parser.parse_args()

    weston = shutil.which("weston")
    if not weston:
        fail("weston is not installed (scripts/setup installs it)")

    scratch = tempfile.mkdtemp(prefix="quenfold-wayland-")
    runtime = os.path.join(scratch, "run")
    os.mkdir(runtime, 0o700)
    socket = "quenfold-test-%d" % os.getpid()
    env = dict(os.environ)
    env.update({
        "XDG_RUNTIME_DIR": runtime,
        "XDG_CONFIG_HOME": os.path.join(scratch, "config"),
        "XDG_DATA_HOME": os.path.join(scratch, "data"),
        "XDG_CACHE_HOME": os.path.join(scratch, "cache"),
    })
    env.pop("DISPLAY", None)
    compositor = subprocess.Popen(
        [weston, "--backend=headless-backend.so", "--use-pixman", "--socket=" + socket, "--width=1280",
         "--height=800", "--idle-time=0"] + (["--debug"] if args.shots else []),
        env=env, stdout=subprocess.DEVNULL, stderr=open(os.path.join(scratch, "weston.log"), "wb"))
    app = None
    try:
        wait_for(lambda: os.path.exists(os.path.join(runtime, socket)) or compositor.poll() is not None, 20,
                 "the weston socket")
        if compositor.poll() is not None:
            fail("weston ended at start: " + open(os.path.join(scratch, "weston.log"), errors="replace").read())

        app_env = dict(env, WAYLAND_DISPLAY=socket, QT_QPA_PLATFORM="wayland", WAYLAND_DEBUG="1")
        app = subprocess.Popen([args.app], env=app_env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        log = ProtocolLog(app.stderr)
        app_id = wait_for(lambda: mapped_toplevel(log.snapshot()) if app.poll() is None else "(ended)", 60,
                          "a mapped toplevel window")
        if app_id == "(ended)":
            fail("quenfold ended with status %s before mapping a window" % app.returncode)
        if app_id != APP_ID:
            fail("the toplevel's app id is %r, not %r" % (app_id, APP_ID))
        print("mapped a toplevel with app id " + app_id, flush=True)

        if args.shots:
            os.makedirs(args.shots, exist_ok=True)
            # Give the first frame time to reach the compositor's output before the picture.
            time.sleep(2)
            before = set(os.listdir(args.shots))
            shot = subprocess.run(["weston-screenshooter"], cwd=args.shots, env=dict(env, WAYLAND_DISPLAY=socket),
                                  timeout=30)
            taken = sorted(set(os.listdir(args.shots)) - before)
            if shot.returncode != 0 or not taken:
                fail("weston-screenshooter saved no picture")
            print("picture: " + os.path.join(args.shots, taken[-1]), flush=True)

        app.send_signal(signal.SIGTERM)
        try:
            status = app.wait(timeout=20)
        except subprocess.TimeoutExpired:
            fail("quenfold did not end on SIGTERM")
        if status != 0:
            fail("quenfold ended with status %d on SIGTERM" % status)
    finally:
        if app is not None:
            stop(app)
        stop(compositor)
        shutil.rmtree(scratch, ignore_errors=True)
    print("PASS", flush=True)


if __name__ == "__main__":
    main()
