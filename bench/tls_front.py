"""A local TLS front offering HTTP/2 (by ALPN) and HTTP/1.1 in front of a quenfold-testserver.

nginx runs as the current user with its own prefix and configuration in a temporary directory, on a
free loopback port, with a certificate issued at run time by a throw-away certificate authority. The
benchmarks trust that authority through SSL_CERT_FILE (the application) and NODE_EXTRA_CA_CERTS (the
Node library); nothing is added to the system's trust. The access log records the protocol of every
request, so a run can say which protocol each side really used.
"""

import collections
import shutil
import socket
import subprocess
import tempfile
import time
from pathlib import Path
from urllib.parse import urlsplit

NGINX_CONF = """\
worker_processes 1;
daemon off;
pid {dir}/nginx.pid;
error_log {dir}/error.log warn;
events {{
    worker_connections 8192;
}}
http {{
    log_format protocols '$server_protocol $request_method $status';
    access_log {dir}/access.log protocols;
    client_body_temp_path {dir}/body;
    proxy_temp_path {dir}/proxy;
    fastcgi_temp_path {dir}/fastcgi;
    uwsgi_temp_path {dir}/uwsgi;
    scgi_temp_path {dir}/scgi;
    upstream testserver {{
        server {upstream};
        keepalive 512;
    }}
    server {{
        listen 127.0.0.1:{port} ssl http2;
        server_name localhost;
        ssl_certificate {dir}/server.pem;
        ssl_certificate_key {dir}/server.key;
        ssl_protocols TLSv1.2 TLSv1.3;
        # As many streams on one connection as the application keeps requests in flight.
        http2_max_concurrent_streams 512;
        keepalive_requests 100000;
        client_max_body_size 0;
        location / {{
            proxy_pass http://testserver;
            proxy_http_version 1.1;
            proxy_set_header Connection "";
            proxy_set_header Host $host;
            proxy_buffering off;
            proxy_request_buffering off;
            proxy_read_timeout 900s;
            proxy_send_timeout 900s;
        }}
    }}
}}
"""


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def run_openssl(args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def make_certificates(directory):
    """A throw-away authority (ca.pem) and a certificate for localhost and 127.0.0.1 it signed."""
    run_openssl(["req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem",
                 "-days", "2", "-subj", "/CN=Quenfold bench authority",
                 "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign"],
                directory)
    run_openssl(["req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr",
                 "-subj", "/CN=localhost"], directory)
    (directory / "server.ext").write_text(
        "subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
        "keyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n")
    run_openssl(["x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                 "-out", "server.pem", "-days", "2", "-extfile", "server.ext"], directory)


class TlsFront:
    """nginx terminating TLS for one test server; `base_url` is its https address."""

    def __init__(self, upstream_url, log_path):
        self.dir = Path(tempfile.mkdtemp(prefix="quenfold-tls-front-"))
        self.proc = None
        try:
            make_certificates(self.dir)
            self.ca_file = self.dir / "ca.pem"
            port = free_port()
            upstream = urlsplit(upstream_url).netloc
            (self.dir / "nginx.conf").write_text(NGINX_CONF.format(dir=self.dir, port=port, upstream=upstream))
            self.log = open(log_path, "ab")
            self.proc = subprocess.Popen(
                ["nginx", "-p", str(self.dir), "-c", str(self.dir / "nginx.conf"), "-e", str(self.dir / "error.log")],
                stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log)
            self.base_url = f"https://localhost:{port}"
            self.access_log = self.dir / "access.log"
            self._wait_listening(port)
        except Exception:
            self.stop()
            raise

    def _wait_listening(self, port):
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise RuntimeError(f"nginx exited with status {self.proc.returncode}: "
                                   f"{(self.dir / 'error.log').read_text(errors='replace')[-2000:]}")
            try:
                with socket.create_connection(("127.0.0.1", port), timeout=1):
                    return
            except OSError:
                time.sleep(0.05)
        raise RuntimeError("nginx did not start listening")

    def log_offset(self):
        return self.access_log.stat().st_size if self.access_log.exists() else 0

    def protocols_since(self, offset):
        """Requests per protocol ("HTTP/2.0", "HTTP/1.1") logged after `offset`."""
        counts = collections.Counter()
        if not self.access_log.exists():
            return counts
        with open(self.access_log, "rb") as log:
            log.seek(offset)
            for line in log.read().decode(errors="replace").splitlines():
                if line.strip():
                    counts[line.split()[0]] += 1
        return counts

    def stop(self):
        if self.proc is not None and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        if getattr(self, "log", None):
            self.log.close()
        shutil.rmtree(self.dir, ignore_errors=True)


def describe(counts):
    """"HTTP/2.0 (2,000 requests)" or a mix, most used first."""
    if not counts:
        return "no request seen"
    return ", ".join(f"{protocol} ({n:,} requests)" for protocol, n in counts.most_common())
