#!/usr/bin/env python3
"""Builds the .deb with the project's CPack configuration and checks it as a distribution would.

    check_deb.py <build-dir> <scratch-dir>

The package must hold the binaries, the desktop entry, the metainfo, the gzipped man pages, the
command-line tool's shell completions, the icons (scalable and every bitmap size, each PNG of its
directory's size), the copyright file and the Debian changelog; its Depends must come from
dpkg-shlibdeps; the unpacked tree must pass appstreamcli validate-tree; lintian must report no
error. Lintian's warnings are printed.
"""
import glob
import gzip
import os
import shutil
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET

APP_ID = "app.vestrova.quenfold"
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


def gzip_is_reproducible(path):
    """gzip -n leaves the header's time stamp at zero and stores no file name (FLG.FNAME unset)."""
    with open(path, "rb") as f:
        head = f.read(10)
    return head[:2] == b"\x1f\x8b" and head[3] & 0x08 == 0 and head[4:8] == b"\0\0\0\0"


def build_deb(build, scratch):
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    result = subprocess.run(["cpack", "-G", "DEB", "--config", os.path.join(build, "CPackConfig.cmake"), "-B", scratch],
                            cwd=build, capture_output=True, text=True)
    print(result.stdout + result.stderr)
    debs = glob.glob(os.path.join(scratch, "*.deb"))
    if result.returncode != 0 or len(debs) != 1:
        fail("cpack exited %d and made %d packages" % (result.returncode, len(debs)))
        return None
    return debs[0]


def check_contents(deb, tree):
    subprocess.run(["dpkg-deb", "-x", deb, tree], check=True)
    usr = os.path.join(tree, "usr")
    expected = [
        "bin/quenfold",
        "bin/quenfold-testserver",
        "bin/quenfold-cli",
        "share/man/man1/quenfold-cli.1.gz",
        "share/bash-completion/completions/quenfold-cli",
        "share/zsh/vendor-completions/_quenfold-cli",
        "share/applications/%s.desktop" % APP_ID,
        "share/metainfo/%s.metainfo.xml" % APP_ID,
        "share/man/man1/quenfold.1.gz",
        "share/icons/hicolor/scalable/apps/%s.svg" % APP_ID,
        "share/doc/quenfold/copyright",
        "share/doc/quenfold/changelog.Debian.gz",
    ] + ["share/icons/hicolor/%dx%d/apps/%s.png" % (s, s, APP_ID) for s in ICON_SIZES]
    for relative in expected:
        if not os.path.isfile(os.path.join(usr, relative)):
            fail("the package has no /usr/" + relative)

    for size in ICON_SIZES:
        path = os.path.join(usr, "share/icons/hicolor/%dx%d/apps/%s.png" % (size, size, APP_ID))
        if os.path.isfile(path) and png_size(path) != (size, size):
            fail("%s is %r" % (path, png_size(path)))

    for relative in ("share/man/man1/quenfold.1.gz", "share/man/man1/quenfold-cli.1.gz",
                     "share/doc/quenfold/changelog.Debian.gz"):
        path = os.path.join(usr, relative)
        if os.path.isfile(path):
            if not gzip_is_reproducible(path):
                fail("/usr/%s has a name or time stamp in its gzip header" % relative)
            with gzip.open(path, "rt", encoding="utf-8") as f:
                if not f.read().strip():
                    fail("/usr/%s is empty" % relative)

    metainfo = os.path.join(usr, "share/metainfo/%s.metainfo.xml" % APP_ID)
    if os.path.isfile(metainfo):
        for binary in ET.parse(metainfo).getroot().findall("provides/binary"):
            if not os.path.isfile(os.path.join(usr, "bin", binary.text)):
                fail("the metainfo provides %s, which the package does not install" % binary.text)

    result = subprocess.run(["appstreamcli", "validate-tree", "--no-net", "--pedantic", "--explain", tree],
                            capture_output=True, text=True)
    print(result.stdout + result.stderr)
    if result.returncode != 0:
        fail("appstreamcli validate-tree exited %d" % result.returncode)


def check_depends(deb):
    depends = subprocess.run(["dpkg-deb", "--field", deb, "Depends"], capture_output=True, text=True).stdout
    print("Depends: " + depends.strip())
    # dpkg-shlibdeps names the libraries the binaries link; the fixed part adds the Qt plugins.
    for needed in ("libc6", "libqt6core6", "libqt6widgets6", "qt6-qpa-plugins"):
        if needed not in depends:
            fail("Depends lacks " + needed)


def check_lintian(deb):
    result = subprocess.run(["lintian", "--fail-on", "error", "--display-info", "--tag-display-limit", "0", deb],
                            capture_output=True, text=True)
    print("lintian:\n" + result.stdout + result.stderr)
    errors = [line for line in result.stdout.splitlines() if line.startswith("E:")]
    if result.returncode != 0 or errors:
        fail("lintian exited %d with %d errors" % (result.returncode, len(errors)))


def main():
    build, scratch = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    deb = build_deb(build, scratch)
    if deb is not None:
        print("package: " + deb)
        check_contents(deb, os.path.join(scratch, "tree"))
        check_depends(deb)
        check_lintian(deb)
    if failures:
        sys.exit(1)
    print("deb: contents, Depends and lintian checked")


if __name__ == "__main__":
    main()
