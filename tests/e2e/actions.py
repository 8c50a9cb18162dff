#!/usr/bin/env python3
"""Drives the real quenfold binary as a person would and checks what reached the service.

Two profiles, Alpha (selected) and Beta, point at one seeded quenfold-testserver. quenfold runs on a
private X display with its accessibility bridge on. The accessibility tree is only read, to find a
control by role and name and where it is on the screen; everything the user does is real input sent
through the X server: mouse clicks at the control's centre and key presses to the focused window.

- upload: "All Files", the toolbar's "Upload", the path of a file typed into the file dialog and
  Return, then "Upload File" in the purpose sheet: one POST /v1/files with Alpha's key and the file's
  bytes.
- type-ahead: a click on the first row, "report-00007" typed, Delete, Return on the confirmation: one
  DELETE, of report-00007.
- store life: the first account file selected, Ctrl+Shift+N, a name typed and Return (the store is made
  with that file), its row clicked and Ctrl+Shift+F, a query typed and Return, then File > "Delete Vector Store…", "Also
  delete its files from the account" and "Delete": a POST /v1/vector_stores with the file, a search of
  the new store, the file's DELETE and then the store's, and neither left on the service.
- profile switch: an Alpha store clicked, Beta chosen in the profile menu, then Ctrl+A, Delete,
  Return, F5 and "Refresh", then Beta's "All Files", Ctrl+A, Delete, Return: no request with Beta's
  key names an Alpha store, none uses Alpha's key but the listing of its own stores that "Refresh"
  makes for every profile, and the only DELETEs are of Beta's files.

Each state is saved as e2e-actions-<state>.png in --out. A failing path is reported with its step and
the next path still runs, so one run shows every fault.
"""
import argparse
import base64
import hashlib
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import traceback
import urllib.request

# The helpers that start Xvfb and the accessibility bus and read the tree come from accessibility.py;
# no bytecode cache is left in the source tree for them.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from accessibility import (clear_stored_profiles, ensure_pyatspi, find_bus_launcher,  # noqa: E402
                           secret_service_name, start_xvfb, Tree)

ALPHA = ("Alpha", "sk-e2e-actions-alpha-0123456789")
BETA = ("Beta", "sk-e2e-actions-beta-0123456789")
START = 1796083200
ALPHA_FILES = [{"id": "file-alpha-%05d" % n, "filename": "report-%05d.txt" % n, "bytes": 1000 + 37 * n,
                "purpose": "assistants", "created_at": START + 3600 * n} for n in range(1, 21)]
ALPHA_STORES = [
    {"id": "vs_alpha_docs", "name": "Alpha Docs", "created_at": START + 100000,
     "files": [{"file_id": "file-alpha-%05d" % n, "status": "completed"} for n in (1, 2, 3, 4, 5)]},
    {"id": "vs_alpha_notes", "name": "Alpha Notes", "created_at": START + 100100,
     "files": [{"file_id": "file-alpha-%05d" % n, "status": "completed"} for n in (8, 9)]},
]
BETA_FILES = [{"id": "file-beta-%02d" % n, "filename": "summary-%02d.md" % n, "bytes": 500 + n, "purpose": "assistants",
               "created_at": START + 7200 * n} for n in range(1, 4)]
BETA_STORES = [
    {"id": "vs_beta_main", "name": "Beta Main", "created_at": START + 200000,
     "files": [{"file_id": "file-beta-01", "status": "completed"}]},
]
TYPED = "report-00007"
UPLOAD_NAME = "e2e-upload.txt"

pyatspi = None  # imported once the accessibility bus is up
step = "start"
out_dir = "."
env = {}


class StepFailed(Exception):
    pass


def fail(message):
    raise StepFailed(message)


def begin(name):
    global step
    step = name
    print("-- " + name, flush=True)


def control(base, method, route, body=None):
    data = None if body is None else json.dumps(body).encode()
    request = urllib.request.Request(base + route, data=data, method=method,
                                     headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=10) as response:
        return json.loads(response.read() or b"{}")


def wait_for(predicate, timeout, what, seen=None):
    """Polls until predicate() is truthy; seen() describes the state when it never is."""
    deadline = time.monotonic() + timeout
    last = None
    while time.monotonic() < deadline:
        try:
            value = predicate()
        except Exception as error:  # the tree changes while it is read; read it again
            last = error
            value = None
        if value:
            return value
        time.sleep(0.2)
    details = "" if last is None else " (last error: %r)" % last
    if seen is not None:
        try:
            details += " (last seen: %r)" % (seen(),)
        except Exception as error:
            details += " (could not read the state: %r)" % error
    fail("timed out after %g s waiting for %s%s" % (timeout, what, details))


