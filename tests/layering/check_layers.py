#!/usr/bin/env python3
"""Fails when the sources under src/ break the layering of the folders.

Each folder under src/ is a layer and may include only the layers below it; ui/browser and
ui/window sit side by side and never include each other; cli (the command-line tool) sits on the
view model beside ui/ and nothing includes it. Qt Widgets may appear only in ui/ and
app/, Qt Network only in api/ and in the reachability monitor of platform/. Each folder builds
from an explicit list of sources, so no CMakeLists.txt under src/ globs, and every source file
of a folder is named in its CMakeLists.txt.

Usage: check_layers.py --src <src dir> --qt-include <dir> [--qt-include <dir> ...]
The Qt include directories are those of Qt6::Core; the Widgets and Network header names are read
from the QtWidgets and QtNetwork folders beside them.
"""

import argparse
import os
import re
import sys

# Lowest first. Folders of equal rank may not include each other.
LAYERS = [
    ("util", 0),
    ("model", 1),
    ("platform", 2),
    ("api", 3),
    ("viewmodel", 4),
    ("ui/common", 5),
    ("ui/browser", 6),
    ("ui/window", 6),
    ("app", 7),
    # The command-line tool sits on the view model beside the widgets, and never reaches them.
    ("cli", 5),
]
# Programs of their own: no other folder includes them.
APPLICATION_FOLDERS = ("cli",)
WIDGET_FOLDERS = ("ui/common", "ui/browser", "ui/window", "app")
NETWORK_FOLDERS = ("api",)
NETWORK_FILES = ("platform/ReachabilityMonitor.h", "platform/ReachabilityMonitor.cpp")
SOURCE_SUFFIXES = (".h", ".cpp")
LISTED_SUFFIXES = (".h", ".cpp", ".qrc")

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def layer_of(relative_path):
    """The layer folder a path relative to src/ belongs to, or None."""
    for folder, _ in LAYERS:
        if relative_path == folder or relative_path.startswith(folder + "/"):
            return folder
    return None


def rank_of(folder):
    return dict(LAYERS)[folder]


def module_headers(include_dirs, module):
    """The class header names (QWidget, QNetworkReply, ...) of a Qt module, read from its folder."""
    for directory in include_dirs:
        for candidate in (os.path.join(directory, module), os.path.join(os.path.dirname(directory), module)):
            if os.path.isdir(candidate):
                return {name for name in os.listdir(candidate) if name.startswith("Q") and "." not in name}
    return set()


def is_module_include(target, module, headers):
    if target == module or target.startswith(module + "/"):
        return True
    return target in headers


def check_includes(src, widget_headers, network_headers):
    problems = []
    for root, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(root, name)
            relative = os.path.relpath(path, src).replace(os.sep, "/")
            own = layer_of(relative)
            if own is None:
                problems.append(f"{relative}: not inside a layer folder")
                continue
            with open(path, encoding="utf-8") as handle:
                lines = handle.readlines()
            for number, line in enumerate(lines, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                kind, target = match.groups()
                where = f"{relative}:{number}"
                if kind == '"':
                    if "/" not in target:
                        problems.append(f"{where}: include \"{target}\" by its path from src/")
                        continue
                    other = layer_of(target)
                    if other is None:
                        problems.append(f"{where}: \"{target}\" is not in a layer folder")
                    elif other in APPLICATION_FOLDERS and other != own:
                        problems.append(f"{where}: {own} includes the {other} program (\"{target}\")")
                    elif other != own and rank_of(other) >= rank_of(own):
                        if rank_of(other) == rank_of(own):
                            problems.append(f"{where}: {own} includes its sibling {other} (\"{target}\")")
                        else:
                            problems.append(f"{where}: {own} includes the higher layer {other} (\"{target}\")")
                    continue
                if is_module_include(target, "QtWidgets", widget_headers) and own not in WIDGET_FOLDERS:
                    problems.append(f"{where}: Qt Widgets header <{target}> outside ui/ and app/")
                if is_module_include(target, "QtNetwork", network_headers) and not (
                    own in NETWORK_FOLDERS or relative in NETWORK_FILES
                ):
                    problems.append(f"{where}: Qt Network header <{target}> outside api/ and the reachability monitor")
    return problems


def check_build_files(src):
    problems = []
    for folder, _ in LAYERS:
        directory = os.path.join(src, folder)
        cmake = os.path.join(directory, "CMakeLists.txt")
        if not os.path.isfile(cmake):
            problems.append(f"{folder}: no CMakeLists.txt")
            continue
        with open(cmake, encoding="utf-8") as handle:
            text = handle.read()
        code = "\n".join(line.split("#", 1)[0] for line in text.splitlines())
        if re.search(r"\bfile\s*\(\s*GLOB", code, re.IGNORECASE):
            problems.append(f"{folder}/CMakeLists.txt: globs its sources; list them")
        if "Qt6::Widgets" in code and folder not in WIDGET_FOLDERS:
            problems.append(f"{folder}/CMakeLists.txt: links Qt6::Widgets outside ui/ and app/")
        if "Qt6::Network" in code and folder not in NETWORK_FOLDERS + ("platform",):
            problems.append(f"{folder}/CMakeLists.txt: links Qt6::Network outside api/ and platform/")
        listed = set(re.findall(r"[\w/.-]+", code))
        for root, dirs, files in os.walk(directory):
            # A nested layer (ui/common inside ui/) is checked on its own.
            dirs[:] = [d for d in dirs if layer_of(os.path.relpath(os.path.join(root, d), src).replace(os.sep, "/")) == folder]
            for name in files:
                if name.endswith(LISTED_SUFFIXES):
                    relative = os.path.relpath(os.path.join(root, name), directory).replace(os.sep, "/")
                    if relative not in listed:
                        problems.append(f"{folder}/{relative}: not listed in {folder}/CMakeLists.txt")
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--src", required=True)
    parser.add_argument("--qt-include", action="append", default=[])
    args = parser.parse_args()

    widget_headers = module_headers(args.qt_include, "QtWidgets")
    network_headers = module_headers(args.qt_include, "QtNetwork")
    # Without the header lists the check would pass on anything.
    if "QWidget" not in widget_headers or "QNetworkReply" not in network_headers:
        print("check_layers: cannot find the QtWidgets and QtNetwork headers from " + ", ".join(args.qt_include))
        return 2

    problems = check_includes(args.src, widget_headers, network_headers) + check_build_files(args.src)
    for problem in problems:
        print(problem)
    if problems:
        print(f"check_layers: {len(problems)} problem(s)")
        return 1
    print("check_layers: the layers hold")
    return 0


if __name__ == "__main__":
    sys.exit(main())
