#!/usr/bin/env python3
"""Checks a man page: it renders without a warning, and says what the program's --help says.

    check_manpage.py <page.1> <binary>

Every option, key and command of the help text must be a tagged paragraph of the man page's
OPTIONS, KEYS IN THE FILE TABLE or COMMANDS, with the same words, and those sections hold no other
tagged paragraph; a section is in both or in neither, and OPTIONS in both. The version in the
page's title is the one the program reports.
"""
import os
import re
import subprocess
import sys

SECTIONS = {"Options:": "OPTIONS", "Keys in the file table:": "KEYS IN THE FILE TABLE", "Commands:": "COMMANDS"}

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message)


def run(command, env_extra):
    env = dict(os.environ, **env_extra)
    return subprocess.run(command, capture_output=True, text=True, env=env)


def check_renders_cleanly(page):
    for command, env in (
        (["groff", "-man", "-ww", "-z", page], {"LC_ALL": "C.UTF-8"}),
        (["man", "--warnings", "-l", page], {"LC_ALL": "C.UTF-8", "MANWIDTH": "80"}),
        (["man", "--warnings", "-l", page], {"LC_ALL": "C", "MANWIDTH": "80"}),
    ):
        result = run(command, env)
        if result.returncode != 0 or result.stderr.strip():
            fail("%s (%s) exited %d: %s" % (" ".join(command), env, result.returncode, result.stderr.strip()))


def help_entries(binary):
    """{section title: [(keys, description)]} from the help text's indented two-column lines."""
    result = run([binary, "--help"], {})
    if result.returncode != 0:
        fail("%s --help exited %d" % (binary, result.returncode))
    entries, current = {}, None
    for line in result.stdout.splitlines():
        if line in SECTIONS:
            current = SECTIONS[line]
            entries[current] = []
        elif current and line.startswith("  "):
            keys, _, description = line.strip().partition("  ")
            entries[current].append((keys.strip(), description.strip()))
        elif not line.strip():
            current = None
    return entries


def rendered_sections(page):
    """Section name -> text of the rendered page, one paragraph per line, spaces collapsed."""
    # One very long line per paragraph, so nothing is hyphenated or broken inside a tag.
    text = run(["man", "-l", page], {"LC_ALL": "C", "MANWIDTH": "2000"}).stdout
    sections, name = {}, None
    for line in text.splitlines():
        if line and not line[0].isspace():
            name = line.strip()
            sections[name] = []
        elif name:
            sections[name].append(line.strip())
    return {key: re.sub(r"[ \t]+", " ", "\n".join(lines)) for key, lines in sections.items()}


def tagged_paragraph_counts(page):
    counts, name = {}, None
    with open(page, encoding="utf-8") as f:
        for line in f:
            if line.startswith(".SH "):
                name = line[4:].strip().strip('"')
                counts[name] = 0
            elif line.startswith(".TP") and name:
                counts[name] += 1
    return counts


def main():
    page, binary = sys.argv[1], sys.argv[2]
    check_renders_cleanly(page)

    entries = help_entries(binary)
    sections = rendered_sections(page)
    counts = tagged_paragraph_counts(page)
    for section in SECTIONS.values():
        body = sections.get(section)
        if not entries.get(section):
            if section == "OPTIONS" or body is not None:
                fail("the help text has no %s" % section)
            continue
        if body is None:
            fail("the man page has no section %s" % section)
            continue
        paragraphs = body.split("\n")
        for keys, description in entries[section]:
            # A tag that fits in the indent shares its line with the text; a longer one stands above it.
            joined = [paragraphs[i] + " " + paragraphs[i + 1] for i in range(len(paragraphs) - 1)]
            if not any(p == keys + " " + description or p.startswith(keys + " " + description + " ")
                       for p in paragraphs + joined):
                fail("%s: no paragraph '%s' with '%s'" % (section, keys, description))
        if counts.get(section) != len(entries[section]):
            fail("%s: %s tagged paragraphs in the man page, %d entries in --help"
                 % (section, counts.get(section), len(entries[section])))

    version = run([binary, "--version"], {}).stdout.strip()
    with open(page, encoding="utf-8") as f:
        title = next((line for line in f if line.startswith(".TH ")), "")
    match = re.search(r'"Quenfold ([0-9.]+)"', title)
    # "Quenfold 1.0.0-1" from the application, "quenfold-cli 1.0.0-1" from the command-line tool.
    names = ("Quenfold", os.path.basename(binary))
    if not match or not any(version.startswith("%s %s-" % (name, match.group(1))) for name in names):
        fail("the title line %r does not match the version %r" % (title.strip(), version))

    if failures:
        sys.exit(1)
    print("man page: %s entries checked against --help, %s" % (sum(len(v) for v in entries.values()), version))


if __name__ == "__main__":
    main()
