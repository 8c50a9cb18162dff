#!/usr/bin/env python3
"""Reads the real quenfold binary's accessibility tree over AT-SPI.

Starts the accessibility bus inside the private D-Bus session of the test run, a seeded
quenfold-testserver, a profile stored through the application's own stored state, and quenfold on a
private X display with Qt's AT-SPI bridge on. Then, from another process and only through the
accessibility bus (and the keyboard), it finds the sidebar's controls by role and name, presses "All
Files" and a store row through their action interface and reads the file table's rows, cells, sort
state and selection before and after.
"""
import argparse
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time


def ensure_pyatspi():
    """pyatspi comes with the system's Python; run there when this interpreter cannot import it."""
    try:
        import gi  # noqa: F401
        gi.require_version("Atspi", "2.0")
        import pyatspi  # noqa: F401
        return
    except (ImportError, ValueError):
        pass
    system = "/usr/bin/python3"
    if os.path.realpath(sys.executable) != os.path.realpath(system) and os.access(system, os.X_OK):
        os.execv(system, [system] + sys.argv)
    print("FAIL: pyatspi is not available (python3-pyatspi, gir1.2-atspi-2.0)", flush=True)
    sys.exit(1)


KEY = "sk-e2e-a11y-0123456789"
PROFILE = "Access Profile"
ALL_FILES = ["alpha-notes.txt", "beta-report.pdf", "gamma-table.csv"]
STORE_A = ("vs_a11y_alpha", "Alpha Store")
STORE_B = ("vs_a11y_beta", "Beta Store")
STORE_A_FILES = ["beta-report.pdf"]  # shown by file id in the store: a store's listing carries no file names


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def secret_service_name(branding):
    """The application's secret-store service name, read from its source so a rename is followed."""
    with open(branding, encoding="utf-8") as handle:
        match = re.search(r'secretServiceName\(\)\s*\{\s*return QStringLiteral\("([^"\\]+)"\)', handle.read())
    if not match:
        fail("could not read the secret-store service name from " + branding)
    return match.group(1)


