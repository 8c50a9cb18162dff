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
import collections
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
sys.path.insert(0, str(BENCH))

import tls_front  # noqa: E402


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
    peak_file = tempfile.NamedTemporaryFile(prefix="bench-peak-", delete=False)
    peak_file.close()
    # GNU time starts the command and reports its peak resident set. Reading ru_maxrss of a child
    # of this script would count this script's own memory: the kernel carries the peak of the
    # forked copy across exec, which hides any program smaller than the runner.
    argv = ["/usr/bin/time", "-f", "%M", "-o", peak_file.name, "--",
            *[a.replace("{result}", result_file.name) for a in argv]]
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
            if log_path:
                stderr.write(chunk)
            buffer += chunk
            lines = buffer.split(b"\n")
            buffer = lines.pop()
            for line in lines:
                if line.decode("utf-8", "replace").startswith(marker):
                    wall = time.perf_counter() - started
                    break
        # The signal goes to the measured program, GNU time's only child; a program that has
        # already exited has no entry left and needs none.
        try:
            children = Path(f"/proc/{proc.pid}/task/{proc.pid}/children").read_text().split()
        except OSError:
            children = []
        for child in children:
            try:
                os.kill(int(child), signal.SIGTERM)
            except ProcessLookupError:
                pass
        # Drain what is left so the child never blocks on a full pipe while it quits.
        while True:
            ready, _, _ = select.select([proc.stdout], [], [], 10)
            chunk = os.read(proc.stdout.fileno(), 65536) if ready else b""
            if not chunk:
                break
            if log_path:
                stderr.write(chunk)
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
        peak_lines = Path(peak_file.name).read_text().split()
        peak_kib = int(peak_lines[-1]) if peak_lines and peak_lines[-1].isdigit() else float("nan")
    finally:
        os.unlink(result_file.name)
        os.unlink(peak_file.name)
    return Sample(
        wall=wall if wall is not None else float("nan"),
        maxrss_kib=peak_kib,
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


class Context:
    def __init__(self, args):
        self.build = Path(args.build).resolve()
        self.runs = args.runs
        self.warmup = args.warmup
        self.scratch = Path(tempfile.mkdtemp(prefix="quenfold-bench-"))
        self.logs = Path(args.logs).resolve() if args.logs else self.scratch / "logs"
        self.logs.mkdir(parents=True, exist_ok=True)
        self.testserver = self.build / "tools" / "testserver" / "quenfold-testserver"
        self.node = args.node
        self.notes = []
        # Tables that benchmarks measuring in one process print themselves (B7).
        self.texts = []

    def program(self, name):
        return str(self.build / "bench" / name)

    def server(self, name, accounts, faults=None):
        """A test server holding generated accounts: (key, files, stores) each."""
        args = []
        for key, files, stores in accounts:
            args += ["--generate", f"{key}:{files}:{stores}"]
        server = TestServer(self.testserver, args, self.logs / f"{name}-server.log")
        if faults:
            server.request("POST", "/__control/faults", faults)
        return server


class Transport:
    """How a benchmark reaches its test server: directly over plain HTTP/1.1, or through the local TLS
    front, which offers HTTP/2 by ALPN and logs the protocol of every request."""

    def __init__(self, ctx, name, server, tls):
        self.front = tls_front.TlsFront(server.base_url, ctx.logs / f"{name}-front.log") if tls else None
        self.base_url = self.front.base_url if tls else server.base_url
        self.protocols = {"ours": collections.Counter(), "peer": collections.Counter()}
        self._offset = 0
        self._warmup = ctx.warmup

    def env(self, base=None):
        env = dict(base if base is not None else os.environ)
        if self.front:
            env["SSL_CERT_FILE"] = str(self.front.ca_file)
            env["NODE_EXTRA_CA_CERTS"] = str(self.front.ca_file)
        return env

    def before_run(self, index, side):
        if self.front:
            self._offset = self.front.log_offset()

    def after_run(self, index, side):
        if self.front and index >= self._warmup:
            self.protocols[side].update(self.front.protocols_since(self._offset))

    def rows(self):
        if not self.front:
            return []
        return [Row("protocol used (the front's access log, counted runs)", tls_front.describe(self.protocols["ours"]),
                    tls_front.describe(self.protocols["peer"]), "")]

    def stop(self):
        if self.front:
            self.front.stop()


def run_pairs(ctx, name, ours, peer, *, before_run=None, after_run=None, marker_ours=None, marker_peer=None,
              env=None, timeout=900):
    """Runs warm-up and counted pairs; `ours` and `peer` map a run index to an argument list."""
    samples = {"ours": [], "peer": []}
    total = ctx.warmup + ctx.runs
    for index in range(total):
        sides = [("ours", ours, marker_ours), ("peer", peer, marker_peer)]
        if index % 2 == 1:
            sides.reverse()
        for side, argv_for, marker in sides:
            if before_run:
                before_run(index, side)
            sample = run_measured(argv_for(index), env=env, marker=marker, timeout=timeout,
                                  log_path=ctx.logs / f"{name}-{side}.log")
            if after_run:
                after_run(index, side, sample)
            counted = index >= ctx.warmup
            label = f"run {index - ctx.warmup + 1}/{ctx.runs}" if counted else "warm-up"
            log(f"{name} {side} {label}: {sample.wall:.3f} s wall, {sample.maxrss_kib / 1024:.0f} MiB peak, "
                f"status {sample.status}, {json.dumps(sample.record)}")
            if sample.status != 0:
                raise RuntimeError(f"{name}: {side} exited with status {sample.status}; see {ctx.logs}")
            if counted:
                samples[side].append(sample)
    return samples["ours"], samples["peer"]


def figure(samples, key):
    return [s.record.get(key, float("nan")) for s in samples]


# --- B1: batch delete --------------------------------------------------------------------------

DELETE_FILES = 2000
DELETE_LATENCY_MS = 50


def bench_delete(ctx, tls=False):
    pairs = ctx.warmup + ctx.runs
    keys = {(i, side): f"sk-bench-delete-{i}-{side}" for i in range(pairs) for side in ("ours", "peer")}
    # Only the deletions wait; the listing before them is not timed.
    faults = {"rules": [{"method": "DELETE", "path": "/v1/files/*", "latency_ms": DELETE_LATENCY_MS}]}
    name = "B1-TLS" if tls else "B1"
    server = ctx.server(name, [(key, DELETE_FILES, 0) for key in keys.values()], faults)
    transport = None
    try:
        transport = Transport(ctx, name, server, tls)
        high_water = {}

        def before_run(index, side):
            server.request("POST", "/__control/reset")
            transport.before_run(index, side)

        def after_run(index, side, sample):
            high_water[(index, side)] = server.request("GET", "/__control/stats").get("max_in_flight")
            transport.after_run(index, side)

        def argv(side, program):
            return lambda i: [*program, "--base-url", transport.base_url, "--key", keys[(i, side)],
                              "--result", "{result}"]

        ours, peer = run_pairs(ctx, name, argv("ours", [ctx.program("bench_delete")]),
                               argv("peer", [ctx.node, str(BENCH / "peers" / "delete_files.mjs")]),
                               before_run=before_run, after_run=after_run, env=transport.env())
    finally:
        if transport:
            transport.stop()
        server.stop()

    for side, samples in (("ours", ours), ("peer", peer)):
        for s in samples:
            if s.record.get("count") != DELETE_FILES or s.record.get("succeeded") != DELETE_FILES:
                ctx.notes.append(f"{name} {side}: a run deleted {s.record.get('succeeded')} of {s.record.get('count')} "
                                 f"listed files (expected {DELETE_FILES})")
    ideal = DELETE_FILES * DELETE_LATENCY_MS / 1000
    concurrency = lambda samples: [ideal / t for t in figure(samples, "seconds")]  # noqa: E731
    counted = range(ctx.warmup, ctx.warmup + ctx.runs)
    rows = [
        ratio_row("delete 2,000 files (wall)", figure(ours, "seconds"), figure(peer, "seconds"), 1.0),
    ]
    c_ours, c_peer = median(concurrency(ours)), median(concurrency(peer))
    rows.append(Row("effective concurrency (2,000 × 50 ms / wall)", f"{c_ours:.0f}", f"{c_peer:.0f}", "", "≥ 150",
                    "met" if c_ours >= 150 else "missed"))
    hw_ours = [high_water.get((i, "ours")) for i in counted]
    hw_peer = [high_water.get((i, "peer")) for i in counted]
    if all(v is not None for v in hw_ours + hw_peer):
        rows.append(Row("requests in flight at once (server high-water)", f"{median(hw_ours):.0f}",
                        f"{median(hw_peer):.0f}", ""))
    rows.append(ratio_row("whole process (wall)", [s.wall for s in ours], [s.wall for s in peer]))
    rows.append(ratio_row("whole process CPU (user + system)", [s.cpu for s in ours], [s.cpu for s in peer]))
    rows.append(ratio_row("whole process peak RSS", [s.maxrss_kib for s in ours], [s.maxrss_kib for s in peer],
                          fmt=fmt_mib))
    rows.extend(transport.rows())
    title = "B1 batch delete over TLS (local front offering HTTP/2)" if tls else "B1 batch delete"
    return title, "the application's batch delete (200 in flight)", "official Node library, 200 at a time", rows


# --- B6: batch delete under a rate limit ------------------------------------------------------

LIMITED_FILES = 10_000
LIMITED_RPS = 500
LIMITED_BURST = 500
LIMITED_GOAL = 1.1


def bench_delete_limited(ctx):
    """10,000 deletions against 500 requests per second (burst 500), 50 ms per answer: the floor is
    10,000 / 500 = 20 s. The peer is the official library with 200 calls at a time and its default
    retries (2), as a script would use it."""
    pairs = ctx.warmup + ctx.runs
    keys = {(i, side): f"sk-bench-limited-{i}-{side}" for i in range(pairs) for side in ("ours", "peer")}
    faults = {"rules": [{"method": "DELETE", "path": "/v1/files/*", "latency_ms": DELETE_LATENCY_MS}]}
    server = ctx.server("limited", [(key, LIMITED_FILES, 0) for key in keys.values()], faults)
    limit = {"requests_per_second": LIMITED_RPS, "burst": LIMITED_BURST}
    try:
        def before_run(index, side):
            server.request("POST", "/__control/reset")
            # Setting the limit again fills every bucket, so each run starts with a full burst.
            server.request("POST", "/__control/rate_limit", limit)

        def argv(side, program, extra=()):
            return lambda i: [*program, "--base-url", server.base_url, "--key", keys[(i, side)],
                              "--result", "{result}", *extra]

        ours, peer = run_pairs(ctx, "B6", argv("ours", [ctx.program("bench_delete")]),
                               argv("peer", [ctx.node, str(BENCH / "peers" / "delete_files.mjs")],
                                    ("--max-retries", "2")),
                               before_run=before_run, timeout=1800)
    finally:
        server.request("POST", "/__control/rate_limit", {})
        server.stop()

    floor = LIMITED_FILES / LIMITED_RPS
    failed = lambda samples: [s.record.get("count", 0) - s.record.get("succeeded", 0) for s in samples]  # noqa: E731
    t_ours = figure(ours, "seconds")
    rows = [
        Row(f"delete 10,000 files at {LIMITED_RPS} req/s (wall; floor {floor:.0f} s)", fmt_seconds(median(t_ours)),
            fmt_seconds(median(figure(peer, "seconds"))), f"{median(t_ours) / floor:.2f}× the floor",
            f"≤ {LIMITED_GOAL:g}× floor", "met" if median(t_ours) <= LIMITED_GOAL * floor else "missed"),
        Row("files not deleted (median of runs)", f"{median(failed(ours)):.0f}", f"{median(failed(peer)):.0f}", ""),
        ratio_row("whole process CPU (user + system)", [s.cpu for s in ours], [s.cpu for s in peer]),
        ratio_row("whole process peak RSS", [s.maxrss_kib for s in ours], [s.maxrss_kib for s in peer], fmt=fmt_mib),
    ]
    for side, samples in (("ours", ours), ("peer", peer)):
        for s in samples:
            if s.record.get("count") != LIMITED_FILES:
                ctx.notes.append(f"B6 {side}: a run listed {s.record.get('count')} files (expected {LIMITED_FILES})")
    return "B6 batch delete under a rate limit", "the application's batch delete (adaptive window, 429 waits)", \
        "official Node library, 200 at a time, default retries", rows


# --- B2: listing -------------------------------------------------------------------------------

LIST_FILES = 100_000


def bench_list(ctx, tls=False):
    key = "sk-bench-list"
    name = "B2-TLS" if tls else "B2"
    server = ctx.server(name, [(key, LIST_FILES, 0)])
    transport = None
    try:
        transport = Transport(ctx, name, server, tls)
        argv = lambda program: lambda i: [*program, "--base-url", transport.base_url, "--key", key,  # noqa: E731
                                          "--result", "{result}"]
        ours, peer = run_pairs(ctx, name, argv([ctx.program("bench_list")]),
                               argv([ctx.node, str(BENCH / "peers" / "list_files.mjs")]),
                               before_run=transport.before_run,
                               after_run=lambda index, side, sample: transport.after_run(index, side),
                               env=transport.env(dict(os.environ, QT_QPA_PLATFORM="offscreen")))
    finally:
        if transport:
            transport.stop()
        server.stop()

    for side, samples in (("ours", ours), ("peer", peer)):
        for s in samples:
            if s.record.get("count") != LIST_FILES:
                ctx.notes.append(f"{name} {side}: a run listed {s.record.get('count')} files (expected {LIST_FILES})")
    per_file = lambda samples: [  # noqa: E731
        (s.record["peak_kib"] - s.record["rss_before_kib"]) * 1024 / max(1, s.record["count"]) for s in samples]
    rows = [
        ratio_row("list 100,000 files, pages of 10,000 (wall)", figure(ours, "seconds"), figure(peer, "seconds"), 1.0),
        ratio_row("whole process CPU (user + system)", [s.cpu for s in ours], [s.cpu for s in peer]),
        ratio_row("peak memory growth per listed file", per_file(ours), per_file(peer),
                  fmt=lambda b: "n/a" if b != b else f"{b:.0f} B"),
        ratio_row("whole process peak RSS", [s.maxrss_kib for s in ours], [s.maxrss_kib for s in peer], fmt=fmt_mib),
    ]
    stalls = figure(ours, "longest_stall_ms")
    if all(v == v for v in stalls):
        rows.append(Row("longest event-loop stall while listing (window not answering)", f"{median(stalls):.0f} ms",
                        "", f"max of runs {max(stalls):.0f} ms", "≤ 50 ms", "met" if max(stalls) <= 50 else "missed"))
    rows.extend(transport.rows())
    title = "B2 listing over TLS (local front offering HTTP/2)" if tls else "B2 listing"
    return title, "first page + every next page into the table model", "official Node library's auto-pagination", \
        rows


# --- B3: upload --------------------------------------------------------------------------------

UPLOAD_BYTES = 1 << 30


def make_upload_file(path):
    # Incompressible content, written once and then read from the page cache by both sides.
    chunk = 8 << 20
    with open(path, "wb") as out, open("/dev/urandom", "rb") as source:
        for _ in range(UPLOAD_BYTES // chunk):
            out.write(source.read(chunk))


def bench_upload(ctx):
    key = "sk-bench-upload"
    upload = ctx.scratch / "upload-1GiB.bin"
    make_upload_file(upload)
    # The key reaches curl through a header file, never its command line.
    header = ctx.scratch / "auth-header"
    header.touch(mode=0o600)
    header.write_text(f"Authorization: Bearer {key}\n")
    server = ctx.server("upload", [(key, 1, 0)])
    try:
        ours = lambda i: [ctx.program("bench_upload"), "--base-url", server.base_url, "--key", key,  # noqa: E731
                          "--file", str(upload), "--purpose", "assistants", "--result", "{result}"]
        # curl prints its own transfer time as the result record; Expect is switched off because
        # the application does not send it either.
        peer = lambda i: ["sh", "-c", 'exec "$@" > "$0"', "{result}", "curl", "-sS", "-o", "/dev/null",  # noqa: E731
                          "-H", f"@{header}", "-H", "Expect:",
                          "-F", f"file=@{upload};type=application/octet-stream", "-F", "purpose=assistants",
                          "-w", '{"seconds": %{time_total}, "http_code": %{http_code}}',
                          f"{server.base_url}/v1/files"]
        ours_s, peer_s = run_pairs(ctx, "B3", ours, peer)
    finally:
        server.stop()
        upload.unlink(missing_ok=True)

    for s in ours_s:
        if not s.record.get("ok"):
            ctx.notes.append("B3 ours: an upload reported failure")
    for s in peer_s:
        if s.record.get("http_code") != 200:
            ctx.notes.append(f"B3 curl: an upload answered HTTP {s.record.get('http_code')}")
    growth = [(s.record["peak_kib"] - s.record["rss_before_kib"]) for s in ours_s]
    g = median(growth)
    rows = [
        ratio_row("upload 1 GiB (wall)", figure(ours_s, "seconds"), figure(peer_s, "seconds"), 1.2),
        ratio_row("whole process CPU (user + system)", [s.cpu for s in ours_s], [s.cpu for s in peer_s]),
        Row("peak resident growth during the upload", fmt_mib(g), "", "", "≤ 64 MiB",
            "met" if g <= 64 * 1024 else "missed"),
        ratio_row("whole process peak RSS", [s.maxrss_kib for s in ours_s], [s.maxrss_kib for s in peer_s],
                  fmt=fmt_mib),
    ]
    return "B3 upload", "ViewModel::uploadProfileFile of a file on disk", "curl, same multipart form", rows


# --- B4: start-up ------------------------------------------------------------------------------

STORES_REQUESTED = "DEBUG: Directly fetching stores for profile "
FLOOR_SHOWN = "BENCH: window shown"


def bench_startup(ctx):
    if not os.environ.get("DISPLAY"):
        raise RuntimeError("B4 needs an X display (scripts/bench starts Xvfb)")
    key = "sk-bench-startup"
    server = ctx.server("startup", [(key, 20, 5)])
    try:
        config_home = ctx.scratch / "startup-config"
        config_home.mkdir()
        env = dict(os.environ, XDG_CONFIG_HOME=str(config_home), QT_QPA_PLATFORM="xcb")
        seeded = run_measured([ctx.program("bench_seed_profile"), "--base-url", server.base_url, "--key", key,
                               "--result", "{result}"], env=env, log_path=ctx.logs / "B4-seed.log")
        if seeded.status != 0:
            raise RuntimeError(f"B4: saving the benchmark profile failed ({seeded.record}); see {ctx.logs}")
        ours, floor = run_pairs(ctx, "B4", lambda i: [str(ctx.build / "quenfold")],
                                lambda i: [ctx.program("bench_floor_window")], marker_ours=STORES_REQUESTED,
                                marker_peer=FLOOR_SHOWN, env=env, timeout=120)
    finally:
        server.stop()
    rows = [
        ratio_row("launch to window shown (ours: stores requested)", [s.wall for s in ours], [s.wall for s in floor],
                  1.5),
        ratio_row("whole process peak RSS", [s.maxrss_kib for s in ours], [s.maxrss_kib for s in floor], fmt=fmt_mib),
    ]
    return "B4 start-up", "the quenfold binary under Xvfb", "a minimal Qt Widgets window (floor)", rows


# --- B5: sorting -------------------------------------------------------------------------------


def bench_sort(ctx):
    """The table's own sort benchmark measures both sides in one process and prints its table."""
    program = Path(ctx.program("sort_bench"))
    if not program.exists():
        raise RuntimeError("B5: bench/sort_bench was not built")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    out = subprocess.run([str(program)], env=env, capture_output=True, text=True, timeout=1800)
    (ctx.logs / "B5-sort.log").write_text(out.stdout + out.stderr)
    if out.returncode != 0:
        raise RuntimeError(f"B5: sort_bench exited with status {out.returncode}; see {ctx.logs}")
    return out.stdout.strip()


# --- B7: filtering and the clean-up views -------------------------------------------------------


def bench_find(ctx):
    """Like B5, find_bench measures both sides in one process and prints its own table."""
    program = Path(ctx.program("find_bench"))
    if not program.exists():
        raise RuntimeError("B7: bench/find_bench was not built")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    out = subprocess.run([str(program)], env=env, capture_output=True, text=True, timeout=1800)
    (ctx.logs / "B7-find.log").write_text(out.stdout + out.stderr)
    if out.returncode != 0:
        raise RuntimeError(f"B7: find_bench exited with status {out.returncode}; see {ctx.logs}")
    return ("B7", out.stdout.strip())


# --- table and main ----------------------------------------------------------------------------


def render(results, sort_text, ctx, seconds):
    lines = []
    lines.append(f"Machine: {os.cpu_count()} CPUs, {platform.machine()}, Linux {platform.release()}; "
                 f"{ctx.runs} counted pairs after {ctx.warmup} warm-up pair(s), order swapped every pair; "
                 f"{seconds:.0f} s in all.")
    lines.append("")
    lines.append("| benchmark | figure | ours (median) | peer (median) | ours / peer (median, min–max of pairs) "
                 "| goal | verdict |")
    lines.append("|---|---|---|---|---|---|---|")
    for title, ours_desc, peer_desc, rows in results:
        for n, row in enumerate(rows):
            head = f"{title}<br>ours: {ours_desc}<br>peer: {peer_desc}" if n == 0 else ""
            lines.append(f"| {head} | {row.figure} | {row.ours} | {row.peer} | {row.ratio} | {row.goal} "
                         f"| {row.verdict} |")
    if sort_text:
        lines.append("")
        lines.append("B5 sorting 100,000 rows (the table model's sort against std::stable_sort over the same raw "
                     "values, measured in one process):")
        lines.append("")
        lines.append("```")
        lines.append(sort_text)
        lines.append("```")
    for text in ctx.texts:
        lines.append("")
        lines.append("```")
        lines.append(text)
        lines.append("```")
    if ctx.notes:
        lines.append("")
        lines.append("Notes:")
        lines.extend(f"- {note}" for note in ctx.notes)
    return "\n".join(lines)


BENCHMARKS = {"B1": bench_delete, "B1-TLS": lambda ctx: bench_delete(ctx, tls=True), "B2": bench_list,
              "B2-TLS": lambda ctx: bench_list(ctx, tls=True), "B3": bench_upload, "B4": bench_startup,
              "B5": bench_sort, "B6": bench_delete_limited, "B7": bench_find}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True, help="build directory holding the benchmark programs")
    parser.add_argument("--runs", type=int, default=5, help="counted pairs per benchmark")
    parser.add_argument("--warmup", type=int, default=1, help="pairs run first and not counted")
    parser.add_argument("--only", default="B1,B1-TLS,B2,B2-TLS,B3,B4,B5,B6,B7",
                        help="comma-separated benchmarks to run")
    parser.add_argument("--node", default="node")
    parser.add_argument("--logs", help="directory for the programs' diagnostic output")
    parser.add_argument("--output", help="also write the table to this file")
    args = parser.parse_args()
    ctx = Context(args)
    started = time.perf_counter()
    results, sort_text, failed = [], "", False
    for name in [n.strip() for n in args.only.split(",") if n.strip()]:
        log(f"running {name}")
        try:
            outcome = BENCHMARKS[name](ctx)
        except Exception as error:  # one benchmark failing must not hide the others' figures
            log(f"{name} failed: {error}")
            if os.environ.get("QUENFOLD_BENCH_TRACE"):
                import traceback
                traceback.print_exc()
            ctx.notes.append(f"{name} did not complete: {error}")
            failed = True
            continue
        # B7 gives ("B7", text); the side-by-side benchmarks give (title, ours, peer, rows).
        if isinstance(outcome, tuple) and len(outcome) == 2:
            ctx.texts.append(outcome[1])
        elif isinstance(outcome, str):
            sort_text = outcome
        else:
            results.append(outcome)
    table = render(results, sort_text, ctx, time.perf_counter() - started)
    print(table, flush=True)
    if args.output:
        Path(args.output).write_text(table + "\n")
    log(f"program output kept in {ctx.logs}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
