#!/usr/bin/env python3
"""Validates the AppStream metainfo and checks what it points at.

    check_metainfo.py <source-dir> <project-version>

appstreamcli must accept the file offline; the launchable names the desktop entry of the package,
whose icon is the component's id; the newest release is the project's version; every screenshot
URL names a PNG of the repository (by its path after the home page) with the stated size.
"""
import configparser
import os
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET

COMPONENT_ID = "app.vestrova.quenfold"
SCREENSHOT_BASE = "https://vestrova.app/quenfold/"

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


def main():
    source, version = sys.argv[1], sys.argv[2]
    packaging = os.path.join(source, "packaging")
    metainfo = os.path.join(packaging, COMPONENT_ID + ".metainfo.xml")

    result = subprocess.run(["appstreamcli", "validate", "--no-net", "--pedantic", "--explain", metainfo],
                            capture_output=True, text=True)
    print(result.stdout + result.stderr)
    if result.returncode != 0:
        fail("appstreamcli validate exited with %d" % result.returncode)

    root = ET.parse(metainfo).getroot()
    if root.findtext("id") != COMPONENT_ID:
        fail("component id is %r" % root.findtext("id"))

    launchables = [e.text for e in root.findall("launchable") if e.get("type") == "desktop-id"]
    if launchables != [COMPONENT_ID + ".desktop"]:
        fail("desktop-id launchables are %r" % launchables)
    else:
        desktop = os.path.join(packaging, launchables[0])
        if not os.path.isfile(desktop):
            fail("the launchable %s is not in packaging/" % launchables[0])
        else:
            entry = configparser.ConfigParser(interpolation=None)
            entry.optionxform = str
            entry.read(desktop, encoding="utf-8")
            icon = entry.get("Desktop Entry", "Icon", fallback=None)
            if icon != COMPONENT_ID:
                fail("the desktop entry's icon is %r, not the component id" % icon)

    releases = root.findall("releases/release")
    if not releases:
        fail("no release listed")
    elif releases[0].get("version") != version:
        fail("the newest release is %r, the project's version is %r" % (releases[0].get("version"), version))

    images = root.findall("screenshots/screenshot/image")
    if not images:
        fail("no screenshot")
    for image in images:
        url = (image.text or "").strip()
        if not url.startswith(SCREENSHOT_BASE):
            fail("screenshot %r is not under %s" % (url, SCREENSHOT_BASE))
            continue
        relative = url[len(SCREENSHOT_BASE):]
        path = os.path.normpath(os.path.join(source, relative))
        if not path.startswith(os.path.join(source, "")) or not os.path.isfile(path):
            fail("screenshot %r has no file %s in the repository" % (url, relative))
            continue
        size = png_size(path)
        stated = (int(image.get("width", "0")), int(image.get("height", "0")))
        if size is None:
            fail("%s is not a PNG" % relative)
        elif size != stated:
            fail("%s is %dx%d, the metainfo says %dx%d" % (relative, *size, *stated))

    if failures:
        sys.exit(1)
    print("metainfo: %d screenshots, release %s" % (len(images), version))


if __name__ == "__main__":
    main()
