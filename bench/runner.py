#!/usr/bin/env python3
"""Runs Quenfold's benchmarks side by side with their peers and prints medians and ratios.

Each pair (ours, peer) runs in the same invocation against the same local test server: one
warm-up pair that is not counted, then several counted pairs, the order inside a pair swapped
from one pair to the next so neither side always runs on a warmer machine. Whole-process figures
(wall time, peak resident set) come from the kernel's accounting of each finished child (wait4);
the timed operation itself is reported by each program in a small JSON result file. Ratios are
taken pair by pair and their median is quoted, so a comparison holds while the machine's speed
drifts. Nothing here judges a single absolute time; the goal column says whether a ratio or
figure is inside the goal set for it.
"""

import argparse
import json
import os
import platform
import select
import signal
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.request
from dataclasses import dataclass, field
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BENCH = ROOT / "bench"


def log(message):
    print(f"bench: {message}", file=sys.stderr, flush=True)


@dataclass
class Sample:
    wall: float  # seconds, whole process, or launch to the marker line
    maxrss_kib: int  # peak resident set of the process, from wait4
    cpu: float  # user + system seconds
    status: int
    record: dict = field(default_factory=dict)  # the program's own result file


def run_measured(argv, *, env=None, marker=None, timeout=900, log_path=None):
    """Runs one command and returns its figures.

    With a marker, the wall time is from launch to the first line of standard output that starts
    with it; the process is then asked to quit with SIGTERM (as a person closing the application
    would), and its peak memory is read once it has exited.
    """
    result_file = tempfile.NamedTemporaryFile(prefix="bench-result-", suffix=".json", delete=False)
    result_file.close()
    argv = [a.replace("{result}", result_file.name) for a in argv]
    stderr = open(log_path, "ab") if log_path else subprocess.DEVNULL
    started = time.perf_counter()
    proc = subprocess.Popen(
        argv,
        env=env,
        stdin=subprocess.DEVNULL,
        stdout=subprocess.PIPE if marker else subprocess.DEVNULL,
        stderr=stderr,
    )
    wall = None
    if marker:
        buffer = b""
        deadline = started + timeout
        while wall is None:
            remaining = deadline - time.perf_counter()
            if remaining <= 0:
                break
            ready, _, _ = select.select([proc.stdout], [], [], remaining)
            if not ready:
                break
            chunk = os.read(proc.stdout.fileno(), 65536)
            if not chunk:
                break
            buffer += chunk
            lines = buffer.split(b"\n")
            buffer = lines.pop()
            for line in lines:
                if line.decode("utf-8", "replace").startswith(marker):
                    wall = time.perf_counter() - started
                    break
        if proc.poll() is None:
            proc.send_signal(signal.SIGTERM)
        # Drain what is left so the child never blocks on a full pipe while it quits.
        while True:
            ready, _, _ = select.select([proc.stdout], [], [], 10)
            if not ready or not os.read(proc.stdout.fileno(), 65536):
                break
    try:
        _, status, usage = wait4_with_timeout(proc, timeout)
    finally:
        if log_path:
            stderr.close()
    if wall is None and not marker:
        wall = time.perf_counter() - started
    proc.returncode = os.waitstatus_to_exitcode(status)
    record = {}
    try:
        text = Path(result_file.name).read_text().strip()
        if text:
            record = json.loads(text)
    finally:
        os.unlink(result_file.name)
    return Sample(
        wall=wall if wall is not None else float("nan"),
        maxrss_kib=usage.ru_maxrss,
        cpu=usage.ru_utime + usage.ru_stime,
        status=proc.returncode,
        record=record,
    )


def wait4_with_timeout(proc, timeout):
    deadline = time.monotonic() + timeout
    while True:
        pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
        if pid == proc.pid:
            return pid, status, usage
        if time.monotonic() > deadline:
            proc.kill()
            return os.wait4(proc.pid, 0)
        time.sleep(0.005)


class TestServer:
    """One quenfold-testserver on a free loopback port, stopped by closing its standard input."""

    def __init__(self, executable, args, log_path):
        self.log = open(log_path, "ab")
        self.proc = subprocess.Popen(
            [str(executable), "--port", "0", *args],
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            stderr=self.log,
        )
        ready, _, _ = select.select([self.proc.stdout], [], [], 120)
        line = self.proc.stdout.readline().decode().strip() if ready else ""
        if not line.startswith("http://"):
            self.stop()
            raise RuntimeError(f"the test server did not start (first line: {line!r}); see {log_path}")
        self.base_url = line
        # Its later output is not read; send it where it cannot fill a pipe.
        self.stdout_drain = subprocess.Popen(["cat"], stdin=self.proc.stdout, stdout=self.log)

    def request(self, method, path, body=None, key=None):
        data = json.dumps(body).encode() if body is not None else None
        req = urllib.request.Request(self.base_url + path, data=data, method=method)
        if data is not None:
            req.add_header("Content-Type", "application/json")
        if key:
            req.add_header("Authorization", f"Bearer {key}")
        with urllib.request.urlopen(req, timeout=600) as answer:
            payload = answer.read()
        return json.loads(payload) if payload else None

    def stop(self):
        if self.proc.poll() is None:
            self.proc.stdin.close()
            try:
                self.proc.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.proc.terminate()
                self.proc.wait()
        if getattr(self, "stdout_drain", None):
            self.stdout_drain.wait()
        self.log.close()


def median(values):
    values = [v for v in values if v == v]  # drop NaN
    return statistics.median(values) if values else float("nan")


@dataclass
class Row:
    figure: str
    ours: str
    peer: str
    ratio: str
    goal: str = ""
    verdict: str = ""


def fmt_seconds(value):
    return "n/a" if value != value else f"{value:.3f} s"


def fmt_mib(kib):
    return "n/a" if kib != kib else f"{kib / 1024:.1f} MiB"


def ratio_row(figure, ours, peer, goal_limit=None, fmt=fmt_seconds):
    """A row with the medians of both sides and the median of the pairwise ratios."""
    ratios = [o / p for o, p in zip(ours, peer) if p and o == o and p == p]
    r = median(ratios)
    spread = f" ({min(ratios):.2f}–{max(ratios):.2f})" if ratios else ""
    goal = verdict = ""
    if goal_limit is not None:
        goal = f"≤ {goal_limit:g}×"
        verdict = "n/a" if r != r else ("met" if r <= goal_limit else "missed")
    return Row(figure, fmt(median(ours)), fmt(median(peer)), f"{r:.2f}×{spread}" if r == r else "n/a", goal, verdict)
