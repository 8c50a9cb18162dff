#!/usr/bin/env python3
"""The real quenfold binary against a faulty server: memory stays bounded and SIGTERM quits cleanly.

For each case a quenfold-hostileserver plays one fault, a profile pointing at it is stored in the
test session's keyring, and quenfold runs on a private X display while its resident memory is read
from /proc every 100 ms. Then SIGTERM: the application must end by the clean quit of its event loop
(exit status 0); a main thread too busy to read the signal would end by the two-second alarm instead
(status 143), and a frozen one not at all.

- many-stores: 100,000 stores in pages of 20; the listing stops at its limit of 2,000 pages (40,000
  stores, one line says so), the log reports what it listed, and memory stays bounded.
- many-stores-interrupted: the same, with SIGTERM while the pages still arrive.
- endless-body: every listing is a body without end; memory stays bounded while it streams.
"""
import argparse
import os
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from accessibility import clear_stored_profiles, secret_service_name, start_xvfb  # noqa: E402

KEY = "sk-e2e-hostile-0123456789"
# Growth of the resident set over the first reading, far below what each fault caused unbounded.
MEMORY_BOUND_KB = 300 * 1024


class CaseFailed(Exception):
    pass


def resident_kb(pid):
    try:
        with open("/proc/%d/status" % pid) as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def run_case(args, display, name, mode, extra, wait_for_line, run_seconds):
    service = secret_service_name(args.branding)
    clear_stored_profiles(service)
    server = subprocess.Popen([args.hostile, "--mode", mode] + extra, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True)
    scratch = tempfile.mkdtemp(prefix="quenfold-e2e-hostile-")
    app = None
    try:
        base = server.stdout.readline().strip()
        if not base.startswith("http://127.0.0.1:"):
            raise CaseFailed("the hostile server did not start: %r" % base)
        env = dict(os.environ)
        env["DISPLAY"] = display
        env["NO_AT_BRIDGE"] = "1"
        env["XDG_CONFIG_HOME"] = os.path.join(scratch, "config")
        env["XDG_CACHE_HOME"] = os.path.join(scratch, "cache")
        os.makedirs(env["XDG_CONFIG_HOME"])
        os.makedirs(env["XDG_CACHE_HOME"])
        seeded = subprocess.run([args.seed_tool, "Hostile", KEY, base], env=env, capture_output=True, text=True,
                                timeout=60)
        if seeded.returncode != 0:
            raise CaseFailed("could not store the profile: " + seeded.stdout + seeded.stderr)

        log_path = os.path.join(args.out, "e2e-hostile-%s.log" % name)
        log = open(log_path, "w")
        app = subprocess.Popen([args.app], env=env, stdout=log, stderr=subprocess.STDOUT)
        first = None
        peak = 0
        found = wait_for_line is None
        deadline = time.monotonic() + run_seconds
        while time.monotonic() < deadline:
            if app.poll() is not None:
                raise CaseFailed("quenfold ended by itself with status %s (log: %s)" % (app.returncode, log_path))
            kb = resident_kb(app.pid)
            if kb is not None:
                first = first if first is not None else kb
                peak = max(peak, kb)
            if not found:
                with open(log_path, errors="replace") as written:
                    found = wait_for_line in written.read()
                if found:
                    break
            time.sleep(0.1)
        if not found:
            raise CaseFailed("no %r in the log within %d s (log: %s)" % (wait_for_line, run_seconds, log_path))
        if mode == "many-stores" and wait_for_line:
            with open(log_path, errors="replace") as written:
                if "reached the limit of 2000 pages" not in written.read():
                    raise CaseFailed("the listing did not say it stopped at its page limit (log: %s)" % log_path)
        growth = peak - (first or 0)
        print("%s: resident memory %d KiB at first reading, peak %d KiB (growth %d KiB)" % (name, first or 0, peak,
                                                                                           growth))
        if growth > MEMORY_BOUND_KB:
            raise CaseFailed("memory grew by %d KiB, more than %d KiB" % (growth, MEMORY_BOUND_KB))

        sent = time.monotonic()
        app.send_signal(signal.SIGTERM)
        try:
            status = app.wait(timeout=20)
        except subprocess.TimeoutExpired:
            raise CaseFailed("quenfold did not end within 20 s of SIGTERM")
        print("%s: SIGTERM answered with status %d after %.2f s" % (name, status, time.monotonic() - sent))
        if status != 0:
            raise CaseFailed("SIGTERM did not end quenfold by a clean quit (status %d; 143 means the two-second "
                             "alarm had to end it)" % status)
        log.close()
    finally:
        if app is not None and app.poll() is None:
            app.kill()
            app.wait()
        server.terminate()
        try:
            server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            server.kill()
        clear_stored_profiles(service)
        subprocess.run(["rm", "-rf", scratch], check=False)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--hostile", required=True)
    parser.add_argument("--seed-tool", required=True)
    parser.add_argument("--branding", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--only", default="")
    args = parser.parse_args()

    cases = [
        ("many-stores", "many-stores", ["--count", "100000"], "Successfully fetched 40000 stores", 120),
        ("many-stores-interrupted", "many-stores", ["--count", "100000"], None, 2),
        ("endless-body", "endless-body", [], None, 10),
    ]
    xvfb, display = start_xvfb()
    failures = []
    try:
        for name, mode, extra, line, seconds in cases:
            if args.only and name not in args.only.split(","):
                continue
            try:
                run_case(args, display, name, mode, extra, line, seconds)
                print("%s: ok" % name)
            except CaseFailed as failure:
                print("%s: FAILED: %s" % (name, failure))
                failures.append(name)
    finally:
        xvfb.terminate()
    if failures:
        print("failed: " + ", ".join(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