def clear_stored_profiles(service):
    """Removes the application's items from the test session's keyring.

    Every end-to-end test stores its profile under the application's one service name in the same
    session keyring, so a profile left by another test would be loaded next to ours. Only a private
    keyring (scripts/test-session keeps it under a temporary XDG_DATA_HOME) is ever touched."""
    data_home = os.environ.get("XDG_DATA_HOME", "")
    temp = os.path.realpath(tempfile.gettempdir())
    if not data_home or not os.path.realpath(data_home).startswith(temp + os.sep):
        fail("refusing to touch a keyring outside a private test session (run through scripts/test-session)")
    subprocess.run(["secret-tool", "clear", "server", service], check=False, timeout=30,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def start_xvfb():
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1400x900x24", "-nolisten", "tcp", "-noreset"],
                            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as pipe:
        number = pipe.readline().strip()
    if not number:
        fail("Xvfb did not start")
    display = ":" + number
    answered = subprocess.run(["xdpyinfo", "-display", display], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, timeout=30).returncode == 0
    if not answered:
        xvfb.terminate()
        fail("Xvfb reported display %s but it does not answer" % display)
    return xvfb, display


def find_bus_launcher():
    for path in ("/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher"):
        if os.access(path, os.X_OK):
            return path
    found = shutil.which("at-spi-bus-launcher")
    if not found:
        fail("at-spi-bus-launcher is not installed (at-spi2-core)")
    return found


def wait_for(predicate, timeout, what, seen=None):
    """Polls until predicate() is truthy. seen() describes the state on failure."""
    deadline = time.monotonic() + timeout
    last = None
    while time.monotonic() < deadline:
        try:
            value = predicate()
        except Exception as error:  # the tree changes under us while it is read; read it again
            last = error
            value = None
        if value:
            return value
        time.sleep(0.25)
    details = "" if last is None else " (last error: %r)" % last
    if seen is not None:
        try:
            details += " (last seen: %r)" % (seen(),)
        except Exception as error:
            details += " (could not read the state: %r)" % error
    fail("timed out waiting for " + what + details)


class Tree:
    """Fresh reads of one application's accessibility tree: nothing cached between two reads."""

    def __init__(self, pyatspi, pid):
        self.pyatspi = pyatspi
        self.pid = pid

    def application(self):
        desktop = self.pyatspi.Registry.getDesktop(0)
        # No event loop runs here, so the registry's "application added" news is never read: ask again.
        desktop.clear_cache()
        for index in range(desktop.childCount):
            app = desktop.getChildAtIndex(index)
            if app is not None and app.get_process_id() == self.pid:
                app.clear_cache()
                return app
        return None

    def walk(self, node, depth=0):
        if node is None or depth > 40:
            return
        yield node
        for index in range(node.childCount):
            yield from self.walk(node.getChildAtIndex(index), depth + 1)

    def find_all(self, role, name=None):
        app = self.application()
        if app is None:
            return []
        return [node for node in self.walk(app)
                if node.getRole() == role and (name is None or node.name == name)
                and node.getState().contains(self.pyatspi.STATE_SHOWING)]

    def find(self, role, name, timeout=20):
        return wait_for(lambda: self.find_all(role, name), timeout, "a showing %s named %r" % (role, name),
                        lambda: self.outline(role))[0]

    def outline(self, role):
        """Names of every node with this role, and whether it is showing: what a failure reports."""
        app = self.application()
        return [(node.name, node.getState().contains(self.pyatspi.STATE_SHOWING)) for node in self.walk(app)
                if node.getRole() == role] if app is not None else []


def act(node, accepted):
    """Runs the first of the node's actions whose name is one of `accepted` (lower case)."""
    action = node.queryAction()
    names = [action.getName(index) for index in range(action.nActions)]
    for index, name in enumerate(names):
        if name.lower() in accepted:
            if not action.doAction(index):
                fail("the %r action of %r was refused" % (name, node.name))
            return
    fail("%r offers none of the actions %r, only %r" % (node.name, accepted, names))


def press(pyatspi, node):
    act(node, ("press", "click", "activate"))


def focus_window(env, pid):
    """Gives the application's window the X keyboard focus: there is no window manager to do it."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], env=env,
                           capture_output=True, text=True, timeout=20).stdout.split()
    if not found:
        fail("no visible window of quenfold to type into")
    subprocess.run(["xdotool", "windowfocus", "--sync", found[0]], env=env, check=True, timeout=20)


def table_rows(pyatspi, table_node):
    """Cell texts of every row of the file table, read through its table interface."""
    table = table_node.queryTable()
    rows = []
    for row in range(table.nRows):
        cells = []
        for column in range(table.nColumns):
            cell = table.getAccessibleAt(row, column)
            cells.append("" if cell is None else cell.name)
        rows.append(cells)
    return rows


def selected_rows(pyatspi, tree):
    """The selected state of every file row, as its name cell reports it."""
    table = tree.find_all(pyatspi.ROLE_TABLE, "Files")[0].queryTable()
    states = []
    for row in range(table.nRows):
        cell = table.getAccessibleAt(row, 0)
        if cell is not None and cell.name != "Load More Files":
            states.append(cell.getState().contains(pyatspi.STATE_SELECTED))
    return states


def keyboard(env, keys):
    """Types on the application's display, where the focused widget takes it."""
    subprocess.run(["xdotool", "key", "--clearmodifiers", keys], env=env, check=True, timeout=20)


def file_names(pyatspi, tree):
    tables = tree.find_all(pyatspi.ROLE_TABLE, "Files")
    if len(tables) != 1:
        return None
    return [cells[0] for cells in table_rows(pyatspi, tables[0]) if cells[0] != "Load More Files"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--server", required=True)
    parser.add_argument("--seed-tool", required=True)
    parser.add_argument("--branding", required=True)
    args = parser.parse_args()
    ensure_pyatspi()
    service = secret_service_name(args.branding)

    scratch = tempfile.mkdtemp(prefix="quenfold-a11y-")
    env = dict(os.environ)
    env["XDG_CONFIG_HOME"] = os.path.join(scratch, "config")
    os.makedirs(env["XDG_CONFIG_HOME"])
    # The test session turns the bridge off for every other test; this one needs it.
    env.pop("NO_AT_BRIDGE", None)
    env.pop("QT_QPA_PLATFORM", None)
    env.pop("QT_ACCESSIBILITY", None)
    env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"

    files = [{"id": "file-a11y-%d" % index, "filename": name, "bytes": 1000 * (index + 1), "purpose": "assistants",
              "created_at": 1796083200 + index * 86400} for index, name in enumerate(ALL_FILES)]
    store_a_ids = [files[ALL_FILES.index(name)]["id"] for name in STORE_A_FILES]
    store_a_entries = [{"file_id": file_id, "status": "completed"} for file_id in store_a_ids]
    seed = {"accounts": [{"key": KEY, "files": files,
                          "vector_stores": [{"id": STORE_A[0], "name": STORE_A[1], "created_at": 1796083300,
                                             "files": store_a_entries},
                                            {"id": STORE_B[0], "name": STORE_B[1], "created_at": 1796083400}]}]}
    seed_path = os.path.join(scratch, "seed.json")
    with open(seed_path, "w") as handle:
        json.dump(seed, handle)

    server = subprocess.Popen([args.server, "--port", "0", "--seed", seed_path], stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, text=True)
    xvfb = None
    bus = None
    app = None
    output = []
    try:
        base = server.stdout.readline().strip()
        if not base.startswith("http://127.0.0.1:"):
            fail("test server did not report its address: %r" % base)
        clear_stored_profiles(service)
        seeded = subprocess.run([args.seed_tool, PROFILE, KEY, base], env=env, capture_output=True, text=True,
                                timeout=60)
        if seeded.returncode != 0:
            fail("could not store the profile (secret store available?): " + seeded.stdout + seeded.stderr)

        # The bus launcher registers the accessibility bus on this session bus and starts the registry. It is
        # given no display, so both sides find the bus through the session bus alone.
        bus_env = dict(env)
        bus_env.pop("DISPLAY", None)
        bus = subprocess.Popen([find_bus_launcher(), "--launch-immediately"], env=bus_env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.environ.pop("NO_AT_BRIDGE", None)
        os.environ.pop("DISPLAY", None)
        wait_for(lambda: subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                                         "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                                        capture_output=True).returncode == 0, 20, "the accessibility bus")

        import pyatspi  # after the bus is up: the library looks the bus up once

        env["QT_QPA_PLATFORM"] = "xcb"
        tree = None
        for attempt in range(3):
            xvfb, display = start_xvfb()
            env["DISPLAY"] = display
            output.clear()
            app = subprocess.Popen([args.app], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            reader = threading.Thread(target=lambda proc=app: output.extend(iter(proc.stdout.readline, "")),
                                      daemon=True)
            reader.start()
            tree = Tree(pyatspi, app.pid)

            def registered():
                return app.poll() is not None or tree.application()

            wait_for(registered, 60, "quenfold on the accessibility bus")
            if app.poll() is None:
                break
            reader.join(timeout=5)
            log = "".join(output[-20:])
            # Another X server on this machine can take the display away between its start and ours; only
            # that is worth a fresh display. Anything else is a failure of the application.
            if "could not connect to display" not in log or attempt == 2:
                fail("quenfold exited with status %d before it joined the accessibility bus:\n%s"
                     % (app.returncode, log))
            print("display %s went away before quenfold connected; starting again on a new one" % display,
                  flush=True)
            app = None
            xvfb.terminate()
            xvfb.wait(timeout=10)
            xvfb = None

        # Sidebar: every control named after what it shows, with the role a screen reader announces.
        profile_button = tree.find(pyatspi.ROLE_PUSH_BUTTON, PROFILE, timeout=30)
        print("profile menu button: %r" % profile_button.name, flush=True)
        refresh = tree.find(pyatspi.ROLE_PUSH_BUTTON, "Refresh")
        edit = tree.find(pyatspi.ROLE_PUSH_BUTTON, "Edit Profile")
        for control_node in (refresh, edit):
            if not control_node.getState().contains(pyatspi.STATE_FOCUSABLE):
                fail("%r cannot take keyboard focus" % control_node.name)
        for title in ("FILES", "VECTOR STORES"):
            header = tree.find(pyatspi.ROLE_PUSH_BUTTON, title)
            state = header.getState()
            if not (state.contains(pyatspi.STATE_EXPANDABLE) and state.contains(pyatspi.STATE_EXPANDED)):
                fail("section header %r is not read as open" % title)
        tree.find(pyatspi.ROLE_PUSH_BUTTON, "All Files")
        store_rows = {}
        for store_id, store_name in (STORE_A, STORE_B):
            row = tree.find(pyatspi.ROLE_PUSH_BUTTON, store_name, timeout=30)
            # The id, then the store's file count and size.
            if not row.description.startswith(store_id + ", "):
                fail("store row %r has description %r, expected its id %r first" % (store_name, row.description,
                                                                                    store_id))
            store_rows[store_name] = row
        print("sidebar: profile button, Refresh, Edit Profile, FILES, VECTOR STORES, All Files, %d store rows"
              % len(store_rows), flush=True)

        # "All Files" pressed through the action interface shows the profile's files.
        press(pyatspi, tree.find(pyatspi.ROLE_PUSH_BUTTON, "All Files"))
        names = wait_for(lambda: (lambda found: found if found and sorted(found) == sorted(ALL_FILES) else None)(
            file_names(pyatspi, tree)), 30, "the profile's files in the table", lambda: file_names(pyatspi, tree))
        print("All Files rows: %r" % names, flush=True)
        if not tree.find(pyatspi.ROLE_PUSH_BUTTON, "All Files").getState().contains(pyatspi.STATE_CHECKED):
            fail("\"All Files\" is not read as the current entry after it was pressed")
        tree.find(pyatspi.ROLE_PUSH_BUTTON, "Upload")
        sort_states = {title: tree.find(pyatspi.ROLE_PUSH_BUTTON, title).description
                       for title in ("NAME", "PURPOSE", "CREATED", "SIZE")}
        sorted_by = [title for title, state in sort_states.items() if state.startswith("Sorted ")]
        if len(sorted_by) != 1 or any(state != "Not sorted" for title, state in sort_states.items()
                                      if title not in sorted_by):
            fail("the column headers do not read as one sorted column: %r" % sort_states)
        print("column headers: %r" % sort_states, flush=True)
        # Pressing NAME sorts by name; the header and the row order both say so.
        press(pyatspi, tree.find(pyatspi.ROLE_PUSH_BUTTON, "NAME"))
        wait_for(lambda: tree.find(pyatspi.ROLE_PUSH_BUTTON, "NAME").description == "Sorted ascending", 20,
                 "the NAME header to read as sorted", lambda: tree.find(pyatspi.ROLE_PUSH_BUTTON, "NAME").description)
        wait_for(lambda: file_names(pyatspi, tree) == sorted(ALL_FILES), 20, "the rows in name order",
                 lambda: file_names(pyatspi, tree))
        if tree.find(pyatspi.ROLE_PUSH_BUTTON, "CREATED").description != "Not sorted":
            fail("CREATED still reads as sorted after sorting by name")
        table = tree.find_all(pyatspi.ROLE_TABLE, "Files")[0]
        rows = table_rows(pyatspi, table)
        by_name = {cells[0]: cells for cells in rows}
        for name in ALL_FILES:
            cells = by_name[name]
            if cells[1] != "assistants" or not cells[2] or not cells[3]:
                fail("the cells of %r read %r" % (name, cells))

        # From the keyboard: with the table focused, Ctrl+A selects every row; the selection is read as the
        # rows' selected state and the toolbar's count, and "Clear" pressed through its action undoes it.
        # The focus goes to the last column header through its accessible action; Tab moves on to the table.
        focus_window(env, app.pid)
        act(tree.find(pyatspi.ROLE_PUSH_BUTTON, "SIZE"), ("setfocus", "set focus", "focus"))
        wait_for(lambda: tree.find(pyatspi.ROLE_PUSH_BUTTON, "SIZE").getState().contains(pyatspi.STATE_FOCUSED), 20,
                 "the focus on the SIZE header")
        keyboard(env, "Tab")
        wait_for(lambda: tree.find_all(pyatspi.ROLE_TABLE, "Files")[0].getState().contains(pyatspi.STATE_FOCUSED), 20,
                 "the focus on the file table")
        keyboard(env, "ctrl+a")
        count = "%d selected" % len(ALL_FILES)
        tree.find(pyatspi.ROLE_LABEL, count)
        tree.find(pyatspi.ROLE_PUSH_BUTTON, "Delete")
        clear = tree.find(pyatspi.ROLE_PUSH_BUTTON, "Clear")
        selected = selected_rows(pyatspi, tree)
        if selected != [True] * len(ALL_FILES):
            fail("after Ctrl+A the rows read as selected: %r" % selected)
        print("Ctrl+A: %r, Delete and Clear shown, every row selected" % count, flush=True)
        press(pyatspi, clear)
        tree.find(pyatspi.ROLE_PUSH_BUTTON, "Upload")
        wait_for(lambda: selected_rows(pyatspi, tree) == [False] * len(ALL_FILES), 20, "the rows unselected",
                 lambda: selected_rows(pyatspi, tree))
        if tree.find_all(pyatspi.ROLE_LABEL, count):
            fail("the selection count is still shown after Clear")

        # A store row pressed the same way shows that store's files instead.
        press(pyatspi, tree.find(pyatspi.ROLE_PUSH_BUTTON, STORE_A[1]))
        # Named after the account's files.
        names = wait_for(lambda: (lambda found: found if found is not None and sorted(found) == sorted(STORE_A_FILES)
                                  else None)(file_names(pyatspi, tree)), 30, "the store's files in the table",
                         lambda: file_names(pyatspi, tree))
        print("%s rows: %r" % (STORE_A[1], names), flush=True)
        store_rows_read = table_rows(pyatspi, tree.find_all(pyatspi.ROLE_TABLE, "Files")[0])
        print("%s cells: %r" % (STORE_A[1], store_rows_read), flush=True)
        # In a store the columns are name, created, status and size.
        for cells in store_rows_read:
            if cells[2] != "completed" or not cells[1] or not cells[3]:
                fail("the cells of store file %r read %r" % (cells[0], cells))
        tree.find(pyatspi.ROLE_PUSH_BUTTON, "STATUS")
        if tree.find_all(pyatspi.ROLE_PUSH_BUTTON, "PURPOSE"):
            fail("the PURPOSE header is still shown for a store")
        if not tree.find(pyatspi.ROLE_PUSH_BUTTON, STORE_A[1]).getState().contains(pyatspi.STATE_CHECKED):
            fail("the pressed store row is not read as the current entry")
        if tree.find(pyatspi.ROLE_PUSH_BUTTON, "All Files").getState().contains(pyatspi.STATE_CHECKED):
            fail("\"All Files\" is still read as the current entry")

        # And back: the table follows the sidebar both ways.
        press(pyatspi, tree.find(pyatspi.ROLE_PUSH_BUTTON, "All Files"))
        wait_for(lambda: (lambda found: found is not None and sorted(found) == sorted(ALL_FILES))(
            file_names(pyatspi, tree)), 30, "the profile's files again", lambda: file_names(pyatspi, tree))

        if any(KEY in line for line in output):
            fail("the API key appeared in the log")

        app.send_signal(signal.SIGTERM)
        try:
            status = app.wait(timeout=15)
        except subprocess.TimeoutExpired:
            fail("quenfold did not quit on SIGTERM")
        app = None
        if status != 0:
            fail("quenfold exited with status %d" % status)
        print("PASS", flush=True)
    finally:
        if app is not None:
            app.kill()
            app.wait(timeout=10)
            print("".join(output[-40:]), flush=True)
        if bus is not None:
            bus.terminate()
            bus.wait(timeout=10)
        if xvfb is not None:
            xvfb.terminate()
        server.terminate()
        server.wait(timeout=10)
        clear_stored_profiles(service)
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
