#!/usr/bin/env python3
"""Checks the shell completion of quenfold-cli: the bash one offers the commands the program's
--help lists, and the right words after each part of a command line; the zsh one parses (when zsh
is installed).

    check_completion.py <quenfold-cli.bash> <_quenfold-cli> <quenfold-cli binary>

Each case completes one command line in a fresh bash with the file sourced (without the
bash-completion package, so its own fall-backs are what runs).
"""
import shutil
import os
import subprocess
import sys

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message)


def complete(script, words):
    """The candidates bash offers for the last of `words` (the word being typed)."""
    program = (
        'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMPREPLY=(); _quenfold_cli; '
        'printf "%s\\n" "${COMPREPLY[@]}"'
    )
    result = subprocess.run(["bash", "--norc", "--noprofile", "-c", program, "bash", script] + words,
                            capture_output=True, text=True, env=dict(os.environ, LC_ALL="C"))
    if result.returncode != 0 or result.stderr:
        fail("completing %r: exit %d, %s" % (words, result.returncode, result.stderr.strip()))
    return sorted(line for line in result.stdout.splitlines() if line)


def help_commands(binary):
    """{group: [actions]} from the Commands section of --help."""
    text = subprocess.run([binary, "--help"], capture_output=True, text=True).stdout
    commands, inside = {}, False
    for line in text.splitlines():
        if line == "Commands:":
            inside = True
        elif inside and line.startswith("  "):
            words = line.split()
            group = words[0]
            actions = commands.setdefault(group, [])
            if len(words) > 1 and not words[1][0].isupper() and line.index(words[1]) < 33:
                actions.append(words[1])
        elif inside:
            inside = False
    return commands


def main():
    script, zsh_script, binary = sys.argv[1], sys.argv[2], sys.argv[3]
    if shutil.which("zsh"):
        result = subprocess.run(["zsh", "-n", zsh_script], capture_output=True, text=True)
        if result.returncode != 0:
            fail("zsh -n %s: %s" % (zsh_script, result.stderr.strip()))
    else:
        print("zsh is not installed: its completion is not parsed")
    commands = help_commands(binary)
    if not commands:
        fail("no commands in %s --help" % binary)

    groups = complete(script, ["quenfold-cli", ""])
    for group in commands:
        if group not in groups:
            fail("the command %s is not offered first: %r" % (group, groups))
    for group, actions in commands.items():
        if not actions:
            continue
        offered = complete(script, ["quenfold-cli", group, ""])
        if sorted(actions) != [word for word in offered if not word.startswith("-")]:
            fail("after '%s': %r, --help lists %r" % (group, offered, actions))

    cases = [
        (["quenfold-cli", "--j"], ["--json"]),
        (["quenfold-cli", "fi"], ["files"]),
        (["quenfold-cli", "--json", "stores", "f"], ["files"]),
        (["quenfold-cli", "files", "list", "--p"], ["--profile", "--purpose"]),
        (["quenfold-cli", "files", "list", "--purpose", "b"], ["batch"]),
        (["quenfold-cli", "files", "delete", "--d"], ["--dry-run"]),
        (["quenfold-cli", "--profile", "Work", "files", "list", "--n"], ["--not-in-any-store"]),
        (["quenfold-cli", "stores", "files", "vs_1", "--status", "c"], ["cancelled", "completed"]),
        (["quenfold-cli", "stores", "files", "vs_1", "--s"], ["--status"]),
        (["quenfold-cli", "stores", "delete", "vs_1", "--w"], ["--with-files"]),
        (["quenfold-cli", "stores", "search", "vs_1", "--m"], ["--max"]),
    ]
    for words, expected in cases:
        offered = complete(script, words)
        if offered != expected:
            fail("%r: offered %r, expected %r" % (words, offered, expected))

    if failures:
        sys.exit(1)
    print("bash completion: %d command lines checked" % (len(cases) + 1 + len(commands)))


if __name__ == "__main__":
    main()