def screenshot(state):
    path = os.path.join(out_dir, "e2e-actions-%s.png" % state)
    subprocess.run(["import", "-window", "root", path], env=env, check=False, capture_output=True, timeout=60)
    print("screenshot: " + path, flush=True)


def xdotool(*arguments):
    try:
        subprocess.run(["xdotool"] + list(arguments), env=env, check=True, timeout=30, capture_output=True)
    except (subprocess.CalledProcessError, subprocess.TimeoutExpired) as error:
        fail("xdotool %s did not work: %s" % (" ".join(arguments), error))


def key(*keys):
    """Key presses as the keyboard makes them, delivered to the window that has the X input focus."""
    xdotool("key", "--clearmodifiers", *keys)


def focused_window_name():
    found = subprocess.run(["xdotool", "getwindowfocus", "getwindowname"], env=env, capture_output=True,
                           text=True, timeout=30)
    return found.stdout.strip() or found.stderr.strip()


def extents(node):
    x, y, width, height = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return x, y, width, height


def click(node, what):
    """A left click at the centre of the control, where the accessibility tree says it is on screen."""
    x, y, width, height = extents(node)
    if width <= 0 or height <= 0:
        fail("%s has no area on screen to click: %r" % (what, (x, y, width, height)))
    # Without --sync: xdotool waits forever when the pointer is already there.
    xdotool("mousemove", str(x + width // 2), str(y + height // 2), "click", "1")


class ShownPopups:
    """Collects the popup menus the application announces as shown while the block runs."""

    def __init__(self):
        self.shown = []

    def __enter__(self):
        from gi.repository import GLib
        self.context = GLib.MainContext.default()
        pyatspi.Registry.registerEventListener(self.on_event, "object:state-changed:showing")
        return self

    def __exit__(self, *exception):
        pyatspi.Registry.deregisterEventListener(self.on_event, "object:state-changed:showing")
        return False

    def on_event(self, event):
        if event.detail1 == 1 and event.source is not None and event.source.getRole() == pyatspi.ROLE_POPUP_MENU:
            self.shown.append(event.source)

    def wait(self, name, timeout=20):
        def arrived():
            # The events come over D-Bus and are handed out by the GLib main context, which only runs here.
            while self.context.pending():
                self.context.iteration(False)
            return next((menu for menu in self.shown if menu.name == name), None)

        return wait_for(arrived, timeout, "the popup menu %r" % name, lambda: [menu.name for menu in self.shown])


def showing(tree, role, name=None):
    return tree.find_all(role, name)


def find(tree, role, name, timeout=20):
    return wait_for(lambda: tree.find_all(role, name), timeout, "a showing %s named %r" % (role, name),
                    lambda: tree.outline(role))[0]


def dialogs(tree):
    """Names of the showing dialogs and other windows of the application besides the main one."""
    app = tree.application()
    if app is None:
        return []
    names = []
    for index in range(app.childCount):
        window = app.getChildAtIndex(index)
        if window is not None and window.getState().contains(pyatspi.STATE_SHOWING):
            names.append((window.getRoleName(), window.name))
    return names


def table(tree):
    tables = tree.find_all(pyatspi.ROLE_TABLE, "Files")
    return tables[0].queryTable() if len(tables) == 1 else None


def rows(tree):
    """(name, selected, focused) of every file row, read from the table's name cells."""
    found = table(tree)
    if found is None:
        return None
    result = []
    for row in range(found.nRows):
        cell = found.getAccessibleAt(row, 0)
        if cell is None or cell.name == "Load More Files":
            continue
        state = cell.getState()
        result.append((cell.name, state.contains(pyatspi.STATE_SELECTED), state.contains(pyatspi.STATE_FOCUSED)))
    return result


def names(tree):
    found = rows(tree)
    return None if found is None else [name for name, _, _ in found]


def requests(base):
    return control(base, "GET", "/__control/requests")["requests"]


def authorization(record):
    for name, value in record["headers"]:
        if name.lower() == "authorization":
            return value
    return None


def who(record):
    """The profile whose key a request carried, never the key itself."""
    value = authorization(record)
    for name, secret in (ALPHA, BETA):
        if value == "Bearer " + secret:
            return name
    return "no known key" if value else "no key"


def describe(record):
    return "#%d %s %s%s (%s, status %s)" % (record["seq"], record["method"], record["path"],
                                            "?" + record["query"] if record.get("query") else "", who(record),
                                            record["status"])


def settle(base, quiet=1.0, timeout=30):
    """Waits until every request was answered and none came for `quiet` seconds; returns the record."""
    deadline = time.monotonic() + timeout
    seen = None
    since = time.monotonic()
    while time.monotonic() < deadline:
        record = requests(base)
        shape = (len(record), sum(1 for r in record if r["status"] is None))
        if shape != seen:
            seen = shape
            since = time.monotonic()
        elif shape[1] == 0 and time.monotonic() - since >= quiet:
            return record
        time.sleep(0.1)
    fail("the application kept sending requests for %d s: %r" % (timeout, [describe(r) for r in requests(base)[-5:]]))


def multipart_parts(record):
    """Headers and content of each part of a multipart/form-data body from the record."""
    content_type = next((v for n, v in record["headers"] if n.lower() == "content-type"), "")
    boundary = None
    for parameter in content_type.split(";")[1:]:
        name, _, value = parameter.strip().partition("=")
        if name.lower() == "boundary":
            boundary = value.strip('"')
    if not boundary or record.get("body_base64") is None:
        fail("the upload is not a recorded multipart body: content type %r" % content_type)
    body = base64.b64decode(record["body_base64"])
    parts = []
    for chunk in body.split(b"--" + boundary.encode())[1:]:
        if chunk.startswith(b"--"):
            break
        head, _, content = chunk.partition(b"\r\n\r\n")
        if content.endswith(b"\r\n"):
            content = content[:-2]
        parts.append((head.decode("utf-8", "replace"), content))
    return parts


def upload_path(tree, base, upload_file, content, log):
    begin("upload: All Files")
    click(find(tree, pyatspi.ROLE_PUSH_BUTTON, "All Files"), '"All Files"')
    wait_for(lambda: (lambda found: found if found and TYPED in [n.rsplit(".", 1)[0] for n in found] else None)(
        names(tree)), 30, "Alpha's files in the table", lambda: names(tree))
    settle(base)
    screenshot("all-files")

    begin("upload: the toolbar's Upload button")
    mark = len(requests(base))
    logged = len(log)
    click(find(tree, pyatspi.ROLE_PUSH_BUTTON, "Upload"), '"Upload"')
    wait_for(lambda: len(dialogs(tree)) > 1, 20, "the file dialog", lambda: dialogs(tree))
    print("windows: %r, focus on %r" % (dialogs(tree), focused_window_name()), flush=True)
    time.sleep(0.5)  # the dialog reads its directory when it shows; let it paint for the screenshot
    screenshot("file-dialog")

    begin("upload: the file's path typed into the file dialog, then Return")
    xdotool("type", "--delay", "20", upload_file)
    screenshot("file-dialog-typed")
    # Return first closes the completion list the path opened, if one is open; then it presses Open.
    for presses in range(1, 4):
        key("Return")
        try:
            wait_for(lambda: len(dialogs(tree)) == 1 or showing(tree, pyatspi.ROLE_DIALOG, "Select File Purpose"),
                     3, "the file dialog to close")
            break
        except StepFailed:
            continue
    print("windows after %d Return(s): %r" % (presses, dialogs(tree)), flush=True)

    begin("upload: the purpose sheet")
    try:
        wait_for(lambda: showing(tree, pyatspi.ROLE_DIALOG, "Select File Purpose"), 20,
                 'the "Select File Purpose" sheet after Open in the file dialog', lambda: dialogs(tree))
    except StepFailed as error:
        sent = [describe(r) for r in requests(base)[mark:] if r["method"] == "POST"]
        picked = [line.rstrip() for line in log[logged:] if "select" in line.lower() or "picker" in line.lower()]
        fail("%s; nothing started: POST requests since Upload %r, log lines about the picked files %r"
             % (error, sent, picked))
    screenshot("purpose-sheet")
    click(find(tree, pyatspi.ROLE_PUSH_BUTTON, "Upload File"), '"Upload File"')

    begin("upload: POST /v1/files in the record")
    posts = wait_for(lambda: [r for r in requests(base)[mark:] if r["method"] == "POST" and r["path"] == "/v1/files"
                              and r["status"] is not None], 30, "POST /v1/files",
                     lambda: [describe(r) for r in requests(base)[mark:]])
    if len(posts) != 1:
        fail("expected one POST /v1/files, got %r" % [describe(r) for r in posts])
    post = posts[0]
    if who(post) != ALPHA[0]:
        fail("the upload was sent with %s, not with Alpha's key" % who(post))
    if post["status"] != 200:
        fail("the upload was answered %s" % post["status"])
    parts = {}
    for head, data in multipart_parts(post):
        for name in ("file", "purpose"):
            if 'name="%s"' % name in head:
                parts[name] = (head, data)
    if "file" not in parts:
        fail("the upload has no file part")
    head, data = parts["file"]
    if UPLOAD_NAME not in head:
        fail("the file part does not name %r: %r" % (UPLOAD_NAME, head))
    if len(data) != len(content) or hashlib.sha256(data).hexdigest() != hashlib.sha256(content).hexdigest():
        fail("the uploaded bytes differ from the file's: %d bytes, SHA-256 %s; expected %d bytes, SHA-256 %s"
             % (len(data), hashlib.sha256(data).hexdigest(), len(content), hashlib.sha256(content).hexdigest()))
    print("POST /v1/files with Alpha's key: %d bytes, SHA-256 %s, purpose %r" % (
        len(data), hashlib.sha256(data).hexdigest(), parts.get("purpose", ("", b"?"))[1].decode()), flush=True)
    wait_for(lambda: UPLOAD_NAME in (names(tree) or []), 30, "the uploaded file in the table", lambda: names(tree))
    settle(base)
    screenshot("uploaded")


def type_ahead_path(tree, base):
    begin("type-ahead: a click on the first row")
    if not showing(tree, pyatspi.ROLE_PUSH_BUTTON, "All Files") or not (names(tree) or []):
        fail("the file table is not showing Alpha's files: %r" % names(tree))
    find(tree, pyatspi.ROLE_TABLE, "Files")
    first = wait_for(lambda: table(tree).getAccessibleAt(0, 0), 20, "the first row's name cell")
    first_name = first.name
    click(first, "the first row (%s)" % first_name)
    wait_for(lambda: [name for name, selected, _ in rows(tree) if selected] == [first_name], 20,
             "the clicked row %r alone selected" % first_name, lambda: rows(tree))
    settle(base)
    mark = len(requests(base))
    ids = {f["filename"]: f["id"] for f in ALPHA_FILES}
    expected_id = ids[TYPED + ".txt"]

    begin("type-ahead: %r typed into the table" % TYPED)
    xdotool("type", "--delay", "40", TYPED)

    def highlight():
        found = rows(tree) or []
        return [name for name, selected, focused in found if (selected or focused) and name.startswith(TYPED)]

    wait_for(highlight, 20, "the highlight on %s" % TYPED,
             lambda: [(n, s, f) for n, s, f in rows(tree) or [] if s or f])
    after_typing = [(n, s, f) for n, s, f in rows(tree) if s or f]
    print("after typing, selected/focused rows: %r" % after_typing, flush=True)
    screenshot("type-ahead")

    begin("type-ahead: Delete")
    key("Delete")
    wait_for(lambda: showing(tree, pyatspi.ROLE_PUSH_BUTTON, "Delete") and len(dialogs(tree)) > 1, 20,
             "the delete confirmation", lambda: dialogs(tree))
    screenshot("delete-confirmation")

    begin("type-ahead: Return on the confirmation")
    key("Return")
    wait_for(lambda: len(dialogs(tree)) == 1, 20, "the confirmation to close", lambda: dialogs(tree))

    begin("type-ahead: DELETE in the record")
    wait_for(lambda: [r for r in requests(base)[mark:] if r["method"] == "DELETE" and r["status"] is not None], 30,
             "a DELETE request", lambda: [describe(r) for r in requests(base)[mark:]])
    record = settle(base)[mark:]
    screenshot("deleted")
    deletes = [r for r in record if r["method"] == "DELETE"]
    wanted = "/v1/files/" + expected_id
    if [r["path"] for r in deletes] != [wanted]:
        by_id = {f["id"]: f["filename"] for f in ALPHA_FILES}
        sent = ["%s (%s)" % (describe(r), by_id.get(r["path"].rsplit("/", 1)[-1], "?")) for r in deletes]
        fail("expected exactly DELETE %s (%s); sent %r; after typing the selected/focused rows were %r "
             "(name, selected, focused)" % (wanted, TYPED, sent, after_typing))
    if who(deletes[0]) != ALPHA[0] or deletes[0]["status"] != 200:
        fail("the DELETE went out as %s" % describe(deletes[0]))
    wait_for(lambda: TYPED + ".txt" not in (names(tree) or [TYPED + ".txt"]), 30, "%s gone from the table" % TYPED,
             lambda: names(tree))
    print("one DELETE %s with Alpha's key" % wanted, flush=True)


STORE_NAME = "E2E Store"


def menu_bar_item(tree, name):
    """A title of the menu bar; Qt's bridge shows it as a menu or as a menu item."""
    return wait_for(lambda: tree.find_all(pyatspi.ROLE_MENU, name) or tree.find_all(pyatspi.ROLE_MENU_ITEM, name),
                    20, "the menu bar's %r" % name, lambda: tree.outline(pyatspi.ROLE_MENU_ITEM))[0]


def store_life_path(tree, base):
    begin("store life: the first account file selected")
    click(find(tree, pyatspi.ROLE_PUSH_BUTTON, "All Files"), '"All Files"')
    first = wait_for(lambda: table(tree).getAccessibleAt(0, 0), 20, "the first row's name cell")
    chosen_name = first.name
    click(first, "the first row (%s)" % chosen_name)
    wait_for(lambda: [name for name, selected, _ in rows(tree) if selected] == [chosen_name], 20,
             "the clicked row %r alone selected" % chosen_name, lambda: rows(tree))
    before = control(base, "GET", "/__control/state?key=" + ALPHA[1])
    chosen = next((f["id"] for f in before["files"] if f["filename"] == chosen_name), None)
    if chosen is None:
        fail("the first row %r is not one of Alpha's files" % chosen_name)
    # A file another store holds stays in the account when the new store goes.
    held_elsewhere = any(chosen in [f["id"] for f in s["files"]] for s in before["vector_stores"])
    settle(base)
    mark = len(requests(base))

    begin("store life: Ctrl+Shift+N and a name")
    key("ctrl+shift+n")
    find(tree, pyatspi.ROLE_TEXT, "Name")
    xdotool("type", "--delay", "30", STORE_NAME)
    key("Return")
    created = wait_for(lambda: [r for r in requests(base)[mark:] if r["method"] == "POST" and
                                r["path"] == "/v1/vector_stores" and r["status"] is not None], 30,
                       "POST /v1/vector_stores", lambda: [describe(r) for r in requests(base)[mark:]])[0]
    body = json.loads(base64.b64decode(created["body_base64"]))
    if body.get("name") != STORE_NAME or body.get("file_ids") != [chosen] or created["status"] != 200:
        fail("the store was asked for as %r (%s)" % (body, describe(created)))
    state = control(base, "GET", "/__control/state?key=" + ALPHA[1])
    made = [s for s in state["vector_stores"] if s["name"] == STORE_NAME]
    if len(made) != 1 or [f["id"] for f in made[0]["files"]] != [chosen]:
        fail("the service holds %r" % [(s["name"], [f["id"] for f in s["files"]]) for s in state["vector_stores"]])
    store_id = made[0]["id"]
    find(tree, pyatspi.ROLE_PUSH_BUTTON, STORE_NAME)
    settle(base)

    begin("store life: the new store's row clicked, then Ctrl+Shift+F and a query")
    # Without a window manager the closed dialog hands the X focus back to no one; a click gives it back.
    click(find(tree, pyatspi.ROLE_PUSH_BUTTON, STORE_NAME), "the store row %r" % STORE_NAME)
    key("ctrl+shift+f")
    click(find(tree, pyatspi.ROLE_TEXT, "Query"), "the query field")
    xdotool("type", "--delay", "30", "generated text")
    key("Return")
    searched = wait_for(lambda: [r for r in requests(base)[mark:] if r["method"] == "POST" and
                                 r["path"] == "/v1/vector_stores/%s/search" % store_id and r["status"] is not None],
                        30, "the search of the new store", lambda: [describe(r) for r in requests(base)[mark:]])[0]
    if json.loads(base64.b64decode(searched["body_base64"])).get("query") != "generated text" or \
            searched["status"] != 200:
        fail("the search went out as %s" % describe(searched))
    settle(base)
    screenshot("store-search")

    begin("store life: File > Delete Vector Store")
    click(menu_bar_item(tree, "File"), 'the "File" menu')
    click(find(tree, pyatspi.ROLE_MENU_ITEM, "Delete Vector Store\u2026"), '"Delete Vector Store\u2026"')
    box = find(tree, pyatspi.ROLE_CHECK_BOX, "Also delete its files from the account")
    screenshot("store-delete-confirmation")
    click(box, "the check box")
    wait_for(lambda: box.getState().contains(pyatspi.STATE_CHECKED), 10, "the check box checked")
    click(find(tree, pyatspi.ROLE_PUSH_BUTTON, "Delete"), '"Delete"')
    wait_for(lambda: [r for r in requests(base)[mark:] if r["method"] == "DELETE" and
                      r["path"] == "/v1/vector_stores/" + store_id and r["status"] is not None], 30,
             "DELETE of the store", lambda: [describe(r) for r in requests(base)[mark:]])
    record = settle(base)[mark:]
    deletes = [r["path"] for r in record if r["method"] == "DELETE"]
    expected = ([] if held_elsewhere else ["/v1/files/" + chosen]) + ["/v1/vector_stores/" + store_id]
    if deletes != expected:
        fail("the deletions went out as %r, expected %r" % (deletes, expected))
    state = control(base, "GET", "/__control/state?key=" + ALPHA[1])
    if any(s["id"] == store_id for s in state["vector_stores"]):
        fail("the store is still on the service")
    if any(f["id"] == chosen for f in state["files"]) != held_elsewhere:
        fail("the file %s is %s the account" % (chosen, "still in" if not held_elsewhere else "gone from"))
    print("store %s made with %s, searched, and deleted with its file" % (store_id, chosen), flush=True)


def profile_switch_path(tree, base):
    store = ALPHA_STORES[0]

    begin("profile switch: Alpha's store %r clicked" % store["name"])
    click(find(tree, pyatspi.ROLE_PUSH_BUTTON, store["name"]), "the store row %r" % store["name"])
    # A store's rows are named after the account's files.
    by_id = {f["id"]: f["filename"] for f in ALPHA_FILES}
    expected = sorted(by_id[entry["file_id"]] for entry in store["files"])
    wait_for(lambda: sorted(names(tree) or []) == expected, 30, "the store's files in the table",
             lambda: names(tree))
    settle(base)
    screenshot("alpha-store")

    begin("profile switch: the profile menu")
    # A popup menu is no child of the application in Qt's accessibility tree; it is announced when it shows.
    with ShownPopups() as popups:
        click(find(tree, pyatspi.ROLE_PUSH_BUTTON, ALPHA[0]), "the profile menu button")
        menu = popups.wait("Profiles")
    items = [menu.getChildAtIndex(index) for index in range(menu.childCount)]
    item = next((node for node in items if node is not None and node.getRole() == pyatspi.ROLE_MENU_ITEM
                 and node.name == BETA[0]), None)
    if item is None:
        fail("the profile menu has no item %r: %r" % (BETA[0], [node.name for node in items if node is not None]))
    screenshot("profile-menu")
    settle(base)
    mark = len(requests(base))

    begin("profile switch: Beta chosen")
    click(item, "the menu item %r" % BETA[0])
    find(tree, pyatspi.ROLE_PUSH_BUTTON, BETA[0])
    find(tree, pyatspi.ROLE_PUSH_BUTTON, BETA_STORES[0]["name"], timeout=30)
    settle(base)
    print("after the switch the table shows %r" % names(tree), flush=True)
    screenshot("beta")

    begin("profile switch: Ctrl+A, Delete, Return, F5 and Refresh as Beta")
    shown = names(tree) or []
    key("ctrl+a")
    if shown:
        # Whatever the table shows is what the keys act on: every row selected, then deleted.
        count = "%d selected" % len(shown)
        find(tree, pyatspi.ROLE_LABEL, count)
        key("Delete")
        wait_for(lambda: showing(tree, pyatspi.ROLE_PUSH_BUTTON, "Delete") and len(dialogs(tree)) > 1, 20,
                 "the delete confirmation for %s" % count, lambda: dialogs(tree))
        screenshot("beta-delete-confirmation")
        key("Return")
        wait_for(lambda: len(dialogs(tree)) == 1, 20, "the confirmation to close", lambda: dialogs(tree))
    else:
        key("Delete")  # nothing to select or delete; the key must not reach anything else either
    key("F5")
    click(find(tree, pyatspi.ROLE_PUSH_BUTTON, "Refresh"), '"Refresh"')
    record = settle(base, quiet=1.5)[mark:]
    screenshot("beta-actions")
    print("requests after the switch, with %d rows shown and acted on:" % len(shown), flush=True)
    for r in record:
        print("  " + describe(r), flush=True)

    begin("profile switch: the record after the keys")
    if len(dialogs(tree)) > 1:
        fail("a window is still open after the keys: %r" % dialogs(tree))
    if not any(who(r) == BETA[0] and r["method"] == "GET" and r["path"] == "/v1/vector_stores" for r in record):
        fail("Beta's stores were never listed with Beta's key after the switch")
    keys_kept_apart(record)
    acted = len(record)

    begin("profile switch: Beta's All Files, Ctrl+A, Delete, Return")
    # Once the user picks Beta's files, the same keys delete exactly those, with Beta's key.
    click(find(tree, pyatspi.ROLE_PUSH_BUTTON, "All Files"), '"All Files"')
    beta_names = sorted(f["filename"] for f in BETA_FILES)
    wait_for(lambda: sorted(names(tree) or []) == beta_names, 30, "Beta's files in the table", lambda: names(tree))
    settle(base)
    key("ctrl+a")
    find(tree, pyatspi.ROLE_LABEL, "%d selected" % len(beta_names))
    key("Delete")
    wait_for(lambda: len(dialogs(tree)) > 1, 20, "the delete confirmation", lambda: dialogs(tree))
    screenshot("beta-files-delete-confirmation")
    key("Return")
    wait_for(lambda: len(dialogs(tree)) == 1, 20, "the confirmation to close", lambda: dialogs(tree))
    wait_for(lambda: not names(tree), 30, "Beta's files gone from the table", lambda: names(tree))
    record = settle(base, quiet=1.5)[mark:]
    screenshot("beta-files-deleted")
    for r in record[acted:]:
        print("  " + describe(r), flush=True)

    begin("profile switch: the record after deleting Beta's files")
    keys_kept_apart(record)
    deleted = [r for r in record if r["method"] == "DELETE"]
    wanted = sorted("/v1/files/" + f["id"] for f in BETA_FILES)
    if sorted(r["path"] for r in deleted) != wanted or any(r["status"] != 200 for r in deleted):
        fail("expected the DELETEs of Beta's files %r, answered 200; got %r" % (wanted, [describe(r) for r in deleted]))


def keys_kept_apart(record):
    """No request after the switch pairs Beta's key with Alpha's stores or still carries Alpha's key."""
    alpha_ids = [store["id"] for store in ALPHA_STORES]
    crossed = [describe(r) for r in record if who(r) == BETA[0]
               and any(store_id in r["path"] or store_id in (r.get("query") or "") for store_id in alpha_ids)]
    if crossed:
        fail("requests with Beta's key named Alpha's stores: %r" % crossed)
    # The sidebar's Refresh lists the stores of every profile, each with its own key; nothing else may
    # go out with Alpha's key once Beta is chosen.
    stale = [describe(r) for r in record if who(r) != BETA[0]
             and not (who(r) == ALPHA[0] and r["method"] == "GET" and r["path"] == "/v1/vector_stores")]
    if stale:
        fail("requests after the switch went out without Beta's key: %r" % stale)


def recover(tree):
    """Closes what a failed path left open, so the next path starts from the main window."""
    for _ in range(4):
        try:
            if len(dialogs(tree)) <= 1:
                return
            key("Escape")
        except Exception:
            pass
        time.sleep(0.5)


class Processes:
    """Everything the test starts, ended in reverse order whatever happens."""

    def __init__(self):
        self.server = None
        self.bus = None
        self.xvfb = None
        self.app = None
        self.output = []

    def end(self, show_log):
        if self.app is not None and self.app.poll() is None:
            self.app.kill()
            self.app.wait(timeout=10)
        if show_log and self.output:
            # The log also holds whole response bodies; their lines are left out.
            lines = [line for line in self.output if line.strip() and not line.startswith((" ", "{", "}", "]"))]
            print("last lines of quenfold's log:\n" + "".join(lines[-40:]), flush=True)
        if self.bus is not None:
            self.bus.terminate()
            self.bus.wait(timeout=10)
        if self.xvfb is not None:
            self.xvfb.terminate()
            self.xvfb.wait(timeout=10)
        if self.server is not None:
            self.server.terminate()
            self.server.wait(timeout=10)


def set_up(args, service, scratch, processes):
    """Server, stored profiles, accessibility bus, display and quenfold; returns the tree and the base URL."""
    global pyatspi
    begin("setup")
    seed = {"accounts": [{"key": ALPHA[1], "files": ALPHA_FILES, "vector_stores": ALPHA_STORES},
                         {"key": BETA[1], "files": BETA_FILES, "vector_stores": BETA_STORES}]}
    seed_path = os.path.join(scratch, "seed.json")
    with open(seed_path, "w") as handle:
        json.dump(seed, handle)
    processes.server = subprocess.Popen([args.server, "--port", "0", "--seed", seed_path], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)
    base = processes.server.stdout.readline().strip()
    if not base.startswith("http://127.0.0.1:"):
        fail("test server did not report its address: %r" % base)
    clear_stored_profiles(service)
    seeded = subprocess.run([args.seed_tool, ALPHA[0], ALPHA[1], base, BETA[0], BETA[1], base], env=env,
                            capture_output=True, text=True, timeout=60)
    if seeded.returncode != 0:
        fail("could not store the profiles (secret store available?): " + seeded.stdout + seeded.stderr)

    # As accessibility.py: the bus launcher, with no display, registers the accessibility bus on this
    # session bus, where both sides find it.
    bus_env = dict(env)
    bus_env.pop("DISPLAY", None)
    processes.bus = subprocess.Popen([find_bus_launcher(), "--launch-immediately"], env=bus_env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.environ.pop("NO_AT_BRIDGE", None)
    os.environ.pop("DISPLAY", None)
    wait_for(lambda: subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                                     "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                                    capture_output=True).returncode == 0, 20, "the accessibility bus")
    import pyatspi as imported  # after the bus is up: the library looks the bus up once
    pyatspi = imported

    processes.xvfb, display = start_xvfb()
    env["DISPLAY"] = display
    env["QT_QPA_PLATFORM"] = "xcb"
    control(base, "POST", "/__control/reset", {})
    app = processes.app = subprocess.Popen([args.app], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                           text=True)
    threading.Thread(target=lambda: processes.output.extend(iter(app.stdout.readline, "")), daemon=True).start()
    tree = Tree(pyatspi, app.pid)
    wait_for(lambda: app.poll() is not None or tree.application(), 60, "quenfold on the accessibility bus")
    if app.poll() is not None:
        fail("quenfold exited with status %d:\n%s" % (app.returncode, "".join(processes.output[-20:])))
    find(tree, pyatspi.ROLE_PUSH_BUTTON, ALPHA[0], timeout=30)
    find(tree, pyatspi.ROLE_PUSH_BUTTON, ALPHA_STORES[0]["name"], timeout=30)
    window = wait_for(lambda: subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(app.pid)],
                                             env=env, capture_output=True, text=True).stdout.split(), 20,
                      "quenfold's window")
    # No window manager gives the window the keyboard focus; a person's first click would.
    xdotool("windowfocus", "--sync", window[0])
    settle(base)
    screenshot("start")
    return tree, base


def failure_of(error):
    """The failure of the current step; anything but a failed check also brings its traceback."""
    if isinstance(error, StepFailed):
        return "[%s]: %s" % (step, error)
    return "[%s]: %s\n%s" % (step, repr(error), traceback.format_exc())


def main():
    global out_dir, env
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--server", required=True)
    parser.add_argument("--seed-tool", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--branding", required=True)
    args = parser.parse_args()
    ensure_pyatspi()
    service = secret_service_name(args.branding)
    out_dir = args.out

    scratch = tempfile.mkdtemp(prefix="quenfold-actions-")
    env = dict(os.environ)
    env["XDG_CONFIG_HOME"] = os.path.join(scratch, "config")
    os.makedirs(env["XDG_CONFIG_HOME"])
    # The test session turns the bridge off for every other test; this one finds its controls through it.
    env.pop("NO_AT_BRIDGE", None)
    env.pop("QT_QPA_PLATFORM", None)
    env.pop("QT_ACCESSIBILITY", None)
    env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"

    upload_file = os.path.join(scratch, UPLOAD_NAME)
    content = b"".join(b"line %04d of the end-to-end upload %s\n" % (n, os.urandom(6).hex().encode())
                       for n in range(200))
    with open(upload_file, "wb") as handle:
        handle.write(content)

    processes = Processes()
    failures = []
    try:
        try:
            tree, base = set_up(args, service, scratch, processes)
        except Exception as error:
            failures.append(failure_of(error))
            print("FAIL " + failures[-1], flush=True)
            screenshot("failed-setup")
            tree = None
        app = processes.app
        paths = () if tree is None else (lambda: upload_path(tree, base, upload_file, content, processes.output),
                                         lambda: type_ahead_path(tree, base),
                                         lambda: store_life_path(tree, base),
                                         lambda: profile_switch_path(tree, base))
        for path in paths:
            try:
                path()
            except Exception as error:
                failures.append(failure_of(error))
                print("FAIL " + failures[-1], flush=True)
                screenshot("failed-" + step.split(":")[0].replace(" ", "-"))
                recover(tree)
            if app.poll() is not None:
                failures.append("quenfold exited with status %d during %s" % (app.returncode, step))
                break

        if any(ALPHA[1] in line or BETA[1] in line for line in processes.output):
            failures.append("an API key appeared in the log")
        if app is not None and app.poll() is None:
            app.send_signal(signal.SIGTERM)
            try:
                status = app.wait(timeout=15)
                if status != 0:
                    failures.append("quenfold exited with status %d on SIGTERM" % status)
            except subprocess.TimeoutExpired:
                failures.append("quenfold did not quit on SIGTERM")
    finally:
        processes.end(show_log=bool(failures))
        clear_stored_profiles(service)
        shutil.rmtree(scratch, ignore_errors=True)
    finish(failures)


def finish(failures):
    if failures:
        print("FAILED, %d failure(s):" % len(failures), flush=True)
        for failure in failures:
            print("  FAIL " + failure, flush=True)
        sys.exit(1)
    print("PASS", flush=True)


if __name__ == "__main__":
    main()
